0 GOSUB 10 : X = X + 1 : PRINT 5 / (2 - X)
1 GOTO 0
10 Y = Y + 1 : RETURN
