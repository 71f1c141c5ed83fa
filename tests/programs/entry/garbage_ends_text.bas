10 PRINT 1
# From here on nothing is read: "#" begins no token.
20 PRINT 2
