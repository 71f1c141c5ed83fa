10 REM Every drawing statement, across every edge of a 40 x 30 canvas
20 CLS 2
30 LINE (0 - 10, 0 - 5)-(50, 35), 7
40 LINE (39, 0)-(0, 29), 5
50 CIRCLE (20, 15), 10, 1
60 CIRCLE (0, 0), 8, 4
70 CIRCLE (39, 29), 12, 3
80 PSET (20, 15), 7 : PSET (0 - 1, 5), 7 : PSET (40, 5), 7 : PSET (2, 27), 65535
90 LINE (5, 25)-(5, 25), 7 : LINE (1, 20)-(1, 65535), 6
100 CIRCLE (30, 8), 0, 7 : CIRCLE (30, 8), 0 - 1, 1
110 PRINT "SHAPES"
