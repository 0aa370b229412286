// The Xlib flavour's registration with the command interpreter and with the
// shared Xlib front-end layer: its hooks to the display (each line works on
// the viewport under the pointer, Ctrl+A, PAUSE, the end flag), its own
// forms of the commands the shared table leaves to a flavour, the pop-up
// menu commands only this flavour has, its named procedure, and the hooks
// of the event loop.
#include "handlers.h"
#include "xlib_front.h"

namespace {

// Each command line, also one of a command file or a co-process, works on
// the viewport under the pointer as the event input last reported it (or
// as MARK and the long forms of the area commands set it).
void set_busy(bool busy) {
  if (busy) kv_page_from_pointer();
  tm_xl_app_set_busy(busy);
}

const tm_interp_program_t kv_program = [] {
  tm_interp_program_t p = kv_interp_program();
  // A command that opens with a quote runs to its closing quote, ";"
  // included; in any other command a single-quoted word keeps its ";", so
  // that a quoted name is used whole. A reference is looked for up to the
  // end of the command as it grows with each replaced one, so that one
  // behind a long replacement is still replaced.
  p.split = tm_split_xlib_sheet_editor;
  p.subst_limit_grows = true;
  p.set_busy = set_busy;
  p.interrupt_pending = tm_xl_app_ctrl_a_waiting;
  p.sync = tm_xl_app_sync;
  p.exec_own_tables = true;
  p.exec_interrupt_ends = true;
  p.exec_pause = tm_xl_app_exec_pause;
  p.flush = tm_xl_app_flush;
  // Ctrl+A also ends a co-process that prints nothing for a while.
  p.exec_wait = tm_xl_app_ctrl_a_waiting;
  // BYE and QUIT are the last commands that run.
  p.end_flag_stops = true;
  p.xlib_inline_forms = true;
  tm_xl_interp_hooks(&p);
  return p;
}();

const kv_flavour_commands_t kv_xlib_commands = {
    .before_line = kv_page_from_pointer,
    .activate_symbol = kv_xl_activate_symbol_cmd,
    .update = kv_xl_update_cmd,
    .mark = kv_xl_mark_cmd,
    .mark_rectangle = kv_xl_mark_rectangle_cmd,
    .select_area = kv_xl_select_area_cmd,
    .view_all = kv_xl_view_all_cmd,
    .view_area = kv_xl_view_area_cmd,
    .view_sheet = kv_xl_view_sheet_cmd,
    .readln = tm_xl_app_readln_cmd,
    .print_menu = tm_xl_app_pmenu_cmd,
    .read_menu = tm_xl_app_rmenu_cmd,
    .display_menu_1 = tm_xl_app_dm1_cmd,
    .execute_item_menu = tm_xl_app_xim_cmd,
    .define_menu = kv_define_menu_cmd,
    .status_menu = kv_status_menu_cmd,
};

// ---- The front-end hooks ----

void bye_key() {
  INTEGER16 n = 1;
  tm_string_record_t kw[tm_interp_max_words];
  tm_copy_const("BYE", &kw[0]);
  kv_bye_cmd(&n, kw);
}

void quit_key() {
  INTEGER16 n = 1;
  tm_string_record_t kw[tm_interp_max_words];
  tm_copy_const("QUIT", &kw[0]);
  kv_quit_cmd(&n, kw);
}

void expose() {
  if (tm_vext.file_id_edit > 0) {
    kv_update_viewport_edit();
    kv_update_viewport_context();
  }
}

void motion() {
  if (kv_pext.ghost_to_do && tm_vext.viewport_id != 0 &&
      tm_vext.viewport_id == tm_vext.viewport_edit)
    kv_display_ghost_all();
}

void moved_in_drawing() {
  kv_pext.last_pixel_pos = tm_vext.pixel_pos;
  if (kv_pext.mark_rect_done) tm_rectangle_action();
}

void escape() {
  kv_ghost_start = true;
  kv_pext.ghost_to_do = false;
  tm_interp_show("# GHOST OFf ");
  kv_update_viewport_edit();
}

const tm_xl_app_t kv_app = {
    "KV_PROCESS_EVENTS",
    "kv_exec_cmd",
    kv_process_command,
    bye_key,
    quit_key,
    kv_expand_cmd,
    expose,
    motion,
    moved_in_drawing,
    escape,
    kv_display_menu_1,
    "kolvMenuDB",
    "kolvKeysDB",
    "kolv",
    &kv_pext.prev_viewport_id,
};

}  // namespace

void kv_interp_register() {
  kv_register_flavour(&kv_program, &kv_xlib_commands);
  tm_register_procedure("kv_xl_show_view", kv_xl_show_view);
}

void kv_xl_register() {
  tm_xl_app_register(&kv_app);
}

void kv_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father) {
  tm_xl_app_process_events(top_process, arg_father, var_father);
}

void kv_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                     tm_string_record_t* arg_father, tm_string_record_t* var_father) {
  tm_xl_app_ascii_action(vpid, pix_pos, keysym, arg_father, var_father);
}
