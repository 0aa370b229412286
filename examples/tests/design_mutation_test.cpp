// The programs that read design database files, run on damaged copies of the
// example designs (examples/netlist: the top sheet, the block amp and the
// symbols of its library) and of the tests' own designs: kolv, brim and fuln
// (and the Xlib flavours of kolv and fuln) under Xvfb with a command file
// that ends with QUIT, pevrank and wovel as they are. Whatever the damage, a run ends in one of
// three ways:
//   - the design is read, and the run goes to its end (the command file's
//     QUIT, or a netlister's status 0);
//   - the program refuses it with a failing status;
//   - the fatal status path, after a line that names the damaged file.
// Never a sanitizer report, a hang, a status 0 after a refusal (a session
// that ended before its command file, a refusal line and a status 0), nor
// the fatal path without that line.
//
// A table of fixed damages checks the line and the status of each program;
// then each program runs on mutations drawn from a fixed seed
// (tests/support/design_mutations.h): VELUMORA_DESIGN_MUTATIONS of them
// (default 60 each) from VELUMORA_DESIGN_MUTATION_SEED (default 1), the first
// being number VELUMORA_DESIGN_MUTATION_FIRST (default 0), so that one
// mutation of a report can be run again alone. A finding keeps its damaged
// tree under design-mutations/ in the build tree.
//
// Then two programs save one design at once (two kolv on one sheet, Motif
// and Xlib kolv together, two brim on one symbol), VELUMORA_CONCURRENT_SAVES
// trials of each pair (default 3): every save either gets a version of its
// own or is told it failed, no version is ever replaced, and the link names
// a complete version.
//
// The hostile-name table runs the same programs (and lusp, both flavours,
// and gish) with names from every source a name comes from (an argument, a
// command-file word, the name of the start-up command file, a co-process
// line, a menu file, a control file, a typed line, the keys typed outside
// ASCII, the file-selection dialogs) against every command that writes a
// file under a name it is given: the fixed names of
// designmut::hostile_names at each source's limit, then
// VELUMORA_NAME_DRAWS names (default 2) drawn from
// VELUMORA_DESIGN_MUTATION_SEED for each command and source. Each name is
// used whole or refused with a line naming it; never cut, split (but where
// the language itself ends a word) or changed into another name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design_mutations.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

const std::string source = VELUMORA_SOURCE_DIR;

// The designs of the tree, each a directory with its link file.
struct Design {
  const char* dir;
  const char* type;
};

// A program: what it runs on, the designs a run of it reads (any of which a
// mutation damages), its command file (GUI programs).
struct Program {
  const char* name;
  const char* binary;  // in the build tree
  bool gui;
  const char* commands;
  const char* type;  // of the designs it runs on
  std::vector<const char*> run_on;
  // For a run on run_on[k]: the designs it reads; empty: the design itself.
  std::vector<Design> reads;
};

const char* const kolv_commands = "CHEck SHEet\nLIST OBJ\nQUIT\n";
const char* const brim_commands = "CHEck SYMbol\nLIST OBJ\nQUIT\n";
const char* const fuln_commands =
    "PRIMitive SPICEMODEL\nPROPerty INStance S SPICEMODEL INST VALUE\nPROPerty PIN S PIN\n"
    "PROPerty NET S NET\nGENerate DATa ON\nRUN\nQUIT\n";

// The sheet top and what a walk of its hierarchy reads.
const std::vector<Design> hierarchy = {
    {"top", "sheet"},  {"top", "sheet"},      {"amp", "sheet"},      {"amp", "sheet"},
    {"amp", "symbol"}, {"lib/res", "symbol"}, {"lib/vsrc", "symbol"}};

const std::vector<Program>& programs() {
  static const std::vector<Program> all = {
      {"kolv", "sheet-editor/kolv", true, kolv_commands, "sheet", {"top", "amp", "small"}, {}},
      {"brim",
       "symbol-editor/brim",
       true,
       brim_commands,
       "symbol",
       {"amp", "lib/res", "lib/vsrc", "lib/gnd", "lib/PORTIN", "lib/PORTOUT", "and2", "and3"},
       {}},
      {"fuln", "expand-editor/fuln", true, fuln_commands, "sheet", {"top"}, hierarchy},
      {"fuln_xlib", "xlib/fuln", true, fuln_commands, "sheet", {"top"}, hierarchy},
      {"kolv_xlib", "xlib/kolv", true, kolv_commands, "sheet", {"top", "amp", "small"}, {}},
      {"pevrank", "netlisters/pevrank", false, nullptr, "sheet", {"top"}, hierarchy},
      {"wovel", "netlisters/wovel", false, nullptr, "sheet", {"top"}, hierarchy},
  };
  return all;
}

const Program& program(const std::string& name) {
  for (const Program& p : programs())
    if (name == p.name) return p;
  throw std::runtime_error("no program " + name);
}

// The tree the runs start from: the example hierarchy, two symbols of the
// sheet editor's tests and the toolkit's small sheet, each with its link.
void make_tree(const std::string& tree) {
  const auto copy = [&](const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(tree + "/" + to).parent_path());
    fs::copy(source + "/" + from, tree + "/" + to, fs::copy_options::recursive);
  };
  copy("examples/netlist/top", "top");
  copy("examples/netlist/amp", "amp");
  copy("examples/netlist/lib", "lib");
  copy("sheet-editor/tests/fixtures/and2", "and2");
  copy("sheet-editor/tests/fixtures/and3", "and3");
  fs::create_directories(tree + "/small");
  write_file(tree + "/small/sheet.tm", "_1        \n");
  fs::copy(source + "/toolkit/tests/golden/small_sheet.tm_1", tree + "/small/sheet.tm_1");
}

class DesignMutations : public ::testing::Test {
 protected:
  void SetUp() override {
    make_tree(tree_);
    fs::create_directories(root_);
  }

  // Runs `p` on the design `dir` of the work tree.
  testsupport::RunResult run(const Program& p, const std::string& dir) {
    testsupport::RunOptions o;
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = 60;
    std::vector<std::string> argv = {testsupport::built_program(p.binary), dir};
    if (p.gui) {
      if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
      o.env["DISPLAY"] = xvfb_->display();
      write_file(work_ + "/run.cmd", p.commands);
      argv.push_back("run.cmd");
    }
    return testsupport::run(argv, o);
  }

  // A fresh work tree.
  void fresh_work() {
    fs::remove_all(work_);
    fs::copy(tree_, work_, fs::copy_options::recursive);
  }

  testsupport::TempDir dir_{"design-mutations"};
  const std::string tree_ = dir_.file("tree");
  const std::string work_ = dir_.file("work");
  const std::string root_ = dir_.file("root");
  std::unique_ptr<testsupport::Xvfb> xvfb_;
};

// How a run ended.
enum class End { kRead, kRefused, kFatal, kFinding };

struct Verdict {
  End end;
  std::string why;  // for a finding
};

// A message line of the program's ("!! ..." or "?? ...") names the damaged
// design before the fatal path: its link or data file (`name`), or its
// directory in quotes.
bool named_before_fatal(const std::string& out, const std::vector<std::string>& names,
                        size_t fatal) {
  for (const std::string& name : names)
    for (size_t p = out.find(name); p != std::string::npos && p < fatal;
         p = out.find(name, p + 1)) {
      const size_t line = out.rfind('\n', p);
      const size_t start = line == std::string::npos ? 0 : line + 1;
      if (out.compare(start, 2, "!!") == 0 || out.compare(start, 2, "??") == 0) return true;
    }
  return false;
}

// Judges one run of `p` whose damaged design is `damaged` ("lib/res/symbol"
// for the link and data files of lib/res of type symbol), run on `dir`.
Verdict judge(const Program& p, const testsupport::RunResult& r, const std::string& work,
              const std::string& dir, const std::string& damaged) {
  if (r.timed_out) return {End::kFinding, "no end within 60 s"};
  for (const char* report :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    if (r.err.find(report) != std::string::npos || r.out.find(report) != std::string::npos)
      return {End::kFinding, std::string("sanitizer report: ") + report};
  // The name as the lines give it: the last directory and the type.
  const std::string name = damaged.substr(damaged.rfind('/', damaged.rfind('/') - 1) + 1) + ".tm";
  size_t fatal = r.out.find(" ?? error in tm_package");
  if (fatal == std::string::npos) fatal = r.out.find(" ?? error in TM_PACKAGE");
  // The toolkit's fatal path aborts; the netlisters' own ends with status 1.
  if (r.signal == SIGABRT || fatal != std::string::npos) {
    if (r.signal == 0 && r.exit_code == 0) return {End::kFinding, "status 0 after the fatal path"};
    const std::string dir_of = damaged.substr(0, damaged.rfind('/'));
    if (!named_before_fatal(r.out, {name, "\"" + dir_of + "\""}, fatal))
      return {End::kFinding, "the fatal path without a line naming " + name};
    return {End::kFatal, ""};
  }
  const bool refusal_said =
      r.out.find("!! Error : cannot read the design file") != std::string::npos;
  if (p.gui) {
    const bool ended =
        read_file(work + "/" + dir + "/current_session").find("QUIT") != std::string::npos;
    if (ended && (r.signal == SIGKILL || r.exit_code == 0)) return {End::kRead, ""};
    if (r.signal != 0) return {End::kFinding, "signal " + std::to_string(r.signal)};
    if (r.exit_code == 0) return {End::kFinding, "status 0 without running the command file"};
    return {End::kRefused, ""};
  }
  if (r.signal != 0) return {End::kFinding, "signal " + std::to_string(r.signal)};
  if (r.exit_code == 0)
    return refusal_said ? Verdict{End::kFinding, "status 0 after a refusal"}
                        : Verdict{End::kRead, ""};
  return {End::kRefused, ""};
}

int setting(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

// ---- The fixed damages ----

// Sets a 2-byte field of object `id` (from 1) of the data file at `path`.
void set_field(const std::string& path, int id, size_t offset, int value) {
  std::string b = read_file(path);
  const designmut::Object o = designmut::objects_of(b).at(static_cast<size_t>(id - 1));
  designmut::put_be(b, o.at + offset, 2, static_cast<uint32_t>(value));
  write_file(path, b);
}

// Each program on damages of the designs it reads: the line naming the file
// and a failing status (refused, or the fatal path after the line).
TEST_F(DesignMutations, FixedDamagesAreNamedAndFail) {
  using Damage = std::function<void(const std::string& link, const std::string& data)>;
  const Damage empty_link = [](const std::string& link, const std::string&) {
    write_file(link, "");
  };
  const Damage missing_version = [](const std::string& link, const std::string&) {
    write_file(link, "_9        \n");
  };
  const Damage directory = [](const std::string&, const std::string& data) {
    fs::remove(data);
    fs::create_directory(data);
  };
  const Damage named_pipe = [](const std::string&, const std::string& data) {
    fs::remove(data);
    mkfifo(data.c_str(), 0644);
  };
  // The header names no grid: the sheet reads, its first drawing stops.
  const Damage no_grid = [](const std::string&, const std::string& data) {
    std::string b = read_file(data);
    designmut::put_be(b, 20, 2, 0);
    write_file(data, b);
  };
  struct Case {
    const char* program;
    const char* on;   // the design the program runs on
    const char* dir;  // the design damaged
    const char* type;
    Damage damage;
    const char* said;      // in the line that names the file
    const char* log = "";  // a line of the program's debug log in the design's directory
    bool goes_on = false;  // read on demand: refused, and the session goes on to its end
  } cases[] = {
      {"kolv", "top", "top", "sheet", empty_link, "the link file is empty, so it names no version"},
      {"brim", "lib/res", "lib/res", "symbol", empty_link,
       "the link file is empty, so it names no version"},
      {"fuln", "top", "top", "sheet", empty_link, "the link file is empty, so it names no version"},
      {"pevrank", "top", "top", "sheet", empty_link,
       "the link file is empty, so it names no version"},
      {"wovel", "top", "top", "sheet", empty_link,
       "the link file is empty, so it names no version"},
      {"kolv", "top", "top", "sheet", missing_version, "it is not on disk"},
      {"brim", "lib/res", "lib/res", "symbol", missing_version, "it is not on disk"},
      {"fuln", "top", "top", "sheet", missing_version, "it is not on disk"},
      {"pevrank", "top", "amp", "sheet", missing_version, "it is not on disk"},
      {"wovel", "top", "top", "sheet", missing_version, "it is not on disk"},
      {"kolv", "top", "top", "sheet", directory, "it is a directory"},
      {"brim", "lib/res", "lib/res", "symbol", named_pipe, "it is not a regular file"},
      // A sub-sheet that its RUN reads.
      {"fuln", "top", "amp", "sheet", directory, "it is a directory", "", true},
      {"pevrank", "top", "top", "sheet", named_pipe, "it is not a regular file"},
      // A graphics object whose next sibling is one of its own primitives:
      // the drawing walk would never end.
      {"brim", "and3", "and3", "symbol",
       [](const std::string&, const std::string& data) { set_field(data, 12, 6, 24); },
       "object 12 : following 24 is not its next sibling"},
      {"kolv", "top", "top", "sheet", no_grid, "its header names no grid"},
      // The first PIN property of the sheet amp renamed: the netlister finds
      // a symbol's pin without it.
      {"pevrank", "top", "amp", "sheet",
       [](const std::string&, const std::string& data) {
         std::string b = read_file(data);
         b[b.find(std::string("\0\0\0\3PIN", 7)) + 6] = 'X';
         write_file(data, b);
       },
       "a pin of a symbol in it has no property PIN"},
      // The top sheet's frame family made an instance family: the netlister
      // takes a frame for an instance without a model.
      {"wovel", "top", "top", "sheet",
       [](const std::string&, const std::string& data) { set_field(data, 50, 12, 4); },
       "an instance in it has no valid INST property"},
      // The Xlib flavours draw the sheet at start-up.
      {"fuln_xlib", "top", "top", "sheet", no_grid, "its header names no grid"},
      {"kolv_xlib", "top", "top", "sheet", no_grid, "its header names no grid"},
      // A net's segment with a line style the drawers do not know.
      {"fuln_xlib", "top", "top", "sheet",
       [](const std::string&, const std::string& data) { set_field(data, 92, 48, 105); },
       "its objects do not have the shape the program needs"},
      // The first net of the top sheet moved off its sheet's origin: the
      // recomputation of its bounds at load names the origin it found.
      {"kolv", "top", "top", "sheet",
       [](const std::string&, const std::string& data) {
         std::string b = read_file(data);
         for (const designmut::Object& o : designmut::objects_of(b))
           if (o.type == 12) {  // a net
             designmut::put_be(b, o.at + 16, 4, 5000);
             break;
           }
         write_file(data, b);
       },
       "its objects do not have the shape the program needs",
       "!!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS  : net origin INVALID         5000             0\n"},
  };
  for (const Case& c : cases) {
    fresh_work();
    const Program& p = program(c.program);
    const std::string link = work_ + "/" + c.dir + "/" + c.type + ".tm";
    c.damage(link, link + "_1");
    const testsupport::RunResult r = run(p, c.on);
    const std::string what = std::string(c.program) + " " + c.dir + ": " + c.said;
    const Verdict v = judge(p, r, work_, c.on, std::string(c.dir) + "/" + c.type);
    if (c.goes_on) {
      EXPECT_EQ(v.end, End::kRead) << what << ": " << v.why << "\n" << r.out << r.err;
    } else {
      EXPECT_TRUE(v.end == End::kRefused || v.end == End::kFatal) << what << ": " << v.why << "\n"
                                                                  << r.out << r.err;
      EXPECT_NE(r.exit_code, 0) << what;
    }
    EXPECT_NE(r.out.find(std::string(c.dir) + "/" + c.type + ".tm"), std::string::npos) << what;
    EXPECT_NE(r.out.find(std::string(" : ") + c.said + "\n"), std::string::npos) << what << "\n"
                                                                                 << r.out;
    if (*c.log != '\0') {
      const std::string log = read_file(work_ + "/" + c.dir + "/debug_" + c.program);
      EXPECT_NE(log.find(c.log), std::string::npos) << what << "\n" << log;
    }
  }
}

// ---- The mutation runs ----

class MutationRuns : public DesignMutations {
 protected:
  void run_program(const std::string& name) {
    const Program& p = program(name);
    const int count = setting("VELUMORA_DESIGN_MUTATIONS", 60);
    const int seed = setting("VELUMORA_DESIGN_MUTATION_SEED", 1);
    const int first = setting("VELUMORA_DESIGN_MUTATION_FIRST", 0);
    int ends[4] = {0, 0, 0, 0};
    std::vector<std::string> findings;
    const auto start = std::chrono::steady_clock::now();
    for (int i = first; i < first + count; ++i) {
      // Each mutation from its own number: the same whatever ran before it.
      designmut::Draw pick(static_cast<uint64_t>(seed) * 0x100000001b3ull +
                           static_cast<uint64_t>(i) * 0x9e3779b1ull + name.size());
      const std::string on = p.run_on[pick.below(p.run_on.size())];
      const Design d =
          p.reads.empty() ? Design{on.c_str(), p.type} : p.reads[pick.below(p.reads.size())];
      const std::string dir = d.dir;
      fresh_work();
      const designmut::Mutation m = designmut::mutate_design(work_, dir, d.type, pick.next());
      const testsupport::RunResult r = run(p, on);
      const Verdict v = judge(p, r, work_, on, dir + "/" + d.type);
      ++ends[static_cast<int>(v.end)];
      if (v.end != End::kFinding) continue;
      std::string tail = r.out.size() > 1500 ? r.out.substr(r.out.size() - 1500) : r.out;
      findings.push_back(name + " " + on + ", mutation " + std::to_string(i) + " of seed " +
                         std::to_string(seed) + ": " + m.file + ": " + m.what + "\n  " + v.why +
                         "\n--- output (end) ---\n" + tail + "\n--- errors ---\n" +
                         r.err.substr(0, 3000));
      const std::string kept = std::string(VELUMORA_BINARY_DIR) + "/design-mutations/" + name +
                               "-" + std::to_string(seed) + "-" + std::to_string(i);
      fs::remove_all(kept);
      fs::create_directories(fs::path(kept).parent_path());
      fs::rename(work_, kept);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf(
        "design mutations: %s: %d from seed %d (first %d) in %.0f s: %d read, %d refused, %d "
        "on the fatal path after a line naming the file, %zu findings\n",
        name.c_str(), count, seed, first, seconds, ends[0], ends[1], ends[2], findings.size());
    for (const std::string& f : findings) ADD_FAILURE() << f;
  }
};

// ---- Two sessions saving one design at once ----

// What the saves of one run said on its standard output: the data files it
// saved, and how many saves it was told failed.
struct Saves {
  std::vector<std::string> saved;
  int failed = 0;
  std::vector<std::string> told;  // each failure as the program told it
};

Saves saves_in(const std::string& out) {
  Saves s;
  const std::string head = " -- saving file :\"";
  for (size_t p = out.find(head); p != std::string::npos; p = out.find(head, p + 1)) {
    const size_t from = p + head.size();
    s.saved.push_back(out.substr(from, out.find('"', from) - from));
  }
  const std::string failed = " !! saving file failed :";
  for (size_t p = out.find(failed); p != std::string::npos; p = out.find(failed, p + 1)) {
    ++s.failed;
    // The failure and its reason, the two lines that tell it.
    size_t end = out.find('\n', p);
    if (end != std::string::npos) end = out.find('\n', end + 1);
    s.told.push_back(out.substr(p, end == std::string::npos ? std::string::npos : end - p));
  }
  return s;
}

// Whether `b` holds one whole data file: the header, as many objects as it
// announces, the two zero bytes and nothing more.
bool complete_version(const std::string& b) {
  if (b.size() < 40 || designmut::get_be(b, 0, 4) != 0x40000000u ||
      designmut::get_be(b, 36, 2) != 0xffecu)
    return false;
  const std::vector<designmut::Object> objects = designmut::objects_of(b);
  if (static_cast<int>(objects.size()) != static_cast<int16_t>(designmut::get_be(b, 14, 2)))
    return false;
  const size_t end = objects.empty() ? 38 : objects.back().at + objects.back().size;
  return end + 2 == b.size() && b[end] == 0 && b[end + 1] == 0;
}

class ConcurrentSaves : public DesignMutations {
 protected:
  // Runs `a` and `b` at the same moment on the design `dir` (of `type`),
  // each with its command file, `trials` times from the same tree; checks
  // what every trial left. `saves_a` and `saves_b` are the saves each
  // command file asks for.
  void run_pairs(const char* a, const char* b, const std::string& dir, const std::string& type,
                 const std::string& cmds_a, int saves_a, const std::string& cmds_b, int saves_b) {
    const int trials = setting("VELUMORA_CONCURRENT_SAVES", 3);
    int collisions = 0, failures = 0;
    for (int trial = 0; trial < trials; ++trial) {
      fresh_work();
      const std::string design = work_ + "/" + dir;
      const std::string link = design + "/" + type + ".tm";
      const std::string first = read_file(link + "_1");
      ASSERT_TRUE(complete_version(first)) << dir;
      write_file(work_ + "/a.cmd", cmds_a);
      write_file(work_ + "/b.cmd", cmds_b);
      if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
      testsupport::RunOptions o;
      o.cwd = work_;
      o.env["VELUMORA"] = root_;
      o.env["DISPLAY"] = xvfb_->display();
      o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
      o.timeout_seconds = 300;
      const testsupport::RunResult r = testsupport::run(
          {"sh", "-c",
           "\"$1\" \"$3\" a.cmd >a.out 2>a.err & \"$2\" \"$3\" b.cmd >b.out 2>b.err & wait", "sh",
           testsupport::built_program(program(a).binary),
           testsupport::built_program(program(b).binary), dir},
          o);
      const std::string what = std::string(a) + " and " + std::string(b) + " on " + dir +
                               ", trial " + std::to_string(trial);
      ASSERT_FALSE(r.timed_out) << what;
      std::vector<std::string> saved;
      for (const auto& [name, asked] : {std::pair{"a", saves_a}, std::pair{"b", saves_b}}) {
        const std::string out = read_file(work_ + "/" + name + ".out");
        const std::string err = read_file(work_ + "/" + name + ".err");
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
          EXPECT_EQ(err.find(report), std::string::npos) << what << "\n" << err;
        // Every save asked for is told: a version of its own, or a failure.
        const Saves s = saves_in(out);
        EXPECT_EQ(static_cast<int>(s.saved.size()) + s.failed, asked) << what << "\n" << out;
        failures += s.failed;
        for (const std::string& t : s.told) printf("%s: %s\n", what.c_str(), t.c_str());
        // A path as the program names it: relative to its directory, or whole.
        for (const std::string& v : s.saved) saved.push_back(v[0] == '/' ? v : work_ + "/" + v);
      }
      // No version was taken twice, each is complete and on disk, and the
      // version that was there is untouched.
      std::vector<std::string> sorted = saved;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << what;
      for (const std::string& v : saved)
        EXPECT_TRUE(complete_version(read_file(v))) << what << ": " << v;
      EXPECT_EQ(read_file(link + "_1"), first) << what;
      size_t versions = 0;
      for (const auto& e : fs::directory_iterator(design)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(type + ".tm_", 0) == 0 && n.find('.', type.size() + 4) == std::string::npos)
          ++versions;
      }
      EXPECT_EQ(versions, saved.size() + 1) << what;
      // The link names a complete version, one of those saved.
      const std::string value = read_file(link);
      const std::string named = link + value.substr(0, value.find(' '));
      EXPECT_TRUE(complete_version(read_file(named))) << what << ": " << value;
      EXPECT_TRUE(saved.empty() || std::find(saved.begin(), saved.end(), named) != saved.end())
          << what << ": " << value;
      // A number one session found taken as it created its version.
      const std::string logs = read_file(design + "/debug_" + std::string(a)) +
                               read_file(design + "/debug_" + std::string(b));
      if (logs.find("taken meanwhile") != std::string::npos) ++collisions;
    }
    printf(
        "concurrent saves: %s and %s on %s: %d trials, %d with a number taken meanwhile, %d "
        "saves told failed\n",
        a, b, dir.c_str(), trials, collisions, failures);
  }

  // A sheet that kolv saved once, in the tree every trial starts from.
  void saved_sheet(const std::string& dir) {
    fs::create_directories(tree_ + "/" + dir);
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    write_file(dir_.file("first.cmd"), "SAVe\nQUIT\n");
    testsupport::RunOptions o;
    o.cwd = tree_;
    o.env["VELUMORA"] = root_;
    o.env["DISPLAY"] = xvfb_->display();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    const testsupport::RunResult r = testsupport::run(
        {testsupport::built_program("sheet-editor/kolv"), dir, dir_.file("first.cmd")}, o);
    ASSERT_TRUE(complete_version(read_file(tree_ + "/" + dir + "/sheet.tm_1"))) << r.out;
  }
};

// Each session draws and saves four times.
const std::string kolv_saves =
    "NET STArt 1 1\nNET CONtinue 3 1\nSAVe\nNET STArt 5 5\nNET CONtinue 7 5\nSAVe\n"
    "NET STArt 9 9\nNET CONtinue 11 9\nSAVe\nSAVe\nQUIT\n";

TEST_F(ConcurrentSaves, TwoKolvOnOneSheet) {
  saved_sheet("shared");
  run_pairs("kolv", "kolv", "shared", "sheet", kolv_saves, 4, kolv_saves, 4);
}

TEST_F(ConcurrentSaves, MotifAndXlibKolvOnOneSheet) {
  saved_sheet("shared");
  run_pairs("kolv", "kolv_xlib", "shared", "sheet", kolv_saves, 4, kolv_saves, 4);
}

TEST_F(ConcurrentSaves, TwoBrimOnOneSymbol) {
  run_pairs("brim", "brim", "and2", "symbol", "BYE\n", 1, "BYE\n", 1);
}

TEST_F(MutationRuns, Kolv) {
  run_program("kolv");
}
TEST_F(MutationRuns, Brim) {
  run_program("brim");
}
TEST_F(MutationRuns, Fuln) {
  run_program("fuln");
}
TEST_F(MutationRuns, FulnXlib) {
  run_program("fuln_xlib");
}
TEST_F(MutationRuns, KolvXlib) {
  run_program("kolv_xlib");
}
TEST_F(MutationRuns, Pevrank) {
  run_program("pevrank");
}
TEST_F(MutationRuns, Wovel) {
  run_program("wovel");
}

// ---- The hostile-name table ----

// A command that writes a file under a name it is given, in one program.
struct NameCommand {
  const char* key;     // program and command, for the reports
  const char* binary;  // in the build tree
  const char* head;    // the command up to the name: "PLOt Norotate "
  bool lusp;           // run as lusp (its directory, delay and flat design)
  const char* on;      // the design it runs on (not lusp)
  bool menu;           // an Xlib program: its menu file can be read and printed
};

const std::vector<NameCommand>& name_commands() {
  static const std::vector<NameCommand> all = {
      {"kolv PLOt", "sheet-editor/kolv", "PLOt Norotate ", false, "top", false},
      {"kolv_xlib PLOt", "xlib/kolv", "PLOt Norotate ", false, "top", true},
      {"kolv_xlib $PMENU", "xlib/kolv", "$PMENU ", false, "top", true},
      {"brim PLOt", "symbol-editor/brim", "PLOt Norotate ", false, "and2", false},
      {"fuln_xlib $PMENU", "xlib/fuln", "$PMENU ", false, "top", true},
      {"lusp WRIte LISt", "logic-simulator/lusp", "WRIte LISt ", true, ".", false},
      {"lusp SAVe STAte", "logic-simulator/lusp", "SAVe STAte ", true, ".", false},
      {"lusp PLOt TRAce", "logic-simulator/lusp", "PLOt TRAce NORotate ", true, ".", false},
      {"lusp_xlib WRIte LISt", "xlib/lusp", "WRIte LISt ", true, ".", true},
      {"lusp_xlib SAVe STAte", "xlib/lusp", "SAVe STAte ", true, ".", true},
  };
  return all;
}

// The files of a directory (its top level).
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// printf's format for the bytes of a line: every byte in octal.
std::string printf_octal(const std::string& line) {
  std::string out;
  for (char c : line) {
    char b[8];
    snprintf(b, sizeof b, "\\%03o", static_cast<unsigned char>(c));
    out += b;
  }
  return out;
}

class HostileNames : public DesignMutations {
 protected:
  // A fresh directory to run `c` in: the work tree, or for lusp a directory
  // holding the half adder's flat design.
  std::string fresh_for(const NameCommand& c) {
    fresh_work();
    if (!c.lusp) return work_;
    const std::string d = work_ + "/lusp";
    fs::create_directories(d);
    fs::copy(source + "/examples/lusp/design_fu", d + "/design_fu");
    return d;
  }

  // Runs `c`'s program in `dir` with the command file `cmdfile` and the
  // arguments after it.
  testsupport::RunResult run_named(const NameCommand& c, const std::string& dir,
                                   const std::string& cmdfile, const std::vector<std::string>& args,
                                   int timeout = 90) {
    testsupport::RunOptions o;
    o.cwd = dir;
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = timeout;
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    o.env["DISPLAY"] = xvfb_->display();
    std::vector<std::string> argv = {testsupport::built_program(c.binary)};
    if (c.lusp)
      argv.insert(argv.end(), {".", "TYp", cmdfile, "design_fu"});
    else
      argv.insert(argv.end(), {c.on, cmdfile});
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }

  // What the run printed and journalled.
  std::string said(const NameCommand& c, const std::string& dir, const testsupport::RunResult& r) {
    const std::string journal =
        c.lusp ? dir + "/current_session" : dir + "/" + c.on + "/current_session";
    return r.out + "\n" + read_file(journal);
  }

  // A flavour of kolv that the typed-line tests type into.
  struct Typed {
    const char* key;
    const char* binary;
    const char* window;
    const char* place;  // where the pointer goes to type, in the window
    size_t longest;     // the longest line taken
  };
  static constexpr Typed kolv_flavours[] = {
      {"kolv", "sheet-editor/kolv", "Sheet Editor KOLV",
       "xdotool mousemove --window $W 300 16 click 1; xdotool key ctrl+slash\n", 197},
      {"kolv_xlib", "xlib/kolv", "^kolv  ",
       "eval $(xdotool getwindowgeometry --shell $W)\n"
       "xdotool mousemove --window $W $((WIDTH * 30 / 100)) $((HEIGHT * 975 / 1000))\n",
       194},
  };

  // Runs `f` on the sheet "top" of a fresh work tree: once its start-up
  // file has ended, the shell lines `typing` run (J names the journal, W the
  // window), then QUIT is typed where the pointer types.
  testsupport::RunResult run_typing(const Typed& f, const std::string& typing) {
    fresh_work();
    write_file(work_ + "/type.sh", testsupport::xwait_prelude() + "J=top/current_session\n" +
                                       "W=$(xwait_window '" + f.window + "')\n" +
                                       "xwait_lines $J '# End of DO'\n" + typing + f.place +
                                       "xdotool type --delay 20 'QUIT'; xdotool key Return\n");
    write_file(work_ + "/run.cmd", "SYSTem 'sh type.sh >type.log 2>&1 &'\n");
    testsupport::RunOptions o;
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = 180;
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    o.env["DISPLAY"] = xvfb_->display();
    return testsupport::run({testsupport::built_program(f.binary), "top", "run.cmd"}, o);
  }

  // One run of `c` from the source `source` with `names`; the findings go
  // to `findings`. `lines` makes the run's command file and co-process
  // script from the names; `args` its arguments.
  void one_run(const NameCommand& c, const std::string& source,
               const std::vector<designmut::HostileName>& names, size_t limit, bool whole,
               const std::function<void(const std::string& dir, std::string* cmdfile,
                                        std::vector<std::string>* args)>& prepare,
               std::vector<std::string>* findings) {
    const std::string dir = fresh_for(c);
    // What the program writes whatever it is asked: a run that quits at once.
    if (baseline_.count(c.key) == 0) {
      write_file(dir + "/quit.cmd", "QUIT\n");
      const std::vector<std::string> before = files_in(dir);
      run_named(c, dir, "quit.cmd", {});
      std::set<std::string>& b = baseline_[c.key];
      for (const std::string& f : files_in(dir)) b.insert(f);
      fs::remove(dir + "/quit.cmd");
      fresh_for(c);
    }
    std::string cmdfile;
    std::vector<std::string> args;
    prepare(dir, &cmdfile, &args);
    std::set<std::string> before(baseline_[c.key]);
    for (const std::string& f : files_in(dir)) before.insert(f);
    const testsupport::RunResult r = run_named(c, dir, cmdfile, args);
    std::vector<std::string> made;
    for (const std::string& f : files_in(dir))
      if (before.count(f) == 0) made.push_back(f);
    std::vector<std::string> found;
    if (r.timed_out) found.push_back("no end within 90 s");
    for (const char* report :
         {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
      if (r.err.find(report) != std::string::npos || r.out.find(report) != std::string::npos)
        found.push_back(std::string("sanitizer report: ") + report);
    for (const std::string& f : designmut::name_verdict(names, made, said(c, dir, r), limit, whole))
      found.push_back(f);
    ++runs_;
    for (const std::string& f : found)
      findings->push_back(std::string(c.key) + ", " + source + ": " + f +
                          "\n--- output (end) ---\n" +
                          (r.out.size() > 1200 ? r.out.substr(r.out.size() - 1200) : r.out));
  }

  // The names of one source for `c`: the fixed table and the drawn ones.
  std::vector<designmut::HostileName> names_for(const NameCommand& c, const std::string& source,
                                                size_t limit, const std::string& tag) {
    std::vector<designmut::HostileName> names = designmut::hostile_names(limit, tag);
    const int draws = setting("VELUMORA_NAME_DRAWS", 2);
    const int seed = setting("VELUMORA_DESIGN_MUTATION_SEED", 1);
    designmut::Draw d(static_cast<uint64_t>(seed) * 0x100000001b3ull +
                      std::hash<std::string>()(std::string(c.key) + source) % 1000003);
    for (int i = 0; i < draws; ++i) {
      designmut::HostileName n =
          designmut::draw_hostile_name(d, limit, tag + "d" + std::to_string(i) + "_");
      n.what = "drawn name " + std::to_string(i) + " of seed " + std::to_string(seed);
      names.push_back(n);
    }
    return names;
  }

  // Runs the names as lines of `c` (a command-file word or a co-process
  // line): the names that hold no ";" together, each other alone (a ";"
  // starts a command of its own, which may end the session).
  void lines_source(const NameCommand& c, const std::string& source, bool coprocess,
                    std::vector<std::string>* findings) {
    const size_t limit = 198 - strlen(c.head);
    const std::vector<designmut::HostileName> names =
        names_for(c, source, limit, coprocess ? "co" : "fw");
    std::vector<std::vector<designmut::HostileName>> batches(1);
    for (const designmut::HostileName& n : names)
      if (n.name.find(';') == std::string::npos)
        batches[0].push_back(n);
      else
        batches.push_back({n});
    for (const auto& batch : batches) {
      one_run(
          c, source, batch, limit, false,
          [&](const std::string& dir, std::string* cmdfile, std::vector<std::string>*) {
            std::string lines;
            for (const designmut::HostileName& n : batch) lines += c.head + n.name + "\n";
            *cmdfile = "run.cmd";
            if (coprocess) {
              write_file(dir + "/co.sh", "printf '" + printf_octal(lines) + "'\n");
              write_file(dir + "/run.cmd", "!sh co.sh\nQUIT\n");
            } else {
              write_file(dir + "/run.cmd", lines + "QUIT\n");
            }
          },
          findings);
    }
  }

  // The names as arguments of the start-up command file, each reached as
  // $ARGn: the names an argument may hold together, each other alone (an
  // argument too long or holding a control character refuses the start).
  void argument_source(const NameCommand& c, std::vector<std::string>* findings) {
    // The command with the name in place of its reference fits a record.
    const size_t limit = 199 - strlen(c.head);
    std::vector<designmut::HostileName> names = names_for(c, "argument", limit, "ar");
    names.push_back({std::string(198, 'A'), "an argument at its limit"});
    names.push_back({std::string(199, 'B'), "an argument one past its limit"});
    std::vector<std::vector<designmut::HostileName>> batches(1);
    for (const designmut::HostileName& n : names)
      if (n.name.find(';') == std::string::npos && !designmut::has_control(n.name) &&
          n.name.size() <= 198)
        batches[0].push_back(n);
      else
        batches.push_back({n});
    for (const auto& batch : batches)
      one_run(
          c, "argument", batch, limit, false,
          [&](const std::string& dir, std::string* cmdfile, std::vector<std::string>* args) {
            std::string lines;
            for (size_t k = 0; k < batch.size(); ++k) {
              lines += c.head + std::string("$ARG") + std::to_string(k + 1) + "\n";
              args->push_back(batch[k].name);
            }
            *cmdfile = "run.cmd";
            write_file(dir + "/run.cmd", lines + "QUIT\n");
          },
          findings);
  }

  // The name of the start-up command file itself: the file named so runs
  // (it makes whole.out) or the start is refused; a file named by a piece
  // of the name (a decoy that makes decoy.out) never runs.
  void start_file_source(const NameCommand& c, std::vector<std::string>* findings) {
    // At and past the file opener's limit (192 characters), at and past an
    // argument's (198).
    std::vector<designmut::HostileName> names = names_for(c, "start file", 192, "sf");
    names.push_back({"sf" + std::string(196, 'A'), "an argument at its limit"});
    names.push_back({"sf" + std::string(197, 'B'), "an argument one past its limit"});
    for (const designmut::HostileName& n : names) {
      if (n.name.size() > 255) continue;  // no such file can be made
      std::vector<std::string> found;
      const std::string dir = fresh_for(c);
      write_file(dir + "/" + n.name, "!touch whole.out\nQUIT\n");
      for (const std::string& p : designmut::name_pieces(n.name))
        if (p != n.name && !fs::exists(dir + "/" + p))
          write_file(dir + "/" + p, "!touch decoy.out\nQUIT\n");
      // A name the file opener refuses (longer than 192 characters) is
      // refused by DO, which names it; the session then waits for the user,
      // and is ended by the test.
      const bool opener_refuses =
          n.name.size() > 192 && n.name.size() <= 198 && !designmut::has_control(n.name);
      const testsupport::RunResult r = run_named(c, dir, n.name, {}, opener_refuses ? 15 : 90);
      ++runs_;
      const std::string text = said(c, dir, r);
      const bool refused = designmut::has_control(n.name) || n.name.size() > 198;
      if (fs::exists(dir + "/decoy.out")) found.push_back("a file named by a piece of it ran");
      if (opener_refuses) {
        if (fs::exists(dir + "/whole.out")) found.push_back("it ran, not refused");
        if (text.find("file not found : \"" + n.name.substr(0, 20)) == std::string::npos)
          found.push_back("refused without a line naming it");
      } else if (r.timed_out) {
        found.push_back("no end within 90 s");
      } else if (refused) {
        if (fs::exists(dir + "/whole.out")) found.push_back("it ran, not refused");
        if (r.exit_code == 0 || text.find("invalid usage  : arg") == std::string::npos)
          found.push_back("refused without a failing status and a line naming it");
      } else if (!fs::exists(dir + "/whole.out")) {
        found.push_back("it did not run whole");
      }
      for (const std::string& f : found)
        findings->push_back(std::string(c.key) + ", start file " + n.what + " \"" +
                            designmut::shown_name(n.name) + "\": " + f +
                            "\n--- output (end) ---\n" +
                            (r.out.size() > 1200 ? r.out.substr(r.out.size() - 1200) : r.out));
    }
  }

  // The names in the commands of a menu file that an Xlib program reads
  // ($RMENU) and prints back ($PMENU): each command kept whole, or the line
  // refused with a line naming it (the reading then stops: one name a run).
  // The print spaces the line out ("1 'w'  '...' "): a command too long for
  // the reader on that line is not printed, and the print says so.
  void menu_source(const NameCommand& c, std::vector<std::string>* findings) {
    const std::string pre = "1 'w' '";
    const size_t limit = 198 - pre.size() - strlen(c.head) - 1;
    const size_t print_limit = 198 - strlen("1 'w'  '' ") - strlen(c.head);
    for (const designmut::HostileName& n : names_for(c, "menu file", limit, "mf")) {
      if (n.name.find('\'') != std::string::npos) continue;  // the file's own quote
      std::vector<std::string> found;
      const std::string dir = fresh_for(c);
      write_file(dir + "/menu.men", pre + c.head + n.name + "'\n");
      write_file(dir + "/run.cmd", "$RMENU menu.men\n$PMENU back.men\nQUIT\n");
      const testsupport::RunResult r = run_named(c, dir, "run.cmd", {});
      ++runs_;
      const std::string back = read_file(dir + "/back.men");
      // A tab is a blank of the language, in a menu line as in any other.
      std::string as_read = n.name;
      for (char& ch : as_read)
        if (ch == '\t') ch = ' ';
      const bool kept = back.find("'" + std::string(c.head) + as_read + "'") != std::string::npos;
      const bool refused = designmut::has_refused_control(n.name) || n.name.size() > limit;
      if (r.timed_out) found.push_back("no end within 90 s");
      if (refused) {
        if (back.find(n.name.substr(0, 8)) != std::string::npos)
          found.push_back("its command was kept, not refused");
        const std::string text = said(c, dir, r);
        if (text.find("# !!!   menu line") == std::string::npos)
          found.push_back("refused without a line naming it");
      } else if (n.name.size() > print_limit) {
        if (!back.empty()) found.push_back("printed a line longer than its reader takes:\n" + back);
        if (said(c, dir, r).find("# !!! error : menu line too long : ") == std::string::npos)
          found.push_back("not printed, without a line naming it");
      } else if (!kept) {
        found.push_back("its command was not kept whole:\n" + back);
      }
      for (const std::string& f : found)
        findings->push_back(std::string(c.key) + ", menu file " + n.what + " \"" +
                            designmut::shown_name(n.name) + "\": " + f);
    }
  }

  std::map<std::string, std::set<std::string>> baseline_;
  int runs_ = 0;
};

// Each command that writes a file under a name it is given, from each source
// of its program (the start-up file's name and the menu file once a
// program); one test a command, so that they run side by side.
class NameRuns : public HostileNames {
 protected:
  void run_command(const std::string& key) {
    std::vector<std::string> findings;
    bool first_of_program = true;
    for (const NameCommand& c : name_commands()) {
      if (key != c.key) {
        if (strcmp(c.binary, program_of(key)) == 0 && found_before(c.key, key))
          first_of_program = false;
        continue;
      }
      lines_source(c, "command-file word", false, &findings);
      lines_source(c, "co-process line", true, &findings);
      argument_source(c, &findings);
      if (first_of_program) {
        start_file_source(c, &findings);
        if (c.menu) menu_source(c, &findings);
      }
    }
    printf("hostile names: %s: %d runs, %zu findings\n", key.c_str(), runs_, findings.size());
    for (const std::string& f : findings) ADD_FAILURE() << f;
  }

 private:
  static const char* program_of(const std::string& key) {
    for (const NameCommand& c : name_commands())
      if (key == c.key) return c.binary;
    throw std::runtime_error("no command " + key);
  }
  // Whether `other` comes before `key` in the table.
  static bool found_before(const std::string& other, const std::string& key) {
    for (const NameCommand& c : name_commands()) {
      if (other == c.key) return true;
      if (key == c.key) return false;
    }
    return false;
  }
};

TEST_F(NameRuns, KolvPlot) {
  run_command("kolv PLOt");
}
TEST_F(NameRuns, KolvXlibPlot) {
  run_command("kolv_xlib PLOt");
}
TEST_F(NameRuns, KolvXlibPrintMenu) {
  run_command("kolv_xlib $PMENU");
}
TEST_F(NameRuns, BrimPlot) {
  run_command("brim PLOt");
}
TEST_F(NameRuns, FulnXlibPrintMenu) {
  run_command("fuln_xlib $PMENU");
}
TEST_F(NameRuns, LuspWriteList) {
  run_command("lusp WRIte LISt");
}
TEST_F(NameRuns, LuspSaveState) {
  run_command("lusp SAVe STAte");
}
TEST_F(NameRuns, LuspPlotTrace) {
  run_command("lusp PLOt TRAce");
}
TEST_F(NameRuns, LuspXlibWriteList) {
  run_command("lusp_xlib WRIte LISt");
}
TEST_F(NameRuns, LuspXlibSaveState) {
  run_command("lusp_xlib SAVe STAte");
}

// The install root comes from the environment: one holding a control
// character ends every program that reads it at start-up on the fatal path,
// after a line that names VELUMORA.
TEST_F(HostileNames, InstallRootWithAControlCharacterIsNamed) {
  const NameCommand starts[] = {
      {"kolv", "sheet-editor/kolv", "", false, "top", false},
      {"kolv_xlib", "xlib/kolv", "", false, "top", false},
      {"brim", "symbol-editor/brim", "", false, "and2", false},
      {"fuln", "expand-editor/fuln", "", false, "top", false},
      {"fuln_xlib", "xlib/fuln", "", false, "top", false},
      {"lusp", "logic-simulator/lusp", "", true, ".", false},
      {"lusp_xlib", "xlib/lusp", "", true, ".", false},
  };
  for (const NameCommand& c : starts) {
    const std::string dir = fresh_for(c);
    write_file(dir + "/quit.cmd", "QUIT\n");
    testsupport::RunOptions o;
    o.cwd = dir;
    o.env["VELUMORA"] = root_ + "\tx";
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = 60;
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    o.env["DISPLAY"] = xvfb_->display();
    std::vector<std::string> argv = {testsupport::built_program(c.binary)};
    if (c.lusp)
      argv.insert(argv.end(), {".", "TYp", "quit.cmd", "design_fu"});
    else
      argv.insert(argv.end(), {c.on, "quit.cmd"});
    const testsupport::RunResult r = testsupport::run(argv, o);
    const std::string named =
        " !!! install root VELUMORA holds a control character (code 9 at character " +
        std::to_string(root_.size() + 1) + ") \n";
    const size_t fatal = r.out.find(" ?? error in tm_package  code : 69\n");
    EXPECT_NE(fatal, std::string::npos) << c.key << "\n" << r.out;
    EXPECT_LT(r.out.find(named), fatal) << c.key << "\n" << r.out;
    EXPECT_EQ(r.signal, SIGABRT) << c.key;
  }
}

// gish takes each argument whole or refuses it: the netlist and the
// cross-reference file are written under the names given, the design
// directory is the one named; a name in its control file is used whole or
// refused, naming it, and the netlist is then left as it was.
TEST_F(HostileNames, GishArgumentsAndControlFile) {
  const std::string gish = testsupport::built_program("netlisters/gish");
  std::vector<std::string> findings;
  int runs = 0;
  const auto gish_run = [&](const std::string& cwd, const std::vector<std::string>& args) {
    testsupport::RunOptions o;
    o.cwd = cwd;
    o.timeout_seconds = 60;
    std::vector<std::string> argv = {gish};
    argv.insert(argv.end(), args.begin(), args.end());
    ++runs;
    return testsupport::run(argv, o);
  };
  const std::string adder = source + "/examples/hilo/adder/design_fu";
  const std::string ctl = source + "/examples/hilo/types.ctl";
  // The netlist's name from the table (the cross-reference file beside it).
  int seed_count = setting("VELUMORA_NAME_DRAWS", 2);
  std::vector<designmut::HostileName> names = designmut::hostile_names(198, "gn");
  designmut::Draw d(static_cast<uint64_t>(setting("VELUMORA_DESIGN_MUTATION_SEED", 1)) + 77);
  for (int i = 0; i < seed_count; ++i) names.push_back(designmut::draw_hostile_name(d, 198, "gd"));
  for (const designmut::HostileName& n : names) {
    if (n.name.size() > 255) continue;
    fresh_work();
    fs::create_directories(work_ + "/d");
    fs::copy(adder, work_ + "/d/design_fu");
    const auto r = gish_run(work_, {"d", ctl, n.name, "x.xref"});
    std::vector<std::string> made;
    for (const std::string& f : files_in(work_))
      if (f != "debug_gish" && f != "debug_fudfi" && f != "x.xref" && f != "d" && f != "top" &&
          f != "amp" && f != "lib" && f != "and2" && f != "and3" && f != "small")
        made.push_back(f);
    for (const std::string& f : designmut::name_verdict({n}, made, r.out, 198, true))
      findings.push_back("gish netlist " + n.what + ": " + f + "\n" + r.out);
    const bool refused = designmut::has_control(n.name) || n.name.size() > 198;
    if (refused && r.exit_code == 0)
      findings.push_back("gish netlist " + n.what + ": status 0 after a refusal");
  }
  // The design directory: at and past the old cut of 99 characters, at the
  // limit of an argument and one past, holding é.
  for (const std::string& dir :
       {std::string(99, 'q'), std::string(100, 'r'), "\xc3\xa9" + std::string(120, 's'),
        std::string(188, 't'), std::string(189, 'u'), std::string(198, 'v'),
        std::string(199, 'w')}) {
    fresh_work();
    // The name the old cut would have read holds another design: never
    // netlisted in its place.
    const std::string cut = dir.substr(0, 99);
    if (cut != dir) {
      fs::create_directories(work_ + "/" + cut);
      fs::copy(adder, work_ + "/" + cut + "/design_fu");
    }
    if (dir.size() <= 255) {
      fs::create_directories(work_ + "/" + dir);
      if (dir.size() <= 198) fs::copy(adder, work_ + "/" + dir + "/design_fu");
    }
    if (cut != dir && fs::exists(work_ + "/" + dir + "/design_fu"))
      fs::remove(work_ + "/" + dir + "/design_fu");
    const auto r = gish_run(work_, {dir, ctl, "n.hilo", "n.xref"});
    // The directory named holds no design (but the one at 99 characters):
    // a netlist means another directory was read.
    const bool should_work = cut == dir;
    const bool written = fs::exists(work_ + "/n.hilo");
    if (written != should_work || (r.exit_code == 0) != should_work)
      findings.push_back("gish design directory of " + std::to_string(dir.size()) +
                         " characters: netlist " + (written ? "written" : "not written") +
                         ", status " + std::to_string(r.exit_code) + "\n" + r.out);
    if (!should_work && r.out.find(dir.substr(0, 40)) == std::string::npos &&
        r.out.find("invalid usage  : arg") == std::string::npos)
      findings.push_back("gish design directory of " + std::to_string(dir.size()) +
                         " characters: refused without a line naming it\n" + r.out);
  }
  // A name in the control file: a type holding é is used whole (it names no
  // type of the design: a warning); one holding a control character or
  // longer than the reader's names refuses the run, naming it.
  const std::string control = read_file(ctl);
  struct ControlCase {
    std::string name;
    bool refused;
  } const control_cases[] = {{"\xc3\xa9TYPE", false},
                             {std::string(200, 'T'), false},
                             {std::string(201, 'T'), true},
                             {"CT\x01X", true}};
  for (const ControlCase& k : control_cases) {
    fresh_work();
    fs::create_directories(work_ + "/d");
    fs::copy(adder, work_ + "/d/design_fu");
    write_file(work_ + "/t.ctl", control + "\nUNIT " + k.name + " O(Y) I(A, B)\n");
    write_file(work_ + "/n.hilo", "earlier netlist\n");
    const auto r = gish_run(work_, {"d", "t.ctl", "n.hilo", "n.xref"});
    const bool kept = read_file(work_ + "/n.hilo") == "earlier netlist\n";
    std::string shown = k.name.substr(0, 20);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 32) c = '?';
    if (k.refused && (!kept || r.exit_code == 0 || r.out.find(shown) == std::string::npos))
      findings.push_back("gish control file name \"" + designmut::shown_name(k.name) +
                         "\": not refused with a line naming it\n" + r.out);
    if (!k.refused && (kept || r.exit_code != 0))
      findings.push_back("gish control file name \"" + designmut::shown_name(k.name) +
                         "\": not used\n" + r.out);
  }
  printf("hostile names (gish): %d runs, %zu findings\n", runs, findings.size());
  for (const std::string& f : findings) ADD_FAILURE() << f;
}

// A name typed into the command entry (Motif) or onto the command line
// (Xlib) of kolv: a line as long as the entry takes runs whole; a longer one
// is refused, naming it, never run cut. The Xlib command line scrolls as it
// grows, so that the pointer, which follows the typing, stays on it and the
// keys after the sixtieth still reach it. (Characters outside the keyboard's
// map are typed by the next test, which maps them for the whole run first:
// xdotool maps them on a spare key for a moment only, which a program
// reading its events later than the moment cannot see.)
TEST_F(HostileNames, TypedLines) {
  std::vector<std::string> findings;
  for (const Typed& f : kolv_flavours) {
    const std::string head = "PLOt Norotate ";
    std::string too_long = head + "tl";
    while (too_long.size() < f.longest + 1) too_long += 'n';
    std::string longest = head + "tk";
    while (longest.size() < f.longest) longest += 'n';
    const std::string longest_name = longest.substr(head.size());
    std::string typed;
    int n = 0;
    for (const std::string& line : {too_long, longest}) {
      ++n;
      typed += f.place + std::string("xdotool type --delay 20 -- '") + line +
               "'; xdotool key Return\n"
               "xwait_lines $J 'Norotate t' " +
               std::to_string(n) + "\n";
    }
    const testsupport::RunResult r = run_typing(f, typed);
    const std::string journal = read_file(work_ + "/top/current_session");
    const std::string what = std::string(f.key) + ": ";
    for (const std::string& name : {longest_name})
      if (!fs::exists(work_ + "/" + name))
        findings.push_back(what + "\"" + designmut::shown_name(name) + "\" not written whole\n" +
                           journal);
    for (const std::string& file : files_in(work_))
      if (file.rfind("tl", 0) == 0)
        findings.push_back(what + "the line too long wrote \"" + designmut::shown_name(file) +
                           "\"");
    if (journal.find("typed line longer than " + std::to_string(f.longest) + " characters") ==
            std::string::npos ||
        journal.find("# !! \"" + too_long.substr(0, 40)) == std::string::npos)
      findings.push_back(what + "the line too long was not refused naming it\n" + journal);
    if (r.timed_out)
      findings.push_back(what + "no end within 180 s\n" + read_file(work_ + "/type.log"));
  }
  for (const std::string& f : findings) ADD_FAILURE() << f;
}

// A line typed past the width of the Xlib command line scrolls; BackSpace
// or Delete that make it short enough to fit scroll it back whole, so that
// the pointer put at the left of the line types in front of its first
// character, not into the middle of what was hidden.
TEST_F(HostileNames, ShortenedLineScrollsBack) {
  const Typed& f = kolv_flavours[1];
  // The pointer goes to the line's left edge by the program's own steps,
  // taken in turn after the keys before them (a move of the pointer by
  // xdotool could overtake keys the program has not read yet).
  const std::string left = "xdotool key --delay 20 --repeat 70 Left\n";
  std::string typed;
  for (const char* key : {"BackSpace", "Delete"}) {
    const std::string name = std::string(key, 2);
    typed += std::string(f.place) + "xdotool type --delay 20 -- 'Norotate " + name +
             std::string(75, 'n') + "'\nxdotool key --delay 20 --repeat 40 " + key + "\n" + left +
             "xdotool type --delay 20 -- 'PLOt '; xdotool key Return\n"
             "xwait_lines $J 'Norotate " +
             name + "'\n";
  }
  const testsupport::RunResult r = run_typing(f, typed);
  const std::string journal = read_file(work_ + "/top/current_session");
  for (const char* key : {"BackSpace", "Delete"}) {
    const std::string name = std::string(key, 2) + std::string(35, 'n');
    EXPECT_TRUE(fs::exists(work_ + "/" + name)) << key << ": \"" << name << "\" not written\n"
                                                << journal;
  }
  EXPECT_FALSE(r.timed_out) << read_file(work_ + "/type.log");
}

// Characters outside ASCII typed on the keyboard into the command entry
// (Motif) or onto the command line (Xlib) of kolv: their UTF-8 bytes reach
// the command whole, and a BackSpace takes away the whole character before
// it, never one of its bytes. The keys are mapped on spare keycodes for the
// whole run first (xdotool's own mapping of a key outside the keymap lasts a
// moment only). In a row, "\b" is a BackSpace.
TEST_F(HostileNames, TypedCharactersOutsideAscii) {
  if (testsupport::run({"sh", "-c", "command -v xmodmap"}).exit_code != 0)
    GTEST_SKIP() << "no xmodmap to map the keys";
  struct Row {
    std::string keys;  // after "PLOt Norotate "
    std::string name;  // the file it writes
  } const rows[] = {
      {"\xc3\xa9-plan.plt", "\xc3\xa9-plan.plt"},         {"tk\xc3\xa9x.plt", "tk\xc3\xa9x.plt"},
      {"\xf0\x9f\x98\x80s.plt", "\xf0\x9f\x98\x80s.plt"}, {"bs\xc3\xa9\bx.plt", "bsx.plt"},
      {"em\xf0\x9f\x98\x80\by.plt", "emy.plt"},
  };
  std::vector<std::string> findings;
  for (const Typed& f : kolv_flavours) {
    std::string typed;
    int n = 0;
    for (const Row& row : rows) {
      ++n;
      std::string keys = "PLOt Norotate " + row.keys;
      for (size_t b = keys.find('\b'); b != std::string::npos; b = keys.find('\b'))
        keys.replace(b, 1, "'; xdotool key BackSpace; xdotool type --delay 30 -- '");
      typed += f.place + std::string("xdotool type --delay 30 -- '") + keys +
               "'; xdotool key Return\nxwait_lines $J 'Norotate' " + std::to_string(n) + "\n";
    }
    const testsupport::RunResult r =
        run_typing(f, "xmodmap -e 'keycode 250 = eacute' -e 'keycode 251 = U1F600'\n" + typed);
    const std::string journal = read_file(work_ + "/top/current_session");
    const std::string what = std::string(f.key) + ": ";
    std::vector<std::string> made;
    for (const std::string& file : files_in(work_))
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".plt") == 0) made.push_back(file);
    for (const Row& row : rows)
      if (std::find(made.begin(), made.end(), row.name) == made.end())
        findings.push_back(what + "\"" + designmut::shown_name(row.name) + "\" not written\n" +
                           journal);
    for (const std::string& file : made) {
      bool asked = false;
      for (const Row& row : rows) asked = asked || file == row.name;
      if (!asked) findings.push_back(what + "\"" + designmut::shown_name(file) + "\" written");
    }
    if (r.timed_out)
      findings.push_back(what + "no end within 180 s\n" + read_file(work_ + "/type.log"));
  }
  for (const std::string& f : findings) ADD_FAILURE() << f;
}

// The name of a directory typed into the selection field of each Motif
// program's file-selection dialog (Open: a sheet, or a symbol for brim):
// the program views exactly that directory, or refuses it with a message
// naming it (the debug log keeps each message shown); never another
// directory, a name cut or split at a blank or ";", nor nothing at all.
// Directories named by the pieces a name could be cut into are there too,
// so that a cut name would find one.
TEST_F(HostileNames, FileSelectionDialogs) {
  if (testsupport::run({"sh", "-c", "command -v xmodmap"}).exit_code != 0)
    GTEST_SKIP() << "no xmodmap to map the keys";
  struct Dialog {
    const char* key;
    const char* binary;
    std::vector<std::string> args;
    const char* window;
    const char* dir;   // of the journal and debug log, in the work tree
    const char* log;   // the debug log
    const char* kind;  // the link file a chosen directory holds
    const char* pre;   // what makes the dialog's choice take effect
    const char* used;  // the journal line's head when a name is viewed
    bool own_word;     // the whole path is a word of its own (a record), not part of a line
  } const dialogs[] = {
      {"kolv",
       "sheet-editor/kolv",
       {"top", "run.cmd"},
       "Sheet Editor KOLV",
       "top",
       "debug_kolv",
       "sheet",
       "",
       " VIEw SHEet Edit ",
       false},
      {"brim",
       "symbol-editor/brim",
       {"and2", "run.cmd"},
       "Symbol Editor",
       "and2",
       "debug_brim",
       "symbol",
       "",
       " VIEw SYMbol Edit ",
       false},
      {"fuln",
       "expand-editor/fuln",
       {"top", "run.cmd"},
       "Expand Editor FULN",
       "top",
       "debug_fuln",
       "sheet",
       "",
       " VIEw SHEet Edit ",
       true},
      // The sheet chosen is shown from the CONTEXT page.
      {"lusp",
       "logic-simulator/lusp",
       {".", "TYp", "run.cmd", "design_fu"},
       "Velumora Editor",
       ".",
       "debug_lusp",
       "sheet",
       "xdotool mousemove 203 80 click 1\n",
       " VIEw SHEet ",
       false},
  };
  const std::string e = "\xc3\xa9", smile = "\xf0\x9f\x98\x80";
  std::vector<std::string> names = {e + "amp", smile + "amp", "a" + e + "b",
                                    "my amp",  "k;QUIT",      "it's",
                                    "q\"x",    "z" + e,       std::string(230, 'L')};
  std::vector<std::string> findings;
  for (const Dialog& d : dialogs) {
    const size_t before = findings.size();
    fresh_work();
    if (d.key == std::string("lusp"))
      fs::copy(source + "/examples/lusp/design_fu", work_ + "/design_fu");
    // At the limit of the program's line and one past (of a record for
    // fuln, whose words are records).
    std::vector<std::string> table = names;
    const size_t room =
        d.own_word ? 199 - work_.size() - 1 : 199 - strlen(d.used) - work_.size() - 1;
    table.push_back("A" + std::string(room - 1, 'a'));
    table.push_back("B" + std::string(room, 'b'));
    // Each name, and what it could be cut into, a design of the kind.
    const std::string model = work_ + (d.kind == std::string("sheet") ? "/amp" : "/and2");
    std::set<std::string> decoys;
    for (const std::string& n : table) {
      for (const std::string& p : designmut::name_pieces(n)) decoys.insert(p);
      decoys.insert(n.substr(0, 199));
      decoys.insert(n.substr(0, room));
      std::string ascii;
      for (char c : n)
        if (static_cast<unsigned char>(c) < 128) ascii += c;
      decoys.insert(ascii);
    }
    for (const std::string& n : table) decoys.insert(n);
    for (const std::string& n : decoys)
      if (!n.empty() && n.size() <= 255 && !fs::exists(work_ + "/" + n))
        fs::copy(model, work_ + "/" + n, fs::copy_options::recursive);
    std::string list;
    for (const std::string& n : table) list += n + "\n";
    write_file(work_ + "/names.txt", list);
    const std::string at = std::string(d.dir) + "/";
    write_file(work_ + "/pick.sh",
               testsupport::xwait_prelude() + "J='" + at + "current_session'; D='" + at + d.log +
                   "'\n"
                   "W=$(xwait_window '" +
                   d.window +
                   "')\n"
                   "xwait_lines $J '# End of DO'\n"
                   "xmodmap -e 'keycode 250 = eacute' -e 'keycode 251 = U1F600'\n" +
                   d.pre +
                   // Each name: Open, the name typed into the selection
                   // field, Return; then the journal line of its view or a
                   // message more.
                   "seen() { echo $(( $(grep -acF -- '" + d.used +
                   "' $J) + $(grep -acF '!!' $J) + $(grep -acF Quick_Message $D) )); }\n"
                   "n=$(seen)\n"
                   "while IFS= read -r name; do\n"
                   " xdotool mousemove --window $W 16 47 click 1\n"
                   " F=$(xwait_window filesb)\n"
                   " xdotool mousemove --window $F 107 281 click 1; xdotool key ctrl+slash\n"
                   " xdotool key BackSpace\n"
                   " xdotool type --delay 20 -- \"$PWD/$name/" +
                   d.kind +
                   ".tm\"; xdotool key Return\n"
                   " n=$((n + 1)); i=0\n"
                   " while [ $(seen) -lt $n ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
                   " n=$(seen)\n"
                   " for q in $(xdotool search --onlyvisible --name Quick_Message); do"
                   " xdotool windowunmap $q; done\n"
                   "done < names.txt\n"
                   "xdotool mousemove --window $W 300 15 click 1; xdotool key ctrl+slash\n"
                   "xdotool type --delay 20 'QUIT'; xdotool key Return\n");
    write_file(work_ + "/run.cmd", "SYSTem 'sh pick.sh >pick.log 2>&1 &'\n");
    testsupport::RunOptions o;
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = 300;
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    o.env["DISPLAY"] = xvfb_->display();
    std::vector<std::string> argv = {testsupport::built_program(d.binary)};
    argv.insert(argv.end(), d.args.begin(), d.args.end());
    const testsupport::RunResult r = testsupport::run(argv, o);
    const std::string journal = read_file(work_ + "/" + at + "current_session");
    const std::string log = read_file(work_ + "/" + at + d.log);
    const std::string what = std::string(d.key) + " file dialog, ";
    auto shown = [&](const std::string& n) { return work_ + "/" + n; };
    // Every directory viewed is one of the names, whole.
    for (size_t p = journal.find("\n" + std::string(d.used)); p != std::string::npos;
         p = journal.find("\n" + std::string(d.used), p + 1)) {
      const size_t from = p + 1 + strlen(d.used);
      std::string arg = journal.substr(from, journal.find('\n', from) - from);
      if (!arg.empty() && arg.back() == ' ') arg.pop_back();
      if (arg.empty() || arg.rfind(work_ + "/", 0) != 0) continue;
      bool whole = false;
      for (const std::string& n : table) whole = whole || arg == shown(n);
      if (!whole)
        findings.push_back(what + "viewed \"" + designmut::shown_name(arg) + "\", no name given");
    }
    for (const std::string& n : table) {
      const bool used =
          journal.find("\n" + std::string(d.used) + shown(n) + " \n") != std::string::npos;
      bool refused = false;
      for (size_t p = log.find(" Quick_Message : "); p != std::string::npos && !refused;
           p = log.find(" Quick_Message : ", p + 1)) {
        const size_t end = log.find("\"\n", p);
        refused = log.substr(p, end == std::string::npos ? std::string::npos : end - p).find(n) !=
                  std::string::npos;
      }
      // Or refused by the command, in a line naming it: its first bytes.
      const std::string head = shown(n.substr(0, 20));
      for (size_t p = journal.find(head); p != std::string::npos && !refused;
           p = journal.find(head, p + 1)) {
        const size_t line = journal.rfind('\n', p);
        refused = journal.compare(line == std::string::npos ? 0 : line + 1, 4, "# !!") == 0;
      }
      if (!used && !refused)
        findings.push_back(what + "\"" + designmut::shown_name(n) +
                           "\": neither viewed nor refused naming it");
    }
    if (r.timed_out)
      findings.push_back(what + "no end within 300 s\n" + read_file(work_ + "/pick.log"));
    if (findings.size() > before) findings.back() += "\n--- journal ---\n" + journal;
  }
  for (const std::string& f : findings) ADD_FAILURE() << f;
}

// The Motif sheet editor's menu file: a line holding a control character or
// longer than a record is refused, naming the file and the line, and the
// session does not start (status 1); never read cut or with the character
// as a blank.
TEST_F(HostileNames, MotifMenuFileLines) {
  const std::string menu = root_ + "/mkolv/init_menu";
  fs::create_directories(root_ + "/mkolv");
  struct Case {
    std::string line;
    const char* said;
  } const cases[] = {
      {"21 T Tip\x01one", "menu line holding a control character"},
      {"21 T " + std::string(200, 'x'), "menu line longer than 198 characters"},
  };
  for (const Case& c : cases) {
    fresh_work();
    write_file(menu, c.line + "\n");
    write_file(work_ + "/run.cmd", "QUIT\n");
    testsupport::RunOptions o;
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.timeout_seconds = 90;
    if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
    o.env["DISPLAY"] = xvfb_->display();
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program("sheet-editor/kolv"), "top", "run.cmd"}, o);
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mkolv/init_menu"), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  }
  fs::remove(menu);
}

}  // namespace
