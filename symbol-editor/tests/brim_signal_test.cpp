// brim ended by a signal in the middle of each command that writes a file:
// a symbol large enough that the write lasts, the program stopped as soon
// as the output's temporary file appears, then signalled. Whichever way the
// race goes, no temporary file is left and the output holds the previous
// file or the new one whole; each row tells whether the signal landed
// during the write, and fails when it never did.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "brim_test_util.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::write_file;

class BrimSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    fs::create_directories(dir_.file("bin"));
    fs::create_directories(dir_.file("tmp"));
    fs::create_directories(dir_.file("pristine/sym"));
    // The print command: reads the file it is given.
    write_file(dir_.file("bin/lp_vomu"), "#!/bin/sh\ncat \"$1\" > /dev/null\n", true);
    // The symbol: many short lines and pins without their properties,
    // drawn with the display off and saved.
    std::string make = "display off\n";
    char line[96];
    for (int k = 0; k < 1500; ++k) {
      const double x = 1 + (k % 60) * 0.05, y = 1 + (k / 60) * 0.05;
      snprintf(line, sizeof line, "line start %.2f %.2f; line continue %.2f %.2f\n", x, y, x + 0.03,
               y + 0.03);
      make += line;
    }
    for (int k = 0; k < 300; ++k) {
      snprintf(line, sizeof line, "add pin %.2f %.2f\n", 0.5, 1 + k * 0.01);
      make += line;
    }
    const auto made = brimtest::run_brim(xvfb_, dir_.file("pristine"), "sym", make + "bye\n");
    ASSERT_TRUE(testsupport::file_exists(dir_.file("pristine/sym/symbol.tm_1"))) << made.result.out;
  }

  // The symbol as made, with each of `previous` holding an earlier output.
  void fresh_symbol(const std::vector<std::string>& previous) {
    fs::remove_all(symbol());
    fs::copy(dir_.file("pristine/sym"), symbol(), fs::copy_options::recursive);
    for (const std::string& f : previous)
      if (!fs::exists(f)) write_file(f, "an earlier output\n");
  }

  std::string symbol() const { return dir_.file("sym"); }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"brim-signal"};
};

// Every writing command of brim: the reference report of CHEck SYMbol, the
// dumps of GENerate DATa and LIST OBJ, the symbol script, the plot file of
// PLOt (named, or handed to the print command from $TMPDIR), and the new
// version BYE saves (the link file names the previous one until the new
// one is whole).
TEST_F(BrimSignal, NoTemporaryIsLeftAndThePreviousOutputStays) {
  struct Row {
    const char* command;
    const char* marker;
    int signal;
    std::vector<std::string> outputs;  // in the symbol directory
    bool in_tmp;                       // the temporary is made under $TMPDIR
  };
  const std::vector<Row> rows = {
      {"check symbol", "symbol.tm_1.ref.vlmtmp-", SIGTERM, {"symbol.tm_1.ref"}, false},
      {"generate data", "symbol_data.vlmtmp-", SIGHUP, {"symbol_data"}, false},
      {"generate script", "symbol_script.vlmtmp-", SIGINT, {"symbol_script"}, false},
      {"plot rot @S/sym.plt", "sym.plt.vlmtmp-", SIGHUP, {"sym.plt"}, false},
      {"plot", ".vlmtmp-", SIGHUP, {}, true},
      {"list obj", "list_obj_file.vlmtmp-", SIGQUIT, {"list_obj_file"}, false},
      {"bye", "symbol.tm_2.vlmtmp-", SIGTERM, {"symbol.tm"}, false},
  };
  testsupport::RunOptions o;
  o.cwd = dir_.path();
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.env["PATH"] = testsupport::path_with({dir_.file("bin")});
  o.env["TMPDIR"] = dir_.file("tmp");
  o.timeout_seconds = 300;
  for (const Row& row : rows) {
    std::string command = row.command;
    if (const size_t at = command.find("@S"); at != std::string::npos)
      command.replace(at, 2, symbol());
    write_file(dir_.file("cmdfile"), command + "\nquit\n");
    testsupport::SignalRow r;
    r.what = std::string("brim ") + row.command;
    r.argv = {brimtest::brim_path(), "sym", "cmdfile"};
    r.dirs = {row.in_tmp ? dir_.file("tmp") : symbol()};
    r.marker = row.marker;
    r.signal = row.signal;
    for (const std::string& out : row.outputs) r.outputs.push_back(symbol() + "/" + out);
    r.leftovers = {"brimplottemp"};
    testsupport::expect_outputs_survive_signal(r, o, [&] { fresh_symbol(r.outputs); });
  }
}

}  // namespace
