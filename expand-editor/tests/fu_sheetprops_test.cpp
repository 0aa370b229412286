// Property values of sheet objects, on a sheet built in memory: where each
// lookup looks, which property wins, and the fatal reports of bad arguments.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fu_sheetprops.h"
#include "nl_testdesign.h"
#include "testsupport.h"

namespace {

using nltest::Prop;

// Runs the six property lookups through one function pointer type against a sheet that the fixture
// builds afresh for each test, and compares the found flag and the text they give back. The
// fixture leaves the object ids in a member, and the tests address symbols, pins, instances, nets
// and frames through it. One test covers the pass that turns the visible switches into status
// bits. Fatal cases run in a child process, whose printed output and debug log are read back from
// files.
tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  tm_copy_string(s.data(), static_cast<INTEGER32>(s.size()), &r);
  return r;
}

std::string text(const tm_string_record_t& r) {
  return std::string(r.char_, r.len);
}

using lookup_t = void (*)(tm_file_index_t, INTEGER16, tm_string_record_t, tm_string_record_t*,
                          bool*);

// What a lookup gave back, kept as a pair because a property can be found and still be empty:
// EMPTY gives {true, ""}, a missing name {false, ""}.
struct Answer {
  bool found;
  std::string value;
};

// Both outputs start out wrong on purpose. A lookup that returned without setting them would give
// {true, "junk"} and fail every row that expects {false, ""}.
Answer ask(lookup_t f, INTEGER16 id, const std::string& name, tm_file_index_t fi = 1) {
  tm_string_record_t v = rec("junk");
  bool found = true;
  f(fi, id, rec(name), &v, &found);
  return {found, text(v)};
}

// A sheet of one symbol (body DELAY=5, MODEL=and2, EMPTY=""), one instance
// that sets DELAY=7 and REF=U1 twice (U1 first), a pin property on the
// instance's first pin, a named net and a titled frame.
class FuSheetProps : public ::testing::Test {
 protected:
  void SetUp() override {
    nltest::fresh_toolkit();
    // The file is set up by hand as index 1, the index that ask uses by default.
    tm_vext.num_file_open = 1;
    tm_string_record_t path = rec("/tmp/fu-props/sheet.tm_1");
    STATUS_T st{};
    tm_file_create_new(&path, 1, &st);
    tm_vext.cur_file = 1;
    nltest::SheetSpec s;
    s.symbols.push_back({"/lib/and2/symbol.tm_1",
                         {{"DELAY", "5"}, {"MODEL", "and2"}, {"EMPTY", ""}},
                         {{{"PIN", "A"}, {"PINTYPE", "IN"}}, {{"PIN", "Y"}}}});
    // REF stands twice so that the order of the search shows, and DELAY repeats a name of the
    // symbol so that precedence shows.
    nltest::InstSpec i =
        nltest::inst(0, {{"REF", "U1"}, {"DELAY", "7"}, {"REF", "U2"}, {"GONE", "x"}}, {0, -1});
    // Only one list is given for two pins, so the second pin's property family has no NET to find.
    i.pin_props = {{{"NET", "clk"}}};
    s.insts.push_back(i);
    s.nets.push_back({{{"NET", "DATA"}}});
    s.frames.push_back({{{"TITLE", "top"}}});
    ids = nltest::build_sheet(s);
    // The instance's property GONE is deleted.
    tm_object_gene_rec_t* bpf = tm_object_at(1, ids.inst_bpfs[0], &st);
    // Walks the chain of properties from the family's first child until following is 0. GONE is
    // the last one listed in the spec, so a property added after it would be deleted in its place.
    INTEGER16 last = bpf->child1;
    while (tm_object_at(1, last, &st)->following != 0) last = tm_object_at(1, last, &st)->following;
    // Only the status bit changes. The record stays linked in the chain, so the lookup has to skip
    // it by its status.
    tm_object_at(1, last, &st)->status |= tm_status_deleted;
  }
  nltest::SheetIds ids;
};

// MODEL and EMPTY are set on the symbol alone, so the instance rows for them pass only if the
// lookup goes on from the instance to its symbol. REF, set on the instance alone, must not be
// found from the symbol.
TEST_F(FuSheetProps, EachLookupReadsItsHolder) {
  const INTEGER16 sym = ids.symbols[0], in = ids.insts[0];
  struct Case {
    lookup_t f;
    INTEGER16 id;
    const char* name;
    Answer want;
  } cases[] = {
      {fu_get_valueof_prop_symb, sym, "MODEL", {true, "and2"}},
      {fu_get_valueof_prop_symb, sym, "REF", {false, ""}},
      {fu_get_valueof_prop_inst, in, "DELAY", {true, "7"}},     // own value first
      {fu_get_valueof_prop_inst, in, "model", {true, "and2"}},  // the symbol's default, any case
      {fu_get_valueof_prop_inst, in, "REF", {true, "U1"}},      // the first of two
      {fu_get_valueof_prop_inst, in, "EMPTY", {true, ""}},      // found, empty
      {fu_get_valueof_prop_inst, in, "GONE", {false, ""}},      // deleted: never returned
      {fu_get_valueof_prop_inst, in, "NOWHERE", {false, ""}},
      {fu_get_valueof_prop_pin, ids.sym_pins[0][0], "pintype", {true, "IN"}},
      {fu_get_valueof_prop_pin, ids.sym_pins[0][1], "PINTYPE", {false, ""}},
      {fu_get_valueof_prop_pinpropfam, ids.inst_ppfs[0][0], "NET", {true, "clk"}},
      {fu_get_valueof_prop_pinpropfam, ids.inst_ppfs[0][1], "NET", {false, ""}},
      {fu_get_valueof_prop_net, ids.nets[0], "NET", {true, "DATA"}},
      {fu_get_valueof_prop_frame, ids.frames[0], "TITLE", {true, "top"}},
  };
  for (const Case& c : cases) {
    Answer a = ask(c.f, c.id, c.name);
    EXPECT_EQ(a.found, c.want.found) << c.name;
    EXPECT_EQ(a.value, c.want.value) << c.name;
  }
}

// The visibility pass after a load: every live property whose visible switch
// is off gets the invisible bit (symbol body and pins, instance body and
// pins, net, frame); one switched on and a deleted one are left alone.
TEST_F(FuSheetProps, VisibilityPassMarksWhatIsSwitchedOff) {
  STATUS_T st{};
  const INTEGER16 id_max = tm_header_id_max(1, &st);
  std::vector<INTEGER16> props;
  for (INTEGER16 id = 1; id <= id_max; ++id) {
    tm_object_gene_rec_t* g = tm_object_at(1, id, &st);
    // The cast below is valid only for property records. Status is not looked at here, so the
    // deleted GONE is collected too and its bit is checked at the end.
    if (g->object_type != tm_type_property_2d) continue;
    reinterpret_cast<tm_object_property_rec_t*>(g)->visible = false;
    props.push_back(id);
  }
  // Keeps the loop below from passing on too few records. The spec lists 13 properties: six on the
  // symbol and its pins, five on the instance, one on the net and one on the frame.
  ASSERT_GE(props.size(), 10u);
  // The property with the lowest id is switched on again, as the one live property the pass must
  // leave unmarked.
  const INTEGER16 on = props.front();
  reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(1, on, &st))->visible = true;
  fu_post_init_file_Index_cmd(1);
  for (INTEGER16 id : props) {
    const INTEGER16 bits = tm_object_at(1, id, &st)->status;
    const bool want = id != on && (bits & tm_status_deleted) == 0;
    EXPECT_EQ((bits & tm_status_unvisible) != 0, want) << id;
  }
}

struct Death {
  std::string out, log;
};

// Runs body in a child process that must end by SIGABRT, so what body changes in memory is not
// seen by the caller. Standard output and the debug log go to files because EXPECT_EXIT matches
// only standard error. If the redirection fails, the child exits with 3, which is no signal, and
// the expectation fails.
template <typename F>
Death die(F body) {
  testsupport::TempDir dir("fu-props");
  const std::string out = dir.file("stdout"), log = dir.file("debug");
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
        tm_vext.debugfile = fopen(log.c_str(), "w");
        body();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  // Both files are read into strings before dir goes out of scope and takes them with it.
  return {testsupport::read_file(out), testsupport::read_file(log)};
}

// Code 18 answers a file index out of range (0 and 33), 43 an object id out of range (0 and
// 30000), and 48 an object of the wrong type, here a net given as a pin. The log is compared whole
// because the spacing of the report differs between lookups.
TEST_F(FuSheetProps, BadArgumentsAreFatalWithTheirReport) {
  const INTEGER16 net = ids.nets[0];
  struct Case {
    lookup_t f;
    tm_file_index_t fi;
    INTEGER16 id;
    int code;
    std::string log;
  } cases[] = {
      {fu_get_valueof_prop_pin, 1, net, 48,
       " FU_GET_VALUEOF_PROP_PIN  : file_index : 1   : pin_id : " + std::to_string(net) +
           "   :  type :            net\n"},
      {fu_get_valueof_prop_inst, 0, 5, 18,
       " FU_GET_VALUEOF_PROP_INST  : file_index : 0   : obj_inst_id : 5\n"},
      {fu_get_valueof_prop_net, 33, 5, 18,
       " FU_GET_VALUEOF_PROP_NET  : file_index : 33   :  net_id : 5\n"},
      {fu_get_valueof_prop_symb, 1, 0, 43,
       " FU_GET_VALUEOF_PROP_SYMB  : file_index : 1  :   symbol_id : 0\n"},
      {fu_get_valueof_prop_pinpropfam, 1, 30000, 43,
       " FU_GET_VALUEOF_PROP_PINPROPFAM  : file_index : 1  : pinpropfam_id : 30000\n"},
  };
  for (const Case& c : cases) {
    Death d = die([&] { ask(c.f, c.id, "X", c.fi); });
    // The newline closes the number, so 18 cannot match a longer code such as 180.
    EXPECT_NE(d.out.find("code : " + std::to_string(c.code) + "\n"), std::string::npos) << d.out;
    EXPECT_EQ(d.log, c.log);
  }
}

TEST_F(FuSheetProps, DeletedObjectAndBrokenSymbolLinkAreFatal) {
  STATUS_T st{};
  const INTEGER16 in = ids.insts[0];
  // The net is marked deleted only in the child, so the sheet is still whole for the second case.
  Death gone = die([&] {
    tm_object_at(1, ids.nets[0], &st)->status |= tm_status_deleted;
    ask(fu_get_valueof_prop_net, ids.nets[0], "NET");
  });
  EXPECT_EQ(gone.log, " FU_GET_VALUEOF_PROP_NET  : file_index : 1  : net_id : " +
                          std::to_string(ids.nets[0]) + "\n");
  // MODEL is not among the instance's own properties, so the lookup must follow the link to the
  // symbol, which is now 0 and is reported with the code for a bad id.
  Death link = die([&] {
    reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(1, in, &st))->symbol = 0;
    ask(fu_get_valueof_prop_inst, in, "MODEL");
  });
  EXPECT_EQ(link.log, " FU_GET_VALUEOF_PROP_INST  : file_index : 1  : obj_inst_id : " +
                          std::to_string(in) + "  : symbol_id  : 0\n");
  EXPECT_NE(link.out.find("code : 43\n"), std::string::npos);
}

}  // namespace
