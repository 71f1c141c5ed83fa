10 REM The product of two 3 by 3 matrices kept row by row in arrays
20 DIM A(9), B(9), C(9)
30 FOR I = 0 TO 8 : A(I) = I + 1 : B(I) = 9 - I : NEXT
40 FOR R = 0 TO 2 : FOR C = 0 TO 2
50 S = 0 : FOR K = 0 TO 2 : S = S + A(R * 3 + K) * B(K * 3 + C) : NEXT
60 C(R * 3 + C) = S
70 NEXT : NEXT
80 FOR R = 0 TO 2 : PRINT C(R * 3), C(R * 3 + 1), C(R * 3 + 2) : NEXT
