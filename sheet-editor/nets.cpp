// The net topology engine: vertices, segments and nets with their
// primitives, junction dots and straightening, point lookups, wire entry
// between two points, and the bounds of a net.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "objects.h"
#include "kolv5.h"
#include "symbols.h"
#include "nets.h"
#include "tm_buckets.h"
#include "tm_undo.h"
#include "tm_geometry.h"

namespace {

using kv_objects::at;
using kv_objects::gene;
using kv_objects::id_max;
using kv_objects::in_range;

[[noreturn]] void fail(INTEGER16 code) {
  // The function is declared noreturn, so tm_set_status must not come back for the codes passed
  // here. Running past the end of a noreturn function is undefined behaviour.
  tm_set_status(code, status);
}

// A fatal check: the id must lie in 1..object_id_max.
void need_range(tm_file_index_t f, INTEGER16 id, const char* prefix, const char* item) {
  if (!in_range(f, id)) {
    tm_debug(" %s : %s : %d\n", prefix, item, id);
    fail(tm_code_object_id_invalid);
  }
}

void need_type(tm_file_index_t f, INTEGER16 id, INTEGER16 type, const char* prefix) {
  // The range comes first because the next line uses the id to fetch the record.
  need_range(f, id, prefix, "object_id");
  if (at(f, id)->object_type != type) {
    tm_debug(" %s : object_type : %12s\n", prefix, tm_type_name(at(f, id)->object_type));
    fail(tm_code_object_type_invalid);
  }
}

bool is_end(const gene* g) {
  return g->object_type == tm_type_vertex_2d || g->object_type == tm_type_pinpropfam;
}

template <typename R>
R* as(gene* g) {
  // The cast views the common head of an object as its full record. It does no check itself, so
  // the caller must already know object_type.
  return reinterpret_cast<R*>(g);
}

tm_object_segment_rec_t* seg(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_segment_rec_t>(at(f, id));
}

INTEGER16 end_net(gene* g) {
  // Vertices and pin connections keep their net in different records, so the type picks the
  // record. The 0 given for anything else lies outside the valid id range, and callers that test
  // the result with in_range or compare it with a net id therefore reject it.
  if (g->object_type == tm_type_vertex_2d) return as<tm_object_vertex_rec_t>(g)->net;
  if (g->object_type == tm_type_pinpropfam) return as<tm_object_pinpropfam_rec_t>(g)->net;
  return 0;
}

bool end_dotted(gene* g) {
  if (g->object_type == tm_type_vertex_2d) return as<tm_object_vertex_rec_t>(g)->dotted;
  // Anything that is not a vertex is read as a pin connection here, so the caller must have passed
  // is_end first, as kv_set_vertex_dotted does.
  return as<tm_object_pinpropfam_rec_t>(g)->dotted;
}

void mark_deleted(tm_file_index_t f, INTEGER16 id) {
  // Deleting sets a mark and leaves the record and its links readable. The loops in these
  // functions count on that, since they step through `following` of objects they have just
  // deleted, and split_at and kv_delete_net also read the ends of deleted segments.
  tm_set_object_deleted(f, id, true, status);
}

bool deleted(tm_file_index_t f, INTEGER16 id) {
  return tm_gene_deleted(at(f, id));
}

}  // namespace

// ---------------------------------------------------------------------------
// Small shared helpers.

tm_pointreal_t kv_end_position(tm_file_index_t f, INTEGER16 end_id) {
  gene* g = at(f, end_id);
  // The origin field of a pin connection is not used as its sheet position, which has to be asked
  // for as an absolute origin. A vertex holds its sheet position directly. Code that compares or
  // joins ends should go through this function so that both kinds are handled alike.
  if (g->object_type == tm_type_pinpropfam) {
    tm_pointreal_t p;
    tm_pin_abs_origin(f, end_id, &p, status);
    return p;
  }
  return g->origin;
}

INTEGER16 kv_net_graphics_id(tm_file_index_t f, INTEGER16 net_id) {
  INTEGER16 graphics = 0;
  INTEGER16 propfam = 0;
  kv_inq_graphics_property_id(f, net_id, &graphics, &propfam, status);
  return graphics;
}

INTEGER16 kv_net_propfam_id(tm_file_index_t f, INTEGER16 net_id) {
  INTEGER16 graphics = 0;
  INTEGER16 propfam = 0;
  kv_inq_graphics_property_id(f, net_id, &graphics, &propfam, status);
  return propfam;
}

void kv_delete_net_tree(tm_file_index_t f, INTEGER16 net_id) {
  // Removes the net with its segments, properties and direct children, but not the vertices at the
  // segment ends. That suits kv_copy_segmentprop_fromnettonet, which has by then handed those
  // vertices to another net. kv_delete_net is the one that also deals with the ends.
  const INTEGER16 graphics = kv_net_graphics_id(f, net_id);
  const INTEGER16 propfam = kv_net_propfam_id(f, net_id);
  for (INTEGER16 c = graphics > 0 ? at(f, graphics)->child1 : 0; c > 0; c = at(f, c)->following)
    mark_deleted(f, c);
  for (INTEGER16 c = propfam > 0 ? at(f, propfam)->child1 : 0; c > 0; c = at(f, c)->following)
    mark_deleted(f, c);
  for (INTEGER16 c = at(f, net_id)->child1; c > 0; c = at(f, c)->following) mark_deleted(f, c);
  mark_deleted(f, net_id);
}

// ---------------------------------------------------------------------------
// Primitives.

void kv_create_new_vertex(tm_file_index_t f, INTEGER16 net_id, INTEGER32 x, INTEGER32 y,
                          INTEGER16* vertex_id, STATUS_T* st) {
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_CREATE_NEW_VERTEX  : file_index : %d\n", f);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  INTEGER16 fam = 0;
  INTEGER16 first = 0;
  // Only the family id is needed from this call, because the new vertex is created as a child of
  // the open family.
  kv_inq_first_vertex_id(f, &fam, &first, st);
  INTEGER16 type = 0;
  tm_object_open(f, fam, &type, st);
  const tm_pointreal_t p = {x, y};
  INTEGER16 id = 0;
  tm_object_create(f, tm_type_vertex_2d, p, &id, st);
  tm_boundsreal_t box;
  INTEGER16 done = 0;
  tm_vertex_2dreal(p, &done, &box, st);
  // Objects are closed in the reverse order of opening, the vertex before its family. The record
  // is filled in after both are closed.
  tm_object_close(f, id, st);
  tm_object_close(f, fam, st);
  auto* v = as<tm_object_vertex_rec_t>(at(f, id));
  // The net is written straight into the record, without the undo record of a net change that
  // kv_set_vertex_to_net would add, as a new vertex has no former net to go back to.
  v->net = net_id;
  v->dotted = false;
  *vertex_id = id;
  st->all = tm_operation_ok;
}

void kv_set_vertex_to_net(tm_file_index_t f, INTEGER16 end_id, INTEGER16 net_id, STATUS_T* st) {
  need_range(f, end_id, "KV_SET_VERTEX_TO_NET", "vertex_id");
  need_range(f, net_id, "KV_SET_VERTEX_TO_NET", "net_id");
  gene* e = at(f, end_id);
  gene* n = at(f, net_id);
  if (!is_end(e) || n->object_type != tm_type_net) {
    tm_debug(" KV_SET_VERTEX_TO_NET : file_index  : %d\n", f);
    tm_debug(" KV_SET_VERTEX_TO_NET : net_id : %d\n", net_id);
    tm_debug(" KV_SET_VERTEX_TO_NET : net_id_type : %15s\n", tm_type_name(n->object_type));
    tm_debug(" KV_SET_VERTEX_TO_NET : vertex_id : %d\n", end_id);
    tm_debug(" KV_SET_VERTEX_TO_NET : vertex_id_type : %15s\n", tm_type_name(e->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // A deleted end or net is reported and left unchanged. The function then returns before st is
  // set, so the caller's status keeps whatever it held.
  if (tm_gene_deleted(e)) {
    tm_debug(" KV_SET_VERTEX_TO_NET : DELETED : vertex_id : %d\n", end_id);
    return;
  }
  if (tm_gene_deleted(n)) {
    tm_debug(" KV_SET_VERTEX_TO_NET : DELETED : net_id : %d\n", net_id);
    return;
  }
  // The former net has to be read before the field is overwritten. The undo record keeps it in
  // child1 and the new net in child2, so an end going from net 12 to net 30 is stored as 12 and
  // 30.
  const INTEGER16 old = end_net(e);
  tm_undo_put_object(f, end_id, tm_undo_net);
  // The fields are filled only while an undo list exists. ptrto_undo_cur is then taken to be the
  // record that the call above has just added, so no other undo call may come between the two.
  if (tm_vext.ptrto_undo_start != nullptr && tm_vext.ptrto_undo_cur != nullptr) {
    tm_vext.ptrto_undo_cur->UU.U1.child1 = old;
    tm_vext.ptrto_undo_cur->UU.U1.child2 = net_id;
  }
  if (e->object_type == tm_type_vertex_2d)
    as<tm_object_vertex_rec_t>(e)->net = net_id;
  else
    as<tm_object_pinpropfam_rec_t>(e)->net = net_id;
  st->all = tm_operation_ok;
}

void kv_create_new_segment(tm_file_index_t f, INTEGER16 net_id, INTEGER16 v1, INTEGER16 v2,
                           INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = 0;
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_CREATE_NEW_SEGMENT  : file_index : %d\n", f);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  if (!in_range(f, net_id)) {
    tm_debug(" KV_CREATE_NEW_SEGMENT : net_id : %12d\n", net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (!in_range(f, v1)) {
    tm_debug(" KV_CREATE_NEW_SEGMENT : vertex1_id : %12d\n", v1);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (!in_range(f, v2)) {
    tm_debug(" KV_CREATE_NEW_SEGMENT : vertex2_id : %12d\n", v2);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // Equal end ids give no segment and leave segment_id at 0, which callers can test. Only the ids
  // are compared: two different ends at the same position are accepted, and the stub nets of pins
  // depend on this.
  if (v1 == v2) return;
  const INTEGER16 graphics = kv_net_graphics_id(f, net_id);
  // The toolkit widens the fathers' boxes as it completes the segment; the
  // net's and its graphics' boxes are recomputed, with their undo records,
  // once the command's wiring is done, so they keep their boxes here and
  // UNDO gives back the boxes the command started from.
  // The net family's and the sheet's boxes are kept too: a pin end's
  // position is not known to the completion, so its widening is wrong there.
  const INTEGER16 family = at(f, net_id)->father;
  const INTEGER16 sheet = family > 0 ? at(f, family)->father : 0;
  const tm_boundsreal_t net_box = at(f, net_id)->bounds;
  const tm_boundsreal_t graphics_box = at(f, graphics)->bounds;
  // When there is no family or sheet, net_box merely fills the constant. It is not written back,
  // because the restoring lines below test the same ids.
  const tm_boundsreal_t family_box = family > 0 ? at(f, family)->bounds : net_box;
  const tm_boundsreal_t sheet_box = sheet > 0 ? at(f, sheet)->bounds : net_box;
  INTEGER16 type = 0;
  tm_object_open(f, graphics, &type, st);
  INTEGER16 id = 0;
  // The segment takes the position of its first end as origin. kv_compute_set_new_net_bounds keeps
  // to the same rule and stores the segment's box relative to that end, so swapping v1 and v2
  // changes the origin and the box.
  tm_object_create(f, tm_type_segment, kv_end_position(f, v1), &id, st);
  tm_boundsreal_t box;
  INTEGER16 done = 0;
  // The width is the current net width, not that of any segment being replaced. A caller that
  // wants to keep an old width has to write it into the new record afterwards.
  tm_segment(0, 5, kv_pext.cur_net_width, v1, v2, &done, &box, st);
  tm_object_close(f, id, st);
  tm_object_close(f, graphics, st);
  // The boxes go back only after both closes, since the widening to be undone happens while the
  // objects are completed.
  at(f, net_id)->bounds = net_box;
  at(f, graphics)->bounds = graphics_box;
  if (family > 0) at(f, family)->bounds = family_box;
  if (sheet > 0) at(f, sheet)->bounds = sheet_box;
  // Both ends are moved to this net, whatever net they named before. A caller that needs the
  // former net of an end must read it before calling, as kv_process_vertex_onpt12 does.
  kv_set_vertex_to_net(f, v1, net_id, st);
  kv_set_vertex_to_net(f, v2, net_id, st);
  *segment_id = id;
  st->all = tm_operation_ok;
}

void kv_create_new_net(tm_file_index_t f, INTEGER16* net_id, STATUS_T* st) {
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_CREATE_NEW_NET  : file_index : %d\n", f);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  INTEGER16 fam = 0;
  INTEGER16 first = 0;
  kv_inq_first_net_id(f, &fam, &first, st);
  INTEGER16 type = 0;
  tm_object_open(f, fam, &type, st);
  // The net and its two holders get origin 0,0, so the positions of segments and properties below
  // them can be read as sheet positions without adding offsets. kv_compute_set_new_net_bounds
  // raises an error status when one of the three origins is not zero.
  const tm_pointreal_t zero = {0, 0};
  INTEGER16 id = 0;
  INTEGER16 done = 0;
  tm_object_create(f, tm_type_net, zero, &id, st);
  tm_net(&done, st);
  // The property family and the graphics holder are created while the net is open, which makes
  // them its children. kv_inq_graphics_property_id later finds both from the net id, and the other
  // net functions need both to exist.
  INTEGER16 pf = 0;
  tm_object_create(f, tm_type_property_family, zero, &pf, st);
  tm_property_family(&done, st);
  tm_object_close(f, pf, st);
  INTEGER16 gr = 0;
  tm_object_create(f, tm_type_graphics, zero, &gr, st);
  tm_graphics(&done, st);
  tm_object_close(f, gr, st);
  tm_object_close(f, id, st);
  tm_object_close(f, fam, st);
  auto* n = as<tm_object_net_rec_t>(at(f, id));
  n->is_bus = false;
  n->bus_start = 0;
  n->bus_end = 0;
  *net_id = id;
  st->all = tm_operation_ok;
}

void kv_copy_segmentprop_fromnettonet(tm_file_index_t f, INTEGER16 src, INTEGER16 dst,
                                      STATUS_T* st) {
  const char* prefix = "KV_COPY_SEGMENTPROP_FROMNETTONET";
  if (!in_range(f, src)) {
    tm_debug(" %s : net_id_s :%d\n", prefix, src);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (!in_range(f, dst)) {
    tm_debug(" %s : net_id_t :%d\n", prefix, dst);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // Despite its name this is a merge: live segments and properties of src are copied into dst, the
  // ends are moved over to dst, and src is then deleted. The two ids must differ, because with
  // equal ids the final deletion would take the target as well. The callers compare the ids before
  // calling.
  need_type(f, src, tm_type_net, prefix);
  need_type(f, dst, tm_type_net, prefix);
  // If either net is already deleted, nothing is copied and src is not deleted, so a merge cannot
  // revive a dead net or lose wires into one.
  if (deleted(f, src)) {
    tm_debug("%s : deleted : %d\n", prefix, src);
    return;
  }
  if (deleted(f, dst)) {
    tm_debug(" %s : deleted : %d\n", prefix, dst);
    return;
  }
  const INTEGER16 sg = kv_net_graphics_id(f, src);
  const INTEGER16 tg = kv_net_graphics_id(f, dst);
  INTEGER16 type = 0;
  // The target's graphics holder stays open during the loop so that the copied segments become its
  // children.
  tm_object_open(f, tg, &type, st);
  for (INTEGER16 c = at(f, sg)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    INTEGER16 copy = 0;
    // The copy is placed at the origin of the source, so nothing moves. Its vertex ids are checked
    // below and then used as they are: vertices are shared with the source segment and not
    // duplicated.
    tm_object_copy(f, c, at(f, c)->origin, f, &copy, st);
    bool selected = false;
    tm_inq_object_selected(f, c, &selected, st);
    // The selected mark is carried over by hand, so that a selection made before the merge still
    // covers the wire under its new id. The picked mark is set on the copies in any case.
    if (selected) tm_set_object_selected(f, copy, true, st);
    tm_set_object_picked(f, copy, true, st);
    auto* s = seg(f, copy);
    if (!in_range(f, s->vertex1)) {
      tm_debug(" %s : vertex_id_new_1 INVALID : %d\n", prefix, s->vertex1);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    if (!in_range(f, s->vertex2)) {
      tm_debug(" %s : vertex_id_new_2 INVALID : %d\n", prefix, s->vertex2);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    if (at(f, s->vertex1)->object_type == tm_type_pinpropfam)
      tm_debug("%s:P: segment_id:%d  %d  vertex_id:%d %d  net_id :%d %d\n", prefix, c, copy,
               s->vertex1, s->vertex2, src, end_net(at(f, s->vertex1)));
    // An end shared by several segments is handed over once for each of them. The later calls find
    // it already in dst and write the same net again, which changes nothing but adds a further
    // undo record while undo is kept.
    kv_set_vertex_to_net(f, s->vertex1, dst, st);
    kv_set_vertex_to_net(f, s->vertex2, dst, st);
  }
  tm_object_close(f, tg, st);

  const INTEGER16 sp = kv_net_propfam_id(f, src);
  const INTEGER16 tp = kv_net_propfam_id(f, dst);
  tm_object_open(f, tp, &type, st);
  for (INTEGER16 c = at(f, sp)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    INTEGER16 copy = 0;
    tm_object_copy(f, c, at(f, c)->origin, f, &copy, st);
    // A property whose visible field is false also gets the object's own unvisible mark, which is
    // kept apart from the field in the record.
    if (!as<tm_object_property_rec_t>(at(f, copy))->visible)
      tm_set_object_unvisible(f, copy, true, st);
  }
  tm_object_close(f, tp, st);
  // The source goes last because both loops above walk its child lists and skip children that are
  // deleted.
  kv_delete_net_tree(f, src);
  st->all = tm_operation_ok;
}

bool kv_find_segment_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 e1, INTEGER16 e2,
                            INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = 0;
  need_type(f, net_id, tm_type_net, "KV_FIND_SEGMENT_IN_NET");
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    auto* s = seg(f, c);
    // The order of the ends does not matter: a segment stored as 9-4 answers a search for 4 and 9.
    // The first live match in list order is taken.
    const bool match =
        (s->vertex1 == e1 && s->vertex2 == e2) || (s->vertex1 == e2 && s->vertex2 == e1);
    // A match counts only if both ends are valid and live, so a segment left hanging on a deleted
    // vertex is not reported as a connection.
    if (match && in_range(f, s->vertex1) && in_range(f, s->vertex2) && !deleted(f, s->vertex1) &&
        !deleted(f, s->vertex2)) {
      *segment_id = c;
      break;
    }
  }
  st->all = tm_operation_ok;
  return *segment_id != 0;
}

bool kv_find_eqsegment_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 ref,
                              INTEGER16* segment_id, STATUS_T* st) {
  *segment_id = 0;
  need_type(f, net_id, tm_type_net, "KV_FIND_EQSEGMENT_IN_NET");
  need_type(f, ref, tm_type_segment, "KV_FIND_EQSEGMENT_IN_NET");
  const INTEGER16 e1 = seg(f, ref)->vertex1;
  const INTEGER16 e2 = seg(f, ref)->vertex2;
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    // The reference segment would match itself, so it is passed over. The search still begins at
    // the head of the list and may therefore return a segment that stands before ref, which the
    // duplicate pass of kv_process_net_connected_to_pt12 relies on.
    if (c == ref || deleted(f, c)) continue;
    auto* s = seg(f, c);
    const bool match =
        (s->vertex1 == e1 && s->vertex2 == e2) || (s->vertex1 == e2 && s->vertex2 == e1);
    if (match && in_range(f, e1) && in_range(f, e2) && !deleted(f, e1) && !deleted(f, e2)) {
      *segment_id = c;
      break;
    }
  }
  st->all = tm_operation_ok;
  return *segment_id != 0;
}

// ---------------------------------------------------------------------------
// Junction dots and straightening.

void kv_set_vertex_dotted(tm_file_index_t f, INTEGER16 end_id, bool dotted, STATUS_T* st) {
  if (!in_range(f, end_id)) {
    tm_debug(" KV_SET_VERTEX_DOTTED : vertex_id : %d\n", end_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  gene* g = at(f, end_id);
  if (!is_end(g)) {
    tm_debug(" KV_SET_VERTEX_DOTTED : vertex_id : %d\n", end_id);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // An end that already has the wanted state gets no undo record, so repeated dot passes over an
  // unchanged net add nothing to the undo list. The status is left untouched on this path.
  if (tm_gene_deleted(g) || end_dotted(g) == dotted) return;
  // The kind of the record tells whether the dot was set or cleared, so no old value has to be
  // stored with it.
  tm_undo_put_object(f, end_id, dotted ? tm_undo_dot_set : tm_undo_dot_cleared);
  if (g->object_type == tm_type_vertex_2d)
    as<tm_object_vertex_rec_t>(g)->dotted = dotted;
  else
    as<tm_object_pinpropfam_rec_t>(g)->dotted = dotted;
  st->all = tm_operation_ok;
}

void kv_set_vertex_notempo(tm_file_index_t f, INTEGER16 net_id, STATUS_T* st) {
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  if (g <= 0) {
    tm_debug(" KV_SET_VERTEX_NOTEMPO   : graphics_id : %d\n", g);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // The temporary mark on an end serves as the visited mark of dot_pass and has to be cleared
  // before each pass. Deleted segments are not skipped here, so marks are also removed from ends
  // whose segments were deleted by straightening in the meantime.
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    auto* s = seg(f, c);
    if (s->gene.object_type != tm_type_segment) {
      tm_debug(" KV_SET_VERTEX_NOTEMPO : type child invalid\n");
      tm_set_status(tm_code_object_type_invalid, st);
    }
    if (in_range(f, s->vertex1)) tm_set_object_temporary(f, s->vertex1, false, st);
    if (in_range(f, s->vertex2)) tm_set_object_temporary(f, s->vertex2, false, st);
  }
  st->all = tm_operation_ok;
}

namespace {

void dot_pass(tm_file_index_t f, INTEGER16 net_id) {
  // Counts the live segments at each end and sets or clears its dot. The net is walked again for
  // each new end, so the work grows with the square of the number of segments.
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    for (int k = 0; k < 2; ++k) {
      const INTEGER16 e = k == 0 ? seg(f, c)->vertex1 : seg(f, c)->vertex2;
      if (!in_range(f, e) || deleted(f, e)) continue;
      bool visited = false;
      tm_inq_object_temporary(f, e, &visited, status);
      // An end shared by several segments is counted once, at the first segment that reaches it.
      // If old marks were still set, the end would be skipped and keep an outdated dot.
      if (visited) continue;
      tm_set_object_temporary(f, e, true, status);
      int n = 0;
      for (INTEGER16 d = at(f, g)->child1; d > 0; d = at(f, d)->following) {
        if (deleted(f, d)) continue;
        auto* s = seg(f, d);
        if (!in_range(f, s->vertex1) || !in_range(f, s->vertex2)) continue;
        // A segment adds one to the count whichever of its ends is e, and it would add just one
        // even if both were.
        if (s->vertex1 == e || s->vertex2 == e) ++n;
      }
      const bool vertex = at(f, e)->object_type == tm_type_vertex_2d;
      // A vertex gets a dot from three segments on, a pin from two. A corner with two segments
      // stays plain and a T of three gets its dot, while a pin where two wires meet is dotted
      // already.
      kv_set_vertex_dotted(f, e, vertex ? n >= 3 : n >= 2, status);
    }
  }
}

bool both_vertices(tm_file_index_t f, INTEGER16 s_id, INTEGER16* a, INTEGER16* b) {
  auto* s = seg(f, s_id);
  *a = s->vertex1;
  *b = s->vertex2;
  // Segments ending at a pin fail this test, so straightening leaves them alone and cannot merge a
  // wire across a pin.
  return in_range(f, *a) && in_range(f, *b) && at(f, *a)->object_type == tm_type_vertex_2d &&
         at(f, *b)->object_type == tm_type_vertex_2d;
}

bool vdotted(tm_file_index_t f, INTEGER16 v) {
  return as<tm_object_vertex_rec_t>(at(f, v))->dotted;
}

// One pass over the pairs of segments of the net.
void straighten(tm_file_index_t f, INTEGER16 net_id) {
  // Looks for two segments E and F of the net that share a vertex, and replaces pairs lying on one
  // horizontal or vertical line. It reads the dots to know which vertices carry more wires, so
  // dot_pass has to run before it.
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  INTEGER16 created = 0;
  for (INTEGER16 e = at(f, g)->child1; e > 0; e = at(f, e)->following) {
    INTEGER16 e1 = 0, e2 = 0;
    if (deleted(f, e) || !both_vertices(f, e, &e1, &e2)) continue;
    bool next_e = false;
    for (INTEGER16 fs = at(f, e)->following; fs > 0 && !next_e; fs = at(f, fs)->following) {
      INTEGER16 f1 = 0, f2 = 0;
      if (deleted(f, fs) || !both_vertices(f, fs, &f1, &f2)) continue;
      struct Case {
        bool holds;
        INTEGER16 s, p, q;
      };
      // In each case s is the shared vertex, p the other end of E and q the other end of F. The
      // four rows cover the ways two segments can be stored. For E = 1-2 and F = 3-2 the third row
      // holds, with s = 2, p = 1 and q = 3.
      const Case cases[4] = {{f1 == e2, e2, e1, f2},
                             {f1 == e1, e1, e2, f2},
                             {f2 == e2, e2, e1, f1},
                             {f2 == e1, e1, e2, f1}};
      for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        if (!c.holds) continue;
        // When the far ends are the same vertex too, F repeats E and is deleted while E stays.
        // Only the first case also ends the search for this E.
        if (c.q == c.p) {
          mark_deleted(f, fs);
          if (k == 0) next_e = true;
          break;  // case 2 (and the others) go on with the next F
        }
        const tm_pointreal_t pe1 = at(f, e1)->origin;
        const tm_pointreal_t pe2 = at(f, e2)->origin;
        const tm_pointreal_t pp = at(f, c.p)->origin;
        const tm_pointreal_t ps = at(f, c.s)->origin;
        const tm_pointreal_t pq = at(f, c.q)->origin;
        INTEGER32 p = 0, s = 0, q = 0;
        // Only horizontal and vertical wires are treated. All three vertices must have the same x
        // or the same y, and the comparison then runs along the other axis. A slanted pair or a
        // right-angled corner is left as it is.
        if (pe1.x == pe2.x) {
          if (pq.x != pe1.x) continue;
          p = pp.y, s = ps.y, q = pq.y;
        } else if (pe1.y == pe2.y) {
          if (pq.y != pe1.y) continue;
          p = pp.x, s = ps.x, q = pq.x;
        } else {
          continue;
        }
        // With p at 10 and s at 20, a q at 30 carries the line on, a q at 5 runs back beyond p,
        // and a q at 15 ends within E. The second branch makes the same choice for p lying above
        // s.
        enum { continuation, overreach, foldback } kind;
        if (p < s)
          kind = q > s ? continuation : (q < p ? overreach : foldback);
        else
          kind = q > p ? overreach : (q < s ? continuation : foldback);
        if (kind == continuation) {
          // A dotted shared vertex has another segment besides these two, which would lose its end
          // if the vertex were deleted. The pair is therefore left unmerged.
          if (vdotted(f, c.s)) continue;
          mark_deleted(f, c.s);
          mark_deleted(f, fs);
          mark_deleted(f, e);
          // The pair becomes one segment from p to q. In the example above, 10-20 and 20-30 turn
          // into 10-30 and the vertex at 20 disappears.
          kv_create_new_segment(f, net_id, c.p, c.q, &created, status);
        } else if (kind == overreach) {
          if (vdotted(f, c.p)) continue;
          mark_deleted(f, c.p);
          mark_deleted(f, fs);
          mark_deleted(f, e);
          kv_create_new_segment(f, net_id, c.s, c.q, &created, status);
        } else {
          // Here q lies within E, so E is cut at q and the overlapping F is dropped: 10-20 and
          // 20-15 become 10-15 and 20-15. All three vertices are still used as ends, so none is
          // deleted.
          kv_create_new_segment(f, net_id, e1, c.q, &created, status);
          kv_create_new_segment(f, net_id, e2, c.q, &created, status);
          mark_deleted(f, fs);
          mark_deleted(f, e);
        }
        // E has been deleted by now, so the search for partners has to stop and the outer loop
        // moves on to the next segment.
        next_e = true;
        break;
      }
    }
  }
}

}  // namespace

void kv_update_net_vertex_dotted(tm_file_index_t f, INTEGER16 net_id, STATUS_T* st) {
  if (f < 1 || f > tm_max_file_slots) tm_set_status(tm_code_file_index_invalid, st);
  if (!in_range(f, net_id)) {
    tm_debug(" KV_UPDATE_NET_VERTEX_DOTTED  : net_id :%d\n", net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug(" KV_UPDATE_NET_VERTEX_DOTTED  : object_type : %12s\n",
             tm_type_name(at(f, net_id)->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (deleted(f, net_id)) {
    tm_debug(" KV_UPDATE_NET_VERTEX_DOTTED : deleted : %d\n", net_id);
    return;
  }
  // The order matters. Straightening needs fresh dots, and it changes the number of segments at
  // the ends, so the dots are computed again afterwards. The marks are cleared before each pass
  // because dot_pass skips marked ends, and once more at the end so that none stay behind.
  kv_set_vertex_notempo(f, net_id, st);
  dot_pass(f, net_id);
  straighten(f, net_id);
  kv_set_vertex_notempo(f, net_id, st);
  dot_pass(f, net_id);
  kv_set_vertex_notempo(f, net_id, st);
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Point lookups.

namespace {

template <typename Visit>
void walk_bucket(tm_file_index_t f, tm_pointreal_t pt, Visit visit) {
  tm_pointreal_t page = {0, 0};
  tm_inq_page_dim(f, &page, status);
  // Only the bucket that contains the point is searched, so a segment is found only if it is filed
  // there. The bucket array has no file index of its own, so the filed ids must belong to file f.
  const int c = tm_bucket_of(pt.x, page.x);
  const int r = tm_bucket_of(pt.y, page.y);
  for (tm_object_segmentlist_rec_t* e = tm_vext.segment_list_ar[c][r]; e != nullptr;
       e = e->pprevsegm) {
    if (e->psegment == nullptr) continue;
    // A visitor answers true to stop the walk and false to go on, so the first accepted segment
    // wins.
    if (visit(e->psegment->gene.object_id)) return;
  }
}

}  // namespace

bool kv_find_segment_atpt1(tm_file_index_t f, tm_pointreal_t pt, INTEGER16* net_id,
                           INTEGER16* segment_id, INTEGER16* vertex_id) {
  *net_id = *segment_id = *vertex_id = 0;
  walk_bucket(f, pt, [&](INTEGER16 s) {
    // Bucket entries may name objects that are no longer live segments, and those are simply
    // passed over. kv_find_segnet_betvert_atpt1 is stricter and treats an entry of another type as
    // an error.
    if (!in_range(f, s) || at(f, s)->object_type != tm_type_segment || deleted(f, s)) return false;
    INTEGER16 v = 0;
    // For a hit on an end v receives that end's id, and for a hit between the ends it stays 0.
    // Callers use this to choose between joining at a vertex and splitting the segment.
    if (!kv_point_belong_to_segment(f, s, pt, &v, status)) return false;
    *segment_id = s;
    *vertex_id = v;
    *net_id = end_net(at(f, seg(f, s)->vertex1));
    return true;
  });
  return *segment_id != 0;
}

bool kv_find_segnet_betvert_atpt1(tm_file_index_t f, tm_pointreal_t pt, INTEGER16 net_id,
                                  INTEGER16* segment_id, INTEGER16* v1, INTEGER16* v2) {
  *segment_id = *v1 = *v2 = 0;
  walk_bucket(f, pt, [&](INTEGER16 s) {
    if (!in_range(f, s) || at(f, s)->object_type != tm_type_segment) {
      printf(" kv_find_segnet_betvert_atpt1  : net_id:%d    segment_id_v:%d  object_id_max:%d \n",
             net_id, s, id_max(f));
      tm_set_status(tm_code_object_type_invalid, status);
    }
    if (deleted(f, s)) return false;
    INTEGER16 v = 0;
    // A point that coincides with an end is refused, so a vertex is not reported as lying inside a
    // segment it already terminates.
    if (!kv_point_belong_to_segment(f, s, pt, &v, status) || v != 0) return false;
    const INTEGER16 e1 = seg(f, s)->vertex1;
    if (!is_end(at(f, e1))) tm_set_status(tm_code_object_type_invalid, status);
    // The net is read from the first end only, as both ends of a segment name the same net.
    // Segments of other nets crossing at this point are ignored.
    if (deleted(f, e1) || end_net(at(f, e1)) != net_id) return false;
    *segment_id = s;
    *v1 = e1;
    *v2 = seg(f, s)->vertex2;
    return true;
  });
  return *segment_id != 0;
}

bool kv_vertex_belong_to_pt12(tm_file_index_t f, INTEGER16 end_id, tm_pointreal_t pt1,
                              tm_pointreal_t pt2, INTEGER16* net_id, tm_pointreal_t* pos) {
  *net_id = 0;
  if (f != tm_vext.file_id_edit) {
    tm_debug(" KV_VERTEX_BELONG_TO_PT12 : file_index : %d\n", f);
    tm_set_status(tm_code_file_id_invalid, status);
  }
  if (!in_range(f, end_id) || deleted(f, end_id)) return false;
  const tm_pointreal_t p = kv_end_position(f, end_id);
  *pos = p;
  // The limits are given in either order and are themselves excluded. When a and b are equal, no
  // value lies between them.
  auto strictly_between = [](INTEGER32 v, INTEGER32 a, INTEGER32 b) {
    return (a < b) ? (v > a && v < b) : (v > b && v < a);
  };
  // The two end points count as on the wire, and beyond them only horizontal and vertical wires
  // are tested. For a wire from (10,40) to (90,40), a vertex at (50,40) is on it and one at
  // (50,41) is not. On a slanted wire only the end points can match.
  bool on = (p.x == pt1.x && p.y == pt1.y) || (p.x == pt2.x && p.y == pt2.y);
  if (!on && pt1.x == pt2.x) on = p.x == pt1.x && strictly_between(p.y, pt1.y, pt2.y);
  if (!on && pt1.y == pt2.y) on = p.y == pt1.y && strictly_between(p.x, pt1.x, pt2.x);
  if (on) *net_id = end_net(at(f, end_id));
  return on;
}

// ---------------------------------------------------------------------------
// Wire entry.

void kv_process_vertex_onpt12(tm_file_index_t f, tm_pointreal_t pt1, tm_pointreal_t pt2,
                              INTEGER16 v1, INTEGER16 v2, INTEGER16 net_id) {
  INTEGER16 s = 0;
  // The whole wire is created first, and vertices lying on it are then linked in a chain that
  // starts at v1. If v1 is 100, v2 is 101 and vertices 40 and 60 lie on the wire, the segments are
  // 100-101, 100-40 and 40-60. The overlaps are left for the split, duplicate and straightening
  // steps of kv_process_net_connected_to_pt12.
  kv_create_new_segment(f, net_id, v1, v2, &s, status);
  INTEGER16 a = v1;
  // The vertices that can lie on the wire, in the order of the vertex
  // family (which is the order of their ids): those filed in the page
  // buckets the wire crosses, or every vertex when the buckets are not kept.
  std::vector<INTEGER16> candidates;
  // The vertex buckets are used only for file 1 while they are being kept. Otherwise the whole
  // vertex family is walked.
  if (tm_vext.vertex_list_to_do && f == 1) {
    tm_pointreal_t page = {0, 0};
    tm_inq_page_dim(f, &page, status);
    // Smallest and largest coordinates are used because the wire may be drawn in any direction,
    // and the bucket loops count upwards.
    const int c0 = tm_bucket_of(std::min(pt1.x, pt2.x), page.x);
    const int c1 = tm_bucket_of(std::max(pt1.x, pt2.x), page.x);
    const int r0 = tm_bucket_of(std::min(pt1.y, pt2.y), page.y);
    const int r1 = tm_bucket_of(std::max(pt1.y, pt2.y), page.y);
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r)
        for (tm_object_vertexlist_rec_t* e = tm_vext.vertex_list_ar[c][r]; e != nullptr;
             e = e->pprevvert)
          if (e->pvertex != nullptr) candidates.push_back(e->pvertex->gene.object_id);
    // Sorting restores the id order that the family walk would give, and unique drops an id met
    // more than once. Both sources therefore lead to the same chain of segments.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  } else {
    INTEGER16 fam = 0;
    INTEGER16 v = 0;
    kv_inq_first_vertex_id(f, &fam, &v, status);
    for (; v > 0; v = at(f, v)->following) candidates.push_back(v);
  }
  for (INTEGER16 v : candidates) {
    if (!in_range(f, v) || at(f, v)->object_type != tm_type_vertex_2d) continue;
    if (v == v1 || v == v2 || deleted(f, v)) continue;
    // The vertex's net must be read before the segment is created, because kv_create_new_segment
    // moves the vertex to net_id. Read later, the two nets would look equal and the rest of the
    // other net would not be merged.
    const INTEGER16 vnet = end_net(at(f, v));
    if (!in_range(f, vnet)) {
      tm_debug("KV_PROCESS_VERTEX_ONPT12 : file_index : %d\n", f);
      tm_debug("KV_PROCESS_VERTEX_ONPT12 : vertex_id_v : %d    net_id_v : %d\n", v, vnet);
      tm_set_status(tm_code_file_id_invalid, status);
    }
    if (deleted(f, vnet)) {
      tm_debug("KV_PROCESS_VERTEX_ONPT12: file_index : %d\n", f);
      tm_debug("KV_PROCESS_VERTEX_ONPT12: vertex_id_v : %d    net_id_v : %d   deleted : %6s\n", v,
               vnet, "TRUE");
      tm_set_status(tm_code_file_id_invalid, status);
    }
    INTEGER16 on_net = 0;
    tm_pointreal_t pos;
    if (!kv_vertex_belong_to_pt12(f, v, pt1, pt2, &on_net, &pos)) continue;
    kv_create_new_segment(f, net_id, a, v, &s, status);
    // Touching a vertex of another net joins that net to this one. Its remaining vertices name
    // net_id after the merge, so meeting a second one on the wire does not start another copy.
    if (vnet != net_id) kv_copy_segmentprop_fromnettonet(f, vnet, net_id, status);
    a = v;
  }
}

namespace {

// Reads the two ends of a found segment, with the caller's line numbers.
void segment_ends(tm_file_index_t f, INTEGER16 s, int n1, int n2, INTEGER16* x1, INTEGER16* x2) {
  *x1 = seg(f, s)->vertex1;
  *x2 = seg(f, s)->vertex2;
  if (!in_range(f, *x1)) {
    tm_debug(" KV_PROCESS_NET_CONNECTED_TO_PT12 :%d: vertex1 INVALID : %5d\n", n1, *x1);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  if (!in_range(f, *x2)) {
    tm_debug(" KV_PROCESS_NET_CONNECTED_TO_PT12 :%d: vertex2 INVALID : %5d\n", n2, *x2);
    tm_set_status(tm_code_object_id_invalid, status);
  }
}

// Splits segment s at p into net n; answers the new vertex.
INTEGER16 split_at(tm_file_index_t f, INTEGER16 s, tm_pointreal_t p, INTEGER16 n, int l1, int l2) {
  INTEGER16 x1 = 0, x2 = 0;
  // The ends are read first and then reused for the two halves, so s = x1-x2 becomes w-x1 and
  // w-x2. Creating the halves also moves x1 and x2 into net n, even if s belonged to another net.
  segment_ends(f, s, l1, l2, &x1, &x2);
  mark_deleted(f, s);
  INTEGER16 w = 0, made = 0;
  kv_create_new_vertex(f, n, p.x, p.y, &w, status);
  kv_create_new_segment(f, n, w, x1, &made, status);
  kv_create_new_segment(f, n, w, x2, &made, status);
  return w;
}

void split_if_inside(tm_file_index_t f, INTEGER16 n, INTEGER16 v) {
  // Pins are passed over. For a vertex, the segment of net n that has it strictly inside is
  // replaced by two segments meeting at the existing vertex, so no second vertex appears at the
  // same place. One call cuts at most one segment.
  if (at(f, v)->object_type != tm_type_vertex_2d) return;
  INTEGER16 y = 0, y1 = 0, y2 = 0;
  if (!kv_find_segnet_betvert_atpt1(f, at(f, v)->origin, n, &y, &y1, &y2)) return;
  INTEGER16 made = 0;
  kv_create_new_segment(f, n, y1, v, &made, status);
  kv_create_new_segment(f, n, v, y2, &made, status);
  mark_deleted(f, y);
}

}  // namespace

void kv_process_net_connected_to_pt12(tm_file_index_t f, tm_pointreal_t pt1, tm_pointreal_t pt2,
                                      STATUS_T* st) {
  INTEGER16 n1 = 0, s1 = 0, v1 = 0, n2 = 0, s2 = 0, v2 = 0;
  // Both points are looked up before anything is changed, and each may hit a vertex, the inside of
  // a segment or nothing. When both hit a wire, net n1 survives and n2 is merged into it. A single
  // hit extends the net found, and no hit starts a new net.
  const bool at1 = kv_find_segment_atpt1(f, pt1, &n1, &s1, &v1);
  const bool at2 = kv_find_segment_atpt1(f, pt2, &n2, &s2, &v2);
  INTEGER16 n = 0;
  INTEGER16 made = 0;
  auto merge2 = [&]() {
    // With both points on the same net there is nothing to merge, and copying a net into itself
    // must not happen.
    if (n2 != n1) kv_copy_segmentprop_fromnettonet(f, n2, n1, st);
  };
  if (at1 && at2) {
    if (v1 != 0 && v2 != 0) {
      merge2();
      n = n1;
    } else if (v1 != 0) {
      INTEGER16 x1 = 0, x2 = 0;
      segment_ends(f, s2, 7, 9, &x1, &x2);
      // s2 is deleted before the merge because the merge copies only live segments. Left alive, it
      // would arrive in n1 as a full-length copy beneath the two halves made below.
      mark_deleted(f, s2);
      merge2();
      n = n1;
      kv_create_new_vertex(f, n, pt2.x, pt2.y, &v2, st);
      // The new vertex at pt2 takes over the old ends of s2, and creating the halves moves those
      // ends into n even if s2 was the only segment of its net.
      kv_create_new_segment(f, n, v2, x1, &made, st);
      kv_create_new_segment(f, n, v2, x2, &made, st);
    } else if (v2 != 0) {
      INTEGER16 x1 = 0, x2 = 0;
      segment_ends(f, s1, 12, 14, &x1, &x2);
      // The same order as for s2 above: the segment that is to be split must be gone before nets
      // are merged and its halves created.
      mark_deleted(f, s1);
      merge2();
      n = n1;
      kv_create_new_vertex(f, n, pt1.x, pt1.y, &v1, st);
      kv_create_new_segment(f, n, v1, x1, &made, st);
      kv_create_new_segment(f, n, v1, x2, &made, st);
    } else {
      n = n1;
      v1 = split_at(f, s1, pt1, n, 16, 18);
      // Both points may lie inside the same segment, so s2 can equal s1 and be deleted already.
      // Its ends are still readable, and the second split makes its own two halves from them. The
      // overlaps with the first pair are cut up and thinned out by the passes below.
      v2 = split_at(f, s2, pt2, n, 20, 22);
      // The second split has already put its halves into n and deleted s2, so the merge brings
      // over only what else net n2 had.
      if (n2 != n) kv_copy_segmentprop_fromnettonet(f, n2, n, st);
    }
  } else if (at1) {
    n = n1;
    if (v1 != 0) {
      // The wire starts at an existing vertex, so nothing is split and only the free end needs a
      // new vertex.
      kv_create_new_vertex(f, n, pt2.x, pt2.y, &v2, st);
    } else {
      INTEGER16 x1 = 0, x2 = 0;
      segment_ends(f, s1, 26, 28, &x1, &x2);
      mark_deleted(f, s1);
      kv_create_new_vertex(f, n, pt1.x, pt1.y, &v1, st);
      kv_create_new_vertex(f, n, pt2.x, pt2.y, &v2, st);
      kv_create_new_segment(f, n, v1, x1, &made, st);
      kv_create_new_segment(f, n, v1, x2, &made, st);
    }
  } else if (at2) {
    n = n2;
    if (v2 != 0) {
      kv_create_new_vertex(f, n, pt1.x, pt1.y, &v1, st);
    } else {
      INTEGER16 x1 = 0, x2 = 0;
      segment_ends(f, s2, 30, 32, &x1, &x2);
      mark_deleted(f, s2);
      kv_create_new_vertex(f, n, pt1.x, pt1.y, &v1, st);
      kv_create_new_vertex(f, n, pt2.x, pt2.y, &v2, st);
      kv_create_new_segment(f, n, v2, x1, &made, st);
      kv_create_new_segment(f, n, v2, x2, &made, st);
    }
  } else {
    kv_create_new_net(f, &n, st);
    kv_create_new_vertex(f, n, pt1.x, pt1.y, &v1, st);
    kv_create_new_vertex(f, n, pt2.x, pt2.y, &v2, st);
  }

  // By now each branch has set n, v1 and v2, so the wire can be entered the same way for all of
  // them.
  kv_process_vertex_onpt12(f, pt1, pt2, v1, v2, n);

  // Split pass: a vertex end lying inside another segment of the net cuts it.
  const INTEGER16 g = kv_net_graphics_id(f, n);
  for (INTEGER16 x = at(f, g)->child1; x > 0; x = at(f, x)->following) {
    if (deleted(f, x)) continue;
    const INTEGER16 a = seg(f, x)->vertex1;
    if (!in_range(f, a)) {
      tm_debug("  KV_PROCESS_NET_CONNECTED_TO_PT12 :PP1:vertex_id1 : %d\n", a);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    // A live segment must have live ends. Cutting at a deleted vertex would tie new segments to
    // it, so this is treated as an error and not skipped.
    if (deleted(f, a)) {
      tm_debug("  KV_PROCESS_NET_CONNECTED_TO_PT12:DEL:PP1: vertex_id1 : %d\n", a);
      tm_set_status(tm_code_object_type_invalid, st);
    }
    if (at(f, a)->object_type != tm_type_vertex_2d) continue;
    split_if_inside(f, n, a);
    const INTEGER16 b = seg(f, x)->vertex2;
    if (!in_range(f, b)) {
      tm_debug("KV_PROCESS_NET_CONNECTED_TO_PT12 :PP2:vertex_id2 : %d\n", b);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    if (deleted(f, b)) {
      tm_debug("  KV_PROCESS_NET_CONNECTED_TO_PT12:DEL:PP2: vertex_id2 : %d\n", b);
      tm_set_status(tm_code_object_type_invalid, st);
    }
    split_if_inside(f, n, b);
  }

  // Duplicate pass.
  for (INTEGER16 x = at(f, g)->child1; x > 0; x = at(f, x)->following) {
    if (deleted(f, x)) continue;
    INTEGER16 dup = 0;
    // Each live segment removes at most one twin, and the walk still leaves one of a group. If 5,
    // 6 and 7 share their ends, 5 removes 6, the deleted 6 is skipped, and 7 finds 5 and removes
    // it, so 7 remains.
    if (kv_find_eqsegment_in_net(f, n, x, &dup, st)) mark_deleted(f, dup);
  }

  kv_compute_set_new_net_bounds(f, n, st);
  kv_update_net_vertex_dotted(f, n, st);
  kv_pext.cur_cont_net_id = n;
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Bounds of a net.

namespace {

void widen(tm_boundsreal_t* b, tm_pointreal_t p) {
  // The four tests are independent, without else, because the first point put into an empty box
  // has to set both the lower and the upper limits.
  if (p.x < b->xmin) b->xmin = p.x;
  if (p.y < b->ymin) b->ymin = p.y;
  if (p.x > b->xmax) b->xmax = p.x;
  if (p.y > b->ymax) b->ymax = p.y;
}

// An empty box (a holder without live children) adds nothing.
void widen_box(tm_boundsreal_t* b, const tm_boundsreal_t& c, tm_pointreal_t o) {
  if (c.xmin > c.xmax || c.ymin > c.ymax) return;
  // A child's box is relative to its own origin, so the origin is added to both corners. A box
  // from (-5,0) to (20,10) at origin (100,50) covers 95 to 120 in x and 50 to 60 in y.
  widen(b, {c.xmin + o.x, c.ymin + o.y});
  widen(b, {c.xmax + o.x, c.ymax + o.y});
}

void record_bounds(tm_file_index_t f, INTEGER16 id, const tm_boundsreal_t& old,
                   const tm_boundsreal_t& now) {
  // Both boxes come in as arguments because the callers have usually stored the new one already.
  // As with a net change, the fields are filled in the record just added, and only while an undo
  // list exists.
  tm_undo_put_object(f, id, tm_undo_bounds);
  if (tm_vext.ptrto_undo_start != nullptr && tm_vext.ptrto_undo_cur != nullptr) {
    tm_vext.ptrto_undo_cur->UU.U2.old_bounds = old;
    tm_vext.ptrto_undo_cur->UU.U2.new_bounds = now;
  }
}

// The lower limits start above the upper ones, which is how the other functions recognise a box
// that nothing has been added to. The first widened point then becomes both corners.
constexpr tm_boundsreal_t empty_box = {tm_bounds_empty_min, tm_bounds_empty_min,
                                       tm_bounds_empty_max, tm_bounds_empty_max};

}  // namespace

void kv_record_bounds(tm_file_index_t f, INTEGER16 id, const tm_boundsreal_t& old,
                      const tm_boundsreal_t& now) {
  record_bounds(f, id, old, now);
}

void kv_widen_box(tm_boundsreal_t* b, const tm_boundsreal_t& c, tm_pointreal_t o) {
  widen_box(b, c, o);
}

void kv_compute_set_new_net_bounds(tm_file_index_t f, INTEGER16 net_id, STATUS_T* st) {
  const char* p = "!!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS ";
  if (f != tm_vext.file_id_edit) {
    tm_debug("!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS :file_index INVALID : %d\n", f);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (!in_range(f, net_id)) {
    tm_debug("%s : net_id INVALID : %d\n", p, net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  gene* n = at(f, net_id);
  if (n->object_type != tm_type_net) {
    tm_debug("%s : NET_type INVALID %15s\n", p, tm_type_name(n->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (tm_gene_deleted(n)) {
    tm_debug("%s : net_id DELETED : %d\n", p, net_id);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  const INTEGER16 gid = kv_net_graphics_id(f, net_id);
  const INTEGER16 pid = kv_net_propfam_id(f, net_id);
  gene* g = at(f, gid);
  gene* pf = at(f, pid);
  // The old boxes are kept until the end, when the undo records need them beside the new ones.
  const tm_boundsreal_t old_net = n->bounds, old_g = g->bounds, old_p = pf->bounds;
  if (pf->origin.x != 0 || pf->origin.y != 0) {
    tm_debug("%s : prop_fam origin INVALID %12d  %12d\n", p, pf->origin.x, pf->origin.y);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  tm_boundsreal_t pbox = empty_box;
  // Becomes true once a live property or a segment with a live first end is seen. If it stays
  // false, the boxes of the net and its two holders are not touched.
  bool met = false;
  for (INTEGER16 c = pf->child1; c > 0; c = at(f, c)->following) {
    gene* pr = at(f, c);
    if (pr->object_type != tm_type_property_2d) {
      tm_debug("%s : PROP_type INVALID %15s\n", p, tm_type_name(pr->object_type));
      tm_set_status(tm_code_object_type_invalid, st);
    }
    if (tm_gene_deleted(pr)) continue;
    widen_box(&pbox, pr->bounds, pr->origin);
    met = true;
  }
  if (n->origin.x != 0 || n->origin.y != 0) {
    tm_debug("%s : net origin INVALID %12d  %12d\n", p, n->origin.x, n->origin.y);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (g->origin.x != 0 || g->origin.y != 0) {
    tm_debug("%s : graphics origin INVALID %12d  %12d\n", p, g->origin.x, g->origin.y);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  tm_boundsreal_t gbox = empty_box;
  for (INTEGER16 c = g->child1; c > 0; c = at(f, c)->following) {
    gene* sg = at(f, c);
    if (tm_gene_deleted(sg)) continue;
    if (sg->object_type != tm_type_segment) {
      tm_debug("%s : SEG_type INVALID %15s\n", p, tm_type_name(sg->object_type));
      tm_set_status(tm_code_object_type_invalid, st);
    }
    auto* s = as<tm_object_segment_rec_t>(sg);
    // An end id of 0 is let through here, unlike in the in_range checks elsewhere, and then counts
    // as an end that is not live.
    if (s->vertex1 < 0 || s->vertex1 > id_max(f)) {
      tm_debug("!!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS : vertex1 %d\n", s->vertex1);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    if (s->vertex2 < 0 || s->vertex2 > id_max(f)) {
      tm_debug("!!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS : vertex2 %d\n", s->vertex2);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    const bool live1 = s->vertex1 > 0 && !deleted(f, s->vertex1);
    const bool live2 = s->vertex2 > 0 && !deleted(f, s->vertex2);
    tm_pointreal_t q1 = {0, 0};
    if (live1) {
      q1 = kv_end_position(f, s->vertex1);
      // A segment whose first end moved (MOVe, ROTate, FLIp) follows it; UNDO
      // puts it back with its box.
      if ((sg->origin.x != q1.x || sg->origin.y != q1.y) && tm_vext.ptrto_undo_start != nullptr) {
        tm_undo_put_object(f, c, tm_undo_moved);
        tm_vext.ptrto_undo_cur->UU.U1.old_point = sg->origin;
        tm_vext.ptrto_undo_cur->UU.U1.new_point = q1;
      }
      // The origin is moved after the undo record has taken the old one, and the box below is
      // computed from the same point q1.
      sg->origin = q1;
      widen(&gbox, q1);
      met = true;
    }
    if (live1 && live2) {
      const tm_pointreal_t q2 = kv_end_position(f, s->vertex2);
      const tm_boundsreal_t old = sg->bounds;
      // The segment's box is stored relative to its first end. With q1 = (50,20) and q2 = (10,20)
      // it runs from -40 to 0 in x and from 0 to 0 in y. With only one live end the old box stays.
      sg->bounds = {(q1.x < q2.x ? q1.x : q2.x) - q1.x, (q1.y < q2.y ? q1.y : q2.y) - q1.y,
                    (q1.x > q2.x ? q1.x : q2.x) - q1.x, (q1.y > q2.y ? q1.y : q2.y) - q1.y};
      record_bounds(f, c, old, sg->bounds);
      widen(&gbox, q2);
    }
  }
  if (met) {
    tm_boundsreal_t nbox = pbox;
    // The net's box joins the property box and the graphics box. A net with live properties but no
    // live segment end gets the property box alone, and its graphics box is stored empty.
    if (gbox.xmin <= gbox.xmax) widen_box(&nbox, gbox, {0, 0});
    n->bounds = nbox;
    g->bounds = gbox;
    pf->bounds = pbox;
    record_bounds(f, net_id, old_net, nbox);
    record_bounds(f, gid, old_g, gbox);
    record_bounds(f, pid, old_p, pbox);
  }
  // A net without a live segment end is left as it is (it cannot be drawn,
  // picked or saved with a box), rather than ending the program.
  if (gbox.xmin <= gbox.xmax && (gbox.xmin < 0 || gbox.ymin < 0)) {
    tm_debug("!!! ERROR : COMPUTE_SET_NEW_NET_BOUNDS : net_id : %12d\n", net_id);
    tm_debug("%%%% obj compute_new   : net_origin  : %12d   %12d\n", n->origin.x, n->origin.y);
    tm_debug("%%%% obj compute_new   : graphics_new_bounds.xmin   : %12d\n", gbox.xmin);
    tm_debug("%%%% obj compute_new   : graphics_new_bounds.ymin   : %12d\n", gbox.ymin);
    tm_debug("%%%% obj compute_new   : graphics_new_bounds.xmax   : %12d\n", gbox.xmax);
    tm_debug("%%%% obj compute_new   : graphics_new_bounds.ymax   : %12d\n", gbox.ymax);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// The consistency check of the wiring, offered to command files as the named
// procedure "kv_check_net_invariants" (DODIRectbin): every live segment's
// ends are live and name its net, every live vertex and pin connection names
// a live net, and every live net's box, its graphics box and its segments'
// boxes equal what their live children give when recomputed from scratch.
// Shows "# net invariants : ok" or one "# !! net invariant : " line a fault.
void kv_check_net_invariants(INTEGER16*, tm_string_record_t*) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  int faults = 0;
  auto report = [&](const char* what, INTEGER16 id) {
    char line[120];
    snprintf(line, sizeof line, "# !! net invariant : %s : %d ", what, id);
    tm_interp_show(line);
    ++faults;
  };
  const INTEGER16 n_max = id_max(f);
  // The test for id >= 1 ends the loop should the id wrap round after the largest value its type
  // can hold.
  for (INTEGER16 id = 1; id >= 1 && id <= n_max; ++id) {
    gene* g = at(f, id);
    if (tm_gene_deleted(g)) continue;
    if (is_end(g)) {
      const INTEGER16 net = end_net(g);
      const bool pin = g->object_type == tm_type_pinpropfam;
      if (net == 0 && !pin) continue;  // a vertex no segment uses any more
      // The pins of a symbol's initial instance are templates, never wired.
      if (pin && net == 0 && at(f, g->father)->father > 0 &&
          at(f, at(f, g->father)->father)->father > 0 &&
          at(f, at(f, at(f, g->father)->father)->father)->object_type == tm_type_symbol)
        continue;
      if (!in_range(f, net) || at(f, net)->object_type != tm_type_net || deleted(f, net))
        report(pin ? "pin without live net" : "vertex names a dead net", id);
      continue;
    }
    if (g->object_type != tm_type_net) continue;
    const INTEGER16 gid = kv_net_graphics_id(f, id);
    const INTEGER16 pid = kv_net_propfam_id(f, id);
    tm_boundsreal_t gbox = empty_box;
    tm_boundsreal_t pbox = empty_box;
    for (INTEGER16 c = at(f, pid)->child1; c > 0; c = at(f, c)->following)
      if (!deleted(f, c)) widen_box(&pbox, at(f, c)->bounds, at(f, c)->origin);
    for (INTEGER16 c = at(f, gid)->child1; c > 0; c = at(f, c)->following) {
      if (deleted(f, c)) continue;
      auto* s = seg(f, c);
      if (!in_range(f, s->vertex1) || !in_range(f, s->vertex2) || deleted(f, s->vertex1) ||
          deleted(f, s->vertex2)) {
        report("segment end dead", c);
        // A segment with a dead end has no usable positions, so after the report it is left out of
        // the recomputed box.
        continue;
      }
      if (s->vertex1 == s->vertex2) report("segment ends equal", c);
      if (end_net(at(f, s->vertex1)) != id || end_net(at(f, s->vertex2)) != id)
        report("segment end names another net", c);
      const tm_pointreal_t q1 = kv_end_position(f, s->vertex1);
      const tm_pointreal_t q2 = kv_end_position(f, s->vertex2);
      widen(&gbox, q1);
      widen(&gbox, q2);
      // This is the same formula as in kv_compute_set_new_net_bounds, relative to the first end.
      // The two have to be changed together, or sound nets would be reported as faulty.
      const tm_boundsreal_t want = {
          (q1.x < q2.x ? q1.x : q2.x) - q1.x, (q1.y < q2.y ? q1.y : q2.y) - q1.y,
          (q1.x > q2.x ? q1.x : q2.x) - q1.x, (q1.y > q2.y ? q1.y : q2.y) - q1.y};
      const tm_boundsreal_t& b = s->gene.bounds;
      if (s->gene.origin.x != q1.x || s->gene.origin.y != q1.y || b.xmin != want.xmin ||
          b.ymin != want.ymin || b.xmax != want.xmax || b.ymax != want.ymax)
        report("segment box", c);
    }
    // Without a usable segment the recomputed box is still empty, and comparing it with the stored
    // boxes would only add follow-on reports.
    if (gbox.xmin > gbox.xmax) {
      report("live net without segment", id);
      continue;
    }
    tm_boundsreal_t nbox = pbox;
    widen_box(&nbox, gbox, {0, 0});
    const tm_boundsreal_t& gb = at(f, gid)->bounds;
    const tm_boundsreal_t& nb = at(f, id)->bounds;
    if (gb.xmin != gbox.xmin || gb.ymin != gbox.ymin || gb.xmax != gbox.xmax ||
        gb.ymax != gbox.ymax)
      report("graphics box", gid);
    if (nb.xmin != nbox.xmin || nb.ymin != nbox.ymin || nb.xmax != nbox.xmax ||
        nb.ymax != nbox.ymax)
      report("net box", id);
  }
  if (faults == 0) tm_interp_show("# net invariants : ok ");
}

// ---------------------------------------------------------------------------
// Deleting nets.

namespace {

// A stub net for pin connection k: a new net, a vertex at the pin and the
// zero-length segment (pin, vertex).
void make_stub_net(tm_file_index_t f, INTEGER16 k) {
  const tm_pointreal_t p = kv_end_position(f, k);
  INTEGER16 n = 0, w = 0, s = 0;
  // A live pin must always name a live net, or kv_check_net_invariants reports it, so a pin that
  // loses its wires gets a small net of its own. Creating the segment also makes pin k name the
  // new net. The pin and the vertex share a position but have different ids, which is why the
  // segment is accepted.
  kv_create_new_net(f, &n, status);
  kv_create_new_vertex(f, n, p.x, p.y, &w, status);
  kv_create_new_segment(f, n, k, w, &s, status);
  kv_compute_set_new_net_bounds(f, n, status);
}

void delete_children(tm_file_index_t f, INTEGER16 father) {
  if (father <= 0) return;
  // Children already deleted are not marked a second time.
  for (INTEGER16 c = at(f, father)->child1; c > 0; c = at(f, c)->following)
    if (!deleted(f, c)) mark_deleted(f, c);
}

}  // namespace

void kv_delete_net(tm_file_index_t f, INTEGER16 net_id) {
  if (!in_range(f, net_id)) {
    tm_debug(" KV_DELETE_NET : net_id invalid : %12d\n", net_id);
    fail(tm_code_object_id_invalid);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug(" KV_DELETE_NET : net_id type : %12d\n", at(f, net_id)->object_type);
    fail(tm_code_object_type_invalid);
  }
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  const INTEGER16 pf = kv_net_propfam_id(f, net_id);
  // The net may have been deleted already. The clean-up of its ends and children is carried out
  // all the same.
  if (!deleted(f, net_id)) mark_deleted(f, net_id);
  // Deleted segments are walked too. kv_del_seg_incl_pin_in_net deletes the segments at a pin
  // before it calls this function, and that pin is reached only through them.
  for (INTEGER16 c = g > 0 ? at(f, g)->child1 : 0; c > 0; c = at(f, c)->following) {
    for (int k = 0; k < 2; ++k) {
      const INTEGER16 e = k == 0 ? seg(f, c)->vertex1 : seg(f, c)->vertex2;
      // Ends that have moved to another net are left alone. The test also stops an end from being
      // handled twice: after the first visit a vertex is deleted and a pin names its stub net.
      if (!in_range(f, e) || deleted(f, e) || end_net(at(f, e)) != net_id) continue;
      if (at(f, e)->object_type == tm_type_vertex_2d) {
        mark_deleted(f, e);
      } else if (at(f, e)->object_type == tm_type_pinpropfam) {
        // The pin will have a single stub segment, which is below the two that earn a pin its dot.
        kv_set_vertex_dotted(f, e, false, status);
        make_stub_net(f, e);
      }
    }
  }
  delete_children(f, g);
  delete_children(f, pf);
  delete_children(f, net_id);
}

void kv_del_seg_incl_pin_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 pin_id, bool* net_ok,
                                STATUS_T* st) {
  const char* p = " KV_DEL_SEG_INCL_PIN_IN_NET";
  *net_ok = false;
  if (!in_range(f, net_id)) {
    tm_debug("%s : net_id invalid : %12d\n", p, net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (at(f, net_id)->object_type != tm_type_net) {
    tm_debug("%s : net_id type : %12d\n", p, at(f, net_id)->object_type);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (!in_range(f, pin_id)) {
    tm_debug("%s : pinpropfam_id invalid : %12d\n", p, pin_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (at(f, pin_id)->object_type != tm_type_pinpropfam) {
    tm_debug("%s : pinpropfam_id type : %12d\n", p, at(f, pin_id)->object_type);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (deleted(f, pin_id)) {
    tm_debug("%s : DELETED : pinpropfam_id : %12d\n", p, pin_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    // Segments at the pin are deleted, and a single live segment elsewhere is enough to keep the
    // net. In that case the pin's net field, the dots and the boxes stay as they were.
    if (seg(f, c)->vertex1 == pin_id || seg(f, c)->vertex2 == pin_id)
      mark_deleted(f, c);
    else
      *net_ok = true;
  }
  // With no segment left the whole net goes, and kv_delete_net gives the pin a stub net of its
  // own.
  if (!*net_ok) kv_delete_net(f, net_id);
  st->all = tm_operation_ok;
}

// Removes the live segments of the net whose two ends are live and selected
// (a zero-length stub at a pin stays) and splits what is left into one net
// per group of touching segments, with the segment marks and iterators.
// Answers whether a segment was removed.
bool kv_disconnect_segments_in_net(tm_file_index_t f, INTEGER16 net_id) {
  const INTEGER16 g = kv_net_graphics_id(f, net_id);
  auto selected = [&](INTEGER16 e) {
    // An end that is invalid or deleted counts as not selected, so its segment is not removed on
    // its account.
    bool s = false;
    if (in_range(f, e) && !deleted(f, e)) tm_inq_object_selected(f, e, &s, status);
    return s;
  };
  bool changed = false;
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    auto* s = seg(f, c);
    if (deleted(f, c)) {
      tm_set_object_picked(f, c, true, status);
      tm_set_object_temporary(f, c, true, status);
      continue;
    }
    // In the grouping below, picked means that a segment has been dealt with and temporary that it
    // belongs to the group being gathered. Live segments start with both marks clear.
    tm_set_object_picked(f, c, false, status);
    tm_set_object_temporary(f, c, false, status);
    if (selected(s->vertex1) && selected(s->vertex2)) {
      const tm_pointreal_t p1 = kv_end_position(f, s->vertex1);
      const tm_pointreal_t p2 = kv_end_position(f, s->vertex2);
      const bool pin = at(f, s->vertex1)->object_type == tm_type_pinpropfam ||
                       at(f, s->vertex2)->object_type == tm_type_pinpropfam;
      // A stub is what ties an otherwise unwired pin to its net, so it is kept even when both of
      // its ends are selected. A segment between two vertices at one position has no such
      // protection.
      if (!(pin && p1.x == p2.x && p1.y == p2.y)) {
        mark_deleted(f, c);
        changed = true;
      }
    }
    for (INTEGER16 e : {s->vertex1, s->vertex2})
      if (in_range(f, e)) tm_set_object_picked(f, e, false, status);
  }
  if (!changed) return false;

  // Splitting: each group of touching segments but the last moves into a
  // net of its own.
  int groups = 0;
  INTEGER16 start = 0;
  kv_inq_first_segment_nopicked_id(f, net_id, &start, status);
  while (start > 0) {
    // Only the temporary marks are reset for the new group. The picked marks stay, so segments of
    // earlier groups are not used as a start again.
    kv_set_segment_notempo(f, net_id, status);
    tm_set_object_temporary(f, start, true, status);
    // Spreads from the start segment until no reached segment is waiting. If 11 touches 12 and 12
    // touches 13, then 11 marks 12, 12 marks 13, and the group is complete after 13. Each segment
    // is picked once its neighbours are marked, and the inquiry for the next one has to pass over
    // picked segments for the loop to end.
    for (INTEGER16 cur = start; cur > 0;) {
      INTEGER16 s = 0;
      kv_inq_first_segment_notempo_id(f, start, &s, status);
      for (; s > 0; kv_inq_next_segment_notempo_id(f, &s, status))
        if (kv_segment_connected(f, cur, s)) tm_set_object_temporary(f, s, true, status);
      tm_set_object_picked(f, cur, true, status);
      kv_inq_first_segment_tempo_id(f, start, &cur, status);
    }
    ++groups;
    INTEGER16 next = start;
    kv_inq_next_segment_nopicked_id(f, &next, status);
    // No unpicked segment is left, so the group just gathered is the last one and stays in net_id.
    // Three groups therefore give two new nets, and the old net keeps its id.
    if (next == 0) break;
    INTEGER16 n = 0;
    kv_create_new_net(f, &n, status);
    // Only the segments marked temporary go to the new net, so the marks must still describe
    // exactly this group. The start of the next group was looked up before the lists change.
    kv_copy_segment_tempo(f, net_id, n, status);
    kv_set_segment_nopicked_notempo(f, n, status);
    kv_compute_set_new_net_bounds(f, n, status);
    kv_update_net_vertex_dotted(f, n, status);
    start = next;
  }
  // The removal took the last live segment, so the net is deleted as a whole. kv_delete_net then
  // looks after the vertices and gives the pins their stub nets.
  if (groups == 0) {
    kv_delete_net(f, net_id);
    return true;
  }
  // The ends of the removed segments that no live segment of the net uses
  // any more: a pin gets a stub net, a vertex is deleted.
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (deleted(f, c)) continue;
    for (INTEGER16 e : {seg(f, c)->vertex1, seg(f, c)->vertex2})
      if (in_range(f, e) && !deleted(f, e)) tm_set_object_picked(f, e, true, status);
  }
  for (INTEGER16 c = at(f, g)->child1; c > 0; c = at(f, c)->following) {
    if (!deleted(f, c)) continue;
    for (INTEGER16 e : {seg(f, c)->vertex1, seg(f, c)->vertex2}) {
      // Ends that went to a new net along with their group no longer name net_id and are passed
      // over, so only ends left behind in the old net are cleaned up.
      if (!in_range(f, e) || deleted(f, e) || end_net(at(f, e)) != net_id) continue;
      bool picked = false;
      tm_inq_object_picked(f, e, &picked, status);
      if (picked) continue;
      if (at(f, e)->object_type == tm_type_pinpropfam) {
        kv_set_vertex_dotted(f, e, false, status);
        // The pin is marked as handled before it gets its stub net, since several removed segments
        // may end at it.
        tm_set_object_picked(f, e, true, status);
        make_stub_net(f, e);
      } else {
        mark_deleted(f, e);
      }
    }
  }
  // The box and the dots are computed only after the unused ends are gone, and the marks used for
  // grouping are cleared last.
  kv_compute_set_new_net_bounds(f, net_id, status);
  kv_update_net_vertex_dotted(f, net_id, status);
  kv_set_seg_vert_nopicked_notempo(f, net_id, status);
  return true;
}

// procedure "kv_select_ends_at" (DODIRectbin kv_select_ends_at x y): selects
// every live vertex and pin connection of the EDIT sheet at the point, as a
// picked selection would; the wiring tests use it to prepare DISConnect.
void kv_select_ends_at(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg != 2) {
    tm_interp_show("# !! kv_select_ends_at : x y ? ");
    return;
  }
  tm_string_record_t wx = {}, wy = {};
  for (int i = 1; i < args[0].len; ++i) wx.char_[wx.len++] = args[0].char_[i];
  for (int i = 0; i < args[1].len / 2; ++i) wy.char_[wy.len++] = args[1].char_[i];
  tm_pointreal_t raw = {0, 0}, p = {0, 0};
  bool e1 = false, e2 = false;
  tm_string_to_real(&wx, &raw.x, &e1);
  tm_string_to_real(&wy, &raw.y, &e2);
  // Both numbers must convert, otherwise nothing is selected and the usage line is shown.
  if (e1 || e2) {
    tm_interp_show("# !! kv_select_ends_at : x y ? ");
    return;
  }
  // The point is rounded to the snap first, because the positions of the ends are compared with it
  // exactly.
  tm_round_snap(raw, &p);
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const INTEGER16 n_max = id_max(f);
  int n = 0;
  for (INTEGER16 id = 1; id >= 1 && id <= n_max; ++id) {
    gene* g = at(f, id);
    if (tm_gene_deleted(g) || !is_end(g)) continue;
    const tm_pointreal_t q = kv_end_position(f, id);
    if (q.x != p.x || q.y != p.y) continue;
    // Several ends may share the point, such as a pin and the vertex of its stub net, and each of
    // them is selected and counted. Ends that were selected before are counted as well.
    tm_set_object_selected(f, id, true, status);
    ++n;
  }
  char line[80];
  snprintf(line, sizeof line, "# selected ends : %d ", n);
  tm_interp_show(line);
}
