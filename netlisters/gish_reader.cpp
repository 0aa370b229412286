// The flat design as the flat design reader gives it to the HILO translator.
#include "gish_reader.h"

namespace gish {

// A null pointer or a length of zero or less gives an empty string. The text is taken by its
// length, so no closing zero is needed; a length of 250 yields the first 200 characters.
std::string reader_text(const fui_string_record_t& s) {
  if (s.charp == nullptr || s.len <= 0) return std::string();
  return std::string(s.charp, static_cast<size_t>(s.len > max_text ? max_text : s.len));
}

// The records are shared by all calls of one kind, so they are given back once, here.
reader_source::~reader_source() {
  fui_free_net_record(&net_);
  fui_free_instance_record(&inst_);
  fui_free_pin_record(&pin_);
}

int32_t reader_source::first_net() {
  INTEGER32 n = 0;
  fui_get_first_net(&n);
  return n;
}

// The reader's iterator moves its argument in place; the copy keeps the caller's index unchanged.
int32_t reader_source::next_net(int32_t net) {
  INTEGER32 n = net;
  fui_get_next_net(&n);
  return n;
}

// The texts are copied out of net_, so a view stays valid when the next call fills that record
// again. Without a record the view keeps its defaults, with a self_id of 0.
net_view reader_source::net(int32_t index) {
  net_view v;
  fui_get_net_record(index, &net_);
  if (net_ == nullptr) return v;
  v.self_id = net_->self_id;
  v.name = reader_text(net_->name);
  v.net_type = net_->net_type;
  v.net_kind = net_->net_kind;
  v.sim_path = reader_text(net_->sim_path);
  return v;
}

int32_t reader_source::first_instance() {
  INTEGER32 n = 0;
  fui_get_first_instance(&n);
  return n;
}

int32_t reader_source::next_instance(int32_t inst) {
  INTEGER32 n = inst;
  fui_get_next_instance(&n);
  return n;
}

inst_view reader_source::instance(int32_t index) {
  inst_view v;
  fui_get_instance_record(index, &inst_);
  if (inst_ == nullptr) return v;
  v.self_id = inst_->self_id;
  v.sim_path = reader_text(inst_->sim_path);
  v.file_path = reader_text(inst_->file_path);
  return v;
}

int32_t reader_source::first_pin_of_instance(int32_t inst) {
  INTEGER32 p = 0;
  fui_get_first_pin_of_instance(inst, &p);
  return p;
}

int32_t reader_source::next_pin_of_instance(int32_t pin) {
  INTEGER32 p = pin;
  fui_get_next_pin_of_instance(&p);
  return p;
}

pin_view reader_source::pin(int32_t index) {
  pin_view v;
  fui_get_pin_record(index, &pin_);
  if (pin_ == nullptr) return v;
  v.name = reader_text(pin_->name);
  v.instance = pin_->instance;
  v.net = pin_->net;
  return v;
}

// Pin index 0 ends the chain, so a net without input pins gives an empty list.
std::vector<int32_t> reader_source::pins_in(int32_t net) {
  std::vector<int32_t> r;
  INTEGER32 p = 0;
  INTEGER16 t = 0;
  for (fui_get_first_pin_in_of_net(net, &p, &t); p != 0; fui_get_next_pin_in_of_net(&p, &t))
    r.push_back(p);
  return r;
}

std::vector<int32_t> reader_source::pins_out(int32_t net) {
  std::vector<int32_t> r;
  INTEGER32 p = 0;
  INTEGER16 t = 0;
  for (fui_get_first_pin_out_of_net(net, &p, &t); p != 0; fui_get_next_pin_out_of_net(&p, &t))
    r.push_back(p);
  return r;
}

}  // namespace gish
