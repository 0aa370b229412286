// Drawing of design objects into the viewports of the Xlib flavour: the
// primitive, pin, net, probe-label and mark drawers, the walk of an object
// tree, the fitting of a viewport to an object or a rectangle, the grid
// visibility, refresh and pan of a viewport, the base-point and cross markers,
// the link line and the whole-file pictures.
//
// Every drawer takes the viewport id first and draws through the object
// drawers both flavours share (tm_draw_objects.h) over this flavour's page
// target (tm_xl_page_target.cpp). Design points go through the
// viewport's window and scale; every line is clipped in software to the
// viewport's clip window before it reaches the server; objects whose bounds
// miss the viewport's window are skipped first. The primitive, pin, net,
// probe, mark, marker and link drawers need their viewport current
// (tm_viewport_select); the others select it themselves.
#pragma once

#include "tm_objects.h"
#include "tm_xlib_defs.h"

// ---- Object drawers ----
void tm_display_object(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                       INTEGER16 inst_id, bool refresh_only, bool disp_on, bool force_sel,
                       STATUS_T* status);
void tm_display_object_part(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                            tm_boundsreal_t bounds, INTEGER16 inst_id, bool disp_on, bool force_sel,
                            STATUS_T* status);
// What the two displays above change besides the pixels: the file and
// object the viewport records, the file header's display flag, the view
// fitted (to the object unless `refresh_only`, to `bounds`), the grid's
// visibility, the pick aperture marked for recomputing.
void tm_display_object_state(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                             bool refresh_only, STATUS_T* status);
void tm_display_object_part_state(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                                  tm_boundsreal_t bounds, STATUS_T* status);
// A whole redraw of viewport vpid owed while lines run one after another
// (tm_interp.h): when display is on, the viewport is selected and, when the
// redraw is owed, what displaying `root` changes besides the pixels is done
// now (tm_display_object_state) and draw(arg) draws the viewport later, at
// its present view; true then. False: the caller draws now.
bool tm_viewport_owe(char vpid, tm_file_index_t file_index, INTEGER16 root, bool refresh_only,
                     void (*draw)(long arg), long arg);
// A viewport, a file slot and an object id as one argument of an owed
// drawing, and back.
long tm_viewport_page_arg(char vpid, tm_file_index_t file_index, INTEGER16 id);
char tm_viewport_arg_vpid(long arg);
tm_file_index_t tm_viewport_arg_file(long arg);
INTEGER16 tm_viewport_arg_id(long arg);
void tm_display_prim(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* status);
void tm_display_pin(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* status);
void tm_display_net(char vpid, tm_file_index_t file_index, INTEGER16 net_id, bool disp_on,
                    STATUS_T* status);
void tm_display_probe(char vpid, tm_file_index_t file_index,
                      const tm_display_probe_rec_t* ptrto_probe, STATUS_T* status);
void tm_display_selvertex(char vpid, tm_pointreal_t pt, STATUS_T* status);
void tm_display_dot(char vpid, tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value);
void tm_display_pin_nocon(char vpid, tm_pointreal_t pt, STATUS_T* status);
void tm_set_grid_visibility(tm_file_index_t file_index, char viewport_id, STATUS_T* status);
void tm_viewport_refresh(char vpid, bool force_sel, STATUS_T* status);
void tm_viewport_refresh_partial(char vpid, bool force_sel, STATUS_T* status);
void tm_viewport_translate(char vpid, INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                           STATUS_T* status);
// The pan of a program's page: tm_viewport_translate, and the cursor point
// (tm_vext.obj_pos) moved as far as the viewport's window moved (held
// within the range where the window stopped at an end of it).
void tm_viewport_pan(char vpid, INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                     STATUS_T* st);

// Fits the viewport's scale and window to a box of design space (the larger
// ratio plus a twentieth, centred); shared by the pictures and the views.
void tm_viewport_fit(char vpid, const tm_boundsreal_t& bounds);

// ---- Markers, link and pictures ----
void tm_display_half_cross(char vpid, tm_pointreal_t pt, STATUS_T* status);
void tm_display_cross(char vpid, tm_pointreal_t pt, STATUS_T* status);
void tm_display_link(char vpid, tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* status);
void tm_display_picture_all(char vpid, char fileid);
void tm_display_picture_area(char vpid, char fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2);
