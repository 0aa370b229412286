// The design database in memory: the typed object records, the file header,
// the object index, the lookups and typed accessors, object creation with the
// open-object stack, the typed constructors of the tree objects, and the
// status bits with their child operations.
#pragma once

#include <cstdint>

#include "tm_records.h"
#include "tm_status.h"
#include "tm_vext.h"

// Ids stop at tm_max_object_id; the index grows in steps of 2000 and keeps
// 12 spare entries. A creation in a design that holds that many is refused
// with this text (tm_limit_reached).
inline constexpr const char* tm_objects_limit_text = "the design has reached its 30000 objects";
constexpr INTEGER32 tm_objindex_first = 2012;
constexpr INTEGER32 tm_objindex_step = 2000;

// The record end marks.
constexpr INTEGER16 tm_object_fin = static_cast<INTEGER16>(0xfff6);  // -10
constexpr INTEGER16 tm_header_fin = static_cast<INTEGER16>(0xffec);  // -20

// Empty bounds of a new object.
constexpr INTEGER32 tm_bounds_empty_min = 1000000000;
constexpr INTEGER32 tm_bounds_empty_max = -1000000000;

// Object types.
enum : INTEGER16 {
  tm_type_nil = 0,
  tm_type_main = 1,
  tm_type_page = 2,
  tm_type_component_family = 3,
  tm_type_instance_family = 4,
  tm_type_symbol_family = 5,
  tm_type_net_family = 6,
  tm_type_component = 7,
  tm_type_instance = 8,
  tm_type_symbol = 9,
  tm_type_bodpropfam = 10,
  tm_type_pinpropfam = 11,
  tm_type_net = 12,
  tm_type_vertex_family = 13,
  tm_type_segment = 14,
  tm_type_body = 15,
  tm_type_pin_family = 16,
  tm_type_tag_family = 17,
  tm_type_frame_family = 18,
  tm_type_frame = 19,
  tm_type_pin = 20,
  tm_type_graphics = 21,
  tm_type_property_family = 22,
  tm_type_tag = 23,
  tm_type_vertex_2d = 24,
  tm_type_arc3p_2d = 25,
  tm_type_circle_2d = 26,
  tm_type_grid_2d = 27,
  tm_type_line_2d = 28,
  tm_type_polyline5_2d = 29,
  tm_type_polyline_2d = 30,
  tm_type_rectangle_2d = 31,
  tm_type_property_2d = 32,
};
constexpr int tm_max_object_type = 32;

// Type names, rows 0 to 32, each padded with NUL characters.
typedef char tm_type_array_t[tm_max_object_type + 1][21];
extern const tm_type_array_t type_array;

// Status bits of the common header.
enum : INTEGER16 {
  tm_status_selected = 1,
  tm_status_temporary = 2,
  tm_status_create = 4,
  tm_status_open = 8,
  tm_status_picked = 16,
  tm_status_deleted = 32,
  tm_status_unvisible = 64,
  tm_status_fixed = 128,
};

// Status codes raised by the design database besides those of the base layer.
enum : INTEGER16 {
  tm_code_file_creat_invalid = 10,
  tm_code_too_many_files = 14,
  tm_code_viewport_bounds_invalid = 25,
  tm_code_coordonate_conversion_overflow = 37,
  tm_code_too_many_objects = 41,
  tm_code_invalid_level = 42,
  tm_code_object_already_open = 50,
  tm_code_object_create_invalid = 51,
  tm_code_object_open_invalid = 52,
  tm_code_object_close_invalid = 53,
  tm_code_invalid_property_2d = 68,
  tm_code_pick_aperture_size_invalid = 75,
  tm_code_bounds_invalid = 83,
};

// The common header of every object record.
struct tm_object_gene_rec_t {
  INTEGER16 object_id;
  INTEGER16 father;
  INTEGER16 previous;
  INTEGER16 following;
  INTEGER16 child1;
  INTEGER16 id_tmp;
  INTEGER16 object_type;
  INTEGER16 status;
  tm_pointreal_t origin;   // relative to the father's origin
  tm_boundsreal_t bounds;  // relative to the object's own origin
};

// The probe label of a net (memory only).
struct tm_display_probe_rec_t {
  INTEGER16 vertex;
  INTEGER32 net_type;
  tm_string_record_t name;
};

// Records with no fields of their own besides the end mark.
#define TM_PLAIN_OBJECT_RECORD(NAME) \
  struct NAME {                      \
    tm_object_gene_rec_t gene;       \
    INTEGER16 fin;                   \
  }
TM_PLAIN_OBJECT_RECORD(tm_object_main_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_page_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_component_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_instance_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_symbol_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_net_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_component_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_bodpropfam_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_vertex_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_body_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_pin_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_tag_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_frame_family_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_frame_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_pin_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_graphics_rec_t);
TM_PLAIN_OBJECT_RECORD(tm_object_property_family_rec_t);
#undef TM_PLAIN_OBJECT_RECORD

struct tm_object_instance_rec_t {
  tm_object_gene_rec_t gene;
  int8_t rotate;  // quarter turns 0 to 3
  bool fliph;     // mirrored
  INTEGER16 symbol;
  INTEGER16 n0_version;
  INTEGER16 previous_inst;
  INTEGER16 following_inst;
  INTEGER16 fin;
};

struct tm_object_symbol_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER16 instance;  // first instance of the symbol's chain, 0 when none
  tm_string_record_t path;
  INTEGER16 fin;
};

struct tm_object_pinpropfam_rec_t {
  tm_object_gene_rec_t gene;
  bool dotted;
  bool reserved;
  INTEGER16 net;
  INTEGER16 pin_start;
  INTEGER16 pin_end;
  INTEGER16 pin_net_start;
  INTEGER16 fin;
};

struct tm_object_net_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER32 net_index;
  tm_display_probe_rec_t* ptrto_probe;  // memory only
  bool is_bus;
  bool reserved;
  INTEGER16 bus_start;
  INTEGER16 bus_end;
  INTEGER16 fin;
};

struct tm_object_segment_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER16 reserved;
  int8_t line_color;
  int8_t line_width;
  INTEGER16 vertex1;
  INTEGER16 vertex2;
  INTEGER16 line_style;
  INTEGER16 fin;
};

struct tm_object_tag_rec_t {
  tm_object_gene_rec_t gene;
  tm_name_record_t name;
  tm_value_record_t nvalue;
  INTEGER16 reserved;
  INTEGER16 fin;
};

struct tm_object_vertex_rec_t {
  tm_object_gene_rec_t gene;
  bool dotted;
  bool reserved;
  INTEGER16 net;
  INTEGER16 fin;
};

struct tm_object_arc_rec_t {
  tm_object_gene_rec_t gene;
  tm_pointreal_t pt2;  // relative to the origin
  tm_pointreal_t pt3;
  tm_pointreal_t center;
  INTEGER32 rad;
  INTEGER32 angle1;  // 1/64 degree
  INTEGER32 angle2;
  int8_t border_color;
  int8_t c_reserved;
  INTEGER16 border_style;
  INTEGER16 i_reserved;
  INTEGER16 fin;
};

struct tm_object_circle_rec_t {
  tm_object_gene_rec_t gene;
  int8_t reserved;
  int8_t border_color;
  bool filled;
  int8_t fill_color;
  INTEGER32 rad;
  INTEGER16 border_style;
  INTEGER16 fin;
};

struct tm_object_grid_rec_t {
  tm_object_gene_rec_t gene;
  tm_pointreal_t opposite_pt;  // the page's far corner
  INTEGER32 step_point;
  INTEGER32 step_pin;
  bool grid_on;
  bool snap_on;
  INTEGER16 fin;
};

struct tm_object_line_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER16 reserved;
  int8_t line_color;
  int8_t line_width;
  tm_pointreal_t pt2;
  INTEGER16 line_style;
  INTEGER16 fin;
};

struct tm_object_polyline5_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER16 line_style;
  INTEGER16 n_points;
  tm_pointreal_t points[5];
  int8_t line_color;
  int8_t reserved;
  INTEGER16 fin;
};

struct tm_object_polyline_rec_t {
  tm_object_gene_rec_t gene;
  INTEGER16 line_style;
  INTEGER16 n_points;
  tm_pointreal_t points[16];
  int8_t line_color;
  int8_t reserved;
  INTEGER16 fin;
};

struct tm_object_rectangle_rec_t {
  tm_object_gene_rec_t gene;
  int8_t reserved;
  int8_t line_color;
  bool filled;
  int8_t fill_color;
  tm_pointreal_t pt2;  // the opposite corner
  INTEGER16 line_style;
  INTEGER16 fin;
};

struct tm_object_property_rec_t {
  tm_object_gene_rec_t gene;
  bool fixed;
  bool visible;
  int8_t line_color;
  int8_t rotate;  // quarter turns
  tm_name_record_t name;
  tm_value_record_t nvalue;
  INTEGER32 height;
  INTEGER16 reserved;
  INTEGER16 fin;
};

// The object index of a slot: entry k (counted from 1) is the record of id k.
// `last_child` keeps, per father id, its most recently created child, so that
// a creation appends without walking the older siblings.
struct tm_object_index_t;

// The file header of a slot.
struct tm_file_gene_recf_t {
  float software_revision;  // 2.0
  INTEGER16 day;
  INTEGER16 month;
  INTEGER16 year;
  INTEGER16 hour;
  INTEGER16 minute;
  INTEGER16 object_id_max;
  INTEGER16 primary_object;
  INTEGER16 page_obj_id;
  INTEGER16 grid_obj_id;
  INTEGER16 check_data_done;
  INTEGER16 num_errors;
  INTEGER32 dot_width;
  int8_t displayed;
  tm_object_index_t* ptr_to_ar_objindex;  // memory only
  int8_t reserved;
  INTEGER16 fin;
};

union tm_file_gene_rec_t {
  tm_file_gene_recf_t U1;
  char all[sizeof(tm_file_gene_recf_t)];
  char charun;
};

// The open-object stack, levels 0 to 32.
constexpr int tm_max_obj_level = 32;
typedef INTEGER16 tm_current_family_array_t[tm_max_obj_level + 1];
extern tm_current_family_array_t tm_curfamily;

// What the open-object stack holds at a moment: the current slot, the
// level, the current object and each level's entry, with whether that entry
// is being created or open in the current slot.
struct tm_open_objects_t {
  tm_file_index_t slot;
  INTEGER16 level;
  INTEGER16 open_obj_id;
  INTEGER16 ids[tm_max_obj_level + 1];
  bool open[tm_max_obj_level + 1];
};
void tm_object_inq_open(tm_open_objects_t* open);

// Ends the creations and reopenings begun since `before` in the current
// slot: each object on the stack that is being created or open, and was not
// so then, loses those bits; the stack, its level and the current object are
// those of `before` again. A command refused in the middle of a creation
// leaves the stack so (its objects themselves are taken back through the
// undo log).
void tm_object_close_since(const tm_open_objects_t& before);

// ---- Lookups and header queries ----
void tm_ptrto_gene_file_buf(tm_file_index_t file_index, tm_file_gene_rec_t** header,
                            STATUS_T* status);
void tm_object_id_ptr(tm_file_index_t file_index, INTEGER16 obj_id, tm_object_gene_rec_t** ptr,
                      STATUS_T* status);
// The slot of the last object lookup (tm_object_id_ptr), 0 before any: the
// design a failing walk was working on.
extern tm_file_index_t tm_slot_in_use;

#define TM_DECLARE_ACCESSOR(NAME, REC) \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, REC** ptr, STATUS_T* status);
TM_DECLARE_ACCESSOR(tm_main_info_ptr, tm_object_main_rec_t)
TM_DECLARE_ACCESSOR(tm_page_info_ptr, tm_object_page_rec_t)
TM_DECLARE_ACCESSOR(tm_component_family_info_ptr, tm_object_component_family_rec_t)
TM_DECLARE_ACCESSOR(tm_instance_family_info_ptr, tm_object_instance_family_rec_t)
TM_DECLARE_ACCESSOR(tm_symbol_family_info_ptr, tm_object_symbol_family_rec_t)
TM_DECLARE_ACCESSOR(tm_net_family_info_ptr, tm_object_net_family_rec_t)
TM_DECLARE_ACCESSOR(tm_component_info_ptr, tm_object_component_rec_t)
TM_DECLARE_ACCESSOR(tm_instance_info_ptr, tm_object_instance_rec_t)
TM_DECLARE_ACCESSOR(tm_symbol_info_ptr, tm_object_symbol_rec_t)
TM_DECLARE_ACCESSOR(tm_bodpropfam_info_ptr, tm_object_bodpropfam_rec_t)
TM_DECLARE_ACCESSOR(tm_pinpropfam_info_ptr, tm_object_pinpropfam_rec_t)
TM_DECLARE_ACCESSOR(tm_net_info_ptr, tm_object_net_rec_t)
TM_DECLARE_ACCESSOR(tm_vertex_family_info_ptr, tm_object_vertex_family_rec_t)
TM_DECLARE_ACCESSOR(tm_segment_info_ptr, tm_object_segment_rec_t)
TM_DECLARE_ACCESSOR(tm_body_info_ptr, tm_object_body_rec_t)
TM_DECLARE_ACCESSOR(tm_pin_family_info_ptr, tm_object_pin_family_rec_t)
TM_DECLARE_ACCESSOR(tm_tag_family_info_ptr, tm_object_tag_family_rec_t)
TM_DECLARE_ACCESSOR(tm_frame_family_info_ptr, tm_object_frame_family_rec_t)
TM_DECLARE_ACCESSOR(tm_frame_info_ptr, tm_object_frame_rec_t)
TM_DECLARE_ACCESSOR(tm_pin_info_ptr, tm_object_pin_rec_t)
TM_DECLARE_ACCESSOR(tm_graphics_info_ptr, tm_object_graphics_rec_t)
TM_DECLARE_ACCESSOR(tm_property_family_info_ptr, tm_object_property_family_rec_t)
TM_DECLARE_ACCESSOR(tm_tag_info_ptr, tm_object_tag_rec_t)
TM_DECLARE_ACCESSOR(tm_vertex_info_ptr, tm_object_vertex_rec_t)
TM_DECLARE_ACCESSOR(tm_arc_info_ptr, tm_object_arc_rec_t)
TM_DECLARE_ACCESSOR(tm_circle_info_ptr, tm_object_circle_rec_t)
TM_DECLARE_ACCESSOR(tm_grid_info_ptr, tm_object_grid_rec_t)
TM_DECLARE_ACCESSOR(tm_line_info_ptr, tm_object_line_rec_t)
TM_DECLARE_ACCESSOR(tm_polyline5_info_ptr, tm_object_polyline5_rec_t)
TM_DECLARE_ACCESSOR(tm_polyline_info_ptr, tm_object_polyline_rec_t)
TM_DECLARE_ACCESSOR(tm_rectangle_info_ptr, tm_object_rectangle_rec_t)
TM_DECLARE_ACCESSOR(tm_property_info_ptr, tm_object_property_rec_t)
#undef TM_DECLARE_ACCESSOR

void tm_object_family(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16* father,
                      INTEGER16* previous, INTEGER16* following, INTEGER16* child1,
                      STATUS_T* status);

#define TM_DECLARE_QUERY(NAME) \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, bool* result, STATUS_T* status);
TM_DECLARE_QUERY(tm_inq_object_selected)
TM_DECLARE_QUERY(tm_inq_object_temporary)
TM_DECLARE_QUERY(tm_inq_object_create)
TM_DECLARE_QUERY(tm_inq_object_open)
TM_DECLARE_QUERY(tm_inq_object_picked)
TM_DECLARE_QUERY(tm_inq_object_deleted)
TM_DECLARE_QUERY(tm_inq_object_unvisible)
TM_DECLARE_QUERY(tm_inq_object_fixed)
#undef TM_DECLARE_QUERY

// Replaces the father's bounds by the child's bounds moved by its origin.
void tm_update_father_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 father,
                             STATUS_T* status);
void tm_object_inq_object_id_max(tm_file_index_t file_index, INTEGER16* obj_id_max,
                                 STATUS_T* status);
void tm_file_inq_max_object_id(tm_file_index_t file_index, INTEGER16* obj_id_max, STATUS_T* status);
void tm_file_inq_primary_object(tm_file_index_t file_index, INTEGER16* obj_id, STATUS_T* status);
void tm_file_set_primary_object(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* status);
bool tm_inq_file_displayed(tm_file_index_t file_index);
void tm_inq_object_origin(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t* origin);

// Room of a slot's object index in entries (0 before its first object).
INTEGER32 tm_object_index_capacity(tm_file_index_t file_index);

// ---- Slots: a new empty design and the current slot ----
void tm_file_create_new(const tm_string_record_t* pathname, tm_file_index_t file_index,
                        STATUS_T* status);
void tm_file_select(tm_file_index_t file_index, STATUS_T* status);

// ---- Creation and the open-object stack ----
void tm_round_snap(tm_pointreal_t obj_pos_s, tm_pointreal_t* obj_pos_t);
void tm_object_create(tm_file_index_t file_index, INTEGER16 object_type, tm_pointreal_t origin,
                      INTEGER16* obj_id, STATUS_T* status);
void tm_object_open(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16* object_type,
                    STATUS_T* status);
void tm_object_close(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* status);

// Typed constructors of the tree objects: each completes the current object.
void tm_main(INTEGER16* obj_id, STATUS_T* status);
void tm_page(INTEGER16* obj_id, STATUS_T* status);
void tm_component_family(INTEGER16* obj_id, STATUS_T* status);
void tm_instance_family(INTEGER16* obj_id, STATUS_T* status);
void tm_symbol_family(INTEGER16* obj_id, STATUS_T* status);
void tm_symbol(const tm_string_record_t* path, INTEGER16* obj_id, STATUS_T* status);
void tm_net_family(INTEGER16* obj_id, STATUS_T* status);
void tm_component(INTEGER16* obj_id, STATUS_T* status);
void tm_instance(INTEGER16 symbol, INTEGER16 rotate, bool fliph, INTEGER16* obj_id,
                 STATUS_T* status);
void tm_bodpropfam(INTEGER16* obj_id, STATUS_T* status);
void tm_pinpropfam(INTEGER16* obj_id, STATUS_T* status);
void tm_net(INTEGER16* obj_id, STATUS_T* status);
void tm_vertex_family(INTEGER16* obj_id, STATUS_T* status);
void tm_body(INTEGER16* obj_id, STATUS_T* status);
void tm_pin_family(INTEGER16* obj_id, STATUS_T* status);
void tm_tag_family(INTEGER16* obj_id, STATUS_T* status);
void tm_frame_family(INTEGER16* obj_id, STATUS_T* status);
void tm_frame(INTEGER16* obj_id, STATUS_T* status);
void tm_pin(INTEGER16* obj_id, STATUS_T* status);
void tm_graphics(INTEGER16* obj_id, STATUS_T* status);
void tm_property_family(INTEGER16* obj_id, STATUS_T* status);

// ---- Status bits and child flags ----
#define TM_DECLARE_SETTER(NAME) \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, STATUS_T* status);
TM_DECLARE_SETTER(tm_set_object_selected)
TM_DECLARE_SETTER(tm_set_object_temporary)
TM_DECLARE_SETTER(tm_set_object_create)
TM_DECLARE_SETTER(tm_set_object_open)
TM_DECLARE_SETTER(tm_set_object_picked)
TM_DECLARE_SETTER(tm_set_object_deleted)
TM_DECLARE_SETTER(tm_set_object_unvisible)
TM_DECLARE_SETTER(tm_set_object_fixed)
#undef TM_DECLARE_SETTER

#define TM_DECLARE_CHILD_OP(NAME) \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* status);
TM_DECLARE_CHILD_OP(tm_set_child_selected)
TM_DECLARE_CHILD_OP(tm_set_child_unselected)
TM_DECLARE_CHILD_OP(tm_set_child_deleted)
TM_DECLARE_CHILD_OP(tm_set_child_undeleted)
TM_DECLARE_CHILD_OP(tm_set_child_temporary)
TM_DECLARE_CHILD_OP(tm_set_child_untemporary)
TM_DECLARE_CHILD_OP(tm_set_child_picked)
TM_DECLARE_CHILD_OP(tm_set_child_unpicked)
#undef TM_DECLARE_CHILD_OP

// The object records' lines of the start-up size listing.
void tm_debug_test_objects();

// Allocates zeroed memory that lives until the process ends; memory that
// cannot be had throws std::bad_alloc.
void* tm_alloc_forever(size_t size);

// ---- The object index for the file reader and the save's copies ----
// Gives the slot's header an index of `room` empty entries when it has none,
// or grows its index to `room` entries (contents kept).
void tm_object_index_reserve(tm_file_index_t file_index, INTEGER32 room);
// Frees the slot's object index and leaves its header without one, when a
// reopen reads another design into the slot. The former header and records
// stay in memory, unused.
void tm_object_index_release(tm_file_index_t file_index);
// Allocates a zeroed record of a type (1 to 32), 0 bytes for other types.
tm_object_gene_rec_t* tm_object_new_record(INTEGER16 object_type);
// Enters a record as id `id` of the slot's index (room must have been made)
// and makes `id` the highest id when it is above it.
void tm_object_index_put(tm_file_index_t file_index, INTEGER16 id, tm_object_gene_rec_t* rec);
