#!/usr/bin/env python3
"""The language server basic-lsp through a client of its own, over pipes.

    lsp_test.py BASIC_LSP BASIC SOURCE_DIR CASE

runs one group of cases (the names at the end of this file) and ends with
"CASE: N passed, M failed". The client frames its messages as editors do
and reads the server's strictly: every message it gets must be one header
"Content-Length: N" and a body of N bytes of JSON-RPC 2.0. What the server
answers is checked against basic itself where basic shows the same thing:
the locations of --check, the listing of --code, the table of --opcodes.

No wait in here is a verdict on speed: a message that does not come within
TIMEOUT seconds (far more than any answer takes) is a hang.
"""
import json
import os
import queue
import re
import subprocess
import sys
import threading
import time

TIMEOUT = 30.0

LSP, BASIC, SOURCE, CASE = sys.argv[1:5]

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL " + what, flush=True)
    return ok


def equal(got, want, what):
    return check(got == want, "%s:\n  got  %r\n  want %r" % (what, got, want))


def frame(message):
    body = message if isinstance(message, bytes) else json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    """basic-lsp in a process of its own, with a thread that cuts what it
    writes into messages and another that keeps what it says on standard
    error."""

    def __init__(self, initialize=True, encodings=None, capabilities=None, args=()):
        self.proc = subprocess.Popen([LSP, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.messages = queue.Queue()
        self.stderr = b""
        self.bad = None  # what was wrong with the server's framing
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()
        if initialize:
            caps = capabilities if capabilities is not None else {}
            if encodings is not None:
                caps = dict(caps, general={"positionEncodings": encodings})
            self.init = self.request("initialize", {"processId": None, "capabilities": caps})
            self.notify("initialized", {})

    def _read(self):
        out = self.proc.stdout
        while True:
            header = out.readline()
            if not header:
                self.messages.put(None)
                return
            m = re.fullmatch(rb"Content-Length: (\d+)\r\n", header)
            blank = out.readline()
            if m is None or blank != b"\r\n":
                self.bad = "a header that is not Content-Length alone: %r %r" % (header, blank)
                self.messages.put(None)
                return
            body = out.read(int(m.group(1)))
            try:
                message = json.loads(body.decode("utf-8"))
            except ValueError as e:
                self.bad = "a body that is no JSON (%s): %r" % (e, body[:200])
                self.messages.put(None)
                return
            self.messages.put(message)

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr += line

    def write(self, data):
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except BrokenPipeError:
            check(False, "the server ended while it was sent a message")

    def send(self, message):
        self.write(frame(message))

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def request_send(self, method, params=None):
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.next_id

    def next(self):
        """The next message; None when the server ended or hung."""
        try:
            message = self.messages.get(timeout=TIMEOUT)
        except queue.Empty:
            check(False, "no message within %g s: the server hangs" % TIMEOUT)
            return None
        if message is None and self.bad is not None:
            check(False, "the server's framing: " + self.bad)
        return message

    def answer(self, id):
        """The answer to the request `id`; the notifications before it are
        kept in self.notes."""
        self.notes = []
        while True:
            message = self.next()
            if message is None:
                check(False, "no answer to request %r" % id)
                return {}
            check(message.get("jsonrpc") == "2.0", "jsonrpc 2.0 in %r" % message)
            if "method" in message:
                self.notes.append(message)
                continue
            check(message.get("id") == id, "the answer to %r is next, not %r" % (id, message))
            return message

    def request(self, method, params=None):
        return self.answer(self.request_send(method, params))

    def result(self, method, params=None):
        answer = self.request(method, params)
        check("result" in answer, "%s has a result: %r" % (method, answer))
        return answer.get("result")

    def note(self, method):
        """The next notification, which must be of `method`."""
        message = self.next()
        if message is None:
            check(False, "no %s" % method)
            return {}
        check(message.get("method") == method, "%s is next, not %r" % (method, message))
        return message.get("params", {})

    def open(self, uri, text, version=1):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "basic", "version": version, "text": text}})
        return self.note("textDocument/publishDiagnostics")

    def change(self, uri, text, version):
        self.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                               "contentChanges": [{"text": text}]})

    def end(self, shutdown=True):
        """Ends the session as a client does; the exit status."""
        if shutdown:
            equal(self.request("shutdown").get("result", "none"), None, "shutdown's result")
        self.notify("exit")
        return self.wait()

    def wait(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            return self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            check(False, "the server did not end within %g s" % TIMEOUT)
            self.proc.kill()
            return self.proc.wait()

    def err(self):
        """What the server said on standard error, once it ended."""
        self.proc.wait(timeout=TIMEOUT)
        time.sleep(0.05)  # its reader thread gets the last line
        return self.stderr.decode("utf-8", "replace")


def pos(line, character):
    return {"line": line, "character": character}


def doc(uri="file:///prog.bas"):
    return {"uri": uri}


def at(method, server, line, character, uri="file:///prog.bas", **more):
    params = {"textDocument": doc(uri), "position": pos(line, character)}
    params.update(more)
    return server.result("textDocument/" + method, params)


def rng(l1, c1, l2, c2):
    return {"start": pos(l1, c1), "end": pos(l2, c2)}


def run_basic(args, text):
    return subprocess.run([BASIC] + args + ["-"], input=text.encode(), capture_output=True)


def locations(text):
    """What `basic --check` says of the text: the compile error or the
    warnings, as (row, column, kind, text), row and column from 1 in bytes."""
    err = run_basic(["--check"], text).stderr.decode("utf-8", "replace")
    found = []
    for line in err.splitlines():
        m = re.match(r"<stdin>:(\d+):(\d+): (warning: )?(.*)$", line)
        if m:
            found.append((int(m.group(1)), int(m.group(2)), 2 if m.group(3) else 1, m.group(4)))
    return found


# ---------------------------------------------------------------------------
# The session's life.

def case_lifecycle():
    s = Server(encodings=["utf-16", "utf-8"])
    caps = s.init["result"]["capabilities"]
    equal(caps["positionEncoding"], "utf-8", "the encoding when the client offers utf-8")
    equal(caps["textDocumentSync"], {"openClose": True, "change": 1}, "full sync")
    for provider in ["hoverProvider", "definitionProvider", "referencesProvider",
                     "documentSymbolProvider"]:
        equal(caps.get(provider), True, provider)
    equal(caps["codeActionProvider"], {"codeActionKinds": ["source.renumber"]}, "the code action")
    equal(s.init["result"]["serverInfo"]["name"], "basic-lsp", "serverInfo")
    again = s.request("initialize", {"capabilities": {}})
    equal(again.get("error", {}).get("code"), -32600, "a second initialize")
    equal(s.end(), 0, "the exit status after shutdown and exit")

    s = Server(encodings=["utf-32"])
    equal(s.init["result"]["capabilities"]["positionEncoding"], "utf-16",
          "the encoding when the client offers no utf-8")
    s.request("shutdown")
    hover = s.request("textDocument/hover", {"textDocument": doc(), "position": pos(0, 0)})
    equal(hover.get("error", {}).get("code"), -32600, "a request after shutdown")
    s.notify("exit")
    equal(s.wait(), 0, "exit after shutdown and a refused request")

    s = Server()
    equal(s.init["result"]["capabilities"]["positionEncoding"], "utf-16",
          "the encoding when the client names none")
    equal(s.end(shutdown=False), 1, "the exit status of exit without shutdown")

    s = Server()
    equal(s.wait(), 1, "the exit status when the input ends before exit")
    check("the input ended before exit" in s.err(), "the end of the input is said: " + s.err())

    # Editors pass --stdio.
    s = Server(args=["--stdio"])
    check("result" in s.init, "initialize with --stdio")
    equal(s.end(), 0, "the exit status with --stdio")
    run = subprocess.run([LSP, "--tcp"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    equal((run.returncode, run.stdout, run.stderr.split("\n")[0]),
          (1, "", "basic-lsp: unknown option '--tcp'"), "an unknown option")

    # exit before initialize ends the server too.
    s = Server(initialize=False)
    s.notify("exit")
    equal(s.wait(), 1, "exit before initialize")


def case_before_initialize():
    s = Server(initialize=False)
    answer = s.request("textDocument/hover", {"textDocument": doc(), "position": pos(0, 0)})
    equal(answer.get("error", {}).get("code"), -32002, "a request before initialize")
    equal(s.request("shutdown").get("error", {}).get("code"), -32002, "shutdown before initialize")
    # A notification before initialize is dropped: no diagnostics for it.
    s.notify("textDocument/didOpen", {"textDocument": {
        "uri": "file:///early.bas", "languageId": "basic", "version": 1, "text": "10 PRINT -1\n"}})
    init = s.request("initialize", {"capabilities": {}})
    check("result" in init, "initialize after them: %r" % init)
    equal(s.notes, [], "nothing came for the dropped notification")
    hover = s.request("textDocument/hover", {"textDocument": doc("file:///early.bas"),
                                             "position": pos(0, 3)})
    equal(hover.get("error", {}).get("code"), -32602, "the dropped document is not open")
    equal(s.end(), 0, "the exit status")


# ---------------------------------------------------------------------------
# Diagnostics.

def diagnostics_of(text, encoding="utf-8"):
    s = Server(encodings=[encoding])
    note = s.open("file:///prog.bas", text, version=7)
    s.end()
    return note


def case_diagnostics():
    note = diagnostics_of("10 PRINT 1\n20 PRINT -5\n")
    equal(note["uri"], "file:///prog.bas", "the URI")
    equal(note["version"], 7, "the version of the text")
    equal(note["diagnostics"], [{
        "range": rng(1, 9, 1, 10), "severity": 1, "source": "basic",
        "message": "syntax error in 20: unexpected '-' (there is no unary minus: write (0 - 5))"}],
        "a compile error with its hint, the range its token")
    note = diagnostics_of("10 GOTO 50\n20 PRINT TOTL : TOTAL = 1\n")
    equal([(d["range"], d["severity"], d["message"]) for d in note["diagnostics"]], [
        (rng(0, 8, 0, 10), 2, "there is no line 50"),
        (rng(1, 9, 1, 13), 2, "'TOTL' is never given a value: it reads 0 (did you mean 'TOTAL'?)"),
    ], "the warnings, each at its token")
    # The place of an error with no token: the end of the text, a character
    # that begins no word, a string never closed.
    equal(diagnostics_of("10 END")["diagnostics"][0]["range"], rng(0, 6, 0, 6),
          "at the end of the text: nothing")
    equal(diagnostics_of("10 A$ = 1\n")["diagnostics"][0]["range"], rng(0, 4, 0, 5),
          "at a character that begins no word: that character")
    equal(diagnostics_of("10 PRINT \"AB\n")["diagnostics"][0]["range"], rng(0, 9, 0, 10),
          "at a string that is never closed: its quote")
    equal(diagnostics_of("10 PRINT 1\n")["diagnostics"], [], "no diagnostics")


def case_diagnostics_programs():
    """Every program test and example, opened in the server (UTF-8
    positions), has the diagnostics that basic --check locates."""
    files = []
    for root in [os.path.join(SOURCE, "tests", "programs"), os.path.join(SOURCE, "examples")]:
        for folder, _, names in os.walk(root):
            files += [os.path.join(folder, n) for n in sorted(names) if n.endswith(".bas")]
    s = Server(encodings=["utf-8"])
    compared = 0
    for version, path in enumerate(files, 1):
        data = open(path, "rb").read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            continue  # JSON carries no such text
        # The client counts a carriage return alone as a line end, basic not.
        if re.search(rb"\r(?!\n)", data):
            continue
        note = s.open("file:///p%d.bas" % version, text)
        got = []
        for d in note["diagnostics"]:
            start = d["range"]["start"]
            got.append((start["line"] + 1, start["character"] + 1, d["severity"], d["message"]))
        want = []
        rows = data.split(b"\n")
        for row, col, severity, message in locations(text):
            # basic counts no column for a byte order mark; the client does.
            if row == 1 and data.startswith(b"\xef\xbb\xbf"):
                col += 3
            # The client's row ends before "\r\n", where basic may place
            # an error (at the line feed).
            col = min(col, len(rows[row - 1].rstrip(b"\r")) + 1)
            want.append((row, col, severity, message))
        equal(got, want, "the diagnostics of " + os.path.relpath(path, SOURCE))
        s.notify("textDocument/didClose", {"textDocument": doc("file:///p%d.bas" % version)})
        equal(s.note("textDocument/publishDiagnostics")["diagnostics"], [], "closed, no diagnostics")
        compared += 1
    check(compared > 100, "most programs compared: %d" % compared)
    equal(s.end(), 0, "the exit status")


def case_change():
    s = Server()
    s.open("file:///prog.bas", "10 PRINT 1\n")
    s.change("file:///prog.bas", "10 PRINT -1\n", 2)
    note = s.note("textDocument/publishDiagnostics")
    equal((note["version"], len(note["diagnostics"])), (2, 1), "diagnostics of version 2")
    # An old version changes nothing and is said on standard error.
    s.change("file:///prog.bas", "10 GOTO 99\n", 2)
    s.change("file:///prog.bas", "10 PRINT 3\n", 3)
    note = s.note("textDocument/publishDiagnostics")
    equal((note["version"], note["diagnostics"]), (3, []), "version 3 after the old change")
    # A change of a range (the server asks for whole texts, but takes these).
    s.notify("textDocument/didChange", {
        "textDocument": {"uri": "file:///prog.bas", "version": 4},
        "contentChanges": [{"range": rng(0, 9, 0, 10), "text": "X"},
                           {"range": rng(1, 0, 1, 0), "text": "20 GOTO 77\n"}]})
    note = s.note("textDocument/publishDiagnostics")
    equal([d["message"] for d in note["diagnostics"]],
          ["'X' is never given a value: it reads 0", "there is no line 77"],
          "the text after two changes of ranges")
    hover = at("hover", s, 1, 3)
    equal(hover["contents"]["value"].split("\n")[0], "GOTO: GOTO n goes on at line n; n may be "
          "any expression", "the changed text is the one hovered")
    # An open without a text opens nothing, also right after the facade
    # compiled another text for renumbering.
    s.result("textDocument/codeAction", {"textDocument": doc(), "range": rng(0, 0, 0, 0),
                                         "context": {"diagnostics": []}})
    s.notify("textDocument/didOpen", {"textDocument": {"uri": "file:///half.bas", "version": 1}})
    answer = s.request("textDocument/hover", {"textDocument": doc("file:///half.bas"),
                                              "position": pos(0, 0)})
    equal(answer.get("error", {}).get("code"), -32602, "the half-opened document is not open")
    s.notify("textDocument/didChange", {"textDocument": {"uri": "file:///none.bas", "version": 1},
                                        "contentChanges": [{"text": ""}]})
    equal(s.end(), 0, "the exit status")
    err = s.err()
    check("version 2 of file:///prog.bas is not newer than 2" in err, "the old change is said: " + err)
    check("not open: file:///none.bas" in err, "the change of a closed document is said: " + err)


# ---------------------------------------------------------------------------
# Hover.

def listing_of(text, number):
    """The part of `basic --code` that line `number` opens."""
    out = run_basic(["--code"], text).stdout.decode("utf-8", "replace").split("\n")
    part = []
    for row in out:
        if row.startswith("; end of code"):
            break
        if row.startswith("; ") and not part and row[2:].split(" ")[0] == str(number):
            part.append(row)
        elif part and row.startswith("; ") and any(r[0].isdigit() for r in part):
            break
        elif part:
            part.append(row)
    return part


def sentences():
    table = subprocess.run([BASIC, "--opcodes"], capture_output=True).stdout.decode()
    return {row.split("\t")[1]: row.split("\t")[5] for row in table.splitlines()[1:]}


def case_hover():
    text = ('10 REM HOVER\n20 PRINT "A\nB", X : FOR I = 1 TO 3\n30 NEXT : GOSUB 50\n'
            '40 END\n50 IF X < 2 THEN RETURN ELSE PRINT 1\n')
    s = Server(encodings=["utf-8"])
    s.open("file:///prog.bas", text)
    opcodes = sentences()
    for row, number in [(0, 10), (1, 20), (2, 20), (3, 30), (5, 50)]:
        hover = at("hover", s, row, 0)
        want = []
        for line in listing_of(text, number):
            want.append(line)
            if line[:1].isdigit():
                want.append("    " + opcodes[line.split(" ")[1]])
        equal(hover["contents"], {"kind": "plaintext", "value": "\n".join(want) + "\n"},
              "the code of row %d as --code lists it, with the sentences" % row)
    equal(at("hover", s, 1, 10)["range"], rng(1, 0, 2, 22), "the range of a line over two rows")
    for row, character, word in [(1, 3, "PRINT"), (1, 7, "PRINT"), (2, 8, "FOR"), (3, 10, "GOSUB"),
                                 (5, 3, "IF"), (5, 12, "THEN"), (5, 24, "ELSE")]:
        hover = at("hover", s, row, character)
        sentence = hover["contents"]["value"]
        check(sentence.startswith(word + ": ") and len(sentence) > len(word) + 10,
              "the keyword %s at %d:%d: %r" % (word, row, character, sentence))
    # REM is a keyword, its comment is none; nor are a string's words.
    equal(at("hover", s, 0, 4)["contents"]["value"][:5], "REM: ", "REM")
    check(at("hover", s, 0, 8)["contents"]["value"].startswith("; 10 REM HOVER"),
          "a word of a comment is no keyword")
    check(at("hover", s, 2, 0)["contents"]["value"].startswith("; 20"), "a string's row")
    equal(at("hover", s, 6, 0), None, "past the last row: nothing")
    equal(s.end(), 0, "the exit status")

    # Up to the compile error: line 20's code stops where the error is.
    s = Server(encodings=["utf-8"])
    s.open("file:///prog.bas", "10 PRINT 1\n20 X = 2 * -3\n30 PRINT 2\n")
    value = at("hover", s, 1, 0)["contents"]["value"].split("\n")
    equal([v for v in value if not v.startswith("    ")],
          ["; 20 X = 2 * -3", "6 ADR 20", "8 PUSHNUM 2", ""], "the code up to the error")
    equal(at("hover", s, 2, 0), None, "no code after the error")
    equal(at("hover", s, 2, 3)["contents"]["value"][:7], "PRINT: ", "keywords after the error")
    equal(s.end(), 0, "the exit status")


# ---------------------------------------------------------------------------
# Jumps and lines.

JUMPS = ("10 GOSUB 100\n20 IF A = 1 THEN GOTO 10 ELSE GOTO (100)\n30 GOTO 10 + 1\n"
         "100 RETURN\n100 END\n110 GOTO 999\n")


def case_definition():
    s = Server(encodings=["utf-8"])
    s.open("file:///prog.bas", JUMPS)
    cases = [
        ((0, 9), rng(3, 0, 3, 3), "a GOSUB's target"),
        ((0, 12), rng(3, 0, 3, 3), "just past the target"),
        ((1, 22), rng(0, 0, 0, 2), "THEN GOTO"),
        ((1, 37), rng(3, 0, 3, 3), "ELSE GOTO (100), the first line 100"),
        ((4, 1), rng(3, 0, 3, 3), "a line's own number again: the first"),
        ((0, 0), rng(0, 0, 0, 2), "a line's own number"),
    ]
    for (line, character), want, what in cases:
        equal(at("definition", s, line, character), {"uri": "file:///prog.bas", "range": want}, what)
    for (line, character), what in [((2, 8), "a computed target"), ((5, 10), "no line 999"),
                                    ((0, 4), "the keyword GOSUB"), ((2, 13), "the 1 of 10 + 1")]:
        equal(at("definition", s, line, character), None, what)
    equal(s.end(), 0, "the exit status")


def case_references():
    s = Server(encodings=["utf-8"])
    s.open("file:///prog.bas", JUMPS)

    def refs(line, character, declaration):
        got = at("references", s, line, character, context={"includeDeclaration": declaration})
        return [(r["range"]["start"]["line"], r["range"]["start"]["character"],
                 r["range"]["end"]["character"]) for r in got]

    equal(refs(3, 1, True), [(3, 0, 3), (0, 9, 12), (1, 36, 39)], "line 100 and its jumps")
    equal(refs(0, 10, False), [(0, 9, 12), (1, 36, 39)], "from a jump, no declaration")
    equal(refs(0, 1, True), [(0, 0, 2), (1, 22, 24)], "line 10: GOTO 10 + 1 is no constant")
    equal(refs(5, 10, True), [(5, 9, 12)], "the jumps to a line that isn't there")
    equal(refs(1, 3, True), [], "not on a number")
    equal(s.end(), 0, "the exit status")


def case_symbols():
    text = "10 PRINT 1   \n\n  20 FOR I = 1 TO 2 : PRINT \"A\nB\"\n30 NEXT\n0040 " + "X" * 70 + " = 1\n"
    want = [("10", "PRINT 1", rng(0, 0, 0, 13), rng(0, 0, 0, 2)),
            ("20", 'FOR I = 1 TO 2 : PRINT "A', rng(2, 2, 3, 2), rng(2, 2, 2, 4)),
            ("30", "NEXT", rng(4, 0, 4, 7), rng(4, 0, 4, 2)),
            ("0040", "X" * 60, rng(5, 0, 5, 79), rng(5, 0, 5, 4))]
    hierarchy = {"textDocument": {"documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}}
    s = Server(capabilities=hierarchy)
    s.open("file:///prog.bas", text)
    got = s.result("textDocument/documentSymbol", {"textDocument": doc()})
    equal([(g["name"], g["detail"], g["range"], g["selectionRange"]) for g in got], want,
          "the numbered lines as symbols")
    equal({g["kind"] for g in got}, {16}, "each a Number")
    equal(s.end(), 0, "the exit status")
    s = Server()
    s.open("file:///prog.bas", text)
    got = s.result("textDocument/documentSymbol", {"textDocument": doc()})
    equal([(g["name"], g["location"]) for g in got],
          [(n + " " + d, {"uri": "file:///prog.bas", "range": r}) for n, d, r, _ in want],
          "the numbered lines as symbol information, for a client without the hierarchy")
    equal(s.end(), 0, "the exit status")


# ---------------------------------------------------------------------------
# Positions in both encodings: rows with characters of 1 to 4 bytes and tabs.

def case_encodings():
    # é is 2 bytes and 1 unit, € 3 and 1, 😀 4 and 2; a tab 1 and 1.
    text = '10 PRINT "é€😀\t" : GOTO\t20\n20 PRINT "\t😀" : PRINT -1\n'
    for encoding, goto_at, minus_at, smile in [("utf-16", 24, 23, 13), ("utf-8", 29, 25, 16)]:
        s = Server(encodings=[encoding])
        note = s.open("file:///prog.bas", text)
        equal(note["diagnostics"][0]["range"], rng(1, minus_at, 1, minus_at + 1),
              "the error's range in " + encoding)
        equal(at("definition", s, 0, goto_at), {"uri": "file:///prog.bas", "range": rng(1, 0, 1, 2)},
              "the target at its column in " + encoding)
        refs = at("references", s, 1, 0, context={"includeDeclaration": False})
        equal(refs, [{"uri": "file:///prog.bas", "range": rng(0, goto_at, 0, goto_at + 2)}],
              "the jump's range in " + encoding)
        goto = at("hover", s, 0, goto_at - 2)
        equal(goto["range"], rng(0, goto_at - 5, 0, goto_at - 1), "GOTO's range in " + encoding)
        # Past the end of a row: its end. In the middle of a character: the
        # character.
        equal(at("hover", s, 0, 500)["range"], rng(0, 0, 0, goto_at + 2), "past a row's end")
        equal(at("hover", s, 0, smile)["contents"]["value"][:5], "; 10 ", "inside the smile")
        equal(s.end(), 0, "the exit status")
    # Line ends as the client counts them: "\r\n" and a "\r" alone.
    s = Server(encodings=["utf-16"])
    note = s.open("file:///prog.bas", "10 PRINT 1\r\n20 PRINT -2\r\n")
    equal(note["diagnostics"][0]["range"], rng(1, 9, 1, 10), "after a CR LF")
    # A carriage return alone ends the client's row, but is a blank to
    # basic: the comment goes on to the line feed.
    note = s.open("file:///cr.bas", "10 REM\r20 GOTO 10\n")
    hover = at("hover", s, 1, 3, uri="file:///cr.bas")
    equal(hover["contents"]["value"].split("\n")[:2], ["; 10 REM\r20 GOTO 10", "0 ADR 10"],
          "the comment's row")
    equal(hover["range"], rng(0, 0, 1, 10), "the range of the line over two rows of the client")
    equal(s.end(), 0, "the exit status")


# ---------------------------------------------------------------------------
# Renumbering.

DISABLED = {"textDocument": {"codeAction": {"disabledSupport": True}}}


def actions_of(s, **context):
    return s.result("textDocument/codeAction", {
        "textDocument": doc(), "range": rng(0, 0, 0, 0), "context": dict(diagnostics=[], **context)})


def case_renumber_refused():
    text = "10 GOTO 50\n20 END\n"
    s = Server(capabilities=DISABLED)
    s.open("file:///prog.bas", text)
    actions = actions_of(s)
    equal([(a["title"], a["kind"]) for a in actions], [("Renumber the program", "source.renumber")],
          "the code action")
    reason = actions[0].get("disabled", {}).get("reason", "")
    check("edit" not in actions[0], "a refused action has no edit")
    check(re.fullmatch(r"\d+:\d+: can't renumber: .*\b50\b.*", reason) is not None,
          "the reason the facade gives: %r" % reason)
    equal(actions_of(s, only=["quickfix"]), [], "not among the kinds asked for")
    equal(len(actions_of(s, only=["source"])), 1, "among the source actions")
    equal(len(actions_of(s, only=["source.renumber"])), 1, "the kind itself")
    equal(actions_of(s, only=["source.re"]), [], "a kind that merely begins the same")
    equal(s.end(), 0, "the exit status")

    # A client that shows no reason gets the command, which shows it as a
    # message.
    s = Server()
    s.open("file:///prog.bas", text)
    actions = actions_of(s)
    command = actions[0].get("command", {})
    equal((command.get("command"), command.get("arguments")), ("basic.renumber", ["file:///prog.bas"]),
          "the command of a refused action")
    result = s.result("workspace/executeCommand", {"command": command.get("command"),
                                                   "arguments": command.get("arguments")})
    equal(result, None, "the command's result")
    shown = [n for n in s.notes if n["method"] == "window/showMessage"]
    equal(len(shown), 1, "one message")
    equal(shown[0]["params"]["message"] if shown else None, reason, "the message is the reason")
    bad = s.request("workspace/executeCommand", {"command": "basic.other", "arguments": []})
    equal(bad.get("error", {}).get("code"), -32602, "an unknown command")
    equal(s.end(), 0, "the exit status")


def case_renumber():
    text = "5 PRINT 1 : GOSUB 7\n7 IF 1 = 1 THEN GOTO 5\n"
    s = Server(capabilities=DISABLED)
    s.open("file:///prog.bas", text)
    actions = actions_of(s)
    edit = actions[0].get("edit", {}).get("changes", {}).get("file:///prog.bas")
    equal(edit, [{"range": rng(0, 0, 2, 0),
                  "newText": "10 PRINT 1 : GOSUB 20\n20 IF 1 = 1 THEN GOTO 10\n"}],
          "one edit of the whole document")
    # Hover after the action: the facade compiles the document again.
    equal(at("hover", s, 1, 0)["contents"]["value"][:5], "; 7 I", "the document as it is")
    # The command renumbers through the client.
    equal(s.result("workspace/executeCommand", {"command": "basic.renumber",
                                                "arguments": ["file:///prog.bas"]}), None,
          "the command's result")
    asked = [n for n in s.notes if n["method"] == "workspace/applyEdit"]
    equal([(a["params"]["label"], a["params"]["edit"]["changes"]["file:///prog.bas"]) for a in asked],
          [("Renumber the program", edit)], "the edit the server asks the client to apply")
    if asked:
        s.send({"jsonrpc": "2.0", "id": asked[0]["id"], "result": {"applied": True}})
    equal(s.end(), 0, "the exit status")


# ---------------------------------------------------------------------------
# The protocol's errors.

HOVER = {"jsonrpc": "2.0", "id": 99, "method": "textDocument/hover",
         "params": {"textDocument": doc(), "position": pos(0, 3)}}


def case_framing():
    """Each bad header block is said on standard error, and the next
    message is read and answered."""
    hover = frame(HOVER)
    bad = [
        ("no colon", b"Content-Length 12\r\n\r\n{}"),
        ("no number", b"Content-Length: twelve\r\n\r\n{}"),
        ("a sign", b"Content-Length: +2\r\n\r\n{}"),
        ("no Content-Length", b"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}"),
        ("an empty line alone", b"\r\n"),
        ("two lengths", b"Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}"),
        ("too large", b"Content-Length: 16777217\r\n\r\n"),
        ("garbage", b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
        ("a header block without end", b"X-Long: " + b"y" * 5000 + b"\r\n"),
        ("garbage without a line end", b"\x00\xff" * 3000),
    ]
    for what, data in bad:
        s = Server()
        s.open("file:///prog.bas", "10 PRINT 1\n")
        s.write(data + hover)
        answer = s.answer(99)
        equal(answer.get("result", {}).get("contents", {}).get("value", "")[:6], "PRINT:",
              "the message after " + what)
        equal(s.end(), 0, "the exit status after " + what)
        check("bad framing" in s.err(), "bad framing is said for " + what + ": " + s.err())

    # These are framing too: a lower-case name, another header, "\n" alone,
    # blanks around the value; and a message cut into single bytes.
    good = [
        ("lower case", b"content-length: %d\r\n\r\n"),
        ("Content-Type", b"Content-Length: %d\r\nContent-Type: application/vscode-jsonrpc; "
                         b"charset=utf-8\r\n\r\n"),
        ("line feeds alone", b"Content-Length: %d\n\n"),
        ("blanks", b"Content-Length:   %d  \r\n\r\n"),
    ]
    body = json.dumps(HOVER).encode()
    for what, header in good:
        s = Server()
        s.open("file:///prog.bas", "10 PRINT 1\n")
        s.write(header % len(body) + body)
        check("result" in s.answer(99), "answered with " + what)
        equal(s.end(), 0, "the exit status with " + what)
        equal(s.err(), "", "nothing said with " + what)
    s = Server()
    s.open("file:///prog.bas", "10 PRINT 1\n")
    for b in hover:
        s.write(bytes([b]))
    check("result" in s.answer(99), "answered when the message comes byte by byte")
    equal(s.end(), 0, "the exit status")


def case_json():
    s = Server()
    s.open("file:///prog.bas", "10 PRINT 1\n")
    cases = [
        ("not JSON", b"{\"jsonrpc\": \"2.0\", \"id\": 1,", -32700),
        ("not UTF-8", b"{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"\xff\"}", -32700),
        ("an array", b"[1, 2]", -32600),
        ("a number", b"42", -32600),
        ("nested too deep", b"[" * 100000 + b"]" * 100000, -32600),
        ("an id that is an object", b"{\"jsonrpc\": \"2.0\", \"id\": {}, \"method\": \"shutdown\"}", -32600),
    ]
    for what, body, code in cases:
        s.write(frame(body))
        answer = s.next() or {}
        equal((answer.get("id", "none"), answer.get("error", {}).get("code")), (None, code),
              "the answer to " + what)
    answer = s.request("textDocument/hover", [1, 2])
    equal(answer.get("error", {}).get("code"), -32602, "params of the wrong shape")
    answer = s.request("textDocument/hover", {"textDocument": doc(), "position": pos(-1, 0)})
    equal(answer.get("error", {}).get("code"), -32602, "a position before the text")
    answer = s.request("textDocument/hover", {"textDocument": doc(), "position": pos("a", 0)})
    equal(answer.get("error", {}).get("code"), -32602, "a position that is no number")
    s.send({"jsonrpc": "1.0", "id": 5, "method": "shutdown"})
    answer = s.next() or {}
    equal((answer.get("id"), answer.get("error", {}).get("code")), (5, -32600), "jsonrpc 1.0")
    s.send({"jsonrpc": "2.0", "id": "a", "result": None})  # an answer to the server: nothing
    check("result" in s.request("textDocument/hover", HOVER["params"]), "the server goes on")
    equal(s.end(), 0, "the exit status")


def case_methods():
    s = Server()
    answer = s.request("textDocument/formatting", {"textDocument": doc()})
    equal(answer.get("error", {}).get("code"), -32601, "an unknown request")
    answer = s.request("$/unknown", {})
    equal(answer.get("error", {}).get("code"), -32601, "an unknown $/ request")
    answer = s.request("initialized", {})
    equal(answer.get("error", {}).get("code"), -32601, "a notification's method as a request")
    s.notify("$/cancelRequest", {"id": 1})
    s.notify("$/setTrace", {"value": "off"})
    s.notify("workspace/didRenameFiles", {"files": []})
    check("result" in s.request("shutdown"), "no answer to the notifications, the next is shutdown's")
    equal(s.notes, [], "no message for the notifications")
    s.notify("exit")
    equal(s.wait(), 0, "the exit status")
    err = s.err()
    equal(err, "basic-lsp: ignored the notification workspace/didRenameFiles\n",
          "only the unknown notification that is not $/ is said")


# ---------------------------------------------------------------------------
# Large documents, many changes.

def case_large():
    # 480 lines of some 146 bytes: 960 words of code, 70 KB.
    lines = ["%d REM %s" % (10 * (i + 1), ("LINE %d " % i) * 20)[:140] for i in range(479)]
    lines.append("4800 GOTO 10")
    text = "\n".join(lines) + "\n"
    check(len(text) >= 70000, "the document has %d bytes" % len(text))
    s = Server(encodings=["utf-16"])
    note = s.open("file:///big.bas", text)
    equal(note["diagnostics"], [], "a large program that compiles")
    symbols = s.result("textDocument/documentSymbol", {"textDocument": doc("file:///big.bas")})
    equal(len(symbols), 480, "every line a symbol")
    equal(at("definition", s, 479, 10, uri="file:///big.bas"),
          {"uri": "file:///big.bas", "range": rng(0, 0, 0, 2)}, "the jump of the last line")
    hover = at("hover", s, 479, 0, uri="file:///big.bas")["contents"]["value"]
    check(hover.startswith("; 4800 GOTO 10\n958 ADR 4800\n"), "the code of the last line: " + hover[:40])
    # Past the 1000 words of code: the error, and the code up to it.
    big = "".join("%d PRINT %d\n" % (10 * (i + 1), i) for i in range(6000))
    check(len(big) > 70000, "the second document has %d bytes" % len(big))
    note = s.open("file:///full.bas", big)
    equal([(d["range"]["start"]["line"] + 1, d["range"]["start"]["character"] + 1, d["severity"],
            d["message"]) for d in note["diagnostics"]], locations(big), "the code buffer full")
    check(note["diagnostics"][0]["message"].startswith("CodeBuf Full!"), "CodeBuf Full!")
    symbols = s.result("textDocument/documentSymbol", {"textDocument": doc("file:///full.bas")})
    equal(len(symbols), 500, "the first 500 lines as symbols")
    equal(at("hover", s, 400, 0, uri="file:///full.bas"), None, "no code past the error")
    equal(s.end(), 0, "the exit status")


def case_rapid():
    """A change every few milliseconds, with requests among them: every
    version gets its diagnostics, in order, and every request its answer,
    of the text as it was then."""
    s = Server()
    s.open("file:///prog.bas", "10 PRINT 1\n")
    pending = {}
    for version in range(2, 202):
        # Odd versions have a warning at a column that tells them apart.
        text = "10 PRINT 1\n20 GOTO %d\n" % (1000 + version) if version % 2 else "10 PRINT %d\n" % version
        s.change("file:///prog.bas", text, version)
        if version % 5 == 0:
            pending[s.request_send("textDocument/hover", {
                "textDocument": doc(), "position": pos(0, 0)})] = version
        time.sleep(0.003)
    want = 2
    answered = {}
    while want <= 201 or len(answered) < len(pending):
        message = s.next()
        if message is None:
            break
        if message.get("method") == "textDocument/publishDiagnostics":
            params = message["params"]
            equal(params["version"], want, "the diagnostics of the next version")
            want = params["version"] + 1
            if params["version"] % 2:
                equal([d["message"] for d in params["diagnostics"]],
                      ["there is no line %d" % (1000 + params["version"])], "an odd version's warning")
            else:
                equal(params["diagnostics"], [], "an even version's")
        elif "id" in message:
            version = pending.get(message["id"])
            value = message.get("result", {}).get("contents", {}).get("value", "")
            want_text = "; 10 PRINT 1" if version % 2 else "; 10 PRINT %d" % version
            equal(value.split("\n")[0], want_text, "the hover of version %s" % version)
            answered[message["id"]] = True
    equal(len(answered), len(pending), "every request answered")
    equal(s.end(), 0, "the exit status")


CASES = {name[5:]: f for name, f in list(globals().items()) if name.startswith("case_")}

if CASE not in CASES:
    print("lsp_test.py: no case %s (%s)" % (CASE, " ".join(CASES)))
    sys.exit(2)
CASES[CASE]()
print("%s: %d passed, %d failed" % (CASE, passed, failed))
sys.exit(1 if failed else 0)
