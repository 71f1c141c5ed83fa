10 DIM A(5), B(3)
20 FOR I = 0 TO 4 : A(I) = I * I : NEXT
30 PRINT A(0), A(1), A(2), A(3), A(4)
40 B(2) = 7 : PRINT B(0), B(2)
50 A = 99 : PRINT A, A(4)
60 PRINT A(5), A(0 - 1), C(3)
70 DIM V(1) : V = 3 : PRINT V
80 DIM Z(0) : PRINT Z(0)
90 N = 4 : DIM D(N + 1) : D(N) = 1 : PRINT D(N)
100 PRINT A(A(2)), A(B(2) - 5)
