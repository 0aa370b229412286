// Pages drawn once while lines run one after another: the whole redraws
// owed while a command file or a co-process's output runs, the drawing they
// cover, and the points at which they are drawn.
#include "tm_interp.h"

#include <exception>

namespace {

// One owed whole redraw: what draws it and the state it was asked for in.
struct owed_t {
  void (*draw)(long arg) = nullptr;
  long arg = 0;
  tm_drawing_state_t state;
};

// At most one a page; the programs draw on four pages at most.
constexpr int max_owed = 8;
owed_t owed[max_owed];
int n_owed = 0;

int lines_running = 0;  // command files and co-process outputs running
int drawing = 0;        // an owed redraw is being drawn
int covered = 0;        // the drawing now is covered by an owed redraw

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
  for (int k = i; k + 1 < n_owed; ++k) owed[k] = owed[k + 1];
  --n_owed;
}

// Draws entry i in the state it was asked for in, then puts the state of
// the drawing in hand back.
void draw_owed(int i) {
  const owed_t o = owed[i];
  forget(i);
  const tm_interp_program_t* p = drawing_program();
  if (p == nullptr) return;
  // The state in hand comes back however the drawing ends (a command
  // refused on the way for want of memory).
  struct in_hand {
    const tm_interp_program_t* p;
    tm_drawing_state_t now;
    ~in_hand() {
      p->restore_drawing(now);
      --drawing;
    }
  } kept{p, {}};
  p->keep_drawing(&kept.now);
  ++drawing;
  p->restore_drawing(o.state);
  o.draw(o.arg);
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
    n_owed = 0;
  }
}

tm_interp_wait_scope::tm_interp_wait_scope() : kept_(lines_running) {
  tm_interp_draw_owed();
  lines_running = 0;
}

tm_interp_wait_scope::~tm_interp_wait_scope() {
  lines_running = kept_;
}

tm_interp_covered_scope::tm_interp_covered_scope() {
  ++covered;
}

tm_interp_covered_scope::~tm_interp_covered_scope() {
  --covered;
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
  owed[n_owed++] = owed_t{draw, arg, state};
  return true;
}

bool tm_interp_before_drawing(long page) {
  if (n_owed == 0 || drawing > 0 || page == 0) return true;
  const int i = owed_at(page);
  if (i < 0) return true;
  if (covered > 0) return false;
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
