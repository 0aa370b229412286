// The sheet check, the exports, PLOt and GIVe as a user runs them under a
// private Xvfb: sheets with instances built with the design builder, kolv
// driven by command files; the journal, the reference report, the data dump
// and the scripts compared with reviewed goldens; the plot file rendered by
// hp2xx; the probe request read from the simulator's pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kolv_sheet_fixture.h"
#include "testsupport.h"

namespace {

using kvfix::End;
using kvfix::Prop;
using testsupport::count;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

End pin(int inst, int p) {
  return End{inst, p, {0, 0}};
}
End at(INTEGER32 x, INTEGER32 y) {
  return End{-1, -1, {x, y}};
}

class KolvCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    lib_ = dir_.path() + "/lib";
    sheet_ = dir_.path() + "/sheet";
    bin_ = dir_.path() + "/bin";
    std::filesystem::create_directories(dir_.path() + "/root/kolv");
    std::filesystem::create_directories(bin_);
    // The print command: keeps a copy of the file it is given.
    write_file(bin_ + "/lp_vomu",
               "#!/bin/sh\necho \"$#\" > \"$KV_PRINTED.args\"\ncp \"$1\" \"$KV_PRINTED\"\n", true);
    kvfix::make_link(lib_ + "/res", 1);
    kvfix::make_link(lib_ + "/port", 1);
    kvfix::make_link(lib_ + "/old", 2);
    kvfix::make_link(lib_ + "/gnd", 1);
  }

  // The symbols: 0 a resistor, 1 an input port, 2 an output port, 3 a
  // symbol whose link names a later version, 4 one without a link, 5 a
  // ground.
  std::vector<kvfix::SymbolDef> symbols() const {
    const std::vector<Prop> two_pins_1 = {{"PIN", "1"}, {"PINTYPE", "ANALOG"}};
    const std::vector<Prop> two_pins_2 = {{"PIN", "2"}, {"PINTYPE", "ANALOG"}};
    return {
        {lib_ + "/res/symbol.tm_1",
         {{"MODEL", "res", true, {0, -5000}}},
         {{-10000, 0}, {10000, 0}},
         {two_pins_1, two_pins_2}},
        {lib_ + "/port/symbol.tm_1",
         {{"CLASS", "PORTIN"}},
         {{5000, 0}},
         {{{"PIN", "A"}, {"PINTYPE", "IN"}}}},
        {lib_ + "/port/symbol.tm_1",
         {{"CLASS", "PORTOUT"}},
         {{-5000, 0}},
         {{{"PIN", "A"}, {"PINTYPE", "OUT"}}}},
        {lib_ + "/old/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "1"}, {"PINTYPE", "IN"}}}},
        {lib_ + "/gone/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "1"}, {"PINTYPE", "IN"}}}},
        {lib_ + "/gnd/symbol.tm_1",
         {{"CLASS", "G"}, {"GLOBAL", "GROUND"}},
         {{0, -5000}},
         {{{"PIN", "G"}, {"PINTYPE", "IN"}}}},
    };
  }

  // A clean sheet: IN -> R1 -> R2 -> OUT, R2's far end to ground, a frame.
  kvfix::SheetDef clean() const {
    kvfix::SheetDef d;
    d.symbols = symbols();
    d.insts = {
        {1, {50000, 100000}, 0, false, {}, {{{"NET", "IN", true, {2000, -3000}}}}},
        {0, {100000, 100000}, 0, false, {{"INST", "R1", true, {0, 5000}}}},
        {0, {200000, 100000}, 1, true, {{"INST", "R2", true, {0, 5000}}}},
        {2, {300000, 100000}, 0, false, {}, {{{"NET", "OUT"}}}},
        {5, {150000, 200000}},
    };
    d.nets = {
        {{{pin(0, 0), pin(1, 0)}}, {}},
        {{{pin(1, 1), at(150000, 100000)}, {at(150000, 100000), at(200000, 100000)}},
         {{"NET", "MID", true, {150000, 95000}}},
         2},
        {{{at(200000, 110000), pin(3, 0)}, {pin(2, 1), at(200000, 110000)}}, {}},
        {{{pin(2, 0), at(200000, 90000)},
          {at(200000, 90000), at(150000, 90000)},
          {at(150000, 90000), pin(4, 0)}},
         {}},
    };
    d.frames = {{{5000, 5000}, {395000, 295000}, {{"FREXP", "top"}, {"TITLE", "demo"}}}};
    return d;
  }

  // kolv on `sheet` with the command file `cmds`; the sheet's pipe has a
  // reader (the test), whose bytes are answered.
  std::string run(const std::string& sheet, const std::string& cmds,
                  testsupport::RunResult* result = nullptr,
                  const char* program = "sheet-editor/kolv") {
    const std::string fifo = sheet + "/Kolv_To_Spice_Fifo";
    mkfifo(fifo.c_str(), 0600);
    const int rd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    write_file(dir_.file("cmds.cmd"), cmds);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.path() + "/root";
    o.env["KV_PRINTED"] = dir_.file("printed.plt");
    o.env["TMPDIR"] = tmpdir_.empty() ? dir_.path() : tmpdir_;
    o.env["PATH"] = testsupport::path_with({bin_, dir_of_pevrank()});
    o.cwd = dir_.path();
    o.timeout_seconds = 300;
    auto r =
        testsupport::run({testsupport::built_program(program), sheet, dir_.file("cmds.cmd")}, o);
    if (result != nullptr) *result = r;
    // VELUMORA_KEEP_SHEET=dir keeps the sheet's files for a look.
    if (const char* keep = getenv("VELUMORA_KEEP_SHEET")) {
      std::filesystem::create_directories(keep);
      for (const auto& e : std::filesystem::directory_iterator(sheet))
        if (e.is_regular_file())
          std::filesystem::copy_file(e.path(),
                                     std::string(keep) + "/" + e.path().filename().string(),
                                     std::filesystem::copy_options::overwrite_existing);
    }
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(rd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(rd);
    unlink(fifo.c_str());
    return got;
  }

  static std::string dir_of_pevrank() {
    return std::filesystem::path(testsupport::built_program("netlisters/pevrank"))
        .parent_path()
        .string();
  }

  std::string masked(const std::string& text) const {
    return replace_all(text, dir_.path(), "@DIR@");
  }

  // The journal lines after the start-up's.
  std::string journal_from(const std::string& sheet, const std::string& first) const {
    const std::string j = read_file(sheet + "/current_session");
    const size_t p = j.find(first);
    return masked(p == std::string::npos ? j : j.substr(p));
  }

  void expect_golden(const std::string& name, const std::string& actual) {
    testsupport::expect_golden(actual, std::string(KV_GOLDEN) + "/" + name);
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-check"};
  std::string lib_, sheet_, bin_;
  std::string tmpdir_;  // $TMPDIR of the runs; empty: the test's directory
};

// A sheet with one fault of each kind the rules look for, and the repairs.
TEST_F(KolvCheck, FaultySheetReportAndRepairs) {
  kvfix::SheetDef d;
  d.symbols = symbols();
  d.insts = {
      // 0: R1, its pin 2 wired straight to a point (no vertex under it).
      {0, {100000, 100000}, 0, false, {{"INST", "R1"}}},
      // 1: a second R1 (same name), with two CLASS properties.
      {0, {200000, 100000}, 0, false, {{"INST", "r1"}, {"CLASS", "X"}, {"CLASS", "Y"}}},
      // 2: no INST and no CLASS.
      {0, {100000, 200000}},
      // 3, 4: two input ports named IN on nets of their own.
      {1, {50000, 150000}, 0, false, {}, {{{"NET", "IN"}}}},
      {1, {50000, 250000}, 0, false, {}, {{{"NET", "IN"}}}},
      // 5: an out-of-date symbol; 6: a symbol without its link.
      {3, {300000, 200000}, 0, false, {{"INST", "U1"}}},
      {4, {300000, 250000}, 0, false, {{"INST", "U2"}}},
      // 7: a pin with a second PIN property and one not fixed.
      {0, {200000, 200000}, 0, false, {{"INST", "R3"}}, {{{"PIN", "X", false}}}},
      // 8: a port without a NET on its pin.
      {1, {50000, 50000}},
  };
  d.nets = {
      {{{pin(0, 1), at(150000, 100000)}}, {{"NET", "A"}, {"NET", "B"}}},
      // Two doubled segments and a wire end inside another wire.
      {{{at(150000, 150000), at(250000, 150000)},
        {at(150000, 150000), at(250000, 150000)},
        {at(200000, 150000), at(200000, 180000)}},
       {{"NET", "W"}, {"TYPE", "x"}, {"TYPE", "y"}}},
      // A deleted net whose vertex stays behind.
      {{{at(350000, 50000), at(380000, 50000)}}, {}, 1, true},
  };
  d.frames = {{{5000, 5000}, {395000, 295000}, {{"TITLE", "t"}}},
              {{10000, 10000}, {20000, 20000}, {}}};
  kvfix::build(sheet_, d);

  run(sheet_,
      "CHEck SHEet\nCHEck SHEet again\nCHEck\nSAVe\nLIST OBJ\nGENerate DATa\n"
      "GENerate SCRipt M\nQUIT\n");
  expect_golden("check_faulty.journal", journal_from(sheet_, "CHEck SHEet\n"));
  expect_golden("check_faulty.ref", masked(read_file(sheet_ + "/sheet.tm_1.ref")));
  // The refused SAVe wrote nothing.
  EXPECT_FALSE(file_exists(sheet_ + "/sheet.tm_2"));
  EXPECT_FALSE(file_exists(sheet_ + "/spice3file"));
}

// The rules the first faulty sheet does not reach, each with its lines.
TEST_F(KolvCheck, MoreRulesEachWithItsLines) {
  kvfix::SheetDef d;
  d.symbols = symbols();
  // 6: a symbol whose body names its instances; 7: two pins of one name,
  // the second without a type; 8: a pin without a name.
  d.symbols.push_back({lib_ + "/res/symbol.tm_1",
                       {{"INST", "U"}},
                       {{-10000, 0}},
                       {{{"PIN", "1"}, {"PINTYPE", "IN"}}}});
  d.symbols.push_back({lib_ + "/res/symbol.tm_1",
                       {},
                       {{-10000, 0}, {10000, 0}},
                       {{{"PIN", "1"}, {"PINTYPE", "IN"}}, {{"PIN", "1"}}}});
  d.symbols.push_back({lib_ + "/res/symbol.tm_1", {}, {{-10000, 0}}, {{{"PINTYPE", "IN"}}}});
  d.insts = {
      {0, {100000, 50000}, 0, false, {{"INST", "A1"}, {"INST", "A2"}}},               // 0: I4
      {6, {200000, 50000}},                                                           // 1: I7
      {6, {300000, 50000}, 0, false, {{"INST", "C1"}}},                               // 2: I8
      {0, {100000, 100000}, 0, false, {{"CLASS", "amp"}}},                            // 3: I13
      {0, {200000, 100000}, 0, false, {{"INST", "E1"}}, {{{"PINTYPE", "OUT"}}}},      // 4: P1
      {7, {300000, 100000}, 0, false, {{"INST", "F1"}}},                              // 5: I10, P6
      {8, {100000, 150000}, 0, false, {{"INST", "G1"}}},                              // 6: P7
      {0, {200000, 150000}, 0, false, {{"INST", "H1"}}, {{{"X", "a"}, {"x", "b"}}}},  // 7: P8
      {1, {50000, 200000}, 0, false, {}, {{{"NET", "A"}}}},                           // 8, 9: S2
      {1, {50000, 250000}, 0, false, {}, {{{"NET", "B"}}}},
  };
  d.nets = {{{{pin(8, 0), pin(9, 0)}}, {}}};
  d.frames = {
      {{5000, 5000}, {100000, 100000}, {{"FREXP", "top"}, {"FREXP", "again"}}},  // F1
      {{110000, 5000}, {200000, 100000}, {{"FREXP", "top"}, {"TITLE", "a"}, {"title", "b"}}}};
  kvfix::build(sheet_, d);
  run(sheet_, "CHEck SHEet\nQUIT\n");
  const std::string j = journal_from(sheet_, "CHEck SHEet\n");
  for (const char* line : {
           "# !! Error : more than 1 property \"INST\" on the body : \n## !! : I_",
           "# !! Warning : property \"INST\" found on symbol: \n## !! : S_",
           "# !! Warning : no property \"INST\" found on the component : \n## !! : I_",
           "# !! found property \"CLASS\" instead : \"amp\" \n",
           "# !! Error : more than 1 property \"PINTYPE\" on the pin : \n## !! : P_",
           "# !! Error : pin with same name on the Instance :\n## !! : I_",
           "#    Pin with same name : \"1\" \n",
           "# !! Warning : no property \"PINTYPE\" found on the pin : \n## !! : P_",
           "# !! Error : no property \"PIN\" found on the pin : \n## !! : P_",
           "# !! Error : properties with same name on the pin :\n## !! : P_",
           "#    properties with same name : \"X\" \n",
           "# !! Error : 2 Different PORTs on N_",
           "\"A\" \"B\" \n",
           "# !! Error : more than 1 property \"FREXP\" on the frame : \n## !! : F_",
           "# !! Error : properties with same name on the frame :\n## !! : F_",
           "#    properties with same name : \"TITLE\" \n",
           "# !! Warning : Frame with same name  : \"top\" \n",
           "# CHEck  SHEet > nb_errors   = 12 \n# CHEck  SHEet > nb_warnings = 4 \n",
       })
    EXPECT_NE(j.find(line), std::string::npos) << line << "\n" << j;
  // I4 and I8 (the instance's own INST, then the one on its symbol's body),
  // each with I11 for the body's two INST; the bus check's own line for the
  // pin without a name counts too.
  EXPECT_NE(j.find("# !! Error : more than 1 property \"INST\" on the body : \n## !! : I_"),
            j.rfind("# !! Error : more than 1 property \"INST\" on the body : \n## !! : I_"))
      << j;
}

// The check's repairs and selections are recorded in the undo step that
// is current: UNDO after the check takes back the command before it
// together with them.
TEST_F(KolvCheck, RepairsGoIntoTheCurrentUndoStep) {
  kvfix::SheetDef d;
  d.symbols = symbols();
  d.insts = {{0, {100000, 100000}, 0, false, {{"INST", "R1"}}}};
  d.nets = {{{{pin(0, 1), at(150000, 100000)}}, {}}};
  kvfix::build(sheet_, d);
  run(sheet_, "NET STArt 1 2.5\nNET CONtinue 2 2.5\nCHEck SHEet\nUNDO\nGENerate DATa\nQUIT\n");
  const std::string j = journal_from(sheet_, "NET STArt");
  EXPECT_NE(j.find("# !! No vertex UNDER pin : P_"), std::string::npos) << j;
  const std::string data = read_file(sheet_ + "/sheet_data");
  // The check opens no step of its own: its repair of the pin went into the
  // wire's step, and one UNDO takes back both the wire and the repair (the
  // pin's wire ends on the pin again, not on a vertex).
  EXPECT_EQ(data.find("  1.00 2.50  2.00 2.50\n"), std::string::npos) << data;
  EXPECT_NE(data.find("  1.10 1.00  1.50 1.00\n"), std::string::npos) << data;

  const std::string blank = dir_.path() + "/blank";
  std::filesystem::create_directories(blank);
  run(blank, "NET STArt 1 1\nNET CONtinue 2 1\nCHEck SHEet\nUNDO\nGENerate DATa\nQUIT\n");
  const std::string none = read_file(blank + "/sheet_data");
  EXPECT_EQ(none.find("$SEGMENT_"), std::string::npos) << none;
}

// A clean sheet: no error, the report lists every instance, SAVe writes
// the next version; the exports of the same sheet.
TEST_F(KolvCheck, CleanSheetChecksSavesAndExports) {
  kvfix::build(sheet_, clean());
  run(sheet_,
      "CHEck SHEet\nSAVe\nGENerate DATa\nGENerate DATa x\nGENerate SCRipt\n"
      "GENerate SCRipt X\nGENerate SCRipt KO X\nQUIT\n");
  expect_golden("check_clean.journal", journal_from(sheet_, "CHEck SHEet\n"));
  expect_golden("check_clean.ref", masked(read_file(sheet_ + "/sheet.tm_1.ref")));
  EXPECT_TRUE(file_exists(sheet_ + "/sheet.tm_2"));
  expect_golden("clean.sheet_data", masked(read_file(sheet_ + "/sheet_data")));
  expect_golden("clean.sheet_script", masked(read_file(sheet_ + "/sheet_script")));

  run(sheet_, "GENerate SCRipt br\nGENerate SCRipt mentor\nQUIT\n");
  expect_golden("clean.symbol_script", masked(read_file(sheet_ + "/symbol_script")));
  expect_golden("clean.mentor_script", masked(read_file(sheet_ + "/sheet_script")));
}

// The check reads each symbol's link file once, however many instances use
// the symbol; a symbol saved again between two checks (here by a command the
// editor runs) is out of date for each of its instances at the second.
TEST_F(KolvCheck, EachCheckReadsEverySymbolLinkOnce) {
  kvfix::SheetDef d = clean();
  for (int k = 3; k <= 6; ++k)
    d.insts.push_back({0, {60000 * k, 250000}, 0, false, {{"INST", "R" + std::to_string(k)}}});
  kvfix::build(sheet_, d);
  write_file(bin_ + "/resave", "#!/bin/sh\nprintf '_2        \\n' > '" + lib_ + "/res/symbol.tm'\n",
             true);
  run(sheet_, "CHEck SHEet\nSYSTem resave\nCHEck SHEet\nQUIT\n");
  const std::string j = journal_from(sheet_, "CHEck SHEet\n");
  const size_t second = j.find("SYSTem resave");
  ASSERT_NE(second, std::string::npos) << j;
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  };
  const std::string out_of_date = "# !! Error : Out Of Date  reference for : S_";
  EXPECT_EQ(count(j.substr(0, second), out_of_date), 0) << j;
  EXPECT_EQ(count(j.substr(second), out_of_date), 6) << j;  // R1 to R6
  // Three link files (res, port, gnd) for nine instances, at each check.
  const std::string log = read_file(sheet_ + "/debug_kolv");
  const std::string check = "KV_PROCESS_COMMAND :  cmd :\"CHEck SHEet\"";
  const size_t first_check = log.find(check);
  const size_t second_check = log.find(check, first_check + 1);
  const size_t quit = log.find("KV_PROCESS_COMMAND :  cmd :\"QUIT\"");
  ASSERT_NE(first_check, std::string::npos) << log;
  ASSERT_NE(second_check, std::string::npos) << log;
  ASSERT_NE(quit, std::string::npos) << log;
  const std::string opened = " tm_popen_file  : end : for reading \n";
  EXPECT_EQ(count(log.substr(first_check, second_check - first_check), opened), 3) << log;
  EXPECT_EQ(count(log.substr(second_check, quit - second_check), opened), 3) << log;
}

// The worked example of the symbol script: inputs IN1 and IN2, output Y,
// supply VDD and ground GND.
TEST_F(KolvCheck, SymbolScriptWorkedExample) {
  kvfix::SheetDef d;
  d.symbols = symbols();
  d.insts = {
      {1, {50000, 100000}, 0, false, {}, {{{"NET", "IN1"}}}},
      {1, {50000, 150000}, 0, false, {}, {{{"NET", "IN2"}}}},
      {2, {300000, 100000}, 0, false, {}, {{{"NET", "Y"}}}},
      {1, {50000, 200000}, 0, false, {}, {{{"NET", "VDD"}}}},
      {1, {50000, 250000}, 0, false, {}, {{{"NET", "GND"}}}},
  };
  kvfix::build(sheet_, d);
  run(sheet_, "GENerate SCRipt BR\nQUIT\n");
  const std::string s = read_file(sheet_ + "/symbol_script");
  EXPECT_NE(s.find(" template page   3.60  3.20\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" origin  1.20 1.50 \n"), std::string::npos) << s;
  for (const char* p : {" add pin 1.20 1.50\n", " add pin 1.20 1.70\n", " add pin 2.40 1.60\n",
                        " add pin 1.80 1.10\n", " add pin 1.80 2.10\n"})
    EXPECT_NE(s.find(p), std::string::npos) << p << s;
  EXPECT_NE(s.find(" select area body edit 1.40 1.30 2.20 1.90 \n"), std::string::npos) << s;

  // A sheet directory holding a byte outside ASCII: the symbol editor takes
  // no such property value, so the INST and VALUE lines that would carry the
  // directory are left out, told and counted; the pins are still written.
  const std::string accented = dir_.path() + "/p\xc3\xb6rts";
  kvfix::build(accented, d);
  testsupport::RunResult ra;
  run(accented, "GENerate SCRipt BR\nQUIT\n", &ra);
  const std::string ja = read_file(accented + "/current_session");
  for (const char* name : {"INST", "VALUE"})
    EXPECT_EQ(count(ja, "# !! Error : the script can not carry it whole, left out : property \"" +
                            std::string(name) + "\""),
              1)
        << name << "\n"
        << ja;
  EXPECT_NE(ja.find("# GENerate SCRipt  BRim \n# !! Error during script generation \n"),
            std::string::npos)
      << ja;
  EXPECT_NE(ra.out.find("Execution complete...2 errors, "), std::string::npos) << ra.out;

  // Only supply and ground ports: refused, and the previous script stays
  // as it was.
  kvfix::SheetDef g;
  g.symbols = symbols();
  g.insts = {{1, {50000, 200000}, 0, false, {}, {{{"NET", "vdd"}}}},
             {2, {50000, 250000}, 0, false, {}, {{{"NET", "gnd"}}}}};
  const std::string other = dir_.path() + "/supplies";
  kvfix::build(other, g);
  write_file(other + "/symbol_script", s);
  run(other, "GENerate SCRipt BR\nQUIT\n");
  const std::string j = read_file(other + "/current_session");
  EXPECT_NE(j.find("# !! Error : No Port In or Out found in the sheet ??,may be only Alim (V...) "
                   "or Ground (G...)\n# GENerate SCRipt  BRim \n# !! Error during script "
                   "generation \n"),
            std::string::npos)
      << j;
  EXPECT_EQ(read_file(other + "/symbol_script"), s);
  for (const auto& e : std::filesystem::directory_iterator(other))
    EXPECT_EQ(e.path().filename().string().find(".vlmtmp-"), std::string::npos) << e.path();
}

// PLOt: the named file rendered by hp2xx; the printed form hands the print
// command a unique file under $TMPDIR and removes it after.
TEST_F(KolvCheck, PlotFileRenderedByHp2xx) {
  kvfix::build(sheet_, clean());
  const std::string plt = dir_.file("sheet.plt");
  run(sheet_, "PLOt Norotate " + plt + "\nPLOt\nPLOt Nxx\nPLOt Rot " + dir_.path() +
                  "/none/a.plt\nPLOt a b c\nQUIT\n");
  const std::string j = journal_from(sheet_, "# \"PLOt Norotate");
  expect_golden("plot.journal", j);
  const std::string out = read_file(plt);
  ASSERT_NE(out.find("IN;"), std::string::npos);
  const std::string epilogue = "\x1b%0A\n";
  ASSERT_EQ(out.rfind(epilogue), out.size() - epilogue.size());
  write_file(dir_.file("sheet.hpgl"),
             out.substr(out.find("IN;"), out.size() - epilogue.size() - out.find("IN;")));
  auto r = testsupport::run(
      {"hp2xx", "-q", "-m", "png", "-f", dir_.file("sheet.png"), dir_.file("sheet.hpgl")});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string png = read_file(dir_.file("sheet.png"));
  ASSERT_GT(png.size(), 100u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  if (const char* keep = getenv("VELUMORA_KEEP_PLOT")) write_file(keep, png);

  // The printed copy: one argument, a plot of the same sheet (rotated).
  EXPECT_EQ(read_file(dir_.file("printed.plt.args")), "1\n");
  EXPECT_NE(read_file(dir_.file("printed.plt")).find("IN;"), std::string::npos);
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().rfind("kolvplottemp", 0), std::string::npos) << e.path();

  // A path longer than 99 characters is used whole, never a shorter one.
  const std::string long_plt = dir_.file(std::string(120 - dir_.path().size(), 'p') + ".plt");
  ASSERT_GT(long_plt.size(), 100u);
  run(sheet_, "PLOt Rot " + long_plt + "\nQUIT\n");
  EXPECT_NE(read_file(long_plt).find("IN;"), std::string::npos);
  EXPECT_EQ(read_file(sheet_ + "/current_session").find("Plot Not Possible"), std::string::npos);
  EXPECT_FALSE(file_exists(long_plt.substr(0, 99)));
}

// A refusal that names a long path holds it whole in the journal, closing
// quote included, in both flavours; the history shows its start only. The
// line used to be cut at a record's 199 characters.
TEST_F(KolvCheck, ARefusalNamingALongPathIsJournalledWhole) {
  kvfix::build(sheet_, clean());
  const std::string none = dir_.file("none");
  const std::string path = none + "/" + std::string(180 - none.size() - 5, 'q') + ".plt";
  ASSERT_EQ(path.size(), 180u);
  const std::string line = "# !! Error :  Plot Not Possible in \"" + path + "\" \n";
  ASSERT_GT(line.size(), 200u);
  for (const char* program : {"sheet-editor/kolv", "xlib/kolv"}) {
    run(sheet_, "PLOt Rot " + path + "\nQUIT\n", nullptr, program);
    const std::string j = read_file(sheet_ + "/current_session");
    EXPECT_NE(j.find("\n# PLOt Rot " + path + " \n" + line), std::string::npos) << program << "\n"
                                                                                << j;
  }
}

// PLOt to the printer when no temporary plot file can be had under $TMPDIR
// (a directory that does not exist; one so long that the file opener would
// not take the path): told, counted in the closing summary, nothing printed
// and nothing left behind, and the session goes on, in both flavours.
TEST_F(KolvCheck, PlotWithoutATemporaryFileIsToldAndCounted) {
  kvfix::build(sheet_, clean());
  const std::string long_dir = dir_.file(std::string(190 - dir_.path().size(), 't'));
  ASSERT_EQ(mkdir(long_dir.c_str(), 0700), 0);
  for (const char* program : {"sheet-editor/kolv", "xlib/kolv"})
    for (const std::string& tmp : {dir_.file("none"), long_dir}) {
      tmpdir_ = tmp;
      testsupport::RunResult r;
      run(sheet_, "PLOt\nPLOt Norotate " + dir_.file("named.plt") + "\nQUIT\n", &r, program);
      const std::string j = read_file(sheet_ + "/current_session");
      EXPECT_NE(j.find("# PLOt \n# !! Error :  Plot Not Possible in \""), std::string::npos)
          << program << " " << tmp << "\n"
          << j;
      EXPECT_NE(j.find("\n PLOt Norotate "), std::string::npos) << program << " " << tmp;
      EXPECT_TRUE(file_exists(dir_.file("named.plt"))) << program << " " << tmp;
      EXPECT_NE(r.out.find("Execution complete...1 error, "), std::string::npos)
          << program << " " << tmp << "\n"
          << r.out;
      EXPECT_FALSE(file_exists(dir_.file("printed.plt"))) << program << " " << tmp;
      EXPECT_TRUE(std::filesystem::is_empty(long_dir)) << program << " " << tmp;
      std::filesystem::remove(dir_.file("named.plt"));
    }
}

// PLOt to the printer says it printed only when the print command did: one
// that is not on the search path, ends with a failing status or is killed is
// told after the echo of the command, counted in the closing summary, and
// the temporary plot file is removed all the same, in both flavours.
TEST_F(KolvCheck, APrintCommandThatFailsIsToldAndCounted) {
  kvfix::build(sheet_, clean());
  for (const char* program : {"sheet-editor/kolv", "xlib/kolv"})
    for (const testsupport::PrintFailure& c : testsupport::print_failures()) {
      const std::string trace = std::string(program) + " " + c.told;
      std::filesystem::remove(bin_ + "/lp_vomu");
      if (c.script != nullptr) write_file(bin_ + "/lp_vomu", c.script, true);
      testsupport::RunResult r;
      run(sheet_, "PLOt\nQUIT\n", &r, program);
      const std::string j = read_file(sheet_ + "/current_session");
      EXPECT_NE(j.find("\n# PLOt \n" + c.told), std::string::npos) << trace << j;
      EXPECT_EQ(j.find("\n PLOt \n"), std::string::npos) << trace << j;
      EXPECT_NE(r.out.find("Execution complete...1 error, "), std::string::npos) << trace << r.out;
      for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().rfind("kolvplottemp", 0), std::string::npos)
            << trace << e.path();
    }
}

// GIVe: the names of selected nets and the currents of selected pins. The
// selection comes from the wiring tests' procedure that selects the ends at
// a point: a vertex of the ground net away from any pin probes that net as
// node 0; a pin of R1 with its vertex probes the current of R1 only.
TEST_F(KolvCheck, ProbeRequestOfTheSelection) {
  kvfix::build(sheet_, clean());
  const std::string got =
      run(sheet_,
          "CHEck SHEet\nDODIRectbin kv_select_ends_at 1.5 0.9\n"
          "DODIRectbin kv_select_ends_at 1.1 1\nGIVe\nGIVe db\nGIVe a b\nQUIT\n");
  EXPECT_EQ(got, "plot 0 I(R1) \nplot db(0) db(I(R1)) \n quit force \n");
  const std::string j = journal_from(sheet_, "GIVe\n");
  EXPECT_NE(j.find(" GIVE \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" GIVE db \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# GIVE a b \n# !! Error : parameter number invalid ? \n"), std::string::npos)
      << j;
}

// The sheet script of a drawn sheet replayed with DO into an empty sheet
// gives the same data dump (the wiring part: the commands that place
// instances and properties come with their own handlers).
TEST_F(KolvCheck, SheetScriptReplaysTheWiring) {
  std::filesystem::create_directories(sheet_);
  // Net properties whose values a user typed quoted (blanks and a comma
  // inside) come back with the same value, quotes and all.
  run(sheet_,
      "TEMPlate NET 2\nNET STArt 1 1\nNET CONtinue 2 1\nNET CONtinue 2 2\nTEMPlate NET 1\n"
      "NET STArt 1.5 1\nNET CONtinue 1.5 0.5\nNET STArt 3 2\nNET CONtinue 3.5 2\n"
      "OWNer Net\nSELect AREa VErtex Edit 2.9 1.9 3.1 2.1\nBASEpoint Edit 3 2\n"
      "ADD PROperty NOTE 'two words' 3.1 2.1\nADD PROperty REF \"a, b\" 3.1 2.2\n"
      "ADD PROperty PLAIN one 3.1 2.3\n"
      "GENerate SCRipt KO\nGENerate DATa\nQUIT\n");
  const std::string first = read_file(sheet_ + "/sheet_data");
  const std::string copy = dir_.path() + "/copy";
  std::filesystem::create_directories(copy);
  std::filesystem::copy_file(sheet_ + "/sheet_script", dir_.file("replay.cmd"));
  run(copy, "DO " + dir_.file("replay.cmd") + "\nGENerate DATa\nQUIT\n");
  const std::string second = read_file(copy + "/sheet_data");
  ASSERT_NE(first.find("$SEGMENT_"), std::string::npos) << first;
  for (const char* v : {"\"'two words'\"", "\"\"a, b\"\"", "\"one\""})
    EXPECT_NE(first.find(v), std::string::npos) << v << first;
  // Ids differ (the replay's sheet took more objects on the way); the
  // objects and their places do not.
  const std::regex ids("(\\$[A-Z_]+_)[0-9]+");
  EXPECT_EQ(std::regex_replace(replace_all(first, sheet_, "@SHEET@"), ids, "$1#"),
            std::regex_replace(replace_all(second, copy, "@SHEET@"), ids, "$1#"));
}

// Values in a saved sheet are design data, and a sheet may come from a
// colleague. The sheet script carries each property value that a DO of it
// in a fresh kolv of either flavour gives back byte for byte, and leaves out
// every other with a line naming it, counted in the closing summary; the
// same for a symbol directory, and for the port names of the symbol script
// that brim (both flavours) gives back. No shell command of a value runs.
TEST_F(KolvCheck, ScriptsCarryEveryValueWholeOrLeaveItOut) {
  struct value_case {
    std::string value;
    bool kolv, brim;  // given back by the sheet editor, by the symbol editor
  };
  const std::string shell = "x;!touch FILE #";
  const std::vector<value_case> cases = {
      {"plain", true, true},
      {";", false, false},
      {"!touch", true, true},
      {"$VAR1", false, false},
      {"$arg1", false, false},
      {"#", true, true},
      {"'", false, false},
      {"\"", false, false},
      {"it's", true, true},
      {"a\"b", true, true},
      {"a b", false, false},
      {shell, false, false},
      {"'" + shell + "'", true, true},
      {"\"" + shell + "\"", false, true},
      {"a';'b", true, true},
  };
  const std::string touched = dir_.file("FILE");
  auto left_out = [](const std::string& name, const std::string& value) {
    return "# !! Error : the script can not carry it whole, left out : property \"" + name +
           "\" value \"" + value + "\" of ";
  };
  auto errors = [](int n) { return "Execution complete..." + std::to_string(n) + " errors, "; };

  // A symbol drawn by brim, placed by kolv with one body property a value
  // (a placeholder of the same length), saved; the values are then edited
  // into the saved sheet.
  const std::string symbol = dir_.file("rsym");
  std::filesystem::create_directories(symbol);
  write_file(dir_.file("bye.cmd"), "bye\n");
  testsupport::RunOptions o;
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.env["PATH"] = testsupport::path_with({});
  o.env["TMPDIR"] = dir_.path();
  o.cwd = dir_.path();
  o.timeout_seconds = 300;
  testsupport::run({testsupport::built_program("symbol-editor/brim"), symbol, dir_.file("bye.cmd")},
                   o);
  std::filesystem::create_directories(sheet_);
  std::string place = "ACTivate SYMbol " + symbol +
                      "\nINStantiate SYMbol 2 2\nSELect AREa INst Edit 0.5 0.5 7 5\nOWNer Body\n";
  auto placeholder = [](size_t k, size_t length) {
    return length == 1
               ? std::string(1, "KLMNOPWXYZ"[k % 10])
               : "Q" + std::string(1, static_cast<char>('a' + k)) + std::string(length - 2, 'z');
  };
  for (size_t k = 0; k < cases.size(); ++k)
    place += "ADD PROperty V" + std::to_string(k) + " " + placeholder(k, cases[k].value.size()) +
             " 2.1 2.1\n";
  run(sheet_, place + "SAVe\nQUIT\n");
  std::string data = read_file(sheet_ + "/sheet.tm_1");
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string len(1, static_cast<char>(cases[k].value.size()));
    const std::string from = std::string("\0\0\0", 3) + len + placeholder(k, cases[k].value.size());
    ASSERT_EQ(count(data, from), 1) << cases[k].value;
    data.replace(data.find(from), from.size(), std::string("\0\0\0", 3) + len + cases[k].value);
  }
  write_file(sheet_ + "/sheet.tm_1", data);

  testsupport::RunResult r;
  run(sheet_, "GENerate SCRipt KO\nQUIT\n", &r);
  const std::string j = read_file(sheet_ + "/current_session");
  int refused = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(count(j, left_out("V" + std::to_string(k), cases[k].value) + "instance "),
              cases[k].kolv ? 0 : 1)
        << cases[k].value << "\n"
        << j;
    refused += cases[k].kolv ? 0 : 1;
  }
  EXPECT_NE(j.find("# GENerate SCRipt  KOlv \n# !! Error during script generation \n"),
            std::string::npos)
      << j;
  EXPECT_NE(r.out.find(errors(refused)), std::string::npos) << r.out;

  // A fresh kolv of each flavour runs the sheet script: each value carried
  // comes back whole, the others are not there.
  const std::string script = dir_.file("hostile.sheet_script");
  std::filesystem::copy_file(sheet_ + "/sheet_script", script);
  for (const char* program : {"sheet-editor/kolv", "xlib/kolv"}) {
    const std::string copy = dir_.file(std::string("copy-") + (program[0] == 'x' ? "x" : "m"));
    std::filesystem::create_directories(copy);
    run(copy, "DO " + script + "\nLIST OBJ\nQUIT\n", nullptr, program);
    const std::string objects = read_file(copy + "/list_obj_file");
    ASSERT_NE(objects.find(" name  : \"V0\"\n"), std::string::npos)
        << program << "\n"
        << read_file(copy + "/current_session");
    for (size_t k = 0; k < cases.size(); ++k) {
      const std::string name = " name  : \"V" + std::to_string(k) + "\"\n";
      EXPECT_EQ(count(objects, name + " value : \"" + cases[k].value + "\"\n"),
                cases[k].kolv ? 1 : 0)
          << program << " " << cases[k].value;
      EXPECT_EQ(count(objects, name), cases[k].kolv ? 1 : 0) << program << " " << cases[k].value;
    }
    EXPECT_FALSE(file_exists(touched)) << program;
  }

  // A sheet whose ports are named by the values, and an instance of a
  // symbol in a directory whose name a ";" would cut.
  const std::string hostile_dir = lib_ + "/s;!>FILE";
  kvfix::make_link(hostile_dir, 1);
  kvfix::SheetDef d;
  d.symbols = symbols();
  d.symbols.push_back({hostile_dir + "/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "1"}}}});
  for (size_t k = 0; k < cases.size(); ++k)
    d.insts.push_back({1,
                       {50000, static_cast<INTEGER32>(20000 + 15000 * k)},
                       0,
                       false,
                       {},
                       {{{"NET", cases[k].value}}}});
  d.insts.push_back({2, {300000, 100000}, 0, false, {}, {{{"NET", "OUT"}}}});
  d.insts.push_back({6, {300000, 250000}});
  const std::string ports = dir_.file("ports");
  kvfix::build(ports, d);
  run(ports, "GENerate SCRipt KO\nGENerate SCRipt BR\nQUIT\n", &r);
  const std::string jp = read_file(ports + "/current_session");
  refused = 1;
  EXPECT_EQ(count(jp, "# !! Error : the script can not carry it whole, left out : symbol \"" +
                          hostile_dir + "\" of instance "),
            1)
      << jp;
  for (const value_case& c : cases) {
    EXPECT_EQ(count(jp, left_out("NET", c.value) + "a pin of instance "), c.kolv ? 0 : 1)
        << c.value << "\n"
        << jp;
    EXPECT_EQ(count(jp, left_out("PIN", c.value) + "port instance "), c.brim ? 0 : 1)
        << c.value << "\n"
        << jp;
    refused += (c.kolv ? 0 : 1) + (c.brim ? 0 : 1);
  }
  EXPECT_NE(jp.find("# GENerate SCRipt  BRim \n# !! Error during script generation \n"),
            std::string::npos)
      << jp;
  EXPECT_NE(r.out.find(errors(refused)), std::string::npos) << r.out;

  // brim of each flavour runs the symbol script: each port name carried is
  // a PIN value, whole (the Xlib flavour, which has no TEMplate PAge, keeps
  // the new symbol's pin and gives its "pin" property the first value).
  const std::string symbol_script = dir_.file("hostile.symbol_script");
  std::filesystem::copy_file(ports + "/symbol_script", symbol_script);
  write_file(dir_.file("brim.cmd"), "do " + symbol_script + "\nlist obj\nquit\n");
  for (const char* program : {"symbol-editor/brim", "symbol-editor/tests/xbrim_driver"}) {
    const std::string sym = dir_.file(std::string("sym-") + (program[14] == 'b' ? "m" : "x"));
    std::filesystem::create_directories(sym);
    testsupport::run({testsupport::built_program(program), sym, dir_.file("brim.cmd")}, o);
    const std::string objects = read_file(sym + "/list_obj_file");
    ASSERT_NE(objects.find(" value : \"OUT\"\n"), std::string::npos)
        << program << "\n"
        << read_file(sym + "/current_session");
    for (const value_case& c : cases) {
      const std::string value = "\"\n value : \"" + c.value + "\"\n";
      EXPECT_EQ(count(objects, " name  : \"PIN" + value) + count(objects, " name  : \"pin" + value),
                c.brim ? 1 : 0)
          << program << " " << c.value;
    }
    EXPECT_FALSE(file_exists(touched)) << program;
  }
}

// GIVe's names and currents: a net's NET value, a second net of the same
// value named after the first, a net without NET as N_ and its id; the pin
// currents of a MOS instance by its PIN letters; the IMAC of a
// subcircuit's pin, unquoted, with "*" standing for the name after its X.
// Each wire is drawn in two collinear pieces, which the check straightens
// into one: its ends are selected where the pieces began and ended.
TEST_F(KolvCheck, ProbeNamesAndCurrents) {
  kvfix::SheetDef d;
  d.symbols = {
      {lib_ + "/res/symbol.tm_1",
       {},
       {{-10000, 0}, {10000, 0}, {0, 10000}},
       {{{"PIN", "D"}}, {{"PIN", "G"}}, {{"PIN", "S"}}}},
      {lib_ + "/res/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "P"}, {"IMAC", "\"i(v.x*.vs)\""}}}},
  };
  d.insts = {{0, {100000, 100000}, 0, false, {{"INST", "M1"}}},
             {1, {200000, 100000}, 0, false, {{"INST", "X7"}}}};
  auto wire = [](INTEGER32 y, std::vector<Prop> props) {
    return kvfix::NetDef({{at(50000, y), at(70000, y)}, {at(70000, y), at(90000, y)}},
                         std::move(props));
  };
  d.nets = {wire(50000, {{"NET", "OUT"}}), wire(200000, {{"NET", "out"}}), wire(250000, {})};
  kvfix::build(sheet_, d);
  const std::string got =
      run(sheet_,
          "CHEck SHEet\nDODIRectbin kv_select_ends_at 0.9 0.5\n"
          "DODIRectbin kv_select_ends_at 0.9 2\nDODIRectbin kv_select_ends_at 0.9 2.5\n"
          "DODIRectbin kv_select_ends_at 0.9 1\nDODIRectbin kv_select_ends_at 1.1 1\n"
          "DODIRectbin kv_select_ends_at 1.9 1\nGIVe\nQUIT\n");
  const std::regex request(
      "plot OUT OUT N_[0-9]+ ID\\(M1\\) IG\\(M1\\) i\\(v\\.x7\\.vs\\) \n quit force \n");
  EXPECT_TRUE(std::regex_match(got, request)) << got;
}

// A subcircuit's IMAC expansion is a probe of at most 199 characters: at
// the limit it is sent whole; one more and the pin gives no probe, with a
// warning, instead of sending the cut name of another probe. The other
// probes of the request are sent.
TEST_F(KolvCheck, ImacProbesLongerThanARecordAreLeftOutWithAWarning) {
  const std::string inst = "X" + std::string(94, 'a');  // "*" stands for its 94 a's
  struct Case {
    std::string imac;
    bool sent;
  } cases[] = {{"ab**" + std::string(8, 'c'), true},           // 198 characters
               {"ab**" + std::string(9, 'c'), true},           // 199
               {"ab**" + std::string(10, 'c'), false},         // 200
               {"\"**" + std::string(11, 'c') + "\"", true}};  // 199 once unquoted
  // The Xlib flavour's quit sends nothing to the simulator.
  const std::pair<const char*, const char*> flavours[] = {{"sheet-editor/kolv", " quit force \n"},
                                                          {"xlib/kolv", ""}};
  for (const auto& [program, quit] : flavours)
    for (const Case& c : cases) {
      std::string probe = c.imac;
      if (probe.front() == '"') probe = probe.substr(1, probe.size() - 2);
      probe.replace(probe.find("**"), 2, std::string(188, 'a'));
      const std::string sheet =
          sheet_ + std::to_string(c.imac.size()) + (std::string(quit).empty() ? "x" : "m");
      kvfix::SheetDef d;
      d.symbols = {
          {lib_ + "/res/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "P"}, {"IMAC", c.imac}}}},
          {lib_ + "/res/symbol.tm_1", {}, {{-10000, 0}}, {{{"PIN", "P"}}}}};
      d.insts = {{0, {200000, 100000}, 0, false, {{"INST", inst}}},
                 {1, {300000, 100000}, 0, false, {{"INST", "R3"}}}};
      kvfix::build(sheet, d);
      const std::string got = run(sheet,
                                  "DODIRectbin kv_select_ends_at 1.9 1\n"
                                  "DODIRectbin kv_select_ends_at 2.9 1\nGIVe\nQUIT\n",
                                  nullptr, program);
      const std::string j = journal_from(sheet, "GIVe\n");
      const std::string warning =
          "# !! Warning : IMAC probe longer than 199 characters on selected pin of INSTance '";
      if (c.sent) {
        EXPECT_EQ(got, "plot " + probe + " I(R3) \n" + quit) << program << " " << c.imac;
        EXPECT_EQ(j.find(warning), std::string::npos) << j;
      } else {
        EXPECT_EQ(got, std::string("plot I(R3) \n") + quit) << program << " " << c.imac;
        EXPECT_NE(j.find(warning), std::string::npos) << j;
      }
    }
}

// The report and the exports of a sheet with a long path are written under
// their whole names or refused, never under a cut name elsewhere; the
// journal of a directory whose journal path would not fit is refused at
// start. The closing summary counts the warnings of the last check.
TEST_F(KolvCheck, LongSheetPathsAreUsedWholeOrRefused) {
  // A sheet directory of `length` characters, in a folder of its own.
  auto sheet_of = [&](const std::string& folder, size_t length) {
    const std::string parent = dir_.path() + "/" + folder;
    std::string d = parent + "/";
    d += std::string(length - d.size(), 'e');
    std::filesystem::create_directories(d);
    return d;
  };
  const std::string cmds =
      "ADD FRAme 1 1 2 2\nADD FRAme 3 3 4 4\nADD FRAme 1 3 2 4\nCHEck SHEet\nGENerate DATa\n"
      "GENerate SCRipt\nGENerate SCRipt M\nQUIT\n";
  struct Case {
    size_t length;
    bool written;
  } cases[] = {{150, true}, {183, false}};
  for (const Case& c : cases) {
    const std::string folder = "long" + std::to_string(c.length);
    const std::string sheet = sheet_of(folder, c.length);
    testsupport::RunResult r;
    run(sheet, cmds, &r);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/" + folder))
      EXPECT_EQ(e.path().string(), sheet) << "written beside the sheet: " << e.path();
    const std::string j = read_file(sheet + "/current_session");
    for (const char* name : {"/sheet.tm_1.ref", "/sheet_data", "/sheet_script"})
      EXPECT_EQ(file_exists(sheet + name), c.written) << c.length << name;
    if (c.written) {
      EXPECT_NE(j.find(" GENerate DATa \n"), std::string::npos) << j;
      EXPECT_NE(r.out.find("0 error, 2 warnings --\n"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(j.find("# CHEck  SHEet  \n !! impossible to open : \n"), std::string::npos) << j;
      EXPECT_NE(j.find("# GENerate DATa \n# !! Error during Data generation \n"), std::string::npos)
          << j;
      EXPECT_NE(j.find("# GENerate SCRipt  Mentor \n# !! Error during script generation \n"),
                std::string::npos)
          << j;
    }
  }
  // A journal path over 199 characters: the start refuses, names the
  // directory and ends with a failing status.
  const std::string sheet = sheet_of("longest", 190);
  testsupport::RunResult r;
  run(sheet, "QUIT\n", &r);
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("impossible to open current_session_file"), std::string::npos) << r.out;
  for (const auto& e : std::filesystem::directory_iterator(sheet))
    EXPECT_EQ(e.path().filename().string().rfind("current_sess", 0), std::string::npos) << e.path();
}

// Reports and exports are never written through a symbolic link: each is
// refused, the file the link names stays as it was, and a check that could
// not write its report leaves the sheet unchecked, so SAVe refuses it. An
// export that cannot be written (a link, a full disk) is named in the
// history and counted in the closing summary.
TEST_F(KolvCheck, LinkedOutputsAreRefusedAndTheSheetStaysUnchecked) {
  kvfix::build(sheet_, clean());
  const std::string kept = dir_.file("kept.txt");
  write_file(kept, "the user's own file\n");
  for (const char* name : {"/sheet.tm_1.ref", "/sheet_data", "/sheet_script", "/symbol_script"})
    ASSERT_EQ(symlink(kept.c_str(), (sheet_ + name).c_str()), 0) << name;
  testsupport::RunResult r;
  run(sheet_, "CHEck SHEet\nSAVe\nGENerate DATa\nGENerate SCRipt\nGENerate SCRipt BR\nQUIT\n", &r);
  EXPECT_EQ(read_file(kept), "the user's own file\n");
  EXPECT_FALSE(file_exists(sheet_ + "/sheet.tm_2"));
  const std::string j = journal_from(sheet_, "CHEck SHEet\n");
  const std::string data = "# !! impossible to write : \"@DIR@/sheet/sheet_data\" \n";
  const std::string script = "# !! impossible to write : \"@DIR@/sheet/sheet_script\" \n";
  const std::string symbol = "# !! impossible to write : \"@DIR@/sheet/symbol_script\" \n";
  const std::string refusals[] = {
      std::string("# CHEck  SHEet  \n !! impossible to open : \n"),
      std::string("# SAVE \n# !! 1 Error has been found  ...  \n"),
      data + "# GENerate DATa \n# !! Error during Data generation \n",
      script + "# GENerate SCRipt  KOlv \n# !! Error during script generation \n",
      symbol + "# GENerate SCRipt  BRim \n# !! Error during script generation \n",
  };
  for (const std::string& line : refusals)
    EXPECT_NE(j.find(line), std::string::npos) << line << "\n" << j;
  // Each refused report (CHEck SHEet's and the one of the check SAVe runs)
  // and each of the three exports counts one: the later check keeps the
  // earlier failure.
  size_t refused = 0;
  for (size_t p = j.find(" !! impossible to open : \n"); p != std::string::npos;
       p = j.find(" !! impossible to open : \n", p + 1))
    ++refused;
  EXPECT_EQ(refused, 2u) << j;
  EXPECT_NE(r.out.find("5 errors, "), std::string::npos) << r.out;

  // A named pipe without a reader, a file no one may write or a device node
  // at each report and export: refused the same, without waiting on the
  // pipe or writing over the protection, and what was there stays.
  for (const char* kind : {"named pipe", "protected file", "device"}) {
    SCOPED_TRACE(kind);
    for (const char* name : {"/sheet.tm_1.ref", "/sheet_data", "/sheet_script", "/symbol_script"}) {
      const std::string at = sheet_ + name;
      unlink(at.c_str());
      const bool planted = testsupport::plant_obstacle(at, kind, "", "the user's own file\n");
      if (!planted && std::string(kind) == "device") GTEST_SKIP() << "no device";
      ASSERT_TRUE(planted);
    }
    run(sheet_, "CHEck SHEet\nSAVe\nGENerate DATa\nGENerate SCRipt\nGENerate SCRipt BR\nQUIT\n",
        &r);
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(file_exists(sheet_ + "/sheet.tm_2"));
    const std::string j2 = journal_from(sheet_, "CHEck SHEet\n");
    for (const std::string& line : refusals)
      EXPECT_NE(j2.find(line), std::string::npos) << line << "\n" << j2;
    EXPECT_NE(r.out.find("5 errors, "), std::string::npos) << r.out;
    if (std::string(kind) == "protected file") {
      for (const char* name : {"/sheet_data", "/sheet_script", "/symbol_script"})
        EXPECT_EQ(read_file(sheet_ + name), "the user's own file\n") << name;
    }
  }
}

// The Mentor form's coordinates: origin at the page's centre, y reversed;
// the turn and flip lines of each rotation.
TEST_F(KolvCheck, MentorTransforms) {
  struct Case {
    tm_pointreal_t at;
    int rotate;
    bool flip;
    const char* lines;
  } cases[] = {
      {{200000, 150000}, 0, false, " MOVE  0.0 0.0 \n"},
      {{100000, 200000}, 3, false, " ROTATE  -90 \n MOVE  -1.00 -0.50 \n"},
      {{300000, 50000}, 2, true, " ROTATE  180 \n Flip Vertical \n MOVE  1.00 1.00 \n"},
      {{250000, 250000}, 1, true, " ROTATE  90 \n Flip Vertical  \n MOVE  0.50 -1.00 \n"},
  };
  kvfix::SheetDef d;
  d.symbols = symbols();
  for (const Case& c : cases) d.insts.push_back({0, c.at, c.rotate, c.flip});
  kvfix::build(sheet_, d);
  run(sheet_, "GENerate SCRipt M\nQUIT\n");
  const std::string m = read_file(sheet_ + "/sheet_script");
  for (const Case& c : cases)
    EXPECT_NE(m.find(std::string(",Edit\n") + c.lines), std::string::npos) << c.lines << m;
  // The last page line: the sheet's page plus 0.40 each way.
  EXPECT_NE(m.find(" TEMPlate PAGe   4.40  3.40  0.1 Inches \n#  SCRIPT END : OK \n"),
            std::string::npos)
      << m;
}

}  // namespace
