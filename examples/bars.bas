10 REM A bar chart of computed values: the number of steps the Collatz
20 REM rule (halve an even number, triple an odd one and add 1) takes to
30 REM bring each N from 1 to 72 down to 1. A grid line every 10 steps;
40 REM green bars are below 20 steps, blue ones below 100, yellow ones longer.
50 CLS 0
60 FOR T = 1 TO 11 : LINE (13, 190 - T * 15)-(306, 190 - T * 15), 4 : NEXT
70 LINE (12, 10)-(12, 190), 7 : LINE (12, 190)-(306, 190), 7
80 FOR N = 1 TO 72
90 M = N : S = 0
100 IF M = 1 THEN GOTO 140
110 IF M MOD 2 = 0 THEN M = M / 2 ELSE M = 3 * M + 1
120 S = S + 1
130 GOTO 100
140 C = 4 : IF S > L THEN L = S
150 IF S > 19 THEN C = 2
160 IF S > 99 THEN C = 5
170 IF S > 0 THEN FOR X = 4 * N + 11 TO 4 * N + 13 : LINE (X, 189)-(X, 190 - S * 3 / 2), C : NEXT
180 IF N MOD 8 = 0 THEN PRINT N - 7, "TO", N, "LONGEST", L : L = 0
190 NEXT
