/*
 * Keeps the state one compiler pass shares over its run (error count, current line, last symbol,
 * debug log) and supplies the number and text helpers around it. An error in the source text
 * raises the count and its message is flushed at once, then work goes on. At the end the count
 * becomes the exit status, and the log is closed after that, since a failed write can still change
 * the status.
 */
#include "zelt_common.h"

#include "zelt_output.h"

int ZeltCurErrNumber = 0;
int ZeltCurWarnNumber = 0;
int ZeltCurLineNumber = 1;
std::string ZeltCurSymName;
FILE* DebugFile = nullptr;

void zeltOpenDebugFile() {
  // A second call keeps the log that is already open instead of starting it again.
  if (DebugFile == nullptr) DebugFile = zelt::output::open_fixed("debug_zelt");
}

int zeltEndDebugFile(int status) {
  if (DebugFile == nullptr) return status;
  // A log that lost lines (a full disk) is told: the run is not a success.
  const bool written = std::fflush(DebugFile) == 0 && std::ferror(DebugFile) == 0;
  // The close runs even when the flush failed, so the stream is released either way, and its own
  // result counts as well.
  const bool closed = std::fclose(DebugFile) == 0;
  // From here on the reports skip the log, and another call hands its status back unchanged.
  DebugFile = nullptr;
  if (written && closed) return status;
  std::fprintf(stderr, "!! Error : Can not write the Debug File:'%s' ??\n", "debug_zelt");
  std::fflush(stderr);
  // An earlier failure keeps its own status: 3 stays 3, while 0 becomes 1.
  return status != 0 ? status : 1;
}

void zeltSetCurSymName(const char* text) {
  // The text is copied, so the caller may reuse its buffer afterwards; null is kept as an empty
  // string.
  ZeltCurSymName = text != nullptr ? text : "";
}

static void flushBoth() {
  std::fflush(stderr);
  if (DebugFile != nullptr) std::fflush(DebugFile);
}

int zeltReportSyntaxError(const char* message, const char* tokenText) {
  ++ZeltCurErrNumber;
  std::fprintf(stderr, "!! Error: %s ??: Unexpected '%s' in line number:%d near:'%s'.\n", message,
               tokenText != nullptr ? tokenText : "", ZeltCurLineNumber, ZeltCurSymName.c_str());
  std::fflush(stderr);
  if (DebugFile != nullptr) {
    std::fprintf(DebugFile, "!! Error: %s in line number:%d near:'%s'.\n", message,
                 ZeltCurLineNumber, ZeltCurSymName.c_str());
    std::fflush(DebugFile);
  }
  return 0;
}

void zeltRefuseLongToken(const char* fileName, const char* text, int length) {
  ++ZeltCurErrNumber;
  const char* name = fileName != nullptr ? fileName : "";
  std::fprintf(stderr,
               "!! Error: Too long token (%d > %d characters):'%.40s...' in file:'%s' line "
               "number:%d .\n",
               length, kZeltMaxTokenLength, text, name, ZeltCurLineNumber);
  std::fflush(stderr);
  if (DebugFile != nullptr) {
    std::fprintf(DebugFile,
                 "!! Error: Too long token (%d > %d characters) in file:'%s' line number:%d .\n",
                 length, kZeltMaxTokenLength, name, ZeltCurLineNumber);
    std::fflush(DebugFile);
  }
}

int zeltExitStatus() {
  return ZeltCurErrNumber > 255 ? 255 : ZeltCurErrNumber;
}

std::string zeltQuotedFileName(const std::string& name) {
  std::string out;
  // Taken as unsigned, bytes from 0x80 up reach the last branch and are copied as they are; as
  // negative values they would pass the control character test.
  for (unsigned char c : name) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      char oct[5];
      // The escape has a fixed three octal digits, so a digit that follows in the name cannot join
      // it: a tab followed by 7 gives \0117.
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      out += oct;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string zeltCommentText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    const bool pair = i + 1 < text.size() && ((text[i] == '*' && text[i + 1] == '/') ||
                                              (text[i] == '/' && text[i + 1] == '*'));
    if (pair) out += '\\';
  }
  return out;
}

void AfficherAide() {
  std::printf(" ***************************************************************** \n");
  std::printf(" *                                                               * \n");
  std::printf(" * Ce logiciel permet de faire Convertir un model Verilog A en C.* \n");
  std::printf(" *           ( pour SPICE 3F5 )                                  * \n");
  std::printf(" *                                                               * \n");
  std::printf(" ***************************************************************** \n");
  std::printf("\n");
}

static bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int zeltIsInteg(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  for (; *p != '\0'; ++p) {
    // Eleven digits pass and a twelfth refuses the text; no value is computed, so nothing can
    // overflow here.
    if (!isDigit(*p) || ++digits > 11) return 0;
  }
  return digits >= 1 ? 1 : 0;
}

// Walks the integer part, the fraction and the exponent in turn, allowing 23, 23 and 5 digits.
// "12" is accepted in the first loop, "1.5" in the second, and "1.5e-3" goes on to the last. The
// scale letters that zeltStr2Float reads are refused, so "2k" gives 0.
int zeltIsFloat(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return 0;
  // Integer part.
  if (*p != '.') {
    int n = 0;
    for (;; ++p) {
      if (*p == '\0') return 1;
      if (*p == '.' || *p == 'e' || *p == 'E') break;
      if (!isDigit(*p) || ++n > 23) return 0;
    }
  }
  // Fraction.
  if (*p == '.') {
    ++p;
    int n = 0;
    for (;; ++p) {
      if (*p == '\0') return 1;
      if (*p == 'e' || *p == 'E') break;
      if (!isDigit(*p) || ++n > 23) return 0;
    }
  }
  // Exponent.
  ++p;
  if (*p == '+' || *p == '-') ++p;
  int n = 0;
  for (; *p != '\0'; ++p) {
    if (!isDigit(*p) || ++n > 5) return 0;
  }
  return 1;
}

// Builds the value from left to right, then applies one scale letter if the digits are followed by
// one; text after that letter is not looked at. "2.5k" gives 2, then 2.5, then 2500.
double zeltStr2Float(const char* text) {
  if (text == nullptr || *text == '\0') return 0.0;
  const char* p = text;
  double sign = 1.0;
  if (*p == '-') {
    sign = -1.0;
    ++p;
  }
  if (*p == '\0') return 0.0;
  double value = 0.0, weight = 1.0;
  bool fraction = false;
  int count = 0;
  for (; *p != '\0' && (isDigit(*p) || *p == '.'); ++p) {
    // Points count like digits, so 63 characters pass. The 64th is still added to the value, but
    // leaves count at 64, which is reported below.
    if (count == 64) break;
    ++count;
    if (*p == '.') {
      fraction = true;
    } else if (!fraction) {
      value = value * 10 + (*p - '0');
    } else {
      // Each fraction digit weighs a tenth of the one before it: "0.25" adds 2 * 0.1 and then 5 *
      // 0.01.
      weight *= 0.1;
      value = value + (*p - '0') * weight;
    }
  }
  if (count == 64) {
    // The first 64 characters after the sign are all digits or points.
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error: Too many digits(>63) in number:'%s' in line number:%d .\n",
                 text, ZeltCurLineNumber);
    flushBoth();
    return sign * value;
  }
  if (*p == '\0') return sign * value;
  double factor;
  // Case matters: 'M' multiplies by 1e6 and 'm' by 1e-3.
  switch (*p) {
    case 'T':
      factor = 1e12;
      break;
    case 'G':
      factor = 1e9;
      break;
    case 'M':
      factor = 1e6;
      break;
    case 'K':
    case 'k':
      factor = 1e3;
      break;
    case 'm':
      factor = 1e-3;
      break;
    case 'u':
      factor = 1e-6;
      break;
    case 'n':
      factor = 1e-9;
      break;
    case 'p':
      factor = 1e-12;
      break;
    case 'f':
      factor = 1e-15;
      break;
    case 'a':
      factor = 1e-18;
      break;
    default:
      ++ZeltCurErrNumber;
      std::fprintf(stderr,
                   "!! Error: Invalid scale factor '%c'(x:%x) for :'%s' in line number:%d .\n", *p,
                   static_cast<unsigned char>(*p), text, ZeltCurLineNumber);
      flushBoth();
      // The caller gets the unscaled value, and only the raised error count tells it that the
      // letter was refused.
      return sign * value;
  }
  return sign * value * factor;
}

std::string zeltNamedBranchAccess(const std::string& declared, bool isVoltage) {
  const std::string toGround = ",gnd";
  std::string nodes = declared;
  // The strict comparison leaves a bare ",gnd" whole, so removing the ground never empties the
  // node text.
  if (nodes.size() > toGround.size() &&
      nodes.compare(nodes.size() - toGround.size(), std::string::npos, toGround) == 0)
    nodes.resize(nodes.size() - toGround.size());
  // The comma is looked for after the ground is gone, or "a,gnd" would be taken for a pair.
  const bool pair = nodes.find(',') != std::string::npos;
  const char* head = isVoltage ? (pair ? "V2(" : "V(") : (pair ? "I2(" : "I(");
  return head + nodes + ")";
}
