0 IF Z = 1 THEN X = X + 1 : Y = 6 / (3 - X) : RETURN
1 Z = 1 : GOSUB 0 : PRINT Y
2 GOTO 1
