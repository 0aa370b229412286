// The Motif program's interpreter: its table (the symbol editor's list and
// this flavour's own entries), the text and hooks it registers, the
// commands whose texts are the symbol editor's own (ASSIgn, READln, HELp,
// SHOw FILe, STAtus KEY), the cursor and page-window steps, the "?"
// completion and the co-process runner.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brim6.h"
#include "command_table.h"
#include "tm_draw_common.h"
#include "tm_motif.h"
#include "tm_picture.h"

namespace {

// The symbol editor's texts of the shared lines.
constexpr const char* msg_unknown = "#  !!! unknown command  ?? ";

// The leading words of the head already name the command, so callers pass as from the index of the
// first word after them: 1 for one-word commands such as HELp, 2 for two-word ones such as SHOw
// FILe. A head that starts with "#" marks a refused or failed command, one that starts with a
// blank a command that was carried out.
void echo(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  tm_interp_echo(head, n, kw, from);
}

// ---- ASSIgn and READln ----

// The number of a "$VAR<n>" word for ASSIgn: 1 to 30; 0 when the word has the
// right beginning but another form (nothing is done); -1 when it is wrong.
int assign_var_number(const tm_string_record_t& w) {
  // The length test stands first, so the five characters are read only when the word has them.
  // "$var7" passes, since the letters are compared in upper case; "$VARx" gives -1.
  if (w.len < 5 || w.char_[0] != '$' || tm_upper_case(w.char_[1]) != 'V' ||
      tm_upper_case(w.char_[2]) != 'A' || tm_upper_case(w.char_[3]) != 'R' || w.char_[4] < '0' ||
      w.char_[4] > '9')
    return -1;
  int idx = 0;
  if (w.len == 5) {
    idx = w.char_[4] - '0';
  } else if (w.len == 6 && w.char_[5] >= '0' && w.char_[5] <= '9') {
    idx = 10 * (w.char_[4] - '0') + (w.char_[5] - '0');
  } else {
    // A digit followed by anything but one more digit ends here: "$VAR1x" and "$VAR123" both give
    // 0.
    return 0;
  }
  // The range test turns the numbers 0 and 31 to 99 into -1, so "$VAR0" is never confused with the
  // 0 that stands for another form. "$VAR07" gives 10 * 0 + 7 = 7, the same variable as "$VAR7".
  return (idx >= 1 && idx <= 30) ? idx : -1;
}

// Sets or clears one entry of the caller's $VAR table and returns false only when the variable
// word is refused. A wrong number of words is reported on the screen but still returns true.
bool bm_assign_cmd(INTEGER16* nkeyword, tm_string_record_t* kw, tm_string_record_t* var_father) {
  const INTEGER16 n = *nkeyword;
  // The count includes the command word: two words clear the variable, three give it a value.
  if (n != 2 && n != 3) {
    echo("# assign ", n, kw, 1);
    tm_interp_show(bm_nb_par_invalid);
    return true;
  }
  tm_debug(" process_command : assign 1 : keyword[2].len : %d\n", kw[1].len);
  const int idx = assign_var_number(kw[1]);
  if (idx < 0) {
    echo("# assign ", n, kw, 1);
    tm_interp_show("# !! error :  2nd parameter incorrect ? ");
    return false;
  }
  // Leaves without an echo and without touching the table, unlike the two refusals above.
  if (idx == 0) return true;
  // Variable n lives in slot n - 1, so $VAR1 is slot 0 and $VAR30 slot 29. A cleared variable has
  // length zero, while its text is one blank and a terminator.
  if (n == 2) {
    var_father[idx - 1].len = 0;
    var_father[idx - 1].char_[0] = ' ';
    var_father[idx - 1].char_[1] = '\0';
  } else {
    var_father[idx - 1] = kw[2];
  }
  echo(" assign ", n, kw, 1);
  return true;
}

// Fits bm_readln_cmd, which returns nothing, to the table's slot for handlers that take the $VAR
// table and return a bool. The result is true even when READln refused its words.
bool readln_handler(INTEGER16* nkeyword, tm_string_record_t* kw, tm_string_record_t* var_father) {
  bm_readln_cmd(nkeyword, kw, var_father);
  return true;
}

// ---- HELp, SHOw FILe, STAtus KEY ----

void bm_help_cmd_impl(INTEGER16* nkeyword, tm_string_record_t* kw) {
  // With one word the path names the list of commands; with two, the second word is joined
  // directly to the "bm_1_" prefix, so each command has a help file of its own.
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 2) {
    echo("# HELp ", n, kw, 1);
    tm_interp_show(bm_nb_par_invalid);
    return;
  }
  tm_string_record_t path;
  tm_interp_help_root(&path);
  bm_line p("");
  p.add(path).add(n == 1 ? "/brim/help/list_commands" : "/brim/help/bm_1_");
  if (n == 2) p.add(kw[1]);
  int why = 0;
  // The display is tried before anything is echoed, because its result decides which head the echo
  // carries. On failure, why holds the reason that the last message line reports.
  if (tm_interp_help_display(&p.r, &why)) {
    echo(" HELp ", n, kw, 1);
    return;
  }
  echo("# HELp ", n, kw, 1);
  tm_interp_show(n == 1 ? "# !! error :  list of commands for HELp not found ? "
                        : "# !! error :  HELp on this command not found ? ");
  tm_interp_show_quoted("# !! : ", p.r.char_, p.r.len);
  tm_interp_show_not_read("# !! : ", p.r.char_, p.r.len, why);
}

}  // namespace

void bm_help_cmd(INTEGER16* nkeyword, bm_array_keyword_t keyword) {
  bm_help_cmd_impl(nkeyword, keyword);
}

// The two command words count, so exactly one file name must follow them. The echo waits for the
// result of the display, as in HELp.
void bm_showfile_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) {
    echo("# SHOw FILe ", n, kw, 2);
    tm_interp_show(bm_nb_par_invalid);
    return;
  }
  bool ok = false;
  int why = 0;
  tm_display_file_invplist(&kw[2], &ok, &why);
  if (ok) {
    echo(" SHOw FILe ", n, kw, 2);
  } else {
    echo("# SHOw FILe ", n, kw, 2);
    tm_interp_show("# !! error : file not found  or invalid ? ");
    tm_interp_show_not_read("# !! : ", kw[2].char_, kw[2].len, why);
  }
}

void bm_status_key_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  // The two command words alone list the keys; a third word asks for one key, whose bound text is
  // then shown beside its name.
  if (n == 2) {
    tm_interp_show(" STAtus KEY ");
    tm_status_key_all();
    return;
  }
  if (n != 3) {
    echo("# STAtus KEY ", n, kw, 2);
    tm_interp_show(bm_nb_par_invalid);
    return;
  }
  tm_string_record_t bound = {};
  bool ok = false;
  tm_get_key_action(&kw[2], &bound, &ok);
  if (!ok) {
    echo("# STAtus KEY ", n, kw, 2);
    tm_interp_show("# !! error :  invalid  key name ");
    return;
  }
  echo(" STAtus KEY ", n, kw, 2);
  bm_line("# key : ").word(kw[2]).word(bound).show();
}

// Works in two rounds. With three words it only puts the line back into the command line; with a
// fourth word, the answer, it stores that word. For example "READln $VAR2 width" is shown again
// for input, and "READln $VAR2 width 40" puts 40 into slot 1 of the $VAR table.
void bm_readln_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw, bm_array_param_t var_father) {
  const INTEGER16 n = *nkeyword;
  if (n != 3 && n != 4) {
    echo("# READln ", n, kw, 1);
    tm_interp_show(bm_nb_par_invalid);
    return;
  }
  const tm_string_record_t& w = kw[1];
  // Returns nothing, so "return refuse()" can report the error and leave the handler in one
  // statement.
  auto refuse = [&]() {
    echo("# READln ", n, kw, 1);
    tm_interp_show("# !! error :  2nd parameter incorrect ? ");
  };
  if (w.len < 4 || w.char_[0] != '$' || tm_upper_case(w.char_[1]) != 'V' ||
      tm_upper_case(w.char_[2]) != 'A' || tm_upper_case(w.char_[3]) != 'R')
    return refuse();
  // The record in tm_iext.str_cmd and the line on the display are set from the same text, so the
  // two agree. The table is not touched in this round.
  if (n == 3) {
    bm_line l(" READln ");
    l.word(kw[1]).word(kw[2]);
    tm_iext.str_cmd = l.r;
    tm_display_cmd(&l.r);
    return;
  }
  // The arithmetic below relies on this digit. It is not tested in the three-word round, which
  // needs no slot.
  if (w.len < 5 || w.char_[4] < '0' || w.char_[4] > '9') return refuse();
  if (w.len == 5) {
    // One digit can only be 0 to 9, so 0 is the only number to refuse before it is used as a slot.
    const int idx = w.char_[4] - '0';
    if (idx == 0) return refuse();
    var_father[idx - 1] = kw[3];
  } else if (w.len == 6 && w.char_[5] >= '0' && w.char_[5] <= '9') {
    // "$VAR12" gives 10 * 1 + 2 = 12 and goes to slot 11; "$VAR00" and "$VAR31" are refused, which
    // keeps the slot between 0 and 29.
    const int idx = 10 * (w.char_[4] - '0') + (w.char_[5] - '0');
    if (idx < 1 || idx > 30) return refuse();
    var_father[idx - 1] = kw[3];
  }
  bm_line(" READln ").word(kw[1]).word(kw[2]).word(kw[3]).show();
}

namespace {

void do_handler(INTEGER16* nkeyword, tm_string_record_t* kw) {
  // The upper limit leaves room for DO itself, a file name and 30 arguments, as many as start-up
  // takes from the program's own command line.
  if (*nkeyword < 2 || *nkeyword > 32) {
    echo("# DO ", *nkeyword, kw, 1);
    tm_interp_show(bm_nb_par_invalid);
    return;
  }
  tm_interp_do_cmd(nkeyword, kw);
}

// ---- Cursor and page-window steps ----

void cursor_step(INTEGER32 dx, INTEGER32 dy) {
  // Only the EDIT and CONTEXT pages have a cursor to step; on another page the command does
  // nothing.
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  // The old position is snapped before the step is added, so the step starts from the snapped
  // point. The result is not snapped again.
  tm_pointreal_t p = bm_snap(tm_vext.obj_pos);
  p.x += dx;
  p.y += dy;
  // Stored before the display test, so the position moves even when there is no window to show it
  // in.
  tm_vext.obj_pos = p;
  if (!tm_vext.init_done || tm_vext.dpy == nullptr) return;
  // The conversion fills pixel_pos, which the next call uses to place the pointer, so the two must
  // stay in this order.
  tm_darea_pt_real_to_pixel(&p, &tm_vext.pixel_pos, &bm_status);
  tm_cursor_set_position(tm_vext.pixel_pos, &bm_status);
}

void window_step(INTEGER32 dx, INTEGER32 dy) {
  // Besides limiting the command to the two pages, this test keeps numpage a valid index into
  // curdarea_bounds_part.
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_pan_window(&tm_vext.curdarea_bounds_part[tm_vext.numpage], &tm_vext.obj_pos, dx, dy);
  // This repaint goes through the update hooks, which draw without fitting the view to the symbol.
  // A fitting repaint, as the expose hooks do, would replace the window just panned.
  bm_repaint_current();
}

}  // namespace

// Each use defines one function without parameters around a fixed step. The number in the name
// times 5000 is the distance: 4st moves 20000, 5st 25000 and 80st 400000.
#define BM_STEP(NAME, FN, DX, DY) \
  void NAME() {                   \
    FN(DX, DY);                   \
  }
// Up is negative y for the cursor, but the window steps carry the opposite signs:
// bm_vptranslate_up_5st passes +25000 where bm_cursor_up_1st passes -5000. Keep the two sign
// conventions apart when adding a step.
BM_STEP(bm_cursor_up_1st, cursor_step, 0, -5000)
BM_STEP(bm_cursor_left_1st, cursor_step, -5000, 0)
BM_STEP(bm_cursor_down_1st, cursor_step, 0, 5000)
BM_STEP(bm_cursor_right_1st, cursor_step, 5000, 0)
BM_STEP(bm_cursor_up_4st, cursor_step, 0, -20000)
BM_STEP(bm_cursor_left_4st, cursor_step, -20000, 0)
BM_STEP(bm_cursor_down_4st, cursor_step, 0, 20000)
BM_STEP(bm_cursor_right_4st, cursor_step, 20000, 0)
BM_STEP(bm_vptranslate_up_5st, window_step, 0, 25000)
BM_STEP(bm_vptranslate_left_5st, window_step, 25000, 0)
BM_STEP(bm_vptranslate_down_5st, window_step, 0, -25000)
BM_STEP(bm_vptranslate_right_5st, window_step, -25000, 0)
BM_STEP(bm_vptranslate_up_20st, window_step, 0, 100000)
BM_STEP(bm_vptranslate_down_20st, window_step, 0, -100000)
BM_STEP(bm_vptranslate_right_20st, window_step, -100000, 0)
BM_STEP(bm_vptranslate_up_80st, window_step, 0, 400000)
BM_STEP(bm_vptranslate_left_80st, window_step, 400000, 0)
BM_STEP(bm_vptranslate_down_80st, window_step, 0, -400000)
BM_STEP(bm_vptranslate_right_80st, window_step, -400000, 0)
#undef BM_STEP

void bm_vptranslate_left_20st() {
  // Written out by hand because it also prints its name, which the macro has no place for. The
  // distance follows the same rule, 20 * 5000 = 100000.
  printf(" bm_vptranslate_left_20st :  ");
  window_step(100000, 0);
}

namespace {

// The table's handlers take a word count and the words, which the steps do not need, so each
// wrapper drops them.
#define BM_STEP_HANDLER(NAME)                      \
  void NAME##_h(INTEGER16*, tm_string_record_t*) { \
    NAME();                                        \
  }
BM_STEP_HANDLER(bm_cursor_up_1st)
BM_STEP_HANDLER(bm_cursor_left_1st)
BM_STEP_HANDLER(bm_cursor_down_1st)
BM_STEP_HANDLER(bm_cursor_right_1st)
BM_STEP_HANDLER(bm_cursor_up_4st)
BM_STEP_HANDLER(bm_cursor_left_4st)
BM_STEP_HANDLER(bm_cursor_down_4st)
BM_STEP_HANDLER(bm_cursor_right_4st)
BM_STEP_HANDLER(bm_vptranslate_up_5st)
BM_STEP_HANDLER(bm_vptranslate_left_5st)
BM_STEP_HANDLER(bm_vptranslate_down_5st)
BM_STEP_HANDLER(bm_vptranslate_right_5st)
BM_STEP_HANDLER(bm_vptranslate_up_20st)
BM_STEP_HANDLER(bm_vptranslate_left_20st)
BM_STEP_HANDLER(bm_vptranslate_down_20st)
BM_STEP_HANDLER(bm_vptranslate_right_20st)
BM_STEP_HANDLER(bm_vptranslate_up_80st)
BM_STEP_HANDLER(bm_vptranslate_left_80st)
BM_STEP_HANDLER(bm_vptranslate_down_80st)
BM_STEP_HANDLER(bm_vptranslate_right_80st)
#undef BM_STEP_HANDLER

// The table: the symbol editor's list, then the entries of this flavour
// alone.
const tm_command_t commands[] = {
    BM_COMMANDS(BM_COMMAND_ENTRY, BM_COMMAND_ENTRY, BM_COMMAND_ENTRY)
    // This flavour's own texts of ASSIgn, DO and READln.
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, bm_assign_cmd, "ASSIgn", 1},
    {"DO", 2, nullptr, nullptr, nullptr, do_handler, nullptr, "DO", 1},
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, readln_handler, "READln", 1},
    // $: cursor and page-window steps
    {"$CU1", 4, nullptr, nullptr, nullptr, bm_cursor_up_1st_h, nullptr, "$CU1", 1},
    {"$CL1", 4, nullptr, nullptr, nullptr, bm_cursor_left_1st_h, nullptr, "$CL1", 1},
    {"$CD1", 4, nullptr, nullptr, nullptr, bm_cursor_down_1st_h, nullptr, "$CD1", 1},
    {"$CR1", 4, nullptr, nullptr, nullptr, bm_cursor_right_1st_h, nullptr, "$CR1", 1},
    {"$CU4", 4, nullptr, nullptr, nullptr, bm_cursor_up_4st_h, nullptr, "$CU4", 1},
    {"$CL4", 4, nullptr, nullptr, nullptr, bm_cursor_left_4st_h, nullptr, "$CL4", 1},
    {"$CD4", 4, nullptr, nullptr, nullptr, bm_cursor_down_4st_h, nullptr, "$CD4", 1},
    {"$CR4", 4, nullptr, nullptr, nullptr, bm_cursor_right_4st_h, nullptr, "$CR4", 1},
    {"$VPTU5", 6, nullptr, nullptr, nullptr, bm_vptranslate_up_5st_h, nullptr, "$VPTU5", 1},
    {"$VPTL5", 6, nullptr, nullptr, nullptr, bm_vptranslate_left_5st_h, nullptr, "$VPTL5", 1},
    {"$VPTD5", 6, nullptr, nullptr, nullptr, bm_vptranslate_down_5st_h, nullptr, "$VPTD5", 1},
    {"$VPTR5", 6, nullptr, nullptr, nullptr, bm_vptranslate_right_5st_h, nullptr, "$VPTR5", 1},
    {"$VPTU2", 7, nullptr, nullptr, nullptr, bm_vptranslate_up_20st_h, nullptr, "$VPTU2", 1},
    {"$VPTL2", 7, nullptr, nullptr, nullptr, bm_vptranslate_left_20st_h, nullptr, "$VPTL2", 1},
    {"$VPTD2", 7, nullptr, nullptr, nullptr, bm_vptranslate_down_20st_h, nullptr, "$VPTD2", 1},
    {"$VPTR2", 7, nullptr, nullptr, nullptr, bm_vptranslate_right_20st_h, nullptr, "$VPTR2", 1},
    {"$VPTU8", 7, nullptr, nullptr, nullptr, bm_vptranslate_up_80st_h, nullptr, "$VPTU8", 1},
    {"$VPTL8", 7, nullptr, nullptr, nullptr, bm_vptranslate_left_80st_h, nullptr, "$VPTL8", 1},
    {"$VPTD8", 7, nullptr, nullptr, nullptr, bm_vptranslate_down_80st_h, nullptr, "$VPTD8", 1},
    {"$VPTR8", 7, nullptr, nullptr, nullptr, bm_vptranslate_right_80st_h, nullptr, "$VPTR8", 1},
};

// ---- Hooks ----

void after_command() {
  // Runs after a command to copy the page's pixmap to the drawing area, so that what the command
  // drew off screen becomes visible.
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  if (!tm_vext.init_done || tm_vext.dpy == nullptr || tm_vext.curdrawarea == nullptr) return;
  // The pixmap pointer is tested before it is dereferenced below, and the widget must be realized
  // because it has no X window until then.
  if (tm_vext.curdrareapixmap == nullptr || !XtIsRealized(tm_vext.curdrawarea)) return;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  tm_darea_copy_page(tm_vext.curdrawarea, *tm_vext.curdrareapixmap, static_cast<unsigned>(b.xmax),
                     static_cast<unsigned>(b.ymax), true);
}

// Each line on the standard output, as it is given (at most 199 of its
// characters).
void trace_line(const tm_string_record_t* line) {
  // A negative precision would count as none given, and printf would then read up to a terminator,
  // so a negative length prints no characters. The number shown is the real length: a line of 250
  // prints 250 and its first 199 characters. A null line prints 0 and an empty text.
  printf(" bm_process_command :  loc_str_cmd(%d)='%.*s' \n", line != nullptr ? line->len : 0,
         line != nullptr ? (line->len < 0 ? 0 : std::min(line->len, 199)) : 0,
         line != nullptr ? line->char_ : "");
}

// Built once, from the shared program and the table above. The two hooks of this file are set
// after tm_motif_interp_hooks, so they stand whatever that call puts in. The address of this
// object also serves as its identity in the registration tests below.
const tm_interp_program_t brim_program = [] {
  tm_interp_program_t p =
      bm_interp_program(commands, static_cast<int>(sizeof commands / sizeof commands[0]));
  p.msg_unknown = msg_unknown;
  tm_motif_interp_hooks(&p);
  p.after_command = after_command;
  p.trace_line = trace_line;
  return p;
}();

// ---- "?" completion ----

void complete_base(tm_string_record_t* line) {
  // Like the other completions, it replaces the whole line with a full command that carries the
  // present value, ready to be changed and run.
  tm_pointreal_t b;
  tm_inq_base_point(&b);
  bm_line l(" basepoint edit ");
  l.real(b.x).real(b.y);
  *line = l.r;
}

void complete_grid_step(tm_string_record_t* line) {
  INTEGER32 step = 0;
  // The step is read from the file of the current page, so EDIT and CONTEXT can give different
  // answers.
  tm_inq_grid_step(bm_page_file(0), &step, &bm_status);
  bm_line l(" grid step ");
  l.real(step);
  *line = l.r;
}

void complete_grid(tm_string_record_t* line) {
  bool on = false;
  tm_inq_grid_state(bm_page_file(0), &on, &bm_status);
  bm_line l(on ? " grid on " : " grid off ");
  *line = l.r;
}

void complete_owner(tm_string_record_t* line) {
  // Only 2 and 3 are told apart; each other value is shown as body.
  const char* t = bm_pext.owner_prop == 2   ? " owner pin  "
                  : bm_pext.owner_prop == 3 ? " owner frame  "
                                            : " owner body  ";
  *line = bm_line(t).r;
}

void complete_smash(tm_string_record_t* line) {
  *line = bm_line(bm_pext.smash_done ? " smash on " : " smash off ").r;
}

void complete_page(tm_string_record_t* line) {
  bm_line l(" template page ");
  l.point(bm_page_dim(bm_page_file(0)));
  *line = l.r;
}

// Each rule pairs the beginning of a command, and where needed of its second word, with the
// function that writes the line. GRI followed by ST gives the step, GRI as the only word the on or
// off state.
const tm_expand_rule_t expand_rules[] = {
    {"BASE", nullptr, complete_base}, {"GRI", "ST", complete_grid_step},
    {"GRI", "", complete_grid},       {"OWN", nullptr, complete_owner},
    {"SMA", nullptr, complete_smash}, {"TEMP", "PA", complete_page},
};

}  // namespace

void bm_process_command(tm_string_record_t* loc_str_cmd, bm_array_param_t arg_father,
                        bm_array_param_t var_father) {
  // Registers this program unless it is already the current one. The three entry points below make
  // the same test, so whichever is called first sets up the interpreter.
  if (tm_interp_program() != &brim_program) tm_interp_register(&brim_program);
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

void bm_expand_cmd(tm_string_record_t* loc_str_cmd) {
  if (tm_interp_program() != &brim_program) tm_interp_register(&brim_program);
  // The "?" that asks for completion is a word of its own when a separator
  // stands before it: alone it completes nothing, and after GRI it keeps GRI
  // from being the only word (which GRId's state needs).
  {
    tm_array_keyword_t all;
    INTEGER16 n_all = 0;
    tm_interp_split_words(loc_str_cmd, &n_all, all);
    // With no words at all this refers to entry 0 only to have something to refer to; the test of
    // n_all below comes first and keeps it from being read.
    const tm_string_record_t& last = all[n_all > 0 ? n_all - 1 : 0];
    // "?" and "GRI ?" are refused here. "GRI?" is a single word and "GRI ST ?" has three, so both
    // go on to the rules.
    if (n_all >= 1 && last.len == 1 && last.char_[0] == '?' &&
        (n_all == 1 || (n_all == 2 && tm_const_equal_string("GRI", &all[0])))) {
      tm_interp_show("#  !! unknown command or not implemented for expand  ?? ");
      // The length is held at zero or more because a negative one would become a huge size in the
      // string constructor.
      const std::string shown =
          "# cmd :  \"" + std::string(loc_str_cmd->char_, std::max(loc_str_cmd->len, 0)) + "\"";
      tm_string_record_t line;
      tm_copy_const(shown.c_str(), &line);
      tm_display_list(&line);
      return;
    }
  }
  // ORIgin needs its own handling: no completion without an edit component.
  tm_string_record_t body = *loc_str_cmd;
  // Drops the last character, the "?", so that "ORIG?" splits into the plain word. This is done on
  // a copy, since tm_interp_expand further down still needs the line with its "?".
  if (body.len > 0) --body.len;
  tm_array_keyword_t words;
  INTEGER16 n = 0;
  tm_interp_split_words(&body, &n, words);
  // A completion function in the rules returns nothing and so cannot refuse. ORIgin has to be able
  // to, hence it is decided before the rules are tried.
  if (n >= 1 && tm_const_equal_string("ORIG", &words[0])) {
    if (!bm_edit_comp_valid(false)) {
      tm_interp_show("# origin :   error origin not found  ?? ");
      return;
    }
    tm_pointreal_t o;
    bm_inq_comp_origin(bm_page_file(0), tm_vext.edit_comp_id, &o, &bm_status);
    bm_line l(" origin ");
    l.real(o.x).real(o.y);
    *loc_str_cmd = l.r;
    // The caller's line, the stored command line and the display all receive the same text, so the
    // next edit starts from what is shown.
    tm_iext.str_cmd = l.r;
    tm_display_cmd(&l.r);
    return;
  }
  tm_interp_expand(loc_str_cmd, expand_rules,
                   static_cast<int>(sizeof expand_rules / sizeof expand_rules[0]),
                   "#  !! unknown command or not implemented for expand  ?? ");
}

void bm_exec_cmd(const char* loc_str_cmd) {
  if (tm_interp_program() != &brim_program) tm_interp_register(&brim_program);
  char text[tm_interp_exec_max_text + 2];
  // A null pointer is run as an empty text. The buffer holds one character more than the limit,
  // besides the terminator, so an overlong text is cut but still arrives longer than
  // tm_interp_exec_max_text instead of passing as one that fits.
  snprintf(text, sizeof text, "%s", loc_str_cmd != nullptr ? loc_str_cmd : "");
  tm_interp_exec_cmd(text);
}
