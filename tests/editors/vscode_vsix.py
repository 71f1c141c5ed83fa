#!/usr/bin/env python3
"""The packed VS Code extension (editors/vscode), as VS Code would install it.

    vscode_vsix.py VSIX EDITORS_DIR

checks that the package holds what its manifest names (the client, the
grammar and the language configuration, the same bytes as in EDITORS_DIR),
the same language as the grammar-only extension of EDITORS_DIR, and every
package that the client needs, each with the packages it needs in turn;
then loads the client's extension.js under node, with VS Code and the
language client stood in for (the language client needs VS Code to load),
and checks that it starts basic-lsp on its
standard input and output for the documents of the language, or the
server that the setting basic.server.path names.
"""
import json
import os
import subprocess
import sys
import tempfile
import zipfile

vsix, editors = sys.argv[1:3]
passed = failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL " + what)


z = zipfile.ZipFile(vsix)
names = set(z.namelist())
manifest = json.loads(z.read("extension/package.json"))


def packed(path):
    return "extension/" + os.path.normpath(path)


check(packed(manifest["main"]) in names, "the client %s is packed" % manifest["main"])
contributes = manifest["contributes"]
for what, path, source in [
        ("the grammar", contributes["grammars"][0]["path"], "basic.tmLanguage.json"),
        ("the language configuration", contributes["languages"][0]["configuration"],
         "language-configuration.json")]:
    ok = packed(path) in names
    check(ok, "%s %s is packed" % (what, path))
    if ok:
        check(z.read(packed(path)) == open(os.path.join(editors, source), "rb").read(),
              "%s is editors/%s" % (what, source))
plain = json.load(open(os.path.join(editors, "package.json")))["contributes"]
check(contributes["languages"] == plain["languages"], "the language of the grammar-only extension")
check([{k: g[k] for k in ("language", "scopeName")} for g in contributes["grammars"]] ==
      [{k: g[k] for k in ("language", "scopeName")} for g in plain["grammars"]], "the same grammar scope")

# Each package that the client needs is packed where node finds it: in the
# node_modules of the package that needs it or of a folder above.
def find(folder, name):
    while True:
        candidate = folder + "/node_modules/" + name
        if candidate + "/package.json" in names:
            return candidate
        if folder == "extension":
            return None
        folder = folder.rsplit("/node_modules/", 1)[0]


todo = [("extension", manifest.get("dependencies", {}))]
seen = set()
while todo:
    folder, needs = todo.pop()
    for name in needs:
        where = find(folder, name)
        check(where is not None, "%s needs %s, which is packed" % (folder, name))
        if where is not None and where not in seen:
            seen.add(where)
            todo.append((where, json.loads(z.read(where + "/package.json")).get("dependencies", {})))
check(len(seen) >= 3, "the client's packages: %s" % sorted(seen))

ACTIVATE = r"""
const Module = require('module');
const made = [];
const setting = process.argv[2];
const load = Module._load;
Module._load = function (request, parent, isMain) {
  if (request === 'vscode') {
    return { workspace: { getConfiguration: (section) => ({
      get: (key) => (section === 'basic' && key === 'server.path' ? setting || undefined : undefined) }) } };
  }
  if (request === 'vscode-languageclient/node') {
    Module._resolveFilename(request, parent);  // it is packed where node finds it
    class LanguageClient {
      constructor(id, name, server, client) { made.push({ id, server, client }); }
      start() { return Promise.resolve(); }
      stop() { return Promise.resolve(); }
    }
    return { LanguageClient, TransportKind: { stdio: 0, ipc: 1, pipe: 2 } };
  }
  return load.apply(this, arguments);
};
const extension = require(process.argv[1]);
Promise.resolve(extension.activate({ subscriptions: [] })).then(() => extension.deactivate())
  .then(() => console.log(JSON.stringify(made)));
"""

with tempfile.TemporaryDirectory() as tmp:
    z.extractall(tmp)
    main = os.path.join(tmp, "extension", manifest["main"])
    for setting, command in [("", "basic-lsp"), ("/opt/basic/bin/basic-lsp", "/opt/basic/bin/basic-lsp")]:
        run = subprocess.run(["node", "-e", ACTIVATE, main, setting], capture_output=True, text=True)
        check(run.returncode == 0, "the client loads under node: " + run.stderr)
        made = json.loads(run.stdout or "[]")
        check(len(made) == 1, "one client: %r" % made)
        if made:
            server = made[0]["server"]
            check(server["run"] == {"command": command, "transport": 0} and server["debug"] == server["run"],
                  "the server %s on standard input and output: %r" % (command, server))
            check(made[0]["client"]["documentSelector"] == [{"language": "basic"}],
                  "for the documents of the language: %r" % made[0]["client"])

print("vscode: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
