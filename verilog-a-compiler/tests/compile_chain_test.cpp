// The whole compile chain with the real programs: zeltpp runs the C
// preprocessor and zelt4th, which reads back the derivative file zeltpp wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

namespace {

std::string sourceOf(const std::string& relative) {
  return testsupport::read_file(std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/" +
                                relative);
}

// Writes the source of module `m` into `dir` and compiles it there with the
// first pass `compiler` (under verilog-a-compiler/), which runs zelt4th.
testsupport::RunResult compileModule(const testsupport::TempDir& dir, const std::string& compiler,
                                     const std::string& m, const std::string& source) {
  testsupport::write_file(dir.file(m + ".va"), source);
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  opts.env["PATH"] =
      testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
  return testsupport::run({testsupport::built_program("verilog-a-compiler/" + compiler), m + ".va"},
                          opts);
}

struct ChainCase {
  const char* name;
  const char* source;  // under verilog-a-compiler/
};

class CompileChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(CompileChain, EndsWithTheDeviceSources) {
  const ChainCase& c = GetParam();
  testsupport::TempDir dir("zelt-chain");
  const std::string m = c.name;
  testsupport::write_file(dir.file(m + ".va"), sourceOf(c.source));
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  opts.env["PATH"] =
      testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
  auto r = testsupport::run(
      {testsupport::built_program("verilog-a-compiler/first-pass/zeltpp"), m + ".va"}, opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string eq = testsupport::read_file(dir.file(m + "eq.c"));
  EXPECT_NE(eq.find(m + "eq.c"), std::string::npos) << "no closing comment naming the file";
  EXPECT_NE(eq.find("evaluate"), std::string::npos);
  // The chain ends with the 23 device sources, each closed by its trailer.
  for (const char* suffix :
       {".c",       "def.h",   "ext.h",  "itf.h",  "mask.c", "mpar.c", "ask.c",  "par.c",
        "cvtest.c", "trunc.c", "set.c",  "ld.c",   "acld.c", "del.c",  "dest.c", "dist.c",
        "dset.c",   "mdel.c",  "pzld.c", "sset.c", "temp.c", "noi.c",  "getic.c"}) {
    const std::string text = testsupport::read_file(dir.file(m + suffix));
    EXPECT_NE(text.find("/* End of " + m + suffix + " */\n"), std::string::npos) << m + suffix;
  }
}

// The generated code compiled with the system C compiler, beside the device
// header the chain wrote and the SPICE3 host header, and run: what it
// computes is what the Verilog-A source says.
struct RunCase {
  const char* what;
  const char* compiler;  // under verilog-a-compiler/
  const char* module;
  std::string source;
  const char* main;  // the body of the harness's main
  const char* out;   // what it prints
  // The harness holds the function file (csource, initnode and limitnode
  // functions) in place of the equation source.
  bool functionFile = false;
};

// Repeat counts of 0 and less run the body no time; nested repeats each
// count their own.
const std::string kRepeat =
    "module rpt(a, b);\n"
    "electrical a, b;\n"
    "integer k, c1, c2, c3;\n"
    "analog begin\n"
    "  k = -2;\n"
    "  c1 = 5;\n"
    "  repeat (k) c1 = c1 + 1;\n"
    "  c2 = 5;\n"
    "  repeat (k + 2) c2 = c2 + 1;\n"
    "  c3 = 0;\n"
    "  repeat (k + 5) begin\n"
    "    repeat (2) c3 = c3 + 1;\n"
    "  end\n"
    "  I(a,b) <+ V(a,b);\n"
    "end\n"
    "endmodule\n";
const char* const kRepeatMain =
    "  EVALUATE(RPT, 0.5, 0.25);\n  printf(\"%d %d %d\\n\", c1, c2, c3);\n";

// A for loop over a by-address formal argument of a function: the loop
// variable reaches the second pass as a plain name, which it dereferences.
const std::string kLoopOverFormal =
    "module lof(a, b);\n"
    "electrical a, b;\n"
    "real s;\n"
    "integer i;\n"
    "analog function real acc;\n"
    "  input n;\n"
    "  inout i;\n"
    "  integer n, i;\n"
    "  real t;\n"
    "  begin\n"
    "    t = 0;\n"
    "    for (i = 0; i < n; i = i + 1) t = t + i;\n"
    "    acc = t;\n"
    "  end\n"
    "endfunction\n"
    "analog begin\n"
    "  s = acc(5, i);\n"
    "  I(a,b) <+ V(a,b);\n"
    "end\n"
    "endmodule\n";
const char* const kLoopOverFormalMain =
    "  EVALUATE(LOF, 0.5, 0.25);\n  printf(\"%g %d\\n\", s.val, i);\n";

// A macro body of statements with line comments and a block comment
// between them stays whole.
const std::string kMacroComments =
    "`define ADDN(x, n) begin repeat (n) x = x + 1; // counted\n"
    "  // and then\n"
    "  x = x * 10; /* scaled\n"
    "  by ten */ end \n"
    "module mcm(a, b);\n"
    "electrical a, b;\n"
    "integer c;\n"
    "analog begin\n"
    "  c = 0;\n"
    "  `ADDN(c, 4);\n"
    "  `ADDN(c, -1);\n"
    "  I(a,b) <+ V(a,b);\n"
    "end\n"
    "endmodule\n";
const char* const kMacroCommentsMain = "  EVALUATE(MCM, 0.5, 0.25);\n  printf(\"%d\\n\", c);\n";

// Sums built over loop iterations: each pass reads what the pass before
// gave the variables, derivatives included.
const std::string kLoopSum =
    "module lsum(a, b);\n"
    "electrical a, b;\n"
    "real s, p, t, q;\n"
    "integer k;\n"
    "analog begin\n"
    "  s = 0;\n"
    "  p = 1;\n"
    "  for (k = 0; k < 3; k = k + 1) begin\n"
    "    s = s + p*V(a);\n"
    "    p = p*V(b);\n"
    "  end\n"
    "  t = 0;\n"
    "  q = 1;\n"
    "  repeat (3) begin\n"
    "    t = t + q*V(a);\n"
    "    q = q*V(b);\n"
    "  end\n"
    "  I(a,b) <+ s + t;\n"
    "end\n"
    "endmodule\n";

// A named branch read through its name is the voltage between its nodes,
// or of its one node: I = 0.25 + 2*0.5.
const std::string kNamedBranches =
    "module nbr(a, b);\n"
    "electrical a, b;\n"
    "branch (a, b) bab;\n"
    "branch (a) ba;\n"
    "analog begin\n"
    "  I(a,b) <+ V(bab) + 2*V(ba);\n"
    "end\n"
    "endmodule\n";
const char* const kNamedBranchesMain = "  EVALUATE(NBR, 0.5, 0.25);\n  PRINT_CURRENT(NBR);\n";

// A function with a by-address argument: the larger of v and lo.
const std::string kClip =
    "analog function integer clip;\n"
    "  input v;\n"
    "  inout lo;\n"
    "  integer v;\n"
    "  clip = v > lo ? v : lo;\n"
    "endfunction\n";

// A function whose local declarations name 800 variables each (real and
// integer lists longer than 4096 characters), of which the first, one in the
// middle and the last are used.
const std::string kManyLocals = [] {
  std::string reals, ints;
  for (int k = 0; k < 800; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "%04d", k);
    reals += std::string(k == 0 ? "" : ", ") + "v" + name;
    ints += std::string(k == 0 ? "" : ", ") + "k" + name;
  }
  return "module many(a, b);\n"
         "electrical a, b;\n"
         "real y;\n"
         "analog function real f;\n"
         "  input u;\n"
         "  real " +
         reals +
         ";\n"
         "  integer " +
         ints +
         ";\n"
         "  begin\n"
         "    v0000 = u;\n"
         "    v0584 = 3;\n"
         "    v0799 = u + 2;\n"
         "    k0799 = 4;\n"
         "    f = v0000 + v0584 + v0799 + k0799;\n"
         "  end\n"
         "endfunction\n"
         "analog begin\n"
         "  y = f(1.5);\n"
         "  I(a,b) <+ V(a,b);\n"
         "end\n"
         "endmodule\n";
}();

const RunCase kRunCases[] = {
    // Local declaration lists are taken whole: the C holds every name. They
    // used to be cut at 4096 characters, in the middle of a name, and the
    // C did not compile.
    {"long local declaration lists", "first-pass/zeltpp", "many", kManyLocals,
     "  EVALUATE(MANY, 0.5, 0.25);\n  printf(\"%g\\n\", y.val);\n", "12\n"},
    // A by-address argument in a conditional: the larger of v and lo.
    {"by-address argument in a conditional", "first-pass/zeltpp", "clp",
     "module clp(a, b);\n"
     "electrical a, b;\n" +
         kClip +
         "analog begin\n"
         "  I(a,b) <+ V(a,b);\n"
         "end\n"
         "endmodule\n",
     "  DoubleRec lo;\n"
     "  memset(&lo, 0, sizeof lo);\n"
     "  lo.val = 5.0;\n"
     "  printf(\"%d %d %d\\n\", clip(3, &lo), clip(7, &lo), clip(5, &lo));\n",
     "5 7 5\n"},
    // Declarations inside a macro body: the macro stays whole, its locals
    // inside the block it expands to.
    {"declarations inside a macro body", "first-pass-earlier/zeltpp", "mac",
     "`define ADDONE(x) begin : blk real t; integer n; n = 1; t = x; x = t + n; end \n"
     "module mac(a, b);\n"
     "electrical a, b;\n"
     "real y;\n"
     "analog begin\n"
     "  y = V(a,b);\n"
     "  `ADDONE(y);\n"
     "  I(a,b) <+ y;\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(MAC, 0.5, 0.25);\n  PRINT_CURRENT(MAC);\n", "1.25 1 -1\n"},
    // Calls of module functions, each argument as its formal argument takes
    // it. Two voltages given as inputs carry their derivatives.
    {"input formals given voltages", "first-pass/zeltpp", "fin",
     "module fin(a, b);\n"
     "electrical a, b;\n"
     "analog function real wsum;\n"
     "  input x, y;\n"
     "  wsum = 2*x + 3*y*y;\n"
     "endfunction\n"
     "analog begin\n"
     "  I(a,b) <+ wsum(V(a), V(b));\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(FIN, 0.5, 0.25);\n  PRINT_CURRENT(FIN);\n", "1.1875 2 1.5\n"},
    // A variable set through an output formal keeps the derivatives the
    // function gave it; an integer takes the value of a real call.
    {"output formal", "first-pass/zeltpp", "fout",
     "module fout(a, b);\n"
     "electrical a, b;\n"
     "real y, d;\n"
     "integer k;\n"
     "analog function real lexp;\n"
     "  input x;\n"
     "  output dx;\n"
     "  real e;\n"
     "  begin\n"
     "    e = exp(x);\n"
     "    dx = e;\n"
     "    lexp = e;\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  y = lexp(V(a,b), d);\n"
     "  k = lexp(V(a,b), d);\n"
     "  I(a,b) <+ y + d + k;\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(FOUT, 0.5, 0.25);\n  PRINT_CURRENT(FOUT);\n", "3.56805 2.56805 -2.56805\n"},
    // An integer formal listed first: its declaration comes after the real
    // one's, the call keeps the order of the head.
    {"integer formal before a real one", "first-pass/zeltpp", "fint",
     "module fint(a, b);\n"
     "electrical a, b;\n"
     "integer k;\n"
     "analog function real scale;\n"
     "  input n, x;\n"
     "  integer n;\n"
     "  scale = n*x;\n"
     "endfunction\n"
     "analog begin\n"
     "  k = 3;\n"
     "  I(a,b) <+ scale(k, V(a,b));\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(FINT, 0.5, 0.25);\n  PRINT_CURRENT(FINT);\n", "0.75 3 -3\n"},
    // Variables given to by-address formals of the other type go through a
    // temporary of the formal's type and get its value back after the call,
    // before the call's own result is assigned; a real takes the value of an
    // integer call.
    {"by-address formals given variables of the other type", "first-pass/zeltpp", "fmix",
     "module fmix(a, b);\n"
     "electrical a, b;\n"
     "integer k, j, n2, m2;\n"
     "real r, q;\n" +
         kClip +
         "analog function integer bump;\n"
         "  inout m;\n"
         "  integer m;\n"
         "  begin\n"
         "    m = m + 1;\n"
         "    bump = 10*m;\n"
         "  end\n"
         "endfunction\n"
         "analog function integer half;\n"
         "  inout x;\n"
         "  begin\n"
         "    x = x/2;\n"
         "    half = 1;\n"
         "  end\n"
         "endfunction\n"
         "analog begin\n"
         "  r = 7.5;\n"
         "  k = clip(2, r);\n"
         "  j = bump(k);\n"
         "  j = j + bump(r);\n"
         "  n2 = 6;\n"
         "  n2 = half(n2);\n"
         "  m2 = 8;\n"
         "  half(m2);\n"
         "  q = bump(m2);\n"
         "  I(a,b) <+ V(a,b);\n"
         "end\n"
         "endmodule\n",
     "  EVALUATE(FMIX, 0.5, 0.25);\n  printf(\"%d %d %g %d %d %g\\n\", k, j, r.val, n2, m2, "
     "q.val);\n",
     "8 160 8 1 5 50\n"},
    // A function calling others, passing on its own by-address formal.
    {"function calling functions", "first-pass/zeltpp", "fnest",
     "module fnest(a, b);\n"
     "electrical a, b;\n"
     "real y, d;\n"
     "analog function real sq;\n"
     "  input x;\n"
     "  sq = x*x;\n"
     "endfunction\n"
     "analog function real poly;\n"
     "  input u;\n"
     "  output du;\n"
     "  real s;\n"
     "  begin\n"
     "    s = sq(u);\n"
     "    du = 2*u;\n"
     "    poly = s + u;\n"
     "  end\n"
     "endfunction\n"
     "analog function real outer;\n"
     "  input w;\n"
     "  output g;\n"
     "  real t;\n"
     "  begin\n"
     "    t = poly(w, g);\n"
     "    outer = t + sq(g);\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  y = outer(V(a,b), d);\n"
     "  I(a,b) <+ y + d;\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(FNEST, 0.5, 0.25);\n  PRINT_CURRENT(FNEST);\n", "1.0625 5.5 -5.5\n"},
    {"named branches read by name", "first-pass/zeltpp", "nbr", kNamedBranches, kNamedBranchesMain,
     "1.25 3 -1\n"},
    {"named branches read by name, earlier first pass", "first-pass-earlier/zeltpp", "nbr",
     kNamedBranches, kNamedBranchesMain, "1.25 3 -1\n"},
    // A by-address formal given an expression gets the expression's value
    // and derivatives: w = va*vb + va, y = 2*w.
    {"by-address formal given an expression", "first-pass/zeltpp", "fexp",
     "module fexp(a, b);\n"
     "electrical a, b;\n"
     "real y;\n"
     "analog function real dbl;\n"
     "  inout w;\n"
     "  begin\n"
     "    w = 2*w;\n"
     "    dbl = w;\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  y = dbl(V(a)*V(b) + V(a));\n"
     "  I(a,b) <+ y;\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(FEXP, 0.5, 0.25);\n  PRINT_CURRENT(FEXP);\n", "1.25 2.5 1\n"},
    // A strobe is the whole body of the if, the else or the initial-model
    // block that holds it: the contribution after it stays unconditional;
    // a strobe after an if stays outside it.
    {"strobe as a conditional body", "first-pass/zeltpp", "sbody",
     "module sbody(a, b);\n"
     "electrical a, b;\n"
     "real y;\n"
     "analog begin\n"
     "  y = 2;\n"
     "  if (V(a,b) > 10) $strobe(\"big\"); else y = 3;\n"
     "  @(initial_model) $strobe(\"first\");\n"
     "  if (V(a,b) > 10) y = 4;\n"
     "  $strobe(\"after\");\n"
     "  I(a,b) <+ y*V(a,b);\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(SBODY, 0.5, 0.25);\n  PRINT_CURRENT(SBODY);\n", "first\nafter\n0.75 3 -3\n"},
    // An initial-model statement inside a macro of statements stays in the
    // macro: the evaluation the harness runs is an initial one.
    {"initial-model statement in a macro body", "first-pass/zeltpp", "imac",
     "`define SETY(v) @(initial_model) y = v;\n"
     "module imac(a, b);\n"
     "electrical a, b;\n"
     "real y;\n"
     "analog begin\n"
     "  y = 5;\n"
     "  `SETY(3);\n"
     "  I(a,b) <+ y*V(a,b);\n"
     "end\n"
     "endmodule\n",
     "  EVALUATE(IMAC, 0.5, 0.25);\n  PRINT_CURRENT(IMAC);\n", "0.75 3 -3\n"},
    {"repeat counts", "first-pass/zeltpp", "rpt", kRepeat, kRepeatMain, "5 5 6\n"},
    {"repeat counts, earlier first pass", "first-pass-earlier/zeltpp", "rpt", kRepeat, kRepeatMain,
     "5 5 6\n"},
    {"loop over a by-address formal", "first-pass/zeltpp", "lof", kLoopOverFormal,
     kLoopOverFormalMain, "10 5\n"},
    {"loop over a by-address formal, earlier first pass", "first-pass-earlier/zeltpp", "lof",
     kLoopOverFormal, kLoopOverFormalMain, "10 5\n"},
    // I = 2*va*(1 + vb + vb*vb): at 0.5, 0.25 its derivatives are 2.625 and 1.5.
    {"sums over loop iterations", "first-pass/zeltpp", "lsum", kLoopSum,
     "  EVALUATE(LSUM, 0.5, 0.25);\n  PRINT_CURRENT(LSUM);\n", "1.3125 2.625 1.5\n"},
    {"macro body with comments", "first-pass/zeltpp", "mcm", kMacroComments, kMacroCommentsMain,
     "400\n"},
    {"macro body with comments, earlier first pass", "first-pass-earlier/zeltpp", "mcm",
     kMacroComments, kMacroCommentsMain, "400\n"},
    // A macro of statements used in a csource function does in the
    // function file what it does in the analog block.
    {"statement macro in a csource function", "first-pass/zeltpp", "mcs",
     "`define BUMP(x) x = x + 1; x = x + 2; \\\n"
     "  x = x + 3;\n"
     "`define SEVEN t = 7;\n"
     "module mcs(a, b);\n"
     "electrical a, b;\n"
     "csource function real cf;\n"
     "  input u;\n"
     "  real t;\n"
     "  begin\n"
     "    t = u;\n"
     "    `BUMP(t);\n"
     "    cf = t;\n"
     "  end\n"
     "endfunction\n"
     "csource function integer seven;\n"
     "  input u;\n"
     "  integer t;\n"
     "  begin\n"
     "    t = u;\n"
     "    `SEVEN;\n"
     "    seven = t;\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  I(a,b) <+ V(a,b);\n"
     "end\n"
     "endmodule\n",
     "  printf(\"%g %d\\n\", MCScf(1.0), MCSseven(6.0));\n", "7 7\n", true},
    // The load entry reads the init function's result as an error code and
    // the limit function's as the number of voltages it limited: a body that
    // ends without a return of its own returns 0, one that returns says so.
    {"results of the init and limit functions", "first-pass/zeltpp", "ilr",
     "module ilr(a, b);\n"
     "electrical a, b;\n"
     "csource function integer seven;\n"
     "  input u;\n"
     "  seven = 7;\n"
     "endfunction\n"
     "initnode function ini;\n"
     "  integer k;\n"
     "  k = seven(1);\n"
     "endfunction\n"
     "limitnode function lim;\n"
     "  integer k;\n"
     "  begin\n"
     "    k = seven(1);\n"
     "    if (a > 1) lim = 1;\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  I(a,b) <+ V(a,b);\n"
     "end\n"
     "endmodule\n",
     "  static ILRmodel md; static ILRinstance in; static CKTcircuit ck; static double st[4];\n"
     "  double va = 0.5, vb = 0.0;\n"
     "  int r1, r2, r3;\n"
     "  in.ILRmodPtr = &md; ck.CKTstate0 = st;\n"
     "  r1 = ILRini(&va, &vb, &ck, &in);\n"
     "  r2 = ILRlim(&va, &vb, &ck, &in);\n"
     "  va = 2.0;\n"
     "  r3 = ILRlim(&va, &vb, &ck, &in);\n"
     "  printf(\"%d %d %d\\n\", r1, r2, r3);\n",
     "0 0 1\n", true},
    // The C compiler reads a csource function as the first pass writes it:
    // a strobe there, or in a macro used there, ends its own line within
    // the if or else that holds it.
    {"strobe as a conditional body in a csource function", "first-pass/zeltpp", "scs",
     "`define HELLO $strobe(\"hello\");\n"
     "module scs(a, b);\n"
     "electrical a, b;\n"
     "csource function real cf;\n"
     "  input u;\n"
     "  begin\n"
     "    if (u > 100)\n"
     "      $strobe(\"big\");\n"
     "    else\n"
     "      $strobe(\"small\");\n"
     "    if (u > 100)\n"
     "      $strobe(\"never\");\n"
     "    if (u > 100) `HELLO;\n"
     "    `HELLO;\n"
     "    cf = u;\n"
     "  end\n"
     "endfunction\n"
     "analog begin\n"
     "  I(a,b) <+ V(a,b);\n"
     "end\n"
     "endmodule\n",
     "  printf(\"%g\\n\", SCScf(1.0));\n", "small\nhello\n1\n", true},
};

TEST(GeneratedCode, ComputesWhatTheSourceSays) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("zelt-run");
    const std::string m = c.module;
    auto r = compileModule(dir, c.compiler, m, c.source);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (r.exit_code != 0) continue;
    testsupport::RunOptions opts;
    opts.cwd = dir.path();
    if (c.functionFile) {
      testsupport::write_file(dir.file("harness.c"),
                              std::string("#include <stdio.h>\n"
                                          "FILE *fpDebug;\nint SpiceDebugMode;\nint NbVoltSrc;\n"
                                          "#include \"") +
                                  m + "func.c\"\nint main(void)\n{\n" + c.main +
                                  "  return 0;\n}\n");
    } else {
      testsupport::write_file(
          dir.file("harness.c"),
          std::string("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                      "#include <math.h>\n"
                      "FILE *fpDebug;\nint SpiceDebugMode;\nint NbVoltSrc;\n"
                      "#include \"") +
              m + "eq.c\"\n" +
              "int NIintegrate(CKTcircuit *ckt, double *geq, double *ceq, double cap, int qcap)\n"
              "{ (void)ckt; (void)geq; (void)ceq; (void)cap; (void)qcap; return 0; }\n"
              // Evaluates module M at the voltages va, vb without loading a
              // matrix; the instance's saved current a->b and its derivatives.
              "#define EVALUATE(M, va, vb) \\\n"
              "  static CKTcircuit hc; static M##model hmd; static M##instance hin; \\\n"
              "  static double rhs[8], rhsOld[8], s0[8], s1[8], s2[8]; \\\n"
              "  hc.CKTrhs = rhs; hc.CKTrhsOld = rhsOld; hc.CKTstate0 = s0; \\\n"
              "  hc.CKTstate1 = s1; hc.CKTstate2 = s2; hin.M##modPtr = &hmd; \\\n"
              "  hin.M##INarea = 1.0; hin.M##INtemp = 27.0; \\\n"
              "  if (M##evaluate(1, va, vb, &hc, &hin, 0) != 0) return 3\n"
              "#define PRINT_CURRENT(M) printf(\"%g %g %g\\n\", hin.M##INi_a_b, \\\n"
              "  hin.M##INi_a_b_D_a, hin.M##INi_a_b_D_b)\n"
              "int main(void)\n{\n" +
              c.main + "  return 0;\n}\n");
    }
    const std::string host = SPICE3_HOST_INCLUDE;
    auto cc = testsupport::run({"cc", "-std=gnu17", "-w", "-I.", "-I" + host,
                                "-I" + host + "/spice3f5", "harness.c", "-lm", "-o", "harness"},
                               opts);
    EXPECT_EQ(cc.exit_code, 0) << cc.err.substr(0, 4000);
    if (cc.exit_code != 0) continue;
    auto h = testsupport::run({dir.file("harness")}, opts);
    EXPECT_EQ(h.exit_code, 0) << h.err;
    EXPECT_EQ(h.out, c.out);
  }
}

// In Verilog-A a function's name is a variable that holds its result until
// the function ends: the function gives the last value assigned to it, or 0
// when the body assigns it none, and its derivatives are those of that value.
// The analog functions: pos is 0, then c*c where c > 0; none never assigns
// its name; twice assigns it twice, reading it in between (2*c*c + 1); the
// integer sgn is -1, then 1 where c > 0.
const std::string kFunctionResults =
    "module afn(a, b);\n"
    "electrical a, b;\n"
    "analog function real pos;\n"
    "  input c;\n"
    "  begin\n"
    "    pos = 0;\n"
    "    if (c > 0) pos = c*c;\n"
    "  end\n"
    "endfunction\n"
    "analog function real none;\n"
    "  input c;\n"
    "  real t;\n"
    "  t = c;\n"
    "endfunction\n"
    "analog function real twice;\n"
    "  input c;\n"
    "  begin\n"
    "    twice = 2*c;\n"
    "    twice = twice*c + 1;\n"
    "  end\n"
    "endfunction\n"
    "analog function integer sgn;\n"
    "  input c;\n"
    "  begin\n"
    "    sgn = -1;\n"
    "    if (c > 0) sgn = 1;\n"
    "  end\n"
    "endfunction\n"
    "analog begin\n"
    "  I(a,b) <+ 1e-3*pos(V(a,b));\n"
    "  I(b,a) <+ 1e-3*sgn(V(a,b))*V(a,b);\n"
    "  I(a) <+ 1e-3*(V(a) + none(V(a)));\n"
    "  I(b) <+ 1e-3*twice(V(b));\n"
    "end\n"
    "endmodule\n";
// n1 sees V(a,b) = 0.25, n2 (its terminals swapped) -0.25.
const char* const kFunctionResultsNetlist =
    "V1 a 0 DC 0.5\nV2 b 0 DC 0.25\nN1 a b m\nN2 b a m\n"
    ".print @n1[I_a_b] @n1[I_a_b_D_a] @n1[I_a_b_D_b] @n1[I_b_a] @n1[I_b_a_D_a] @n1[I_a_gnd]\n"
    "+ @n1[I_a_gnd_D_a] @n1[I_b_gnd] @n1[I_b_gnd_D_b] @n2[I_a_b] @n2[I_a_b_D_a] @n2[I_b_a]\n"
    "+ @n2[I_b_a_D_a] @n2[I_b_gnd] @n2[I_b_gnd_D_b]\n";
const std::vector<std::pair<std::string, double>> kFunctionResultsPrinted = {
    {"n1[I_a_b]", 6.25e-5},    {"n1[I_a_b_D_a]", 5e-4},   {"n1[I_a_b_D_b]", -5e-4},
    {"n1[I_b_a]", 2.5e-4},     {"n1[I_b_a_D_a]", 1e-3},   {"n1[I_a_gnd]", 5e-4},
    {"n1[I_a_gnd_D_a]", 1e-3}, {"n1[I_b_gnd]", 1.125e-3}, {"n1[I_b_gnd_D_b]", 1e-3},
    {"n2[I_a_b]", 0.0},        {"n2[I_a_b_D_a]", 0.0},    {"n2[I_b_a]", 2.5e-4},
    {"n2[I_b_a_D_a]", -1e-3},  {"n2[I_b_gnd]", 1.5e-3},   {"n2[I_b_gnd_D_b]", 2e-3}};

// Comments of the source, at the top, between the declarations and after a
// statement, that hold the end of a C comment and text the second pass would
// take for a contribution: they stay comments, so the device is the 1 kohm
// resistor its statement says.
const std::string kCommentsWithTheEndOfAComment =
    "// a note */ _I(a,b) <== V(a,b) ; /*\n"
    "module cmt(a, b);\n"
    "electrical a, b;\n"
    "// */ _I(a,b) <== V(a,b) ; /*\n"
    "analog begin\n"
    "  I(a,b) <+ 1e-3*V(a,b); // */ _I(a,b) <== V(a,b) ; /*\n"
    "end\n"
    "endmodule\n";

struct DeviceCase {
  const char* what;
  const char* compiler;  // under verilog-a-compiler/
  const char* module;
  std::string source;
  std::string netlist;  // its cards after the .load and .model lines, up to .op
  std::vector<std::pair<std::string, double>> printed;  // what spicehost prints
};

const DeviceCase kDeviceCases[] = {
    {"analog functions", "first-pass/zeltpp", "afn", kFunctionResults, kFunctionResultsNetlist,
     kFunctionResultsPrinted},
    {"analog functions, earlier first pass", "first-pass-earlier/zeltpp", "afn", kFunctionResults,
     kFunctionResultsNetlist, kFunctionResultsPrinted},
    {"comments holding the end of a C comment",
     "first-pass/zeltpp",
     "cmt",
     kCommentsWithTheEndOfAComment,
     "V1 in 0 DC 1\nR1 in a 1k\nN1 a 0 m\n.print V(a)\n",
     {{"V(a)", 0.5}}},
    {"comments holding the end of a C comment, earlier first pass",
     "first-pass-earlier/zeltpp",
     "cmt",
     kCommentsWithTheEndOfAComment,
     "V1 in 0 DC 1\nR1 in a 1k\nN1 a 0 m\n.print V(a)\n",
     {{"V(a)", 0.5}}},
    // The load entry takes the init function's result as an error code and
    // the limit function's as the number of voltages it limited: both are 0
    // here, by their last assignments (the limit's in the csource function
    // it calls), so the operating point is found.
    {"csource, initnode and limitnode functions",
     "first-pass/zeltpp",
     "nfn",
     "module nfn(a, b);\n"
     "electrical a, b;\n"
     "csource function integer over;\n"
     "  input v, top;\n"
     "  begin\n"
     "    over = 1;\n"
     "    if (v < top) over = 0;\n"
     "  end\n"
     "endfunction\n"
     "initnode function ini;\n"
     "  begin\n"
     "    ini = 1;\n"
     "    if (a < 100) ini = 0;\n"
     "  end\n"
     "endfunction\n"
     "limitnode function vlim;\n"
     "  vlim = over(a, 100);\n"
     "endfunction\n"
     "analog begin\n"
     "  I(a,b) <+ 1e-3*V(a,b);\n"
     "end\n"
     "endmodule\n",
     "V1 in 0 DC 1\nR1 in a 1k\nN1 a 0 m\n.print V(a) @n1[I_a_b]\n",
     {{"V(a)", 0.5}, {"n1[I_a_b]", 5e-4}}},
};

// The device sources a first pass wrote in `dir` for module `m`, built into
// the plug-in lib<m>.so as the device plug-ins are (every warning but those
// of unused items an error), importing the host's items by name.
testsupport::RunResult buildPlugin(const testsupport::TempDir& dir, const std::string& m) {
  const std::string host = SPICE3_HOST_INCLUDE;
  std::vector<std::string> cc = {"cc",
                                 "-std=gnu89",
                                 "-Wall",
                                 "-Wextra",
                                 "-Werror",
                                 "-Wno-unused-parameter",
                                 "-Wno-unused-variable",
                                 "-Wno-unused-but-set-variable",
                                 "-Wno-unused-function",
                                 "-shared",
                                 "-fPIC",
                                 "-I.",
                                 "-I" + host,
                                 "-I" + host + "/spice3f5"};
  std::vector<std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(m, 0) == 0 && name.size() > 2 && name.compare(name.size() - 2, 2, ".c") == 0)
      sources.push_back(name);
  }
  std::sort(sources.begin(), sources.end());
  cc.insert(cc.end(), sources.begin(), sources.end());
  const std::string imports = SPICE3_IMPORTS_DIR;
  for (const std::string& arg :
       {"-L" + imports, std::string("-lspice3imports"), "-Wl,-rpath," + imports, std::string("-lm"),
        std::string("-o"), "lib" + m + ".so"})
    cc.push_back(arg);
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  return testsupport::run(cc, opts);
}

TEST(GeneratedDevice, FunctionsGiveTheLastValueOfTheirName) {
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("zelt-device");
    const std::string m = c.module;
    auto r = compileModule(dir, c.compiler, m, c.source);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (r.exit_code != 0) continue;
    auto cc = buildPlugin(dir, m);
    EXPECT_EQ(cc.exit_code, 0) << cc.err.substr(0, 4000);
    if (cc.exit_code != 0) continue;
    testsupport::write_file(dir.file("c.cir"), "functions\n.load lib" + m + ".so\n.model m " + m +
                                                   "\n" + c.netlist + ".op\n.end\n");
    auto h = testsupport::run({SPICEHOST_PROGRAM, dir.file("c.cir")});
    EXPECT_EQ(h.exit_code, 0) << h.err;
    // Lines "name = value".
    std::map<std::string, double> printed;
    std::istringstream lines(h.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name, equals;
      double value;
      if (words >> name >> equals >> value && equals == "=") printed[name] = value;
    }
    for (const auto& [name, expected] : c.printed) {
      SCOPED_TRACE(name);
      ASSERT_EQ(printed.count(name), 1u) << h.out;
      EXPECT_NEAR(printed[name], expected, 1e-9 * std::fabs(expected) + 1e-15);
    }
  }
}

// A token as long as the current first pass's input buffer (16384
// characters) goes through the whole chain, the second pass included; one
// character more is refused by that pass with a line that names the source
// and the line, a failing status and no equation text. The earlier first
// pass takes a token of any length, as its buffer grows: a number or a
// comment of any length reaches the equation text, while a name past 511
// characters and a call text past its 511-character working text are
// refused by their own lines. The second pass used to end the chain with
// flex's own line on any token longer than its buffer.
TEST(CompileChain, TokensLongerThanTheInputBufferAreRefusedByLine) {
  struct Case {
    const char* what;
    int length;
    const char* earlier_refusal;  // the earlier first pass's line, or null where it takes it
  };
  const Case cases[] = {
      {"name", 16384, "!! Error: Too long name (16384 > 511 characters):'"},
      {"number", 16384, nullptr},
      {"name", 16385, "!! Error: Too long name (16385 > 511 characters):'"},
      {"number", 16385, nullptr},
      {"string", 16385, "!! Error: Text too long (16393 > 511 characters):"},
      {"comment", 16385, nullptr},
      {"comment", 40000, nullptr},
  };
  const auto module = [](const Case& c) {
    std::string name = "x", number = "1", text = "ok", comment;
    const std::string run(static_cast<size_t>(c.length), 'h');
    if (std::string(c.what) == "name") name = run;
    if (std::string(c.what) == "number") number = std::string(static_cast<size_t>(c.length), '1');
    if (std::string(c.what) == "string") text = run.substr(2);  // the quotes are in the token
    if (std::string(c.what) == "comment") comment = "//" + run.substr(2) + "\n";
    return "module big(a);\nelectrical a;\nreal " + name + ";\n" + comment + "analog begin\n " +
           name + " = " + number + ";\n $strobe(\"" + text + "\");\n I(a) <+ " + name +
           "*V(a);\nend\nendmodule\n";
  };
  // The line each kind of token begins on.
  const auto line_of = [](const std::string& what) {
    return what == "comment" ? 4 : what == "number" ? 5 : what == "string" ? 6 : 3;
  };
  for (const char* pass : {"first-pass", "first-pass-earlier"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(pass) + " " + c.what + " " + std::to_string(c.length));
      testsupport::TempDir dir("zelt-long");
      testsupport::write_file(dir.file("big.va"), module(c));
      testsupport::RunOptions opts;
      opts.cwd = dir.path();
      opts.env["PATH"] =
          testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
      auto r = testsupport::run(
          {testsupport::built_program(std::string("verilog-a-compiler/") + pass + "/zeltpp"),
           "big.va"},
          opts);
      EXPECT_EQ(r.err.find("flex"), std::string::npos) << r.err.substr(0, 400);
      EXPECT_EQ(r.err.find("buffer"), std::string::npos) << r.err.substr(0, 400);
      if (std::string(pass) == "first-pass-earlier") {
        if (c.earlier_refusal == nullptr) {
          EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 400);
          EXPECT_TRUE(testsupport::file_exists(dir.file("bigeq.c")));
        } else {
          EXPECT_EQ(r.err.rfind(c.earlier_refusal, 0), 0u) << r.err.substr(0, 400);
          EXPECT_NE(r.exit_code, 0);
          EXPECT_FALSE(testsupport::file_exists(dir.file("bigeq.c")));
        }
        continue;
      }
      if (c.length <= 16384) {
        EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 400);
        EXPECT_TRUE(testsupport::file_exists(dir.file("bigeq.c")));
        continue;
      }
      const size_t token = static_cast<size_t>(c.length) + (c.what == std::string("comment"));
      const std::string line =
          "!! Error: Too long token (" + std::to_string(token) + " > 16384 characters):'";
      const size_t at = r.err.find(line);
      if (at == std::string::npos) {
        ADD_FAILURE() << "no refusal line: " << r.err.substr(0, 400);
        continue;
      }
      const std::string where =
          "...' in file:'big.va' line number:" + std::to_string(line_of(c.what)) + " .\n";
      EXPECT_EQ(r.err.compare(r.err.find("...'", at), where.size(), where), 0)
          << r.err.substr(0, 400);
      EXPECT_NE(r.exit_code, 0);
      EXPECT_FALSE(testsupport::file_exists(dir.file("bigeq.c")));
    }
  }
}

// The earlier first pass joins a declaration list in a text of 511
// characters: a list of 511 goes through whole, one of 512 is refused with a
// line naming it and a failing status, and no equation source is written.
TEST(CompileChain, TheEarlierFirstPassTakesADeclarationListWholeOrRefusesIt) {
  for (const int length : {511, 512}) {
    SCOPED_TRACE(length);
    // 84 names of five characters and their commas, then one name to make
    // up the length.
    std::string list;
    for (int k = 0; k < 84; ++k) list += "v" + std::to_string(1000 + k) + ",";
    const std::string last = "w" + std::string(static_cast<size_t>(length) - list.size() - 1, 'x');
    list += last;
    testsupport::TempDir dir("zelt-list");
    testsupport::write_file(dir.file("lst.va"),
                            "module lst(a, b);\nelectrical a, b;\n"
                            "analog function real f;\n  input u;\n  real " +
                                list + ";\n  begin\n    " + last + " = u;\n    f = " + last +
                                ";\n  end\nendfunction\n"
                                "analog begin\n  I(a,b) <+ f(V(a,b));\nend\n"
                                "endmodule\n");
    testsupport::RunOptions opts;
    opts.cwd = dir.path();
    opts.env["PATH"] =
        testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
    auto r = testsupport::run(
        {testsupport::built_program("verilog-a-compiler/first-pass-earlier/zeltpp"), "lst.va"},
        opts);
    const std::string eq = testsupport::read_file(dir.file("lsteq.c"));
    if (length == 511) {
      EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 400);
      EXPECT_NE(eq.find(", " + last + ";"), std::string::npos) << eq.substr(0, 400);
    } else {
      EXPECT_NE(r.exit_code, 0);
      EXPECT_NE(r.err.find("!! Error: Text too long (512 > 511 characters):  near 'v1000,v1001,"),
                std::string::npos)
          << r.err.substr(0, 400);
      EXPECT_FALSE(testsupport::file_exists(dir.file("lsteq.c")));
    }
  }
}

// Memory that runs out (the program's allocations limited to a megabyte):
// a large source ends either first pass in one line that says what it was
// doing, with status 1, and with every temporary file removed; the C++
// runtime's "terminate called" never shows. A small source compiles whole
// under the same limit.
TEST(CompileChain, MemoryThatRunsOutEndsThePassInOneLineAndLeavesNoFile) {
  std::string big = sourceOf("examples/diode.va");
  std::string parameters;
  for (int k = 0; k < 5000; ++k)
    parameters += "model parameter real p" + std::to_string(k) + " = 1 from [0:inf);\n";
  big.insert(big.find("device parameter real scale"), parameters);
  testsupport::RunOptions opts;
  opts.env = testsupport::memory_limit_env(1000000);
  opts.env["PATH"] =
      testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
  for (const char* pass : {"first-pass", "first-pass-earlier"}) {
    SCOPED_TRACE(pass);
    testsupport::TempDir dir("zelt-memory");
    testsupport::write_file(dir.file("big.va"), big);
    opts.cwd = dir.path();
    const auto r = testsupport::run(
        {testsupport::built_program(std::string("verilog-a-compiler/") + pass + "/zeltpp"),
         "big.va"},
        opts);
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 400);
    EXPECT_EQ(r.err,
              "!! Error : zeltpp : out of memory while parsing the Verilog-A file "
              "'big.va' ??\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.va", "debug_zelt"}));
  }
  testsupport::TempDir dir("zelt-memory");
  testsupport::write_file(dir.file("diode.va"), sourceOf("examples/diode.va"));
  opts.cwd = dir.path();
  const auto r = testsupport::run(
      {testsupport::built_program("verilog-a-compiler/first-pass/zeltpp"), "diode.va"}, opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(testsupport::file_exists(dir.file("diodeeq.c")));
}

INSTANTIATE_TEST_SUITE_P(
    Models, CompileChain,
    ::testing::Values(ChainCase{"diode", "examples/diode.va"}, ChainCase{"bjt", "examples/bjt.va"},
                      ChainCase{"blanks", "first-pass/tests/golden/blanks.va"},
                      ChainCase{"divider", "first-pass/tests/golden/divider.va"},
                      ChainCase{"funcs", "first-pass/tests/golden/funcs.va"},
                      ChainCase{"stmts", "first-pass/tests/golden/stmts.va"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
