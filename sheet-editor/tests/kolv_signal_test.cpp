// kolv ended by a signal in the middle of each command that writes a file:
// a sheet large enough that the write lasts, the program stopped as soon as
// the output's temporary file appears, then signalled. Whichever way the
// race goes, no temporary file is left and the output holds the previous
// file or the new one whole; each row tells whether the signal landed
// during the write, and fails when it never did.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "kolv_sheet_fixture.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::write_file;

// A sheet of `n` small two-pin instances in rows, each pin on a stub net of
// its own.
kvfix::SheetDef large_sheet(const std::string& lib, int n) {
  kvfix::SheetDef d;
  d.symbols = {{lib + "/res/symbol.tm_1",
                {{"MODEL", "res"}},
                {{-1500, 0}, {1500, 0}},
                {{{"PIN", "1"}, {"PINTYPE", "ANALOG"}}, {{"PIN", "2"}, {"PINTYPE", "ANALOG"}}}}};
  for (int k = 0; k < n; ++k) {
    const tm_pointreal_t at{10000 + (k % 75) * 5000, 10000 + (k / 75) * 5000};
    d.insts.push_back({0, at, 0, false, {{"INST", "R" + std::to_string(k + 1)}}});
  }
  return d;
}

class KolvSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    fs::create_directories(dir_.file("root/kolv"));
    fs::create_directories(dir_.file("bin"));
    fs::create_directories(dir_.file("tmp"));
    // The print command: reads the file it is given.
    write_file(dir_.file("bin/lp_vomu"), "#!/bin/sh\ncat \"$1\" > /dev/null\n", true);
    kvfix::make_link(dir_.file("lib/res"), 1);
    kvfix::build(dir_.file("pristine"), large_sheet(dir_.file("lib"), 1500));
  }

  // The sheet as built, with each of `previous` holding an earlier output.
  void fresh_sheet(const std::vector<std::string>& previous) {
    fs::remove_all(sheet());
    fs::copy(dir_.file("pristine"), sheet(), fs::copy_options::recursive);
    for (const std::string& f : previous)
      if (!fs::exists(f)) write_file(f, "an earlier output\n");
  }

  std::string sheet() const { return dir_.file("sheet"); }

  testsupport::RunOptions options() const {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.env["TMPDIR"] = dir_.file("tmp");
    o.env["PATH"] = testsupport::path_with({dir_.file("bin")});
    o.cwd = dir_.path();
    o.timeout_seconds = 300;
    return o;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-signal"};
};

// Every writing command of kolv, in both flavours: the reference report of
// CHEck SHEet, the plot file of PLOt (named, or handed to the print command
// from $TMPDIR), the dumps of GENerate DATa and LIST OBJ, the sheet script,
// and the new version BYE saves (the sheet's errors refuse SAVe; the link
// file names the previous version until the new one is whole).
TEST_F(KolvSignal, NoTemporaryIsLeftAndThePreviousOutputStays) {
  struct Row {
    const char* what;
    const char* command;
    const char* marker;
    int signal;
    std::vector<std::string> outputs;  // in the sheet directory
    bool in_tmp;                       // the temporary is made under $TMPDIR
  };
  const std::vector<Row> rows = {
      {"CHEck SHEet", "CHEck SHEet", "sheet.tm_1.ref.vlmtmp-", SIGTERM, {"sheet.tm_1.ref"}, false},
      {"PLOt to a file",
       "PLOt Rot @S/sheet.plt",
       "sheet.plt.vlmtmp-",
       SIGHUP,
       {"sheet.plt"},
       false},
      {"PLOt to the printer", "PLOt", ".vlmtmp-", SIGHUP, {}, true},
      {"GENerate DATa", "GENerate DATa", "sheet_data.vlmtmp-", SIGHUP, {"sheet_data"}, false},
      {"GENerate SCRipt",
       "GENerate SCRipt KO",
       "sheet_script.vlmtmp-",
       SIGINT,
       {"sheet_script"},
       false},
      {"LIST OBJ", "LIST OBJ", "list_obj_file.vlmtmp-", SIGQUIT, {"list_obj_file"}, false},
      {"BYE", "BYE", "sheet.tm_2.vlmtmp-", SIGTERM, {"sheet.tm"}, false},
  };
  for (const std::string& program : testsupport::flavours("sheet-editor/kolv", "xlib/kolv")) {
    for (const Row& row : rows) {
      std::string command = row.command;
      if (const size_t at = command.find("@S"); at != std::string::npos)
        command.replace(at, 2, sheet());
      write_file(dir_.file("cmds.cmd"), command + "\nQUIT\n");
      testsupport::SignalRow r;
      r.what = program + " " + row.what;
      r.argv = {testsupport::built_program(program), sheet(), dir_.file("cmds.cmd")};
      r.dirs = {row.in_tmp ? dir_.file("tmp") : sheet()};
      r.marker = row.marker;
      r.signal = row.signal;
      for (const std::string& o : row.outputs) r.outputs.push_back(sheet() + "/" + o);
      r.leftovers = {"kolvplottemp"};
      testsupport::expect_outputs_survive_signal(r, options(), [&] { fresh_sheet(r.outputs); });
    }
  }
}

}  // namespace
