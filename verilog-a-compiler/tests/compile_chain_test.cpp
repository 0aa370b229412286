// The whole compile chain with the real programs: zeltpp runs the C
// preprocessor and zelt4th, which reads back the derivative file zeltpp wrote.
#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"

namespace {

std::string sourceOf(const std::string& relative) {
  return testsupport::read_file(std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/" +
                                relative);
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
  const char* source;
  const char* main;  // the body of the harness's main
  const char* out;   // what it prints
};

const RunCase kRunCases[] = {
    // A by-address argument in a conditional: the larger of v and lo.
    {"by-address argument in a conditional", "first-pass/zeltpp", "clp",
     "module clp(a, b);\n"
     "electrical a, b;\n"
     "analog function integer clip;\n"
     "  input v;\n"
     "  inout lo;\n"
     "  integer v;\n"
     "  clip = v > lo ? v : lo;\n"
     "endfunction\n"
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
     "  static CKTcircuit c;\n"
     "  static MACmodel md;\n"
     "  static MACinstance in;\n"
     "  static double rhs[8], rhsOld[8], s0[8], s1[8], s2[8];\n"
     "  c.CKTrhs = rhs; c.CKTrhsOld = rhsOld;\n"
     "  c.CKTstate0 = s0; c.CKTstate1 = s1; c.CKTstate2 = s2;\n"
     "  in.MACmodPtr = &md;\n"
     "  in.MACINarea = 1.0;\n"
     "  in.MACINtemp = 27.0;\n"
     "  if (MACevaluate(1, 0.5, 0.25, &c, &in, 0) != 0) return 3;\n"
     "  printf(\"%g %g %g\\n\", in.MACINi_a_b, in.MACINi_a_b_D_a, in.MACINi_a_b_D_b);\n",
     "1.25 1 -1\n"},
};

TEST(GeneratedCode, ComputesWhatTheSourceSays) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("zelt-run");
    const std::string m = c.module;
    testsupport::write_file(dir.file(m + ".va"), c.source);
    testsupport::RunOptions opts;
    opts.cwd = dir.path();
    opts.env["PATH"] =
        testsupport::path_with({testsupport::built_program("verilog-a-compiler/second-pass")});
    auto r = testsupport::run(
        {testsupport::built_program(std::string("verilog-a-compiler/") + c.compiler), m + ".va"},
        opts);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    testsupport::write_file(
        dir.file("harness.c"),
        std::string("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                    "#include <math.h>\n"
                    "FILE *fpDebug;\nint SpiceDebugMode;\nint NbVoltSrc;\n"
                    "#include \"") +
            m + "eq.c\"\n" +
            "int NIintegrate(CKTcircuit *ckt, double *geq, double *ceq, double cap, int qcap)\n"
            "{ (void)ckt; (void)geq; (void)ceq; (void)cap; (void)qcap; return 0; }\n"
            "int main(void)\n{\n" +
            c.main + "  return 0;\n}\n");
    const std::string host = SPICE3_HOST_INCLUDE;
    auto cc = testsupport::run({"cc", "-std=gnu17", "-w", "-I.", "-I" + host,
                                "-I" + host + "/spice3f5", "harness.c", "-lm", "-o", "harness"},
                               opts);
    ASSERT_EQ(cc.exit_code, 0) << cc.err.substr(0, 4000);
    auto h = testsupport::run({dir.file("harness")}, opts);
    EXPECT_EQ(h.exit_code, 0) << h.err;
    EXPECT_EQ(h.out, c.out);
  }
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
