// The symbol editor's Motif start state and default bindings: the editing
// state of a new run, the texts of the function keys, arrows, mouse buttons
// and Ctrl letters, and the key-binding command file under the install root.
#include <cstdio>

#include "brim6.h"
#include "tm_motif.h"

// ---------------------------------------------------------------------------
// The initial state and bindings.

namespace {

// Copies a text into one slot of a binding table. The index is not checked, so callers must keep
// it inside the table.
void bind(tm_string_record_t* table, int index, const char* text) {
  tm_copy_const(text, &table[index]);
}

}  // namespace

// Sets the state first, then the default bindings, and runs the key-binding file last, so that
// bindings made there replace the defaults. The lines of that file go through bm_process_command
// like typed commands, which is why the state they may depend on has to be complete by then. At
// start-up the symbol is already open when this is called.
void bm_init_menu_action() {
  // Comes before the assignments below, so the values given here are the ones that remain.
  bm_init_edit_state();
  tm_iext.snap_state = false;
  tm_vext.edit_comp_id = 0;
  tm_iext.end_flag = false;
  // The cursor position and the base point start at the same place.
  tm_vext.obj_pos = {512, 290};
  tm_vext.base_point = {512, 290};
  tm_vext.transcript_state = true;
  // The drawing hooks do nothing while this is false, so it is set before the key-binding file can
  // run a command that draws.
  tm_vext.display_on = true;
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_iext.viewport_back_color = 0;

  // Function keys: pressed (plain, Shift, Ctrl, Alt), then released.
  static const char* const f_plain[12] = {"Edit Property ", "unselect all  ", "mark rect  ",
                                          "Delete ",        "line start ",    "line continue ",
                                          "ADD PROperty ",  "MOVe ",          "ORIGin ",
                                          "add pin ",       "COPY ",          "mark rect "};
  static const char* const f_shift[12] = {"mark rect  ",
                                          "mark rect  ",
                                          "change property position ",
                                          "command \"change property value \" ",
                                          "arc continue ",
                                          "arc stop ",
                                          "status property ",
                                          "owner pin ",
                                          "BASEpoint ",
                                          "smash on ",
                                          "update symbol ",
                                          "view all "};
  static const char* const f_ctrl[12] = {"mark rect  ",
                                         "mark rect  ",
                                         "change property switch fixed visible ",
                                         "snap on ",
                                         "CHAnge PROPerty SWITches FIXed   NOVisible",
                                         "Pop ",
                                         "check symbol ",
                                         "owner body ",
                                         "BYE ",
                                         "smash off ",
                                         "transcript on ",
                                         "display on "};
  static const char* const f_alt[12] = {"mark rect  ",
                                        "mark rect  ",
                                        "change property switch nofixed visible ",
                                        "snap off ",
                                        "CHAnge PROPerty SWITches NOFixed Visible",
                                        "copy context ",
                                        "TEMplate LINe 3",
                                        "undo ",
                                        "REDO ",
                                        "QUIT ",
                                        "transcript off ",
                                        "display off "};
  // One index is one key in all four tables, counted from 0. Index 8, the ninth key, gives ORIGin
  // plain, BASEpoint with Shift, BYE with Ctrl and REDO with Alt.
  for (int i = 0; i < 12; ++i) {
    bind(tm_vext.action_f, i, f_plain[i]);
    bind(tm_vext.action_fs, i, f_shift[i]);
    bind(tm_vext.action_fc, i, f_ctrl[i]);
    bind(tm_vext.action_fa, i, f_alt[i]);
  }
  // Each release text here belongs to a slot whose press text is "mark rect": pressing marks a
  // first corner and releasing runs the area command. Slots 0 and 1 do so with Shift, Ctrl and
  // Alt, slots 2 and 11 with the plain key. Changing one half of such a pair means changing the
  // other too.
  bind(tm_vext.action_fsup, 0, "select area all ");
  bind(tm_vext.action_fcup, 0, "select area body ");
  bind(tm_vext.action_faup, 0, "select area pin");
  bind(tm_vext.action_fsup, 1, "unselect area all ");
  bind(tm_vext.action_fcup, 1, "unselect area body  ");
  bind(tm_vext.action_faup, 1, "unselect area pin ");
  bind(tm_vext.action_fup, 2, "select area property ");
  bind(tm_vext.action_fup, 11, "view area ");
  static const char* const arrows[4][4] = {{"$cu1", "$cl1", "$cd1", "$cr1"},
                                           {"$vptu5", "$vptl5", "$vptd5", "$vptr5"},
                                           {"$cu4", "$cl4", "$cd4", "$cr4"},
                                           {"$vptu20", "$vptl20", "$vptd20", "$vptr20"}};
  // The order of the tables must match the rows above: plain, Shift, Ctrl, Alt. Within a row the
  // keys run up, left, down, right. Plain and Ctrl move the cursor by the small and the large
  // step, Shift and Alt move the window.
  tm_string_record_t* arrow_tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 4; ++k) bind(arrow_tables[t], k, arrows[t][k]);
  // Slots 0 and 1, and again 4 and 5, hold a mark rectangle and the area command that goes with
  // it, like the function key pairs above.
  static const char* const buttons[6] = {"mark rectangle ", "view area ",      "$dm1 ",
                                         "$xim ",           "mark rectangle ", "select area all "};
  for (int b = 0; b < 6; ++b) bind(tm_vext.action_but, b, buttons[b]);
  // The table covers the thirteen letters N to Z. All are emptied before the defaults are bound,
  // so a letter without a default, such as P, has no text.
  for (int k = 0; k < 13; ++k) tm_vext.action_ck[k].len = 0;
  // The index is the distance from N: Q is 3, R is 4, U is 7 and Y is 11. A letter before N would
  // give a negative index, so it cannot be bound in this table.
  bind(tm_vext.action_ck, 'N' - 'N', "QUIT ");
  bind(tm_vext.action_ck, 'Q' - 'N', "QUIT ");
  bind(tm_vext.action_ck, 'R' - 'N', "redo ");
  bind(tm_vext.action_ck, 'U' - 'N', "undo ");
  bind(tm_vext.action_ck, 'Y' - 'N', "BYE ");

  // The key-binding command file under the install root.
  tm_interp_run_init_key({.path = "$VELUMORA/brim/init_key",
                          .debug_format = "!!! init_key  file  \"%.*s\"\n",
                          .held = nullptr,
                          .close_first = false,
                          .process = bm_process_command});
  tm_debug(" bm_init_menu_action  : end \n");
}
