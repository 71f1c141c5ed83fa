// Fuzz target: the language server's handling of the client's stream
// (lsp/lsp.h), framing and JSON, over arbitrary bytes. The first byte of
// the input chooses how the rest is fed: whether an initialize and the
// open of a short program come first (so that the methods are reached,
// not only the refusals before initialize), and the size of the pieces the
// stream is cut into. The rest is the stream.
//
// The server must answer in whole messages, each a Content-Length header
// and a body of JSON-RPC 2.0, and its answers must not depend on how the
// stream was cut: the same stream fed whole gives the same messages.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "check.h"
#include "lsp/lsp.h"

namespace {

std::string FuzzFrame(const std::string &body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string FuzzStart =
    FuzzFrame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{)"
              R"("general":{"positionEncodings":["utf-8"]}}}})") +
    FuzzFrame(
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///f.bas","version":1,"text":"10 PRINT \"\u00e9\", X\n20 GOTO 10\n"}}})");

// Every message of `out` whole and JSON-RPC 2.0.
void FuzzCheckOut(const std::string &out) {
  std::size_t at = 0;
  while (at < out.size()) {
    constexpr const char header[] = "Content-Length: ";
    BASIC_ASSERT(out.compare(at, sizeof header - 1, header) == 0);
    std::size_t end = 0;
    const std::size_t length = std::stoul(out.substr(at + sizeof header - 1), &end);
    at += sizeof header - 1 + end;
    BASIC_ASSERT(out.compare(at, 4, "\r\n\r\n") == 0);
    at += 4;
    BASIC_ASSERT(at + length <= out.size());
    const nlohmann::json message = nlohmann::json::parse(out.substr(at, length));
    BASIC_ASSERT(message.is_object() && message.at("jsonrpc") == "2.0");
    at += length;
  }
}

// The server's messages for `stream` fed in pieces of `piece` bytes (0:
// whole).
std::string FuzzRun(const std::string &stream, std::size_t piece) {
  LspInit(0);
  for (std::size_t at = 0; at < stream.size() && !LspIsOver();) {
    const std::size_t n = piece == 0 ? stream.size() - at : std::min(piece, stream.size() - at);
    LspFeed(stream.data() + at, n);
    at += n;
  }
  return LspOut();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  std::string stream = (choice & 1) ? FuzzStart : std::string();
  stream.append(reinterpret_cast<const char *>(data) + 1, size - 1);
  const std::string pieces = FuzzRun(stream, 1 + (choice >> 1));
  FuzzCheckOut(pieces);
  const std::string whole = FuzzRun(stream, 0);
  BASIC_ASSERT(pieces == whole);
  return 0;
}
