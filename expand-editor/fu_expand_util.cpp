// Helpers of the expansion sources. The property lookups answer through the
// sheet property value lookups of fu_sheetprops.
#include "fu_expand_util.h"

#include <cstring>

#include "fu_sheetprops.h"
#include "tm_shell.h"

// Converts text to the toolkit's string records, writes history lines, compares names without
// regard to case and looks up property values of sheet objects. The four property lookups run
// through ask, which makes a record of the name, calls the sheet lookup handed to it and returns
// the value as optional text. A property that is not there gives nullopt; one that is there with
// no text gives an empty string, so callers can tell the two apart.
tm_string_record_t fu_rec(std::string_view s) {
  tm_string_record_t r{};
  size_t n = s.size() < static_cast<size_t>(tm_string_max_len) ? s.size() : tm_string_max_len;
  for (size_t k = 0; k < n; ++k) {
    char c = s[k];
    // Bytes of 128 and more are kept: a UTF-8 name is shown whole.
    r.char_[k] = (static_cast<unsigned char>(c) >= 32 && c != 127) ? c : '?';
  }
  r.len = static_cast<INTEGER32>(n);
  return r;
}

void fu_show(std::string_view line) {
  tm_string_record_t r = fu_rec(line);
  tm_display_list(&r);
}

bool fu_same_blind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (tm_upper_case(a[k]) != tm_upper_case(b[k])) return false;
  }
  return true;
}

bool fu_name_matches(std::string_view pattern, std::string_view value) {
  if (!pattern.empty() && pattern.back() == '*') {
    // Only the prefix is compared once the star is gone: "AB*" takes "ab12" but not "a". A lone
    // "*" leaves an empty prefix and so takes every value, the empty one included.
    pattern.remove_suffix(1);
    return value.size() >= pattern.size() &&
           fu_same_blind(value.substr(0, pattern.size()), pattern);
  }
  return fu_same_blind(value, pattern);
}

namespace {

using Lookup = void (*)(tm_file_index_t, INTEGER16, tm_string_record_t, tm_string_record_t*, bool*);

std::optional<std::string> ask(Lookup f, uint8_t fi, int16_t id, std::string_view name) {
  tm_string_record_t value{};
  bool found = false;
  f(fi, id, fu_rec(name), &value, &found);
  if (!found) return std::nullopt;
  return fu_text(value);
}

}  // namespace

std::optional<std::string> fu_prop_inst(uint8_t fi, int16_t inst, std::string_view name) {
  return ask(fu_get_valueof_prop_inst, fi, inst, name);
}
std::optional<std::string> fu_prop_pin(uint8_t fi, int16_t pin, std::string_view name) {
  return ask(fu_get_valueof_prop_pin, fi, pin, name);
}
std::optional<std::string> fu_prop_pinpropfam(uint8_t fi, int16_t ppf, std::string_view name) {
  return ask(fu_get_valueof_prop_pinpropfam, fi, ppf, name);
}
std::optional<std::string> fu_prop_net(uint8_t fi, int16_t net, std::string_view name) {
  return ask(fu_get_valueof_prop_net, fi, net, name);
}
