10 REM print (bwbasic)
20 S = 0 : C = 0
30 FOR R = 1 TO {REPS}
40 FOR I = 1 TO 1000
50 S = (S * 3 + I) MOD 10007 : W = S MOD 97 : C = (C + W) MOD 10007
60 PRINT "row"; I; "of the table holds"; S; "with weight"; W; "and the running sum"; C
70 NEXT
80 NEXT
90 PRINT "checksum"; S; C
100 SYSTEM
