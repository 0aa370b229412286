// The Xlib expand editor's input: the event loop that turns the toolkit's
// classified events into command lines (through the binding tables), edits
// of the command line, pop-up menu steps and redraws; typing on the command
// line; READln's wait for the typed line.
//
// same as the sheet editor's Xlib loop: the mechanism is the one every Xlib
// program runs; what is the expand editor's own is marked where it differs
// (the dialog scripts of Prior and Next, the redraw at an expose, no debug
// line for other events).
#include <X11/keysym.h>

#include <cstring>

#include "fu_xlib.h"

// Takes one classified event at a time and dispatches it by kind, using the viewport id and
// positions held in tm_vext. Key and button handlers pick a binding record and run it through
// fu_process_command, while printable keys and Return edit or submit tm_iext.str_cmd. Menu
// handlers work on the menu level and chosen lines in tm_vext; motion and expose keep the
// highlighted border in step with fu_xl.prev_viewport_id. The loop can be entered again from
// within a command: fu_readln_cmd starts an inner one with a false top_process, which ends once
// Return has been handled.
fu_xl_state_t fu_xl;

namespace {

constexpr INTEGER32 key_return = 0xff0d;
constexpr INTEGER32 key_enter = 0xff0a;
// Function keysyms run without gaps, so keysym - key_f1 serves as a table index: F1 gives 0 and
// F12 gives 0xffc9 - 0xffbe = 11. Each function key table therefore needs twelve entries.
constexpr INTEGER32 key_f1 = 0xffbe;
constexpr INTEGER32 key_f12 = 0xffc9;

// A line of the loop's own in the debug log, written at once.
template <typename... A>
void trace(const char* format, A... a) {
  tm_debug(format, a...);
  // Flushing after the line keeps it in the file even if the process dies in the step that
  // follows.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
}

bool is_return(INTEGER32 keysym) {
  return keysym == key_return || keysym == key_enter;
}

// 0 none, 1 Shift, 2 Control, 3 Alt; -1 any other combination.
int modifier_index(INTEGER32 state) {
  // The whole mask must match, so an extra bit changes the answer: Shift+Control (5) or Caps Lock
  // alone (2) gives -1, and the callers then ignore function and arrow keys.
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

bool control_held(INTEGER32 state) {
  // The two bits below Control are Shift and Lock, so 4 to 7 means Control with or without them.
  // This is wider than modifier_index, which accepts exactly 4.
  return state >= 4 && state <= 7;
}

// The handlers' current page follows the design viewport under the pointer.
void page_from_pointer() {
  // With the pointer over neither viewport numpage keeps its value, so a command started from the
  // command line works on the page visited last.
  if (tm_vext.viewport_id == tm_vext.viewport_edit) tm_vext.numpage = 0;
  if (tm_vext.viewport_id == tm_vext.viewport_context) tm_vext.numpage = 1;
}

void run_line(const tm_string_record_t& binding, tm_string_record_t* arg_father,
              tm_string_record_t* var_father) {
  if (binding.len <= 0) return;
  // The bindings come from shared tables and fu_process_command takes a writable record, so it
  // gets a copy; a command that rebinds its own key then cannot overwrite the text being run. An
  // empty binding does nothing.
  tm_string_record_t line = binding;
  fu_process_command(&line, arg_father, var_father);
}

// Runs a binding after selecting the viewport under the pointer.
void run_binding(const tm_string_record_t& binding, tm_string_record_t* arg_father,
                 tm_string_record_t* var_father) {
  const char v = tm_vext.viewport_id;
  // The loop admits ids up to tm_max_viewports, this test up to viewport_id_max; an id between the
  // two runs its binding without a selection.
  if (v >= 1 && v <= tm_vext.viewport_id_max) {
    tm_viewport_select(v, status);
    tm_vext.viewport_id_start = v;
  }
  page_from_pointer();
  run_line(binding, arg_father, var_father);
}

void list_text(const char* text) {
  tm_string_record_t r{};
  tm_copy_const(text, &r);
  tm_display_list(&r);
}

// Prior and Next: the outside dialog scripts, refused while Caps Lock is on.
void dialog_script(const char* name) {
  if (CapsLockState == 0) {
    list_text("!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! ");
    return;
  }
  char command[tm_interp_exec_max_text + 1] = {};
  snprintf(command, sizeof command, "%s", name);
  fu_exec_cmd(command);
}

void redraw_command_line() {
  // The display call gets a copy, so the typed line itself stays out of its reach.
  tm_string_record_t shown = tm_iext.str_cmd;
  tm_display_cmd(&shown);
}

void border(char v, INTEGER16 width, char colour) {
  // An id that names no viewport is dropped here, so callers need not test prev_viewport_id first.
  // They pass width 1 and colour 3 for a plain border, 3 and 6 for the highlighted one.
  if (v >= 1 && v <= tm_vext.viewport_id_max) tm_draw_new_viewport_border(v, width, colour, status);
}

void expose() {
  trace(" FU_PROCESS_EVENTS : expose \n");
  tm_clear_window();
  if (tm_vext.file_id_edit > 0) {
    fu_expose_viewport_edit();
    fu_expose_viewport_context();
  }
  border(tm_vext.viewport_edit, 1, 3);
  border(tm_vext.viewport_context, 1, 3);
  tm_regen_display_list();
  border(tm_vext.viewport_list, 1, 3);
  // The highlight goes to the command viewport wherever the pointer is. Recording that id as the
  // previous one makes the next motion in another viewport restore its plain border and move the
  // highlight.
  fu_xl.prev_viewport_id = tm_vext.viewport_cmd;
  redraw_command_line();
  border(tm_vext.viewport_cmd, 3, 6);
}

void motion() {
  const char v = tm_vext.viewport_id;
  // Cursor, borders and page change just when the pointer crosses into another viewport. The
  // stored id is replaced after the old border has been redrawn, because that call still needs it.
  if (v != fu_xl.prev_viewport_id) {
    INTEGER32 pattern = 2;
    if (v == tm_vext.viewport_cmd)
      pattern = 8;
    else if (v == tm_vext.viewport_list)
      pattern = 6;
    else if (v == tm_vext.viewport_context || v == tm_vext.viewport_activ)
      pattern = 7;
    tm_cursor_set_pattern(pattern, status);
    border(fu_xl.prev_viewport_id, 1, 3);
    border(v, 3, 6);
    fu_xl.prev_viewport_id = v;
    page_from_pointer();
  }
  const bool design =
      v == tm_vext.viewport_edit || v == tm_vext.viewport_context || v == tm_vext.viewport_activ;
  // Motion events that repeat the last pixel are dropped, so the rectangle action runs once per
  // new position.
  if (design && (tm_vext.pixel_pos.x != fu_xl.last_pixel_pos.x ||
                 tm_vext.pixel_pos.y != fu_xl.last_pixel_pos.y)) {
    fu_xl.last_pixel_pos = tm_vext.pixel_pos;
    if (fu_pext.mark_rect_done) tm_rectangle_action();
  }
}

void menu_level_fault(const char* what) {
  tm_debug("%s : menu level not ok = %d\n", what, tm_vext.menu_level);
  tm_set_status(tm_xl_code_input_event_type_invalid, status);
}

void menu_line() {
  const char v = tm_vext.viewport_edit;
  switch (tm_vext.menu_level) {
    case 1:
      tm_select_line_menu1(v, status);
      break;
    case 2:
      tm_select_line_menu2(v, status);
      break;
    case 3:
      tm_select_line_menu3(v, status);
      break;
    case 4:
      tm_select_line_menu4(v, status);
      break;
    default:
      menu_level_fault("tm_locator_in_menu");
  }
  const INTEGER32 lines[4] = {tm_vext.menuline_lev1, tm_vext.menuline_lev2, tm_vext.menuline_lev3,
                              tm_vext.menuline_lev4};
  trace(" FU_PROCESS_EVENTS : menu level %d line %d \n", tm_vext.menu_level,
        lines[tm_vext.menu_level - 1]);
}

void clear_levels_from(int level) {
  INTEGER32* line[4] = {&tm_vext.menuline_lev1, &tm_vext.menuline_lev2, &tm_vext.menuline_lev3,
                        &tm_vext.menuline_lev4};
  INTEGER32* pre[4] = {&tm_vext.prelinsel_lev1, &tm_vext.prelinsel_lev2, &tm_vext.prelinsel_lev3,
                       &tm_vext.prelinsel_lev4};
  // Levels count from 1 and the arrays from 0. Closing level 3 zeroes levels 3 and 4, while the
  // lines chosen in levels 1 and 2 stay and still identify the open menus above.
  for (int k = level; k <= 4; ++k) {
    *line[k - 1] = 0;
    *pre[k - 1] = 0;
  }
}

// The pointer left the deepest open menu: close it and step back a level.
// Removing a level puts the pointer back into the menu above, which stays
// on the screen as it was (its own redraw finds it drawn).
void menu_out() {
  const char v = tm_vext.viewport_edit;
  switch (tm_vext.menu_level) {
    case 1:
      tm_restore_menu1(v, status);
      clear_levels_from(1);
      break;
    case 2:
      tm_restore_menu2(v, status);
      fu_display_menu_1();
      clear_levels_from(2);
      break;
    case 3:
      tm_restore_menu3(v, status);
      clear_levels_from(3);
      break;
    case 4:
      tm_restore_menu4(v, status);
      clear_levels_from(4);
      break;
    default:
      menu_level_fault("tm_locator_out_menu");
  }
}

// The pointer in the open menu's box: a heading opens the next level.
void menu_box() {
  const char v = tm_vext.viewport_edit;
  const int level = tm_vext.menu_level;
  if (level < 1 || level > 4) menu_level_fault("tm_locator_in_boxmen");
  if (level == 4) return;
  tm_string_record_t label{}, cmd{};
  bool on = false;
  const INTEGER32 l1 = tm_vext.menuline_lev1, l2 = tm_vext.menuline_lev2,
                  l3 = tm_vext.menuline_lev3;
  if (level == 1) tm_get_menu1_rec(l1, &label, &on, &cmd, status);
  if (level == 2) tm_get_menu2_rec(l1, l2, &label, &on, &cmd, status);
  if (level == 3) tm_get_menu3_rec(l1, l2, l3, &label, &on, &cmd, status);
  if (on || label.len <= 0) return;
  if (level == 1) tm_draw_menu2(v, l1, status);
  if (level == 2) tm_draw_menu3(v, l1, l2, status);
  if (level == 3) tm_draw_menu4(v, l1, l2, l3, status);
  trace(" FU_PROCESS_EVENTS : menu %d drawn \n", level + 1);
}

// One key press; true when the loop is to return at once (Control+C, +D).
bool key_press(INTEGER32 keysym, INTEGER32 state, tm_string_record_t* arg_father,
               tm_string_record_t* var_father) {
  const int m = modifier_index(state);
  if (keysym >= key_f1 && keysym <= key_f12) {
    if (m < 0) return false;
    tm_string_record_t* tables[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                     tm_vext.action_fa};
    // Shift+F3 has m = 1 and 0xffc0 - 0xffbe = 2, so it runs action_fs[2].
    run_binding(tables[m][keysym - key_f1], arg_father, var_father);
    return false;
  }
  if (keysym == XK_Prior) {
    dialog_script("fulnMenuDB");
    return false;
  }
  if (keysym == XK_Next) {
    dialog_script("fulnKeysDB");
    return false;
  }
  if (control_held(state)) {
    // Control with n to z has its own table, from 'n' at index 0 to 'z' at 12. Those lines go
    // through run_line, so the selected viewport and the page stay as they are.
    if (keysym >= 'n' && keysym <= 'z') {
      run_line(tm_vext.action_ck[keysym - 'n'], arg_father, var_father);
      return false;
    }
    if (keysym == 'c' || keysym == 'd') {
      // The end commands take a line already split into words, so a line of one word is built for
      // them.
      tm_string_record_t word[tm_interp_max_words] = {};
      tm_copy_const(keysym == 'c' ? "BYE" : "QUIT", &word[0]);
      INTEGER16 n = 1;
      if (keysym == 'c')
        fu_bye_cmd(&n, word);
      else
        fu_quit_cmd(&n, word);
      return true;
    }
    if (keysym == '/' || keysym == '?') {
      fu_expand_cmd(&tm_iext.str_cmd);
      return false;
    }
  } else {
    char v = tm_vext.viewport_id;
    // Modifiers other than those control_held accepts do not matter here: the keysym alone decides
    // which character is typed.
    if (is_return(keysym) || (keysym >= 32 && keysym <= 126)) {
      fu_ascii_action(&v, &tm_vext.pixel_pos, &keysym, arg_father, var_father);
      return false;
    }
    switch (keysym) {
      case XK_BackSpace:
        tm_backsp_action(v, tm_vext.pixel_pos);
        return false;
      case XK_Delete:
      case 0xff73:
        tm_chardel_action(v, tm_vext.pixel_pos);
        return false;
      case XK_Insert:
      case 0xff72:
        tm_again_action(v, tm_vext.pixel_pos);
        return false;
      case XK_Escape:
        tm_iext.str_cmd.len = 0;
        tm_iext.str_cmd.char_[0] = '\0';
        redraw_command_line();
        return false;
      default:
        break;
    }
  }
  int arrow = -1;
  // The indices follow the order of the arrow tables: up, left, down, right. Control keys without
  // an action of their own also get here and leave at the next test.
  if (keysym == XK_Up) arrow = 0;
  if (keysym == XK_Left) arrow = 1;
  if (keysym == XK_Down) arrow = 2;
  if (keysym == XK_Right) arrow = 3;
  if (arrow < 0 || m < 0) return false;
  tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                   tm_vext.action_aa};
  // Control+Right is the one arrow binding that runs without selecting the viewport under the
  // pointer.
  if (arrow == 3 && m == 2)
    run_line(tables[m][arrow], arg_father, var_father);
  else
    run_binding(tables[m][arrow], arg_father, var_father);
  return false;
}

void key_release(INTEGER32 keysym, INTEGER32 state, tm_string_record_t* arg_father,
                 tm_string_record_t* var_father) {
  // The state is that of the release event itself: if Shift is let go before F2, the release of F2
  // runs action_fup[1] instead of action_fsup[1].
  const int m = modifier_index(state);
  if (keysym < key_f1 || keysym > key_f12 || m < 0) return;
  tm_string_record_t* tables[4] = {tm_vext.action_fup, tm_vext.action_fsup, tm_vext.action_fcup,
                                   tm_vext.action_faup};
  run_binding(tables[m][keysym - key_f1], arg_father, var_father);
}

}  // namespace

void fu_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father) {
  trace(" FU_PROCESS_EVENTS : start \n");
  for (;;) {
    INTEGER16 kind = 0;
    INTEGER32 keysym = 0, state = 0, x = 0, y = 0, time = 0;
    STATUS_T st{};
    tm_input_event_wait(&kind, &keysym, &state, &x, &y, &time, &st);
    if (st.all != tm_operation_ok) {
      tm_debug(" TM_INPUT_EVENT_WAIT:  RETURN NOT OK \n");
      tm_set_status(tm_xl_code_input_event_type_invalid, status);
    }
    bool leave = false;
    const char v = tm_vext.viewport_id;
    if (v < 1 || v > tm_max_viewports) {
      // Events outside the viewports are not dispatched. From the 21st in a row the stored
      // position is set to the middle of the edit viewport; an event inside a viewport starts the
      // count again.
      if (++fu_xl.outside_events > 20) {
        const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
        tm_vext.pixel_pos = {static_cast<INTEGER16>((b.xmin + b.xmax) / 2),
                             static_cast<INTEGER16>((b.ymin + b.ymax) / 2)};
      }
    } else {
      fu_xl.outside_events = 0;
      switch (kind) {
        case tm_ev_key_press:
          leave = key_press(keysym, state, arg_father, var_father);
          break;
        case tm_ev_key_release:
          key_release(keysym, state, arg_father, var_father);
          break;
        case tm_ev_motion:
          motion();
          break;
        case tm_ev_rest: {
          const bool design = v == tm_vext.viewport_edit || v == tm_vext.viewport_context ||
                              v == tm_vext.viewport_activ;
          // At rest the pointer is put on the stored position: in the command viewport in any
          // case, in a design viewport just while snapping is on.
          if (v == tm_vext.viewport_cmd || (design && tm_iext.snap_state))
            tm_cursor_set_position(tm_vext.pixel_pos, status);
          break;
        }
        case tm_ev_b1_press:
        case tm_ev_b1_release:
        case tm_ev_b2_press:
        case tm_ev_b2_release:
        case tm_ev_b3_press:
        case tm_ev_b3_release:
          // The offset from tm_ev_b1_press is the table index, so the six button kinds must stay
          // consecutive and in the order of action_but.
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
        default:  // modifier keys and other events: nothing
          break;
      }
    }
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    if (tm_iext.end_flag || leave) return;
    // This test follows the dispatch, so the typed line has already been processed when an inner
    // loop returns. The outer loop goes on as long as *top_process is true.
    if (kind == tm_ev_key_press && is_return(keysym) && !*top_process) return;
  }
}

void fu_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                     tm_string_record_t* arg_father, tm_string_record_t* var_father) {
  tm_string_record_t& line = tm_iext.str_cmd;
  tm_check_string(&line);
  tm_debug(" FU_ASCII_ACTION : keysym : %d  vpid : %d\n", *keysym, *vpid);
  if (*keysym >= 32 && *keysym <= 126) {
    // At 194 characters further ones are ignored, which keeps room for the terminator.
    if (line.len > 193) return;
    const char c = static_cast<char>(*keysym);
    const char vcmd = tm_vext.viewport_cmd;
    if (*vpid != vcmd) {
      line.char_[line.len++] = c;
      line.char_[line.len] = '\0';
      redraw_command_line();
      return;
    }
    const tm_bounds16_t& b = tm_vext.viewport[vcmd - 1].pixel_bounds;
    const INTEGER16 step = tm_vext.cmd_step > 0 ? tm_vext.cmd_step : 1;
    // Turns the pointer's pixel into a column counted from 1. With istart_cmd 1, a step of 8 and
    // the pointer 56 pixels right of xmin + cmd_x0, (56 + 5) / 8 = 7 and 1 + 7 - 6 gives column 2.
    INTEGER16 col = static_cast<INTEGER16>(tm_vext.istart_cmd +
                                           (pix_pos->x - b.xmin - tm_vext.cmd_x0 + 5) / step - 6);
    if (col < 1) col = 1;
    if (col > line.len) {
      line.char_[line.len++] = c;
      col = static_cast<INTEGER16>(line.len);
    } else {
      // Opens a gap at the column: in "AC" with column 2 one character moves, and a typed B makes
      // "ABC". The old terminator is not moved, so it is written again below.
      memmove(&line.char_[col], &line.char_[col - 1], static_cast<size_t>(line.len - col + 1));
      line.char_[col - 1] = c;
      ++line.len;
    }
    line.char_[line.len] = '\0';
    redraw_command_line();
    const INTEGER16 p = static_cast<INTEGER16>(col + 1);
    // The inverse of the column formula, for the column after the new character, so that the next
    // key lands there. After column 2 the offset is (3 - 1 + 6) * 8 = 64, which reads back as (64
    // + 5) / 8 - 5 = 3.
    pix_pos->x =
        static_cast<INTEGER16>(b.xmin + tm_vext.cmd_x0 + (p - tm_vext.istart_cmd + 6) * step);
    pix_pos->y = static_cast<INTEGER16>((b.ymin + b.ymax) / 2);
    tm_cursor_set_position(*pix_pos, status);
    return;
  }
  if (!is_return(*keysym)) {
    tm_debug("\n !!! error invalid char in ASCII_ACTION : keysym : %2d\n\n", *keysym);
    tm_set_status(tm_xl_code_invalid_string, status);
  }
  tm_vext.istart_cmd = 1;
  bool blank = true;
  for (INTEGER32 i = 0; i < line.len && blank; ++i) blank = line.char_[i] == ' ';
  if (blank) return;
  // The line is emptied before the command runs, because the command may be a READln whose inner
  // loop collects a new line in the same str_cmd.
  tm_string_record_t copy = line;
  memset(line.char_, ' ', sizeof line.char_ - 1);
  line.len = 0;
  line.char_[0] = '\0';
  fu_process_command(&copy, arg_father, var_father);
  redraw_command_line();
}

bool fu_readln_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                   tm_string_record_t* var_father) {
  // The checks, the prompt and the storing form are the interpreter's; the
  // three-word form then waits here for the line the user completes.
  const tm_string_record_t& w2 = keyword[1];
  // Tests a prefix without regard to case, so $var1 counts as well as $VAR. It is evaluated before
  // the interpreter's call, which receives the word count and the words as writable pointers.
  const bool prompt = *nkeyword == 3 && w2.len >= 4 && w2.char_[0] == '$' &&
                      tm_upper_case(w2.char_[1]) == 'V' && tm_upper_case(w2.char_[2]) == 'A' &&
                      tm_upper_case(w2.char_[3]) == 'R';
  const bool go_on = tm_interp_readln_cmd(nkeyword, keyword, var_father);
  if (!prompt) return go_on;
  tm_array_param_t args;
  tm_interp_empty_params(args);
  // A false value makes the loop return after one Return key. The typed line runs with empty
  // arguments but with the caller's variables, so it can act on those.
  bool top = false;
  fu_process_events(&top, args, var_father);
  return go_on;
}
