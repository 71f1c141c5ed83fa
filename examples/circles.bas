10 REM A rosette: 24 circles whose centres lie on a ring around the
20 REM middle of the canvas. S holds 50 times the sine of 0, 15, 30, ...
30 REM 345 degrees; the cosine is the sine 90 degrees (6 steps) on.
40 DIM S(24), C(4)
50 S(1) = 13 : S(2) = 25 : S(3) = 35 : S(4) = 43 : S(5) = 48 : S(6) = 50
60 FOR I = 7 TO 12 : S(I) = S(12 - I) : NEXT
70 FOR I = 13 TO 23 : S(I) = 0 - S(I - 12) : NEXT
80 C(0) = 1 : C(1) = 5 : C(2) = 2 : C(3) = 7
90 CLS 0
100 FOR I = 0 TO 23
110 CIRCLE (160 + S((I + 6) MOD 24), 100 + S(I)), 48, C(I MOD 4)
120 NEXT
130 FOR R = 1 TO 4 : CIRCLE (160, 100), R * 24, 4 : NEXT
140 PRINT "CIRCLES", I + R - 1
