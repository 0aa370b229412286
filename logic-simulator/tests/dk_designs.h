// The small designs the program tests of lusp (both front-ends) simulate,
// built through the flat module's savers.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dk_fixture.h"

namespace dkt {

// An AND gate: y = a AND b (pins of delay 2 and 7, output 3 and 4).
inline void and_design(flat_builder& b) {
  const INTEGER32 a = b.net("/a"), c = b.net("/b");
  const INTEGER32 y = b.net("/y", 0, T(1), T(5));
  b.inst("AND", "/g1", {in("A", a, 2, 7), in("B", c, 2, 7), out("Y", y, 3, 4)});
}

// A four-bit counter with an active-low reset (time step 1, so times read
// as steps): DFFs ct0..ct3 (clock and output pins 1 each) take t_k = c_k
// xor (all lower bits), gates of delay 2.
inline std::unique_ptr<flat_builder> counter_design() {
  auto b = std::make_unique<flat_builder>(1.0f);
  std::map<std::string, INTEGER32> n;
  for (const char* name :
       {"clk", "rn", "one", "c0", "c1", "c2", "c3", "t0", "t1", "t2", "t3", "k2", "k3"})
    n[name] = b->net(std::string("/") + name);
  b->inst("XOR", "/x0", {in("A", n["c0"], 1, 1), in("B", n["one"], 1, 1), out("Y", n["t0"], 1, 1)});
  b->inst("XOR", "/x1", {in("A", n["c1"], 1, 1), in("B", n["c0"], 1, 1), out("Y", n["t1"], 1, 1)});
  b->inst("AND", "/a2", {in("A", n["c0"], 1, 1), in("B", n["c1"], 1, 1), out("Y", n["k2"], 1, 1)});
  b->inst("XOR", "/x2", {in("A", n["c2"], 1, 1), in("B", n["k2"], 1, 1), out("Y", n["t2"], 1, 1)});
  b->inst("AND", "/a3",
          {in("A", n["c0"], 1, 1), in("B", n["c1"], 1, 1), in("C", n["c2"], 1, 1),
           out("Y", n["k3"], 1, 1)});
  b->inst("XOR", "/x3", {in("A", n["c3"], 1, 1), in("B", n["k3"], 1, 1), out("Y", n["t3"], 1, 1)});
  for (int i = 0; i < 4; ++i) {
    const std::string k = std::to_string(i);
    pin_spec clk = in("CLK", n["clk"], 1, 1);
    clk.edge = "R";
    pin_spec d = in("D", n["t" + k], 1, 1);
    d.edge = "X";
    b->inst("DFF", "/ct" + k, {clk, d, out("Q", n["c" + k], 1, 1), in("RN", n["rn"], 1, 1)});
  }
  return b;
}

// The stimuli of the counter: reset until 13, a clock of period 10 (low at
// 0, high at 5).
constexpr const char* counter_stimuli =
    "FORCe Abs /one 1 0\n"
    "FORCe Abs /rn 0 0\n"
    "FORCe Abs /rn 1 13\n"
    "CLOck PERiod 10\n"
    "FORCe Abs /clk 0 0 Repeat\n"
    "FORCe Abs /clk 1 5 Repeat\n";

}  // namespace dkt
