// What the parts of the flat design module share and nothing outside uses.
#pragma once

#include "fuln9a.h"

fu_string_record_t* fu_take_string_slot(int32_t index);
fu_prop_record_t* fu_take_prop_slot(int32_t index);
fu_net_child_record_t* fu_take_net_child_slot(int32_t index);
// A fresh zeroed block of 1000 characters as block `block` (1 to 500).
char* fu_new_char_block(int32_t block);

// The text a string record of length 0 points at.
extern char fu_empty_text[1];

// The reader's refusal of a damaged file: one line naming the record and
// the field, in the reader's log and on the standard output; gives false.
bool fu_refuse_file(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The whole-file check of a design the reader has loaded (its header `h`):
// false, after the refusal line, at the first fault.
bool fu_check_loaded_design(const fu_general_info_record_t& h);
