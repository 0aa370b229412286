// The sheet editor's state record, the start-up and closing steps both
// flavours share and the skeleton of a new sheet.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kolv5.h"
#include "tm_draw_check.h"

kv_defref_var_rec_t kv_pext = {};
tm_string_record_t init_do_file = {};

const kv_fkey_binding_t kv_default_fkeys[12] = {
    {{"EDIT PROPERTY ", "MARK RECT ", "MARK RECT ", "MARK RECT "},
     {"", "SELECT AREA ALL  ", "SELECT AREA INST ", "SELECT AREA VERTEX "}},
    {{"UNSELECT ALL  ", "MARK RECT ", "MARK RECT ", "MARK RECT "},
     {"", "UNSELECT AREA ALL  ", "UNSELECT AREA INST ", "UNSELECT AREA VERTEX "}},
    {{"MARK RECT ", "CHANGE PROPERTY POSITION ", "CHANGE PROPERTY SWITCH VISIBLE ",
      "CHANGE PROPERTY SWITCH NOVISIBLE "},
     {"SELECT AREA PROPERTY ", "", "", ""}},
    {{"DISCON SEGMENT ", "COMMAND \"CHANGE PROPERTY VALUE \" ", "ADD PROPERTY ", "SNAP ON "},
     {"", "", "", ""}},
    {{"NET START ", "CHA NET WIDTH 1 ", "DELETE ", "POP "}, {"", "", "", ""}},
    {{"NET CONTINUE ", "CHA NET WIDTH 5 ", "BASEPOINT ", "COPY Context "}, {"", "", "", ""}},
    {{"INSTANTIATE SYMBOL  ", "STATUS PROPERTY ", "CHECK SHEET ", "SMASH ON "}, {"", "", "", ""}},
    {{"MOVE ", "OWNER PIN ", "OWNER BODY ", "UNDO "}, {"", "", "", ""}},
    {{"FLIP Vert ", "MARK RECT ", "DISPLAY OFF ", "QUIT "}, {"", "ADD FRAME ", "", ""}},
    {{"ROTate 90 ", "REPLACE SYMBOL ", "DISCON NET ", "REDO "}, {"", "", "", ""}},
    {{"COPY ", "UPDATE SYMBOL ", "TRANSCRIPT ON ", "SMASH OFF "}, {"", "", "", ""}},
    {{"MARK RECT ", "VIEW ALL ", "DISPLAY ON ", "BYE "}, {"VIEW AREA  ", "", "", ""}},
};

namespace {

void empty_text(tm_string_record_t* r) {
  r->len = 0;
  r->char_[0] = '\0';
}

// Whether obj_id or one of its fathers carries the deleted mark.
bool deleted_or_owner_deleted(tm_file_index_t f, INTEGER16 obj_id, INTEGER16 id_max) {
  for (int guard = 0; obj_id >= 1 && obj_id <= id_max && guard <= tm_max_obj_level + 2; ++guard) {
    tm_object_gene_rec_t* g = tm_object_at(f, obj_id, status);
    if (tm_gene_deleted(g)) return true;
    obj_id = g->father;
  }
  return false;
}

}  // namespace

void initparam_before() {
  tm_iext.do_ind = 0;
  kv_pext.obj_ptr1 = {0, 0};
  kv_pext.obj_ptr2 = {0, 0};
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_iext.file_id_cur = 0;
  tm_vext.file_id_act = 0;
  tm_vext.file_id_views = 0;
  kv_pext.nb_of_ext_arg = 0;
}

void kv_init_editor_state() {
  kv_pext.pick_aperture = {10, 10};
  kv_pext.mark_rect_done = false;
  tm_iext.snap_state = false;
  kv_pext.owner_prop = 1;
  kv_pext.smash_done = false;
  kv_pext.view_sheet_done = false;
  kv_pext.search_done = false;
  empty_text(&kv_pext.search_path);
  empty_text(&kv_pext.act_file_path);
  kv_pext.act_prop_name.len = 0;
  kv_pext.act_prop_value.len = 0;
  kv_pext.act_prop_exist = false;
  kv_pext.act_prop_type = 0;
  kv_pext.act_symb_id = 0;
  kv_pext.act_symb_done = false;
  tm_vext.edit_comp_id = 0;
  kv_pext.save_to_do = false;
  tm_iext.end_flag = false;
  tm_vext.obj_pos = {512, 290};
  tm_vext.base_point = {512, 290};
  kv_pext.object_cur_origin = {512, 290};
  tm_vext.transcript_state = true;
  tm_vext.display_on = true;
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_iext.viewport_back_color = 0;
  kv_pext.cur_net_width = 1;
  kv_pext.cur_prop_height = 2000;
}

void kv_setup_new_apfile(STATUS_T* st) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const tm_pointreal_t zero = {0, 0};
  INTEGER16 main_id = 0;
  INTEGER16 id = 0;
  tm_object_create(f, tm_type_main, zero, &main_id, st);
  tm_check(st);
  tm_main(&id, st);
  tm_check(st);

  INTEGER16 page_id = 0;
  tm_object_create(f, tm_type_page, zero, &page_id, st);
  tm_check(st);
  tm_page(&id, st);
  tm_check(st);
  INTEGER16 grid_id = 0;
  tm_object_create(f, tm_type_grid_2d, zero, &grid_id, st);
  tm_check(st);
  const tm_pointreal_t page = {800000, 600000};
  tm_boundsreal_t box;
  tm_grid_real(&zero, &page, page.x / 20, 5000, true, false, &id, &box, st);
  tm_check(st);
  tm_object_close(f, grid_id, st);
  tm_check(st);
  tm_object_close(f, page_id, st);
  tm_check(st);

  struct Family {
    INTEGER16 type;
    void (*make)(INTEGER16*, STATUS_T*);
  };
  static const Family families[5] = {{tm_type_symbol_family, tm_symbol_family},
                                     {tm_type_frame_family, tm_frame_family},
                                     {tm_type_instance_family, tm_instance_family},
                                     {tm_type_net_family, tm_net_family},
                                     {tm_type_vertex_family, tm_vertex_family}};
  for (const Family& fam : families) {
    INTEGER16 fam_id = 0;
    tm_object_create(f, fam.type, zero, &fam_id, st);
    tm_check(st);
    fam.make(&id, st);
    tm_check(st);
    tm_object_close(f, fam_id, st);
    tm_check(st);
  }
  tm_object_close(f, main_id, st);
  tm_check(st);

  tm_file_gene_rec_t* header = nullptr;
  tm_ptrto_gene_file_buf(f, &header, st);
  tm_check(st);
  header->U1.dot_width = 1250;
  st->all = tm_operation_ok;
}

// Hides every property whose visible flag is false (its invisible status
// bit), skipping those under a deleted object.
void kv_post_init_file_Index_cmd(INTEGER32 file_index) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_index);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  for (INTEGER16 id = 1; id >= 1 && id <= id_max; ++id) {
    tm_object_gene_rec_t* g = tm_object_at(f, id, status);
    if (g->object_type != tm_type_property_2d) continue;
    const tm_object_property_rec_t* p = reinterpret_cast<const tm_object_property_rec_t*>(g);
    if (p->visible) continue;
    if (deleted_or_owner_deleted(f, id, id_max)) continue;
    tm_set_object_unvisible(f, id, true, status);
    if (id == INT16_MAX) break;
  }
}

void kv_close_other_slots() {
  if (tm_vext.num_file_open < 1 || tm_vext.num_file_open > 31) return;
  for (int s = 1; s <= tm_vext.num_file_open; ++s) {
    if (s == tm_vext.file_id_edit) continue;
    tm_file_io_rec_t& r = tm_vext.filear[s - 1];
    if (r.version_found && r.file_io_id != nullptr) {
      fflush(r.file_io_id);
      fclose(r.file_io_id);
      r.file_io_id = nullptr;
    }
  }
}

tm_file_index_t kv_open_edit_sheet(const tm_string_record_t& pathname, bool name_lines) {
  tm_string_record_t filetype;
  tm_copy_const("sheet", &filetype);
  tm_file_index_t slot = 0;
  STATUS_T st = {};
  tm_file_open(&pathname, &filetype, &slot, &st);
  tm_check(&st);
  tm_vext.file_id_edit = slot;
  tm_iext.file_id_cur = slot;
  tm_vext.file_id_context = slot;
  kv_pext.disp_pic_area = false;
  kv_pext.pt_pic_area1 = {0, 0};
  kv_pext.pt_pic_area2 = {0, 0};
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, status);
  const INTEGER16 id_max = tm_header_id_max(slot, status);
  // A file that holds objects but names no main object is a damaged sheet,
  // not a directory without one: opening it as a new sheet would hide its
  // objects behind a new skeleton and save that as the next version.
  const bool no_primary = primary == 0 && id_max > 0;
  if (no_primary) tm_say_design_unusable(slot, "its header names no primary object");
  if (no_primary || static_cast<uint16_t>(id_max) < static_cast<uint16_t>(primary)) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( INITIALIZE ) INVALID FILE : primary \"\n");
    if (name_lines) {
      tm_debug("   pathname  : #%.*s#\n", pathname.len, pathname.char_);
      tm_debug("   filetype  : #%.*s#\n", filetype.len, filetype.char_);
    } else {
      tm_debug("\"%.*s\" \"%.*s\"\n", pathname.len, pathname.char_, filetype.len, filetype.char_);
    }
    tm_set_status(tm_code_invalid_string, status);
  }
  // The sheet read is checked whole as the pages and the commands will walk
  // it, so that a damaged one ends the program here, not at a later
  // command.
  if (primary != 0) tm_file_check_at_start(slot, tm_check_sheet_editable);
  if (primary == 0) {
    st.all = tm_operation_ok;
    kv_setup_new_apfile(&st);
    tm_file_inq_primary_object(slot, &primary, status);
  }
  return slot;
}

void kv_read_start_file_args() {
  tm_get_arg(3, &init_do_file, status);
  if (init_do_file.len > 0) {
    kv_pext.nb_of_ext_arg = tm_interp_file_args(4, 30, kv_pext.ext_arg, status);
  }
}

void kv_run_start_file() {
  tm_interp_run_start_file(&init_do_file, kv_pext.nb_of_ext_arg, kv_pext.ext_arg, kv_pext.top_var,
                           kv_process_command);
}

void kv_close_sheets() {
  STATUS_T st = {};
  if (tm_vext.file_id_edit >= 1) {
    // A version still to write at the end is written as BYE writes it: a
    // failure is told and counted, never the fatal path.
    if (kv_pext.save_to_do) kv_write_version("# BYE ");
    kv_pext.save_to_do = false;
    tm_file_close(static_cast<tm_file_index_t>(tm_vext.file_id_edit), false, &st);
    tm_check(&st);
  }
  kv_close_other_slots();
}

// The closing summary: the errors and warnings of the last sheet check (with
// the errors the run met elsewhere) and the warnings the interpreter counted
// on its own (a menu file's overflow).
void kv_print_closing_lines() {
  tm_interp_print_summary("KOLV", tm_vext.num_errors, tm_vext.num_warnings + tm_iext.num_warnings);
  printf(tm_vext.check_data_done == 2 ? "          check data done . \n"
                                      : "          check data NOT done . \n");
  printf("\n");
  fflush(stdout);
}
