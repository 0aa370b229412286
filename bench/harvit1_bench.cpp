// Device evaluations per second of the Gummel-Poon plug-in harvit1 in our
// host, beside ngspice's built-in Gummel-Poon transistor on the same circuit:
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
    "is=1e-16 bf=120 br=2 nf=1.01 nr=1.02 vaf=60 var=8 ikf=0.05 ikr=0.01 ise=5e-15 ne=1.6 "
    "isc=2e-14 nc=1.8 rb=150 irb=1e-4 rbm=20 re=1.5 rc=12 cje=1e-12 vje=0.8 mje=0.35 "
    "cjc=6e-13 vjc=0.7 mjc=0.4 xcjc=0.6 tf=3e-10 xtf=2 vtf=3 itf=0.04 tr=8e-9 xtb=1.5 "
    "eg=1.12 xti=3.5";

// ngspice's evaluations per second on the ladder of n stages (0: not run).
double ngspice_rate(int n) {
  static std::map<int, double> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  char dir[] = "/tmp/bench_harvit1_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 0;
  const std::string cir = std::string(dir) + "/ladder.cir";
  const std::string log = std::string(dir) + "/ladder.log";
  {
    std::ofstream f(cir);
    f << "ladder\nVCC vcc 0 5\nVIN n0 0 PULSE(0 3 1n 1n 1n 20n 40n)\n";
    for (int i = 1; i <= n; ++i)
      f << "RB" << i << " n" << i - 1 << " b" << i << " 10k\nRL" << i << " vcc n" << i << " 1k\nQ"
        << i << " n" << i << " b" << i << " 0 n" << i << " qm\n";
    f << ".model qm NPN " << kCard << "\n.control\ntran 0.1n 1u\nrusage all\n.endc\n.end\n";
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

Plugin& harvit1() {
  static std::unique_ptr<Plugin> p = [] {
    std::string err;
    auto q = Plugin::load(HARVIT1_PLUGIN, "", &err);
    if (!q) {
      std::fprintf(stderr, "bench_harvit1: %s\n", err.c_str());
      std::exit(1);
    }
    return q;
  }();
  return *p;
}

void BM_Harvit1Load(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double reference = ngspice_rate(n);
  Circuit ckt;
  const int vcc = ckt.node("vcc");
  spice3host::Source five;
  five.dc = 5;
  ckt.add_vsource("VCC", vcc, 0, five);
  GENmodel* m = ckt.add_model(harvit1(), "qm");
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
    ckt.add_instance(m, numbered("q", i), {coll[i], base[i], 0, coll[i]});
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
    for (const char* node : {"#bpNode", "#cpNode", "#epNode"}) {
      const int k = ckt.find_node(numbered("q", i, node));
      const double v = node[1] == 'b'   ? (on ? 0.78 : 0.05)
                       : node[1] == 'c' ? (on ? 0.11 : 4.9)
                                        : (on ? 0.005 : 0.0);
      if (k > 0) ckt.set_solution(k, v);
    }
  }
  ckt.ckt()->CKTdelta = 1e-10;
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
BENCHMARK(BM_Harvit1Load)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
