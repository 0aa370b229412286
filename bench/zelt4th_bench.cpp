// The second pass of the Verilog-A compiler, zelt4th, on generated modules
// whose analogue block assigns one long expression:
//
//   Sum/N   x = 1e-3*v + 2e-3*v + ... (N terms)
//   Nest/D  x = exp(exp(...exp(v*1e-3)...*1e-3)*1e-3) (D calls deep)
//
// The first pass (zeltpp) writes the equation text and the derivative file
// once; each iteration is one whole run of zelt4th on them. The time is the
// child's CPU time (user + system), steadier than the wall clock on a shared
// machine; counters: the wall time, the peak memory, the size of the
// equation source written and the exit status (0: translated).
//
// The texts of a sum grow with N, those of a nest with the square of D (each
// derivative holds every inner value): a linear pass keeps the time per term
// of a sum, and the time per megabyte written of a nest, level as they grow.
// Goals: Sum/10000 under 200 ms, Nest/1000 under 1 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Child {
  int status = -1;
  double cpu = 0.0;   // seconds, user + system
  double wall = 0.0;  // seconds
  long max_rss_kb = 0;
};

// Runs argv without a shell in dir, with path_front put first on PATH, its
// output streams to /dev/null; waits and takes its resource use.
Child run(const std::vector<std::string>& argv, const std::string& dir,
          const std::string& path_front = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (!path_front.empty()) {
      const char* p = std::getenv("PATH");
      setenv("PATH", (path_front + ":" + (p != nullptr ? p : "")).c_str(), 1);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  Child c;
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  c.max_rss_kb = ru.ru_maxrss;
  return c;
}

std::string work_dir() {
  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/zelt4th-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

// Runs the first pass on a module assigning expr to x, in a directory of
// its own; the directory, or "" when the equation text was not written.
std::string first_pass(const std::string& name, const std::string& expr) {
  const std::string dir = work_dir() + "/" + name;
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/" + name + ".va")
      << "module " << name << "(a, c);\nelectrical a, c;\nreal v, x;\nanalog begin\n"
      << "  v = V(a, c);\n  x = " << expr << ";\n  I(a, c) <+ x;\nend\nendmodule\n";
  // The first pass and the preprocessor only: no zelt4th on its PATH.
  run({ZELTPP_PROGRAM, name + ".va"}, dir, "/nonexistent-zelt4th-dir");
  struct stat st {};
  if (stat((dir + "/" + name + "eq.cpp").c_str(), &st) != 0 ||
      stat((dir + "/" + name + ".deriv").c_str(), &st) != 0)
    return "";
  return dir;
}

void second_pass(benchmark::State& state, const std::string& name, const std::string& expr,
                 double units) {
  const std::string dir = first_pass(name, expr);
  if (dir.empty()) {
    state.SkipWithError("the first pass wrote no equation text");
    for (auto _ : state) {
    }
    return;
  }
  Child best;
  best.cpu = 1e30;
  for (auto _ : state) {
    const Child c = run({ZELT4TH_PROGRAM, name + "eq.cpp", name + "eq.c"}, dir);
    state.SetIterationTime(c.cpu);
    if (c.cpu < best.cpu) best = c;
  }
  struct stat st {};
  const double out_mb = stat((dir + "/" + name + "eq.c").c_str(), &st) == 0
                            ? static_cast<double>(st.st_size) / (1024.0 * 1024.0)
                            : 0.0;
  state.counters["best_cpu_ms"] = best.cpu * 1e3;
  state.counters["wall_ms"] = best.wall * 1e3;
  state.counters["peak_MB"] = static_cast<double>(best.max_rss_kb) / 1024.0;
  state.counters["out_MB"] = out_mb;
  state.counters["exit_status"] = best.status;
  state.counters["us_per_unit"] = best.cpu * 1e6 / units;
  if (best.status != 0) state.SkipWithError("zelt4th did not translate the module");
}

void BM_Sum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string e;
  for (int i = 1; i <= n; ++i) e += (i > 1 ? " + " : "") + std::to_string(i) + "e-3*v";
  // Unit: one term.
  second_pass(state, "sum" + std::to_string(n), e, n);
}
BENCHMARK(BM_Sum)->Arg(2500)->Arg(5000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_Nest(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  std::string e = "v";
  for (int i = 0; i < d; ++i) e = "exp(" + e + "*1e-3)";
  // Unit: the square of the depth, which the texts written grow with.
  second_pass(state, "nest" + std::to_string(d), e, static_cast<double>(d) * d);
}
BENCHMARK(BM_Nest)->Arg(250)->Arg(500)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
