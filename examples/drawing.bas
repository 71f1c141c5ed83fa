10 REM A house in the sun. basic-draw makes a picture of it; the console
20 REM draws nothing, but every drawing statement runs all the same.
30 CLS 0
40 LINE (20, 100)-(120, 100), 7 : LINE (20, 100)-(20, 50), 7 : LINE (120, 100)-(120, 50), 7
50 LINE (20, 50)-(70, 10), 1 : LINE (70, 10)-(120, 50), 1 : LINE (20, 50)-(120, 50), 7
60 CIRCLE (180, 30), 15, 5
70 FOR X = 0 TO 199 : PSET (X, 110), 4 : NEXT
80 PRINT "Drawn: 6 lines, 1 circle and", X, "points"
