// The Xlib front-ends' end flag, READln's nested loop, the co-process hooks
// (Control+A, PAUSE, busy cursor), the pop-up menu commands and the start-up
// files init_menu and init_key.
#include <X11/keysym.h>

#include <cstring>
#include <string>

#include "tm_xl_app.h"
#include "tm_input.h"

namespace {

void fresh_tables_run(tm_string_record_t* line) {
  const tm_xl_app_t* app = tm_xl_app();
  if (app == nullptr || app->process_command == nullptr) return;
  tm_array_param_t arg;
  tm_array_param_t var;
  tm_interp_empty_params(arg);
  tm_interp_empty_params(var);
  app->process_command(line, arg, var);
}

bool line_ok(INTEGER32 l) {
  return l >= 1 && l <= tm_menu_width;
}

// "$VELUMORA/<folder>/<name>" and whether it is to be read: it opens for
// reading, or it is there but cannot be read (a pipe, a device, no
// descriptor left), which the reader then refuses with its lines.
bool install_file(const char* name, tm_string_record_t* path) {
  const tm_xl_app_t* app = tm_xl_app();
  tm_copy_const("$VELUMORA/", path);
  tm_concat_const(app != nullptr && app->install_folder != nullptr ? app->install_folder : "",
                  path);
  tm_concat_const("/", path);
  tm_concat_const(name, path);
  tm_debug("!!! %s  file  \"%.*s\" \n", name, path->len, path->char_);
  FILE* f = nullptr;
  bool ok = false;
  tm_popen_file(path, 'R', true, &f, &ok);
  if (ok && f != nullptr) fclose(f);
  return ok || !toolkit::input::names_nothing(tm_popen_error());
}

}  // namespace

void tm_wait_sync() {
  xdelayms(100);
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

void tm_xl_app_end() {
  tm_iext.end_flag = true;
  if (tm_vext.dpy != nullptr) XAutoRepeatOn(tm_vext.dpy);
  tm_wait_sync();
}

bool tm_xl_app_readln_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father) {
  const tm_string_record_t& w2 = keyword[1];
  const bool prompt = *nkeyword == 3 && w2.len >= 4 && w2.char_[0] == '$' &&
                      tm_upper_case(w2.char_[1]) == 'V' && tm_upper_case(w2.char_[2]) == 'A' &&
                      tm_upper_case(w2.char_[3]) == 'R';
  // A "$VAR" word with its digit but of another form stores nothing and is
  // echoed as done.
  if (*nkeyword == 4 && tm_interp_var_other_form(&w2)) {
    tm_interp_echo(" READln ", *nkeyword, keyword, 1);
    return true;
  }
  const bool go_on = tm_interp_readln_cmd(nkeyword, keyword, var_father);
  // The 3-word form puts the prompt into the command line and waits for the
  // user's line.
  if (prompt && !tm_iext.end_flag) {
    bool top = false;
    tm_array_param_t arg;
    tm_interp_empty_params(arg);
    tm_xl_app_process_events(&top, arg, var_father);
  }
  return go_on;
}

bool tm_xl_app_ctrl_a_waiting() {
  // The queue and what the server has already sent are searched without a
  // round trip (the press is taken out of the queue).
  return tm_take_key_event(tm_ev_key_press, XK_a, ControlMask);
}

void tm_xl_app_exec_pause() {
  // The user looks at the pages as they stand; a binding run meanwhile
  // draws at once.
  const tm_interp_wait_scope waiting;
  tm_xl_app_sync();
  const tm_xl_app_t* app = tm_xl_app();
  while (!tm_iext.end_flag && tm_vext.dpy != nullptr) {
    tm_xl_app_show_due_cursor();
    INTEGER16 kind = tm_ev_other;
    INTEGER32 keysym = 0, state = 0, x = 0, y = 0, time = 0;
    STATUS_T st;
    tm_input_event_wait(&kind, &keysym, &state, &x, &y, &time, &st);
    if (st.all != tm_operation_ok) {
      tm_debug(
          "  %s  : TM_INPUT_EVENT_WAIT:  RETURN NOT OK \n",
          app != nullptr && app->exec_trace_name != nullptr ? app->exec_trace_name : "exec_cmd");
      tm_set_status(tm_xl_code_input_event_type_invalid, status);
    }
    if (kind == tm_ev_key_press || kind == tm_ev_b1_press || kind == tm_ev_b2_press ||
        kind == tm_ev_b3_press)
      return;
    if (kind == tm_ev_motion && app != nullptr && app->motion != nullptr) app->motion();
  }
}

// The output of the lines of a command file or a co-process goes to the
// server in one stream: the busy cursor is shown when a command starts and
// the cursor is shown again once the line from the user has ended or the
// program waits (what a line in between would show for a few microseconds
// never reaches the screen anyway).
void tm_xl_app_set_busy(bool busy) {
  tm_vext.cmd_executing = busy;
  if (busy) tm_xl_app_show_due_cursor();
}

void tm_xl_app_show_due_cursor() {
  if (tm_vext.dpy != nullptr && !tm_cursor_shown_is_current()) tm_cursor_active(status);
}

void tm_xl_app_flush() {
  tm_xl_app_show_due_cursor();
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
}

void tm_xl_app_sync() {
  tm_xl_app_show_due_cursor();
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

void tm_xl_app_pmenu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword < 2) return;
  tm_string_record_t name = keyword[1];
  tm_print_menu(&name);
}

void tm_xl_app_rmenu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword < 2) return;
  tm_string_record_t name = keyword[1];
  tm_read_menu(&name);
}

void tm_xl_app_dm1_cmd(INTEGER16*, tm_string_record_t*) {
  const tm_xl_app_t* app = tm_xl_app();
  if (app != nullptr && app->display_menu_1 != nullptr) {
    app->display_menu_1();
    return;
  }
  const tm_point16_t at{static_cast<INTEGER16>(tm_vext.bitmap_size.xmax * 50 / 1024),
                        static_cast<INTEGER16>(tm_vext.bitmap_size.ymax * 50 / 768)};
  tm_draw_menu1(tm_vext.viewport_edit, at, status);
}

void tm_xl_app_xim_cmd(INTEGER16*, tm_string_record_t*) {
  tm_xl_app_execute_item_menu();
}

void tm_xl_app_execute_item_menu() {
  if (!tm_vext.menu_drawn) return;
  const char edit = tm_vext.viewport_edit;
  const INTEGER32 level = tm_vext.menu_level;
  switch (level) {
    case 4:
      tm_restore_menu4(edit, status);
      [[fallthrough]];
    case 3:
      tm_restore_menu3(edit, status);
      [[fallthrough]];
    case 2:
      tm_restore_menu2(edit, status);
      [[fallthrough]];
    case 1:
      tm_restore_menu1(edit, status);
      break;
    default:
      tm_debug(" EXECUTE_ITEM_MENU !!!! ERROR INVALID LEVEL =%d\n", level);
      tm_set_status(tm_xl_code_invalid_level, status);
      return;
  }
  const INTEGER32 l1 = tm_vext.menuline_lev1, l2 = tm_vext.menuline_lev2,
                  l3 = tm_vext.menuline_lev3, l4 = tm_vext.menuline_lev4;
  bool lines = line_ok(l1);
  if (level >= 2) lines = lines && line_ok(l2);
  if (level >= 3) lines = lines && line_ok(l3);
  if (level >= 4) lines = lines && line_ok(l4);
  if (lines) {
    tm_string_record_t label, cmd;
    bool cmd_on = false;
    STATUS_T st;
    switch (level) {
      case 1:
        tm_get_menu1_rec(l1, &label, &cmd_on, &cmd, &st);
        break;
      case 2:
        tm_get_menu2_rec(l1, l2, &label, &cmd_on, &cmd, &st);
        break;
      case 3:
        tm_get_menu3_rec(l1, l2, l3, &label, &cmd_on, &cmd, &st);
        break;
      default:
        tm_get_menu4_rec(l1, l2, l3, l4, &label, &cmd_on, &cmd, &st);
        break;
    }
    tm_check(&st);
    if (cmd_on && label.len >= 1 && label.len <= 199 && cmd.len >= 1 && cmd.len <= 199)
      fresh_tables_run(&cmd);
  }
  if (edit != 0) {
    const tm_viewport_rec_t& e = tm_vext.viewport[edit - 1];
    tm_vext.pixel_pos = {static_cast<INTEGER16>((e.pixel_bounds.xmin + e.pixel_bounds.xmax) / 2),
                         static_cast<INTEGER16>((e.pixel_bounds.ymin + e.pixel_bounds.ymax) / 2)};
    char id = 0;
    tm_pointreal_t obj = tm_vext.obj_pos;
    STATUS_T st;
    tm_viewport_pixel_to_obj2d(tm_vext.pixel_pos, &id, &obj, &st);
    tm_vext.viewport_id = id;
    if (id == tm_vext.viewport_edit || id == tm_vext.viewport_context) tm_vext.obj_pos = obj;
  }
}

void tm_xl_app_def_menu(int level, const int* l, const char* label, const char* cmd) {
  tm_string_record_t s, c;
  tm_copy_const(label, &s);
  tm_copy_const(cmd != nullptr ? cmd : "", &c);
  const bool on = cmd != nullptr;
  switch (level) {
    case 1:
      tm_def_menu1_rec(l[0], &s, on, &c, status);
      break;
    case 2:
      tm_def_menu2_rec(l[0], l[1], &s, on, &c, status);
      break;
    case 3:
      tm_def_menu3_rec(l[0], l[1], l[2], &s, on, &c, status);
      break;
    default:
      tm_def_menu4_rec(l[0], l[1], l[2], l[3], &s, on, &c, status);
      break;
  }
}

void tm_xl_app_bind(tm_string_record_t* entry, const char* text) {
  tm_copy_const(text, entry);
}

void tm_xl_app_viewports() {
  tm_vext.viewport_id = 1;
  tm_vext.viewport_id_start = 0;
  tm_vext.viewport_edit = 1;
  tm_vext.viewport_cmd = 2;
  tm_vext.viewport_list = 3;
  tm_vext.viewport_context = 4;
  tm_vext.viewport_activ = 4;
}

void tm_xl_app_text_layout() {
  const INTEGER32 w = tm_vext.bitmap_size.xmax;
  const INTEGER32 h = tm_vext.bitmap_size.ymax;
  tm_vext.cmd_x0 = static_cast<INTEGER16>(7 * w / 1024);
  tm_vext.cmd_y0 = static_cast<INTEGER16>(10 * h / 768);
  tm_vext.cmd_xi = 7;
  tm_vext.cmd_yi = 10;
  tm_vext.cmd_color = 7;
  tm_vext.listb_x0 = static_cast<INTEGER16>(5 * h / 768);
  tm_vext.listb_y0 = static_cast<INTEGER16>(10 * h / 768);
  tm_vext.listb_xi = 5;
  tm_vext.listb_yi = 10;
  tm_vext.list_color = 7;
  tm_iext.viewport_back_color = 0;
}

void tm_xl_app_init_files() {
  tm_string_record_t path;
  if (install_file("init_menu", &path)) tm_read_menu(&path);
  const tm_xl_app_t* app = tm_xl_app();
  if (app == nullptr || app->process_command == nullptr) return;
  const std::string key_file = std::string("$VELUMORA/") +
                               (app->install_folder != nullptr ? app->install_folder : "") +
                               "/init_key";
  tm_interp_run_init_key({.path = key_file.c_str(),
                          .debug_format = "!!! init_key  file  \"%.*s\" \n",
                          .held = nullptr,
                          .close_first = true,
                          .process = app->process_command});
}
