// The machine panel's marks in the editor: the row of the instruction at
// the program counter, and the breakpoints, set and cleared by a click in
// the gutter (the line numbers or the column of dots beside them). A
// breakpoint stays on its line while the text around it changes.
//
//   extensions: [...machineMarks]
//   markUntilEdited(effect, decorate)  // a mark that any edit takes away
//   showCurrent(view, row)      // row from 1, or null for none
//   breakpointRows(view)        // the rows that have a breakpoint, in order
//   toggleBreakpoint(view, row)
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutter } from '@codemirror/view';

// A mark of the editor: the value that `effect` last set (null for none),
// shown by the decorations `decorate` makes of it; any change of the text
// takes it away.
export function markUntilEdited(effect, decorate) {
  return StateField.define({
    create: () => null,
    update(value, tr) {
      for (const e of tr.effects) if (e.is(effect)) return e.value;
      return tr.docChanged ? null : value;
    },
    provide: (field) => EditorView.decorations.from(field, (value) => (value === null ? Decoration.none : decorate(value))),
  });
}

const setCurrent = StateEffect.define(); // the start of the row, or null

const currentField = markUntilEdited(setCurrent, (pos) =>
  Decoration.set([Decoration.line({ class: 'cm-current-line' }).range(pos)]),
);

class Dot extends GutterMarker {
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-breakpoint';
    span.textContent = '●';
    return span;
  }
}
const dot = new Dot();

const toggle = StateEffect.define({ map: (pos, mapping) => mapping.mapPos(pos) }); // a row's start

const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(toggle)) continue;
      const pos = effect.value;
      let had = false;
      set.between(pos, pos, (from) => {
        if (from === pos) had = true;
      });
      set = had ? set.update({ filter: (from) => from !== pos }) : set.update({ add: [dot.range(pos)] });
    }
    return set;
  },
});

function toggleAt(view, pos) {
  view.dispatch({ effects: toggle.of(view.state.doc.lineAt(pos).from) });
  return true;
}

const clicks = { mousedown: (view, line) => toggleAt(view, line.from) };

export const machineMarks = [
  currentField,
  breakpointField,
  gutter({
    class: 'cm-breakpoint-gutter',
    markers: (view) => view.state.field(breakpointField),
    initialSpacer: () => dot,
    domEventHandlers: clicks,
  }),
];

// The line-number gutter's clicks set breakpoints too.
export const lineNumberClicks = clicks;

export function showCurrent(view, row) {
  const doc = view.state.doc;
  const pos = row === null || row < 1 || row > doc.lines ? null : doc.line(row).from;
  if (pos === view.state.field(currentField)) return;
  view.dispatch({ effects: setCurrent.of(pos) });
  if (pos !== null) view.dispatch({ effects: EditorView.scrollIntoView(pos, { y: 'nearest' }) });
}

export function breakpointRows(view) {
  const rows = [];
  const doc = view.state.doc;
  view.state.field(breakpointField).between(0, doc.length, (from) => {
    rows.push(doc.lineAt(from).number);
  });
  return [...new Set(rows)];
}

export function toggleBreakpoint(view, row) {
  toggleAt(view, view.state.doc.line(row).from);
}
