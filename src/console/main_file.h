// Replacing a file whole, for the command-line hosts' files (a picture, a
// program renumbered in place): the new content goes to a temporary file
// beside the old one, created with its permission bits, and is synced and
// renamed over it only when it is complete, so that the old file stays as
// it was until then and a reader never sees half of the new one. A
// symbolic link is followed, so that the link stays a link. On any failure
// the temporary file is removed; a host that can be ended by a signal
// meanwhile has it removed then too (main.h: MainRemoveOnSignal).
//
// A reason for a failure is "PART: text", PART being the part of the path
// that failed ("out: Permission denied" for a folder out that can't be
// written, "out/house.png: File too large"), at most a path long.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstddef>

inline constexpr int MAIN_FILE_PATH_SIZE = PATH_MAX + 32;  // room for the temporary suffix
inline constexpr std::size_t MAIN_FILE_WHY_SIZE = MAIN_FILE_PATH_SIZE + 224;

struct MainFileRecord {
  char target[MAIN_FILE_PATH_SIZE];  // the file replaced, links followed
  char temp[MAIN_FILE_PATH_SIZE];    // the temporary file beside it, "" while there is none
  int fd;                            // the temporary file, open for writing; -1 when closed
};

// Settles the file that `path` leads to, links followed (a dangling link
// names a new file), in r->target, and empties r. Returns 1 when it
// exists, with its status in *st; 0 when it does not exist (yet); -1 with
// the reason in `why`, PART naming the file or the first folder on the way
// to it that is missing, no folder, or can't be searched.
int MainFileTargetGet(MainFileRecord *r, const char *path, struct stat *st, char *why,
                      std::size_t whySize);

// Creates the temporary file beside r->target ("TARGET.PID-N.tmp", never
// an existing file), open for writing in r->fd, with the permission bits
// of *old, the file it replaces (nullptr for a new file). Returns 1, or 0
// with the reason (PART the folder it can't be made in).
int MainFileTempOpen(MainFileRecord *r, const struct stat *old, char *why, std::size_t whySize);

// Writes the `len` bytes at `data` to `fd`, through interruptions and
// short writes. Returns 1, or 0 with errno.
int MainFileWriteAll(int fd, const void *data, std::size_t len);

// Syncs the temporary file to the disk and closes it. Returns 1, or 0 with
// the reason; the file is closed either way.
int MainFileClose(MainFileRecord *r, char *why, std::size_t whySize);

// Puts the temporary file, written and closed, in place of the target,
// unless `*stop` is set by then (a signal came): 1; 0 with the reason, or
// with an empty one and *stopped set when stopped. Either way the
// temporary file is gone afterwards. Without a temporary file (a target
// that was written in place) there is only the stop to look at.
int MainFilePut(MainFileRecord *r, const volatile std::sig_atomic_t *stop, bool *stopped, char *why,
                std::size_t whySize);

// Closes and removes the temporary file, if there is one.
void MainFileDrop(MainFileRecord *r);

// The reason errno tells, as "PART: text". Returns 0.
int MainFileFail(const char *part, char *why, std::size_t whySize);

// The same for `path` that can't be reached or made: when the way to it is
// at fault (a folder missing, a file where a folder should be, a folder
// that can't be searched, a loop of links), PART is the first folder on
// the way that is; else `part`. Returns 0.
int MainFileFailOnWay(const char *path, const char *part, char *why, std::size_t whySize);
