// Device evaluations per second of the HICUM level-2 equations ormaskeq (the
// plug-in libormask) in our host, beside ngspice's hicum2 (level 8) on the
// same circuit:
// a ladder of N inverters (base resistor from the previous collector, load
// resistor to the supply), N = 100 and 1000, on one full model card.
//
// ngspice runs a transient of the ladder and reports its iterations and the
// processor time spent loading the matrix (rusage); its rate is N x
// iterations / load time.  Our host loads the same circuit in transient mode
// at a bias of alternating on and off stages, over and over; its rate is N x
// loads / processor time.  Both load times include the resistors, sources
// and clearing the matrix.  The counters give both rates and their ratio (ours over ngspice's;
// the goal is 1/1.5 or better).  Solving is left out on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "spice3host.h"

namespace {

using spice3host::Circuit;
using spice3host::Plugin;

const char* const kCard =
    "c10=2e-30 qp0=2e-14 ich=1e-2 ibeis=1e-18 mbei=1.02 ireis=1e-16 mrei=2 ibeps=2e-19 "
    "mbep=1.05 ireps=5e-17 mrep=2 ibcis=1e-16 mbci=1.03 ibcxs=3e-17 mbcx=1.04 ibets=1e-12 "
    "abet=30 favl=2 qavl=5e-14 rbi0=40 rbx=10 fgeo=0.7 fdqr0=0.1 fqi=0.9 re=2 rcx=8 "
    "itss=1e-17 msf=1 iscs=1e-17 msc=1 tsf=1e-10 rsu=100 csu=1e-15 cjei0=8e-15 vdei=0.9 "
    "zei=0.5 aljei=2.5 cjep0=3e-15 vdep=0.9 zep=0.4 aljep=2.4 cjci0=5e-15 vdci=0.7 zci=0.4 "
    "vptci=5 cjcx0=6e-15 vdcx=0.7 zcx=0.4 vptcx=5 fbc=0.3 cjs0=4e-15 vds=0.6 zs=0.5 "
    "vpts=100 t0=1e-12 dt0h=2e-13 tbvl=1e-13 tef0=1e-12 gtfe=2 thcs=3e-11 alhc=0.1 fthc=0.6 "
    "rci0=50 vlim=0.5 vces=0.1 vpt=5 tr=2e-11 ceox=1e-15 ccox=2e-15 alqf=0.2 alit=0.4 "
    "latb=2 latl=1 vgb=1.17 alb=5e-3 zetaci=1.2 alvs=1e-3 alces=4e-4 zetarbi=0.5 "
    "zetarbx=0.2 zetarcx=0.2 zetare=0.5 alfav=1e-4 alqav=-1e-4 hjci=0.5";

// The card in ngspice's names.
std::string ngspice_card() {
  static const std::pair<const char*, const char*> renamed[] = {
      {"aljei=", "ajei="}, {"aljep=", "ajep="},  {"fbc=", "fbcpar="},
      {"alhc=", "ahc="},   {"ceox=", "cbepar="}, {"ccox=", "cbcpar="}};
  std::istringstream in(kCard);
  std::string out;
  for (std::string kv; in >> kv;) {
    for (const auto& [ours, theirs] : renamed)
      if (kv.rfind(ours, 0) == 0) kv = theirs + kv.substr(std::string(ours).size());
    out += kv + " ";
  }
  return out + "flsh=0 flcomp=0";
}

// ngspice's evaluations per second on the ladder of n stages (0: not run).
double ngspice_rate(int n) {
  static std::map<int, double> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  char dir[] = "/tmp/bench_ormaskeq_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 0;
  const std::string cir = std::string(dir) + "/ladder.cir";
  const std::string log = std::string(dir) + "/ladder.log";
  {
    std::ofstream f(cir);
    f << "ladder\nVCC vcc 0 5\nVIN n0 0 PULSE(0 3 1n 1n 1n 20n 40n)\n";
    for (int i = 1; i <= n; ++i)
      f << "RB" << i << " n" << i - 1 << " b" << i << " 10k\nRL" << i << " vcc n" << i << " 1k\nQ"
        << i << " n" << i << " b" << i << " 0 0 qm\n";
    f << ".model qm NPN level=8 " << ngspice_card()
      << "\n.control\ntran 0.1n 1u\nrusage all\n.endc\n.end\n";
  }
  const std::string cmd = "ngspice -b '" + cir + "' > '" + log + "' 2>&1";
  double rate = 0;
  // ngspice -b ends with status 1 after rusage: the log tells.
  if (std::system(cmd.c_str()) != -1) {
    std::ifstream in(log);
    std::string line;
    double iters = 0, load = 0;
    while (std::getline(in, line)) {
      auto value = [&](const char* key, double* out) {
        if (line.rfind(key, 0) == 0) *out = std::atof(line.substr(line.find('=') + 1).c_str());
      };
      value("Transient iterations =", &iters);
      value("Transient load time =", &load);
    }
    if (iters > 0 && load > 0) rate = n * iters / load;
  }
  std::remove(cir.c_str());
  std::remove(log.c_str());
  rmdir(dir);
  cache[n] = rate;
  return rate;
}

// prefix followed by the number i (appended, which keeps g++ 12 from a false
// overlap warning on the string sum).
std::string numbered(const char* prefix, int i, const char* suffix = "") {
  std::string s(prefix);
  s.append(std::to_string(i));
  s.append(suffix);
  return s;
}

Plugin& ormask() {
  static std::unique_ptr<Plugin> p = [] {
    std::string err;
    auto q = Plugin::load(ORMASK_PLUGIN, "", &err);
    if (!q) {
      std::fprintf(stderr, "bench_ormaskeq: %s\n", err.c_str());
      std::exit(1);
    }
    return q;
  }();
  return *p;
}

void BM_OrmaskeqLoad(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double reference = ngspice_rate(n);
  Circuit ckt;
  const int vcc = ckt.node("vcc");
  spice3host::Source five;
  five.dc = 5;
  ckt.add_vsource("VCC", vcc, 0, five);
  GENmodel* m = ckt.add_model(ormask(), "qm");
  std::istringstream card(kCard);
  for (std::string kv; card >> kv;) {
    const auto eq = kv.find('=');
    ckt.set_model_param(m, kv.substr(0, eq), std::atof(kv.substr(eq + 1).c_str()));
  }
  std::vector<int> base(n + 1), coll(n + 1);
  coll[0] = ckt.node("n0");
  ckt.add_vsource("VIN", coll[0], 0, five);
  for (int i = 1; i <= n; ++i) {
    base[i] = ckt.node(numbered("b", i));
    coll[i] = ckt.node(numbered("n", i));
    ckt.add_resistor(numbered("RB", i), coll[i - 1], base[i], 10e3);
    ckt.add_resistor(numbered("RL", i), vcc, coll[i], 1e3);
    ckt.add_instance(m, numbered("q", i), {coll[i], base[i], 0, 0});
  }
  if (!ckt.setup()) {
    state.SkipWithError("set-up failed");
    return;
  }
  // Alternating stages: on (base 0.8 V, collector 0.1 V), off (base 0.05 V,
  // collector 4.9 V); internal nodes beside their terminals.
  for (int i = 1; i <= n; ++i) {
    const bool on = i % 2 == 1;
    ckt.set_solution(base[i], on ? 0.8 : 0.05);
    ckt.set_solution(coll[i], on ? 0.1 : 4.9);
    for (const char* node : {"#bp", "#bi", "#ci", "#ei"}) {
      const int k = ckt.find_node(numbered("q", i, node));
      const double v = node[1] == 'b'   ? (on ? 0.78 : 0.05)
                       : node[1] == 'c' ? (on ? 0.11 : 4.9)
                                        : (on ? 0.005 : 0.0);
      if (k > 0) ckt.set_solution(k, v);
    }
  }
  ckt.ckt()->CKTdelta = 1e-10;
  ckt.ckt()->CKTdeltaOld[0] = 1e-10;
  ckt.ckt()->CKTdeltaOld[1] = 1e-10;
  ckt.ckt()->CKTag[0] = 1e10;
  ckt.ckt()->CKTag[1] = -1e10;
  // Processor time, as ngspice's load time is.
  auto cpu_seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  };
  const double start = cpu_seconds();
  for (auto _ : state) {
    if (!ckt.load_at(MODETRAN | MODEINITFLOAT)) {
      state.SkipWithError("load failed");
      break;
    }
  }
  const double spent = cpu_seconds() - start;
  const double ours = static_cast<double>(n) * state.iterations() / spent;
  state.counters["evals_per_s"] = ours;
  state.counters["ngspice_evals_per_s"] = reference;
  state.counters["ratio"] = reference > 0 ? ours / reference : 0.0;
  if (reference <= 0) state.SetLabel("ngspice not run");
}
BENCHMARK(BM_OrmaskeqLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
