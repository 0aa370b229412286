// CHEck SYMbol: the symbol check with its report on the screen and its
// reference report beside the symbol's data file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brim6.h"
#include "tm_output.h"

// ---------------------------------------------------------------------------
// CHEck SYMbol.

namespace {

// Walks the live components of the edit file, shows what breaks the rules for bodies, pins, frames
// and symbol references, and lists the references without a finding in a report file.
// bm_check_symbol_run sets f and ref, then hands the components one by one to component(), which
// clears the per-component tables, fills them through the body, pin, symbol and frame methods, and
// then compares the names. frame_names is kept across components and compared once the walk is
// over. Findings are counted as they are shown, and the totals are stored for the session at the
// end.
struct check_run {
  tm_file_index_t f = 0;
  // Borrowed from the report object in bm_check_symbol_run, which must outlive the walk;
  // symbol_reference writes nothing when it is null.
  FILE* ref = nullptr;
  // Counted as int and capped at 32767 when stored in the 16-bit session counters.
  int nb_error = 0;
  int nb_warning = 0;
  // Tables of one component.
  std::vector<std::pair<std::string, std::string>> body;  // name, value
  // Values of the "pin" properties on the component's own pins and on the pins of its symbols, so
  // a clash between the two groups is found as well.
  std::vector<std::string> pin_names;
  std::vector<std::string> frame_names;  // the whole file
  // Set by body_properties and read at the end of component(): a missing "inst" is a warning when
  // "class" was seen and an error otherwise.
  bool inst_found = false, class_found = false;

  // Makes the name comparisons ignore case; a negative length gives an empty string.
  static std::string upper(const char* s, INTEGER32 len) {
    std::string out(s, static_cast<size_t>(std::max(0, len)));
    for (char& c : out) c = tm_upper_case(c);
    return out;
  }
  static std::string name_of(const tm_object_property_rec_t* p) {
    return std::string(p->name.char_, static_cast<size_t>(p->name.len));
  }
  // Values are cut at 96 characters, so pin and frame names that differ only after the 96th count
  // as the same.
  static std::string value_of(const tm_object_property_rec_t* p) {
    return std::string(p->nvalue.char_,
                       static_cast<size_t>(std::min<INTEGER32>(p->nvalue.len, 96)));
  }
  // Counts one finding for the line shown. Detail lines that follow go through bm_show or ref_line
  // and leave the count alone, so a finding of several lines still counts once.
  void error(const char* line) {
    ++nb_error;
    bm_show(line);
  }
  void ref_line(const char* kind, INTEGER16 id) {
    char buf[40];
    snprintf(buf, sizeof buf, "## !! : %s%d ", kind, id);
    bm_show(buf);
  }
  void select(INTEGER16 id) { tm_set_object_selected(f, id, true, &bm_status); }
  // The range test lets callers pass a part that the component or symbol does not have.
  void select_children(INTEGER16 id) {
    if (bm_in_range(f, id)) tm_set_child_selected(f, id, &bm_status);
  }

  // Runs for the component's own body and again for the body of each live symbol in it. Both add
  // to the same table and flags, so a second "inst" or a repeated name is found across them too.
  void body_properties(INTEGER16 holder, INTEGER16 comp) {
    bm_for_children(f, holder, [&](INTEGER16 pr) {
      if (!bm_live(f, pr) || !bm_is_property(f, pr)) return;
      const tm_object_property_rec_t* p = bm_prop(f, pr);
      bool err = false;
      if (tm_const_iden_name("class", &p->name)) class_found = true;
      if (tm_const_iden_name("inst", &p->name)) {
        // The extra "inst" is selected and kept out of the table, so the later comparison of names
        // does not report it a second time.
        if (inst_found) {
          error("# !! error : more than 1 property \"inst\" on the body : ");
          ref_line("c_", comp);
          select(pr);
          err = true;
        } else {
          inst_found = true;
        }
      }
      // The table holds 999 entries; the 1000th property and those after it are reported one by
      // one and not stored.
      if (body.size() >= 999) {
        error("# !! error : too many properties on the body : ");
        err = true;
      }
      if (!err) body.push_back({name_of(p), value_of(p)});
    });
  }

  // Gives the range of a bus name in a and b and returns whether the name is valid. Callers set
  // both to 0 beforehand because they use them even when the name is refused.
  bool bus(const std::string& v, INTEGER16* a, INTEGER16* b) {
    const tm_string_record_t r = bm_record(v);
    bool ok = false;
    tm_check_bus_property(&r, a, b, &ok);
    return ok;
  }

  // Checks one pin in two passes: the walk over its properties tests "pin", "pintype" and "net"
  // and gathers the names, then the missing and repeated ones are reported. of_symbol changes the
  // traces and the wording of one message, not the rules.
  void pin(INTEGER16 pn, bool of_symbol) {
    std::vector<std::pair<std::string, std::string>> props;
    bool pin_found = false, pintype_found = false;
    bm_for_children(f, pn, [&](INTEGER16 pr) {
      if (!bm_live(f, pr) || !bm_is_property(f, pr)) return;
      const tm_object_property_rec_t* p = bm_prop(f, pr);
      bool err = false;
      if (tm_const_iden_name("pintype", &p->name)) {
        // A repeated "pintype" sets err, which keeps it out of props and so out of the comparison
        // of names below.
        if (pintype_found) {
          error("# !! error : more than 1 property \"pintype\" on the pin : ");
          ref_line("p_", pn);
          select(pr);
          err = true;
        }
        pintype_found = true;
      } else if (tm_const_iden_name("pin", &p->name)) {
        if (pin_found) {
          error("# !! error : more than 1 property \"pin\" on the pin : ");
          ref_line("p_", pn);
          select(pr);
          err = true;
        } else if (pin_names.size() >= 999) {
          error("# !! error : too many pins : ");
          err = true;
        } else {
          const std::string v = value_of(p);
          // Stored before the name is tested, so a badly formed pin name still takes part in the
          // component's search for equal pin names.
          pin_names.push_back(v);
          pin_found = true;
          INTEGER16 ps = 0, pe = 0;
          const bool pok = bus(v, &ps, &pe);
          if (!of_symbol)
            tm_debug(" check symbol :  pin_bus : %d  %d  %5s\n", ps, pe, pok ? "TRUE" : "FALSE");
          if (!pok) {
            // Counted here because the message is built with bm_line and does not pass through
            // error().
            ++nb_error;
            bm_line("# !! error : invalid pin bus name : \"").add(v.c_str()).add("\" ").show();
            bm_show("# !!  should be :ex: \"name[12:24]\" or \"name[12]\"");
            select(pr);
            err = true;
          }
          INTEGER16 net = 0;
          bool net_found = false;
          tm_string_record_t net_name;
          tm_copy_const("net", &net_name);
          // Looks for "net" on the same pin. The property is optional: without it the net name and
          // the two ranges are not tested.
          tm_find_property_name(f, pn, &net_name, &net, &net_found);
          if (!of_symbol)
            tm_debug(" check symbol : net_prop_found : %5s\n", net_found ? "TRUE" : "FALSE");
          if (net_found) {
            const std::string nv = value_of(bm_prop(f, net));
            INTEGER16 ns = 0, ne = 0;
            const bool nok = bus(nv, &ns, &ne);
            if (!of_symbol)
              tm_debug(" check symbol :   net_bus : %d  %d  %5s\n", ns, ne, nok ? "TRUE" : "FALSE");
            if (!nok) {
              ++nb_error;
              bm_line("# !! error : invalid net bus name : \"").add(nv.c_str()).add("\" ").show();
              bm_show("# !!  should be :ex: \"name[12:24]\" or \"name[12]\"");
              select(pr);
              err = true;
            }
            // The ranges are compared whatever the two names gave (a name
            // that is no bus name has none), as for a bad pin name.
            if ((ne == 0 && (ps != 0 || pe != 0)) || (ne > 0 && pe - ps != ne - ns)) {
              // With a pin range of 0 to 7, a net range of 8 to 15 passes because both differences
              // are 7, while 8 to 11 gives 3 and is reported here. A net range ending at 0 accepts
              // only a pin range of 0 to 0.
              ++nb_error;
              bm_line("# !! error : invalid pin/net bus name : \"")
                  .add(v.c_str())
                  .add("\"   \"")
                  .add(nv.c_str())
                  .add("\" ")
                  .show();
              select(pr);
              err = true;
            }
          }
          // Tested apart from the names, so one "pin" property can add a bad pin name, a bad net
          // name, a range mismatch and this error to the count.
          if (!p->fixed) {
            error("# !! error : property \"pin\" nofixed on the pin : ");
            ref_line("p_", pn);
            select(pr);
            err = true;
          }
        }
      }
      // Properties already reported are left out, so props holds just those whose names are still
      // to be compared.
      if (!err) {
        if (props.size() < 999)
          props.push_back({name_of(p), value_of(p)});
        else
          error(of_symbol ? "# !! error : too many properties on pin : "
                          : "# !! error : too many properties on pins : ");
      }
    });
    // With no property to point at, the children of the pin are selected instead. A missing
    // "pintype" is a warning; a missing "pin" is an error.
    if (!pintype_found) {
      ++nb_warning;
      bm_show("# !! warning : no property \"pintype\" found on the pin : ");
      ref_line("p_", pn);
      select_children(pn);
    }
    if (!pin_found) {
      error("# !! error : no property \"pin\" found on the pin : ");
      ref_line("p_", pn);
      select_children(pn);
    }
    // Compares each pair once, ignoring case. Three properties of the same name form three pairs
    // and therefore give three errors.
    for (size_t i = 0; i < props.size(); ++i)
      for (size_t j = i + 1; j < props.size(); ++j)
        if (upper(props[i].first.data(), static_cast<INTEGER32>(props[i].first.size())) ==
            upper(props[j].first.data(), static_cast<INTEGER32>(props[j].first.size()))) {
          error("# !! error : properties with same name on the pin :");
          ref_line("p_", pn);
          bm_line("#    properties with same name : \"")
              .add(props[i].first.c_str())
              .add("\" ")
              .show();
          select_children(pn);
        }
  }

  // Splits the stored path, asks for the state of its link and sorts the symbol by the answer: 0
  // goes to the report file, 1 is shown as out of date, and other values are shown as invalid.
  void symbol_reference(INTEGER16 s) {
    tm_object_symbol_rec_t* sym;
    tm_symbol_info_ptr(f, s, &sym, &bm_status);
    const bm_reference r = bm_split_reference(sym->path);
    const int state = bm_link_state(r.path);
    const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
    char id[32];
    snprintf(id, sizeof id, "s_%d ", s);
    if (state == 0) {
      if (ref != nullptr) {
        // Pads the id to a column: id 7 has one digit and gets four spaces, id 1234 gets one. The
        // cap at 4 keeps one space after a five-digit id, where the width would otherwise reach 0.
        const int digits = std::min(4, static_cast<int>(std::to_string(s).size()));
        // The path is printed by its stored length, so it needs no terminating zero.
        fprintf(ref, " c_%d%*s\"%.*s\" \n", s, 5 - digits, "", sym->path.len, sym->path.char_);
      }
    } else if (state == 1) {
      error((std::string("# !! error : out of date  reference for : ") + id).c_str());
      bm_line("#   existing symbol path  : \"").add(sym->path).add("\" ").show();
      select_children(sp.body_graphics);
    } else {
      error("# !! error : invalid symbol reference for : ");
      bm_line("## !! : ").add(id).show();
      bm_line("# !! error :  symbol path  : \"").add(sym->path).add("\" ").show();
      select_children(sp.body_graphics);
    }
  }

  // fr is used for the messages, while the properties and graphics come from the parts in c. The
  // value of "frexp" goes to the table of the whole file, the other work stays within this frame.
  void frame(INTEGER16 fr, const bm_comp_parts& c) {
    std::vector<std::pair<std::string, std::string>> props;
    bool found = false;
    bm_for_children(f, c.frame_propfam, [&](INTEGER16 pr) {
      if (!bm_live(f, pr) || !bm_is_property(f, pr)) return;
      const tm_object_property_rec_t* p = bm_prop(f, pr);
      bool err = false;
      if (tm_const_iden_name("frexp", &p->name)) {
        if (found) {
          error("# !! error : more than 1 property \"frexp\" on the frame : ");
          ref_line("f_", fr);
          select(pr);
          err = true;
        } else if (frame_names.size() < 999) {
          // Kept beyond this component: the comparison of frame names takes place in
          // bm_check_symbol_run after the walk.
          frame_names.push_back(value_of(p));
          found = true;
        } else {
          error("# !! error : too many frames : ");
          err = true;
        }
      }
      if (!err) {
        if (props.size() < 999)
          props.push_back({name_of(p), value_of(p)});
        else
          error("# !! error : too many properties on frame : ");
      }
    });
    if (!found) {
      error("# !! error : no property \"frexp\" found on the frame : ");
      ref_line("f_", fr);
      select_children(c.frame_graphics);
    }
    // Works on pairs as for pins; a second "frexp" was left out above and is not reported again
    // here.
    for (size_t i = 0; i < props.size(); ++i)
      for (size_t j = i + 1; j < props.size(); ++j)
        if (upper(props[i].first.data(), static_cast<INTEGER32>(props[i].first.size())) ==
            upper(props[j].first.data(), static_cast<INTEGER32>(props[j].first.size()))) {
          error("# !! error : properties with same name on the frame :");
          ref_line("f_", fr);
          bm_line("#    properties with same name : \"")
              .add(props[i].first.c_str())
              .add("\" ")
              .show();
          select_children(c.frame_graphics);
        }
  }

  // Gathers first and compares afterwards, because the body and pin tables are complete only once
  // the component's symbols have been walked.
  void component(INTEGER16 comp) {
    // These tables and flags belong to one component; without the reset, names of the previous one
    // would be reported as repeated. frame_names must not be cleared here.
    body.clear();
    pin_names.clear();
    inst_found = class_found = false;
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    if (bm_live(f, c.body_propfam)) body_properties(c.body_propfam, comp);
    bm_for_live_pins(f, comp, false, [&](INTEGER16 p) { pin(p, false); });
    // A symbol's body properties and pins join those of the component that holds it, and its
    // reference is checked in the same turn.
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      if (bm_live(f, sp.body_propfam)) body_properties(sp.body_propfam, comp);
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) { pin(p, true); });
      symbol_reference(s);
    });
    if (bm_live(f, c.frame)) frame(c.frame, c);
    // The names come from different pins, since a second "pin" on one pin is refused before it
    // reaches this table.
    for (size_t i = 0; i < pin_names.size(); ++i)
      for (size_t j = i + 1; j < pin_names.size(); ++j)
        if (upper(pin_names[i].data(), static_cast<INTEGER32>(pin_names[i].size())) ==
            upper(pin_names[j].data(), static_cast<INTEGER32>(pin_names[j].size()))) {
          error("# !! error : pin with same name on the component :");
          ref_line("c_", comp);
          bm_line("#    pin with same name : \"").add(pin_names[i].c_str()).add("\" ").show();
          select_children(c.body_graphics);
        }
    for (size_t i = 0; i < body.size(); ++i)
      for (size_t j = i + 1; j < body.size(); ++j)
        if (upper(body[i].first.data(), static_cast<INTEGER32>(body[i].first.size())) ==
            upper(body[j].first.data(), static_cast<INTEGER32>(body[j].first.size()))) {
          error("# !! error : properties with same name on the body :");
          ref_line("c_", comp);
          bm_line("#    properties with same name : \"")
              .add(body[i].first.c_str())
              .add("\" ")
              .show();
          select_children(c.body_graphics);
        }
    // "class" in place of "inst" lowers the finding to a warning; in both cases the body graphics
    // are selected.
    if (!inst_found) {
      if (class_found) {
        ++nb_warning;
        bm_show("# !! warning : no property \"inst\" found on the component : ");
        ref_line("c_", comp);
        bm_show("# !! warning : found property \"class\"  instead . ");
      } else {
        error("# !! error : no property \"inst\" found on the component : ");
        ref_line("c_", comp);
      }
      select_children(c.body_graphics);
    }
  }
};

}  // namespace

int bm_summary_errors() {
  // The check's stored count is replaced by each new check, so the failures counted elsewhere are
  // added here and the sum is capped at 32767.
  const int e = tm_vext.num_errors + tm_failures_aside() + tm_interp_journal_failures() +
                tm_file_failed_saves();
  return std::min(e, 32767);
}

int bm_summary_warnings() {
  return std::min(tm_iext.num_warnings + tm_warnings_aside(), 32767);
}

void bm_check_symbol_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  // The check's counts take the place of the previous check's; the failures
  // of the session counted since are kept for the closing summary.
  tm_check_counts_begin(&tm_iext.num_warnings);
  if (n != 2 && n != 3) return bm_refuse("# CHEck  SYMbol  ", n, kw, 3, bm_nb_par_invalid);
  const tm_file_index_t f = bm_edit_file();
  const std::string path = bm_slot_data_path(f) + ".ref";
  check_run run;
  run.f = f;
  // The report takes the place of the previous one only once complete; it
  // is never written through a symbolic link.
  toolkit::output::ReplacedFile report(path);
  // The file still belongs to report, which must stay alive until commit() below.
  run.ref = report.file();
  if (run.ref == nullptr) {
    tm_debug("!! error :  check_symbol : file_ref_path not open : \"%s\" \n", path.c_str());
    tm_debug("!! error :  check_symbol : %s \n", report.error().c_str());
    bm_line("# CHEck  SYMbol  ").words_from(n, kw, 3).show();
    bm_line(" !! impossible to open : \"").add(path.c_str()).add("\" ").show();
    bm_line(" !! \"").add(path.c_str()).add("\" ").add(report.error().c_str()).add(" ").show();
    tm_count_add(&tm_vext.num_errors);  // a report not written is a failure of the session
    return;
  }
  fprintf(run.ref, "#    \"%s\"\n", path.c_str());
  bm_line("# CHEck  SYMbol  ").words_from(n, kw, 3).show();
  bm_for_live_comps(f, [&](INTEGER16 comp) { run.component(comp); });
  // Has to wait until the components have been walked, since equal names may sit in different
  // ones. Only the names were kept, so no frame is selected here.
  for (size_t i = 0; i < run.frame_names.size(); ++i)
    for (size_t j = i + 1; j < run.frame_names.size(); ++j)
      if (check_run::upper(run.frame_names[i].data(),
                           static_cast<INTEGER32>(run.frame_names[i].size())) ==
          check_run::upper(run.frame_names[j].data(),
                           static_cast<INTEGER32>(run.frame_names[j].size()))) {
        ++run.nb_error;
        bm_line("# !! error : frame with same name  : \"")
            .add(run.frame_names[i].c_str())
            .add("\" ")
            .show();
      }
  // Capped before the conversion: 40000 errors become 32767 instead of wrapping to a negative
  // 16-bit number.
  tm_vext.num_errors = static_cast<INTEGER16>(std::min(run.nb_error, 32767));
  tm_iext.num_warnings = static_cast<INTEGER16>(std::min(run.nb_warning, 32767));
  tm_check_counts_stored(tm_iext.num_warnings);
  tm_vext.check_data_done = 2;
  char line[80];
  // Counts of 0 and 1 take the singular text, larger ones the plural.
  snprintf(
      line, sizeof line, "%s%d ",
      run.nb_error <= 1 ? "# CHEck  SYMbol > nb_error    = " : "# CHEck  SYMbol > nb_errors   = ",
      run.nb_error);
  bm_show(line);
  snprintf(
      line, sizeof line, "%s%d ",
      run.nb_warning <= 1 ? "# CHEck  SYMbol > nb_warning  = " : "# CHEck  SYMbol > nb_warnings = ",
      run.nb_warning);
  bm_show(line);
  bm_line(" CHEck  SYMbol ").words_from(n, kw, 3).show();
  if (!report.commit()) {
    // The report could not be written whole: the previous one stays.
    tm_debug("!! error :  check_symbol : file_ref_path not written : \"%s\" : %s \n", path.c_str(),
             report.error().c_str());
    // The totals are already shown and stored by now, so a failed write adds one to the stored
    // count alone, still within the cap.
    tm_vext.num_errors = static_cast<INTEGER16>(std::min(run.nb_error + 1, 32767));
    bm_line(" !! impossible to write : \"").add(path.c_str()).add("\" ").show();
    bm_line(" !! \"").add(path.c_str()).add("\" ").add(report.error().c_str()).add(" ").show();
  }
  // Also reached after a failed write, so the selections made during the walk are drawn in both
  // cases.
  bm_repaint_current();
}
