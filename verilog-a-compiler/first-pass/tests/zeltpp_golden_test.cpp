// Small modules through the whole first pass: the intermediate, function
// and derivative files against golden copies, the real C preprocessor
// accepting every intermediate file, and the derivative file read back the
// way the second pass reads it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "zeltpp.h"
#include "zeltpp_support.h"

namespace {

using zelttest::Workspace;

// The second pass reads the derivative file as blank-separated words, one
// item per line: every line of sections 1 to 10 must be exactly one word.
std::vector<std::string> derivWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w == "/*") break;
    words.push_back(w);
  }
  return words;
}

std::vector<std::string> derivLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

struct GoldenCase {
  const char* input;
  const char* module;  // lower-case module name: names the outputs
};

class ZeltppGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ZeltppGolden, OutputsMatchAndThePreprocessorAcceptsThem) {
  const GoldenCase& c = GetParam();
  Workspace ws;
  ws.write(c.input, testsupport::read_file(zelttest::goldenDir() + "/" + c.input));
  // A header the input includes stands beside it.
  const std::string header = zelttest::goldenDir() + "/" + c.module + ".h";
  if (testsupport::file_exists(header)) {
    ws.write(std::string(c.module) + ".h", testsupport::read_file(header));
  }
  auto r = ws.zeltpp({c.input});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("!! Error"), std::string::npos) << r.err;
  const std::string m = c.module;
  zelttest::expectGolden(ws.read(std::string(c.input) + ".zeltcpp"),
                         std::string(c.input) + ".zeltcpp");
  zelttest::expectGolden(ws.read(m + "func.c"), m + "func.c");
  zelttest::expectGolden(ws.read(m + ".deriv"), m + ".deriv");
  // The real preprocessor ran over the intermediate file and succeeded
  // (zeltpp exits with its status), and the second pass was started.
  EXPECT_EQ(ws.recordedArgs("cpp"), std::vector<std::string>{std::string(c.input) + ".zeltcpp"});
  EXPECT_EQ(ws.recordedArgs("zelt4th"), (std::vector<std::string>{m + "eq.cpp", m + "eq.c"}));
  EXPECT_FALSE(ws.read(m + "eq.cpp").empty());
  // Read back word by word, the derivative file gives its lines.
  const std::string deriv = ws.read(m + ".deriv");
  EXPECT_EQ(derivWords(deriv), derivLines(deriv));
  // The function file compiles as C against the host's headers.
  auto gcc = zelttest::checkFunctionFile(ws, m);
  EXPECT_EQ(gcc.exit_code, 0) << gcc.err;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ZeltppGolden,
    ::testing::Values(GoldenCase{"lanvo.va", "lanvo"}, GoldenCase{"divider.va", "divider"},
                      GoldenCase{"twomods.va", "second"}, GoldenCase{"blanks.va", "blanks"},
                      GoldenCase{"items.va", "items"}, GoldenCase{"funcs.va", "funcs"},
                      GoldenCase{"stmts.va", "stmts"}),
    [](const auto& info) {
      std::string n = info.param.module;
      return n;
    });

TEST(ZeltppDerivative, DividerExampleLayout) {
  Workspace ws;
  ws.write("divider.va", testsupport::read_file(zelttest::goldenDir() + "/divider.va"));
  ASSERT_EQ(ws.zeltpp({"divider.va"}).exit_code, 0);
  EXPECT_EQ(ws.read("divider.deriv"),
            "2\np\nn\n3\np\nn\nmid\n2\nr\n1000\n0\n0\nmult\n1\n1\n1\n1\nmult\nm\n1\nk\n0\n"
            "2\np_mid\nmid_n\n1\nmid_gnd\n0\n0\n\n/* End of divider.deriv */\n\n");
}

TEST(ZeltppDerivative, DefaultsWithBlanksAreWrittenAsOneWord) {
  Workspace ws;
  ws.write("blanks.va", testsupport::read_file(zelttest::goldenDir() + "/blanks.va"));
  ASSERT_EQ(ws.zeltpp({"blanks.va"}).exit_code, 0);
  const auto lines = derivLines(ws.read("blanks.deriv"));
  // ports 1 + a; signals 1 + a; then the parameter count and four lines each.
  ASSERT_GE(lines.size(), 5u + 16u);
  EXPECT_EQ(lines[4], "4");
  EXPECT_EQ(lines[6], "100");           // `R0 alone takes the macro's body
  EXPECT_EQ(lines[10], "2*R0");         // "2* R0" inside an expression
  EXPECT_EQ(lines[14], "twice(3)");     // "twice( 3)"
  EXPECT_EQ(lines[18], "twice(R0+1)");  // "twice(  R0+1)"
}

TEST(ZeltppDerivative, LongNameListsAreRecordedWhole) {
  std::string names;
  for (int i = 0; i < 100; ++i) names += (i ? ", node_" : "node_") + std::to_string(1000 + i);
  Workspace ws;
  ws.write("big.va", "module big(node_1000);\nelectrical " + names +
                         ";\nanalog I(node_1000) <+ V(node_1099);\nendmodule\n");
  ASSERT_EQ(ws.zeltpp({"big.va"}).exit_code, 0);
  const auto lines = derivLines(ws.read("big.deriv"));
  ASSERT_GT(lines.size(), 103u);
  EXPECT_EQ(lines[2], "100");
  EXPECT_EQ(lines[102], "node_1099");
}

TEST(ZeltppDerivative, DefaultTextForm) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {" R0", "R0"},
      {"2* R0", "2*R0"},
      {"f( a, &(b))", "f(a,&(b))"},
      {"\"a b\"", "\"a\\040b\""},
      {"\"a\tb\" ", "\"a\\tb\""},
      {"\"q\\\" x\"", "\"q\\\"\\040x\""},
      {"1000", "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(zeltDerivDefaultText(c.text), c.written) << c.text;
}

}  // namespace

namespace {

// The example models of realistic size go through the first pass cleanly.
class ZeltppExample : public ::testing::TestWithParam<const char*> {};

TEST_P(ZeltppExample, CompilesCleanly) {
  const std::string m = GetParam();
  Workspace ws;
  ws.write(m + ".va", testsupport::read_file(std::string(VELUMORA_SOURCE_DIR) +
                                             "/verilog-a-compiler/examples/" + m + ".va"));
  auto r = ws.zeltpp({m + ".va"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ws.recordedArgs("zelt4th"), (std::vector<std::string>{m + "eq.cpp", m + "eq.c"}));
  const std::string deriv = ws.read(m + ".deriv");
  EXPECT_EQ(derivWords(deriv), derivLines(deriv));
  auto gcc = zelttest::checkFunctionFile(ws, m);
  EXPECT_EQ(gcc.exit_code, 0) << gcc.err;
}

INSTANTIATE_TEST_SUITE_P(Models, ZeltppExample, ::testing::Values("diode", "bjt"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ZeltppExampleDetails, DiodeDescription) {
  Workspace ws;
  ws.write("diode.va", testsupport::read_file(std::string(VELUMORA_SOURCE_DIR) +
                                              "/verilog-a-compiler/examples/diode.va"));
  ASSERT_EQ(ws.zeltpp({"diode.va"}).exit_code, 0);
  const auto lines = derivLines(ws.read("diode.deriv"));
  // Ports a c; signals a c ai; nine parameters; the limit function.
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"2", "a", "c", "3", "a", "c", "ai", "9"}));
  EXPECT_EQ(lines.back(), "DIODEvlimit");
  EXPECT_NE(ws.read("diodefunc.c").find("\nint\nDIODEvlimit ( _pa, _pc, _pai,  ckt, here ) "),
            std::string::npos);
}

// A function body that opens with a control statement or a named block still
// gets its head first: written inside the statement, it would put a function
// definition inside a block; a body of declarations alone gets it at its
// end. The function file compiles as C.
TEST(ZeltppFunctionHead, WrittenBeforeAnOpeningControlStatementOrNamedBlock) {
  const struct {
    const char* name;
    const char* body;
    const char* opening;  // the first text of the body after the head
  } cases[] = {
      {"if", "if (x > 0) h = x; else h = 0;\n", "    if (x>0) "},
      {"while", "while (x > 1) x = x / 2;\nh = x;\n", "    while(x>1) "},
      {"for", "for (k = 0; k < 3; k = k + 1) x = x + 1;\nh = x;\n", "    for( k=0 ; "},
      {"repeat", "repeat (2) x = x + 1;\nh = x;\n", "    {\n    int _zeltirepeat;"},
      {"case", "case (k) 0: h = 1; default : h = 2; endcase\n", "    if ((k==0))"},
      {"named block", "begin : nb\nh = x;\nend\n", "    { /* Begin */ "},
      {"declarations alone", "", "\n    return ( _0zeltresult ) ; \n }"},
  };
  for (const auto& c : cases) {
    Workspace ws;
    ws.write("hd.va", std::string("module hd(a);\nelectrical a;\n"
                                  "csource function real h;\ninput x;\ninteger k;\n") +
                          c.body + "endfunction\nanalog I(a) <+ 1;\nendmodule\n");
    auto r = ws.zeltpp({"hd.va"});
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    const std::string func = ws.read("hdfunc.c");
    const std::string head = "double\nHDh( x )\ndouble      x;\n { \n    int   k    ;";
    const size_t at = func.find(head);
    ASSERT_NE(at, std::string::npos) << c.name << func;
    EXPECT_NE(func.find(c.opening, at + head.size()), std::string::npos) << c.name << func;
    auto gcc = zelttest::checkFunctionFile(ws, "hd");
    EXPECT_EQ(gcc.exit_code, 0) << c.name << gcc.err;
  }
}

}  // namespace
