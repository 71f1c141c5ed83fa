// The machine panel's marks in the editor: the row of the instruction at
// the program counter, and the breakpoints, set and cleared by a click in
// the gutter (the line numbers or the column of dots beside them). A
// breakpoint stays on its line while the text around it changes.
//
//   extensions: [...machineMarks]
//   showCurrent(view, row)      // row from 1, or null for none
//   breakpointRows(view)        // the rows that have a breakpoint, in order
//   toggleBreakpoint(view, row)
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutter } from '@codemirror/view';

const setCurrent = StateEffect.define(); // the start of the row, or null

const currentField = StateField.define({
  create: () => null,
  update(pos, tr) {
    for (const effect of tr.effects) if (effect.is(setCurrent)) return effect.value;
    return tr.docChanged ? null : pos;
  },
  provide: (field) =>
    EditorView.decorations.from(field, (pos) =>
      pos === null ? Decoration.none : Decoration.set([Decoration.line({ class: 'cm-current-line' }).range(pos)]),
    ),
});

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
