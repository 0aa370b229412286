// The engine against Icarus Verilog on the same netlists: gate trees, a bus
// AND, wired nets with drive strengths, a shift register, a counter and a
// latch, on glitch-free random stimuli. At the end of every stimulus step the
// value of every net must agree (i and x of the engine, x and z of Verilog
// all count as unknown).
#include <map>
#include <random>
#include <sstream>

#include "dk_fixture.h"

namespace {

// A netlist both simulators are given.
struct netlist {
  struct gate {
    std::string model;  // AND, NAND, OR, NOR, XOR
    std::vector<std::string> ins;
    std::string out;
    INTEGER32 ri, fi, ro, fo;  // input and output pin delays
    std::string drive;         // "" strong, "WWWW" pull, "RRRR" weak
  };
  std::vector<std::string> inputs;  // primary inputs (Verilog regs)
  std::vector<std::string> nets;    // every net, in sampling order
  std::map<std::string, std::pair<INTEGER32, INTEGER32>> net_delay;  // rise, fall
  std::vector<gate> gates;
  int bus_width = 0;          // a bus "d" of primary inputs, d[0] ..
  std::string verilog_extra;  // behavioural models (sequential fixtures)
  std::string verilog_decls;
};

bool inverting(const std::string& m) {
  return m == "NAND" || m == "NOR";
}

std::string strength(const std::string& drive) {
  if (drive == "WWWW") return "(pull0, pull1) ";
  if (drive == "RRRR") return "(weak0, weak1) ";
  return "";
}

// The Verilog module: gates with the delays the engine adds up along a gate.
std::string verilog(const netlist& nl,
                    const std::vector<std::vector<std::pair<std::string, int>>>& steps,
                    int period) {
  std::ostringstream v;
  v << "`timescale 1ns/1ns\nmodule tb;\n";
  for (const auto& i : nl.inputs)
    if (i.find('[') == std::string::npos) v << "reg " << i << ";\n";
  if (nl.bus_width > 0) v << "reg [" << nl.bus_width - 1 << ":0] d;\n";
  for (const auto& n : nl.nets) {
    bool is_input = false;
    for (const auto& i : nl.inputs) is_input |= i == n;
    const bool is_reg = nl.verilog_decls.find("reg " + n + ";") != std::string::npos ||
                        nl.verilog_decls.find("reg " + n + ",") != std::string::npos ||
                        nl.verilog_decls.find(", " + n + ";") != std::string::npos;
    if (!is_input && !is_reg && n.find('[') == std::string::npos) v << "wire " << n << ";\n";
  }
  v << nl.verilog_decls;
  int k = 0;
  for (const auto& g : nl.gates) {
    const auto nd =
        nl.net_delay.count(g.out) ? nl.net_delay.at(g.out) : std::pair<INTEGER32, INTEGER32>{0, 0};
    INTEGER32 rise, fall;
    if (inverting(g.model)) {
      rise = g.fi + g.ro + nd.first;
      fall = g.ri + g.fo + nd.second;
    } else {
      rise = g.ri + g.ro + nd.first;
      fall = g.fi + g.fo + nd.second;
    }
    std::string m = g.model;
    for (char& c : m) c = static_cast<char>(tolower(c));
    v << m << " " << strength(g.drive) << "#(" << rise << "," << fall << ") g" << k++ << " ("
      << g.out;
    for (const auto& i : g.ins) {
      if (i == "d") {  // the bus pin: one gate input per bit
        for (int bit = 0; bit < nl.bus_width; ++bit) v << ", d[" << bit << "]";
      } else {
        v << ", " << i;
      }
    }
    v << ");\n";
  }
  v << nl.verilog_extra;
  v << "initial begin\n";
  for (size_t s = 0; s < steps.size(); ++s) {
    if (s > 0) v << "  #1;\n";
    for (const auto& [net, val] : steps[s]) v << "  " << net << " = 1'b" << val << ";\n";
    v << "  #" << period - 1 << " $display(\"S";
    for (size_t n = 0; n < nl.nets.size(); ++n) v << "%b";
    v << "\"";
    for (const auto& n : nl.nets) v << ", " << n;
    v << ");\n";
  }
  v << "  $finish;\nend\nendmodule\n";
  return v.str();
}

char unknown_as_x(char c) {
  return (c == '0' || c == '1') ? c : 'x';
}

class DkIverilog : public DkDesign {
 protected:
  // Builds the flat design of the netlist; sequential parts are added by `extra`.
  template <class Extra>
  void build(const netlist& nl, Extra extra) {
    std::map<std::string, INTEGER32> idx;
    if (nl.bus_width > 0) {
      const INTEGER32 bus = b().bus("/d", static_cast<INTEGER16>(nl.bus_width));
      idx["d"] = bus;
      for (int i = 0; i < nl.bus_width; ++i) idx["d[" + std::to_string(i) + "]"] = bus + 1 + i;
    }
    for (const auto& n : nl.nets) {
      if (idx.count(n)) continue;
      const auto nd =
          nl.net_delay.count(n) ? nl.net_delay.at(n) : std::pair<INTEGER32, INTEGER32>{0, 0};
      idx[n] = b().net("/" + n, 0, dkt::T(nd.first), dkt::T(nd.second));
    }
    int k = 0;
    for (const auto& g : nl.gates) {
      std::vector<dkt::pin_spec> pins;
      int i = 0;
      for (const auto& in_net : g.ins) {
        if (in_net == "d") {
          dkt::pin_spec p = in("A", idx["d"], g.ri, g.fi);
          p.pin_end = static_cast<INTEGER16>(nl.bus_width - 1);
          pins.push_back(p);
        } else {
          pins.push_back(in(("I" + std::to_string(i)).c_str(), idx[in_net], g.ri, g.fi));
        }
        ++i;
      }
      pins.push_back(out("Y", idx[g.out], g.ro, g.fo, g.drive.c_str()));
      b().inst(g.model, "/g" + std::to_string(k++), pins);
    }
    extra(idx);
    const std::string m = load();
    ASSERT_EQ(m, "") << m;
  }

  // Runs both simulators over the steps and compares every net at every step;
  // with `listed`, every net keeps a history, as when LISt shows it.
  void compare(const netlist& nl,
               const std::vector<std::vector<std::pair<std::string, int>>>& steps, int period,
               bool listed = false) {
    if (listed)
      for (const auto& n : nl.nets) dkt::watch("/" + n);
    const std::string vfile = dir_.file("tb.v"), vvp = dir_.file("tb.vvp");
    testsupport::write_file(vfile, verilog(nl, steps, period));
    auto c = testsupport::run({IVERILOG_PROGRAM, "-o", vvp, vfile});
    ASSERT_EQ(c.exit_code, 0) << c.out << c.err;
    auto r = testsupport::run({VVP_PROGRAM, "-n", vvp});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> theirs;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] == 'S') theirs.push_back(line.substr(1));
    ASSERT_EQ(theirs.size(), steps.size());
    for (size_t s = 0; s < steps.size(); ++s) {
      for (const auto& [net, val] : steps[s])
        dkt::force("/" + net, val ? "1S" : "0S", static_cast<INTEGER32>(s) * period);
      dkt::run(static_cast<INTEGER32>(s) * period + period - 1);
      std::string ours;
      for (const auto& n : nl.nets) ours += unknown_as_x(dkt::state_of("/" + n)[0]);
      std::string want = theirs[s];
      for (char& ch : want) ch = unknown_as_x(ch);
      std::string first_diff;
      for (size_t i = 0; i < ours.size() && i < want.size() && first_diff.empty(); ++i)
        if (ours[i] != want[i]) first_diff = nl.nets[i];
      if (getenv("DK_SHOW_STEPS") != nullptr) printf("step %zu ours %s\n", s, ours.c_str());
      ASSERT_EQ(ours, want) << "step " << s << " at " << s * period << " net " << first_diff;
    }
  }
};

// Random gate trees: every signal feeds one gate only, and one input changes
// per step, so no gate ever sees two changes at once (no glitches).
TEST_F(DkIverilog, GateTreesAgree) {
  std::mt19937 rng(20261217);
  netlist nl;
  std::vector<std::string> free;
  for (int i = 0; i < 24; ++i) {
    nl.inputs.push_back("a" + std::to_string(i));
    nl.nets.push_back("a" + std::to_string(i));
    free.push_back("a" + std::to_string(i));
  }
  static const char* const models[] = {"AND", "NAND", "OR", "NOR", "XOR"};
  int n = 0;
  while (free.size() > 1) {
    const int fan = std::min<int>(static_cast<int>(free.size()), 2 + static_cast<int>(rng() % 2));
    netlist::gate g;
    g.model = models[rng() % 5];
    for (int i = 0; i < fan; ++i) {
      const size_t pick = rng() % free.size();
      g.ins.push_back(free[pick]);
      free.erase(free.begin() + static_cast<long>(pick));
    }
    g.out = "n" + std::to_string(n++);
    g.ri = 1 + static_cast<INTEGER32>(rng() % 4);
    g.fi = 1 + static_cast<INTEGER32>(rng() % 4);
    g.ro = 1 + static_cast<INTEGER32>(rng() % 5);
    g.fo = 1 + static_cast<INTEGER32>(rng() % 5);
    nl.net_delay[g.out] = {static_cast<INTEGER32>(rng() % 3), static_cast<INTEGER32>(rng() % 3)};
    nl.nets.push_back(g.out);
    free.push_back(g.out);
    nl.gates.push_back(g);
  }
  // A four-bit bus into one AND, and two wired nets: strong against pull
  // (the stronger wins) and strong against strong (a conflict is unknown).
  nl.bus_width = 4;
  for (int i = 0; i < 4; ++i) {
    nl.inputs.push_back("d[" + std::to_string(i) + "]");
    nl.nets.push_back("d[" + std::to_string(i) + "]");
  }
  nl.gates.push_back({"AND", {"d"}, "busand", 2, 3, 1, 2, ""});
  nl.nets.push_back("busand");
  for (const char* w : {"w1", "w2"}) {
    for (int k = 0; k < 2; ++k) {
      const std::string a = std::string(w) + "in" + std::to_string(k);
      nl.inputs.push_back(a);
      nl.nets.push_back(a);
      const std::string drive = (std::string(w) == "w1" && k == 1) ? "WWWW" : "";
      nl.gates.push_back({k == 0 ? "AND" : "OR", {a}, w, 1, 1, 2, 2, drive});
    }
    nl.nets.push_back(w);
  }
  build(nl, [](std::map<std::string, INTEGER32>&) {});
  std::vector<std::vector<std::pair<std::string, int>>> steps;
  std::vector<std::pair<std::string, int>> first;
  for (const auto& i : nl.inputs) first.push_back({i, static_cast<int>(rng() % 2)});
  steps.push_back(first);
  for (int s = 0; s < 300; ++s)
    steps.push_back({{nl.inputs[rng() % nl.inputs.size()], static_cast<int>(rng() % 2)}});
  compare(nl, steps, 200);
}

// Wired nets whose two drivers change at the same time: strong against
// pull and strong against strong. A net reads what its drivers resolve to,
// whether a result page shows it (it keeps a history) or not.
TEST_F(DkIverilog, WiredNetsAgreeWhetherListedOrNot) {
  for (bool listed : {false, true}) {
    b_ = std::make_unique<dkt::flat_builder>();
    netlist nl;
    for (const char* w : {"w1", "w2"}) {
      for (int k = 0; k < 2; ++k) {
        const std::string a = std::string(w) + "in" + std::to_string(k);
        nl.inputs.push_back(a);
        nl.nets.push_back(a);
        const std::string drive = (std::string(w) == "w1" && k == 1) ? "WWWW" : "";
        nl.gates.push_back({k == 0 ? "AND" : "OR", {a}, w, 1, 1, 2, 2, drive});
      }
      nl.nets.push_back(w);
      nl.gates.push_back({"AND", {w}, std::string(w) + "out", 1, 1, 1, 1, ""});
      nl.nets.push_back(std::string(w) + "out");
    }
    build(nl, [](std::map<std::string, INTEGER32>&) {});
    std::mt19937 rng(41);
    std::vector<std::vector<std::pair<std::string, int>>> steps;
    std::vector<std::pair<std::string, int>> first;
    for (const auto& i : nl.inputs) first.push_back({i, 0});
    steps.push_back(first);
    for (int s = 0; s < 120; ++s) {
      const std::string w = rng() % 2 ? "w1" : "w2";
      steps.push_back(
          {{w + "in0", static_cast<int>(rng() % 2)}, {w + "in1", static_cast<int>(rng() % 2)}});
    }
    SCOPED_TRACE(listed ? "listed" : "not listed");
    compare(nl, steps, 20, listed);
  }
}

// Sequential fixtures: a 16-bit shift register and a 4-bit counter with an
// active-low reset, against behavioural models.
TEST_F(DkIverilog, ShiftRegisterAndCounterAgree) {
  const INTEGER32 D = 2;  // clock (or reset) pin 1 + output pin 1, rise and fall alike
  netlist nl;
  nl.inputs = {"clk", "din", "rn", "one"};
  nl.nets = {"clk", "din", "rn", "one"};
  std::ostringstream beh;
  for (int i = 0; i < 16; ++i) {
    nl.nets.push_back("q" + std::to_string(i));
    nl.nets.push_back("qb" + std::to_string(i));
    nl.verilog_decls += "reg q" + std::to_string(i) + ", qb" + std::to_string(i) + ";\n";
    beh << "always @(posedge clk) begin q" << i << " <= #" << D << " "
        << (i == 0 ? std::string("din") : "q" + std::to_string(i - 1)) << "; qb" << i << " <= #"
        << D << " ~" << (i == 0 ? std::string("din") : "q" + std::to_string(i - 1)) << "; end\n";
  }
  // Counter c0..c3: c_k toggles when every lower bit is 1.
  for (int i = 0; i < 4; ++i) {
    nl.nets.push_back("c" + std::to_string(i));
    nl.nets.push_back("t" + std::to_string(i));
    nl.verilog_decls += "reg c" + std::to_string(i) + ";\n";
    beh << "always @(posedge clk or negedge rn) if (!rn) c" << i << " <= #" << D << " 1'b0; else c"
        << i << " <= #" << D << " t" << i << ";\n";
  }
  nl.verilog_extra = beh.str();
  // t0 = c0 xor one; t1 = c1 xor c0; t2 = c2 xor (c0 and c1); t3 = c3 xor (c0 and c1 and c2).
  nl.gates.push_back({"XOR", {"c0", "one"}, "t0", 1, 1, 1, 1, ""});
  nl.gates.push_back({"XOR", {"c1", "c0"}, "t1", 1, 1, 1, 1, ""});
  nl.gates.push_back({"AND", {"c0", "c1"}, "k2", 1, 1, 1, 1, ""});
  nl.gates.push_back({"XOR", {"c2", "k2"}, "t2", 1, 1, 1, 1, ""});
  nl.gates.push_back({"AND", {"c0", "c1", "c2"}, "k3", 1, 1, 1, 1, ""});
  nl.gates.push_back({"XOR", {"c3", "k3"}, "t3", 1, 1, 1, 1, ""});
  nl.nets.push_back("k2");
  nl.nets.push_back("k3");
  build(nl, [&](std::map<std::string, INTEGER32>& idx) {
    auto dff = [&](const std::string& name, const std::string& d, const std::string& q,
                   const std::string& qb, bool reset) {
      dkt::pin_spec clk = in("CLK", idx["clk"], 1, 1);
      clk.edge = "R";
      dkt::pin_spec dp = in("D", idx[d], 1, 1);
      dp.edge = "X";
      std::vector<dkt::pin_spec> pins = {clk, dp, out("Q", idx[q], 1, 1)};
      if (!qb.empty()) pins.push_back(out("QB", idx[qb], 1, 1));
      if (reset) pins.push_back(in("RN", idx["rn"], 1, 1));
      b().inst("DFF", "/" + name, pins);
    };
    for (int i = 0; i < 16; ++i)
      dff("sr" + std::to_string(i), i == 0 ? "din" : "q" + std::to_string(i - 1),
          "q" + std::to_string(i), "qb" + std::to_string(i), false);
    for (int i = 0; i < 4; ++i)
      dff("ct" + std::to_string(i), "t" + std::to_string(i), "c" + std::to_string(i), "", true);
  });
  std::mt19937 rng(7);
  std::vector<std::vector<std::pair<std::string, int>>> steps;
  steps.push_back({{"clk", 0}, {"din", 0}, {"rn", 0}, {"one", 1}});
  int rn = 0;
  for (int s = 1; s < 200; ++s) {
    // Clock edges alternate; the data and the reset change on falling edges only.
    if (s % 2 == 1) {
      steps.push_back({{"clk", 1}});
    } else {
      std::vector<std::pair<std::string, int>> st = {{"clk", 0},
                                                     {"din", static_cast<int>(rng() % 2)}};
      if (s == 6) rn = 1;
      if (s == 120) rn = 0;
      if (s == 130) rn = 1;
      st.push_back({"rn", rn});
      steps.push_back(st);
    }
  }
  compare(nl, steps, 20);
}

}  // namespace

namespace {

// Latches open while their enable is low; the data change only while the
// latches are open, so passing on opening and closing agrees.
TEST_F(DkIverilog, LatchesAgree) {
  netlist nl;
  nl.inputs = {"e"};
  nl.nets = {"e"};
  std::ostringstream beh;
  for (int i = 0; i < 4; ++i) {
    const std::string d = "d" + std::to_string(i), q = "q" + std::to_string(i);
    nl.inputs.push_back(d);
    nl.nets.push_back(d);
    nl.nets.push_back(q);
    nl.verilog_decls += "reg " + q + ";\n";
    beh << "always @(e or " << d << ") if (!e) " << q << " <= #2 " << d << ";\n";
  }
  nl.verilog_extra = beh.str();
  build(nl, [&](std::map<std::string, INTEGER32>& idx) {
    for (int i = 0; i < 4; ++i) {
      dkt::pin_spec ep = in("E", idx["e"], 1, 1);
      ep.edge = "R";
      dkt::pin_spec dp = in("D", idx["d" + std::to_string(i)], 1, 1);
      dp.edge = "X";
      b().inst("LATCH", "/l" + std::to_string(i),
               {ep, dp, out("Q", idx["q" + std::to_string(i)], 1, 1)});
    }
  });
  std::mt19937 rng(35);
  std::vector<std::vector<std::pair<std::string, int>>> steps;
  steps.push_back({{"e", 0}, {"d0", 0}, {"d1", 1}, {"d2", 0}, {"d3", 1}});
  for (int s = 1; s < 120; ++s) {
    std::vector<std::pair<std::string, int>> st;
    if (s % 4 == 0) st.push_back({"e", 0});
    if (s % 4 == 2) st.push_back({"e", 1});
    if (s % 4 == 1)
      for (int i = 0; i < 4; ++i)
        if (rng() % 2) st.push_back({"d" + std::to_string(i), static_cast<int>(rng() % 2)});
    steps.push_back(st);
  }
  compare(nl, steps, 20);
}

// Switches turned on once, between drivers of equal or different strengths,
// against tranif1: the stronger driver wins, equal ones conflict.
TEST_F(DkIverilog, SwitchesAgreeWithTranif1) {
  struct side {
    const char* drive;
    int value;
  };
  const std::vector<std::pair<side, side>> cases = {{{"", 1}, {"WWWW", 0}},
                                                    {{"WWWW", 1}, {"", 0}},
                                                    {{"", 1}, {"", 0}},
                                                    {{"", 1}, {"", 1}},
                                                    {{"WWWW", 0}, {"WWWW", 1}}};
  netlist nl;
  nl.inputs = {"e"};
  nl.nets = {"e"};
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::string n = std::to_string(c);
    nl.inputs.push_back("ai" + n);
    nl.inputs.push_back("bi" + n);
    nl.nets.insert(nl.nets.end(), {"ai" + n, "bi" + n, "a" + n, "b" + n});
    nl.gates.push_back({"AND", {"ai" + n}, "a" + n, 1, 1, 1, 1, cases[c].first.drive});
    nl.gates.push_back({"AND", {"bi" + n}, "b" + n, 1, 1, 1, 1, cases[c].second.drive});
    nl.verilog_extra += "tranif1 t" + n + " (a" + n + ", b" + n + ", e);\n";
  }
  build(nl, [&](std::map<std::string, INTEGER32>& idx) {
    for (size_t c = 0; c < cases.size(); ++c) {
      const std::string n = std::to_string(c);
      dkt::pin_spec ep = in("E", idx["e"], 1, 1);
      ep.edge = "R";
      dkt::pin_spec pa = in("A", idx["a" + n], 1, 1), pb = in("B", idx["b" + n], 1, 1);
      pa.io = pb.io = 4;
      b().inst("SMOS", "/m" + n, {ep, pa, pb});
    }
  });
  std::vector<std::pair<std::string, int>> first = {{"e", 0}};
  for (size_t c = 0; c < cases.size(); ++c) {
    first.push_back({"ai" + std::to_string(c), cases[c].first.value});
    first.push_back({"bi" + std::to_string(c), cases[c].second.value});
  }
  compare(nl, {first, {{"e", 1}}}, 50);
}

}  // namespace
