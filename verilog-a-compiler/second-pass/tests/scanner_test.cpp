// The scanner of the equation language, driven directly on small texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "zelt4th.h"

namespace {

// Comparing both the code and the text lets a whole token list be checked with one EXPECT_EQ; the
// stream operator below makes a mismatch print as, for example, 261:'x'.
struct Tok {
  int code;
  std::string text;
  bool operator==(const Tok& o) const { return code == o.code && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << t.code << ":'" << t.text << "'";
}

struct Lexed {
  std::vector<Tok> tokens;
  std::string copied;  // what the scanner wrote to the equation source
  int line = 0;        // line number at the end
};

// Same value as PRINTF in the enum below, which is declared only after lex() and so cannot be used
// there.
constexpr int kPrintfCall = 310;  // the token of a printf call

// Runs the scanner to the end of one text and gathers its tokens, the text it copied out and the
// final line number. The scanner works on globals, so the streams, the line number and the scanner
// state are all set up anew on each call.
Lexed lex(const std::string& input) {
  // Gives the module one signal when none is set, keeping the count and the list in step. The
  // setting stays for later calls.
  if (ZeltElectrNbArg < 1) {
    ZeltElectrNbArg = 1;
    ZeltElectrArg = {"a"};
  }
  Lexed out;
  // The explicit size lets a text holding a NUL byte, such as the three bytes a, NUL, b, reach the
  // scanner whole.
  FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  char* buf = nullptr;
  size_t len = 0;
  FILE* copy = open_memstream(&buf, &len);
  zeltyyin = in;
  zeltyyout = copy;
  ZeltCurLineNumber = 1;
  zeltScannerReset();
  for (;;) {
    // Cleared before each token, so that a token setting no value is not given the record of the
    // one before it.
    zeltyylval = nullptr;
    int code = zeltyylex();
    if (code == 0) break;
    // A printf call carries the text the parser writes for it.
    const char* text = zeltyylval == nullptr ? ""
                       : code == kPrintfCall ? zeltyylval->val
                                             : zeltyylval->name;
    out.tokens.push_back({code, text});
  }
  out.line = ZeltCurLineNumber;
  // Closing comes before the read of buf and len, because a memory stream brings them up to date
  // only when flushed or closed. The buffer then belongs to the caller, hence the free.
  std::fclose(copy);
  out.copied.assign(buf, len);
  std::free(buf);
  std::fclose(in);
  zeltyyout = nullptr;
  return out;
}

// Token codes of the equation language.
enum {
  // These must stay equal to the codes the scanner returns. A single-character token has its own
  // character as code, which is why the tables below list '(' or ';' style literals beside these
  // names.
  NEW_EXEC = 258,
  INTEG = 259,
  FLOAT = 260,
  VAR = 261,
  CHAR = 262,
  FNCT = 263,
  ANALFUNC = 264,
  EVALFUNC = 265,
  STRING = 266,
  V = 267,
  I = 268,
  INITIAL_MODEL = 269,
  COMMENT = 270,
  BEGIN = 272,
  END = 273,
  DOUBLE = 274,
  DOUBLEREC = 275,
  INT = 276,
  IF = 277,
  ELSE = 278,
  FOR = 279,
  SWITCH = 280,
  CASE = 281,
  WHILE = 282,
  DDX = 283,
  BREAK = 284,
  DEFAULT = 285,
  ASSIGN = 286,
  RETURN1 = 288,
  RETURN2 = 289,
  DECREMENT = 290,
  INCREMENT = 291,
  NE = 292,
  EQU = 293,
  AND = 294,
  OR = 295,
  LT = 296,
  GT = 297,
  LE = 298,
  GE = 299,
  PRINTF = 310
};

TEST(Zelt4thScanner, TokensOfTheLanguage) {
  struct Case {
    std::string input;
    std::vector<Tok> tokens;
  };
  // Many rows pin how blanks and a following parenthesis choose the token: "if   (" is one IF, but
  // a tab in place of the blanks leaves a plain name and a separate '('. A name directly before
  // '(' takes the parenthesis into its token, so no '(' follows ANALFUNC or FNCT.
  const std::vector<Case> cases = {
      {"if(x", {{IF, ""}, {VAR, "x"}}},
      {"if   (x", {{IF, ""}, {VAR, "x"}}},
      {"if\t(x", {{VAR, "if"}, {'(', ""}, {VAR, "x"}}},
      {"else{", {{VAR, "else"}, {BEGIN, ""}}},
      {"else  (a)", {{ANALFUNC, "else"}, {VAR, "a"}, {')', ""}}},
      {"case (1)", {{ANALFUNC, "case"}, {INTEG, "1"}, {')', ""}}},
      {"case 1:", {{CASE, ""}, {INTEG, "1"}, {':', ""}}},
      {"return x", {{RETURN1, ""}, {VAR, "x"}}},
      {"return (x", {{RETURN2, ""}, {VAR, "x"}}},
      {"double  x", {{DOUBLE, ""}, {VAR, "x"}}},
      {"double(", {{ANALFUNC, "double"}}},
      {"int\nn", {{INT, ""}, {VAR, "n"}}},
      {"integer", {{VAR, "integer"}}},
      {"DoubleRec x", {{DOUBLEREC, ""}, {VAR, "x"}}},
      {"1.5e", {{FLOAT, "1.5"}, {VAR, "e"}}},
      {".5 5. 1e5 1.e+5 12",
       {{FLOAT, ".5"}, {FLOAT, "5."}, {FLOAT, "1e5"}, {FLOAT, "1.e+5"}, {INTEG, "12"}}},
      {"1.5k", {{FLOAT, "1.5"}, {VAR, "k"}}},
      {"\"ab\"cd\" x", {{STRING, "\"ab\"cd\""}, {VAR, "x"}}},
      {"\"", {{'"', ""}}},
      {"x$y", {{VAR, "x$y"}}},
      {"$x", {{'$', ""}, {VAR, "x"}}},
      {"LANVOevaluate (", {{EVALFUNC, "LANVOevaluate"}}},
      {"evaluate (", {{ANALFUNC, "evaluate"}}},
      {"sin (", {{FNCT, "sin"}}},
      {"printf (", {{FNCT, "printf"}}},
      {"_V (a,b) <== 1",
       {{V, "_V ("}, {VAR, "a"}, {',', ""}, {VAR, "b"}, {')', ""}, {ASSIGN, ""}, {INTEG, "1"}}},
      {"_I(a)", {{I, "_I("}, {VAR, "a"}, {')', ""}}},
      {"ddx (", {{DDX, "ddx"}}},
      {"'TK_CAR' @_@_initial_model ;", {{CHAR, "'TK_CAR'"}, {INITIAL_MODEL, ""}, {NEW_EXEC, ""}}},
      {"!= == && || < > <= >= -- ++",
       {{NE, ""},
        {EQU, ""},
        {AND, ""},
        {OR, ""},
        {LT, ""},
        {GT, ""},
        {LE, ""},
        {GE, ""},
        {DECREMENT, ""},
        {INCREMENT, ""}}},
      {"for (while (switch (", {{FOR, ""}, {WHILE, ""}, {SWITCH, ""}}},
      {"break; default :", {{BREAK, ""}, {NEW_EXEC, ""}, {DEFAULT, ""}, {':', ""}}},
      {"! [ . ^ #", {{'!', ""}, {'[', ""}, {'.', ""}, {'^', ""}, {'#', ""}}},
      {std::string("a\0b", 3), {{VAR, "a"}, {257, ""}, {VAR, "b"}}},
  };
  for (const auto& c : cases) {
    Lexed l = lex(c.input);
    EXPECT_EQ(l.tokens, c.tokens) << "input: " << c.input;
  }
}

TEST(Zelt4thScanner, LinesAndCopiedText) {
  Lexed l = lex("else\n{");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{ELSE, ""}, {BEGIN, ""}}));
  // The line end swallowed inside the ELSE token still counts: 1 + 1 = 2.
  EXPECT_EQ(l.line, 2);

  l = lex("return\n(x");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{RETURN2, ""}, {VAR, "x"}}));
  EXPECT_EQ(l.line, 2);

  l = lex("a \\\nb\n");
  // Both the line end after the backslash and the last one count, so 1 becomes 3.
  EXPECT_EQ(l.line, 3);

  // A line marker sets the number of the next line and is copied.
  l = lex("# 12 \"lanvo.va.zeltcpp\"\nx\ny");
  EXPECT_EQ(l.copied, "\n# 12 \"lanvo.va.zeltcpp\"");
  // The marker makes the line of x number 12, and the line end after x gives 13.
  EXPECT_EQ(l.line, 13);
  l = lex("# 0 \"f\"\nx");
  // A marker with number 0 does not set the count: the one line end takes it from 1 to 2 as usual.
  EXPECT_EQ(l.line, 2);

  l = lex("/* a ** b **/x");
  EXPECT_EQ(l.copied, "\n/* a ** b **/");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{VAR, "x"}}));

  l = lex("/* one\n two */ y");
  EXPECT_EQ(l.copied, "\n/* one\n two */");
  EXPECT_EQ(l.line, 2);

  // A printf call is one statement token carrying its text, which the
  // parser writes when it takes the statement; so is a run of calls with
  // only blanks and line ends between them (a strobe and its line end).
  l = lex("printf(\"%d\\n\", (x));y");
  EXPECT_EQ(l.copied, "");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{PRINTF, "\nprintf(\"%d\\n\", (x));"}, {VAR, "y"}}));
  l = lex("printf(\"a\");\n   printf(\"\\n\");\n# 7 \"f\"\nprintf(\"b\");y");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{PRINTF, "\nprintf(\"a\");\n   printf(\"\\n\");"},
                                        {PRINTF, "\nprintf(\"b\");"},
                                        {VAR, "y"}}));
  EXPECT_EQ(l.line, 7);

  l = lex("// note\nx");
  EXPECT_EQ(l.tokens, (std::vector<Tok>{{COMMENT, "// note"}, {VAR, "x"}}));
  EXPECT_EQ(l.line, 2);

  // An unterminated comment copies the rest of the input.
  l = lex("/* open\nx y");
  EXPECT_EQ(l.copied, "\n/* open\nx y");
  EXPECT_TRUE(l.tokens.empty());
}

TEST(Zelt4thScanner, SymbolTokensNameTheNearText) {
  zeltSetCurSymName("");
  lex("1.5e");
  // The name left is that of the last VAR token, here the e split off from 1.5. The next scan
  // yields only a function token and leaves it unchanged, so the name also outlives a scanner
  // reset.
  EXPECT_EQ(ZeltCurSymName, "e");
  lex("sin (");
  EXPECT_EQ(ZeltCurSymName, "e");
}

}  // namespace
