10 REM ifchain: a chain of IF/ELSE on one variable in a GOTO loop, REPS x 1000 passes
20 S = 0 : X = 0 : R = 0
30 R = R + 1 : IF R > {REPS} THEN GOTO 900
40 N = 0
50 N = N + 1 : IF N > 1000 THEN GOTO 30
60 X = (X * 5 + N) MOD 9
70 IF X = 0 THEN S = S + 3 ELSE IF X = 1 THEN S = S + 5 ELSE IF X = 2 THEN S = S + 7 ELSE IF X = 3 THEN S = S + 9 ELSE IF X = 4 THEN S = S + 11 ELSE IF X = 5 THEN S = S + 13 ELSE IF X = 6 THEN S = S + 15 ELSE IF X = 7 THEN S = S + 17 ELSE S = S + 25
80 S = S MOD 10007 : GOTO 50
900 PRINT S, X, R
910 END
