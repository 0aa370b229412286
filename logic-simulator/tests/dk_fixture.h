// A test fixture that builds a flat design in a temporary directory, writes
// it with the flat module's writer and loads it back through the reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "dk_driver.h"
#include "dk_engine.h"
#include "testsupport.h"

class DkDesign : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);  // the reader's log goes to the working directory
    b_ = std::make_unique<dkt::flat_builder>();
  }
  void TearDown() override {
    if (chdir(old_cwd_) != 0) ADD_FAILURE();
  }
  dkt::flat_builder& b() { return *b_; }
  // Writes and loads the design; the set-up messages are returned.
  std::string load() {
    b_->write(dir_.file("design_fu"));
    dkt::load(dir_.path());
    return dkt::take_messages();
  }
  fu_pin_record_t* pin(INTEGER32 inst, int n) {
    return fu_ptrto_pin_rec(fu_ptrto_inst_rec(inst)->first_pin_ind + n);
  }
  static INTEGER32 pending() {
    INTEGER32 n = 0;
    for (fu_event_rec_t* e = dk_ext.cur_event; e != nullptr; e = e->next) ++n;
    return n;
  }
  testsupport::TempDir dir_;
  char old_cwd_[4096];
  std::unique_ptr<dkt::flat_builder> b_;
};

// Pin shorthands.
inline dkt::pin_spec in(const char* name, INTEGER32 net, INTEGER32 rise = 0, INTEGER32 fall = 0) {
  dkt::pin_spec p;
  p.pin = name;
  p.io = 1;
  p.net = net;
  p.rise = dkt::T(rise);
  p.fall = dkt::T(fall);
  return p;
}
inline dkt::pin_spec out(const char* name, INTEGER32 net, INTEGER32 rise = 0, INTEGER32 fall = 0,
                         const char* drive = "") {
  dkt::pin_spec p = in(name, net, rise, fall);
  p.io = 2;
  p.drive = drive;
  return p;
}
