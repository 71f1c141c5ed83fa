10 REM A stop without a report: explained on standard error; the picture
20 REM holds what was drawn before it
30 CLS 2 : CIRCLE (160, 100), 40, 7
40 PRINT "DRAWN"
50 RETURN
60 CLS 1
