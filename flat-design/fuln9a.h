// Chief header of the flat design module: the flat design records, the
// in-memory holder `fu_sext`, record access by index, the savers, the record
// flags, the flat design file and its reader (the `fui_` routines).
//
// In memory the records are host structures (their pointer fields hold real
// addresses of this process). The flat design file is the 32-bit
// little-endian layout of the records, written and read field by field, with
// every stored pointer written as 0 (see fu_file_layout.h for the offsets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tm_mod0.h"

// ---- Capacities ----
constexpr int32_t fu_block_size = 1000;   // records of one block
constexpr int32_t fu_max_blocks = 500;    // blocks of one kind
constexpr int32_t fu_max_index = 500000;  // records of one kind, characters of the pool
constexpr int32_t fu_max_prop_type = 16;  // entries of each settings table
// Longest text the savers keep: the file's 8-bit length allows 127.
constexpr int32_t fu_max_saved_len = 127;
constexpr int32_t fu_block_spare = 8;         // bytes allocated after the records of a block
constexpr int32_t fu_max_timing_index = 120;  // timing classes an instance may name (TIMIND)
// The largest time, in time steps, that a time property or a delay field of a
// flat design file may hold (none may be negative): a quarter of the largest
// 32-bit time, so that the four delays a simulation model adds for one output
// still sum to a 32-bit time. A loaded file holds no larger one.
constexpr int32_t fu_max_time = INT32_MAX / 4;

// Property value kinds of `fu_prop_record_t::prop_type`.
enum : int16_t { fu_prop_string = 0, fu_prop_integer = 1, fu_prop_time = 2, fu_prop_real = 3 };

// Pin directions (`io_type`).
enum : int16_t { fu_io_in = 1, fu_io_out = 2, fu_io_ixo = 3, fu_io_io = 4 };

// Flat net types and kinds.
enum : int16_t { fu_net_plain = 1, fu_net_sub = 2, fu_net_bus = 3 };
enum : int16_t {
  fu_kind_local = 1,
  fu_kind_top_in = 2,
  fu_kind_top_out = 3,
  fu_kind_global = 4,
  fu_kind_sub_in = 12,
  fu_kind_sub_out = 13
};

typedef float fu_array_3shreal_t[3];  // min, typ, max
typedef int32_t fu_array_3int_t[3];   // min, typ, max
typedef int16_t fu_drive_array_t[4];

struct fu_inst_record_t;
struct fu_pin_record_t;
struct fu_net_record_t;
struct fu_net_child_record_t;
struct fu_macro_record_t;
struct fu_pinm_record_t;

// ---- Records ----

// A text of the character pool: `len` characters from pool position `index`.
struct fu_string_record_t {
  int32_t index;  // 1-based pool position of the first character
  char* charp;    // that character in memory
  int8_t len;     // 0 to 127
};

struct fu_prop_record_t {
  int16_t prop_type;  // fu_prop_string .. fu_prop_real
  union {
    int32_t valuec;             // string: string index of the value text
    fu_array_3int_t valuei;     // integer
    fu_array_3int_t valuet;     // time, in time steps
    fu_array_3shreal_t valuer;  // real
  };
};

struct fu_signal_state_rec {
  int8_t state;
  int32_t time;
  bool fixed;
};

// A single pin's signal state, or the state of a bus pin kept elsewhere.
union fu_pin_signal_state_rec {
  fu_signal_state_rec sig;
  void* bus;
};

struct fu_inst_record_t {
  int32_t self;
  int16_t object_id;
  int16_t status;
  int8_t timing_index;
  int32_t user_data_area;
  int32_t sim_path;   // string index
  int32_t file_path;  // string index
  int16_t nb_of_pin;
  int32_t first_pin_ind;
  fu_pin_record_t* first_pin_ptr;
  int8_t nb_of_property;
  int32_t first_prop;
};

struct fu_macro_record_t {
  int32_t self;
  int16_t object_id;
  int16_t status;
  int8_t timing_index;
  int32_t sim_path;
  int32_t file_path;
  int16_t nb_of_pin;
  int32_t first_pin_ind;  // first macro pin
  fu_pinm_record_t* first_pin_ptr;
  int8_t nb_of_property;
  int32_t first_prop;
};

struct fu_pin_record_t {
  int32_t self;
  int16_t object_id;
  int16_t status;
  int16_t io_type;
  int32_t pin_hdler;
  int16_t pin_hdl_priority;
  fu_pin_signal_state_rec pin_state;
  void* last_event;
  fu_array_3int_t rise;
  fu_array_3int_t fall;
  fu_drive_array_t drive_array;
  int32_t sim_path;
  int32_t instance_ind;
  fu_inst_record_t* instance_ptr;
  fu_pin_record_t* next_pin_inst_ptr;
  int32_t net_ind;
  fu_net_record_t* net_ptr;
  int32_t next_pin_in_ind;
  fu_pin_record_t* next_pin_in_ptr;
  int32_t next_pin_out_ind;
  fu_pin_record_t* next_pin_out_ptr;
  int16_t pin_start;
  int16_t pin_end;
  int16_t pin_net_start;
  int8_t nb_of_property;
  int32_t first_prop;
};

struct fu_pinm_record_t {
  int32_t self;
  int16_t object_id;
  int16_t status;
  int32_t sim_path;
  int32_t macro_ind;
  fu_macro_record_t* macro_ptr;
  int32_t net_ind;
  fu_net_record_t* net_ptr;
  int16_t pin_start;
  int16_t pin_end;
  int16_t pin_net_start;
  int8_t nb_of_property;
  int32_t first_prop;
};

// The part of a flat net record that plain nets and sub-nets use.
struct fu_net_part_rec_t {
  int8_t state_init;
  fu_signal_state_rec cur_state;
  fu_signal_state_rec old_state;
  fu_array_3int_t rise;
  fu_array_3int_t fall;
  void* break_signal;
  void* list_state;
  int32_t bus;  // the bus whose bit this net is, 0 none
  fu_net_record_t* bus_ptr;
  int16_t posinbus;
  int32_t first_sub_net;
  fu_net_record_t* first_sub_net_ptr;
  int32_t father_net;
  fu_net_record_t* father_net_ptr;
  int32_t next_sub_net;
  fu_net_record_t* next_sub_net_ptr;
};

// The part of a flat net record that buses use.
struct fu_bus_part_rec_t {
  int16_t net_bus_start;
  int16_t net_bus_end;
  int32_t netind_start;  // flat net of bit 0; the bits follow it
  fu_net_record_t* netind_start_ptr;
};

struct fu_net_record_t {
  int32_t self;
  int16_t object_id;
  int16_t net_type;  // fu_net_plain, fu_net_sub, fu_net_bus
  int16_t status;
  int16_t net_kind;
  int32_t name;      // string index, 0 none
  int32_t sim_path;  // string index
  int32_t nb_of_child;
  int32_t first_child;
  fu_net_child_record_t* first_child_ptr;
  int8_t nb_of_property;
  int32_t first_prop;
  int16_t nb_pin_in;
  int32_t first_pin_in_ind;
  fu_pin_record_t* first_pin_in_ptr;
  int16_t nb_pin_out;
  int32_t first_pin_out_ind;
  fu_pin_record_t* first_pin_out_ptr;
  union {
    fu_net_part_rec_t net;  // net_type 1 and 2
    fu_bus_part_rec_t bus;  // net_type 3
  };
};

struct fu_net_child_record_t {
  int32_t self;
  int32_t sim_path;
  int16_t object_id;
  int32_t name;
  int16_t net_kind;
  int32_t next_child;
  fu_net_child_record_t* next_child_ptr;
};

// ---- Settings tables ----

struct fu_prop_type_record_t {
  tm_string_record_t name;
  tm_string_record_t prop_type;  // its first letter: S, I, T or R in either case
};
struct fu_prim_in_record_t {
  tm_string_record_t name;
  tm_string_record_t nvalue;  // empty: any value
};
struct fu_param_in_record_t {
  tm_string_record_t name;
  fu_array_3shreal_t nvalue;
};
typedef fu_prim_in_record_t fu_arrayof_prim_t[fu_max_prop_type];
typedef fu_param_in_record_t fu_arrayof_param_t[fu_max_prop_type];
typedef fu_prop_type_record_t fu_arrayof_prop_type_t[fu_max_prop_type];

// The global nets of the sheet being walked.
struct fu_global_net_record_t {
  tm_string_record_t nvalue;  // the global name
  int32_t net_ind;
  fu_global_net_record_t* ptrto_next_rec;
};

// ---- The file header ----
struct fu_general_info_record_t {
  int16_t day;
  int16_t month;
  int16_t year;
  int16_t reserved;
  float software_revision;
  int32_t nbof_prop_instance;
  int32_t nbof_prop_pin;
  int32_t nbof_prop_net;
  int32_t nbof_char;
  int32_t nbof_string;
  int32_t nbof_prop;
  int32_t nbof_instance;
  int32_t nbof_pin;
  int32_t nbof_net;
  int32_t nbof_net_child;
  int32_t nbof_pinm;
  int32_t nbof_macro;
  float time_step;
  int16_t num_errors;
  int16_t num_warnings;
};

// ---- The holder ----
struct fu_defref_exp_rec_t {
  int32_t max_char_cur;
  int32_t max_string_cur;
  int32_t max_prop_cur;
  int32_t max_pin_cur;
  int32_t max_inst_cur;
  int32_t max_net_cur;
  int32_t max_net_child_cur;
  int32_t max_pinm_cur;
  int32_t max_macro_cur;
  // Block b (1 to 500) of a kind is entry b - 1.
  char* arrayof_bcharptr[fu_max_blocks];
  fu_string_record_t* arrayof_bstringptr[fu_max_blocks];
  fu_prop_record_t* arrayof_bpropptr[fu_max_blocks];
  fu_pin_record_t* arrayof_bpinptr[fu_max_blocks];
  fu_inst_record_t* arrayof_binstptr[fu_max_blocks];
  fu_net_record_t* arrayof_bnetptr[fu_max_blocks];
  fu_net_child_record_t* arrayof_bnetchildptr[fu_max_blocks];
  fu_pinm_record_t* arrayof_bpinmptr[fu_max_blocks];
  fu_macro_record_t* arrayof_bmacroptr[fu_max_blocks];
  fu_arrayof_prim_t primitive;
  int32_t nbof_primitive;
  fu_arrayof_param_t parameter;
  int32_t nbof_parameter;
  fu_arrayof_prop_type_t property_instance;
  int32_t nbof_property_instance;
  fu_arrayof_prop_type_t property_pin;
  int32_t nbof_property_pin;
  fu_arrayof_prop_type_t property_net;
  int32_t nbof_property_net;
  fu_global_net_record_t* ptrto_first_global_net;
  fu_global_net_record_t* ptrto_cur_global_net;
  float time_step;
  fu_general_info_record_t general_info;
  int32_t designfile;  // -1 when none is open
  bool open_file_ok;
  bool tm_graphics_used;
};

extern fu_defref_exp_rec_t fu_sext;

// The flat module's debug log (debug_fuln2 in the expand editor, debug_fudfi
// in a program that loads a flat design file) and the dump stream of RUN.
extern FILE* fu_debf;
extern FILE* fu_fdat;
// Writes to fu_debf (printf form), when it is open.
void fu_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Record access: the record of a 1-based index, or the fatal stop ----
fu_string_record_t* fu_ptrto_string_rec(int32_t index);
fu_prop_record_t* fu_ptrto_prop_rec(int32_t index);
fu_net_record_t* fu_ptrto_net_rec(int32_t index);
fu_net_child_record_t* fu_ptrto_net_child_rec(int32_t index);
fu_pin_record_t* fu_ptrto_pin_rec(int32_t index);
fu_inst_record_t* fu_ptrto_inst_rec(int32_t index);
fu_pinm_record_t* fu_ptrto_pinm_rec(int32_t index);
fu_macro_record_t* fu_ptrto_macro_rec(int32_t index);
char* fu_ptrto_chars(int32_t string_index);

// Chain access: the record at a 1-based position of a net's chain.
fu_net_child_record_t* fu_net_ptrto_net_child_rec(int32_t net_index, int32_t n0_child);
fu_pin_record_t* fu_net_ptrto_pin_in_rec(int32_t net_index, int32_t n0_pin);
fu_pin_record_t* fu_net_ptrto_pin_out_rec(int32_t net_index, int32_t n0_pin);

// The fatal stop of the flat module.
[[noreturn]] void fu_error_stop();

// ---- Taking record slots (the savers and the walk) ----
// The record of index n, its block allocated (zeroed) when n takes the first
// slot of a block or the block does not exist yet. The index must be 1 to
// 500000; the caller has checked it and raised the count.
fu_pin_record_t* fu_take_pin_slot(int32_t index);
fu_inst_record_t* fu_take_inst_slot(int32_t index);
fu_net_record_t* fu_take_net_slot(int32_t index);
fu_pinm_record_t* fu_take_pinm_slot(int32_t index);
fu_macro_record_t* fu_take_macro_slot(int32_t index);

// ---- Savers of strings, properties and net children ----
void fu_save_string(tm_string_record_t str, int32_t* index, fu_string_record_t** ptrto_string_rec);
void fu_save_prop_str(tm_string_record_t nvalue, int32_t* index, fu_prop_record_t** ptrto_prop_rec);
// The three values must each fit 16 bits; a value that does not is refused:
// a line in the debug log, 0 stored in its place, and `refused` set (the
// record is made all the same, so the properties of a record stay in step).
void fu_save_prop_int(int32_t valuei1, int32_t valuei2, int32_t valuei3, int32_t* index,
                      fu_prop_record_t** ptrto_prop_rec, bool* refused);
void fu_save_prop_time(int32_t valuet1, int32_t valuet2, int32_t valuet3, int32_t* index,
                       fu_prop_record_t** ptrto_prop_rec);
void fu_save_prop_real(float valuer1, float valuer2, float valuer3, int32_t* index,
                       fu_prop_record_t** ptrto_prop_rec);
void fu_save_net_child(int32_t net_index, tm_string_record_t sim_path, int16_t object_id,
                       int32_t name, int16_t net_kind);

// ---- Flags of flat records (obj_type 0 instance, 1 pin, 2 net) ----
void fu_inq_object_selected(int32_t obj_ind, int16_t obj_type, bool* result);
void fu_inq_object_in_range_a(int32_t obj_ind, int16_t obj_type, bool* result);
void fu_inq_object_in_range_b(int32_t obj_ind, int16_t obj_type, bool* result);
void fu_inq_object_in_range_c(int32_t obj_ind, int16_t obj_type, bool* result);
void fu_set_object_selected(int32_t obj_ind, int16_t obj_type, const bool* result);
void fu_set_object_in_range_a(int32_t obj_ind, int16_t obj_type, bool result);
void fu_set_object_in_range_b(int32_t obj_ind, int16_t obj_type, bool result);
void fu_set_object_in_range_c(int32_t obj_ind, int16_t obj_type, bool result);
void fu_setinst_notpicked_nottempo(int8_t file_index, STATUS_T* status);
void fu_setnet_notpicked_nottempo(int8_t file_index, STATUS_T* status);

// ---- The flat design file ----
// Copies the record counts, the settings counts and the time step of
// `fu_sext` into `info`.
void fu_general_info_counts(fu_general_info_record_t* info);
// Writes the header `fu_sext.general_info` and every table at the current
// position of `fd`, field by field; false as soon as a write fails.
bool fu_write_design(int fd);
// Writes the whole file under a temporary name beside `path` and renames it
// into place; false (and nothing at `path` changed) when any step fails.
bool fu_write_design_file(const char* path);
// Gives back every block and zeroes the records and counts of `fu_sext`
// (the settings and the time step stay). For tests and tools that load more
// than one design in one process.
void fu_release_design();

// ---- The flat design reader ----
struct fui_string_record_t {
  int32_t len;
  char* charp;
};
constexpr int32_t fui_buffer_size = 208;  // buffers the reader allocates
constexpr int32_t fui_max_props = 20;

struct fui_prop_record_t {
  fui_string_record_t name;
  int16_t vtype;
  union {
    fui_string_record_t svalue;
    int32_t ivalue[3];
    int32_t tvalue[3];
    float rvalue[3];
  };
};
typedef fui_prop_record_t* fui_properties_arrray_t[fui_max_props];

struct fui_coordinate_t {
  float x;
  float y;
};

struct fui_net_record_t {
  int32_t self_id;
  fui_string_record_t name;
  int16_t net_type;
  int16_t net_kind;
  int16_t net_bus_start;
  int16_t net_bus_end;
  fui_string_record_t sim_path;
  int32_t bus;
  int32_t father_net;
  int32_t first_sub_net;
  int32_t next_sub_net;
  int32_t netind_start;
  int8_t nb_of_property;
  fui_properties_arrray_t prop;
};

struct fui_pin_record_t {
  int32_t self_id;
  fui_string_record_t name;
  int16_t pin_type;
  fui_string_record_t sim_path;
  int32_t instance;
  int32_t net;
  int16_t pin_start;
  int16_t pin_end;
  int16_t pin_net_start;
  int8_t nb_of_property;
  fui_properties_arrray_t prop;
  fui_coordinate_t location;
};

struct fui_instance_record_t {
  int32_t self_id;
  fui_string_record_t name;
  fui_string_record_t sim_path;
  fui_string_record_t file_path;
  bool primitive;
  int32_t owning_instance;
  int8_t nb_of_property;
  fui_properties_arrray_t prop;
  fui_coordinate_t location;
  int16_t timing_index;
};

// Module globals of the reader.
extern int32_t fu_ner;
extern int32_t fu_nwa;
extern int argc_ofmain;
extern char** argv_ofmain;
extern STATUS_T fui_rstatus;  // status variable of the reader's fatal calls
extern const tm_error_array& fui_error_array;

void fui_init_dfi(fui_string_record_t dirname, fui_string_record_t filename, STATUS_T* status);
// Closes the design file and the reader's debug log "debug_fudfi". A log
// that could not be written whole (a full disk) is told on the standard
// output, and fui_debug_log_failed answers true from then on.
void fui_close_dfi(int32_t* num_errors, int32_t* num_warnings);
bool fui_debug_log_failed();

void fui_get_first_net(int32_t* net_index);
void fui_get_next_net(int32_t* net_index);
void fui_get_first_instance(int32_t* inst_index);
void fui_get_next_instance(int32_t* inst_index);
void fui_get_first_pin_of_instance(int32_t inst_index, int32_t* pin_index);
void fui_get_next_pin_of_instance(int32_t* pin_index);
void fui_get_first_pin_in_of_net(int32_t net_index, int32_t* pin_index, int16_t* pin_type);
void fui_get_first_pin_out_of_net(int32_t net_index, int32_t* pin_index, int16_t* pin_type);
// The next pin of the chain and its own io type; 0 and 0 at the end.
void fui_get_next_pin_in_of_net(int32_t* pin_index, int16_t* pin_type);
void fui_get_next_pin_out_of_net(int32_t* pin_index, int16_t* pin_type);

void fui_get_net_record(int32_t net_index, fui_net_record_t** rec);
void fui_get_instance_record(int32_t inst_index, fui_instance_record_t** rec);
void fui_get_pin_record(int32_t pin_index, fui_pin_record_t** rec);
// Give back a record the fillers allocated, with its texts and property
// records, and set the caller's pointer to null (a null pointer is left as
// it is). For the caller that owns the record and is done with it.
void fui_free_net_record(fui_net_record_t** rec);
void fui_free_instance_record(fui_instance_record_t** rec);
void fui_free_pin_record(fui_pin_record_t** rec);
bool fui_find_net_property(const fui_net_record_t* rec, fui_string_record_t name,
                           fui_prop_record_t** prop);
bool fui_find_pin_property(const fui_pin_record_t* rec, fui_string_record_t name,
                           fui_prop_record_t** prop);
bool fui_find_instance_property(const fui_instance_record_t* rec, fui_string_record_t name,
                                fui_prop_record_t** prop);

void fui_copy_const(const char* str_in, fui_string_record_t* str_out);
void fui_copy_string(fui_string_record_t str_in, fui_string_record_t* str_out);
void fui_copy_string_fu_fui(int32_t str_index, fui_string_record_t* str_out);
void fui_copy_string_fu_tm(int32_t str_index, tm_string_record_t* str_out);
void fui_coprec_tm_fui(const tm_string_record_t* str_in, fui_string_record_t* str_out);
char* fui_writestr(fui_string_record_t str_in);
bool fui_equal_string(fui_string_record_t s1, fui_string_record_t s2);
char fui_upper_case(const char* ch);
bool fuistring_iden_tmstring(int32_t str_index, const tm_string_record_t* str);
bool tmstring_equal_fuistring(const tm_string_record_t* str, int32_t str_index);
void fui_integer_to_string(int32_t value, fui_string_record_t* str_out);
void fui_real_to_string(float value, int16_t decimals, fui_string_record_t* str_out);
void fui_findchar(fui_string_record_t text, const tm_char_set_t* set, char* ch, int32_t* pos);
void fui_rd_string_t(fui_string_record_t text, const tm_char_set_t* set,
                     fui_string_record_t* str_out, int32_t* pos);
void fui_get_arg(int16_t arg_n0, fui_string_record_t* str_out, STATUS_T* status);
void fui_get_date(int16_t* day, int16_t* month, int16_t* year, int16_t* hour, int16_t* minute);
[[noreturn]] void fui_set_status(int16_t code, STATUS_T* status);
