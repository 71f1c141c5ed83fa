10 REM Roll a die 600 times and count each face; the generator is never seeded,
20 REM so every run rolls the same
30 DIM C(7)
40 FOR I = 1 TO 600 : F = RND(6) + 1 : C(F) = C(F) + 1 : NEXT
50 FOR F = 1 TO 6 : PRINT F, C(F) : NEXT
60 PRINT RND(32767)
