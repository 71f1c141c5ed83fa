// Going back in a stepped run: the history of the machine panel's run, and
// the controls that move through it (Back, Back a line, the timeline).
//
// The machine is deterministic, so the state at any count of instructions
// is the state the plain loop reaches from any earlier state of the same
// run. The history keeps snapshots (engine.snapshot(): the machine's part,
// the canvas and the last frame, and the length of the output then) and
// goes back to count N by putting back the nearest snapshot at or below N
// and stepping forwards to N; the output printed after the snapshot is
// cut. Forwards it steps on from where it is.
// At most SNAPSHOT_MAX snapshots are kept: a snapshot is taken once the run
// is INTERVAL_FIRST instructions past the last one, and when they are too
// many every other one goes and the interval doubles. A canvas or a frame
// equal to the one of the snapshot before is shared with it.
//
//   const history = createHistory(engine, output);
//   history.begin();            // the run is compiled, at count 0
//   history.moved();            // after steps forwards (a snapshot, maybe)
//   history.goTo(n);            // to count n, back or forwards
//   history.backLine(isStart);  // to the last count before this one whose pc isStart
//
// `output` is what the caller keeps of the run's output: length() its
// length so far, cut(length) drops what came after, take() takes the
// engine's new output into it.

export const SNAPSHOT_MAX = 256;
export const INTERVAL_FIRST = 64;

// Two canvases (Uint8Arrays of the same length) are the same pixels.
function samePixels(a, b) {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  const x = new Uint32Array(a.buffer, a.byteOffset, a.length >> 2);
  const y = new Uint32Array(b.buffer, b.byteOffset, b.length >> 2);
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

export function createHistory(engine, output) {
  let snaps = []; // { count, state, canvas, frame, out }, by count
  let interval = INTERVAL_FIRST;
  let furthest = 0; // the highest count reached
  let clean = true; // the engine is at the point shown, its output taken
  const count = () => engine.runInstructions();

  function take() {
    const snap = { count: count(), ...engine.snapshot(), out: output.length() };
    const last = snaps[snaps.length - 1];
    if (last) {
      if (samePixels(snap.canvas, last.canvas)) snap.canvas = last.canvas;
      if (samePixels(snap.frame, last.frame)) snap.frame = last.frame;
    }
    snaps.push(snap);
    if (snaps.length > SNAPSHOT_MAX) {
      snaps = snaps.filter((_, i) => i % 2 === 0);
      interval *= 2;
    }
  }

  // The index of the last snapshot at or below count n.
  function nearest(n) {
    let i = snaps.length - 1;
    while (i > 0 && snaps[i].count > n) i--;
    return i;
  }

  function moved() {
    const n = count();
    if (n > furthest) furthest = n;
    if (n >= snaps[snaps.length - 1].count + interval) take();
  }

  // Steps forwards to count n, or to the run's end before it.
  function forward(n) {
    while (engine.status() < 0 && count() < n) {
      const ran = engine.step(n - count());
      output.take();
      if (ran === 0) break;
    }
    moved();
  }

  function goTo(n) {
    if (clean) output.take();
    else engine.takeOutput(); // a look ahead's, which the output never had
    n = Math.max(0, Math.floor(n));
    // Forwards from here: a snapshot further on has no output up to it.
    if (!clean || n < count()) {
      const snap = snaps[nearest(n)];
      engine.restore(snap);
      output.cut(snap.out);
    }
    clean = true;
    forward(n);
  }

  // To the last count before the current one at which the next
  // instruction is a line start (isStart(pc)), or to 0 when there is none.
  function backLine(isStart) {
    if (clean) output.take();
    let end = count();
    for (let i = nearest(end - 1); end > 0 && i >= 0; i--) {
      const snap = snaps[i];
      engine.restore(snap);
      clean = false;
      let best = -1;
      for (let c = snap.count; c < end; c++) {
        if (isStart(engine.pc())) best = c;
        if (engine.step(1) !== 1) break;
      }
      engine.takeOutput();
      if (best >= 0) {
        goTo(best);
        return best;
      }
      end = snap.count;
    }
    goTo(0);
    return 0;
  }

  return {
    begin() {
      snaps = [];
      interval = INTERVAL_FIRST;
      furthest = 0;
      clean = true;
      take();
    },
    clear() {
      snaps = [];
      furthest = 0;
    },
    active: () => snaps.length > 0,
    moved,
    goTo,
    backLine,
    furthest: () => furthest,
    // For tests and the README's bound: the snapshots kept and their interval.
    kept: () => snaps.map((s) => s.count),
    interval: () => interval,
  };
}

// ---------------------------------------------------------------------------
// The controls, in the machine panel: Back (one instruction), Back a line
// (to the last line start before this point), the timeline (an input of
// type range whose value is the count of instructions run: setting it
// moves the run there) and, in the variables, who wrote each value shown:
// a click on it goes to just after that store.
//
//   const timeline = createTimeline({ back, backLine, timeline }, panel);
//
// `panel` ties it to the machine panel: engine() the engine, output the
// run's output ({ length, cut, take }, as createHistory takes it),
// ready() whether the panel's run is there to move in, lineStarts() the
// code indices of the line starts, before() stops the run's frames and
// brings an ended run back to life, after() shows the state reached.

// The text of who wrote a value, for its title.
export function wroteText(w) {
  return w.count > 0
    ? `stored by index ${w.index} (line ${w.line}) as instruction ${w.count}: click to go back there`
    : 'not stored by a stepped instruction since it came into being';
}

export function createTimeline(el, panel) {
  let history = null; // the panel's run's, from its compile on

  function show() {
    const on = history !== null && panel.ready();
    const now = on ? panel.engine().runInstructions() : 0;
    el.timeline.disabled = !on;
    el.timeline.max = String(on ? Math.max(history.furthest(), now) : 0);
    el.timeline.value = String(now);
    el.timeline.setAttribute('aria-valuetext', `${now} instructions run`);
    el.back.disabled = el.backLine.disabled = !on || now === 0;
  }

  function move(how) {
    if (history === null || !panel.ready()) return;
    panel.before();
    how();
    panel.after();
  }

  const goTo = (n) => move(() => history.goTo(n));
  el.back.addEventListener('click', () => goTo(panel.engine().runInstructions() - 1));
  el.backLine.addEventListener('click', () => move(() => history.backLine((pc) => panel.lineStarts().has(pc))));
  el.timeline.addEventListener('input', () => goTo(Number(el.timeline.value)));

  // The value cell of a variable of the panel's view (engine.machine()):
  // each value shown, with who wrote it; the text is that of the values.
  function valueCell(v) {
    const td = document.createElement('td');
    if (v.kind === 'array') td.append(`(${v.size}) `);
    v.values.forEach((value, i) => {
      if (i > 0) td.append(', ');
      const w = v.wrote[i];
      const node = document.createElement(w.count > 0 ? 'button' : 'span');
      node.className = 'wrote';
      node.textContent = String(value);
      node.title = wroteText(w);
      Object.assign(node.dataset, { element: String(i), wroteCount: String(w.count), wroteIndex: String(w.index), wroteLine: String(w.line) });
      if (w.count > 0) {
        node.type = 'button';
        node.addEventListener('click', () => goTo(w.count));
      }
      td.append(node);
    });
    if (v.kind === 'array' && v.size > v.values.length) td.append(', …');
    return td;
  }

  return {
    // The panel's run compiled: its history begins, at count 0.
    begin() {
      history = createHistory(panel.engine(), panel.output);
      history.begin();
    },
    clear() {
      history = null;
      show();
    },
    // After steps forwards.
    moved() {
      if (history !== null) history.moved();
    },
    show,
    valueCell,
  };
}
