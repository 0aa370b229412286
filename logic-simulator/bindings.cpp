// The default key and button bindings of the logic simulator, the same in
// both flavours.
#include "lusp_cmd.h"

namespace {

// The default key and button bindings (function keys plain, release,
// Shift, Shift release, Ctrl, Ctrl release, Alt, Alt release, named as the
// binding table names them: f1us, f1uc, f1ua for the modified releases; the arrows;
// the Ctrl letters; the mouse buttons).
const char* const default_bindings[][2] = {
    {"f1", "MARK RECT "},
    {"f1u", "SELECT AREA ALL  "},
    {"f1s", "MARK RECT "},
    {"f1us", "SELECT AREA INST "},
    {"f1c", "MARK RECT "},
    {"f1uc", "SELECT AREA VERTEX "},
    {"f1a", "MARK RECT "},
    {"f1ua", "SELECT AREA FRAME  "},
    {"f2", "UNSELECT ALL  "},
    {"f2s", "MARK RECT "},
    {"f2us", "UNSELECT AREA ALL  "},
    {"f2c", "MARK RECT "},
    {"f2uc", "UNSELECT AREA INST "},
    {"f2a", "MARK RECT "},
    {"f2ua", "UNSELECT AREA VERTEX "},
    {"f3", "MARK RECT "},
    {"f3u", "SELECT AREA PROPERTY "},
    {"f3s", "CHANGE PROPERTY POSITION "},
    {"f3c", "CHANGE PROPERTY SWITCH VISIBLE "},
    {"f3a", "CHANGE PROPERTY SWITCH NOVISIBLE "},
    {"f4", "VIEW WINDOW TRACE "},
    {"f4s", "COMMAND \"SCALE TRACE TIME \" "},
    {"f4c", "SNAP ON "},
    {"f4a", "SNAP OFF "},
    {"f5", "VIEW WINDOW LIST "},
    {"f5s", "COMMAND \"PROBE \"  "},
    {"f5c", "SMASH OFF "},
    {"f5a", "POP "},
    {"f6", "COMMAND \"VIEW TIME TRACE \" "},
    {"f6s", "STATUS NET "},
    {"f6c", "STATUS OBJ "},
    {"f6a", "RESET SIM TIME "},
    {"f7", "COMMAND \"VIEW TIME LIST \" "},
    {"f7s", "STATUS PROPERTY "},
    {"f7c", "CHECK SHEET "},
    {"f7a", "SMASH ON "},
    {"f8", "VIEW DOWN "},
    {"f8s", "COMMAND \"SCALE USER UNIT \"  "},
    {"f8c", "COMMAND \"HISTORY \"  "},
    {"f8a", "MARK "},
    {"f9", "VIEW UP "},
    {"f9s", "UPDATE List "},
    {"f9c", "BYE "},
    {"f9a", "QUIT "},
    {"f10", "LIST Binary "},
    {"f10s", "UPDATE TRACE "},
    {"f10c", "REGEN LIST "},
    {"f10a", "REGEN TRACE "},
    {"f11", "TRACE "},
    {"f11s", "BASEPoint "},
    {"f11c", "MARK "},
    {"f11uc", "MOVe SIGnal List "},
    {"f11a", "MARK "},
    {"f11ua", "MOVe SIGnal Trace "},
    {"f12", "MARK RECT "},
    {"f12u", "VIEW AREA "},
    {"f12s", "VIEW ALL "},
    {"f12c", "DISPLAY ON "},
    {"f12a", "DISPLAY OFF "},
    {"au", "$CU1 "},
    {"aus", "$VPTU5 "},
    {"auc", "$CU4 "},
    {"aua", "$VPTU20 "},
    {"al", "$CL1 "},
    {"als", "$VPTL5 "},
    {"alc", "$CL4 "},
    {"ala", "$VPTL20 "},
    {"ad", "$CD1 "},
    {"ads", "$VPTD5 "},
    {"adc", "$CD4 "},
    {"ada", "$VPTD20 "},
    {"ar", "$CR1 "},
    {"ars", "$VPTR5 "},
    {"arc", "$CR4 "},
    {"ara", "$VPTR20 "},
    {"cntl_n", "QUIT "},
    {"cntl_q", "QUIT "},
    {"cntl_r", " "},
    {"cntl_u", " "},
    {"cntl_y", "BYE "},
    {"b1", "MARK RECTANGLE "},
    {"b1u", "VIEW AREA "},
    {"b2", "$DM1 "},
    {"b2u", "$XIM "},
    {"b3", "MARK RECTANGLE "},
    {"b3u", "SELECT AREA ALL "},
};

}  // namespace

// The table is emptied before the loop, so bindings made before the call are gone and custom ones
// have to be made after it. Rows are entered one by one in the order written; to change a default,
// edit its row, as the loop takes its bounds from the array.
void dk_set_default_bindings() {
  tm_empty_key_bindings();
  for (const auto& b : default_bindings) {
    // Fresh zeroed records for each row, so nothing of a longer earlier name or action can remain
    // behind a shorter one.
    tm_string_record_t name = {}, action = {};
    tm_copy_const(b[0], &name);
    // The action goes in exactly as written, inner quotes and blanks included: the text for f4s
    // keeps the blank before its closing quote as well as the one after it.
    tm_copy_const(b[1], &action);
    // Starts as false, so a row counts as refused unless tm_set_key_action reports success.
    bool ok = false;
    tm_set_key_action(&name, &action, &ok);
    // A refused name costs only its own binding: it is traced and the loop goes on with the next
    // row. The trace prints the literal b[0], a plain C string as %s needs, and not the record
    // built from it.
    if (!ok) tm_debug(" DK_INIT_MENU_ACTION : key name refused : %s\n", b[0]);
  }
}
