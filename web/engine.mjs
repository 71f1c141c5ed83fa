// The engine: the WebAssembly module of the web host (web.h) behind a few
// functions, for the page and for node alike.
//
//   const engine = await createEngine(BasicModule);            // in a page
//   const engine = await createEngine(BasicModule, wasmBytes); // under node
//   engine.load(bytes); if (engine.compile()) while (engine.status() < 0) engine.run(64);
//
// Texts are bytes: the program goes in as a Uint8Array, and the output
// comes out as a Uint8Array copied out of the module's memory.

export async function createEngine(factory, wasmBinary) {
  const mod = await factory(wasmBinary ? { wasmBinary } : {});
  const textMax = mod._WebGetTextMax();
  const heap = () => mod.HEAPU8;
  const text = (ptr) => {
    const bytes = heap();
    let end = ptr;
    while (bytes[end] !== 0) end++;
    return new TextDecoder().decode(bytes.subarray(ptr, end));
  };
  const view = (ptr) => heap().subarray(ptr, ptr + mod._WebGetWidth() * mod._WebGetHeight() * 4);
  return {
    textMax,
    // A full reset for the program `bytes`; false when it is too long.
    load(bytes) {
      if (bytes.length > textMax) return false;
      heap().set(bytes, mod._WebGetText());
      return mod._WebLoad(bytes.length) === 1;
    },
    compile: () => mod._WebCompile() === 1,
    // Runs up to `slices` slices; returns how many ran.
    run: (slices) => mod._WebRun(slices),
    // 0, 2 or 3 once ended, -1 while running.
    status: () => mod._WebGetStatus(),
    // The report or the explanation of the stop, or ''.
    stop: () => text(mod._WebGetStop()),
    // Where a compile error is: the row and the byte column, from 1 (0
    // when there is none), and its text with the hint.
    errorRow: () => mod._WebGetErrorRow(),
    errorCol: () => mod._WebGetErrorCol(),
    errorText: () => text(mod._WebGetErrorText()),
    // The bytes printed since the last call.
    takeOutput() {
      const n = mod._WebTakeOutput();
      const ptr = mod._WebGetOutput();
      return heap().slice(ptr, ptr + n);
    },
    width: () => mod._WebGetWidth(),
    height: () => mod._WebGetHeight(),
    // The canvas's RGBA bytes, a view into the module's memory.
    pixels: () => view(mod._WebGetPixels()),
    // The frames that ended since the load (a count that wraps: compare
    // it for a change), and the last of them, laid out as the canvas.
    frames: () => mod._WebGetFrameCnt(),
    framePixels: () => view(mod._WebGetFramePixels()),
  };
}
