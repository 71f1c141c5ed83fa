/*
 * Mixes two index tables, a value array and a 32 by 32 table over REPS rounds, then prints a
 * running checksum, a final table sum and one element.
 */
#include <stdio.h>
typedef unsigned short w; /* one 16-bit word of the dialect */
static volatile int reps_v = REPS;
static w P[256], Q[256], A[256], T[1024];
static w S, K, I, J;
static unsigned R;
int main(void) {
    unsigned reps = (unsigned)reps_v;
    for (I = 0; I <= 255; I++) {
        P[I] = (w)((I * 37 + 11) % 256);
        Q[I] = (w)((I * 101 + 7) % 256);
        A[I] = I;
    }
    S = 0;
    for (R = 1; R <= reps; R++) {
        /* A changes in place, so later elements read new values; results stay below 256, which
           keeps the nested indexes in range. */
        for (I = 0; I <= 255; I++) A[I] = (w)((A[P[Q[I]]] + Q[P[A[I]]] + (w)R) % 256);
        for (I = 0; I <= 31; I++)
            for (J = 0; J <= 31; J++)
                T[I * 32 + J] = (w)((T[J * 32 + I] + A[P[I * 8 + J % 8]] * (J + 1)) % 10007);
        S = (w)((S + T[(w)R % 1024] + A[(w)R % 256]) % 10007);
    }
    K = 0;
    for (I = 0; I <= 1023; I++) K = (w)((K + T[I]) % 10007);
    printf("%d %d %d\n", (short)S, (short)K, (short)A[P[Q[5]]]);
    return 0;
}
