// The program entry's services, shared by the command-line hosts (basic
// and basic-draw): loading a program, running it slice by slice, and ending
// the process the way a shell expects.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>

// The largest program read from a stream that can't be sized by seeking.
inline constexpr std::size_t MAIN_STREAM_MAX = std::size_t{64} << 20;  // 64 MiB

// Names the program ("basic", "basic-draw") that opens every message on
// standard error, and makes every line end of the program's output flush
// when standard output is a terminal. Called first.
void MainInit(const char *program);

// Loads the whole program named by `path` ("-" is standard input) into a
// buffer one byte longer than the text, whose last byte is the zero that
// ends it, and hands it out through `text` and `size`. A file that can be
// sized by seeking is read from where it stands up to that size; any other
// (a pipe, a FIFO, a terminal) is read to its end, at most MAIN_STREAM_MAX
// bytes. The buffer lives until the process ends. Returns 1; or, when the
// file can't be opened or read (a directory included) or a stream is
// longer than the bound, prints "err filename" on standard output and the
// cause on standard error ("basic: prog.bas: No such file or directory",
// "basic: <stdin>: longer than 64 MiB") and returns 0.
int MainLoad(const char *path, char **text, std::size_t *size);

// Compiles the loaded text (BasicInit must have been called) with
// MainParse and runs it until the machine stops, or for at most
// `maxSlices` slices when that is not negative. Returns the exit status of
// the run (BasicGetStatus): 0, 2 (also when --strict refused the program),
// 3, or -1 when the slice limit stopped a program that was still running.
//
// From its start on, SIGINT, SIGTERM and SIGHUP (those not ignored) only
// set a flag, which the run loop tests after every run of slices up to the
// next look at the clock (at most 256 slices, well below a millisecond; a
// slice that prints or draws ends the run when it finds the flag set):
// standard output is flushed, "PROGRAM: interrupted in line L" goes to standard error and
// the process ends by the signal as it would have without the handler. A
// second of these signals, more than 50 ms after the first, ends the
// process at once (one that comes sooner is the first one sent twice, as
// timeout does).
// While the program runs, standard output is flushed at least every 100 ms.
// Writing into a closed pipe ends the process quietly, as by SIGPIPE; when
// the process was started with SIGPIPE ignored, it is a write error like
// any other, which ends the run as MainEnd describes.
int MainRun(long maxSlices);

// The warnings of a compiled program (basic.h: BasicWarningCount): shown on
// standard error (MAIN_WARN_SHOW, the default), not at all
// (MAIN_WARN_NONE, --no-warnings), or as errors that refuse the program
// (MAIN_WARN_STRICT, --strict). Set before MainParse or MainRun.
enum MainWarnMode : int { MAIN_WARN_SHOW, MAIN_WARN_NONE, MAIN_WARN_STRICT };
void MainWarnSet(int mode);

// Compiles the loaded text (BasicParse) and, when it compiled, prints its
// warnings on standard error before anything runs, in the order of the
// text, each located as a compile error is ("prog.bas:1:4: warning: there
// is no line 50", the row and a caret under the place); under --strict as
// "error:" in place of "warning:". Returns 1 when the program compiled and
// may run; 0 when it did not compile, or when --strict refuses it for its
// warnings (then nothing runs and the exit status is 2, as for a program
// that did not compile). MainRun calls it itself.
int MainParse();

// A place of the loaded text located for editors and build tools: the
// line "PATH:ROW:COL: KINDTEXT" (KIND "" for a compile error's report,
// "warning: " or "error: " before a warning's text) on standard error,
// then the row (without its line end) indented by three blanks and, under
// it, a caret under the place.
struct BasicErrorPlace;
void MainPlacePrint(const BasicErrorPlace &place, const char *kind, const char *text);

// Asks the run loop to stop at the end of the slice being run, as at the
// slice limit: MainRun returns -1 if the program is still running then,
// and MainEnd tells the stop as "stopped after COUNT UNITs, in line LINE"
// ("stopped after 5 frames", "1 frame"), LINE being where the host service
// found the reason to stop (the line being run then), not where the slice
// ended. For a host service that runs within a slice; called before
// MainRun, it stops the run after its first slice.
void MainRunStop(long count, const char *unit, int line);

// Ends a run: flushes standard output; after a compile error prints its
// location on standard error ("prog.bas:1:10: syntax error in 10: ...",
// the row and a caret under the place); explains a stop without a report
// ("basic: line 30: RETURN without GOSUB") and a stop at the slice limit
// ("basic: stopped after 5 slices, in line 20", status 4). Returns the exit
// status: `status`, 4 for -1, or 1 when standard output could not be
// written (the error is told on standard error). A signal caught meanwhile
// ends the process as MainRun describes.
int MainEnd(int status);

// Catches the signals as MainRun describes, from now on; MainRun calls it
// itself. A host that has a file to remove on a signal calls it first.
void MainSignalsCatch();

// Removes `path` (nullptr: nothing) before a caught signal, SIGPIPE
// included, ends the process; the path must stay valid.
void MainRemoveOnSignal(const char *path);
// From now on the program is no longer run but its result written to
// `path` (nullptr: the program again): a caught signal then says
// "PROGRAM: interrupted while writing PATH" instead of the line. The path
// must stay valid.
void MainSignalWritingSet(const char *path);
// The flag that a caught signal sets (0 while none came), for work after
// the run that must stop soon when one comes; MainSignalCheck then ends
// the process as MainRun describes.
const volatile std::sig_atomic_t *MainSignalFlag();
void MainSignalCheck();

// A message of the command line on standard output, without a line feed
// ("err argc"), written at once, before the words on standard error that
// explain it; on a terminal that standard error shares they start a line
// of their own (as every message of the entry on standard error does when
// standard output left its line open there, and a line feed ends such a
// line at exit).
void MainFail(const char *text);

// Prints "PROGRAM VERSION" and a line feed to standard output, VERSION
// being the project's version and, when the build knew it, the commit it
// was built from: "basic 1.1.0 (2aecda1)", "-dirty" added to the commit
// when the tree differed from it.
void MainPrintVersion();

// A count on the command line (--slices N): decimal digits only, up to
// `end` (the end of the text when null). Returns 1 with its value in
// `*out`; 0 when it is no such number (empty, a sign, another character);
// MAIN_COUNT_LARGE when it is one but above MAIN_COUNT_MAX, which is
// never rounded or cut.
inline constexpr long MAIN_COUNT_MAX = LONG_MAX;
inline constexpr int MAIN_COUNT_LARGE = -1;
int MainCountRead(const char *text, const char *end, long *out);

// Says on standard error that the count of `option` is above the most:
// "PROGRAM: --slices: '99999999999999999999' is too large (at most
// 9223372036854775807)".
void MainCountLargePrint(const char *option, const char *value);

// The engines that --engine names, in the order of basic.h's BasicEngine:
// "regions", "steps", "plain". MainEngineFind gives the number of the
// engine named `text` (exactly so), -1 for none; MainEngineNames the
// names as a wrong value's message lists them ("regions, steps or plain").
int MainEngineFind(const char *text);
const char *MainEngineNames();
