// The Xlib expand editor's pop-up menus: the start-up of menus and bindings
// (start values, default bindings, the built-in menu tree, the install
// root's menu and key files), DEFine MENu, STAtus MENu and the level-1
// pop-up (running the chosen entry is the shared layer's).
#include <string>

#include "front_end.h"
#include "tm_input.h"

namespace {

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  tm_copy_const(s.c_str(), &r);
  return r;
}

void show(const std::string& s) {
  tm_string_record_t r = rec(s);
  tm_display_list(&r);
}

// One entry of the built-in tree: its path (0 ends it), label, command
// (none: a heading).
struct Entry {
  // Levels left out of an initializer are zero, so {2, 1} is stored as 2, 1, 0, 0. A path that
  // uses all four levels has no ending 0.
  int l[4];
  const char* label;
  const char* cmd;
};

// Each heading stands before the entries below it, and the tree is defined in this order. Many
// commands do no work when chosen: they bind keys B1 and B1U with two commands parted by a
// semicolon, and the inner quotes hold what each key will run.
const Entry built_in[] = {
    {{2}, "EDIT", nullptr},
    {{2, 1}, "SELECT AREA ", nullptr},
    {{2, 1, 1}, "All ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area all\" "},
    {{2, 1, 2}, "INSTANCE ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area inst\" "},
    {{2, 1, 3}, "NET ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area net\" "},
    {{2, 1, 4}, "VERTEX ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area vertex\" "},
    {{2, 1, 5}, "FRAME ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area frame\" "},
    {{2, 1, 6}, "PROPERTY ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area property\" "},
    {{2, 1, 7}, "FIRST ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area first\" "},
    {{2, 2}, "MOVE ", " MOVE "},
    {{2, 3}, "COPY ", " COPY "},
    {{2, 4}, "DRAW NET ", " DEF KEY B1 \"line continue\" ; DEF KEY B1U \" \" "},
    {{2, 5}, "DELETE ", " delete "},
    {{2, 6}, "UNDO ", " undo "},
    {{2, 7}, "UNSELECT AREA ", nullptr},
    {{2, 7, 1}, "ALL ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area all\" "},
    {{2, 7, 2}, "INSTANCE ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area instance\" "},
    {{2, 7, 3}, "NET ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area net\" "},
    {{2, 7, 4}, "VERTEX ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area vertex\" "},
    {{2, 7, 5}, "FRAME ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area frame\" "},
    {{2, 7, 6}, "PROPERTY ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area property\" "},
    {{2, 7, 7}, "FIRST ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area first\" "},
    {{3}, "BASIC", nullptr},
    {{3, 1}, "CHECK ", nullptr},
    {{3, 1, 1}, "SHEET ", " check sheet "},
    {{3, 2}, "ROTATE ", nullptr},
    {{3, 2, 1}, "-90 ", " rotate -90  "},
    {{3, 2, 2}, " 90 ", " rotate 90  "},
    {{3, 2, 3}, "180 ", " rotate 180  "},
    {{3, 3}, "NET STYLE ", nullptr},
    {{3, 3, 1}, "WIDTH 1 ", " template net width 1 "},
    {{3, 3, 2}, "WIDTH 2 ", " template net width 2 "},
    {{3, 3, 3}, "WIDTH 3 ", " template net width 3 "},
    {{3, 4}, "BASEPOINT ", " basepoint "},
    {{3, 5}, "SWITCHES ", nullptr},
    {{3, 5, 1}, "VISIBLE ", " change prop switch  visible "},
    {{3, 5, 2}, "NOVISIBLE ", " change prop switch  novisible "},
    {{3, 6}, "VIEW ALL ", "view all "},
    {{3, 7}, "VIEW AREA ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"view area \" "},
    {{4}, "ADVANCE", nullptr},
    {{4, 1}, "REPLACE PART ", nullptr},
    {{4, 1, 1}, "CLEAR ", " replace clear "},
    {{4, 1, 2}, "INSTANCE ", " replace instance "},
    {{4, 2}, "UPDATE PART ", nullptr},
    {{4, 2, 1}, "CLEAR ", " update clear "},
    {{4, 2, 2}, "SYMBOL ", " update instance "},
    {{4, 3}, "GRID ", nullptr},
    {{4, 3, 1}, "0.05 ", " grid step 0.05 "},
    {{4, 3, 2}, "0.10 ", " grid step 0.10 "},
    {{4, 3, 3}, "0.20 ", " grid step 0.20 "},
    {{4, 4}, "SNAP ", nullptr},
    {{4, 4, 1}, "ON ", " snap on "},
    {{4, 4, 2}, "OFF ", " snap off "},
    {{4, 5}, "PAGE ", nullptr},
    {{4, 5, 1}, "5 * 3 ", " template page 5 3 "},
    {{4, 5, 2}, "10 * 6 ", " template page 10 6 "},
    {{4, 5, 3}, "20 * 12 ", " template page 20 12 "},
    {{4, 5, 4}, "40 * 24 ", " template page 40 24 "},
};

// The first zero after l[0] gives the depth: 2, 1, 0, 0 goes to tm_def_menu2_rec with levels 2 and
// 1. Levels must therefore be filled without gaps, since whatever follows a zero is ignored. l[0]
// itself is not tested and must be set by the caller.
void define(const int* l, const std::string& label, bool cmd_on, const std::string& command) {
  tm_string_record_t s = rec(label), c = rec(command);
  if (l[1] == 0)
    tm_def_menu1_rec(l[0], &s, cmd_on, &c, status);
  else if (l[2] == 0)
    tm_def_menu2_rec(l[0], l[1], &s, cmd_on, &c, status);
  else if (l[3] == 0)
    tm_def_menu3_rec(l[0], l[1], l[2], &s, cmd_on, &c, status);
  else
    tm_def_menu4_rec(l[0], l[1], l[2], l[3], &s, cmd_on, &c, status);
}

void build_menu_tree() {
  // Menu 1 is a single entry defined by hand; the table starts at menu 2.
  const int intro[4] = {1, 0, 0, 0};
  define(intro, "INTRODUCTION ", true, "SHOW FILE  $VELUMORA/fuln/introduction ");
  for (const Entry& e : built_in) {
    // The null command of a heading becomes an empty text, because a std::string cannot be built
    // from a null pointer.
    define(e.l, e.label, e.cmd != nullptr, e.cmd != nullptr ? e.cmd : "");
    // Once SHEET (3, 1, 1) is defined, its neighbour USER_CHECK is added as 3, 1, 2, which the
    // table does not hold.
    if (e.l[0] == 3 && e.l[1] == 1 && e.l[2] == 1) {
      const int user_check[4] = {3, 1, 2, 0};
      define(user_check, "USER_CHECK ", true, " DO $VELUMORA/fuln/user_check_file  ");
    }
  }
}

// The install root's menu file replaces the whole tree when it exists (the
// key file is fu_run_init_key, shared with the Motif flavour; the debug
// line of the menu file is this program's own).
void read_menu_file() {
  tm_string_record_t path = rec("$VELUMORA/fuln/init_menu");
  tm_debug("!!! init_menu  file  OPEN OK \"%.*s\" \n", path.len, path.char_);
  bool ok = false;
  tm_popen_file(&path, 'r', true, &fu_fmen, &ok);
  // A null stream counts as a failure even if ok was set. When the file does not exist, the
  // function returns and the built-in tree stays in force.
  if (!ok || fu_fmen == nullptr) {
    fu_fmen = nullptr;
    // A menu file that is there but cannot be read is refused by the
    // reader's lines, not passed over.
    if (!toolkit::input::names_nothing(tm_popen_error())) tm_read_menu(&path);
    return;
  }
  tm_read_menu(&path);
  fclose(fu_fmen);
  // The shared pointer is cleared after the close, so it does not go on naming a closed stream.
  fu_fmen = nullptr;
}

// A level word as DEFine MENu and STAtus MENu read it: 1 to 12, else 0.
int level_of(const tm_string_record_t& w) {
  INTEGER32 v = 0;
  bool error = false;
  tm_string_to_int32(&w, &v, &error);
  // Words such as "0", "13" or "abc" all give 0. The same 0 marks an unused level in a path, so
  // callers must refuse it before they pass the levels on.
  return !error && v >= 1 && v <= 12 ? v : 0;
}

// The text between the first and the last double quote and a blank; the
// word itself with fewer than two double quotes.
std::string unquoted(const tm_string_record_t& w) {
  const std::string s(w.char_, w.len);
  const size_t a = s.find('"'), b = s.rfind('"');
  if (a == std::string::npos || a == b) return s;
  // The cut runs from the first to the last quote, so quotes in between are kept, as a DEF KEY
  // command needs. A word of just two quotes gives a single blank.
  return s.substr(a + 1, b - a - 1) + " ";
}

}  // namespace

// The order matters: the built-in tree is defined before the menu file is read, because that file
// replaces it. The other way round, the built-in entries would be written over those of the file.
void fu_init_menu_action() {
  fu_init_start_values();
  tm_xl_app_viewports();
  tm_xl_app_text_layout();
  fu_init_default_bindings();
  build_menu_tree();
  read_menu_file();
  fu_run_init_key();
  tm_debug(" FU_INIT_MENU_ACTION  : END \n");
}

void fu_display_menu_1() {
  tm_draw_menu1(tm_vext.viewport_edit, tm_point16_t{50, 50}, status);
}

// Word kw[2] gives the kind by its first letter and kw[3] the label. An Item has its levels from
// kw[4] on; an Action has its command in kw[4] and its levels from kw[5] on. All checks come
// before define, so a refused line leaves the menus as they were.
void fu_define_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The count is tested before kw[2] is read; a missing or empty word becomes a blank, which is
  // neither kind and is refused below.
  const char kind = n >= 3 && kw[2].len > 0 ? kw[2].char_[0] : ' ';
  const bool item = kind == 'I' || kind == 'i';
  const bool action = kind == 'A' || kind == 'a';
  if (!item && !action) {
    show(fu_words("# DEFine MENu ", n, kw, 2));
    show("# !! Error : invalid parameter 3 (should begin by I or A) ? ");
    return;
  }
  // These counts allow one to three levels for an Item and one to four for an Action. They also
  // keep the writes to l and the message indexes further down within their arrays.
  if ((item && (n < 5 || n > 7)) || (action && (n < 6 || n > 9))) {
    show(fu_words(item ? "# DEFine MENu Item" : "# DEFine MENu Action", n, kw, 3));
    show(fu_nb_par_invalid);
    return;
  }
  const int first = item ? 4 : 5;  // index of the first level word
  int l[4] = {0, 0, 0, 0};
  bool levels_ok = true;
  for (int i = first; i < n; ++i) {
    // Levels that are not given stay 0, which is how define finds the end of the path.
    l[i - first] = level_of(kw[i]);
    levels_ok = levels_ok && l[i - first] != 0;
  }
  if (!levels_ok) {
    static const char* const item_msg[3] = {"# !! Error : Invalid parameter 5  ? ",
                                            "# !! Error : Invalid parameter 5 or 6 ? ",
                                            "# !! Error : Invalid parameter 5,6 or 7 ? "};
    static const char* const action_msg[4] = {"# !! Error : Invalid parameter  6 ? ",
                                              "# !! Error : Invalid parameter 6 or 7 ? ",
                                              "# !! Error : Invalid parameter 6 or 7 or 8 ? ",
                                              "# !! Error : Invalid parameter 6,7,8 or 9 ? "};
    show(fu_words("# DEFine MENu ", n, kw, 2));
    // The index is the number of levels less one: an Item of 6 words has two levels and takes
    // item_msg[1].
    show(item ? item_msg[n - 5] : action_msg[n - 6]);
    return;
  }
  // The length is that of the raw word, quotes included, so a label in quotes can have 16
  // characters between them.
  if (item && n == 5 && kw[3].len > 18) {
    show(fu_words("# DEFine MENu ", n, kw, 2));
    show("# !! Error : string size Invalid ? (>18) ");
    return;
  }
  // For an Action with label "MOVE" in quotes and levels 2 and 5, l is 2, 5, 0, 0 and the label is
  // stored as MOVE with a blank after it. An Item passes an empty command with the flag off, which
  // makes it a heading.
  define(l, unquoted(kw[3]), action, action ? unquoted(kw[4]) : "");
  // An accepted line is echoed with a leading blank, where the refusals above start with #.
  show(fu_words(" DEFine MENu ", n, kw, 2));
}

// One to three level words are taken, so an entry that DEFine MENu put on the fourth level cannot
// be asked for here.
void fu_status_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n < 3 || n > 5) {
    show(fu_words("# STAtus MENu ", n, kw, 2));
    show(fu_nb_par_invalid);
    return;
  }
  INTEGER32 l[3] = {0, 0, 0};
  bool ok = true;
  for (int i = 2; i < n; ++i) {
    l[i - 2] = level_of(kw[i]);
    ok = ok && l[i - 2] != 0;
  }
  if (!ok) {
    static const char* const msg[3] = {"# !! Error : Invalid parameter  3 ? ",
                                       "# !! Error : Invalid parameter 3 or 4 ? ",
                                       "# !! Error : Invalid parameter 3 or 4 or 5 ? "};
    show(fu_words("# STAtus MENu ", n, kw, 2));
    // The count check above keeps n - 3 between 0 and 2; with two levels n is 4 and msg[1] is
    // shown.
    show(msg[n - 3]);
    return;
  }
  tm_string_record_t label{}, cmd{};
  bool on = false;
  // n is 3, 4 or 5 at this point, so exactly one of the three reads runs.
  if (n == 3) tm_get_menu1_rec(l[0], &label, &on, &cmd, status);
  if (n == 4) tm_get_menu2_rec(l[0], l[1], &label, &on, &cmd, status);
  if (n == 5) tm_get_menu3_rec(l[0], l[1], l[2], &label, &on, &cmd, status);
  show(fu_words(" STAtus MENu ", n, kw, 2));
  show("# text : \"" + std::string(label.char_, label.len) + "\" ");
  // A heading has its flag off, so only its text is shown.
  if (on) show("# cmd : \"" + std::string(cmd.char_, cmd.len) + "\" ");
}
