// Hierarchy expansion: RUN flattens a 3-level hierarchy (a top sheet with 10
// instances of a block, each with 10 instances of a leaf block, each with N
// inverters chained on its own nets) into design_fu. The argument is the
// number of primitive instances. The character pool of the flat design
// (500,000 characters, every path and name of every record, a limit of the
// file format; the savers end the process when it would overflow) bounds
// the size: each inverter takes about 80 characters of it (its path, its
// symbol's file path, its pins' paths, its net's path and name, property
// values) even with the short relative symbol paths used here (the
// benchmark works inside its own directory). So 6,000 primitive instances is
// the largest size measured; 10,000 does not fit the format. The counter
// pool_chars shows how much of the pool a size takes. The wall time holds
// the toolkit's pause of 10 ms at each open of a link or design file (about
// four per sheet walked, 111 sheets here); the CPU time is the walk's own.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fu_fixture.h"

namespace {

using namespace fufix;

Props pin(const std::string& name, const std::string& type) {
  return {{"PIN", name}, {"PINTYPE", type}};
}

// Writes the hierarchy under `base` and returns the top sheet's directory.
std::string build(const std::string& base, int per_leaf) {
  fresh_toolkit();
  Symbol portin{base + "/i", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  Symbol portout{base + "/o", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
  Symbol inv{base + "/n", {{"MODEL", "inv"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol leaf{base + "/l", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol mid{base + "/m", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  for (const Symbol* s : {&portin, &portout, &inv, &leaf, &mid}) write_symbol_file(s->dir);
  // A block sheet: ports A and Y, `n` instances of `cell` chained A -> Y.
  auto block = [&](const Symbol& cell, int n, const char* prefix) {
    Sheet s;
    s.symbols = {portin, portout, cell};
    s.nets.push_back(named("A"));
    for (int k = 1; k < n; ++k) s.nets.push_back(Net());
    s.nets.push_back(named("Y"));
    s.instances.push_back(Instance{0, {}, {on(0, {{"NET", "A"}})}});
    s.instances.push_back(Instance{1, {}, {on(n, {{"NET", "Y"}})}});
    for (int k = 0; k < n; ++k) {
      s.instances.push_back(
          Instance{2, {{"INST", prefix + std::to_string(k)}}, {on(k), on(k + 1)}});
    }
    return s;
  };
  write_sheet(leaf.dir, block(inv, per_leaf, "C"));
  write_sheet(mid.dir, block(leaf, 10, "B"));
  Sheet top = block(mid, 10, "A");
  std::string dir = base + "/t";
  write_sheet(dir, top);
  return dir;
}

void BM_Run(benchmark::State& state) {
  const char* t = getenv("TMPDIR");
  std::string tmpl = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/x-XXXXXX";
  std::string base = mkdtemp(tmpl.data());
  char* here = getcwd(nullptr, 0);
  if (chdir(base.c_str()) != 0) state.SkipWithError("no work directory");
  std::string top = build(".", static_cast<int>(state.range(0) / 100));
  for (auto _ : state) {
    state.PauseTiming();
    Session s(top);
    for (const char* line : {"PRIMitive MODEL", "PROPerty INStance S INST", "PROPerty PIN S PIN",
                             "PROPerty NET S NET"}) {
      s.run(line);
    }
    state.ResumeTiming();
    s.run("RUN");
    if (fu_sext.max_inst_cur != state.range(0)) state.SkipWithError("not flattened");
  }
  state.SetComplexityN(state.range(0));
  state.counters["pool_chars"] = static_cast<double>(fu_sext.max_char_cur);
  if (here != nullptr && chdir(here) != 0) state.SkipWithError("no way back");
  free(here);
  std::string rm = "rm -rf '" + base + "'";
  if (system(rm.c_str()) != 0) state.SkipWithError("clean-up failed");
}
BENCHMARK(BM_Run)->Arg(1500)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
