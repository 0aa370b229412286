// The lines of generated scripts as the programs that run them read them:
// what a script writer checks before it writes design data (names, values,
// directories) into a line that a program runs later with DO.
#include <algorithm>
#include <cstring>

#include "tm_interp.h"

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the command holds "$ARG" or "$VAR" (any case) and a digit: the
// interpreter replaces such a text by an argument or a variable of the
// running level (or refuses an invalid number), whatever quotes stand
// around it.
bool holds_reference(const tm_string_record_t& cmd) {
  for (int i = 0; i + 4 < cmd.len; ++i) {
    if (cmd.char_[i] != '$' || !is_digit(cmd.char_[i + 4])) continue;
    const char a = tm_upper_case(cmd.char_[i + 1]);
    const char b = tm_upper_case(cmd.char_[i + 2]);
    const char c = tm_upper_case(cmd.char_[i + 3]);
    if ((a == 'A' && b == 'R' && c == 'G') || (a == 'V' && b == 'A' && c == 'R')) return true;
  }
  return false;
}

}  // namespace

bool tm_interp_script_words(std::string_view line, tm_interp_split_t split, INTEGER16* nkeyword,
                            tm_string_record_t* keyword) {
  *nkeyword = 0;
  // The command-file reader keeps 198 characters of a line and refuses a
  // line holding a control character; a tab would become a blank.
  if (line.size() > 198) return false;
  for (const char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
  }
  tm_string_record_t text = {};
  memcpy(text.char_, line.data(), line.size());
  text.len = static_cast<INTEGER32>(line.size());
  text.char_[text.len] = '\0';
  if (text.len == 0) return false;

  // One command, the whole line after its leading blanks: no ";" cuts it
  // and no quote that opens it ends it early.
  INTEGER16 pos = 1;
  tm_string_record_t cmd;
  if (!tm_interp_next_command(&text, &pos, split, &cmd)) return false;  // empty, a comment
  const std::string_view rest = line.substr(std::min(line.find_first_not_of(' '), line.size()));
  if (std::string_view(cmd.char_, static_cast<size_t>(cmd.len)) != rest) return false;
  if (cmd.char_[0] == '!') return false;  // a shell command
  if (holds_reference(cmd)) return false;
  tm_interp_split_words(&cmd, nkeyword, keyword);
  if (*nkeyword == 0 || keyword[0].char_[0] == '#') return false;
  return true;
}

bool tm_interp_script_carries(std::string_view line, const std::vector<tm_interp_split_t>& readers,
                              const std::vector<tm_script_value_rec_t>& values) {
  for (const tm_interp_split_t split : readers) {
    tm_array_keyword_t keyword;
    INTEGER16 n = 0;
    if (!tm_interp_script_words(line, split, &n, keyword)) return false;
    for (const tm_script_value_rec_t& v : values) {
      if (v.word < 1 || v.word > n) return false;
      const tm_string_record_t& w = keyword[v.word - 1];
      if (std::string_view(w.char_, static_cast<size_t>(w.len)) != v.text) return false;
    }
  }
  return true;
}

namespace {

void script_refused(const std::string& what, std::string_view holder) {
  tm_count_add(&tm_vext.num_errors);
  std::string line = "# !! Error : the script can not carry it whole, left out : ";
  line += what;
  line += " of ";
  line += holder;
  line += ' ';
  tm_display_text(line.data(), static_cast<INTEGER32>(line.size()));
}

}  // namespace

void tm_interp_script_property_refused(std::string_view name, std::string_view value,
                                       std::string_view holder) {
  std::string what = "property \"";
  what += name;
  what += "\" value \"";
  what += value;
  what += '"';
  script_refused(what, holder);
}

void tm_interp_script_symbol_refused(std::string_view dir, std::string_view holder) {
  std::string what = "symbol \"";
  what += dir;
  what += '"';
  script_refused(what, holder);
}
