// Copies of objects: the save's compacting copy of a whole slot (each live
// object, then its links through the table of new ids) and the ordinary copy
// of one object into the current slot; moving an object's origin.
#include <cstring>

#include "tm_strings.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_copy.h"

namespace {

bool slots_usable(tm_file_index_t a, tm_file_index_t b) {
  return tm_vext.init_done && a <= tm_vext.num_file_open && b <= tm_vext.num_file_open;
}

template <typename REC>
REC* as(tm_object_gene_rec_t* g) {
  return reinterpret_cast<REC*>(g);
}

// Copies the typed fields of `s` (everything after the common header) into
// `t`, clears the reserved fields, the unused point entries and entry 0 of a
// polyline, checks the texts and sets the end mark.
void copy_typed_fields(const tm_object_gene_rec_t* s, tm_object_gene_rec_t* t, INTEGER16 type,
                       size_t size) {
  // Only the bytes behind the common header move, so the target keeps the id, links, origin and
  // status its caller gave it. The typed links among them (net, vertex1, symbol and the like)
  // arrive still holding ids of the source slot.
  memcpy(reinterpret_cast<char*>(t) + sizeof(tm_object_gene_rec_t),
         reinterpret_cast<const char*>(s) + sizeof(tm_object_gene_rec_t),
         size - sizeof(tm_object_gene_rec_t));
  // Entries 1 to n-1 are in use, so n counts entry 0 although that entry is held at zero. With cap
  // 5 and n 3, entries 1 and 2 stay and 0, 3 and 4 are cleared; an n below 1 clears the whole
  // array.
  auto clear_points = [](tm_pointreal_t* pts, int cap, INTEGER16 n) {
    pts[0] = {0, 0};
    for (int k = (n < 1 ? 1 : n); k < cap; ++k) pts[k] = {0, 0};
  };
  // The cases must match those of record_bytes: a type with its own record in one switch and the
  // default in the other would be copied with the wrong length or get its end mark at the wrong
  // offset.
  switch (type) {
    case tm_type_symbol:
      tm_check_string(&as<tm_object_symbol_rec_t>(t)->path);
      as<tm_object_symbol_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_instance:
      as<tm_object_instance_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_pinpropfam:
      as<tm_object_pinpropfam_rec_t>(t)->reserved = false;
      as<tm_object_pinpropfam_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_net:
      as<tm_object_net_rec_t>(t)->reserved = false;
      as<tm_object_net_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_segment:
      as<tm_object_segment_rec_t>(t)->reserved = 0;
      as<tm_object_segment_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_tag: {
      auto* r = as<tm_object_tag_rec_t>(t);
      tm_check_name(&r->name);
      tm_check_value(&r->nvalue);
      r->reserved = 0;
      r->fin = tm_object_fin;
      return;
    }
    case tm_type_vertex_2d:
      as<tm_object_vertex_rec_t>(t)->reserved = false;
      as<tm_object_vertex_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_arc3p_2d:
      as<tm_object_arc_rec_t>(t)->c_reserved = 0;
      as<tm_object_arc_rec_t>(t)->i_reserved = 0;
      as<tm_object_arc_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_circle_2d:
      as<tm_object_circle_rec_t>(t)->reserved = 0;
      as<tm_object_circle_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_grid_2d:
      as<tm_object_grid_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_line_2d:
      as<tm_object_line_rec_t>(t)->reserved = 0;
      as<tm_object_line_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_polyline5_2d: {
      auto* r = as<tm_object_polyline5_rec_t>(t);
      clear_points(r->points, 5, r->n_points);
      r->reserved = 0;
      r->fin = tm_object_fin;
      return;
    }
    case tm_type_polyline_2d: {
      auto* r = as<tm_object_polyline_rec_t>(t);
      clear_points(r->points, 16, r->n_points);
      r->reserved = 0;
      r->fin = tm_object_fin;
      return;
    }
    case tm_type_rectangle_2d:
      as<tm_object_rectangle_rec_t>(t)->reserved = 0;
      as<tm_object_rectangle_rec_t>(t)->fin = tm_object_fin;
      return;
    case tm_type_property_2d: {
      auto* r = as<tm_object_property_rec_t>(t);
      tm_check_name(&r->name);
      tm_check_value(&r->nvalue);
      r->reserved = 0;
      r->fin = tm_object_fin;
      return;
    }
    default:
      as<tm_object_main_rec_t>(t)->fin = tm_object_fin;
      return;
  }
}

// The size has to be that of the record created for the type, because copy_typed_fields writes up
// to this many bytes into it.
size_t record_bytes(INTEGER16 type) {
  switch (type) {
    case tm_type_instance:
      return sizeof(tm_object_instance_rec_t);
    case tm_type_symbol:
      return sizeof(tm_object_symbol_rec_t);
    case tm_type_pinpropfam:
      return sizeof(tm_object_pinpropfam_rec_t);
    case tm_type_net:
      return sizeof(tm_object_net_rec_t);
    case tm_type_segment:
      return sizeof(tm_object_segment_rec_t);
    case tm_type_tag:
      return sizeof(tm_object_tag_rec_t);
    case tm_type_vertex_2d:
      return sizeof(tm_object_vertex_rec_t);
    case tm_type_arc3p_2d:
      return sizeof(tm_object_arc_rec_t);
    case tm_type_circle_2d:
      return sizeof(tm_object_circle_rec_t);
    case tm_type_grid_2d:
      return sizeof(tm_object_grid_rec_t);
    case tm_type_line_2d:
      return sizeof(tm_object_line_rec_t);
    case tm_type_polyline5_2d:
      return sizeof(tm_object_polyline5_rec_t);
    case tm_type_polyline_2d:
      return sizeof(tm_object_polyline_rec_t);
    case tm_type_rectangle_2d:
      return sizeof(tm_object_rectangle_rec_t);
    case tm_type_property_2d:
      return sizeof(tm_object_property_rec_t);
    default:
      return sizeof(tm_object_main_rec_t);
  }
}

// The live successor of link v of the source slot: v itself when it is 0 or
// names a live object, else the same link of object v, and so on. Ids outside
// 1..s end the walk with 0; a walk never takes more than s steps.
template <typename NEXT>
INTEGER16 live_successor(tm_file_index_t sfi, INTEGER16 v, INTEGER16 s, NEXT next) {
  // The step count bounds the walk, so a ring of deleted objects ends with 0. If 4 and 5 are
  // deleted, 4 links to 5 and 5 to the live 9, a walk from 4 gives 9. The result is still an id of
  // the source slot and has to go through mapped.
  for (INTEGER32 steps = 0; steps <= s; ++steps) {
    if (v < 1 || v > s) return 0;
    tm_object_gene_rec_t* g = tm_object_at(sfi, v, status);
    if ((g->status & tm_status_deleted) == 0) return v;
    v = next(g);
  }
  return 0;
}

// The range test guards the table index: a link of 0 stays 0, and an id beyond the highest
// possible one becomes 0.
INTEGER16 mapped(INTEGER16 v) {
  return (v >= 1 && v <= tm_max_object_id) ? tm_vext.source_to_target[v] : INTEGER16{0};
}

}  // namespace

// Appends the object under the target's next id, so ids close up over deleted objects: if 2 of the
// source objects 1 to 3 is deleted, 3 becomes 2 in an empty target. The common links stay 0 here,
// because an object linked to may not have its new id yet; tm_object_copy_bye_link sets them once
// source_to_target is filled for the whole slot.
void tm_object_copy_bye(tm_file_index_t sfile_index, INTEGER16 sobj_id, tm_file_index_t tfile_index,
                        INTEGER16* tobj_id, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!slots_usable(sfile_index, tfile_index))
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_object_gene_rec_t* s = tm_object_at(sfile_index, sobj_id, st);
  // A deleted object is skipped with an ok status and *tobj_id untouched, so a caller that must
  // tell the two cases apart has to preset it.
  if (s->status & tm_status_deleted) return;
  const INTEGER16 type = s->object_type;
  tm_file_gene_rec_t* th;
  tm_ptrto_gene_file_buf(tfile_index, &th, st);
  const INTEGER16 t = th->U1.object_id_max;
  // The new id is t + 1, so t may be at most tm_max_object_id - 1.
  if (t > tm_max_object_id - 1) tm_set_status(tm_code_too_many_objects, st);
  // The index needs room before the record is filed. It is reserved for the first object and again
  // whenever the count stands at a multiple of tm_objindex_step, then for the count plus
  // tm_objindex_first.
  if (th->U1.ptr_to_ar_objindex == nullptr)
    tm_object_index_reserve(tfile_index, tm_objindex_first);
  else if (t > 0 && t % tm_objindex_step == 0)
    tm_object_index_reserve(tfile_index, t + tm_objindex_first);
  if (type < 1 || type > tm_max_object_type) tm_set_status(tm_code_object_type_invalid, st);
  const auto id = static_cast<INTEGER16>(t + 1);
  tm_object_gene_rec_t* c = tm_object_new_record(type);
  tm_object_index_put(tfile_index, id, c);
  // Looking the new id up again shows that the index leads to this very record before its fields
  // are filled in.
  tm_object_gene_rec_t* check;
  tm_object_id_ptr(tfile_index, id, &check, st);
  if (check != c) tm_set_status(tm_code_file_data_invalid, st);
  c->object_id = id;
  c->object_type = type;
  c->father = c->previous = c->following = c->child1 = 0;
  c->id_tmp = 0;
  c->origin = s->origin;
  c->bounds = s->bounds;
  c->status = 0;
  copy_typed_fields(s, c, type, record_bytes(type));
  *tobj_id = id;
  st->all = tm_operation_ok;
}

// Translates the links of one live object from source ids to target ids. Links can point to later
// objects, so the live objects must all be copied and entered in source_to_target before the first
// call. Links along a chain skip deleted objects through live_successor; the others are looked up
// directly.
void tm_object_copy_bye_link(tm_file_index_t sfile_index, INTEGER16 sobj_id,
                             tm_file_index_t tfile_index, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!slots_usable(sfile_index, tfile_index))
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* sh;
  tm_file_gene_rec_t* th;
  tm_ptrto_gene_file_buf(sfile_index, &sh, st);
  tm_ptrto_gene_file_buf(tfile_index, &th, st);
  const INTEGER16 s = sh->U1.object_id_max;
  if (sobj_id < 1 || sobj_id > s) {
    tm_debug(" tm_object_copy_bye_link : sobj_id  : %d\n", sobj_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* src = tm_object_at(sfile_index, sobj_id, st);
  if (src->status & tm_status_deleted) {
    tm_debug(" tm_object_copy_bye_link : sobj_id  : %d\n", sobj_id);
    tm_set_status(tm_code_object_structure_invalid, st);
  }
  // A live source object must already have its target id; 0 or an id above the target's highest
  // means that the table and the target slot do not agree.
  const INTEGER16 tid = tm_vext.source_to_target[sobj_id];
  if (tid < 1 || tid > th->U1.object_id_max) {
    tm_debug(" tm_object_copy_bye_link : tobj_id  : %d\n", tid);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* dst = tm_object_at(tfile_index, tid, st);
  if (src->object_type != dst->object_type) {
    tm_debug(" tm_object_copy_bye_link : error in object type \n");
    tm_debug("   : object_type ( s , t ) : %10d%10d\n", src->object_type, dst->object_type);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  auto in_range = [s](INTEGER16 v) { return v >= 1 && v <= s; };

  switch (src->object_type) {
    case tm_type_segment: {
      auto* a = as<tm_object_segment_rec_t>(src);
      auto* b = as<tm_object_segment_rec_t>(dst);
      // A segment end outside the source's ids becomes 0 and the copy goes on, while a vertex
      // without a valid net is refused as damaged data.
      b->vertex1 = in_range(a->vertex1) ? mapped(a->vertex1) : INTEGER16{0};
      b->vertex2 = in_range(a->vertex2) ? mapped(a->vertex2) : INTEGER16{0};
      break;
    }
    case tm_type_vertex_2d: {
      auto* a = as<tm_object_vertex_rec_t>(src);
      if (!in_range(a->net)) {
        tm_debug(" tm_object_copy_bye_link : sobj_id  : %d", sobj_id);
        tm_debug(" vertex with  net link invalid : net : %12d\n", a->net);
        tm_set_status(tm_code_file_data_invalid, st);
      }
      as<tm_object_vertex_rec_t>(dst)->net = mapped(a->net);
      break;
    }
    case tm_type_pinpropfam: {
      auto* a = as<tm_object_pinpropfam_rec_t>(src);
      if (in_range(a->net)) as<tm_object_pinpropfam_rec_t>(dst)->net = mapped(a->net);
      break;
    }
    default:
      break;
  }

  // The father is translated without a search for a live one; an object without a father keeps the
  // 0 set by tm_object_copy_bye.
  if (src->father > 0) dst->father = mapped(src->father);

  if (src->object_type == tm_type_instance) {
    auto* a = as<tm_object_instance_rec_t>(src);
    auto* b = as<tm_object_instance_rec_t>(dst);
    if (!in_range(a->symbol)) {
      tm_debug(" tm_object_copy_bye_link : sobj_id  : %d", sobj_id);
      tm_debug(" instance with  symbol link invalid : symbol : %12d\n", a->symbol);
      tm_set_status(tm_code_file_data_invalid, st);
    }
    b->symbol = mapped(a->symbol);
    if (!in_range(src->father)) {
      tm_debug(" tm_object_copy_bye_link : father   : %d", src->father);
      tm_debug("  father of instance invalid : sobj_id  : %d\n", sobj_id);
      tm_set_status(tm_code_file_data_invalid, st);
    }
    auto prev_inst = [](tm_object_gene_rec_t* g) {
      return as<tm_object_instance_rec_t>(g)->previous_inst;
    };
    auto next_inst = [](tm_object_gene_rec_t* g) {
      return as<tm_object_instance_rec_t>(g)->following_inst;
    };
    // Instances hang on a second chain, previous_inst and following_inst, apart from the sibling
    // chain. Each direction is walked along its own link, so a run of deleted instances is bridged
    // from both sides.
    b->previous_inst = mapped(live_successor(sfile_index, a->previous_inst, s, prev_inst));
    // An instance directly under a symbol has to end the chain, so a following_inst other than 0
    // is an error there.
    if (tm_object_at(sfile_index, src->father, st)->object_type == tm_type_symbol) {
      if (a->following_inst != 0) {
        tm_debug(" tm_object_copy_bye_link : father   : %d  following : %d", src->father,
                 a->following_inst);
        tm_debug("  following of instance_init invalid : sobj_id  : %d\n", sobj_id);
        tm_set_status(tm_code_file_data_invalid, st);
      }
      b->following_inst = 0;
    } else {
      b->following_inst = mapped(live_successor(sfile_index, a->following_inst, s, next_inst));
    }
  }
  if (src->object_type == tm_type_symbol) {
    auto next_inst = [](tm_object_gene_rec_t* g) {
      return as<tm_object_instance_rec_t>(g)->following_inst;
    };
    // The symbol holds an entry into the instance chain; if that instance is deleted, the next
    // live one along following_inst takes its place, or 0 if none is left.
    as<tm_object_symbol_rec_t>(dst)->instance = mapped(
        live_successor(sfile_index, as<tm_object_symbol_rec_t>(src)->instance, s, next_inst));
  }
  auto prev = [](tm_object_gene_rec_t* g) { return g->previous; };
  auto next = [](tm_object_gene_rec_t* g) { return g->following; };
  dst->previous = mapped(live_successor(sfile_index, src->previous, s, prev));
  dst->following = mapped(live_successor(sfile_index, src->following, s, next));
  // A deleted first child is replaced by its next live sibling, which is why child1 is walked
  // along following. With child1 5 deleted and followed by a live 8, the target gets the new id of
  // 8.
  dst->child1 = mapped(live_successor(sfile_index, src->child1, s, next));
  st->all = tm_operation_ok;
}

// Makes the copy through tm_object_create, fills in its typed fields and ends with
// tm_object_close. Just the one record is copied; the children of the source are not followed.
void tm_object_copy(tm_file_index_t file_index_s, INTEGER16 sobj_id, tm_pointreal_t new_origin,
                    tm_file_index_t file_index, INTEGER16* tobj_id, STATUS_T* st) {
  *tobj_id = 0;
  st->all = tm_operation_ok;
  if (!slots_usable(file_index_s, file_index))
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (file_index != tm_vext.cur_file) tm_set_status(tm_code_file_id_invalid, st);
  tm_file_gene_rec_t* th;
  tm_ptrto_gene_file_buf(file_index, &th, st);
  tm_object_gene_rec_t* s = tm_object_at(file_index_s, sobj_id, st);
  const bool deleted = (s->status & tm_status_deleted) != 0;
  if (deleted) tm_debug(" tm_object_copy:  sobj_id :%d  warning ?? deleted ???? \n", sobj_id);
  const INTEGER16 type = s->object_type;
  if (type < 1 || type > tm_max_object_type) tm_set_status(tm_code_object_type_invalid, st);
  INTEGER16 id = 0;
  tm_object_create(file_index, type, new_origin, &id, st);
  tm_object_gene_rec_t* c = tm_object_at(file_index, id, st);
  c->bounds = s->bounds;
  c->origin = new_origin;
  // A deleted source may be copied, with a debug line; the copy takes its flags without the
  // deleted bit. For a live source the status set by tm_object_create stays.
  if (deleted) c->status = static_cast<INTEGER16>(s->status & ~tm_status_deleted);
  c->status = static_cast<INTEGER16>(c->status | tm_status_create);
  copy_typed_fields(s, c, type, record_bytes(type));
  switch (type) {
    case tm_type_pinpropfam:
      // The typed copy brought the source's net id along; it is cleared, so the copy starts
      // without a net.
      as<tm_object_pinpropfam_rec_t>(c)->net = 0;
      break;
    case tm_type_vertex_2d:
      as<tm_object_vertex_rec_t>(c)->net = 0;
      // The vertex is filed only after its origin and net have the values set here.
      tm_save_vertex_list(file_index, as<tm_object_vertex_rec_t>(c), st);
      break;
    case tm_type_arc3p_2d:
      as<tm_object_arc_rec_t>(c)->border_style = 0;
      break;
    case tm_type_circle_2d:
      as<tm_object_circle_rec_t>(c)->filled = false;
      break;
    case tm_type_segment:
      tm_save_segment_list(file_index, as<tm_object_segment_rec_t>(c), st);
      break;
    default:
      break;
  }
  tm_object_close(file_index, id, st);
  *tobj_id = id;
  st->all = tm_operation_ok;
}

// Origins are relative to the father, as tm_object_abs_origin_bounds sums them, so the objects
// below this one move along with it and its relative bounds stay valid.
void tm_set_object_origin(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t origin,
                          STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  if (obj_id < 1 || obj_id > h->U1.object_id_max) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_id, st);
  if (g->object_type == tm_type_main) tm_set_status(tm_code_cant_move_main_object, st);
  if (obj_id == h->U1.primary_object) tm_set_status(tm_code_cant_move_primary_object, st);
  g->origin = origin;
  st->all = tm_operation_ok;
}
