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
  // Entries `first` to `last` of a help table, as { name, sentence }.
  const table = (first, last, name, sentence) => {
    const entries = [];
    for (let i = first; i <= last; i++) entries.push({ name: text(name(i)), sentence: text(sentence(i)) });
    return entries;
  };
  const view = (ptr) => heap().subarray(ptr, ptr + mod._WebGetWidth() * mod._WebGetHeight() * 4);
  // Native code for the regions (web.h's WebNativeBuild): one table slot,
  // reused from run to run.
  let nativeSlot = 0;
  const nativeEnv = () => ({ env: { memory: mod.nativeMemory, table: mod.nativeTable } });
  return {
    // The native module of the run that compile() readied: { build, bytes },
    // or null when it has none. nativeCompile makes its function (at once
    // under node, which compiles any size at once), nativeInstall puts it
    // in use from the next slice on: false when the run is another's now.
    nativeModule() {
      const size = mod._WebNativeBuild();
      if (size === 0) return null;
      const ptr = mod._WebNativeModule();
      return { build: mod._WebNativeBuildId(), bytes: heap().slice(ptr, ptr + size) };
    },
    // The engine of the runs loaded from now on: 'regions', 'steps', 'plain'.
    setEngine: (name) => mod._WebNativeEngineSet(['regions', 'steps', 'plain'].indexOf(name)),
    nativeCompileNow: (native) => new WebAssembly.Instance(new WebAssembly.Module(native.bytes), nativeEnv()).exports.f,
    nativeCompile: async (native) => (await WebAssembly.instantiate(native.bytes, nativeEnv())).instance.exports.f,
    nativeInstall(native, f) {
      if (mod._WebNativeBuildId() !== native.build) return false;
      if (nativeSlot === 0) nativeSlot = mod.addFunction(f, 'v');
      else mod.nativeTable.set(nativeSlot, f);
      return mod._WebNativeInstall(native.build, nativeSlot) === 1;
    },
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
    // The instructions run since the load, by run() and step() alike, the
    // one that stopped the run among them.
    runInstructions: () => mod._WebGetRunInstructions(),
    // 0, 2 or 3 once ended, -1 while running.
    status: () => mod._WebGetStatus(),
    // The report or the explanation of the stop, or ''.
    stop: () => text(mod._WebGetStop()),
    // Where a compile error is: the row and the byte column, from 1 (0
    // when there is none), and its text with the hint.
    errorRow: () => mod._WebGetErrorRow(),
    errorCol: () => mod._WebGetErrorCol(),
    errorText: () => text(mod._WebGetErrorText()),
    // Where a run-time error stopped the run, the same way (0 when none
    // did), and the stop as the command line's location line words it.
    stopRow: () => mod._WebGetStopRow(),
    stopCol: () => mod._WebGetStopCol(),
    stopText: () => text(mod._WebGetStopText()),
    // The warnings of the compiled program, in the order of the text: for
    // each the row and the byte column, from 1, and its text.
    warnings() {
      const warnings = [];
      for (let i = 0, n = mod._WebGetWarningCnt(); i < n; i++) {
        warnings.push({ row: mod._WebGetWarningRow(i), col: mod._WebGetWarningCol(i), text: text(mod._WebGetWarningText(i)) });
      }
      return warnings;
    },
    // The help tables: the keywords and the machine's instructions, each
    // with its name and the sentence that says what it does.
    keywords: () => table(0, mod._WebGetKeywordCnt() - 1, mod._WebGetKeywordName, mod._WebGetKeywordSentence),
    opcodes: () => table(1, mod._WebGetOpcodeCnt(), mod._WebGetOpcodeName, mod._WebGetOpcodeSentence),
    // The program `bytes` renumbered from `start` in steps of `step`:
    // { bytes } (a copy), or { refused: { row, col, text } } with the
    // reason's place (row and byte column from 1, 0 for none). A run loads
    // its text again afterwards.
    renumber(bytes, start, step) {
      if (bytes.length > textMax) return { refused: { row: 0, col: 0, text: `the program is longer than ${textMax} bytes` } };
      heap().set(bytes, mod._WebGetText());
      if (mod._WebRenumber(bytes.length, start, step) === 1) {
        const ptr = mod._WebGetRenumbered();
        return { bytes: heap().slice(ptr, ptr + mod._WebGetRenumberedLen()) };
      }
      return { refused: { row: mod._WebGetRenumberErrorRow(), col: mod._WebGetRenumberErrorCol(), text: text(mod._WebGetRenumberErrorText()) } };
    },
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
    // The index of the next code word.
    pc: () => mod._WebGetPc(),
    // Runs up to `count` instructions by the plain loop; returns how many ran.
    step: (count) => mod._WebStep(count),
    // The listing as `basic --code` prints it, with the steps when asked.
    listing: (steps = false) => text(mod._WebGetListing(steps ? 1 : 0)),
    // The numbered lines of the text: the row each starts on (from 1) and
    // the code index of its line start.
    lines() {
      const lines = [];
      for (let k = 0, n = mod._WebGetLineCnt(); k < n; k++) {
        lines.push({ row: mod._WebGetLineRow(k), pc: mod._WebGetLinePc(k) });
      }
      return lines;
    },
    // The compiler's moves: loads `bytes` and compiles them as load() and
    // compile() do, recording the moves of `basic --parse-trace`; then
    // { compiled, count, cut } (cut: the record is full, later moves are
    // left out), and move(m) reads move m: { kind, line, token: { offset,
    // row, col, len }, stack: [{ state, symbol }] bottom first, instr,
    // instrSize, instrText }.
    compileMoves(bytes) {
      if (!this.load(bytes)) return null;
      const compiled = mod._WebCompileMoves() === 1;
      return { compiled, count: mod._WebGetMoveCnt(), cut: mod._WebGetMoveCut() === 1 };
    },
    move(m) {
      const stack = [];
      for (let e = 0, n = mod._WebGetMoveStackCnt(m); e < n; e++) {
        stack.push({ state: mod._WebGetMoveState(m, e), symbol: text(mod._WebGetMoveSymbol(m, e)) });
      }
      return {
        kind: ['', 'shift', 'reduce', 'emit', 'patch', 'accept'][mod._WebGetMoveKind(m)] ?? '',
        line: text(mod._WebGetMoveLine(m)),
        token: { offset: mod._WebGetMoveTokenOffset(m), row: mod._WebGetMoveTokenRow(m), col: mod._WebGetMoveTokenCol(m), len: mod._WebGetMoveTokenLen(m) },
        stack,
        instr: mod._WebGetMoveInstr(m),
        instrSize: mod._WebGetMoveInstrSize(m),
        instrText: text(mod._WebGetMoveInstrText(m)),
      };
    },
    // The listing's part of the k-th numbered line (its source rows and
    // its instructions, up to a compile error), '' for a line without code.
    lineCode: (k) => text(mod._WebGetLineCode(k)),

    // Going back: the state of a stepped run now, as bytes of its own (the
    // machine's part, the canvas and the last frame), and that state put
    // back; the run goes on from it by step(). The output is the caller's.
    snapshot() {
      mod._WebSnapshotSave();
      const ptr = mod._WebGetSnapshot();
      return { state: heap().slice(ptr, ptr + mod._WebSnapshotSize()), canvas: view(mod._WebGetPixels()).slice(), frame: view(mod._WebGetFramePixels()).slice() };
    },
    restore({ state, canvas, frame }) {
      heap().set(state, mod._WebGetSnapshot());
      mod._WebSnapshotLoad();
      heap().set(canvas, mod._WebGetPixels());
      heap().set(frame, mod._WebGetFramePixels());
    },
    // The machine between two steps: the place, the stack bottom first, the
    // variables with up to `elements` values each (and for each who wrote
    // it: { count, index, line }, count 0 for none), the line table and the
    // counts with their limits.
    machine(elements = 8) {
      const stack = [];
      for (let e = 0, n = mod._WebGetStackCnt(); e < n; e++) {
        const tag = mod._WebGetStackTag(e);
        stack.push({ tag: text(mod._WebGetStackTagName(tag)), value: mod._WebGetStackValue(e), text: text(mod._WebGetStackText(e)) });
      }
      const vars = [];
      for (let v = 0, n = mod._WebGetVarCnt(); v < n; v++) {
        const size = mod._WebGetVarSize(v);
        const values = [];
        const wrote = [];
        for (let i = 0; i < Math.min(size, elements); i++) {
          values.push(mod._WebGetVarValue(v, i));
          wrote.push({ count: mod._WebGetWriteCount(v, i), index: mod._WebGetWriteIndex(v, i), line: mod._WebGetWriteLine(v, i) });
        }
        vars.push({ name: text(mod._WebGetVarName(v)), kind: mod._WebGetVarKind(v) === 3 ? 'array' : 'scalar', size, values, wrote });
      }
      const adr = [];
      for (let a = 0, n = mod._WebGetAdrCnt(); a < n; a++) adr.push({ line: mod._WebGetAdrLine(a), pc: mod._WebGetAdrPc(a) });
      return {
        pc: mod._WebGetPc(),
        line: mod._WebGetLine(),
        place: mod._WebGetPlace(),
        sliceMax: mod._WebGetSliceMax(),
        slices: mod._WebGetSlices(),
        instructions: mod._WebGetInstructions(),
        stack,
        vars,
        adr,
        stackWords: mod._WebGetStackWords(),
        stackMax: mod._WebGetStackMax(),
        varMax: mod._WebGetVarMax(),
        work: mod._WebGetWorkCnt(),
        workMax: mod._WebGetWorkMax(),
      };
    },
  };
}
