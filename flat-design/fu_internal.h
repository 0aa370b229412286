// What the parts of the flat design library share, and what the expand
// editor's walk shares with the savers (the early end of RUN's walk); no
// other program uses it.
#pragma once

#include <string>

#include "fuln9a.h"

fu_string_record_t* fu_take_string_slot(int32_t index);
fu_prop_record_t* fu_take_prop_slot(int32_t index);
fu_net_child_record_t* fu_take_net_child_slot(int32_t index);
// A fresh zeroed block of 1000 characters as block `block` (1 to 500).
char* fu_new_char_block(int32_t block);

// The text a string record of length 0 points at.
extern char fu_empty_text[1];

// RUN's walk can end early without ending the program. RUN sets
// `fu_walk_active` while it walks; a saver whose pool of the flat design is
// full then counts an error, gives back no record (number 0) and names the
// limit in `fu_walk_stop`, where it would otherwise take the fatal stop. The
// walker ends every sheet walk at its next element once `fu_walk_stop` is
// set (it sets it itself for a sheet that contains itself, a hierarchy
// deeper than its levels and a damaged sheet; the macro pin saver for a
// one-bit block pin on a bus bit), and RUN then refuses the design with
// that line.
extern bool fu_walk_active;
extern std::string fu_walk_stop;
// Sets the reason the walk ends, unless one is set already.
void fu_stop_walk(const std::string& line);
// The reader's refusal of a damaged file: one line naming the record and
// the field, in the reader's log and on the standard output; gives false.
bool fu_refuse_file(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The path of the flat design file being loaded, named by the refusal line
// (a program may read more than one file: gish reads a control file too).
void fu_set_refused_path(const std::string& path);
// The whole-file check of a design the reader has loaded (its header `h`):
// false, after the refusal line, at the first fault.
bool fu_check_loaded_design(const fu_general_info_record_t& h);
