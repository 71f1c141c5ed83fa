10 REM A run-time error stops the program; what it drew is in the picture
20 CLS 4
30 CIRCLE (160, 100), 50, 5
40 PRINT "BEFORE"
50 X = 1 / 0
60 CIRCLE (160, 100), 80, 1
