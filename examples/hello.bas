10 PRINT "Hello, World!"
