10 REM A ball bouncing inside a box, one frame for each step: every CLS
20 REM after drawing ends a frame. W holds the half widths of the rows of
30 REM a disc of radius 10. After 120 steps the ball is back where it
40 REM started, so the animation loops without a jump.
50 DIM W(11)
60 W(0) = 10 : W(1) = 10 : W(2) = 10 : W(3) = 10 : W(4) = 9 : W(5) = 9
70 W(6) = 8 : W(7) = 7 : W(8) = 6 : W(9) = 4 : W(10) = 0
80 X = 160 : Y = 100 : U = 4 : V = 5 : B = 0
90 FOR T = 1 TO 120
100 CLS 0
110 LINE (29, 14)-(291, 14), 7 : LINE (29, 186)-(291, 186), 7
120 LINE (29, 14)-(29, 186), 7 : LINE (291, 14)-(291, 186), 7
130 FOR D = 0 TO 10
140 LINE (X - W(D), Y + D)-(X + W(D), Y + D), 1
150 LINE (X - W(D), Y - D)-(X + W(D), Y - D), 1
160 NEXT
170 CIRCLE (X - 4, Y - 4), 2, 7
180 X = X + U : Y = Y + V
190 IF X = 40 THEN U = 4 : B = B + 1
200 IF X = 280 THEN U = 0 - 4 : B = B + 1
210 IF Y = 25 THEN V = 5 : B = B + 1
220 IF Y = 175 THEN V = 0 - 5 : B = B + 1
230 NEXT
240 PRINT "BOUNCES", B
