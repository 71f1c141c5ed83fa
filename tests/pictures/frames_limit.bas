10 REM Frames end faster than slices: each pass draws a pixel and clears.
20 REM With --frames 7 the seventh frame is the canvas as the seventh CLS
30 REM found it, the frames that end later in the same slice are dropped,
40 REM and the stop names the line of that CLS.
50 PSET (X, 0), 7 : PSET (X, 1), 2
60 CLS 0 : PSET (7, 1), 5 : X = X + 1 : IF X < 8 THEN GOTO 50
70 X = 0 : PRINT "ROUND" : GOTO 50
