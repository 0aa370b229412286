// Scalar widths, the status word and the small records shared by the whole
// toolkit: bounded text records, points and boxes.
#pragma once

#include <cstdint>

typedef int16_t INTEGER16;
typedef int32_t INTEGER32;

// The number of a file slot, 1 to 32.
typedef uint8_t tm_file_index_t;

// The status word of every toolkit operation. Only `all` is set and tested:
// 0 is success (tm_operation_ok), a failure is 0x06050000 plus the code.
union STATUS_T {
  INTEGER32 all;
  struct {
    uint8_t subsys;
    uint8_t modc;
    INTEGER16 code;
  };
};

constexpr INTEGER32 tm_operation_ok = 0;
constexpr INTEGER32 tm_status_base = 0x06050000;

// Capacities of the bounded text records.
constexpr int tm_string_capacity = 204;
constexpr int tm_string_max_len = 199;  // longest text a string record holds
constexpr int tm_name_capacity = 64;
constexpr int tm_name_max_len = 63;  // longest name an operation builds
constexpr int tm_value_capacity = 96;
constexpr int tm_value_max_len = 95;  // longest value an operation builds

// General text: commands, paths, messages, history lines. The characters are
// the first `len` of `char_`, all printable ASCII, with a NUL after them.
union tm_string_record_t {
  struct {
    INTEGER32 len;
    char char_[tm_string_capacity];
  };
  char all[tm_string_capacity];
  struct {
    INTEGER32 len2;
    char charun;
  };
};

// Property names.
struct tm_name_record_t {
  INTEGER32 len;
  char char_[tm_name_capacity];
};

// Property values.
struct tm_value_record_t {
  INTEGER32 len;
  char char_[tm_value_capacity];
};

// Object ids of one slot stop here.
constexpr INTEGER16 tm_max_object_id = 30000;

// The vertex and segment bucket lists divide a page into 8 by 8 buckets.
constexpr int tm_buckets = 8;

// A point and a box in design units.
struct tm_pointreal_t {
  INTEGER32 x;
  INTEGER32 y;
};

struct tm_boundsreal_t {
  INTEGER32 xmin;
  INTEGER32 ymin;
  INTEGER32 xmax;
  INTEGER32 ymax;
};

// A point in pixels.
struct tm_point16_t {
  INTEGER16 x;
  INTEGER16 y;
};

// A box in pixels.
struct tm_bounds16_t {
  INTEGER16 xmin;
  INTEGER16 ymin;
  INTEGER16 xmax;
  INTEGER16 ymax;
};

// The stored command-line arguments: record 1 the program name, record 2 the
// first argument, and so on.
constexpr int tm_max_args = 40;
typedef tm_string_record_t tm_array_argcomline_t[tm_max_args];

// A set of characters (codes 0 to 127 may be members; 128 and above never are).
struct tm_char_set_t {
  uint32_t bits[8];
};
