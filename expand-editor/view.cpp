// What the pages show and the moves through the hierarchy: VIEw ALL, VIEw
// AREa, VIEw SHEet, VIEw DOWn, VIEw UP and ACTivate SYMbol; the sheet grid
// lookups both flavours' redraws use and the redraw of the current page.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_draw_check.h"
#include "tm_geometry.h"

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in window ? ";
const char* const bad_point = "# !! Error : Invalid point (outside of page ...)  ? ";

// Each word from the third on in double quotes, the closing one followed by
// three blanks.
std::string quoted(const char* head, INTEGER16 n, const tm_string_record_t* kw) {
  std::string s = head;
  for (int i = 2; i < n; ++i) s += "\"" + fu_text(kw[i]) + "\"   ";
  return s;
}

// Shows the refused command line first and then the reason, so the user sees what was understood.
// It returns void, which lets the command functions write "return refuse(...)" and leave in one
// statement.
void refuse(const std::string& head_line, const char* msg) {
  fu_show(head_line);
  fu_show(msg);
}

// Only the first letter counts, in either case: "Edit" and "e" both give 0, "Context" gives 1. An
// empty word or another letter gives -1, which callers must test before use, because the result is
// stored directly as the page number.
int window_word(const tm_string_record_t& w) {
  if (w.len < 1) return -1;
  const char c = tm_upper_case(w.char_[0]);
  return c == 'E' ? 0 : c == 'C' ? 1 : -1;
}

// Page 0 maps to the Edit slot and any other number to the Context slot, so callers have to reject
// odd page numbers themselves. The slot that comes back may still be unusable, hence the
// fu_slot_ok test after each use.
INTEGER32 page_slot(int page) {
  return page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
}

// Marks the origin of each live component of a symbol. A symbol without a component family gets no
// cross, because fu_first_comp answers 0 and the loop does not start.
void draw_symbol_crosses(tm_file_index_t f) {
  if (!fu_front_can_draw()) return;
  INTEGER16 comp = fu_first_comp(f);
  while (comp > 0) {
    // A deleted component is passed over but the step to the next one still runs, otherwise the
    // loop would stay on it.
    bool deleted = false;
    tm_inq_object_deleted(f, comp, &deleted, status);
    if (!deleted) {
      tm_pointreal_t o;
      tm_inq_object_origin(f, comp, &o);
      fu_front_cross(o);
    }
    bm_inq_next_comp_id(f, &comp, status);
  }
}

// The directory word relative to the search path when SEArch set one.
tm_string_record_t search_dir(const tm_string_record_t& word) {
  // Without a search path the word is used as typed. With the search path "/lib" the word "nand"
  // becomes "/lib/nand".
  if (!fu_pext.search_done) return word;
  return fu_rec(fu_text(fu_pext.search_path) + "/" + fu_text(word));
}

// The inquiry writes to a status of its own, so a failure can be read here and turned into 0.
// Callers treat 0 as a slot that holds nothing to show.
INTEGER16 primary_of(tm_file_index_t f) {
  INTEGER16 primary = 0;
  STATUS_T st{};
  tm_file_inq_primary_object(f, &primary, &st);
  return st.all == 0 ? primary : 0;
}

// Saves the current page and the drawing switch and, where the other page
// is hidden (the Motif tab stack), switches drawing off while a page other
// than the current one is loaded.
struct PageSwitch {
  // The page and the drawing switch are captured when the object is created, so it must be
  // declared before anything changes them for the load.
  INTEGER32 page = tm_vext.numpage;
  bool display = tm_vext.display_on;
  // Stays false when the requested page is already the current one. The destructor then leaves
  // both settings alone and drawing is not switched off.
  bool changed = false;
  void to(INTEGER32 p) {
    if (tm_vext.numpage == p) return;
    tm_vext.numpage = p;
    if (!fu_front_every_page_shown()) tm_vext.display_on = false;
    changed = true;
  }
  // Restoring in the destructor covers the early returns as well, so a command refused halfway
  // does not leave the wrong page current or the drawing off.
  ~PageSwitch() {
    if (!changed) return;
    tm_vext.numpage = page;
    tm_vext.display_on = display;
  }
};

// The values of the live INST properties of an instance's own body property
// family, in sibling order (the symbol's are not looked at).
std::vector<std::string> own_inst_values(tm_file_index_t f, INTEGER16 inst, INTEGER16 id_max) {
  std::vector<std::string> v;
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  // An instance without a body property family gives an empty list, which callers have to allow
  // for.
  if (bpf < 1 || bpf > id_max) return v;
  // Sibling ids are followed while they lie in 1 to id_max; a 0 or an id out of range ends the
  // chain instead of being used to fetch an object.
  for (INTEGER16 c = tm_object_at(f, bpf, status)->child1; c >= 1 && c <= id_max;
       c = tm_object_at(f, c, status)->following) {
    tm_object_gene_rec_t* g = tm_object_at(f, c, status);
    if (g->object_type != tm_type_property_2d || tm_gene_deleted(g)) continue;
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
    // A negative stored length is taken as 0, since the cast to size_t would otherwise turn it
    // into a huge count.
    const std::string name(p->name.char_, static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
    if (!fu_same_blind(name, "INST")) continue;
    tm_string_record_t value{};
    kv_value_text(&p->nvalue, &value);
    v.push_back(fu_text(value));
  }
  return v;
}

// The data path of the current sheet of a directory, as the walk records it
// for a level.
tm_string_record_t sheet_data_path(const tm_string_record_t& dir) {
  tm_string_record_t type = fu_rec("sheet"), data{}, link{}, value{};
  INTEGER16 version = 0;
  bool found = false;
  tm_file_get_file_version(&dir, &type, &version, &data, &link, &value, &found);
  // The path comes from the same lookup that fu_get_sheet_for_expand uses, so the two texts can be
  // compared there. When no version is found the empty path records that the sheet is unknown.
  return found ? data : fu_rec("");
}

}  // namespace

INTEGER16 fu_grid_of(tm_file_index_t f) {
  INTEGER16 grid_id = 0;
  tm_object_inq_grid_id(f, &grid_id, status);
  return grid_id;
}

// Object ids start at 1, so a grid id of 0 is refused here, as is one above the highest id in the
// file header. Call it before using the result of fu_grid_of as an object.
bool fu_grid_valid(tm_file_index_t f, INTEGER16 grid_id) {
  return grid_id >= 1 && grid_id <= tm_header_id_max(f, status);
}

void fu_update_current_page() {
  if (tm_vext.numpage != 0)
    fu_update_darea_context();
  else
    fu_update_darea_edit();
}

void fu_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The count includes the two command words: 2 means no parameter and 3 means that kw[2] names
  // the window.
  if (n != 2 && n != 3) return refuse(fu_words("# VIEw ALL ", n, kw, 2), fu_nb_par_invalid);
  if (n == 3) {
    const int p = window_word(kw[2]);
    if (p < 0)
      return refuse(fu_words("# VIEw ALL ", n, kw, 2),
                    "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    // Naming a window also makes it the current page, and this happens before the slot is tested.
    // With two words the page that is already current is used.
    tm_vext.numpage = p;
  } else if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    return refuse("# VIEw ALL ", "# !! Error : Viewport Invalid ? ");
  }
  const INTEGER32 slot = page_slot(tm_vext.numpage);
  if (!fu_slot_ok(slot)) return refuse(fu_words("# VIEw ALL ", n, kw, 2), no_sheet);
  // The slot of the activated symbol is drawn through the front end and gets its component crosses
  // afterwards, on top of the picture. Other slots take the normal display path.
  if (slot == tm_vext.file_id_act) {
    fu_front_picture_all(slot);
    draw_symbol_crosses(static_cast<tm_file_index_t>(slot));
  } else {
    fu_display_picture_all(static_cast<uint8_t>(slot));
  }
  fu_show(fu_words(" VIEw ALL ", n, kw, 2));
}

// Three forms end in the same drawing code: two words use the two stored corner points on the
// current page, three words use them on a named page, and seven words give the page and both
// corners as numbers. Refusals redraw the pages before returning.
void fu_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The marked rectangle is used up by this command whatever its outcome, so the flag is cleared
  // before the first check.
  fu_pext.mark_rect_done = false;
  auto redraw_both = []() {
    fu_update_darea_edit();
    fu_update_darea_context();
  };
  if (n != 2 && n != 3 && n != 7) {
    refuse(fu_words("# VIEw ARea ", n, kw, 2), fu_nb_par_invalid);
    return redraw_both();
  }
  const std::string head = fu_words("# VIEw AREa ", n, kw, 2);
  if (n == 7) {
    const int p = window_word(kw[2]);
    if (p < 0) {
      refuse(head, "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return redraw_both();
    }
    tm_vext.numpage = p;
    const INTEGER32 slot = page_slot(p);
    if (!fu_slot_ok(slot)) {
      refuse(head, no_sheet);
      return redraw_both();
    }
    // Both corners are read into a local array and copied to the shared points only after both
    // have passed. A bad second corner therefore leaves the earlier pair whole.
    tm_pointreal_t c[2];
    for (int k = 0; k < 2; ++k) {
      bool ex = false, ey = false;
      // Round k = 0 reads words 3 and 4, round k = 1 reads words 5 and 6. A word that is no number
      // skips the page test and leaves "inside" false, so it gets the same message as a point off
      // the page.
      tm_string_to_real(&kw[3 + 2 * k], &c[k].x, &ex);
      tm_string_to_real(&kw[4 + 2 * k], &c[k].y, &ey);
      bool inside = false;
      if (!ex && !ey) tm_check_point_inpage(static_cast<tm_file_index_t>(slot), c[k], &inside);
      if (!inside) {
        refuse(head, bad_point);
        return redraw_both();
      }
    }
    fu_pext.obj_ptr1 = c[0];
    tm_vext.obj_pos = c[1];
  } else {
    if (n == 2) {
      if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
        refuse(head, "# !! Error : Viewport Invalid ? ");
        return fu_update_current_page();
      }
    } else {
      const int p = window_word(kw[2]);
      if (p < 0) {
        refuse(head, "# !! Error : Invalid Viewport name (should be Edit/Context) ? ");
        return fu_update_current_page();
      }
      tm_vext.numpage = p;
    }
    if (!fu_slot_ok(page_slot(tm_vext.numpage))) {
      refuse(head, no_sheet);
      return fu_update_current_page();
    }
  }
  const INTEGER32 slot = page_slot(tm_vext.numpage);
  // From here on the corners come from the shared points for all three forms; the seven-word form
  // has just stored its own there.
  const tm_pointreal_t a = fu_pext.obj_ptr1, b = tm_vext.obj_pos;
  if (slot == tm_vext.file_id_act) {
    fu_front_picture_area(slot, a, b);
    draw_symbol_crosses(static_cast<tm_file_index_t>(slot));
  } else {
    fu_display_picture_area(static_cast<uint8_t>(slot), a.x, a.y, b.x, b.y);
  }
  fu_show(std::string(" VIEw AREa ") + (tm_vext.numpage == 1 ? " Context " : " Edit ") +
          fu_real(a.x) + " " + fu_real(a.y) + " " + fu_real(b.x) + " " + fu_real(b.y) + " ");
}

// With three words the sheet goes to the slot for viewed sheets and is shown in Context. With four
// words the window decides: Edit replaces the edited sheet, Context behaves like the short form
// but also makes that page current.
void fu_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3 && n != 4) return refuse(quoted("# VIEw SHEet ", n, kw), fu_nb_par_invalid);
  INTEGER32 target = tm_vext.file_id_views;
  bool edit = false;
  if (n == 4) {
    const int p = window_word(kw[2]);
    if (p < 0)
      return refuse(quoted("# VIEw SHEet ", n, kw),
                    "# !! 3rd parameter should be 'Edit' OR 'Context ?  ");
    tm_vext.numpage = p;
    edit = p == 0;
    target = edit ? tm_vext.file_id_edit : tm_vext.file_id_views;
  }
  // The directory is the last word in both forms: kw[2] of three words, kw[3] of four.
  const tm_string_record_t dir = search_dir(kw[n - 1]);
  const std::string dtext = fu_text(dir);
  tm_string_record_t type = fu_rec("sheet");
  tm_file_index_t slot = static_cast<tm_file_index_t>(target);
  // A sheet that cannot be read, or not drawn, is refused as one that is
  // not there (the toolkit names it and counts it); the slot keeps the
  // sheet it held.
  if (!tm_file_load_on_demand(&dir, &type, &slot, tm_check_sheet_drawable)) {
    // A failed load into the Edit window says nothing about the sheet viewed in Context, so the
    // flag is dropped only for a Context load.
    if (!edit) fu_pext.view_sheet_done = false;
    return refuse(quoted("# VIEw SHEet ", n, kw),
                  ("# !! Error : Sheet not found ? : \"" + dtext + "\" ").c_str());
  }
  if (edit) {
    tm_vext.file_id_edit = slot;
    // A sub-sheet level now holds this sheet: the next RUN must read its own.
    if (fu_pext.file_level_cur > 1 && fu_pext.file_level_cur <= fu_max_levels)
      fu_pext.arrayof_file[fu_pext.file_level_cur - 1].file_path = fu_rec("");
  } else {
    // The loader receives the slot by address and may have chosen another one, so the slot is
    // recorded before the sheet is tested for a primary object.
    tm_vext.file_id_views = slot;
  }
  if (primary_of(slot) == 0) {
    fu_pext.view_sheet_done = false;
    return refuse(quoted("# VIEw SHEet  ", n, kw),
                  ("# !! Error : No Sheet Available ? : \"" + dtext + "\" ").c_str());
  }
  // With four words the page already matches and the switch does nothing. With three words typed
  // in the Edit window, page 1 is current during the load and page 0 comes back at the end.
  PageSwitch ps;
  ps.to(edit ? 0 : 1);
  fu_post_init_file_Index_cmd(slot);
  if (edit) {
    // The vertex and segment lists describe the sheet being edited. They are emptied before being
    // rebuilt from the new slot, so that no entry of the previous sheet remains.
    std::memset(&tm_vext.vertex_list_ar, 0, sizeof tm_vext.vertex_list_ar);
    std::memset(&tm_vext.segment_list_ar, 0, sizeof tm_vext.segment_list_ar);
    tm_init_vertex_segment_list(slot, status);
  } else {
    fu_pext.view_sheet_done = true;
    // Context takes over the slot of the viewed sheet only here, after the load and the primary
    // test have both succeeded.
    tm_vext.file_id_context = slot;
  }
  fu_display_picture_all(slot);
  fu_show(fu_words(" VIEw SHEet ", n, kw, 2));
}

// Opens in Edit the sheet behind one instance of the current sheet. The instance is the selected
// one (two words) or the one whose INST value is given (three words). The level, the Edit slot and
// the simulation path move together, and only once the sheet is loaded; VIEw UP reverses these
// steps.
void fu_view_down_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = quoted("# VIEw DOWn ", n, kw);
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  if (tm_vext.numpage != 0)
    return refuse(head, "# !! Error : You can 'VIEW DOWN' Only in EDIT window ... ");
  const int level = fu_pext.file_level_cur;
  // Levels count from 1 while arrayof_file counts from 0, so this range test must come before the
  // lookup with level - 1.
  if (level < 1 || level > fu_max_levels)
    return refuse(head, "# !! Error : No design Sheet available ");
  const INTEGER32 cur_slot = fu_pext.arrayof_file[level - 1].file_index;
  if (!fu_slot_ok(cur_slot)) return refuse(head, "# !! Error : No valid design Sheet available ");
  // At the top level the edited sheet has to be the one Context shows. Deeper levels are not
  // compared with Context.
  if (level == 1 && cur_slot != tm_vext.file_id_context)
    return refuse(head, "# !! Error : No valid design Sheet to view down in Context ");
  if (cur_slot != tm_vext.file_id_edit) {
    tm_debug(" VIEW_DOWN_CMD  : file_id_cur INVALID : %d  %d\n", tm_vext.file_id_edit, cur_slot);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(cur_slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  INTEGER16 found_inst = 0;
  int count = 0;
  std::string name;
  INTEGER16 fam = 0, inst = 0;
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst > 0;
       kv_inq_next_inst_id(f, &inst, status)) {
    if (inst > id_max) break;
    bool deleted = false;
    tm_inq_object_deleted(f, inst, &deleted, status);
    if (deleted) continue;
    auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status));
    // An instance whose symbol link is out of range or points to a deleted symbol cannot lead to a
    // sheet, so it is not a candidate and is not counted.
    if (ir->symbol < 1 || ir->symbol > id_max) continue;
    tm_inq_object_deleted(f, ir->symbol, &deleted, status);
    if (deleted) continue;
    // The name is the INST of the instance's own body property family.
    const std::vector<std::string> values = own_inst_values(f, inst, id_max);
    if (n == 2) {
      bool selected = false;
      tm_inq_object_selected(f, inst, &selected, status);
      if (!selected) continue;
      // The search goes on after the first hit, because a second one must be noticed and refused
      // as ambiguous. Only the first hit is remembered.
      if (++count == 1) {
        found_inst = inst;
        // When the family holds several INST properties the last sibling gives the name; without
        // one the name is empty. The three-word form accepts a match with any of them and keeps
        // the matching text.
        name = values.empty() ? "" : values.back();
      }
    } else {
      const std::string want = fu_text(kw[2]);
      auto hit = std::find_if(values.begin(), values.end(),
                              [&](const std::string& v) { return fu_same_blind(v, want); });
      if (hit == values.end()) continue;
      if (++count == 1) {
        found_inst = inst;
        name = *hit;
      }
    }
  }
  if (count > 1)
    return refuse(head, n == 2 ? "# !! Error : More Than 1 Instance Found selected "
                               : "# !! Error : More Than 1 Instance Found selected with \"INST\" ");
  if (count == 0)
    return refuse(head, n == 2 ? "# !! Error : No Instance Found selected "
                               : "# !! Error : No Instance  with \"INST\" ");
  auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, found_inst, status));
  auto* sr = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f, ir->symbol, status));
  tm_string_record_t path{};
  {
    const std::string p = fu_text(sr->path);
    const size_t cut = p.find_first_of(" ,");
    // Only the part of the symbol path before the first blank or comma is used:
    // "/lib/nand/symbol_3 x" gives "/lib/nand/symbol_3".
    path = fu_rec(cut == std::string::npos ? p : p.substr(0, cut));
  }
  tm_string_record_t dir{}, ftype{};
  INTEGER16 version = 0;
  bool bad = false;
  // Only the directory matters from here on: the sheet is looked up beside the symbol, and the
  // version taken from the symbol path is not used.
  tm_get_path_n0version(&path, &dir, &ftype, &version, &bad);
  if (bad) {
    tm_debug(" VIEW_DOWN_CMD    : symbol_id : %d\n", ir->symbol);
    tm_debug(" VIEW_DOWN_CMD  :invalid : file path  : \"%.*s\"\n", path.len, path.char_);
    tm_set_status(tm_code_file_data_invalid, status);
    return;
  }
  const int sub = level + 1;
  // Must stay ahead of the lookup below, which would run past the end of arrayof_file for a level
  // beyond the maximum.
  if (sub > fu_max_levels) return refuse(head, "# !! Error : Too many sheet levels ? : ");
  const std::string dtext = fu_text(dir);
  tm_string_record_t type = fu_rec("sheet");
  fu_file_record_t& lv = fu_pext.arrayof_file[sub - 1];
  tm_file_index_t slot = lv.file_index;
  // A sheet that cannot be read, or not drawn, is refused as one that is
  // not there (the toolkit names it and counts it); a level slot keeps the
  // sheet it held.
  if (!fu_slot_ok(slot)) slot = 0;
  const bool found = tm_file_load_on_demand(&dir, &type, &slot, tm_check_sheet_drawable);
  // The level keeps its slot whatever follows, so that a refused view does
  // not take a new slot each time; its path is unknown until a sheet is
  // shown there.
  lv.file_index = slot;
  lv.file_path = fu_rec("");
  if (!found) {
    fu_show(head);
    fu_show("# !! Error : Sheet not found ? : ");
    fu_show("# !! \"" + dtext + "\" ");
    return;
  }
  if (primary_of(slot) == 0) {
    fu_show(quoted("# VIEw DOWn  ", n, kw));
    fu_show("# !! Error : No Sheet Available ? : ");
    fu_show("# !! : \"" + dtext + "\" ");
    return;
  }
  // The current level moves down only after the load and the primary test, so a refused command
  // leaves the user on the sheet he was on. The maximum records the deepest level reached and does
  // not shrink here.
  fu_pext.file_level_cur = static_cast<int16_t>(sub);
  if (fu_pext.file_level_max < sub) fu_pext.file_level_max = static_cast<int16_t>(sub);
  lv.file_index = slot;
  // The path the walk compares with, so that the next RUN knows which sheet
  // this level's slot holds.
  lv.file_path = sheet_data_path(dir);
  tm_vext.file_id_edit = slot;
  fu_post_init_file_Index_cmd(slot);
  fu_display_picture_all(slot);
  // The path ends with a slash, so the instance name is simply appended: "/TOP/" and "U3" give
  // "/TOP/U3/". fu_view_up_cmd depends on that closing slash.
  std::string sim = fu_text(fu_pext.cur_sim_path) + name + "/";
  if (sim.size() > 199) {
    tm_debug(" VIEW_DOWN_CMD  : sim path too long : %s\n", sim.c_str());
    tm_set_status(tm_code_invalid_string, status);
  }
  fu_pext.cur_sim_path = fu_rec(sim);
  fu_show(" VIEw DOWn  " + name + " ");
}

// Goes back to the sheet one level above, which is still held in its own slot, so nothing is read
// from disk here. The record of the level being left is not changed.
void fu_view_up_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = quoted("# VIEw UP ", n, kw);
  if (n != 2) return refuse(head, fu_nb_par_invalid);
  if (tm_vext.numpage != 0)
    return refuse(head, "# !! Error : You can 'VIEW UP' Only in EDIT window ... ");
  const int level = fu_pext.file_level_cur;
  if (level < 1 || level > fu_max_levels)
    return refuse(head, "# !! Error : No design Sheet available ");
  const INTEGER32 cur_slot = fu_pext.arrayof_file[level - 1].file_index;
  if (!fu_slot_ok(cur_slot)) return refuse(head, "# !! Error : No valid design Sheet available ");
  if (cur_slot != tm_vext.file_id_edit) {
    tm_debug(" VIEW_UP_CMD  : file_id_cur INVALID : %d  %d\n", tm_vext.file_id_edit, cur_slot);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // The top level has no parent. The message depends on whether the edited sheet is still the one
  // in Context.
  if (level == 1) {
    return refuse(head, cur_slot != tm_vext.file_id_context
                            ? "# !! Error : No valid design Sheet to view up in Context "
                            : "# !! Error : impossible to VIEw UP ( already at TOP ) ");
  }
  // The current level sits at index level - 1, its parent at level - 2. Level 1 has returned
  // above, so the index cannot be negative.
  const INTEGER32 parent = fu_pext.arrayof_file[level - 2].file_index;
  if (!fu_slot_ok(parent))
    return refuse(head, "# !! Error : No VIEw UP valid design Sheet available ");
  if (fu_pext.file_level_max < level - 1) {
    tm_debug(" VIEW_UP_CMD  : level max INVALID : %d  %d\n", fu_pext.file_level_max, level - 1);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  fu_pext.file_level_cur = static_cast<int16_t>(level - 1);
  tm_vext.file_id_edit = parent;
  fu_post_init_file_Index_cmd(parent);
  fu_display_picture_all(static_cast<uint8_t>(parent));
  std::string p = fu_text(fu_pext.cur_sim_path);
  if (p.size() <= 1) {
    p.clear();
  } else {
    // Removes the last name but keeps the slash before it. For "/TOP/U3/" (8 characters) the scan
    // starts at index 6, stops at the slash at 4 and keeps 5 characters, "/TOP/". For "/U3/" it
    // reaches index 0 and keeps "/".
    size_t k = p.size() - 2;
    while (k >= 1 && p[k] != '/') --k;
    p.resize(k >= 1 ? k + 1 : 1);
  }
  fu_pext.cur_sim_path = fu_rec(p);
  fu_show(" VIEw UP   ");
}

// Three words load a symbol and show it whole. Five words add a property name and value, and the
// picture is then framed on the first component that carries that pair. The act_ fields record the
// outcome in both forms.
void fu_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# ACTivate SYMbol ", n, kw, 2);
  if (n != 3 && n != 5) return refuse(head, fu_nb_par_invalid);
  const tm_string_record_t dir = search_dir(kw[2]);
  const std::string dtext = fu_text(dir);
  tm_string_record_t type = fu_rec("symbol");
  // A symbol that cannot be read, or not drawn, is refused as one that is
  // not there (the toolkit names it and counts it); the slot keeps the
  // symbol it held.
  tm_file_index_t slot =
      tm_vext.file_id_act < 1 ? 0 : static_cast<tm_file_index_t>(tm_vext.file_id_act);
  const bool found = tm_file_load_on_demand(&dir, &type, &slot, tm_check_symbol_drawable);
  // Stored even when the load failed, because the slot is still the one to use for the next
  // symbol.
  tm_vext.file_id_act = slot;
  if (!found) {
    fu_pext.act_symb_done = false;
    return refuse(head, ("# !! Error : Component not found ? : \"" + dtext + "\" ").c_str());
  }
  if (primary_of(slot) == 0) {
    fu_pext.act_symb_done = false;
    return refuse(head, ("# !! Error : No Symbol Available ? : \"" + dtext + "\" ").c_str());
  }
  PageSwitch ps;
  // The symbol belongs to the Context page. The previous page returns when the function ends, on
  // the refused paths too.
  ps.to(1);
  tm_undo_define_new_step();
  INTEGER16 comp = fu_first_comp(slot);
  if (n == 5) {
    // A refusal in the five-word form clears all the act_ result fields together, so no name,
    // value or component id of an earlier activation survives beside a false flag.
    auto refused = [&](const char* msg) {
      fu_pext.act_symb_done = false;
      fu_pext.act_prop_exist = false;
      fu_pext.act_prop_name = fu_rec("");
      fu_pext.act_prop_value = fu_rec("");
      fu_pext.act_symb_id = 0;
      refuse(head, msg);
    };
    if (comp <= 0) return refused("# !! Error : No Symbol Available ? ");
    const INTEGER16 id_max = tm_header_id_max(slot, status);
    auto valid = [&](INTEGER16 id) { return id >= 1 && id <= id_max; };
    // Whether a property family holds the property word 4 with the value
    // word 5.
    auto holds = [&](INTEGER16 fam) {
      if (!valid(fam)) return false;
      for (INTEGER16 c = tm_object_at(slot, fam, status)->child1; valid(c);
           c = tm_object_at(slot, c, status)->following) {
        tm_object_gene_rec_t* g = tm_object_at(slot, c, status);
        if (g->object_type != tm_type_property_2d) continue;
        auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
        tm_string_record_t v{};
        kv_value_text(&p->nvalue, &v);
        const std::string name(p->name.char_,
                               static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
        if (fu_same_blind(name, fu_text(kw[3])) && fu_same_blind(fu_text(v), fu_text(kw[4])))
          return true;
      }
      return false;
    };
    auto propfam_of = [&](INTEGER16 id) {
      INTEGER16 g = 0, p = 0;
      if (valid(id)) bm_inq_graphics_property_id(slot, id, &g, &p, status);
      return p;
    };
    // The area an object covers on the page.
    auto area_of = [&](INTEGER16 id, INTEGER32 margin, tm_pointreal_t* a, tm_pointreal_t* b) {
      // The stored bounds are relative to the origin, so the absolute origin is added. With origin
      // x 500, bounds -200 to 300 and margin 10000, the area runs from -9700 to 10800 in x.
      tm_pointreal_t o{0, 0};
      tm_object_abs_origin(slot, id, 0, &o, status);
      const tm_boundsreal_t& bx = tm_object_at(slot, id, status)->bounds;
      *a = {o.x + bx.xmin - margin, o.y + bx.ymin - margin};
      *b = {o.x + bx.xmax + margin, o.y + bx.ymax + margin};
    };
    tm_pointreal_t a{}, b{};
    INTEGER16 found = 0;
    for (; valid(comp) && found == 0; bm_inq_next_comp_id(slot, &comp, status)) {
      INTEGER16 body = 0, pinfam = 0, symfam = 0, frame = 0;
      bm_inq_comp_child_id(slot, comp, &body, &pinfam, &symfam, &frame, status);
      // The frame's own properties are tried first, and a match there shows exactly the frame.
      // After that come the bodies of the component's symbols, then the component's body.
      if (valid(frame) && holds(propfam_of(frame))) {
        area_of(frame, 0, &a, &b);
        found = comp;
        break;
      }
      bool hit = false;
      if (valid(symfam)) {
        for (INTEGER16 sy = tm_object_at(slot, symfam, status)->child1; valid(sy) && !hit;
             sy = tm_object_at(slot, sy, status)->following) {
          INTEGER16 sbody = 0, spinfam = 0;
          bm_inq_symbol_child_id(slot, sy, &sbody, &spinfam, status);
          hit = holds(propfam_of(sbody));
        }
      }
      if (!hit) hit = holds(propfam_of(body));
      if (hit) {
        // A match outside the frame properties is shown with 10000 units of surroundings on each
        // side, around the frame if there is one and else around the component.
        area_of(valid(frame) ? frame : comp, 10000, &a, &b);
        found = comp;
        break;
      }
    }
    if (found == 0) return refused("# !! Error : property with value is not Available ? ");
    fu_pext.act_symb_done = true;
    fu_pext.act_file_path = fu_rec(tm_slot_dirname(slot) != nullptr ? tm_slot_dirname(slot) : "");
    fu_pext.act_prop_name = kw[3];
    fu_pext.act_prop_value = kw[4];
    fu_pext.act_prop_exist = true;
    fu_pext.act_symb_id = found;
    fu_show(fu_words(" ACTivate SYMbol ", n, kw, 2));
    tm_vext.file_id_context = slot;
    fu_front_picture_area(slot, a, b);
    // The framed corners are kept with the flag set; the three-word form clears all three, so the
    // flag tells whether the corners mean anything.
    fu_pext.disp_pic_area = true;
    fu_pext.pt_pic_area1 = a;
    fu_pext.pt_pic_area2 = b;
    return;
  }
  fu_front_picture_all(slot);
  tm_vext.file_id_context = slot;
  fu_pext.disp_pic_area = false;
  fu_pext.pt_pic_area1 = {0, 0};
  fu_pext.pt_pic_area2 = {0, 0};
  fu_show(" ACTivate SYMbol " + fu_text(kw[2]) + " ");
  fu_pext.act_symb_done = true;
  fu_pext.act_file_path = fu_rec(tm_slot_dirname(slot) != nullptr ? tm_slot_dirname(slot) : "");
  fu_pext.act_prop_name = fu_rec("");
  fu_pext.act_prop_value = fu_rec("");
  fu_pext.act_prop_exist = false;
  // This is the first component, or 0 for a symbol that has none; the three-word form accepts such
  // a symbol.
  fu_pext.act_symb_id = comp;
}

// Returns 0 both for a file without a usable primary object and for a symbol without a component
// family. Callers can loop on "greater than 0" without another test.
INTEGER16 fu_first_comp(tm_file_index_t f) {
  INTEGER16 primary = 0;
  STATUS_T st{};
  tm_file_inq_primary_object(f, &primary, &st);
  const INTEGER16 n = tm_header_id_max(f, status);
  if (st.all != 0 || primary < 1 || primary > n) return 0;
  // The toolkit's walk takes a symbol without a component family for broken
  // data; such a symbol shows its body and no component.
  bool family = false;
  // Looks for a component family among the children of the primary object. The step count is
  // bounded by the number of ids, so a sibling chain that loops back still ends.
  for (INTEGER16 k = tm_object_at(f, primary, status)->child1, steps = 0;
       k >= 1 && k <= n && steps < n && !family; k = tm_object_at(f, k, status)->following, ++steps)
    family = tm_object_at(f, k, status)->object_type == tm_type_component_family;
  if (!family) return 0;
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id(f, &fam, &comp, status);
  return comp;
}
