// Walks over symbol files and sheets: first/next iterators of the families,
// the instance chains of a symbol, the fixed children of symbols, instances,
// nets, bodies and frames, the pin walks with the pin pairing rule, and the
// property-value lookups with the instance-to-symbol fallback.
#include <cstring>

#include "tm_strings.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

// Visits the children of `holder` in sibling order while their ids are in
// 1..n (never more than n of them).
template <typename F>
void each_child(tm_file_index_t fi, INTEGER16 holder, INTEGER16 n, F visit, STATUS_T* st) {
  // A holder whose child1 is 0 gets no visit and no status is set, so an empty holder is a normal
  // case here.
  INTEGER16 k = tm_object_at(fi, holder, st)->child1;
  // The step count ends a chain that loops back on itself. With n = 5 and links 2 -> 3 -> 2, visit
  // is called five times and the walk stops. A link outside 1..n ends it quietly too.
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps < n; ++steps) {
    tm_object_gene_rec_t* c = tm_object_at(fi, k, st);
    visit(k, c);
    // The link is read after the visit, through the pointer taken before it, so a visitor must
    // leave the record in place and its following field alone.
    k = c->following;
  }
}

// ---- Symbol files ----

void bm_children(tm_file_index_t fi, INTEGER16 holder, INTEGER16* body, INTEGER16* pinfam,
                 INTEGER16* symfam, INTEGER16* frame, STATUS_T* st) {
  *body = 0;
  *pinfam = 0;
  // symfam and frame are optional, and symbol callers pass nullptr for them. body and pinfam are
  // written without a test and must point somewhere.
  if (symfam != nullptr) *symfam = 0;
  if (frame != nullptr) *frame = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  each_child(
      fi, holder, n,
      [&](INTEGER16 k, tm_object_gene_rec_t* c) {
        // A later child of the same type overwrites the earlier one. Children 4 (body), 7 (pin
        // family) and 9 (body) give *body = 9 and *pinfam = 7.
        switch (c->object_type) {
          case tm_type_body:
            *body = k;
            break;
          case tm_type_pin_family:
            *pinfam = k;
            break;
          case tm_type_symbol_family:
            if (symfam != nullptr) *symfam = k;
            break;
          case tm_type_frame:
            if (frame != nullptr) *frame = k;
            break;
          // Children of other types are passed over without a status, so a holder may carry more
          // kinds than are asked for here.
          default:
            break;
        }
      },
      st);
}

// The first member of a family object: it must have the family type (43
// otherwise, a missing family being a lookup of 0), and its first member the
// member type (48).
INTEGER16 bm_first_member(tm_file_index_t fi, INTEGER16 family, INTEGER16 family_type,
                          INTEGER16 member_type, STATUS_T* st) {
  tm_object_gene_rec_t* fam = tm_object_at(fi, family, st);
  if (fam->object_type != family_type) tm_set_status(tm_code_object_id_invalid, st);
  // An empty family answers 0 before the member lookup. Callers hand this 0 on as "no members"
  // with an OK status.
  if (fam->child1 == 0) return 0;
  tm_object_gene_rec_t* m = tm_object_at(fi, fam->child1, st);
  if (m->object_type != member_type) tm_set_status(tm_code_object_type_invalid, st);
  return fam->child1;
}

// Moves *id one step along the following links. bad_code is the status for a sibling of the wrong
// type, and refuse_zero adds the test that *id is above 0. The object at *id itself is not tested
// for its type, so the caller must start from a member of the right family.
void bm_next_member(tm_file_index_t fi, INTEGER16* id, INTEGER16 member_type, INTEGER16 bad_code,
                    bool refuse_zero, STATUS_T* st) {
  if (refuse_zero && *id <= 0) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(fi, *id, st);
  // The end of the chain is not an error: *id becomes 0 and the status is OK. A caller's loop has
  // to stop on the id, not on the status.
  if (g->following <= 0) {
    *id = 0;
    st->all = tm_operation_ok;
    return;
  }
  tm_object_gene_rec_t* s = tm_object_at(fi, g->following, st);
  // The sibling's type is tested before *id is stored, so *id still holds the old member when a
  // bad type is reported.
  if (s->object_type != member_type) tm_set_status(bad_code, st);
  *id = g->following;
  st->all = tm_operation_ok;
}

}  // namespace

namespace {

// The component family among the children of the file's main object, 0 when
// there is none; the main object's id is checked first (0 or below is fatal).
INTEGER16 comp_family_of(tm_file_index_t fi, STATUS_T* st) {
  INTEGER16 main = 0;
  tm_file_inq_primary_object(fi, &main, st);
  if (main <= 0) tm_set_status(tm_code_object_id_invalid, st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 k = tm_object_at(fi, main, st)->child1;
  // This is the walk of each_child written out, with the same bound against looping links, because
  // it returns at the first match and each_child cannot be stopped early.
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps < n; ++steps) {
    tm_object_gene_rec_t* c = tm_object_at(fi, k, st);
    if (c->object_type == tm_type_component_family) return k;
    k = c->following;
  }
  return 0;
}

}  // namespace

// Finds the component family under the main object and its first component. A family without
// members gives its id in *fam_comp_id and 0 in *obj_comp_id, so the two results must be tested
// apart.
void bm_inq_first_comp_id(tm_file_index_t fi, INTEGER16* fam_comp_id, INTEGER16* obj_comp_id,
                          STATUS_T* st) {
  *fam_comp_id = 0;
  *obj_comp_id = 0;
  const INTEGER16 fam = comp_family_of(fi, st);
  tm_object_gene_rec_t* f = tm_object_at(fi, fam, st);  // a missing family is a lookup of 0
  *fam_comp_id = fam;
  if (f->child1 > 0) {
    // Called for its type check alone; the record it returns is not used.
    tm_object_of_type(fi, f->child1, tm_type_component, st);
    *obj_comp_id = f->child1;
  }
  st->all = tm_operation_ok;
}

// Variant for files that may have no components: with no usable main object or no component
// family, both ids are 0 and the status is OK. In the other cases it gives what
// bm_inq_first_comp_id gives.
void bm_inq_first_comp_id_or_none(tm_file_index_t fi, INTEGER16* fam_comp_id,
                                  INTEGER16* obj_comp_id, STATUS_T* st) {
  *fam_comp_id = 0;
  *obj_comp_id = 0;
  INTEGER16 main = 0;
  tm_file_inq_primary_object(fi, &main, st);
  // The order of the tests matters. comp_family_of treats a main id of 0 or below as fatal, so the
  // range tests must come first and cut the expression short before it is called.
  if (main <= 0 || main > tm_id_max_of(fi, st) || comp_family_of(fi, st) == 0) {
    st->all = tm_operation_ok;
    return;
  }
  // The family was found just above, so this call walks the same children a second time and then
  // checks the first component.
  bm_inq_first_comp_id(fi, fam_comp_id, obj_comp_id, st);
}

// Loop from bm_inq_first_comp_id until *compid is 0. Passing that 0 in again is refused as an
// invalid id.
void bm_inq_next_comp_id(tm_file_index_t fi, INTEGER16* compid, STATUS_T* st) {
  bm_next_member(fi, compid, tm_type_component, tm_code_object_id_invalid, true, st);
}

// Collects the direct children of a component by type. A kind that is missing comes back as 0 with
// an OK status, so callers test each id before use. The type of obj_comp_id is not examined; it
// must name a component.
void bm_inq_comp_child_id(tm_file_index_t fi, INTEGER16 obj_comp_id, INTEGER16* body_id,
                          INTEGER16* pin_family_id, INTEGER16* symbol_fam_id, INTEGER16* frame_id,
                          STATUS_T* st) {
  bm_children(fi, obj_comp_id, body_id, pin_family_id, symbol_fam_id, frame_id, st);
  st->all = tm_operation_ok;
}

// Same collection for a symbol, where the nullptr arguments make bm_children ignore symbol
// families and frames.
void bm_inq_symbol_child_id(tm_file_index_t fi, INTEGER16 obj_symb_id, INTEGER16* body_id,
                            INTEGER16* pin_family_id, STATUS_T* st) {
  bm_children(fi, obj_symb_id, body_id, pin_family_id, nullptr, nullptr, st);
  st->all = tm_operation_ok;
}

void bm_inq_graphics_property_id(tm_file_index_t fi, INTEGER16 obj_id, INTEGER16* graphics_id,
                                 INTEGER16* property_family_id, STATUS_T* st) {
  *graphics_id = 0;
  *property_family_id = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_object_gene_rec_t* g = tm_object_at(fi, obj_id, st);
  // The type is tested before the children are walked, so an id of another kind is reported
  // instead of coming back as two zeros.
  if (g->object_type != tm_type_body && g->object_type != tm_type_frame) {
    tm_debug(" bm_inq_graphics_property_id  : obj_id : %12d", obj_id);
    tm_debug("  : object_type : %s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_id_invalid, st);
  }
  each_child(
      fi, obj_id, n,
      [&](INTEGER16 k, tm_object_gene_rec_t* c) {
        // Both tests run for every child visited and the last of a kind wins. The order of
        // graphics and property family among the children does not matter, unlike in
        // kv_inq_graphics_property_id.
        if (c->object_type == tm_type_graphics) *graphics_id = k;
        if (c->object_type == tm_type_property_family) *property_family_id = k;
      },
      st);
  st->all = tm_operation_ok;
}

// Goes from the symbol to its pin family and from there to the first pin. A family without pins
// gives 0; a symbol without a pin family reaches bm_first_member as id 0 and is subject to its
// family type test.
void bm_inq_symbol_first_pin_id(tm_file_index_t fi, INTEGER16 obj_symb_id, INTEGER16* pin_id,
                                STATUS_T* st) {
  *pin_id = 0;
  INTEGER16 body, pinfam;
  bm_children(fi, obj_symb_id, &body, &pinfam, nullptr, nullptr, st);
  *pin_id = bm_first_member(fi, pinfam, tm_type_pin_family, tm_type_pin, st);
  st->all = tm_operation_ok;
}

// Passes false for refuse_zero, so *pinid goes to tm_object_at without a test here. A sibling that
// is not a pin is reported as an invalid type, where the component and symbol iterators report an
// invalid id.
void bm_inq_symbol_next_pin_id(tm_file_index_t fi, INTEGER16* pinid, STATUS_T* st) {
  bm_next_member(fi, pinid, tm_type_pin, tm_code_object_type_invalid, false, st);
}

// Uses the pin family that is a direct child of the component; the pins of the component's symbols
// are reached through bm_inq_first_symbol_id and bm_inq_symbol_first_pin_id.
void bm_inq_comp_first_pin_id(tm_file_index_t fi, INTEGER16 obj_comp_id, INTEGER16* pin_id,
                              STATUS_T* st) {
  *pin_id = 0;
  INTEGER16 body, pinfam, symfam, frame;
  bm_children(fi, obj_comp_id, &body, &pinfam, &symfam, &frame, st);
  *pin_id = bm_first_member(fi, pinfam, tm_type_pin_family, tm_type_pin, st);
  st->all = tm_operation_ok;
}

void bm_inq_comp_next_pin_id(tm_file_index_t fi, INTEGER16* pinid, STATUS_T* st) {
  bm_next_member(fi, pinid, tm_type_pin, tm_code_object_type_invalid, false, st);
}

// Goes from the component to its symbol family and then to the first symbol; 0 means the family
// has no members.
void bm_inq_first_symbol_id(tm_file_index_t fi, INTEGER16 obj_comp_id, INTEGER16* obj_symbol_id,
                            STATUS_T* st) {
  *obj_symbol_id = 0;
  INTEGER16 body, pinfam, symfam, frame;
  bm_children(fi, obj_comp_id, &body, &pinfam, &symfam, &frame, st);
  *obj_symbol_id = bm_first_member(fi, symfam, tm_type_symbol_family, tm_type_symbol, st);
  st->all = tm_operation_ok;
}

// Loop from bm_inq_first_symbol_id until *symbolid is 0. As with components, an id of 0 or below
// is refused on entry.
void bm_inq_next_symbol_id(tm_file_index_t fi, INTEGER16* symbolid, STATUS_T* st) {
  bm_next_member(fi, symbolid, tm_type_symbol, tm_code_object_id_invalid, true, st);
}

// ---- Sheets: family iterators ----

namespace {

// File slots count from 1, and tm_max_file_slots itself is still a valid slot.
void check_slot(tm_file_index_t fi, STATUS_T* st) {
  if (fi < 1 || fi > tm_max_file_slots) tm_set_status(tm_code_file_index_invalid, st);
}

// The family of type `fam_type` under the sheet's main object and its first
// member, which must be of type `member_type`. `name` is the operation's name
// in capitals, `fam_label` the label of its family line.
void kv_first(tm_file_index_t fi, const char* name, const char* fam_line, INTEGER16 fam_type,
              INTEGER16 member_type, bool lookup_first_child, INTEGER16* fam_id,
              INTEGER16* member_id, STATUS_T* st) {
  // The slot is tested before any call uses fi to reach a file.
  check_slot(fi, st);
  INTEGER16 main = 0;
  tm_file_inq_primary_object(fi, &main, st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(main, n, st, [&] { tm_debug("  %s  : primary_obj_id  %12d\n", name, main); });
  *fam_id = 0;
  *member_id = 0;
  // The record is dropped; the call is made for whatever tm_object_at does with this id, which is
  // 0 when the main object has no children. The frame iterator is the one that asks for it.
  if (lookup_first_child) (void)tm_object_at(fi, tm_object_at(fi, main, st)->child1, st);
  INTEGER16 fam = 0;
  each_child(
      fi, main, n,
      [&](INTEGER16 k, tm_object_gene_rec_t* c) {
        // The test on fam keeps the first matching family. The walk runs on to the end, but later
        // families of the same type are ignored.
        if (fam == 0 && c->object_type == fam_type) fam = k;
      },
      st);
  if (fam == 0) {
    // fam_line is itself the format string, so each caller's text must hold exactly one integer
    // conversion. The number printed is 0, since this branch means no family was found.
    tm_debug(fam_line, fam);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  *fam_id = fam;
  const INTEGER16 first = tm_object_at(fi, fam, st)->child1;
  // A first child outside 1..n counts as an empty family: *member_id stays 0 and the status is OK.
  // A missing family, by contrast, has been reported as an invalid id above.
  if (first >= 1 && first <= n) {
    if (tm_object_at(fi, first, st)->object_type != member_type)
      tm_set_status(tm_code_object_type_invalid, st);
    *member_id = first;
  }
  st->all = tm_operation_ok;
}

// The sheet counterpart of bm_next_member with its options fixed: an id of 0 or below is refused,
// and a sibling of the wrong type is reported as an invalid id. At the end of the chain *id
// becomes 0 with an OK status.
void kv_next(tm_file_index_t fi, INTEGER16* id, INTEGER16 member_type, STATUS_T* st) {
  if (*id <= 0) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(fi, *id, st);
  if (g->following <= 0) {
    *id = 0;
    st->all = tm_operation_ok;
    return;
  }
  // Tested before *id is changed, so the caller's id is still the last good member when this is
  // reported.
  if (tm_object_at(fi, g->following, st)->object_type != member_type)
    tm_set_status(tm_code_object_id_invalid, st);
  *id = g->following;
  st->all = tm_operation_ok;
}

}  // namespace

// Starts a walk over the sheet's symbols: call this once, then kv_inq_next_symbol_id with the same
// id until it turns 0. The frame, instance, net and vertex pairs below work the same way.
void kv_inq_first_symbol_id(tm_file_index_t fi, INTEGER16* fam, INTEGER16* first, STATUS_T* st) {
  kv_first(fi, "KV_INQ_FIRST_SYMBOL_ID", "  KV_INQ_FIRST_SYMBOL_ID  : fam_symb_id  %12d\n",
           tm_type_symbol_family, tm_type_symbol, false, fam, first, st);
}
void kv_inq_next_symbol_id(tm_file_index_t fi, INTEGER16* id, STATUS_T* st) {
  kv_next(fi, id, tm_type_symbol, st);
}
// Passes true for lookup_first_child, so the main object's first child is looked up before the
// family search. A sheet without a frame family is reported as an error, not as an empty answer.
void kv_inq_first_frame_id(tm_file_index_t fi, INTEGER16* fam, INTEGER16* first, STATUS_T* st) {
  kv_first(fi, "KV_INQ_FIRST_FRAME_ID", "  KV_INQ_FIRST_FRAME_ID  : fam_frame_id  %12d\n",
           tm_type_frame_family, tm_type_frame, true, fam, first, st);
}
void kv_inq_next_frame_id(tm_file_index_t fi, INTEGER16* id, STATUS_T* st) {
  kv_next(fi, id, tm_type_frame, st);
}
// Walks all members of the sheet's instance family, whatever their symbol. For the instances of
// one symbol use kv_inq_first_inst_ofsymb_id, which follows a different link.
void kv_inq_first_inst_id(tm_file_index_t fi, INTEGER16* fam, INTEGER16* first, STATUS_T* st) {
  kv_first(fi, "KV_INQ_FIRST_INST_ID", "  KV_INQ_FIRST_INST_ID  : fam_inst_id  %12d\n",
           tm_type_instance_family, tm_type_instance, false, fam, first, st);
}
void kv_inq_next_inst_id(tm_file_index_t fi, INTEGER16* id, STATUS_T* st) {
  kv_next(fi, id, tm_type_instance, st);
}
void kv_inq_first_net_id(tm_file_index_t fi, INTEGER16* fam, INTEGER16* first, STATUS_T* st) {
  kv_first(fi, "KV_INQ_FIRST_NET_ID", "  KV_INQ_FIRST_NET_ID  : fam_net_id  %12d\n",
           tm_type_net_family, tm_type_net, false, fam, first, st);
}
void kv_inq_next_net_id(tm_file_index_t fi, INTEGER16* id, STATUS_T* st) {
  kv_next(fi, id, tm_type_net, st);
}
// The members of the vertex family must be of type tm_type_vertex_2d; another type as first member
// or as next sibling is an error.
void kv_inq_first_vertex_id(tm_file_index_t fi, INTEGER16* fam, INTEGER16* first, STATUS_T* st) {
  kv_first(fi, "KV_INQ_FIRST_VERTEX_ID", " KV_INQ_FIRST_VERTEX_ID  : fam_vertex_id  %12d\n",
           tm_type_vertex_family, tm_type_vertex_2d, false, fam, first, st);
}
void kv_inq_next_vertex_id(tm_file_index_t fi, INTEGER16* id, STATUS_T* st) {
  kv_next(fi, id, tm_type_vertex_2d, st);
}

// ---- Instances of one symbol ----

namespace {

// Compared as an unsigned 16-bit number: a negative link counts as too large.
bool above(INTEGER16 v, INTEGER16 n) {
  // For example -1 becomes 65535, which is above any positive n, while 0 is not above n. One
  // comparison thus refuses negative and too large links and lets 0 through as "no instance".
  return static_cast<uint16_t>(v) > static_cast<uint16_t>(n);
}

// The order is slot, id range, type: the record is read after the id has been tested, and its type
// decides whether callers may read it as a symbol record.
void check_symbol_arg(tm_file_index_t fi, const char* name, INTEGER16 symbol_id, INTEGER16 n,
                      STATUS_T* st) {
  check_slot(fi, st);
  tm_check_id(symbol_id, n, st,
              [&] { tm_debug("  %s  : symbol_id (invalid) : %d\n", name, symbol_id); });
  tm_object_gene_rec_t* s = tm_object_at(fi, symbol_id, st);
  if (s->object_type != tm_type_symbol) {
    tm_debug("  %s  : symbol_id : %d", name, symbol_id);
    tm_debug("  : type(invalid) : %15s\n", tm_type_name(s->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
}

}  // namespace

// The symbol record heads a chain of its own instances: its instance field names the first one and
// following_inst links the rest. This chain is separate from the sibling links that
// kv_inq_next_inst_id follows.
void kv_inq_first_inst_ofsymb_id(tm_file_index_t fi, INTEGER16 symbol_id, INTEGER16* obj_inst_id,
                                 STATUS_T* st) {
  check_slot(fi, st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  check_symbol_arg(fi, "KV_INQ_FIRST_INST_OFSYMB_ID", symbol_id, n, st);
  // The cast to the symbol record rests on check_symbol_arg having just tested the type.
  const INTEGER16 first =
      reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(fi, symbol_id, st))->instance;
  *obj_inst_id = 0;
  if (above(first, n)) {
    tm_debug("  KV_INQ_FIRST_INST_OFSYMB_ID  : obj_inst_id (invalid) : %d\n", first);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // 0 means the symbol has no instances and is returned with an OK status; the type lookup is
  // skipped for it.
  if (first != 0) {
    tm_object_of_type(fi, first, tm_type_instance, st, [&](const char* found) {
      tm_debug("  KV_INQ_FIRST_INST_OFSYMB_ID  : obj_inst_id  : %d", first);
      tm_debug("  : type(invalid) : %15s\n", found);
    });
  }
  *obj_inst_id = first;
  st->all = tm_operation_ok;
}

// Takes one step along the instance chain of symbol_id. If symbol 12 heads the chain 20 -> 31,
// passing 20 gives 31 and passing 31 gives 0. Both the instance passed in and the one returned
// must name symbol_id as their symbol.
void kv_inq_next_inst_ofsymb_id(tm_file_index_t fi, INTEGER16 symbol_id, INTEGER16* inst_id,
                                STATUS_T* st) {
  check_slot(fi, st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  check_symbol_arg(fi, "KV_INQ_NEXT_INST_OFSYMB_ID", symbol_id, n, st);
  if (*inst_id < 1 || *inst_id > n) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID  : inst_id (invalid) : %d\n", *inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  auto* in = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, *inst_id, st));
  if (in->gene.object_type != tm_type_instance) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID  :IN: inst_id  : %d", *inst_id);
    tm_debug("  : type(invalid) : %15s\n", tm_type_name(in->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // Without this test an instance of another symbol would send the caller along that symbol's
  // chain.
  if (in->symbol != symbol_id) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID :IN: inst_id  : %d", *inst_id);
    tm_debug("  instance dont belong at this symbol ??? \n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 next = in->following_inst;
  if (above(next, n)) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID  : following_inst (invalid) : %d\n", next);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  *inst_id = next;
  // *inst_id already holds the new link here. The type and symbol tests below come after the
  // store, so when they report an error the old id is gone, unlike in kv_next.
  if (next == 0) {
    st->all = tm_operation_ok;
    return;
  }
  auto* out = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, next, st));
  if (out->gene.object_type != tm_type_instance) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID  :OUT: inst_id  : %d", next);
    tm_debug("  : type(invalid) : %15s\n", tm_type_name(out->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // Catches a chain that crosses into the instances of another symbol.
  if (out->symbol != symbol_id) {
    tm_debug("  KV_INQ_NEXT_INST_OFSYMB_ID :OUT: inst_id  : %d", next);
    tm_debug("  instance dont belong at this symbol ??? \n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  st->all = tm_operation_ok;
}

// ---- Children and owners ----

void kv_inq_symbol_child_id(tm_file_index_t fi, INTEGER16 obj_symb_id, INTEGER16* body_id,
                            INTEGER16* pin_family_id, INTEGER16* inst_id, STATUS_T* st) {
  *body_id = *pin_family_id = *inst_id = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  each_child(
      fi, obj_symb_id, n,
      [&](INTEGER16 k, tm_object_gene_rec_t* c) {
        if (c->object_type == tm_type_body) *body_id = k;
        if (c->object_type == tm_type_pin_family) *pin_family_id = k;
        // An instance that is a direct child of the symbol is its initial instance, which
        // kv_inq_symbol_first_pin_id uses to pair pins. Instances placed on the sheet are reached
        // through the family or the symbol's chain instead.
        if (c->object_type == tm_type_instance) *inst_id = k;
      },
      st);
  st->all = tm_operation_ok;
}

namespace {

// The two-slot rule: the first child is one of the two families and its
// following sibling the other.
void two_slots(tm_file_index_t fi, INTEGER16 holder, INTEGER16 type_a, INTEGER16* a,
               INTEGER16 type_b, INTEGER16* b, STATUS_T* st) {
  *a = *b = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  const INTEGER16 first = tm_object_at(fi, holder, st)->child1;
  // No child in range leaves both ids 0, and no status is set.
  if (first < 1 || first > n) return;
  tm_object_gene_rec_t* c = tm_object_at(fi, first, st);
  // Only the first child's type is tested; the other id is its following link as it stands. If
  // first is 8 of type_b with following 9, *b is 8 and *a is 9; with following 0, *a is 0. A first
  // child of a third type leaves both 0. The pin walks test the type of the family they receive
  // themselves.
  if (c->object_type == type_a) {
    *a = first;
    *b = c->following;
  } else if (c->object_type == type_b) {
    *b = first;
    *a = c->following;
  }
}

}  // namespace

// The children of an instance are its bodpropfam and its pin family, in either order. Missing ones
// give 0 with an OK status.
void kv_inq_inst_child_id(tm_file_index_t fi, INTEGER16 obj_inst_id, INTEGER16* bodpropfam_id,
                          INTEGER16* pin_family_id, STATUS_T* st) {
  two_slots(fi, obj_inst_id, tm_type_bodpropfam, bodpropfam_id, tm_type_pin_family, pin_family_id,
            st);
  st->all = tm_operation_ok;
}

void kv_inq_graphics_property_id(tm_file_index_t fi, INTEGER16 obj_id, INTEGER16* graphics_id,
                                 INTEGER16* property_family_id, STATUS_T* st) {
  *graphics_id = *property_family_id = 0;
  tm_object_gene_rec_t* g = tm_object_at(fi, obj_id, st);
  const INTEGER16 t = g->object_type;
  // Nets are accepted here besides bodies and frames, which is what kv_get_valueof_prop_net
  // depends on.
  if (t != tm_type_net && t != tm_type_body && t != tm_type_frame) {
    tm_debug(" KV_INQ_GRAPHICS_PROPERTY_ID  : obj_id : %12d", obj_id);
    tm_debug("  : object_type : %s\n", tm_type_name(t));
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // Looks at the first two children at most, so a graphics or property family placed further along
  // the chain is not found.
  two_slots(fi, obj_id, tm_type_graphics, graphics_id, tm_type_property_family, property_family_id,
            st);
  st->all = tm_operation_ok;
}

// Climbs the father links from a pinpropfam to its pin family and on to the instance, for example
// 40 -> 22 -> 15. The id is tested for range and then for type at every level, so a broken link is
// reported at the level where it occurs and *obj_inst_id stays 0 until all tests have passed.
void kv_instance_of_pin_id(tm_file_index_t fi, INTEGER16 pinpropfam_id, INTEGER16* obj_inst_id,
                           STATUS_T* st) {
  *obj_inst_id = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(pinpropfam_id, n, st,
              [&] { tm_debug(" KV_INSTANCE_OF_PIN_ID : pinpropfam_id :  %12d\n", pinpropfam_id); });
  tm_object_gene_rec_t* ppf =
      tm_object_of_type(fi, pinpropfam_id, tm_type_pinpropfam, st, [&](const char* found) {
        tm_debug(" KV_INSTANCE_OF_PIN_ID : pinpropfam_object_type : %10s\n", found);
      });
  // The father link is read after the type test, so it is known to come from a pinpropfam.
  const INTEGER16 fam = ppf->father;
  tm_check_id(fam, n, st,
              [&] { tm_debug(" KV_INSTANCE_OF_PIN_ID : pin_family_id :  %12d\n", fam); });
  tm_object_gene_rec_t* pf =
      tm_object_of_type(fi, fam, tm_type_pin_family, st, [&](const char* found) {
        tm_debug(" KV_INSTANCE_OF_PIN_ID : pinfamily_object_type : %10s\n", found);
      });
  const INTEGER16 inst = pf->father;
  tm_check_id(inst, n, st, [&] { tm_debug(" KV_INSTANCE_OF_PIN_ID : inst_id :  %12d\n", inst); });
  tm_object_of_type(fi, inst, tm_type_instance, st, [&](const char* found) {
    tm_debug(" KV_INSTANCE_OF_PIN_ID : instance_object_type : %10s\n", found);
  });
  *obj_inst_id = inst;
  st->all = tm_operation_ok;
}

// Copies the origin out of the object's general record. The id range and the deleted mark are
// tested but not the type, so the caller must know that the id names an instance.
void kv_inq_inst_origin(tm_file_index_t fi, INTEGER16 obj_inst_id, tm_pointreal_t* inst_origin,
                        STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(obj_inst_id, n, st,
              [&] { tm_debug(" KV_INQ_INST_ORIGIN : obj_inst_id : %d\n", obj_inst_id); });
  tm_object_gene_rec_t* g = tm_object_at(fi, obj_inst_id, st);
  if (tm_gene_deleted(g)) {
    tm_debug(" KV_INQ_INST_ORIGIN : obj_inst_id : %d\n", obj_inst_id);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  *inst_origin = g->origin;
  st->all = tm_operation_ok;
}

// ---- Pin walks ----

void kv_inq_symbol_first_pin_id(tm_file_index_t fi, INTEGER16 obj_symb_id, INTEGER16* pin_id,
                                INTEGER16* pinprop_init, STATUS_T* st) {
  *pin_id = 0;
  INTEGER16 body, pinfam, init;
  // Two chains start here: the pins of the symbol and the pinpropfam objects of its initial
  // instance. They are paired by position alone, first with first and second with second, so both
  // must keep the same order.
  kv_inq_symbol_child_id(fi, obj_symb_id, &body, &pinfam, &init, st);
  INTEGER16 bpf, ipinfam;
  kv_inq_inst_child_id(fi, init, &bpf, &ipinfam, st);  // no initial instance: lookup of 0
  tm_object_gene_rec_t* spf = tm_object_at(fi, pinfam, st);
  if (spf->object_type != tm_type_pin_family) tm_set_status(tm_code_object_id_invalid, st);
  // A symbol without pins ends here with *pin_id 0. *pinprop_init is written only when a full pair
  // is found, so callers must test *pin_id first.
  if (spf->child1 == 0) {
    st->all = tm_operation_ok;
    return;
  }
  tm_object_of_type(fi, spf->child1, tm_type_pin, st);
  tm_object_gene_rec_t* ipf = tm_object_at(fi, ipinfam, st);
  if (ipf->object_type != tm_type_pin_family) tm_set_status(tm_code_object_id_invalid, st);
  // Pins without a counterpart in the initial instance also count as no pair: *pin_id stays 0
  // although the symbol has a pin.
  if (ipf->child1 == 0) {
    st->all = tm_operation_ok;
    return;
  }
  tm_object_of_type(fi, ipf->child1, tm_type_pinpropfam, st);
  *pin_id = spf->child1;
  *pinprop_init = ipf->child1;
  st->all = tm_operation_ok;
}

void kv_inq_symbol_next_pin_id(tm_file_index_t fi, INTEGER16* pinid, INTEGER16* pinprop_init,
                               STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  // Both ids must come from the previous step. After the walk has ended they are 0, and a further
  // call is refused.
  if (*pinid < 1 || *pinid > n) {
    tm_debug(" KV_INQ_SYMBOL_NEXT_PIN_ID : pinid : %d\n", *pinid);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (*pinprop_init < 1 || *pinprop_init > n) {
    tm_debug(" KV_INQ_SYMBOL_NEXT_PIN_ID : pinprop_init : %d\n", *pinprop_init);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // Both links are read and tested before either id is moved, so the two chains advance together
  // or not at all.
  const INTEGER16 np = tm_object_at(fi, *pinid, st)->following;
  if (np <= 0) {
    *pinid = *pinprop_init = 0;
    st->all = tm_operation_ok;
    return;
  }
  if (tm_object_at(fi, np, st)->object_type != tm_type_pin) {
    *pinid = *pinprop_init = 0;
    tm_set_status(tm_code_object_type_invalid, st);
  }
  const INTEGER16 nq = tm_object_at(fi, *pinprop_init, st)->following;
  // The shorter chain ends the walk. Pins 5 -> 6 -> 7 against pinpropfams 30 -> 31 give (5,30) and
  // (6,31), then 0 and 0.
  if (nq <= 0) {
    *pinid = *pinprop_init = 0;
    st->all = tm_operation_ok;
    return;
  }
  if (tm_object_at(fi, nq, st)->object_type != tm_type_pinpropfam) {
    *pinid = *pinprop_init = 0;
    tm_set_status(tm_code_object_type_invalid, st);
  }
  *pinid = np;
  *pinprop_init = nq;
  st->all = tm_operation_ok;
}

void kv_inq_inst_first_pin_id(tm_file_index_t fi, INTEGER16 obj_inst_id, INTEGER16* pin_id,
                              INTEGER16* pinpropfam_id, STATUS_T* st) {
  *pin_id = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(obj_inst_id, n, st,
              [&] { tm_debug(" KV_INQ_INST_FIRST_PIN_ID : obj_inst_id : %d\n", obj_inst_id); });
  INTEGER16 bpf, ipinfam;
  // The instance supplies one half of the pair, its pin family; the pins themselves belong to the
  // symbol it refers to, whose id is read from the instance record next.
  kv_inq_inst_child_id(fi, obj_inst_id, &bpf, &ipinfam, st);
  const INTEGER16 symbol =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, obj_inst_id, st))->symbol;
  tm_check_id(symbol, n, st,
              [&] { tm_debug(" KV_INQ_INST_FIRST_PIN_ID : symbol_id %d\n", symbol); });
  INTEGER16 body, spinfam, init;
  kv_inq_symbol_child_id(fi, symbol, &body, &spinfam, &init, st);
  tm_object_gene_rec_t* spf = tm_object_at(fi, spinfam, st);
  tm_object_gene_rec_t* ipf = tm_object_at(fi, ipinfam, st);
  // two_slots may hand back a pin family id it has not tested for type, so both families are
  // tested here before their children are used.
  if (spf->object_type != tm_type_pin_family || ipf->object_type != tm_type_pin_family) {
    tm_debug(" KV_INQ_INST_FIRST_PIN_ID : type family \n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 cs = spf->child1;
  // A symbol without pins has no pairs, whatever the instance's family holds. Both ids are 0 in
  // this case.
  if (cs == 0) {
    *pinpropfam_id = 0;
    st->all = tm_operation_ok;
    return;
  }
  tm_check_id(cs, n, st, [&] { tm_debug(" KV_INQ_INST_FIRST_PIN_ID :  child_s %d\n", cs); });
  tm_object_gene_rec_t* pin = tm_object_at(fi, cs, st);
  if (tm_gene_deleted(pin)) {
    tm_debug(" KV_INQ_INST_FIRST_PIN_ID :  child_s : deleted \n");
    tm_set_status(tm_code_file_data_invalid, st);
  }
  const INTEGER16 ci = ipf->child1;
  // Once the symbol has a pin, the instance must have a pinpropfam for it: a child of 0 fails this
  // check, where kv_inq_symbol_first_pin_id takes it as no pair.
  tm_check_id(ci, n, st, [&] { tm_debug(" KV_INQ_INST_FIRST_PIN_ID :  child_i %d\n", ci); });
  tm_object_gene_rec_t* ppf = tm_object_at(fi, ci, st);
  if (tm_gene_deleted(ppf)) {
    tm_debug(" KV_INQ_INST_FIRST_PIN_ID :  child_i : deleted \n");
    tm_set_status(tm_code_file_data_invalid, st);
  }
  if (pin->object_type != tm_type_pin || ppf->object_type != tm_type_pinpropfam) {
    tm_debug(" KV_INQ_INST_FIRST_PIN_ID : type child \n");
    tm_set_status(tm_code_object_type_invalid, st);
  }
  *pin_id = cs;
  *pinpropfam_id = ci;
  st->all = tm_operation_ok;
}

// Advances an instance's pin and pinpropfam together, by position as in kv_inq_symbol_next_pin_id,
// but also refuses deleted objects. The two ids must be a pair from kv_inq_inst_first_pin_id or
// from the previous step.
void kv_inq_inst_next_pin_id(tm_file_index_t fi, INTEGER16* pin_id, INTEGER16* pinpropfam_id,
                             STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (*pin_id < 1 || *pin_id > n) {
    tm_debug(" KV_INQ_INST_NEXT_PIN_ID : pin_id : %12d\n", *pin_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (*pinpropfam_id < 1 || *pinpropfam_id > n) {
    tm_debug(" KV_INQ_INST_NEXT_PIN_ID : pinpropfam_id : %12d\n", *pinpropfam_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 np = tm_object_at(fi, *pin_id, st)->following;
  // A link above n ends the walk just as 0 does, and both ids are cleared so that the caller's
  // loop stops on either of them.
  if (np < 1 || np > n) {
    *pin_id = *pinpropfam_id = 0;
    st->all = tm_operation_ok;
    return;
  }
  tm_object_gene_rec_t* pin = tm_object_at(fi, np, st);
  // A deleted pin is reported before the second chain is read, so it counts as an error even if
  // that chain has no further member.
  if (tm_gene_deleted(pin)) {
    tm_debug(" KV_INQ_INST_NEXT_PIN_ID :  child_s : deleted \n");
    tm_set_status(tm_code_file_data_invalid, st);
  }
  const INTEGER16 nq = tm_object_at(fi, *pinpropfam_id, st)->following;
  if (nq < 1 || nq > n) {
    *pin_id = *pinpropfam_id = 0;
    st->all = tm_operation_ok;
    return;
  }
  tm_object_gene_rec_t* ppf = tm_object_at(fi, nq, st);
  if (tm_gene_deleted(ppf)) {
    tm_debug(" KV_INQ_INST_NEXT_PIN_ID :  child_i : deleted \n");
    tm_set_status(tm_code_file_data_invalid, st);
  }
  // Tested once both next objects exist. If the pinpropfam chain has ended, the walk stops above
  // without looking at the type of the next pin.
  if (pin->object_type != tm_type_pin || ppf->object_type != tm_type_pinpropfam) {
    tm_debug(" KV_INQ_INST_NEXT_PIN_ID : type child \n");
    tm_set_status(tm_code_object_type_invalid, st);
  }
  *pin_id = np;
  *pinpropfam_id = nq;
  st->all = tm_operation_ok;
}

// ---- Property values ----

void kv_value_text(const tm_value_record_t* value, tm_string_record_t* text) {
  // Must come first: the length is used below as copy size and as index, and this check is what
  // keeps it within 0..96.
  tm_check_value(value);
  const INTEGER32 n = value->len;  // 0..96 after the check
  // Copies by length, so the stored value needs no terminator of its own; the next line adds one.
  // A value of 96 characters puts it at index 96, so text must have room for 97.
  memcpy(text->char_, value->char_, static_cast<size_t>(n));
  text->char_[n] = '\0';
  text->len = n;
}

namespace {

// What every property lookup does first: the value is emptied and found made
// false; then the file slot must lie within 1..tm_max_file_slots, the id
// within 1..the file's highest id, the object must not be deleted and must be
// of `type` (each else fatal, `name` heading the debug line).
tm_object_gene_rec_t* value_target(tm_file_index_t fi, const char* name, INTEGER16 id,
                                   INTEGER16 type, tm_string_record_t* value, bool* found) {
  *found = false;
  // Emptied means len 0 with a single blank in the text. Code that goes by len sees nothing, code
  // that reads the characters sees one space.
  value->len = 0;
  value->char_[0] = ' ';
  value->char_[1] = '\0';
  if (fi < 1 || fi > tm_max_file_slots) {
    tm_debug(" %s  : file_index : %d   : id : %d\n", name, fi, id);
    // The value lookups take no status argument; they report through status, which is declared
    // outside these functions.
    tm_set_status(tm_code_file_index_invalid, status);
  }
  const INTEGER16 n = tm_id_max_of(fi, status);
  tm_check_id(id, n, status,
              [&] { tm_debug(" %s  : file_index : %d   : id : %d\n", name, fi, id); });
  tm_object_gene_rec_t* g = tm_object_at(fi, id, status);
  if (tm_gene_deleted(g)) {
    tm_debug(" %s  : file_index : %d   : deleted : %d\n", name, fi, id);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (g->object_type != type) {
    tm_debug(" %s  : file_index : %d   : id : %d", name, fi, id);
    tm_debug("   :  type : %14s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  // Handing the record back saves the instance lookup a second access; the other lookups call this
  // for its tests and the reset alone.
  return g;
}

// Looks the name up among the properties of `holder`; the value on success.
bool value_in(tm_file_index_t fi, INTEGER16 holder, const tm_string_record_t& name,
              tm_string_record_t* value) {
  INTEGER16 prop = 0;
  bool found = false;
  tm_find_property_name(fi, holder, &name, &prop, &found);
  // When the name is not found, value is left as value_target emptied it, so a second holder can
  // be tried with the same output.
  if (!found) return false;
  kv_value_text(
      &reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(fi, prop, status))->nvalue, value);
  return true;
}

}  // namespace

// Looks for the property on the instance first and falls back to the body of its symbol, so a
// value set on the instance hides the symbol's value of the same name. If neither has it,
// *value_found stays false and the value stays empty.
void kv_get_valueof_prop_inst(tm_file_index_t fi, INTEGER16 obj_inst_id,
                              tm_string_record_t prop_name, tm_string_record_t* prop_value,
                              bool* value_found) {
  // inst is read again in the fallback, after several more lookups in the same file, so the record
  // must stay in place across them.
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(value_target(
      fi, "KV_GET_VALUEOF_PROP_INST", obj_inst_id, tm_type_instance, prop_value, value_found));
  INTEGER16 bpf, pinfam;
  kv_inq_inst_child_id(fi, obj_inst_id, &bpf, &pinfam, status);
  if (value_in(fi, bpf, prop_name, prop_value)) {
    *value_found = true;
    // Leaving here is what gives the instance precedence; going on would let the symbol's value
    // overwrite it.
    return;
  }
  const INTEGER16 n = tm_id_max_of(fi, status);
  tm_check_id(inst->symbol, n, status, [&] {
    tm_debug(" KV_GET_VALUEOF_PROP_INST  : file_index : %d   : symbol_id : %d\n", fi, inst->symbol);
  });
  INTEGER16 body, spinfam, init, graphics, propfam;
  kv_inq_symbol_child_id(fi, inst->symbol, &body, &spinfam, &init, status);
  // The fallback path runs from symbol to body to property family. kv_inq_graphics_property_id
  // tests that the id it gets is a net, body or frame, so a symbol without a body is not quietly
  // treated as one without properties.
  kv_inq_graphics_property_id(fi, body, &graphics, &propfam, status);
  if (value_in(fi, propfam, prop_name, prop_value)) *value_found = true;
}

// The pin itself is the holder of its properties, so no family is looked up in between. There is
// no fallback to another object.
void kv_get_valueof_prop_pin(tm_file_index_t fi, INTEGER16 pin_id, tm_string_record_t prop_name,
                             tm_string_record_t* prop_value, bool* value_found) {
  value_target(fi, "KV_GET_VALUEOF_PROP_PIN", pin_id, tm_type_pin, prop_value, value_found);
  if (value_in(fi, pin_id, prop_name, prop_value)) *value_found = true;
}

// Reads the properties held by the instance's side of a pin pair. The pin on the symbol is not
// consulted; a caller wanting its value calls kv_get_valueof_prop_pin with the other id of the
// pair.
void kv_get_valueof_prop_pinpropfam(tm_file_index_t fi, INTEGER16 pinpropfam_id,
                                    tm_string_record_t prop_name, tm_string_record_t* prop_value,
                                    bool* value_found) {
  value_target(fi, "KV_GET_VALUEOF_PROP_PINPROPFAM", pinpropfam_id, tm_type_pinpropfam, prop_value,
               value_found);
  if (value_in(fi, pinpropfam_id, prop_name, prop_value)) *value_found = true;
}

// A net keeps its properties one level down, in a property family next to its graphics, so the
// family is found first and then searched. As with pins there is no second place to look.
void kv_get_valueof_prop_net(tm_file_index_t fi, INTEGER16 net_id, tm_string_record_t prop_name,
                             tm_string_record_t* prop_value, bool* value_found) {
  value_target(fi, "KV_GET_VALUEOF_PROP_NET", net_id, tm_type_net, prop_value, value_found);
  INTEGER16 graphics, propfam;
  kv_inq_graphics_property_id(fi, net_id, &graphics, &propfam, status);
  if (value_in(fi, propfam, prop_name, prop_value)) *value_found = true;
}
