// The page's state: one object, made by app.mjs and handed to the modules
// that run the program (run.mjs) and show the machine (machine.mjs), so that
// each reads the run where the others left it and none keeps a copy.
//
//   const state = createState();
//   state.engine            // the engine, once loaded (null before)
//   state.phase, state.exit // 'idle', 'running' or 'done'; once done the exit
//                           // status (0, 2, 3) or 'stopped'
//   state.mode              // while running: 'fast' (Run's loop) or 'plain'
//                           // (the plain loop: stepping, Run on, breakpoints)
//   state.run               // the run in progress or the last one (newRun)

export function createState() {
  return { engine: null, phase: 'idle', exit: undefined, mode: null, run: newRun(null) };
}

// A run of `text` (null before the first): its counts, how its output is
// decoded, and the fast loop's own pace.
export function newRun(text) {
  return {
    text,
    ranMs: 0, // the time spent running it, not counting the frames between
    statusShown: 0, // when the status line last counted
    decoder: new TextDecoder(),
    // Slices per call between two looks at the clock (see run.mjs).
    callSlices: 1,
    framesSeen: 0, // the engine's count of frames ended, when last looked at
    held: false, // a frame ended and waits to be shown
  };
}
