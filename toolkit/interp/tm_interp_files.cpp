// Command files and values: DO, ASSIgn, READln, COMmand, DOBin and
// DODIRectbin.

#include <cstring>

#include "tm_interp.h"

namespace {

void append(tm_string_record_t* out, const char* src, int n) {
  int room = tm_string_max_len - out->len;
  if (n > room) n = room;
  if (n <= 0) return;
  memmove(out->char_ + out->len, src, static_cast<size_t>(n));
  out->len += n;
  out->char_[out->len] = '\0';
}

bool interrupted() {
  const tm_interp_program_t* p = tm_interp_program();
  return p != nullptr && p->interrupt_pending != nullptr && p->interrupt_pending();
}

// "$VAR" and one or two digits (exactly 5 or 6 characters) naming 1..30;
// 0 otherwise.
int var_number(const tm_string_record_t* w) {
  if (w->len != 5 && w->len != 6) return 0;
  const char* s = w->char_;
  if (s[0] != '$' || tm_upper_case(s[1]) != 'V' || tm_upper_case(s[2]) != 'A' ||
      tm_upper_case(s[3]) != 'R')
    return 0;
  int n = 0;
  for (int i = 4; i < w->len; ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    n = 10 * n + (s[i] - '0');
  }
  return (n >= 1 && n <= tm_interp_max_params) ? n : 0;
}

}  // namespace

bool tm_interp_var_other_form(const tm_string_record_t* w) {
  const char* s = w->char_;
  if (w->len < 5 || s[0] != '$' || tm_upper_case(s[1]) != 'V' || tm_upper_case(s[2]) != 'A' ||
      tm_upper_case(s[3]) != 'R' || s[4] < '0' || s[4] > '9')
    return false;
  return w->len > 6 || (w->len == 6 && (s[5] < '0' || s[5] > '9'));
}

namespace {

void dobin(const char* verb, bool prefixed, INTEGER16* nkeyword, tm_string_record_t* keyword) {
  char head[40];
  snprintf(head, sizeof head, "# %s ", verb);
  if (*nkeyword < 2) {
    tm_interp_echo(head, *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_array_param_t args;
  tm_interp_empty_params(args);
  INTEGER16 nbarg = static_cast<INTEGER16>(*nkeyword - 2);
  // Entry 1 a blank and word 3; every later entry its word written twice.
  for (int k = 0; k < nbarg; ++k) {
    const tm_string_record_t& w = keyword[k + 2];
    args[k].len = 0;
    args[k].char_[0] = '\0';
    if (k == 0) {
      append(&args[k], " ", 1);
      append(&args[k], w.char_, w.len);
    } else {
      append(&args[k], w.char_, w.len);
      append(&args[k], w.char_, w.len);
    }
  }
  const tm_interp_program_t* prog = tm_interp_program();
  char name[tm_string_capacity + 16];
  snprintf(name, sizeof name, "%s%.*s", prefixed && prog != nullptr ? prog->proc_prefix : "",
           keyword[1].len, keyword[1].char_);
  tm_string_record_t self;
  tm_get_arg(1, &self, status);
  const uintptr_t entry = xm_get_extid_offset(self.char_, name);
  if (entry == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! %s Entry not found : \"%.*s\"%s\n", verb, keyword[1].len, keyword[1].char_,
             prog != nullptr && prog->proc_not_found_blank ? " " : "");
    tm_interp_echo(head, *nkeyword, keyword, 1);
    tm_interp_show_quoted("# !!! Error : Procedure Entry not found : ", keyword[1].char_,
                          keyword[1].len);
    return;
  }
  tm_interp_echo(head, *nkeyword, keyword, 1);
  xprocargexe(entry, &nbarg, args);
  char end[48];
  snprintf(end, sizeof end, "# End of %s ", verb);
  tm_interp_show(end);
}

}  // namespace

namespace {

// One byte of a line as the line keeps it: a tab (and a carriage return
// before the line end) is a blank, bytes of 128 and more stay as they are
// (a UTF-8 name is used whole); any other control character is kept as a
// blank too, its position noted so that the line is refused, never run
// with a name changed into another.
char take_byte(int c, int at, int* control) {
  if (c == '\t' || c == '\r') return ' ';
  if (c < 32 || c == 127) {
    if (*control == 0) *control = at;
    return ' ';
  }
  return static_cast<char>(c);
}

}  // namespace

bool tm_interp_read_line(FILE* f, tm_string_record_t* line, bool* cut, bool* failed, int* control) {
  line->len = 0;
  line->char_[0] = '\0';
  *cut = false;
  *failed = false;
  *control = 0;
  int c = getc(f);
  if (c == EOF) {
    *failed = ferror(f) != 0;
    return false;
  }
  int at = 0;
  int cr_at = 0;  // a carriage return, taken as such only before the line end
  while (c != EOF && c != '\n') {
    ++at;
    if (cr_at != 0 && *control == 0) *control = cr_at;
    cr_at = c == '\r' ? at : 0;
    if (line->len < 198)
      line->char_[line->len++] = take_byte(c, at, control);
    else
      *cut = true;
    c = getc(f);
  }
  if (c == EOF && ferror(f)) *failed = true;
  line->char_[line->len] = '\0';
  return true;
}

bool tm_interp_read_whole_line(FILE* f, std::string* line, bool* failed, int* control) {
  line->clear();
  *failed = false;
  *control = 0;
  int c = getc(f);
  if (c == EOF) {
    *failed = ferror(f) != 0;
    return false;
  }
  int at = 0;
  int cr_at = 0;
  while (c != EOF && c != '\n') {
    ++at;
    if (cr_at != 0 && *control == 0) *control = cr_at;
    cr_at = c == '\r' ? at : 0;
    // Past 64 KiB the rest is read and dropped: such a line is refused.
    if (line->size() < 65536) line->push_back(take_byte(c, at, control));
    c = getc(f);
  }
  if (at > 65536 && *control == 0) *control = -1;
  if (c == EOF && ferror(f)) *failed = true;
  return true;
}

size_t tm_interp_piece_length(std::string_view rest) {
  const size_t max = 198;
  if (rest.size() <= max) return rest.size();
  // A piece ends after a ";": a command is never cut in two.
  for (size_t n = max; n > 0; --n)
    if (rest[n - 1] == ';') return n;
  return 0;
}

void tm_interp_refuse_control(const char* source, const tm_string_record_t* line, int at) {
  char head[120];
  if (at > 0)
    snprintf(head, sizeof head,
             "# !! Error : %s line holds a control character (byte %d), not run ", source, at);
  else
    snprintf(head, sizeof head, "# !! Error : %s line longer than 65536 characters, not run ",
             source);
  tm_debug(" %s : refused line : \"%.*s\"\n", source, line->len, line->char_);
  tm_count_add(&tm_vext.num_errors);
  tm_interp_show(head);
  tm_interp_show_quoted("# !! ", line->char_, line->len);
}

bool tm_interp_take_typed(const char* text, size_t max, tm_string_record_t* line) {
  line->len = 0;
  line->char_[0] = '\0';
  if (text == nullptr) return true;
  const size_t n = strlen(text);
  int control = 0;
  const size_t kept = n < max ? n : max;
  for (size_t i = 0; i < kept; ++i)
    line->char_[i] =
        take_byte(static_cast<unsigned char>(text[i]), static_cast<int>(i) + 1, &control);
  line->len = static_cast<INTEGER32>(kept);
  line->char_[kept] = '\0';
  if (n > max) {
    // Not run cut: a name at its end would be another name.
    char head[96];
    snprintf(head, sizeof head, "# !! Error : typed line longer than %zu characters, not run ",
             max);
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show(head);
    tm_interp_show_quoted("# !! ", line->char_, line->len);
    return false;
  }
  if (control != 0) {
    tm_interp_refuse_control("typed", line, control);
    return false;
  }
  return true;
}

bool tm_interp_run_text(std::string_view text,
                        void (*process)(tm_string_record_t* line, tm_string_record_t* args,
                                        tm_string_record_t* vars),
                        tm_string_record_t* args, tm_string_record_t* vars) {
  tm_string_record_t line = {};
  if (text.size() > static_cast<size_t>(tm_string_max_len)) {
    // Not run cut: a name at its end would be another name.
    tm_debug(" run_text : line longer than %d characters : \"%.*s\"\n", tm_string_max_len,
             static_cast<int>(text.size()), text.data());
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show("# !! Error : command line longer than 199 characters, not run ");
    tm_interp_show_quoted("# !! ", text.data(), static_cast<int>(text.size()));
    return false;
  }
  int control = 0;
  for (size_t i = 0; i < text.size(); ++i)
    line.char_[i] =
        take_byte(static_cast<unsigned char>(text[i]), static_cast<int>(i) + 1, &control);
  line.len = static_cast<INTEGER32>(text.size());
  if (control != 0) {
    tm_interp_refuse_control("command", &line, control);
    return false;
  }
  process(&line, args, vars);
  return true;
}

void tm_interp_do_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  tm_array_param_t args;
  tm_array_param_t vars;
  tm_interp_empty_params(args);
  tm_interp_empty_params(vars);
  for (int i = 2; i < *nkeyword && i - 2 < tm_interp_max_params; ++i) args[i - 2] = keyword[i];

  tm_string_record_t name = {};
  if (*nkeyword >= 2) name = keyword[1];

  if (tm_iext.do_ind < 0) tm_iext.do_ind = 0;
  ++tm_iext.do_ind;
  if (tm_iext.do_ind > tm_interp_max_do_level) {
    --tm_iext.do_ind;
    tm_count_add(&tm_vext.num_errors);
    tm_interp_echo("# DO ", *nkeyword, keyword, 1);
    tm_interp_show_quoted("# !!! Error : too many level of DO FILE : ", name.char_, name.len);
    return;
  }
  const int level = tm_iext.do_ind;
  FILE* f = nullptr;
  bool ok = false;
  // A directory, a pipe or a device is no command file: refused, never
  // waited on nor read for ever.
  if (name.len > 0) tm_popen_file(&name, 'r', true, &f, &ok);
  if (!ok || f == nullptr) {
    --tm_iext.do_ind;
    tm_count_add(&tm_vext.num_errors);
    tm_interp_echo("# DO ", *nkeyword, keyword, 1);
    tm_interp_show_quoted("# !!! Error : file not found : ", name.char_, name.len);
    // Refused whole, never cut: say why.
    if (name.len > tm_max_path_len) {
      char why[96];
      snprintf(why, sizeof why, "# !!! the name is longer than the %d characters a path may hold ",
               tm_max_path_len);
      tm_interp_show(why);
    } else if (name.len > 0) {
      tm_interp_show_not_read("# !!! Error : ", name.char_, name.len, tm_popen_error());
    }
    return;
  }
  tm_iext.commandfile[level] = f;
  // A command refused on the way (for want of memory) ends the file's run
  // here: the file is closed and its level given back.
  struct unwind_guard {
    FILE* f;
    int level;
    bool armed = true;
    ~unwind_guard() {
      if (!armed) return;
      fclose(f);
      tm_iext.commandfile[level] = nullptr;
      tm_iext.do_ind = static_cast<INTEGER16>(level - 1);
    }
  } unwind{f, level};
  tm_interp_echo("# DO ", *nkeyword, keyword, 1);
  {
    // The file's lines run one after another: their pages are drawn once,
    // when the program next waits.
    const tm_interp_lines_scope lines;
    for (;;) {
      if (interrupted() || tm_interp_ended()) break;
      const int c = getc(f);
      if (c == EOF) break;
      ungetc(c, f);
      tm_string_record_t line;
      bool cut = false;
      bool failed = false;
      int control = 0;
      if (!tm_interp_read_line(f, &line, &cut, &failed, &control)) break;
      // A line longer than a command record is not run cut: its words would
      // name something else (a file, a signal) than the ones written. A line
      // holding a control character is not run either: the character would
      // cut a name into two words.
      if (control != 0 && !cut) {
        tm_interp_refuse_control("command file", &line, control);
      } else if (cut) {
        tm_debug(" DO : line longer than 198 characters : \"%.*s\"\n", line.len, line.char_);
        tm_count_add(&tm_vext.num_errors);
        tm_interp_show("# !! Error : command file line longer than 198 characters, not run ");
        tm_interp_show_quoted("# !! ", line.char_, line.len);
      } else {
        tm_interp_process_command(&line, args, vars);
      }
      if (failed) break;
    }
  }
  if (ferror(f) != 0) {
    // The rest of the file could not be read: not taken for its end.
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show_quoted("# !!! Error : file not read to its end : ", name.char_, name.len);
  }
  unwind.armed = false;
  fclose(f);
  tm_iext.commandfile[level] = nullptr;
  tm_iext.do_ind = static_cast<INTEGER16>(level - 1);
  tm_interp_show("# End of DO ");
}

namespace {

// The debug lines of ASSIgn's word 2: a word that is no reference, or (in
// full) its length and, for six characters ending in a digit, the two-digit
// number.
void trace_assign(const tm_string_record_t& w, bool full) {
  const bool reference = w.len >= 5 && w.char_[0] == '$' && tm_upper_case(w.char_[1]) == 'V' &&
                         tm_upper_case(w.char_[2]) == 'A' && tm_upper_case(w.char_[3]) == 'R' &&
                         w.char_[4] >= '0' && w.char_[4] <= '9';
  if (!reference) {
    tm_debug(" PROCESS_COMMAND : ASSIGN 4 : \n");
    return;
  }
  if (!full) return;
  tm_debug(" PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : %d\n", w.len);
  if (w.len == 6 && w.char_[5] >= '0' && w.char_[5] <= '9')
    tm_debug(" PROCESS_COMMAND : ASSIGN 3 : n0_arg  : %d\n",
             10 * (w.char_[4] - '0') + (w.char_[5] - '0'));
}

}  // namespace

bool tm_interp_assign_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father) {
  if (*nkeyword != 2 && *nkeyword != 3) {
    tm_interp_echo("# ASSIgn ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return true;
  }
  const tm_interp_program_t* prog = tm_interp_program();
  if (prog != nullptr && (prog->assign_traced || prog->assign_refusal_traced))
    trace_assign(keyword[1], prog->assign_traced);
  if (prog != nullptr &&
      (prog->xlib_inline_forms || prog->loose_var_forms || prog->assign_traced) &&
      tm_interp_var_other_form(&keyword[1]))
    return true;
  const int n = var_number(&keyword[1]);
  if (n == 0) {
    tm_interp_echo("# ASSIgn ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
    return false;
  }
  if (*nkeyword == 2) {
    var_father[n - 1].len = 0;
    var_father[n - 1].char_[0] = ' ';
    var_father[n - 1].char_[1] = '\0';
  } else {
    var_father[n - 1] = keyword[2];
  }
  tm_interp_echo(" ASSIgn ", *nkeyword, keyword, 1);
  return true;
}

bool tm_interp_readln_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father) {
  if (*nkeyword != 3 && *nkeyword != 4) {
    tm_interp_echo("# READln ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return true;
  }
  const tm_string_record_t& w2 = keyword[1];
  if (w2.len < 4 || w2.char_[0] != '$' || tm_upper_case(w2.char_[1]) != 'V' ||
      tm_upper_case(w2.char_[2]) != 'A' || tm_upper_case(w2.char_[3]) != 'R') {
    tm_interp_echo("# READln ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
    return true;
  }
  if (*nkeyword == 3) {
    // The user answers looking at the pages as they stand.
    tm_interp_draw_owed();
    if (const tm_interp_program_t* p = tm_interp_program(); p != nullptr && p->sync != nullptr)
      p->sync();
    tm_string_record_t& s = tm_iext.str_cmd;
    s.len = 0;
    s.char_[0] = '\0';
    append(&s, " READln ", 8);
    for (int i = 1; i < 3; ++i) {
      append(&s, keyword[i].char_, keyword[i].len);
      append(&s, " ", 1);
    }
    tm_string_record_t shown = s;
    tm_display_cmd(&shown);
    return true;
  }
  // A "$VAR" word of another form is echoed as done and stores nothing,
  // where the program takes the loose forms or traces ASSIgn.
  const tm_interp_program_t* prog = tm_interp_program();
  const bool passes = prog != nullptr && (prog->loose_var_forms || prog->assign_traced) &&
                      tm_interp_var_other_form(&w2);
  const int n = passes ? 0 : var_number(&w2);
  if (n == 0 && !passes) {
    tm_interp_echo("# READln ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
    return true;
  }
  if (n > 0) var_father[n - 1] = keyword[3];
  tm_interp_echo(" READln ", *nkeyword, keyword, 1);
  return true;
}

void tm_interp_command_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2) {
    tm_interp_echo("# COMmand ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_interp_unquote(&keyword[1], &tm_iext.str_cmd);
  tm_interp_echo("# COMmand ", *nkeyword, keyword, 1);
  tm_string_record_t shown = tm_iext.str_cmd;
  tm_display_cmd(&shown);
}

void tm_interp_dobin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  dobin("DOBin", true, nkeyword, keyword);
}

void tm_interp_dodirbin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  dobin("DODIRectbin", false, nkeyword, keyword);
}

INTEGER16 tm_interp_file_args(INTEGER16 first, int max, tm_string_record_t* ext_arg,
                              STATUS_T* status) {
  INTEGER16 n = 0;
  for (int i = 0; i < max; ++i) {
    tm_string_record_t a = {};
    tm_get_arg(static_cast<INTEGER16>(first + i), &a, status);
    if (a.len <= 0) break;
    ext_arg[i] = a;
    ++n;
  }
  return n;
}
