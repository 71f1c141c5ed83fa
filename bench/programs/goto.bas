10 REM goto: a state machine dispatched by computed GOTO, its loops built from IF and GOTO
20 X = 1 : Q = 0 : A = 0 : B = 0 : C = 0 : D = 0 : R = 0
30 R = R + 1 : IF R > {REPS} THEN GOTO 900
40 N = 0
50 N = N + 1 : IF N > 1000 THEN GOTO 30
60 X = X * 25173 + 13849 : H = X : IF H >= 32768 THEN H = H - 32768
70 GOTO 100 + Q * 100
100 A = (A + H MOD 13) MOD 10007 : Q = H MOD 8 : GOTO 50
200 B = (B + H / 7) MOD 10007 : Q = (Q + H MOD 5) MOD 8 : GOTO 50
300 C = (C + A + B) MOD 10007 : IF C > 5000 THEN Q = 0 : GOTO 50 ELSE Q = 5 : GOTO 50
400 D = (D * 3 + H MOD 1000) MOD 10007 : Q = D MOD 7 + 1 : GOTO 50
500 IF H < 16384 THEN Q = 1 : GOTO 50
510 A = (A + 1) MOD 10007 : Q = 6 : GOTO 50
600 B = (B + D) MOD 10007 : Q = H MOD 4 + 4 : GOTO 50
700 C = (C + 7 * (H MOD 100)) MOD 10007 : Q = 2 : GOTO 50
800 D = (D + A + C) MOD 10007 : GOTO 100 + H MOD 3 * 100
900 PRINT A, B, C, D
910 END
