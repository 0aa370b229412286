// The sheet editor as a whole program:
//
//   BM_KolvStartBye     start on an empty sheet directory, run a command file
//                       holding only BYE, save and end (target: under 200 ms)
//   BM_KolvCursorMoves  the same with 10000 cursor moves before BYE; the
//                       per-command time is the difference divided by 10000
//                       (target: under 20 us a command)
//   BM_KolvBusWiring    wiring 167, 333 and 667 small T-shaped nets (501,
//                       999 and 2001 segments, one junction dot each) with
//                       NET STArt and NET CONtinue, then UNDO of every step;
//                       the counter is the time per added segment, which
//                       stays flat from one size to the next (no walk of all
//                       nets per segment; target: under 50 us a segment)
//   BM_KolvBusWiringEngine  the same bus wired and undone inside kolv by the
//                       engine alone (DODIRectbin kv_time_bus_wiring), which
//                       times itself without the interpreter's cost per
//                       command line: counters us_per_segment (wiring, target
//                       under 50 us and flat) and undo_us_per_segment
//   BM_KolvAreaSelect   SELect AREa over a saved sheet of 4900 wires (about
//                       29,500 objects), drawing off; the counter is the
//                       time of one area selection (target: under 16 ms)
//   BM_KolvGhostStep    one ghost step (erase and draw) of a selection of
//                       169 wires (about 1,000 objects) on that sheet (target:
//                       under 16 ms)
//
// kolv runs on $DISPLAY, or on an Xvfb server of the benchmark's own when
// DISPLAY is not set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x_display.h"

namespace {

using bench_x::ensure_display;

std::string scratch() {
  const char* t = getenv("TMPDIR");
  std::string tmpl = std::string(t != nullptr && t[0] != '\0' ? t : "/tmp") + "/kolv-bench-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// One run of kolv on a fresh empty sheet directory; seconds from fork to exit.
double run_kolv(const std::string& dir, const std::string& cmdfile) {
  const std::string sheet = dir + "/sheet";
  std::string rm = "rm -rf '" + sheet + "'";
  if (system(rm.c_str()) != 0) return -1;
  mkdir(sheet.c_str(), 0755);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(KV_PROGRAM, "kolv", sheet.c_str(), cmdfile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void write_cmdfile(const std::string& path, int moves) {
  FILE* f = fopen(path.c_str(), "w");
  for (int i = 0; i < moves; ++i) fputs(i % 2 ? "$CL1\n" : "$CR1\n", f);
  fputs("BYE\n", f);
  fclose(f);
}

void BM_KolvStartBye(benchmark::State& state) {
  if (!ensure_display()) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string dir = scratch();
  write_cmdfile(dir + "/bye.cmd", 0);
  for (auto _ : state) state.SetIterationTime(run_kolv(dir, dir + "/bye.cmd"));
}
BENCHMARK(BM_KolvStartBye)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KolvCursorMoves(benchmark::State& state) {
  if (!ensure_display()) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string dir = scratch();
  write_cmdfile(dir + "/bye.cmd", 0);
  write_cmdfile(dir + "/moves.cmd", 10000);
  double base = 0;
  for (int i = 0; i < 3; ++i) base += run_kolv(dir, dir + "/bye.cmd") / 3;
  double per_command = 0;
  for (auto _ : state) {
    const double t = run_kolv(dir, dir + "/moves.cmd");
    state.SetIterationTime(t);
    per_command = (t - base) / 10000;
  }
  state.counters["us_per_command"] = per_command * 1e6;
}
BENCHMARK(BM_KolvCursorMoves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void write_bus(const std::string& path, int tees) {
  FILE* f = fopen(path.c_str(), "w");
  int made = 0;
  for (int row = 0; row < 58 && made < tees; ++row) {
    const double y = 0.10 + 0.10 * row;
    for (int col = 0; col < 39 && made < tees; ++col, ++made) {
      const double x = 0.10 + 0.20 * col;
      fprintf(f, "NET STArt %.2f %.2f\nNET CONtinue %.2f %.2f\n", x, y, x + 0.10, y);
      fprintf(f, "NET STArt %.2f %.2f\nNET CONtinue %.2f %.2f\n", x + 0.05, y, x + 0.05, y + 0.05);
    }
  }
  for (int i = 0; i < 2 * tees; ++i) fputs("UNDO\n", f);
  fputs("BYE\n", f);
  fclose(f);
}

void BM_KolvBusWiring(benchmark::State& state) {
  if (!ensure_display()) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string dir = scratch();
  write_cmdfile(dir + "/bye.cmd", 0);
  const int tees = static_cast<int>(state.range(0));
  write_bus(dir + "/bus.cmd", tees);
  double base = 0;
  for (int i = 0; i < 3; ++i) base += run_kolv(dir, dir + "/bye.cmd") / 3;
  double per_segment = 0;
  for (auto _ : state) {
    const double t = run_kolv(dir, dir + "/bus.cmd");
    state.SetIterationTime(t);
    per_segment = (t - base) / (3 * tees);
  }
  state.counters["us_per_segment"] = per_segment * 1e6;
}
BENCHMARK(BM_KolvBusWiring)
    ->Arg(167)
    ->Arg(333)
    ->Arg(667)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The figures kolv's timing procedure wrote into the sheet's journal.
bool engine_figures(const std::string& journal, double* wire_us, double* undo_us) {
  FILE* f = fopen(journal.c_str(), "r");
  if (f == nullptr) return false;
  char line[512];
  bool found = false;
  while (fgets(line, sizeof line, f) != nullptr) {
    int segments = 0;
    if (sscanf(line, "# bus wiring : %d segments : %lf us per segment : undo %lf", &segments,
               wire_us, undo_us) == 3)
      found = true;
  }
  fclose(f);
  return found;
}

void BM_KolvBusWiringEngine(benchmark::State& state) {
  if (!ensure_display()) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string dir = scratch();
  const std::string cmd = dir + "/engine.cmd";
  FILE* f = fopen(cmd.c_str(), "w");
  fprintf(f, "DODIRectbin kv_time_bus_wiring %d\nQUIT\n", static_cast<int>(state.range(0)));
  fclose(f);
  double wire_us = 0, undo_us = 0;
  for (auto _ : state) {
    state.SetIterationTime(run_kolv(dir, cmd));
    if (!engine_figures(dir + "/sheet/current_session", &wire_us, &undo_us)) {
      state.SkipWithError("no timing line in the journal");
      return;
    }
  }
  state.counters["us_per_segment"] = wire_us;
  state.counters["undo_us_per_segment"] = undo_us;
}
BENCHMARK(BM_KolvBusWiringEngine)
    ->Arg(167)
    ->Arg(333)
    ->Arg(667)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One run of kolv on an existing sheet directory; seconds from fork to exit.
double run_on(const std::string& sheet, const std::string& cmdfile) {
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(KV_PROGRAM, "kolv", sheet.c_str(), cmdfile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  fputs(text.c_str(), f);
  fclose(f);
}

// A saved sheet of 70 x 70 short wires, each a net of its own.
std::string big_sheet(const std::string& dir) {
  const std::string sheet = dir + "/big";
  mkdir(sheet.c_str(), 0755);
  std::string cmds;
  char line[96];
  for (int row = 0; row < 70; ++row) {
    for (int col = 0; col < 70; ++col) {
      const double x = 0.10 + 0.10 * col, y = 0.10 + 0.05 * row;
      snprintf(line, sizeof line, "NET STArt %.2f %.2f\nNET CONtinue %.2f %.2f\n", x, y, x + 0.05,
               y);
      cmds += line;
    }
  }
  write_text(dir + "/build.cmd", cmds + "BYE\n");
  run_on(sheet, dir + "/build.cmd");
  return sheet;
}

// Per-command seconds of `cmd` repeated `n` times after `setup`, against the
// same session without the repeats.
template <typename STATE, typename CMD>
void per_command(STATE& state, const std::string& setup, CMD cmd, int n, const char* counter) {
  if (!ensure_display()) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string dir = scratch();
  const std::string sheet = big_sheet(dir);
  write_text(dir + "/base.cmd", setup + "QUIT\n");
  std::string many = setup;
  for (int i = 0; i < n; ++i) many += cmd(i);
  write_text(dir + "/many.cmd", many + "QUIT\n");
  double base = 0;
  for (int i = 0; i < 3; ++i) base += run_on(sheet, dir + "/base.cmd") / 3;
  double each = 0;
  for (auto _ : state) {
    const double t = run_on(sheet, dir + "/many.cmd");
    state.SetIterationTime(t);
    each = (t - base) / n;
  }
  state.counters[counter] = each * 1e3;
}

void BM_KolvAreaSelect(benchmark::State& state) {
  per_command(
      state, "DISplay OFF\n",
      [](int i) {
        return std::string(i % 2 ? "SELect AREa ALL Edit 3 1 3.3 1.3\n"
                                 : "UNSelect ARea ALL Edit 3 1 3.3 1.3\n");
      },
      100, "ms_per_selection");
}
BENCHMARK(BM_KolvAreaSelect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KolvGhostStep(benchmark::State& state) {
  per_command(
      state, "SELect AREa ALL Edit 0.05 0.05 1.3 0.7\nGHOst ON\n",
      [](int i) {
        return std::string(i % 2 ? "DODIRectbin kv_ghost_step_at 4 4\n"
                                 : "DODIRectbin kv_ghost_step_at 5 3\n");
      },
      200, "ms_per_ghost_step");
}
BENCHMARK(BM_KolvGhostStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
