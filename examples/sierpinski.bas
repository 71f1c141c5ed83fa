10 REM The chaos game: start anywhere, then again and again pick one of
20 REM the three corners at random and go half way towards it. The points
30 REM fall on a Sierpinski triangle, each in the colour of its corner.
40 DIM X(3), Y(3), C(3)
50 X(0) = 160 : Y(0) = 4 : C(0) = 5
60 X(1) = 8 : Y(1) = 195 : C(1) = 1
70 X(2) = 312 : Y(2) = 195 : C(2) = 2
80 CLS 0
90 X = 160 : Y = 100
100 FOR N = 1 TO 30000
110 K = RND(3) : X = (X + X(K)) / 2 : Y = (Y + Y(K)) / 2
120 PSET (X, Y), C(K)
130 NEXT
140 PRINT "POINTS", N - 1, "LAST", X, Y
