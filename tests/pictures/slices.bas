10 REM Draws a row of points for ever: --slices stops it
20 PRINT "START"
30 PSET (X, 3), 7 : X = X + 1
40 GOTO 30
