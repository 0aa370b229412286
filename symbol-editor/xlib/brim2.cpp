// The symbol editor's handlers in the Xlib flavour, second object: CREate
// COMponent, EDIt COMponent, ORIgin, INStantiate SYMbol and CHAnge SYMbol
// SEArch_path; MARk, MARk RECtangle, GRId, GRId STep, LINe STArt, LINe
// CONtinue, MOVe and POP; CHAnge PROperty VALue and EDIt PROperty; CHEck
// SYMbol; GROw SYMbol.
#include "bm_xl.h"

namespace {

STATUS_T xl_status;

void wrong_count(const char* head, INTEGER16 n, bm_array_keyword_t kw, int first) {
  bm_line(head).words_from(n, kw, first).show();
  bm_show(nb_par_invalid);
}

// The text of MARk and MARk RECtangle for the viewport under the pointer;
// none when it is neither drawing viewport.
const char* pointer_text(const char* edit_text, const char* context_text) {
  const char vp = tm_vext.viewport_id;
  if (vp != 0 && vp == tm_vext.viewport_context)
    return tm_vext.viewport_context == tm_vext.viewport_edit ? edit_text : context_text;
  if (vp != 0 && vp == tm_vext.viewport_edit) return edit_text;
  return nullptr;
}

// MARk and MARk RECtangle with a viewport word and a point: the point
// becomes the cursor point and the viewport the one under the pointer, which
// moves there. False when refused.
bool mark_at(const char* head, INTEGER16 n, bm_array_keyword_t kw, int vp_word, bool* edit) {
  const char c = kw[vp_word - 1].len > 0 ? kw[vp_word - 1].char_[0] : ' ';
  if (c != 'e' && c != 'E' && c != 'c' && c != 'C') {
    bm_refuse(head, n, kw, vp_word,
              "# !! error : invalid viewport name (should be edit/context) ? ");
    return false;
  }
  tm_pointreal_t p;
  if (!bm_read_point(kw[vp_word], kw[vp_word + 1], &p) ||
      !bm_point_inpage(bm_pext.file_id_edit, p)) {
    bm_refuse(head, n, kw, vp_word, "# !! error : invalid point (outside of page ...)  ? ");
    return false;
  }
  *edit = c == 'e' || c == 'E';
  tm_vext.obj_pos = p;
  tm_vext.viewport_id = *edit ? tm_vext.viewport_edit : tm_vext.viewport_context;
  if (tm_vext.dpy != nullptr && tm_vext.viewport_id > 0) {
    tm_viewport_pt_real_to_pixel(tm_vext.viewport_id, p, &tm_vext.pixel_pos, &xl_status);
    tm_cursor_set_position(tm_vext.pixel_pos, &xl_status);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// MARk and MARk RECtangle.

void bm_mark_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 4) return wrong_count("# MARk ", n, kw, 2);
  const char* text = nullptr;
  if (n == 1) {
    text = pointer_text(" MARk Edit ", " MARk Context ");
    if (text == nullptr) return tm_pixel_pos_action();
  } else {
    bool edit = true;
    if (!mark_at("# MARk ", n, kw, 2, &edit)) return;
    text = edit ? " MARk Edit " : " MARk Context ";
  }
  bm_line(text).point(tm_vext.obj_pos).show();
  if (tm_vext.viewport_id == tm_vext.viewport_context)
    bm_update_viewport_context();
  else
    bm_update_viewport_edit();
}

void bm_mark_rectangle_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2 && n != 5) return wrong_count("#  MARk RECtangle ", n, kw, 3);
  const char* text = nullptr;
  if (n == 2) {
    text = pointer_text(" MARk RECtangle edit ", " MARk RECtangle context ");
    if (text == nullptr) return tm_pixel_pos_action();
  } else {
    bool edit = true;
    if (!mark_at("# MARk RECtangle ", n, kw, 3, &edit)) return;
    text = edit ? " MARk RECtangle Edit " : " MARk RECtangle Context ";
  }
  bm_line(text).point(tm_vext.obj_pos).show();
  bm_pext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
  tm_vext.viewport_id_start = tm_vext.viewport_id;
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  bm_pext.obj_ptr1 = tm_vext.obj_pos;
}

// ---------------------------------------------------------------------------
// POP: the context viewport goes from the edited symbol to the activated one,
// then to the viewed one, then back.

void bm_pop_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1) return wrong_count("# POP ", n, kw, 2);
  if (!bm_pext.view_symb_done && !bm_pext.act_symb_done) {
    bm_show("# POP ");
    bm_show("# !! error : no window to POP ? ");
    return;
  }
  const uint8_t C = bm_pext.file_id_context, E = bm_pext.file_id_edit, A = bm_pext.file_id_act,
                V = bm_pext.file_id_views;
  auto whole = [&](uint8_t file) {
    bm_pext.file_id_context = file;
    bm_pext.file_id_cur = file;
    if (tm_vext.dpy != nullptr && file > 0)
      tm_display_picture_all(tm_vext.viewport_context, static_cast<char>(file));
  };
  auto viewed_or_edited = [&]() { whole(bm_pext.view_symb_done ? V : E); };
  if (C == E) {
    if (bm_pext.act_symb_done) {
      bm_pext.file_id_cur = 0;
      bm_pext.file_id_context = A;
      if (tm_vext.dpy != nullptr && A > 0) {
        if (bm_pext.disp_pic_area)
          tm_display_picture_area(tm_vext.viewport_activ, static_cast<char>(A),
                                  bm_pext.pt_pic_area1, bm_pext.pt_pic_area2);
        else
          tm_display_picture_all(tm_vext.viewport_activ, static_cast<char>(A));
      }
    } else {
      whole(V);
    }
  } else if (bm_pext.act_symb_done && C == A) {
    viewed_or_edited();
  } else if (bm_pext.view_symb_done && C == V) {
    whole(E);
  } else {
    return;
  }
  bm_show(" POP ");
}

// ---------------------------------------------------------------------------
// LINe STArt and LINe CONtinue draw into the edit component wherever the
// pointer is.

void bm_line_start_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  bm_xl_enter();
  tm_vext.numpage = 0;
  bm_line_start_run(nkeyword, kw);
  bm_xl_leave();
}

void bm_line_continue_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  bm_xl_enter();
  tm_vext.numpage = 0;
  bm_line_continue_run(nkeyword, kw);
  bm_xl_leave();
}

// ---------------------------------------------------------------------------
// The handlers whose bodies both flavours share. MOVe tests pin overlaps at
// the pins' places after the move, CHAnge SYMbol SEArch_path refuses a new
// reference too long to keep whole (its undo step records no reference: the
// new ones stay through UNDO), GROw SYMbol scales body rectangles and
// refuses coefficients of 0 or below (its page rule apart, below), the
// property value commands refuse texts that a property cannot hold: all in
// the shared bodies.

#define BM_XL_SHARED(NAME)                                           \
  void bm_##NAME##_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) { \
    bm_xl_enter();                                                   \
    bm_##NAME##_run(nkeyword, kw);                                   \
    bm_xl_leave();                                                   \
  }
BM_XL_SHARED(create_component)
BM_XL_SHARED(edit_component)
BM_XL_SHARED(origin)
BM_XL_SHARED(instantiate_symbol)
BM_XL_SHARED(change_symb_search_path)
BM_XL_SHARED(grid_state)
BM_XL_SHARED(grid_step)
BM_XL_SHARED(move)
BM_XL_SHARED(change_prop_value)
BM_XL_SHARED(edit_property)
BM_XL_SHARED(check_symbol)
#undef BM_XL_SHARED

// GROw SYMbol sizes the page anew even in a file without a live component.
void bm_grow_symbol_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  bm_xl_enter();
  bm_grow_symbol_body(nkeyword, kw, true);
  bm_xl_leave();
}
