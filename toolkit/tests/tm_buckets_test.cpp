// The vertex and segment bucket lists, the net iterators and the property
// lookup by name.
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tm_objects_test_util.h"

using namespace tmobj;

namespace {

// The fixture for the bucket list tests. build() makes a sheet, vertex() and segment() add objects
// through the toolkit's constructors, which also file them, and the readers below walk tm_vext's
// list arrays to see where an object landed. The order matters: SetUp switches filing on and
// empties the lists, then build() must run before vertex() or segment(), since those reopen
// families whose ids come from s.
class Buckets : public ::testing::Test {
 protected:
  // Slot 1: main / page / grid of the given page size; a vertex family, an
  // instance of a symbol at (400000, 300000) with one pin at (-5000, 0), and
  // a net family with one net (graphics, property family). Lists kept.
  void SetUp() override {
    fresh_toolkit(2);
    tm_vext.vertex_list_to_do = true;
    tm_empty_vertex_segment_list();
  }

  // With the default page a bucket is 100000 wide and 75000 high, because 800000 and 600000 are
  // split into eight columns and rows. The expected cells in the tests rest on these numbers. The
  // grid object's opposite point carries the page size, so changing it moves every bucket border.
  void build(tm_pointreal_t page_size = {800000, 600000}, bool with_grid = true) {
    s = build_sheet();
    if (with_grid) {
      obj(s.grid)->object_type = tm_type_grid_2d;
      auto* g = reinterpret_cast<tm_object_grid_rec_t*>(obj(s.grid));
      g->opposite_pt = page_size;
    } else {
      // An id of 0 in the header stands for a sheet without a grid object, so page_size has no
      // effect in this branch.
      header().grid_obj_id = 0;
    }
    obj(s.inst)->origin = {400000, 300000};
  }

  // A vertex at `p` (created at the origin) in the vertex family.
  INTEGER16 vertex(tm_pointreal_t p) {
    // The family must be open to take a new child, and is closed again so that the next helper can
    // open another one. The vertex gets its real position from p inside the constructor call,
    // after being created at the origin.
    reopen(s.vert_fam);
    const INTEGER16 id = leaf_ctor(
        tm_type_vertex_2d, {0, 0},
        [&](INTEGER16* cid, tm_boundsreal_t* b, STATUS_T* t) { tm_vertex_2dreal(p, cid, b, t); });
    close_obj(s.vert_fam);
    return id;
  }

  // Takes the ids of two ends, which may be vertices or an instance's pin property family, and
  // adds the segment under the graphics object of the sheet's net.
  INTEGER16 segment(INTEGER16 v1, INTEGER16 v2) {
    reopen(s.net_graphics);
    const INTEGER16 id = add_segment(v1, v2);
    close_obj(s.net_graphics);
    return id;
  }

  // The buckets whose vertex list holds the object.
  std::set<std::pair<int, int>> vertex_buckets(INTEGER16 id) {
    // A set hides repeats: an object filed twice in one bucket would look the same as one filed
    // once. Use filed() where the number of elements matters.
    std::set<std::pair<int, int>> where;
    for (int c = 0; c < tm_buckets; ++c)
      for (int r = 0; r < tm_buckets; ++r)
        for (auto* e = tm_vext.vertex_list_ar[c][r]; e != nullptr; e = e->pprevvert)
          if (e->pvertex->gene.object_id == id) where.insert({c, r});
    return where;
  }

  // Same walk as vertex_buckets(), but one segment can give many cells, as it is filed in each
  // bucket of a rectangle.
  std::set<std::pair<int, int>> segment_buckets(INTEGER16 id) {
    std::set<std::pair<int, int>> where;
    for (int c = 0; c < tm_buckets; ++c)
      for (int r = 0; r < tm_buckets; ++r)
        for (auto* e = tm_vext.segment_list_ar[c][r]; e != nullptr; e = e->pprevsegm)
          if (e->psegment->gene.object_id == id) where.insert({c, r});
    return where;
  }

  // Counts list elements, not objects: a segment filed in four buckets adds 4. This makes it
  // sensitive to duplicates that the two set readers can't show.
  int filed() {
    int n = 0;
    for (int c = 0; c < tm_buckets; ++c)
      for (int r = 0; r < tm_buckets; ++r) {
        for (auto* e = tm_vext.vertex_list_ar[c][r]; e != nullptr; e = e->pprevvert) ++n;
        for (auto* e = tm_vext.segment_list_ar[c][r]; e != nullptr; e = e->pprevsegm) ++n;
      }
    return n;
  }

  Sheet s{};
  STATUS_T st{};
};

using Cells = std::set<std::pair<int, int>>;

TEST_F(Buckets, VerticesAreFiledByTheBucketRule) {
  build();
  // The column is x * 8 / 800000 and the row y * 8 / 600000, cut down to whole numbers and held
  // within 0 to 7. So y = 75000 is the first value of row 1, x = 99999 is still column 0, x =
  // -200000 is pulled up to column 0, and y = 700000 is pulled down to row 7.
  struct Case {
    tm_pointreal_t at;
    int c, r;
  } cases[] = {{{0, 0}, 0, 0},           {{99999, 75000}, 0, 1},
               {{100000, 599999}, 1, 7}, {{-200000, 700000}, 0, 7},
               {{799999, 599999}, 7, 7}, {{2000000000, 5}, 7, 0}};
  for (const Case& c : cases) {
    INTEGER16 v = vertex(c.at);
    EXPECT_EQ(vertex_buckets(v), (Cells{{c.c, c.r}})) << c.at.x << "," << c.at.y;
  }
  // The newest vertex heads its list.
  INTEGER16 a = vertex({10, 10});
  INTEGER16 b = vertex({20, 20});
  // New elements go in at the head, so pprevvert leads from the newest vertex to older ones.
  EXPECT_EQ(tm_vext.vertex_list_ar[0][0]->pvertex->gene.object_id, b);
  EXPECT_EQ(tm_vext.vertex_list_ar[0][0]->pprevvert->pvertex->gene.object_id, a);
}

TEST_F(Buckets, SegmentsAreFiledInEveryBucketTheyMaySpan) {
  build();
  INTEGER16 v1 = vertex({50000, 50000});
  INTEGER16 v2 = vertex({350000, 50000});
  INTEGER16 v3 = vertex({150000, 300000});
  // The ends lie in columns 0 and 3 of row 0, so the two columns between them are filled in as
  // well.
  EXPECT_EQ(segment_buckets(segment(v1, v2)), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // The ends are in buckets (1, 4) and (0, 0), and the whole 2 by 5 rectangle between them is
  // filed. That includes cells the line does not cross, such as (0, 4). The larger end is passed
  // first, which shows that the order of the ends does not matter.
  EXPECT_EQ(
      segment_buckets(segment(v3, v1)),
      (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
  // An end on an instance pin counts at the pin's absolute position:
  // (400000 - 5000, 300000) is bucket (3, 4).
  EXPECT_EQ(segment_buckets(segment(v2, s.inst_ppf)),
            (Cells{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}));
  // An end beyond the file: the other end stands for both.
  tm_object_segment_rec_t* seg;
  INTEGER16 id = segment(v1, v2);
  tm_segment_info_ptr(1, id, &seg, &st);
  seg->vertex2 = 30000;
  // The constructor has already filed this segment in columns 0 to 3. Without emptying the lists
  // those elements would still be found after the second filing and hide its result.
  tm_empty_vertex_segment_list();
  tm_save_segment_list(1, seg, &st);
  // vertex2 is past the last object id, so v1 at (50000, 50000) is used for both ends and the
  // rectangle shrinks to one bucket.
  EXPECT_EQ(segment_buckets(id), (Cells{{0, 0}}));
}

TEST_F(Buckets, NoGridObjectOrAnEmptyPageFilesInBucketZero) {
  // One unusable page dimension sends both axes to 0. With the negative width, y = 500000 on a
  // height of 600000 would otherwise give row 6, and with the zero height, x = 700000 on a width
  // of 800000 would give column 7.
  struct Case {
    const char* what;
    tm_pointreal_t page;
    bool with_grid;
  } cases[] = {{"no grid object", {0, 0}, false},
               {"page of size 0", {0, 0}, true},
               {"page of negative width", {-800000, 600000}, true},
               {"page of zero height", {800000, 0}, true}};
  for (const Case& c : cases) {
    // Starts from a fresh toolkit for each case, so elements and ids of the previous sheet can't
    // slip into the next one.
    SetUp();
    build(c.page, c.with_grid);
    INTEGER16 v1 = vertex({700000, 500000});
    INTEGER16 v2 = vertex({-10, 90000000});
    EXPECT_EQ(vertex_buckets(v1), (Cells{{0, 0}})) << c.what;
    EXPECT_EQ(segment_buckets(segment(v1, v2)), (Cells{{0, 0}})) << c.what;
  }
  // The arguments are a position and a page length. A length of zero or below gives bucket 0
  // without a division by it, and the largest 32-bit position is still held at 7.
  EXPECT_EQ(tm_bucket_of(5, 0), 0);
  EXPECT_EQ(tm_bucket_of(-5, -10), 0);
  EXPECT_EQ(tm_bucket_of(2147483647, 1), 7);
}

TEST_F(Buckets, NothingIsFiledWhileTheListsAreOff) {
  // Must come before build(), since SetUp has just switched filing on and the constructors consult
  // the flag as objects are made.
  tm_vext.vertex_list_to_do = false;
  build();
  INTEGER16 v1 = vertex({1, 1});
  INTEGER16 v2 = vertex({2, 2});
  segment(v1, v2);
  // A status left over from before shows that the call itself writes 0, even though it has nothing
  // to file.
  st.all = 3;
  tm_init_vertex_segment_list(1, &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(filed(), 0);
}

TEST_F(Buckets, RebuildingReusesTheOldElements) {
  build();
  std::vector<INTEGER16> vs;
  // The points run down the page diagonal from (0, 0) to (760000, 570000). Of the 19 segments
  // joining them, 12 stay in one bucket and 7 cross into the next column and row, taking four
  // buckets apiece, so the reuse below is tried with uneven lists.
  for (int i = 0; i < 20; ++i) vs.push_back(vertex({i * 40000, i * 30000}));
  for (int i = 0; i + 1 < 20; ++i) segment(vs[i], vs[i + 1]);
  const int first = filed();
  // Taken once everything is filed, so it is the number of elements the rebuilds have to manage
  // with.
  const INTEGER32 allocated = tm_bucket_elements_allocated();
  STATUS_T x{};
  bool deleted = false;
  tm_set_object_deleted(1, vs[0], true, &x);
  // A rebuild goes through the objects of the sheet, so this vertex would be filed then and upset
  // the count compared with first. Marking it deleted keeps it out.
  tm_set_object_deleted(1, s.vertex, true, &x);  // never filed: made without constructor
  for (int round = 0; round < 3; ++round) {
    // Either way of emptying: the toolkit's, or the heads set to none by hand.
    if (round == 1) {
      // The loop variable has to be a reference to the pointer, or only a copy of the head would
      // be cleared. After this the elements can't be reached from the lists, so reuse can't depend
      // on walking them.
      for (auto& col : tm_vext.vertex_list_ar)
        for (auto*& h : col) h = nullptr;
      for (auto& col : tm_vext.segment_list_ar)
        for (auto*& h : col) h = nullptr;
    } else {
      tm_empty_vertex_segment_list();
    }
    tm_init_vertex_segment_list(1, &st);
    // Just one element goes missing. The segment that starts at the deleted vertex is still filed,
    // because the deletion of an end does not remove the segment itself.
    EXPECT_EQ(filed(), first - 1) << round;  // the deleted vertex is left out
    EXPECT_EQ(tm_bucket_elements_allocated(), allocated) << round;
  }
  // Leaving a vertex out of the lists must not clear its deleted mark.
  tm_inq_object_deleted(1, vs[0], &deleted, &x);
  EXPECT_TRUE(deleted);
}

TEST_F(Buckets, WarningsAndFatalFilings) {
  build();
  INTEGER16 v1 = vertex({1, 1});
  INTEGER16 v2 = vertex({2, 2});
  INTEGER16 sg = segment(v1, v2);
  testsupport::TempDir dir("tm-buckets");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  // The calls up to the rebuild of slot 2 log a line and return; none of them ends the program.
  // The ids in the log follow from the order of creation: v1 is 21, v2 is 22 and the segment is
  // 23, the highest id.
  tm_set_object_deleted(1, v1, true, &st);
  tm_save_vertex_list(1, reinterpret_cast<tm_object_vertex_rec_t*>(obj(v1)), &st);
  auto* seg = reinterpret_cast<tm_object_segment_rec_t*>(obj(sg));
  // An end of 0 gives a warning, while a negative end is fatal, as a case below shows.
  seg->vertex1 = 0;
  tm_save_segment_list(1, seg, &st);
  tm_set_object_deleted(1, sg, true, &st);
  // vertex1 is still 0 here, yet the log has just the deleted warning, so the deleted mark is
  // tested before the ends.
  tm_save_segment_list(1, seg, &st);
  tm_init_vertex_segment_list(2, &st);
  // Closing flushes the lines so that the file can be read back. The pointer is then cleared
  // because the toolkit would otherwise go on writing to a closed stream.
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(testsupport::read_file(dir.file("debug")),
            " tm_save_vertex_list : file_index:1  :  vertex_id:21  object_id_max:23  : warning  "
            "deleted ?? :  TRUE\n"
            "tm_save_segment_list : file_index:1  :  segment_id:23   vertex_id:0 22  : warning  "
            "null  ?? : \n"
            "tm_save_segment_list : file_index:1  :  segment_id:23  object_id_max:23  : warning  "
            "deleted ?? :  TRUE\n"
            " tm_init_vertex_segment_list : file_index:2 ???? error !!  <> 1 \n");

  FatalCase cases[] = {
      {"vertex of slot 2",
       [v2] {
         STATUS_T x{};
         tm_save_vertex_list(2, reinterpret_cast<tm_object_vertex_rec_t*>(obj(v2)), &x);
       },
       8, ""},
      {"no vertex",
       [] {
         STATUS_T x{};
         tm_save_vertex_list(1, nullptr, &x);
       },
       16, " tm_save_vertex_list : file_index : 1\ntm_save_vertex_list  : ptrto_vertex_rec: 0\n"},
      {"a segment as a vertex",
       [sg] {
         // The segment is still marked deleted at this point, but the result is the fatal type
         // error and not the deleted warning: the type is tested first.
         STATUS_T x{};
         tm_save_vertex_list(1, reinterpret_cast<tm_object_vertex_rec_t*>(obj(sg)), &x);
       },
       48,
       "tm_save_vertex_list : file_index:1  : vertex_id:23  net_id: 0  object_id_max:23  : "
       "object_type:   segment\n"},
      {"a vertex as a segment",
       [v2] {
         STATUS_T x{};
         tm_save_segment_list(1, reinterpret_cast<tm_object_segment_rec_t*>(obj(v2)), &x);
       },
       48,
       "tm_save_segment_list : file_index:1  :  segment_id:22  object_id_max:23  : object_type : "
       " vertex_2d\n"},
      {"a negative end",
       [seg] {
         STATUS_T x{};
         // Clears the deleted mark set earlier. With it in place the call would stop at the
         // warning and not reach the test of the ends.
         seg->gene.status = 0;
         seg->vertex1 = -4;
         tm_save_segment_list(1, seg, &x);
       },
       16,
       "tm_save_segment_list : file_index:1 : vertex_id1:-4   vertex_id2: 22  object_id_max:23\n"},
      {"both ends beyond the file",
       [seg] {
         STATUS_T x{};
         seg->gene.status = 0;
         // The highest id is 23, so 24 and 25 are both past the file. One such end is replaced by
         // the other, but here no end is left to give a position.
         seg->vertex1 = 24;
         seg->vertex2 = 25;
         tm_save_segment_list(1, seg, &x);
       },
       16,
       "tm_save_segment_list : file_index:1 : vertex_id1:24   vertex_id2: 25  object_id_max:23\n"},
  };
  expect_fatal_cases(cases);
}

TEST_F(Buckets, NetIteratorsReturnDeletedMembersToo) {
  build();
  INTEGER16 v1 = vertex({1, 1});
  INTEGER16 v2 = vertex({2, 2});
  INTEGER16 a = segment(v1, v2);
  INTEGER16 b = segment(v2, v1);
  tm_set_object_deleted(1, a, true, &st);
  std::vector<INTEGER16> seen;
  INTEGER16 id;
  // The first call finds the start, the next call replaces id with its successor, and 0 ends the
  // walk. Deleted members come back too, so a caller who wants live ones must test each id.
  for (tm_inq_first_net_segment_id(1, s.net, &id, &st); id != 0;
       tm_inq_next_net_segment_id(1, &id, &st))
    seen.push_back(id);
  EXPECT_EQ(seen, (std::vector<INTEGER16>{s.seg, a, b}));

  tm_string_record_t name = tmtest::rec("Inst"), value = tmtest::rec("U1");
  std::vector<INTEGER16> props;
  reopen(s.net_propfam);
  for (int i = 0; i < 3; ++i) {
    INTEGER16 p = 0, cid;
    tm_boundsreal_t box;
    // Creating opens the property, the constructor fills the open object, and closing it lets the
    // next one become a child of the family and not of this property.
    tm_object_create(1, tm_type_property_2d, {0, 0}, &p, &st);
    tm_property_2dreal(&name, &value, false, true, 0, 100, 1, {0, 0}, &cid, &box, &st);
    close_obj(p);
    props.push_back(p);
  }
  close_obj(s.net_propfam);
  tm_set_object_deleted(1, props[1], true, &st);
  seen.clear();
  for (tm_inq_first_net_property_id(1, s.net, &id, &st); id != 0;
       tm_inq_next_net_property_id(1, &id, &st))
    seen.push_back(id);
  // The order is that of creation, with the deleted middle property still in its place.
  EXPECT_EQ(seen, props);

  // A net whose graphics object has no child has no segment.
  reopen(s.net_fam);
  // Two different kinds of emptiness are built here: bare has its graphics object and property
  // family, both childless, while lone has neither. The first gives id 0 in both iterators, the
  // second is fatal.
  INTEGER16 bare = make_open(tm_type_net, {0, 0}, tm_net);
  INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  close_obj(g);
  INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(bare);
  INTEGER16 lone = make_open(tm_type_net, {0, 0}, tm_net);
  close_obj(lone);
  close_obj(s.net_fam);
  // Any value but 0 will do. It proves that the call writes 0 when there is no segment, and does
  // not just leave id alone.
  id = 77;
  tm_inq_first_net_segment_id(1, bare, &id, &st);
  EXPECT_EQ(id, 0);
  tm_inq_first_net_property_id(1, bare, &id, &st);
  EXPECT_EQ(id, 0);

  Death d = die([lone] {
    INTEGER16 x;
    STATUS_T t{};
    tm_inq_first_net_segment_id(1, lone, &x, &t);
  });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, " tm_inq_first_net_segment_id : graphics_id : 0\n");
  d = die([lone] {
    INTEGER16 x;
    STATUS_T t{};
    tm_inq_first_net_property_id(1, lone, &x, &t);
  });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, " tm_inq_first_net_prop_id : property_family_id : 0\n");
  d = die([this] {
    INTEGER16 x;
    STATUS_T t{};
    tm_inq_first_net_segment_id(1, s.vertex, &x, &t);
  });
  EXPECT_EQ(d.out, fatal(48));
  EXPECT_EQ(d.log,
            " tm_inq_first_net_segment_id : net_id : 20    : type \"net\" :       vertex_2d\n");
  // The 0 that ends a walk must not be passed on to the next call, which takes it as an error.
  // Loops therefore have to test id before they advance.
  d = die([] {
    INTEGER16 x = 0;
    STATUS_T t{};
    tm_inq_next_net_segment_id(1, &x, &t);
  });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, " tm_inq_next_net_seg_id : segment_id  : 0\n");
}

TEST_F(Buckets, PropertyLookupByName) {
  build();
  reopen(s.sym_pin);
  std::vector<INTEGER16> props;
  // The repeated name shows which match wins, and "Ref" between the matches shows that a lookup
  // goes past other names.
  for (const char* n : {"Inst", "Inst", "Ref", "Inst"}) {
    tm_string_record_t name = tmtest::rec(n), value = tmtest::rec("v");
    INTEGER16 p = 0, cid;
    tm_boundsreal_t box;
    tm_object_create(1, tm_type_property_2d, {0, 0}, &p, &st);
    tm_property_2dreal(&name, &value, false, true, 0, 100, 1, {0, 0}, &cid, &box, &st);
    close_obj(p);
    props.push_back(p);
  }
  close_obj(s.sym_pin);
  struct Case {
    const char* name;
    bool found;
    INTEGER16 id;
  } cases[] = {{"INST", true, props[0]},
               {"inst", true, props[0]},
               {"INST2", false, 0},
               {"ref", true, props[2]},
               {"", false, 0}};
  for (const Case& c : cases) {
    tm_string_record_t n = tmtest::rec(c.name);
    INTEGER16 id = 99;
    // Both outputs start with wrong values, so a passing case proves that the call wrote them,
    // including id 0 when nothing is found.
    bool found = !c.found;
    tm_find_property_name(1, s.sym_pin, &n, &id, &found);
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  // A deleted property of that name is skipped; the next live one is found.
  tm_set_object_deleted(1, props[0], true, &st);
  tm_set_object_deleted(1, props[1], true, &st);
  tm_string_record_t n = tmtest::rec("INST");
  INTEGER16 id = 0;
  bool found = false;
  tm_find_property_name(1, s.sym_pin, &n, &id, &found);
  EXPECT_TRUE(found);
  // props[0] and props[1] are deleted and props[2] is named "Ref", which leaves the fourth
  // property as the first live match.
  EXPECT_EQ(id, props[3]);

  // The father must be of a type that can hold properties directly. A net is refused although it
  // has a property family below it, so callers must pass that family's id. An id of 0 fails
  // earlier, with status 43 in place of 48.
  Death d = die([this] {
    tm_string_record_t x = tmtest::rec("A");
    INTEGER16 i;
    bool f;
    tm_find_property_name(1, s.net, &x, &i, &f);
  });
  EXPECT_EQ(d.out, fatal(48));
  EXPECT_EQ(d.log,
            "tm_find_property_name # father type invalid   : object_type :             net\n");
  d = die([this] {
    tm_string_record_t x = tmtest::rec("A");
    INTEGER16 i;
    bool f;
    tm_find_property_name(1, s.sym_pinfam, &x, &i, &f);
  });
  EXPECT_EQ(d.out, fatal(48));
  d = die([] {
    tm_string_record_t x = tmtest::rec("A");
    INTEGER16 i;
    bool f;
    tm_find_property_name(1, 0, &x, &i, &f);
  });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, " tm_find_property_name  : prop_fam_id  :            0\n");
}

}  // namespace
