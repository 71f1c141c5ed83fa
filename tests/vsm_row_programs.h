// The row programs of the micro-operations: one per row of VSM_UOPS, with
// the value sets around it (vsm_snippets.h). Shared by the region's row
// proofs and the corpus of the native code's test in node.
#pragma once

#include <string>

#include "vsm_region.h"
#include "vsm_snippets.h"

// ---------------------------------------------------------------------------
// One program per row of the table: its statement on line 100, run twice
// (the first pass registers the names, the second runs in the region),
// with {1} for the operator of an operator's row.
struct RowProgram {
  const char *row;
  const char *lines;
};

// A new micro-operation: its program here (README, The machine).
inline constexpr RowProgram RowPrograms[] = {
    {"MOV", "100 X = A : Y = 7"},
    {"ELEM", "100 X = R(I) + 0 : Y = R(R(I) MOD 4)"},
    {"PLUS", "100 X = A {1} B"},
    {"MINUS", "100 X = A {1} B"},
    {"MULT", "100 X = A {1} B"},
    {"DIV", "100 X = A {1} B"},
    {"MOD", "100 X = A {1} B"},
    {"DIVP", "100 X = A / 4 : Y = A / 2 : Z = A / 16384"},
    {"MODP", "100 X = A MOD 8 : Y = A MOD 2 : Z = (A * 5) MOD 16384"},
    {"ASTORE", "100 R(I) = A * 2 : R(B MOD 4) = C"},
    {"TO", "100 GOTO 110\n105 X = 99\n110 X = X + 1"},
    {"GOTO", "100 GOTO 100 + (B MOD 2) * 10 + 5\n105 X = 99\n110 X = X + 1\n115 Y = 5"},
    {"IF_GT", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"IF_GE", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"IF_LT", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"IF_LE", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"IF_NE", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"IF_EQ", "100 IF A {1} B THEN X = 1 ELSE X = 2"},
    {"FORINIT", "100 FOR J = B TO A MOD 5 : X = X + J : NEXT"},
    {"FORTEST", "100 FOR J = 1 TO 3 : X = X * 2 + J : NEXT : FOR J = 2 TO C : Y = Y + 1 : NEXT"},
    {"NEXT", "100 FOR J = 1 TO 4 : FOR K = J TO 3 : X = X + K : NEXT : NEXT"},
    {"GOSUB", "100 GOSUB 150 : X = X + 1\n110 GOTO 180\n150 Y = Y + A : RETURN"},
    {"RETURN", "100 GOSUB 150\n110 GOTO 180\n150 X = X + B\n155 RETURN"},
    {"EXIT", "100 X = A - B : PRINT X"},
};

inline int RowIndex(const char *name) {
  for (int i = 0; i < VSM_UOP_COUNT; i++) {
    if (std::string(VsmUopTable[i].name) == name) return i;
  }
  return -1;
}

// The row program with value set v around it.
inline std::string RowSource(const RowProgram &p, int v) {
  const VsmSnippetValues &s = VsmSnippetValueSets[v];
  const int row = RowIndex(p.row);
  std::string source = "70 DIM R(4)\n71 A = ";
  for (const char *part : {s.a, " : B = ", s.b, " : C = ", s.c, " : I = ", s.i,
                           "\n72 R(0) = A : R(1) = B : R(2) = C : R(3) = A + B\n73 FOR P = 1 TO 2\n"}) {
    source += part;
  }
  // The operator in place of {1}, which a program holds once at most.
  const std::string lines = p.lines;
  const std::size_t at = lines.find("{1}");
  if (at == std::string::npos || row < 0) {
    source += lines;
  } else {
    source += lines.substr(0, at);
    source += VsmSnippetOp(VsmUopTable[row].op);
    source += lines.substr(at + 3);
  }
  static const std::string tail = "\n180 NEXT\n190 PRINT X, Y, Z, J, R(0), R(1), R(2), R(3)";
  return source + tail;
}

