// Bus names in property values: NAME, NAME[a] or NAME[a:b].
#include <cstring>

#include "tm_convert.h"

namespace {

// Reads the text between two positions as a decimal number.
bool read_number(const tm_string_record_t* prop, int from, int to, INTEGER16* number) {
  // The slice is copied because the converter takes a whole record. An empty slice, as in "D[]",
  // reads as 0 without error, and a minus sign is refused.
  tm_string_record_t part;
  int n = to - from;
  memcpy(part.char_, prop->char_ + from, static_cast<size_t>(n));
  part.char_[n] = '\0';
  part.len = n;
  bool error = false;
  tm_string_to_int16(&part, number, &error);
  return !error;
}

}  // namespace

void tm_check_bus_property(const tm_string_record_t* prop, INTEGER16* bus_start, INTEGER16* bus_end,
                           bool* prop_ok) {
  *prop_ok = false;
  *bus_start = 0;
  *bus_end = 0;
  // An empty property is accepted, and a length outside 0..200 is refused before any character is
  // read.
  const int len = prop->len;
  if (len < 0 || len > 200) return;
  *prop_ok = true;
  if (len == 0) return;

  // The scan enforces the order "[", ":", "]", each at most once, so the slices cut below never
  // have a negative length.
  int open = -1, colon = -1, close = -1;
  for (int i = 0; i < len; ++i) {
    char c = prop->char_[i];
    if (close >= 0 && c != ' ') {  // only blanks may follow "]"
      *prop_ok = false;
      return;
    }
    if (c == '[') {
      if (open >= 0 || colon >= 0) {
        *prop_ok = false;
        return;
      }
      open = i;
    } else if (c == ':') {
      if (open < 0 || colon >= 0) {
        *prop_ok = false;
        return;
      }
      colon = i;
    } else if (c == ']') {
      if (open < 0) {
        *prop_ok = false;
        return;
      }
      close = i;
    }
  }
  // Both bounds stay 0 here, the same result as for "NAME[0]".
  if (open < 0) return;  // a plain name
  if (close < 0) {
    *prop_ok = false;
    return;
  }
  INTEGER16 a = 0, b = 0;
  if (colon < 0) {
    if (!read_number(prop, open + 1, close, &a) || a > 512) {
      *prop_ok = false;
      return;
    }
    *bus_start = a;
    return;
  }
  // For "D[7:0]" open is 1, colon 3 and close 5, giving start 7 and end 0. The bounds are stored
  // only when both have been read, so a refusal leaves 0 and 0.
  if (!read_number(prop, open + 1, colon, &a) || a > 512 ||
      !read_number(prop, colon + 1, close, &b) || b < 0) {
    *prop_ok = false;
    return;
  }
  *bus_start = a;
  *bus_end = b;
}
