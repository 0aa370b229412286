#include "tarvo_edit.h"

#include <cstring>

namespace {

constexpr const char* kBlanks10 = "          ";
constexpr const char* kBlanks22 = "                      ";

void redraw(const TarvoLine* l, FILE* out) {
  std::fprintf(out, "\r%s", l->bufres);
}

void place_cursor(const TarvoLine* l, FILE* out) {
  std::fprintf(out, "\r%.*s", l->iposin + 1, l->bufres);
}

void rub_out(const TarvoLine* l, FILE* out) {
  std::fprintf(out, "\r%s", l->bufres);
  std::fprintf(out, "\b%s", "  ");
}

// The line becomes the key's name; the cursor stands after it.
void word(TarvoLine* l, const char* name, const char* blanks, FILE* out) {
  const int n = static_cast<int>(std::strlen(name));
  std::memcpy(l->bufres, name, static_cast<size_t>(n) + 1);
  l->iposin = n - 1;
  l->iposmax = n - 1;
  std::fprintf(out, "\r%s", blanks);
  redraw(l, out);
}

// Removes the character at index k; the ones after it move one place down.
void remove_at(TarvoLine* l, int k) {
  std::memmove(l->bufres + k, l->bufres + k + 1, static_cast<size_t>(l->iposmax - k) + 1);
  l->iposmax -= 1;
}

void insert(TarvoLine* l, char c, FILE* out) {
  if (l->iposmax + 1 >= kTarvoMaxChars) return;  // no room left: the byte is dropped
  const int at = l->iposin + 1;
  std::memmove(l->bufres + at + 1, l->bufres + at, static_cast<size_t>(l->iposmax - at) + 1);
  l->bufres[at] = c;
  l->iposin += 1;
  l->iposmax += 1;
  l->bufres[l->iposmax + 1] = '\0';
  redraw(l, out);
  place_cursor(l, out);
}

// A chunk that is one key by itself. Returns false when the chunk is not one.
bool whole_chunk_key(TarvoLine* l, const unsigned char* buf, int nbc, FILE* out) {
  if (nbc == 1) {
    switch (buf[0]) {
      case 27:
        word(l, "ESCAPE", kBlanks10, out);
        return true;
      case 4:
        word(l, "CNTRL_D", kBlanks10, out);
        return true;
      case 8:  // backspace: the character before the cursor goes
        if (l->iposin >= 0) {
          rub_out(l, out);
          remove_at(l, l->iposin);
          l->iposin -= 1;
          redraw(l, out);
          place_cursor(l, out);
        }
        return true;
      case 127:  // delete: the character after the cursor goes
        if (l->iposin < l->iposmax) {
          rub_out(l, out);
          remove_at(l, l->iposin + 1);
          redraw(l, out);
          place_cursor(l, out);
        }
        return true;
      case 10:
        l->bufres[0] = '\0';
        l->iposin = -1;
        l->iposmax = -1;
        std::fprintf(out, "\r");
        return true;
      default:
        return false;
    }
  }
  if (nbc == 3 && buf[0] == 27 && buf[1] == 91) {
    switch (buf[2]) {
      case 65:
        word(l, "ARROW_UP", kBlanks22, out);
        return true;
      case 66:
        word(l, "ARROW_DOWN", kBlanks22, out);
        return true;
      case 68:
        if (l->iposin >= 0) {
          l->iposin -= 1;
          place_cursor(l, out);
        }
        return true;
      case 67:
        if (l->iposin < l->iposmax) {
          l->iposin += 1;
          place_cursor(l, out);
        }
        return true;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

void tarvo_chunk(TarvoLine* line, const unsigned char* buf, int nbc, int errnum, FILE* out) {
  if (errnum == 0 && whole_chunk_key(line, buf, nbc, out)) return;
  for (int i = 0; i < nbc; ++i) {
    const auto c = static_cast<signed char>(buf[i]);
    if (c == 'q' || c == 'Q') {
      line->stop = 0;
      return;
    }
    if (c >= 32 && c <= 126) insert(line, c, out);
  }
}
