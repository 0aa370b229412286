// exp, log and pow for spicehost and the plug-ins it loads.  The generated
// equations work each derivative out with the chain rule from the
// elementary function of the value, so one evaluation asks for the same
// exponential, logarithm or power once for the value and once more for
// each signal; and a power is most often a square root (a grading
// coefficient of one half).  Each function here gives the last result again
// for the same argument, bit for bit, and takes a power of one half of a
// positive base as the square root; everything else is the C library's.
// The program exports these three names, so the plug-ins bind to them.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);

// The C library's function of that name, found past this program once.
template <typename F>
F library(F* cached, const char* name) {
  if (*cached == nullptr) *cached = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return *cached;
}
Unary library_exp = nullptr, library_log = nullptr;
Binary library_pow = nullptr;

// The last arguments (bit patterns) and result of one function, to begin
// with a pair whose result is exact.
struct Last {
  std::uint64_t x, y;
  double result;
};
thread_local Last last_exp{bits(0.0), 0, 1.0};
thread_local Last last_log{bits(1.0), 0, 0.0};
thread_local Last last_pow{bits(1.0), bits(1.0), 1.0};

}  // namespace

extern "C" double exp(double x) noexcept {
  const std::uint64_t bx = bits(x);
  Last& last = last_exp;
  if (last.x != bx) last = {bx, 0, library(&library_exp, "exp")(x)};
  return last.result;
}

extern "C" double log(double x) noexcept {
  const std::uint64_t bx = bits(x);
  Last& last = last_log;
  if (last.x != bx) last = {bx, 0, library(&library_log, "log")(x)};
  return last.result;
}

extern "C" double pow(double x, double y) noexcept {
  const std::uint64_t bx = bits(x), by = bits(y);
  Last& last = last_pow;
  if (last.x != bx || last.y != by)
    last = {bx, by, y == 0.5 && x > 0.0 ? std::sqrt(x) : library(&library_pow, "pow")(x, y)};
  return last.result;
}
