// The cascading pop-up menus of the Xlib flavour: the four-level entry tree,
// the menus drawn over a viewport after saving the pixels they cover, the
// highlight of the line under the pointer, their removal, and the menu files
// read by tm_read_menu and written by tm_print_menu.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tm_xlib_internal.h"
#include "tm_interp.h"
#include "tm_platform.h"
#include "tm_strings.h"
#include "tm_convert.h"

using tm_xl::vp;

namespace {

// Shared by tm_read_menu, tm_print_menu and write_entry, which takes no file argument. Both
// top-level functions set it to null before opening and again on the ways out after that, so it is
// non-null only while a menu file is open.
FILE* tm_fmen = nullptr;  // the menu file being read or written

// The longest menu-file line the reader takes whole.
constexpr INTEGER32 tm_menu_line_max = 198;

// Positions count from 1. The value 0 is out of range, and the line numbers use it to mean that no
// line is selected or framed.
bool in_range(INTEGER32 l) {
  return l >= 1 && l <= tm_menu_width;
}

// The pointer of the entry at positions l[0..level-1] (all in range).
tm_menu_rec_t*& entry(int level, const INTEGER32* l) {
  // Each level has its own array, indexed with the 1-based positions less one: level 2 with {3, 5}
  // is menu2_arofptr[2][4]. Nothing is checked here, so first_bad comes before it for positions
  // from outside. Positions past the level are ignored. The result is a reference to the slot,
  // which lets def_rec store a new record in the tree.
  switch (level) {
    case 1:
      return tm_vext.menu1_arofptr[l[0] - 1];
    case 2:
      return tm_vext.menu2_arofptr[l[0] - 1][l[1] - 1];
    case 3:
      return tm_vext.menu3_arofptr[l[0] - 1][l[1] - 1][l[2] - 1];
    default:
      return tm_vext.menu4_arofptr[l[0] - 1][l[1] - 1][l[2] - 1][l[3] - 1];
  }
}

// The first position out of range (1-based level), 0 when all are in range.
int first_bad(int level, const INTEGER32* l) {
  // Only the first `level` positions are looked at, so callers can fill the rest with 0. For level
  // 3, {2, 0, 1} gives 2, and the offending value is then l[2 - 1].
  for (int i = 0; i < level; ++i)
    if (!in_range(l[i])) return i + 1;
  return 0;
}

void def_rec(int level, const INTEGER32* l, tm_string_record_t* str, bool cmd_on,
             tm_string_record_t* cmd, STATUS_T* st) {
  // The work is done on copies, so shortening a text below leaves the caller's strings as they
  // were.
  tm_string_record_t label = *str;
  tm_string_record_t command = *cmd;
  for (tm_string_record_t* t : {&label, &command}) {
    // A text past this limit is emptied, not shortened, and the entry is still defined with the
    // empty text. An entry with an empty label takes up its row in the menu but draws nothing
    // there.
    if (t->len > 200) {
      tm_debug("!! size error : tm_def_menu%d_rec \n", level);
      tm_debug(" text : \"%.20s\"\n", t->char_);
      t->len = 0;
      t->char_[0] = '\0';
    }
  }
  if (label.len > tm_menu_label_max) {
    // Cut before a character, never inside one: a UTF-8 character that
    // does not fit whole is left out whole.
    label.len = tm_menu_label_max;
    // The byte just after the cut decides: 10xxxxxx means the cut falls inside a character. Were
    // the limit 10 with a two-byte character at offsets 9 and 10, the byte at 10 would be a
    // continuation, the length would drop to 9, and the lead byte at 9 would then be replaced by
    // the terminator.
    while (label.len > 0 && (static_cast<unsigned char>(label.char_[label.len]) & 0xC0) == 0x80)
      --label.len;
    label.char_[label.len] = '\0';
  }
  if (const int bad = first_bad(level, l); bad != 0) {
    tm_debug(" !! error in tm_def_menu%d_rec : level %d : %d\n", level, bad, l[bad - 1]);
    tm_set_status(tm_xl_code_invalid_level, st);
  }
  tm_menu_rec_t*& rec = entry(level, l);
  // The record is made at the first definition only. Later ones overwrite it in place, so a
  // pointer from ptrto_rec stays good across redefinitions and shows the new texts.
  if (rec == nullptr) rec = new tm_menu_rec_t{};
  tm_check_string(&label);
  tm_check_string(&command);
  tm_copy_line(&label, &rec->str);
  tm_copy_line(&command, &rec->cmd);
  rec->cmd_on = cmd_on;
  st->all = tm_operation_ok;
}

void get_rec(int level, const INTEGER32* l, tm_string_record_t* str, bool* cmd_on,
             tm_string_record_t* cmd, STATUS_T* st) {
  // The outputs are emptied first, so every early return hands back empty texts and no command. An
  // out-of-range position and an undefined entry both return this way with an ok status, so the
  // caller tells them from a real entry by the empty label.
  str->len = 0;
  str->char_[0] = '\0';
  cmd->len = 0;
  cmd->char_[0] = '\0';
  *cmd_on = false;
  st->all = tm_operation_ok;
  if (const int bad = first_bad(level, l); bad != 0) {
    tm_debug(" !! error in tm_get_menu%d_rec : level %d : %d  %d\n", level, bad, l[bad - 1],
             tm_menu_width);
    return;
  }
  const tm_menu_rec_t* rec = entry(level, l);
  if (rec == nullptr) return;
  tm_check_string(&rec->str);
  tm_check_string(&rec->cmd);
  tm_copy_line(&rec->str, str);
  tm_copy_line(&rec->cmd, cmd);
  *cmd_on = rec->cmd_on;
}

// Hands out the tree's own record, not a copy: changes made through it change the menu. It is null
// for a position never defined, and it is dangling once clear_tree has run, which happens whenever
// tm_read_menu opens a file.
void ptrto_rec(int level, const INTEGER32* l, tm_menu_rec_t** rec, STATUS_T* st) {
  if (const int bad = first_bad(level, l); bad != 0) {
    tm_debug(" !! error in tm_ptrto_menu%d_rec : level %d : %d  %d\n", level, bad, l[bad - 1],
             tm_menu_width);
    tm_set_status(tm_xl_code_invalid_level, st);
  }
  *rec = entry(level, l);
  st->all = tm_operation_ok;
}

// ---- Screen ----

tm_bounds16_t& ext_of(int level) {
  // This selector and the ones below map a level of 1 to 4 to the field holding that level's
  // state, without checking the level. Those returning a reference are also used to write the
  // field.
  tm_bounds16_t* b[4] = {&tm_vext.menu1_extbounds, &tm_vext.menu2_extbounds,
                         &tm_vext.menu3_extbounds, &tm_vext.menu4_extbounds};
  return *b[level - 1];
}
tm_bounds16_t& box_of(int level) {
  tm_bounds16_t* b[4] = {&tm_vext.menu1_boxbounds, &tm_vext.menu2_boxbounds,
                         &tm_vext.menu3_boxbounds, &tm_vext.menu4_boxbounds};
  return *b[level - 1];
}
Pixmap pixmap_of(int level) {
  const Pixmap p[4] = {tm_vext.menu1_pixid, tm_vext.menu2_pixid, tm_vext.menu3_pixid,
                       tm_vext.menu4_pixid};
  return p[level - 1];
}
INTEGER32& menuline(int level) {
  INTEGER32* m[4] = {&tm_vext.menuline_lev1, &tm_vext.menuline_lev2, &tm_vext.menuline_lev3,
                     &tm_vext.menuline_lev4};
  return *m[level - 1];
}
INTEGER32& prelinsel(int level) {
  INTEGER32* p[4] = {&tm_vext.prelinsel_lev1, &tm_vext.prelinsel_lev2, &tm_vext.prelinsel_lev3,
                     &tm_vext.prelinsel_lev4};
  return *p[level - 1];
}

// The rectangle of the window each level saved into its pixmap.
struct Saved {
  // In window coordinates, set by draw_menu and read by restore. Both sides keep the pixels at
  // offset 10, 10 in the pixmap, so the two copies must change together.
  int x, y, w, h;
};
// Starts as all zeros, and restore copies nothing back for a level whose width or height is still
// 0.
Saved saved[4];

INTEGER32 row_pitch() {
  // The distance between two menu rows: twice the character height, a quarter of that rounded
  // down, and one pixel. A height of 10 gives 20 + 5 + 1 = 26. Drawing, framing and pointer
  // placement all use it, so they stay in step.
  const INTEGER32 h = tm_vext.cmd_height;
  return 2 * h + (2 * h) / 4 + 1;
}

// Menu pixels are saved, cleared, drawn and put back over the whole window,
// so a menu reaching out of its viewport is restored exactly; the viewport
// is selected again afterwards.
void unclip() {
  // Viewports count from 1, so 0 names none of them. The record is reset along with the mask to
  // keep it in step with the graphics context.
  tm_xl::clipped_to = 0;
  if (tm_vext.dpy != nullptr) XSetClipMask(tm_vext.dpy, tm_vext.our_gc, None);
}

void check_screen(const char* name, int level, char vpid, STATUS_T* st) {
  // The order matters: vpid serves as an index into the viewports in the test further down, so it
  // is checked before that.
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  if (vp(vpid).vp_blocked) {
    tm_debug(" %s%d : view port blocked : %d\n", name, level, vpid);
    tm_set_status(tm_xl_code_viewport_blocked, st);
  }
}

void warp_into(const tm_bounds16_t& b, STATUS_T* st) {
  // A third of the way across and halfway down: xmin 99 and xmax 197 give x = (198 + 197) / 3 =
  // 131.
  const tm_point16_t to = {static_cast<INTEGER16>((2 * b.xmin + b.xmax) / 3),
                           static_cast<INTEGER16>((b.ymin + b.ymax) / 2)};
  tm_cursor_set_position(to, st);
}

// Draws the menu of `level` whose entries are the children of parent[0..level-2].
void draw_menu(int level, char vpid, tm_point16_t pixelpos1, const INTEGER32* parent,
               STATUS_T* st) {
  // A level is on screen while it or a deeper one is: drawing it again over
  // its deeper menus would keep the menus themselves as the pixels to put
  // back, and they would stay on the window once taken down.
  if (tm_vext.menu_drawn && tm_vext.menu_level >= level) {
    // With level 2 on the screen, levels 1 and 2 are turned away here and level 3 goes on. The
    // status is not touched on this return.
    tm_debug(" tm_draw_menu%d : menu already drawn \n", level);
    return;
  }
  for (int i = 0; i < level - 1; ++i)
    if (!in_range(parent[i])) tm_set_status(tm_xl_code_invalid_level, st);
  check_screen("tm_draw_menu", level, vpid, st);

  const INTEGER32 s = tm_vext.cmd_step, d = row_pitch();
  INTEGER32 X1, Y1;
  // Only the first menu is placed by the caller, relative to the viewport's corner. A deeper one
  // starts where drawing the level above left its position, so the levels are drawn in order from
  // 1.
  if (level == 1) {
    X1 = vp(vpid).pixel_bounds.xmin + pixelpos1.x;
    Y1 = vp(vpid).pixel_bounds.ymin + pixelpos1.y;
  } else {
    X1 = ext_of(level).xmin;
    Y1 = ext_of(level).ymin;
  }
  // The parents stay fixed while the loops write the row number into pos[level - 1]. What lies
  // beyond that index is never read by entry.
  INTEGER32 pos[4] = {parent[0], parent[1], parent[2], 0};
  INTEGER32 n = 0;
  for (INTEGER32 j = 1; j <= tm_menu_width; ++j) {
    pos[level - 1] = j;
    const tm_menu_rec_t* e = entry(level, pos);
    if (e != nullptr && e->str.len > 0) n = std::max(n, e->str.len);
  }
  // The longest label sets the width, with two characters to spare, and the height is always 12
  // rows. With n = 10, a step of 8, a pitch of 26 and X1 = Y1 = 100, the frame ends at 196, 412. A
  // menu without entries still gets a frame two characters wide.
  const INTEGER32 X2 = X1 + (n + 2) * s;
  const INTEGER32 Y2 = Y1 + 12 * d;

  Saved& sv = saved[level - 1];
  // Takes in the outline one pixel outside the frame, and reaches about one character and one row
  // past its far corner. In the same example it starts at 99, 99 and is 13 * 8 + 2 = 106 wide and
  // 13 * 26 + 2 = 340 high.
  sv = {X1 - 1, Y1 - 1, (n + 3) * s + 2, 13 * d + 2};
  // What the menu covers is kept as drawn.
  tm_interp_draw_owed();
  unclip();
  if (tm_xl::have_window()) {
    XCopyArea(tm_vext.dpy, tm_vext.win, pixmap_of(level), tm_vext.our_gc, sv.x, sv.y,
              static_cast<unsigned>(std::max(sv.w, 1)), static_cast<unsigned>(std::max(sv.h, 1)),
              10, 10);
  }
  // A deeper menu starts one pixel right of the frame of the level above, so clearing its whole
  // saved rectangle would wipe the right side of that frame. It is therefore cleared from X1, Y1
  // on. The first menu has no such neighbour.
  if (level == 1)
    tm_xl::clear_area(sv.x, sv.y, sv.w, sv.h);
  else
    tm_xl::clear_area(X1, Y1, (n + 3) * s, 13 * d);

  for (INTEGER32 j = 1; j <= tm_menu_width; ++j) {
    pos[level - 1] = j;
    tm_menu_rec_t* e = entry(level, pos);
    // An empty entry leaves its row blank and the following ones do not move up, so a row number
    // on the screen is always the position in the tree.
    if (e == nullptr || e->str.len == 0) continue;
    tm_hortext(vpid, &e->str, 1, static_cast<INTEGER16>(X1 + (3 * s) / 4),
               static_cast<INTEGER16>(Y1 + 7 + (j - 1) * d), false, 7, st);
  }
  tm_display_rectangle({static_cast<INTEGER16>(X1), static_cast<INTEGER16>(Y1)},
                       {static_cast<INTEGER16>(X2), static_cast<INTEGER16>(Y2)}, 0, 7, 1, st);

  const tm_bounds16_t outline = {static_cast<INTEGER16>(X1 - 1), static_cast<INTEGER16>(Y1 - 1),
                                 static_cast<INTEGER16>(X2 + 1), static_cast<INTEGER16>(Y2 + 1)};
  // The right-hand third of the menu at full height: X1 = 100 and X2 = 196 give a left edge of
  // (100 + 392) / 3 = 164.
  const tm_bounds16_t box = {static_cast<INTEGER16>((X1 + 2 * X2) / 3),
                             static_cast<INTEGER16>(Y1 - 1), static_cast<INTEGER16>(X2 + 1),
                             static_cast<INTEGER16>(Y2 + 1)};
  tm_vext.menu_extbounds = outline;
  tm_vext.menu_boxbounds = box;
  ext_of(level) = outline;
  // The corner of a deeper menu is also where its next drawing starts, so it keeps X1, Y1. With
  // the outline's corner left in place, each redraw would move the menu one pixel up and to the
  // left: 200, 199, 198.
  if (level > 1) {
    ext_of(level).xmin = static_cast<INTEGER16>(X1);
    ext_of(level).ymin = static_cast<INTEGER16>(Y1);
  }
  box_of(level) = box;
  // Places the next level against the right side of this one, with its top level with the outline
  // of the first menu whatever row it is opened from.
  if (level < 4) {
    ext_of(level + 1).xmin = static_cast<INTEGER16>(X2 + 1);
    ext_of(level + 1).ymin = tm_vext.menu1_extbounds.ymin;
  }
  tm_viewport_select(vpid, st);
  // The pointer goes a third of the way across, left of the box computed above: x = (200 + 196) /
  // 3 = 132, where the box begins at 164.
  tm_cursor_set_position(
      {static_cast<INTEGER16>((2 * X1 + X2) / 3), static_cast<INTEGER16>((Y1 + Y2) / 2)}, st);

  tm_vext.menu_drawn = true;
  tm_vext.menu_level = level;
  // A newly drawn menu has no framed line yet. Without this reset, select_line could take a row
  // framed in an earlier drawing for the current one and return without framing it.
  if (level == 1) {
    tm_vext.prelinsel_lev1 = tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
  } else if (level == 2) {
    tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
  } else {
    prelinsel(level) = 0;
  }
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  st->all = tm_operation_ok;
}

void frame_line(int level, INTEGER32 line, int color, STATUS_T* st) {
  const tm_bounds16_t& o = ext_of(level);
  const INTEGER32 d = row_pitch();
  const INTEGER32 y = o.ymin + 2 + (line - 1) * d;
  tm_display_rectangle({static_cast<INTEGER16>(o.xmin + 2), static_cast<INTEGER16>(y)},
                       {static_cast<INTEGER16>(o.xmax - 2), static_cast<INTEGER16>(y + d - 4)}, 0,
                       static_cast<char>(color), 1, st);
}

void select_line(int level, char vpid, STATUS_T* st) {
  // Only the deepest menu on the screen can have its line moved. The levels above keep their
  // frames, which show the path that was opened.
  if (!tm_vext.menu_drawn || tm_vext.menu_level != level) {
    tm_debug(" tm_select_line_menu%d : menu%d invalid \n", level, level);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  INTEGER32& M = menuline(level);
  INTEGER32& P = prelinsel(level);
  // M is the line wanted and P the one framed now. When they are equal nothing is drawn, which
  // spares the X requests while the pointer stays in one row.
  if (M == P) return;
  for (int l = 1; l < level && level >= 3; ++l)
    if (!in_range(menuline(l))) tm_set_status(tm_xl_code_invalid_level, st);
  check_screen("tm_select_line_menu", level, vpid, st);
  tm_viewport_select(vpid, st);
  unclip();
  // The old frame is erased by drawing it again in the background colour, then the new one is
  // drawn. An out-of-range line, such as 0, has no frame: P = 0 erases nothing, and M = 0 only
  // takes the old frame away.
  if (in_range(P)) frame_line(level, P, tm_iext.viewport_back_color, st);
  if (in_range(M)) frame_line(level, M, 1, st);
  P = M;
  tm_viewport_select(vpid, st);
  if (in_range(M)) {
    const tm_bounds16_t& o = ext_of(level);
    const INTEGER32 d = row_pitch();
    const INTEGER32 y = o.ymin + 2 + (M - 1) * d;
    // Keeps the pointer's column and centres it in the framed row. For a frame starting at 153
    // with a pitch of 26, y is 153 + 22 / 2 = 164.
    tm_cursor_set_position({tm_vext.pixel_pos.x, static_cast<INTEGER16>(y + (d - 4) / 2)}, st);
  }
  st->all = tm_operation_ok;
}

void restore(int level, char vpid, STATUS_T* st) {
  // Menus come down in the reverse order of drawing, the deepest first, because each pixmap holds
  // the window as it was with the levels above still on it.
  if (!tm_vext.menu_drawn || tm_vext.menu_level != level) {
    tm_debug(" tm_restore_menu%d : menu%d invalid \n", level, level);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  check_screen("tm_restore_menu", level, vpid, st);
  tm_interp_draw_owed();
  tm_viewport_select(vpid, st);
  unclip();
  const Saved& sv = saved[level - 1];
  if (tm_xl::have_window() && sv.w > 0 && sv.h > 0)
    XCopyArea(tm_vext.dpy, pixmap_of(level), tm_vext.win, tm_vext.our_gc, 10, 10,
              static_cast<unsigned>(sv.w), static_cast<unsigned>(sv.h), sv.x, sv.y);
  tm_viewport_select(vpid, st);
  // Taking down the first menu ends the display. Otherwise the level above becomes the current
  // one, its bounds are made the current bounds again, and the pointer is moved into it.
  if (level == 1) {
    tm_vext.menu_drawn = false;
    tm_vext.menu_level = 0;
    warp_into(tm_vext.menu1_extbounds, st);
  } else {
    tm_vext.menu_level = level - 1;
    tm_vext.menu_extbounds = ext_of(level - 1);
    tm_vext.menu_boxbounds = box_of(level - 1);
    warp_into(ext_of(level - 1), st);
  }
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  st->all = tm_operation_ok;
}

// ---- Menu files ----

void list_two(const char* first, const char* begin, const tm_string_record_t& text) {
  tm_string_record_t line;
  tm_copy_const(first, &line);
  tm_display_list(&line);
  tm_copy_const(begin, &line);
  // The 3 are the two quotes and the closing blank. The text is shortened to what is left, so the
  // closing quote still fits on the line, and a negative room counts as 0.
  const INTEGER32 room = tm_string_max_len - line.len - 3;
  tm_concat_const("\"", &line);
  tm_concat_astr(text.char_, std::min(text.len, std::max(room, 0)), &line);
  tm_concat_const("\" ", &line);
  tm_display_list(&line);
}

// Empties the entry tree before a menu file replaces it; the tree owns its
// entries (callers only ever get copies of their texts).
void clear_tree() {
  // Deleting a null pointer does nothing, so undefined positions need no test. Setting the slot to
  // null makes def_rec allocate a fresh record there later.
  auto drop = [](tm_menu_rec_t*& p) {
    delete p;
    p = nullptr;
  };
  for (auto& p1 : tm_vext.menu1_arofptr) drop(p1);
  for (auto& p2 : tm_vext.menu2_arofptr)
    for (auto& p : p2) drop(p);
  for (auto& p3 : tm_vext.menu3_arofptr)
    for (auto& p2 : p3)
      for (auto& p : p2) drop(p);
  for (auto& p4 : tm_vext.menu4_arofptr)
    for (auto& p3 : p4)
      for (auto& p2 : p3)
        for (auto& p : p2) drop(p);
  // These numbers refer to rows of the tree just emptied.
  tm_vext.menuline_lev1 = tm_vext.menuline_lev2 = tm_vext.menuline_lev3 = 0;
  tm_vext.menuline_lev4 = 0;
  tm_vext.prelinsel_lev1 = tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
  tm_vext.prelinsel_lev4 = 0;
  tm_vext.menu_level = 0;
}

// Says which part of the line could not be read. tm_read_menu stops at any value other than none.
enum class LineError { none, level, label, command };

// Parses one entry line: level, label and optional command.
LineError parse_line(const tm_string_record_t& buf, int* level, tm_string_record_t* label,
                     bool* cmd_on, tm_string_record_t* cmd) {
  // The level is the very first character, so a blank line or an indented one is a level error.
  if (buf.len < 1 || buf.char_[0] < '1' || buf.char_[0] > '4') return LineError::level;
  *level = buf.char_[0] - '0';
  const char* s = buf.char_;
  const int n = buf.len;
  int open = -1;
  // The label lies between the first two quotes after the digit, and whatever stands outside the
  // quotes is ignored. In 1 'AB' the quotes are at 2 and 5, which gives a length of 5 - 2 - 1 = 2.
  // An empty pair of quotes is accepted as an empty label.
  for (int i = 1; i < n; ++i)
    if (s[i] == '\'') {
      open = i;
      break;
    }
  if (open < 0) return LineError::label;
  int close = -1;
  for (int i = open + 1; i < n; ++i)
    if (s[i] == '\'') {
      close = i;
      break;
    }
  if (close < 0) return LineError::label;
  label->len = close - open - 1;
  memcpy(label->char_, s + open + 1, static_cast<size_t>(label->len));
  label->char_[label->len] = '\0';
  cmd->len = 0;
  cmd->char_[0] = '\0';
  *cmd_on = false;
  int copen = -1;
  for (int i = close + 1; i < n; ++i)
    if (s[i] == '\'') {
      copen = i;
      break;
    }
  // A second pair of quotes is optional: without it the entry has no command. Once opened it must
  // be closed, or the line is an error. An empty pair still turns the command on.
  if (copen < 0) return LineError::none;
  int cclose = -1;
  for (int i = copen + 1; i < n; ++i)
    if (s[i] == '\'') {
      cclose = i;
      break;
    }
  if (cclose < 0) return LineError::command;
  cmd->len = cclose - copen - 1;
  memcpy(cmd->char_, s + copen + 1, static_cast<size_t>(cmd->len));
  cmd->char_[cmd->len] = '\0';
  *cmd_on = true;
  return LineError::none;
}

void write_entry(int level, const tm_menu_rec_t* e) {
  static constexpr const char* form[4] = {"1 '%.*s' ", "2   '%.*s' ", "3     '%.*s' ",
                                          "4       '%.*s' "};
  // The digit is followed by blanks that indent deeper levels for the eye, and parse_line skips
  // them. The line holds the level but no position: the reader works that out from the order of
  // the lines. The precision argument limits the output to the record's length.
  fprintf(tm_fmen, form[level - 1], e->str.len, e->str.char_);
  if (e->cmd_on) fprintf(tm_fmen, " '%.*s' ", e->cmd.len, e->cmd.char_);
  fputc('\n', tm_fmen);
}

}  // namespace

// ---- Tree ----

void tm_def_menu1_rec(INTEGER32 l1, tm_string_record_t* str, bool cmd_on, tm_string_record_t* cmd,
                      STATUS_T* st) {
  // The unused positions are 0, which does no harm because only the first `level` of them are
  // checked or used. The wrappers below follow the same pattern.
  const INTEGER32 l[4] = {l1, 0, 0, 0};
  def_rec(1, l, str, cmd_on, cmd, st);
}
void tm_def_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_string_record_t* str, bool cmd_on,
                      tm_string_record_t* cmd, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, 0, 0};
  def_rec(2, l, str, cmd_on, cmd, st);
}
void tm_def_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_string_record_t* str,
                      bool cmd_on, tm_string_record_t* cmd, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, 0};
  def_rec(3, l, str, cmd_on, cmd, st);
}
void tm_def_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4,
                      tm_string_record_t* str, bool cmd_on, tm_string_record_t* cmd, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, l4};
  def_rec(4, l, str, cmd_on, cmd, st);
}

void tm_get_menu1_rec(INTEGER32 l1, tm_string_record_t* str, bool* cmd_on, tm_string_record_t* cmd,
                      STATUS_T* st) {
  const INTEGER32 l[4] = {l1, 0, 0, 0};
  get_rec(1, l, str, cmd_on, cmd, st);
}
void tm_get_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_string_record_t* str, bool* cmd_on,
                      tm_string_record_t* cmd, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, 0, 0};
  get_rec(2, l, str, cmd_on, cmd, st);
}
void tm_get_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_string_record_t* str,
                      bool* cmd_on, tm_string_record_t* cmd, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, 0};
  get_rec(3, l, str, cmd_on, cmd, st);
}
void tm_get_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4,
                      tm_string_record_t* str, bool* cmd_on, tm_string_record_t* cmd,
                      STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, l4};
  get_rec(4, l, str, cmd_on, cmd, st);
}

void tm_ptrto_menu1_rec(INTEGER32 l1, tm_menu_rec_t** rec, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, 0, 0, 0};
  ptrto_rec(1, l, rec, st);
}
void tm_ptrto_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_menu_rec_t** rec, STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, 0, 0};
  ptrto_rec(2, l, rec, st);
}
void tm_ptrto_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_menu_rec_t** rec,
                        STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, 0};
  ptrto_rec(3, l, rec, st);
}
void tm_ptrto_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4, tm_menu_rec_t** rec,
                        STATUS_T* st) {
  const INTEGER32 l[4] = {l1, l2, l3, l4};
  ptrto_rec(4, l, rec, st);
}

// ---- Screen ----

void tm_draw_menu1(char vpid, tm_point16_t pixelpos1, STATUS_T* st) {
  // The ones are fillers: a first menu has no parents, and draw_menu checks and uses only those
  // above its level.
  const INTEGER32 p[3] = {1, 1, 1};
  draw_menu(1, vpid, pixelpos1, p, st);
}
void tm_draw_menu2(char vpid, INTEGER32 l1, STATUS_T* st) {
  const INTEGER32 p[3] = {l1, 1, 1};
  // The point is not used beyond level 1, where the position comes from the drawing of the level
  // above.
  draw_menu(2, vpid, {0, 0}, p, st);
}
void tm_draw_menu3(char vpid, INTEGER32 l1, INTEGER32 l2, STATUS_T* st) {
  const INTEGER32 p[3] = {l1, l2, 1};
  draw_menu(3, vpid, {0, 0}, p, st);
}
void tm_draw_menu4(char vpid, INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, STATUS_T* st) {
  const INTEGER32 p[3] = {l1, l2, l3};
  draw_menu(4, vpid, {0, 0}, p, st);
}

void tm_select_line_menu1(char vpid, STATUS_T* st) {
  select_line(1, vpid, st);
}
void tm_select_line_menu2(char vpid, STATUS_T* st) {
  select_line(2, vpid, st);
}
void tm_select_line_menu3(char vpid, STATUS_T* st) {
  select_line(3, vpid, st);
}
void tm_select_line_menu4(char vpid, STATUS_T* st) {
  select_line(4, vpid, st);
}

void tm_restore_menu1(char vpid, STATUS_T* st) {
  restore(1, vpid, st);
}
void tm_restore_menu2(char vpid, STATUS_T* st) {
  restore(2, vpid, st);
}
void tm_restore_menu3(char vpid, STATUS_T* st) {
  restore(3, vpid, st);
}
void tm_restore_menu4(char vpid, STATUS_T* st) {
  restore(4, vpid, st);
}

// ---- Menu files ----

void tm_read_menu(tm_string_record_t* file_name) {
  if (file_name->len <= 0) return;
  bool open_ok = false;
  tm_fmen = nullptr;
  // Only a plain file is a menu file: a directory would read as an empty
  // file, which would leave the tree cleared and nothing said, and a pipe or
  // a device is never waited on.
  tm_popen_file(file_name, 'r', true, &tm_fmen, &open_ok);
  if (!open_ok || tm_fmen == nullptr) {
    // The reason is fetched before the reporting calls below.
    const int why = tm_popen_error();
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!!  menu_file  file not found : \"%.*s\" \n", file_name->len, file_name->char_);
    list_two("# $rmenu ", "# !!! error : file not found : ", *file_name);
    tm_interp_show_not_read("# !!! error : ", file_name->char_, file_name->len, why);
    tm_fmen = nullptr;
    return;
  }
  // Done only once the file is open, so a name that cannot be opened leaves the present menus in
  // place. From here on the old entries are gone, even if the first line turns out to be wrong.
  clear_tree();
  INTEGER32 l[5] = {0, 0, 0, 0, 0};  // l[1]..l[4]
  int prev = 0;
  for (;;) {
    // Looks one character ahead to find the end of the file, then puts it back so that the line is
    // read whole.
    const int c = fgetc(tm_fmen);
    if (c == EOF) break;
    ungetc(c, tm_fmen);
    tm_string_record_t buf;
    bool cut = false;
    int control = 0;
    tm_read_whole_line(tm_fmen, &buf, &cut, &control);
    // A comment line is skipped only when it was read whole and holds no control character.
    // Otherwise it is refused like an entry line.
    if (buf.len >= 1 && buf.char_[0] == '#' && !cut && control == 0) continue;
    // A name in the line is used whole or the line refused: one longer than
    // a record or holding a control character ends the reading, named.
    if (cut || control != 0) {
      tm_count_add(&tm_vext.num_errors);
      tm_debug("!!!  menu_file  : line %s : \"%.*s\" \n",
               cut ? "longer than 198 characters" : "holding a control character", buf.len,
               buf.char_);
      list_two("# $rmenu ",
               cut ? "# !!!   menu line longer than 198 characters : "
                   : "# !!!   menu line holding a control character : ",
               buf);
      break;
    }
    int level = 0;
    tm_string_record_t label, cmd;
    bool cmd_on = false;
    LineError err = parse_line(buf, &level, &label, &cmd_on, &cmd);
    if (err == LineError::none) {
      // Positions come from counting lines. Going deeper starts at 1, staying at a level takes the
      // next position, and coming back takes the next one there and restarts the levels below.
      // Lines of levels 1, 2, 2, 1, 2 become (1), (1,1), (1,2), (2), (2,1).
      if (level > prev) {
        for (int k = level; k <= 4; ++k) l[k] = 1;
      } else if (level == prev) {
        ++l[level];
      } else {
        ++l[level];
        for (int k = level + 1; k <= 4; ++k) l[k] = 1;
      }
      prev = level;
      // A file that skips a level or puts more than 12 entries under one
      // parent names a position the tree does not have: reported like a
      // level error.
      const INTEGER32 pos[4] = {l[1], l[2], l[3], l[4]};
      // A file that begins with level 2 leaves l[1] at 0 and is refused here.
      if (first_bad(level, pos) != 0) err = LineError::level;
      if (err == LineError::none) {
        STATUS_T st{};
        def_rec(level, pos, &label, cmd_on, &cmd, &st);
        continue;
      }
    }
    // Reached only with an error. The first bad line ends the reading, and the entries defined
    // before it stay in the tree.
    tm_count_add(&tm_vext.num_errors);
    if (err == LineError::level) {
      tm_debug("!!!  menu_file  : invalid menu level : \"%.*s\" \n", buf.len, buf.char_);
      list_two("# $rmenu ", "# !!!   invalid menu level : ", buf);
    } else if (err == LineError::label) {
      tm_debug("!!!  menu_file  :(1) invalid menu disp string : \"%.*s\" \n", buf.len, buf.char_);
      list_two("# $rmenu ", "# !!!   invalid menu disp string: ", buf);
    } else {
      tm_debug("!!!  menu_file  :(2) invalid menu disp string : \"%.*s\" \n", buf.len, buf.char_);
      list_two("# $rmenu ", "# !!!   invalid menu disp string: ", buf);
    }
    break;
  }
  fclose(tm_fmen);
  tm_fmen = nullptr;
}

namespace {

// Every defined entry in file order: (l1), then its level-2 entries each
// followed by its own subtree, then (l1 + 1) ...
template <typename F>
void each_entry(F&& visit) {
  // Each level is searched whether or not its parent is defined, so an entry under an empty
  // position is visited too. A parent comes before its children, the order in which the reader
  // counts positions.
  for (INTEGER32 a = 1; a <= tm_menu_width; ++a) {
    const INTEGER32 p1[4] = {a, 0, 0, 0};
    if (const tm_menu_rec_t* e = entry(1, p1)) visit(1, e);
    for (INTEGER32 b = 1; b <= tm_menu_width; ++b) {
      const INTEGER32 p2[4] = {a, b, 0, 0};
      if (const tm_menu_rec_t* e = entry(2, p2)) visit(2, e);
      for (INTEGER32 c = 1; c <= tm_menu_width; ++c) {
        const INTEGER32 p3[4] = {a, b, c, 0};
        if (const tm_menu_rec_t* e = entry(3, p3)) visit(3, e);
        for (INTEGER32 d = 1; d <= tm_menu_width; ++d) {
          const INTEGER32 p4[4] = {a, b, c, d};
          if (const tm_menu_rec_t* e = entry(4, p4)) visit(4, e);
        }
      }
    }
  }
}

}  // namespace

void tm_print_menu(tm_string_record_t* file_name) {
  if (file_name->len <= 0) return;
  // A label or command is written between single quotes, which it cannot
  // hold, and every entry on one line the reader takes whole (at most 198
  // characters): a file breaking either would read back as other entries or
  // stop at that line. Nothing is written then, and the text is named.
  const tm_string_record_t* refused = nullptr;
  const char* why = nullptr;
  // Every entry is checked before the file is opened for writing, so a refusal leaves an existing
  // file untouched.
  each_entry([&](int level, const tm_menu_rec_t* e) {
    // The walk cannot be stopped early, so the remaining entries are passed over and the first
    // refused text is the one reported.
    if (refused != nullptr) return;
    const bool quote_in_label =
        memchr(e->str.char_, '\'', static_cast<size_t>(e->str.len)) != nullptr;
    const bool quote_in_cmd =
        e->cmd_on && memchr(e->cmd.char_, '\'', static_cast<size_t>(e->cmd.len)) != nullptr;
    // "N" and 2N - 1 blanks, the quoted label and a blank, the command as
    // " '...' ".
    const INTEGER32 length = 2 * level + 1 + e->str.len + 2 + (e->cmd_on ? e->cmd.len + 4 : 0);
    if (quote_in_label || quote_in_cmd) {
      refused = quote_in_label ? &e->str : &e->cmd;
      why = "# !!! error : quote not writable : ";
    } else if (length > tm_menu_line_max) {
      refused = &e->str;
      why = "# !!! error : menu line too long : ";
    }
  });
  if (refused != nullptr) {
    tm_count_add(&tm_vext.num_errors);
    list_two("# $pmenu ", why, *refused);
    return;
  }
  bool open_ok = false;
  tm_fmen = nullptr;
  tm_popen_file(file_name, 'w', false, &tm_fmen, &open_ok);
  if (!open_ok || tm_fmen == nullptr) {
    tm_count_add(&tm_vext.num_errors);
    list_two("# $pmenu ", "# !!! error : impossible to open the file : ", *file_name);
    tm_fmen = nullptr;
    return;
  }
  each_entry([](int level, const tm_menu_rec_t* e) { write_entry(level, e); });
  // The results of the single writes are not looked at. Buffered output may fail only when it is
  // flushed, so the outcome is taken from the close.
  const bool written = tm_pclose_file(tm_fmen);
  tm_fmen = nullptr;
  if (!written) {
    tm_count_add(&tm_vext.num_errors);
    list_two("# $pmenu ", "# !!! error : impossible to write the file : ", *file_name);
  }
}
