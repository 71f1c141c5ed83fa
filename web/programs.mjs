// The list of the user's programs: the menu #programs (one option per
// program, the one shown selected), New, Rename (the name edited in place,
// in #program-name: Enter keeps it, Escape leaves it) and Delete, which the
// status line offers to undo. Each program keeps its text in the browser
// (save.mjs) and, while the page is open, its own undo history, marks and
// breakpoints (the editor's state of it).
//
//   const programs = createPrograms(controls, saver, editor, view);
//   programs.start(text);           // after saver.load: the first visit's program when text is null
//   programs.edited();              // after every edit of the text
//   programs.openExample(example);  // an example, as a program of the list
//   programs.arrived(text);         // a link's program, while the page is open
//   programs.fileName('.png');      // a download's name, after the program
//
// An example chosen from the menu or a link's program becomes a program of
// the list, unless one of them has that very text, which is then the one
// shown. A program made from an example is named after it while it is that
// example; its first edit makes it "copy of" that name. `view` is the page:
// say(text, offered), leave() (before another program is shown: the run
// stops) and shown() (after: the address and the menus follow).

const NEW_NAME = 'program';
export const LINK_NAME = 'program from a link';

// The name of a file for a program named `name`, with `extension`: the
// characters that no file name may hold made "_".
export function fileName(name, extension) {
  // eslint-disable-next-line no-control-regex
  const safe = name.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, '_').replace(/^[\s.]+|[\s.]+$/g, '');
  return (safe || NEW_NAME) + extension;
}

// Downloads `blob` as the file `name`.
export function saveFile(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The name an example's program takes: the example's file name without .bas.
export const exampleName = (example) => example.name.replace(/\.bas$/, '');

export function createPrograms(controls, saver, editor, view, examples) {
  const { list, add, rename, remove, nameInput } = controls;
  const states = new Map(); // id → the editor's state of each program shown since the page opened
  const unique = saver.unique;

  function render() {
    const current = saver.id();
    const options = saver.programs().map((program) => {
      const option = document.createElement('option');
      option.value = program.id;
      option.textContent = program.name || NEW_NAME;
      option.selected = program.id === current;
      return option;
    });
    list.replaceChildren(...options);
    list.value = current;
  }

  // The current program's state set aside, before another is shown.
  function setAside() {
    view.leave();
    editor.clearMark();
    if (saver.id() !== null) states.set(saver.id(), editor.view.state);
  }

  // Shows program `id`, as the user left it in this page.
  function display(id) {
    const record = saver.open(id);
    const state = states.get(id);
    editor.swap(state && state.doc.toString() === record.text ? state : editor.fresh(record.text));
    render();
    view.shown();
  }

  function show(id) {
    if (id === saver.id()) return;
    setAside();
    display(id);
  }

  // A new program with `text`, shown.
  function create(text, name, from = null) {
    setAside();
    saver.create({ text, name: unique(name), from });
    editor.swap(editor.fresh(text));
    render();
    view.shown();
  }

  function start(text) {
    if (text === null) {
      const first = examples[0];
      if (first) create(first.text, exampleName(first), first.name);
      else create('', NEW_NAME);
      return;
    }
    editor.replace(text, { history: false });
    render();
  }

  // The text of the example named `from`, or null.
  const exampleText = (from) => (examples.find((e) => e.name === from) ?? { text: null }).text;

  function edited() {
    const record = saver.current();
    if (record.from !== null && editor.text() !== exampleText(record.from)) {
      saver.change(saver.id(), { name: unique(`copy of ${record.name}`, saver.id()), from: null });
      render();
    }
  }

  // The program with `text`, or a new one with it named `name` (from the
  // example `from`): true when it is a new one.
  function openText(text, name, from = null) {
    const same = saver.withText(text);
    if (same !== null) {
      show(same);
      return false;
    }
    create(text, name, from);
    return true;
  }

  function openExample(example) {
    const made = openText(example.text, exampleName(example), example.name);
    view.say(
      made
        ? `${example.title} (${example.name}) is a program of the list: Run runs it; an edit makes it a copy of its own.`
        : `${example.title} (${example.name}) is in the list already, and shown: Run runs it.`,
    );
  }

  function arrived(text) {
    const made = openText(text, LINK_NAME);
    view.say(
      made
        ? `A program arrived through the link, as "${saver.current().name}" in the list: Run runs it.`
        : `A program arrived through the link: it is "${saver.current().name}" of the list, shown. Run runs it.`,
    );
  }

  list.addEventListener('change', () => show(list.value));
  add.addEventListener('click', () => {
    create('', NEW_NAME);
    view.say(`A new program, "${saver.current().name}": the others stay in the list.`);
    editor.focus();
  });

  // Rename: the name edited in place of the menu.
  function renaming(on) {
    nameInput.hidden = !on;
    list.hidden = on;
    rename.setAttribute('aria-pressed', String(on));
  }
  // A click on Rename while the name is edited keeps it, as Enter does
  // (the name keeps the focus until the click).
  rename.addEventListener('mousedown', (event) => {
    if (!nameInput.hidden) event.preventDefault();
  });
  rename.addEventListener('click', () => {
    if (!nameInput.hidden) return commit();
    nameInput.value = saver.current().name;
    renaming(true);
    nameInput.focus();
    nameInput.select();
  });
  function commit() {
    if (nameInput.hidden) return;
    const name = nameInput.value.trim();
    renaming(false);
    if (name && name !== saver.current().name) {
      saver.change(saver.id(), { name: unique(name, saver.id()), from: null });
      view.say(`The program is named "${saver.current().name}".`);
    }
    render();
    list.focus();
  }
  nameInput.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      commit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      renaming(false);
      list.focus();
    }
  });
  nameInput.addEventListener('blur', commit);

  // Delete: the program goes, another is shown (a new empty one when it was
  // the last), and the status line offers it back with its history.
  remove.addEventListener('click', () => {
    const id = saver.id();
    setAside();
    const state = states.get(id);
    states.delete(id);
    const removed = saver.remove(id);
    const rest = saver.programs();
    if (rest.length) display(rest[Math.min(removed.index, rest.length - 1)].id);
    else {
      saver.create({ text: '', name: NEW_NAME });
      editor.swap(editor.fresh(''));
      render();
      view.shown();
    }
    const name = removed.record.name;
    view.say(`"${name}" is deleted.`, {
      label: 'Undo',
      action() {
        saver.restore(removed);
        states.set(id, state);
        show(id);
        view.say(`"${name}" is back, with its undo history.`);
      },
    });
  });

  return {
    start,
    edited,
    openExample,
    arrived,
    render,
    name: () => saver.current().name || NEW_NAME,
    fileName: (extension) => fileName(saver.current().name, extension),
  };
}
