// The flat design reader: loads a flat design file into `fu_sext`, iterates
// over its nets, instances and pins, fills the callers' records, and carries
// its own counted-text helpers.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "fu_file_layout.h"
#include "fu_internal.h"
#include "tm_input.h"
#include "tm_output.h"

// Error count, together with the warning count below. Loading a design replaces both with the
// counts in the file header, an open failure adds one error, and fui_close_dfi hands both totals
// to its caller.
int32_t fu_ner = 0;
int32_t fu_nwa = 0;
// Argument count and vector that fui_get_arg reads. While the vector is null, fui_get_arg gives an
// empty text and status 1.
int argc_ofmain = 0;
char** argv_ofmain = nullptr;
// Status that the text helpers pass to fui_set_status when a text or an index is bad. That call
// ends the process, so no helper goes on after filling it.
STATUS_T fui_rstatus{};
const tm_error_array& fui_error_array = error_array;

namespace {

// Gives a zeroed block of fui_buffer_size bytes, so a new text already reads as an empty C string.
// The caller owns the block and must free it.
char* new_buffer() {
  void* p = calloc(1, fui_buffer_size);
  if (p == nullptr) _OutMem();
  return static_cast<char*>(p);
}

// ---- Loading ----

bool read_exact(int fd, uint8_t* p, size_t n) {
  // One read may deliver fewer bytes than asked, so the loop advances and asks again for the rest.
  // A count of 0 succeeds without touching the file, which is how empty tables pass.
  while (n > 0) {
    ssize_t k = read(fd, p, n);
    if (k < 0) {
      // A signal interrupted the read before any byte came: nothing is lost and the same request
      // is repeated.
      if (errno == EINTR) continue;
      return false;
    }
    // End of file with bytes still owed counts as a failure, so a short file never passes as a
    // complete one.
    if (k == 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Reads records 1 .. count of one kind into fresh blocks (a block already in
// a place, from a design built in this process, is given back).
template <typename T, typename Decode>
bool read_table(int fd, T** table, int32_t count, size_t size, Decode decode,
                std::vector<uint8_t>& buf) {
  // Room for the file form of one full block. The vector is shared by all the tables of a load, so
  // it is sized anew for each record size.
  buf.resize(size * fu_block_size);
  for (int32_t first = 0; first < count; first += fu_block_size) {
    // The last block may be partly filled. If a block held 1000 records, a count of 2500 would
    // give reads of 1000, 1000 and 500.
    int32_t n = count - first < fu_block_size ? count - first : fu_block_size;
    void* p = calloc(1, sizeof(T) * fu_block_size + fu_block_spare);
    if (p == nullptr) _OutMem();
    T* block = static_cast<T*>(p);
    free(table[first / fu_block_size]);
    // The table takes the block before the read, so a failed read leaves it reachable from the
    // table rather than lost. Record number i, counted from 1, lands in block (i - 1) /
    // fu_block_size.
    table[first / fu_block_size] = block;
    if (!read_exact(fd, buf.data(), size * static_cast<size_t>(n))) return false;
    for (int32_t k = 0; k < n; ++k) decode(&buf[size * k], &block[k]);
  }
  return true;
}

// True when each of the len characters lies in the ASCII range 32 to 126. The length must already
// be known to fit the array, and an empty text passes.
bool printable(const tm_string_record_t& s) {
  for (int32_t k = 0; k < s.len; ++k) {
    if (s.char_[k] < 32 || s.char_[k] > 126) return false;
  }
  return true;
}

// Reads one table of property types in a single piece. The count must already have been checked
// against fu_max_prop_type, since the entries go straight into a fixed table.
bool read_prop_types(int fd, const char* kind, fu_arrayof_prop_type_t& table, int32_t count,
                     std::vector<uint8_t>& buf) {
  buf.resize(fu_file_prop_type_size * static_cast<size_t>(count));
  if (!read_exact(fd, buf.data(), buf.size())) {
    return fu_refuse_file("%s property types : end of file", kind);
  }
  for (int32_t k = 0; k < count; ++k) {
    fu_prop_type_record_t& e = table[k];
    fu_decode_prop_type(&buf[fu_file_prop_type_size * k], &e);
    for (tm_string_record_t* s : {&e.name, &e.prop_type}) {
      // The order of the tests matters: printable walks len characters, so the length has to be
      // proved in range first.
      if (s->len < 0 || s->len > tm_string_max_len || !printable(*s)) {
        return fu_refuse_file("%s property type %d : %s text of length %d", kind, k + 1,
                              s == &e.name ? "name" : "prop_type", s->len);
      }
      // Clears what follows the text, so the stored name ends in a zero and carries no leftover
      // bytes from the file.
      std::memset(s->char_ + s->len, 0, tm_string_capacity - static_cast<size_t>(s->len));
    }
  }
  return true;
}

// Loads the whole file; false (with a log line) as soon as anything is wrong.
bool load(int fd) {
  // Control runs from the header to its counts, the file size, the property types, the characters
  // and the record tables, then to the check of the whole design. The tables follow each other in
  // the file without offsets, so the order of the reads below is the file format and can't be
  // changed.
  std::vector<uint8_t> buf(fu_file_header_size);
  if (!read_exact(fd, buf.data(), fu_file_header_size)) {
    return fu_refuse_file("header : end of file before its %zu bytes", fu_file_header_size);
  }
  fu_general_info_record_t& h = fu_sext.general_info;
  fu_decode_general_info(buf.data(), &h);
  // The counts saved in the file become the starting point, and whatever was counted before the
  // load is overwritten.
  fu_ner = h.num_errors;
  fu_nwa = h.num_warnings;

  // One header count with its name for the refusal line and the largest value accepted.
  struct count {
    const char* field;
    int32_t value;
    int32_t limit;
  };
  // These limits must hold before a count is used: the code below turns counts into unsigned byte
  // sizes, where a negative one would become huge, and into block numbers of fixed tables.
  const count counts[] = {{"nbof_prop_instance", h.nbof_prop_instance, fu_max_prop_type},
                          {"nbof_prop_pin", h.nbof_prop_pin, fu_max_prop_type},
                          {"nbof_prop_net", h.nbof_prop_net, fu_max_prop_type},
                          {"nbof_char", h.nbof_char, fu_max_index},
                          {"nbof_string", h.nbof_string, fu_max_index},
                          {"nbof_prop", h.nbof_prop, fu_max_index},
                          {"nbof_instance", h.nbof_instance, fu_max_index},
                          {"nbof_pin", h.nbof_pin, fu_max_index},
                          {"nbof_net", h.nbof_net, fu_max_index},
                          {"nbof_net_child", h.nbof_net_child, fu_max_index},
                          {"nbof_pinm", h.nbof_pinm, fu_max_index},
                          {"nbof_macro", h.nbof_macro, fu_max_index}};
  for (const count& c : counts) {
    if (c.value < 0 || c.value > c.limit) {
      return fu_refuse_file("header : %s %d outside 0 to %d", c.field, c.value, c.limit);
    }
  }
  const int32_t types[3] = {h.nbof_prop_instance, h.nbof_prop_pin, h.nbof_prop_net};
  // A NaN compares false with 0, so the test for a finite value is what catches it.
  if (!std::isfinite(h.time_step) || h.time_step < 0) {
    return fu_refuse_file("header : time_step %g", static_cast<double>(h.time_step));
  }
  // The file must hold every byte its header promises.
  uint64_t need = fu_file_header_size +
                  fu_file_prop_type_size * static_cast<uint64_t>(types[0] + types[1] + types[2]) +
                  static_cast<uint64_t>(h.nbof_char) + fu_file_string_size * h.nbof_string +
                  fu_file_prop_size * h.nbof_prop + fu_file_inst_size * h.nbof_instance +
                  fu_file_pin_size * h.nbof_pin + fu_file_net_size * h.nbof_net +
                  fu_file_net_child_size * h.nbof_net_child + fu_file_macro_size * h.nbof_macro +
                  fu_file_pinm_size * h.nbof_pinm;
  struct stat st {};
  // Only a regular file has a size that can be compared with the need. When the size can't be had,
  // a missing tail is still found by the reads, which fail at end of file. Checking here refuses
  // overlarge counts before blocks are allocated for them. A file longer than needed is accepted.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < need) {
    return fu_refuse_file("header : counts of %llu bytes, the file holds %lld",
                          static_cast<unsigned long long>(need),
                          static_cast<long long>(st.st_size));
  }

  fu_sext.nbof_property_instance = h.nbof_prop_instance;
  fu_sext.nbof_property_pin = h.nbof_prop_pin;
  fu_sext.nbof_property_net = h.nbof_prop_net;
  fu_sext.time_step = h.time_step;
  // The chain stops at the first table refused. read_prop_types has then already written the
  // refusal line.
  if (!read_prop_types(fd, "instance", fu_sext.property_instance, h.nbof_prop_instance, buf) ||
      !read_prop_types(fd, "pin", fu_sext.property_pin, h.nbof_prop_pin, buf) ||
      !read_prop_types(fd, "net", fu_sext.property_net, h.nbof_prop_net, buf)) {
    return false;
  }
  // Character blocks are numbered from 1, unlike the record tables, which read_table indexes from
  // 0; hence the + 1.
  for (int32_t first = 0; first < h.nbof_char; first += fu_block_size) {
    int32_t n = h.nbof_char - first < fu_block_size ? h.nbof_char - first : fu_block_size;
    char* block = fu_new_char_block(first / fu_block_size + 1);
    if (!read_exact(fd, reinterpret_cast<uint8_t*>(block), static_cast<size_t>(n))) {
      return fu_refuse_file("characters : end of file after %d of %d", first, h.nbof_char);
    }
  }
  // The && operators fix the order of the reads and skip the remaining tables after a failure.
  // Macros come before pinm records here, although the counts above list them the other way round.
  bool ok =
      read_table(fd, fu_sext.arrayof_bstringptr, h.nbof_string, fu_file_string_size,
                 fu_decode_string, buf) &&
      read_table(fd, fu_sext.arrayof_bpropptr, h.nbof_prop, fu_file_prop_size, fu_decode_prop,
                 buf) &&
      read_table(fd, fu_sext.arrayof_binstptr, h.nbof_instance, fu_file_inst_size, fu_decode_inst,
                 buf) &&
      read_table(fd, fu_sext.arrayof_bpinptr, h.nbof_pin, fu_file_pin_size, fu_decode_pin, buf) &&
      read_table(fd, fu_sext.arrayof_bnetptr, h.nbof_net, fu_file_net_size, fu_decode_net, buf) &&
      read_table(fd, fu_sext.arrayof_bnetchildptr, h.nbof_net_child, fu_file_net_child_size,
                 fu_decode_net_child, buf) &&
      read_table(fd, fu_sext.arrayof_bmacroptr, h.nbof_macro, fu_file_macro_size, fu_decode_macro,
                 buf) &&
      read_table(fd, fu_sext.arrayof_bpinmptr, h.nbof_pinm, fu_file_pinm_size, fu_decode_pinm, buf);
  if (!ok) return fu_refuse_file("records : read error or end of file");
  // The current maxima are set after all the tables are in memory. flat_string tests an index
  // against max_string_cur as well as the header count, so a string can't be fetched while this is
  // unset.
  fu_sext.max_char_cur = h.nbof_char;
  fu_sext.max_string_cur = h.nbof_string;
  fu_sext.max_prop_cur = h.nbof_prop;
  fu_sext.max_inst_cur = h.nbof_instance;
  fu_sext.max_pin_cur = h.nbof_pin;
  fu_sext.max_net_cur = h.nbof_net;
  fu_sext.max_net_child_cur = h.nbof_net_child;
  fu_sext.max_pinm_cur = h.nbof_pinm;
  fu_sext.max_macro_cur = h.nbof_macro;
  // The records have been decoded but their cross references have not been judged. This check has
  // the last word on whether the load succeeds.
  return fu_check_loaded_design(h);
}

// Gate for the iterators and record getters: false until fui_init_dfi has finished a load, so they
// answer 0 or null before that.
bool loaded() {
  return fu_sext.open_file_ok;
}

const fu_general_info_record_t& hdr() {
  return fu_sext.general_info;
}

}  // namespace

// Opens the debug log, builds the path, opens the design and loads it whole. Status is 0 only
// after full success. Missing names and refused files return with status 1, whereas a log that
// can't be opened, names that are too long or a design that can't be opened end the process.
void fui_init_dfi(fui_string_record_t dirname, fui_string_record_t filename, STATUS_T* status) {
  // The log is never written through a symbolic link.
  FILE* log = toolkit::output::open_fixed("debug_fudfi", "w", fu_debf);
  if (log == nullptr) {
    // Saved at once, because the calls that follow may change errno.
    const int err = errno;
    fu_debf = nullptr;
    if (err == ELOOP)
      printf("?? \"debug_fudfi\" is a symbolic link : the debug log is not written through it \n");
    else
      printf("?? \"debug_fudfi\" : %s \n", toolkit::output::why(err).c_str());
    fflush(stdout);
    exit(1);
  }
  fu_debf = log;
  fu_debug("# FUI_INIT_DFI : start \n");
  // Failure is assumed from the start, so the early returns need not set the status themselves.
  status->all = 1;
  // Shuts the getters off from here on. A second call that fails therefore leaves no design to
  // iterate over, even if an earlier one had loaded.
  fu_sext.open_file_ok = false;
  if (dirname.charp == nullptr || dirname.len <= 0 || filename.charp == nullptr ||
      filename.len <= 0) {
    fu_debug("!!! ERROR : %p %d %p %d\n", static_cast<void*>(dirname.charp), dirname.len,
             static_cast<void*>(filename.charp), filename.len);
    fu_debug("!!! ERROR : FUI_INIT_DFI : Invalid Input string \n");
    return;
  }
  int16_t day, month, year, hour, minute;
  fui_get_date(&day, &month, &year, &hour, &minute);
  fu_debug("\n# FUI_INIT_DFI : date : %d-%d-%d**%d-%d\n\n", day, month, year, hour, minute);
  // The sum is held to 198 so that, with the slash between the two names, the path has at most 199
  // characters: 150 and 48 pass, 150 and 49 do not.
  if (dirname.len > 200 || filename.len > 200 || dirname.len + filename.len > 198) {
    // The names are counted texts, so the printing below is bounded by a precision. Both lengths
    // are capped at 200 to keep the message short.
    int dl = dirname.len > 200 ? 200 : dirname.len;
    int fl = filename.len > 200 ? 200 : filename.len;
    printf("\n        !!! error invalid designfile dirname \n");
    printf(" dirname  : \"%.*s\"\n", dl, dirname.charp);
    printf(" filetype : \"%.*s\"\n\n", fl, filename.charp);
    // Does not return: fui_set_status exits the process.
    fui_set_status(tm_code_invalid_string, status);
  }
  std::string path(dirname.charp, static_cast<size_t>(dirname.len));
  path += '/';
  path.append(filename.charp, static_cast<size_t>(filename.len));
  fu_debug(" designfile_name( before p_open): \"%.*s\"\n", static_cast<int>(path.size()),
           path.c_str());
  // Never waited on nor read for ever: a pipe, a device or a directory at
  // the name is refused.
  int fd = toolkit::input::open_input(path);
  if (fd < 0) {
    const int err = errno;
    ++fu_ner;
    fu_debug("!!! ( FUI_INIT_DFI ) impossible to open current_session_file  : \"%.*s\" \n",
             static_cast<int>(path.size()), path.c_str());
    // The fatal lines name no file: say which one could not be opened.
    printf(" !!! ERROR... '%s' : %s.\n", path.c_str(), toolkit::input::why(err).c_str());
    fui_set_status(tm_code_file_data_invalid, status);
  }
  fu_sext.designfile = fd;
  // Must come before load, whose refusal lines name this path.
  fu_set_refused_path(path);
  if (!load(fd)) {
    // Nothing the header promised and the file did not deliver is reachable.
    fu_release_design();
    return;
  }
  fu_sext.tm_graphics_used = false;
  // Set last, since this flag is what makes the iterators and record getters answer.
  fu_sext.open_file_ok = true;
  status->all = 0;
  fu_debug("!!!  FUI_INIT_DFI : END \n");
}

namespace {

// Once set it stays set for the rest of the process, so a caller can still ask after fui_close_dfi
// has let go of the log.
bool debug_log_failed = false;

}  // namespace

bool fui_debug_log_failed() {
  return debug_log_failed;
}

// Closes the design file and the log and reports the totals. The loaded tables and open_file_ok
// are left alone, so the design, which is held in memory, can still be read afterwards. A second
// call finds both handles reset and just reports again.
void fui_close_dfi(int32_t* num_errors, int32_t* num_warnings) {
  fu_debug("@@@@@@@@@@@@@@@@@@@@@@@@@@\n");
  fu_debug("@@ start of FINALISE @@@@@\n");
  fu_debug("@@@@@@@@@@@@@@@@@@@@@@@@@@\n");
  if (fu_sext.designfile >= 0) {
    close(fu_sext.designfile);
    fu_sext.designfile = -1;
  }
  if (fu_debf != nullptr) {
    // The stream's error state has to be read before fclose, after which the stream may no longer
    // be used. ferror also catches a write that failed earlier, even when this last flush
    // succeeds.
    const bool written = fflush(fu_debf) == 0 && ferror(fu_debf) == 0;
    // fclose stands first so that it runs in either case; with the operands swapped, a failed
    // flush would skip the close.
    if (fclose(fu_debf) != 0 || !written) {
      debug_log_failed = true;
      printf(" !!! ERROR... 'debug_fudfi' : the debug log could not be written whole.\n");
      fflush(stdout);
    }
    fu_debf = nullptr;
  }
  *num_errors = fu_ner;
  *num_warnings = fu_nwa;
}

// ---- Iteration ----

void fui_get_first_net(int32_t* net_index) {
  *net_index = loaded() && hdr().nbof_net > 0 ? 1 : 0;
}

// Net numbers run from 1 to the header count and 0 ends the walk: with three nets the caller sees
// 1, 2, 3, 0. The caller's variable is the only cursor, so several walks can run side by side.
void fui_get_next_net(int32_t* net_index) {
  *net_index = loaded() && *net_index < hdr().nbof_net ? *net_index + 1 : 0;
}

void fui_get_first_instance(int32_t* inst_index) {
  *inst_index = loaded() && hdr().nbof_instance > 0 ? 1 : 0;
}

// Same scheme as for nets, with 0 after the last instance.
void fui_get_next_instance(int32_t* inst_index) {
  *inst_index = loaded() && *inst_index < hdr().nbof_instance ? *inst_index + 1 : 0;
}

namespace {

// Record numbers start at 1, and 0 stands for no record. The test includes loaded(), so callers
// need no check of their own before they fetch a record.
bool valid(int32_t index, int32_t count) {
  return loaded() && index >= 1 && index <= count;
}

}  // namespace

// The pins of an instance have consecutive numbers from first_pin_ind on. An instance without
// pins, or a bad instance number, gives 0.
void fui_get_first_pin_of_instance(int32_t inst_index, int32_t* pin_index) {
  *pin_index = 0;
  if (!valid(inst_index, hdr().nbof_instance)) return;
  const fu_inst_record_t* inst = fu_ptrto_inst_rec(inst_index);
  if (inst->nb_of_pin > 0 && valid(inst->first_pin_ind, hdr().nbof_pin)) {
    *pin_index = inst->first_pin_ind;
  }
}

// Finds the instance again from the pin itself, so the caller passes nothing but the pin number.
// With first_pin_ind 10 and three pins, last is 12: 10 leads to 11, 11 to 12, and 12 to 0.
void fui_get_next_pin_of_instance(int32_t* pin_index) {
  int32_t pin = *pin_index;
  *pin_index = 0;
  if (!valid(pin, hdr().nbof_pin)) return;
  int32_t inst_index = fu_ptrto_pin_rec(pin)->instance_ind;
  if (!valid(inst_index, hdr().nbof_instance)) return;
  const fu_inst_record_t* inst = fu_ptrto_inst_rec(inst_index);
  int32_t last = inst->first_pin_ind + inst->nb_of_pin - 1;
  if (pin >= inst->first_pin_ind && pin < last && valid(pin + 1, hdr().nbof_pin)) {
    *pin_index = pin + 1;
  }
}

namespace {

// A net heads two separate chains, one through its input pins and one through its output pins; the
// flag picks which. An empty chain or a bad net number gives pin 0 and type 0.
void first_of_chain(int32_t net_index, int32_t* pin_index, int16_t* pin_type, bool input) {
  *pin_index = 0;
  *pin_type = 0;
  if (!valid(net_index, hdr().nbof_net)) return;
  const fu_net_record_t* net = fu_ptrto_net_rec(net_index);
  int32_t first = input ? net->first_pin_in_ind : net->first_pin_out_ind;
  if (!valid(first, hdr().nbof_pin)) return;
  *pin_index = first;
  *pin_type = fu_ptrto_pin_rec(first)->io_type;
}

// The pin after the current one and its own io type.
void next_of_chain(int32_t* pin_index, int16_t* pin_type, bool input) {
  // Taken before the outputs are cleared, because the same variable carries the current pin in and
  // the next one out.
  int32_t pin = *pin_index;
  *pin_index = 0;
  *pin_type = 0;
  if (!valid(pin, hdr().nbof_pin)) return;
  const fu_pin_record_t* cur = fu_ptrto_pin_rec(pin);
  // A pin has one link for each chain, so the walk must go on with the same flag it began with.
  int32_t next = input ? cur->next_pin_in_ind : cur->next_pin_out_ind;
  if (!valid(next, hdr().nbof_pin)) return;
  *pin_index = next;
  *pin_type = fu_ptrto_pin_rec(next)->io_type;
}

}  // namespace

void fui_get_first_pin_in_of_net(int32_t net_index, int32_t* pin_index, int16_t* pin_type) {
  first_of_chain(net_index, pin_index, pin_type, true);
}
void fui_get_first_pin_out_of_net(int32_t net_index, int32_t* pin_index, int16_t* pin_type) {
  first_of_chain(net_index, pin_index, pin_type, false);
}
void fui_get_next_pin_in_of_net(int32_t* pin_index, int16_t* pin_type) {
  next_of_chain(pin_index, pin_type, true);
}
void fui_get_next_pin_out_of_net(int32_t* pin_index, int16_t* pin_type) {
  next_of_chain(pin_index, pin_type, false);
}

// ---- Records ----

namespace {

// An empty text that owns a full buffer, ready to be filled by the copy helpers without further
// allocation.
fui_string_record_t new_text() {
  return fui_string_record_t{0, new_buffer()};
}

// Copies a flat string, or gives an empty text for index 0.
void copy_flat(int32_t index, fui_string_record_t* out) {
  if (index >= 1) {
    fui_copy_string_fu_fui(index, out);
  } else {
    out->len = 0;
  }
}

// Fills the kept properties of a record and returns the value of the string
// property called `name_prop` (case ignored), or -1 when there is none.
void fill_props(int8_t nb, int32_t first_prop, const fu_arrayof_prop_type_t& table,
                fui_properties_arrray_t& props, const char* name_prop, fui_string_record_t* name,
                bool* name_found) {
  // Property i of a record has its name in entry i of the type table and its value in flat record
  // first_prop + i. Slots from nb on keep what an earlier, larger record left there, so users of
  // the record must stop at nb_of_property.
  for (int32_t i = 0; i < nb; ++i) {
    fui_prop_record_t*& p = props[i];
    if (p == nullptr) {
      p = static_cast<fui_prop_record_t*>(calloc(1, sizeof(fui_prop_record_t)));
      if (p == nullptr) _OutMem();
      p->name = new_text();
      // Marks a slot that holds no value yet. It matches neither kind, so the text branch
      // allocates a buffer and the number branch frees nothing.
      p->vtype = -1;
    }
    const tm_string_record_t& pname = table[i].name;
    std::memcpy(p->name.charp, pname.char_, static_cast<size_t>(pname.len));
    p->name.charp[pname.len] = '\0';
    p->name.len = pname.len;
    const fu_prop_record_t* flat = fu_ptrto_prop_rec(first_prop + i);
    if (flat->prop_type == fu_prop_string) {
      // A value slot that last held numbers has no text buffer of its own.
      if (p->vtype != fu_prop_string || p->svalue.charp == nullptr) p->svalue = new_text();
      fui_copy_string_fu_fui(flat->valuec, &p->svalue);
      // The first string property with this name and a nonempty value names the record. An empty
      // value leaves the flag false, so the search goes on and the caller may still fall back to a
      // default name.
      if (!*name_found && tm_const_iden_string(name_prop, &pname)) {
        fui_copy_string(p->svalue, name);
        *name_found = name->len > 0;
      }
    } else {
      // Numbers take the place of the text the slot held: its buffer goes.
      if (p->vtype == fu_prop_string) {
        free(p->svalue.charp);
        // Cleared so that no pointer to the freed buffer remains in the slot.
        p->svalue = fui_string_record_t{};
      }
      // Integers and reals alike are copied as raw bytes of the value array. For a kind outside
      // this range no value is copied, and just the kind is recorded.
      if (flat->prop_type >= fu_prop_integer && flat->prop_type <= fu_prop_real)
        std::memcpy(p->ivalue, flat->valuei, sizeof p->ivalue);
    }
    // Written last: the branches above need the old kind to know whether the slot owns a text
    // buffer.
    p->vtype = flat->prop_type;
  }
}

// Gives back the caller's record for reuse, or allocates a zeroed one when the pointer is null.
// The caller's pointer must therefore be null or come from an earlier call for the same kind of
// record, never be uninitialised.
template <typename R>
R* record_for(R** rec) {
  if (*rec == nullptr) {
    *rec = static_cast<R*>(calloc(1, sizeof(R)));
    if (*rec == nullptr) _OutMem();
    (*rec)->name = new_text();
    (*rec)->sim_path = new_text();
  }
  return *rec;
}

// Builds the prefix followed by the number, so "I_" and 12 give "I_12" with length 4. No final
// zero is written; the length alone bounds the name.
void default_name(const char* prefix, int32_t index, fui_string_record_t* name) {
  fui_string_record_t digits = new_text();
  fui_integer_to_string(index, &digits);
  name->len = static_cast<int32_t>(strlen(prefix)) + digits.len;
  std::memcpy(name->charp, prefix, strlen(prefix));
  std::memcpy(name->charp + strlen(prefix), digits.charp, static_cast<size_t>(digits.len));
  free(digits.charp);
}

}  // namespace

// Fills the caller's record, allocating it on first use, so one record can serve a whole walk. A
// bad number sets the caller's pointer to null. The name comes from the net's own text, else from
// its "NET" property, else from "N_" and the number.
void fui_get_net_record(int32_t net_index, fui_net_record_t** rec) {
  if (!valid(net_index, hdr().nbof_net)) {
    *rec = nullptr;
    return;
  }
  fui_net_record_t* r = record_for(rec);
  const fu_net_record_t* n = fu_ptrto_net_rec(net_index);
  r->self_id = net_index;
  r->net_kind = n->net_kind;
  r->nb_of_property = n->nb_of_property;
  r->net_type = n->net_type;
  // The kind decides whether the net or the bus part of the flat record is read. Fields that don't
  // apply are set to 0 explicitly, because a reused record still holds the values of the net
  // before.
  switch (n->net_type) {
    case fu_net_plain:
      r->father_net = 0;
      r->first_sub_net = n->net.first_sub_net;
      r->next_sub_net = 0;
      r->net_bus_start = r->net_bus_end = 0;
      r->bus = n->net.bus;
      r->netind_start = 0;
      break;
    case fu_net_sub:
      r->father_net = n->net.father_net;
      r->first_sub_net = n->net.first_sub_net;
      r->next_sub_net = n->net.next_sub_net;
      r->bus = n->net.bus;
      r->net_bus_start = r->net_bus_end = 0;
      r->netind_start = 0;
      break;
    // A bus has no father or sub net links here; it gives its bit range and the net number in
    // netind_start instead.
    case fu_net_bus:
      r->father_net = r->first_sub_net = r->next_sub_net = 0;
      r->net_bus_start = n->bus.net_bus_start;
      r->net_bus_end = n->bus.net_bus_end;
      r->netind_start = n->bus.netind_start;
      r->bus = 0;
      break;
    default:
      break;
  }
  copy_flat(n->sim_path, &r->sim_path);
  bool found = false;
  r->name.len = 0;
  // A nonempty name of the net's own sets the flag, which keeps fill_props from replacing it with
  // the property value.
  if (n->name >= 1) {
    fui_copy_string_fu_fui(n->name, &r->name);
    found = r->name.len > 0;
  }
  fill_props(n->nb_of_property, n->first_prop, fu_sext.property_net, r->prop, "NET", &r->name,
             &found);
  if (!found) default_name("N_", net_index, &r->name);
}

// Works like the net getter, but the name comes from the "INST" property or else from "I_" and the
// number, since no name text is read from the flat instance.
void fui_get_instance_record(int32_t inst_index, fui_instance_record_t** rec) {
  if (!valid(inst_index, hdr().nbof_instance)) {
    *rec = nullptr;
    return;
  }
  // Must be noted before record_for, which makes the pointer non-null. file_path is the one text
  // record_for doesn't allocate, so it is added here, once per record.
  bool fresh = *rec == nullptr;
  fui_instance_record_t* r = record_for(rec);
  if (fresh) r->file_path = new_text();
  const fu_inst_record_t* n = fu_ptrto_inst_rec(inst_index);
  r->self_id = inst_index;
  // These three are constants here: the getter reports each instance as a primitive with no owner
  // and at the origin.
  r->primitive = true;
  r->owning_instance = 0;
  r->location = fui_coordinate_t{0, 0};
  r->timing_index = n->timing_index;
  r->nb_of_property = n->nb_of_property;
  copy_flat(n->sim_path, &r->sim_path);
  copy_flat(n->file_path, &r->file_path);
  bool found = false;
  r->name.len = 0;
  fill_props(n->nb_of_property, n->first_prop, fu_sext.property_instance, r->prop, "INST", &r->name,
             &found);
  if (!found) default_name("I_", inst_index, &r->name);
}

// Follows the same pattern as the other two getters, with the name taken from the "PIN" property
// or made from the pin number.
void fui_get_pin_record(int32_t pin_index, fui_pin_record_t** rec) {
  if (!valid(pin_index, hdr().nbof_pin)) {
    *rec = nullptr;
    return;
  }
  fui_pin_record_t* r = record_for(rec);
  const fu_pin_record_t* n = fu_ptrto_pin_rec(pin_index);
  r->self_id = pin_index;
  r->pin_type = n->io_type;
  r->instance = n->instance_ind;
  r->net = n->net_ind;
  r->nb_of_property = n->nb_of_property;
  r->pin_start = n->pin_start;
  r->pin_end = n->pin_end;
  r->pin_net_start = n->pin_net_start;
  r->location = fui_coordinate_t{0, 0};
  copy_flat(n->sim_path, &r->sim_path);
  bool found = false;
  r->name.len = 0;
  fill_props(n->nb_of_property, n->first_prop, fu_sext.property_pin, r->prop, "PIN", &r->name,
             &found);
  if (!found) default_name("N_", pin_index, &r->name);
}

namespace {

bool find_property(int8_t nb, const fui_properties_arrray_t& props, fui_string_record_t name,
                   fui_prop_record_t** prop) {
  *prop = nullptr;
  // An empty or overlong name matches nothing and is not treated as an error.
  if (name.charp == nullptr || name.len < 1 || name.len > 200) return false;
  for (int32_t i = 0; i < nb && i < fui_max_props; ++i) {
    // This match respects case, unlike the search for the naming property in fill_props: asking
    // for "net" doesn't find "NET".
    if (props[i] != nullptr && fui_equal_string(props[i]->name, name)) {
      *prop = props[i];
      return true;
    }
  }
  return false;
}

}  // namespace

// A null record gives false and a null property. On success the pointer leads into the record
// itself, not to a copy, so it must not be used after the record is refilled or freed.
bool fui_find_net_property(const fui_net_record_t* rec, fui_string_record_t name,
                           fui_prop_record_t** prop) {
  *prop = nullptr;
  return rec != nullptr && find_property(rec->nb_of_property, rec->prop, name, prop);
}

bool fui_find_pin_property(const fui_pin_record_t* rec, fui_string_record_t name,
                           fui_prop_record_t** prop) {
  *prop = nullptr;
  return rec != nullptr && find_property(rec->nb_of_property, rec->prop, name, prop);
}

bool fui_find_instance_property(const fui_instance_record_t* rec, fui_string_record_t name,
                                fui_prop_record_t** prop) {
  *prop = nullptr;
  return rec != nullptr && find_property(rec->nb_of_property, rec->prop, name, prop);
}

// ---- Giving records back ----

namespace {

void free_props(fui_properties_arrray_t& props) {
  // Goes over the whole array rather than nb_of_property slots, because a reused record can own
  // more slots than its last filling used.
  for (fui_prop_record_t*& p : props) {
    if (p == nullptr) continue;
    free(p->name.charp);
    // Just the string kind owns a value buffer; for numbers the buffer was given back when the
    // kind changed.
    if (p->vtype == fu_prop_string) free(p->svalue.charp);
    free(p);
    p = nullptr;
  }
}

}  // namespace

// Releases the texts and properties before the record that points to them, then clears the
// caller's pointer. A second call is harmless, and the next getter call starts a fresh record.
void fui_free_net_record(fui_net_record_t** rec) {
  if (*rec == nullptr) return;
  free((*rec)->name.charp);
  free((*rec)->sim_path.charp);
  free_props((*rec)->prop);
  free(*rec);
  *rec = nullptr;
}

void fui_free_instance_record(fui_instance_record_t** rec) {
  if (*rec == nullptr) return;
  free((*rec)->name.charp);
  free((*rec)->sim_path.charp);
  // The extra text that instance records own beside the name and sim_path.
  free((*rec)->file_path.charp);
  free_props((*rec)->prop);
  free(*rec);
  *rec = nullptr;
}

void fui_free_pin_record(fui_pin_record_t** rec) {
  if (*rec == nullptr) return;
  free((*rec)->name.charp);
  free((*rec)->sim_path.charp);
  free_props((*rec)->prop);
  free(*rec);
  *rec = nullptr;
}

// ---- Texts ----

void fui_copy_const(const char* str_in, fui_string_record_t* str_out) {
  if (str_out->charp == nullptr) {
    str_out->len = 0;
    fu_debug(" !!! ERROR in  COPY_CONST : str_out(charp):NIL \n");
    return;
  }
  int32_t n = xstrlen(str_in);
  // No limit is applied here: the caller's buffer must have room for the whole constant and its
  // final zero.
  std::memcpy(str_out->charp, str_in, static_cast<size_t>(n));
  str_out->charp[n] = '\0';
  str_out->len = n;
}

// Copies by length and writes no final zero, so the result must be read with its len. A bad input
// text ends the process, but a null output buffer just gives length 0.
void fui_copy_string(fui_string_record_t str_in, fui_string_record_t* str_out) {
  if (str_in.len < 0 || str_in.len > 200 || str_in.charp == nullptr) {
    fu_debug(" !!! ERROR in FUI_COPY_STRING  \n");
    fui_set_status(tm_code_invalid_string, &fui_rstatus);
  }
  if (str_out->charp == nullptr) {
    str_out->len = 0;
    return;
  }
  // memmove allows the two texts to share or overlap a buffer.
  std::memmove(str_out->charp, str_in.charp, static_cast<size_t>(str_in.len));
  str_out->len = str_in.len;
}

namespace {

// The flat string of an index, checked as the text helpers check it.
const fu_string_record_t* flat_string(int32_t str_index, const char* tag) {
  // A string number outside the loaded range ends the process, so the callers use the returned
  // record without testing it for null.
  if (str_index < 1 || str_index > hdr().nbof_string || str_index > fu_sext.max_string_cur) {
    fu_debug(" !!! ERROR in %s : str_index : invalid : %d\n", tag, str_index);
    fui_set_status(tm_code_invalid_string, &fui_rstatus);
  }
  const fu_string_record_t* s = fu_ptrto_string_rec(str_index);
  // An empty string may have a null pointer, which is why the copying callers skip memcpy at
  // length 0.
  if (s->len < 0 || (s->len > 0 && s->charp == nullptr)) {
    fu_debug(" !!! ERROR in %s : REC_IN : invalid  \n", tag);
    fui_set_status(tm_code_invalid_string, &fui_rstatus);
  }
  return s;
}

// Compares n characters with the ASCII letters folded to upper case. Both texts must hold at least
// n characters, as no terminator is looked for.
bool same_blind(const char* a, const char* b, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    if (fui_upper_case(&a[k]) != fui_upper_case(&b[k])) return false;
  }
  return true;
}

}  // namespace

// Copies the flat string by length and adds no final zero. Unlike in fui_copy_string, a null
// output buffer ends the process here.
void fui_copy_string_fu_fui(int32_t str_index, fui_string_record_t* str_out) {
  const fu_string_record_t* s = flat_string(str_index, "FUI_COPY_STRING_FU_FUI");
  if (str_out->charp == nullptr) {
    str_out->len = 0;
    fu_debug(" !!! ERROR in FUI_COPY_STRING_FU_FUI : out NIL  \n");
    fui_set_status(tm_code_invalid_string, &fui_rstatus);
  }
  str_out->len = s->len;
  if (s->len > 0) std::memcpy(str_out->charp, s->charp, static_cast<size_t>(s->len));
}

void fui_copy_string_fu_tm(int32_t str_index, tm_string_record_t* str_out) {
  const fu_string_record_t* s = flat_string(str_index, "FUI_COPY_STRING_FU_TM");
  str_out->len = s->len;
  if (s->len > 0) std::memcpy(str_out->char_, s->charp, static_cast<size_t>(s->len));
  // This copy does end in a zero, so the flat text must be shorter than the capacity of char_.
  str_out->char_[s->len] = '\0';
}

// Turns a fixed-array text into a counted one and adds a final zero. A length outside 0 to 200
// ends the process; a null output buffer yields length 0.
void fui_coprec_tm_fui(const tm_string_record_t* str_in, fui_string_record_t* str_out) {
  if (str_in->len < 0 || str_in->len > 200) {
    fu_debug(" !!! ERROR in  COPREC_TM_FUI : > MAX \n");
    fu_debug(" str_in (10) : \"%.10s\"\n", str_in->char_);
    fui_set_status(tm_code_invalid_string, &fui_rstatus);
  }
  if (str_out->charp == nullptr) {
    str_out->len = 0;
    return;
  }
  int32_t n = str_in->len > tm_string_max_len ? tm_string_max_len : str_in->len;
  std::memcpy(str_out->charp, str_in->char_, static_cast<size_t>(n));
  str_out->charp[n] = '\0';
  str_out->len = n;
}

// Makes a zero-terminated copy that the caller must free. A null buffer or a negative length gives
// null.
char* fui_writestr(fui_string_record_t str_in) {
  if (str_in.charp == nullptr) {
    fu_debug(" !!! ERROR in FUI_WRITESTR : str_in.charp = NIL \n");
    return nullptr;
  }
  if (str_in.len < 0) {
    fu_debug(" !!! ERROR in FUI_WRITESTR : str_in.len < =%d \n", str_in.len);
    return nullptr;
  }
  int32_t n = str_in.len;
  size_t size = static_cast<size_t>(n) + 9;
  // Longer texts are logged and cut to 199 characters, while one of exactly 200 is kept whole. In
  // both cases the zeroed block is larger than the text, which supplies the terminator.
  if (n > 200) {
    fu_debug(" !!! ERROR in FUI_WRITESTR : str_in.len > tm_max_string_length:%d(%d) \n", n, 200);
    n = 199;
    size = fui_buffer_size;
  }
  char* out = static_cast<char*>(calloc(1, size));
  if (out == nullptr) _OutMem();
  std::memcpy(out, str_in.charp, static_cast<size_t>(n));
  return out;
}

// Exact comparison that respects case. A null buffer equals nothing, not even another null; two
// empty texts with buffers are equal.
bool fui_equal_string(fui_string_record_t s1, fui_string_record_t s2) {
  if (s1.charp == nullptr || s2.charp == nullptr) return false;
  if (s1.len < 0 || s1.len > 200 || s2.len != s1.len) return false;
  return std::memcmp(s1.charp, s2.charp, static_cast<size_t>(s1.len)) == 0;
}

// Folds just the letters a to z, independent of the locale; other bytes come back unchanged.
char fui_upper_case(const char* ch) {
  return (*ch >= 'a' && *ch <= 'z') ? static_cast<char>(*ch - 32) : *ch;
}

// True when the whole texts match with case ignored, so the lengths must agree as well.
bool fuistring_iden_tmstring(int32_t str_index, const tm_string_record_t* str) {
  const fu_string_record_t* s = flat_string(str_index, "FUISTRING_IDEN_TMSTRING ");
  return s->len == str->len && same_blind(s->charp, str->char_, s->len);
}

// A prefix test rather than full equality: true when the flat string begins with str, case
// ignored. "net" matches the flat string "NETLIST", and an empty str matches any string.
bool tmstring_equal_fuistring(const tm_string_record_t* str, int32_t str_index) {
  const fu_string_record_t* s = flat_string(str_index, "TMSTRING_EQUAL_FUISTRING ");
  return str->len >= 0 && str->len <= s->len && same_blind(str->char_, s->charp, str->len);
}

// Allocates the buffer when the caller has none, and the caller then owns it. A buffer passed in
// must hold fui_buffer_size bytes, the bound given to snprintf.
void fui_integer_to_string(int32_t value, fui_string_record_t* str_out) {
  if (str_out->charp == nullptr) str_out->charp = new_buffer();
  int n = snprintf(str_out->charp, fui_buffer_size, "%d", value);
  str_out->len = n;
}

void fui_real_to_string(float value, int16_t decimals, fui_string_record_t* str_out) {
  if (str_out->charp == nullptr) str_out->charp = new_buffer();
  if (decimals < 0) decimals = 0;
  if (decimals > 5) decimals = 5;
  double v = value;
  // Values too close to zero, infinities and NaN are written as "0.0", which also keeps the
  // conversions below within range.
  if (std::fabs(v) < 1e-6 || !std::isfinite(v)) {
    std::memcpy(str_out->charp, "0.0", 4);
    str_out->len = 3;
    return;
  }
  double i = std::trunc(v);
  // The fraction is rounded once, to five decimals, and held as a whole number: 2.5 gives 50000.
  double f = std::trunc(std::fabs(v - i) * 100000.0 + 0.5);
  // Rounding can fill the fraction up to a whole unit. For 1.999999 it reaches 100000, so the
  // whole part moves away from zero to 2 and the fraction becomes 0.
  if (f >= 100000.0) {
    i += v < 0 ? -1.0 : 1.0;
    f = 0;
  }
  int64_t frac = decimals == 0 ? 0 : static_cast<int64_t>(f);
  // Drops the digits beyond the wanted decimals by cutting, not rounding: 50000 with two decimals
  // becomes 50, and 0.19 with one decimal ends as ".1".
  for (int k = decimals; k < 5 && frac != 0; ++k) frac /= 10;
  std::string text = v < 0 ? "-" : "";
  if (std::fabs(i) >= 1.0) {
    char digits[64];
    snprintf(digits, sizeof digits, "%.0f", std::fabs(i));
    text += digits;
  }
  text += '.';
  // A fraction of 0 leaves a bare point, so 3.0 gives "3.". Otherwise the width pads with zeros,
  // which keeps 1.05 from turning into "1.5".
  if (frac != 0) {
    char digits[16];
    snprintf(digits, sizeof digits, "%0*lld", static_cast<int>(decimals),
             static_cast<long long>(frac));
    text += digits;
  }
  size_t n = text.size() < fui_buffer_size - 1 ? text.size() : fui_buffer_size - 1;
  std::memcpy(str_out->charp, text.data(), n);
  str_out->charp[n] = '\0';
  str_out->len = static_cast<int32_t>(n);
}

// Moves pos, counted from 1, past characters that belong to the set and gives the first one that
// doesn't. For "  x" and a set of blanks, pos goes from 1 to 3 and ch is 'x'. If the text runs
// out, pos ends at len + 1 with a zero character; scanning never goes beyond position 200.
void fui_findchar(fui_string_record_t text, const tm_char_set_t* set, char* ch, int32_t* pos) {
  *ch = '\0';
  int32_t lim = text.len < 200 ? text.len : 200;
  if (text.charp == nullptr || *pos < 1 || *pos > lim) return;
  *ch = text.charp[*pos - 1];
  while (tm_char_set_has(set, *ch) && *pos <= text.len && *pos <= 199) {
    ++*pos;
    // Past the end of the text there is no character to take.
    *ch = *pos <= text.len ? text.charp[*pos - 1] : '\0';
  }
}

// Takes the next word from the text and leaves pos where reading should resume. Unquoted, "ab,c"
// with a comma in the set gives "ab" and pos 3, on the comma. The result is bounded by len and
// gets no final zero, and an invalid pos gives an empty word.
void fui_rd_string_t(fui_string_record_t text, const tm_char_set_t* set,
                     fui_string_record_t* str_out, int32_t* pos) {
  if (str_out->charp == nullptr) return;
  str_out->len = 0;
  int32_t lim = text.len < 200 ? text.len : 200;
  if (text.charp == nullptr || *pos < 1 || *pos > lim) return;
  if (text.charp[*pos - 1] == ' ' && *pos < text.len) ++*pos;
  const tm_char_set_t blanks = tm_char_set_of(" ");
  char ch = '\0';
  fui_findchar(text, &blanks, &ch, pos);
  // Nothing but blanks was left: the word stays empty and pos lies past the end.
  if (*pos > text.len) return;
  bool quoted = false;
  char quote = '\0';
  // A quote opens a quoted word only if something follows it; a quote as the last character is
  // taken as ordinary text.
  if ((ch == '\'' || ch == '"') && *pos < text.len && *pos <= 199) {
    quoted = true;
    quote = ch;
    str_out->charp[str_out->len++] = ch;
    ++*pos;
  }
  while (*pos <= text.len && *pos <= 200) {
    char c = text.charp[*pos - 1];
    // Inside quotes the set is ignored and just the same quote character ends the word, so 'a b'
    // stays in one piece. Without a closing quote the word runs to the end of the text or to
    // position 200.
    bool end = quoted ? c == quote : tm_char_set_has(set, c);
    if (end) {
      // Both quotes are kept in the result, and pos moves beyond the closing one. An unquoted word
      // leaves pos on its delimiter for the caller to see.
      if (quoted) {
        str_out->charp[str_out->len++] = c;
        ++*pos;
      }
      break;
    }
    str_out->charp[str_out->len++] = c;
    ++*pos;
  }
}

// Arguments are numbered from 1, with 1 standing for argv[0], the program itself. Status is 1 with
// an empty text for a bad number and 0 after a copy.
void fui_get_arg(int16_t arg_n0, fui_string_record_t* str_out, STATUS_T* status) {
  status->all = 1;
  if (str_out->charp == nullptr || arg_n0 < 1 || arg_n0 > argc_ofmain || argv_ofmain == nullptr) {
    str_out->len = 0;
    return;
  }
  const char* arg = argv_ofmain[arg_n0 - 1];
  int32_t n = 0;
  while (n < tm_string_max_len && arg[n] != '\0') ++n;
  // The argument is silently cut at tm_string_max_len characters; the buffer needs one more byte
  // for the zero.
  std::memcpy(str_out->charp, arg, static_cast<size_t>(n));
  str_out->charp[n] = '\0';
  str_out->len = n;
  status->all = 0;
}

void fui_get_date(int16_t* day, int16_t* month, int16_t* year, int16_t* hour, int16_t* minute) {
  *day = *month = *year = *hour = *minute = 0;
  struct timeval tv;
  int res = gettimeofday(&tv, nullptr);
  // The outputs were zeroed beforehand, so a failed clock call gives a date of all zeros.
  if (res != 0) {
    printf(" !! Error in GETTIMEOFDAY : res : %2d\n", res);
    return;
  }
  tm_date_of_seconds(static_cast<int64_t>(tv.tv_sec), day, month, year, hour, minute);
}

// The fatal stop of the library: reports the code in the log and on the standard output, then
// exits with it. Callers depend on its not returning, since they go on without a guard to use the
// value they have just found bad.
void fui_set_status(int16_t code, STATUS_T* status) {
  status->all = tm_status_base | static_cast<uint16_t>(code);
  // A code outside the table is reported with an empty name instead of being used as an index.
  const char* name = code >= 0 && code < tm_error_count ? fui_error_array[code] : "";
  fu_debug(" ?? error in TM_PACKAGE  code : %d\n", code);
  fu_debug(" ?? error  : %30s\n", name);
  printf(" ?? error in TM_PACKAGE  code : %d\n", code);
  printf(" ?? error  : %30s\n", name);
  fu_debug(" HALT \n");
  if (fu_debf != nullptr) fflush(fu_debf);
  fflush(stdout);
  exit(code);
}
