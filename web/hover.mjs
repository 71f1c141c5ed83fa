// Help where the pointer rests: on a keyword in the editor its sentence,
// from the facade's table of keywords through the engine, and on a place
// that a warning marks the warning's text; on an instruction of the machine
// panel's listing the sentence of its opcode (its row's title).
//
//   extensions: [helpHover(help, warningsAt)]
//   help.keywords = sentencesOf(engine.keywords());  // once the engine is there
//   opcodeTitle(help, listingRow)                       // the sentence, or ''
import { syntaxTree } from '@codemirror/language';
import { hoverTooltip } from '@codemirror/view';

// A table of the engine's ({ name, sentence }, ...) by name.
export function sentencesOf(entries) {
  return new Map(entries.map(({ name, sentence }) => [name, sentence]));
}

// The help the page has: the sentences of the keywords and of the opcodes,
// empty until the engine is there.
export function createHelp() {
  return { keywords: new Map(), opcodes: new Map() };
}

// The sentence of the instruction of a listing row ("12 PUSHNUM 5"), or ''.
export function opcodeTitle(help, row) {
  const name = /^[0-9]+ ([A-Z_]+)/.exec(row);
  return (name && help.opcodes.get(name[1])) || '';
}

function paragraph(className, label, text) {
  const p = document.createElement('p');
  p.className = className;
  const b = document.createElement('b');
  b.textContent = label;
  p.append(b, ` ${text}`);
  return p;
}

// The tooltip at `pos`: the warnings that `warningsAt(state, pos)` gives
// ({ from, to, text }, ...) and the sentence of the keyword there.
export function helpHover(help, warningsAt) {
  return hoverTooltip((view, pos, side) => {
    const { state } = view;
    const node = syntaxTree(state).resolveInner(pos, side);
    const keyword = node.name === 'keyword' ? state.doc.sliceString(node.from, node.to).toUpperCase() : null;
    const sentence = keyword !== null ? help.keywords.get(keyword) : undefined;
    const warnings = warningsAt(state, pos);
    if (sentence === undefined && warnings.length === 0) return null;
    let from = sentence !== undefined ? node.from : warnings[0].from;
    let to = sentence !== undefined ? node.to : warnings[0].to;
    for (const w of warnings) {
      from = Math.min(from, w.from);
      to = Math.max(to, w.to);
    }
    return {
      pos: from,
      end: to,
      above: true,
      create() {
        const dom = document.createElement('div');
        dom.className = 'cm-help';
        for (const w of warnings) dom.append(paragraph('cm-help-warning', 'warning:', w.text));
        if (sentence !== undefined) dom.append(paragraph('cm-help-keyword', `${keyword}:`, sentence));
        return { dom };
      },
    };
  });
}
