// The symbol editor's model routines: the state records, the helpers the
// command handlers share (history lines, page words, points, walks), the
// skeleton of a new symbol, the bounds of components and the selection
// primitives. Nothing here draws: drawing goes through the flavour hooks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "brim6.h"
#include "tm_geometry.h"

bm_defref_var_rec_t bm_pext;
STATUS_T bm_status;

const char* const bm_nb_par_invalid = "# !! Error : parameter number invalid ? ";

// ---------------------------------------------------------------------------
// History lines.

bm_line::bm_line(const char* start) {
  r.len = 0;
  r.char_[0] = '\0';
  add(start);
}

bm_line& bm_line::add(const char* text) {
  for (const char* p = text; *p != '\0' && r.len < tm_string_max_len; ++p) {
    const char c = (*p < 32 || *p > 126) ? ' ' : *p;
    r.char_[r.len++] = c;
  }
  r.char_[r.len] = '\0';
  return *this;
}

bm_line& bm_line::add(const tm_string_record_t& text) {
  const INTEGER32 n =
      text.len < 0 ? 0 : (text.len > tm_string_max_len ? tm_string_max_len : text.len);
  for (INTEGER32 i = 0; i < n && r.len < tm_string_max_len; ++i) {
    const char c = text.char_[i];
    r.char_[r.len++] = (c < 32 || c > 126) ? ' ' : c;
  }
  r.char_[r.len] = '\0';
  return *this;
}

bm_line& bm_line::word(const tm_string_record_t& w) {
  add(w);
  return add(" ");
}

bm_line& bm_line::real(INTEGER32 v) {
  tm_string_record_t s;
  tm_real_to_string(v, &s);
  add(s);
  return add(" ");
}

bm_line& bm_line::point(tm_pointreal_t p) {
  real(p.x);
  return real(p.y);
}

bm_line& bm_line::words_from(INTEGER16 n, const bm_array_keyword_t kw, int first) {
  for (int i = first; i <= n && i <= 30; ++i) word(kw[i - 1]);
  return *this;
}

void bm_line::show() {
  tm_display_list(&r);
}

void bm_show(const char* text) {
  bm_line(text).show();
}

void bm_refuse(const char* head, INTEGER16 n, const bm_array_keyword_t kw, int first,
               const char* reason) {
  bm_line(head).words_from(n, kw, first).show();
  bm_show(reason);
}

// ---------------------------------------------------------------------------
// Pages and points.

bool bm_prop_texts_fit(const char* head, INTEGER16 n, const bm_array_keyword_t kw, int first,
                       const tm_string_record_t* name, const tm_string_record_t* value) {
  // A property takes a name of 63 characters and a value of 95: what the
  // toolkit's name and value copies take, so that every command can use
  // them later (a name of 64 would end ACTivate SYMbol by that name). A
  // longer text is refused, never cut.
  if (name != nullptr && name->len > tm_name_max_len) {
    bm_refuse(head, n, kw, first,
              "# !! Error : property name too long ( 63 characters at most ) ? ");
    return false;
  }
  if (value != nullptr && value->len > tm_value_max_len) {
    bm_refuse(head, n, kw, first,
              "# !! Error : property value too long ( 95 characters at most ) ? ");
    return false;
  }
  return true;
}

int bm_page_of_word(const tm_string_record_t& w) {
  if (w.len < 1) return -1;
  const char c = w.char_[0];
  if (c == 'e' || c == 'E') return 0;
  if (c == 'c' || c == 'C') return 1;
  return -1;
}

tm_file_index_t bm_page_file(int page) {
  return static_cast<tm_file_index_t>(page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context);
}

void bm_set_page(int page) {
  tm_vext.numpage = page;
  // The Xlib flavour: the page's viewport becomes the one under the pointer.
  if (tm_vext.viewport_edit > 0)
    tm_vext.viewport_id = page == 0 ? tm_vext.viewport_edit : tm_vext.viewport_context;
  if (tm_vext.drawarea[0] == nullptr) return;
  tm_vext.curdrawarea = tm_vext.drawarea[page];
  if (page == 0) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  } else if (tm_vext.file_id_context == tm_vext.file_id_act && tm_vext.file_id_act > 0 &&
             tm_vext.file_id_context != tm_vext.file_id_edit) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[2];
  } else if (tm_vext.file_id_context == tm_vext.file_id_views && tm_vext.file_id_views > 0 &&
             tm_vext.file_id_context != tm_vext.file_id_edit) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[3];
  } else {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[1];
  }
}

bool bm_current_page_ok(const char* head) {
  if (tm_vext.numpage == 0 || tm_vext.numpage == 1) return true;
  bm_show(head);
  char line[120];
  snprintf(line, sizeof line,
           "# !! Error :you should Select(View) the Edit/Context Page before .... now numpage=%d",
           static_cast<int>(tm_vext.numpage % 10));
  bm_show(line);
  return false;
}

bool bm_read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, tm_pointreal_t* p) {
  bool ex = false, ey = false;
  tm_string_to_real(&wx, &p->x, &ex);
  tm_string_to_real(&wy, &p->y, &ey);
  if (ex) p->x = 0;
  if (ey) p->y = 0;
  return !ex && !ey;
}

tm_pointreal_t bm_snap(tm_pointreal_t p) {
  tm_pointreal_t s;
  tm_round_snap(p, &s);
  return s;
}

bool bm_point_inpage(tm_file_index_t f, tm_pointreal_t p) {
  if (f < 1) return false;
  bool ok = false;
  tm_check_point_inpage(f, p, &ok);
  return ok;
}

tm_pointreal_t bm_page_dim(tm_file_index_t f) {
  tm_pointreal_t d{0, 0};
  tm_inq_page_dim(f, &d, &bm_status);
  return d;
}

// ---------------------------------------------------------------------------
// Objects.

tm_object_gene_rec_t* bm_obj(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, &bm_status);
}

INTEGER16 bm_id_max(tm_file_index_t f) {
  if (f < 1 || f > tm_vext.num_file_open) return 0;
  return tm_header_id_max(f, &bm_status);
}

bool bm_in_range(tm_file_index_t f, INTEGER16 id) {
  return id >= 1 && id <= bm_id_max(f);
}

bool bm_live(tm_file_index_t f, INTEGER16 id) {
  return bm_in_range(f, id) && !tm_object_deleted(f, id, &bm_status);
}

bool bm_selected(tm_file_index_t f, INTEGER16 id) {
  return (bm_obj(f, id)->status & tm_status_selected) != 0;
}

tm_pointreal_t bm_abs_origin(tm_file_index_t f, INTEGER16 id) {
  tm_pointreal_t p{0, 0};
  tm_object_abs_origin(f, id, 0, &p, &bm_status);
  return p;
}

bm_comp_parts bm_parts_of_comp(tm_file_index_t f, INTEGER16 comp) {
  bm_comp_parts c;
  bm_inq_comp_child_id(f, comp, &c.body, &c.pinfam, &c.symfam, &c.frame, &bm_status);
  if (bm_in_range(f, c.body))
    bm_inq_graphics_property_id(f, c.body, &c.body_graphics, &c.body_propfam, &bm_status);
  if (bm_in_range(f, c.frame))
    bm_inq_graphics_property_id(f, c.frame, &c.frame_graphics, &c.frame_propfam, &bm_status);
  return c;
}

bm_symbol_parts bm_parts_of_symbol(tm_file_index_t f, INTEGER16 symbol) {
  bm_symbol_parts s;
  bm_inq_symbol_child_id(f, symbol, &s.body, &s.pinfam, &bm_status);
  if (bm_in_range(f, s.body))
    bm_inq_graphics_property_id(f, s.body, &s.body_graphics, &s.body_propfam, &bm_status);
  return s;
}

bool bm_edit_comp_valid(bool need_live) {
  const tm_file_index_t f = bm_page_file(0);
  const INTEGER16 id = tm_vext.edit_comp_id;
  if (f < 1 || !bm_in_range(f, id)) return false;
  if (need_live && tm_object_deleted(f, id, &bm_status)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The skeleton of a new symbol.

namespace {

INTEGER16 create(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin, STATUS_T* st) {
  INTEGER16 id = 0;
  tm_object_create(f, type, origin, &id, st);
  return id;
}

void add_property(tm_file_index_t f, const char* name, const char* value, bool visible,
                  int8_t colour, tm_pointreal_t pos, INTEGER32 height, STATUS_T* st) {
  const INTEGER16 id = create(f, tm_type_property_2d, pos, st);
  tm_string_record_t n, v;
  tm_copy_const(name, &n);
  tm_copy_const(value, &v);
  INTEGER16 cid = 0;
  tm_boundsreal_t box;
  tm_property_2dreal(&n, &v, true, visible, 0, height, colour, pos, &cid, &box, st);
  tm_object_close(f, id, st);
}

}  // namespace

// A component with its default body and pin, under the open component family
// (the new symbol's and CREate COMponent's).
INTEGER16 bm_create_default_component(tm_file_index_t f, tm_pointreal_t origin, INTEGER32 height,
                                      bool pintype_visible, bool upper_names, STATUS_T* st) {
  INTEGER16 cid = 0;
  const INTEGER16 comp = create(f, tm_type_component, origin, st);
  tm_component(&cid, st);
  const INTEGER16 sf = create(f, tm_type_symbol_family, {0, 0}, st);
  tm_symbol_family(&cid, st);
  tm_object_close(f, sf, st);
  const INTEGER16 pf = create(f, tm_type_pin_family, {0, 0}, st);
  tm_pin_family(&cid, st);
  const INTEGER16 pin = create(f, tm_type_pin, {0, 0}, st);
  tm_pin(&cid, st);
  add_property(f, upper_names ? "PIN" : "pin", "pin", true, 1, {1500, -1500}, height, st);
  add_property(f, upper_names ? "PINTYPE" : "pintype", "pintype", pintype_visible, 1,
               {10000, -1500}, height, st);
  tm_object_close(f, pin, st);
  tm_object_close(f, pf, st);
  const INTEGER16 body = create(f, tm_type_body, {0, 0}, st);
  tm_body(&cid, st);
  const INTEGER16 prf = create(f, tm_type_property_family, {0, 0}, st);
  tm_property_family(&cid, st);
  add_property(f, "inst", "inst", true, 4, {10000, 10000}, height, st);
  tm_object_close(f, prf, st);
  const INTEGER16 gr = create(f, tm_type_graphics, {0, 0}, st);
  tm_graphics(&cid, st);
  const INTEGER16 line = create(f, tm_type_line_2d, {0, 0}, st);
  const tm_pointreal_t p1{0, 0}, p2{15000, 0};
  tm_boundsreal_t box;
  tm_line_2dreal(0, 4, 1, &p1, &p2, &cid, &box, st);
  tm_object_close(f, line, st);
  tm_object_close(f, gr, st);
  tm_object_close(f, body, st);
  tm_object_close(f, comp, st);
  return comp;
}

void bm_setup_new_apfile(STATUS_T* st) {
  tm_debug(" : bm_setup_new_apfile : start :\n");
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  tm_file_select(f, st);
  INTEGER16 cid = 0;
  const INTEGER16 main_id = create(f, tm_type_main, {0, 0}, st);
  tm_main(&cid, st);
  const INTEGER16 cf = create(f, tm_type_component_family, {0, 0}, st);
  tm_component_family(&cid, st);
  bm_create_default_component(f, {300000, 300000}, 2000, true, false, st);
  tm_object_close(f, cf, st);
  const INTEGER16 page = create(f, tm_type_page, {0, 0}, st);
  tm_page(&cid, st);
  const INTEGER16 grid = create(f, tm_type_grid_2d, {0, 0}, st);
  const tm_pointreal_t origin{0, 0}, opposite{800000, 600000};
  tm_boundsreal_t box;
  tm_grid_real(&origin, &opposite, 800000 / 20, 5000, true, false, &cid, &box, st);
  tm_object_close(f, grid, st);
  tm_object_close(f, page, st);
  tm_object_close(f, main_id, st);
  tm_check(st);
}

void bm_set_fixed_bits(tm_file_index_t slot) {
  const INTEGER16 hi = bm_id_max(slot);
  bm_for_live_comps(slot, [&](INTEGER16 comp) {
    INTEGER16 s = 0;
    bm_inq_first_symbol_id(slot, comp, &s, &bm_status);
    for (int guard = 0; s >= 1 && s <= hi && guard <= hi; ++guard) {
      const bm_symbol_parts sp = bm_parts_of_symbol(slot, s);
      auto mark_fixed = [&](INTEGER16 holder) {
        bm_for_children(slot, holder, [&](INTEGER16 pr) {
          if (bm_obj(slot, pr)->object_type != tm_type_property_2d) return;
          tm_object_property_rec_t* p;
          tm_property_info_ptr(slot, pr, &p, &bm_status);
          if (p->fixed) tm_set_object_fixed(slot, pr, true, &bm_status);
        });
      };
      mark_fixed(sp.body_propfam);
      bm_for_children(slot, sp.pinfam, mark_fixed);
      bm_inq_next_symbol_id(slot, &s, &bm_status);
    }
  });
}

void bm_inq_comp_origin(tm_file_index_t f, INTEGER16 comp, tm_pointreal_t* origin, STATUS_T* st) {
  if (comp < 1 || comp > bm_id_max(f)) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_abs_origin(f, comp, 0, origin, st);
}

// ---------------------------------------------------------------------------
// Bounds.

void bm_compute_set_new_object_bounds(tm_file_index_t f, INTEGER16 obj_id, STATUS_T* st) {
  (void)st;
  if (obj_id <= 0) {
    tm_debug("!!! error : compute_set_new_object_bounds  : obj_id invalid \n");
    return;
  }
  tm_boundsreal_t b{tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                    tm_bounds_empty_max};
  bool seen = false;
  bm_for_children(f, obj_id, [&](INTEGER16 c) {
    tm_object_gene_rec_t* g = bm_obj(f, c);
    if (tm_gene_deleted(g)) return;
    seen = true;
    const tm_pointreal_t o = g->origin;
    b.xmin = std::min(b.xmin, g->bounds.xmin + o.x);
    b.ymin = std::min(b.ymin, g->bounds.ymin + o.y);
    b.xmax = std::max(b.xmax, g->bounds.xmax + o.x);
    b.ymax = std::max(b.ymax, g->bounds.ymax + o.y);
  });
  if (seen) bm_obj(f, obj_id)->bounds = b;
}

void bm_compute_set_new_comp_bounds(tm_file_index_t f, INTEGER16 comp, STATUS_T* st) {
  if (comp <= 0 || tm_object_deleted(f, comp, st)) return;
  auto one = [&](INTEGER16 id) {
    if (id > 0) bm_compute_set_new_object_bounds(f, id, st);
  };
  bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
    const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
    one(sp.body_propfam);
    one(sp.body_graphics);
    one(sp.body);
    one(sp.pinfam);
    one(s);
  });
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  one(c.body_propfam);
  one(c.body_graphics);
  one(c.body);
  if (bm_live(f, c.frame)) {
    one(c.frame_propfam);
    one(c.frame_graphics);
    one(c.frame);
  }
  one(c.pinfam);
  one(c.symfam);
  one(comp);
  const INTEGER16 fam = bm_obj(f, comp)->father;
  if (bm_in_range(f, fam)) {
    one(fam);
    const INTEGER16 top = bm_obj(f, fam)->father;
    if (bm_in_range(f, top)) one(top);
  }
}

// ---------------------------------------------------------------------------
// Selection primitives.

namespace {

void set_sel(tm_file_index_t f, INTEGER16 id, bool on) {
  if (bm_in_range(f, id)) tm_set_object_selected(f, id, on, &bm_status);
}

void child_sel(tm_file_index_t f, INTEGER16 id, bool on) {
  if (!bm_in_range(f, id)) return;
  if (on)
    tm_set_child_selected(f, id, &bm_status);
  else
    tm_set_child_unselected(f, id, &bm_status);
}

void child_del(tm_file_index_t f, INTEGER16 id) {
  if (bm_in_range(f, id)) tm_set_child_deleted(f, id, &bm_status);
}

void del(tm_file_index_t f, INTEGER16 id) {
  if (bm_in_range(f, id)) tm_set_object_deleted(f, id, true, &bm_status);
}

void symbol_sel(tm_file_index_t f, INTEGER16 s, bool on) {
  const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
  set_sel(f, s, on);
  child_sel(f, s, on);
  child_sel(f, sp.body, on);
  child_sel(f, sp.body_graphics, on);
  child_sel(f, sp.body_propfam, on);
  bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
    set_sel(f, p, on);
    child_sel(f, p, on);
  });
}

void component_sel(tm_file_index_t f, INTEGER16 comp, bool on) {
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  set_sel(f, comp, on);
  child_sel(f, comp, on);
  child_sel(f, c.body, on);
  child_sel(f, c.body_graphics, on);
  child_sel(f, c.body_propfam, on);
  bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
    child_sel(f, p, on);
    set_sel(f, p, on);
  });
  bm_for_live_symbols(f, comp, [&](INTEGER16 s) { symbol_sel(f, s, on); });
  if (bm_in_range(f, c.frame)) {
    child_sel(f, c.frame_graphics, on);
    child_sel(f, c.frame_propfam, on);
    set_sel(f, c.frame, on);
  }
}

}  // namespace

void bm_select_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  symbol_sel(f, s, true);
}

void bm_unselect_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  symbol_sel(f, s, false);
}

void bm_delete_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
  bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
    child_del(f, p);
    del(f, p);
  });
  child_del(f, sp.body_graphics);
  child_del(f, sp.body_propfam);
  child_del(f, sp.body);
  child_del(f, s);
  del(f, s);
}

void bm_select_component_prim(tm_file_index_t f, INTEGER16 comp) {
  component_sel(f, comp, true);
}

void bm_unselect_component_prim(tm_file_index_t f, INTEGER16 comp) {
  component_sel(f, comp, false);
}

void bm_delete_component_prim(tm_file_index_t f, INTEGER16 comp) {
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
    child_del(f, p);
    del(f, p);
  });
  bm_for_live_symbols(f, comp, [&](INTEGER16 s) { bm_delete_symbol_prim(f, s); });
  if (bm_in_range(f, c.frame)) {
    child_del(f, c.frame_graphics);
    child_del(f, c.frame_propfam);
    del(f, c.frame);
  }
  child_del(f, c.body_graphics);
  child_del(f, c.body_propfam);
  child_del(f, c.body);
  child_del(f, comp);
  del(f, comp);
}

void bm_find_pin_at_pt1(tm_file_index_t f, tm_pointreal_t pt1, INTEGER16* pin_id_found,
                        bool* pin_found) {
  *pin_id_found = 0;
  *pin_found = false;
  auto test = [&](INTEGER16 p) {
    if (*pin_found) return;
    const tm_pointreal_t o = bm_abs_origin(f, p);
    if (o.x == pt1.x && o.y == pt1.y) {
      *pin_id_found = p;
      *pin_found = true;
    }
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    if (*pin_found) return;
    bm_for_live_pins(f, comp, false, test);
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) { bm_for_live_pins(f, s, true, test); });
  });
}

char bm_area_kind(const tm_string_record_t& w) {
  if (w.len < 2) return 0;
  const char a = tm_upper_case(w.char_[0]);
  const char b = tm_upper_case(w.char_[1]);
  static constexpr const char* kinds[7] = {"AL", "SY", "BO", "PI", "FR", "PR", "FI"};
  for (int i = 0; i < 7; ++i)
    if (a == kinds[i][0] && b == kinds[i][1]) return static_cast<char>('1' + i);
  return 0;
}

namespace {

// One area walk: selection (sel true) or unselection.
struct area_walk {
  tm_file_index_t f;
  char kind;
  bool sel;
  bool taken = false;
  bool first_exit = false;  // kind FIrst has taken its unit
  bool offered = false;
  tm_pointreal_t best{0, 0};

  bool in_area(INTEGER16 id) {
    return bm_in_range(f, id) && tm_obj_intersect_pick_aperture(f, id, 0, &bm_status);
  }
  bool live(INTEGER16 id) { return bm_live(f, id); }
  void mark(INTEGER16 id) { set_sel(f, id, sel); }
  void children(INTEGER16 id) { child_sel(f, id, sel); }
  // A unit was taken; its origin is offered for the base point.
  bool took(INTEGER16 origin_of) {
    taken = true;
    if (sel && bm_in_range(f, origin_of)) {
      const tm_pointreal_t o = bm_abs_origin(f, origin_of);
      if (!offered || static_cast<int64_t>(o.x) + o.y < static_cast<int64_t>(best.x) + best.y) {
        best = o;
        offered = true;
        tm_vext.base_point = bm_snap(o);
      }
    }
    if (kind == '7') {
      first_exit = true;
      return true;
    }
    return false;
  }
  // The live children of `fam` that lie in the area.
  template <typename F>
  bool each_in_area(INTEGER16 fam, F fn) {
    bool stop = false;
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (stop || !live(c) || !in_area(c)) return;
      stop = fn(c);
    });
    return stop;
  }
  INTEGER16 first_in_area(INTEGER16 fam) {
    INTEGER16 found = 0;
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (found == 0 && live(c) && in_area(c)) found = c;
    });
    return found;
  }
  void live_children(INTEGER16 fam) {
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (live(c)) mark(c);
    });
  }

  // A pin of a component or a symbol. Returns true on the FIrst exit.
  bool pin(INTEGER16 p) {
    if (kind != '6' && in_area(p)) {
      mark(p);
      children(p);
      if (took(p)) return true;
    }
    if (bm_pext.smash_done) {
      return each_in_area(p, [&](INTEGER16 prop) {
        mark(prop);
        return took(prop);
      });
    }
    const INTEGER16 prop = first_in_area(p);
    if (prop != 0) {
      children(p);
      mark(p);
      if (took(prop)) return true;
    }
    return false;
  }

  // Returns true when the walk must end (FIrst).
  bool component(INTEGER16 comp) {
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    const bool body_kinds = kind == '1' || kind == '3' || kind == '6' || kind == '7';
    if (body_kinds) {
      if (kind != '6' && live(c.body_graphics)) {
        if (sel ? in_area(c.body_graphics) : first_in_area(c.body_graphics) != 0) {
          if (!bm_pext.smash_done) {
            if (sel)
              bm_select_component_prim(f, comp);
            else
              bm_unselect_component_prim(f, comp);
            if (took(c.body_graphics)) return true;
            return false;  // next component
          }
          if (each_in_area(c.body_graphics, [&](INTEGER16 prim) {
                mark(prim);
                return took(prim);
              }))
            return true;
        }
      }
      if (live(c.body_propfam) && (sel ? in_area(c.body_propfam) : true)) {
        if (bm_pext.smash_done) {
          if (each_in_area(c.body_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else {
          const INTEGER16 prop = first_in_area(c.body_propfam);
          if (prop != 0) {
            live_children(c.body_propfam);
            live_children(c.body_graphics);
            if (took(prop)) return true;
          }
        }
      }
    }
    if (kind == '1' || kind == '4' || kind == '6' || kind == '7') {
      bool stop = false;
      bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
        if (!stop) stop = pin(p);
      });
      if (stop) return true;
    }
    if (kind != '5') {
      bool stop = false;
      bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
        if (!stop) stop = symbol(s);
      });
      if (stop) return true;
    }
    if ((kind == '1' || kind == '5' || kind == '6' || kind == '7') && live(c.frame)) {
      bool graphics_taken = false;
      if (kind != '6' && live(c.frame_graphics) && (!sel || in_area(c.frame_graphics)) &&
          first_in_area(c.frame_graphics) != 0) {
        frame_whole(c, true);
        graphics_taken = true;
        if (took(c.frame_graphics)) return true;
      }
      if (live(c.frame_propfam) && (!sel || in_area(c.frame_propfam))) {
        if (bm_pext.smash_done) {
          if (each_in_area(c.frame_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else if (first_in_area(c.frame_propfam) != 0) {
          children(c.frame_propfam);
          mark(c.frame_propfam);
          if (!graphics_taken) frame_whole(c, false);
          if (took(c.frame_graphics)) return true;
        }
      }
    }
    return false;
  }

  void frame_whole(const bm_comp_parts& c, bool with_props) {
    mark(c.frame);
    if (with_props) {
      children(c.frame_propfam);
      if (!sel) mark(c.frame_propfam);
    }
    children(c.frame_graphics);
    mark(c.frame_graphics);
  }

  bool symbol(INTEGER16 s) {
    const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
    const bool body_kinds = kind == '1' || kind == '3' || kind == '6' || kind == '7';
    if (kind == '2') {
      // The whole symbol, when its body graphics lie in the area.
      if (live(sp.body_graphics) && first_in_area(sp.body_graphics) != 0) {
        if (sel)
          bm_select_symbol_prim(f, s);
        else
          bm_unselect_symbol_prim(f, s);
        if (took(sp.body_graphics)) return true;
      }
      return false;
    }
    bool graphics_taken = false;
    if (body_kinds) {
      if (kind != '6' && live(sp.body_graphics)) {
        if (sel && in_area(sp.body_graphics)) {
          if (!bm_pext.smash_done) {
            bm_select_symbol_prim(f, s);
            return took(sp.body_graphics);
          }
          children(sp.body_graphics);
          children(sp.body_propfam);
          graphics_taken = true;
          if (took(sp.body_graphics)) return true;
        } else if (!sel && first_in_area(sp.body_graphics) != 0) {
          children(sp.body_graphics);
          children(sp.body_propfam);
          graphics_taken = true;
          if (took(sp.body_graphics)) return true;
        }
      }
      if (live(sp.body_propfam) && (!sel || in_area(sp.body_propfam))) {
        if (bm_pext.smash_done) {
          if (each_in_area(sp.body_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else {
          const INTEGER16 prop = first_in_area(sp.body_propfam);
          if (prop != 0) {
            children(sp.body_propfam);
            if (!graphics_taken) children(sp.body_graphics);
            if (took(prop)) return true;
          }
        }
      }
    }
    if (kind == '1' || kind == '4' || kind == '6' || kind == '7') {
      bool stop = false;
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
        if (!stop) stop = pin(p);
      });
      if (stop) return true;
    }
    return false;
  }
};

void area_run(bool sel, char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
              bool* ok) {
  *ok = false;
  if (ftype < '1' || ftype > '7') return;
  const tm_pointreal_t center{static_cast<INTEGER32>((static_cast<int64_t>(p1.x) + p2.x) / 2),
                              static_cast<INTEGER32>((static_cast<int64_t>(p1.y) + p2.y) / 2)};
  const tm_pointreal_t size{
      static_cast<INTEGER32>(std::abs(static_cast<int64_t>(p1.x) - p2.x) / 2),
      static_cast<INTEGER32>(std::abs(static_cast<int64_t>(p1.y) - p2.y) / 2)};
  tm_pick_set_center(center, &bm_status);
  tm_pick_set_size(size, &bm_status);
  area_walk w{f, ftype, sel};
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    if (w.first_exit) return;
    w.component(comp);
  });
  *ok = w.taken;
}

}  // namespace

void bm_select_area(char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
                    bool* select_ok) {
  area_run(true, ftype, f, p1, p2, select_ok);
}

void bm_unselect_area(char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
                      bool* unselect_ok) {
  area_run(false, ftype, f, p1, p2, unselect_ok);
}
