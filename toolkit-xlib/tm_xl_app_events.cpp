// The event loop of the Xlib front-ends: keys, buttons and pointer moves
// turned into command lines through the binding tables, typing on the
// command line, viewport highlighting, pop-up menu navigation and redraws.
#include <X11/keysym.h>

#include <cstring>

#include "tm_xl_app.h"
#include "tm_xlib_internal.h"

// Takes input events one at a time and turns them into command lines for the registered program.
// tm_xl_app_process_events waits for an event and sorts it by kind: keys go to key_press, moves to
// pointer_moved, menu events to the menu helpers, and buttons and bound keys to
// tm_xl_app_run_binding. Typed characters gather in tm_iext.str_cmd through insert_typed until
// Return passes the line to the same dispatcher. A command may run this loop again inside itself,
// so a line is copied, and a typed one also cleared, before it runs. tm_xl_app_register must come
// first, since without it no command is run.
INTEGER32 line_position = 0;
tm_point16_t tm_xl_app_last_pixel_pos = {0, 0};

namespace {

// Keys were typed that the command line could not hold: the line is not
// the one typed, and Return refuses it.
bool typed_overflow = false;

// Puts `nb` bytes typed (one character) into the command line.
void insert_typed(char* vpid, tm_point16_t* pix_pos, const char* bytes, int nb);

// Null until a program registers, and its hooks may be null too, so both are tested before a hook
// is called.
const tm_xl_app_t* g_app = nullptr;

const char* trace() {
  return g_app != nullptr && g_app->trace_name != nullptr ? g_app->trace_name : "PROCESS_EVENTS";
}

// Viewport ids count from 1, and 0 stands for none.
bool in_viewport(char id) {
  return id >= 1 && id <= tm_max_viewports;
}

// The id must have passed in_viewport or a test against 0: id 1 reads element 0, and id 0 would
// read before the array.
const tm_viewport_rec_t& vp(char id) {
  return tm_vext.viewport[id - 1];
}

// Needs an edit viewport that is set, which the caller tests first.
tm_point16_t edit_centre() {
  const tm_viewport_rec_t& e = vp(tm_vext.viewport_edit);
  return {static_cast<INTEGER16>((e.pixel_bounds.xmin + e.pixel_bounds.xmax) / 2),
          static_cast<INTEGER16>((e.pixel_bounds.ymin + e.pixel_bounds.ymax) / 2)};
}

// Id 0 is ruled out first because an unset viewport is also 0, so "no viewport" would otherwise
// match an unset context page.
bool drawing_viewport(char id) {
  return id != 0 && (id == tm_vext.viewport_edit || id == tm_vext.viewport_context ||
                     id == tm_vext.viewport_activ);
}

// Index of the modifier state among none, Shift, Control, Mod1; -1 other.
int modifier_index(INTEGER32 state) {
  // The whole state is compared, not single bits: Shift with Control (1 + 4 = 5) gives -1, and the
  // callers then run no binding.
  switch (state) {
    case 0:
      return 0;
    case ShiftMask:
      return 1;
    case ControlMask:
      return 2;
    case Mod1Mask:
      return 3;
    default:
      return -1;
  }
}

// Called before a binding runs, so that its command finds the viewport under the pointer selected.
// With the pointer outside, the selection stays as it was.
void select_pointer_viewport() {
  if (in_viewport(tm_vext.viewport_id)) tm_viewport_select(tm_vext.viewport_id, status);
}

// `mod` must be 0 to 3, so a -1 from modifier_index has to be turned away first. Both lists follow
// the order of that function. They hold the addresses of the tables, so a key bound anew takes
// effect at its next press.
tm_string_record_t* fkey_table(int mod, bool release) {
  static tm_string_record_t* const press[4] = {tm_vext.action_f, tm_vext.action_fs,
                                               tm_vext.action_fc, tm_vext.action_fa};
  static tm_string_record_t* const up[4] = {tm_vext.action_fup, tm_vext.action_fsup,
                                            tm_vext.action_fcup, tm_vext.action_faup};
  return release ? up[mod] : press[mod];
}

// Takes the same 0 to 3 as fkey_table. Within each table the entries stand in the order Up, Left,
// Down, Right, as key_press numbers them.
tm_string_record_t* arrow_table(int mod) {
  static tm_string_record_t* const t[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                           tm_vext.action_aa};
  return t[mod];
}

void run_outside(const char* command) {
  if (command == nullptr) return;
  if (CapsLockState == 0) {
    tm_string_record_t w;
    tm_copy_const("!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! ", &w);
    tm_display_list(&w);
    return;
  }
  // The hook's text is constant, so the runner is given a local array. Text that does not fit is
  // cut by snprintf and still ends in NUL.
  char text[tm_interp_exec_max_text + 2];
  snprintf(text, sizeof text, "%s", command);
  tm_interp_exec_cmd(text);
}

// `text` is a format that must hold exactly one %d, filled with the menu level. The function logs
// and sets the status, then returns to its caller.
void menu_fatal(const char* text) {
  tm_debug(text, tm_vext.menu_level);
  tm_set_status(tm_xl_code_input_event_type_invalid, status);
}

void menu_line(char edit) {
  switch (tm_vext.menu_level) {
    case 1:
      tm_select_line_menu1(edit, status);
      break;
    case 2:
      tm_select_line_menu2(edit, status);
      break;
    case 3:
      tm_select_line_menu3(edit, status);
      break;
    case 4:
      tm_select_line_menu4(edit, status);
      break;
    default:
      menu_fatal("tm_locator_in_menu : menu level not ok = %d\n");
  }
  const INTEGER32 line[4] = {tm_vext.menuline_lev1, tm_vext.menuline_lev2, tm_vext.menuline_lev3,
                             tm_vext.menuline_lev4};
  tm_debug(" %s : menu level %d line %d \n", trace(), tm_vext.menu_level,
           line[tm_vext.menu_level - 1]);
}

void display_menu_1() {
  if (g_app != nullptr && g_app->display_menu_1 != nullptr) {
    g_app->display_menu_1();
    return;
  }
  // Scales the place with the window: an xmax of 2048 gives 2048 * 50 / 1024 = 100. The
  // multiplication comes first because 50 / 1024 in integers is 0.
  const tm_point16_t at{static_cast<INTEGER16>(tm_vext.bitmap_size.xmax * 50 / 1024),
                        static_cast<INTEGER16>(tm_vext.bitmap_size.ymax * 50 / 768)};
  tm_draw_menu1(tm_vext.viewport_edit, at, status);
}

// Steps back one menu level: takes the current menu off, draws its parent again and forgets the
// lines picked at the level left and below it. Lines of the levels above are kept because they
// name the parent: leaving level 3 draws the level-2 menu of menuline_lev1 and clears levels 3 and
// 4.
void menu_out(char edit) {
  switch (tm_vext.menu_level) {
    case 1:
      tm_restore_menu1(edit, status);
      tm_vext.menuline_lev1 = tm_vext.menuline_lev2 = tm_vext.menuline_lev3 = 0;
      tm_vext.prelinsel_lev1 = tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
      break;
    case 2:
      tm_restore_menu2(edit, status);
      display_menu_1();
      tm_vext.menuline_lev2 = tm_vext.menuline_lev3 = 0;
      tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
      break;
    case 3:
      tm_restore_menu3(edit, status);
      tm_draw_menu2(edit, tm_vext.menuline_lev1, status);
      tm_vext.menuline_lev3 = 0;
      tm_vext.prelinsel_lev3 = 0;
      break;
    case 4:
      tm_restore_menu4(edit, status);
      tm_draw_menu3(edit, tm_vext.menuline_lev1, tm_vext.menuline_lev2, status);
      break;
    default:
      menu_fatal("tm_locator_out_menu : menu level not ok = %d\n");
  }
  tm_vext.menuline_lev4 = 0;
  tm_vext.prelinsel_lev4 = 0;
}

// An entry opens a deeper menu only when it is not a command and has a label, so an empty slot
// opens nothing. The debug line is written before the caller draws, hence the level plus one.
bool opens_submenu(bool cmd_on, const tm_string_record_t& label) {
  const bool opens = !cmd_on && label.len > 0;
  if (opens) tm_debug(" %s : menu %d drawn \n", trace(), tm_vext.menu_level + 1);
  return opens;
}

// Opens the sub-menu of the entry picked at the current level; it runs no command. Each line
// number on the path must lie in 1 to tm_menu_width before it is used to look up an entry, so a
// level with nothing picked (0) is left alone.
void menu_box(char edit) {
  tm_string_record_t label, cmd;
  bool cmd_on = false;
  const INTEGER32 l1 = tm_vext.menuline_lev1, l2 = tm_vext.menuline_lev2,
                  l3 = tm_vext.menuline_lev3;
  switch (tm_vext.menu_level) {
    case 1:
      if (l1 < 1 || l1 > tm_menu_width) return;
      tm_get_menu1_rec(l1, &label, &cmd_on, &cmd, status);
      if (opens_submenu(cmd_on, label)) tm_draw_menu2(edit, l1, status);
      break;
    case 2:
      if (l1 < 1 || l1 > tm_menu_width || l2 < 1 || l2 > tm_menu_width) return;
      tm_get_menu2_rec(l1, l2, &label, &cmd_on, &cmd, status);
      if (opens_submenu(cmd_on, label)) tm_draw_menu3(edit, l1, l2, status);
      break;
    case 3:
      if (l1 < 1 || l1 > tm_menu_width || l2 < 1 || l2 > tm_menu_width || l3 < 1 ||
          l3 > tm_menu_width)
        return;
      tm_get_menu3_rec(l1, l2, l3, &label, &cmd_on, &cmd, status);
      if (opens_submenu(cmd_on, label)) tm_draw_menu4(edit, l1, l2, l3, status);
      break;
    // Level 4 is the deepest, so there is nothing to open.
    case 4:
      break;
    default:
      menu_fatal("tm_locator_in_boxmen : menu level not ok = %d\n");
  }
}

// Answers a reference, so that an assignment lands in the program's own record, or in the local
// stand-by when the program gave none.
char& prev_viewport() {
  static char own = 0;
  return g_app != nullptr && g_app->prev_viewport_id != nullptr ? *g_app->prev_viewport_id : own;
}

void pointer_moved() {
  if (g_app != nullptr && g_app->motion != nullptr) g_app->motion();
  const char id = tm_vext.viewport_id;
  char& prev = prev_viewport();
  if (id != prev) {
    INTEGER32 pattern = 2;
    // The first match wins, so the order matters: when the active viewport is also the edit page
    // it gets pattern 2, not 7.
    if (id == tm_vext.viewport_cmd)
      pattern = 8;
    else if (id == tm_vext.viewport_list)
      pattern = 6;
    else if (id == tm_vext.viewport_edit)
      pattern = 2;
    else if (id == tm_vext.viewport_context || id == tm_vext.viewport_activ)
      pattern = 7;
    tm_cursor_set_pattern(pattern, status);
    // The old border is set back before the new one is highlighted, so where the two touch the
    // highlight is drawn last. Either id may be 0, which has no border.
    if (in_viewport(prev)) tm_draw_new_viewport_border(prev, 1, 3, status);
    if (in_viewport(id)) tm_draw_new_viewport_border(id, 3, 6, status);
    prev = id;
  }
  // A move reported again at the same pixel does not call the hook. Moves outside the drawing
  // viewports leave the remembered pixel alone.
  if ((tm_vext.pixel_pos.x != tm_xl_app_last_pixel_pos.x ||
       tm_vext.pixel_pos.y != tm_xl_app_last_pixel_pos.y) &&
      drawing_viewport(id)) {
    tm_xl_app_last_pixel_pos = tm_vext.pixel_pos;
    if (g_app != nullptr && g_app->moved_in_drawing != nullptr) g_app->moved_in_drawing();
  }
}

// Key press; answers true when the loop must return (Control+C, Control+D).
bool key_press(INTEGER32 keysym, INTEGER32 state, tm_string_record_t* arg,
               tm_string_record_t* var) {
  // F1 to F12 map to entries 0 to 11, so F3 uses entry 2. A modifier mix without a table still
  // ends here and is not passed on as typing.
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    const int m = modifier_index(state);
    if (m >= 0) {
      select_pointer_viewport();
      tm_xl_app_run_binding(&fkey_table(m, false)[keysym - XK_F1], arg, var);
    }
    return false;
  }
  if (keysym == XK_Prior) {
    run_outside(g_app != nullptr ? g_app->prior_command : nullptr);
    return false;
  }
  if (keysym == XK_Next) {
    run_outside(g_app != nullptr ? g_app->next_command : nullptr);
    return false;
  }
  // The hook runs for every Escape, but the line is emptied only in the branch without Control;
  // Control+Escape leaves it as typed.
  if (keysym == XK_Escape && g_app != nullptr && g_app->escape != nullptr) g_app->escape();
  // States 4 to 7 are Control alone or together with Shift (1) and Lock (2). Control with Mod1 (4
  // + 8 = 12) is outside this range.
  const bool control = state >= 4 && state <= 7;
  if (!control) {
    if (const char* text = tm_xl_key_text(); text[0] != '\0') {
      char id = tm_vext.viewport_id;
      tm_xl_app_text_action(&id, &tm_vext.pixel_pos, text);
      return false;
    }
    if ((keysym >= 0x20 && keysym <= 0x7E) || keysym == XK_Return || keysym == XK_Linefeed) {
      // The id is passed as a copy, so the typing cannot change the current viewport. The pixel
      // position is passed itself, because an insertion moves it on to the next column.
      char id = tm_vext.viewport_id;
      tm_xl_app_ascii_action(&id, &tm_vext.pixel_pos, &keysym, arg, var);
      return false;
    }
    switch (keysym) {
      case XK_BackSpace:
        tm_backsp_action(tm_vext.viewport_id, tm_vext.pixel_pos);
        return false;
      case XK_Delete:
      case 0xFF73:
        tm_chardel_action(tm_vext.viewport_id, tm_vext.pixel_pos);
        return false;
      case XK_Insert:
      case 0xFF72:
        tm_again_action(tm_vext.viewport_id, tm_vext.pixel_pos);
        return false;
      case XK_Escape:
        // Without this the next line, typed from empty, would be refused at Return for keys lost
        // from the one dropped here.
        typed_overflow = false;
        tm_iext.str_cmd.len = 0;
        tm_vext.istart_cmd = 1;
        tm_display_cmd(&tm_iext.str_cmd);
        return false;
      default:
        break;
    }
  } else {
    // Thirteen letters share this table, n at entry 0 and z at 12; Control+P uses entry 2. Only
    // the lower-case key symbols match.
    if (keysym >= 'n' && keysym <= 'z') {
      tm_xl_app_run_binding(&tm_vext.action_ck[keysym - 'n'], arg, var);
      return false;
    }
    if (keysym == 'c') {
      if (g_app != nullptr && g_app->bye != nullptr) g_app->bye();
      // The loop is left even when the hook did not set the end flag.
      return true;
    }
    if (keysym == 'd') {
      if (g_app != nullptr && g_app->quit != nullptr) g_app->quit();
      return true;
    }
    if (keysym == '/' || keysym == '?') {
      if (g_app != nullptr && g_app->expand != nullptr) {
        // The completion takes the line as the command entry hands it over:
        // ending in the "?" that asks for it.
        tm_string_record_t line = tm_iext.str_cmd;
        if (line.len < 0) line.len = 0;
        // A line that is already full is handed over without the "?", as there is no room for it.
        if (line.len < tm_string_max_len) {
          line.char_[line.len] = '?';
          ++line.len;
        }
        g_app->expand(&line);
      }
      return false;
    }
  }
  if (!in_viewport(tm_vext.viewport_id)) return false;
  // The arrow gives the entry and the modifier gives the table: Control+Left is k = 1 and m = 2,
  // so action_ac[1] runs.
  int k = -1;
  switch (keysym) {
    case XK_Up:
      k = 0;
      break;
    case XK_Left:
      k = 1;
      break;
    case XK_Down:
      k = 2;
      break;
    case XK_Right:
      k = 3;
      break;
    default:
      return false;
  }
  const int m = modifier_index(state);
  if (m < 0) return false;
  select_pointer_viewport();
  tm_xl_app_run_binding(&arrow_table(m)[k], arg, var);
  return false;
}

}  // namespace

// Only the pointer is kept, so the program's record must stay alive and in place as long as the
// loop may run.
void tm_xl_app_register(const tm_xl_app_t* app) {
  g_app = app;
}

const tm_xl_app_t* tm_xl_app() {
  return g_app;
}

void tm_xl_app_run_binding(const tm_string_record_t* binding, tm_string_record_t* arg_father,
                           tm_string_record_t* var_father) {
  if (binding == nullptr || binding->len <= 0 || g_app == nullptr ||
      g_app->process_command == nullptr)
    return;
  // The dispatcher may change the line it is given, and a command may bind this very key anew; the
  // copy keeps the table entry and the running line apart.
  tm_string_record_t line = *binding;
  g_app->process_command(&line, arg_father, var_father);
}

void tm_xl_app_expose() {
  tm_clear_window();
  if (g_app != nullptr && g_app->redraw != nullptr) g_app->redraw();
  if (tm_vext.viewport_edit != 0) tm_draw_new_viewport_border(tm_vext.viewport_edit, 1, 3, status);
  if (tm_vext.viewport_context != 0)
    tm_draw_new_viewport_border(tm_vext.viewport_context, 1, 3, status);
  tm_regen_display_list();
  if (tm_vext.viewport_list != 0) tm_draw_new_viewport_border(tm_vext.viewport_list, 1, 3, status);
  // The command line is drawn highlighted below, so the record must say the same. The next move in
  // another viewport then takes this highlight off and sets its own.
  prev_viewport() = tm_vext.viewport_cmd;
  tm_display_cmd(&tm_iext.str_cmd);
  if (tm_vext.viewport_cmd != 0) tm_draw_new_viewport_border(tm_vext.viewport_cmd, 3, 6, status);
}

void tm_xl_app_wait_first_expose() {
  if (tm_vext.dpy == nullptr) return;
  XSync(tm_vext.dpy, False);
  XEvent ev;
  XWindowEvent(tm_vext.dpy, tm_vext.win, ExposureMask, &ev);
  // The event input takes the exposure as it takes every later one: the
  // window is laid out from its size as mapped, so that what is drawn now
  // stands where the redraws after later exposures put it.
  XPutBackEvent(tm_vext.dpy, &ev);
  INTEGER16 kind = tm_ev_other;
  INTEGER32 keysym = 0, state = 0, x = 0, y = 0, time = 0;
  STATUS_T st;
  // The values returned are not used. The event was put back at the head of the queue, so this
  // wait takes it, and the drawing is done directly below instead of by the loop.
  tm_input_event_wait(&kind, &keysym, &state, &x, &y, &time, &st);
  tm_xl_app_expose();
}

void tm_xl_app_process_events(bool* top_process, tm_string_record_t* arg_father,
                              tm_string_record_t* var_father) {
  int outside = 0;
  if (g_app != nullptr && g_app->start_trace == 1)
    tm_debug(" %s : START : top_process : %d \n", trace(), *top_process ? 1 : 0);
  else if (g_app != nullptr && g_app->start_trace == 2)
    tm_debug(" %s : START \n", trace());
  // The debug log follows the events as they are taken.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  // The program waits for the user: the pages are drawn, and what the user
  // gives draws at once, also in READln's loop inside a command file.
  const tm_interp_wait_scope waiting;
  for (;;) {
    // While the program waits the pointer shows whether a command still runs
    // (READln's loop waits inside one).
    tm_interp_draw_owed();
    tm_xl_app_show_due_cursor();
    // Set afresh on each turn: the test at the foot of the loop reads kind and keysym, and a
    // Return left from an earlier event could end a nested loop too soon.
    INTEGER16 kind = tm_ev_other;
    INTEGER32 keysym = 0, state = 0, x = 0, y = 0, time = 0;
    STATUS_T st;
    tm_input_event_wait(&kind, &keysym, &state, &x, &y, &time, &st);
    if (st.all != tm_operation_ok) {
      tm_debug(" %s : TM_INPUT_EVENT_WAIT:  RETURN NOT OK \n", trace());
      tm_set_status(tm_xl_code_input_event_type_invalid, status);
    }
    if (in_viewport(tm_vext.viewport_id)) {
      outside = 0;
      const char edit = tm_vext.viewport_edit;
      switch (kind) {
        case tm_ev_key_press:
          if (key_press(keysym, state, arg_father, var_father)) return;
          break;
        case tm_ev_key_release:
          if (keysym >= XK_F1 && keysym <= XK_F12) {
            const int m = modifier_index(state);
            if (m >= 0) {
              select_pointer_viewport();
              tm_xl_app_run_binding(&fkey_table(m, true)[keysym - XK_F1], arg_father, var_father);
            }
          }
          break;
        case tm_ev_motion:
          pointer_moved();
          break;
        case tm_ev_rest: {
          const char id = tm_vext.viewport_id;
          // In the command line the cursor is always placed once the pointer rests; in a drawing
          // viewport only while snap_state is set.
          if (id == tm_vext.viewport_cmd || (tm_iext.snap_state && drawing_viewport(id)))
            tm_cursor_set_position(tm_vext.pixel_pos, status);
          break;
        }
        case tm_ev_b1_press:
        case tm_ev_b1_release:
        case tm_ev_b2_press:
        case tm_ev_b2_release:
        case tm_ev_b3_press:
        case tm_ev_b3_release:
          select_pointer_viewport();
          // The index is the distance from tm_ev_b1_press, so the six button kinds must stay in
          // step with the entries of action_but.
          tm_xl_app_run_binding(&tm_vext.action_but[kind - tm_ev_b1_press], arg_father, var_father);
          break;
        case tm_ev_menu_line:
          menu_line(edit);
          break;
        case tm_ev_menu_out:
          menu_out(edit);
          break;
        case tm_ev_menu_box:
          menu_box(edit);
          break;
        case tm_ev_expose:
          tm_xl_app_expose();
          break;
        case tm_ev_modifier:
          break;
        case tm_ev_other:
          if (g_app == nullptr || g_app->trace_other_events)
            tm_debug(" !== %s : ==> OTHER EVENTS : \n", trace());
          break;
        default:
          tm_debug("  !== %s  : event NOT OK : ev_type : %12d\n", trace(), kind);
          break;
      }
    } else {
      // Counts events in a row that came with the pointer in no viewport; these are dropped, key
      // presses included. From the 21st on, the position is set to the centre of the edit page.
      // One event inside a viewport starts the count again.
      ++outside;
      if (outside > 20 && tm_vext.viewport_edit != 0) tm_vext.pixel_pos = edit_centre();
    }
    // The debug log follows the events as they are taken.
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    // Tested after each event, so a command that ends the program inside a nested loop also ends
    // the outer loops as each one gets control back.
    if (tm_iext.end_flag) return;
    // By now key_press has run the typed line. The test stands outside the viewport check, so
    // Return ends a nested loop even when the pointer is in no viewport.
    if (kind == tm_ev_key_press && (keysym == XK_Return || keysym == XK_Linefeed) && !*top_process)
      return;
  }
}

void tm_xl_app_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                            tm_string_record_t* arg_father, tm_string_record_t* var_father) {
  tm_string_record_t& cmd = tm_iext.str_cmd;
  if (g_app != nullptr && g_app->typed_key_trace != nullptr)
    tm_debug(" %s : keysym : %d  viewport : %d \n", g_app->typed_key_trace, *keysym, *vpid);
  if (*keysym == XK_Return || *keysym == XK_Linefeed) {
    line_position = 0;
    tm_vext.istart_cmd = 1;
    bool blank = true;
    for (INTEGER32 i = 0; i < cmd.len; ++i)
      if (cmd.char_[i] != ' ') blank = false;
    // Taken and reset before the line runs, because a nested loop inside the command types its own
    // line and needs the mark clear.
    const bool overflow = typed_overflow;
    typed_overflow = false;
    // An empty line or one of spaces only is not run, and stays in the command line as it is.
    if (cmd.len <= 0 || blank) return;
    // The line is copied and the command line emptied before the command starts: READln's loop
    // types into the same str_cmd, and its text would otherwise be added to the line being run.
    tm_string_record_t line = cmd;
    memset(cmd.char_, ' ', sizeof cmd.char_);
    cmd.len = 0;
    if (overflow) {
      // Keys were typed past the end of the line: what it holds is not the
      // line typed, and a name in it would be cut into another.
      tm_count_add(&tm_vext.num_errors);
      tm_interp_show("# !! Error : typed line longer than 194 characters, not run ");
      tm_interp_show_quoted("# !! ", line.char_, line.len);
    } else if (g_app != nullptr && g_app->process_command != nullptr) {
      g_app->process_command(&line, arg_father, var_father);
    }
    tm_display_cmd(&cmd);
    return;
  }
  // key_press lets only printable keys through, so this guards calls from elsewhere.
  if (*keysym < 0x20 || *keysym > 0x7E) {
    tm_debug("\n !!! error invalid char in ASCII_ACTION : keysym : %2d\n\n", *keysym);
    tm_set_status(tm_xl_code_invalid_string, status);
    return;
  }
  const char c = static_cast<char>(*keysym);
  insert_typed(vpid, pix_pos, &c, 1);
}

// `text` must be one whole, non-empty character; key_press tests that it is not empty. Its two or
// more bytes go in together, so the line never holds part of one.
void tm_xl_app_text_action(char* vpid, tm_point16_t* pix_pos, const char* text) {
  if (g_app != nullptr && g_app->typed_key_trace != nullptr)
    tm_debug(" %s : text : \"%s\"  viewport : %d \n", g_app->typed_key_trace, text, *vpid);
  insert_typed(vpid, pix_pos, text, static_cast<int>(strlen(text)));
}

namespace {

void insert_typed(char* vpid, tm_point16_t* pix_pos, const char* bytes, int nb) {
  tm_string_record_t& cmd = tm_iext.str_cmd;
  // A character goes in whole or not at all: at length 193 one byte still fits, while a two-byte
  // character would make 195 and is refused.
  if (cmd.len + nb > 194) {
    // Stays set until Return or Escape. Deleting characters does not clear it, since the lost key
    // would still be missing from the line.
    typed_overflow = true;
    return;
  }
  if (*vpid != 0 && *vpid == tm_vext.viewport_cmd) {
    const tm_viewport_rec_t& v = vp(*vpid);
    // Keeps the division below from dividing by zero while no character width is set.
    const INTEGER32 step = tm_vext.cmd_step > 0 ? tm_vext.cmd_step : 1;
    // Turns the pointer's pixel into a byte position counted from 1, with six columns before the
    // first character. With xmin 0, cmd_x0 10, a step of 8 and istart_cmd 1, x = 66 gives 1 + 61 /
    // 8 - 6 = 2.
    INTEGER32 p =
        tm_vext.istart_cmd + (pix_pos->x - v.pixel_bounds.xmin - tm_vext.cmd_x0 + 5) / step - 6;
    if (p <= 0) p = 1;
    // Never inside a UTF-8 character: after it.
    while (p <= cmd.len && (static_cast<unsigned char>(cmd.char_[p - 1]) & 0xC0) == 0x80) ++p;
    if (p > cmd.len) {
      memcpy(cmd.char_ + cmd.len, bytes, static_cast<size_t>(nb));
      p = cmd.len + 1;
    } else {
      // Opens a gap of nb bytes at p; memmove is needed because the two ranges overlap. In "abcd"
      // with p = 3 the two bytes "cd" move up, and the new character lands between "b" and "c".
      memmove(cmd.char_ + p - 1 + nb, cmd.char_ + p - 1, static_cast<size_t>(cmd.len - p + 1));
      memcpy(cmd.char_ + p - 1, bytes, static_cast<size_t>(nb));
    }
    cmd.len += nb;
    // p now stands on the last byte inserted, so p + 1 is where the next character belongs.
    p += nb - 1;
    tm_display_cmd(&cmd);
    // Must come before the pixel is worked out, which reads istart_cmd, the first column shown.
    tm_xl::keep_cmd_column_shown(p + 1);
    // The reverse of the formula above, for the position after p, so that the next key goes in
    // right behind this one: with the same numbers p = 1 gives 10 + 7 * 8 = 66, which reads back
    // as position 2.
    pix_pos->x = static_cast<INTEGER16>(v.pixel_bounds.xmin + tm_vext.cmd_x0 +
                                        (p + 7 - tm_vext.istart_cmd) * tm_vext.cmd_step);
    pix_pos->y = static_cast<INTEGER16>((v.pixel_bounds.ymin + v.pixel_bounds.ymax) / 2);
    tm_cursor_set_position(*pix_pos, status);
  } else {
    // With the pointer outside the command line there is no column to insert at, so the character
    // goes to the end and the cursor stays where it is.
    memcpy(cmd.char_ + cmd.len, bytes, static_cast<size_t>(nb));
    cmd.len += nb;
    tm_display_cmd(&cmd);
    line_position = 0;
  }
}

}  // namespace
