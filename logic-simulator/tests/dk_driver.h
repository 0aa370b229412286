// The headless driver of the engine's tests and benchmarks: builds flat
// designs through the flat module's savers and writer, loads a design_fu
// with the flat design reader, sets the engine up, applies forces and clocks,
// runs, and prints net states.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lusp8.h"

namespace dkt {

using triple = std::array<INTEGER32, 3>;

inline triple T(INTEGER32 v) {
  return {v, v, v};
}

// One pin of an instance being built.
struct pin_spec {
  std::string pin;    // PIN property
  INTEGER16 io = 1;   // 1 IN, 2 OUT, 3 IXO, 4 IO
  INTEGER32 net = 0;  // flat net index (a bus index for a bus pin)
  INTEGER16 pin_start = 0, pin_end = 0, pin_net_start = 0;
  triple rise{}, fall{};
  std::string drive;  // DRIVE
  std::string edge;   // EDGE
  triple min_high{}, min_low{}, setup{}, hold{};
  std::string name;  // last component of the pin's path; the PIN text when empty
};

// A flat design under construction in the flat module's memory.
class flat_builder {
 public:
  explicit flat_builder(float time_step = 0.1f);
  // A plain net (kind 1, or 4 for a global net); `init` is the initial state code.
  INTEGER32 net(const std::string& path, char init = 0, triple rise = {}, triple fall = {},
                INTEGER16 kind = 1);
  // A bus of `width` bits; the bits are the nets that follow it, path[i].
  INTEGER32 bus(const std::string& path, INTEGER16 width);
  // A sub-net joined to `father`.
  INTEGER32 subnet(const std::string& path, INTEGER32 father);
  INTEGER32 inst(const std::string& model, const std::string& path, std::vector<pin_spec> pins,
                 int8_t timing_index = 0);
  // Links the chains and writes the file; the module's memory is then released.
  void write(const std::string& file_path);
  std::string path_of_net(INTEGER32 n) const { return net_paths_[n]; }

 private:
  std::vector<std::string> net_paths_{""};
};

// Loads a flat design file and sets the engine up (fresh engine state).
void load(const std::string& dir, const std::string& file = "design_fu");
// The engine state for another design in the same process.
void reset_engine();

// Forces: a single force, and a clock block of one or more (offset, state) pairs.
void force(const std::string& net, const std::string& state, INTEGER32 time);
void clock(const std::string& net, INTEGER32 period, INTEGER32 start,
           std::vector<std::pair<INTEGER32, std::string>> offsets, INTEGER32 stop = 0);
// Runs from the current time to `end` (RUN with an absolute time).
bool run(INTEGER32 end);
// The state text (two letters) of a net found by name.
std::string state_of(const std::string& net);
char state_code(const std::string& text);
// Every standard net's path and state, one "path state" line each.
std::string all_states();
// A history on the net (as LIST would make), read back as "time:state" items.
void watch(const std::string& net);
std::string history(const std::string& net);

// Lines shown through the history pane since the last call.
std::string take_messages();

}  // namespace dkt
