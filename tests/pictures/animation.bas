10 REM A square that moves right, one frame per step, then stops on a
20 REM division by zero in the middle of a frame: the animation is still
30 REM written, its last frame the canvas as the error left it.
40 FOR X = 0 TO 5
50 CLS 4 : LINE (X, 1)-(X + 2, 1), 5 : LINE (X, 3)-(X + 2, 3), 5
60 PSET (X, 2), 7 : PSET (X + 2, 2), 7
70 NEXT
80 CLS 0 : PSET (0, 0), 1 : PRINT 1 / 0
