// Reading and writing 8-bit RGB PNG files for the pixel tests of the drawing
// pages (libpng's simplified interface).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tmpng {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, row by row
};

inline bool write_png(const std::string& path, const Image& img) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = static_cast<png_uint_32>(img.width);
  pi.height = static_cast<png_uint_32>(img.height);
  pi.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&pi, path.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

inline bool read_png(const std::string& path, Image* img) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&pi, path.c_str()) == 0) return false;
  pi.format = PNG_FORMAT_RGB;
  img->width = static_cast<int>(pi.width);
  img->height = static_cast<int>(pi.height);
  img->rgb.assign(PNG_IMAGE_SIZE(pi), 0);
  if (png_image_finish_read(&pi, nullptr, img->rgb.data(), 0, nullptr) == 0) {
    png_image_free(&pi);
    return false;
  }
  return true;
}

}  // namespace tmpng
