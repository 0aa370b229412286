// The record codec of the design data file: every record written and read
// field by field, big-endian integers, fixed widths.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "tm_files.h"
#include "tm_files_internal.h"

// ---- What the reader is reading, and its refusals ----

namespace {

// Turns design records into bytes and back, and says which file and place is at fault when the
// bytes cannot be used. Writing goes from writerectype through a Writer that walks a record's
// field list. Reading goes from readOneObject through readrectype and a Reader that walks the same
// list, so both directions share one layout. Reading helpers that meet a short file or a bad
// length go to refuse_reading, which prints the reason and then raises the status. The one Reading
// instance holds the current path, object number and the said flag; a ReadingScope must be alive
// for messages to carry a position.
struct Reading {
  int depth = 0;
  std::string path;
  std::string link;
  int object = 0;
  int count = 0;
  bool said = false;  // a line has named a file: the fatal path that follows adds none
};

using toolkit::files::text_of;

// A function-local static is built on first use, so the state is ready even if another file's
// start-up code gets here first. There is one instance for the whole process, without a lock.
Reading& reading() {
  static Reading r;
  return r;
}

// "in the header" or "in object K of N" while a data file is read.
std::string where_in_file() {
  // Depth 0 gives an empty string, which callers test to leave the position out. Object 0 stands
  // for the header, so numbers passed to at_object start at 1: at_object(3, 12) gives "in object 3
  // of 12".
  const Reading& r = reading();
  if (r.depth == 0) return "";
  if (r.object == 0) return "in the header";
  return "in object " + std::to_string(r.object) + " of " + std::to_string(r.count);
}

}  // namespace

toolkit::files::ReadingScope::ReadingScope(const tm_string_record_t& path,
                                           const tm_string_record_t& link) {
  // The object number goes back to 0, so an error met before the first at_object call is reported
  // as being in the header. The said flag is left alone here.
  Reading& r = reading();
  ++r.depth;
  r.path = text_of(path);
  r.link = text_of(link);
  r.object = 0;
  r.count = 0;
}

toolkit::files::ReadingScope::~ReadingScope() {
  Reading& r = reading();
  // Only the outermost scope clears the state, and said is carried over the reset. The fatal
  // status may be raised after the scope has ended, and name_design_in_use must still see that a
  // file was already named.
  if (--r.depth == 0) {
    const bool said = r.said;
    r = Reading{};
    r.said = said;
  }
}

// To be called before each object is read; otherwise an error message carries the number of the
// object before it.
void toolkit::files::ReadingScope::at_object(int object, int count) {
  reading().object = object;
  reading().count = count;
}

// Prints one line naming the file and sets said, without raising any status: the caller does that.
// With an empty path, both path and link come from the current scope; with a path given, the
// caller's link is used even when it is empty.
void toolkit::files::say_unreadable(const std::string& why, const std::string& path,
                                    const std::string& link) {
  const Reading& r = reading();
  const std::string& p = path.empty() ? r.path : path;
  const std::string& l = path.empty() ? r.link : link;
  std::string line = "!! Error : cannot read the design file \"" + p + "\"";
  // The link is shown only when it adds something, that is when it is not empty and differs from
  // the path.
  if (!l.empty() && l != p) line += " (named by \"" + l + "\")";
  line += " : " + why + "\n";
  fputs(line.c_str(), stdout);
  // Flushed at once so that the line is out before the status that usually follows is raised.
  fflush(stdout);
  tm_debug("%s", line.c_str());
  reading().said = true;
}

namespace {

// The statuses a walk meets when a design's objects are not linked as the
// program needs them: 41 too_many_objects to 49 object_family_invalid (ids,
// levels, types, families), 59 invalid_instance_translate_2d to 68
// invalid_property_2d (primitives), bounds and coordinates, and 71
// invalid_style (a line or border style of an object the drawers do not
// know).
bool shape_status(INTEGER16 code) {
  return code == tm_code_coordonate_conversion_overflow ||
         (code >= tm_code_too_many_objects && code <= 49) ||
         (code >= 59 && code <= tm_code_invalid_property_2d) || code == tm_code_bounds_invalid ||
         code == 71;
}

// The fatal status hook: a shape status met while the program works on a
// design read from disk (the slot of the last lookup) names that file first.
void name_design_in_use(INTEGER16 code) {
  // If a line has already named a file, a second one could put the blame on another slot, so said
  // is tested first.
  if (reading().said || !shape_status(code)) return;
  tm_say_design_unusable(tm_slot_in_use, "its objects do not have the shape the program needs");
}

}  // namespace

// Names the file of a slot whose objects cannot be used. It returns silently when the slot gives
// nothing to name, so the status hook can call it without checking the slot itself.
void tm_say_design_unusable(tm_file_index_t fi, const char* why) {
  // Slots are numbered from 1 and the array from 0, so slot 1 is filear[0]. The second upper bound
  // keeps the index within the slot table whatever num_file_open holds.
  if (fi < 1 || fi > tm_vext.num_file_open || fi > tm_max_file_slots) return;
  const tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  // A slot without a found version or without a loaded buffer holds no design read from disk, so
  // no file is named for it.
  if (!slot.version_found || slot.start_buf_ptr == nullptr) return;
  const std::string line = "!! Error : cannot use the design file \"" +
                           text_of(slot.file_pathname) + "\" : " + why + "\n";
  fputs(line.c_str(), stdout);
  fflush(stdout);
  tm_debug("%s", line.c_str());
  reading().said = true;
}

// Clears said before installing the hook, so that a refusal from earlier work does not silence the
// first shape status of the new work.
void toolkit::files::watch_designs_in_use() {
  reading().said = false;
  tm_fatal_status_hook = name_design_in_use;
}

bool toolkit::files::said_unreadable() {
  return reading().said;
}

// For a caller that has dealt with a refusal and carries on. The hook stays installed, and the
// next shape status can name its file again.
void toolkit::files::forget_said() {
  reading().said = false;
}

// The reason is printed before the status is raised, because tm_set_status is not expected to come
// back: bad_file is declared noreturn and ends with this call.
void toolkit::files::refuse_reading(INTEGER16 code, const std::string& why) {
  say_unreadable(why);
  tm_set_status(code, status);
}

// Builds the reason for a failed read; to be called right after the failure, while errno and the
// file position still belong to it. A stream error gives the system's text, a plain end gives the
// byte offset, for example "the file ends at byte 120, in object 3 of 12".
std::string toolkit::files::where_it_ends(FILE* f) {
  const std::string where = where_in_file();
  std::string why;
  if (ferror(f)) {
    why = std::string("a read failed (") + strerror(errno) + ")";
  } else {
    const long at = ftell(f);
    // An empty file returns at once, without the position, since "in the header" would tell
    // nothing more.
    if (at == 0) return "the file is empty";
    why = "the file ends at byte " + std::to_string(at);
  }
  return where.empty() ? why : why + ", " + where;
}

namespace {

// ---- Byte-level writing and reading ----

void put_be(FILE* f, uint32_t v, int width) {
  // Highest byte first: 0x1234 with width 2 writes 0x12, then 0x34. The unlocked call takes no
  // stream lock, so one stream must not be used by two threads at once. Write errors are not
  // looked at here; they stay in the stream's error flag for the caller.
  for (int i = width - 1; i >= 0; --i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

void put_le(FILE* f, uint32_t v, int width) {
  // Lowest byte first: 0x1234 with width 2 writes 0x34, then 0x12.
  for (int i = 0; i < width; ++i) putc_unlocked(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

void put8(FILE* f, int8_t v) {
  putc_unlocked(static_cast<uint8_t>(v), f);
}
// A separate overload, so that a boolean is written as exactly 1 or 0.
void put8(FILE* f, bool v) {
  putc_unlocked(v ? 1 : 0, f);
}
// The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE, and get16 casts it back to
// -2.
void put16(FILE* f, INTEGER16 v) {
  put_be(f, static_cast<uint16_t>(v), 2);
}
void put32(FILE* f, INTEGER32 v) {
  put_be(f, static_cast<uint32_t>(v), 4);
}

// The end of the file (or a read error) where a field should be.
[[noreturn]] void bad_file(FILE* f) {
  // The reason is worked out before tm_debug runs, because output made there could change errno.
  const std::string why = toolkit::files::where_it_ends(f);
  tm_debug(" ## error in open file : %s : %ld\n", "unexpected end of file", ftell(f));
  toolkit::files::refuse_reading(tm_code_file_open_invalid, why);
}

uint32_t get_be(FILE* f, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int c = getc_unlocked(f);
    // EOF is tested on the int, before the cast: once cast to unsigned it would be merged into the
    // value as set bits. bad_file does not return, so a partly read value never reaches a caller.
    if (c == EOF) bad_file(f);
    // Each new byte moves the earlier ones up by eight bits: 0x12 then 0x34 gives 0x1234.
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  return v;
}

uint32_t get_le(FILE* f, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int c = getc_unlocked(f);
    if (c == EOF) bad_file(f);
    v |= static_cast<uint32_t>(c) << (8 * i);
  }
  return v;
}

int8_t get8(FILE* f) {
  return static_cast<int8_t>(get_be(f, 1));
}
// Any byte other than 0 counts as true, so a flag stored as 5 is read as true and written back as
// 1.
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
  // Two statements fix the order, x before y, to match put_point.
  tm_pointreal_t p;
  p.x = get32(f);
  p.y = get32(f);
  return p;
}

void put_text(FILE* f, INTEGER32 len, const char* chars, int cap) {
  // The length is brought into 0..cap before it is written, so the stored count agrees with the
  // characters that follow and get_text accepts it under the same cap. A length of -3 writes a
  // count of 0 and no characters.
  if (len < 0) len = 0;
  if (len > cap) len = cap;
  put32(f, len);
  fwrite(chars, 1, static_cast<size_t>(len), f);
}

// Reads a text into a record of capacity `cap`; a length outside 0..cap, or
// characters missing at the end of the file, take the fatal path.
void get_text(FILE* f, INTEGER32* len, char* chars, int cap, int room) {
  const INTEGER32 n = get32(f);
  // Checked before fread, since n comes from the file and chars has space for only cap characters.
  // The refusal does not return, so a bad length never reaches the read below.
  if (n < 0 || n > cap) {
    tm_debug(" ## error in open file : text length %d outside 0..%d\n", n, cap);
    const std::string where = where_in_file();
    toolkit::files::refuse_reading(tm_code_file_open_invalid,
                                   (where.empty() ? "" : where + " : ") + "a text length of " +
                                       std::to_string(n) + " outside 0.." + std::to_string(cap));
  }
  // fread returning fewer than n characters means the file ended or failed inside the text.
  if (n > 0 && fread(chars, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) bad_file(f);
  // The terminator is added only when there is space for it. Names and values pass the same number
  // for cap and room, so a completely full one has no terminator and must be handled by its
  // length.
  if (n < room) chars[n] = '\0';
  *len = n;
}

// ---- One field list per record ----
//
// Each record's layout in the file is written once, as a list of its fields
// in file order; the writer and the reader walk the same list with their own
// field visitor. A visitor has one member per field kind:
//   i8, b8, i16, i32   signed byte, boolean byte, big-endian 16 and 32 bits
//   le16               a 16-bit field stored little-endian (as older writers did)
//   bits32             the 32 bits of a float, big-endian
//   point              two 32-bit coordinates
//   text               a length and its characters (capacity, room in memory)
//   index_ref          the header's in-memory index: 0 in the file, null in memory
//   memory_only        a field the file does not hold: the reader sets it

struct Writer {
  FILE* f;
  void i8(const int8_t& v) { put8(f, v); }
  void b8(const bool& v) { put8(f, v); }
  void i16(const INTEGER16& v) { put16(f, v); }
  void i32(const INTEGER32& v) { put32(f, v); }
  void le16(const INTEGER16& v) { put_le(f, static_cast<uint16_t>(v), 2); }
  // The float is copied to an integer of the same size with memcpy, which keeps the exact bits
  // without breaking the aliasing rules. The static_assert stops the build if the sizes ever
  // differ.
  void bits32(const float& v) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    memcpy(&bits, &v, sizeof bits);
    put_be(f, bits, 4);
  }
  void point(const tm_pointreal_t& p) { put_point(f, p); }
  template <typename TEXT>
  void text(const TEXT& t, int cap, int /*room*/) {
    put_text(f, t.len, t.char_, cap);
  }
  // Writes four zero bytes in place of the pointer, because an address means nothing in a file.
  // The reader takes the same four bytes, so both stay in step.
  template <typename PTR>
  void index_ref(PTR const& /*memory*/) {
    put32(f, 0);
  }
  // Writes nothing, but must exist because the field lists call it for both visitors.
  template <typename FIELD, typename VALUE>
  void memory_only(const FIELD& /*field*/, VALUE /*value*/) {}
};

struct Reader {
  FILE* f;
  void i8(int8_t& v) { v = get8(f); }
  void b8(bool& v) { v = getbool(f); }
  void i16(INTEGER16& v) { v = get16(f); }
  void i32(INTEGER32& v) { v = get32(f); }
  void le16(INTEGER16& v) { v = static_cast<INTEGER16>(get_le(f, 2)); }
  void bits32(float& v) {
    const uint32_t bits = get_be(f, 4);
    memcpy(&v, &bits, sizeof bits);
  }
  void point(tm_pointreal_t& p) { p = get_point(f); }
  template <typename TEXT>
  void text(TEXT& t, int cap, int room) {
    get_text(f, &t.len, t.char_, cap, room);
  }
  template <typename PTR>
  void index_ref(PTR& memory) {
    (void)get32(f);  // the writer's index reference carries nothing
    memory = nullptr;
  }
  // Takes no bytes from the file. Without this store, a field missing from the file would keep
  // whatever the memory held.
  template <typename FIELD, typename VALUE>
  void memory_only(FIELD& field, VALUE value) {
    field = value;
  }
};

// The common header of every object: eight 16-bit fields, a point and four bounds, 40 bytes in the
// file. Their order is the file format, so moving a line makes existing files unreadable.
void gene_fields(auto& io, auto& g) {
  io.i16(g.object_id);
  io.i16(g.father);
  io.i16(g.previous);
  io.i16(g.following);
  io.i16(g.child1);
  io.i16(g.id_tmp);
  io.i16(g.object_type);
  io.i16(g.status);
  io.point(g.origin);
  io.i32(g.bounds.xmin);
  io.i32(g.bounds.ymin);
  io.i32(g.bounds.xmax);
  io.i32(g.bounds.ymax);
}

void header_fields(auto& io, auto& h) {
  io.bits32(h.software_revision);
  io.i16(h.day);
  io.i16(h.month);
  io.i16(h.year);
  io.i16(h.hour);
  io.i16(h.minute);
  io.i16(h.object_id_max);
  io.i16(h.primary_object);
  io.i16(h.page_obj_id);
  io.i16(h.grid_obj_id);
  io.i16(h.check_data_done);
  io.i16(h.num_errors);
  io.i32(h.dot_width);
  io.i8(h.displayed);
  // The four bytes of the index reference must stay between displayed and reserved; dropping them
  // would shift the rest of the header.
  io.index_ref(h.ptr_to_ar_objindex);
  io.i8(h.reserved);
  io.i16(h.fin);
}

void bounds_fields(auto& io, auto& b) {
  io.i32(b.xmin);
  io.i32(b.ymin);
  io.i32(b.xmax);
  io.i32(b.ymax);
}

void instance_fields(auto& io, auto& r) {
  io.i8(r.rotate);
  io.b8(r.fliph);
  io.i16(r.symbol);
  io.i16(r.n0_version);
  io.i16(r.previous_inst);
  io.i16(r.following_inst);
  io.i16(r.fin);
}

// Variable in length: a path of 10 characters takes 18 bytes, made up of the instance, a 4-byte
// count, the characters and fin.
void symbol_fields(auto& io, auto& r) {
  io.i16(r.instance);
  io.text(r.path, tm_string_max_len, tm_string_capacity);
  io.i16(r.fin);
}

void pinpropfam_fields(auto& io, auto& r) {
  io.b8(r.dotted);
  io.b8(r.reserved);
  io.i16(r.net);
  // Little-endian, unlike its neighbours: a pin_start of 1 is stored as 01 00, a pin_end of 1 as
  // 00 01. Using i16 here would read 256 instead of 1.
  io.le16(r.pin_start);
  io.i16(r.pin_end);
  io.i16(r.pin_net_start);
  io.i16(r.fin);
}

void net_fields(auto& io, auto& r) {
  io.i32(r.net_index);
  // The probe pointer belongs to the running program, so a net just read starts without one.
  io.memory_only(r.ptrto_probe, nullptr);
  io.b8(r.is_bus);
  io.b8(r.reserved);
  io.i16(r.bus_start);
  io.i16(r.bus_end);
  io.memory_only(r.fin, tm_object_fin);  // the file's net record ends without it
}

void segment_fields(auto& io, auto& r) {
  io.i16(r.reserved);
  io.i8(r.line_color);
  io.i8(r.line_width);
  io.i16(r.vertex1);
  io.i16(r.vertex2);
  io.i16(r.line_style);
  io.i16(r.fin);
}

void tag_fields(auto& io, auto& r) {
  io.text(r.name, tm_name_capacity, tm_name_capacity);
  io.text(r.nvalue, tm_value_capacity, tm_value_capacity);
  io.i16(r.reserved);
  io.i16(r.fin);
}

void vertex_fields(auto& io, auto& r) {
  io.b8(r.dotted);
  io.b8(r.reserved);
  io.i16(r.net);
  io.i16(r.fin);
}

void arc_fields(auto& io, auto& r) {
  io.point(r.pt2);
  io.point(r.pt3);
  io.point(r.center);
  io.i32(r.rad);
  io.i32(r.angle1);
  io.i32(r.angle2);
  io.i8(r.border_color);
  // The other little-endian field; the border_style of a circle is big-endian, so the two must not
  // be made alike.
  io.le16(r.border_style);
  io.i8(r.c_reserved);
  io.i16(r.i_reserved);
  io.i16(r.fin);
}

void circle_fields(auto& io, auto& r) {
  io.i8(r.reserved);
  io.i8(r.border_color);
  io.b8(r.filled);
  io.i8(r.fill_color);
  io.i32(r.rad);
  io.i16(r.border_style);
  io.i16(r.fin);
}

void grid_fields(auto& io, auto& r) {
  io.point(r.opposite_pt);
  io.i32(r.step_point);
  io.i32(r.step_pin);
  io.b8(r.grid_on);
  io.b8(r.snap_on);
  io.i16(r.fin);
}

void line_fields(auto& io, auto& r) {
  io.i16(r.reserved);
  io.i8(r.line_color);
  io.i8(r.line_width);
  io.point(r.pt2);
  io.i16(r.line_style);
  io.i16(r.fin);
}

// polyline5_2d and polyline_2d: the same fields, 5 or 16 points.
void polyline_fields(auto& io, auto& r) {
  io.i16(r.line_style);
  io.i16(r.n_points);
  for (auto& p : r.points) io.point(p);
  io.i8(r.line_color);
  io.i8(r.reserved);
  io.i16(r.fin);
}

void rectangle_fields(auto& io, auto& r) {
  io.i8(r.reserved);
  io.i8(r.line_color);
  io.b8(r.filled);
  io.i8(r.fill_color);
  io.point(r.pt2);
  io.i16(r.line_style);
  io.i16(r.fin);
}

void property_fields(auto& io, auto& r) {
  io.b8(r.fixed);
  io.b8(r.visible);
  io.i8(r.line_color);
  io.i8(r.rotate);
  io.text(r.name, tm_name_capacity, tm_name_capacity);
  io.text(r.nvalue, tm_value_capacity, tm_value_capacity);
  io.i32(r.height);
  io.i16(r.reserved);
  io.i16(r.fin);
}

// The record of `type` that g heads, const when g is.
template <typename REC, typename G>
auto& as(G* g) {
  if constexpr (std::is_const_v<G>)
    return *reinterpret_cast<const REC*>(g);
  else
    return *reinterpret_cast<REC*>(g);
}

// The fields of an object after its common header, by type.
template <typename G>
void object_fields(auto& io, G* g, int type) {
  switch (type) {
    case tm_type_instance:
      return instance_fields(io, as<tm_object_instance_rec_t>(g));
    case tm_type_symbol:
      return symbol_fields(io, as<tm_object_symbol_rec_t>(g));
    case tm_type_pinpropfam:
      return pinpropfam_fields(io, as<tm_object_pinpropfam_rec_t>(g));
    case tm_type_net:
      return net_fields(io, as<tm_object_net_rec_t>(g));
    case tm_type_segment:
      return segment_fields(io, as<tm_object_segment_rec_t>(g));
    case tm_type_tag:
      return tag_fields(io, as<tm_object_tag_rec_t>(g));
    case tm_type_vertex_2d:
      return vertex_fields(io, as<tm_object_vertex_rec_t>(g));
    case tm_type_arc3p_2d:
      return arc_fields(io, as<tm_object_arc_rec_t>(g));
    case tm_type_circle_2d:
      return circle_fields(io, as<tm_object_circle_rec_t>(g));
    case tm_type_grid_2d:
      return grid_fields(io, as<tm_object_grid_rec_t>(g));
    case tm_type_line_2d:
      return line_fields(io, as<tm_object_line_rec_t>(g));
    case tm_type_polyline5_2d:
      return polyline_fields(io, as<tm_object_polyline5_rec_t>(g));
    case tm_type_polyline_2d:
      return polyline_fields(io, as<tm_object_polyline_rec_t>(g));
    case tm_type_rectangle_2d:
      return rectangle_fields(io, as<tm_object_rectangle_rec_t>(g));
    case tm_type_property_2d:
      return property_fields(io, as<tm_object_property_rec_t>(g));
    default:
      // The types without fields of their own share the plain record.
      io.i16(as<tm_object_main_rec_t>(g).fin);
      return;
  }
}

// Writes the common header and then the typed fields, while read_object reads only the typed
// fields: on reading, the header has to come first, since it tells the type.
void write_object(FILE* f, const tm_object_gene_rec_t* g, int type) {
  Writer w{f};
  gene_fields(w, *g);
  object_fields(w, g, type);
}

void read_object(FILE* f, tm_object_gene_rec_t* g, int type) {
  Reader r{f};
  object_fields(r, g, type);
}

void read_gene(FILE* f, tm_object_gene_rec_t* g) {
  Reader r{f};
  gene_fields(r, *g);
}

// Reached when a caller passes a kind the codec does not know, not because of what the file holds.
// It must not return: readvar would go on to store a value it never read.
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

// The mirror of printvar, with the same rule for widths. The field is stored only after all its
// bytes have been read.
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

// A kind from 1 to tm_max_object_type writes a whole object, common header included; the others
// write one part. The range is tested first, so a part's kind must lie outside it to reach the
// switch. The kind must fit what record points to, as nothing here can check it.
void writerectype(FILE* stream, const void* record, int kind) {
  if (kind >= 1 && kind <= tm_max_object_type) {
    write_object(stream, static_cast<const tm_object_gene_rec_t*>(record), kind);
    return;
  }
  switch (kind) {
    case tm_rec_header: {
      Writer w{stream};
      header_fields(w, static_cast<const tm_file_gene_rec_t*>(record)->U1);
      break;
    }
    case tm_rec_gene: {
      Writer w{stream};
      gene_fields(w, *static_cast<const tm_object_gene_rec_t*>(record));
      break;
    }
    case tm_rec_point:
      put_point(stream, *static_cast<const tm_pointreal_t*>(record));
      break;
    case tm_rec_bounds: {
      Writer w{stream};
      bounds_fields(w, *static_cast<const tm_boundsreal_t*>(record));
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

// Reads by kind into *record. For an object type, *record must already point to a common header
// that has been read, and it is replaced by a new record. For the parts, it must point to storage
// of the right type, except that a header may be null.
void readrectype(FILE* stream, void** record, int kind) {
  if (kind >= 1 && kind <= tm_max_object_type) {
    auto* scratch = static_cast<tm_object_gene_rec_t*>(*record);
    // The new record has the size its type needs, which the caller's scratch has not: the scratch
    // holds the common header alone. The header is copied over first, then the typed fields are
    // read in behind it.
    tm_object_gene_rec_t* r = tm_object_new_record(static_cast<INTEGER16>(kind));
    *r = *scratch;
    read_object(stream, r, kind);
    *record = r;
    return;
  }
  switch (kind) {
    case tm_rec_header: {
      // A null header pointer gets storage here, and the caller receives it through *record; a
      // pointer already set is filled in place.
      if (*record == nullptr) *record = tm_alloc_forever(sizeof(tm_file_gene_rec_t));
      Reader r{stream};
      header_fields(r, static_cast<tm_file_gene_rec_t*>(*record)->U1);
      break;
    }
    case tm_rec_gene:
      read_gene(stream, static_cast<tm_object_gene_rec_t*>(*record));
      break;
    case tm_rec_point:
      *static_cast<tm_pointreal_t*>(*record) = get_point(stream);
      break;
    case tm_rec_bounds: {
      Reader r{stream};
      bounds_fields(r, *static_cast<tm_boundsreal_t*>(*record));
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
  // The type sits inside the common header, so the header is read into a local record first and
  // the full record is allocated once the type is known.
  tm_object_gene_rec_t scratch{};
  read_gene(stream, &scratch);
  // This check also guarantees that readrectype takes its object branch. There r is moved from the
  // local scratch to a new record, so the pointer handed back does not refer to this function's
  // stack.
  if (scratch.object_type < 1 || scratch.object_type > tm_max_object_type) {
    const std::string where = where_in_file();
    toolkit::files::say_unreadable((where.empty() ? "" : where + " : ") + "object_type " +
                                   std::to_string(scratch.object_type) + " outside 1.." +
                                   std::to_string(tm_max_object_type));
    printf(" ==> ReadOneObject :  ptrto_gene_obj_buf:%d   object_type:%d \n", 0,
           scratch.object_type);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  void* r = &scratch;
  readrectype(stream, &r, scratch.object_type);
  *record = static_cast<tm_object_gene_rec_t*>(r);
}
