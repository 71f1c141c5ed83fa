/*
 * Prints three computed numbers per step, 1000 steps per round, then the final S and T.
 */
#include <stdio.h>
typedef unsigned short w; /* one 16-bit word of the dialect */
static volatile int reps_v = REPS;
static w S, T, I;
static unsigned R;
int main(void) {
    unsigned reps = (unsigned)reps_v;
    for (R = 1; R <= reps; R++)
        for (I = 1; I <= 1000; I++) {
            S = (w)((S * 7 + I) % 4001);
            T = (w)((T + S / 3) % 9973);
            /* The middle number is at most 96 + 88 = 184. */
            printf("%d %d %d\n", (short)I, (short)(S % 97 + T % 89), (short)((S + T) % 1000));
        }
    printf("%d %d\n", (short)S, (short)T);
    return 0;
}
