// The toolkit's token scanners: each directive of the format takes the next
// whitespace-separated token of the source and converts it.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tm_convert.h"

// Two scanners share one design: tm_sscanf walks a string and tm_fscanf a stream, both steered by
// the '%' directives of a format and ignoring its other characters. For each directive they skip
// separators as issepar defines them, cut out one token, and pass it to convert, which stores it
// through the next pointer argument. A NUL or a newline ends the format. The result counts the
// directives handled, not the values found, so it stays the same when the source runs out early.
int issepar(char ch) {
  return (ch == '\t' || ch == '\n' || ch == ' ') ? 1 : 0;
}

INTEGER32 xtoi(const char* str) {
  if (str == nullptr) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 512 && str[i] != '\0'; ++i) {
    char c = str[i];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    // The sum is unsigned, so long input wraps and keeps its low 32 bits: "1F" gives 1 * 16 + 15 =
    // 31, and "FFFFFFFF" comes back as -1.
    v = v * 16 + d;
  }
  return static_cast<INTEGER32>(v);
}

namespace {

constexpr int token_capacity = 512;

// Converts one token to the destination its directive names; `fmt` points at
// the letter after '%' and is advanced past the directive.
void convert(const char*& fmt, const char* token, va_list& ap) {
  char letter = *fmt;
  if (letter == '\0') return;
  ++fmt;
  switch (letter) {
    case 'd':
    case 'D':
    case 'i':
      *va_arg(ap, INTEGER32*) = static_cast<INTEGER32>(strtol(token, nullptr, 10));
      return;
    case 'f':
    case 'F':
    case 'e':
    case 'g':
      *va_arg(ap, float*) = static_cast<float>(atof(token));
      return;
    case 'x':
      *va_arg(ap, INTEGER32*) = xtoi(token);
      return;
    case 's':
      strcpy(va_arg(ap, char*), token);
      return;
    case 'l': {
      char next = *fmt;
      if (next == '\0') return;
      ++fmt;
      switch (next) {
        case 'f':
        case 'F':
        case 'e':
        case 'g':
          *va_arg(ap, double*) = atof(token);
          return;
        case 'd':
        case 'i':
          *va_arg(ap, long*) = atol(token);
          return;
        case 'x':
        case 'X':
          *va_arg(ap, long*) = xtoi(token);
          return;
        default:
          return;
      }
    }
    // An unknown letter uses up its token but takes no pointer argument, so the arguments after it
    // stay in step with the directives that do store.
    default:
      return;
  }
}

}  // namespace

int tm_sscanf(const char* src, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int count = 0;
  const char* p = src;
  const char* fmt = format;
  char token[token_capacity];
  while (*fmt != '\0' && *fmt != '\n') {
    if (*fmt++ != '%') continue;
    while (*p != '\0' && issepar(*p)) ++p;
    int n = 0;
    while (*p != '\0' && !issepar(*p) && n < token_capacity - 1) token[n++] = *p++;
    token[n] = '\0';
    // At the end of the source the token is empty: a number directive then stores 0 and %s an
    // empty string.
    convert(fmt, token, ap);
    ++count;
  }
  va_end(ap);
  return count;
}

int tm_fscanf(FILE* fin, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int count = 0;
  const char* fmt = format;
  char token[token_capacity];
  while (*fmt != '\0' && *fmt != '\n') {
    if (*fmt++ != '%') continue;
    int n = 0;
    int c = getc(fin);
    while (c != EOF && c != 255 && issepar(static_cast<char>(c))) c = getc(fin);
    // A byte of 255 ends the input just as EOF does. The separator that ends a token has already
    // been taken from the stream.
    while (c != EOF && c != 255 && !issepar(static_cast<char>(c))) {
      if (n == token_capacity - 2) {
        ungetc(c, fin);  // begins the next directive's token
        break;
      }
      token[n++] = static_cast<char>(c);
      c = getc(fin);
    }
    token[n] = '\0';
    convert(fmt, token, ap);
    ++count;
  }
  va_end(ap);
  return count;
}
