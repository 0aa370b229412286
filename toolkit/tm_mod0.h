// Chief header of the toolkit: the shared records, the process-wide state
// record `tm_vext` and the routines of the base layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <X11/Xlib.h>

#include "tm_records.h"
#include "tm_status.h"
#include "tm_strings.h"
#include "tm_convert.h"
#include "tm_platform.h"
#include "tm_objects.h"
#include "tm_undo.h"
#include "tm_primitives.h"
#include "tm_buckets.h"

// One design-file slot. The stream comes second, right after the flag that
// the fatal path reads with it; the other fields start out empty.
struct tm_file_io_rec_t {
  bool version_found;                // a numbered data file was found when the slot was opened
  FILE* file_io_id;                  // the data file's stream
  bool already_open_ok = false;      // the data file's stream has been opened
  bool file_updated = false;         // set by each constructor, cleared when the slot is (re)loaded
  tm_string_record_t dirname = {};   // the design directory
  tm_string_record_t filetype = {};  // "sheet" or "symbol"
  INTEGER16 version = 0;             // version number of the data file
  tm_string_record_t link_value = {};
  tm_string_record_t file_pathname = {};
  tm_string_record_t link_pathname = {};
  tm_file_gene_rec_t* start_buf_ptr = nullptr;  // the slot's header; none until set up
};

constexpr int tm_max_file_slots = 32;

// The process-wide state record.
struct tm_defref_var_rec_t {
  // Start-up state.
  bool init_done;      // the toolkit has been initialised (with or without a display)
  bool all_init_done;  // the program has finished its start-up

  // Logs.
  FILE* debugfile;  // the debug log, or none

  // Command-line arguments.
  INTEGER32 nb_arg_comline;          // argument count, program name included
  tm_array_argcomline_t argcomline;  // record 1 the program name, 2 the first argument...

  // Range accepted by tm_check_ptr, inclusive; the whole range unless a
  // program narrows it.
  INTEGER32 admin = INT32_MIN;
  INTEGER32 admax = INT32_MAX;

  // Design database: the file slots (taken in order, never given back). The
  // object work adds the current slot, the save tables and the bucket lists.
  uint8_t num_file_open;  // slots in use, 0 to 32
  uint8_t cur_file;       // slot in which objects are created
  tm_file_io_rec_t filear[tm_max_file_slots];

  // Object creation: the current object, the level of the open-object stack
  // (tm_curfamily), the last top-level object of each slot (entry n for slot
  // n) and half the side of a pin's square.
  INTEGER16 open_obj_id;
  INTEGER16 cur_obj_level;
  INTEGER16 previous_obj_atlevel0[tm_max_file_slots + 1];
  INTEGER32 dim_pin;

  // The undo/redo log and the program counters it keeps.
  tm_undo_objet_rec_t* ptrto_undo_start;
  tm_undo_objet_rec_t* ptrto_undo_cur;
  tm_pointreal_t base_point;  // reference point of the current command
  INTEGER16 check_data_done;  // 0 never checked, 1 edited since, 2 checked
  INTEGER16 num_errors;
  INTEGER16 edit_comp_id;

  // The save's table from old object id to new id.
  tm_link_object_array_t source_to_target;

  // The pick aperture: centre, half-size and the box between them.
  tm_pointreal_t pick_ap_center;
  tm_pointreal_t pick_ap_size;
  tm_boundsreal_t pick_ap_bounds;

  // The page origin that the page-size setting gives the grid object.
  INTEGER32 origin_page_x;
  INTEGER32 origin_page_y;

  // The bucket lists of slot 1, kept while vertex_list_to_do is set.
  bool vertex_list_to_do;
  tm_object_vertexlist_array_t vertex_list_ar;
  tm_object_segmentlist_array_t segment_list_ar;

  // User interface: the display. The Motif and Xlib shells add their widgets,
  // graphics contexts, cursors, pages and viewports here.
  Display* dpy;
};

extern tm_defref_var_rec_t tm_vext;
