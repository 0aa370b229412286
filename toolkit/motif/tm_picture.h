// Drawing of design objects on the drawing pages: the instance offsets, the
// link line, the drawers of primitives, pins, nets, probe labels, junction
// dots and net marks (those of both flavours, tm_draw_objects.h, on the
// current page), the walk of a subtree, page fitting, grid visibility,
// refresh and pan, and the whole-file pictures.
#pragma once

#include "tm_motif_defs.h"
#include "tm_objects.h"

// pt1 plus the offset dpobj_in turned by instance inst_id's rotation and flip
// (unchanged when inst_id names no instance).
void tm_darea_dpt_obj2d_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt1,
                             tm_pointreal_t dpobj_in, tm_pointreal_t* pt2, STATUS_T* status);
// A sheet offset turned back into the symbol orientation of instance inst_id.
void tm_find_init_segm_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t segment_t,
                            tm_pointreal_t* segment_s, STATUS_T* status);
// A white line between the absolute origins of two objects.
void tm_display_link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* status);

// ---- Drawers of single objects ----
void tm_display_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* status);
void tm_display_pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* status);
void tm_display_net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* status);
void tm_display_probe(tm_file_index_t file_index, const tm_display_probe_rec_t* ptrto_probe,
                      STATUS_T* status);
void tm_display_dot(tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value);
void tm_display_selvertex(tm_pointreal_t pt, STATUS_T* status);
void tm_display_pin_nocon(tm_pointreal_t pt, STATUS_T* status);

// ---- Walks, fitting and pictures ----
void tm_display_object(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                       bool refresh_only, bool disp_on, bool force_sel, STATUS_T* status);
// What tm_display_object changes besides the pixels: the current file, the
// file the page shows, the file header's display flag, the page fitted to
// the object unless `refresh_only`, the grid's visibility.
void tm_display_object_state(tm_file_index_t file_index, INTEGER16 obj_in_id, bool refresh_only,
                             STATUS_T* status);
// A whole redraw of the current page owed while lines run one after another
// (tm_interp.h): when display is on and the redraw is owed, what displaying
// `root` changes besides the pixels is done now (tm_display_object_state)
// and draw(arg) draws the page later, at the present view; true then. False:
// the caller draws now.
bool tm_darea_owe_page(tm_file_index_t file_index, INTEGER16 root, bool refresh_only,
                       void (*draw)(long arg), long arg);
// A file slot and an object id as one argument of an owed drawing, and back.
long tm_darea_page_arg(tm_file_index_t file_index, INTEGER16 id);
tm_file_index_t tm_darea_arg_file(long arg);
INTEGER16 tm_darea_arg_id(long arg);
void tm_display_object_part(tm_file_index_t file_index, INTEGER16 obj_in_id, tm_boundsreal_t bounds,
                            INTEGER16 inst_id, bool disp_on, bool force_sel, STATUS_T* status);
void tm_set_grid_visibility(tm_file_index_t file_index, STATUS_T* status);
// The current page's scale and window fitted to a box in design units: the
// larger of the two ratios of box to page (a page side below 10 pixels
// counts as 10) plus a twentieth, at least 1, the window centred on the box.
void tm_darea_fit_bounds(const tm_boundsreal_t& bounds);
// A sheet drawn on the current page in drawing order: the page cleared, the
// grid object (`refresh_only` false fits the page to it first), frames,
// instances, nets, then the half cross at the base point.
void tm_display_sheet_page(tm_file_index_t file_index, INTEGER16 grid_id, bool refresh_only,
                           STATUS_T* status);
// A symbol file drawn on the current page: the page cleared, its primary
// object (`refresh_only` false fits the page to it first), a cross at the
// origin of every live component, then the half cross at the base point.
void tm_display_symbol_page(tm_file_index_t file_index, INTEGER16 primary, bool refresh_only,
                            STATUS_T* status);
void tm_draw_drawing_refresh(bool force_sel, STATUS_T* status);
void tm_draw_drawing_refresh_partial(bool force_sel, STATUS_T* status);
void tm_draw_drawing_translate(INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                               STATUS_T* status);
void tm_display_picture_all(uint8_t fileid);
void tm_display_picture_area(uint8_t fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2);

// How a program draws its drawing pages (tm_darea_draw_exposed).
struct tm_darea_drawers_t {
  // The pages whose sheet was not drawn yet (the program's flags).
  int* first_edit;
  int* first_context;
  // A sheet's whole picture, the first time its page shows it.
  void (*draw_all)(INTEGER32 file_id);
  // What the page shows, redrawn after the first time.
  void (*update_edit)();
  void (*update_context)();
  // The CONTEXT page showing the active symbol is drawn whole every time.
  bool symbol_in_context;
  // The first CONTEXT drawing hands its scale to an EDIT page that has none
  // yet, as well as to one not drawn yet.
  bool scale_unscaled_edit;
};
// Draws the sheet of drawing page `page` (0 EDIT, 1 CONTEXT) into its
// pixmap on an expose, when the page shows a file: the first time the whole
// picture (the other page, not drawn yet, takes this page's scale and
// bounds), afterwards the program's update.
void tm_darea_draw_exposed(int page, const tm_darea_drawers_t& drawers);
