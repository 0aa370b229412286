// Diagnostics of the first pass: each row is a small module, the exact text
// on the standard error stream and the exit status.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "name_copies.h"
#include "zeltpp_support.h"

namespace {

using zelttest::Workspace;

// One row joins three pieces of source with the outcome expected for them. Rows are filled by
// position, so a reordered field would silently change the meaning of the tables below. The
// pointers are borrowed, so text built at run time has to outlive the row.
struct MessageCase {
  // Label printed when a check on the row fails; it does not enter the module text.
  const char* name;
  // Each line put here moves the line numbers in the expected messages down by one: with a
  // one-line `define the first body line is reported as 6 instead of 5.
  const char* before;  // top-level text before the module
  // Has to end with a newline, since "analog begin" is appended directly behind it.
  const char* items;   // module items, from line 3 (after the header and electrical a)
  // Also ends with its own newline, because the closing "end" follows without a separator.
  const char* body;    // statements of the analog block
  // Compared as a whole, so an extra message, a missing one or a changed blank fails the row. An
  // empty string demands a silent run; warnings belong here too.
  const char* err;     // everything on the standard error stream
  // In the tables this equals the number of error lines in err, "!! Internal Error" lines
  // included. Warnings do not count, so a row with only a warning expects 0.
  int status;
};

// The module: line 1 header, line 2 electrical, then the items, then
// "analog begin", the body, "end" and "endmodule".
std::string moduleText(const MessageCase& c) {
  return std::string(c.before) + "module m(a);\nelectrical a;\n" + c.items + "analog begin\n" +
         c.body + "end\nendmodule\n";
}

// Writes each row as m.va, runs zeltpp on it and compares the error stream and the status. The
// checks do not abort the test, so one failing row does not hide the rows after it. The array
// arrives as a bare pointer, hence the separate count.
void runCases(const MessageCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MessageCase& c = cases[i];
    // A new workspace for each row keeps the files of an earlier run, such as the cpp.args of a
    // row that succeeded, out of the check at the end of the loop.
    Workspace ws;
    ws.write("m.va", moduleText(c));
    auto r = ws.zeltpp({"m.va"});
    EXPECT_EQ(r.err, c.err) << c.name;
    // The status is the error count only up to 255, where it stops; a row with more errors would
    // have to expect 255.
    EXPECT_EQ(r.exit_code, c.status) << c.name;
    // An error in the source has to end the chain before the preprocessor starts, and cpp.args is
    // the record of its start. Rows with status 0 pass that point, so they are left out of this
    // check.
    if (c.status != 0) {
      EXPECT_FALSE(ws.exists("cpp.args")) << c.name;
    }
  }
}

// Calls, macros and numbers used inside an expression. The quoted "near" text is the expression as
// the first pass rebuilt it, not the source: "f(1, 2)" comes back as 'f(1,2)', and $strobe loses
// its dollar sign.
TEST(ZeltppMessages, Expressions) {
  // Two rows need care. A wrong count for an analog function is reported twice, as an error and as
  // an internal error, which makes the status 2. `exp(x, x) is checked against the macro when one
  // of that name is defined; without one it falls back to the built-in function, and the message
  // then says "Function arg number".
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
      // A number with a scale letter is named by the value that became its text.
      {"scaled number", "", "real x;\n", "x = 2 2.5u;\n",
       "!! Error: syntax error ??: Unexpected '2.5e-06' in line number:5 near:'2.5e-06'.\n", 1},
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
  // std::size works here because cases is still an array; inside runCases it would be only a
  // pointer.
  runCases(cases, std::size(cases));
}

// After the table come modules written out by hand, because their header, items or size do not fit
// what moduleText builds. They share one workspace and are kept apart by their file names.
TEST(ZeltppMessages, ModuleFrame) {
  const MessageCase cases[] = {
      {"syntax error before any symbol", "@;\n", "real x;\n", "x = 1;\n",
       "!! Error: syntax error ??: Unexpected '@' in line number:1 near:''.\n", 1},
      {"define directive inside a module", "", "real x;\n", "`define Q 1\nx = 1;\nx = 2;\n",
       "!! Error: syntax error ??: Unexpected '`define' in line number:5 near:'x'.\n", 1},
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
  // Only the kind of message and a non-zero status are required here; the exact wording and the
  // number of errors are left open.
  EXPECT_NE(r.err.find("syntax error"), std::string::npos);
  EXPECT_NE(r.exit_code, 0);
  // Parser stacks deeper than their limit.
  ws.write("d.va", "module d(a);\nelectrical a;\nreal x;\nanalog x = " + std::string(20000, '(') +
                       "1" + std::string(20000, ')') + ";\nendmodule\n");
  // All 20000 opening parentheses would have to be stacked before the first could close, so the
  // parser gives up on an opening one. The run must end with this single line and status 1, with
  // no further messages about the rest of the text.
  r = ws.zeltpp({"d.va"});
  EXPECT_EQ(r.err, "!! Error: memory exhausted ??: Unexpected '(' in line number:4 near:'x'.\n");
  EXPECT_EQ(r.exit_code, 1);
  // A parameter default too long for the second pass's reader.
  ws.write("l.va", "module l(a);\nelectrical a;\nmodel parameter real p = " +
                       std::string(600, '1') + ";\nanalog I(a) <+ p;\nendmodule\n");
  r = ws.zeltpp({"l.va"});
  // The item is measured when the derivative file is written, not when the source is parsed, so
  // the message names l.deriv and has no line number. It quotes just the start of the 600
  // characters.
  EXPECT_EQ(r.err,
            "!! Error : Too long item (600 > 510 characters) '11111111111111111111111111111111...' "
            "in the Output File:'l.deriv' ??\n");
  EXPECT_EQ(r.exit_code, 1);
  // The workspace is shared, so this covers the four runs on m.va, n.va, d.va and l.va together. A
  // module that compiles, added above this line, would leave a cpp.args and break the check.
  EXPECT_FALSE(ws.exists("cpp.args"));
  // A module named like a built-in function.
  ws.write("e.va", "module exp(a);\nelectrical a;\nanalog I(a) <+ 1;\nendmodule\n");
  r = ws.zeltpp({"e.va"});
  // rfind with position 0 can match only at the very start, so this is a prefix test: later
  // messages may follow. The token is 'exp(' with its parenthesis, which shows that the name and
  // the bracket are read as one symbol.
  EXPECT_EQ(r.err.rfind("!! Error: syntax error ??: Unexpected 'exp(' in line number:1", 0), 0u);
}

// A name declared in two ways is reported at the later declaration. The port a is both a module
// argument and an electrical signal, so reusing it gives two lines. A real that shares a
// parameter's name brings one more line, without a line number, besides those at its declarations.
TEST(ZeltppMessages, ModuleItemClashes) {
  const MessageCase cases[] = {
      {"direction warning only", "", "input a;\nreal x;\n", "x = 1;\n",
       "!! Warning : Module Input signal are considered as equivalent to Module Inout signal .\n",
       0},
      {"electrical and parameter", "", "model parameter real p = 1;\nelectrical p;\nreal x;\n",
       "x = 1;\n",
       "!! Error: Same Name for electrical var:'p'  and parameter :  near 'p' in line number:4 .\n",
       1},
      {"electrical and real", "", "real r;\nelectrical r;\n", "r = 1;\n",
       "!! Error: Same Name for electrical var:'r' and  Module Real Var:  near 'r' in line "
       "number:4 .\n",
       1},
      {"real and port", "", "real a;\n", "a = 1;\n",
       "!! Error: Same Name for Module Argument:'a' and  Module Real Var:  near 'a' in line "
       "number:3 .\n"
       "!! Error: Same Name for electrical var:'a' and  Module Real Var:  near 'a' in line "
       "number:3 .\n",
       2},
      {"integer and real", "", "real x;\ninteger x;\n", "x = 1;\n",
       "!! Error: Same Name for Module Real var:'x' and  Module Integer Var:  near 'x' in line "
       "number:4 .\n",
       1},
      {"genvar and integer", "", "integer x;\ngenvar x;\n", "x = 1;\n",
       "!! Error: Same Name for Module Integer var:'x' and  Module Generic Var:  near 'x' in line "
       "number:4 .\n",
       1},
      {"genvar and real", "", "real x;\ngenvar x;\n", "x = 1;\n",
       "!! Error: Same Name for  Module Real var:'x' and  Module Generic Var:  near 'x' in line "
       "number:4 .\n",
       1},
      {"real after a parameter, once, then the analog block", "",
       "model parameter real p = 1;\nreal p;\nreal q;\n", "q = 1;\n",
       "!! Error: Same Name for parameter:'p' and Module Real Var :  near 'p' in line number:4 .\n"
       "!! Error : Using a Model Parameter name:'p' also as  Module Real variable in Module:'M'?? "
       ".\n",
       2},
      {"electrical after a parameter, once", "",
       "model parameter real p = 1;\nelectrical p;\nelectrical c;\nreal x;\n", "x = 1;\n",
       "!! Error: Same Name for electrical var:'p'  and parameter :  near 'p' in line number:4 .\n",
       1},
      {"a real declared twice after a parameter: once a declaration", "",
       "model parameter real p = 1;\nreal p;\nreal p, q;\n", "q = 1;\n",
       "!! Error: Same Name for parameter:'p' and Module Real Var :  near 'p' in line number:4 .\n"
       "!! Error: Same Name for parameter:'p' and Module Real Var :  near 'p,q' in line number:5 "
       ".\n"
       "!! Error : Using a Model Parameter name:'p' also as  Module Real variable in Module:'M'?? "
       ".\n",
       3},
      {"malformed item is skipped", "", "real ;\nreal x;\n", "x = 1;\n",
       "!! Error: syntax error ??: Unexpected ';' in line number:3 near:'a'.\n", 1},
  };
  runCases(cases, std::size(cases));
}

// Many copies of one name: each clash is reported once, at the declaration
// that brings it, so the output grows with the source, never with the
// square of the copies.
TEST(ZeltppMessages, ManyCopiesOfANameGiveOneLineEach) {
  // Large enough that the errors far exceed 255 and that growth with the square of the copies
  // would be plain in the total.
  const int n = 500;
  // Kept in a named variable because the row below stores only a pointer into it; a temporary
  // would be gone before moduleText reads it.
  const std::string items = zelttest::name_copies(n);
  // This row serves only to build the text. Its empty err and zero status are not compared, since
  // it does not go through runCases.
  const MessageCase c{"", "", items.c_str(), "I(a) <+ 1;\n", "", 0};
  Workspace ws;
  ws.write("m.va", moduleText(c));
  auto r = ws.zeltpp({"m.va"});
  // The error count does not fit an exit status, so it is held at 255 instead of wrapping round,
  // which could even give 0.
  EXPECT_EQ(r.exit_code, 255);
  int total = 0;
  // Sorts the messages by kind and hands back their total through the last argument, which is
  // checked below.
  auto kinds = zelttest::expect_one_line_per_clash(r.err, n, &total);
  // Then the analog block's one line.
  EXPECT_EQ(kinds["!! Error : Using a Model Parameter name"], 1);
  // For 500 copies this is 3497 lines. One line for each pair of copies would already give
  // 500*499/2 = 124750 for a single kind of clash.
  EXPECT_EQ(total, 7 * n - 3);
}

// Parameters and aliases are checked against reserved names, ports, signals, variables and other
// parameters. An alias also needs an existing target of its own kind: p declared as a model
// parameter does not satisfy a device alias.
TEST(ZeltppMessages, ParametersAndAliases) {
  const MessageCase cases[] = {
      {"reserved name", "", "model parameter real area = 1;\nreal x;\n", "x = area;\n",
       "!! Error: you are Using a Zelt Reserved Keyword as Name :'area' parameter :  near "
       "'area=1' in line number:3 .\n",
       1},
      {"reserved name listed twice", "", "device parameter real exp = 1;\nreal x;\n", "x = 1;\n",
       "!! Error: you are Using a Zelt Reserved Keyword as Name :'exp' parameter :  near 'exp=1' "
       "in line number:3 .\n"
       "!! Error: you are Using a Zelt Reserved Keyword as Name :'exp' parameter :  near 'exp=1' "
       "in line number:3 .\n",
       2},
      {"model and device parameter of one name", "",
       "model parameter real p = 1;\ndevice parameter real p = 2;\nreal x;\n", "x = p;\n",
       "!! Error: Same Name already existing:'p' parameter :  near 'p=2' in line number:4 .\n", 1},
      {"a parameter declared three times: one line a copy", "",
       "model parameter real p = 1;\nmodel parameter real p = 2;\nmodel parameter real p = 3;\n"
       "real x;\n",
       "x = p;\n",
       "!! Error: Same Name already existing:'p' parameter :  near 'p=2' in line number:4 .\n"
       "!! Error: Same Name already existing:'p' parameter :  near 'p=3' in line number:5 .\n",
       2},
      {"parameter named like a port", "", "model parameter real a = 1;\nreal x;\n", "x = 1;\n",
       "!! Error: Same Name for Module Argument:'a'  and parameter :  near 'a=1' in line number:3 "
       ".\n"
       "!! Error: Same Name for electrical var:'a'  and parameter :  near 'a=1' in line number:3 "
       ".\n",
       2},
      {"parameter after a real of its name", "", "real p;\nmodel parameter real p = 1;\n",
       "p = 1;\n",
       "!! Error: Same Name for Module Real var:'p' and  parameter :  near 'p=1' in line number:4 "
       ".\n"
       "!! Error : Using a Model Parameter name:'p' also as  Module Real variable in Module:'M'?? "
       ".\n",
       2},
      {"parameter after an integer of its name", "", "integer p;\nmodel parameter real p = 1;\n",
       "p = 1;\n",
       "!! Error: Same Name for Module Integer var:'p' and parameter :  near 'p=1' in line "
       "number:4 .\n"
       "!! Error : Using a Model Parameter name:'p' also as  Module Integer variable in "
       "Module:'M'?? .\n",
       2},
      {"parameter without model or device", "", "parameter real p = 1;\nreal x;\n", "x = 1;\n",
       "!! Error: syntax error ??: Unexpected 'parameter ' in line number:3 near:'a'.\n", 1},
      {"macro default takes the body", "`define P0 2.5\n", "model parameter real p = `P0;\n",
       "I(a) <+ p;\n", "", 0},
      {"alias of a missing parameter", "", "model parameter alias q qq;\nreal x;\n", "x = 1;\n",
       "!! Error: Alias : Model parameter not existing:'q' ?:  near 'q qq' in line number:3 .\n",
       1},
      {"device alias of a model parameter", "",
       "model parameter real p = 1;\ndevice parameter alias p pp;\n", "I(a) <+ p;\n",
       "!! Error: Alias : Device parameter not existing:'p' ?:  near 'p pp' in line number:4 .\n",
       1},
      {"alias of a reserved name", "", "model parameter alias area ar;\n", "I(a) <+ 1;\n",
       "!! Error: you are Using a Zelt Reserved Keyword as Name :'area' parameter :  near 'area "
       "ar' in line number:3 .\n"
       "!! Error: Alias : Model parameter not existing:'area' ?:  near 'area ar' in line "
       "number:3 .\n",
       2},
      {"reserved alias name", "", "model parameter real p = 1;\nmodel parameter alias p temp;\n",
       "I(a) <+ p;\n",
       "!! Error: you are Using a Zelt Reserved Keyword as Name :'temp' parameter :  near 'p "
       "temp' in line number:4 .\n",
       1},
      {"alias named like a parameter", "",
       "model parameter real p = 1;\nmodel parameter real q = 1;\nmodel parameter alias p q;\n",
       "I(a) <+ p;\n",
       "!! Error: Same Name already existing:'q' parameter :  near 'p q' in line number:5 .\n", 1},
      {"alias named like a signal", "", "model parameter real p = 1;\nmodel parameter alias p a;\n",
       "I(a) <+ p;\n",
       "!! Error: Same Name for Module Argument:'a'  and parameter :  near 'p a' in line number:4 "
       ".\n"
       "!! Error: Same Name for electrical var:'a'  and parameter :  near 'p a' in line number:4 "
       ".\n",
       2},
      {"alias name used twice", "",
       "model parameter real p = 1;\nmodel parameter alias p pp;\nmodel parameter alias p pp;\n",
       "I(a) <+ p;\n",
       "!! Error: Already used name  Alias Parameter Name :'pp'  ?:  near 'p pp' in line "
       "number:5 .\n",
       1},
      {"alias named like a parameter declared twice: one line", "",
       "model parameter real p = 1;\nmodel parameter real q = 1;\nmodel parameter real q = 2;\n"
       "model parameter alias p q;\nmodel parameter alias p pp;\nmodel parameter alias p pp;\n"
       "model parameter alias p pp;\n",
       "I(a) <+ p;\n",
       "!! Error: Same Name already existing:'q' parameter :  near 'q=2' in line number:5 .\n"
       "!! Error: Same Name already existing:'q' parameter :  near 'p q' in line number:6 .\n"
       "!! Error: Already used name  Alias Parameter Name :'pp'  ?:  near 'p pp' in line "
       "number:8 .\n"
       "!! Error: Already used name  Alias Parameter Name :'pp'  ?:  near 'p pp' in line "
       "number:9 .\n",
       4},
      {"exclusion warning", "", "model parameter real p = 1 from [0:2] exclude (1:1.5);\n",
       "I(a) <+ p;\n",
       "!! Warning:  Parameter Exclude Features not yet implemented : near '0:2' in line number:3 "
       ".\n",
       0},
  };
  runCases(cases, std::size(cases));
}

// Limits on the functions a module may define and on the names used in them. Messages show
// initnode, limitnode and csource functions with the upper-case module name in front, as 'Mi1',
// 'Ml1' and 'Mf', whereas an analog function keeps its plain name 'f'.
TEST(ZeltppMessages, FunctionRefusals) {
  // A second initnode or limitnode function is reported at its own head, and a late signal at its
  // declaration; the rows on clashing or non-local names carry no line number. The nesting row
  // opens 33 case statements, one over the limit of 32, and has no endcase: the run stops at the
  // limit, so no syntax error follows.
  const MessageCase cases[] = {
      {"second initnode function", "",
       "initnode function i1;\nreal t;\nt = 1;\nendfunction\ninitnode function i2;\nreal t;\n"
       "t = 1;\nendfunction\n",
       "I(a) <+ 1;\n",
       "!! Error found in line number:7 : INIT function :  Only 1 Init is allowed ?? .\n", 1},
      {"second limitnode function", "",
       "limitnode function l1;\nl1 = 1;\nendfunction\nlimitnode function l2;\nl2 = 1;\n"
       "endfunction\n",
       "I(a) <+ 1;\n",
       "!! Error found in line number:6 : LIMIT function :  Only 1 Limit is allowed ?? .\n", 1},
      // The head of an init or limit function takes the signals declared
      // before it, the load entry passes them all.
      {"signal declared after the initnode function", "",
       "initnode function i1;\nreal t;\nt = 1;\nendfunction\nelectrical b;\n", "I(a) <+ 1;\n",
       "!! Error : Electrical signal:'b' declared after the Init Function:'Mi1'  in line number:7 "
       "??  .\n",
       1},
      {"signals declared after the limitnode function", "",
       "limitnode function l1;\nl1 = 1;\nendfunction\nelectrical b, c;\n", "I(a) <+ 1;\n",
       "!! Error : Electrical signal:'b' declared after the Limit Function:'Ml1'  in line number:6 "
       "??  .\n"
       "!! Error : Electrical signal:'c' declared after the Limit Function:'Ml1'  in line number:6 "
       "??  .\n",
       2},
      {"csource local named like a parameter", "",
       "model parameter real p = 1;\ncsource function real f;\ninput x;\nreal p;\nf = x;\n"
       "endfunction\n",
       "I(a) <+ 1;\n",
       "!! Error : Using a Model Parameter name:'p' also as local Real in Csour Function:'Mf' ?? "
       ".\n",
       1},
      {"csource integer named like a parameter", "",
       "model parameter real p = 1;\ncsource function real f;\ninput x;\ninteger p;\nf = x;\n"
       "endfunction\n",
       "I(a) <+ 1;\n",
       "!! Error : Using the Model Parameter name:'p' also as local Integer in Csour Function:'Mf' "
       "?? .\n",
       1},
      {"csource argument named like a parameter", "",
       "model parameter real p = 1;\ncsource function real f;\ninput p;\nf = p;\nendfunction\n",
       "I(a) <+ 1;\n",
       "!! Error : Using the Model Parameter name:'p' also as Fuction Argument in Csour "
       "Function:'Mf' ?? .\n",
       1},
      {"initnode local named like a parameter", "",
       "model parameter real p = 1;\ninitnode function i1;\nreal p;\np = 1;\nendfunction\n",
       "I(a) <+ 1;\n",
       "!! Error : Using a Model Parameter name:'p' also as local Real in Analog Function:'Mi1' "
       "?? .\n",
       1},
      {"analog function argument named like a parameter", "",
       "model parameter real p = 1;\nanalog function real f;\ninput p;\nf = p;\nendfunction\n",
       "I(a) <+ 1;\n",
       "!! Error : Using the Model Parameter name:'p' also as Fuction Argument in Analog "
       "Function:'f' ?? .\n",
       1},
      {"module variable in an initnode function", "",
       "real x;\ninitnode function i1;\nreal t;\nt = x;\nendfunction\n", "x = 1;\n",
       "!! Error : Using a  NOT Local Variable:'x' in  Init Function  ?? .\n", 1},
      {"module variable in a limitnode function", "",
       "integer x;\nlimitnode function l1;\nl1 = x;\nendfunction\n", "x = 1;\n",
       "!! Error : Using a  NOT Local Variable:'x' in Limit Function  ?? .\n", 1},
      {"module variable in a csource function", "",
       "real x;\ncsource function real f;\ninput y;\nf = x + y;\nendfunction\n", "x = 1;\n",
       "!! Error :  Using a  NOT Local Variable:'x' in C Source Function :'Mf' ?? .\n", 1},
      {"nesting limit of case statements", "", "integer s;\n",
       "case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: "
       "case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: "
       "case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: "
       "case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: "
       "case (s) 0: case (s) 0: case (s) 0: case (s) 0: case (s) 0: s = 1;\n",
       "!! Error found in line number:5 : more than 32 nested case statements ?? .\n", 1},
  };
  runCases(cases, std::size(cases));
}

TEST(ZeltppMessages, DeclarationsAndCalls) {
  // A real is refused directly in the analog block but accepted in a named one, which is why that
  // row expects silence. Outputs count as arguments: f with input p and output q takes 2, so three
  // are too many. An analog function that does exist is still reported as "not existing" when an
  // initnode function calls it.
  const MessageCase cases[] = {
      {"input in the analog block", "", "real x;\n", "input q;\nx = 1;\n",
       "!! Error found in line number:5 : 'input' declare  should be outside of Analog block ?? "
       ".\n",
       1},
      {"real outside named blocks", "", "real x;\n", "real t;\nx = 1;\n",
       "!! Error found in line number:5 : 'real' declare  should be outside of Analog block ?? "
       ".\n",
       1},
      {"genvar in the analog block", "", "real x;\n", "genvar g;\nx = 1;\n",
       "!! Error found in line number:5 : 'genvar' declare  should be outside of Analog block ?? "
       ".\n",
       1},
      {"real in a named block", "", "real x;\n", "begin : blk\nreal t;\nt = 1;\nx = t;\nend\n", "",
       0},
      {"output in an initnode function", "",
       "initnode function i1;\noutput q;\ni1 = 1;\n"
       "endfunction\n",
       "I(a) <+ 1;\n",
       "!! Error found in line number:4 :  you can't use 'output' declare  in Init block ?? .\n",
       1},
      {"input in a limitnode function", "",
       "limitnode function l1;\ninput q;\nl1 = 1;\n"
       "endfunction\n",
       "I(a) <+ 1;\n",
       "!! Error found in line number:4 :  you can't use 'input' declare  in Limit block ?? .\n",
       1},
      {"declaration after the function head", "",
       "analog function real f;\ninput x;\nf = x;\nreal t;\nendfunction\n", "I(a) <+ f(1);\n",
       "!! Error found in line number:6 : 'real' declare  after the first statement of "
       "Function:'f' ?? .\n",
       1},
      {"call of an unknown function", "", "real x;\n", "f(x);\n",
       "!! Error: 'f' not existing ?? :1:  near 'f(x)' in line number:5 .\n", 1},
      {"display task", "", "real x;\n", "$display(\"x\");\n",
       "!! Error: 'display' not existing ?? :1:  near 'display(\"x\")' in line number:5 .\n", 1},
      {"too many arguments", "",
       "real x;\nanalog function real f;\ninput p;\noutput q;\nq = p;\nf = p;\nendfunction\n",
       "f(x, x, x);\n",
       "!! Error: 'f' Invalid Arg number:3 (not 2):  near 'f(x,x,x)' in line number:11 .\n"
       "!! Internal Error: 'f' Invalid Arg number:3 (not 2):  near 'f(x,x,x)' in line number:11 "
       ".\n",
       2},
      {"analog function called from an initnode function", "",
       "analog function real f;\ninput p;\nf = p;\nendfunction\ninitnode function i1;\nf(1);\n"
       "i1 = 1;\nendfunction\n",
       "I(a) <+ 1;\n", "!! Error: 'f' not existing ?? :1:  near 'f(1)' in line number:8 .\n", 1},
      {"unknown macro statement", "", "real x;\n", "`W;\n",
       "!! Error: 'W' not existing ?? :2:  near '`W' in line number:5 .\n", 1},
      {"macro with arguments used without", "`define SQ(x) x*x\n", "real x;\n", "`SQ;\n",
       "!! Error: 'SQ' Invalid Arg number:0 (not 1):  near '`SQ' in line number:6 .\n", 1},
      {"unknown macro call statement", "", "real x;\n", "`NOPE(x);\n",
       "!! Error: 'NOPE' not existing ?? :3:  near 'NOPE(x)' in line number:5 .\n", 1},
      {"macro call statement argument count", "`define SQ(x) x*x\n", "real x;\n", "`SQ(x, x);\n",
       "!! Error: 'SQ' Invalid Arg number:2 (not 1):  near 'SQ(x,x)' in line number:6 .\n", 1},
  };
  runCases(cases, std::size(cases));
}

}  // namespace
