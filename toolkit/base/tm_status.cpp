// Status codes, the fatal status path, and the services beside it: status and
// address checks, the allocation-failure exit, the shell-command runner, the
// record-size listing and the toolkit's calendar.
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tm_vext.h"
#include "tm_status.h"
#include "tm_strings.h"
#include "tm_platform.h"
#include "tm_output.h"

// Holds the error names and the path a failed operation takes: tm_check, tm_check_ptr and
// tm_limit_reached lead to tm_set_status, which either throws to the owner of a trap or saves the
// context, closes what is open and aborts. Traps and refusals nest through file-level state that
// their constructors set and their destructors restore. Beside this path stand the debug log, the
// shell runner, a calendar computed by arithmetic alone, and the error and warning counts, which
// tm_check_counts_begin and tm_check_counts_stored must bracket around each design check.
const tm_error_array error_array = {"all_is_ok",
                                    "init_not_done",
                                    "config_invalid",
                                    "already_initialized",
                                    "display_mode_not_found",
                                    "display_mode_not_correct",
                                    "nb_of_plane_invalid",
                                    "no_gm_bitmap_exists",
                                    "init_or_open_file_not_done",
                                    "error_in_init",
                                    "file_creat_invalid",
                                    "file_open_invalid",
                                    "file_close_invalid",
                                    "current_file_invalid",
                                    "too_many_files",
                                    "file_name_not_found",
                                    "file_id_invalid",
                                    "file_read_invalid",
                                    "file_index_invalid",
                                    "file_data_invalid",
                                    "eof_file",
                                    "error_in_event_wait",
                                    "draw_text_invalid",
                                    "draw_cursor_invalid",
                                    "viewport_id_invalid",
                                    "viewport_bounds_invalid",
                                    "border_size_invalid",
                                    "draw_viewport_invalid",
                                    "drawing_viewport_impossible",
                                    "creating_viewport_impossible",
                                    "select_viewport_invalid",
                                    "viewport_doesnt_exist",
                                    "no_current_viewport",
                                    "too_many_viewports",
                                    "viewport_blocked",
                                    "nb_of_viewport_invalid",
                                    "nothing_displayed_in_viewport",
                                    "coordonate_conversion_overflow",
                                    "clipping_invalid",
                                    "display_cross_invalid",
                                    "no_current_object",
                                    "too_many_objects",
                                    "invalid_level",
                                    "object_id_invalid",
                                    "page_obj_id_invalid",
                                    "grid_obj_id_invalid",
                                    "object_structure_invalid",
                                    "cant_delete_instanced_object",
                                    "object_type_invalid",
                                    "object_family_invalid",
                                    "object_already_open",
                                    "object_create_invalid",
                                    "object_open_invalid",
                                    "object_close_invalid",
                                    "object_without_child",
                                    "cant_delete_main_object",
                                    "cant_delete_primary_object",
                                    "cant_move_main_object",
                                    "cant_move_primary_object",
                                    "invalid_instance_translate_2d",
                                    "invalid_arc3p_2d",
                                    "invalid_circle_2d",
                                    "invalid_grid_2d",
                                    "invalid_line_2d",
                                    "invalid_polyline_2d",
                                    "invalid_polyline5_2d",
                                    "invalid_rectangle_2d",
                                    "invalid_tag",
                                    "invalid_property_2d",
                                    "invalid_string",
                                    "invalid_text_height",
                                    "invalid_style",
                                    "attribute_color_invalid",
                                    "wrong_modelobj_mode",
                                    "too_many_displayed_object",
                                    "pick_aperture_size_invalid",
                                    "pick_aperture_invalid",
                                    "pick_mode_invalid",
                                    "pick_rule_invalid",
                                    "pick_object_not_found",
                                    "input_event_type_invalid",
                                    "wrong_display_mode",
                                    "illegal_color",
                                    "bounds_invalid",
                                    "name_length_invalid"};

void tm_debug(const char* format, ...) {
  if (tm_vext.debugfile == nullptr) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(tm_vext.debugfile, format, ap);
  va_end(ap);
}

bool tm_debug_close() {
  if (tm_vext.debugfile == nullptr) return true;
  // The stream's error flag persists, so a write that failed in an earlier tm_debug is still
  // reported here. Both tests must come before fclose, after which the stream may not be touched.
  const bool written = fflush(tm_vext.debugfile) == 0 && ferror(tm_vext.debugfile) == 0;
  const bool closed = fclose(tm_vext.debugfile) == 0;
  // Cleared even when the close failed, so later tm_debug calls return at once and a second close
  // reports true.
  tm_vext.debugfile = nullptr;
  return written && closed;
}

const char* tm_save_context_command() {
  const char* v = getenv("VELUMORA_SAVE_CONTEXT");
  // A variable that is set but empty counts as unset.
  return (v != nullptr && *v != '\0') ? v : tm_save_context_default;
}

namespace {

// Starts the save-context command without a shell, the directory as its only
// argument, and waits for it. Failures are ignored.
void run_save_context(const char* dir, int dir_len) {
  const char* cmd = tm_save_context_command();
  tm_debug(" !! cmd_system : \"%s %.*s\"\n", cmd, dir_len, dir);
  // Puts the line just logged into the file before the command can run.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  // The directory text comes with a length, while execv needs a NUL-terminated string. The caller
  // admits at most 163 characters, which leaves room for the NUL.
  char arg[tm_string_capacity];
  memcpy(arg, dir, static_cast<size_t>(dir_len));
  arg[dir_len] = '\0';
  pid_t pid = fork();
  if (pid == 0) {
    char* const argv[] = {const_cast<char*>(cmd), arg, nullptr};
    execv(cmd, argv);
    // Reached only when execv failed. _exit leaves the parent's buffered output and exit handlers
    // alone, which exit would flush and run a second time in the child.
    _exit(127);
  }
  if (pid < 0) return;
  int wstatus = 0;
  // A signal can interrupt the wait, which is then repeated; any other error ends it.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

tm_display_closing_hook_t tm_display_closing_hook = nullptr;
tm_fatal_status_hook_t tm_fatal_status_hook = nullptr;

namespace {

// The traps alive (nested ones count each).
int fatal_traps = 0;

// Which of a Trap and a Refusable was set last (the nearest owner of a
// fixed capacity reached): 0 none, 1 a Trap, 2 a Refusable.
int innermost_owner = 0;

}  // namespace

// Saves the previous owner before taking its place, so traps and refusals must end in the reverse
// order of their creation, as scoped objects do. With a Trap inside a Refusable, innermost_owner
// goes 0, 2, 1 and then back to 2 and 0.
toolkit::fatal::Trap::Trap() {
  ++fatal_traps;
  outer_ = innermost_owner;
  innermost_owner = 1;
}

toolkit::fatal::Trap::~Trap() {
  --fatal_traps;
  innermost_owner = outer_;
}

// The trap count is left alone: a Refusable covers tm_limit_reached only, and a status raised
// straight through tm_set_status still ends the program when no Trap lives.
toolkit::fatal::Refusable::Refusable() : outer_(innermost_owner) {
  innermost_owner = 2;
}

toolkit::fatal::Refusable::~Refusable() {
  innermost_owner = outer_;
}

void tm_limit_reached(INTEGER16 code, const char* what, STATUS_T* st) {
  tm_debug(" ?? tm_limit_reached : code : %d : %s\n", code, what);
  // Only the owner set last counts. A Trap inside a Refusable makes this test fail, and
  // tm_set_status below then throws Trapped instead of LimitReached.
  if (innermost_owner == 2) {
    // Stored before the throw, so the caller's status word holds the same value as on the fatal
    // path.
    st->all = tm_status_base + code;
    throw toolkit::fatal::LimitReached{code, what};
  }
  tm_set_status(code, st);
}

void tm_set_status(INTEGER16 error_code, STATUS_T* st) {
  // Code 41, for example, is stored as 0x06050029.
  st->all = tm_status_base + error_code;
  // Tests the number of live traps, not the innermost owner, so a Trap still catches a status
  // raised under a Refusable nested inside it.
  if (fatal_traps > 0) {
    tm_debug(" ?? error in tm_package  code : %d : taken back by the caller\n", error_code);
    throw toolkit::fatal::Trapped{error_code};
  }
  if (tm_fatal_status_hook != nullptr) {
    // The pointer is copied and cleared before the call, so a fatal status raised by the hook
    // comes back through here without calling it again.
    const tm_fatal_status_hook_t hook = tm_fatal_status_hook;
    tm_fatal_status_hook = nullptr;  // once, even when the hook itself fails
    hook(error_code);
  }

  // A code outside the table prints an empty name instead of reading past the array.
  const char* name =
      (error_code >= 0 && error_code < tm_error_count) ? error_array[error_code] : "";
  printf(" ?? error in tm_package  code : %d\n", error_code);
  printf(" ?? error  : %30s\n", name);
  // abort is not bound to flush stdio, so the message is pushed out now.
  fflush(stdout);

  // argcomline[1] is the second record, the first argument of the command line. This step comes
  // before the log is closed because run_save_context writes to it.
  if (tm_vext.all_init_done && tm_vext.nb_arg_comline >= 2) {
    const tm_string_record_t& dir = tm_vext.argcomline[1];
    if (dir.len >= 1 && dir.len <= 163) run_save_context(dir.char_, dir.len);
  }

  tm_debug_close();
  toolkit::output::discard_all();

  int slots = tm_vext.num_file_open;
  // Keeps the loop inside filear whatever the stored count says.
  if (slots > tm_max_file_slots) slots = tm_max_file_slots;
  for (int i = 0; i < slots; ++i) {
    tm_file_io_rec_t& slot = tm_vext.filear[i];
    if (slot.version_found && slot.file_io_id != nullptr) {
      fclose(slot.file_io_id);
      slot.file_io_id = nullptr;
    }
  }

  if (tm_vext.init_done && tm_vext.dpy != nullptr) {
    // The hook runs while the connection is still open, since it may need to send requests to the
    // X server.
    if (tm_display_closing_hook != nullptr) tm_display_closing_hook();
    XSetCloseDownMode(tm_vext.dpy, DestroyAll);
    // Sends the requests still queued and waits until the server has handled them, before the
    // connection goes.
    XSync(tm_vext.dpy, False);
    xdelayms(100);
    XCloseDisplay(tm_vext.dpy);
    tm_vext.dpy = nullptr;
  }

  // Ends the program by SIGABRT, so neither exit handlers nor destructors run.
  abort();
}

// Any nonzero status is raised again as code 13. The original value survives only in the log line,
// because tm_set_status overwrites the word.
void tm_check(STATUS_T* st) {
  if (st->all == 0) return;
  tm_debug(" tm_check :  status.all <> tm_operation_ok : %d\n", st->all);
  tm_set_status(tm_code_current_file_invalid, st);
}

void tm_check_ptr(INTEGER32 address) {
  // Both ends of the range are accepted.
  if (address >= tm_vext.admin && address <= tm_vext.admax) return;
  tm_debug(" !! error in tm_check_ptr : ptr : %d\n", address);
  tm_debug(" !! admin , admax  : %10d%10d\n", tm_vext.admin, tm_vext.admax);
  tm_set_status(tm_code_file_data_invalid, status);
}

void _OutMem() {
  fprintf(stderr, " \n!!  Error: _OutMem(tm_mod0) : Malloc Out of memory .\n");
  // Unlike the fatal path, exit flushes the standard streams and runs the exit handlers, and no
  // status word or trap is involved.
  exit(1);
}

void tm_system(tm_string_record_t* cmd) {
  tm_check_string(cmd);
  // A text of 199 characters passes the check above but is not run; 198 is the longest command
  // accepted.
  if (cmd->len > 198) return;
  char line[tm_string_capacity + 2];
  int n = cmd->len;
  memcpy(line, cmd->char_, static_cast<size_t>(n));
  if (n > 0 && (line[0] == '"' || line[0] == '\'')) {
    // Drop the first and the last character, whatever the last one is.
    if (n == 1) {
      // A lone quote becomes an empty command line; the general case below would compute a length
      // of -1.
      n = 0;
    } else {
      // The text "ls" in its quotes has n = 4: two characters move down and n becomes 2. Source
      // and target overlap, hence memmove.
      memmove(line, line + 1, static_cast<size_t>(n - 2));
      n -= 2;
    }
  }
  line[n] = '\0';
  line[n + 1] = '\0';
  // Output already buffered must appear before whatever the command prints.
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  int rc = system(line);
  (void)rc;
}

// Works in blocks of four years that begin with a leap year, so one division finds the block and a
// second the year in it. Every fourth year counts as leap, which agrees with the Gregorian
// calendar from March 1900 to February 2100.
void tm_date_of_seconds(int64_t seconds, INTEGER16* day, INTEGER16* month, INTEGER16* year,
                        INTEGER16* hour, INTEGER16* minute) {
  // Each entry is the number of days up to the end of that month; December needs none, as it takes
  // what is left.
  static const int leap_cum[11] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  static const int common_cum[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  constexpr int64_t cycle = 126230400;  // 1461 days
  constexpr int64_t leap_year = 31622400;
  constexpr int64_t common_year = 31536000;

  // 63072000 is 730 days, the two common years 1970 and 1971.
  int64_t s = seconds - 63072000;  // since 1 January 1972
  int64_t cycles = s / cycle;
  int64_t within = s % cycle;
  // Division truncates toward zero, so earlier times leave a negative remainder. For seconds = 0,
  // within goes from -63072000 to 63158400 and cycles to -1; the lines below then give 1972 - 4 +
  // 1 + 1 = 1970, day 1.
  if (within < 0) {  // before 1972: keep the remainder positive
    within += cycle;
    --cycles;
  }
  int64_t y;
  bool leap;
  if (within < leap_year) {
    y = 1972 + 4 * cycles;
    leap = true;
  } else {
    y = 1972 + 4 * cycles + 1 + (within - leap_year) / common_year;
    within = (within - leap_year) % common_year;
    leap = false;
  }
  int yday = static_cast<int>(within / 86400) + 1;
  *hour = static_cast<INTEGER16>((within % 86400) / 3600);
  *minute = static_cast<INTEGER16>((within % 3600) / 60);
  const int* cum = leap ? leap_cum : common_cum;
  // Stops at the first month whose running total reaches yday. Day 60 of a leap year stops at m =
  // 1 and gives 60 - 31 = 29 February; in a common year it stops at m = 2 and gives 60 - 59 = 1
  // March.
  int m = 0;
  while (m < 11 && yday > cum[m]) ++m;
  *month = static_cast<INTEGER16>(m + 1);
  *day = static_cast<INTEGER16>(m == 0 ? yday : yday - cum[m - 1]);
  *year = static_cast<INTEGER16>(y);
}

void tm_get_date(INTEGER16* day, INTEGER16* month, INTEGER16* year, INTEGER16* hour,
                 INTEGER16* minute) {
  struct timeval tv;
  int res = gettimeofday(&tv, nullptr);
  // On failure all five results are 0; no real date has day or month 0, so a caller can tell.
  if (res != 0) {
    printf(" !! error in gettimeofday : res : %2d\n", res);
    *day = *month = *year = *hour = *minute = 0;
    return;
  }
  tm_date_of_seconds(static_cast<int64_t>(tv.tv_sec), day, month, year, hour, minute);
}

void tm_count_add(INTEGER16* count, INTEGER32 n) {
  // The sum is taken in 64 bits so that it cannot wrap before the limit is applied: 32760 plus 10
  // is stored as 32767. A negative n adds nothing.
  const int64_t sum = static_cast<int64_t>(*count) + (n > 0 ? n : 0);
  *count = static_cast<INTEGER16>(sum < INT16_MAX ? sum : INT16_MAX);
}

namespace {

// The counts the last check stored, and what the checks set aside.
int checked_errors = 0;
int checked_warnings = 0;
int failures_aside = 0;
int warnings_aside = 0;

}  // namespace

void tm_check_counts_begin(INTEGER16* warnings) {
  // Only the growth since the last check is set aside. If that check stored 3 and the count is now
  // 5, 2 are kept and the 3 are dropped, as the new check will count its own findings afresh.
  if (tm_vext.num_errors > checked_errors) failures_aside += tm_vext.num_errors - checked_errors;
  checked_errors = 0;
  tm_vext.num_errors = 0;
  // A null pointer means the caller has no warning count; the errors are still handled.
  if (warnings != nullptr) {
    if (*warnings > checked_warnings) warnings_aside += *warnings - checked_warnings;
    *warnings = 0;
  }
  checked_warnings = 0;
}

// Must follow the check's own update of tm_vext.num_errors, which is read here. Without this call
// the next tm_check_counts_begin would take the check's findings for session errors and set them
// aside.
void tm_check_counts_stored(INTEGER16 warnings) {
  checked_errors = tm_vext.num_errors;
  checked_warnings = warnings;
}

// Errors counted since the last check began are not included; they are still in
// tm_vext.num_errors.
int tm_failures_aside() {
  return failures_aside;
}

int tm_warnings_aside() {
  return warnings_aside;
}
