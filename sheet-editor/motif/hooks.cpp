// The Motif flavour's registration with the command interpreter: its hooks
// to the display (busy cursor, Ctrl+A, sync, the page made visible after
// each command, co-process lines at the base point), its own forms of the
// commands the shared table leaves to a flavour, and its named procedures.
// This flavour has no pop-up menus: their words are unknown commands.
#include "handlers.h"
#include "motif_front.h"

namespace {

const tm_interp_program_t kv_program = [] {
  tm_interp_program_t p = kv_interp_program();
  tm_motif_interp_hooks(&p);
  // After each command the window of the page in view shows what the
  // command drew into the page's pixmap.
  p.after_command = tm_darea_copy_page_in_view;
  return p;
}();

const kv_flavour_commands_t kv_motif_commands = {
    .activate_symbol = kv_activate_symbol_cmd,
    .update = kv_update_cmd,
    .mark = kv_mark_cmd,
    .mark_rectangle = kv_mark_rectangle_cmd,
    .select_area = kv_select_area_cmd,
    .view_all = kv_view_all_cmd,
    .view_area = kv_view_area_cmd,
    .view_sheet = kv_view_sheet_cmd,
    .readln = tm_interp_readln_cmd,
};

}  // namespace

void kv_interp_register() {
  kv_register_flavour(&kv_program, &kv_motif_commands);
  tm_register_procedure("kv_ghost_step_at", kv_ghost_step_at);
  tm_register_procedure("kv_page_checksum", kv_page_checksum);
  tm_register_procedure("kv_page_image", kv_page_image);
  kv_menu_register_procedures();
}
