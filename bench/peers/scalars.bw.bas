10 REM scalars (bwbasic): a chain through 104 distinct scalars, REPS x 100 passes
20 T = 0 : A0 = 0
30 FOR R = 1 TO {REPS}
40 FOR Q = 1 TO 100
50 A1 = A0 + 1 : A2 = A1 + 1 : A3 = A2 + 1 : A4 = A3 + 1 : A5 = A4 + 1 : A6 = A5 + 1 : A7 = A6 + 1 : A8 = A7 + 1
60 A9 = A8 + 1 : B0 = A9 + 1 : B1 = B0 + 1 : B2 = B1 + 1 : B3 = B2 + 1 : B4 = B3 + 1 : B5 = B4 + 1 : B6 = B5 + 1
70 B7 = B6 + 1 : B8 = B7 + 1 : B9 = B8 + 1 : C0 = B9 + 1 : C1 = C0 + 1 : C2 = C1 + 1 : C3 = C2 + 1 : C4 = C3 + 1
80 C5 = C4 + 1 : C6 = C5 + 1 : C7 = C6 + 1 : C8 = C7 + 1 : C9 = C8 + 1 : D0 = C9 + 1 : D1 = D0 + 1 : D2 = D1 + 1
90 D3 = D2 + 1 : D4 = D3 + 1 : D5 = D4 + 1 : D6 = D5 + 1 : D7 = D6 + 1 : D8 = D7 + 1 : D9 = D8 + 1 : E0 = D9 + 1
100 E1 = E0 + 1 : E2 = E1 + 1 : E3 = E2 + 1 : E4 = E3 + 1 : E5 = E4 + 1 : E6 = E5 + 1 : E7 = E6 + 1 : E8 = E7 + 1
110 E9 = E8 + 1 : F0 = E9 + 1 : F1 = F0 + 1 : F2 = F1 + 1 : F3 = F2 + 1 : F4 = F3 + 1 : F5 = F4 + 1 : F6 = F5 + 1
120 F7 = F6 + 1 : F8 = F7 + 1 : F9 = F8 + 1 : G0 = F9 + 1 : G1 = G0 + 1 : G2 = G1 + 1 : G3 = G2 + 1 : G4 = G3 + 1
130 G5 = G4 + 1 : G6 = G5 + 1 : G7 = G6 + 1 : G8 = G7 + 1 : G9 = G8 + 1 : H0 = G9 + 1 : H1 = H0 + 1 : H2 = H1 + 1
140 H3 = H2 + 1 : H4 = H3 + 1 : H5 = H4 + 1 : H6 = H5 + 1 : H7 = H6 + 1 : H8 = H7 + 1 : H9 = H8 + 1 : I0 = H9 + 1
150 I1 = I0 + 1 : I2 = I1 + 1 : I3 = I2 + 1 : I4 = I3 + 1 : I5 = I4 + 1 : I6 = I5 + 1 : I7 = I6 + 1 : I8 = I7 + 1
160 I9 = I8 + 1 : J0 = I9 + 1 : J1 = J0 + 1 : J2 = J1 + 1 : J3 = J2 + 1 : J4 = J3 + 1 : J5 = J4 + 1 : J6 = J5 + 1
170 J7 = J6 + 1 : J8 = J7 + 1 : J9 = J8 + 1 : K0 = J9 + 1 : K1 = K0 + 1 : K2 = K1 + 1 : K3 = K2 + 1
180 A0 = (K3 + Q) MOD 1000 : T = (T + K3) MOD 10007
190 NEXT
200 NEXT
210 PRINT A0; K3; T
220 SYSTEM
