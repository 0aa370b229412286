// pevrank: the SPICE3 netlister. Walks a sheet hierarchy and writes
// `spice3file` into the sheet directory: one sub-circuit per model that is
// not a primitive, each before the lines that use it, the top sheet's
// elements last.
#include <cstring>
#include <new>

#include "nl_walk.h"
#include "tm_memory.h"

// The shared walk reaches this record through nl_ext, while the steps below read it directly, so
// main must point nl_ext here before nl_main starts.
pvr_defref_var_rec_t pvr_ext{};

namespace {

void header(FILE* f, const tm_string_record_t& text) {
  fprintf(f, "*  \"%.*s\"\n", text.len, text.char_);
}

// Runs before the symbol's instances because instance_step appends the result to the sub-circuit
// header: a PARDEF of w=1 with pins A and B ends that header in "(A,B)  parameters w=1".
void symbol_step(nl_level_t& lv) {
  tm_string_record_t v;
  if (nl_symb_prop(lv, "PARDEF", &v)) {
    nl_strip_quotes(&v);
    lv.symbol_params = "parameters " + nl_str(v);
  }
}

// The equals sign is not a separator, so a VALUE that starts with "w=1" would yield "w=1" as its
// model name.
bool is_separator(char c) {
  return c == ' ' || c == '(' || c == ')' || c == ',' || c == ';' || c == '[' || c == ']';
}

// Lines are only buffered here. They reach the netlist file in level_end, after the sub-circuits
// met on this level have been written.
void add_line(nl_level_t& lv, const tm_string_record_t& line) {
  lv.lines.push_back(nl_str(line));
}

// The element line, split into continuation lines where a piece would make
// the current line too long.
void element_lines(nl_level_t& lv, const tm_string_record_t& value, bool has_params,
                   const tm_string_record_t& params) {
  // A break falls between pieces, never inside one: with 150 characters in the line, a net of 46
  // gives 196, more than 195, and starts a new "+  " line. A single piece longer than the limit is
  // still written whole.
  tm_string_record_t cur;
  tm_copy_line(&lv.instance_name, &cur);
  tm_concat_const(" (", &cur);
  auto next_line = [&] {
    add_line(lv, cur);
    cur = nl_rec("+  ");
  };
  for (INTEGER32 p = 1; p <= lv.nb_pin; ++p) {
    const tm_string_record_t* net = lv.pinarpt[p]->ptrto_netname;
    if (net->len + cur.len > 195) next_line();
    tm_concat_line(net, &cur);
    if (p < lv.nb_pin) tm_concat_const(",", &cur);
  }
  // The closing text adds three characters, so a line of at most 194 grows to 197, the same bound
  // the value is held to next.
  if (cur.len > 194) next_line();
  tm_concat_const(")  ", &cur);
  if (value.len + cur.len > 197) next_line();
  tm_concat_line(&value, &cur);
  if (has_params) {
    // The blank goes in before the length test, so it stays at the end of the old line when the
    // parameters move to a continuation line.
    tm_concat_const(" ", &cur);
    if (params.len + cur.len > 197) next_line();
    tm_concat_line(&params, &cur);
  }
  add_line(lv, cur);
}

void instance_step(nl_level_t& lv) {
  // An element line needs a name: an instance without INST is reported and
  // left out.
  if (lv.instance_name.len == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(" PROCESS_INST_OF_SHEET  : Property INST Invalid : obj_inst_id  :%d\n", lv.inst_id);
    printf("!! Error : Property INST Invalid : \"%.*s\" \n", lv.instance_name.len,
           lv.instance_name.char_);
    nl_out_path(lv.instance_sim_path);
    nl_out_path(lv.file_pathname);
    return;
  }
  tm_string_record_t value;
  if (!nl_inst_prop(lv, "VALUE", &value)) {
    // A single blank keeps the element line well formed, but it is a separator, so the model name
    // taken from it below is empty.
    value = nl_rec(" ");
    printf("!! Warning : Property VALUE Not found : \"%.*s\" \n", lv.instance_name.len,
           lv.instance_name.char_);
    nl_out_path(lv.instance_sim_path);
    nl_out_path(lv.file_pathname);
  } else {
    nl_strip_quotes(&value);
  }

  // The model name is the first run of characters that are not separators: in "(res, 10)" b stops
  // at 1 and e at 4, giving "res". The element line still carries the full VALUE.
  INTEGER32 b = 0;
  while (b < value.len && is_separator(value.char_[b])) ++b;
  INTEGER32 e = b;
  while (e < value.len && !is_separator(value.char_[e])) ++e;
  tm_string_record_t model{};
  tm_copy_string(value.char_ + b, e - b, &model);

  add_line(lv, nl_rec("* I_" + std::to_string(lv.inst_id)));
  // Must come before element_lines, which reads the net names this call puts into the sort
  // entries.
  nl_instance_pin_nets(lv);
  tm_string_record_t params;
  const bool has_params = nl_inst_prop(lv, "params", &params);
  if (has_params) nl_strip_quotes(&params);
  element_lines(lv, value, has_params, params);

  // The first absent number ends the scan, so VALUE3 is not read when VALUE2 is missing. An empty
  // property only skips its own line.
  for (int n = 1; n <= 10; ++n) {
    tm_string_record_t vn;
    if (!nl_inst_prop(lv, ("VALUE" + std::to_string(n)).c_str(), &vn)) break;
    nl_strip_quotes(&vn);
    if (vn.len == 0) continue;
    tm_string_record_t line = nl_rec("+  ");
    tm_concat_line(&vn, &line);
    add_line(lv, line);
  }

  tm_string_record_t dummy;
  // Only the presence of the property counts; its value is dropped. The property named in
  // primauxprop is a second way to mark a primitive, asked only when SPICEMODEL is absent.
  bool primitive = nl_inst_prop(lv, "SPICEMODEL", &dummy);
  if (!primitive && pvr_ext.primauxprop.len > 0) {
    fu_get_valueof_prop_inst(lv.fi, lv.inst_id, pvr_ext.primauxprop, &dummy, &primitive);
  }

  if (model.len == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(
        " PROCESS_INST_OF_SHEET  : Invalid Model(SubModel) in property 'VALUE' : "
        "obj_inst_id  :%d\n",
        lv.inst_id);
    tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
    tm_debug(" instance_sim_path  : \"%.*s\"\n", lv.instance_sim_path.len,
             lv.instance_sim_path.char_);
    printf("!! Error:  Invalid Model(SubModel) in property 'VALUE'  for : \"%.*s\" \n",
           lv.instance_name.len, lv.instance_name.char_);
    nl_out_path(lv.instance_sim_path);
    nl_out_path(lv.file_pathname);
    nl_set_status(tm_code_file_data_invalid, status);
  }

  // A model already known needs no second sub-circuit. The instance's own lines were added above,
  // so returning here loses nothing.
  if (!nl_register_model(lv, model, primitive)) return;
  // The pin names follow the same sort order as the nets of the element line, which is what
  // matches each net to its pin by position.
  std::string head = " (";
  for (INTEGER32 p = 1; p <= lv.nb_pin; ++p) {
    if (p > 1) head += ",";
    head += nl_str(*lv.pinarpt[p]->ptrto_pinname);
  }
  head += ")  " + lv.symbol_params;
  if (primitive) return;
  tm_debug("!! NOT PRIMITIVE  level_new:%d  dirname:\"%.*s\"  file_pathname:\"%.*s\"\n",
           lv.level + 1, lv.dirname.len, lv.dirname.char_, lv.file_pathname.len,
           lv.file_pathname.char_);
  // The deeper sheet is walked at once, inside this step, so its level_end runs before the one of
  // the current level.
  nl_expand_model(lv, model, head, true);
}

void level_end(nl_level_t& lv) {
  FILE* f = pvr_ext.netlistfile;
  // The top sheet has no .SUBCKT frame: its elements stand bare and the closing banner follows
  // them.
  if (lv.level > 1) {
    fprintf(f, ".SUBCKT %.*s", lv.model_name.len, lv.model_name.char_);
    fprintf(f, " %s\n", lv.net_list.c_str());
  }
  for (const std::string& l : lv.lines) fprintf(f, "%s\n", l.c_str());
  if (lv.level > 1) {
    fprintf(f, ".ENDS %.*s\n", lv.model_name.len, lv.model_name.char_);
    fprintf(f, "* \n");
    return;
  }
  const std::string stars(37, '*');
  fprintf(f, "* \n%s\n*  End of Netlist \n%s\n* \n* \n", stars.c_str(), stars.c_str());
}

// The entries are positional and must keep the order of nl_format_t. Neighbouring texts share one
// type, so the compiler would accept two of them swapped.
const nl_format_t spice3 = {
    "PEVRANK",
    "pevrank_root",
    "SPICE3 Netlister  from VELUMORA ",
    "######   PEVRANK  version 2.02  22 mar 2004  ######",
    "debug_pevric3",
    "spice3file",
    "MODEL",
    "PVR3",
    "N_",
    false,
    header,
    symbol_step,
    instance_step,
    level_end,
};

}  // namespace

void pvr3_set_status(INTEGER16 error_code, STATUS_T* st) {
  nl_set_status(error_code, st);
}

void pvr3_process_inst_of_sheet(INTEGER16 obj_inst_id_1, INTEGER16 level,
                                tm_string_record_t sim_path, tm_string_record_t model_name,
                                const std::string& net_list, STATUS_T* st) {
  nl_process_inst_of_sheet(spice3, obj_inst_id_1, level, sim_path, model_name, net_list, st);
}

int pevrank_root(int argc, char* argv[]) {
  // The design does not change during a run: each link file is read once.
  toolkit::files::LinkReadingScope links_read_once;
  return nl_main(spice3, argc, argv);
}

int main(int argc, char* argv[]) {
  toolkit::memory::install("pevrank");
  nl_ext = &pvr_ext;
  try {
    // The path is cut to 200 characters, and the test of argc keeps a missing argument from being
    // passed as a null string.
    const toolkit::memory::Doing doing("writing the SPICE3 netlist of '%.200s'",
                                       argc > 1 ? argv[1] : "");
    return pevrank_root(argc, argv);
  } catch (const std::bad_alloc&) {
    toolkit::memory::stop();
  }
}
