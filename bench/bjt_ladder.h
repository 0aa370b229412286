// The ladder of resistor-coupled bipolar inverters on which a transistor
// plug-in in our host is timed beside ngspice's own transistor model: N
// stages, each a base resistor from the previous collector and a load
// resistor to the supply.
//
// ngspice runs a transient of the ladder and reports its iterations and the
// processor time spent loading the matrix (rusage); its rate is N x
// iterations / load time.  Our host loads the same circuit in transient mode
// at a bias of alternating on and off stages, over and over; its rate is N x
// loads / processor time.  Both load times include the resistors, sources
// and clearing the matrix; solving is left out on both sides.  The counters
// give both rates and their ratio (ours over ngspice's).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "spice3host.h"

namespace bjt_ladder {

// What differs from one transistor to the next.
struct Ladder {
  const char* bench_name;           // for messages: "bench_harvit1"
  const char* plugin_path;          // the plug-in's shared object
  const char* card;                 // our model card, name=value words
  std::string ngspice_model;        // what follows ".model qm NPN "
  bool fourth_node_is_collector;    // substrate on the collector, else ground
  std::vector<const char*> inside;  // internal node suffixes: "#bp", "#ci", ...
  bool set_old_steps;               // the model reads CKTdeltaOld
  const char* tran_stop;            // ngspice's transient: 0.1 ns steps up to this
};

// prefix followed by the number i (appended, which keeps g++ 12 from a false
// overlap warning on the string sum).
inline std::string numbered(const char* prefix, int i, const char* suffix = "") {
  std::string s(prefix);
  s.append(std::to_string(i));
  s.append(suffix);
  return s;
}

constexpr int kNgspiceLimitSeconds = 300;

// ngspice's evaluations per second on the ladder of n stages (0: not run).
inline double ngspice_rate(const Ladder& l, int n) {
  static std::map<std::pair<std::string, int>, double> cache;
  const auto key = std::make_pair(std::string(l.bench_name), n);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ladder_XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return 0;
  const std::string cir = dir + "/ladder.cir";
  const std::string log = dir + "/ladder.log";
  {
    std::ofstream f(cir);
    f << "ladder\nVCC vcc 0 5\nVIN n0 0 PULSE(0 3 1n 1n 1n 20n 40n)\n";
    for (int i = 1; i <= n; ++i)
      f << "RB" << i << " n" << i - 1 << " b" << i << " 10k\nRL" << i << " vcc n" << i << " 1k\nQ"
        << i << " n" << i << " b" << i << " 0 "
        << (l.fourth_node_is_collector ? numbered("n", i) : "0") << " qm\n";
    f << ".model qm NPN " << l.ngspice_model << "\n.control\ntran 0.1n " << l.tran_stop
      << "\nrusage all\n.endc\n.end\n";
  }
  // A run that has not ended within the limit (ngspice may step its way to
  // an operating point for a quarter of an hour and more) counts as not run.
  const std::string cmd = "timeout " + std::to_string(kNgspiceLimitSeconds) + " ngspice -b '" +
                          cir + "' > '" + log + "' 2>&1";
  double rate = 0;
  // ngspice -b ends with status 1 after rusage: the log tells.
  if (std::system(cmd.c_str()) != -1) {
    std::ifstream in(log);
    std::string line;
    double iters = 0, load = 0;
    while (std::getline(in, line)) {
      auto value = [&](const char* k, double* out) {
        if (line.rfind(k, 0) == 0) *out = std::atof(line.substr(line.find('=') + 1).c_str());
      };
      value("Transient iterations =", &iters);
      value("Transient load time =", &load);
    }
    if (iters > 0 && load > 0) rate = n * iters / load;
  }
  std::remove(cir.c_str());
  std::remove(log.c_str());
  rmdir(dir.c_str());
  cache[key] = rate;
  return rate;
}

inline spice3host::Plugin& plugin(const Ladder& l) {
  static std::map<std::string, std::unique_ptr<spice3host::Plugin>> loaded;
  auto& p = loaded[l.plugin_path];
  if (!p) {
    std::string err;
    p = spice3host::Plugin::load(l.plugin_path, "", &err);
    if (!p) {
      std::fprintf(stderr, "%s: %s\n", l.bench_name, err.c_str());
      std::exit(1);
    }
  }
  return *p;
}

// Loads the ladder of state.range(0) stages over and over and sets the
// counters.
inline void run(benchmark::State& state, const Ladder& l) {
  const int n = static_cast<int>(state.range(0));
  const double reference = ngspice_rate(l, n);
  spice3host::Circuit ckt;
  const int vcc = ckt.node("vcc");
  spice3host::Source five;
  five.dc = 5;
  ckt.add_vsource("VCC", vcc, 0, five);
  GENmodel* m = ckt.add_model(plugin(l), "qm");
  std::istringstream card(l.card);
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
    ckt.add_instance(m, numbered("q", i),
                     {coll[i], base[i], 0, l.fourth_node_is_collector ? coll[i] : 0});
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
    for (const char* node : l.inside) {
      const int k = ckt.find_node(numbered("q", i, node));
      const double v = node[1] == 'b'   ? (on ? 0.78 : 0.05)
                       : node[1] == 'c' ? (on ? 0.11 : 4.9)
                                        : (on ? 0.005 : 0.0);
      if (k > 0) ckt.set_solution(k, v);
    }
  }
  ckt.ckt()->CKTdelta = 1e-10;
  if (l.set_old_steps) {
    ckt.ckt()->CKTdeltaOld[0] = 1e-10;
    ckt.ckt()->CKTdeltaOld[1] = 1e-10;
  }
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
  if (reference <= 0)
    state.SetLabel("ngspice not run, or not ended within " + std::to_string(kNgspiceLimitSeconds) +
                   " s");
}

}  // namespace bjt_ladder
