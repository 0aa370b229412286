// The user-interface services shared by the Motif shell and the display-less
// start-up: the reset of the interaction state without a display, the key and
// button binding tables, the journal line, the shown text file and the
// pointer queries.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "tm_shell_defs.h"
#include "tm_vext.h"
#include "tm_status.h"
#include "tm_strings.h"
#include "tm_convert.h"
#include "tm_platform.h"
#include "tm_navigation.h"

namespace {

// Gives the table of twelve function-key bindings for index 0 to 7; any other index falls to the
// last table. The cases follow the order of fkey_suffix, so index 5 is both the suffix "us" and
// action_fsup. Change the order in one place and a key name would reach another key's binding.
tm_string_record_t* binding_table(int table) {
  switch (table) {
    case 0:
      return tm_vext.action_f;
    case 1:
      return tm_vext.action_fs;
    case 2:
      return tm_vext.action_fc;
    case 3:
      return tm_vext.action_fa;
    case 4:
      return tm_vext.action_fup;
    case 5:
      return tm_vext.action_fsup;
    case 6:
      return tm_vext.action_fcup;
    default:
      return tm_vext.action_faup;
  }
}

// Suffixes of the eight function-key tables, in the order names are tried.
// The releases with a modifier are also named with the modifier first, as
// the binding listing shows them (f7su for f7us).
constexpr const char* fkey_suffix[8] = {"", "s", "c", "a", "u", "us", "uc", "ua"};
// Entries line up with fkey_suffix by index. A null entry means the name has no second spelling,
// and find_binding skips the second comparison for it.
constexpr const char* fkey_suffix_listed[8] = {nullptr, nullptr, nullptr, nullptr,
                                               nullptr, "su",    "cu",    "au"};

bool letters_match(const char* form, const tm_string_record_t* name) {
  return tm_const_iden_string(form, name);
}

// The binding record named by name, or none.
tm_string_record_t* find_binding(const tm_string_record_t* name) {
  // The order is that of action_but: button b's press is at 2 * (b - 1) and its release right
  // after it, so "b2u" is entry 3. tm_status_key_all indexes the array the same way.
  static constexpr const char* buttons[6] = {"b1", "b1u", "b2", "b2u", "b3", "b3u"};
  for (int i = 0; i < 6; ++i)
    if (letters_match(buttons[i], name)) return &tm_vext.action_but[i];

  // For each suffix, the names f1 to f12 are built and compared one by one; f0 or f13 matches none
  // of them. "f7su" fails as "f7us" in table 5, then matches the second spelling and gives entry 6
  // of action_fsup, as keys count from 1 and entries from 0.
  for (int t = 0; t < 8; ++t) {
    for (int digits = 1; digits <= 2; ++digits) {
      for (int n = (digits == 1 ? 1 : 10); n <= (digits == 1 ? 9 : 12); ++n) {
        char form[16];
        snprintf(form, sizeof form, "f%d%s", n, fkey_suffix[t]);
        if (letters_match(form, name)) return &binding_table(t)[n - 1];
        if (fkey_suffix_listed[t] == nullptr) continue;
        snprintf(form, sizeof form, "f%d%s", n, fkey_suffix_listed[t]);
        if (letters_match(form, name)) return &binding_table(t)[n - 1];
      }
    }
  }

  // The position of a name in this list is its entry in each arrow table, and the position of the
  // suffix picks the table. "als" is therefore entry 1 of action_as.
  static constexpr const char* arrows[4] = {"au", "al", "ad", "ar"};
  static constexpr const char* arrow_mod[4] = {"", "s", "c", "a"};
  tm_string_record_t* arrow_tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
  for (int t = 0; t < 4; ++t) {
    for (int k = 0; k < 4; ++k) {
      char form[16];
      snprintf(form, sizeof form, "%s%s", arrows[k], arrow_mod[t]);
      if (letters_match(form, name)) return &arrow_tables[t][k];
    }
  }

  // Thirteen letters starting at 'n' end at 'z', so k = 3 builds "cntl_q" and gives action_ck[3].
  for (int k = 0; k < 13; ++k) {
    char form[16];
    snprintf(form, sizeof form, "cntl_%c", 'n' + k);
    if (letters_match(form, name)) return &tm_vext.action_ck[k];
  }
  // No name matched. Both callers turn this null into a false status_ok and copy nothing.
  return nullptr;
}

// Puts fixed text into a record of its own first, because tm_display_list takes a record it may
// change.
void show(const char* text) {
  tm_string_record_t line;
  tm_copy_const(text, &line);
  tm_display_list(&line);
}

// A listing line: the beginning, the binding and "' ".
void show_binding(const char* begin, const tm_string_record_t* action) {
  tm_string_record_t line;
  tm_copy_const(begin, &line);
  tm_concat_line(action, &line);
  tm_concat_const("' ", &line);
  tm_display_list(&line);
}

// Clears the length and the first character, so a record reads as empty both by its length and as
// a C string.
void empty(tm_string_record_t* recs, int n) {
  for (int i = 0; i < n; ++i) {
    recs[i].len = 0;
    recs[i].char_[0] = '\0';
  }
}

}  // namespace

// The counts given here are the table sizes that find_binding searches: 6 button records, 12 per
// function-key table, 4 per arrow table and 13 control keys. A table made longer needs the new
// count in both places, or its last bindings keep their old text.
void tm_empty_key_bindings() {
  empty(tm_vext.action_but, 6);
  for (int t = 0; t < 8; ++t) empty(binding_table(t), 12);
  empty(tm_vext.action_a, 4);
  empty(tm_vext.action_as, 4);
  empty(tm_vext.action_ac, 4);
  empty(tm_vext.action_aa, 4);
  empty(tm_vext.action_ck, 13);
}

void tm_connect_shell_history() {
  tm_shell_history_hook = [](const tm_string_record_t* line) {
    // The hook gets a constant line, while tm_display_list may cut it and add a newline in place.
    // The copy keeps the caller's record as it was.
    tm_string_record_t copy = *line;
    tm_display_list(&copy);
  };
}

void tm_reset_object_state() {
  tm_vext.open_obj_id = 0;
  tm_vext.cur_obj_level = 0;
  for (INTEGER16& last : tm_vext.previous_obj_atlevel0) last = 0;
  tm_vext.picked_obj_id = 0;
  tm_vext.pick_ap_center = {0, 0};
  tm_vext.pick_ap_size = {0, 0};
}

// Sets only the members of tm_vext and makes no Xlib call, so a graphics context that already
// exists keeps its settings. list_length tells how many entries of dash_list count; with LineSolid
// the dashes have no effect until a dashed style is set.
void tm_reset_drawing_style() {
  tm_vext.dash_list[0] = 6;
  tm_vext.dash_list[1] = 6;
  tm_vext.list_length = 2;
  tm_vext.dash_offset = 0;
  tm_vext.line_width = 0;
  tm_vext.line_style = LineSolid;
  tm_vext.cap_style = CapButt;
  tm_vext.join_style = JoinMiter;
  tm_vext.keyf_down = false;
}

namespace {

// The settings of our_gc that Xlib can give back and that the drawing sets.
constexpr unsigned long kept_gc_values = GCFunction | GCPlaneMask | GCForeground | GCBackground |
                                         GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle |
                                         GCFillStyle | GCDashOffset;

}  // namespace

void tm_keep_gc(tm_drawing_state_t* state) {
  // gc_kept becomes true only when there is a display, a context and a successful read.
  // tm_restore_gc relies on it, since otherwise state->gc holds no values to put back.
  state->gc_kept = tm_vext.dpy != nullptr && tm_vext.our_gc != nullptr &&
                   XGetGCValues(tm_vext.dpy, tm_vext.our_gc, kept_gc_values, &state->gc) != 0;
  // A dash list is kept only when it is shorter than the 16-character array. A length of 16 or
  // more is stored as 0, which makes tm_restore_gc leave the dashes alone rather than set a
  // truncated pattern.
  const uint32_t n = tm_vext.list_length < sizeof state->dash_list ? tm_vext.list_length : 0;
  for (uint32_t i = 0; i < n; ++i) state->dash_list[i] = tm_vext.dash_list[i];
  state->list_length = n;
  // Only the first rectangle is kept, so the count is reduced to 0 or 1 whatever the number in
  // tm_vext.
  state->nclip_rect = tm_vext.nclip_rect > 0 ? 1 : 0;
  state->clip_rect = tm_vext.clip_rect[0];
}

void tm_restore_gc(const tm_drawing_state_t& state) {
  if (!state.gc_kept || tm_vext.dpy == nullptr || tm_vext.our_gc == nullptr) return;
  // XChangeGC takes a pointer to values it could change, and state is constant, so a copy is
  // passed.
  XGCValues v = state.gc;
  XChangeGC(tm_vext.dpy, tm_vext.our_gc, kept_gc_values, &v);
  // Xlib refuses an empty dash list, hence the check. The list is set with the offset just
  // restored, because XSetDashes overwrites the context's dash offset as well.
  if (state.list_length > 0) {
    for (uint32_t i = 0; i < state.list_length; ++i) tm_vext.dash_list[i] = state.dash_list[i];
    tm_vext.list_length = state.list_length;
    XSetDashes(tm_vext.dpy, tm_vext.our_gc, v.dash_offset, state.dash_list,
               static_cast<int>(state.list_length));
  }
  // These members mirror the context's line settings. They are brought into step here, so code
  // that reads the style from tm_vext sees what the context now holds.
  tm_vext.dash_offset = static_cast<uint32_t>(v.dash_offset);
  tm_vext.line_width = static_cast<uint32_t>(v.line_width);
  tm_vext.line_style = static_cast<uint32_t>(v.line_style);
  tm_vext.cap_style = static_cast<uint32_t>(v.cap_style);
  tm_vext.join_style = static_cast<uint32_t>(v.join_style);
}

// Meant for start-up: the menu pointers are set to null without releasing what they pointed to.
void tm_reset_window_members() {
  tm_vext.nlinlist_end = 0;
  tm_vext.nlinlist_disp = 0;
  tm_vext.nb_list_line_max = 0;
  tm_vext.nb_line_in_listviewp = 0;
  // The list and the command line start at 1 and not at 0, unlike the counters around them.
  tm_vext.istart_list = 1;
  tm_vext.istart_cmd = 1;
  tm_vext.viewport_id_max = 0;
  tm_vext.viewport_current = 0;
  tm_vext.viewport_id_start = 0;
  tm_vext.viewport_id = 0;
  tm_vext.viewport_edit = 0;
  tm_vext.viewport_cmd = 0;
  tm_vext.viewport_list = 0;
  tm_vext.viewport_context = 0;
  tm_vext.viewport_activ = 0;
  tm_vext.cmd_x0 = tm_vext.cmd_y0 = 0;
  tm_vext.cmd_height = tm_vext.cmd_step = 0;
  tm_vext.listb_x0 = tm_vext.listb_y0 = 0;
  tm_vext.list_height = tm_vext.list_step = 0;
  tm_vext.cmd_color = 1;
  tm_vext.list_color = 1;
  tm_vext.menuline_lev1 = tm_vext.menuline_lev2 = tm_vext.menuline_lev3 = 0;
  tm_vext.menuline_lev4 = 0;
  tm_vext.prelinsel_lev1 = tm_vext.prelinsel_lev2 = tm_vext.prelinsel_lev3 = 0;
  tm_vext.prelinsel_lev4 = 0;
  tm_vext.menu_level = 0;
  tm_vext.menu_drawn = false;
  for (auto& p1 : tm_vext.menu1_arofptr) p1 = nullptr;
  for (auto& p2 : tm_vext.menu2_arofptr)
    for (auto& p : p2) p = nullptr;
  for (auto& p3 : tm_vext.menu3_arofptr)
    for (auto& p2 : p3)
      for (auto& p : p2) p = nullptr;
  for (auto& p4 : tm_vext.menu4_arofptr)
    for (auto& p3 : p4)
      for (auto& p2 : p3)
        for (auto& p : p2) p = nullptr;
  const tm_bounds16_t none = {0, 0, 0, 0};
  tm_vext.menu_extbounds = tm_vext.menu_boxbounds = none;
  tm_vext.menu1_extbounds = tm_vext.menu1_boxbounds = none;
  tm_vext.menu2_extbounds = tm_vext.menu2_boxbounds = none;
  tm_vext.menu3_extbounds = tm_vext.menu3_boxbounds = none;
  tm_vext.menu4_extbounds = tm_vext.menu4_boxbounds = none;
  tm_vext.bitmap_size = {0, 0, 0, 0};
  tm_vext.pixel_pos = {0, 0};
}

// st is written only when init_done was already set; on a first start it keeps the caller's value,
// so the caller must set it beforehand.
void tm_init_nograph(STATUS_T* st) {
  tm_debug(" tm_init_nograph :  start \n");
  if (tm_vext.init_done) tm_set_status(tm_ui_code_already_initialized, st);
  tm_vext.num_file_open = 0;
  tm_vext.cur_file = 0;
  tm_reset_object_state();
  // From here on, lines sent through tm_shell_history_hook reach tm_display_list.
  tm_connect_shell_history();
  tm_vext.color_obj_selected = 2;
  tm_vext.color_max_cur = 0;
  tm_vext.base_point = {0, 0};
  tm_vext.obj_pos = {0, 0};
  tm_vext.pixel_ptr1 = {0, 0};
  tm_vext.pixel_ptr2 = {0, 0};
  tm_vext.transcript_state = false;
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_vext.display_rectangle_todo = false;
  tm_empty_key_bindings();
  tm_reset_window_members();
  tm_vext.pick_ap_bounds = {0, 0, 0, 0};
  tm_vext.pixel_pos = {0, 0};
  tm_vext.init_done = true;
  tm_debug(" tm_init_nograph :  end \n");
}

// len must not be negative, as it is converted to an unsigned size for fwrite. The text needs no
// terminating null. Without a flush the line may stay in the stream's buffer until a later flush
// or close.
void tm_journal_line(const char* text, INTEGER32 len, bool flush) {
  FILE* f = tm_vext.cursessfile;
  if (f == nullptr) return;
  fwrite(text, 1, static_cast<size_t>(len), f);
  fputc('\n', f);
  if (flush) fflush(f);
}

void tm_set_key_action(const tm_string_record_t* name, const tm_string_record_t* action,
                       bool* status_ok) {
  tm_check_string(name);
  tm_check_string(action);
  // find_binding returns a pointer into tm_vext itself, so the copy below changes the live
  // binding. An unknown name changes nothing.
  tm_string_record_t* b = find_binding(name);
  *status_ok = b != nullptr;
  if (b != nullptr) tm_copy_line(action, b);
}

void tm_get_key_action(const tm_string_record_t* name, tm_string_record_t* action,
                       bool* status_ok) {
  tm_check_string(name);
  tm_check_string(action);
  tm_string_record_t* b = find_binding(name);
  *status_ok = b != nullptr;
  // For an unknown name, action keeps what the caller had in it, so status_ok has to be read
  // first.
  if (b != nullptr) tm_copy_line(b, action);
}

void tm_status_key_all() {
  show("# ");
  static constexpr const char* button_begin[6] = {
      "#   \"b1\"  (down) : '", "#   \"b1u\" (up)   : '", "#   \"b2\"  (down) : '",
      "#   \"b2u\" (up)   : '", "#   \"b3\"  (down) : '", "#   \"b3u\" (up)   : '"};
  for (int b = 0; b < 3; ++b) {
    char head[32];
    snprintf(head, sizeof head, "# button %d : ", b + 1);
    show(head);
    // Press and release sit side by side: button 2 (b = 1) shows entries 2 and 3.
    show_binding(button_begin[2 * b], &tm_vext.action_but[2 * b]);
    show_binding(button_begin[2 * b + 1], &tm_vext.action_but[2 * b + 1]);
    show("# ");
  }
  struct Tail {
    tm_string_record_t* table;
    const char* tail;
  };
  // Each modifier's press table is followed by its release table, an order other than that of
  // binding_table. The tails spell releases with the modifier first; find_binding accepts these
  // names too, so a name read from the listing can be used to set the key.
  const Tail tails[8] = {{tm_vext.action_f, "\"  : '"},  {tm_vext.action_fup, "u\"  : '"},
                         {tm_vext.action_fs, "s\" : '"}, {tm_vext.action_fsup, "su\" : '"},
                         {tm_vext.action_fc, "c\" : '"}, {tm_vext.action_fcup, "cu\" : '"},
                         {tm_vext.action_fa, "a\" : '"}, {tm_vext.action_faup, "au\" : '"}};
  for (int n = 1; n <= 12; ++n) {
    char head[32];
    snprintf(head, sizeof head, "# key f%d : ", n);
    show(head);
    for (const Tail& t : tails) {
      char begin[32];
      // For n = 7 and the fourth tail, this gives the beginning #  "f7su" : ' and the line shows
      // entry 6 of action_fsup.
      snprintf(begin, sizeof begin, "#  \"f%d%s", n, t.tail);
      show_binding(begin, &t.table[n - 1]);
    }
  }
  show("# ");
  for (int k = 0; k < 13; ++k) {
    char begin[32];
    snprintf(begin, sizeof begin, "# \"cntl_%c\" : '", 'n' + k);
    show_binding(begin, &tm_vext.action_ck[k]);
  }
}

namespace {

// True when the open stream is the file the journal is written to (the same
// device and inode).
bool same_file_as_journal(FILE* f) {
  // Without an open journal no file can be the journal. A failed fstat also answers false, and the
  // caller then goes on to show the file.
  if (f == nullptr || tm_vext.cursessfile == nullptr) return false;
  struct stat shown = {}, journal = {};
  if (fstat(fileno(f), &shown) != 0 || fstat(fileno(tm_vext.cursessfile), &journal) != 0)
    return false;
  return shown.st_dev == journal.st_dev && shown.st_ino == journal.st_ino;
}

}  // namespace

void tm_display_file_invplist(const tm_string_record_t* file_name, bool* file_ok, int* why) {
  tm_check_string(file_name);
  *file_ok = false;
  if (why != nullptr) *why = 0;
  // Catches the journal under its own name before anything is opened. file_ok stays false and why
  // stays 0, which is how the caller tells this case from a file that failed to open.
  if (tm_iden_string(tm_vext.cursessname.char_, tm_vext.cursessname.len, file_name)) return;
  bool open_ok = false;
  // A directory, a pipe or a device is no file to show: refused like a
  // missing one, never waited on.
  tm_popen_file(file_name, 'r', true, &tm_vext.tm_fdvp, &open_ok);
  if (!open_ok || tm_vext.tm_fdvp == nullptr) {
    tm_debug("!!! display_file  file not found : \"%.*s\" \n", file_name->len, file_name->char_);
    if (why != nullptr) *why = tm_popen_error();
    tm_vext.tm_fdvp = nullptr;
    return;
  }
  // The journal by any other name (a relative path, a link) is the same
  // file: showing it would append every line read to the file being read.
  if (same_file_as_journal(tm_vext.tm_fdvp)) {
    tm_debug("!!! display_file  the journal itself : \"%.*s\" \n", file_name->len,
             file_name->char_);
    // The stream is closed and the shared tm_fdvp cleared on each way out after the open, so no
    // later code finds a closed stream there.
    fclose(tm_vext.tm_fdvp);
    tm_vext.tm_fdvp = nullptr;
    return;
  }
  *file_ok = true;
  for (;;) {
    // One character is read ahead and pushed back to find the end before a line is read. A file
    // that ends in a newline thus gives no extra empty line, and an empty file shows nothing yet
    // still reports file_ok true.
    int c = fgetc(tm_vext.tm_fdvp);
    if (c == EOF) break;
    ungetc(c, tm_vext.tm_fdvp);
    tm_string_record_t buf;
    INTEGER16 iposr = 0;
    tm_read_one_line(tm_vext.tm_fdvp, &buf, &iposr);
    tm_string_record_t line;
    tm_copy_const("# \"", &line);
    tm_concat_line(&buf, &line);
    tm_concat_const("\" ", &line);
    tm_display_list(&line);
  }
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  fclose(tm_vext.tm_fdvp);
  tm_vext.tm_fdvp = nullptr;
}

// Builds one line from the stored pixel_pos, x first and then y; num is reused for both numbers
// because its text has been appended before the second conversion.
void tm_pixel_pos_action() {
  tm_string_record_t line;
  tm_string_record_t num;
  tm_copy_const(" pixel_pos ", &line);
  tm_int16_to_string(tm_vext.pixel_pos.x, &num);
  tm_concat_line(&num, &line);
  tm_concat_sp(&line);
  tm_int16_to_string(tm_vext.pixel_pos.y, &num);
  tm_concat_line(&num, &line);
  tm_display_list(&line);
}

void tm_inq_base_point(tm_pointreal_t* pt) {
  *pt = tm_vext.base_point;
}
