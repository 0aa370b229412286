// Diagnostics of the first pass: each row is a small module, the exact text
// on the standard error stream and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "zeltpp_support.h"

namespace {

using zelttest::Workspace;

struct MessageCase {
  const char* name;
  const char* before;  // top-level text before the module
  const char* items;   // module items, from line 3 (after the header and electrical a)
  const char* body;    // statements of the analog block
  const char* err;     // everything on the standard error stream
  int status;
};

// The module: line 1 header, line 2 electrical, then the items, then
// "analog begin", the body, "end" and "endmodule".
std::string moduleText(const MessageCase& c) {
  return std::string(c.before) + "module m(a);\nelectrical a;\n" + c.items + "analog begin\n" +
         c.body + "end\nendmodule\n";
}

void runCases(const MessageCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MessageCase& c = cases[i];
    Workspace ws;
    ws.write("m.va", moduleText(c));
    auto r = ws.zeltpp({"m.va"});
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.exit_code, c.status) << c.name;
    if (c.status != 0) {
      EXPECT_FALSE(ws.exists("cpp.args")) << c.name;
    }
  }
}

TEST(ZeltppMessages, Expressions) {
  const MessageCase cases[] = {
      {"builtin count", "", "real x;\n", "x = pow(x);\n",
       "!! Error: 'pow' Invalid Function arg number:1 (not 2):  near 'pow(x)' in line number:5 .\n",
       1},
      {"strobe in an expression", "", "real x;\n", "x = $strobe(\"x\");\n",
       "!! Error: 'strobe' Invalid Function arg number:1 (not 49):  near 'strobe(\"x\")' in line "
       "number:5 .\n",
       1},
      {"unknown function", "", "real x;\n", "x = f(1, 2);\n",
       "!! Error: 'f' not existing ?? :4:  near 'f(1,2)' in line number:5 .\n", 1},
      {"analog function count", "",
       "real x;\nanalog function real f;\ninput p;\nf = p;\nendfunction\n", "x = f(1, 2);\n",
       "!! Error: 'f' Invalid Arg number:2 (not 1):  near 'f(1,2)' in line number:9 .\n"
       "!! Internal Error: 'f' Invalid Arg number:2 (not 1):  near 'f(1,2)' in line number:9 .\n",
       2},
      {"unknown macro", "", "real x;\n", "x = `W + 1;\n",
       "!! Error: 'W' not existing ?? :  in line number:5 .\n", 1},
      {"macro argument count", "`define SQ(x) x*x\n", "real x;\n", "x = `SQ(x, x);\n",
       "!! Error: 'SQ' Invalid Arg number:2 (not 1):  near 'SQ(x,x)' in line number:6 .\n", 1},
      {"macro named like a builtin", "`define exp(x) x\n", "real x;\n", "x = `exp(x, x);\n",
       "!! Error: 'exp' Invalid Arg number:2 (not 1):  near 'exp(x,x)' in line number:6 .\n", 1},
      {"builtin used as an unknown macro", "", "real x;\n", "x = `exp(x, x);\n",
       "!! Error: 'exp' Invalid Function arg number:2 (not 1):  near 'exp(x,x)' in line number:5 "
       ".\n",
       1},
      {"unknown macro call", "", "real x;\n", "x = `NOPE(x);\n",
       "!! Error: 'NOPE' not existing ?? :6:  near 'NOPE(x)' in line number:5 .\n", 1},
      {"Vprev outside init and limit", "", "real x;\n", "x = Vprev(a);\n",
       "!! Error found in line number:5 : the function Vprev(xxx) should be used ONLY into INIT "
       "function or LIMIT function ?? .\n",
       1},
      {"Vprev of two nodes", "", "real x;\n", "x = Vprev(a,b);\n",
       "!! Error: Invalid Argument number:2 > 1  for Vprev() ?? :  near 'Vprev(a,b)' in line "
       "number:5 .\n"
       "!! Error found in line number:5 : the function Vprev(xxx) should be used ONLY into INIT "
       "function or LIMIT function ?? .\n"
       "!! Error : function 'Vprev(a,b)', 'a,b' not found in Electrical signals of module 'M'  in "
       "line number:5 ??  .\n",
       3},
  };
  runCases(cases, std::size(cases));
}

TEST(ZeltppMessages, ModuleFrame) {
  const MessageCase cases[] = {
      {"syntax error before any symbol", "@;\n", "real x;\n", "x = 1;\n",
       "!! Error: syntax error ??: Unexpected '@' in line number:1 near:''.\n", 1},
      {"empty block", "", "real x;\n", "begin end\n",
       "!! Error: syntax error ??: Unexpected 'end\n' in line number:6 near:'x'.\n", 1},
  };
  runCases(cases, std::size(cases));
  // A port missing from the electrical declarations.
  Workspace ws;
  ws.write("m.va", "module m(a, c);\nelectrical a;\nreal x;\nanalog x = 1;\nendmodule\n");
  auto r = ws.zeltpp({"m.va"});
  EXPECT_EQ(
      r.err,
      "!! Error : 'c' not found in Electrical signals of module 'M'  in line number:4 ??  .\n");
  EXPECT_EQ(r.exit_code, 1);
  // No module item before analog.
  ws.write("n.va", "module n(a);\nanalog begin end\nendmodule\n");
  r = ws.zeltpp({"n.va"});
  EXPECT_NE(r.err.find("syntax error"), std::string::npos);
  EXPECT_NE(r.exit_code, 0);
  // A module named like a built-in function.
  ws.write("e.va", "module exp(a);\nelectrical a;\nanalog I(a) <+ 1;\nendmodule\n");
  r = ws.zeltpp({"e.va"});
  EXPECT_EQ(r.err.rfind("!! Error: syntax error ??: Unexpected 'exp(' in line number:1", 0), 0u);
}

}  // namespace
