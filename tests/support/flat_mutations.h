// Damaged copies of the half adder's flat design file (examples/hilo/adder):
// each case changes one field of one record, a few bytes, and the flat
// design reader refuses the copy at load with the line given. The reader's
// own tests load them; gish and lusp must end with that line and exit 1.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport.h"

namespace flatmut {

struct Mutation {
  const char* what;
  const char* kind;  // "string", "instance", "pin" or "net"
  int32_t index;     // the record, from 1
  int offset;        // of the field in the record
  int width;         // of the field: 1, 2 or 4 bytes
  int32_t value;
  const char* refusal;  // what follows "invalid file '<path>' : " in the refusal line
};

// The refusal line the reader prints (and logs) for a case, naming the file
// it read at `path`.
inline std::string refusal_line(const Mutation& m, const std::string& path) {
  return "!!! ERROR : FUI_INIT_DFI : invalid file '" + path + "' : " + m.refusal + "\n";
}

inline std::string adder() {
  return testsupport::read_file(std::string(VELUMORA_SOURCE_DIR) +
                                "/examples/hilo/adder/design_fu");
}

// Where a record lies in a flat design file, from the counts of its header.
inline size_t record_offset(const std::string& file, const char* kind, int32_t index) {
  auto count = [&](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return static_cast<size_t>(v);
  };
  size_t at = 68 + 416 * (count(12) + count(16) + count(20)) + count(24);
  struct Table {
    const char* kind;
    size_t size;
    size_t count_at;
  } const tables[] = {{"string", 12, 28},
                      {"property", 16, 32},
                      {"instance", 44, 36},
                      {"pin", 120, 40},
                      {"net", 160, 44}};
  for (const Table& t : tables) {
    if (std::strcmp(t.kind, kind) == 0) return at + t.size * static_cast<size_t>(index - 1);
    at += t.size * count(t.count_at);
  }
  return std::string::npos;
}

inline std::string mutate(std::string file, const Mutation& m) {
  const size_t at = record_offset(file, m.kind, m.index) + static_cast<size_t>(m.offset);
  for (int k = 0; k < m.width; ++k)
    file[at + static_cast<size_t>(k)] =
        static_cast<char>(static_cast<uint32_t>(m.value) >> (8 * k));
  return file;
}

// The adder: instances 1 to 5 with pins 1 to 14 in order (three each, the
// inverter two); input chains: net 1 pins 1, 4; net 2 pins 2, 8; net 5 pins
// 5, 7, 13; nets 6 and 7 pins 10 and 11; output pins 3, 6, 9, 12, 14.
inline const std::vector<Mutation>& adder_mutations() {
  static const std::vector<Mutation> cases = {
      {"a pin chain that loops", "pin", 4, 92, 4, 1, "pin 4 : next_pin_in_ind 1 closes a loop"},
      {"a net that is its own sub-net", "net", 1, 136, 4, 1,
       "net 1 : first_sub_net refers to itself"},
      {"a chain longer than its count", "net", 5, 40, 2, 2,
       "net 5 : nb_pin_in 2, yet its chain from pin 5 holds 3 pins"},
      {"children the net does not have", "net", 1, 20, 4, 1,
       "net 1 : nb_of_child 1, yet its chain from child 0 holds 0"},
      {"a pin of another net on a chain", "pin", 1, 84, 4, 3,
       "pin 1 : net_ind 3, yet on the input chain of net 1"},
      {"an output on an input chain", "pin", 4, 8, 2, 2,
       "pin 4 : io_type 2 on the input chain of net 1"},
      {"a net whose self is another", "net", 2, 0, 4, 9, "net 2 : self 9"},
      {"a pin of another instance", "pin", 2, 72, 4, 2,
       "pin 2 : instance_ind 2, yet among the pins of instance 1"},
      {"a bit of a net that is no bus", "net", 7, 124, 4, 3,
       "net 7 : bus 3, posinbus 0 is no bit of that bus"},
      {"a pin without its path", "pin", 3, 68, 4, 0, "pin 3 : sim_path 0 is no string record"},
      {"a timing index beyond 120", "instance", 1, 8, 1, 121,
       "instance 1 : timing_index 121 outside 0 to 120"},
      {"a string near the largest position", "string", 1, 0, 4, 0x7FFFFFF0,
       "string 1 : index 2147483632, len 1 outside the 326 characters"},
      {"the largest delay", "net", 5, 92, 4, 0x7FFFFFFF,
       "net 5 : rise 2147483647 outside 0 to 536870911"},
      {"a negative delay", "pin", 14, 52, 4, -5, "pin 14 : fall -5 outside 0 to 536870911"},
  };
  return cases;
}

}  // namespace flatmut
