// Bounded string records: checks, measuring, copies, concatenations and the
// case-blind comparisons.
#include <cstdio>
#include <cstring>

#include "tm_status.h"
#include "tm_strings.h"

namespace {

// Keeps bounded text records valid and compares them without regard to case. Copies and
// concatenations check their source, move the characters, set the length and the closing NUL, then
// check the result; a violation is logged and raised through fail_string, which does not come
// back. The comparisons all reduce to iden (same text) or begins (first text is a prefix of the
// second), and most treat a record with an impossible length as matching nothing instead of
// raising. tm_rest_string stands apart: it repairs a record in place.
bool printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 126;
}

// Position (from 1) of the first character outside printable ASCII, 0 when none.
int first_bad_char(const char* s, int len) {
  for (int i = 0; i < len; ++i)
    if (!printable(s[i])) return i + 1;
  return 0;
}

// The first eight bytes of a string record as stored: as characters, then as
// signed numbers.
void dump_eight_bytes(const tm_string_record_t* str) {
  // These bytes are the four of the length and the first four characters, so the log shows what a
  // damaged length was overwritten with.
  unsigned char bytes[8];
  memcpy(bytes, str, sizeof bytes);
  for (unsigned char b : bytes) tm_debug("     \"%c\"", static_cast<char>(b));
  tm_debug("\n");
  for (unsigned char b : bytes) tm_debug("%6d", static_cast<int>(static_cast<signed char>(b)));
  tm_debug("\n");
}

// tm_set_status either ends the program or throws, so the code after a call to this function runs
// only for input that passed.
void fail_string() {
  tm_set_status(tm_code_invalid_string, status);
}

// Common check of name and value records.
void check_small(const char* kind, INTEGER32 len, const char* chars, int capacity) {
  if (len < 0) {
    tm_debug(" !! error in tm_check_%s  ( < 0 ) \n", kind);
    tm_debug(" tm_check_%s  : len %d", kind, len);
    tm_debug("   : str(5) : \"%.5s\" \n", chars);
    fail_string();
  }
  // A length equal to the capacity passes, so a checked name may fill all 64 characters and have
  // no NUL after it.
  if (len > capacity) {
    tm_debug(" !!! error in  tm_check_%s  ( too long )  \n", kind);
    tm_debug(" tm_check_%s  : len %d", kind, len);
    tm_debug("   : str(5) : \"%.5s\" \n", chars);
    fail_string();
  }
  // Must follow both length tests, since len bounds the scan. Bytes of 128 and above are refused
  // here, whereas tm_check_string accepts them.
  int bad = first_bad_char(chars, len);
  if (bad != 0) {
    // The two kinds word this line differently.
    if (strcmp(kind, "name") == 0)
      tm_debug(" !!! error in  tm_check_name ( invalid char )  \n");
    else
      tm_debug(" !!! error in  tm_check_value  ( invalid char )  \n");
    tm_debug(" tm_check_%s  : len %d    ind_char = %d   char : %d", kind, len, bad,
             static_cast<int>(static_cast<signed char>(chars[bad - 1])));
    tm_debug("   : str(5) : \"%.5s\" \n", chars);
    fail_string();
  }
}

// Refuses a source length outside 0..max with the operation's lines.
void check_source_len(const char* op, bool blank_before_lt, INTEGER32 len, int max, const char* src,
                      const char* label = " str_in (10) : \"%.10s\"\n") {
  // blank_before_lt and label affect only the wording of the log; the range test is the same for
  // every operation.
  if (len >= 0 && len <= max) return;
  if (len < 0)
    tm_debug(blank_before_lt ? " !!! error in  %s : < 0 \n" : " !!! error in %s  : < 0 \n", op);
  else
    tm_debug(blank_before_lt ? " !!! error in  %s : > max \n" : " !!! error in  %s  : > max \n",
             op);
  tm_debug(label, src);
  fail_string();
}

void set_text(tm_string_record_t* out, const char* src, int n) {
  // memmove allows src to lie inside the output record itself. The callers guarantee at most 199
  // characters, which leaves room for the NUL.
  memmove(out->char_, src, static_cast<size_t>(n));
  out->char_[n] = '\0';
  out->len = n;
}

// The concatenation rule: append what fits within 199 characters.
void append(tm_string_record_t* out, const char* src, int m) {
  // The present length is about to serve as an index, so it is verified before anything is
  // written.
  tm_check_string(out);
  int n = out->len;
  // With 195 characters present and 10 to add, take is 199 - 195 = 4; the other six are dropped
  // without a message.
  int take = (n + m <= tm_string_max_len) ? m : tm_string_max_len - n;
  memmove(out->char_ + n, src, static_cast<size_t>(take));
  out->len = n + take;
  out->char_[out->len] = '\0';
  // Catches control characters brought in by the appended text; the record has already changed by
  // then.
  tm_check_string(out);
}

// Only the letters a to z are folded; all other bytes must be identical.
bool same_blind(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (tm_upper_case(a[i]) != tm_upper_case(b[i])) return false;
  return true;
}

// The length of a record, or -1 when it lies outside the record's array: such
// a record matches nothing.
template <typename R>
int safe_len(const R* r) {
  // The limit is the size of the array, not the longest text an operation builds, so a name of 64
  // characters can still match.
  const int cap = static_cast<int>(sizeof r->char_);
  return (r->len >= 0 && r->len <= cap) ? r->len : -1;
}

bool iden(const char* s1, int n1, const char* s2, int n2) {
  // Without this test two damaged records, both with length -1, would have equal lengths and count
  // as the same text.
  if (n1 < 0 || n2 < 0) return false;
  return n1 == n2 && same_blind(s1, s2, n1);
}

bool begins(const char* s1, int n1, const char* s2, int n2) {
  // An empty first text is a prefix of any valid second one. "CHE" against "check" is true; with
  // the two exchanged it is false, because the first is then longer.
  if (n1 < 0 || n2 < 0) return false;
  return n2 >= n1 && same_blind(s1, s2, n1);
}

}  // namespace

void tm_check_string(const tm_string_record_t* str) {
  INTEGER32 len = str->len;
  if (len < 0) {
    tm_debug(" !! error in tm_check_string ( < 0 ) : len %d", len);
    tm_debug("   : str(5) : \"%.5s\" \n", str->char_);
    dump_eight_bytes(str);
    fail_string();
  }
  if (len > tm_string_max_len) {
    tm_debug(" !!! error in  tm_check_string  ( too long )  \n");
    tm_debug(" tm_check_string  : len %d", len);
    tm_debug("   : str(5) : \"%.5s\" \n", str->char_);
    dump_eight_bytes(str);
    fail_string();
  }
  // Only control characters are refused, so bytes of 128 and above pass;
  // tm_string_is_printable_ascii is the stricter test.
  int bad = tm_first_control_char(str->char_, len);
  if (bad != 0) {
    tm_debug(" !!! error in  tm_check_string  ( invalid char )  \n");
    tm_debug(" tm_check_string  : len %d    ind_char = %d   char : %d", len, bad,
             static_cast<int>(static_cast<signed char>(str->char_[bad - 1])));
    tm_debug("   : str(5) : \"%.5s\" \n", str->char_);
    fail_string();
  }
}

bool tm_string_is_printable_ascii(const tm_string_record_t* str) {
  // The length is tested first so that the scan stays inside the array. A bad record gives false
  // and raises nothing.
  return str->len >= 0 && str->len <= tm_string_max_len &&
         first_bad_char(str->char_, str->len) == 0;
}

void tm_check_name(const tm_name_record_t* str) {
  check_small("name", str->len, str->char_, tm_name_capacity);
}

void tm_check_value(const tm_value_record_t* str) {
  check_small("value", str->len, str->char_, tm_value_capacity);
}

int tm_first_control_char(const char* s, int len) {
  for (int i = 0; i < len; ++i) {
    // Where char is signed, bytes of 128 and above would be negative and fall below 32; the
    // conversion keeps them out of the control range.
    const unsigned char u = static_cast<unsigned char>(s[i]);
    if (u < 32 || u == 127) return i + 1;
  }
  return 0;
}

// Measures at most 99 characters. A longer text is reported on standard output and counted as 99,
// so tm_copy_const and tm_concat_const take only its first 99 characters. Null measures 0.
INTEGER32 xstrlen(const char* str) {
  if (str == nullptr) return 0;
  INTEGER32 n = 0;
  while (n < 99 && str[n] != '\0') ++n;
  if (n == 99 && str[99] != '\0') printf(" !!! Error in xstrlen(c) : len= %d  '%s'  \n", 99, str);
  return n;
}

INTEGER32 tm_length(const char* str_in) {
  return xstrlen(str_in);
}

char tm_upper_case(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}

void tm_rest_string(tm_string_record_t* str) {
  if (str->len < 0) {
    str->len = 0;
    str->char_[0] = '\0';
    str->char_[1] = '\0';
    return;
  }
  // With at most 198 characters, both the look at the byte after a newline and the final NUL stay
  // inside the array.
  if (str->len > 198) str->len = 198;
  for (int i = 0; i < str->len; ++i) {
    char& c = str->char_[i];
    // Bytes of 128 and more are kept: a UTF-8 name is used whole.
    if (printable(c) || static_cast<unsigned char>(c) >= 128) continue;
    if (c == '\n') {
      // A newline between commands becomes a separator, and one before the closing NUL is cut off:
      // "a", newline, "b", newline turns into "a;b" with length 3.
      if (str->char_[i + 1] != '\0') {
        c = ';';
      } else {
        str->len = i;
        break;
      }
    } else if (c == '\0') {
      // A NUL inside the stated length marks the real end, and it already serves as the
      // terminator.
      str->len = i;
      return;
    } else {
      c = ' ';
    }
  }
  str->char_[str->len] = '\0';
}

void tm_copy_const(const char* str_in, tm_string_record_t* str_out) {
  set_text(str_out, str_in, xstrlen(str_in));
  tm_check_string(str_out);
}

void tm_copy_string(const char* str_in, INTEGER32 str_in_len, tm_string_record_t* str_out) {
  // The length comes from the caller, so it must be verified before it drives the copy.
  check_source_len("copy_string", true, str_in_len, tm_string_max_len, str_in);
  set_text(str_out, str_in, str_in_len);
  tm_check_string(str_out);
}

void tm_copy_line(const tm_string_record_t* str_in, tm_string_record_t* str_out) {
  tm_check_string(str_in);
  set_text(str_out, str_in->char_, str_in->len);
  tm_check_string(str_out);
}

void tm_copy_name(const tm_string_record_t* str_in, tm_name_record_t* str_out) {
  tm_check_string(str_in);
  check_source_len("copy_name", true, str_in->len, tm_name_max_len, str_in->char_);
  memmove(str_out->char_, str_in->char_, static_cast<size_t>(str_in->len));
  str_out->char_[str_in->len] = '\0';
  str_out->len = str_in->len;
  // The source check lets bytes of 128 and above through, but a name may not hold them; this
  // second check raises on them after the copy.
  tm_check_name(str_out);
}

void tm_copy_value(const tm_string_record_t* str_in, tm_value_record_t* str_out) {
  tm_check_string(str_in);
  check_source_len("copy_value", true, str_in->len, tm_value_max_len, str_in->char_);
  memmove(str_out->char_, str_in->char_, static_cast<size_t>(str_in->len));
  str_out->char_[str_in->len] = '\0';
  str_out->len = str_in->len;
  tm_check_value(str_out);
}

void tm_name_string(const tm_name_record_t* str_in, tm_string_record_t* str_out) {
  tm_check_name(str_in);
  // A name that fills all 64 characters passes tm_check_name but is refused here, where the limit
  // is 63.
  check_source_len("name_string", true, str_in->len, tm_name_max_len, str_in->char_);
  set_text(str_out, str_in->char_, str_in->len);
  tm_check_string(str_out);
}

void tm_value_string(const tm_value_record_t* str_in, tm_string_record_t* str_out) {
  tm_check_value(str_in);
  check_source_len("value_string", true, str_in->len, tm_value_max_len, str_in->char_);
  set_text(str_out, str_in->char_, str_in->len);
  tm_check_string(str_out);
}

void tm_concat_const(const char* str_in, tm_string_record_t* str_out) {
  append(str_out, str_in, xstrlen(str_in));
}

void tm_concat_astr(const char* str_in, INTEGER32 str_in_len, tm_string_record_t* str_out) {
  check_source_len("concat_astr", false, str_in_len, tm_string_max_len, str_in,
                   " str_in (10c) : \"%.10s\"\n");
  append(str_out, str_in, str_in_len);
}

void tm_concat_line(const tm_string_record_t* str_in, tm_string_record_t* str_out) {
  // Runs before tm_check_string so that a bad length is logged under the name of this operation.
  check_source_len("concat_line", false, str_in->len, tm_string_max_len, str_in->char_);
  tm_check_string(str_in);
  append(str_out, str_in->char_, str_in->len);
}

void tm_concat_name(const tm_name_record_t* str_in, tm_string_record_t* str_out) {
  check_source_len("concat_name", false, str_in->len, tm_name_max_len, str_in->char_);
  tm_check_name(str_in);
  append(str_out, str_in->char_, str_in->len);
}

void tm_concat_value(const tm_value_record_t* str_in, tm_string_record_t* str_out) {
  check_source_len("concat_value", false, str_in->len, tm_value_max_len, str_in->char_);
  tm_check_value(str_in);
  append(str_out, str_in->char_, str_in->len);
}

void tm_concat_sp(tm_string_record_t* str_out) {
  tm_check_string(str_out);
  // A record of 198 or 199 characters is left as it is, without the blank and without an error.
  if (str_out->len > 197) return;
  str_out->char_[str_out->len] = ' ';
  str_out->len += 1;
  str_out->char_[str_out->len] = '\0';
}

bool tm_string_iden_string(const tm_string_record_t* s1, const tm_string_record_t* s2) {
  return iden(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_const_iden_string(const char* s1, const tm_string_record_t* s2) {
  return iden(s1, xstrlen(s1), s2->char_, safe_len(s2));
}

bool tm_iden_string(const char* s1, INTEGER32 s1_len, const tm_string_record_t* s2) {
  return iden(s1, s1_len, s2->char_, safe_len(s2));
}

bool tm_name_iden_string(const tm_name_record_t* s1, const tm_string_record_t* s2) {
  return iden(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_value_iden_string(const tm_value_record_t* s1, const tm_string_record_t* s2) {
  return iden(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_const_iden_name(const char* s1, const tm_name_record_t* s2) {
  return iden(s1, xstrlen(s1), s2->char_, safe_len(s2));
}

bool tm_const_iden_value(const char* s1, const tm_value_record_t* s2) {
  return iden(s1, xstrlen(s1), s2->char_, safe_len(s2));
}

bool tm_name_iden_name(const tm_name_record_t* s1, const tm_name_record_t* s2) {
  // Unlike the comparisons that involve a string record, this one raises a fatal status on an
  // invalid name instead of answering false.
  tm_check_name(s1);
  tm_check_name(s2);
  return iden(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_value_iden_value(const tm_value_record_t* s1, const tm_value_record_t* s2) {
  tm_check_value(s1);
  tm_check_value(s2);
  return iden(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

// Despite the word equal, this is a prefix test: s1 may be an abbreviation of s2.
bool tm_const_equal_string(const char* s1, const tm_string_record_t* s2) {
  return begins(s1, xstrlen(s1), s2->char_, safe_len(s2));
}

bool tm_equal_string(const char* s1, INTEGER32 s1_len, const tm_string_record_t* s2) {
  if (s1_len < 0) {
    tm_debug("!!! error in tm_equal_string\n");
    tm_debug("     : s1_len : %d\n", s1_len);
    tm_debug("     : s1(5) : \"%.5s\"\n", s1);
    return false;
  }
  // An impossible length is logged and counts as no match; nothing is raised.
  if (s1_len > 200) {
    tm_debug("!!! error in tm_equal_string\n");
    tm_debug("    : s1_len : %d\n", s1_len);
    tm_debug("    : s1(5) : \"%.5s\"\n", s1);
    tm_debug("    : s2(5) : %.5s\n", s2->char_);
    return false;
  }
  return begins(s1, s1_len, s2->char_, safe_len(s2));
}

bool tm_name_equal_string(const tm_name_record_t* s1, const tm_string_record_t* s2) {
  return begins(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_value_equal_string(const tm_value_record_t* s1, const tm_string_record_t* s2) {
  return begins(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

// The string is the prefix here and the name the full text, the reverse of tm_name_equal_string.
bool tm_string_equal_name(const tm_string_record_t* s1, const tm_name_record_t* s2) {
  return begins(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

bool tm_string_equal_value(const tm_string_record_t* s1, const tm_value_record_t* s2) {
  return begins(s1->char_, safe_len(s1), s2->char_, safe_len(s2));
}

// Case matters here, unlike in the record comparisons. Two texts that agree in their first 200
// characters count as equal, whatever follows.
bool tm_ccmp(const char* str1, const char* str2) {
  for (int i = 0; i < 200; ++i) {
    if (str1[i] != str2[i]) return false;
    if (str1[i] == '\0') return true;
  }
  return true;
}

bool tm_is_less_than(const tm_string_record_t* s1, const tm_string_record_t* s2) {
  int k = s1->len < s2->len ? s1->len : s2->len;
  // Keeps the index inside the array when both lengths are too large.
  if (k > tm_string_max_len) k = tm_string_max_len;
  int i = 0;  // index of the position compared (position i + 1)
  // The body runs once even when k is 0, so an empty record takes part with its terminating NUL
  // and sorts before "A". When all k positions agree, the shorter text comes first.
  do {
    // Compared as signed values, bytes of 128 and above sort before all ASCII characters.
    signed char c1 = static_cast<signed char>(tm_upper_case(s1->char_[i]));
    signed char c2 = static_cast<signed char>(tm_upper_case(s2->char_[i]));
    if (c1 != c2) return c1 < c2;
    ++i;
  } while (i < k);
  return s1->len < s2->len;
}

const char* truefalse(bool b) {
  // Both words are five characters wide, so they line up in a column.
  return b ? " TRUE" : "FALSE";
}
