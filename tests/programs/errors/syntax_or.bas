10 X = 1 OR 2
