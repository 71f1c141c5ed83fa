10 REM Factorials from 1 to 7, each computed by a subroutine
20 FOR N = 1 TO 7
30 GOSUB 100
40 PRINT N, F
50 NEXT
60 END
100 REM F = the factorial of N
110 F = 1
120 FOR K = 2 TO N : F = F * K : NEXT
130 RETURN
