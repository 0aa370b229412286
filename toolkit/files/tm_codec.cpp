// The record codec of the design data file: every record written and read
// field by field, big-endian integers, fixed widths.
#include <cstdlib>
#include <cstring>

#include "tm_files.h"

namespace {

// ---- Byte-level writing and reading ----

void put_be(FILE* f, uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

void put_le(FILE* f, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

void put8(FILE* f, int8_t v) {
  putc_unlocked(static_cast<uint8_t>(v), f);
}
void put8(FILE* f, bool v) {
  putc_unlocked(v ? 1 : 0, f);
}
void put16(FILE* f, INTEGER16 v) {
  put_be(f, static_cast<uint16_t>(v), 2);
}
void put32(FILE* f, INTEGER32 v) {
  put_be(f, static_cast<uint32_t>(v), 4);
}

[[noreturn]] void bad_file(const char* what, long value) {
  tm_debug(" ## error in open file : %s : %ld\n", what, value);
  tm_set_status(tm_code_file_open_invalid, status);
}

uint32_t get_be(FILE* f, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int c = getc_unlocked(f);
    if (c == EOF) bad_file("unexpected end of file", ftell(f));
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  return v;
}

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
bool getbool(FILE* f) {
  return get_be(f, 1) != 0;
}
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
tm_pointreal_t get_point(FILE* f) {
  tm_pointreal_t p;
  p.x = get32(f);
  p.y = get32(f);
  return p;
}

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
  if (n < 0 || n > cap) {
    tm_debug(" ## error in open file : text length %d outside 0..%d\n", n, cap);
    tm_set_status(tm_code_file_open_invalid, status);
  }
  if (n > 0 && fread(chars, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n))
    bad_file("unexpected end of file", ftell(f));
  if (n < room) chars[n] = '\0';
  *len = n;
}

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

void write_header(FILE* f, const tm_file_gene_recf_t& h) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof h.software_revision);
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
  h->ptr_to_ar_objindex = nullptr;
  h->reserved = get8(f);
  h->fin = get16(f);
}

template <typename REC>
const REC& as(const void* p) {
  return *static_cast<const REC*>(p);
}

// The fields of an object after its common header, by type.
void write_object(FILE* f, const tm_object_gene_rec_t* g, int type) {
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
      put_text(f, r.path.len, r.path.char_, tm_string_max_len);
      put16(f, r.fin);
      break;
    }
    case tm_type_pinpropfam: {
      const auto& r = as<tm_object_pinpropfam_rec_t>(g);
      put8(f, r.dotted);
      put8(f, r.reserved);
      put16(f, r.net);
      put_le(f, static_cast<uint16_t>(r.pin_start), 2);
      put16(f, r.pin_end);
      put16(f, r.pin_net_start);
      put16(f, r.fin);
      break;
    }
    case tm_type_net: {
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

template <typename REC>
REC& as_mut(void* p) {
  return *static_cast<REC*>(p);
}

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
    width = 4;
    memcpy(&v, field, 4);
  }
  if (kind == tm_field_int) {
    put_be(stream, v, width);
  } else if (kind == tm_field_raw) {
    put_le(stream, v, width);
  } else {
    fprintf(stderr, "!! Error: printvar: got unexpected  type='%c' %d \n", kind, kind);
    exit(1);
  }
}

void readvar(FILE* stream, void* field, int kind, int width) {
  if (width != 1 && width != 2) width = 4;
  uint32_t v = 0;
  if (kind == tm_field_int)
    v = get_be(stream, width);
  else if (kind == tm_field_raw)
    v = get_le(stream, width);
  else
    unexpected_kind(kind, true);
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
      for (int k = 0; k < 5; ++k) put_point(stream, static_cast<const tm_pointreal_t*>(record)[k]);
      break;
    case tm_rec_points16:
      for (int k = 0; k < 16; ++k) put_point(stream, static_cast<const tm_pointreal_t*>(record)[k]);
      break;
    default:
      unexpected_kind(kind, false);
  }
}

void readrectype(FILE* stream, void** record, int kind) {
  if (kind >= 1 && kind <= tm_max_object_type) {
    auto* scratch = static_cast<tm_object_gene_rec_t*>(*record);
    tm_object_gene_rec_t* r = tm_object_new_record(static_cast<INTEGER16>(kind));
    *r = *scratch;
    read_object(stream, r, kind);
    *record = r;
    return;
  }
  switch (kind) {
    case tm_rec_header: {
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
  tm_object_gene_rec_t scratch{};
  read_gene(stream, &scratch);
  if (scratch.object_type < 1 || scratch.object_type > tm_max_object_type) {
    printf(" ==> ReadOneObject :  ptrto_gene_obj_buf:%d   object_type:%d \n", 0,
           scratch.object_type);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  void* r = &scratch;
  readrectype(stream, &r, scratch.object_type);
  *record = static_cast<tm_object_gene_rec_t*>(r);
}
