// The compiler, step by step: Compile step (beside Step) replays the moves
// of `basic --parse-trace` one a click. The token being read is marked in
// the editor; the parse stack is shown bottom first, each entry with its
// state and the symbol it was entered by; the move's line is shown as the
// command line writes it; the code grows in the machine panel's listing as
// it is emitted, and a patch fills its placeholder there.
//
//   const stepper = createCompileStep(el, state, editor, host);
//   stepper.step();   // the next move (the first compiles the text)
//   stepper.end();    // forget the replay (the text changed)
//
// The engine compiles the text once, recording every move (web.h:
// WebCompileMoves); the replay reads the record, which only the next such
// compile replaces. A record that is full keeps the first moves: the
// replay ends there and says so. The first click stops a run, as Renumber
// does (host.before()): the compile takes the engine.
//
// Hooks kept for tests: #parse-action holds the move's line, with
// data-move (its number from 0) and data-kind; #parse-stack one child per
// entry, bottom first, with data-state and data-symbol; the editor's
// element data-parse-row and data-parse-col (the token's place, byte
// column from 1) and the mark .cm-parse-token; #compile-step data-state
// ("stepping", then "done").
import { StateEffect } from '@codemirror/state';
import { Decoration, EditorView } from '@codemirror/view';
import { positionOfByteColumn } from './editor.mjs';
import { markUntilEdited } from './marks.mjs';

const setToken = StateEffect.define(); // { from, to }, or null
const tokenField = markUntilEdited(setToken, ({ from, to }) =>
  from < to ? Decoration.set([Decoration.mark({ class: 'cm-parse-token' }).range(from, to)]) : Decoration.none,
);

export function createCompileStep(el, state, editor, host) {
  let replay = null; // { text, count, cut, compiled, next, sources, rows, groups }
  const view = editor.view;
  const parent = view.dom.parentElement;
  editor.extend(tokenField);

  function end() {
    replay = null;
    el.box.hidden = true;
    delete el.button.dataset.state;
    delete parent.dataset.parseRow;
    delete parent.dataset.parseCol;
  }

  function begin() {
    host.before();
    const text = editor.text();
    const source = text && !text.endsWith('\n') ? text + '\n' : text;
    const e = state.engine;
    const record = e.compileMoves(new TextEncoder().encode(source));
    if (record === null) {
      host.say(`The program is longer than ${e.textMax} bytes.`);
      return false;
    }
    // The source rows of each numbered line, for the group its line start
    // opens.
    const sources = e.lines().map((_, k) => e.lineCode(k).split('\n').filter((row) => row.startsWith(';')));
    replay = { ...record, text, next: 0, sources, rows: new Map(), lineStarts: 0, error: record.compiled ? null : e.errorText() };
    replay.errorRow = e.errorRow();
    replay.errorCol = e.errorCol();
    el.listing.replaceChildren();
    el.box.hidden = false;
    el.button.dataset.state = 'stepping';
    return true;
  }

  // The listing's row of the instruction the move emitted or patched.
  function list(move) {
    const text = move.instrText;
    if (move.kind === 'patch') {
      const row = replay.rows.get(move.instr);
      if (row) row.textContent = text;
      row?.classList.add('patched');
      return row;
    }
    if (/^[0-9]+ ADR /.test(text) || el.listing.lastElementChild === null) {
      const group = document.createElement('div');
      group.className = 'line';
      for (const source of replay.sources[replay.lineStarts++] ?? []) {
        const row = document.createElement('div');
        row.className = 'source';
        row.textContent = source;
        group.append(row);
      }
      el.listing.append(group);
    }
    const row = document.createElement('div');
    row.className = 'instruction';
    row.dataset.index = String(move.instr);
    row.textContent = text;
    row.title = host.explain(text);
    replay.rows.set(move.instr, row);
    el.listing.lastElementChild.append(row);
    return row;
  }

  function showToken({ row, col, len }) {
    const doc = view.state.doc;
    parent.dataset.parseRow = String(row);
    parent.dataset.parseCol = String(col);
    if (row < 1 || row > doc.lines) {
      view.dispatch({ effects: setToken.of(null) });
      return;
    }
    const line = doc.line(row);
    const from = line.from + positionOfByteColumn(line.text, col);
    const bytes = new TextEncoder().encode(line.text);
    const through = new TextDecoder().decode(bytes.subarray(0, Math.min(bytes.length, col - 1 + len)));
    const to = Math.max(from, line.from + through.length);
    view.dispatch({ effects: [setToken.of({ from, to }), EditorView.scrollIntoView(from, { y: 'nearest' })] });
  }

  function showMove(m, move) {
    el.action.textContent = move.line;
    el.action.dataset.move = String(m);
    el.action.dataset.kind = move.kind;
    el.stack.replaceChildren(
      ...move.stack.map(({ state: s, symbol }) => {
        const li = document.createElement('li');
        li.dataset.state = String(s);
        li.dataset.symbol = symbol;
        li.textContent = symbol ? `${s} ${symbol}` : String(s);
        return li;
      }),
    );
    showToken(move.token);
    if (move.kind === 'emit' || move.kind === 'patch') {
      const row = list(move);
      for (const marked of el.listing.querySelectorAll('.just')) marked.classList.remove('just');
      row?.classList.add('just');
      row?.scrollIntoView({ block: 'nearest' });
    }
  }

  function finish() {
    el.button.dataset.state = 'done';
    const moves = `${replay.count} move${replay.count === 1 ? '' : 's'}`;
    const cut = replay.cut ? ' (the record is full: the moves after these are not shown)' : '';
    if (replay.error === null) host.say(`Compiled: ${moves}${cut}. Compile step again starts over.`);
    else {
      host.say(`${moves}${cut}, then: ${replay.error}`);
      if (replay.errorRow > 0) editor.markAt(replay.errorRow, replay.errorCol, replay.error);
    }
    replay.next = -1;
  }

  function step() {
    if (!state.engine) {
      host.say('The engine is still loading.');
      return;
    }
    if (replay === null || replay.text !== editor.text() || replay.next < 0) {
      end();
      if (!begin()) return;
    }
    if (replay.next >= replay.count) {
      finish();
      return;
    }
    const m = replay.next++;
    showMove(m, state.engine.move(m));
    host.say(`Move ${m + 1} of ${replay.count}${replay.cut ? '+' : ''}: ${el.action.textContent}`);
  }

  el.button.addEventListener('click', step);
  end();
  return { step, end, text: () => (replay === null ? null : replay.text) };
}
