// The hierarchy walk shared by the SPICE3 netlister (pevrank) and the PSTAR
// netlister (wovel): the program frame around it (start-up, the netlist file,
// shut-down and the fatal routine), the walk of one sheet level, the net
// naming and merging of a level, the pin sort, the model list and the
// sub-sheet lookup. Each program supplies its format (nl_format_t): the
// level frame, the instance step and the few texts in which the two differ.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fu_sheetprops.h"
#include "tm_mod0.h"

constexpr int nl_max_level = 28;
constexpr int nl_max_sort_pin = 256;
constexpr int nl_max_errors = 30;  // more counted errors than this stop the walk

// One hierarchy level: the file slot of the sheet last loaded for it and
// that sheet's path.
struct nl_file_record_t {
  tm_file_index_t file_index;
  tm_string_record_t file_path;
};
typedef nl_file_record_t nl_arrayof_file_rec_t[nl_max_level];

// A model met during the walk. Besides its name and pin count it keeps the
// directory of the symbol that introduced it and whether that instance was a
// primitive, so that two different sub-circuits under one name are told
// apart.
struct nl_old_model_record_t {
  tm_string_record_t nvalue;
  INTEGER32 nb_pin;
  nl_old_model_record_t* ptrto_prev_rec;
  tm_string_record_t dirname;
  bool primitive;
};

// A name record of a level: local net names, ports, globals.
struct nl_name_record_t {
  tm_string_record_t nvalue;
  INTEGER16 net_id;
  nl_name_record_t* ptrto_prev_rec;
};

// One entry of the pin sort.
struct nl_sort_pin_rec_t {
  INTEGER16 pin_id;
  INTEGER16 pin_n0;
  tm_string_record_t* ptrto_pinname;
  tm_string_record_t* ptrto_netname;
};
typedef nl_sort_pin_rec_t* nl_arsortpin_array_t[nl_max_sort_pin + 1];  // entries 1 to 256

// The program's global state.
struct nl_defref_var_rec_t {
  tm_file_index_t file_id_cur;
  nl_arrayof_file_rec_t arrayof_file;  // level n in entry n - 1
  nl_old_model_record_t* ptrto_last_model;
  INTEGER16 expand_level;
  INTEGER16 file_level_cur;
  INTEGER16 file_level_max;
  tm_file_index_t file_id_context;
  FILE* netlistfile;
  tm_string_record_t primauxprop;
};

struct nl_level_t;

// What one netlister writes and how it names things.
struct nl_format_t {
  const char* program;         // "PEVRANK", "WOVEL" (summary line)
  const char* root_name;       // "pevrank_root"
  const char* title;           // first line of the banner
  const char* version_line;    // "######   PEVRANK  version ..."
  const char* debug_name;      // "debug_pevric3"
  const char* netlist_name;    // "spice3file"
  const char* default_model;   // primitive property without a second argument ("" none)
  const char* tag;             // "PVR3" or "WVL" in the log lines
  const char* unnamed_prefix;  // "N_" or "N"
  bool spaced_log;             // the PSTAR spacing of the bus and port-pin log lines
  // The two header lines of a level.
  void (*level_header)(FILE* f, const tm_string_record_t& text);
  // Once per symbol, before its instances.
  void (*symbol_step)(nl_level_t& lv);
  // One instance; the sort entries hold the symbol's pins.
  void (*instance_step)(nl_level_t& lv);
  // The end of a level: its frame around the buffered lines.
  void (*level_end)(nl_level_t& lv);
};

// One level of the walk, as the format's steps see it.
struct nl_level_t {
  const nl_format_t* fmt;
  tm_file_index_t fi;
  INTEGER16 level;
  INTEGER16 highest;
  INTEGER16 obj_inst_id_1;
  tm_string_record_t sim_path;
  tm_string_record_t model_name;
  // The text after the model name in the frame of a sub-circuit: SPICE3
  // its header text, PSTAR the rest of its model text (pins, parameters).
  std::string net_list;
  tm_string_record_t file_path;
  std::vector<std::string> lines;  // the level's netlist lines, written whole
  nl_arsortpin_array_t pinarpt;
  std::vector<INTEGER16> pin_fin;  // sorted position of each symbol pin, by object id
  // The symbol being listed.
  INTEGER16 symbol_id;
  tm_string_record_t dirname;        // the symbol's directory
  tm_string_record_t file_pathname;  // its current data file
  INTEGER32 nb_pin;
  std::string symbol_params;  // SPICE3: "parameters " and PARDEF
  // The instance being listed.
  INTEGER16 inst_id;
  tm_string_record_t instance_name;
  tm_string_record_t instance_sim_path;
};

// The names each program knows its records by.
typedef nl_defref_var_rec_t pvr_defref_var_rec_t;
typedef nl_defref_var_rec_t wvl_defref_var_rec_t;
typedef nl_file_record_t pvr_file_record_t;
typedef nl_file_record_t wvl_file_record_t;
typedef nl_old_model_record_t pvr_old_model_record_t;
typedef nl_old_model_record_t wvl_old_model_record_t;
typedef nl_name_record_t pvr_local_net_record_t;
typedef nl_name_record_t pvr_port_net_record_t;
typedef nl_name_record_t pvr_global_net_record_t;
typedef nl_name_record_t wvl_local_net_record_t;
typedef nl_name_record_t wvl_port_net_record_t;
typedef nl_name_record_t wvl_global_net_record_t;
typedef nl_sort_pin_rec_t pvr_sort_pin_rec_t;
typedef nl_sort_pin_rec_t wvl_sort_pin_rec_t;

extern nl_defref_var_rec_t* nl_ext;  // the program's state record
extern INTEGER32 nl_num_warnings;    // warnings of the run

// The program: main's echo of the arguments, the root (start-up, walk,
// shut-down); the exit status is 0 when the netlist is the whole design
// (errors that leave it whole, such as a sub-sheet not checked, are counted
// and reported, and yet the status is 0).
int nl_main(const nl_format_t& fmt, int argc, char* argv[]);

// The netlister's fatal routine: messages, files closed, exit status 1.
[[noreturn]] void nl_set_status(INTEGER16 error_code, STATUS_T* status);

// The walk of one level.
void nl_process_inst_of_sheet(const nl_format_t& fmt, INTEGER16 obj_inst_id_1, INTEGER16 level,
                              const tm_string_record_t& sim_path,
                              const tm_string_record_t& model_name, const std::string& net_list,
                              STATUS_T* status);
void nl_get_sheet_for_expand(const nl_format_t& fmt, const tm_string_record_t& file_path,
                             INTEGER16 level, tm_file_index_t* file_index, bool* sheet_found);
void nl_sort_pinname(nl_level_t& lv, INTEGER16 symbol_id, INTEGER32* nb_pin);
void nl_sortpin(INTEGER32 l, INTEGER32 r, nl_arsortpin_array_t pinarpt);
void nl_ptrto_old_model_record(const tm_string_record_t& name, nl_old_model_record_t** record,
                               bool* found);
INTEGER16 nl_master_net(const nl_format_t& fmt, tm_file_index_t fi, INTEGER16 net_id);

// Helpers of the instance steps.
// Fills the sort entries' net names with the nets of the instance's pins.
void nl_instance_pin_nets(nl_level_t& lv);
// Registers the model; true when it is new. A new model that is not a
// primitive is then expanded with nl_expand_model. An instance that is not a
// primitive and whose symbol's sheet the walk is in already ends the run.
bool nl_register_model(nl_level_t& lv, const tm_string_record_t& name, bool primitive);
// Loads the sub-sheet of the instance's symbol one level deeper and walks it.
void nl_expand_model(nl_level_t& lv, const tm_string_record_t& model_text,
                     const std::string& header_text, bool log_found);
// A property of the instance, the symbol.
bool nl_inst_prop(nl_level_t& lv, const char* name, tm_string_record_t* value);
bool nl_symb_prop(nl_level_t& lv, const char* name, tm_string_record_t* value);
// The two lines that end many reports: the level's instance path, then its file.
void nl_level_trailer(const nl_level_t& lv);
// "!!       \"...\"" on standard output.
void nl_out_path(const tm_string_record_t& path);
// Counts an error, then stops the run through the fatal routine.
[[noreturn]] void nl_fatal();

// Small string helpers.
tm_string_record_t nl_rec(const char* text);
tm_string_record_t nl_rec(const std::string& text);
std::string nl_str(const tm_string_record_t& r);
// Removes one pair of single quotes, then one pair of double quotes.
void nl_strip_quotes(tm_string_record_t* value);
