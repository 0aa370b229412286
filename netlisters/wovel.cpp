// wovel: the PSTAR netlister. The same walk as the SPICE3 netlister, with
// its own instance line, level frame and file `panafile`.
#include <new>

#include "nl_walk.h"
#include "tm_memory.h"

wvl_defref_var_rec_t wq_pext{};

namespace {

void header(FILE* f, const tm_string_record_t& text) {
  fprintf(f, "C:  \"%.*s\"  $\n", text.len, text.char_);
}

void instance_step(nl_level_t& lv) {
  // The model: the instance name without its last digits, never shorter
  // than its first character.
  INTEGER32 n = lv.instance_name.len;
  while (n > 1 && lv.instance_name.char_[n - 1] >= '0' && lv.instance_name.char_[n - 1] <= '9') --n;
  tm_string_record_t model{};
  tm_copy_string(lv.instance_name.char_, n, &model);

  tm_string_record_t value;
  if (nl_inst_prop(lv, "VALUE", &value))
    nl_strip_quotes(&value);
  else
    value.len = 0;

  // The line is written whole, however long: a line cut at a length would
  // cut a net name into another one.
  nl_instance_pin_nets(lv);
  std::string line = "C: I" + std::to_string(lv.inst_id) + " $ " + nl_str(lv.instance_name) + " (";
  for (INTEGER32 p = 1; p <= lv.nb_pin; ++p) {
    if (p > 1) line += ",";
    line += nl_str(*lv.pinarpt[p]->ptrto_netname);
  }
  line += ")  " + nl_str(value) + " $ ";
  lv.lines.push_back(line);

  tm_string_record_t dummy;
  bool primitive = nl_inst_prop(lv, "SPICEMODEL", &dummy) || nl_inst_prop(lv, "PMODEL", &dummy);
  if (!primitive && wq_pext.primauxprop.len > 0)
    fu_get_valueof_prop_inst(lv.fi, lv.inst_id, wq_pext.primauxprop, &dummy, &primitive);

  if (model.len == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(" PROCESS_INST_OF_SHEET  : Property INST Invalid : obj_inst_id  :%d\n", lv.inst_id);
    tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
    tm_debug(" instance_sim_path  : \"%.*s\"\n", lv.instance_sim_path.len,
             lv.instance_sim_path.char_);
    printf("!! Error : Property INST Invalid : \"%.*s\" \n", lv.instance_name.len,
           lv.instance_name.char_);
    nl_out_path(lv.instance_sim_path);
    nl_out_path(lv.file_pathname);
    tm_say_design_unusable(lv.fi, "an instance in it has no valid INST property");
    nl_set_status(tm_code_file_data_invalid, status);
  }

  if (!nl_register_model(lv, model, primitive)) return;
  // The model text after the model name: the pins and the parameters,
  // kept whole like the lines.
  std::string text = " (";
  for (INTEGER32 p = 1; p <= lv.nb_pin; ++p) {
    if (p > 1) text += ",";
    text += nl_str(*lv.pinarpt[p]->ptrto_pinname);
  }
  text += ")  ";
  tm_string_record_t par;
  if (nl_inst_prop(lv, "PARAMETER", &par)) {
    text += nl_str(par);
  } else {
    for (int k = 1; k <= 9; ++k) {
      if (!nl_inst_prop(lv, ("PARAMETER" + std::to_string(k)).c_str(), &par)) break;
      if (k > 1) text += ",";
      text += nl_str(par);
    }
  }
  if (primitive) return;
  nl_expand_model(lv, model, text, false);
}

void level_end(nl_level_t& lv) {
  FILE* f = wq_pext.netlistfile;
  if (lv.level > 1) {
    fprintf(f, "model : %.*s%s", lv.model_name.len, lv.model_name.char_, lv.net_list.c_str());
    fprintf(f, " $\n");
  } else {
    fprintf(f, "Circuit $\n");
  }
  for (const std::string& l : lv.lines) fprintf(f, "  %s\n", l.c_str());
  fprintf(f, "end $ \n");
  fprintf(f, " \n");
  if (lv.level > 1) return;
  fprintf(f, "C:\n");
  fprintf(f, "C:************************************ $\n");
  fprintf(f, "C:  End of Netlist  $\n");
  fprintf(f, "C:************************************ $\n");
  fprintf(f, " \n");
}

const nl_format_t pstar = {
    "WOVEL",
    "wovel_root",
    "PSTAR Netlister  from VELUMORA ",
    "######   WOVEL   version 2.01  18 jan 2004   ###### ",
    "debug_wovel",
    "panafile",
    "",
    "WVL",
    "N",
    true,
    header,
    nullptr,
    instance_step,
    level_end,
};

}  // namespace

void wvl_set_status(INTEGER16 error_code, STATUS_T* st) {
  nl_set_status(error_code, st);
}

void wvl_process_inst_of_sheet(INTEGER16 obj_inst_id_1, INTEGER16 level,
                               tm_string_record_t sim_path, tm_string_record_t model_name,
                               const tm_string_record_t& net_list, STATUS_T* st) {
  (void)net_list;
  nl_process_inst_of_sheet(pstar, obj_inst_id_1, level, sim_path, model_name, std::string(), st);
}

int wovel_root(int argc, char* argv[]) {
  // The design does not change during a run: each link file is read once.
  toolkit::files::LinkReadingScope links_read_once;
  return nl_main(pstar, argc, argv);
}

int main(int argc, char* argv[]) {
  toolkit::memory::install("wovel");
  nl_ext = &wq_pext;
  try {
    const toolkit::memory::Doing doing("writing the PSTAR netlist of '%.200s'",
                                       argc > 1 ? argv[1] : "");
    return wovel_root(argc, argv);
  } catch (const std::bad_alloc&) {
    toolkit::memory::stop();
  }
}
