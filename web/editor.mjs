// The editor of the playground: CodeMirror with the dialect's colours, line
// numbers, undo, Tab indenting, find and replace (Ctrl+F), the next line
// number on Enter (lines.mjs), help on hover (hover.mjs), the mark of the
// place where a program went wrong and the marks of its warnings
// (warnings.mjs).
//
//   const editor = createEditor(parent, { onChange, onRun });
//   editor.text(); editor.replace(text, { isolate: true });
//   editor.markAt(row, byteCol, message); editor.markLine(number, message);
//   editor.markWarnings([{ row, col, text }, ...]);
//   editor.renumbered(text);   // the renumbering's text, one undo step
//   editor.setHelp({ keywords, opcodes });  // the engine's tables, by name
//   editor.showCurrent(row); editor.breakpoints(); editor.toggleBreakpoint(row);
//   const state = editor.fresh(text); editor.swap(state); // a program's own state
//   editor.extend(extension);            // in every program's state too
//
// The element `parent` keeps a `value` property that reads and sets the whole
// text, as a textarea's does; setting it is an edit like typing. While the
// machine panel marks a row, `parent` carries data-current-row, and
// data-breakpoints lists the rows with a breakpoint (from 1, by commas);
// data-warning-count is the number of warnings marked.
import { Compartment, EditorState, StateEffect, Transaction } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  WidgetType,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab, isolateHistory } from '@codemirror/commands';
import { HighlightStyle, StreamLanguage, StringStream, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { tags } from '@lezer/highlight';
import { createHelp, helpHover } from './hover.mjs';
import { numberChanges, numberedEnter } from './lines.mjs';
import { breakpointRows, lineNumberClicks, machineMarks, markUntilEdited, showCurrent, toggleBreakpoint } from './marks.mjs';
import { setWarnings, warningCount, warningMarks, warningsAt } from './warnings.mjs';

// ---------------------------------------------------------------------------
// The dialect's words, as the scanner reads them: a line number first, then
// keywords (in any case), names, numbers, strings (which may hold line
// feeds), REM to the end of the line, operators and punctuation. The
// keywords are the facade's (help.keywords), known once the engine is there.

const dialectOf = (keywords) => ({
  name: 'basic',
  startState: () => ({ inString: false }),
  copyState: (s) => ({ inString: s.inString }),
  token(stream, state) {
    if (state.inString) {
      if (stream.skipTo('"')) {
        stream.next();
        state.inString = false;
      } else stream.skipToEnd();
      return 'string';
    }
    if (stream.eatSpace()) return null;
    if (stream.sol() || /^\s*$/.test(stream.string.slice(0, stream.start))) {
      if (stream.match(/^\d+/)) return 'lineNumber';
    }
    if (stream.match(/^\d+/)) return 'number';
    if (stream.eat('"')) {
      if (stream.skipTo('"')) stream.next();
      else {
        stream.skipToEnd();
        state.inString = true;
      }
      return 'string';
    }
    const name = stream.match(/^[A-Za-z_][A-Za-z0-9_.]*/);
    if (name) {
      const word = name[0].toUpperCase();
      if (word === 'REM') {
        stream.skipToEnd();
        return 'comment';
      }
      return keywords.has(word) ? 'keyword' : 'name';
    }
    if (stream.match(/^(<=|>=|<>|[-+*/=<>])/)) return 'operator';
    if (stream.match(/^[(),:]/)) return 'punctuation';
    stream.next();
    return 'invalid'; // a character that ends the program text
  },
  blankLine(state) {
    return state;
  },
  tokenTable: {
    lineNumber: tags.labelName,
    number: tags.number,
    string: tags.string,
    name: tags.variableName,
    keyword: tags.keyword,
    comment: tags.lineComment,
    operator: tags.operator,
    punctuation: tags.punctuation,
    invalid: tags.invalid,
  },
});

// The rows of `doc` from the first, as the dialect reads them: for each
// the digits of the line number that opens it (null for none: a row that
// goes on with a string from the row before has none), and whether a
// string runs on past its end.
function* rowsOf(doc) {
  const reader = dialectOf(new Set());
  const state = reader.startState();
  for (let row = 1; row <= doc.lines; row++) {
    const stream = new StringStream(doc.line(row).text, 4, 2);
    let number = null;
    let first = true;
    while (!stream.eol()) {
      const type = reader.token(stream, state);
      if (first && type !== null) {
        if (type === 'lineNumber') number = stream.current();
        first = false;
      }
      stream.start = stream.pos;
    }
    yield { number, open: state.inString };
  }
}

const colours = HighlightStyle.define([
  { tag: tags.labelName, class: 'tok-line' },
  { tag: tags.number, class: 'tok-number' },
  { tag: tags.string, class: 'tok-string' },
  { tag: tags.variableName, class: 'tok-name' },
  { tag: tags.keyword, class: 'tok-keyword' },
  { tag: tags.lineComment, class: 'tok-comment' },
  { tag: tags.operator, class: 'tok-operator' },
  { tag: tags.invalid, class: 'tok-invalid' },
]);

// ---------------------------------------------------------------------------
// The error mark: the line, the place in it, and the message under it.
// Every change of the text takes it away.

// The message: a block under the line, kept in view as the line scrolls
// sideways and wrapped, never cut; the whole text also on hover.
class Message extends WidgetType {
  constructor(text) {
    super();
    this.text = text;
  }
  eq(other) {
    return other.text === this.text;
  }
  toDOM() {
    const div = document.createElement('div');
    div.className = 'cm-error-message';
    div.textContent = this.text;
    div.title = this.text;
    return div;
  }
}

class Caret extends WidgetType {
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-error-place cm-error-end';
    span.textContent = ' ';
    return span;
  }
}

const setMark = StateEffect.define(); // { from, to, line, message } or null

const markField = markUntilEdited(setMark, (mark) => {
  const ranges = [Decoration.line({ class: 'cm-error-line' }).range(mark.line)];
  if (mark.to > mark.from) ranges.push(Decoration.mark({ class: 'cm-error-place' }).range(mark.from, mark.to));
  else ranges.push(Decoration.widget({ widget: new Caret(), side: 1 }).range(mark.from));
  if (mark.message) ranges.push(Decoration.widget({ widget: new Message(mark.message), block: true, side: 1 }).range(mark.end));
  return Decoration.set(ranges, true);
});

// The editor position of byte column `col` (from 1) of `lineText`, as UTF-8
// counts it; the end of the line when the column lies beyond it.
export function positionOfByteColumn(lineText, col) {
  let bytes = 0;
  let i = 0;
  while (i < lineText.length && bytes < col - 1) {
    const code = lineText.codePointAt(i);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    i += code >= 0x10000 ? 2 : 1;
  }
  return i;
}

// The place of byte column `col` (from 1) of row `row` (from 1) of `doc`, as
// the engine gives places: { from, to } the word that begins there (to ===
// from where none does) and the column, which past the last row (the line
// feed that Run adds) is the end of the text.
function placeAt(doc, row, col) {
  const past = row > doc.lines;
  const line = doc.line(Math.min(Math.max(row, 1), doc.lines));
  if (past) col = new TextEncoder().encode(line.text).length + 1;
  // The column of the first row starts after a byte order mark.
  const bom = line.number === 1 && line.text.startsWith('\uFEFF') ? 1 : 0;
  const from = line.from + bom + positionOfByteColumn(line.text.slice(bom), col);
  const word = /^([A-Za-z_][A-Za-z0-9_.]*|\d+|<=|>=|<>|"[^"]*"?|\S)/.exec(line.text.slice(from - line.from));
  return { from, to: from + (word ? word[0].length : 0), col };
}

// The line number that starts an editor line, after blanks: its digits
// are the match's first group.
const LINE_NUMBER = /^[ \t\r]*(\d+)/;

// The BASIC line number at the start of an editor line, as the machine
// reports it (a signed 16-bit word), or null.
function basicNumber(lineText) {
  const match = LINE_NUMBER.exec(lineText);
  if (!match) return null;
  let n = 0;
  for (const digit of match[1]) n = (n * 10 + Number(digit)) % 65536;
  return n >= 32768 ? n - 65536 : n;
}

// A character shown as a placeholder, but for the carriage return of a
// CRLF line end, which shows as nothing: a plain line end.
function specialChar(code, description, placeholder) {
  const span = document.createElement('span');
  if (code === 13) {
    span.className = 'cm-return';
    return span;
  }
  span.className = 'cm-specialChar';
  span.textContent = placeholder;
  if (description) span.title = description;
  return span;
}

// ---------------------------------------------------------------------------

export function createEditor(parent, { onChange, onRun }) {
  const help = createHelp();
  const language = new Compartment();
  let dialect = StreamLanguage.define(dialectOf(help.keywords));
  // Extensions that other parts of the page add (editor.extend): every
  // program's state has them, also one kept from before they were added.
  const added = new Compartment();
  const addedList = [];
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        // The text is kept byte for byte: a carriage return is a character
        // of its line, as the scanner sees it, not a line end.
        EditorState.lineSeparator.of('\n'),
        lineNumbers({ domEventHandlers: lineNumberClicks }),
        machineMarks,
        highlightActiveLineGutter(),
        highlightSpecialChars({ render: specialChar }),
        history(),
        drawSelection(),
        highlightActiveLine(),
        indentUnit.of('  '),
        language.of(dialect),
        added.of(addedList),
        syntaxHighlighting(colours),
        markField,
        warningMarks,
        helpHover(help, warningsAt),
        search({ top: true }),
        keymap.of([
          { key: 'Mod-Enter', run: () => (onRun(), true) },
          { key: 'Enter', run: numberedEnter(rowsOf) },
          ...searchKeymap,
          ...defaultKeymap,
          ...historyKeymap,
          indentWithTab,
        ]),
        EditorView.contentAttributes.of({
          'aria-label': 'Program',
          autocapitalize: 'off',
          autocorrect: 'off',
          spellcheck: 'false',
        }),
        EditorView.updateListener.of((update) => {
          const mark = update.state.field(markField);
          if (mark !== update.startState.field(markField)) showMarkAttributes(mark, update.state);
          parent.dataset.warningCount = String(warningCount(update.state));
          showMachineAttributes(update);
          // The width of the gutters, where a message sticks as the text
          // scrolls sideways, and of the text's view, which it fits.
          if (update.geometryChanged || update.docChanged) {
            const gutters = update.view.dom.querySelector('.cm-gutters');
            const width = gutters ? gutters.offsetWidth : 0;
            parent.style.setProperty('--gutters', `${width}px`);
            parent.style.setProperty('--text-width', `${update.view.scrollDOM.clientWidth - width}px`);
          }
          if (update.docChanged) onChange(update);
        }),
      ],
    }),
  });

  function showMarkAttributes(mark, state) {
    if (mark) {
      const line = state.doc.lineAt(mark.from);
      parent.dataset.errorRow = String(line.number);
      parent.dataset.errorCol = String(mark.col);
    } else {
      delete parent.dataset.errorRow;
      delete parent.dataset.errorCol;
    }
  }

  function showMachineAttributes(update) {
    const rows = breakpointRows(update.view).join(',');
    if (rows) parent.dataset.breakpoints = rows;
    else delete parent.dataset.breakpoints;
  }

  const text = () => view.state.doc.toString();

  // Each program of the list keeps its own state: its text, its undo
  // history, its marks and breakpoints. A new one starts from the editor's
  // first state, as empty as it was, with the text and no history.
  const blank = view.state;
  const fresh = (newText) =>
    blank.update({ changes: { from: 0, insert: newText }, annotations: [Transaction.addToHistory.of(false)] }).state;
  function swap(state) {
    view.setState(state);
    // A state kept from before the engine's keywords were known colours
    // them as it does now, and has the extensions added since.
    view.dispatch({ effects: [language.reconfigure(dialect), added.reconfigure([...addedList])] });
    showMarkAttributes(state.field(markField), state);
    showMachineAttributes({ view });
    view.scrollDOM.scrollTop = 0;
  }

  // Replaces the whole text; with `isolate`, as one change of its own in the
  // history, never merged with the edits around it.
  // Without `history`, as the text the page starts with: no undo step, and
  // the change is the user event "load".
  function replace(newText, { isolate = false, history = true, userEvent = 'input.replace' } = {}) {
    const annotations = [Transaction.userEvent.of(history ? userEvent : 'load')];
    if (isolate) annotations.push(isolateHistory.of('full'));
    if (!history) annotations.push(Transaction.addToHistory.of(false));
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: newText },
      selection: { anchor: 0 },
      scrollIntoView: true,
      annotations,
    });
    view.scrollDOM.scrollTop = 0;
  }

  Object.defineProperty(parent, 'value', {
    get: text,
    set: (value) => replace(String(value), { userEvent: 'input.type' }),
    configurable: true,
  });

  function mark(from, to, col, message) {
    const line = view.state.doc.lineAt(from);
    view.dispatch({
      effects: [
        setMark.of({ from, to, col, message, line: line.from, end: line.to }),
        EditorView.scrollIntoView(from, { y: 'center' }),
      ],
      selection: { anchor: from },
    });
  }

  return {
    view,
    text,
    replace,
    fresh,
    swap,
    // Adds an extension (a state field, say) to the editor's state and to
    // every program's.
    extend(extension) {
      addedList.push(extension);
      view.dispatch({ effects: added.reconfigure([...addedList]) });
    },
    focus: () => view.focus(),
    clearMark: () => view.dispatch({ effects: setMark.of(null) }),

    // The machine panel's row of the current instruction (null: none), and
    // the rows that have a breakpoint.
    showCurrent(row) {
      showCurrent(view, row);
      if (row === null) delete parent.dataset.currentRow;
      else parent.dataset.currentRow = String(row);
    },
    breakpoints: () => breakpointRows(view),
    // The line number that starts row `row` (from 1), as written, or null.
    numberAt(row) {
      const doc = view.state.doc;
      const match = row >= 1 && row <= doc.lines ? LINE_NUMBER.exec(doc.line(row).text) : null;
      return match ? match[1] : null;
    },
    toggleBreakpoint: (row) => toggleBreakpoint(view, row),

    // Marks row `row` (from 1) at byte column `col` (from 1), the word that
    // begins there, and shows `message` at the end of the line.
    markAt(row, col, message) {
      const place = placeAt(view.state.doc, row, col);
      mark(place.from, place.to, place.col, message);
    },

    // Marks the warnings ({ row, col, text }, places as markAt takes them)
    // until the next edit; an empty list takes the marks away.
    markWarnings(warnings) {
      const marks = warnings.map(({ row, col, text }) => ({ ...placeAt(view.state.doc, row, col), text }));
      view.dispatch({ effects: setWarnings.of(marks.length ? marks : null) });
    },

    // The text that the renumbering made of the editor's, as one change in
    // the history (Ctrl+Z brings the old numbers back): each number that it
    // rewrote changed apart, so that the cursor and the breakpoints stay on
    // their rows.
    renumbered(newText) {
      const changes = numberChanges(text(), newText);
      if (changes === null) {
        replace(newText, { isolate: true, userEvent: 'input.renumber' });
        return;
      }
      view.dispatch({
        changes,
        annotations: [Transaction.userEvent.of('input.renumber'), isolateHistory.of('full')],
      });
    },

    // The engine's tables by name: the keywords coloured and explained on
    // hover, the opcodes' sentences for the machine panel.
    setHelp({ keywords, opcodes }) {
      help.keywords = keywords;
      help.opcodes = opcodes;
      dialect = StreamLanguage.define(dialectOf(keywords));
      view.dispatch({ effects: language.reconfigure(dialect) });
    },
    help,

    // Marks, at column 1, the first line whose BASIC line number reads as
    // `number`; false when there is none.
    markLine(number, message) {
      const doc = view.state.doc;
      for (let i = 1; i <= doc.lines; i++) {
        const line = doc.line(i);
        if (basicNumber(line.text) !== number) continue;
        const digits = LINE_NUMBER.exec(line.text)[0].length;
        mark(line.from, line.from + digits, 1, message);
        return true;
      }
      return false;
    },
  };
}
