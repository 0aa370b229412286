// The pop-up menus and bindings of the Xlib logic simulator: the start
// values, the default key and button bindings, the built-in menu tree, the
// install root's menu and key files, DEFine MENu, STAtus MENu and the first
// menu level in the result viewport.
#include <cstring>
#include <string>

#include "front_end.h"
#include "tm_xl_app.h"
#include "tm_input.h"

using namespace dkc;

// Stream that probe leaves open and close_probe closes. It is null whenever no start-up file is
// held open, and close_probe relies on that before it calls fclose.
FILE* dk_fmen = nullptr;

namespace {

// Clears the whole record before the copy, because build_menu_tree reuses the same two records for
// one entry after another and nothing of a longer earlier text may remain.
void rec(const char* text, tm_string_record_t* r) {
  *r = {};
  tm_copy_const(text, r);
}

// One entry of the built-in tree: its path (0 ends it), label and command
// (none: a heading).
struct menu_entry {
  // The first zero after the leading number sets the depth: {2, 0, 0} is a first-level heading,
  // {2, 1, 0} a second-level entry and {2, 1, 3} a third-level one.
  INTEGER32 l[3];
  const char* label;
  // Null and " " differ: build_menu_tree passes cmd_on false for null and true for a blank, so {3,
  // 2, 0} is a heading while {2, 2, 0} is an entry with a blank command.
  const char* cmd;
};

#define AREA(K, L, WHAT) \
  { {K, L, 0}, WHAT " ", nullptr }

// Headings stand before the entries below them, and build_menu_tree defines them in this order.
// The area entries do not act at once: they bind B1 to marking a rectangle and B1U to the command
// that uses it. Path 1 and path {3, 1, 2} are absent here because build_menu_tree adds them
// itself.
const menu_entry builtin_menu[] = {
    {{2, 0, 0}, "EDIT", nullptr},
    {{2, 1, 0}, "SELECT AREA ", nullptr},
    {{2, 1, 1}, "All ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area all\" "},
    {{2, 1, 2}, "INSTANCE ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area inst\" "},
    {{2, 1, 3}, "NET ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area net\" "},
    {{2, 1, 4}, "VERTEX ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area vertex\" "},
    {{2, 1, 5}, "FRAME ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area frame\" "},
    {{2, 1, 6}, "PROPERTY ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area property\" "},
    {{2, 1, 7}, "FIRST ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area first\" "},
    {{2, 2, 0}, " ", " "},
    {{2, 3, 0}, " ", " "},
    {{2, 4, 0}, " ", " "},
    {{2, 5, 0}, " ", " "},
    {{2, 6, 0}, " ", " "},
    {{2, 7, 0}, "UNSELECT AREA ", nullptr},
    {{2, 7, 1}, "ALL ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area all\" "},
    {{2, 7, 2}, "INSTANCE ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area instance\" "},
    {{2, 7, 3}, "NET ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area net\" "},
    {{2, 7, 4}, "VERTEX ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area vertex\" "},
    {{2, 7, 5}, "FRAME ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area frame\" "},
    {{2, 7, 6}, "PROPERTY ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area property\" "},
    {{2, 7, 7}, "FIRST ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area first\" "},
    {{3, 0, 0}, "BASIC", nullptr},
    {{3, 1, 0}, "CHECK ", nullptr},
    {{3, 1, 1}, "SHEET ", " check sheet "},
    {{3, 2, 0}, " ", nullptr},
    {{3, 2, 1}, " ", " "},
    {{3, 2, 2}, " ", " "},
    {{3, 2, 3}, " ", " "},
    {{3, 3, 0}, " ", nullptr},
    {{3, 3, 1}, " ", " "},
    {{3, 3, 2}, " ", " "},
    {{3, 3, 3}, " ", " "},
    {{3, 4, 0}, "BASEPOINT ", " basepoint "},
    {{3, 5, 0}, "SWITCHE ", nullptr},
    {{3, 5, 1}, "VISIBLE ", " change prop switch  visible "},
    {{3, 5, 2}, "NOVISIBLE ", " change prop switch  novisible "},
    {{3, 6, 0}, "VIEW ALL ", "view all "},
    {{3, 7, 0}, "VIEW AREA ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"view area \" "},
    {{4, 0, 0}, "ADVANCE", nullptr},
    {{4, 1, 0}, " ", nullptr},
    {{4, 1, 1}, " ", " "},
    {{4, 1, 2}, " ", " "},
    {{4, 2, 0}, " ", nullptr},
    {{4, 2, 1}, " ", " "},
    {{4, 2, 2}, " ", " "},
    {{4, 3, 0}, "GRID ", nullptr},
    {{4, 3, 1}, "0.05 ", " grid step 0.05 "},
    {{4, 3, 2}, "0.10 ", " grid step 0.10 "},
    {{4, 3, 3}, "0.20 ", " grid step 0.20 "},
    {{4, 4, 0}, "SNAP ", nullptr},
    {{4, 4, 1}, "ON ", " snap on "},
    {{4, 4, 2}, "OFF ", " snap off "},
    {{4, 5, 0}, " ", nullptr},
    {{4, 5, 1}, " ", " "},
    {{4, 5, 2}, " ", " "},
    {{4, 5, 3}, " ", " template page 20 12 "},
    {{4, 5, 4}, " ", " template page 40 24 "},
};

// Picks the call for the given depth; l must hold at least that many numbers, and l[3] is read for
// the fourth level alone. When cmd_on is false the entry is a heading and cmd is passed as an
// empty record.
void define(const INTEGER32* l, int level, tm_string_record_t* label, bool cmd_on,
            tm_string_record_t* cmd) {
  STATUS_T st = {};
  switch (level) {
    case 1:
      tm_def_menu1_rec(l[0], label, cmd_on, cmd, &st);
      break;
    case 2:
      tm_def_menu2_rec(l[0], l[1], label, cmd_on, cmd, &st);
      break;
    case 3:
      tm_def_menu3_rec(l[0], l[1], l[2], label, cmd_on, cmd, &st);
      break;
    default:
      tm_def_menu4_rec(l[0], l[1], l[2], l[3], label, cmd_on, cmd, &st);
      break;
  }
}

// Defines the tree from the top down: INTRODUCTION as menu 1, then the table, then USER_CHECK,
// whose parent heading comes from the table.
void build_menu_tree() {
  tm_string_record_t label, cmd;
  // INTRODUCTION: the install root's introduction file of lusp.
  rec("INTRODUCTION ", &label);
  rec("SHOW FILE  $VELUMORA/lusp/introduction ", &cmd);
  const INTEGER32 one[4] = {1, 0, 0, 0};
  define(one, 1, &label, true, &cmd);
  for (const menu_entry& e : builtin_menu) {
    // Depth from the last non-zero number: {2, 7, 3} gives 3, {3, 4, 0} gives 2 and {4, 0, 0}
    // gives 1.
    const int level = e.l[2] != 0 ? 3 : e.l[1] != 0 ? 2 : 1;
    const INTEGER32 l[4] = {e.l[0], e.l[1], e.l[2], 0};
    rec(e.label, &label);
    rec(e.cmd != nullptr ? e.cmd : "", &cmd);
    define(l, level, &label, e.cmd != nullptr, &cmd);
  }
  rec("USER_CHECK ", &label);
  rec(" DO $VELUMORA/lusp/user_check_file  ", &cmd);
  // Places USER_CHECK under CHECK {3, 1, 0}, right after SHEET {3, 1, 1}, so it has to follow the
  // loop that defines both.
  const INTEGER32 uc[4] = {3, 1, 2, 0};
  define(uc, 3, &label, true, &cmd);
}

// Probes a start-up file of the install root (no creation); true when it
// can be read.
bool probe(tm_string_record_t* path) {
  // On success the stream stays open in dk_fmen and the caller has to call close_probe; on failure
  // nothing is left to close.
  bool ok = false;
  tm_popen_file(path, 'r', true, &dk_fmen, &ok);
  if (!ok || dk_fmen == nullptr) {
    // Drops whatever a failed open left in the pointer, so that close_probe cannot hand it to
    // fclose.
    dk_fmen = nullptr;
    return false;
  }
  return true;
}

// Nulls the pointer after closing, so a second call does nothing instead of closing the same
// stream twice.
void close_probe() {
  if (dk_fmen != nullptr) fclose(dk_fmen);
  dk_fmen = nullptr;
}

// The text between the first and the last double quote plus a blank; the
// word itself when it holds fewer than two double quotes.
tm_string_record_t strip_quotes(const tm_string_record_t& w) {
  const std::string s = word(w);
  // Searching from both ends keeps inner quotes: "DEF KEY B1 "mark rect"" typed as one word loses
  // its outer pair alone. With a single quote a equals b and the word is returned unchanged; an
  // empty pair "" yields one blank.
  const size_t a = s.find('"'), b = s.rfind('"');
  if (a == std::string::npos || b == a) return w;
  tm_string_record_t r = {};
  tm_copy_const((s.substr(a + 1, b - a - 1) + " ").c_str(), &r);
  return r;
}

bool level_word(const tm_string_record_t& w, INTEGER32* v) {
  // The converter takes a pointer it may write through, so it works on a copy and the keyword
  // stays intact for the echo.
  tm_string_record_t c = w;
  bool error = false;
  *v = 0;
  tm_string_to_int32(&c, v, &error);
  // Zero is refused because it marks an unused level in a path. *v is written even when the result
  // is false, so callers must test the result first.
  return !error && *v >= 1 && *v <= 12;
}

}  // namespace

// Builds the start state in layers: start values, page geometry, default bindings, built-in menus,
// then the menu file and last the key file. The key file's commands therefore run on top of the
// defaults and of whichever menu tree is in force.
void dk_init_menu_action() {
  // Start values.
  tm_vext.edit_comp_id = 0;
  tm_iext.snap_state = false;
  tm_iext.end_flag = false;
  tm_vext.obj_pos = {512, 290};
  tm_vext.base_point = {512, 290};
  tm_vext.transcript_state = true;
  tm_vext.display_on = true;
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_xl_app_viewports();
  tm_xl_app_text_layout();
  dk_ext.pick_aperture = {10, 10};
  dk_ext.mark_rect_done = false;
  dk_ext.smash_done = false;
  dk_ext.search_done = false;
  dk_ext.save_to_do = false;
  dk_ext.search_path = {};
  dk_ext.object_cur_origin = {512, 290};

  // Computes the LIST and TRACE offsets from cmd_height and cmd_step, so the character cell must
  // be settled before this call.
  dk_set_page_geometry();

  // Default bindings.
  dk_set_default_bindings();

  // Built before the menu file is tried, so that menus exist when there is no such file.
  build_menu_tree();

  // The menu file replaces the whole tree.
  tm_string_record_t path;
  rec("$VELUMORA/lusp/init_menu", &path);
  tm_debug("!!! init_menu  file  OPEN OK \"%.*s\" \n", path.len, path.char_);
  // Three outcomes: a readable file is read and then closed, a name that leads to nothing leaves
  // the built-in tree without a message, and any other open error still goes to tm_read_menu so
  // that the user sees it reported.
  if (probe(&path)) {
    tm_read_menu(&path);
    close_probe();
  } else if (!toolkit::input::names_nothing(tm_popen_error())) {
    // There but not readable: refused by the reader's lines.
    tm_read_menu(&path);
  }

  // The key file runs as a command file without arguments.
  tm_interp_run_init_key({.path = "$VELUMORA/lusp/init_key",
                          .debug_format = "!!! init_key  file  \"%.*s\" \n",
                          .held = nullptr,
                          .close_first = true,
                          .process = dk_process_command});
}

// Words after kw[2] are the label, for an Action also the command, then one number per menu level.
// Every check comes before define, so a refused line leaves the tree unchanged.
void dk_define_menu_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char k = n >= 3 ? first_upper(kw[2]) : ' ';
  if (k != 'I' && k != 'A') {
    tm_interp_echo("# DEFine MENu ", n, kw, 2);
    return tm_interp_show("# !! Error : invalid parameter 3 (should begin by I or A) ? ");
  }
  const bool item = k == 'I';
  // These counts allow one to three levels for an Item and one to four for an Action, and the
  // message tables below are sized to match.
  if ((item && (n < 5 || n > 7)) || (!item && (n < 6 || n > 9))) {
    tm_interp_echo(item ? "# DEFine MENu Item" : "# DEFine MENu Action", n, kw, 3);
    return tm_interp_show(nb_par_invalid);
  }
  tm_string_record_t label = strip_quotes(kw[3]);
  tm_string_record_t cmd = {};
  if (!item) cmd = strip_quotes(kw[4]);
  const int first = item ? 4 : 5;
  // Words left for the path: an Item of 6 words has level 2, an Action of 6 words has level 1
  // because its command takes one word more.
  const int level = n - first;
  INTEGER32 l[4] = {0, 0, 0, 0};
  bool ok = true;
  // Once a number is refused, the short circuit leaves the remaining ones unconverted.
  for (int i = 0; i < level; ++i) ok = ok && level_word(kw[first + i], &l[i]);
  if (!ok) {
    static const char* const item_msg[] = {"# !! Error : Invalid parameter 5  ? ",
                                           "# !! Error : Invalid parameter 5 or 6 ? ",
                                           "# !! Error : Invalid parameter 5,6 or 7 ? "};
    static const char* const action_msg[] = {"# !! Error : Invalid parameter  6 ? ",
                                             "# !! Error : Invalid parameter 6 or 7 ? ",
                                             "# !! Error : Invalid parameter 6 or 7 or 8 ? ",
                                             "# !! Error : Invalid parameter 6,7,8 or 9 ? "};
    tm_interp_echo("# DEFine MENu ", n, kw, 2);
    // Indexed by depth, so widening the accepted word counts needs a further message in the table.
    return tm_interp_show(item ? item_msg[level - 1] : action_msg[level - 1]);
  }
  // Holds for first-level headings only. The length is that of the word as typed, quotes included,
  // so a quoted label may have 16 characters between its quotes.
  if (item && n == 5 && kw[3].len > 18) {
    tm_interp_echo("# DEFine MENu ", n, kw, 2);
    return tm_interp_show("# !! Error : string size Invalid ? (>18) ");
  }
  // An Item passes cmd_on false with an empty command, which makes it a heading.
  define(l, level, &label, !item, &cmd);
  tm_interp_echo(" DEFine MENu ", n, kw, 2);
}

// The path starts at kw[2], so 3 to 5 words ask for level 1 to 3; the entry itself is only read,
// never changed.
void dk_status_menu_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n < 3 || n > 5) {
    tm_interp_echo("# STAtus MENu ", n, kw, 2);
    return tm_interp_show(nb_par_invalid);
  }
  const int level = n - 2;
  INTEGER32 l[3] = {0, 0, 0};
  bool ok = true;
  for (int i = 0; i < level; ++i) ok = ok && level_word(kw[2 + i], &l[i]);
  if (!ok) {
    static const char* const msg[] = {"# !! Error : Invalid parameter  3 ? ",
                                      "# !! Error : Invalid parameter 3 or 4 ? ",
                                      "# !! Error : Invalid parameter 3 or 4 or 5 ? "};
    tm_interp_echo("# STAtus MENu ", n, kw, 2);
    return tm_interp_show(msg[level - 1]);
  }
  // Preset to empty and no command, so a lookup that fills in nothing shows an empty text and no
  // command line.
  tm_string_record_t label = {}, cmd = {};
  bool cmd_on = false;
  STATUS_T st = {};
  if (level == 1) tm_get_menu1_rec(l[0], &label, &cmd_on, &cmd, &st);
  if (level == 2) tm_get_menu2_rec(l[0], l[1], &label, &cmd_on, &cmd, &st);
  if (level == 3) tm_get_menu3_rec(l[0], l[1], l[2], &label, &cmd_on, &cmd, &st);
  tm_interp_echo(" STAtus MENu ", n, kw, 2);
  tm_interp_show_quoted("# text : ", label.char_, label.len);
  // A heading has no command, so its text line stands alone.
  if (cmd_on) tm_interp_show_quoted("# cmd : ", cmd.char_, cmd.len);
}

// Draws at pixel offset 50, 50 of the result viewport, over whatever page is shown there.
void dk_display_menu_1() {
  STATUS_T st = {};
  tm_draw_menu1(tm_vext.viewport_edit, tm_point16_t{50, 50}, &st);
}
