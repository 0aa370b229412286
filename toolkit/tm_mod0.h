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

// One design-file slot. The fatal path reads `version_found` and closes
// `file_io_id`; the design database adds the slot's other fields here.
struct tm_file_io_rec_t {
  bool version_found;  // a numbered data file was found when the slot was opened
  FILE* file_io_id;    // the data file's stream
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

  // User interface: the display. The Motif and Xlib shells add their widgets,
  // graphics contexts, cursors, pages and viewports here.
  Display* dpy;
};

extern tm_defref_var_rec_t tm_vext;
