/*
 * Turns a flat design, read through src_, into HILO netlist text and logs each changed name with
 * its former one. Nets are gathered and named first; the header, the instances and the wire
 * declarations then draw on that table. The types of the design are sorted by name and receive
 * their pin lists from the control file, which decide what instances are written and in what pin
 * order. Names are repaired to letters and digits, then made unique without regard to case.
 * Passing a size limit throws stop, which ends the whole translation, while softer troubles only
 * raise the error or warning counts.
 */
#include "gish_core.h"

#include <algorithm>
#include <cstring>

namespace gish {

namespace {

// Plain ASCII ranges, independent of the locale: the bytes of an accented UTF-8 letter are not
// letters here and get repaired.
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_alnum(char c) {
  return is_letter(c) || (c >= '0' && c <= '9');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// One character becomes exactly one letter, so the length is kept. Different names can meet this
// way: "A+B" and "A*B" both give "AXB", which unique_name then separates.
char repaired(char c) {
  if (is_alnum(c)) return c;
  if (c == '.') return 'W';
  if (c == '-') return 'U';
  if (c == '_') return 'V';
  return 'X';
}

// Quicksort on elements l to r (1-based into v), `less` the order.
template <typename T, typename Less>
void quicksort(std::vector<T>& v, int l, int r, Less less) {
  int i = l, j = r;
  // The pivot is a copy because the swaps below may move the element it came from.
  const T pivot = v[static_cast<size_t>((l + r) / 2)];
  do {
    while (less(v[static_cast<size_t>(i)], pivot)) ++i;
    while (less(pivot, v[static_cast<size_t>(j)])) --j;
    // Equal positions are swapped too, so that i and j both step past the middle; otherwise the
    // loop would never end there.
    if (i <= j) {
      std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) quicksort(v, l, j, less);
  if (i < r) quicksort(v, i, r, less);
}

// Sorts a list given 0-based by the name order, with the 1-based quicksort.
void sort_names(std::vector<std::string>& names) {
  // Besides saving work, this keeps an empty list away from quicksort, which needs at least one
  // element.
  if (names.size() < 2) return;
  // Slot 0 is filler, as quicksort is called with positions from 1.
  std::vector<std::string> v(names.size() + 1);
  std::copy(names.begin(), names.end(), v.begin() + 1);
  quicksort(v, 1, static_cast<int>(names.size()), is_less_than);
  std::copy(v.begin() + 1, v.end(), names.begin());
}

}  // namespace

// Changes a to z only; all other bytes, including UTF-8 ones, pass through.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool idens(const std::string& a, const std::string& b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

bool is_legal(const std::string& name) {
  // The empty test comes first, so name[0] is read only when it exists.
  if (name.empty() || name.size() > max_name || !is_letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), is_alnum);
}

// Repairs in place and tells whether anything changed. A wrong first character is replaced, so the
// name does not grow: "1A-B" becomes "ZAUB".
bool check_name(std::string* name) {
  const std::string before = *name;
  std::string& s = *name;
  if (s.size() > max_name) s.resize(max_name);
  if (s.empty()) {
    s = "Z";  // a name must begin with a letter: the empty name gets one
  } else if (!is_letter(s[0])) {
    s[0] = 'Z';
  }
  for (size_t k = 1; k < s.size(); ++k) s[k] = repaired(s[k]);
  return s != before;
}

// Unlike check_name, this puts an X in front of a wrong first character and so keeps it: "1A-B"
// becomes "X1AUB". The cut comes last because the added letter can push the name over the limit.
bool change_inst_type_name(std::string* name) {
  const std::string before = *name;
  std::string& s = *name;
  if (s.empty() || !is_letter(s[0])) s = "X" + s;
  for (size_t k = 1; k < s.size(); ++k) s[k] = repaired(s[k]);
  if (s.size() > max_name) s.resize(max_name);
  return s != before;
}

// The padding makes some different names equal in this order: "A2" and "A02" are neither less than
// the other. A caller that needs one exact name must compare the text as well, as find_type does.
bool is_less_than(const std::string& a0, const std::string& b0) {
  std::string a = a0, b = b0;
  // A shorter name that ends in a digit gets a "0" before that digit, so
  // that A2 sorts before A10.
  if (a.size() < b.size() && !a.empty() && is_digit(a.back()))
    a.insert(a.size() - 1, "0");
  else if (b.size() < a.size() && !b.empty() && is_digit(b.back()))
    b.insert(b.size() - 1, "0");
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
  return a.size() < b.size();
}

// The type is the directory that holds the file: "lib/and2/flat" gives "AND2", and so does
// "and2/flat". A path without a slash gives an empty name.
std::string type_name_of(const std::string& file_path) {
  const size_t last = file_path.rfind('/');
  if (last == std::string::npos) return upper(file_path.substr(0, 0));
  // With the only slash at position 0, last - 1 would wrap round and the search would find that
  // same slash again.
  const size_t before = last == 0 ? std::string::npos : file_path.rfind('/', last - 1);
  const size_t from = before == std::string::npos ? 0 : before + 1;
  return upper(file_path.substr(from, last - from));
}

// ---- The translator ----

void translator::xref(const std::string& now, const std::string& before) {
  // The written name stands first and the name in the design second.
  fprintf(xref_, "%s => %s\n", now.c_str(), before.c_str());
}

// Gives the name itself if it is free, else the first free one with a number: if "CLK" is taken it
// tries "CLKX1", then "CLKX2". The result is also entered in `seen`, so the next call takes it
// into account.
std::string translator::unique_name(std::vector<std::string>& seen, const std::string& name,
                                    const std::string& before, const char* what) {
  // `seen` holds the upper-cased names already given, sorted.
  std::string fresh = name;
  for (int k = 1; std::binary_search(seen.begin(), seen.end(), upper(fresh)); ++k) {
    const std::string tail = "X" + std::to_string(k);
    // Each try starts again from the original name, so tails do not pile up, and the name is cut
    // to leave room for the tail within max_name.
    fresh = name.substr(0, std::min(name.size(), max_name - tail.size())) + tail;
  }
  if (fresh != name) {
    printf("\n*** WARNING...%s name \"%s\" of \"%s\" is taken: it becomes \"%s\"\n", what,
           name.c_str(), before.c_str(), fresh.c_str());
    ++num_warnings;
  }
  // Inserting at the upper bound keeps the list in plain string order, which the binary search
  // above relies on.
  seen.insert(std::upper_bound(seen.begin(), seen.end(), upper(fresh)), upper(fresh));
  return fresh;
}

void translator::add_external(char dir, const std::string& stored_name) {
  std::string pin = upper(stored_name);
  // check_name only cuts a long pin name, while process_nets replaces a long net name by a
  // numbered one; the two then differ, hence the warning.
  if (pin.size() > max_name) {
    printf(
        "\n*** WARNING...External pin name \"%s\" in the \"INPUTS\" or \"OUTPUTS\" section "
        "will not\n",
        pin.c_str());
    printf("match its corresponding net name in the \"DEFINE\" section.\n");
    printf("              The hilo file must be manually edited to fix this.\n");
    ++num_warnings;
  }
  check_name(&pin);
  std::vector<std::string>& list = dir == 'I' ? ext_in_list_ : ext_out_list_;
  // Tested before the insertion, so a list may hold exactly max_pins names.
  if (static_cast<int>(list.size()) >= max_pins) {
    printf("\n !!! ERROR...More than %d circuit %s.\n", max_pins,
           dir == 'I' ? "inputs" : "outputs");
    fprintf(log_, " ADD_TO_EXTERNAL_PIN_LIST : Error in number of %s : %d\n",
            dir == 'I' ? "inputs" : "outputs", max_pins + 1);
    throw stop{1};
  }
  // This order is temporary, as write_cct sorts copies of both lists.
  list.insert(list.begin(), pin);
}

// Fills the net table with a final name and a pin count for each net of type 1. It also collects
// the external pins, so it has to come before write_cct.
void translator::process_nets() {
  fprintf(log_, " START_OF  : PROCESS_NETS  \n");
  printf(" -- Processing nets...");
  int too_long = 0;
  std::vector<std::string> seen;
  for (int32_t n = src_.first_net(); n != 0; n = src_.next_net(n)) {
    net_view v = src_.net(n);
    if (v.net_type != 1) continue;
    if (static_cast<int>(nets.size()) >= max_nets) {
      fprintf(log_, " PROCESS_NETS : Error in number of net : %d\n", max_nets + 1);
      printf("\n !!! ERROR...More than %d nets.\n", max_nets);
      throw stop{1};
    }
    // Pins refer to nets by this number, so a net that disagrees about its own number would break
    // the later lookups.
    if (v.self_id != n) {
      printf(" !!! ERROR on NETS IND : %d  %d\n", v.self_id, n);
      throw stop{1};
    }
    net_info info;
    info.self_id = n;
    const char letter = v.net_kind == 2 ? 'I' : v.net_kind == 3 ? 'O' : v.net_kind == 4 ? 'G' : '$';
    fprintf(log_, "  net : %d  function : %c\n", n, letter);
    if (letter == 'I' || letter == 'O') {
      info.external = true;
      add_external(letter, v.name);
    }
    // A net of the circuit's pins or a global one is known by its name; any
    // other by its path. A name that names nothing ("NC", empty) would make
    // all such nets one: those nets are known by their path too.
    std::string name = v.sim_path.empty() ? std::string() : v.sim_path.substr(1);
    if ((letter == 'I' || letter == 'O' || letter == 'G') && !v.name.empty() && v.name != "NC")
      name = v.name;
    // Kept for the cross-reference, since both the repair and the renaming below may alter the
    // name.
    const std::string before = name;
    bool changed;
    // Cutting would give the same name to long paths that begin alike, so they are numbered:
    // "NET1X", "NET2X". unique_name still guards against a net that really has such a name.
    if (name.size() > max_name) {
      name = "NET" + std::to_string(++too_long) + "X";
      changed = true;
    } else {
      changed = check_name(&name);
    }
    std::string fresh = unique_name(seen, name, before, "Net");
    changed = changed || fresh != name;
    if (changed) {
      ++num_changed_net_names;
      xref(fresh, before);
    }
    info.name = fresh;

    std::vector<int32_t> pins = src_.pins_in(n);
    std::vector<int32_t> outs = src_.pins_out(n);
    pins.insert(pins.end(), outs.begin(), outs.end());
    // Counts input and output pins together. A net that is not external and has a single pin is
    // later left out of both the instances and the wires.
    info.num_branches = static_cast<int32_t>(pins.size());
    for (int32_t p : pins) {
      const pin_view pv = src_.pin(p);
      if (pv.instance < 1) continue;
      // One pin on a DUMMY instance is enough to rename the net. This comes after unique_name on
      // purpose: many nets may share "NC", and write_network leaves an input on such a net blank.
      if (type_name_of(src_.instance(pv.instance).file_path) == "DUMMY") info.name = "NC";
    }
    nets.push_back(info);
  }
  // get_net_index searches this table by halves, so it has to be in order of self_id.
  if (nets.size() >= 2) {
    std::vector<net_info> v(nets.size() + 1);
    std::copy(nets.begin(), nets.end(), v.begin() + 1);
    quicksort(v, 1, static_cast<int>(nets.size()),
              [](const net_info& a, const net_info& b) { return a.self_id < b.self_id; });
    std::copy(v.begin() + 1, v.end(), nets.begin());
  }
  printf("    ...All %d nets have been processed --\n", static_cast<int>(nets.size()));
  fprintf(log_, " END_OF  : PROCESS_NETS  \n");
}

// Breaks the line only once column_ is beyond `above`: for wrap(60, 9, 10), column 60 stays and 61
// starts a new line with nine blanks. Callers add the width of what they write to column_
// themselves.
void translator::wrap(int above, int indent, int column_after) {
  if (column_ > above) {
    put("\n" + std::string(static_cast<size_t>(indent), ' '));
    column_ = column_after;
  }
}

// Writes the circuit name and its pin list, outputs before inputs: output Q with inputs A and B
// gives "( Q, A, B )". The name is the first word of the argument, so "adder/flat" gives "ADDER".
void translator::write_cct(const std::string& design_arg) {
  std::string module;
  for (char c : design_arg) {
    if (c == '/' || c == ' ' || module.size() >= 100) break;
    module += c;
  }
  // A directory given from the root has no first word: its last one names
  // the circuit.
  if (module.empty()) {
    // "/home/adder/" gives "adder" once the closing slash is dropped. A path of slashes alone
    // leaves nothing, and check_name then supplies "Z".
    std::string path = design_arg;
    while (!path.empty() && path.back() == '/') path.pop_back();
    module = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (module.size() > 100) module.resize(100);
  }
  module = upper(module);
  bool changed = false;
  if (module.size() > max_name) {
    module.resize(max_name);
    changed = true;
  }
  // The call stands first so that it runs even when `changed` is already true. Upper-casing alone
  // is not counted as a change.
  changed = check_name(&module) || changed;
  if (changed) xref(module, design_arg);

  // The sorted copies stay in ext_in and ext_out, where write_input_wire reads them again.
  ext_in.assign(ext_in_list_.begin(), ext_in_list_.end());
  ext_out.assign(ext_out_list_.begin(), ext_out_list_.end());
  sort_names(ext_in);
  sort_names(ext_out);
  for (const std::string& s : ext_in) fprintf(log_, "  input  : %s\n", s.c_str());
  for (const std::string& s : ext_out) fprintf(log_, "  output : %s\n", s.c_str());

  put("\nCCT   ");
  put("\n     " + module + "\n");
  put(std::string(9, ' ') + " (");
  column_ = 10;
  for (size_t k = 0; k < ext_out.size(); ++k) {
    wrap(60, 9, 10);
    // Without inputs the last output closes the list.
    const bool last = ext_in.empty() && k + 1 == ext_out.size();
    put(" " + ext_out[k] + (last ? " )" : ","));
    column_ += static_cast<int>(ext_out[k].size()) + 3;
  }
  for (size_t k = 0; k < ext_in.size(); ++k) {
    wrap(60, 9, 10);
    put(" " + ext_in[k]);
    column_ += static_cast<int>(ext_in[k].size()) + 3;
    put(k + 1 == ext_in.size() ? " )" : ",");
  }
  if (ext_in.empty() && ext_out.empty()) put(" )");
}

// Makes one entry for each instance, so a type used often appears often, side by side after the
// sort. Slot 0 is filler, which lets find_type use 0 for "not found".
void translator::get_types_from_design() {
  types.assign(1, type_info{});
  for (int32_t i = src_.first_instance(); i != 0; i = src_.next_instance(i)) {
    // The size includes the filler, so this stops when max_types real entries are already held.
    if (static_cast<int>(types.size()) > max_types) {
      fprintf(log_, " GET_TYPES_FROM_DESIGN  : Error in number of instance : %d\n", max_types + 1);
      printf("\n !!! ERROR...More than %d instances.\n", max_types);
      throw stop{1};
    }
    type_info t;
    t.type_name = type_name_of(src_.instance(i).file_path);
    types.push_back(t);
  }
  if (types.size() > 2)
    quicksort(types, 1, static_cast<int>(types.size()) - 1,
              [](const type_info& a, const type_info& b) {
                return is_less_than(a.type_name, b.type_name);
              });
}

// Searches by halves for the exact name, case included; entries are in upper case, so a lower-case
// name is not found. Among equal entries it returns the same one each time while the table is
// unchanged, so a pin list stored through it is found again by write_network.
int translator::find_type(const std::string& name) const {
  const int num = static_cast<int>(types.size()) - 1;
  if (num < 1) return 0;
  int low = 1, high = num, index = (num + 1) / 2;
  while (types[static_cast<size_t>(index)].type_name != name && index >= 1 && index <= num &&
         high != low) {
    // With AND2, NOR2 and XOR2, looking for XOR2 starts at 2; NOR2 is smaller, so low becomes 3
    // and the next index is 3.
    if (is_less_than(name, types[static_cast<size_t>(index)].type_name))
      high = index;
    else
      low = index + 1;
    index = (high + low) / 2;
  }
  // The loop also ends when one candidate is left, match or not, so the name is tested again.
  if (index >= 1 && index <= num && types[static_cast<size_t>(index)].type_name == name)
    return index;
  return 0;
}

namespace {

// The control file, character by character; a line end counts as a blank.
class control_reader {
 public:
  explicit control_reader(FILE* f) : f_(f) {}
  int get() {
    const int c = getc(f_);
    if (c == EOF) eof_ = true;
    return c;
  }
  // A tab is not in this set: it is taken as an ordinary character, and whole refuses it inside a
  // name.
  static bool blank(int c) { return c == ' ' || c == '\n' || c == '\r'; }
  // The next character that is not a blank or a line end.
  int next() {
    int c;
    do c = get();
    while (c != EOF && blank(c));
    return c;
  }
  // Discards up to and including the next blank or line end.
  void skip_word() {
    int c;
    do c = get();
    while (c != EOF && !blank(c));
  }
  void skip_line() {
    int c;
    do c = get();
    while (c != EOF && c != '\n');
  }
  // A word from `first` up to a blank, a line end or the end; tells whether
  // a line end ended it.
  std::string word(int first, bool* at_line_end) {
    // The caller has already read the first character. The blank that ends the word is consumed
    // here, so reading goes on after it.
    std::string s;
    int c = first;
    *at_line_end = false;
    while (c != EOF && !blank(c)) {
      s += static_cast<char>(c);
      c = get();
    }
    *at_line_end = c == '\n';
    whole(s);
    return s;
  }
  // A name is used whole or refused: one longer than the reader's names or
  // holding a control character ends the run, named.
  static void whole(const std::string& name) {
    const char* why = nullptr;
    // Length is counted in bytes. UTF-8 bytes pass the control character test because they are
    // compared unsigned.
    if (name.size() > static_cast<size_t>(max_text))
      why = "is longer than 200 characters";
    else
      for (char ch : name)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) why = "holds a control character";
    if (why == nullptr) return;
    // The message shows at most 200 bytes, with "?" for control characters, so that the refused
    // name cannot upset the terminal.
    std::string shown;
    for (char ch : name.substr(0, 200))
      shown += static_cast<unsigned char>(ch) < 32 || ch == 127 ? '?' : ch;
    printf("\n !!! ERROR...The name \"%s\" in the control file %s.\n", shown.c_str(), why);
    throw stop{1};
  }
  bool eof() const { return eof_; }

 private:
  FILE* f_;
  bool eof_ = false;
};

}  // namespace

// Looks for words that begin with UN in either case, each followed by a type name and up to two
// pin lists, and stores the lists in the matching entry of `types`. It therefore needs the sorted
// table from get_types_from_design.
void translator::read_control_file(FILE* control) {
  fprintf(log_, " START_OF  :  READ_CONTROL_FILE  \n");
  control_reader rd(control);
  // Two characters are held ahead, enough to recognise both "UN" and a list opening such as "I(".
  // Blanks between the two are passed over.
  int c1 = rd.next(), c2 = rd.next();
  auto new_pair = [&] {
    c1 = rd.next();
    c2 = rd.next();
  };
  auto read_pinlist = [&](std::vector<std::string>& list, const std::string& type) {
    // The list is kept head first; new names go in at the head and the whole
    // list is then turned round, so that names already there come out in
    // reverse order before the new ones in file order.
    std::vector<std::string> rev(list.begin(), list.end());
    int ch = rd.next();
    while (ch != ')' && ch != EOF) {
      std::string name;
      while (ch != EOF && !control_reader::blank(ch) && ch != ',' && ch != ')') {
        name += static_cast<char>(ch);
        ch = rd.get();
      }
      // Checked before the name is logged or stored, so neither the log nor the list gets a
      // refused one.
      control_reader::whole(name);
      fprintf(log_, "$$$$$  type pin_name \"%s\"\n", name.c_str());
      rev.insert(rev.begin(), name);
      // Tested after the insertion and on the whole list, so names from earlier entries of the
      // same type count too.
      if (static_cast<int>(rev.size()) > max_pins) {
        printf("\n !!! ERROR...More than %d pins in a list of \"%s\" in the control file.\n",
               max_pins, type.c_str());
        fprintf(log_, " READ_PINLIST : Error in number of pins : %d\n", max_pins + 1);
        throw stop{1};
      }
      if (ch == ')') break;
      while (ch != EOF && (control_reader::blank(ch) || ch == ',' || ch == '*')) ch = rd.get();
    }
    // Names X and Y already there followed by a new A come out as Y, X, A. A first list "(A,B)"
    // simply gives A, B.
    list.assign(rev.rbegin(), rev.rend());
  };
  while (c1 != EOF) {
    if (!((c1 == 'u' || c1 == 'U') && (c2 == 'n' || c2 == 'N'))) {
      if (c2 != EOF) rd.skip_word();
      new_pair();
      continue;
    }
    if (c2 != EOF) rd.skip_word();
    c1 = rd.next();
    if (c1 == EOF) break;
    bool at_line_end = false;
    const std::string name = rd.word(c1, &at_line_end);
    const int k = find_type(name);
    // A type the design does not use is no error; its entry is passed over.
    if (k == 0) {
      fprintf(log_, "  type is NOT found \"%s\"\n", name.c_str());
      rd.skip_line();
      new_pair();
      continue;
    }
    fprintf(log_, "  type is found \"%s\"\n", name.c_str());
    type_info& t = types[static_cast<size_t>(k)];
    c1 = rd.next();
    if (c1 == '*') c1 = rd.next();
    c2 = rd.next();
    // The lists may come in either order, and either may be absent. The pair read after a list
    // serves as the look-ahead for the next round or the next entry.
    for (int list = 0; list < 2; ++list) {
      if ((c1 == 'I' || c1 == 'i' || c1 == 'O' || c1 == 'o') && c2 == '(') {
        read_pinlist((c1 == 'I' || c1 == 'i') ? t.inlist : t.outlist, t.type_name);
        new_pair();
        // A star after a list is passed over alone: what follows it may be
        // the next entry.
        if (c1 == '*') {
          c1 = c2;
          c2 = rd.next();
        }
      }
    }
  }
  fprintf(log_, " END_OF  :  READ_CONTROL_FILE  \n");
}

// Writes only to the log and the terminal. It warns of types left without pin lists, once for each
// entry, because write_network omits their instances.
void translator::write_type() {
  fprintf(log_, " START_OF  :  WRITE_TYPE  \n");
  for (size_t k = 1; k < types.size(); ++k) {
    if (!types[k].inlist.empty() || !types[k].outlist.empty()) {
      fprintf(log_, " debug :  primitive = %s\n", types[k].type_name.c_str());
      continue;
    }
    bool listed = false;
    // The control file filled just one of several equal entries, so the others have to be looked
    // at before a type is called unlisted.
    for (size_t j = 1; j < types.size() && !listed; ++j)
      listed = (!types[j].inlist.empty() || !types[j].outlist.empty()) &&
               idens(types[j].type_name, types[k].type_name);
    if (!listed) {
      printf("***  WARNING  primitive = %s  is not in the CONTROL file  *** %12d\n",
             types[k].type_name.c_str(), static_cast<int>(k));
      ++num_warnings;
    }
  }
  fprintf(log_, " END_OF  :  WRITE_TYPE  \n");
}

// Returns a position from 0, or -1 when the net is not in the table; unlike in find_type, 0 is a
// valid answer.
int translator::get_net_index(int32_t self_id) const {
  auto it = std::lower_bound(nets.begin(), nets.end(), self_id,
                             [](const net_info& n, int32_t id) { return n.self_id < id; });
  if (it == nets.end() || it->self_id != self_id) return -1;
  return static_cast<int>(it - nets.begin());
}

// Writes one statement for each instance whose type has a pin list: type name, instance name, then
// the nets in control file order. Other instances still add to the count and to the limit.
void translator::write_network() {
  put("\n");
  printf(" -- Processing instances...");
  std::string cached = "GARBAGEBH";
  int cached_k = 0;
  for (int32_t i = src_.first_instance(); i != 0; i = src_.next_instance(i)) {
    ++num_prim_instances;
    if (num_prim_instances % 100 == 0)
      printf("    ...%d instances have been processed...\n", num_prim_instances);
    if (num_prim_instances > max_types) {
      fprintf(log_, " WRITE_NETWORK  : Error in number of instance : %d\n", num_prim_instances);
      printf("\n !!! ERROR...More than %d instances.\n", max_types);
      throw stop{1};
    }
    const inst_view iv = src_.instance(i);
    std::string iname = upper(iv.sim_path);
    bool changed = false;
    if (!iname.empty() && iname[0] == '/') {
      iname.erase(0, 1);
      changed = true;
    }
    const std::string tname0 = type_name_of(iv.file_path);
    // Runs of instances of one type need a single search. A failed search puts the filler back, so
    // it is repeated for the next instance.
    if (tname0 != cached) {
      cached_k = find_type(tname0);
      cached = cached_k != 0 ? tname0 : "GARBAGEBH";
    }
    if (cached_k == 0) continue;
    const type_info& t = types[static_cast<size_t>(cached_k)];
    if (t.inlist.empty() && t.outlist.empty()) continue;

    // A legal name passes check_name unchanged; any other goes to the repair that keeps its first
    // character. "/u1/3a" is by now "U1/3A" and becomes "U1X3A".
    changed = (is_legal(iname) ? check_name(&iname) : change_inst_type_name(&iname)) || changed;
    const std::string fresh = unique_name(inst_names_, iname, iv.sim_path, "Instance");
    if (changed || fresh != iname) xref(fresh, iv.sim_path);
    iname = fresh;

    std::string tname = tname0;
    if (is_legal(tname) ? check_name(&tname) : change_inst_type_name(&tname)) {
      // Two types must not meet under one written name.
      auto same = std::find_if(type_names_.begin(), type_names_.end(),
                               [&](const auto& p) { return p.second == tname0; });
      // The first instance of a changed type fixes its written name, and later ones reuse it.
      // Without this table each instance would get a new type name.
      if (same == type_names_.end()) {
        std::vector<std::string> seen;
        for (const auto& p : type_names_) seen.push_back(upper(p.first));
        // unique_name searches by halves, so the names collected here must be in plain string
        // order.
        std::sort(seen.begin(), seen.end());
        type_names_.emplace_back(unique_name(seen, tname, tname0, "Type"), tname0);
        same = type_names_.end() - 1;
      }
      tname = same->first;
      xref(tname, tname0);
    }

    put(" " + tname + "   ");
    // The blank, the name and three blanks take size + 4 columns, so the next free one is size +
    // 5.
    column_ = static_cast<int>(tname.size()) + 5;

    struct pair_t {
      std::string pin, net;
    };
    std::vector<pair_t> pairs;
    bool no_net = false;
    for (int32_t p = src_.first_pin_of_instance(i); p != 0; p = src_.next_pin_of_instance(p)) {
      if (static_cast<int>(pairs.size()) >= max_pins) {
        printf("\n !!! ERROR...More than %d pins on instance \"%s\".\n", max_pins,
               iv.sim_path.c_str());
        fprintf(log_, " PROCESS_BRANCH_INFO : Error in number of pins : %d\n", max_pins + 1);
        throw stop{1};
      }
      const pin_view pv = src_.pin(p);
      pair_t pr{upper(pv.name), std::string()};
      if (pv.net < 1) {
        printf("\n !!! ERROR  current net ind = 0 dans PROCESS.BRANCH.INFO");
        printf("   instance  = %s\n", iv.file_path.c_str());
        printf("   pin  = %s\n\n", pv.name.c_str());
        ++num_errors;
        no_net = true;
      } else {
        // A net that process_nets passed over is not in the table. That counts as an error, but
        // the instance is still written, with no net for this pin.
        const int k = get_net_index(pv.net);
        if (k < 0) {
          printf("\n !!! ERROR...Did NOT find net with SELF-IDENTIFIER of \"%d\".\n\n", pv.net);
          ++num_errors;
        } else {
          const net_info& n = nets[static_cast<size_t>(k)];
          // A net that reaches only this pin connects nothing, so the pin is written as open.
          if (!(n.num_branches == 1 && !n.external)) pr.net = n.name;
        }
      }
      pairs.push_back(pr);
    }
    // One pin without a net number drops the whole connection list: the statement is closed after
    // the type name.
    if (no_net) {
      put(" ;\n");
      continue;
    }
    // The order comes from the control file, because HILO connections are given by position. Names
    // without a pin are left out, and so are pins that are not listed. Pin names are in upper case
    // here, so only upper-case names in the list can match.
    auto match = [&](const std::vector<std::string>& list) {
      std::vector<const pair_t*> found;
      for (const std::string& name : list) {
        for (const pair_t& pr : pairs) {
          if (pr.pin == name) {
            found.push_back(&pr);
            break;
          }
        }
      }
      return found;
    };
    // The results point into `pairs`, which must not grow from here on.
    const std::vector<const pair_t*> outs = match(t.outlist), ins = match(t.inlist);
    wrap(60, 20, 22);
    put(" " + iname + " ");
    column_ += static_cast<int>(iname.size()) + 2;
    const bool any = !outs.empty() || !ins.empty();
    if (any) {
      wrap(60, 20, 22);
      put("(");
      column_ += 1;
    }
    for (size_t k = 0; k < outs.size(); ++k) {
      put(k == 0 ? " " : ", ");
      wrap(60, 15, 15);
      put(outs[k]->net);
      column_ += static_cast<int>(outs[k]->net.size()) + 2;
    }
    for (size_t k = 0; k < ins.size(); ++k) {
      // The comma is written even if the input before it was blank, which holds the position:
      // output N1 with inputs open and B gives "( N1, , B)".
      if (k > 0 || !outs.empty()) {
        put(",");
        column_ += 1;
      }
      wrap(60, 15, 15);
      put(" ");
      column_ += 1;
      if (!ins[k]->net.empty() && ins[k]->net != "NC") {
        put(ins[k]->net);
        column_ += static_cast<int>(ins[k]->net.size()) + 1;
      }
    }
    if (any) put(")");
    put(" ;\n");
  }
  printf("    ...All %d instances have been processed --\n", num_prim_instances);
}

// Declares the external inputs, the external outputs and then the inner nets. It relies on the
// lists sorted by write_cct and on the pin counts from process_nets.
void translator::write_input_wire() {
  // A declaration without names is left out.
  auto declare = [&](const char* head, const std::vector<std::string>& names) {
    if (names.empty()) return;
    put(head);
    column_ = 9;
    for (size_t k = 0; k < names.size(); ++k) {
      wrap(60, 15, 15);
      put(names[k]);
      column_ += static_cast<int>(names[k].size()) + 1;
      put(k + 1 == names.size() ? " ;" : " ");
    }
  };
  declare("\n INPUT   ", ext_in);
  declare("\n WIRE   ", ext_out);
  bool first = true;
  for (const net_info& n : nets) {
    // External nets are declared above, and write_network writes no name for nets with a single
    // pin.
    if (n.external || n.num_branches == 1) continue;
    // The heading waits for the first net that qualifies, so a circuit without inner nets gets no
    // empty WIRE statement.
    if (first) {
      put("\nWIRE   ");
      column_ = 9;
      first = false;
    }
    wrap(60, 15, 15);
    put(" " + n.name);
    column_ += static_cast<int>(n.name.size()) + 1;
  }
  if (!first) put(" ;");
}

// The order is fixed: the header needs the external pins found with the nets, the control file
// fills a type table that must exist, and the instances need both nets and pin lists. A stop
// thrown by a step passes through to the caller, with the text written so far incomplete.
void translator::write(const std::string& design_arg, FILE* control) {
  process_nets();
  write_cct(design_arg);
  get_types_from_design();
  read_control_file(control);
  write_type();
  write_network();
  write_input_wire();
  put("\n .         \n");
}

}  // namespace gish
