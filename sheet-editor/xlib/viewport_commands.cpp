// Commands whose form is the Xlib flavour's own. The edit and the context
// viewport are both on the screen all the time, so what a command draws
// goes straight into its viewport, whichever viewport the pointer is in:
// - POP switches the context viewport between the edited sheet, the
//   activated symbol and the viewed sheet;
// - ACTivate SYMbol and UPDate draw the symbol they load into the active
//   viewport; VIEw SHEet takes no viewport word and draws into the context
//   viewport;
// - MARK redraws only the base-point marker; VIEw ARea and SELect AREa
//   redraw the viewports this flavour names for each outcome.
#include <string>

#include "handlers.h"
#include "selection_engine.h"
#include "xlib_front.h"

namespace {

std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

std::string words_from(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from - 1; i < n; ++i) s += text_of(kw[i]) + " ";
  return s;
}

std::string real_text(INTEGER32 v) {
  tm_string_record_t r = {};
  tm_real_to_string(v, &r);
  return text_of(r) + " ";
}

void show_sheet(INTEGER32 file) {
  tm_vext.file_id_context = file;
  tm_iext.file_id_cur = file;
  kv_display_picture_all(tm_vext.viewport_context, static_cast<tm_file_index_t>(file));
}

void show_activated() {
  tm_iext.file_id_cur = 0;
  tm_vext.file_id_context = tm_vext.file_id_act;
  const char v = tm_vext.viewport_activ;
  const char f = static_cast<char>(tm_vext.file_id_act);
  if (kv_pext.disp_pic_area)
    tm_display_picture_area(v, f, kv_pext.pt_pic_area1, kv_pext.pt_pic_area2);
  else
    tm_display_picture_all(v, f);
}

// For the length of a shared command: its drawing page is the context
// viewport (the active viewport), and the viewport under the pointer is
// what it was before.
struct OnContextViewport {
  INTEGER16 numpage = tm_vext.numpage;
  char viewport_id = tm_vext.viewport_id;
  OnContextViewport() { tm_vext.numpage = 1; }
  ~OnContextViewport() {
    tm_vext.numpage = numpage;
    tm_vext.viewport_id = viewport_id;
  }
  OnContextViewport(const OnContextViewport&) = delete;
  OnContextViewport& operator=(const OnContextViewport&) = delete;
};

bool display_ready() {
  return tm_vext.dpy != nullptr;
}

void redraw_edit() {
  if (display_ready()) kv_update_viewport_edit();
}

void redraw_context() {
  if (display_ready()) kv_update_viewport_context();
}

// The viewport and file of a viewport word or of the viewport under the
// pointer; false for any other.
struct Target {
  int page = -1;  // 0 edit, 1 context
  char vpid = 0;
  INTEGER32 file = 0;
};

Target target_of_page(int page) {
  Target t;
  if (page != 0 && page != 1) return t;
  t.page = page;
  t.vpid = page == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
  t.file = kv_page_file(page);
  return t;
}

bool is_act(INTEGER32 file) {
  return tm_vext.file_id_act > 0 && file == tm_vext.file_id_act;
}

// Reads a design point from two words; false on a number error or when the
// point is not inside the page of the file.
bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, INTEGER32 file,
                tm_pointreal_t* p) {
  bool ex = false, ey = false;
  tm_pointreal_t q{0, 0};
  tm_string_to_real(&wx, &q.x, &ex);
  tm_string_to_real(&wy, &q.y, &ey);
  if (ex || ey || file <= 0) return false;
  bool inside = false;
  tm_check_point_inpage(static_cast<tm_file_index_t>(file), q, &inside);
  if (inside) *p = q;
  return inside;
}

// A rectangle of a file into a viewport: the activated symbol with the
// toolkit's drawer and a cross at each live component, a sheet with the
// sheet fit.
void show_area(const Target& t, tm_pointreal_t p1, tm_pointreal_t p2) {
  if (!display_ready()) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(t.file);
  if (!is_act(t.file)) {
    kv_display_picture_area(t.vpid, f, p1, p2);
    return;
  }
  tm_display_picture_area(t.vpid, static_cast<char>(t.file), p1, p2);
  if (!tm_vext.display_on) return;
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id(f, &fam, &comp, status);
  for (; comp >= 1 && comp <= n; bm_inq_next_comp_id(f, &comp, status)) {
    if (tm_object_deleted(f, comp, status)) continue;
    tm_pointreal_t o{0, 0};
    tm_inq_object_origin(f, comp, &o);
    tm_display_cross(t.vpid, o, status);
  }
}

// The kind of an AREa command from the first two letters of its word.
char area_kind(const tm_string_record_t& w) {
  if (w.len < 2) return 0;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[1])));
  static constexpr struct {
    char a, b, kind;
  } kinds[] = {{'A', 'L', '1'}, {'I', 'N', '2'}, {'N', 'E', '3'}, {'V', 'E', '4'},
               {'F', 'R', '5'}, {'P', 'R', '6'}, {'F', 'I', '7'}};
  for (const auto& k : kinds)
    if (k.a == a && k.b == b) return k.kind;
  return 0;
}

}  // namespace

// ---- POP ----

void kv_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1) {
    kv_show("# POP " + words_from(n, kw, 2));
    kv_show(nb_par_invalid);
    return;
  }
  if (!kv_pext.act_symb_done && !kv_pext.view_sheet_done) {
    kv_show("# POP ");
    kv_show("# !! Error : NO window to pop ? ");
    return;
  }
  const INTEGER32 ctx = tm_vext.file_id_context, edit = tm_vext.file_id_edit;
  const INTEGER32 act = tm_vext.file_id_act, views = tm_vext.file_id_views;
  if (ctx == edit) {
    if (kv_pext.act_symb_done)
      show_activated();
    else
      show_sheet(views);
  } else if (kv_pext.act_symb_done && ctx == act) {
    show_sheet(kv_pext.view_sheet_done ? views : edit);
  } else if (kv_pext.view_sheet_done && ctx == views) {
    show_sheet(edit);
  } else {
    return;
  }
  kv_show(" POP ");
}

// ---- ACTivate SYMbol, UPDate, VIEw SHEet ----

void kv_xl_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  OnContextViewport on_context;
  kv_activate_symbol_cmd(nkeyword, kw);
}

// The symbols UPDate loads are drawn into the active viewport; the command
// ends with the edit viewport redrawn, then the context viewport when it
// shows the edited sheet.
void kv_xl_update_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  OnContextViewport on_context;
  kv_update_cmd(nkeyword, kw);
}

void kv_xl_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) {
    std::string quoted;
    for (int i = 2; i < n; ++i) quoted += "\"" + text_of(kw[i]) + "\"   ";
    kv_show("# VIEw SHEet " + quoted);
    kv_show(nb_par_invalid);
    return;
  }
  OnContextViewport on_context;
  kv_view_sheet_cmd(nkeyword, kw);
}

// The viewport word of VIEw ALl chooses where to draw; the viewport under
// the pointer stays the current one for the commands that follow.
void kv_xl_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 numpage = tm_vext.numpage;
  const char viewport_id = tm_vext.viewport_id;
  kv_view_all_cmd(nkeyword, kw);
  tm_vext.numpage = numpage;
  tm_vext.viewport_id = viewport_id;
}

// ---- MARK, MARK RECTangle ----

namespace {

// The mark point of MARK (`at` 1) and MARK RECTangle (`at` 2): the cursor
// point, or the point of the long form's words from `at` + 1 on, which
// becomes the cursor point in the viewport named by word `at` + 1. The
// answer is the page of the point; -1 when refused or when only the
// pointer's pixel position was shown.
int mark_point(INTEGER16 n, const tm_string_record_t* kw, int at, bool long_form,
               const char* verb_error, const char* ok_head) {
  int page = tm_vext.numpage;
  if (long_form) {
    page = kv_page_of_word(kw[at]);
    if (page < 0) {
      kv_show(verb_error + words_from(n, kw, 2));
      kv_show("# !! Error : Invalid Viewport name (should be Edit/Context) ? ");
      return -1;
    }
    tm_pointreal_t p{0, 0};
    if (!read_point(kw[at + 1], kw[at + 2], tm_vext.file_id_edit, &p)) {
      kv_show(verb_error + words_from(n, kw, at + 1));
      kv_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return -1;
    }
    tm_vext.obj_pos = p;
    kv_set_page(page);
    tm_vext.pixel_pos = kv_page_pixel_of(p);
    if (display_ready()) tm_cursor_set_position(tm_vext.pixel_pos, status);
  } else if (page != 0 && page != 1) {
    tm_pixel_pos_action();
    return -1;
  }
  kv_show(ok_head + std::string(page == 1 ? "Context " : "Edit ") + real_text(tm_vext.obj_pos.x) +
          real_text(tm_vext.obj_pos.y));
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  kv_pext.obj_ptr1 = tm_vext.obj_pos;
  return page;
}

}  // namespace

void kv_xl_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 4) {
    kv_show("# MARK " + words_from(n, kw, 2));
    kv_show(nb_par_invalid);
    return;
  }
  if (mark_point(n, kw, 1, n == 4, "# MARK ", " MARK ") < 0) return;
  if (display_ready()) kv_update_basept_edit_cmd();
}

// The rubber rectangle starts at the mark point and follows the pointer in
// the viewport where it started.
void kv_xl_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2 && n != 5) {
    kv_show("# MARK RECTangle " + words_from(n, kw, 3));
    kv_show(nb_par_invalid);
    return;
  }
  const int page = mark_point(n, kw, 2, n == 5, "# MARK RECtangle ", " MARK RECtangle ");
  if (page < 0) return;
  kv_pext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
  tm_vext.viewport_id_start = page == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
}

// ---- VIEw ARea ----

void kv_xl_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  // Every refusal ends with the edit viewport redrawn.
  auto refuse = [&](const char* head, const char* why) {
    kv_show(head + words_from(n, kw, 3));
    kv_show(why);
    redraw_edit();
  };
  if (n != 2 && n != 3 && n != 7) {
    refuse("# VIEw ARea ", nb_par_invalid);
    return;
  }
  Target t;
  if (n == 2) {
    t = target_of_page(tm_vext.numpage);
    if (t.page < 0) {
      refuse("# VIEw AREa ", "# !! Error : Viewport Invalid ? ");
      return;
    }
  } else {
    t = target_of_page(kv_page_of_word(kw[2]));
    if (t.page < 0) {
      refuse("# VIEw AREa ",
             n == 3 ? "# !! Error : Invalid Viewport name (should be Edit/Context) ? "
                    : "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
  }
  if (n == 7) {
    tm_pointreal_t p1{0, 0}, p2{0, 0};
    if (!read_point(kw[3], kw[4], t.file, &p1) || !read_point(kw[5], kw[6], t.file, &p2)) {
      refuse("# VIEw AREa ", "# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
    kv_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
  }
  const tm_pointreal_t p1 = kv_pext.obj_ptr1, p2 = tm_vext.obj_pos;
  show_area(t, p1, p2);
  kv_show(std::string(" VIEw AREa ") + (t.vpid == tm_vext.viewport_edit ? " Edit " : " Context ") +
          real_text(p1.x) + real_text(p1.y) + real_text(p2.x) + real_text(p2.y));
}

// ---- SELect AREa ----

void kv_xl_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  auto refuse = [&](const char* why) {
    kv_show("# SELect AREa " + words_from(n, kw, 3));
    kv_show(why);
  };
  // The viewport under the pointer redrawn: the edit or the context one.
  auto redraw_current = [&] {
    if (tm_vext.numpage == 0)
      redraw_edit();
    else
      redraw_context();
  };
  if (n != 3 && n != 8) {
    refuse(nb_par_invalid);
    redraw_current();
    return;
  }
  const char kind = area_kind(kw[2]);
  if (kind == 0) {
    refuse("# !! Error :  3 rd parameter incorrect ? ");
    redraw_current();
    return;
  }
  if (n == 8) {
    const int page = kv_page_of_word(kw[3]);
    if (page < 0) {
      refuse("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    // The named viewport becomes current and the pointer goes to the
    // cursor point there before the corners are read.
    kv_set_page(page);
    tm_iext.file_id_cur = kv_page_file(page);
    tm_vext.pixel_pos = kv_page_pixel_of(tm_vext.obj_pos);
    if (display_ready()) tm_cursor_set_position(tm_vext.pixel_pos, status);
    tm_pointreal_t p1{0, 0}, p2{0, 0};
    if (!read_point(kw[4], kw[5], tm_iext.file_id_cur, &p1) ||
        !read_point(kw[6], kw[7], tm_iext.file_id_cur, &p2)) {
      refuse("# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
    kv_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
    if (is_act(tm_iext.file_id_cur)) {
      refuse("# !! You Cannot SELECT the activate symbol ?  ");
      return;
    }
  } else {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      refuse("# !! Error : Viewport Invalid ? ");
      redraw_edit();
      redraw_context();
      return;
    }
    tm_iext.file_id_cur = kv_page_file(tm_vext.numpage);
    if (is_act(tm_iext.file_id_cur)) {
      refuse("# !! You Cannot SELECT the activate symbol ?  ");
      redraw_context();
      return;
    }
  }
  tm_undo_define_new_step();
  bool ok = false;
  kv_select_area(kind, static_cast<tm_file_index_t>(tm_iext.file_id_cur), kv_pext.obj_ptr1,
                 tm_vext.obj_pos, &ok);
  if (!ok) {
    refuse("# !! Warning : Nothing Selected  ? ");
    redraw_current();
    return;
  }
  kv_show(" SELect AREa " + text_of(kw[2]) + (tm_vext.numpage == 0 ? " Edit " : " Context ") +
          real_text(kv_pext.obj_ptr1.x) + real_text(kv_pext.obj_ptr1.y) +
          real_text(tm_vext.obj_pos.x) + real_text(tm_vext.obj_pos.y));
  const bool context_shows_edit = tm_vext.file_id_context == tm_vext.file_id_edit;
  if (tm_vext.numpage == 0) {
    redraw_edit();
    if (context_shows_edit) redraw_context();
  } else {
    if (context_shows_edit) redraw_edit();
    redraw_context();
  }
}

// ---- What the tests read of the viewports ----

void kv_xl_show_view(INTEGER16*, tm_string_record_t*) {
  std::string line = "# cursor : " + real_text(tm_vext.obj_pos.x) + real_text(tm_vext.obj_pos.y) +
                     "pixel : " + std::to_string(tm_vext.pixel_pos.x) + " " +
                     std::to_string(tm_vext.pixel_pos.y) +
                     " viewport : " + std::to_string(static_cast<int>(tm_vext.viewport_id));
  kv_show(line);
  for (const char v : {tm_vext.viewport_edit, tm_vext.viewport_context}) {
    if (v < 1 || v > tm_max_viewports) continue;
    const tm_viewport_rec_t& r = tm_vext.viewport[v - 1];
    kv_show("# window " + std::to_string(static_cast<int>(v)) + " : " +
            real_text(r.bounds_part.xmin) + real_text(r.bounds_part.ymin) +
            real_text(r.bounds_part.xmax) + real_text(r.bounds_part.ymax) +
            "clip : " + std::to_string(r.clip_wind.xmin) + " " + std::to_string(r.clip_wind.ymin) +
            " " + std::to_string(r.clip_wind.xmax) + " " + std::to_string(r.clip_wind.ymax) +
            " scale : " + std::to_string(r.object_scale));
  }
  const auto slot = [](INTEGER32 f) {
    if (f == tm_vext.file_id_edit) return std::string("edit");
    if (f > 0 && f == tm_vext.file_id_act) return std::string("act");
    if (f > 0 && f == tm_vext.file_id_views) return std::string("views");
    return std::to_string(f);
  };
  kv_show(
      "# context : " + slot(tm_vext.file_id_context) +
      " shown : " + slot(tm_vext.viewport[tm_vext.viewport_context - 1].file_index) +
      " area : " + (kv_pext.disp_pic_area ? "on " : "off ") + real_text(kv_pext.pt_pic_area1.x) +
      real_text(kv_pext.pt_pic_area1.y) + real_text(kv_pext.pt_pic_area2.x) +
      real_text(kv_pext.pt_pic_area2.y) + "act : " + (kv_pext.act_symb_done ? "on" : "off") +
      " line : " + std::to_string(line_position) + " step : " + std::to_string(tm_vext.cmd_step) +
      " cmd : \"" + text_of(tm_iext.str_cmd) + "\"");
}
