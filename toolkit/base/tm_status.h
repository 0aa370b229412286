// Status codes, the fatal status path and the services beside it.
#pragma once

#include <cstdint>
#include <ctime>

#include "tm_records.h"

// Names of the 85 status codes, indexed by the code.
constexpr int tm_error_count = 85;
typedef char tm_error_array[tm_error_count][41];
extern const tm_error_array error_array;

// The spare status word and the pointer that designates it; operations that
// have no status parameter of their own pass `status`.
extern STATUS_T Rstatus;
extern STATUS_T* status;

// Status codes raised by the base layer itself (the names are in error_array).
enum : INTEGER16 {
  tm_code_init_or_open_file_not_done = 8,
  tm_code_current_file_invalid = 13,
  tm_code_file_id_invalid = 16,
  tm_code_file_index_invalid = 18,
  tm_code_file_data_invalid = 19,
  tm_code_object_id_invalid = 43,
  tm_code_object_type_invalid = 48,
  tm_code_invalid_string = 69,
};

// The fatal status routine: prints the code and its name, runs the
// save-context command once start-up is over, closes the debug log, the
// design-file streams and the display, and aborts (under a Trap it
// throws instead, below).
[[noreturn]] void tm_set_status(INTEGER16 error_code, STATUS_T* status);

// Set by a user-interface flavour that must put something of the X server
// back before the fatal path closes the display (the Xlib flavour's key
// auto-repeat); none otherwise.
typedef void (*tm_display_closing_hook_t)();
extern tm_display_closing_hook_t tm_display_closing_hook;

// Set by the files layer once it has read a design file: called first, with
// the code, so that a fatal status met while the program works on a design
// read from disk says which file; none before.
typedef void (*tm_fatal_status_hook_t)(INTEGER16 error_code);
extern tm_fatal_status_hook_t tm_fatal_status_hook;

namespace toolkit::fatal {

// What a fatal status raised under a Trap throws: its code.
struct Trapped {
  INTEGER16 code;
};

// While one of these lives, a fatal status does not end the program:
// tm_set_status sets the status word and throws a Trapped, which ends
// the routine that raised it and every routine up to the trap's owner. Only
// the toolkit sets a trap, around a piece of work it can take back whole (the
// reading of a design on demand); what it throws never reaches a caller of
// the procedural API.
class Trap {
 public:
  Trap();
  ~Trap();
  Trap(const Trap&) = delete;
  Trap& operator=(const Trap&) = delete;

 private:
  int outer_;
};

// What a command throws when it would pass a fixed capacity of the session
// (the 30000 objects of a design, the 32 file slots) while its dispatcher
// can refuse it (a Refusable lives): the status code and the capacity reached,
// in words ("the design has reached its 30000 objects").
struct LimitReached {
  INTEGER16 code;
  const char* what;
};

// While one of these lives, and no Trap was set inside it, a fixed capacity
// reached (tm_limit_reached) does not end the program: it throws a
// LimitReached, which the owner (the command dispatcher of the interactive
// programs) catches to refuse the command and take back what it changed.
class Refusable {
 public:
  Refusable();
  ~Refusable();
  Refusable(const Refusable&) = delete;
  Refusable& operator=(const Refusable&) = delete;

 private:
  int outer_;
};

}  // namespace toolkit::fatal

// A fixed capacity reached: `code` (41 too_many_objects, 14 too_many_files)
// with the capacity in words. Under a Refusable it throws a LimitReached;
// otherwise it takes the fatal status path with the code (a Trap there
// throws its Trapped, as always).
[[noreturn]] void tm_limit_reached(INTEGER16 code, const char* what, STATUS_T* status);

// Returns when status->all is 0; otherwise logs the value and raises 13.
void tm_check(STATUS_T* status);

// Address sanity check against the configured range (tm_vext.admin/admax).
void tm_check_ptr(INTEGER32 address);

// Allocation-failure exit (status 1).
[[noreturn]] void _OutMem();

// Runs the record's text as a shell command line and waits for it.
void tm_system(tm_string_record_t* cmd);

// Writes the record-size listing to the debug log.
void tm_debug_test();

// One line of the size listing: a record line (leading blank, name in 32
// columns) or a scalar line (no blank, name in 33 columns).
void tm_debug_size_record(const char* name, long size);
void tm_debug_size_scalar(const char* name, long size);

// The current UTC date and time from the toolkit's own calendar.
void tm_get_date(INTEGER16* day, INTEGER16* month, INTEGER16* year, INTEGER16* hour,
                 INTEGER16* minute);

// The same calendar for a given count of seconds since 1 January 1970 UTC.
void tm_date_of_seconds(int64_t seconds, INTEGER16* day, INTEGER16* month, INTEGER16* year,
                        INTEGER16* hour, INTEGER16* minute);

// Writes a line to the debug log when it is open (printf-style).
void tm_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes and closes the debug log when it is open; tm_debug writes nothing
// after it. False when the log could not be written whole (a write, the
// flush or the close failed: a full disk); true otherwise, none open
// included.
bool tm_debug_close();

// The save-context command: $VELUMORA_SAVE_CONTEXT, or the default path.
const char* tm_save_context_command();
constexpr const char* tm_save_context_default = "/users/velumora/bin/save_context";

// Adds `n` (0 or more) to an error or warning count, stopping at the largest
// value a 16-bit count holds (32767) instead of wrapping: a session with more
// errors than that ends with 32767, never with a negative or zero count.
// Every error and warning count of the programs is raised through it.
void tm_count_add(INTEGER16* count, INTEGER32 n = 1);

// A design check (CHEck SHEet, CHEck SYMbol) stores its own counts in
// tm_vext.num_errors and in the program's warning count, which a save and
// the commands that need a clean design read. What the session counted
// there since the last check (files not written, command files and
// co-processes not started, a RUN's findings) is set aside at the start of a
// check, which empties both; the closing summaries add it back. After
// storing its counts, the check tells them.
void tm_check_counts_begin(INTEGER16* warnings);
void tm_check_counts_stored(INTEGER16 warnings);
// The errors and the warnings set aside by the checks so far.
int tm_failures_aside();
int tm_warnings_aside();
