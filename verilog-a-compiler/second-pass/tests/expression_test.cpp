// Expressions against their value and derivative texts, translated end to
// end: each expression is assigned to a variable, whose field lines show the
// texts (a field written "= 0.0" stands for a derivative of none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "zelt4th.h"
#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::TempDir;

namespace {

// Signals a, b; model parameters k, c, r; integer variable i.
const std::string kDeriv =
    derivText({"a", "b"}, {}, {"a_b"}, {},
              {"k", "1", "0", "0", "c", "1", "0", "0", "r", "1", "0", "0"}, {"i"});

struct Fields {
  std::string val, Qval;
  std::map<std::string, std::string> d, qd;  // "" when written as 0.0
};

// The field lines written for the variable `name` (the last assignment): an
// indented line "<name>.<field>=<text> ; ". Read line by line, so that texts
// of any length are taken.
Fields fieldsOf(const std::string& src, const std::string& name) {
  Fields f;
  const std::string head = name + ".";
  auto word = [](const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](unsigned char c) {
      return std::isalnum(c) != 0 || c == '_';
    });
  };
  std::istringstream in(src);
  std::string line;
  std::getline(in, line);  // a field line follows a line break
  while (std::getline(in, line)) {
    const size_t p = line.find_first_not_of(' ');
    if (p == 0 || p == std::string::npos || line.compare(p, head.size(), head) != 0) continue;
    const size_t eq = line.find('=', p);
    const size_t end = line.rfind(" ; ");
    if (eq == std::string::npos || end == std::string::npos || end < eq) continue;
    const std::string field = line.substr(p + head.size(), eq - p - head.size());
    std::string text = line.substr(eq + 1, end - eq - 1);
    if (text == " 0.0" || text == "0.0") text = "";
    if (field == "val")
      f.val = text;
    else if (field == "Qval")
      f.Qval = text;
    else if (field.rfind("D_", 0) == 0 && word(field.substr(2)))
      f.d[field.substr(2)] = text;
    else if (field.rfind("QD_", 0) == 0 && word(field.substr(3)))
      f.qd[field.substr(3)] = text;
  }
  return f;
}

struct Case {
  const char* expr;
  const char* val;
  const char* da;
  const char* db;
};

void checkInFunction(const std::vector<Case>& cases) {
  std::string eq = "DoubleRec\nf ( x, p) \n DoubleRec x, *p;\n{ \n";
  for (size_t n = 0; n < cases.size(); ++n)
    eq += " z" + std::to_string(n) + " = " + cases[n].expr + " ;\n";
  eq += " return x ;\n}\n";
  eq += "int\nTevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== a ;\n}\n";
  TempDir dir;
  auto r = translate(dir, "t", eq, kDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  for (size_t n = 0; n < cases.size(); ++n) {
    Fields f = fieldsOf(r.source, "z" + std::to_string(n));
    EXPECT_EQ(f.val, cases[n].val) << cases[n].expr;
    EXPECT_EQ(f.d["a"], cases[n].da) << cases[n].expr;
    EXPECT_EQ(f.d["b"], cases[n].db) << cases[n].expr;
  }
}

TEST(Zelt4thExpressions, ReferencesSumsAndDifferences) {
  checkInFunction({
      {"a", "a", "1.0", ""},
      {"k", "k", "", ""},
      {"i", "i", "", ""},
      {"a - b", "a-b", "1.0", "-1.0"},
      {"a + a", "a+a", "2", ""},
      {"a - a", "a-a", "0", ""},
      {"x", "x.val", "x.D_a", "x.D_b"},
      {"1 - x", "1-(x.val)", "-(x.D_a)", "-(x.D_b)"},
      {"1 - (x + p)", "1-(x.val+p->val)", "-(x.D_a+p->D_a)", "-(x.D_b+p->D_b)"},
      {"(a+b)*c", "(a+b)*c", "c", "c"},
      {"0.1*a + 0.2*a", "0.1*a+0.2*a", "0.3", ""},
      {"1e-12*a + 1e-12*a", "1e-12*a+1e-12*a", "2e-12", ""},
      // Folded with every digit a double carries: the derivative is the
      // value's own, not one rounded to six digits.
      {"1.23456789*a + a", "1.23456789*a+a", "2.23456789", ""},
      {"a + 1e-12*a", "a+1e-12*a", "1.000000000001", ""},
      {"0.5*a - 1.23456789*a", "0.5*a-(1.23456789*a)", "-0.73456789", ""},
      {"_V(a,b)", "V(a,b)", "", ""},
  });
}

TEST(Zelt4thExpressions, ProductsQuotientsAndUnaryOperators) {
  checkInFunction({
      {"x*a", "x.val*a", "x.val+a*(x.D_a)", "a*(x.D_b)"},
      {"2*a", "2*a", "2", ""},
      {"a*1", "a*1", "1", ""},
      {"(a+b)*(a-b)", "(a+b)*(a-b)", "(a+b)+(a-b)", "(a+b)*-1.0+(a-b)"},
      {"x/2", "(x.val/2)", "((x.D_a)/(2))", "((x.D_b)/(2))"},
      {"1/a", "(1/a)", "(-((1)*1.0)/(a*a))", ""},
      {"a/b", "(a/b)", "(1.0/b)", "(-((a)*1.0)/(b*b))"},
      {"-a", "-(a)", "-(1.0)", ""},
      {"k*a", "k*a", "k", ""},
  });
}

TEST(Zelt4thExpressions, NegatingATextOfSeveralTerms) {
  // d(-a*a)/da is written "-(a)+a*(-(1.0))": subtracting it must negate
  // both terms, not only the first.
  checkInFunction({
      {"-a*a", "(-(a))*a", "-(a)+a*(-(1.0))", ""},
      {"k - -a*a", "k-((-(a))*a)", "-(-(a)+a*(-(1.0)))", ""},
      {"b - -a*a", "b-((-(a))*a)", "-(-(a)+a*(-(1.0)))", "1.0"},
      {"x - -a*a", "x.val-((-(a))*a)", "x.D_a-(-(a)+a*(-(1.0)))", "x.D_b"},
      {"k - 2*a", "k-(2*a)", "-2", ""},
  });
}

TEST(Zelt4thExpressions, TextsSharedBetweenSlotsStayApart) {
  // k*(a+b) holds one text, k, in both derivative slots: a rule that grows
  // one slot's text must leave the other slot's alone.
  checkInFunction({
      {"k*(a+b) + a", "k*(a+b)+a", "k+1.0", "k"},
      {"k*(a+b) - a", "k*(a+b)-a", "k-1.0", "k"},
      {"a + k*(a+b)", "a+k*(a+b)", "1.0+k", "k"},
      {"(k*(a+b)) + b", "(k*(a+b))+b", "k", "k+1.0"},
      {"-(k*(a+b))", "-((k*(a+b)))", "-(k)", "-(k)"},
      {"exp(k*(a+b))", "exp(k*(a+b))", "EXPPRIM(k*(a+b),k)", "EXPPRIM(k*(a+b),k)"},
      {"k*(a+b)*x", "(k*(a+b))*x.val", "(k*(a+b))*(x.D_a)+x.val*k", "(k*(a+b))*(x.D_b)+x.val*k"},
      {"k*(a+b)/x", "((k*(a+b))/x.val)", "(((x.val*(k))-((k*(a+b))*x.D_a))/(x.val*x.val))",
       "(((x.val*(k))-((k*(a+b))*x.D_b))/(x.val*x.val))"},
  });
}

// A long sum and a deep nest of calls, whose texts grow at their end and at
// their front many times over, are written whole: the texts are built here
// by the sum, product and call rules.
TEST(Zelt4thExpressions, LongSumsAndDeepNestsAreWrittenWhole) {
  std::string sum, val, da, db;
  for (int n = 0; n < 2000; ++n) {
    const std::string sep = n > 0 ? "+" : "";
    sum += (n > 0 ? " + " : "") + std::string("x*a");
    val += sep + "x.val*a";
    da += sep + "x.val+a*(x.D_a)";
    db += sep + "a*(x.D_b)";
  }
  std::string nest = "a", nval = "a", nda = "1.0";
  for (int n = 0; n < 200; ++n) {
    const std::string factor = n == 0 ? "a*k" : "(" + nval + ")*k";
    const std::string dfactor = n == 0 ? "k" : "k*(" + nda + ")";
    nest = "exp(" + nest + "*k)";
    nval = "exp(" + factor + ")";
    nda = "EXPPRIM(" + factor + "," + dfactor + ")";
  }
  checkInFunction({{sum.c_str(), val.c_str(), da.c_str(), db.c_str()},
                   {nest.c_str(), nval.c_str(), nda.c_str(), ""}});
}

TEST(Zelt4thExpressions, CallsComparisonsAndConditionals) {
  checkInFunction({
      {"exp(x)", "exp(x.val)", "EXPPRIM(x.val,x.D_a)", "EXPPRIM(x.val,x.D_b)"},
      {"exp(2)", "exp(2)", "", ""},
      {"pow(a,2)", "pow(a,2)", "POWPRIM(a,2,1.0,0)", ""},
      {"MAX(a,b)", "MAX(a,b)", "MAXPRIM(a,b,1.0,0)", "MAXPRIM(a,b,0,1.0)"},
      {"_ut(a)", "_ut(a)", "_UTPRIM(a,1.0)", ""},
      {"a > 0 ? a : 2*b", "(a > 0?a:2*b)", "(a > 0?1.0:0)", "(a > 0?0:2)"},
      {"c ? 1 : 0", "(c?1:0)", "", ""},
      {"ddx(k, a) ? a : b", "(0?a:b)", "(0?1.0:0)", "(0?0:1.0)"},
      {"ddx(x*x, a)", "x.val*(x.D_a)+x.val*(x.D_a)", "", ""},
      {"ddx(a*b, b)", "a", "", ""},
  });
}

TEST(Zelt4thExpressions, ComparisonsAndIncrements) {
  TempDir dir;
  auto r = translate(dir, "t",
                     "int\nf ( n, m) \n int n, *m;\n{ \n i = n++ ;\n i = m-- ;\n"
                     " if (a > b && b > 0) i = 1 ;\n return n ;\n}\n"
                     "int\nTevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== a ;\n}\n",
                     kDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_NE(r.source.find("\n    i=n++ ; "), std::string::npos) << body(r.source);
  EXPECT_NE(r.source.find("\n    i= *(m--) ; "), std::string::npos);
  EXPECT_NE(r.source.find("\n    if (a > b && b > 0) "), std::string::npos);
}

TEST(Zelt4thExpressions, ChargePartsInTheEvaluateFunction) {
  TempDir dir;
  auto r = translate(dir, "t",
                     "int\nTevaluate ( a, b) \n double    a, b;\n{ \n"
                     " q = a*k + b ;\n w0 = ddt(q)*k ;\n w1 = ddt(c*a) ;\n w2 = w1 + a ;\n"
                     " _I(a,b) <== w2 ;\n _I(a,b) <== ddt(q) ;\n}\n",
                     kDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  Fields w0 = fieldsOf(r.source, "w0");
  EXPECT_EQ(w0.val, "");
  EXPECT_EQ(w0.Qval, "(q.val)*k");
  EXPECT_EQ(w0.qd["a"], "(q.D_a)*k");
  EXPECT_EQ(w0.qd["b"], "(q.D_b)*k");
  Fields w1 = fieldsOf(r.source, "w1");
  EXPECT_EQ(w1.Qval, "c*a");
  EXPECT_EQ(w1.qd["a"], "c");
  // A variable with a charge part carries it into later expressions.
  Fields w2 = fieldsOf(r.source, "w2");
  EXPECT_EQ(w2.val, "a");
  EXPECT_EQ(w2.d["a"], "1.0");
  EXPECT_EQ(w2.Qval, "w1.Qval");
  EXPECT_EQ(w2.qd["a"], "w1.QD_a");
  // One charge element for the branch, however many charged contributions.
  EXPECT_NE(r.source.find("    I_a_b.Qval += (w2.Qval)*(here->TINarea) ; "), std::string::npos);
  EXPECT_NE(r.source.find("    I_a_b.QD_a += (q.D_a)*(here->TINarea) ; "), std::string::npos);
  size_t first = r.source.find("/* save Qelem:q_a_b (a,b) */");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(r.source.find("/* save Qelem:", first + 1), std::string::npos);
}

TEST(Zelt4thExpressions, RefusedExpressions) {
  struct Case {
    std::string statements;
    std::string message;
  };
  const std::string fn = "DoubleRec\nf ( x) \n DoubleRec x;\n{ \n";
  const std::vector<Case> cases = {
      {" q = a ;\n s = b ;\n w = ddt(q)*ddt(s) ;",
       "!! Error : in line number:7 : Mult operator on 2 expressions that both use 'ddt': "
       "((null))*((null)).\n"},
      {" q = a ;\n w = k/ddt(q) ;",
       "!! Error : in line number:6 : Invalid expression that use 'ddt' on denominator : "
       "(k)/((null)).\n"},
      {" w = sin(a,a) ;",
       "!! Error: 'sin' Invalid Function arg number:2 (not 1):  near 'sin(a)' in line number:5 "
       ".\n"},
      {" w = idt(a) ;",
       "!! Error: 'idt()' function not yet implemented !! use 'ddt()' function instead ?? :  near "
       "'idt(a)' in line number:5 .\n"},
      {" w = g(a) ;", "!! Error: 'g' not existing ?? :  near 'g(a)' in line number:5 .\n"},
      {" a = 1 ;",
       "!! Error: here you should not use an Electrical Var 'a' , near 'a=1' in line number:5 .\n"},
      {" _I(a,zz) <== 1 ;", "!! Error: 'zz' should be an Electrical Var , in line number:5 .\n"},
      {" _I(gnd,a) <== 1 ;", "!! Error: 'gnd' should be an Electrical Var , in line number:5 .\n"},
      {" w = exp(ddt(a)) ;",
       "!! Error: function 'exp()' can not be applied to an expression using 'ddt()' :  near "
       "'exp(ddt(a))' in line number:5 .\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto r = translate(dir, "t",
                       "int\nTevaluate ( a, b) \n double    a, b;\n{ \n" + c.statements +
                           "\n _I(a,b) <== a ;\n}\n",
                       kDeriv);
    EXPECT_EQ(r.result.exit_code, 1) << c.statements;
    EXPECT_EQ(r.result.err, c.message) << c.statements;
    EXPECT_NE(r.source.find("/* End of C file from 'teq.cpp' */"), std::string::npos);
  }
  // ddt is refused in a module function; a wrong argument count of a
  // module function gives both counts.
  TempDir dir;
  auto r = translate(dir, "t", fn + " return ddt(x) ;\n}\n", kDeriv);
  EXPECT_EQ(
      r.result.err,
      "!! Error: you should not use 'ddt()' in Analog Function?? :  near 'ddt(x.val)' in line "
      "number:5 .\n");
  r = translate(dir, "t",
                "DoubleRec\nf ( x, p) \n DoubleRec x, *p;\n{ \n return x ;\n}\n"
                "int\nTevaluate ( a, b) \n double    a, b;\n{ \n w = f(a) ;\n}\n",
                kDeriv);
  EXPECT_EQ(r.result.err,
            "!! Error: 'f' Invalid Arg number:1 (not 2):  near 'f(a)' in line number:11 .\n");

  // A module function receives values and derivatives only: an argument
  // with a charge part, given in an expression, a call statement or
  // through a variable, would lose its ddt and is refused.
  const std::vector<Case> charged = {
      {" w = f(ddt(a)) ;",
       "!! Error: function 'f()' can not be applied to an expression using 'ddt()' :  near "
       "'f(ddt(a))' in line number:11 .\n"},
      {" w = f(a + ddt(b)) ;",
       "!! Error: function 'f()' can not be applied to an expression using 'ddt()' :  near "
       "'f(a+ddt(b))' in line number:11 .\n"},
      {" f(ddt(a)) ;",
       "!! Error: function 'f()' can not be applied to an expression using 'ddt()' :  near "
       "'f(ddt(a))' in line number:11 .\n"},
      {" q = ddt(a) + a ;\n w = f(q) ;",
       "!! Error: function 'f()' can not be applied to an expression using 'ddt()' :  near "
       "'f(q)' in line number:12 .\n"},
  };
  for (const auto& c : charged) {
    TempDir d;
    auto rc =
        translate(d, "t",
                  fn + " return x ;\n}\n" + "int\nTevaluate ( a, b) \n double    a, b;\n{ \n" +
                      c.statements + "\n _I(a,b) <== a ;\n}\n",
                  kDeriv);
    EXPECT_EQ(rc.result.exit_code, 1) << c.statements;
    EXPECT_EQ(rc.result.err, c.message) << c.statements;
  }
}

TEST(Zelt4thExpressions, NestedDdtAndDdxAreCountedAndTranslated) {
  TempDir dir;
  auto r = translate(dir, "t",
                     "int\nTevaluate ( a, b) \n double    a, b;\n{ \n w = ddt(ddt(a)) ;\n"
                     " v = ddx(ddx(a*a,a),a) ;\n u = ddx(a, zz) ;\n _I(a,b) <== a ;\n}\n",
                     kDeriv);
  EXPECT_EQ(r.result.exit_code, 3) << r.result.err;
  EXPECT_NE(r.result.err.find("was already depending of the operator ddt(), near 'ddt(ddt...)' "
                              "in line number:5  .\n"),
            std::string::npos)
      << r.result.err;
  EXPECT_NE(r.result.err.find("operator ddx(), near 'ddx(ddx...,a)' in line number:6  .\n"),
            std::string::npos);
  EXPECT_NE(r.result.err.find("!! Error: 'zz' should be an Electrical Var(node) , near "
                              "'ddx(a,zz)' in line number:7 .\n"),
            std::string::npos);
  EXPECT_NE(r.source.find("/* End of 'Tevaluate'*/"), std::string::npos);
}

}  // namespace

namespace {

// Derivative texts of nested calls grow with the square of the depth: past
// the bound the expression is refused with a message (and the memory of the
// run stays bounded), below it the texts are written whole.
TEST(Zelt4thExpressions, DerivativeTextsPastTheBoundAreRefused) {
  const std::string k(200, 'k');
  const std::string deriv = derivText({"a", "b"}, {}, {"a_b"}, {}, {k, "1", "0", "0"});
  auto nest = [&](int depth) {
    std::string e = "a";
    for (int i = 0; i < depth; ++i) e = "exp(" + k + "*" + e + ")";
    return "int\nTevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== " + e + " ;\n}\n";
  };
  {
    TempDir dir;
    auto r = translate(dir, "t", nest(20), deriv);
    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  }
  TempDir dir;
  auto r = translate(dir, "t", nest(450), deriv);
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error : in line number:5 : the value or a derivative of this "
                              "expression grows past 16777216 characters: split it with "
                              "intermediate variables ??\n"),
            std::string::npos)
      << r.result.err;
}

// The parenthesis test decides from the first group alone.
TEST(Zelt4thExpressions, ParenthesesNeeded) {
  const std::vector<std::pair<const char*, int>> cases = {
      {nullptr, 0}, {"", 0},      {"x", 0},     {"-3", 0},      {"1e-12", 0},
      {"ab", 1},    {"(a+b)", 0}, {"((a))", 0}, {"(a)+(b)", 1}, {"(a)*(b)", 1},
      {"(a", 1},    {"(a))", 1},  {"()", 0},    {"a+(b)", 1},
  };
  for (const auto& [text, need] : cases) EXPECT_EQ(zeltNeedParenth(text), need) << text;
}

// A text grown at its front and at its end again and again reads as the
// same text built at once; a text that zeltText did not make is
// copied, not changed.
TEST(Zelt4thExpressions, TextsGrowAtBothEnds) {
  std::string expected = "x";
  const char* t = zeltText(expected);
  for (int n = 0; n < 3000; ++n) {
    const std::string front = "F" + std::to_string(n) + "(";
    const std::string back = n % 3 == 0 ? ")" : "," + std::to_string(n) + ")";
    t = zeltExtendText(t, front, back);
    expected = front + expected + back;
    ASSERT_EQ(zeltTextLength(t), expected.size());
  }
  EXPECT_EQ(std::string(t), expected);
  static const char kLiteral[] = "1.0";
  const char* grown = zeltExtendText(kLiteral, "-(", ")");
  EXPECT_STREQ(grown, "-(1.0)");
  EXPECT_STREQ(kLiteral, "1.0");
  zeltReleaseText(t);
  zeltReleaseText(grown);
}

}  // namespace
