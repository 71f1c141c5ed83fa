// Save picture and Save animation: the canvas as a PNG at its pixel size,
// and the program run again off-screen, its frames written as an animated
// GIF as basic-draw writes them: every frame of the frame rule (host.h), up
// to FRAMES_MAX of them (the run stops at the one that reaches it), FRAME_MS
// apart, in the palette of the machine's 8 colours, and at most
// ANIMATION_MAX bytes (the frames past it are left out, and the status line
// says so).
//
//   const saving = createPictureSaver(controls, view);
//   // controls: { screen, picture, animation } (the canvas and the buttons)
//   // view: { makeEngine, text, fileName, say }
//
// Under node the parts are there on their own: paletteOf(engine) and
// recordFrames(engine, bytes, { frame }) with an engine of engine.mjs, and
// createAnimation(width, height, palette) for the GIF.
import { GIFEncoder } from 'gifenc';
import { saveFile } from './programs.mjs';

export const FRAMES_MAX = 10000; // basic-draw's --frames default for a GIF
export const FRAME_MS = 20; // basic-draw's --delay default
export const ANIMATION_MAX = 32 * 1024 * 1024;
const SLICE_BUDGET_MS = 12; // the off-screen run's work between two looks at the page
const CLOCK_CALLS = 64; // calls of the engine between two looks at the clock
const SAY_EVERY_MS = 250; // how often the status line counts the frames
const REPLAY_CALL = 1 << 16; // instructions per call while the run is replayed

const encode = (text) => new TextEncoder().encode(text && !text.endsWith('\n') ? text + '\n' : text);

// The machine's colours as the rasteriser draws them, each as [r, g, b],
// and a table from a pixel's key (the top two bits of its channels) to
// the lowest index of its colour: the engine draws colour c at (c, 0).
const PALETTE_PROGRAM = '10 FOR C = 0 TO 7 : PSET (C, 0), C : NEXT\n';
const keyOf = (data, at) => ((data[at] >> 6) << 4) | ((data[at + 1] >> 6) << 2) | (data[at + 2] >> 6);

export function paletteOf(engine) {
  engine.load(encode(PALETTE_PROGRAM));
  if (!engine.compile()) throw new Error('the palette program does not compile');
  while (engine.status() < 0) engine.run(64);
  const pixels = engine.pixels();
  const colours = [];
  const index = new Uint8Array(64).fill(255);
  for (let c = 0; c < 8; c++) {
    const rgb = [pixels[4 * c], pixels[4 * c + 1], pixels[4 * c + 2]];
    const key = keyOf(pixels, 4 * c);
    const other = index[key];
    if (other === 255) index[key] = c;
    else if (colours[other].join() !== rgb.join()) throw new Error(`colours ${other} and ${c} share a key`);
    colours.push(rgb);
  }
  return { colours, index };
}

// Runs the program `bytes` on `engine` from a full reset and calls
// frame(pixels) with each frame as it ends (RGBA, laid out as the canvas),
// until the run ends, `max` frames have ended, frame() returns false or
// pause() (awaited now and then) returns false. Returns { end, frames }:
// end is 'ended' (the run ended: status 0 or 3), 'limit', 'full' (frame()
// refused one), 'stopped' (by pause()) or 'compile' (it did not compile:
// why is the report).
//
// The run goes slice by slice, as Run runs it; a slice in which more than
// one frame ended shows only the last, so from the first such slice on the
// run is replayed from its start to that slice and goes on one instruction
// at a time, each frame seen as it ends.
export async function recordFrames(engine, bytes, { frame, max = FRAMES_MAX, pause = async () => true }) {
  const load = () => {
    if (!engine.load(bytes)) return false;
    return engine.compile();
  };
  if (!load()) {
    engine.takeOutput();
    return { end: 'compile', frames: 0, why: engine.stop() };
  }
  let frames = 0; // frames handed to frame()
  let seen = 0; // the engine's count when last looked at
  let careful = false;
  let last = performance.now();
  for (let calls = 1; ; calls++) {
    if (engine.status() >= 0) return { end: 'ended', frames };
    const before = engine.runInstructions();
    if (careful) engine.step(1);
    else engine.run(1);
    engine.takeOutput(); // the off-screen run's output goes nowhere
    const count = engine.frames();
    if (count - seen > 1 && !careful) {
      // Frames lost in this slice: the run again, up to its start.
      careful = true;
      load();
      while (engine.status() < 0 && engine.runInstructions() < before) {
        engine.step(Math.min(before - engine.runInstructions(), REPLAY_CALL));
        engine.takeOutput();
      }
      seen = engine.frames();
      continue;
    }
    if (count !== seen) {
      seen = count;
      if (!frame(engine.framePixels())) return { end: 'full', frames };
      frames++;
      if (frames === max) return { end: 'limit', frames };
    }
    if (calls % CLOCK_CALLS === 0 && performance.now() - last > SLICE_BUDGET_MS) {
      if (!(await pause(frames))) return { end: 'stopped', frames };
      last = performance.now();
    }
  }
}

// An animated GIF of frames of width x height pixels in `palette`
// (paletteOf), FRAME_MS apart, looping: add(pixels) is false when the
// frame would take it past `maxBytes`, which it then leaves out; bytes()
// is the GIF of the frames added.
export function createAnimation(width, height, palette, maxBytes = ANIMATION_MAX) {
  const gif = GIFEncoder();
  const indexed = new Uint8Array(width * height);
  let end = 0; // the bytes of the frames added
  return {
    add(pixels) {
      for (let i = 0, at = 0; i < indexed.length; i++, at += 4) indexed[i] = palette.index[keyOf(pixels, at)];
      gif.writeFrame(indexed, width, height, { palette: palette.colours, delay: FRAME_MS, repeat: 0 });
      const length = gif.bytesView().length;
      if (length + 1 > maxBytes) return false; // with its trailer, it would not fit
      end = length;
      return true;
    },
    bytes() {
      const out = new Uint8Array(end + 1);
      out.set(gif.bytesView().subarray(0, end));
      out[end] = 0x3b; // the trailer
      return out;
    },
  };
}

const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

export function createPictureSaver({ screen, picture, animation }, view) {
  picture.addEventListener('click', () => {
    const name = view.fileName('.png');
    screen.toBlob((blob) => {
      if (!blob) {
        view.say('The browser could not make a picture of the screen.');
        return;
      }
      saveFile(blob, name);
      view.say(`The screen is saved as ${name} (${screen.width}×${screen.height} pixels).`);
    }, 'image/png');
  });

  let engine = null; // the off-screen engine, made at the first save
  let saving = false;
  let stopped = false;
  animation.addEventListener('click', async () => {
    if (saving) return;
    saving = true;
    stopped = false;
    animation.disabled = true;
    const stopOffer = { label: 'Stop saving', action: () => (stopped = true) };
    try {
      view.say('Saving the animation: the program runs again off-screen…', stopOffer);
      engine ??= await view.makeEngine();
      const palette = paletteOf(engine);
      const name = view.fileName('.gif');
      const bytes = encode(view.text());
      if (bytes.length > engine.textMax) {
        view.say(`No animation: the program is longer than ${engine.textMax} bytes.`);
        return;
      }
      const gif = createAnimation(engine.width(), engine.height(), palette);
      let said = performance.now();
      const result = await recordFrames(engine, bytes, {
        frame: (pixels) => gif.add(pixels),
        async pause(frames) {
          if (performance.now() - said >= SAY_EVERY_MS) {
            said = performance.now();
            view.say(`Saving the animation: ${plural(frames, 'frame')} so far…`, stopOffer);
          }
          await new Promise((resolve) => setTimeout(resolve, 0));
          return !stopped;
        },
      });
      const { end, frames } = result;
      if (end === 'compile') view.say(`No animation: the program did not compile: ${result.why}`);
      else if (end === 'stopped') view.say(`The animation was not saved: stopped after ${plural(frames, 'frame')}.`);
      else if (frames === 0) view.say('No animation: the run ended no frame.');
      else {
        const written = gif.bytes();
        saveFile(new Blob([written], { type: 'image/gif' }), name);
        const size = `${Math.ceil(written.length / 1024)} KB`;
        if (end === 'full') view.say(`the animation is longer than 32 MiB: saved up to frame ${frames}`);
        else if (end === 'limit') view.say(`The animation is saved as ${name}: its first ${frames} frames (at most ${FRAMES_MAX}), ${size}.`);
        else view.say(`The animation is saved as ${name}: ${plural(frames, 'frame')}, ${FRAME_MS} ms each, ${size}.`);
      }
    } catch (error) {
      view.say(`The animation could not be saved: ${error.message || error}`);
    } finally {
      saving = false;
      animation.disabled = false;
    }
  });
}
