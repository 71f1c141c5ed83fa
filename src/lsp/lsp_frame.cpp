// The client's stream cut into messages: each is a header block, lines of
// "Name: value" ended by "\r\n" (a "\n" alone is taken too) and closed by
// an empty line, then a body of exactly Content-Length bytes. Other
// headers than Content-Length (Content-Type) are read past.
//
// A header block that is no such block (a line without a colon, a
// Content-Length that is no number or is too large, or none at all, a
// block that does not end within LSP_HEADER_MAX bytes) is bad framing: the
// server says so on standard error and reads on from the next
// "Content-Length" in the stream, which begins the next message's header
// when the client goes on sending messages.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "lsp_server.h"

namespace {

// The most that the server takes: a header block of 4 KiB, a body of
// 16 MiB, far above any program (the facade's tables hold at most 1000
// words of code).
constexpr std::size_t LSP_HEADER_MAX = 4096;
constexpr std::size_t LSP_BODY_MAX = std::size_t{16} << 20;

constexpr std::string_view LSP_LENGTH_NAME = "Content-Length";

struct LspFrameRecord {
  std::string in;  // the bytes that came, handled up to `at`
  std::size_t at;
  bool lost;           // after bad framing: looking for the next Content-Length
  bool body;           // the header block was read: the body comes
  std::size_t length;  // its length
};

LspFrameRecord LspFrame;

inline char LspLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LspIsName(std::string_view text, std::string_view name) {
  return text.size() == name.size() &&
         std::equal(text.begin(), text.end(), name.begin(),
                    [](char a, char b) { return LspLower(a) == LspLower(b); });
}

std::string_view LspTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Bad framing, found in the header line that begins at `line`: said, and
// the stream is read on from the next Content-Length after that line's
// first byte.
void LspFrameLose(std::size_t line, const char *what) {
  LspLog("bad framing: %s; reading on at the next Content-Length", what);
  LspFrame.lost = true;
  LspFrame.at = line + 1;
}

// Looks for the next Content-Length, in any case; keeps the bytes that may
// begin one when none is there yet.
void LspFrameFind() {
  const std::string &in = LspFrame.in;
  const auto found = std::search(in.begin() + static_cast<std::ptrdiff_t>(LspFrame.at), in.end(),
                                 LSP_LENGTH_NAME.begin(), LSP_LENGTH_NAME.end(),
                                 [](char a, char b) { return LspLower(a) == LspLower(b); });
  if (found != in.end()) {
    LspFrame.at = static_cast<std::size_t>(found - in.begin());
    LspFrame.lost = false;
  } else if (in.size() - LspFrame.at > LSP_LENGTH_NAME.size()) {
    LspFrame.at = in.size() - LSP_LENGTH_NAME.size();
  }
}

// Reads the header block at LspFrame.at when it is all there: 1 when it
// was read (the body comes next) or was bad, 0 when more bytes are needed.
int LspHeaderRead() {
  const std::string &in = LspFrame.in;
  std::size_t length = 0;
  bool lengthSeen = false;
  for (std::size_t line = LspFrame.at;;) {
    const std::size_t lf = in.find('\n', line);
    if (lf == std::string::npos || lf - LspFrame.at >= LSP_HEADER_MAX) {
      if (in.size() - LspFrame.at < LSP_HEADER_MAX) return 0;
      LspFrameLose(line, "a header block longer than 4096 bytes");
      return 1;
    }
    std::string_view text(in.data() + line, lf - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) {
      if (!lengthSeen) {
        LspFrameLose(line, "a header block without Content-Length");
        return 1;
      }
      LspFrame.at = lf + 1;
      LspFrame.body = true;
      LspFrame.length = length;
      return 1;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      LspFrameLose(line, "a header line without a colon");
      return 1;
    }
    if (LspIsName(LspTrim(text.substr(0, colon)), LSP_LENGTH_NAME)) {
      const std::string_view value = LspTrim(text.substr(colon + 1));
      if (lengthSeen) {
        LspFrameLose(line, "a second Content-Length");
        return 1;
      }
      if (value.empty() || value.size() > 9 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        LspFrameLose(line, "a Content-Length that is no number of at most 16 MiB");
        return 1;
      }
      length = 0;
      for (char c : value) length = length * 10 + static_cast<std::size_t>(c - '0');
      if (length > LSP_BODY_MAX) {
        LspFrameLose(line, "a Content-Length that is no number of at most 16 MiB");
        return 1;
      }
      lengthSeen = true;
    }
    line = lf + 1;
  }
}

}  // namespace

void LspFrameInit() { LspFrame = LspFrameRecord{}; }

void LspFrameFeed(const char *data, std::size_t size) {
  if (size > 0) LspFrame.in.append(data, size);
  while (!Lsp.over) {
    if (LspFrame.lost) {
      LspFrameFind();
      if (LspFrame.lost) break;
    } else if (!LspFrame.body) {
      if (!LspHeaderRead()) break;
    } else {
      if (LspFrame.in.size() - LspFrame.at < LspFrame.length) break;
      const std::string body = LspFrame.in.substr(LspFrame.at, LspFrame.length);
      LspFrame.at += LspFrame.length;
      LspFrame.body = false;
      LspRpcHandle(body);
    }
  }
  // What was handled goes, once it is more than what is left.
  if (LspFrame.at > 65536 && LspFrame.at * 2 > LspFrame.in.size()) {
    LspFrame.in.erase(0, LspFrame.at);
    LspFrame.at = 0;
  }
}
