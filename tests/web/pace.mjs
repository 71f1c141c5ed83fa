// The pacer's test: web/pace.mjs under node, driven as the page drives it,
// on displays of several rates with programs of several speeds. The frames
// shown must keep to the rate chosen, never two in one display frame, the
// run must wait while a frame is held, and the canvas as it is shows only
// once no frame has ended for 100 ms.
//
//   node pace.mjs
import { createPacer, periodOf, QUIET_MS } from '../../web/pace.mjs';
import { checks } from './check.mjs';

const { check, finish } = checks('pace');

const BUDGET_MS = 8; // the page's running time per display frame

// A run of `seconds` on a display of `hz` (each display frame `jitter` ms
// early or late, in turn), by a program that needs `workMs` of running
// per frame it ends; the page's frame loop, with the pacer deciding, after
// Run's first call, which holds the frame it ends for the first display
// frame. The times at which frames and the canvas as it is were shown, and
// the slices the program ran while a frame was held.
function simulate({ rate, hz, seconds = 10, workMs = 1, jitter = 0 }) {
  const pacer = createPacer();
  pacer.setRate(rate);
  pacer.begin(0);
  const frames = [];
  const live = [];
  let ranWhileHeld = 0;
  let held = false;
  let progress = 0;
  for (let k = 0; k * (1000 / hz) <= seconds * 1000; k++) {
    const time = k * (1000 / hz) + (k % 2 ? jitter : -jitter);
    if (held) {
      if (!pacer.canShow(time)) continue;
      pacer.shown(time);
      frames.push(time);
      held = false;
    }
    for (let budget = BUDGET_MS; budget > 0 && (!held || !pacer.paced); ) {
      if (held) ranWhileHeld++;
      const step = Math.min(budget, workMs - progress);
      progress += step;
      budget -= step;
      if (progress >= workMs) {
        progress = 0;
        held = pacer.paced;
        pacer.ended(time);
      }
    }
    if (held && k > 0 && pacer.canShow(time)) {
      pacer.shown(time);
      frames.push(time);
      held = false;
    } else if (!held && pacer.quiet(time)) live.push(time);
  }
  return { frames, live, ranWhileHeld };
}

const gaps = (times) => times.slice(1).map((t, i) => t - times[i]);
const perDisplay = (times) => new Set(times.map((t) => Math.round(t * 1000))).size === times.length;
const range = (values) => `${Math.min(...values).toFixed(2)}..${Math.max(...values).toFixed(2)} ms`;

check('the menu entries: the display rate, 30, 10 and 1 per second, unpaced', periodOf('display') === 0 && periodOf('30') === 1000 / 30 && periodOf('10') === 100 && periodOf('1') === 1000 && periodOf('unpaced') === null);

// A fast program at every rate, on displays of 60, 75 and 144 Hz, with and
// without display frames that come a little early or late.
const cases = [
  // rate, hz, jitter, frames shown in 10 s (at least, at most)
  ['display', 60, 0, 600, 600],
  ['display', 144, 0, 1440, 1440],
  ['display', 60, 1, 600, 600],
  ['30', 60, 0, 300, 300],
  ['30', 60, 1, 300, 300],
  ['30', 75, 0, 298, 301],
  ['30', 144, 0, 298, 301],
  ['10', 60, 0, 100, 100],
  ['10', 60, 1, 100, 100],
  ['10', 144, 0, 99, 101],
  ['1', 60, 0, 10, 10],
  ['1', 60, 1, 10, 10],
];
for (const [rate, hz, jitter, least, most] of cases) {
  const run = simulate({ rate, hz, jitter });
  const period = periodOf(rate);
  const g = gaps(run.frames);
  check(
    `rate ${rate} on ${hz} Hz${jitter ? `, ±${jitter} ms` : ''}: ${least === most ? least : `${least} to ${most}`} frames in 10 s, at most one per display frame, none much sooner than its period`,
    run.frames.length >= least && run.frames.length <= most && perDisplay(run.frames) &&
      g.every((d) => d >= period - 1000 / hz - 2 * jitter) && run.ranWhileHeld === 0 && run.live.length === 0,
    `${run.frames.length} frames, gaps ${range(g)}, ran while held ${run.ranWhileHeld}, ${run.live.length} live`,
  );
}

// At 30 per second on a 60 Hz display, every other display frame exactly.
const steady = simulate({ rate: '30', hz: 60, jitter: 1 });
check('rate 30 on 60 Hz: a frame every other display frame', gaps(steady.frames).every((d) => Math.abs(d - 2000 / 60) < 3), range(gaps(steady.frames)));

// A program slower than the display: each frame shows as soon as it ends.
const slow = simulate({ rate: 'display', hz: 60, workMs: 20 });
check(
  'a program that needs 20 ms per frame: every frame shown as it ends, about 20 per second, the canvas as it is never',
  slow.frames.length >= 195 && slow.frames.length <= 201 && slow.live.length === 0,
  `${slow.frames.length} frames, ${slow.live.length} live, gaps ${range(gaps(slow.frames))}`,
);
// One that needs 80 ms of running per frame (10 display frames): the canvas
// as it is shows once no frame has ended for 100 ms, until the next frame.
const slower = simulate({ rate: 'display', hz: 60, seconds: 2, workMs: 80 });
const first = slower.frames[0];
const liveAfter = slower.live.filter((t) => t > first && t < slower.frames[1]);
check(
  'a program that needs 80 ms per frame: the canvas as it is from 100 ms after a frame ended until the next',
  slower.frames.length >= 10 && liveAfter.length > 0 && liveAfter[0] >= first + QUIET_MS && liveAfter[0] < first + QUIET_MS + 17 &&
    slower.live.every((t) => !slower.frames.includes(t)),
  `frames ${slower.frames.map((t) => t.toFixed(0)).join(' ')}; live ${slower.live.map((t) => t.toFixed(0)).join(' ')}`,
);

// The quiet time: from the run's start, from a frame's end, and from the
// display frame in which a held frame was shown and the run went on.
const pacer = createPacer();
pacer.begin(1000);
const q = [pacer.quiet(1099), pacer.quiet(1100)];
pacer.ended(1150);
q.push(pacer.quiet(1249), pacer.quiet(1250));
pacer.shown(1400);
q.push(pacer.quiet(1499), pacer.quiet(1500));
check('quiet: 100 ms after the start, after a frame ended, and after a frame was shown', q.join() === 'false,true,false,true,false,true', q.join());

// The first frame of a run shows at once at any rate; a new run forgets the
// schedule of the one before.
pacer.setRate('1');
pacer.begin(0);
const once = [pacer.canShow(5)];
pacer.shown(5);
once.push(pacer.canShow(500), pacer.canShow(1001));
pacer.begin(1100);
once.push(pacer.canShow(1100));
check('rate 1: the first frame at once, the next a second later, and a new run starts afresh', once.join() === 'true,false,true,true', once.join());

// A new rate holds at once: a frame held for its turn at 1 per second
// shows at the next display frame once the display's rate is chosen.
pacer.begin(0);
pacer.shown(0);
const switched = [pacer.canShow(16.7)];
pacer.setRate('display');
switched.push(pacer.canShow(0), pacer.canShow(16.7));
check('a new rate holds at once, still one frame per display frame', switched.join() === 'false,false,true', switched.join());

// Unpaced: the canvas as it is on every display frame, nothing held.
const unpaced = simulate({ rate: 'unpaced', hz: 60, seconds: 1 });
const unpacedPacer = createPacer();
unpacedPacer.setRate('unpaced');
check(
  'unpaced: the canvas as it is on every display frame, no frame held',
  unpaced.live.length >= 59 && unpaced.live.length <= 60 && perDisplay(unpaced.live) && unpaced.frames.length === 0 && !unpacedPacer.paced,
  `${unpaced.live.length} live, ${unpaced.frames.length} frames`,
);

finish();
