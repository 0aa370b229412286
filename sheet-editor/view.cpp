// View commands (VIEw ALl, VIEw AREa, VIEw SHEet, POP, TEMPlate PAge) and the
// display and mode switches (DISplay, GHOst, GRID, GRID STEp, SNAp, SMAsh,
// TRANScript, HARDcopy).
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "handlers.h"
#include "selection_engine.h"
#include "tm_draw_check.h"
#include "tm_output.h"
#include "tm_undo.h"

namespace {

void show(const std::string& s) {
  kv_show(s);
}

// Takes a negative length as 0, so a record without text gives an empty string.
std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

// Puts a blank after each word, the last one too; the echo lines are built on that. Gives an empty
// string when there is no word from `from` on.
std::string words(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from; i < n; ++i) s += text_of(kw[i]) + " ";
  return s;
}

// Formats a coordinate for an echo line, with the blank that separates it from the next one.
std::string real_text(INTEGER32 v) {
  tm_string_record_t r = {};
  tm_real_to_string(v, &r);
  return text_of(r) + " ";
}

// Crosses at the origins of the live components of a symbol file.
void component_crosses(tm_file_index_t f) {
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(f, &fam, &comp, status);
  while (comp > 0) {
    if (!tm_object_deleted(f, comp, status)) {
      tm_pointreal_t o;
      tm_inq_object_origin(f, comp, &o);
      tm_display_cross(&o, status);
    }
    bm_inq_next_comp_id(f, &comp, status);
  }
}

// The test for a positive id keeps an unset file_id_act from matching a file id of 0.
bool is_act(INTEGER32 file) {
  return tm_vext.file_id_act > 0 && file == tm_vext.file_id_act;
}

// The active file is drawn by the tm_ routines and others by the kv_ ones. The crosses are an
// addition drawn straight away, so they are left out while display is off.
void show_whole(INTEGER32 file) {
  if (is_act(file)) {
    tm_display_picture_all(static_cast<uint8_t>(file));
    if (tm_vext.display_on) component_crosses(static_cast<tm_file_index_t>(file));
  } else {
    kv_display_picture_all(file);
  }
}

// Makes the same choice as show_whole, limited to the rectangle between the two corners.
void show_area(INTEGER32 file, tm_pointreal_t p1, tm_pointreal_t p2) {
  if (is_act(file)) {
    tm_display_picture_area(static_cast<uint8_t>(file), p1, p2);
    if (tm_vext.display_on) component_crosses(static_cast<tm_file_index_t>(file));
  } else {
    kv_display_picture_area(file, p1, p2);
  }
}

// Accepts a point when both words are numbers, the page holds a file and the point lies in it. *p
// may have been written even when the answer is false, so callers read into a local and copy it
// after success.
bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, INTEGER32 file,
                tm_pointreal_t* p) {
  bool ex = false, ey = false;
  tm_string_to_real(&wx, &p->x, &ex);
  tm_string_to_real(&wy, &p->y, &ey);
  if (ex || ey || file <= 0) return false;
  bool inside = false;
  tm_check_point_inpage(static_cast<tm_file_index_t>(file), *p, &inside);
  return inside;
}

// The undo position at the last save or sheet load.
const tm_undo_objet_rec_t* saved_mark = nullptr;

// Opening records, step marks and changes of selection leave the drawing as it is, so they do not
// make a sheet unsaved.
bool is_edit(const tm_undo_objet_rec_t* e) {
  return e->operation != tm_undo_first && e->operation != tm_undo_new_step &&
         e->operation != tm_undo_selected && e->operation != tm_undo_unselected;
}

}  // namespace

// Called by SAVe once the new version is written.
void kv_note_saved() {
  saved_mark = tm_vext.ptrto_undo_cur;
}

// Whether the edited sheet holds changes that no save has written: an
// editing change of the log lies between the last save and the present
// position, in either direction.
bool kv_unsaved_edits() {
  const tm_undo_objet_rec_t* start = tm_vext.ptrto_undo_start;
  const tm_undo_objet_rec_t* cur = tm_vext.ptrto_undo_cur;
  // Without a log there is nothing to compare, and the sheet counts as unchanged.
  if (start == nullptr || cur == nullptr) return false;
  const tm_undo_objet_rec_t* mark = saved_mark != nullptr ? saved_mark : start;
  int pos_mark = -1, pos_cur = -1, i = 0;
  for (const tm_undo_objet_rec_t* e = start; e != nullptr; e = e->following, ++i) {
    if (e == mark) pos_mark = i;
    if (e == cur) pos_cur = i;
  }
  // A mark that is no longer in the log is taken as the start, so every edit up to the present
  // position counts as unsaved.
  if (pos_mark < 0) pos_mark = 0;
  const int lo = pos_mark < pos_cur ? pos_mark : pos_cur;
  const int hi = pos_mark < pos_cur ? pos_cur : pos_mark;
  i = 0;
  for (const tm_undo_objet_rec_t* e = start; e != nullptr && i <= hi; e = e->following, ++i)
    if (i > lo && is_edit(e)) return true;
  return false;
}

// ---- VIEw ALl ----

void kv_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  if (n != 2 && n != 3) {
    show("# VIEw ALL " + words(n, kw, 2));
    show(nb_par_invalid);
    return;
  }
  // Page 0 is the edit page and page 1 the context page. Other values of numpage can occur, hence
  // the test further down when no viewport is given.
  int page = tm_vext.numpage;
  if (n == 3) {
    page = kv_page_of_word(kw[2]);
    // kv_page_of_word answers a negative number for a word that names no page, and the current
    // page is then left unchanged.
    if (page < 0) {
      show("# VIEw ALL " + text_of(kw[2]) + " ");
      show("# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
      return;
    }
    kv_set_page(page);
  } else if (page != 0 && page != 1) {
    show("# VIEw ALL ");
    show("# !! Error : Viewport Invalid ? ");
    return;
  }
  show_whole(kv_page_file(page));
  show(" VIEw ALL " + (n == 3 ? text_of(kw[2]) + " " : std::string()));
}

// ---- VIEw AREa ----

void kv_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  const std::string echo = "# VIEw AREa " + words(n, kw, 2);
  if (n != 2 && n != 3 && n != 7) {
    show("# VIEw ARea " + words(n, kw, 2));
    show(nb_par_invalid);
    kv_update_current_page();
    return;
  }
  int page = tm_vext.numpage;
  if (n == 2) {
    if (page != 0 && page != 1) {
      show(echo);
      show("# !! Error : Viewport Invalid ? ");
      kv_update_current_page();
      return;
    }
  } else if (n == 3) {
    page = kv_page_of_word(kw[2]);
    if (page < 0) {
      show(echo);
      show("# !! Error : Invalid Viewport name (should be Edit/Context) ? ");
      return;
    }
    kv_set_page(page);
  } else {
    page = kv_page_of_word(kw[2]);
    if (page < 0) {
      show(echo);
      show("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      kv_update_current_page();
      return;
    }
    // The page is switched before the corners are read, because they are checked against the sheet
    // of that page. A bad corner therefore leaves the new page current.
    kv_set_page(page);
    const INTEGER32 file = kv_page_file(page);
    // Both corners go into locals first, so a bad second point leaves the stored rectangle as it
    // was.
    tm_pointreal_t p1, p2;
    if (!read_point(kw[3], kw[4], file, &p1)) {
      show(echo);
      show("# !! Error : Invalid point (outside of page ...)  ? ");
      kv_update_current_page();
      return;
    }
    if (!read_point(kw[5], kw[6], file, &p2)) {
      show(echo);
      show("# !! Error : Invalid point (outside of page ...)  ? ");
      kv_update_darea_edit();
      return;
    }
    // Storing the corners puts the typed form on the same footing as the other two, which read
    // them from here just below.
    kv_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
  }
  const tm_pointreal_t p1 = kv_pext.obj_ptr1, p2 = tm_vext.obj_pos;
  show_area(kv_page_file(page), p1, p2);
  show(std::string(" VIEw AREa ") + (tm_vext.numpage == 1 ? " Context " : " Edit ") +
       real_text(p1.x) + real_text(p1.y) + real_text(p2.x) + real_text(p2.y));
}

// ---- VIEw SHEet ----

void kv_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  std::string quoted;
  for (int i = 2; i < n; ++i) quoted += "\"" + text_of(kw[i]) + "\"   ";
  const std::string echo = "# VIEw SHEet " + quoted;
  if (n != 3 && n != 4) {
    show(echo);
    show(nb_par_invalid);
    return;
  }
  // With three words no page is named and the sheet goes to the context page. Only an explicit
  // edit word selects the edit slot, where work could be lost.
  bool edit = false;
  if (n == 4) {
    const int page = kv_page_of_word(kw[2]);
    if (page < 0) {
      show(echo);
      show("# !! 3rd parameter should be 'Edit' OR 'Context ?  ");
      return;
    }
    edit = page == 0;
  }
  // The name is the last word in both forms, at index 2 or 3.
  const tm_string_record_t& name = kw[n - 1];
  tm_string_record_t path = {};
  // With a search directory set, the name is appended to it after a slash: directory "lib" and
  // name "top" give "lib/top". Otherwise the name is used as typed.
  if (kv_pext.search_done) {
    tm_copy_line(&kv_pext.search_path, &path);
    tm_concat_const("/", &path);
  }
  tm_concat_line(&name, &path);
  const std::string path_text = text_of(path);
  tm_string_record_t type = {};
  tm_copy_const("sheet", &type);

  // The slot now in use for that role. A value of 0 or less means there is none, and a new one is
  // opened below instead of reading into the old one.
  INTEGER32 target = edit ? tm_vext.file_id_edit : tm_vext.file_id_views;
  if (edit) {
    // The edited sheet is read again only when that loses nothing and the
    // sheet is there: the slot keeps its directory for the next save.
    INTEGER16 version = 0;
    tm_string_record_t file_path = {}, link_path = {}, link_value = {};
    bool found = false;
    // Only asks whether the sheet exists; the version and paths it returns are not used further.
    tm_file_get_file_version(&path, &type, &version, &file_path, &link_path, &link_value, &found);
    if (!found) {
      show(echo);
      show("# !! Error : Sheet not found ? : \"" + path_text + "\" ");
      return;
    }
    // Must come before the reopening, which replaces the content of the slot. Changes of selection
    // alone do not block the command, as kv_unsaved_edits does not count them.
    if (kv_unsaved_edits()) {
      show(echo);
      show("# !! Error : the edited sheet holds unsaved changes : SAVe or QUIT first ? ");
      return;
    }
  }
  // A sheet that cannot be read, or not drawn (nor saved, for the edit
  // page), is refused (the toolkit names it and counts it); the slot keeps
  // the sheet it held.
  const tm_file_check_t usable = edit ? tm_check_sheet_editable : tm_check_sheet_drawable;
  if (target <= 0) {
    tm_file_index_t slot = 0;
    if (!tm_file_open_on_demand(&path, &type, &slot, usable) || slot <= 0) {
      show(echo);
      show("# !! Error : Sheet not found or Invalid ? : \"" + path_text + "\" ");
      if (!edit) kv_pext.view_sheet_done = false;
      return;
    }
    target = slot;
  } else {
    // Reads the new sheet into the slot already held, so the slot number stays the same. Both the
    // call and `found` have to report success.
    bool found = false;
    if (!tm_file_reopen_on_demand(static_cast<tm_file_index_t>(target), &path, &type, &found,
                                  usable) ||
        !found) {
      show(echo);
      show("# !! Error : Sheet not found ? : \"" + path_text + "\" ");
      if (!edit) kv_pext.view_sheet_done = false;
      return;
    }
  }
  printf(" VIEW SHEET : slot %d : \"%s\"\n", target, path_text.c_str());
  // The edit slot is known under two ids, the edit file and the current file, which are set
  // together here.
  if (edit) {
    tm_vext.file_id_edit = target;
    tm_iext.file_id_cur = target;
  } else {
    tm_vext.file_id_views = target;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(target);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, status);
  // A file without a primary object has no sheet to draw, so the command ends before the page or
  // the display switch is touched.
  if (primary <= 0) {
    show("# VIEw SHEet  " + quoted);
    show("# !! Error : No Sheet Available ? : \"" + path_text + "\" ");
    kv_pext.view_sheet_done = false;
    return;
  }
  // Both values are changed for the drawing and given back at the end, so that loading a sheet
  // into the other page does not move the user there.
  const INTEGER32 saved_page = tm_vext.numpage;
  const bool saved_display = tm_vext.display_on;
  const int want = edit ? 0 : 1;
  if (!edit) {
    kv_pext.view_sheet_done = true;
    tm_vext.file_id_context = target;
  }
  // When the sheet belongs to the page that is not current, display is switched off while it is
  // drawn. It is given back after the last echo.
  if (saved_page != want) {
    kv_set_page(want);
    tm_vext.display_on = false;
  } else {
    kv_set_page(want);
  }
  kv_post_init_file_Index_cmd(target);
  if (edit) {
    // The vertex and segment list holds the content of the sheet that was in the slot before, so
    // it is built again for the new one.
    tm_empty_vertex_segment_list();
    tm_init_vertex_segment_list(f, status);
    // The log of the sheet read before holds ids of that sheet: it starts
    // again on this one.
    tm_undo_init(f);
    // Has to follow tm_undo_init: the mark then lies in the new log. Left on a record of the old
    // log, it would no longer tell what has been saved.
    kv_note_saved();
  }
  kv_display_picture_all(target);
  show(" VIEw SHEet " + words(n, kw, 2));
  tm_vext.display_on = saved_display;
  // kv_set_page is called for the two real pages; another value is simply written back.
  if (saved_page == 0 || saved_page == 1)
    kv_set_page(saved_page);
  else
    tm_vext.numpage = saved_page;
}

// ---- POP ----

// ---- TEMPlate PAge ----

void kv_template_page_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string echo = "# TEMPlate PAGe " + words(n, kw, 2);
  if (n != 4) {
    show(echo);
    show(nb_par_invalid);
    return;
  }
  tm_pointreal_t dim{0, 0};
  bool ew = false, eh = false;
  tm_string_to_real(&kw[2], &dim.x, &ew);
  tm_string_to_real(&kw[3], &dim.y, &eh);
  if (ew || eh) {
    show(echo);
    show("# !! Error : Invalid  page dimension  ? ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  // The old size serves twice: to restore the page on a refusal and as the old value of the undo
  // record.
  tm_pointreal_t old{0, 0};
  tm_inq_page_dim(f, &old, status);
  tm_set_page_dim(f, dim, status);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // Tests an object at its absolute origin against the new size, which is passed in explicitly.
  auto out = [&](INTEGER16 id) {
    tm_pointreal_t o{0, 0};
    tm_object_abs_origin(f, id, 0, &o, status);
    return tm_object_out_page(f, id, o, dim);
  };
  // The three kinds of object are walked through queries of the same shape, so one loop serves
  // them and just the message differs. The table order decides which kind is reported when several
  // are outside.
  struct Kind {
    void (*first)(tm_file_index_t, INTEGER16*, INTEGER16*, STATUS_T*);
    void (*next)(tm_file_index_t, INTEGER16*, STATUS_T*);
    const char* error;
  };
  static const Kind kinds[] = {
      {kv_inq_first_inst_id, kv_inq_next_inst_id,
       "# !! Error : Instance would be outside of page  ? "},
      {kv_inq_first_net_id, kv_inq_next_net_id, "# !! Error : Net would be outside of page  ? "},
      {kv_inq_first_frame_id, kv_inq_next_frame_id,
       "# !! Error : Frame would be outside of page  ? "},
  };
  for (const Kind& k : kinds) {
    INTEGER16 fam = 0, id = 0;
    k.first(f, &fam, &id, status);
    // The walk ends at an id outside 1 to nmax. Deleted objects are passed over, as they do not
    // hold the page open.
    for (; id >= 1 && id <= nmax; k.next(f, &id, status)) {
      if (tm_object_deleted(f, id, status) || !out(id)) continue;
      show(echo);
      show(k.error);
      tm_set_page_dim(f, old, status);
      return;
    }
  }
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(f, status);
  tm_undo_define_new_step();
  // An undo record needs an object id, and the page size is logged under that of the grid object.
  // The old and new sizes travel in the two point fields, width in x and height in y.
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(f, &grid, status);
  tm_undo_put_object(f, grid, tm_undo_page_size);
  if (tm_vext.ptrto_undo_start != nullptr) {
    tm_vext.ptrto_undo_cur->UU.U1.old_point = old;
    tm_vext.ptrto_undo_cur->UU.U1.new_point = dim;
  }
  show(" TEMPlate PAGe " + real_text(dim.x) + real_text(dim.y));
  kv_update_current_page();
}

// ---- Switches ----

namespace {

// Compares without regard to case by raising the typed word, so `letters` must be given in
// capitals. It is a prefix test: "of", "Off" and "OFF" all begin with "OF".
bool begins(const tm_string_record_t& w, const char* letters) {
  const size_t k = strlen(letters);
  if (static_cast<size_t>(w.len) < k) return false;
  for (size_t i = 0; i < k; ++i)
    if (std::toupper(static_cast<unsigned char>(w.char_[i])) != letters[i]) return false;
  return true;
}

// Stricter than begins: "on" passes, "one" does not.
bool exactly_on(const tm_string_record_t& w) {
  return w.len == 2 && begins(w, "ON");
}

// Tests the word count for the switches and prints the refusal itself, so a caller just returns on
// false. kw[1] may be read after a true answer with `want` 2.
bool count_ok(INTEGER16 n, INTEGER16 want, const tm_string_record_t* kw, const char* head) {
  if (n == want) return true;
  show(head + words(n, kw, 1));
  show(nb_par_invalid);
  return false;
}

}  // namespace

void kv_display_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# DISplay ")) return;
  if (begins(kw[1], "ON")) {
    // The flag is set before the refresh, so that the page is redrawn with display already on.
    tm_vext.display_on = true;
    kv_update_current_page();
    show(" DISplay ON ");
  } else if (begins(kw[1], "OF")) {
    // What was drawn up to here stays on the pages.
    tm_interp_draw_owed();
    tm_vext.display_on = false;
    show(" DISplay OFF ");
  } else {
    show("# DISplay " + text_of(kw[1]) + " ");
    show("# !! Error :  2nd parameter incorrect ? ");
  }
}

// Switching on makes the base point the previous ghost position, so the first ghost step starts
// from there. Both accepted words set kv_ghost_start and refresh; an invalid one returns before
// the refresh.
void kv_ghost_state_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# GHOst ")) return;
  if (exactly_on(kw[1])) {
    kv_pext.ghost_to_do = true;
    kv_pt_ptgh_prev = tm_vext.base_point;
    // Stays at 0,0 when the policy does not use the edit page and the current page is neither 0
    // nor 1, since there is no page to convert for.
    kv_pix_ptgh_prev = {0, 0};
    if (kv_draw_policy.ghost_base_on_edit) {
      // The base point is wanted in pixels of the edit page, so numpage is 0 for the length of
      // this conversion and put back right after.
      const auto page = tm_vext.numpage;
      tm_vext.numpage = 0;
      kv_pix_ptgh_prev = kv_page_pixel_of(tm_vext.base_point);
      tm_vext.numpage = page;
    } else if (tm_vext.numpage == 0 || tm_vext.numpage == 1) {
      kv_pix_ptgh_prev = kv_page_pixel_of(tm_vext.base_point);
    }
    kv_ghost_start = true;
    show(" GHOst ON ");
  } else if (begins(kw[1], "OF")) {
    kv_pext.ghost_to_do = false;
    kv_ghost_start = true;
    show(" GHOst OFf ");
  } else {
    show("# GHOst " + text_of(kw[1]) + " ");
    show("# !! Error : 2nd parameter invalid ? ");
    return;
  }
  if (kv_draw_policy.ghost_base_on_edit) {
    kv_update_darea_edit();
    // The context page may show the edited sheet as well, and then it needs the same refresh.
    if (tm_vext.file_id_context == tm_vext.file_id_edit) kv_update_darea_context();
  } else {
    kv_update_current_page();
  }
}

// The grid state is kept in the edited file and not in a global, so it goes through the toolkit;
// the refresh makes it visible.
void kv_grid_state_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# GRID ")) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  if (exactly_on(kw[1])) {
    tm_set_grid_state(f, true, status);
    show(" GRID ON ");
  } else if (begins(kw[1], "OF")) {
    tm_set_grid_state(f, false, status);
    show(" GRID OFF ");
  } else {
    show("# GRID " + text_of(kw[1]) + " ");
    show("# !! Error : 2nd parameter invalid ? ");
    return;
  }
  kv_update_current_page();
}

// Rounds the typed step down to a multiple of 5000 and refuses what falls below one such unit,
// without changing the grid.
void kv_grid_step_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) {
    show("# GRID STEp " + words(n, kw, 2));
    show(nb_par_invalid);
    return;
  }
  INTEGER32 step = 0;
  bool err = false;
  tm_string_to_real(&kw[2], &step, &err);
  if (err) {
    show("# GRID STEp " + text_of(kw[2]) + " ");
    show("# ! Grid step INVALID ? ");
    return;
  }
  // Integer division drops the remainder: 12345 becomes 10000, and 4999 becomes 0 and is refused.
  // Negative steps fail the test too. The echo shows the rounded value, not the typed one.
  step = step / 5000 * 5000;
  if (step < 5000) {
    show("# GRID STEp " + real_text(step));
    show("# ! Grid step : Too Small (change to minimum step) ? ");
    return;
  }
  tm_set_grid_step(static_cast<tm_file_index_t>(tm_vext.file_id_edit), step, status);
  show(" GRID STEp " + real_text(step));
  kv_update_current_page();
}

// The state is held twice, in the edited file and in tm_iext. Both are written together, or the
// two would disagree.
void kv_snap_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# SNAp ")) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  if (begins(kw[1], "ON")) {
    tm_set_snap_state(f, true, status);
    tm_iext.snap_state = true;
    show(" SNAp ON ");
  } else if (begins(kw[1], "OF")) {
    tm_set_snap_state(f, false, status);
    tm_iext.snap_state = false;
    show(" SNAp OFF ");
  } else {
    show("# SNAp " + text_of(kw[1]) + " ");
    show("# !! Error :  2nd parameter incorrect ? ");
  }
}

// Sets just the flag in kv_pext and draws nothing.
void kv_smash_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# SMAsh ")) return;
  if (begins(kw[1], "ON")) {
    kv_pext.smash_done = true;
    show(" SMAsh ON ");
  } else if (begins(kw[1], "OF")) {
    kv_pext.smash_done = false;
    show(" SMAsh OFF ");
  } else {
    show("# SMASh " + text_of(kw[1]) + " ");
    show("# !! Error :  2nd parameter incorrect ? ");
  }
}

// The flag is set before the echo when switching on and cleared after the echo when switching off,
// so both echoes go out while it is true.
void kv_transcript_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  if (!count_ok(*nkeyword, 2, kw, "# TRANScript ")) return;
  if (begins(kw[1], "ON")) {
    tm_vext.transcript_state = true;
    kv_update_darea_edit();
    if (tm_vext.file_id_context == tm_vext.file_id_edit) kv_update_darea_context();
    show(" TRANScript  ON ");
  } else if (begins(kw[1], "OF")) {
    show(" TRANScript  OFF ");
    tm_vext.transcript_state = false;
  } else {
    show("# TRANScript " + text_of(kw[1]) + " ");
    show("# !! Error :  2nd parameter incorrect ? ");
  }
}

// The optional word is echoed as typed and not checked.
void kv_hardcopy_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 2) {
    show("# HARDcopy " + words(n, kw, 1));
    show(nb_par_invalid);
    return;
  }
  show(" HARDcopy " + words(n, kw, 1));
}

// ---- The ghost step of the tests and scripts ----

namespace {

// Argument k of a named procedure as written on the command line: the first
// comes after a blank, each later one written twice.
tm_string_record_t proc_arg(const tm_string_record_t* args, int k) {
  tm_string_record_t w = {};
  if (k == 0)
    tm_concat_astr(args[0].char_ + (args[0].len > 0 ? 1 : 0), args[0].len > 0 ? args[0].len - 1 : 0,
                   &w);
  else
    tm_concat_astr(args[k].char_, args[k].len / 2, &w);
  return w;
}

}  // namespace

// Moves the pointer position by program and draws the ghost there if it is on. Missing or
// unreadable coordinates, or a current page other than 0 and 1, end it without a message and with
// the position unchanged.
void kv_ghost_step_at(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg < 2) return;
  tm_pointreal_t p{0, 0};
  bool ex = false, ey = false;
  const tm_string_record_t wx = proc_arg(args, 0), wy = proc_arg(args, 1);
  tm_string_to_real(&wx, &p.x, &ex);
  tm_string_to_real(&wy, &p.y, &ey);
  if (ex || ey || (tm_vext.numpage != 0 && tm_vext.numpage != 1)) return;
  tm_vext.obj_pos = p;
  // Converting to pixels needs a display connection. Without one only the sheet position is set.
  if (tm_vext.dpy != nullptr) tm_vext.pixel_pos = kv_page_pixel_of(p);
  if (kv_pext.ghost_to_do) kv_display_ghost_all();
}

// ---- The current page as the program drew it (named procedures) ----

namespace {

// Calls `each` with the colour index (0 to 7, 8 for a pixel of no colour of
// the table) of every pixel of the current page's pixmap, row by row;
// answers the page size, 0 x 0 without a page.
template <typename EACH>
std::pair<int, int> page_pixels(EACH each) {
  if (tm_vext.dpy == nullptr || tm_vext.curdrareapixmap == nullptr) return {0, 0};
  const int w = tm_vext.bitmap_size.xmax, h = tm_vext.bitmap_size.ymax;
  if (w <= 0 || h <= 0) return {0, 0};
  // The page as drawn.
  tm_interp_draw_owed_page(static_cast<long>(*tm_vext.curdrareapixmap));
  XSync(tm_vext.dpy, False);
  XImage* img = XGetImage(tm_vext.dpy, *tm_vext.curdrareapixmap, 0, 0, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (img == nullptr) return {0, 0};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      int c = 8;
      // The loop stops at the first match, so two table entries with the same pixel value give the
      // lower index. 8 stays when none matches.
      for (int k = 0; k < 8 && c == 8; ++k)
        if (tm_vext.colorrec[k].pixel == px) c = k;
      each(c);
    }
  }
  // The image belongs to the caller of XGetImage and is freed here, after the last pixel has been
  // read.
  XDestroyImage(img);
  return {w, h};
}

}  // namespace

// Folds the colour indices into 64 bits, so two pages can be compared by one line. Indices are
// used instead of raw pixel values, so the sum does not depend on how the server numbers its
// colours.
void kv_page_checksum(INTEGER16*, tm_string_record_t*) {
  uint64_t hash = 1469598103934665603ull;
  const auto size = page_pixels([&](int c) {
    // The multiplication after each exclusive or makes the order of the pixels count. The product
    // wraps modulo 2^64, which is defined for unsigned values. With no page the start value is
    // printed beside 0x0.
    hash ^= static_cast<uint64_t>(c);
    hash *= 1099511628211ull;
  });
  char line[96];
  snprintf(line, sizeof line, "# page %dx%d checksum : %016llx", size.first, size.second,
           static_cast<unsigned long long>(hash));
  show(line);
}

// Writes the page as a binary PPM, three bytes per pixel in the order page_pixels delivers them,
// row by row from the top.
void kv_page_image(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg < 1) return;
  // Indexed by the colour number of page_pixels; the ninth entry, grey, stands for pixels that
  // match no table colour.
  static const unsigned char palette[9][3] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},
                                              {0, 0, 255},   {0, 255, 255},   {255, 255, 0},
                                              {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};
  // The pixels are collected before the file is opened, because the header needs the size that
  // page_pixels returns at the end.
  std::string rgb;
  const auto size =
      page_pixels([&](int c) { rgb.append(reinterpret_cast<const char*>(palette[c]), 3); });
  const std::string path = text_of(proc_arg(args, 0));
  // Written whole or not at all, never through a symbolic link; a failure is
  // told, naming the file, and counted.
  toolkit::output::ReplacedFile out(path);
  if (out.file() != nullptr) {
    fprintf(out.file(), "P6\n%d %d\n255\n", size.first, size.second);
    fwrite(rgb.data(), 1, rgb.size(), out.file());
  }
  // commit is called even when no file could be opened, and its answer alone decides whether an
  // error is counted and shown.
  if (!out.commit()) {
    tm_count_add(&tm_vext.num_errors);
    show("# !! impossible to write : \"" + path + "\" : " + out.error() + " ");
  }
}

void kv_show_base_point(INTEGER16*, tm_string_record_t*) {
  show("# base point : " + real_text(tm_vext.base_point.x) + real_text(tm_vext.base_point.y));
}

// The box of the selection of the EDIT sheet by one of the queries, and the
// pick aperture it leaves: "trans dx dy", "inst dx dy", "flip V|H", "rot n"
// or "picked".
void kv_show_selection_bounds(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg < 1) return;
  const std::string what = text_of(proc_arg(args, 0));
  // An argument that was not given reads as 0, so "trans" alone asks for the box without
  // displacement.
  auto number = [&](int k) {
    INTEGER32 v = 0;
    bool err = false;
    if (k < *nbarg) {
      const tm_string_record_t w = proc_arg(args, k);
      tm_string_to_real(&w, &v, &err);
    }
    return v;
  };
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  bool ok = false;
  tm_boundsreal_t b{0, 0, 0, 0};
  if (what == "trans") {
    kv_find_bounds_selobject_trans(f, {number(1), number(2)}, &ok, &b);
  } else if (what == "inst") {
    kv_find_bounds_selinst(f, {number(1), number(2)}, &ok, &b);
  } else if (what == "flip") {
    // The direction defaults to "V". The comparison is exact, so other text, a small v included,
    // asks for the horizontal mirror.
    const std::string dir = *nbarg > 1 ? text_of(proc_arg(args, 1)) : "V";
    kv_find_bounds_selobject_flip(f, tm_vext.base_point, dir == "V", &ok, &b);
  } else if (what == "rot") {
    // The number is scaled down to the rotation code by whole division: 200000 gives 2.
    kv_find_bounds_selobject_rot(f, tm_vext.base_point, static_cast<INTEGER16>(number(1) / 100000),
                                 &ok, &b);
  } else if (what == "picked") {
    kv_find_bounds_pickedvert(f, &ok, &b);
  } else {
    return;
  }
  // Read after the query, since the query is what sets the aperture.
  tm_pointreal_t c{0, 0}, s{0, 0};
  tm_pick_inq_center(&c, status);
  tm_pick_inq_size(&s, status);
  show("# bounds " + what + " : " + (ok ? "ok " : "none ") + real_text(b.xmin) + real_text(b.ymin) +
       real_text(b.xmax) + real_text(b.ymax) + "; aperture " + real_text(c.x) + real_text(c.y) +
       real_text(s.x) + real_text(s.y));
}
