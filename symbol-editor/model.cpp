// The symbol editor's model routines: the state records and their start
// values, the helpers the command handlers share (history lines, word
// counts, page words, points, objects), the skeleton of a new symbol and the
// opening steps of the edited one, and the bounds of components. Nothing
// here draws: drawing goes through the flavour hooks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brim6.h"
#include "tm_draw_check.h"
#include "tm_geometry.h"

// State shared by the whole editor: the Motif callbacks hand its ext_arg and top_var to the
// command interpreter. bm_init_edit_state sets only some of its fields and leaves those two alone.
bm_defref_var_rec_t bm_pext;
// Receives the status of toolkit calls made by helpers that have no status argument. Each such
// call reuses it and nothing here reads it back, so callers go by what the helper returns.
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
  for (const char* p = text; *p != '\0'; ++p) {
    // Bytes of 128 and more are kept: a UTF-8 name is used whole.
    const unsigned char u = static_cast<unsigned char>(*p);
    // One space replaces one control character, so the length does not change and a newline inside
    // a word cannot split the history line.
    const char c = (u < 32 || u == 127) ? ' ' : *p;
    whole += c;
    // The fixed record stops filling at tm_string_max_len while whole goes on growing. show()
    // prints from whole, so a long line is displayed uncut even though r holds only its beginning.
    if (r.len < tm_string_max_len) r.char_[r.len++] = c;
  }
  r.char_[r.len] = '\0';
  return *this;
}

bm_line& bm_line::add(const tm_string_record_t& text) {
  // A negative length counts as an empty text, and a length beyond the maximum is cut to it, so
  // the loop never reads past tm_string_max_len characters. Unlike the overload for C strings, a
  // zero byte does not end the text here: it becomes a space.
  const INTEGER32 n =
      text.len < 0 ? 0 : (text.len > tm_string_max_len ? tm_string_max_len : text.len);
  for (INTEGER32 i = 0; i < n; ++i) {
    const char c = text.char_[i];
    const unsigned char u = static_cast<unsigned char>(c);
    const char shown = (u < 32 || u == 127) ? ' ' : c;
    whole += shown;
    if (r.len < tm_string_max_len) r.char_[r.len++] = shown;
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

// The first argument counts words from 1, while kw is indexed from 0. With n = 4 and first = 2 the
// words added are kw[1], kw[2] and kw[3]. No word after the thirtieth is read, whatever n says.
bm_line& bm_line::words_from(INTEGER16 n, const bm_array_keyword_t kw, int first) {
  for (int i = first; i <= n && i <= 30; ++i) word(kw[i - 1]);
  return *this;
}

void bm_line::show() {
  tm_display_text(whole.data(), static_cast<INTEGER32>(whole.size()));
}

void bm_show(const char* text) {
  bm_line(text).show();
}

// Shows two history lines: the refused command rebuilt from its words, then the reason. It only
// reports; the caller must still give up the command.
void bm_refuse(const char* head, INTEGER16 n, const bm_array_keyword_t kw, int first,
               const char* reason) {
  bm_line(head).words_from(n, kw, first).show();
  bm_show(reason);
}

// The two counts are the form without and the form with optional words; a command with a single
// form can pass the same count twice. On false the refusal has already been shown, so the caller
// needs no message of its own.
bool bm_count_ok(INTEGER16 n, INTEGER16 a, INTEGER16 b, const char* head, bm_array_keyword_t kw,
                 int first) {
  if (n == a || n == b) return true;
  bm_refuse(head, n, kw, first, bm_nb_par_invalid);
  return false;
}

std::string bm_text(const tm_string_record_t& r) {
  // The lower limit matters as much as the upper one: a negative len cast straight to size_t would
  // become a huge count.
  return std::string(r.char_, static_cast<size_t>(std::max(0, std::min(r.len, 199))));
}

tm_string_record_t bm_record(const std::string& s) {
  tm_string_record_t r;
  tm_copy_string(s.c_str(), static_cast<INTEGER32>(std::min<size_t>(s.size(), 199)), &r);
  return r;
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
  // A null name or value skips its tests, so a command that has only one of the two can still use
  // this check. Lengths are tested before characters and the first failure returns, so one refusal
  // gives one reason.
  if (value != nullptr && value->len > tm_value_max_len) {
    bm_refuse(head, n, kw, first,
              "# !! Error : property value too long ( 95 characters at most ) ? ");
    return false;
  }
  // Name and value records hold printable ASCII: a name or value holding
  // another byte is refused whole.
  if (name != nullptr && !tm_string_is_printable_ascii(name)) {
    bm_refuse(head, n, kw, first,
              "# !! Error : property name holds a character that is not ASCII ? ");
    return false;
  }
  if (value != nullptr && !tm_string_is_printable_ascii(value)) {
    bm_refuse(head, n, kw, first,
              "# !! Error : property value holds a character that is not ASCII ? ");
    return false;
  }
  return true;
}

// Only the first letter counts, in either case: "edit", "E" and "extra" all give page 0. An empty
// word or another first letter gives -1, which callers must catch, because bm_page_file takes
// every page other than 0 as the context page.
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

tm_file_index_t bm_edit_file() {
  return bm_page_file(0);
}

void bm_set_page(int page) {
  tm_vext.numpage = page;
  // The Xlib flavour: the page's viewport becomes the one under the pointer.
  if (tm_vext.viewport_edit > 0)
    tm_vext.viewport_id = page == 0 ? tm_vext.viewport_edit : tm_vext.viewport_context;
  // Without drawing areas the page number and viewport are all there is to switch. Past this point
  // page is used as an array index, so it must be a valid page, never the -1 of bm_page_of_word.
  if (tm_vext.drawarea[0] == nullptr) return;
  tm_vext.curdrawarea = tm_vext.drawarea[page];
  // The edit page draws in pixmap 0. The context page uses 2 when it shows the file of
  // file_id_act, 3 when it shows that of file_id_views, and 1 otherwise; file_id_act is tested
  // first and wins if both match. With edit 1, context 3 and act 3 the choice is 2, but if the
  // edit file is also 3 it is 1.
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
  // The remainder keeps the number to one digit, which bounds the length of the line; a page
  // number of 12 would be shown as 2.
  snprintf(line, sizeof line,
           "# !! Error :you should Select(View) the Edit/Context Page before .... now numpage=%d",
           static_cast<int>(tm_vext.numpage % 10));
  bm_show(line);
  return false;
}

// Both words are converted even when the first fails, and a coordinate that cannot be read becomes
// 0. The point is therefore usable in either case, but only a true result means that both numbers
// came from the words.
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

namespace {

// The cursor point rounded to two decimals, as LINe and ARC take it.
tm_pointreal_t cursor_two_decimals() {
  // The rounding is done by writing each coordinate as text and reading it back. bm_line::real
  // writes with the same routine, so the point used agrees with the one a history line shows.
  tm_pointreal_t p = tm_vext.obj_pos;
  tm_string_record_t s;
  bool err = false;
  tm_real_to_string(p.x, &s);
  tm_string_to_real(&s, &p.x, &err);
  tm_real_to_string(p.y, &s);
  tm_string_to_real(&s, &p.y, &err);
  return p;
}

}  // namespace

// The short form has short_n words and takes the cursor; otherwise x and y are the two words after
// those. With short_n = 1, n = 1 uses the cursor and n = 3 reads kw[1] and kw[2]. Any other n also
// reads these two words, so the count must be checked beforehand. Snapping is applied even when
// reading failed, to a point with zeros in it.
bool bm_command_point(INTEGER16 n, bm_array_keyword_t kw, INTEGER16 short_n, bool snap, bool lines,
                      tm_pointreal_t* p) {
  bool ok = true;
  if (n == short_n) {
    *p = lines ? cursor_two_decimals() : tm_vext.obj_pos;
  } else {
    ok = bm_read_point(kw[short_n], kw[short_n + 1], p);
  }
  if (snap) *p = bm_snap(*p);
  return ok;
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

// A slot that is not open gives 0, so that loops from 1 to the maximum do nothing and bm_in_range
// refuses every id.
INTEGER16 bm_id_max(tm_file_index_t f) {
  if (f < 1 || f > tm_vext.num_file_open) return 0;
  return tm_header_id_max(f, &bm_status);
}

bool bm_in_range(tm_file_index_t f, INTEGER16 id) {
  return id >= 1 && id <= bm_id_max(f);
}

// The range test must stay first: it keeps an id of 0 or one beyond the file's last object from
// reaching the deletion lookup.
bool bm_live(tm_file_index_t f, INTEGER16 id) {
  return bm_in_range(f, id) && !tm_object_deleted(f, id, &bm_status);
}

// The object pointer is used without a test, here and in bm_is_property, so the caller must
// already know that the id is in range.
bool bm_selected(tm_file_index_t f, INTEGER16 id) {
  return (bm_obj(f, id)->status & tm_status_selected) != 0;
}

tm_pointreal_t bm_abs_origin(tm_file_index_t f, INTEGER16 id) {
  tm_pointreal_t p{0, 0};
  tm_object_abs_origin(f, id, 0, &p, &bm_status);
  return p;
}

bool bm_is_property(tm_file_index_t f, INTEGER16 id) {
  return bm_obj(f, id)->object_type == tm_type_property_2d;
}

tm_object_property_rec_t* bm_prop(tm_file_index_t f, INTEGER16 id) {
  tm_object_property_rec_t* p;
  tm_property_info_ptr(f, id, &p, &bm_status);
  return p;
}

INTEGER16 bm_make_object(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin) {
  INTEGER16 id = 0;
  tm_object_create(f, type, origin, &id, &bm_status);
  return id;
}

bm_comp_parts bm_parts_of_comp(tm_file_index_t f, INTEGER16 comp) {
  bm_comp_parts c;
  bm_inq_comp_child_id(f, comp, &c.body, &c.pinfam, &c.symfam, &c.frame, &bm_status);
  // The body's own children are asked for only when there is a body. Otherwise body_graphics and
  // body_propfam keep the values the record started with; the frame is treated the same way.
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
  // An edit_comp_id of 0, which bm_take_first_component stores when the symbol has no component,
  // fails this range test. A deleted component passes unless need_live is set.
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

// The property is created under the object open at the time and closed before returning, so
// successive calls make siblings rather than nested properties.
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

// The pin is returned still open, so that the caller can add properties to it; the caller must
// then close it, as bm_create_default_component does.
INTEGER16 bm_create_pin(tm_file_index_t f, tm_pointreal_t origin, STATUS_T* st) {
  const INTEGER16 pin = create(f, tm_type_pin, origin, st);
  INTEGER16 cid = 0;
  tm_pin(&cid, st);
  // The pin's constructor gives the pin its square but widens no father,
  // and its properties widen nothing above the pin.
  tm_widen_fathers(f, pin, st);
  return pin;
}

// A component with its default body and pin, under the open component family
// (the new symbol's and CREate COMponent's).
INTEGER16 bm_create_default_component(tm_file_index_t f, tm_pointreal_t origin, INTEGER32 height,
                                      bool pintype_visible, bool upper_names, STATUS_T* st) {
  // New objects go under the one still open, so the order of creates and closes is what builds the
  // tree: an empty symbol family, a pin family with one pin and its two properties, then a body
  // holding a property family and a graphics object with one line. Moving a close would hang the
  // objects after it under another father.
  INTEGER16 cid = 0;
  const INTEGER16 comp = create(f, tm_type_component, origin, st);
  tm_component(&cid, st);
  const INTEGER16 sf = create(f, tm_type_symbol_family, {0, 0}, st);
  tm_symbol_family(&cid, st);
  tm_object_close(f, sf, st);
  const INTEGER16 pf = create(f, tm_type_pin_family, {0, 0}, st);
  tm_pin_family(&cid, st);
  const INTEGER16 pin = bm_create_pin(f, {0, 0}, st);
  // upper_names changes only the names of the two pin properties; their values, and the name of
  // the body's "inst" property, stay in lower case.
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
  // The grid runs from {0, 0} to {800000, 600000}, so the default component created above at
  // {300000, 300000} lies within it. The quotient 800000 / 20 is 40000, a twentieth of the width,
  // and must be changed along with it.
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
    // The chain of symbols is followed through ids read from the file. Without repeats it can hold
    // at most hi symbols, so the guard ends a chain that loops back on itself, and the range test
    // ends it at 0 or at an id outside the file.
    for (int guard = 0; s >= 1 && s <= hi && guard <= hi; ++guard) {
      const bm_symbol_parts sp = bm_parts_of_symbol(slot, s);
      // Carries the fixed flag from a property's own record to its object. It looks only at direct
      // children of the holder that are properties, and it sets the mark without ever clearing it.
      auto mark_fixed = [&](INTEGER16 holder) {
        bm_for_children(slot, holder, [&](INTEGER16 pr) {
          if (bm_obj(slot, pr)->object_type != tm_type_property_2d) return;
          tm_object_property_rec_t* p;
          tm_property_info_ptr(slot, pr, &p, &bm_status);
          if (p->fixed) tm_set_object_fixed(slot, pr, true, &bm_status);
        });
      };
      mark_fixed(sp.body_propfam);
      // Here each child of the pin family becomes the holder in turn, which reaches the properties
      // lying one level deeper, under the pins.
      bm_for_children(slot, sp.pinfam, mark_fixed);
      bm_inq_next_symbol_id(slot, &s, &bm_status);
    }
  });
}

void bm_init_edit_state() {
  bm_pext.pick_aperture = {10, 10};
  bm_pext.mark_rect_done = false;
  bm_pext.owner_prop = 1;
  bm_pext.smash_done = false;
  bm_pext.view_symb_done = false;
  bm_pext.search_done = false;
  // Texts are emptied through their length alone; the old characters stay in the record, so
  // readers must go by len.
  bm_pext.search_path.len = 0;
  bm_pext.act_file_path.len = 0;
  bm_pext.act_prop_name.len = 0;
  bm_pext.act_prop_value.len = 0;
  bm_pext.act_prop_exist = false;
  bm_pext.act_prop_type = 0;
  bm_pext.act_symb_id = 0;
  bm_pext.act_symb_done = false;
  bm_pext.save_to_do = false;
  bm_pext.object_cur_origin = {512, 290};
  bm_pext.cur_line_width = 1;
  bm_pext.cur_prop_height = 2000;
}

void bm_check_loaded_geometry(tm_file_index_t slot, STATUS_T* st) {
  // The counter and limit are int rather than INTEGER16: if the last id were 32767, a 16-bit
  // counter could never pass it and the loop would not end.
  const int hi = bm_id_max(slot);
  for (int id = 1; id <= hi; ++id) {
    if (tm_object_abs_fits(slot, static_cast<INTEGER16>(id), 0, st)) continue;
    const std::string path = bm_text(tm_vext.filear[slot - 1].file_pathname);
    printf(
        "?? brim : \"%s\" : object %d lies beyond the coordinate range : the symbol is not "
        "read \n",
        path.c_str(), id);
    // Flushed before the status is set, so that the message is already out should setting the
    // status end the program.
    fflush(stdout);
    tm_debug(" !! error : \"%s\" : object %d : absolute origin or bounds beyond 32 bits \n",
             path.c_str(), id);
    tm_set_status(tm_code_file_data_invalid, st);
  }
}

namespace {

// A symbol file whose main object holds no component family (the stub
// symbols that only give a netlister a version to name are such files) is
// edited as a symbol without a component: it gets an empty family under its
// main object, in memory; only a save writes it, as a new version.
void add_missing_comp_family(tm_file_index_t slot, INTEGER16 primary, STATUS_T* st) {
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(slot, &fam, &comp, st);
  // A family that exists but is empty has a nonzero id and is left alone. The range test on
  // primary comes before bm_obj because the id is read from the file header.
  if (fam != 0 || primary > bm_id_max(slot) || bm_obj(slot, primary)->object_type != tm_type_main)
    return;
  tm_debug(
      " : bm_prepare_edit_symbol : \"%s\" holds no component family : an empty one is "
      "added \n",
      bm_text(tm_vext.filear[slot - 1].file_pathname).c_str());
  // The main object is already complete in the file, so it is reopened first: only then does the
  // new family become its child. Both are closed again, the inner one first.
  tm_file_select(slot, st);
  INTEGER16 type = 0, cid = 0;
  tm_object_open(slot, primary, &type, st);
  const INTEGER16 cf = create(slot, tm_type_component_family, {0, 0}, st);
  tm_component_family(&cid, st);
  tm_object_close(slot, cf, st);
  tm_object_close(slot, primary, st);
  tm_check(st);
}

}  // namespace

void bm_prepare_edit_symbol(tm_file_index_t slot, STATUS_T* st) {
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, st);
  if (primary == 0 && bm_id_max(slot) > 0) {
    // A file that holds objects but names no main object is a damaged
    // symbol, not a directory without one: a new skeleton would hide its
    // objects and be saved as the next version.
    tm_count_add(&tm_vext.num_errors);
    tm_debug(" bm_prepare_edit_symbol : %d objects and no primary object \n", bm_id_max(slot));
    tm_say_design_unusable(slot, "its header names no primary object");
    tm_set_status(tm_code_invalid_string, st);
  }
  if (primary == 0) {
    // The skeleton is built in the file of tm_vext.file_id_edit, not in slot, so for a new symbol
    // the two must already be the same.
    bm_setup_new_apfile(st);
  } else {
    // Both checks come before the two steps that change the symbol, so that the added family and
    // the fixed marks are applied to objects whose coordinates and structure have been examined.
    bm_check_loaded_geometry(slot, st);
    // The symbol read is checked whole as the pages and the commands will
    // walk it, so that a damaged one ends the program here, not at a later
    // command.
    tm_file_check_at_start(slot, tm_check_symbol_drawable);
    add_missing_comp_family(slot, primary, st);
    bm_set_fixed_bits(slot);
  }
}

void bm_take_first_component(tm_file_index_t slot) {
  INTEGER16 comp = 0, fam = 0;
  bm_inq_first_comp_id(slot, &fam, &comp, &bm_status);
  if (comp < 1 || comp > bm_id_max(slot)) {
    tm_vext.edit_comp_id = 0;
    bm_pext.object_cur_origin = {100000, 100000};
  } else {
    tm_vext.edit_comp_id = comp;
    tm_inq_object_origin(slot, comp, &bm_pext.object_cur_origin);
  }
  // The cursor starts on the component's origin, so a command given without coordinates before the
  // pointer has moved acts there.
  tm_vext.obj_pos = bm_pext.object_cur_origin;
  tm_inq_snap_state(slot, &tm_iext.snap_state, &bm_status);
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
  // The box starts inverted, with its minimum above its maximum, so the first child with a real
  // box replaces all four sides.
  tm_boundsreal_t b{tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                    tm_bounds_empty_max};
  bool seen = false;
  bm_for_children(f, obj_id, [&](INTEGER16 c) {
    tm_object_gene_rec_t* g = bm_obj(f, c);
    if (tm_gene_deleted(g)) return;
    // Set before the empty-box test on purpose of the result below: an object whose live children
    // all have empty boxes receives the empty box, while one with no live child at all keeps the
    // bounds it had.
    seen = true;
    // A child's empty box (a holder without live children) adds nothing.
    if (g->bounds.xmin > g->bounds.xmax || g->bounds.ymin > g->bounds.ymax) return;
    // A child's bounds are relative to its own origin, so the origin is added to bring them into
    // the father's coordinates. A child at x = 10000 with bounds from -500 to 2000 covers 9500 to
    // 12000 in its father.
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
  // Parts that a component lacks have no positive id; they are skipped here, which also avoids the
  // error trace that the bounds routine writes for such an id.
  auto one = [&](INTEGER16 id) {
    if (id > 0) bm_compute_set_new_object_bounds(f, id, st);
  };
  // Each box is computed from the stored boxes of the children, so the work goes from the inside
  // out: symbols before the symbol family, property family and graphics before their body, the
  // component last. Pins are not recomputed, so a pin whose contents changed must have its own box
  // set before this call.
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
  bm_compute_set_comp_fathers_bounds(f, comp, st);
}

// The family must come before its father, whose box is built from the family's new one. The walk
// stops quietly at the first father id outside the file, and goes no higher than these two levels.
void bm_compute_set_comp_fathers_bounds(tm_file_index_t f, INTEGER16 comp, STATUS_T* st) {
  if (!bm_in_range(f, comp)) return;
  const INTEGER16 fam = bm_obj(f, comp)->father;
  if (!bm_in_range(f, fam)) return;
  bm_compute_set_new_object_bounds(f, fam, st);
  const INTEGER16 top = bm_obj(f, fam)->father;
  if (bm_in_range(f, top)) bm_compute_set_new_object_bounds(f, top, st);
}
