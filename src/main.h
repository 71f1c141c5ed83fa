// The program entry's services, shared by the command-line hosts (basic
// and basic-draw): loading a program, running it slice by slice, and ending
// the process the way a shell expects.
#pragma once

#include <cstddef>

// The largest program read from a stream that can't be sized by seeking.
inline constexpr std::size_t MAIN_STREAM_MAX = std::size_t{64} << 20;  // 64 MiB

// Loads the whole program named by `path` ("-" is standard input) into a
// buffer one byte longer than the text, whose last byte is the zero that
// ends it, and hands it out through `text` and `size`. A file that can be
// sized by seeking is read from where it stands up to that size; any other
// (a pipe, a FIFO, a terminal) is read to its end, at most MAIN_STREAM_MAX
// bytes. The buffer lives until the process ends. Returns 1, or 0 when the
// file can't be opened or read (a directory included) or a stream is
// longer than the bound.
int MainLoad(const char *path, char **text, std::size_t *size);

// Compiles the loaded text (BasicInit must have been called) and runs it
// until the machine stops, or for at most `maxSlices` slices when that is
// not negative. Returns the exit status of the run (BasicGetStatus): 0, 2,
// 3, or -1 when the slice limit stopped a program that was still running.
//
// From its start on, SIGINT, SIGTERM and SIGHUP (those not ignored) only
// set a flag, which the run loop tests after every slice: standard output
// is flushed and the process ends by the signal as it would have without
// the handler. A second of these signals, more than 50 ms after the first,
// ends the process at once (one that comes sooner is the first one sent
// twice, as timeout does).
// While the program runs, standard output is flushed at least every 100 ms.
// Writing into a closed pipe ends the process quietly, as by SIGPIPE; any
// other write error ends it as MainEnd describes.
int MainRun(long maxSlices);

// Ends a run of `program` (the name that opens its messages): flushes
// standard output, prints the explanation of a stop without a report to
// standard error ("basic: line 30: RETURN without GOSUB") and returns the
// exit status, which is `status` unless standard output could not be
// written: then the error is told on standard error and it is 1. A signal
// caught meanwhile ends the process as MainRun describes.
int MainEnd(const char *program, int status);

// Prints "PROGRAM VERSION" and a line feed to standard output.
void MainPrintVersion(const char *program);
