// The event queue: replacement, order by time and priority, forces, spikes
// at scheduling time, the delay choice, the state reset and the run loop.
#include "dk_fixture.h"

namespace {

class DkQueue : public DkDesign {
 protected:
  // Two AND gates driving y1 and y2 from a and b.
  void build() {
    a = b().net("/a");
    bb = b().net("/b");
    y1 = b().net("/y1");
    y2 = b().net("/y2");
    g1 = b().inst("AND", "/g1", {in("A", a, 1, 1), in("B", bb, 1, 1), out("Y", y1, 2, 2)});
    g2 = b().inst("AND", "/g2", {in("A", a, 1, 1), in("B", bb, 1, 1), out("Y", y2, 2, 2)}, 5);
    load();
  }
  INTEGER32 a, bb, y1, y2, g1, g2;
};

TEST_F(DkQueue, ReplacementKeepsOnePendingEventPerOutput) {
  build();
  fu_pin_record_t* o = pin(g1, 2);
  fu_net_record_t* n = fu_ptrto_net_rec(y1);
  dk_output_state(o, n, 100, dkt::state_code("1S"));
  dk_ext.cur_time = 30;
  dk_output_state(o, n, 40, dkt::state_code("0S"));  // 70: the change due at 100 takes 0
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(dk_ext.cur_event->time, 100);
  EXPECT_EQ(dk_ext.cur_event->state, dkt::state_code("0S"));
  dk_output_state(o, n, 90, dkt::state_code("1S"));  // 120: later than the pending one
  ASSERT_EQ(pending(), 2);
  EXPECT_EQ(dk_ext.last_event->time, 120);
}

TEST_F(DkQueue, OrderByTimePriorityAndForces) {
  build();
  fu_pin_record_t* o1 = pin(g1, 2);
  fu_pin_record_t* o2 = pin(g2, 2);
  fu_net_record_t* n1 = fu_ptrto_net_rec(y1);
  fu_net_record_t* n2 = fu_ptrto_net_rec(y2);
  // A force at 0 is the current event.
  dk_create_force_event(fu_ptrto_net_rec(a), 0, dkt::state_code("1S"));
  dk_output_state(o1, n1, 10, dkt::state_code("1S"));
  dk_output_state(o2, n2, 10, dkt::state_code("1S"));  // same time, same priority: after
  EXPECT_EQ(dk_ext.cur_event->next->pin, o1);
  EXPECT_EQ(dk_ext.cur_event->next->next->pin, o2);
  // A force at a time with pending pin events goes after them.
  fu_event_rec_t* f = dk_create_force_event(fu_ptrto_net_rec(bb), 10, dkt::state_code("0S"));
  EXPECT_EQ(dk_ext.last_event, f);
  // A higher-priority pin at the current time goes right after the current event.
  fu_pin_record_t* hi = pin(g2, 0);
  hi->pin_hdl_priority = 3;
  dk_output_state(hi, n2, 0, dkt::state_code("0S"));
  EXPECT_EQ(dk_ext.cur_event->next->pin, hi);
  EXPECT_EQ(dk_ext.cur_event->next->time, 0);
  dk_list_all_event();
  // A new pin event at 10 does not pass the force pending at its time.
  fu_pin_record_t* lo = pin(g1, 0);
  dk_output_state(lo, n1, 10, dkt::state_code("0S"));
  EXPECT_EQ(dk_ext.last_event, f);
  EXPECT_EQ(f->previous->pin, lo);
  dk_list_all_event();
}

TEST_F(DkQueue, ForceEarlierThanEveryPendingEventBecomesTheHead) {
  build();
  dk_output_state(pin(g1, 2), fu_ptrto_net_rec(y1), 50, dkt::state_code("1S"));
  fu_event_rec_t* f = dk_create_force_event(fu_ptrto_net_rec(a), 20, dkt::state_code("1S"));
  EXPECT_EQ(dk_ext.cur_event, f);
  EXPECT_EQ(pending(), 2);
}

TEST_F(DkQueue, SpikeTurnsThePendingChangeUnknown) {
  for (int model : {2, 3}) {
    build();
    dk_ext.spike_model = static_cast<INTEGER16>(model);
    fu_pin_record_t* o = pin(g1, 2);
    fu_net_record_t* n = fu_ptrto_net_rec(y1);
    fu_event_rec_t* head = dk_create_force_event(fu_ptrto_net_rec(a), 0, dkt::state_code("1S"));
    dk_output_state(o, n, 20, dkt::state_code("1S"));
    fu_event_rec_t* first = dk_ext.last_event;
    dk_create_force_event(fu_ptrto_net_rec(bb), 5, dkt::state_code("1S"));
    dk_ext.spiked = true;
    dk_output_state(o, n, 40, dkt::state_code("0W"));
    dk_ext.spiked = false;
    EXPECT_EQ(first->state, dkt::state_code("iW")) << model;
    if (model == 2) {
      EXPECT_EQ(first->time, 20);
    } else {
      EXPECT_EQ(first->time, 0);
      EXPECT_EQ(head->next, first);
    }
    dk_list_all_event();
  }
}

TEST_F(DkQueue, DelayChoiceAndUnsetTimingIndex) {
  build();
  EXPECT_EQ(dk_timind(fu_ptrto_inst_rec(g1)), 2);  // index 0: the command line's choice
  dk_ext.sim_range_type = 3;
  EXPECT_EQ(dk_timind(fu_ptrto_inst_rec(g1)), 3);
  // g2 has timing index 5, never given a choice: the run is refused, and a
  // lookup still reads a valid entry, never entry -1.
  EXPECT_EQ(dk_timind(fu_ptrto_inst_rec(g2)), 2);
  dkt::force("/a", "1S", 0);
  EXPECT_FALSE(dkt::run(100));
  const std::string m = dkt::take_messages();
  EXPECT_NE(m.find("# !! No delay choice for timing index 5 : use TIMing INDex"), std::string::npos)
      << m;
  EXPECT_NE(m.find("#    instance : \"/g2\" "), std::string::npos) << m;
  dk_ext.timing_ar[4] = 1;
  EXPECT_EQ(dk_timind(fu_ptrto_inst_rec(g2)), 1);
  EXPECT_TRUE(dkt::run(100));
}

TEST_F(DkQueue, RunLoopWindowsClocksAndReset) {
  build();
  dk_ext.timing_ar[4] = 2;
  bool none = false;
  dk_ext.end_time = 40;
  dk_exec_all_event(&none);  // nothing to do
  EXPECT_TRUE(none);
  EXPECT_EQ(dk_ext.cur_time, 40);

  // A clock of period 10 from 0 with a force at offset 5, run from 23 to 60:
  // edges at 25, 35, 45, 55; with stop time 40: 25 and 35. A force fires at
  // no time after its stop time, the first edge of the run included.
  const struct {
    INTEGER32 stop;
    const char* history;
  } clocks[] = {{0, "0:iU 25:1S 26:0S 35:1S 36:0S 45:1S 46:0S 55:1S 56:0S"},
                {40, "0:iU 25:1S 26:0S 35:1S 36:0S"},
                {25, "0:iU 25:1S"},
                {24, "0:iU"}};
  for (const auto& c : clocks) {
    dkt::reset_engine();
    dkt::load(dir_.path());
    dk_ext.timing_ar[4] = 2;
    dkt::watch("/a");
    dkt::clock("/a", 10, 0, {{5, "1S"}, {6, "0S"}}, c.stop);
    dk_ext.cur_time = dk_ext.start_time = 23;
    dk_ext.end_time = 60;
    dk_exec_all_event(&none);
    EXPECT_EQ(dkt::history("/a"), c.history) << "stop time " << c.stop;
    EXPECT_EQ(dk_ext.cur_time, 60);
  }
  // The state reset empties the queue into the free list with time -1.
  dk_ext.cur_time = 0;
  dk_output_state(pin(g1, 2), fu_ptrto_net_rec(y1), 50, dkt::state_code("1S"));
  dk_init_net_state();
  EXPECT_EQ(dk_ext.cur_event, nullptr);
  EXPECT_EQ(dk_ext.last_event, nullptr);
  EXPECT_EQ(dk_ext.work_event, nullptr);
  EXPECT_EQ(dk_ext.last_old_event->time, -1);
  dk_list_all_event();
}

TEST_F(DkQueue, BreakStopsAfterTheEventAndRunGoesOn) {
  build();
  dk_ext.timing_ar[4] = 2;
  fu_break_signal_rec_t br{};
  br.net = fu_ptrto_net_rec(y1);
  br.state = dkt::state_code("1S");
  tm_copy_const("Y1HIGH", &br.break_name);
  fu_ptrto_net_rec(y1)->net.break_signal = &br;
  dkt::force("/a", "1S", 0);
  dkt::force("/b", "1S", 10);
  EXPECT_FALSE(dkt::run(100));
  EXPECT_EQ(dk_ext.cur_time, 13);  // b at 10, input 1 + output 2
  EXPECT_EQ(dkt::take_messages(),
            "# !! BREAK on net : \"/y1\" \n#    Name : \"Y1HIGH\" \n#    time: 1.300\n");
  // A force at the run's start on the break net does not stop the next run.
  fu_ptrto_net_rec(y1)->net.break_signal = nullptr;
  EXPECT_TRUE(dkt::run(100));
  EXPECT_EQ(dkt::state_of("/y2"), "1S");
}

TEST_F(DkQueue, DriversResolveOnAWiredNet) {
  a = b().net("/a");
  bb = b().net("/b");
  y1 = b().net("/w");
  b().inst("AND", "/g1", {in("A", a), out("Y", y1, 1, 1)});
  b().inst("AND", "/g2", {in("A", bb), out("Y", y1, 1, 1)});
  b().inst("AND", "/g3", {in("A", bb), out("Y", y1, 1, 1, "UUUU")});
  load();
  dkt::force("/a", "0S", 0);
  dkt::force("/b", "1S", 0);
  EXPECT_TRUE(dkt::run(10));
  EXPECT_EQ(dkt::state_of("/w"), "iS");  // 0S against 1S
  const std::string m = dkt::take_messages();
  EXPECT_EQ(m, "");
}

TEST_F(DkQueue, PinHazardDropsTheSecondEvent) {
  build();
  fu_pin_record_t* o = pin(g1, 2);
  fu_net_record_t* n = fu_ptrto_net_rec(y1);
  dk_ext.timing_ar[4] = 2;
  dk_ext.spike_on = false;  // (the second change would make the first a spike)
  dk_output_state(o, n, 10, dkt::state_code("1S"));
  o->last_event = nullptr;  // as if scheduled by another call path
  dk_output_state(o, n, 10, dkt::state_code("0S"));
  dk_ext.end_time = 20;
  bool none = false;
  dk_exec_all_event(&none);
  EXPECT_EQ(dkt::state_of("/y1"), "1S");
  EXPECT_EQ(dkt::take_messages(),
            "# !! WARNING : HAZARD Condition  on pin : time = 1.000\n#   pin : \"/g1/Y\" \n"
            "#   more than 1 event(not equal) at this time \n");
  EXPECT_EQ(tm_vext.num_warnings, 1);
}

}  // namespace

namespace {

// A pulse of 3 steps through a gate whose output needs 10: the output's
// change at 20 is a spike, handled by each spike model in its own way.
TEST_F(DkQueue, SpikeModelsOnAShortPulse) {
  const INTEGER32 a = b().net("/a"), one = b().net("/one", 19), y = b().net("/y");
  b().inst("AND", "/g", {in("A", a), in("B", one), out("Y", y, 10, 10)});
  load();
  struct {
    INTEGER16 model;
    const char* history;
  } cases[] = {{0, "0:iU 10:0S 20:1S 23:0S"},
               {1, "0:iU 10:0S"},
               {2, "0:iU 10:0S 20:iS 23:0S"},
               {3, "0:iU 10:iS 23:0S"}};
  for (const auto& c : cases) {
    dkt::load(dir_.path());
    dk_ext.spike_model = c.model;
    dkt::watch("/y");
    dkt::force("/a", "0S", 0);
    dkt::force("/a", "1S", 10);
    dkt::force("/a", "0S", 13);
    EXPECT_TRUE(dkt::run(100));
    EXPECT_EQ(dkt::history("/y"), c.history) << c.model;
    EXPECT_EQ(dkt::take_messages(),
              "# !! SPIKE on pin : \"/g/Y\" \n#   To net : \"/y\" \n"
              "#   time:2.000 -->2.300 <-> spike:0.300 (<1.000) \n")
        << c.model;
  }
  // With spike checking off nothing is reported and the pulse goes through.
  dkt::load(dir_.path());
  dk_ext.spike_on = false;
  dkt::watch("/y");
  dkt::force("/a", "0S", 0);
  dkt::force("/a", "1S", 10);
  dkt::force("/a", "0S", 13);
  EXPECT_TRUE(dkt::run(100));
  EXPECT_EQ(dkt::history("/y"), "0:iU 10:0S 20:1S 23:0S");
  EXPECT_EQ(dkt::take_messages(), "");
}

TEST_F(DkQueue, ForcesOnFixedNetsAndNetHazards) {
  const INTEGER32 a = b().net("/a");
  b().net("/f");
  const INTEGER32 y = b().net("/y");
  b().inst("AND", "/g", {in("A", a), out("Y", y, 1, 1)});
  load();
  fu_ptrto_net_rec(2)->net.cur_state.fixed = true;
  dkt::force("/f", "1S", 5);
  dkt::force("/a", "1S", 7);
  dkt::force("/a", "0S", 7);
  EXPECT_TRUE(dkt::run(20));
  EXPECT_EQ(dkt::take_messages(),
            "# !! WARNING : You FORCE a FIXED net : time = 0.500\n#   net : \"/f\" \n"
            "# !! WARNING : HAZARD Condition on net : time = 0.700\n#   net : \"/a\" \n"
            "#   You FORCE a state incompatible to existing events \n");
  EXPECT_EQ(dkt::state_of("/f"), "1S");  // the force still applies
  EXPECT_EQ(tm_vext.num_warnings, 2);
}

}  // namespace
