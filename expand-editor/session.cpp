// The expand editor's session commands: the initial state and default
// bindings, BASEpoint, DISplay, SEArch, SMAsh, SNAp, TRANScript, the marks
// (MARK, MARK RECtangle), the grid (GRID ON/OFF, GRID STEp), HARDcopy, PLOt,
// POP, the "?" completion of the command entry, what BYE and QUIT share, and
// the steps of the start-up and the closing both flavours share (counts and
// registration, the debug log, the journal, the session files, the top
// sheet, the closing of every slot and log).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_draw_check.h"
#include "tm_output.h"

// Coordinates and steps are INTEGER32 values, although their text form is a real. Text for the
// user goes through this conversion, the counterpart of tm_string_to_real, so raw integers don't
// appear in the echoes.
std::string fu_real(INTEGER32 v) {
  tm_string_record_t r{};
  tm_real_to_string(v, &r);
  return fu_text(r);
}

// `from` skips the words that `head` already spells out. With SEARCH a b, n = 3 and from = 1, the
// head "# SEArch " gives "# SEArch a b ", with a blank after the last word too. When n is not
// above `from`, the head comes back alone.
std::string fu_words(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s = head;
  for (int i = from; i < n; ++i) s += fu_text(kw[i]) + " ";
  return s;
}

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in window ? ";
const char* const bad_second = "# !! Error :  2nd parameter incorrect ? ";
const char* const bad_point = "# !! Error : Invalid point (outside of page ...)  ? ";

void refuse_count(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  fu_show(fu_words(head, n, kw, from));
  fu_show(fu_nb_par_invalid);
}

// ON or OFF by the first two letters, ON tested first; -1 for another word.
int on_off(const tm_string_record_t& w) {
  // Two letters are enough, so "ONE" counts as ON and "OFFSET" as OFF, while a lone "O" is
  // refused. DISplay, SMAsh, SNAp and TRANScript read their word this way.
  if (w.len < 2) return -1;
  const char a = tm_upper_case(w.char_[0]);
  const char b = tm_upper_case(w.char_[1]);
  if (a == 'O' && b == 'N') return 1;
  if (a == 'O' && b == 'F') return 0;
  return -1;
}

// ON or OFF as the whole word, any case; -1 for another word.
int on_off_whole(const tm_string_record_t& w) {
  // Stricter than on_off: "ONE" switches the snap on but is refused by GRID. The two readers can't
  // be exchanged without changing which words the commands accept.
  const std::string t = fu_text(w);
  if (fu_same_blind(t, "ON")) return 1;
  if (fu_same_blind(t, "OFF")) return 0;
  return -1;
}

// A window word: 0 EDIT, 1 CONTEXT, -1 another word.
int window_word(const tm_string_record_t& w) {
  // selection.cpp keeps its own copy of this test and of page_slot in its unnamed namespace. A new
  // window word has to be added in both places.
  if (w.len < 1) return -1;
  const char c = tm_upper_case(w.char_[0]);
  return c == 'E' ? 0 : c == 'C' ? 1 : -1;
}

INTEGER32 page_slot(int page) {
  return page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
}

const char* page_name(int page) {
  return page == 1 ? "Context " : "Edit ";
}

// Reads x and y, rounds them to the snap grid and checks them against the
// page of `slot`. False for unreadable words or a point outside the page.
bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, INTEGER32 slot,
                tm_pointreal_t* p) {
  tm_pointreal_t raw = {0, 0};
  bool ex = false, ey = false;
  tm_string_to_real(&wx, &raw.x, &ex);
  tm_string_to_real(&wy, &raw.y, &ey);
  // The point is rounded and stored before the error flags are looked at, so *p is set on failure
  // too. BASEpoint depends on this when it prints the refused point.
  tm_round_snap(raw, p);
  if (ex || ey) return false;
  bool inside = false;
  // The rounded point is tested, not the typed one, since rounding can carry a point across the
  // edge of the page.
  tm_check_point_inpage(static_cast<tm_file_index_t>(slot), *p, &inside);
  return inside;
}

// Moves the pointer to the cursor point on the current page when the page
// has been drawn.
void pointer_to_cursor() {
  const int p = tm_vext.numpage;
  if (p != 0 && p != 1) return;
  fu_front_pointer_to_cursor(p);
}

// A binding that fails is only noted in the debug log, and the remaining keys are still bound. The
// signature matters, because this function is also handed to tm_interp_bind_arrow_steps.
void bind(const char* name, const char* text) {
  tm_string_record_t n = fu_rec(name);
  tm_string_record_t t = fu_rec(text);
  bool ok = false;
  tm_set_key_action(&n, &t, &ok);
  if (!ok) tm_debug(" FU_INIT_MENU_ACTION : key not bound : %s\n", name);
}

}  // namespace

// The key-binding command file of the install root, run with empty tables.
void fu_run_init_key() {
  tm_interp_run_init_key({.path = "$VELUMORA/fuln/init_key",
                          .debug_format = "!!! init_key  file  \"%.*s\" \n",
                          .held = &fu_fmen,
                          .close_first = false,
                          .process = fu_process_command});
}

namespace {

// MARK and MARK RECtangle share their steps; `first` is the index of the
// window word, `head` the refusal prefix.
bool mark_point(INTEGER16 n, tm_string_record_t* kw, int first, const char* head, int* page) {
  // `first` equals the word count when no point was typed: 1 for MARK and 2 for MARK RECT.
  // Otherwise the callers have already made sure that n is first + 3, so the window and both
  // coordinates are there to read.
  if (n == first) {
    // No coordinates: the cursor point of the current page.
    const int p = tm_vext.numpage;
    // When neither page is current, the work passes to tm_pixel_pos_action and no refusal is
    // printed. The false result makes the caller stop without echoing a mark.
    if (p != 0 && p != 1) {
      tm_pixel_pos_action();
      return false;
    }
    if (!fu_slot_ok(page_slot(p))) {
      fu_show(head);
      fu_show(no_sheet);
      return false;
    }
    *page = p;
    return true;
  }
  const int p = window_word(kw[first]);
  if (p < 0) {
    fu_show(fu_words(head, n, kw, first));
    fu_show("# !! Error : Invalid Viewport name (should be Edit/Context) ? ");
    return false;
  }
  tm_vext.numpage = p;
  if (!fu_slot_ok(page_slot(p))) {
    fu_show(fu_words(head, n, kw, first));
    fu_show(no_sheet);
    return false;
  }
  tm_pointreal_t pt;
  if (!read_point(kw[first + 1], kw[first + 2], page_slot(p), &pt)) {
    fu_show(fu_words(head, n, kw, first));
    fu_show(bad_point);
    return false;
  }
  // Stored only after the point has been read and found inside the page, so a refused mark leaves
  // the cursor point alone. It must come before pointer_to_cursor, which moves the pointer to that
  // stored point.
  tm_vext.obj_pos = pt;
  pointer_to_cursor();
  *page = p;
  return true;
}

// ---- "?" completion ----

void complete_base(tm_string_record_t* line) {
  // The completed line always names the Edit page, whichever page is current.
  tm_pointreal_t b{};
  tm_inq_base_point(&b);
  *line = fu_rec(" BASEpoint Edit " + fu_real(b.x) + " " + fu_real(b.y) + " ");
}

void complete_page(tm_string_record_t* line) {
  // Without a usable edit sheet the dimensions stay zero and the completed line still has its two
  // numbers. The grid completions do likewise, with step 0 and state ON as their starting values.
  tm_pointreal_t dim{0, 0};
  if (fu_slot_ok(tm_vext.file_id_edit))
    tm_inq_page_dim(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &dim, status);
  *line = fu_rec(" TEMPlate PAge " + fu_real(dim.x) + " " + fu_real(dim.y) + " ");
}

void complete_grid_step(tm_string_record_t* line) {
  INTEGER32 step = 0;
  if (fu_slot_ok(tm_vext.file_id_edit))
    tm_inq_grid_step(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &step, status);
  *line = fu_rec(" GRId STep " + fu_real(step) + " ");
}

void complete_grid_state(tm_string_record_t* line) {
  bool on = true;
  if (fu_slot_ok(tm_vext.file_id_edit))
    tm_inq_grid_state(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &on, status);
  *line = fu_rec(on ? " GRId ON " : " GRId OFF ");
}

}  // namespace

// Each rule pairs the start of a command with the function that writes the completed line. The GRI
// rule with "ST" stands ahead of the one with an empty second word; keep the specific rule before
// the general one.
const tm_expand_rule_t fu_expand_rules[] = {
    {"BASE", nullptr, complete_base},
    {"TEMP", "PA", complete_page},
    {"GRI", "ST", complete_grid_step},
    {"GRI", "", complete_grid_state},
};
// Derived from the table, so a new rule needs no second edit.
const int fu_nexpand_rules = static_cast<int>(sizeof fu_expand_rules / sizeof fu_expand_rules[0]);

// The line is completed in place: the caller's record holds the result. It is checked before the
// debug output uses its length to bound the text.
void fu_expand_cmd(tm_string_record_t* loc_str_cmd) {
  tm_check_string(loc_str_cmd);
  tm_debug(" FU_EXPAND_CMD_IN : cmd :\"%.*s\"\n", loc_str_cmd->len, loc_str_cmd->char_);
  // A first word that begins with "#" ends the reading with no word read:
  // the line stays as typed.
  tm_interp_expand(loc_str_cmd, fu_expand_rules, fu_nexpand_rules,
                   "#  !! Unknown Command or not implemented for expand  ?? ", true);
}

// ---------------------------------------------------------------------------
// Initial state and default bindings.

void fu_init_start_values() {
  fu_pext.pick_aperture = {10, 10};
  fu_pext.mark_rect_done = false;
  fu_pext.smash_done = false;
  fu_pext.view_sheet_done = false;
  fu_pext.search_done = false;
  fu_pext.act_prop_exist = false;
  fu_pext.act_symb_done = false;
  fu_pext.save_to_do = false;
  fu_pext.search_path = fu_rec("");
  fu_pext.act_file_path = fu_rec("");
  fu_pext.act_prop_name = fu_rec("");
  fu_pext.act_prop_value = fu_rec("");
  fu_pext.act_prop_type = 0;
  fu_pext.act_symb_id = 0;
  // The object origin, the cursor point and the base point all start at the same place, so a
  // change to one default should be weighed against the other two.
  fu_pext.object_cur_origin = {512, 290};
  tm_iext.snap_state = false;
  tm_vext.edit_comp_id = 0;
  tm_iext.end_flag = false;
  tm_vext.obj_pos = {512, 290};
  tm_vext.base_point = {512, 290};
  tm_vext.transcript_state = true;
  tm_vext.display_on = true;
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_iext.viewport_back_color = 0;
}

void fu_init_default_bindings() {
  // Function keys: press and release by modifier (none, Shift, Control, Alt).
  struct FKey {
    const char* press[4];
    const char* release[4];
  };
  // One row per function key, four press texts and then four release texts, in the order none,
  // Shift, Control, Alt. An empty release text means that no release is bound, whereas a press
  // text of one blank is still bound.
  static const FKey fkeys[12] = {
      {{"MARK RECT ", "MARK RECT ", "MARK RECT ", "MARK RECT "},
       {"SELECT AREA ALL  ", "SELECT AREA INST ", "SELECT AREA VERTEX ", "SELECT AREA FRAME  "}},
      {{"UNSELECT ALL  ", "MARK RECT ", "MARK RECT ", "MARK RECT "},
       {"", "UNSELECT AREA ALL  ", "UNSELECT AREA INST ", "UNSELECT AREA VERTEX "}},
      {{"MARK RECT ", "CHANGE PROPERTY POSITION ", "CHANGE PROPERTY SWITCH VISIBLE ",
        "CHANGE PROPERTY SWITCH NOVISIBLE "},
       {"SELECT AREA PROPERTY ", "", "", ""}},
      {{" ", "COMMAND \"CHANGE PROPERTY VALUE \" ", "SNAP ON ", "SNAP OFF "}, {"", "", "", ""}},
      {{" ", " ", " ", "POP "}, {"", "", "", ""}},
      {{" ", " ", " ", " "}, {"", "", "", ""}},
      {{" ", "STATUS PROPERTY ", "CHECK SHEET ", "SMASH ON "}, {"", "", "", ""}},
      {{"VIEW DOWN ", " ", " ", " "}, {"", "", "", ""}},
      {{"VIEW UP ", " ", "BYE ", "QUIT "}, {"", "", "", ""}},
      {{" ", " ", " ", " "}, {"", "", "", ""}},
      {{"BASEPOINT ", " ", "TRANSCRIPT ON ", "SMASH OFF "}, {"", "", "", ""}},
      {{"MARK RECT ", "VIEW ALL ", "DISPLAY ON ", "DISPLAY OFF "}, {"VIEW AREA ", "", "", ""}},
  };
  // The suffixes are indexed like the columns of FKey, so the two orders must agree. The release
  // names add "u" ahead of the modifier letter.
  static constexpr const char* press_suffix[4] = {"", "s", "c", "a"};
  static constexpr const char* release_suffix[4] = {"u", "us", "uc", "ua"};
  // For f = 0 and m = 1 the press is named "f1s" and marks a corner, and the release "f1us" runs
  // SELECT AREA INST. Pressing, dragging and releasing Shift F1 thus selects the instances in the
  // rectangle. The longest name, such as "f12us", fits well within 16 characters.
  for (int f = 0; f < 12; ++f) {
    for (int m = 0; m < 4; ++m) {
      char name[16];
      snprintf(name, sizeof name, "f%d%s", f + 1, press_suffix[m]);
      bind(name, fkeys[f].press[m]);
      if (fkeys[f].release[m][0] != '\0') {
        snprintf(name, sizeof name, "f%d%s", f + 1, release_suffix[m]);
        bind(name, fkeys[f].release[m]);
      }
    }
  }

  // Arrows: the cursor and pan steps.
  tm_interp_bind_arrow_steps(bind);

  // Press and release work as a pair on buttons 1 and 3: the press stores the first corner through
  // MARK RECTANGLE, and the release command takes the rectangle from there to the cursor.
  bind("b1", "MARK RECTANGLE ");
  bind("b1u", "VIEW AREA ");
  bind("b2", "$DM1 ");
  bind("b2u", "$XIM ");
  bind("b3", "MARK RECTANGLE ");
  bind("b3u", "SELECT AREA ALL ");

  // The thirteen entries stand for the letters n to z, in order. Index 0 is n and 3 is q, both
  // QUIT; 4 is r for REDO, 7 is u for UNDO and 11 is y for BYE. Empty entries are left unbound.
  static constexpr const char* ctrl[13] = {"QUIT ", "", "", "QUIT ", "REDO ", "", "",
                                           "UNDO ", "", "", "",      "BYE ",  ""};
  for (int k = 0; k < 13; ++k) {
    if (ctrl[k][0] == '\0') continue;
    char name[16];
    // Adding k to 'n' gives the letter because the lower-case letters are consecutive in ASCII. k
    // = 7 gives "cntl_u".
    snprintf(name, sizeof name, "cntl_%c", 'n' + k);
    bind(name, ctrl[k]);
  }
}

// ---------------------------------------------------------------------------
// Session switches.

void fu_base_point_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  // One word takes the cursor point of the current page, four take a window and two coordinates.
  // Both ways end with a point rounded to the snap grid and inside the page, and base_point is
  // written only after that.
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 4) return refuse_count("# BASEpoint ", n, kw, 1);
  tm_pointreal_t p;
  if (n == 1) {
    const int page = tm_vext.numpage;
    if (page != 0 && page != 1) {
      fu_show("# BASEpoint ");
      fu_show("# !! Error :  Invalid window ? ");
      return;
    }
    const INTEGER32 slot = page_slot(page);
    if (!fu_slot_ok(slot)) {
      fu_show("# BASEpoint ");
      fu_show(no_sheet);
      return;
    }
    // Rounded first and tested afterwards, as in read_point, so the point that is stored is the
    // very one that was found inside.
    tm_round_snap(tm_vext.obj_pos, &p);
    bool inside = false;
    tm_check_point_inpage(static_cast<tm_file_index_t>(slot), p, &inside);
    if (!inside) {
      fu_show("# BASEpoint ");
      fu_show("# !! Error :  cursor  outside of page ? ");
      return;
    }
  } else {
    const int page = window_word(kw[1]);
    if (page < 0) {
      fu_show(fu_words("# BASEpoint ", n, kw, 2));
      fu_show("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    tm_vext.numpage = page;
    const INTEGER32 slot = page_slot(page);
    if (!fu_slot_ok(slot)) {
      fu_show(fu_words("# BASEpoint ", n, kw, 1));
      fu_show(no_sheet);
      return;
    }
    if (!read_point(kw[2], kw[3], slot, &p)) {
      // Shows the coordinates after rounding, which can differ from the words typed. For a word
      // that could not be read, they are whatever the conversion left in the point.
      fu_show("# BASEpoint " + fu_text(kw[1]) + " " + fu_real(p.x) + " " + fu_real(p.y) + " ");
      fu_show(bad_point);
      return;
    }
  }
  tm_vext.base_point = p;
  fu_show(std::string(" BASEpoint  ") + page_name(tm_vext.numpage) + fu_real(p.x) + " " +
          fu_real(p.y) + " ");
  fu_update_current_page();
}

void fu_display_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# DISplay ", n, kw, 1);
  const int v = on_off(kw[1]);
  if (v < 0) {
    fu_show("# DISplay " + fu_text(kw[1]) + " ");
    fu_show(bad_second);
    return;
  }
  // What was drawn up to here stays on the pages.
  if (v == 0) tm_interp_draw_owed();
  // Changed after the owed drawing is done and before the redraw below. Switching the flag earlier
  // would put the owed drawing under the new state, and later would leave the redraw under the old
  // one.
  tm_vext.display_on = v == 1;
  fu_show(v == 1 ? " DISplay ON " : " DISplay OFF ");
  if (v == 1) fu_update_current_page();
}

// STAtus KEY [key]: the shared listing, after the echo of the command.
void fu_status_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  // Only echoes. The listing and the treatment of other word counts stay with
  // tm_interp_status_key_cmd, which is called in every case. A named key is echoed only when it is
  // bound, so an unknown one gets no success line ahead of the shared answer.
  if (*nkeyword == 2) {
    fu_show(" STAtus KEY ");
  } else if (*nkeyword == 3) {
    tm_string_record_t bound{};
    bool known = false;
    tm_get_key_action(&keyword[2], &bound, &known);
    if (known) fu_show(fu_words(" STAtus KEY ", 3, keyword, 2));
  }
  tm_interp_status_key_cmd(nkeyword, keyword);
}

void fu_search_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# SEArch ", n, kw, 1);
  // A lone "/" ends the search path. Any other word, even one that merely begins with "/", is
  // stored as typed and not looked up here. search_done and search_path change together, so the
  // flag tells whether the path counts.
  if (kw[1].len == 1 && kw[1].char_[0] == '/') {
    fu_pext.search_done = false;
    fu_pext.search_path = fu_rec("");
  } else {
    fu_pext.search_done = true;
    fu_pext.search_path = kw[1];
  }
  fu_show(" SEArch " + fu_text(kw[1]) + " ");
}

void fu_smash_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# SMAsh ", n, kw, 1);
  const int v = on_off(kw[1]);
  if (v < 0) {
    fu_show("# SMASh " + fu_text(kw[1]) + " ");
    fu_show(bad_second);
    return;
  }
  // The selection commands read this flag. OFF makes a matched pin or property bring in its owner,
  // while ON lets it be selected alone.
  fu_pext.smash_done = v == 1;
  fu_show(v == 1 ? " SMAsh ON " : " SMAsh OFF ");
}

// The word is checked before the sheet, so a misspelt ON or OFF is the error told even when no
// sheet is open. The edit sheet is the one changed, whichever page is current.
void fu_snap_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# SNAp ", n, kw, 1);
  const int v = on_off(kw[1]);
  if (v < 0) {
    fu_show("# SNAp " + fu_text(kw[1]) + " ");
    fu_show(bad_second);
    return;
  }
  if (!fu_slot_ok(tm_vext.file_id_edit)) {
    fu_show("# SNAP " + fu_text(kw[1]) + " ");
    fu_show(no_sheet);
    return;
  }
  tm_set_snap_state(static_cast<tm_file_index_t>(tm_vext.file_id_edit), v == 1, status);
  // The session keeps its own copy of the snap state beside the one held by the sheet. Both must
  // be set together or they would disagree until the sheet's state is read again.
  tm_iext.snap_state = v == 1;
  fu_show(v == 1 ? " SNAp ON " : " SNAp OFF ");
}

void fu_transcript_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# TRANScript ", n, kw, 1);
  const int v = on_off(kw[1]);
  if (v < 0) {
    fu_show("# TRANScript " + fu_text(kw[1]) + " ");
    fu_show(bad_second);
    return;
  }
  tm_vext.transcript_state = v == 1;
  fu_show(v == 1 ? " TRANScript  ON " : " TRANScript  OFF ");
  if (v == 1) {
    fu_update_darea_edit();
    if (tm_vext.file_id_context == tm_vext.file_id_edit) fu_update_darea_context();
  }
}

// ---------------------------------------------------------------------------
// Marks, grid, hard copy, plot, pop.

void fu_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 4) return refuse_count("# MARK ", n, kw, 1);
  int page = 0;
  if (!mark_point(n, kw, 1, "# MARK ", &page)) return;
  fu_show(std::string(" MARK ") + page_name(page) + fu_real(tm_vext.obj_pos.x) + " " +
          fu_real(tm_vext.obj_pos.y) + " ");
  fu_update_basept_edit_cmd();
}

// Stores one corner only. The opposite one is whatever obj_pos holds when the area command runs,
// which is how a press and a release of the same key make a rectangle.
void fu_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2 && n != 5) return refuse_count("# MARK RECTangle ", n, kw, 2);
  int page = 0;
  if (!mark_point(n, kw, 2, "# MARK RECtangle ", &page)) return;
  fu_show(std::string(" MARK RECtangle ") + page_name(page) + fu_real(tm_vext.obj_pos.x) + " " +
          fu_real(tm_vext.obj_pos.y) + " ");
  // Keeps the corner in pixels and in page coordinates. The three-word area commands read
  // obj_ptr1, so it has to be filled before mark_rect_done announces a rectangle.
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  fu_pext.obj_ptr1 = tm_vext.obj_pos;
  fu_pext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
  // The viewport of the corner: the Xlib rubber band follows the pointer
  // only there.
  tm_vext.viewport_id_start = page == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
}

// Works on the edit sheet whatever page is current, and needs that sheet before the word is even
// read.
void fu_grid_state_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return refuse_count("# GRID ", n, kw, 1);
  if (!fu_slot_ok(tm_vext.file_id_edit)) {
    fu_show("# GRID ");
    fu_show(no_sheet);
    return;
  }
  const int v = on_off_whole(kw[1]);
  if (v < 0) {
    fu_show("# GRID " + fu_text(kw[1]) + " ");
    fu_show("# !! Error : 2nd parameter invalid ? ");
    return;
  }
  tm_set_grid_state(static_cast<tm_file_index_t>(tm_vext.file_id_edit), v == 1, status);
  fu_show(v == 1 ? " GRID ON " : " GRID OFF ");
  fu_update_current_page();
}

void fu_grid_step_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) return refuse_count("# GRID STEp ", n, kw, 2);
  if (!fu_slot_ok(tm_vext.file_id_edit)) {
    fu_show("# GRID STEp " + fu_text(kw[2]));
    fu_show(no_sheet);
    return;
  }
  INTEGER32 v = 0;
  bool err = false;
  tm_string_to_real(&kw[2], &v, &err);
  if (err) {
    fu_show("# GRID STEp " + fu_text(kw[2]) + " ");
    fu_show("# ! Grid step INVALID ? ");
    return;
  }
  // Rounds down to a multiple of 5000: 12345 becomes 10000, while 4999 becomes 0 and is refused as
  // too small. Negative values can't pass either, since -7000 becomes -5000. The refusal and the
  // echo both show the rounded step, not the typed one.
  const INTEGER32 step = v - v % 5000;
  if (step < 5000) {
    fu_show("# GRID STEp " + fu_real(step) + " ");
    fu_show("# ! Grid step : Too Small (change to minimum step) ? ");
    return;
  }
  tm_set_grid_step(static_cast<tm_file_index_t>(tm_vext.file_id_edit), step, status);
  fu_show(" GRID STEp " + fu_real(step) + " ");
  fu_update_current_page();
}

void fu_hardcopy_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 2) return refuse_count("# HARDcopy ", n, kw, 1);
  fu_show(fu_words(" HARDcopy ", n, kw, 1));
}

// Plotting belongs to a separate program, so after the word count is checked the command only
// echoes itself and says where to go.
void fu_plot_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 2) return refuse_count("# PLOt ", n, kw, 1);
  fu_show(fu_words("# PLOt ", n, kw, 1));
  fu_show("# !! Please Use \"kolv\" to Plot .\"");
}

// Changes what the Context page shows and closes no file, so the same sheets can be reached again
// by further POPs.
void fu_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1) return refuse_count("# POP ", n, kw, 1);
  if (tm_vext.numpage != 1) {
    fu_show("# POP ");
    fu_show("# !! Error :Only the Context Viewport can be POP ... ");
    return;
  }
  if (!fu_pext.view_sheet_done && !fu_pext.act_symb_done) {
    fu_show("# POP ");
    fu_show("# !! Error : NO window to pop ? ");
    return;
  }
  // The next picture depends on the slot shown now. With a symbol activated and a separate sheet
  // viewed, the round is edit sheet, symbol, viewed sheet, edit sheet. With only one of the two,
  // POP goes back and forth between it and the edit sheet.
  const INTEGER32 ctx = tm_vext.file_id_context;
  auto show_sheet = [](INTEGER32 slot) {
    // The context slot is set before the drawing, so the state already names the sheet that is
    // being displayed.
    tm_vext.file_id_context = slot;
    fu_display_picture_all(static_cast<uint8_t>(slot));
    fu_show(" POP ");
  };
  // Tested first because the viewed sheet may be the edit sheet itself. That case must end in the
  // "no window" refusal here, not in the last branch, which would draw the same sheet again.
  if (ctx == tm_vext.file_id_edit) {
    if (fu_pext.act_symb_done) {
      if (tm_vext.file_id_act != 0) {
        tm_vext.file_id_context = tm_vext.file_id_act;
        fu_front_picture_all(tm_vext.file_id_act);
      }
      fu_show(" POP ");
    } else if (fu_pext.view_sheet_done && tm_vext.file_id_views != 0 &&
               tm_vext.file_id_views != tm_vext.file_id_edit) {
      show_sheet(tm_vext.file_id_views);
    } else if (fu_pext.view_sheet_done && tm_vext.file_id_views == tm_vext.file_id_edit) {
      fu_show("# POP ");
      fu_show("# !! Error : NO window to pop ? ");
    } else {
      fu_show(" POP ");
    }
  } else if (fu_pext.act_symb_done && ctx == tm_vext.file_id_act) {
    if (fu_pext.view_sheet_done) {
      if (tm_vext.file_id_views != 0)
        show_sheet(tm_vext.file_id_views);
      else
        fu_show(" POP ");
    } else {
      show_sheet(tm_vext.file_id_edit);
    }
  } else if (fu_pext.view_sheet_done && ctx == tm_vext.file_id_views) {
    show_sheet(tm_vext.file_id_edit);
  }
}

void fu_open_session_files(const tm_string_record_t& pathname) {
  // The flat design file is created or emptied: it holds nothing until RUN
  // writes the expansion of the sheets as they are now, so an expansion of
  // sheets changed since cannot be simulated by mistake.
  const std::string design_path = fu_text(pathname) + "/design_fu";
  // Never a pipe, a device or a protected file: refused with its name.
  fu_sext.designfile =
      toolkit::output::open_output(design_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  // A failure is counted, printed, logged and put in the status, but doesn't leave the function:
  // the second log is still opened. The descriptor stays negative, which fu_close_session checks
  // before closing.
  if (fu_sext.designfile < 0) {
    // The reason is fetched at once, because printf and the other calls below may overwrite errno.
    const std::string why = toolkit::output::why(errno);
    tm_count_add(&tm_vext.num_errors);
    printf("!!! ( INITIALIZE ) impossible to open  designfile_name  : \"%s\" : %s \n",
           design_path.c_str(), why.c_str());
    fflush(stdout);
    tm_debug("!!! ( INITIALIZE ) impossible to open  designfile_name  : \"%s\" \n",
             design_path.c_str());
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // The second log is a fixed name in the working directory: never written
  // through a symbolic link.
  fu_debf = toolkit::output::open_fixed("debug_fuln2", "w");
  if (fu_debf == nullptr) {
    const std::string why = toolkit::output::why(errno);
    tm_count_add(&tm_vext.num_errors);
    printf("!!! ( INITIALIZE ) impossible to open  DEBUG file  2   : \"%s\" : %s \n", "debug_fuln2",
           why.c_str());
    fflush(stdout);
    tm_debug("!!! ( INITIALIZE ) impossible to open  DEBUG file  2   : \"%s\" \n", "debug_fuln2");
    tm_set_status(tm_code_file_data_invalid, status);
  }
}

tm_file_index_t fu_open_top_sheet(const tm_string_record_t& pathname, INTEGER16* primary,
                                  INTEGER16* id_max) {
  tm_string_record_t filetype;
  tm_copy_const("sheet", &filetype);
  // Levels are counted from 1 and the array from 0, so level 1 is arrayof_file[0].
  // fu_close_session relies on the same offset and on file_level_max to find the slots to close.
  fu_pext.file_level_cur = fu_pext.file_level_max = 1;
  tm_file_index_t slot = 0;
  STATUS_T st = {};
  // The opening has a status of its own, checked straight away, so its outcome isn't mixed with
  // whatever the shared status holds.
  tm_file_open(&pathname, &filetype, &slot, &st);
  tm_check(&st);
  fu_pext.arrayof_file[0].file_index = slot;
  fu_pext.arrayof_file[0].file_path = pathname;
  // Both pages start on the same slot. This is why other commands compare the two slots before
  // they treat the pages as separate sheets.
  tm_vext.file_id_edit = slot;
  tm_vext.file_id_context = slot;
  *primary = 0;
  tm_file_inq_primary_object(slot, primary, status);
  *id_max = tm_header_id_max(slot, status);
  // The sheet read is checked whole as the pages will draw it, so that a
  // damaged one ends the program here, not at a later drawing. A sheet
  // without a primary object is told by fu_top_sheet_usable.
  if (*primary != 0) tm_file_check_at_start(slot, tm_check_sheet_drawable);
  return slot;
}

bool fu_top_sheet_usable(const tm_string_record_t& pathname, INTEGER16 primary, INTEGER16 id_max) {
  const char* filetype = "sheet";
  // Compared as unsigned numbers, so a negative primary counts as too large: -1 becomes 65535 and
  // exceeds any id_max from 0 to 32767. A signed comparison would let it through.
  if (static_cast<uint16_t>(id_max) < static_cast<uint16_t>(primary)) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( INITIALIZE ) INVALID FILE : primary \"\n");
    tm_debug("   pathname  : #%.*s#\n", pathname.len, pathname.char_);
    tm_debug("   filetype  : #%s#\n", filetype);
    tm_set_status(tm_code_invalid_string, status);
  }
  if (primary == 0) {
    printf("!! error : No sheet Found : \"%.*s\"\n", pathname.len, pathname.char_);
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! error : INITIALIZE  : no primary \"\n");
    tm_debug("   pathname  : #%.*s#\n", pathname.len, pathname.char_);
    tm_debug("   filetype  : #%s#\n", filetype);
    return false;
  }
  return true;
}

// BYE and QUIT differ in the save flag and the echo. The flag is set before `end` is called, so
// the closing routine supplied by the caller can already rely on it. Any extra word is refused and
// the session goes on.
void fu_end_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword, bool bye, void (*end)()) {
  if (*nkeyword != 1) {
    tm_interp_refuse_count(bye ? "BYE" : "QUIT", 1, *nkeyword, keyword);
    return;
  }
  fu_pext.save_to_do = bye;
  tm_interp_show(bye ? " BYE " : " QUIT ");
  end();
}

// Runs ahead of the session proper: it takes the program arguments, clears the counts of warnings
// and refused runs, and fills `pathname` with the directory to work in. The date printed is
// returned so that the caller can use the same one.
tm_interp_date_t fu_root_start(int argc, char** argv, tm_string_record_t* pathname,
                               const char* no_directory) {
  tm_interp_root_begin(argc, argv);
  fu_num_warnings = 0;
  fu_runs_refused = 0;
  tm_interp_root_directory(pathname, status, no_directory);
  const tm_interp_date_t date = tm_interp_print_date();
  // The empty string in a field of 23 characters prints 23 blanks, which indents the title.
  printf("%23sexpand editor  from VELUMORA \n", "");
  return date;
}

// The counts are cleared first, so whatever the later start-up steps add is kept for the closing
// summary. The parameter tables are emptied here, before fu_open_session reads the command-line
// arguments into ext_arg.
void fu_start_session(const tm_interp_program_t* program) {
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  fu_pext.file_level_max = fu_pext.file_level_cur = 0;
  tm_interp_empty_params(fu_pext.ext_arg);
  tm_interp_empty_params(fu_pext.top_var);
  tm_interp_register(program);
  tm_register_procedure("fu_new_spice_analysis", fu_new_spice_analysis_proc);
  initparam_before();
}

std::string fu_open_debug_log(const tm_string_record_t& pathname) {
  const std::string debug_path = fu_text(pathname) + "/debug_fuln";
  tm_vext.debugfile = tm_interp_open_log(
      debug_path, nullptr,
      {.root_name = "fuln_root", .create_word = "debugfile_name", .create_fatal = 0});
  // Written after the log has been opened, so the file can record its own path.
  tm_debug(" fuln_root : strfile_name   : \"%s\" \n", debug_path.c_str());
  return debug_path;
}

void fu_open_journal(tm_string_record_t* pathname) {
  tm_check_string(pathname);
  tm_interp_open_journal(pathname, {.mode = 'w',
                                    .mark = "!!!",
                                    .flush_message = false,
                                    .debug_message = true,
                                    .fail_code = tm_code_file_data_invalid,
                                    .fail_status = status});
}

// Opens the output files, then reads the arguments, then opens the sheet. Argument 3 names the
// start file, and the arguments from 4 on are read only when it is present, since they are its
// parameters.
tm_file_index_t fu_open_session(const tm_string_record_t& pathname, tm_string_record_t* start_file,
                                INTEGER16* primary, INTEGER16* id_max) {
  fu_open_session_files(pathname);
  tm_get_arg(3, start_file, status);
  if (start_file->len > 0) {
    fu_pext.nb_of_ext_arg = tm_interp_file_args(4, 30, fu_pext.ext_arg, status);
  }
  return fu_open_top_sheet(pathname, primary, id_max);
}

void fu_start_undo_log() {
  // Saves the error count around tm_undo_init, so errors counted while the undo log starts don't
  // add to the session's total.
  const INTEGER16 errors = tm_vext.num_errors;
  tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
  tm_vext.num_errors = errors;
}

// Comes after fu_open_top_sheet, since it needs an open slot. It replaces the provisional cursor
// point and snap state set by fu_init_start_values.
void fu_ready_top_sheet(tm_file_index_t slot) {
  fu_post_init_file_Index_cmd(slot);
  tm_vext.obj_pos = {0, 0};
  tm_debug("!!! ( INITIALIZE ) : fu_pext.object_cur_origin : %d  %d\n", fu_pext.object_cur_origin.x,
           fu_pext.object_cur_origin.y);
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  fu_sext.tm_graphics_used = true;
  tm_vext.vertex_list_to_do = true;
  tm_init_vertex_segment_list(slot, status);
  fu_sext.time_step = 0.1f;
  tm_debug("!!! ( INITIALIZE ) END \n");
}

void fu_close_session(const fu_closing_t& how) {
  tm_debug("%s", how.head);
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  // Marks the file as closed. A second call would otherwise close the same number again, which by
  // then might belong to another file.
  fu_sext.designfile = -1;
  // Every slot the session opened is closed once, none saved: the levels of
  // the hierarchy, the viewed sheet and the activated symbol.
  std::set<INTEGER32> slots;
  // The level is held to fu_max_levels as well as to file_level_max, so the loop can't read past
  // the array. A set is used because one slot can be reached by several routes, for example when
  // the viewed sheet is the edit sheet.
  for (int level = 1; level <= fu_pext.file_level_max && level <= fu_max_levels; ++level)
    slots.insert(fu_pext.arrayof_file[level - 1].file_index);
  // The views slot counts when a sheet is viewed or, if the caller says the symbol uses that slot,
  // when a symbol is activated. Otherwise it is left out, since its value then isn't known to name
  // an open sheet.
  if (fu_pext.view_sheet_done || (how.symbol_in_views_slot && fu_pext.act_symb_done))
    slots.insert(tm_vext.file_id_views);
  if (fu_pext.act_symb_done) slots.insert(tm_vext.file_id_act);
  for (const INTEGER32 slot : slots) {
    if (!fu_slot_ok(slot)) continue;
    // A fresh status for each slot keeps a failed closing from affecting the next, and the
    // remaining slots are still closed.
    STATUS_T st{};
    tm_file_close(static_cast<tm_file_index_t>(slot), false, &st);
  }
  if (how.files_closed != nullptr) tm_debug("%s", how.files_closed);
  STATUS_T st{};
  tm_terminate(&st);
  // The logs are closed after the slots and tm_terminate, so messages from those steps can still
  // be written to them.
  tm_interp_close_logs();
  tm_interp_check_log(fu_debf, "debug_fuln2");
  // Refused runs are added to the errors and the separate fu_num_warnings to the warnings, so the
  // summary reports both pairs of counters as two totals.
  tm_interp_print_summary("FULN", tm_vext.num_errors + fu_runs_refused,
                          tm_iext.num_warnings + fu_num_warnings);
  fflush(stdout);
}
