// Copies of objects: the save's compacting copy of a slot's objects into
// another slot, the ordinary copy of one object into the current slot, and
// moving an object's origin.
#pragma once

#include "tm_objects.h"

// Status codes of the copies.
enum : INTEGER16 {
  tm_code_object_structure_invalid = 46,
  tm_code_cant_move_main_object = 57,
  tm_code_cant_move_primary_object = 58,
};

void tm_object_copy_bye(tm_file_index_t sfile_index, INTEGER16 sobj_id, tm_file_index_t tfile_index,
                        INTEGER16* tobj_id, STATUS_T* status);
void tm_object_copy_bye_link(tm_file_index_t sfile_index, INTEGER16 sobj_id,
                             tm_file_index_t tfile_index, STATUS_T* status);
void tm_object_copy(tm_file_index_t file_index_s, INTEGER16 sobj_id, tm_pointreal_t new_origin,
                    tm_file_index_t file_index, INTEGER16* tobj_id, STATUS_T* status);
void tm_set_object_origin(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t origin,
                          STATUS_T* status);
