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
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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
      {"fuln", "top", "amp", "sheet", directory, "it is a directory"},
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
      // The grid's bounds past what the viewport's coordinates hold.
      {"kolv_xlib", "small", "small", "sheet",
       [](const std::string&, const std::string& data) {
         std::string b = read_file(data);
         designmut::put_be(b, designmut::objects_of(b).at(2).at + 36, 4, 0x7fff0000);
         write_file(data, b);
       },
       "its grid's bounds are too large to be shown"},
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
    EXPECT_TRUE(v.end == End::kRefused || v.end == End::kFatal) << what << ": " << v.why << "\n"
                                                                << r.out << r.err;
    EXPECT_NE(r.exit_code, 0) << what;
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
};

Saves saves_in(const std::string& out) {
  Saves s;
  const std::string head = " -- saving file :\"";
  for (size_t p = out.find(head); p != std::string::npos; p = out.find(head, p + 1)) {
    const size_t from = p + head.size();
    s.saved.push_back(out.substr(from, out.find('"', from) - from));
  }
  const std::string failed = " !! saving file failed :";
  for (size_t p = out.find(failed); p != std::string::npos; p = out.find(failed, p + 1)) ++s.failed;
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

}  // namespace
