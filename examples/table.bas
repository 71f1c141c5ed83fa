10 REM A table of squares and cubes
20 PRINT "N", "N*N", "N*N*N"
30 FOR N = 1 TO 10
40 PRINT N, N * N, N * N * N
50 NEXT
