// Key bindings (DEFine KEY, STAtus KEY), help and text files (HELp, SHOw
// FILe) and the "?" completion of the command entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tm_interp.h"

namespace {

// Adds at most the room left up to tm_string_max_len and drops the rest without a report, so a
// long text is cut, not refused. With 3 characters of room and n = 10, 3 are copied. The
// terminator goes at index len, which can be tm_string_max_len itself, so char_ needs one element
// beyond that limit. A zero or negative n changes nothing.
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

}  // namespace

// The count includes the two command words, so 4 means a key name in keyword[2] and its text in
// keyword[3]. The text is unquoted before it is bound. An echo starting with "#" marks a refused
// command, one starting with a blank an accepted one.
void tm_interp_define_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 4) {
    tm_interp_echo("# DEFine KEY ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_string_record_t text;
  tm_interp_unquote(&keyword[3], &text);
  bool ok = false;
  tm_set_key_action(&keyword[2], &text, &ok);
  if (ok) {
    tm_interp_echo(" DEFine KEY ", *nkeyword, keyword, 2);
  } else {
    tm_interp_echo("# DEFine KEY ", *nkeyword, keyword, 2);
    tm_interp_show("# !! Error :  Invalid DEFine KEY ");
  }
}

// Two words list the keys through tm_status_key_all; a third names one key, whose binding is shown
// on a single line. That line is built with append, so a long binding is cut at the end.
void tm_interp_status_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword == 2) {
    tm_status_key_all();
    return;
  }
  if (*nkeyword != 3) {
    tm_interp_echo("# STAtus KEY ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_string_record_t bound = {};
  bool ok = false;
  tm_get_key_action(&keyword[2], &bound, &ok);
  if (!ok) {
    tm_interp_echo("# STAtus KEY ", *nkeyword, keyword, 2);
    tm_interp_show("# !! Error :  Invalid  KEY name ");
    return;
  }
  tm_string_record_t line = {};
  append(&line, "# KEY : ");
  append(&line, keyword[2].char_, keyword[2].len);
  append(&line, " ");
  append(&line, bound.char_, bound.len);
  append(&line, " ");
  tm_display_list(&line);
}

// When the install root is not whole, the path starts with the literal variable name, so the error
// lines of the help command still show a readable path.
void tm_interp_help_root(tm_string_record_t* path) {
  if (toolkit::platform::install_root_whole())
    tm_get_velumora(path);
  else
    tm_copy_const("$VELUMORA", path);
}

// Refuses before any file is tried when the root is not whole. *why then stays 0, as it was set on
// entry; why may be null.
bool tm_interp_help_display(tm_string_record_t* path, int* why) {
  if (why != nullptr) *why = 0;
  if (!toolkit::platform::install_root_whole()) {
    tm_debug("!!! HELp : install root too long : %d characters\n",
             static_cast<int>(strlen(getenv("VELUMORA"))));
    return false;
  }
  bool ok = false;
  tm_display_file_invplist(path, &ok, why);
  return ok;
}

void tm_interp_help_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 1 && *nkeyword != 2) {
    tm_interp_echo("# HELp ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const tm_interp_program_t* prog = tm_interp_program();
  tm_string_record_t path;
  tm_interp_help_root(&path);
  // Nothing is put between the joined parts, so any separator must come from the root or from the
  // program's help paths.
  if (*nkeyword == 1) {
    append(&path, prog->help_list_path);
  } else {
    append(&path, prog->help_cmd_path);
    append(&path, keyword[1].char_, keyword[1].len);
  }
  int why = 0;
  if (tm_interp_help_display(&path, &why)) {
    tm_interp_echo(" HELp ", *nkeyword, keyword, 1);
    return;
  }
  tm_interp_echo("# HELp ", *nkeyword, keyword, 1);
  tm_interp_show(*nkeyword == 1 ? "# !! Error :  List of commands for Help not found ? "
                                : "# !! Error :  Help on this command not found ? ");
  tm_interp_show_quoted("# !! : ", path.char_, path.len);
  tm_interp_show_not_read("# !! : ", path.char_, path.len, why);
}

void tm_interp_showfile_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 3) {
    tm_interp_echo("# SHOw FILe ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  bool ok = false;
  int why = 0;
  tm_display_file_invplist(&keyword[2], &ok, &why);
  if (ok) {
    tm_interp_echo(" SHOw FILe ", *nkeyword, keyword, 2);
  } else {
    tm_interp_echo("# SHOw FILe ", *nkeyword, keyword, 2);
    tm_interp_show("# !! Error : File not found  or Invalid ? ");
    tm_interp_show_not_read("# !! : ", keyword[2].char_, keyword[2].len, why);
  }
}

// Tries each rule against the typed words and does not stop at the first match. Every matching
// rule shows its line, and the last one remains in both tm_iext.str_cmd and *loc_str_cmd. The
// words are split from a copy beforehand, so overwriting *loc_str_cmd inside the loop does not
// affect later matches.
void tm_interp_expand(tm_string_record_t* loc_str_cmd, const tm_expand_rule_t* rules, int nrules,
                      const char* msg_unknown, bool comment_reads_no_word) {
  tm_string_record_t body = *loc_str_cmd;
  if (body.len > 0) --body.len;  // the "?" that asked for completion
  body.char_[body.len] = '\0';
  tm_array_keyword_t words;
  INTEGER16 n = 0;
  tm_interp_split_words(&body, &n, words);
  if (n == 0 || (n == 1 && words[0].len == 0)) return;
  if (comment_reads_no_word && words[0].len > 0 && words[0].char_[0] == '#') return;
  bool any = false;
  for (int i = 0; i < nrules; ++i) {
    const tm_expand_rule_t& r = rules[i];
    if (!tm_const_equal_string(r.w1, &words[0])) continue;
    if (r.w2 != nullptr) {
      // A null w2 accepts anything after the first word, an empty w2 demands that the first word
      // stand alone, and other text must equal the second word. With two words typed, a rule with
      // an empty w2 is skipped.
      if (r.w2[0] == '\0' ? n != 1 : (n < 2 || !tm_const_equal_string(r.w2, &words[1]))) continue;
    }
    if (r.w3 != nullptr && (n < 3 || !tm_const_equal_string(r.w3, &words[2]))) continue;
    tm_string_record_t line = {};
    r.complete(&line);
    tm_iext.str_cmd = line;
    *loc_str_cmd = line;
    tm_string_record_t shown = line;
    tm_display_cmd(&shown);
    any = true;
  }
  if (!any) {
    tm_interp_show(msg_unknown);
    tm_string_record_t line = {};
    append(&line, "# cmd :  \"");
    // No rule has replaced *loc_str_cmd here, so the message quotes the entry as typed, including
    // its last character.
    append(&line, loc_str_cmd->char_, loc_str_cmd->len);
    append(&line, "\"");
    tm_display_list(&line);
  }
}

// Row m of arrow_cmds goes with suffix[m] and column k with arrow_names[k], so the tables must
// keep the same order. For m = 1 and k = 2, "ads" is bound to "$VPTD5 ". The name buffer lives for
// one pass only, so bind must copy the name if it keeps it.
void tm_interp_bind_arrow_steps(void (*bind)(const char* name, const char* text)) {
  static constexpr const char* suffix[4] = {"", "s", "c", "a"};
  static constexpr const char* arrow_names[4] = {"au", "al", "ad", "ar"};
  static constexpr const char* arrow_cmds[4][4] = {
      {"$CU1 ", "$CL1 ", "$CD1 ", "$CR1 "},
      {"$VPTU5 ", "$VPTL5 ", "$VPTD5 ", "$VPTR5 "},
      {"$CU4 ", "$CL4 ", "$CD4 ", "$CR4 "},
      {"$VPTU20 ", "$VPTL20 ", "$VPTD20 ", "$VPTR20 "}};
  for (int m = 0; m < 4; ++m) {
    for (int k = 0; k < 4; ++k) {
      char name[16];
      snprintf(name, sizeof name, "%s%s", arrow_names[k], suffix[m]);
      bind(name, arrow_cmds[m][k]);
    }
  }
}
