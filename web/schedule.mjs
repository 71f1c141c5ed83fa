// The page's one scheduler: whatever runs the program (Run's fast loop, the
// machine panel's plain loop) is a job that it calls once per animation
// frame, with the frame's time and a deadline BUDGET_MS after the call
// began, so that the program never runs more than that in a display frame,
// whichever loop runs it. One job at a time: a new one replaces the old.
//
//   const scheduler = createScheduler();
//   scheduler.start(job, { atOnce: true });  // job(time, deadline) -> true: call me again
//   scheduler.stop();                         // no more calls
//   scheduler.busy                            // a job is set
//
// A job started `atOnce` is called at once, without a time, and then at
// each frame while it returns true. `request`, `cancel` and `now` are the
// browser's by default; a test under node gives its own.

export const BUDGET_MS = 8; // of running per animation frame (of 16.7 ms at 60 Hz)

export function createScheduler({
  budget = BUDGET_MS,
  request = (callback) => requestAnimationFrame(callback),
  cancel = (id) => cancelAnimationFrame(id),
  now = () => performance.now(),
} = {}) {
  let job = null;
  let id = 0;

  function call(time) {
    id = 0;
    const current = job;
    const more = current(time, now() + budget);
    // The job may have stopped itself, or started another in its place.
    if (job !== current) return;
    if (more) id = request(call);
    else job = null;
  }

  function stop() {
    if (id) cancel(id);
    id = 0;
    job = null;
  }

  return {
    start(next, { atOnce = false } = {}) {
      stop();
      job = next;
      if (atOnce) call(undefined);
      else id = request(call);
    },
    stop,
    get busy() {
      return job !== null;
    },
  };
}
