// The page test's part on what the page keeps and saves: the list of
// programs (new, rename, switch with each program's own undo history,
// delete and its undo, a link's program, an example, a reload, the storage
// full), Save picture (the PNG equals the canvas), Save animation (its GIF
// has basic-draw's frames, compared by picture_compare), Copy and Clear
// output, and the downloads' names. It runs in a browser context of its
// own, so that its storage is a first visit's.
//
//   await keepTests({ browser, url, check, openPage, key, typeProgram, typeRows, examplesDir, basicDraw, pictureCompare, shotDir });
//
// openPage(address, viewport, prepare, sink, context) is the page test's,
// key(page, ...keys) presses keys together, typeProgram(page, text) types a
// text in place of the editor's, typeRows(page, text) types rows at its end
// (Enter's line numbers taken as typed).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';

export async function keepTests({ browser, url, check, openPage, key, typeProgram, typeRows, examplesDir, basicDraw, pictureCompare, shotDir }) {
  const context = await browser.createBrowserContext();
  await context.overridePermissions(new URL(url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const downloads = mkdtempSync(join(tmpdir(), 'basic-keep-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id, eventsEnabled: true });

  const open = (address = url) => openPage(address, undefined, null, undefined, context);
  const list = (page) =>
    page.evaluate(() => ({
      names: [...document.querySelector('#programs').children].map((o) => o.textContent),
      shown: document.querySelector('#programs').selectedOptions[0]?.textContent,
      ids: [...document.querySelector('#programs').children].map((o) => o.value),
      text: document.querySelector('#program').value,
      status: document.querySelector('#status').textContent,
      offer: document.querySelector('#offer').hidden ? '' : document.querySelector('#offer').textContent,
    }));
  const choose = async (page, name) => {
    const id = await page.$$eval('#programs option', (options, n) => options.find((o) => o.textContent === n)?.value, name);
    await page.select('#programs', id);
  };
  // The file `name` that a click on `selector` downloads, as bytes; null
  // when none comes within 10 s (or `until` does not hold first).
  const downloaded = async (page, selector, name, until = null) => {
    const file = join(downloads, name);
    rmSync(file, { force: true });
    await page.click(selector);
    if (until) await page.waitForFunction(until, { timeout: 60000 });
    for (let i = 0; i < 400 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 25));
    // A download is written under another name, then renamed: whole once there.
    return existsSync(file) ? readFileSync(file) : null;
  };
  const firstExample = readFileSync(join(examplesDir, 'bars.bas'), 'utf8');

  // The first visit: one program, the first example, named after it; its
  // first edit makes it a copy.
  const page = await open();
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  let l = await list(page);
  check('the first visit lists one program, the first example, named after it', l.names.join() === 'bars' && l.text === firstExample, JSON.stringify(l));
  await page.click('#program .cm-content');
  await key(page, 'Control', 'End');
  await typeRows(page, '999 REM MINE\n');
  l = await list(page);
  check('an edit of an example makes it "copy of" the example', l.names.join() === 'copy of bars' && l.shown === 'copy of bars', JSON.stringify(l.names));

  // New, then Rename in place.
  await page.click('#program-new');
  l = await list(page);
  check('New adds an empty program, first in the list, and shows it', l.names.join() === 'program,copy of bars' && l.shown === 'program' && l.text === '', JSON.stringify(l));
  await typeRows(page, '10 PRINT "TWO"\n');
  await page.click('#program-rename');
  const editing = await page.$eval('#program-name', (e) => !e.hidden && document.activeElement === e && e.value);
  await key(page, 'Control', 'a');
  await page.keyboard.type('second');
  await page.keyboard.press('Enter');
  l = await list(page);
  check('Rename edits the name in place; Enter keeps it', editing === 'program' && l.names.join() === 'second,copy of bars' && l.shown === 'second', JSON.stringify([editing, l.names]));
  await page.click('#program-rename');
  await page.keyboard.type('lost');
  await page.keyboard.press('Escape');
  l = await list(page);
  check('Escape leaves the name as it was', l.names.join() === 'second,copy of bars', JSON.stringify(l.names));
  await page.click('#program-new');
  await page.click('#program-rename');
  await key(page, 'Control', 'a');
  await page.keyboard.type('second');
  await page.keyboard.press('Enter');
  l = await list(page);
  check('a name that another program has takes a number', l.names.join() === 'second 2,second,copy of bars', JSON.stringify(l.names));
  await page.click('#program-delete');
  l = await list(page);
  check('Delete takes the program out and shows the next one', l.names.join() === 'second,copy of bars' && l.shown === 'second' && l.text === '10 PRINT "TWO"\n' && l.offer === 'Undo', JSON.stringify(l));

  // Switching: each program keeps its text and its own undo history.
  await choose(page, 'copy of bars');
  l = await list(page);
  const copyText = firstExample + '999 REM MINE\n';
  check('switching shows the other program', l.text === copyText && l.shown === 'copy of bars', JSON.stringify(l.text.slice(-40)));
  await page.click('#program .cm-content');
  await key(page, 'Control', 'z');
  const undoneFirst = (await list(page)).text;
  await key(page, 'Control', 'y');
  await choose(page, 'second');
  await page.click('#program .cm-content');
  await key(page, 'Control', 'z');
  const undoneSecond = (await list(page)).text;
  check(
    'Ctrl+Z undoes each program\'s own edits',
    undoneFirst !== copyText && copyText.startsWith(undoneFirst) && undoneFirst.startsWith(firstExample) && undoneSecond !== '10 PRINT "TWO"\n' && '10 PRINT "TWO"\n'.startsWith(undoneSecond),
    JSON.stringify([undoneFirst.slice(-30), undoneSecond]),
  );
  await key(page, 'Control', 'y');

  // Delete and its undo, with the history kept.
  await page.click('#program-delete');
  l = await list(page);
  const afterDelete = l;
  await page.click('#offer');
  l = await list(page);
  await page.click('#program .cm-content');
  await key(page, 'Control', 'z');
  const undoneRestored = (await list(page)).text;
  await key(page, 'Control', 'y');
  check(
    'Undo brings a deleted program back, in its place, with its undo history',
    afterDelete.names.join() === 'copy of bars' && /deleted/.test(afterDelete.status) && l.names.join() === 'second,copy of bars' &&
      l.shown === 'second' && l.text === '10 PRINT "TWO"\n' && undoneRestored !== l.text,
    JSON.stringify([afterDelete, l, undoneRestored]),
  );

  // A reload keeps the list and the program shown.
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
  l = await list(page);
  check('a reload brings back the list and the program shown', l.names.join() === 'second,copy of bars' && l.shown === 'second' && l.text === '10 PRINT "TWO"\n', JSON.stringify(l));

  // Downloads are named after the program.
  const bas = await downloaded(page, '#download', 'second.bas');
  check('Download saves the program named after it', bas !== null && bas.toString() === '10 PRINT "TWO"\n', String(bas));

  // A link: its program becomes one of the list, unless one has its text.
  const linked = await open(`${url}#program=${encodeURIComponent('10 PRINT "LINKED"\n')}`);
  l = await list(linked);
  check('a link\'s program becomes a program of the list', l.names.join() === 'program from a link,second,copy of bars' && l.shown === 'program from a link' && l.text === '10 PRINT "LINKED"\n', JSON.stringify(l));
  await linked.close();
  const again = await open(`${url}#program=${encodeURIComponent('10 PRINT "TWO"\n')}`);
  l = await list(again);
  check('a link to a program of the list shows it, and adds none', l.names.join() === 'program from a link,second,copy of bars' && l.shown === 'second', JSON.stringify(l));
  await again.evaluate(() => {
    location.hash = '#program=' + encodeURIComponent('10 PRINT "ARRIVED"\n');
  });
  await again.waitForFunction(() => document.querySelector('#program').value === '10 PRINT "ARRIVED"\n');
  l = await list(again);
  check('a link that arrives while the page is open adds its program too', l.names.join() === 'program from a link 2,program from a link,second,copy of bars' && l.shown === 'program from a link 2', JSON.stringify(l.names));
  // An example chosen from the menu is a program of its own; chosen again,
  // it is shown, not added.
  await again.select('#examples', 'bounce.bas');
  l = await list(again);
  const bounce = readFileSync(join(examplesDir, 'bounce.bas'), 'utf8');
  await again.select('#examples', '');
  await choose(again, 'second');
  await again.select('#examples', 'bounce.bas');
  const l2 = await list(again);
  check(
    'an example chosen is a program of the list, named after it; chosen again, the same one is shown',
    l.names[0] === 'bounce' && l.shown === 'bounce' && l.text === bounce && l2.names.length === l.names.length && l2.shown === 'bounce',
    JSON.stringify([l.names, l2.names, l2.shown]),
  );

  // Save animation: the GIF of the program shown, named after it, has
  // basic-draw's frames.
  if (basicDraw !== '-' && pictureCompare !== '-') {
    const gif = await downloaded(again, '#save-animation', 'bounce.gif', () => /animation is saved/.test(document.querySelector('#status').textContent));
    const status = await again.$eval('#status', (e) => e.textContent);
    const dir = mkdtempSync(join(tmpdir(), 'basic-keep-gif-'));
    let differ = 'no GIF';
    if (gif) {
      writeFileSync(join(dir, 'page.gif'), gif);
      writeFileSync(join(dir, 'bounce.bas'), bounce);
      execFileSync(basicDraw, [join(dir, 'bounce.bas'), join(dir, 'draw.gif')], { stdio: 'ignore' });
      try {
        execFileSync(pictureCompare, [join(dir, 'page.gif'), join(dir, 'draw.gif')], { stdio: ['ignore', 'pipe', 'pipe'] });
        differ = '';
      } catch (e) {
        differ = `${e.stdout}`.trim() || e.message;
      }
    }
    rmSync(dir, { recursive: true, force: true });
    check('Save animation saves bounce.gif with the frames and delays of basic-draw\'s GIF of it', differ === '' && /120 frames, 20 ms each/.test(status), `${differ} ${status}`);
  } else console.log('SKIPPED Save animation\'s comparison with basic-draw: no basic-draw with GIF output');

  // Save animation of an endless run without frames: the status line
  // offers Stop saving, which ends it with nothing saved; of a program that
  // does not compile: nothing, and the report.
  await typeProgram(again, '10 X = X + 1 : GOTO 10\n');
  await again.click('#save-animation');
  await again.waitForFunction(() => document.querySelector('#offer').textContent === 'Stop saving' && !document.querySelector('#offer').hidden);
  await again.click('#offer');
  await again.waitForFunction(() => /not saved/.test(document.querySelector('#status').textContent));
  const stoppedSave = await again.$eval('#status', (e) => e.textContent);
  await typeProgram(again, '10 PRINT -5\n');
  await again.click('#save-animation');
  await again.waitForFunction(() => /No animation/.test(document.querySelector('#status').textContent));
  const wrongSave = await again.$eval('#status', (e) => e.textContent);
  check(
    'Stop saving ends an animation that has no end, saving nothing; a program that does not compile saves none',
    /^The animation was not saved: stopped after 0 frames/.test(stoppedSave) && /did not compile: syntax error/.test(wrongSave),
    JSON.stringify([stoppedSave, wrongSave]),
  );
  await again.select('#examples', 'bounce.bas');

  // Save picture: the canvas, pixel for pixel, at its size.
  await again.click('#run');
  await again.waitForFunction(() => document.body.dataset.state === 'done');
  const png = await downloaded(again, '#save-picture', 'bounce.png');
  const canvas = await again.$eval('#screen', (c) => {
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return { width: c.width, height: c.height, data: Array.from(data) };
  });
  let pictureDiffer = 'no PNG';
  if (png) {
    const decoded = PNG.sync.read(png);
    pictureDiffer =
      decoded.width !== canvas.width || decoded.height !== canvas.height
        ? `${decoded.width}x${decoded.height}, the canvas ${canvas.width}x${canvas.height}`
        : canvas.data.findIndex((v, i) => decoded.data[i] !== v) >= 0
          ? `differs at byte ${canvas.data.findIndex((v, i) => decoded.data[i] !== v)}`
          : '';
  }
  const colours = new Set();
  for (let i = 0; i < canvas.data.length; i += 4) colours.add(canvas.data.slice(i, i + 3).join());
  check('Save picture saves bounce.png, the canvas pixel for pixel at its size', pictureDiffer === '' && colours.size > 1, `${pictureDiffer}, ${colours.size} colours`);

  // Copy and Clear.
  await typeProgram(again, '10 PRINT "COPY", 1\n20 PRINT "ME"\n');
  await again.click('#run');
  await again.waitForFunction(() => document.body.dataset.state === 'done');
  await again.evaluate(() => navigator.clipboard.writeText(''));
  await again.click('#copy-output');
  await again.waitForFunction(() => /copied/.test(document.querySelector('#status').textContent));
  const copied = await again.evaluate(() => navigator.clipboard.readText());
  check('Copy output puts all the output on the clipboard', copied === '"COPY" 1 \n"ME" \n', JSON.stringify(copied));
  await again.click('#clear-output');
  const cleared = await again.evaluate(() => ({ output: document.querySelector('#output').textContent, status: document.querySelector('#status').textContent }));
  await again.click('#copy-output');
  const copiedCleared = await again.$eval('#status', (e) => e.textContent);
  check('Clear output empties the pane; Copy then has nothing to copy', cleared.output === '' && /cleared/.test(cleared.status) && /no output/.test(copiedCleared), JSON.stringify([cleared, copiedCleared]));

  // A program that another tab deletes while this tab shows it stays in
  // the list, also across a reload, and comes back to the other tab's.
  {
    const other = await open();
    const shown = (await list(again)).shown;
    const sameShown = (await list(other)).shown === shown;
    await other.bringToFront();
    await other.click('#program-delete');
    const has = (name) => [...document.querySelector('#programs').children].some((o) => o.textContent === name);
    await other.waitForFunction(has, { timeout: 10000 }, shown).catch(() => {});
    const backThere = await other.evaluate(has, shown);
    await other.close();
    await again.bringToFront();
    await again.reload();
    await again.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
    l = await list(again);
    check(
      'a program deleted by another tab while this one shows it stays, across a reload too',
      sameShown && backThere && l.shown === shown && l.names.includes(shown),
      JSON.stringify([sameShown, backThere, shown, l.names]),
    );
  }

  // The storage full: the status line says so, and the program stays in
  // the editor; once the storage takes writes again, the edit is saved.
  await again.evaluate(() => {
    window.savedSetItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function full() {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  // One edit, one write refused: said at once.
  await again.$eval('#program', (e) => (e.value = '10 PRINT "FULL"\n'));
  const full = await list(again);
  await again.click('#program-new');
  const fullNew = await list(again);
  await typeRows(again, '10 PRINT "NEW"\n');
  await again.evaluate(() => {
    Storage.prototype.setItem = window.savedSetItem;
  });
  await typeRows(again, '20 END\n');
  const savedAfter = await again.evaluate(() => localStorage.getItem('basic-playground.program'));
  check(
    'the storage full: the status line says so, the program stays in the editor and the list; later edits are saved',
    /storage is full/.test(full.status) && full.text === '10 PRINT "FULL"\n' && fullNew.names.length === full.names.length + 1 &&
      (await list(again)).text === '10 PRINT "NEW"\n20 END\n' && savedAfter === '10 PRINT "NEW"\n20 END\n',
    JSON.stringify([full.status, full.text, fullNew.names, savedAfter]),
  );

  // What the list looks like, narrow and wide.
  if (shotDir) {
    for (const [width, height] of [
      [390, 844],
      [1366, 768],
    ]) {
      await again.setViewport({ width, height });
      await again.select('#examples', 'bounce.bas');
      await again.click('#run');
      await again.waitForFunction(() => document.body.dataset.state === 'done');
      await again.screenshot({ path: join(shotDir, `keep-${width}x${height}.png`) });
    }
  }
  await again.close();
  await page.close();
  await context.close();
  rmSync(downloads, { recursive: true, force: true });
}
