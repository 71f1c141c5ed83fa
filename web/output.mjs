// The output pane: what the program printed, the last OUTPUT_MAX characters
// of it, shown frame by frame with a bounded amount of work per frame.
//
// The text sits in blocks of about CHUNK characters, each ending at a line
// feed, so that adding to the last block lays out that block only, and
// blocks out of sight are not laid out at all. A frame shows at most
// FRAME_MAX characters: of a frame that brings more (more than any pane can
// show), the last FRAME_MAX characters from a line start are shown, and the
// mark says that output was dropped, as it does when the oldest output goes.
// The pane's text is exactly what was printed, less what was dropped.
const OUTPUT_MAX = 1 << 20; // characters kept (bytes, for ASCII)
const CHUNK = 1 << 13; // characters per block
export const FRAME_MAX = 1 << 15; // characters shown per frame

export function createOutput(pane, mark) {
  let kept = 0; // characters in the pane
  let pending = []; // texts printed during this frame, not yet shown
  let pendingLength = 0;
  let cut = false; // this frame's text lost its beginning

  function clear() {
    pane.textContent = '';
    kept = 0;
    pending = [];
    pendingLength = 0;
    cut = false;
    mark.hidden = true;
  }

  // What the program printed since the last call; kept until show().
  function add(text) {
    if (!text) return;
    pending.push(text);
    pendingLength += text.length;
    if (pendingLength > 2 * FRAME_MAX) {
      const all = pending.join('');
      pending = [all.slice(all.length - FRAME_MAX)];
      pendingLength = FRAME_MAX;
      cut = true;
    }
  }

  function lastBlock() {
    const last = pane.lastChild;
    if (last && last.firstChild && last.firstChild.nodeType === Node.TEXT_NODE && !last.querySelector('.report')) return last;
    return null;
  }

  function newBlock(text) {
    const block = document.createElement('div');
    block.className = 'block';
    block.append(document.createTextNode(text));
    pane.append(block);
  }

  function append(text) {
    // The rest of a line in progress stays in its block: a line never spans
    // two blocks, which would show it as two.
    let last = lastBlock();
    if (last && !last.firstChild.data.endsWith('\n')) {
      const end = text.indexOf('\n') + 1 || text.length;
      last.firstChild.appendData(text.slice(0, end));
      text = text.slice(end);
    }
    while (text) {
      last = lastBlock();
      const room = last ? CHUNK - last.firstChild.length : 0;
      if (text.length <= room) {
        last.firstChild.appendData(text);
        return;
      }
      const end = room > 0 ? text.lastIndexOf('\n', room - 1) + 1 : 0;
      if (end > 0) {
        last.firstChild.appendData(text.slice(0, end));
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
  }

  // Drops the first `count` characters.
  function dropFirst(count) {
    kept -= count;
    while (count > 0 && pane.firstChild) {
      const block = pane.firstChild;
      const length = block.textContent.length;
      if (length <= count) {
        count -= length;
        block.remove();
      } else {
        block.firstChild.deleteData(0, count);
        count = 0;
      }
    }
    mark.hidden = false;
  }

  // Drops the partial line at the end, so that the lines after a cut are not
  // joined to it.
  function dropPartialLine() {
    const last = lastBlock();
    if (!last) return;
    const node = last.firstChild;
    const end = node.data.lastIndexOf('\n') + 1;
    if (end > 0 && end < node.length) {
      kept -= node.length - end;
      node.deleteData(end, node.length - end);
    }
  }

  // Shows what this frame printed: at most FRAME_MAX characters of it.
  function show() {
    if (pendingLength === 0) return;
    let text = pending.join('');
    pending = [];
    pendingLength = 0;
    if (text.length > FRAME_MAX) {
      text = text.slice(text.length - FRAME_MAX);
      cut = true;
    }
    if (cut) {
      const start = text.indexOf('\n') + 1;
      if (start > 0 && start < text.length) text = text.slice(start);
      dropPartialLine();
      mark.hidden = false;
      cut = false;
    }
    const atEnd = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4;
    append(text);
    kept += text.length;
    if (kept > OUTPUT_MAX) dropFirst(kept - OUTPUT_MAX);
    if (atEnd) pane.scrollTop = pane.scrollHeight;
  }

  // A report ends the output: set it off, the text unchanged. Its printed
  // form is the reason with a blank after it, and at most one line feed in
  // its message.
  function markReport(reason) {
    const last = lastBlock();
    if (!reason || !last) return;
    const node = last.firstChild;
    for (const length of [reason.length + 1, reason.length + 2]) {
      if (node.length < length) continue;
      const tail = node.data.slice(node.length - length);
      if (tail.replace('\n', '') !== reason + ' ') continue;
      node.deleteData(node.length - length, length);
      const report = document.createElement('span');
      report.className = 'report';
      report.textContent = tail;
      last.append(report);
      return;
    }
  }

  return { clear, add, show, markReport };
}
