// The netlisters on designs that show one rule each: the worked example of
// the SPICE3 format, device pin orders, model names and line splitting, net
// naming and joining, and the designs at fault with their reports.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "nl_test_util.h"

namespace {

using namespace nltest;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The worked example: T holds X1 of the symbol in A (pins IN and OUT, PARDEF
// G=1); A's sheet holds R1 (VALUE 10k, SPICEMODEL) between its ports.
TEST(Pevrank, WorkedExampleOfTheFormat) {
  Workspace w;
  SheetSpec a;
  a.symbols = {symbol(w.symbol_dir("lib/r"), {"1", "2"}), port(w, "PORTIN"), port(w, "PORTOUT")};
  a.nets = {{}, {}};
  a.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "10k"}, {"SPICEMODEL", "r"}}, {0, 1}),
             port_at(1, 0, "IN"), port_at(2, 1, "OUT")};
  w.sheet("A", a);
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("A"), {"IN", "OUT"}, {{"PARDEF", "G=1"}})};
  t.nets = {{{{"NET", "a"}}}, {{{"NET", "b"}}}};
  t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1})};
  w.sheet("T", t);
  testsupport::RunResult r = w.run("pevrank", {"T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  expect_golden("worked_example.spice3file", w.read("T/spice3file"));
  EXPECT_TRUE(has(w.read("T/spice3file"), ".SUBCKT AMP  (IN,OUT)  parameters G=1\n"));
}

// A run reads each file once: three instances of A, whose sheet holds two
// resistors of lib/res between its ports, cost the links of T, A's symbol,
// A's sheet and lib/res, and the data files of T and A (the ports' symbols
// are not looked up).
TEST(Pevrank, EachFileIsReadOnceARun) {
  Workspace w;
  SheetSpec a;
  a.symbols = {res(w), port(w, "PORTIN"), port(w, "PORTOUT")};
  a.nets = {{}, {}, {}};
  a.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 2}),
             inst(0, {{"INST", "R2"}, {"VALUE", "1k"}}, {2, 1}), port_at(1, 0, "IN"),
             port_at(2, 1, "OUT")};
  w.sheet("A", a);
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("A"), {"IN", "OUT"})};
  t.nets = {{{{"NET", "a"}}}, {{{"NET", "b"}}}, {{{"NET", "c"}}}, {{{"NET", "d"}}}};
  for (int k = 0; k < 3; ++k)
    t.insts.push_back(inst(0, {{"INST", "X" + std::to_string(k)}, {"VALUE", "AMP"}}, {k, k + 1}));
  w.sheet("T", t);
  testsupport::RunResult r = w.run("pevrank", {"T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string log = w.read("debug_pevric3"),
                    opened = " tm_popen_file  : end : for reading \n";
  int n = 0;
  for (size_t p = log.find(opened); p != std::string::npos; p = log.find(opened, p + 1)) ++n;
  EXPECT_EQ(n, 6) << log;
}

// Pins b, c, e list C, B, E; B, D, G, S list D, G, S, B; B1, C1, E1 stay
// sorted by name. Model names behind separators and quotes, the numbered
// VALUE lines, "params", and an element line split before 195 characters.
TEST(Pevrank, PinOrdersValuesAndLongLines) {
  Workspace w;
  SheetSpec s;
  std::vector<std::string> many;
  for (int k = 0; k < 12; ++k) many.push_back("P" + std::to_string(10 + k));
  s.symbols = {symbol(w.symbol_dir("lib/npn"), {"e", "b", "c"}, {{"SPICEMODEL", "q"}}),
               symbol(w.symbol_dir("lib/nmos"), {"S", "G", "D", "B"}, {{"SPICEMODEL", "m"}}),
               symbol(w.symbol_dir("lib/odd"), {"E1", "C1", "B1"}, {{"SPICEMODEL", "x"}}),
               symbol(w.symbol_dir("lib/wide"), many, {{"SPICEMODEL", "x"}})};
  for (const char* n : {"nb", "nc", "ne", "nd", "ng", "ns", "nsub"})
    s.nets.push_back({{{"NET", n}}});
  for (int k = 0; k < 12; ++k)
    s.nets.push_back({{{"NET", "a_rather_long_net_name_" + std::to_string(k)}}});
  s.insts = {inst(0, {{"INST", "Q1"}, {"VALUE", " (QMOD area=2"}}, {2, 0, 1}),
             inst(1, {{"INST", "M1"}, {"VALUE", "'NMOS l=1u'"}, {"VALUE2", "w=2u"}}, {5, 4, 3, 6}),
             inst(2,
                  {{"INST", "X9"},
                   {"VALUE", "\"ODD\""},
                   {"VALUE1", ""},
                   {"VALUE2", "'k=1'"},
                   {"params", "'p=3'"}},
                  {2, 1, 0})};
  std::vector<int> wide_nets;
  for (int k = 0; k < 12; ++k) wide_nets.push_back(7 + k);
  s.insts.push_back(inst(3, {{"INST", "XW"}, {"VALUE", "[WIDE]"}}, wide_nets));
  w.sheet("top", s);
  testsupport::RunResult r = w.run("pevrank", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string net = w.read("top/spice3file");
  expect_golden("devices.spice3file", net);
  EXPECT_TRUE(has(net, "Q1 (nc,nb,ne)   (QMOD area=2\n"));  // the value as given
  EXPECT_TRUE(has(net, "M1 (nd,ng,ns,nsub)  NMOS l=1u\n"));
  EXPECT_TRUE(has(net, "X9 (nb,nc,ne)  ODD p=3\n+  k=1\n"));
  size_t longest = 0, at = 0;
  for (size_t nl; (nl = net.find('\n', at)) != std::string::npos; at = nl + 1)
    longest = std::max(longest, nl - at);
  EXPECT_LE(longest, 199u);
  EXPECT_TRUE(has(net, "\n+  a_rather_long_net_name_")) << net;
}

// Net names: one name in three cases is one net named as the first; an
// unnamed net N_ and its id; ports of one name join their nets; a CLASS of
// four letters is no port; a global "ground" is 0, any other keeps its name;
// a generated name that a designer also gave is renamed with a warning.
TEST(Pevrank, NetNamesAndJoins) {
  Workspace w;
  SheetSpec s;
  s.symbols = {res(w), port(w, "PORTIO"),
               symbol(w.symbol_dir("lib/port4"), {"P"}, {{"CLASS", "PORT"}, {"SPICEMODEL", "x"}}),
               symbol(w.symbol_dir("lib/gnd"), {"G"}, {{"CLASS", "g"}})};
  s.nets = {
      {{{"NET", "Clk"}}},        {{{"NET", "CLK"}}}, {{{"NET", "clk"}}}, {}, {}, {}, {}, {}, {},
      {{{"NET", "placeholder"}}}};
  s.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1"}}, {0, 1}),
             inst(0, {{"INST", "R2"}, {"VALUE", "1"}}, {2, 3}),
             inst(0, {{"INST", "R3"}, {"VALUE", "1"}}, {4, 5}),
             inst(0, {{"INST", "R4"}, {"VALUE", "1"}}, {6, 7}),
             inst(0, {{"INST", "R5"}, {"VALUE", "1"}}, {8, 8}),
             port_at(1, 4, "BUS_A"),
             port_at(1, 5, "BUS_A"),
             inst(2, {{"INST", "P4"}, {"VALUE", "p"}}, {9}),
             inst(3, {{"GLOBAL", "ground"}}, {6}),
             inst(3, {{"GLOBAL", "GROUNDS"}}, {7})};
  // The unnamed net 8 is N_ and its id; the designer names net 9 so too.
  w.sheet("top", s);
  w.run("pevrank", {"top"});
  const std::string first = w.read("top/spice3file");
  const size_t at = first.find("R5 (");
  ASSERT_NE(at, std::string::npos) << first;
  const std::string gen = first.substr(at + 4, first.find(',', at) - at - 4);
  s.nets[9] = {{{"NET", gen}}};
  w.sheet("top", s);
  testsupport::RunResult r = w.run("pevrank", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string net = w.read("top/spice3file");
  expect_golden("naming.spice3file", net);
  EXPECT_TRUE(has(net, "R1 (Clk,Clk)  1\n")) << net;
  EXPECT_TRUE(has(net, "R3 (BUS_A,BUS_A)  1\n")) << net;
  EXPECT_TRUE(has(net, "R4 (0,GROUNDS)  1\n")) << net;
  EXPECT_TRUE(has(net, "R5 (" + gen + "_1," + gen + "_1)  1\n")) << net;
  EXPECT_TRUE(has(net, "P4 (" + gen + ")  p\n")) << net;
  EXPECT_TRUE(has(r.out, "!! Warning : net name \"" + gen + "\" is also given to net ")) << r.out;
  EXPECT_TRUE(has(r.out, "0 error, 1 warning --")) << r.out;
}

// A design at fault: what it reports and a non-zero exit. The netlist of
// the last good run stays byte for byte, and no temporary file is left,
// whether the run stopped part way or went to its end counting errors.
struct Fault {
  const char* name;
  void (*build)(Workspace&);
  std::vector<std::string> out;  // lines expected on standard output
  bool abort = false;            // ended by the toolkit's fatal status
};

SheetSpec one_res(Workspace& w, Props props) {
  SheetSpec s;
  s.symbols = {res(w)};
  s.nets = {{}, {}};
  s.insts = {inst(0, std::move(props), {0, 1})};
  return s;
}

void amp_block(Workspace& w, const std::string& dir, bool checked = true) {
  SheetSpec a;
  a.symbols = {res(w), port(w, "PORTIN"), port(w, "PORTOUT")};
  a.nets = {{}, {}};
  a.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}), port_at(1, 0, "IN"),
             port_at(2, 1, "OUT")};
  w.sheet(dir, a, checked);
}

const Fault faults[] = {
    {"bus",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.nets[0].bus = true;
       w.sheet("top", s);
     },
     {"!! ERROR : BUS is NOT YET implemented is this netlister version .\n"}},
    {"no INST",
     [](Workspace& w) {
       w.sheet("top", one_res(w, {{"VALUE", "1k"}}));
     },
     {"!! Error : Property INST Invalid : \"\" \n", "!!       \"/I_"}},
    {"blank VALUE",
     [](Workspace& w) {
       w.sheet("top", one_res(w, {{"INST", "R1"}, {"VALUE", "   "}}));
     },
     {"!! Error:  Invalid Model(SubModel) in property 'VALUE'  for : \"R1\" \n"}},
    {"no VALUE",
     [](Workspace& w) {
       w.sheet("top", one_res(w, {{"INST", "R1"}}));
     },
     {"!! Warning : Property VALUE Not found : \"R1\" \n", "Invalid Model(SubModel)"}},
    {"two port names on one net",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(port(w, "PORTIN"));
       s.insts.push_back(port_at(1, 0, "A"));
       s.insts.push_back(port_at(1, 0, "B"));
       w.sheet("top", s);
     },
     {"!! ERROR : 2 differents ports connected on same equipot  : master_net_id: "}},
    {"pin count of a known model",
     [](Workspace& w) {
       amp_block(w, "amp");
       SheetSpec t;
       t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"}),
                    symbol(w.symbol_dir("amp3"), {"IN", "OUT", "X"}, {{"SPICEMODEL", "y"}})};
       t.nets = {{}, {}, {}};
       t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1}),
                  inst(1, {{"INST", "X2"}, {"VALUE", "AMP"}}, {0, 1, 2})};
       w.sheet("top", t);
     },
     {"!! Error : Pin Number Invalid  : 3  2\n", "!!       \"/X2\"\n"}},
    {"two sub-circuits under one model name",
     [](Workspace& w) {
       amp_block(w, "amp");
       amp_block(w, "amp_b");
       SheetSpec t;
       t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"}),
                    symbol(w.symbol_dir("amp_b"), {"IN", "OUT"})};
       t.nets = {{}, {}};
       t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1}),
                  inst(1, {{"INST", "X2"}, {"VALUE", "AMP"}}, {0, 1})};
       w.sheet("top", t);
     },
     {"!! Error : Model \"AMP\" already stands for the symbol of \"amp\" \n"}},
    {"257 pins",
     [](Workspace& w) {
       std::vector<std::string> pins;
       for (int k = 0; k < 257; ++k) pins.push_back("P" + std::to_string(k));
       SheetSpec s;
       s.symbols = {symbol(w.symbol_dir("lib/big"), pins, {{"SPICEMODEL", "x"}})};
       s.nets = {{}};
       s.insts = {inst(0, {{"INST", "U1"}, {"VALUE", "BIG"}}, std::vector<int>(257, 0))};
       w.sheet("top", s);
     },
     {" ?? error in tm_package  code : 43\n"},
     true},
    {"more than 30 errors",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {});
       for (int k = 0; k < 40; ++k) s.insts.push_back(inst(0, {{"VALUE", "1"}}, {0, 1}));
       w.sheet("top", s);
     },
     {"31 errors, 0 warning --"}},
    {"symbol pin without PIN",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols[0] = symbol(w.symbol_dir("lib/nopin"), {"A", "B"}, {{"SPICEMODEL", "R"}});
       s.symbols[0].pins[1] = {{"PINTYPE", "IN"}};
       w.sheet("top", s);
     },
     {"!! Error : Symbol pin without property PIN  : pin_id  : ",
      "!!       \"lib/nopin/symbol.tm_1\"\n"}},
    {"symbol without pins",
     [](Workspace& w) {
       SheetSpec s;
       s.symbols = {symbol(w.symbol_dir("lib/zero"), {}, {{"SPICEMODEL", "R"}})};
       s.nets = {{}};
       s.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1"}}, {})};
       w.sheet("top", s);
     },
     {"!! Error : Symbol without pins \n", " ?? error in tm_package  code : 43\n"},
     true},
    {"symbol with more pins than a list may hold",
     [](Workspace& w) {
       std::vector<std::string> pins;
       for (int k = 0; k < 257; ++k) pins.push_back("P" + std::to_string(k));  // one too many
       SheetSpec s;
       s.symbols = {symbol(w.symbol_dir("lib/wide"), pins, {{"SPICEMODEL", "R"}})};
       s.nets = {{}};
       s.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1"}}, {})};
       w.sheet("top", s);
     },
     {"!! Error : Symbol with more than 256 pins \n", "!!       \"lib/wide/symbol.tm_1\"\n",
      " ?? error in tm_package  code : 43\n"},
     true},
    {"pin not connected",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.insts[0].nets = {0, -1};
       w.sheet("top", s);
     },
     {"!! Error : Pin \"B\" connected to Invalid  NET  : net_id  : 0  : inst_id :",
      "!!       \"/R1\"\n"}},
    {"symbol not on disk",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols[0] = symbol("nolib/res/symbol.tm_1", {"A", "B"}, {{"SPICEMODEL", "R"}});
       w.sheet("top", s);
     },
     {"!! Error : No current version of : \"nolib/res/symbol.tm_1\" \n"}},
    {"sub-sheet missing",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "X1"}, {"VALUE", "BLK"}});
       s.symbols[0] = symbol(w.symbol_dir("blk"), {"A", "B"});
       w.sheet("top", s);
     },
     {"!! Error : Sheet of INStance  \"blk\"   Not found ?\n",
      "!! Error : No Sheet FOUND  : inst_id :"}},
    {"port without NET",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(port(w, "PORTIN"));
       s.insts.push_back(inst(1, {}, {0}));
       w.sheet("top", s);
     },
     {"!! Error : PORT without property NET  : inst_id  : "}},
    {"port with an empty NET",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(port(w, "PORTIN"));
       s.insts.push_back(port_at(1, 0, ""));
       w.sheet("top", s);
     },
     {"!! Error : PORT without property NET  : inst_id  : "}},
    {"port not connected",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(port(w, "PORTIN"));
       s.insts.push_back(port_at(1, -1, "IN"));
       w.sheet("top", s);
     },
     {"!! Error : PORT connected to Invalid  NET  : net_id  : 0  \"IN\" \n"}},
    {"global not connected",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(gnd(w));
       s.insts.push_back(inst(1, {}, {-1}));
       w.sheet("top", s);
     },
     {"!! Invalid  NET Object id  = 0\n"}},
    {"two globals on one net",
     [](Workspace& w) {
       SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
       s.symbols.push_back(symbol(w.symbol_dir("lib/g"), {"G"}, {{"CLASS", "G"}}));
       s.insts.push_back(inst(1, {{"GLOBAL", "VDD"}}, {0}));
       s.insts.push_back(inst(1, {{"GLOBAL", "VCC"}}, {0}));
       w.sheet("top", s);
     },
     {"!! ERROR : 2 differents globals connected on same equipot  : master_net_id: "}},
    {"no sheet in the directory",
     [](Workspace& w) { w.symbol_dir("top"); },
     {"1 error, 0 warning --"}},
};

TEST(Pevrank, FaultsAreReportedWithANonZeroStatus) {
  const std::string earlier = "* an earlier netlist\n.END\n";
  for (const Fault& f : faults) {
    Workspace w;
    f.build(w);
    testsupport::write_file(w.abs("top/spice3file"), earlier);
    testsupport::RunResult r = w.run("pevrank", {"top"});
    EXPECT_NE(r.exit_code, 0) << f.name << "\n" << r.out;
    if (f.abort) {
      EXPECT_NE(r.signal, 0) << f.name;
    }
    for (const std::string& line : f.out) EXPECT_TRUE(has(r.out, line)) << f.name << "\n" << r.out;
    if (!f.abort) {
      EXPECT_TRUE(has(r.out, "!! Error : \"top/spice3file\" is left as it was \n"))
          << f.name << "\n"
          << r.out;
    }
    EXPECT_EQ(w.read("top/spice3file"), earlier) << f.name;
    for (const auto& e : std::filesystem::directory_iterator(w.abs("top")))
      EXPECT_EQ(e.path().filename().string().find(".vlmtmp-"), std::string::npos)
          << f.name << " " << e.path();
  }
}

// Errors that are counted and reported while the netlist stays the whole
// design: a sub-sheet never checked, or checked with errors, is listed all
// the same and the run ends with status 0.
TEST(Pevrank, SubSheetNotCheckedIsReportedAndListed) {
  struct Case {
    bool checked;
    int errors;
    const char* line;
  } cases[] = {
      {false, 0, "!! Error : Sheet of INStance  \"amp\"    NOT CHECKED ?\n"},
      {true, 2, "!! Error : Sheet of INStance  \"amp\"    WITH Error(s) ?\n"},
  };
  for (const Case& c : cases) {
    Workspace w;
    SheetSpec a;
    a.symbols = {res(w), port(w, "PORTIN"), port(w, "PORTOUT")};
    a.nets = {{}, {}};
    a.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}), port_at(1, 0, "IN"),
               port_at(2, 1, "OUT")};
    w.sheet("amp", a, c.checked, c.errors);
    SheetSpec t;
    t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"})};
    t.nets = {{}, {}};
    t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1})};
    w.sheet("top", t);
    testsupport::RunResult r = w.run("pevrank", {"top"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, c.line)) << r.out;
    EXPECT_TRUE(has(r.out, "1 error, 0 warning --")) << r.out;
    const std::string net = w.read("top/spice3file");
    EXPECT_TRUE(has(net, ".SUBCKT AMP  (IN,OUT)  \n")) << net;
    EXPECT_TRUE(has(net, "*  End of Netlist \n")) << net;
  }
}

TEST(Pevrank, WrongUsageFailsBeforeCreatingAnything) {
  Workspace w;
  testsupport::RunResult r = w.run("pevrank", {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.out, " !!! invalid usage  : arg number :  1\n")) << r.out;
  EXPECT_FALSE(w.exists("debug_pevric3"));
  // An empty sheet directory is refused after the banner.
  r = w.run("pevrank", {""});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(has(r.out, "\n        !!! error no SHEET dir_name  \n")) << r.out;
}

// Names that name nothing and lines that no length cuts: a port whose pin
// property family has no NET takes the symbol pin's; a global with an empty
// GLOBAL is no global, and its net keeps its own name; a PSTAR line and a
// model text longer than 199 characters are written whole.
TEST(Netlisters, NamesThatNameNothingAndLongLines) {
  Workspace w;
  SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
  SymbolSpec p = symbol(w.symbol_dir("lib/PORTIN"), {"P"}, {{"CLASS", "PORTIN"}});
  p.pins[0].push_back({"NET", "FROMSYM"});
  s.symbols.push_back(p);
  s.symbols.push_back(symbol(w.symbol_dir("lib/gx"), {"G"}, {{"CLASS", "G"}, {"SPICEMODEL", "x"}}));
  s.nets[1] = {{{"NET", "own"}}};
  s.insts.push_back(inst(1, {}, {0}));
  s.insts.push_back(inst(2, {{"GLOBAL", ""}, {"INST", "G1"}, {"VALUE", "g"}}, {1}));
  w.sheet("top", s);
  testsupport::RunResult r = w.run("pevrank", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(has(w.read("top/spice3file"), "R1 (FROMSYM,own)  1\n")) << w.read("top/spice3file");
  EXPECT_TRUE(has(w.read("top/spice3file"), "G1 (own)  g\n")) << w.read("top/spice3file");

  const std::string a(95, 'a'), b(95, 'b');
  amp_block(w, "amp");
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"}), res(w)};
  t.nets = {{{{"NET", a}}}, {{{"NET", b}}}};
  t.insts = {inst(0, {{"INST", "XAMP1"}, {"PARAMETER", std::string(96, 'p')}}, {0, 1}),
             inst(1, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1})};
  w.sheet("top", t);
  r = w.run("wovel", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string net = w.read("top/panafile");
  EXPECT_TRUE(has(net, " $ R1 (" + a + "," + b + ")  1k $ \n")) << net;
  EXPECT_TRUE(has(net, "model : XAMP (IN,OUT)  " + std::string(96, 'p') + " $\n")) << net;
}

// The arguments are echoed up to a control character; an argument holding
// one is refused, never cut into another name.
TEST(Pevrank, ArgumentsAreEchoedAndAControlCharacterIsRefused) {
  Workspace w;
  SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1"}});
  w.sheet("top", s);
  testsupport::RunResult r = w.run("pevrank", {std::string("top\tjunk"), "MODEL"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, " argument :  1\n   'top' \n")) << r.out;
  EXPECT_TRUE(has(r.out, " !!! invalid usage  : arg 2 holds a control character\n")) << r.out;
  EXPECT_FALSE(w.exists("top/spice3file"));
  EXPECT_FALSE(w.exists("debug_pevric3"));
}

// A sheet directory whose name fills the command-line record: the netlist
// is named by the whole name in it, never by a cut one (which named the
// directory itself and ended the run on the fatal path). The sheet's own
// file name is too long to be read, so the run fails and writes nothing.
TEST(Pevrank, ALongDirectoryNameIsUsedWhole) {
  Workspace w;
  const std::string dir(198, 'd');
  w.sheet("top", one_res(w, {{"INST", "R1"}, {"VALUE", "1"}}));
  std::filesystem::rename(w.abs("top"), w.abs(dir));
  testsupport::RunResult r = w.run("pevrank", {dir});
  EXPECT_NE(r.signal, SIGABRT) << r.out;
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_FALSE(has(r.out, "\"" + dir + "/\" : is a directory")) << r.out;
  EXPECT_TRUE(has(r.out, "!! Error : \"" + dir + "/spice3file\" is left as it was \n")) << r.out;
  EXPECT_FALSE(w.exists(dir + "/spice3file"));
}

// The second argument names the property that marks a primitive: MODEL by
// default for pevrank, nothing by default for wovel (PMODEL always).
TEST(Netlisters, PrimitivePropertyArgument) {
  Workspace w;
  SheetSpec s;
  s.symbols = {symbol(w.symbol_dir("lib/q"), {"A", "B"}, {{"MODEL", "q"}}),
               symbol(w.symbol_dir("lib/p"), {"A", "B"}, {{"PMODEL", "p"}}),
               symbol(w.symbol_dir("lib/k"), {"A", "B"}, {{"KIND", "k"}})};
  s.nets = {{}, {}};
  s.insts = {inst(0, {{"INST", "Q1"}, {"VALUE", "QM"}}, {0, 1}),
             inst(1, {{"INST", "P1"}, {"VALUE", "PM"}}, {0, 1}),
             inst(2, {{"INST", "K1"}, {"VALUE", "KM"}}, {0, 1})};
  w.sheet("top", s);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {"pevrank", {"top", "KIND"}, false},  // Q1 (MODEL) is no primitive now
      {"wovel", {"top"}, false},            // Q1 is no primitive, its sheet is missing
      {"wovel", {"top", "MODEL"}, false},   // K1 is no primitive
      {"wovel", {"top", "KIND"}, false},    // Q1
  };
  for (const Case& c : cases) {
    testsupport::RunResult r = w.run(c.program, c.args);
    EXPECT_NE(r.exit_code, 0) << c.program << " " << c.args.size() << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "!! Error : No Sheet FOUND  : inst_id :")) << r.out;
  }
  s.insts.pop_back();
  w.sheet("top", s);
  EXPECT_EQ(w.run("wovel", {"top", "MODEL"}).exit_code, 0);
  s.insts.pop_back();  // P1: PMODEL marks nothing for pevrank
  w.sheet("top", s);
  EXPECT_EQ(w.run("pevrank", {"top"}).exit_code, 0);
}

// PSTAR: model names from instance names, their parameters, and one model
// name for two different sub-circuits refused.
TEST(Wovel, ModelNamesAndParameters) {
  Workspace w;
  for (const char* d : {"a", "b", "c"}) amp_block(w, d);
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("a"), {"IN", "OUT"}), symbol(w.symbol_dir("b"), {"IN", "OUT"}),
               symbol(w.symbol_dir("c"), {"IN", "OUT"}), res(w)};
  t.nets = {{}, {}};
  Props nine = {{"INST", "XC12"}};
  for (int k = 1; k <= 9; ++k)
    nine.push_back({"PARAMETER" + std::to_string(k), "p" + std::to_string(k)});
  t.insts = {inst(0, {{"INST", "XAMP1"}, {"PARAMETER", "W=2"}, {"PARAMETER1", "L=1"}}, {0, 1}),
             inst(1, {{"INST", "XB1"}, {"PARAMETER1", "L=1"}, {"PARAMETER3", "M=3"}}, {0, 1}),
             inst(2, nine, {0, 1}), inst(3, {{"INST", "12"}}, {0, 1}),
             inst(3, {{"INST", "X"}, {"VALUE", "'5'"}}, {0, 1})};
  w.sheet("top", t);
  testsupport::RunResult r = w.run("wovel", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string net = w.read("top/panafile");
  expect_golden("models.panafile", net);
  EXPECT_TRUE(has(net, "model : XAMP (IN,OUT)  W=2 $\n")) << net;
  EXPECT_TRUE(has(net, "model : XB (IN,OUT)  L=1 $\n")) << net;
  EXPECT_TRUE(has(net, "model : XC (IN,OUT)  p1,p2,p3,p4,p5,p6,p7,p8,p9 $\n")) << net;
  EXPECT_TRUE(has(net, "  C: I")) << net;

  // XA1 and XA2 of two different blocks.
  t.insts = {inst(0, {{"INST", "XA1"}}, {0, 1}), inst(1, {{"INST", "XA2"}}, {0, 1})};
  w.sheet("top", t);
  r = w.run("wovel", {"top"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, "!! Error : Model \"XA\" already stands for the symbol of \"a\" \n"))
      << r.out;
}

// One symbol whose two instances name two models: the block is walked twice
// in a row at its level, the second time from the sheet already loaded.
// Blocks nested 28 deep are listed; 29 end the run.
TEST(Pevrank, SheetReuseAndDepth) {
  Workspace w;
  amp_block(w, "amp");
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"})};
  t.nets = {{{{"NET", "a"}}}, {{{"NET", "b"}}}};
  t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1}),
             inst(0, {{"INST", "X2"}, {"VALUE", "AMP2"}}, {1, 0})};
  w.sheet("top", t);
  testsupport::RunResult r = w.run("pevrank", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string net = w.read("top/spice3file");
  const std::string body = "R1 (IN,OUT)  1k\n";
  EXPECT_TRUE(has(net, ".SUBCKT AMP  (IN,OUT)  \n* I_")) << net;
  EXPECT_TRUE(has(net, ".SUBCKT AMP2  (IN,OUT)  \n* I_")) << net;
  EXPECT_NE(net.find(body), net.rfind(body)) << net;

  for (int depth : {28, 29}) {
    Workspace d;
    // Level k (2 to depth) is the block bk, holding an instance of the next.
    SheetSpec leaf;
    leaf.symbols = {res(d), port(d, "PORTIN")};
    leaf.nets = {{}};
    leaf.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 0}), port_at(1, 0, "IN")};
    d.sheet("b" + std::to_string(depth), leaf);
    for (int k = depth - 1; k >= 1; --k) {
      SheetSpec s;
      s.symbols = {symbol(d.symbol_dir("b" + std::to_string(k + 1)), {"IN"}), port(d, "PORTIN")};
      s.nets = {{}};
      s.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "B" + std::to_string(k + 1)}}, {0}),
                 port_at(1, 0, "IN")};
      if (k == 1) s.insts.pop_back();
      d.sheet(k == 1 ? "top" : "b" + std::to_string(k), s);
    }
    testsupport::write_file(d.abs("top/spice3file"), "* an earlier netlist\n");
    testsupport::RunResult rr = d.run("pevrank", {"top"});
    if (depth == 28) {
      EXPECT_EQ(rr.exit_code, 0) << rr.out;
      EXPECT_TRUE(has(d.read("top/spice3file"), ".SUBCKT B28 ")) << d.read("top/spice3file");
    } else {
      EXPECT_EQ(rr.exit_code, 1) << rr.out;
      EXPECT_TRUE(has(rr.out, " ?? error in TM_PACKAGE  code : 19\n")) << rr.out;
      EXPECT_TRUE(has(d.read("debug_pevric3"), " PVR3_GET_SHEET_FOR_EXPAND : level : 29\n"));
      // The 28 levels begun are never listed: the earlier netlist stays.
      EXPECT_TRUE(has(rr.out, "!! Error : \"top/spice3file\" is left as it was \n")) << rr.out;
      EXPECT_EQ(d.read("top/spice3file"), "* an earlier netlist\n");
    }
  }
}

// Block `dir` (a symbol with pin IN and a sheet; the top sheet has no port)
// holding one instance of each block in `inside`, named after it: A1, B1, ...
void block_holding(Workspace& w, const std::string& dir, const std::vector<std::string>& inside) {
  SheetSpec s;
  s.nets = {{}};
  for (const std::string& b : inside) {
    s.symbols.push_back(symbol(w.symbol_dir(b), {"IN"}));
    const std::string name(1, static_cast<char>(toupper(b[0])));
    s.insts.push_back(
        inst(static_cast<int>(s.symbols.size()) - 1, {{"INST", name + "1"}, {"VALUE", name}}, {0}));
  }
  if (dir != "top") {
    s.symbols.push_back(port(w, "PORTIN"));
    s.insts.push_back(port_at(static_cast<int>(s.symbols.size()) - 1, 0, "IN"));
  }
  w.symbol_dir(dir);
  w.sheet(dir, s);
}

// Sheets that contain themselves: a top sheet holding its own symbol, a
// block holding its own, and two blocks holding each other. Both netlisters
// name the sheets from the top and end with status 1; no netlist is
// written.
TEST(Netlisters, ASheetThatContainsItselfIsRefused) {
  struct Case {
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    const char* chain;
    const char* path;
  } cases[] = {
      {{{"top", {"top"}}}, "top -> top", "/T1"},
      {{{"top", {"blk"}}, {"blk", {"blk"}}}, "top -> blk -> blk", "/B1/B1"},
      {{{"top", {"a"}}, {"a", {"b"}}, {"b", {"a"}}}, "top -> a -> b -> a", "/A1/B1/A1"},
  };
  for (const Case& c : cases) {
    Workspace w;
    for (const auto& [dir, inside] : c.blocks) block_holding(w, dir, inside);
    for (const char* program : {"pevrank", "wovel"}) {
      SCOPED_TRACE(std::string(program) + ": " + c.chain);
      testsupport::RunResult r = w.run(program, {"top"});
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_TRUE(has(r.out, std::string("!! Error : Sheet contains itself : ") + c.chain +
                                 " \n!!       \"" + c.path + "\"\n"))
          << r.out;
      EXPECT_FALSE(w.exists(std::string("top/") + (program[0] == 'p' ? "spice3file" : "panafile")));
    }
  }
}

// PSTAR: an instance without INST has no model name and ends the run; a
// global instance that is also a port is handled as a port only.
TEST(Wovel, InstanceWithoutNameAndPortThatIsGlobal) {
  Workspace w;
  w.sheet("top", one_res(w, {{"VALUE", "1k"}}));
  testsupport::write_file(w.abs("top/panafile"), "C: an earlier netlist\n");
  testsupport::RunResult r = w.run("wovel", {"top"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, "!! Error : Property INST Invalid : \"\" \n")) << r.out;
  EXPECT_TRUE(has(r.out, "!! Error : \"top/panafile\" is left as it was \n")) << r.out;
  EXPECT_EQ(w.read("top/panafile"), "C: an earlier netlist\n");

  SheetSpec s = one_res(w, {{"INST", "R1"}, {"VALUE", "1k"}});
  s.symbols.push_back(
      symbol(w.symbol_dir("lib/both"), {"P"}, {{"CLASS", "PORTIN"}, {"GLOBAL", "GROUND"}}));
  s.insts.push_back(port_at(1, 0, "IN"));
  w.sheet("top", s);
  r = w.run("wovel", {"top"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(has(w.read("top/panafile"), " R1 (IN,N")) << w.read("top/panafile");
}

// What may not be written at the debug log's or the netlist's name (a
// symbolic link, a named pipe without a reader, a directory, a file no one
// may write) is refused: it stays as it was, the run says which file and
// why, and ends with a failing status. Nothing waits on the pipe.
TEST(Netlisters, WhatMayNotBeWrittenAtAnOutputIsRefused) {
  struct Case {
    const char* program;
    const char* file;
  } const cases[] = {
      {"pevrank", "debug_pevric3"},
      {"wovel", "debug_wovel"},
      {"pevrank", "top/spice3file"},
      {"wovel", "top/panafile"},
  };
  for (const testsupport::Obstacle& k : testsupport::obstacles()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " : " + k.what);
      Workspace w;
      w.sheet("top", one_res(w, {{"INST", "R1"}, {"VALUE", "1k"}}));
      testsupport::write_file(w.abs("target"), "the user's file\n");
      const std::string what = k.what;
      ASSERT_TRUE(testsupport::plant_obstacle(w.abs(c.file), what, w.abs("target")));
      testsupport::RunResult r = w.run(c.program, {"top"});
      EXPECT_NE(r.exit_code, 0) << r.out;
      EXPECT_FALSE(r.timed_out);
      EXPECT_TRUE(has(r.out, std::string("!! Error : impossible to write \"") + c.file +
                                 "\" : " + k.why + " \n"))
          << r.out;
      EXPECT_EQ(w.read("target"), "the user's file\n");
      if (what == "protected file") {
        EXPECT_EQ(w.read(c.file), "the user's file\n");
      }
    }
  }
}

// No temporary file of a netlist in the sheet directory.
void expect_no_temporary(const Workspace& w) {
  for (const auto& e : std::filesystem::directory_iterator(w.abs("top")))
    EXPECT_EQ(e.path().filename().string().find(".vlmtmp-"), std::string::npos) << e.path();
}

// A run that fails keeps the netlist of the last good run byte for byte and
// leaves no temporary file: with too few file descriptors to read the
// hierarchy (each limit from one that leaves none for the netlist to one
// that is enough), and once the symbol of the sub-sheet has gone from the
// disk. The run says why and that the netlist is left as it was, and ends
// with a failing status.
TEST(Netlisters, AFailedRunKeepsTheLastGoodNetlist) {
  struct Case {
    const char* program;
    const char* netlist;
  } const cases[] = {{"pevrank", "top/spice3file"}, {"wovel", "top/panafile"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Workspace w;
    amp_block(w, "amp");
    SheetSpec t;
    t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"})};
    t.nets = {{}, {}};
    t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1})};
    w.sheet("top", t);
    testsupport::RunResult r = w.run(c.program, {"top"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string good = w.read(c.netlist);
    ASSERT_TRUE(has(good, "End of Netlist")) << good;
    const std::string kept = std::string("!! Error : \"") + c.netlist + "\" is left as it was \n";

    int failed = 0, went_through = 0;
    for (int limit = 4; limit <= 16; ++limit) {
      SCOPED_TRACE("descriptors " + std::to_string(limit));
      r = w.run(c.program, {"top"}, 0, limit);
      // So few that the program cannot even be loaded: below the range.
      if (r.exit_code == 127 && has(r.err, "error while loading shared libraries")) continue;
      if (r.exit_code == 0) {
        ++went_through;
      } else {
        ++failed;
        // What could not be opened is named: the netlist's temporary file
        // or the debug log, or a design file, and then the netlist kept.
        EXPECT_TRUE(has(r.out, kept) || has(r.out, "\" : Too many open files \n")) << r.out;
      }
      EXPECT_EQ(w.read(c.netlist), good);
      expect_no_temporary(w);
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(went_through, 0);

    std::filesystem::remove_all(w.abs("amp"));
    r = w.run(c.program, {"top"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "!! Error : No current version of : \"amp/symbol.tm_1\" \n")) << r.out;
    EXPECT_TRUE(has(r.out, kept)) << r.out;
    EXPECT_EQ(w.read(c.netlist), good);
    expect_no_temporary(w);
  }
}

// On a full disk (a file size limit) a debug log or a netlist that lost
// lines is told by name and the run ends with status 1; with room enough
// the same run ends with 0.
TEST(Netlisters, AFullDiskIsToldByNameAndFailsTheRun) {
  struct Case {
    const char* program;
    const char* log;
    const char* netlist;
  } const cases[] = {{"pevrank", "debug_pevric3", "top/spice3file"},
                     {"wovel", "debug_wovel", "top/panafile"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Workspace w;
    w.sheet("top", one_res(w, {{"INST", "R1"}, {"VALUE", "1k"}}));
    testsupport::RunResult r = w.run(c.program, {"top"}, 1 << 20);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string good = w.read(c.netlist);
    r = w.run(c.program, {"top"}, 256);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, std::string("!! Error : writing \"") + c.log + "\" failed \n")) << r.out;
    EXPECT_EQ(w.read(c.netlist), good);
    expect_no_temporary(w);
  }
}

// Both netlisters on the bundled example hierarchy, with leak detection on
// whatever the caller set: each ends with status 0 and writes its netlist
// (a leak reported at exit would turn the status non-zero, and kolv's SAVe
// would then report the netlister as failed).
TEST(Netlisters, BundledExampleEndsCleanWithLeakDetectionOn) {
  testsupport::TempDir dir("netlister-example");
  std::filesystem::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/netlist", dir.path(),
                        std::filesystem::copy_options::recursive);
  struct Case {
    const char* program;
    const char* netlist;
  };
  for (const Case& c : {Case{"pevrank", "top/spice3file"}, Case{"wovel", "top/panafile"}}) {
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0";
    testsupport::RunResult r = testsupport::run(
        {testsupport::built_program(std::string("netlisters/") + c.program), "top"}, o);
    EXPECT_EQ(r.exit_code, 0) << c.program << "\n" << r.out << r.err;
    EXPECT_FALSE(has(r.err, "LeakSanitizer")) << r.err;
    EXPECT_FALSE(testsupport::read_file(dir.file(c.netlist)).empty()) << c.program;
  }
}

}  // namespace
