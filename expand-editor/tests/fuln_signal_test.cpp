// fuln ended by a signal in the middle of each command that writes a file:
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

#include "fu_fixture.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace fufix;
using testsupport::write_file;

class FulnSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    fs::create_directories(dir_.file("root/fuln"));
    // The top sheet: a chain of inverters, net k to net k + 1.
    fresh_toolkit();
    const std::string lib = dir_.file("lib");
    fs::create_directories(lib);
    Symbol inv;
    inv.dir = lib + "/inv";
    inv.body = {{"MODEL", "inv"}, {"DELAY", "1"}};
    inv.pins = {{{"PIN", "A"}, {"PINTYPE", "IN"}}, {{"PIN", "Y"}, {"PINTYPE", "OUT"}}};
    write_symbol_file(inv.dir);
    Sheet t;
    t.symbols = {inv};
    constexpr int kCount = 1500;
    for (int k = 0; k <= kCount; ++k) t.nets.push_back(named("N" + std::to_string(k)));
    for (int k = 0; k < kCount; ++k)
      t.instances.push_back(
          Instance{0, {{"INST", "U" + std::to_string(k + 1)}}, {on(k), on(k + 1)}});
    write_sheet(dir_.file("pristine"), t);
    // The expansion's file as the start-up leaves it.
    write_file(dir_.file("pristine/design_fu"), "");
  }

  // The sheet as built, with each of `previous` holding an earlier output.
  void fresh_sheet(const std::vector<std::string>& previous) {
    fs::remove_all(sheet());
    fs::copy(dir_.file("pristine"), sheet(), fs::copy_options::recursive);
    for (const std::string& f : previous)
      if (!fs::exists(f)) write_file(f, "an earlier output\n");
  }

  std::string sheet() const { return dir_.file("top"); }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"fuln-signal"};
};

// Every writing command of fuln, in both flavours: the reference report of
// CHEck SHEet, the flat design file RUN writes and its text dump with
// GENerate DATa ON, and the object dump of LIST OBJ.
TEST_F(FulnSignal, NoTemporaryIsLeftAndThePreviousOutputStays) {
  struct Row {
    const char* what;
    const char* commands;
    const char* marker;
    int signal;
    const char* output;  // in the sheet directory
  };
  const Row rows[] = {
      {"CHEck SHEet", "CHEck SHEet", "sheet.tm_1.ref.vlmtmp-", SIGTERM, "sheet.tm_1.ref"},
      {"RUN", "RUN", "design_fu.vlmtmp-", SIGHUP, "design_fu"},
      {"RUN with its dump", "GENerate DATa ON\nRUN", "fuln_data.vlmtmp-", SIGINT, "fuln_data"},
      {"LIST OBJ", "LIST OBJ", "list_obj_file.vlmtmp-", SIGQUIT, "list_obj_file"},
  };
  // What RUN must be told of the design before it runs.
  const std::string settings_lines =
      "PRIMitive MODEL\nPROPerty INStance S MODEL INST\nPROPerty INStance T DELAY\n"
      "PROPerty PIN S PIN\nPROPerty NET S NET\n";
  testsupport::RunOptions o;
  o.cwd = dir_.path();
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = dir_.file("root");
  o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
  o.timeout_seconds = 300;
  for (const std::string& program : testsupport::flavours("expand-editor/fuln", "xlib/fuln")) {
    for (const Row& row : rows) {
      write_file(dir_.file("cmds.cmd"), settings_lines + row.commands + "\nQUIT\n");
      testsupport::SignalRow r;
      r.what = program + " " + row.what;
      r.argv = {testsupport::built_program(program), "top", "cmds.cmd"};
      r.dirs = {sheet()};
      r.marker = row.marker;
      r.signal = row.signal;
      r.outputs = {sheet() + "/" + row.output};
      testsupport::expect_outputs_survive_signal(r, o, [&] { fresh_sheet(r.outputs); });
    }
  }
}

}  // namespace
