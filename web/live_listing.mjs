// The code as it is typed: while the machine panel is open and no program
// runs, its listing follows the editor's text, compiled LIVE_MS after the
// last key (up to the compile error when the text does not compile); and
// each numbered line and its code share a colour: hovering a source line in
// the editor marks its code in the listing, hovering the listing marks the
// line in the editor.
//
//   const live = createLiveListing(el, state, editor, host);
//   live.changed();   // the text changed: compile it soon
//   live.update();    // compile it now (the panel opened)
//
// A program that runs (Run, or the panel's steps and Run on, paused or
// not) keeps the engine: the compile waits until the run has ended, looking
// again every WAIT_MS.
//
// Hooks kept for tests: the listing's groups (.line) carry data-row (the
// editor row the line starts on), data-rows (its source rows) and
// data-hue; the hovered group has data-hover="true", and the editor's
// element data-code-hover (the row marked there); after a compile error
// the listing ends with a row .compile-error; the listing data-live
// ("compiled", "failed") after a live compile, and data-live-compiles their
// count.
import { StateEffect } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { fillListing } from './machine.mjs';
import { markUntilEdited } from './marks.mjs';

export const LIVE_MS = 30; // from the last key to the compile
const WAIT_MS = 100; // between two looks at a run that goes on
export const HUES = 6; // the colours of the lines, in turn

// The editor rows of a hovered line: { from, to } the first and the last
// row, and its colour; null for none.
const setHover = StateEffect.define();
const hoverField = markUntilEdited(setHover, ({ rows, hue }) =>
  Decoration.set(rows.map((pos) => Decoration.line({ class: `cm-code-hover cm-hue-${hue}` }).range(pos))),
);

// The numbered lines of the listing's groups: the k-th group of source rows
// and code is the k-th numbered line of the compile that made the listing.
export function tagGroups(listing, lines) {
  const groups = listing.querySelectorAll(':scope > .line');
  groups.forEach((group, k) => {
    if (k >= lines.length) return;
    group.dataset.row = String(lines[k].row);
    group.dataset.rows = String(Math.max(1, group.querySelectorAll(':scope > .source').length));
    group.dataset.hue = String(k % HUES);
  });
}

export function createLiveListing(el, state, editor, host) {
  let timer = 0;
  let hovered = null; // the group marked
  let compiles = 0;
  const view = editor.view;
  editor.extend(hoverField);

  function changed() {
    clearTimeout(timer);
    timer = setTimeout(update, LIVE_MS);
  }

  function update() {
    clearTimeout(timer);
    timer = 0;
    const e = state.engine;
    if (!e || el.panel.hidden || host.busy()) return;
    if (state.phase === 'running') {
      timer = setTimeout(update, WAIT_MS);
      return;
    }
    host.before();
    const text = editor.text();
    const source = text && !text.endsWith('\n') ? text + '\n' : text;
    if (!e.load(new TextEncoder().encode(source))) return;
    const compiled = e.compile();
    const lines = e.lines();
    let listing = '';
    if (compiled) listing = e.listing();
    else for (let k = 0; k < lines.length; k++) listing += e.lineCode(k);
    fillListing(el.listing, listing, host.explain);
    tagGroups(el.listing, lines);
    if (!compiled) {
      const row = document.createElement('div');
      row.className = 'compile-error';
      row.textContent = `; ${e.errorText()}`;
      el.listing.append(row);
    }
    el.listing.dataset.live = compiled ? 'compiled' : 'failed';
    el.listing.dataset.liveCompiles = String(++compiles);
    observer.takeRecords(); // this listing is tagged already
    hover(null);
  }

  // Marks `group` and its editor rows (null: none).
  function hover(group) {
    if (group === hovered) return;
    if (hovered) delete hovered.dataset.hover;
    hovered = group && group.dataset.row ? group : null;
    const doc = view.state.doc;
    if (!hovered) {
      delete view.dom.parentElement.dataset.codeHover;
      if (view.state.field(hoverField) !== null) view.dispatch({ effects: setHover.of(null) });
      return;
    }
    hovered.dataset.hover = 'true';
    const first = Number(hovered.dataset.row);
    const rows = [];
    for (let r = first; r < first + Number(hovered.dataset.rows) && r <= doc.lines; r++) rows.push(doc.line(r).from);
    view.dom.parentElement.dataset.codeHover = String(first);
    view.dispatch({ effects: setHover.of({ rows, hue: hovered.dataset.hue }) });
  }

  // The group whose source rows hold editor row `row`.
  function groupOfRow(row) {
    for (const group of el.listing.querySelectorAll(':scope > .line[data-row]')) {
      const first = Number(group.dataset.row);
      if (row >= first && row < first + Number(group.dataset.rows)) return group;
    }
    return null;
  }

  el.listing.addEventListener('mouseover', (event) => hover(event.target.closest?.('.line') ?? null));
  el.listing.addEventListener('mouseleave', () => hover(null));
  view.contentDOM.addEventListener('mousemove', (event) => {
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    hover(pos === null ? null : groupOfRow(view.state.doc.lineAt(pos).number));
  });
  view.contentDOM.addEventListener('mouseleave', () => hover(null));

  // The other listings (the machine panel's, the compile stepper's) are
  // tagged as they come, by the numbered lines of the compile that made
  // them.
  const observer = new MutationObserver(() => {
    delete el.listing.dataset.live;
    if (state.engine) tagGroups(el.listing, state.engine.lines());
  });
  observer.observe(el.listing, { childList: true, subtree: true });

  return { changed, update };
}
