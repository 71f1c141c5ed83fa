10 DIM Z(0) : PRINT 1 : Z(0) = 1
