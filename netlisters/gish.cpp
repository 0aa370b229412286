// gish: the HILO translator. Reads a flat design file through the flat
// design reader and a control file of primitive types, and writes a HILO
// netlist and a cross-reference file of the names it had to change.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuln9a.h"
#include "gish_core.h"

namespace {

std::string text(const fui_string_record_t& s) {
  if (s.charp == nullptr || s.len <= 0) return std::string();
  return std::string(s.charp, static_cast<size_t>(s.len > 200 ? 200 : s.len));
}

// The flat design as the reader gives it.
class reader_source : public gish::source {
 public:
  reader_source() = default;
  reader_source(const reader_source&) = delete;
  reader_source& operator=(const reader_source&) = delete;
  ~reader_source() override {
    fui_free_net_record(&net_);
    fui_free_instance_record(&inst_);
    fui_free_pin_record(&pin_);
  }
  int32_t first_net() override {
    INTEGER32 n = 0;
    fui_get_first_net(&n);
    return n;
  }
  int32_t next_net(int32_t net) override {
    INTEGER32 n = net;
    fui_get_next_net(&n);
    return n;
  }
  gish::net_view net(int32_t index) override {
    gish::net_view v;
    fui_get_net_record(index, &net_);
    if (net_ == nullptr) return v;
    v.self_id = net_->self_id;
    v.name = text(net_->name);
    v.net_type = net_->net_type;
    v.net_kind = net_->net_kind;
    v.sim_path = text(net_->sim_path);
    return v;
  }
  int32_t first_instance() override {
    INTEGER32 n = 0;
    fui_get_first_instance(&n);
    return n;
  }
  int32_t next_instance(int32_t inst) override {
    INTEGER32 n = inst;
    fui_get_next_instance(&n);
    return n;
  }
  gish::inst_view instance(int32_t index) override {
    gish::inst_view v;
    fui_get_instance_record(index, &inst_);
    if (inst_ == nullptr) return v;
    v.self_id = inst_->self_id;
    v.sim_path = text(inst_->sim_path);
    v.file_path = text(inst_->file_path);
    return v;
  }
  int32_t first_pin_of_instance(int32_t inst) override {
    INTEGER32 p = 0;
    fui_get_first_pin_of_instance(inst, &p);
    return p;
  }
  int32_t next_pin_of_instance(int32_t pin) override {
    INTEGER32 p = pin;
    fui_get_next_pin_of_instance(&p);
    return p;
  }
  gish::pin_view pin(int32_t index) override {
    gish::pin_view v;
    fui_get_pin_record(index, &pin_);
    if (pin_ == nullptr) return v;
    v.name = text(pin_->name);
    v.instance = pin_->instance;
    v.net = pin_->net;
    return v;
  }
  std::vector<int32_t> pins_in(int32_t net) override {
    std::vector<int32_t> r;
    INTEGER32 p = 0;
    INTEGER16 t = 0;
    for (fui_get_first_pin_in_of_net(net, &p, &t); p != 0; fui_get_next_pin_in_of_net(&p, &t))
      r.push_back(p);
    return r;
  }
  std::vector<int32_t> pins_out(int32_t net) override {
    std::vector<int32_t> r;
    INTEGER32 p = 0;
    INTEGER16 t = 0;
    for (fui_get_first_pin_out_of_net(net, &p, &t); p != 0; fui_get_next_pin_out_of_net(&p, &t))
      r.push_back(p);
    return r;
  }

 private:
  fui_net_record_t* net_ = nullptr;
  fui_instance_record_t* inst_ = nullptr;
  fui_pin_record_t* pin_ = nullptr;
};

[[noreturn]] void not_found(const std::string& name) {
  printf(" !!! ERROR... '%s' File Not Found.\n", name.c_str());
  exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  argc_ofmain = argc;
  argv_ofmain = argv;
  FILE* debf = fopen("debug_gish", "w");
  if (debf == nullptr) not_found("debug_gish");

  // The command line: the words up to the first absent or empty one.
  std::vector<std::string> arg;
  for (INTEGER16 n = 1; n <= 9; ++n) {
    char buf[208] = {};
    fui_string_record_t w{0, buf};
    STATUS_T st{};
    fui_get_arg(n, &w, &st);
    if (st.all != 0 || w.len <= 0) break;
    arg.push_back(text(w));
    fprintf(debf, " arg %d : \"%s\"\n", n - 1, arg.back().c_str());
  }
  if (arg.size() != 5 && arg.size() != 6) {
    printf(
        "usage: gish  <design_file> <control file> < hilo netlist> <xref file> "
        "[<design_file_type>]\n");
    fclose(debf);
    return 1;
  }

  printf("\n%12s######   GISH  Version 1.00  19 sept 1999   ######     \n", "");
  printf("%12s           ------  VELUMORA  ------      \n\n", "");
  printf("%14sHILO NETLIST TRANSLATER  from VELUMORA \n", "");
  printf("%14s        a VELUMORA design tool\n", "");
  FILE* ctl = fopen(arg[2].c_str(), "r");
  if (ctl == nullptr) not_found(arg[2]);
  FILE* hilo = fopen(arg[3].c_str(), "w");
  if (hilo == nullptr) not_found(arg[3]);
  FILE* xref = fopen(arg[4].c_str(), "w");
  if (xref == nullptr) not_found(arg[4]);

  const std::string design = arg.size() == 6 ? arg[5] : "design_fu";
  char dbuf[208] = {}, nbuf[208] = {};
  fui_string_record_t dir{0, dbuf}, name{0, nbuf};
  fui_copy_const(arg[1].c_str(), &dir);
  fui_copy_const(design.c_str(), &name);
  STATUS_T st{};
  fui_init_dfi(dir, name, &st);
  if (st.all != 0) {
    printf(" !!! ERROR...Design file open trouble.\n");
    return 1;
  }

  reader_source src;
  gish::translator t(src, hilo, xref, debf);
  int code = 0;
  try {
    t.write(arg[1], ctl);
  } catch (const gish::stop& s) {
    code = s.code;
  }

  const bool written = fclose(hilo) == 0;
  fclose(ctl);
  const bool xwritten = fclose(xref) == 0;
  fclose(debf);
  INTEGER32 ner = 0, nwa = 0;
  fui_close_dfi(&ner, &nwa);
  if (!written || !xwritten) {
    printf(" !!! ERROR...Writing the HILO netlist or the cross-reference file failed.\n");
    ++t.num_errors;
  }
  const int32_t errors = t.num_errors + ner, warnings = t.num_warnings + nwa;
  printf("\n -- GISH  Execution complete...");
  printf(errors < 2 ? "%d error, " : "%d errors, ", errors);
  printf(warnings < 2 ? "%d warning --\n" : "%d warnings --\n", warnings);
  if (code != 0) return code;
  return t.num_errors == 0 ? 0 : 1;
}
