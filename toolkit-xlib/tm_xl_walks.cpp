// The sheet walks of the toolkit core drawing into a viewport: free of any
// program's state, so that every Xlib program draws its sheets with them.
#include "tm_navigation.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

namespace {

// The viewport the core's sheet walks draw into.
char walk_vpid = 0;

void walk_object(tm_file_index_t fi, INTEGER16 obj_id, INTEGER16 inst_id, bool refresh_only,
                 bool disp_on, bool force_sel) {
  tm_display_object(walk_vpid, fi, obj_id, inst_id, refresh_only, disp_on, force_sel, status);
}

void walk_net(tm_file_index_t fi, INTEGER16 net_id, bool disp_on) {
  tm_display_net(walk_vpid, fi, net_id, disp_on, status);
}

// Points the core's sheet walks at viewport vpid.
void walk_into(char vpid) {
  walk_vpid = vpid;
  tm_display_object_hook = walk_object;
  tm_display_net_hook = walk_net;
}

}  // namespace

void kv_display_all_frame(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on) {
  walk_into(vpid);
  kv_display_all_frame(file_index, refresh_only, disp_on, status);
}

void kv_display_one_inst(char vpid, tm_file_index_t file_index, INTEGER16 obj_inst_id,
                         bool refresh_only, bool disp_on) {
  walk_into(vpid);
  kv_display_one_inst(file_index, obj_inst_id, refresh_only, disp_on, status);
}

void kv_display_all_inst(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on) {
  walk_into(vpid);
  kv_display_all_inst(file_index, refresh_only, disp_on, status);
}

void kv_display_all_net(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on) {
  walk_into(vpid);
  kv_display_all_net(file_index, refresh_only, disp_on, status);
}
