// The exports of the edit sheet: GENerate DATa (the listing `sheet_data`)
// and GENerate SCRipt with its three writers (the sheet script and the
// Mentor-form script in `sheet_script`, the symbol script in `symbol_script`).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "nets.h"
#include "outputs.h"
#include "tm_output.h"

using namespace kolv;

namespace {

// Formatted output to a stream.
void put(FILE* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The result of vfprintf is dropped, so a failed write goes unnoticed here; the writers take their
// verdict from close_export at the end.
void put(FILE* s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(s, fmt, ap);
  va_end(ap);
}

// "x y" of a point, each written as a design value.
std::string pt(tm_pointreal_t p) {
  return real(p.x) + " " + real(p.y);
}

// With `inst` left at 0 the object stands on the sheet itself, as nets and frames do; objects that
// belong to an instance are asked for with its id. The point starts zeroed, so it is (0, 0) unless
// the query fills it.
tm_pointreal_t abs_origin(tm_file_index_t f, INTEGER16 id, INTEGER16 inst = 0) {
  tm_pointreal_t p{};
  tm_object_abs_origin(f, id, inst, &p, status);
  return p;
}

// The position of a segment end: a vertex by its origin, a pin connection
// through its instance.
tm_pointreal_t end_pos(tm_file_index_t f, INTEGER16 e) {
  if (at(f, e)->object_type == tm_type_vertex_2d) return abs_origin(f, e);
  tm_pointreal_t p{};
  tm_pin_abs_origin(f, e, &p, status);
  return p;
}

// The ends of each live segment of a net whose first end is valid and live
// and whose second end is live; `trace` heads the line of a second end out
// of range.
template <typename Visit>
void each_net_segment(tm_file_index_t f, INTEGER16 net, const char* trace, Visit visit) {
  // A net without a valid, live graphics object yields no segments, so callers need no test of
  // their own.
  const INTEGER16 g = kv_net_graphics_id(f, net);
  if (!in_range(f, g) || tm_gene_deleted(at(f, g))) return;
  each_live_child(f, g, [&](INTEGER16 s) {
    const auto* sr = rec<tm_object_segment_rec_t>(f, s);
    if (!live(f, sr->vertex1)) return;
    const tm_pointreal_t a = end_pos(f, sr->vertex1);
    if (!in_range(f, sr->vertex2)) {
      tm_debug(" %s : vertex2  invalid : %d\n", trace, sr->vertex2);
      return;
    }
    // The range test above has to come first, because at() is applied to the second end here. A
    // deleted second end drops the segment silently, while one out of range leaves a trace line.
    if (tm_gene_deleted(at(f, sr->vertex2))) return;
    visit(s, a, end_pos(f, sr->vertex2));
  });
}

// The first live rectangle among a frame's graphics: its absolute corners.
bool frame_rect(tm_file_index_t f, INTEGER16 frame, tm_pointreal_t* r1, tm_pointreal_t* r2) {
  // When no rectangle is found, `r1` and `r2` keep what the caller put there, so the answer has to
  // be tested before they are used.
  INTEGER16 gr = 0, pf = 0;
  kv_inq_graphics_property_id(f, frame, &gr, &pf, status);
  // The walk goes on after the first hit; this flag turns the later calls of the visitor into
  // no-ops, so a second rectangle cannot overwrite the corners.
  bool found = false;
  each_live_child(f, gr, [&](INTEGER16 k) {
    if (found || at(f, k)->object_type != tm_type_rectangle_2d) return;
    found = true;
    *r1 = abs_origin(f, k);
    // pt2 is an offset from the rectangle's origin, not a position: an origin of (1000, 2000) with
    // pt2 (500, 300) gives the second corner (1500, 2300).
    const tm_pointreal_t d = rec<tm_object_rectangle_rec_t>(f, k)->pt2;
    *r2 = {r1->x + d.x, r1->y + d.y};
  });
  return found;
}

INTEGER16 frame_propfam(tm_file_index_t f, INTEGER16 frame) {
  INTEGER16 gr = 0, pf = 0;
  kv_inq_graphics_property_id(f, frame, &gr, &pf, status);
  return pf;
}

// The fatal test of an instance's symbol shared by the writers.
INTEGER16 checked_symbol(tm_file_index_t f, INTEGER16 inst, const char* trace, bool deleted_too) {
  // `deleted_too` adds the test for a deleted symbol and also picks the wording of the range
  // trace. The data listing passes false, the two sheet script writers pass true.
  const INTEGER16 symbol = rec<tm_object_instance_rec_t>(f, inst)->symbol;
  if (!in_range(f, symbol)) {
    tm_debug(deleted_too ? " %s : symbol_id %d\n" : " %s : symbol_id : %d\n", trace, symbol);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  if (deleted_too && tm_gene_deleted(at(f, symbol))) {
    tm_debug(" %s : symbol deleted : symbol_id %d\n", trace, symbol);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  return symbol;
}

// Looks a symbol up when it differs from the last one; answers whether the
// instance is written, showing the message once per run of instances.
bool symbol_usable(tm_file_index_t f, INTEGER16 symbol, SymbolLookup* last, bool* gen_ok,
                   bool* looked_up = nullptr) {
  if (looked_up != nullptr) *looked_up = false;
  // `last` is the caller's memory between calls. For instances with symbols 7, 7, 9 the lookup
  // runs for the first and the third; the second reuses the stored answer, a negative one
  // included, without a new message.
  if (symbol != last->symbol) {
    look_up_symbol(f, symbol, last);
    // The sheet script needs to know of a fresh lookup, because it then has to work out again
    // whether the new directory survives the replay.
    if (looked_up != nullptr) *looked_up = true;
    if (!last->found) {
      show("# !! Ivalid Symbol : \"%s\" ", last->dir.c_str());
      *gen_ok = false;
    }
  }
  return last->found;
}

// The body property family of an instance and the property family of its
// symbol's body and the symbol's body graphics.
struct InstParts {
  INTEGER16 bpf = 0, pinfam = 0, body = 0, body_gr = 0, body_pf = 0;
};
// Ids that a query does not fill stay 0. The symbol's body is tested before its graphics and
// properties are asked for, so without a valid body both `body_gr` and `body_pf` remain 0.
InstParts parts_of(tm_file_index_t f, INTEGER16 inst, INTEGER16 symbol) {
  InstParts p;
  kv_inq_inst_child_id(f, inst, &p.bpf, &p.pinfam, status);
  INTEGER16 spinfam = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol, &p.body, &spinfam, &init, status);
  if (in_range(f, p.body)) kv_inq_graphics_property_id(f, p.body, &p.body_gr, &p.body_pf, status);
  return p;
}

// ---- GENerate DATa ----

void data_property(FILE* s, tm_file_index_t f, INTEGER16 pid, INTEGER16 inst) {
  const auto* p = prop(f, pid);
  const tm_pointreal_t a = abs_origin(f, pid, inst);
  // Just 1 and 3 are told apart; any other rotate value, 2 included, is listed as 0.
  const char* rot = p->rotate == 1 ? " +90  " : (p->rotate == 3 ? " -90  " : "   0  ");
  // The quote that opens the name sits at the end of the "Vis" or "NOV" text, and the format
  // closes it after the name. Changing one of the two strings without the format would unbalance
  // the line.
  put(s, "      %s%s%s%s%s%s\"  \"%s\" \n", pt(a).c_str(), rot, real(p->height).c_str(),
      p->fixed ? " Fix " : " NOF ", p->visible ? "Vis  \"" : "NOV  \"", name_of(p).c_str(),
      value_of(p).c_str());
}

// A family that is out of range or deleted writes nothing, so the callers hand over the ids of
// nets, frames and pins without testing them first.
void data_properties(FILE* s, tm_file_index_t f, INTEGER16 family, INTEGER16 inst) {
  if (!in_range(f, family) || tm_gene_deleted(at(f, family))) return;
  each_live_child(f, family, [&](INTEGER16 pid) {
    if (at(f, pid)->object_type == tm_type_property_2d) data_property(s, f, pid, inst);
  });
}

// ---- GENerate SCRipt KOlv ----

// Both flavours of the sheet editor run the sheet script.
const std::vector<tm_interp_split_t> sheet_script_readers = {tm_split_sheet_editor,
                                                             tm_split_xlib_sheet_editor};

// Builds the holder named in refusal messages: id_text("net", 12) gives "net 12".
std::string id_text(const char* kind, INTEGER16 id) {
  return std::string(kind) + " " + std::to_string(id);
}

// Carries the state of the script being written. `height` and `width` mirror the last template
// values sent, so that a TEMPlate line goes out just when the value changes; both start at 0, and
// they run on from one instance or net to the next.
struct KolvScript {
  FILE* s;
  tm_file_index_t f;
  bool* gen_ok;
  INTEGER32 height = 0;
  int width = 0;

  // The order of the words matters to carried(), which counts them from 1: ADD, PROPerty, then the
  // name as word 3 and the value as word 4. A change here needs the same change there.
  static std::string add_line(const tm_object_property_rec_t* p, tm_pointreal_t pos) {
    return " ADD PROPerty " + name_of(p) + " " + value_of(p) + "  " + pt(pos) + " \n";
  }
  // Counted from 1, the name is word 4 and the value word 5, which is what carried() checks for
  // this line.
  static std::string select_prop_line(const tm_object_property_rec_t* p) {
    return " SELECT PROP EDIT " + name_of(p) + " " + value_of(p) + " \n";
  }
  // A hidden or turned property needs CHAnge lines after it is added, and these act on the
  // selection, so it has to be selected again first. A visible, unturned one does not.
  static bool selected_by_name(const tm_object_property_rec_t* p) {
    return !p->visible || p->rotate == 1 || p->rotate == 3;
  }
  // Whether the replay gives back the property's name and value whole from
  // its ADD PROperty line at `pos` (and, for `by_name`, its SELECT PROP
  // line); otherwise it is left out, told with `holder` and counted.
  bool carried(INTEGER16 pid, tm_pointreal_t pos, bool by_name, const std::string& holder) {
    const auto* p = prop(f, pid);
    const std::string name = name_of(p), value = value_of(p);
    // Cuts off the closing newline before the check. The result is a view into its argument, which
    // is why both lines are kept in named variables until the checks are done; a temporary would
    // leave the view dangling.
    auto line = [](const std::string& l) { return std::string_view(l).substr(0, l.size() - 1); };
    const std::string add = add_line(p, pos), select = select_prop_line(p);
    bool ok = tm_interp_script_carries(line(add), sheet_script_readers, {{3, name}, {4, value}});
    // The second check is made just when block() would really write the SELECT PROP line, so a
    // visible, unturned property is not refused on account of a line that never goes out.
    if (ok && by_name && selected_by_name(p))
      ok = tm_interp_script_carries(line(select), sheet_script_readers, {{4, name}, {5, value}});
    if (!ok) {
      tm_interp_script_property_refused(name, value, holder);
      *gen_ok = false;
    }
    return ok;
  }
  // Heights 500, 500, 800 give two TEMPlate lines, one for the first 500 and one for 800. It is
  // called after carried() has accepted the property, so `height` follows what the script really
  // contains.
  void template_height(const tm_object_property_rec_t* p) {
    if (p->height != height) {
      put(s, " TEMPlate PROPerty %s \n", real(p->height).c_str());
      height = p->height;
    }
  }
  // Acts on whatever the lines before it left selected, so it has to come after the select line.
  // For a rotate value other than 1 or 3 the script gets nothing, just a trace line is logged.
  void orientation(const tm_object_property_rec_t* p) {
    if (p->rotate == 1) {
      put(s, " CHAnge PROperty ORIentation  90 \n");
    } else if (p->rotate == 3) {
      put(s, " CHAnge PROperty ORIentation -90 \n");
    } else {
      tm_debug(" !! Warning :1: KV_GEN_SCRIPT : rotate: %d\n", p->rotate);
    }
  }
  // The block of a property of a pin, a net or a frame: its select lines
  // around `c`, the template height and the property lines, unless the
  // replay could not give the property back whole.
  void block(const char* kind, tm_pointreal_t c, INTEGER16 pid, tm_pointreal_t pos,
             const std::string& holder) {
    // The refusal comes before the first line is written, so a property left out leaves no half
    // block behind and does not disturb the remembered template height.
    if (!carried(pid, pos, true, holder)) return;
    const auto* p = prop(f, pid);
    put(s, " UNSELect ALL \n SMASH  OFF \n");
    // The window reaches 1000 to each side of `c`: around (20000, 30000) it runs from (19000,
    // 29000) to (21000, 31000).
    put(s, " SELECT AREA %s EDIT %s", kind, pt({c.x - 1000, c.y - 1000}).c_str());
    put(s, " %s \n", pt({c.x + 1000, c.y + 1000}).c_str());
    put(s, " BASEpoint Edit %s \n", pt(c).c_str());
    template_height(p);
    put(s, "%s", add_line(p, pos).c_str());
    // The owner was selected with SMASH off; from here it is on, and the property itself is what
    // the next lines select and change.
    put(s, " UNSELect ALL \n SMASH  ON \n");
    if (selected_by_name(p)) put(s, "%s", select_prop_line(p).c_str());
    if (!p->visible) put(s, "CHAnge PROperty SWItches NOVisible \n");
    orientation(p);
  }
};

// Drops the fraction on both sides of zero: 2.7 gives 2 and -2.7 gives -2. The value has to fit
// INTEGER32, since the cast does not check it.
INTEGER32 trunc_toward_zero(double v) {
  return static_cast<INTEGER32>(std::trunc(v));
}

// Writes one instance in the order the replay needs: activate the symbol, place it, then add the
// properties of its body and of its pins, which are attached by selecting areas of the instance
// just placed. The caller has already made sure that the directory in `look` can be replayed.
void script_instance(KolvScript& k, INTEGER16 inst, INTEGER16 symbol, const SymbolLookup& look) {
  FILE* s = k.s;
  const tm_file_index_t f = k.f;
  const auto* ir = rec<tm_object_instance_rec_t>(f, inst);
  const InstParts parts = parts_of(f, inst, symbol);
  tm_pointreal_t pos{};
  tm_boundsreal_t box{};
  // `box` is the area of the placed body and serves below as the selection window for the body
  // properties; `pos` is both the place of the instance and their base point.
  tm_object_abs_origin_bounds(f, parts.body_gr, inst, &pos, &box, status);
  put(s, " ACTivate SYMbol %s \n", look.dir.c_str());
  // Masking with 3 keeps the index inside the four entries whatever the rotate field holds.
  static const char* const rot[4] = {" 0 ", " 90 ", " 270 ", " -90 "};
  put(s, " INStantiate SYMbol %s%s%s", pt(pos).c_str(), rot[ir->rotate & 3],
      ir->fliph ? " Flip \n" : "\n");
  // An instance without a live body family just skips this section; its pins are still written
  // below.
  if (in_range(f, parts.bpf) && !tm_gene_deleted(at(f, parts.bpf))) {
    put(s, " OWNER BODY \n");
    each_live_child(f, parts.bpf, [&](INTEGER16 pid) {
      const auto* p = prop(f, pid);
      tm_pointreal_t a = abs_origin(f, pid, inst);
      // On a flipped instance the x is moved right by the length of the value times the height
      // times 1.2. A value of 3 characters at height 500 moves by 1800, so x goes from 10000 to
      // 11800. The moved point is used for the check and for all the lines that follow.
      if (ir->fliph)
        a.x = trunc_toward_zero(a.x + static_cast<double>(value_of(p).size()) * p->height * 1.2);
      // `by_name` is false because this block finds the property again by its position and writes
      // no SELECT PROP line that would have to be checked.
      if (!k.carried(pid, a, false, id_text("instance", inst))) return;
      put(s, " UNSELect ALL \n SMASH  OFF \n");
      put(s, " SELECT AREA INSTANCE EDIT %s", pt({box.xmin, box.ymin}).c_str());
      put(s, " %s \n", pt({box.xmax, box.ymax}).c_str());
      put(s, " BASEpoint Edit %s \n", pt(pos).c_str());
      k.template_height(p);
      put(s, "%s", KolvScript::add_line(p, a).c_str());
      put(s, " UNSELect ALL \n SMASH  ON \n");
      if (KolvScript::selected_by_name(p)) {
        put(s, " SELECT AREA INSTANCE EDIT %s", pt(a).c_str());
        // The second corner is barely off the first. For a property at (10000, 20000), 10000.05 is
        // cut to 10000 and 19999.95 to 19999, so the window runs from (10000, 20000) to (10000,
        // 19999).
        put(s, " %s \n",
            pt({trunc_toward_zero(a.x + 0.05), trunc_toward_zero(a.y - 0.05)}).c_str());
      }
      if (!p->visible) put(s, "CHAnge PROperty SWItches NOVisible \n");
      k.orientation(p);
    });
  }
  put(s, " OWNER PIN \n");
  each_pin_pair(f, inst, [&](INTEGER16, INTEGER16 ppf) {
    if (tm_gene_deleted(at(f, ppf))) return;
    // The origin of the pin's property family stands for the pin: block() centres its selection
    // window on it and uses it as the base point.
    const tm_pointreal_t q = abs_origin(f, ppf, inst);
    each_live_child(f, ppf, [&](INTEGER16 pid) {
      k.block("VERTEX", q, pid, abs_origin(f, pid, inst), "a pin of " + id_text("instance", inst));
    });
  });
}

// ---- GENerate SCRipt BRim ----

struct PortInfo {
  INTEGER16 inst;
  std::string name;
  char fifth;
};

// The ports of the sheet: instances whose CLASS is PORT followed by two or
// three characters and whose first pin carries a NET property.
std::vector<PortInfo> ports_of(tm_file_index_t f) {
  std::vector<PortInfo> out;
  each_live_inst(f, [&](INTEGER16 inst) {
    tm_string_record_t cls_name, cls;
    tm_copy_const("CLASS", &cls_name);
    bool found = false;
    kv_get_valueof_prop_inst(f, inst, cls_name, &cls, &found);
    // The length test also guards the lines below: with at least six characters both the first
    // four and the fifth, c[4], exist.
    if (!found || cls.len < 6 || cls.len > 7) return;
    const std::string c(cls.char_, static_cast<size_t>(cls.len));
    if (!same_text(c.substr(0, 4), "PORT")) return;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    tm_string_record_t net_name, net;
    tm_copy_const("NET", &net_name);
    bool has = false;
    // The NET property is looked for in the pin's property family first and on the pin itself just
    // when the family has none, so a value in the family wins.
    if (in_range(f, ppf)) kv_get_valueof_prop_pinpropfam(f, ppf, net_name, &net, &has);
    if (!has && in_range(f, pin)) kv_get_valueof_prop_pin(f, pin, net_name, &net, &has);
    if (!has) return;
    // The fifth character of CLASS is kept for the direction: 'O' in PORTOUT marks an output, 'I'
    // in PORTIN an input.
    out.push_back({inst, std::string(net.char_, static_cast<size_t>(net.len)), c[4]});
  });
  return out;
}

// `a` has to be a capital letter: adding the distance from 'A' to 'a' gives its small form, so 'V'
// matches both "VDD" and "vdd". An empty name matches nothing.
bool first_is(const std::string& s, char a) {
  return !s.empty() && (s[0] == a || s[0] == a + ('a' - 'A'));
}

// ---- GENerate SCRipt Mentor ----

struct Mentor {
  FILE* s;
  tm_file_index_t f;
  tm_pointreal_t c;  // the page's centre
  INTEGER32 height = 0;

  // Positions are measured from the page's centre with the y axis turned over. With the centre at
  // (100000, 50000), the point (120000, 30000) becomes 20000,20000. sp() gives the same numbers
  // with a space instead of the comma.
  std::string p(tm_pointreal_t q) const { return real(q.x - c.x) + "," + real(c.y - q.y); }
  std::string sp(tm_pointreal_t q) const { return real(q.x - c.x) + " " + real(c.y - q.y); }
  // kind 0 instance body, 1 pin, 2 net, 3 frame.
  void block(int kind, INTEGER16 pid, tm_pointreal_t k1, tm_pointreal_t k2, tm_pointreal_t base,
             tm_pointreal_t pos) {
    // Unlike the block of the sheet script, this one makes no replay check and has no way to
    // refuse. `k1` and `k2` are opposite corners of the window that selects the owner: MARK sets
    // the first, SELECT AREA the second.
    const auto* pr = prop(f, pid);
    put(s, " UNSELect ALL \n");
    put(s, " MARK %s,Edit \n", p(k1).c_str());
    static const char* const area[4] = {"-INStance", "-VERtex", "-VERtex", "-FRAme"};
    put(s, " SELECT AREA %s %s,Edit\n", area[kind], p(k2).c_str());
    put(s, " BASEpoint  %s \n", sp(base).c_str());
    if (pr->height != height) {
      height = pr->height;
      put(s, kind == 0 ? " TEMPlate TEXT B L 0  %s \n" : " TEMPlate TEXT B L 0 %s \n",
          real(pr->height).c_str());
    }
    const std::string name = name_of(pr);
    static const char* const keep[] = {"INST", "PIN", "NET", "CLASS", "GLOBAL", "FREXP"};
    // A name on the `keep` list gets no OWNER line; any other is first given an owner type by
    // `kind`. Pins share "-Instance" with bodies here, although their selection above goes by
    // vertex.
    bool owned = true;
    for (const char* k : keep)
      if (same_text(name, k)) owned = false;
    static const char* const owner[4] = {" -Instance ", " -Instance ", " -Net ", " -Frame "};
    if (owned) put(s, " OWNER %s%s\n", name.c_str(), owner[kind]);
    put(s, " ADD PROPerty %s %s  %s,Edit \n", name.c_str(), value_of(pr).c_str(), p(pos).c_str());
    put(s, " UNSELect ALL \n");
    // The pick point lies 1000 beyond the text position on both axes as written. As y is turned
    // over, that is 1000 less in sheet y: for a text 20000 right of and 20000 below zero in sheet
    // terms, it is 21000,21000.
    put(s, " SELECT TEXT %s,%s,Edit \n", real(pos.x - c.x + 1000).c_str(),
        real(c.y - pos.y + 1000).c_str());
    if (!pr->visible) put(s, "CHAnge TEXT Visibility %s -Hidden \n", name.c_str());
    if (pr->rotate == 1)
      put(s, " CHAnge TEXT ORIentation  %s  90 \n", name.c_str());
    else if (pr->rotate == 3)
      put(s, " CHAnge TEXT ORIentation  %s  -90 \n", name.c_str());
    else
      tm_debug(" !! Warning :1: KV_GEN_SCRIPT : rotate: %d\n", pr->rotate);
  }
};

// Tells in the history that the export file `path` cannot be written,
// naming it, and counts it in the closing summary.
void export_failed(const std::string& path) {
  tm_count_add(&tm_vext.num_errors);
  tm_interp_show_quoted("# !! impossible to write : ", path.c_str(), static_cast<int>(path.size()));
}

// Opens the export file `name` in the edited sheet's folder; when it cannot
// be opened (a path longer than the opener takes included: it is never cut
// into another name), logs why under `who`, tells and counts it (see
// export_failed) and answers null.
FILE* open_export(const std::string& dir, const char* name, const char* who, std::string* path) {
  *path = dir + "/" + name;
  // `path` is filled before the attempt, so the caller has the full name for its header line and
  // for close_export.
  FILE* s = open_for_writing(*path);
  if (s == nullptr) {
    tm_debug("!! ERROR :%s  : file_path not open : \"%.*s\" \n", who,
             static_cast<int>(path->size()), path->c_str());
    export_failed(*path);
  }
  return s;
}

// Ends the export file `s` (see open_export): true when `path` now holds it
// whole; otherwise the previous file stays, and the failure is told and
// counted.
bool close_export(FILE* s, const std::string& path) {
  if (tm_pclose_file(s)) return true;
  export_failed(path);
  return false;
}

}  // namespace

// Writes page, instances, nets and frames in that order. `gen_ok` turns true once the file is open
// and falls back to false for an unusable symbol or a failed close. Such a symbol drops just its
// own instance and the listing runs on, so the closing "DATA END : OK" line alone does not prove
// success.
void kv_gen_data(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  std::string path;
  kv_fdat = open_export(edit_dir(), "sheet_data", "KV_GEN_DATA", &path);
  if (kv_fdat == nullptr) return;
  *gen_ok = true;
  FILE* s = kv_fdat;
  put(s, "#    \"%s\"\n#\n#  KOLV  data  \"\n#\n", path.c_str());
  tm_pointreal_t page{};
  tm_inq_page_dim(f, &page, status);
  put(s, " PAGe   %s  %s\n", real(page.x).c_str(), real(page.y).c_str());
  put(s, "$ALL_INSTANCE\n");
  SymbolLookup last;
  each_live_inst(f, [&](INTEGER16 inst) {
    // Called before symbol_usable, which takes the id it returns. With false as the last argument
    // a deleted symbol is not traced here.
    const INTEGER16 symbol = checked_symbol(f, inst, "KV_GEN_DATA ", false);
    if (!symbol_usable(f, symbol, &last, gen_ok)) return;
    const auto* ir = rec<tm_object_instance_rec_t>(f, inst);
    static const char* const rot[4] = {"   0 ", "  90 ", " 270 ", " -90 "};
    put(s, "  $INSTANCE_%d  %s%s%s", inst, pt(abs_origin(f, inst)).c_str(), rot[ir->rotate & 3],
        ir->fliph ? " Flip \n" : "\n");
    put(s, "     \"%s\"\n", last.dir.c_str());
    const InstParts parts = parts_of(f, inst, symbol);
    // The instance's own properties come first, then those of the symbol's body; both are placed
    // through the instance, so the listed positions are those on the sheet.
    data_properties(s, f, parts.bpf, inst);
    if (in_range(f, parts.body) && !tm_gene_deleted(at(f, parts.body)))
      data_properties(s, f, parts.body_pf, inst);
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    // The loop runs on the property family, but stepping on needs the pin too. A pair with a valid
    // family and an invalid pin is therefore listed once, and the test further down then ends the
    // loop.
    while (in_range(f, ppf)) {
      if (!tm_gene_deleted(at(f, ppf))) {
        put(s, "    $INSTANCE_PIN_%d  %s\n", ppf, pt(abs_origin(f, ppf, inst)).c_str());
        // Properties in the pair's family are listed before those held by the pin itself.
        data_properties(s, f, ppf, inst);
        if (in_range(f, pin)) data_properties(s, f, pin, inst);
      }
      if (!in_range(f, pin)) break;
      kv_inq_inst_next_pin_id(f, &pin, &ppf, status);
    }
  });
  put(s, "$ALL_NET\n");
  each_live_net(f, [&](INTEGER16 net) {
    put(s, "  $NET_%d\n", net);
    each_net_segment(
        f, net, "KV_GEN_DATA ", [&](INTEGER16 seg, tm_pointreal_t a, tm_pointreal_t b) {
          // Segments without length are left out of the listing; the sheet script, by contrast,
          // still uses them to anchor net properties.
          if (a.x == b.x && a.y == b.y) return;
          put(s, "    $SEGMENT_%d  %d  %s  %s\n", seg,
              rec<tm_object_segment_rec_t>(f, seg)->line_width, pt(a).c_str(), pt(b).c_str());
        });
    put(s, "    $NET_PROPERTIES \n");
    data_properties(s, f, kv_net_propfam_id(f, net), 0);
  });
  INTEGER16 fam = 0, first = 0;
  kv_inq_first_frame_id(f, &fam, &first, status);
  if (in_range(f, first)) put(s, "$ALL_FRAME\n");
  each_live_frame(f, [&](INTEGER16 frame) {
    // The line is left open on purpose: the corners of the rectangle, or a bare newline when there
    // is none, complete it.
    put(s, "  $FRAME_%d  ", frame);
    tm_pointreal_t r1{}, r2{};
    if (frame_rect(f, frame, &r1, &r2))
      put(s, "%s %s \n", pt(r1).c_str(), pt(r2).c_str());
    else
      put(s, "\n");
    data_properties(s, f, frame_propfam(f, frame), 0);
  });
  put(s, "#  DATA END : OK \n");
  // Closing decides whether the new listing takes the place of the previous file, so a failure
  // here overrides an otherwise good run.
  if (!close_export(kv_fdat, path)) *gen_ok = false;
  kv_fdat = nullptr;
}

void kv_generate_data_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  // The count includes the two command words, so 2 means that no parameter was given.
  if (*nkeyword != 2) {
    tm_interp_echo("# GENerate DATa ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  bool ok = false;
  kv_gen_data(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &ok);
  if (ok) {
    tm_interp_show(" GENerate DATa ");
  } else {
    tm_interp_show("# GENerate DATa ");
    tm_interp_show("# !! Error during Data generation ");
  }
}

// Writes commands that rebuild the sheet: empty it, then place the instances, then the nets, then
// the frames, each with its properties. An instance or property that cannot be replayed is left
// out and turns `gen_ok` false, but the script is still finished and closed.
void kv_gen_script_kolv(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  std::string path;
  kv_fscr = open_export(edit_dir(), "sheet_script", "KV_GEN_SCRIPT", &path);
  if (kv_fscr == nullptr) return;
  *gen_ok = true;
  KolvScript k{kv_fscr, f, gen_ok};
  FILE* s = kv_fscr;
  put(s, "#    \"%s\"\n#\n#  KOLV  script  \"\n#\n", path.c_str());
  tm_pointreal_t page{};
  tm_inq_page_dim(f, &page, status);
  INTEGER32 step = 0;
  tm_inq_grid_step(f, &step, status);
  put(s, " TEMPlate PAGe   %s  %s\n", real(page.x).c_str(), real(page.y).c_str());
  put(s, " GRID STEP  %s \n", real(step).c_str());
  put(s, " SNAP   OFF  \n SMASH  OFF  \n VIEW All Edit \n");
  // The window keeps 5000 away from each page edge: a page of 200000 by 100000 is selected from
  // (5000, 5000) to (195000, 95000). The same selection is written twice, once for DELete and once
  // for DISConnect NET.
  const std::string clear = " SELECT AREA ALL EDIT " + pt({5000, 5000}) + " " +
                            pt({page.x - 5000, page.y - 5000}) + " \n";
  put(s, "%s DELete \n%s DISConnect NET \n UNSELect ALL \n", clear.c_str(), clear.c_str());

  SymbolLookup last;
  bool dir_carried = false;  // the replay gives back the last symbol's directory whole
  each_live_inst(f, [&](INTEGER16 inst) {
    // Written before the symbol is checked. When the instance is then left out, the matching ON is
    // skipped, and the display is turned on again by the next one written or by the last line of
    // the script.
    put(s, " DISplay OFF \n");
    const INTEGER16 symbol = checked_symbol(f, inst, "KV_GEN_SCR_CMD", true);
    // This comparison has to stand before symbol_usable, which brings `last` up to date with the
    // new symbol.
    if (symbol != last.symbol) put(s, " UNSELect ALL \n");
    bool looked_up = false;
    if (!symbol_usable(f, symbol, &last, gen_ok, &looked_up)) return;
    if (looked_up)
      dir_carried = tm_interp_script_carries(" ACTivate SYMbol " + last.dir + " ",
                                             sheet_script_readers, {{3, last.dir}});
    // The check is made once per lookup, but its answer counts for each instance of the symbol:
    // all of them are left out, and each is reported by its own id.
    if (!dir_carried) {
      tm_interp_script_symbol_refused(last.dir, id_text("instance", inst));
      *gen_ok = false;
      return;
    }
    script_instance(k, inst, symbol, last);
    put(s, " DISplay ON \n");
  });

  // The owner is set once for all nets, as block() does not write it.
  put(s, " UNSELect ALL \n OWNER NET\n");
  each_live_net(f, [&](INTEGER16 net) {
    put(s, " DISplay OFF \n");
    // An x below 0 means that no anchor has been found yet. The first segment end with x of 0 or
    // more takes the place and is kept for all properties of the net.
    tm_pointreal_t anchor{-1, -1};
    each_net_segment(f, net, "KV_GEN_SCRIPT ",
                     [&](INTEGER16 seg, tm_pointreal_t a, tm_pointreal_t b) {
                       if (a.x != b.x || a.y != b.y) {
                         const int w = rec<tm_object_segment_rec_t>(f, seg)->line_width;
                         // The width is remembered across nets: widths 1, 1, 3 give two TEMPlate
                         // NET lines. Segments without length do not get here and leave it alone.
                         if (w != k.width) {
                           put(s, " TEMPlate NET %d \n", w);
                           k.width = w;
                         }
                         put(s, " NET START  %s  %s\n", real(a.x).c_str(), real(a.y).c_str());
                         put(s, " NET CONTinue %s  %s\n", real(b.x).c_str(), real(b.y).c_str());
                       }
                       // A zero-length segment (the stub at a pin) anchors the
                       // net too, where the replay puts its vertex again.
                       if (anchor.x < 0) {
                         // The first end is preferred: with a.x at -5 and b.x at 300 the anchor
                         // becomes `b`, with both valid it is `a`.
                         if (a.x >= 0)
                           anchor = a;
                         else if (b.x >= 0)
                           anchor = b;
                       }
                     });
    each_live_child(f, kv_net_propfam_id(f, net), [&](INTEGER16 pid) {
      k.block("VERTEX", anchor, pid, abs_origin(f, pid), id_text("net", net));
    });
    put(s, " DISplay ON \n");
  });

  INTEGER16 fam = 0, first = 0;
  kv_inq_first_frame_id(f, &fam, &first, status);
  if (in_range(f, first)) put(s, " UNSELect ALL \n OWNER FRAME \n");
  each_live_frame(f, [&](INTEGER16 frame) {
    const tm_pointreal_t fp = abs_origin(f, frame);
    tm_pointreal_t r1{}, r2{};
    if (frame_rect(f, frame, &r1, &r2))
      put(s, " ADD FRAME %s %s \n", pt(r1).c_str(), pt(r2).c_str());
    else
      put(s, " ADD FRAME \n");
    const INTEGER16 pf = frame_propfam(f, frame);
    // Leaves just this frame's visit; the walk goes on with the next frame.
    if (!in_range(f, pf) || tm_gene_deleted(at(f, pf))) return;
    each_live_child(f, pf, [&](INTEGER16 pid) {
      k.block("FRAME", fp, pid, abs_origin(f, pid), id_text("frame", frame));
    });
  });
  put(s, " SMASH  OFF \n DISplay ON \n#  SCRIPT END : OK \n");
  if (!close_export(kv_fscr, path)) *gen_ok = false;
  kv_fscr = nullptr;
}

// Draws a symbol from the ports of the sheet: inputs on the left side, outputs on the right,
// supplies and grounds on the two sides between. The ports are counted first because the counts
// set the size of the body, from which all positions follow.
void kv_gen_script_brim(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  const std::string dir = edit_dir();
  std::string path;
  kv_fscr = open_export(dir, "symbol_script", "KV_GEN_SCRIPT", &path);
  if (kv_fscr == nullptr) return;
  FILE* s = kv_fscr;
  *gen_ok = true;
  put(s, "#    \"%s\"\n#\n#  BRIM  script  \"\n#\n grid step  0.1 \n", path.c_str());
  const std::vector<PortInfo> ports = ports_of(f);
  // The four tests exclude each other in the order supply, ground, output, input, so a port falls
  // into exactly one class. The name goes before the direction: a port "VOUT" of class PORTOUT
  // counts as a supply.
  auto supply = [](const PortInfo& p) { return first_is(p.name, 'V'); };
  auto ground = [&](const PortInfo& p) { return !supply(p) && first_is(p.name, 'G'); };
  auto output = [&](const PortInfo& p) {
    return !supply(p) && !ground(p) && (p.fifth == 'O' || p.fifth == 'o');
  };
  auto input = [&](const PortInfo& p) { return !supply(p) && !ground(p) && !output(p); };
  INTEGER32 n_in = 0, n_out = 0, n_sup = 0, n_gnd = 0;
  for (const PortInfo& p : ports) {
    if (supply(p))
      ++n_sup;
    else if (ground(p))
      ++n_gnd;
    else if (output(p))
      ++n_out;
    else
      ++n_in;
  }
  if (n_in + n_out == 0) {
    tm_interp_show(
        "# !! Error : No Port In or Out found in the sheet ??,may be only Alim (V...) or Ground "
        "(G...)");
    *gen_ok = false;
    // A refused generation leaves the previous script as it was.
    toolkit::output::discard(kv_fscr);
    kv_fscr = nullptr;
    return;
  }
  // Each side has room for its pins 20000 apart. With 3 inputs and 1 output `h` is 80000; with 1
  // supply and 1 ground `w` is the largest of 80000, 80000 and 40000, so 80000.
  const INTEGER32 h = std::max((n_in + 1) * 20000, (n_out + 1) * 20000);
  const INTEGER32 w = std::max({n_sup * 20000 + 60000, n_gnd * 20000 + 60000, h / 2});
  // The body sits in the middle of a page twice as large as the body plus 100000. For `w` and `h`
  // of 80000 the page is 360000 square, `k1` is (140000, 140000) and `k3` is (220000, 220000).
  const tm_pointreal_t page{2 * (w + 100000), 2 * (h + 100000)};
  const tm_pointreal_t k1{page.x / 2 - w / 2, page.y / 2 - h / 2};
  const tm_pointreal_t k2{k1.x + w, k1.y}, k3{k1.x + w, k1.y + h}, k4{k1.x, k1.y + h};
  // The symbol's origin lies one pin step out from the left side. With two or more inputs it is
  // the place of the first input pin, in the example above (120000, 160000).
  const tm_pointreal_t o{k1.x - 20000, k1.y + 20000};
  // An add property line whose value the symbol editor gives back whole
  // and takes as a property value (printable ASCII, within a value record:
  // the sheet directory in INST and VALUE may hold other bytes or be
  // longer); any other is left out, told and counted.
  auto symbol_property = [&](const std::string& name, const std::string& value, tm_pointreal_t at,
                             const std::string& holder) {
    const std::string line = " add property " + name + " " + value + "  " + pt(at) + " ";
    tm_string_record_t taken;
    const bool fits = value.size() <= static_cast<size_t>(tm_value_max_len);
    if (fits) tm_copy_string(value.data(), static_cast<INTEGER32>(value.size()), &taken);
    // `fits` has to be tested first: when the value is too long, `taken` was never filled and must
    // not be read.
    if (fits && tm_string_is_printable_ascii(&taken) &&
        tm_interp_script_carries(line, {tm_split_symbol_editor}, {{3, name}, {4, value}})) {
      put(s, "%s\n", line.c_str());
      return;
    }
    tm_interp_script_property_refused(name, value, holder);
    *gen_ok = false;
  };
  bool body_done = false;
  // Draws the outline and the body properties at most once, when the first input or output is
  // reached. Its commands clear the page, so it has to run before any pin is written.
  auto body = [&] {
    if (body_done) return;
    body_done = true;
    put(s, " owner  BODY \n template page   %s  %s\n", real(page.x).c_str(), real(page.y).c_str());
    put(s, " origin  %s \n smash  on \n snap   off  \n view all edit \n", pt(o).c_str());
    put(s, " select area all edit %s %s \n", pt({5000, 5000}).c_str(),
        pt({page.x - 5000, page.y - 5000}).c_str());
    put(s, " delete \n unselect all \n");
    put(s, " line start  %s  %s\n", real(k1.x).c_str(), real(k1.y).c_str());
    // Going on through k2, k3 and k4 and back to k1 closes the outline with four lines.
    for (tm_pointreal_t q : {k2, k3, k4, k1})
      put(s, " line continue  %s  %s\n", real(q.x).c_str(), real(q.y).c_str());
    put(s, " select area body edit %s %s \n", pt(k1).c_str(), pt(k3).c_str());
    put(s, " basepoint edit %s \n template property 0.05 \n", pt(o).c_str());
    // These two values come from the sheet's directory and so pass the replay check; the PARAMS
    // and PARDEF lines below are fixed text and are written directly.
    symbol_property("INST", "X" + dir, {k1.x + 20000, k1.y + 20000}, "the symbol's body");
    symbol_property("VALUE", dir, {k1.x + 20000, k1.y + 40000}, "the symbol's body");
    put(s, " add property  PARAMS 'WN=3u LN=1u WP=3u LP=1u'  %s \n",
        pt({k1.x, k1.y - 5000}).c_str());
    put(s, " add property  PARDEF 'WN=3u LN=1u WP=3u LP=1u'  %s \n",
        pt({k4.x, k4.y + 10000}).c_str());
    // The switches are set by selecting properties by name, so these lines have to follow the ones
    // that add INST, PARAMS, VALUE and PARDEF.
    put(s,
        " unselect all \n select prop edit INST \n select prop edit PARAMS \n"
        " change property switches NOFixed  Visible \n");
    put(s, " unselect all \n select prop edit VALUE \n change property switches Fixed  Visible \n");
    put(s,
        " unselect all \n select prop edit PARDEF \n change property switches Fixed  NOVisible \n");
    // The owner was switched to BODY at the start of this block; the pins that follow need it set
    // back.
    put(s, " unselect all \n owner  pin \n");
  };
  // Draws a line from `stub` on the body's edge out to `q`, sets the pin at `q` and selects it, so
  // that the name and type are added to that pin. The base point is the symbol's origin for the
  // line and moves to `q` for the properties.
  auto pin_block = [&](const PortInfo& port, tm_pointreal_t stub, tm_pointreal_t q,
                       tm_pointreal_t pin_at, const char* type, tm_pointreal_t type_at) {
    put(s, " basepoint edit %s \n", pt(o).c_str());
    put(s, " line start  %s  %s\n", real(stub.x).c_str(), real(stub.y).c_str());
    put(s, " line continue  %s  %s\n", real(q.x).c_str(), real(q.y).c_str());
    put(s, " add pin %s\n unselect all \n", pt(q).c_str());
    put(s, " select area Pin edit %s %s \n", pt(q).c_str(), pt({q.x + 5000, q.y + 5000}).c_str());
    put(s, " basepoint edit %s \n template property 0.05 \n", pt(q).c_str());
    symbol_property("PIN", port.name, pin_at, "port " + id_text("instance", port.inst));
    put(s, "%s %s \n unselect all \n", type, pt(type_at).c_str());
  };
  put(s, " owner  pin \n");
  INTEGER32 i = 0;
  for (const PortInfo& p : ports) {
    if (!input(p) || (p.fifth != 'I' && p.fifth != 'i')) continue;
    ++i;
    body();
    // A single input sits in the middle of the side; several are set 20000 apart. With 3 inputs
    // and `h` at 80000 they lie 20000, 40000 and 60000 from k1, which leaves 20000 to the far
    // corner.
    const tm_pointreal_t q{k1.x - 20000, n_in == 1 ? k1.y + h / 2 : k1.y + i * 20000};
    pin_block(p, {k1.x, q.y}, q, {q.x + 5000, q.y - 2500}, " add property PINTYPE IN ",
              {q.x + 5000, q.y + 2500});
  }
  // The counter starts again for each class, as it gives the position along that class's own side.
  i = 0;
  for (const PortInfo& p : ports) {
    if (!output(p)) continue;
    ++i;
    body();
    const tm_pointreal_t q{k2.x + 20000, n_out == 1 ? k1.y + h / 2 : k1.y + i * 20000};
    pin_block(p, {k2.x, q.y}, q, {q.x - 6666, q.y - 2500}, " add property PINTYPE OUT ",
              {q.x - 6666, q.y + 2500});
  }
  i = 0;
  for (const PortInfo& p : ports) {
    if (!supply(p)) continue;
    ++i;
    // The width allows 20000 for each supply plus 60000, so the last pin stays at least 60000
    // short of the far corner. This loop does not call body(), and therefore comes after the
    // inputs and outputs.
    const tm_pointreal_t q{n_sup == 1 ? (k1.x + k2.x) / 2 : k1.x + i * 20000, k1.y - 20000};
    pin_block(p, {q.x, k1.y}, q, {q.x + 10000, q.y}, " add property PINTYPE IN ",
              {q.x + 10000, q.y + 5000});
  }
  i = 0;
  for (const PortInfo& p : ports) {
    if (!ground(p)) continue;
    ++i;
    // Grounds mirror the supplies on the opposite side, beyond k4, and are given the same pin type
    // IN.
    const tm_pointreal_t q{n_gnd == 1 ? (k1.x + k2.x) / 2 : k1.x + i * 20000, k4.y + 20000};
    pin_block(p, {q.x, k4.y}, q, {q.x + 10000, q.y}, " add property PINTYPE IN ",
              {q.x + 10000, q.y - 5000});
  }
  // Done once at the end, since selecting by name reaches the PIN and PINTYPE properties of all
  // pins added before.
  put(s,
      " unselect all \n select prop edit PIN \n change property switches Fixed  Visible \n"
      " unselect all \n select prop edit PINTYPE \n change property switches Fixed  NOVisible \n"
      " unselect all \n SMASH  OFF \n DISplay ON \n#  SCRIPT END : OK \n");
  if (!close_export(kv_fscr, path)) *gen_ok = false;
  kv_fscr = nullptr;
}

// Writes to the same file name as the KOlv form, so a successful run of one replaces the script of
// the other. Instances, nets and frames follow in that order, with positions taken relative to the
// page's centre.
void kv_gen_script_mentor(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  std::string path;
  kv_fscr = open_export(edit_dir(), "sheet_script", "KV_GEN_SCRIPT", &path);
  if (kv_fscr == nullptr) return;
  *gen_ok = true;
  FILE* s = kv_fscr;
  put(s, "#    \"%s\"\n#\n", path.c_str());
  put(s,
      "#  MENTOR  script  --> MENTOR is a trademark of Mentor Graphics Corp \"\n#\n"
      " TEMPlate PAGe   %s  %s  0.1 Inches \n",
      real(10000000).c_str(), real(10000000).c_str());
  tm_pointreal_t page{};
  tm_inq_page_dim(f, &page, status);
  Mentor m{s, f, {page.x / 2, page.y / 2}};
  put(s, " GRID 0.1 0.1 1 0.0 0.0 -NOSNap -DISPlayed -NORULer  \n VIEW All \n UNSELect ALL \n");
  SymbolLookup last;
  each_live_inst(f, [&](INTEGER16 inst) {
    const INTEGER16 symbol = checked_symbol(f, inst, "KV_GEN_SCR_MENTOR_CMD", true);
    const auto* ir = rec<tm_object_instance_rec_t>(f, inst);
    const InstParts parts = parts_of(f, inst, symbol);
    tm_pointreal_t pos{};
    tm_boundsreal_t box{};
    tm_object_abs_origin_bounds(f, parts.body_gr, inst, &pos, &box, status);
    if (!symbol_usable(f, symbol, &last, gen_ok)) return;
    put(s, "########## new  instance \n UNSELect ALL \n ACTivate COMPonent %s \n",
        last.dir.c_str());
    // Each component is first placed at a fixed spot far from the sheet, turned and flipped there,
    // and then moved to its position.
    put(s, " INStantiate COMPonent -SELect %s %s,Edit\n", real(-4000000).c_str(),
        real(-4000000).c_str());
    static const char* const rot[4] = {"", " ROTATE  90 \n", " ROTATE  180 \n", " ROTATE  -90 \n"};
    put(s, "%s", rot[ir->rotate & 3]);
    if (ir->fliph) put(s, ir->rotate == 1 ? " Flip Vertical  \n" : " Flip Vertical \n");
    put(s, " MOVE  %s \n", m.sp(pos).c_str());
    each_live_child(f, parts.bpf, [&](INTEGER16 pid) {
      // The corners of the placed body select the instance, and its position is the base point for
      // its properties.
      m.block(0, pid, {box.xmin, box.ymin}, {box.xmax, box.ymax}, pos, abs_origin(f, pid, inst));
    });
    each_pin_pair(f, inst, [&](INTEGER16, INTEGER16 ppf) {
      if (tm_gene_deleted(at(f, ppf))) return;
      const tm_pointreal_t q = abs_origin(f, ppf, inst);
      each_live_child(f, ppf, [&](INTEGER16 pid) {
        m.block(1, pid, {q.x - 1000, q.y - 1000}, {q.x + 1000, q.y + 1000}, q,
                abs_origin(f, pid, inst));
      });
    });
  });
  put(s, " UNSELect ALL \n");
  int width = 0;
  tm_pointreal_t b1{}, b2{};
  each_live_net(f, [&](INTEGER16 net) {
    each_net_segment(
        f, net, "KV_GEN_SCRIPT ", [&](INTEGER16 seg, tm_pointreal_t a, tm_pointreal_t b) {
          // Stored before the test for zero length, so the last segment visited, even one without
          // length, gives the window that selects the net for its properties below.
          b1 = a;
          b2 = b;
          if (a.x == b.x && a.y == b.y) return;
          const int w = rec<tm_object_segment_rec_t>(f, seg)->line_width;
          // Just two styles exist here: width 1 is Narrow and any other is Bold. A change from 2
          // to 3 writes the Bold line again, which alters nothing.
          if (w != width) {
            width = w;
            put(s, w == 1 ? " TEMPlate NET STyle Narrow \n" : " TEMPlate NET STyle Bold \n");
          }
          put(s, " NETRoute -Start  %s,Edit\n", m.p(a).c_str());
          put(s, " NETRoute %s,Edit\n", m.p(b).c_str());
        });
    each_live_child(f, kv_net_propfam_id(f, net), [&](INTEGER16 pid) {
      const tm_pointreal_t a = abs_origin(f, pid);
      // The property's own position serves as the base point too.
      m.block(2, pid, b1, b2, a, a);
    });
  });
  INTEGER16 fam = 0, first = 0;
  kv_inq_first_frame_id(f, &fam, &first, status);
  if (in_range(f, first)) put(s, " UNSELect ALL \n");
  each_live_frame(f, [&](INTEGER16 frame) {
    const tm_pointreal_t fp = abs_origin(f, frame);
    tm_pointreal_t r1{}, r2{};
    if (frame_rect(f, frame, &r1, &r2)) {
      put(s, " MARK %s,Edit \n", m.p(r1).c_str());
      put(s, " ADD FRAME %s,Edit\n", m.p(r2).c_str());
    } else {
      // Without a rectangle the frame is given a small fixed box around the page's centre, since
      // MARK and ADD FRAME each need a point.
      put(s, " MARK -1,-1,Edit\n ADD FRAME 1,1,Edit\n");
    }
    each_live_child(f, frame_propfam(f, frame), [&](INTEGER16 pid) {
      m.block(3, pid, {fp.x - 1000, fp.y - 1000}, {fp.x + 1000, fp.y + 1000}, fp,
              abs_origin(f, pid));
    });
  });
  // The script began with a far larger page; the sheet's own size, with 40000 added each way, is
  // set last, when all objects are in place.
  put(s, " TEMPlate PAGe   %s  %s  0.1 Inches \n#  SCRIPT END : OK \n",
      real(page.x + 40000).c_str(), real(page.y + 40000).c_str());
  if (!close_export(kv_fscr, path)) *gen_ok = false;
  kv_fscr = nullptr;
}

void kv_generate_script_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2 && *nkeyword != 3) {
    tm_interp_echo("# GENerate SCRipt ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  int choice = 0;  // 0 sheet script, 1 symbol script, 2 Mentor form
  if (*nkeyword == 3) {
    // Read just when three words were given. The case of the letters does not matter: "kolv" gives
    // K and O, "br" gives B and R, and any word starting with M will do. An empty word leaves both
    // letters at zero and is refused.
    const tm_string_record_t& w = keyword[2];
    const char a = w.len > 0 ? tm_upper_case(w.char_[0]) : '\0';
    const char b = w.len > 1 ? tm_upper_case(w.char_[1]) : '\0';
    if (a == 'M') {
      choice = 2;
    } else if (a == 'K' && b == 'O') {
      choice = 0;
    } else if (a == 'B' && b == 'R') {
      choice = 1;
    } else {
      tm_interp_echo("# GENerate SCRipt ", *nkeyword, keyword, 2);
      tm_interp_show(
          "# !! Error : 3rd parameter invalid : Should be : \"KO\" :for sheet or \"BR\" :for "
          "symbol or \"M\" ");
      return;
    }
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  bool ok = false;
  // The entries have to stay in the order of the `choice` numbers, which index this table in both
  // messages below.
  static const char* const canon[3] = {" KOlv ", " BRim ", " Mentor "};
  if (choice == 0)
    kv_gen_script_kolv(f, &ok);
  else if (choice == 1)
    kv_gen_script_brim(f, &ok);
  else
    kv_gen_script_mentor(f, &ok);
  // A failed run may still have written a script with parts left out; the "#" before the echo and
  // the error line tell it from a complete one.
  if (ok) {
    show(" GENerate SCRipt %s", canon[choice]);
  } else {
    show("# GENerate SCRipt %s", canon[choice]);
    tm_interp_show("# !! Error during script generation ");
  }
}
