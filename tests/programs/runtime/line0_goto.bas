0 X = X + 1 : PRINT 5 / (2 - X)
1 GOTO 0
