// A library the page tests put in front of libX11 (LD_PRELOAD) to see how
// often a program draws a page whole: every whole redraw starts by clearing
// its page, a Motif page by filling its backing pixmap from the corner, an
// Xlib viewport by clearing its area of the window. Each such request is
// appended, as one line, to the file named by VELUMORA_X_CLEARS: "fill W H"
// for a fill of a pixmap of at least 200 x 200 pixels from (0, 0), "clear W
// H" for a cleared area of at least 300 x 300 pixels (the edit viewport and
// the whole window, not the message list). The line is written at once: the
// Motif programs end by killing their process group.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

std::set<Pixmap>& pages() {
  static std::set<Pixmap> p;
  return p;
}

void note(const char* what, unsigned w, unsigned h) {
  const char* path = getenv("VELUMORA_X_CLEARS");
  if (path == nullptr) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%s %u %u\n", what, w, h);
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, line, static_cast<size_t>(n)) != n) {
    // Nothing to do: the test finds the line missing.
  }
  close(fd);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" Pixmap XCreatePixmap(Display* d, Drawable on, unsigned w, unsigned h, unsigned depth) {
  static const auto next =
      real<Pixmap (*)(Display*, Drawable, unsigned, unsigned, unsigned)>("XCreatePixmap");
  const Pixmap p = next(d, on, w, h, depth);
  if (w >= 200 && h >= 200) pages().insert(p);
  return p;
}

extern "C" int XFreePixmap(Display* d, Pixmap p) {
  static const auto next = real<int (*)(Display*, Pixmap)>("XFreePixmap");
  pages().erase(p);
  return next(d, p);
}

extern "C" int XFillRectangle(Display* d, Drawable on, GC gc, int x, int y, unsigned w,
                              unsigned h) {
  static const auto next =
      real<int (*)(Display*, Drawable, GC, int, int, unsigned, unsigned)>("XFillRectangle");
  if (x == 0 && y == 0 && w >= 200 && h >= 200 && pages().count(on) != 0) note("fill", w, h);
  return next(d, on, gc, x, y, w, h);
}

extern "C" int XClearArea(Display* d, Window on, int x, int y, unsigned w, unsigned h,
                          Bool exposures) {
  static const auto next =
      real<int (*)(Display*, Window, int, int, unsigned, unsigned, Bool)>("XClearArea");
  if (w >= 300 && h >= 300) note("clear", w, h);
  return next(d, on, x, y, w, h, exposures);
}
