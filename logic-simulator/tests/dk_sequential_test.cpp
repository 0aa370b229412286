// The sequential models: timing-check reports at their limits, the
// stability check, flip-flop set and reset, the N and P letters, the switch,
// and a re-run from time 0 that gives what the first run gave.
#include "dk_fixture.h"

namespace {

class DkSeq : public DkDesign {
 protected:
  // A STABLE instance watching d against clk (EDGE R), D with EDGE X.
  void stable(dkt::triple setup, dkt::triple hold, dkt::triple high, dkt::triple low,
              bool enable = false, const char* e_name = "E") {
    const INTEGER32 clk = b().net("/clk"), d = b().net("/d"), e = b().net("/e");
    dkt::pin_spec c = in("CLK", clk);
    c.edge = "R";
    c.min_high = high;
    c.min_low = low;
    dkt::pin_spec dp = in("D", d);
    dp.edge = "X";
    dp.setup = setup;
    dp.hold = hold;
    std::vector<dkt::pin_spec> pins = {c, dp};
    if (enable) {
      dkt::pin_spec ep = in(e_name, e);
      ep.edge = "R";
      pins.push_back(ep);
    }
    b().inst("STABLE", "/s", pins);
    ASSERT_EQ(load(), "");
  }
  // Reloads the design and applies (net, state, time) forces, then runs.
  std::string run_case(std::vector<std::tuple<const char*, const char*, INTEGER32>> forces,
                       INTEGER32 end = 100) {
    dkt::load(dir_.path());
    for (const auto& [net, state, time] : forces) dkt::force(net, state, time);
    dkt::run(end);
    return dkt::take_messages();
  }
};

TEST_F(DkSeq, SetupViolationAtTheLimitAndEitherSide) {
  stable(dkt::T(3), {}, {}, {});
  const std::string line1 =
      "# !! Setup Time Violation on pin:\"/s/CLK\" \n#    From pin:\"/s/D\" \n";
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 0}, {"/d", "1S", 10}, {"/clk", "1S", 12}}),
            line1 + "#  time:1.000-->1.200<->:0.200(<0.300)\n");
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 0}, {"/d", "1S", 10}, {"/clk", "1S", 13}}),
            "");
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 0}, {"/d", "1S", 10}, {"/clk", "1S", 14}}),
            "");
  // A falling clock edge is not the one the letter R watches.
  EXPECT_EQ(run_case({{"/clk", "1S", 5}, {"/d", "0S", 0}, {"/d", "1S", 10}, {"/clk", "0S", 12}}),
            "");
  EXPECT_EQ(tm_vext.num_warnings, 0);
}

TEST_F(DkSeq, HoldViolationAtTheLimitAndEitherSide) {
  stable({}, dkt::T(2), {}, {});
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 5}, {"/clk", "1S", 20}, {"/d", "1S", 21}}),
            "# !! Hold Time Violation on pin:\"/s/D\" \n#    From pin:\"/s/CLK\" \n"
            "#  time:2.000-->2.100<->:0.100(<0.200)\n");
  EXPECT_EQ(tm_vext.num_warnings, 1);
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 5}, {"/clk", "1S", 20}, {"/d", "1S", 22}}),
            "");
  EXPECT_EQ(run_case({{"/clk", "0S", 0}, {"/d", "0S", 5}, {"/clk", "1S", 20}, {"/d", "1S", 23}}),
            "");
}

TEST_F(DkSeq, PulseWidthViolations) {
  stable({}, {}, dkt::T(5), dkt::T(10));
  // High time: rises at 10 (low time 10 from time 0: no report), falls at 14, 15, 16.
  EXPECT_EQ(
      run_case({{"/clk", "1S", 10}, {"/clk", "0S", 14}}),
      "# !! Min Time High Violation on pin:\"/s/CLK\" \n#  time:1.000-->1.400<->:0.400(<0.500)\n");
  EXPECT_EQ(run_case({{"/clk", "1S", 10}, {"/clk", "0S", 15}}), "");
  EXPECT_EQ(run_case({{"/clk", "1S", 10}, {"/clk", "0S", 16}}), "");
  // A first rising edge at 5 is measured from time 0.
  EXPECT_EQ(
      run_case({{"/clk", "1S", 5}}),
      "# !! Min Time Low Violation on pin:\"/s/CLK\" \n#  time:0.0-->0.500<->:0.500(<1.000)\n");
  // From 1 to x is a falling edge; between i and x an X edge, checked
  // against the smaller limit.
  EXPECT_EQ(
      run_case({{"/clk", "1S", 20}, {"/clk", "xS", 23}}),
      "# !! Min Time High Violation on pin:\"/s/CLK\" \n#  time:2.000-->2.300<->:0.300(<0.500)\n");
  EXPECT_EQ(run_case({{"/clk", "xS", 30}, {"/clk", "iS", 32}}),
            "# !! Min Time Violation on pin:\"/s/CLK\" \n#  time:3.000-->3.200<->:0.200(<0.500)\n");
}

TEST_F(DkSeq, StabilityCheckOnStableAndUnstableData) {
  stable(dkt::T(4), dkt::T(4), {}, {}, true);
  // D settles well before and after each rising clock edge: nothing.
  std::vector<std::tuple<const char*, const char*, INTEGER32>> stable_data = {
      {"/clk", "0S", 0}, {"/d", "0S", 5}, {"/e", "1S", 0}};
  for (INTEGER32 t = 10; t < 100; t += 20) {
    stable_data.emplace_back("/clk", "1S", t);
    stable_data.emplace_back("/clk", "0S", t + 10);
    stable_data.emplace_back("/d", t % 40 == 10 ? "1S" : "0S", t + 10);
  }
  EXPECT_EQ(run_case(stable_data, 200), "");
  // D changes one step before a clock edge and one step after the next.
  const std::string m = run_case({{"/clk", "0S", 0},
                                  {"/d", "0S", 5},
                                  {"/e", "1S", 0},
                                  {"/d", "1S", 9},
                                  {"/clk", "1S", 10},
                                  {"/clk", "0S", 20},
                                  {"/clk", "1S", 30},
                                  {"/d", "0S", 31}});
  EXPECT_EQ(m,
            "# !! Setup Time Violation on pin:\"/s/CLK\" \n#    From pin:\"/s/D\" \n"
            "#  time:0.900-->1.000<->:0.100(<0.400)\n"
            "# !! Hold Time Violation on pin:\"/s/D\" \n#    From pin:\"/s/CLK\" \n"
            "#  time:3.000-->3.100<->:0.100(<0.400)\n");
  // With the enable low the data checks are off.
  EXPECT_EQ(run_case({{"/clk", "0S", 0},
                      {"/d", "0S", 6},
                      {"/e", "1S", 0},
                      {"/e", "0S", 5},
                      {"/d", "1S", 9},
                      {"/clk", "1S", 10}}),
            "");
}

TEST_F(DkSeq, StableSetUpErrors) {
  const INTEGER32 n = b().net("/n");
  dkt::pin_spec c = in("CLK", n);
  c.edge = "R";
  c.setup = {0, 1, 0};
  b().inst("STABLE", "/s1", {c, in("EQ", n)});
  b().inst("STABLE", "/s2", {in("ENA", n)});
  b().inst("STABLE", "/s3", {out("Q", n)});
  EXPECT_EQ(load(),
            "# !!! Warning: Setup Not Allowed on Clock : \n !! \"/s1/CLK\" \n"
            "# !!! Error : INVALID Pin Name(EN,EP,EX)  on pin : \n !! \"/s1/EQ\" \n"
            "# !! ERROR : NO  handler installed for PIN : \n !! \"/s2/ENA\" \n"
            "# !!! Error : Invalid Enable Name (E,EN,EP,EX) on pin : \n !! \"/s2/ENA\" \n"
            "# !!! Error : Invalid Pin :   \"/s3/Q\" \n");
}

// A flip-flop with an active-low set (S, EDGE F) and reset (RN) and a
// falling-edge clock (CLKN).
class DkDff : public DkDesign {
 protected:
  void build(const char* clk_name = "CLKN") {
    const INTEGER32 clk = b().net("/clk"), d = b().net("/d"), s = b().net("/s"), r = b().net("/r");
    const INTEGER32 q = b().net("/q"), qb = b().net("/qb");
    dkt::pin_spec cp = in(clk_name, clk, 1, 2);
    cp.edge = "R";
    dkt::pin_spec dp = in("D", d, 1, 1);
    dp.edge = "X";
    dkt::pin_spec sp = in("S", s, 3, 4);
    sp.edge = "F";
    dkt::pin_spec rp = in("RN", r, 5, 6);
    b().inst("DFF", "/f", {cp, dp, sp, rp, out("Q", q, 10, 20), out("QB", qb, 10, 20)});
    ASSERT_EQ(load(), "");
  }
};

TEST_F(DkDff, FallingClockSetResetAndTheirDelays) {
  build();
  dkt::watch("/q");
  dkt::watch("/qb");
  for (auto [net, state, t] : std::vector<std::tuple<const char*, const char*, INTEGER32>>{
           {"/clk", "1S", 0},
           {"/d", "1S", 0},
           {"/s", "1S", 0},
           {"/r", "1S", 0},
           {"/clk", "0S", 200},  // CLKN samples on the falling edge
           {"/r", "0S", 300},    // reset: q 0 after 6 + 20, qb 1 after 6 + 10
           {"/clk", "1S", 400},
           {"/clk", "0S", 500},  // held by the reset
           {"/s", "0S", 550},    // refused while the reset is on
           {"/r", "1S", 600},
           {"/clk", "1S", 700},
           {"/clk", "0S", 800},  // still held by the set
           {"/s", "1S", 900},
           {"/d", "0S", 950},
           {"/clk", "1S", 1000},
           {"/clk", "0S", 1100}})
    dkt::force(net, state, t);
  EXPECT_TRUE(dkt::run(2000));
  // The input part follows the sampled value (clock RISE 1 for a 1), the
  // output part the output's own value (Q RISE 10, QB FALL 20).
  EXPECT_EQ(dkt::history("/q"), "0:iU 211:1S 326:0S");
  EXPECT_EQ(dkt::history("/qb"), "0:iU 221:0S 316:1S");
  EXPECT_EQ(dkt::take_messages(),
            "# !! Reset Already  ON pin:\"/f/RN\" \n#   That Overide Set pin:\"/f/S\" \n#  "
            "time:55.000\n");
}

// An output with an empty PIN name has no last letter B: a true output.
TEST_F(DkSeq, OutputWithAnEmptyNameIsATrueOutput) {
  const INTEGER32 clk = b().net("/clk"), d = b().net("/d"), q = b().net("/q");
  dkt::pin_spec cp = in("CLK", clk, 1, 1);
  cp.edge = "R";
  dkt::pin_spec dp = in("D", d, 1, 1);
  dp.edge = "X";
  dkt::pin_spec qp = out("", q, 2, 2);
  qp.name = "Q";
  b().inst("DFF", "/f", {cp, dp, qp});
  ASSERT_EQ(load(), "");
  dkt::watch("/q");
  for (auto [net, state, t] : std::vector<std::tuple<const char*, const char*, INTEGER32>>{
           {"/clk", "0S", 0}, {"/d", "1S", 0}, {"/clk", "1S", 100}})
    dkt::force(net, state, t);
  EXPECT_TRUE(dkt::run(200));
  EXPECT_EQ(dkt::history("/q"), "0:iU 103:1S");
}

TEST_F(DkDff, ReRunFromTimeZeroEqualsTheFirstRun) {
  build("CLK");
  auto stimulus = [] {
    for (auto [net, state, t] :
         std::vector<std::tuple<const char*, const char*, INTEGER32>>{{"/clk", "0S", 0},
                                                                      {"/d", "1S", 0},
                                                                      {"/s", "1S", 0},
                                                                      {"/r", "1S", 0},
                                                                      {"/clk", "1S", 100},
                                                                      {"/s", "0S", 150},
                                                                      {"/clk", "0S", 200},
                                                                      {"/clk", "1S", 300}})
      dkt::force(net, state, t);
  };
  dkt::watch("/q");
  stimulus();
  EXPECT_TRUE(dkt::run(400));
  const std::string first = dkt::history("/q") + dkt::take_messages();
  // What RESet SIM TIMe does: times to 0, histories and states reset.
  dk_ext.start_time = dk_ext.cur_time = dk_ext.end_time = 0;
  dk_ext.cur_inst = nullptr;
  dk_ext.cur_pin = nullptr;
  dk_ext.cur_net = nullptr;
  dk_init_list_state();
  dkt::watch("/q");
  dk_init_net_state();
  EXPECT_TRUE(dkt::run(400));  // the same forces fire again
  EXPECT_EQ(dkt::history("/q") + dkt::take_messages(), first);
  EXPECT_EQ(first, "0:iU 111:1S");
}

TEST_F(DkDff, SetUpErrors) {
  const INTEGER32 n = b().net("/n");
  std::vector<dkt::pin_spec> nine;
  for (int i = 0; i < 9; ++i) nine.push_back(out(("Q" + std::to_string(i)).c_str(), n));
  b().inst("DFF", "/f1", nine);
  b().inst("DFF", "/f2", {out("DX", n)});
  b().inst("DFF", "/f3", {in("Q", n)});
  dkt::pin_spec d = in("D", n);
  d.edge = "X";
  d.min_high = {0, 0, 0};
  d.min_low = {0, 0, 1};
  b().inst("DFF", "/f4", {d});
  EXPECT_EQ(load(),
            "# !!! Error : Invalid Pin Type Output  on pin : \n !! \"/f1/Q8\" \n"
            "# !!! Error : Invalid Data Name (D) on pin : \n !! \"/f2/DX\" \n"
            "# !! ERROR : NO  handler installed for PIN : \n !! \"/f3/Q\" \n"
            "# !!! Error : Invalid Pin Type Output  on pin : \n !! \"/f3/Q\" \n"
            "# !!! Warning: Minimum Time Low Not Checked on pin : \n !! \"/f4/D\" \n");
}

// A latch (E with EDGE R): open while E is low.
TEST_F(DkSeq, LatchPassesWhileOpenAndHoldsWhileClosed) {
  const INTEGER32 e = b().net("/e"), d = b().net("/d"), q = b().net("/q");
  dkt::pin_spec ep = in("E", e, 2, 2);
  ep.edge = "R";
  dkt::pin_spec dp = in("D", d, 1, 1);
  dp.edge = "X";
  dp.hold = dkt::T(5);
  b().inst("LATCH", "/l", {ep, dp, out("Q", q, 3, 3)});
  ASSERT_EQ(load(), "");
  dkt::watch("/q");
  for (auto [net, state, t] : std::vector<std::tuple<const char*, const char*, INTEGER32>>{
           {"/e", "0S", 0},
           {"/d", "1S", 10},
           {"/d", "0S", 50},
           {"/e", "1S", 100},
           {"/d", "1S", 102},  // within the hold time after the closing edge
           {"/e", "0S", 200},
           {"/d", "0S", 300}})
    dkt::force(net, state, t);
  EXPECT_TRUE(dkt::run(400));
  EXPECT_EQ(dkt::history("/q"), "0:iU 14:1S 54:0S");
  EXPECT_EQ(dkt::take_messages(),
            "# !! Hold Time Violation on pin:\"/l/D\" \n#    From pin:\"/l/E\" \n"
            "#  time:10.000-->10.200<->:0.200(<0.500)\n");
}

// The switch: off until its enable rises; then it resolves its data nets.
TEST_F(DkSeq, SwitchResolvesItsDataNets) {
  const INTEGER32 ai = b().net("/ai"), bi = b().net("/bi"), e = b().net("/e");
  const INTEGER32 a = b().net("/a"), bb = b().net("/b");
  b().inst("AND", "/ga", {in("A", ai), out("Y", a, 1, 1)});
  b().inst("AND", "/gb", {in("A", bi), out("Y", bb, 1, 1, "WWWW")});
  dkt::pin_spec ep = in("E", e, 2, 3);
  ep.edge = "R";
  dkt::pin_spec pa = in("A", a, 1, 1), pb = in("B", bb, 4, 5);
  pa.io = pb.io = 4;
  b().inst("SMOS", "/m", {ep, pa, pb});
  ASSERT_EQ(load(), "");
  dkt::watch("/b");
  for (auto [net, state, t] :
       std::vector<std::tuple<const char*, const char*, INTEGER32>>{{"/e", "0S", 0},
                                                                    {"/ai", "0S", 0},
                                                                    {"/bi", "0S", 0},
                                                                    {"/ai", "1S", 10},
                                                                    {"/e", "1S", 100},
                                                                    {"/e", "0S", 200},
                                                                    {"/ai", "0S", 300}})
    dkt::force(net, state, t);
  EXPECT_TRUE(dkt::run(400));
  // While off, a 1S on A changes nothing on B; the enable's rise drives B to
  // 1S after E's RISE 2 + B's RISE 4; after the switch opens B keeps 1S.
  EXPECT_EQ(dkt::history("/b"), "0:iU 1:0W 106:1S");
  EXPECT_EQ(dkt::state_of("/a"), "0S");  // the switch never drove A (it was already 1S)
}

}  // namespace

namespace {

// N selects the falling edge (active low) and P the rising edge (active
// high), in every model: an enable EN turns a switch on when it falls; a
// latch enable EP closes it on the rising edge, like E with EDGE R.
TEST_F(DkSeq, LettersNAndPSelectFallingAndRisingEdges) {
  const INTEGER32 ai = b().net("/ai"), en = b().net("/en"), a = b().net("/a"), bb = b().net("/b");
  const INTEGER32 d = b().net("/d"), q = b().net("/q");
  b().inst("AND", "/ga", {in("A", ai), out("Y", a, 1, 1)});
  dkt::pin_spec pa = in("A", a, 1, 1), pb = in("B", bb, 1, 1);
  pa.io = pb.io = 4;
  b().inst("SMOS", "/m", {in("EN", en, 1, 1), pa, pb});
  dkt::pin_spec dp = in("D", d, 1, 1);
  dp.edge = "X";
  b().inst("LATCH", "/l", {in("EP", en, 1, 1), dp, out("Q", q, 1, 1)});
  ASSERT_EQ(load(), "");
  dkt::watch("/b");
  dkt::watch("/q");
  for (auto [net, state, t] :
       std::vector<std::tuple<const char*, const char*, INTEGER32>>{{"/en", "1S", 0},
                                                                    {"/ai", "1S", 0},
                                                                    {"/d", "1S", 10},
                                                                    {"/en", "0S", 50},
                                                                    {"/d", "0S", 60},
                                                                    {"/en", "1S", 100},
                                                                    {"/d", "1S", 120}})
    dkt::force(net, state, t);
  EXPECT_TRUE(dkt::run(200));
  EXPECT_EQ(dkt::history("/b"), "0:iU 52:1S");  // on at the fall: 50 + EN 1 + B 1
  // The latch closes when EP rises (at 0, passing D, still unknown), opens
  // when it falls at 50, and closes again at 100: D reaches Q at 60 only.
  EXPECT_EQ(dkt::history("/q"), "0:iU 2:iS 62:0S");
  EXPECT_EQ(dkt::take_messages(), "");
}

}  // namespace
