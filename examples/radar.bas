10 REM A radar screen: a line that turns around the middle in steps of 5
20 REM degrees, with a fading trail and a blip that lights up when the
30 REM line passes it. S holds 90 times the sine of 0, 5, 10, ... 355
40 REM degrees; the cosine is the sine 90 degrees (18 steps) on. After 72
50 REM steps the line is back where it started: the animation loops.
60 DIM S(72), C(4)
70 S(1) = 8 : S(2) = 16 : S(3) = 23 : S(4) = 31 : S(5) = 38 : S(6) = 45
80 S(7) = 52 : S(8) = 58 : S(9) = 64 : S(10) = 69 : S(11) = 74 : S(12) = 78
90 S(13) = 82 : S(14) = 85 : S(15) = 87 : S(16) = 89 : S(17) = 90 : S(18) = 90
100 FOR I = 19 TO 36 : S(I) = S(36 - I) : NEXT
110 FOR I = 37 TO 71 : S(I) = 0 - S(I - 36) : NEXT
120 C(0) = 3 : C(1) = 1 : C(2) = 5 : C(3) = 7
130 FOR K = 0 TO 71
140 CLS 0
150 FOR R = 1 TO 3 : CIRCLE (160, 100), R * 30, 4 : NEXT
160 LINE (70, 100)-(250, 100), 4 : LINE (160, 10)-(160, 190), 4
170 FOR J = 0 TO 3
180 A = (K + 69 + J) MOD 72
190 LINE (160, 100)-(160 + S((A + 18) MOD 72), 100 - S(A)), C(J)
200 NEXT
210 IF (K + 62) MOD 72 < 12 THEN CIRCLE (160 + S(28) / 2, 100 - S(10) / 2), 3, 5
220 NEXT
230 PRINT "STEPS", K
