/*
 * Steps X through remainders of 9 and lets an if chain choose what to add to S, 1000 times per
 * round.
 */
#include <stdio.h>
typedef unsigned short w; /* one 16-bit word of the dialect */
static volatile int reps_v = REPS;
static w S, X, N;
static unsigned R;
int main(void) {
    unsigned reps = (unsigned)reps_v;
    R = 0;
outer:
    R++;
    if (R > reps) goto done;
    N = 0;
inner:
    N++;
    if (N > 1000) goto outer;
    /* X stays in 0 to 8, so the chain's final else handles exactly 8. */
    X = (w)((X * 5 + N) % 9);
        if (X == 0) S = (w)(S + 3);
        else if (X == 1) S = (w)(S + 5);
        else if (X == 2) S = (w)(S + 7);
        else if (X == 3) S = (w)(S + 9);
        else if (X == 4) S = (w)(S + 11);
        else if (X == 5) S = (w)(S + 13);
        else if (X == 6) S = (w)(S + 15);
        else if (X == 7) S = (w)(S + 17);
        else S = (w)(S + 25);
    S = (w)(S % 10007);
    goto inner;
done:
    /* R has passed the limit here: 3 rounds print 4. */
    printf("%d %d %d\n", (short)S, (short)X, (int)R);
    return 0;
}
