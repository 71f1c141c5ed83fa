10 REM Bubble sort of ten numbers kept in an array
20 DIM A(10)
30 FOR I = 0 TO 9 : A(I) = (I * 7 + 3) MOD 10 * 11 : NEXT
40 GOSUB 200
50 FOR I = 0 TO 8
60 FOR J = 0 TO 8 - I
70 IF A(J) > A(J + 1) THEN T = A(J) : A(J) = A(J + 1) : A(J + 1) = T
80 NEXT
90 NEXT
100 GOSUB 200
110 END
200 PRINT A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8), A(9)
210 RETURN
