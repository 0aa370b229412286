// The event loop of the Xlib logic simulator: the toolkit's classified
// events become bound command lines, edits of the command line, steps of
// the pop-up menus, redraws and the highlight of the viewport under the
// pointer. Typing, READln's nested loop and the co-process runner.
// (The same loop as the sheet editor's Xlib loop, with this program's
// tables and hooks.)
#include <cstring>

#include <X11/keysym.h>

#include "xlusp.h"

using namespace dkc;

namespace {

// Private to this file; it takes statuses that are not looked at after the call.
STATUS_T st_ignored = {};

// The caller presets the outputs, since a failed wait is logged and reported here but not
// returned. The event's time is not passed on.
void wait_event(INTEGER16* kind, INTEGER32* keysym, INTEGER32* state, INTEGER32* x, INTEGER32* y) {
  INTEGER32 time = 0;
  STATUS_T st = {};
  tm_input_event_wait(kind, keysym, state, x, y, &time, &st);
  if (st.all != tm_operation_ok) {
    tm_debug(" TM_INPUT_EVENT_WAIT:  RETURN NOT OK \n");
    tm_set_status(tm_xl_code_input_event_type_invalid, &st_ignored);
  }
}

// Runs a binding: the viewport under the pointer selected first (unless
// told otherwise), then the line through the dispatcher.
void run_binding(const tm_string_record_t& b, tm_string_record_t* arg, tm_string_record_t* var,
                 bool select = true) {
  // A key or button without a binding has an empty record and ends here, before the viewport
  // selection is touched.
  if (b.len <= 0) return;
  // The id is checked against the range in use, because the pointer may be outside the viewports.
  if (select && tm_vext.viewport_id >= 1 && tm_vext.viewport_id <= tm_vext.viewport_id_max) {
    STATUS_T st = {};
    tm_viewport_select(tm_vext.viewport_id, &st);
  }
  // The dispatcher gets a copy because it takes a pointer it may write through, and because the
  // command may itself be DEFine KEY and replace the very binding that is running.
  tm_string_record_t line = b;
  dk_process_command(&line, arg, var);
}

// The table of a modifier state: 0 none, 1 Shift, 4 Control, 8 Alt; -1
// for any other state.
int modifier_index(INTEGER32 state) {
  // Only exact values match. Shift with Control is 5, which gives -1, and a function key pressed
  // that way does nothing.
  switch (state) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

// The rows follow the order of modifier_index, and m must be 0 to 3, so callers test for -1 first.
// The caller then indexes the returned table with the key number, F1 being 0.
tm_string_record_t* fkey_table(int m, bool released) {
  tm_string_record_t* pressed[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                    tm_vext.action_fa};
  tm_string_record_t* up[4] = {tm_vext.action_fup, tm_vext.action_fsup, tm_vext.action_fcup,
                               tm_vext.action_faup};
  return released ? up[m] : pressed[m];
}

// Ids outside the range are ignored, so callers can pass a remembered viewport without testing it.
// In this file width 3 with colour 6 marks the highlighted viewport, and width 1 with colour 3 a
// plain one.
void border(char vpid, int width, int color) {
  if (vpid < 1 || vpid > tm_vext.viewport_id_max) return;
  STATUS_T st = {};
  tm_draw_new_viewport_border(vpid, static_cast<INTEGER16>(width), static_cast<char>(color), &st);
}

// Levels count from 1 and the arrays from 0. clear_levels(3) therefore zeroes levels 3 and 4 and
// keeps the lines chosen in levels 1 and 2, which are still on display.
void clear_levels(int from) {
  INTEGER32* line[4] = {&tm_vext.menuline_lev1, &tm_vext.menuline_lev2, &tm_vext.menuline_lev3,
                        &tm_vext.menuline_lev4};
  INTEGER32* sel[4] = {&tm_vext.prelinsel_lev1, &tm_vext.prelinsel_lev2, &tm_vext.prelinsel_lev3,
                       &tm_vext.prelinsel_lev4};
  for (int i = from - 1; i < 4; ++i) {
    *line[i] = 0;
    *sel[i] = 0;
  }
}

// Shared by the three menu handlers for a level outside 1 to 4; the text tells which of them met
// it.
void menu_level_fault(const char* what) {
  tm_debug("%s : menu level not ok = %d\n", what, tm_vext.menu_level);
  tm_set_status(tm_xl_code_input_event_type_invalid, &st_ignored);
}

// Kind 11: the pointer left the deepest open menu; it closes and the one
// above it is drawn again.
void menu_out() {
  STATUS_T st = {};
  const char vp = tm_vext.viewport_edit;
  // Menus come off in the reverse of the order they were opened. From level 2 on, the menu above
  // the closed one is also taken off and drawn afresh, and the level is read once, before any of
  // these calls.
  switch (tm_vext.menu_level) {
    case 1:
      tm_restore_menu1(vp, &st);
      tm_vext.menu_drawn = false;
      clear_levels(1);
      break;
    case 2:
      tm_restore_menu2(vp, &st);
      tm_restore_menu1(vp, &st);
      // Lowered while menu 1 is off the screen, ahead of dk_display_menu_1, which puts it up
      // again.
      tm_vext.menu_drawn = false;
      dk_display_menu_1();
      clear_levels(2);
      break;
    case 3:
      tm_restore_menu3(vp, &st);
      tm_restore_menu2(vp, &st);
      // Menu 2 is found through the line chosen in menu 1. That number must survive, which is why
      // the clearing below starts at 3.
      tm_draw_menu2(vp, tm_vext.menuline_lev1, &st);
      clear_levels(3);
      break;
    case 4:
      tm_restore_menu4(vp, &st);
      tm_restore_menu3(vp, &st);
      tm_draw_menu3(vp, tm_vext.menuline_lev1, tm_vext.menuline_lev2, &st);
      clear_levels(4);
      break;
    default:
      menu_level_fault("tm_locator_out_menu");
  }
}

// Kind 12: the pointer in the open menu's box: a heading opens its level.
void menu_box() {
  STATUS_T st = {};
  const char vp = tm_vext.viewport_edit;
  tm_string_record_t label = {}, cmd = {};
  bool cmd_on = false;
  // The chosen lines lead from the top menu down to the current entry, so each deeper level needs
  // one more of them.
  const INTEGER32 l1 = tm_vext.menuline_lev1, l2 = tm_vext.menuline_lev2,
                  l3 = tm_vext.menuline_lev3;
  switch (tm_vext.menu_level) {
    case 1:
      tm_get_menu1_rec(l1, &label, &cmd_on, &cmd, &st);
      // A line with a label but no command is a heading and opens the next level. A line with a
      // command, or an empty one, opens nothing here.
      if (!cmd_on && label.len > 0) tm_draw_menu2(vp, l1, &st);
      break;
    case 2:
      tm_get_menu2_rec(l1, l2, &label, &cmd_on, &cmd, &st);
      if (!cmd_on && label.len > 0) tm_draw_menu3(vp, l1, l2, &st);
      break;
    case 3:
      tm_get_menu3_rec(l1, l2, l3, &label, &cmd_on, &cmd, &st);
      if (!cmd_on && label.len > 0) tm_draw_menu4(vp, l1, l2, l3, &st);
      break;
    // Level 4 is the deepest, so there is nothing further to open.
    case 4:
      break;
    default:
      menu_level_fault("tm_locator_in_boxmen");
  }
}

// Each level has its own selection routine, and the open level picks it. The command of a line is
// not run here.
void menu_line() {
  STATUS_T st = {};
  const char vp = tm_vext.viewport_edit;
  switch (tm_vext.menu_level) {
    case 1:
      return tm_select_line_menu1(vp, &st);
    case 2:
      return tm_select_line_menu2(vp, &st);
    case 3:
      return tm_select_line_menu3(vp, &st);
    case 4:
      return tm_select_line_menu4(vp, &st);
    default:
      menu_level_fault("tm_locator_in_menu");
  }
}

// Kind 2: the highlight follows the pointer into another viewport; the
// rubber band follows it inside the drawing viewports.
void motion() {
  const char vp = tm_vext.viewport_id;
  // The cursor shape and borders change just on crossing into another viewport, so plain movement
  // inside one costs no redrawing.
  if (vp != dk_ext.prev_viewport_id) {
    // Pattern 2 is for the result viewport and for any other not named below.
    INTEGER32 pattern = 2;
    if (vp == tm_vext.viewport_cmd)
      pattern = 8;
    else if (vp == tm_vext.viewport_list)
      pattern = 6;
    else if (vp == tm_vext.viewport_context || vp == tm_vext.viewport_activ)
      pattern = 7;
    STATUS_T st = {};
    tm_cursor_set_pattern(pattern, &st);
    border(dk_ext.prev_viewport_id, 1, 3);
    border(vp, 3, 6);
    dk_ext.prev_viewport_id = vp;
  }
  const tm_point16_t p = tm_vext.pixel_pos;
  // An event that reports the same pixel again is skipped, so the rubber band is not redrawn in
  // place.
  if ((p.x != dk_ext.last_pixel_pos.x || p.y != dk_ext.last_pixel_pos.y) &&
      (vp == tm_vext.viewport_edit || vp == tm_vext.viewport_context ||
       vp == tm_vext.viewport_activ)) {
    // Remembered even when no rectangle is being marked, so one started later is compared with the
    // latest position.
    dk_ext.last_pixel_pos = p;
    if (dk_ext.mark_rect_done) tm_rectangle_action();
  }
}

// Kind 13: the whole window drawn again.
void expose() {
  tm_clear_window();
  dk_expose_viewport_edit();
  // The context is drawn just when a context file is open; start-up leaves its id at 0, and 32 is
  // the highest accepted.
  if (tm_vext.file_id_context >= 1 && tm_vext.file_id_context <= 32) dk_expose_viewport_context();
  border(tm_vext.viewport_edit, 1, 3);
  border(tm_vext.viewport_context, 1, 3);
  tm_regen_display_list();
  border(tm_vext.viewport_list, 1, 3);
  // The next motion() takes viewport 2 as the one to unlight. This goes with the command viewport
  // being the one highlighted on the last line.
  dk_ext.prev_viewport_id = 2;
  tm_display_cmd(&tm_iext.str_cmd);
  border(tm_vext.viewport_cmd, 3, 6);
}

void key_press(INTEGER32 keysym, INTEGER32 state, tm_string_record_t* arg, tm_string_record_t* var,
               bool* leave) {
  const int m = modifier_index(state);
  // Wider than modifier_index: Control together with Shift is 5 and still counts as Control here,
  // while m is then -1.
  const bool control = state >= 4 && state <= 7;
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    // The function keysyms are consecutive, so F1 gives index 0, F5 gives 4 and F12 gives 11.
    if (m >= 0) run_binding(fkey_table(m, false)[keysym - XK_F1], arg, var);
    return;
  }
  if (keysym == XK_Prior || keysym == XK_Next) {
    if (CapsLockState == 0) {
      tm_interp_show("!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! ");
      return;
    }
    // dk_exec_cmd takes a pointer to writable characters, so the program name is copied into a
    // local buffer and not passed as a literal.
    char text[tm_interp_exec_max_text + 2] = {};
    strcpy(text, keysym == XK_Prior ? "luspMenuDB" : "luspKeysDB");
    dk_exec_cmd(text);
    return;
  }
  if (control) {
    // Letters n to z use 13 entries, so Ctrl+P takes entry 2. These bindings run without selecting
    // the viewport under the pointer.
    if (keysym >= XK_n && keysym <= XK_z) {
      run_binding(tm_vext.action_ck[keysym - XK_n], arg, var, false);
      return;
    }
    // Ctrl+C acts as BYE and Ctrl+D as QUIT. The handler is called directly with a one-word list,
    // so neither the command line nor its contents are involved, and leave makes the loop return
    // after this event.
    if (keysym == XK_c || keysym == XK_d) {
      tm_array_keyword_t kw = {};
      tm_copy_const(keysym == XK_c ? "BYE" : "QUIT", &kw[0]);
      INTEGER16 n = 1;
      if (keysym == XK_c)
        dk_bye_cmd(&n, kw);
      else
        dk_quit_cmd(&n, kw);
      *leave = true;
      return;
    }
    // Completion of the command line is not offered by this front-end;
    // the arrows follow.
  } else {
    if (keysym == XK_Return || keysym == XK_KP_Enter || (keysym >= 32 && keysym <= 126)) {
      // Copies, because dk_ascii_action takes pointers and moves the position. It writes the new
      // place to tm_vext itself, so nothing has to be copied back.
      char vp = tm_vext.viewport_id;
      tm_point16_t pix = tm_vext.pixel_pos;
      INTEGER32 k = keysym;
      dk_ascii_action(&vp, &pix, &k, arg, var);
      return;
    }
    if (keysym == XK_BackSpace) return tm_backsp_action(tm_vext.viewport_id, tm_vext.pixel_pos);
    if (keysym == XK_Delete || keysym == 0xff73)
      return tm_chardel_action(tm_vext.viewport_id, tm_vext.pixel_pos);
    if (keysym == XK_Insert || keysym == 0xff72)
      return tm_again_action(tm_vext.viewport_id, tm_vext.pixel_pos);
    if (keysym == XK_Escape) {
      // Escape drops the typed line without running it.
      tm_iext.str_cmd.len = 0;
      tm_iext.str_cmd.char_[0] = '\0';
      tm_display_cmd(&tm_iext.str_cmd);
      return;
    }
  }
  // The numbers follow the order of the binding tables: up, left, down, right. Control keys not
  // handled above also arrive here.
  int arrow = -1;
  if (keysym == XK_Up) arrow = 0;
  if (keysym == XK_Left) arrow = 1;
  if (keysym == XK_Down) arrow = 2;
  if (keysym == XK_Right) arrow = 3;
  if (arrow < 0 || m < 0) return;
  tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                   tm_vext.action_aa};
  // Control+Right is the one arrow combination that runs without selecting the viewport under the
  // pointer.
  run_binding(tables[m][arrow], arg, var, !(arrow == 3 && m == 2));
}

}  // namespace

void dk_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father) {
  tm_debug(" DK_PROCESS_EVENTS : start (top %d)\n", *top_process ? 1 : 0);
  // Counts events in a row with the pointer in no viewport; one event inside a viewport sets it
  // back to 0.
  int outside = 0;
  for (;;) {
    INTEGER16 kind = 0;
    INTEGER32 keysym = 0, state = 0, x = 0, y = 0;
    wait_event(&kind, &keysym, &state, &x, &y);
    bool leave = false;
    const char vp = tm_vext.viewport_id;
    if (vp < 1 || vp > 16) {
      // Events outside the viewports are not acted on, key presses included. From the 21st in a
      // row the position is set to the middle of the result viewport: bounds of 10 and 210 give
      // 110.
      if (++outside > 20) {
        const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
        tm_vext.pixel_pos.x = static_cast<INTEGER16>((b.xmin + b.xmax) / 2);
        tm_vext.pixel_pos.y = static_cast<INTEGER16>((b.ymin + b.ymax) / 2);
      }
    } else {
      outside = 0;
      switch (kind) {
        case tm_ev_key_press:
          key_press(keysym, state, arg_father, var_father, &leave);
          break;
        case tm_ev_key_release:
          // Releases have binding tables for the function keys alone; other releases are ignored.
          if (keysym >= XK_F1 && keysym <= XK_F12) {
            const int m = modifier_index(state);
            if (m >= 0) run_binding(fkey_table(m, true)[keysym - XK_F1], arg_father, var_father);
          }
          break;
        case tm_ev_motion:
          motion();
          break;
        case tm_ev_rest:
          // In the command viewport the cursor is put at pixel_pos each time the pointer rests; in
          // the drawing viewports this happens just while snapping is on.
          if (vp == tm_vext.viewport_cmd ||
              (tm_iext.snap_state &&
               (vp == tm_vext.viewport_edit || vp == tm_vext.viewport_context ||
                vp == tm_vext.viewport_activ))) {
            STATUS_T st = {};
            tm_cursor_set_position(tm_vext.pixel_pos, &st);
          }
          break;
        case tm_ev_b1_press:
        case tm_ev_b1_release:
        case tm_ev_b2_press:
        case tm_ev_b2_release:
        case tm_ev_b3_press:
        case tm_ev_b3_release:
          // The kind's distance from the first button event is the index, so action_but must keep
          // the order of the event kinds.
          run_binding(tm_vext.action_but[kind - tm_ev_b1_press], arg_father, var_father);
          break;
        case tm_ev_menu_line:
          menu_line();
          break;
        case tm_ev_menu_out:
          menu_out();
          break;
        case tm_ev_menu_box:
          menu_box();
          break;
        case tm_ev_expose:
          expose();
          break;
        // A modifier key by itself does nothing. It has its own case so that it is not logged as
        // an unused event.
        case tm_ev_modifier:
          break;
        default:
          tm_debug(" DK_PROCESS_EVENTS : event kind %d not used\n", kind);
          break;
      }
      if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
    }
    // Tested after the event has been handled, since the command may have asked for the end. A
    // nested loop returns on end_flag too, and the outer one then meets the same flag.
    if (leave || tm_iext.end_flag) return;
    // The nested loop of READln ends on Return, after key_press has already run the line.
    if (kind == tm_ev_key_press && (keysym == XK_Return || keysym == XK_KP_Enter) && !*top_process)
      return;
  }
}

void dk_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                     tm_string_record_t* arg_father, tm_string_record_t* var_father) {
  tm_string_record_t& line = tm_iext.str_cmd;
  tm_check_string(&line);
  const INTEGER32 k = *keysym;
  if (k >= 32 && k <= 126) {
    // At length 194 further characters are dropped, so the terminator is written at index 194 at
    // most.
    if (line.len > 193) return;
    const char c = static_cast<char>(k);
    if (*vpid != tm_vext.viewport_cmd) {
      line.char_[line.len++] = c;
      line.char_[line.len] = '\0';
      tm_display_cmd(&line);
      return;
    }
    const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_cmd - 1].pixel_bounds;
    // At least 1, so the division below cannot be by zero.
    const INTEGER16 step = tm_vext.cmd_step > 0 ? tm_vext.cmd_step : 1;
    // Turns the pointer's place into a column. With istart_cmd 1, cmd_x0 0, a step of 10 and the
    // pointer 100 from the left edge, 105 / 10 is 10 and the column is 5. After the insertion the
    // cursor moves to 110, which gives column 6, so the next character lands behind this one.
    INTEGER16 col = static_cast<INTEGER16>(tm_vext.istart_cmd +
                                           (pix_pos->x - b.xmin - tm_vext.cmd_x0 + 5) / step - 6);
    if (col < 1) col = 1;
    INTEGER32 after = 0;
    // A pointer beyond the text adds the character at the end, without filling the gap with
    // blanks.
    if (col > line.len) {
      line.char_[line.len++] = c;
      after = line.len + 1;
    } else {
      // The tail moves one place right. For "ABCD" and column 2 the three characters "BCD" move,
      // and the areas overlap, so memcpy would not do.
      memmove(line.char_ + col, line.char_ + col - 1, static_cast<size_t>(line.len - col + 1));
      line.char_[col - 1] = c;
      ++line.len;
      after = col + 1;
    }
    line.char_[line.len] = '\0';
    tm_display_cmd(&line);
    pix_pos->x = static_cast<INTEGER16>(b.xmin + tm_vext.cmd_x0 +
                                        (after - tm_vext.istart_cmd + 6) * tm_vext.cmd_step);
    pix_pos->y = static_cast<INTEGER16>((b.ymin + b.ymax) / 2);
    // Stored so that the next key press is placed from here even if no motion event comes in
    // between.
    tm_vext.pixel_pos = *pix_pos;
    STATUS_T st = {};
    tm_cursor_set_position(*pix_pos, &st);
    return;
  }
  if (k == XK_Return || k == XK_KP_Enter) {
    tm_vext.istart_cmd = 1;
    // An empty line leaves this true, so Return on an empty or all-blank line runs nothing.
    bool blank = true;
    for (int i = 0; i < line.len; ++i) blank = blank && line.char_[i] == ' ';
    if (blank) return;
    // The line is copied and emptied before it runs, because a command may use str_cmd itself:
    // READln puts its own text there and lets the user edit it.
    tm_string_record_t copy = line;
    memset(line.char_, ' ', sizeof line.char_ - 1);
    line.len = 0;
    dk_process_command(&copy, arg_father, var_father);
    // Shows whatever the command left in str_cmd, not the line that was just run.
    tm_display_cmd(&tm_iext.str_cmd);
    return;
  }
  tm_debug("\n !!! error invalid char in ASCII_ACTION : keysym : %2d\n\n", k);
  tm_set_status(tm_code_invalid_string, &st_ignored);
}

bool dk_readln_cmd(INTEGER16* nk, tm_string_record_t* kw, tm_string_record_t* var_father) {
  const INTEGER16 n = *nk;
  // The count includes READln itself. Other word counts go to the shared handler.
  if (n != 3) return tm_interp_readln_cmd(nk, kw, var_father);
  // The three-word form: the prompt on the command line, then a nested loop
  // until the line is ended with Return (or the end is asked for).
  const tm_string_record_t& w2 = kw[1];
  // The length is tested first, so the four characters exist before they are read. "$var" in any
  // mix of cases is accepted; anything else goes to the shared handler.
  if (w2.len < 4 || w2.char_[0] != '$' || tm_upper_case(w2.char_[1]) != 'V' ||
      tm_upper_case(w2.char_[2]) != 'A' || tm_upper_case(w2.char_[3]) != 'R')
    return tm_interp_readln_cmd(nk, kw, var_father);
  tm_string_record_t& s = tm_iext.str_cmd;
  // The command is rebuilt on the command line with a blank at its end. What the user types
  // follows it, and Return sends the whole line through the dispatcher as a longer READln, which
  // takes the shared path above.
  tm_copy_const(" READln ", &s);
  for (int i = 1; i < 3; ++i) {
    tm_concat_line(&kw[i], &s);
    tm_concat_sp(&s);
  }
  tm_display_cmd(&s);
  // The nested loop gets its own empty arguments but the caller's variables, so a value assigned
  // while it runs reaches the caller's table.
  dk_array_param_t args;
  tm_interp_empty_params(args);
  bool top = false;
  dk_process_events(&top, args, var_father);
  return true;
}

void dk_exec_cmd(char* command) {
  tm_interp_exec_cmd(command);
}

void dk_exec_pause() {
  for (;;) {
    // Tested before each wait, so a pause does not block once the end has been asked for.
    if (tm_iext.end_flag) return;
    INTEGER16 kind = 0;
    INTEGER32 keysym = 0, state = 0, x = 0, y = 0;
    INTEGER32 time = 0;
    STATUS_T st = {};
    tm_input_event_wait(&kind, &keysym, &state, &x, &y, &time, &st);
    if (st.all != tm_operation_ok) {
      tm_debug(" DK_EXEC_CMD : PAUSE : event wait failed \n");
      tm_set_status(tm_xl_code_input_event_type_invalid, &st_ignored);
    }
    // A key or a button press ends the pause. Other events, releases included, are taken and
    // dropped.
    if (kind == tm_ev_key_press || kind == tm_ev_b1_press || kind == tm_ev_b2_press ||
        kind == tm_ev_b3_press)
      return;
  }
}

bool dk_ctrl_a_pending() {
  if (tm_vext.dpy == nullptr) return false;
  STATUS_T st = {};
  // Looks for a press of lowercase a with exactly Control held, which is state 4.
  return tm_find_event(tm_ev_key_press, XK_a, 4, &st);
}
