// The first-pass scanner on its own: token kinds, record names and values,
// line counting and block comments, one table row per source text.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "zeltpp.h"
#include "zeltpp_parser.hpp"

// The length of flex's current match; scan() uses it with yytext to look at the last matched
// character.
extern int yyleng;

namespace {

// Gives a token code the label used in the expected strings. A code with no entry in the table is
// taken for a single character and printed in quotes. A new TK_ code therefore needs an entry
// here: without one it is cut down to a char, and 318, for example, would print as '>' (318 - 256
// = 62).
std::string tokenName(int token) {
  static const std::map<int, std::string> names = {{TK_NEW_EXEC, "NEW_EXEC"},
                                                   {TK_POW, "POW"},
                                                   {TK_INTEG, "INTEG"},
                                                   {TK_FLOAT, "FLOAT"},
                                                   {TK_VAR, "VAR"},
                                                   {TK_FNCT, "FNCT"},
                                                   {TK_ANALFUNC, "ANALFUNC"},
                                                   {TK_INITFUNC, "INITFUNC"},
                                                   {TK_LIMITFUNC, "LIMITFUNC"},
                                                   {TK_CSOURFUNC, "CSOURFUNC"},
                                                   {TK_ENDLINE, "ENDLINE"},
                                                   {TK_STRING, "STRING"},
                                                   {TK_V, "V"},
                                                   {TK_I, "I"},
                                                   {TK_BRANCH, "BRANCH"},
                                                   {TK_VPREV, "VPREV"},
                                                   {TK_INITIAL_MODEL, "INITIAL_MODEL"},
                                                   {TK_INCLUDESTR, "INCLUDESTR"},
                                                   {TK_INCLUDE, "INCLUDE"},
                                                   {TK_DEFINE, "DEFINE"},
                                                   {TK_IFDEF, "IFDEF"},
                                                   {TK_ENDIF, "ENDIF"},
                                                   {TK_ELSEDEF, "ELSEDEF"},
                                                   {TK_MODULE, "MODULE"},
                                                   {TK_ENDMODULE, "ENDMODULE"},
                                                   {TK_COMMENT, "COMMENT"},
                                                   {TK_BEGIN, "BEGIN"},
                                                   {TK_END, "END"},
                                                   {TK_ANALOG, "ANALOG"},
                                                   {TK_ENDFUNC, "ENDFUNC"},
                                                   {TK_INPUT, "INPUT"},
                                                   {TK_OUTPUT, "OUTPUT"},
                                                   {TK_INOUT, "INOUT"},
                                                   {TK_ELECTRICAL, "ELECTRICAL"},
                                                   {TK_REAL, "REAL"},
                                                   {TK_NAMEINT, "NAMEINT"},
                                                   {TK_GENVAR, "GENVAR"},
                                                   {TK_IF, "IF"},
                                                   {TK_ELSE, "ELSE"},
                                                   {TK_MODEL, "MODEL"},
                                                   {TK_DEVICE, "DEVICE"},
                                                   {TK_PARAMETER, "PARAMETER"},
                                                   {TK_FOR, "FOR"},
                                                   {TK_CASE, "CASE"},
                                                   {TK_WHILE, "WHILE"},
                                                   {TK_REPEAT, "REPEAT"},
                                                   {TK_ENDCASE, "ENDCASE"},
                                                   {TK_DEFAULT, "DEFAULT"},
                                                   {TK_FROM, "FROM"},
                                                   {TK_EXCLUDE, "EXCLUDE"},
                                                   {TK_ASSIGN, "ASSIGN"},
                                                   {TK_ALIAS, "ALIAS"},
                                                   {TK_NE, "NE"},
                                                   {TK_EQU, "EQU"},
                                                   {TK_AND, "AND"},
                                                   {TK_OR, "OR"},
                                                   {TK_LT, "LT"},
                                                   {TK_GT, "GT"},
                                                   {TK_LE, "LE"},
                                                   {TK_GE, "GE"}};
  auto it = names.find(token);
  if (it != names.end()) return it->second;
  // A raw carriage return would be hard to see in a failure message, so it is spelled as an
  // escape.
  if (token == '\r') return "'\\r'";
  return std::string("'") + static_cast<char>(token) + "'";
}

// Scans the text and describes each token: its kind, and for the tokens
// that carry a symbol record the record's name (and value, after "=").
// The line count at the end is appended as "@N".
std::string scan(const std::string& text, bool defineOn = false, std::string* blockOut = nullptr) {
  // The scanner works on globals such as yyout, ZeltDefineOn and ZeltCurLineNumber, which outlive
  // a call, so each scan starts with a reset to keep one table row from affecting the next.
  zeltResetRun();
  // The stream reads straight from the string's buffer, so `text` must stay alive until the
  // fclose() below. The cast only satisfies fmemopen's signature; mode "r" does not write.
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  char* outBuf = nullptr;
  size_t outLen = 0;
  // Catches what the scanner writes to yyout. outBuf and outLen are not valid until this stream is
  // flushed or closed.
  FILE* out = open_memstream(&outBuf, &outLen);
  yyout = out;
  zeltScanReset(in);
  // Set after both resets, so the caller's choice holds when scanning starts, whatever they leave
  // in the flag.
  ZeltDefineOn = defineOn ? 1 : 0;
  std::string result;
  // A return of 0 marks the end of the input. The record is read inside the loop because the next
  // call may set zeltyylval again.
  for (int token; (token = zeltyylex()) != 0;) {
    if (!result.empty()) result += " ";
    result += tokenName(token);
    switch (token) {
      // The last matched character tells the two forms apart: `ifx(` gives "ANALFUNC:ifx", while
      // `analog  function ` does not end in a parenthesis and prints the kind alone.
      case TK_ANALFUNC:
        // Also the keyword pair "analog function", which has no record.
        if (yytext[yyleng - 1] == '(') result += ":" + zeltyylval->name;
        break;
      case TK_VAR:
      case TK_INTEG:
      case TK_FLOAT:
      case TK_STRING:
      case TK_V:
      case TK_I:
      case TK_BRANCH:
      case TK_VPREV:
      case TK_COMMENT:
      case TK_INCLUDESTR:
        result += ":" + zeltyylval->name;
        break;
      // The value is shown as well because it can differ from the name: `ln(` gives "FNCT:ln=log".
      case TK_FNCT:
        result += ":" + zeltyylval->name + "=" + zeltyylval->val;
        break;
      default:
        break;
    }
  }
  // The blank is added unconditionally, so a text that yields no token would give " @N" with a
  // leading blank.
  result += " @" + std::to_string(ZeltCurLineNumber);
  std::fclose(in);
  std::fclose(out);
  // The fclose() above brought outBuf and outLen up to date, so the copy has to come after it and
  // before the free(), which the caller of open_memstream owes.
  if (blockOut != nullptr) *blockOut = std::string(outBuf, outLen);
  std::free(outBuf);
  // The stream is closed by now, so the global must not go on pointing at it.
  yyout = nullptr;
  return result;
}

// One table row: a source text and the whole string scan() must return for it, including the "@N"
// line count.
struct ScanCase {
  const char* text;
  const char* tokens;
};

// Many keywords count only together with what follows them, and that text is consumed with them.
// So `if(x)` yields IF and no '(' token, while `if`, newline, `(` falls back to a plain name.
// Likewise `endmodule` at the end of input is a VAR, but with its newline it is ENDMODULE and the
// count moves to 2. For V, I, Vprev and branch the record name keeps the matched text, blank and
// parenthesis included.
TEST(ZeltppScanner, KeywordsTakeTheirFollowingCharacter) {
  const ScanCase cases[] = {
      {"if(x)", "IF VAR:x ')' @1"},
      {"if  (x)", "IF VAR:x ')' @1"},
      {"if\t(x)", "IF VAR:x ')' @1"},
      {"if\n(x)", "VAR:if '(' VAR:x ')' @2"},
      {"ifx(1)", "ANALFUNC:ifx INTEG:1 ')' @1"},
      {"from (0:inf]", "FROM INTEG:0 ':' VAR:inf ']' @1"},
      {"from\t(0", "VAR:from '(' INTEG:0 @1"},
      {"exclude [1", "EXCLUDE INTEG:1 @1"},
      {"default:", "VAR:default ':' @1"},
      {"default :", "DEFAULT ':' @1"},
      {"endmodule", "VAR:endmodule @1"},
      {"endmodule\n", "ENDMODULE @2"},
      {"real\tx;", "REAL VAR:x NEW_EXEC @1"},
      {"real;", "VAR:real NEW_EXEC @1"},
      {"real (x)", "ANALFUNC:real VAR:x ')' @1"},
      {"integer\nk", "NAMEINT VAR:k @2"},
      {"begin\\\nx", "BEGIN VAR:x @2"},
      {"V (a,b)", "V:V ( VAR:a ',' VAR:b ')' @1"},
      {"V\t(a)", "V:V\t( VAR:a ')' @1"},
      {"I(a)", "I:I( VAR:a ')' @1"},
      {"Vprev(a)", "VPREV:Vprev( VAR:a ')' @1"},
      {"branch (a)", "BRANCH:branch ( VAR:a ')' @1"},
      {"analog  function real ", "ANALFUNC REAL @1"},
      {"initnode function f", "INITFUNC VAR:f @1"},
      {"limitnode\tfunction\n", "LIMITFUNC @2"},
      {"csource function ", "CSOURFUNC @1"},
      {"analog begin ", "ANALOG BEGIN @1"},
      {"model parameter alias ", "MODEL PARAMETER ALIAS @1"},
      {"@(initial_model) @(initial_step)", "INITIAL_MODEL ')' INITIAL_MODEL ')' @1"},
      {"x\r\n", "VAR:x '\\r' @2"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed text
  // names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

// A name before a parenthesis is FNCT if it is built in and ANALFUNC otherwise; a space may stand
// between them, but a tab breaks the match for `exp`. The dollar sign is dropped in calls, while a
// bare `$vt` becomes the variable _vt. The operator row has no blanks, so `<+` and `<=` must win
// over a lone `<`.
TEST(ZeltppScanner, CallsNamesAndSystemNames) {
  const ScanCase cases[] = {
      {"exp (x)", "FNCT:exp=exp VAR:x ')' @1"},
      {"exp\t(x)", "VAR:exp '(' VAR:x ')' @1"},
      {"ln(x)", "FNCT:ln=log VAR:x ')' @1"},
      {"$strobe(\"x\")", "FNCT:strobe=printf STRING:\"x\" ')' @1"},
      {"$vt", "VAR:_vt @1"},
      {"$vt(", "FNCT:vt=_ut @1"},
      {"$temperature", "VAR:_temperature @1"},
      {"$display (x)", "ANALFUNC:display VAR:x ')' @1"},
      {"my_f$1(a)", "ANALFUNC:my_f$1 VAR:a ')' @1"},
      {"`define `include `ifdef `else `endif", "DEFINE INCLUDE IFDEF ELSEDEF ENDIF @1"},
      {"`R0", "'`' VAR:R0 @1"},
      {"a<+b<=c>=d!=e==f&&g||h<i>j^k",
       "VAR:a ASSIGN VAR:b LE VAR:c GE VAR:d NE VAR:e EQU VAR:f AND VAR:g OR VAR:h LT VAR:i GT "
       "VAR:j POW VAR:k @1"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

// A scale letter is multiplied out and makes even an integer a FLOAT: `10k` becomes 10000. Without
// one the text is kept as written, as in `1.e3`. Only one letter is taken, so `1meg` is 1 times
// 0.001 followed by the name `eg`, and a number with an exponent takes none: `1e3k` leaves `k` as
// a name. A sign is a separate token.
TEST(ZeltppScanner, NumbersAndScaleLetters) {
  const ScanCase cases[] = {
      {"12", "INTEG:12 @1"},
      {"1.5 .5 5.", "FLOAT:1.5 FLOAT:.5 FLOAT:5. @1"},
      {"1.e3 1e-3 2.5E+2", "FLOAT:1.e3 FLOAT:1e-3 FLOAT:2.5E+2 @1"},
      {"2.5k", "FLOAT:2500 @1"},
      {"10k 4.7k", "FLOAT:10000 FLOAT:4700 @1"},
      {"1.5u 2.2p 1T", "FLOAT:1.5e-06 FLOAT:2.2e-12 FLOAT:1e+12 @1"},
      {"2M 2m", "FLOAT:2000000 FLOAT:0.002 @1"},
      {"1meg", "FLOAT:0.001 VAR:eg @1"},
      {"1e3k", "FLOAT:1e3 VAR:k @1"},
      {"2e", "INTEG:2 VAR:e @1"},
      {"-3", "'-' INTEG:3 @1"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

// A string runs to the last quote on its line, so `"a", y, "b"` is one STRING. `"defs.h"` followed
// only by blanks and a newline is an INCLUDESTR whose name keeps those blanks and the newline,
// which is why the expected text contains them. A backslash before a newline yields no token but
// still advances the line count.
TEST(ZeltppScanner, StringsIncludeNamesAndComments) {
  const ScanCase cases[] = {
      {"x = \"a\", y, \"b\";", "VAR:x '=' STRING:\"a\", y, \"b\" NEW_EXEC @1"},
      {"\"defs.h\"  \nx", "INCLUDESTR:\"defs.h\"  \n VAR:x @2"},
      {"<sys/a.h>\n", "INCLUDESTR:<sys/a.h>\n @2"},
      {"\"a b\"\n", "STRING:\"a b\" @2"},
      {"// note\nx", "COMMENT:// note VAR:x @2"},
      {"a \\\n b", "VAR:a VAR:b @2"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

// Inside a define body a line end becomes ENDLINE, except in the rows where `end`, `else` or a
// line comment comes last: there no ENDLINE follows. A backslash continues the body, so the last
// row has one ENDLINE, after its second line.
TEST(ZeltppScanner, DefineBodiesEndAtTheirLineEnd) {
  const ScanCase cases[] = {
      {"`define A x\ny", "DEFINE VAR:A VAR:x ENDLINE VAR:y @2"},
      {"x end\ny", "VAR:x END VAR:y @2"},
      {"x else\ny", "VAR:x ELSE VAR:y @2"},
      {"x // c\ny", "VAR:x COMMENT:// c VAR:y @2"},
      {"x \\\n y\n", "VAR:x VAR:y ENDLINE @3"},
  };
  // The define keyword turns line ends into tokens by itself; the other rows
  // start inside a define body.
  EXPECT_EQ(scan(cases[0].text), cases[0].tokens);
  for (size_t i = 1; i < std::size(cases); ++i)
    EXPECT_EQ(scan(cases[i].text, true), cases[i].tokens) << cases[i].text;
}

// A block comment yields no token; its text goes to yyout behind an added newline, and newlines
// inside it still count. The first text closes with two stars, which must not hide the end of the
// comment.
TEST(ZeltppScanner, BlockCommentsAreCopiedToTheCurrentOutput) {
  std::string copied;
  EXPECT_EQ(scan("a /* one\n two **/ b", false, &copied), "VAR:a VAR:b @2");
  EXPECT_EQ(copied, "\n/* one\n two **/");
  // An unclosed comment is copied up to the end of input and ends the scan normally. `copied` is
  // replaced by each call, not appended to.
  EXPECT_EQ(scan("a /* open", false, &copied), "VAR:a @1");
  EXPECT_EQ(copied, "\n/* open");
}

// Pins the limit from both sides: 63 digits still convert (about 1.11e62 times 1000 gives
// 1.11e65), and 64 raise the error count.
TEST(ZeltppScanner, TooManyDigitsBeforeAScaleLetterCountsOneError) {
  EXPECT_EQ(scan(std::string(63, '1') + "k"), "FLOAT:1.11111111e+65 @1");
  EXPECT_EQ(ZeltCurErrNumber, 0);
  scan(std::string(64, '1') + "k");
  EXPECT_EQ(ZeltCurErrNumber, 1);
}

}  // namespace

namespace {

// Exercises the symbol table directly, without scan(), so it has to load the built-in records
// itself first.
TEST(ZeltppSymbols, BuiltInLoadAndLookups) {
  szeltinit_table();
  ASSERT_NE(zeltsym_table, nullptr);
  EXPECT_EQ(zeltsym_table->name, "PI");
  EXPECT_EQ(zeltsym_table->val, "3.1415926");
  EXPECT_EQ(zeltsym_table->type, TK_VAR);
  zeltsymrec* exp = zeltgetsym("exp");
  ASSERT_NE(exp, nullptr);
  EXPECT_EQ(exp->type, TK_FNCT);
  EXPECT_EQ(exp->val, "exp");
  // The names cross over: `ln` maps to C's log, the natural logarithm, and `log` to log10.
  EXPECT_EQ(zeltgetsym("ln")->val, "log");
  EXPECT_EQ(zeltgetsym("log")->val, "log10");
  EXPECT_EQ(zeltgetsym("pi_unused_name"), nullptr);
  EXPECT_EQ(zeltgetsym(""), nullptr);

  // The saved head shows that a rejected empty name leaves the list untouched.
  zeltsymrec* head = zeltsym_table;
  EXPECT_EQ(zeltputsym("", TK_VAR), nullptr);
  EXPECT_EQ(zeltsym_table, head);
  // Adding a name twice makes two records, and lookup returns the newer one. Lookup is also
  // case-sensitive.
  zeltsymrec* first = zeltputsym("x_twice", TK_VAR);
  zeltsymrec* second = zeltputsym("x_twice", TK_VAR);
  EXPECT_NE(first, second);
  EXPECT_EQ(zeltgetsym("x_twice"), second);
  EXPECT_EQ(zeltgetsym("X_TWICE"), nullptr);
}

// Pins the numbering at both ends and at two points between, so a token inserted or removed in the
// middle shows up as a shifted code. Bison numbers named tokens from 258, above the character
// codes.
TEST(ZeltppSymbols, TokenCodes) {
  EXPECT_EQ(TK_NEW_EXEC, 258);
  EXPECT_EQ(TK_VAR, 262);
  EXPECT_EQ(TK_STRING, 269);
  EXPECT_EQ(TK_GE, 317);
  EXPECT_EQ(NEG, 318);
}

}  // namespace
