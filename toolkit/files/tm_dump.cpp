// The object list dump: every object of a slot with its links, type,
// geometry and typed fields, written to list_obj_file in the slot's directory.
#include <cstdio>
#include <string>

#include "tm_files.h"
#include "tm_strings.h"
#include "tm_lookup.h"
#include "tm_output.h"

// Writes a readable list of the objects in one open slot. tm_object_list checks the slot, opens
// the output, prints the common header of each object id from 1 to the highest, and leaves the
// typed fields to list_typed. The stream is kept in tm_lsto while the list is being made, so a
// listing that was cut short can be discarded by the next call. Commit is the last step and puts
// the finished list in place.
FILE* tm_lsto = nullptr;

namespace {

char tf(bool b) {
  return b ? 'T' : 'F';
}

// Views the common header as the full record of its type. No check is made, so callers pick REC
// from object_type first.
template <typename REC>
const REC* as(const tm_object_gene_rec_t* g) {
  return reinterpret_cast<const REC*>(g);
}

// Origin plus a relative point, in 32-bit arithmetic that wraps around as the
// listing always has (a corrupt file may hold any values).
INTEGER32 plus(INTEGER32 a, INTEGER32 b) {
  // Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic: 2147483647
  // plus 1 is printed as -2147483648.
  return static_cast<INTEGER32>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void pt_line(FILE* f, const char* label, INTEGER32 x, INTEGER32 y) {
  fprintf(f, "%s%10d%10d\n", label, x, y);
}

// Prints the fields that belong to the object's type, after the caller has printed the common
// ones. Points of arcs, lines, polylines and rectangles are stored relative to the origin and
// printed as absolute: origin (100, 200) with pt2 (-30, 50) prints 70 and 250.
void list_typed(FILE* f, const tm_object_gene_rec_t* g) {
  const tm_pointreal_t o = g->origin;
  switch (g->object_type) {
    case tm_type_instance: {
      const auto* r = as<tm_object_instance_rec_t>(g);
      fprintf(f, " component       = %d\n", r->symbol);
      fprintf(f, " n0_version      = %d\n", r->n0_version);
      fprintf(f, " previous_inst   = %d\n", r->previous_inst);
      fprintf(f, " following_inst  = %d\n", r->following_inst);
      fprintf(f, " rotate          = %d\n", r->rotate);
      fprintf(f, " fliph           = %c\n", tf(r->fliph));
      break;
    }
    case tm_type_symbol: {
      const auto* r = as<tm_object_symbol_rec_t>(g);
      // The check comes before the length is used as a printf precision. A negative precision
      // counts as none at all, and printf would then read on until a zero byte.
      tm_check_string(&r->path);
      fprintf(f, " instance       = %d\n", r->instance);
      fprintf(f, " path  = \"%.*s\"\n", r->path.len, r->path.char_);
      break;
    }
    case tm_type_pinpropfam: {
      const auto* r = as<tm_object_pinpropfam_rec_t>(g);
      fprintf(f, " net           = %d\n", r->net);
      fprintf(f, " pin_start     = %d\n", r->pin_start);
      fprintf(f, " pin_end       = %d\n", r->pin_end);
      fprintf(f, " pin_net_start = %d\n", r->pin_net_start);
      fprintf(f, " dotted        = %s\n", truefalse(r->dotted));
      break;
    }
    case tm_type_net: {
      const auto* r = as<tm_object_net_rec_t>(g);
      fprintf(f, " net_index   = %d\n", r->net_index);
      // The probe label is memory only: 1 says there is one, never where.
      fprintf(f, " ptrto_probe = %d\n", r->ptrto_probe != nullptr ? 1 : 0);
      fprintf(f, " is_bus      = %6s\n", r->is_bus ? "TRUE" : "FALSE");
      fprintf(f, " bus_start   = %d\n", r->bus_start);
      fprintf(f, " bus_end     = %d\n", r->bus_end);
      break;
    }
    case tm_type_segment: {
      const auto* r = as<tm_object_segment_rec_t>(g);
      fprintf(f, " vertex1        = %d\n", r->vertex1);
      fprintf(f, " vertex2        = %d\n", r->vertex2);
      fprintf(f, " line_style     = %d\n", r->line_style);
      fprintf(f, " line_color     = %d\n", r->line_color);
      fprintf(f, " line_width     = %d\n", r->line_width);
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      break;
    }
    case tm_type_tag: {
      const auto* r = as<tm_object_tag_rec_t>(g);
      // Both texts are checked before either is printed. The precision in the format is needed
      // because a name or value that fills its capacity has no terminator.
      tm_check_name(&r->name);
      tm_check_value(&r->nvalue);
      fprintf(f, " name  : \"%.*s\"\n", r->name.len, r->name.char_);
      fprintf(f, " value : \"%.*s\"\n", r->nvalue.len, r->nvalue.char_);
      break;
    }
    case tm_type_vertex_2d: {
      const auto* r = as<tm_object_vertex_rec_t>(g);
      fprintf(f, " net        = %d\n", r->net);
      fprintf(f, " dotted     = %s\n", truefalse(r->dotted));
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      break;
    }
    case tm_type_arc3p_2d: {
      const auto* r = as<tm_object_arc_rec_t>(g);
      fprintf(f, " border_style   = %d\n", r->border_style);
      fprintf(f, " border_color   = %d\n", r->border_color);
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      pt_line(f, " pt2 (x,y )     = ", plus(o.x, r->pt2.x), plus(o.y, r->pt2.y));
      pt_line(f, " pt3 (x,y )     = ", plus(o.x, r->pt3.x), plus(o.y, r->pt3.y));
      // The centre is printed as stored, without the origin added, unlike pt2 and pt3 above.
      fprintf(f, " center     = %2d   %2d\n", r->center.x, r->center.y);
      fprintf(f, " radius     = %2d\n", r->rad);
      fprintf(f, " angle1     = %2d\n", r->angle1);
      fprintf(f, " angle2     = %2d\n", r->angle2);
      break;
    }
    case tm_type_circle_2d: {
      const auto* r = as<tm_object_circle_rec_t>(g);
      fprintf(f, " border_style   = %d\n", r->border_style);
      fprintf(f, " border_color   = %d\n", r->border_color);
      fprintf(f, " fill_color     = %d\n", r->fill_color);
      pt_line(f, " center (x,y )  = ", o.x, o.y);
      fprintf(f, " rad            = %10d\n", r->rad);
      break;
    }
    case tm_type_grid_2d: {
      const auto* r = as<tm_object_grid_rec_t>(g);
      pt_line(f, " origin (x,y )  = ", o.x, o.y);
      // Printed as stored too: the opposite corner does not get the origin added.
      pt_line(f, " oposite (x,y )  = ", r->opposite_pt.x, r->opposite_pt.y);
      fprintf(f, " step_point      = %10d\n", r->step_point);
      fprintf(f, " step_pin        = %10d\n", r->step_pin);
      fprintf(f, " grid_on         = %s\n", truefalse(r->grid_on));
      fprintf(f, " snap_on         = %s\n", truefalse(r->snap_on));
      break;
    }
    case tm_type_line_2d: {
      const auto* r = as<tm_object_line_rec_t>(g);
      fprintf(f, " line_style     = %d\n", r->line_style);
      fprintf(f, " line_color     = %d\n", r->line_color);
      fprintf(f, " line_width     = %d\n", r->line_width);
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      pt_line(f, " pt2 (x,y )     = ", plus(o.x, r->pt2.x), plus(o.y, r->pt2.y));
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      // Two record types share this case and differ in the size of their point array, so every
      // field must be taken through the view that fits the type.
      const bool five = g->object_type == tm_type_polyline5_2d;
      // Both views are made, but only the one chosen by five is read through. Reading through the
      // other could use wrong offsets, since the arrays differ in length.
      const auto* r5 = as<tm_object_polyline5_rec_t>(g);
      const auto* r16 = as<tm_object_polyline_rec_t>(g);
      const INTEGER16 n = five ? r5->n_points : r16->n_points;
      const tm_pointreal_t* pts = five ? r5->points : r16->points;
      // The limit of the array itself, needed because n comes from the file unchecked. With five
      // points and a count of 40, the loop below stops after points[5].
      const int cap = five ? 5 : 16;
      fprintf(f, " line_style     = %d\n", five ? r5->line_style : r16->line_style);
      fprintf(f, " line_color     = %d\n", five ? r5->line_color : r16->line_color);
      fprintf(f, " n_points       = %d\n", n);
      // The origin is printed as the first point and points[0] is not shown. The loop below starts
      // at 2 and uses index k - 1, so a count of 3 prints pts[1] and pts[2].
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      // Never past the array, whatever the count says.
      for (int k = 2; k <= n && k <= cap; ++k)
        fprintf(f, " points[%d](x,y )  = %10d%10d\n", k, plus(o.x, pts[k - 1].x),
                plus(o.y, pts[k - 1].y));
      break;
    }
    case tm_type_rectangle_2d: {
      const auto* r = as<tm_object_rectangle_rec_t>(g);
      fprintf(f, " line_style     = %d\n", r->line_style);
      fprintf(f, " line_color     = %d\n", r->line_color);
      pt_line(f, " pt1 (x,y )     = ", o.x, o.y);
      pt_line(f, " pt2 (x,y )     = ", plus(o.x, r->pt2.x), plus(o.y, r->pt2.y));
      fprintf(f, " filled         = %c\n", tf(r->filled));
      fprintf(f, " fill_color     = %d\n", r->fill_color);
      break;
    }
    case tm_type_property_2d: {
      const auto* r = as<tm_object_property_rec_t>(g);
      tm_check_name(&r->name);
      tm_check_value(&r->nvalue);
      fprintf(f, " name  : \"%.*s\"\n", r->name.len, r->name.char_);
      fprintf(f, " value : \"%.*s\"\n", r->nvalue.len, r->nvalue.char_);
      fprintf(f, " fixed          = %c\n", tf(r->fixed));
      fprintf(f, " visible        = %c\n", tf(r->visible));
      fprintf(f, " rotate         = %d\n", r->rotate);
      fprintf(f, " height         = %d\n", r->height);
      fprintf(f, " line_color     = %d\n", r->line_color);
      pt_line(f, " origin (x,y )  = ", o.x, o.y);
      break;
    }
    // Types without fields of their own print nothing more; the common lines are already in the
    // list.
    default:
      break;
  }
}

}  // namespace

// Makes the list for one slot, numbered from 1. A list that cannot be opened or written does not
// change st: it is reported on stdout and counted in num_errors, so a caller that looks only at st
// will not notice it.
void tm_object_list(tm_file_index_t file_index, STATUS_T* st) {
  st->all = tm_operation_ok;
  // Slot 0 names no slot record: refused like a slot not taken.
  if (!tm_vext.init_done || file_index < 1 || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  // Slot 1 is filear[0]. This line relies on tm_set_status not coming back after the refusal
  // above, since file_index could otherwise be 0 or past the open slots.
  const tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  // The length is brought into 0..tm_string_max_len before the characters are copied, so a damaged
  // record cannot make the copy run past that limit. A length of -1 gives an empty directory, and
  // the path becomes "/list_obj_file".
  std::string path(slot.dirname.char_,
                   static_cast<size_t>(slot.dirname.len < 0                   ? 0
                                       : slot.dirname.len > tm_string_max_len ? tm_string_max_len
                                                                              : slot.dirname.len));
  path += "/list_obj_file";
  // The dump takes the place of the previous one only once whole, never
  // through a symbolic link: a stop part way (a damaged object, a signal)
  // leaves the previous list as it was.
  std::string why;
  // A stream left here comes from a call that stopped between begin and commit. It has to be
  // discarded before tm_lsto is overwritten, or the only pointer to it would be lost.
  if (tm_lsto != nullptr) toolkit::output::discard(tm_lsto);  // a listing that never ended
  tm_lsto = toolkit::output::begin(path, &why);
  if (tm_lsto == nullptr) {
    printf("?? tm_object_list : impossible to open:'%s' (for W)\n", path.c_str());
    // A symbolic link gets its own message, which tells the user what to change; other failures
    // show the reason given by begin.
    if (toolkit::output::is_symlink(path))
      printf("?? \"%s\" is a symbolic link : the object list is not written through it \n",
             path.c_str());
    else
      printf("?? \"%s\" : %s \n", path.c_str(), why.c_str());
    // A dump that cannot be written is told and counted; the session, with
    // its unsaved edits, goes on.
    tm_count_add(&tm_vext.num_errors);
    return;
  }
  FILE* f = tm_lsto;
  fprintf(f, "!!!! @@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n");
  fprintf(f, "     ###########  list obj    #### \n");
  fprintf(f, " list the structure of file and objects \n");
  fprintf(f, "        file     obj_id     father   previous  following     child1\n");
  // Starts at 0, so a slot without objects gives a list with only the heading and the closing
  // lines.
  INTEGER16 highest = 0;
  tm_file_inq_max_object_id(file_index, &highest, st);
  // Goes through ids in order, not through the father and child links, so objects that no link
  // reaches are listed as well.
  for (INTEGER16 k = 1; k <= highest; ++k) {
    tm_object_gene_rec_t* g;
    // g is used at once without a null test, so the lookup must either set it or not come back.
    tm_object_id_ptr(file_index, k, &g, st);
    fprintf(f, "\n*********************\n");
    fprintf(f, "%11d%11d%11d%11d%11d%11d\n", file_index, k, g->father, g->previous, g->following,
            g->child1);
    const INTEGER16 type = g->object_type;
    const char* name = tm_type_name(type);
    // status is a set of bits, so only the deleted bit is tested. Deleted objects are listed in
    // full and marked, which keeps the ids in the list without gaps.
    if (g->status & tm_status_deleted)
      fprintf(f, "   : object_type : %15s   : !!! deleted  \n", name);
    else
      fprintf(f, "   : object_type : %15s\n", name);
    fprintf(f, "    bounds    = %d  %d  %d  %d  \n", g->bounds.xmin, g->bounds.ymin, g->bounds.xmax,
            g->bounds.ymax);
    fprintf(f, " origin.x : %d\n", g->origin.x);
    fprintf(f, " origin.y : %d\n", g->origin.y);
    // Tested only after the common lines are printed and before list_typed. If the status does not
    // come back, the list is never committed, and the stream stays in tm_lsto for the next call to
    // discard.
    if (type < 1 || type > tm_max_object_type) tm_set_status(tm_code_object_type_invalid, st);
    list_typed(f, g);
  }
  fprintf(f, " !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
  fprintf(f, " !!!!   tm_object_list  : ok \n");
  // A full disk or another write failure keeps the previous list: it is
  // told, naming the file, and counted, never passed over as a whole list.
  const bool written = toolkit::output::commit(f, &why);
  // Cleared whether or not the commit worked, because the stream has been handed over. Leaving it
  // set would make the next call discard a stream that is already finished.
  tm_lsto = nullptr;
  if (!written) {
    printf("?? tm_object_list : impossible to write:'%s' : %s \n", path.c_str(), why.c_str());
    fflush(stdout);
    tm_debug("!!! ( tm_object_list ) impossible to write : \"%s\" \n", path.c_str());
    tm_count_add(&tm_vext.num_errors);
  }
}
