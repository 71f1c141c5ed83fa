// The TextMate grammar editors/basic.tmLanguage.json, tokenized as VS Code
// tokenizes it (vscode-textmate over vscode-oniguruma):
// - a table of tricky rows, each with the scope of every word;
// - every keyword of the scanner's table (src/compiler/re2c.h) in any case is a
//   keyword, and a keyword with a name character after it is a name;
// - the manifest that makes editors/ a VS Code extension names this grammar
//   and a language configuration whose words are the scanner's;
// - the rows of the table, every example and every program test, word for
//   word against the scanner (scan_words): the same words at the same
//   places, of the same kinds, up to the place where the scanner ends the
//   text. A byte order mark that opens a file is left out, as editors
//   leave it out.
//
//   node grammar.mjs GRAMMAR SCAN_WORDS RE2C_H EXAMPLES_DIR PROGRAMS_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { checks } from '../web/check.mjs';

const [grammarPath, scanWords, re2cHeader, examplesDir, programsDir] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

await oniguruma.loadWASM(readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer);
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scopeName) =>
    scopeName === 'source.basic' ? textmate.parseRawGrammar(readFileSync(grammarPath, 'utf8'), grammarPath) : null,
});
const grammar = await registry.loadGrammar('source.basic');
const { check, finish } = checks('grammar');

// The tokens of a text, row by row as an editor hands them over (split at
// line feeds; a carriage return stays in its row, where the grammar takes
// it for a blank): each with its offset in the text, its text and its
// innermost scope without ".basic". Blanks outside every rule are left out.
function tokenize(text) {
  const tokens = [];
  let stack = textmate.INITIAL;
  let offset = 0;
  for (const row of text.split('\n')) {
    const result = grammar.tokenizeLine(row, stack);
    for (const t of result.tokens) {
      const word = row.slice(t.startIndex, t.endIndex);
      const scope = t.scopes[t.scopes.length - 1].replace(/\.basic$/, '');
      if (word.length === 0 || (scope === 'source' && /^[ \t\r]*$/.test(word))) continue;
      tokens.push({ offset: offset + t.startIndex, word, scope, scopes: t.scopes });
    }
    stack = result.ruleStack;
    offset += row.length + 1;
  }
  return tokens;
}

// ---------------------------------------------------------------------------
// Tricky rows: each word with its scope; blanks are no words.

const rows = [
  {
    name: 'a line number, a keyword and a string without blanks between them',
    text: '30PRINT"A"\n',
    words: [
      ['30', 'entity.name.label.line-number'],
      ['PRINT', 'keyword.other.statement'],
      ['"', 'punctuation.definition.string.begin'],
      ['A', 'string.quoted.double'],
      ['"', 'punctuation.definition.string.end'],
    ],
  },
  {
    name: 'names that begin with a keyword, and STEP, are names',
    text: '10 PRINTX = REMARK + GOTO100 + STEP + END. + PRINT_ + TOP\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['PRINTX', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['REMARK', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['GOTO100', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['STEP', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['END.', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['PRINT_', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['TOP', 'variable.other'],
    ],
  },
  {
    name: 'keywords in any case, names keep theirs',
    text: '10 for i = 1 To 3 : Print i : nExT\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['for', 'keyword.control'],
      ['i', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['1', 'constant.numeric.integer'],
      ['To', 'keyword.control'],
      ['3', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['Print', 'keyword.other.statement'],
      ['i', 'variable.other'],
      [':', 'punctuation.separator.statement'],
      ['nExT', 'keyword.control'],
    ],
  },
  {
    name: 'REM to the end of the row, quotes and colons included',
    text: '10 X = 1 : rem "GOTO 10" : PRINT 1\n20 REM\n30 REM"\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['X', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['1', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['rem', 'punctuation.definition.comment'],
      [' "GOTO 10" : PRINT 1', 'comment.line.rem'],
      ['20', 'entity.name.label.line-number'],
      ['REM', 'punctuation.definition.comment'],
      ['30', 'entity.name.label.line-number'],
      ['REM', 'punctuation.definition.comment'],
      ['"', 'comment.line.rem'],
    ],
  },
  {
    name: 'a string holding "GOTO 20", a colon, and the empty string',
    text: '10 PRINT "GOTO 20", "A:B", ""\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['PRINT', 'keyword.other.statement'],
      ['"', 'punctuation.definition.string.begin'],
      ['GOTO 20', 'string.quoted.double'],
      ['"', 'punctuation.definition.string.end'],
      [',', 'punctuation.separator.comma'],
      ['"', 'punctuation.definition.string.begin'],
      ['A:B', 'string.quoted.double'],
      ['"', 'punctuation.definition.string.end'],
      [',', 'punctuation.separator.comma'],
      ['"', 'punctuation.definition.string.begin'],
      ['"', 'punctuation.definition.string.end'],
    ],
  },
  {
    name: 'a string over rows: its rows begin with no line number',
    text: '10 PRINT "A\n20 GOTO 10\nB" : PRINT 2\n30 END\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['PRINT', 'keyword.other.statement'],
      ['"', 'punctuation.definition.string.begin'],
      ['A', 'string.quoted.double'],
      ['20 GOTO 10', 'string.quoted.double'],
      ['B', 'string.quoted.double'],
      ['"', 'punctuation.definition.string.end'],
      [':', 'punctuation.separator.statement'],
      ['PRINT', 'keyword.other.statement'],
      ['2', 'constant.numeric.integer'],
      ['30', 'entity.name.label.line-number'],
      ['END', 'keyword.control'],
    ],
  },
  {
    name: 'a string never closed runs to the end of the text',
    text: '10 PRINT "A\n20 END\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['PRINT', 'keyword.other.statement'],
      ['"', 'punctuation.definition.string.begin'],
      ['A', 'string.quoted.double'],
      ['20 END', 'string.quoted.double'],
    ],
  },
  {
    name: 'names with digits, underscores and full stops; numbers are digits alone',
    text: '10 A1.B_2 = _X + 1.5\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['A1.B_2', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['_X', 'variable.other'],
      ['+', 'keyword.operator.arithmetic'],
      ['1', 'constant.numeric.integer'],
      ['.', 'invalid.illegal.character'],
      ['5', 'constant.numeric.integer'],
    ],
  },
  {
    name: 'the comparisons, =< and >< as two operators each',
    text: '10 IF A<=B THEN IF A<>B THEN IF A>=B THEN IF A=<B THEN IF A><B THEN X=A*B/C-D MOD E\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['<=', 'keyword.operator.comparison'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['<>', 'keyword.operator.comparison'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['>=', 'keyword.operator.comparison'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['<', 'keyword.operator.comparison'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['>', 'keyword.operator.comparison'],
      ['<', 'keyword.operator.comparison'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['X', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['A', 'variable.other'],
      ['*', 'keyword.operator.arithmetic'],
      ['B', 'variable.other'],
      ['/', 'keyword.operator.arithmetic'],
      ['C', 'variable.other'],
      ['-', 'keyword.operator.arithmetic'],
      ['D', 'variable.other'],
      ['MOD', 'keyword.operator.arithmetic'],
      ['E', 'variable.other'],
    ],
  },
  {
    name: 'the keywords that no statement takes, the semicolon and $ are marked invalid',
    text: '10 IF A AND B THEN PRINT NOT Y; A$\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['AND', 'invalid.illegal.keyword'],
      ['B', 'variable.other'],
      ['THEN', 'keyword.control'],
      ['PRINT', 'keyword.other.statement'],
      ['NOT', 'invalid.illegal.keyword'],
      ['Y', 'variable.other'],
      [';', 'invalid.illegal.semicolon'],
      ['A', 'variable.other'],
      ['$', 'invalid.illegal.character'],
    ],
  },
  {
    name: 'blanks and tabs before a line number, carriage returns, a number later in the row',
    text: ' \t40 GOTO 100 20\r\n50 X = RND(6) + MODE\r\n',
    words: [
      ['40', 'entity.name.label.line-number'],
      ['GOTO', 'keyword.control'],
      ['100', 'constant.numeric.integer'],
      ['20', 'constant.numeric.integer'],
      ['50', 'entity.name.label.line-number'],
      ['X', 'variable.other'],
      ['=', 'keyword.operator.equals'],
      ['RND', 'support.function'],
      ['(', 'punctuation.parenthesis.begin'],
      ['6', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      ['+', 'keyword.operator.arithmetic'],
      ['MODE', 'variable.other'],
    ],
  },
  {
    name: 'the drawing statements',
    text: '10 CLS 0 : PSET (1, 2), 3 : LINE (0, 0)-(9, 9), 4 : CIRCLE (5, 5), 2, 1\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['CLS', 'keyword.other.statement'],
      ['0', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['PSET', 'keyword.other.statement'],
      ['(', 'punctuation.parenthesis.begin'],
      ['1', 'constant.numeric.integer'],
      [',', 'punctuation.separator.comma'],
      ['2', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      [',', 'punctuation.separator.comma'],
      ['3', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['LINE', 'keyword.other.statement'],
      ['(', 'punctuation.parenthesis.begin'],
      ['0', 'constant.numeric.integer'],
      [',', 'punctuation.separator.comma'],
      ['0', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      ['-', 'keyword.operator.arithmetic'],
      ['(', 'punctuation.parenthesis.begin'],
      ['9', 'constant.numeric.integer'],
      [',', 'punctuation.separator.comma'],
      ['9', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      [',', 'punctuation.separator.comma'],
      ['4', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['CIRCLE', 'keyword.other.statement'],
      ['(', 'punctuation.parenthesis.begin'],
      ['5', 'constant.numeric.integer'],
      [',', 'punctuation.separator.comma'],
      ['5', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      [',', 'punctuation.separator.comma'],
      ['2', 'constant.numeric.integer'],
      [',', 'punctuation.separator.comma'],
      ['1', 'constant.numeric.integer'],
    ],
  },
  {
    name: 'DIM, GOSUB, RETURN and ELSE; a keyword right after a number',
    text: '10 DIM A(3) : GOSUB 100 : IF A(0) > 1 THEN 20ELSE RETURN\n',
    words: [
      ['10', 'entity.name.label.line-number'],
      ['DIM', 'keyword.other.statement'],
      ['A', 'variable.other'],
      ['(', 'punctuation.parenthesis.begin'],
      ['3', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      [':', 'punctuation.separator.statement'],
      ['GOSUB', 'keyword.control'],
      ['100', 'constant.numeric.integer'],
      [':', 'punctuation.separator.statement'],
      ['IF', 'keyword.control'],
      ['A', 'variable.other'],
      ['(', 'punctuation.parenthesis.begin'],
      ['0', 'constant.numeric.integer'],
      [')', 'punctuation.parenthesis.end'],
      ['>', 'keyword.operator.comparison'],
      ['1', 'constant.numeric.integer'],
      ['THEN', 'keyword.control'],
      ['20', 'constant.numeric.integer'],
      ['ELSE', 'keyword.control'],
      ['RETURN', 'keyword.control'],
    ],
  },
];

for (const row of rows) {
  const got = tokenize(row.text).map((t) => [t.word, t.scope]);
  const same = JSON.stringify(got) === JSON.stringify(row.words);
  check(`scopes: ${row.name}`, same, same ? '' : `\n  got      ${JSON.stringify(got)}\n  expected ${JSON.stringify(row.words)}`);
}

// ---------------------------------------------------------------------------
// The scanner's keywords, from its one table.

const keywords = [...readFileSync(re2cHeader, 'utf8').matchAll(/\{"([A-Z]+)", TK_[A-Z]+\}/g)].map((m) => m[1]);
check('the scanner has its 23 keywords', keywords.length === 23, `found ${keywords.length}`);
const lower = (w) => w.toLowerCase();
const mixed = (w) => [...w].map((c, i) => (i % 2 ? c.toLowerCase() : c)).join('');
const keywordRows = keywords.map((w) => `10 ${w} ${lower(w)} ${mixed(w)} ${w}X ${w}1 ${w}. ${w}_ X${w}`).join('\n') + '\n';
{
  const bad = [];
  for (const t of tokenize(keywordRows)) {
    if (t.scope.startsWith('entity.name.label')) continue;
    const word = t.word.toUpperCase();
    const isKeyword = keywords.includes(word);
    const scoped = !t.scope.startsWith('variable') && !t.scope.startsWith('constant');
    if (word === 'REM' && t.scope === 'punctuation.definition.comment') continue;
    if (t.scope === 'comment.line.rem') continue;
    if (isKeyword !== scoped) bad.push(`${t.word} ${t.scope}`);
  }
  check('every keyword in any case is a keyword, and with a name character after it a name', bad.length === 0, bad.join(', '));
}

// ---------------------------------------------------------------------------
// The VS Code extension: editors/package.json.

{
  const dir = dirname(grammarPath);
  const manifest = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  const [language] = manifest.contributes.languages;
  const [contributed] = manifest.contributes.grammars;
  const raw = JSON.parse(readFileSync(grammarPath, 'utf8'));
  check(
    'the extension contributes this grammar for its language',
    join(dir, contributed.path) === join(dir, basename(grammarPath)) &&
      contributed.scopeName === raw.scopeName &&
      contributed.language === language.id &&
      language.extensions.join() === raw.fileTypes.map((t) => `.${t}`).join(),
    JSON.stringify(manifest.contributes),
  );
  const configuration = JSON.parse(readFileSync(join(dir, language.configuration), 'utf8'));
  const word = new RegExp(configuration.wordPattern, 'g');
  const found = '30PRINT"A":A1.B_2=END.+_X'.match(word);
  check(
    "the language configuration's words are the scanner's",
    JSON.stringify(found) === JSON.stringify(['30', 'PRINT', 'A', 'A1.B_2', 'END.', '_X']),
    JSON.stringify(found),
  );
}

// ---------------------------------------------------------------------------
// Word for word against the scanner.

// A token's kind in the scanner's terms (scan_words).
function kindOf(t) {
  const s = t.scope;
  if (s.startsWith('entity.name.label.line-number')) return 'line';
  if (s.startsWith('constant.numeric')) return 'number';
  if (s.startsWith('variable.other')) return 'name';
  if (s === 'comment.line.rem' || (s === 'punctuation.definition.comment' && t.scopes.some((x) => x.startsWith('comment.line.rem')))) return 'comment';
  if (t.scopes.some((x) => x.startsWith('string.quoted.double'))) return 'string';
  if (s === 'invalid.illegal.keyword') return 'reserved';
  if (s === 'invalid.illegal.semicolon') return 'semicolon';
  if (s === 'invalid.illegal.character') return 'end';
  if (s.startsWith('punctuation')) return 'punctuation';
  if (s.startsWith('keyword.operator') && !/^[A-Za-z]/.test(t.word)) return 'operator';
  if (s.startsWith('keyword') || s.startsWith('support.function')) return 'keyword';
  return `unknown(${s})`;
}

// The grammar's words in the scanner's terms: the pieces of one string or
// one comment joined into one word (over the line feeds between rows), an
// unclosed string given the length 0 as scan_words gives it.
function words(text) {
  const out = [];
  let open = null; // the string being joined
  for (const t of tokenize(text)) {
    const kind = kindOf(t);
    const last = out[out.length - 1];
    if (kind === 'string') {
      if (t.scope === 'punctuation.definition.string.begin') {
        open = { offset: t.offset, len: 1, kind };
        out.push(open);
      } else {
        open.len = t.offset + t.word.length - open.offset;
        if (t.scope === 'punctuation.definition.string.end') open = null;
      }
      continue;
    }
    if (kind === 'comment' && last && last.kind === 'comment' && last.offset + last.len === t.offset) {
      last.len += t.word.length;
      continue;
    }
    out.push({ offset: t.offset, len: t.word.length, kind });
  }
  if (open) {
    open.kind = 'unclosed';
    open.len = 0;
  }
  return out;
}

const tmp = mkdtempSync(join(tmpdir(), 'grammar-'));
const BOM = '\xEF\xBB\xBF'; // as the bytes read one to a character
function scanned(text) {
  const file = join(tmp, 'text.bas');
  writeFileSync(file, Buffer.from(text, 'latin1'));
  const skip = text.startsWith(BOM) ? BOM.length : 0;
  return execFileSync(scanWords, [file], { encoding: 'latin1' })
    .split('\n')
    .filter((line) => line)
    .map((line) => {
      const [offset, len, kind] = line.split(' ');
      return { offset: Number(offset) - skip, len: Number(len), kind };
    });
}

// The first place where the two differ, or null: up to the scanner's end
// of the text, where the grammar must mark the character that ends it.
// The text is bytes, one to a character.
function differ(file) {
  const want = scanned(file);
  const text = file.startsWith(BOM) ? file.slice(BOM.length) : file;
  const got = words(text);
  for (let i = 0; i < want.length; i++) {
    const w = want[i];
    const g = got[i];
    const show = (x) => (x ? `${x.kind} ${JSON.stringify(text.substr(x.offset, Math.max(x.len, 1)))} at ${x.offset}` : 'nothing');
    if (!g || g.offset !== w.offset || g.len !== w.len || g.kind !== w.kind) return `scanner: ${show(w)}; grammar: ${show(g)}`;
    if (w.kind === 'end' || w.kind === 'unclosed') return null;
  }
  return got.length === want.length ? null : `the grammar has more words: ${JSON.stringify(got.slice(want.length, want.length + 3))}`;
}

for (const row of rows) {
  const d = differ(row.text);
  check(`as the scanner reads it: ${row.name}`, d === null, d);
}
{
  const d = differ(keywordRows);
  check('as the scanner reads it: every keyword in every case, and names that begin with one', d === null, d);
}
const examples = readdirSync(examplesDir).filter((f) => f.endsWith('.bas')).sort();
check('there are examples', examples.length > 0);
for (const name of examples) {
  const d = differ(readFileSync(join(examplesDir, name), 'latin1'));
  check(`as the scanner reads it: examples/${name}`, d === null, d);
}
const programs = readdirSync(programsDir, { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .flatMap((d) => readdirSync(join(programsDir, d.name)).filter((f) => f.endsWith('.bas')).map((f) => join(d.name, f)))
  .sort();
check('there are program tests', programs.length > 0);
const unlike = [];
for (const name of programs) {
  const d = differ(readFileSync(join(programsDir, name), 'latin1'));
  if (d !== null) unlike.push(`${name}: ${d}`);
}
check(`as the scanner reads them: the ${programs.length} program tests`, unlike.length === 0, unlike.slice(0, 5).join('\n  '));
rmSync(tmp, { recursive: true, force: true });
finish();
