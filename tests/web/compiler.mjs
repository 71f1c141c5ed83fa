// The compiler test: what the page shows of the compiler agrees with the
// command line's.
// - Under node, for every end-to-end program test (tests/programs/GROUP/
//   NAME.bas) and a few texts that do not compile, the moves that the web
//   host records are the lines of `basic --parse-trace`, in order; each
//   shift's and reduction's stack has the states its line lists, and the
//   symbols that the moves pushed (a shift its token, a reduction its left
//   side), the entries below staying as they were.
// - In the page (headless Chromium through puppeteer-core, served by
//   Python's http.server), Compile step replays those moves one a click:
//   every #parse-action text and every #parse-stack, on several programs
//   and one with an error; the token marked in the editor is that of the
//   move; the listing it grows ends as `basic --code`'s instruction rows.
//   The listing of the machine panel follows a series of edits, as `basic
//   --code` lists each text (up to the error when it does not compile), and
//   hovering a line of either marks the other. Screenshots at a narrow and
//   a wide size go to SHOTS_DIR (compile-step-WxH.png), and one of a hover
//   (compile-hover-1400x900.png).
//
//   node compiler.mjs SITE_DIR PROGRAMS_DIR BASIC [SHOTS_DIR]
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './check.mjs';
import { serve } from './serve.mjs';

const [site, programs, basic, shots = site] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));
const { check, finish } = checks('compiler', { quiet: true });
const TIMEOUT = 30000;
// Texts are bytes, as the files hold them; a text of the test is UTF-8.
const bytes = (text) => (typeof text === 'string' ? new TextEncoder().encode(text) : text);

// What basic writes for the text: the moves of --parse-trace (its standard
// error up to the location line of an error), the place of the token read
// at each (by --tokens) and the listing of --code.
function commandLine(text) {
  const run = (args) => spawnSync(basic, [...args, '-'], { input: Buffer.from(bytes(text)), maxBuffer: 1 << 28 });
  const trace = run(['--tokens', '--parse-trace']);
  // The token being read at each move: the last one --tokens wrote before it.
  const moves = [];
  const tokens = [];
  let token = { row: 0, col: 0 };
  for (const line of trace.stderr.toString('utf8').split('\n')) {
    const place = /^(\d+):(\d+) /.exec(line);
    if (place) token = { row: Number(place[1]), col: Number(place[2]) };
    else if (/^(shift|reduce|emit|patch|accept)\b/.test(line)) {
      moves.push(line);
      tokens.push(token);
    }
  }
  const code = run(['--code']);
  return { moves, tokens, compiled: code.status === 0, code: code.stdout.toString('utf8') };
}

// The states of a shift's or a reduction's line: after its last " |".
const statesOf = (line) => line.slice(line.lastIndexOf(' |') + 2).trim().split(' ').map(Number);

// The texts that do not compile: an unexpected token, a NEXT without its
// FOR at the end, an unclosed string, a line without a number.
const FAILING = [
  '10 PRINT 1;2\n',
  '10 FOR I=1 TO 3\n20 PRINT I\n',
  '10 PRINT "A\n20 END\n',
  '10 X=1\nPRINT X\n',
];

// The moves that the module recorded for `text`, checked against basic's.
function checkMoves(name, text) {
  const want = commandLine(text);
  const record = engine.compileMoves(bytes(text));
  check(`${name}: compiles as basic does`, record.compiled === want.compiled, `${record.compiled}`);
  check(`${name}: the record holds every move`, !record.cut);
  const lines = [];
  let symbols = [''];
  let stackOk = true;
  let stackWhy = '';
  let tokenOk = true;
  let tokenWhy = '';
  for (let m = 0; m < record.count; m++) {
    const move = engine.move(m);
    lines.push(move.line);
    const at = want.tokens[m] ?? { row: -1, col: -1 };
    if (tokenOk && (move.token.row !== at.row || move.token.col !== at.col)) {
      tokenOk = false;
      tokenWhy = `move ${m}: ${move.token.row}:${move.token.col} against ${at.row}:${at.col}`;
    }
    if (move.kind !== 'shift' && move.kind !== 'reduce') continue;
    const states = move.stack.map((e) => e.state);
    const pushed = move.kind === 'shift' ? /^shift (\S+)/.exec(move.line)[1] : /^reduce \d+ (\S+)/.exec(move.line)[1];
    symbols = [...symbols.slice(0, states.length - 1), pushed];
    const got = move.stack.map((e) => e.symbol);
    if (stackOk && (states.join(' ') !== statesOf(move.line).join(' ') || got.join(' ') !== symbols.join(' '))) {
      stackOk = false;
      stackWhy = `move ${m} ${move.line}: ${states.join(' ')} / ${got.join(' ')}`;
    }
  }
  const first = lines.findIndex((l, i) => l !== want.moves[i]);
  check(`${name}: the moves are --parse-trace's`, lines.length === want.moves.length && first < 0,
    `${lines.length} against ${want.moves.length}; first difference at ${first}: ${lines[first]} | ${want.moves[first]}`);
  check(`${name}: each stack has the line's states and the moves' symbols`, stackOk, stackWhy);
  check(`${name}: each move's token is the last that --tokens wrote before it`, tokenOk, tokenWhy);
  return want;
}

const texts = [];
for (const group of readdirSync(programs, { withFileTypes: true }).filter((d) => d.isDirectory()).map((d) => d.name)) {
  const dir = join(programs, group);
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.bas')).sort()) {
    if (existsSync(join(dir, file.replace(/\.bas$/, '.args')))) continue;
    texts.push({ name: `${group}/${file}`, text: readFileSync(join(dir, file)) });
  }
}
for (const { name, text } of texts) checkMoves(name, text);
FAILING.forEach((text, i) => checkMoves(`failing ${i}`, text));

// A record too small for the compile keeps its first moves and says so: a
// program whose deep stacks fill it.
{
  let text = '';
  for (let n = 1; n <= 100; n++) text += `${n} X=${'('.repeat(60)}1${')'.repeat(60)}\n`;
  const record = engine.compileMoves(bytes(text));
  const want = commandLine(text).moves;
  check('a long program: cut, and still compiled', record.cut && record.compiled && record.count < want.length);
  check('a long program: the moves kept are the first ones', engine.move(record.count - 1).line === want[record.count - 1]);
}

// ---------------------------------------------------------------------------
// The page.

let puppeteer = null;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  puppeteer = null;
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (puppeteer === null || !existsSync(chromium)) {
  console.log('compiler: the page part needs puppeteer-core and Chromium');
  if (process.env.BASIC_WEB_REQUIRED) check('the page part ran', false);
  finish();
}

const { server, url } = await serve(site);
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
  protocolTimeout: TIMEOUT,
});
const errors = [];
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.setDefaultTimeout(TIMEOUT);
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.engine === 'ready');
  // No example run in the way.
  await page.waitForFunction(() => document.body.dataset.state !== 'running');
  await page.click('#machine');
  await page.waitForFunction(() => !document.querySelector('#machine-pane').hidden);

  const setProgram = (text) =>
    page.$eval('#program', (e, t) => {
      e.value = t;
    }, text);

  // The page's view of the parser after a click of Compile step.
  const stepped = () =>
    page.$eval('#compile-step', (b) => {
      b.click();
      const action = document.querySelector('#parse-action');
      const program = document.querySelector('#program');
      const mark = program.querySelector('.cm-parse-token');
      return {
        state: b.dataset.state,
        move: action.dataset.move,
        line: action.textContent,
        stack: [...document.querySelectorAll('#parse-stack > li')].map((li) => [Number(li.dataset.state), li.dataset.symbol]),
        row: Number(program.dataset.parseRow),
        col: Number(program.dataset.parseCol),
        marked: mark ? mark.textContent : '',
        status: document.querySelector('#status').textContent,
      };
    });

  // Replays every move of `text` through the page, against the module's
  // record under node (itself checked against basic above).
  async function replay(name, text) {
    await setProgram(text);
    const source = text.endsWith('\n') ? text : `${text}\n`;
    const want = commandLine(source);
    const record = engine.compileMoves(bytes(source));
    const seen = [];
    let stackOk = true;
    let stackWhy = '';
    let tokenOk = true;
    let tokenWhy = '';
    const rows = source.split('\n').map((r) => Buffer.from(r, 'latin1'));
    for (let m = 0; m < record.count; m++) {
      const got = await stepped();
      seen.push(got.line);
      const move = engine.move(m);
      const stack = move.stack.map((e) => [e.state, e.symbol]);
      if (stackOk && JSON.stringify(got.stack) !== JSON.stringify(stack)) {
        stackOk = false;
        stackWhy = `move ${m}: ${JSON.stringify(got.stack)}`;
      }
      const { row, col } = want.tokens[m];
      const { len } = move.token;
      const token = row >= 1 && row <= rows.length ? rows[row - 1].subarray(col - 1, col - 1 + len).toString() : '';
      if (tokenOk && (got.row !== row || got.col !== col || got.marked !== token)) {
        tokenOk = false;
        tokenWhy = `move ${m}: ${got.row}:${got.col} '${got.marked}' against ${row}:${col} '${token}'`;
      }
    }
    const first = seen.findIndex((l, i) => l !== want.moves[i]);
    check(`page ${name}: every #parse-action is --parse-trace's line, in order`,
      seen.length === want.moves.length && first < 0, `${seen.length} against ${want.moves.length}, first difference at ${first}`);
    check(`page ${name}: #parse-stack is the move's stack, bottom first`, stackOk, stackWhy);
    check(`page ${name}: the token read is marked`, tokenOk, tokenWhy);
    const listed = await page.$$eval('#listing .instruction', (rows) => rows.map((r) => r.textContent));
    if (want.compiled) {
      const code = want.code.split('\n').filter((l) => /^[0-9]+ /.test(l));
      check(`page ${name}: the code emitted and patched is --code's`, listed.join('\n') === code.join('\n'), listed.join(' / '));
    }
    const end = await stepped();
    check(`page ${name}: after the last move the stepper is done`, end.state === 'done', end.state);
    if (!want.compiled) {
      const marked = await page.$eval('#program', (p) => p.dataset.errorRow);
      check(`page ${name}: the error is marked at its end`, Number(marked) === engine.errorRow() && /syntax error|error/.test(end.status), `${marked} ${end.status}`);
    }
    return listed;
  }

  const PROGRAMS = [
    ['for-if-gosub', '10 FOR I=1 TO 3\n20 IF I>1 THEN PRINT "a|b",I ELSE PRINT 0\n30 NEXT\n40 GOSUB 60\n50 END\n60 RETURN'],
    ['arrays', '10 DIM A(5)\n20 A(2)=7*(3+1)\n30 PRINT A(2);\n40 GOTO 10'],
    ['error', '10 X=1\n20 PRINT X;Y\n30 END'],
  ];
  for (const [name, text] of PROGRAMS) await replay(name, text);

  // Mid-replay: the listing holds the instructions emitted so far, a
  // forward jump with its placeholder 0 until the patch.
  await setProgram(PROGRAMS[0][1]);
  let at = await stepped();
  while (!/^emit \d+ BEQ/.test(at.line)) at = await stepped();
  const placeholder = await page.$$eval('#listing .instruction', (r) => r[r.length - 1].textContent);
  check('page: a jump is listed with its placeholder when emitted', /^18 BEQ 0$/.test(placeholder), placeholder);
  while (!/^patch 19 /.test(at.line)) at = await stepped();
  const filled = await page.$eval('#listing .instruction[data-index="18"]', (r) => r.textContent);
  check('page: the patch fills it', filled === '18 BEQ 29', filled);

  // The live listing: after each edit, typed or set.
  const compiles = () => page.$eval('#listing', (l) => Number(l.dataset.liveCompiles ?? 0));
  const listingText = () =>
    page.$eval('#listing', (l) => ({
      live: l.dataset.live,
      rows: [...l.querySelectorAll('.source, .instruction')].map((r) => r.textContent),
      error: l.querySelector('.compile-error')?.textContent ?? null,
    }));
  const wantRows = (code) => code.split('\n').filter((l) => /^([0-9]+ |; )/.test(l));
  const EDITS = [
    '10 PRINT 1',
    '10 PRINT 1\n20 GOTO 10',
    '10 PRINT 1\n20 GOTO 10\n15 X=2*X',
    '10 PRINT 1\n20 GOTO 10\n15 X=2*',
    '10 PRINT "A\n"\n20 END',
    '10 FOR I=1 TO 2\n20 PRINT I\n30 NEXT',
    '10 FOR I=1 TO 2\n20 PRINT I;\n30 NEXT',
  ];
  for (const text of EDITS) {
    const before = await compiles();
    await setProgram(text);
    const source = `${text}\n`;
    const want = commandLine(source);
    const t0 = Date.now();
    await page.waitForFunction((n) => Number(document.querySelector('#listing').dataset.liveCompiles) > n, {}, before);
    check(`live ${JSON.stringify(text)}: compiled as basic compiles it`, (await listingText()).live === (want.compiled ? 'compiled' : 'failed'));
    // The compile follows the last edit within 100 ms; waiting five times
    // that leaves room for a slow machine.
    const delay = Date.now() - t0;
    check(`live ${JSON.stringify(text)}: listed within 500 ms`, delay < 500, `${delay} ms`);
    const got = await listingText();
    if (want.compiled) {
      const rows = wantRows(want.code);
      check(`live ${JSON.stringify(text)}: the listing is --code's`, got.rows.join('\n') === rows.join('\n'), got.rows.join(' / '));
    } else {
      // The lines before the error's, as the text of those lines alone lists them.
      const errorRow = (() => {
        engine.load(bytes(source));
        engine.compile();
        return engine.errorRow();
      })();
      const before = source.split('\n').slice(0, errorRow - 1).join('\n');
      const prefix = wantRows(commandLine(`${before}\n`).code).filter((l) => !l.startsWith('; end'));
      check(`live ${JSON.stringify(text)}: the lines before the error are listed as --code lists them`,
        got.rows.slice(0, prefix.length).join('\n') === prefix.join('\n'), got.rows.join(' / '));
      check(`live ${JSON.stringify(text)}: the error ends the listing`, got.error !== null && got.error.length > 2, String(got.error));
    }
  }

  // Typing, key by key: the listing follows the last key.
  await setProgram('');
  await page.focus('#program .cm-content');
  for (const key of '10 PRINT 7') await page.keyboard.type(key);
  await page.keyboard.press('Enter'); // the next number comes by itself
  const numbered = await compiles();
  for (const key of 'GOSUB 10') await page.keyboard.type(key);
  const typed = await page.$eval('#program', (p) => p.value);
  await page.waitForFunction((n) => Number(document.querySelector('#listing').dataset.liveCompiles) > n, {}, numbered);
  const typedRows = (await listingText()).rows;
  check('live typing: the listing is --code\'s of the typed text', typedRows.join('\n') === wantRows(commandLine(`${typed}\n`).code).join('\n'), typedRows.join(' / '));

  // Hover: a source line marks its code, an instruction its line, each
  // line its own colour.
  let before = await compiles();
  await setProgram('10 X=1\n20 Y=X+1\n30 PRINT X,Y');
  await page.waitForFunction((n) => Number(document.querySelector('#listing').dataset.liveCompiles) > n, {}, before);
  const lineBox = (row) =>
    page.$eval('#program .cm-content', (c, r) => {
      const b = c.children[r - 1].getBoundingClientRect();
      return { x: b.left + 20, y: b.top + b.height / 2 };
    }, row);
  const box2 = await lineBox(2);
  await page.mouse.move(box2.x, box2.y);
  const fromEditor = await page.$$eval('#listing .line[data-hover="true"]', (g) => g.map((x) => [x.dataset.row, x.textContent.includes('ADR 20')]));
  check('hover a source line: its code is marked', JSON.stringify(fromEditor) === '[["2",true]]', JSON.stringify(fromEditor));
  const instr = await page.$eval('#listing .line[data-row="3"] .instruction', (r) => {
    const b = r.getBoundingClientRect();
    return { x: b.left + 10, y: b.top + b.height / 2 };
  });
  await page.mouse.move(instr.x, instr.y);
  const fromListing = await page.evaluate(() => ({
    row: document.querySelector('#program').dataset.codeHover,
    lines: [...document.querySelectorAll('#program .cm-line')].map((l, i) => (l.classList.contains('cm-code-hover') ? i + 1 : 0)).filter(Boolean),
    hue: document.querySelector('#listing .line[data-row="3"]').dataset.hue,
    marked: document.querySelector('#program .cm-code-hover')?.className ?? '',
  }));
  check('hover an instruction: its line is marked', fromListing.row === '3' && JSON.stringify(fromListing.lines) === '[3]', JSON.stringify(fromListing));
  check('hover: the line is marked in its code\'s colour', fromListing.marked.includes(`cm-hue-${fromListing.hue}`), fromListing.marked);
  const hoverShot = join(shots, 'compile-hover-1400x900.png');
  await page.screenshot({ path: hoverShot });
  console.log(`compiler: screenshot ${hoverShot}`);
  const hues = await page.$$eval('#listing .line[data-hue]', (g) => g.map((x) => x.dataset.hue));
  check('each line its own colour', new Set(hues).size === hues.length && hues.length === 3, hues.join(','));

  // A run keeps the engine: an edit while it runs is listed once it ended.
  before = await compiles();
  await setProgram('10 GOTO 10');
  await page.waitForFunction((n) => Number(document.querySelector('#listing').dataset.liveCompiles) > n, {}, before);
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await setProgram('10 GOTO 10\n20 END');
  await new Promise((r) => setTimeout(r, 300));
  const during = await page.evaluate(() => ({ state: document.body.dataset.state, text: document.querySelector('#listing').textContent }));
  check('an edit during a run leaves the run going', during.state === 'running' && !during.text.includes('20 END'), JSON.stringify(during));
  await page.click('#stop');
  await page.waitForFunction(() => document.querySelector('#listing').textContent.includes('; 20 END'));
  check('after the run the listing follows the text', true);

  // Screenshots, stepped part way through a program.
  for (const [width, height] of [[760, 900], [1500, 900]]) {
    await page.setViewport({ width, height });
    await setProgram(PROGRAMS[0][1]);
    for (let i = 0; i < 60; i++) await stepped();
    const file = join(shots, `compile-step-${width}x${height}.png`);
    await page.screenshot({ path: file });
    console.log(`compiler: screenshot ${file}`);
  }
  check('no page errors', errors.length === 0, errors.join('\n'));
} finally {
  await browser.close();
  server.kill();
}
finish();
