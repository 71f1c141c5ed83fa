10 FOR I = 1 TO 9 : X = X + I * 2 : Y = 100 / (5 - I) : NEXT
