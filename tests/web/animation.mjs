// The animation test: Save animation's frames and GIF (web/picture_save.mjs)
// through the WebAssembly module under node, against basic-draw's GIF of the
// same program, frame for frame and pixel for pixel, with the delays
// (tests/picture_compare compares two GIFs so). The programs end frames
// once in many slices, several times in one slice (where the run is
// replayed and goes on one instruction at a time), at the end of the run
// and in the slice the run ends in; they stop at the frame limit and on a
// run-time error, and use every colour. A cap on the GIF's bytes keeps the
// frames that fit, as basic-draw's --frames gives them.
//
//   node animation.mjs SITE_DIR BASIC_DRAW PICTURE_COMPARE EXAMPLES_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';
import { checks } from './check.mjs';

const [site, basicDraw, pictureCompare, examplesDir] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const { check, finish } = checks('animation');
const dir = mkdtempSync(join(tmpdir(), 'basic-animation-'));
// The module as the page has it: bundled with gifenc by esbuild, as the
// web build bundles the page's script (gifenc's own entry is CommonJS).
const bundled = join(dir, 'picture_save.mjs');
await build({
  entryPoints: [fileURLToPath(new URL('../../web/picture_save.mjs', import.meta.url))],
  bundle: true,
  format: 'esm',
  outfile: bundled,
  logLevel: 'warning',
});
const { FRAMES_MAX, createAnimation, paletteOf, recordFrames } = await import(pathToFileURL(bundled));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

const palette = paletteOf(engine);
check(
  'the palette is the machine\'s 8 colours, 5 and 6 the same yellow, each colour found by its key',
  palette.colours.length === 8 && palette.colours[5].join() === palette.colours[6].join() &&
    new Set(palette.colours.map((c) => c.join())).size === 7 && [0, 1, 2, 3, 4, 5, 7].every((c) => {
      const [r, g, b] = palette.colours[c];
      return palette.index[((r >> 6) << 4) | ((g >> 6) << 2) | (b >> 6)] === c;
    }),
  JSON.stringify(palette.colours),
);

// The page's GIF of `text` (at most `max` frames, `maxBytes` bytes): { end,
// frames, file }.
async function pageGif(name, text, { max = FRAMES_MAX, maxBytes } = {}) {
  const gif = createAnimation(engine.width(), engine.height(), palette, maxBytes);
  const bytes = new TextEncoder().encode(text);
  const result = await recordFrames(engine, bytes, { frame: (pixels) => gif.add(pixels), max });
  const file = join(dir, `${name}.gif`);
  writeFileSync(file, gif.bytes());
  return { ...result, file };
}

// basic-draw's GIF of `text`, with `args`.
function drawGif(name, text, args = []) {
  const program = join(dir, `${name}.bas`);
  const file = join(dir, `${name}-draw.gif`);
  writeFileSync(program, text);
  try {
    execFileSync(basicDraw, [...args, program, file], { stdio: ['ignore', 'ignore', 'ignore'] });
  } catch (e) {
    if (e.status !== 3 && e.status !== 4) throw e; // a run-time error, a limit: written all the same
  }
  return file;
}

// picture_compare's verdict on two GIFs: '' when they are equal.
function compare(actual, expected) {
  try {
    execFileSync(pictureCompare, [actual, expected], { stdio: ['ignore', 'pipe', 'pipe'] });
    return '';
  } catch (e) {
    return `${e.stdout}${e.stderr}`.trim() || e.message;
  }
}

const cases = [
  // [name, text, frames of the run, its end, basic-draw's options, the page's limit]
  ['bounce', readFileSync(join(examplesDir, 'bounce.bas'), 'utf8'), 120, 'ended'],
  ['radar', readFileSync(join(examplesDir, 'radar.bas'), 'utf8'), null, 'ended'],
  ['five frames in a slice', '10 FOR I = 1 TO 5 : CLS 0 : PSET (I, 0), 7 : NEXT\n20 PRINT "FIVE"\n', 5, 'ended'],
  // One frame every few slices, then several in a slice: the replay from
  // the middle of the run.
  [
    'slow frames, then fast ones',
    '10 FOR I = 1 TO 30 : FOR J = 1 TO 20 : NEXT : CLS 0 : PSET (I, I), 7 : NEXT\n20 FOR I = 1 TO 10 : CLS 0 : PSET (I, 50), 5 : NEXT\n',
    40,
    'ended',
  ],
  // About 27 instructions a pass: one frame in some slices, two in others.
  [
    'one or two frames in a slice',
    '10 CLS 0 : PSET (X, 0), 7 : X = X + 1 : Y = Y + 1 : Z = Z + 1 : W = W + 1 : IF X < 40 THEN GOTO 10\n',
    null,
    'ended',
  ],
  ['only the end\'s frame', '10 CIRCLE (160, 100), 50, 3 : PSET (3, 3), 1\n', 1, 'ended'],
  ['a run-time error after two frames', '10 CLS 0 : PSET (1, 1), 2 : CLS 0 : PSET (2, 2), 3 : CLS 0 : X = 1 / 0\n', 3, 'ended'],
  [
    'every colour',
    '10 FOR C = 0 TO 15 : LINE (C * 20, 0)-(C * 20 + 19, 199), C : NEXT : CLS 0 : CIRCLE (160, 100), 50, 3\n20 FOR C = 0 TO 7 : CLS C : PSET (C, C), 7 - C : NEXT\n',
    10,
    'ended',
  ],
  ['the frame limit', '10 PRINT "START"\n20 CLS 0 : PSET (X, 0), 7 : X = X + 1 : GOTO 20\n', 25, 'limit', ['--frames', '25'], 25],
  ['the default frame limit', '10 PRINT "START"\n20 CLS 0 : PSET (X, 0), 7 : X = X + 1 : GOTO 20\n', 10000, 'limit'],
  ['the frame limit at a slow pace', '10 FOR J = 1 TO 30 : NEXT : CLS 0 : PSET (X, 9), 4 : X = X + 1 : GOTO 10\n', 7, 'limit', ['--frames', '7'], 7],
];
for (const [name, text, frames, end, args = [], max = FRAMES_MAX] of cases) {
  const page = await pageGif(name, text, { max });
  const differ = compare(page.file, drawGif(name, text, args));
  check(
    `${name}: the page's GIF has the frames and delays of basic-draw's (${page.frames} frames, ${end})`,
    differ === '' && page.end === end && (frames === null || page.frames === frames),
    `${differ} ${JSON.stringify({ end: page.end, frames: page.frames })}`,
  );
}

// A program that does not compile makes no frames, and says why.
{
  const page = await pageGif('wrong', '10 PRINT -5\n');
  check('a program that does not compile: no frames, the report', page.end === 'compile' && page.frames === 0 && /syntax error/.test(page.why), JSON.stringify(page));
}

// A cap on the bytes: the frames that fit are kept, the GIF ends well after
// them, and they are the first frames of the run.
{
  const text = '10 FOR I = 1 TO 60 : CLS 0 : CIRCLE (I * 5, 100), I, I : NEXT\n';
  const whole = await pageGif('capped-whole', text);
  const size = readFileSync(whole.file).length;
  const capped = await pageGif('capped', text, { maxBytes: Math.floor(size / 3) });
  const cappedSize = readFileSync(capped.file).length;
  const differ = compare(capped.file, drawGif('capped', text, ['--frames', String(capped.frames)]));
  check(
    `a cap of a third of the bytes keeps the first frames that fit (${capped.frames} of ${whole.frames}, ${cappedSize} of ${size} bytes)`,
    capped.end === 'full' && capped.frames > 0 && capped.frames < whole.frames && cappedSize <= size / 3 && differ === '',
    `${differ} ${JSON.stringify({ end: capped.end, frames: capped.frames, cappedSize, size })}`,
  );
}

// Stopped by pause(): the frames so far, and the end says so.
{
  const gif = createAnimation(engine.width(), engine.height(), palette);
  let pauses = 0;
  const result = await recordFrames(engine, new TextEncoder().encode('10 X = X + 1 : GOTO 10\n'), {
    frame: (pixels) => gif.add(pixels),
    pause: async () => ++pauses < 3,
  });
  check('an endless run without frames ends when pause() says so', result.end === 'stopped' && result.frames === 0 && pauses === 3, JSON.stringify(result));
}

rmSync(dir, { recursive: true, force: true });
finish();
