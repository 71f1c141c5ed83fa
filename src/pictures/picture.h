// The picture host: prints exactly as the console host and draws into the
// rasteriser's canvas, which it writes as a PNG picture after the run.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>

#include "host.h"

// Console printing, drawing with the Raster operations, reset hook
// RasterReset. The canvas keeps the size given to RasterInit.
extern const BasicHostRecord BasicPictureHost;

inline constexpr int PICTURE_SCALE_MAX = 16;  // --scale of basic-draw

// The room for a reason of the functions below: a reason that errno tells
// is "PART: text", PART being the part of the path that failed ("out:
// Permission denied" for a folder out that can't be written,
// "out/house.png: File too large"), at most a path long.
inline constexpr std::size_t PICTURE_WHY_SIZE = PATH_MAX + 256;

// PictureOpen's result for an existing file that is no picture.
inline constexpr int PICTURE_NOT_PICTURE = -1;

// The picture file, in two steps around the run, so that a path that can't
// be written is refused before the program runs and a run that fails
// leaves whatever is at the path as it was.
//
// PictureOpen, before the run, settles where the picture goes:
//   - a new name or an existing regular file: a temporary file is created
//     beside it now, written after the run and renamed over it, with the
//     old file's permission bits. An existing file that is not empty and
//     does not begin as a PNG or GIF picture does is never replaced: it
//     may be anything (a program, notes), and PICTURE_NOT_PICTURE is
//     returned without a reason;
//   - a symbolic link: the same for the file it leads to, fully resolved,
//     so that the link stays a link;
//   - an existing file of another kind (a character device, a FIFO): it is
//     opened write-only after the run, without creating or truncating it,
//     and written in place; now only its write permission is tested. A
//     socket, which can't be opened, is refused now.
// Returns 1, or 0 with the reason in `why` (at most whySize - 1
// characters), PART naming the file itself or the first folder on the way
// to it that is missing, no folder or can't be searched, or the folder
// that the temporary file can't be made in.
int PictureOpen(const char *path, char *why, std::size_t whySize);

// The temporary file that PictureOpen created, or nullptr.
const char *PictureTempGet();

// After the run: writes the canvas as an 8-bit RGB PNG picture, each canvas
// pixel as `scale` x `scale` pixels (1..PICTURE_SCALE_MAX), where
// PictureOpen settled. `*stop` is tested between rows: once it is not 0 the
// write is abandoned (the temporary file removed, the target untouched)
// and 0 is returned with an empty `why`. Returns 1, or 0 with the reason;
// on every failure the temporary file is removed. Needs libpng, which may
// allocate while it writes.
int PictureWrite(int scale, const volatile std::sig_atomic_t *stop, char *why,
                 std::size_t whySize);

// Removes the temporary file without writing a picture.
void PictureDrop();

// A picture written while the program runs (an animation), in the same two
// steps. After PictureOpen, PictureStreamGet gives the file to write it to,
// open for writing: the temporary file, or for a target written in place an
// unnamed spool file, removed by the system when it is closed. Returns the
// file descriptor, or -1 with the reason in `why` when no spool file can be
// made.
int PictureStreamGet(char *why, std::size_t whySize);

// The PART that names PictureStreamGet's file when a write to it fails: the
// picture's target, or the folder of the spool file.
const char *PictureStreamNameGet();

// After the run, with everything written to PictureStreamGet's file: puts
// the picture in place as PictureWrite does (synced and renamed over the
// target, or copied into a target written in place), abandoning it once
// `*stop` is set. Returns 1, or 0 with the reason in `why` (empty when
// stopped); on every failure the temporary file is removed.
int PictureStreamEnd(const volatile std::sig_atomic_t *stop, char *why, std::size_t whySize);
