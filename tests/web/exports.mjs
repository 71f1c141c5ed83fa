// The exports test: the functions that src/web/web.h declares are exactly those
// that web/exports.txt lists, web/engine.mjs calls none that is not listed,
// and the WebAssembly module of SITE_DIR (when it is built) exports exactly
// the listed ones, so that the link read the list.
//
//   node exports.mjs SOURCE_DIR [SITE_DIR]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './check.mjs';

const [source, site] = process.argv.slice(2);
const { check, finish } = checks('exports');
const read = (path) => readFileSync(join(source, path), 'utf8');

// The names of the functions that web.h declares: a declaration begins a
// line (comments begin with "//") and names its function before "(".
function declared(header) {
  const names = [];
  for (const match of header.matchAll(/^[A-Za-z][^/(;{}]*?\b(Web\w+)\(/gm)) names.push(match[1]);
  return names;
}

// The names of the list: one a line, '#' lines and blank lines left out.
function listed(list) {
  return list.split('\n').map((line) => line.trim()).filter((line) => line && !line.startsWith('#'));
}

// What is in `a` and not in `b`, in a's order.
const missing = (a, b) => a.filter((name) => !b.includes(name));
const twice = (names) => names.filter((name, i) => names.indexOf(name) !== i);

const header = declared(read('src/web/web.h'));
const list = listed(read('web/exports.txt'));
const calls = [...new Set([...read('web/engine.mjs').matchAll(/\bmod\._(\w+)/g)].map((m) => m[1]))];

check('web.h declares functions', header.length > 0);
check('every function of web.h is in exports.txt', missing(header, list).length === 0, missing(header, list).join(' '));
check('exports.txt names only functions of web.h', missing(list, header).length === 0, missing(list, header).join(' '));
check('exports.txt names each once', twice(list).length === 0, twice(list).join(' '));
check('engine.mjs calls only listed functions', missing(calls, list).length === 0, missing(calls, list).join(' '));

if (site && existsSync(join(site, 'basic.wasm'))) {
  const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
  const mod = await BasicModule({ wasmBinary: readFileSync(join(site, 'basic.wasm')) });
  const exported = Object.keys(mod).filter((key) => /^_Web/.test(key)).map((key) => key.slice(1));
  const notFunctions = list.filter((name) => typeof mod[`_${name}`] !== 'function');
  check('the module exports every listed function', notFunctions.length === 0, notFunctions.join(' '));
  check('the module exports no function that is not listed', missing(exported, list).length === 0, missing(exported, list).join(' '));
} else {
  const required = Boolean(process.env.BASIC_WEB_REQUIRED);
  console.log(`${required ? 'FAIL' : 'SKIPPED'}: the web tree is not built, so the module's exports are not checked`);
  if (required) check('the web tree is built', false);
}
finish();
