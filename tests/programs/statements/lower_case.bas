10 dim a(3) : for i = 0 to 2 : a(i) = i : next
20 if a(2) = 2 then gosub 100 else print "no"
30 cls 0 : pset (1, 2), 3 : line (1, 2)-(3, 4), 5 : circle (1, 2), 3, 4
40 print rnd(1), 7 mod 4 : goto 60
50 print "skipped"
60 end
100 print "sub" : return
