// Hit tests and the pick aperture, the leaf constructors of the graphic
// primitives and properties, and the page size, grid and snap settings held
// in a file's grid object.
#pragma once

#include "tm_objects.h"

// Status codes of the leaf constructors and the settings.
enum : INTEGER16 {
  tm_code_page_obj_id_invalid = 44,
  // Each value is written out, so a name can be added or moved here without renumbering the
  // others. Codes 60 to 67 belong to constructors declared below; the vertex, the segment and the
  // property have no code of their own in this list.
  tm_code_invalid_arc3p_2d = 60,
  tm_code_invalid_circle_2d = 61,
  tm_code_invalid_grid_2d = 62,
  tm_code_invalid_line_2d = 63,
  tm_code_invalid_polyline_2d = 64,
  tm_code_invalid_polyline5_2d = 65,
  tm_code_invalid_rectangle_2d = 66,
  tm_code_invalid_tag = 67,
};

// ---- Hit tests and the pick aperture ----
bool tm_point_inside_bounds16(const tm_bounds16_t* bounds, INTEGER16 x, INTEGER16 y,
                              STATUS_T* status);
// Real coordinates are 32-bit integers, not floating point. Handing one to
// tm_point_inside_bounds16 would compile but silently narrow it to 16 bits.
bool tm_point_inside_boundsreal(const tm_boundsreal_t* bounds, INTEGER32 x, INTEGER32 y,
                                STATUS_T* status);
bool tm_point_insideon_boundsreal(const tm_boundsreal_t* bounds, INTEGER32 x, INTEGER32 y,
                                  STATUS_T* status);
bool tm_part_object_outside_bounds(const tm_boundsreal_t* obj_bounds, const tm_boundsreal_t* bounds,
                                   STATUS_T* status);
// Unlike tm_part_object_outside_bounds, which compares two boxes it is given, this one names the
// father by id. obj_bounds is not const, so pass a box that the call may overwrite.
bool tm_part_object_outside_father_bounds(tm_file_index_t file_index, INTEGER16 obj_id,
                                          INTEGER16 father, tm_boundsreal_t* obj_bounds,
                                          STATUS_T* status);
bool tm_point_inside_obj_absbounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                   const tm_pointreal_t* point, STATUS_T* status);
// No aperture is passed in: the test depends on the centre and size kept by the tm_pick_ calls
// below, so set both before asking.
bool tm_obj_intersect_pick_aperture(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                    STATUS_T* status);
bool tm_pin_intersect_pick_aperture(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                                    STATUS_T* status);
void tm_compute_new_object_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 father,
                                  STATUS_T* status);
void tm_pick_inq_center(tm_pointreal_t* center, STATUS_T* status);
void tm_pick_inq_size(tm_pointreal_t* size, STATUS_T* status);
void tm_pick_set_center(tm_pointreal_t center, STATUS_T* status);
void tm_pick_set_size(tm_pointreal_t size, STATUS_T* status);
// Has no status argument, so the result is all a caller gets back. The page size is handed in by
// the caller, whereas tm_check_point_inpage takes only the file index.
bool tm_object_out_page(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t ptx1,
                        tm_pointreal_t page_dim);
void tm_check_point_inpage(tm_file_index_t file_index, tm_pointreal_t pt, bool* pt_ok);

// Widens the boxes of every father of an object up to the root (no undo).
void tm_widen_fathers(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* status);

// ---- Leaf constructors: each completes the current object ----
void tm_vertex_2dreal(tm_pointreal_t pt1, INTEGER16* obj_id, tm_boundsreal_t* box,
                      STATUS_T* status);
// The ends are vertex object ids, not points, so create both vertices first and pass on the ids
// they returned.
void tm_segment(INTEGER16 line_style, int8_t line_color, int8_t line_width, INTEGER16 vertex1,
                INTEGER16 vertex2, INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* status);
// A stored arc keeps pt1 as its origin and the other two points as offsets from it. An offset of
// (0,0) for pt3 marks a full circle whose diameter runs from the origin to pt2; arc_geometry in
// tm_undo.cpp relies on this.
void tm_arc3p_2dreal(INTEGER16 border_style, int8_t border_color, const tm_pointreal_t* pt1,
                     const tm_pointreal_t* pt2, const tm_pointreal_t* pt3, INTEGER16* obj_id,
                     tm_boundsreal_t* box, STATUS_T* status);
void tm_circle_real(INTEGER16 border_style, int8_t border_color, int8_t fill_color,
                    const tm_pointreal_t* center, INTEGER32 rad, INTEGER16* obj_id,
                    tm_boundsreal_t* box, STATUS_T* status);
// Undoing a page size change writes the same point to the grid's opposite_pt and to the maximum
// corner of its box, so code that changes one must change the other.
void tm_grid_real(const tm_pointreal_t* origin, const tm_pointreal_t* opposite_pt,
                  INTEGER32 step_point, INTEGER32 step_pin, bool grid_on, bool snap_on,
                  INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* status);
void tm_line_2dreal(INTEGER16 line_style, int8_t line_color, int8_t line_width,
                    const tm_pointreal_t* pt1, const tm_pointreal_t* pt2, INTEGER16* obj_id,
                    tm_boundsreal_t* box, STATUS_T* status);
// The 5 in the parameter does not bind the compiler, since an array parameter is only a pointer.
// The caller must supply the storage and keep n_points_in within it; the same holds for the 16
// points below.
void tm_polyline5_2dreal(INTEGER16 line_style, int8_t line_color, INTEGER16 n_points_in,
                         const tm_pointreal_t points[5], INTEGER16* obj_id, tm_boundsreal_t* box,
                         STATUS_T* status);
void tm_polyline_2dreal(INTEGER16 line_style, int8_t line_color, INTEGER16 n_points_in,
                        const tm_pointreal_t points[16], INTEGER16* obj_id, tm_boundsreal_t* box,
                        STATUS_T* status);
void tm_rectangle_2dreal(INTEGER16 line_style, int8_t line_color, const tm_pointreal_t* pt1,
                         const tm_pointreal_t* pt2, bool filled, int8_t fill_color,
                         INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* status);
// The one constructor in this group that returns no box, so there is nothing to merge into a
// father's bounds.
void tm_tag(const tm_string_record_t* name, const tm_string_record_t* nvalue, INTEGER16* obj_id,
            STATUS_T* status);
// rotate is 16 bits wide here, but the undo code stores a property's rotation as int8_t, so keep
// it within that range.
void tm_property_2dreal(const tm_string_record_t* name, const tm_string_record_t* nvalue,
                        bool fixed, bool visible, INTEGER16 rotate, INTEGER32 height,
                        int8_t line_color, tm_pointreal_t point, INTEGER16* obj_id,
                        tm_boundsreal_t* box, STATUS_T* status);

// ---- Page size, grid and snap settings (no undo records) ----
void tm_object_inq_grid_id(tm_file_index_t file_index, INTEGER16* grid_obj_id, STATUS_T* status);
void tm_inq_page_dim(tm_file_index_t file_index, tm_pointreal_t* page_dim, STATUS_T* status);
// As the setter logs nothing, an undoable resize needs its own tm_undo_page_size element holding
// the old and new corner.
void tm_set_page_dim(tm_file_index_t file_index, tm_pointreal_t page_dim, STATUS_T* status);
void tm_inq_grid_step(tm_file_index_t file_index, INTEGER32* grid_step, STATUS_T* status);
// The undo code has no operation for the grid step, the grid state or the snap state, so an undo
// leaves these three settings as they are.
void tm_set_grid_step(tm_file_index_t file_index, INTEGER32 grid_step, STATUS_T* status);
void tm_inq_grid_state(tm_file_index_t file_index, bool* grid_state, STATUS_T* status);
void tm_set_grid_state(tm_file_index_t file_index, bool grid_state, STATUS_T* status);
void tm_inq_snap_state(tm_file_index_t file_index, bool* snap_state, STATUS_T* status);
void tm_set_snap_state(tm_file_index_t file_index, bool snap_state, STATUS_T* status);
