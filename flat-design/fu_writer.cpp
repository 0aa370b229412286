// Writing the flat design file: the header, the three property type tables,
// the character pool and the eight record tables, each as its full blocks of
// 1000 records and then the rest, every record encoded field by field.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fu_file_layout.h"
#include "fu_internal.h"
#include "tm_output.h"

namespace {

// Loops because write may take fewer bytes than asked; p and n then move on to the unwritten rest.
// With n = 0 it succeeds without calling write.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    // A signal that interrupts the call before any byte is written gives EINTR, so the same bytes
    // are tried again; any other error ends the write.
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress counts as failure, since p and n would stay the same and the loop might never
    // end.
    if (k == 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Writes records 1 .. count of one kind, a block at a time.
template <typename T, typename Encode>
bool write_table(int fd, T* const* table, int32_t count, size_t size, Encode encode,
                 std::vector<uint8_t>& buf) {
  // Stands in for each record of a block that was never allocated, so the table still holds count
  // records and later ones keep their position.
  static const T zero{};
  buf.resize(size * fu_block_size);
  // With count 2500, first is 0, 1000 and 2000, n is 1000, 1000 and 500, and the table entries
  // read are 0, 1 and 2. A count of 0 writes nothing.
  for (int32_t first = 0; first < count; first += fu_block_size) {
    int32_t n = count - first < fu_block_size ? count - first : fu_block_size;
    const T* block = table[first / fu_block_size];
    for (int32_t k = 0; k < n; ++k) encode(block != nullptr ? block[k] : zero, &buf[size * k]);
    if (!write_all(fd, buf.data(), size * static_cast<size_t>(n))) return false;
  }
  return true;
}

bool write_prop_types(int fd, const fu_arrayof_prop_type_t& table, int32_t count,
                      std::vector<uint8_t>& buf) {
  buf.resize(fu_file_prop_type_size * fu_max_prop_type);
  // Clamped to 0 .. 16 so that neither the table nor buf is accessed beyond its end.
  int32_t n = count < 0 ? 0 : (count > fu_max_prop_type ? fu_max_prop_type : count);
  for (int32_t k = 0; k < n; ++k) fu_encode_prop_type(table[k], &buf[fu_file_prop_type_size * k]);
  return write_all(fd, buf.data(), fu_file_prop_type_size * static_cast<size_t>(n));
}

// Writes the pool by position, including the positions the savers skipped at block ends, so that
// the index in each string record still finds its text.
bool write_chars(int fd, int32_t count, std::vector<uint8_t>& buf) {
  buf.assign(fu_block_size, 0);
  for (int32_t first = 0; first < count; first += fu_block_size) {
    int32_t n = count - first < fu_block_size ? count - first : fu_block_size;
    const char* block = fu_sext.arrayof_bcharptr[first / fu_block_size];
    const uint8_t* p = buf.data();  // zeros for a block never used
    if (block != nullptr) p = reinterpret_cast<const uint8_t*>(block);
    if (!write_all(fd, p, static_cast<size_t>(n))) return false;
  }
  return true;
}

}  // namespace

// Leaves the date, the software revision and the error and warning numbers of info untouched.
void fu_general_info_counts(fu_general_info_record_t* info) {
  info->nbof_prop_instance = fu_sext.nbof_property_instance;
  info->nbof_prop_pin = fu_sext.nbof_property_pin;
  info->nbof_prop_net = fu_sext.nbof_property_net;
  info->nbof_char = fu_sext.max_char_cur;
  info->nbof_string = fu_sext.max_string_cur;
  info->nbof_prop = fu_sext.max_prop_cur;
  info->nbof_instance = fu_sext.max_inst_cur;
  info->nbof_pin = fu_sext.max_pin_cur;
  info->nbof_net = fu_sext.max_net_cur;
  info->nbof_net_child = fu_sext.max_net_child_cur;
  info->nbof_pinm = fu_sext.max_pinm_cur;
  info->nbof_macro = fu_sext.max_macro_cur;
  info->time_step = fu_sext.time_step;
}

bool fu_write_design(int fd) {
  // The table lengths come from this header and not from the live counts, so
  // fu_general_info_counts must have filled it after the last record was added.
  const fu_general_info_record_t& h = fu_sext.general_info;
  std::vector<uint8_t> buf(fu_file_header_size);
  fu_encode_general_info(h, buf.data());
  if (!write_all(fd, buf.data(), fu_file_header_size)) return false;
  // The order of the calls is the order of the tables in the file, and && stops at the first
  // failure. Macros come before macro pins here, though the header holds their counts the other
  // way round. Each helper sizes the shared buf for itself.
  return write_prop_types(fd, fu_sext.property_instance, h.nbof_prop_instance, buf) &&
         write_prop_types(fd, fu_sext.property_pin, h.nbof_prop_pin, buf) &&
         write_prop_types(fd, fu_sext.property_net, h.nbof_prop_net, buf) &&
         write_chars(fd, h.nbof_char, buf) &&
         write_table(fd, fu_sext.arrayof_bstringptr, h.nbof_string, fu_file_string_size,
                     fu_encode_string, buf) &&
         write_table(fd, fu_sext.arrayof_bpropptr, h.nbof_prop, fu_file_prop_size, fu_encode_prop,
                     buf) &&
         write_table(fd, fu_sext.arrayof_binstptr, h.nbof_instance, fu_file_inst_size,
                     fu_encode_inst, buf) &&
         write_table(fd, fu_sext.arrayof_bpinptr, h.nbof_pin, fu_file_pin_size, fu_encode_pin,
                     buf) &&
         write_table(fd, fu_sext.arrayof_bnetptr, h.nbof_net, fu_file_net_size, fu_encode_net,
                     buf) &&
         write_table(fd, fu_sext.arrayof_bnetchildptr, h.nbof_net_child, fu_file_net_child_size,
                     fu_encode_net_child, buf) &&
         write_table(fd, fu_sext.arrayof_bmacroptr, h.nbof_macro, fu_file_macro_size,
                     fu_encode_macro, buf) &&
         write_table(fd, fu_sext.arrayof_bpinmptr, h.nbof_pinm, fu_file_pinm_size, fu_encode_pinm,
                     buf);
}

bool fu_write_design_file(const char* path) {
  toolkit::output::ReplacedFile out(path);
  if (out.file() == nullptr) return false;
  const int fd = fileno(out.file());
  // fchmod sets the mode exactly, whatever the umask. The data goes straight to the descriptor,
  // past the stream's own buffer. A failure returns before commit, so path keeps what it had.
  if (fchmod(fd, 0660) != 0 || !fu_write_design(fd)) return false;
  return out.commit();
}
