// The output pane's test: web/output.mjs under node, on a small stand-in for
// the few DOM calls it makes. Random output in random pieces, shown frame
// by frame, must end as exactly the last whole lines printed that fit in
// OUTPUT_MAX characters, in blocks of whole lines, the mark counting the
// lines that went; a frame must change at most about FRAME_MAX
// characters of the pane; a report must be set off with the text unchanged.
//
//   node output.mjs
import { checks } from './check.mjs';

const TEXT = 3;
let changed = 0; // characters written into the pane's nodes since the last look

class FakeText {
  constructor(data) {
    this.nodeType = TEXT;
    this._data = data;
    changed += data.length;
  }
  get data() {
    return this._data;
  }
  set data(value) {
    this._data = value;
    changed += value.length;
  }
  get length() {
    return this._data.length;
  }
  get textContent() {
    return this._data;
  }
  appendData(text) {
    this.data = this._data + text;
  }
  deleteData(offset, count) {
    this._data = this._data.slice(0, offset) + this._data.slice(offset + count);
  }
  remove() {
    if (this.parent) this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
}

class FakeElement {
  constructor() {
    this.nodeType = 1;
    this.children = [];
    this.style = {};
    this.className = '';
    this.hidden = false;
    this.scrollTop = 0;
    this.scrollHeight = 0;
    this.clientHeight = 0;
  }
  get firstChild() {
    return this.children[0] ?? null;
  }
  get lastChild() {
    return this.children[this.children.length - 1] ?? null;
  }
  get textContent() {
    return this.children.map((c) => c.textContent).join('');
  }
  set textContent(text) {
    this.replaceChildren();
    if (text) this.append(new FakeText(text));
  }
  append(...nodes) {
    for (const node of nodes) {
      node.remove();
      node.parent = this;
      this.children.push(node);
    }
  }
  replaceChildren(...nodes) {
    for (const child of this.children) child.parent = null;
    this.children = [];
    this.append(...nodes);
  }
  remove() {
    FakeText.prototype.remove.call(this);
  }
  addEventListener() {}
}

globalThis.document = {
  createElement: () => new FakeElement(),
  createTextNode: (data) => new FakeText(data),
};
globalThis.Node = { TEXT_NODE: TEXT, ELEMENT_NODE: 1 };
globalThis.ResizeObserver = class {
  observe() {}
};

const { createOutput, OUTPUT_MAX, CHUNK, FRAME_MAX } = await import(new URL('../../web/output.mjs', import.meta.url));

const { check, finish } = checks('output');

// A small generator of its own, so that every run prints the same.
let seed = 12345;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};

// The pane's blocks: each ends with a line feed (but the last), and holds
// at most CHUNK characters before its last line (a line is never split, so
// a long one makes its block longer).
function badBlock(pane) {
  const blocks = pane.children;
  for (let i = 0; i < blocks.length; i++) {
    const text = blocks[i].textContent;
    if (i < blocks.length - 1 && !text.endsWith('\n')) return `block ${i} of ${blocks.length} ends inside a line`;
    const lastLine = text.lastIndexOf('\n', text.length - 2) + 1;
    if (lastLine > CHUNK) return `block ${i} holds ${lastLine} characters before its last line`;
  }
  return '';
}

const cases = [
  // what, the longest line, the longest piece printed at once, pieces per frame, total printed
  ['short lines in small pieces', 40, 100, 50, 200000],
  ['short lines in large pieces (a fast printer)', 40, 70000, 6, 3 << 20],
  ['long lines, some longer than a block', 9000, 30000, 3, 2 << 20],
  ['lines about a block long', CHUNK + 10, 5000, 4, 1 << 20],
];
// What the pane keeps of `printed`: the last OUTPUT_MAX characters or
// fewer, from the start of a line, and the count of the lines before it.
function keptOf(printed) {
  let from = Math.max(printed.length - OUTPUT_MAX, 0);
  if (from > 0 && printed[from - 1] !== '\n') from = printed.indexOf('\n', from) + 1;
  const before = printed.slice(0, from);
  return { text: printed.slice(from), lines: before.length - before.replaceAll('\n', '').length };
}

for (const [what, longest, piece, perFrame, total] of cases) {
  const pane = new FakeElement();
  const mark = { hidden: true, textContent: '' };
  const output = createOutput(pane, mark);
  let printed = '';
  let pending = '';
  let worst = 0;
  let synced = true;
  let bad = '';
  while (printed.length < total) {
    // A frame: a few pieces of random lines.
    for (let p = 0; p < perFrame; p++) {
      while (pending.length < piece) pending += 'x'.repeat(random(longest)) + '\n';
      const size = 1 + random(piece);
      const text = pending.slice(0, size);
      pending = pending.slice(size);
      printed += text;
      output.add(text);
    }
    changed = 0;
    output.show();
    worst = Math.max(worst, changed);
    bad ||= badBlock(pane);
    if (mark.hidden && pane.textContent !== printed) synced = false;
  }
  changed = 0;
  output.show(true);
  bad ||= badBlock(pane);
  const kept = keptOf(printed);
  check(`${what}: the pane ends as the last whole lines printed, ${OUTPUT_MAX} characters at most`, pane.textContent === kept.text,
    `${pane.textContent.length} characters, ${kept.text.length} expected`);
  check(`${what}: every block holds whole lines`, bad === '', bad);
  check(`${what}: while the mark is hidden, the pane holds all that is kept`, synced);
  check(`${what}: a frame changes at most FRAME_MAX characters and a line`, worst <= FRAME_MAX + longest + 1, `${worst} characters`);
  check(
    `${what}: the mark counts the lines that went ${printed.length > OUTPUT_MAX ? '' : '(none did)'}`,
    printed.length > OUTPUT_MAX ? !mark.hidden && mark.textContent === `${kept.lines} earlier line${kept.lines === 1 ? '' : 's'} dropped` : mark.hidden,
    `${mark.textContent}, ${kept.lines} expected`,
  );
}

// A short run: all of it at once, no mark; its report set off.
{
  const pane = new FakeElement();
  const mark = { hidden: true, textContent: '' };
  const output = createOutput(pane, mark);
  const text = '1 \n2 \nDim err!\n in 20 ';
  output.add(text.slice(0, 5));
  output.show();
  output.add(text.slice(5));
  output.show(true);
  output.markReport('Dim err! in 20');
  const report = pane.lastChild.children.find((c) => c.className === 'report');
  check('a short output is all there, with no mark', pane.textContent === text && mark.hidden, JSON.stringify(pane.textContent));
  check('the report is set off, the text unchanged', report && report.textContent === 'Dim err!\n in 20 ' && pane.textContent === text);
  output.clear();
  check('clear empties the pane', pane.textContent === '' && mark.hidden);
}

finish();
