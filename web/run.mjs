// The run of the program: loads and compiles the editor's text, runs it as
// a job of the page's scheduler, by the fast loop (Run) or by the plain loop
// (the machine panel's Run on), takes what it prints and shows what it
// draws, and ends it. The counts of the run are in state.run (state.mjs).
//
//   const runner = createRunner(state, scheduler, view);
//   runner.run(text);                 // Run: compile, then the fast loop
//   runner.compile(text);             // compile only: stopped before index 0
//   runner.runPlain(stops, paused);   // on by the plain loop, to a breakpoint
//   runner.ran();                     // after instructions ran outside
//   runner.hold();                    // no more frames: the run waits for steps
//   runner.timed(() => engine.step(1)); // steps, their time counted
//   runner.stop();                    // Stop
//   runner.takeOutput();              // what the run printed, into the output
//   runner.resume();                  // an ended plain run goes on (gone back)
//
// `view` is the page: output (output.mjs), pacer (pace.mjs), present(pixels)
// (the canvas as it is, or the pixels given), say(text), setPhase(phase,
// exit), begin() (a run begins: the text saved, the marks cleared),
// compiled() (the text compiled: its warnings marked), finished(exit,
// why) (a run ended: the place of an error marked) and resumed() (that
// end is undone: its marks cleared).
import { newRun } from './state.mjs';

// Slices per call between two looks at the clock: doubled while a call
// takes under CALL_MS / 2, halved when it takes over 2 * CALL_MS, so that a
// frame overruns its budget by little even when slices are slow (CLS).
const CALL_MS = 1;
const CALL_SLICES_MAX = 1 << 16;
const STATUS_EVERY_MS = 250; // how often the status line counts while running
// Instructions the plain loop runs between two looks at the clock and at
// the room for output.
const PLAIN_CALL = 4096;

// "1 instruction", "2 instructions".
export const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

// Why a run stopped, in the page's words: a report as it is ("Division by
// zero! in 20"), a stop without one as the engine explains it ("line 20:
// RETURN without GOSUB") made "Stopped in line 20: RETURN without GOSUB".
// silentStop(why) is the line and the words of a stop without a report,
// or null.
export function silentStop(why) {
  const stopped = /^line (-?\d+): (.*)$/s.exec(why);
  return stopped ? { line: stopped[1], words: stopped[2] } : null;
}
export function stopText(why) {
  const stopped = silentStop(why);
  return stopped ? `Stopped in line ${stopped.line}: ${stopped.words}` : why;
}

export function createRunner(state, scheduler, view) {
  const { output, pacer } = view;
  const engine = () => state.engine;

  // The instructions run and the time they took: "1234 instructions in 5.0 ms".
  function counted() {
    const { ranMs } = state.run;
    const time = ranMs < 1000 ? `${ranMs.toFixed(1)} ms` : `${(ranMs / 1000).toFixed(2)} s`;
    return `${plural(engine().runInstructions(), 'instruction')} in ${time}`;
  }

  function takeOutput() {
    const bytes = engine().takeOutput();
    if (bytes.length) output.add(state.run.decoder.decode(bytes, { stream: true }));
  }

  function showFrame(time) {
    view.present(engine().framePixels());
    pacer.shown(time);
    state.run.held = false;
  }

  function ended() {
    output.add(state.run.decoder.decode());
    output.show(true);
    finish(engine().status());
  }

  function finish(exit) {
    scheduler.stop();
    const why = engine().stop();
    if (exit !== 0) {
      output.markReport(why);
      view.finished(exit, why);
    }
    view.say(
      exit === 0
        ? `Ended after ${counted()} (exit status 0)`
        : exit === 2
          ? `Exit status 2: the program did not compile: ${why}`
          : `Exit status 3: ${stopText(why) || 'error'} · after ${counted()}`,
    );
    setPhase('done', exit);
  }

  function setPhase(phase, exit) {
    state.phase = phase;
    state.exit = exit;
    if (phase !== 'running') state.mode = null;
    view.setPhase(phase, exit);
  }

  function countWhileRunning(now) {
    if (now - state.run.statusShown >= STATUS_EVERY_MS) {
      state.run.statusShown = now;
      view.say(`Running… ${counted()}`);
    }
  }

  // One display frame of the fast loop, at `time`, until `deadline`;
  // called at once by Run, without a time, when only the run's end may
  // show. True while the run goes on.
  function fastFrame(time, deadline) {
    const run = state.run;
    const e = engine();
    if (run.held) {
      // The run waits until its frame is shown.
      if (!pacer.canShow(time)) return true;
      showFrame(time);
      if (e.status() >= 0) {
        ended();
        return false;
      }
    }
    const begin = performance.now();
    let end;
    let now = begin;
    let took;
    do {
      const before = now;
      e.run(run.callSlices);
      takeOutput();
      end = e.status();
      now = performance.now();
      took = now - before;
      if (took < CALL_MS / 2) run.callSlices = Math.min(2 * run.callSlices, CALL_SLICES_MAX);
      else if (took > 2 * CALL_MS) run.callSlices = Math.max(run.callSlices >> 1, 1);
      if (e.frames() !== run.framesSeen) {
        run.framesSeen = e.frames();
        run.held = pacer.paced;
      }
    } while (end < 0 && !run.held && now + took < deadline); // the next call would end in time
    run.ranMs += now - begin;
    const shownAt = time ?? now;
    if (run.held) {
      pacer.ended(shownAt);
      if ((time !== undefined || end >= 0) && pacer.canShow(shownAt)) showFrame(shownAt);
    } else if (pacer.quiet(shownAt)) view.present();
    if (end >= 0 && !run.held) {
      ended();
      return false;
    }
    output.show(false);
    countWhileRunning(now);
    return true;
  }

  // Loads and compiles `text` for a run: true when it compiled and runs;
  // otherwise the run is done, with the report shown.
  function compile(text) {
    scheduler.stop();
    view.begin();
    output.clear();
    state.run = newRun(text);
    state.run.statusShown = performance.now();
    pacer.begin(state.run.statusShown);
    setPhase('running');
    view.say('Running…');
    const e = engine();
    // The last line needs its line feed: added here, as editors add it on
    // save, and not to the text.
    const source = text && !text.endsWith('\n') ? text + '\n' : text;
    if (!e.load(new TextEncoder().encode(source))) {
      view.say(`Exit status 2: the program is longer than ${e.textMax} bytes`);
      setPhase('done', 2);
      return false;
    }
    const begin = performance.now();
    const compiled = e.compile();
    takeOutput();
    state.run.ranMs += performance.now() - begin;
    if (compiled) view.compiled();
    if (!compiled) {
      output.add(state.run.decoder.decode());
      output.show(true);
      view.present();
      finish(e.status());
      return false;
    }
    return true;
  }

  // The regions' native code of the run just compiled, compiled in the
  // background and installed when it is ready: nothing the run shows
  // depends on when that is, or whether it is at all.
  function nativeStart(e) {
    const native = e.nativeModule ? e.nativeModule() : null;
    if (native) e.nativeCompile(native).then((f) => e.nativeInstall(native, f), () => {});
  }

  // Run: the first slices at once, the rest frame by frame, with native
  // code once it is ready.
  function run(text) {
    if (!compile(text)) return;
    nativeStart(engine());
    state.mode = 'fast';
    scheduler.start(fastFrame, { atOnce: true });
  }

  // After instructions ran by the plain loop: the output taken, the canvas
  // shown, and the end of the run when the program ended.
  function ran() {
    const begin = performance.now();
    takeOutput();
    const e = engine();
    const end = e.status();
    if (end >= 0) output.add(state.run.decoder.decode());
    output.show(end >= 0);
    view.present();
    state.run.ranMs += performance.now() - begin;
    if (end >= 0) finish(end);
  }

  // On by the plain loop, frame by frame, until the run ends or reaches a
  // code index of `stops()` (not the one it is at when it goes on), when
  // `paused()` is called. `after()` follows every frame's instructions.
  function runPlain({ stops, after, paused }) {
    state.mode = 'plain';
    let first = true;
    scheduler.start((time, deadline) => {
      const e = engine();
      const at = stops();
      let hit = false;
      let full = false; // the output not yet taken leaves no room: take it first
      const begin = performance.now();
      do {
        if (at.size === 0) {
          full = e.step(PLAIN_CALL) === 0;
        } else {
          // One at a time, testing pc before each; the instruction at the
          // breakpoint the run paused at runs first.
          for (let n = 0; n < PLAIN_CALL && e.status() < 0; n++) {
            if (!first && at.has(e.machine(0).pc)) {
              hit = true;
              break;
            }
            first = false;
            if (e.step(1) !== 1) {
              full = true;
              break;
            }
          }
        }
        first = false;
      } while (!hit && !full && e.status() < 0 && performance.now() < deadline);
      state.run.ranMs += performance.now() - begin;
      after();
      if (hit) {
        paused();
        return false;
      }
      return e.status() < 0 && state.mode === 'plain';
    }, { atOnce: true });
  }

  // Stop: the run ends where it is, its output and canvas shown.
  function stop() {
    if (state.phase !== 'running') return false;
    scheduler.stop();
    output.add(state.run.decoder.decode());
    output.show(true);
    view.present();
    view.say(`Stopped after ${counted()}`);
    setPhase('done', 'stopped');
    return true;
  }

  // A run of the plain loop that ended goes on again (it went back in
  // time, web/timeline.mjs): running, its end's marks gone.
  function resume() {
    if (state.phase === 'running') return;
    view.resumed();
    setPhase('running');
    state.mode = 'plain';
  }

  // The frames end and the run stays where it is, to go on by steps.
  const hold = () => scheduler.stop();

  // Runs `steps` (instructions run outside the runner's loops), its time
  // counted as the run's.
  function timed(steps) {
    const begin = performance.now();
    steps();
    state.run.ranMs += performance.now() - begin;
  }

  return { run, compile, runPlain, ran, hold, timed, stop, counted, takeOutput, resume };
}
