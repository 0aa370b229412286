// The grammar: operator grouping, error recovery and the parser's stack.
#include <gtest/gtest.h>

#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::TempDir;

namespace {

// Declares only the signals a and b and the branch a_b, with no parameters or variables, so
// statements in these tests can use nothing else without an error.
const std::string kDeriv = derivText({"a", "b"}, {}, {"a_b"}, {});

std::string evaluate(const std::string& statements) {
  return "int\nXevaluate ( a, b) \n double    a, b;\n{ \n" + statements + "\n}\n";
}

// The search resumes one character after each hit, so overlapping matches are counted too.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The inner conditional must come out parenthesised as the else part of the outer one; grouping to
// the left would make the first conditional the condition of the second.
TEST(Zelt4thGrammar, ConditionalGroupsToTheRight) {
  TempDir dir;
  auto r = translate(dir, "x", evaluate("_I(a,b) <== a > 0 ? a : b > 0 ? b : 1.0 ;"), kDeriv);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_NE(r.source.find("I_a_b.val += (a > 0?a:(b > 0?b:1.0))*(here->XINarea) ; "),
            std::string::npos)
      << body(r.source);
}

TEST(Zelt4thGrammar, OperatorGrouping) {
  TempDir dir;
  // Unary minus binds tighter than '*'; '*' tighter than '+'; comparisons
  // are looser than arithmetic.
  auto r = translate(dir, "x",
                     evaluate("_I(a,b) <== -a*b ;\n_I(a,b) <== a+b*2 ;\nif (a < b+1 == 1) "
                              "_I(a,b) <== a ;"),
                     kDeriv);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  // The inner parentheses show the grouping: the minus covers a alone and the product takes the
  // negated value. The outer pair keeps the whole product under the area factor.
  EXPECT_NE(r.source.find("I_a_b.val += ((-(a))*b)*(here->XINarea) ; "), std::string::npos)
      << body(r.source);
  EXPECT_NE(r.source.find("I_a_b.val += (a+b*2)*(here->XINarea) ; "), std::string::npos);
  EXPECT_NE(r.source.find("if (a < b+1 == 1) "), std::string::npos);
}

TEST(Zelt4thGrammar, SyntaxErrorsAreRecoveredStatementByStatement) {
  TempDir dir;
  auto r = translate(dir, "x",
                     evaluate("_I(a,b) <== a ;\n  y = ) ;\n  y = 1 $ 2 ;\n  _I(a,b) <== b ;\n"
                              "  z = ] ;\n"),
                     kDeriv);
  EXPECT_EQ(r.result.exit_code, 3);
  EXPECT_EQ(count(r.result.err, "!! Error: syntax error ??: Unexpected '"), 3) << r.result.err;
  EXPECT_NE(
      r.result.err.find("!! Error: syntax error ??: Unexpected '$' in line number:7 near:'1'.\n"),
      std::string::npos)
      << r.result.err;
  // The statements around the errors are translated.
  EXPECT_NE(r.source.find("I_a_b.val += a*(here->XINarea) ; "), std::string::npos);
  EXPECT_NE(r.source.find("I_a_b.val += b*(here->XINarea) ; "), std::string::npos);
  EXPECT_NE(r.source.find("/* End of 'Xevaluate'*/"), std::string::npos);
}

TEST(Zelt4thGrammar, ErrorsAtTheTopLevelAndInDeclarations) {
  TempDir dir;
  auto r = translate(
      dir, "x",
      "int n ;\n+ ;\nint\nXevaluate ( a, b) \n double    a, b;\n int = ;\n{ \n_I(a,b) <== a ;\n}\n",
      kDeriv);
  // One error comes from the '+' between declarations, the other from 'int = ;' among the
  // parameter declarations. The declaration before them and the function after them must still be
  // written.
  EXPECT_EQ(r.result.exit_code, 2) << r.result.err;
  EXPECT_NE(r.source.find("\n static int     n ;"), std::string::npos);
  EXPECT_NE(r.source.find("/* End of 'Xevaluate'*/"), std::string::npos);
}

TEST(Zelt4thGrammar, ParserStackGrowsToItsLimit) {
  TempDir dir;
  // Nesting deeper than the first stack area of 200 entries is parsed.
  auto deep = [](int n) { return std::string(n, '(') + "a" + std::string(n, ')'); };
  // Redundant parentheses are dropped from the text, so 3000 levels come out as plain a.
  auto r = translate(dir, "x", evaluate("_I(a,b) <== " + deep(3000) + " ;"), kDeriv);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err.substr(0, 200);
  EXPECT_NE(r.source.find("I_a_b.val += a*(here->XINarea) ; "), std::string::npos);
  // Beyond 10000 entries the parse ends.
  r = translate(dir, "x", evaluate("_I(a,b) <== " + deep(12000) + " ;"), kDeriv);
  // Each open parenthesis holds a stack entry until it is closed, so 12000 of them pass the limit
  // before the first ')' is read. The closing line of the output is still expected.
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error: memory exhausted ??"), std::string::npos);
  EXPECT_NE(r.source.find("/* End of C file from 'xeq.cpp' */"), std::string::npos);
}

TEST(Zelt4thGrammar, UnterminatedCopyReachesTheEnd) {
  TempDir dir;
  auto r = translate(dir, "x", evaluate("printf(\"x\" ;\n _I(a,b) <== a ;"), kDeriv);
  // With its ')' missing, the copied call runs on through the next statement and the closing
  // brace. Only a failure is required here, not a fixed number of errors.
  EXPECT_GE(r.result.exit_code, 1);
  EXPECT_NE(r.source.find("printf(\"x\" ;\n _I(a,b) <== a ;\n}\n"), std::string::npos);
}

}  // namespace
