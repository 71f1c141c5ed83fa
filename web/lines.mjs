// The editor's line numbers: Enter at the end of a numbered row starts the
// next row with the number that fits between this row's and the next one's,
// and the changes that renumbering makes, each number rewritten apart so
// that the rest of the text (its selection, its breakpoints) stays put.
//
//   keymap.of([{ key: 'Enter', run: numberedEnter(rowsOf) }])
//   nextLineNumber(previous, self, next)   // the rule, numbers or null
//   numberChanges(text, renumbered)        // CodeMirror changes, or null

export const LINE_NUMBER_MAX = 65535;
export const DEFAULT_STEP = 10;

// The number of the row after the row numbered `self`, between the numbered
// rows around it (`previous` above it and `next` below it, null where there
// is none): self plus its step, the step being self - previous when that is
// above 0, else DEFAULT_STEP; when `next` is at or below that, halfway to
// next, rounded down. null when that is not above self (no number fits) or
// exceeds LINE_NUMBER_MAX.
export function nextLineNumber(previous, self, next) {
  const step = previous !== null && self - previous > 0 ? self - previous : DEFAULT_STEP;
  let number = self + step;
  if (next !== null && next <= number) number = Math.floor((self + next) / 2);
  return number <= self || number > LINE_NUMBER_MAX ? null : number;
}

// The Enter command: at the end of a numbered row (nothing but blanks after
// the cursor, no selection), a new row that starts with the next number and
// a blank; otherwise false, for the keymap's next Enter. `rowsOf(doc)`
// yields each row from the first as the dialect reads it: { number } (the
// digits of the line number that opens it, or null) and { open } (a string
// runs on past its end). Inside such a string Enter is a line feed of it.
export function numberedEnter(rowsOf) {
  return (view) => {
    const { state } = view;
    if (state.selection.ranges.length !== 1 || !state.selection.main.empty) return false;
    const at = state.selection.main.head;
    const line = state.doc.lineAt(at);
    if (state.doc.sliceString(at, line.to).trim() !== '') return false;
    let previous = null;
    let self = null;
    let next = null;
    let row = 0;
    for (const { number, open } of rowsOf(state.doc)) {
      row++;
      if (row < line.number) {
        if (number !== null) previous = Number(number);
      } else if (row === line.number) {
        if (number === null || open) return false;
        self = Number(number);
      } else if (number !== null) {
        next = Number(number);
        break;
      }
    }
    const number = nextLineNumber(previous, self, next);
    if (number === null) return false;
    const insert = `\n${number} `;
    view.dispatch({
      changes: { from: at, insert },
      selection: { anchor: at + insert.length },
      scrollIntoView: true,
      userEvent: 'input',
    });
    return true;
  };
}

const isDigit = (text, i) => i < text.length && text.charCodeAt(i) >= 48 && text.charCodeAt(i) <= 57;

// The changes that turn `text` into `renumbered`, which the renumbering
// made of it: every byte kept but the runs of digits of the numbers it
// rewrote. One change a number that differs, in the order of the text;
// null when the two differ in anything but runs of digits.
export function numberChanges(text, renumbered) {
  const changes = [];
  let i = 0;
  let j = 0;
  while (i < text.length || j < renumbered.length) {
    if (isDigit(text, i) && isDigit(renumbered, j)) {
      let a = i;
      let b = j;
      while (isDigit(text, a)) a++;
      while (isDigit(renumbered, b)) b++;
      const digits = renumbered.slice(j, b);
      if (text.slice(i, a) !== digits) changes.push({ from: i, to: a, insert: digits });
      i = a;
      j = b;
    } else if (i < text.length && j < renumbered.length && text[i] === renumbered[j]) {
      i++;
      j++;
    } else {
      return null;
    }
  }
  return changes;
}
