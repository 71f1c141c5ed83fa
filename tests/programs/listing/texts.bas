10 REM say "hi
 
   20 PRINT "A
30 B"
20 PRINT "C\D	"
