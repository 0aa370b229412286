// Test helper: writes the result viewport of the running Xlib lusp (the
// window named "lusp   <sheet>") as a PNG, read with XGetImage.
//
//   xlusp_shot <out.png>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tm_png_io.h"

namespace {

Window find_lusp(Display* d, Window w, int depth) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    const bool ours = strncmp(name, "lusp   ", 7) == 0;
    XFree(name);
    if (ours) return w;
  }
  if (depth > 3) return 0;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = find_lusp(d, kids[i], depth + 1);
  if (kids != nullptr) XFree(kids);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 3;
  const Window w = find_lusp(d, DefaultRootWindow(d), 0);
  if (w == 0) return 4;
  XSync(d, False);
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  // The result viewport: (400, 500) to (99600, 74900) of the drawable
  // extent in 1/100000, as the program lays it out.
  const long ex = a.width - 1, ey = a.height - 1;
  int x0 = static_cast<int>(400 * ex / 100000), y0 = static_cast<int>(500 * ey / 100000);
  int x1 = static_cast<int>(99600 * ex / 100000), y1 = static_cast<int>(74900 * ey / 100000);
  // Only what lies on the screen can be read.
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  x1 = std::min(x1, DisplayWidth(d, DefaultScreen(d)) - rx - 1);
  y1 = std::min(y1, DisplayHeight(d, DefaultScreen(d)) - ry - 1);
  XImage* img = XGetImage(d, w, x0, y0, static_cast<unsigned>(x1 - x0 + 1),
                          static_cast<unsigned>(y1 - y0 + 1), AllPlanes, ZPixmap);
  if (img == nullptr) return 5;
  tmpng::Image out;
  out.width = img->width;
  out.height = img->height;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  size_t k = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      out.rgb[k++] = static_cast<uint8_t>((p >> 16) & 0xff);
      out.rgb[k++] = static_cast<uint8_t>((p >> 8) & 0xff);
      out.rgb[k++] = static_cast<uint8_t>(p & 0xff);
    }
  XDestroyImage(img);
  XCloseDisplay(d);
  return tmpng::write_png(argv[1], out) ? 0 : 6;
}
