// Properties on the sheet: ADD PROperty and TEMPlate PROperty, the five
// CHAnge PROperty commands over the selected properties, and EDIt PROperty
// on the properties under a point. Every change is recorded in the undo
// log; a command refused before its undo step changes nothing, and one that
// finds nothing to change leaves its step empty.
#include <cstring>
#include <string>
#include <vector>

#include "objects.h"
#include "handlers.h"
#include "symbols.h"
#include "nets.h"
#include "properties.h"
#include "tm_draw_common.h"

// The limits quoted in this and the next message are plain text; the test in kv_prop_text_refusal
// uses kv_prop_name_max and kv_prop_value_max, so text and constants must be changed together.
const char* const kv_prop_name_too_long =
    "# !! Error : property name too long ( 63 characters at most ) ? ";
const char* const kv_prop_value_too_long =
    "# !! Error : property value too long ( 95 characters at most ) ? ";
const char* const kv_prop_name_bad_char =
    "# !! Error : property name invalid ( printable ASCII characters only ) ? ";
const char* const kv_prop_value_bad_char =
    "# !! Error : property value invalid ( printable ASCII characters only ) ? ";

namespace {

using kv_objects::in_range;

tm_file_index_t edit_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
}

tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

tm_object_property_rec_t* prop_rec(tm_file_index_t f, INTEGER16 id) {
  return reinterpret_cast<tm_object_property_rec_t*>(at(f, id));
}

// Makes no range check of its own, so the id must already be known to be valid; live() tests the
// range first for that reason.
bool has(tm_file_index_t f, INTEGER16 id, INTEGER16 bit) {
  return (at(f, id)->status & bit) != 0;
}

bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !has(f, id, tm_status_deleted);
}

bool is_net_name(const tm_object_property_rec_t* p) {
  return tm_const_iden_name("NET", &p->name);
}

// The element that tm_undo_put_object has just appended, or none while the
// log has not been started.
tm_undo_objet_rec_t* log_element(tm_file_index_t f, INTEGER16 id, INTEGER16 operation) {
  tm_undo_put_object(f, id, operation);
  return tm_vext.ptrto_undo_start != nullptr ? tm_vext.ptrto_undo_cur : nullptr;
}

// Changes the origin and logs it, but recomputes no box: callers do that afterwards for the whole
// owner. The origin is in the coordinates of the holder, not of the sheet.
void move_prop(tm_file_index_t f, INTEGER16 id, tm_pointreal_t origin) {
  tm_object_gene_rec_t* g = at(f, id);
  if (tm_undo_objet_rec_t* e = log_element(f, id, tm_undo_moved)) {
    e->UU.U1.old_point = g->origin;
    e->UU.U1.new_point = origin;
  }
  g->origin = origin;
}

// The old height is logged before it is overwritten, and the box is computed last because it is
// derived from the stored height. The change itself is made even when there is no log element to
// fill.
void set_height(tm_file_index_t f, INTEGER16 id, INTEGER32 height) {
  tm_object_property_rec_t* p = prop_rec(f, id);
  if (tm_undo_objet_rec_t* e = log_element(f, id, tm_undo_prop_height)) {
    e->UU.U3.old_dim = p->height;
    e->UU.U3.new_dim = height;
  }
  p->height = height;
  tm_property_compute_newbounds(&p->gene, p, status);
}

// A history line from its pieces.
struct Line {
  // Must start empty, because every piece is appended to what the record already holds.
  tm_string_record_t r = {};
  Line& add(const char* text) {
    kv_append(&r, text);
    return *this;
  }
  Line& text(const tm_string_record_t& w) {
    tm_concat_line(&w, &r);
    return *this;
  }
  // Unlike text(), this adds a blank after the word, so quoted values are built with text() and
  // lists of words with word().
  Line& word(const tm_string_record_t& w) {
    tm_concat_line(&w, &r);
    tm_concat_sp(&r);
    return *this;
  }
  Line& words(INTEGER16 n, const tm_string_record_t* kw, int from) {
    kv_append_words(&r, n, kw, from);
    return *this;
  }
  Line& real(INTEGER32 v) {
    kv_append_real(&r, v);
    return *this;
  }
  void show() { tm_display_list(&r); }
};

// ---- The walk over the property holders of the edited sheet ----

enum class Kind { symbol_body, symbol_pin, inst_body, inst_pin, net, frame };
// Coarser than Kind: body and pin properties of one symbol or instance share an owner, because the
// boxes are recomputed once for the whole of it.
enum class Owner { symbol, instance, net, frame };

// What a visitor tells the walk about the property it was given.
struct Visit {
  bool changed = false;     // the owner's boxes are recomputed after its properties
  bool skip_owner = false;  // the owner's remaining properties are left alone
  bool stop = false;        // the walk ends after this owner
};

// The place of one property: its kind of holder, the holder, the owner
// (symbol, instance, net or frame) and the instance that shows it (0 for
// nets, frames and symbols).
struct Place {
  Kind kind;
  INTEGER16 holder;
  INTEGER16 owner;
  // Needed by whatever works in sheet coordinates, since a property below an instance is stored
  // relative to it and has to be placed through that instance.
  INTEGER16 inst;
};

void recompute_owner(tm_file_index_t f, Owner o, INTEGER16 id) {
  switch (o) {
    case Owner::symbol:
      kv_compute_set_new_symbol_bounds(f, id, status);
      break;
    case Owner::instance:
      kv_compute_set_new_inst_bounds(f, id, status);
      break;
    case Owner::net:
      kv_compute_set_new_net_bounds(f, id, status);
      break;
    case Owner::frame:
      kv_compute_set_new_frame_bounds(f, id, status);
      break;
  }
}

// Walks the live properties of the edited sheet in holder order: with
// `symbols`, each live symbol's body properties and the properties of its
// live pins; then each live instance's body properties and the properties
// of its live pins; each live net's properties; each live frame's
// properties. `visit(prop, place, v)` sees each; `after(owner, id, v)` runs
// after each owner's properties.
template <typename V, typename A>
void walk_properties(tm_file_index_t f, bool symbols, V visit, A after) {
  // `stop` lasts for the whole walk, whereas the Visit record is made new for each owner, so
  // skip_owner never carries over to the next one.
  bool stop = false;
  auto children = [&](INTEGER16 holder, const Place& place, Visit& v) {
    // A deleted pin keeps its place in the pin iteration, so its properties are held back here
    // rather than in the loops below.
    if (!live(f, holder)) return;
    const INTEGER16 n = tm_header_id_max(f, status);
    // The highest id is read once, and the link to the next child is read after the visit. A
    // visitor may therefore change a property in place but must not unlink it from its holder.
    for (INTEGER16 c = at(f, holder)->child1; c >= 1 && c <= n && !v.skip_owner;
         c = at(f, c)->following) {
      const tm_object_gene_rec_t* g = at(f, c);
      if (g->object_type != tm_type_property_2d || tm_gene_deleted(g)) continue;
      visit(c, place, v);
      // Setting skip_owner as well ends the child loop and the pin loop at once. The `after` step
      // still runs for this owner, and only then does the outer loop see `stop`.
      if (v.stop) {
        v.skip_owner = true;
        stop = true;
      }
    }
  };
  INTEGER16 fam = 0;
  if (symbols) {
    INTEGER16 symb = 0;
    kv_inq_first_symbol_id(f, &fam, &symb, status);
    for (; in_range(f, symb) && !stop; kv_inq_next_symbol_id(f, &symb, status)) {
      if (!live(f, symb)) continue;
      Visit v;
      INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
      kv_inq_symbol_child_id(f, symb, &body, &pinfam, &init, status);
      // The body properties of a symbol hang below a property family that is reached through the
      // body, so two lookups are needed before the children can be walked.
      if (in_range(f, body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
      if (in_range(f, propfam)) children(propfam, {Kind::symbol_body, propfam, symb, 0}, v);
      INTEGER16 pin = 0, ppf = 0;
      kv_inq_symbol_first_pin_id(f, symb, &pin, &ppf, status);
      // In a symbol the pin itself holds its properties, so the loop runs on `pin`. For an
      // instance the holder is the pin property family, and the loop there runs on `ppf`.
      for (; in_range(f, pin) && !v.skip_owner; kv_inq_symbol_next_pin_id(f, &pin, &ppf, status))
        children(pin, {Kind::symbol_pin, pin, symb, 0}, v);
      // Called for every live owner the walk reaches, even when no property was visited, so an
      // `after` step must look at v.changed before it does any work.
      after(Owner::symbol, symb, v);
    }
  }
  INTEGER16 inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(f, inst) && !stop; kv_inq_next_inst_id(f, &inst, status)) {
    if (!live(f, inst)) continue;
    Visit v;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    if (in_range(f, bpf)) children(bpf, {Kind::inst_body, bpf, inst, inst}, v);
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(f, ppf) && !v.skip_owner; kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
      children(ppf, {Kind::inst_pin, ppf, inst, inst}, v);
    after(Owner::instance, inst, v);
  }
  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(f, net) && !stop; kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    Visit v;
    const INTEGER16 pf = kv_net_propfam_id(f, net);
    if (in_range(f, pf)) children(pf, {Kind::net, pf, net, 0}, v);
    after(Owner::net, net, v);
  }
  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(f, frame) && !stop; kv_inq_next_frame_id(f, &frame, status)) {
    if (!live(f, frame)) continue;
    Visit v;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, frame, &graphics, &propfam, status);
    if (in_range(f, propfam)) children(propfam, {Kind::frame, propfam, frame, 0}, v);
    after(Owner::frame, frame, v);
  }
}

// The after-owner step of the commands that recompute the boxes of every
// owner with a change.
auto recompute_changed(tm_file_index_t f) {
  // The file index is captured by value, since the closure is used after this function has
  // returned.
  return [f](Owner o, INTEGER16 id, const Visit& v) {
    if (v.changed) recompute_owner(f, o, id);
  };
}

// Selected, live and shown: the properties the CHAnge PROperty commands act on.
bool eligible(tm_file_index_t f, INTEGER16 id, bool with_invisible = false) {
  const INTEGER16 s = at(f, id)->status;
  if ((s & tm_status_selected) == 0 || (s & tm_status_deleted) != 0) return false;
  // CHAnge PROperty SWItches passes with_invisible; without it a hidden property could never be
  // made visible again by that command.
  return with_invisible || (s & tm_status_unvisible) == 0;
}

// The net of a pin property family; a broken link is fatal.
INTEGER16 pin_net(tm_file_index_t f, INTEGER16 ppf, const char* trace) {
  // `trace` only names the calling command in the debug line. The link is checked here because
  // callers go on to use the net id without testing it.
  const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, ppf))->net;
  if (!in_range(f, net)) {
    tm_debug(" %s  : net_id   : %d\n", trace, net);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  return net;
}

void check_bus(tm_file_index_t f, INTEGER16 net) {
  // The error count and the flag that the bus check gives back are not used by the commands of
  // this file.
  INTEGER16 nb_error = 0;
  bool ok = true;
  kv_check_bus_net(f, net, &nb_error, &ok);
}

// Runs the bus check on every live net marked picked and clears the mark.
void check_picked_nets(tm_file_index_t f) {
  // Commands mark a net when they change a NET property and call this after their walk. A net
  // touched through three pins is thus checked once, not three times.
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(f, net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net) || !has(f, net, tm_status_picked)) continue;
    check_bus(f, net);
    tm_set_object_picked(f, net, false, status);
  }
}

void clear_picked_all(tm_file_index_t f) {
  const INTEGER16 n = tm_header_id_max(f, status);
  // The test id >= 1 matters when the highest id is the largest INTEGER16: the increment then
  // wraps to a negative number, and id <= n alone would never become false.
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) tm_set_object_picked(f, id, false, status);
}

void clear_picked_nets(tm_file_index_t f) {
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(f, net); kv_inq_next_net_id(f, &net, status))
    if (live(f, net)) tm_set_object_picked(f, net, false, status);
}

bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, tm_pointreal_t* p,
                bool* x_bad, bool* y_bad) {
  *p = {0, 0};
  // Both words are converted even when the first is bad, and a bad coordinate reads as 0, so that
  // the caller can still print the point in its error line.
  tm_string_to_real(&wx, &p->x, x_bad);
  tm_string_to_real(&wy, &p->y, y_bad);
  if (*x_bad) p->x = 0;
  if (*y_bad) p->y = 0;
  return !*x_bad && !*y_bad;
}

bool point_in_page(tm_pointreal_t p) {
  bool ok = false;
  tm_check_point_inpage(edit_file(), p, &ok);
  return ok;
}

// An offset on the sheet turned back into the instance's symbol (unchanged
// when inst names no instance).
tm_pointreal_t turned_back(tm_file_index_t f, INTEGER16 inst, tm_pointreal_t offset) {
  // An id of 0, or an object that is not an instance, means that there is nothing to turn.
  if (inst <= 0) return offset;
  const tm_object_gene_rec_t* g = tm_object_at(f, inst, status);
  if (g->object_type != tm_type_instance) return offset;
  const tm_object_instance_rec_t* ir = reinterpret_cast<const tm_object_instance_rec_t*>(g);
  // Only the rotation codes 0 to 3 exist for the conversion below, so any other value is a fatal
  // status.
  if (ir->rotate < 0 || ir->rotate > 3) {
    tm_debug(" tm_find_init_segm_inst  ( instanced ) : inst.rotate invalid ?\n");
    tm_set_status(tm_code_coordonate_conversion_overflow, status);
  }
  return tm_turn_sheet_to_symbol(ir->rotate, ir->fliph, offset);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines.

const char* kv_prop_text_refusal(const tm_string_record_t* name, const tm_string_record_t* value) {
  // A null name or value skips its tests, which suits commands that take only a value. Lengths are
  // tested before characters, and null is the answer for acceptable text. The commands call this
  // before they open their undo step, so a refused text leaves no step behind.
  if (name != nullptr && name->len > kv_prop_name_max) return kv_prop_name_too_long;
  if (value != nullptr && value->len > kv_prop_value_max) return kv_prop_value_too_long;
  // A property record holds printable ASCII only: any other byte would end
  // the program at the next drawing of the property.
  if (name != nullptr && !tm_fits_name_value(name)) return kv_prop_name_bad_char;
  if (value != nullptr && !tm_fits_name_value(value)) return kv_prop_value_bad_char;
  return nullptr;
}

// Does no checking: callers must have passed the value through kv_prop_text_refusal and opened an
// undo step. It recomputes the property's own box only; the boxes of its owner are left to the
// caller.
void kv_set_prop_value(tm_file_index_t f, INTEGER16 prop_id, const tm_string_record_t& value) {
  tm_object_property_rec_t* p = prop_rec(f, prop_id);
  tm_string_record_t old = {};
  // A value read from a file may fill the whole record; UNDO gives it back whole.
  kv_value_text(&p->nvalue, &old);
  // The log entry comes first and its two texts follow. The old text was taken out above because
  // tm_copy_value overwrites the record.
  tm_undo_put_object(f, prop_id, tm_undo_prop_value);
  tm_undo_put_texts(&old, &value);
  tm_copy_value(&value, &p->nvalue);
  tm_property_compute_newbounds(&p->gene, p, status);
}

KvBoxesBefore::KvBoxesBefore(tm_file_index_t f, INTEGER16 id) : f_(f) {
  // Notes the boxes of an object and of its fathers up to the top. The size test ends a chain of
  // fathers that loops: with a highest id of 40, at most 41 boxes are taken.
  const INTEGER16 n = tm_header_id_max(f, status);
  for (INTEGER16 a = id; a >= 1 && a <= n && boxes_.size() <= static_cast<size_t>(n);
       a = at(f, a)->father)
    boxes_.push_back({a, at(f, a)->bounds});
}

void KvBoxesBefore::record() const {
  // To be called once the change is complete. Only boxes that differ on at least one side are
  // logged, so fathers that did not grow cost no undo entry.
  for (const auto& [id, old] : boxes_) {
    const tm_boundsreal_t now = at(f_, id)->bounds;
    if (now.xmin != old.xmin || now.ymin != old.ymin || now.xmax != old.xmax ||
        now.ymax != old.ymax)
      kv_record_bounds(f_, id, old, now);
  }
}

// The two bus bounds that the check works out are dropped; only the verdict on the name is wanted.
bool kv_net_value_ok(const tm_string_record_t& value) {
  INTEGER16 a = 0, b = 0;
  bool ok = false;
  tm_check_bus_property(&value, &a, &b, &ok);
  return ok;
}

// ---------------------------------------------------------------------------
// ADD PROperty and TEMPlate PROperty.

namespace {

struct OwnerRule {
  // Slots beyond the listed names are null and are skipped by refused_name. The net row already
  // fills all eleven, so another name there needs a larger array.
  const char* refused[11];
  const char* message;
  // Ends the "Nothing Valid Selected" warning, so that the user sees which kind of owner the
  // command was looking for.
  const char* suffix;
  int8_t colour;
};

// Indexed by owner_prop - 1, so the order of the rows is fixed: 1 body, 2 pin, 3 frame, 4 net.
const OwnerRule owner_rules[4] = {
    {{"PIN", "NET", "DRIVE", "INIT", "PINTYPE", "RISE", "FRAME", "FREXP", "FALL"},
     "# !! Error : Invalid OWner (Body) For ",
     "  with owner = BODY  ",
     4},
    {{"INST", "GLOBAL", "MODEL", "FRAME", "FREXP"},
     "# !! Error : Invalid OWner (Pin) For ",
     "  with owner = PIN   ",
     1},
    {{"NET", "PIN", "DRIVE", "INIT", "PINTYPE", "RISE", "FALL", "INST", "GLOBAL", "MODEL"},
     "# !! Error : Invalid OWner (Frame) For ",
     "  with owner = FRAME ",
     4},
    {{"INST", "GLOBAL", "MODEL", "PIN", "DRIVE", "INIT", "PINTYPE", "RISE", "FALL", "FRAME",
      "FREXP"},
     "# !! Error : Invalid OWner (Net) For ",
     "  with owner = NET   ",
     5},
};

bool refused_name(const OwnerRule& rule, const tm_string_record_t& name) {
  for (const char* r : rule.refused)
    if (r != nullptr && tm_const_iden_string(r, &name)) return true;
  return false;
}

// The anchor of a net for a new net property: the first selected end of the
// first segment with a usable selected end; 0 when there is none.
INTEGER16 net_anchor(tm_file_index_t f, INTEGER16 net) {
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(f, net, &seg, status);
  for (; in_range(f, seg); tm_inq_next_net_segment_id(f, &seg, status)) {
    if (!live(f, seg)) continue;
    const auto* s = reinterpret_cast<tm_object_segment_rec_t*>(at(f, seg));
    const INTEGER16 e1 = s->vertex1, e2 = s->vertex2;
    // Both ends must be live, even if only one is selected, because the position of each may be
    // needed below.
    if (!live(f, e1) || !live(f, e2)) continue;
    const bool s1 = has(f, e1, tm_status_selected), s2 = has(f, e2, tm_status_selected);
    if (!s1 && !s2) continue;
    const bool v1 = at(f, e1)->object_type == tm_type_vertex_2d;
    const bool v2 = at(f, e2)->object_type == tm_type_vertex_2d;
    // Between two vertices the first selected end wins, e1 before e2. If one end is a pin, only
    // the vertex can serve as anchor, and only if it is itself selected; a segment between two
    // pins gives none.
    if (v1 && v2) return s1 ? e1 : e2;
    const tm_pointreal_t p1 = kv_end_position(f, e1), p2 = kv_end_position(f, e2);
    // A segment of no length between a pin and a vertex is passed over, and the search goes on
    // with the next one.
    if (p1.x == p2.x && p1.y == p2.y) continue;
    if (v1 && s1) return e1;
    if (v2 && s2) return e2;
  }
  return 0;
}

}  // namespace

// Tests everything that needs no undo step first, then walks the holders of the current owner
// kind. Each selected holder gets the property through `apply`, its owner's boxes are recomputed,
// and nets whose NET property changed are bus-checked at the end. One property can therefore be
// added to many holders in one step.
void kv_add_property_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# ADD PROperty ";
  auto echo = [&] { tm_interp_echo(head, n, kw, 2); };
  if (n != 4 && n != 6) {
    echo();
    tm_interp_show(nb_par_invalid);
    return;
  }
  // The value is used as an index into owner_rules, so anything outside 1..4 falls back to body.
  if (kv_pext.owner_prop < 1 || kv_pext.owner_prop > 4) kv_pext.owner_prop = 1;
  const int owner = kv_pext.owner_prop;
  const OwnerRule& rule = owner_rules[owner - 1];
  const tm_string_record_t& name = kw[2];
  const tm_string_record_t& value = kw[3];
  // PIN is missing from the pin row of the table because it gets its own message here, so this
  // test must stay beside the table lookup.
  if (owner == 2 && tm_const_iden_string("PIN", &name)) {
    echo();
    tm_interp_show("# !! Error : \"PIN\" property have to be Fixed and added using BRIM ");
    return;
  }
  if (refused_name(rule, name)) {
    echo();
    Line().add(rule.message).text(name).show();
    return;
  }
  if (const char* why = kv_prop_text_refusal(&name, &value)) {
    echo();
    tm_interp_show(why);
    return;
  }
  // With four words the last position on the sheet is used; with six the typed coordinates replace
  // it.
  tm_pointreal_t p = tm_vext.obj_pos;
  if (n == 6) {
    bool bad = false;
    tm_string_to_real(&kw[4], &p.x, &bad);
    if (bad) {
      echo();
      Line().add("# !! Error : X invalid : \"").text(kw[4]).add("\" ").show();
      return;
    }
    tm_string_to_real(&kw[5], &p.y, &bad);
    if (bad) {
      echo();
      Line().add("# !! Error : Y invalid ").text(kw[5]).add("\" ").show();
      return;
    }
  }
  if (!point_in_page(p)) {
    Line().add(head).word(name).word(value).real(p.x).real(p.y).show();
    tm_interp_show("# !! Error : point invalid ( out of page ) ");
    return;
  }
  // The step is opened before the bus name is looked at: a refused name
  // leaves it empty.
  tm_undo_define_new_step();
  const bool is_net = tm_const_iden_string("NET", &name);
  if ((owner == 2 || owner == 4) && is_net && !kv_net_value_ok(value)) {
    echo();
    Line().add("# !! Error : Invalid NET Bus Name : \"").text(value).add("\" ").show();
    tm_interp_show("# !!  Should be :ex: \"NAME[12:24]\" or \"NAME[12]\"");
    return;
  }

  const tm_file_index_t f = edit_file();
  // The property is placed relative to the base point. With base (100,100) and point (130,90) the
  // offset is (30,-10), and a net anchored at (200,50) gets its property at (230,40).
  const tm_pointreal_t offset{p.x - tm_vext.base_point.x, p.y - tm_vext.base_point.y};
  // A NET property on a pin takes the colour of net properties instead of the pin colour.
  const int8_t colour = owner == 2 && is_net ? 5 : rule.colour;
  bool any = false;

  // The property `name` of one holder: updated when it has one, else made.
  auto apply = [&](INTEGER16 holder, tm_pointreal_t origin) {
    INTEGER16 id = 0;
    bool found = false;
    tm_find_property_name(f, holder, &name, &id, &found);
    // Updating logs three entries, for the move, the value and the height, so that UNDO can
    // restore each of them.
    if (found) {
      move_prop(f, id, origin);
      kv_set_prop_value(f, id, value);
      set_height(f, id, kv_pext.cur_prop_height);
    } else {
      // The boxes are noted before the property exists and compared after both objects are closed,
      // so that any growth of the holder and its fathers can be undone too.
      const KvBoxesBefore boxes(f, holder);
      INTEGER16 type = 0, done = 0;
      // The holder must be open while its child is created, and the two are closed in the reverse
      // order, child first.
      tm_object_open(f, holder, &type, status);
      tm_object_create(f, tm_type_property_2d, {0, 0}, &id, status);
      tm_boundsreal_t box;
      tm_property_2dreal(&name, &value, false, true, 0, kv_pext.cur_prop_height, colour, origin,
                         &done, &box, status);
      tm_object_close(f, id, status);
      tm_object_close(f, holder, status);
      boxes.record();
    }
    // New and updated properties are left selected, so a CHAnge PROperty command can act on them
    // straight away.
    tm_set_object_selected(f, id, true, status);
    any = true;
  };

  INTEGER16 fam = 0;
  if (owner == 1 || owner == 2) {
    // Marks left by earlier work would make check_picked_nets test nets that this command never
    // touched. The net branch clears the mark of each live net in its own loop.
    if (owner == 2) clear_picked_nets(f);
    // The ids are listed before any change, because `apply` creates objects and the family
    // iterators should not run over a file that is growing.
    std::vector<INTEGER16> insts;
    INTEGER16 inst = 0;
    kv_inq_first_inst_id(f, &fam, &inst, status);
    for (; in_range(f, inst); kv_inq_next_inst_id(f, &inst, status)) insts.push_back(inst);
    for (INTEGER16 i : insts) {
      if (!live(f, i)) continue;
      bool changed = false;
      // Worked out for each instance, as the same offset on the sheet becomes a different one
      // inside a symbol that is rotated or flipped.
      const tm_pointreal_t origin = turned_back(f, i, offset);
      if (owner == 1) {
        INTEGER16 bpf = 0, pinfam = 0;
        kv_inq_inst_child_id(f, i, &bpf, &pinfam, status);
        if (live(f, bpf) && has(f, bpf, tm_status_selected)) {
          apply(bpf, origin);
          changed = true;
        }
      } else {
        std::vector<INTEGER16> ppfs;
        INTEGER16 pin = 0, ppf = 0;
        kv_inq_inst_first_pin_id(f, i, &pin, &ppf, status);
        for (; in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
          ppfs.push_back(ppf);
        for (INTEGER16 pp : ppfs) {
          if (!live(f, pp) || !has(f, pp, tm_status_selected)) continue;
          apply(pp, origin);
          changed = true;
          // Only marked here; the bus check waits until all pins are done, so each net is tested
          // once with its final properties.
          if (is_net) tm_set_object_picked(f, pin_net(f, pp, "KV_ADD_PROPERTY_CMD"), true, status);
        }
      }
      if (changed) kv_compute_set_new_inst_bounds(f, i, status);
    }
  } else if (owner == 3) {
    std::vector<INTEGER16> frames;
    INTEGER16 frame = 0;
    kv_inq_first_frame_id(f, &fam, &frame, status);
    for (; in_range(f, frame); kv_inq_next_frame_id(f, &frame, status)) frames.push_back(frame);
    for (INTEGER16 fr : frames) {
      if (!live(f, fr)) continue;
      INTEGER16 graphics = 0, propfam = 0;
      kv_inq_graphics_property_id(f, fr, &graphics, &propfam, status);
      if (!live(f, graphics) || !live(f, propfam)) continue;
      bool taking = false;
      const INTEGER16 nmax = tm_header_id_max(f, status);
      // A frame counts as chosen when any live child of its graphics is selected. The loop ends at
      // the first one, and the property then goes to the frame's property family, not to the
      // graphics.
      for (INTEGER16 c = at(f, graphics)->child1; c >= 1 && c <= nmax && !taking;
           c = at(f, c)->following)
        taking = live(f, c) && has(f, c, tm_status_selected);
      if (!taking) continue;
      apply(propfam, offset);
      kv_compute_set_new_frame_bounds(f, fr, status);
    }
  } else {
    std::vector<INTEGER16> nets;
    INTEGER16 net = 0;
    kv_inq_first_net_id(f, &fam, &net, status);
    for (; in_range(f, net); kv_inq_next_net_id(f, &net, status)) nets.push_back(net);
    for (INTEGER16 nt : nets) {
      if (!live(f, nt)) continue;
      tm_set_object_picked(f, nt, false, status);
      // The net is chosen through its selected segment ends, and the anchor found doubles as the
      // reference point of the new property. A net without one is left alone.
      const INTEGER16 anchor = net_anchor(f, nt);
      if (anchor == 0) continue;
      const tm_pointreal_t a = at(f, anchor)->origin;
      apply(kv_net_propfam_id(f, nt), {a.x + offset.x, a.y + offset.y});
      if (is_net) tm_set_object_picked(f, nt, true, status);
      kv_compute_set_new_net_bounds(f, nt, status);
    }
  }
  if (owner == 2 || owner == 4) check_picked_nets(f);

  if (any) {
    Line().add(" ADD PROperty ").word(name).word(value).real(p.x).real(p.y).show();
    kv_update_current_page();
  } else {
    echo();
    Line().add("# !! Warning : Nothing Valid Selected ? ").add(rule.suffix).show();
  }
}

void kv_template_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) {
    tm_interp_echo("# TEMPlate PROperty ", n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  INTEGER32 h = 0;
  bool bad = false;
  // Zero is accepted and negative heights are refused. The height is stored only after this test,
  // so a bad word leaves the current one in force.
  tm_string_to_real(&kw[2], &h, &bad);
  if (bad || h < 0) {
    tm_interp_echo("# TEMPlate PROperty ", n, kw, 2);
    tm_interp_show("# !! Error :  property HEIGHT  INVALID ? ");
    return;
  }
  // A step of its own, which records nothing: UNDO passes over it.
  tm_undo_define_new_step();
  // Used by ADD PROperty both for new properties and for existing ones that it updates.
  kv_pext.cur_prop_height = h;
  Line().add(" TEMPlate PROperty  ").real(h).show();
}

// ---------------------------------------------------------------------------
// CHAnge PROperty HEIght, ORIentation and SWItches.

namespace {

// Applies `change` to each selected property of the edited file that may
// change (the invisible ones too with `with_invisible`), in one undo step;
// `after` runs for each owner as the walk leaves it. Answers whether any
// property changed.
template <typename C, typename A>
bool change_selected(tm_file_index_t f, bool with_invisible, C change, A after) {
  // Opened before the walk, when it is not yet known whether anything is selected; the result
  // tells the caller which message to show.
  tm_undo_define_new_step();
  bool any = false;
  walk_properties(
      f, kv_pext.smash_done,
      [&](INTEGER16 id, const Place&, Visit& v) {
        if (!eligible(f, id, with_invisible)) return;
        change(id);
        // Sets the flag of this owner, which the `after` step reads, together with the answer for
        // the whole walk.
        v.changed = any = true;
      },
      after);
  return any;
}

}  // namespace

void kv_change_prop_height_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty HEIght ";
  if (n != 4) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  INTEGER32 h = 0;
  bool bad = false;
  tm_string_to_real(&kw[3], &h, &bad);
  if (bad) {
    tm_interp_echo(head, n, kw, 3);
    Line().add("# !! Error : new height invalid : \"").text(kw[3]).add("\" ").show();
    return;
  }
  const tm_file_index_t f = edit_file();
  const bool any = change_selected(
      f, false, [&](INTEGER16 id) { set_height(f, id, h); }, recompute_changed(f));
  if (any) {
    Line().add(" CHAnge PROperty HEIght ").word(kw[3]).show();
    kv_update_current_page();
  } else {
    Line().add(head).word(kw[3]).show();
    tm_interp_show("# !! Warning : Nothing Valid Selected  ? ");
  }
}

void kv_change_prop_orientation_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty ORIentation ";
  if (n != 4) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  int rotate = -1;
  // The word is matched as text, not converted: "0" gives 0, "90" gives 1, "270" and "-90" both
  // give 3. Code 2 is never produced, so "180" leaves -1 and is refused.
  if (tm_const_equal_string("0", &kw[3])) rotate = 0;
  if (tm_const_equal_string("90", &kw[3])) rotate = 1;
  if (tm_const_equal_string("270", &kw[3]) || tm_const_equal_string("-90", &kw[3])) rotate = 3;
  if (rotate < 0) {
    tm_interp_echo(head, n, kw, 3);
    Line().add("# !! Error : new orientation invalid : \"").text(kw[3]).add("\" ").show();
    return;
  }
  const tm_file_index_t f = edit_file();
  const bool any = change_selected(
      f, false,
      [&](INTEGER16 id) {
        tm_object_property_rec_t* p = prop_rec(f, id);
        // The old rotation must be logged before it is overwritten below; the box is computed last
        // because it depends on the new one.
        if (tm_undo_objet_rec_t* e = log_element(f, id, tm_undo_prop_rotate)) {
          e->UU.U1.old_rotate = p->rotate;
          e->UU.U1.new_rotate = static_cast<INTEGER16>(rotate);
        }
        p->rotate = static_cast<int8_t>(rotate);
        tm_property_compute_newbounds(&p->gene, p, status);
      },
      recompute_changed(f));
  if (any) {
    Line().add(" CHAnge PROperty ORIentation ").words(n, kw, 3).show();
    kv_update_current_page();
  } else {
    tm_interp_show(head);
    tm_interp_show("# !! Warning : Nothing Valid Selected  ? ");
  }
}

void kv_change_prop_switches_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty SWItches ";
  if (n != 4) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // Only the first letter decides, so "v" and "Visible" are the same. An empty word is read as a
  // blank and refused like any other letter.
  const char c = kw[3].len > 0 ? kw[3].char_[0] : ' ';
  if (c != 'v' && c != 'V' && c != 'n' && c != 'N') {
    tm_interp_echo(head, n, kw, 3);
    Line().add("# !! Error : switches invalid : \"").text(kw[3]).add("  ").show();
    return;
  }
  const bool visible = c == 'v' || c == 'V';
  const tm_file_index_t f = edit_file();
  // Invisible properties are included so that they can be shown again. No owner's boxes are
  // recomputed after this change, hence the empty last step.
  const bool any = change_selected(
      f, true,
      [&](INTEGER16 id) {
        tm_object_property_rec_t* p = prop_rec(f, id);
        if (tm_undo_objet_rec_t* e = log_element(f, id, tm_undo_prop_switches)) {
          e->UU.U1.set_unvisible = true;
          // The log entry also carries the fixed flag, which this command leaves alone, so old and
          // new get the same value.
          e->UU.U1.old_fixed = e->UU.U1.new_fixed = p->fixed;
          e->UU.U1.old_visible = p->visible;
          e->UU.U1.new_visible = visible;
        }
        // Visibility is kept twice, in the property record and as a status bit. `eligible` reads
        // the bit, so both must be set together.
        p->visible = visible;
        tm_set_object_unvisible(f, id, !visible, status);
      },
      [](Owner, INTEGER16, const Visit&) {});
  if (any) {
    Line().add(" CHAnge PROperty SWItches ").add(visible ? " Visible " : " Novisible ").show();
    kv_update_current_page();
  } else {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show("# !! Warning : Nothing Valid Selected  ? ");
  }
}

// ---------------------------------------------------------------------------
// CHAnge PROperty POSition.

void kv_change_prop_position_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty POSition ";
  if (n != 3 && n != 5) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_pointreal_t target = tm_vext.obj_pos;
  if (n == 3) {
    if (!point_in_page(target)) {
      Line().add(head).real(target.x).real(target.y).show();
      tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
  } else {
    bool bx = false, by = false;
    if (!read_point(kw[3], kw[4], &target, &bx, &by) || !point_in_page(target)) {
      Line().add(head).real(target.x).real(target.y).show();
      tm_interp_show("# !! Error : Invalid point (outside of page ...) ? ");
      return;
    }
  }
  const tm_file_index_t f = edit_file();
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(f, &page, status);
  tm_undo_define_new_step();
  // Every selected property is moved by this one offset, so they keep their places relative to
  // each other apart from snapping.
  const tm_pointreal_t offset{target.x - tm_vext.base_point.x, target.y - tm_vext.base_point.y};
  bool any = false, fixed_met = false;
  walk_properties(
      f, kv_pext.smash_done,
      [&](INTEGER16 id, const Place& place, Visit& v) {
        if (!eligible(f, id)) return;
        // Properties that belong to a symbol are reached only while smash_done is set. They can't
        // be moved here, so they are deselected and reported after the walk.
        if (place.kind == Kind::symbol_body || place.kind == Kind::symbol_pin) {
          tm_set_object_selected(f, id, false, status);
          fixed_met = true;
          return;
        }
        tm_pointreal_t a{0, 0}, snapped{0, 0};
        // The move is reckoned on the sheet from the snapped origin. If the origin (103,98) snaps
        // to (100,100) and the offset is (30,0), the target is (130,100) and the move is (27,2),
        // which also takes out the distance from the grid.
        tm_object_abs_origin(f, id, place.inst, &a, status);
        tm_round_snap(a, &snapped);
        const tm_pointreal_t to{snapped.x + offset.x, snapped.y + offset.y};
        if (tm_object_out_page(f, id, to, page)) {
          const tm_object_property_rec_t* p = prop_rec(f, id);
          tm_string_record_t pname = {}, pvalue = {};
          tm_copy_string(p->name.char_, p->name.len < 0 ? 0 : p->name.len, &pname);
          kv_value_text(&p->nvalue, &pvalue);
          Line().add(head).real(target.x).real(target.y).show();
          Line()
              .add("# !! Error : Property Move outside of page : ?  \"")
              .text(pname)
              .add("\"  \"")
              .text(pvalue)
              .add("\" ")
              .show();
          // Only this owner is left early. Properties of it that were already moved stay moved and
          // its boxes are still recomputed; the walk then goes on with the next owner.
          v.skip_owner = true;
          return;
        }
        tm_pointreal_t d{to.x - a.x, to.y - a.y};
        // The move was worked out on the sheet, but the origin is stored in the orientation of the
        // symbol, so it is turned back before it is added.
        if (place.inst != 0) d = turned_back(f, place.inst, d);
        const tm_pointreal_t o = at(f, id)->origin;
        move_prop(f, id, {o.x + d.x, o.y + d.y});
        v.changed = any = true;
      },
      recompute_changed(f));
  if (any) {
    // The base point follows the move, so the next command measures its offset from here. It stays
    // where it was when nothing moved.
    tm_round_snap(target, &tm_vext.base_point);
    Line().add(" CHAnge PROperty POSition ").real(target.x).real(target.y).show();
    if (fixed_met) tm_interp_show("# !! Warning : You can not move FIXED properties (use BRIM) ? ");
    kv_update_current_page();
  } else {
    tm_interp_show(head);
    tm_interp_show("# !! Warning : Nothing Valid Selected  ? ");
    if (fixed_met) {
      tm_interp_show("# !! Warning : You can not move FIXED properties (use BRIM) ? ");
      // Deselecting the fixed properties changed what the page shows, so it is redrawn although
      // nothing moved.
      kv_update_current_page();
    }
  }
}

// ---------------------------------------------------------------------------
// CHAnge PROperty VALue.

void kv_change_prop_value_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty VALue ";
  if (n != 4 && n != 5) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const bool named = n == 5;
  // The value is always the last word: kw[3] in the short form, kw[4] when kw[3] names the
  // property.
  const tm_string_record_t& value = kw[n - 1];
  if (const char* why = kv_prop_text_refusal(named ? &kw[3] : nullptr, &value)) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(why);
    return;
  }
  const tm_file_index_t f = edit_file();
  tm_undo_define_new_step();
  // The picked marks tell check_picked_nets which nets to test, so the command has to start with
  // none set.
  clear_picked_all(f);
  bool any = false, bad_bus = false;
  walk_properties(
      f, false,
      [&](INTEGER16 id, const Place& place, Visit& v) {
        if (!eligible(f, id)) return;
        const tm_object_property_rec_t* p = prop_rec(f, id);
        // With a name given, selected properties of other names are passed over without a message
        // of their own.
        if (named && !tm_name_iden_string(&p->name, &kw[3])) return;
        const bool net_prop =
            (place.kind == Kind::inst_pin || place.kind == Kind::net) && is_net_name(p);
        // Only NET properties of pins and nets must be valid bus names. The first one met ends the
        // walk, as the same value would fail for all of them. Properties changed before it stay
        // changed and remain in the undo step.
        if (net_prop && !kv_net_value_ok(value)) {
          tm_interp_echo(head, n, kw, 3);
          tm_interp_show("# !! Error : Property NET Invalid ? ");
          bad_bus = true;
          v.stop = true;
          return;
        }
        kv_set_prop_value(f, id, value);
        v.changed = any = true;
        // The changed property sits on the pin, but the bus check works on nets, so the net joined
        // to that pin is marked.
        if (place.kind == Kind::inst_pin && net_prop)
          tm_set_object_picked(f, pin_net(f, place.holder, "KV_CHA_PROPERTY_CMD"), true, status);
        if (place.kind == Kind::net && named) tm_set_object_picked(f, place.owner, true, status);
      },
      recompute_changed(f));
  if (!bad_bus) {
    check_picked_nets(f);
    if (any) {
      Line().add(" CHAnge PROperty VALue ").words(n, kw, 3).show();
    } else if (named) {
      Line().add(head).words(n, kw, 3).show();
      tm_interp_show("# !! Warning : No Property VALID of this name Selected  ? ");
      tm_interp_show("# !! Selected Properties , may be , are FIXED . ");
    } else {
      Line().add(head).words(n, kw, 3).show();
      tm_interp_show("# !! Warning : No Property VALID Selected  ? ");
      tm_interp_show("# !! Selected Properties , if any , are FIXED . ");
    }
  }
  // Needed above all after a refused bus name: the check that clears the marks was skipped then,
  // and nets marked earlier in the walk still carry them.
  clear_picked_all(f);
  kv_update_current_page();
}

// ---------------------------------------------------------------------------
// EDIt PROperty.

void kv_edit_property_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# EDIt PROperty ";
  if (n != 2 && n != 3 && n != 5) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // The bare command changes nothing in the sheet: it puts its own text in the command line for
  // the user to complete, and returns before any undo step is opened.
  if (n == 2) {
    tm_copy_const(" EDIt PROperty ", &tm_iext.str_cmd);
    tm_display_cmd(&tm_iext.str_cmd);
    return;
  }
  const tm_string_record_t& value = kw[2];
  if (const char* why = kv_prop_text_refusal(nullptr, &value)) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show(why);
    return;
  }
  tm_pointreal_t p = tm_vext.obj_pos;
  if (n == 5) {
    bool bx = false, by = false;
    if (!read_point(kw[3], kw[4], &p, &bx, &by)) {
      tm_interp_echo(head, n, kw, 2);
      tm_interp_show("# !! Error :  parameter X or Y  Invalid ? ");
      return;
    }
  }
  if (!point_in_page(p)) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show("# !! Error :  point outside of page ? ");
    return;
  }
  const tm_file_index_t f = edit_file();
  tm_undo_define_new_step();
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // The old selection is dropped so that, once the walk is over, the selected properties are
  // exactly those that were edited.
  for (INTEGER16 id = 1; id >= 1 && id <= nmax; ++id) tm_set_object_selected(f, id, false, status);

  bool any = false, bad_bus = false;
  std::vector<INTEGER16> bus_nets;  // nets whose NET property changed, per owner
  walk_properties(
      f, false,
      [&](INTEGER16 id, const Place& place, Visit& v) {
        // The selection plays no part here; every live, visible property of an instance, net or
        // frame is a candidate.
        if (has(f, id, tm_status_unvisible)) return;
        // The test is made with the box as it lies on the sheet, which is why the instance is
        // passed along. All properties under the point take the value, not just the first one
        // found.
        if (!tm_point_inside_obj_absbounds(f, id, place.inst, &p, status)) return;
        const bool net_prop = (place.kind == Kind::inst_pin || place.kind == Kind::net) &&
                              is_net_name(prop_rec(f, id));
        if (net_prop && !kv_net_value_ok(value)) {
          tm_interp_echo(head, n, kw, 2);
          tm_interp_show("# !! Error : Property NET Invalid ? ");
          bad_bus = true;
          v.stop = true;
          return;
        }
        kv_set_prop_value(f, id, value);
        tm_set_object_selected(f, id, true, status);
        v.changed = any = true;
        if (net_prop)
          bus_nets.push_back(place.kind == Kind::net
                                 ? place.owner
                                 : pin_net(f, place.holder, "KV_EDIT_PROPERTY_CMD"));
      },
      [&](Owner o, INTEGER16 id, const Visit& v) {
        if (v.changed && !bad_bus) {
          // The order depends on the owner: instances and frames get their boxes before the bus
          // checks, a net gets its boxes after them.
          if (o != Owner::net) recompute_owner(f, o, id);
          for (INTEGER16 net : bus_nets) check_bus(f, net);
          if (o == Owner::net) recompute_owner(f, o, id);
        }
        // Emptied after every owner, changed or not, so that no net is checked again on behalf of
        // the next one.
        bus_nets.clear();
      });
  if (bad_bus) return;
  if (any) {
    Line().add(" EDIt PROperty  ").word(value).real(p.x).real(p.y).show();
    kv_update_current_page();
  } else {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show("# !! Nothing VALID pointed for EDIt PROperty ? ");
    tm_interp_show("# !! Pointed Properties , if any , are FIXED . ");
  }
}
