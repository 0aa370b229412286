// Structural checks of a sheet (passing, and failing with their exact log
// lines and status) and the bus checks (the case table with the history
// lines, counts, bus fields of the net and mapping fields of the pins).
#include <cstdarg>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tm_sheet_test_util.h"

using namespace tmsheet;

namespace {

// Declared apart from its definition because GCC does not accept the attribute on a definition. It
// lets the compiler check the arguments, from the second on, against the format string in the
// first.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  // Text beyond 511 characters is cut off by vsnprintf, so an expected line longer than that would
  // not match. The return copies the buffer into a string before the array goes out of scope.
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The fixture for the structural checks, and the base of the bus tests. Each SetUp saves a
// complete sheet in the temporary directory and keeps the ids of its objects in s. Tests then
// damage single records in memory and run a check on slot 1.
class Checks : public ::testing::Test {
 protected:
  void SetUp() override { s = saved_sheet(dir.path()); }
  // Sets the deleted mark and does nothing about objects that refer to this one, which is what
  // several cases below rely on to get dangling references.
  void del(INTEGER16 id) { tm_set_object_deleted(1, id, true, &st); }
  testsupport::TempDir dir{"tm-checks"};
  Ids s{};
  STATUS_T st{};
};

TEST_F(Checks, ASoundSheetPassesWithItsStartAndEndLines) {
  const std::string log = dir.file("check.log");
  tm_vext.debugfile = fopen(log.c_str(), "w");
  kv_check_all_object(1, &st);
  // A deleted net whose children are broken is not examined.
  del(s.n2);
  obj(s.n2_seg1)->object_type = tm_type_pin;
  // Both pins were on N2, and a live pin on a deleted net is fatal, as a case further down shows.
  // Moving them to N1 leaves the broken segment type as the only damage, and that must go
  // unnoticed because its net is deleted.
  for (INTEGER16 p : {s.i1_ppf2, s.i2_ppf2}) rec_of<tm_object_pinpropfam_rec_t>(p)->net = s.n1;
  kv_check_all_object(1, &st);
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  const std::string once =
      " KV_CHECK_ALL_OBJECT : START : file_index : 1\n KV_CHECK_ALL_OBJECT  : END :  \n";
  // The log stays open over both runs, so two pairs of lines, with nothing between them, prove
  // that neither run reported anything.
  EXPECT_EQ(testsupport::read_file(log), once + once);
  EXPECT_EQ(st.all, 0);
}

TEST_F(Checks, AnEmptySheetPasses) {
  empty_toolkit();
  testsupport::TempDir other("tm-checks-empty");
  open_dir(other.path());
  Builder b;
  INTEGER16 main = b.open(tm_type_main, tm_main);
  // The smallest sheet that passes: a main object holding the four families, all childless. Every
  // family is closed before the next is opened, so they become children of main and not of each
  // other, and main is closed last.
  for (auto [type, ctor] : std::vector<std::pair<INTEGER16, void (*)(INTEGER16*, STATUS_T*)>>{
           {tm_type_symbol_family, tm_symbol_family},
           {tm_type_frame_family, tm_frame_family},
           {tm_type_instance_family, tm_instance_family},
           {tm_type_net_family, tm_net_family}})
    b.close(b.open(type, ctor));
  b.close(main);
  kv_check_all_object(1, &st);
  EXPECT_EQ(st.all, 0);
}

TEST_F(Checks, EachBrokenRuleIsFatalWithItsLines) {
  // The log shows the symbol's path with its quotation marks, so they are part of the expected
  // text.
  const std::string path = "\"/lib/and2/symbol.tm_3\"";
  // mutate breaks a single rule, code is the status in the fatal message, and lines are log lines
  // that must follow one another directly. In these cases a wrong object type mostly gives 48, and
  // a missing, deleted or out-of-range reference 43.
  struct Case {
    const char* what;
    std::function<void()> mutate;
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {"frame graphics holds a vertex",
       [&] { obj(s.frame_rect)->object_type = tm_type_vertex_2d; },
       48,
       {fmt(" KV_CHECK_ONE_FRAME :  GRAPHIC_child : type : %15s  child :%d\n", "vertex_2d",
            s.frame_rect)}},
      {"frame property family holds a tag",
       [&] { obj(s.frame_prop)->object_type = tm_type_tag; },
       48,
       {fmt(" KV_CHECK_ONE_FRAME :  PROPERTY_child : type : %15s  prop_id :%d\n", "tag",
            s.frame_prop)}},
      {"net property family holds a live segment",
       [&] { obj(s.n1_name)->object_type = tm_type_segment; },
       48,
       {fmt(" KV_CHECK_ONE_NET :  PROPERTY_child : type : %15s  prop_id :%d\n", "segment",
            s.n1_name)}},
      {"segment ends on a symbol pin",
       [&] { rec_of<tm_object_segment_rec_t>(s.n1_seg1)->vertex2 = s.pin1; },
       48,
       {fmt(" KV_CHECK_ONE_NET :  GRAPHIC_segment_vertex2 : type : %15s   vertex2_id   :%d\n",
            "pin", s.pin1)}},
      {"segment end deleted",
       [&] { del(s.v2); },
       43,
       {fmt(" KV_CHECK_ONE_NET : deleted:  vertex2_id   %d\n", s.v2)}},
      {"segment end out of range",
       [&] { rec_of<tm_object_segment_rec_t>(s.n1_seg2)->vertex1 = 0; },
       43,
       {" KV_CHECK_ONE_NET :  vertex1_id <  0\n"}},
      {"net without graphics",
       [&] { obj(s.n2_gr)->object_type = tm_type_property_family; },
       48,
       {fmt(" KV_CHECK_ONE_NET : graphics_id   : type : %15s graphics_id   : %d\n",
            "property_family", s.n2_pf)}},
      {"pin without a net",
       [&] { rec_of<tm_object_pinpropfam_rec_t>(s.i2_ppf1)->net = 0; },
       43,
       {fmt(" KV_CHECK_ONE_INST : obj_inst_id :  %d    symbol_id : %d  pinpropfam_id : %d   %s \n",
            s.i2, s.symbol, s.i2_ppf1, path.c_str()),
        " KV_CHECK_ONE_INST : net_id  0\n"}},
      {"pin on a deleted net",
       [&] { del(s.n2); },
       43,
       {fmt(" KV_CHECK_ONE_INST : deleted : net_id : %d\n", s.n2)}},
      {"symbol body deleted",
       [&] { del(s.body); },
       43,
       {fmt(" KV_CHECK_ONE_INST : obj_inst_id :  %d body deleted    : %d   %s \n", s.i1, s.symbol,
            path.c_str()),
        fmt(" KV_CHECK_ONE_INST : deleted: body_id %d\n", s.body)}},
      {"instance not on its symbol's chain",
       [&] { rec_of<tm_object_instance_rec_t>(s.i1)->following_inst = 0; },
       48,
       {fmt(" KV_CHECK_ONE_INST : obj_inst_id :  %d  NOT FOUND  FROM symbol_id LIST  : %d   %s \n",
            s.i2, s.symbol, path.c_str())}},
      {"body property of the wrong type",
       [&] { obj(s.i2_ref)->object_type = tm_type_tag; },
       48,
       {fmt(" KV_CHECK_ONE_INST :  BODPROPFAM_child : type : %15s  prop_id :%d\n", "tag",
            s.i2_ref)}},
      {"initial instance pin property of the wrong type",
       [&] { obj(s.init_ref)->object_type = tm_type_tag; },
       48,
       {fmt(" KV_CHECK_ONE_INST_INIT :  BODPROPFAM_child : type : %15s  prop_id :%d\n", "tag",
            s.init_ref)}},
      {"initial instance with a following instance",
       [&] { rec_of<tm_object_instance_rec_t>(s.init)->following_inst = s.i1; },
       43,
       {fmt(" KV_CHECK_ALL_INST : symbol_id : %d   %s \n", s.symbol, path.c_str()),
        fmt(" KV_CHECK_ALL_INST : first_inst_from_symbol  : %d   : last_inst_from_symbol  : %d   "
            "following_inst <> 0 :%d\n",
            s.i1, s.i2, s.i1),
        " KV_CHECK_ALL_INST : first_inst_from_list   : 0   : last_inst_from_list  : 0\n"}},
      {"backward chain ends elsewhere",
       [&] { rec_of<tm_object_instance_rec_t>(s.init)->previous_inst = s.i1; },
       43,
       {fmt(" KV_CHECK_ALL_INST : first_inst_from_symbol  : %d   : last_inst_from_symbol  : %d\n",
            s.i1, s.i2),
        fmt(" KV_CHECK_ALL_INST : first_inst_from_list   : %d   : last_inst_from_list  : %d\n",
            s.i1, s.i1)}},
  };
  // The sheet is not rebuilt between cases. The mutation is therefore made inside die, together
  // with the check, so that its damage ends with that case and does not reach the next one.
  for (Case& c : cases) {
    Death d = die([&] {
      c.mutate();
      STATUS_T x{};
      kv_check_all_object(1, &x);
    });
    EXPECT_NE(d.out.find(fatal(c.code)), std::string::npos) << c.what << "\n" << d.out;
    std::string want;
    for (const std::string& l : c.lines) want += l;
    // The lines are joined and searched for as one piece, so other log text may come before or
    // after them but not in between.
    EXPECT_NE(d.log.find(want), std::string::npos) << c.what << "\n" << d.log;
  }
}

// ---- Bus checks ----

std::vector<std::string> history_lines;

// Adds to the saved sheet a record of the history lines and short text forms of the results. A
// test changes property values or segment ends, calls check(), and compares the history, nb_error,
// ok, bus() for the net and pin_map() for the pins.
class Bus : public Checks {
 protected:
  void SetUp() override {
    Checks::SetUp();
    history_lines.clear();
    tm_history_hook = [](const tm_string_record_t* line) {
      history_lines.push_back(tmtest::text(*line));
    };
  }
  // The hook is global to the toolkit, so it is removed to keep later tests from adding to
  // history_lines.
  void TearDown() override { tm_history_hook = nullptr; }

  // Writes straight into the record, past the constructors and the undo list, so a later undo
  // won't bring the old value back.
  void set_value(INTEGER16 prop, const std::string& value) {
    rec_of<tm_object_property_rec_t>(prop)->nvalue = tmtest::value_rec(value);
  }
  // Adds a property under a holder (a property family, pin or pin property family).
  INTEGER16 add_prop(INTEGER16 holder, const std::string& name, const std::string& value) {
    reopen(holder);
    Builder b;
    INTEGER16 id = b.prop(name, value);
    close_obj(holder);
    return id;
  }
  // N2 no longer touches the instance: its first segment joins two vertices.
  void detach_n2() { rec_of<tm_object_segment_rec_t>(s.n2_seg1)->vertex1 = s.v4; }
  tm_object_net_rec_t* net(INTEGER16 id) { return rec_of<tm_object_net_rec_t>(id); }
  tm_object_pinpropfam_rec_t* pin(INTEGER16 id) { return rec_of<tm_object_pinpropfam_rec_t>(id); }
  // Gives pin_start, pin_end and pin_net_start in that order. A one-bit pin has an end of 0: B[7]
  // on its own is read as "7,0".
  std::string pin_map(INTEGER16 id) {
    return std::to_string(pin(id)->pin_start) + "," + std::to_string(pin(id)->pin_end) + "," +
           std::to_string(pin(id)->pin_net_start);
  }
  std::string bus(INTEGER16 id) {
    return std::string(net(id)->is_bus ? "bus " : "wire ") + std::to_string(net(id)->bus_start) +
           ".." + std::to_string(net(id)->bus_end);
  }
  void check(INTEGER16 id) {
    tm_vext.cur_file = 1;
    kv_check_bus_net(1, id, &nb_error, &ok);
  }
  // Starts at a value no passing case expects, so a count of 0 must come from the check itself.
  INTEGER16 nb_error = -1;
  bool ok = false;
};

TEST_F(Bus, CaseTable) {
  // setup changes the fresh sheet and returns the net to check, and more looks at the pins or at
  // selection marks afterwards. The lambdas capture by reference and so read s when they run, but
  // the lines are formatted when the table is built.
  struct Case {
    const char* what;
    std::function<INTEGER16()> setup;  // returns the net to check
    std::vector<std::string> lines;
    INTEGER16 errors;
    bool net_ok;
    std::string bus;
    std::function<void()> more;  // further expectations
  } cases[] = {
      {"named net and a pin inside it",
       [&] { return s.n1; },
       {},
       0,
       true,
       "bus 0..3",
       [&] { EXPECT_EQ(pin_map(s.i1_ppf1), "0,3,0"); }},
      {"unnamed net of one one-bit pin",
       [&] { return s.n2; },
       {},
       0,
       true,
       "bus 7..7",
       [&] { EXPECT_EQ(pin_map(s.i1_ppf2), "7,0,-7"); }},
      {"unnamed net over two pins",
       [&] {
         // The net now touches A[2:5] and B[7], so its range runs from the lowest bit, 2, to the
         // highest, 7. Both pins get the same net start of -2.
         set_value(s.pin1_prop, "A[2:5]");
         rec_of<tm_object_segment_rec_t>(s.n2_seg2)->vertex2 = s.i1_ppf1;
         return s.n2;
       },
       {},
       0,
       true,
       "bus 2..7",
       [&] {
         EXPECT_EQ(pin_map(s.i1_ppf1), "2,5,-2");
         EXPECT_EQ(pin_map(s.i1_ppf2), "7,0,-2");
       }},
      {"parts of one bus in any case",
       [&] {
         // The names match without regard to case, so 0..7 and 8..15 join into one bus of 0..15.
         // Checking N1 also examines N2's pin, and against N2's own part: bit 7 is inside the
         // joined bus but outside 8..15, hence the error.
         set_value(s.n1_name, "DATA[0:7]");
         add_prop(s.n2_pf, "NET", "data[8:15]");
         return s.n1;
       },
       {"# !! Error : Invalid prop PIN on pin : \"B[7]\" ", "\"   PIN_START : 7 ",
        "# !! limits for BUS_START and  BUS_END : 8 <--> 15 "},
       1,
       false,
       "bus 0..15",
       [&] { EXPECT_EQ(pin_map(s.i1_ppf1), "0,3,0"); }},
      {"another root name takes no part",
       [&] {
         set_value(s.n1_name, "DATA[0:7]");
         // "DATAX" begins with "DATA" but is a different root, so N2 adds nothing to the range and
         // its pin is not examined.
         add_prop(s.n2_pf, "NET", "DATAX[8:15]");
         return s.n1;
       },
       {},
       0,
       true,
       "bus 0..7",
       nullptr},
      {"a second value read whole",
       [&] {
         set_value(s.n1_name, "DATA[0:9]");
         add_prop(s.n2_pf, "NET", "DATA[10:15]");
         // Without this the pin B[7] would be reported as outside 10..15, as in the case with
         // data[8:15], and the range would not be the only thing tested.
         detach_n2();
         return s.n1;
       },
       {},
       0,
       true,
       "bus 0..15",
       nullptr},
      {"a one-bit name never raises the maximum",
       [&] {
         set_value(s.n1_name, "DATA[0:7]");
         // A one-bit name is read with a start of 20 and an end of 0. The maximum is taken from
         // the ends, so it stays at 7.
         add_prop(s.n2_pf, "NET", "DATA[20]");
         detach_n2();
         return s.n1;
       },
       {},
       0,
       true,
       "bus 0..7",
       nullptr},
      {"invalid bus name",
       [&] {
         // The name is refused, the net stays a wire, and the property is marked as selected so
         // that the user can see which one is at fault.
         set_value(s.n1_name, "DATA[3");
         return s.n1;
       },
       {"# !! Error : Invalid NET Bus Name : \"DATA[3\" ",
        "# !!  Should be :ex: \"NAME[12:24]\" or \"NAME[12]\""},
       1,
       false,
       "wire 0..0",
       [&] { EXPECT_NE(obj(s.n1_name)->status & tm_status_selected, 0); }},
      {"unnamed net on a pin without PIN",
       [&] {
         // The net has no name, so its range can come only from the pins, and this one no longer
         // says its bits. The expected line holds an id taken before the loop calls SetUp again,
         // so it relies on every saved sheet having the same ids.
         del(s.pin2_prop);
         return s.n2;
       },
       {fmt("# !! Error : NO prop PIN  on : \"%d \"  ", s.i1_ppf2)},
       1,
       false,
       "wire 0..0",
       [&] { EXPECT_NE(obj(s.i1_ppf2)->status & tm_status_selected, 0); }},
      {"one bit other than 0 is no net range",
       [&] {
         // Read as start 5 and end 0, which is not a rising range, so the net is refused and
         // remains a wire.
         set_value(s.n1_name, "CLK[5]");
         return s.n1;
       },
       {"# !! Error : Invalid NET : \"CLK[5]\"   NET_START : 5   NET_END : 0 ",
        "# !! limits for NET_START and  NET_END : 0<->512 "},
       1,
       false,
       "wire 0..0",
       nullptr},
      {"pin with its own NET range",
       [&] {
         set_value(s.n1_name, "D[0:15]");
         set_value(s.pin1_prop, "P[0:3]");
         // A NET property on the pin says where its bits go: P[0:3] lies on bits 4 to 7 of the
         // net, so the third number of the map is 4 and not 0.
         add_prop(s.i1_ppf1, "NET", "D[4:7]");
         return s.n1;
       },
       {},
       0,
       true,
       "bus 0..15",
       [&] { EXPECT_EQ(pin_map(s.i1_ppf1), "0,3,4"); }},
      {"pin whose ranges differ in width",
       [&] {
         set_value(s.n1_name, "D[0:15]");
         // P[0:4] has five bits and D[4:7] four, so they can't be paired. The pin counts as an
         // error, yet the net still gets its own range of 0..15.
         set_value(s.pin1_prop, "P[0:4]");
         add_prop(s.i1_ppf1, "NET", "D[4:7]");
         return s.n1;
       },
       {"# !! Error : Invalid prop PIN on pin : \"P[0:4]\"  --> prop NET on pin : \"D[4:7]\" ",
        "\"   PIN_START : 0   PIN_END : 4 ", "# !! limits for BUS_START and  BUS_END : 0 <--> 15 ",
        "# !! limits for PIN_BUS_START and  BUS_END : 4 <--> 7 "},
       1,
       false,
       "bus 0..15",
       nullptr},
      {"one PIN bit beside the pin's own NET bit",
       [&] {
         set_value(s.n1_name, "D[0:7]");
         // The map takes bit 6 from the pin's NET property and not bit 2 from its PIN property.
         // This gives a warning, which is not counted as an error and leaves the net ok.
         set_value(s.pin1_prop, "Q[2]");
         add_prop(s.i1_ppf1, "NET", "D[6]");
         return s.n1;
       },
       {"# !! Warning : pin connected by prop NET on pin : \"Q[2]\"  --> prop NET on pin : "
        "\"D[6]\" "},
       0,
       true,
       "bus 0..7",
       [&] { EXPECT_EQ(pin_map(s.i1_ppf1), "6,0,0"); }},
  };
  for (Case& c : cases) {
    SetUp();  // a fresh copy of the sheet for every case
    const INTEGER16 id = c.setup();
    check(id);
    EXPECT_EQ(history_lines, c.lines) << c.what;
    EXPECT_EQ(nb_error, c.errors) << c.what;
    EXPECT_EQ(ok, c.net_ok) << c.what;
    EXPECT_EQ(bus(id), c.bus) << c.what;
    if (c.more) c.more();
  }
}

TEST_F(Bus, ChangesAreUndoableAndAnUnchangedNetRecordsNothing) {
  tm_undo_init(1);
  // Changes are recorded into the current step, so one must be open before the first check.
  tm_undo_define_new_step();
  check(s.n1);
  EXPECT_EQ(bus(s.n1), "bus 0..3");
  const tm_undo_objet_rec_t* last = tm_vext.ptrto_undo_cur;
  check(s.n1);
  // The second check finds the values already in place. An unmoved undo position shows that it
  // wrote no record, so repeated checks don't fill the undo list.
  EXPECT_EQ(tm_vext.ptrto_undo_cur, last);
  bool undone = false;
  tm_undo_restore_one_step(&undone);
  EXPECT_TRUE(undone);
  // One step back restores the state from before the first check, as the second check added
  // nothing.
  EXPECT_EQ(bus(s.n1), "wire 0..0");
}

TEST_F(Bus, AFullLengthValueIsReadNotRefused) {
  // 96 characters: the capacity of a value, stored by the constructors.
  const std::string name = "DATA[0:3]" + std::string(87, ' ');
  set_value(s.n1_name, name);
  check(s.n1);
  EXPECT_EQ(ok, true);
  EXPECT_EQ(bus(s.n1), "bus 0..3");
}

TEST_F(Bus, BrokenStructureIsFatal) {
  Death d = die([&] {
    // Done inside die so that the broken segment stays within this call. An end of 0 makes the bus
    // check stop with status 43 and not just count an error, because it is damage to the sheet and
    // not a naming mistake.
    rec_of<tm_object_segment_rec_t>(s.n2_seg2)->vertex2 = 0;
    INTEGER16 e;
    bool k;
    kv_check_bus_net(1, s.n2, &e, &k);
  });
  EXPECT_NE(d.out.find(fatal(43)), std::string::npos);
  EXPECT_NE(d.log.find("KV_CHECK_NET_BUS:3: vertex2 invalid : 0\n"), std::string::npos) << d.log;
}

}  // namespace
