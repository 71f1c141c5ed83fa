// The warnings of a compiled program: the mistakes that compile and run
// without a word, found by a second look at the text once the compiler
// has accepted it. They change nothing of what was compiled; the facade
// hands them to the hosts (basic.h: BasicWarningCount, BasicGetWarning).
//
// The look is the scanner's own run over the text again, token by token,
// with the comments skipped as the parser has them skipped; what it keeps
// lives in fixed tables, bounded by what a compiled program can hold.
#pragma once

// What the warnings are about, each with its text ("there is no line 50"):
enum BasicWarnKind : int {
  BASIC_WARN_TEXT_END,    // a character that begins no word ends the text early
  BASIC_WARN_NO_DIM,      // a name used with an index, which no DIM creates as an array
  BASIC_WARN_DIM_SCALAR,  // DIM X(1) makes the scalar X, and X is used with an index
  BASIC_WARN_NO_VALUE,    // a scalar read, never given a value
  BASIC_WARN_NO_LINE,     // a jump to a constant line that does not exist
  BASIC_WARN_PAST_TABLE,  // a jump to a constant line that the line table does not hold
  BASIC_WARN_FOR_OPEN,    // a FOR with no NEXT by the end of the text
  BASIC_WARN_NEXT_IN_IF,  // a NEXT in a THEN or ELSE part that closes a FOR from before it
  BASIC_WARN_LINE_AGAIN,  // a line number equal to the one before it
};

// Forgets the warnings of the last text; BasicInit calls it.
void BasicWarnInit();

// The warnings of the text that BasicParse compiled, found when first
// asked for after BasicInit, in the order of the text. Only for a
// program that compiled: the look relies on the text being one.
int BasicWarnGetCnt();
// Warning i (0 .. BasicWarnGetCnt() - 1): its kind, the byte of the text
// it stands at (a token's first byte), and its text, of which at most
// size - 1 characters and a zero byte are written into `out` (nothing
// when size is 0); returns the number of characters written.
int BasicWarnGetKind(int i);
const char *BasicWarnGetAt(int i);
int BasicWarnGetText(int i, char *out, int size);

// How far apart two words are: the fewest letters to insert, delete or
// replace, or pairs of neighbours to swap, to turn the one into the other,
// letters compared without regard to case. Words of up to 62 characters (RE2C_TEXT_MAX), as the scanner
// keeps them.
int BasicWordGetDistance(const char *a, int aLen, const char *b, int bLen);

// How near the word `b` is to the word `a` written in its place, when it
// may be what was meant: the two differ only in case, or both have 3
// characters or more and `b` is at most 1 edit away from `a`
// (BasicWordGetDistance), 2 when `a` has 6 or more. The distance then
// (0 for a difference of case alone), else -1.
int BasicWordGetNear(const char *a, int aLen, const char *b, int bLen);
