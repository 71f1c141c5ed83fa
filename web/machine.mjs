// The machine panel: what `basic --code` shows, live, while the program is
// stepped or run on: the code listing grouped by source line with the
// instruction at the program counter, the typed stack (top first), the
// variables, the line table and the counts, and the controls Step, Step
// line, Step slice and Run on / Pause. Breakpoints are the editor's: the
// run pauses when it reaches the first instruction of a line that has one.
//
//   const machine = createMachine(elements, state, runner, host);
//   machine.open(); machine.step('instruction' | 'line' | 'slice'); machine.runOn();
//
// The program runs through `runner` (run.mjs), in the page's `state`
// (state.mjs). `host` ties the panel to the page: text() the editor's
// text, breakpoints() the editor rows that have one, showRow(row) marks the
// editor's row of the current instruction (null for none), say(text) shows
// a status, opened(open) follows the panel's opening and closing,
// numberAt(row) is the BASIC line number that starts the editor's row,
// explain(row) the sentence of the instruction of a listing row (its title,
// shown on hover).
//
// Hooks kept for tests: listing rows carry data-index (the code index), the
// current one aria-current="true"; #stack children, top first, data-tag
// and data-value; #vars children data-name, data-kind (scalar or array),
// data-value (the value, for an array its first elements joined by
// commas), data-size and, when the last step made them, data-new; the
// counts element data-instructions and data-slices; the panel
// data-state (idle, stepping, running, done). Back, Back line and the
// timeline go back through the run (timeline.mjs); each value in #vars
// says who wrote it (data-wrote-count, -index, -line on its .wrote child).

import { plural } from './run.mjs';
import { createTimeline } from './timeline.mjs';

const STEP_LINE_MAX = 1_000_000; // instructions Step line runs before it gives up
const ELEMENTS_SHOWN = 8; // first elements of an array shown

// Fills `listing` with the rows of the listing `text` as `basic --code`
// writes it, grouped by source line: a group per numbered line, its source
// rows first, then its instructions; then the end of the code (the tables
// after it are shown beside the listing). `explain(row)` is an instruction
// row's title. Returns the rows by code index and the end of the code (-1
// when the text does not say).
export function fillListing(listing, text, explain) {
  listing.replaceChildren();
  const rows = new Map();
  let endPc = -1;
  let group = null;
  let lastWasSource = false;
  const newGroup = (cls) => {
    group = document.createElement('div');
    group.className = cls;
    listing.append(group);
  };
  for (const line of text.split('\n')) {
    if (line === '') continue;
    const end = /^; end of code at ([0-9]+)/.exec(line);
    if (end) endPc = Number(end[1]);
    const m = /^([0-9]+) /.exec(line);
    const row = document.createElement('div');
    row.textContent = line;
    if (m) {
      if (!group) newGroup('line');
      row.className = 'instruction';
      row.dataset.index = m[1];
      row.title = explain(line);
      rows.set(Number(m[1]), row);
      lastWasSource = false;
    } else if (line.startsWith('; end of code')) {
      newGroup('end');
      row.className = 'source';
      lastWasSource = false;
    } else if (line.startsWith(';')) {
      if (!lastWasSource) newGroup('line');
      row.className = 'source';
      lastWasSource = true;
    } else {
      continue;
    }
    group.append(row);
  }
  return { rows, endPc };
}

export function createMachine(el, state, runner, host) {
  let listed = null; // the run (state.run) whose code the listing shows
  let lines = []; // the numbered lines: { row, pc }
  let rows = new Map(); // code index -> listing row element
  let current = null; // the listing row at pc
  let varsBefore = 0;
  let endPc = -1; // where the code ends

  let starts = new Set(); // the code indices of the line starts
  const engine = () => state.engine;
  // The panel shows a run of the plain loop that goes on.
  const mine = () => listed !== null && listed === state.run && state.phase === 'running' && state.mode === 'plain';

  function setState(state) {
    el.panel.dataset.state = state;
    el.runOn.textContent = state === 'running' ? 'Pause' : 'Run on';
    el.runOn.setAttribute('aria-pressed', String(state === 'running'));
  }

  function buildListing() {
    ({ rows, endPc } = fillListing(el.listing, engine().listing(), host.explain));
  }

  // Compiles the editor's text when nothing runs or the text changed since
  // the last compile: 'ready' when the program was running already,
  // 'compiled' when it was compiled now (stopped before index 0),
  // 'failed' when it did not compile.
  function ensure(fresh = false) {
    if (!fresh && mine() && host.text() === state.run.text) return 'ready';
    stopFrames();
    listed = null;
    current = null;
    if (!state.engine) {
      host.say('The engine is still loading.');
      return 'failed';
    }
    if (!runner.compile(host.text())) {
      el.listing.replaceChildren();
      setState('done');
      show();
      return 'failed';
    }
    state.mode = 'plain';
    listed = state.run;
    lines = engine().lines();
    starts = new Set(lines.map((l) => l.pc));
    varsBefore = 0;
    buildListing();
    timeline.begin();
    return 'compiled';
  }

  // The editor row of the line that holds code index `pc`.
  function rowOf(pc) {
    let row = null;
    for (const line of lines) {
      if (line.pc > pc) break;
      row = line.row;
    }
    return row;
  }

  function item(tag, text, data) {
    const node = document.createElement(tag);
    node.textContent = text;
    Object.assign(node.dataset, data);
    return node;
  }

  function cells(values) {
    const tr = document.createElement('tr');
    for (const v of values) {
      const td = document.createElement('td');
      td.textContent = v;
      tr.append(td);
    }
    return tr;
  }

  // Shows the machine as it is now.
  function show() {
    if (listed === null) {
      el.stack.replaceChildren();
      el.vars.replaceChildren();
      el.lines.replaceChildren();
      host.showRow(null);
      timeline.show();
      return;
    }
    const m = engine().machine(ELEMENTS_SHOWN);
    // The current instruction.
    if (current) current.removeAttribute('aria-current');
    current = m.pc < 0 || engine().status() >= 0 ? null : rows.get(m.pc) ?? null;
    if (current) {
      current.setAttribute('aria-current', 'true');
      keepInMiddle(current);
    }
    const row = current ? rowOf(m.pc) : null;
    host.showRow(row);
    // The stack, top first; the entries of a frame are styled together.
    const frame = new Array(m.stack.length).fill('');
    for (let e = m.stack.length - 1; e >= 0; e--) {
      const tag = m.stack[e].tag;
      if (tag === 'FOR' && e >= 2) frame[e] = frame[e - 1] = frame[e - 2] = 'frame-for';
      else if (tag === 'GOSUB' && e >= 1) frame[e] = frame[e - 1] = 'frame-gosub';
    }
    const stack = [];
    for (let e = m.stack.length - 1; e >= 0; e--) {
      const entry = m.stack[e];
      const node = item('li', entry.text, { tag: entry.tag, value: String(entry.value) });
      if (frame[e]) node.className = frame[e];
      stack.push(node);
    }
    el.stack.replaceChildren(...stack);
    // The variables; those the last step made are marked.
    const vars = m.vars.map((v, i) => {
      const value = v.kind === 'array' ? v.values.join(',') : String(v.values[0]);
      const tr = cells([v.name, v.kind]);
      tr.append(timeline.valueCell(v));
      Object.assign(tr.dataset, { name: v.name, kind: v.kind, value, size: String(v.size) });
      if (i >= varsBefore) {
        tr.dataset.new = 'true';
        tr.className = 'new';
      }
      return tr;
    });
    el.vars.replaceChildren(...vars);
    varsBefore = m.vars.length;
    el.lines.replaceChildren(...m.adr.map((a) => cells([String(a.line), String(a.pc)])));
    el.counts.dataset.instructions = String(m.instructions);
    el.counts.dataset.slices = String(m.slices);
    // The line is the one the editor marks: that of the next instruction.
    const line = row === null ? null : host.numberAt(row);
    el.counts.textContent =
      `${plural(m.instructions, 'instruction')} in ${plural(m.slices, 'slice')} ` +
      `(${m.place} of ${m.sliceMax} in this one) · work ${m.work} / ${m.workMax} words · ` +
      `stack ${m.stackWords} / ${m.stackMax} words · variables ${m.vars.length} / ${m.varMax}` +
      (line === null ? '' : ` · line ${line}`);
    timeline.show();
  }

  // Scrolls the listing so that `row` is in its middle third, when it is
  // not there already (the listing alone: never the page).
  function keepInMiddle(row) {
    const box = el.listing.getBoundingClientRect();
    const at = row.getBoundingClientRect();
    const third = box.height / 3;
    if (at.top >= box.top + third && at.bottom <= box.bottom - third) return;
    el.listing.scrollTop += at.top + at.height / 2 - (box.top + box.height / 2);
  }

  // After instructions ran: the page takes the output and shows the end.
  // A program counter at the end of the code ends the run at once, as the
  // next instruction would (it runs none), so that the end shows with the
  // last instruction.
  function ran() {
    if (engine().status() < 0 && engine().machine(0).pc === endPc) engine().step(1);
    timeline.moved();
    runner.ran();
    show();
    if (engine().status() >= 0) {
      stopFrames();
      setState('done');
    }
  }

  function step(kind) {
    stopFrames();
    const how = ensure();
    if (how !== 'ready') {
      if (how === 'compiled') {
        setState('stepping');
        host.say('Compiled: stopped before index 0. Step runs one instruction.');
        show();
      }
      return;
    }
    varsBefore = engine().machine(0).vars.length;
    const e = engine();
    let n = 0;
    runner.timed(() => {
      if (kind === 'slice') {
        const m = e.machine(0);
        e.step(m.sliceMax - m.place);
      } else if (kind === 'line') {
        const starts = new Set(lines.map((l) => l.pc));
        do {
          if (e.step(1) !== 1) break;
          n++;
        } while (e.status() < 0 && !starts.has(e.machine(0).pc) && n < STEP_LINE_MAX);
      } else {
        e.step(1);
      }
    });
    if (n >= STEP_LINE_MAX) host.say(`Step line: no line start after ${n} instructions; paused.`);
    setState(e.status() < 0 ? 'stepping' : 'done');
    ran();
    if (e.status() < 0 && n !== STEP_LINE_MAX) {
      const next = rows.get(e.machine(0).pc);
      host.say(`${plural(e.machine(0).instructions, 'instruction')} run; next: ${next ? next.textContent : 'the end of the code'}`);
    }
  }

  // The code indices where the run pauses: the line starts of the editor
  // rows that have a breakpoint.
  function breakpointPcs() {
    const marked = new Set(host.breakpoints());
    return new Set(lines.filter((l) => marked.has(l.row)).map((l) => l.pc));
  }

  // Run on, or with `fresh` a new run from a full reset, as Run's when a
  // breakpoint is set: the panel opens where it pauses.
  function runOn(fresh = false) {
    if (el.panel.dataset.state === 'running') {
      pause();
      return;
    }
    if (ensure(fresh) === 'failed') return;
    varsBefore = engine().machine(0).vars.length;
    setState('running');
    host.say('Running on…');
    runner.runPlain({
      stops: breakpointPcs,
      after: ran,
      paused() {
        if (el.panel.hidden) setOpen(true);
        setState('stepping');
        const pc = engine().machine(0).pc;
        host.say(`Breakpoint: paused at line ${host.numberAt(rowOf(pc))}, before index ${pc}.`);
      },
    });
  }

  // The plain loop's frames end; the run stays where it is.
  function stopFrames() {
    if (mine()) runner.hold();
  }

  function pause() {
    stopFrames();
    if (el.panel.dataset.state === 'running') {
      setState('stepping');
      show();
      host.say('Paused.');
    }
  }

  // Back and forwards through the panel's run, which an end does not end:
  // it goes on from where it went back to.
  const timeline = createTimeline(
    { back: el.back, backLine: el.backLine, timeline: el.timeline },
    {
      engine,
      output: {
        length: () => host.output.length(),
        cut(length) {
          host.output.cut(length);
          state.run.decoder = new TextDecoder();
        },
        take: () => runner.takeOutput(),
      },
      ready: () => listed !== null && listed === state.run && state.engine !== null,
      lineStarts: () => starts,
      before() {
        stopFrames();
        runner.resume();
        varsBefore = engine().machine(0).vars.length;
      },
      after() {
        setState(engine().status() < 0 ? 'stepping' : 'done');
        ran();
        if (engine().status() < 0) {
          const next = rows.get(engine().pc());
          host.say(`At ${plural(engine().runInstructions(), 'instruction')}; next: ${next ? next.textContent : 'the end of the code'}`);
        }
      },
    },
  );

  // Another run of the page took the engine over: what was stepped is gone.
  function forget() {
    timeline.clear();
    listed = null;
    el.listing.replaceChildren();
    current = null;
    setState('idle');
    show();
  }

  // Closing the panel ends the run that it steps or runs on: nothing
  // would show it any more.
  function setOpen(open) {
    el.panel.hidden = !open;
    el.toggle.setAttribute('aria-expanded', String(open));
    host.opened(open);
    if (!open) {
      if (mine()) {
        runner.stop();
        forget();
      }
      host.showRow(null);
    } else {
      show();
    }
  }

  el.toggle.addEventListener('click', () => setOpen(el.panel.hidden));
  el.step.addEventListener('click', () => step('instruction'));
  el.stepLine.addEventListener('click', () => step('line'));
  el.stepSlice.addEventListener('click', () => step('slice'));
  el.runOn.addEventListener('click', () => runOn());
  setState('idle');

  return {
    open: () => setOpen(true),
    close: () => setOpen(false),
    step,
    runOn,
    pause,
    forget,
    // Whether the listing is that of a panel run of `text` (going on or
    // ended): the code as --code lists it, with the run's history.
    shows: (text) => listed !== null && listed.text === text,
  };
}
