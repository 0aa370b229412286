// The flat design as the flat design reader gives it to the HILO
// translator: nets, instances and pins by index and the pin chains of a net,
// through the reader's iterators and record fillers. Shared by gish and its
// fuzz target.
#pragma once

#include <string>
#include <vector>

#include "fuln9a.h"
#include "gish_core.h"

namespace gish {

// A text of the reader (at most 200 characters) as a string.
std::string reader_text(const fui_string_record_t& s);

class reader_source : public source {
 public:
  reader_source() = default;
  reader_source(const reader_source&) = delete;
  reader_source& operator=(const reader_source&) = delete;
  // Gives the reader's records back.
  ~reader_source() override;
  int32_t first_net() override;
  int32_t next_net(int32_t net) override;
  net_view net(int32_t index) override;
  int32_t first_instance() override;
  int32_t next_instance(int32_t inst) override;
  inst_view instance(int32_t index) override;
  int32_t first_pin_of_instance(int32_t inst) override;
  int32_t next_pin_of_instance(int32_t pin) override;
  pin_view pin(int32_t index) override;
  std::vector<int32_t> pins_in(int32_t net) override;
  std::vector<int32_t> pins_out(int32_t net) override;

 private:
  // The reader's records, filled again for every record of their kind.
  fui_net_record_t* net_ = nullptr;
  fui_instance_record_t* inst_ = nullptr;
  fui_pin_record_t* pin_ = nullptr;
};

}  // namespace gish
