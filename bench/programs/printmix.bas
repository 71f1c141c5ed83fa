10 REM printmix: PRINT items computed in the loop between arithmetic, REPS x 1000 lines
20 S = 0 : T = 0
30 FOR R = 1 TO {REPS}
40 FOR I = 1 TO 1000
50 S = (S * 7 + I) MOD 4001 : T = (T + S / 3) MOD 9973
60 PRINT I, S MOD 97 + T MOD 89, (S + T) MOD 1000
70 NEXT
80 NEXT
90 PRINT S, T
100 END
