10 REM Saved with a byte order mark, which is skipped
20 LINE (0, 0)-(319, 199), 5 : PRINT "MARK SKIPPED"
