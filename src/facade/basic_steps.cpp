// The compiler's steps (see basic_steps.h): the parser's moves, watched
// through BisonWatch, turned into lines.
#include "basic_steps.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "bison.h"
#include "bison_grammar.h"
#include "check.h"
#include "re2c.h"
#include "vsm.h"
#include "vsm_list.h"

namespace {

// A token's text escaped (four bytes a byte at the most), the state stack,
// and what surrounds them.
constexpr int BASIC_STEP_LINE = 4 * 4096 + 8 * BISON_STACK_SIZE;

struct BasicStepsRecord {
  void (*step)(const BasicStep *step);
  // Where the rows were counted up to: the first byte not yet looked at,
  // its row and the first byte of that row.
  const char *at;
  int row;
  const char *rowStart;
  // The token pulled last: its code, first byte and length.
  int token;
  const char *tokenAt;
  int tokenLen;
  int patched;  // the placeholder the running action filled, -1 for none
  // The symbol each entry of the parse stack was entered by: the states
  // below the top stay as they were at each move, so only the top changes.
  std::int16_t symbols[BISON_STACK_SIZE];
  char line[BASIC_STEP_LINE];
};

BasicStepsRecord BasicSteps;

// A line built piece by piece, cut off where the buffer ends.
struct BasicStepLine {
  int len;
  void Add(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

void BasicStepLine::Add(const char *format, ...) {
  const int room = BASIC_STEP_LINE - len;
  if (room <= 1) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(BasicSteps.line + len, static_cast<std::size_t>(room), format, args);
  va_end(args);
  if (n > 0) len = n < room ? len + n : BASIC_STEP_LINE - 1;
}

void BasicStepHand(BasicStep *step) {
  step->line = BasicSteps.line;
  BasicSteps.step(step);
}

// The name of a token as the steps show it.
const char *BasicStepTokenName(int token) {
  return token == TK_EOF ? "END_OF_INPUT" : Re2cTokenName(token);
}

// " TEXT" for a token that has a text.
void BasicStepTextAdd(BasicStepLine *line) {
  const int token = BasicSteps.token;
  if (token != TK_NUMBER && token != TK_IDENT && token != TK_STRING && token != TK_OVERFLOW) return;
  line->Add(" ");
  line->len += VsmListEscape(BasicSteps.line + line->len, BASIC_STEP_LINE - line->len,
                             BasicSteps.tokenAt, BasicSteps.tokenLen);
}

// " | 0 3 9": the state stack, bottom first.
void BasicStepStatesAdd(BasicStepLine *line, const std::int16_t *states, int cnt) {
  line->Add(" |");
  for (int i = 0; i < cnt; i++) line->Add(" %d", states[i]);
}

// The stack after a shift or a reduction, whose top was entered by `symbol`.
void BasicStepStack(BasicStep *step, const std::int16_t *states, int cnt, int symbol) {
  BASIC_ASSERT(cnt >= 1 && cnt <= BISON_STACK_SIZE);
  BasicSteps.symbols[0] = -1;
  if (cnt > 1) BasicSteps.symbols[cnt - 1] = static_cast<std::int16_t>(symbol);
  step->states = states;
  step->symbols = BasicSteps.symbols;
  step->stackCnt = cnt;
}

// The place of the token pulled last.
void BasicStepPlace(BasicStep *step) {
  step->token = BasicSteps.token;
  step->len = BasicSteps.tokenLen;
  step->place.offset = static_cast<int>(BasicSteps.tokenAt - yystart);
  step->place.row = BasicSteps.row;
  step->place.col = static_cast<int>(BasicSteps.tokenAt - BasicSteps.rowStart) + 1;
}

void BasicStepToken(int token) {
  // The rows up to the token's first byte: tokens come in the order of the
  // text, so every byte is looked at once.
  for (; BasicSteps.at < yyold; BasicSteps.at++) {
    if (*BasicSteps.at == '\n') {
      BasicSteps.row++;
      BasicSteps.rowStart = BasicSteps.at + 1;
    }
  }
  BasicSteps.token = token;
  BasicSteps.tokenAt = yyold;
  BasicSteps.tokenLen = static_cast<int>(yyin - yyold);
  BasicStep step{};
  step.kind = BASIC_STEP_TOKEN;
  BasicStepPlace(&step);
  BasicStepLine line{0};
  line.Add("%d:%d %s", step.place.row, step.place.col, BasicStepTokenName(token));
  BasicStepTextAdd(&line);
  BasicStepHand(&step);
}

void BasicStepShift(int token, const std::int16_t *states, int cnt) {
  BasicStep step{};
  step.kind = BASIC_STEP_SHIFT;
  BasicStepPlace(&step);
  step.token = token;
  BasicStepStack(&step, states, cnt, token);
  BasicStepLine line{0};
  line.Add("shift %s", BasicStepTokenName(token));
  BasicStepTextAdd(&line);
  BasicStepStatesAdd(&line, states, cnt);
  BasicStepHand(&step);
}

void BasicStepPatch(std::uint16_t index) { BasicSteps.patched = index; }

void BasicStepReduce(int rule, const std::int16_t *states, int cnt, int codeFrom) {
  BasicStep step{};
  step.kind = BASIC_STEP_REDUCE;
  step.rule = rule;
  BasicStepStack(&step, states, cnt, BisonRuleTable[rule].lhs);
  BasicStepLine line{0};
  line.Add("reduce %d %s", rule, BisonSymbolName(BisonRuleTable[rule].lhs));
  BasicStepStatesAdd(&line, states, cnt);
  BasicStepHand(&step);
  for (int i = codeFrom; i < VsmCodeGetCnt(); i += VsmListInstrSize(i)) {
    BasicStep emit{};
    emit.kind = BASIC_STEP_EMIT;
    emit.index = i;
    BasicStepLine text{0};
    text.Add("emit ");
    text.len += VsmListInstr(BasicSteps.line + text.len, BASIC_STEP_LINE - text.len, i);
    BasicStepHand(&emit);
  }
  if (BasicSteps.patched >= 0) {
    BasicStep patch{};
    patch.kind = BASIC_STEP_PATCH;
    patch.index = BasicSteps.patched;
    patch.target = Vsm.codeBuf[patch.index];
    BasicStepLine text{0};
    text.Add("patch %d %d", patch.index, patch.target);
    BasicSteps.patched = -1;
    BasicStepHand(&patch);
  }
}

void BasicStepAccept() {
  BasicStep step{};
  step.kind = BASIC_STEP_ACCEPT;
  BasicStepLine{0}.Add("accept");
  BasicStepHand(&step);
}

void BasicStepError(const char *message) {
  BasicStep step{};
  step.kind = BASIC_STEP_ERROR;
  BasicStepLine{0}.Add("%s", message);
  BasicStepHand(&step);
}

constexpr BisonWatchRecord BASIC_STEPS_WATCH = {
    BasicStepToken,  BasicStepShift,  BasicStepPatch,
    BasicStepReduce, BasicStepAccept, BasicStepError,
};

}  // namespace

const char *BasicStepSymbolName(int symbol) {
  if (symbol < 0) return "";
  return BisonIsNt(symbol) ? BisonSymbolName(symbol) : BasicStepTokenName(symbol);
}

void BasicStepsInit() {
  BasicSteps.step = nullptr;
  BisonWatch = nullptr;
}

void BasicStepsSet(void (*step)(const BasicStep *step)) {
  BasicSteps.step = step;
  BisonWatch = step != nullptr ? &BASIC_STEPS_WATCH : nullptr;
  // The scanner stands at the first byte of the first row, past a byte
  // order mark.
  BasicSteps.at = yyin;
  BasicSteps.row = 1;
  BasicSteps.rowStart = yyin;
  BasicSteps.token = TK_EOF;
  BasicSteps.tokenAt = yyin;
  BasicSteps.tokenLen = 0;
  BasicSteps.patched = -1;
}
