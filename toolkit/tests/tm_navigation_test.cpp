// Design navigation on a saved and re-opened sheet and on a symbol file:
// family walks with deleted members, instance chains, fixed children, pin
// pairing, property values with the symbol fallback; drawing walks through
// the hooks, selection and deletion of parts with their undo records; and
// point-on-net with the vertex searches.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tm_sheet_test_util.h"

using namespace tmsheet;

namespace {

// Tests navigation on a sheet that was saved and loaded again, so the walks run over chains read
// from a file. SetUp keeps the ids of the sheet's objects in s, and the tests compare what the
// walks return with them. Deletion and selection are bits in the status word: del only marks an
// object, which stays in its chain, so each walk has its own rule for what it does with a marked
// member. The temporary directory lives as long as the fixture.
class Sheet : public ::testing::Test {
 protected:
  void SetUp() override { s = saved_sheet(dir.path()); }
  void del(INTEGER16 id) { tm_set_object_deleted(1, id, true, &st); }
  bool selected(INTEGER16 id) { return (obj(id)->status & tm_status_selected) != 0; }
  bool deleted(INTEGER16 id) { return (obj(id)->status & tm_status_deleted) != 0; }

  testsupport::TempDir dir{"tm-nav"};
  Ids s{};
  STATUS_T st{};
};

// Collects the ids that a first/next pair of calls hands out. next replaces the id in place, and 0
// ends the walk. The guard stops after 100 ids, so a chain that runs in a circle gives a failed
// comparison and not a hang.
template <typename FIRST, typename NEXT>
std::vector<INTEGER16> walk(FIRST first, NEXT next) {
  std::vector<INTEGER16> ids;
  STATUS_T st{};
  INTEGER16 fam = 0, id = 0;
  first(1, &fam, &id, &st);
  for (int guard = 0; id != 0 && guard < 100; ++guard) {
    ids.push_back(id);
    next(1, &id, &st);
  }
  return ids;
}

TEST_F(Sheet, FamilyWalksGoInCreationOrderAndReturnDeletedMembers) {
  // One member at the head, one at the head of another family and one in the middle are marked, so
  // a walk that skipped deleted members would show a gap at either place.
  del(s.i1);
  del(s.n1);
  del(s.v2);
  EXPECT_EQ(walk(kv_inq_first_inst_id, kv_inq_next_inst_id), (std::vector<INTEGER16>{s.i1, s.i2}));
  EXPECT_EQ(walk(kv_inq_first_net_id, kv_inq_next_net_id), (std::vector<INTEGER16>{s.n1, s.n2}));
  EXPECT_EQ(walk(kv_inq_first_vertex_id, kv_inq_next_vertex_id),
            (std::vector<INTEGER16>{s.v1, s.v2, s.v3, s.v4}));
  EXPECT_EQ(walk(kv_inq_first_symbol_id, kv_inq_next_symbol_id),
            (std::vector<INTEGER16>{s.symbol}));
  EXPECT_EQ(walk(kv_inq_first_frame_id, kv_inq_next_frame_id), (std::vector<INTEGER16>{s.frame}));
  INTEGER16 fam = 0, first = 0;
  kv_inq_first_net_id(1, &fam, &first, &st);
  EXPECT_EQ(fam, s.netfam);

  // The placed instances of the symbol, deleted ones included.
  INTEGER16 inst = 0;
  // This walk follows the instances placed from one symbol and not the members of a family, so the
  // symbol has to be passed again at each step.
  kv_inq_first_inst_ofsymb_id(1, s.symbol, &inst, &st);
  EXPECT_EQ(inst, s.i1);
  kv_inq_next_inst_ofsymb_id(1, s.symbol, &inst, &st);
  EXPECT_EQ(inst, s.i2);
  kv_inq_next_inst_ofsymb_id(1, s.symbol, &inst, &st);
  EXPECT_EQ(inst, 0);
}

TEST_F(Sheet, ChildrenOwnersAndPinPairs) {
  INTEGER16 body, pinfam, init;
  kv_inq_symbol_child_id(1, s.symbol, &body, &pinfam, &init, &st);
  EXPECT_EQ(body, s.body);
  EXPECT_EQ(pinfam, s.sym_pinfam);
  EXPECT_EQ(init, s.init);
  INTEGER16 bpf, ipf;
  kv_inq_inst_child_id(1, s.i2, &bpf, &ipf, &st);
  EXPECT_EQ(bpf, s.i2_bpf);
  EXPECT_EQ(ipf, s.i2_pinfam);
  INTEGER16 gr, pf;
  kv_inq_graphics_property_id(1, s.n1, &gr, &pf, &st);
  EXPECT_EQ(gr, s.n1_gr);
  EXPECT_EQ(pf, s.n1_pf);
  INTEGER16 owner;
  kv_instance_of_pin_id(1, s.i2_ppf2, &owner, &st);
  EXPECT_EQ(owner, s.i2);
  tm_pointreal_t origin;
  kv_inq_inst_origin(1, s.i2, &origin, &st);
  EXPECT_EQ(origin.x, 200000);

  // The k-th pin property family belongs to the k-th pin.
  INTEGER16 pin, ppf;
  // Pins belong to the symbol and are shared by its instances; what differs per instance is the
  // pin property family. The walk therefore hands out both ids together and moves them on in step,
  // and both become 0 at the end.
  kv_inq_inst_first_pin_id(1, s.i2, &pin, &ppf, &st);
  EXPECT_EQ(pin, s.pin1);
  EXPECT_EQ(ppf, s.i2_ppf1);
  kv_inq_inst_next_pin_id(1, &pin, &ppf, &st);
  EXPECT_EQ(pin, s.pin2);
  EXPECT_EQ(ppf, s.i2_ppf2);
  kv_inq_inst_next_pin_id(1, &pin, &ppf, &st);
  EXPECT_EQ(pin, 0);
  EXPECT_EQ(ppf, 0);
  // On the symbol itself the partner of a pin comes from the pin families under init and not from
  // a placed instance.
  kv_inq_symbol_first_pin_id(1, s.symbol, &pin, &ppf, &st);
  EXPECT_EQ(pin, s.pin1);
  EXPECT_EQ(ppf, s.init_ppf1);
  kv_inq_symbol_next_pin_id(1, &pin, &ppf, &st);
  EXPECT_EQ(ppf, s.init_ppf2);
  // The symbol walk returns deleted pins; the instance walk refuses them.
  del(s.i2_ppf2);
  kv_inq_symbol_first_pin_id(1, s.symbol, &pin, &ppf, &st);
  Death d = die([&] {
    INTEGER16 p, q;
    STATUS_T s2{};
    // The first pair is still live, so this call succeeds; the step to the second pair is the one
    // that meets the deleted family.
    kv_inq_inst_first_pin_id(1, s.i2, &p, &q, &s2);
    kv_inq_inst_next_pin_id(1, &p, &q, &s2);
  });
  EXPECT_NE(d.log.find(" KV_INQ_INST_NEXT_PIN_ID :  child_i : deleted \n"), std::string::npos);
  EXPECT_NE(d.out.find(fatal(19)), std::string::npos);
}

TEST_F(Sheet, PropertyValuesFallBackToTheSymbol) {
  struct Case {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"REF", true, "U2"}, {"ref", true, "U2"}, {"MODEL", true, "and2"}, {"SPICE", false, ""}};
  for (const Case& c : cases) {
    tm_string_record_t v;
    // Starting from the opposite of the expected answer shows that the call writes the flag in
    // both outcomes.
    bool found = !c.found;
    kv_get_valueof_prop_inst(1, s.i2, tmtest::rec(c.name), &v, &found);
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(tmtest::text(v), c.value) << c.name;
  }
  tm_string_record_t v;
  bool found = false;
  kv_get_valueof_prop_pin(1, s.pin2, tmtest::rec("PIN"), &v, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(tmtest::text(v), "B[7]");
  kv_get_valueof_prop_net(1, s.n1, tmtest::rec("NET"), &v, &found);
  EXPECT_EQ(tmtest::text(v), "DATA[0:3]");
  kv_get_valueof_prop_pinpropfam(1, s.i2_ppf1, tmtest::rec("PIN"), &v, &found);
  EXPECT_FALSE(found);

  // A value of the record's full capacity reads back whole.
  auto* ref = rec_of<tm_object_property_rec_t>(s.i2_ref);
  // The text fills the property's value completely, so nothing after it marks its end and the
  // lookup has to go by the stored length.
  const std::string full(96, 'x');
  ref->nvalue = tmtest::value_rec(full);
  kv_get_valueof_prop_inst(1, s.i2, tmtest::rec("REF"), &v, &found);
  EXPECT_EQ(tmtest::text(v), full);

  // A lookup on a deleted object ends the program with code 19; it does not report the value as
  // not found.
  Death d = die([&] {
    del(s.n2);
    tm_string_record_t x;
    bool f;
    kv_get_valueof_prop_net(1, s.n2, tmtest::rec("NET"), &x, &f);
  });
  EXPECT_NE(d.out.find(fatal(19)), std::string::npos);
}

TEST_F(Sheet, NavigationFailuresAreFatalWithTheirLines) {
  char seg_line[128], fam_line[128];
  // The id is padded to 12 places as in the expected message, so the line matches whatever number
  // the segment has.
  snprintf(seg_line, sizeof seg_line,
           " KV_INQ_GRAPHICS_PROPERTY_ID  : obj_id : %12d  : object_type : segment\n", s.n1_seg1);
  snprintf(fam_line, sizeof fam_line, "  KV_INQ_FIRST_NET_ID  : fam_net_id  %12d\n", 0);
  // Every failure of a property lookup names the object, a bad slot too.
  const std::string slot_line =
      " KV_GET_VALUEOF_PROP_PIN  : file_index : 0   : id : " + std::to_string(s.pin1) + "\n";
  struct Case {
    const char* what;
    std::function<void()> body;
    int code;
    std::string line;
  } cases[] = {
      {"next of 0",
       [] {
         INTEGER16 id = 0;
         STATUS_T x{};
         kv_inq_next_inst_id(1, &id, &x);
       },
       43, ""},
      {"graphics of a segment",
       [&] {
         INTEGER16 a, b;
         STATUS_T x{};
         kv_inq_graphics_property_id(1, s.n1_seg1, &a, &b, &x);
       },
       43, seg_line},
      {"no net family",
       [&] {
         // With the type changed the search for the family finds nothing, and the message shows
         // the family id as 0.
         obj(s.netfam)->object_type = tm_type_frame;  // no longer a net family
         INTEGER16 a, b;
         STATUS_T x{};
         kv_inq_first_net_id(1, &a, &b, &x);
       },
       43, fam_line},
      {"chain into another symbol",
       [&] {
         // i2 stays in the chain of instances of s.symbol but now names another object as its
         // symbol. The step from i1 reaches it and compares that field with the symbol asked for.
         rec_of<tm_object_instance_rec_t>(s.i2)->symbol = s.main;
         INTEGER16 id = s.i1;
         STATUS_T x{};
         kv_inq_next_inst_ofsymb_id(1, s.symbol, &id, &x);
       },
       43, "  instance dont belong at this symbol ??? \n"},
      {"property value in slot 0",
       [&] {
         tm_string_record_t x;
         bool f;
         kv_get_valueof_prop_pin(0, s.pin1, tmtest::rec("PIN"), &x, &f);
       },
       18, slot_line},
  };
  for (Case& c : cases) {
    Death d = die(c.body);
    EXPECT_NE(d.out.find(fatal(c.code)), std::string::npos) << c.what;
    EXPECT_NE(d.log.find(c.line), std::string::npos) << c.what << "\n" << d.log;
  }
}

// ---- Drawing walks, selection and deletion ----

struct Drawn {
  // One call of the display hook: the object, the instance it is seen through (0 for none), and
  // the flags the walk passed for display and for forced selection.
  INTEGER16 obj, inst;
  bool disp_on, force_sel;
  bool operator==(const Drawn&) const = default;
};
// The hook lambdas capture nothing, so they record into these variables outside the test. They
// outlive it, which is why it clears them first.
std::vector<Drawn> drawn;
std::vector<INTEGER16> nets_drawn;

TEST_F(Sheet, DrawingWalksHandLiveObjectsToTheHooks) {
  drawn.clear();
  nets_drawn.clear();
  tm_display_object_hook = [](tm_file_index_t, INTEGER16 o, INTEGER16 i, bool, bool on, bool sel) {
    drawn.push_back({o, i, on, sel});
  };
  tm_display_net_hook = [](tm_file_index_t, INTEGER16 n, bool) { nets_drawn.push_back(n); };
  del(s.i1);
  del(s.n1);
  // Only the instance's pin property family is marked, because the pin itself is shared by all
  // placements of the symbol. The walk must carry the mark over: pin2 is expected with force_sel
  // set just before its partner, while pin1 is drawn without it.
  tm_set_object_selected(1, s.i2_ppf2, true, &st);
  kv_display_all_frame(1, false, true, &st);
  kv_display_all_inst(1, false, true, &st);
  kv_display_all_net(1, false, true, &st);
  // The hooks are global, so they are taken out again before a later test can draw into these
  // lists.
  tm_display_object_hook = nullptr;
  tm_display_net_hook = nullptr;
  // The order counts as well: the symbol's body, then each pin followed by its property family,
  // then the instance's own body property family. The deleted i1 adds nothing, although it uses
  // the same symbol.
  const std::vector<Drawn> want = {
      {s.frame, 0, true, false},      {s.body, s.i2, true, false}, {s.pin1, s.i2, true, false},
      {s.i2_ppf1, s.i2, true, false}, {s.pin2, s.i2, true, true},  {s.i2_ppf2, s.i2, true, true},
      {s.i2_bpf, s.i2, true, false},
  };
  EXPECT_EQ(drawn, want);
  EXPECT_EQ(nets_drawn, std::vector<INTEGER16>{s.n2});
}

TEST_F(Sheet, SelectingAnInstanceLightsItsPartsWithUndoRecords) {
  tm_undo_init(1);
  // The changes below are collected in this step, so one restore later takes back the whole
  // selection.
  tm_undo_define_new_step();
  kv_select_inst_prim(1, s.i1);
  for (INTEGER16 id : {s.i1, s.i1_bpf, s.i1_pinfam, s.i1_ref, s.i1_ppf1, s.i1_ppf2})
    EXPECT_TRUE(selected(id)) << id;
  EXPECT_FALSE(selected(s.i2));
  // Selecting it again changes no bit and writes no record.
  const tm_undo_objet_rec_t* last = tm_vext.ptrto_undo_cur;
  kv_select_inst_prim(1, s.i1);
  EXPECT_EQ(tm_vext.ptrto_undo_cur, last);
  bool ok = false;
  // The second selection wrote nothing, so this step still holds the first one and its restore
  // clears every part again.
  tm_undo_restore_one_step(&ok);
  EXPECT_TRUE(ok);
  for (INTEGER16 id : {s.i1, s.i1_bpf, s.i1_pinfam, s.i1_ref, s.i1_ppf1, s.i1_ppf2})
    EXPECT_FALSE(selected(id)) << id;
}

TEST_F(Sheet, SelectingANetMarksItsPinEnds) {
  // The instance is selected first so that its pin family is already marked when the net, which
  // ends on that pin, is selected and then unselected.
  kv_select_inst_prim(1, s.i1);
  kv_select_net(1, s.n1);
  for (INTEGER16 id :
       {s.n1, s.n1_gr, s.n1_pf, s.n1_seg1, s.n1_seg2, s.n1_name, s.v1, s.v2, s.i1_ppf1})
    EXPECT_TRUE(selected(id)) << id;
  kv_unselect_net(1, s.n1);
  EXPECT_FALSE(selected(s.i1_ppf1));  // cleared although the instance stays selected
  EXPECT_TRUE(selected(s.i1));
  EXPECT_FALSE(selected(s.v1));
  kv_select_frame_prim(1, s.frame);
  EXPECT_TRUE(selected(s.frame));
  EXPECT_TRUE(selected(s.frame_rect));
  EXPECT_TRUE(selected(s.frame_prop));
  // Unlike the net above, whose graphics and property families are marked too, the frame marks the
  // objects inside its families but not its graphics family.
  EXPECT_FALSE(selected(s.frame_gr));
}

TEST_F(Sheet, DeletingASymbolMarksEveryPartBelowIt) {
  // The pin is deleted before the undo data is set up, so the symbol's deletion finds it already
  // marked.
  del(s.pin1);
  tm_undo_init(1);
  tm_undo_define_new_step();
  // The deletion goes down through body, pins and init and takes each pin together with its
  // partner under init. A pin already marked is passed over as a whole, so its own property and
  // its partner keep their state.
  kv_delete_symbol_prim(1, s.symbol);
  for (INTEGER16 id :
       {s.symbol, s.body, s.body_gr, s.body_line, s.body_pf, s.model_prop, s.sym_pinfam, s.pin2,
        s.pin2_prop, s.init, s.init_bpf, s.init_ref, s.init_pinfam, s.init_ppf2})
    EXPECT_TRUE(deleted(id)) << id;
  // The pin deleted before keeps its pair untouched.
  EXPECT_FALSE(deleted(s.init_ppf1));
  EXPECT_FALSE(deleted(s.pin1_prop));
  // Placed instances refer to the symbol but do not lie below it, so they are not marked.
  EXPECT_FALSE(deleted(s.i1));
}

// ---- Point-on-net and vertex search ----

TEST_F(Sheet, PointOnSegmentsOnTheRaster) {
  // A slanted segment from (0, 0) to (20000, 10000) in the vertex family.
  STATUS_T x{};
  tm_vext.cur_file = 1;
  reopen(s.vertfam);
  Builder b;
  INTEGER16 a = b.vertex({0, 0});
  INTEGER16 c = b.vertex({20000, 10000});
  close_obj(s.vertfam);
  reopen(s.n2_gr);
  INTEGER16 slant = b.segment(a, c);
  close_obj(s.n2_gr);
  tm_pointreal_t pin1{};
  // This end of n1_seg1 hangs on a pin, so its place comes from the instance and the pin. The row
  // that uses it expects a hit but vertex 0, because the end is not a vertex.
  tm_pin_abs_origin(1, s.i1_ppf1, &pin1, &x);
  struct Case {
    INTEGER16 seg;
    tm_pointreal_t p;
    bool on;
    // The vertex is given only when the point is one of the segment's ends; inside the segment it
    // is 0. On the slanted line, y is half of x: (10000, 6000) is 1000 beside it and still counts,
    // while (15000, 5000), with the line at 7500, does not. Segments along an axis have no such
    // margin, and one unit off is a miss.
    INTEGER16 vertex;
  } cases[] = {
      {slant, {10000, 5000}, true, 0},
      {slant, {10000, 6000}, true, 0},   // beside the line, on its raster step
      {slant, {12000, 5000}, true, 0},   // the same across
      {slant, {4000, 2000}, true, 0},    // on the line between raster steps
      {slant, {15000, 5000}, false, 0},  // a raster step off the line
      {slant, {5000, 10000}, false, 0},
      {slant, {0, 0}, true, a},
      {slant, {20000, 10000}, true, c},
      {s.n1_seg2, {50000, 75000}, true, 0},
      {s.n1_seg2, {50000, 100000}, true, s.v2},
      {s.n1_seg2, {50000, 100001}, false, 0},
      {s.n1_seg2, {50001, 75000}, false, 0},
      {s.n2_seg2, {150000, 50000}, true, 0},
      {s.n1_seg1, pin1, true, 0},
      {s.n1_seg1, {50000, 50000}, true, s.v1},
  };
  for (const Case& k : cases) {
    // The start value -1 is no valid id, so the comparison shows that the vertex is written on a
    // miss too.
    INTEGER16 v = -1;
    EXPECT_EQ(kv_point_belong_to_segment(1, k.seg, k.p, &v, &x), k.on)
        << k.seg << " at " << k.p.x << "," << k.p.y;
    EXPECT_EQ(v, k.vertex);
  }
  // A horizontal segment's interior, and one unit off it.
  reopen(s.n2_gr);
  INTEGER16 flat = b.segment(s.v2, s.v4);  // (50000, 100000) to (150000, 100000)
  close_obj(s.n2_gr);
  INTEGER16 v = 0;
  EXPECT_TRUE(kv_point_belong_to_segment(1, flat, {100000, 100000}, &v, &x));
  EXPECT_FALSE(kv_point_belong_to_segment(1, flat, {100000, 100001}, &v, &x));
  // The line is level with the point, but x is one unit past the end at 150000: the range of the
  // segment counts as well as its direction.
  EXPECT_FALSE(kv_point_belong_to_segment(1, flat, {150001, 100000}, &v, &x));
  // A segment whose second end is deleted is never hit, except at a live
  // first end.
  del(s.v2);
  EXPECT_FALSE(kv_point_belong_to_segment(1, s.n1_seg2, {50000, 75000}, &v, &x));
  EXPECT_TRUE(kv_point_belong_to_segment(1, s.n1_seg2, {50000, 50000}, &v, &x));
  EXPECT_EQ(v, s.v1);
  INTEGER16 seg = 0;
  // The net's segments are tried in turn, and the one that was hit is returned. n2 now holds the
  // slanted and the flat segment too, but neither comes near this point. On a miss the segment is
  // set to 0.
  EXPECT_TRUE(kv_point_belong_to_net(1, s.n2, {150000, 40000}, &seg, &v, &x));
  EXPECT_EQ(seg, s.n2_seg2);
  EXPECT_FALSE(kv_point_belong_to_net(1, s.n2, {150001, 40000}, &seg, &v, &x));
  EXPECT_EQ(seg, 0);
}

TEST_F(Sheet, VertexSearchesLookInOneBucket) {
  STATUS_T x{};
  INTEGER16 net = 0, v = 0;
  bool found = false;
  kv_find_vertex_at_pt1(1, {50000, 100000}, &net, &v, &found, &x);
  EXPECT_TRUE(found);
  EXPECT_EQ(v, s.v2);
  EXPECT_EQ(net, s.n1);
  // This search leaves out the vertex it is given, so v2 alone at its point counts as nothing
  // found.
  kv_find_othervertex_at_pt1(1, s.v2, &net, &v, &found, &x);
  EXPECT_FALSE(found);
  // A second vertex at the same point (the live one is found), and one at a
  // negative position, filed in the first column.
  tm_vext.cur_file = 1;
  reopen(s.vertfam);
  Builder b;
  INTEGER16 twin = b.vertex({50000, 100000});
  INTEGER16 neg = b.vertex({-20000, -5000});
  close_obj(s.vertfam);
  kv_find_othervertex_at_pt1(1, s.v2, &net, &v, &found, &x);
  EXPECT_TRUE(found);
  EXPECT_EQ(v, twin);
  // A marked vertex is not found by this search, in contrast to the family walks, which still
  // return it.
  del(twin);
  kv_find_othervertex_at_pt1(1, s.v2, &net, &v, &found, &x);
  EXPECT_FALSE(found);
  kv_find_vertex_at_pt1(1, {-20000, -5000}, &net, &v, &found, &x);
  EXPECT_TRUE(found);
  EXPECT_EQ(v, neg);

  // The vertex under a pin, of the right net and of another.
  tm_pointreal_t p{};
  tm_pin_abs_origin(1, s.i2_ppf1, &p, &x);
  reopen(s.vertfam);
  INTEGER16 under = b.vertex(p);
  close_obj(s.vertfam);
  // The net is written straight into the vertex, so that the search below can ask once for the
  // same net and once for a different one.
  rec_of<tm_object_vertex_rec_t>(under)->net = s.n1;
  kv_find_vertex_under_pin(1, s.n1, s.i2_ppf1, &v, &found, &x);
  EXPECT_TRUE(found);
  EXPECT_EQ(v, under);
  Death d = die([&] {
    INTEGER16 vv;
    bool ff;
    STATUS_T y{};
    // A vertex of another net under the pin is not treated as nothing found but ends the program.
    kv_find_vertex_under_pin(1, s.n2, s.i2_ppf1, &vv, &ff, &y);
  });
  EXPECT_NE(d.out.find(fatal(43)), std::string::npos);
  char line[160];
  // The line gives the net asked for before the net stored in the vertex, so n2 comes before n1.
  snprintf(line, sizeof line,
           " KV_FIND_VERTEX_UNDER_PIN : pinpropfam_id :%d net_id:%d %d  vertex_id:%d\n", s.i2_ppf1,
           s.n2, s.n1, under);
  EXPECT_NE(d.log.find(line), std::string::npos) << d.log;
}

// ---- Symbol files ----

class SymbolFile : public ::testing::Test {
 protected:
  // main / component family / component (body with graphics and property
  // family; pin family with two pins; symbol family with two symbols, each
  // with a body and a pin family of one pin; frame).
  void SetUp() override {
    empty_toolkit();
    open_dir(dir.path(), "symbol");
    Builder b;
    main = b.open(tm_type_main, tm_main);
    fam = b.open(tm_type_component_family, tm_component_family);
    comp = b.open(tm_type_component, tm_component);
    body = b.open(tm_type_body, tm_body);
    gr = b.open(tm_type_graphics, tm_graphics);
    b.close(gr);
    pf = b.open(tm_type_property_family, tm_property_family);
    b.close(pf);
    b.close(body);
    pinfam = b.open(tm_type_pin_family, tm_pin_family);
    pin1 = b.open(tm_type_pin, tm_pin, {-5000, 0});
    b.close(pin1);
    pin2 = b.open(tm_type_pin, tm_pin, {5000, 0});
    b.close(pin2);
    b.close(pinfam);
    symfam = b.open(tm_type_symbol_family, tm_symbol_family);
    // The symbols are created and filled in by two direct calls because tm_symbol takes a path and
    // returns an id of its own. The object stays open until its body and pin family have been
    // added and closed, and then closes last.
    for (INTEGER16* sym : {&sym1, &sym2}) {
      tm_string_record_t path = tmtest::rec("/lib/x/symbol.tm_1");
      INTEGER16 cid;
      STATUS_T st{};
      tm_object_create(1, tm_type_symbol, {0, 0}, sym, &st);
      tm_symbol(&path, &cid, &st);
      INTEGER16 sb = b.open(tm_type_body, tm_body);
      b.close(sb);
      INTEGER16 sp = b.open(tm_type_pin_family, tm_pin_family);
      INTEGER16 p = b.open(tm_type_pin, tm_pin);
      b.close(p);
      b.close(sp);
      b.close(*sym);
    }
    b.close(symfam);
    frame = b.open(tm_type_frame, tm_frame);
    b.close(frame);
    b.close(comp);
    b.close(fam);
    b.close(main);
    // What saving prints is caught and dropped, so it does not mix with the test output.
    testing::internal::CaptureStdout();
    save(1);
    testing::internal::GetCapturedStdout();
    empty_toolkit();
    open_dir(dir.path(), "symbol");
  }
  testsupport::TempDir dir{"tm-sym"};
  INTEGER16 main, fam, comp, body, gr, pf, pinfam, pin1, pin2, symfam, sym1 = 0, sym2 = 0, frame;
  STATUS_T st{};
};

// A file loaded as a symbol whose main object holds no component family has
// no first component for the walk that allows it.
TEST(SymbolFileWithoutComponentFamily, HasNoFirstComponent) {
  testsupport::TempDir dir{"tm-sym-none"};
  empty_toolkit();
  open_dir(dir.path(), "symbol");
  Builder b;
  const INTEGER16 main = b.open(tm_type_main, tm_main);
  const INTEGER16 page = b.open(tm_type_page, tm_page);
  b.close(page);
  b.close(main);
  // The 7s make sure that the zeros expected below were written by the call.
  INTEGER16 f = 7, c = 7;
  STATUS_T st{};
  // A missing family is an ordinary answer here: both ids are 0 and the status stays ok.
  bm_inq_first_comp_id_or_none(1, &f, &c, &st);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(st.all, tm_operation_ok);
}

TEST_F(SymbolFile, WalksComponentsPinsAndSymbols) {
  // The pin is marked before the walks, so they have to show whether they pass over it.
  tm_set_object_deleted(1, pin2, true, &st);
  INTEGER16 f, c;
  bm_inq_first_comp_id_or_none(1, &f, &c, &st);
  EXPECT_EQ(f, fam);
  EXPECT_EQ(c, comp);
  // When there is a component, this call and the one above agree on both ids.
  bm_inq_first_comp_id(1, &f, &c, &st);
  EXPECT_EQ(f, fam);
  EXPECT_EQ(c, comp);
  INTEGER16 b, p, sf, fr;
  bm_inq_comp_child_id(1, c, &b, &p, &sf, &fr, &st);
  EXPECT_EQ(b, body);
  EXPECT_EQ(p, pinfam);
  EXPECT_EQ(sf, symfam);
  EXPECT_EQ(fr, frame);
  INTEGER16 g, q;
  bm_inq_graphics_property_id(1, body, &g, &q, &st);
  EXPECT_EQ(g, gr);
  EXPECT_EQ(q, pf);
  INTEGER16 pin;
  bm_inq_comp_first_pin_id(1, c, &pin, &st);
  EXPECT_EQ(pin, pin1);
  bm_inq_comp_next_pin_id(1, &pin, &st);
  EXPECT_EQ(pin, pin2);  // deleted, still returned
  bm_inq_comp_next_pin_id(1, &pin, &st);
  EXPECT_EQ(pin, 0);
  INTEGER16 sym;
  bm_inq_first_symbol_id(1, c, &sym, &st);
  EXPECT_EQ(sym, sym1);
  bm_inq_symbol_first_pin_id(1, sym, &pin, &st);
  // SetUp does not keep the ids of the pins inside the symbols. Ids rise in creation order, so a
  // pin made after sym1 must have a larger one.
  EXPECT_GT(pin, sym1);
  bm_inq_next_symbol_id(1, &sym, &st);
  EXPECT_EQ(sym, sym2);
  bm_inq_next_symbol_id(1, &sym, &st);
  EXPECT_EQ(sym, 0);
  bm_inq_next_comp_id(1, &c, &st);
  EXPECT_EQ(c, 0);

  Death d = die([&] {
    INTEGER16 x = 0;
    STATUS_T s2{};
    // 0 ends a walk but is no valid start: a loop has to stop when it gets 0 and must not ask for
    // the next one.
    bm_inq_next_comp_id(1, &x, &s2);
  });
  EXPECT_NE(d.out.find(fatal(43)), std::string::npos);
  d = die([&] {
    INTEGER16 x, y;
    STATUS_T s2{};
    // A pin has no graphics and property family pair of this kind, so asking for it is fatal, and
    // the message names the type that was found.
    bm_inq_graphics_property_id(1, pin1, &x, &y, &s2);
  });
  EXPECT_NE(d.out.find(fatal(43)), std::string::npos);
  EXPECT_NE(d.log.find(" bm_inq_graphics_property_id  : obj_id : " +
                       std::string(12 - std::to_string(pin1).size(), ' ') + std::to_string(pin1) +
                       "  : object_type : pin\n"),
            std::string::npos)
      << d.log;
}

}  // namespace
