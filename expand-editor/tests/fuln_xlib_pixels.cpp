/*
 * Reads back pixels, pointer position and size of an X window named by a decimal id string. Each
 * call opens its own display connection and closes it before returning, so callers hold no X
 * resources. Failure comes back as an empty Image or false.
 */
#include "fuln_xlib_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace fupix {

namespace {

// A request that fails (a rectangle off the window) answers nothing here
// instead of ending the test.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

Window window_of(const std::string& window) {
  return static_cast<Window>(strtoul(window.c_str(), nullptr, 10));
}

}  // namespace

Image grab(const std::string& display, const std::string& window, int x, int y, int w, int h) {
  Image out;
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return out;
  // Xlib's default handler exits the process on a protocol error. The handler is process-wide and
  // stays set after return.
  XSetErrorHandler(ignore_error);
  XSync(d, False);
  XImage* img = XGetImage(d, window_of(window), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (img != nullptr) {
    out.w = img->width;
    out.h = img->height;
    out.px.reserve(static_cast<size_t>(out.w) * out.h);
    // Row order matches Image::at: with w = 4, pixel (1, 2) is px[9]. The mask drops bits above
    // the low 24.
    for (int j = 0; j < img->height; ++j)
      for (int i = 0; i < img->width; ++i)
        out.px.push_back(static_cast<uint32_t>(XGetPixel(img, i, j) & 0xffffff));
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return out;
}

bool pointer(const std::string& display, const std::string& window, int* x, int* y) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0;
  unsigned int mask = 0;
  // Also False when the pointer is on another screen than the window.
  const bool ok = XQueryPointer(d, window_of(window), &root, &child, &rx, &ry, x, y, &mask) == True;
  XCloseDisplay(d);
  return ok;
}

bool size(const std::string& display, const std::string& window, int* w, int* h) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XWindowAttributes a;
  const bool ok = XGetWindowAttributes(d, window_of(window), &a) != 0;
  if (ok) {
    *w = a.width;
    *h = a.height;
  }
  XCloseDisplay(d);
  return ok;
}

}  // namespace fupix
