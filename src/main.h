// The program entry's services, shared by the command-line hosts (basic
// and basic-draw): loading a program and running it slice by slice.
#pragma once

#include <cstddef>

// Loads the whole file at `path` into a zero-filled buffer one byte longer
// than the text, so that a zero byte ends it, and hands it out through
// `text` and `size`. The buffer lives until the process ends. Returns 1,
// or 0 when the file can't be opened or read (a directory included).
int MainLoad(const char *path, char **text, std::size_t *size);

// Compiles the loaded text (BasicInit must have been called) and runs it
// until the machine stops, or for at most `maxSlices` slices when that is
// not negative. Returns the exit status of the run (BasicGetStatus): 0, 2,
// 3, or -1 when the slice limit stopped a program that was still running.
int MainRun(long maxSlices);
