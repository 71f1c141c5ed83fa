5 REM Count down from 3, with a subroutine; GOTO 30 here is a comment
7 N = 3
9 GOSUB 100
11 IF N = 0 THEN GOTO 20 ELSE GOTO (9)
20 PRINT "GOTO 20 is a string"
21 END
100 PRINT N : N = N - 1
110 IF N > 5 THEN GOSUB 100 ELSE RETURN
