// The warnings of a compiled program (basic_warn.h).
//
// One run of the scanner over the text notes, token by token, what the
// warnings need: the numbered lines and the targets of GOTO and GOSUB (in
// the tables of the look, basic_look.h, which the renumbering reads too),
// every name with its first read, its first use with an index and its
// DIMs, the FORs still waiting for their NEXT and where the THEN or ELSE
// part that the scan is in begins. What can only be told at the end of
// the text (a name never given a value, a line that never came, a FOR that
// no NEXT closed) is told then, and the warnings are put in the order of
// the text.
#include "basic_warn.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basic_look.h"
#include "re2c.h"
#include "vsm_record.h"

namespace {

// The bounds of the tables follow from the code buffer: a compiled program
// has at most VSM_CODE_SIZE words of code, and every name token emits two
// of them (a push and its operand), and a FOR nine at the least (the
// pushes of its start, its variable and its limit, OP_FORINIT, OP_FOR and
// its operand). Every warning but the one at the end of the text stands at
// a token of its own that emits code.
constexpr int BASIC_WARN_NAMES = VSM_CODE_SIZE / 2;
constexpr int BASIC_WARN_FORS = VSM_CODE_SIZE / 9;
constexpr int BASIC_WARN_ITEMS = VSM_CODE_SIZE + 1;
static_assert(BASIC_WARN_NAMES <= INT16_MAX, "a name's entry fits a short");

struct BasicWarnName {
  const char *text;  // its first occurrence
  int len;
  const char *readAt;       // its first read as a scalar, or nullptr
  const char *indexAt;      // its first use with an index, or nullptr
  const char *dimScalarAt;  // the name in its first DIM of the size 1, or nullptr
  bool given;               // assigned, a FOR's variable, or named by a DIM
  bool dimArray;            // a DIM of another size (or a computed one) creates the array
};

struct BasicWarnItem {
  const char *at;
  int kind;
  int value;    // the line it names; for the end of the text the rows left
  int name;     // its name's entry, or -1
  int near;     // the entry of the name it may have meant, or -1
  bool inElse;  // a NEXT's part is an ELSE part
};

struct BasicWarnFor {
  const char *at;  // the FOR
  std::uint16_t line;
};

struct BasicWarnRecord {
  int found;
  int cnt;
  BasicWarnItem items[BASIC_WARN_ITEMS];
  int nameCnt;
  BasicWarnName names[BASIC_WARN_NAMES];
  int forCnt;
  BasicWarnFor fors[BASIC_WARN_FORS];
  // The THEN or ELSE that begins the innermost part the scan is in, or
  // nullptr outside every part. An IF ends its line, so the parts of a line
  // nest, and the innermost begins at the last THEN or ELSE: an ELSE ends
  // the parts within its IF's THEN part, and the ELSE part begins there.
  const char *partAt;
  bool partElse;  // that part is an ELSE part
};

BasicWarnRecord BasicWarn;

// Adds `entry` to `table`, of which `cnt` entries are in use, unless it is
// full (no compiled program fills one).
template <typename T, int N>
void BasicWarnPush(T (&table)[N], int *cnt, const T &entry) {
  if (*cnt < N) table[(*cnt)++] = entry;
}

void BasicWarnAdd(const char *at, int kind, int value, int name = -1, int near = -1,
                  bool inElse = false) {
  BasicWarnPush(BasicWarn.items, &BasicWarn.cnt,
                BasicWarnItem{at, kind, value, name, near, inElse});
}

// ---------------------------------------------------------------------------
// What the scan notes.

// The entry of the name of `t`, made at its first occurrence: the entries
// are in the order of the text.
BasicWarnName *BasicWarnNameGet(const BasicLookToken &t) {
  for (int i = 0; i < BasicWarn.nameCnt; i++) {
    BasicWarnName &name = BasicWarn.names[i];
    if (name.len == t.len && std::memcmp(name.text, t.at, static_cast<std::size_t>(t.len)) == 0) {
      return &name;
    }
  }
  if (BasicWarn.nameCnt == BASIC_WARN_NAMES) return nullptr;
  BasicWarnName &name = BasicWarn.names[BasicWarn.nameCnt++];
  name = BasicWarnName{};
  name.text = t.at;
  name.len = t.len;
  return &name;
}

inline void BasicWarnFirst(const char **first, const char *at) {
  if (*first == nullptr) *first = at;
}

// A name where it stands: `opens` a statement, is the variable of a FOR,
// or is the name of a DIM.
void BasicWarnNameNote(const BasicLookToken &t, bool opens, bool forVar, bool dimName) {
  BasicWarnName *name = BasicWarnNameGet(t);
  if (name == nullptr) return;
  if (forVar) {
    name->given = true;
  } else if (dimName) {
    name->given = true;
    BasicLookToken size{};
    const int follow = BasicLookConstPeek(1, &size);
    if ((BasicLookIsStatementEnd(follow) || follow == TK_COMMA) && size.value == 1) {
      BasicWarnFirst(&name->dimScalarAt, t.at);
    } else {
      name->dimArray = true;
    }
  } else {
    const int next = BasicLookPeek();
    if (opens && next == TK_EQ) {
      name->given = true;
    } else if (next == TK_LPAREN) {
      BasicWarnFirst(&name->indexAt, t.at);
    } else {
      BasicWarnFirst(&name->readAt, t.at);
    }
  }
}

// A NEXT closes the newest FOR; standing in a THEN or ELSE part that a FOR
// from before the part waits in, it closes that FOR only when the part
// runs: a THEN part when the condition holds, an ELSE part when it fails.
void BasicWarnNextNote(const BasicLookToken &t) {
  if (BasicWarn.forCnt == 0) return;
  const BasicWarnFor &loop = BasicWarn.fors[--BasicWarn.forCnt];
  if (BasicWarn.partAt != nullptr && loop.at < BasicWarn.partAt) {
    BasicWarnAdd(t.at, BASIC_WARN_NEXT_IN_IF, loop.line, -1, -1, BasicWarn.partElse);
  }
}

// The rows from the one that holds `at` to the end of the text that hold
// more than blanks; that row is one of them.
int BasicWarnRowsLeft(const char *at) {
  int rows = 1;
  for (const char *p = at; (p = static_cast<const char *>(std::memchr(
                                p, '\n', static_cast<std::size_t>(yyend - p)))) != nullptr;) {
    p++;
    for (const char *q = p; q < yyend && *q != '\n'; q++) {
      if (*q != ' ' && *q != '\t' && *q != '\r') {
        rows++;
        break;
      }
    }
  }
  return rows;
}

// The scan, up to the end of the text.
void BasicWarnScan() {
  Re2cInit(yystart, static_cast<std::size_t>(yyend - yystart));
  bool rowStart = true;    // the token opens a row: a line's number, or a line feed
  bool stmtStart = false;  // the token opens a statement
  bool forVar = false;     // the token follows FOR
  bool dim = false;        // the token stands in a DIM statement
  int depth = 0;           // the parentheses open in the statement
  std::uint16_t line = 0;
  int before = TK_EOF;  // the token before
  BasicLookToken t;
  for (BasicLookNext(&t); t.code != TK_EOF; before = t.code, BasicLookNext(&t)) {
    const bool opens = stmtStart;
    const bool isForVar = forVar;
    const bool first = rowStart;
    stmtStart = forVar = rowStart = false;
    switch (t.code) {
      case TK_LF:
        rowStart = true;
        dim = false;
        depth = 0;
        BasicWarn.partAt = nullptr;
        break;
      case TK_NUMBER:
        if (!first) break;
        if (const int cnt = BasicLookGetLineCnt();
            cnt > 0 && BasicLookGetLine(cnt - 1).number == t.value) {
          BasicWarnAdd(t.at, BASIC_WARN_LINE_AGAIN, t.value);
        }
        BasicLookLineAdd(t);
        line = t.value;
        stmtStart = true;
        break;
      case TK_THEN:
        BasicWarn.partAt = t.at;
        BasicWarn.partElse = false;
        stmtStart = true;
        break;
      case TK_ELSE:  // the end of a statement, and a part begins
        BasicWarn.partAt = t.at;
        BasicWarn.partElse = true;
        [[fallthrough]];
      case TK_COLON:
        stmtStart = true;
        dim = false;
        depth = 0;
        break;
      case TK_GOTO:
        BasicLookJumpAdd(before == TK_THEN   ? BASIC_LOOK_THEN_GOTO
                         : before == TK_ELSE ? BASIC_LOOK_ELSE_GOTO
                                             : BASIC_LOOK_GOTO);
        break;
      case TK_GOSUB:
        BasicLookJumpAdd(BASIC_LOOK_GOSUB);
        break;
      case TK_FOR:
        BasicWarnPush(BasicWarn.fors, &BasicWarn.forCnt, BasicWarnFor{t.at, line});
        forVar = true;
        break;
      case TK_NEXT:
        BasicWarnNextNote(t);
        break;
      case TK_DIM:
        dim = true;
        break;
      case TK_LPAREN:
        depth++;
        break;
      case TK_RPAREN:
        depth--;
        break;
      case TK_IDENT:
        BasicWarnNameNote(t, opens, isForVar, dim && depth == 0);
        break;
      default:
        break;
    }
  }
  if (t.at < yyend) BasicWarnAdd(t.at, BASIC_WARN_TEXT_END, BasicWarnRowsLeft(t.at));
}

// The name given a value that a name never given one may have meant: the
// nearest, and of those the first in the text; -1 when none is near.
int BasicWarnNearGet(const BasicWarnName &name) {
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < BasicWarn.nameCnt; i++) {
    const BasicWarnName &other = BasicWarn.names[i];
    if (!other.given) continue;
    const int d = BasicWordGetNear(name.text, name.len, other.text, other.len);
    if (d >= 0 && (best < 0 || d < bestDistance)) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// What the end of the text tells: the names, the targets and the FORs.
void BasicWarnEndNote() {
  for (int i = 0; i < BasicWarn.nameCnt; i++) {
    const BasicWarnName &name = BasicWarn.names[i];
    if (name.indexAt != nullptr && !name.dimArray) {
      if (name.dimScalarAt != nullptr) {
        BasicWarnAdd(name.dimScalarAt, BASIC_WARN_DIM_SCALAR, 0, i);
      } else {
        BasicWarnAdd(name.indexAt, BASIC_WARN_NO_DIM, 0, i);
      }
    }
    if (name.readAt != nullptr && !name.given) {
      BasicWarnAdd(name.readAt, BASIC_WARN_NO_VALUE, 0, i, BasicWarnNearGet(name));
    }
  }
  for (int i = 0; i < BasicLookGetJumpCnt(); i++) {
    const BasicLookJump &jump = BasicLookGetJump(i);
    int k = -1;
    const int reach = BasicLookGetReach(i, &k);
    if (reach == BASIC_LOOK_NO_LINE) BasicWarnAdd(jump.at, BASIC_WARN_NO_LINE, jump.line);
    if (reach == BASIC_LOOK_PAST_TABLE) BasicWarnAdd(jump.at, BASIC_WARN_PAST_TABLE, jump.line);
  }
  for (int i = 0; i < BasicWarn.forCnt; i++) {
    BasicWarnAdd(BasicWarn.fors[i].at, BASIC_WARN_FOR_OPEN, 0);
  }
}

void BasicWarnFind() {
  if (BasicWarn.found) return;
  BasicWarn.found = 1;
  BasicWarnScan();
  BasicWarnEndNote();
  std::sort(BasicWarn.items, BasicWarn.items + BasicWarn.cnt,
            [](const BasicWarnItem &a, const BasicWarnItem &b) { return a.at < b.at; });
}

// The character that ends the text, as the text shows it: '#', '\0',
// '\x80'.
void BasicWarnCharGet(char *out, std::size_t size, unsigned char c) {
  if (c == 0) {
    std::snprintf(out, size, "'\\0'");
  } else if (c == '\'' || c == '\\') {
    std::snprintf(out, size, "'\\%c'", c);
  } else if (c > 32 && c < 127) {
    std::snprintf(out, size, "'%c'", c);
  } else {
    std::snprintf(out, size, "'\\x%02X'", c);
  }
}

}  // namespace

void BasicWarnInit() {
  BasicWarn.found = 0;
  BasicWarn.cnt = BasicWarn.nameCnt = BasicWarn.forCnt = 0;
  BasicWarn.partAt = nullptr;
  BasicLookInit();
}

int BasicWarnGetCnt() {
  BasicWarnFind();
  return BasicWarn.cnt;
}

int BasicWarnGetKind(int i) {
  BasicWarnFind();
  return BasicWarn.items[i].kind;
}

const char *BasicWarnGetAt(int i) {
  BasicWarnFind();
  return BasicWarn.items[i].at;
}

int BasicWarnGetText(int i, char *out, int size) {
  if (size <= 0) return 0;
  BasicWarnFind();
  const BasicWarnItem &item = BasicWarn.items[i];
  const BasicWarnName *name = item.name >= 0 ? &BasicWarn.names[item.name] : nullptr;
  const std::size_t room = static_cast<std::size_t>(size);
  int len = 0;
  switch (item.kind) {
    case BASIC_WARN_TEXT_END: {
      const unsigned char c = static_cast<unsigned char>(*item.at);
      char shown[8];
      BasicWarnCharGet(shown, sizeof shown, c);
      char rows[48];
      if (item.value == 1) {
        std::snprintf(rows, sizeof rows, "this row is not read");
      } else {
        std::snprintf(rows, sizeof rows, "the last %d rows are not read", item.value);
      }
      len = c == '"' ? std::snprintf(out, room,
                                     "the program ends here: '\"' opens a string that is never "
                                     "closed, so %s",
                                     rows)
                     : std::snprintf(out, room, "the program ends here: %s begins no word, so %s",
                                     shown, rows);
      break;
    }
    case BASIC_WARN_NO_DIM:
      len = std::snprintf(out, room,
                          "no DIM creates the array '%.*s': its elements read 0 (the only "
                          "function is RND)",
                          name->len, name->text);
      break;
    case BASIC_WARN_DIM_SCALAR:
      len = std::snprintf(out, room, "DIM %.*s(1) makes the scalar %.*s, not an array", name->len,
                          name->text, name->len, name->text);
      break;
    case BASIC_WARN_NO_VALUE:
      if (item.near >= 0) {
        const BasicWarnName &near = BasicWarn.names[item.near];
        len = std::snprintf(out, room,
                            "'%.*s' is never given a value: it reads 0 (did you mean '%.*s'?)",
                            name->len, name->text, near.len, near.text);
      } else {
        len = std::snprintf(out, room, "'%.*s' is never given a value: it reads 0", name->len,
                            name->text);
      }
      break;
    case BASIC_WARN_NO_LINE:
    case BASIC_WARN_PAST_TABLE:
      return BasicLookReachText(
          item.kind == BASIC_WARN_NO_LINE ? BASIC_LOOK_NO_LINE : BASIC_LOOK_PAST_TABLE, 0,
          static_cast<std::uint16_t>(item.value), out, size);
    case BASIC_WARN_FOR_OPEN:
      len = std::snprintf(out, room, "this FOR has no NEXT");
      break;
    case BASIC_WARN_NEXT_IN_IF:  // an ELSE part runs when the condition fails
      len = std::snprintf(out, room,
                          "this NEXT closes the FOR of line %d only when the condition %s; "
                          "when it %s, the loop does not go round",
                          item.value, item.inElse ? "fails" : "holds",
                          item.inElse ? "holds" : "fails");
      break;
    default:  // BASIC_WARN_LINE_AGAIN
      len = std::snprintf(out, room, "line %d again: GOTO %d and GOSUB %d reach the first",
                          item.value, item.value, item.value);
      break;
  }
  return len < size ? len : size - 1;
}

int BasicWordGetDistance(const char *a, int aLen, const char *b, int bLen) {
  // Three rows of the table of distances between the prefixes of a and b:
  // the one being filled and the two above it, which a swap looks back to.
  int rows[3][RE2C_TEXT_MAX + 1];
  if (aLen > RE2C_TEXT_MAX) aLen = RE2C_TEXT_MAX;
  if (bLen > RE2C_TEXT_MAX) bLen = RE2C_TEXT_MAX;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (int j = 0; j <= bLen; j++) rows[0][j] = j;
  for (int i = 1; i <= aLen; i++) {
    int *row = rows[i % 3];
    const int *above = rows[(i - 1) % 3];
    const int *twoAbove = rows[(i + 1) % 3];
    row[0] = i;
    for (int j = 1; j <= bLen; j++) {
      const int replace = above[j - 1] + (upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1);
      int best = std::min({replace, above[j] + 1, row[j - 1] + 1});
      if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) &&
          upper(a[i - 2]) == upper(b[j - 1])) {
        best = std::min(best, twoAbove[j - 2] + 1);
      }
      row[j] = best;
    }
  }
  return rows[aLen % 3][bLen];
}

int BasicWordGetNear(const char *a, int aLen, const char *b, int bLen) {
  const int d = BasicWordGetDistance(a, aLen, b, bLen);
  if (d == 0) return 0;
  if (aLen < 3 || bLen < 3) return -1;
  return d <= (aLen >= 6 ? 2 : 1) ? d : -1;
}
