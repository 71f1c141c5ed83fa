// Pacing: when the page shows the frames that a program ends (a CLS after
// drawing ends one, and so does the end of the run; see src/common/host.h). The
// web host keeps a copy of the last frame that ended and returns at the end
// of the slice in which it ended; the page holds that copy and the run
// waits until the copy is shown, at the next display frame (or later, at a
// lower rate), so that no frame shows half drawn and at most one shows per
// display refresh. While no frame has ended for QUIET_MS, the page shows
// the canvas as it is instead, so that a drawing without CLS builds up.
//
//   const pacer = createPacer();
//   pacer.setRate(rateMenu.value);      // 'display', '30', '10', '1', 'unpaced'
//   pacer.begin(time);                  // a run begins
//   pacer.ended(time);                  // a frame ended; hold it ...
//   if (pacer.canShow(time)) { show it; pacer.shown(time); } // ... until then
//   if (pacer.quiet(time)) show the canvas as it is;
//
// Every `time` is the time of the display frame (requestAnimationFrame's
// timestamp), in milliseconds.

export const QUIET_MS = 100;
// A frame may be shown this much before its time, for display frames that
// come a little early: under a quarter of a display frame at 60 Hz.
export const EARLY_MS = 4;

// The time between the frames shown at the rate of a menu entry: 0 for
// the display's rate, null for no pacing.
export function periodOf(rate) {
  if (rate === 'unpaced') return null;
  const perSecond = Number(rate);
  return perSecond > 0 ? 1000 / perSecond : 0;
}

export function createPacer() {
  let period = 0;
  let due = -Infinity; // the next frame is shown from this time on
  let shownAt = NaN; // the display frame of the frame shown last
  let quietSince = 0; // the last frame's end, or when the run went on after it
  return {
    // A new rate holds from the next frame on: a frame that waits for the
    // turn the old rate gave it shows at the next display frame.
    setRate(rate) {
      period = periodOf(rate);
      due = -Infinity;
    },
    // False when the page shows the canvas as it is on every display frame.
    get paced() {
      return period !== null;
    },
    begin(time) {
      due = -Infinity;
      shownAt = NaN;
      quietSince = time;
    },
    ended(time) {
      quietSince = time;
    },
    // A frame that ended may be shown in the display frame of `time`: none
    // was shown in it yet, and its time has come.
    canShow(time) {
      return time !== shownAt && time >= due - EARLY_MS;
    },
    // A frame was shown: the next one is due a period later (sooner when
    // this one came late, never more than one period sooner), and the run
    // goes on, so the quiet time starts again.
    shown(time) {
      shownAt = time;
      const step = period ?? 0;
      due = time - due > step ? time + step : due + step;
      quietSince = time;
    },
    quiet(time) {
      return period === null || time - quietSince >= QUIET_MS;
    },
  };
}
