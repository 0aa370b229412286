// The combinational gates, the set-up of handlers and models, and the
// lookups by name.
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

#include "dk_fixture.h"

namespace {

TEST(DkGateValues, TruthFunctions) {
  enum { i = 0, o = 1, x = 2, l = 3 };
  EXPECT_EQ(dk_and_value(o, i), o);
  EXPECT_EQ(dk_and_value(l, i), i);
  EXPECT_EQ(dk_and_value(l, x), x);
  EXPECT_EQ(dk_and_value(i, x), i);
  EXPECT_EQ(dk_and_value(l, l), l);
  EXPECT_EQ(dk_or_value(x, l), l);
  EXPECT_EQ(dk_or_value(o, o), o);
  EXPECT_EQ(dk_nand_value(l, l), o);
  EXPECT_EQ(dk_nand_value(x, l), x);
  EXPECT_EQ(dk_nor_value(l, i), o);
  EXPECT_EQ(dk_xor_value(l, l), o);
  EXPECT_EQ(dk_xor_value(o, x), x);
  EXPECT_EQ(dk_xor_value(i, x), i);
  EXPECT_EQ(dk_and_value(4, l), i);
}

class DkGates : public DkDesign {};

TEST_F(DkGates, DelaysFollowTheOutputValue) {
  const INTEGER32 a = b().net("/a"), c = b().net("/c");
  const INTEGER32 y = b().net("/y", 0, dkt::T(1), dkt::T(5));
  const INTEGER32 z = b().net("/z", 0, dkt::T(1), dkt::T(5));
  b().inst("AND", "/g1", {in("A", a, 2, 7), in("B", c, 2, 7), out("Y", y, 3, 4)});
  b().inst("NAND", "/g2", {in("A", a, 2, 7), in("B", c, 2, 7), out("Y", z, 3, 4)});
  load();
  dkt::watch("/y");
  dkt::watch("/z");
  dkt::force("/c", "1S", 0);
  dkt::force("/a", "0S", 0);
  dkt::force("/a", "1S", 100);
  dkt::force("/a", "xS", 200);
  EXPECT_TRUE(dkt::run(300));
  // AND: to 0 at 0 + 7 + 4 + 5; to 1 at 100 + 2 + 3 + 1; to x at 200 + (2+7)/2 + (3+1+4+5)/2.
  EXPECT_EQ(dkt::history("/y"), "0:iU 16:0S 106:1S 210:xS");
  // NAND: to 1 after the input fell (fall 7, then rise 3 + 1); to 0 after it rose (rise 2, fall 4 +
  // 5).
  EXPECT_EQ(dkt::history("/z"), "0:iU 11:1S 111:0S 210:xS");
}

// Delays at the largest a design file may hold add up without overflow, and
// a change due beyond the largest time takes place at that time.
TEST_F(DkGates, DelaysAtTheirBoundNearTheLastTime) {
  const INTEGER32 B = fu_max_time;
  const INTEGER32 a = b().net("/a");
  const INTEGER32 y = b().net("/y", 0, dkt::T(B), dkt::T(B));
  b().inst("AND", "/g", {in("A", a, B, B), out("Y", y, B, B)});
  ASSERT_EQ(load(), "");
  EXPECT_EQ(dk_max_delay, 2 * B);
  dk_ext.spike_on = false;  // the changes are closer than the delays
  dkt::watch("/y");
  dkt::force("/a", "0S", 0);
  dkt::force("/a", "xS", 1000);
  dkt::force("/a", "1S", INT32_MAX - 5);
  EXPECT_TRUE(dkt::run(INT32_MAX));
  // To 0 after 3 B, to x after B + 4 B / 2; the change to 1 would be due
  // 3 B after INT32_MAX - 5.
  EXPECT_EQ(dkt::history("/y"), "0:iU " + std::to_string(3 * B) + ":0S " +
                                    std::to_string(1000 + 3 * B) + ":xS " +
                                    std::to_string(INT32_MAX) + ":1S");
}

TEST_F(DkGates, BusInputCountsEveryBitAndDriveLetters) {
  const INTEGER32 bus = b().bus("/d", 4);
  const INTEGER32 y = b().net("/y"), w = b().net("/w"), v = b().net("/v");
  dkt::pin_spec bin = in("A", bus, 1, 1);
  bin.pin_end = 3;
  b().inst("AND", "/g",
           {bin, out("Y", y, 1, 1, "RRZW"), out("W", w, 1, 1, "rs"), out("V", v, 1, 1, "Q")});
  load();
  for (int i = 0; i < 4; ++i) dkt::force("/d[" + std::to_string(i) + "]", "1S", 0);
  dkt::force("/d[2]", "0S", 50);
  EXPECT_TRUE(dkt::run(40));
  EXPECT_EQ(dkt::state_of("/y"), "1W");
  EXPECT_EQ(dkt::state_of("/w"), "1S");
  EXPECT_EQ(dkt::state_of("/v"), "1S");
  EXPECT_TRUE(dkt::run(100));
  EXPECT_EQ(dkt::state_of("/y"), "0R");
  EXPECT_EQ(dkt::state_of("/w"), "0S");
}

TEST_F(DkGates, SetUpRefusalsAndHandlers) {
  const INTEGER32 a = b().net("/a"), y = b().net("/y");
  b().inst("AND", "/g1", {in("A", a), out("Y", y)});
  dkt::pin_spec io = in("IO", a);
  io.io = 4;
  b().inst("and", "/g2", {io, out("Y", y)});
  b().inst("ANDX", "/g3", {in("A", a), out("Y", y)});
  b().inst("DFF", "/f1", {in("CLKN", a), in("CLKXY", a)});
  b().inst("SMOS", "/s1", {in("EN", a), in("ENA", a), in("A", a)});
  const std::string m = load();
  EXPECT_EQ(m,
            "# !!! Error : INVALID  property \"PINTYPE\" on pin : \n !! \"/g2/IO\" \n"
            "# !! ERROR : NO  handler installed for PIN : \n !! \"/g3/A\" \n"
            "# !! WARNING : NO init handler for instance : \n !! \"/g3\" \n"
            "# !! ERROR : NO  handler installed for PIN : \n !! \"/f1/CLKXY\" \n"
            "# !!! Error : Invalid Clock Name (CLK,CLKN,CLKP,CLKX) on pin : \n !! \"/f1/CLKXY\" \n"
            "# !! ERROR : NO  handler installed for PIN : \n !! \"/s1/ENA\" \n"
            "# !!! Error : Invalid Enable Name (E,EN,EP,EX) on pin : \n !! \"/s1/ENA\" \n");
  EXPECT_EQ(fu_ptrto_pin_rec(3)->pin_hdler, dk_h_and);  // the in-out pin still carries it
  EXPECT_EQ(fu_ptrto_pin_rec(7)->pin_hdler, dk_h_dff_clk);
  EXPECT_EQ(fu_ptrto_pin_rec(8)->pin_hdler, dk_h_none);
  EXPECT_EQ(fu_ptrto_pin_rec(9)->pin_hdler, dk_h_smos_e);
  EXPECT_EQ(fu_ptrto_pin_rec(10)->pin_hdler, dk_h_none);
  EXPECT_EQ(fu_ptrto_pin_rec(11)->pin_hdler, dk_h_smos_d);
  EXPECT_EQ(tm_vext.num_errors, 6);
  EXPECT_EQ(tm_vext.num_warnings, 1);
}

// An inconsistent design ends the program with one line naming the gate's
// routine and code in the debug log (standard error here, no log is open):
// no instance at set-up, and a pin chain shorter than its count at set-up
// and in the handler.
TEST_F(DkGates, InconsistentDesignLinesOfEachGate) {
  const INTEGER32 a = b().net("/a"), y = b().net("/y");
  b().inst("AND", "/g", {in("A", a), out("Y", y)});
  load();
  struct row {
    void (*init)();
    void (*hdler)();
    const char* no_instance;
    const char* short_setup;
    const char* short_inputs;
  };
  const row rows[] = {
      {dk_and_init, dk_and_i1_hdler, " DK_AND_INIT :er_01: PTR_INST NIL : \n",
       " DK_AND_INIT :er02: PTR_PIN NIL : instance_ind : 1\n",
       " DK_AND_I1_HDLER :er03: PTR_PIN NIL : instance_ind : 1\n"},
      {dk_nand_init, dk_nand_i1_hdler, " DK_NAND_INIT :er_07: PTR_INST NIL : \n",
       " DK_NAND_INIT :er08: PTR_PIN NIL : instance_ind : 1\n",
       " DK_NAND_I1_HDLER :er09: PTR_PIN NIL : instance_ind : 1\n"},
      {dk_or_init, dk_or_i1_hdler, " DK_OR_INIT : PTR_INST NIL :er13: \n",
       " DK_OR_INIT :er14: PTR_PIN NIL : instance_ind : 1\n",
       " DK_OR_I1_HDLER :er15: PTR_PIN NIL : instance_ind : 1\n"},
      {dk_nor_init, dk_nor_i1_hdler, " DK_NOR_INIT : PTR_INST NIL :er19: \n",
       " DK_NOR_INIT :er20: PTR_PIN NIL : instance_ind : 1\n",
       " DK_NOR_I1_HDLER :er21: PTR_PIN NIL : instance_ind : 1\n"},
      {dk_xor_init, dk_xor_i1_hdler, " DK_XOR_INIT :er_25: PTR_INST NIL : \n",
       " DK_XOR_INIT :er26: PTR_PIN NIL : instance_ind : 1\n",
       " DK_XOR_I1_HDLER :er27: PTR_PIN NIL : instance_ind : 1\n"},
  };
  fu_inst_record_t* inst = fu_ptrto_inst_rec(1);
  ASSERT_EQ(inst->nb_of_pin, 2);
  ASSERT_EQ(pin(1, 1)->next_pin_inst_ptr, nullptr);
  // The line, then the toolkit's status line (status 19), then the end.
  const auto ends_with = [](const char* line) {
    std::string re = "^";
    for (const char* c = line; *c != '\0'; ++c) {
      if (std::strchr("\\^$.|?*+()[]{}", *c) != nullptr) re += '\\';
      re += *c;
    }
    return re + ".*code : 19";
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.no_instance);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          dk_ext.cur_inst = nullptr;
          r.init();
          _exit(0);
        },
        testing::KilledBySignal(SIGABRT), ends_with(r.no_instance));
    for (bool setup : {true, false})
      EXPECT_EXIT(
          {
            dup2(2, 1);
            inst->nb_of_pin = 3;
            dk_ext.cur_inst = inst;
            dk_ext.cur_pin = pin(1, 0);
            setup ? r.init() : r.hdler();
            _exit(0);
          },
          testing::KilledBySignal(SIGABRT), ends_with(setup ? r.short_setup : r.short_inputs));
  }
}

TEST_F(DkGates, MissingModelRefusesTheRun) {
  const INTEGER32 a = b().net("/a", dkt::state_code("1S")), y = b().net("/y");
  b().inst("", "/g1", {in("A", a), out("Y", y)});
  EXPECT_EQ(load(), "# !!! Error : NO property \"MODEL\" on instance : \n !! \"/g1\" \n");
  EXPECT_FALSE(dkt::run(10));
  EXPECT_EQ(dkt::take_messages(),
            "# !! Simulation refused : the design could not be set up (see its errors) \n");
}

TEST_F(DkGates, BusWiderThan128BitsIsRefused) {
  const INTEGER32 wide = b().bus("/w", 129), narrow = b().bus("/n", 128);
  const INTEGER32 y = b().net("/y");
  dkt::pin_spec p1 = in("A", narrow);
  p1.pin_end = 127;
  b().inst("AND", "/g1", {p1, out("Y", y)});
  dkt::pin_spec p2 = in("A", wide);
  p2.pin_start = 120;
  p2.pin_end = 128;
  b().inst("AND", "/g2", {p2, out("Y", y)});
  EXPECT_EQ(load(), "# !!! Error : Bus wider than 128 bits on pin : \n !! \"/g2/A\" \n");
  EXPECT_FALSE(dkt::run(10));
}

TEST_F(DkGates, SubNetsAndGlobalNets) {
  const INTEGER32 top = b().net("/t");
  const INTEGER32 sub = b().subnet("/u1/t", top);
  const INTEGER32 g = b().net("/vdd", 0, {}, {}, 4);
  const INTEGER32 y = b().net("/y");
  b().inst("AND", "/u1/g", {in("A", sub, 1, 1), in("B", g), out("Y", y, 1, 1)});
  load();
  // The global net got a time-0 event with state 0 (iU): y stays unknown.
  EXPECT_EQ(pending(), 1);
  dkt::force("/u1/t", "0S", 5);  // a sub-net name reaches the top net
  EXPECT_TRUE(dkt::run(20));
  EXPECT_EQ(dkt::state_of("/t"), "0S");
  EXPECT_EQ(dkt::state_of("/y"), "0S");
}

TEST_F(DkGates, LookupsByName) {
  const INTEGER32 a = b().net("/A"), y = b().net("/U1/Y");
  const INTEGER32 s = b().subnet("/U1/Q", y);
  b().inst("AND", "/U1/G", {in("A", a), out("OUT", s)});
  load();
  auto find = [](const char* name, fu_net_record_t** n) {
    tm_string_record_t r;
    tm_copy_const(name, &r);
    return dk_find_net(&r, n);
  };
  fu_net_record_t* n = nullptr;
  EXPECT_EQ(find("ni_2", &n), 1);
  EXPECT_EQ(n->self, y);
  EXPECT_EQ(find("NI_3", &n), 1);  // a sub-net climbs to its top net
  EXPECT_EQ(n->self, y);
  EXPECT_EQ(find("NI_0", &n), 0);
  EXPECT_EQ(find("NI_x", &n), 0);
  EXPECT_EQ(find("NI_4", &n), 0);
  EXPECT_EQ(find("/a", &n), 3);
  EXPECT_EQ(n->self, a);
  EXPECT_EQ(find("/u1/g/out", &n), 3);  // by the path of a pin it carries
  EXPECT_EQ(n->self, y);
  EXPECT_EQ(find("n_5", &n), 0);  // an object number, never a relative name
  tm_copy_const("/U1/", &dk_ext.cur_sim_path);
  EXPECT_EQ(find("y", &n), 2);
  EXPECT_EQ(n->self, y);
  EXPECT_EQ(find("G/A", &n), 2);
  EXPECT_EQ(n->self, a);
  EXPECT_EQ(find("nothing", &n), 0);
  fu_pin_record_t* p = nullptr;
  tm_string_record_t i, pn;
  tm_copy_const("g", &i);
  tm_copy_const("Out", &pn);
  EXPECT_EQ(dk_find_pin_rel(&i, &pn, &p), 1);
  EXPECT_EQ(p->self, 2);
  // A probe defined at / is not found from /U1/.
  dk_probe_signal_rec_t probe{};
  probe.net = fu_ptrto_net_rec(a);
  tm_copy_const("CLK", &probe.probe_name);
  tm_copy_const("/", &probe.cur_sim_path);
  dk_ext.start_probe_signal = dk_ext.last_probe_signal = &probe;
  EXPECT_EQ(find("clk", &n), 0);
  tm_copy_const("/", &dk_ext.cur_sim_path);
  EXPECT_EQ(find("clk", &n), 5);
  EXPECT_EQ(n->self, a);
  dk_ext.start_probe_signal = dk_ext.last_probe_signal = nullptr;
}

}  // namespace
