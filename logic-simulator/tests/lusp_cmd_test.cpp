// The command handlers of lusp that need no display, called as the
// dispatcher calls them (the words of a line) on a design loaded by the
// headless driver; their history lines are read back from the journal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dk_fixture.h"
#include "lusp_cmd.h"
#include "tm_design_builder.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

using handler = void (*)(INTEGER16*, tm_string_record_t*);
using dkc::fu_text;

std::string run(handler h, const std::string& line) {
  tm_string_record_t cmd = {};
  memcpy(cmd.char_, line.data(), line.size());
  cmd.len = static_cast<INTEGER32>(line.size());
  INTEGER16 n = 0;
  tm_array_keyword_t kw = {};
  tm_interp_split_words(&cmd, &n, kw);
  dkt::take_messages();
  h(&n, kw);
  return dkt::take_messages();
}

class LuspCmd : public DkDesign {
 protected:
  // y = a AND b; the AND's input A has RISE (8, 10, 14) and FALL (7, 10, 13).
  void design() {
    b_ = std::make_unique<dkt::flat_builder>(1.0f);
    const INTEGER32 a = b().net("/a"), c = b().net("/b"), y = b().net("/y");
    dkt::pin_spec pa = in("A", a);
    pa.rise = {8, 10, 14};
    pa.fall = {7, 10, 13};
    b().inst("AND", "/g1", {pa, in("B", c, 1, 1), out("Y", y, 1, 1)});
    load();
    const std::string d = dir_.path();
    const char* argv[] = {"lusp", d.c_str(), "TYp"};
    tm_store_arg(3, argv);
  }
  // The design with buses inside buses: SEP separate, CB combined, and the
  // combined OUT (a net, then SEP), TWO (holding CB) and YFIRST (a net
  // first, then SEP).
  void nested_buses() {
    design();
    run(dk_define_bus_cmd, "DEFine BUS Nocomb SEP /a /b");
    run(dk_define_bus_cmd, "DEFine BUS Comb CB /a /b");
    run(dk_define_bus_cmd, "DEFine BUS Comb OUT SEP /y /a");
    run(dk_define_bus_cmd, "DEFine BUS Comb TWO CB /y");
    run(dk_define_bus_cmd, "DEFine BUS Comb YFIRST /y SEP");
  }
  static std::vector<INTEGER32> triple(const char* prop) {
    const fu_prop_record_t* p = dk_pin_prop(fu_ptrto_pin_rec(1), prop);
    return {p->valuet[0], p->valuet[1], p->valuet[2]};
  }
  void force_and_run(INTEGER32 end) {
    dkt::force("/a", "1S", 0);
    dkt::force("/b", "1S", 0);
    dkt::force("/b", "0S", 30);
    ASSERT_TRUE(dkt::run(end));
  }
};

TEST_F(LuspCmd, TimingCoefficientRewritesTheSpreadItEchoes) {
  design();
  // 1.5 x -3 + 0.5 rounds down to -4, 1.5 x 3 + 0.5 down to 5.
  run(dk_timing_coeficient_cmd, "TIMing COEficient D 1.5");
  EXPECT_EQ(triple("FALL"), (std::vector<INTEGER32>{6, 10, 15}));
  dkt::load(dir_.path());
  EXPECT_EQ(run(dk_timing_coeficient_cmd, "TIMing COEficient D 2"),
            " TIMing COEFicient 2.00 1.00 1.00 1.00 \n");
  EXPECT_EQ(triple("RISE"), (std::vector<INTEGER32>{6, 10, 18}));
  run(dk_timing_coeficient_cmd, "TIM COE d 2");
  EXPECT_EQ(triple("RISE"), (std::vector<INTEGER32>{2, 10, 26}));
  run(dk_timing_coeficient_cmd, "TIMing COEficient D 0");
  EXPECT_EQ(triple("RISE"), (std::vector<INTEGER32>{10, 10, 10}));
  EXPECT_EQ(run(dk_timing_coeficient_cmd, "TIMing COEficient P 3"),
            " TIMing COEFicient 0.0 1.00 1.00 3.00 \n");
  EXPECT_EQ(run(dk_timing_coeficient_cmd, "TIMing COEficient X 2"),
            "# TIMing COEFicient X 2 \n"
            "# !! Error : Invalid 3rd parameter : should be \"D\",\"P\",\"S\",or \"H\" \n");
  for (const char* bad : {"TIMing COEficient S -1", "TIMing COEficient S abc"})
    EXPECT_NE(run(dk_timing_coeficient_cmd, bad).find("# !! Error : Invalid 4th parameter "),
              std::string::npos)
        << bad;
  EXPECT_EQ(dk_ext.tim_coef_setup, 1.0f);
}

// Refusals and echoes, each line on a fresh design.
TEST_F(LuspCmd, RefusalsAndEchoes) {
  struct row {
    handler h;
    const char* line;
    const char* lines;
  };
  const row rows[] = {
      {dk_timing_index_cmd, "TIMing INDex 5 MAx MIn", " TIMing INDex 5 MAx MIn \n"},
      {dk_timing_index_cmd, "TIMing INDex 120 MAx MAx",
       "# TIMing INDex 120 MAx MAx \n# !! Error : Invalid final index \n"},
      {dk_timing_index_cmd, "TIMing INDex 0 MAx",
       "# TIMing INDex 0 MAx \n# !! Error : Invalid start index \n"},
      {dk_timing_index_cmd, "TIMing INDex 1 MAx FOO",
       "# TIMing INDex 1 MAx FOO \n# !! Error : Invalid Timing Type : \"FOO\" \n"},
      {dk_timing_index_cmd, "TIMing INDex 1 m",
       "# TIMing INDex 1 m \n# !! Error : Invalid Timing Type : \"m\" \n"},
      {dk_run_cmd, "RUN", "# RUN \n# !! Error : You should define the RUN TIME parameter ? \n"},
      {dk_run_cmd, "RUN 10 X",
       "# RUN 10 X \n# !! Error :  time for force should be Abs or Current ? \n"},
      {dk_run_cmd, "RUN 1a", "# RUN \"1a\" \n# !! Error :  Invalid time  ? \n"},
      {dk_run_cmd, "RUN -5",
       "# RUN \"-5\" \n# !! Warning :  end_time <= start_time , so NO action  ? \n"
       "# start_time : 0.0\n# end_time : -5.000\n"},
      {dk_spike_check_cmd, "SPIke CHEck O",
       "# SPIke CHEck O \n# !! Error :  3rd parameter incorrect ? \n"},
      {dk_spike_check_cmd, "SPIke CHEck off", " SPIke CHEck  OFF \n"},
      {dk_spike_model_cmd, "SPIke MODel pessimistic", " SPIke MODel Pessimistic \n"},
      {dk_spike_model_cmd, "SPIke MODel X",
       "# SPIke MODel X \n# !! Error :  3rd parameter incorrect (should be "
       "\"N\",\"S\",\"I\",\"P\") ? \n"},
      {dk_spike_min_cmd, "SPIke MIN 5", " SPIke MIN 5.000 \n"},
      {dk_spike_min_cmd, "SPIke MIN -5",
       "# SPIke MIN \"-5\"  \n# !! Error : Invalid time scale \n"},
      {dk_history_cmd, "HISTory 30 X",
       "# HISTory 30 X \n# !! Error : 2nd parameter invalid ( should be : \"Abs\" or \"Cur\" ) \n"},
      {dk_regenerate_cmd, "REGENerate",
       "# REGENerate \n# !! Error : No HISTORY have been defined before ? \n"},
      {dk_update_cmd, "UPDate List",
       "# UPDAte  List \n# !! Error : invalid Start_time  and End_time ? \n"
       "#  UPDAte -> time_start: 0.0 ->time_end: 0.0\n"},
      {dk_update_cmd, "UPDate X",
       "# UPDAte X \n# !! Error :  2nd parameter incorrect : should be : List or Trace? \n"},
      {dk_reset_sim_time_cmd, "RESet SIM TIMe extra",
       "# RESet SIM TIMe extra \n# !! Error : parameter number invalid ? \n"},
      {dk_forget_cmd, "FORGet X a",
       "# FORGet X a \n# !! Error : 2rd parameter invalid (should "
       "be:\"A\",BU\",\"BR\",\"L\",\"P\",\"T\") \n"},
      {dk_forget_cmd, "FORGet L 5x",
       "# FORGet L 5x \n# !! Error : parameter invalid ( should begin with letter or \"/\") \n"
       "# parameter : \"5x\" \n"},
      {dk_forget_cmd, "FORGet L a", "# FORGet L a \n# !! Warning : NO LIST signal available ? \n"},
      {dk_forget_cmd, "FORGet br *", " FORGet br * \n"},
      {dk_status_probe_cmd, "STAtus PROBe", "# STAtus PRObe  \n# !! Error : NO PROBE Exists ? \n"},
      {dk_status_break_cmd, "STAtus BREak x",
       "# STAtus BREak x \n# !! Error : NO BREAK Exists ? \n"},
      {dk_status_bus_cmd, "STAtus BUS", "# STAtus BUS \n# !! Error : NO Bus Exists ? \n"},
      {dk_probe_cmd, "PROBe 1p",
       "# PROBe 1p \n# !! Error : 2nd parameter invalid ( should begin with letter ) \n"
       "# parameter : \"1p\" \n"},
      {dk_probe_cmd, "PROBe p1", "# PROBe p1 \n# !! Error :  Invalid window ? \n"},
      {dk_define_bus_cmd, "DEFine BUS Comb a /b",
       "# DEFine BUS Comb a /b \n# !! Error :  Name Already Exists ? \n"},
      {dk_define_bus_cmd, "DEFine BUS X B1 /b",
       "# DEFine BUS X B1 /b \n# !! Error : 3rd parameter invalid ( should be : \"Comb\" or "
       "\"Nocomb\" ) \n"},
      {dk_list_cmd, "LISt Oct /a",
       "# LIST Oct /a \n# !! Error:2nd parameter invalid(should be:\"Hex\",\"Bin\",\"Dec\")\n"},
      {dk_list_cmd, "LISt Bin 5a",
       "# LIST Bin 5a \n# !! Error : parameter invalid ( should begin with letter or \"/\") \n"
       "# parameter : \"5a\" \n"},
      {dk_list_cmd, "LISt Bin", "# LIST Bin \n# !! Error :  Invalid window ? \n"},
      {dk_trace_cmd, "TRACe", "# TRACe \n# !! Error :  Invalid window ? \n"},
      {dk_list_cmd, "LISt Bin /nowhere",
       "# LIST Bin /nowhere \n# !! Error : Signal NOT FOUND ? \n# Signal : \"/nowhere\" \n"},
      {dk_view_time_cmd, "VIEw TIMe List -5",
       "# VIEw TIMe  \"-5\"  \n# !! Error : Invalid 4th parameter ( time ) \n"},
      {dk_period_list_cmd, "PERiod LISt 1 2 3",
       "# PERiod LISt 1 2 3 \n# !! Error : parameter number invalid ? \n"},
      {dk_period_list_cmd, "PERiod LISt 0", " PERiod LISt 0.0 \n"},
      {dk_scale_trace_time_cmd, "SCAle TRAce TIMe 0",
       "# SCAle TRAce TIMe \"0\"  \n# !! Error : Invalid time scale \n"},
      {dk_scale_user_unit_cmd, "SCAle USEr UNIt 0", " SCAle USEr UNIt 0.0 \n"},
      {dk_switche_list_cmd, "SWItche LISt Stx", " SWItche LISt State \n"},
      {dk_move_signal_cmd, "MOVe SIGnal Trace 1 2",
       "# MOVe SIGnal Trace 1 2 \n# !! Error : Invalid   from_position  ? \n"},
      {dk_pop_cmd, "POP Result", "# POP  Result \n# !! Error : NO window to pop ? \n"},
      {dk_plot_trace_cmd, "PLOt TRAce NOR nodir/p",
       "# PLOt TRAce NOR nodir/p \n# !! Error :  Plot TRAce Not Possible in \"nodir/p\" \n"},
      {dk_write_list_cmd, "WRIte LISt a b",
       "# WRIte LISt a b \n# !! Error : parameter number invalid ? \n"},
      {dk_save_state_cmd, "SAVe STAte",
       "# SAVe STAte \n# !! Error : parameter number invalid ? \n"},
  };
  design();
  for (const row& r : rows) {
    dkt::load(dir_.path());
    EXPECT_EQ(run(r.h, r.line), r.lines) << r.line;
  }
}

// The drawing switches redraw what they say: DISplay ON and TRANScript ON
// both pages (a page left stale by a command that draws nothing, FORGet P
// for one, is drawn anew), DISplay OFF and TRANScript OFF neither.
TEST_F(LuspCmd, SwitchesRedrawBothPages) {
  design();
  static int result_draws = 0, context_draws = 0;
  void (*const result_hook)() = dk_result_page_hook;
  void (*const context_hook)() = dk_context_page_hook;
  dk_result_page_hook = [] { ++result_draws; };
  dk_context_page_hook = [] { ++context_draws; };
  struct row {
    handler h;
    const char* line;
    int draws;
  };
  const row rows[] = {
      {dk_transcript_cmd, "TRANScript ON", 1}, {dk_transcript_cmd, "TRANScript OFF", 0},
      {dk_transcript_cmd, "TRANScript OX", 0}, {dk_display_cmd, "DISplay ON", 1},
      {dk_display_cmd, "DISplay OFF", 0},      {dk_transcript_cmd, "TRANScript on", 1},
  };
  for (const row& r : rows) {
    result_draws = context_draws = 0;
    run(r.h, r.line);
    EXPECT_EQ(result_draws, r.draws) << r.line;
    EXPECT_EQ(context_draws, r.draws) << r.line;
  }
  dk_result_page_hook = result_hook;
  dk_context_page_hook = context_hook;
}

// PLOt TRAce for the printer says it printed only when the print command
// did: one that is not on the search path, ends with a failing status or is
// killed is told after the echo and counted; a temporary directory so long
// that the plot file's path would not be taken whole plots nothing. The
// temporary file goes in every case.
TEST_F(LuspCmd, APrintCommandThatFailsIsToldAndCounted) {
  design();
  const std::string bin = dir_.path() + "/bin", tmp = dir_.path() + "/tmp";
  const std::string too_long = dir_.path() + "/" + std::string(190 - dir_.path().size(), 't');
  for (const std::string& d : {bin, tmp, too_long}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  struct Case {
    const char* script;  // the stand-in's body; none: no print command at all
    std::string tmpdir;
    std::string told;  // after the echo "# PLOt TRAce NOR "; empty: printed
  };
  std::vector<Case> cases = {{"#!/bin/sh\nexit 0\n", tmp, ""}};
  for (const testsupport::PrintFailure& f : testsupport::print_failures())
    cases.push_back({f.script, tmp, f.told});
  cases.push_back({"#!/bin/sh\nexit 0\n", too_long, "# !! Error :  Plot TRAce Not Possible in \""});
  const auto kept = [](const char* name) {
    const char* v = getenv(name);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> old_tmpdir = kept("TMPDIR"), old_path = kept("PATH");
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  for (const Case& c : cases) {
    std::filesystem::remove(bin + "/lp_vomu");
    if (c.script != nullptr) testsupport::write_file(bin + "/lp_vomu", c.script, true);
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    tm_vext.num_errors = 0;
    const std::string got = run(dk_plot_trace_cmd, "PLOt TRAce NOR");
    if (c.told.empty()) {
      EXPECT_EQ(got, " PLOt TRAce NOR \n") << c.tmpdir;
      EXPECT_EQ(tm_vext.num_errors, 0);
    } else {
      EXPECT_EQ(got.rfind("# PLOt TRAce NOR \n" + c.told, 0), 0u) << got;
      EXPECT_EQ(tm_vext.num_errors, 1) << got;
    }
    EXPECT_TRUE(std::filesystem::is_empty(c.tmpdir)) << got;
  }
  for (const auto& [name, value] : {std::pair{"TMPDIR", old_tmpdir}, std::pair{"PATH", old_path}})
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
}

TEST_F(LuspCmd, ForgetByNameKeepsWhatCameBefore) {
  design();
  EXPECT_EQ(run(dk_list_cmd, "LISt Bin /a /b /y"), " LIST Bin /a /b /y \n");
  EXPECT_EQ(run(dk_forget_cmd, "FORGet L /a zz /y"),
            "# FORGet L /a zz /y \n# !! Error : LIST signal NOT FOUND ? \n");
  ASSERT_NE(dk_ext.list_signal, nullptr);
  EXPECT_EQ(dkc::word(dk_ext.list_signal->name), "/y");
  EXPECT_EQ(dkc::word(dk_ext.list_signal->previous->name), "/b");
  EXPECT_EQ(dk_ext.list_signal->previous->previous, nullptr);
  EXPECT_EQ(run(dk_forget_cmd, "FORGet L"), " FORGet L \n");
  // Two breaks on one net: forgetting the newer leaves the older listed and the net unarmed.
  for (const char* st : {"1S", "0S"}) {
    tm_string_record_t w = {};
    memcpy(w.char_, "/y", 2);
    w.len = 2;
    fu_net_record_t* net = nullptr;
    ASSERT_NE(dk_find_net(&w, &net), 0);
    auto* b = dkc::keep_record<fu_break_signal_rec_t>();
    b->net = net;
    b->break_name = w;
    b->state = dkt::state_code(st);
    b->previous = dk_ext.break_signal;
    if (dk_ext.break_signal != nullptr) dk_ext.break_signal->next = b;
    dk_ext.break_signal = b;
    net->net.break_signal = b;
  }
  const std::string all = run(dk_status_break_cmd, "STAtus BREak");
  EXPECT_EQ(all.find("\"0S\"") < all.find("\"1S\""), true) << all;
  EXPECT_EQ(run(dk_forget_cmd, "FORGet BR /y"), " FORGet BR /y \n");
  ASSERT_NE(dk_ext.break_signal, nullptr);
  EXPECT_EQ(dk_ext.break_signal->state, dkt::state_code("1S"));
  EXPECT_EQ(dk_ext.break_signal->net->net.break_signal, nullptr);
  EXPECT_EQ(run(dk_forget_cmd, "FORGet A"), " FORGet A \n");
  EXPECT_EQ(dk_ext.list_signal, nullptr);
  EXPECT_EQ(dk_ext.break_signal, nullptr);
}

TEST_F(LuspCmd, BusesRefuseToHoldThemselves) {
  design();
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS Nocomb B1 /a /b"), " DEFine BUS Nocomb B1 /a /b \n");
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS Nocomb B1 /a"),
            "# DEFine BUS Nocomb B1 /a \n# !! Error : Bus Name Already Exists ? \n");
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS Comb B2 B1 /y"), " DEFine BUS Comb B2 B1 /y \n");
  // B1 may not take B2 (which holds B1), nor itself.
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS Add B1 B2"),
            "# DEFine BUS  Add B1 B2 \n# !! Error : a BUS cannot contain itself ? \n");
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS Comb B3 /a B3"),
            "# DEFine BUS  Comb B3 /a B3 \n# !! Error : a BUS cannot contain itself ? \n");
  EXPECT_EQ(run(dk_define_bus_cmd, "DEFine BUS C B4 /a zz /b"),
            "# DEFine BUS  C B4 /a zz /b \n# !! Error : NET not found \n");
  EXPECT_EQ(run(dk_list_cmd, "LISt Dec B2 B3 B4"), " LIST Dec B2 B3 B4 \n");
  EXPECT_EQ(dk_ext.list_signal->base_number, 2);
  // The list file walks the members without end.
  force_and_run(50);
  EXPECT_EQ(run(dk_write_list_cmd, "WRIte LISt out.lst"), " WRIte LISt out.lst \n");
  // B2 holds B1 (/a, /b, separate) and /y; B3 kept /a, B4 /a before their bad words.
  EXPECT_EQ(read_file(dir_.file("out.lst")),
            "               B2        B4 \n"
            "               \n"
            "               \n"
            "                       B3 \n\n\n"
            "         0.0  1S 1S iU1S1S\n"
            "       2.000  1S 1S iS1S1S\n"
            "      11.000  1S 1S 1S1S1S\n"
            "      30.000  1S 0S 1S1S1S\n"
            "      32.000  1S 0S 0S1S1S\n"
            "      50.000  1S 0S 0S1S1S\n");
}

// A signal or bus listed at more than one place (alone and again inside a
// listed bus, twice in one bus) shows at each place under its own heading.
TEST_F(LuspCmd, ListFileShowsEverySignalWhereverItIsListed) {
  design();
  run(dk_define_bus_cmd, "DEFine BUS Nocomb B1 /a /b");
  run(dk_define_bus_cmd, "DEFine BUS C B5 B1 /y");
  run(dk_define_bus_cmd, "DEFine BUS C B6 B1 B1");
  struct {
    const char* list;
    const char* file;
  } cases[] = {
      {"LISt Bin /a B1 /y B5",
       "               /a          B5 \n"
       "                  /a \n"
       "                     /b \n"
       "                        /y \n\n\n"
       "         0.0  1S 1S 1S iU 1S 1S iU\n"
       "       2.000  1S 1S 1S iS 1S 1S iS\n"
       "      11.000  1S 1S 1S 1S 1S 1S 1S\n"
       "      30.000  1S 1S 0S 1S 1S 0S 1S\n"
       "      32.000  1S 1S 0S 0S 1S 0S 0S\n"
       "      40.000  1S 1S 0S 0S 1S 0S 0S\n"},
      // B5's own name stays in front; B1 alone after it, then /y.
      {"LISt Bin B5 B1 /y",
       "               B5          /b \n"
       "                              /y \n"
       "               \n"
       "                        /a \n\n\n"
       "         0.0  1S 1S iU 1S 1S iU\n"
       "       2.000  1S 1S iS 1S 1S iS\n"
       "      11.000  1S 1S 1S 1S 1S 1S\n"
       "      30.000  1S 0S 1S 1S 0S 1S\n"
       "      32.000  1S 0S 0S 1S 0S 0S\n"
       "      40.000  1S 0S 0S 1S 0S 0S\n"},
      {"LISt Bin B1 B1 B6 /y",
       "               /a          B6           /y \n"
       "                  /b \n"
       "                     /a \n"
       "                        /b \n\n\n"
       "         0.0  1S 1S 1S 1S 1S 1S 1S 1S  iU\n"
       "       2.000  1S 1S 1S 1S 1S 1S 1S 1S  iS\n"
       "      11.000  1S 1S 1S 1S 1S 1S 1S 1S  1S\n"
       "      30.000  1S 0S 1S 0S 1S 0S 1S 0S  1S\n"
       "      32.000  1S 0S 1S 0S 1S 0S 1S 0S  0S\n"
       "      40.000  1S 0S 1S 0S 1S 0S 1S 0S  0S\n"},
  };
  for (const auto& c : cases) {
    run(dk_forget_cmd, "FORGet L *");
    run(dk_reset_sim_time_cmd, "RESet SIM TIMe");
    run(dk_list_cmd, c.list);
    force_and_run(40);
    run(dk_write_list_cmd, "WRIte LISt shared.lst");
    EXPECT_EQ(read_file(dir_.file("shared.lst")), c.file) << c.list;
  }
}

// Rows start at every change; a range of one time writes one row. A net
// listed after a run has recorded nothing before: its history starts at
// time 0 with state iU and holds the changes from the listing on, whatever
// state the net had then.
TEST_F(LuspCmd, ListFileRows) {
  design();
  force_and_run(20);
  EXPECT_EQ(run(dk_list_cmd, "LISt Bin /a /y"), " LIST Bin /a /y \n");
  dkt::force("/b", "0S", 30);
  ASSERT_TRUE(dkt::run(40));
  run(dk_list_cmd, "LISt Bin /b");
  EXPECT_EQ(dkt::history("/y"), "0:iU 32:0S");
  EXPECT_EQ(dkt::history("/b"), "0:iU");
  run(dk_write_list_cmd, "WRIte LISt one.lst 35 35");
  EXPECT_EQ(read_file(dir_.file("one.lst")),
            "               /a \n"
            "                  /y \n"
            "                     /b \n"
            "               \n\n\n"
            "      35.000  iU 0S iU\n");
  run(dk_write_list_cmd, "WRIte LISt all.lst");
  EXPECT_EQ(read_file(dir_.file("all.lst")).substr(84),
            "         0.0  iU iU iU\n"
            "      32.000  iU 0S iU\n"
            "      40.000  iU 0S iU\n");
  // Paging steps from change to change, forwards and backwards.
  EXPECT_EQ(dk_list_get_nextime(0), 32);
  EXPECT_EQ(dk_list_get_nextime(32), 40);
  EXPECT_EQ(dk_list_get_nextime(40), 40);  // the present time: no change after it
  EXPECT_EQ(dk_list_get_prevtime(100), 32);
  EXPECT_EQ(dk_list_get_prevtime(40), 32);
  EXPECT_EQ(dk_list_get_prevtime(32), 0);
  EXPECT_EQ(dk_list_get_prevtime(0), -1);
  run(dk_switche_list_cmd, "SWItche LISt Period");
  run(dk_period_list_cmd, "PERiod LISt 0");
  run(dk_write_list_cmd, "WRIte LISt zero.lst 0 0");
  const std::string z = read_file(dir_.file("zero.lst"));
  EXPECT_EQ(std::count(z.begin(), z.end(), '\n'), 6 + 10000);
}

// A line of the list file holds 1024 characters: a list whose last entry
// would not fit whole is refused and counted, and no file is written, rather
// than one that leaves the entries past the line out; the widest list that
// fits is written whole.
TEST_F(LuspCmd, ListFileTooWideIsRefused) {
  design();
  const std::string ten = "LISt Bin /a /a /a /a /a /a /a /a /a /a";
  // 330 entries of three columns: the last at column 988, whose name ends
  // at 988 + 14 + 12 = 1014.
  for (int i = 0; i < 33; ++i) run(dk_list_cmd, ten.c_str());
  force_and_run(20);
  EXPECT_EQ(run(dk_write_list_cmd, "WRIte LISt fits.lst"), " WRIte LISt fits.lst \n");
  const std::string fits = read_file(dir_.file("fits.lst"));
  EXPECT_EQ(std::count(fits.begin(), fits.end(), '/'), 330);
  // The last row ends with the letters of the last entry at 1002 and 1003.
  const size_t at = fits.rfind('\n', fits.size() - 2) + 1;
  const std::string row = fits.substr(at, fits.find('\n', at) - at);
  EXPECT_EQ(row.size(), 1003u);
  EXPECT_EQ(row.substr(1001), "1S");
  // Four more: the last at column 1000.
  run(dk_list_cmd, "LISt Bin /a /a /a /a");
  tm_vext.num_errors = 0;
  EXPECT_EQ(run(dk_write_list_cmd, "WRIte LISt wide.lst"),
            "# WRIte LISt wide.lst \n# !! Error : too many LIST columns for the list file ( 1024 "
            "characters a line ) ? \n");
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_FALSE(testsupport::file_exists(dir_.file("wide.lst")));
}

// A painter that keeps the x of every vertical segment (a change of level).
struct edge_painter : dk_trace_painter {
  mutable std::vector<int64_t> edges;
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32, INTEGER16) const override {
    if (x1 == x2 && y1 != y2) edges.push_back(x1);
  }
  void text(int64_t, int64_t, const std::string&) const override {}
  void grid(int64_t, int64_t, int64_t, int64_t, int, int) const override {}
};

// The TRACE waveform at every change, then sampled every period: the first
// state at or after each sample time is drawn, the others are passed over.
TEST_F(LuspCmd, TraceWaveformsAndSampling) {
  design();
  run(dk_trace_cmd, "TRACe /a");
  dkt::force("/a", "1S", 5);
  dkt::force("/a", "0S", 12);
  dkt::force("/a", "1S", 25);
  dkt::force("/a", "0S", 27);
  ASSERT_TRUE(dkt::run(40));
  dk_ext.trace_cur_time = 0;
  dk_ext.trace_scale = 2;  // a window of 40 over 400 units: x = 10 t
  const dk_trace_layout l{0, 400, 13, -1, 4, 50, 40, 0, 50, 40, 20};
  edge_painter all;
  dk_trace_draw(all, l);
  EXPECT_EQ(all.edges, (std::vector<int64_t>{50, 120, 250, 270}));
  EXPECT_EQ(run(dk_period_trace_cmd, "PERiod TRAce 10"), " PERiod TRAce 10.000 \n");
  dk_ext.trace_period_on = true;
  edge_painter sampled;
  dk_trace_draw(sampled, l);
  EXPECT_EQ(sampled.edges, (std::vector<int64_t>{120, 250}));
  // A window longer than 1000000 steps keeps every x inside the page.
  dk_ext.trace_period_on = false;
  dk_ext.trace_scale = 100000000;
  edge_painter wide;
  dk_trace_draw(wide, l);
  for (int64_t x : wide.edges) EXPECT_TRUE(x >= 0 && x <= 400) << x;
}

// A painter that keeps every segment: from, to, colour and style.
struct segment_painter : dk_trace_painter {
  mutable std::vector<std::vector<int64_t>> segments;
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32 color,
            INTEGER16 style) const override {
    segments.push_back({x1, y1, x2, y2, color, style});
  }
  void text(int64_t, int64_t, const std::string&) const override {}
  void grid(int64_t, int64_t, int64_t, int64_t, int, int) const override {}
};

// A net traced after a run, or first shown by a bus made after it, has
// recorded nothing before: its waveform starts at the left edge in iU (drive
// U: colour 4, style 4, at the middle) and changes where the run changed it
// after the tracing. A net listed before the run keeps its whole history on
// every page. A reset restarts the members of a bus that no page shows as
// well, so that the bus listed after the reset reads the new run.
TEST_F(LuspCmd, NetsShownAfterARunStartAtTimeZeroInIU) {
  design();
  run(dk_list_cmd, "LISt Bin /y");
  force_and_run(20);
  run(dk_trace_cmd, "TRACe /a /b /y");
  run(dk_define_bus_cmd, "DEFine BUS Nocomb B1 /y /b");
  EXPECT_EQ(dkt::history("/a"), "0:iU");
  EXPECT_EQ(dkt::history("/b"), "0:iU");
  ASSERT_TRUE(dkt::run(40));
  const std::string y = "0:iU 2:iS 11:1S 32:0S";
  EXPECT_EQ(dkt::history("/y"), y);
  EXPECT_EQ(dkt::history("/b"), "0:iU 30:0S");
  dk_ext.trace_cur_time = 0;
  dk_ext.trace_scale = 2;  // a window of 40 over 400 units: x = 10 t
  const dk_trace_layout l{0, 400, 13, -1, 4, 50, 40, 0, 50, 40, 20};
  segment_painter p;
  dk_trace_draw(p, l);
  // Rows 1 to 3 have their middles at 50, 90 and 130; level 0 lies 13 below.
  EXPECT_EQ(p.segments, (std::vector<std::vector<int64_t>>{
                            {0, 50, 400, 50, 4, 4},
                            {0, 90, 300, 90, 4, 4},
                            {300, 90, 300, 103, 5, 0},
                            {300, 103, 400, 103, 5, 0},
                            {0, 130, 20, 130, 4, 4},
                            {20, 130, 110, 130, 1, 0},
                            {110, 130, 110, 117, 5, 0},
                            {110, 117, 320, 117, 5, 0},
                            {320, 117, 320, 143, 5, 0},
                            {320, 143, 400, 143, 5, 0},
                        }));
  run(dk_reset_sim_time_cmd, "RESet SIM TIMe");
  EXPECT_EQ(dkt::history("/y"), "0:iU");
  EXPECT_EQ(dkt::history("/b"), "0:iU");
  ASSERT_TRUE(dkt::run(40));
  EXPECT_EQ(dkt::history("/y"), y);
  run(dk_list_cmd, "LISt Bin B1");
  run(dk_write_list_cmd, "WRIte LISt bus.lst");
  EXPECT_EQ(read_file(dir_.file("bus.lst")).substr(84),
            "         0.0  iU iU 1S\n"
            "       2.000  iS iS 1S\n"
            "      11.000  1S 1S 1S\n"
            "      30.000  1S 1S 0S\n"
            "      32.000  0S 0S 0S\n"
            "      40.000  0S 0S 0S\n");
}

// A painter that keeps the names written at the right of the rows, one a
// row from the first shown.
struct name_painter : dk_trace_painter {
  mutable std::map<int64_t, std::string> names;
  void line(int64_t, int64_t, int64_t, int64_t, INTEGER32, INTEGER16) const override {}
  void text(int64_t x, int64_t y, const std::string& t) const override {
    if (x != 1000) return;
    std::string n = t;
    n.erase(n.find_last_not_of(' ') + 1);
    names[y / 10 + 1] = n;
  }
  void grid(int64_t, int64_t, int64_t, int64_t, int, int) const override {}
};

// The TRACE names of buses inside buses: a member bus names its rows by its
// own rule; a combined bus names the row of its first plain member and
// stops there.
TEST_F(LuspCmd, TraceNamesOfBusesInsideBuses) {
  nested_buses();
  struct {
    const char* trace;
    std::map<int64_t, std::string> names;  // row -> name
  } cases[] = {
      {"TRACe OUT /b", {{1, "/a"}, {2, "/b"}, {3, "OUT"}, {4, "/b"}}},
      {"TRACe TWO", {{1, "CB"}, {2, "TWO"}}},
      {"TRACe YFIRST /b", {{1, "YFIRST"}, {4, "/b"}}},
  };
  const dk_trace_layout l{0, 400, 13, -1, 12, 0, 10, 1000, 0, 10, 200};
  for (const auto& c : cases) {
    run(dk_forget_cmd, "FORGet T *");
    run(dk_trace_cmd, c.trace);
    name_painter p;
    dk_trace_draw(p, l);
    EXPECT_EQ(p.names, c.names) << c.trace;
  }
}

// The LIST page names of buses inside buses, as both pages write them: a
// member bus names its members by its own rule; a combined bus writes its
// name at its first plain member and nothing more of it; each place of a
// bus listed twice is named.
TEST_F(LuspCmd, ListPageNamesOfBusesInsideBuses) {
  nested_buses();
  struct {
    const char* list;
    std::map<INTEGER16, std::string> names;  // column -> name
  } cases[] = {
      {"LISt Bin OUT /b", {{1, "/a"}, {4, "/b"}, {7, "OUT"}, {12, "/b"}}},
      {"LISt Bin TWO", {{1, "CB"}, {6, "TWO"}}},
      {"LISt Bin CB CB", {{1, "CB"}, {5, "CB"}}},
      {"LISt Bin YFIRST /b", {{1, "YFIRST"}, {10, "/b"}}},
  };
  for (const auto& c : cases) {
    run(dk_forget_cmd, "FORGet L *");
    run(dk_list_cmd, c.list);
    std::map<INTEGER16, std::string> names;
    std::set<int> done;
    const std::function<void(const dk_list_place&)> name = [&](const dk_list_place& p) {
      switch (dk_list_page_name(p, true, &done)) {
        case dk_list_name_kind::entry:
        case dk_list_name_kind::member:
          names[p.column] = dkc::word(p.sig->name);
          break;
        case dk_list_name_kind::combined:
          names[p.column] = dkc::word(p.bus->name);
          break;
        case dk_list_name_kind::none:
          break;
      }
    };
    dk_list_layout(nullptr, &name);
    EXPECT_EQ(names, c.names) << c.list;
  }
}

TEST_F(LuspCmd, SavedStateFile) {
  design();
  EXPECT_EQ(run(dk_save_state_cmd, "SAVe STAte zero.sst"), " SAVe STAte zero.sst \n");
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte zero.sst"),
            "# RESTore STAte zero.sst \n !! ERROR INVALID file state \n");
  force_and_run(50);
  EXPECT_EQ(run(dk_save_state_cmd, "SAVe STAte s.sst"), " SAVe STAte s.sst \n");
  const std::string f = read_file(dir_.file("s.sst"));
  ASSERT_EQ(f.size(), 36u + 2 * 3 + 3 + 21);
  EXPECT_EQ(f.substr(0, 22), std::string("##SAVE_STATE_FILE*\x01\x03\x02\x04", 22));
  EXPECT_EQ(f.substr(f.size() - 21), std::string(20, '\0') + "\n");
  const std::string y = dkt::state_of("/y");
  // A fresh engine with pending work takes the saved states and times.
  dkt::load(dir_.path());
  dkt::force("/a", "0S", 0);
  ASSERT_TRUE(dkt::run(5));
  dkt::force("/a", "1S", 7);
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte s.sst"), " RESTore STAte s.sst \n");
  EXPECT_EQ(dk_ext.cur_time, 50);
  EXPECT_EQ(dk_ext.start_time, 50);
  EXPECT_EQ(dk_ext.end_time, 50);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(dkt::state_of("/y"), y);
  // A file cut inside the nets is refused whole (see RefusedStateFileChangesNothing).
  write_file(dir_.file("cut.sst"), f.substr(0, 36 + 3));
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte cut.sst"),
            "# RESTore STAte cut.sst \n !! ERROR restore state (net) NOT COMPLETED ? \n");
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte none.sst"),
            "# RESTore STAte  none.sst \n !! impossible to open : \n !! \"" + dir_.path() +
                "/none.sst\" \n");
  // A state or list file that cannot be opened for writing (a directory of
  // that name) is told and counted in the closing summary.
  ASSERT_EQ(mkdir(dir_.file("adir").c_str(), 0700), 0);
  tm_vext.num_errors = 0;
  EXPECT_EQ(run(dk_save_state_cmd, "SAVe STAte adir"),
            "# SAVe STAte  adir \n !! impossible to open : \n !! \"" + dir_.path() + "/adir\" \n");
  EXPECT_EQ(run(dk_write_list_cmd, "WRIte LISt adir"),
            "# WRIte LISt  adir \n !! impossible to open : \n !! \"" + dir_.path() + "/adir\" \n");
  EXPECT_EQ(tm_vext.num_errors, 2);
  // Another design's file (other counts) is refused.
  std::string other = f;
  other[24] = 4;
  write_file(dir_.file("other.sst"), other);
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte other.sst"),
            "# RESTore STAte other.sst \n !! ERROR INVALID file state \n");
  // A run stopped before its end cannot be saved.
  dk_ext.end_time = dk_ext.cur_time + 10;
  EXPECT_NE(
      run(dk_save_state_cmd, "SAVe STAte late.sst").find("# SAVe STAte late.sst \n# !! Error"),
      std::string::npos);
  EXPECT_FALSE(testsupport::file_exists(dir_.file("late.sst")));
}

// A damaged file is refused whole: the times, the states and the pending
// events stay as they were.
TEST_F(LuspCmd, RefusedStateFileChangesNothing) {
  design();
  force_and_run(50);
  ASSERT_EQ(run(dk_save_state_cmd, "SAVe STAte s.sst"), " SAVe STAte s.sst \n");
  const std::string f = read_file(dir_.file("s.sst"));
  ASSERT_EQ(f.size(), 36u + 2 * 3 + 3 + 21);
  auto with_time = [&](INTEGER32 t) {
    std::string g = f;
    for (int k = 0; k < 4; ++k)
      g[32 + k] = static_cast<char>((static_cast<uint32_t>(t) >> (8 * k)) & 0xff);
    return g;
  };
  auto with_byte = [&](size_t at, char b) {
    std::string g = f;
    g[at] = b;
    return g;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* said;
  };
  const Case cases[] = {
      {"cut inside the nets", f.substr(0, 36 + 3),
       "# RESTore STAte bad.sst \n !! ERROR restore state (net) NOT COMPLETED ? \n"},
      {"cut inside the pins", f.substr(0, 36 + 6 + 1),
       "# RESTore STAte bad.sst \n !! ERROR restore state (pin) NOT COMPLETED ? \n"},
      {"a time with no room for a run", with_time(INT32_MAX - 2),
       "# RESTore STAte bad.sst \n !! ERROR INVALID file state \n"},
      {"the last time there is", with_time(INT32_MAX),
       "# RESTore STAte bad.sst \n !! ERROR INVALID file state \n"},
      {"a negative time", with_time(-100),
       "# RESTore STAte bad.sst \n !! ERROR INVALID file state \n"},
      {"a net byte that is no state", with_byte(36 + 3, 20),
       "# RESTore STAte bad.sst \n !! ERROR INVALID file state \n"},
      {"a pin byte that is no state", with_byte(36 + 6 + 2, char(0xff)),
       "# RESTore STAte bad.sst \n !! ERROR INVALID file state \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dkt::load(dir_.path());
    dkt::force("/a", "0S", 0);
    ASSERT_TRUE(dkt::run(5));
    dkt::force("/a", "1S", 7);
    const int events = pending();
    const std::string y = dkt::state_of("/y"), a = dkt::state_of("/a");
    write_file(dir_.file("bad.sst"), c.bytes);
    EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte bad.sst"), c.said);
    EXPECT_EQ(dk_ext.start_time, 0);
    EXPECT_EQ(dk_ext.cur_time, 5);
    EXPECT_EQ(dk_ext.end_time, 5);
    EXPECT_EQ(pending(), events);
    EXPECT_EQ(dkt::state_of("/y"), y);
    EXPECT_EQ(dkt::state_of("/a"), a);
  }
  // The latest time that still leaves room for the design's delays.
  dkt::load(dir_.path());
  const INTEGER32 last = INT32_MAX - std::max<INTEGER32>(dk_max_delay, 1);
  write_file(dir_.file("late.sst"), with_time(last));
  EXPECT_EQ(run(dk_restore_state_cmd, "REStore STAte late.sst"), " RESTore STAte late.sst \n");
  EXPECT_EQ(dk_ext.cur_time, last);
}

// RUN with an end not later than the start runs nothing; an end past the
// last 32-bit time wraps round and is not later either.
TEST_F(LuspCmd, RunEndNotLaterThanTheStart) {
  design();
  force_and_run(100);
  struct Case {
    const char* line;
    const char* echo;
    const char* end;
  };
  const Case cases[] = {{"RUN 50 Abs", "# RUN \"50\" \"Abs\" ", "50.000"},
                        {"RUN 0", "# RUN \"0\" ", "100.000"},
                        {"RUN 0 Current", "# RUN \"0\" \"Current\" ", "100.000"}};
  for (const Case& c : cases) {
    EXPECT_EQ(run(dk_run_cmd, c.line),
              std::string(c.echo) +
                  "\n# !! Warning :  end_time <= start_time , so NO action  ? \n"
                  "# start_time : 100.000\n# end_time : " +
                  c.end + "\n")
        << c.line;
    EXPECT_EQ(dk_ext.cur_time, 100);
    EXPECT_EQ(dk_ext.end_time, 100);
  }
  dk_ext.cur_time = dk_ext.end_time = INT32_MAX - 10;
  const std::string past = run(dk_run_cmd, "RUN 100");
  EXPECT_EQ(past.find("# RUN \"100\" \n# !! Warning :  end_time <= start_time"), 0u) << past;
  EXPECT_EQ(dk_ext.cur_time, INT32_MAX - 10);
  EXPECT_EQ(dk_ext.end_time, INT32_MAX - 10);
}

// A design whose instance's timing index has no delay choice (no choice on
// the command line, no TIMing INDex): every command that would simulate is
// refused with its own echo first, then the reason.
TEST_F(LuspCmd, RunsRefusedForATimingIndexWithoutAChoiceEchoFirst) {
  b_ = std::make_unique<dkt::flat_builder>(1.0f);
  const INTEGER32 a = b().net("/a"), y = b().net("/y");
  b().inst("AND", "/g5", {in("A", a, 1, 1), out("Y", y, 1, 1)}, 5);
  load();
  dkt::force("/a", "1S", 10);
  const std::string why =
      "# !! No delay choice for timing index 5 : use TIMing INDex \n#    instance : \"/g5\" \n";
  EXPECT_EQ(run(dk_run_cmd, "RUN 100"), "# RUN 100 \n" + why);
  EXPECT_EQ(dk_ext.end_time, 0);
  dk_ext.end_time = 100;
  EXPECT_EQ(run(dk_update_cmd, "UPDate List"), "# UPDAte List \n" + why);
  run(dk_history_cmd, "HISTory 30");
  EXPECT_EQ(run(dk_regenerate_cmd, "REGENerate"), "# REGENerate \n" + why);
  EXPECT_EQ(dkt::state_of("/y"), "iU");
  EXPECT_EQ(run(dk_timing_index_cmd, "TIMing INDex 5 TYp"), " TIMing INDex 5 TYp \n");
  dk_ext.end_time = 0;
  EXPECT_EQ(run(dk_run_cmd, "RUN 100"),
            "#  RUN -> time_start: 0.0 ->time_end: 100.000\n RUN 100 \n");
  EXPECT_EQ(dkt::state_of("/y"), "1S");
}

TEST_F(LuspCmd, RunControlFromZero) {
  design();
  run(dk_list_cmd, "LISt Bin /y");
  force_and_run(100);
  const std::string before = dkt::history("/y");
  EXPECT_EQ(run(dk_history_cmd, "HISTory 30"), " HISTory 30 \n");
  EXPECT_EQ(run(dk_regenerate_cmd, "REGENerate x"),
            "#  REGENerate -> time_start: 70.000 ->time_end: 100.000\n REGENerate x \n");
  EXPECT_EQ(dk_ext.trace_cur_time, 70);
  EXPECT_EQ(dk_ext.trace_scale, 1);
  EXPECT_EQ(dkt::history("/y"), before);
  run(dk_history_cmd, "HISTory 30 Abs");
  run(dk_regenerate_cmd, "REGENerate");
  EXPECT_EQ(dk_ext.trace_scale, 3);
  run(dk_history_cmd, "HISTory 200 Abs");
  EXPECT_EQ(run(dk_regenerate_cmd, "REGENerate"),
            "# REGENerate \n# !! Error : invalid Start_time  and End_time ? \n"
            "#  REGENerate -> time_start: 200.000 ->time_end: 100.000\n");
  EXPECT_EQ(run(dk_update_cmd, "UPDate Trace"),
            "#  UPDAte -> time_start: 0.0 ->time_end: 100.000\n UPDAte  Trace \n");
  EXPECT_FALSE(dk_ext.list_or_trace);
  EXPECT_EQ(dkt::history("/y"), before);
  EXPECT_EQ(run(dk_reset_sim_time_cmd, "RESet SIM TIMe"), " RESet SIM TIMe \n");
  EXPECT_EQ(dk_ext.cur_time, 0);
  EXPECT_EQ(dk_ext.end_time, 0);
}

// The context sheet: one net drawn from a vertex at (50000, 50000) to the
// pin of an instance U1 (its pin A at (95000, 50000)), shown at level 1 of
// the CONTEXT page; the flat design holds that net as /N_<net id> and U1's
// pin A with RISE (8, 10, 14).
class LuspContext : public LuspCmd {
 protected:
  void sheet_and_design() {
    tmdesign::fresh_toolkit(1);
    s_ = tmdesign::build_sheet();
    auto* seg = tmdesign::rec_of<tm_object_segment_rec_t>(s_.seg);
    seg->vertex1 = s_.vertex;
    seg->vertex2 = s_.inst_ppf;
    tmdesign::rec_of<tm_object_vertex_rec_t>(s_.vertex)->net = s_.net;
    tmdesign::rec_of<tm_object_pinpropfam_rec_t>(s_.inst_ppf)->net = s_.net;
    tmdesign::reopen(s_.inst_bpf);
    inst_prop_ = tmdesign::add_prop("INST", "U1");
    tmdesign::close_obj(s_.inst_bpf);
    tmdesign::reopen(s_.sym_pin);
    tmdesign::add_prop("PIN", "A");
    tmdesign::close_obj(s_.sym_pin);
    tm_set_page_dim(1, {300000, 200000}, status);
    tmdesign::reopen(s_.main);  // a sheet has a frame family, here empty
    tmdesign::close_obj(tmdesign::make_open(tm_type_frame_family, {0, 0}, tm_frame_family));
    tmdesign::close_obj(s_.main);
    b_ = std::make_unique<dkt::flat_builder>(1.0f);
    const INTEGER32 n = b().net("/N_" + std::to_string(s_.net)), m = b().net("/m");
    dkt::pin_spec pa = in("A", n);
    pa.rise = {8, 10, 14};
    pa.fall = {7, 10, 13};
    b().inst("AND", "/U1", {pa, in("B", m, 1, 1), out("Y", m, 1, 1)});
    load();
    // The flattener keeps the sheet net's id in its flat net.
    tm_string_record_t w = tmdesign::rec("/N_" + std::to_string(s_.net));
    fu_net_record_t* flat = nullptr;
    ASSERT_NE(dk_find_net(&w, &flat), 0);
    flat->object_id = s_.net;
    const std::string d = dir_.path();
    const char* argv[] = {"lusp", d.c_str(), "TYp"};
    tm_store_arg(3, argv);
    tm_vext.file_id_context = 1;
    tm_vext.numpage = 1;
    dk_ext.file_level_cur = 1;
    dk_ext.arrayof_file[0].file_index = 1;
  }
  void select(INTEGER16 id, bool on = true) { tm_set_object_selected(1, id, on, status); }
  std::string id(INTEGER16 v) { return std::to_string(v); }
  tmdesign::Sheet s_{};
  INTEGER16 inst_prop_ = 0;
};

TEST_F(LuspContext, PickingProbesListsAndTraces) {
  sheet_and_design();
  INTEGER16 net = 0, at = 0;
  bool found = false;
  STATUS_T st = {};
  // A vertex first, then an instance pin; one unit off gives nothing.
  dk_find_verpin_at_pt1(1, 50000, 50000, &net, &at, &found, &st);
  EXPECT_TRUE(found);
  EXPECT_EQ(net, s_.net);
  EXPECT_EQ(at, s_.vertex);
  dk_find_verpin_at_pt1(1, 95000, 50000, &net, &at, &found, &st);
  EXPECT_EQ(at, s_.inst_ppf);
  dk_find_verpin_at_pt1(1, 95001, 50000, &net, &at, &found, &st);
  EXPECT_FALSE(found);

  EXPECT_EQ(run(dk_probe_cmd, "PROBe p1 0.95 0.50"), " PROBe p1 0.95 0.50 \n");
  const auto* label = tmdesign::rec_of<tm_object_net_rec_t>(s_.net)->ptrto_probe;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->vertex, s_.inst_ppf);
  EXPECT_EQ(tmdesign::text(label->name), "p1");
  ASSERT_NE(dk_ext.last_probe_signal, nullptr);
  EXPECT_EQ(fu_text(dk_ext.last_probe_signal->net->sim_path), "/N_" + id(s_.net));
  // The cursor point (rounded to the grid) on the vertex.
  tm_vext.obj_pos = {50100, 49900};
  EXPECT_EQ(run(dk_probe_cmd, "PROBe p2"), " PROBe p2 \n");
  EXPECT_EQ(tmdesign::text(tmdesign::rec_of<tm_object_net_rec_t>(s_.net)->ptrto_probe->name), "p2");
  EXPECT_EQ(run(dk_probe_cmd, "PROBe p3 0.70 0.50"),
            "# PROBe p3 0.70 0.50 \n# !! Error :  No Vertex Found at point ? \n");
  EXPECT_EQ(run(dk_probe_cmd, "PROBe p3 x 0.50"),
            "# PROBe p3 0.0 0.50 \n# !! Error : Invalid point (outside of page ...)  ? \n");
  EXPECT_EQ(run(dk_status_probe_cmd, "STAtus PRObe p1").find("# Net id         : \"N_1\" "),
            std::string::npos);
  // FORGet P takes the label away with the entry.
  EXPECT_EQ(run(dk_forget_cmd, "FORGet P p2"), " FORGet P p2 \n");
  EXPECT_EQ(tmdesign::rec_of<tm_object_net_rec_t>(s_.net)->ptrto_probe, nullptr);

  // After a run, a net listed by its probe, or picked, has recorded nothing
  // before: its history starts at time 0 with iU.
  const std::string flat = "/N_" + id(s_.net);
  dkt::force(flat, "1S", 0);
  ASSERT_TRUE(dkt::run(10));
  EXPECT_EQ(run(dk_list_cmd, "LISt Bin p1"), " LIST Bin p1 \n");
  EXPECT_EQ(dkt::history(flat), "0:iU");
  run(dk_forget_cmd, "FORGet L *");
  // LISt and TRACe pick the net under the cursor, by the flat net's name.
  EXPECT_EQ(run(dk_list_cmd, "LISt Hex"), " LIST Hex N_" + id(s_.net) + " \n");
  ASSERT_NE(dk_ext.list_signal, nullptr);
  EXPECT_EQ(dk_ext.list_signal->base_number, 0);
  EXPECT_EQ(dkt::history(flat), "0:iU");
  EXPECT_EQ(run(dk_trace_cmd, "TRACe"), " TRACe N_" + id(s_.net) + " \n");
  // The level's sheet must be the one shown, the page the CONTEXT page.
  dk_ext.arrayof_file[0].file_index = 2;
  EXPECT_EQ(run(dk_trace_cmd, "TRACe"), "# TRACe \n# !! Error :  No sheet VALID for TRACe ? \n");
  dk_ext.file_level_cur = 0;
  EXPECT_EQ(run(dk_list_cmd, "LISt Bin"),
            "# LIST Bin \n# !! Error :  No level sheet VALID for LIST ? \n");
  tm_vext.numpage = 0;
  EXPECT_EQ(run(dk_probe_cmd, "PROBe p4"), "# PROBe p4 \n# !! Error :  Invalid window ? \n");
  tm_vext.file_id_context = 0;
  EXPECT_EQ(run(dk_probe_cmd, "PROBe p4 1 1"),
            "# PROBe p4 1 1 \n# !! Error :  No sheet in Context window ? \n");
}

// A slot outside 1..32 and a vertex whose net is deleted are broken data:
// the picking ends the program through the fatal status path.
TEST_F(LuspContext, PickingOnBrokenDataIsFatal) {
  sheet_and_design();
  INTEGER16 net = 0, at = 0;
  bool found = false;
  STATUS_T st = {};
  // The status line goes to standard output, here joined to the checked one.
  const auto fatal = [](INTEGER16 code) {
    return "error in tm_package  code : " + std::to_string(code) + "\n";
  };
  for (tm_file_index_t slot : {tm_file_index_t{0}, tm_file_index_t{33}})
    EXPECT_EXIT(
        {
          dup2(2, 1);
          dk_find_verpin_at_pt1(slot, 50000, 50000, &net, &at, &found, &st);
          _exit(0);
        },
        testing::KilledBySignal(SIGABRT), fatal(tm_code_file_id_invalid))
        << static_cast<int>(slot);
  tmdesign::rec_of<tm_object_net_rec_t>(s_.net)->gene.status |= tm_status_deleted;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        dk_find_verpin_at_pt1(1, 50000, 50000, &net, &at, &found, &st);
        _exit(0);
      },
      testing::KilledBySignal(SIGABRT), fatal(tm_code_object_id_invalid));
  // Off the vertex and the pin the deleted net is never looked at.
  dk_find_verpin_at_pt1(1, 95001, 50000, &net, &at, &found, &st);
  EXPECT_FALSE(found);
}

TEST_F(LuspContext, StatusOfTheSelection) {
  sheet_and_design();
  const std::string n = id(s_.net);
  EXPECT_EQ(run(dk_status_net_cmd, "STAtus NET"),
            "# STAtus NET \n# !! Error : No NET selected ? \n");
  EXPECT_EQ(run(dk_status_prop_cmd, "STAtus PROperty"),
            "# Status of Fixed properties ONLY if selected after SMASH \n"
            "# STAtus PROperty \n# !! Warning : Nothing Valid Selected  ? \n");
  select(s_.inst_ppf);
  EXPECT_EQ(run(dk_status_net_cmd, "STAtus NET x"),
            "#  OBJect : Handle = " + n + " ;  type = NET  \n# SEGMENT: " + id(s_.seg) +
                " ;  VERTEX2_P: " + id(s_.inst_ppf) + " ; \n# Net_sim_path: \"/N_" + n +
                "\" \n STAtus NET \n");
  select(s_.vertex);
  EXPECT_NE(
      run(dk_status_net_cmd, "STAtus NET").find(" VERTEX1  : " + id(s_.vertex) + " ;  VERTEX2_P: "),
      std::string::npos);
  // The selected pin of an unselected instance: the instance lines, the
  // pin and its delays.
  EXPECT_EQ(run(dk_status_object_cmd, "STAtus OBJect"),
            "# STAtus OBJect \n# Current_sim_path: \"/\" \n"
            "#  OBJect : Handle = " +
                id(s_.inst) +
                " ;  type = INSTANCE  \n"
                "#  OBJect : Handle = " +
                id(s_.symbol) +
                " ;  type = SYMBOL  \n"
                "# path = \"/lib/and2/symbol.tm_12\" \n"
                "#  OBJect : Handle = " +
                id(s_.inst_ppf) +
                " ;  type = PIN (of instance) \n"
                "#    \"RISE\" = 8.00 10.00 14.00 \n#    \"FALL\" = 7.00 10.00 13.00 \n"
                " STAtus OBJect \n");
  select(s_.inst_ppf, false);
  select(s_.vertex, false);
  select(s_.net);
  EXPECT_EQ(run(dk_status_object_cmd, "STAtus OBJect"),
            "# STAtus OBJect \n# Current_sim_path: \"/\" \n# Net_sim_path: \"/N_" + n +
                "\" \n#  OBJect : Handle = " + n + " ;  type = NET  \n STAtus OBJect \n");
  // A handle: the object and its fathers of the listed kinds.
  const std::string seg = run(dk_status_object_cmd, "STAtus OBJect " + id(s_.seg));
  EXPECT_NE(seg.find("#  OBJect : Handle = " + id(s_.seg) + " ;  type = "), std::string::npos);
  EXPECT_NE(seg.find("#  OBJect : Handle = " + n + " ;  type = "), std::string::npos) << seg;
  EXPECT_NE(seg.find(" STAtus OBJect " + id(s_.seg) + " \n"), std::string::npos);
  EXPECT_NE(run(dk_status_object_cmd, "STAtus OBJect 1x2")
                .find("# !! Error :  3rd  parameter incorrect ( object handle Invalid ) ? "),
            std::string::npos);
  EXPECT_NE(run(dk_status_object_cmd, "STAtus OBJect 12a4")
                .find("# !! Error :  3rd  parameter incorrect ? "),
            std::string::npos);
  select(inst_prop_);
  EXPECT_EQ(run(dk_status_prop_cmd, "STAtus PROperty"),
            "# I_" + id(s_.inst) + " INSTANCE : \"/lib/and2/symbol.tm_12\" \n# I_" + id(s_.inst) +
                " I_BODY " +
                "NOFixed   Visible \"INST\"  \"U1\" \n"
                "# Status of Fixed properties ONLY if selected after SMASH \n STAtus PROperty \n");
  tm_vext.file_id_context = 0;
  EXPECT_EQ(run(dk_status_object_cmd, "STAtus OBJect"),
            "# STAtus OBJect \n# !! No Sheet available in Context Window ?  \n");
}

// Completion of the setting commands: each row puts its text into the
// command entry (and the journal); an unknown one shows the two lines and
// leaves the text alone. No sheet is shown on the CONTEXT page.
TEST_F(LuspCmd, CompletionOfTheSettings) {
  design();
  dk_ext.spike_model = 3;
  dk_ext.list_period = -1;
  dk_ext.spike_min = -1;
  dk_ext.spike_on = false;
  dk_ext.trace_period = -2;
  struct completion {
    const char* typed;
    const char* completed;  // the record afterwards
    const char* shown;
  };
  const std::vector<completion> cases = {
      {"SPI MOD?", " SPIke MODel Pessimistic ", " SPIke MODel Pessimistic \n"},
      {"gri?", " GRId ON ", " GRId ON \n"},
      {"GRI ?", " GRId ON ", " GRId ON \n"},
      {"GRI ST?", " GRId STep 0.0 ", " GRId STep 0.0 \n"},
      {"TIM COE?", " TIMing COEfficient 1.00 1.00 1.00 1.00 ",
       " TIMing COEfficient 1.00 1.00 1.00 1.00 \n"},
      {"CLO PER?", " CLOck PERiod *** ", " CLOck PERiod *** \n"},
      {"PER LIS?", " PERiod LISt *** ", " PERiod LISt *** \n"},
      {"SCA TRA TIM?", " SCAle TRAce TIMe 1000.000 ", " SCAle TRAce TIMe 1000.000 \n"},
      {"SCA TRA?", "SCA TRA?",
       "#  !! Unknown Command or not implemented for expand  ?? \n# cmd :  \"SCA TRA?\"\n"},
      {"SCA USE X?", "SCA USE X?",
       "#  !! Unknown Command or not implemented for expand  ?? \n# cmd :  \"SCA USE X?\"\n"},
      {"XYZ?", "XYZ?",
       "#  !! Unknown Command or not implemented for expand  ?? \n# cmd :  \"XYZ?\"\n"},
      {"SPI MIN?", " SPIke MIN *** ", " SPIke MIN *** \n"},
      {"SPI CHE?", " SPIke CHEck OFF ", " SPIke CHEck OFF \n"},
      {"PER TRA?", " PERiod TRAce *** ", " PERiod TRAce *** \n"},
  };
  for (const completion& c : cases) {
    SCOPED_TRACE(c.typed);
    tm_string_record_t line = {};
    tm_copy_const(c.typed, &line);
    dkt::take_messages();
    dk_expand_cmd(&line);
    EXPECT_EQ(std::string(line.char_, line.len), c.completed);
    EXPECT_EQ(dkt::take_messages(), c.shown);
  }
}

// The grid rows complete from the sheet shown on the CONTEXT page.
TEST_F(LuspContext, CompletionReadsTheShownSheetsGrid) {
  sheet_and_design();
  tm_set_grid_step(1, 250000, status);
  tm_set_grid_state(1, false, status);
  for (const auto& [typed, completed] : std::vector<std::pair<const char*, const char*>>{
           {"GRI ST?", " GRId STep 2.50 "}, {"GRI?", " GRId OFF "}}) {
    tm_string_record_t line = {};
    tm_copy_const(typed, &line);
    dk_expand_cmd(&line);
    EXPECT_EQ(std::string(line.char_, line.len), completed);
  }
  tm_vext.file_id_context = 0;
}

}  // namespace
