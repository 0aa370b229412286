// RUN: checks the settings, walks the hierarchy from the top sheet, names the
// nets the walk left unnamed, fills the header and writes the flat design
// file design_fu, and with GENerate DATa ON its text dump fuln_data.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "fu_expand_util.h"
#include "fu_file_layout.h"
#include "fu_internal.h"
#include "tm_output.h"

namespace {

// The attribute lets the compiler check the arguments from the third on against the format in the
// second, which helps because each dump line is a hand-written format.
void out(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void out(FILE* f, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(f, format, ap);
  va_end(ap);
}

// String indices count from 1, so 0 and anything past max_string_cur read as an empty text and a
// record without a name prints as "". The text is built from charp and len and needs no closing
// zero byte; a negative len counts as 0, since cast to size_t it would ask for a huge string.
std::string flat_text(int32_t index) {
  if (index < 1 || index > fu_sext.max_string_cur) return "";
  const fu_string_record_t* s = fu_ptrto_string_rec(index);
  return std::string(s->charp, static_cast<size_t>(s->len < 0 ? 0 : s->len));
}

// n must not be negative, because it is cast to size_t before the string is made.
void line_of(FILE* f, char c, int n) {
  out(f, "%s\n", std::string(static_cast<size_t>(n), c).c_str());
}

// Relies on the property records of one owner lying one after another from `first` in the order of
// the settings table, so that table[k] names record first + k. save_kept makes one save per table
// row for that reason. With nb 0 nothing is printed and `first` is not used.
void property_block(FILE* f, int sep, const char* kind, const fu_arrayof_prop_type_t& table,
                    int32_t first, int8_t nb) {
  for (int32_t k = 0; k < nb; ++k) {
    const fu_prop_record_t* p = fu_ptrto_prop_rec(first + k);
    line_of(f, '-', sep);
    out(f, " \n");
    const tm_string_record_t& name = table[k].name;
    out(f, " Prop %s : name : \"%.*s\"", kind, name.len, name.char_);
    out(f, " prop_type  : %d\n", p->prop_type);
    // Times are kept as whole steps and turned back into time units for the dump: 25 steps with a
    // time_step of 0.1 print as 2.500.
    float step = fu_sext.general_info.time_step;
    switch (p->prop_type) {
      case fu_prop_string: {
        std::string v = flat_text(p->valuec);
        out(f, " prop_char   : \"%s\"\n", v.c_str());
        break;
      }
      case fu_prop_integer:
        for (int i = 0; i < 3; ++i) out(f, " prop_int  %d : %d\n", i + 1, p->valuei[i]);
        break;
      case fu_prop_time:
        for (int i = 0; i < 3; ++i) {
          out(f, " prop_time  %d : %10.3f\n", i + 1, static_cast<double>(p->valuet[i] * step));
        }
        break;
      case fu_prop_real:
        for (int i = 0; i < 3; ++i) out(f, " prop_real %d : %10.3f\n", i + 1, double{p->valuer[i]});
        break;
      default:
        break;
    }
  }
}

// Writes `fill` into a new file beside `path` and renames it into place;
// false (and `path` as it was) when anything failed.
template <typename Fill>
bool replace_file(const std::string& path, Fill fill) {
  // A file replaced keeps its mode; a new one is made 0660.
  const bool is_new = access(path.c_str(), F_OK) != 0;
  toolkit::output::ReplacedFile out(path);
  if (out.file() == nullptr) return false;
  // The descriptor still belongs to the stream inside `out`, so a fill that needs a stream of its
  // own must work on a duplicate and leave this one open.
  const int fd = fileno(out.file());
  // The mode is set before the commit, so a new file does not appear under its final name with
  // other rights. Returning before commit() is what leaves the old file in place.
  if ((is_new && fchmod(fd, 0660) != 0) || !fill(fd)) return false;
  return out.commit();
}

}  // namespace

// Prints the header, then the instances with their pins, the nets with their children and pin
// chains, and the macros with their pins. It reads everything from fu_sext, so general_info must
// be filled before the call. Write errors are not looked at here; the caller checks the stream
// once the dump is done.
void fu_write_data_dump(FILE* f, const char* path) {
  const fu_general_info_record_t& h = fu_sext.general_info;
  out(f, "#    \"%s\"\n", path);
  out(f, "#\n#  FULN  data  \"\n#\n");
  line_of(f, '#', 41);
  out(f, "\n");
  out(f, " day                  :%d\n", h.day);
  out(f, " month                :%d\n", h.month);
  out(f, " year                 :%d\n", h.year);
  out(f, " software_revision    :%10.3f\n", double{h.software_revision});
  out(f, " nbof_prop_instance   :%d\n", h.nbof_prop_instance);
  out(f, " nbof_prop_pin        :%d\n", h.nbof_prop_pin);
  out(f, " nbof_prop_net        :%d\n", h.nbof_prop_net);
  out(f, " nbof_char            :%d\n", h.nbof_char);
  out(f, " nbof_string          :%d\n", h.nbof_string);
  out(f, " nbof_prop            :%d\n", h.nbof_prop);
  out(f, " nbof_instance        :%d\n", h.nbof_instance);
  out(f, " nbof_pin             :%d\n", h.nbof_pin);
  out(f, " nbof_net             :%d\n", h.nbof_net);
  out(f, " nbof_net_child       :%d\n", h.nbof_net_child);
  out(f, " nbof_macro           :%d\n", h.nbof_macro);
  out(f, " nbof_pin (for macro) :%d\n", h.nbof_pinm);
  out(f, " time_step            :%10.3f\n", double{h.time_step});
  out(f, " num_warnings         :%d\n", h.num_warnings);
  out(f, " num_errors           :%d\n\n", h.num_errors);
  line_of(f, '#', 41);
  out(f, "\n");

  // Records count from 1 and max_inst_cur is the last one in use, so the loop includes it. The net
  // and macro loops below follow the same rule.
  for (int32_t i = 1; i <= fu_sext.max_inst_cur; ++i) {
    const fu_inst_record_t* r = fu_ptrto_inst_rec(i);
    line_of(f, '*', 41);
    line_of(f, '*', 41);
    out(f, " Instance : %d\n", i);
    line_of(f, '*', 41);
    out(f, " object_id  : %d\n", r->object_id);
    out(f, " sim_path   : \"%s\"\n", flat_text(r->sim_path).c_str());
    out(f, " file_path   : \"%s\"\n", flat_text(r->file_path).c_str());
    out(f, " nb_of_prop  : %d\n", r->nb_of_property);
    property_block(f, 46, "instance", fu_sext.property_instance, r->first_prop, r->nb_of_property);
    line_of(f, '@', 30);
    out(f, " nb_of_pin  : %d\n", r->nb_of_pin);
    // The pins of an instance are neighbours, because fu_save_pin takes the next free record for
    // each of them in one pass. With first_pin_ind 7 and three pins this prints records 7, 8 and
    // 9; an instance without pins has first_pin_ind 0 and p >= 1 ends the loop at once.
    for (int32_t p = r->first_pin_ind; p >= 1 && p < r->first_pin_ind + r->nb_of_pin; ++p) {
      const fu_pin_record_t* pr = fu_ptrto_pin_rec(p);
      line_of(f, '@', 30);
      out(f, " Pin  : %d\n", p);
      out(f, " object_id  : %d\n", pr->object_id);
      out(f, " io_type  : %d\n", pr->io_type);
      out(f, " sim_path   : \"%s\"\n", flat_text(pr->sim_path).c_str());
      out(f, " instance_ind  : %d\n", pr->instance_ind);
      out(f, " net_ind       : %d\n", pr->net_ind);
      out(f, " nb_of_prop  : %d\n", pr->nb_of_property);
      property_block(f, 46, "PIN", fu_sext.property_pin, pr->first_prop, pr->nb_of_property);
    }
  }

  for (int32_t i = 1; i <= fu_sext.max_net_cur; ++i) {
    const fu_net_record_t* r = fu_ptrto_net_rec(i);
    line_of(f, '*', 41);
    line_of(f, '*', 41);
    out(f, " NET : %d\n", i);
    line_of(f, '*', 41);
    out(f, " self          : %d\n", r->self);
    out(f, " object_id     : %d\n", r->object_id);
    out(f, " net_type      : %d\n", r->net_type);
    out(f, " net_kind      : %d\n", r->net_kind);
    out(f, " name         : \"%s\"\n", flat_text(r->name).c_str());
    out(f, " sim_path     : \"%s\"\n", flat_text(r->sim_path).c_str());
    // net_type decides which part of the record has a meaning: a bus has its bit range and the
    // index of its first bit, a plain or sub net has its links to other nets.
    if (r->net_type == fu_net_bus) {
      out(f, " net_bus_start : %d\n", r->bus.net_bus_start);
      out(f, " net_bus_end   : %d\n", r->bus.net_bus_end);
      out(f, " netind_start  : %d\n", r->bus.netind_start);
    } else {
      out(f, " bus           : %d\n", r->net.bus);
      out(f, " posinbus      : %d\n", r->net.posinbus);
      out(f, " first_sub_net : %d\n", r->net.first_sub_net);
      out(f, " father_net    : %d\n", r->net.father_net);
      out(f, " next_sub_net  : %d\n", r->net.next_sub_net);
    }
    out(f, " nb_of_prop    : %d\n", r->nb_of_property);
    property_block(f, 29, "NET", fu_sext.property_net, r->first_prop, r->nb_of_property);
    line_of(f, '@', 30);
    out(f, " nb_of_child  : %d\n", r->nb_of_child);
    // Children and pins of a net are reached by their place k in a chain, counted from 1, and not
    // by neighbouring indices as the pins of an instance are.
    for (int32_t k = 1; k <= r->nb_of_child; ++k) {
      const fu_net_child_record_t* c = fu_net_ptrto_net_child_rec(i, k);
      line_of(f, '@', 30);
      out(f, "  NET_CHILD : %d  %d\n", i, k);
      out(f, " object_id  : %d\n", c->object_id);
      out(f, " net_kind   : %d\n", c->net_kind);
      out(f, " next_child : %d\n", c->next_child);
      out(f, " sim_path   : \"%s\"\n", flat_text(c->sim_path).c_str());
      out(f, "  name     : \"%s\"\n", flat_text(c->name).c_str());
    }
    line_of(f, '@', 26);
    out(f, " nb_pin_in  : %d\n", r->nb_pin_in);
    for (int32_t k = 1; k <= r->nb_pin_in; ++k) {
      const fu_pin_record_t* p = fu_net_ptrto_pin_in_rec(i, k);
      line_of(f, '@', 26);
      out(f, "  PIN_IN : %d  %d\n", i, k);
      out(f, " object_id  : %d\n", p->object_id);
      out(f, " sim_path   : \"%s\"\n", flat_text(p->sim_path).c_str());
    }
    line_of(f, '@', 27);
    out(f, " nb_pin_out  : %d\n", r->nb_pin_out);
    for (int32_t k = 1; k <= r->nb_pin_out; ++k) {
      const fu_pin_record_t* p = fu_net_ptrto_pin_out_rec(i, k);
      line_of(f, '@', 27);
      out(f, "  PIN_OUT : %d  %d\n", i, k);
      out(f, " object_id  : %d\n", p->object_id);
      out(f, " sim_path   : \"%s\"\n", flat_text(p->sim_path).c_str());
    }
    // The first two 16-bit words of the record's last part as the file holds it.
    uint8_t image[fu_file_net_size];
    // Encoding the record gives the words exactly as design_fu would hold them, whatever the net
    // type is.
    fu_encode_net(*r, image);
    // Joins two bytes, low byte first, into a signed 16-bit number: bytes 7 and 0 give 7, bytes
    // 255 and 255 give -1.
    auto word = [&](int off) {
      return static_cast<int16_t>(static_cast<uint16_t>(image[off] | (image[off + 1] << 8)));
    };
    // These two lines are printed for plain nets as well, where the words come from the start of
    // the net part and are no bit range. A bus has shown its range above already.
    out(f, " net_bus_start : %d\n", word(64));
    out(f, " net_bus_end   : %d\n", word(66));
  }

  for (int32_t i = 1; i <= fu_sext.max_macro_cur; ++i) {
    const fu_macro_record_t* r = fu_ptrto_macro_rec(i);
    line_of(f, '*', 41);
    line_of(f, '*', 41);
    out(f, " MACRO : %d\n", i);
    line_of(f, '*', 41);
    out(f, " object_id  : %d\n", r->object_id);
    out(f, " sim_path   : \"%s\"\n", flat_text(r->sim_path).c_str());
    out(f, " file_path   : \"%s\"\n", flat_text(r->file_path).c_str());
    out(f, " nb_of_prop  : %d\n", r->nb_of_property);
    // Macros are saved with the instance table and their pins with the pin table, so the names
    // must come from those same tables here.
    property_block(f, 46, "MACRO", fu_sext.property_instance, r->first_prop, r->nb_of_property);
    line_of(f, '#', 31);
    out(f, " nb_of_pin  : %d\n", r->nb_of_pin);
    // Macro pins have a pool and a numbering of their own; pin 5 here and pin 5 of an instance are
    // different records.
    for (int32_t p = r->first_pin_ind; p >= 1 && p < r->first_pin_ind + r->nb_of_pin; ++p) {
      const fu_pinm_record_t* pr = fu_ptrto_pinm_rec(p);
      line_of(f, '#', 31);
      out(f, " Pin  : %d\n", p);
      out(f, " object_id  : %d\n", pr->object_id);
      out(f, " sim_path   : \"%s\"\n", flat_text(pr->sim_path).c_str());
      out(f, " macro_ind  : %d\n", pr->macro_ind);
      out(f, " net_ind       : %d\n", pr->net_ind);
      out(f, " nb_of_prop  : %d\n", pr->nb_of_property);
      property_block(f, 46, "PIN", fu_sext.property_pin, pr->first_prop, pr->nb_of_property);
    }
  }
}

// Counts the RUN commands turned down by the checks on words, settings and sheet, and those whose
// dump could not be written. It stays at INT16_MAX instead of wrapping. A RUN ended by the walk,
// by too many errors or by a failed write of design_fu is not counted.
INTEGER16 fu_runs_refused = 0;

// The order of the steps matters: the checks change no records, the counters are zeroed before the
// walk, unnamed nets are named before the header and the writers see them, and the dump comes
// before design_fu. After the walk, a stop reason, more than 30 errors or a failed dump leaves
// design_fu empty.
void fu_run_cmd(int16_t nb_words, tm_string_record_t*) {
  STATUS_T st{};
  if (fu_sext.designfile == -1) {
    fu_count_error();
    tm_debug("!!! ( run  ) Invalid  designfile_name  \n");
    tm_set_status(tm_code_file_data_invalid, &st);
  }
  // Number of the top sheet's file, counted from 1. It must lie in 1 to 32 because it selects
  // filear[fi - 1] further down, and the checks below refuse the command otherwise.
  uint8_t fi = fu_pext.arrayof_file[0].file_index;
  // The first check that fails decides the message and the later ones are not tried, so a user
  // with several settings missing is told of one per RUN.
  const char* refusal = nullptr;
  if (nb_words != 1)
    refusal = fu_nb_par_invalid;
  else if (fu_sext.nbof_primitive == 0)
    refusal = "# !! Error : No property to define the PRIMITIVE ? ";
  else if (fu_sext.nbof_property_instance == 0)
    refusal = "# !! Error : No property to keep on INSTANCE ? ";
  else if (fu_sext.nbof_property_pin == 0)
    refusal = "# !! Error : No property to keep on PIN ? ";
  else if (fu_sext.nbof_property_net == 0)
    refusal = "# !! Error : No property to keep on NET ? ";
  else if (fi < 1 || fi > 32)
    refusal = "# !! Error : No Sheet available to expand ? ";
  // This return comes before the counters are zeroed, so a refused command leaves the records of
  // the last RUN and its design_fu as they were.
  if (refusal != nullptr) {
    fu_show("# RUN ");
    fu_show(refusal);
    if (fu_runs_refused < INT16_MAX) ++fu_runs_refused;
    return;
  }
  tm_debug(
      "\nDebug :fu_run_cmd : nbof_primitive=%d   nbof_property_instance=%d   "
      "nbof_property_pin=%d   nbof_property_net=%d  file_index=%d\n\n",
      fu_sext.nbof_primitive, fu_sext.nbof_property_instance, fu_sext.nbof_property_pin,
      fu_sext.nbof_property_net, fi);
  // Zero counters make the pools empty: the savers take max + 1 as the next index, so the first
  // pin of this walk becomes record 1 again.
  fu_sext.max_char_cur = fu_sext.max_string_cur = fu_sext.max_prop_cur = 0;
  fu_sext.max_pin_cur = fu_sext.max_inst_cur = fu_sext.max_net_cur = 0;
  fu_sext.max_net_child_cur = fu_sext.max_pinm_cur = fu_sext.max_macro_cur = 0;
  // The session's counts go on: the header takes them as they stand.
  fu_show(" RUN ");
  tm_debug(
      "Debug :fu_run_cmd : BEF : fu_process_inst_of_sheet obj_inst_id=%d   level=%d    "
      "father_timing_index=%d   sim_path=%d'%s' \n",
      0, 1, 0, 0, "");
  // A full pool, a sheet that contains itself or a hierarchy too deep ends
  // the walk with a reason instead of the program.
  fu_walk_stop.clear();
  // While this is set, fu_save_pinm answers a block pin on one bit of a bus with a stop reason
  // instead of fu_error_stop. It stays set until the empty string below has been saved as well,
  // since saving a string can also end the walk.
  fu_walk_active = true;
  // The top sheet stands in no instance, hence object 0, level 1, father timing index 0 and an
  // empty path.
  fu_process_inst_of_sheet(0, 1, 0, tm_string_record_t{}, &st);
  tm_debug(
      "Debug :fu_run_cmd : AFTER : fu_process_inst_of_sheet obj_inst_id=%d   level=%d    "
      "father_timing_index=%d   sim_path=%d'%s' \n",
      0, 1, 0, 0, "");
  // Will hold the index of one saved empty string that all unnamed nets share. It is saved before
  // the test of fu_walk_stop below, so a stop raised by this last save is caught there too.
  int32_t empty = 0;
  if (fu_walk_stop.empty() && tm_vext.num_errors <= 30) {
    tm_debug("*****************************************: RUN : checking NETS \n");
    fu_string_record_t* srec = nullptr;
    fu_save_string(tm_string_record_t{}, &empty, &srec);
  }
  fu_walk_active = false;
  // The path of the level shown: "/" at the top; below it the components
  // the views went down through stay, so that GIVe still names the sheet in
  // the EDIT page.
  std::string shown = fu_pext.file_level_cur > 1 ? fu_text(fu_pext.cur_sim_path) : "";
  // Takes off one leading slash before one is put on, so "/a/b" and "a/b" both become "/a/b" and
  // an empty path becomes "/".
  if (!shown.empty() && shown[0] == '/') shown.erase(0, 1);
  fu_pext.cur_sim_path = fu_rec("/" + shown);

  // Both output files go into the directory of the top sheet's file.
  std::string dir = fu_text(tm_vext.filear[fi - 1].dirname);
  std::string design_path = dir + "/design_fu";
  if (!fu_walk_stop.empty()) {
    // No file may pass for the design, and the records in memory are none:
    // the names of the last RUN are gone with them.
    replace_file(design_path, [](int) { return true; });
    fu_sext.max_char_cur = fu_sext.max_string_cur = fu_sext.max_prop_cur = 0;
    fu_sext.max_pin_cur = fu_sext.max_inst_cur = fu_sext.max_net_cur = 0;
    fu_sext.max_net_child_cur = fu_sext.max_pinm_cur = fu_sext.max_macro_cur = 0;
    fu_show("# RUN ");
    // The reason, and for some a line that names what it was about.
    for (size_t from = 0; from < fu_walk_stop.size();) {
      // Cuts the reason at its line ends. For "ab\ncd" the first pass shows "ab" and moves to 3,
      // the second finds no line end, shows "cd" and moves to 6, past the size of 5. A closing
      // line end adds no empty line.
      size_t end = fu_walk_stop.find('\n', from);
      if (end == std::string::npos) end = fu_walk_stop.size();
      fu_show(std::string_view(fu_walk_stop).substr(from, end - from));
      from = end + 1;
    }
    return;
  }
  // The same bound as for the empty string above, so past this point the string was saved. This
  // function does not reset num_errors, so errors counted before this RUN weigh in as well.
  if (tm_vext.num_errors > 30) {
    // The walk stopped part way: no file may pass for the design.
    replace_file(design_path, [](int) { return true; });
    fu_show("# RUN ");
    fu_show("# !! Error : RUN stopped after " + std::to_string(tm_vext.num_errors) +
            " errors, design_fu left empty ");
    return;
  }

  tm_debug("Debug :fu_run_cmd : RUN : checking NETS   max_net_cur=%d \n", fu_sext.max_net_cur);
  for (int32_t i = 1; i <= fu_sext.max_net_cur; ++i) {
    fu_net_record_t* n = fu_ptrto_net_rec(i);
    tm_debug("Debug :fu_run_cmd : RUN :  net_cur[%d]=%d \n", i, n->name);
    if (n->name >= 1 && n->name <= fu_sext.max_string_cur) {
      std::string t = flat_text(n->name);
      tm_debug("Debug :fu_run_cmd : RUN :  net_cur[%d]=%d=%d'%s' \n", i, n->name,
               static_cast<int>(t.size()), t.c_str());
    }
    // A name index below 1 means that no text was saved as the name of this net. It gets the
    // shared empty string and a warning, and RUN goes on.
    if (n->name < 1 && fu_sext.max_string_cur > 1) {
      std::string stars(41, '*');
      tm_debug("%s\n%s\n !! WARNING : Invalid NET ? (not connected ): %d\n%s\n", stars.c_str(),
               stars.c_str(), i, stars.c_str());
      tm_debug(
          " object_id   : %d\n net_type    : %d\n net_kind    : %d\n father_net  : %d\n "
          "name_index    :  %d\n",
          n->object_id, n->net_type, n->net_kind, n->net.father_net, n->name);
      n->name = empty;
      fu_count_warning();
      // Sub nets lie right behind their bus, so the place in the bus is i - father_net - 1: net 15
      // with father_net 12 is shown as 2, the third bit.
      fu_show("# !! WARNING : PORT SubNET of BUS NOT USED ?? = " +
              std::to_string(i - n->net.father_net - 1));
      fu_show("# !! NET name  : \"" + flat_text(n->sim_path) + "\" ");
    }
  }

  tm_debug("*****************************************: RUN : STORE INFO \n");
  fu_general_info_record_t& h = fu_sext.general_info;
  // Cleared first so that nothing of an earlier header remains. All fields must be set before the
  // dump and design_fu are written, because `h` is the header itself and not a copy.
  h = fu_general_info_record_t{};
  // tm_get_date also delivers the time of day, which the header has no use for here.
  INTEGER16 hour = 0, minute = 0;
  tm_get_date(&h.day, &h.month, &h.year, &hour, &minute);
  h.software_revision = 1.0f;
  h.num_errors = tm_vext.num_errors;
  h.num_warnings = fu_num_warnings;
  fu_general_info_counts(&h);
  tm_debug(
      " nbof_property_instance : %d\n nbof_property_pin      : %d\n nbof_property_net      : "
      "%d\n max_char_cur           : %d\n max_string_cur         : %d\n max_prop_cur           "
      ": %d\n max_inst_cur           : %d\n max_pin_cur            : %d\n max_net_cur        "
      "    : %d\n max_net_child_cur      : %d\n max_pinm_cur           : %d\n max_macro_cur  "
      "        : %d\n time_step              : % .1E\n",
      h.nbof_prop_instance, h.nbof_prop_pin, h.nbof_prop_net, h.nbof_char, h.nbof_string,
      h.nbof_prop, h.nbof_instance, h.nbof_pin, h.nbof_net, h.nbof_net_child, h.nbof_pinm,
      h.nbof_macro, double{h.time_step});

  // The dump first. A dump that cannot be written ends RUN with design_fu
  // emptied: the design has been started and no earlier one may pass for it.
  if (fu_pext.gen_data) {
    std::string data_path = dir + "/fuln_data";
    tm_debug(" FU_GEN_DATA : file_path : \"%s\" \n", data_path.c_str());
    bool ok = replace_file(data_path, [&](int fd) {
      // Works on a duplicate because fclose below closes its descriptor, while replace_file still
      // needs the original for the commit.
      FILE* f = fdopen(dup(fd), "w");
      if (f == nullptr) return false;
      // The stream is reachable through fu_fdat just while the dump is written; it is set back to
      // null before fclose so that no closed stream stays in it.
      fu_fdat = f;
      fu_write_data_dump(f, data_path.c_str());
      out(f, "# FULN generate DATA : END : OK  \n");
      // A full disk may show up as late as the flush or the close, so both are checked. fclose
      // stands first in the return so that it runs even when `good` is false.
      bool good = fflush(f) == 0 && ferror(f) == 0;
      fu_fdat = nullptr;
      return fclose(f) == 0 && good;
    });
    // A failed dump leaves the earlier fuln_data as it was, unlike design_fu, which is emptied.
    if (!ok) {
      replace_file(design_path, [](int) { return true; });
      tm_debug("!! ERROR :FU_GEN_DATA  : file_path not open : \"%s\" \n", data_path.c_str());
      fu_show("# RUN ");
      fu_show("# !! Error : Impossible to Open the file : ");
      fu_show("# \"" + data_path + "\"");
      if (fu_runs_refused < INT16_MAX) ++fu_runs_refused;
      return;
    }
  }
  if (!fu_write_design_file(design_path.c_str())) {
    fu_count_error();
    fu_show("# RUN ");
    fu_show("# !! Error : Impossible to write the file : ");
    fu_show("# \"" + design_path + "\"");
    return;
  }
  // The design file of the session is the new one.
  int fd = toolkit::output::open_output(design_path, O_RDWR | O_CLOEXEC);
  // The new file is opened before the old descriptor is closed, so when opening fails the session
  // keeps the descriptor it had.
  if (fd >= 0) {
    if (fu_sext.designfile >= 0) close(fu_sext.designfile);
    fu_sext.designfile = fd;
  }
}
