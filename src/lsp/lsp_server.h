// The parts of the language server (lsp.h) and what they share: the
// record of the session and its documents, the JSON they exchange
// (nlohmann-json, which nothing outside the server includes), and the
// errors of the protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using LspJson = nlohmann::json;

// The protocol's error codes (JSON-RPC's and the Language Server
// Protocol's own).
inline constexpr int LSP_PARSE_ERROR = -32700;
inline constexpr int LSP_INVALID_REQUEST = -32600;
inline constexpr int LSP_METHOD_NOT_FOUND = -32601;
inline constexpr int LSP_INVALID_PARAMS = -32602;
inline constexpr int LSP_INTERNAL_ERROR = -32603;
inline constexpr int LSP_NOT_INITIALIZED = -32002;

// A request that can't be answered: thrown by a method, it is answered
// with the code and message.
struct LspError {
  int code;
  std::string message;
};

// Where the session is: before initialize, running, after shutdown.
enum LspState : int { LSP_STATE_NEW, LSP_STATE_RUNNING, LSP_STATE_SHUT };

// How the client counts the characters of a position: UTF-16 code units
// (the protocol's default) or bytes of UTF-8 (when the client offers it).
enum LspEncoding : int { LSP_UTF16, LSP_UTF8 };

// An open document: its text as the client has it, with the offsets at
// which its rows begin as the client counts rows (after "\n", "\r\n" and a
// "\r" alone), and the version that the client gave it.
struct LspDocument {
  std::string text;
  std::vector<std::size_t> rows;
  std::int64_t version;
  std::uint64_t generation;  // which text, of all that the server was given, from 1
};

struct LspRecord {
  int log;
  int state;
  int over;    // exit came
  int status;  // the exit status
  int encoding;
  // What the client can take: a code action's reason for being disabled,
  // and document symbols in a hierarchy.
  bool disabledSupport;
  bool symbolHierarchy;
  std::map<std::string, LspDocument> documents;  // by URI
  std::uint64_t generation;                      // the last given to a document's text
  std::uint64_t loaded;                          // the text that the facade compiled last (0: none)
  std::int64_t requestCnt;                       // the requests that the server sent the client
  std::string out;
};

extern LspRecord Lsp;

// A line on standard error, when the server logs; "basic-lsp: " before it.
void LspLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Adds a message for the client, framed, to Lsp.out.
void LspSend(const LspJson &message);
void LspNotify(const char *method, LspJson params);
void LspRequestSend(const char *method, LspJson params);

// lsp_frame.cpp: the stream of bytes, cut into messages.
void LspFrameInit();
void LspFrameFeed(const char *data, std::size_t size);

// lsp_rpc.cpp: one message's body, handled.
void LspRpcHandle(const std::string &body);

// lsp_text.cpp: documents and positions.
// Gives `doc` the text, its rows and a new generation.
void LspDocumentSet(LspDocument *doc, std::string text);
// The document that params.textDocument.uri names; nullptr when it is not
// open. Throws for params without one.
LspDocument *LspDocumentFind(const LspJson &params, std::string *uri = nullptr);
// The byte offset of a position in the client's encoding: a character
// past the end of its row stands for the row's end, a row past the last
// for the end of the text. Throws LspError for one that is no position.
std::size_t LspOffsetGet(const LspDocument &doc, const LspJson &position);
// The position and the range of byte offsets, in the client's encoding.
LspJson LspPositionGet(const LspDocument &doc, std::size_t offset);
LspJson LspRangeGet(const LspDocument &doc, std::size_t from, std::size_t to);
// The row (from 0) that holds the byte `offset`, and the offset just past
// the last character of a row, its line end left out.
std::size_t LspRowGet(const LspDocument &doc, std::size_t offset);
std::size_t LspRowGetEnd(const LspDocument &doc, std::size_t row);
// The bytes of the character that begins at `offset`, 1 to 4; 0 at a row's
// end and at the end of the text.
std::size_t LspCharGetLen(const LspDocument &doc, std::size_t offset);

// lsp_basic.cpp: what the facade knows of a document. The methods of the
// protocol, each taking its params; a notification's result is nothing.
void LspBasicInit();
LspJson LspDidOpen(const LspJson &params);
LspJson LspDidChange(const LspJson &params);
LspJson LspDidClose(const LspJson &params);
LspJson LspHover(const LspJson &params);
LspJson LspDefinition(const LspJson &params);
LspJson LspReferences(const LspJson &params);
LspJson LspDocumentSymbol(const LspJson &params);
LspJson LspCodeAction(const LspJson &params);
LspJson LspExecuteCommand(const LspJson &params);
// The commands that workspace/executeCommand runs, for the capabilities.
inline constexpr const char *LSP_COMMAND_RENUMBER = "basic.renumber";
inline constexpr const char *LSP_ACTION_KIND = "source.renumber";
