// The saved programs: every edit is kept in the browser's local storage at
// once. The user's programs form a list, each with an id, a name and its
// text; the tab keeps the id of the program it shows for as long as it is
// open (in session storage, so that a reload finds it).
//
//   const saver = createSaver(localStorage, sessionStorage, { changed, listed, kept });
//   const { text, linked } = saver.load(fragmentText, linkName); // on load
//   saver.save(text);                                    // after every edit: false when not saved
//   saver.wrote(addressText);                            // the address now holds it
//   saver.programs();                                    // [{ id, name, text, from }], in the list's order
//   saver.create({ text, name, from }); saver.open(id);  // a new program, another one, shown
//   saver.change(id, { name }); saver.remove(id); saver.restore(removed);
//   saver.unique('program');                             // a name no program has yet
//
// A program's record: its text, its name, `from` (the example it is while
// it is that example unchanged, else null) and the hashes of the last
// ADDRESSES_KEPT texts that this page wrote into the address (the address
// follows the text a little later, so a reload can bring an address older
// than the text). On load the address wins, unless it is one that this page
// wrote for the program: its text then becomes a program of the list, unless
// a program of the list has that text, which is then the one shown. A new
// tab takes up the program saved last. When another tab saves the program
// of this one, the storage event calls changed(text): the page offers it,
// and neither text is overwritten in silence. Any other change of the list
// by another tab calls listed().
//
// The records live in memory too: when the storage is full (or missing)
// the list and the texts stay as they are for as long as the page is open;
// after every write to the storage kept(true) or kept(false) says whether
// it took it.
//
// LAST_KEY keeps the text saved last as it is, for older pages and scripts.

export const PROGRAM_KEY = 'basic-playground.program.'; // + the program's id
export const LAST_KEY = 'basic-playground.program';
export const LIST_KEY = 'basic-playground.programs'; // the ids, in the list's order
const LAST_ID_KEY = 'basic-playground.last';
const TAB_KEY = 'basic-playground.tab'; // in session storage: this tab's program
const ADDRESSES_KEPT = 8;

// A short hash of a text (FNV-1a, 32 bits), to know an address again
// without keeping its text.
export function hashOf(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return (h >>> 0).toString(16);
}

export function createSaver(storage, session, { changed, listed = () => {}, kept = () => {} }) {
  let id = null;
  let records = new Map(); // id → { text, name, from, addresses }
  let order = []; // the ids, in the list's order

  const get = (store, key) => {
    try {
      return store ? store.getItem(key) : null;
    } catch {
      return null;
    }
  };
  const set = (store, key, value) => {
    try {
      if (!store) return false;
      store.setItem(key, value);
      return true;
    } catch {
      return false; // no storage, or a full quota: the page still holds the text
    }
  };
  const unset = (store, key) => {
    try {
      if (store) store.removeItem(key);
    } catch {
      // No storage.
    }
  };
  const parse = (json) => {
    try {
      const value = JSON.parse(json);
      if (!value || typeof value.text !== 'string') return null;
      return {
        text: value.text,
        name: typeof value.name === 'string' ? value.name : '',
        from: typeof value.from === 'string' ? value.from : null,
        addresses: Array.isArray(value.addresses) ? value.addresses : [],
      };
    } catch {
      return null;
    }
  };
  const stored = (programId) => (programId ? parse(get(storage, PROGRAM_KEY + programId)) : null);
  const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;

  // The list as the storage has it: the ids listed whose records are there.
  function read() {
    let ids = [];
    try {
      ids = JSON.parse(get(storage, LIST_KEY) ?? '[]');
    } catch {
      // A damaged list: it starts again.
    }
    if (!Array.isArray(ids)) ids = [];
    const found = new Map();
    for (const other of ids) {
      const record = typeof other === 'string' && !found.has(other) ? stored(other) : null;
      if (record) found.set(other, record);
    }
    return found;
  }

  // Writes to the storage, as one: false when it did not take them all.
  function write(pairs) {
    let all = true;
    for (const [key, value] of pairs) all = set(storage, key, value) && all;
    kept(all);
    return all;
  }
  const storeList = () => write([[LIST_KEY, JSON.stringify(order)]]);
  function store(programId = id, withList = false) {
    const record = records.get(programId);
    const pairs = [[PROGRAM_KEY + programId, JSON.stringify(record)]];
    if (programId === id) pairs.push([LAST_ID_KEY, id], [LAST_KEY, record.text]);
    if (withList) pairs.push([LIST_KEY, JSON.stringify(order)]);
    return write(pairs);
  }

  function adopt(programId) {
    id = programId;
    set(session, TAB_KEY, id);
  }

  // A new program of the list, first in it, shown: its id.
  function create({ text = '', name = '', from = null } = {}) {
    const programId = newId();
    records.set(programId, { text, name, from, addresses: [] });
    order = [programId, ...order];
    adopt(programId);
    store(programId, true);
    return programId;
  }

  // `base`, or "base 2", "base 3" ...: a name that no other program has.
  function unique(base, except = null) {
    const names = new Set(order.filter((other) => other !== except).map((other) => records.get(other).name));
    if (!names.has(base)) return base;
    let n = 2;
    while (names.has(`${base} ${n}`)) n++;
    return `${base} ${n}`;
  }

  const withText = (text) => order.find((other) => records.get(other).text === text) ?? null;

  // The program to start with: { text, linked }, text null when there is
  // none (the page then shows an example), linked true when the address
  // won. `linkName` names the program of a link
  // that becomes one of the list.
  function load(fragment, linkName = '') {
    records = read();
    order = [...records.keys()];
    const tab = get(session, TAB_KEY);
    let programId = tab ?? get(storage, LAST_ID_KEY);
    if (!records.has(programId)) programId = null;
    if (!programId && !tab && records.size === 0) {
      // Saved by an older page: the text alone.
      const text = get(storage, LAST_KEY);
      if (text !== null) programId = create({ text });
    }
    const saved = programId ? records.get(programId) : null;
    if (fragment === null || (saved && saved.addresses.includes(hashOf(fragment)))) {
      if (saved) {
        adopt(programId);
        return { text: saved.text, linked: false };
      }
      id = null; // the page makes the first program
      return { text: null, linked: false };
    }
    // The address wins: its program, or a new one with its text.
    const same = saved && saved.text === fragment ? programId : withText(fragment);
    if (same) {
      adopt(same);
      store();
    } else create({ text: fragment, name: unique(linkName) });
    return { text: fragment, linked: true };
  }

  // Keeps `text` as the program's.
  function save(text) {
    const record = records.get(id);
    if (text === record.text && get(storage, PROGRAM_KEY + id) !== null) return;
    record.text = text;
    store();
  }

  // The address now holds `text` (null: no program at all).
  function wrote(text) {
    if (text === null || id === null) return;
    const record = records.get(id);
    const hash = hashOf(text);
    if (record.addresses[0] === hash) return;
    record.addresses = [hash, ...record.addresses.filter((h) => h !== hash)].slice(0, ADDRESSES_KEPT);
    store();
  }

  // Shows program `programId` from now on: its record.
  function open(programId) {
    adopt(programId);
    store();
    return records.get(programId);
  }

  // Changes the fields of a record (name, from).
  function change(programId, fields) {
    Object.assign(records.get(programId), fields);
    store(programId);
  }

  // Takes a program out of the list: what restore() needs to put it back.
  function remove(programId) {
    const removed = { id: programId, record: records.get(programId), index: order.indexOf(programId) };
    records.delete(programId);
    order = order.filter((other) => other !== programId);
    unset(storage, PROGRAM_KEY + programId);
    storeList();
    return removed;
  }

  function restore(removed) {
    records.set(removed.id, removed.record);
    order = [...order.slice(0, removed.index), removed.id, ...order.slice(removed.index)];
    store(removed.id, true);
  }

  window.addEventListener('storage', (event) => {
    if (event.storageArea !== storage || event.key === null) return;
    if (event.key === PROGRAM_KEY + id) {
      if (event.newValue === null) return;
      const other = parse(event.newValue);
      const record = records.get(id);
      if (!other) return;
      record.name = other.name;
      record.from = other.from;
      if (other.text !== record.text) {
        // Its addresses are this program's too; its text waits for the user.
        record.addresses = other.addresses;
        changed(other.text);
      }
      listed();
      return;
    }
    if (event.key.startsWith(PROGRAM_KEY) && records.has(event.key.slice(PROGRAM_KEY.length))) {
      // Another tab saved one of the list (or took it out).
      const other = event.newValue === null ? null : parse(event.newValue);
      if (other) records.set(event.key.slice(PROGRAM_KEY.length), other);
      listed();
      return;
    }
    if (event.key !== LIST_KEY && !event.key.startsWith(PROGRAM_KEY)) return;
    // Another tab changed the list: it is taken as the storage has it,
    // with this tab's program kept in it as this tab holds it.
    const found = read();
    const mine = records.get(id);
    records = found;
    order = [...found.keys()];
    if (mine && !records.has(id)) {
      // Deleted there while this tab shows it: it stays, in the list again.
      records.set(id, mine);
      order = [id, ...order];
      store(id, true);
    } else if (mine) records.set(id, { ...records.get(id), text: mine.text });
    listed();
  });

  return {
    load,
    save,
    wrote,
    create,
    open,
    change,
    remove,
    restore,
    withText,
    unique,
    id: () => id,
    current: () => records.get(id),
    programs: () => order.map((other) => ({ id: other, ...records.get(other) })),
  };
}
