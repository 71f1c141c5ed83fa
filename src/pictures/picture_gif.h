// Writing the frames of a run (host.h) as an animated GIF, with giflib, one
// frame at a time as each ends. The eight colours of the colour table are
// the GIF's palette, so every frame is exact. The first frame is the whole
// canvas; each later one is only the rectangle in which it differs from the
// frame before, left in place under the next, and a frame equal to the one
// before is one unchanged pixel, so that every frame keeps its own delay.
// The animation loops forever. Only the frame before is kept, as colour
// indices (1 MiB at the largest canvas).
#pragma once

#include <csignal>
#include <cstddef>

inline constexpr long PICTURE_DELAY_MS = 20;           // the time between frames by default
inline constexpr long PICTURE_DELAY_MAX_MS = 655350;   // the most a GIF can say
inline constexpr long PICTURE_FRAMES_DEFAULT = 10000;  // basic-draw --frames

// The delay of `ms` milliseconds as the GIF stores it: in hundredths of a
// second, rounded to the nearest, at least 2 (20 ms: shorter delays are
// shown much slower by many viewers), at most 65535.
int PictureGifDelayGet(long ms);

// Begins an animation of the canvas at its present size, each canvas pixel
// as `scale` x `scale` pixels (1..PICTURE_SCALE_MAX), `delayMs` between
// frames, written to the open file `fd` (which stays open: the caller
// closes it). A failure here or later is kept and reported by
// PictureGifEnd; frames after it are not written. Once `*stop` is set
// (when `stop` is not null) nothing more is written: the failure "stopped".
void PictureGifBegin(int fd, int scale, long delayMs,
                     const volatile std::sig_atomic_t *stop = nullptr);

// Writes the canvas as the next frame.
void PictureGifFrame();

// 1 while an animation is begun and has not failed.
int PictureGifIsOpen();

// The frames written since PictureGifBegin.
long PictureGifGetFrameCnt();

// Ends the animation: its trailer, and every byte handed to the file.
// Returns 1, or 0 with the reason in `why` (at most whySize - 1
// characters), also for a failure while a frame was written.
int PictureGifEnd(char *why, std::size_t whySize);

// Ends an animation without writing anything more (a run whose picture is
// not wanted); the file holds whatever was written.
void PictureGifDrop();
