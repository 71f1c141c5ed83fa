// Compares two pictures pixel by pixel, decoded to 8-bit RGB (never by
// their bytes, which depend on the library versions): PNG with libpng,
// animated GIF with giflib, each frame as it is shown.
//
//   picture_compare ACTUAL.png EXPECTED.png
//   picture_compare ACTUAL.gif EXPECTED.gif   every frame, and its delay
//   picture_compare ACTUAL.gif EXPECTED.png   the last frame
//   picture_compare --frames PICTURE.gif DIR  writes each frame shown as
//                                             DIR/frame-NNNN.png, to look at
//
// Status 0 when both have the same size and pixels; otherwise 1 and one
// line naming the first difference: the sizes, the number of frames, a
// delay, or the first pixel (in reading order) with both colours.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef BASIC_GIF
#include "gif_read.h"
#endif

namespace {

struct Image {
  png_uint_32 width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool Load(const char *path, Image *out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::printf("can't read %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
    std::printf("can't decode %s: %s\n", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

// 1 when both have the same size and pixels; otherwise 0 and the line.
bool Same(const Image &actual, const Image &expected, const char *what, const char *path) {
  if (actual.width != expected.width || actual.height != expected.height) {
    std::printf("the %s is %ux%u, expected %ux%u (%s)\n", what, actual.width, actual.height,
                expected.width, expected.height, path);
    return false;
  }
  for (png_uint_32 y = 0; y < actual.height; y++) {
    for (png_uint_32 x = 0; x < actual.width; x++) {
      const unsigned char *a = &actual.rgb[(y * actual.width + x) * 3];
      const unsigned char *e = &expected.rgb[(y * actual.width + x) * 3];
      if (std::memcmp(a, e, 3) != 0) {
        std::printf("%s: first differing pixel (%u, %u): R G B %u %u %u, expected %u %u %u (%s)\n",
                    what, x, y, a[0], a[1], a[2], e[0], e[1], e[2], path);
        return false;
      }
    }
  }
  return true;
}

bool IsGif(const char *path) {
  const std::size_t len = std::strlen(path);
  return len >= 4 && std::strcmp(path + len - 4, ".gif") == 0;
}

#ifdef BASIC_GIF
bool LoadGif(const char *path, GifReadFile *out) {
  *out = GifRead(path);
  if (!out->error.empty()) {
    std::printf("%s\n", out->error.c_str());
    return false;
  }
  if (out->frames.empty()) {
    std::printf("no frame in %s\n", path);
    return false;
  }
  return true;
}

Image Frame(const GifReadFile &gif, std::size_t k) {
  Image image;
  image.width = static_cast<png_uint_32>(gif.width);
  image.height = static_cast<png_uint_32>(gif.height);
  image.rgb = gif.frames[k].rgb;
  return image;
}

int CompareGif(const char *actualPath, const char *expectedPath) {
  GifReadFile actual;
  if (!LoadGif(actualPath, &actual)) return 1;
  if (!IsGif(expectedPath)) {
    Image expected;
    if (!Load(expectedPath, &expected)) return 1;
    return Same(Frame(actual, actual.frames.size() - 1), expected, "last frame", expectedPath) ? 0
                                                                                              : 1;
  }
  GifReadFile expected;
  if (!LoadGif(expectedPath, &expected)) return 1;
  if (actual.frames.size() != expected.frames.size()) {
    std::printf("%zu frames, expected %zu (%s)\n", actual.frames.size(), expected.frames.size(),
                expectedPath);
    return 1;
  }
  for (std::size_t k = 0; k < actual.frames.size(); k++) {
    const std::string what = "frame " + std::to_string(k + 1);
    if (!Same(Frame(actual, k), Frame(expected, k), what.c_str(), expectedPath)) return 1;
    if (actual.frames[k].delayCs != expected.frames[k].delayCs) {
      std::printf("%s: delay %d/100 s, expected %d/100 s (%s)\n", what.c_str(),
                  actual.frames[k].delayCs, expected.frames[k].delayCs, expectedPath);
      return 1;
    }
  }
  if (actual.loops != expected.loops) {
    std::printf("loops %d, expected %d (%s)\n", actual.loops, expected.loops, expectedPath);
    return 1;
  }
  return 0;
}

int WriteFrames(const char *path, const char *dir) {
  GifReadFile gif;
  if (!LoadGif(path, &gif)) return 1;
  for (std::size_t k = 0; k < gif.frames.size(); k++) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%04zu.png", k + 1);
    const std::string out = dir + std::string(name);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(gif.width);
    image.height = static_cast<png_uint_32>(gif.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, out.c_str(), 0, gif.frames[k].rgb.data(), 0, nullptr)) {
      std::printf("can't write %s: %s\n", out.c_str(), image.message);
      return 1;
    }
  }
  std::printf("%zu frames\n", gif.frames.size());
  return 0;
}
#endif

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[1], "--frames") == 0)) {
    std::printf("usage: picture_compare ACTUAL EXPECTED | --frames PICTURE.gif DIR\n");
    return 2;
  }
#ifdef BASIC_GIF
  if (argc == 4) return WriteFrames(argv[2], argv[3]);
  if (IsGif(argv[1])) return CompareGif(argv[1], argv[2]);
#else
  if (argc == 4 || IsGif(argv[1])) {
    std::printf("built without giflib: no GIF\n");
    return 2;
  }
#endif
  Image actual, expected;
  if (!Load(argv[1], &actual) || !Load(argv[2], &expected)) return 1;
  return Same(actual, expected, "picture", argv[2]) ? 0 : 1;
}
