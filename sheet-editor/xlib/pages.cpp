// The Xlib flavour of the sheet editor as the shared commands see it: its
// edit and context viewports are their pages 0 and 1, and the routines
// kolv5.h asks of a flavour draw into the viewport of the current page.
#include "xlib_front.h"

namespace {

// Any page other than 1, the refused page -1 included, maps to the edit viewport, so a caller that
// must refuse a pointer outside both viewports has to test numpage itself. The drawing routines
// below take an id of 0 as nothing to draw into.
char page_vpid() {
  return tm_vext.numpage == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
}

// The activated symbol's file is no sheet: the toolkit's drawer shows it.
bool is_symbol_file(INTEGER32 file_index) {
  // The test above zero keeps file 0 from matching while file_id_act is 0.
  return tm_vext.file_id_act > 0 && file_index == tm_vext.file_id_act;
}

}  // namespace

void kv_page_from_pointer() {
  const char id = tm_vext.viewport_id;
  // The pointer's id is tested against 0 first, because it would otherwise equal a viewport id
  // that is still 0 and pick a page.
  if (id != 0 && id == tm_vext.viewport_context)
    tm_vext.numpage = 1;
  else if (id != 0 && id == tm_vext.viewport_edit)
    tm_vext.numpage = 0;
  else
    tm_vext.numpage = -1;  // the commands without a viewport word refuse
}

void kv_set_page(int page) {
  // The page is recorded even without a display; the selection below needs one. Values other than
  // 1 become 0, so -1 passed here gives the edit page.
  tm_vext.numpage = page == 1 ? 1 : 0;
  const char v = page_vpid();
  if (v != 0 && tm_vext.dpy != nullptr) {
    tm_vext.viewport_id = v;
    tm_viewport_select(v, status);
  }
}

tm_point16_t kv_page_pixel_of(tm_pointreal_t p) {
  tm_point16_t q{0, 0};
  const char v = page_vpid();
  if (tm_vext.dpy == nullptr || v == 0) return q;
  // A local status keeps a failed conversion out of the global one; the caller then gets pixel
  // 0,0, the same answer as without a display.
  STATUS_T st;
  tm_viewport_pt_real_to_pixel(v, p, &q, &st);
  if (st.all != tm_operation_ok) q = {0, 0};
  return q;
}

void kv_sync_display() {
  // XSync waits until the server has handled the requests sent so far; False keeps the queued
  // events for the event loop.
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

void kv_end_session() {
  tm_xl_app_end();
}

void kv_update_darea_edit() {
  if (tm_vext.dpy != nullptr) kv_update_viewport_edit();
}

void kv_update_darea_context() {
  if (tm_vext.dpy != nullptr) kv_update_viewport_context();
}

// The current page is drawn first, and the other follows when both show the same file, so that the
// two views agree. Page -1 takes the edit branch.
void kv_update_current_page() {
  if (tm_vext.dpy == nullptr) return;
  if (tm_vext.numpage == 1) {
    kv_update_viewport_context();
    if (tm_vext.file_id_context == tm_vext.file_id_edit) kv_update_viewport_edit();
  } else {
    kv_update_viewport_edit();
    if (tm_vext.file_id_context == tm_vext.file_id_edit) kv_update_viewport_context();
  }
}

// The calls below go to overloads that take the viewport first, so this is no recursion.
void kv_display_picture_all(INTEGER32 file_index) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  if (is_symbol_file(file_index))
    tm_display_picture_all(page_vpid(), static_cast<char>(file_index));
  else
    kv_display_picture_all(page_vpid(), static_cast<tm_file_index_t>(file_index));
}

void kv_display_picture_area(INTEGER32 file_index, tm_pointreal_t ptx1, tm_pointreal_t ptx2) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  if (is_symbol_file(file_index))
    tm_display_picture_area(page_vpid(), static_cast<char>(file_index), ptx1, ptx2);
  else
    kv_display_picture_area(page_vpid(), static_cast<tm_file_index_t>(file_index), ptx1, ptx2);
}

void tm_display_picture_all(uint8_t fileid) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  tm_display_picture_all(page_vpid(), static_cast<char>(fileid));
}

void tm_display_picture_area(uint8_t fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  tm_display_picture_area(page_vpid(), static_cast<char>(fileid), ptx1, ptx2);
}

// The viewport is selected before the drawing call. On the early return st keeps whatever the
// caller put in it, so it should be set beforehand.
void tm_display_net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* st) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  tm_viewport_select(page_vpid(), st);
  tm_display_net(page_vpid(), file_index, net_id, disp_on, st);
}

void tm_display_link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* st) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  tm_viewport_select(page_vpid(), st);
  tm_display_link(page_vpid(), file_index, obj_id1, obj_id2, inst_id, st);
}

void tm_display_cross(const tm_pointreal_t* pt, STATUS_T* st) {
  if (tm_vext.dpy == nullptr || page_vpid() == 0) return;
  tm_viewport_select(page_vpid(), st);
  tm_display_cross(page_vpid(), *pt, st);
}

// The pans of Shift and an arrow key: 25000 design units.
void kv_vptranslate_up_5st() {
  // Up and down differ in the sign of the first argument, left and right in the sign of the
  // second.
  kv_vptranslate(1, 0, 25000);
}
void kv_vptranslate_down_5st() {
  kv_vptranslate(-1, 0, 25000);
}
void kv_vptranslate_left_5st() {
  kv_vptranslate(0, 1, 25000);
}
void kv_vptranslate_right_5st() {
  kv_vptranslate(0, -1, 25000);
}
