// The sheet check, the exports (data dump and the three script writers), the
// plot command and the probe request of the sheet editor, with the small
// walks over the edit sheet that they share.
#pragma once

#include <cstdio>
#include <string>

#include "kolv5.h"
#include "tm_geometry.h"
#include "tm_plot.h"

// ---- Commands ----
void kv_check_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_generate_data_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_generate_script_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_plot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_give_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Writers of the exports ----
extern FILE* kv_fdat;  // the data dump's stream
extern FILE* kv_fscr;  // the script writers' stream
extern FILE* kv_fcsh;  // the check's reference report
void kv_gen_data(tm_file_index_t file_index, bool* gen_ok);
void kv_gen_script_kolv(tm_file_index_t file_index, bool* gen_ok);
void kv_gen_script_brim(tm_file_index_t file_index, bool* gen_ok);
void kv_gen_script_mentor(tm_file_index_t file_index, bool* gen_ok);

namespace kolv {

// The record of an id of slot `f`, and the slot's highest id.
inline tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}
inline INTEGER16 id_max(tm_file_index_t f) {
  return tm_header_id_max(f, status);
}
inline bool in_range(tm_file_index_t f, INTEGER16 id) {
  return id >= 1 && id <= id_max(f);
}
// An id in range whose object is not deleted.
inline bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !tm_gene_deleted(at(f, id));
}
template <typename R>
R* rec(tm_file_index_t f, INTEGER16 id) {
  return reinterpret_cast<R*>(at(f, id));
}
inline tm_object_property_rec_t* prop(tm_file_index_t f, INTEGER16 id) {
  return rec<tm_object_property_rec_t>(f, id);
}

// Calls visit(id) for each live child of `father` in sibling order; the walk
// stops at an id outside 1..highest.
template <typename Visit>
void each_live_child(tm_file_index_t f, INTEGER16 father, Visit visit) {
  if (!in_range(f, father)) return;
  for (INTEGER16 k = at(f, father)->child1; in_range(f, k);) {
    const INTEGER16 next = at(f, k)->following;
    if (!tm_gene_deleted(at(f, k))) visit(k);
    k = next;
  }
}

// The live members of a family, by its first/next iterators.
template <typename First, typename Next, typename Visit>
void each_live(tm_file_index_t f, First first, Next next, Visit visit) {
  INTEGER16 fam = 0, k = 0;
  first(f, &fam, &k, status);
  while (in_range(f, k)) {
    const bool dead = tm_gene_deleted(at(f, k));
    if (!dead) visit(k);
    next(f, &k, status);
  }
}
template <typename Visit>
void each_live_inst(tm_file_index_t f, Visit visit) {
  each_live(f, kv_inq_first_inst_id, kv_inq_next_inst_id, visit);
}
template <typename Visit>
void each_live_net(tm_file_index_t f, Visit visit) {
  each_live(f, kv_inq_first_net_id, kv_inq_next_net_id, visit);
}
template <typename Visit>
void each_live_frame(tm_file_index_t f, Visit visit) {
  each_live(f, kv_inq_first_frame_id, kv_inq_next_frame_id, visit);
}

// The pairs of symbol pin and pin property family of an instance, while both
// ids lie in range.
template <typename Visit>
void each_pin_pair(tm_file_index_t f, INTEGER16 inst, Visit visit) {
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  while (in_range(f, pin) && in_range(f, ppf)) {
    visit(pin, ppf);
    kv_inq_inst_next_pin_id(f, &pin, &ppf, status);
  }
}

// The two-decimal text of a design value ("0.0" for zero).
std::string real(INTEGER32 v);
std::string name_of(const tm_object_property_rec_t* p);
std::string value_of(const tm_object_property_rec_t* p);
// Equal ignoring the case of a to z.
bool same_text(const std::string& a, const std::string& b);
// A history line made with a format.
void show(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The edit slot's directory.
std::string edit_dir();
// Opens `path` for writing with the toolkit's opener; null when it cannot.
FILE* open_for_writing(const std::string& path);

// The symbol lookup of the exports: the first word of the symbol's path
// (cut at blanks and commas), its directory and whether its link file exists.
struct SymbolLookup {
  INTEGER16 symbol = 0;
  bool found = false;
  std::string dir;
};
void look_up_symbol(tm_file_index_t f, INTEGER16 symbol, SymbolLookup* out);

}  // namespace kolv
