// The SPICE3 netlister on a generated hierarchy: a top sheet of five blocks,
// each block its own sheet of N resistors in a chain whose nets are all
// named, between two ports. The whole run of the program is timed, from
// 1,000 to 10,000 instances; the time per instance should stay flat.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "nl_testdesign.h"

extern char** environ;

namespace {

using namespace nltest;

constexpr int blocks = 5;

std::string make_root() {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nl-bench-XXXXXX";
  if (mkdtemp(t.data()) == nullptr) std::abort();
  return t;
}

// Writes the design of blocks x n resistors under `root`; the top sheet is
// root/top.
void write_design(const std::string& root, int n) {
  const std::string res_sym = write_symbol(root + "/lib/res");
  const std::string in_sym = write_symbol(root + "/lib/portin");
  const std::string out_sym = write_symbol(root + "/lib/portout");
  const std::string gnd_sym = write_symbol(root + "/lib/gnd");
  SheetSpec top;
  top.nets.push_back({{{"NET", "in"}}});
  for (int b = 0; b < blocks; ++b) {
    const std::string dir = root + "/blk" + std::to_string(b);
    SheetSpec s;
    s.symbols = {symbol(res_sym, {"A", "B"}, {{"SPICEMODEL", "R"}}),
                 symbol(in_sym, {"P"}, {{"CLASS", "PORTIN"}}),
                 symbol(out_sym, {"P"}, {{"CLASS", "PORTOUT"}})};
    for (int k = 0; k <= n; ++k) s.nets.push_back({{{"NET", "n" + std::to_string(k)}}});
    for (int k = 0; k < n; ++k)
      s.insts.push_back(inst(0, {{"INST", "R" + std::to_string(k)}, {"VALUE", "1k"}}, {k, k + 1}));
    InstSpec pin = inst(1, {}, {0}), pout = inst(2, {}, {n});
    pin.pin_props = {{{"NET", "IN"}}};
    pout.pin_props = {{{"NET", "OUT"}}};
    s.insts.push_back(pin);
    s.insts.push_back(pout);
    write_sheet(dir, s);
    top.symbols.push_back(symbol(write_symbol(dir), {"IN", "OUT"}));
    top.nets.push_back({{{"NET", "s" + std::to_string(b)}}});
    top.insts.push_back(inst(
        b, {{"INST", "X" + std::to_string(b)}, {"VALUE", "BLK" + std::to_string(b)}}, {b, b + 1}));
  }
  top.symbols.push_back(symbol(gnd_sym, {"G"}, {{"CLASS", "G"}, {"GLOBAL", "GROUND"}}));
  top.insts.push_back(inst(blocks, {}, {blocks}));
  write_sheet(root + "/top", top);
}

int run_pevrank(const std::string& root) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::string top = root + "/top";
  char* argv[] = {const_cast<char*>(PEVRANK_PATH), top.data(), nullptr};
  pid_t pid = 0;
  // The debug log goes to the current directory: the design's root.
  if (chdir(root.c_str()) != 0) return -1;
  if (posix_spawn(&pid, PEVRANK_PATH, &fa, nullptr, argv, environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void BM_pevrank(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)) / blocks;
  const std::string root = make_root();
  fresh_toolkit();
  write_design(root, n);
  for (auto _ : state) {
    if (run_pevrank(root) != 0) state.SkipWithError("pevrank failed");
  }
  state.counters["instances"] = blocks * n;
  state.counters["per_instance"] = benchmark::Counter(
      static_cast<double>(blocks * n),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (std::getenv("NL_BENCH_KEEP") == nullptr)
    std::system(("rm -rf '" + root + "'").c_str());
  else
    fprintf(stderr, "kept %s\n", root.c_str());
}

BENCHMARK(BM_pevrank)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
