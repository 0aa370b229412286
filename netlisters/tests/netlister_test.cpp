// The SPICE3 and PSTAR netlisters run on sheets written through the toolkit:
// netlists compared with reviewed goldens, SPICE3 netlists simulated by
// ngspice, and the reports and exit status of designs at fault.
#include <gtest/gtest.h>
#include <string>

#include "nl_test_util.h"

namespace {

using namespace nltest;

// A resistor divider: V1 10 V on `in`, R1 1k from in to mid, R2 2k from mid
// to ground.
void divider(Workspace& w) {
  SheetSpec s;
  s.symbols = {vsrc(w), res(w), gnd(w)};
  s.nets = {{{{"NET", "in"}}}, {{{"NET", "mid"}}}, {}};
  s.insts = {inst(0, {{"INST", "V1"}, {"VALUE", "DC 10"}}, {0, 2}),
             inst(1, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}),
             inst(1, {{"INST", "R2"}, {"VALUE", "2k"}}, {1, 2}), inst(2, {}, {2})};
  w.sheet("top", s);
}

// An RC filter: V1 5 V, R1 1k in to out, C1 1u and the load R2 4k from out to
// ground; the nets of the filter are unnamed but for `in`.
void rc_filter(Workspace& w) {
  SheetSpec s;
  s.symbols = {res(w), cap(w), vsrc(w), gnd(w)};
  s.nets = {{{{"NET", "in"}}}, {}, {}};
  s.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}),
             inst(0, {{"INST", "R2"}, {"VALUE", "4k"}}, {1, 2}),
             inst(1, {{"INST", "C1"}, {"VALUE", "1u"}}, {1, 2}),
             inst(2, {{"INST", "V1"}, {"VALUE", "DC 5"}}, {0, 2}), inst(3, {}, {2})};
  w.sheet("top", s);
}

// Two levels: the block in `amp` halves its input (R1 1k IN to OUT, R2 1k
// OUT to ground); the top drives X1 from 8 V and X2 from X1's output.
void hierarchy(Workspace& w, const std::string& pardef = "") {
  SheetSpec a;
  a.symbols = {res(w), port(w, "PORTIN"), port(w, "PORTOUT"), gnd(w)};
  a.nets = {{}, {}, {}};
  a.insts = {inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}),
             inst(0, {{"INST", "R2"}, {"VALUE", "1k"}}, {1, 2}), port_at(1, 0, "IN"),
             port_at(2, 1, "OUT"), inst(3, {}, {2})};
  w.sheet("amp", a);
  Props body;
  if (!pardef.empty()) body.push_back({"PARDEF", pardef});
  SheetSpec t;
  t.symbols = {symbol(w.symbol_dir("amp"), {"IN", "OUT"}, body), vsrc(w), gnd(w)};
  t.nets = {{{{"NET", "in"}}}, {{{"NET", "mid"}}}, {{{"NET", "out"}}}, {}};
  t.insts = {inst(0, {{"INST", "X1"}, {"VALUE", "AMP"}}, {0, 1}),
             inst(0, {{"INST", "X2"}, {"VALUE", "AMP"}}, {1, 2}),
             inst(1, {{"INST", "V1"}, {"VALUE", "DC 8"}}, {0, 3}), inst(2, {}, {3})};
  w.sheet("top", t);
}

struct Design {
  const char* name;
  void (*build)(Workspace&);
  std::map<std::string, double> op;  // expected operating point
};

void plain_hierarchy(Workspace& w) {
  hierarchy(w);
}

const Design designs[] = {
    {"divider", divider, {{"in", 10.0}, {"mid", 20.0 / 3.0}}},
    {"rc_filter", rc_filter, {{"in", 5.0}, {"n_112", 4.0}}},
    {"hierarchy", plain_hierarchy, {{"in", 8.0}, {"mid", 3.2}, {"out", 1.6}}},
};

TEST(Pevrank, DesignsGiveTheirGoldensAndNgspiceSimulatesThem) {
  for (const Design& d : designs) {
    Workspace w;
    d.build(w);
    testsupport::RunResult r = w.run("pevrank", {"top"});
    EXPECT_EQ(r.exit_code, 0) << d.name << "\n" << r.out;
    EXPECT_NE(r.out.find("Execution complete...0 error, 0 warning --"), std::string::npos) << r.out;
    expect_golden(std::string(d.name) + ".spice3file", w.read("top/spice3file"));
    std::vector<std::string> nodes;
    for (const auto& [node, v] : d.op) nodes.push_back(node);
    std::map<std::string, double> got = ngspice_op(w, "top/spice3file", nodes);
    for (const auto& [node, v] : d.op) EXPECT_NEAR(got[node], v, 1e-6) << d.name << " " << node;
  }
}

TEST(Wovel, DesignsGiveTheirGoldens) {
  for (const Design& d : designs) {
    Workspace w;
    d.build(w);
    testsupport::RunResult r = w.run("wovel", {"top"});
    EXPECT_EQ(r.exit_code, 0) << d.name << "\n" << r.out;
    expect_golden(std::string(d.name) + ".panafile", w.read("top/panafile"));
  }
}

}  // namespace
