// The sheet picture and the activated symbol's file drawn whole into a
// viewport, owed while lines run one after another (tm_interp.h): what the
// whole redraws of the sheet editor's, the expand editor's and the logic
// simulator's viewports share.
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

namespace {

// The sheet picture, in this order: the grid (the view fitted to it unless
// refresh_only), then the frames, the instances and the nets in the view
// as it then stands.
void sheet_layers(char vpid, tm_file_index_t f, INTEGER16 grid, bool refresh_only) {
  tm_display_object(vpid, f, grid, 0, refresh_only, true, false, status);
  kv_display_all_frame(vpid, f, true, true);
  kv_display_all_inst(vpid, f, true, true);
  kv_display_all_net(vpid, f, true, true);
}

void sheet_viewport(char v, tm_file_index_t f, INTEGER16 grid, bool refresh_only) {
  tm_viewport_select(v, status);
  tm_clear_viewport(v, status);
  sheet_layers(v, f, grid, refresh_only);
  tm_display_half_cross(v, tm_vext.base_point, status);
}

void owed_sheet(long arg) {
  sheet_viewport(tm_viewport_arg_vpid(arg), tm_viewport_arg_file(arg), tm_viewport_arg_id(arg),
                 true);
}

void symbol_viewport(char v, tm_file_index_t f, INTEGER16 primary, bool refresh_only) {
  tm_viewport_select(v, status);
  tm_clear_viewport(v, status);
  const INTEGER16 n = tm_header_id_max(f, status);
  tm_display_object(v, f, primary, 0, refresh_only, true, false, status);
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(f, &fam, &comp, status);
  for (; comp >= 1 && comp <= n; bm_inq_next_comp_id(f, &comp, status)) {
    if (tm_object_deleted(f, comp, status)) continue;
    tm_pointreal_t o{0, 0};
    tm_inq_object_origin(f, comp, &o);
    tm_display_cross(v, o, status);
  }
  tm_display_half_cross(v, tm_vext.base_point, status);
}

void owed_symbol(long arg) {
  symbol_viewport(tm_viewport_arg_vpid(arg), tm_viewport_arg_file(arg), tm_viewport_arg_id(arg),
                  true);
}

}  // namespace

void kv_display_sheet_viewport(char v, tm_file_index_t f, INTEGER16 grid, bool refresh_only) {
  if (tm_viewport_owe(v, f, grid, refresh_only, owed_sheet, tm_viewport_page_arg(v, f, grid)))
    return;
  sheet_viewport(v, f, grid, refresh_only);
}

void kv_display_symbol_viewport(char v, tm_file_index_t f, INTEGER16 primary, bool refresh_only) {
  if (tm_viewport_owe(v, f, primary, refresh_only, owed_symbol,
                      tm_viewport_page_arg(v, f, primary)))
    return;
  symbol_viewport(v, f, primary, refresh_only);
}
