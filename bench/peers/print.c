/*
 * Prints one formatted row per step, 1000 per round, then a checksum line.
 */
#include <stdio.h>
typedef unsigned short w; /* one 16-bit word of the dialect */
static volatile int reps_v = REPS;
static w S, C, W, I;
static unsigned R;
int main(void) {
    unsigned reps = (unsigned)reps_v;
    for (R = 1; R <= reps; R++)
        for (I = 1; I <= 1000; I++) {
            S = (w)((S * 3 + I) % 10007);
            W = (w)(S % 97);
            C = (w)((C + W) % 10007);
            printf("row %d of the table holds %d with weight %d and the running sum %d\n",
                   (short)I, (short)S, (short)W, (short)C);
        }
    printf("checksum %d %d\n", (short)S, (short)C);
    return 0;
}
