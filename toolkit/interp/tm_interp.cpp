// The dispatcher: cleaning, journal, cutting into commands, $ARG and $VAR
// references, words and the table lookup; and the shared history lines.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "tm_interp.h"
#include "tm_input.h"
#include "tm_memory.h"

tm_interp_var_rec_t tm_iext = {};

const char* const nb_par_invalid = "# !! Error : parameter number invalid ? ";

namespace {

const tm_interp_program_t* registered = nullptr;

// Lines running one inside the other (command files, co-process output).
int line_depth = 0;

void flush_display() {
  if (registered != nullptr && registered->flush != nullptr) registered->flush();
}

// The outermost line, however it ends, leaves the display up to date.
struct line_scope {
  line_scope() { ++line_depth; }
  ~line_scope() {
    if (--line_depth == 0) flush_display();
  }
  line_scope(const line_scope&) = delete;
  line_scope& operator=(const line_scope&) = delete;
};

void set_busy(bool on) {
  if (registered != nullptr && registered->set_busy != nullptr)
    registered->set_busy(on);
  else
    tm_vext.cmd_executing = on;
}

// Appends raw characters, keeping at most 199.
void append(tm_string_record_t* out, const char* src, int n) {
  int room = tm_string_max_len - out->len;
  if (n > room) n = room;
  if (n <= 0) return;
  memmove(out->char_ + out->len, src, static_cast<size_t>(n));
  out->len += n;
  out->char_[out->len] = '\0';
}

void append(tm_string_record_t* out, const char* text) {
  append(out, text, static_cast<int>(strlen(text)));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool verb_may_start(char c) {
  if (c == 'J' || c == 'j') return false;
  return c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool word_matches(const char* letters, const tm_string_record_t* word) {
  return tm_const_equal_string(letters, word);
}

// Whether the command the tokenizer reads next from `pos` opens with a
// quote: one ";" at the position is skipped, then blanks (tm_rd_string_t).
bool opens_with_quote(const tm_string_record_t* line, INTEGER16 pos) {
  const int len = line->len;
  int p = pos;
  if (p < 1 || p > len || p > 200) return false;
  if (line->char_[p - 1] == ';' && p < len) ++p;
  while (p <= len && line->char_[p - 1] == ' ') ++p;
  if (p > len) return false;
  const char c = line->char_[p - 1];
  return (c == '\'' || c == '"') && p < len && p <= 199;
}

}  // namespace

void tm_interp_register(const tm_interp_program_t* program) {
  registered = program;
}

void tm_interp_flush() {
  flush_display();
}

const tm_interp_program_t* tm_interp_program() {
  return registered;
}

bool tm_interp_ended() {
  return tm_iext.end_flag && registered != nullptr && registered->end_flag_stops;
}

void tm_interp_empty_params(tm_string_record_t* table) {
  for (int i = 0; i < tm_interp_max_params; ++i) {
    table[i].len = 0;
    table[i].char_[0] = ' ';
    table[i].char_[1] = '\0';
  }
}

// ---------------------------------------------------------------------------
// History lines.

// These lines are built whole, whatever their length: a name or the words of
// a command beside a fixed text may pass a record's 199 characters, and the
// journal keeps them all (tm_display_text).

void tm_interp_show(const char* text) {
  tm_display_text(text, static_cast<INTEGER32>(strlen(text)));
}

void tm_interp_show_quoted(const char* head, const char* text, int len) {
  std::string line = head;
  line += '"';
  if (len > 0) line.append(text, static_cast<size_t>(len));
  line += "\" ";
  tm_display_text(line.data(), static_cast<INTEGER32>(line.size()));
}

void tm_interp_show_not_read(const char* head, const char* name, int len, int err) {
  if (err == 0 || err == ENOENT) return;
  std::string line = head;
  line += '"';
  if (len > 0) line.append(name, static_cast<size_t>(len));
  line += "\" : " + toolkit::input::why(err) + " ";
  tm_display_text(line.data(), static_cast<INTEGER32>(line.size()));
}

void tm_interp_echo(const char* head, INTEGER16 nkeyword, const tm_string_record_t* keyword,
                    int from) {
  std::string line = head;
  for (int i = from; i < nkeyword; ++i) {
    if (keyword[i].len > 0) line.append(keyword[i].char_, static_cast<size_t>(keyword[i].len));
    line += ' ';
  }
  tm_display_text(line.data(), static_cast<INTEGER32>(line.size()));
}

void tm_interp_refuse_count(const char* canonical, INTEGER16 nwords_in_canonical,
                            INTEGER16 nkeyword, const tm_string_record_t* keyword) {
  tm_string_record_t head = {};
  append(&head, "# ");
  append(&head, canonical);
  append(&head, " ");
  tm_interp_echo(head.char_, nkeyword, keyword, nwords_in_canonical);
  tm_interp_show(nb_par_invalid);
}

void tm_interp_unquote(const tm_string_record_t* word, tm_string_record_t* text) {
  *text = *word;
  int first = -1;
  for (int i = 0; i < word->len; ++i) {
    if (word->char_[i] == '\'' || word->char_[i] == '"') {
      first = i;
      break;
    }
  }
  if (first < 0) return;
  const char q = word->char_[first];
  int last = -1;
  for (int i = word->len - 1; i > first; --i) {
    if (word->char_[i] == q) {
      last = i;
      break;
    }
  }
  if (last < 0) return;
  text->len = 0;
  text->char_[0] = '\0';
  append(text, word->char_ + first + 1, last - first - 1);
  append(text, " ");
}

// ---------------------------------------------------------------------------
// The steps of the dispatcher.

bool tm_interp_next_command(const tm_string_record_t* line, INTEGER16* pos, tm_interp_split_t split,
                            tm_string_record_t* cmd) {
  cmd->len = 0;
  cmd->char_[0] = '\0';
  if (split == tm_split_opening_quote ||
      (split == tm_split_opening_or_single_quotes && opens_with_quote(line, *pos))) {
    // The toolkit's tokenizer with ";" alone as the separator.
    const tm_char_set_t semicolon = tm_char_set_of(";");
    tm_rd_string_t(line, &semicolon, cmd, pos);
    if (cmd->len == 0) return false;         // an empty command ends the line
    if (cmd->char_[0] == '#') return false;  // a comment ends the line
    return true;
  }
  if (split == tm_split_opening_or_single_quotes) {
    // As the tokenizer reads a command that opens with no quote (one ";" at
    // the position skipped, then blanks; the ";" that ends the command is
    // left for the next read), except that a single-quoted word keeps its
    // ";".
    const int len = line->len < tm_string_max_len ? line->len : tm_string_max_len;
    int p = *pos;
    if (p >= 1 && p < len && line->char_[p - 1] == ';') ++p;
    while (p <= len && line->char_[p - 1] == ' ') ++p;
    const int start = p;
    bool in_single = false;
    while (p <= len) {
      const char c = line->char_[p - 1];
      if (c == '\'') in_single = !in_single;
      if (c == ';' && !in_single) break;
      ++p;
    }
    if (p > start) append(cmd, line->char_ + start - 1, p - start);
    *pos = static_cast<INTEGER16>(p);
    if (cmd->len == 0) return false;         // an empty command ends the line
    if (cmd->char_[0] == '#') return false;  // a comment ends the line
    return true;
  }
  const int len = line->len < tm_string_max_len ? line->len : tm_string_max_len;
  int p = *pos;
  while (p <= len && (line->char_[p - 1] == ' ' || line->char_[p - 1] == '\t')) ++p;
  if (p > len) {
    *pos = static_cast<INTEGER16>(p);
    return false;
  }
  bool in_single = false;
  bool in_double = false;
  const int start = p;
  while (p <= len) {
    const char c = line->char_[p - 1];
    if (c == '\'' && !in_double) in_single = !in_single;
    if (c == '"' && split == tm_split_both_quotes && !in_single) in_double = !in_double;
    if (c == ';' && !in_single && !in_double) break;
    ++p;
  }
  append(cmd, line->char_ + start - 1, p - start);
  if (p <= len) ++p;  // the ";" is consumed
  *pos = static_cast<INTEGER16>(p);
  if (cmd->len == 0) return false;         // an empty command ends the line
  if (cmd->char_[0] == '#') return false;  // a comment ends the line
  return true;
}

bool tm_interp_substitute(tm_string_record_t* cmd, const char* letters,
                          const tm_string_record_t* table, bool limit_grows,
                          const char* msg_error_on, const char* msg_invalid) {
  int limit = cmd->len - 4;
  for (int p = 1; p <= limit; ++p) {
    const int cur = cmd->len;
    if (p + 4 > cur) break;  // "$", three letters and a digit no longer fit
    char* s = cmd->char_;
    if (s[p - 1] != '$' || tm_upper_case(s[p]) != letters[0] ||
        tm_upper_case(s[p + 1]) != letters[1] || tm_upper_case(s[p + 2]) != letters[2] ||
        !is_digit(s[p + 3]))
      continue;
    int n = s[p + 3] - '0';
    int ref_len = 5;
    if (p < cur - 4 && is_digit(s[p + 4])) {
      n = 10 * n + (s[p + 4] - '0');
      ref_len = 6;
    }
    if (n < 1 || n > tm_interp_max_params) {
      tm_interp_show_quoted(msg_error_on, cmd->char_, cmd->len);
      tm_interp_show(msg_invalid);
      return false;
    }
    const tm_string_record_t& v = table[n - 1];
    const int vlen = (v.len > 0 && v.len <= tm_string_max_len) ? v.len : 0;
    char rest[tm_string_capacity];
    const int tail = cur - (p - 1 + ref_len);
    if (p - 1 + vlen + tail > tm_string_max_len) {
      // Not run cut: a name at the end of the command would be another name.
      tm_debug(" substitution : command longer than %d characters : \"%.*s\"\n", tm_string_max_len,
               cur, s);
      tm_count_add(&tm_vext.num_errors);
      tm_interp_show(
          "# !! Error : command longer than 199 characters once its references are "
          "replaced, not run ");
      // The command as it would have been, as far as a history line shows.
      const std::string whole = std::string(s, static_cast<size_t>(p - 1)) +
                                std::string(v.char_, static_cast<size_t>(vlen)) +
                                std::string(s + p - 1 + ref_len, static_cast<size_t>(tail));
      tm_interp_show_quoted("# !! ", whole.data(), static_cast<int>(whole.size()));
      cmd->len = 0;
      cmd->char_[0] = '\0';
      return false;
    }
    memcpy(rest, s + p - 1 + ref_len, static_cast<size_t>(tail));
    cmd->len = p - 1;
    append(cmd, v.char_, vlen);
    append(cmd, rest, tail);
    if (limit_grows) limit += vlen - ref_len;
  }
  return true;
}

void tm_interp_split_words(const tm_string_record_t* cmd, INTEGER16* nkeyword,
                           tm_string_record_t* keyword) {
  for (int i = 0; i < tm_interp_max_words; ++i) {
    keyword[i].len = 0;
    keyword[i].char_[0] = '\0';
  }
  const tm_char_set_t sep = tm_char_set_of(" ,");
  INTEGER16 pos = 1;
  int n = 0;
  while (pos <= cmd->len && pos <= tm_string_max_len && n < tm_interp_max_words) {
    const INTEGER16 before = pos;
    tm_rd_string_t(cmd, &sep, &keyword[n], &pos);
    if (pos == before && keyword[n].len == 0) break;  // a separator at the very end
    ++n;
    if (n == 1 && keyword[0].len > 0 && keyword[0].char_[0] == '#') break;
  }
  if (n > 0 && keyword[n - 1].len == 0) --n;
  *nkeyword = static_cast<INTEGER16>(n);
}

const tm_command_t* tm_interp_find_command(const tm_interp_program_t* program, INTEGER16 nkeyword,
                                           const tm_string_record_t* keyword) {
  if (nkeyword < 1) return nullptr;
  for (int i = 0; i < program->ncommands; ++i) {
    const tm_command_t& c = program->commands[i];
    if (!word_matches(c.w1, &keyword[0])) continue;
    if (c.w1_exact > 0 && keyword[0].len != c.w1_exact) continue;
    if (c.w2 != nullptr && (nkeyword < 2 || !word_matches(c.w2, &keyword[1]))) continue;
    if (c.w3 != nullptr && (nkeyword < 3 || !word_matches(c.w3, &keyword[2]))) continue;
    if (c.test != nullptr && !c.test(nkeyword, keyword)) continue;
    return &c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The dispatcher.

namespace {

// The words the next line runs as, when given (the start-up command file).
struct given_words_t {
  INTEGER16 count = 0;
  tm_array_keyword_t words;
} given;

void run_handler(const tm_command_t* c, INTEGER16* nkeyword, tm_string_record_t* keyword,
                 tm_string_record_t* var_father, bool* go_on) {
  if (c->var_handler != nullptr) {
    *go_on = c->var_handler(nkeyword, keyword, var_father);
  } else if (c->handler != nullptr) {
    c->handler(nkeyword, keyword);
  } else {
    tm_string_record_t head = {};
    append(&head, "# ");
    append(&head, c->canonical);
    append(&head, " ");
    tm_interp_echo(head.char_, *nkeyword, keyword, c->nkeywords);
    tm_interp_show("# !! Error : command not available ? ");
  }
}

// What the database and the toolkit held when a command began: a command
// refused on the way is taken back to it.
struct command_start {
  tm_undo_mark_t undo = tm_undo_inq_mark();
  tm_pointreal_t base_point = tm_vext.base_point;
  INTEGER32 cur_file = tm_vext.cur_file;
  tm_open_objects_t open = [] {
    tm_open_objects_t o;
    tm_object_inq_open(&o);
    return o;
  }();
};

// The refusal of the command `name` that passed a fixed capacity or found no
// memory (`why`) on the way: every change it logged is taken back (the
// program puts its own state and pages in line through its hooks), what it
// had open is closed, and two lines tell it; one error more.
void refuse_on_the_way(const char* name, const command_start& start, const char* why,
                       const char* advice) {
  const tm_interp_program_t* prog = registered;
  const int taken =
      tm_undo_take_back(start.undo, prog != nullptr ? prog->step_taken_back : nullptr);
  tm_object_close_since(start.open);
  tm_vext.cur_file = start.cur_file;
  tm_vext.base_point = start.base_point;
  tm_debug(" COMMAND REFUSED : %s : %s : %d changes taken back\n", name, why, taken);
  if (prog != nullptr && prog->taken_back != nullptr) prog->taken_back();
  tm_count_add(&tm_vext.num_errors);
  char line[tm_string_capacity];
  snprintf(line, sizeof line, "# !! Error : %.60s refused : %s ? ", name, why);
  tm_interp_show(line);
  snprintf(line, sizeof line, "# !! nothing of the command is kept : %s ", advice);
  tm_interp_show(line);
}

constexpr const char* limit_advice = "save the design and open it again to go on";
constexpr const char* memory_advice = "save the design and start again";

// Runs `work` (a command named `name`) so that a fixed capacity of the
// session or a want of memory met on the way refuses it whole, and the
// session goes on.
template <typename WORK>
void run_refusable(const char* name, WORK work) {
  const command_start start;
  const char* why = nullptr;
  const char* advice = limit_advice;
  // What the program was doing before, again once the command is over.
  const toolkit::memory::Doing before("%s", toolkit::memory::doing());
  try {
    const toolkit::fatal::Refusable refusable;
    const toolkit::memory::Doing doing("running the command %.180s", name);
    work();
    return;
  } catch (const toolkit::fatal::LimitReached& limit) {
    why = limit.what;
  } catch (const std::bad_alloc&) {
    why = "out of memory";
    advice = memory_advice;
  }
  refuse_on_the_way(name, start, why, advice);
}

void run_entry(const tm_command_t* c, INTEGER16* nkeyword, tm_string_record_t* keyword,
               tm_string_record_t* var_father, bool* go_on) {
  run_refusable(c->canonical, [&] { run_handler(c, nkeyword, keyword, var_father, go_on); });
}

}  // namespace

void tm_interp_give_words(INTEGER16 nkeyword, const tm_string_record_t* keyword) {
  given.count = 0;
  for (INTEGER16 i = 0; i < nkeyword && i < tm_interp_max_words; ++i)
    given.words[given.count++] = keyword[i];
}

void tm_interp_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                               tm_string_record_t* var_father) {
  const tm_interp_program_t* prog = registered;
  const line_scope scope;
  if (prog != nullptr && prog->trace_line != nullptr) prog->trace_line(loc_str_cmd);
  if (loc_str_cmd == nullptr || prog == nullptr) {
    set_busy(false);
    return;
  }
  tm_rest_string(loc_str_cmd);
  for (int i = 0; i < tm_interp_max_params; ++i) {
    tm_rest_string(&arg_father[i]);
    tm_rest_string(&var_father[i]);
  }
  if (loc_str_cmd->len == 0 || loc_str_cmd->char_[0] == '\0') {
    tm_debug(
        " %s :  cmd[0]:%d  len:%d \n",
        prog->empty_line_trace_name != nullptr ? prog->empty_line_trace_name : prog->trace_name,
        static_cast<int>(loc_str_cmd->char_[0]), loc_str_cmd->len);
    set_busy(false);
    return;
  }

  // The line in the debug log, and in the journal as "# \"line\" " (cut at
  // 199 characters) where the program journals its lines.
  tm_debug(" %s :  cmd :\"%.*s\"\n", prog->trace_name, loc_str_cmd->len, loc_str_cmd->char_);
  if (!prog->journal_lines) {
    // The debug log alone records the line: it is on disk at once.
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  } else {
    char j[tm_string_capacity + 8];
    int n = snprintf(j, sizeof j, "# \"%.*s\" ", loc_str_cmd->len, loc_str_cmd->char_);
    if (n > tm_string_max_len) n = tm_string_max_len;
    tm_journal_line(j, n, true);
  }

  set_busy(true);
  if (given.count > 0) {
    // The words as given, each one whole.
    tm_array_keyword_t keyword;
    INTEGER16 nkeyword = given.count;
    for (INTEGER16 i = 0; i < nkeyword; ++i) keyword[i] = given.words[i];
    given.count = 0;
    bool go_on = true;
    if (const tm_command_t* c = tm_interp_find_command(prog, nkeyword, keyword)) {
      run_entry(c, &nkeyword, keyword, var_father, &go_on);
    } else {
      tm_interp_show(prog->msg_unknown);
      tm_interp_show_quoted("# ", loc_str_cmd->char_, loc_str_cmd->len);
    }
    set_busy(false);
    if (prog->after_command != nullptr) prog->after_command();
    return;
  }
  const tm_string_record_t line = *loc_str_cmd;
  INTEGER16 pos = 1;
  int count = 0;
  while (pos <= line.len && pos <= tm_string_max_len) {
    if (++count > tm_interp_max_commands) break;
    // BYE and QUIT are the last commands that take effect, where the
    // program asks for it.
    if (tm_interp_ended()) break;
    tm_string_record_t cmd;
    if (!tm_interp_next_command(&line, &pos, prog->split, &cmd)) break;
    // A command reads each link file once, however many instances ask
    // about their symbol's; the next command reads it again.
    toolkit::files::LinkReadingScope links_read_once;

    bool found = false;
    bool go_on = true;
    if (cmd.char_[0] == '!') {
      char text[tm_interp_exec_max_text + 2];
      memcpy(text, cmd.char_ + 1, static_cast<size_t>(cmd.len - 1));
      text[cmd.len - 1] = '\0';
      char name[tm_string_capacity];
      snprintf(name, sizeof name, "%.*s", cmd.len, cmd.char_);
      run_refusable(name, [&] { tm_interp_exec_cmd(text); });
      found = true;
    } else {
      tm_interp_substitute(&cmd, "ARG", arg_father, prog->subst_limit_grows, prog->msg_error_on,
                           prog->msg_invalid_arg);
      tm_string_record_t first;
      INTEGER16 p1 = 1;
      const tm_char_set_t sep = tm_char_set_of(" ,");
      tm_rd_string_t(&cmd, &sep, &first, &p1);
      if (!tm_const_equal_string("ASSI", &first) && !tm_const_equal_string("READ", &first))
        tm_interp_substitute(&cmd, "VAR", var_father, prog->subst_limit_grows, prog->msg_error_on,
                             prog->msg_invalid_var);

      tm_array_keyword_t keyword;
      INTEGER16 nkeyword = 0;
      tm_interp_split_words(&cmd, &nkeyword, keyword);
      if (nkeyword == 0) break;
      if (keyword[0].char_[0] == '#') break;
      if (!verb_may_start(keyword[0].char_[0])) {
        tm_debug(" %s  : %s\n", prog->trace_name, prog->msg_bad_first_char);
      } else if (const tm_command_t* c = tm_interp_find_command(prog, nkeyword, keyword)) {
        found = true;
        const INTEGER16 words = nkeyword;
        run_entry(c, &nkeyword, keyword, var_father, &go_on);
        // The Xlib programs answer a refused word count of ASSIgn and
        // SYSTem as an unknown command too, and a program with the loose
        // forms that of ASSIgn.
        if (((prog->xlib_inline_forms || prog->loose_var_forms) &&
             c->var_handler == tm_interp_assign_cmd && words != 2 && words != 3) ||
            (prog->xlib_inline_forms && c->handler == tm_interp_system_cmd && words != 2))
          found = false;
      }
    }

    if (!found) {
      tm_interp_show(prog->msg_unknown);
      tm_interp_show_quoted("# ", cmd.char_, cmd.len);
    }
    set_busy(false);
    if (prog->after_command != nullptr) prog->after_command();
    if (!go_on) break;
  }
  set_busy(false);
}
