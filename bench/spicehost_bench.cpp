// The SPICE3 host side by side with ngspice, and the Verilog-A compile chain.
//
// Ladder/N: N sections of 100 ohm in series and the example diode plug-in to
// ground, driven by a 1 V pulse, .tran 1n 1u; ngspice runs the same ladder
// with its own diode of the same parameters (at the temperature where its
// thermal voltage is the plug-in's).  The time is spicehost's; counters:
// ngspice's time and the ratio (goal: within 2, and growing linearly with N).
// Times are CPU times of the child (user + system), steadier than wall time
// on a shared machine; the wall-time ratio is reported too.
//
// Chain: zeltpp on the example bipolar model, split into its parts: the
// whole driver run (with its four fixed 50 ms pauses), the preprocessor and
// zelt4th alone on the same files (the first pass is the rest), and the C
// compile of the 24 generated sources one after the other and all at once.
// (The second pass alone on long sums and deep nests: bench_zelt4th.)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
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

// Runs argv without a shell in dir, standard output and error to /dev/null
// (or to out_file); waits and takes its resource use.
Child run(const std::vector<std::string>& argv, const std::string& dir,
          const std::string& out_file = "", const std::string& path_front = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out =
        open(out_file.empty() ? "/dev/null" : out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    dup2(null, 2);
    if (!path_front.empty()) {
      const char* p = std::getenv("PATH");
      setenv("PATH", (path_front + ":" + (p ? p : "")).c_str(), 1);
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
  c.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
          ru.ru_stime.tv_usec * 1e-6;
  c.max_rss_kb = ru.ru_maxrss;
  return c;
}

std::string work_dir() {
  static std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/velumora-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

void ladders(int n, std::string* host, std::string* ref) {
  const std::string src = "V1 n0 0 PULSE(0 1 10n 10n 10n 400n 1u)\n";
  std::string body;
  for (int i = 1; i <= n; ++i)
    body += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) +
            " 100\n";
  *host = "ladder\n.load " + std::string(DIODE_PLUGIN) + "\n.model dm diode\n" + src + body;
  *ref = "ladder\n.model dm D(is=1e-14 n=1 rs=10 cjo=2p vj=0.75 m=0.5 fc=0.5 tt=5n)\n" + src + body;
  for (int i = 1; i <= n; ++i) {
    *host += "ND" + std::to_string(i) + " n" + std::to_string(i) + " 0 dm\n";
    *ref += "D" + std::to_string(i) + " n" + std::to_string(i) + " 0 dm\n";
  }
  const std::string last = "n" + std::to_string(n);
  *host += ".print V(" + last + ")\n.tran 1n 1u\n.end\n";
  *ref += ".options temp=26.99152147385081 tnom=26.99152147385081\n.print tran v(" + last +
          ")\n.tran 1n 1u\n.end\n";
}

void BM_Ladder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string host, ref;
  ladders(n, &host, &ref);
  const std::string dir = work_dir();
  const std::string hf = dir + "/host" + std::to_string(n) + ".cir";
  const std::string rf = dir + "/ref" + std::to_string(n) + ".cir";
  write(hf, host);
  write(rf, ref);
  double host_cpu = 0, ref_cpu = 0, host_wall = 0, ref_wall = 0;
  for (auto _ : state) {
    const Child h = run({SPICEHOST_PROGRAM, hf}, dir);
    const Child r = run({"ngspice", "-b", rf}, dir);
    if (h.status != 0) state.SkipWithError("spicehost failed");
    state.SetIterationTime(h.cpu);
    host_cpu += h.cpu;
    ref_cpu += r.cpu;
    host_wall += h.wall;
    ref_wall += r.wall;
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["spicehost_s"] = host_cpu / it;
  state.counters["ngspice_s"] = ref_cpu / it;
  state.counters["ratio"] = host_cpu / ref_cpu;
  state.counters["wall_ratio"] = host_wall / ref_wall;
}
BENCHMARK(BM_Ladder)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_Chain(benchmark::State& state) {
  const std::string dir = work_dir() + "/chain";
  mkdir(dir.c_str(), 0755);
  const std::string va = dir + "/bjt.va";
  std::ifstream in(BJT_VA);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  write(va, text);
  const std::string inc = std::string("-I") + HOST_INCLUDE;
  const std::string inc2 = std::string("-I") + HOST_INCLUDE + "/spice3f5";
  const char* const suffixes[] = {".c",      "mask.c",  "mpar.c", "ask.c",  "par.c",  "cvtest.c",
                                  "trunc.c", "set.c",   "ld.c",   "acld.c", "del.c",  "dest.c",
                                  "dist.c",  "dset.c",  "mdel.c", "pzld.c", "sset.c", "temp.c",
                                  "noi.c",   "getic.c", "eq.c",   "func.c"};
  for (auto _ : state) {
    const Child whole = run({ZELTPP_PROGRAM, "bjt.va"}, dir, "", ZELT4TH_DIR);
    const Child pre = run({"cpp", "bjt.va.zeltcpp"}, dir, dir + "/bjteq.cpp");
    const Child second = run({std::string(ZELT4TH_DIR) + "/zelt4th", "bjteq.cpp", "bjteq.c"}, dir);
    if (whole.status != 0 || second.status != 0) state.SkipWithError("the chain failed");
    // The C compile, one source after the other, then all at once.
    double serial = 0;
    for (const char* s : suffixes) {
      const std::string f = std::string("bjt") + s;
      serial +=
          run({"cc", "-std=gnu89", "-O2", "-fPIC", "-w", inc, inc2, "-I.", "-c", f, "-o", f + ".o"},
              dir)
              .wall;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (const char* s : suffixes) {
      const std::string f = std::string("bjt") + s;
      const pid_t pid = fork();
      if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        execlp("cc", "cc", "-std=gnu89", "-O2", "-fPIC", "-w", inc.c_str(), inc2.c_str(), "-I.",
               "-c", f.c_str(), "-o", (f + ".o").c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      pids.push_back(pid);
    }
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    const double parallel =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(whole.wall);
    state.counters["zeltpp_run_s"] = whole.wall;
    state.counters["of_it_pauses_s"] = 0.2;
    state.counters["preprocessor_s"] = pre.wall;
    state.counters["second_pass_s"] = second.wall;
    state.counters["first_pass_s"] = whole.wall - 0.2 - pre.wall - second.wall;
    state.counters["cc_serial_s"] = serial;
    state.counters["cc_parallel_s"] = parallel;
  }
}
BENCHMARK(BM_Chain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
