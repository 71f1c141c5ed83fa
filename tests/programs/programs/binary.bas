10 REM Binary digits by a recursive subroutine that keeps its own stack in S
20 DIM S(16)
30 FOR M = 1 TO 6 : N = M * 5 + 1 : GOSUB 200 : PRINT M * 5 + 1, D : NEXT
40 END
200 REM D = the binary digits of N read as a decimal number (N below 32)
210 IF N < 2 THEN D = N : RETURN
220 S(K) = N MOD 2 : K = K + 1 : N = N / 2 : GOSUB 210 : K = K - 1 : D = D * 10 + S(K) : RETURN
