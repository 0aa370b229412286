// The pixels of a window on the test's X server, read back with XGetImage,
// for the tests that check what the Xlib expand editor drew into its
// viewports. Kept apart from the test sources so that the X headers' macros
// stay out of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fupix {

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, row by row
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  bool empty() const { return px.empty(); }
};

// The rectangle (x, y, w, h) of `window` (an id as xdotool prints it) on
// `display`; empty when it cannot be read.
Image grab(const std::string& display, const std::string& window, int x, int y, int w, int h);

// Where the pointer stands in `window`; false when it cannot be asked.
bool pointer(const std::string& display, const std::string& window, int* x, int* y);

// The size of `window` in pixels; false when it cannot be asked.
bool size(const std::string& display, const std::string& window, int* w, int* h);

}  // namespace fupix
