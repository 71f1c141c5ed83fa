/*
 * Runs a state machine by gotos: each round takes 1000 steps, each step draws a new H, and Q
 * carries the state that selects the block updating A to D.
 */
#include <stdio.h>
typedef unsigned short w; /* one 16-bit word of the dialect */
static volatile int reps_v = REPS;
static w X = 1, Q, A, B, C, D, N, H;
static unsigned R;
int main(void) {
    unsigned reps = (unsigned)reps_v;
    unsigned target;
    R = 0;
l30:
    R++;
    if (R > reps) goto l900;
    N = 0;
l50:
    N = (w)(N + 1);
    if (N > 1000) goto l30;
    X = (w)(X * 25173 + 13849);
    H = X;
    /* Folds H into 0 to 32767, so 32768 becomes 0; X keeps all 16 bits for the next draw. */
    if (H >= 32768) H = (w)(H - 32768);
    target = Q;
dispatch:
    switch (target) {
    case 0: goto l100;
    case 1: goto l200;
    case 2: goto l300;
    case 3: goto l400;
    case 4: goto l500;
    case 5: goto l600;
    case 6: goto l700;
    default: goto l800;
    }
l100:
    A = (w)((A + H % 13) % 10007); Q = (w)(H % 8); goto l50;
l200:
    B = (w)((B + H / 7) % 10007); Q = (w)((Q + H % 5) % 8); goto l50;
l300:
    C = (w)((C + A + B) % 10007);
    if (C > 5000) { Q = 0; goto l50; } else { Q = 5; goto l50; }
l400:
    D = (w)((D * 3 + H % 1000) % 10007); Q = (w)(D % 7 + 1); goto l50;
l500:
    if (H < 16384) { Q = 1; goto l50; }
    A = (w)((A + 1) % 10007); Q = 6; goto l50;
l600:
    B = (w)((B + D) % 10007); Q = (w)(H % 4 + 4); goto l50;
l700:
    C = (w)((C + 7 * (H % 100)) % 10007); Q = 2; goto l50;
l800:
    /* Redispatches within the same step, with H and Q unchanged: H = 16 gives target 1, where Q =
       (7 + 1) % 8 = 0. */
    D = (w)((D + A + C) % 10007); target = H % 3; goto dispatch;
l900:
    printf("%d %d %d %d\n", (short)A, (short)B, (short)C, (short)D);
    return 0;
}
