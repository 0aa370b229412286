// Property values of the objects of a sheet open in a file slot: a symbol's
// body, an instance (its own body properties, else its symbol's), a symbol
// pin, an instance pin's property family, a net and a frame. Every failure is
// fatal (the toolkit's fatal status routine); nothing is changed. And the
// visibility pass run on a sheet just loaded.
#pragma once

#include "tm_mod0.h"

void fu_get_valueof_prop_symb(tm_file_index_t file_index, INTEGER16 symbol_id,
                              tm_string_record_t prop_name, tm_string_record_t* prop_value,
                              bool* value_found);
void fu_get_valueof_prop_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                              tm_string_record_t prop_name, tm_string_record_t* prop_value,
                              bool* value_found);
void fu_get_valueof_prop_pin(tm_file_index_t file_index, INTEGER16 pin_id,
                             tm_string_record_t prop_name, tm_string_record_t* prop_value,
                             bool* value_found);
void fu_get_valueof_prop_pinpropfam(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                                    tm_string_record_t prop_name, tm_string_record_t* prop_value,
                                    bool* value_found);
void fu_get_valueof_prop_net(tm_file_index_t file_index, INTEGER16 net_id,
                             tm_string_record_t prop_name, tm_string_record_t* prop_value,
                             bool* value_found);
void fu_get_valueof_prop_frame(tm_file_index_t file_index, INTEGER16 frame_id,
                               tm_string_record_t prop_name, tm_string_record_t* prop_value,
                               bool* value_found);

// After a sheet has been loaded into a slot: every live property whose
// visible switch is off gets the invisible status bit, so that the drawing
// leaves it out: the properties of each live symbol's body and of each of
// its live pins, of each live instance's body property family and of each
// of its pin property families, and of each live net and live frame.
// Nothing goes to the undo log.
void fu_post_init_file_Index_cmd(INTEGER32 file_index);
