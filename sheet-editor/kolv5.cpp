// The sheet editor's state record, its two start-up steps and the skeleton
// of a new sheet.
#include <cstring>

#include "kolv5.h"

// Prepares the editor's shared state before a session, binds its default keys and builds the
// skeleton of a new sheet. The library menus make a round trip: initparam_before copies the
// engine's tables into the kv_ arrays, lets a menu file change them there and writes the result
// back through the same pointers. kv_init_menu_action sets the editing defaults and gives each key
// its command text. kv_setup_new_apfile works on the file held in tm_vext.file_id_edit, which
// initparam_before sets to 0, so a sheet must have been opened between the two.
kv_defref_var_rec_t kv_pext = {};

OpenMotif_RefMenuItem* kv_menu_items[kv_library_menus + 1] = {};
INTEGER32 kv_nmenu_items[kv_library_menus] = {};
char* kv_Menu_tooltip[kv_library_menus] = {};
// Indexed by menu number minus 21, so menu 28 takes slot 7, symblogic_lib. Slots without a text
// hold empty strings.
char kv_menu_items_locpath[17][512] = {
    "gen_lib", "bipsymbspi_lib", "mossymbspi_lib", "symbspi_lib", "travsymbspi_lib", "",
    "",        "symblogic_lib",  "symbi2l_lib"};
// Uses the same index as kv_menu_items_locpath. The library path dialog overwrites an entry when
// the user chooses another directory.
char kv_menu_items_path[17][512] = {"/users/velumora/gen_lib",
                                    "/users/velumora/bipsymbspi_lib",
                                    "/users/velumora/mossymbspi_lib",
                                    "/users/velumora/symbspi_lib",
                                    "/users/velumora/travsymbspi_lib",
                                    "",
                                    "",
                                    "/users/velumora/symblogic_lib",
                                    "/users/velumora/symbi2l_lib"};
FILE* kv_fmen = nullptr;

namespace {

// The program's built-in library menus 21 to 33, in order.
#define KV_LIB_MENU(NN) {&tm_menu_items##NN, &tm_nmenu_items##NN, &tm_Menu##NN##_tooltip},
// Holds the addresses of the engine's variables, not their values, so that one table serves both
// to read the menus and to write them back.
struct LibHook {
  OpenMotif_RefMenuItem** items;
  INTEGER32* count;
  const char** tooltip;
};
// Row k belongs to menu 21 + k, the same numbering as the kv_ arrays; the order of the rows must
// not change.
const LibHook lib_hooks[13] = {KV_LIB_MENU(21) KV_LIB_MENU(22) KV_LIB_MENU(23) KV_LIB_MENU(24)
                                   KV_LIB_MENU(25) KV_LIB_MENU(26) KV_LIB_MENU(27) KV_LIB_MENU(28)
                                       KV_LIB_MENU(29) KV_LIB_MENU(30) KV_LIB_MENU(31)
                                           KV_LIB_MENU(32) KV_LIB_MENU(33)};
#undef KV_LIB_MENU

// Wraps the constant texts in string records, the form tm_set_key_action takes. It is also passed
// as a callback to tm_interp_bind_arrow_steps, so its signature has to match what that routine
// expects.
void bind(const char* name, const char* text) {
  tm_string_record_t n;
  tm_string_record_t t;
  tm_copy_const(name, &n);
  tm_copy_const(text, &t);
  bool ok = false;
  tm_set_key_action(&n, &t, &ok);
}

// Clears both the length and the first byte, so the record reads as empty by either.
void empty_text(tm_string_record_t* r) {
  r->len = 0;
  r->char_[0] = '\0';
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

  // The kv_ arrays are loaded first because kv_read_menu comes later and must find the built-in
  // menus in place.
  for (int k = 0; k < 13; ++k) {
    kv_menu_items[k] = *lib_hooks[k].items;
    kv_nmenu_items[k] = *lib_hooks[k].count;
  }
  // Slot 13, menu 34, has no row in lib_hooks: it starts empty here and is left out of the copy
  // back at the end.
  kv_menu_items[13] = nullptr;
  kv_nmenu_items[13] = 0;
  for (int k = 0; k < kv_library_menus; ++k) {
    // Each menu gets a buffer of its own, because the engine's tooltip pointers are redirected to
    // these buffers below and must stay valid for the whole run.
    kv_Menu_tooltip[k] = static_cast<char*>(tm_alloc_forever(520));
    // The index test has to come first: lib_hooks has 13 rows and a larger k would read past them.
    // The copy keeps at most 519 characters and the ending null.
    if (k < 13 && *lib_hooks[k].tooltip != nullptr)
      snprintf(kv_Menu_tooltip[k], 520, "%s", *lib_hooks[k].tooltip);
  }

  tm_string_record_t path;
  tm_copy_const("$VELUMORA/mkolv/init_menu", &path);
  tm_debug("!!! init_menu  file  \"%.*s\"\n", path.len, path.char_);
  bool ok = false;
  // This open only finds out whether the file can be read. The stream is closed and cleared at
  // once, and kv_read_menu receives the path, not the stream. Without the file the built-in menus
  // stay as they are.
  tm_popen_file(&path, 'r', true, &kv_fmen, &ok);
  if (ok && kv_fmen != nullptr) {
    fclose(kv_fmen);
    kv_fmen = nullptr;
    kv_read_menu(&path);
  }

  for (int k = 0; k < 13; ++k) {
    *lib_hooks[k].items = kv_menu_items[k];
    *lib_hooks[k].count = kv_nmenu_items[k];
    *lib_hooks[k].tooltip = kv_Menu_tooltip[k];
  }
}

// Works in two parts: the state fields get their starting values, then the function keys, arrows,
// buttons and control keys get their commands through bind.
void kv_init_menu_action() {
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
  // The position, the base point and the object origin start on the same point, so that they agree
  // before the first command moves one of them.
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

  // Function keys: press, then release, by modifier.
  struct FKey {
    // The index is the modifier, in the order of the suffix tables below: none, Shift, Ctrl, Alt.
    const char* press[4];
    const char* release[4];
  };
  // Where a press holds MARK RECT and the release an area command, the two work as a pair: the
  // press marks the rectangle and the release uses it. With Shift, F1 marks and then runs SELECT
  // AREA ALL.
  static const FKey fkeys[12] = {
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
  // A release name puts "u" before the modifier letter. For f = 0 and m = 1 the names are f1s and
  // f1us; for f = 11 and m = 3 they are f12a and f12ua.
  static constexpr const char* press_suffix[4] = {"", "s", "c", "a"};
  static constexpr const char* release_suffix[4] = {"u", "us", "uc", "ua"};
  for (int f = 0; f < 12; ++f) {
    for (int m = 0; m < 4; ++m) {
      char name[16];
      snprintf(name, sizeof name, "f%d%s", f + 1, press_suffix[m]);
      bind(name, fkeys[f].press[m]);
      snprintf(name, sizeof name, "f%d%s", f + 1, release_suffix[m]);
      // Empty texts are bound as well, so every release name gets a definition.
      bind(name, fkeys[f].release[m]);
    }
  }

  // Arrows: the cursor and pan steps.
  tm_interp_bind_arrow_steps(bind);

  // Buttons follow the same press and release pattern. The dialogs that place an object later
  // redefine b2 and b2u.
  bind("b1", "MARK RECTANGLE ");
  bind("b1u", "VIEW AREA ");
  bind("b2", "STATus NET EDit ");
  bind("b2u", "");
  bind("b3", "MARK RECTANGLE ");
  bind("b3u", "SELECT AREA ALL ; GHOst ON ");

  // Entry k belongs to the letter 'n' + k, so the table runs from n to z: k = 7 gives cntl_u with
  // UNDO, and k = 11 gives cntl_y with BYE.
  static constexpr const char* ctrl[13] = {
      "QUIT ", "", "", "QUIT ", "REDO ", "STATus NET EDit ", "", "UNDO ", "", "", "", "BYE ", ""};
  for (int k = 0; k < 13; ++k) {
    char name[16];
    snprintf(name, sizeof name, "cntl_%c", 'n' + k);
    bind(name, ctrl[k]);
  }

  // The key-binding command file of the install root runs once the sheet is
  // open and its undo log started (kolv_root), so that its commands find both.
  tm_debug(" KV_INIT_MENU_ACTION  : END \n");
}

// Objects are nested: the main object stays open while the page and the five families are made,
// and each inner object is closed before the one around it. The status is checked after every
// call, before the next one relies on its result.
void kv_setup_new_apfile(STATUS_T* st) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const tm_pointreal_t zero = {0, 0};
  // main_id is kept for the close at the end, whereas id only receives the result of the filling
  // calls and is overwritten by each.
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
  // The page extent also sets the first spacing argument of the grid: 800000 / 20 = 40000.
  const tm_pointreal_t page = {800000, 600000};
  tm_boundsreal_t box;
  tm_grid_real(&zero, &page, page.x / 20, 5000, true, false, &id, &box, st);
  tm_check(st);
  tm_object_close(f, grid_id, st);
  tm_check(st);
  tm_object_close(f, page_id, st);
  tm_check(st);

  // Pairs an object type with the routine that fills it, so that one loop can create, fill and
  // close each family alike.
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

  // The header is reached through a pointer into the file's own buffer, so the assignment below
  // changes the file's record directly.
  tm_file_gene_rec_t* header = nullptr;
  tm_ptrto_gene_file_buf(f, &header, st);
  tm_check(st);
  header->U1.dot_width = 1250;
  // Leaves the caller with a plain success status, whatever the last call stored there.
  st->all = tm_operation_ok;
}
