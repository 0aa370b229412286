// The scanner of the earlier first pass: which pattern wins, the token
// texts and values, line counting, the define state and block comments.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "earlier.h"
#include "earlier_parser.hpp"

namespace {

// Equality compares code and value alike, so an expected list fixes both the token kind and its
// text.
struct Token {
  int code;
  std::string value;  // the new record's name; "-" for a token without one
  bool operator==(const Token&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print both token lists when
// they differ.
std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.code << ", '" << t.value << "'}";
}

struct Scan {
  std::vector<Token> tokens;
  std::string out;  // what the scanner wrote to the preprocessed module
  int lines;        // the line count at the end
};

// Runs the scanner over text from a memory stream and collects tokens until yylex returns 0. The
// size is passed explicitly, so a NUL inside the text does not cut the input short.
Scan scan(const std::string& text, bool defineOn = false) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  char* outText = nullptr;
  size_t outSize = 0;
  FILE* out = open_memstream(&outText, &outSize);
  yyout = out;
  zeltScanReset(in);
  // Set after the reset, so the caller's choice stands whatever the reset does to the flag.
  ZeltDefineOn = defineOn ? 1 : 0;
  Scan s;
  // The bound ends the loop even if the scanner never reports the end; a text of more than 100
  // tokens would be cut off here.
  for (int guard = 0; guard < 100; ++guard) {
    // Cleared before each call, so a token that sets no record shows as "-" and not under the
    // previous token's name.
    yylval = nullptr;
    const int code = yylex();
    if (code == 0) break;
    s.tokens.push_back({code, yylval != nullptr ? yylval->name : "-"});
  }
  // Closing the memory stream flushes it and brings outText and outSize up to date, so this must
  // come before the copy below. The buffer then belongs to the caller, hence the free.
  std::fclose(out);
  std::fclose(in);
  s.out.assign(outText, outSize);
  std::free(outText);
  s.lines = ZeltCurLineNumber;
  ZeltDefineOn = 0;
  return s;
}

struct Case {
  const char* text;
  std::vector<Token> tokens;
};

TEST(EarlierScanner, PatternsAndTheirOrder) {
  // Near-identical rows show where a pattern stops matching: "if  (" is one token including its
  // parenthesis, while a tab in the gap leaves a name and a separate '('. In "1meg" the m scales 1
  // to 0.001 and "eg" is left over as a name.
  const Case cases[] = {
      {"if(", {{TK_IF, "-"}}},
      {"if  (", {{TK_IF, "-"}}},
      {"if\t(", {{TK_VAR, "if"}, {'(', "-"}}},
      {"for (x", {{TK_FOR, "-"}, {TK_VAR, "x"}}},
      {"from [0", {{TK_FROM, "-"}, {TK_INTEG, "0"}}},
      {"exclude 5", {{TK_VAR, "exclude"}, {TK_INTEG, "5"}}},
      {"V (a", {{TK_V, "V ("}, {TK_VAR, "a"}}},
      {"begin;", {{TK_VAR, "begin"}, {TK_NEW_EXEC, "-"}}},
      {"begin(", {{TK_ANALFUNC, "begin"}}},
      {"begin\n", {{TK_BEGIN, "-"}}},
      {"end;", {{TK_VAR, "end"}, {TK_NEW_EXEC, "-"}}},
      {"analog \t function ", {{TK_ANALFUNC, "-"}}},
      {"analog (", {{TK_ANALFUNC, "analog"}}},
      {"default :", {{TK_DEFAULT, "-"}, {':', "-"}}},
      {"default:", {{TK_VAR, "default"}, {':', "-"}}},
      {"endmodule", {{TK_VAR, "endmodule"}}},
      {"`elsewhere", {{TK_ELSEDEF, "-"}, {TK_VAR, "where"}}},
      {"`foo", {{'`', "-"}, {TK_VAR, "foo"}}},
      {"1meg", {{TK_FLOAT, "0.001"}, {TK_VAR, "eg"}}},
      {"1e5k", {{TK_FLOAT, "1e5"}, {TK_VAR, "k"}}},
      {"2e", {{TK_INTEG, "2"}, {TK_VAR, "e"}}},
      {"-3", {{'-', "-"}, {TK_INTEG, "3"}}},
      {"1.50e-3 1k 2.5u 10M 2G 33.3m .5k",
       {{TK_FLOAT, "1.50e-3"},
        {TK_FLOAT, "1000"},
        {TK_FLOAT, "2.5e-06"},
        {TK_FLOAT, "10000000"},
        {TK_FLOAT, "2e+09"},
        {TK_FLOAT, "0.0333"},
        {TK_FLOAT, "500"}}},
      // System names reach the second pass under the names it defines.
      {"$temperature", {{TK_VAR, "_temperature"}}},
      {"$vt(", {{TK_FNCT, "vt"}}},
      {"$abstime (", {{TK_ANALFUNC, "abstime"}}},
      {"sin (x", {{TK_FNCT, "sin"}, {TK_VAR, "x"}}},
      {"Sin(", {{TK_ANALFUNC, "Sin"}}},
      {"\"a\", \"b\"", {{TK_STRING, "\"a\", \"b\""}}},
      {"\"x.h\" \t\n", {{TK_INCLUDESTR, "-"}}},
      {"\"x.h\" // c\n", {{TK_STRING, "\"x.h\""}, {TK_COMMENT, "-"}}},
      {"<stdio.h>\n", {{TK_INCLUDESTR, "-"}}},
      {"a < b)", {{TK_VAR, "a"}, {TK_LT, "-"}, {TK_VAR, "b"}, {')', "-"}}},
      {"a<+b^c<=d",
       {{TK_VAR, "a"},
        {TK_ASSIGN, "-"},
        {TK_VAR, "b"},
        {TK_POW, "-"},
        {TK_VAR, "c"},
        {TK_LE, "-"},
        {TK_VAR, "d"}}},
      {"// c", {{'/', "-"}, {'/', "-"}, {TK_VAR, "c"}}},
      {"\r", {{'\r', "-"}}},
      // A NUL byte and a byte above 127 are tokens the parser refuses.
      {"\xe9", {{0xe9, "-"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.text).tokens, c.tokens) << c.text;
  // Built with an explicit length of 3, since a plain literal would end at the NUL. The NUL must
  // come back as a nonzero code, because 0 would end the loop in scan before b.
  EXPECT_EQ(scan(std::string("a\0b", 3)).tokens,
            (std::vector<Token>{{TK_VAR, "a"}, {257, "-"}, {TK_VAR, "b"}}));
}

TEST(EarlierScanner, EveryRecordIsNew) {
  const Scan s = scan("x = x");
  ASSERT_EQ(s.tokens.size(), 3u);
  EXPECT_EQ(s.tokens[0].value, "x");
  EXPECT_EQ(s.tokens[2].value, "x");
  const zeltsymrec* second = zeltsym_table;
  ASSERT_NE(second, nullptr);
  // Without this check a record linked to itself would also pass the name comparison below.
  EXPECT_NE(second, second->next);
  EXPECT_STREQ(second->next->name, "x");
}

TEST(EarlierScanner, LinesAndTheDefineState) {
  // Counting starts at 1 and the three line ends make 4, the one after the backslash included.
  EXPECT_EQ(scan("a\nb \\\nc\n").lines, 4);
  // Four line ends, each behind a different kind of token, must all be counted, giving 5.
  EXPECT_EQ(scan("begin\nend\n// c\n\"x.h\"\n").lines, 5);
  // Inside a definition only a plain line end ends the body.
  EXPECT_EQ(scan("X 1\n", true).tokens,
            (std::vector<Token>{{TK_VAR, "X"}, {TK_INTEG, "1"}, {TK_ENDLINE, "-"}}));
  // The line end behind a comment gives no TK_ENDLINE; the same holds for the one behind end
  // below.
  EXPECT_EQ(scan("X 1 // c\n", true).tokens,
            (std::vector<Token>{{TK_VAR, "X"}, {TK_INTEG, "1"}, {TK_COMMENT, "-"}}));
  EXPECT_EQ(scan("x; end\n", true).tokens,
            (std::vector<Token>{{TK_VAR, "x"}, {TK_NEW_EXEC, "-"}, {TK_END, "-"}}));
  // Here the flag starts at 0, and the directive in the text leads to the same closing TK_ENDLINE
  // as the preset flag.
  EXPECT_EQ(
      scan("`define X 1\n").tokens,
      (std::vector<Token>{{TK_DEFINE, "-"}, {TK_VAR, "X"}, {TK_INTEG, "1"}, {TK_ENDLINE, "-"}}));
}

// Comments yield no tokens; each is copied to the output behind a newline of its own, even the
// unclosed one at the end of the input. Only the two line ends inside the second comment count, so
// the line number goes from 1 to 3.
TEST(EarlierScanner, BlockCommentsAreCopied) {
  const Scan s = scan("a /**/ b /* x * y\n z *\n**/ c /* open");
  EXPECT_EQ(s.tokens, (std::vector<Token>{{TK_VAR, "a"}, {TK_VAR, "b"}, {TK_VAR, "c"}}));
  EXPECT_EQ(s.out, "\n/**/\n/* x * y\n z *\n**/\n/* open");
  EXPECT_EQ(s.lines, 3);
}

}  // namespace
