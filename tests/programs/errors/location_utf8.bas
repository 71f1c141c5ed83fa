10 PRINT "é€", -5
