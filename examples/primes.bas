10 REM The prime numbers up to 50, found by trial division
20 FOR N = 2 TO 50
30 P = 1
40 FOR D = 2 TO N - 1
50 IF N MOD D = 0 THEN P = 0
60 NEXT
70 IF P = 1 THEN PRINT N
80 NEXT
