// Damaged copies of design database files (data files and link files) for
// the mutation runs of the programs that read them: byte flips, truncations,
// ids, counts and lengths set to their limits, an object's type changed to
// another of the same size, links naming a version not on disk, empty or
// unreadable links, a data file replaced by a directory or a named pipe.
// Every mutation is drawn from a seed alone, with arithmetic of its own (no
// library distribution), so that a seed gives the same mutation on every
// machine.
//
// The undrawable tables: damages of a sheet or a symbol that the reader
// takes but the pages cannot draw, each with the reason a program that
// reads the design on demand names it with; Refusals counts the refusals a
// run of them is to tell, by reason, and view_each_sheet and
// descend_with_each_sheet give the commands that read each damaged sheet
// and the journal lines they leave. The unreadable table: damages of a
// sheet's or a symbol's files that the reader refuses, with the reason.
//
// The hostile-name table: names that every source of a name (an argument, a
// command-file word, a co-process line, a typed line, a menu file, a control
// file, a file-selection dialog) hands to the commands that write or read a
// file: bytes of 128 and more, blanks, ";", quotes, control characters, names
// at and one past a limit, and names drawn from a seed. What a run did with a
// name is judged by name_verdict: used whole, or refused with a line naming
// it; never cut, split or changed into another name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testsupport.h"

namespace designmut {

// The generator: splitmix64, the same numbers everywhere.
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1 (0 when n is 0).
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }

 private:
  uint64_t state_;
};

// One object of a data file: its first byte, its type and its length.
struct Object {
  size_t at;
  int type;
  size_t size;
};

inline uint32_t get_be(const std::string& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i)
    v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

inline void put_be(std::string& b, size_t at, int width, uint32_t v) {
  for (int i = width - 1; i >= 0; --i) {
    b[at + static_cast<size_t>(i)] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
}

// The length of an object of `type` whose record starts at `at`, or 0 when
// the bytes do not hold one.
inline size_t object_size(const std::string& b, size_t at, int type) {
  auto text = [&](size_t off) -> size_t {
    if (at + off + 4 > b.size()) return SIZE_MAX;
    return get_be(b, at + off, 4);
  };
  // A record of `fixed` bytes and two texts: the first's length at `off`
  // (at most 64 bytes), the second's right after the first (at most 96).
  auto two_texts = [&](size_t off, size_t fixed) -> size_t {
    const size_t a = text(off);
    if (a > 64) return 0;
    const size_t v = text(off + 4 + a);
    return v > 96 ? 0 : fixed + a + v;
  };
  switch (type) {
    case 8:
    case 11:
    case 14:
    case 26:
      return 52;
    case 9: {
      const size_t n = text(42);
      return n > 204 ? 0 : 48 + n;
    }
    case 12:
      return 50;
    case 23:
      return two_texts(40, 52);
    case 24:
      return 46;
    case 25:
      return 84;
    case 27:
      return 60;
    case 28:
    case 31:
      return 56;
    case 29:
      return 88;
    case 30:
      return 176;
    case 32:
      return two_texts(44, 60);
    default:
      return type >= 1 && type <= 32 ? 42 : 0;
  }
}

// The objects of a data file in order, as many as its header announces and
// its bytes hold.
inline std::vector<Object> objects_of(const std::string& b) {
  std::vector<Object> objects;
  if (b.size() < 38) return objects;
  const int n = static_cast<int16_t>(get_be(b, 14, 2));
  size_t at = 38;
  for (int k = 0; k < n && at + 40 <= b.size(); ++k) {
    const int type = static_cast<int16_t>(get_be(b, at + 12, 2));
    const size_t size = object_size(b, at, type);
    if (size == 0 || at + size > b.size()) break;
    objects.push_back({at, type, size});
    at += size;
  }
  return objects;
}

// A field of a record: its offset and width (2 or 4 bytes, big-endian), and
// whether it holds an object id.
struct Field {
  const char* name;
  size_t offset;
  int width;
  bool id;
};

inline std::vector<Field> fields_of(int type) {
  std::vector<Field> f = {{"father", 2, 2, true},        {"previous", 4, 2, true},
                          {"following", 6, 2, true},     {"child1", 8, 2, true},
                          {"object_type", 12, 2, false}, {"status", 14, 2, false},
                          {"origin.x", 16, 4, false},    {"origin.y", 20, 4, false},
                          {"bounds.xmin", 24, 4, false}, {"bounds.ymax", 36, 4, false}};
  auto add = [&](std::initializer_list<Field> more) { f.insert(f.end(), more); };
  switch (type) {
    case 8:
      add({{"symbol", 42, 2, true},
           {"n0_version", 44, 2, false},
           {"previous_inst", 46, 2, true},
           {"following_inst", 48, 2, true}});
      break;
    case 9:
      add({{"instance", 40, 2, true}, {"path length", 42, 4, false}});
      break;
    case 11:
      add({{"net", 42, 2, true}, {"pin_end", 46, 2, false}, {"pin_net_start", 48, 2, false}});
      break;
    case 12:
      add({{"net_index", 40, 4, false}, {"bus_start", 46, 2, false}, {"bus_end", 48, 2, false}});
      break;
    case 14:
      add({{"vertex1", 44, 2, true}, {"vertex2", 46, 2, true}, {"line_style", 48, 2, false}});
      break;
    case 23:
      add({{"name length", 40, 4, false}});
      break;
    case 24:
      add({{"net", 42, 2, true}});
      break;
    case 25:
      add({{"rad", 64, 4, false}, {"angle1", 68, 4, false}, {"angle2", 72, 4, false}});
      break;
    case 26:
      add({{"rad", 44, 4, false}, {"border_style", 48, 2, false}});
      break;
    case 27:
      add({{"step_point", 48, 4, false}, {"step_pin", 52, 4, false}});
      break;
    case 28:
    case 31:
      add({{"pt2.x", 44, 4, false}, {"line_style", 52, 2, false}});
      break;
    case 29:
    case 30:
      add({{"line_style", 40, 2, false}, {"n_points", 42, 2, false}});
      break;
    case 32:
      add({{"name length", 44, 4, false}});
      break;
    default:
      break;
  }
  return f;
}

// The header's fields that hold counts or ids.
inline std::vector<Field> header_fields() {
  return {{"object_id_max", 14, 2, true}, {"primary_object", 16, 2, true},
          {"page_obj_id", 18, 2, true},   {"grid_obj_id", 20, 2, true},
          {"dot_width", 26, 4, false},    {"fin", 36, 2, false}};
}

// A value at a limit for a field of `width` bytes in a file of `n` objects
// (for an object `own` id).
inline uint32_t limit_value(Draw& d, int width, int n, int own) {
  if (width == 2) {
    const int32_t values[] = {
        0,      1,       -1,
        own,    n,       n + 1,
        0x7fff, -0x8000, 1 + static_cast<int32_t>(d.below(static_cast<size_t>(n > 0 ? n : 1)))};
    return static_cast<uint16_t>(values[d.below(std::size(values))]);
  }
  const int32_t values[] = {0,          -1,         0x7fffffff,  INT32_MIN,
                            0x7fff0000, 1000000000, -1000000000, static_cast<int32_t>(d.next())};
  return static_cast<uint32_t>(values[d.below(std::size(values))]);
}

// The types whose records have the same length as a record of `type` there:
// a file with one changed into another still reads to its end.
inline std::vector<int> same_size_types(const std::string& b, const Object& o) {
  std::vector<int> types;
  for (int t = 1; t <= 32; ++t)
    if (t != o.type && object_size(b, o.at, t) == o.size) types.push_back(t);
  return types;
}

// What a mutation changed, for the report of a finding.
struct Mutation {
  std::string file;  // the file changed, relative to the tree
  std::string what;  // how
};

// Changes the bytes of a data file: one of the byte-level mutations.
inline std::string mutate_bytes(std::string b, Draw& d, std::string* what) {
  const std::vector<Object> objects = objects_of(b);
  const int n = static_cast<int>(objects.size());
  switch (d.below(6)) {
    case 0: {  // a few bytes flipped
      const size_t count = 1 + d.below(4);
      *what = "bytes changed:";
      for (size_t k = 0; k < count && !b.empty(); ++k) {
        const size_t at = d.below(b.size());
        b[at] = static_cast<char>(d.next());
        *what += " " + std::to_string(at);
      }
      return b;
    }
    case 1: {  // cut short
      const size_t at = d.below(b.size());
      *what = "cut at byte " + std::to_string(at);
      return b.substr(0, at);
    }
    case 2: {  // a header field at a limit
      const std::vector<Field> fields = header_fields();
      const Field& f = fields[d.below(fields.size())];
      if (b.size() < f.offset + static_cast<size_t>(f.width)) return b;
      const uint32_t v = limit_value(d, f.width, n, 0);
      put_be(b, f.offset, f.width, v);
      *what = std::string("header ") + f.name + " = " +
              std::to_string(static_cast<int32_t>(f.width == 2 ? static_cast<int16_t>(v) : v));
      return b;
    }
    case 3:
    case 4: {  // an object's field at a limit
      if (objects.empty()) return b;
      const size_t k = d.below(objects.size());
      const Object& o = objects[k];
      const std::vector<Field> fields = fields_of(o.type);
      const Field& f = fields[d.below(fields.size())];
      const uint32_t v = limit_value(d, f.width, n, static_cast<int>(k + 1));
      put_be(b, o.at + f.offset, f.width, v);
      *what = "object " + std::to_string(k + 1) + " (type " + std::to_string(o.type) + ") " +
              f.name + " = " +
              std::to_string(f.width == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v));
      return b;
    }
    default: {  // an object's type changed into another of the same length
      if (objects.empty()) return b;
      const size_t k = d.below(objects.size());
      const Object& o = objects[k];
      const std::vector<int> types = same_size_types(b, o);
      if (types.empty()) return b;
      const int t = types[d.below(types.size())];
      put_be(b, o.at + 12, 2, static_cast<uint32_t>(t));
      *what = "object " + std::to_string(k + 1) + " type " + std::to_string(o.type) + " -> " +
              std::to_string(t);
      return b;
    }
  }
}

// One mutation of the design `design` (a directory of the tree `root`
// holding the link file `type`.tm and its data file): drawn from `seed`,
// applied on disk.
inline Mutation mutate_design(const std::string& root, const std::string& design,
                              const std::string& type, uint64_t seed) {
  namespace fs = std::filesystem;
  Draw d(seed);
  const std::string link_rel = design + "/" + type + ".tm";
  const std::string link = root + "/" + link_rel;
  std::string value = testsupport::read_file(link);
  size_t digits = 0;
  while (1 + digits < value.size() && value[1 + digits] >= '0' && value[1 + digits] <= '9')
    ++digits;
  const std::string data_rel = link_rel + value.substr(0, 1 + digits);
  const std::string data = root + "/" + data_rel;
  Mutation m;
  const size_t kind = d.below(20);
  if (kind < 14) {
    m.file = data_rel;
    testsupport::write_file(data, mutate_bytes(testsupport::read_file(data), d, &m.what));
    if (m.what.empty()) m.what = "unchanged (nothing of the kind drawn to change)";
    return m;
  }
  m.file = link_rel;
  switch (kind) {
    case 14:
      m.what = "link names version 99, which is not on disk";
      testsupport::write_file(link, "_99        \n");
      break;
    case 15:
      m.what = "empty link";
      testsupport::write_file(link, "");
      break;
    case 16: {
      const char* const garbage[] = {"_",     "_x1        \n", "\n_1\n",     "_0        \n",
                                     "_-3\n", "_99999999\n",   "1        \n"};
      const char* g = garbage[d.below(std::size(garbage))];
      m.what = std::string("link holds \"") + g + "\"";
      testsupport::write_file(link, g);
      break;
    }
    case 17:
      m.file = data_rel;
      m.what = "data file replaced by a directory";
      fs::remove(data);
      fs::create_directory(data);
      break;
    case 18:
      m.file = data_rel;
      m.what = "data file replaced by a named pipe";
      fs::remove(data);
      mkfifo(data.c_str(), 0644);
      break;
    default:
      m.what = "link file replaced by a directory";
      fs::remove(link);
      fs::create_directory(link);
      break;
  }
  return m;
}

// ---- Designs the reader takes but the pages cannot draw ----

// `b` with a field (offset and width as in fields_of) of the last object of
// `type` set to `value`, or of the header when `type` is 0; unchanged when
// the file holds no such object.
inline std::string with_field(std::string b, int type, size_t offset, int width, uint32_t value) {
  if (type == 0) {
    put_be(b, offset, width, value);
    return b;
  }
  const std::vector<Object> objects = objects_of(b);
  for (auto o = objects.rbegin(); o != objects.rend(); ++o)
    if (o->type == type) {
      put_be(b, o->at + offset, width, value);
      break;
    }
  return b;
}

// `b` with the box (bounds) of the first object of `type` set to -2e9..2e9
// on both axes: more than the 32-bit window of a viewport can show.
inline std::string with_huge_box(std::string b, int type) {
  for (const Object& o : objects_of(b))
    if (o.type == type) {
      for (size_t off : {24, 28}) put_be(b, o.at + off, 4, static_cast<uint32_t>(-2000000000));
      for (size_t off : {32, 36}) put_be(b, o.at + off, 4, 2000000000u);
      break;
    }
  return b;
}

// Puts a design of type `type` ("sheet" or "symbol") holding `data` in the
// directory `d` (made if need be): its data file of version `v` and the link
// naming it.
inline void put_design(const std::string& d, const std::string& type, const std::string& data,
                       const std::string& v = "1") {
  std::filesystem::create_directories(d);
  testsupport::write_file(d + "/" + type + ".tm", "_" + v + "        \n");
  testsupport::write_file(d + "/" + type + ".tm_" + v, data);
}

// The sheet `b` with its header naming no grid (its grid_obj_id 0): the
// reader takes it, the pages cannot draw it.
inline std::string without_grid(std::string b) {
  return with_field(b, 0, 20, 2, 0);
}

// The sheet of the data file `sheet_file` as it is in the directory
// `other`, and without its grid (without_grid) in the directory `nogrid`
// and in place of it.
inline void put_without_grid(const std::string& sheet_file, const std::string& nogrid,
                             const std::string& other) {
  const std::string good = testsupport::read_file(sheet_file);
  put_design(other, "sheet", good);
  put_design(nogrid, "sheet", without_grid(good));
  testsupport::write_file(sheet_file, without_grid(good));
}

// A data file damaged so that the reader takes it but the pages cannot draw
// it, with the reason a program that reads it on demand names it with
// ("cannot use the design file ... : " why). `drawn`: a damage that looked
// undrawable but that the pages of both flavours show (bounds that reach
// the ends of the coordinate range); no reason is told for it.
struct Undrawable {
  const char* what;
  std::string (*damage)(std::string data);
  const char* why;
  bool drawn;
};

inline const char* const shape_why = "its objects do not have the shape the program needs";

// Damages of any sheet with placed instances.
inline std::vector<Undrawable> undrawable_sheets() {
  return {
      {"a header naming no primary object",
       [](std::string b) { return with_field(b, 0, 16, 2, 0); },
       "its header names no primary object", false},
      {"a placed instance naming no symbol",
       [](std::string b) { return with_field(b, 8, 42, 2, 0); }, shape_why, false},
      {"a placed instance beyond the coordinate range",
       [](std::string b) { return with_field(b, 8, 20, 4, 0x80000000u); }, shape_why, false},
      {"a symbol's body turned into a page",
       [](std::string b) { return with_field(b, 15, 12, 2, 2); }, shape_why, false},
      {"a grid larger than a view can show", [](std::string b) { return with_huge_box(b, 27); }, "",
       true},
  };
}

// Damages of any symbol with a component drawn with lines and pins.
inline std::vector<Undrawable> undrawable_symbols() {
  return {
      {"a header naming no primary object",
       [](std::string b) { return with_field(b, 0, 16, 2, 0); },
       "its header names no primary object", false},
      {"a line of a style the drawers do not know",
       [](std::string b) { return with_field(b, 28, 52, 2, 0x7fff); }, shape_why, false},
      {"a component turned into a symbol family",
       [](std::string b) { return with_field(b, 7, 12, 2, 5); }, shape_why, false},
      {"a pin turned into a graphics", [](std::string b) { return with_field(b, 20, 12, 2, 21); },
       shape_why, false},
      {"a main object larger than a view can show",
       [](std::string b) { return with_huge_box(b, 1); }, "", true},
  };
}

// The refusals a run of undrawable designs is to tell, counted by reason.
class Refusals {
 public:
  // Whether the pages refuse `u` (it is not drawn); a refusal is counted.
  bool refused(const Undrawable& u) {
    if (!u.drawn) ++told_[u.why];
    return !u.drawn;
  }
  // One refusal more for `why`, of a damage the test knows to be refused.
  void add(const std::string& why) { ++told_[why]; }
  // Expects `out` to tell each reason (" : " why at a line's end) as often
  // as it was counted (`context` heads a failure); answers the refusals
  // counted, which the closing summary counts as errors.
  int expect_told(const std::string& out, const std::string& context) const {
    int refusals = 0;
    for (const auto& [why, n] : told_) {
      EXPECT_EQ(testsupport::count(out, " : " + why + "\n"), n) << context << ": " << why << "\n"
                                                                << out;
      refusals += n;
    }
    return refusals;
  }

 private:
  std::map<std::string, int> told_;
};

// Expects `out` to tell `why` (" : " why) `n` times, and its closing summary
// to count `errors` errors (`context` heads a failure).
inline void expect_told_and_counted(const std::string& out, const std::string& why, int n,
                                    int errors, const std::string& context) {
  EXPECT_EQ(testsupport::count(out, " : " + why), n) << context << "\n" << out;
  EXPECT_NE(out.find("Execution complete..." + std::to_string(errors) + " errors"),
            std::string::npos)
      << context << "\n"
      << out;
}

// Adds to `cmd` a VIEw SHEet of each of `sheets` (the damage of row K in the
// folder sK), each followed by `view_all` (VIEw ALL Context as the test
// spells it), and to `expected` the journal lines they leave: the refusal
// naming the folder or the echo, then the echo of VIEw ALL Context.
inline void view_each_sheet(const std::vector<Undrawable>& sheets, Refusals& told,
                            const std::string& view_all, std::string& cmd, std::string& expected) {
  for (size_t k = 0; k < sheets.size(); ++k) {
    const std::string d = "s" + std::to_string(k);
    cmd += "VIEw SHEet " + d + "\n" + view_all;
    expected +=
        told.refused(sheets[k])
            ? "# VIEw SHEet \"" + d + "\"   \n# !! Error : Sheet not found ? : \"" + d + "\" \n"
            : " VIEw SHEet " + d + " \n";
    expected += " VIEw ALL Context \n";
  }
}

// Adds to `cmd` a descent into `instance` with each of `sheets` in place as
// its sheet (the script put.sh K puts the damage of row K there), back up
// after each one drawn, and to `expected` the journal lines they leave: a
// refusal names `folder`, the instance's symbol as the journal shows it.
inline void descend_with_each_sheet(const std::vector<Undrawable>& sheets, Refusals& told,
                                    const std::string& instance, const std::string& folder,
                                    std::string& cmd, std::string& expected) {
  for (size_t k = 0; k < sheets.size(); ++k) {
    cmd += "SYSTem 'sh put.sh " + std::to_string(k) + "'\nVIEw DOWn " + instance + "\n";
    expected += " SYSTem 'sh put.sh " + std::to_string(k) + "' \n";
    if (told.refused(sheets[k])) {
      expected += "# VIEw DOWn \"" + instance +
                  "\"   \n# !! Error : Sheet not found ? : \n# !! \"" + folder + "\" \n";
    } else {
      cmd += "VIEw UP\n";
      expected += " VIEw DOWn  " + instance + " \n VIEw UP   \n";
    }
  }
}

// ---- Unreadable designs ----

// Damages the design of directory `d`, of type `type` ("sheet" or
// "symbol"), whose current version `v` would hold `data`.
using Damage = void (*)(const std::string& d, const std::string& type, const std::string& data,
                        const std::string& v);

// A design that the reader refuses, with the reason the programs name it
// with ("cannot read the design file ... : " why).
struct Unreadable {
  const char* what;
  Damage damage;
  const char* why;  // in the line that names the file
  bool no_version;  // the link names none: a first reading gives an empty design
};

// What stands in place of a data file: a named pipe or a directory.
enum class NotAFile { named_pipe, directory };

// A link naming a version not on disk, a data file cut short (at byte 100,
// inside the second object of any sheet or symbol with a few), a data file
// that is `not_a_file`, an empty link file, a link file that is a dangling
// symbolic link.
inline std::vector<Unreadable> unreadable_designs(NotAFile not_a_file) {
  using testsupport::write_file;
  std::vector<Unreadable> rows = {
      {"a link naming a version not on disk",
       [](const std::string& d, const std::string& type, const std::string& data,
          const std::string& v) {
         write_file(d + "/" + type + ".tm", "_9        \n");
         write_file(d + "/" + type + ".tm_" + v, data);
       },
       "it is not on disk\n", false},
      {"a data file cut short",
       [](const std::string& d, const std::string& type, const std::string& data,
          const std::string& v) {
         write_file(d + "/" + type + ".tm", "_" + v + "        \n");
         write_file(d + "/" + type + ".tm_" + v, data.substr(0, 100));
       },
       "the file ends at byte 100, in object 2 of ", false},
  };
  if (not_a_file == NotAFile::named_pipe)
    rows.push_back({"a data file that is a named pipe",
                    [](const std::string& d, const std::string& type, const std::string&,
                       const std::string& v) {
                      write_file(d + "/" + type + ".tm", "_" + v + "        \n");
                      mkfifo((d + "/" + type + ".tm_" + v).c_str(), 0644);
                    },
                    "it is not a regular file\n", false});
  else
    rows.push_back({"a data file that is a directory",
                    [](const std::string& d, const std::string& type, const std::string&,
                       const std::string& v) {
                      write_file(d + "/" + type + ".tm", "_" + v + "        \n");
                      std::filesystem::create_directories(d + "/" + type + ".tm_" + v);
                    },
                    "it is a directory\n", false});
  rows.push_back({"an empty link file",
                  [](const std::string& d, const std::string& type, const std::string& data,
                     const std::string& v) {
                    write_file(d + "/" + type + ".tm", "");
                    write_file(d + "/" + type + ".tm_" + v, data);
                  },
                  "the link file is empty, so it names no version\n", true});
  rows.push_back({"a link file that is a dangling symbolic link",
                  [](const std::string& d, const std::string& type, const std::string& data,
                     const std::string& v) {
                    std::filesystem::create_symlink("nowhere", d + "/" + type + ".tm");
                    write_file(d + "/" + type + ".tm_" + v, data);
                  },
                  "the link file cannot be read (it is a symbolic link to a file that is not "
                  "there), so it names no version\n",
                  true});
  return rows;
}

// ---- Hostile names ----

struct HostileName {
  std::string name;
  std::string what;
};

// The bytes where the command language ends a word or a command.
inline bool separator(char c) {
  return c == ' ' || c == ';' || c == ',' || c == '\t' || c == '\'' || c == '"';
}

inline bool has_control(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

// A control character the language takes as a blank (a tab) does not make a
// line refused; any other does.
inline bool has_refused_control(const std::string& s) {
  for (char c : s)
    if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) return true;
  return false;
}

inline bool has_separator(const std::string& s) {
  for (char c : s)
    if (separator(c)) return true;
  return false;
}

// The words the language may cut a name into: its pieces between
// separators. A quote inside a word may end it or stay in it (the
// programs keep a quote that does not open a word), and a ';' that an
// argument brings into a command after the line was cut into commands stays
// in its word, so the cuts at blanks alone count too.
inline std::vector<std::string> name_pieces(const std::string& name) {
  std::vector<std::string> pieces;
  for (const bool all_cut : {true, false}) {
    std::string cur;
    for (char c : name) {
      if (separator(c) && (all_cut || c == ' ' || c == '\t' || c == ',')) {
        if (!cur.empty()) pieces.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) pieces.push_back(cur);
  }
  return pieces;
}

// The name as a report shows it: printable ASCII as it is, other bytes as
// \xNN.
inline std::string shown_name(const std::string& s) {
  std::string out;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      out += c;
    } else {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", u);
      out += b;
    }
  }
  return out.size() > 80 ? out.substr(0, 60) + "...(" + std::to_string(s.size()) + " bytes)" : out;
}

// The fixed table for a source whose longest whole name is `limit` bytes;
// `tag` starts every name, so that the names of one run differ from their
// first bytes on. Names that end a session (";QUIT") are left to runs of
// their own by the caller (splits_commands).
inline std::vector<HostileName> hostile_names(size_t limit, const std::string& tag) {
  const std::string e = "\xc3\xa9";              // é
  const std::string smile = "\xf0\x9f\x98\x80";  // an emoji
  auto at = [&](size_t n, const std::string& middle, const std::string& end) {
    std::string s = tag + middle;
    while (s.size() + end.size() < n) s += 'n';
    return s + end;
  };
  std::vector<HostileName> t = {
      {e + tag + "mission.lst", "\xc3\xa9 first"},
      {smile + tag + "plan.plt", "an emoji first"},
      {tag + e + "-plan.plt", "\xc3\xa9 inside"},
      {tag + "-" + smile, "an emoji last"},
      {tag + "\xe9latin.plt", "a lone byte of 128 and more"},
      {tag + "my plan.plt", "a blank"},
      {tag + "k;QUIT.plt", "a semicolon"},
      {tag + "it's.plt", "a single quote"},
      {tag + "\"q\".plt", "double quotes"},
      {tag + "a\x01"
             "b.plt",
       "a control character"},
      {tag + "del\x7f.plt", "DEL"},
      {tag + "esc\x1b[0m.plt", "an escape sequence"},
      {tag + "tab\tx.plt", "a tab"},
      {at(limit, "L", ".plt"), "at the limit"},
      {at(limit + 1, "M", ".plt"), "one past the limit"},
      {at(limit, "U", e), "at the limit, ending in a two-byte character"},
      {at(limit + 1, "V", e), "one past the limit, a two-byte character across it"},
      {at(limit + 2, "W", smile), "past the limit, a four-byte character across it"},
  };
  return t;
}

// A name drawn from `d`: a mix of plain letters, bytes of 128 and more,
// whole UTF-8 characters, separators and control characters, its length near
// `limit` or short.
inline HostileName draw_hostile_name(Draw& d, size_t limit, const std::string& tag) {
  static const char* const parts[] = {
      "a",    "Z",    "0", ".",  "-", "_",   "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xff", "\x80", " ", ";",  "'", "\"",  ",",        "\x01",         "\x1f",
      "\x7f", "\t",   "$", "\\", "*", "\xc3"};
  std::string s = tag;
  const size_t want = d.below(3) == 0 ? limit - 2 + d.below(5) : 1 + d.below(24);
  while (s.size() < want) s += parts[d.below(std::size(parts))];
  // Never a path: the name stays in the directory it is written in.
  for (char& c : s)
    if (c == '/') c = '_';
  return {s, "drawn"};
}

// What a run did with the names it was given, from the files it left in its
// directory (`made`: every file that was not there before, nor one the
// program writes whatever it is asked) and from what it printed (`said`:
// its standard output and its journal). `whole` tells whether the source
// carries a name as one word (an argument used as a file name) or whether
// the language may cut it at its separators (a line). `limit` is the longest
// name the source takes whole. Answers the findings, empty when each name
// was used whole or refused with a line naming it.
inline std::vector<std::string> name_verdict(const std::vector<HostileName>& names,
                                             const std::vector<std::string>& made,
                                             const std::string& said, size_t limit, bool whole) {
  std::vector<std::string> findings;
  auto made_one = [&](const std::string& f) {
    for (const std::string& m : made)
      if (m == f) return true;
    return false;
  };
  // Every file made must be a name given, or a piece of one the language
  // cut at its separators (never a name cut at a capacity, nor one whose
  // bytes were changed).
  for (const std::string& m : made) {
    bool known = false;
    for (const HostileName& n : names) {
      if (m == n.name) known = true;
      if (!whole && !has_refused_control(n.name))
        for (const std::string& p : name_pieces(n.name))
          if (m == p) known = true;
    }
    if (!known) findings.push_back("a file named \"" + shown_name(m) + "\" was made");
  }
  for (const HostileName& n : names) {
    const bool refused_control = has_refused_control(n.name) || (whole && has_control(n.name));
    const bool too_long = n.name.size() > limit;
    if (refused_control || too_long) {
      if (made_one(n.name))
        findings.push_back(n.what + ": \"" + shown_name(n.name) + "\" was used, not refused");
      // The refusal names it: its first bytes, a control character shown
      // as a blank, or the argument's number.
      std::string head = n.name.substr(0, 16);
      for (char& c : head)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
      const std::string first = head.substr(0, head.find(' '));
      // In a line of a refusal, or right after one.
      auto in_refusal = [&](const std::string& text) {
        if (text.size() < 3) return false;
        for (size_t p = said.find(text); p != std::string::npos; p = said.find(text, p + 1)) {
          size_t from = said.rfind('\n', p);
          from = from == std::string::npos || from == 0 ? 0 : said.rfind('\n', from - 1);
          const std::string before = said.substr(from == std::string::npos ? 0 : from,
                                                 p - (from == std::string::npos ? 0 : from));
          for (const char* mark : {"!!", "Unknown Command", "ERROR", "error"})
            if (before.find(mark) != std::string::npos) return true;
        }
        return false;
      };
      const bool named = in_refusal(head) || in_refusal(first) ||
                         said.find("invalid usage  : arg") != std::string::npos;
      if (!named)
        findings.push_back(n.what + ": \"" + shown_name(n.name) +
                           "\" refused without a line naming it");
      continue;
    }
    if ((whole || !has_separator(n.name)) && !made_one(n.name))
      findings.push_back(n.what + ": \"" + shown_name(n.name) + "\" not used whole");
  }
  return findings;
}

}  // namespace designmut
