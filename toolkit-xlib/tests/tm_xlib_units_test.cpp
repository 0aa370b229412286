// The Xlib flavour's routines that need no display: the software clipping,
// the viewport layout and conversions, the message ring, the menu tree and
// menu files, the bounded copy tm_strncpy and the fatal statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "testsupport.h"
#include "tm_interp.h"
#include "tm_xlib.h"

namespace {

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  memcpy(r.char_, s.data(), s.size());
  return r;
}

std::string str(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len));
}

// One viewport with the clip window (100, 200, 300, 400), no display.
void one_viewport(bool blocked = false) {
  tm_vext.viewport_id_max = 1;
  tm_vext.viewport[0] = {};
  tm_vext.viewport[0].clip_wind = {100, 200, 300, 400};
  tm_vext.viewport[0].vp_blocked = blocked;
}

struct LineCase {
  INTEGER32 x1, y1, x2, y2;
  bool ok;
  INTEGER32 rx1, ry1, rx2, ry2;
};

TEST(XlibClipping, LinesAgainstTheInnerBox) {
  const LineCase cases[] = {
      {50, 250, 350, 250, true, 101, 250, 299, 250},
      {350, 250, 50, 250, true, 101, 250, 299, 250},
      {0, 150, 400, 450, true, 101, 225, 299, 374},
      {400, 450, 0, 150, true, 101, 225, 299, 374},
      {150, 450, 350, 150, true, 184, 399, 299, 227},
      {250, 100, 260, 500, true, 252, 201, 257, 399},
      {150, 250, 500, 260, true, 150, 250, 299, 254},
      {150, 300, 150, 300, false, 150, 300, 150, 300},
      {101, 201, 299, 201, true, 101, 201, 299, 201},
      {90, 201, 299, 201, false, 90, 201, 299, 201},
      {100, 300, 200, 300, true, 101, 300, 200, 300},
      // Vertical lines crossing the top and bottom edges, and one on the
      // border column.
      {150, 100, 150, 500, true, 150, 201, 150, 399},
      {150, 500, 150, 100, true, 150, 201, 150, 399},
      {100, 100, 100, 500, false, 100, 100, 100, 500},
      // Wholly outside on each side.
      {10, 210, 99, 390, false, 10, 210, 99, 390},
      {310, 210, 399, 390, false, 310, 210, 399, 390},
      {110, 10, 290, 199, false, 110, 10, 290, 199},
      {110, 401, 290, 500, false, 110, 401, 290, 500},
      // A slanted line passing the box's corner without entering it.
      {0, 250, 150, 100, false, 0, 250, 150, 100},
  };
  one_viewport();
  for (const LineCase& c : cases) {
    INTEGER32 x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    bool ok = !c.ok;
    tm_line_clipping(1, &x1, &y1, &x2, &y2, &ok);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(x1, c.rx1);
    EXPECT_EQ(y1, c.ry1);
    EXPECT_EQ(x2, c.rx2);
    EXPECT_EQ(y2, c.ry2);
  }
  one_viewport(true);
  INTEGER32 x1 = 150, y1 = 250, x2 = 200, y2 = 300;
  bool ok = true;
  tm_line_clipping(1, &x1, &y1, &x2, &y2, &ok);
  EXPECT_FALSE(ok);
}

TEST(XlibClipping, CirclesRectanglesAndArcsWhole) {
  one_viewport();
  struct Circle {
    INTEGER32 x, y, r;
    bool ok;
  };
  for (const Circle& c :
       {Circle{90, 190, 10, true}, Circle{90, 150, 10, false}, Circle{89, 190, 10, false},
        Circle{310, 410, 10, true}, Circle{311, 300, 10, false}}) {
    INTEGER32 x = c.x, y = c.y, r = c.r;
    bool ok = !c.ok;
    tm_circle_clipping(1, &x, &y, &r, &ok);
    EXPECT_EQ(ok, c.ok) << c.x << " " << c.y;
  }
  struct Rect {
    INTEGER32 x1, y1, x2, y2;
    bool ok;
  };
  for (const Rect& r : {Rect{100, 200, 300, 400, true}, Rect{99, 200, 300, 400, false},
                        Rect{100, 200, 300, 401, false}, Rect{150, 250, 160, 260, true}}) {
    INTEGER32 a = r.x1, b = r.y1, c = r.x2, d = r.y2;
    bool ok = !r.ok;
    tm_filled_rectangle_clipping(1, &a, &b, &c, &d, &ok);
    EXPECT_EQ(ok, r.ok) << r.x1;
  }
  bool ok = false;
  tm_arc_clipping(1, 0, 0, 150, 250, 500, 500, &ok);
  EXPECT_TRUE(ok);
  tm_arc_clipping(1, 100, 250, 0, 0, 300, 250, &ok);  // on the edges only
  EXPECT_FALSE(ok);
  tm_arc_clipping(1, 0, 0, 50000, 250, -70000, 0, &ok);  // beyond 16 bits
  EXPECT_FALSE(ok);
  one_viewport(true);
  tm_arc_clipping(1, 0, 0, 150, 250, 500, 500, &ok);
  EXPECT_FALSE(ok);
}

TEST(XlibViewports, LayoutConversionsAndBlocking) {
  tm_vext.bitmap_size = {0, 0, 1000, 700};
  tm_boundsreal_t b = {10000, 20000, 50000, 100000};
  char pw = 3;
  tm_bounds16_t w;
  tm_bounds_to_clipping_window(&b, &pw, &w);
  EXPECT_EQ(w.xmin, 100 + 2);
  EXPECT_EQ(w.ymin, 140 + 2);
  EXPECT_EQ(w.xmax, 500 - 2);
  EXPECT_EQ(w.ymax, 700 - 2);

  // A corner strictly inside blocks; touching along an edge does not.
  tm_boundsreal_t old = {0, 0, 50000, 50000};
  tm_boundsreal_t inside = {40000, 40000, 90000, 90000};
  tm_boundsreal_t touching = {50000, 0, 100000, 50000};
  bool ok = true;
  tm_check_viewport_bounds(&old, &inside, &ok);
  EXPECT_FALSE(ok);
  tm_check_viewport_bounds(&old, &touching, &ok);
  EXPECT_TRUE(ok);

  // Design units to pixels at scale 100.
  const bool saved_init = tm_vext.init_done;
  tm_vext.init_done = true;
  const uint8_t saved_files = tm_vext.num_file_open;
  tm_vext.num_file_open = 1;
  tm_vext.viewport_id_max = 1;
  tm_viewport_rec_t& v = tm_vext.viewport[0];
  v = {};
  v.file_index = 1;
  v.object_scale = 100;
  v.pixel_bounds = {10, 20, 400, 300};
  v.clip_wind = {10, 20, 400, 300};
  tm_point16_t p;
  STATUS_T st{};
  tm_viewport_pt_real_to_pixel(1, {250, 0}, &p, &st);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 20);
  tm_viewport_pt_real_to_pixel(1, {-250, 0}, &p, &st);
  EXPECT_EQ(p.x, 8);
  tm_viewport_pt_real_to_pixel(1, {5000000, 0}, &p, &st);
  EXPECT_EQ(p.x, 20000);
  INTEGER16 len = 0;
  tm_viewport_obj2d_to_pixel(1, -123456, &len, &st);
  EXPECT_EQ(len, 1234);

  // A pixel on the clip window's edge belongs to no viewport; the command
  // viewport answers (0, 0) in design units.
  char id = 9;
  tm_viewport_pixel_to_vpid({10, 100}, &id, &st);
  EXPECT_EQ(id, 0);
  tm_viewport_pixel_to_vpid({11, 100}, &id, &st);
  EXPECT_EQ(id, 1);
  tm_vext.viewport_cmd = 1;
  tm_pointreal_t obj = {7, 7};
  tm_viewport_pixel_to_obj2d({50, 100}, &id, &obj, &st);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(obj.x, 0);
  EXPECT_EQ(obj.y, 0);
  tm_vext.viewport_cmd = 0;
  tm_vext.viewport_edit = 1;
  v.bounds_part = {1000, 2000, 0, 0};
  tm_viewport_pixel_to_obj2d({50, 100}, &id, &obj, &st);
  EXPECT_EQ(obj.x, 40 * 100 + 1000);
  EXPECT_EQ(obj.y, 80 * 100 + 2000);
  // A view near the limits of the range: a point beyond 32 bits is held at
  // the end of the range instead of wrapping round.
  v.object_scale = 60000000;
  tm_viewport_pixel_to_obj2d({50, 100}, &id, &obj, &st);
  EXPECT_EQ(obj.x, INT32_MAX);
  EXPECT_EQ(obj.y, INT32_MAX);
  v.object_scale = 100;
  tm_vext.viewport_edit = 0;

  // Deleting viewport 2 of 4 moves the later ones down.
  tm_vext.viewport_id_max = 4;
  for (int i = 0; i < 4; ++i) tm_vext.viewport[i].object_id = static_cast<INTEGER16>(i + 1);
  char two = 2;
  tm_viewport_delete(&two, &st);
  EXPECT_EQ(tm_vext.viewport_id_max, 3);
  EXPECT_EQ(tm_vext.viewport[1].object_id, 3);
  tm_vext.viewport_id_max = 0;
  tm_vext.num_file_open = saved_files;
  tm_vext.init_done = saved_init;
}

// Creating viewports without a window: a new viewport whose corner lies
// strictly inside an older one blocks it, one that only touches does not;
// an exposure recomputes every viewport from its layout bounds.
TEST(XlibViewports, CreateBlocksAndUpdateRecomputes) {
  const bool saved_init = tm_vext.init_done;
  tm_reset_window_members();
  tm_vext.init_done = true;
  tm_vext.bitmap_size = {0, 0, 1000, 1000};
  STATUS_T st{};
  tm_viewport_create({{0, 0, 50000, 50000}, {2, 0, 3, 0}}, &st);
  tm_viewport_create({{50000, 0, 100000, 50000}, {1, 0, 3, 0}}, &st);
  EXPECT_FALSE(tm_vext.viewport[0].vp_blocked);
  tm_viewport_create({{40000, 40000, 60000, 60000}, {1, 0, 3, 0}}, &st);
  EXPECT_TRUE(tm_vext.viewport[0].vp_blocked);
  EXPECT_TRUE(tm_vext.viewport[1].vp_blocked);
  EXPECT_EQ(tm_vext.viewport_id_max, 3);
  const tm_viewport_rec_t& v = tm_vext.viewport[2];
  EXPECT_EQ(v.object_scale, 100);
  EXPECT_EQ(v.pixel_bounds.xmin, 400);
  EXPECT_EQ(v.pixel_bounds.ymax, 600);
  // A blocked viewport is never found under the pointer.
  char id = 9;
  tm_viewport_pixel_to_vpid({100, 100}, &id, &st);
  EXPECT_EQ(id, 0);
  for (int i = 4; i <= 16; ++i) tm_viewport_create({{0, 90000, 1000, 100000}, {1, 0, 3, 0}}, &st);
  EXPECT_EQ(tm_vext.viewport_id_max, 16);
  tm_vext.bitmap_size = {0, 0, 2000, 500};
  tm_viewports_update(&st);
  EXPECT_EQ(tm_vext.viewport[2].pixel_bounds.xmin, 800);
  EXPECT_EQ(tm_vext.viewport[2].clip_wind.ymax, 300);
  EXPECT_EQ(tm_vext.viewport[15].pixel_bounds.ymin, 450);
  tm_reset_window_members();
  tm_vext.init_done = saved_init;
}

// The message ring, without a window: the journal gets every line.
class XlibRing : public ::testing::Test {
 protected:
  void SetUp() override {
    tm_reset_window_members();
    tm_vext.nb_list_line_max = 500;
    tm_vext.nb_line_in_listviewp = 7;
    tm_vext.transcript_state = true;
    journal_ = fopen(dir_.file("current_session").c_str(), "w");
    tm_vext.cursessfile = journal_;
  }
  void TearDown() override {
    tm_vext.cursessfile = nullptr;
    fclose(journal_);
  }
  void add(const std::string& s) {
    tm_string_record_t r = rec(s);
    tm_display_list(&r);
  }
  std::string journal() {
    fflush(journal_);
    return testsupport::read_file(dir_.file("current_session"));
  }
  testsupport::TempDir dir_{"tm-xlib-ring"};
  FILE* journal_ = nullptr;
};

TEST_F(XlibRing, LinesScrollingAndTheJournal) {
  add("");
  EXPECT_EQ(tm_vext.nlinlist_end, 0);
  tm_vext.transcript_state = false;
  add("journal only");
  EXPECT_EQ(tm_vext.nlinlist_end, 0);
  tm_vext.transcript_state = true;
  for (int i = 1; i <= 9; ++i) add("line " + std::to_string(i));
  EXPECT_EQ(journal().substr(0, 13), "journal only\n");
  EXPECT_EQ(tm_vext.nlinlist_end, 9);
  EXPECT_EQ(tm_vext.nlinlist_disp, 3);
  tm_upd_display_list(true);
  tm_upd_display_list(true);
  EXPECT_EQ(tm_vext.nlinlist_disp, 1);
  tm_upd_display_list(true);
  EXPECT_EQ(tm_vext.nlinlist_disp, 1);
  tm_upd_display_list(false);
  tm_upd_display_list(false);
  tm_upd_display_list(false);
  EXPECT_EQ(tm_vext.nlinlist_disp, 3);
  EXPECT_EQ(str(tm_vext.line_list[9]), "line 9");

  // A line longer than 60 characters takes two slots; the one before it
  // stays empty.
  const std::string long_line(61, 'x');
  add(long_line);
  EXPECT_EQ(tm_vext.nlinlist_end, 11);
  EXPECT_EQ(tm_vext.line_list[10].len, 0);
  EXPECT_EQ(str(tm_vext.line_list[11]), long_line);
}

TEST_F(XlibRing, FullRingDropsTheOldest) {
  for (int i = 1; i <= 501; ++i) add("m" + std::to_string(i));
  EXPECT_EQ(tm_vext.nlinlist_end, 500);
  EXPECT_EQ(str(tm_vext.line_list[1]), "m2");
  EXPECT_EQ(str(tm_vext.line_list[500]), "m501");
  EXPECT_EQ(tm_vext.nlinlist_disp, 494);
}

// The menu tree and menu files.
class XlibMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    tm_reset_window_members();
    tm_vext.num_errors = 0;
  }
  std::string label(INTEGER32 l1, INTEGER32 l2 = 0) {
    tm_string_record_t s, c;
    bool on = false;
    STATUS_T st{};
    if (l2 == 0)
      tm_get_menu1_rec(l1, &s, &on, &c, &st);
    else
      tm_get_menu2_rec(l1, l2, &s, &on, &c, &st);
    return str(s) + (on ? "|" + str(c) : "");
  }
  void read(const std::string& text) {
    testsupport::write_file(dir_.file("init_menu"), text);
    tm_string_record_t name = rec(dir_.file("init_menu"));
    tm_read_menu(&name);
  }
  testsupport::TempDir dir_{"tm-xlib-menu"};
};

TEST_F(XlibMenus, DefineGetAndCut) {
  tm_string_record_t s = rec("ABCDEFGHIJKLMNOPQRSTUVWXY");
  tm_string_record_t c = rec("VIEW ALL");
  STATUS_T st{};
  tm_def_menu2_rec(3, 12, &s, true, &c, &st);
  EXPECT_EQ(label(3, 12), "ABCDEFGHIJKLMNOPQR|VIEW ALL");
  EXPECT_EQ(label(3, 11), "");
  EXPECT_EQ(label(13), "");  // out of range: empty, not fatal
  tm_menu_rec_t* p = nullptr;
  tm_ptrto_menu2_rec(3, 12, &p, &st);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->cmd_on);
  // A UTF-8 character across the cut is left out whole: 17 bytes, then the
  // two of "é" at 18 and 19; 16 bytes, then "é" at 17 and 18 fits.
  s = rec("ABCDEFGHIJKLMNOPQ\xc3\xa9Z");
  tm_def_menu2_rec(3, 10, &s, true, &c, &st);
  EXPECT_EQ(label(3, 10), "ABCDEFGHIJKLMNOPQ|VIEW ALL");
  s = rec("ABCDEFGHIJKLMNOP\xc3\xa9Z");
  tm_def_menu2_rec(3, 10, &s, true, &c, &st);
  EXPECT_EQ(label(3, 10), "ABCDEFGHIJKLMNOP\xc3\xa9|VIEW ALL");
}

TEST_F(XlibMenus, ReadFileNumbering) {
  read("# a comment\n1 'Edit'\n2 'Undo' 'UNDO'\n2'Redo''REDO'\n1 'View'\n2 xx 'All' 'VIEW ALL'\n");
  EXPECT_EQ(tm_vext.num_errors, 0);
  EXPECT_EQ(label(1), "Edit");
  EXPECT_EQ(label(1, 1), "Undo|UNDO");
  EXPECT_EQ(label(1, 2), "Redo|REDO");
  EXPECT_EQ(label(2), "View");
  EXPECT_EQ(label(2, 1), "All|VIEW ALL");

  read("1 'A'\n1 'B' 'BYE'\n1 'C' ''\n");
  EXPECT_EQ(label(1), "A");
  EXPECT_EQ(label(2), "B|BYE");
  EXPECT_EQ(label(3), "C|");
  EXPECT_EQ(label(1, 1), "");  // the tree was cleared first
}

TEST_F(XlibMenus, ReadFileErrorsStopTheReading) {
  struct Case {
    const char* text;
    const char* debug;
  };
  for (const Case& c :
       {Case{"1 'A'\n1 B\n1 'C'\n", "(1)"}, Case{"1 'A'\n1 'B' 'BYE\n1 'C'\n", "(2)"},
        Case{"1 'A'\n\n1 'C'\n", "level"}, Case{"1 'A'\n5 'B'\n", "level"},
        Case{"1 'A'\n 1 'B'\n", "level"}}) {
    tm_vext.num_errors = 0;
    read(c.text);
    EXPECT_EQ(tm_vext.num_errors, 1) << c.text;
    EXPECT_EQ(label(1), "A") << c.text;
    EXPECT_EQ(label(2), "") << c.text;
  }
  // A missing file, a directory and a device are no menu files: counted,
  // the tree left as it was.
  std::filesystem::create_directories(dir_.file("a_dir"));
  for (const std::string& path :
       {dir_.file("none"), dir_.file("a_dir"), std::string("/dev/null")}) {
    tm_vext.num_errors = 0;
    tm_string_record_t name = rec(path);
    tm_read_menu(&name);
    EXPECT_EQ(tm_vext.num_errors, 1) << path;
    EXPECT_EQ(label(1), "A") << path;  // left as it was
  }
}

TEST_F(XlibMenus, PrintAndReadBackClosesGaps) {
  STATUS_T st{};
  tm_string_record_t a = rec("First"), b = rec("Third"), sub = rec("Sub"), cmd = rec("DO x");
  tm_string_record_t none = rec("");
  tm_def_menu1_rec(1, &a, false, &none, &st);
  tm_def_menu1_rec(3, &b, false, &none, &st);
  tm_def_menu2_rec(3, 2, &sub, true, &cmd, &st);
  tm_def_menu4_rec(3, 2, 1, 1, &sub, true, &cmd, &st);
  tm_string_record_t name = rec(dir_.file("out_menu"));
  tm_print_menu(&name);
  EXPECT_EQ(testsupport::read_file(dir_.file("out_menu")),
            "1 'First' \n1 'Third' \n2   'Sub'  'DO x' \n4       'Sub'  'DO x' \n");
  tm_read_menu(&name);
  EXPECT_EQ(label(1), "First");
  EXPECT_EQ(label(2), "Third");
  EXPECT_EQ(label(2, 1), "Sub|DO x");
  EXPECT_EQ(label(3), "");
}

// What a menu file cannot hold is not written: a label or command holding
// a single quote (the file's quotes have no escape), and an entry whose line
// would be longer than the 198 characters the reader takes. Nothing is
// written (a file there keeps its text), the error is counted and the text
// named in the list. A level-4 line of exactly 198 characters is written and
// reads back whole.
TEST_F(XlibMenus, PrintRefusesWhatItsFileCannotHold) {
  STATUS_T st{};
  tm_string_record_t plain = rec("Plain"), cmd = rec("BYE");
  tm_string_record_t label18 = rec("abcdefghijklmnopqr");
  // 9 + 18 + 2 + 4 = 33 characters around the command.
  tm_string_record_t cmd165 = rec("HARDCOPY " + std::string(156, 'z'));
  tm_string_record_t cmd166 = rec("HARDCOPY " + std::string(157, 'z'));
  tm_string_record_t quoted_cmd = rec("SYSTem 'xterm &'"), quoted_label = rec("it's");
  struct Case {
    tm_string_record_t* label;
    tm_string_record_t* cmd;
    const char* refusal;  // nullptr: written
  };
  for (const Case& c :
       {Case{&plain, &quoted_cmd, "# !!! error : quote not writable : \"SYSTem 'xterm &'\" "},
        Case{&quoted_label, &cmd, "# !!! error : quote not writable : \"it's\" "},
        Case{&label18, &cmd166, "# !!! error : menu line too long : \"abcdefghijklmnopqr\" "},
        Case{&label18, &cmd165, nullptr}}) {
    tm_vext.num_errors = 0;
    tm_vext.nlinlist_end = 0;
    tm_vext.nb_list_line_max = 500;
    tm_vext.nb_line_in_listviewp = 7;
    tm_vext.transcript_state = true;
    tm_def_menu1_rec(1, &plain, true, &cmd, &st);
    tm_def_menu2_rec(1, 1, &plain, false, &plain, &st);
    tm_def_menu3_rec(1, 1, 1, &plain, false, &plain, &st);
    tm_def_menu4_rec(1, 1, 1, 4, c.label, true, c.cmd, &st);
    testsupport::write_file(dir_.file("kept_menu"), "1 'Kept' \n");
    tm_string_record_t name = rec(dir_.file("kept_menu"));
    tm_print_menu(&name);
    const std::string text = testsupport::read_file(dir_.file("kept_menu"));
    if (c.refusal == nullptr) {
      EXPECT_EQ(tm_vext.num_errors, 0);
      const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
      EXPECT_EQ(last.size(), 199u) << last;  // 198 and the newline
      tm_read_menu(&name);
      EXPECT_EQ(tm_vext.num_errors, 0);
      tm_string_record_t s, got;
      bool on = false;
      tm_get_menu4_rec(1, 1, 1, 1, &s, &on, &got, &st);
      EXPECT_EQ(str(got), str(cmd165));
      continue;
    }
    EXPECT_EQ(text, "1 'Kept' \n") << c.refusal;
    EXPECT_EQ(tm_vext.num_errors, 1) << c.refusal;
    ASSERT_EQ(tm_vext.nlinlist_end, 2) << c.refusal;
    EXPECT_EQ(str(tm_vext.line_list[1]), "# $pmenu ");
    EXPECT_EQ(str(tm_vext.line_list[2]), c.refusal);
  }
}

TEST(XlibStrncpy, BoundedCopyWithoutPadding) {
  char t[8];
  memset(t, '#', sizeof t);
  const char* src = "ab";
  char* (*copy)(char*, const char*, size_t) = tm_strncpy;
  EXPECT_EQ(copy(t, src, 6), t);
  EXPECT_EQ(std::string(t, 8), std::string("ab\0#####", 8));
  copy(t, "abcdefgh", 4);
  EXPECT_EQ(std::string(t, 8), std::string("abcd####", 8));
  copy(t, "zz", 0);
  EXPECT_EQ(t[0], 'a');
  // The C library's strncpy stays its own in a program of this flavour: it
  // pads with NULs up to the count.
  memset(t, '#', sizeof t);
  char* (*libc_copy)(char*, const char*, size_t) = strncpy;
  libc_copy(t, src, 6);
  EXPECT_EQ(std::string(t, 8), std::string("ab\0\0\0\0##", 8));
}

TEST(XlibFatal, StatusesOfBadArguments) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fatal path prints on standard output: the death tests read stderr.
  fflush(stdout);
  dup2(2, 1);
  STATUS_T st{};
  EXPECT_DEATH(
      {
        std::string big(16385, 'a');
        std::string dst(16390, '\0');
        char* (*copy)(char*, const char*, size_t) = tm_strncpy;
        copy(dst.data(), big.c_str(), 16385);
      },
      "txstrncpy :Warning:  len:16385\\(16384\\)[^\n]*\n[^\n]*code : 69");
  EXPECT_DEATH(
      {
        tm_vext.init_done = false;
        tm_viewport_init_rec_t layout[1] = {};
        tm_init(0, layout, "x", nullptr, nullptr, &st);
      },
      "code : 35");
  EXPECT_DEATH(
      {
        tm_vext.init_done = false;
        tm_viewport_init_rec_t layout[17] = {};
        tm_init(17, layout, "x", nullptr, nullptr, &st);
      },
      "code : 35");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_vext.viewport_id_max = 16;
        tm_viewport_create({}, &st);
      },
      "code : 33");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_vext.viewport_id_max = 1;
        tm_vext.viewport[0].vp_blocked = false;
        tm_viewport_draw_segment(1, {0, 0}, {5, 5}, 1, 5, &st);
      },
      "code : 71");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_vext.viewport_id_max = 1;
        tm_viewport_select(2, &st);
      },
      "code : 24");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_vext.viewport_id_max = 1;
        tm_vext.viewport[0].vp_blocked = true;
        tm_viewport_draw_grid(1, {0, 0}, {5, 5}, 2, 2, 1, &st);
      },
      "code : 34");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_vext.viewport_id_max = 1;
        tm_vext.viewport[0].vp_blocked = false;
        tm_viewport_draw_grid(1, {0, 0}, {5, 5}, 2, 51, 1, &st);
      },
      "code : 24");
  EXPECT_DEATH(
      {
        tm_point16_t pts[1] = {};
        tm_polyline_2d16(257, pts, &st);
      },
      "code : 64");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_cursor_set_pattern(13, &st);
      },
      "code : 23");
  EXPECT_DEATH(
      {
        tm_string_record_t s = rec("A");
        tm_string_record_t c = rec("");
        tm_def_menu3_rec(1, 13, 1, &s, false, &c, &st);
      },
      "code : 42");
  EXPECT_DEATH(
      {
        tm_vext.init_done = true;
        tm_init_nograph(&st);
      },
      "code : 3");
}

// A window too small for text has a character height of 0: the text
// routines then draw nothing and end normally.
TEST(XlibText, NoTextSizeIsNotFatal) {
  tm_reset_window_members();
  for (tm_strpoly_rec_t& e : tm_vext.strpt) e.npoly = 0;
  tm_vext.cmd_height = 0;
  tm_vext.cmd_step = 0;
  tm_setarray_hortext();
  STATUS_T st{};
  st.all = 5;
  tm_string_record_t s = rec("HELLO");
  tm_hortext(1, &s, 1, 10, 10, true, 1, &st);
  EXPECT_EQ(st.all, 0);
  tm_vext.cmd_height = 20;
  tm_vext.cmd_step = 15;
  tm_setarray_hortext();
  EXPECT_EQ(tm_vext.coef_charh, 50);
  EXPECT_EQ(tm_vext.coef_chars, 80);
  const tm_strpoly_rec_t& a = tm_vext.strpt['A' - 33];
  ASSERT_EQ(a.npoly, 2);
  EXPECT_EQ(a.poly[0].x[1], 5);
  EXPECT_EQ(a.poly[0].y[1], 20);
  EXPECT_EQ(a.poly[1].x[0], 2);
  EXPECT_EQ(a.poly[1].y[0], 10);
}

TEST(XlibNograph, DisplayLessStartUp) {
  tm_vext.init_done = false;
  tm_vext.cmd_color = 0;
  tm_vext.viewport_id_max = 3;
  STATUS_T st{};
  tm_init_nograph(&st);
  EXPECT_TRUE(tm_vext.init_done);
  EXPECT_FALSE(tm_vext.transcript_state);
  EXPECT_EQ(tm_vext.cmd_color, 1);
  EXPECT_EQ(tm_vext.list_color, 1);
  EXPECT_EQ(tm_vext.viewport_id_max, 0);
  EXPECT_EQ(tm_vext.cmd_height, 0);
  EXPECT_EQ(tm_vext.istart_cmd, 1);
  // Shutting down after it makes no X request.
  tm_terminate(&st);
  EXPECT_EQ(st.all, 0);
  tm_vext.init_done = false;
}

}  // namespace
