// The object drawers of both user-interface flavours: the seven drawn
// primitive types, the pin mark, the net with its segments, junction dots,
// probe label and marks, and the link line. They draw on the current page of
// the flavour's page target (tm_page_target.h) and reach the page only
// through it. Programs call them through their flavour: the Motif flavour's
// tm_display_prim ... tm_display_link (tm_picture.h) draw on the current
// page, the Xlib flavour's (tm_xl_picture.h) take a viewport id first and
// make that viewport the page.
//
// disp_on true draws an object in its own colours, false in the page's
// background colour (erasing it); force_sel draws it as selected whatever
// its bit says.
#pragma once

#include "tm_objects.h"

namespace toolkit::drawers {

void prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id, bool disp_on,
          bool force_sel, STATUS_T* status);
void pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id, bool disp_on,
         bool force_sel, STATUS_T* status);
// A net with its probe label, properties, segments, junction dots and marks.
void net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* status);
void probe(tm_file_index_t file_index, const tm_display_probe_rec_t* ptrto_probe, STATUS_T* status);
// A junction dot of half size dot_w pixels around pix_pt1, colour prim_value.
void dot(tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value);
// The mark of a selected segment end.
void selvertex(tm_pointreal_t pt, STATUS_T* status);
// The mark of an unconnected pin.
void pin_nocon(tm_pointreal_t pt, STATUS_T* status);
// A white line between the absolute origins of two objects.
void link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2, INTEGER16 inst_id,
          STATUS_T* status);

}  // namespace toolkit::drawers
