// The open documents and the positions in them. The client counts rows
// after "\n", "\r\n" and a "\r" alone, and the characters of a row in
// UTF-16 code units or in bytes; the facade counts bytes from the start
// of the text. The text is UTF-8, as the client's JSON was.
#include <algorithm>

#include "lsp_server.h"

namespace {

// The UTF-16 code units of the byte `c` of a UTF-8 text: 1 for a byte that
// begins a character of up to 3 bytes, 2 for one that begins a character
// of 4 (a pair of surrogates), 0 for a byte that continues a character.
inline std::size_t LspUnits(unsigned char c) {
  if ((c & 0xC0) == 0x80) return 0;
  return c >= 0xF0 ? 2 : 1;
}

}  // namespace

std::size_t LspRowGetEnd(const LspDocument &doc, std::size_t row) {
  std::size_t end = row + 1 < doc.rows.size() ? doc.rows[row + 1] : doc.text.size();
  const std::size_t start = doc.rows[row];
  if (end > start && doc.text[end - 1] == '\n') end--;
  if (end > start && doc.text[end - 1] == '\r') end--;
  return end;
}

namespace {

std::int64_t LspNumberGet(const LspJson &position, const char *name) {
  const LspJson &value = position.at(name);
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
    throw LspError{LSP_INVALID_PARAMS,
                   std::string("invalid params: a position's ") + name + " is a number from 0"};
  }
  return value.get<std::int64_t>();
}

}  // namespace

void LspDocumentSet(LspDocument *doc, std::string text) {
  doc->text = std::move(text);
  const std::string &t = doc->text;
  doc->rows.assign(1, 0);
  for (std::size_t i = 0; i < t.size(); i++) {
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) {
      doc->rows.push_back(i + 1);
    }
  }
  doc->generation = ++Lsp.generation;
}

LspDocument *LspDocumentFind(const LspJson &params, std::string *uri) {
  const std::string name = params.at("textDocument").at("uri").get<std::string>();
  if (uri != nullptr) *uri = name;
  const auto it = Lsp.documents.find(name);
  return it != Lsp.documents.end() ? &it->second : nullptr;
}

std::size_t LspRowGet(const LspDocument &doc, std::size_t offset) {
  return static_cast<std::size_t>(std::upper_bound(doc.rows.begin(), doc.rows.end(), offset) -
                                  doc.rows.begin()) -
         1;
}

std::size_t LspOffsetGet(const LspDocument &doc, const LspJson &position) {
  if (!position.is_object())
    throw LspError{LSP_INVALID_PARAMS, "invalid params: a position is an object"};
  const std::int64_t line = LspNumberGet(position, "line");
  const std::int64_t character = LspNumberGet(position, "character");
  if (static_cast<std::uint64_t>(line) >= doc.rows.size()) return doc.text.size();
  const std::size_t row = static_cast<std::size_t>(line);
  const std::size_t start = doc.rows[row];
  const std::size_t end = LspRowGetEnd(doc, row);
  std::size_t at = start;
  if (Lsp.encoding == LSP_UTF8) {
    at = start + std::min(static_cast<std::size_t>(character), end - start);
    while (at > start && LspUnits(static_cast<unsigned char>(doc.text[at])) == 0) at--;
    return at;
  }
  // The characters that end before the position's unit.
  std::uint64_t units = 0;
  while (at < end) {
    const std::size_t len = LspCharGetLen(doc, at);
    if (len == 0) break;
    const std::size_t u = LspUnits(static_cast<unsigned char>(doc.text[at]));
    if (units + u > static_cast<std::uint64_t>(character)) break;
    units += u;
    at += len;
  }
  return at;
}

LspJson LspPositionGet(const LspDocument &doc, std::size_t offset) {
  offset = std::min(offset, doc.text.size());
  const std::size_t row = LspRowGet(doc, offset);
  const std::size_t start = doc.rows[row];
  const std::size_t at = std::min(offset, LspRowGetEnd(doc, row));
  std::size_t character = at - start;
  if (Lsp.encoding == LSP_UTF16) {
    character = 0;
    for (std::size_t i = start; i < at; i++)
      character += LspUnits(static_cast<unsigned char>(doc.text[i]));
  }
  return {{"line", row}, {"character", character}};
}

LspJson LspRangeGet(const LspDocument &doc, std::size_t from, std::size_t to) {
  return {{"start", LspPositionGet(doc, from)}, {"end", LspPositionGet(doc, to)}};
}

std::size_t LspCharGetLen(const LspDocument &doc, std::size_t offset) {
  const std::string &t = doc.text;
  if (offset >= t.size() || t[offset] == '\n' || t[offset] == '\r') return 0;
  std::size_t len = 1;
  while (offset + len < t.size() && len < 4 &&
         LspUnits(static_cast<unsigned char>(t[offset + len])) == 0) {
    len++;
  }
  return len;
}
