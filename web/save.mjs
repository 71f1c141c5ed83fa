// The saved text: every edit is kept in the browser's local storage at
// once, as one program of several, each with an id that its tab keeps for
// as long as it is open (in session storage, so that a reload finds it).
//
//   const saver = createSaver(localStorage, sessionStorage, { changed });
//   const { text, lost } = saver.load(fragmentText);  // on load
//   saver.save(text);                                  // after every edit
//   saver.wrote(addressText);                          // the address now holds it
//
// A program's record: its text and the hashes of the last ADDRESSES_KEPT
// texts that this page wrote into the address (the address follows the
// text a little later, so a reload can bring an address older than the
// text). On load the address wins, unless it is one that this page wrote
// for the program; the text that loses is returned as `lost`, to be offered
// back. A new tab takes up the program saved last (or the program of its
// link, as a new one). When another tab saves the program of this one, the
// storage event calls changed(text): the page offers it, and neither text
// is overwritten in silence.
//
// LAST_KEY keeps the text saved last as it is, for older pages and scripts.

export const PROGRAM_KEY = 'basic-playground.program.'; // + the program's id
export const LAST_KEY = 'basic-playground.program';
const LAST_ID_KEY = 'basic-playground.last';
const TAB_KEY = 'basic-playground.tab'; // in session storage: this tab's program
const ADDRESSES_KEPT = 8;
const PROGRAMS_KEPT = 16; // the programs of other tabs kept, newest first
const LIST_KEY = 'basic-playground.programs';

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

export function createSaver(storage, session, { changed }) {
  let id = null;
  let record = { text: '', addresses: [] };

  const get = (store, key) => {
    try {
      return store ? store.getItem(key) : null;
    } catch {
      return null;
    }
  };
  const set = (store, key, value) => {
    try {
      if (store) store.setItem(key, value);
      return true;
    } catch {
      return false; // no storage, or a full quota: the address still holds the text
    }
  };
  const parse = (json) => {
    try {
      const value = JSON.parse(json);
      return value && typeof value.text === 'string' ? { text: value.text, addresses: value.addresses ?? [] } : null;
    } catch {
      return null;
    }
  };
  const recordOf = (programId) => (programId ? parse(get(storage, PROGRAM_KEY + programId)) : null);
  const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;

  function adopt(programId) {
    id = programId;
    set(session, TAB_KEY, id);
  }

  // The programs saved, newest first; the oldest go.
  function list() {
    let ids = [];
    try {
      ids = JSON.parse(get(storage, LIST_KEY) ?? '[]');
    } catch {
      // A damaged list: it starts again.
    }
    ids = [id, ...ids.filter((other) => other !== id)];
    for (const old of ids.slice(PROGRAMS_KEPT)) {
      try {
        storage.removeItem(PROGRAM_KEY + old);
      } catch {
        // No storage.
      }
    }
    set(storage, LIST_KEY, JSON.stringify(ids.slice(0, PROGRAMS_KEPT)));
  }

  function store() {
    set(storage, PROGRAM_KEY + id, JSON.stringify(record));
    set(storage, LAST_ID_KEY, id);
    set(storage, LAST_KEY, record.text);
  }

  // The text to start with: { text, lost }, text null when there is none
  // (the page then shows an example), lost the saved text that the
  // address won over (null when none did).
  function load(fragment) {
    const tab = get(session, TAB_KEY);
    let programId = tab ?? get(storage, LAST_ID_KEY);
    let saved = recordOf(programId);
    if (!saved && !tab) {
      // Saved by an older page: the text alone.
      const text = get(storage, LAST_KEY);
      if (text !== null) saved = { text, addresses: [] };
      programId = null;
    }
    if (fragment === null || (saved && saved.addresses.includes(hashOf(fragment)))) {
      adopt(programId ?? newId());
      record = saved ?? { text: '', addresses: [] };
      return { text: saved ? saved.text : null, lost: null };
    }
    // The address wins: in a new tab it is a program of its own.
    adopt(tab ?? newId());
    record = { text: fragment, addresses: tab && saved ? saved.addresses : [] };
    return { text: fragment, lost: saved && saved.text !== fragment ? saved.text : null };
  }

  function save(text) {
    if (text === record.text && get(storage, PROGRAM_KEY + id) !== null) return;
    record.text = text;
    store();
    list();
  }

  // The address now holds `text` (null: no program at all).
  function wrote(text) {
    if (text === null) return;
    const hash = hashOf(text);
    if (record.addresses[0] === hash) return;
    record.addresses = [hash, ...record.addresses.filter((h) => h !== hash)].slice(0, ADDRESSES_KEPT);
    store();
  }

  window.addEventListener('storage', (event) => {
    if (event.storageArea !== storage || event.key !== PROGRAM_KEY + id || event.newValue === null) return;
    const other = parse(event.newValue);
    if (!other || other.text === record.text) return;
    // Its addresses are this program's too; its text waits for the user.
    record.addresses = other.addresses;
    changed(other.text);
  });

  return { load, save, wrote, id: () => id };
}
