10 REM The sieve of Eratosthenes: the primes below 100
20 N = 100 : DIM P(100)
30 FOR I = 2 TO N - 1
40 IF P(I) = 0 THEN PRINT I : FOR K = I TO (N - 1) / I : P(I * K) = 1 : NEXT
50 NEXT
