// The page's layout: wide (the panes side by side) or stacked (one under
// the other), the splitters between the panes, and the screen's scale.
//
//   const layout = createLayout(document.body, storage);
//   layout.update();     // the machine panel opened or closed
//   layout.fitScreen();  // the canvas changed its size
//
// The layout is stacked in a window narrower than STACKED_BELOW, or than
// STACKED_MACHINE_BELOW while the machine panel is open (body[data-machine]);
// body[data-layout] says which, for the style sheet. Each splitter
// (.splitter[data-split], between a pane and the next) sizes the pane
// before it, the screen's splitter the room the screen may take: dragged,
// or moved by the arrow keys; a double click or Enter gives the pane its
// size back. The sizes are shares of the room, one for each layout, kept in
// `storage` under LAYOUT_KEY across reloads.
//
// The screen is scaled by the largest whole number of device pixels per
// canvas pixel that fits its room (#screen[data-scale]); where not even one
// fits the pane's width, by the share of one that does.

export const LAYOUT_KEY = 'basic-playground.layout';
const STACKED_BELOW = '36rem';
const STACKED_MACHINE_BELOW = '64rem';
const KEY_STEP = 16; // pixels an arrow key moves a splitter
const SHARE_MIN = 0.05;
const SHARE_MAX = 0.95;
// The room of the screen, as a share of the side's height (wide) or of the
// window's (stacked, where the page scrolls), until a splitter sets it.
const SCREEN_SHARE = { wide: 0.66, stacked: 0.5 };

export function createLayout(body, storage) {
  const main = body.querySelector('main');
  const side = main.querySelector('.side');
  const screen = main.querySelector('#screen');
  const box = screen.parentElement;
  const narrow = matchMedia(`(max-width: ${STACKED_BELOW})`);
  const middling = matchMedia(`(max-width: ${STACKED_MACHINE_BELOW})`);
  let shares = {};
  try {
    shares = JSON.parse(storage.getItem(LAYOUT_KEY) ?? '{}') ?? {};
  } catch {
    // No storage, or a damaged entry: the sizes of the style sheet.
  }

  const layout = () => body.dataset.layout;
  const key = (split) => `${split}.${layout()}`;
  // What a splitter sizes, along which axis, and the whole it is a share of.
  const panes = {
    editor: () => main.querySelector('.editor-pane'),
    machine: () => main.querySelector('.machine-pane'),
  };
  const vertical = (split) => split === 'screen' || layout() === 'stacked';
  const whole = (split) =>
    split === 'screen'
      ? layout() === 'wide'
        ? side.clientHeight
        : window.innerHeight
      : vertical(split)
        ? main.clientHeight
        : main.clientWidth;

  function save() {
    try {
      storage.setItem(LAYOUT_KEY, JSON.stringify(shares));
    } catch {
      // No storage: the sizes hold until the page closes.
    }
  }

  // The panes' sizes from the shares of this layout.
  function apply() {
    for (const split of Object.keys(panes)) {
      const share = shares[key(split)];
      const name = layout() === 'wide' ? `--${split}-size` : `--${split}-height`;
      main.style.removeProperty(`--${split}-size`);
      main.style.removeProperty(`--${split}-height`);
      if (share === undefined) continue;
      main.style.setProperty(name, layout() === 'wide' ? `${share * 100}%` : `${Math.round(share * main.clientHeight)}px`);
    }
    fitScreen();
  }

  function update() {
    const machineOpen = body.dataset.machine === 'open';
    const next = narrow.matches || (machineOpen && middling.matches) ? 'stacked' : 'wide';
    if (body.dataset.layout !== next) body.dataset.layout = next;
    for (const splitter of main.querySelectorAll('.splitter')) {
      splitter.setAttribute('aria-orientation', vertical(splitter.dataset.split) ? 'horizontal' : 'vertical');
    }
    apply();
  }

  // The room of the screen, in CSS pixels: its pane's width, and its share
  // of the height less the pane's title.
  function screenRoom() {
    const share = shares[key('screen')] ?? SCREEN_SHARE[layout()];
    const title = box.previousElementSibling.offsetHeight;
    return { width: box.clientWidth, height: whole('screen') * share - title };
  }

  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const room = screenRoom();
    const wide = (room.width * ratio) / screen.width;
    let scale = Math.min(Math.floor(wide), Math.floor((room.height * ratio) / screen.height));
    if (scale < 1) scale = wide >= 1 ? 1 : wide;
    screen.style.width = `${(scale * screen.width) / ratio}px`;
    screen.style.height = `${(scale * screen.height) / ratio}px`;
    screen.dataset.scale = String(Math.round(scale * 1000) / 1000);
    screen.dataset.room = `${Math.floor(room.width)}x${Math.floor(room.height)}`;
  }

  // The size along the splitter's axis of what it sizes, in CSS pixels.
  function sizeOf(split) {
    if (split === 'screen') return screenRoom().height + box.previousElementSibling.offsetHeight;
    const rect = panes[split]().getBoundingClientRect();
    return vertical(split) ? rect.height : rect.width;
  }

  function setSize(split, size) {
    const share = size / whole(split);
    shares[key(split)] = Math.min(SHARE_MAX, Math.max(SHARE_MIN, share));
    apply();
  }

  function reset(split) {
    delete shares[key(split)];
    apply();
    save();
  }

  for (const splitter of main.querySelectorAll('.splitter')) {
    const split = splitter.dataset.split;
    let start = null; // { at, size } while dragged
    splitter.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      splitter.setPointerCapture(event.pointerId);
      splitter.classList.add('dragging');
      start = { at: vertical(split) ? event.clientY : event.clientX, size: sizeOf(split) };
    });
    splitter.addEventListener('pointermove', (event) => {
      if (!start) return;
      setSize(split, start.size + (vertical(split) ? event.clientY : event.clientX) - start.at);
    });
    const end = () => {
      if (!start) return;
      start = null;
      splitter.classList.remove('dragging');
      save();
    };
    splitter.addEventListener('pointerup', end);
    splitter.addEventListener('pointercancel', end);
    splitter.addEventListener('dblclick', () => reset(split));
    splitter.addEventListener('keydown', (event) => {
      const step = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[event.key];
      if (event.key === 'Enter') reset(split);
      else if (step) {
        setSize(split, sizeOf(split) + step * KEY_STEP);
        save();
      } else return;
      event.preventDefault();
    });
  }

  narrow.addEventListener('change', update);
  middling.addEventListener('change', update);
  new ResizeObserver(apply).observe(main);
  new ResizeObserver(fitScreen).observe(side);
  update();
  return { update, fitScreen };
}
