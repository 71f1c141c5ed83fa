// Compares two PNG pictures pixel by pixel, decoded with libpng to 8-bit
// RGB (never by their bytes, which depend on the zlib version).
//
//   picture_compare ACTUAL.png EXPECTED.png
//
// Status 0 when both have the same size and pixels; otherwise 1 and one
// line naming the first difference: the sizes, or the first pixel (in
// reading order) with both colours.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::printf("usage: picture_compare ACTUAL.png EXPECTED.png\n");
    return 2;
  }
  Image actual, expected;
  if (!Load(argv[1], &actual) || !Load(argv[2], &expected)) return 1;
  if (actual.width != expected.width || actual.height != expected.height) {
    std::printf("the picture is %ux%u, expected %ux%u (%s)\n", actual.width, actual.height,
                expected.width, expected.height, argv[2]);
    return 1;
  }
  for (png_uint_32 y = 0; y < actual.height; y++) {
    for (png_uint_32 x = 0; x < actual.width; x++) {
      const unsigned char *a = &actual.rgb[(y * actual.width + x) * 3];
      const unsigned char *e = &expected.rgb[(y * actual.width + x) * 3];
      if (std::memcmp(a, e, 3) != 0) {
        std::printf("first differing pixel (%u, %u): R G B %u %u %u, expected %u %u %u (%s)\n", x,
                    y, a[0], a[1], a[2], e[0], e[1], e[2], argv[2]);
        return 1;
      }
    }
  }
  return 0;
}
