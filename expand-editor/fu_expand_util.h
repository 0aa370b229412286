// Small helpers the expansion sources share: texts between std::string and
// the toolkit's string records, history lines, counts, and the property
// lookups on sheet objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fu_expand.h"

// A toolkit string record of the text, cut at 199 characters; bytes outside
// the printable range become '?'.
tm_string_record_t fu_rec(std::string_view s);
inline std::string fu_text(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}
// Adds a line to the history pane and the journal.
void fu_show(std::string_view line);
bool fu_same_blind(std::string_view a, std::string_view b);
// A name pattern of the selection commands: one ending in "*" matches every
// value it begins, any other the whole value; letters compare ignoring case.
bool fu_name_matches(std::string_view pattern, std::string_view value);
inline void fu_count_error() {
  tm_count_add(&tm_vext.num_errors);
}
inline void fu_count_warning() {
  tm_count_add(&fu_num_warnings);
}

// Property values of sheet objects (the instance's own, else its symbol
// body's; the symbol pin's; the pin property family's; the net's).
std::optional<std::string> fu_prop_inst(uint8_t fi, int16_t inst, std::string_view name);
std::optional<std::string> fu_prop_pin(uint8_t fi, int16_t pin, std::string_view name);
std::optional<std::string> fu_prop_pinpropfam(uint8_t fi, int16_t ppf, std::string_view name);
std::optional<std::string> fu_prop_net(uint8_t fi, int16_t net, std::string_view name);
