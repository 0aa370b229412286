// Signal states, the resolution of two drivers, time texts, and the message
// and integrity helpers of the engine.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "dk_engine.h"
#include "tm_shell.h"

// Packs a signal's value (0 to 3) and drive strength (0 to 4) into one number, value + 4 * drive,
// so that a legal state lies in 0 to 19; value 3 at drive 4 gives 19. Two drivers of one net meet
// in dk_net_state, whose answers for the 400 pairs are also stored in dk_resolution before main
// starts. Time counts become text and back through the step in fu_sext and the user unit in
// dk_ext. The remaining helpers print to the debug log or the display and keep the error and
// warning counts in tm_vext.
void dk_valdrive_to_state(INTEGER16 value, INTEGER16 drive, char* state) {
  if (value < 0 || value > 3 || drive < 0 || drive > 4) {
    *state = 0;
    return;
  }
  *state = static_cast<char>(value + 4 * drive);
}

// The inverse: 14 gives drive 14 / 4 = 3 and value 14 - 12 = 2. A state outside 0 to 19 reads as
// value 0 and drive 0.
void dk_state_to_valdrive(char state, INTEGER16* value, INTEGER16* drive) {
  if (state < 0 || state > 19) {
    *value = 0;
    *drive = 0;
    return;
  }
  *drive = static_cast<INTEGER16>(state / 4);
  *value = static_cast<INTEGER16>(state - 4 * *drive);
}

// Writes exactly two characters with no terminating zero, so a caller must pass the length on
// itself, as trace_state does. State 19 gives "1S"; a number out of range gives "iu", whose small
// u sets it apart from the "iU" of state 0.
void dk_state_to_statechar(char state, char text[2]) {
  static const char values[] = {'i', '0', 'x', '1'};
  static const char drives[] = {'U', 'Z', 'R', 'W', 'S'};
  if (state < 0 || state > 19) {
    text[0] = 'i';
    text[1] = 'u';
    return;
  }
  text[0] = values[state & 3];
  text[1] = drives[state / 4];
}

char dk_resolution[20][20];

namespace {
// Fills the resolution table once, before main.
const bool resolution_ready = [] {
  // Runs as a static initializer: code in another source file that runs before main may find the
  // table still zero.
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b < 20; ++b)
      dk_resolution[a][b] = dk_net_state(static_cast<char>(a), static_cast<char>(b));
  return true;
}();
}  // namespace

// The stronger drive wins outright. At equal drive, agreement on dk_val_0 or dk_val_1 is kept and
// other pairings give value 0 at that drive: states 19 and 17 share drive 4 but hold values 3 and
// 1, so the result is 16. State 0 has the weakest drive, which suits it as the start when many
// drivers are folded together.
char dk_net_state(char state1, char state2) {
  INTEGER16 v1, d1, v2, d2;
  dk_state_to_valdrive(state1, &v1, &d1);
  dk_state_to_valdrive(state2, &v2, &d2);
  if (d1 > d2) return state1;
  if (d2 > d1) return state2;
  if (v1 == v2 && (v1 == dk_val_0 || v1 == dk_val_1)) return state1;
  return static_cast<char>(4 * d1);
}

void dk_time_to_string(INTEGER32 time, tm_string_record_t* text) {
  const float step = fu_sext.time_step;
  const float unit = dk_ext.scale_user_unit;
  if (time == 0 || !(step > 0.0f) || !(unit > 0.0f)) {
    tm_copy_const("0.0", text);
    return;
  }
  char buf[64];
  int pos = 0;
  if (time < 0) buf[pos++] = '-';
  // Widened before the sign change, because the smallest 32-bit number has no positive 32-bit
  // counterpart.
  const int64_t mag = time < 0 ? -static_cast<int64_t>(time) : time;
  float v = static_cast<float>(mag) * step;
  v = v / unit;
  // The whole units are kept in a double, so that a step or unit from a
  // damaged file cannot take them past what an integer holds; an infinite
  // value has no fraction to count.
  double n = std::trunc(static_cast<double>(v) + 0.0001);
  long long d = std::isfinite(v)
                    ? static_cast<long long>(std::fabs(static_cast<double>(v) - n) * 1000.0 + 0.5)
                    : 0;
  // Rounding can fill the fraction: 2.9996 has n = 2 and d = 1000, which carries to "3.000". The
  // 0.0001 added above handles closer values: 2.99995 already truncates to 3.
  if (d >= 1000) {
    n += 1;
    d = 0;
  }
  snprintf(buf + pos, sizeof buf - pos, "%.0f.%03lld", n, d);
  tm_copy_const(buf, text);
}

void dk_string_to_time(const tm_string_record_t* text, INTEGER32* time, bool* error) {
  tm_check_string(text);
  *error = false;
  *time = 0;
  INTEGER32 i = 0;
  const INTEGER32 len = text->len;
  while (i < len && text->char_[i] == ' ') ++i;
  INTEGER32 sign = 1;
  if (i < len && text->char_[i] == '-') {
    sign = -1;
    ++i;
    while (i < len && text->char_[i] == ' ') ++i;
  }
  // A text of blanks, or a lone minus sign, counts as time 0 without an error.
  if (i >= len) return;
  int64_t number = 0;
  int64_t divisor = 1;
  bool decimals = false;
  for (; i < len && text->char_[i] != ' '; ++i) {
    const char c = text->char_[i];
    if (c >= '0' && c <= '9') {
      // Digits on both sides of the point gather in one integer while divisor tracks the decimals,
      // so "1.25" becomes 125 / 100. The limit is tested after each digit, which keeps the 64-bit
      // values far from overflow.
      number = number * 10 + (c - '0');
      if (decimals) divisor *= 10;
      // A text with more digits than a 32-bit count holds is refused.
      if (number > INT32_MAX || divisor > INT32_MAX) {
        *error = true;
        return;
      }
    } else if (c == '.') {
      decimals = true;
    } else {
      *error = true;
      return;
    }
  }
  const float value =
      static_cast<float>(number) * static_cast<float>(sign) / static_cast<float>(divisor);
  const float step = fu_sext.time_step;
  const float unit = dk_ext.scale_user_unit;
  if (!(step > 0.0f) || !(unit > 0.0f)) {
    *error = true;
    return;
  }
  const float product = value * unit;
  // Rounds to the nearest step, halves upward: 2.5 gives 3 and -2.5 gives -2. The range is tested
  // while this is still a double, since converting an oversized value to an integer is undefined.
  const double steps = std::floor(static_cast<double>(product / step) + 0.5);
  if (steps > INT32_MAX || steps < INT32_MIN) {
    *error = true;
    return;
  }
  *time = static_cast<INTEGER32>(steps);
}

// ---------------------------------------------------------------------------

namespace {

// A depth and not a flag, so that nested dk_debug_quiet objects keep dk_debug silent until the
// last one is destroyed.
int debug_quiet = 0;

}  // namespace

dk_debug_quiet::dk_debug_quiet() {
  ++debug_quiet;
}

dk_debug_quiet::~dk_debug_quiet() {
  --debug_quiet;
}

void dk_debug(const char* fmt, ...) {
  if (tm_vext.debugfile == nullptr || debug_quiet > 0) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(tm_vext.debugfile, fmt, ap);
  va_end(ap);
  fputc('\n', tm_vext.debugfile);
}

void dk_debug_text(const char* fmt, ...) {
  if (tm_vext.debugfile == nullptr || debug_quiet > 0) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(tm_vext.debugfile, fmt, ap);
  va_end(ap);
}

namespace {

// The path of a flat record for a trace line (cut where a record ends).
std::string trace_path(INTEGER32 sim_path) {
  tm_string_record_t s;
  fui_copy_string_fu_tm(sim_path, &s);
  return std::string(s.char_, static_cast<size_t>(s.len));
}

std::string trace_state(char state) {
  char text[2];
  dk_state_to_statechar(state, text);
  return std::string(text, 2);
}

}  // namespace

void dk_trace_step(const char* routine, const char* step, const fu_inst_record_t* inst) {
  if (tm_vext.debugfile == nullptr) return;
  dk_debug(" %s %s : %d", routine, step, inst != nullptr ? inst->self : 0);
}

void dk_trace_event(const char* routine, const fu_pin_record_t* pin, const fu_net_record_t* net) {
  if (tm_vext.debugfile == nullptr || pin == nullptr || net == nullptr) return;
  const char state = net->net.cur_state.state;
  INTEGER16 value = 0, drive = 0;
  dk_state_to_valdrive(state, &value, &drive);
  dk_debug(" %s : pin : \"%s\"  net : \"%s\"  state : %s  value : %d  drive : %d", routine,
           trace_path(pin->sim_path).c_str(), trace_path(net->sim_path).c_str(),
           trace_state(state).c_str(), value, drive);
}

void dk_trace_output(const char* routine, const fu_pin_record_t* pin, const fu_net_record_t* net,
                     char state, INTEGER32 delay) {
  if (tm_vext.debugfile == nullptr || pin == nullptr || net == nullptr) return;
  INTEGER16 value = 0, drive = 0;
  dk_state_to_valdrive(state, &value, &drive);
  dk_debug(" %s : pin : \"%s\"  net : \"%s\"  state : %s  value : %d  drive : %d  delay : %d",
           routine, trace_path(pin->sim_path).c_str(), trace_path(net->sim_path).c_str(),
           trace_state(state).c_str(), value, drive, delay);
}

// Ignores the quiet count and falls back to stderr when no log is open. The flush comes before the
// status is set, so the message is out whatever that call does next.
void dk_integrity_stop(const char* fmt, ...) {
  FILE* log = tm_vext.debugfile != nullptr ? tm_vext.debugfile : stderr;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(log, fmt, ap);
  va_end(ap);
  fputc('\n', log);
  fflush(log);
  tm_set_status(tm_code_file_data_invalid, status);
}

void dk_show(const char* text) {
  tm_string_record_t line;
  const size_t n = strnlen(text, tm_string_max_len);
  tm_copy_string(text, static_cast<INTEGER32>(n), &line);
  tm_display_list(&line);
}

void dk_concat_fu(INTEGER32 string_index, tm_string_record_t* out) {
  tm_string_record_t s;
  fui_copy_string_fu_tm(string_index, &s);
  tm_concat_line(&s, out);
}

void dk_concat_time(INTEGER32 time, tm_string_record_t* out) {
  tm_string_record_t s;
  dk_time_to_string(time, &s);
  tm_concat_line(&s, out);
}

void dk_show_path_line(const char* head, INTEGER32 sim_path, const char* tail) {
  tm_string_record_t line;
  tm_copy_string(head, static_cast<INTEGER32>(strnlen(head, tm_string_max_len)), &line);
  dk_concat_fu(sim_path, &line);
  tm_concat_astr(tail, static_cast<INTEGER32>(strlen(tail)), &line);
  tm_display_list(&line);
}

void dk_count_warning() {
  tm_count_add(&tm_vext.num_warnings);
}

void dk_count_error() {
  tm_count_add(&tm_vext.num_errors);
}

// Counts and prints, then returns: the caller has to give up its own setup, as the init routines
// of STABLE and SMOS do.
void dk_setup_error(const char* message, INTEGER32 sim_path) {
  dk_count_error();
  dk_show(message);
  dk_show_path_line(" !! \"", sim_path, "\" ");
}

void dk_setup_warning(const char* message, INTEGER32 sim_path, bool blank_path) {
  dk_count_warning();
  dk_show(message);
  dk_show_path_line(blank_path ? "    \"" : " !! \"", sim_path, "\" ");
}
