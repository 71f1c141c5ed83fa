10 REM Curves plotted with integer arithmetic only. S and C turn round
20 REM together like a sine and a cosine: each step C = C - S / 16 and then
30 REM S = S + C / 16, so one turn takes about 100 steps. D and E turn the
40 REM same way but lose a part in 60 of D on every step: a damped wave.
50 CLS 0
60 FOR X = 1 TO 12 : LINE (X * 25, 20)-(X * 25, 180), 4 : NEXT
70 FOR Y = 1 TO 9 : LINE (0, Y * 20)-(319, Y * 20), 4 : NEXT
80 LINE (0, 100)-(319, 100), 7 : LINE (0, 20)-(0, 180), 7
100 S = 0 : C = 4000 : D = 4000 : E = 0
110 P = 100 : Q = 100 - D / 50
120 FOR X = 1 TO 319
130 C = C - S / 16 : S = S + C / 16
140 E = E - D / 16 : D = D + E / 16 : D = D - D / 60
150 LINE (X - 1, P)-(X, 100 - S / 50), 5 : P = 100 - S / 50
160 LINE (X - 1, Q)-(X, 100 - D / 50), 1 : Q = 100 - D / 50
170 NEXT
180 PRINT "LAST VALUES", S, C, D, E
