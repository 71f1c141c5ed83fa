// The output pane: what the program printed, the last OUTPUT_MAX characters
// of it, shown frame by frame with a bounded amount of work per frame.
//
// The text is kept in blocks of about CHUNK characters, each ending at a
// line feed (a line longer than that is a block of its own), and each block
// is an element of the pane: adding to the last block lays out that block
// only, and blocks out of sight are not laid out at all (the style sheet
// gives them content-visibility: auto).
//
// A frame changes at most FRAME_MAX characters of the pane. A frame that
// brings more (more than any pane can show) leaves the pane behind: it then
// shows only the newest blocks, the mark says so, and the end of the run
// shows all that is kept. The oldest output goes by whole lines, so that
// the pane starts at the start of a line (only a line longer than all that
// is kept is cut inside), and the mark then counts the lines that went
// ("1234 earlier lines dropped"). The mark is beside the pane, not in it:
// the pane's text is exactly what was printed, less what was dropped.
export const OUTPUT_MAX = 1 << 20; // characters kept (bytes, for ASCII)
export const CHUNK = 1 << 12; // characters per block
export const FRAME_MAX = 1 << 13; // characters shown per frame
const LINE_EM = 1.45; // the height of a line of the pane (its line-height)

const BEHIND = '… printing faster than it can be shown: the newest output is shown, all of it when the run ends';
const droppedText = (lines) => `${lines} earlier line${lines === 1 ? '' : 's'} dropped`;

// The line feeds of `text`, from `from` to `to`.
function lineFeeds(text, from = 0, to = text.length) {
  let n = 0;
  for (let at = text.indexOf('\n', from); at >= 0 && at < to; at = text.indexOf('\n', at + 1)) n++;
  return n;
}

// Where `text` may be cut to drop at least `count` characters: the first
// line start from there on (its length when there is none but its end), or
// `count` itself when it must cut a line (the last one, in progress).
function cutAt(text, count) {
  if (count <= 0 || text[count - 1] === '\n') return count;
  return text.indexOf('\n', count) + 1 || count;
}

export function createOutput(pane, mark) {
  let blocks = []; // { text, el }: el is the block's element, or null
  let kept = 0; // characters in blocks
  let dirty = new Set(); // blocks whose element is missing or out of date
  let pending = []; // texts printed since the last show(), not yet kept
  let pendingLength = 0;
  let behind = false; // the pane shows only the newest blocks
  let dropped = -1; // the lines of the oldest output that went (-1: none did)
  let total = 0; // characters added since clear(), those dropped among them
  // The pane follows the end of the output while it is scrolled to the end,
  // also when it changes its height.
  // A scroll to where the page itself put it (its event comes a frame
  // later, maybe after the pane grew shorter) changes nothing.
  let stick = true;
  let setTop = -1;
  const toEnd = () => {
    pane.scrollTop = pane.scrollHeight;
    setTop = pane.scrollTop;
  };
  pane.addEventListener('scroll', () => {
    if (pane.scrollTop !== setTop) stick = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4;
  });
  new ResizeObserver(() => {
    if (stick) toEnd();
  }).observe(pane);

  function clear() {
    pane.textContent = '';
    blocks = [];
    kept = 0;
    dirty = new Set();
    pending = [];
    pendingLength = 0;
    behind = false;
    dropped = -1;
    total = 0;
    stick = true;
    showMark();
  }

  function showMark() {
    mark.hidden = !behind && dropped < 0;
    mark.textContent = behind ? BEHIND : droppedText(Math.max(dropped, 0));
  }

  // What the program printed since the last call; kept at the next show().
  function add(text) {
    if (!text) return;
    total += text.length;
    pending.push(text);
    pendingLength += text.length;
    if (pendingLength > 2 * OUTPUT_MAX) {
      const all = pending.join('');
      const at = cutAt(all, all.length - OUTPUT_MAX);
      dropBlocks(blocks.length);
      dropped += lineFeeds(all, 0, at);
      pending = [all.slice(at)];
      pendingLength = pending[0].length;
    }
  }

  function dropBlocks(count) {
    if (dropped < 0) dropped = 0;
    for (const block of blocks.splice(0, count)) {
      kept -= block.text.length;
      dropped += lineFeeds(block.text);
      dirty.delete(block);
      if (block.el) block.el.remove();
    }
  }

  function grow(block, text) {
    block.text += text;
    dirty.add(block);
  }

  function newBlock(text) {
    const block = { text, el: null };
    blocks.push(block);
    dirty.add(block);
  }

  // Keeps `text` after the blocks.
  function keep(text) {
    kept += text.length;
    // The rest of a line in progress stays in its block: a line never spans
    // two blocks, which would show it as two.
    let last = blocks[blocks.length - 1];
    if (last && !last.text.endsWith('\n')) {
      const end = text.indexOf('\n') + 1 || text.length;
      grow(last, text.slice(0, end));
      text = text.slice(end);
    }
    while (text) {
      last = blocks[blocks.length - 1];
      const room = last ? CHUNK - last.text.length : 0;
      if (text.length <= room) {
        grow(last, text);
        break;
      }
      const end = room > 0 ? text.lastIndexOf('\n', room - 1) + 1 : 0;
      if (end > 0) {
        grow(last, text.slice(0, end));
        text = text.slice(end);
        continue;
      }
      // A new block: whole lines up to CHUNK characters, or one longer line.
      const head =
        text.length <= CHUNK
          ? text.length
          : text.lastIndexOf('\n', CHUNK - 1) + 1 || text.indexOf('\n', CHUNK) + 1 || text.length;
      newBlock(text.slice(0, head));
      text = text.slice(head);
    }
    // The oldest characters go: whole blocks, then the first lines of the
    // first.
    let excess = kept - OUTPUT_MAX;
    if (excess <= 0) return;
    let whole = 0;
    while (whole < blocks.length && blocks[whole].text.length <= excess) excess -= blocks[whole++].text.length;
    dropBlocks(whole);
    const first = blocks[0];
    if (!first || excess === 0) return;
    const at = cutAt(first.text, excess);
    if (at === first.text.length) dropBlocks(1);
    else {
      dropped += lineFeeds(first.text, 0, at);
      first.text = first.text.slice(at);
      kept -= at;
      dirty.add(first);
    }
  }

  // The block's element, up to date. Its height while out of sight (and not
  // yet laid out) is that of its lines, so that the pane's height and its
  // scroll to the end come out right.
  function element(block) {
    if (!block.el) {
      block.el = document.createElement('div');
      block.el.className = 'block';
      block.el.append(document.createTextNode(block.text));
    } else if (dirty.has(block)) block.el.firstChild.data = block.text;
    if (dirty.has(block) || !block.el.style.containIntrinsicBlockSize) {
      let lines = 1;
      for (let at = block.text.indexOf('\n'); at >= 0 && at < block.text.length - 1; at = block.text.indexOf('\n', at + 1)) lines++;
      block.el.style.containIntrinsicBlockSize = `auto ${lines * LINE_EM}em`;
    }
    dirty.delete(block);
    return block.el;
  }

  // Shows what was printed since the last call: at most FRAME_MAX
  // characters of changes, unless `final`, when all that is kept is shown.
  function show(final = false) {
    const text = pending.join('');
    pending = [];
    pendingLength = 0;
    keep(text);
    if (behind || text.length > FRAME_MAX) {
      behind = !final;
      // The newest blocks, FRAME_MAX characters of them, or all of them.
      let first = blocks.length;
      for (let size = 0; first > 0 && (final || size + blocks[first - 1].text.length <= FRAME_MAX); first--) {
        size += blocks[first - 1].text.length;
      }
      if (first === blocks.length && first > 0) first--; // a line longer than FRAME_MAX
      for (let i = 0; i < first; i++) {
        if (blocks[i].el) blocks[i].el.remove();
        blocks[i].el = null;
        dirty.add(blocks[i]);
      }
      pane.replaceChildren(...blocks.slice(first).map(element));
    } else {
      for (const block of dirty) {
        const had = block.el;
        const el = element(block);
        if (!had) pane.append(el);
      }
    }
    showMark();
    if (stick || behind) toEnd();
  }

  // A report ends the output: set it off, the text unchanged. Its printed
  // form is the reason with a blank after it, and at most one line feed in
  // its message.
  function markReport(reason) {
    const last = blocks[blocks.length - 1];
    if (!reason || !last || !last.el) return;
    const node = last.el.firstChild;
    for (const length of [reason.length + 1, reason.length + 2]) {
      if (node.length < length) continue;
      const tail = node.data.slice(node.length - length);
      if (tail.replace('\n', '') !== reason + ' ') continue;
      node.deleteData(node.length - length, length);
      const report = document.createElement('span');
      report.className = 'report';
      report.textContent = tail;
      last.el.append(report);
      return;
    }
  }

  // All that is kept, as the pane shows it at the end of a run.
  const text = () => blocks.map((block) => block.text).join('') + pending.join('');

  // Going back in a run: the output as it was when `length` characters
  // had been added, the newest characters dropped (and the report's mark
  // with them). What was dropped as the oldest output stays dropped.
  function cut(length) {
    let excess = total - length;
    if (excess <= 0) return;
    total = length;
    while (excess > 0 && pending.length) {
      const last = pending.pop();
      pendingLength -= last.length;
      if (last.length > excess) {
        pending.push(last.slice(0, last.length - excess));
        pendingLength += last.length - excess;
      }
      excess -= Math.min(excess, last.length);
    }
    while (excess > 0 && blocks.length) {
      const last = blocks[blocks.length - 1];
      const cutHere = Math.min(excess, last.text.length);
      last.text = last.text.slice(0, last.text.length - cutHere);
      kept -= cutHere;
      excess -= cutHere;
      if (last.text === '') {
        blocks.pop();
        dirty.delete(last);
        if (last.el) last.el.remove();
      } else {
        // Its element anew, without a report's mark.
        if (last.el) last.el.replaceChildren(document.createTextNode(last.text));
        dirty.add(last);
      }
    }
  }

  return { clear, add, show, markReport, text, cut, length: () => total };
}
