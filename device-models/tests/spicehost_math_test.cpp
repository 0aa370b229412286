// The exp, log and pow that spicehost gives its plug-ins: bit for bit the C
// library's results, with a power of one half of a positive base taken as
// the square root, whatever was asked just before (the functions remember
// their last arguments).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

extern "C" double exp(double) noexcept;
extern "C" double log(double) noexcept;
extern "C" double pow(double, double) noexcept;

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Same result, bit for bit (any NaN counts as the same).
void expect_same(double got, double want, const char* what, double x, double y) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << "(" << x << ", " << y << ")";
    return;
  }
  EXPECT_EQ(bits(got), bits(want))
      << what << "(" << x << ", " << y << ") = " << got << ", the library's " << want;
}

TEST(SpicehostMath, SameResultsAsTheLibraryInAnyOrder) {
  const auto lib_exp = reinterpret_cast<Unary>(dlsym(RTLD_NEXT, "exp"));
  const auto lib_log = reinterpret_cast<Unary>(dlsym(RTLD_NEXT, "log"));
  const auto lib_pow = reinterpret_cast<Binary>(dlsym(RTLD_NEXT, "pow"));
  ASSERT_TRUE(lib_exp && lib_log && lib_pow);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Arguments that differ only in the sign of zero, repeated arguments,
  // the first call's own arguments, and the edges of each function.
  const std::vector<double> xs = {0.0,   -0.0, 0.0,  1.0, 1.0, 0.5,    2.0,  2.0, -2.0, 0.25,
                                  700.0, 710., -inf, inf, nan, 1e-300, -1.0, 3.0, 3.0,  0.0};
  const std::vector<double> ys = {-1.0, -1.0, 0.5, 1.0, 0.5, 0.5, 0.5, -0.5, 0.5, 1.5,
                                  0.5,  2.0,  0.5, 0.5, 0.5, 0.5, 3.0, 0.5,  2.0, 0.5};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < xs.size(); ++k) {
      const double x = xs[k], y = ys[k];
      expect_same(exp(x), lib_exp(x), "exp", x, 0);
      expect_same(exp(x), lib_exp(x), "exp", x, 0);
      expect_same(log(x), lib_log(x), "log", x, 0);
      const double want = y == 0.5 && x > 0.0 ? std::sqrt(x) : lib_pow(x, y);
      expect_same(pow(x, y), want, "pow", x, y);
      expect_same(pow(x, y), want, "pow", x, y);
    }
  }
  // A power of one half is the square root, to the last bit, where it is
  // one at all.
  for (double x : {2.0, 3.0, 1e-17, 0.7, 12345.678})
    EXPECT_EQ(bits(pow(x, 0.5)), bits(std::sqrt(x))) << x;
  EXPECT_EQ(bits(pow(-0.0, 0.5)), bits(0.0));
  EXPECT_EQ(pow(-inf, 0.5), inf);
}

}  // namespace
