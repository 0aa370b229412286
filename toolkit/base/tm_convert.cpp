// Text conversions, line reading and the tokenizer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tm_strings.h"
#include "tm_convert.h"

// A set is a bit map of the 128 seven-bit codes, 32 to a word. It must be cleared before
// characters are added, since adding only turns bits on.
void tm_char_set_clear(tm_char_set_t* set) {
  memset(set->bits, 0, sizeof set->bits);
}

void tm_char_set_add(tm_char_set_t* set, char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  // Bytes of 128 and more are never members, so the bytes of a UTF-8 character cannot act as
  // terminators.
  if (u >= 128) return;
  // A blank, code 32, lands in word 1, bit 0.
  set->bits[u / 32] |= 1u << (u % 32);
}

tm_char_set_t tm_char_set_of(const char* chars) {
  tm_char_set_t set;
  tm_char_set_clear(&set);
  for (; *chars != '\0'; ++chars) tm_char_set_add(&set, *chars);
  return set;
}

bool tm_char_set_has(const tm_char_set_t* set, char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  if (u >= 128) return false;
  return (set->bits[u / 32] >> (u % 32)) & 1u;
}

float tm_float(INTEGER32 numbi) {
  return static_cast<float>(numbi);
}

// Values outside 0..15 give '?' instead of a digit.
void tm_conver_hex(INTEGER16 nb, char* chhex) {
  if (nb >= 0 && nb <= 9)
    *chhex = static_cast<char>('0' + nb);
  else if (nb >= 10 && nb <= 15)
    *chhex = static_cast<char>('A' + nb - 10);
  else
    *chhex = '?';
}

// Writes exactly two characters and no NUL: 79 gives '4' and 'F'. A value above 255 makes the
// first one '?'.
void tm_conver_char(int ch, char chhex[2]) {
  INTEGER16 v = static_cast<INTEGER16>(ch);
  tm_conver_hex(static_cast<INTEGER16>(v / 16), &chhex[0]);
  tm_conver_hex(static_cast<INTEGER16>(v % 16), &chhex[1]);
}

// The high byte goes to res1: 4660 gives "12" and "34".
void tm_conver_int16(INTEGER32 vint, char res1[2], char res2[2]) {
  tm_conver_char(vint / 256, res1);
  tm_conver_char(vint % 256, res2);
}

// Stores at most 198 characters. The end of the file gives an empty record just like an empty
// line, so the caller must ask the stream to tell them apart.
void tm_read_one_line(FILE* iofile, tm_string_record_t* buf, INTEGER16* iposr) {
  buf->len = 0;
  buf->char_[0] = '\0';
  *iposr = 1;
  int n = 0;
  int c = EOF;
  while (n < 198) {
    c = getc(iofile);
    if (c == EOF) break;
    if (c == '\n') break;
    // Bytes of 128 and more are kept: a UTF-8 name is used whole.
    buf->char_[n++] = (c >= 32 && c != 127) ? static_cast<char>(c) : ' ';
  }
  // Drop the character that ended the line (the newline, or the 199th
  // character of an over-long line).
  if (n == 198 && c != EOF) c = getc(iofile);
  buf->len = n;
  buf->char_[n] = '\0';
  *iposr = 1;
}

// Unlike tm_read_one_line, this consumes the line to its end, however long; cut tells that
// characters beyond 198 were dropped. control receives the 1-based column of the first control
// character, or 0; tabs do not count.
void tm_read_whole_line(FILE* iofile, tm_string_record_t* buf, bool* cut, int* control) {
  buf->len = 0;
  buf->char_[0] = '\0';
  *cut = false;
  *control = 0;
  int n = 0;
  int at = 0;
  int cr_at = 0;  // a carriage return, taken as such only before the line end
  for (int c = getc(iofile); c != EOF && c != '\n'; c = getc(iofile)) {
    ++at;
    // A carriage return is judged one character late: in "A\rB" reading B sets control to 2, while
    // in "AB\r\n" the loop ends first and control stays 0. Testing it before the current character
    // keeps the earliest column.
    if (cr_at != 0 && *control == 0) *control = cr_at;
    cr_at = c == '\r' ? at : 0;
    char k = static_cast<char>(c);
    if (c == '\t' || c == '\r') {
      k = ' ';
    } else if (c < 32 || c == 127) {
      if (*control == 0) *control = at;
      k = ' ';
    }
    if (n < 198)
      buf->char_[n++] = k;
    else
      *cut = true;
  }
  buf->len = n;
  buf->char_[n] = '\0';
}

// Moves the 1-based position past a run of characters in the set. When the run reaches the end of
// the text, the position becomes len + 1, which callers test for.
void tm_findchar(const tm_string_record_t* buf, const tm_char_set_t* term_chars, char* ch,
                 INTEGER16* iposr) {
  if (*iposr < 1 || *iposr > buf->len || *iposr > 200) {
    *ch = '\0';
    return;
  }
  *ch = buf->char_[*iposr - 1];
  while (tm_char_set_has(term_chars, *ch) && *iposr <= buf->len && *iposr <= 199) {
    ++*iposr;
    *ch = buf->char_[*iposr - 1];
  }
}

// Reads the token at iposr and leaves the position on the terminator that ended it, so repeated
// calls walk the line.
void tm_rd_string_t(const tm_string_record_t* buf, const tm_char_set_t* term_chars,
                    tm_string_record_t* str, INTEGER16* iposr) {
  str->len = 0;
  str->char_[0] = '\0';
  tm_check_string(buf);
  const int len = buf->len;
  if (*iposr < 1 || *iposr > len || *iposr > 200) return;

  // Only one terminator is skipped, so "A,,B" with a comma as terminator yields "A", an empty
  // token and "B".
  if (tm_char_set_has(term_chars, buf->char_[*iposr - 1]) && *iposr < len) ++*iposr;

  const tm_char_set_t blank = tm_char_set_of(" ");
  char ch;
  tm_findchar(buf, &blank, &ch, iposr);
  if (*iposr > len) return;

  char c0 = buf->char_[*iposr - 1];
  // A quote in the last column opens nothing and is taken as an ordinary character.
  bool quoted = (c0 == '\'' || c0 == '"') && *iposr < len && *iposr <= 199;
  tm_char_set_t stop;
  int n = 0;
  if (quoted) {
    // Inside quotes only the same quote ends the token, so terminators and blanks belong to it.
    // Both quotes are kept in the result.
    stop = tm_char_set_of(c0 == '\'' ? "'" : "\"");
    str->char_[n++] = c0;
    ++*iposr;
  } else {
    stop = *term_chars;
  }
  while (*iposr <= len && *iposr <= 199 && !tm_char_set_has(&stop, buf->char_[*iposr - 1]) &&
         n < tm_string_max_len) {
    str->char_[n++] = buf->char_[*iposr - 1];
    ++*iposr;
  }
  if (quoted) {
    // With no closing quote the token runs on to the end of the line, and its trailing blanks are
    // dropped.
    if (*iposr <= len && buf->char_[*iposr - 1] == c0 && n < tm_string_max_len) {
      str->char_[n++] = c0;
      ++*iposr;
    } else {
      while (n > 0 && str->char_[n - 1] == ' ') --n;
    }
  }
  str->len = n;
  str->char_[n] = '\0';
}

namespace {

void put_decimal(int64_t v, tm_string_record_t* str) {
  char tmp[32];
  int n = snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(v));
  memcpy(str->char_, tmp, static_cast<size_t>(n) + 1);
  str->len = n;
}

// Reads decimal (base 10) or hexadecimal (base 16) digits with blanks
// anywhere; a value above `max` is an overflow and sets the error.
void read_integer(const tm_string_record_t* str, int base, int64_t max, int64_t* number,
                  bool* error_found) {
  tm_check_string(str);
  *number = 0;
  *error_found = false;
  // Blanks are skipped wherever they stand, so "1 2" reads as 12 and an empty string as 0. Signs
  // are errors.
  for (int i = 0; i < str->len; ++i) {
    char c = tm_upper_case(str->char_[i]);
    int d;
    if (c == ' ') continue;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      *error_found = true;
      return;
    }
    // The 64-bit step is tested before it is stored, so the number never exceeds max and the
    // callers' narrowing keeps its value. On an error it holds the digits read so far: "32768"
    // against 32767 leaves 3276.
    int64_t next = *number * base + d;
    if (next > max) {
      *error_found = true;
      return;
    }
    *number = next;
  }
}

}  // namespace

void tm_int32_to_string(INTEGER32 number_ext, tm_string_record_t* str) {
  put_decimal(number_ext, str);
}

void tm_int16_to_string(INTEGER16 number_ext, tm_string_record_t* str) {
  put_decimal(number_ext, str);
}

void tm_string_to_int32(const tm_string_record_t* str, INTEGER32* number, bool* error_found) {
  int64_t v;
  read_integer(str, 10, INT32_MAX, &v, error_found);
  *number = static_cast<INTEGER32>(v);
}

void tm_string_to_int16(const tm_string_record_t* str, INTEGER16* number, bool* error_found) {
  int64_t v;
  read_integer(str, 10, INT16_MAX, &v, error_found);
  *number = static_cast<INTEGER16>(v);
}

void tm_stringh_to_int32(const tm_string_record_t* str, INTEGER32* number, bool* error_found) {
  // Up to eight hexadecimal digits: the 32-bit pattern, FFFFFFFF being -1.
  int64_t v;
  // The limit is the unsigned one, so patterns with the top bit set are accepted.
  read_integer(str, 16, UINT32_MAX, &v, error_found);
  *number = static_cast<INTEGER32>(static_cast<uint32_t>(v));
}

// Writes two decimals, except that zero is "0.0".
void tm_shortreal_to_string(float numberext, tm_string_record_t* str) {
  if (numberext == 0.0f) {
    memcpy(str->char_, "0.0", 4);
    str->len = 3;
    return;
  }
  char tmp[64];
  int n = 0;
  float mag = numberext;
  if (mag < 0) {
    tmp[n++] = '-';
    mag = -mag;
  }
  // The small addition lets a value just under a whole number count as that number; the fraction
  // can then be slightly negative, hence the fabs below.
  double ip = std::trunc(static_cast<double>(mag) + 0.0001);
  // An infinite or undefined value (a time step from a damaged file) has no
  // fraction to count.
  long long hundredths =
      std::isfinite(mag)
          ? static_cast<long long>(std::fabs(static_cast<double>(mag) - ip) * 100.0 + 0.5)
          : 0;
  // Rounding can fill the fraction: 2.996 gives 100 hundredths, which carry over to "3.00".
  if (hundredths >= 100) {
    ip += 1;
    hundredths = 0;
  }
  n += snprintf(tmp + n, sizeof tmp - static_cast<size_t>(n), "%.0f.%02lld", ip, hundredths);
  if (n > tm_string_max_len) n = tm_string_max_len;
  memcpy(str->char_, tmp, static_cast<size_t>(n));
  str->char_[n] = '\0';
  str->len = n;
}

// The integer counts hundred-thousandths, so 250000 is written as "2.50".
void tm_real_to_string(INTEGER32 numberext, tm_string_record_t* str) {
  if (numberext == 0) {
    tm_shortreal_to_string(0.0f, str);
    return;
  }
  tm_shortreal_to_string(static_cast<float>(numberext) / 100000.0f, str);
}

namespace {

// The common walk of the real readers: the value as a 32-bit float.
bool read_real(const tm_string_record_t* str, float* value, bool* error_found) {
  *value = 0;
  *error_found = false;
  tm_check_string(str);
  int i = 0;
  const int len = str->len;
  while (i < len && str->char_[i] == ' ') ++i;
  int sign = 1;
  if (i < len && str->char_[i] == '-') {
    sign = -1;
    ++i;
    while (i < len && str->char_[i] == ' ') ++i;
  }
  // Blank text, or a lone minus sign, is the value 0 and no error.
  if (i >= len) return true;
  int64_t number = 0;
  // All digits gather in one integer while the divisor counts those after the point: "12.5"
  // becomes 125 over 10. Reading stops at the first blank, and what follows it is ignored.
  double divisor = 1;
  bool fraction = false;
  for (; i < len && str->char_[i] != ' '; ++i) {
    char c = str->char_[i];
    if (c == '.') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      if (number > (INT64_C(1) << 53) / 10) {  // more digits than the value can carry
        *error_found = true;
        return false;
      }
      number = number * 10 + (c - '0');
      if (fraction) divisor *= 10;
    } else {
      *error_found = true;
      return false;
    }
  }
  *value = static_cast<float>(static_cast<float>(sign * number) / divisor);
  return true;
}

}  // namespace

void tm_string_to_real(const tm_string_record_t* str, INTEGER32* result, bool* error_found) {
  float q;
  *result = 0;
  if (!read_real(str, &q, error_found)) return;
  // Rounds to the nearest hundred-thousandth, so "2.5" gives 250000. Magnitudes beyond about 21474
  // do not fit 32 bits; they set the error and leave the result 0.
  double r = std::floor(static_cast<double>(q) * 100000.0 + 0.5);
  if (r > INT32_MAX || r < INT32_MIN) {
    *error_found = true;
    return;
  }
  *result = static_cast<INTEGER32>(r);
}

void tm_string_to_shortreal(const tm_string_record_t* str, float* result, bool* error_found) {
  float q;
  *result = 0;
  if (!read_real(str, &q, error_found)) return;
  *result = q;
}
