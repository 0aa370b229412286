// The pans of the arrow keys' $VPT commands in the sheet editor's edit and
// context viewports: the view moves, the cursor keeps its place on the
// sheet, the viewport is redrawn.
#include "tm_interp.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

namespace {

constexpr char vp_edit = 1;
constexpr char vp_context = 4;

}  // namespace

void kv_vptranslate(INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step) {
  const char v = tm_vext.viewport_id;
  if (v != vp_edit && v != vp_context) return;
  tm_viewport_pan(v, high_low, right_left, step, status);
  if (v == vp_edit)
    kv_update_viewport_edit();
  else
    kv_update_viewport_context();
}

void kv_vptranslate_up_20st() {
  kv_vptranslate(1, 0, 100000);
}
void kv_vptranslate_down_20st() {
  kv_vptranslate(-1, 0, 100000);
}
void kv_vptranslate_left_20st() {
  kv_vptranslate(0, 1, 100000);
}
void kv_vptranslate_right_20st() {
  kv_vptranslate(0, -1, 100000);
}
void kv_vptranslate_up_80st() {
  kv_vptranslate(1, 0, 400000);
}
void kv_vptranslate_down_80st() {
  kv_vptranslate(-1, 0, 400000);
}
void kv_vptranslate_left_80st() {
  kv_vptranslate(0, 1, 400000);
}
void kv_vptranslate_right_80st() {
  kv_vptranslate(0, -1, 400000);
}
