// Statements: assignments with their field lines, local declarations,
// control statements, returns and calls of module functions.
#include <gtest/gtest.h>

#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::TempDir;

namespace {

// Signals a, b; model parameter p (real); integer variables i, n, k, bb.
const std::string kDeriv =
    derivText({"a", "b"}, {}, {"a_b"}, {}, {"p", "1", "0", "0"}, {"i", "n", "k", "bb"});

std::string translated(const std::string& eq) {
  TempDir dir;
  auto r = translate(dir, "t", eq, kDeriv);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  return r.source;
}

std::string evaluate(const std::string& statements) {
  return "int\nTevaluate ( a, b) \n double    a, b;\n{ \n" + statements + "\n _I(a,b) <== a ;\n}\n";
}

#define EXPECT_HAS(text, part)                                           \
  EXPECT_NE((text).find(part), std::string::npos) << "missing:\n"        \
                                                  << (part) << "\nin:\n" \
                                                  << body(text)

TEST(Zelt4thStatements, AssignmentFieldsInTheEvaluateFunction) {
  std::string s = translated(evaluate(" x = a ;\n x = 2.0 ;\n if (i) y = 1.0 ;\n x = 3.0 ;"));
  // The second assignment resets only the derivative the first one gave.
  EXPECT_HAS(s,
             "\n    x.D_a=1.0 ; \n    x.D_b= 0.0 ; \n    x.val=a ; "
             "\n    x.D_a= 0.0 ; \n    x.val=2.0 ; \n    if (i) ");
  // Once an if statement has been entered, every missing derivative is reset.
  EXPECT_HAS(s, "\n    x.D_a= 0.0 ; \n    x.D_b= 0.0 ; \n    x.val=3.0 ; ");
}

TEST(Zelt4thStatements, AssignmentFieldsInAModuleFunction) {
  std::string s = translated(
      "DoubleRec\nf ( u, y) \n DoubleRec u, *y;\n{ \n x = a ;\n x = 2.0 ;\n *y = u*2.0 ;\n"
      " i = i + 1 ;\n return x ;\n}\n" +
      evaluate(""));
  EXPECT_HAS(s,
             "\n    x.D_a=1.0 ; \n    x.D_b= 0.0 ; \n    x.val=a ; "
             "\n    x.D_a= 0.0 ; \n    x.D_b= 0.0 ; \n    x.val=2.0 ; ");
  EXPECT_HAS(
      s, "\n    (*y).D_a=2.0*(u.D_a) ; \n    (*y).D_b=2.0*(u.D_b) ; \n    (*y).val=u.val*2.0 ; ");
  EXPECT_HAS(s, "\n    i=i+1 ; ");
  EXPECT_HAS(s, "\n    return (x); ");
}

TEST(Zelt4thStatements, IfElseForAndSwitch) {
  std::string s =
      translated(evaluate(" if (i) x = 1.0 ; else x = 2.0 ;\n"
                          " for (i = 0; i < n; i = i + 1) bb = bb + 1 ;\n"
                          " switch (k) { case 1, 2: bb = 1 ; break ; default : bb = 0 ; }\n"
                          " while (i > 0) i = i - 1 ;\n"
                          " @_@_initial_model { bb = 2 ; }\n"
                          " // note"));
  EXPECT_HAS(
      s,
      "\n    if (i) \n       {\n       x.D_a= 0.0 ; \n       x.D_b= 0.0 ; \n       x.val=1.0 ; "
      "\n       }\n      else \n       {\n       x.D_a= 0.0 ; \n       x.D_b= 0.0 ; "
      "\n       x.val=2.0 ; \n       }");
  EXPECT_HAS(s, "\n    for( i=0 ; i < n; i=i+1 )\n       {\n       bb=bb+1 ; \n       }");
  EXPECT_HAS(s,
             "\n    switch(k) \n       {\n       case 1 : \n       case 2 : \n          bb=1 ; "
             "\n          break;\n       default : \n          bb=0 ; \n       } /* end switch */");
  EXPECT_HAS(s, "\n    while(i > 0) \n       {\n       i=i-1 ; \n       }");
  EXPECT_HAS(s,
             "\n    if ( FirstModOfDev  == 1)\n       {\n       { /*Begin*/ \n       bb=2 ; "
             "\n       } /*End of Begin*/ \n       }");
  EXPECT_HAS(s, "\n/*  note */");
}

TEST(Zelt4thStatements, ReturnsAndLocalDeclarations) {
  std::string s = translated(
      "DoubleRec\nf ( u, v) \n DoubleRec u, v;\n{ \n double a1, *b1 ;\n DoubleRec x ;\n int m1, m2 "
      ";\n"
      " return (u+v) ;\n}\n"
      "int\ng ( u, v) \n DoubleRec u, v;\n{ \n return (u+v) ;\n}\n" +
      evaluate(""));
  EXPECT_HAS(s, "\n    double   a1, *b1;\n    DoubleRec   x;\n    int         m1, m2;");
  EXPECT_HAS(s,
             "\n       {\n       DoubleRec vret;\n       vret.val = u.val+v.val;"
             "\n       vret.D_a=u.D_a+v.D_a ; \n       vret.D_b=u.D_b+v.D_b ; "
             "\n       return (vret ); \n       }");
  EXPECT_HAS(s,
             "\n       {\n       int vret;\n       vret = u.val+v.val;\n       return (vret ); \n  "
             "     }");
}

TEST(Zelt4thStatements, CallsOfModuleFunctions) {
  std::string s = translated(
      "int\nf ( x, y, n2, p2) \n DoubleRec x, *y;\n int n2 ;\n double p2 ;\n{ \n return n2 ;\n}\n"
      "DoubleRec\nh ( x) \n DoubleRec x;\n{ \n return x ;\n}\n" +
      evaluate(
          " DoubleRec x, z ;\n x = a ;\n f(x, a+b, n, p) ;\n z = h(x) ;\n w = h(a*b) + h(b) ;"));
  // Each argument is of its formal argument's type: the int n2 gets the
  // integer n, the double p2 the parameter's value.
  EXPECT_HAS(
      s,
      "\n    {\n    DoubleRec _zeltarg0;\n    _zeltarg0.val = a+b ; \n    _zeltarg0.D_a = 1.0 ; "
      "\n    _zeltarg0.D_b = 1.0 ; \n    f(  x, &(_zeltarg0), n, p); \n    }");
  EXPECT_HAS(s, "\n    return (n2); ");
  // The whole returned record is assigned.
  EXPECT_HAS(s, "\n    z=h( x) ; ");
  // Two temporaries of one statement share one block.
  EXPECT_HAS(
      s,
      "\n    {\n    DoubleRec _zeltarg0;\n    _zeltarg0.val = a*b ; \n    _zeltarg0.D_a = b ; "
      "\n    _zeltarg0.D_b = a ; ");
  // A voltage given to a DoubleRec carries its derivative.
  EXPECT_HAS(s,
             "\n    DoubleRec _zeltarg1;\n    _zeltarg1.val = b ; \n    _zeltarg1.D_a = 0.0 ; "
             "\n    _zeltarg1.D_b = 1.0 ; ");
  EXPECT_HAS(s, "\n    w.D_a=(h( _zeltarg0)).D_a+(h( _zeltarg1)).D_a ; ");
  EXPECT_HAS(s, "\n    w.val=(h( _zeltarg0)).val+(h( _zeltarg1)).val ; \n    }");
}

TEST(Zelt4thStatements, TemporariesOfAConditionCloseAfterTheStatement) {
  std::string s = translated("DoubleRec\nh ( x) \n DoubleRec x;\n{ \n return x ;\n}\n" +
                             evaluate(" if (h(a+b) > 0) { bb = 1 ; bb = 2 ; }"));
  EXPECT_HAS(
      s,
      "\n    {\n    DoubleRec _zeltarg0;\n    _zeltarg0.val = a+b ; \n    _zeltarg0.D_a = 1.0 ; "
      "\n    _zeltarg0.D_b = 1.0 ; \n    if ((h( _zeltarg0)).val > 0) \n       {"
      "\n       { /*Begin*/ \n       bb=1 ; \n       bb=2 ; \n       } /*End of Begin*/ "
      "\n       }\n    }");
}

}  // namespace

namespace {

TEST(Zelt4thStatements, IntegerFunctionsAndForHeads) {
  // An integer function returns a plain int: its call has no fields.
  std::string s = translated("int\nf2 ( x) \n DoubleRec x;\n{ \n return 1 ;\n}\n" +
                             evaluate(" bb = f2(i) + 1 ;\n x = f2(p)*a ;"));
  EXPECT_HAS(s, "\n    bb=f2( I2Rec(i))+1 ; ");
  EXPECT_HAS(s, "\n    x.D_a=f2( D2Rec(p)) ; \n    x.D_b= 0.0 ; \n    x.val=(f2( D2Rec(p)))*a ; ");

  // Argument temporaries cannot stand inside the parentheses of a for head.
  TempDir dir;
  auto r = translate(dir, "t",
                     "DoubleRec\nh ( x) \n DoubleRec x;\n{ \n return x ;\n}\n" +
                         evaluate(" for (i = 0; i < h(a+b); i = i + 1) bb = 1 ;"),
                     kDeriv);
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error: a call of a module function with an expression argument "
                              "is not supported in a 'for' head"),
            std::string::npos)
      << r.result.err;

  // Nor before a while head, where they would be computed once and the
  // condition would not follow the loop.
  TempDir dir2;
  r = translate(dir2, "t",
                "DoubleRec\nh ( x) \n DoubleRec x;\n{ \n return x ;\n}\n" +
                    evaluate(" while (h(bb+1) < 10) bb = bb + 1 ;"),
                kDeriv);
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error: a call of a module function with an expression argument "
                              "is not supported in a 'while' head"),
            std::string::npos)
      << r.result.err;
}

}  // namespace
