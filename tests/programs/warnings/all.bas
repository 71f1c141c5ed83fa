10 REM Every kind of warning but one, in the order of the text.
20 FOR I = 1 TO 2 : IF I = 1 THEN PRINT "ONCE", I : NEXT
30 TOTAL = 5 : PRINT TOTL, INT(7 / 2)
40 DIM X(1) : X = 2 : PRINT X, X(0)
50 IF TOTAL > 1 THEN GOSUB 60 ELSE GOTO 300
50 PRINT "AGAIN"	: FOR J = 1 TO 2
60 PRINT "ÉTÉ", J : GOTO (2010)
# From here on nothing is read.

70 PRINT "NEVER"
