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

INSTANTIATE_TEST_SUITE_P(
    Models, CompileChain,
    ::testing::Values(ChainCase{"diode", "examples/diode.va"}, ChainCase{"bjt", "examples/bjt.va"},
                      ChainCase{"blanks", "first-pass/tests/golden/blanks.va"},
                      ChainCase{"divider", "first-pass/tests/golden/divider.va"},
                      ChainCase{"funcs", "first-pass/tests/golden/funcs.va"},
                      ChainCase{"stmts", "first-pass/tests/golden/stmts.va"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
