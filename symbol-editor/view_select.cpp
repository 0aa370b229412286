// Command handlers of the view and the selection: SELect AREa, SELect
// OBJect, UNSelect ALL, UNSelect AREa; VIEw ALL, VIEw AREa and VIEw EDIt
// COMponent.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "brim6.h"
#include "tm_plot.h"

namespace {

void move_pointer_to(tm_pointreal_t p) {
  bm_warp_pointer(p);
}

// Walks the ids from 1 to bm_id_max and calls the setter only for objects that are selected. A
// file index below 1 stands for an empty slot and is skipped.
void unselect_file(tm_file_index_t f) {
  if (f < 1) return;
  const INTEGER16 hi = bm_id_max(f);
  for (INTEGER16 k = 1; k <= hi; ++k)
    if (bm_selected(f, k)) tm_set_object_selected(f, k, false, &bm_status);
}

// SELect AREa and UNSelect AREa.
void area_cmd(bool sel, INTEGER16 n, bm_array_keyword_t kw) {
  const char* head = sel ? "# SELect AREa " : "# UNSelect AREa ";
  // Cleared before any check, so a refused command drops the marked rectangle as well.
  bm_pext.mark_rect_done = false;
  auto refuse = [&](const char* reason) {
    bm_refuse(head, n, kw, 3, reason);
    bm_repaint_current();
  };
  // Three words take the corners already held in the state. Eight words add a page word in kw[3]
  // and two coordinate pairs in kw[4] to kw[7].
  if (n != 3 && n != 8) return refuse(bm_nb_par_invalid);
  const char kind = bm_area_kind(kw[2]);
  if (kind == 0) return refuse("# !! error :  3 rd parameter incorrect ? ");
  tm_pointreal_t p1, p2;
  if (n == 3) {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1)
      return refuse("# !! error : viewport invalid ? ");
    p1 = bm_pext.obj_ptr1;
    p2 = tm_vext.obj_pos;
    // Both branches must set file_id_cur, because the selection below takes its file from there.
    tm_iext.file_id_cur = bm_page_file(tm_vext.numpage);
  } else {
    const int page = bm_page_of_word(kw[3]);
    if (page < 0) return refuse("# !! error : invalid viewport name ( should be edit/context) ? ");
    // The page has to be settled first, since the points are tested against the file of that page.
    // A point refused later therefore leaves this page current.
    bm_set_page(page);
    const tm_file_index_t f = bm_page_file(page);
    const char* pname = page == 0 ? " edit " : " context ";
    const bool r1 = bm_read_point(kw[4], kw[5], &p1);
    // The page test runs only on a point that could be read. SELect then echoes point 1 as parsed
    // but words 6 and 7 raw, because the second point has not been read yet.
    if (!r1 || !bm_point_inpage(f, p1)) {
      if (sel) {
        bm_line(head).word(kw[2]).add(pname).point(p1).word(kw[6]).word(kw[7]).show();
        bm_show("# !! error : invalid point 1 (outside of page ...)  ? ");
      } else {
        bm_refuse(head, n, kw, 3, "# !! error : invalid point (outside of page ...)  ? ");
      }
      bm_repaint_current();
      return;
    }
    const bool r2 = bm_read_point(kw[6], kw[7], &p2);
    if (!r2 || !bm_point_inpage(f, p2)) {
      if (sel) {
        bm_line(head).word(kw[2]).add(pname).point(p1).point(p2).show();
        bm_show("# !! error : invalid point 2 (outside of page ...) ? ");
      } else {
        bm_refuse(head, n, kw, 3, "# !! error : invalid point (outside of page ...)  ? ");
      }
      bm_repaint_current();
      return;
    }
    // Stored only after both points have passed, so a refused command keeps the former corners.
    // The short forms of the area commands, here and in VIEw AREa, pick these two values up again.
    bm_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
    tm_iext.file_id_cur = f;
    // Only SELect moves the pointer. In the Xlib flavour the viewport is chosen from the current
    // page, so bm_set_page has to come first.
    if (sel) move_pointer_to(p2);
  }
  // Opened after the last refusal over the words and before the first change. An area that holds
  // nothing to change has still opened a step.
  bm_new_undo_step();
  bool ok = false;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_iext.file_id_cur);
  if (sel)
    bm_select_area(kind, f, p1, p2, &ok);
  else
    bm_unselect_area(kind, f, p1, p2, &ok);
  if (!ok) {
    bm_refuse(
        head, n, kw, 3,
        sel ? "# !! warning : nothing selected  ? " : "# !! warning : nothing unselected  ? ");
    bm_repaint_current();
    return;
  }
  // The echo names the page and both points even when only three words were given, so it shows
  // which corners were used.
  bm_line(sel ? " SELect AREa " : " UNSelect AREa ")
      .add(kw[2])
      .add(tm_vext.numpage == 1 ? " Context " : " Edit ")
      .point(p1)
      .point(p2)
      .show();
  bm_repaint_current();
}

}  // namespace

void bm_select_area_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  area_cmd(true, *nkeyword, kw);
}

void bm_unselect_area_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  area_cmd(false, *nkeyword, kw);
}

void bm_select_object_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# SELect OBJect ";
  if (n != 4) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  const int page = bm_page_of_word(kw[2]);
  if (page < 0)
    return bm_refuse(head, n, kw, 3,
                     "# !! error : 3rd parameter incorrect (should be edit/context) ? ");
  const tm_string_record_t& h = kw[3];
  // The letter is read only when the word has at least two characters; the blank otherwise matches
  // neither kind. For c_12, k becomes C and the digits give v = 12.
  const char k = h.len >= 2 ? static_cast<char>(tm_upper_case(h.char_[0])) : ' ';
  if (h.len < 2 || (k != 'C' && k != 'S') || h.char_[1] != '_')
    return bm_refuse(head, n, kw, 3, "# !! error : 4th parameter incorrect (c_ or s_) ? ");
  // Lets only digits through, so a sign as in c_-3 is refused here. A bare c_ passes this loop and
  // is caught by the length test further down.
  for (INTEGER32 i = 2; i < h.len; ++i)
    if (h.char_[i] < '0' || h.char_[i] > '9')
      return bm_refuse(head, n, kw, 3, "# !! error : 4th parameter incorrect ? (invalid number)");
  // The handle is a number within one file, so page and file are set before it is looked up. They
  // stay set if the handle is then refused.
  bm_set_page(page);
  const tm_file_index_t f = bm_page_file(page);
  tm_iext.file_id_cur = f;
  tm_string_record_t digits;
  tm_copy_string(h.char_ + 2, h.len - 2, &digits);
  INTEGER32 v = 0;
  bool err = false;
  tm_string_to_int32(&digits, &v, &err);
  // A deleted component or symbol (taken back by UNDO, or deleted) is no
  // longer in the file: its handle is refused as one that names nothing.
  if (err || h.len <= 2 || v < 1 || v > bm_id_max(f) ||
      tm_object_deleted(f, static_cast<INTEGER16>(v), &bm_status))
    return bm_refuse(head, n, kw, 3, "# !! error : 4th parameter incorrect ( handle invalid) ? ");
  // By now v lies between 1 and bm_id_max(f), so narrowing it to the 16-bit id loses nothing.
  const INTEGER16 id = static_cast<INTEGER16>(v);
  const INTEGER16 type = bm_obj(f, id)->object_type;
  // The prefix must agree with the object found: c_12 is refused when object 12 is a symbol.
  if ((k == 'C' && type != tm_type_component) || (k == 'S' && type != tm_type_symbol))
    return bm_refuse(head, n, kw, 3,
                     "# !! error : 4th parameter incorrect (type/handle invalid) ? ");
  bm_new_undo_step();
  if (k == 'C')
    bm_select_component_prim(f, id);
  else
    bm_select_symbol_prim(f, id);
  // The base point follows the selection to the snapped origin of the object. It is set before the
  // repaint, which draws the base-point mark in the Xlib flavour.
  tm_vext.base_point = bm_snap(bm_abs_origin(f, id));
  bm_line(" SELect OBJect").add(page == 0 ? " Edit " : " Context ").word(h).show();
  bm_repaint_current();
}

void bm_unselect_all_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# UNSelect ALL ";
  if (n != 2 && n != 3) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  // Stays -1 when no page word is given; it is used as a page only in the three-word form.
  int page = -1;
  if (n == 3) {
    page = bm_page_of_word(kw[2]);
    if (page < 0)
      return bm_refuse(head, n, kw, 3,
                       "# !! error :  3 rd parameter incorrect (should be edit/context)  ? ");
  }
  bm_new_undo_step();
  if (n == 2) {
    unselect_file(bm_page_file(0));
    // Skips an empty context slot, and a context that shows the edited file, which the call above
    // has already handled.
    if (tm_vext.file_id_context > 0 && tm_vext.file_id_context != tm_vext.file_id_edit)
      unselect_file(bm_page_file(1));
  } else {
    unselect_file(bm_page_file(page));
  }
  bm_line l(" UNSelect ALL ");
  if (n == 3) l.word(kw[2]);
  l.show();
  bm_repaint_current();
}

void bm_view_all_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# VIEw ALL ";
  if (n != 2 && n != 3) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  if (n == 3) {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0)
      return bm_refuse(head, n, kw, 3,
                       "# !! error :  3 rd parameter incorrect (should be edit/context)  ? ");
    bm_set_page(page);
  } else if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    bm_show(head);
    bm_show("# !! error : viewport invalid ? ");
    return;
  }
  const tm_file_index_t f = bm_page_file(tm_vext.numpage);
  // Without a finished setup, a display connection or a file, nothing is drawn, yet the command
  // still echoes as done.
  if (tm_vext.init_done && tm_vext.dpy != nullptr && f >= 1) {
    // A null area asks for the whole picture. The crosses come afterwards so that they lie on top
    // of it.
    bm_draw_picture(f, nullptr);
    if (tm_vext.display_on) bm_display_comp_crosses(f);
  }
  bm_line(" VIEw ALL ").add(tm_vext.numpage == 0 ? " Edit " : " Context ").show();
}

void bm_view_area_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# VIEw AREa ";
  bm_pext.mark_rect_done = false;
  auto refuse = [&](const char* reason) {
    bm_refuse(head, n, kw, 3, reason);
    bm_repaint_current();
  };
  // Two words use the current page and the stored corners, three name the page but keep those
  // corners, and seven give the page and both points.
  if (n != 2 && n != 3 && n != 7) return refuse(bm_nb_par_invalid);
  tm_pointreal_t p1 = bm_pext.obj_ptr1, p2 = tm_vext.obj_pos;
  if (n == 2) {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1)
      return refuse("# !! error : viewport invalid ? ");
  } else {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0) return refuse("# !! error : invalid viewport name ( should be edit/context) ? ");
    bm_set_page(page);
    if (n == 7) {
      const tm_file_index_t f = bm_page_file(page);
      // Evaluated left to right, so the second point is read only once the first is readable and
      // inside the page. The stored corners change only when both pass.
      if (!bm_read_point(kw[3], kw[4], &p1) || !bm_point_inpage(f, p1) ||
          !bm_read_point(kw[5], kw[6], &p2) || !bm_point_inpage(f, p2))
        return refuse("# !! error : invalid point (outside of page ...)  ? ");
      bm_pext.obj_ptr1 = p1;
      tm_vext.obj_pos = p2;
    }
  }
  const tm_file_index_t f = bm_page_file(tm_vext.numpage);
  if (tm_vext.init_done && tm_vext.dpy != nullptr && f >= 1) {
    const tm_boundsreal_t area{p1.x, p1.y, p2.x, p2.y};
    bm_draw_picture(f, &area);
    if (tm_vext.display_on) bm_display_comp_crosses(f);
  }
  bm_line(" VIEw AREa ")
      .add(tm_vext.numpage == 0 ? " Edit " : " Context ")
      .point(p1)
      .point(p2)
      .show();
}

void bm_view_edit_component_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# VIEw EDIt COMponent ";
  if (n != 3) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  // The argument true also rules out an edit component that has been deleted, so edit_comp_id can
  // be used below.
  if (!bm_edit_comp_valid(true)) {
    bm_show(head);
    bm_show("# !! error : no edit component available ? ");
    return;
  }
  bm_new_undo_step();
  const tm_file_index_t f = bm_page_file(0);
  // Clearing the edit file first leaves the edit component as its only selection. Both changes
  // fall into the undo step opened above.
  unselect_file(f);
  bm_select_component_prim(f, tm_vext.edit_comp_id);
  bm_show(" VIEw EDIt COMponent ");
  bm_repaint_current();
}
