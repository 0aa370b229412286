// The symbol editor's handlers in the Xlib flavour, first object: the frame
// every handler shares (file slots, redraw hooks, the flavour hooks of the
// shared command bodies), BYE and DEFine MENu; ACTivate SYMbol and DISplay;
// ADD PIN, ADD FRAme, CHAnge FRAme DIMension, ARC COntinue, ARC STop and
// BASEpoint; COPy and DELete; ADD PROperty and CHAnge PROperty HEIght,
// ORIentation and POSition.
#include <string>
#include <unistd.h>

#include "bm_xl.h"

namespace {

STATUS_T xl_status;

}  // namespace

// ---------------------------------------------------------------------------
// File slots and pages.

void bm_xl_enter() {
  tm_vext.file_id_edit = bm_pext.file_id_edit;
  tm_vext.file_id_context = bm_pext.file_id_context;
  tm_vext.file_id_act = bm_pext.file_id_act;
  tm_vext.file_id_views = bm_pext.file_id_views;
  tm_iext.file_id_cur = bm_pext.file_id_cur;
  const char vp = tm_vext.viewport_id;
  if (vp != 0 && vp == tm_vext.viewport_edit)
    tm_vext.numpage = 0;
  else if (vp != 0 && vp == tm_vext.viewport_context)
    tm_vext.numpage = 1;
  else
    tm_vext.numpage = 2;
}

void bm_xl_leave() {
  bm_pext.file_id_edit = static_cast<uint8_t>(tm_vext.file_id_edit);
  bm_pext.file_id_context = static_cast<uint8_t>(tm_vext.file_id_context);
  bm_pext.file_id_act = static_cast<uint8_t>(tm_vext.file_id_act);
  bm_pext.file_id_views = static_cast<uint8_t>(tm_vext.file_id_views);
  bm_pext.file_id_cur = static_cast<uint8_t>(tm_iext.file_id_cur);
}

// ---------------------------------------------------------------------------
// Redraw hooks.

namespace {

bool can_draw(char vp) {
  return tm_vext.display_on && tm_vext.dpy != nullptr && vp > 0 && vp <= tm_vext.viewport_id_max;
}

// The symbol in a viewport, whole: its tree (the view fitted to it unless
// refresh_only), the crosses of the components, the base-point mark.
void draw_symbol(char vp, tm_file_index_t f, INTEGER16 primary, bool refresh_only) {
  tm_viewport_select(vp, &xl_status);
  tm_clear_viewport(vp, &xl_status);
  tm_display_object(vp, f, primary, 0, refresh_only, true, false, &xl_status);
  bm_for_live_comps(
      f, [&](INTEGER16 comp) { tm_display_cross(vp, bm_abs_origin(f, comp), &xl_status); });
  tm_display_half_cross(vp, tm_vext.base_point, &xl_status);
}

void owed_symbol(long arg) {
  draw_symbol(tm_viewport_arg_vpid(arg), tm_viewport_arg_file(arg), tm_viewport_arg_id(arg), true);
}

void redraw(char vp, INTEGER32 file) {
  if (!can_draw(vp) || file < 1) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(file);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &xl_status);
  if (primary < 1 || primary > bm_id_max(f)) return;
  // The present view; a viewport never fitted yet gets the whole file.
  const bool fitted = tm_vext.viewport[vp - 1].object_scale != 0;
  if (tm_viewport_owe(vp, f, primary, fitted, owed_symbol, tm_viewport_page_arg(vp, f, primary)))
    return;
  draw_symbol(vp, f, primary, fitted);
}

// The viewport of a page of the shared bodies.
char page_viewport() {
  return tm_vext.numpage == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
}

}  // namespace

void bm_update_viewport_edit() {
  redraw(tm_vext.viewport_edit, bm_pext.file_id_edit);
}

void bm_update_viewport_context() {
  redraw(tm_vext.viewport_context, bm_pext.file_id_context);
}

// ---------------------------------------------------------------------------
// The flavour hooks of the shared command bodies.

void bm_update_darea_edit() {
  bm_xl_leave();
  bm_update_viewport_edit();
}

void bm_update_darea_context() {
  bm_xl_leave();
  bm_update_viewport_context();
}

void bm_repaint_current() {
  bm_xl_leave();
  bm_update_viewport_edit();
  if (bm_pext.file_id_context == bm_pext.file_id_edit) bm_update_viewport_context();
}

void bm_display_comp_crosses(tm_file_index_t f) {
  const char vp = page_viewport();
  if (!can_draw(vp) || f < 1) return;
  bm_for_live_comps(
      f, [&](INTEGER16 comp) { tm_display_cross(vp, bm_abs_origin(f, comp), &xl_status); });
}

void bm_warp_pointer(tm_pointreal_t p) {
  const char vp = page_viewport();
  if (tm_vext.dpy == nullptr || vp < 1) return;
  tm_viewport_pt_real_to_pixel(vp, p, &tm_vext.pixel_pos, &xl_status);
  tm_cursor_set_position(tm_vext.pixel_pos, &xl_status);
}

void bm_draw_half_cross(tm_pointreal_t p) {
  const char vp = tm_vext.viewport_edit;
  if (!can_draw(vp)) return;
  // A mark of the command on top of the viewport: it waits for an owed
  // redraw of the viewport.
  tm_interp_draw_on_top([vp, p] {
    tm_viewport_select(vp, &xl_status);
    tm_display_half_cross(vp, p, &xl_status);
  });
}

void bm_draw_new_object(tm_file_index_t f, INTEGER16 id) {
  // The new object on top of the viewports that show it: it waits for an
  // owed redraw of a viewport.
  auto shows = [](char vp) { return can_draw(vp) && tm_vext.viewport[vp - 1].object_scale != 0; };
  const char edit = shows(tm_vext.viewport_edit) ? tm_vext.viewport_edit : 0;
  const char context =
      tm_vext.file_id_context == tm_vext.file_id_edit && shows(tm_vext.viewport_context)
          ? tm_vext.viewport_context
          : 0;
  if (edit == 0 && context == 0) return;
  tm_interp_draw_on_top([f, id, edit, context] {
    for (const char vp : {edit, context})
      if (vp != 0) tm_display_object(vp, f, id, 0, true, true, false, &xl_status);
  });
}

void bm_draw_picture(tm_file_index_t f, const tm_boundsreal_t* area) {
  // The context page shows activated and viewed symbols.
  const char vp = tm_vext.numpage == 1 ? tm_vext.viewport_activ : tm_vext.viewport_edit;
  if (tm_vext.dpy == nullptr || vp < 1 || f < 1) return;
  if (area == nullptr)
    tm_display_picture_all(vp, static_cast<char>(f));
  else
    tm_display_picture_area(vp, static_cast<char>(f), {area->xmin, area->ymin},
                            {area->xmax, area->ymax});
}

void bm_draw_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop) {
  const char vp = page_viewport();
  if (!can_draw(vp)) return;
  tm_viewport_select(vp, &xl_status);
  tm_display_link(vp, f, owner, prop, 0, &xl_status);
}

void bm_end_main_loop() {
  // The program's own loop stops on tm_iext.end_flag.
}

bool bm_page_word_any_case() {
  return true;
}

bool bm_arc_stop_takes_point_first() {
  return true;
}

// ---------------------------------------------------------------------------
// BYE and DEFine MENu.

void bm_bye_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  tm_debug(" BM_BYE_CMD : START \n");
  if (n != 1) {
    bm_line("# BYE ").words_from(n, kw, 2).show();
    bm_show(nb_par_invalid);
    return;
  }
  // As in the Motif program: the version first, and a failed save ends
  // nothing.
  if (!bm_write_version("# BYE ")) return;
  tm_iext.end_flag = true;
  bm_pext.save_to_do = false;
  bm_show(" BYE ");
  // same as the sheet editor's Xlib loop: auto-repeat on, then wait for the
  // display.
  if (tm_vext.dpy != nullptr) {
    XAutoRepeatOn(tm_vext.dpy);
    usleep(100000);
    XSync(tm_vext.dpy, False);
  }
  tm_debug(" BM_BYE_CMD : END \n");
}

namespace {

// A word between double quotes stands for the text between the first and
// the last of them, followed by one blank.
tm_string_record_t unquoted(const tm_string_record_t& w) {
  const std::string s(w.char_, static_cast<size_t>(w.len < 0 ? 0 : w.len));
  const size_t a = s.find('"'), b = s.rfind('"');
  if (a == std::string::npos || a == b) return w;
  tm_string_record_t r;
  tm_copy_const((s.substr(a + 1, b - a - 1) + " ").c_str(), &r);
  return r;
}

}  // namespace

void bm_define_menu_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  auto refuse = [&](const char* reason) {
    bm_line("# DEFine MENu ").words_from(n, kw, 3).show();
    bm_show(reason);
  };
  const char k = n >= 3 && kw[2].len > 0 ? kw[2].char_[0] : ' ';
  const bool item = k == 'I' || k == 'i', action = k == 'A' || k == 'a';
  if (!item && !action)
    return refuse("# !! Error : invalid parameter 3 (should begin by I or A) ? ");
  if ((item && (n < 5 || n > 7)) || (action && (n < 6 || n > 9))) {
    bm_line(item ? "# DEFine MENu Item" : "# DEFine MENu Action").words_from(n, kw, 4).show();
    bm_show(nb_par_invalid);
    return;
  }
  tm_string_record_t cmd;
  cmd.len = 0;
  cmd.char_[0] = '\0';
  if (action) {
    cmd = unquoted(kw[4]);
    tm_check_string(&cmd);
  }
  tm_string_record_t label = unquoted(kw[3]);
  tm_check_string(&label);
  const int first_level = item ? 5 : 6;
  INTEGER32 l[4] = {0, 0, 0, 0};
  const int nlevels = n - first_level + 1;
  for (int i = 0; i < nlevels; ++i) {
    bool err = false;
    tm_string_to_int32(&kw[first_level - 1 + i], &l[i], &err);
    if (err || l[i] < 1 || l[i] > 12) {
      static const char* const item_msg[] = {"# !! Error : Invalid parameter 5  ? ",
                                             "# !! Error : Invalid parameter 5 or 6 ? ",
                                             "# !! Error : Invalid parameter 5,6 or 7 ? "};
      static const char* const action_msg[] = {"# !! Error : Invalid parameter  6 ? ",
                                               "# !! Error : Invalid parameter 6 or 7 ? ",
                                               "# !! Error : Invalid parameter 6 or 7 or 8 ? ",
                                               "# !! Error : Invalid parameter 6,7,8 or 9 ? "};
      return refuse(item ? item_msg[nlevels - 1] : action_msg[nlevels - 1]);
    }
  }
  if (item && nlevels == 1 && kw[3].len > 18)
    return refuse("# !! Error : string size Invalid ? (>18) ");
  STATUS_T st{};
  const bool on = action;
  switch (nlevels) {
    case 1:
      tm_def_menu1_rec(l[0], &label, on, &cmd, &st);
      break;
    case 2:
      tm_def_menu2_rec(l[0], l[1], &label, on, &cmd, &st);
      break;
    case 3:
      tm_def_menu3_rec(l[0], l[1], l[2], &label, on, &cmd, &st);
      break;
    default:
      tm_def_menu4_rec(l[0], l[1], l[2], l[3], &label, on, &cmd, &st);
      break;
  }
  bm_line(" DEFine MENu ").words_from(n, kw, 3).show();
}

// ---------------------------------------------------------------------------
// DISplay.

void bm_display_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) {
    bm_line("# DISplay ").words_from(n, kw, 2).show();
    bm_show(nb_par_invalid);
    return;
  }
  if (tm_const_equal_string("ON", &kw[1])) {
    tm_vext.display_on = true;
    bm_update_viewport_edit();
    bm_update_viewport_context();
    bm_show(" DISplay ON ");
  } else if (tm_const_equal_string("OF", &kw[1])) {
    // What was drawn up to here stays on the viewports.
    tm_interp_draw_owed();
    tm_vext.display_on = false;
    bm_show(" DISplay OFF ");
  } else {
    bm_line("# DISplay ").words_from(n, kw, 2).show();
    bm_show("# !! Error :  2nd parameter incorrect ? ");
  }
}

// ---------------------------------------------------------------------------
// The handlers whose bodies both flavours share: ACTivate SYMbol; the pin,
// frame, arc and base-point commands; COPy and DELete; the property commands.
// The bodies refuse, echo, open the undo step and redraw through the hooks
// above; the viewport under the pointer is their page.

#define BM_XL_SHARED(NAME)                                           \
  void bm_##NAME##_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) { \
    bm_xl_enter();                                                   \
    bm_##NAME##_run(nkeyword, kw);                                   \
    bm_xl_leave();                                                   \
  }
BM_XL_SHARED(activate_symbol)
BM_XL_SHARED(add_pin)
BM_XL_SHARED(add_frame)
BM_XL_SHARED(arc_stop)
BM_XL_SHARED(add_property)
BM_XL_SHARED(change_prop_orientation)
BM_XL_SHARED(change_prop_position)
#undef BM_XL_SHARED

// A deleted edit component is still a component here: its frame went with
// it, so the resize finds no frame to change.
void bm_change_frame_dimension_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  bm_xl_enter();
  if ((n == 3 || n == 5) && bm_edit_comp_valid(false) && !bm_edit_comp_valid(true)) {
    bm_pext.mark_rect_done = false;
    bm_refuse("# CHAnge FRAme DIMension ", n, kw, 4,
              "# !! Error : NO FRAME existing in edit component ? ");
  } else {
    bm_change_frame_dimension_run(nkeyword, kw);
  }
  bm_xl_leave();
}

// ARC COntinue begins an arc only at the point that LINe STArt has just set.
void bm_arc_continue_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if ((n == 2 || n == 4) && !bm_pext.line_start_done) {
    bm_line("# ARC COntinue ").words_from(n, kw, 3).show();
    bm_show("# ! ARC CONtinue invalid ( line start not done ) ? ");
    return;
  }
  bm_xl_enter();
  bm_arc_continue_run(nkeyword, kw);
  bm_xl_leave();
}

// DELete and CHAnge PROperty HEIght redraw by the rule of this flavour: the
// edit viewport, and the context viewport when it shows the edited symbol.
#define BM_XL_SHARED_EDIT(NAME)                                                        \
  void bm_##NAME##_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {                   \
    bm_xl_enter();                                                                     \
    tm_vext.numpage = 0;                                                               \
    bm_##NAME##_run(nkeyword, kw);                                                     \
    bm_xl_leave();                                                                     \
    if (bm_pext.file_id_context == bm_pext.file_id_edit) bm_update_viewport_context(); \
  }
BM_XL_SHARED_EDIT(delete)
BM_XL_SHARED_EDIT(change_prop_height)
#undef BM_XL_SHARED_EDIT

// COPy without a viewport word takes the viewport under the pointer, which
// must be a drawing viewport.
void bm_copy_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  bm_xl_enter();
  if (*nkeyword == 1 && tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    if (bm_edit_comp_valid(true)) {
      bm_show("# COPy ");
      bm_show("# !! Error : Viewport Invalid ? ( cursor vieport ) ");
      return;
    }
  }
  bm_copy_run(nkeyword, kw);
  bm_xl_leave();
}

void bm_base_point_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# BASEpoint ";
  if (n != 1 && n != 4) {
    bm_line(head).words_from(n, kw, 2).show();
    bm_show(nb_par_invalid);
    return;
  }
  tm_pointreal_t p;
  if (n == 1) {
    const char vp = tm_vext.viewport_id;
    if (vp != 0 && vp == tm_vext.viewport_context)
      bm_pext.file_id_cur = bm_pext.file_id_context;
    else if (vp != 0 && vp == tm_vext.viewport_edit)
      bm_pext.file_id_cur = bm_pext.file_id_edit;
    else {
      bm_show(head);
      bm_show("# !! Error :  Invalid window ? ");
      return;
    }
    p = bm_snap(tm_vext.obj_pos);
    if (!bm_point_inpage(bm_pext.file_id_cur, p)) {
      bm_show(head);
      bm_show("# !! Error :  cursor  outside of page ? ");
      return;
    }
  } else {
    const char c = kw[1].len > 0 ? kw[1].char_[0] : ' ';
    if (c == 'c' || c == 'C') {
      tm_vext.viewport_id = tm_vext.viewport_context;
      bm_pext.file_id_cur = bm_pext.file_id_context;
    } else if (c == 'e' || c == 'E') {
      tm_vext.viewport_id = tm_vext.viewport_edit;
      bm_pext.file_id_cur = bm_pext.file_id_edit;
    } else {
      bm_line(head).words_from(n, kw, 3).show();
      bm_show("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    const bool readable = bm_read_point(kw[2], kw[3], &p);
    p = bm_snap(p);
    if (!readable || !bm_point_inpage(bm_pext.file_id_cur, p)) {
      bm_line(head).word(kw[1]).point(p).show();
      bm_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
  }
  tm_vext.base_point = p;
  bm_line(" BASEpoint ")
      .add(tm_vext.viewport_id == tm_vext.viewport_edit ? " Edit " : " Context ")
      .point(p)
      .show();
  bm_xl_enter();
  bm_repaint_current();
}
