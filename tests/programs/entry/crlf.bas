10 PRINT 1
20 REM a comment
30 PRINT "A
B", 2
40 END
