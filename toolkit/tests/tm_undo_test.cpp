// The undo and redo log: steps, the undo and redo walks, every kind of
// element, the reuse of elements after an undo, and the fatal cases.
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tm_objects_test_util.h"

using namespace tmobj;

namespace {

// Runs the undo log through short command scripts, so that a test can state the calls in one line
// and compare the answers and the status words afterwards.
class Undo : public ::testing::Test {
 protected:
  // A main object with six closed children (ids 2 to 7), made before the log
  // starts, so their creation is not logged.
  void SetUp() override {
    fresh_toolkit();
    INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
    for (int i = 0; i < 6; ++i) leaf(tm_type_vertex_2d);
    close_obj(m);
    // The log starts last, so an undo cannot go back past this state and remove the children.
    tm_undo_init(1);
  }

  // Runs a script of commands: "step", "sel N", "unsel N", "del N",
  // "undel N", "create", "undo", "redo", "restart" (the log started again),
  // "mark" (where a command begins) and "take" (what was logged since the
  // mark taken back). Returns the results of the undos and redos, "T" or
  // "F" each, and of the take-backs, "<changes>/<steps>".
  std::string run(const std::vector<std::string>& script) {
    std::string results;
    for (const std::string& line : script) {
      // A command without a number leaves id at 0; the branches for those commands do not use it.
      std::istringstream in(line);
      std::string cmd;
      int id = 0;
      in >> cmd >> id;
      bool ok = false;
      if (cmd == "step") {
        tm_undo_define_new_step();
      } else if (cmd == "sel" || cmd == "unsel") {
        // One toolkit call serves both commands, and its flag tells setting the bit from clearing
        // it.
        tm_set_object_selected(1, static_cast<INTEGER16>(id), cmd == "sel", &st);
      } else if (cmd == "del" || cmd == "undel") {
        tm_set_object_deleted(1, static_cast<INTEGER16>(id), cmd == "del", &st);
      } else if (cmd == "create") {
        // Made after the log was started, so this creation is logged. The first one in a script
        // gets id 8 and adds a seventh word to statuses().
        leaf(tm_type_main);
      } else if (cmd == "undo") {
        tm_undo_restore_one_step(&ok);
        results += ok ? "T" : "F";
      } else if (cmd == "redo") {
        tm_redo_restore_one_step(&ok);
        results += ok ? "T" : "F";
      } else if (cmd == "restart") {
        tm_undo_init(1);
      } else if (cmd == "mark") {
        // The mark is kept in the fixture, so commands between "mark" and "take" can restart the
        // log or undo past it.
        mark_ = tm_undo_inq_mark();
      } else if (cmd == "take") {
        // The callback below captures nothing and counts in a static member, which therefore has
        // to be cleared before each take-back.
        steps_taken_back = 0;
        // The returned number leaves out the step markers, which the callback counts. For "step,
        // sel 3, del 4, step, create" that gives 3 changes and 2 steps, "3/2".
        const int n = tm_undo_take_back(mark_, [](tm_undo_objet_rec_t* m) {
          if (m->operation == tm_undo_new_step) ++steps_taken_back;
        });
        results += std::to_string(n) + "/" + std::to_string(steps_taken_back);
      } else {
        // A misspelt command fails the test at once, but the rest of the script still runs.
        ADD_FAILURE() << "unknown command " << line;
      }
    }
    return results;
  }

  // Status words of objects 2 to the highest id, e.g. "0 1 0 32 0 0 0".
  std::string statuses() {
    std::string s;
    // Object 1 is left out. The end comes from the file header, so objects created by the script
    // show up too.
    for (INTEGER16 id = 2; id <= header().object_id_max; ++id)
      s += (s.empty() ? "" : " ") + std::to_string(obj(id)->status);
    return s;
  }

  STATUS_T st{};
  tm_undo_mark_t mark_{};
  static inline int steps_taken_back = 0;
};

// In the status words 1 means selected and 32 deleted. An undo that meets an empty step removes
// just that step and answers false: "step, sel 2, step, step" and three undos give F, F and then T
// for the selection.
TEST_F(Undo, ScenarioTable) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    std::string results;
    std::string statuses;  // objects 2 onwards
  } cases[] = {
      {"select two, delete a third, undo",
       {"step", "sel 2", "sel 3", "del 4", "undo"},
       "T",
       "0 0 0 0 0 0"},
      {"then redo", {"step", "sel 2", "sel 3", "del 4", "undo", "redo"}, "TT", "1 1 32 0 0 0"},
      {"selecting twice logs once",
       {"step", "sel 2", "sel 2", "undo", "undo"},
       "TF",
       "0 0 0 0 0 0"},
      {"clearing a clear bit logs nothing",
       {"step", "undel 2", "unsel 3", "undo"},
       "F",
       "0 0 0 0 0 0"},
      {"undo of a creation deletes, redo revives",
       {"step", "create", "undo"},
       "T",
       "0 0 0 0 0 0 32"},
      {"create, undo, redo", {"step", "create", "undo", "redo"}, "TT", "0 0 0 0 0 0 0"},
      {"empty steps are removed one undo each",
       {"step", "sel 2", "step", "step", "undo", "undo", "undo"},
       "FFT",
       "0 0 0 0 0 0"},
      {"redo passes over the empty steps and then finds nothing",
       {"step", "sel 2", "step", "step", "undo", "undo", "undo", "redo", "redo"},
       "FFTTF",
       "1 0 0 0 0 0"},
      {"redo is lost after a new step",
       {"step", "sel 2", "step", "sel 3", "undo", "undo", "step", "sel 4", "redo"},
       "TTF",
       "0 0 1 0 0 0"},
      {"steps undone and redone in turn",
       {"step", "sel 2", "step", "del 3", "step", "sel 4", "undo", "undo", "redo", "undo", "undo",
        "undo", "redo", "redo", "redo", "redo"},
       "TTTTTFTTTF",
       "1 32 1 0 0 0"},
      {"undo right after the start", {"undo", "redo"}, "FF", "0 0 0 0 0 0"},
      {"changes logged before the first step are undone, not fatal",
       {"sel 2", "del 3", "undo", "undo", "redo"},
       "TFT",
       "1 32 0 0 0 0"},
      {"changes before the first step, then a step",
       {"sel 2", "step", "sel 3", "undo", "undo", "undo", "redo", "redo"},
       "TTFTT",
       "1 1 0 0 0 0"},
      // A command refused on the way is taken back whole, its steps and
      // changes dropped from the log: no redo brings them back, the step
      // before it is undone next.
      {"a refused command is taken back whole",
       {"step", "sel 2", "mark", "step", "sel 3", "del 4", "step", "create", "take", "redo",
        "undo"},
       "3/2FT",
       "0 0 0 0 0 0 32"},
      {"a command that logged nothing keeps the redo history",
       {"step", "sel 2", "undo", "mark", "take", "redo"},
       "T0/0T",
       "1 0 0 0 0 0"},
      {"a take-back after a new log begins does nothing",
       {"mark", "restart", "step", "sel 2", "take", "undo"},
       "0/0T",
       "0 0 0 0 0 0"},
      {"a take-back whose mark an undo went past does nothing",
       {"step", "sel 2", "mark", "undo", "take", "redo"},
       "T0/0T",
       "1 0 0 0 0 0"},
      {"new steps after a take-back undo as usual",
       {"step", "sel 2", "mark", "step", "sel 3", "take", "step", "del 5", "undo", "undo", "undo"},
       "1/1TTF",
       "0 0 0 0 0 0"},
  };
  for (const Case& c : cases) {
    // gtest called SetUp once for the whole test; calling it again gives each row fresh objects,
    // ids and a fresh log.
    SetUp();
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.script), c.results);
    EXPECT_EQ(statuses(), c.statuses);
  }
}

TEST_F(Undo, RedoRepeatsInOrderAndBasePointFollowsTheSteps) {
  // The base point is set before the step is defined, because the step marker keeps the value of
  // that moment.
  tm_vext.base_point = {11, 12};
  run({"step"});
  // Moved after the marker was written, so an undo that returns to 11, 12 shows that the marker
  // counts and not the state at the changes.
  tm_vext.base_point = {21, 22};
  run({"sel 2", "sel 3", "del 4"});
  run({"undo"});
  EXPECT_EQ(tm_vext.base_point.x, 11);
  EXPECT_EQ(tm_vext.base_point.y, 12);
  // Redo walks forward: after it the current element is the step's last.
  tm_vext.base_point = {0, 0};
  // The base point was set to zero just before, so finding 11 afterwards proves that redo sets it
  // as well.
  run({"redo"});
  EXPECT_EQ(tm_vext.base_point.x, 11);
  // The previous links lead back through the changes in the order they were made: 4, 3, 2.
  EXPECT_EQ(tm_vext.ptrto_undo_cur->object_id, 4);
  EXPECT_EQ(tm_vext.ptrto_undo_cur->previous->object_id, 3);
  EXPECT_EQ(tm_vext.ptrto_undo_cur->previous->previous->object_id, 2);
  EXPECT_EQ(tm_vext.check_data_done, 1);
}

// Undone elements stay chained behind the current one, and new entries overwrite them in place
// instead of taking new memory.
TEST_F(Undo, ElementsAreReusedAfterAnUndo) {
  run({"step", "sel 2", "sel 3", "undo"});
  // After the undo the current element is the start again; the marker and the two selections are
  // still linked behind it.
  tm_undo_objet_rec_t* marker = tm_vext.ptrto_undo_start->following;
  tm_undo_objet_rec_t* second = marker->following;
  tm_undo_objet_rec_t* third = second->following;
  // This logs a marker and one change, so it fills the first two of the three old elements.
  run({"step", "del 5"});
  EXPECT_EQ(tm_vext.ptrto_undo_start->following, marker);
  EXPECT_EQ(marker->following, second);
  EXPECT_EQ(tm_vext.ptrto_undo_cur, second);
  EXPECT_EQ(second->operation, tm_undo_deleted);
  // The cut after the last reused element is what ends the redo history: the third element can no
  // longer be reached from the log.
  EXPECT_EQ(second->following, nullptr);
  EXPECT_NE(third, nullptr);
}

// The first undo finds the start, the second redo passes the two empty steps and finds nothing,
// and the last redo follows a new step that cut the history. The undos of empty steps write no
// line.
TEST_F(Undo, LogLinesOfTheRefusals) {
  testsupport::TempDir dir("tm-undo");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  run({"undo", "step", "sel 2", "step", "step", "undo", "undo", "undo", "redo", "redo", "undo",
       "undo", "step", "redo"});
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(testsupport::read_file(dir.file("debug")),
            "#tm_undo_restore_one_step : starting_step \n"
            "# tm_redo_restore_one_step : nothing to redo 2 \n"
            "#tm_redo_restore_one_step : ptr_cur.following = nil nothing to do 1\n");
}

// Adds helpers that write an element straight into the log, with old and new values chosen by the
// test.
class UndoKinds : public Undo {
 protected:
  // Logs one element of `op` on object `id` in a new step, with `fill`
  // storing its data.
  void log(INTEGER16 id, INTEGER16 op, const std::function<void(tm_undo_objet_rec_t*)>& fill) {
    // The object itself is not changed here. The values sit only in the element, so the first undo
    // brings the old ones into the object and the redo the new ones. fill works on the current
    // element and so must run right after it was logged.
    tm_undo_define_new_step();
    tm_undo_put_object(1, id, op);
    fill(tm_vext.ptrto_undo_cur);
  }
  bool undo() {
    bool ok;
    tm_undo_restore_one_step(&ok);
    return ok;
  }
  bool redo() {
    bool ok;
    tm_redo_restore_one_step(&ok);
    return ok;
  }
  // The cast is unchecked, so REC must fit the type of the object. The name hides the rec() that
  // builds strings, which is why the tests of this class write tmtest::rec.
  template <typename REC>
  REC* rec(INTEGER16 id) {
    return reinterpret_cast<REC*>(obj(id));
  }
  // Objects are added under the main object, which has to be open for that and is closed again so
  // the tree is complete.
  INTEGER16 add(INTEGER16 type, tm_pointreal_t origin = {0, 0}) {
    reopen(1);
    INTEGER16 id = leaf(type, origin);
    close_obj(1);
    return id;
  }
};

// Changing the grid's size must also renew the bounds of its page and of the main object above it.
TEST_F(UndoKinds, PageSizeIsCarriedUpTheTree) {
  reopen(1);
  INTEGER16 page = make_open(tm_type_page, {100, 200}, tm_page);
  INTEGER16 grid = leaf(tm_type_grid_2d, {10, 20});
  close_obj(page);
  close_obj(1);
  // An origin on the main object itself, to show that it does not enter its own bounds.
  obj(1)->origin = {5, 5};
  obj(grid)->bounds = {0, 0, 0, 0};
  log(grid, tm_undo_page_size, [](tm_undo_objet_rec_t* e) {
    e->UU.U1.old_point = {800000, 600000};
    e->UU.U1.new_point = {1000000, 700000};
  });
  EXPECT_TRUE(undo());
  // The bounds are in the object's own coordinates, and each level up adds the origin of the
  // child: the right edge 800000 becomes 800010 in the page and 800110 in the main object, the
  // lower edge 600000 becomes 600020 and 600220.
  EXPECT_EQ(rec<tm_object_grid_rec_t>(grid)->opposite_pt.x, 800000);
  EXPECT_EQ(obj(grid)->bounds.xmax, 800000);
  EXPECT_EQ(obj(page)->bounds.xmin, 10);
  EXPECT_EQ(obj(page)->bounds.ymax, 600020);
  EXPECT_EQ(obj(1)->bounds.xmin, 110);
  EXPECT_EQ(obj(1)->bounds.xmax, 800110);
  EXPECT_EQ(obj(1)->bounds.ymax, 600220);
  EXPECT_TRUE(redo());
  EXPECT_EQ(rec<tm_object_grid_rec_t>(grid)->opposite_pt.y, 700000);
  // The same path with the new size: 700000 + 20 + 200.
  EXPECT_EQ(obj(1)->bounds.ymax, 700220);
}

// Only the three points are logged; centre, radius, angles and bounds are computed again from
// them. Points 2 and 3 are relative to the first, which is the object's origin.
TEST_F(UndoKinds, ArcFullCircleAndThreePoints) {
  INTEGER16 arc = add(tm_type_arc3p_2d);
  log(arc, tm_undo_arc, [](tm_undo_objet_rec_t* e) {
    e->UU.U4.old_pt1 = {7, 8};
    e->UU.U4.old_pt2 = {10001, 0};
    // A third point at 0, 0 closes the arc to a full circle whose diameter ends at the second
    // point. 10001 / 2 is cut to 5000 for both centre and radius, and 23040 is 360 degrees in
    // units of 1/64.
    e->UU.U4.old_pt3 = {0, 0};
    e->UU.U4.new_pt1 = {0, 0};
    // The circle through 0,0 and 1000,-1000 and 2000,0 has its centre at 1000,0 and radius 1000.
    // The arc is its half with negative y, from angle 0 to 180 * 64 = 11520.
    e->UU.U4.new_pt2 = {1000, -1000};
    e->UU.U4.new_pt3 = {2000, 0};
  });
  EXPECT_TRUE(undo());
  auto* a = rec<tm_object_arc_rec_t>(arc);
  EXPECT_EQ(a->gene.origin.x, 7);
  EXPECT_EQ(a->center.x, 5000);
  EXPECT_EQ(a->center.y, 0);
  EXPECT_EQ(a->rad, 5000);
  EXPECT_EQ(a->angle2, 23040);
  EXPECT_EQ(a->gene.bounds.xmin, 0);
  EXPECT_EQ(a->gene.bounds.ymin, -5000);
  EXPECT_EQ(a->gene.bounds.xmax, 10000);
  EXPECT_EQ(a->gene.bounds.ymax, 5000);
  EXPECT_TRUE(redo());
  EXPECT_EQ(a->center.x, 1000);
  EXPECT_EQ(a->rad, 1000);
  EXPECT_EQ(a->angle1, 0);
  EXPECT_EQ(a->angle2, 11520);
  EXPECT_EQ(a->gene.bounds.ymin, -1000);
  EXPECT_EQ(a->gene.bounds.xmax, 2000);
}

TEST_F(UndoKinds, PropertyValueTextsAreTheLogsOwnCopies) {
  INTEGER16 prop = add(tm_type_property_2d, {0, 0});
  auto* p = rec<tm_object_property_rec_t>(prop);
  // At height 100 a character is 120 wide, so the five of "OLDER" give an edge of 600 and the
  // three of "NEW" give 360.
  p->height = 100;
  p->nvalue = tmtest::value_rec("NEW");
  {
    tm_string_record_t oldv = tmtest::rec("OLDER");
    tm_string_record_t newv = tmtest::rec("NEW");
    tm_undo_define_new_step();
    tm_undo_put_object(1, prop, tm_undo_prop_value);
    // The texts go to the element logged last, so this call has to follow tm_undo_put_object.
    tm_undo_put_texts(&oldv, &newv);
    // The caller's records change and go away; the log keeps its texts.
    oldv = tmtest::rec("garbage");
    newv = tmtest::rec("garbage");
  }
  EXPECT_TRUE(undo());
  // Compared by length, because the stored value is a counted text.
  EXPECT_EQ(std::string(p->nvalue.char_, 5), "OLDER");
  EXPECT_EQ(p->nvalue.len, 5);
  EXPECT_EQ(p->gene.bounds.xmax, 600);
  EXPECT_TRUE(redo());
  EXPECT_EQ(p->nvalue.len, 3);
  EXPECT_EQ(p->gene.bounds.xmax, 360);
  // An element reused for another kind keeps its text storage.
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  // Undoing the step puts its elements back in line for reuse: the new step takes the marker and
  // the new selection takes e.
  EXPECT_TRUE(undo());
  tm_undo_define_new_step();
  tm_undo_put_object(1, prop, tm_undo_selected);
  EXPECT_EQ(tm_vext.ptrto_undo_cur, e);
  EXPECT_NE(e->texts, nullptr);
}

// Every row logs one element and then checks the object after an undo and after a redo, so both
// values in the element are seen to be used.
TEST_F(UndoKinds, EveryOtherKindRestoresOldAndNewValues) {
  INTEGER16 line = add(tm_type_line_2d);
  INTEGER16 prop = add(tm_type_property_2d);
  INTEGER16 vert = add(tm_type_vertex_2d);
  INTEGER16 seg = add(tm_type_segment);
  INTEGER16 net = add(tm_type_net);
  INTEGER16 inst = add(tm_type_instance);
  INTEGER16 frame = add(tm_type_frame);
  INTEGER16 r1 = add(tm_type_rectangle_2d);
  INTEGER16 r2 = add(tm_type_rectangle_2d);
  // With this height and a text of five characters the property rows have round sizes: 600 wide at
  // height 100, 60 at height 10.
  rec<tm_object_property_rec_t>(prop)->height = 100;
  rec<tm_object_property_rec_t>(prop)->nvalue = tmtest::value_rec("ABCDE");

  struct Kind {
    const char* what;
    // The object and the operation that are logged. For the edited component, undo brings back
    // child1, which is 6, while redo takes the id of the element's own object, 2.
    INTEGER16 id, op;
    std::function<void(tm_undo_objet_rec_t*)> fill;
    std::function<std::string()> state;
    std::string after_undo, after_redo;
  } kinds[] = {
      {"frame size", frame, tm_undo_frame_size,
       [&](tm_undo_objet_rec_t* e) {
         // The element is logged on the frame, but the shapes that change are the two rectangles
         // named here.
         e->UU.U1.child1 = r1;
         e->UU.U1.child2 = r2;
         e->UU.U1.old_point = {100, 200};
         e->UU.U1.new_point = {300, 400};
       },
       [&] {
         // The second rectangle is kept 10000 larger than the first both ways: a point of 100, 200
         // gives 10100, 10200 for the outer one.
         auto* a = rec<tm_object_rectangle_rec_t>(r1);
         auto* b = rec<tm_object_rectangle_rec_t>(r2);
         return std::to_string(a->pt2.x) + "," + std::to_string(a->gene.bounds.ymax) + " " +
                std::to_string(b->pt2.x) + "," + std::to_string(b->gene.bounds.ymax);
       },
       "100,200 10100,10200", "300,400 10300,10400"},
      {"line", line, tm_undo_line,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U4.old_pt1 = {1, 2};
         // The second point is relative to the first, and the bounds span 0, 0 and this point in
         // sorted order: -50, 60 gives x from -50 to 0 and y from 0 to 60.
         e->UU.U4.old_pt2 = {-50, 60};
         e->UU.U4.new_pt1 = {3, 4};
         e->UU.U4.new_pt2 = {70, -80};
       },
       [&] {
         auto* l = rec<tm_object_line_rec_t>(line);
         const tm_boundsreal_t& b = l->gene.bounds;
         return std::to_string(l->gene.origin.x) + " " + std::to_string(b.xmin) + " " +
                std::to_string(b.ymin) + " " + std::to_string(b.xmax) + " " +
                std::to_string(b.ymax);
       },
       "1 -50 0 0 60", "3 0 -80 70 0"},
      {"property height", prop, tm_undo_prop_height,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U3.old_dim = 10;
         e->UU.U3.new_dim = 100;
       },
       [&] { return std::to_string(obj(prop)->bounds.xmax); }, "60", "600"},
      {"property rotation", prop, tm_undo_prop_rotate,
       [](tm_undo_objet_rec_t* e) {
         // A turned text runs along the y axis: its five characters reach to -600, where the
         // upright one reaches only to its height, -100.
         e->UU.U1.old_rotate = 1;
         e->UU.U1.new_rotate = 0;
       },
       [&] { return std::to_string(obj(prop)->bounds.ymin); }, "-600", "-100"},
      {"property switches", prop, tm_undo_prop_switches,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U1.old_fixed = true;
         e->UU.U1.old_visible = false;
         e->UU.U1.new_fixed = false;
         e->UU.U1.new_visible = true;
         // With this flag the status word follows the visibility: 64 while the property is
         // invisible, 0 once it is visible again.
         e->UU.U1.set_unvisible = true;
       },
       [&] {
         auto* p = rec<tm_object_property_rec_t>(prop);
         return std::to_string(p->fixed) + std::to_string(p->visible) + " " +
                std::to_string(obj(prop)->status);
       },
       "10 64", "01 0"},
      {"moved", vert, tm_undo_moved,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U1.old_point = {-5, 5};
         e->UU.U1.new_point = {9, 9};
       },
       [&] { return std::to_string(obj(vert)->origin.x); }, "-5", "9"},
      {"edited component", 2, tm_undo_edit_comp,
       [](tm_undo_objet_rec_t* e) { e->UU.U1.child1 = 6; },
       [] { return std::to_string(tm_vext.edit_comp_id); }, "6", "2"},
      {"dot set", vert, tm_undo_dot_set, [](tm_undo_objet_rec_t*) {},
       [&] { return std::to_string(rec<tm_object_vertex_rec_t>(vert)->dotted); }, "0", "1"},
      {"dot cleared", vert, tm_undo_dot_cleared, [](tm_undo_objet_rec_t*) {},
       [&] { return std::to_string(rec<tm_object_vertex_rec_t>(vert)->dotted); }, "1", "0"},
      {"dot on a segment changes nothing", seg, tm_undo_dot_set, [](tm_undo_objet_rec_t*) {},
       [&] { return std::to_string(rec<tm_object_segment_rec_t>(seg)->line_color); }, "0", "0"},
      {"net of a vertex", vert, tm_undo_net,
       [](tm_undo_objet_rec_t* e) {
         // For a net change the two child fields carry the old and the new net id.
         e->UU.U1.child1 = 3;
         e->UU.U1.child2 = 4;
       },
       [&] { return std::to_string(rec<tm_object_vertex_rec_t>(vert)->net); }, "3", "4"},
      {"instance rotation and flip", inst, tm_undo_inst_rotate,
       [](tm_undo_objet_rec_t* e) {
         // The fixed flags stand for the horizontal flip here. new_fixed is not set, and the
         // expected "102" counts on it reading false.
         e->UU.U1.old_rotate = 3;
         e->UU.U1.old_fixed = true;
         e->UU.U1.old_point = {1, 1};
         e->UU.U1.new_rotate = 1;
         e->UU.U1.new_point = {2, 2};
       },
       [&] {
         auto* i = rec<tm_object_instance_rec_t>(inst);
         return std::to_string(i->rotate) + std::to_string(i->fliph) +
                std::to_string(i->gene.origin.y);
       },
       "311", "102"},
      {"bounds", seg, tm_undo_bounds,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U2.old_bounds = {1, 2, 3, 4};
         e->UU.U2.new_bounds = {5, 6, 7, 8};
       },
       [&] { return std::to_string(obj(seg)->bounds.ymax); }, "4", "8"},
      {"segment width", seg, tm_undo_seg_width,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U3.old_dim = 2;
         e->UU.U3.new_dim = 5;
       },
       [&] { return std::to_string(rec<tm_object_segment_rec_t>(seg)->line_width); }, "2", "5"},
      {"bus range", net, tm_undo_bus_range,
       [](tm_undo_objet_rec_t* e) {
         e->UU.U5.old_is_bus = true;
         e->UU.U5.old_bus_start = 0;
         e->UU.U5.old_bus_end = 7;
         // The new start and end are left unset; the expected "00" counts on the end reading 0.
         e->UU.U5.new_is_bus = false;
       },
       [&] {
         auto* n = rec<tm_object_net_rec_t>(net);
         return std::to_string(n->is_bus) + std::to_string(n->bus_end);
       },
       "17", "00"},
  };
  // The rows share one log and the same objects, so a row starts from the values that earlier
  // redos left behind. The rotation row, for one, needs the height of 100.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    log(k.id, k.op, k.fill);
    EXPECT_TRUE(undo());
    EXPECT_EQ(k.state(), k.after_undo);
    EXPECT_TRUE(redo());
    EXPECT_EQ(k.state(), k.after_redo);
  }
}

// Each case gives the expected status code and the exact debug text. Damage found before the
// operation is looked at gives 19, an operation that undo does not know gives 43.
TEST_F(UndoKinds, DamagedLogsAreFatal) {
  FatalCase cases[] = {
      {"undo without a log",
       [] {
         tm_vext.ptrto_undo_start = nullptr;
         bool ok;
         tm_undo_restore_one_step(&ok);
       },
       19, "# tm_undo_restore_one_step : start_ptr = nil \n"},
      {"undo on a damaged current element",
       [] {
         // No step was made yet, so the current element is the start of the log, and it is checked
         // like the others.
         tm_vext.ptrto_undo_cur->parity = 7;
         bool ok;
         tm_undo_restore_one_step(&ok);
       },
       19, "## error in tm_undo_restore_one_step : operation 1 invalid\n"},
      {"undo of a damaged element",
       [] {
         tm_undo_define_new_step();
         tm_undo_put_object(1, 2, tm_undo_selected);
         tm_undo_put_object(1, 3, tm_undo_selected);
         // The damaged element is not the newest: undo first takes back the selection of object 3
         // and then stops at object 2.
         tm_vext.ptrto_undo_cur->previous->parity = 5;
         bool ok;
         tm_undo_restore_one_step(&ok);
       },
       19,
       "\n# tm_undo_restore_one_step : file_id or obj_id or codes invalid\n"
       " tm_undo_restore_one_step  : file_index : 1\n"
       " tm_undo_restore_one_step  : obj_id : 2\n"
       " tm_undo_restore_one_step  : parity  : 5\n"
       " tm_undo_restore_one_step  : operation : 4\n"},
      {"undo of operation 24",
       [] {
         tm_undo_define_new_step();
         // The element's parity and ids are intact, so it passes the first check and fails only
         // when its operation is carried out.
         tm_undo_put_object(1, 2, 24);
         bool ok;
         tm_undo_restore_one_step(&ok);
       },
       43, "## error in tm_undo_restore_one_step : operation 2 invalid\n"},
      {"redo of an element of a lost slot",
       [] {
         tm_undo_define_new_step();
         tm_undo_put_object(1, 2, tm_undo_selected);
         bool ok;
         tm_undo_restore_one_step(&ok);
         // After the undo the current element is the start; the first following is the step marker
         // and the second the selection. Id 99 lies beyond the seven objects of the file.
         tm_vext.ptrto_undo_cur->following->following->object_id = 99;
         tm_redo_restore_one_step(&ok);
       },
       19,
       "\n# tm_redo_restore_one_step : file_id or obj_id or codes invalid\n"
       " tm_redo_restore_one_step  : file_index : 1\n"
       " tm_redo_restore_one_step  : obj_id : 99\n"
       " tm_redo_restore_one_step  : parity  : 305419896\n"
       " tm_redo_restore_one_step  : operation : 4\n"},
      {"redo of operation 0",
       [] {
         tm_undo_define_new_step();
         tm_undo_put_object(1, 2, 0);
         // Steps back to the marker by hand, so that the redo meets the element with operation 0
         // next without an undo having to go through it.
         tm_vext.ptrto_undo_cur = tm_vext.ptrto_undo_cur->previous;
         bool ok;
         tm_redo_restore_one_step(&ok);
       },
       19,
       "\n# tm_redo_restore_one_step : file_id or obj_id or codes invalid\n"
       " tm_redo_restore_one_step  : file_index : 1\n"
       " tm_redo_restore_one_step  : obj_id : 2\n"
       " tm_redo_restore_one_step  : parity  : 305419896\n"
       " tm_redo_restore_one_step  : operation : 0\n"},
      {"logging an object beyond the file", [] { tm_undo_put_object(1, 8, tm_undo_selected); }, 43,
       " ## error in tm_object_id_ptr : file_index : 1\n ## error in tm_object_id_ptr : obj_id : "
       "8    7\n ## error in tm_object_id_ptr ( obj_id > object_id_max )\n"},
  };
  // The last row logs object 8, one more than the highest id, and is refused already when it is
  // logged.
  expect_fatal_cases(cases);
}

TEST(UndoStart, CopiesTheCountersAndLogsNothingBeforeItStarts) {
  fresh_toolkit();
  // The header's counters differ from those in tm_vext, so the checks below can tell when they are
  // copied.
  header().check_data_done = 2;
  header().num_errors = 3;
  INTEGER16 m = leaf(tm_type_main);
  STATUS_T st{};
  // Both calls are made without a log: the step is ignored, and the selection works but is not
  // recorded.
  tm_undo_define_new_step();
  tm_set_object_selected(1, m, true, &st);
  EXPECT_EQ(tm_vext.check_data_done, 1);
  bool ok = true;
  tm_redo_restore_one_step(&ok);
  EXPECT_TRUE(ok);  // no log: nothing happens
  tm_undo_init(1);
  // Starting the log is what takes the counters over from the file's header.
  EXPECT_EQ(tm_vext.check_data_done, 2);
  EXPECT_EQ(tm_vext.num_errors, 3);
  // A new log consists of its start element alone, which is therefore also the current one.
  EXPECT_EQ(tm_vext.ptrto_undo_start, tm_vext.ptrto_undo_cur);
  EXPECT_EQ(tm_vext.ptrto_undo_start->parity, tm_undo_parity);
}

}  // namespace
