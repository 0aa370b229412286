// Design database files: the record codec of the data file, the versions and
// link files, and the file slots (open, reopen, close with save, the save's
// target slot, bounds and the toolkit's last step).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tm_files.h"
#include "tm_mod0.h"

namespace {

// ---- Byte-level writing and reading ----

void put_be(FILE* f, uint32_t v, int width) {
  // Most significant byte first, whatever the order of the machine: 0x1234 with width 2 is written
  // as 12 34.
  for (int i = width - 1; i >= 0; --i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

// The opposite order, least significant byte first. It serves the few fields that the format
// stores this way: pin_start, the arc's border_style and the raw kind of printvar.
void put_le(FILE* f, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

// Goes through the unsigned type, so -1 is written as the byte 0xff.
void put8(FILE* f, int8_t v) {
  putc_unlocked(static_cast<uint8_t>(v), f);
}
void put8(FILE* f, bool v) {
  putc_unlocked(v ? 1 : 0, f);
}
// The cast to the unsigned type of the same width keeps the bit pattern: -2 becomes ff fe, and
// get16 turns it back.
void put16(FILE* f, INTEGER16 v) {
  put_be(f, static_cast<uint16_t>(v), 2);
}
void put32(FILE* f, INTEGER32 v) {
  put_be(f, static_cast<uint32_t>(v), 4);
}

// Ends the reading of a broken data file. It is declared not to return, which rests on
// tm_set_status not coming back for this code.
[[noreturn]] void bad_file(const char* what, long value) {
  tm_debug(" ## error in open file : %s : %ld\n", what, value);
  tm_set_status(tm_code_file_open_invalid, status);
}

// Collects the bytes from the highest down: 12 34 gives first 0x12 and then 0x1234. Each byte is
// tested for the end of the file, so a truncated number takes the fatal path and is not returned
// in part.
uint32_t get_be(FILE* f, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int c = getc_unlocked(f);
    if (c == EOF) bad_file("unexpected end of file", ftell(f));
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  return v;
}

// The counterpart of put_le: byte i is moved up by 8 * i bits.
uint32_t get_le(FILE* f, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int c = getc_unlocked(f);
    if (c == EOF) bad_file("unexpected end of file", ftell(f));
    v |= static_cast<uint32_t>(c) << (8 * i);
  }
  return v;
}

int8_t get8(FILE* f) {
  return static_cast<int8_t>(get_be(f, 1));
}
// Any byte other than 0 counts as true; written again, it becomes 1.
bool getbool(FILE* f) {
  return get_be(f, 1) != 0;
}
// The cast back to the signed type restores negative values, so ff ff is read as -1.
INTEGER16 get16(FILE* f) {
  return static_cast<INTEGER16>(get_be(f, 2));
}
INTEGER32 get32(FILE* f) {
  return static_cast<INTEGER32>(get_be(f, 4));
}

void put_point(FILE* f, const tm_pointreal_t& p) {
  put32(f, p.x);
  put32(f, p.y);
}
// Two separate statements, because x stands before y in the file and the reads must happen in that
// order.
tm_pointreal_t get_point(FILE* f) {
  tm_pointreal_t p;
  p.x = get32(f);
  p.y = get32(f);
  return p;
}

// The length is forced into 0..cap before it is written, so the count in the file agrees with the
// characters after it. A name with length 70 is written as 64 and 64 characters, without
// terminator or padding.
void put_text(FILE* f, INTEGER32 len, const char* chars, int cap) {
  if (len < 0) len = 0;
  if (len > cap) len = cap;
  put32(f, len);
  fwrite(chars, 1, static_cast<size_t>(len), f);
}

// Reads a text into a record of capacity `cap`; a length outside 0..cap, or
// characters missing at the end of the file, take the fatal path.
void get_text(FILE* f, INTEGER32* len, char* chars, int cap, int room) {
  const INTEGER32 n = get32(f);
  // The count comes from the file and is tested before anything is read into chars, so it cannot
  // run past the record.
  if (n < 0 || n > cap) {
    tm_debug(" ## error in open file : text length %d outside 0..%d\n", n, cap);
    tm_set_status(tm_code_file_open_invalid, status);
  }
  if (n > 0 && fread(chars, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n))
    bad_file("unexpected end of file", ftell(f));
  // Names and values are read with room equal to cap, so a text that fills its record gets no
  // terminator and must be used by its length. For strings room is passed apart from cap, to leave
  // space for one.
  if (n < room) chars[n] = '\0';
  *len = n;
}

// The common part is 40 bytes in a fixed order: eight 16-bit fields, the origin and the four
// bounds. read_gene must take them in the same order, or every later field is shifted.
void write_gene(FILE* f, const tm_object_gene_rec_t& g) {
  put16(f, g.object_id);
  put16(f, g.father);
  put16(f, g.previous);
  put16(f, g.following);
  put16(f, g.child1);
  put16(f, g.id_tmp);
  put16(f, g.object_type);
  put16(f, g.status);
  put_point(f, g.origin);
  put32(f, g.bounds.xmin);
  put32(f, g.bounds.ymin);
  put32(f, g.bounds.xmax);
  put32(f, g.bounds.ymax);
}

// Reads what write_gene wrote and checks nothing. The type is checked in readOneObject and the ids
// in check_loaded_ids, once the number of objects is known.
void read_gene(FILE* f, tm_object_gene_rec_t* g) {
  g->object_id = get16(f);
  g->father = get16(f);
  g->previous = get16(f);
  g->following = get16(f);
  g->child1 = get16(f);
  g->id_tmp = get16(f);
  g->object_type = get16(f);
  g->status = get16(f);
  g->origin = get_point(f);
  g->bounds.xmin = get32(f);
  g->bounds.ymin = get32(f);
  g->bounds.xmax = get32(f);
  g->bounds.ymax = get32(f);
}

// The header stands first in the file and has a fixed length; its object_id_max tells the reader
// how many objects follow.
void write_header(FILE* f, const tm_file_gene_recf_t& h) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof h.software_revision);
  // The revision is a floating point number. Its bits are copied to an integer, so it can be
  // written in a fixed byte order and comes back exactly the same.
  memcpy(&bits, &h.software_revision, sizeof bits);
  put_be(f, bits, 4);
  put16(f, h.day);
  put16(f, h.month);
  put16(f, h.year);
  put16(f, h.hour);
  put16(f, h.minute);
  put16(f, h.object_id_max);
  put16(f, h.primary_object);
  put16(f, h.page_obj_id);
  put16(f, h.grid_obj_id);
  put16(f, h.check_data_done);
  put16(f, h.num_errors);
  put32(f, h.dot_width);
  put8(f, h.displayed);
  put32(f, 0);  // the in-memory index reference: never written
  put8(f, h.reserved);
  put16(f, h.fin);
}

// Takes the fields in the order of write_header. The values are not judged here;
// tm_file_load_stream tests revision, count and end mark.
void read_header(FILE* f, tm_file_gene_recf_t* h) {
  const uint32_t bits = get_be(f, 4);
  memcpy(&h->software_revision, &bits, sizeof bits);
  h->day = get16(f);
  h->month = get16(f);
  h->year = get16(f);
  h->hour = get16(f);
  h->minute = get16(f);
  h->object_id_max = get16(f);
  h->primary_object = get16(f);
  h->page_obj_id = get16(f);
  h->grid_obj_id = get16(f);
  h->check_data_done = get16(f);
  h->num_errors = get16(f);
  h->dot_width = get32(f);
  h->displayed = get8(f);
  (void)get32(f);  // the writer's index reference carries nothing
  // The index belongs to the memory of one process; tm_file_load_stream reserves a new one when it
  // knows the number of objects.
  h->ptr_to_ar_objindex = nullptr;
  h->reserved = get8(f);
  h->fin = get16(f);
}

// An unchecked cast: the type number passed along with the record has to match its real type.
template <typename REC>
const REC& as(const void* p) {
  return *static_cast<const REC*>(p);
}

// The fields of an object after its common header, by type.
void write_object(FILE* f, const tm_object_gene_rec_t* g, int type) {
  // The writer puts out the common header itself. read_object does not read it, because the reader
  // needs the type from that header before it can choose a record.
  write_gene(f, *g);
  switch (type) {
    case tm_type_instance: {
      const auto& r = as<tm_object_instance_rec_t>(g);
      put8(f, r.rotate);
      put8(f, r.fliph);
      put16(f, r.symbol);
      put16(f, r.n0_version);
      put16(f, r.previous_inst);
      put16(f, r.following_inst);
      put16(f, r.fin);
      break;
    }
    case tm_type_symbol: {
      const auto& r = as<tm_object_symbol_rec_t>(g);
      put16(f, r.instance);
      // Only the used characters are written, so symbols, like tags and properties, differ in
      // length and a file can only be read from the front.
      put_text(f, r.path.len, r.path.char_, tm_string_max_len);
      put16(f, r.fin);
      break;
    }
    case tm_type_pinpropfam: {
      const auto& r = as<tm_object_pinpropfam_rec_t>(g);
      put8(f, r.dotted);
      put8(f, r.reserved);
      put16(f, r.net);
      // The start is stored low byte first while the end after it is stored high byte first.
      // read_object has the same exception, and the two must be changed together.
      put_le(f, static_cast<uint16_t>(r.pin_start), 2);
      put16(f, r.pin_end);
      put16(f, r.pin_net_start);
      put16(f, r.fin);
      break;
    }
    case tm_type_net: {
      // A net has no end mark in the file, and its probe pointer is not written either; the reader
      // fills in both.
      const auto& r = as<tm_object_net_rec_t>(g);
      put32(f, r.net_index);
      put8(f, r.is_bus);
      put8(f, r.reserved);
      put16(f, r.bus_start);
      put16(f, r.bus_end);
      break;
    }
    case tm_type_segment: {
      const auto& r = as<tm_object_segment_rec_t>(g);
      put16(f, r.reserved);
      put8(f, r.line_color);
      put8(f, r.line_width);
      put16(f, r.vertex1);
      put16(f, r.vertex2);
      put16(f, r.line_style);
      put16(f, r.fin);
      break;
    }
    case tm_type_tag: {
      const auto& r = as<tm_object_tag_rec_t>(g);
      put_text(f, r.name.len, r.name.char_, tm_name_capacity);
      put_text(f, r.nvalue.len, r.nvalue.char_, tm_value_capacity);
      put16(f, r.reserved);
      put16(f, r.fin);
      break;
    }
    case tm_type_vertex_2d: {
      const auto& r = as<tm_object_vertex_rec_t>(g);
      put8(f, r.dotted);
      put8(f, r.reserved);
      put16(f, r.net);
      put16(f, r.fin);
      break;
    }
    case tm_type_arc3p_2d: {
      const auto& r = as<tm_object_arc_rec_t>(g);
      put_point(f, r.pt2);
      put_point(f, r.pt3);
      put_point(f, r.center);
      put32(f, r.rad);
      put32(f, r.angle1);
      put32(f, r.angle2);
      put8(f, r.border_color);
      // The second field in low-byte-first order; the circle's border_style, in contrast, is
      // written the usual way.
      put_le(f, static_cast<uint16_t>(r.border_style), 2);
      put8(f, r.c_reserved);
      put16(f, r.i_reserved);
      put16(f, r.fin);
      break;
    }
    case tm_type_circle_2d: {
      const auto& r = as<tm_object_circle_rec_t>(g);
      put8(f, r.reserved);
      put8(f, r.border_color);
      put8(f, r.filled);
      put8(f, r.fill_color);
      put32(f, r.rad);
      put16(f, r.border_style);
      put16(f, r.fin);
      break;
    }
    case tm_type_grid_2d: {
      const auto& r = as<tm_object_grid_rec_t>(g);
      put_point(f, r.opposite_pt);
      put32(f, r.step_point);
      put32(f, r.step_pin);
      put8(f, r.grid_on);
      put8(f, r.snap_on);
      put16(f, r.fin);
      break;
    }
    case tm_type_line_2d: {
      const auto& r = as<tm_object_line_rec_t>(g);
      put16(f, r.reserved);
      put8(f, r.line_color);
      put8(f, r.line_width);
      put_point(f, r.pt2);
      put16(f, r.line_style);
      put16(f, r.fin);
      break;
    }
    case tm_type_polyline5_2d: {
      const auto& r = as<tm_object_polyline5_rec_t>(g);
      put16(f, r.line_style);
      put16(f, r.n_points);
      // The whole array is written whatever n_points says, which keeps the record's length fixed.
      // The unused points carry no meaning.
      for (const tm_pointreal_t& p : r.points) put_point(f, p);
      put8(f, r.line_color);
      put8(f, r.reserved);
      put16(f, r.fin);
      break;
    }
    case tm_type_polyline_2d: {
      const auto& r = as<tm_object_polyline_rec_t>(g);
      put16(f, r.line_style);
      put16(f, r.n_points);
      for (const tm_pointreal_t& p : r.points) put_point(f, p);
      put8(f, r.line_color);
      put8(f, r.reserved);
      put16(f, r.fin);
      break;
    }
    case tm_type_rectangle_2d: {
      const auto& r = as<tm_object_rectangle_rec_t>(g);
      put8(f, r.reserved);
      put8(f, r.line_color);
      put8(f, r.filled);
      put8(f, r.fill_color);
      put_point(f, r.pt2);
      put16(f, r.line_style);
      put16(f, r.fin);
      break;
    }
    case tm_type_property_2d: {
      const auto& r = as<tm_object_property_rec_t>(g);
      put8(f, r.fixed);
      put8(f, r.visible);
      put8(f, r.line_color);
      put8(f, r.rotate);
      put_text(f, r.name.len, r.name.char_, tm_name_capacity);
      put_text(f, r.nvalue.len, r.nvalue.char_, tm_value_capacity);
      put32(f, r.height);
      put16(f, r.reserved);
      put16(f, r.fin);
      break;
    }
    default:
      // The types without fields of their own share the plain record.
      put16(f, reinterpret_cast<const tm_object_main_rec_t*>(g)->fin);
      break;
  }
}

// The writable twin of as(), with the same condition on the type.
template <typename REC>
REC& as_mut(void* p) {
  return *static_cast<REC*>(p);
}

// The common header is already in g when this runs. Each case must name the same fields in the
// same order and width as its case in write_object, since the file holds no field marks that could
// reveal a difference.
void read_object(FILE* f, tm_object_gene_rec_t* g, int type) {
  switch (type) {
    case tm_type_instance: {
      auto& r = as_mut<tm_object_instance_rec_t>(g);
      r.rotate = get8(f);
      r.fliph = getbool(f);
      r.symbol = get16(f);
      r.n0_version = get16(f);
      r.previous_inst = get16(f);
      r.following_inst = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_symbol: {
      auto& r = as_mut<tm_object_symbol_rec_t>(g);
      r.instance = get16(f);
      // The longest text and the size of the array are passed separately, so that the path is
      // terminated after its last character.
      get_text(f, &r.path.len, r.path.char_, tm_string_max_len, tm_string_capacity);
      r.fin = get16(f);
      break;
    }
    case tm_type_pinpropfam: {
      auto& r = as_mut<tm_object_pinpropfam_rec_t>(g);
      r.dotted = getbool(f);
      r.reserved = getbool(f);
      r.net = get16(f);
      r.pin_start = static_cast<INTEGER16>(get_le(f, 2));
      r.pin_end = get16(f);
      r.pin_net_start = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_net: {
      auto& r = as_mut<tm_object_net_rec_t>(g);
      r.net_index = get32(f);
      // The pointer means something only while the program runs, so a loaded net starts without a
      // probe.
      r.ptrto_probe = nullptr;
      r.is_bus = getbool(f);
      r.reserved = getbool(f);
      r.bus_start = get16(f);
      r.bus_end = get16(f);
      r.fin = tm_object_fin;  // not in the file
      break;
    }
    case tm_type_segment: {
      auto& r = as_mut<tm_object_segment_rec_t>(g);
      r.reserved = get16(f);
      r.line_color = get8(f);
      r.line_width = get8(f);
      r.vertex1 = get16(f);
      r.vertex2 = get16(f);
      r.line_style = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_tag: {
      auto& r = as_mut<tm_object_tag_rec_t>(g);
      // Capacity and room are the same here: a full name or value is accepted and stays without a
      // terminator.
      get_text(f, &r.name.len, r.name.char_, tm_name_capacity, tm_name_capacity);
      get_text(f, &r.nvalue.len, r.nvalue.char_, tm_value_capacity, tm_value_capacity);
      r.reserved = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_vertex_2d: {
      auto& r = as_mut<tm_object_vertex_rec_t>(g);
      r.dotted = getbool(f);
      r.reserved = getbool(f);
      r.net = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_arc3p_2d: {
      auto& r = as_mut<tm_object_arc_rec_t>(g);
      r.pt2 = get_point(f);
      r.pt3 = get_point(f);
      r.center = get_point(f);
      r.rad = get32(f);
      r.angle1 = get32(f);
      r.angle2 = get32(f);
      r.border_color = get8(f);
      r.border_style = static_cast<INTEGER16>(get_le(f, 2));
      r.c_reserved = get8(f);
      r.i_reserved = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_circle_2d: {
      auto& r = as_mut<tm_object_circle_rec_t>(g);
      r.reserved = get8(f);
      r.border_color = get8(f);
      r.filled = getbool(f);
      r.fill_color = get8(f);
      r.rad = get32(f);
      r.border_style = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_grid_2d: {
      auto& r = as_mut<tm_object_grid_rec_t>(g);
      r.opposite_pt = get_point(f);
      r.step_point = get32(f);
      r.step_pin = get32(f);
      r.grid_on = getbool(f);
      r.snap_on = getbool(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_line_2d: {
      auto& r = as_mut<tm_object_line_rec_t>(g);
      r.reserved = get16(f);
      r.line_color = get8(f);
      r.line_width = get8(f);
      r.pt2 = get_point(f);
      r.line_style = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_polyline5_2d: {
      auto& r = as_mut<tm_object_polyline5_rec_t>(g);
      r.line_style = get16(f);
      r.n_points = get16(f);
      // Reads the full array like the writer. The count just read is not used for the loop;
      // check_loaded_ids later makes sure it is no more than 5.
      for (tm_pointreal_t& p : r.points) p = get_point(f);
      r.line_color = get8(f);
      r.reserved = get8(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_polyline_2d: {
      auto& r = as_mut<tm_object_polyline_rec_t>(g);
      r.line_style = get16(f);
      r.n_points = get16(f);
      // As for the shorter kind, with all the points of the array read and the count tested later
      // against 16.
      for (tm_pointreal_t& p : r.points) p = get_point(f);
      r.line_color = get8(f);
      r.reserved = get8(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_rectangle_2d: {
      auto& r = as_mut<tm_object_rectangle_rec_t>(g);
      r.reserved = get8(f);
      r.line_color = get8(f);
      r.filled = getbool(f);
      r.fill_color = get8(f);
      r.pt2 = get_point(f);
      r.line_style = get16(f);
      r.fin = get16(f);
      break;
    }
    case tm_type_property_2d: {
      auto& r = as_mut<tm_object_property_rec_t>(g);
      r.fixed = getbool(f);
      r.visible = getbool(f);
      r.line_color = get8(f);
      r.rotate = get8(f);
      get_text(f, &r.name.len, r.name.char_, tm_name_capacity, tm_name_capacity);
      get_text(f, &r.nvalue.len, r.nvalue.char_, tm_value_capacity, tm_value_capacity);
      r.height = get32(f);
      r.reserved = get16(f);
      r.fin = get16(f);
      break;
    }
    default:
      reinterpret_cast<tm_object_main_rec_t*>(g)->fin = get16(f);
      break;
  }
}

// Reached when a caller passes a kind that the codec does not know. The two messages differ by
// direction, and both end on the fatal path.
[[noreturn]] void unexpected_kind(int kind, bool reading) {
  if (reading)
    fprintf(stderr, " Error :  readrectype : got unexpected  type=%d (%d,%d) \n", kind, 1, 58);
  else
    fprintf(stderr, " writerectype : got unexpected  type=%d (%d,%d) \n", kind, 1, 58);
  tm_set_status(tm_code_object_structure_invalid, status);
}

}  // namespace

// ---- The record codec ----

void printvar(FILE* stream, const void* field, int kind, int width) {
  // The field is copied by memcpy into an unsigned integer of its own width, so it needs no
  // alignment and its sign does not spread into higher bytes.
  uint32_t v = 0;
  if (width == 1) {
    uint8_t b;
    memcpy(&b, field, 1);
    v = b;
  } else if (width == 2) {
    uint16_t h;
    memcpy(&h, field, 2);
    v = h;
  } else {
    // A width other than 1 or 2 is treated as 4, so the field must then have four readable bytes.
    width = 4;
    memcpy(&v, field, 4);
  }
  if (kind == tm_field_int) {
    put_be(stream, v, width);
  } else if (kind == tm_field_raw) {
    put_le(stream, v, width);
  } else {
    // Unlike readvar, which takes the toolkit's fatal path for an unknown kind, this ends the
    // process directly.
    fprintf(stderr, "!! Error: printvar: got unexpected  type='%c' %d \n", kind, kind);
    exit(1);
  }
}

void readvar(FILE* stream, void* field, int kind, int width) {
  // Follows the rule of printvar for odd widths, so a field written by it is read with the same
  // number of bytes.
  if (width != 1 && width != 2) width = 4;
  uint32_t v = 0;
  if (kind == tm_field_int)
    v = get_be(stream, width);
  else if (kind == tm_field_raw)
    v = get_le(stream, width);
  else
    unexpected_kind(kind, true);
  // The value is narrowed to the width of the field before the copy. Copying the first bytes of v
  // directly would give the wrong ones on a machine that stores the high byte first.
  if (width == 1) {
    const uint8_t b = static_cast<uint8_t>(v);
    memcpy(field, &b, 1);
  } else if (width == 2) {
    const uint16_t h = static_cast<uint16_t>(v);
    memcpy(field, &h, 2);
  } else {
    memcpy(field, &v, 4);
  }
}

// The kinds 1 to tm_max_object_type are whole objects; the tm_rec_ numbers for headers and parts
// are tested afterwards and so must lie outside this range.
void writerectype(FILE* stream, const void* record, int kind) {
  if (kind >= 1 && kind <= tm_max_object_type) {
    write_object(stream, static_cast<const tm_object_gene_rec_t*>(record), kind);
    return;
  }
  switch (kind) {
    case tm_rec_header:
      write_header(stream, static_cast<const tm_file_gene_rec_t*>(record)->U1);
      break;
    case tm_rec_gene:
      write_gene(stream, *static_cast<const tm_object_gene_rec_t*>(record));
      break;
    case tm_rec_point:
      put_point(stream, *static_cast<const tm_pointreal_t*>(record));
      break;
    case tm_rec_bounds: {
      const auto& b = *static_cast<const tm_boundsreal_t*>(record);
      put32(stream, b.xmin);
      put32(stream, b.ymin);
      put32(stream, b.xmax);
      put32(stream, b.ymax);
      break;
    }
    case tm_rec_path: {
      const auto& s = *static_cast<const tm_string_record_t*>(record);
      put_text(stream, s.len, s.char_, tm_string_max_len);
      break;
    }
    case tm_rec_name: {
      const auto& s = *static_cast<const tm_name_record_t*>(record);
      put_text(stream, s.len, s.char_, tm_name_capacity);
      break;
    }
    case tm_rec_value: {
      const auto& s = *static_cast<const tm_value_record_t*>(record);
      put_text(stream, s.len, s.char_, tm_value_capacity);
      break;
    }
    case tm_rec_points5:
      // No count is written, so the reader has to ask for the same kind to get five points back.
      for (int k = 0; k < 5; ++k) put_point(stream, static_cast<const tm_pointreal_t*>(record)[k]);
      break;
    case tm_rec_points16:
      for (int k = 0; k < 16; ++k) put_point(stream, static_cast<const tm_pointreal_t*>(record)[k]);
      break;
    default:
      unexpected_kind(kind, false);
  }
}

// For an object, *record points on entry to a header that was already read and on return to a new
// record of the right type. The other kinds are read into the memory that *record gives.
void readrectype(FILE* stream, void** record, int kind) {
  if (kind >= 1 && kind <= tm_max_object_type) {
    auto* scratch = static_cast<tm_object_gene_rec_t*>(*record);
    // The object gets a record of its own type, larger than the common header. The header is then
    // copied over its start before the remaining fields are read.
    tm_object_gene_rec_t* r = tm_object_new_record(static_cast<INTEGER16>(kind));
    *r = *scratch;
    read_object(stream, r, kind);
    *record = r;
    return;
  }
  switch (kind) {
    case tm_rec_header: {
      // The header is the one kind that may come with a null pointer; it is then allocated here.
      // The other part kinds need memory from the caller.
      if (*record == nullptr) *record = tm_alloc_forever(sizeof(tm_file_gene_rec_t));
      read_header(stream, &static_cast<tm_file_gene_rec_t*>(*record)->U1);
      break;
    }
    case tm_rec_gene:
      read_gene(stream, static_cast<tm_object_gene_rec_t*>(*record));
      break;
    case tm_rec_point:
      *static_cast<tm_pointreal_t*>(*record) = get_point(stream);
      break;
    case tm_rec_bounds: {
      auto& b = *static_cast<tm_boundsreal_t*>(*record);
      b.xmin = get32(stream);
      b.ymin = get32(stream);
      b.xmax = get32(stream);
      b.ymax = get32(stream);
      break;
    }
    case tm_rec_path: {
      auto& s = *static_cast<tm_string_record_t*>(*record);
      get_text(stream, &s.len, s.char_, tm_string_max_len, tm_string_capacity);
      break;
    }
    case tm_rec_name: {
      auto& s = *static_cast<tm_name_record_t*>(*record);
      get_text(stream, &s.len, s.char_, tm_name_capacity, tm_name_capacity);
      break;
    }
    case tm_rec_value: {
      auto& s = *static_cast<tm_value_record_t*>(*record);
      get_text(stream, &s.len, s.char_, tm_value_capacity, tm_value_capacity);
      break;
    }
    case tm_rec_points5:
      for (int k = 0; k < 5; ++k) static_cast<tm_pointreal_t*>(*record)[k] = get_point(stream);
      break;
    case tm_rec_points16:
      for (int k = 0; k < 16; ++k) static_cast<tm_pointreal_t*>(*record)[k] = get_point(stream);
      break;
    default:
      unexpected_kind(kind, true);
  }
}

void readOneObject(FILE* stream, tm_object_gene_rec_t** record) {
  // The type stands inside the common header, so this is read into a temporary record first and
  // the final one is made when the type is known.
  tm_object_gene_rec_t scratch{};
  read_gene(stream, &scratch);
  // The type comes from the file and chooses both the size and the layout of the record, so it is
  // tested before either is used.
  if (scratch.object_type < 1 || scratch.object_type > tm_max_object_type) {
    printf(" ==> ReadOneObject :  ptrto_gene_obj_buf:%d   object_type:%d \n", 0,
           scratch.object_type);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  // readrectype replaces this pointer with the new record, so the address of the temporary does
  // not leave the function.
  void* r = &scratch;
  readrectype(stream, &r, scratch.object_type);
  *record = static_cast<tm_object_gene_rec_t*>(r);
}

// ---- Versions and link files ----

namespace {

// The length is limited to 0..tm_string_max_len, so a record with a wrong length does not make the
// copy reach outside its characters.
std::string text_of(const tm_string_record_t& r) {
  int n = r.len;
  if (n < 0) n = 0;
  if (n > tm_string_max_len) n = tm_string_max_len;
  return std::string(r.char_, static_cast<size_t>(n));
}

// The path as the file opener sees it: a leading "$VELUMORA" is the install root.
std::string disk_path(const tm_string_record_t& r) {
  std::string p = text_of(r);
  // The name with its dollar sign has 9 characters. With a root of /opt/v, "$VELUMORA/lib" becomes
  // "/opt/v/lib". The system calls in this file need this step, because they do not know the name.
  if (p.compare(0, 9, "$VELUMORA") == 0) {
    tm_string_record_t root;
    tm_get_velumora(&root);
    p = text_of(root) + p.substr(9);
  }
  return p;
}

// The run of decimal digits from position `from` (0-based) on, 0 for none.
INTEGER16 digits_at(const char* s, int len, int from) {
  // Works in 32 bits and is held at 32767 after each digit, so neither the sum nor the final cast
  // can overflow. "_12a" read from position 1 gives 12.
  INTEGER32 v = 0;
  for (int i = from; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 32767) v = 32767;
  }
  return static_cast<INTEGER16>(v);
}

// The first token of the first line of an open link file, ending at a blank
// or a comma; closes the file.
void first_token(FILE* f, tm_string_record_t* token) {
  // Both calls share the position, which counts from 1. A line "_3" followed by blanks gives "_3".
  tm_string_record_t line;
  INTEGER16 ipos = 1;
  tm_read_one_line(f, &line, &ipos);
  const tm_char_set_t term = tm_char_set_of(" ,");
  tm_rd_string_t(&line, &term, token, &ipos);
  fclose(f);
}

// Writes `content` to `path` under a temporary name in the same directory and
// renames it into place. False when anything failed (nothing is left behind).
bool replace_file(const std::string& path, const std::string& content) {
  // mkstemp replaces the six X in place and opens a new file. It lies beside the target because
  // rename can replace a file in one step only within one file system.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  // The mask can be read only by setting it, so it is put back at once. mkstemp makes the file
  // private to its owner; a mask of 022 here gives 0660 & ~022 = 0640.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0660 & ~mask);
  bool ok = true;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from the part already done. An
  // interrupted call is repeated; any other failure, or no progress, ends it.
  while (ok && done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts before the new
  // file may replace the old one.
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

// Finds the current data file of a design. For directory /d/top and type sch the link file is
// /d/top/sch.tm; if it holds "_3", the data path is /d/top/sch.tm_3 and the version 3. Without a
// link the result is "_1" and version 1, with version_found false.
void tm_file_get_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16* fileversion, tm_string_record_t* file_pathname,
                              tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                              bool* version_found) {
  status->all = tm_operation_ok;
  tm_check_string(dirname);
  tm_check_string(filetype);
  *version_found = false;
  tm_copy_line(dirname, file_pathname);
  tm_concat_const("/", file_pathname);
  tm_concat_line(filetype, file_pathname);
  tm_concat_const(".tm", file_pathname);
  // Copied before the number is added: the link file's path is the data file's path without its
  // version.
  tm_copy_line(file_pathname, link_pathname);
  bool found = false;
  tm_read_tm_link(link_pathname, link_value, &found);
  if (found) {
    *version_found = true;
    tm_string_record_t number;
    // Skips the underscore, so "_12" gives "12". A link that was found has at least one character,
    // so the length passed on is not negative.
    tm_copy_string(link_value->char_ + 1, link_value->len - 1, &number);
    bool error = false;
    INTEGER16 v = 0;
    tm_string_to_int16(&number, &v, &error);
    if (error) return;
    *fileversion = v;
  } else {
    *version_found = false;
    tm_copy_const("_1", link_value);
    *fileversion = 1;
  }
  tm_concat_line(link_value, file_pathname);
}

// Builds the names that belong to the next version: 3 gives the number 4, the link text "_4" and a
// path ending in ".tm_4". The old number is passed by value, so a caller may give the same
// variable for the old and the new one, as tm_file_close does.
void tm_file_new_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16 fileversion, INTEGER16* fileversion_new,
                              tm_string_record_t* link_value_new,
                              tm_string_record_t* pathname_new) {
  *fileversion_new = static_cast<INTEGER16>(fileversion + 1);
  tm_string_record_t digits;
  tm_int16_to_string(*fileversion_new, &digits);
  tm_copy_const("_", link_value_new);
  tm_concat_line(&digits, link_value_new);
  tm_copy_line(dirname, pathname_new);
  tm_concat_const("/", pathname_new);
  tm_concat_line(filetype, pathname_new);
  tm_concat_const(".tm_", pathname_new);
  tm_concat_line(&digits, pathname_new);
}

// A link file that cannot be opened is an ordinary answer, for a design not saved yet, and just
// leaves link_found false. A file that exists but is empty is counted as an error as well.
void tm_read_tm_link(const tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                     bool* link_found) {
  status->all = tm_operation_ok;
  *link_found = false;
  // Emptied before anything else, so the early returns hand back an empty text and not an old one.
  link_value->len = 0;
  link_value->char_[0] = '\0';
  FILE* f = nullptr;
  bool ok = false;
  tm_popen_file(link_pathname, 'r', true, &f, &ok);
  if (!ok) return;
  // Reads one character to recognise an empty file and puts it back for the token. On this way out
  // the file is closed here; otherwise first_token closes it.
  const int c = getc(f);
  if (c == EOF) {
    ++tm_vext.num_errors;
    fclose(f);
    return;
  }
  ungetc(c, f);
  first_token(f, link_value);
  *link_found = link_value->len > 0;
}

// Writes the link file that makes a version the current one. It is replaced as a whole, so a
// reader sees either the old or the new version number.
void tm_add_tm_link(const tm_string_record_t* link_pathname, const tm_string_record_t* link_value,
                    bool* link_ok) {
  tm_check_string(link_pathname);
  tm_check_string(link_value);
  *link_ok = false;
  // The blanks after the value do no harm to the reader, since first_token stops at the first one.
  const std::string content = text_of(*link_value) + "        \n";
  if (!replace_file(disk_path(*link_pathname), content)) {
    ++tm_vext.num_errors;
    tm_debug("!!! ( add_tm_link ) impossible to open new link_file  : \"%.*s\" \n",
             link_pathname->len, link_pathname->char_);
    // The fatal path is taken after the failure was counted and logged; the old link file is still
    // in place at this point.
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  *link_ok = true;
}

namespace {

// The 0-based index of the "/" that begins the file type (the last "/"
// followed by "s" or "S"), or 1 when there is none.
int type_slash(const char* s, int len) {
  // Starts one before the last character, because the test looks at the character after the slash.
  // A slash at index 0 is not considered, so the result is at least 1.
  for (int i = len - 2; i >= 1; --i)
    if (s[i] == '/' && (s[i + 1] == 's' || s[i + 1] == 'S')) return i;
  return 1;
}

}  // namespace

// Splits a data path into its parts: /d/top/sch.tm_3 gives directory /d/top, type sch and version
// 3. A path without ".tm_" gives version 0 and an empty type and is not reported as an error.
void tm_get_path_n0version(const tm_string_record_t* path, tm_string_record_t* dirname,
                           tm_string_record_t* filetype, INTEGER16* n0version, bool* error_found) {
  status->all = tm_operation_ok;
  tm_check_string(path);
  const char* s = path->char_;
  const int len = path->len;
  dirname->len = 0;
  dirname->char_[0] = '\0';
  filetype->len = 0;
  filetype->char_[0] = '\0';
  *n0version = 0;
  *error_found = false;
  if (len < 1) return;
  const int slash = type_slash(s, len);
  // A path of one character has no slash to cut at, and the result 1 then equals its length; the
  // smaller of the two keeps the copy inside the text.
  tm_copy_string(s, slash < len ? slash : len, dirname);
  int dot = -1;
  // Begins at the last place where four characters fit and goes backwards, so the last ".tm_" of
  // the path counts. The search stops before the slash, so a directory with such a name is not
  // taken for the version.
  for (int j = len - 4; j > slash; --j) {
    if (s[j] == '.' && (s[j + 1] == 't' || s[j + 1] == 'T') &&
        (s[j + 2] == 'm' || s[j + 2] == 'M') && s[j + 3] == '_') {
      dot = j;
      break;
    }
  }
  if (dot < 0) return;
  // The type is what stands between the slash and the dot; the version digits start four places
  // after the dot.
  tm_copy_string(s + slash + 1, dot - slash - 1, filetype);
  *n0version = digits_at(s, len, dot + 4);
}

// Tells whether a data path is the version that its link file names. If the path ends in "_3" and
// the link holds "_4", the link is found but not ok, which means that a newer version was saved.
void tm_check_tm_link(const tm_string_record_t* path, tm_string_record_t* dirname, bool* link_found,
                      bool* link_ok) {
  status->all = tm_operation_ok;
  tm_check_string(path);
  *link_found = false;
  *link_ok = false;
  const char* s = path->char_;
  const int len = path->len;
  dirname->len = 0;
  dirname->char_[0] = '\0';
  if (len < 1) return;
  const int slash = type_slash(s, len);
  tm_copy_string(s, slash < len ? slash : len, dirname);
  int under = -1;
  // Looks for the last underscore, since directories may contain others. What stands before it is
  // the path of the link file.
  for (int i = len - 1; i >= 1; --i)
    if (s[i] == '_') {
      under = i;
      break;
    }
  // Without an underscore the link path is cut to its first character, which exists because an
  // empty path returned earlier.
  const int cut = under >= 1 ? under : 1;
  tm_string_record_t link_path;
  tm_copy_string(s, cut, &link_path);
  FILE* f = nullptr;
  bool ok = false;
  tm_popen_file(&link_path, 'r', true, &f, &ok);
  if (!ok) return;
  const int c = getc(f);
  if (c == EOF) {
    fclose(f);
    return;
  }
  ungetc(c, f);
  tm_string_record_t token;
  first_token(f, &token);
  if (token.len == 0) return;
  *link_found = true;
  // The token starts with the underscore, so its digits begin at index 1; in the path they begin
  // right after the underscore found above.
  const INTEGER16 link_version = digits_at(token.char_, token.len, 1);
  const INTEGER16 path_version = under >= 1 ? digits_at(s, len, under + 1) : 0;
  *link_ok = link_version == path_version;
}

// ---- File slots ----

namespace {

// Data files written by this process: a later save in the same process may
// replace them; a data file found on disk otherwise is never overwritten.
std::set<std::string>& written_here() {
  // Created at the first call and kept until the process ends. The paths are stored with the
  // install root filled in, as the file calls use them, so callers have to look them up in that
  // form.
  static std::set<std::string> paths;
  return paths;
}

bool exists_on_disk(const std::string& path) {
  struct stat sb;
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as an
  // existing file and the save keeps away from it.
  return lstat(path.c_str(), &sb) == 0;
}

const char* truefalse(bool b) {
  // Both texts are five characters wide, which keeps the log lines aligned.
  return b ? " TRUE" : "FALSE";
}

// Raises a status after the open's error line naming the data path.
[[noreturn]] void open_error(const char* which, const tm_string_record_t& path, INTEGER16 code) {
  tm_debug(" ## error in %s file in = '%.*s'\n", which, path.len, path.char_);
  tm_set_status(code, status);
}

// Ids that an object may carry: 0 (none) to the highest id.
void check_link(const char* which, const tm_string_record_t& path, INTEGER16 id, const char* field,
                INTEGER16 value, INTEGER16 highest) {
  // Returns silently for a valid id, so the callers can run through their fields in a row;
  // anything else is logged with object and field name and ends the load.
  if (value >= 0 && value <= highest) return;
  tm_debug(" ## %s : object %d : %s out of range : %d\n", which, id, field, value);
  open_error(which, path, tm_code_file_open_invalid);
}

// Every id a loaded design holds lies within its range, every point count
// within its array: later walks can then trust them.
void check_loaded_ids(const char* which, const tm_string_record_t& path, tm_file_index_t fi) {
  // Runs once after all the objects are in the index. A failure is fatal, so a design that gets
  // past this point has its ids and point counts in range.
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(fi, &h, status);
  const INTEGER16 n = h->U1.object_id_max;
  // Object number 0 in the message stands for the file header.
  check_link(which, path, 0, "primary_object", h->U1.primary_object, n);
  check_link(which, path, 0, "page_obj_id", h->U1.page_obj_id, n);
  check_link(which, path, 0, "grid_obj_id", h->U1.grid_obj_id, n);
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    // The loader numbers objects by their place in the file, and the stored id must agree. The
    // value -1 is passed to make the check fail; the message therefore shows -1 and not the id
    // that was read.
    if (g->object_id != k) check_link(which, path, k, "object_id", -1, 0);
    check_link(which, path, k, "father", g->father, n);
    check_link(which, path, k, "previous", g->previous, n);
    check_link(which, path, k, "following", g->following, n);
    check_link(which, path, k, "child1", g->child1, n);
    // Objects are created after their father and their older siblings, and
    // files keep that order: every tree walk over a loaded file ends.
    if (g->father >= k) check_link(which, path, k, "father order", g->father, 0);
    if (g->previous >= k) check_link(which, path, k, "previous order", g->previous, 0);
    // 0 ends a chain. Other values must be larger than k, so the ids along a chain of siblings
    // keep rising and cannot run in a circle.
    if (g->following != 0 && g->following <= k)
      check_link(which, path, k, "following order", g->following, 0);
    if (g->child1 != 0 && g->child1 <= k) check_link(which, path, k, "child1 order", g->child1, 0);
    switch (g->object_type) {
      case tm_type_instance: {
        auto* r = reinterpret_cast<tm_object_instance_rec_t*>(g);
        check_link(which, path, k, "symbol", r->symbol, n);
        check_link(which, path, k, "previous_inst", r->previous_inst, n);
        check_link(which, path, k, "following_inst", r->following_inst, n);
        break;
      }
      case tm_type_symbol:
        check_link(which, path, k, "instance",
                   reinterpret_cast<tm_object_symbol_rec_t*>(g)->instance, n);
        break;
      case tm_type_pinpropfam:
        check_link(which, path, k, "net", reinterpret_cast<tm_object_pinpropfam_rec_t*>(g)->net, n);
        break;
      case tm_type_segment: {
        auto* r = reinterpret_cast<tm_object_segment_rec_t*>(g);
        check_link(which, path, k, "vertex1", r->vertex1, n);
        check_link(which, path, k, "vertex2", r->vertex2, n);
        break;
      }
      case tm_type_vertex_2d:
        check_link(which, path, k, "net", reinterpret_cast<tm_object_vertex_rec_t*>(g)->net, n);
        break;
      case tm_type_polyline5_2d:
        // The array has five points, and walks over a polyline use the count as their limit.
        check_link(which, path, k, "n_points",
                   reinterpret_cast<tm_object_polyline5_rec_t*>(g)->n_points, 5);
        break;
      case tm_type_polyline_2d:
        check_link(which, path, k, "n_points",
                   reinterpret_cast<tm_object_polyline_rec_t*>(g)->n_points, 16);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Reads a whole design from the slot's open stream, in the order of the file: header, objects,
// then the tests that need all of them. It serves open and reopen, which differ in the wording of
// the log, and every fault on the way is fatal.
void tm_file_load_stream(tm_file_index_t fi, const tm_string_record_t& path, bool reopen) {
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  const char* which = reopen ? "reopen" : "open";
  FILE* f = slot.file_io_id;
  // The header.
  void* hp = nullptr;
  // The null pointer asks for a new header record, so a reopen does not write over the header that
  // the slot had before.
  readrectype(f, &hp, tm_rec_header);
  auto* h = static_cast<tm_file_gene_rec_t*>(hp);
  // The calls below that handle the index and the ids get only the slot number, so the new header
  // is placed in the slot ahead of them.
  slot.start_buf_ptr = h;
  tm_file_gene_recf_t& hd = h->U1;
  if (reopen) {
    tm_debug("  tm_file_reopen :1:  file_index:%d  object_id_max:%d  \n", fi, hd.object_id_max);
    tm_debug(
        " tm_file_reopen : file date :a: day:%d   month:%d  year:%d  hour:%d  minute:%d  "
        "software_revision:%g \n",
        hd.day, hd.month, hd.year, hd.hour, hd.minute, static_cast<double>(hd.software_revision));
  } else {
    tm_debug("  tm_file_open :1:  object_id_max:%d  file_index:%d \n", hd.object_id_max, fi);
    tm_debug(
        " file date :a: day:%d   month:%d  year:%d  hour:%d  minute:%d software_revision:%g \n",
        hd.day, hd.month, hd.year, hd.hour, hd.minute, static_cast<double>(hd.software_revision));
  }
  // An exact comparison is right here, because the header stores the bits of the number unchanged.
  // A file of another revision may have other fields, so it is refused before any object is read.
  if (hd.software_revision != tm_software_revision) {
    if (reopen)
      tm_debug(" ## error in reopen file in = '%.*s'\n", path.len, path.char_);
    else
      tm_debug(" !! soft_rev error in open file in = '%.*s'\n", path.len, path.char_);
    printf("!! Software Revision Error:%f(instead of:%f) in %s file = '%.*s'\n",
           static_cast<double>(hd.software_revision), static_cast<double>(tm_software_revision),
           which, path.len, path.char_);
    tm_set_status(tm_code_file_open_invalid, status);
  }
  const INTEGER16 n = hd.object_id_max;
  // The count comes from the file and is tested before it sizes the index and limits the loops.
  if (n < 0 || n > tm_max_object_id) {
    tm_debug(" ## %s : object_id_max out of range : %d\n", which, n);
    open_error(which, path, tm_code_object_id_invalid);
  }
  tm_object_index_reserve(fi, n + tm_objindex_first);
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* rec;
    // Ids are not looked up but follow from the place in the file: the first object becomes 1, the
    // next 2.
    readOneObject(f, &rec);
    tm_object_index_put(fi, k, rec);
    tm_object_gene_rec_t* check;
    // Fetches the object again through the ordinary lookup, so an entry that cannot be found stops
    // the load here and not in later work.
    tm_object_id_ptr(fi, k, &check, status);
  }
  // The header's end mark, compared only after the objects were read.
  if (hd.fin != tm_header_fin) open_error(which, path, tm_code_file_open_invalid);
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    // tm_file_close leaves deleted objects out of a file, so one that is marked deleted shows that
    // the file is damaged.
    if (g->status & tm_status_deleted) {
      tm_debug(reopen
                   ? " tm_file_reopen : object invalid: R_11:  obj_id:%d\tstatus:%d  deleted:%d \n"
                   : " tm_file_open : object invalid: O_11:  obj_id:%d\tstatus:%d  deleted:%d \n",
               k, status->all, 1);
      tm_set_status(tm_code_file_close_invalid, status);
    }
    // Selection and other marks belong to a session and are not taken over from the file.
    g->status = 0;
  }
  // Comes last because an object may point to later ones, which are in the index only now.
  check_loaded_ids(which, path, fi);
}

namespace {

// Opens a slot's data path for reading; a failure is fatal (status 11).
void open_for_reading(tm_file_io_rec_t& slot, const char* message) {
  FILE* f = nullptr;
  bool ok = false;
  tm_popen_file(&slot.file_pathname, 'r', true, &f, &ok);
  if (!ok) {
    ++tm_vext.num_errors;
    tm_debug(message, slot.file_pathname.len, slot.file_pathname.char_);
    tm_set_status(tm_code_file_open_invalid, status);
  }
  // Sets a buffer of 65536 bytes. The C library allows this only before the first read from the
  // stream.
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  slot.file_io_id = f;
  slot.already_open_ok = true;
}

}  // namespace

// Opens a design in a new slot. The version comes from the link file; if there is none the design
// is new, and the caller gets an empty slot under version 1 instead of an error.
void tm_file_open(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                  tm_file_index_t* file_index, STATUS_T* st) {
  tm_check_string(dirname);
  tm_check_string(filetype);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  // The number of used slots is also the number of the newest one, so this test must come before
  // it is raised.
  if (tm_vext.num_file_open >= tm_max_file_slots) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    printf(" !! error in open file (too_many_files) = '%.*s'\n", dirname->len, dirname->char_);
    tm_set_status(tm_code_too_many_files, st);
  }
  // Slot numbers start at 1 and the array at 0: the first open returns 1 and uses filear[0].
  const auto fi = static_cast<tm_file_index_t>(++tm_vext.num_file_open);
  tm_vext.cur_file = fi;
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  // Clears what an earlier use may have left before the lookup and the load fill the slot.
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.start_buf_ptr = nullptr;
  slot.file_io_id = nullptr;
  tm_copy_line(dirname, &slot.dirname);
  tm_copy_line(filetype, &slot.filetype);
  tm_file_get_file_version(dirname, filetype, &slot.version, &slot.file_pathname,
                           &slot.link_pathname, &slot.link_value, &slot.version_found);
  // Nothing is read in this case, and the slot keeps version_found false. A later save uses that
  // to write the path of version 1 and not the next one.
  if (!slot.version_found) {
    tm_file_create_new(&slot.file_pathname, fi, st);
    *file_index = fi;
    st->all = tm_operation_ok;
    return;
  }
  *file_index = fi;
  open_for_reading(slot, "!!! file_open  file not opened : \"%.*s\" \n");
  tm_file_load_stream(fi, slot.file_pathname, false);
  st->all = tm_operation_ok;
}

// Looks for a newer version of a design and reads it into the same slot, so callers can keep their
// slot number. The new file is read only when the link now leads to another path than the one
// loaded.
void tm_file_reopen(tm_file_index_t file_index, const tm_string_record_t* dirname,
                    const tm_string_record_t* filetype, bool* version_found, STATUS_T* st) {
  tm_check_string(dirname);
  tm_check_string(filetype);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  tm_vext.cur_file = file_index;
  // A reopen needs a slot that was opened before; it does not take a new one.
  if (file_index > tm_vext.num_file_open) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    printf(" ## error in open file (too_many_files) = '%.*s'\n", dirname->len, dirname->char_);
    tm_set_status(tm_code_too_many_files, st);
  }
  if (file_index < 1) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  INTEGER16 version = 0;
  tm_string_record_t path, link_path, link_value;
  bool found = false;
  // The answers go into local variables first, because the slot's own path is still needed for the
  // comparison below.
  tm_file_get_file_version(dirname, filetype, &version, &path, &link_path, &link_value, &found);
  slot.version_found = found;
  *version_found = found;
  // Without a link the slot is closed unsaved and the call still reports success; the caller has
  // to look at *version_found.
  if (!found) {
    tm_file_close(file_index, false, st);
    slot.file_updated = false;
    slot.already_open_ok = false;
    tm_copy_line(dirname, &slot.dirname);
    tm_copy_line(filetype, &slot.filetype);
    st->all = tm_operation_ok;
    return;
  }
  // The path includes the version number, so the same path means the same version, and the design
  // in memory is kept with its changes.
  if (tm_string_iden_string(&path, &slot.file_pathname)) {
    tm_debug("!!! file_reopen  file not reopen : identical \"\n");
    st->all = tm_operation_ok;
    return;
  }
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.version = version;
  tm_copy_line(dirname, &slot.dirname);
  tm_copy_line(filetype, &slot.filetype);
  tm_copy_line(&path, &slot.file_pathname);
  tm_copy_line(&link_path, &slot.link_pathname);
  tm_copy_line(&link_value, &slot.link_value);
  // The old stream has to be closed before open_for_reading stores the new one in the same field,
  // or it would stay open without an owner.
  if (slot.file_io_id != nullptr) {
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    fclose(slot.file_io_id);
    slot.file_io_id = nullptr;
  }
  tm_debug(" tm_file_reopen : Reopen  file_pathname: \"%.*s\"\n", slot.file_pathname.len,
           slot.file_pathname.char_);
  open_for_reading(slot, "!!! file_reopen  file not reopen : \"%.*s\" \n");
  tm_vext.cur_file = file_index;
  tm_file_load_stream(file_index, slot.file_pathname, true);
  st->all = tm_operation_ok;
}

// Prepares the target of a save: a slot of its own, a temporary file open for writing and a fresh
// header. Nothing appears under the final name until tm_file_commit_bye has run.
void tm_file_create_bye(const tm_string_record_t* pathname, tm_file_index_t* file_index,
                        STATUS_T* st) {
  tm_check_string(pathname);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  // A save takes a slot too, so it can fail when as many designs are open as there are slots.
  if (tm_vext.num_file_open >= tm_max_file_slots) {
    tm_debug(" ## error in create file = '%.*s'\n", pathname->len, pathname->char_);
    printf(" !! error in create file (too_many_files)= '%.*s'\n", pathname->len, pathname->char_);
    tm_set_status(tm_code_too_many_files, st);
  }
  const auto fi = static_cast<tm_file_index_t>(++tm_vext.num_file_open);
  tm_vext.cur_file = fi;
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.dirname = {};
  slot.filetype = {};
  slot.link_value = {};
  slot.link_pathname = {};
  slot.version = 0;
  slot.start_buf_ptr = nullptr;
  slot.file_io_id = nullptr;
  // An empty text means that there is no temporary file; tm_file_commit_bye refuses such a slot.
  slot.save_temp_path[0] = '\0';

  // The data file is written under a unique temporary name beside its final
  // one and renamed into place once complete (tm_file_commit_bye).
  const std::string final_path = disk_path(*pathname);
  std::string tmp = final_path + ".XXXXXX";
  // The temporary path must fit into the slot together with its terminator, because the commit
  // takes it from there. One that is too long is treated like a failed mkstemp.
  const int fd = tmp.size() < sizeof slot.save_temp_path ? mkstemp(tmp.data()) : -1;
  FILE* f = nullptr;
  if (fd >= 0) {
    // Gives the file the rights that a normally created one would have; mkstemp alone would leave
    // it readable by its owner only.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0660 & ~mask);
    f = fdopen(fd, "w");
    // Without a stream neither the descriptor nor the file would be cleaned up later, so both are
    // removed here.
    if (f == nullptr) {
      close(fd);
      unlink(tmp.c_str());
    }
  }
  // A path that is too long, a file that could not be made and a stream that could not be opened
  // all end here.
  if (f == nullptr) {
    ++tm_vext.num_errors;
    tm_debug("!!! file_create_bye  file impossible to open : \"%.*s\" \n", pathname->len,
             pathname->char_);
    tm_set_status(tm_code_file_open_invalid, st);
  }
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  // Copies the terminator as well; the size was tested before the file was made.
  memcpy(slot.save_temp_path, tmp.c_str(), tmp.size() + 1);
  slot.file_io_id = f;
  slot.already_open_ok = true;
  tm_copy_line(pathname, &slot.file_pathname);
  tm_string_record_t type;
  INTEGER16 version;
  bool error;
  tm_get_path_n0version(pathname, &slot.dirname, &type, &version, &error);
  *file_index = fi;
  auto* h = static_cast<tm_file_gene_rec_t*>(tm_alloc_forever(sizeof(tm_file_gene_rec_t)));
  // Files are written in the current revision, which is the one that tm_file_load_stream accepts.
  h->U1.software_revision = tm_software_revision;
  tm_get_date(&h->U1.day, &h->U1.month, &h->U1.year, &h->U1.hour, &h->U1.minute);
  h->U1.fin = tm_header_fin;
  slot.start_buf_ptr = h;
  st->all = tm_operation_ok;
}

// Turns the finished temporary file into the data file. It returns false for a slot without such a
// file and after any failed step; the temporary file is then removed and the final name is left as
// it was.
bool tm_file_commit_bye(tm_file_index_t file_index) {
  if (file_index < 1 || file_index > tm_vext.num_file_open) return false;
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  if (slot.file_io_id == nullptr || slot.save_temp_path[0] == '\0') return false;
  FILE* f = slot.file_io_id;
  // Taken out of the slot first, so that the slot does not keep a pointer to a closed stream.
  slot.file_io_id = nullptr;
  // The writers above do not test their results. The error flag of the stream keeps such a
  // failure, so it is noticed here at the latest.
  bool ok = fflush(f) == 0 && ferror(f) == 0;
  // The data must be on the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (ok && fsync(fileno(f)) != 0) ok = false;
  // Runs after an earlier failure too, since the stream has to be released in every case.
  if (fclose(f) != 0) ok = false;
  const std::string final_path = disk_path(slot.file_pathname);
  if (ok && rename(slot.save_temp_path, final_path.c_str()) != 0) ok = false;
  if (!ok) unlink(slot.save_temp_path);
  // Cleared after success and failure alike, so a second commit of the slot returns false and
  // touches no file.
  slot.save_temp_path[0] = '\0';
  return ok;
}

// Without save it only flushes and reports; the slot and its objects stay as they are. With save
// it copies the design into a new slot without the deleted objects, writes that slot to a new file
// and then moves the link to it.
void tm_file_close(tm_file_index_t sfile_index, bool save, STATUS_T* st) {
  tm_debug(" tm_file_close : start: sfile_index :%d\n", sfile_index);
  if (sfile_index < 1 || sfile_index > tm_max_file_slots) {
    tm_debug(" tm_file_close : sfile_index : %d\n", sfile_index);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  if (!tm_vext.init_done && tm_vext.num_file_open == 0) {
    tm_debug(" tm_file_close : sfile_index : %d", sfile_index);
    tm_debug("    : init_done  : %s", truefalse(tm_vext.init_done));
    tm_debug("    : tm_vext.num_file_open  : %d\n", tm_vext.num_file_open);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  tm_file_io_rec_t& src = tm_vext.filear[sfile_index - 1];
  if (!save) {
    tm_debug(" tm_file_close : version_found : %5s\n", src.version_found ? "TRUE" : "FALSE");
    if (src.version_found && src.file_io_id != nullptr) {
      if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
      fflush(src.file_io_id);
    }
    tm_debug(" tm_file_close : after close : save = false :\n");
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    st->all = tm_operation_ok;
    return;
  }

  // The new version: N + 1 for a design read from version N, the first
  // version for a design never saved. A data file that is on disk and was not
  // written by this process is never replaced: the save moves on to the next
  // free number.
  INTEGER16 version = src.version;
  tm_string_record_t link_value, data_path;
  // A design read from version 3 goes to 4. One that has no file yet keeps the link text and path
  // that the open prepared, version 1.
  if (src.version_found) {
    tm_file_new_file_version(&src.dirname, &src.filetype, src.version, &version, &link_value,
                             &data_path);
  } else {
    tm_copy_line(&src.link_value, &link_value);
    tm_copy_line(&src.file_pathname, &data_path);
  }
  // If version 4 is already there and comes from elsewhere, the loop tries 5 and so on. A file
  // that this process wrote ends the loop and is replaced.
  while (exists_on_disk(disk_path(data_path)) && written_here().count(disk_path(data_path)) == 0) {
    // The number is a 16-bit integer, so the search gives up before it would go past 32767.
    if (version >= 32767) {
      tm_debug(" ## error in close file in = '%.*s'\n", data_path.len, data_path.char_);
      tm_set_status(tm_code_file_data_invalid, st);
    }
    tm_file_new_file_version(&src.dirname, &src.filetype, version, &version, &link_value,
                             &data_path);
  }
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  tm_file_index_t tfi = 0;
  // The target is a separate slot, so the source keeps its ids and its deleted objects and can be
  // worked on after the save.
  tm_file_create_bye(&data_path, &tfi, st);

  tm_file_gene_rec_t* sh = src.start_buf_ptr;
  tm_file_gene_rec_t* th = tm_vext.filear[tfi - 1].start_buf_ptr;
  // Both headers are used below, and a slot that was never loaded or created has none.
  if (sh == nullptr || th == nullptr) {
    tm_debug(" ## error in close file in = '%.*s'\n", src.file_pathname.len,
             src.file_pathname.char_);
    tm_set_status(tm_code_file_close_invalid, st);
  }
  tm_file_gene_recf_t& s = sh->U1;
  tm_file_gene_recf_t& t = th->U1;
  tm_get_date(&t.day, &t.month, &t.year, &t.hour, &t.minute);
  t.software_revision = tm_software_revision;
  t.dot_width = s.dot_width;
  // These three are still ids of the source; they are translated after the table of new ids is
  // complete.
  t.primary_object = s.primary_object;
  t.page_obj_id = s.page_obj_id;
  t.grid_obj_id = s.grid_obj_id;
  // Taken from the running toolkit and not from the source header, since these are the counters
  // that change during work.
  t.check_data_done = tm_vext.check_data_done;
  t.num_errors = tm_vext.num_errors;
  t.displayed = 0;

  const INTEGER16 smax = s.object_id_max;
  // First pass: copies the objects that are not deleted and notes their new ids. With object 3 of
  // 4 deleted and new ids given in order, the table for 1 to 4 holds 1, 2, 0, 3.
  for (INTEGER16 k = 1; k <= smax; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(sfile_index, k, &deleted, st);
    INTEGER16 tid = 0;
    if (!deleted) tm_object_copy_bye(sfile_index, k, tfi, &tid, st);
    tm_vext.source_to_target[k] = deleted ? 0 : tid;
  }
  // The links need a pass of their own: an object may point to a later one, whose new id is not
  // known before the first pass has ended.
  for (INTEGER16 k = 1; k <= smax; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(sfile_index, k, &deleted, st);
    if (!deleted) tm_object_copy_bye_link(sfile_index, k, tfi, st);
  }
  // An id outside the table becomes 0, and so does that of a deleted object, whose entry is 0. In
  // both cases the header then names no object.
  auto map = [](INTEGER16 v) {
    return (v >= 1 && v <= tm_max_object_id) ? tm_vext.source_to_target[v] : INTEGER16{0};
  };
  t.primary_object = map(t.primary_object);
  t.page_obj_id = map(t.page_obj_id);
  t.grid_obj_id = map(t.grid_obj_id);
  tm_debug(" tm_file_close :1:  object_id_max : %d  \n", t.object_id_max);
  tm_debug(" tm_file_close :2:  object_id_max : %d  \n", t.object_id_max);

  FILE* f = tm_vext.filear[tfi - 1].file_io_id;
  // Written only now because the header must hold the translated ids and the final number of
  // objects.
  writerectype(f, th, tm_rec_header);
  for (INTEGER16 k = 1; k <= t.object_id_max; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(tfi, k, &g, st);
    // The first pass left deleted objects out, so one found here means that the copy is not in
    // order; it is refused as the loader would refuse it.
    if (g->status & tm_status_deleted) {
      tm_debug(" tm_file_close : object invalid:w_11:  tobj_id:%d   status:%d  deleted:%d \n", k,
               st->all, 1);
      tm_set_status(tm_code_file_close_invalid, st);
    }
    writerectype(f, g, g->object_type);
  }
  // Two zero bytes end the file. The loader stops after the last object that the header announces
  // and does not read them.
  putc_unlocked(0, f);
  putc_unlocked(0, f);

  // The data file first, complete and in place; only then the link names it.
  if (!tm_file_commit_bye(tfi)) {
    ++tm_vext.num_errors;
    tm_debug(" ## error in close file in = '%.*s'\n", data_path.len, data_path.char_);
    printf(" !! saving file failed :\"%.*s\" -- the previous version is kept\n", data_path.len,
           data_path.char_);
    fflush(stdout);
    tm_set_status(tm_code_file_close_invalid, st);
  }
  // Noted only after the file is in place. The source slot keeps its old version number, so the
  // next save of the same design arrives at this path again and may replace it.
  written_here().insert(disk_path(data_path));
  bool link_ok = false;
  // Until this call the link still names the previous version, so a save that stopped earlier
  // leaves the design as it was.
  tm_add_tm_link(&src.link_pathname, &link_value, &link_ok);
  printf(" -- saving file :\"%.*s\" --\n", data_path.len, data_path.char_);
  fflush(stdout);
  st->all = tm_operation_ok;
}

// The bounds of a design are those of its primary object, so a design without one is an error.
void tm_file_inq_bounds(tm_file_index_t file_index, tm_boundsreal_t* bounds, STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  if (h->U1.object_id_max > tm_max_object_id) tm_set_status(tm_code_too_many_objects, st);
  // Tested before the id is used for the lookup; 0 stands for no object.
  if (h->U1.primary_object < 1 || h->U1.primary_object > h->U1.object_id_max)
    tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, h->U1.primary_object, &g, st);
  *bounds = g->bounds;
  st->all = tm_operation_ok;
}

// Saves and closes nothing; designs that should be kept must be saved before.
void tm_terminate(STATUS_T* st) {
  tm_debug(" tm_terminate    : start \n");
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (tm_vext.init_done && tm_vext.dpy != nullptr) {
    // Sends the waiting requests and returns when the X server has handled them. False keeps the
    // events that are still in the queue.
    XSync(tm_vext.dpy, False);
    xdelayms(100);
  }
  tm_debug(" tm_terminate    : end \n");
  st->all = tm_operation_ok;
}
