// Pages drawn once while lines run one after another: the whole redraws
// owed while a command file or a co-process's output runs, the drawing on
// top of them that waits for them, and the points at which they are drawn.
#include "tm_interp.h"

#include <exception>
#include <utility>

namespace {

// Drawing on top of an owed page, drawn again after it: what draws it and
// the state it started in.
struct on_top_t {
  std::function<void()> draw;
  tm_drawing_state_t state;
};

// One owed whole redraw: what draws it, the state it was asked for in, and
// what was drawn on top of the page since, in its order.
struct owed_t {
  void (*draw)(long arg) = nullptr;
  long arg = 0;
  tm_drawing_state_t state;
  std::vector<on_top_t> on_top;
};

// At most one a page; the programs draw on four pages at most.
constexpr int max_owed = 8;
owed_t owed[max_owed];
int n_owed = 0;

int lines_running = 0;  // command files and co-process outputs running
int drawing = 0;        // an owed redraw is being drawn
// The drawing on top of an owed page drawn again goes to that page alone.
long only_page = 0;
// Drawing on top of the pages is in hand (tm_interp_draw_on_top), and the
// owed pages it left out.
int on_top = 0;
long left_out[max_owed];
int n_left_out = 0;

const tm_interp_program_t* drawing_program() {
  const tm_interp_program_t* p = tm_interp_program();
  if (p == nullptr || p->keep_drawing == nullptr || p->restore_drawing == nullptr) return nullptr;
  return p;
}

int owed_at(long page) {
  for (int i = 0; i < n_owed; ++i)
    if (owed[i].state.page == page) return i;
  return -1;
}

void forget(int i) {
  for (int k = i; k + 1 < n_owed; ++k) owed[k] = std::move(owed[k + 1]);
  --n_owed;
  owed[n_owed] = owed_t{};
}

// Draws entry i in the state it was asked for in, then what was drawn on
// top of it, each in the state it started in and into that page alone, then
// puts the state of the drawing in hand back.
void draw_owed(int i) {
  const owed_t o = std::move(owed[i]);
  forget(i);
  const tm_interp_program_t* p = drawing_program();
  if (p == nullptr) return;
  // The state in hand comes back however the drawing ends (a command
  // refused on the way for want of memory).
  struct in_hand {
    const tm_interp_program_t* p;
    tm_drawing_state_t now;
    ~in_hand() {
      only_page = 0;
      p->restore_drawing(now);
      --drawing;
    }
  } kept{p, {}};
  p->keep_drawing(&kept.now);
  ++drawing;
  p->restore_drawing(o.state);
  o.draw(o.arg);
  only_page = o.state.page;
  for (const on_top_t& t : o.on_top) {
    p->restore_drawing(t.state);
    t.draw();
  }
}

}  // namespace

tm_interp_lines_scope::tm_interp_lines_scope() : unwinding_(std::uncaught_exceptions()) {
  ++lines_running;
}

tm_interp_lines_scope::~tm_interp_lines_scope() noexcept(false) {
  if (--lines_running != 0) return;
  if (std::uncaught_exceptions() == unwinding_) {
    tm_interp_draw_owed();
    return;
  }
  try {
    tm_interp_draw_owed();
  } catch (...) {
    // What is still owed is drawn at the next whole redraw of its page.
    while (n_owed > 0) forget(n_owed - 1);
  }
}

tm_interp_wait_scope::tm_interp_wait_scope() : kept_(lines_running) {
  tm_interp_draw_owed();
  lines_running = 0;
}

tm_interp_wait_scope::~tm_interp_wait_scope() {
  lines_running = kept_;
}

void tm_interp_draw_on_top(const std::function<void()>& draw) {
  const tm_interp_program_t* p = drawing_program();
  // Nothing waits where no page is owed, while an owed page is drawn, or
  // inside drawing on top that waits as a whole.
  if (n_owed == 0 || drawing > 0 || on_top > 0 || p == nullptr) {
    draw();
    return;
  }
  tm_drawing_state_t state;
  p->keep_drawing(&state);
  n_left_out = 0;
  {
    struct in_hand {
      in_hand() { ++on_top; }
      ~in_hand() { --on_top; }
    } scope;
    draw();
  }
  for (int k = 0; k < n_left_out; ++k)
    if (const int i = owed_at(left_out[k]); i >= 0) owed[i].on_top.push_back(on_top_t{draw, state});
  n_left_out = 0;
}

bool tm_interp_owe_redraw(void (*draw)(long arg), long arg) {
  if (lines_running == 0 || drawing > 0) return false;
  const tm_interp_program_t* p = drawing_program();
  if (p == nullptr) return false;
  tm_drawing_state_t state;
  p->keep_drawing(&state);
  if (state.page == 0) return false;
  // The page is drawn whole again: what was owed of it is not drawn.
  if (const int i = owed_at(state.page); i >= 0) forget(i);
  if (n_owed == max_owed) return false;
  owed[n_owed++] = owed_t{draw, arg, state, {}};
  return true;
}

bool tm_interp_before_drawing(long page) {
  if (drawing > 0) return only_page == 0 || page == only_page;
  if (n_owed == 0 || page == 0) return true;
  const int i = owed_at(page);
  if (i < 0) return true;
  if (on_top > 0) {
    // Drawn again after the page.
    bool known = false;
    for (int k = 0; k < n_left_out; ++k) known = known || left_out[k] == page;
    if (!known && n_left_out < max_owed) left_out[n_left_out++] = page;
    return false;
  }
  draw_owed(i);
  return true;
}

bool tm_interp_page_owed(long page) {
  return n_owed > 0 && drawing == 0 && page != 0 && owed_at(page) >= 0;
}

void tm_interp_draw_owed_page(long page) {
  if (n_owed == 0 || drawing > 0 || page == 0) return;
  if (const int i = owed_at(page); i >= 0) draw_owed(i);
}

void tm_interp_draw_owed() {
  if (n_owed == 0 || drawing > 0) return;
  while (n_owed > 0) draw_owed(0);
  const tm_interp_program_t* p = tm_interp_program();
  if (p == nullptr) return;
  if (p->after_command != nullptr) p->after_command();
  if (p->wait_drawn != nullptr) p->wait_drawn();
}
