// Small helpers of the toolkit tests: records built byte by byte (so that
// invalid ones can be made) and a clean process-wide state.
#pragma once

#include <cstring>
#include <string>

#include "tm_mod0.h"

namespace tmtest {

inline tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 203 ? s.size() : 203);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

inline std::string text(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

inline tm_name_record_t name_rec(const std::string& s) {
  tm_name_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 64 ? s.size() : 64);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

inline tm_value_record_t value_rec(const std::string& s) {
  tm_value_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 96 ? s.size() : 96);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

// Forgets every member of tm_vext (without closing anything).
inline void reset_vext() {
  tm_vext = tm_defref_var_rec_t{};
  Rstatus.all = 0;
}

// The two status lines that the fatal path prints for a code.
inline std::string fatal_lines(int code, const std::string& name) {
  return " ?? error in tm_package  code : " + std::to_string(code) +
         "\n ?? error  : " + std::string(30 - name.size(), ' ') + name + "\n";
}

}  // namespace tmtest
