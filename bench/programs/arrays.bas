10 REM arrays: nested element reads A(P(Q(I))) and a 32 x 32 table T(I * 32 + J)
20 DIM P(256), Q(256), A(256), T(1024)
30 FOR I = 0 TO 255 : P(I) = (I * 37 + 11) MOD 256 : Q(I) = (I * 101 + 7) MOD 256 : A(I) = I : NEXT
40 S = 0
50 FOR R = 1 TO {REPS}
60 FOR I = 0 TO 255
70 A(I) = (A(P(Q(I))) + Q(P(A(I))) + R) MOD 256
80 NEXT
90 FOR I = 0 TO 31
100 FOR J = 0 TO 31
110 T(I * 32 + J) = (T(J * 32 + I) + A(P(I * 8 + J MOD 8)) * (J + 1)) MOD 10007
120 NEXT
130 NEXT
140 S = (S + T(R MOD 1024) + A(R MOD 256)) MOD 10007
150 NEXT
160 K = 0
170 FOR I = 0 TO 1023 : K = (K + T(I)) MOD 10007 : NEXT
180 PRINT S, K, A(P(Q(5)))
190 END
