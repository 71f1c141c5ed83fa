1 REM The names A and B take 6 work words, DIM A(1992) the other 1992
2 REM that variables may use; then B finds no room.
10 DIM A(1992)
20 A(1991) = 7 : PRINT A(1991)
30 B = 1
40 PRINT B
