// SAVe as a user runs it under a private Xvfb: the versions it writes (read
// back with the toolkit's reader), the real netlister run on the sheet
// directory, and the requests a running simulator receives through the pipe,
// recorded byte for byte by a reader stand-in.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_shell.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

std::string dir_of(const std::string& p) {
  return std::filesystem::path(p).parent_path().string();
}

// A process that stands in for the simulator: a copy of sleep under the
// given program name, started in the background. The constructor returns
// once the process runs under that name (the exec done), so that a lookup
// made afterwards sees it however slowly the machine starts it.
class FakeProcess {
 public:
  FakeProcess(const std::string& folder, const std::string& name) {
    const std::string prog = folder + "/" + name;
    std::filesystem::copy_file("/bin/sleep", prog,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(prog.c_str(), 0755);
    pid_ = fork();
    if (pid_ == 0) {
      execl(prog.c_str(), prog.c_str(), "300", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The kernel keeps at most 15 characters of a program's name.
    const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
    const std::string want = name.substr(0, 15) + "\n";
    for (int i = 0; i < 6000 && read_file(comm) != want; ++i) usleep(10000);
    EXPECT_EQ(read_file(comm), want) << "the stand-in " << name << " did not start";
  }
  ~FakeProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

class KolvSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    sheet_ = dir_.path() + "/sheet";
    std::filesystem::create_directories(sheet_);
    std::filesystem::create_directories(dir_.path() + "/root/kolv");
    std::filesystem::create_directories(dir_.path() + "/fakes");
    std::filesystem::create_directories(dir_.path() + "/failing");
    write_file(dir_.path() + "/failing/pevrank", "#!/bin/sh\nexit 3\n");
    chmod((dir_.path() + "/failing/pevrank").c_str(), 0755);
    // A netlister that succeeds and writes nothing.
    std::filesystem::create_directories(dir_.path() + "/quiet");
    write_file(dir_.path() + "/quiet/pevrank", "#!/bin/sh\nexit 0\n");
    chmod((dir_.path() + "/quiet/pevrank").c_str(), 0755);
  }

  // Runs kolv on `sheet` with the command file `cmds`; the pipe of the sheet
  // directory has a reader (the test) whose bytes are answered.
  std::string run(const std::string& sheet, const std::string& cmds, bool failing_netlister,
                  testsupport::RunResult* result = nullptr,
                  const char* program = "sheet-editor/kolv") {
    std::filesystem::create_directories(sheet);
    const std::string fifo = sheet + "/Kolv_To_Spice_Fifo";
    mkfifo(fifo.c_str(), 0600);
    const int rd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    write_file(dir_.file("cmds.cmd"), cmds);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.path() + "/root";
    // The netlister that SAVe runs checks for leaks at its exit, whatever
    // the caller set: a leak would make SAVe report it as failed.
    o.env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0";
    std::vector<std::string> front = {dir_of(testsupport::built_program("netlisters/pevrank"))};
    if (failing_netlister) front.insert(front.begin(), dir_.path() + "/failing");
    o.env["PATH"] = testsupport::path_with(front);
    o.cwd = dir_.path();
    o.timeout_seconds = 300;
    auto r =
        testsupport::run({testsupport::built_program(program), sheet, dir_.file("cmds.cmd")}, o);
    if (result != nullptr) *result = r;
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(rd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(rd);
    return got;
  }

  std::string journal(const std::string& sheet) const {
    return read_file(sheet + "/current_session");
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-save"};
  std::string sheet_;
};

TEST_F(KolvSave, RequestsGoOnlyToThisUsersSimulatorByItsExactName) {
  {
    // A process whose name merely contains the simulator's name.
    FakeProcess other(dir_.path() + "/fakes", "myspice3.exe");
    EXPECT_EQ(run(sheet_, "SAVe\nSAVe x\nQUIT\n", false), "");
  }
  const std::string j = journal(sheet_);
  EXPECT_NE(j.find(" SAVE \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# SAVE x \n# !! Error : parameter number invalid ? \n"), std::string::npos)
      << j;
  EXPECT_EQ(j.find("the netlister pevrank failed"), std::string::npos) << j;
  EXPECT_TRUE(file_exists(sheet_ + "/spice3file"));

  FakeProcess sim(dir_.path() + "/fakes", "spice3.exe");
  // The last open succeeded, so the quit sends its request as well.
  EXPECT_EQ(run(sheet_, "SAVe\nQUIT\n", false), "reinput\nrun \n quit force \n");

  // A failing netlister: reported, nothing sent.
  std::filesystem::remove(sheet_ + "/spice3file");
  std::string j2;
  testsupport::RunResult r2;
  EXPECT_EQ(run(sheet_, "SAVe\nQUIT\n", true, &r2), "");
  j2 = journal(sheet_);
  EXPECT_NE(j2.find("# !! SAVE : the netlister pevrank failed, no request sent to SPICE ..."),
            std::string::npos)
      << j2;
  // The failure told is counted in the closing summary.
  EXPECT_NE(r2.out.find(" -- KOLV  Execution complete...1 error, 0 warning --\n"),
            std::string::npos)
      << r2.out;
  EXPECT_FALSE(file_exists(sheet_ + "/spice3file"));
  EXPECT_TRUE(file_exists(sheet_ + "/sheet.tm_1"));
}

// The Xlib flavour counts a failed netlister in its closing summary too,
// once for each SAVe that met it.
TEST_F(KolvSave, AFailedNetlisterIsCountedInTheXlibFlavour) {
  testsupport::RunResult r;
  const std::string sheet = dir_.path() + "/xsheet";
  // This flavour runs the netlister only over a netlist already there.
  std::filesystem::create_directories(sheet);
  write_file(sheet + "/spice3file", "* an earlier netlist\n");
  EXPECT_EQ(run(sheet, "SAVe\nSAVe\nQUIT\n", true, &r, "xlib/kolv"), "");
  const std::string j = journal(sheet);
  const std::string told = "# !! SAVE : the netlister pevrank failed, no request sent to SPICE ...";
  const size_t first = j.find(told);
  EXPECT_NE(first, std::string::npos) << j;
  EXPECT_NE(j.find(told, first + 1), std::string::npos) << j;
  EXPECT_NE(r.out.find(" -- KOLV  Execution complete...2 errors, 0 warning --\n"),
            std::string::npos)
      << r.out;
}

TEST_F(KolvSave, FortySavesInOneSessionEachSucceed) {
  std::string cmds;
  for (int i = 0; i < 40; ++i) cmds += "SAVe\n";
  cmds += "NET STArt 1 1\nNET CONtinue 3 1\nSAVe\nQUIT\n";
  testsupport::RunResult r;
  run(sheet_, cmds, false, &r);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  // Each save writes one more version: no saved version is written over.
  for (int v = 1; v <= 41; ++v)
    EXPECT_TRUE(file_exists(sheet_ + "/sheet.tm_" + std::to_string(v))) << v;
  EXPECT_FALSE(file_exists(sheet_ + "/sheet.tm_42"));
  EXPECT_EQ(read_file(sheet_ + "/sheet.tm"), "_41        \n");
  const std::string j = journal(sheet_);
  size_t saves = 0;
  for (size_t p = j.find(" SAVE \n"); p != std::string::npos; p = j.find(" SAVE \n", p + 1))
    ++saves;
  EXPECT_EQ(saves, 41u);
  EXPECT_NE(j.find("# \"QUIT\" \n QUIT  \n"), std::string::npos) << j;
  EXPECT_TRUE(file_exists(sheet_ + "/spice3file"));

  // The last version through the toolkit's reader holds the net drawn last.
  tm_init_nograph(status);
  tm_string_record_t d;
  tm_string_record_t t;
  tm_copy_const(sheet_.c_str(), &d);
  tm_copy_const("sheet", &t);
  tm_file_index_t slot = 0;
  STATUS_T st = {};
  tm_file_open(&d, &t, &slot, &st);
  ASSERT_EQ(st.all, 0);
  EXPECT_EQ(tm_vext.filear[slot - 1].version, 41);
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(slot, &h, &st);
  bool net = false;
  for (INTEGER16 id = 1; id <= h->U1.object_id_max; ++id) {
    tm_object_gene_rec_t* g = nullptr;
    tm_object_id_ptr(slot, id, &g, &st);
    if (g->object_type == tm_type_net) net = true;
  }
  EXPECT_TRUE(net);
}

TEST_F(KolvSave, AnOpenedSheetSavedTwiceKeepsEveryVersion) {
  run(sheet_, "SAVe\nQUIT\n", false);
  const std::string first = read_file(sheet_ + "/sheet.tm_1");
  ASSERT_FALSE(first.empty());
  // Opened at version 1: two saves write 2 and 3, the closing BYE writes 4.
  run(sheet_, "NET STArt 1 1\nNET CONtinue 3 1\nSAVe\nNET STArt 5 5\nNET CONtinue 7 5\nSAVe\nBYE\n",
      false);
  EXPECT_EQ(read_file(sheet_ + "/sheet.tm_1"), first);
  for (int v = 2; v <= 4; ++v)
    EXPECT_TRUE(file_exists(sheet_ + "/sheet.tm_" + std::to_string(v))) << v;
  EXPECT_FALSE(file_exists(sheet_ + "/sheet.tm_5"));
  EXPECT_EQ(read_file(sheet_ + "/sheet.tm"), "_4        \n");
  // The first save of the session holds one net, the second two.
  EXPECT_LT(read_file(sheet_ + "/sheet.tm_2").size(), read_file(sheet_ + "/sheet.tm_3").size());
}

// A SAVe that fails for want of space ends nothing, in both flavours: kolv
// runs under a file-size limit (SIGXFSZ ignored, so that a write past it
// fails) that its journal stays within and the copied sheet passes. The
// failure is told in the journal with the file and why, counted in the
// closing summary, the previous version and the link stay, and once the
// sheet is small again (UNDo of the copy) the next SAVe writes it.
TEST_F(KolvSave, AFullDiskSaveIsToldAndTheSessionSavesAgain) {
  std::string draw;
  for (int i = 0; i < 8; ++i) {
    const std::string y = std::to_string(1 + i / 2) + (i % 2 == 0 ? "" : ".5");
    draw += "NET STArt 1 " + y + "\nNET CONtinue 3 " + y + "\n";
  }
  run(sheet_, draw + "SAVe\nQUIT\n", true);
  const std::string first = read_file(sheet_ + "/sheet.tm_1");
  ASSERT_GT(first.size(), 2000u);
  ASSERT_LT(first.size(), 4000u);
  write_file(dir_.file("full.cmd"),
             "SELect AREa ALL Edit 0.5 0.5 3.5 5\nBASEpoint Edit 1 1\nCOPy Edit 4 1\nSAVe\n"
             "UNDo\nSAVe\nQUIT\n");
  for (const char* kolv : {"sheet-editor/kolv", "xlib/kolv"}) {
    const std::string sheet = dir_.path() + "/full-" + std::string(kolv).substr(0, 4);
    std::filesystem::create_directories(sheet);
    for (const char* f : {"sheet.tm", "sheet.tm_1"})
      std::filesystem::copy_file(sheet_ + "/" + f, sheet + "/" + f);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.path() + "/root";
    o.env["PATH"] = testsupport::path_with({dir_.path() + "/quiet"});
    o.cwd = dir_.path();
    const auto r =
        testsupport::run({"sh", "-c", "trap '' XFSZ && exec prlimit --fsize=4000 -- \"$@\"", "sh",
                          testsupport::built_program(kolv), sheet, dir_.file("full.cmd")},
                         o);
    const std::string j = journal(sheet);
    const std::string data2 = sheet + "/sheet.tm_2";
    EXPECT_NE(j.find(" SAVE \n# SAVE \n# !! saving file failed : \"" + data2 +
                     "\" \n# !! File too large -- the previous version is kept\n# \"UNDo\" \n"),
              std::string::npos)
        << kolv << "\n"
        << j;
    EXPECT_NE(j.find("# \"QUIT\" \n QUIT  \n"), std::string::npos) << kolv << "\n" << j;
    EXPECT_NE(r.out.find(" !! saving file failed :\"" + data2 +
                         "\" : File too large -- the previous version is kept\n"),
              std::string::npos)
        << kolv << "\n"
        << r.out;
    EXPECT_NE(r.out.find(" -- saving file :\"" + data2 + "\" --\n"), std::string::npos)
        << kolv << "\n"
        << r.out;
    // The debug log outgrows the same limit: that loss is told and counted
    // as well, beside the failed save.
    EXPECT_NE(r.out.find(" : the debug log could not be written whole \n"), std::string::npos)
        << kolv << "\n"
        << r.out;
    EXPECT_NE(r.out.find(" -- KOLV  Execution complete...2 errors, 0 warning --\n"),
              std::string::npos)
        << kolv << "\n"
        << r.out;
    EXPECT_EQ(read_file(sheet + "/sheet.tm_1"), first) << kolv;
    // The same objects again (the sheet's bounds keep the copy's extent).
    EXPECT_EQ(read_file(data2).size(), first.size()) << kolv;
    EXPECT_EQ(read_file(sheet + "/sheet.tm"), "_2        \n") << kolv;
    EXPECT_FALSE(file_exists(sheet + "/sheet.tm_3")) << kolv;
  }
}

}  // namespace
