10 REM The eight colours as bands: colour numbers 0 to 7 above, the same
20 REM numbers plus multiples of 8 below (only c MOD 8 counts)
30 FOR C = 0 TO 7
40 FOR X = C * 40 TO C * 40 + 39 : LINE (X, 0)-(X, 99), C : NEXT
50 FOR X = C * 40 TO C * 40 + 39 : LINE (X, 100)-(X, 199), C + 8 * (C + 1) : NEXT
60 NEXT
70 PRINT "EIGHT BANDS", C
