// Programs that stress the machine's straight runs of statements and the
// loops and calls that link them: long runs of scalar and element
// assignments, nested element reads, reads and stores outside an array,
// division and MOD by zero and by powers of two, GOTO, IF/ELSE, NEXT and
// GOSUB/RETURN with their wrong uses, names registered inside a loop, the
// guards of the tables and of the stack, END and the end of the code, and
// loops whose pass is just under, at and over a slice. Each has the output
// and the stop of its plain run. Shared by the differential test, which
// runs them at every chunk size and offset, and by the differential fuzz
// target, which takes them as seeds.
#pragma once

#include <string>
#include <vector>

#include "vsm.h"

struct VsmRegionCase {
  std::string name;     // a word for messages and seed file names
  std::string program;  // lines 100 on
  std::string out;      // what the plain run prints, errors included
  Word mode;            // how the run ends: MODE_END or MODE_ERR
  Word stop;            // and why (VSM_STOP_NONE, VSM_STOP_REPORT, ...)
};

// `body` after `shift` line starts, lines 10 to 9 + shift (the programs
// here start at line 80 or later): the program's stops, errors and guards
// then come at every place in a slice.
inline std::string VsmRegionShifted(int shift, const std::string &body) {
  std::string source;
  for (int i = 0; i < shift; i++) source += std::to_string(10 + i) + " REM\n";
  return source + body;
}

// `n` lines from line 100 on, each counting A up by one and summing it into
// B and B into C: A, B and C are then n, n(n+1)/2 and n(n+1)(n+2)/6. The
// statement `stop` (END, RETURN, NEXT) replaces the first statement of line
// `at`, the middle one or the last one for `place` 0, 1 or 2.
inline std::string VsmRegionStraight(int n, const char *stop = nullptr, int at = 0,
                                     int place = 0) {
  std::string source;
  const char *statements[] = {"A = A + 1", "B = B + A", "C = C + B"};
  for (int i = 0; i < n; i++) {
    source += std::to_string(100 + i);
    for (int k = 0; k < 3; k++) {
      source += k == 0 ? " " : " : ";
      source += stop != nullptr && i == at && k == place ? stop : statements[k];
    }
    source += '\n';
  }
  return source + "300 PRINT A, B, C";
}

// Three statements on line 110, the one at `place` holding `bad` where the
// others hold `good` (the {} in `form` stands for either).
inline std::string VsmRegionThree(const char *before, const char *const form[3], int place,
                                  const char *good, const char *bad, const char *after) {
  std::string line = "110 ";
  for (int k = 0; k < 3; k++) {
    std::string statement = form[k];
    statement.replace(statement.find("{}"), 2, k == place ? bad : good);
    line += (k > 0 ? " : " : "") + statement;
  }
  return std::string(before) + line + "\n" + after;
}

// A loop of three passes whose pass (the FOR test, the body and NEXT) is
// exactly `count` instructions: the body is statements of five
// instructions (X = X + 1) and of three (Y = 1).
inline std::string VsmRegionPass(int count) {
  const int body = count - 3;  // PUSHNUM and FOR of the test, NEXT
  int fives = body / 5;
  while ((body - 5 * fives) % 3 != 0) fives--;
  std::string source = "100 FOR I = 1 TO 3";
  for (int i = 0; i < fives; i++) source += " : X = X + 1";
  for (int i = 0; i < (body - 5 * fives) / 3; i++) source += " : Y = 1";
  return source + " : NEXT\n110 PRINT X, Y";
}

// `names` scalars V1, V2, ... read in sums of 40, the first third in the
// loop's first pass, the rest in later ones: registration fills the variable
// table (200 entries) inside the loop.
inline std::string VsmRegionManyNames(int names) {
  std::string source = "100 FOR I = 1 TO 3\n";
  int line = 110;
  for (int v = 1; v <= names; line++) {
    const int pass = v <= names / 3 ? 1 : v <= 2 * names / 3 ? 2 : 3;
    source += std::to_string(line) + " IF I = " + std::to_string(pass) + " THEN S = S";
    for (int k = 0; k < 40 && v <= names; k++, v++) source += " + V" + std::to_string(v);
    source += '\n';
  }
  return source + std::to_string(line) + " NEXT : PRINT S, I";
}

// An array of `size` words, then a loop that registers its scalars in its
// first three passes: I and X in the first, Y and Z in the second, W and V
// in the third. With 7 names the work buffer keeps 1977 words for storage,
// so that the array leaves room for all six at 1971 and for one less at
// each size above. A pass goes back to the FOR test inside line 110, after
// its line start: an error there names line 130, the last line started.
inline std::string VsmRegionWorkFills(int size) {
  return "100 DIM A(" + std::to_string(size) +
         ")\n110 FOR I = 1 TO 4 : X = X + I : IF I = 2 THEN Y = X : Z = Y + 1\n"
         "120 IF I = 3 THEN W = Z * 2 : V = W + 1\n130 NEXT : PRINT X, V";
}

// A subroutine that calls itself until N is `depth`, then sums 1 to 8 and
// A(A(A(A(1)))) = 1 on a stack that holds `depth` frames of GOSUB: 17
// leave room for it all (X is then 17 * 37), 18 to 21 fill the stack
// ever earlier in it: 18 and 19 in the element reads, 20 and 21 in the sum.
inline std::string VsmRegionDeepCall(int depth) {
  return "100 DIM A(5) : A(1) = 2 : A(2) = 3 : A(3) = 4 : A(4) = 1 : GOSUB 200 : PRINT X : END\n"
         "200 N = N + 1 : IF N < " +
         std::to_string(depth) +
         " THEN GOSUB 200\n"
         "210 X = X + (1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + A(A(A(A(1))))))))))))\n220 RETURN";
}

inline std::vector<VsmRegionCase> VsmRegionCases() {
  const Word END = MODE_END, ERR = MODE_ERR;
  const Word NONE = VSM_STOP_NONE, REPORT = VSM_STOP_REPORT;
  std::vector<VsmRegionCase> cases = {
      // Straight runs across many lines; END and the end of the code in them.
      {"straight", VsmRegionStraight(20), "20 210 1540 \n", END, NONE},
      {"straight_end_first", VsmRegionStraight(12, "END", 0, 0), "", END, NONE},
      {"straight_end_middle", VsmRegionStraight(12, "END", 6, 1), "", END, NONE},
      {"straight_end_last", VsmRegionStraight(12, "END", 11, 2), "", END, NONE},
      {"off_the_end", "100 A = 1\n110 PRINT A\n120 B = A + 1 : C = B * B : D = C - A", "1 \n", END,
       NONE},
      {"return_in_run", VsmRegionStraight(12, "RETURN", 6, 1), "", ERR, VSM_STOP_RETURN},
      {"next_in_run", "80 GOTO 100\n90 FOR Q = 1 TO 2\n" + VsmRegionStraight(12, "NEXT", 11, 2), "",
       ERR, VSM_STOP_NEXT},
      {"wrapping",
       "100 A = 300 * 300 : B = 32767 + 1 : C = 0 - 32768 - 1 : D = 255 * 257 + 2\n"
       "110 PRINT A, B, C, D",
       "24464 -32768 32767 1 \n", END, NONE},

      // Nested element reads as indexes and values, a two-dimensional index,
      // reads outside an array (the scratch word, 0) inside them.
      {"nested_elements",
       "100 DIM A(10) : DIM P(10) : DIM Q(10) : DIM T(25)\n"
       "110 FOR I = 0 TO 9 : A(I) = I * I : P(I) = 9 - I : Q(I) = (I * 3) MOD 10 : NEXT\n"
       "120 FOR I = 0 TO 9 : S = S + A(P(Q(I))) : A(P(Q(I))) = A(Q(P(I))) + I : NEXT\n"
       "130 FOR I = 0 TO 4 : FOR J = 0 TO 4 : T(I * 5 + J) = I * J : NEXT : NEXT\n"
       "140 FOR I = 0 TO 4 : U = U + T(I * 5 + (4 - I)) + T(P(I) MOD 5 * 5 + I) + "
       "T(A(1) * 5 + I) : NEXT\n"
       "150 PRINT S, A(0), A(5), A(9), A(1), U",
       "285 67 11 49 55 20 \n", END, NONE},
      {"reads_outside",
       "100 DIM A(5) : A(4) = 9 : A(0) = 1\n"
       "110 X = A(5) + A(0 - 1) + A(32768) + A(A(4)) : A(A(5) + 1) = 7 : Y = A(1) + C(2)\n"
       "120 DIM B(0) : Z = B(0) + B(1) : PRINT X, Y, Z, A(0)",
       "0 7 0 1 \n", END, NONE},
      {"dim_one_is_a_scalar", "100 DIM V(1) : V = 3 : PRINT V\n110 X = 1 : V(0) = 2 : Y = 3",
       "3 \nArray Reg err! in 110 ", ERR, REPORT},
      {"dim_zero", "100 DIM B(0) : X = 1\n110 B(0) = 1", "Array Size err! in 110 ", ERR,
       REPORT},
      {"store_before_dim", "100 PRINT 1\n110 X = 1 : A(2) = X : Y = 3", "1 \nArray Reg err! in 110 ",
       ERR, REPORT},
      {"read_before_dim",
       "100 FOR I = 1 TO 4 : X = X + A(2)\n110 IF I = 2 THEN DIM A(5) : A(2) = 10\n"
       "120 NEXT : PRINT X",
       "20 \n", END, NONE},
      {"dim_in_loop", "100 FOR I = 1 TO 3 : X = X + I : DIM B(3) : B(I) = X : NEXT",
       "Dim err!\n in 100 ", ERR, REPORT},
      {"index_divides_by_zero", "100 DIM A(5) : Z = 0 : PRINT 1\n110 X = 1 : A(X / Z) = 1 : Y = 2",
       "1 \nDivision by zero! in 110 ", ERR, REPORT},

      // Division and MOD by powers of two of negative numbers, -32768 / -1.
      {"division",
       "100 N = 0 - 7 : M = 32768 : K = 0 - 1\n"
       "110 PRINT N / 4, N MOD 4, M / 2, M MOD 2, M / K, M MOD K\n"
       "120 PRINT N / 2, N MOD 2, N / 8, N MOD 8, N / 1, N MOD 1\n"
       "130 A = N / 4 : B = N MOD 4 : C = M / 2 : D = M / K : E = (0 - 9) / 8 : F = (0 - 9) MOD 8\n"
       "140 PRINT A, B, C, D, E, F\n"
       "150 FOR I = 1 TO 8 : S = S + (0 - I) / 4 + (0 - I) MOD 4 * 10 + (I * 4096) / 16 : NEXT\n"
       "160 PRINT S\n"
       "170 PRINT 32768 / 2, (0 - 7) / 4, (0 - 7) MOD 4, 7 MOD (0 - 2), (0 - 7) MOD (0 - 2), "
       "(0 - 1) / 2",
       "-1 -3 -16384 0 -32768 0 \n-3 -1 0 -7 -7 0 \n-1 -3 -16384 -32768 -1 -1 \n4994 \n"
       "-16384 -1 -3 1 -1 0 \n",
       END, NONE},

      // GOTO, IF/ELSE, NEXT and GOSUB/RETURN.
      {"goto_loop",
       "100 I = 0\n110 I = I + 1 : S = S + I\n120 IF I < 10 THEN GOTO 110\n130 PRINT S", "55 \n",
       END, NONE},
      {"goto_into_a_run",
       "100 A = 1 : B = 2\n110 C = A + B : D = C * 2\n120 A = A + 1 : IF A < 5 THEN GOTO 110\n"
       "130 PRINT A, B, C, D",
       "5 2 6 12 \n", END, NONE},
      {"if_else_chain",
       "100 FOR I = 1 TO 10\n"
       "110 IF I < 4 THEN A = A + I ELSE IF I < 7 THEN B = B + I ELSE C = C + I\n"
       "120 IF I MOD 2 = 0 THEN E = E + 1 ELSE O = O + 1 : IF I = 9 THEN PRINT \"NINE\"\n"
       "130 NEXT\n"
       "140 N = 0 - 1 : IF N > 5 THEN PRINT \"BIG\" ELSE PRINT \"SMALL\"\n"
       "150 PRINT A, B, C, E, O",
       "\"NINE\" \n\"BIG\" \n6 15 34 5 5 \n", END, NONE},
      {"next_three_deep",
       "100 FOR I = 1 TO 3 : FOR J = 1 TO 4\n110 FOR K = 1 TO 5 : S = S + I * J * K : C = C + 1 : "
       "NEXT\n120 NEXT : NEXT\n130 PRINT S, C, I, J, K",
       "900 60 4 5 6 \n", END, NONE},
      {"for_edges",
       "100 N = 5 : FOR I = 1 TO N : N = N - 1 : NEXT : PRINT I, N\n"
       "110 FOR J = 1 TO 10 : J = J + 2 : S = S + J : NEXT : PRINT S, J\n"
       "120 FOR K = 1 TO 0 : PRINT \"NO\" : NEXT : PRINT K\n"
       "130 FOR L = 0 - 2 TO 3 : PRINT \"NO\" : NEXT : PRINT L\n"
       "140 FOR M = 32766 TO 32769 : C = C + 1 : NEXT : PRINT C, M",
       "4 2 \n30 13 \n1 \n-2 \n4 -32766 \n", END, NONE},
      {"gosub_nested",
       "100 FOR I = 1 TO 5 : GOSUB 200 : NEXT : PRINT S, T : END\n"
       "200 S = S + I : GOSUB 300 : RETURN\n300 T = T + S : RETURN",
       "15 35 \n", END, NONE},
      {"computed_goto",
       "100 FOR I = 1 TO 3 : GOSUB 200 : NEXT : END\n200 GOTO 200 + I * 10\n"
       "210 PRINT \"A\" : RETURN\n220 PRINT \"B\" : RETURN\n230 PRINT \"C\" : RETURN",
       "\"A\" \n\"B\" \n\"C\" \n", END, NONE},
      {"return_without_gosub", "100 X = 1 : PRINT X : Y = 2 : RETURN : Z = 3", "1 \n", ERR,
       VSM_STOP_RETURN},
      {"next_without_for", "100 GOTO 120\n110 FOR I = 1 TO 2\n120 X = 1 : Y = X + 1 : NEXT : Z = 3",
       "", ERR, VSM_STOP_NEXT},
      {"next_in_gosub",
       "100 FOR I = 1 TO 2 : X = X + I : GOSUB 200 : NEXT : END\n190 FOR J = 1 TO 2\n"
       "200 X = X + 1 : NEXT",
       "", ERR, VSM_STOP_NEXT_GOSUB},
      {"return_in_for", "100 GOSUB 200 : END\n200 FOR I = 1 TO 3 : X = X + I : RETURN", "", ERR,
       VSM_STOP_RETURN_FOR},
      {"goto_missing", "100 X = 1 : Y = 2\n110 GOTO 999", "", ERR, VSM_STOP_GOTO},
      {"gosub_missing", "100 X = 1 : GOSUB 998 : Y = 2", "", ERR, VSM_STOP_GOSUB},

      // Names registered inside a loop, the guards.
      {"first_read_in_loop",
       "100 FOR I = 1 TO 5 : IF I = 3 THEN Z = 7\n110 S = S + Z : NEXT : PRINT S", "21 \n", END,
       NONE},
      {"variable_table_fills", VsmRegionManyNames(205), "VarBuf Full! in 114 ", ERR, REPORT},
      {"recursion_fits",
       "100 GOSUB 200 : PRINT X : END\n200 N = N + 1 : IF N < 18 THEN GOSUB 200\n"
       "210 X = X + (1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + (9 + (10 + 11))))))))))\n220 RETURN",
       "1188 \n", END, NONE},
      {"recursion_fills_the_stack",
       "100 GOSUB 200 : PRINT X : END\n200 N = N + 1 : IF N < 19 THEN GOSUB 200\n"
       "210 X = X + (1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + (9 + (10 + 11))))))))))\n220 RETURN",
       "StackBuf Full! in 210 ", ERR, REPORT},
      {"recursive_gosub", "100 N = N + 1 : X = X + N * 2 : GOSUB 100", "StackBuf Full! in 100 ",
       ERR, REPORT},
      {"goto_out_of_for",
       "100 N = N + 1 : FOR I = 1 TO 3 : IF I = 2 THEN GOTO 100\n110 NEXT",
       "StackBuf Full! in 100 ", ERR, REPORT},

      // Loops whose pass is a slice, just under, just over, and two slices.
      {"pass_49", VsmRegionPass(49), "24 1 \n", END, NONE},
      {"pass_50", VsmRegionPass(50), "21 1 \n", END, NONE},
      {"pass_51", VsmRegionPass(51), "27 1 \n", END, NONE},
      {"pass_117", VsmRegionPass(117), "63 1 \n", END, NONE},

      // PRINT inside and between runs.
      {"print_in_runs",
       "100 FOR I = 1 TO 4 : X = X + I : PRINT X : Y = X * 2 : NEXT\n"
       "110 Z = Y + 1 : PRINT \"Z\", Z : W = Z * 2",
       "1 \n3 \n6 \n10 \n\"Z\" 21 \n", END, NONE},
      {"print_in_gosub",
       "100 A = 1 : B = 2 : PRINT A : C = 3 : PRINT B, C : GOSUB 200 : PRINT \"E\" : END\n"
       "200 D = 4 : PRINT D : RETURN",
       "1 \n2 3 \n4 \n\"E\" \n", END, NONE},
  };

  // The work buffer fills inside a loop, at each of its registrations.
  const char *workOut[] = {"10 9 \n",
                           "WorkBuf Full! in 120 ",
                           "WorkBuf Full! in 120 ",
                           "WorkBuf Full! in 130 ",
                           "WorkBuf Full! in 130 ",
                           "WorkBuf Full! in 110 ",
                           "WorkBuf Full! in 110 ",
                           "WorkBuf Full! in 100 "};
  for (int k = 0; k < 8; k++) {
    cases.push_back({"work_fills_" + std::to_string(k), VsmRegionWorkFills(1971 + k), workOut[k],
                     k == 0 ? END : ERR, k == 0 ? NONE : REPORT});
  }

  for (int depth = 17; depth <= 21; depth++) {
    cases.push_back({"deep_call_" + std::to_string(depth), VsmRegionDeepCall(depth),
                     depth == 17 ? "629 \n" : "StackBuf Full! in 210 ", depth == 17 ? END : ERR,
                     depth == 17 ? NONE : REPORT});
  }

  // An element read outside its array and an element store outside it, a
  // division and a MOD by zero, at the first, a middle and the last
  // statement of line 110.
  const char *reads[3] = {"X = A({}) + 1", "Y = A({}) * 2", "Z = A({}) - 3"};
  const char *elementReads[3] = {"X = 1 + A({})", "Y = 2 * A({})", "Z = 3 - A({})"};
  const char *stores[3] = {"A({}) = 1", "A({}) = 2", "A({}) = 3"};
  const char *storesOfSums[3] = {"A({}) = X + 1", "A({}) = X * 2", "A({}) = X - 3"};
  const char *storesAtSums[3] = {"A({} + 0) = 1", "A({} * 1) = 2", "A({} - 0) = 3"};
  const char *divisions[3] = {"X = 7 / {}", "Y = 8 / {}", "Z = 9 / {}"};
  const char *mods[3] = {"X = 7 MOD {}", "Y = 8 MOD {}", "Z = 9 MOD {}"};
  const char *stored = "1 \nArray Size err! in 110 ";
  const char *divided = "Division by zero! in 110 ";
  struct Three {
    const char *name, *before;
    const char *const *form;
    const char *good, *bad, *after;
    const char *out[3];  // for each place
    Word mode, stop;
  };
  const Three threes[] = {
      // B's word follows the array's: a read just outside it that does not
      // take the scratch word reads 77.
      {"read_outside_", "100 DIM A(5) : B = 77 : A(4) = 9\n", reads, "4", "5",
       "120 PRINT X, Y, Z", {"1 18 6 \n", "10 0 6 \n", "10 18 -3 \n"}, END, NONE},
      {"read_at_name_outside_", "100 DIM A(5) : B = 77 : A(4) = 9 : G = 4 : H = 5\n",
       elementReads, "G", "H", "120 IF A(H) = 0 THEN PRINT X, Y, Z",
       {"1 18 -6 \n", "10 0 -6 \n", "10 18 3 \n"}, END, NONE},
      {"store_outside_", "100 DIM A(5) : PRINT 1\n", stores, "4", "5", "120 PRINT 2",
       {stored, stored, stored}, ERR, REPORT},
      {"store_of_sum_outside_", "100 DIM A(5) : B = 77 : X = 1 : PRINT 1\n", storesOfSums, "4",
       "5", "120 PRINT 2", {stored, stored, stored}, ERR, REPORT},
      {"store_at_sum_outside_", "100 DIM A(5) : B = 77 : PRINT 1\n", storesAtSums, "4", "5",
       "120 PRINT 2", {stored, stored, stored}, ERR, REPORT},
      {"store_below_", "100 DIM A(5) : PRINT 1\n", stores, "0", "0 - 1", "120 PRINT 2",
       {stored, stored, stored}, ERR, REPORT},
      {"divide_by_zero_", "100 D = 2 : Z = 0\n", divisions, "D", "Z", "120 PRINT X, Y, Z",
       {divided, divided, divided}, ERR, REPORT},
      {"mod_by_zero_", "100 D = 2 : Z = 0\n", mods, "D", "Z", "120 PRINT X, Y, Z",
       {divided, divided, divided}, ERR, REPORT},
  };
  for (const Three &t : threes) {
    for (int place = 0; place < 3; place++) {
      cases.push_back({t.name + std::to_string(place),
                       VsmRegionThree(t.before, t.form, place, t.good, t.bad, t.after),
                       t.out[place], t.mode, t.stop});
    }
  }
  return cases;
}
