// The suite under a user's locale whose numbers take a decimal comma
// (de_DE.UTF-8, built by the test itself: tests/support): the designer's
// flow of the bundled example (examples/steps/80-designer-flow.sh: brim,
// kolv with SAVe and pevrank, ngspice, fuln, lusp, gish, hp2xx), then the
// outputs of numbers the flow does not make (brim's and the Xlib kolv's
// plots, the printed plots, the sheet data dump, the Xlib fuln's dump, both
// lusp flavours' list, saved state and trace plot), all run once under the C
// locale and once under the comma locale in the same directory. Every file
// is the same, byte for byte, in both runs (the date lines of the flat
// design dump masked); hp2xx reads every plot of the comma run, ngspice
// simulates its netlist to the values worked out by hand, and the decimals
// of the command files (places, times, scales) are taken as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

const std::string source = VELUMORA_SOURCE_DIR;

// A program run after the flow, in `cwd` (relative to the flow's design
// directory) with the command file loc.cmd written there; `outputs` are the
// files it writes (relative to `cwd`), taken as soon as it ends.
struct Row {
  const char* name;
  const char* program;  // in the build tree
  const char* cwd;
  std::vector<std::string> args;
  std::string commands;
  std::vector<std::string> outputs;
};

// Decimal times and scales; the list, the saved state and the TRACE page
// plotted to a named file and to the print command.
const std::string lusp_commands =
    "LISt Bin /A /B /Y\nTRACe /A /B /Y\nFORCe Abs /A 0 0\nFORCe Abs /B 1 0\n"
    "FORCe Abs /A 1 12.5\nFORCe Abs /B 0 37.5\nRUN 60.5 Abs\nSCAle TRAce TIMe 2.5\n"
    "SCAle USEr UNIt 0.5\nVIEw WINdow Trace\nWRIte LISt locale.lst\nSAVe STAte locale.sst\n"
    "PLOt TRAce NORotate trace.plt\nPLOt TRAce\nBYE\n";
const std::vector<std::string> lusp_outputs = {"locale.lst", "locale.sst", "trace.plt",
                                               "printed.plt", "current_session"};

std::vector<Row> rows() {
  return {
      {"brim",
       "symbol-editor/brim",
       "symbols",
       {"res", "loc.cmd"},
       "PLOt Norotate res.plt\nPLOt\nQUIT\n",
       {"res.plt", "printed.plt", "res/current_session"}},
      {"kolv",
       "sheet-editor/kolv",
       ".",
       {"top", "loc.cmd"},
       "GENerate DATa\nPLOt\nQUIT\n",
       {"printed.plt", "top/sheet_data", "top/current_session"}},
      {"Xlib kolv",
       "xlib/kolv",
       ".",
       {"top", "loc.cmd"},
       "PLOt Norotate xtop.plt\nPLOt\nGENerate DATa\nQUIT\n",
       {"xtop.plt", "printed.plt", "top/sheet_data", "top/current_session"}},
      {"Xlib fuln",
       "xlib/fuln",
       ".",
       {"gates", "loc.cmd"},
       read_file(source + "/examples/flow/fuln-gates.cmd"),
       {"gates/fuln_data", "gates/current_session"}},
      {"lusp",
       "logic-simulator/lusp",
       "gates",
       {".", "TYp", "loc.cmd", "design_fu"},
       lusp_commands,
       lusp_outputs},
      {"Xlib lusp",
       "xlib/lusp",
       "gates",
       {".", "TYp", "loc.cmd", "design_fu"},
       lusp_commands,
       lusp_outputs},
  };
}

// What the flow leaves, relative to its design directory.
const std::vector<std::string> flow_outputs = {"gates.plt",
                                               "top.plt",
                                               "top/spice3file",
                                               "gates/spice3file",
                                               "ngspice.out",
                                               "top/current_session",
                                               "top/list_obj_file",
                                               "top/sheet.tm_1.ref",
                                               "symbols/res/current_session",
                                               "gates/fuln_data",
                                               "gates/flow.lst",
                                               "gates.hilo"};

// The date of the flat design dump, which may pass midnight between runs.
std::string without_dates(const std::string& text) {
  static const std::regex date("^ (day|month|year) +:[0-9]+$", std::regex::multiline);
  return std::regex_replace(text, date, " $1 : (date)");
}

// One session: the flow and the rows in `work` under `locale`; the outputs
// by name ("row: file"), the standard error of every program started.
struct Session {
  std::map<std::string, std::string> files;
  std::string errors;
  std::string flow_out;
  int flow_status = -1;
};

Session run_session(const testsupport::Xvfb& x, const std::string& work,
                    const std::map<std::string, std::string>& locale) {
  Session s;
  fs::create_directories(work + "/root");
  testsupport::RunOptions o;
  o.env = locale;
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = work + "/root";
  o.env["TMPDIR"] = work;
  o.env["PATH"] = testsupport::path_with(
      {testsupport::fixture_bin_dir(),
       fs::path(testsupport::built_program("netlisters/pevrank")).parent_path().string()});
  o.timeout_seconds = 600;
  const auto flow = testsupport::run({"bash", source + "/examples/steps/80-designer-flow.sh",
                                      VELUMORA_BINARY_DIR, source + "/examples", work},
                                     o);
  s.flow_status = flow.exit_code;
  s.flow_out = flow.out + flow.err;
  const std::string design = work + "/flow/design";
  for (const std::string& f : flow_outputs)
    s.files["flow: " + f] = without_dates(read_file(design + "/" + f));
  // The programs' own lines of the flow.
  for (const auto& e : fs::recursive_directory_iterator(design))
    if (e.path().extension() == ".out") s.errors += read_file(e.path().string());

  o.timeout_seconds = 120;
  for (const Row& row : rows()) {
    o.cwd = design + "/" + row.cwd;
    write_file(o.cwd + "/loc.cmd", row.commands);
    for (const std::string& f : row.outputs) fs::remove(o.cwd + "/" + f);
    std::vector<std::string> argv = {testsupport::built_program(row.program)};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto r = testsupport::run(argv, o);
    s.errors += r.out + r.err;
    for (const std::string& f : row.outputs)
      s.files[std::string(row.name) + ": " + f] = without_dates(read_file(o.cwd + "/" + f));
  }
  return s;
}

// The first line where `b` differs from `a`, with its number.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  int line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) {
    if (a[at] == '\n') ++line;
    ++at;
  }
  const size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = from == std::string::npos || at == 0 ? 0 : from + 1;
  auto line_of = [start](const std::string& s) {
    return s.substr(start, s.find('\n', start) - start);
  };
  return "line " + std::to_string(line) + ": \"" + line_of(a) + "\" became \"" + line_of(b) + "\"";
}

// The HP-GL/2 inside the PCL envelope of a plot, rendered by hp2xx.
std::string hp2xx_refusal(const std::string& plot, const std::string& dir) {
  const size_t in = plot.find("IN;");
  const size_t end = plot.rfind("\x1b%0A");
  if (in == std::string::npos || end == std::string::npos || end < in) return "no HP-GL/2";
  write_file(dir + "/plot.hpgl", plot.substr(in, end - in));
  fs::remove(dir + "/plot.png");
  const auto r =
      testsupport::run({"hp2xx", "-q", "-m", "png", "-f", dir + "/plot.png", dir + "/plot.hpgl"});
  if (r.exit_code != 0) return "status " + std::to_string(r.exit_code) + ": " + r.out + r.err;
  if (read_file(dir + "/plot.png").substr(1, 3) != "PNG") return "no picture";
  return "";
}

// The value ngspice printed for `name` ("v(in)"), or a NaN.
double ngspice_value(const std::string& out, const std::string& name) {
  const size_t at = out.find("\n" + name + " = ");
  double v = std::numeric_limits<double>::quiet_NaN();
  if (at != std::string::npos) sscanf(out.c_str() + at + name.size() + 4, "%lf", &v);
  return v;
}

TEST(CommaLocale, EveryFileIsWrittenAndEveryNumberReadAsInTheCLocale) {
  const testsupport::CommaLocale& comma = testsupport::comma_locale();
  if (!comma.skip.empty()) GTEST_SKIP() << comma.skip;
  // Without a comma the runs below would prove nothing.
  ASSERT_EQ(comma.half, "0,5");
  testsupport::Xvfb x;
  ASSERT_TRUE(x.ok());
  testsupport::TempDir dir("comma-locale-test");
  const std::string work = dir.file("run");

  const Session c = run_session(x, work, {{"LC_ALL", "C"}, {"LANG", "C"}});
  fs::rename(work, dir.file("c"));
  const Session de = run_session(x, work, comma.env);

  ASSERT_EQ(c.flow_status, 0) << c.flow_out;
  // The flow's own checks under the comma locale: hp2xx renders kolv's
  // plots, ngspice simulates pevrank's netlist.
  EXPECT_EQ(de.flow_status, 0) << de.flow_out;
  // The programs adopted the locale (Xt says when Xlib cannot have it).
  EXPECT_EQ(de.errors.find("locale not supported"), std::string::npos) << de.errors;

  for (const auto& [name, text] : c.files) {
    EXPECT_FALSE(text.empty()) << name << " was not written";
    EXPECT_TRUE(de.files.at(name) == text)
        << name << " differs under the comma locale, " << first_difference(text, de.files.at(name));
    if (name.size() > 4 && name.substr(name.size() - 4) == ".plt") {
      EXPECT_NE(text.find("\nPW 0.4;\n"), std::string::npos) << name;
      EXPECT_EQ(hp2xx_refusal(de.files.at(name), dir.path()), "") << name;
    }
  }

  // The netlist of the comma run, simulated: the divider's operating point.
  const std::string& spice = de.files.at("flow: ngspice.out");
  EXPECT_NEAR(ngspice_value(spice, "v(in)"), 8.0, 1e-6) << spice;
  EXPECT_NEAR(ngspice_value(spice, "v(mid)"), 4.0, 1e-6) << spice;
  EXPECT_NEAR(ngspice_value(spice, "v(out)"), 0.0, 1e-6) << spice;

  // The decimals of the command files, taken as written: places echoed in
  // the journal, a force at 12.5 listed at 25 in units of 0.5, the text size
  // and the pen widths of the plots.
  EXPECT_NE(de.files.at("flow: top/current_session").find(" INStantiate SYMbol 1.60 2.60 \n"),
            std::string::npos);
  for (const char* lusp : {"lusp", "Xlib lusp"}) {
    const std::string prefix = std::string(lusp) + ": ";
    EXPECT_NE(de.files.at(prefix + "current_session").find(" SCAle USEr UNIt 0.50 \n"),
              std::string::npos)
        << lusp;
    EXPECT_NE(de.files.at(prefix + "locale.lst").find("\n      25.000  1S 1S "), std::string::npos)
        << lusp << "\n"
        << de.files.at(prefix + "locale.lst");
    EXPECT_NE(de.files.at(prefix + "trace.plt").find("\nLT6, 0.2;\n"), std::string::npos) << lusp;
  }
  EXPECT_NE(de.files.at("flow: top.plt").find("\nSI 0.036, 0.047;\n"), std::string::npos);
  for (const char* dump : {"flow: gates/fuln_data", "Xlib fuln: gates/fuln_data"})
    EXPECT_NE(de.files.at(dump).find("\n time_step            :     0.100\n"), std::string::npos)
        << dump;
}

}  // namespace
