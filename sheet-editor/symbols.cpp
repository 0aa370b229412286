// Symbols and instances on a sheet: sheet symbols copied from a symbol
// file's component or from another sheet, instances made from the initial
// instance, the joining of an instance's pins to the wiring, deletion and
// replacement of instances, and the bounds of frames, symbols and instances.
#include <vector>

#include "objects.h"
#include "symbols.h"
#include "kolv5.h"
#include "nets.h"
#include "tm_geometry.h"

namespace {

using kv_objects::at;
using kv_objects::gene;
using kv_objects::id_max;
using kv_objects::in_range;

// Reads the object without a range check, so the id must already be known to lie in the file; live
// is the variant for ids that may be 0 or stale.
bool deleted(tm_file_index_t f, INTEGER16 id) {
  return tm_gene_deleted(at(f, id));
}

// The range test comes first and short-circuits, so the deleted flag is not read through an id
// that is out of range.
bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !deleted(f, id);
}

// Leaves an object that already carries the mark alone, so callers may mark the same object twice.
// The pin connection relies on this when both halves of a split segment each mark the original.
void mark_deleted(tm_file_index_t f, INTEGER16 id) {
  if (!deleted(f, id)) tm_set_object_deleted(f, id, true, status);
}

// Ends the current operation with an error code. Nothing after a call to it is reachable: callers
// have no return of their own behind it, so tm_set_status must not come back when handed one of
// these codes. If it did, the behaviour would be undefined.
[[noreturn]] void fail(INTEGER16 code) {
  tm_set_status(code, status);
  __builtin_unreachable();
}

// Views the same storage as another record type and checks nothing. The caller has to know the
// object's type, usually from an object_type test or from the chain in which it found the object.
template <typename R>
R* as(gene* g) {
  return reinterpret_cast<R*>(g);
}

tm_object_instance_rec_t* inst_rec(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_instance_rec_t>(at(f, id));
}

tm_object_symbol_rec_t* symb_rec(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_symbol_rec_t>(at(f, id));
}

tm_object_pinpropfam_rec_t* ppf_rec(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_pinpropfam_rec_t>(at(f, id));
}

tm_object_segment_rec_t* seg(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_segment_rec_t>(at(f, id));
}

tm_object_property_rec_t* prop_rec(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_property_rec_t>(at(f, id));
}

// Compares coordinates exactly, with no tolerance. Two points count as one place when they hold
// identical values, so positions to be matched must be copied or snapped and not recomputed with
// rounding differences.
bool same(tm_pointreal_t a, tm_pointreal_t b) {
  return a.x == b.x && a.y == b.y;
}

// The starting value for a union of boxes, before any child has widened it. union_children reports
// separately whether a child was met, so that this value is not stored as a real box.
constexpr tm_boundsreal_t empty_box = {tm_bounds_empty_min, tm_bounds_empty_min,
                                       tm_bounds_empty_max, tm_bounds_empty_max};

// Opens an existing object so that what is created or copied next becomes its child. The type that
// tm_object_open reports is dropped. Each call needs its close_obj, innermost object first.
void open_obj(tm_file_index_t f, INTEGER16 id) {
  INTEGER16 type = 0;
  tm_object_open(f, id, &type, status);
}

void close_obj(tm_file_index_t f, INTEGER16 id) {
  tm_object_close(f, id, status);
}

// Creates an object of `type` at `origin` as the last child of what is open
// or being created, completed by `make`; it stays being created.
template <typename Make>
INTEGER16 create(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin, Make make) {
  // The object is left open on return, so later create and create_leaf calls land inside it until
  // the caller closes it. That is how build_symbol_skeleton nests its tree.
  INTEGER16 id = 0;
  tm_object_create(f, type, origin, &id, status);
  INTEGER16 done = 0;
  make(&done);
  return id;
}

// Creates and closes an empty family object under `father` (open it first).
INTEGER16 create_leaf(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin) {
  // The switch picks the completing call that belongs to the type. A type outside the five cases
  // would be created and closed without one.
  INTEGER16 id = create(f, type, origin, [&](INTEGER16* done) {
    switch (type) {
      case tm_type_pin_family:
        tm_pin_family(done, status);
        break;
      case tm_type_bodpropfam:
        tm_bodpropfam(done, status);
        break;
      case tm_type_property_family:
        tm_property_family(done, status);
        break;
      case tm_type_graphics:
        tm_graphics(done, status);
        break;
      case tm_type_pinpropfam:
        tm_pinpropfam(done, status);
        break;
      default:
        break;
    }
  });
  // Closing here restores the father as the open object, so several leaves can be made one after
  // another as siblings.
  close_obj(f, id);
  return id;
}

// Which properties a copy takes.
enum class Fixed { any, fixed_only, free_only };

// Copies the live children of `src` (slot fs) under `dst` (slot ft), each at
// its own stored origin; a copied property that is not visible gets the
// invisible mark. Answers the number copied.
int copy_live_children(tm_file_index_t fs, INTEGER16 src, tm_file_index_t ft, INTEGER16 dst,
                       Fixed which, bool graphics) {
  // An id of 0 stands for a family that was not found; there is then nothing to copy or nowhere to
  // put it, which counts as zero copies and is no error.
  if (src <= 0 || dst <= 0) return 0;
  const INTEGER16 smax = id_max(fs);
  // The children are listed before the first copy is made. Source and target may be the same
  // sheet, as when an instance is made from the initial one, and the walk along the chain is then
  // over before new objects appear.
  std::vector<INTEGER16> todo;
  for (INTEGER16 c = at(fs, src)->child1; c >= 1 && c <= smax; c = at(fs, c)->following) {
    gene* g = at(fs, c);
    if (tm_gene_deleted(g)) continue;
    // The filter applies to 2D properties alone; children of other types pass whatever is asked
    // for. With graphics set, nothing is filtered.
    if (!graphics && g->object_type == tm_type_property_2d && which != Fixed::any) {
      const bool fixed = as<tm_object_property_rec_t>(g)->fixed;
      // Skips on a mismatch. For free_only the left side is false, so a fixed property (true) is
      // skipped and a free one (false) is kept; for fixed_only it is the other way round.
      if ((which == Fixed::fixed_only) != fixed) continue;
    }
    todo.push_back(c);
  }
  // Returns before the target is opened, so an empty source leaves the target untouched.
  if (todo.empty()) return 0;
  open_obj(ft, dst);
  for (INTEGER16 c : todo) {
    INTEGER16 copy = 0;
    tm_object_copy(fs, c, at(fs, c)->origin, ft, &copy, status);
    // The visibility is read from the copy, and the invisible mark is a separate object state that
    // has to be set on it. Graphics copies skip this step.
    if (!graphics && at(ft, copy)->object_type == tm_type_property_2d &&
        !prop_rec(ft, copy)->visible)
      tm_set_object_unvisible(ft, copy, true, status);
  }
  close_obj(ft, dst);
  return static_cast<int>(todo.size());
}

// The children of a new sheet symbol, all at (0, 0).
struct SymbolSkeleton {
  // Ids stay 0 until build_symbol_skeleton fills them. The copying functions take the whole set,
  // since one source object is spread over both the symbol's side and the initial instance's side.
  INTEGER16 symbol = 0, pin_family = 0, body = 0, propfam = 0, graphics = 0, inst_init = 0,
            init_pin_family = 0, init_bodpropfam = 0;
};

// Builds the empty tree of a sheet symbol at the end of the symbol family: the symbol holds a pin
// family, a body with property family and graphics, and an initial instance with its own pin
// family and body property family. The order of the create and close calls is what defines the
// nesting, so a call moved across a close_obj would land under another father.
SymbolSkeleton build_symbol_skeleton(tm_file_index_t f, const tm_string_record_t* path) {
  SymbolSkeleton s;
  const tm_pointreal_t zero = {0, 0};
  INTEGER16 fam = 0, first = 0;
  // The family id is what is wanted here; the first symbol that comes with it is not used.
  kv_inq_first_symbol_id(f, &fam, &first, status);
  open_obj(f, fam);
  s.symbol = create(f, tm_type_symbol, zero, [&](INTEGER16* d) { tm_symbol(path, d, status); });
  s.pin_family = create_leaf(f, tm_type_pin_family, zero);
  s.body = create(f, tm_type_body, zero, [&](INTEGER16* d) { tm_body(d, status); });
  s.propfam = create_leaf(f, tm_type_property_family, zero);
  s.graphics = create_leaf(f, tm_type_graphics, zero);
  close_obj(f, s.body);
  // The initial instance is a child of the symbol itself, unrotated and unflipped. It serves as
  // the pattern from which kv_create_inst_frominst_init makes the placed instances.
  s.inst_init = create(f, tm_type_instance, zero,
                       [&](INTEGER16* d) { tm_instance(s.symbol, 0, false, d, status); });
  s.init_pin_family = create_leaf(f, tm_type_pin_family, zero);
  s.init_bodpropfam = create_leaf(f, tm_type_bodpropfam, zero);
  close_obj(f, s.inst_init);
  close_obj(f, s.symbol);
  close_obj(f, fam);
  // The path and the back link to the symbol are written straight into the records once the tree
  // is closed. kv_check_new_symbol later finds the symbol by this path.
  tm_copy_line(path, &symb_rec(f, s.symbol)->path);
  inst_rec(f, s.inst_init)->symbol = s.symbol;
  return s;
}

// A new pin pair: the pin copied under the symbol's pin family and a fresh
// pin-property family at the same origin under the initial instance's.
void add_pin_pair(tm_file_index_t fs, INTEGER16 pin, const SymbolSkeleton& s, tm_file_index_t ft,
                  INTEGER16* new_pin, INTEGER16* new_ppf) {
  // Both halves of the pair get the pin's own origin. They are appended in step, one to each
  // family, so the two families keep the same order and length as pins are added.
  const tm_pointreal_t o = at(fs, pin)->origin;
  open_obj(ft, s.pin_family);
  tm_object_copy(fs, pin, o, ft, new_pin, status);
  close_obj(ft, s.pin_family);
  open_obj(ft, s.init_pin_family);
  *new_ppf = create_leaf(ft, tm_type_pinpropfam, o);
  close_obj(ft, s.init_pin_family);
  // A pin of the initial instance belongs to no net and has no dot. inst_bounds treats a net other
  // than 0 on the initial instance as an error, so the 0 must be set here.
  ppf_rec(ft, *new_ppf)->net = 0;
  ppf_rec(ft, *new_ppf)->dotted = false;
}

// Steps a to d of a component copy for one body and its pins.
template <typename FirstPin, typename NextPin>
void copy_body_and_pins(tm_file_index_t fs, INTEGER16 body, const SymbolSkeleton& s,
                        tm_file_index_t ft, FirstPin first_pin, NextPin next_pin) {
  // Splits the source between the symbol and its initial instance. Fixed properties go to the
  // symbol and are shared by its instances; free ones go to the initial instance, from which each
  // new instance takes its own copies. The same split is made for the body and for each pin.
  INTEGER16 graphics = 0, propfam = 0;
  // A source without a body still contributes its pins.
  if (body > 0) {
    bm_inq_graphics_property_id(fs, body, &graphics, &propfam, status);
    copy_live_children(fs, graphics, ft, s.graphics, Fixed::any, true);
    copy_live_children(fs, propfam, ft, s.propfam, Fixed::fixed_only, false);
    copy_live_children(fs, propfam, ft, s.init_bodpropfam, Fixed::free_only, false);
  }
  // The limit is read once from the source file. The walk ends on the first pin id outside 1 to
  // smax, so a 0 from the iterator stops it.
  const INTEGER16 smax = id_max(fs);
  INTEGER16 pin = 0;
  first_pin(&pin);
  while (pin >= 1 && pin <= smax) {
    // A deleted pin is left out, yet the walk still steps on from it, because live pins may
    // follow.
    if (!deleted(fs, pin)) {
      INTEGER16 np = 0, nq = 0;
      add_pin_pair(fs, pin, s, ft, &np, &nq);
      copy_live_children(fs, pin, ft, np, Fixed::fixed_only, false);
      copy_live_children(fs, pin, ft, nq, Fixed::free_only, false);
    }
    next_pin(&pin);
  }
}

// Changes are allowed in the sheet being edited and in no other slot. The text is the caller's
// complete message, printed before the operation is ended.
void need_edit(tm_file_index_t f, const char* text) {
  if (f != tm_vext.file_id_edit) {
    tm_debug("%s", text);
    fail(tm_code_file_id_invalid);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Symbol and instance creation.

void kv_check_new_symbol(tm_file_index_t f, const tm_string_record_t* symbol_path, bool* path_found,
                         INTEGER16* symbol_id_out, STATUS_T* st) {
  *path_found = false;
  *symbol_id_out = 0;
  // Walks the symbol family and stops at the first live symbol whose path is identical. Deleted
  // symbols with the same path are passed over, so a path whose symbol was deleted counts as new.
  // With no match the answers stay false and 0.
  INTEGER16 fam = 0, s = 0;
  kv_inq_first_symbol_id(f, &fam, &s, st);
  while (in_range(f, s) && !*path_found) {
    if (!deleted(f, s) && tm_string_iden_string(&symb_rec(f, s)->path, symbol_path)) {
      *path_found = true;
      *symbol_id_out = s;
    } else {
      kv_inq_next_symbol_id(f, &s, st);
    }
  }
  st->all = tm_operation_ok;
}

// Turns a component of file slot fs into one symbol on the edited sheet. The component's own body
// and pins are copied first, then those of each live symbol below it, all into the same skeleton.
// The caller must pass a comp id that lies in the file, since the first test reads the object
// directly. The new symbol and its initial instance are returned, but no placed instance is made.
void kv_create_symbol_fromcomp(tm_file_index_t fs, INTEGER16 comp, const tm_string_record_t* path,
                               tm_file_index_t ft, INTEGER16* symbol_id, INTEGER16* inst_init,
                               STATUS_T* st) {
  need_edit(ft, " KV_CREATE_SYMBOL_FROMCOMP : file_index invalid \n");
  // Tested before the skeleton is built, so that a refused component leaves no half-made symbol on
  // the sheet.
  if (deleted(fs, comp)) {
    tm_debug(" KV_CREATE_SYMBOL_FROMCOMP : component deleted : %d\n", comp);
    fail(tm_code_file_data_invalid);
  }
  const SymbolSkeleton s = build_symbol_skeleton(ft, path);
  INTEGER16 body = 0, pinfam = 0, symbfam = 0, frame = 0;
  bm_inq_comp_child_id(fs, comp, &body, &pinfam, &symbfam, &frame, st);
  // The two lambdas hide which iterator supplies the pins, so the component and its symbols can
  // share one copying routine.
  copy_body_and_pins(
      fs, body, s, ft, [&](INTEGER16* p) { bm_inq_comp_first_pin_id(fs, comp, p, status); },
      [&](INTEGER16* p) { bm_inq_comp_next_pin_id(fs, p, status); });
  INTEGER16 sy = 0;
  bm_inq_first_symbol_id(fs, comp, &sy, st);
  // Each further symbol adds to the same graphics, property and pin families, so the sheet symbol
  // ends up as the union of them.
  while (in_range(fs, sy)) {
    if (!deleted(fs, sy)) {
      INTEGER16 sbody = 0, spins = 0;
      bm_inq_symbol_child_id(fs, sy, &sbody, &spins, st);
      copy_body_and_pins(
          fs, sbody, s, ft, [&](INTEGER16* p) { bm_inq_symbol_first_pin_id(fs, sy, p, status); },
          [&](INTEGER16* p) { bm_inq_symbol_next_pin_id(fs, p, status); });
    }
    bm_inq_next_symbol_id(fs, &sy, st);
  }
  // The bounds are computed once, after the last copy, because they are built up from the boxes of
  // the copied children.
  kv_compute_set_new_symbol_bounds(ft, s.symbol, st);
  *symbol_id = s.symbol;
  *inst_init = s.inst_init;
  st->all = tm_operation_ok;
}

// Copies a symbol from one sheet to another or within one. Here the source is already split into
// symbol and initial instance, so each family is copied whole to its counterpart and no fixed or
// free filter is needed.
void kv_create_symbol_fromsymbol(tm_file_index_t fs, INTEGER16 src, const tm_string_record_t* path,
                                 tm_file_index_t ft, INTEGER16* symbol_id, INTEGER16* inst_init_id,
                                 STATUS_T* st) {
  need_edit(ft, " KV_CREATE_SYMBOL_FROMSYMBOL : file_index invalid \n");
  // The range is tested before the deleted flag, as deleted reads the object without a check.
  if (!in_range(fs, src)) {
    tm_debug(" KV_CREATE_SYMBOL_FROMSYMBOL : symbol_id : %d\n", src);
    fail(tm_code_object_id_invalid);
  }
  if (deleted(fs, src)) {
    tm_debug(" KV_CREATE_SYMBOL_FROMSYMBOL : symbol deleted : %d\n", src);
    fail(tm_code_file_data_invalid);
  }
  const SymbolSkeleton s = build_symbol_skeleton(ft, path);
  INTEGER16 body = 0, pinfam = 0, init = 0;
  kv_inq_symbol_child_id(fs, src, &body, &pinfam, &init, st);
  INTEGER16 graphics = 0, propfam = 0, bpf = 0, ipf = 0;
  kv_inq_graphics_property_id(fs, body, &graphics, &propfam, st);
  kv_inq_inst_child_id(fs, init, &bpf, &ipf, st);
  copy_live_children(fs, graphics, ft, s.graphics, Fixed::any, true);
  copy_live_children(fs, propfam, ft, s.propfam, Fixed::any, false);
  copy_live_children(fs, bpf, ft, s.init_bodpropfam, Fixed::any, false);
  INTEGER16 pin = 0, ppf = 0;
  // Walks the source's initial instance and not its pin family, because this iterator yields the
  // pin together with its matching pin-property family, and both sets of properties are needed.
  kv_inq_inst_first_pin_id(fs, init, &pin, &ppf, st);
  while (in_range(fs, pin) && in_range(fs, ppf)) {
    // A deleted pin drops its pair as a whole, so the copied families stay in step.
    if (!deleted(fs, pin)) {
      INTEGER16 np = 0, nq = 0;
      add_pin_pair(fs, pin, s, ft, &np, &nq);
      copy_live_children(fs, pin, ft, np, Fixed::any, false);
      copy_live_children(fs, ppf, ft, nq, Fixed::any, false);
    }
    kv_inq_inst_next_pin_id(fs, &pin, &ppf, st);
  }
  kv_compute_set_new_symbol_bounds(ft, s.symbol, st);
  *symbol_id = s.symbol;
  *inst_init_id = s.inst_init;
  st->all = tm_operation_ok;
}

// Makes a placed instance of a symbol by repeating the initial instance's free properties and
// pin-property families. The pins start with net 0. The caller must then wire them, compute the
// bounds and call kv_link_inst_in_chain, as kv_replace_inst_from_extcomp does; none of these is
// done here.
void kv_create_inst_frominst_init(tm_file_index_t f, INTEGER16 symbol_id, tm_pointreal_t origin,
                                  INTEGER16 rotate, bool fliph, INTEGER16* inst_init,
                                  INTEGER16* obj_inst_id, STATUS_T* st) {
  need_edit(f, " KV_CREATE_INST_FROMINST_INIT : file_index invalid \n");
  if (!in_range(f, symbol_id)) {
    tm_debug(" KV_CREATE_INST_FROMINST_INIT : symbol_id : %d\n", symbol_id);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, symbol_id)->object_type != tm_type_symbol) {
    tm_debug(" KV_CREATE_INST_FROMINST_INIT : object_type : %15s\n",
             tm_type_name(at(f, symbol_id)->object_type));
    fail(tm_code_object_type_invalid);
  }
  if (deleted(f, symbol_id)) {
    tm_debug(" KV_CREATE_INST_FROMINST_INIT : symbol deleted : %d\n", symbol_id);
    fail(tm_code_file_data_invalid);
  }
  const tm_pointreal_t zero = {0, 0};
  INTEGER16 fam = 0, first = 0;
  // Asks for the instance family of the sheet; the new instance becomes its last child.
  kv_inq_first_inst_id(f, &fam, &first, st);
  open_obj(f, fam);
  // The symbol id, rotation and flip are stored in the instance, while pins and graphics stay with
  // the symbol.
  const INTEGER16 inst = create(f, tm_type_instance, origin, [&](INTEGER16* d) {
    tm_instance(symbol_id, rotate, fliph, d, status);
  });
  tm_set_object_selected(f, inst, true, st);
  const INTEGER16 pin_family = create_leaf(f, tm_type_pin_family, zero);
  const INTEGER16 bodpropfam = create_leaf(f, tm_type_bodpropfam, zero);
  close_obj(f, inst);
  close_obj(f, fam);

  INTEGER16 body = 0, spins = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol_id, &body, &spins, &init, st);
  INTEGER16 init_bpf = 0, init_pins = 0;
  kv_inq_inst_child_id(f, init, &init_bpf, &init_pins, st);
  // The copies are the instance's own, so a value changed on one instance does not reach the
  // symbol or another instance.
  copy_live_children(f, init_bpf, f, bodpropfam, Fixed::any, false);
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_symbol_first_pin_id(f, symbol_id, &pin, &ppf, st);
  // The loop is driven by the pin-property family. The pin id serves to advance the iterator and,
  // when it turns 0, to end the walk.
  while (in_range(f, ppf)) {
    open_obj(f, pin_family);
    // The origin is taken over unchanged from the initial instance. It is relative to the
    // instance, so rotation and placement do not alter it.
    const INTEGER16 q = create_leaf(f, tm_type_pinpropfam, at(f, ppf)->origin);
    close_obj(f, pin_family);
    // No net yet: the pin gets one when it is joined to the wiring or when an old pin's net is
    // carried over.
    ppf_rec(f, q)->net = 0;
    ppf_rec(f, q)->dotted = false;
    copy_live_children(f, ppf, f, q, Fixed::any, false);
    kv_inq_symbol_next_pin_id(f, &pin, &ppf, st);
    if (pin == 0) break;
  }
  // The selection of the children follows the pin loop, so that the pin-property families made
  // there exist when it is set.
  tm_set_child_selected(f, inst, st);
  tm_set_child_selected(f, pin_family, st);
  *inst_init = init;
  *obj_inst_id = inst;
  st->all = tm_operation_ok;
}

int kv_copy_live_children(tm_file_index_t fs, INTEGER16 src, tm_file_index_t ft, INTEGER16 dst,
                          bool graphics) {
  // The entry for other modules, with no filter on fixed or free. The graphics argument also
  // decides whether copied invisible properties get their mark.
  return copy_live_children(fs, src, ft, dst, Fixed::any, graphics);
}

void kv_link_inst_in_chain(tm_file_index_t f, INTEGER16 symbol_id, INTEGER16 inst_init,
                           INTEGER16 inst_id) {
  // Appends an instance to the symbol's doubly linked chain. The symbol names the first instance,
  // and the initial instance's previous_inst serves as the pointer to the last. Example: linking
  // 50 to an empty chain gives first 50 and last 50; linking 60 then gives 50 a following of 60,
  // 60 a previous of 50, and last 60.
  auto* sy = symb_rec(f, symbol_id);
  auto* init = inst_rec(f, inst_init);
  auto* in = inst_rec(f, inst_id);
  if (sy->instance <= 0) sy->instance = inst_id;
  // When this instance is the first, there is no predecessor, whatever the initial instance still
  // holds as its last one. Without the test an old value there would be linked in front of it.
  const INTEGER16 last = sy->instance == inst_id ? 0 : init->previous_inst;
  in->previous_inst = last;
  in->following_inst = 0;
  init->previous_inst = inst_id;
  init->following_inst = 0;
  // The old last instance is pointed forward to the new one. It is 0 for a first instance and the
  // step is skipped.
  if (last > 0) inst_rec(f, last)->following_inst = inst_id;
}

// ---------------------------------------------------------------------------
// Lookups the pin connection and the replacement use.

bool kv_point_belong_to_midsegnet(tm_file_index_t f, INTEGER16 net_id, tm_pointreal_t pt,
                                  INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = 0;
  if (!in_range(f, net_id)) {
    tm_debug(" KV_POINT_BELONG_TO_MIDSEGNET : net_id :%d\n", net_id);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug(" KV_POINT_BELONG_TO_MIDSEGNET : object_type : %12s\n",
             tm_type_name(at(f, net_id)->object_type));
    fail(tm_code_object_type_invalid);
  }
  st->all = tm_operation_ok;
  // A deleted net is reported and answered with false, whereas a wrong id or type ends the
  // operation.
  if (deleted(f, net_id)) {
    tm_debug(" KV_POINT_BELONG_TO_MIDSEGNET : deleted : %d\n", net_id);
    return false;
  }
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    auto* s = seg(f, c);
    // A segment with a missing or deleted end has no position to test and is passed over.
    if (!live(f, s->vertex1) || !live(f, s->vertex2)) continue;
    INTEGER16 v = 0;
    if (!kv_point_belong_to_segment(f, c, pt, &v, st)) continue;
    // A hit on either end does not count, only one strictly between them. For a segment from (0,0)
    // to (10,0), the point (4,0) is answered and (10,0) is not. The caller splits the segment it
    // gets, and a split at an end would give a piece without length.
    if (same(pt, kv_end_position(f, s->vertex1)) || same(pt, kv_end_position(f, s->vertex2)))
      continue;
    *segment_id = c;
    return true;
  }
  return false;
}

bool kv_segment_exist_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 end_id,
                             tm_pointreal_t pt, INTEGER16* segment_id, STATUS_T* st) {
  const char* p = " KV_SEGMENT_EXIST_IN_NET  :";
  *segment_id = 0;
  if (!in_range(f, net_id)) {
    tm_debug("%s net_id :%d\n", p, net_id);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug("%s object_type : %12s\n", p, tm_type_name(at(f, net_id)->object_type));
    fail(tm_code_object_type_invalid);
  }
  if (deleted(f, net_id)) {
    tm_debug("%s net_id deleted : %d\n", p, net_id);
    fail(tm_code_object_type_invalid);
  }
  // The end, like the net, must exist and be live; this lookup ends the operation where
  // kv_point_belong_to_midsegnet would answer false.
  if (!in_range(f, end_id)) {
    tm_debug("%s vertex_id :%d\n", p, end_id);
    fail(tm_code_object_id_invalid);
  }
  if (deleted(f, end_id)) {
    tm_debug("%s deleted : %d\n", p, end_id);
    fail(tm_code_object_type_invalid);
  }
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    auto* s = seg(f, c);
    // Both ends of each live segment met are checked before the segment is compared, so a damaged
    // net ends the operation even when the damaged segment is not the one sought. Segments behind
    // a match are not looked at.
    for (INTEGER16 e : {s->vertex1, s->vertex2}) {
      if (!in_range(f, e)) {
        tm_debug("%s net_id :%d  segment_id : %d\n vertex_id1 : %12d\n", p, net_id, c, e);
        fail(tm_code_object_id_invalid);
      }
      if (deleted(f, e)) {
        tm_debug("%s net_id :%d  segment_id : %d\nDEL: vertex_id1 : %12d\n", p, net_id, c, e);
        fail(tm_code_object_type_invalid);
      }
    }
    // Picks the far end of a segment that has end_id at one side; 0 means that the segment does
    // not touch end_id.
    const INTEGER16 other = s->vertex1 == end_id   ? s->vertex2
                            : s->vertex2 == end_id ? s->vertex1
                                                   : 0;
    if (other == 0) continue;
    // The far end is matched by position and not by id, so a vertex and a pin at the same point
    // are equally good. This tells the pin connection that a run from end_id to the pin's place
    // already exists.
    if (same(kv_end_position(f, other), pt)) {
      *segment_id = c;
      st->all = tm_operation_ok;
      return true;
    }
  }
  st->all = tm_operation_ok;
  return false;
}

void kv_repl_pinprop_by_vertex_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 k, INTEGER16 v,
                                      INTEGER16* found_seg, bool* vertex_found, INTEGER32* nb_valid,
                                      STATUS_T* st) {
  const char* p = " KV_REPL_PINPROP_BY_VERTEX_IN_NET : ";
  if (!in_range(f, net_id)) {
    tm_debug("%snet_id invalid : %d\n", p, net_id);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug("%snet_id type : %d\n  : type(invalid) : %15s\n", p, net_id,
             tm_type_name(at(f, net_id)->object_type));
    fail(tm_code_object_type_invalid);
  }
  // The pin end k and its replacement v must both be live and must differ. With k equal to v a
  // segment could not be told apart as joining or as to be moved.
  if (!in_range(f, k) || deleted(f, k) || !in_range(f, v) || deleted(f, v) || k == v) {
    tm_debug("%snet_id : %12d\ninvalid : vertex_id : %d    : pinpropfam_id : %d\n", p, net_id, v,
             k);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, k)->object_type != tm_type_pinpropfam) {
    tm_debug("%snet_id : %12d\npinpropfam_id type : %d\n  : type(invalid) : %15s\n", p, net_id, k,
             tm_type_name(at(f, k)->object_type));
    fail(tm_code_object_type_invalid);
  }
  *found_seg = 0;
  *vertex_found = false;
  *nb_valid = 0;
  // Moves the wiring of one net from pin end k to vertex v. With k = 7 and v = 9, a segment 7-12
  // is replaced by 9-12 and 12-7 by 12-9, while 7-9 is only reported in found_seg. The caller
  // decides what becomes of that joining segment: deletion removes it, the repair pass keeps it.
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    INTEGER16 e1 = seg(f, c)->vertex1, e2 = seg(f, c)->vertex2;
    bool recreate = false;
    if (e1 == k) {
      if (e2 == v) {
        // A net may hold one segment between k and v at most; a second one is taken as damaged
        // data.
        if (*found_seg != 0) {
          tm_debug(
              " KV_REPL_PINPROP_BY_VERTEX_IN_NET:a:segment_id_found invalid : %d segment_id "
              ": %d\n",
              *found_seg, c);
          fail(tm_code_object_id_invalid);
        }
        *found_seg = c;
      } else {
        *vertex_found = true;
        // Changes the local copy of the end. The stored segment stays as it is and is replaced
        // further down.
        e1 = v;
        recreate = true;
      }
    }
    if (e2 == k) {
      // The recreate test matters for a segment with k at both ends: e1 has just become v, and
      // without the test the segment would be mistaken for the joining one.
      if (e1 == v && !recreate) {
        if (*found_seg != 0) {
          tm_debug(
              " KV_REPL_PINPROP_BY_VERTEX_IN_NET :b:segment_id_found invalid : %d "
              "segment_id : %d\n",
              *found_seg, c);
          fail(tm_code_object_id_invalid);
        }
        *found_seg = c;
      } else {
        *vertex_found = true;
        e2 = v;
        recreate = true;
      }
    }
    if (recreate) {
      // A changed segment is replaced and not edited in place: the old one gets the deleted mark
      // and a new one takes over its ends.
      mark_deleted(f, c);
      INTEGER16 made = 0;
      kv_create_new_segment(f, net_id, e1, e2, &made, st);
      // Counted only when a segment was really made, as the answer may be 0.
      if (made != 0) ++*nb_valid;
    } else if (e1 != e2) {
      // The joining segment is counted here too. Callers that are about to remove it must
      // therefore compare the count with 1 and not with 0.
      ++*nb_valid;
    }
  }
  // The vertex is assigned to the net only if a segment was moved to it; a mere joining segment
  // changes nothing.
  if (*vertex_found) kv_set_vertex_to_net(f, v, net_id, st);
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Pin connection.

namespace {

// Brings the contents of net src into net dst. Equal or dead nets are a quiet no-op, so callers
// can use it without testing for them.
void merge_into(tm_file_index_t f, INTEGER16 src, INTEGER16 dst) {
  if (src == dst || !live(f, src) || !live(f, dst)) return;
  kv_copy_segmentprop_fromnettonet(f, src, dst, status);
}

// Checks that the ends are in range but not that they are live. The caller is about to replace the
// segment and needs both ids to build the new pieces.
void read_ends(tm_file_index_t f, INTEGER16 s, INTEGER16* x1, INTEGER16* x2) {
  const char* p = " KV_PROCESS_NET_CONNECTED_TO_PIN :";
  if (!in_range(f, s)) {
    tm_debug("%s segment_id : %d\n", p, s);
    fail(tm_code_object_id_invalid);
  }
  *x1 = seg(f, s)->vertex1;
  *x2 = seg(f, s)->vertex2;
  if (!in_range(f, *x1) || !in_range(f, *x2)) {
    tm_debug("%s segment_id : %d\n", p, s);
    tm_debug("%s vertex_id1  : %d\n", p, *x1);
    tm_debug("%s vertex_id2  : %d\n", p, *x2);
    fail(tm_code_object_id_invalid);
  }
}

}  // namespace

void kv_process_net_connected_to_pin(tm_file_index_t f, INTEGER16 inst, INTEGER16 k,
                                     bool process_all_net, STATUS_T* st) {
  if (!in_range(f, inst)) {
    tm_debug(" KV_PROCESS_NET_CONNECTED_TO_PIN  : obj_inst_id : %d\n", inst);
    fail(tm_code_object_id_invalid);
  }
  if (!in_range(f, k)) {
    tm_debug(" KV_PROCESS_NET_CONNECTED_TO_PIN : pinpropfam_id  : %d\n", k);
    fail(tm_code_object_id_invalid);
  }
  // The pin's net on entry is kept, because the loop below may merge nets and so change what the
  // pin names. It is compared again at the end of each round.
  const INTEGER16 np0 = ppf_rec(f, k)->net;
  const tm_pointreal_t p = kv_end_position(f, k);
  bool found = false;
  INTEGER16 nf = 0;
  INTEGER16 made = 0;
  INTEGER16 fam = 0, n = 0;
  kv_inq_first_net_id(f, &fam, &n, st);
  // Visits each live net that passes through the pin's position p. Three cases follow: the pin
  // already names this net, the net has a vertex or other end at p, or a segment merely runs
  // across p. In each the wiring ends up tied to k, and nf is the net that survives.
  for (; n > 0; n = at(f, n)->following) {
    if (deleted(f, n)) continue;
    const tm_boundsreal_t& b = at(f, n)->bounds;
    // A cheap rejection before the costly search of the segments; points on the edge of the box
    // pass. It relies on the stored net bounds being up to date, since a box that is too small
    // would hide a touching net.
    if (p.x < b.xmin || p.x > b.xmax || p.y < b.ymin || p.y > b.ymax) continue;
    INTEGER16 x = 0, v = 0;
    // On success x is the segment hit, and v the end found at the point, or 0 when the point lies
    // along the segment.
    if (!kv_point_belong_to_net(f, n, p, &x, &v, st)) continue;
    // Read again in each round, as joining the pin in an earlier round can have given it another
    // net.
    const INTEGER16 np = ppf_rec(f, k)->net;
    const bool np_live = live(f, np) && at(f, np)->object_type == tm_type_net;
    if (n == np) {
      found = true;
      nf = n;
      INTEGER16 wnet = 0, w = 0;
      bool wfound = false;
      // The vertex search covers the sheet, so the vertex found can belong to another net; that
      // net is then merged into the pin's own.
      kv_find_vertex_at_pt1(f, p, &wnet, &w, &wfound, st);
      INTEGER16 y = 0;
      if (wfound) {
        if (wnet != nf) merge_into(f, wnet, nf);
        INTEGER16 s = 0;
        // The pin is tied to the vertex by a segment, unless it is that end itself or the tie
        // already exists.
        if (w != k && !kv_find_segment_in_net(f, nf, w, k, &s, st))
          kv_create_new_segment(f, nf, w, k, &made, st);
      } else if (kv_point_belong_to_midsegnet(f, nf, p, &y, st)) {
        // The pin sits inside segment y, which is split there: y1-y2 becomes y1-k and y2-k. Each
        // half is made only if no segment already runs from that end to the pin's place.
        INTEGER16 y1 = 0, y2 = 0, s = 0;
        read_ends(f, y, &y1, &y2);
        if (!kv_segment_exist_in_net(f, nf, y1, p, &s, st)) {
          kv_create_new_segment(f, nf, y1, k, &made, st);
          mark_deleted(f, y);
        }
        if (!kv_segment_exist_in_net(f, nf, y2, p, &s, st)) {
          kv_create_new_segment(f, nf, y2, k, &made, st);
          mark_deleted(f, y);
        }
      } else {
        // No vertex at the pin and no segment running through it: the point is an end of x that is
        // no vertex, such as another pin. Unless k is already one of the ends, x is replaced by
        // x1-k and x2-k, which keeps both ends connected by way of the pin.
        INTEGER16 x1 = 0, x2 = 0;
        read_ends(f, x, &x1, &x2);
        if (x1 != k && x2 != k) {
          kv_create_new_segment(f, nf, x1, k, &made, st);
          kv_create_new_segment(f, nf, x2, k, &made, st);
          mark_deleted(f, x);
        }
      }
    } else if (v != 0) {
      found = true;
      // A further net met after the first one is merged into it, so that
      // every end keeps naming the net of all its segments.
      if (nf != 0 && nf != n && live(f, nf))
        merge_into(f, n, nf);
      else
        nf = n;
      // A pin without a net needs only the tie to v. One that had a net first has it merged in,
      // and the tie is made if it is still lacking.
      if (!in_range(f, np)) {
        if (v != k) kv_create_new_segment(f, nf, k, v, &made, st);
      } else {
        if (nf != np && np_live) merge_into(f, np, nf);
        INTEGER16 s = 0;
        if (v != k && !kv_find_segment_in_net(f, nf, k, v, &s, st))
          kv_create_new_segment(f, nf, k, v, &made, st);
      }
    } else {
      found = true;
      // The wire runs across the pin. A live net of the pin is merged into the wire's net; failing
      // that, the wire's net joins the one found in an earlier round, or becomes the first.
      if (np_live) {
        nf = n;
        merge_into(f, np, n);
      } else if (nf != 0 && nf != n && live(f, nf)) {
        merge_into(f, n, nf);
      } else {
        nf = n;
      }
      INTEGER16 x1 = 0, x2 = 0;
      read_ends(f, x, &x1, &x2);
      if (x1 != k && x2 != k) {
        INTEGER16 w = 0;
        // A real vertex is put at the crossing, so the wire no longer depends on the pin. With
        // wire 10-11, pin 20 and new vertex 30 the result is 30-20, 10-30 and 11-30, and 10-11 is
        // deleted.
        kv_create_new_vertex(f, nf, p.x, p.y, &w, st);
        kv_create_new_segment(f, nf, w, k, &made, st);
        kv_create_new_segment(f, nf, x1, w, &made, st);
        kv_create_new_segment(f, nf, x2, w, &made, st);
        mark_deleted(f, x);
      }
    }
    // One net is enough unless the caller asks for all of them. While the surviving net is the one
    // the pin had on entry the search goes on, since a different net touching the pin may still
    // follow.
    if (found && nf != np0 && !process_all_net) break;
  }
  // Dots and bounds are refreshed for the surviving net after the last change, as both depend on
  // its final segments.
  if (found) {
    kv_update_net_vertex_dotted(f, nf, st);
    kv_compute_set_new_net_bounds(f, nf, st);
  } else {
    // Nothing touches the pin, so it gets a stub: a new net with one vertex at the pin and one
    // segment without length to it. Placed pins must have a net, as inst_bounds and
    // kv_delete_inst_prim end the operation on one that has none.
    INTEGER16 w = 0;
    kv_create_new_net(f, &nf, st);
    kv_create_new_vertex(f, nf, p.x, p.y, &w, st);
    kv_create_new_segment(f, nf, k, w, &made, st);
    kv_compute_set_new_net_bounds(f, nf, st);
  }
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Deleting an instance.

void kv_delete_inst_prim(tm_file_index_t f, INTEGER16 inst) {
  const char* p = " KV_DELETE_INST_PRIM";
  if (!in_range(f, inst)) {
    tm_debug("%s : inst_id invalid : %d\n", p, inst);
    fail(tm_code_object_id_invalid);
  }
  // The pin-property families are listed first, because both passes below change the wiring and
  // the second deletes these objects.
  std::vector<INTEGER16> pins;
  INTEGER16 pin = 0, k = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &k, status);
  while (in_range(f, k)) {
    pins.push_back(k);
    kv_inq_inst_next_pin_id(f, &pin, &k, status);
    if (pin == 0) break;
  }
  // First pass: the wiring at each pin ends on a vertex at the pin.
  for (INTEGER16 kk : pins) {
    if (deleted(f, kk)) continue;
    // The picked mark is borrowed as a note that the pin is unwired. It is set here, taken back
    // once real wiring is found, and read in the second pass.
    tm_set_object_picked(f, kk, true, status);
    const tm_pointreal_t pp = kv_end_position(f, kk);
    const INTEGER16 n = ppf_rec(f, kk)->net;
    // Each live pin must name a live net, be it just a stub. Anything else is treated as damaged
    // data.
    if (!in_range(f, n)) {
      tm_debug("%s : net_id invalid : %12d   : inst_id  : %12d\n", p, n, inst);
      fail(tm_code_object_id_invalid);
    }
    if (deleted(f, n)) {
      tm_debug("%s : net_id already deleted : %12d\n", p, n);
      fail(tm_code_file_data_invalid);
    }
    const INTEGER16 g = kv_net_graphics_id(f, n);
    INTEGER16 w = 0;
    bool qualified = false;
    // Looks for the first segment at the pin's place that is more than a stub, and for a vertex
    // there which can take over the wiring.
    for (INTEGER16 c = at(f, g)->child1; c > 0 && !qualified; c = at(f, c)->following) {
      if (deleted(f, c)) continue;
      const INTEGER16 x1 = seg(f, c)->vertex1, x2 = seg(f, c)->vertex2;
      if (!in_range(f, x1) || !in_range(f, x2)) {
        tm_debug("%s :vertex_id1 : %12d\n", p, x1);
        fail(tm_code_object_id_invalid);
      }
      if (deleted(f, x1) || deleted(f, x2)) {
        tm_debug("%s :DEL: vertex_id1 : %12d\n", p, x1);
        fail(tm_code_object_type_invalid);
      }
      const tm_pointreal_t p1 = kv_end_position(f, x1), p2 = kv_end_position(f, x2);
      const bool v1 = at(f, x1)->object_type == tm_type_vertex_2d;
      const bool v2 = at(f, x2)->object_type == tm_type_vertex_2d;
      // True when the segment has an end at this place which is a different pin. Such a segment
      // may have no length and still be a real connection between two pins lying on each other.
      const bool other_pin = (x1 != kk && same(p1, pp) && !v1) || (x2 != kk && same(p2, pp) && !v2);
      INTEGER16 vw = 0;
      if (v1 && x1 != kk && same(p1, pp)) vw = x1;
      if (v2 && x2 != kk && same(p2, pp)) vw = x2;
      // The segment must touch the pin's place, and either have length or lead to another pin. A
      // stub from the pin to its vertex has neither and does not qualify.
      if ((same(p1, pp) || same(p2, pp)) && (!same(p1, p2) || other_pin)) {
        qualified = true;
        w = vw;
      }
    }
    // An unqualified pin keeps its picked mark, which sends its net to deletion in the second
    // pass.
    if (!qualified) continue;
    tm_set_object_picked(f, kk, false, status);
    // A wire that ended directly on the pin has no vertex to fall back on, so one is made at the
    // same point. This keeps the wire where it was once the pin is gone.
    if (w == 0) kv_create_new_vertex(f, n, pp.x, pp.y, &w, status);
    INTEGER16 joining = 0;
    bool moved = false;
    INTEGER32 count = 0;
    kv_repl_pinprop_by_vertex_in_net(f, n, kk, w, &joining, &moved, &count, status);
    // The segment between the pin and the vertex would lose one end with the pin, so it goes; the
    // moved segments stay.
    if (joining != 0) mark_deleted(f, joining);
    kv_update_net_vertex_dotted(f, n, status);
  }
  // Second pass: stub nets of unwired pins go, and the pins' properties.
  for (INTEGER16 kk : pins) {
    if (deleted(f, kk)) continue;
    bool picked = false;
    tm_inq_object_picked(f, kk, &picked, status);
    if (picked) {
      const INTEGER16 n = ppf_rec(f, kk)->net;
      if (!in_range(f, n)) {
        tm_debug("%s : net_id invalid : %12d   : inst_id  : %12d\n", p, n, inst);
        fail(tm_code_object_id_invalid);
      }
      // Two unwired pins can name the same net, in which case the first of them has already
      // removed it.
      if (!deleted(f, n)) {
        INTEGER16 w = 0;
        bool wf = false;
        // A stub net must have a vertex under its pin. It is looked up while the net still stands,
        // then deleted together with the net.
        kv_find_vertex_under_pin(f, n, kk, &w, &wf, status);
        if (!wf) {
          tm_debug("%s :DEL: vertex_id : %12d\n", p, w);
          fail(tm_code_object_type_invalid);
        }
        mark_deleted(f, w);
        kv_delete_net_tree(f, n);
      }
    }
    // The borrowed mark is cleared again whether or not the pin was wired, before the pin's
    // properties are deleted.
    tm_set_object_picked(f, kk, false, status);
    tm_set_child_deleted(f, kk, status);
  }
  // Deletion goes from the leaves up: the contents of both families, then the families, then the
  // instance itself.
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  tm_set_child_deleted(f, bpf, status);
  tm_set_child_deleted(f, pinfam, status);
  tm_set_child_deleted(f, inst, status);
  mark_deleted(f, inst);
}

// ---------------------------------------------------------------------------
// Bounds.

namespace {

// The union of the live children of an object; false when it met none.
bool union_children(tm_file_index_t f, INTEGER16 id, tm_boundsreal_t* box) {
  *box = empty_box;
  bool met = false;
  const INTEGER16 n = id_max(f);
  // Only direct children are visited, through the boxes already stored on them, so their own boxes
  // must be brought up to date first.
  for (INTEGER16 c = at(f, id)->child1; c >= 1 && c <= n; c = at(f, c)->following) {
    gene* g = at(f, c);
    if (tm_gene_deleted(g)) continue;
    // The child's origin is handed over with its box, because the box is stored relative to the
    // child and must be placed in the father's coordinates.
    kv_widen_box(box, g->bounds, g->origin);
    met = true;
  }
  return met;
}

// Sets a box with its undo element, so that UNDO and REDO give back every
// box a recomputation made, the copied and widened ones included.
void set_box(tm_file_index_t f, INTEGER16 id, const tm_boundsreal_t& box) {
  // The old box is copied before it is overwritten, since the undo record needs both values.
  const tm_boundsreal_t old = at(f, id)->bounds;
  kv_record_bounds(f, id, old, box);
  at(f, id)->bounds = box;
}

// Takes the box by value and returns the wider one, so the stored box is not altered outside
// set_box and its undo record.
tm_boundsreal_t widened(tm_boundsreal_t b, const tm_boundsreal_t& c, tm_pointreal_t o) {
  kv_widen_box(&b, c, o);
  return b;
}

}  // namespace

void kv_compute_set_new_object_bounds(tm_file_index_t f, INTEGER16 id, STATUS_T* st) {
  if (!in_range(f, id)) {
    tm_debug("!!! ERROR : COMPUTE_SET_NEW_OBJECT_BOUNDS  : obj_id INVALID \n");
    fail(tm_code_object_id_invalid);
  }
  // A pin is refused: its box is the source from which others are derived, and is not itself a
  // union computed here.
  if (at(f, id)->object_type == tm_type_pin) {
    tm_debug("!!! ERROR : COMPUTE_SET_NEW_OBJECT_BOUNDS  : obj_type INVALID \n");
    tm_debug("  obj_id :: object_type : %18s\n", tm_type_name(tm_type_pin));
    fail(tm_code_object_type_invalid);
  }
  tm_boundsreal_t box;
  // With no live child the old box is kept, so an emptied family does not receive the inverted
  // empty box.
  if (union_children(f, id, &box)) {
    const tm_boundsreal_t old = at(f, id)->bounds;
    kv_record_bounds(f, id, old, box);
    at(f, id)->bounds = box;
  }
  st->all = tm_operation_ok;
}

void kv_compute_set_new_frame_bounds(tm_file_index_t f, INTEGER16 frame, STATUS_T* st) {
  if (!in_range(f, frame)) {
    tm_debug(" COMPUTE_SET_NEW_FRAME_BOUNDS : frame_id : %d\n", frame);
    fail(tm_code_object_id_invalid);
  }
  if (deleted(f, frame)) return;
  // Works from the inside out, families first, then the frame, then its father and the father
  // above that, because each union reads the boxes stored one level below. Any other order would
  // build on old values.
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(f, frame, &graphics, &propfam, st);
  if (propfam > 0) kv_compute_set_new_object_bounds(f, propfam, st);
  if (graphics > 0) kv_compute_set_new_object_bounds(f, graphics, st);
  kv_compute_set_new_object_bounds(f, frame, st);
  const INTEGER16 fam = at(f, frame)->father;
  if (in_range(f, fam)) {
    kv_compute_set_new_object_bounds(f, fam, st);
    if (in_range(f, at(f, fam)->father))
      kv_compute_set_new_object_bounds(f, at(f, fam)->father, st);
  }
  st->all = tm_operation_ok;
}

void kv_compute_set_new_symbol_bounds(tm_file_index_t f, INTEGER16 symbol, STATUS_T* st) {
  if (!in_range(f, symbol) || at(f, symbol)->object_type != tm_type_symbol) {
    tm_debug(" COMPUTE_SET_NEW_SYMBOL_BOUNDS : symbol_id : %d\n", symbol);
    fail(in_range(f, symbol) ? tm_code_object_type_invalid : tm_code_object_id_invalid);
  }
  // A deleted symbol is left as it is, and the status is not touched.
  if (deleted(f, symbol)) return;
  INTEGER16 body = 0, spins = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol, &body, &spins, &init, st);
  INTEGER16 init_bpf = 0, init_pins = 0;
  kv_inq_inst_child_id(f, init, &init_bpf, &init_pins, st);
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_symbol_first_pin_id(f, symbol, &pin, &ppf, st);
  while (in_range(f, pin) && in_range(f, ppf)) {
    // The pin-property family of the initial instance takes over the pin's box, as the two stand
    // for the same pin.
    set_box(f, ppf, at(f, pin)->bounds);
    kv_inq_symbol_next_pin_id(f, &pin, &ppf, st);
  }
  kv_compute_set_new_object_bounds(f, spins, st);
  // The two pin families describe the same pins, so the computed box is copied and not derived a
  // second time.
  set_box(f, init_pins, at(f, spins)->bounds);
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(f, body, &graphics, &propfam, st);
  kv_compute_set_new_object_bounds(f, graphics, st);
  // The graphics box is widened by the pins, so it covers the symbol with its pin lines; the body
  // takes this over in the union below.
  set_box(f, graphics,
          widened(at(f, graphics)->bounds, at(f, spins)->bounds, at(f, spins)->origin));
  kv_compute_set_new_object_bounds(f, propfam, st);
  kv_compute_set_new_object_bounds(f, body, st);
  kv_compute_set_new_object_bounds(f, init_bpf, st);
  // The body is widened by the initial instance's free properties, and the result is copied back
  // to their family. With x from 0 to 10 for the body and 2 to 14 for the properties, both end at
  // 0 to 14.
  set_box(f, body, widened(at(f, body)->bounds, at(f, init_bpf)->bounds, {0, 0}));
  set_box(f, init_bpf, at(f, body)->bounds);
  kv_compute_set_new_object_bounds(f, symbol, st);
  // The initial instance gets the symbol's full box, and comes last because that box is only now
  // complete.
  set_box(f, init, at(f, symbol)->bounds);
  st->all = tm_operation_ok;
}

namespace {

// Serves both kinds of instance. A placed one must be on the edited sheet and have a live net on
// each pin, whose bounds are recomputed as well; the initial one may be in any slot and must have
// no net. Pins therefore have to be wired before this is called for a new instance.
void inst_bounds(tm_file_index_t f, INTEGER16 inst, bool initial, STATUS_T* st) {
  const char* name = initial ? "COMPUTE_SET_INSTINIT_BOUNDS" : "COMPUTE_SET_NEW_INST_BOUNDS";
  if (!initial && f != tm_vext.file_id_edit) {
    tm_debug("!! ERROR : COMPUTE_SET_NEW_INST_BOUNDS :file_index INVALID : %d   obj_inst_id : %d\n",
             f, inst);
    fail(tm_code_object_id_invalid);
  }
  if (!in_range(f, inst)) {
    tm_debug(" %s : inst_id : %d\n", name, inst);
    fail(tm_code_object_id_invalid);
  }
  if (deleted(f, inst)) return;
  const INTEGER16 symbol = inst_rec(f, inst)->symbol;
  // The initial instance's lines name the symbol alone.
  if (!in_range(f, symbol)) {
    if (initial)
      tm_debug(" %s  : symbol_id %d\n", name, symbol);
    else
      tm_debug(" %s  : symbol_id %d   obj_inst_id : %d\n", name, symbol, inst);
    fail(tm_code_object_id_invalid);
  }
  if (deleted(f, symbol)) {
    if (initial)
      tm_debug(" %s : symbol deleted : symbol_id %d\n", name, symbol);
    else
      tm_debug(" %s : symbol deleted : symbol_id %d   obj_inst_id : %d\n", name, symbol, inst);
    fail(tm_code_object_id_invalid);
  }
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, st);
  while (in_range(f, pin) && in_range(f, ppf)) {
    // The symbol's pin supplies the box, so a changed symbol reaches its instances here.
    set_box(f, ppf, at(f, pin)->bounds);
    const INTEGER16 net = ppf_rec(f, ppf)->net;
    if (initial) {
      if (net != 0) {
        tm_debug("!!! ERROR : COMPUTE_SET_INSTINIT_BOUNDS : net_id %d\n", net);
        fail(tm_code_object_id_invalid);
      }
    } else {
      if (!in_range(f, net)) {
        tm_debug(
            "!!! ERROR : COMPUTE_SET_NEW_INST_BOUNDS : net_id %d   obj_inst_id : %d  "
            "pinpropfam_id:%d\n",
            net, inst, ppf);
        fail(tm_code_object_id_invalid);
      }
      if (deleted(f, net)) {
        tm_debug(
            "!!! ERROR : COMPUTE_SET_NEW_INST_BOUNDS : net_id DELETED %d   obj_inst_id : %d  "
            "pinpropfam_id:%d\n",
            net, inst, ppf);
        fail(tm_code_object_id_invalid);
      }
      // The net is recomputed for each pin, so a net that reaches two pins is done twice with the
      // same result.
      kv_compute_set_new_net_bounds(f, net, st);
    }
    kv_inq_inst_next_pin_id(f, &pin, &ppf, st);
  }
  INTEGER16 body = 0, spins = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol, &body, &spins, &init, st);
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, st);
  kv_compute_set_new_object_bounds(f, bpf, st);
  // The instance's property box is widened by the symbol's body, and the instance then takes in
  // both through the union of its children. This needs the symbol's own bounds to be current.
  set_box(f, bpf, widened(at(f, bpf)->bounds, at(f, body)->bounds, {0, 0}));
  kv_compute_set_new_object_bounds(f, pinfam, st);
  kv_compute_set_new_object_bounds(f, inst, st);
  // The change is carried up two levels, to the family and its father.
  const INTEGER16 fam = at(f, inst)->father;
  if (in_range(f, fam)) {
    kv_compute_set_new_object_bounds(f, fam, st);
    if (in_range(f, at(f, fam)->father))
      kv_compute_set_new_object_bounds(f, at(f, fam)->father, st);
  }
  st->all = tm_operation_ok;
}

}  // namespace

void kv_compute_set_new_inst_bounds(tm_file_index_t f, INTEGER16 inst, STATUS_T* st) {
  inst_bounds(f, inst, false, st);
}

void kv_compute_set_instinit_bounds(tm_file_index_t f, INTEGER16 inst, STATUS_T* st) {
  inst_bounds(f, inst, true, st);
}

// ---------------------------------------------------------------------------
// Instance replacement.

namespace {

// The PIN property value of a symbol pin; false when it has none.
bool pin_name(tm_file_index_t f, INTEGER16 pin, tm_value_record_t* value) {
  // Looks the property up by its name among those of the pin. The value is written only when it
  // was found, so the caller must not use it after false.
  tm_string_record_t name;
  tm_copy_const("PIN", &name);
  INTEGER16 prop = 0;
  bool found = false;
  tm_find_property_name(f, pin, &name, &prop, &found);
  if (found) *value = prop_rec(f, prop)->nvalue;
  return found;
}

void check_value(const tm_value_record_t& v) {
  // The length must lie between 0 and the capacity, both included. It is checked before the record
  // is copied, since the copy is later used with that length.
  if (v.len < 0) {
    tm_debug("  ERROR KV_UPDATE_NET_PROPNOFIXED : < 0\n");
    fail(tm_code_invalid_string);
  }
  if (v.len > tm_value_capacity) {
    tm_debug("  ERROR KV_UPDATE_NET_PROPNOFIXED : > MAX\n");
    fail(tm_code_invalid_string);
  }
}

// Copies into each live property of `dst_fam` the value of the first live
// property of `src_fam` with the same name; answers whether one was copied.
bool carry_values(tm_file_index_t f, INTEGER16 src_fam, INTEGER16 dst_fam) {
  bool any = false;
  const INTEGER16 n = id_max(f);
  for (INTEGER16 t = at(f, dst_fam)->child1; t >= 1 && t <= n; t = at(f, t)->following) {
    // The type is tested before the deleted flag, so a child of another type ends the operation
    // even when it is deleted.
    if (at(f, t)->object_type != tm_type_property_2d) {
      tm_debug(" KV_UPDATE_NET_PROPNOFIXED : property_t : %d\n", t);
      fail(tm_code_object_type_invalid);
    }
    if (deleted(f, t)) continue;
    for (INTEGER16 s = at(f, src_fam)->child1; s >= 1 && s <= n; s = at(f, s)->following) {
      if (at(f, s)->object_type != tm_type_property_2d) {
        tm_debug(" KV_UPDATE_NET_PROPNOFIXED : property_s : %d\n", s);
        fail(tm_code_object_type_invalid);
      }
      if (deleted(f, s)) continue;
      // Values are matched by name and not by position, so the two families may hold different
      // sets in a different order. Properties of the target without a namesake keep the values
      // they came with.
      if (!tm_name_iden_name(&prop_rec(f, t)->name, &prop_rec(f, s)->name)) continue;
      check_value(prop_rec(f, s)->nvalue);
      prop_rec(f, t)->nvalue = prop_rec(f, s)->nvalue;
      // A new value can be longer or shorter, so the box of the text is computed again at once.
      tm_property_compute_newbounds(at(f, t), prop_rec(f, t), status);
      any = true;
      break;
    }
  }
  return any;
}

// The pin belongs to the symbol and is shared; the pin-property family belongs to one instance and
// carries its net and wiring.
struct PinPair {
  INTEGER16 pin, ppf;
};

// A snapshot of the pairs in iterator order, deleted ones included, so callers can change the
// wiring while going through them. Those who care must test the deleted flag themselves.
std::vector<PinPair> pin_pairs(tm_file_index_t f, INTEGER16 inst) {
  std::vector<PinPair> out;
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  while (in_range(f, pin) && in_range(f, ppf)) {
    out.push_back({pin, ppf});
    kv_inq_inst_next_pin_id(f, &pin, &ppf, status);
  }
  return out;
}

// Removes an instance without looking at its wiring. It fits an instance whose wires have already
// been moved away, or a new one that was never wired; kv_delete_inst_prim is the one that first
// frees the nets.
void delete_inst_tree(tm_file_index_t f, INTEGER16 inst) {
  for (const PinPair& pp : pin_pairs(f, inst))
    if (!deleted(f, pp.ppf)) tm_set_child_deleted(f, pp.ppf, status);
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  tm_set_child_deleted(f, bpf, status);
  tm_set_child_deleted(f, pinfam, status);
  tm_set_child_deleted(f, inst, status);
  mark_deleted(f, inst);
}

}  // namespace

void kv_update_net_propnofixed(tm_file_index_t f, INTEGER16 old_inst, INTEGER16 new_inst,
                               bool clear, bool* update_ok) {
  *update_ok = false;
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_UPDATE_NET_PROPNOFIXED  : file_index : %d\n", f);
    fail(tm_code_file_id_invalid);
  }
  // Both ids are range-checked before their type is read, and the message names the pair whichever
  // of them is wrong.
  for (INTEGER16 id : {old_inst, new_inst}) {
    if (!in_range(f, id) || at(f, id)->object_type != tm_type_instance) {
      tm_debug(" KV_UPDATE_NET_PROPNOFIXED : inst_id (s&t) : %d%10d\n", old_inst, new_inst);
      fail(in_range(f, id) ? tm_code_object_type_invalid : tm_code_object_id_invalid);
    }
  }
  INTEGER16 bpf_s = 0, pins_s = 0, bpf_t = 0, pins_t = 0;
  kv_inq_inst_child_id(f, old_inst, &bpf_s, &pins_s, status);
  kv_inq_inst_child_id(f, new_inst, &bpf_t, &pins_t, status);
  if (at(f, bpf_t)->object_type != tm_type_bodpropfam) {
    tm_debug(" KV_UPDATE_NET_PROPNOFIXED : bodpropfam_t : %d\n", bpf_t);
    fail(tm_code_object_type_invalid);
  }
  // Pin matching first, so that a refusal changes nothing.
  const std::vector<PinPair> olds = pin_pairs(f, old_inst);
  const std::vector<PinPair> news = pin_pairs(f, new_inst);
  // For each new pin, the old pin-property family with the same PIN value, or 0 when there is
  // none.
  std::vector<INTEGER16> partner(news.size(), 0);
  for (size_t i = 0; i < news.size(); ++i) {
    if (deleted(f, news[i].pin)) {
      tm_debug(" KV_UPDATE_NET_PROPNOFIXED : pin_id_t deleted :inst_id (s&t) : %d%10d\n", old_inst,
               new_inst);
      fail(tm_code_file_data_invalid);
    }
    tm_value_record_t vt = {}, vs = {};
    // A pin without a PIN value cannot be matched. Returning with update_ok still false makes the
    // caller take the new instance back and keep the old one.
    if (!pin_name(f, news[i].pin, &vt)) return;
    for (const PinPair& o : olds) {
      if (deleted(f, o.pin)) {
        tm_debug(" KV_UPDATE_NET_PROPNOFIXED:pin_id_s deleted : inst_ids :%d\n", old_inst);
        fail(tm_code_file_data_invalid);
      }
      if (!pin_name(f, o.pin, &vs)) return;
      if (tm_value_iden_value(&vt, &vs)) {
        partner[i] = o.ppf;
        // The first old pin with the name wins. Old pins behind it are not looked at for this new
        // pin.
        break;
      }
    }
  }
  // With clear set, the new instance keeps the values of its symbol, and only the wiring is taken
  // over.
  if (!clear && carry_values(f, bpf_s, bpf_t)) *update_ok = true;
  // The picked marks are cleared so that they can serve as a note below: picked means that a new
  // pin has taken this old one over.
  for (const PinPair& o : olds) tm_set_object_picked(f, o.ppf, false, status);

  INTEGER16 made = 0;
  for (size_t i = 0; i < news.size(); ++i) {
    const INTEGER16 s = partner[i];
    const INTEGER16 t = news[i].ppf;
    // A new pin without a partner keeps net 0 here. The caller wires it afterwards by its
    // position.
    if (s == 0 || deleted(f, s)) continue;
    tm_set_object_picked(f, s, true, status);
    ppf_rec(f, t)->dotted = ppf_rec(f, s)->dotted;
    const INTEGER16 net = ppf_rec(f, s)->net;
    if (!in_range(f, net)) {
      tm_debug(" KV_UPDATE_NET_PROPNOFIXED :net_id invalid : inst_id(s&t) :%d%d   : net_id : %d\n",
               old_inst, new_inst, net);
      fail(tm_code_object_id_invalid);
    }
    if (deleted(f, net)) {
      tm_debug(" KV_UPDATE_NET_PROPNOFIXED :net_id deleted : inst_id(s&t) :%d%d   : net_id : %d\n",
               old_inst, new_inst, net);
      fail(tm_code_object_type_invalid);
    }
    // The new pin is given the net before segments are made to it.
    kv_set_vertex_to_net(f, t, net, status);
    bool changed = false;
    const INTEGER16 g = kv_net_graphics_id(f, net);
    // The live segments are listed first, because the loop below adds segments to the same net.
    std::vector<INTEGER16> segs;
    for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following)
      if (!deleted(f, c)) segs.push_back(c);
    for (INTEGER16 c : segs) {
      const INTEGER16 e1 = seg(f, c)->vertex1, e2 = seg(f, c)->vertex2;
      // The far end stays and the old pin is exchanged for the new one. With s = 40 and t = 90, a
      // segment 40-12 becomes 90-12 and 12-40 becomes 12-90.
      if (e1 == s) {
        mark_deleted(f, c);
        kv_create_new_segment(f, net, t, e2, &made, status);
        changed = true;
      } else if (e2 == s) {
        mark_deleted(f, c);
        kv_create_new_segment(f, net, e1, t, &made, status);
        changed = true;
      }
    }
    if (changed) {
      *update_ok = true;
      kv_compute_set_new_net_bounds(f, net, status);
    }
    // Pin properties are carried by name in the same way as the body's. One copied value is enough
    // to count as an update.
    if (!clear && carry_values(f, s, t)) *update_ok = true;
  }

  // The old pins that no new pin took over: their wires end on a vertex.
  for (const PinPair& o : olds) {
    const INTEGER16 s = o.ppf;
    if (deleted(f, s)) continue;
    bool picked = false;
    tm_inq_object_picked(f, s, &picked, status);
    // Taken over above, so its wires are already on the new pin; only the note is removed.
    if (picked) {
      tm_set_object_picked(f, s, false, status);
      continue;
    }
    const INTEGER16 net = ppf_rec(f, s)->net;
    if (!live(f, net)) continue;
    const tm_pointreal_t pp = kv_end_position(f, s);
    INTEGER16 w = 0;
    bool wf = false;
    kv_find_vertex_under_pin(f, net, s, &w, &wf, status);
    // Remembered because a vertex made here must be taken away again when nothing remains to hang
    // on it, while one found was part of the net before.
    const bool created = !wf;
    if (created) kv_create_new_vertex(f, net, pp.x, pp.y, &w, status);
    INTEGER16 joining = 0;
    bool moved = false;
    INTEGER32 count = 0;
    // Moves the remaining wires from the old pin to the vertex, so that they keep their place on
    // the sheet without a pin.
    kv_repl_pinprop_by_vertex_in_net(f, net, s, w, &joining, &moved, &count, status);
    if (joining != 0) {
      mark_deleted(f, joining);
      if (count <= 1 && created) mark_deleted(f, w);
    }
    // Asks whether wiring remains apart from the joining segment, which is included in count. With
    // a joining segment and a count of 1 the net was just a stub and is removed; with a count of 2
    // one real wire is left and the net stays.
    if ((joining == 0 && count >= 1) || (joining != 0 && count > 1)) {
      if (moved) kv_update_net_vertex_dotted(f, net, status);
    } else {
      kv_delete_net_tree(f, net);
      if (count == 1 && !created) mark_deleted(f, w);
    }
  }
}

void kv_replace_inst_from_extcomp(tm_file_index_t fs, INTEGER16 comp,
                                  const tm_string_record_t* comp_path, tm_file_index_t ft,
                                  INTEGER16 inst, bool clear, INTEGER16* inst_new,
                                  bool* replace_ok) {
  const char* p = " REPLACE INST  : ";
  *replace_ok = false;
  *inst_new = 0;
  if (ft != tm_vext.file_id_edit) {
    tm_debug("%sfile_index_t invalid \n", p);
    fail(tm_code_file_id_invalid);
  }
  // Both ids are checked before any object is read. The tests that follow go from deleted to type,
  // and nothing has been changed on the sheet when one of them ends the operation.
  if (!in_range(fs, comp) || !in_range(ft, inst)) {
    tm_debug("%sobject id input invalid :  obj_comp_id_s=%d(%d)   inst_id_t=%d(%d)  \n", p, comp,
             id_max(fs), inst, id_max(ft));
    fail(tm_code_object_type_invalid);
  }
  if (deleted(fs, comp)) {
    tm_debug("%scomp s deleted \n", p);
    fail(tm_code_object_type_invalid);
  }
  if (deleted(ft, inst)) {
    tm_debug("%sinstance targ deleted \n", p);
    fail(tm_code_object_type_invalid);
  }
  if (at(fs, comp)->object_type != tm_type_component) {
    tm_debug("%s<> component \n", p);
    fail(tm_code_object_type_invalid);
  }
  if (at(ft, inst)->object_type != tm_type_instance) {
    tm_debug("%s<> instance \n", p);
    fail(tm_code_object_type_invalid);
  }
  auto* ir = inst_rec(ft, inst);
  const INTEGER16 symbol = ir->symbol;
  if (!in_range(ft, symbol)) {
    tm_debug("%ssymbol_id_t : %d\n", p, symbol);
    fail(tm_code_object_id_invalid);
  }
  tm_string_record_t dir, type;
  INTEGER16 v_src = 0, v_sym = 0;
  bool err = false;
  // File slots are numbered from 1 and the table from 0. Of the parts of the path only the version
  // and the error flag are used; the directory and type are overwritten by the second call.
  tm_get_path_n0version(&tm_vext.filear[fs - 1].file_pathname, &dir, &type, &v_src, &err);
  if (err) {
    tm_debug(" REPLACE INST  : error_found  in N0VERSION  comp \n");
    return;
  }
  const tm_string_record_t& old_path = symb_rec(ft, symbol)->path;
  tm_get_path_n0version(&old_path, &dir, &type, &v_sym, &err);
  if (err) {
    tm_debug(" REPLACE INST  : error_found  in N0VERSION  symb \n");
    return;
  }
  INTEGER16 target_symbol = 0;
  // The instance already uses this component. Without clear there is nothing to do and the same
  // instance is answered as a success; with clear it is rebuilt from the symbol it has, which
  // resets its values.
  if (tm_string_iden_string(&old_path, comp_path)) {
    if (!clear) {
      *inst_new = inst;
      *replace_ok = true;
      return;
    }
    target_symbol = symbol;
  } else {
    // A sheet saved by an earlier build may hold version 0 for an instance
    // whose component was chosen by a property: its reference names the
    // version, which stands for it. Any other difference is a damaged sheet.
    const bool unrecorded = ir->n0_version == 0 && v_sym > 0;
    // With a version of 0 in the instance and 3 in the reference, the replacement goes on; with 2
    // and 3 it is refused as damaged.
    if (!unrecorded && ir->n0_version != v_sym) {
      tm_debug("%sversion of the source file : %d\n", p, v_src);
      tm_debug("%sversion of the symbol reference : %d\n", p, v_sym);
      tm_debug("%sn0_version of the instance : %d\n", p, ir->n0_version);
      fail(tm_code_file_data_invalid);
    }
    bool found = false;
    // A symbol with this path may already be on the sheet through another instance. It is then
    // shared, and a new one is made only if none is found.
    kv_check_new_symbol(ft, comp_path, &found, &target_symbol, status);
    if (!found) {
      INTEGER16 init = 0;
      kv_create_symbol_fromcomp(fs, comp, comp_path, ft, &target_symbol, &init, status);
    }
  }
  INTEGER16 init = 0, made = 0;
  // The new instance takes the place, rotation and flip of the old one, which is still there and
  // wired at this point.
  kv_create_inst_frominst_init(ft, target_symbol, at(ft, inst)->origin, inst_rec(ft, inst)->rotate,
                               inst_rec(ft, inst)->fliph, &init, &made, status);
  bool update_ok = false;
  kv_update_net_propnofixed(ft, inst, made, clear, &update_ok);
  // Nothing could be carried over, so the new instance is removed and the old one left standing;
  // the answers stay false and 0.
  if (!update_ok) {
    delete_inst_tree(ft, made);
    return;
  }
  // The old instance goes only after its wires have been moved, and before the new pins are joined
  // by position, so its pins are gone when that search runs.
  delete_inst_tree(ft, inst);
  // Each live pin is joined to all nets that pass through its place. This also covers pins without
  // a partner, and gives a pin that touches nothing its stub net.
  for (const PinPair& pp : pin_pairs(ft, made))
    if (!deleted(ft, pp.ppf)) kv_process_net_connected_to_pin(ft, made, pp.ppf, true, status);
  // Must follow the joining, because inst_bounds ends the operation on a pin without a live net.
  kv_compute_set_new_inst_bounds(ft, made, status);
  *replace_ok = true;
  *inst_new = made;
  auto* sy = symb_rec(ft, target_symbol);
  if (sy->instance > id_max(ft)) {
    tm_debug("  REPLACE INST  : first inst of symbol (invalid) : %d   \"%.*s\" \n", sy->instance,
             sy->path.len, sy->path.char_);
    fail(tm_code_object_id_invalid);
  }
  // Linking comes last, so an instance that was refused and removed never enters the symbol's
  // chain.
  kv_link_inst_in_chain(ft, target_symbol, init, made);
}

// The repair passes that follow REPlace and UPDate over the whole sheet.
void kv_repair_nets_after_replace(tm_file_index_t f, const char* trace) {
  INTEGER16 made = 0;
  // 1. Every pin joined to its net by one segment to a vertex at the pin.
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; inst > 0 && in_range(f, inst); inst = at(f, inst)->following) {
    if (deleted(f, inst)) continue;
    for (const PinPair& pp : pin_pairs(f, inst)) {
      if (deleted(f, pp.ppf)) continue;
      const INTEGER16 net = ppf_rec(f, pp.ppf)->net;
      if (!live(f, net)) continue;
      INTEGER16 w = 0;
      bool wf = false;
      kv_find_vertex_under_pin(f, net, pp.ppf, &w, &wf, status);
      // A vertex reported as found must have an id; 0 would later be taken as a segment end.
      if (wf && w == 0) {
        tm_debug("%s : vertex found under pin with id 0 : %d\n", trace, pp.ppf);
        fail(tm_code_object_id_invalid);
      }
      if (!wf) {
        tm_pointreal_t q;
        // The pin's origin is relative to its instance, so the absolute position is worked out
        // before the vertex is made there.
        tm_object_abs_origin(f, pp.ppf, inst, &q, status);
        kv_create_new_vertex(f, net, q.x, q.y, &w, status);
      }
      INTEGER16 joining = 0;
      bool moved = false;
      INTEGER32 count = 0;
      // Collects the pin's wires on the vertex and leaves the pin with a single segment. Pin 20
      // with wires 20-5 and 20-6 and vertex 30 ends up with 30-5, 30-6 and one joining segment
      // 20-30.
      kv_repl_pinprop_by_vertex_in_net(f, net, pp.ppf, w, &joining, &moved, &count, status);
      // A joining segment that was already there has been kept, so a second one is not added.
      if (joining == 0) kv_create_new_segment(f, net, pp.ppf, w, &made, status);
    }
  }
  // 2 to 4, net by net.
  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; net > 0 && in_range(f, net); net = at(f, net)->following) {
    if (deleted(f, net)) continue;
    const INTEGER16 g = kv_net_graphics_id(f, net);
    for (INTEGER16 x = at(f, g)->child1; x > 0; x = at(f, x)->following) {
      if (deleted(f, x)) continue;
      for (int k = 0; k < 2; ++k) {
        const INTEGER16 e = k == 0 ? seg(f, x)->vertex1 : seg(f, x)->vertex2;
        if (!in_range(f, e)) {
          tm_debug("%s : segment end invalid : %d\n", trace, e);
          fail(tm_code_object_id_invalid);
        }
        if (deleted(f, e)) {
          tm_debug("%s : segment end deleted : %d\n", trace, e);
          fail(tm_code_object_type_invalid);
        }
        if (at(f, e)->object_type != tm_type_vertex_2d) break;
        INTEGER16 y = 0, y1 = 0, y2 = 0;
        // A vertex of the net lies on another segment y without being one of its ends. The segment
        // is split there: y1-y2 becomes y1-e and e-y2, so the contact becomes a real connection.
        if (kv_find_segnet_betvert_atpt1(f, at(f, e)->origin, net, &y, &y1, &y2)) {
          kv_create_new_segment(f, net, y1, e, &made, status);
          kv_create_new_segment(f, net, e, y2, &made, status);
          mark_deleted(f, y);
        }
      }
    }
    // Equal segments are removed in a second walk after the splitting, because a split can produce
    // a piece that already exists. The segment at hand stays and its double goes.
    for (INTEGER16 x = at(f, g)->child1; x > 0; x = at(f, x)->following) {
      if (deleted(f, x)) continue;
      INTEGER16 dup = 0;
      if (kv_find_eqsegment_in_net(f, net, x, &dup, status) && !deleted(f, dup))
        mark_deleted(f, dup);
    }
    // Bounds and dots come last for each net, once its segments are final.
    kv_compute_set_new_net_bounds(f, net, status);
    kv_update_net_vertex_dotted(f, net, status);
  }
}

// ---------------------------------------------------------------------------
// Segment marks and iterators.

namespace {

// Slots run from 1 to tm_max_file_slots, both included. The check comes before the file is read at
// all.
void need_slot(tm_file_index_t f, const char* name) {
  if (f < 1 || f > tm_max_file_slots) {
    tm_debug(" %s : file_index : %d\n", name, f);
    fail(tm_code_file_index_invalid);
  }
}

INTEGER16 net_graphics(tm_file_index_t f, INTEGER16 net, const char* name) {
  need_slot(f, name);
  if (!in_range(f, net)) {
    tm_debug(" %s : net_id : %d\n", name, net);
    fail(tm_code_object_id_invalid);
  }
  const INTEGER16 n = id_max(f);
  // Answers the first graphics child, deleted or not, and ends the operation when the net has
  // none. Callers therefore never receive 0.
  for (INTEGER16 c = at(f, net)->child1; c >= 1 && c <= n; c = at(f, c)->following)
    if (at(f, c)->object_type == tm_type_graphics) return c;
  tm_debug(" %s : no graphics : net_id : %d\n", name, net);
  fail(tm_code_object_type_invalid);
}

// Calls visit for each child of the net's graphics, deleted segments included, so visitors must
// filter for themselves. The next link is read after the visit, hence a visitor must not relink
// the segment it is given.
template <typename Visit>
void each_segment(tm_file_index_t f, INTEGER16 net, const char* name, Visit visit) {
  const INTEGER16 g = net_graphics(f, net, name);
  const INTEGER16 n = id_max(f);
  for (INTEGER16 c = at(f, g)->child1; c >= 1 && c <= n; c = at(f, c)->following) {
    if (at(f, c)->object_type != tm_type_segment) {
      tm_debug(" %s : segment type : %d\n", name, c);
      fail(tm_code_object_type_invalid);
    }
    visit(c);
  }
}

// Tests bits in the object's own status word, which is unrelated to the global operation status of
// the same name.
bool flag(tm_file_index_t f, INTEGER16 id, INTEGER16 bit) {
  return (at(f, id)->status & bit) != 0;
}

// The first live, unpicked segment after `start` whose temporary mark is
// `tempo`.
INTEGER16 next_after(tm_file_index_t f, INTEGER16 start, int tempo, const char* name) {
  need_slot(f, name);
  if (!in_range(f, start)) {
    tm_debug(" %s : segment_id : %d\n", name, start);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, start)->object_type != tm_type_segment) {
    tm_debug(" %s : segment type : %d\n", name, start);
    fail(tm_code_object_type_invalid);
  }
  // The search starts behind the given segment, so start is never the answer and may itself be
  // deleted or picked; it just has to be a segment.
  const INTEGER16 n = id_max(f);
  for (INTEGER16 c = at(f, start)->following; c >= 1 && c <= n; c = at(f, c)->following) {
    if (at(f, c)->object_type != tm_type_segment) {
      tm_debug(" %s : segment type : %d\n", name, c);
      fail(tm_code_object_type_invalid);
    }
    if (deleted(f, c) || flag(f, c, tm_status_picked)) continue;
    const bool t = flag(f, c, tm_status_temporary);
    // A tempo of -1 accepts either state, 0 asks for segments without the mark and 1 for those
    // with it.
    if (tempo < 0 || t == (tempo == 1)) return c;
  }
  // No segment left: 0 ends the caller's walk and must not be passed in again as a start.
  return 0;
}

}  // namespace

void kv_set_segment_nopicked_notempo(tm_file_index_t f, INTEGER16 net, STATUS_T* st) {
  // Puts the marks back to neutral before a new trace through the net. Deleted segments are reset
  // as well.
  each_segment(f, net, "KV_SET_SEGMENT_NOPICKED_NOTEMPO", [&](INTEGER16 c) {
    tm_set_object_picked(f, c, false, st);
    tm_set_object_temporary(f, c, false, st);
  });
  st->all = tm_operation_ok;
}

void kv_set_seg_vert_nopicked_notempo(tm_file_index_t f, INTEGER16 net, STATUS_T* st) {
  each_segment(f, net, "KV_SET_SEG_VERT_NOPICKED_NOTEMPO", [&](INTEGER16 c) {
    tm_set_object_picked(f, c, false, st);
    tm_set_object_temporary(f, c, false, st);
    // The ends are reset along with the segments, and only their picked mark. An end out of range
    // is passed over here and is no error.
    for (INTEGER16 e : {seg(f, c)->vertex1, seg(f, c)->vertex2})
      if (in_range(f, e)) tm_set_object_picked(f, e, false, st);
  });
  st->all = tm_operation_ok;
}

void kv_set_segment_notempo(tm_file_index_t f, INTEGER16 net, STATUS_T* st) {
  // Leaves the picked marks alone, so the segments already visited stay known while the temporary
  // marks are started afresh.
  each_segment(f, net, "KV_SET_SEGMENT_NOTEMPO",
               [&](INTEGER16 c) { tm_set_object_temporary(f, c, false, st); });
  st->all = tm_operation_ok;
}

void kv_inq_first_segment_nopicked_id(tm_file_index_t f, INTEGER16 net, INTEGER16* segment_id,
                                      STATUS_T* st) {
  *segment_id = 0;
  INTEGER16 found = 0;
  each_segment(f, net, "KV_INQ_FIRST_SEGMENT_NOPICKED_ID", [&](INTEGER16 c) {
    // Keeps the first match. The walk still runs to the end, so each child is checked to be a
    // segment even behind the answer.
    if (found == 0 && !deleted(f, c) && !flag(f, c, tm_status_picked)) found = c;
  });
  *segment_id = found;
  st->all = tm_operation_ok;
}

// The argument is both the starting point and the answer, so repeated calls step through the net.
// Marks set between two calls are respected, as they are read afresh.
void kv_inq_next_segment_nopicked_id(tm_file_index_t f, INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = next_after(f, *segment_id, -1, "KV_INQ_NEXT_SEGMENT_NOPICKED_ID");
  st->all = tm_operation_ok;
}

// Here start is a segment and not a net, and it is not considered itself; the answer is the first
// one behind it that carries the temporary mark.
void kv_inq_first_segment_tempo_id(tm_file_index_t f, INTEGER16 start, INTEGER16* segment_id,
                                   STATUS_T* st) {
  *segment_id = next_after(f, start, 1, "KV_INQ_FIRST_SEGMENT_TEMPO_ID");
  st->all = tm_operation_ok;
}

// The counterpart for segments without the temporary mark. Picked and deleted ones are skipped
// here too.
void kv_inq_first_segment_notempo_id(tm_file_index_t f, INTEGER16 start, INTEGER16* segment_id,
                                     STATUS_T* st) {
  *segment_id = next_after(f, start, 0, "KV_INQ_FIRST_SEGMENT_NOTEMPO_ID");
  st->all = tm_operation_ok;
}

void kv_inq_next_segment_notempo_id(tm_file_index_t f, INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = next_after(f, *segment_id, 0, "KV_INQ_NEXT_SEGMENT_NOTEMPO_ID");
  st->all = tm_operation_ok;
}

bool kv_segment_connected(tm_file_index_t f, INTEGER16 s1, INTEGER16 s2) {
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_SEGMENT_CONNECTED   : file_index : %d\n", f);
    fail(tm_code_file_id_invalid);
  }
  for (INTEGER16 s : {s1, s2}) {
    if (!in_range(f, s)) {
      tm_debug(" KV_SEGMENT_CONNECTED   : segment_id  : %d\n", s);
      fail(tm_code_object_id_invalid);
    }
    if (deleted(f, s)) {
      tm_debug(" KV_SEGMENT_CONNECTED   : segment_id%d  : DELETED : %d\n", s == s1 ? 1 : 2, s);
      fail(tm_code_object_id_invalid);
    }
  }
  // Two segments are connected when an end of one lies exactly on an end of the other, whatever
  // the ids of the ends. From (0,0)-(10,0) to (10,0)-(10,5) the answer is true; a segment crossing
  // the first at (5,0) without an end there gives false. Ends that are deleted or out of range are
  // left out.
  std::vector<tm_pointreal_t> a, b;
  for (INTEGER16 e : {seg(f, s1)->vertex1, seg(f, s1)->vertex2})
    if (live(f, e)) a.push_back(kv_end_position(f, e));
  for (INTEGER16 e : {seg(f, s2)->vertex1, seg(f, s2)->vertex2})
    if (live(f, e)) b.push_back(kv_end_position(f, e));
  for (const tm_pointreal_t& x : a)
    for (const tm_pointreal_t& y : b)
      if (same(x, y)) return true;
  return false;
}

void kv_copy_segment_tempo(tm_file_index_t f, INTEGER16 src, INTEGER16 dst, STATUS_T* st) {
  // Both nets are checked before anything is moved. A deleted one is reported and ends the call
  // quietly, with the status left as it was.
  for (INTEGER16 n : {src, dst}) {
    if (!in_range(f, n)) {
      tm_debug(" KV_COPY_SEGMENT_TEMPO : net_id : %d\n", n);
      fail(tm_code_object_id_invalid);
    }
    if (at(f, n)->object_type != tm_type_net) {
      tm_debug(" KV_COPY_SEGMENT_TEMPO : object_type : %12s\n",
               tm_type_name(at(f, n)->object_type));
      fail(tm_code_object_type_invalid);
    }
    if (deleted(f, n)) {
      tm_debug(" KV_COPY_SEGMENT_TEMPO : deleted : %d\n", n);
      return;
    }
  }
  const INTEGER16 sg = kv_net_graphics_id(f, src), tg = kv_net_graphics_id(f, dst);
  const INTEGER16 sp = kv_net_propfam_id(f, src), tp = kv_net_propfam_id(f, dst);
  int moved = 0, stayed = 0;
  std::vector<INTEGER16> todo;
  // Sorts the live segments of the source net into those that carry the temporary mark, which will
  // move, and those that stay, of which only the number is needed.
  for (INTEGER16 c = at(f, sg)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    if (flag(f, c, tm_status_temporary))
      todo.push_back(c);
    else
      ++stayed;
  }
  if (!todo.empty()) {
    // All copies are made while the target's graphics is open, and the ends are reassigned only
    // after it is closed.
    open_obj(f, tg);
    std::vector<INTEGER16> copies;
    for (INTEGER16 c : todo) {
      INTEGER16 copy = 0;
      tm_object_copy(f, c, at(f, c)->origin, f, &copy, st);
      copies.push_back(copy);
    }
    close_obj(f, tg);
    for (size_t i = 0; i < todo.size(); ++i) {
      // The copies name the ends that now belong to the target net. Picking them marks the ends
      // that were moved.
      for (INTEGER16 e : {seg(f, copies[i])->vertex1, seg(f, copies[i])->vertex2}) {
        if (!in_range(f, e)) continue;
        kv_set_vertex_to_net(f, e, dst, st);
        tm_set_object_picked(f, e, true, st);
      }
      // The original is deleted once its copy is in place and its ends are reassigned, which turns
      // the copy into a move.
      mark_deleted(f, todo[i]);
      ++moved;
    }
  }
  // The properties go with the larger part. With 3 segments moved and 2 left they follow to the
  // target; with 2 and 2 they stay. They must be copied before the originals are marked below,
  // since the copy takes live children only.
  if (moved > stayed) copy_live_children(f, sp, f, tp, Fixed::any, false);
  if (moved > stayed)
    for (INTEGER16 c = at(f, sp)->child1; c > 0; c = at(f, c)->following)
      if (!deleted(f, c)) mark_deleted(f, c);
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// procedure "kv_delete_insts_at" (DODIRectbin kv_delete_insts_at x y): in one
// undo step, deletes every live instance of the EDIT sheet whose origin is
// the point, as DELete does with a selected instance; the wiring tests use
// it.
void kv_delete_insts_at(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg != 2) {
    tm_interp_show("# !! kv_delete_insts_at : x y ? ");
    return;
  }
  tm_string_record_t wx = {}, wy = {};
  for (int i = 1; i < args[0].len; ++i) wx.char_[wx.len++] = args[0].char_[i];
  for (int i = 0; i < args[1].len / 2; ++i) wy.char_[wy.len++] = args[1].char_[i];
  tm_pointreal_t raw = {0, 0}, p = {0, 0};
  bool e1 = false, e2 = false;
  tm_string_to_real(&wx, &raw.x, &e1);
  tm_string_to_real(&wy, &raw.y, &e2);
  if (e1 || e2) {
    tm_interp_show("# !! kv_delete_insts_at : x y ? ");
    return;
  }
  // Snapped to the grid, because the origins are compared with this point exactly.
  tm_round_snap(raw, &p);
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  // The instances are collected before the first is deleted, so the walk along the family is
  // finished by then.
  std::vector<INTEGER16> found;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(f, inst); inst = at(f, inst)->following)
    if (!deleted(f, inst) && same(at(f, inst)->origin, p)) found.push_back(inst);
  // The undo step is opened only when there is something to delete, and once for all of them, so a
  // single UNDO brings them back together.
  if (!found.empty()) tm_undo_define_new_step();
  for (INTEGER16 id : found) kv_delete_inst_prim(f, id);
  char line[80];
  snprintf(line, sizeof line, "# deleted instances : %d ", static_cast<int>(found.size()));
  tm_interp_show(line);
}
