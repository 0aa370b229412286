// Shared helpers of the test suites: scratch directories, running a program
// and capturing what it prints, an Xvfb server of its own for GUI tests, the
// fixture paths (outside-command stand-ins, a fixture install root) and the
// golden files. See README.md beside this file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under $TMPDIR (default /tmp), removed with its contents
// when the object goes out of scope.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "velumora-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int exit_code = -1;      // exit status, or -1 when killed by a signal
  int signal = 0;          // the signal that ended the program, 0 when it exited
  bool timed_out = false;  // killed at the end of its time (RunOptions::timeout_seconds)
  std::string out;         // everything written to standard output
  std::string err;         // everything written to standard error
};

struct RunOptions {
  std::string cwd;                         // empty: the caller's directory
  std::optional<std::string> input;        // standard input; none: /dev/null
  std::map<std::string, std::string> env;  // added to (or replacing) the environment
  std::vector<std::string> unset_env;      // removed from the environment
  bool new_session = true;                 // run in a session (and group) of its own
  int timeout_seconds = 120;               // killed (SIGKILL to its group) after this
};

// Runs argv[0] (looked up in PATH) with its arguments, without a shell.
RunResult run(const std::vector<std::string>& argv, const RunOptions& opts = {});

// What signal_during_write saw.
struct SignalledRun {
  RunResult result;
  bool landed = false;    // the signal came while the temporary file was there
  std::string temporary;  // that file's path; empty when none appeared
};

// Runs argv as run() does, with the ending signals at their default action
// in the program, and watches the directories `dirs` for a new file whose
// name holds `marker` (a temporary file of an output being written). As soon
// as one appears the program is stopped; `landed` tells whether the file is
// still there, then the program is sent `sig` and continued, so that the
// signal acts before the program runs on. The program gets no standard
// input.
SignalledRun signal_during_write(const std::vector<std::string>& argv, const RunOptions& opts,
                                 const std::vector<std::string>& dirs, const std::string& marker,
                                 int sig);

// One writing command of a program, run under a signal by
// expect_outputs_survive_signal.
struct SignalRow {
  std::string what;                    // the row, as the test tells it
  std::vector<std::string> argv;       // the program, its arguments and command file
  std::vector<std::string> dirs;       // where its temporary files appear
  std::string marker;                  // a part of the name of the temporary to wait for
  int signal = 0;                      // sent while that temporary is there
  std::vector<std::string> outputs;    // files the command replaces
  std::vector<std::string> leftovers;  // other names no file in `dirs` may begin with
};

// Runs `row` once without a signal (the reference, which must replace every
// output), then under its signal until the signal lands during the write,
// at most `tries` times; `prepare` puts the inputs and the previous outputs
// in place before each run. After each signalled run the program has ended
// by the signal, no file in the directories has a name holding ".vlmtmp-" or
// beginning with one of `leftovers`, and each output holds what `prepare`
// left (the signal landed) or what the reference run wrote (it came after
// the output was in place). Tells on standard output whether and when the
// signal landed; a row where it never landed fails.
void expect_outputs_survive_signal(const SignalRow& row, const RunOptions& opts,
                                   const std::function<void()>& prepare, int tries = 4);

// Whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data, bool executable = false);
bool file_exists(const std::string& path);
// Makes `path` a character device on which every write fails for want of
// space (the device of /dev/full): a full disk for that one file. False when
// the process may not make devices (then the caller skips its test).
bool make_full_device(const std::string& path);

// What may stand at an output's name and may not be written there: `what`
// names the kind, `why` is how the programs tell it ("is a named pipe").
struct Obstacle {
  const char* what;
  const char* why;
};
// The kinds: "symbolic link", "named pipe", "directory", "protected file",
// and with `with_device` also "device" (after the named pipe).
const std::vector<Obstacle>& obstacles(bool with_device = false);
// The kind named `what` (one of the above; throws for any other name).
const Obstacle& obstacle(const std::string& what);
// Makes `path` an obstacle of the kind named `what`: a symbolic link to
// `target` (written as given), a named pipe, a device (make_full_device), a
// directory, or a file holding `contents` that no one may write. False when
// it could not be made (for a device: the caller skips its test).
bool plant_obstacle(const std::string& path, const std::string& what,
                    const std::string& target = "",
                    const std::string& contents = "the user's file\n");

// `argv` run under a file size limit of `bytes` with SIGXFSZ ignored: every
// write past the limit fails (EFBIG) as on a full disk, for the program and
// the programs it starts.
std::vector<std::string> with_file_size_limit(long bytes, const std::vector<std::string>& argv);

// The environment under which a program (and every program it starts) finds
// its operator new failing with std::bad_alloc, as when memory runs out,
// whenever the bytes it holds through it would pass `bytes`: the library of
// failing_new.cpp preloaded, the limit, and the sanitizer options it needs
// (leak detection on, as in every test). Merge it into RunOptions::env.
std::map<std::string, std::string> memory_limit_env(long long bytes);

// `argv` run with at most `descriptors` open file descriptors (standard
// input, output and error included), for the program and the programs it
// starts: an open past the limit fails with EMFILE.
std::vector<std::string> with_descriptor_limit(int descriptors,
                                               const std::vector<std::string>& argv);

// Path of a built program of the project (CMake target output in the build tree).
std::string built_program(const std::string& relative_path);

// The fixture folder (tests/fixtures), its bin/ of outside-command stand-ins
// and its fixture install root.
std::string fixtures_dir();
std::string fixture_bin_dir();
std::string fixture_install_root();

// How often `part` stands in `text` (places that overlap counted each).
int count(const std::string& text, const std::string& part);

// The programs of a test that runs both flavours, as built_program names
// them: `motif`, then `xlib` when this build made it.
std::vector<std::string> flavours(const std::string& motif, const std::string& xlib);

// One word for sh: the text in single quotes, each quote of it escaped.
std::string sh_word(const std::string& s);

// The shell helpers that walk Motif menus under xdotool without races:
// tests/support/menu_walk.sh, sourced by an xdotool script (its head says
// how to use it).
std::string menu_walk_script();

// PATH with the fixture bin/ (and any extra folders) in front.
std::string path_with(const std::vector<std::string>& front_dirs);

// Golden files. The one switch VELUMORA_UPDATE_GOLDENS=1 in the environment
// makes every golden comparison of the tree write what the test produced in
// place of the golden file (review the difference with git before committing).
bool update_goldens();

// Compares `produced` with the golden file `golden_path` byte for byte (a
// GoogleTest failure naming the file when they differ or it is missing); with
// the update switch set, writes `produced` to the golden file instead. A
// differing output is kept as golden-actual/<file name> in the build tree.
void expect_golden(const std::string& produced, const std::string& golden_path);

// Where a differing output of a golden comparison is kept for review (the
// folder is created): golden-actual/<name> in the build tree.
std::string golden_actual_path(const std::string& name);

// A journal without its lines made of one quoted text ("# \"...\" "): the
// lines a program that journals each line it receives writes for them (and
// the quoted lines of the history, which both sides of a comparison lose).
std::string without_quoted_lines(const std::string& journal);

// A locale whose numbers take a decimal comma (de_DE.UTF-8), built once per
// test program with localedef into a scratch directory of its own. `skip`
// says why it could not be built (the test then skips); otherwise `env`
// selects it for a program run (LOCPATH, LANG and LC_ALL) and `half` is 0.5
// as the locale formats it, which a test checks to be "0,5" before it trusts
// a run under the locale to prove anything.
struct CommaLocale {
  std::string skip;
  std::map<std::string, std::string> env;
  std::string half;
};
const CommaLocale& comma_locale();

// The ways a print command fails, as a stand-in `lp_vomu` put first on the
// search path gives them: its script (none: no print command at all), and
// the line a PLOt it failed shows after its echo.
struct PrintFailure {
  const char* script;
  std::string told;
};
const std::vector<PrintFailure>& print_failures();

// The first line of a shell script that drives a program under Xvfb with
// xdotool: it loads the shell functions of tests/support/xwait.sh
// (xwait_window, xwait_lines), with which the script waits for the program's
// window and for its journal lines instead of sleeping.
std::string xwait_prelude();

// A directory in `dir` that makes a file-selection dialog opened there wide:
// its name, returned, is 200 characters long, and it holds an empty link
// file `link` ("sheet.tm", "symbol.tm"), so that the dialog's directory list
// and its file list (whose entries are "<name>/<link>") both show it.
std::string wide_file_dialog_name(const std::string& dir, const std::string& link);

// Checks what the script function filesb_cancel (xwait.sh) wrote to its
// report: the dialog's window lay inside the screen, its Cancel button with
// it, and the press on Cancel closed the dialog. `what` names the run.
void expect_file_dialog_on_screen(const std::string& report, const std::string& what);

// An Xvfb server on a display number of its own, 1280x1024x24, for the
// lifetime of the object. display() is ":N"; ok() tells whether it started.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
