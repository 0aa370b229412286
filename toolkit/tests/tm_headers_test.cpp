// The record layouts that other subsystems rely on.
#include <gtest/gtest.h>

#include "tm_mod0.h"

TEST(Records, LayoutsKeepTheirWidths) {
  EXPECT_EQ(sizeof(STATUS_T), 4u);
  EXPECT_EQ(sizeof(tm_string_record_t), 208u);
  EXPECT_EQ(sizeof(tm_name_record_t), 68u);
  EXPECT_EQ(sizeof(tm_value_record_t), 100u);
  EXPECT_EQ(status, &Rstatus);
}
