// The warnings of the last compile, marked in the editor apart from the
// error mark: each its token, underlined, its text on hover (hover.mjs).
// Any change of the text takes them away, as it takes the error mark.
//
//   extensions: [warningMarks]
//   view.dispatch({ effects: setWarnings.of([{ from, to, text }, ...]) })
//   warningsAt(state, pos)   // the warnings whose token holds pos
//   warningCount(state)      // the warnings marked
import { StateEffect } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { markUntilEdited } from './marks.mjs';

export const setWarnings = StateEffect.define(); // [{ from, to, text }], or null for none

// A warning at a place without a token (to === from) marks the character
// there, or nothing at the end of the text.
export const warningMarks = markUntilEdited(setWarnings, (warnings) =>
  Decoration.set(
    warnings
      .filter((w) => w.to > w.from)
      .map((w) => Decoration.mark({ class: 'cm-warning-place', attributes: { 'data-warning': w.text } }).range(w.from, w.to)),
    true,
  ),
);

export function warningsAt(state, pos) {
  const warnings = state.field(warningMarks) || [];
  return warnings.filter((w) => w.from <= pos && pos <= Math.max(w.to, w.from + 1));
}

export const warningCount = (state) => (state.field(warningMarks) || []).length;
