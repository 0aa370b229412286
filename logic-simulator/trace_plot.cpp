// The TRACE rows and waveforms of the logic simulator, drawn through a
// painter (the Result page on the screen, or the plot file), and PLOt TRAce
// with its PCL 5 / HP-GL/2 plot file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dk_engine.h"
#include "lusp_cmd.h"
#include "tm_output.h"

using namespace dkc;

namespace {

// The current trace_signal may stand anywhere in the doubly linked list, so this walks back to its
// head; the result is null when there are no traces.
fu_signal_rec_t* first_trace() {
  fu_signal_rec_t* s = dk_ext.trace_signal;
  while (s != nullptr && s->previous != nullptr) s = s->previous;
  return s;
}

// Continues the shared counter list_work_row. With the counter at 3 and three plain members, a
// combined bus puts all of them on row 4, while a separate bus gives them rows 4, 5 and 6. A
// member bus is numbered by its own combine flag.
void number_bus(fu_bus_rec_t* bus, int depth) {
  // The depth limit ends the recursion should a bus contain itself, directly or through others.
  if (bus == nullptr || depth > 1000) return;
  bool advanced = false;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus) {
      // The row recorded for a member bus is the next free one, taken before the recursion moves
      // the counter.
      m->row = static_cast<INTEGER16>(dk_ext.list_work_row + 1);
      number_bus(m->bus, depth + 1);
      continue;
    }
    if (!bus->combine || !advanced) ++dk_ext.list_work_row;
    advanced = true;
    m->row = dk_ext.list_work_row;
    m->column = 1;
  }
}

// The drawing of a state: level (-1 low, 0 middle, 1 high), colour, style.
struct look {
  int level;
  INTEGER32 color;
  INTEGER16 style;
};

// Turns a state code of 0 to 19 into its drawing; any other code gets the middle level with colour
// 4 and style 4. The value picks the level and the drive picks the style, so value 1 with drive
// dk_drv_s gives level 1, colour 5, style 0.
look look_of(char state, const look& before) {
  if (state < 0 || state >= 20) return {0, 4, 4};
  INTEGER16 value = 0, drive = 0;
  dk_state_to_valdrive(state, &value, &drive);
  look l{0, 5, 0};
  if (value == dk_val_i) l.color = 1;
  if (value == dk_val_0) l.level = -1;
  if (value == dk_val_1) l.level = 1;
  switch (drive) {
    case dk_drv_s:
      l.style = 0;
      break;
    case dk_drv_w:
      l.style = 1;
      break;
    case dk_drv_r:
      l.style = 2;
      break;
    case dk_drv_z:
      l.style = 3;
      break;
    // An unlisted drive overrides the colour already chosen from the value, but keeps the level.
    default:
      l.style = 4;
      l.color = 4;
      break;
  }
  (void)before;
  return l;
}

struct waveform_frame {
  const dk_trace_painter* painter;
  int64_t x_first;  // x of the window's start
  int64_t width;    // N
  int64_t half;     // level offset
  int up;           // +1: level 1 above (y grows up), -1: y grows down
  INTEGER16 first_row;
  INTEGER16 rows;
  int64_t (*row_y)(const waveform_frame&, INTEGER16 row);
  int64_t y0, pitch;
  bool unsimulated_ends;
};

// Maps a time to an x, with 20 times trace_scale filling the width. With scale 100 and width 1480,
// a time 500 after the window's start lands at 500 * 1480 / 2000 = 370 from the left edge.
int64_t x_of(const waveform_frame& f, INTEGER32 t) {
  int64_t d = static_cast<int64_t>(t) - dk_ext.trace_cur_time;
  int64_t T = 20 * static_cast<int64_t>(dk_ext.trace_scale);
  // Both terms are cut by the same factor, so the ratio holds; what is lost is under 1000 time
  // units in a window of more than 1000000.
  if (T > 1000000) {
    d /= 1000;
    T /= 1000;
  }
  if (T <= 0) return f.x_first;
  return f.x_first + d * f.width / T;
}

// One waveform; false when the window is not simulated yet and the drawing
// ends here (with `unsimulated_ends`).
bool draw_signal(const waveform_frame& f, fu_signal_rec_t* s, const char* who) {
  // A row out of range skips this signal only: true lets the caller go on with the next one.
  if (s->row < 1 || s->row > 1024) {
    dk_debug("%s : INVALID row : %d : name : \"%.*s\"", who, s->row, s->name.len, s->name.char_);
    return true;
  }
  if (s->row < f.first_row || s->row >= f.first_row + f.rows) return true;
  const INTEGER32 start = dk_ext.trace_cur_time;
  const int64_t window_end =
      static_cast<int64_t>(start) + 20 * static_cast<int64_t>(dk_ext.trace_scale);
  // Nothing is drawn past the simulated time, so the waveform stops at the window's end or at
  // cur_time, whichever comes first.
  const int64_t end = window_end < dk_ext.cur_time ? window_end : dk_ext.cur_time;
  // The cursor still stands where the last drawing left it, so it has to be brought back to the
  // window's start before the walk below.
  dk_signal_cursor_to(s, start);
  fu_list_state_rec_t* c = s->list_state_cur;
  if (c == nullptr) return true;
  if (f.unsimulated_ends && end <= start) return false;
  // The waveform starts at the left edge with the state in force there, or
  // with the first recorded state when the window starts before it.
  const int64_t mid = f.row_y(f, s->row);
  // Multiplying by up lets one formula serve both directions of y: level 1 is above the middle
  // whether y grows up or down.
  auto y_of = [&](int level) { return mid + level * f.up * f.half; };
  look cur = look_of(c->state, look{0, 4, 4});
  int64_t x = f.x_first;
  INTEGER32 sample = c->time > start ? c->time : start;
  for (;;) {
    fu_list_state_rec_t* next = c->next;
    // With a period set, changes closer than one period to the last sample are passed over. From
    // sample 0 with period 100 and changes at 30, 80, 120 and 210, the one at 120 is drawn and the
    // sample becomes 100, then the one at 210 is drawn and the sample becomes 200.
    if (dk_ext.trace_period_on) {
      const int64_t want = static_cast<int64_t>(sample) + dk_ext.trace_period;
      while (next != nullptr && next->time < want) next = next->next;
      // A sample point beyond the end drops the remaining changes, and the current state is drawn
      // on to the end.
      if (want > end) next = nullptr;
      if (next != nullptr) sample = static_cast<INTEGER32>(want);
    }
    // A change exactly at the end is still drawn.
    if (next == nullptr || next->time > end) break;
    const look nl = look_of(next->state, cur);
    const int64_t nx = x_of(f, next->time);
    if (nl.level == cur.level) {
      f.painter->line(x, y_of(cur.level), nx, y_of(cur.level), cur.color, cur.style);
    } else {
      f.painter->line(x, y_of(cur.level), nx, y_of(cur.level), cur.color, cur.style);
      // The vertical edge takes the colour and style of the state being entered, the horizontal
      // part before it those of the state being left.
      f.painter->line(nx, y_of(cur.level), nx, y_of(nl.level), nl.color, nl.style);
    }
    x = nx;
    cur = nl;
    c = next;
    s->list_state_cur = c;
  }
  // The loop draws a state only when its successor is found, so the last one is closed here.
  f.painter->line(x, y_of(cur.level), x_of(f, static_cast<INTEGER32>(end)), y_of(cur.level),
                  cur.color, cur.style);
  return true;
}

// A bus's waveforms; a window not simulated yet ends this bus only.
void draw_bus(const waveform_frame& f, fu_bus_rec_t* bus, int depth) {
  if (bus == nullptr) {
    tm_debug(" DK_TRACE_PLOTBUSRESULT   :END (no bus): ");
    return;
  }
  if (bus->signal == nullptr) {
    dk_debug(" DK_TRACE_PLOTBUSRESULT    :END (no bus_signal):  : name : \"%.*s\"", bus->name.len,
             bus->name.char_);
    return;
  }
  if (depth > 1000) return;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus)
      draw_bus(f, m->bus, depth + 1);
    else if (!draw_signal(f, m, " DK_TRACE_PLOT_BUSRESULT "))
      return;
  }
}

// The result is exactly 20 characters: longer names are cut and shorter ones padded with blanks.
std::string name20(const tm_string_record_t& n) {
  std::string s = word(n).substr(0, 20);
  s.resize(20, ' ');
  return s;
}

struct name_frame {
  const dk_trace_painter* painter;
  int64_t x;
  INTEGER16 first_row, rows;
  int64_t y0, pitch;  // y of a row: y0 + pitch x (row - first_row)
};

void name_at(const name_frame& f, INTEGER16 row, const tm_string_record_t& name) {
  if (row < f.first_row || row >= f.first_row + f.rows) return;
  f.painter->text(f.x, f.y0 + f.pitch * (row - f.first_row), name20(name));
}

// A member bus is named by its own rule, wherever it stands; a combined bus
// names the row of its first plain member and is done, a separate bus names
// each plain member's row.
void bus_names(const name_frame& f, const fu_bus_rec_t* bus, int depth) {
  if (bus == nullptr) {
    tm_debug(" DK_TRACE_BUS_WRITE_SIGNAME  :END (no bus): ");
    return;
  }
  if (bus->signal == nullptr) {
    dk_debug(" DK_TRACE_BUS_WRITE_SIGNAME   :END (no bus_signal):  : name : \"%.*s\"",
             bus->name.len, bus->name.char_);
    return;
  }
  if (depth > 1000) return;
  for (const fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus) {
      bus_names(f, m->bus, depth + 1);
      continue;
    }
    name_at(f, m->row, bus->combine ? bus->name : m->name);
    if (bus->combine) return;
  }
}

}  // namespace

// Leaves the cursor on the last state whose time is not after t, or on the first state when all
// are later. With states at 0, 50 and 90, t = 60 gives 50, and so does t = 50. The walk starts
// from the previous cursor, so nearby times cost few steps. A signal without states keeps a null
// cursor.
void dk_signal_cursor_to(fu_signal_rec_t* s, INTEGER32 t) {
  fu_list_state_rec_t* c = s->list_state_cur != nullptr ? s->list_state_cur : s->list_state;
  if (c == nullptr) return;
  while (c->previous != nullptr && c->time > t) c = c->previous;
  while (c->next != nullptr && c->next->time <= t) c = c->next;
  s->list_state_cur = c;
}

// Numbers the rows afresh from 1 in list order. When upto is a bus of the top list, numbering
// stops right after it: list_work_row is then the last row given out, and later signals keep their
// former rows.
void dk_update_row_trace(fu_bus_rec_t* upto) {
  dk_ext.list_work_row = 0;
  for (fu_signal_rec_t* s = first_trace(); s != nullptr; s = s->next) {
    if (!s->sig_bus) {
      s->column = 1;
      s->row = ++dk_ext.list_work_row;
      continue;
    }
    s->row = static_cast<INTEGER16>(dk_ext.list_work_row + 1);
    number_bus(s->bus, 0);
    if (upto != nullptr && s->bus == upto) return;
  }
}

// Rows are renumbered first, because names and waveforms are both placed and filtered by row.
// Names are drawn before the checks on time and scale, so they appear even when no waveform can.
void dk_trace_draw(const dk_trace_painter& p, const dk_trace_layout& l) {
  const char* const sig = l.plot ? " DK_PLOT_TRACE_SIGRESULT " : " DK_TRACE_PLOT_SIGRESULT ";
  dk_update_row_trace(nullptr);
  name_frame nf{&p, l.name_x, dk_ext.trace_cur_row, l.rows, l.name_y0, l.name_pitch};
  for (fu_signal_rec_t* s = first_trace(); s != nullptr; s = s->next) {
    if (s->sig_bus)
      bus_names(nf, s->bus, 0);
    else
      name_at(nf, s->row, s->name);
  }
  if (dk_ext.trace_signal == nullptr) {
    dk_debug(" DK_TRACE_WRITE_SIGNAME   :END (no signal): ");
    dk_debug("%s  :END (no signal): ", sig);
    return;
  }
  if (dk_ext.trace_cur_time < 0) {
    dk_debug("%s : END (negative time): ", sig);
    return;
  }
  // The scale ends up as the divisor in x_of, so zero or less is turned away here.
  if (dk_ext.trace_scale <= 0) {
    dk_debug("%s : INVALID trace_scale  : %d", sig, dk_ext.trace_scale);
    return;
  }
  // Four time labels stand at divisions 0, 5, 10 and 15 of 20. With scale 100 and width 1480 they
  // are 500 time units and 5 * 74 = 370 in x apart.
  for (int i = 0; i < 4; ++i) {
    std::string t = time_text(static_cast<INTEGER32>(static_cast<int64_t>(dk_ext.trace_cur_time) +
                                                     5LL * i * dk_ext.trace_scale));
    if (t.size() > 14) t.resize(14);
    p.text(l.x_first + i * 5 * (l.width / 20), l.label_y, t);
  }
  waveform_frame f{};
  f.painter = &p;
  f.x_first = l.x_first;
  f.width = l.width;
  f.half = l.half;
  f.up = l.up;
  f.first_row = dk_ext.trace_cur_row;
  f.rows = l.rows;
  f.y0 = l.row_y0;
  f.pitch = l.row_pitch;
  f.unsimulated_ends = l.unsimulated_ends;
  // The lambda is stored in a plain function pointer, so it can't capture anything and reads all
  // it needs from the frame passed in.
  f.row_y = [](const waveform_frame& w, INTEGER16 row) {
    return w.y0 + w.pitch * (row - w.first_row);
  };
  for (fu_signal_rec_t* s = first_trace(); s != nullptr; s = s->next) {
    if (s->sig_bus) {
      if (l.bus_lines && s->bus != nullptr)
        dk_debug(" DK_TRACE_PLOT_SIGRESULT : name : BUS : \"%.*s\"", s->bus->name.len,
                 s->bus->name.char_);
      draw_bus(f, s->bus, 0);
    } else if (!draw_signal(f, s, sig)) {
      // A plain signal that reports an unsimulated window ends the whole drawing, grid included;
      // inside a bus the same result ends only that bus.
      return;
    }
  }
  const int64_t last_row_y = l.row_y0 + l.row_pitch * (l.rows - 1);
  // 21 columns give the 20 divisions of the window with both edges marked.
  p.grid(l.x_first, last_row_y, l.x_first + l.width, l.row_y0, 21, l.rows);
}

// ---------------------------------------------------------------------------
// The plot file: PCL 5 with HP-GL/2, one unit 0.1 mm.

namespace {

// Writes each call straight to the plot file as HP-GL/2 text. The FILE is borrowed:
// dk_plot_pcl_trace opens and closes it, and the painter must not be used after that.
class plot_painter : public dk_trace_painter {
 public:
  explicit plot_painter(FILE* f) : f_(f) {}
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32 color,
            INTEGER16 style) const override {
    pcl_line(x1, y1, x2, y2, 1, color, style);
  }
  void text(int64_t x, int64_t y, const std::string& t) const override {
    const double c = 0.2, w = c / 1.3;
    fprintf(f_, "SI0.013,0.010;\n");
    fprintf(f_, "SI%6.3f,%6.3f;\n", w, c);
    fprintf(f_, "PU%lld,%lld;\n", static_cast<long long>(x), static_cast<long long>(y));
    // The ETX character (\003) ends an HP-GL/2 label; without it the commands that follow would be
    // printed as text.
    fprintf(f_, "LB%s\003;\n", t.c_str());
  }
  void grid(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int columns, int rows) const override {
    // The lower limit of 2 also keeps the divisors rows - 1 and columns - 1 from being zero.
    if (columns < 2 || columns > 50 || rows < 2 || rows > 50) {
      dk_debug(" DK_PLOTPCL_DRAW_GRID  : INVALID nstep : %d  %d  %d", columns, rows, 7);
      return;
    }
    for (int i = 1; i <= rows; ++i) {
      const int64_t y = y1 + ((i - 1) * (y2 - y1) * 1000 / (rows - 1)) / 1000;
      for (int j = 0; j < columns; ++j) {
        const int64_t x = x1 + (j * (x2 - x1) * 1000 / (columns - 1)) / 1000;
        // Every fifth mark is 6 units long instead of 2, which puts the long marks at the columns
        // of the time labels.
        const int64_t d = j % 5 == 0 ? 3 : 1;
        pcl_line(x - d, y, x + d, y, 1, 7, 0);
      }
    }
  }

 private:
  void pcl_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, INTEGER32 color,
                INTEGER16 style) const {
    if (style == 0) {
      fprintf(f_, "LT;\n");
    } else {
      const int pattern = style == 1 ? 2 : style == 2 ? 4 : style == 3 ? 5 : style == 4 ? 6 : 3;
      const double length = color == 4 ? 0.25 : color == 5 ? 1.0 : color == 1 ? 0.5 : 0.25;
      fprintf(f_, "LT%d,%4.1f;\n", pattern, length);
    }
    // Colour 4 is told apart by a line of double width.
    if (color == 4) width *= 2;
    const int64_t dx = llabs(x2 - x1), dy = llabs(y2 - y1);
    // Very short lines go back to width 1; for a width of 2 that means less than 10 units in all.
    if (dx + dy < 5 * width) width = 1;
    // Slanted lines are widened by up to 40 percent, in whole units. At widths 1 and 2 this adds
    // nothing, even at 45 degrees (2 * 4 / 10 is 0); it starts to count at width 3. The tests on
    // dx and dy also avoid dividing by zero for a single point.
    if (dx >= dy && dx > 0)
      width += static_cast<int>(dy * width * 4 / (dx * 10));
    else if (dy > 0)
      width += static_cast<int>(dx * width * 4 / (dy * 10));
    if (width >= 2) {
      fprintf(f_, "PW%4.1f;\n", 0.4 * width);
      if (dx >= dy) {
        y1 -= width / 2;
        y2 -= width / 2;
      } else {
        x1 -= width / 2;
        x2 -= width / 2;
      }
    }
    // The start can fall below zero, as with grid marks at x 0 that begin at -1 or -3, and is then
    // held at the edge.
    fprintf(f_, "PU%lld,%lld;\n", static_cast<long long>(x1 < 0 ? 0 : x1),
            static_cast<long long>(y1 < 0 ? 0 : y1));
    fprintf(f_, "PD%lld,%lld;\n", static_cast<long long>(x2), static_cast<long long>(y2));
    // Lines of width 1 send no pen width of their own, so the 0.4 set in the file's header has to
    // be restored here.
    if (width >= 2) fprintf(f_, "PW%4.1f;\n", 0.4);
  }
  FILE* f_;
};

// The number of TRACE rows of the screen page (the plot shows as many).
INTEGER16 screen_rows() {
  const INTEGER32 h = static_cast<INTEGER32>(tm_vext.bitmap_size.ymax - tm_vext.bitmap_size.ymin);
  const INTEGER32 n = h / 42 - 5;
  // The range 2 to 50 is the one grid accepts. A bitmap 1000 high gives 1000 / 42 - 5 = 18 rows.
  return static_cast<INTEGER16>(n < 2 ? 2 : n > 50 ? 50 : n);
}

}  // namespace

// Writes the whole plot and returns true only if the file was both opened and closed without
// failure; either failure is counted in num_errors and reported. The caller decides what becomes
// of the file.
bool dk_plot_pcl_trace(const std::string& path, bool turned, bool named) {
  // The path is used whole or refused, never cut into another file's name.
  FILE* f = nullptr;
  bool ok = false;
  // A path that is too long leaves f null and ok false, and so ends in the same error as a failed
  // open.
  if (path.size() <= static_cast<size_t>(tm_string_max_len)) {
    tm_string_record_t p = {};
    memcpy(p.char_, path.data(), path.size());
    p.len = static_cast<INTEGER32>(path.size());
    // A device is written in place only when the user named it.
    tm_popen_file(&p, 'w', false, &f, &ok, named);
  }
  if (!ok || f == nullptr) {
    tm_count_add(&tm_vext.num_errors);
    dk_debug("!!! ( DK_PLOT_PCL_TRACE ) impossible to open new plot_file  : \"%s\" ", path.c_str());
    return false;
  }
  // The page is 198 by 273 mm in units of 0.1 mm, with the sides exchanged when turned. The IP
  // values below are four times these, as a plotter unit is 0.025 mm.
  const INTEGER32 dx = turned ? 2730 : 1980, dy = turned ? 1980 : 2730;
  // Resets the printer, enters HP-GL/2 mode and initialises it; the matching return to PCL is
  // written after the drawing.
  fprintf(f, "\033E\n\033%%0B\nIN;\n");
  if (turned)
    fprintf(f, "RO90;\nIP0,0,10920,7920;\nSC0,2730,0,1980;\n");
  else
    fprintf(f, "IP0,0,7920,10920;\nSC0,1980,0,2730;\n");
  fprintf(f, "SP1;\nPW%4.1f;\n", 0.4);
  const INTEGER16 n = screen_rows();
  // Turned, with 18 rows, s is (1980 - 210) / 18 = 98: the first row's middle is at 1980 - 10 - 32
  // = 1938 and the last at 1938 - 17 * 98 = 272, clear of the time labels at y 0.
  const INTEGER32 s = (dy - 210) / n, sn = (dy - 200) / n;
  dk_trace_layout l{};
  l.x_first = 0;
  l.width = dx - 500;
  l.half = s / 3;
  l.up = 1;
  l.rows = n;
  l.row_y0 = (dy - 10) - s / 3;
  // The pitch is negative because y grows upwards here while rows are counted from the top.
  l.row_pitch = -s;
  l.name_x = dx - 450;
  l.name_y0 = dy - sn / 3;
  l.name_pitch = -sn;
  l.label_y = 0;
  l.plot = true;
  plot_painter painter(f);
  dk_trace_draw(painter, l);
  fprintf(f, "\033%%0A\n");
  // Buffered output may reach the file only on closing, so success isn't known before this call.
  if (!tm_pclose_file(f)) {
    tm_count_add(&tm_vext.num_errors);
    dk_debug("!!! ( DK_PLOT_PCL_TRACE ) impossible to write plot_file  : \"%s\" ", path.c_str());
    return false;
  }
  return true;
}

// nk counts the command's own two words, so kw[2] is the optional rotation and kw[3] the optional
// file. Without a rotation the plot is turned; without a file it goes to a temporary one and is
// printed.
void dk_plot_trace_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# PLOt TRAce ";
  if (n < 2 || n > 4) return refuse(head, n, kw, 2, nb_par_invalid);
  bool turned = true;
  if (n >= 3) {
    // Positions past the word's end read as blanks, so a short word simply fails to match. Only
    // the first three letters count, in either case.
    auto up = [&](int i) { return kw[2].len > i ? tm_upper_case(kw[2].char_[i]) : ' '; };
    if (up(0) == 'R' && up(1) == 'O' && up(2) == 'T')
      turned = true;
    else if (up(0) == 'N' && up(1) == 'O' && up(2) == 'R')
      turned = false;
    else
      return refuse(head, n, kw, 2, "# !! Error : 3rd parameter invalid (ROTate or NORotate) ? ");
  }
  if (n == 4) {
    const std::string file = word(kw[3]);
    if (!dk_plot_pcl_trace(file, turned, true)) {
      tm_interp_echo(head, n, kw, 2);
      return show_value("# !! Error :  Plot TRAce Not Possible in ", file);
    }
    return tm_interp_echo(" PLOt TRAce ", n, kw, 2);
  }
  // A file of its own for the print command, never a fixed name in /tmp;
  // removed once printed, when the command fails, and however the program
  // ends.
  toolkit::output::TempFile temp("luspplottemp");
  const std::string& path = temp.path();
  if (path.empty() || !dk_plot_pcl_trace(path, turned, false)) {
    tm_interp_echo(head, n, kw, 2);
    // An empty path means no temporary file was obtained, so the message shows the name pattern
    // instead.
    return show_value("# !! Error :  Plot TRAce Not Possible in ",
                      path.empty() ? toolkit::output::temp_dir() + "/luspplottempXXXXXX" : path);
  }
  // Printed only when the print command says so (run without a shell): one
  // that is missing, fails or is killed is told and counted.
  std::string why;
  if (!tm_interp_print_plot(path, &why)) {
    tm_interp_echo(head, n, kw, 2);
    return tm_interp_show_not_printed(why);
  }
  tm_interp_echo(" PLOt TRAce ", n, kw, 2);
}
