// Plot files in PCL 5 with embedded HP-GL/2: the stream of the plot being
// written, the writers of objects, pins, nets and junction dots, the end of a
// plot, and the sheet-level plot of frames, instances and nets.
#pragma once

#include <cstdio>

#include "tm_objects.h"

// The stream of the plot file being written; null when none is open.
extern FILE* tm_fplo;

// Opens the plot file and writes its set-up when *scaling_done is false:
// printer reset, HP-GL/2 entry, orientation, scaling points and user units,
// pen 1 of 0.4 mm; fixes tm_vext.lpplot_scale from the file's page size.
// A file that cannot be opened leaves *plot_ok false and writes nothing.
void tm_plotfile_open(tm_string_record_t plot_pathname, tm_file_index_t file_index,
                      bool plot_rotate, bool* scaling_done, bool* plot_ok);

// Writes the subtree of obj_in_id seen through instance inst_id (0: none),
// opening the file first when *scaling_done is false.
void tm_plotfile_object(tm_string_record_t plot_pathname, tm_file_index_t file_index,
                        INTEGER16 obj_in_id, INTEGER16 inst_id, bool plot_rotate,
                        bool* scaling_done, bool* plot_ok);
void tm_plotfile_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                      STATUS_T* status);
void tm_plotfile_pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     STATUS_T* status);
void tm_plotfile_net(tm_file_index_t file_index, INTEGER16 net_id, STATUS_T* status);
void tm_plotfile_dot(tm_pointreal_t page_dim, tm_pointreal_t pt1, INTEGER32 dot_w);
// Writes the epilogue and closes the plot file; tm_fplo is null afterwards.
// True when the whole plot file is in place; false (one error more, the file
// it would have replaced left as it was) when a write or the close failed.
bool tm_plotfile_end();

// The sheet-level plot. Calling order: *scaling_done false and *plot_ok true;
// frames; when *plot_ok holds, instances; when it holds, nets; when it holds,
// tm_plotfile_end. Whichever group has the first live object opens the file.
void kv_plotfile_all_frame(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                           bool plot_rotate, bool* scaling_done, bool* plot_ok);
void kv_plotfile_one_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                          tm_string_record_t plot_pathname, bool plot_rotate, bool* scaling_done,
                          bool* plot_ok);
void kv_plotfile_all_inst(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                          bool plot_rotate, bool* scaling_done, bool* plot_ok);
void kv_plotfile_all_net(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                         bool plot_rotate, bool* scaling_done, bool* plot_ok);
