// Command files and values: DO, ASSIgn, READln, COMmand, DOBin and
// DODIRectbin.
#include <sys/stat.h>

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
    ++tm_vext.num_errors;
    tm_debug("!!! %s Entry not found : \"%.*s\"\n", verb, keyword[1].len, keyword[1].char_);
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

bool tm_interp_read_line(FILE* f, tm_string_record_t* line, bool* cut, bool* failed) {
  line->len = 0;
  line->char_[0] = '\0';
  *cut = false;
  *failed = false;
  int c = getc(f);
  if (c == EOF) {
    *failed = ferror(f) != 0;
    return false;
  }
  // A NUL is a control character like any other: a blank, so that the words
  // after it are never dropped and the line run cut into another command.
  while (c != EOF && c != '\n') {
    if (line->len < 198)
      line->char_[line->len++] = (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ';
    else
      *cut = true;
    c = getc(f);
  }
  if (c == EOF && ferror(f)) *failed = true;
  line->char_[line->len] = '\0';
  return true;
}

bool tm_interp_read_piece(FILE* f, tm_string_record_t* line, bool* failed) {
  line->len = 0;
  line->char_[0] = '\0';
  *failed = false;
  int c = getc(f);
  if (c == EOF) {
    *failed = ferror(f) != 0;
    return false;
  }
  int taken = 0;
  while (c != EOF && c != '\n') {
    line->char_[line->len++] = (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ';
    if (++taken == 198) break;
    c = getc(f);
  }
  if (c == EOF && ferror(f)) *failed = true;
  line->char_[line->len] = '\0';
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
    ++tm_vext.num_errors;
    tm_interp_echo("# DO ", *nkeyword, keyword, 1);
    tm_interp_show_quoted("# !!! Error : too many level of DO FILE : ", name.char_, name.len);
    return;
  }
  const int level = tm_iext.do_ind;
  FILE* f = nullptr;
  bool ok = false;
  if (name.len > 0) tm_popen_file(&name, 'r', true, &f, &ok);
  // A directory opens but holds no command file: it is not taken for an
  // empty one.
  struct stat sb;
  if (ok && f != nullptr && fstat(fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    fclose(f);
    f = nullptr;
    ok = false;
  }
  if (!ok || f == nullptr) {
    --tm_iext.do_ind;
    ++tm_vext.num_errors;
    tm_interp_echo("# DO ", *nkeyword, keyword, 1);
    tm_interp_show_quoted("# !!! Error : file not found : ", name.char_, name.len);
    return;
  }
  tm_iext.commandfile[level] = f;
  tm_interp_echo("# DO ", *nkeyword, keyword, 1);
  for (;;) {
    if (interrupted() || tm_interp_ended()) break;
    const int c = getc(f);
    if (c == EOF) break;
    ungetc(c, f);
    tm_string_record_t line;
    bool cut = false;
    bool failed = false;
    if (!tm_interp_read_line(f, &line, &cut, &failed)) break;
    // A line longer than a command record is not run cut: its words would
    // name something else (a file, a signal) than the ones written.
    if (cut) {
      tm_debug(" DO : line longer than 198 characters : \"%.*s\"\n", line.len, line.char_);
      ++tm_vext.num_errors;
      tm_interp_show("# !! Error : command file line longer than 198 characters, not run ");
      tm_interp_show_quoted("# !! ", line.char_, line.len);
    } else {
      tm_interp_process_command(&line, args, vars);
    }
    if (failed) break;
  }
  if (ferror(f) != 0) {
    // The rest of the file could not be read: not taken for its end.
    ++tm_vext.num_errors;
    tm_interp_show_quoted("# !!! Error : file not read to its end : ", name.char_, name.len);
  }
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
