10 REM The Collatz sequence of 27: its number of steps and its highest value
20 N = 27 : M = N
30 IF N = 1 THEN GOTO 70
40 IF N MOD 2 = 0 THEN N = N / 2 ELSE N = 3 * N + 1
50 S = S + 1 : IF N > M THEN M = N
60 GOTO 30
70 PRINT "STEPS", S, "HIGHEST", M
