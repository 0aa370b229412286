// Chief header of the sheet editor kolv: its state record `kv_pext`, the
// dispatcher and the routines its parts share.
#pragma once

#include "tm_interp.h"
#include "tm_mod0.h"
#include "tm_motif.h"
#include "tm_shell.h"

typedef tm_array_param_t kv_array_param_t;
typedef tm_array_keyword_t kv_array_keyword_t;

// The sheet editor's state, beside the toolkit's tm_vext and the shared
// interpreter state tm_iext.
struct kv_defref_var_rec_t {
  char prev_darea_id;
  tm_pointreal_t pick_aperture;
  bool save_to_do;     // the sheet is written as a new version at the end
  bool ghost_to_do;    // GHOst ON
  bool disp_pic_area;  // a picture area of the activated symbol is set
  tm_pointreal_t pt_pic_area1;
  tm_pointreal_t pt_pic_area2;
  tm_point16_t last_pixel_pos;
  tm_pointreal_t obj_ptr1;  // first marked corner
  tm_pointreal_t obj_ptr2;
  INTEGER16 nb_of_ext_arg;  // arguments after the start-up command file
  kv_array_param_t ext_arg;
  bool mark_rect_done;
  INTEGER16 owner_prop;  // 1 Body, 2 Pin, 3 Frame, 4 Net
  tm_pointreal_t object_cur_origin;
  bool smash_done;
  char cur_net_width;
  INTEGER32 cur_prop_height;
  bool view_sheet_done;
  bool search_done;
  tm_string_record_t search_path;
  tm_string_record_t act_file_path;
  tm_name_record_t act_prop_name;
  tm_value_record_t act_prop_value;
  bool act_prop_exist;
  INTEGER16 act_prop_type;
  INTEGER16 act_symb_id;
  bool act_symb_done;
  INTEGER16 nb_of_pt;
  tm_pointreal_t ptar1;
  tm_pointreal_t ptar2;
  bool net_start_done;
  bool net_continue_done;
  INTEGER16 cur_cont_net_id;
  kv_array_param_t top_var;
};

extern kv_defref_var_rec_t kv_pext;

// ---- The interpreter (kolv4) ----
void kv_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);
void kv_exec_cmd(char* loc_str_cmd);
void kv_expand_cmd(tm_string_record_t* loc_str_cmd);
// Registers the sheet editor's command table and hooks with the interpreter.
void kv_interp_register();
// Runs a constant command line with the top-level tables.
void kv_run_line(const char* text);

// ---- Start-up state (kolv5) ----
void initparam_before();
void kv_init_menu_action();
void kv_setup_new_apfile(STATUS_T* status);

// ---- Page refresh and moves (kolv6) ----
extern bool kv_ghost_start;
void kv_update_darea_edit();
void kv_update_darea_context();
void kv_expose_darea_edit();
void kv_expose_darea_context();
void kv_display_picture_all(INTEGER32 file_index);
void kv_display_picture_area(INTEGER32 file_index, tm_pointreal_t ptx1, tm_pointreal_t ptx2);
void kv_update_basept_edit_cmd();
void kv_update_current_page();
void kv_cursor_up_1st();
void kv_cursor_left_1st();
void kv_cursor_down_1st();
void kv_cursor_right_1st();
void kv_cursor_up_4st();
void kv_cursor_left_4st();
void kv_cursor_down_4st();
void kv_cursor_right_4st();
void kv_vptranslate_up_5st();
void kv_vptranslate_left_5st();
void kv_vptranslate_down_5st();
void kv_vptranslate_right_5st();
void kv_vptranslate_up_20st();
void kv_vptranslate_left_20st();
void kv_vptranslate_down_20st();
void kv_vptranslate_right_20st();
void kv_vptranslate_up_80st();
void kv_vptranslate_left_80st();
void kv_vptranslate_down_80st();
void kv_vptranslate_right_80st();

// ---- Commands (kolv1) ----
void kv_bye_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_quit_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_send_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_save_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// Deletes every live sheet symbol that no live instance uses (SAVe, BYE);
// `trace` heads the debug line of a broken instance chain.
void kv_sweep_unused_symbols(const char* trace);
// Whether a simulator process of this user runs: a process whose own name
// or program file name is exactly `name`.
bool kv_simulator_running(const char* name);
void kv_list_obj_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_send_request(char* data);
extern INTEGER32 KolvSpice_fifo_fd;

// ---- Front-end (kolv, kolv0) ----
[[noreturn]] void kolv_main_quit();
void kolv_root(int argc, char** argv);
void initialize();
void kv_post_init_file_Index_cmd(INTEGER32 file_index);
void kv_set_quick_message();
[[noreturn]] void syserr(const char* text);
void kv_read_menu(const tm_string_record_t* path);
// The named procedures of the menus and the simulator setting (kolv0_menus).
void kv_menu_register_procedures();
extern char kv_error_message[4096];
extern tm_string_record_t init_do_file;

// Library menus 21 to 34 (entry k for menu 21 + k).
constexpr int kv_library_menus = 14;
extern OpenMotif_RefMenuItem* kv_menu_items[kv_library_menus + 1];
extern INTEGER32 kv_nmenu_items[kv_library_menus];
extern char* kv_Menu_tooltip[kv_library_menus];
extern char kv_menu_items_locpath[17][512];
extern char kv_menu_items_path[17][512];
extern FILE* kv_fmen;

// Callbacks of the library menu items.
void InstSymb_cb(Widget w, XtPointer client, XtPointer call);
void Instantiate_Value_cb(Widget w, XtPointer client, XtPointer call);
void Setting_Value_cb(Widget w, XtPointer client, XtPointer call);
void Exec_TclTk_Script_cb(Widget w, XtPointer client, XtPointer call);

// Wiring, base point, undo and redo (kolv1_wire).
void kv_net_start_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_net_continue_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_net_width_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_dot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_base_point_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_undo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_redo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_disconnect_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// Symbols on the sheet (kolv5_symbols_cmd).
void kv_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_search_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_symb_search_path_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_show_link_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_instantiate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_replace_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_update_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
