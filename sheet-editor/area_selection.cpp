// Area selection of the sheet editor: its settings of the shared area walk.
#include "selection_engine.h"

#include "kolv5.h"

namespace {

// Both public functions come through here and differ only in `sel`, so a setting changed here
// changes selecting and unselecting together. The answer of tm_area_walk goes back untouched.
bool area(char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2, bool sel) {
  tm_area_walk_t w;
  w.kind = ftype;
  w.select = sel;
  // Read from the session at each call, so the walk follows the smash state of that moment.
  w.smash = kv_pext.smash_done;
  w.bad_symbol_line =
      sel ? " KV_SELECT_AREA  : symbol_id : %d\n" : " KV_UNSELECT_AREA  : symbol_id : %d\n";
  w.symbols_checked_for_every_kind = true;
  w.widen_by_pin = true;
  w.smashed_body_family_first = true;
  w.own_props_select_instance = true;
  w.vertex_unselect_clears_net = true;
  w.frame_select_own_children = false;
  return tm_area_walk(&w, f, p1, p2);
}

}  // namespace

// The outcome reaches the caller only through `select_ok`, which is written on every call.
void kv_select_area(char ftype, tm_file_index_t f, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                    bool* select_ok) {
  *select_ok = area(ftype, f, ptaux1, ptaux2, true);
}

void kv_unselect_area(char ftype, tm_file_index_t f, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                      bool* unselect_ok) {
  *unselect_ok = area(ftype, f, ptaux1, ptaux2, false);
}
