// The HILO translator's work, apart from the flat design reader that feeds
// it: the net table, the type table and the control file, the name rules,
// and the writers of the HILO netlist and the cross-reference file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gish {

constexpr int max_nets = 5000;
constexpr int max_types = 5000;
constexpr int max_pins = 300;  // pins of one instance, circuit inputs, circuit outputs
constexpr int max_name = 32;
constexpr int max_text = 200;  // the reader's strings

// What the translator reads of a flat design: nets, instances and pins by
// index, and the chains of a net's input and output pins.
struct net_view {
  int32_t self_id = 0;
  std::string name;
  int16_t net_type = 0;
  int16_t net_kind = 0;
  std::string sim_path;
};
struct inst_view {
  int32_t self_id = 0;
  std::string sim_path;
  std::string file_path;
};
struct pin_view {
  std::string name;
  int32_t instance = 0;
  int32_t net = 0;
};

class source {
 public:
  virtual ~source() = default;
  virtual int32_t first_net() = 0;
  virtual int32_t next_net(int32_t net) = 0;
  virtual net_view net(int32_t net) = 0;
  virtual int32_t first_instance() = 0;
  virtual int32_t next_instance(int32_t inst) = 0;
  virtual inst_view instance(int32_t inst) = 0;
  virtual int32_t first_pin_of_instance(int32_t inst) = 0;
  virtual int32_t next_pin_of_instance(int32_t pin) = 0;
  virtual pin_view pin(int32_t pin) = 0;
  // The pins of a net's input (output) chain, in order.
  virtual std::vector<int32_t> pins_in(int32_t net) = 0;
  virtual std::vector<int32_t> pins_out(int32_t net) = 0;
};

struct net_info {
  std::string name;
  bool external = false;
  int32_t self_id = 0;
  int32_t num_branches = 0;
};

struct type_info {
  std::string type_name;
  std::vector<std::string> inlist;
  std::vector<std::string> outlist;
};

// A failure that ends the run: the message is already written.
struct stop {
  int code;
};

// Name rules.
bool is_legal(const std::string& name);
std::string upper(std::string s);
bool idens(const std::string& a, const std::string& b);
// The repairs; each reports whether it changed the name.
bool check_name(std::string* name);
bool change_inst_type_name(std::string* name);
// The shared name order (A2 before A10).
bool is_less_than(const std::string& a, const std::string& b);
// The type name of an instance: its symbol directory's name, upper-cased.
std::string type_name_of(const std::string& file_path);

class translator {
 public:
  translator(source& src, FILE* netlist, FILE* xref, FILE* log)
      : src_(src), out_(netlist), xref_(xref), log_(log) {}

  // The netlist, in the order of the driver: nets, header, types and control
  // file, instance lines, declarations, end. Throws `stop` on a failure that
  // ends the run.
  void write(const std::string& design_arg, FILE* control);

  // The steps, for the tests.
  void process_nets();
  void write_cct(const std::string& design_arg);
  void get_types_from_design();
  void read_control_file(FILE* control);
  void write_type();
  void write_network();
  void write_input_wire();
  int find_type(const std::string& name) const;  // 0 when not found

  int32_t num_errors = 0;
  int32_t num_warnings = 0;
  int32_t num_changed_net_names = 0;
  int32_t num_prim_instances = 0;

  std::vector<net_info> nets;    // sorted by self_id
  std::vector<type_info> types;  // entry 0 unused
  std::vector<std::string> ext_in, ext_out;

 private:
  void xref(const std::string& now, const std::string& before);
  void unique_net_name(net_info* n, const std::string& before);
  std::string unique_name(std::vector<std::string>& seen, const std::string& name,
                          const std::string& before, const char* what);
  int get_net_index(int32_t self_id) const;
  void wrap(int above, int indent, int column_after);
  void put(const std::string& s) { fputs(s.c_str(), out_); }
  void add_external(char dir, const std::string& stored_name);

  source& src_;
  FILE* out_;
  FILE* xref_;
  FILE* log_;
  int column_ = 0;
  std::vector<std::string> ext_in_list_, ext_out_list_;  // newest first
  std::vector<std::string> inst_names_;
  std::vector<std::pair<std::string, std::string>> type_names_;  // written, original
};

}  // namespace gish
