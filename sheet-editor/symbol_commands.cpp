// Symbols on a sheet: ACTivate SYMbol and the active symbol, SEArch,
// CHAnge SYMbol SEArch_path, SHOw LINk, INStantiate SYMbol, REPlace and
// UPDate.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "objects.h"
#include "symbols.h"
#include "kolv5.h"
#include "nets.h"
#include "tm_draw_check.h"
#include "tm_geometry.h"

namespace {

using kv_objects::at;
using kv_objects::gene;
using kv_objects::in_range;

tm_file_index_t edit_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
}

// The slot number means something only while tm_vext.file_id_act is at least 1. Callers test that,
// or call load_symbol_file successfully, before they use the result.
tm_file_index_t act_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_act);
}

// The id goes straight to at(), so it must already be known to lie in the file. Loops test
// in_range or the header's highest id first and call this second.
bool deleted(tm_file_index_t f, INTEGER16 id) {
  return tm_gene_deleted(at(f, id));
}

template <typename R>
R* as(gene* g) {
  // Nothing is checked here: the caller has to know the object's type before reading fields
  // through the result. family_has, for one, tests object_type before it calls prop_rec.
  return reinterpret_cast<R*>(g);
}

tm_object_property_rec_t* prop_rec(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_property_rec_t>(at(f, id));
}

// Appends text, cut so that the record never holds more than it may.
void append(tm_string_record_t* line, const char* text, int len) {
  // Text that does not fit is dropped without a report. A caller for whom a cut text would be
  // wrong, such as one building a symbol reference, must measure the length beforehand.
  for (int i = 0; i < len && line->len < tm_string_max_len; ++i) line->char_[line->len++] = text[i];
  // The terminator goes to index len, which can equal tm_string_max_len after a cut, so the
  // character array needs one place more than the limit.
  line->char_[line->len] = '\0';
}

void append(tm_string_record_t* line, const char* text) {
  append(line, text, static_cast<int>(strlen(text)));
}

void append(tm_string_record_t* line, const tm_string_record_t& r) {
  append(line, r.char_, r.len);
}

// Leaves a blank after the number, so several values and words can be appended one after another
// to form an echo line.
void append_real(tm_string_record_t* line, INTEGER32 v) {
  tm_string_record_t num;
  tm_real_to_string(v, &num);
  append(line, num);
  append(line, " ");
}

constexpr const char* kReferenceTooLong =
    "# !! Error : symbol reference longer than 199 characters ? ";

// The reference of the activated component as INStantiate SYMbol stores it:
// the data path, followed by the property that chose the component when one
// did, so that two components of one symbol file never share a sheet symbol.
tm_string_record_t activated_reference(bool* too_long = nullptr) {
  // Starts from a copy of the stored path, so the appends below do not lengthen act_file_path from
  // one call to the next.
  tm_string_record_t ref = kv_pext.act_file_path;
  // The length is tested before the appends, since they would cut silently. The 3 counts the
  // blanks around the name and after the value: a path of 190, a name of 4 and a value of 5 need
  // 190 + 3 + 4 + 5 = 202 characters, above the 199 the message gives. Without a property the path
  // alone already fits its record.
  if (too_long != nullptr)
    *too_long =
        kv_pext.act_prop_exist &&
        ref.len + 3 + kv_pext.act_prop_name.len + kv_pext.act_prop_value.len > tm_string_max_len;
  if (kv_pext.act_prop_exist) {
    append(&ref, " ");
    append(&ref, kv_pext.act_prop_name.char_, kv_pext.act_prop_name.len);
    append(&ref, " ");
    append(&ref, kv_pext.act_prop_value.char_, kv_pext.act_prop_value.len);
    append(&ref, " ");
  }
  return ref;
}

void show(const tm_string_record_t& line) {
  // tm_display_list takes a pointer to a non-const record, so it is handed a copy and the caller's
  // line stays const.
  tm_string_record_t copy = line;
  tm_display_list(&copy);
}

void show_quoted(const char* head, const tm_string_record_t& text) {
  tm_interp_show_quoted(head, text.char_, text.len);
}

void redraw_current_page() {
  kv_update_current_page();
}

// Forgets the activation, so INStantiate and REPlace refuse until a symbol is activated again.
// keep_path is true where a symbol file was loaded but held no matching component, and false where
// the command was refused before loading. The remembered picture area is left as it is.
void reset_active(bool keep_path) {
  kv_pext.act_symb_done = false;
  kv_pext.act_prop_name.len = 0;
  kv_pext.act_prop_value.len = 0;
  kv_pext.act_prop_exist = false;
  kv_pext.act_prop_type = 7;
  kv_pext.act_symb_id = 0;
  if (!keep_path) kv_pext.act_file_path.len = 0;
}

// The result stays 0 when the call sets nothing, and callers treat 0 or less as a file without a
// primary object.
INTEGER16 primary_of(tm_file_index_t f) {
  INTEGER16 p = 0;
  tm_file_inq_primary_object(f, &p, status);
  return p;
}

// What a symbol read into the symbol-file slot must be to be drawn; a file
// without primary object is the commands' own refusal ("No Symbol
// Available"), which leaves the context page drawable.
void check_symbol_file(tm_file_index_t f) {
  // A file without a primary object passes this check, so load_symbol_file can answer ok for it.
  // Each command must therefore test primary_of itself before drawing or searching the slot.
  if (primary_of(f) > 0) tm_check_symbol_drawable(f);
}

// Loads the current symbol version of `dir` into the symbol-file slot: the
// first load takes a slot, later loads reuse it. Answers why not when the
// slot cannot be had, the first load could not read the symbol, or a later
// load finds no link file or cannot read the symbol, or the symbol read
// cannot be drawn (the slot then keeps the symbol it held). A symbol that
// cannot be read or drawn has been named and counted by the toolkit; the
// session goes on.
enum class Load { ok, no_slot, not_read, no_link };

// Called by both ACTivate SYMbol and UPDate, which share one slot: a load by either replaces the
// symbol the other had there. After ok, act_file() gives the file just read.
Load load_symbol_file(const tm_string_record_t& dir) {
  tm_string_record_t type;
  tm_copy_const("symbol", &type);
  // Below 1 means that no symbol file has a slot yet. Only this branch can answer no_slot or
  // not_read; once a slot is held, any failure comes back as no_link.
  if (tm_vext.file_id_act < 1) {
    // Every slot is in use: the command is refused and the sheet stays
    // editable and savable.
    if (tm_vext.num_file_open >= tm_max_file_slots) return Load::no_slot;
    tm_file_index_t fi = 0;
    if (!tm_file_open_on_demand(&dir, &type, &fi, check_symbol_file)) return Load::not_read;
    // The slot number is recorded only after the open succeeded, so a failed first load leaves
    // file_id_act below 1 and the next attempt takes this branch again.
    tm_vext.file_id_act = fi;
    return Load::ok;
  }
  bool found = false;
  // Both results must hold: the reopen itself has to succeed and a link file must have been found.
  // Either failure gives no_link.
  return tm_file_reopen_on_demand(act_file(), &dir, &type, &found, check_symbol_file) && found
             ? Load::ok
             : Load::no_link;
}

// The first live property of a property family with this name and value.
bool family_has(tm_file_index_t f, INTEGER16 fam, const tm_string_record_t& name,
                const tm_string_record_t& value) {
  if (!in_range(f, fam)) return false;
  const INTEGER16 n = tm_header_id_max(f, status);
  // The children form a chain through `following`, which ends at an id outside 1..n. The highest
  // id is read once, as nothing is created during the walk.
  for (INTEGER16 c = at(f, fam)->child1; c >= 1 && c <= n; c = at(f, c)->following) {
    // Deleted objects stay linked in the chain, so they are passed over instead of ending the
    // walk.
    if (deleted(f, c) || at(f, c)->object_type != tm_type_property_2d) continue;
    auto* p = prop_rec(f, c);
    if (tm_name_iden_string(&p->name, &name) && tm_value_iden_string(&p->nvalue, &value))
      return true;
  }
  return false;
}

// Filled in by find_component only when it returns true. On false the component stays 0 and the
// points stay at the origin, so they must not be used for drawing.
struct CompMatch {
  INTEGER16 comp = 0;
  tm_pointreal_t p1 = {0, 0}, p2 = {0, 0};  // the rectangle to show
};

// The absolute rectangle of an object, optionally widened.
void object_rect(tm_file_index_t f, INTEGER16 id, INTEGER32 margin, CompMatch* m) {
  // Bounds are relative to the object's origin, so the absolute origin is added. With an origin x
  // of 50000, bounds from -2000 to 3000 and a margin of 10000, the rectangle runs from 38000 to
  // 63000.
  tm_pointreal_t o;
  tm_object_abs_origin(f, id, 0, &o, status);
  const tm_boundsreal_t& b = at(f, id)->bounds;
  m->p1 = {o.x + b.xmin - margin, o.y + b.ymin - margin};
  m->p2 = {o.x + b.xmax + margin, o.y + b.ymax + margin};
}

// The first component (in component order) carrying the property name =
// value: in its frame's properties, then in each of its symbols' bodies,
// then in its own body.
bool find_component(tm_file_index_t f, const tm_string_record_t& name,
                    const tm_string_record_t& value, CompMatch* m) {
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(f, &fam, &comp, status);
  while (in_range(f, comp)) {
    if (!deleted(f, comp)) {
      INTEGER16 body = 0, pins = 0, symbfam = 0, frame = 0;
      bm_inq_comp_child_id(f, comp, &body, &pins, &symbfam, &frame, status);
      INTEGER16 g = 0, pf = 0;
      // A match on the frame's own properties shows exactly the frame, without a margin. Matches
      // found further down are widened by 10000 on each side.
      if (frame > 0) {
        bm_inq_graphics_property_id(f, frame, &g, &pf, status);
        if (family_has(f, pf, name, value)) {
          m->comp = comp;
          object_rect(f, frame, 0, m);
          return true;
        }
      }
      bool hit = false;
      INTEGER16 sy = 0;
      bm_inq_first_symbol_id(f, comp, &sy, status);
      // sy moves on only while there is no hit, so the first matching symbol body ends the walk.
      while (!hit && in_range(f, sy)) {
        if (!deleted(f, sy)) {
          INTEGER16 sbody = 0, spins = 0;
          bm_inq_symbol_child_id(f, sy, &sbody, &spins, status);
          if (sbody > 0) {
            bm_inq_graphics_property_id(f, sbody, &g, &pf, status);
            hit = family_has(f, pf, name, value);
          }
        }
        if (!hit) bm_inq_next_symbol_id(f, &sy, status);
      }
      if (!hit && body > 0) {
        bm_inq_graphics_property_id(f, body, &g, &pf, status);
        hit = family_has(f, pf, name, value);
      }
      if (hit) {
        m->comp = comp;
        // The rectangle covers the frame when the component has one, otherwise the component
        // itself, even when the property was found in one of its symbols.
        object_rect(f, frame > 0 ? frame : comp, 10000, m);
        return true;
      }
    }
    bm_inq_next_comp_id(f, &comp, status);
  }
  return false;
}

void set_from_slot_path() {
  // Slot numbers start at 1 while filear is indexed from 0: slot 3 is filear[2]. The slot must
  // therefore hold a file when this runs. The stored path is the one the slot reports, not the
  // words the user typed.
  kv_pext.act_file_path = tm_vext.filear[tm_vext.file_id_act - 1].file_pathname;
}

// Copies without a length check, so the caller must first make sure that the text is no longer
// than tm_name_max_len. kv_activate_symbol_cmd and kv_update_cmd both refuse longer names before
// they get here.
void copy_name(const tm_string_record_t& w, tm_name_record_t* r) {
  r->len = w.len;
  memcpy(r->char_, w.char_, static_cast<size_t>(w.len));
}

// The same precondition as copy_name, with tm_value_max_len as the limit.
void copy_value(const tm_string_record_t& w, tm_value_record_t* r) {
  r->len = w.len;
  memcpy(r->char_, w.char_, static_cast<size_t>(w.len));
}

// The whole symbol in the symbol-file slot `fa` becomes the active one, with
// no property chosen and no area shown.
void activate_whole_symbol(tm_file_index_t fa) {
  kv_pext.disp_pic_area = false;
  kv_pext.pt_pic_area1 = {0, 0};
  kv_pext.pt_pic_area2 = {0, 0};
  kv_pext.act_symb_done = true;
  set_from_slot_path();
  kv_pext.act_prop_name.len = 0;
  kv_pext.act_prop_value.len = 0;
  kv_pext.act_prop_exist = false;
  kv_pext.act_prop_type = 7;
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(fa, &fam, &comp, status);
  // When the file has no component, the id lies outside the file's range, and INStantiate and
  // REPlace then refuse through their in_range test.
  kv_pext.act_symb_id = comp;
}

// The component found by a property name and value becomes the active one.
void activate_matched(const tm_string_record_t& name, const tm_string_record_t& value,
                      const CompMatch& m) {
  kv_pext.act_symb_done = true;
  set_from_slot_path();
  copy_name(name, &kv_pext.act_prop_name);
  copy_value(value, &kv_pext.act_prop_value);
  kv_pext.act_prop_exist = true;
  kv_pext.act_prop_type = 7;
  kv_pext.act_symb_id = m.comp;
}

// The area of the matched component is remembered for the views that show
// the symbol again.
void remember_area(const CompMatch& m) {
  kv_pext.disp_pic_area = true;
  kv_pext.pt_pic_area1 = m.p1;
  kv_pext.pt_pic_area2 = m.p2;
}

// Draws part of the symbol file on the CONTEXT page without changing the
// current page.
struct ContextPage {
  INTEGER16 numpage;
  bool display_on;
  ContextPage() : numpage(tm_vext.numpage), display_on(tm_vext.display_on) {
    // Display is switched off only when another page was current. If page 1 is already the current
    // one, both values stay as they are and the drawing is displayed as usual.
    if (tm_vext.numpage != 1) {
      tm_vext.numpage = 1;
      tm_vext.display_on = false;
    }
  }
  ~ContextPage() {
    tm_vext.numpage = numpage;
    tm_vext.display_on = display_on;
  }
};

// The symbol-file slot was read again and holds no symbol now. When the
// context page showed that slot, nothing of what it showed is left to draw
// (a redraw of a file without primary object ends on the fatal path): the
// context page shows the edited sheet again, as POP would.
void context_leaves_empty_symbol_file() {
  // Nothing has to change when there is no symbol slot or when the context page shows another
  // file, because the emptied slot is then not on view.
  if (tm_vext.file_id_act < 1 || tm_vext.file_id_context != tm_vext.file_id_act) return;
  tm_vext.file_id_context = tm_vext.file_id_edit;
  tm_iext.file_id_cur = tm_vext.file_id_edit;
  // A context page on show takes the picture store of the file it now shows.
  if (tm_vext.numpage == 1) kv_set_page(1);
  ContextPage page;
  kv_display_picture_all(tm_vext.file_id_edit);
}

}  // namespace

// ---------------------------------------------------------------------------
// ACTivate SYMbol.

void kv_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  // The count includes the two command words, so 3 means a symbol alone and 5 adds a property name
  // and value in keyword[3] and keyword[4].
  const INTEGER16 n = *nkeyword;
  if (n != 3 && n != 5) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_string_record_t dir = {};
  // An active search path is put in front of the typed name: with "/lib" set, "nand" becomes
  // "/lib/nand". Without one the name is used as typed.
  if (kv_pext.search_done) {
    append(&dir, kv_pext.search_path);
    append(&dir, "/");
  }
  append(&dir, keyword[2]);
  const bool property = n == 5;
  // A name or value longer than a property can hold matches nothing.
  if (property && (keyword[3].len > tm_name_max_len || keyword[4].len > tm_value_max_len)) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : property with value is not Available ? ");
    reset_active(false);
    return;
  }
  const Load load = load_symbol_file(dir);
  if (load == Load::no_slot) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : no file slot left for the symbol, SAVe the sheet ? ");
    // The earlier activation is given up as well, so a later INStantiate cannot place the previous
    // symbol after this refusal.
    kv_pext.act_symb_done = false;
    return;
  }
  if (load == Load::no_link || load == Load::not_read) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    show_quoted("# !! Error : Component not found ? : ", dir);
    kv_pext.act_symb_done = false;
    return;
  }
  const tm_file_index_t fa = act_file();
  if (primary_of(fa) <= 0) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    show_quoted("# !! Error : No Symbol Available ? : ", dir);
    kv_pext.act_symb_done = false;
    // The slot has already been read again at this point. If the context page shows it, the page
    // must move to the edited sheet, as a file without a primary object cannot be redrawn.
    context_leaves_empty_symbol_file();
    return;
  }
  // Held until the function returns, so the current page comes back after the drawing and equally
  // after the property refusals below.
  ContextPage page;
  tm_undo_define_new_step();
  if (!property) {
    tm_vext.file_id_context = tm_vext.file_id_act;
    // A symbol file is drawn by the toolkit's drawer, not the sheet's.
    tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
    tm_interp_echo(" ACTivate SYMbol ", n, keyword, 2);
    activate_whole_symbol(fa);
    return;
  }
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(fa, &fam, &comp, status);
  if (!in_range(fa, comp)) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : No Symbol Available ? ");
    // The path is kept because the file was loaded, but the component id and property are cleared
    // so that nothing can be placed from it.
    reset_active(true);
    return;
  }
  CompMatch m;
  if (!find_component(fa, keyword[3], keyword[4], &m)) {
    tm_interp_echo("# ACTivate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : property with value is not Available ? ");
    reset_active(true);
    return;
  }
  activate_matched(keyword[3], keyword[4], m);
  tm_interp_echo(" ACTivate SYMbol ", n, keyword, 2);
  tm_vext.file_id_context = tm_vext.file_id_act;
  // The toolkit's drawer: a symbol file is not drawn as a sheet.
  tm_display_picture_area(static_cast<uint8_t>(tm_vext.file_id_act), m.p1, m.p2);
  remember_area(m);
}

// ---------------------------------------------------------------------------
// SEArch and CHAnge SYMbol SEArch_path.

void kv_search_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2) {
    tm_interp_echo("# SEArch ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // A single "/" switches the search path off. Any other word replaces the former path as it
  // stands; it is not checked here, so a wrong directory shows up only when a symbol is loaded
  // through it.
  if (keyword[1].len == 1 && keyword[1].char_[0] == '/') {
    kv_pext.search_done = false;
    kv_pext.search_path = {};
  } else {
    kv_pext.search_done = true;
    kv_pext.search_path = keyword[1];
  }
  tm_interp_echo(" SEArch ", *nkeyword, keyword, 1);
}

namespace {

void clear_picked(tm_file_index_t f) {
  const INTEGER16 n = tm_header_id_max(f, status);
  // The test id >= 1 looks redundant but ends the loop when n is the largest value an INTEGER16
  // can hold: the increment then wraps to a negative number, which would still satisfy id <= n.
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) tm_set_object_picked(f, id, false, status);
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  bool s = false;
  tm_inq_object_selected(f, id, &s, status);
  return s;
}

bool picked(tm_file_index_t f, INTEGER16 id) {
  bool s = false;
  tm_inq_object_picked(f, id, &s, status);
  return s;
}

// Whether an instance is selected or has a live selected body property.
bool instance_chosen(tm_file_index_t f, INTEGER16 inst) {
  if (selected(f, inst)) return true;
  INTEGER16 bpf = 0, pins = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pins, status);
  const INTEGER16 n = tm_header_id_max(f, status);
  for (INTEGER16 c = bpf > 0 ? at(f, bpf)->child1 : 0; c >= 1 && c <= n; c = at(f, c)->following)
    if (!deleted(f, c) && selected(f, c)) return true;
  return false;
}

// Splits a symbol reference into data path, selector name and value.
int split_reference(const tm_string_record_t& ref, tm_string_record_t words[3]) {
  const tm_char_set_t sep = tm_char_set_of(" ,");
  INTEGER16 pos = 1;
  int k = 0;
  for (; k < 3; ++k) {
    words[k] = {};
    if (pos > ref.len) break;
    tm_rd_string_t(&ref, &sep, &words[k], &pos);
    if (words[k].len == 0) break;
  }
  return k;
}

}  // namespace

// Moves the symbols of the chosen instances from the current search path to another directory by
// rewriting their stored references. No symbol is loaded and the search path itself stays
// unchanged, so the drawn shapes remain those of the old symbols.
void kv_change_symb_search_path_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 4) {
    tm_interp_echo("# CHAnge SYMbol SEArch_path ", *nkeyword, keyword, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  if (!kv_pext.search_done) {
    tm_interp_echo("# CHAnge SYMbol SEArch_path ", *nkeyword, keyword, 3);
    tm_interp_show("# You should define a SEArch_path BEFORE !! ");
    return;
  }
  const tm_string_record_t old_prefix = kv_pext.search_path;
  const tm_string_record_t& new_dir = keyword[3];
  const tm_file_index_t f = edit_file();
  tm_undo_define_new_step();
  // The picked flag serves as a "visited" mark on symbols in this command. It is cleared first
  // because marks left from other work would make symbols be skipped, and cleared again at the
  // end.
  clear_picked(f);
  bool done = false;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(f, inst); inst = at(f, inst)->following) {
    if (deleted(f, inst) || !instance_chosen(f, inst)) continue;
    const INTEGER16 sy = reinterpret_cast<tm_object_instance_rec_t*>(at(f, inst))->symbol;
    // Several instances can share one symbol, and the change is made on the symbol. The mark makes
    // sure that each is rewritten once, however many of its instances are chosen.
    if (!in_range(f, sy) || deleted(f, sy) || picked(f, sy)) continue;
    tm_set_object_picked(f, sy, true, status);
    auto* sr = reinterpret_cast<tm_object_symbol_rec_t*>(at(f, sy));
    tm_string_record_t words[3];
    const int nw = split_reference(sr->path, words);
    tm_string_record_t sdir, type;
    INTEGER16 version = 0;
    bool err = false;
    tm_get_path_n0version(&words[0], &sdir, &type, &version, &err);
    if (err) {
      tm_debug(" KV_CHANGE_SYMB_SEARCH_PATH_CMD : reference without version : S_%d\n", sy);
      tm_set_status(tm_code_file_data_invalid, status);
    }
    // Cuts the symbol's directory at its last slash. For "/old/nand" the slash is at index 4,
    // giving "/old" and "nand". Without a slash the index stays -1, so the prefix is empty and the
    // name is the whole text.
    int slash = -1;
    for (int i = 0; i < sdir.len; ++i)
      if (sdir.char_[i] == '/') slash = i;
    tm_string_record_t found_in = {}, name = {};
    if (slash >= 0) append(&found_in, sdir.char_, slash);
    append(&name, sdir.char_ + slash + 1, sdir.len - slash - 1);
    // Only symbols stored directly under the active search path are moved. The comparison is on
    // the full prefix, so "/old/sub/nand" is left alone when the search path is "/old".
    if (!tm_string_iden_string(&found_in, &old_prefix)) continue;
    // Type and version are carried over unchanged: "/old/nand/symbol.tm_3" with the new directory
    // "/new" becomes "/new/nand/symbol.tm_3".
    tm_string_record_t ref = {};
    append(&ref, new_dir);
    append(&ref, "/");
    append(&ref, name);
    append(&ref, "/");
    append(&ref, type);
    append(&ref, ".tm_");
    tm_string_record_t num;
    tm_int16_to_string(version, &num);
    append(&ref, num);
    // The selector is put back after the path, so the reference goes on naming the same component
    // of the symbol file.
    if (nw >= 2) {
      append(&ref, " ");
      append(&ref, words[1]);
      append(&ref, " ");
      append(&ref, words[2]);
    }
    tm_string_record_t ldir;
    bool link_found = false, link_ok = false;
    tm_check_tm_link(&ref, &ldir, &link_found, &link_ok);
    char id[24];
    // A link that exists but is out of date is still accepted, with a warning, because UPDate can
    // bring the symbol up to date later. Without a link the old path is kept and the refused one
    // is shown.
    if (link_found) {
      if (!link_ok) {
        snprintf(id, sizeof id, "S_%d ", sy);
        tm_string_record_t l = {};
        append(&l, "# !! Warning : Out Of Date  reference for : ");
        append(&l, id);
        show(l);
        tm_interp_show("#  New Symbol path  : ");
        show_quoted("#  ", ref);
      }
      sr->path = ref;
      done = true;
    } else {
      snprintf(id, sizeof id, "S_%d ", sy);
      tm_string_record_t l = {};
      append(&l, "# !! Error : invalid Symbol reference for : ");
      append(&l, id);
      show(l);
      tm_interp_show("# !! Error :  NEW Symbol path  : ");
      show_quoted("# !! ", ref);
    }
  }
  if (done) {
    tm_interp_echo(" CHAnge SYMbol SEArch_path ", *nkeyword, keyword, 3);
    tm_interp_show("#!! Warning the Symbol(s) of the new directory SHOULD BE ");
    tm_interp_show("#   ENTIRELY IDENTICAL at the previous ONE ");
    tm_interp_show("#!! IF NOT  you SHOULD use now the REPlace C/S command ");
  } else {
    tm_interp_echo("# CHAnge SYMbol SEArch_path ", *nkeyword, keyword, 3);
    tm_interp_show("# !! Warning : Nothing Valid Selected  ? ");
  }
  clear_picked(f);
  redraw_current_page();
}

// ---------------------------------------------------------------------------
// SHOw LINk.

namespace {

// Draws the links for one file and counts them. kv_show_link_cmd uses the count at the end to
// choose between the success line and the "nothing selected" message.
struct Linker {
  tm_file_index_t f;
  int drawn = 0;
  bool visible_selected(INTEGER16 p) {
    bool inv = false;
    tm_inq_object_unvisible(f, p, &inv, status);
    return !deleted(f, p) && !inv && selected(f, p);
  }
  // Links the qualifying properties of `fam` to `owner`.
  void family(INTEGER16 fam, INTEGER16 owner, INTEGER16 inst, bool fam_selected = false) {
    if (fam <= 0 || !in_range(f, fam)) return;
    const INTEGER16 n = tm_header_id_max(f, status);
    for (INTEGER16 c = at(f, fam)->child1; c >= 1 && c <= n; c = at(f, c)->following) {
      if (at(f, c)->object_type != tm_type_property_2d) continue;
      bool inv = false;
      tm_inq_object_unvisible(f, c, &inv, status);
      if (deleted(f, c) || inv) continue;
      if (!selected(f, c) && !fam_selected) continue;
      // Counting goes on without a display, so the command gives the same answer when nothing can
      // be drawn.
      if (tm_vext.dpy != nullptr && tm_vext.display_on) tm_display_link(f, owner, c, inst, status);
      ++drawn;
    }
  }
};

}  // namespace

void kv_show_link_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n != 2 && n != 3) {
    tm_interp_echo("# SHOw LINk ", n, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  INTEGER32 fid = 0;
  if (n == 3) {
    // Only the first letter decides, in either case; an empty word becomes a blank and is refused
    // below.
    const char c = keyword[2].len > 0 ? keyword[2].char_[0] : ' ';
    if (c == 'e' || c == 'E') {
      fid = tm_vext.file_id_edit;
      // Naming a page also makes it the current one, and it remains so after the command.
      tm_vext.numpage = 0;
    } else if (c == 'c' || c == 'C') {
      fid = tm_vext.file_id_context;
      tm_vext.numpage = 1;
    } else {
      tm_interp_echo("# SHOw LINk ", n, keyword, 2);
      tm_interp_show("# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
      return;
    }
  } else if (tm_vext.numpage == 0) {
    fid = tm_vext.file_id_edit;
  } else if (tm_vext.numpage == 1) {
    fid = tm_vext.file_id_context;
  } else {
    tm_interp_show("# SHOw LINk ");
    tm_interp_show("# !! Error : Viewport Invalid ? ");
    return;
  }
  const char* which = fid == tm_vext.file_id_edit ? " Edit " : " Context ";
  // The edited file stands in when the chosen page has no file, which gives Linker a usable slot
  // number. Both walks below still test fid > 0, so nothing is drawn then and the command ends
  // with the "nothing selected" message.
  Linker lk{static_cast<tm_file_index_t>(fid > 0 ? fid : tm_vext.file_id_edit)};
  const tm_file_index_t f = lk.f;
  INTEGER16 g = 0, pf = 0;
  // The activated symbol's file stays a symbol file after a refused
  // activation (which keeps it shown): it is never walked as a sheet.
  if (fid > 0 && fid == tm_vext.file_id_act) {
    INTEGER16 fam = 0, comp = 0;
    bm_inq_first_comp_id_or_none(f, &fam, &comp, status);
    for (; in_range(f, comp); bm_inq_next_comp_id(f, &comp, status)) {
      if (deleted(f, comp)) continue;
      INTEGER16 body = 0, pins = 0, symbfam = 0, frame = 0;
      bm_inq_comp_child_id(f, comp, &body, &pins, &symbfam, &frame, status);
      if (body > 0) {
        bm_inq_graphics_property_id(f, body, &g, &pf, status);
        lk.family(pf, body, 0);
      }
      INTEGER16 pin = 0;
      bm_inq_comp_first_pin_id(f, comp, &pin, status);
      // Here the pin is passed both as the family that holds the properties and as the owner of
      // the links.
      for (; in_range(f, pin); bm_inq_comp_next_pin_id(f, &pin, status))
        if (!deleted(f, pin)) lk.family(pin, pin, 0);
      INTEGER16 sy = 0;
      bm_inq_first_symbol_id(f, comp, &sy, status);
      for (; in_range(f, sy); bm_inq_next_symbol_id(f, &sy, status)) {
        if (deleted(f, sy)) continue;
        INTEGER16 sbody = 0, spins = 0;
        bm_inq_symbol_child_id(f, sy, &sbody, &spins, status);
        if (sbody > 0) {
          bm_inq_graphics_property_id(f, sbody, &g, &pf, status);
          lk.family(pf, sbody, 0);
        }
        INTEGER16 sp = 0;
        bm_inq_symbol_first_pin_id(f, sy, &sp, status);
        for (; in_range(f, sp); bm_inq_symbol_next_pin_id(f, &sp, status))
          if (!deleted(f, sp)) lk.family(sp, sp, 0);
      }
      if (frame > 0 && !deleted(f, frame)) {
        bm_inq_graphics_property_id(f, frame, &g, &pf, status);
        lk.family(pf, frame, 0);
      }
    }
  } else if (fid > 0) {
    INTEGER16 fam = 0, inst = 0;
    kv_inq_first_inst_id(f, &fam, &inst, status);
    for (; in_range(f, inst); inst = at(f, inst)->following) {
      if (deleted(f, inst)) continue;
      INTEGER16 bpf = 0, pins = 0;
      kv_inq_inst_child_id(f, inst, &bpf, &pins, status);
      // First come the properties held by the instance itself, on its body and then on its pins.
      // The symbol's properties follow, drawn from the instance's families because the symbol has
      // no place of its own on the sheet.
      lk.family(bpf, bpf, 0);
      INTEGER16 pin = 0, ppf = 0;
      kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
      for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
        if (!deleted(f, ppf)) lk.family(ppf, ppf, 0);
      const INTEGER16 sy = reinterpret_cast<tm_object_instance_rec_t*>(at(f, inst))->symbol;
      if (!in_range(f, sy) || deleted(f, sy)) continue;
      INTEGER16 body = 0, spins = 0, init = 0;
      kv_inq_symbol_child_id(f, sy, &body, &spins, &init, status);
      kv_inq_graphics_property_id(f, body, &g, &pf, status);
      // The properties come from the symbol's body, while the links start at the instance's own
      // body property family. Selecting that family brings in every visible property of the
      // symbol's body.
      lk.family(pf, bpf, inst, selected(f, bpf));
      // The pin walk is started afresh, because the loop above ran both ids past the last pin.
      kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
      for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
        if (!deleted(f, pin)) lk.family(pin, ppf, inst, selected(f, ppf));
    }
    INTEGER16 net = 0;
    kv_inq_first_net_id(f, &fam, &net, status);
    for (; in_range(f, net); net = at(f, net)->following) {
      if (deleted(f, net)) continue;
      // A net has no single point to draw from, so the links are anchored at a vertex of one of
      // its live segments. The search stops at the first segment that yields one.
      INTEGER16 anchor = 0;
      kv_inq_graphics_property_id(f, net, &g, &pf, status);
      const INTEGER16 nmax = tm_header_id_max(f, status);
      for (INTEGER16 c = at(f, g)->child1; c >= 1 && c <= nmax && anchor == 0;
           c = at(f, c)->following) {
        if (deleted(f, c)) continue;
        auto* s = reinterpret_cast<tm_object_segment_rec_t*>(at(f, c));
        if (!in_range(f, s->vertex1) || !in_range(f, s->vertex2) || deleted(f, s->vertex1) ||
            deleted(f, s->vertex2))
          continue;
        const bool v1 = at(f, s->vertex1)->object_type == tm_type_vertex_2d;
        const bool v2 = at(f, s->vertex2)->object_type == tm_type_vertex_2d;
        const tm_pointreal_t p1 = kv_end_position(f, s->vertex1);
        const tm_pointreal_t p2 = kv_end_position(f, s->vertex2);
        // A segment with some length offers its second end if that is a vertex, otherwise its
        // first. One whose ends coincide is used only when both are vertices. If neither rule
        // fits, anchor stays 0 and the next segment is tried.
        if (p1.x != p2.x || p1.y != p2.y)
          anchor = v2 ? s->vertex2 : (v1 ? s->vertex1 : 0);
        else if (v1 && v2)
          anchor = s->vertex1;
      }
      // A net for which no anchor was found gets no links, and its selected properties are not
      // counted either.
      if (anchor > 0) lk.family(pf, anchor, 0);
    }
    INTEGER16 frame = 0;
    kv_inq_first_frame_id(f, &fam, &frame, status);
    for (; in_range(f, frame); frame = at(f, frame)->following) {
      if (deleted(f, frame)) continue;
      kv_inq_graphics_property_id(f, frame, &g, &pf, status);
      lk.family(pf, frame, 0);
    }
  }
  tm_string_record_t line = {};
  if (lk.drawn > 0) {
    append(&line, " SHOw LINk ");
    append(&line, which);
    show(line);
  } else {
    append(&line, "# SHOw LINk  ");
    append(&line, which);
    show(line);
    tm_interp_show("# !! Nothing Valid Selected for SHOw LINk ? ");
  }
}

// ---------------------------------------------------------------------------
// INStantiate SYMbol.

namespace {

struct Placed {
  INTEGER16 comp;
  tm_pointreal_t q;
};

void widen(tm_boundsreal_t* b, const tm_boundsreal_t& c) {
  // An inverted box is an empty one and must not take part. The target may itself start inverted,
  // with huge minima and tiny maxima, so that the first real box replaces all four limits.
  if (c.xmin > c.xmax) return;
  if (c.xmin < b->xmin) b->xmin = c.xmin;
  if (c.ymin < b->ymin) b->ymin = c.ymin;
  if (c.xmax > b->xmax) b->xmax = c.xmax;
  if (c.ymax > b->ymax) b->ymax = c.ymax;
}

// Adds the turned and mirrored bounds of the body's graphics and of the pins to *box. Either id
// may be 0, in which case that part is left out. Property texts are not measured, so they do not
// count in the page and overlap tests.
void footprint_of(tm_file_index_t fa, INTEGER16 body, INTEGER16 pins, tm_pointreal_t p,
                  tm_pointreal_t base, INTEGER16 rotate, bool flip, tm_boundsreal_t* box) {
  tm_pointreal_t ao;
  tm_boundsreal_t ab;
  if (body > 0) {
    INTEGER16 g = 0, pf = 0;
    bm_inq_graphics_property_id(fa, body, &g, &pf, status);
    if (g > 0) {
      const tm_pointreal_t go = at(fa, g)->origin;
      tm_object_abs_bounds(fa, g, p, {base.x + go.x, base.y + go.y}, rotate, flip, &ao, &ab,
                           status);
      widen(box, ab);
    }
  }
  if (pins > 0) {
    const tm_pointreal_t po = at(fa, pins)->origin;
    tm_object_abs_bounds(fa, pins, p, {base.x + po.x, base.y + po.y}, rotate, flip, &ao, &ab,
                         status);
    widen(box, ab);
  }
}

// The components INStantiate places: from the active one on, live ones,
// only the first when a property chose it.
std::vector<INTEGER16> components_to_place() {
  std::vector<INTEGER16> out;
  const tm_file_index_t fa = act_file();
  INTEGER16 c = kv_pext.act_symb_id;
  while (in_range(fa, c)) {
    if (!deleted(fa, c)) {
      out.push_back(c);
      if (kv_pext.act_prop_exist) break;
    }
    bm_inq_next_comp_id(fa, &c, status);
  }
  return out;
}

// The reference a placed component gets: the activated reference, and for
// a component of several placed together its COMP (or, with a frame, FREXP)
// selector. `missing` names the refusal of a component without selector.
struct Reference {
  tm_string_record_t ref = {};
  bool too_long = false;
  const char* missing = nullptr;
};

Reference component_reference(tm_file_index_t fa, INTEGER16 comp, bool several) {
  Reference r;
  // Built in a std::string, which does not cut, so the true length can be compared with the limit
  // before the text goes into a record. The stored lengths are clamped so that a damaged one
  // cannot read beyond its array.
  std::string text(
      kv_pext.act_file_path.char_,
      static_cast<size_t>(std::clamp(kv_pext.act_file_path.len, 0, tm_string_max_len)));
  if (kv_pext.act_prop_exist) {
    text += ' ';
    text.append(kv_pext.act_prop_name.char_,
                static_cast<size_t>(std::clamp(kv_pext.act_prop_name.len, 0, tm_name_capacity)));
    text += ' ';
    text.append(kv_pext.act_prop_value.char_,
                static_cast<size_t>(std::clamp(kv_pext.act_prop_value.len, 0, tm_value_capacity)));
    // A selector is needed only when several components of one file are placed together, since
    // each needs a reference of its own. For "/lib/nand/symbol.tm_3", 21 characters, a COMP value
    // of U1 adds " COMP U1 ", 9 more, giving 30.
    text += ' ';
  } else if (several) {
    INTEGER16 body = 0, pins = 0, symbfam = 0, frame = 0;
    bm_inq_comp_child_id(fa, comp, &body, &pins, &symbfam, &frame, status);
    INTEGER16 g = 0, pf = 0;
    const char* word = frame > 0 ? "FREXP" : "COMP";
    if (frame > 0)
      bm_inq_graphics_property_id(fa, frame, &g, &pf, status);
    else if (body > 0)
      bm_inq_graphics_property_id(fa, body, &g, &pf, status);
    INTEGER16 prop = 0;
    bool found = false;
    tm_string_record_t pname;
    tm_copy_const(word, &pname);
    if (pf > 0) tm_find_property_name(fa, pf, &pname, &prop, &found);
    // The record goes back with an empty reference, so the caller has to test `missing` before
    // using `ref`.
    if (!found) {
      r.missing = frame > 0 ? "# !! Error : No property FREXP found ( act comp) ? "
                            : "# !! Error : No property COMP found ( act comp) ? ";
      return r;
    }
    const tm_value_record_t& v = prop_rec(fa, prop)->nvalue;
    text += ' ';
    text += word;
    text += ' ';
    text.append(v.char_, static_cast<size_t>(std::clamp(v.len, 0, tm_value_capacity)));
    text += ' ';
  }
  r.too_long = text.size() > static_cast<size_t>(tm_string_max_len);
  append(&r.ref, text.c_str(), static_cast<int>(text.size()));
  return r;
}

// Echoes the refused command with the snapped point instead of the typed one, followed by the
// rotation and flip words from index 4 on. A null message lets the caller add a line of its own,
// such as one quoting the bad word.
void refuse_at(tm_pointreal_t p, INTEGER16 n, const tm_string_record_t* kw, const char* message) {
  tm_string_record_t line = {};
  append(&line, "# INStantiate SYMbol ");
  append_real(&line, p.x);
  append_real(&line, p.y);
  for (int i = 4; i < n; ++i) {
    append(&line, kw[i]);
    append(&line, " ");
  }
  show(line);
  if (message != nullptr) tm_interp_show(message);
}

}  // namespace

void kv_instantiate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  // Two words place the symbol at the last position, four give x and y, the fifth is the rotation
  // and the sixth the flip.
  if (n != 2 && n != 4 && n != 5 && n != 6) {
    tm_interp_echo("# INStantiate SYMbol ", n, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  if (!kv_pext.act_symb_done) {
    tm_interp_echo("# INStantiate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : No symbol Available for Instantiate ? ");
    return;
  }
  const tm_file_index_t fa = act_file();
  // act_symb_done alone is not enough: the slot must still be held and the component id must lie
  // in the file now loaded there.
  if (tm_vext.file_id_act < 1 || !in_range(fa, kv_pext.act_symb_id) || kv_pext.act_prop_type != 7) {
    tm_interp_echo("# INStantiate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : Previous Activated symbol Invalid  ? ");
    return;
  }
  const tm_file_index_t f = edit_file();
  tm_pointreal_t raw = tm_vext.obj_pos, p = {0, 0};
  bool bad = false;
  if (n >= 4) {
    bool e1 = false, e2 = false;
    tm_string_to_real(&keyword[2], &raw.x, &e1);
    tm_string_to_real(&keyword[3], &raw.y, &e2);
    bad = e1 || e2;
  }
  // Snapping comes before the page test, so the point tested is the one the symbol is really
  // placed at. A point just inside the edge may snap outside and be refused.
  tm_round_snap(raw, &p);
  bool inside = false;
  tm_check_point_inpage(f, p, &inside);
  if (bad || !inside) {
    tm_string_record_t line = {};
    append(&line, "# INStantiate SYMbol ");
    append_real(&line, p.x);
    append_real(&line, p.y);
    show(line);
    tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  INTEGER16 rotate = 0;
  bool flip = false;
  if (n >= 5) {
    const tm_string_record_t& w = keyword[4];
    if (tm_const_iden_string("0", &w))
      rotate = 0;
    else if (tm_const_iden_string("90", &w))
      rotate = 1;
    else if (tm_const_iden_string("180", &w) || tm_const_iden_string("270", &w))
      rotate = 2;
    else if (tm_const_iden_string("-90", &w))
      rotate = 3;
    else {
      refuse_at(p, n, keyword, nullptr);
      show_quoted("# !! Error :  orientation invalid (rotate: 5th) : ", w);
      return;
    }
  }
  if (n == 6) {
    const tm_string_record_t& w = keyword[5];
    // Answers a blank for positions past the end, so short words can be tested without reading
    // beyond them. "fl" and "FLip" both mirror, "nof" does not, and "NO" alone is refused because
    // its third letter is missing.
    auto up = [&](int i) {
      return w.len > i ? static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[i])))
                       : ' ';
    };
    if (up(0) == 'F' && up(1) == 'L')
      flip = true;
    else if (up(0) == 'N' && up(1) == 'O' && up(2) == 'F')
      flip = false;
    else {
      refuse_at(p, n, keyword, nullptr);
      show_quoted("# !! Error : orientation invalid (flip: should be : FL or NOF) : ", w);
      return;
    }
  }

  // Footprint and page test. The test turns and mirrors every component's
  // box with the instance, so that no pin or stub net lands off the page.
  const std::vector<INTEGER16> comps = components_to_place();
  if (comps.empty()) {
    tm_interp_echo("# INStantiate SYMbol ", n, keyword, 2);
    tm_interp_show("# !! Error : Previous Activated symbol Invalid  ? ");
    return;
  }
  tm_pointreal_t page = {0, 0};
  tm_inq_page_dim(f, &page, status);
  // The first component lands on the given point and the others keep their distance from it. With
  // origins at x 10000 and 25000 and a point at 100000, they go to 100000 and 115000.
  const tm_pointreal_t c1 = at(fa, comps[0])->origin;
  // Starts inverted, that is empty, and grows over all components. It serves the page test inside
  // the loop and afterwards, once complete, the overlap test.
  tm_boundsreal_t box = {tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                         tm_bounds_empty_max};
  std::vector<Placed> placed;
  for (INTEGER16 comp : comps) {
    const tm_pointreal_t co = at(fa, comp)->origin;
    const tm_pointreal_t off = {co.x - c1.x, co.y - c1.y};
    const tm_pointreal_t q = {p.x + off.x, p.y + off.y};
    placed.push_back({comp, q});
    INTEGER16 body = 0, pins = 0, symbfam = 0, frame = 0;
    bm_inq_comp_child_id(fa, comp, &body, &pins, &symbfam, &frame, status);
    footprint_of(fa, body, pins, p, q, rotate, flip, &box);
    INTEGER16 sy = 0;
    bm_inq_first_symbol_id(fa, comp, &sy, status);
    for (; in_range(fa, sy); bm_inq_next_symbol_id(fa, &sy, status)) {
      if (deleted(fa, sy)) continue;
      INTEGER16 sbody = 0, spins = 0;
      bm_inq_symbol_child_id(fa, sy, &sbody, &spins, status);
      const tm_pointreal_t so = at(fa, sy)->origin;
      footprint_of(fa, sbody, spins, p, {q.x + so.x, q.y + so.y}, rotate, flip, &box);
    }
    const tm_boundsreal_t b = tm_transform_bounds(at(fa, comp)->bounds, q, rotate, flip);
    // The limits are strict, so a box that just touches the page border is refused. An empty box
    // passes, because it has nothing that could lie outside.
    const bool in_page =
        b.xmin > b.xmax || (b.xmin > 0 && b.xmax < page.x && b.ymin > 0 && b.ymax < page.y);
    const bool fp_in_page = box.xmin > box.xmax || (box.xmin > 0 && box.xmax < page.x &&
                                                    box.ymin > 0 && box.ymax < page.y);
    if (!in_page || !fp_in_page) {
      refuse_at(p, n, keyword, "# !! Error : Part of Symbol would be outside of Page ? ");
      return;
    }
  }

  // Overlap test against the other instances' symbol bodies.
  if (box.xmin <= box.xmax) {
    // The overlap test borrows the pick aperture: its centre and half sizes are set to the
    // footprint, then put back before any refusal. A box from 10000 to 30000 gives a centre of
    // 20000 and a half size of 10000.
    tm_pointreal_t old_c, old_s;
    tm_pick_inq_center(&old_c, status);
    tm_pick_inq_size(&old_s, status);
    tm_pick_set_center({(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2}, status);
    tm_pick_set_size({(box.xmax - box.xmin) / 2, (box.ymax - box.ymin) / 2}, status);
    bool overlap = false;
    INTEGER16 fam = 0, inst = 0;
    kv_inq_first_inst_id(f, &fam, &inst, status);
    // Only instances already on the sheet are tested. Components placed together by this command
    // are not compared with one another, as none of them exists yet.
    for (; in_range(f, inst) && !overlap; inst = at(f, inst)->following) {
      if (deleted(f, inst)) continue;
      const INTEGER16 sy = reinterpret_cast<tm_object_instance_rec_t*>(at(f, inst))->symbol;
      if (!in_range(f, sy) || deleted(f, sy)) {
        tm_debug(" KV_INSTANTIATE_SYMBOL_CMD : symbol_id : %d   obj_inst_id : %d\n", sy, inst);
        tm_set_status(tm_code_object_id_invalid, status);
      }
      INTEGER16 body = 0, spins = 0, init = 0, g = 0, pf = 0;
      kv_inq_symbol_child_id(f, sy, &body, &spins, &init, status);
      kv_inq_graphics_property_id(f, body, &g, &pf, status);
      if (g > 0 && tm_obj_intersect_pick_aperture(f, g, inst, status)) overlap = true;
    }
    tm_pick_set_center(old_c, status);
    tm_pick_set_size(old_s, status);
    if (overlap) {
      refuse_at(p, n, keyword, "# !! Error : Instance(s) would Overlap ? ");
      return;
    }
  }

  // A reference longer than a string record holds would be cut into the
  // reference of another component or file: the command is refused whole.
  const bool several = comps.size() > 1;
  // All references are built and measured before the first object is created, so a refusal for
  // length leaves the sheet and the undo steps untouched.
  std::vector<Reference> refs;
  refs.reserve(placed.size());
  for (const Placed& pl : placed) {
    refs.push_back(component_reference(fa, pl.comp, several));
    if (refs.back().too_long) {
      refuse_at(p, n, keyword, kReferenceTooLong);
      return;
    }
  }

  // One step covers all components placed by the command, so a single undo takes them back
  // together.
  tm_undo_define_new_step();
  tm_vext.base_point = p;
  for (size_t k = 0; k < placed.size(); ++k) {
    const Placed& pl = placed[k];
    const Reference& r = refs[k];
    if (r.missing != nullptr) {
      refuse_at(p, n, keyword, r.missing);
      return;
    }
    tm_string_record_t ref = r.ref;
    bool found = false;
    INTEGER16 symbol = 0, init = 0, inst = 0;
    // A sheet symbol with the same reference is reused, and only a new reference creates one. This
    // is why every component needs its own reference: two that shared one would both show the
    // first one's shape.
    kv_check_new_symbol(f, &ref, &found, &symbol, status);
    if (!found) kv_create_symbol_fromcomp(fa, pl.comp, &ref, f, &symbol, &init, status);
    kv_create_inst_frominst_init(f, symbol, pl.q, rotate, flip, &init, &inst, status);
    // Uses the `init` handed by address to the calls above, so it must come after them; linking
    // earlier would pass on a stale value.
    kv_link_inst_in_chain(f, symbol, init, inst);
    kv_select_inst_prim(f, inst);
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    // Every pin is connected to its net before the bounds are computed and the nets are checked.
    // The second walk therefore sees the final nets, even where connecting a later pin changes an
    // earlier one's net.
    for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
      kv_process_net_connected_to_pin(f, inst, ppf, false, status);
    kv_compute_set_new_inst_bounds(f, inst, status);
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, ppf))->net;
      if (!in_range(f, net)) {
        tm_debug(" KV_INSTANTIATE_SYMBOL_CMD : net_id : %d   pinpropfam_id : %d\n", net, ppf);
        tm_set_status(tm_code_object_id_invalid, status);
      }
      tm_set_object_picked(f, net, false, status);
      INTEGER16 nb_error = 0;
      bool ok = true;
      kv_check_bus_net(f, net, &nb_error, &ok);
    }
  }
  tm_string_record_t line = {};
  append(&line, " INStantiate SYMbol ");
  append_real(&line, p.x);
  append_real(&line, p.y);
  for (int i = 4; i < n; ++i) {
    append(&line, keyword[i]);
    append(&line, " ");
  }
  show(line);
  redraw_current_page();
}

// ---------------------------------------------------------------------------
// REPlace and UPDate.

namespace {

// The second word: 'S' (keep values), 'C' (clear) or 0 (invalid).
char mode_of(const tm_string_record_t& w) {
  const char c =
      w.len > 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[0]))) : ' ';
  // Only the first letter counts, in either case: "clear" and "C" both give 'C'. An empty word
  // gives 0, which the callers report as an incorrect parameter.
  return c == 'S' || c == 'C' ? c : 0;
}

// Checks the nets of a new instance's pins and runs their bus check.
void check_new_pins(tm_file_index_t f, INTEGER16 inst, INTEGER16 max_at_start, const char* trace) {
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
    const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, ppf))->net;
    if (!in_range(f, net)) {
      tm_debug("%s  : net_id   : %d   %d  %d\n", trace, net, max_at_start,
               tm_header_id_max(f, status));
      tm_set_status(tm_code_object_id_invalid, status);
    }
    INTEGER16 nb_error = 0;
    bool ok = true;
    kv_check_bus_net(f, net, &nb_error, &ok);
  }
}

// Takes a list in advance because replacing creates and deletes instances, and walking the chain
// meanwhile could meet the new ones. max_id is the highest id before the command began, and an id
// above it ends the walk.
std::vector<INTEGER16> selected_instances(tm_file_index_t f, INTEGER16 max_id) {
  std::vector<INTEGER16> out;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; inst >= 1 && inst <= max_id; inst = at(f, inst)->following)
    if (!deleted(f, inst) && selected(f, inst)) out.push_back(inst);
  return out;
}

}  // namespace

void kv_replace_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) {
    tm_interp_echo("# REPlace ", n, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const char mode = mode_of(keyword[1]);
  if (mode == 0) {
    tm_interp_echo("# REPlace ", n, keyword, 1);
    tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
    return;
  }
  if (!kv_pext.act_symb_done) {
    tm_interp_echo("# REPlace ", n, keyword, 1);
    tm_interp_show("# !! Error : No activated symbol Available for replace ? ");
    return;
  }
  const tm_file_index_t fa = act_file();
  if (tm_vext.file_id_act < 1 || kv_pext.act_symb_id < 1 || !in_range(fa, kv_pext.act_symb_id) ||
      deleted(fa, kv_pext.act_symb_id) || kv_pext.act_prop_type != 7) {
    tm_interp_echo("# REPlace ", n, keyword, 1);
    tm_interp_show("# !! Error : Previous Activated symbol Invalid  ? ");
    return;
  }
  // The reference is used whole or the command refused, never cut into the
  // reference of another component.
  bool too_long = false;
  // Called only for its length test; the text is built again for each instance below.
  activated_reference(&too_long);
  if (too_long) {
    tm_interp_echo("# REPlace ", n, keyword, 1);
    tm_interp_show(kReferenceTooLong);
    return;
  }
  const char* mode_word = mode == 'C' ? " Clear " : " Symbol ";
  const tm_file_index_t f = edit_file();
  tm_undo_define_new_step();
  const INTEGER16 max_at_start = tm_header_id_max(f, status);
  int replaced = 0;
  for (INTEGER16 inst : selected_instances(f, max_at_start)) {
    // An instance on the list may have been deleted since the list was made, by the replacement of
    // an earlier one, so it is tested again.
    if (deleted(f, inst)) continue;
    INTEGER16 made = 0;
    bool ok = false;
    // A fresh copy for every instance, because the reference is passed by a non-const pointer and
    // the call might change it.
    tm_string_record_t ref_new = activated_reference();
    kv_replace_inst_from_extcomp(fa, kv_pext.act_symb_id, &ref_new, f, inst, mode == 'C', &made,
                                 &ok);
    if (!ok) {
      tm_string_record_t line = {};
      append(&line, "# REPlace ");
      append(&line, mode_word);
      show(line);
      tm_interp_show("# !! Error :  Replace Symbol NOT OK ? ");
      tm_interp_show("# !!       :  may be invalid  pin name matching ? ");
      redraw_current_page();
      return;
    }
    ++replaced;
    check_new_pins(f, made, max_at_start, " KV_REPLACE_CMD");
  }
  tm_string_record_t line = {};
  if (replaced == 0) {
    append(&line, "# REPlace ");
    append(&line, mode_word);
    show(line);
    tm_interp_show("# !! Error :  Nothing Valid for Replace Symbol ? ");
    redraw_current_page();
    return;
  }
  // Runs once after all replacements, so the nets are put in order when every new instance is in
  // place, not after each single one.
  kv_repair_nets_after_replace(f, " REPLACE_CMD");
  append(&line, " REPlace ");
  append(&line, mode_word);
  show(line);
  redraw_current_page();
}

// Brings selected instances up to date from the newest version of their own symbol. Each one goes
// through a link check, a load into the slot ACTivate uses, an activation and a replacement, so
// after the command the active symbol may differ from the one the user activated. An instance that
// fails is reported and the next one is tried, whereas REPlace stops at its first failure.
void kv_update_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) {
    tm_interp_echo("# UPDate ", n, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const char mode = mode_of(keyword[1]);
  if (mode == 0) {
    tm_interp_echo("# UPDate ", n, keyword, 1);
    tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
    return;
  }
  const tm_file_index_t f = edit_file();
  const INTEGER16 max_at_start = tm_header_id_max(f, status);
  tm_undo_define_new_step();
  for (INTEGER16 inst : selected_instances(f, max_at_start)) {
    if (deleted(f, inst)) continue;
    const INTEGER16 sy = reinterpret_cast<tm_object_instance_rec_t*>(at(f, inst))->symbol;
    if (!in_range(f, sy)) {
      tm_debug(" KV_UPDATE : symbol_id invalid : obj_inst_id : %d    symbol_id : %d\n", inst, sy);
      tm_set_status(tm_code_file_data_invalid, status);
    }
    if (deleted(f, sy)) {
      tm_debug(" KV_UPDATE : symbol DELETED : obj_inst_id : %d    symbol_id : %d\n", inst, sy);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    // Copied, not referenced, because the replacement below may change or delete the symbol while
    // the messages still need its old path.
    const tm_string_record_t ref = reinterpret_cast<tm_object_symbol_rec_t*>(at(f, sy))->path;
    // Reports one instance with the reference it had. `reset` drops the activation where no usable
    // symbol was loaded; callers that pass false either call reset_active themselves or leave a
    // valid activation standing.
    auto instance_line = [&](const char* error, bool reset) {
      tm_string_record_t l = {};
      append(&l, "# UPDate ");
      append(&l, keyword[1]);
      append(&l, "  \"");
      append(&l, ref);
      append(&l, "\"  ");
      show(l);
      tm_interp_show(error);
      if (reset) kv_pext.act_symb_done = false;
    };
    tm_string_record_t words[3];
    const int nw = split_reference(ref, words);
    if (nw == 0) {
      instance_line("# !! Error : symbol link not found ? ", true);
      continue;
    }
    tm_string_record_t ldir;
    bool link_found = false, link_ok = false;
    tm_check_tm_link(&words[0], &ldir, &link_found, &link_ok);
    if (!link_found) {
      instance_line("# !! Error : symbol link not found ? ", true);
      continue;
    }
    // The link check found the version up to date, so nothing is loaded and the instance keeps its
    // present symbol. When this holds for all selected instances, the sheet's symbols stay as they
    // are.
    if (link_ok) continue;
    const Load load = load_symbol_file(ldir);
    if (load == Load::no_link) {
      instance_line("# !! Error : symbol not found ? ", true);
      continue;
    }
    if (load == Load::no_slot || load == Load::not_read) {
      instance_line("# !! Error : symbol  not found ? ", true);
      continue;
    }
    const tm_file_index_t fa = act_file();
    if (primary_of(fa) <= 0) {
      instance_line("# !! Error : object not found in loaded symbol ? ", true);
      context_leaves_empty_symbol_file();
      continue;
    }
    if (nw == 1) {
      tm_vext.file_id_context = tm_vext.file_id_act;
      {
        ContextPage page;
        tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
      }
      activate_whole_symbol(fa);
    } else {
      INTEGER16 fam = 0, comp = 0;
      bm_inq_first_comp_id_or_none(fa, &fam, &comp, status);
      if (!in_range(fa, comp)) {
        instance_line("# !! Error : component not found in symbol ? ", false);
        reset_active(true);
        continue;
      }
      CompMatch m;
      // The lengths are tested first: a longer name or value can match no property, and
      // activate_matched copies without checking.
      if (words[1].len > tm_name_max_len || words[2].len > tm_value_max_len ||
          !find_component(fa, words[1], words[2], &m)) {
        instance_line("# !! Error : symbol with such property (name-value) is not Available ? ",
                      false);
        reset_active(true);
        continue;
      }
      activate_matched(words[1], words[2], m);
      tm_string_record_t l = {};
      append(&l, "# UPDate ");
      append(&l, keyword[1]);
      append(&l, "  Loading : \"");
      append(&l, ref);
      append(&l, "\"  ");
      show(l);
      tm_vext.file_id_context = tm_vext.file_id_act;
      {
        ContextPage page;
        tm_display_picture_area(static_cast<uint8_t>(tm_vext.file_id_act), m.p1, m.p2);
      }
      remember_area(m);
    }
    INTEGER16 made = 0;
    bool ok = false;
    bool too_long = false;
    // Built from the activation just made, so the path is that of the newly loaded version,
    // followed by the same selector as before. The old reference in `ref` is used only for
    // messages.
    tm_string_record_t ref_new = activated_reference(&too_long);
    if (too_long) {
      instance_line(kReferenceTooLong, false);
      continue;
    }
    kv_replace_inst_from_extcomp(fa, kv_pext.act_symb_id, &ref_new, f, inst, mode == 'C', &made,
                                 &ok);
    if (!ok) {
      instance_line("# !! Error : Update INVALID ? ", false);
      continue;
    }
    check_new_pins(f, made, max_at_start, " KV_UPDATE_CMD");
  }
  kv_repair_nets_after_replace(f, " UPDATE_CMD");
  tm_string_record_t line = {};
  append(&line, " UPDate ");
  append(&line, mode == 'C' ? " Clear " : " Symbol ");
  show(line);
  // Two ways of redrawing: the first redraws the edit area and adds the context area only when it
  // shows the same sheet, the other redraws just the current page. A context page showing the
  // symbol file is not redrawn by the first, as it was drawn during the loading.
  if (kv_draw_policy.update_redraws_edit_then_context) {
    kv_update_darea_edit();
    if (tm_vext.file_id_context == tm_vext.file_id_edit) kv_update_darea_context();
  } else {
    redraw_current_page();
  }
}
