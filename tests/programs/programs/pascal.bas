10 REM Pascal's triangle, rows 1 to 9, each built in place from the one before
20 DIM R(10) : R(0) = 1
30 FOR N = 1 TO 9
40 FOR K = 1 TO N : J = N + 1 - K : R(J) = R(J) + R(J - 1) : NEXT
50 PRINT R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9)
60 NEXT
