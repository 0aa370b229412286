// The logic simulation engine against Icarus Verilog (iverilog + vvp), side
// by side on the same netlists and stimuli: NAND chains and NAND trees from
// 1,000 gates up to the largest design a flat design file holds, and the
// longest shift register of D flip-flops, clocked 10,000 times.
//
// For each design it reports the events the engine executed, the engine's
// run time and events per second, vvp's run time on the same work and the
// ratio (CPU times, best of three runs each), and the set-up times (flat file load + set-up against
// iverilog's compile) to show how each grows with the netlist.
//
// Usage: bench_lusp [--quick] [--engine-only] [--design chain|tree|shift]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <utility>
#include <vector>

#include "dk_driver.h"
#include "dk_engine.h"

namespace {

// CPU time of this process (the machine may be shared: CPU time is what the
// engine itself spends, as the children's CPU time is vvp's).
double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs a program without a shell, its output to /dev/null; its CPU time
// (user and system) in seconds.
double run_timed(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* devnull = fopen("/dev/null", "w");
    if (devnull != nullptr) dup2(fileno(devnull), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "bench_lusp: %s failed\n", argv[0].c_str());
    exit(1);
  }
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Characters of the flat file's string pool that gate i of a design takes:
// its instance path, its file path "/t" and its cell name, for each pin the
// pin's path, PIN value and EDGE value, and its output net's name and path.
// A flip-flop (CLK, D, Q with edges) takes more than a NAND (A, B, Y).
constexpr int pool_limit = 500000;
int chars_of_gate(const std::string& kind, int i) {
  const std::string number = std::to_string(i);
  const std::size_t inst = 2 + number.size();  // "/g<i>"
  const std::size_t net = 1 + number.size();   // "n<i>"
  const bool flop = kind == "shift";
  const std::vector<std::pair<std::string, std::string>> flop_pins = {
      {"CLK", "R"}, {"D", "X"}, {"Q", ""}};
  const std::vector<std::pair<std::string, std::string>> nand_pins = {
      {"A", ""}, {"B", ""}, {"Y", ""}};
  std::size_t chars = inst + 2 + (flop ? 3 : 4) + net + 1 + net;
  for (const auto& [pin, edge] : flop ? flop_pins : nand_pins)
    chars += inst + 1 + pin.size() + pin.size() + edge.size();
  return static_cast<int>(chars);
}
// The largest design of a kind, a multiple of 1000 gates, whose strings fit.
int largest_design(const std::string& kind) {
  auto fits = [&kind](int gates) {
    long long chars = 0;
    for (int i = 0; i < gates; ++i) chars += chars_of_gate(kind, i);
    // Strings never straddle a 1000-character block: allow for the waste.
    return chars * 101 / 100 <= pool_limit;
  };
  int n = 1000;
  while (fits(n + 1000)) n += 1000;
  return n;
}

struct design {
  std::string kind;  // chain, tree, shift
  int gates;
  INTEGER32 period;  // stimulus period (steps)
  INTEGER32 cycles;
};

// Writes the flat design and the equivalent Verilog module.
void make_design(const design& d, const std::string& dir) {
  dkt::flat_builder b(1.0f);
  std::string v = "`timescale 1ns/1ns\nmodule tb;\nreg in;\nwire one = 1'b1;\n";
  const INTEGER32 in = b.net("/in");
  // The second input of every NAND is held high: the gates invert.
  const INTEGER32 one = b.net("/one", 19);
  auto pin = [](const char* name, INTEGER16 io, INTEGER32 net, INTEGER32 delay) {
    dkt::pin_spec p;
    p.pin = name;
    p.io = io;
    p.net = net;
    p.rise = p.fall = dkt::T(delay);
    return p;
  };
  if (d.kind == "chain") {
    // n NANDs in a row: one wave per input change runs the chain.
    INTEGER32 prev = in;
    std::string prev_v = "in";
    for (int i = 0; i < d.gates; ++i) {
      const INTEGER32 o = b.net("/n" + std::to_string(i));
      b.inst("NAND", "/g" + std::to_string(i),
             {pin("A", 1, prev, 1), pin("B", 1, one, 1), pin("Y", 2, o, 1)});
      v += "wire n" + std::to_string(i) + ";\nnand #(2,2) g" + std::to_string(i) + " (n" +
           std::to_string(i) + ", " + prev_v + ", one);\n";
      prev = o;
      prev_v = "n" + std::to_string(i);
    }
  } else if (d.kind == "tree") {
    // A NAND tree whose leaves all read the input: every gate changes at
    // every input change (both inputs of an inner gate change together).
    std::vector<std::pair<INTEGER32, std::string>> level;
    int g = 0;
    const int leaves = (d.gates + 1) / 2;
    for (int i = 0; i < leaves; ++i, ++g) {
      const INTEGER32 o = b.net("/n" + std::to_string(g));
      b.inst("NAND", "/g" + std::to_string(g),
             {pin("A", 1, in, 1), pin("B", 1, one, 1), pin("Y", 2, o, 1)});
      v += "wire n" + std::to_string(g) + ";\nnand #(2,2) g" + std::to_string(g) + " (n" +
           std::to_string(g) + ", in, one);\n";
      level.push_back({o, "n" + std::to_string(g)});
    }
    while (level.size() > 1) {
      std::vector<std::pair<INTEGER32, std::string>> next;
      for (size_t i = 0; i + 1 < level.size(); i += 2, ++g) {
        const INTEGER32 o = b.net("/n" + std::to_string(g));
        b.inst("NAND", "/g" + std::to_string(g),
               {pin("A", 1, level[i].first, 1), pin("B", 1, level[i + 1].first, 1),
                pin("Y", 2, o, 1)});
        v += "wire n" + std::to_string(g) + ";\nnand #(2,2) g" + std::to_string(g) + " (n" +
             std::to_string(g) + ", " + level[i].second + ", " + level[i + 1].second + ");\n";
        next.push_back({o, "n" + std::to_string(g)});
      }
      if (level.size() % 2 == 1) next.push_back(level.back());
      level = next;
    }
  } else {
    // A shift register: D flip-flops on one clock, the input alternating.
    const INTEGER32 ck = b.net("/ck");
    INTEGER32 prev = in;
    std::string prev_v = "in";
    v += "reg ck;\n";
    for (int i = 0; i < d.gates; ++i) {
      const INTEGER32 o = b.net("/n" + std::to_string(i));
      dkt::pin_spec c = pin("CLK", 1, ck, 1), dp = pin("D", 1, prev, 0);
      c.edge = "R";
      dp.edge = "X";
      b.inst("DFF", "/g" + std::to_string(i), {c, dp, pin("Q", 2, o, 1)});
      v += "reg n" + std::to_string(i) + ";\nalways @(posedge ck) n" + std::to_string(i) +
           " <= #2 " + prev_v + ";\n";
      prev = o;
      prev_v = "n" + std::to_string(i);
    }
  }
  b.write(dir + "/design_fu");
  const INTEGER32 half = d.period / 2;
  const long long end = static_cast<long long>(d.period) * d.cycles;
  if (d.kind == "shift") {
    v += "initial begin in = 0; ck = 0; end\nalways #" + std::to_string(half) + " ck = ~ck;\n";
    v += "always #" + std::to_string(d.period) + " in = ~in;\n";
  } else {
    v += "initial in = 0;\nalways #" + std::to_string(half) + " in = ~in;\n";
  }
  v += "initial #" + std::to_string(end) + " $finish;\nendmodule\n";
  std::ofstream(dir + "/tb.v") << v;
}

struct result {
  double setup, run, events, vvp_compile, vvp_run;
};

bool engine_only = false;

// Each side runs three times; the best time of each is kept (the machine
// may be shared, and a run is deterministic).
result measure(const design& d, const std::string& dir) {
  make_design(d, dir);
  result r{1e30, 1e30, 0, 1e30, 1e30};
  for (int rep = 0; rep < 3; ++rep) {
    double t0 = cpu_now();
    dkt::load(dir);
    r.setup = std::min(r.setup, cpu_now() - t0);
    const INTEGER32 half = d.period / 2;
    if (d.kind == "shift") {
      dkt::clock("/ck", d.period, 0, {{0, "0S"}, {half, "1S"}});
      dkt::clock("/in", 2 * d.period, 0, {{0, "0S"}, {d.period, "1S"}});
    } else {
      dkt::clock("/in", d.period, 0, {{0, "0S"}, {half, "1S"}});
    }
    const int64_t before = dk_events_executed;
    t0 = cpu_now();
    dkt::run(d.period * d.cycles);
    r.run = std::min(r.run, cpu_now() - t0);
    r.events = static_cast<double>(dk_events_executed - before);
    if (engine_only) continue;
    r.vvp_compile =
        std::min(r.vvp_compile, run_timed({"iverilog", "-o", dir + "/tb.vvp", dir + "/tb.v"}));
    r.vvp_run = std::min(r.vvp_run, run_timed({"vvp", "-n", dir + "/tb.vvp"}));
  }
  if (engine_only) r.vvp_compile = r.vvp_run = 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else if (std::strcmp(argv[i], "--engine-only") == 0)
      engine_only = true;
    else if (std::strcmp(argv[i], "--design") == 0 && i + 1 < argc)
      only = argv[++i];
  }
  char tmpl[] = "/tmp/bench_lusp_XXXXXX";
  const char* tmpdir = getenv("TMPDIR");
  std::string base = std::string(tmpdir != nullptr ? tmpdir : "/tmp") + "/bench_lusp_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr && mkdtemp(tmpl) == nullptr) return 1;
  const std::string dir = buf.data();
  if (chdir(dir.c_str()) != 0) return 1;  // the reader's log goes to the working directory

  printf("largest designs the flat design file holds: %d gates (chain, tree), %d (shift)\n",
         largest_design("chain"), largest_design("shift"));
  const double target_events = quick ? 4e6 : 40e6;
  printf("%-6s %6s %10s %9s %12s %9s %8s | %9s %9s | %9s\n", "design", "gates", "events", "run s",
         "events/s", "vvp run s", "ratio", "setup s", "iverilog", "setup/k");
  for (const char* kind : {"chain", "tree", "shift"}) {
    if (!only.empty() && only != kind) continue;
    std::vector<int> sizes = {1000, 2000, 4000, 8000, largest_design(kind)};
    if (quick) sizes = {1000, 4000};
    for (int n : sizes) {
      design d{kind, n, 10, 0};
      if (std::string(kind) == "shift") {
        d.period = 20;
        d.cycles = 10000;
      } else {
        d.cycles = static_cast<INTEGER32>(target_events / (2.0 * n)) + 1;
      }
      const result r = measure(d, dir);
      printf("%-6s %6d %10.0f %9.3f %12.0f %9.3f %7.1fx | %9.4f %9.3f | %9.6f\n", kind, n, r.events,
             r.run, r.events / r.run, r.vvp_run, r.vvp_run / r.run, r.setup, r.vvp_compile,
             r.setup / n * 1000);
      fflush(stdout);
    }
  }
  if (chdir("/") == 0) std::filesystem::remove_all(dir);
  return 0;
}
