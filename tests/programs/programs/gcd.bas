10 REM Greatest common divisors, computed by a subroutine
20 A = 48 : B = 18 : GOSUB 100 : PRINT "GCD(48,18)", G
30 A = 1071 : B = 462 : GOSUB 100 : PRINT "GCD(1071,462)", G
40 A = 17 : B = 5 : GOSUB 100 : PRINT "GCD(17,5)", G
50 END
100 REM G = the greatest common divisor of A and B (Euclid); changes A and B
110 IF B = 0 THEN G = A : RETURN
120 T = A MOD B : A = B : B = T : GOTO 110
