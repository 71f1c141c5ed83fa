// JSON-RPC over the frames: the session's life (initialize, shutdown,
// exit), the table of the methods, and the answers, errors included.
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "basic_version.h"
#include "lsp.h"
#include "lsp_server.h"

LspRecord Lsp;

void LspLog(const char *format, ...) {
  if (!Lsp.log) return;
  std::fputs("basic-lsp: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void LspSend(const LspJson &message) {
  // Texts of the document go out as they came; a byte that is no UTF-8
  // (a text cut inside a character) goes out as U+FFFD.
  const std::string body = message.dump(-1, ' ', false, LspJson::error_handler_t::replace);
  Lsp.out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  Lsp.out += body;
}

void LspNotify(const char *method, LspJson params) {
  LspSend({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void LspRequestSend(const char *method, LspJson params) {
  const std::string id = "basic-lsp-" + std::to_string(++Lsp.requestCnt);
  LspSend({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
}

namespace {

// JSON nested deeper than this is no message of the protocol; the parser
// stops there, so that no value of the server is deeper.
constexpr int LSP_DEPTH_MAX = 64;

void LspResultSend(const LspJson &id, LspJson result) {
  LspSend({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LspErrorSend(const LspJson &id, int code, const std::string &message) {
  LspSend({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// The value at `pointer` in the client's capabilities, `otherwise` where
// there is none (or the capabilities are not shaped as the protocol
// says).
LspJson LspCapabilityGet(const LspJson &params, const char *pointer, LspJson otherwise) {
  try {
    const LspJson::json_pointer at(std::string("/capabilities") + pointer);
    if (params.is_object() && params.contains(at)) return params.at(at);
  } catch (const LspJson::exception &) {
  }
  return otherwise;
}

// initialize: takes what the client offers and says what the server does.
LspJson LspInitialize(const LspJson &params) {
  const LspJson encodings =
      LspCapabilityGet(params, "/general/positionEncodings", LspJson::array());
  Lsp.encoding = LSP_UTF16;
  if (encodings.is_array()) {
    for (const LspJson &e : encodings) {
      if (e == "utf-8") Lsp.encoding = LSP_UTF8;
    }
  }
  Lsp.disabledSupport =
      LspCapabilityGet(params, "/textDocument/codeAction/disabledSupport", false) == true;
  Lsp.symbolHierarchy =
      LspCapabilityGet(params, "/textDocument/documentSymbol/hierarchicalDocumentSymbolSupport",
                       false) == true;
  Lsp.state = LSP_STATE_RUNNING;
  return {
      {"capabilities",
       {
           {"positionEncoding", Lsp.encoding == LSP_UTF8 ? "utf-8" : "utf-16"},
           {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
           {"hoverProvider", true},
           {"definitionProvider", true},
           {"referencesProvider", true},
           {"documentSymbolProvider", true},
           {"codeActionProvider", {{"codeActionKinds", {LSP_ACTION_KIND}}}},
           {"executeCommandProvider", {{"commands", {LSP_COMMAND_RENUMBER}}}},
       }},
      {"serverInfo", {{"name", "basic-lsp"}, {"version", BASIC_VERSION_TEXT}}},
  };
}

LspJson LspShutdown(const LspJson &) {
  Lsp.state = LSP_STATE_SHUT;
  return nullptr;
}

LspJson LspNothing(const LspJson &) { return nullptr; }

struct LspMethod {
  const char *name;
  bool request;  // answered; else a notification
  LspJson (*handle)(const LspJson &params);
};

// Every method the server knows. Notifications that it takes without
// acting on them are here so that they are not logged as unknown.
constexpr LspMethod LspMethods[] = {
    {"initialize", true, LspInitialize},
    {"initialized", false, LspNothing},
    {"shutdown", true, LspShutdown},
    {"textDocument/didOpen", false, LspDidOpen},
    {"textDocument/didChange", false, LspDidChange},
    {"textDocument/didClose", false, LspDidClose},
    {"textDocument/didSave", false, LspNothing},
    {"textDocument/hover", true, LspHover},
    {"textDocument/definition", true, LspDefinition},
    {"textDocument/references", true, LspReferences},
    {"textDocument/documentSymbol", true, LspDocumentSymbol},
    {"textDocument/codeAction", true, LspCodeAction},
    {"workspace/executeCommand", true, LspExecuteCommand},
    {"workspace/didChangeConfiguration", false, LspNothing},
    {"workspace/didChangeWorkspaceFolders", false, LspNothing},
};

const LspMethod *LspMethodFind(const std::string &name) {
  for (const LspMethod &m : LspMethods) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

// Runs a method; a request is answered with its result or its error, a
// notification's error is logged.
void LspMethodRun(const LspMethod &method, const LspJson &id, bool request, const LspJson &params) {
  try {
    LspJson result = method.handle(params);
    if (request) LspResultSend(id, std::move(result));
    return;
  } catch (const LspError &e) {
    if (request) return LspErrorSend(id, e.code, e.message);
    LspLog("%s: %s", method.name, e.message.c_str());
  } catch (const LspJson::exception &e) {
    if (request)
      return LspErrorSend(id, LSP_INVALID_PARAMS, std::string("invalid params: ") + e.what());
    LspLog("%s: invalid params: %s", method.name, e.what());
  } catch (const std::exception &e) {
    if (request) return LspErrorSend(id, LSP_INTERNAL_ERROR, e.what());
    LspLog("%s: %s", method.name, e.what());
  }
}

void LspMessageHandle(const LspJson &message) {
  if (!message.is_object()) {
    return LspErrorSend(nullptr, LSP_INVALID_REQUEST,
                        "invalid request: a message is a JSON object");
  }
  const bool request = message.contains("id");
  const LspJson &id = request ? message["id"] : message;
  if (request && !id.is_string() && !id.is_number_integer() && !id.is_null()) {
    return LspErrorSend(nullptr, LSP_INVALID_REQUEST,
                        "invalid request: an id is a number or a string");
  }
  const LspJson idSent = request ? id : LspJson(nullptr);
  if (!message.contains("jsonrpc") || message["jsonrpc"] != "2.0") {
    return LspErrorSend(idSent, LSP_INVALID_REQUEST, "invalid request: jsonrpc is not \"2.0\"");
  }
  if (!message.contains("method")) {
    // A response to a request of the server's (workspace/applyEdit).
    if (request && (message.contains("result") || message.contains("error"))) return;
    return LspErrorSend(idSent, LSP_INVALID_REQUEST, "invalid request: no method");
  }
  if (!message["method"].is_string()) {
    return LspErrorSend(idSent, LSP_INVALID_REQUEST, "invalid request: the method is no string");
  }
  const std::string name = message["method"].get<std::string>();
  const LspJson none;
  const LspJson &params = message.contains("params") ? message["params"] : none;
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    return LspErrorSend(idSent, LSP_INVALID_REQUEST,
                        "invalid request: params are an object or an array");
  }
  if (name == "exit") {
    Lsp.over = 1;
    Lsp.status = Lsp.state == LSP_STATE_SHUT ? 0 : 1;
    return;
  }
  if (Lsp.state == LSP_STATE_NEW && name != "initialize") {
    if (request)
      LspErrorSend(idSent, LSP_NOT_INITIALIZED, "the server is not initialized: " + name);
    return;  // a notification before initialize is dropped
  }
  if (Lsp.state == LSP_STATE_SHUT) {
    if (request) LspErrorSend(idSent, LSP_INVALID_REQUEST, "the server is shut down: " + name);
    return;
  }
  if (name == "initialize" && Lsp.state != LSP_STATE_NEW) {
    if (request) LspErrorSend(idSent, LSP_INVALID_REQUEST, "initialize came before");
    return;
  }
  const LspMethod *method = LspMethodFind(name);
  if (method == nullptr || method->request != request) {
    if (request) return LspErrorSend(idSent, LSP_METHOD_NOT_FOUND, "unknown method: " + name);
    if (name.compare(0, 2, "$/") != 0) LspLog("ignored the notification %s", name.c_str());
    return;
  }
  LspMethodRun(*method, idSent, request, params);
}

}  // namespace

void LspRpcHandle(const std::string &body) {
  LspJson message;
  bool deep = false;
  try {
    message = LspJson::parse(body, [&deep](int depth, LspJson::parse_event_t, LspJson &) {
      if (depth <= LSP_DEPTH_MAX) return true;
      deep = true;
      return false;
    });
  } catch (const LspJson::parse_error &e) {
    return LspErrorSend(nullptr, LSP_PARSE_ERROR, std::string("parse error: ") + e.what());
  }
  if (deep) {
    return LspErrorSend(nullptr, LSP_INVALID_REQUEST, "invalid request: nested deeper than 64");
  }
  LspMessageHandle(message);
}

void LspInit(int log) {
  Lsp = LspRecord{};
  Lsp.log = log;
  Lsp.status = 1;
  LspFrameInit();
  LspBasicInit();
}

void LspFeed(const char *data, std::size_t size) {
  if (!Lsp.over) LspFrameFeed(data, size);
}

std::string &LspOut() { return Lsp.out; }

int LspIsOver() { return Lsp.over; }

int LspGetStatus() { return Lsp.status; }

void LspInputEnd() {
  if (!Lsp.over) LspLog("the input ended before exit");
}
