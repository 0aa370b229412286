// Signal states, the resolution of two drivers and the time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dk_driver.h"
#include "lusp8.h"

namespace {

tm_string_record_t S(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  std::memcpy(r.char_, s.data(), s.size());
  return r;
}

std::string text(char state) {
  char t[2];
  dk_state_to_statechar(state, t);
  return std::string(t, 2);
}

TEST(DkState, ResolutionOfTwoDrivers) {
  struct {
    const char *a, *b, *want;
  } cases[] = {
      {"0S", "iR", "0S"},  // the stronger drive wins, whatever its value
      {"0S", "1S", "iS"},  // equal drives of different values
      {"xS", "xS", "iS"},  // x against x is i
      {"1S", "1S", "1S"},
      {"0W", "0W", "0W"},
      {"iU", "0U", "iU"},  // a driver of drive U never sets
                           // a value
      {"1W", "0S", "0S"},
      {"1R", "0W", "0W"},
      {"xZ", "1Z", "iZ"},
      {"1Z", "iU", "1Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(dk_net_state(dkt::state_code(c.a), dkt::state_code(c.b))), c.want)
        << c.a << " " << c.b;
    EXPECT_EQ(text(dk_net_state(dkt::state_code(c.b), dkt::state_code(c.a))), c.want)
        << c.b << " " << c.a;
  }
}

TEST(DkState, CodesAndTexts) {
  EXPECT_EQ(text(17), "0S");
  EXPECT_EQ(text(8), "iR");
  EXPECT_EQ(text(0), "iU");
  EXPECT_EQ(text(19), "1S");
  EXPECT_EQ(text(20), "iu");
  EXPECT_EQ(text(-1), "iu");
  char s = 99;
  dk_valdrive_to_state(3, 3, &s);
  EXPECT_EQ(s, 15);
  dk_valdrive_to_state(4, 1, &s);
  EXPECT_EQ(s, 0);
  dk_valdrive_to_state(1, 5, &s);
  EXPECT_EQ(s, 0);
  INTEGER16 v = -1, d = -1;
  dk_state_to_valdrive(14, &v, &d);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(d, 3);
  dk_state_to_valdrive(25, &v, &d);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(d, 0);
}

class DkTime : public ::testing::Test {
 protected:
  void SetUp() override {
    dkt::reset_engine();
    fu_sext.time_step = 0.1f;
  }
  std::string show(INTEGER32 t) {
    tm_string_record_t r;
    dk_time_to_string(t, &r);
    return std::string(r.char_, r.len);
  }
};

TEST_F(DkTime, TimeToText) {
  EXPECT_EQ(show(15), "1.500");
  EXPECT_EQ(show(-3), "-0.300");
  EXPECT_EQ(show(0), "0.0");
  EXPECT_EQ(show(1), "0.100");
  EXPECT_EQ(show(123456), "12345.601");          // 12345.6 in single precision
  EXPECT_EQ(show(INT32_MIN), "-214748368.000");  // single precision, as the rule says
  dk_ext.scale_user_unit = 1000.0f;
  EXPECT_EQ(show(9996), "1.000");  // 0.9996 rounds up to the next unit
  EXPECT_EQ(show(4), "0.000");     // 0.0004
  dk_ext.scale_user_unit = 0.0f;
  EXPECT_EQ(show(15), "0.0");
  dk_ext.scale_user_unit = 1.0f;
  fu_sext.time_step = 0.0f;
  EXPECT_EQ(show(15), "0.0");
  // Steps and units past a 64-bit count, as a damaged file can give them.
  fu_sext.time_step = 1e30f;
  EXPECT_EQ(show(2), "2000000030094932439753377710080.000");
  EXPECT_EQ(show(-2000000000), "-inf.000");
  fu_sext.time_step = 1.0f;
  dk_ext.scale_user_unit = 1e-20f;
  EXPECT_EQ(show(3), "300000006012263202816.000");
}

TEST_F(DkTime, TextToTime) {
  struct {
    const char* text;
    INTEGER32 time;
    bool error;
  } cases[] = {
      {"   2.5", 25, false}, {"-1", -10, false},       {"- 1", -10, false},
      {"1.2.3", 12, false},  // the second point changes nothing: 1.23 -> 12 steps
      {"12a", 0, true},      {"", 0, false},           {"   ", 0, false},
      {"7 8", 70, false},    {"0.15", 2, false},        // halves round up
      {"0.04", 0, false},    {"99999999999", 0, true},  // more digits than 32 bits hold
      {"1.", 10, false},
  };
  for (const auto& c : cases) {
    INTEGER32 t = -7;
    bool error = false;
    tm_string_record_t r = S(c.text);
    dk_string_to_time(&r, &t, &error);
    EXPECT_EQ(t, c.time) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  fu_sext.time_step = 0.0f;
  INTEGER32 t = -7;
  bool error = false;
  tm_string_record_t r = S("2");
  dk_string_to_time(&r, &t, &error);
  EXPECT_TRUE(error);
  EXPECT_EQ(t, 0);
}

}  // namespace
