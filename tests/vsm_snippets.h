// Programs that reach each row of the machine's table of combined steps,
// derived from the table itself: for every row, a program whose code holds
// exactly that row's sequence on one line (the row line), with operand
// values that tell apart the operators of the row's family. Shared by the
// row-proof test and the differential fuzz target, which takes them as
// its seeds.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "vsm_steps.h"

// Operand values: A, B and C are the operands, I an index into R, an array
// of 4 elements holding A, B, C and A + B.
struct VsmSnippetValues {
  const char *a, *b, *c, *i;
};
inline constexpr VsmSnippetValues VsmSnippetValueSets[] = {
    {"5", "5", "5", "1"},              // equal operands; R(1) equals B
    {"3", "7", "2", "3"},              // smaller left; the last element
    {"7", "3", "0 - 2", "4"},          // greater left; the first index outside
    {"0 - 7", "2", "0", "0 - 1"},      // negative left, zero right; -1 outside
    {"32768", "0 - 1", "0 - 1", "0"},  // -32768 / -1 wraps around
    {"7", "0 - 2", "3", "2"},          // 7 MOD -2 is 1
    {"100", "20", "2", "2"},           // 100 / (20 / 2) against 100 * (20 / 2)
    {"5", "0", "0", "1"},              // a zero divisor in every place
};
inline constexpr int VSM_SNIPPET_VALUE_SETS =
    sizeof VsmSnippetValueSets / sizeof VsmSnippetValueSets[0];

// The BASIC text of an operator. A new operator: its text here, and a value
// set above that tells it apart from the others of its kind.
inline const char *VsmSnippetOp(Word op) {
  switch (op) {
    case OP_GT:
      return ">";
    case OP_GE:
      return ">=";
    case OP_LT:
      return "<";
    case OP_LE:
      return "<=";
    case OP_NE:
      return "<>";
    case OP_EQ:
      return "=";
    case OP_PLUS:
      return "+";
    case OP_MINUS:
      return "-";
    case OP_MULT:
      return "*";
    case OP_DIV:
      return "/";
    case OP_MOD:
      return "MOD";
    default:
      return "?";
  }
}

inline std::string VsmSnippetFill(std::string text, Word op1, Word op2) {
  for (std::size_t at; (at = text.find("{1}")) != std::string::npos;)
    text.replace(at, 3, VsmSnippetOp(op1));
  for (std::size_t at; (at = text.find("{2}")) != std::string::npos;)
    text.replace(at, 3, VsmSnippetOp(op2));
  return text;
}

// The statement of each family, with {1} and {2} for its operators; the
// families that take comparisons and arithmetic alike have a form for each.
// Lines 100 on: the row line is 100 unless the family says otherwise; after
// it come the family's own lines, then line 190 prints what ran.
struct VsmSnippetForm {
  const char *family;
  const char *calc;     // the statement (for an arithmetic operator, or any)
  const char *compare;  // for a comparison, where it differs
  const char *after;    // the family's own lines after the row line
  int rowLine;          // the row line when the statement is not on line 100
  const char *before;   // lines before the row line, for rowLine
};
// A new step family: its form here (README, The machine).
inline constexpr VsmSnippetForm VsmSnippetForms[] = {
    {"ASET3", "R(A {1} B) = C", nullptr, "", 100, ""},
    {"ASETX", "R(I) = A {1} B", nullptr, "", 100, ""},
    {"RETURN", "RETURN", nullptr, "", 150, "100 GOSUB 150\n105 GOTO 190\n"},
    {"SET3", "X = A {1} B", nullptr, "", 100, ""},
    {"SET2", "X = (A + 0) {1} B", nullptr, "", 100, ""},
    {"SET1", "X = A", nullptr, "", 100, ""},
    {"IF", "IF A {1} B THEN X = 1", nullptr, "", 100, ""},
    {"IFELEM", "IF R(I) {1} B THEN X = 1", nullptr, "", 100, ""},
    {"ASET", "R(I) = B", nullptr, "", 100, ""},
    {"GOTO", "GOTO 110", nullptr, "105 X = 99\n110 X = X + 1\n", 100, ""},
    {"GOSUB", "GOSUB 150", nullptr, "105 GOTO 190\n150 X = 7\n155 RETURN\n", 100, ""},
    {"NEXT", "NEXT", nullptr, "", 101, "100 FOR J = 1 TO 2\n"},
    {"QUAD", "X = A {2} (B {1} C)", nullptr, "", 100, ""},
    {"TRIPLE", "PRINT A {1} B", nullptr, "", 100, ""},
    {"ELEM", "X = A {1} R(I)", "IF A {1} R(I) THEN X = 1", "", 100, ""},
    {"ELEMX", "X = A {1} R(I + 0)", "IF A {1} R(I + 0) THEN X = 1", "", 100, ""},
    {"PAIR", "PRINT (A + 0) {1} B", "IF (A + 0) {1} B THEN X = 1", "", 100, ""},
    {"FOR", "FOR J = 1 TO 2 : NEXT", nullptr, "", 100, ""},
    {"PRINT", "PRINT A", nullptr, "", 100, ""},
    {"PRINTSTR", "PRINT \"S\"", nullptr, "", 100, ""},
    {"STORE", "X = R(I)", nullptr, "", 100, ""},
    {"ARRAY", "R(I) = R(B)", nullptr, "", 100, ""},
};

// A program for row k, operand values v and `shift` one-instruction lines
// before the row's, so that the row starts at any offset in a slice; the
// row line's number in `rowLine`. Empty when the row's family has no form.
inline std::string VsmSnippet(int k, const VsmSnippetValues &v, int shift, int *rowLine) {
  const VsmStepInfo &row = VsmStepTable[k];
  const VsmFamilyInfo &family = VsmFamilyTable[row.family];
  const VsmSnippetForm *form = nullptr;
  for (const VsmSnippetForm &f : VsmSnippetForms) {
    if (std::strcmp(f.family, family.name) == 0) form = &f;
  }
  if (form == nullptr) return "";
  const char *text =
      VsmOpIsCompare(row.op[0]) && form->compare != nullptr ? form->compare : form->calc;
  // Without the line start, the statement follows another one on its line.
  const std::string statement = std::to_string(form->rowLine) + (row.line ? " " : " Z = 0 : ") +
                                VsmSnippetFill(text, row.op[0], row.op[1]);
  std::string program = std::string("1 A = ") + v.a + " : B = " + v.b + " : C = " + v.c +
                        " : I = " + v.i + " : X = 0 : Z = 0 : J = 0\n" +
                        "2 DIM R(4) : R(0) = A : R(1) = B : R(2) = C : R(3) = A + B\n";
  for (int s = 0; s < shift; s++) program += std::to_string(3 + s) + " REM\n";
  program += form->before + statement + "\n" + form->after;
  program += "190 PRINT X, Z, J : PRINT R(0), R(1), R(2), R(3)\n199 END\n";
  if (rowLine != nullptr) *rowLine = form->rowLine;
  return program;
}
