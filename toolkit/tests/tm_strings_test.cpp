// Bounded string records: checks, copies, concatenations and comparisons.
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_test_util.h"

using testsupport::read_file;
using testsupport::TempDir;
using tmtest::rec;
using tmtest::text;
using namespace std::string_literals;

namespace {

// Captures what a call prints on the standard output.
template <typename F>
std::string captured_stdout(F body) {
  // gtest redirects the standard output between these two calls and allows one capture at a time,
  // so body must not start another one.
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

// A constant longer than 99 characters is cut and reported once; exactly 99 characters pass
// without a message.
TEST(Strings, CopyConstCutsAtNinetyNineWithOneMessage) {
  tm_string_record_t r;
  std::string s120(120, 'a'), s99(99, 'b');
  std::string out = captured_stdout([&] { tm_copy_const(s120.c_str(), &r); });
  EXPECT_EQ(text(r), std::string(99, 'a'));
  EXPECT_EQ(r.char_[99], '\0');
  // The message gives the limit reached, 99, not the real length of 120, but quotes the whole
  // uncut text.
  EXPECT_EQ(out, " !!! Error in xstrlen(c) : len= 99  '" + s120 + "'  \n");
  out = captured_stdout([&] { tm_copy_const(s99.c_str(), &r); });
  EXPECT_EQ(text(r), s99);
  EXPECT_EQ(out, "");
}

// Concatenation has a higher limit than the constant copy and says nothing when it cuts.
TEST(Strings, ConcatenationsCutAt199Silently) {
  tm_string_record_t target = rec(std::string(100, 'x'));
  tm_string_record_t source = rec(std::string(150, 'y'));
  std::string out = captured_stdout([&] { tm_concat_line(&source, &target); });
  // The target already holds 100 characters, so 99 of the 150 from the source fit under the limit
  // of 199.
  EXPECT_EQ(text(target), std::string(100, 'x') + std::string(99, 'y'));
  EXPECT_EQ(target.char_[199], '\0');
  EXPECT_EQ(out, "");

  tm_string_record_t r = rec("ab");
  tm_concat_const("cd", &r);
  // The length argument decides how much is taken: 2 of "efgh" adds "ef".
  tm_concat_astr("efgh", 2, &r);
  tm_name_record_t n = tmtest::name_rec("N");
  tm_value_record_t v = tmtest::value_rec("V");
  tm_concat_name(&n, &r);
  tm_concat_sp(&r);
  tm_concat_value(&v, &r);
  EXPECT_EQ(text(r), "abcdefN V");
  // The terminator has to follow the new end after this chain of different appends.
  EXPECT_EQ(r.char_[r.len], '\0');
}

// The blank is refused one place earlier than other text: 197 grows to 198, and at 198 the call
// leaves the record as it is.
TEST(Strings, ConcatSpStopsAt198) {
  tm_string_record_t r = rec(std::string(197, 'a'));
  tm_concat_sp(&r);
  EXPECT_EQ(r.len, 198);
  EXPECT_EQ(r.char_[197], ' ');
  tm_concat_sp(&r);
  EXPECT_EQ(r.len, 198);
}

// The copies take the longest texts that still leave a byte for the terminator: 63 characters for
// a name, 95 for a value.
TEST(Strings, CopiesBetweenKinds) {
  tm_string_record_t s = rec(std::string(63, 'n'));
  tm_name_record_t n;
  tm_copy_name(&s, &n);
  EXPECT_EQ(n.len, 63);
  EXPECT_EQ(n.char_[63], '\0');
  tm_value_record_t v;
  tm_string_record_t s95 = rec(std::string(95, 'v'));
  tm_copy_value(&s95, &v);
  EXPECT_EQ(v.len, 95);
  tm_string_record_t back;
  tm_name_string(&n, &back);
  EXPECT_EQ(text(back), std::string(63, 'n'));
  tm_value_string(&v, &back);
  EXPECT_EQ(text(back), std::string(95, 'v'));
  tm_copy_string("hello world", 5, &back);
  EXPECT_EQ(text(back), "hello");
  tm_string_record_t line;
  tm_copy_line(&back, &line);
  EXPECT_EQ(text(line), "hello");

  // Checks are wider than copies: a record filled to its last byte, 64 or 96 characters and no
  // terminator, is still valid, while copying 64 characters into a name is fatal.
  tm_name_record_t full = tmtest::name_rec(std::string(64, 'f'));
  tm_check_name(&full);  // a full name record passes its check
  tm_value_record_t fullv = tmtest::value_rec(std::string(96, 'f'));
  tm_check_value(&fullv);
  // A string record keeps the bytes of a UTF-8 name (a path, an argument).
  tm_string_record_t utf8 = rec("/d/top\xc3\xa9");
  tm_check_string(&utf8);
  // ...which a name or value record cannot hold.
  EXPECT_FALSE(tm_string_is_printable_ascii(&utf8));
  // The plain text reaches both ends of the printable range, the blank and the tilde; a tab lies
  // below it.
  const tm_string_record_t plain = rec("A[0:7] ~x"), tab = rec("a\tb");
  EXPECT_TRUE(tm_string_is_printable_ascii(&plain));
  EXPECT_FALSE(tm_string_is_printable_ascii(&tab));
}

// Each of these records breaks a rule: fatal status 69 with the listed lines
// in the debug log.
TEST(StringsDeath, BrokenRecordsAreFatalWithTheirLines) {
  // The bodies are plain function pointers, so their lambdas capture nothing and build their own
  // records.
  struct Case {
    const char* what;
    void (*body)();
    // A std::string, because two of the expected logs contain zero bytes; their literals carry the
    // s suffix so that the text does not end at the first of them.
    std::string log;
  } cases[] = {
      {"name of 64 copied",
       [] {
         // One character more than the 63 that a name copy accepts; the log quotes the first ten.
         tm_string_record_t s = rec(std::string(64, 'n'));
         tm_name_record_t n;
         tm_copy_name(&s, &n);
       },
       " !!! error in  copy_name : > max \n str_in (10) : \"nnnnnnnnnn\"\n"},
      {"byte 127",
       [] {
         // The logged position counts from 1, so the third byte is reported as ind_char 3.
         tm_string_record_t s = rec("ab\x7f");
         tm_check_string(&s);
       },
       " !!! error in  tm_check_string  ( invalid char )  \n tm_check_string  : len 3    "
       "ind_char = 3   char : 127   : str(5) : \"ab\x7f\" \n"},
      {"value with byte 233",
       [] {
         // The byte is printed as a signed char: 233 - 256 = -23. A string record would accept the
         // same byte.
         tm_value_record_t v = tmtest::value_rec("ab\xe9");
         tm_check_value(&v);
       },
       " !!! error in  tm_check_value  ( invalid char )  \n tm_check_value  : len 3    "
       "ind_char = 3   char : -23   : str(5) : \"ab\xe9\" \n"},
      {"negative length",
       [] {
         tm_string_record_t s = rec("AB");
         // The log dumps the first eight bytes of the record: four of the length, 255 each for -1
         // and shown as -1, then the characters 65, 66, 0, 0.
         s.len = -1;
         tm_check_string(&s);
       },
       " !! error in tm_check_string ( < 0 ) : len -1   : str(5) : \"AB\" \n"
       "     \"\xff\"     \"\xff\"     \"\xff\"     \"\xff\"     \"A\"     \"B\"     "
       "\"\0\"     \"\0\"\n"s
       "    -1    -1    -1    -1    65    66     0     0\n"},
      {"too long",
       [] {
         tm_string_record_t s = rec("hello");
         // One more than the longest text of 199. The low byte of 200 comes first in the dump and
         // reads as the signed value 200 - 256 = -56.
         s.len = 200;
         tm_check_string(&s);
       },
       " !!! error in  tm_check_string  ( too long )  \n tm_check_string  : len 200   : str(5) : "
       "\"hello\" \n"
       "     \"\xc8\"     \"\0\"     \"\0\"     \"\0\"     \"h\"     \"e\"     \"l\"     \"l\"\n"
       "   -56     0     0     0   104   101   108   108\n"s},
      {"value with a tab",
       [] {
         tm_value_record_t v = tmtest::value_rec("a\tb");
         tm_check_value(&v);
       },
       " !!! error in  tm_check_value  ( invalid char )  \n tm_check_value  : len 3    ind_char "
       "= 2   char : 9   : str(5) : \"a\tb\" \n"},
      {"name too long",
       [] {
         tm_name_record_t n = tmtest::name_rec("x");
         // The length alone is wrong here, one above the capacity of 64; the quoted text still
         // ends at the terminator after "x".
         n.len = 65;
         tm_check_name(&n);
       },
       " !!! error in  tm_check_name  ( too long )  \n tm_check_name  : len 65   : str(5) : "
       "\"x\" \n"},
      {"negative astr",
       [] {
         tm_string_record_t r = rec("");
         tm_concat_astr("abc", -2, &r);
       },
       " !!! error in concat_astr  : < 0 \n str_in (10c) : \"abc\"\n"},
      {"copy_string too long",
       [] {
         std::string s(250, 'q');
         tm_string_record_t r;
         // 200 is one more than a string record takes, so the copy is refused instead of being
         // cut.
         tm_copy_string(s.c_str(), 200, &r);
       },
       " !!! error in  copy_string : > max \n str_in (10) : \"qqqqqqqqqq\"\n"},
  };
  for (const Case& c : cases) {
    TempDir dir("tm-strings");
    std::string log = dir.file("debug"), out = dir.file("out");
    // The statement runs in a child process, so the redirected output, the changed debug file and
    // the abort do not reach the test itself. A failed redirection leaves with 3, which the signal
    // check rejects.
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
          tm_vext.debugfile = fopen(log.c_str(), "w");
          c.body();
        },
        ::testing::KilledBySignal(SIGABRT), "")
        << c.what;
    // An abort need not flush open streams, so this comparison also shows that the fatal path
    // wrote its lines out first.
    EXPECT_EQ(read_file(log), c.log) << c.what;
    EXPECT_EQ(read_file(out), tmtest::fatal_lines(69, "invalid_string")) << c.what;
  }
}

// An inner line feed becomes a semicolon and a final one is dropped, a tab and byte 127 become
// blanks, byte 233 stays, 199 characters are cut to 198, and the text ends at an embedded zero
// byte.
TEST(Strings, RestStringCleansOutsideText) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {std::string("a\nb"), "a;b"},
      {std::string("ab\n"), "ab"},
      {std::string("a\tb"), "a b"},
      {std::string("a\x7f\xe9z"), "a \xe9z"},
      {std::string(199, 'r'), std::string(198, 'r')},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    tm_string_record_t r = rec(c.in);
    tm_rest_string(&r);
    EXPECT_EQ(text(r), c.out);
    EXPECT_EQ(r.char_[r.len], '\0');
  }
  tm_string_record_t neg = rec("xyz");
  // A negative length is repaired to an empty text, and the old characters at the front are
  // cleared with it.
  neg.len = -4;
  tm_rest_string(&neg);
  EXPECT_EQ(neg.len, 0);
  EXPECT_EQ(neg.char_[0], '\0');
  EXPECT_EQ(neg.char_[1], '\0');
}

// The "equal" calls accept a first text that is the beginning of the second; the "iden" calls also
// need the same length. Both ignore case.
TEST(Strings, CaseBlindComparisons) {
  tm_string_record_t net_a = rec("net_a"), ne = rec("ne"), net = rec("net"), nets = rec("nets");
  EXPECT_TRUE(tm_const_equal_string("NET", &net_a));
  EXPECT_FALSE(tm_const_equal_string("NET", &ne));
  EXPECT_TRUE(tm_const_equal_string("", &ne));
  EXPECT_TRUE(tm_const_iden_string("NET", &net));
  EXPECT_FALSE(tm_const_iden_string("NET", &nets));
  // "systx" matches as well, since nothing after the four characters of "SYST" is compared.
  for (const char* typed : {"syst", "SYSTem", "SYSTEMS", "systx"}) {
    tm_string_record_t r = rec(typed);
    EXPECT_TRUE(tm_const_equal_string("SYST", &r)) << typed;
  }
  tm_string_record_t sys = rec("SYS");
  EXPECT_FALSE(tm_const_equal_string("SYST", &sys));

  tm_name_record_t n = tmtest::name_rec("Model");
  tm_value_record_t v = tmtest::value_rec("bc547");
  tm_string_record_t model = rec("MODEL"), bc = rec("BC547B");
  EXPECT_TRUE(tm_name_iden_string(&n, &model));
  EXPECT_TRUE(tm_const_iden_name("model", &n));
  // "bc547" begins "BC547B", so the pair is equal but not identical.
  EXPECT_TRUE(tm_value_equal_string(&v, &bc));
  EXPECT_FALSE(tm_value_iden_string(&v, &bc));
  EXPECT_TRUE(tm_const_iden_value("BC547", &v));
  tm_name_record_t n2 = tmtest::name_rec("MODEL");
  EXPECT_TRUE(tm_name_iden_name(&n, &n2));
  tm_string_record_t mo = rec("mo");
  EXPECT_TRUE(tm_string_equal_name(&mo, &n));
  EXPECT_TRUE(tm_string_iden_string(&model, &model));
  EXPECT_TRUE(tm_iden_string("net", 3, &net));
  // With length 3 the comparison sees "NET" of "NETS".
  EXPECT_TRUE(tm_equal_string("NETS", 3, &net));
}

// A length of -1 or 201 is reported and answered with false; unlike the broken records above, it
// is not fatal.
TEST(Strings, EqualStringOutOfRangeLogsAndIsFalse) {
  tmtest::reset_vext();
  TempDir dir("tm-equal");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  tm_string_record_t r = rec("abcdefg");
  EXPECT_FALSE(tm_equal_string("abcdefg", -1, &r));
  EXPECT_FALSE(tm_equal_string("abcdefg", 201, &r));
  // Closing the stream brings the text to disk before it is read back, and the null pointer keeps
  // later tests from writing to a closed stream.
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(read_file(dir.file("debug")),
            "!!! error in tm_equal_string\n     : s1_len : -1\n     : s1(5) : \"abcde\"\n"
            "!!! error in tm_equal_string\n    : s1_len : 201\n    : s1(5) : \"abcde\"\n"
            "    : s2(5) : abcde\n");
}

// The order ignores case and is strict: "ABC" is not less than "abc", a beginning such as "ab"
// comes before "abc", and two empty texts are not less.
TEST(Strings, OrderAndExactComparison) {
  struct Case {
    const char *a, *b;
    bool less;
  } cases[] = {{"abc", "ABD", true}, {"ABC", "abc", false}, {"ab", "abc", true}, {"", "a", true},
               {"a", "", false},     {"b", "A", false},     {"", "", false}};
  for (const Case& c : cases) {
    tm_string_record_t a = rec(c.a), b = rec(c.b);
    EXPECT_EQ(tm_is_less_than(&a, &b), c.less) << c.a << " < " << c.b;
  }
  // The two texts differ in character 201, and tm_ccmp still calls them the same because it stops
  // after 200.
  std::string x = std::string(200, 'k') + "1", y = std::string(200, 'k') + "2";
  EXPECT_TRUE(tm_ccmp(x.c_str(), y.c_str()));
  EXPECT_TRUE(tm_ccmp("abc", "abc"));
  EXPECT_FALSE(tm_ccmp("abc", "abC"));
  EXPECT_FALSE(tm_ccmp("abc", "abcd"));
  EXPECT_EQ(tm_upper_case('q'), 'Q');
  // The brace follows 'z' in ASCII, so it checks the upper end of the letter range.
  EXPECT_EQ(tm_upper_case('{'), '{');
}

}  // namespace
