// Text conversions, line reading, the tokenizer, the token scanners and bus
// names.
#include <cstdio>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_test_util.h"

using testsupport::TempDir;
using tmtest::rec;
using tmtest::text;

namespace {

// The parsers give back a value even when they report an error: the digits taken before the one
// that failed. "12a4" gives 12, and "32768" gives 3276 because the final 8 would pass the 16-bit
// limit. Blanks are skipped even between digits, so "1 2" is 12, and a text without digits is 0
// without an error.
TEST(Convert, DecimalAndHexadecimalIntegers) {
  struct Case {
    const char* in;
    int base;  // 10 for int32, 16 for hex, 1 for int16
    INTEGER32 value;
    bool error;
  } cases[] = {
      {"1 2", 1, 12, false},
      {"-5", 1, 0, true},
      {"", 1, 0, false},
      {"   ", 10, 0, false},
      {"12a4", 10, 12, true},
      {"32767", 1, 32767, false},
      {"32768", 1, 3276, true},  // overflow is an error, never a wrap
      {"65537", 1, 6553, true},
      {"2147483647", 10, 2147483647, false},
      {"2147483648", 10, 214748364, true},
      {"99999999999", 10, 999999999, true},
      {"ff 0a", 16, 0xff0a, false},
      {"FFFFFFFF", 16, -1, false},
      {"1FFFFFFFF", 16, 0x1FFFFFFF, true},
      {"0x10", 16, 0, true},
      {"7g", 16, 7, true},
  };
  for (const Case& c : cases) {
    tm_string_record_t r = rec(c.in);
    // Starts as the opposite of the expected flag, so a parser that leaves the flag unwritten
    // fails the row. The -99 values below do the same for the result.
    bool error = !c.error;
    if (c.base == 1) {
      INTEGER16 n = -99;
      tm_string_to_int16(&r, &n, &error);
      EXPECT_EQ(n, c.value) << c.in;
    } else if (c.base == 10) {
      INTEGER32 n = -99;
      tm_string_to_int32(&r, &n, &error);
      EXPECT_EQ(n, c.value) << c.in;
    } else {
      INTEGER32 n = -99;
      // Eight digits may fill all 32 bits, so "FFFFFFFF" is -1 and no error. A ninth is refused:
      // "1FFFFFFFF" keeps the first eight.
      tm_stringh_to_int32(&r, &n, &error);
      EXPECT_EQ(n, c.value) << c.in;
    }
    EXPECT_EQ(error, c.error) << c.in;
  }
}

TEST(Convert, IntegersToText) {
  tm_string_record_t r;
  struct Case {
    INTEGER32 v;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {-5, "-5"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  // INT32_MIN is in the table because its magnitude does not fit in 32 bits: negating it before
  // taking the digits would overflow.
  for (const Case& c : cases) {
    tm_int32_to_string(c.v, &r);
    EXPECT_EQ(text(r), c.text);
    EXPECT_EQ(r.char_[r.len], '\0');
  }
  tm_int16_to_string(-32768, &r);
  EXPECT_EQ(text(r), "-32768");
}

// The integer counts hundred-thousandths, so 150000 is 1.50, and the text is rounded: 199500 is
// 1.995 and prints as "2.00". Exactly zero is the short "0.0", while 1 and -1 round to "0.00" and
// "-0.00", the sign kept.
TEST(Convert, RealsToTextWithTwoDecimals) {
  struct Case {
    INTEGER32 v;
    const char* text;
  } cases[] = {{0, "0.0"},       {150000, "1.50"},   {12345, "0.12"},       {-50000, "-0.50"},
               {199500, "2.00"}, {99999, "1.00"},    {1, "0.00"},           {-1, "-0.00"},
               {5, "0.00"},      {-100000, "-1.00"}, {500000000, "5000.00"}};
  tm_string_record_t r;
  for (const Case& c : cases) {
    tm_real_to_string(c.v, &r);
    EXPECT_EQ(text(r), c.text) << c.v;
  }
  tm_shortreal_to_string(1.5f, &r);
  EXPECT_EQ(text(r), "1.50");
  tm_shortreal_to_string(0.0f, &r);
  EXPECT_EQ(text(r), "0.0");
  tm_shortreal_to_string(-2.257f, &r);
  EXPECT_EQ(text(r), "-2.26");
  tm_shortreal_to_string(-std::numeric_limits<float>::infinity(), &r);
  EXPECT_EQ(text(r), "-inf.00");
  // 3e38 has 39 digits before the point; with ".00" that makes 42 characters.
  tm_shortreal_to_string(3e38f, &r);
  EXPECT_EQ(text(r).size(), 42u);
}

// The value is scaled by 100000 and must fit in 32 bits: "21475" would need 2147500000, above
// 2147483647. Unlike the integer parsers, an error here gives 0 and not a partial value.
// "12345.678" shows single precision on the way: the nearest float is 12345.677734375, hence
// 1234567773. A second point is passed over, so "1.2.3" reads as 1.23.
TEST(Convert, TextToReals) {
  struct Case {
    const char* in;
    INTEGER32 value;
    bool error;
  } cases[] = {
      {"1.5", 150000, false},     {" - 2", -200000, false},          {"0.00001", 1, false},
      {"12.5 x", 1250000, false}, {"1.2.3", 123000, false},          {"+1", 0, true},
      {"1e3", 0, true},           {"12345.678", 1234567773, false},  {"", 0, false},
      {"  -  ", 0, false},        {"20000", 2000000000, false},      {"21475", 0, true},
      {"-30000", 0, true},        {"99999999999999999999", 0, true},
  };
  for (const Case& c : cases) {
    tm_string_record_t r = rec(c.in);
    INTEGER32 v = -7;
    bool error = !c.error;
    tm_string_to_real(&r, &v, &error);
    EXPECT_EQ(v, c.value) << c.in;
    EXPECT_EQ(error, c.error) << c.in;
  }
  tm_string_record_t r = rec("-0.25");
  float f = 0;
  bool error = true;
  tm_string_to_shortreal(&r, &f, &error);
  EXPECT_FLOAT_EQ(f, -0.25f);
  EXPECT_FALSE(error);
}

// Four digits come out as two pairs, high pair first: 4660 is 0x1234, so "12" and "34". A digit
// outside 0..15 becomes '?': 65536 leaves 16 for the top digit, giving "?000".
TEST(Convert, HexadecimalDigitPairs) {
  struct Case {
    INTEGER32 v;
    const char* digits;  // res1 then res2
  } cases[] = {{4660, "1234"}, {65535, "FFFF"}, {65536, "?000"}, {-1, "000?"}, {0, "0000"}};
  for (const Case& c : cases) {
    char a[2], b[2];
    tm_conver_int16(c.v, a, b);
    // The pairs carry no terminating zero, so the strings are built with an explicit length of 2.
    EXPECT_EQ(std::string(a, 2) + std::string(b, 2), c.digits) << c.v;
  }
  char h;
  tm_conver_hex(16, &h);
  EXPECT_EQ(h, '?');
  tm_conver_hex(-1, &h);
  EXPECT_EQ(h, '?');
  EXPECT_FLOAT_EQ(tm_float(-3), -3.0f);
}

// Reads every token of a record, from position 1.
std::vector<std::string> tokens(const std::string& line, const char* terms) {
  tm_string_record_t buf = rec(line);
  tm_char_set_t set = tm_char_set_of(terms);
  std::vector<std::string> out;
  INTEGER16 pos = 1;
  // The bound ends the loop even if the scanner stops advancing.
  for (int i = 0; i < 20; ++i) {
    tm_string_record_t tok;
    tm_rd_string_t(&buf, &set, &tok, &pos);
    // An empty token alone is not the end, since "a,,b" has one in the middle; the position must
    // also have passed the record.
    if (tok.len == 0 && pos > buf.len) break;
    out.push_back(text(tok));
  }
  return out;
}

// Leading blanks are skipped even when blank is no terminator, as in "cmd1; cmd2". Quotes hide
// terminators and stay in the token. In the second row the blank ends "net_a", so the comma that
// follows ends an empty token of its own.
TEST(Tokens, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    const char* terms;
    V expected;
  } cases[] = {
      {"A,B", " ,", V{"A", "B"}},
      {"  ADD   net_a ,x", " ,", V{"ADD", "net_a", "", "x"}},  // one terminator per call
      {"'x y'", " ,", V{"'x y'"}},
      {"'x  ", " ,", V{"'x"}},
      {"SET \"a; b\" c", " ", V{"SET", "\"a; b\"", "c"}},
      {"cmd1; cmd2;cmd3", ";", V{"cmd1", "cmd2", "cmd3"}},
      {"a,,b", ",", V{"a", "", "b"}},
      {"'", " ", V{"'"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.line, c.terms), c.expected) << c.line;
}

TEST(Tokens, PositionStaysOnTheTerminator) {
  tm_string_record_t buf = rec("A,B"), tok;
  tm_char_set_t set = tm_char_set_of(" ,");
  INTEGER16 pos = 1;
  tm_rd_string_t(&buf, &set, &tok, &pos);
  EXPECT_EQ(text(tok), "A");
  EXPECT_EQ(pos, 2);
  // The call starts on the comma left by the previous one and steps over it. It then ends at 4,
  // one past the three characters.
  tm_rd_string_t(&buf, &set, &tok, &pos);
  EXPECT_EQ(text(tok), "B");
  EXPECT_EQ(pos, 4);
  tm_rd_string_t(&buf, &set, &tok, &pos);
  EXPECT_EQ(tok.len, 0);
  // Positions count from 1, so 0 lies outside the record and yields an empty token.
  pos = 0;
  tm_rd_string_t(&buf, &set, &tok, &pos);
  EXPECT_EQ(tok.len, 0);

  char ch;
  tm_string_record_t blanks = rec("   x");
  tm_char_set_t blank = tm_char_set_of(" ");
  pos = 1;
  tm_findchar(&blanks, &blank, &ch, &pos);
  EXPECT_EQ(ch, 'x');
  EXPECT_EQ(pos, 4);
  pos = 9;
  tm_findchar(&blanks, &blank, &ch, &pos);
  EXPECT_EQ(ch, '\0');
  EXPECT_EQ(pos, 9);
  // Where char is signed this byte is negative, so the lookup must not use it directly as an
  // index.
  EXPECT_FALSE(tm_char_set_has(&blank, static_cast<char>(0xa0)));
}

TEST(Lines, ReadOneLine) {
  TempDir dir("tm-lines");
  std::string long_line(250, 'L');
  testsupport::write_file(dir.file("f"),
                          "first line\nwith\r\tcontrols\xe9\n\n" + long_line + "\nlast");
  FILE* f = fopen(dir.file("f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> lines;
  tm_string_record_t buf;
  INTEGER16 pos = 0;
  // Two more reads than the file needs: past its end each gives an empty record with position 1,
  // just like the blank line, so the record cannot tell the two apart.
  for (int i = 0; i < 8; ++i) {
    tm_read_one_line(f, &buf, &pos);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(buf.char_[buf.len], '\0');
    lines.push_back(text(buf));
  }
  fclose(f);
  // The carriage return and the tab each become a blank, while byte 0xe9 is kept. The 250 letters
  // return as 198 and 51: one is lost at the cut, so the pieces do not rebuild the line.
  std::vector<std::string> expected = {"first line",
                                       "with  controls\xe9",
                                       "",
                                       std::string(198, 'L'),
                                       std::string(51, 'L'),
                                       "last",
                                       "",
                                       ""};
  EXPECT_EQ(lines, expected);
}

TEST(Scanners, SscanfTakesWhitespaceTokens) {
  INTEGER32 a = -1, b = -1, h = 0;
  // Only whitespace separates tokens, so "1,2" is a single one, read as 1. The second conversion
  // finds nothing, stores 0 and still counts: the result does not prove that input was there.
  EXPECT_EQ(tm_sscanf("1,2", "%d,%d", &a, &b), 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);

  float f = 0;
  double d = 0;
  long l = 0;
  char s[512];
  EXPECT_EQ(tm_sscanf("  7\t2.5  word 1f -12 3.25", "%i %f %s %x %ld %lf", &a, &f, s, &h, &l, &d),
            6);
  EXPECT_EQ(a, 7);
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_STREQ(s, "word");
  EXPECT_EQ(h, 0x1f);
  EXPECT_EQ(l, -12);
  EXPECT_DOUBLE_EQ(d, 3.25);
  // Letters that take no destination still count; the format ends at a newline.
  EXPECT_EQ(tm_sscanf("a b c", "%c %u %d\n%d", &a), 3);
  EXPECT_EQ(a, 0);

  std::string long_token(600, 'k');
  char s1[512], s2[512];
  // A 512-byte buffer takes 511 characters and the terminator; the other 89 of the 600 go to the
  // next conversion.
  EXPECT_EQ(tm_sscanf(long_token.c_str(), "%s%s", s1, s2), 2);
  EXPECT_EQ(std::string(s1), std::string(511, 'k'));
  EXPECT_EQ(std::string(s2), std::string(89, 'k'));
  EXPECT_EQ(xtoi("1aF"), 0x1af);
  EXPECT_EQ(xtoi("0x10"), 0);
  EXPECT_EQ(xtoi(nullptr), 0);
  EXPECT_EQ(issepar('\t') + issepar('\n') + issepar(' ') + issepar('x'), 3);
}

TEST(Scanners, FscanfReadsTheStream) {
  TempDir dir("tm-fscanf");
  testsupport::write_file(dir.file("f"), "12 abc\n" + std::string(520, 'z') + " 4\xff 9");
  FILE* f = fopen(dir.file("f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  INTEGER32 n = 0;
  char s[512];
  EXPECT_EQ(tm_fscanf(f, "%d %s", &n, s), 2);
  EXPECT_EQ(n, 12);
  EXPECT_STREQ(s, "abc");
  char s1[512], s2[512];
  EXPECT_EQ(tm_fscanf(f, "%s %s", s1, s2), 2);
  // The stream scanner cuts one character earlier than the string one, at 510, and loses nothing:
  // the other 10 go to the second text.
  EXPECT_EQ(std::string(s1), std::string(510, 'z'));
  EXPECT_EQ(std::string(s2), std::string(10, 'z'));
  EXPECT_EQ(tm_fscanf(f, "%d", &n), 1);
  EXPECT_EQ(n, 4);  // the byte 255 ends the token
  EXPECT_EQ(tm_fscanf(f, "%d", &n), 1);
  EXPECT_EQ(n, 9);
  strcpy(s, "old");
  // The count is 1 even at the end of the stream, so a loop cannot use it to detect the end. The
  // "old" text shows that the buffer really is emptied.
  EXPECT_EQ(tm_fscanf(f, "%s", s), 1);  // at the end: an empty text
  EXPECT_STREQ(s, "");
  fclose(f);
}

// A missing number is 0, so "NAME[12]" gives 12 and 0, and a refused name gives 0 for both. A
// single bit stops at 512, yet a range may go beyond, as "NAME[3:600]" does. Blanks are skipped
// inside the brackets and accepted after them, but nothing else may follow.
TEST(BusNames, Table) {
  struct Case {
    std::string value;
    bool ok;
    INTEGER16 start, end;
  } cases[] = {
      {"NAME[12:24]", true, 12, 24},
      {"NAME[12]", true, 12, 0},
      {"NAME", true, 0, 0},
      {"NAME[]", true, 0, 0},
      {"NAME[:]", true, 0, 0},
      {"NAME[513]", false, 0, 0},
      {"NAME[512]", true, 512, 0},
      {"NAME[3:600]", true, 3, 600},
      {"NAME[3:-1]", false, 0, 0},
      {"NAME[-3]", false, 0, 0},
      {"NAME[12]  ", true, 12, 0},
      {"NAME[12]x", false, 0, 0},
      {"NAME[12] x", false, 0, 0},
      {"NAME[3", false, 0, 0},
      {"NAME[3:4", false, 0, 0},
      {"NAME:3]", false, 0, 0},
      {"NAME]", false, 0, 0},
      {"NAME[1 2:3]", true, 12, 3},
      {"", true, 0, 0},
      {std::string(200, 'n'), true, 0, 0},
      {"N[65537]", false, 0, 0},  // never read as bit 1
      {"N[1:65537]", false, 0, 0},
      {"N[1:32767]", true, 1, 32767},
      {"N[1][2]", false, 0, 0},
      {"N[1:2:3]", false, 0, 0},
      {"N[1]]", false, 0, 0},
      {"[4]", true, 4, 0},
  };
  for (const Case& c : cases) {
    tm_string_record_t r = rec(c.value);
    INTEGER16 s = -1, e = -1;
    bool ok = !c.ok;
    tm_check_bus_property(&r, &s, &e, &ok);
    EXPECT_EQ(ok, c.ok) << c.value;
    EXPECT_EQ(s, c.start) << c.value;
    EXPECT_EQ(e, c.end) << c.value;
  }
  tm_string_record_t r = rec("x");
  // A length of 200 is accepted in the table; 201 must be refused whatever the text holds. Only
  // the flag is checked here, as the two numbers start uninitialised.
  r.len = 201;
  INTEGER16 s, e;
  bool ok = true;
  tm_check_bus_property(&r, &s, &e, &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
