10 print "A	B", X1 : REM a "comment": here
20 IF X1 <> 0 THEN X1 = 0 : GOTO 10
