// The design database: records, the object index, lookups, creation with the
// open-object stack, typed constructors, status bits and child operations.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tm_objects_test_util.h"

using namespace tmobj;

namespace {

// Checks the design database through its calls and then through the raw records, the file header
// and the globals behind them. Most tests build a small design, either the skeleton sheet or a few
// objects made in turn, and compare ids, links, status words and the open-object stack exactly.
// That state is global, so the fixture starts every test from a fresh toolkit. Objects nest by
// staying open: what is created while another is open becomes its child, so the order of create,
// close and reopen calls decides the expected links. Failures that end the process run in death
// tests, whose output and debug log are compared with the expected text.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override { fresh_toolkit(); }
  STATUS_T st{};
};

// Relies on build_sheet creating the vertex last: its id is then both the number of records and
// the highest id, 20. A change to the builder that adds or reorders objects changes the numbers
// here.
TEST_F(Objects, SkeletonSheetHasDenseIdsLinksAndHeader) {
  Sheet s = build_sheet();
  const tm_file_gene_recf_t& h = header();
  EXPECT_EQ(h.object_id_max, s.vertex);
  EXPECT_EQ(s.vertex, 20);
  EXPECT_EQ(h.primary_object, s.main);
  EXPECT_EQ(h.page_obj_id, s.page);
  EXPECT_EQ(h.grid_obj_id, s.grid);
  EXPECT_FLOAT_EQ(h.software_revision, 2.0f);
  EXPECT_EQ(h.fin, -20);

  // Every id names its own record; every record is closed and finished.
  for (INTEGER16 id = 1; id <= h.object_id_max; ++id) {
    EXPECT_EQ(obj(id)->object_id, id);
    // The whole status word must be 0, so a create or open bit left behind by a missing close
    // shows up here.
    EXPECT_EQ(obj(id)->status, 0) << id;
  }

  // Expected neighbours of each object, where 0 means there is none. The children of main, for
  // example, form the chain page, symfam, inst_fam, net_fam, vert_fam, and main itself points only
  // at the first of them.
  struct Links {
    INTEGER16 id, father, previous, following, child1;
  } links[] = {
      {s.main, 0, 0, 0, s.page},
      {s.page, s.main, 0, s.symfam, s.grid},
      {s.grid, s.page, 0, 0, 0},
      {s.symfam, s.main, s.page, s.inst_fam, s.symbol},
      {s.symbol, s.symfam, 0, 0, s.sym_pinfam},
      {s.sym_pinfam, s.symbol, 0, s.sym_body, s.sym_pin},
      {s.sym_body, s.symbol, s.sym_pinfam, 0, 0},
      {s.inst_fam, s.main, s.symfam, s.net_fam, s.inst},
      {s.inst, s.inst_fam, 0, 0, s.inst_bpf},
      {s.inst_bpf, s.inst, 0, s.inst_pinfam, 0},
      {s.inst_pinfam, s.inst, s.inst_bpf, 0, s.inst_ppf},
      {s.net, s.net_fam, 0, 0, s.net_graphics},
      {s.net_graphics, s.net, 0, s.net_propfam, s.seg},
      {s.net_propfam, s.net, s.net_graphics, 0, 0},
      {s.vert_fam, s.main, s.net_fam, 0, s.vertex},
  };
  for (const Links& l : links) {
    INTEGER16 f, p, n, c;
    // The results come back in the order father, previous, following, first child, the same order
    // as the columns of the table.
    tm_object_family(1, l.id, &f, &p, &n, &c, &st);
    EXPECT_EQ(f, l.father) << l.id;
    EXPECT_EQ(p, l.previous) << l.id;
    EXPECT_EQ(n, l.following) << l.id;
    EXPECT_EQ(c, l.child1) << l.id;
  }

  tm_object_instance_rec_t* inst;
  tm_instance_info_ptr(1, s.inst, &inst, &st);
  EXPECT_EQ(inst->symbol, s.symbol);
  // The version comes from the symbol's path, which ends in ".tm_12".
  EXPECT_EQ(inst->n0_version, 12);
  EXPECT_EQ(inst->fin, -10);
  tm_object_symbol_rec_t* sym;
  tm_symbol_info_ptr(1, s.symbol, &sym, &st);
  EXPECT_EQ(tmtest::text(sym->path), "/lib/and2/symbol.tm_12");
  EXPECT_EQ(sym->instance, 0);
  tm_object_pin_rec_t* pin;
  tm_pin_info_ptr(1, s.sym_pin, &pin, &st);
  EXPECT_EQ(pin->gene.bounds.xmin, -1000);
  EXPECT_EQ(pin->gene.bounds.ymax, 1000);
  // The minimum lies above the maximum, so this box holds no point: the grid has not been given
  // any extent yet.
  EXPECT_EQ(obj(s.grid)->bounds.xmin, 1000000000);
  EXPECT_EQ(obj(s.grid)->bounds.xmax, -1000000000);
  // With everything closed the stack is back at level 0 and no object is current.
  EXPECT_EQ(tm_vext.cur_obj_level, 0);
  EXPECT_EQ(tm_vext.open_obj_id, 0);
  EXPECT_TRUE(tm_vext.filear[0].file_updated);
}

TEST_F(Objects, FirstObjectOfAnEmptySlot) {
  INTEGER16 id;
  tm_object_create(1, tm_type_main, {7, 9}, &id, &st);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(obj(1)->father, 0);
  EXPECT_EQ(obj(1)->previous, 0);
  // Equality rather than a bit test: an object under construction carries the create bit and
  // nothing else.
  EXPECT_EQ(obj(1)->status, tm_status_create);
  EXPECT_EQ(obj(1)->origin.x, 7);
  EXPECT_EQ(tm_vext.cur_obj_level, 1);
  EXPECT_EQ(header().primary_object, 1);
  // The index gets its first room with the first object: 2000 entries and 12 spare.
  EXPECT_EQ(tm_object_index_capacity(1), 2012);
  close_obj(1);
  // A second top-level object follows the first.
  tm_object_create(1, tm_type_main, {0, 0}, &id, &st);
  // Closing the first object brought the level back to 0, so the second becomes its sibling and
  // not its child.
  EXPECT_EQ(obj(2)->previous, 1);
  EXPECT_EQ(obj(1)->following, 2);
  // Creating a main object makes it the primary one, even when the file already has one.
  EXPECT_EQ(header().primary_object, 2);
}

// The ids run main 1, a 2, a1 3, b 4, b1 5, a2 6, a3 7, b2 8, so the links cannot be derived from
// neighbouring ids: a1 (3) must be followed by a2 (6), and b1 (5) by b2 (8).
TEST_F(Objects, ChildrenAppendedAfterReopeningKeepTheirOrder) {
  // Children of two fathers made in turns: each new child follows the newest
  // child of its own father, whoever was created in between.
  INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 a = make_open(tm_type_net, {0, 0}, tm_net);
  INTEGER16 a1 = leaf(tm_type_segment);
  close_obj(a);
  INTEGER16 b = make_open(tm_type_net, {0, 0}, tm_net);
  INTEGER16 b1 = leaf(tm_type_segment);
  close_obj(b);
  close_obj(main);
  // Reopening is possible only when no other object is current, which is why each father is closed
  // before the next one is reopened.
  reopen(a);
  INTEGER16 a2 = leaf(tm_type_segment);
  INTEGER16 a3 = leaf(tm_type_segment);
  close_obj(a);
  reopen(b);
  INTEGER16 b2 = leaf(tm_type_segment);
  close_obj(b);
  EXPECT_EQ(obj(a)->child1, a1);
  EXPECT_EQ(obj(a1)->following, a2);
  EXPECT_EQ(obj(a2)->previous, a1);
  EXPECT_EQ(obj(a2)->following, a3);
  EXPECT_EQ(obj(a3)->following, 0);
  EXPECT_EQ(obj(b1)->following, b2);
  EXPECT_EQ(obj(b2)->previous, b1);
  EXPECT_EQ(obj(a2)->father, a);
  EXPECT_EQ(obj(b)->previous, a);
}

TEST_F(Objects, ReopenedObjectsLevelAndChild) {
  Sheet s = build_sheet();
  // The instance pin family is at level 4: main, instance family, instance.
  reopen(s.inst_pinfam);
  // The level is that of the object's place in the tree, not the number of objects open: only the
  // pin family was reopened, yet its three ancestors count.
  EXPECT_EQ(tm_vext.cur_obj_level, 4);
  INTEGER16 id;
  tm_object_create(1, tm_type_pinpropfam, {0, 0}, &id, &st);
  EXPECT_EQ(obj(id)->father, s.inst_pinfam);
  // The family already has one child, so the new one is linked behind it.
  EXPECT_EQ(obj(id)->previous, s.inst_ppf);
  EXPECT_EQ(tm_vext.cur_obj_level, 5);
  close_obj(id);
  close_obj(s.inst_pinfam);
  // Each close goes down one level, from 5 to 4 to 3. The level ends at that of the father, the
  // instance, and not at 0, although the instance itself is not open.
  EXPECT_EQ(tm_vext.cur_obj_level, 3);
  EXPECT_EQ(obj(s.inst_pinfam)->status, 0);
}

// An instance takes the version of its symbol's data path as the path
// splitting finds it: the digits after the last ".tm_", "t" and "m" in either
// case, in the path proper before a component selector.
TEST_F(Objects, InstanceTakesTheVersionOfItsSymbolsPath) {
  struct Case {
    const char* path;
    INTEGER16 version;
  } cases[] = {{"/lib/and2/symbol.tm_12", 12},      {"/x/Symbols/symbol.TM_3", 3},
               {"/x/Symbols/symbol.Tm_4", 4},       {"/lib/x.tm_9/symbol.tm_2", 2},
               {"/lib/and2/symbol.tm_5 COMP A", 5}, {"/lib/and2/symbol.tm_", 0},
               {"/lib/and2/symbol.tm", 0}};
  for (const Case& c : cases) {
    // Each path gets an empty design, so no symbol or instance of an earlier case is present.
    fresh_toolkit();
    const INTEGER16 sym = add_symbol(c.path);
    // The symbol is closed first so that the instance is created beside it and not as its child.
    close_obj(sym);
    const INTEGER16 inst = add_instance(sym, {0, 0});
    close_obj(inst);
    EXPECT_EQ(rec_of<tm_object_instance_rec_t>(inst)->n0_version, c.version) << c.path;
  }
}

// The room is 2000 for each started block of 2000 objects, and 12 spare. Object 2000 still fits in
// 2012 entries, while object 2001 starts the second block and gives 4012. The steps stand on both
// sides of the boundaries at 2000 and 4000.
TEST_F(Objects, IndexGrowsAtMultiplesOfTwoThousand) {
  INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  struct Step {
    int create_until;
    INTEGER32 room;
  } steps[] = {{2000, 2012}, {2001, 4012}, {4000, 4012}, {4001, 6012}, {6001, 8012}};
  INTEGER16 id = main;
  for (const Step& s : steps) {
    while (id < s.create_until) id = leaf(tm_type_vertex_2d, {id, -id});
    EXPECT_EQ(tm_object_index_capacity(1), s.room) << s.create_until;
  }
  // Looks at every child again after the last growth: an entry lost or shifted while the index was
  // enlarged would show as a wrong id, origin or link.
  for (INTEGER16 k = 2; k <= id; ++k) {
    ASSERT_EQ(obj(k)->object_id, k);
    // Each vertex was created with the id of its predecessor as its x, so record k must hold k -
    // 1.
    ASSERT_EQ(obj(k)->origin.x, k - 1);
    // Object 2 is the first child; the object before it by id is main, its father, so it has no
    // previous sibling.
    ASSERT_EQ(obj(k)->previous, k == 2 ? 0 : k - 1);
  }
}

// Each coordinate goes by itself to the nearest multiple of 5000, and an exact half goes towards
// zero. Thus 2500 gives 0 and 2501 gives 5000, while -7500 gives -5000 and -7501 gives -10000.
TEST_F(Objects, RoundSnap) {
  struct Case {
    tm_pointreal_t in, out;
  } cases[] = {{{2500, -2500}, {0, 0}},
               {{2501, -2501}, {5000, -5000}},
               {{-12501, 12499}, {-15000, 10000}},
               {{7500, -7500}, {5000, -5000}},
               {{7501, -7501}, {10000, -10000}},
               {{0, 5000}, {0, 5000}}};
  for (const Case& c : cases) {
    tm_pointreal_t r;
    tm_round_snap(c.in, &r);
    EXPECT_EQ(r.x, c.out.x) << c.in.x;
    EXPECT_EQ(r.y, c.out.y) << c.in.y;
  }
}

TEST_F(Objects, HeaderQueriesAndFatherBounds) {
  Sheet s = build_sheet();
  INTEGER16 v;
  tm_object_inq_object_id_max(1, &v, &st);
  EXPECT_EQ(v, s.vertex);
  tm_file_inq_primary_object(1, &v, &st);
  EXPECT_EQ(v, s.main);
  tm_file_set_primary_object(1, s.page, &st);
  tm_file_inq_max_object_id(1, &v, &st);
  EXPECT_EQ(header().primary_object, s.page);

  // The page starts out larger than its only child on every side. Merging the child into it would
  // leave -5 and 900000 standing, so the values below show that the old bounds are replaced.
  obj(s.page)->bounds = {-5, -5, 900000, 900000};
  obj(s.grid)->bounds = {0, 0, 800000, 600000};
  obj(s.grid)->origin = {10, 20};
  tm_update_father_bounds(1, s.grid, s.page, &st);
  // The child's bounds are relative to its origin: xmin is 0 + 10, and xmax below is 800000 + 10.
  EXPECT_EQ(obj(s.page)->bounds.xmin, 10);
  EXPECT_EQ(obj(s.page)->bounds.ymin, 20);
  EXPECT_EQ(obj(s.page)->bounds.xmax, 800010);
  EXPECT_EQ(obj(s.page)->bounds.ymax, 600020);

  tm_pointreal_t o;
  tm_inq_object_origin(1, s.vertex, &o);
  EXPECT_EQ(o.x, 50000);
  EXPECT_FALSE(tm_inq_file_displayed(1));
  header().displayed = 1;
  EXPECT_TRUE(tm_inq_file_displayed(1));

  // A deleted object is still found; only the query tells it apart.
  tm_set_object_deleted(1, s.net, true, &st);
  bool deleted = false;
  tm_inq_object_deleted(1, s.net, &deleted, &st);
  EXPECT_TRUE(deleted);
  tm_object_net_rec_t* net;
  tm_net_info_ptr(1, s.net, &net, &st);
  EXPECT_EQ(net->gene.object_id, s.net);
}

TEST_F(Objects, StatusBitsAndChildOperations) {
  Sheet s = build_sheet();
  using Setter = void (*)(tm_file_index_t, INTEGER16, bool, STATUS_T*);
  using Query = void (*)(tm_file_index_t, INTEGER16, bool*, STATUS_T*);
  // One status bit with its setter and its query. The bits are the powers of two from 1 to 128, so
  // the table covers eight separate bits of the status word.
  struct Bit {
    Setter set;
    Query query;
    INTEGER16 bit;
  } bits[] = {{tm_set_object_selected, tm_inq_object_selected, 1},
              {tm_set_object_temporary, tm_inq_object_temporary, 2},
              {tm_set_object_create, tm_inq_object_create, 4},
              {tm_set_object_open, tm_inq_object_open, 8},
              {tm_set_object_picked, tm_inq_object_picked, 16},
              {tm_set_object_deleted, tm_inq_object_deleted, 32},
              {tm_set_object_unvisible, tm_inq_object_unvisible, 64},
              {tm_set_object_fixed, tm_inq_object_fixed, 128}};
  for (const Bit& b : bits) {
    bool r = false;
    b.set(1, s.vertex, true, &st);
    // The vertex starts with status 0, so the word must equal the one bit; a setter touching a
    // neighbouring bit fails here.
    EXPECT_EQ(obj(s.vertex)->status, b.bit);
    b.query(1, s.vertex, &r, &st);
    EXPECT_TRUE(r) << b.bit;
    b.set(1, s.vertex, false, &st);
    // The result is still true from the query before, so a query that did not write its answer
    // would be noticed.
    b.query(1, s.vertex, &r, &st);
    EXPECT_FALSE(r) << b.bit;
    EXPECT_EQ(obj(s.vertex)->status, 0);
  }

  // Selection skips deleted children and acts on one level only.
  tm_set_object_deleted(1, s.inst_bpf, true, &st);
  // The instance has two children, inst_bpf and inst_pinfam; inst_ppf is a grandchild. The first
  // is marked deleted, so only the second may become selected.
  tm_set_child_selected(1, s.inst, &st);
  EXPECT_EQ(obj(s.inst_bpf)->status, tm_status_deleted);
  EXPECT_EQ(obj(s.inst_pinfam)->status, tm_status_selected);
  EXPECT_EQ(obj(s.inst_ppf)->status, 0);
  tm_set_child_unselected(1, s.inst, &st);
  EXPECT_EQ(obj(s.inst_pinfam)->status, 0);

  struct ChildOp {
    void (*op)(tm_file_index_t, INTEGER16, STATUS_T*);
    INTEGER16 expect;  // status of both children afterwards
  } ops[] = {{tm_set_child_deleted, tm_status_deleted},     {tm_set_child_undeleted, 0},
             {tm_set_child_temporary, tm_status_temporary}, {tm_set_child_untemporary, 0},
             {tm_set_child_picked, tm_status_picked},       {tm_set_child_unpicked, 0}};
  // The rows depend on their order. The undelete row also clears the mark put on inst_bpf above;
  // with that bit still set, the temporary row could not find the plain temporary status.
  for (const ChildOp& c : ops) {
    c.op(1, s.inst, &st);
    EXPECT_EQ(obj(s.inst_bpf)->status, c.expect);
    EXPECT_EQ(obj(s.inst_pinfam)->status, c.expect);
    EXPECT_EQ(obj(s.inst_ppf)->status, 0);
  }
  // Out-of-range fathers and childless objects: nothing, success.
  for (INTEGER16 id : {INTEGER16(0), INTEGER16(-3), INTEGER16(s.vertex + 1), s.vertex}) {
    // A value other than success is put in first, so the 0 afterwards proves that the call wrote
    // its status. Unlike a lookup, which ends the process on id 0, these operations accept such
    // ids.
    st.all = 77;
    tm_set_child_deleted(1, id, &st);
    EXPECT_EQ(st.all, 0);
  }
}

TEST_F(Objects, SizeListingNamesEveryRecord) {
  testsupport::TempDir dir("tm-sizes");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  tm_debug_test();
  // Closing writes out what is still buffered before the file is read. The pointer is then cleared
  // so that nothing later writes to a closed stream.
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  std::string log = testsupport::read_file(dir.file("debug"));
  const std::string gene =
      " tm_object_gene_rec_t            : " + std::to_string(sizeof(tm_object_gene_rec_t)) +
      "    0   \n";
  EXPECT_NE(log.find(gene), std::string::npos);
  size_t at = 0;
  for (const char* name : {"tm_file_gene_recf_t", "tm_object_tag_rec_t", "tm_object_arc_rec_t",
                           "tm_display_probe_rec_t", "tm_object_frame_rec_t"}) {
    // Each search starts where the last name was found, so the names must appear in this order.
    // The spaces around the name keep it from matching part of a longer one.
    size_t p = log.find(std::string(" ") + name + " ", at);
    ASSERT_NE(p, std::string::npos) << name;
    at = p;
  }
  // The file header comes first, then the scalar types, then the object header.
  EXPECT_EQ(log.find(" tm_file_gene_recf_t "), 0u);
  EXPECT_LT(log.find("INTEGER16"), log.find(gene));
}

// ---- Fatal statuses ----

TEST_F(Objects, LookupFailuresAreFatalWithTheirLines) {
  build_sheet();
  struct Case {
    tm_file_index_t f;
    INTEGER16 id;
    int code;
    std::string log;
  } cases[] = {
      {1, 0, 43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "0\n ## error in tm_object_id_ptr ( obj_id < 1 )\n"},
      {1, -1, 43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "-1\n ## error in tm_object_id_ptr ( obj_id < 1 )\n"},
      {1, 30001, 43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "30001\n ## error in tm_object_id_ptr ( obj_id > tm_max_object_id )\n"},
      {1, 30000, 43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "30000    20\n ## error in tm_object_id_ptr ( obj_id > object_id_max )\n"},
      {0, 1, 8, " ## error in tm_object_id_ptr : file_index : 0\n ## error in tm_object_id_ptr \n"},
      {2, 1, 8, " ## error in tm_object_id_ptr : file_index : 2\n ## error in tm_object_id_ptr \n"},
  };
  for (const Case& c : cases) {
    // The body runs in a child process, so the parent's design is the same for each case.
    Death d = die([&] {
      tm_object_gene_rec_t* g;
      STATUS_T s{};
      tm_object_id_ptr(c.f, c.id, &g, &s);
    });
    EXPECT_EQ(d.out, fatal(c.code)) << c.id;
    EXPECT_EQ(d.log, c.log) << c.id;
  }
  Death d = die([] {
    tm_object_vertex_rec_t* v;
    STATUS_T s{};
    // The typed lookup rejects the id under its own message, without the lines of
    // tm_object_id_ptr, but with the same status 43.
    tm_vertex_info_ptr(1, 30001, &v, &s);
  });
  EXPECT_EQ(d.log, " ## error in tm_object_info_ptr ( obj_id invalid )\n");
  EXPECT_EQ(d.out, fatal(43));
  d = die([] {
    // Slot 1 is element 0 of the array. The pointer is cleared in the dying process only.
    tm_vext.filear[0].start_buf_ptr = nullptr;
    tm_file_gene_rec_t* h;
    STATUS_T s{};
    tm_ptrto_gene_file_buf(1, &h, &s);
  });
  EXPECT_EQ(d.log, " ## error 2 in tm_ptrto_gene_file_buf \n");
  EXPECT_EQ(d.out, fatal(18));
}

TEST_F(Objects, CreationFailuresAreFatal) {
  struct Case {
    const char* what;
    // A plain function pointer, so the bodies cannot capture anything, the fixture's st included;
    // each declares the status and id it needs.
    void (*body)();
    int code;
    std::string log;
  } cases[] = {
      {"not initialised",
       [] {
         tm_vext.init_done = false;
         leaf(tm_type_main);
       },
       8, ""},
      {"not the current slot",
       [] {
         tm_vext.num_file_open = 2;
         INTEGER16 id;
         STATUS_T s{};
         tm_object_create(2, tm_type_main, {0, 0}, &id, &s);
       },
       16, ""},
      {"father closed",
       [] {
         INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
         close_obj(m);
         tm_vext.cur_obj_level = 1;  // as if the level had been left up
         leaf(tm_type_page);
       },
       51, " ## error in tm_create_obj (father pb )\n"},
      {"father beyond the file",
       [] {
         tm_vext.cur_obj_level = 1;
         // The stack entry of the current level names the father. The design is empty, so id 5
         // lies beyond its last object.
         tm_curfamily[1] = 5;
         leaf(tm_type_page);
       },
       43, " ## error in tm_create_obj ( invalid father id )\n"},
      {"type 33", [] { leaf(33); }, 48, ""},
      {"open while another is current",
       [] {
         INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
         (void)m;
         reopen(1);
       },
       50, " tm_open_object : object_id :            1\n"},
      {"open of a deleted object",
       [] {
         INTEGER16 m = leaf(tm_type_net);
         STATUS_T s{};
         tm_set_object_deleted(1, m, true, &s);
         reopen(m);
       },
       52, " tm_open_object : object deleted : 1     object_type :             net\n"},
      {"open of an object being created",
       [] {
         INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
         INTEGER16 p = make_open(tm_type_page, {0, 0}, tm_page);
         // The page must be closed first. With an object still current, reopening ends with 50, as
         // in the case further up, before the status of the object asked for matters.
         close_obj(p);
         reopen(m);
       },
       52,
       " tm_open_object : create_done or open_done : 1     object_type :            main\n"
       " tm_open_object : create_done  :  TRUE\n tm_open_object : open_done    : FALSE\n"},
      {"open of id 9", [] { reopen(9); }, 43, " tm_open_object :  object_id_invalid   : 9\n"},
      {"close twice",
       [] {
         // leaf has already closed the object, so the call below is the second close.
         INTEGER16 m = leaf(tm_type_main);
         close_obj(m);
       },
       53, ""},
      {"constructor after close",
       [] {
         leaf(tm_type_main);
         INTEGER16 id;
         STATUS_T s{};
         // A constructor works on the object that is open. After the close there is none, so the
         // lookup gets id 0, as the expected log shows.
         tm_main(&id, &s);
       },
       43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "0\n ## error in tm_object_id_ptr ( obj_id < 1 )\n"},
      {"net constructor on an instance",
       [] {
         // The record is created as an instance but handed to the net constructor, which checks
         // the type of the open object.
         make_open(tm_type_instance, {0, 0}, tm_net);
       },
       51, " tm_net : object_create_invalid \n"},
      {"instance of a non-symbol",
       [] {
         INTEGER16 id;
         STATUS_T s{};
         make_open(tm_type_main, {0, 0}, tm_main);
         tm_object_create(1, tm_type_instance, {0, 0}, &id, &s);
         // Id 1 exists but is the main object, so it is the type that is refused. In the next case
         // id 4 does not exist at all, and the status is 43.
         tm_instance(1, 0, false, &id, &s);
       },
       48, ""},
      {"instance of a symbol beyond the file",
       [] {
         INTEGER16 id;
         STATUS_T s{};
         tm_object_create(1, tm_type_instance, {0, 0}, &id, &s);
         tm_instance(4, 0, false, &id, &s);
       },
       43, " tm_instance : symbol_id_invalid \n"},
      {"a 33rd level",
       [] {
         // All 32 levels can be filled, since each frame stays open; the leaf below would be the
         // 33rd.
         for (int i = 0; i < 32; ++i) make_open(tm_type_frame, {0, 0}, tm_frame);
         leaf(tm_type_frame);
       },
       42, " ## error in tm_create_obj ( level : 33 )\n"},
      {"symbol path with a control character",
       [] {
         INTEGER16 id;
         STATUS_T s{};
         tm_object_create(1, tm_type_symbol, {0, 0}, &id, &s);
         tm_string_record_t path = tmtest::rec("a\tb");
         tm_symbol(&path, &id, &s);
       },
       69, std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Death d = die([&] { c.body(); });
    EXPECT_EQ(d.out, fatal(c.code));
    // For the control-character case only the status lines are compared; its log entry in the
    // table is a placeholder.
    if (c.code != 69) {
      EXPECT_EQ(d.log, c.log);
    }
  }
}

TEST_F(Objects, ThirtyThousandObjectsAndNoMore) {
  INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 id = main;
  while (id < tm_max_object_id) id = leaf(tm_type_vertex_2d);
  EXPECT_EQ(header().object_id_max, 30000);
  EXPECT_EQ(obj(30000)->previous, 29999);
  // Outside a Refusable or a Trap the limit ends the process. It happens in the child process, so
  // the full design is still there for the checks below.
  Death d = die([] { leaf(tm_type_vertex_2d); });
  EXPECT_EQ(d.out, fatal(41));

  // Under a Refusable (a command that may be refused) the creation is
  // refused instead: nothing of the object is made, the stack is as it was.
  const INTEGER16 level = tm_vext.cur_obj_level;
  const INTEGER16 open = tm_vext.open_obj_id;
  // Turns the outcome into text: the code and message of a refusal, or "created" if the object was
  // made after all.
  auto refused = [] {
    try {
      leaf(tm_type_vertex_2d);
    } catch (const toolkit::fatal::LimitReached& limit) {
      return std::to_string(limit.code) + " " + limit.what;
    }
    return std::string("created");
  };
  {
    const toolkit::fatal::Refusable refusable;
    EXPECT_EQ(refused(), "41 the design has reached its 30000 objects");
  }
  EXPECT_EQ(header().object_id_max, 30000);
  EXPECT_EQ(tm_vext.cur_obj_level, level);
  EXPECT_EQ(tm_vext.open_obj_id, open);
  // A Trap set inside the Refusable is the nearer owner: it takes the
  // status as any other; a Refusable inside a Trap refuses again.
  {
    const toolkit::fatal::Refusable refusable;
    const toolkit::fatal::Trap trap;
    EXPECT_THROW(leaf(tm_type_vertex_2d), toolkit::fatal::Trapped);
    const toolkit::fatal::Refusable inner;
    EXPECT_EQ(refused(), "41 the design has reached its 30000 objects");
  }
}

// What a command refused in the middle of a creation leaves open is closed
// again: the objects it created or reopened lose those bits, the stack and
// the current object are those it began with; what was open before stays.
TEST_F(Objects, ClosingWhatARefusedCommandLeftOpen) {
  const INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  const INTEGER16 page = make_open(tm_type_page, {0, 0}, tm_page);
  close_obj(page);
  tm_open_objects_t before;
  // Taken while main is still being created and the page is closed, so main has to stay open
  // afterwards and the page has to end closed.
  tm_object_inq_open(&before);
  ASSERT_TRUE(before.open[1]);
  // The command reopens the page and begins a child of it.
  reopen(page);
  INTEGER16 child = 0;
  // Deliberately not closed: at this point both the reopened page and its new child are open, at
  // levels 2 and 3.
  tm_object_create(1, tm_type_grid_2d, {0, 0}, &child, &st);
  tm_object_close_since(before);
  EXPECT_EQ(obj(page)->status & (tm_status_create | tm_status_open), 0);
  EXPECT_EQ(obj(child)->status & (tm_status_create | tm_status_open), 0);
  EXPECT_NE(obj(main)->status & tm_status_create, 0);
  EXPECT_EQ(tm_vext.cur_obj_level, before.level);
  EXPECT_EQ(tm_vext.open_obj_id, before.open_obj_id);
  // The stack entries go by level. This one lies above the restored level 1 and must still be what
  // it was when the state was taken.
  EXPECT_EQ(tm_curfamily[2], before.ids[2]);
}

}  // namespace
