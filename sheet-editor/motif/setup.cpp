// The Motif flavour's start-up: the library menus 21 to 34 and the menu file
// of mkolv, the initial state and the default bindings.
#include <cstring>

#include "motif_front.h"
#include "tm_input.h"

OpenMotif_RefMenuItem* kv_menu_items[kv_library_menus + 1] = {};
INTEGER32 kv_nmenu_items[kv_library_menus] = {};
char* kv_Menu_tooltip[kv_library_menus] = {};
char kv_menu_items_locpath[17][512] = {
    "gen_lib", "bipsymbspi_lib", "mossymbspi_lib", "symbspi_lib", "travsymbspi_lib", "",
    "",        "symblogic_lib",  "symbi2l_lib"};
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
struct LibHook {
  OpenMotif_RefMenuItem** items;
  INTEGER32* count;
  const char** tooltip;
};
const LibHook lib_hooks[13] = {KV_LIB_MENU(21) KV_LIB_MENU(22) KV_LIB_MENU(23) KV_LIB_MENU(24)
                                   KV_LIB_MENU(25) KV_LIB_MENU(26) KV_LIB_MENU(27) KV_LIB_MENU(28)
                                       KV_LIB_MENU(29) KV_LIB_MENU(30) KV_LIB_MENU(31)
                                           KV_LIB_MENU(32) KV_LIB_MENU(33)};
#undef KV_LIB_MENU

void bind(const char* name, const char* text) {
  tm_string_record_t n;
  tm_string_record_t t;
  tm_copy_const(name, &n);
  tm_copy_const(text, &t);
  bool ok = false;
  tm_set_key_action(&n, &t, &ok);
}

}  // namespace

void kv_init_library_menus() {
  for (int k = 0; k < 13; ++k) {
    kv_menu_items[k] = *lib_hooks[k].items;
    kv_nmenu_items[k] = *lib_hooks[k].count;
  }
  kv_menu_items[13] = nullptr;
  kv_nmenu_items[13] = 0;
  for (int k = 0; k < kv_library_menus; ++k) {
    kv_Menu_tooltip[k] = static_cast<char*>(tm_alloc_forever(520));
    if (k < 13 && *lib_hooks[k].tooltip != nullptr)
      snprintf(kv_Menu_tooltip[k], 520, "%s", *lib_hooks[k].tooltip);
  }

  tm_string_record_t path;
  tm_copy_const("$VELUMORA/mkolv/init_menu", &path);
  tm_debug("!!! init_menu  file  \"%.*s\"\n", path.len, path.char_);
  bool ok = false;
  tm_popen_file(&path, 'r', true, &kv_fmen, &ok);
  if (ok && kv_fmen != nullptr) {
    fclose(kv_fmen);
    kv_fmen = nullptr;
    kv_read_menu(&path);
  } else if (!toolkit::input::names_nothing(tm_popen_error())) {
    // There but not readable (a pipe, a device, no descriptor left): the
    // reader refuses it with its lines, it is not passed over.
    kv_fmen = nullptr;
    kv_read_menu(&path);
  }

  for (int k = 0; k < 13; ++k) {
    *lib_hooks[k].items = kv_menu_items[k];
    *lib_hooks[k].count = kv_nmenu_items[k];
    *lib_hooks[k].tooltip = kv_Menu_tooltip[k];
  }
}

void kv_init_menu_action() {
  kv_init_editor_state();

  // Function keys: press, then release, by modifier.
  static constexpr const char* press_suffix[4] = {"", "s", "c", "a"};
  static constexpr const char* release_suffix[4] = {"u", "us", "uc", "ua"};
  for (int f = 0; f < 12; ++f) {
    for (int m = 0; m < 4; ++m) {
      char name[16];
      snprintf(name, sizeof name, "f%d%s", f + 1, press_suffix[m]);
      bind(name, kv_default_fkeys[f].press[m]);
      snprintf(name, sizeof name, "f%d%s", f + 1, release_suffix[m]);
      bind(name, kv_default_fkeys[f].release[m]);
    }
  }

  // Arrows: the cursor and pan steps.
  tm_interp_bind_arrow_steps(bind);

  bind("b1", "MARK RECTANGLE ");
  bind("b1u", "VIEW AREA ");
  bind("b2", "STATus NET EDit ");
  bind("b2u", "");
  bind("b3", "MARK RECTANGLE ");
  bind("b3u", "SELECT AREA ALL ; GHOst ON ");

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
