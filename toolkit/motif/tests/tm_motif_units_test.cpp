// The shell's routines that need no display: key-binding names, the menu
// builder's text helpers, the keysym names, the page conversions, the
// instance turns, and the history of a program started without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testsupport.h"
#include "tm_motif.h"
#include "tm_motif_internal.h"

namespace {

// Builds a counted text record from a C string and returns it by value, so each call gives a test
// its own record that the routines may write to.
tm_string_record_t rec(const char* s) {
  tm_string_record_t r;
  tm_copy_const(s, &r);
  return r;
}

class Bindings : public ::testing::Test {
 protected:
  // The bindings live in the global tm_vext, so they are emptied before each test; otherwise a
  // binding set by one test could be read back in the next.
  void SetUp() override { tm_empty_key_bindings(); }
};

TEST_F(Bindings, NamesSelectTheirRecord) {
  struct Case {
    const char* name;
    tm_string_record_t* binding;
  };
  // The expected slots fix the table layout. Function keys use their number minus one. A button's
  // down and up actions sit side by side, so b2u is 2 * (2 - 1) + 1 = 3. The letter after "a"
  // selects u, l, d, r as 0 to 3, and cntl_n to cntl_z run from 0 to 12. Case does not matter in a
  // name.
  const Case cases[] = {
      {"b1", &tm_vext.action_but[0]},
      {"B2U", &tm_vext.action_but[3]},
      {"b3u", &tm_vext.action_but[5]},
      {"f1", &tm_vext.action_f[0]},
      {"F12", &tm_vext.action_f[11]},
      {"F10S", &tm_vext.action_fs[9]},
      {"f10s", &tm_vext.action_fs[9]},
      {"F10s", &tm_vext.action_fs[9]},
      {"f7c", &tm_vext.action_fc[6]},
      {"f2a", &tm_vext.action_fa[1]},
      {"f4u", &tm_vext.action_fup[3]},
      {"f3us", &tm_vext.action_fsup[2]},
      {"f11uc", &tm_vext.action_fcup[10]},
      {"f9ua", &tm_vext.action_faup[8]},
      {"au", &tm_vext.action_a[0]},
      {"ar", &tm_vext.action_a[3]},
      {"als", &tm_vext.action_as[1]},
      {"ADC", &tm_vext.action_ac[2]},
      {"aua", &tm_vext.action_aa[0]},
      {"cntl_n", &tm_vext.action_ck[0]},
      {"cntl_q", &tm_vext.action_ck[3]},
      {"CNTL_Q", &tm_vext.action_ck[3]},
      {"cntl_z", &tm_vext.action_ck[12]},
      // The modified releases also as the listing spells them.
      {"f7su", &tm_vext.action_fsup[6]},
      {"F1SU", &tm_vext.action_fsup[0]},
      {"f12cu", &tm_vext.action_fcup[11]},
      {"f1au", &tm_vext.action_faup[0]},
  };
  for (const Case& c : cases) {
    tm_string_record_t name = rec(c.name);
    tm_string_record_t action = rec(c.name);  // the name itself as the command
    bool ok = false;
    tm_set_key_action(&name, &action, &ok);
    EXPECT_TRUE(ok) << c.name;
    // The slot is read directly before tm_get_key_action is tried, so a set and a get that agreed
    // on the same wrong slot would still fail here. The text is taken by its length.
    EXPECT_EQ(std::string(c.binding->char_, static_cast<size_t>(c.binding->len)), c.name);
    tm_string_record_t got = rec("unchanged");
    tm_get_key_action(&name, &got, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(got.char_, static_cast<size_t>(got.len)), c.name);
  }
}

TEST_F(Bindings, OtherTextsAreNoNames) {
  // Numbers must lie in range and have no leading zero, blanks are not skipped, a suffix may not
  // be repeated, control letters before n are refused, and a bare prefix is no name.
  for (const char* bad : {"f0", "f13", "f01", "f010s", "f10 s", "f7s u", "f7uu", "f013su", "cntl_m",
                          "cntl_a", "b4", "b1d", "", "a", "cntl_", "f", "aus "}) {
    tm_string_record_t name = rec(bad);
    tm_string_record_t action = rec("X");
    // Starts as true so that the refusal has to be written by the call itself.
    bool ok = true;
    tm_set_key_action(&name, &action, &ok);
    EXPECT_FALSE(ok) << "\"" << bad << "\"";
    // A refused lookup must leave the caller's record alone, which this filler text makes visible.
    tm_string_record_t got = rec("unchanged");
    tm_get_key_action(&name, &got, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(got.char_, "unchanged");
  }
}

TEST_F(Bindings, EmptyActionEmptiesTheBinding) {
  tm_string_record_t name = rec("b1");
  tm_string_record_t action = rec("REDraw");
  bool ok = false;
  tm_set_key_action(&name, &action, &ok);
  // An empty action is a valid request that clears the slot, unlike an empty name, which is
  // refused. The earlier text ensures that there is something to clear.
  tm_string_record_t none = rec("");
  tm_set_key_action(&name, &none, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tm_vext.action_but[0].len, 0);
}

TEST(MenuHelpers, CopyLowerAndEq) {
  // The comparison ignores case, and a null on either side counts as unequal instead of being
  // read.
  EXPECT_EQ(eq("File", "FILE"), 1);
  EXPECT_EQ(eq("File", "Files"), 0);
  EXPECT_EQ(eq(nullptr, "File"), 0);
  EXPECT_EQ(eq("File", nullptr), 0);
  EXPECT_EQ(eq("", ""), 1);
  const std::string long_a(600, 'a');
  EXPECT_EQ(eq(long_a.c_str(), long_a.c_str()), 0);  // agree over 512 characters
  EXPECT_EQ(sptolower('Q'), 'q');
  EXPECT_EQ(sptolower('['), '[');
  // Only the ASCII capitals are lowered; a byte above 127 comes back unchanged.
  EXPECT_EQ(sptolower('\xC9'), '\xC9');
  EXPECT_EQ(copy(nullptr), nullptr);
  char* c = copy("Basic Help");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "Basic Help");
  // The text has 10 characters, so its terminator is at index 10. This reads one byte further: the
  // copy must hold at least 12 bytes, the last also zero.
  EXPECT_EQ(c[11], '\0');
  // The copy belongs to the caller and is released with free.
  free(c);
}

TEST(KeysymNames, FirstNameOfAValue) {
  // The value 0xff55 also has the name Page_Up in X; the search returns the earlier table entry.
  // An unknown value gives an empty string, not null.
  EXPECT_STREQ(Keysym_name(0xff55), "Prior");
  EXPECT_STREQ(Keysym_name(0x61), "a");
  EXPECT_STREQ(Keysym_name(0xff08), "BackSpace");
  EXPECT_STREQ(Keysym_name(0x12345), "");
  EXPECT_STREQ(tabkeystruct[0].name, "BackSpace");
  // The table ends with an empty name, so the last real name is at NUMKEYNAME - 2.
  EXPECT_STREQ(tabkeystruct[NUMKEYNAME - 1].name, "");
  EXPECT_STREQ(tabkeystruct[NUMKEYNAME - 2].name, "ycircumflex");
  EXPECT_STREQ(tabkeystruct[NUMKEYNAME - 3].name, "tabovedot");
}

// Colour indices 0 to 7 are the allocated colours; the spare record after
// them is no colour, and it and every other index draw white.
TEST(Colours, IndexOutsideTheEightDrawsWhite) {
  // Gives every record, the spare included, its own value: index 8 must yield 107, the value of
  // index 7, and not the spare's 108.
  for (int k = 0; k < 9; ++k) tm_vext.colorrec[k].pixel = 100 + static_cast<unsigned long>(k);
  for (INTEGER32 k = 0; k < 8; ++k) EXPECT_EQ(tm_color_pixel(k), 100u + k) << k;
  for (INTEGER32 k : {8, 9, -1, 255}) EXPECT_EQ(tm_color_pixel(k), 107u) << k;
  for (XColor& c : tm_vext.colorrec) c.pixel = 0;
}

// The page model with one file shown on both pages.
class Conversions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is shared by the whole process, so the value found is kept and put back in
    // TearDown.
    saved_ = tm_vext.init_done;
    tm_vext.init_done = true;
    tm_vext.num_file_open = 1;
    tm_vext.cur_file = 1;
    tm_vext.file_id_edit = 1;
    tm_vext.file_id_context = 1;
    tm_vext.numpage = 0;
    tm_vext.curdarea_pixel_bounds = {0, 0, 800, 600};
    tm_vext.bitmap_size = {0, 0, 800, 600};
    set_page(1, 0, 0);
  }
  void TearDown() override {
    tm_vext.init_done = saved_;
    tm_vext.num_file_open = 0;
    tm_vext.cur_file = 0;
  }
  static void set_page(INTEGER32 scale, INTEGER32 xmin, INTEGER32 ymin) {
    // Scale and bounds are stored per page, so numpage must be set before this is called.
    tm_vext.curdarea_object_scale[tm_vext.numpage] = scale;
    tm_vext.curdarea_bounds_part[tm_vext.numpage] = {xmin, ymin, xmin + 100000, ymin + 100000};
  }
  static tm_point16_t px(INTEGER32 x, INTEGER32 y) {
    tm_pointreal_t p{x, y};
    // Starts at -1 so that a 0 in the result shows that the conversion wrote it.
    tm_point16_t out{-1, -1};
    tm_darea_pt_real_to_pixel(&p, &out, status);
    return out;
  }
  bool saved_ = false;
};

TEST_F(Conversions, PointToPixelTruncatesEachCoordinateOnItsOwn) {
  set_page(10, 0, 0);
  // Division goes toward zero: -5 / 10 gives 0 and -15 / 10 gives -1, where rounding down would
  // give -1 and -2.
  EXPECT_EQ(px(-5, 0).x, 0);
  EXPECT_EQ(px(-15, 0).x, -1);
  EXPECT_EQ(px(19, 0).x, 1);
  set_page(10, -15, 0);
  // The point gives 0 and the window minimum -15 / 10 gives -1, so the pixel is 0 - (-1) = 1.
  EXPECT_EQ(px(-5, 0).x, 1);
  EXPECT_EQ(px(-15, 0).x, 0);  // the window minimum maps to the origin
  set_page(1, 0, 0);
  tm_vext.curdarea_pixel_bounds = {7, 9, 807, 609};
  EXPECT_EQ(px(0, 0).x, 7);
  EXPECT_EQ(px(0, 0).y, 9);
}

TEST_F(Conversions, PointToPixelClamps) {
  set_page(1, 0, 0);
  EXPECT_EQ(px(25000, 0).x, 20000);
  EXPECT_EQ(px(-30000, 0).x, -20000);
  set_page(1, -25000, 0);
  // The point is only one pixel left of the minimum, yet the expected result is the limit itself,
  // not -1.
  EXPECT_EQ(px(-25001, 0).x, -20000);  // left of the window, below -20000
}

TEST_F(Conversions, Lengths) {
  set_page(10, 0, 0);
  INTEGER16 d = 0;
  tm_darea_obj2d_to_pixel(-25, &d, status);
  // Lengths lose their sign: -25 / 10 is cut to 2, and below, -3 pixels at scale 7 give 21.
  EXPECT_EQ(d, 2);
  set_page(1, 0, 0);
  tm_darea_obj2d_to_pixel(10000000, &d, status);
  EXPECT_EQ(d, 20000);
  set_page(7, 0, 0);
  INTEGER32 r = 0;
  tm_darea_dim_pixel_to_obj2d(-3, &r, status);
  EXPECT_EQ(r, 21);
  set_page(100000, 0, 0);
  tm_darea_dim_pixel_to_obj2d(20000, &r, status);
  // The product 20000 * 100000 is 2000000000, which would fit in 32 bits, but lengths are held at
  // 1000000000.
  EXPECT_EQ(r, 1000000000);
}

TEST_F(Conversions, PixelToPointAndBack) {
  // Both minimums are multiples of the scale, so the way back is exact: pixel 13 gives 350 + 91 =
  // 441, and 441 / 7 - 350 / 7 = 63 - 50 = 13.
  set_page(7, 350, -70);
  for (INTEGER16 x : {0, 1, 13, 799}) {
    tm_point16_t p{x, static_cast<INTEGER16>(x / 2)};
    tm_pointreal_t o{};
    tm_darea_pixel_to_obj2d(&p, &o, status);
    EXPECT_EQ(o.x, 350 + x * 7);
    EXPECT_EQ(o.y, -70 + (x / 2) * 7);
    EXPECT_EQ(px(o.x, 0).x, x);
  }
  // The view of a page near the limits of the range (21000 by 15000 fitted
  // on the page): the far pixels show points beyond 32 bits, held at the end
  // of the range instead of wrapping round to the other side.
  set_page(1923076, 0, -1000);
  for (INTEGER16 x : {1000, 1138}) {
    tm_point16_t p{x, 599};
    tm_pointreal_t o{};
    tm_darea_pixel_to_obj2d(&p, &o, status);
    // Pixel 1138 would be 2188460488, above INT32_MAX, while pixel 1000 still fits.
    EXPECT_EQ(o.x, x == 1000 ? 1923076000 : INT32_MAX);
    EXPECT_EQ(o.y, -1000 + 599 * 1923076);
  }
  set_page(1923076, -2100000000, 0);
  tm_point16_t p{-100, 0};
  tm_pointreal_t o{};
  tm_darea_pixel_to_obj2d(&p, &o, status);
  // Here -2100000000 - 192307600 falls below INT32_MIN, so the low end holds too.
  EXPECT_EQ(o.x, INT32_MIN);
}

TEST_F(Conversions, PageWithoutFile) {
  tm_vext.numpage = 1;
  tm_vext.file_id_context = 0;
  testing::internal::CaptureStdout();
  tm_point16_t out = px(100, 100);
  INTEGER16 d = 77;
  tm_darea_obj2d_to_pixel(100, &d, status);
  tm_pointreal_t o{5, 5};
  tm_point16_t p{3, 3};
  tm_darea_pixel_to_obj2d(&p, &o, status);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  // Without a file the point conversions write zeros, but the length conversion leaves its output
  // as it was.
  EXPECT_EQ(d, 77);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(printed,
            "Debug : WARNING : tm_darea_pt_real_to_pixel :   file_id_context=0\n"
            "Debug : WARNING : tm_darea_obj2d_to_pixel :   file_id_context=0\n"
            "Debug : WARNING : tm_darea_pixel_to_obj2d :   file_id_context=0\n");
  // The EDIT page without a file: silent for the conversions from pixels.
  tm_vext.numpage = 0;
  tm_vext.file_id_edit = 0;
  testing::internal::CaptureStdout();
  tm_darea_pixel_to_obj2d(&p, &o, status);
  px(1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Debug : WARNING : tm_darea_pt_real_to_pixel :  file_id_edit =0\n");
}

TEST_F(Conversions, InvalidPageIsFatal) {
  tm_vext.numpage = 2;
  // The death test runs the call in a child process, so the test program itself survives.
  EXPECT_DEATH(px(1, 1), "");  // the lines go to standard output
}

TEST(InstanceTurns, TheTwoTablesAreInverse) {
  // Unequal coordinates make a swap or a wrong sign visible. The flip negates y after the turn:
  // turn 1 takes (10, 20) to (20, -10), and the flip makes that (20, 10). The way back must
  // therefore undo the flip first.
  const tm_pointreal_t d{10, 20};
  struct Case {
    INTEGER32 rotate;
    bool flip;
    tm_pointreal_t sheet;
  };
  const Case cases[] = {{0, false, {10, 20}},  {0, true, {10, -20}},   {1, false, {20, -10}},
                        {1, true, {20, 10}},   {2, false, {-10, -20}}, {2, true, {-10, 20}},
                        {3, false, {-20, 10}}, {3, true, {-20, -10}}};
  for (const Case& c : cases) {
    const tm_pointreal_t s = tm_turn_symbol_to_sheet(c.rotate, c.flip, d);
    EXPECT_EQ(s.x, c.sheet.x) << c.rotate << c.flip;
    EXPECT_EQ(s.y, c.sheet.y) << c.rotate << c.flip;
    const tm_pointreal_t back = tm_turn_sheet_to_symbol(c.rotate, c.flip, s);
    EXPECT_EQ(back.x, d.x);
    EXPECT_EQ(back.y, d.y);
  }
}

// A Motif program started without a display: lines go to the journal only.
TEST(NoDisplay, HistoryLinesGoToTheJournalOnly) {
  testsupport::TempDir dir("tm-nodisplay");
  const std::string path = dir.file("current_session");
  tm_vext.cursessfile = fopen(path.c_str(), "w");
  ASSERT_NE(tm_vext.cursessfile, nullptr);
  tm_init_nograph(status);
  EXPECT_TRUE(tm_vext.init_done);
  EXPECT_EQ(tm_vext.dpy, nullptr);
  tm_string_record_t line = rec("# a line");
  tm_display_list(&line);
  // The call ends the caller's own record with a newline, so 8 characters become 9.
  EXPECT_EQ(line.len, 9);
  EXPECT_EQ(line.char_[8], '\n');
  tm_string_record_t empty = rec("");
  // An empty line adds nothing to the journal, not even a newline, as the text compared below
  // shows.
  tm_display_list(&empty);
  tm_string_record_t long_line;
  const std::string text = std::string(120, 'z');
  tm_copy_string(text.c_str(), 120, &long_line);
  tm_display_list(&long_line);
  EXPECT_EQ(long_line.len, 99);  // the pane's 98 characters; the journal has all
  tm_pixel_pos_action();
  tm_string_record_t cmd = rec("ZOOm IN");
  tm_display_cmd(&cmd);
  // Closing flushes the journal before it is read back; the pointer is then cleared so that
  // nothing later writes to a closed file.
  fclose(tm_vext.cursessfile);
  tm_vext.cursessfile = nullptr;
  EXPECT_EQ(testsupport::read_file(path),
            "# a line\n" + std::string(120, 'z') + "\n pixel_pos 0 0\nZOOm IN\n");
  // A second start is fatal.
  EXPECT_DEATH(tm_init_nograph(status), "");
}

}  // namespace
