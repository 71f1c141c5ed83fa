10 REM this "quote and : colon are never read
20 PRINT 1 : REM X : PRINT 2
30 REMARK = 5 : PRINT REMARK
40 rem lower case works too
50 PRINT 3 : rem
60 REM
70 REM:PRINT 9
80 PRINT 4
