// Properties, frames and instance names of the sheet editor: the handlers of
// ADD PROperty, TEMPlate PROperty, the CHAnge PROperty family, EDIt
// PROperty, ADD FRAme, CHAnge FRAme DIMension, NUMerotate INSTance and
// DENumerotate INSTance, and the routines they share.
#pragma once

#include <utility>
#include <vector>

#include "kolv5.h"

// ---- Handlers ----
void kv_add_property_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_prop_height_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_prop_orientation_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_prop_position_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_prop_switches_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_prop_value_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_edit_property_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_add_frame_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_frame_dimension_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_num_inst_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_denum_inst_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- The limits of a property's name and value ----
// Every command that takes a property name or value from the user accepts
// at most these lengths, the longest texts that the toolkit copies, shows,
// lists and puts back on UNDO; a longer text is refused where it enters,
// with one history line, and nothing changes.
constexpr INTEGER32 kv_prop_name_max = tm_name_max_len;    // 63
constexpr INTEGER32 kv_prop_value_max = tm_value_max_len;  // 95
extern const char* const kv_prop_name_too_long;
extern const char* const kv_prop_value_too_long;
extern const char* const kv_prop_name_not_ascii;
extern const char* const kv_prop_value_not_ascii;

// The message line for a name or value that does not fit, or holds a
// character that is not printable ASCII, or none.
const char* kv_prop_text_refusal(const tm_string_record_t* name, const tm_string_record_t* value);

// Gives a property a new value (at most kv_prop_value_max characters) as one
// undo element of kind property value, and recomputes the property's box.
void kv_set_prop_value(tm_file_index_t f, INTEGER16 prop_id, const tm_string_record_t& value);

// The boxes of an object and of its fathers up to the root, taken before a
// constructor widens them (constructors record no undo for that); record()
// then logs each box that changed as one undo element, so that UNDO gives
// the old boxes back.
class KvBoxesBefore {
 public:
  KvBoxesBefore(tm_file_index_t f, INTEGER16 id);
  void record() const;

 private:
  tm_file_index_t f_;
  std::vector<std::pair<INTEGER16, tm_boundsreal_t>> boxes_;
};

// Whether a text is a valid bus name for a NET property.
bool kv_net_value_ok(const tm_string_record_t& value);
