// The small walks and texts that the sheet check, the exports, the plot and
// the probe request share.
#include <cstdarg>
#include <cstring>

#include "outputs.h"

FILE* kv_fdat = nullptr;
FILE* kv_fscr = nullptr;
FILE* kv_fcsh = nullptr;

namespace kolv {

std::string real(INTEGER32 v) {
  tm_string_record_t s;
  tm_real_to_string(v, &s);
  return std::string(s.char_, static_cast<size_t>(s.len));
}

std::string name_of(const tm_object_property_rec_t* p) {
  // The stored length is forced into 0..64, the size of the name field: -3 gives an empty name and
  // 70 gives 64 characters.
  const int n = p->name.len < 0 ? 0 : (p->name.len > 64 ? 64 : p->name.len);
  return std::string(p->name.char_, static_cast<size_t>(n));
}

std::string value_of(const tm_object_property_rec_t* p) {
  // Same rule as for names, with the value's limit of 96 characters.
  const int n = p->nvalue.len < 0 ? 0 : (p->nvalue.len > 96 ? 96 : p->nvalue.len);
  return std::string(p->nvalue.char_, static_cast<size_t>(n));
}

// Ignores case but not length: "Net" equals "NET", while "NET " with a blank does not.
bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tm_upper_case(a[i]) != tm_upper_case(b[i])) return false;
  return true;
}

void show(const char* fmt, ...) {
  // The text is cut to 1023 characters. Pass outside text through "%s", as a percent sign in fmt
  // is read as a conversion.
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  tm_interp_show(buf);
}

std::string edit_dir() {
  // Slots count from 1 and the array from 0. No sheet being edited gives an empty string.
  if (tm_vext.file_id_edit < 1 || tm_vext.file_id_edit > tm_max_file_slots) return "";
  const tm_string_record_t& d = tm_vext.filear[tm_vext.file_id_edit - 1].dirname;
  return std::string(d.char_, static_cast<size_t>(d.len < 0 ? 0 : d.len));
}

FILE* open_for_writing(const std::string& path) {
  // The path is used whole or refused: never cut into the name of another file.
  if (path.size() > static_cast<size_t>(tm_max_path_len)) {
    tm_debug("!!! ( open_for_writing ) path too long (%d > %d) \n", static_cast<int>(path.size()),
             tm_max_path_len);
    return nullptr;
  }
  tm_string_record_t p;
  tm_copy_string(path.c_str(), static_cast<INTEGER32>(path.size()), &p);
  FILE* f = nullptr;
  bool ok = false;
  // A null result covers both a refused path and a failed open, so callers need one test before
  // they write.
  tm_popen_file(&p, 'W', false, &f, &ok);
  return ok ? f : nullptr;
}

void look_up_symbol(tm_file_index_t f, INTEGER16 symbol, SymbolLookup* out) {
  const auto* s = rec<tm_object_symbol_rec_t>(f, symbol);
  tm_string_record_t buf{};
  // The copied length is held to 0..200 before the bytes are moved into the zeroed buffer.
  const int n = s->path.len < 0 ? 0 : (s->path.len > 200 ? 200 : s->path.len);
  memcpy(buf.char_, s->path.char_, static_cast<size_t>(n));
  buf.len = n;
  // The link is checked for the first word of the path, read from position 1 with blank and comma
  // as terminators.
  const tm_char_set_t term = tm_char_set_of(" ,");
  INTEGER16 pos = 1;
  tm_string_record_t word;
  tm_rd_string_t(&buf, &term, &word, &pos);
  tm_string_record_t dir;
  bool found = false, up_to_date = false;
  tm_check_tm_link(&word, &dir, &found, &up_to_date);
  out->symbol = symbol;
  out->found = found;
  // Filled whether or not the link was found, so test found before using dir.
  out->dir.assign(dir.char_, static_cast<size_t>(dir.len < 0 ? 0 : dir.len));
}

}  // namespace kolv
