// What the facade knows of a document, as the protocol's methods ask for
// it: the compile error and the warnings, the code of a line and the
// sentence of a keyword, the line that a jump reaches and the jumps to a
// line, the numbered lines as the outline, and renumbering.
//
// The facade holds the compile of one text: each method compiles its
// document again when the facade holds another (or an older text of it).
// The server never runs a program; its host prints nothing.
#include <cstdio>
#include <cstring>
#include <vector>

#include "basic.h"
#include "basic_list.h"
#include "host.h"
#include "lsp_server.h"

namespace {

void LspHostReset() {}
void LspHostLf() {}
void LspHostStr(const char *) {}
void LspHostNum(int) {}
void LspHostErr(const char *, std::int16_t) {}
void LspHostCls(std::uint16_t) {}
void LspHostPset(std::uint16_t, std::uint16_t, std::uint16_t) {}
void LspHostLine(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}
void LspHostCircle(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}

// A new host service: filled in here too (README, The machine).
constexpr BasicHostRecord LspHost = {LspHostReset, LspHostLf,   LspHostStr,
                                     LspHostNum,   LspHostErr,  LspHostCls,
                                     LspHostPset,  LspHostLine, LspHostCircle};

// Renumbering starts at this line and goes on in steps of this.
constexpr int LSP_RENUMBER_START = 10;
constexpr int LSP_RENUMBER_STEP = 10;
constexpr const char *LSP_RENUMBER_TITLE = "Renumber the program";

// The protocol's severities of a diagnostic.
constexpr int LSP_SEVERITY_ERROR = 1;
constexpr int LSP_SEVERITY_WARNING = 2;

// A line of the facade's texts: the longest a compile error's text with
// its hint, a warning or a refusal takes is well below this.
constexpr int LSP_TEXT_SIZE = 1024;

// Compiles the document, unless the facade holds its text already (a
// document's generation is never 0, which Lsp.loaded is when the facade
// holds none).
void LspDocumentCompile(const LspDocument &doc) {
  if (doc.generation != 0 && Lsp.loaded == doc.generation) return;
  BasicInit(doc.text.data(), doc.text.size());
  BasicParse();
  Lsp.loaded = doc.generation;
}

// The range of what a diagnostic is about: the token that begins at
// `offset`, or the character there when no token begins there (the one
// that ends the program text, the quote of a string never closed), or
// nothing at a line end and at the end of the text.
LspJson LspTokenRangeGet(const LspDocument &doc, std::size_t offset) {
  std::size_t len = static_cast<std::size_t>(BasicListGetTokenLen(static_cast<int>(offset)));
  if (len == 0) len = LspCharGetLen(doc, offset);
  return LspRangeGet(doc, offset, offset + len);
}

LspJson LspDiagnosticGet(const LspDocument &doc, std::size_t offset, int severity,
                         const char *text) {
  return {{"range", LspTokenRangeGet(doc, offset)},
          {"severity", severity},
          {"source", "basic"},
          {"message", text}};
}

// The compile error (an error) or the warnings (each a warning) of the
// document, for the version it has.
void LspDiagnosticsSend(const std::string &uri, const LspDocument &doc) {
  LspDocumentCompile(doc);
  LspJson list = LspJson::array();
  BasicErrorPlace place;
  char text[LSP_TEXT_SIZE];
  if (BasicGetErrorAt(&place)) {
    BasicGetErrorText(text, sizeof text);
    list.push_back(
        LspDiagnosticGet(doc, static_cast<std::size_t>(place.offset), LSP_SEVERITY_ERROR, text));
  }
  for (int i = 0; i < BasicWarningCount(); i++) {
    BasicGetWarning(i, &place, text, sizeof text);
    list.push_back(
        LspDiagnosticGet(doc, static_cast<std::size_t>(place.offset), LSP_SEVERITY_WARNING, text));
  }
  LspNotify("textDocument/publishDiagnostics",
            {{"uri", uri}, {"version", doc.version}, {"diagnostics", std::move(list)}});
}

// The document that params name, compiled; throws when it is not open.
const LspDocument &LspDocumentGet(const LspJson &params, std::string *uri = nullptr) {
  const LspDocument *doc = LspDocumentFind(params, uri);
  if (doc == nullptr)
    throw LspError{LSP_INVALID_PARAMS, "invalid params: the document is not open"};
  LspDocumentCompile(*doc);
  return *doc;
}

// The numbered line whose rows hold the row `row`; -1 for none.
int LspLineFindAtRow(const LspDocument &doc, std::size_t row) {
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    int offset = 0;
    int len = 0;
    BasicListGetLine(k, &offset, &len);
    const std::size_t first = LspRowGet(doc, static_cast<std::size_t>(offset));
    if (first > row) break;
    if (row <= LspRowGet(doc, static_cast<std::size_t>(offset + len))) return k;
  }
  return -1;
}

// The first numbered line of the number `number`, the one that GOTO and
// GOSUB reach; -1 for none.
int LspLineFind(int number) {
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    int offset = 0;
    int len = 0;
    if (BasicListGetLine(k, &offset, &len) == number) return k;
  }
  return -1;
}

// The range of the number of line k.
LspJson LspLineNumberRangeGet(const LspDocument &doc, int k) {
  int offset = 0;
  int len = 0;
  BasicListGetLine(k, &offset, &len);
  const int numberLen = BasicListGetTokenLen(offset);
  return LspRangeGet(doc, static_cast<std::size_t>(offset),
                     static_cast<std::size_t>(offset + numberLen));
}

// The line number that the number at `offset` (or just past it) names: a
// jump's target, or a numbered line's own number; -1 for none.
int LspNumberGetAt(std::size_t offset) {
  const auto holds = [offset](int at, int len) {
    return offset >= static_cast<std::size_t>(at) && offset <= static_cast<std::size_t>(at + len);
  };
  for (int i = 0; i < BasicListGetJumpCnt(); i++) {
    int at = 0;
    int len = 0;
    const int line = BasicListGetJump(i, &at, &len);
    if (holds(at, len)) return line;
  }
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    int at = 0;
    int len = 0;
    const int line = BasicListGetLine(k, &at, &len);
    if (holds(at, BasicListGetTokenLen(at))) return line;
  }
  return -1;
}

LspJson LspLocationGet(const std::string &uri, LspJson range) {
  return {{"uri", uri}, {"range", std::move(range)}};
}

// The opcode whose name the listing writes as `name`; 0 for none.
int LspOpcodeFind(const std::string &name) {
  for (int op = 1; op <= BasicOpcodeGetCnt(); op++) {
    if (name == BasicOpcodeGetName(op)) return op;
  }
  return 0;
}

// The code of line k as the listing has it, each instruction followed by
// its opcode's sentence on a row of its own, indented.
std::string LspLineCodeGet(int k) {
  int offset = 0;
  int len = 0;
  BasicListGetLine(k, &offset, &len);
  // The source rows, each byte of them at most 4 ("\x00"), and at most one
  // instruction of at most 300 characters per word of code.
  std::vector<char> listing(4 * static_cast<std::size_t>(len) + 3000 + 300 * 1000);
  BasicListGetLineCode(k, listing.data(), static_cast<int>(listing.size()));
  std::string out;
  for (const char *row = listing.data(); *row != '\0';) {
    const char *end = std::strchr(row, '\n');
    const std::size_t rowLen =
        end != nullptr ? static_cast<std::size_t>(end - row) : std::strlen(row);
    out.append(row, rowLen);
    out += '\n';
    if (*row >= '0' && *row <= '9') {
      // "INDEX NAME OPERAND"
      const char *name = std::strchr(row, ' ');
      if (name != nullptr && name < row + rowLen) {
        name++;
        const std::size_t nameLen = std::strcspn(name, " \n");
        if (const int op = LspOpcodeFind(std::string(name, nameLen))) {
          out += "    ";
          out += BasicOpcodeGetSentence(op);
          out += '\n';
        }
      }
    }
    row += rowLen + (end != nullptr);
  }
  return out;
}

// The renumbered text of the document; the reason when the facade refuses,
// with the place where it has one ("3:9: can't renumber: ...").
bool LspRenumber(const LspDocument &doc, std::string *text, std::string *reason) {
  std::vector<char> out(3 * doc.text.size() + 64);
  std::size_t len = 0;
  const int done = BasicRenumber(doc.text.data(), doc.text.size(), LSP_RENUMBER_START,
                                 LSP_RENUMBER_STEP, out.data(), out.size(), &len);
  Lsp.loaded = 0;  // the facade holds the compile of another text now
  if (done) {
    text->assign(out.data(), len);
    return true;
  }
  BasicErrorPlace place;
  char why[LSP_TEXT_SIZE];
  BasicGetRenumberError(&place, why, sizeof why);
  *reason = place.row > 0 ? std::to_string(place.row) + ":" + std::to_string(place.col) + ": " + why
                          : why;
  return false;
}

// The edit that puts `text` in place of the whole document.
LspJson LspWholeEditGet(const std::string &uri, const LspDocument &doc, const std::string &text) {
  return {
      {"changes", {{uri, {{{"range", LspRangeGet(doc, 0, doc.text.size())}, {"newText", text}}}}}}};
}

// Whether a code action of LSP_ACTION_KIND is among the kinds asked for:
// no kinds named, or one of them is the kind or a kind that holds it.
bool LspKindIsAsked(const LspJson &params) {
  const LspJson none;
  const LspJson &context = params.contains("context") ? params["context"] : none;
  if (!context.is_object() || !context.contains("only")) return true;
  const std::string kind = LSP_ACTION_KIND;
  for (const LspJson &only : context.at("only")) {
    const std::string k = only.get<std::string>();
    if (k.empty() || kind == k || kind.compare(0, k.size() + 1, k + ".") == 0) return true;
  }
  return false;
}

}  // namespace

void LspBasicInit() { BasicHost = LspHost; }

// A document is open only once all of it came: one without a text or a
// version is none.
LspJson LspDidOpen(const LspJson &params) {
  const LspJson &item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  const std::int64_t version = item.at("version").get<std::int64_t>();
  std::string text = item.at("text").get<std::string>();
  LspDocument &doc = Lsp.documents[uri];
  doc.version = version;
  LspDocumentSet(&doc, std::move(text));
  LspDiagnosticsSend(uri, doc);
  return nullptr;
}

// Full changes and changes of a range alike, in order; a change of a
// version that is not newer than the document's is old, and left out.
LspJson LspDidChange(const LspJson &params) {
  std::string uri;
  LspDocument *doc = LspDocumentFind(params, &uri);
  if (doc == nullptr) throw LspError{LSP_INVALID_PARAMS, "the document is not open: " + uri};
  const std::int64_t version = params.at("textDocument").at("version").get<std::int64_t>();
  if (version <= doc->version) {
    throw LspError{LSP_INVALID_PARAMS, "version " + std::to_string(version) + " of " + uri +
                                           " is not newer than " + std::to_string(doc->version)};
  }
  std::string text = doc->text;
  for (const LspJson &change : params.at("contentChanges")) {
    if (!change.contains("range")) {
      text = change.at("text").get<std::string>();
      continue;
    }
    LspDocument now;
    LspDocumentSet(&now, text);
    const LspJson &range = change.at("range");
    const std::size_t from = LspOffsetGet(now, range.at("start"));
    const std::size_t to = std::max(from, LspOffsetGet(now, range.at("end")));
    text.replace(from, to - from, change.at("text").get<std::string>());
  }
  doc->version = version;
  LspDocumentSet(doc, std::move(text));
  LspDiagnosticsSend(uri, *doc);
  return nullptr;
}

LspJson LspDidClose(const LspJson &params) {
  std::string uri;
  if (LspDocumentFind(params, &uri) == nullptr) return nullptr;
  Lsp.documents.erase(uri);
  LspNotify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", LspJson::array()}});
  return nullptr;
}

LspJson LspHover(const LspJson &params) {
  const LspDocument &doc = LspDocumentGet(params);
  const std::size_t offset = LspOffsetGet(doc, params.at("position"));
  int start = 0;
  int len = 0;
  int keyword = -1;
  if (BasicListGetToken(static_cast<int>(offset), &start, &len, &keyword) && keyword >= 0) {
    return {{"contents",
             {{"kind", "plaintext"},
              {"value", std::string(BasicKeywordGetName(keyword)) + ": " +
                            BasicKeywordGetSentence(keyword)}}},
            {"range", LspRangeGet(doc, static_cast<std::size_t>(start),
                                  static_cast<std::size_t>(start + len))}};
  }
  const int k = LspLineFindAtRow(doc, LspRowGet(doc, offset));
  if (k < 0) return nullptr;
  const std::string code = LspLineCodeGet(k);
  if (code.empty()) return nullptr;
  int at = 0;
  BasicListGetLine(k, &at, &len);
  return {{"contents", {{"kind", "plaintext"}, {"value", code}}},
          {"range",
           LspRangeGet(doc, static_cast<std::size_t>(at), static_cast<std::size_t>(at + len))}};
}

LspJson LspDefinition(const LspJson &params) {
  std::string uri;
  const LspDocument &doc = LspDocumentGet(params, &uri);
  const int k = LspLineFind(LspNumberGetAt(LspOffsetGet(doc, params.at("position"))));
  if (k < 0) return nullptr;
  return LspLocationGet(uri, LspLineNumberRangeGet(doc, k));
}

LspJson LspReferences(const LspJson &params) {
  std::string uri;
  const LspDocument &doc = LspDocumentGet(params, &uri);
  const int number = LspNumberGetAt(LspOffsetGet(doc, params.at("position")));
  LspJson list = LspJson::array();
  if (number < 0) return list;
  const LspJson none;
  const LspJson &context = params.contains("context") ? params["context"] : none;
  const int k = LspLineFind(number);
  if (k >= 0 && context.is_object() && context.value("includeDeclaration", false)) {
    list.push_back(LspLocationGet(uri, LspLineNumberRangeGet(doc, k)));
  }
  for (int i = 0; i < BasicListGetJumpCnt(); i++) {
    int at = 0;
    int len = 0;
    if (BasicListGetJump(i, &at, &len) == number) {
      list.push_back(LspLocationGet(
          uri, LspRangeGet(doc, static_cast<std::size_t>(at), static_cast<std::size_t>(at + len))));
    }
  }
  return list;
}

// The numbered lines, each a symbol named by its number as written, with
// the rest of its first row as its detail.
LspJson LspDocumentSymbol(const LspJson &params) {
  std::string uri;
  const LspDocument &doc = LspDocumentGet(params, &uri);
  constexpr int LSP_SYMBOL_NUMBER = 16;
  constexpr std::size_t LSP_DETAIL_MAX = 60;  // bytes of the row shown
  LspJson list = LspJson::array();
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    int offset = 0;
    int len = 0;
    BasicListGetLine(k, &offset, &len);
    const std::size_t at = static_cast<std::size_t>(offset);
    const std::size_t numberLen = static_cast<std::size_t>(BasicListGetTokenLen(offset));
    // The rest of the first row, without the blanks around it, cut before
    // a character that would pass the most.
    std::size_t from = at + numberLen;
    std::size_t to =
        std::min(at + static_cast<std::size_t>(len), LspRowGetEnd(doc, LspRowGet(doc, at)));
    while (from < to && (doc.text[from] == ' ' || doc.text[from] == '\t')) from++;
    while (to > from && (doc.text[to - 1] == ' ' || doc.text[to - 1] == '\t')) to--;
    if (to - from > LSP_DETAIL_MAX) {
      to = from + LSP_DETAIL_MAX;
      while (to > from && (static_cast<unsigned char>(doc.text[to]) & 0xC0) == 0x80) to--;
    }
    const std::string name = doc.text.substr(at, numberLen);
    const std::string detail = doc.text.substr(from, to - from);
    const LspJson range = LspRangeGet(doc, at, at + static_cast<std::size_t>(len));
    if (Lsp.symbolHierarchy) {
      list.push_back({{"name", name},
                      {"detail", detail},
                      {"kind", LSP_SYMBOL_NUMBER},
                      {"range", range},
                      {"selectionRange", LspRangeGet(doc, at, at + numberLen)}});
    } else {
      list.push_back({{"name", name + " " + detail},
                      {"kind", LSP_SYMBOL_NUMBER},
                      {"location", LspLocationGet(uri, range)}});
    }
  }
  return list;
}

// "Renumber the program": the whole document renumbered; when the facade
// refuses, the action is disabled with the reason (for a client that shows
// one), or else runs the command, which shows the reason as a message.
LspJson LspCodeAction(const LspJson &params) {
  std::string uri;
  const LspDocument &doc = LspDocumentGet(params, &uri);
  LspJson list = LspJson::array();
  if (!LspKindIsAsked(params)) return list;
  std::string text;
  std::string reason;
  LspJson action = {{"title", LSP_RENUMBER_TITLE}, {"kind", LSP_ACTION_KIND}};
  if (LspRenumber(doc, &text, &reason)) {
    action["edit"] = LspWholeEditGet(uri, doc, text);
  } else if (Lsp.disabledSupport) {
    action["disabled"] = {{"reason", reason}};
  } else {
    action["command"] = {
        {"title", LSP_RENUMBER_TITLE}, {"command", LSP_COMMAND_RENUMBER}, {"arguments", {uri}}};
  }
  list.push_back(std::move(action));
  return list;
}

// basic.renumber URI: renumbers the document through the client
// (workspace/applyEdit), or shows why it can't.
LspJson LspExecuteCommand(const LspJson &params) {
  const std::string command = params.at("command").get<std::string>();
  if (command != LSP_COMMAND_RENUMBER) {
    throw LspError{LSP_INVALID_PARAMS, "invalid params: unknown command " + command};
  }
  const std::string uri = params.at("arguments").at(0).get<std::string>();
  const auto it = Lsp.documents.find(uri);
  if (it == Lsp.documents.end())
    throw LspError{LSP_INVALID_PARAMS, "invalid params: the document is not open"};
  std::string text;
  std::string reason;
  if (LspRenumber(it->second, &text, &reason)) {
    LspRequestSend("workspace/applyEdit", {{"label", LSP_RENUMBER_TITLE},
                                           {"edit", LspWholeEditGet(uri, it->second, text)}});
  } else {
    LspNotify("window/showMessage", {{"type", 2}, {"message", reason}});
  }
  return nullptr;
}
