// The start-up every interactive program shares, run through the programs
// themselves: fixed-name outputs never written through a symbolic link, and
// refusals that end with a line naming what failed and a failing status.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// A disk that fills up: a file size limit that the journal and the object
// dump of these runs pass (and so does the debug log).
constexpr long kSmallDisk = 32;

// How a run must end: with exit status 1, or on the fatal path (SIGABRT).
// How a run ends: status 1, the fatal path, or the command file run to its
// end with the refusal counted in the closing summary.
enum class End { kExit1, kFatal, kGoesOn };

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.path() + "/work";
    root_ = dir_.path() + "/root";
    fs::create_directories(work_ + "/s");
    fs::create_directories(root_);
  }

  // Runs `program` (a built program's path under the build tree) in the
  // working directory, on the display when `display`.
  // `as_nobody`: run as an unprivileged user, so that a directory's
  // permissions hold for the program when the tests run as root.
  // `file_size_limit`: every write past that many bytes fails, as on a
  // full disk.
  // `open_file_limit`: at most that many open files.
  testsupport::RunResult start(const std::string& program, const std::vector<std::string>& args,
                               bool display, bool as_nobody = false, long file_size_limit = 0,
                               int open_file_limit = 0) {
    std::vector<std::string> argv;
    if (as_nobody && geteuid() == 0)
      argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(testsupport::built_program(program));
    argv.insert(argv.end(), args.begin(), args.end());
    if (file_size_limit > 0) argv = testsupport::with_file_size_limit(file_size_limit, argv);
    if (open_file_limit > 0) argv = testsupport::with_descriptor_limit(open_file_limit, argv);
    testsupport::RunOptions o;
    // The leak check at exit needs descriptors of its own.
    if (open_file_limit > 0) o.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0";
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["VELUMORA_SAVE_CONTEXT"] = "/bin/true";
    // The sheet editor's SAVe runs the netlister.
    o.env["PATH"] = testsupport::path_with(
        {fs::path(testsupport::built_program("netlisters/pevrank")).parent_path().string()});
    if (display) {
      if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
      o.env["DISPLAY"] = xvfb_->display();
    } else {
      o.unset_env.push_back("DISPLAY");
    }
    o.timeout_seconds = timeout_;
    return testsupport::run(argv, o);
  }

  static void expect_end(const testsupport::RunResult& r, End end, const std::string& trace) {
    if (end == End::kExit1)
      EXPECT_EQ(r.exit_code, 1) << trace << r.out << r.err;
    else if (end == End::kGoesOn)
      EXPECT_TRUE(r.out.find("Execution complete...") != std::string::npos &&
                  r.out.find("Execution complete...0 error") == std::string::npos)
          << trace << r.out << r.err;
    else
      EXPECT_EQ(r.signal, SIGABRT) << trace << r.out << r.err;
  }

  testsupport::TempDir dir_{"tm-interp-programs"};
  std::unique_ptr<testsupport::Xvfb> xvfb_;
  int timeout_ = 180;  // a run's time limit, seconds
  std::string work_, root_;
};

// A symbolic link planted at a debug log, the journal or the object dump is
// refused with a line naming it, the run fails, and the link's target keeps
// its contents.
TEST_F(Programs, FixedNameOutputsRefuseASymbolicLink) {
  struct Row {
    const char* program;
    std::vector<std::string> args;
    const char* link;     // under the working directory
    const char* command;  // the start command file, when the run needs one
    bool display;
    End end;
    std::string line;  // what standard output says
  };
  // A debug log refused at start-up, with a line that names it as `shown`
  // begins (the whole path or the name in quotes).
  const auto debug_log = [](const char* program, std::vector<std::string> args, const char* link,
                            End end, const std::string& shown) {
    return Row{program,
               std::move(args),
               link,
               "",
               false,
               end,
               shown + "\" is a symbolic link : the debug log is not written through it"};
  };
  const Row rows[] = {
      debug_log("sheet-editor/kolv", {"s"}, "s/debug_kolv", End::kExit1, "\"s/debug_kolv"),
      debug_log("xlib/kolv", {"s"}, "s/debug_kolv", End::kExit1, "\"s/debug_kolv"),
      debug_log("symbol-editor/brim", {"s"}, "s/debug_brim", End::kExit1, "\"s/debug_brim"),
      debug_log("expand-editor/fuln", {"s"}, "s/debug_fuln", End::kExit1, "\"s/debug_fuln"),
      debug_log("xlib/fuln", {"s"}, "s/debug_fuln", End::kExit1, "\"s/debug_fuln"),
      debug_log("logic-simulator/lusp", {"s"}, "s/debug_lusp", End::kExit1, "\"s/debug_lusp"),
      debug_log("xlib/lusp", {"s"}, "debug_lusp2", End::kFatal, "\"debug_lusp2"),
      debug_log("netlisters/gish", {"s", "ctl", "s.hilo", "s.xref"}, "debug_fudfi", End::kExit1,
                "\"debug_fudfi"),
      {"sheet-editor/kolv",
       {"s", "start.cmd"},
       "s/current_session",
       "BYE\n",
       true,
       End::kFatal,
       "\"s/current_session\" is a symbolic link"},
      {"sheet-editor/kolv",
       {"s", "start.cmd"},
       "s/list_obj_file",
       "LIST OBJ\nBYE\n",
       true,
       End::kGoesOn,
       "\"s/list_obj_file\" is a symbolic link : the object list is not written through it"},
  };
  const std::string target = dir_.file("target");
  write_file(work_ + "/ctl", "");
  for (const Row& row : rows) {
    const std::string trace = std::string(row.program) + " " + row.link + "\n";
    write_file(target, "kept\n");
    const std::string link = work_ + "/" + row.link;
    fs::create_symlink(target, link);
    if (*row.command != '\0') write_file(work_ + "/start.cmd", row.command);
    const testsupport::RunResult r = start(row.program, row.args, row.display);
    expect_end(r, row.end, trace);
    EXPECT_NE(r.out.find(row.line), std::string::npos) << trace << r.out;
    EXPECT_EQ(read_file(target), "kept\n") << trace;
    fs::remove(link);
  }
}

// A named pipe (without a reader) or a file no one may write at a debug log's
// or the object dump's name is refused with a line naming it and why, the
// run fails, and what was there stays: nothing waits on the pipe, nothing is
// written over the protection.
TEST_F(Programs, FixedNameOutputsRefuseAPipeAndAProtectedFile) {
  struct Row {
    const char* program;
    std::vector<std::string> args;
    const char* name;     // under the working directory
    const char* command;  // the start command file, when the run needs one
    bool display;
    End end;
    const char* shown;  // how the refusal line begins to name it
  };
  const Row rows[] = {
      {"sheet-editor/kolv", {"s"}, "s/debug_kolv", "", false, End::kExit1, "\"s/debug_kolv"},
      {"xlib/kolv", {"s"}, "s/debug_kolv", "", false, End::kExit1, "\"s/debug_kolv"},
      {"symbol-editor/brim", {"s"}, "s/debug_brim", "", false, End::kExit1, "\"s/debug_brim"},
      {"expand-editor/fuln", {"s"}, "s/debug_fuln", "", false, End::kExit1, "\"s/debug_fuln"},
      {"xlib/fuln", {"s"}, "s/debug_fuln", "", false, End::kExit1, "\"s/debug_fuln"},
      {"logic-simulator/lusp", {"s"}, "s/debug_lusp", "", false, End::kExit1, "\"s/debug_lusp"},
      {"xlib/lusp", {"s"}, "debug_lusp2", "", false, End::kFatal, "\"debug_lusp2"},
      {"sheet-editor/kolv",
       {"s", "start.cmd"},
       "s/list_obj_file",
       "LIST OBJ\nBYE\n",
       true,
       End::kGoesOn,
       "\"s/list_obj_file"},
  };
  for (const char* kind : {"named pipe", "protected file"}) {
    const testsupport::Obstacle& k = testsupport::obstacle(kind);
    for (const Row& row : rows) {
      const std::string trace = std::string(row.program) + " " + row.name + " " + k.what + "\n";
      const std::string at = work_ + "/" + row.name;
      fs::remove(at);
      const bool pipe = std::string(k.what) == "named pipe";
      ASSERT_TRUE(testsupport::plant_obstacle(at, k.what, "", "kept\n")) << trace;
      if (*row.command != '\0') write_file(work_ + "/start.cmd", row.command);
      const testsupport::RunResult r = start(row.program, row.args, row.display);
      EXPECT_FALSE(r.timed_out) << trace;
      expect_end(r, row.end, trace);
      EXPECT_NE(r.out.find(row.shown + std::string("\" : ") + k.why + " \n"), std::string::npos)
          << trace << r.out;
      struct stat sb;
      ASSERT_EQ(lstat(at.c_str(), &sb), 0) << trace;
      if (pipe) {
        EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << trace;
      } else {
        EXPECT_EQ(read_file(at), "kept\n") << trace;
        EXPECT_EQ(sb.st_mode & 07777, 0444u) << trace;
      }
      fs::remove(at);
    }
  }
}

// The object dump on a full disk (a file size limit): the list is cut
// short, so the run says so, naming the file and why, and counts it in the
// closing summary, with the debug log that was cut short too.
TEST_F(Programs, AnObjectDumpCutShortIsToldAndCounted) {
  write_file(work_ + "/start.cmd", "LIST OBJ\nQUIT\n");
  const testsupport::RunResult r =
      start("sheet-editor/kolv", {"s", "start.cmd"}, true, false, kSmallDisk);
  EXPECT_NE(
      r.out.find("?? tm_object_list : impossible to write:'s/list_obj_file' : File too large"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"s/debug_kolv\" : the debug log could not be written whole \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Execution complete...3 errors, "), std::string::npos) << r.out;
}

// The journal and the debug log on a full disk (a file size limit): the
// closing summary says each could not be written whole, naming it, and
// counts both.
TEST_F(Programs, AJournalCutShortIsToldInTheSummary) {
  struct Row {
    const char* program;
    const char* command;
    const char* log;
    const char* summary;
  } rows[] = {
      {"sheet-editor/kolv", "QUIT\n", "\"s/debug_kolv\"", "Execution complete...2 errors, "},
      {"xlib/kolv", "QUIT\n", "\"s/debug_kolv\"", "Execution complete...2 errors, "},
      {"symbol-editor/brim", "quit\n", "\"s/debug_brim\"", "execution complete...2 errors, "},
      {"expand-editor/fuln", "QUIT\n", "\"fs/debug_fuln\"", "Execution complete...2 errors, "},
      {"xlib/fuln", "QUIT\n", "\"fs/debug_fuln\"", "Execution complete...2 errors, "},
  };
  fs::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/sheets/empty", work_ + "/fs",
           fs::copy_options::recursive);
  for (const Row& row : rows) {
    const std::string folder = std::string(row.program).ends_with("fuln") ? "fs" : "s";
    const std::string journal = work_ + "/" + folder + "/current_session";
    fs::remove(journal);
    write_file(work_ + "/start.cmd", row.command);
    const testsupport::RunResult r =
        start(row.program, {folder, "start.cmd"}, true, false, kSmallDisk);
    EXPECT_NE(r.out.find("/current_session\" : the journal could not be written whole "),
              std::string::npos)
        << row.program << r.out;
    EXPECT_NE(r.out.find(row.log + std::string(" : the debug log could not be written whole \n")),
              std::string::npos)
        << row.program << r.out;
    EXPECT_NE(r.out.find(row.summary), std::string::npos) << row.program << r.out;
    fs::remove(journal);
  }
}

// A refusal at start-up ends the program with a line naming what failed and
// exit status 1: an argument that cannot be stored whole, a design
// directory where the debug log cannot be created, a command of the install
// root's key-binding file that fails (the session and its command file do
// not start), a design directory the user may not read (told apart from a
// missing one).
TEST_F(Programs, StartUpRefusalsEndWithALineAndAFailingStatus) {
  enum class Setup { kNone, kReadOnly, kInitKeyFails, kUnreadable };
  struct Row {
    const char* program;
    std::vector<std::string> args;
    Setup setup;
    bool display;
    const char* line;
  };
  std::vector<std::string> many(40, "a");
  many[0] = "s";
  const char* const failed_key = "/init_key\" : a command failed : the session does not start \n";
  const char* const unreadable =
      " !! Unrecoverable Error : No unix 'R' right on the directory:'s' ? \n";
  const Row rows[] = {
      {"sheet-editor/kolv",
       {"s", std::string(199, 'x')},
       Setup::kNone,
       false,
       " !!! invalid usage  : arg 3 longer than 198 characters\n"},
      {"symbol-editor/brim", many, Setup::kNone, false, " !!! invalid usage  : arg number : 41\n"},
      {"sheet-editor/kolv", {"s"}, Setup::kReadOnly, false, "\"s/debug_kolv\" : Permission denied"},
      {"symbol-editor/brim",
       {"s"},
       Setup::kReadOnly,
       false,
       "\"s/debug_brim\" : Permission denied"},
      {"expand-editor/fuln",
       {"s"},
       Setup::kReadOnly,
       false,
       "\"s/debug_fuln\" : Permission denied"},
      {"sheet-editor/kolv", {"s", "start.cmd"}, Setup::kInitKeyFails, true, failed_key},
      {"xlib/kolv", {"s", "start.cmd"}, Setup::kInitKeyFails, true, failed_key},
      {"symbol-editor/brim", {"s", "start.cmd"}, Setup::kInitKeyFails, true, failed_key},
      {"expand-editor/fuln", {"fs", "start.cmd"}, Setup::kInitKeyFails, true, failed_key},
      {"xlib/fuln", {"fs", "start.cmd"}, Setup::kInitKeyFails, true, failed_key},
      {"sheet-editor/kolv", {"s"}, Setup::kUnreadable, false, unreadable},
      {"xlib/kolv", {"s"}, Setup::kUnreadable, false, unreadable},
      {"symbol-editor/brim", {"s"}, Setup::kUnreadable, false, unreadable},
      {"expand-editor/fuln", {"s"}, Setup::kUnreadable, false, unreadable},
      {"xlib/fuln", {"s"}, Setup::kUnreadable, false, unreadable},
      {"logic-simulator/lusp", {"s"}, Setup::kUnreadable, false, unreadable},
      {"xlib/lusp", {"s"}, Setup::kUnreadable, false, unreadable},
  };
  fs::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/sheets/empty", work_ + "/fs",
           fs::copy_options::recursive);
  write_file(work_ + "/start.cmd", "BYE\n");
  for (const char* folder : {"kolv", "brim", "fuln"}) fs::create_directories(root_ + "/" + folder);
  for (const Row& row : rows) {
    const std::string trace = std::string(row.program) + " " + row.line + "\n";
    const std::string folder = fs::path(row.program).filename().string();
    const std::string key_file = root_ + "/" + folder + "/init_key";
    const std::string sheet = work_ + "/s";
    if (row.setup == Setup::kReadOnly || row.setup == Setup::kUnreadable)
      for (const std::string& d : {dir_.path(), work_}) chmod(d.c_str(), 0755);
    if (row.setup == Setup::kReadOnly) chmod(sheet.c_str(), 0555);
    // Searched and written, never listed.
    if (row.setup == Setup::kUnreadable) chmod(sheet.c_str(), 0333);
    if (row.setup == Setup::kInitKeyFails) write_file(key_file, "DO nosuch.cmd\n");
    const testsupport::RunResult r =
        start(row.program, row.args, row.display,
              row.setup == Setup::kReadOnly || row.setup == Setup::kUnreadable);
    expect_end(r, End::kExit1, trace);
    EXPECT_NE(r.out.find(row.line), std::string::npos) << trace << r.out;
    chmod(sheet.c_str(), 0755);
    fs::remove(key_file);
  }
}

// A long relative directory argument (150 characters, its journal's path
// within the 199 characters a path may have) is taken as given by every
// interactive program of both flavours: the session runs in it. The Motif
// sheet editor made it absolute first, and refused it as "no SHEET dir_name"
// once that form passed 198 characters.
TEST_F(Programs, ALongRelativeDirectoryIsTakenAsGiven) {
  const std::string name(150, 'd');
  struct Row {
    const char* program;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"sheet-editor/kolv", {name, "end.cmd"}},  {"xlib/kolv", {name, "end.cmd"}},
      {"symbol-editor/brim", {name, "end.cmd"}}, {"expand-editor/fuln", {name, "end.cmd"}},
      {"xlib/fuln", {name, "end.cmd"}},          {"logic-simulator/lusp", {name, "TYp", "end.cmd"}},
      {"xlib/lusp", {name, "TYp", "end.cmd"}},
  };
  write_file(work_ + "/end.cmd", "QUIT\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    if (!testsupport::file_exists(testsupport::built_program(row.program))) continue;
    const std::string dir = work_ + "/" + name;
    fs::remove_all(dir);
    if (std::string(row.program).find("fuln") != std::string::npos)
      fs::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/sheets/empty", dir,
               fs::copy_options::recursive);
    else
      fs::create_directories(dir);
    if (std::string(row.program).find("lusp") != std::string::npos)
      fs::copy_file(std::string(VELUMORA_SOURCE_DIR) + "/examples/lusp/design_fu",
                    dir + "/design_fu");
    const testsupport::RunResult r = start(row.program, row.args, true);
    EXPECT_EQ(r.out.find("no SHEET dir_name"), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir + "/current_session").find("# DO end.cmd "), std::string::npos)
        << r.out << r.err;
  }
}

// Every interactive program, both flavours, as the input tests run it: its
// design directory under the working directory, its folder under the
// install root, the arguments before the start command file.
struct Interactive {
  const char* program;
  const char* folder;               // under the install root
  const char* dir;                  // the design directory
  std::vector<std::string> before;  // the arguments before the command file
};

const Interactive kInteractive[] = {
    {"sheet-editor/kolv", "kolv", "s", {"s"}},
    {"xlib/kolv", "kolv", "s", {"s"}},
    {"symbol-editor/brim", "brim", "s", {"s"}},
    {"expand-editor/fuln", "fuln", "fs", {"fs"}},
    {"xlib/fuln", "fuln", "fs", {"fs"}},
    {"logic-simulator/lusp", "lusp", "ls", {"ls", "TYp"}},
    {"xlib/lusp", "lusp", "ls", {"ls", "TYp"}},
};

// The designs the programs of kInteractive open: an empty sheet for the
// expand editor, a flat design for the logic simulator.
void put_designs(const std::string& work) {
  fs::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/sheets/empty", work + "/fs",
           fs::copy_options::recursive);
  fs::create_directories(work + "/ls");
  fs::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/lusp/design_fu", work + "/ls/design_fu");
}

std::vector<std::string> with_file(const Interactive& p, const std::string& command_file) {
  std::vector<std::string> args = p.before;
  args.push_back(command_file);
  return args;
}

// An input that is no regular file is refused with its name and why, and
// never waited on nor read for ever (the runs' time limit would catch it):
// a named pipe or a device (/dev/zero, through a link) as the install
// root's key-binding file, a named pipe as its menu file (the sheet editor's
// mkolv/init_menu in the Motif flavour, each Xlib program's own), both of
// which end the program before its session with a failing status; a named
// pipe given to DO, /dev/zero to SHOw FILe and a named pipe as the help list
// of HELp, each refused in the journal while the session goes on.
TEST_F(Programs, InputsThatAreNoRegularFileAreRefusedWithTheirName) {
  timeout_ = 60;
  put_designs(work_);
  write_file(work_ + "/start.cmd", "QUIT\n");
  for (const Interactive& p : kInteractive) {
    const std::string folder = root_ + "/" + p.folder;
    fs::create_directories(folder);
    const std::string key = folder + "/init_key";
    for (const char* kind : {"named pipe", "device"}) {
      const std::string trace = std::string(p.program) + " init_key " + kind + "\n";
      if (std::string(kind) == "device")
        fs::create_symlink("/dev/zero", key);
      else
        ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
      const testsupport::RunResult r = start(p.program, with_file(p, "start.cmd"), true);
      EXPECT_FALSE(r.timed_out) << trace;
      expect_end(r, End::kExit1, trace);
      EXPECT_NE(
          r.out.find("!!! init_key  file  \"" + key + "\" : " +
                     (std::string(kind) == "device" ? "is not a regular file" : "is a named pipe") +
                     " : the session does not start \n"),
          std::string::npos)
          << trace << r.out;
      fs::remove(key);
    }
  }
  // The menu files, where the flavour reads one.
  struct Menu {
    const char* program;
    const char* file;  // under the install root
    bool in_journal;   // the refusal's line is in the journal (else standard output)
    std::string line;
  };
  const Menu menus[] = {
      {"sheet-editor/kolv", "mkolv/init_menu", false,
       "# !!! warning : '" + root_ + "/mkolv/init_menu' : is a named pipe  \n"},
      {"xlib/kolv", "kolv/init_menu", true,
       "# !!! error : \"$VELUMORA/kolv/init_menu\" : is a named pipe \n"},
      {"xlib/fuln", "fuln/init_menu", true,
       "# !!! error : \"$VELUMORA/fuln/init_menu\" : is a named pipe \n"},
      {"xlib/lusp", "lusp/init_menu", true,
       "# !!! error : \"$VELUMORA/lusp/init_menu\" : is a named pipe \n"},
  };
  for (const Menu& m : menus) {
    const Interactive& p =
        *std::find_if(std::begin(kInteractive), std::end(kInteractive),
                      [&](const Interactive& i) { return i.program == std::string(m.program); });
    const std::string menu = root_ + "/" + m.file;
    fs::create_directories(fs::path(menu).parent_path());
    ASSERT_EQ(mkfifo(menu.c_str(), 0600), 0);
    const testsupport::RunResult r = start(p.program, with_file(p, "start.cmd"), true);
    EXPECT_FALSE(r.timed_out) << m.program;
    expect_end(r, End::kExit1, m.program);
    const std::string told =
        m.in_journal ? read_file(work_ + "/" + p.dir + "/current_session") : r.out;
    EXPECT_NE(told.find(m.line), std::string::npos) << m.program << told;
    fs::remove(menu);
  }
  // The command language's inputs.
  ASSERT_EQ(mkfifo((work_ + "/pipe.cmd").c_str(), 0600), 0);
  write_file(work_ + "/start.cmd", "DO pipe.cmd\nSHOw FILe /dev/zero\nHELp\nQUIT\n");
  for (const Interactive& p : kInteractive) {
    const std::string trace = std::string(p.program) + " commands\n";
    const std::string list = root_ + "/" + p.folder + "/help/list_commands";
    fs::create_directories(fs::path(list).parent_path());
    if (!fs::exists(list)) {
      ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
    }
    const testsupport::RunResult r = start(p.program, with_file(p, "start.cmd"), true);
    EXPECT_FALSE(r.timed_out) << trace;
    const std::string journal = read_file(work_ + "/" + p.dir + "/current_session");
    for (const std::string& line : {std::string("# !!! Error : \"pipe.cmd\" : is a named pipe \n"),
                                    std::string("# !! : \"/dev/zero\" : is not a regular file \n"),
                                    "# !! : \"" + list + "\" : is a named pipe \n"})
      EXPECT_NE(journal.find(line), std::string::npos) << trace << line << journal;
    // The refused DO is the run's one error; the session ran to its QUIT.
    EXPECT_NE(r.out.find("xecution complete...1 error, "), std::string::npos) << trace << r.out;
  }
}

// With no descriptor left (a limit on open files), a command file that cannot
// be opened is told with the reason, "Too many open files", next to the
// not-found line, and counted: each level of a chain of nested DO files holds
// one descriptor, so one of them meets the limit, whatever the program
// holds open besides.
TEST_F(Programs, NoDescriptorLeftIsToldWithTheReason) {
  timeout_ = 60;
  put_designs(work_);
  for (int k = 1; k < 9; ++k)
    write_file(work_ + "/a" + std::to_string(k) + ".cmd",
               "DO a" + std::to_string(k + 1) + ".cmd\n");
  write_file(work_ + "/a9.cmd", "\n");
  write_file(work_ + "/start.cmd", "DO a1.cmd\nQUIT\n");
  for (const Interactive& p : kInteractive) {
    const std::string trace = std::string(p.program) + "\n";
    fs::remove(work_ + "/" + p.dir + "/current_session");
    const testsupport::RunResult r =
        start(p.program, with_file(p, "start.cmd"), true, false, 0, 14);
    EXPECT_FALSE(r.timed_out) << trace;
    const std::string journal = read_file(work_ + "/" + p.dir + "/current_session");
    const size_t at = journal.find("\" : Too many open files \n");
    ASSERT_NE(at, std::string::npos) << trace << journal;
    const size_t from = journal.rfind("# !!! Error : \"a", at);
    ASSERT_NE(from, std::string::npos) << trace << journal;
    const std::string name = journal.substr(from + 15, at - from - 15);
    EXPECT_NE(journal.find("# !!! Error : file not found : \"" + name + "\" \n"), std::string::npos)
        << trace << journal;
    EXPECT_NE(r.out.find("xecution complete...1 error, "), std::string::npos) << trace << r.out;
  }
}

// A session that meets more errors than a 16-bit count holds ends with the
// largest count, never a negative or zero one: 32768 command-file lines that
// each fail (a DO of a file that is not there) and a closing summary of
// 32767 errors.
TEST_F(Programs, AnErrorCountStopsAtItsLargestValue) {
  std::string lines;
  for (int k = 0; k < 32768; ++k) lines += "DO missing.cmd\n";
  write_file(work_ + "/start.cmd", lines + "QUIT\n");
  const testsupport::RunResult r = start("sheet-editor/kolv", {"s", "start.cmd"}, true);
  EXPECT_EQ(r.signal, SIGKILL) << r.out;
  EXPECT_NE(r.out.find("Execution complete...32767 errors, 0 warning --"), std::string::npos)
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
}

// A name is used whole or refused, never cut into another name: the sheet
// editor edits and saves the sheet of a directory named in UTF-8 (and not
// the directory its name would be cut to), the netlister netlists it; a
// control character in any argument (DEL included), or a byte that is not
// ASCII in one that names a property, is refused. The command language keeps
// bytes of 128 and more: the arguments of the start-up file may hold them
// (the hostile-name table of examples/tests runs them).
TEST_F(Programs, NamesAreUsedWholeOrRefused) {
  const std::string utf8 = "top\xc3\xa9";
  fs::create_directories(work_ + "/top");
  fs::create_directories(work_ + "/" + utf8);
  write_file(work_ + "/start.cmd", "ADD FRAme 1 1 2 2\nSAVe\nBYE\n");
  testsupport::RunResult r = start("sheet-editor/kolv", {utf8, "start.cmd"}, true);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_TRUE(testsupport::file_exists(work_ + "/" + utf8 + "/sheet.tm")) << r.out;
  EXPECT_TRUE(fs::is_empty(work_ + "/top"));

  const std::string netlist = work_ + "/" + utf8 + "/spice3file";
  fs::remove(netlist);
  r = start("netlisters/pevrank", {utf8}, false);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(read_file(netlist).find("*  \"" + utf8 + "\"\n"), std::string::npos)
      << read_file(netlist);
  EXPECT_TRUE(fs::is_empty(work_ + "/top"));

  struct Row {
    const char* program;
    std::vector<std::string> args;
    bool display;
    const char* line;
  };
  const Row rows[] = {
      {"sheet-editor/kolv",
       {"top\x01"},
       false,
       " !!! invalid usage  : arg 2 holds a control character\n"},
      {"sheet-editor/kolv",
       {utf8, "start.cmd", "caf\x7f"},
       false,
       " !!! invalid usage  : arg 4 holds a control character\n"},
      {"netlisters/pevrank",
       {"top\tx"},
       false,
       " !!! invalid usage  : arg 2 holds a control character\n"},
      {"netlisters/pevrank",
       {utf8, "MODEL\xc3\xa9"},
       false,
       " !!! invalid usage  : arg 3 holds a character that is not ASCII\n"},
  };
  for (const Row& row : rows) {
    r = start(row.program, row.args, row.display);
    expect_end(r, End::kExit1, row.line);
    EXPECT_NE(r.out.find(row.line), std::string::npos) << row.line << r.out;
  }
  EXPECT_TRUE(fs::is_empty(work_ + "/top"));
}

}  // namespace
