// The undo and redo log: one doubly linked list of elements per process, each
// recording one change to one object, grouped into steps by marker elements.
#pragma once

#include "tm_records.h"

// Operation codes.
enum : INTEGER16 {
  tm_undo_first = 0,  // the first element of the log
  tm_undo_new_step = 1,
  tm_undo_deleted = 2,
  tm_undo_undeleted = 3,
  tm_undo_selected = 4,
  tm_undo_unselected = 5,
  tm_undo_created = 6,
  tm_undo_frame_size = 7,
  tm_undo_line = 8,
  tm_undo_arc = 9,
  tm_undo_prop_height = 10,
  tm_undo_prop_rotate = 11,
  tm_undo_prop_switches = 12,
  tm_undo_prop_value = 13,
  tm_undo_moved = 14,
  tm_undo_edit_comp = 15,
  tm_undo_page_size = 16,
  tm_undo_dot_set = 17,
  tm_undo_dot_cleared = 18,
  tm_undo_net = 19,
  tm_undo_inst_rotate = 20,
  tm_undo_bounds = 21,
  tm_undo_seg_width = 22,
  tm_undo_bus_range = 23,
};

constexpr INTEGER32 tm_undo_parity = 0x12345678;

struct tm_undo_objet_rec_t {
  tm_file_index_t file_index;
  INTEGER16 object_id;
  tm_undo_objet_rec_t* previous;
  tm_undo_objet_rec_t* following;
  INTEGER16 operation;
  bool new_step;
  INTEGER32 parity;
  union {
    struct {
      INTEGER16 child1;
      INTEGER16 child2;
      INTEGER16 old_rotate;
      INTEGER16 new_rotate;
      bool old_fixed;
      bool new_fixed;
      bool set_unvisible;
      bool old_visible;
      bool new_visible;
      tm_pointreal_t old_point;
      tm_pointreal_t new_point;
    } U1;
    struct {
      tm_boundsreal_t old_bounds;
      tm_boundsreal_t new_bounds;
    } U2;
    struct {
      INTEGER32 old_dim;
      INTEGER32 new_dim;
      tm_string_record_t* ptrto_oldstr;
      tm_string_record_t* ptrto_newstr;
    } U3;
    struct {
      tm_pointreal_t old_pt1;
      tm_pointreal_t new_pt1;
      tm_pointreal_t old_pt2;
      tm_pointreal_t new_pt2;
      tm_pointreal_t old_pt3;
      tm_pointreal_t new_pt3;
    } U4;
    struct {
      bool old_is_bus;
      INTEGER16 old_bus_start;
      INTEGER16 old_bus_end;
      bool new_is_bus;
      INTEGER16 new_bus_start;
      INTEGER16 new_bus_end;
    } U5;
  } UU;
  // The log's own copies of the texts of a property-value change (operation
  // 13); U3's text references point here. Allocated on first use and kept
  // when the element is reused.
  tm_string_record_t* texts;
};

void tm_undo_init(tm_file_index_t file_index);
void tm_undo_define_new_step();
void tm_undo_put_object(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 operation);
void tm_undo_restore_one_step(bool* undo_ok);
void tm_redo_restore_one_step(bool* redo_ok);

// Stores copies of the old and new texts of a property-value change in the
// current element (the one tm_undo_put_object has just appended) and points
// its `ptrto_oldstr` and `ptrto_newstr` at them. Does nothing while the log
// has not been started.
void tm_undo_put_texts(const tm_string_record_t* oldstr, const tm_string_record_t* newstr);

// Where the log stands when a command begins: the log started (each start
// is a new one) and its current element.
struct tm_undo_mark_t {
  int log;
  tm_undo_objet_rec_t* element;
};
tm_undo_mark_t tm_undo_inq_mark();

// Takes back every change logged since `mark`, newest first, as UNDO
// applies them, and drops them from the log, so that no REDO brings them
// back: the log ends at the mark's element again. `on_step`, when given, is
// called with each step marker taken back, once the changes of its step are
// (a program keeps things of its own beside the log, step by step). Nothing
// happens when the log was started again since, or when the mark's element
// is not behind the current one (an UNDO went back past it). Answers how
// many changes were taken back.
int tm_undo_take_back(const tm_undo_mark_t& mark, void (*on_step)(tm_undo_objet_rec_t* marker));
