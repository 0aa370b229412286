// The context viewport of the Xlib lusp: the command files of the Motif
// program's context-sheet tests run on the two-level gate design, and the
// journal holds what the Motif program's reviewed journal holds but for the
// lines it receives, which this flavour does not journal (and the end: the
// Motif program ends at BYE, this one ends its command file first). The sheet check writes the same
// report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lusp_context_design.h"
#include "lusp_journal.h"
#include "testsupport.h"

namespace {

using namespace fufix;
using testsupport::read_file;
using testsupport::write_file;

const std::string fixtures = std::string(VELUMORA_SOURCE_DIR) + "/logic-simulator/tests/fixtures";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// What the commands showed, up to the end of the run.
std::string head_of(const std::string& j) {
  return dkt::journal_before_end(dkt::journal_shown_lines(j));
}

class XLuspContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    top_ = build(dir_.path());
    ASSERT_GT(std::filesystem::file_size(top_ + "/design_fu"), 0u);
  }
  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    std::vector<std::string> argv = {testsupport::built_program("xlib/lusp")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }
  std::string journal() const {
    return replace_all(read_file(top_ + "/current_session"), dir_.path(), "@DIR@");
  }
  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"xlusp-context"};
  std::string top_;
};

struct context_case {
  const char* name;
  const char* file;  // the command file's name, as the Motif test named it
  std::string commands;
  const char* golden;  // the Motif program's reviewed journal
  // What this front-end answers in place of the Motif program's lines.
  std::vector<std::pair<std::string, std::string>> differences;
};

TEST_F(XLuspContext, CommandFilesOfTheMotifContextTests) {
  const std::vector<context_case> cases = {
      {"viewing the hierarchy",
       "context.cmd",
       read_file(fixtures + "/context.cmd"),
       "context.journal",
       {}},
      // A page word that names no page: this front-end echoes MARK
      // RECtangle from its second word.
      {"marks and selection",
       "select.cmd",
       read_file(fixtures + "/select.cmd"),
       "select.journal",
       {{"# MARK RECtangle Xyz 1 1 \n", "# MARK RECtangle RECtangle Xyz 1 1 \n"}}},
      // The Motif program refuses the check while its Result page is shown;
      // this one checks the sheet of the context viewport whatever the
      // pointer is over.
      {"sheet check",
       "check.cmd",
       "VIEw SHEet\nCHEck SHEet\nVIEw ALL Context\nCHEck SHEet first\n"
       "VIEw DOWn U2\nCHEck SHEet\nBYE\n",
       "check.journal",
       {{"# CHEck  SHEet  \n# !! Warning : Results Page ...  Please Switch to context window ? \n",
         "# CHEck  SHEet  \n# CHEck  SHEet > nb_error    = 0 \n# CHEck  SHEet > nb_warning  = 0 \n"
         " CHEck  SHEet \n"}}},
  };
  for (const context_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_.file(c.file), c.commands);
    std::filesystem::remove(top_ + "/current_session");
    auto r = start({"top", "TYp", c.file, "design_fu"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string theirs = read_file(std::string(DK_GOLDEN) + "/" + c.golden);
    for (const auto& [motif, xlib] : c.differences) theirs = replace_all(theirs, motif, xlib);
    // This program journals no line it receives.
    const std::string ours = journal();
    EXPECT_EQ(head_of(ours), head_of(theirs));
    EXPECT_EQ(ours.find("# \"BYE\""), std::string::npos) << ours;
  }
  testsupport::expect_golden(replace_all(read_file(top_ + "/sheet.tm_1.ref"), dir_.path(), "@DIR@"),
                             std::string(DK_GOLDEN) + "/check_top.ref");
}

}  // namespace
