10 GOTO 20
20 END
# notes, which nothing reads:
20 GOTO 10
