// Structural checks of a sheet: every frame, net and placed instance has the
// children it must have, of the right types and live where they must be, and
// every placed instance is chained to its symbol. The first inconsistency is
// an internal error: a trace in the debug log and the fatal status path.
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

// Follows the links between a sheet's objects and tests that ids lie in 1..n, types are the
// expected ones and required parts are not deleted. The routines for a whole family hand its live
// members to the routine for one object, which can also be called alone. A test stands before the
// code that depends on it, so the order of the tests matters. The first broken rule is traced and
// ends in this function, which must not return: what follows a test relies on its having held. The
// objects themselves are only read.
[[noreturn]] void fail(INTEGER16 code, STATUS_T* st) {
  tm_set_status(code, st);
}

// A family child that must be in range, of a type and live. The three
// formats take the id; the type format takes the type name, then the id.
void check_part(tm_file_index_t fi, INTEGER16 id, INTEGER16 n, INTEGER16 type,
                const char* range_line, const char* type_line, const char* deleted_line,
                STATUS_T* st) {
  // The range comes first because the id is used to fetch the object next. An id of 0, a missing
  // part, fails here too.
  if (id < 1 || id > n) {
    tm_debug(range_line, id);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* g = tm_object_at(fi, id, st);
  // The type is judged before the deletion, so a part that is both wrong and deleted is reported
  // with the type code.
  if (g->object_type != type) {
    tm_debug(type_line, tm_type_name(g->object_type), id);
    fail(tm_code_object_type_invalid, st);
  }
  if (tm_gene_deleted(g)) {
    tm_debug(deleted_line, id);
    fail(tm_code_object_id_invalid, st);
  }
}

// Every live child of `holder` must satisfy `ok`; the line takes the type
// name and the child's id.
template <typename OK>
void check_children(tm_file_index_t fi, INTEGER16 holder, INTEGER16 n, OK ok, const char* line,
                    STATUS_T* st) {
  // Follows child1 and then the following links. A holder without children passes, since nothing
  // is demanded of an empty list.
  INTEGER16 k = tm_object_at(fi, holder, st)->child1;
  // At most n steps, so links that form a loop cannot hold the check up for ever.
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps < n; ++steps) {
    tm_object_gene_rec_t* c = tm_object_at(fi, k, st);
    // A deleted child may be of any type, but its link is still followed to reach the live ones
    // behind it.
    if (!tm_gene_deleted(c) && !ok(c->object_type)) {
      tm_debug(line, tm_type_name(c->object_type), k);
      fail(tm_code_object_type_invalid, st);
    }
    k = c->following;
  }
}

// Relies on the order of the type codes: every code from the 3-point arc to the rectangle passes,
// so a type inserted between the two is accepted as a drawing child.
bool drawn_primitive(INTEGER16 t) {
  return t >= tm_type_arc3p_2d && t <= tm_type_rectangle_2d;
}
// A function of its own so that it can be handed to check_children as the rule.
bool property(INTEGER16 t) {
  return t == tm_type_property_2d;
}

// The graphics object and property family of a net, body or frame, with the
// given operation's lines.
void check_graphics_and_properties(tm_file_index_t fi, INTEGER16 holder, INTEGER16 n,
                                   const char* op, INTEGER16* graphics, INTEGER16* propfam,
                                   STATUS_T* st) {
  // Hands both ids back after their tests, so the callers can walk the children without testing
  // the holders again.
  kv_inq_graphics_property_id(fi, holder, graphics, propfam, st);
  // The lines are made in two steps. snprintf puts the operation in and turns %% into %, which
  // leaves a %d for tm_debug: with KV_CHECK_ONE_NET the first becomes " KV_CHECK_ONE_NET :
  // graphics_id  %d". A longer operation name must still fit the buffers, or the conversion at the
  // end is cut off.
  char l1[96], l2[128], l3[96];
  snprintf(l1, sizeof l1, " %s : graphics_id  %%d\n", op);
  snprintf(l2, sizeof l2, " %s : graphics_id   : type : %%15s graphics_id   : %%d\n", op);
  snprintf(l3, sizeof l3, " %s : deleted: graphics_id  %%d\n", op);
  check_part(fi, *graphics, n, tm_type_graphics, l1, l2, l3, st);
  // The buffers can be filled again because check_part has finished with the first three lines.
  snprintf(l1, sizeof l1, " %s : prop_fam_id  %%d\n", op);
  snprintf(l2, sizeof l2, " %s : prop_fam_id   : type : %%15s  prop_fam_id : %%d\n", op);
  snprintf(l3, sizeof l3, " %s : deleted: prop_fam_id  %%d\n", op);
  check_part(fi, *propfam, n, tm_type_property_family, l1, l2, l3, st);
}

}  // namespace

// Runs the three family checks one after another. None depends on the results of the one before;
// the order only settles which inconsistency is met first.
void kv_check_all_object(tm_file_index_t fi, STATUS_T* st) {
  tm_debug(" KV_CHECK_ALL_OBJECT : START : file_index : %d\n", fi);
  kv_check_all_frame(fi, st);
  kv_check_all_net(fi, st);
  kv_check_all_inst(fi, st);
  tm_debug(" KV_CHECK_ALL_OBJECT  : END :  \n");
  // Reached only when all three checks came back, since a failure does not return.
  st->all = tm_operation_ok;
}

void kv_check_all_frame(tm_file_index_t fi, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_frame_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    // Deleted frames are left out here, although the routine for one frame accepts them, which
    // spares the log a line for each.
    if (!tm_object_deleted(fi, id, st)) kv_check_one_frame(fi, id, st);
    // The id is input and output at once, so the frame must be checked before the call replaces it
    // with the next one.
    kv_inq_next_frame_id(fi, &id, st);
  }
  st->all = tm_operation_ok;
}

// A frame needs a live graphics object and a live property family; the live children of the first
// must be drawn primitives, those of the second properties.
void kv_check_one_frame(tm_file_index_t fi, INTEGER16 frame_id, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (frame_id < 1 || frame_id > n) {
    tm_debug(" KV_CHECK_ONE_FRAME : frame_id : %d\n", frame_id);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* f = tm_object_at(fi, frame_id, st);
  // Comes before the type test: a deleted frame is answered as correct, whatever else its record
  // holds.
  if (tm_gene_deleted(f)) {
    tm_debug(" KV_CHECK_ONE_FRAME : deleted: frame_id  %d\n", frame_id);
    st->all = tm_operation_ok;
    return;
  }
  if (f->object_type != tm_type_frame) {
    tm_debug(" KV_CHECK_ONE_FRAME : frame : type : %15s  frame_id   : %d\n",
             tm_type_name(f->object_type), frame_id);
    fail(tm_code_object_type_invalid, st);
  }
  INTEGER16 graphics, propfam;
  check_graphics_and_properties(fi, frame_id, n, "KV_CHECK_ONE_FRAME", &graphics, &propfam, st);
  check_children(fi, graphics, n, drawn_primitive,
                 " KV_CHECK_ONE_FRAME :  GRAPHIC_child : type : %15s  child :%d\n", st);
  check_children(fi, propfam, n, property,
                 " KV_CHECK_ONE_FRAME :  PROPERTY_child : type : %15s  prop_id :%d\n", st);
  st->all = tm_operation_ok;
}

// The same walk as for the frames, over the net family; deleted nets are passed over.
void kv_check_all_net(tm_file_index_t fi, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_net_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    if (!tm_object_deleted(fi, id, st)) kv_check_one_net(fi, id, st);
    kv_inq_next_net_id(fi, &id, st);
  }
  st->all = tm_operation_ok;
}

// A net is held to the same two parts as a frame, but its drawing may consist of segments only,
// and both ends of each live segment are followed.
void kv_check_one_net(tm_file_index_t fi, INTEGER16 net_id, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (net_id < 1 || net_id > n) {
    tm_debug(" KV_CHECK_ONE_NET : net_id : %d\n", net_id);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* net = tm_object_at(fi, net_id, st);
  if (tm_gene_deleted(net)) {
    tm_debug(" KV_CHECK_ONE_NET : deleted: net_id  %d\n", net_id);
    st->all = tm_operation_ok;
    return;
  }
  if (net->object_type != tm_type_net) {
    tm_debug(" KV_CHECK_ONE_NET :  NET : type : %15s  net_id   : %d\n",
             tm_type_name(net->object_type), net_id);
    fail(tm_code_object_type_invalid, st);
  }
  INTEGER16 graphics, propfam;
  check_graphics_and_properties(fi, net_id, n, "KV_CHECK_ONE_NET", &graphics, &propfam, st);
  // A loop of its own in place of check_children, because a segment's ends must be tested as well
  // as its type.
  INTEGER16 k = tm_object_at(fi, graphics, st)->child1;
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps < n; ++steps) {
    tm_object_gene_rec_t* c = tm_object_at(fi, k, st);
    // The ends of a deleted segment are not looked at, so they may name vertices that are gone.
    if (!tm_gene_deleted(c)) {
      if (c->object_type != tm_type_segment) {
        tm_debug(" KV_CHECK_ONE_NET :  GRAPHIC_segment : type : %15s  segment_id  :%d\n",
                 tm_type_name(c->object_type), k);
        fail(tm_code_object_type_invalid, st);
      }
      auto* seg = reinterpret_cast<tm_object_segment_rec_t*>(c);
      // One row for each end, so that a single loop runs the same tests on both and still traces
      // which end was wrong.
      struct End {
        INTEGER16 id;
        const char* range;
        const char* deleted;
        const char* type;
      } ends[] = {
          {seg->vertex1, " KV_CHECK_ONE_NET :  vertex1_id <  %d\n",
           " KV_CHECK_ONE_NET : deleted:  vertex1_id   %d\n",
           " KV_CHECK_ONE_NET :  GRAPHIC_segment_vertex1 : type : %15s   vertex1_id   :%d\n"},
          {seg->vertex2, " KV_CHECK_ONE_NET :  vertex2_id <  %d\n",
           " KV_CHECK_ONE_NET : deleted:  vertex2_id   %d\n",
           " KV_CHECK_ONE_NET :  GRAPHIC_segment_vertex2 : type : %15s   vertex2_id   :%d\n"},
      };
      for (const End& e : ends) {
        if (e.id < 1 || e.id > n) {
          tm_debug(e.range, e.id);
          fail(tm_code_object_id_invalid, st);
        }
        tm_object_gene_rec_t* v = tm_object_at(fi, e.id, st);
        // Here the deletion is judged before the type, the other way round from check_part, so an
        // end that fails both is reported as deleted.
        if (tm_gene_deleted(v)) {
          tm_debug(e.deleted, e.id);
          fail(tm_code_object_id_invalid, st);
        }
        // A segment ends on a free vertex or on an instance pin, which is represented by its
        // pin-property family; the bus check finds the pins of a net through such ends.
        if (v->object_type != tm_type_vertex_2d && v->object_type != tm_type_pinpropfam) {
          tm_debug(e.type, tm_type_name(v->object_type), e.id);
          fail(tm_code_object_type_invalid, st);
        }
      }
    }
    k = c->following;
  }
  check_children(fi, propfam, n, property,
                 " KV_CHECK_ONE_NET :  PROPERTY_child : type : %15s  prop_id :%d\n", st);
  st->all = tm_operation_ok;
}

namespace {

// Answers the last valid id met when walking the instance links one way, or 0 when the start is
// itself out of range.
INTEGER16 chain_end(tm_file_index_t fi, INTEGER16 start, INTEGER16 n, bool forward, STATUS_T* st) {
  INTEGER16 last = 0;
  INTEGER16 k = start;
  // The step limit ends a looped chain; the id then returned is just where the walk stopped, and
  // the caller's comparison has to show the mismatch.
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps <= n; ++steps) {
    last = k;
    auto* in = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, k, st));
    k = forward ? in->following_inst : in->previous_inst;
  }
  return last;
}

// Traces both views of a symbol's instances, the one from the symbol and the one from the list's
// end, and then fails, so the caller does not go on after it.
void chain_report(tm_file_index_t fi, INTEGER16 symbol, INTEGER16 first_s, INTEGER16 last_s,
                  const char* last_s_line, INTEGER16 extra, INTEGER16 first_l, INTEGER16 last_l,
                  STATUS_T* st) {
  auto* sym = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(fi, symbol, st));
  tm_debug(" KV_CHECK_ALL_INST : symbol_id : %d", symbol);
  tm_debug("   \"%.*s\" \n", sym->path.len, sym->path.char_);
  tm_debug(" KV_CHECK_ALL_INST : first_inst_from_symbol  : %d", first_s);
  // Only the format with a second conversion uses extra; for the other it is a surplus argument,
  // which printf-style formatting ignores.
  tm_debug(last_s_line, last_s, extra);
  tm_debug(" KV_CHECK_ALL_INST : first_inst_from_list   : %d", first_l);
  tm_debug("   : last_inst_from_list  : %d\n", last_l);
  fail(tm_code_object_id_invalid, st);
}

}  // namespace

// Works in two stages: first each live placed instance by itself, then, for each live symbol,
// whether its chain of instances reads the same from both ends.
void kv_check_all_inst(tm_file_index_t fi, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_inst_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    if (!tm_object_deleted(fi, id, st)) kv_check_one_inst(fi, id, st);
    kv_inq_next_inst_id(fi, &id, st);
  }
  INTEGER16 sym;
  kv_inq_first_symbol_id(fi, &fam, &sym, st);
  while (sym >= 1 && sym <= n) {
    if (!tm_object_deleted(fi, sym, st)) {
      INTEGER16 first_s = 0, last_s = 0;
      kv_inq_first_inst_ofsymb_id(fi, sym, &first_s, st);
      INTEGER16 k = first_s;
      // Walks forward from the symbol's first instance; last_s keeps the last valid id, and stays
      // 0 when nothing is placed.
      for (INTEGER32 steps = 0; k >= 1 && k <= n && steps <= n; ++steps) {
        last_s = k;
        kv_inq_next_inst_ofsymb_id(fi, sym, &k, st);
      }
      INTEGER16 body, pinfam, init;
      kv_inq_symbol_child_id(fi, sym, &body, &pinfam, &init, st);
      // The symbol's initial instance closes the list: its previous_inst leads to the last placed
      // instance, from where the chain can be read backwards.
      auto* in = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, init, st));
      // The closing instance must have nothing behind it. The backward walk has not been made yet,
      // so the report shows 0 for both ends of the list.
      if (in->following_inst != 0)
        chain_report(fi, sym, first_s, last_s,
                     "   : last_inst_from_symbol  : %d   following_inst <> 0 :%d\n",
                     in->following_inst, 0, 0, st);
      const INTEGER16 last_l = in->previous_inst;
      // With instances 5, 9 and 12 the forward walk gives 5 and 12; previous_inst here is 12, and
      // walking back over 9 gives 5 again, so both ends agree.
      const INTEGER16 first_l = last_l == 0 ? 0 : chain_end(fi, last_l, n, false, st);
      // A symbol with no placed instance passes as well, since all four values are then 0. A link
      // broken in one direction only shows up as a difference here.
      if (first_s != first_l || last_s != last_l)
        chain_report(fi, sym, first_s, last_s, "   : last_inst_from_symbol  : %d\n", 0, first_l,
                     last_l, st);
    }
    kv_inq_next_symbol_id(fi, &sym, st);
  }
  st->all = tm_operation_ok;
}

namespace {

// The pin pairs of an instance: every symbol pin a pin, every pin-property
// family of type 11; for live families the children of both are properties
// and, for placed instances, the family's net is a live net.
void check_pins(tm_file_index_t fi, INTEGER16 inst_id, INTEGER16 n, const char* op, bool nets,
                INTEGER16 symbol, const tm_string_record_t& path, STATUS_T* st) {
  // The lines are built once, before the loop, with the operation filled in and the %% conversions
  // left for tm_debug.
  char pin_line[96], ppf_line[96], pin_child[96], ppf_child[96];
  snprintf(pin_line, sizeof pin_line, " %s :  pin : type : %%15s  pin_id :%%d\n", op);
  snprintf(ppf_line, sizeof ppf_line, " %s :  pinpropfam : type : %%15s pinpropfam_id :%%d\n", op);
  snprintf(pin_child, sizeof pin_child, " %s :  PIN_PROP_child : type : %%15s  prop_id :%%d\n", op);
  snprintf(ppf_child, sizeof ppf_child, " %s : PINPROPFAM_child : type : %%15s  prop_id :%%d\n",
           op);
  INTEGER16 pin, ppf;
  kv_inq_inst_first_pin_id(fi, inst_id, &pin, &ppf, st);
  while (pin >= 1 && pin <= n) {
    tm_object_gene_rec_t* p = tm_object_at(fi, pin, st);
    // The types of both halves are tested before any deletion mark is looked at, so a deleted pair
    // must still be of the right types.
    if (p->object_type != tm_type_pin) {
      tm_debug(pin_line, tm_type_name(p->object_type), pin);
      fail(tm_code_object_type_invalid, st);
    }
    tm_object_gene_rec_t* q = tm_object_at(fi, ppf, st);
    if (q->object_type != tm_type_pinpropfam) {
      tm_debug(ppf_line, tm_type_name(q->object_type), ppf);
      fail(tm_code_object_type_invalid, st);
    }
    // A deleted family frees the whole pair from what follows: its net is not followed, and the
    // children of the symbol pin are not looked at either.
    if (!tm_gene_deleted(q)) {
      // Set for placed instances only. The initial instance of a symbol is checked without asking
      // for nets on its pins.
      if (nets) {
        const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(q)->net;
        // Traced before the line with the actual fault, to tell which instance, symbol and pin it
        // belongs to. The path is printed by length and so needs no terminator.
        auto context = [&] {
          tm_debug(
              " KV_CHECK_ONE_INST : obj_inst_id :  %d    symbol_id : %d  pinpropfam_id : %d   "
              "\"%.*s\" \n",
              inst_id, symbol, ppf, path.len, path.char_);
        };
        // Every live pin of a placed instance must name a net: 0, meaning none, is refused here
        // along with ids beyond n.
        if (net < 1 || net > n) {
          context();
          tm_debug(" KV_CHECK_ONE_INST : net_id  %d\n", net);
          fail(tm_code_object_id_invalid, st);
        }
        tm_object_gene_rec_t* nt = tm_object_at(fi, net, st);
        if (nt->object_type != tm_type_net) {
          context();
          tm_debug(" KV_CHECK_ONE_INST : net_id   : type : %15s  net_id : %d\n",
                   tm_type_name(nt->object_type), net);
          fail(tm_code_object_type_invalid, st);
        }
        if (tm_gene_deleted(nt)) {
          context();
          tm_debug(" KV_CHECK_ONE_INST : deleted : net_id : %d\n", net);
          fail(tm_code_object_id_invalid, st);
        }
      }
      check_children(fi, pin, n, property, pin_child, st);
      check_children(fi, ppf, n, property, ppf_child, st);
    }
    // Moves both ids on together, so that pin and ppf stay a pair.
    kv_inq_inst_next_pin_id(fi, &pin, &ppf, st);
  }
}

// Tests the instance's own body properties, as opposed to those on the symbol's body. The family
// must be in range and of its type; its deletion mark is not tested here.
void check_bodpropfam(tm_file_index_t fi, INTEGER16 inst_id, INTEGER16 n, const char* op,
                      STATUS_T* st) {
  INTEGER16 bpf, pinfam;
  kv_inq_inst_child_id(fi, inst_id, &bpf, &pinfam, st);
  if (bpf < 1 || bpf > n) {
    tm_debug(" %s : bodpropfam_id  %d\n", op, bpf);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* b = tm_object_at(fi, bpf, st);
  if (b->object_type != tm_type_bodpropfam) {
    tm_debug(" %s :   bodpropfam : type : %15s  bodpropfam_id :%d\n", op,
             tm_type_name(b->object_type), bpf);
    fail(tm_code_object_type_invalid, st);
  }
  char line[96];
  snprintf(line, sizeof line, " %s :  BODPROPFAM_child : type : %%15s  prop_id :%%d\n", op);
  check_children(fi, bpf, n, property, line, st);
}

}  // namespace

// Works from the instance outwards: its symbol, its place on the symbol's chain, the symbol's
// three parts and their contents, and last the instance's own pins and properties. Each stage uses
// ids that the one before has tested.
void kv_check_one_inst(tm_file_index_t fi, INTEGER16 obj_inst_id, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (obj_inst_id < 1 || obj_inst_id > n) {
    tm_debug(" KV_CHECK_ONE_INST : obj_inst_id : %d\n", obj_inst_id);
    fail(tm_code_object_id_invalid, st);
  }
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, obj_inst_id, st));
  // A deleted instance is accepted before its symbol is looked at, so it may still name a symbol
  // that is gone.
  if (tm_gene_deleted(&inst->gene)) {
    tm_debug(" KV_CHECK_ONE_INST : deleted: obj_inst_id  %d\n", obj_inst_id);
    st->all = tm_operation_ok;
    return;
  }
  if (inst->gene.object_type != tm_type_instance) {
    tm_debug(" KV_CHECK_ONE_INST : instance : type : %15s  obj_inst_id   : %d\n",
             tm_type_name(inst->gene.object_type), obj_inst_id);
    fail(tm_code_object_type_invalid, st);
  }
  const INTEGER16 symbol = inst->symbol;
  if (symbol < 1 || symbol > n) {
    tm_debug(" KV_CHECK_ONE_INST : symbol_id %d obj_inst_id : %d\n", symbol, obj_inst_id);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* s = tm_object_at(fi, symbol, st);
  if (s->object_type != tm_type_symbol) {
    tm_debug(" KV_CHECK_ONE_INST : symbol : type : %15s   symbol_id   : %d obj_inst_id : %d\n",
             tm_type_name(s->object_type), symbol, obj_inst_id);
    fail(tm_code_object_type_invalid, st);
  }
  // The reverse is not allowed: a live instance must not point to a deleted symbol.
  if (tm_gene_deleted(s)) {
    tm_debug(" KV_CHECK_ONE_INST : deleted: symbol_id %d\n", symbol);
    fail(tm_code_object_id_invalid, st);
  }
  // Taken only now that the object is known to be a symbol; it refers into the symbol's record and
  // serves the messages.
  const tm_string_record_t& path = reinterpret_cast<tm_object_symbol_rec_t*>(s)->path;
  // The instance must be on its symbol's chain.
  bool met = false;
  // Follows the raw following_inst links from the symbol's first instance. An instance that names
  // its symbol but is missing here would be skipped by a walk that starts from the symbol.
  INTEGER16 k = reinterpret_cast<tm_object_symbol_rec_t*>(s)->instance;
  for (INTEGER32 steps = 0; k >= 1 && k <= n && steps <= n; ++steps) {
    if (k == obj_inst_id) {
      met = true;
      break;
    }
    k = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, k, st))->following_inst;
  }
  // Also reached when the chain breaks off at an id out of range, or loops without passing this
  // instance.
  if (!met) {
    tm_debug(
        " KV_CHECK_ONE_INST : obj_inst_id :  %d  NOT FOUND  FROM symbol_id LIST  : %d   "
        "\"%.*s\" \n",
        obj_inst_id, symbol, path.len, path.char_);
    fail(tm_code_object_type_invalid, st);
  }
  INTEGER16 body, pinfam, init;
  kv_inq_symbol_child_id(fi, symbol, &body, &pinfam, &init, st);
  // One row for each required part of the symbol. The ctx_ lines take the instance, the symbol and
  // the path with its length; the plain lines take the part's id, after the type name in
  // type_line. A new row must keep to these arguments.
  struct Part {
    INTEGER16 id;
    INTEGER16 type;
    const char* ctx_range;
    const char* range;
    const char* ctx_type;
    const char* type_line;
    const char* ctx_deleted;
    const char* deleted;
  } parts[] = {
      {body, tm_type_body,
       " KV_CHECK_ONE_INST : obj_inst_id :  %d body_id invalid    : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : body_id %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d body_type invalid    : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : body : type : %15s   body_id   : %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d body deleted    : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : deleted: body_id %d\n"},
      {pinfam, tm_type_pin_family,
       " KV_CHECK_ONE_INST : obj_inst_id :  %d  pin_family_id invalid    : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : pin_family_id %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d  pin_family_type invalid    : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : pin_family : type : %15s  pin_family_id   : %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d  pin_family  deleted     : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : deleted: pin_family_id %d\n"},
      {init, tm_type_instance,
       " KV_CHECK_ONE_INST : obj_inst_id :  %d   inst_id_init invalid  : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : inst_id_init %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d   inst_id_init type invalid  : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : inst_id_init  : type : %15s  inst_id_init  : %d\n",
       " KV_CHECK_ONE_INST : obj_inst_id :  %d   inst_id_init  deleted  : %d   \"%.*s\" \n",
       " KV_CHECK_ONE_INST : deleted: inst_id_init %d\n"},
  };
  // Same order as check_part, range, type, deletion, but with a context line traced ahead of each
  // fault.
  for (const Part& p : parts) {
    if (p.id < 1 || p.id > n) {
      tm_debug(p.ctx_range, obj_inst_id, symbol, path.len, path.char_);
      tm_debug(p.range, p.id);
      fail(tm_code_object_id_invalid, st);
    }
    tm_object_gene_rec_t* g = tm_object_at(fi, p.id, st);
    if (g->object_type != p.type) {
      tm_debug(p.ctx_type, obj_inst_id, symbol, path.len, path.char_);
      tm_debug(p.type_line, tm_type_name(g->object_type), p.id);
      fail(tm_code_object_type_invalid, st);
    }
    if (tm_gene_deleted(g)) {
      tm_debug(p.ctx_deleted, obj_inst_id, symbol, path.len, path.char_);
      tm_debug(p.deleted, p.id);
      fail(tm_code_object_id_invalid, st);
    }
  }
  // The part has been proved a live instance by the loop above, so the call goes on to its pins
  // and body properties and does not take its early return.
  kv_check_one_inst_init(fi, init, st);
  INTEGER16 graphics, propfam;
  // Body and drawing belong to the symbol, so they are tested again for each of its placed
  // instances.
  check_graphics_and_properties(fi, body, n, "KV_CHECK_ONE_INST", &graphics, &propfam, st);
  check_children(fi, graphics, n, drawn_primitive,
                 " KV_CHECK_ONE_INST :  GRAPHIC_child : type : %15s  child :%d\n", st);
  check_children(fi, propfam, n, property,
                 " KV_CHECK_ONE_INST :  PROPERTY_child : type : %15s  prop_id :%d\n", st);
  // Passes true, because the pins of a placed instance must lie on live nets.
  check_pins(fi, obj_inst_id, n, "KV_CHECK_ONE_INST", true, symbol, path, st);
  check_bodpropfam(fi, obj_inst_id, n, "KV_CHECK_ONE_INST", st);
  st->all = tm_operation_ok;
}

// The shorter check for a symbol's initial instance. It does not search the symbol's chain, which
// kv_check_all_inst compares from both ends, and does not look at the symbol's parts, so it does
// not call back into kv_check_one_inst.
void kv_check_one_inst_init(tm_file_index_t fi, INTEGER16 obj_inst_id, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (obj_inst_id < 1 || obj_inst_id > n) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : obj_inst_id : %d\n", obj_inst_id);
    fail(tm_code_object_id_invalid, st);
  }
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, obj_inst_id, st));
  // Matters to direct callers only: kv_check_one_inst has already refused a deleted initial
  // instance.
  if (tm_gene_deleted(&inst->gene)) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : deleted: obj_inst_id  %d\n", obj_inst_id);
    st->all = tm_operation_ok;
    return;
  }
  if (inst->gene.object_type != tm_type_instance) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : instance : type : %15s  obj_inst_id   : %d\n",
             tm_type_name(inst->gene.object_type), obj_inst_id);
    fail(tm_code_object_type_invalid, st);
  }
  const INTEGER16 symbol = inst->symbol;
  // Tested although the caller came from a symbol, because the id is read from this instance's own
  // record.
  if (symbol < 1 || symbol > n) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : symbol_id %d\n", symbol);
    fail(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* s = tm_object_at(fi, symbol, st);
  if (s->object_type != tm_type_symbol) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : symbol : type : %15s   symbol_id   : %d\n",
             tm_type_name(s->object_type), symbol);
    fail(tm_code_object_type_invalid, st);
  }
  if (tm_gene_deleted(s)) {
    tm_debug(" KV_CHECK_ONE_INST_INIT : deleted: symbol_id %d\n", symbol);
    fail(tm_code_object_id_invalid, st);
  }
  // Passes false, so net ids on these pins are not read; the types and the property children are
  // tested as for a placed instance.
  check_pins(fi, obj_inst_id, n, "KV_CHECK_ONE_INST_INIT", false, symbol,
             reinterpret_cast<tm_object_symbol_rec_t*>(s)->path, st);
  check_bodpropfam(fi, obj_inst_id, n, "KV_CHECK_ONE_INST_INIT", st);
  st->all = tm_operation_ok;
}
