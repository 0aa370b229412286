// Pieces the command handlers of the logic simulator share: word texts,
// state and time words, and the refusal lines of the output convention.
#pragma once

#include <deque>
#include <memory>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lusp8.h"
#include "tm_interp.h"

namespace dkc {

// A record of the simulator's lists: such records are unlinked, never
// freed, and live until the process ends. The pool is never destroyed, so
// that what they lead to (the histories of their nets) stays reachable to
// the very end, after the flat design has been given back.
template <class T>
T* keep_record() {
  static auto* pool = new std::deque<std::unique_ptr<T>>;
  pool->push_back(std::make_unique<T>());
  return pool->back().get();
}

inline std::string word(const tm_string_record_t& w) {
  return std::string(w.char_, static_cast<size_t>(w.len > 0 ? w.len : 0));
}

inline bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first character of a word in upper case (a blank for an empty word).
inline char first_upper(const tm_string_record_t& w) {
  if (w.len < 1) return ' ';
  const char c = w.char_[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// True when the word begins with "/" or a letter.
inline bool name_word(const tm_string_record_t& w) {
  return w.len >= 1 && (w.char_[0] == '/' || is_letter(w.char_[0]));
}

inline std::string time_text(INTEGER32 t) {
  tm_string_record_t s;
  dk_time_to_string(t, &s);
  return word(s);
}

// A state word: a value character, then optionally a drive character.
bool state_word(const tm_string_record_t& w, char* state);

// A time word of 0 or more.
inline bool read_time(const tm_string_record_t& w, INTEGER32* t) {
  bool error = false;
  dk_string_to_time(&w, t, &error);
  return !error && *t >= 0;
}

// `head` plus words from..n-1, then the error line.
inline void refuse(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from,
                   const char* line) {
  tm_interp_echo(head, n, kw, from);
  tm_interp_show(line);
}

// `head`, then each of words from..n-1 between double quotes and followed by `sep`.
inline void quoted_echo(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from,
                        const char* sep = " ") {
  std::string out = head;
  for (int i = from; i < n; ++i) out += "\"" + word(kw[i]) + "\"" + sep;
  tm_interp_show(out.c_str());
}

// A quoted-value line: label, the value between double quotes, a blank.
inline void show_value(const char* label, const std::string& value) {
  tm_interp_show_quoted(label, value.data(), static_cast<int>(value.size()));
}

// The text of a flat string (a net's or pin's simulation path).
std::string fu_text(INTEGER32 string_index);

// The Result page is drawn again (a no-op while no page is built).
void update_result_page();

// The CONTEXT page is drawn again (a no-op while nothing draws it).
void update_context_page();

// A net picked on the context sheet: the sheet's net and the vertex or pin
// property family found at the point, and the flat net of that sheet net.
struct picked_net {
  INTEGER16 net_id;
  INTEGER16 at_id;
  fu_net_record_t* net;
  std::string name;  // the flat net's name looked up
};
// The steps of a pick once its point is known: the context level, the
// sheet of that level, the vertex or pin at the point, the flat net. False
// after the refusal lines ("# PROBe " and the like in `head`, `what` the
// command named in the level errors; `quote_name` adds the looked-up
// name after a flat net that is not found).
bool pick_net_at(tm_pointreal_t p, const char* head, INTEGER16 n, tm_string_record_t* kw,
                 const char* what, bool quote_name, picked_net* out);
// The cursor point rounded to the grid, refused ("cursor outside of page")
// when it lies off the sheet's page.
bool cursor_point(const char* head, INTEGER16 n, tm_string_record_t* kw, tm_pointreal_t* p);

}  // namespace dkc

// The file slot shown at a level of the context hierarchy (1 to 28), 0
// outside.
tm_file_index_t dk_level_file(INTEGER16 level);

// Net picking on the context sheet: the net of a live vertex lying exactly
// at the point, else of a live instance pin there (its pin property
// family's id in `vertex_id`).
void dk_find_verpin_at_pt1(tm_file_index_t file_index, INTEGER32 x, INTEGER32 y, INTEGER16* net_id,
                           INTEGER16* vertex_id, bool* found, STATUS_T* st);

// What draws the CONTEXT page again: the context sheet viewing sets it;
// while none is set nothing is drawn.
extern void (*dk_context_page_hook)();
// What shows the whole page of the sheet in a slot (the slot shown on the
// CONTEXT page) fitted into it; none: nothing is drawn.
extern void (*dk_context_picture_all_hook)(uint8_t slot);

// The probe label of a sheet net (the name drawn at the vertex or pin
// picked), set or taken away; the context page draws it.
void dk_probe_label(tm_file_index_t file_index, INTEGER16 net_id, INTEGER16 at_id,
                    const tm_string_record_t& name);
void dk_probe_unlabel(tm_file_index_t file_index, INTEGER16 net_id);

// Handlers of the stimulus, run-control, timing and saved-state commands.
void dk_force_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_clock_period_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_break_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_run_cmd(INTEGER16* nk, tm_string_record_t* kw);
// LIST OBJ (exactly two words, the second beginning with OBJ): the object
// dump of the file shown on the CONTEXT page.
bool dk_list_obj_test(INTEGER16 n, const tm_string_record_t* kw);
void dk_list_obj_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_forget_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_probe_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_probe_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_break_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_update_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_regenerate_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_reset_sim_time_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_history_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_timing_coeficient_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_timing_index_cmd(INTEGER16* nk, tm_string_record_t* kw);
// TIMing INDex on its words; a refused range word is echoed with the
// command before the error line, in both programs.
void dk_timing_index(INTEGER16 n, tm_string_record_t* kw);
void dk_spike_check_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_spike_min_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_spike_model_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_save_state_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_restore_state_cmd(INTEGER16* nk, tm_string_record_t* kw);

// The drawing switches and the commands that only answer (DISplay,
// TRANScript ON or OFF, HARDcopy, PLOt SHEet, SEArch) and STAtus KEY.
void dk_display_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_transcript_cmd(INTEGER16* nk, tm_string_record_t* kw);
bool dk_transcript_test(INTEGER16 n, const tm_string_record_t* kw);
void dk_hardcopy_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_plot_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_search_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_key_cmd(INTEGER16* nk, tm_string_record_t* kw);

// Handlers of the status commands of the context sheet.
void dk_status_net_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_object_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_prop_cmd(INTEGER16* nk, tm_string_record_t* kw);

// Handlers of the result signals and the result page commands.
void dk_define_bus_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_list_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_trace_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_bus_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_window_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_time_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_period_list_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_period_trace_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_scale_trace_time_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_scale_user_unit_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_switche_list_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_move_signal_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_pop_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_write_list_cmd(INTEGER16* nk, tm_string_record_t* kw);

// Moves a signal's result cursor to the state valid at a time.
void dk_signal_cursor_to(fu_signal_rec_t* s, INTEGER32 t);

// The TRACE rows and waveforms, drawn through a painter: the Result page
// on the screen (pixels, y down) or the plot file (plotter units, y up).
struct dk_trace_painter {
  virtual ~dk_trace_painter() = default;
  virtual void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32 color,
                    INTEGER16 style) const = 0;
  virtual void text(int64_t x, int64_t y, const std::string& text) const = 0;
  virtual void grid(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int columns,
                    int rows) const = 0;
};
struct dk_trace_layout {
  int64_t x_first;            // x of the window's start
  int64_t width;              // waveform width N
  int64_t half;               // offset of the levels 0 and 1 from a row's middle
  int up;                     // +1 when y grows upwards, -1 when it grows downwards
  INTEGER16 rows;             // rows shown from trace_cur_row
  int64_t row_y0, row_pitch;  // middle of the first row shown, and the step
  int64_t name_x, name_y0, name_pitch;
  int64_t label_y;  // the time labels
  // A window not simulated yet (its start at or after the current time)
  // ends the drawing at the first waveform that reaches it: no later
  // waveform and no grid on the page, nothing more of that bus in a bus.
  bool unsimulated_ends = false;
  // Each bus entry named in the debug log before its waveforms.
  bool bus_lines = false;
  // The plot file's drawing, which names itself so in the debug log.
  bool plot = false;
};
void dk_update_row_trace(fu_bus_rec_t* upto);
void dk_trace_draw(const dk_trace_painter& painter, const dk_trace_layout& layout);
// A painter that draws nothing: dk_trace_draw with it numbers the rows and
// writes the debug lines of the drawing alone (a Result page owed while
// lines run one after another, tm_interp.h).
struct dk_trace_unpainted : dk_trace_painter {
  void line(int64_t, int64_t, int64_t, int64_t, INTEGER32, INTEGER16) const override {}
  void text(int64_t, int64_t, const std::string&) const override {}
  void grid(int64_t, int64_t, int64_t, int64_t, int, int) const override {}
};
// Writes the TRACE page as a plot file; false when it cannot be opened.
// `named`: the path is the user's word (a device named there is written in
// place; otherwise only a regular file is).
bool dk_plot_pcl_trace(const std::string& path, bool turned, bool named);
void dk_plot_trace_cmd(INTEGER16* nk, tm_string_record_t* kw);

// What draws the Result page again (none while the program has no page).
extern void (*dk_result_page_hook)();

// The LIST rows: the next row time in change mode, a signal's letters at its
// cursor (none without recorded states), every LIST cursor moved to a time.
INTEGER32 dk_list_get_nextime(INTEGER32 t);
// The latest recorded change before a time over all LIST entries, -1 when
// none (paging backwards).
INTEGER32 dk_list_get_prevtime(INTEGER32 t);
std::string dk_list_letters(const fu_signal_rec_t* s);
void dk_list_cursors_to(INTEGER32 t);

// The list file writers (the LIST columns laid out first).
extern FILE* dk_wli;
void dk_update_column_list(fu_bus_rec_t* upto);
// One place of the LIST layout: a plain signal where it stands in the list,
// with its column and name line there. A signal listed alone and again in a
// bus, or in two buses, has a place each (its record keeps the last one).
// `bus` is the bus it is a member of here (none for an entry); `word` the
// outermost combined bus around it, whose name stands for all its members,
// and `word_start` true on that word's first member; `buses` the places of
// the buses around it, outermost first (each place of a bus in the walk has
// a number of its own).
struct dk_list_place {
  fu_signal_rec_t* sig;
  INTEGER16 column;
  INTEGER16 row;
  const fu_bus_rec_t* bus;
  const fu_bus_rec_t* word;
  bool word_start;
  const std::vector<int>* buses;
};
// The name the LIST page writes at a place, visited in layout order: a bus
// inside a bus names its members by its own rule; a combined bus writes its
// own name at its first shown plain member, and nothing more of it is named
// after that; a separate bus names each shown plain member; an entry its
// own name. `done` keeps the places of the combined buses already named.
enum class dk_list_name_kind { none, entry, member, combined };
dk_list_name_kind dk_list_page_name(const dk_list_place& p, bool shown, std::set<int>* done);
// Lays out the LIST columns as dk_update_column_list does and hands every
// place to `visit` (when given) in list order, left to right; a bus without
// members (or a member bus that is none) to `empty` (when given) where it
// stands.
void dk_list_layout(fu_bus_rec_t* upto, const std::function<void(const dk_list_place&)>* visit,
                    const std::function<void(const fu_bus_rec_t*)>* empty = nullptr);
// What the LIST page's name writer and row writer say in the debug log of a
// bus that has nothing to show, for dk_list_layout's `empty`.
extern const std::function<void(const fu_bus_rec_t*)> dk_list_empty_bus_names;
extern const std::function<void(const fu_bus_rec_t*)> dk_list_empty_bus_row;
void dk_list_wfile_signame();
void dk_list_wfile_sigresult(INTEGER32 begin, INTEGER32 end);

// Empties the key bindings and sets the default key and button bindings
// (both flavours).
void dk_set_default_bindings();

// Completes an abbreviated setting command on the command line with its
// current value (both flavours).
void dk_expand_cmd(tm_string_record_t* loc_str_cmd);

// ---- Start-up steps both flavours take ----
// The delay choice of timing index 0 and of every timing index from the
// program's word: MIn, TYp (also when there is no word) or MAx. Another
// word is reported and sets `bad`; its second letter still chooses.
void dk_take_delay_choice(const tm_string_record_t& delay, STATUS_T* bad);
// The flat design (the program's fifth word, design_fu when none) opened
// in the directory; a design that cannot be opened ends the program with
// status 1. Its errors and warnings add to the program's counts.
void dk_open_flat_design(const tm_string_record_t& dir, STATUS_T* st);
