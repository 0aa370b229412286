// Status listings of the selection: STAtus NET, STAtus OBJect and STAtus
// PROperty write what is selected on a page as comment lines.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "handlers.h"

namespace {

void show(const std::string& s) {
  kv_show(s);
}

// Joins the words from index from on, each followed by a blank. When from is not below n the
// result is empty, so a bare command echoes just its own name.
std::string words(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from; i < n; ++i) s += std::string(kw[i].char_, kw[i].len) + " ";
  return s;
}

std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

// The whole stored name, up to the record's 64 characters (a name read from
// a file may fill the record).
std::string name_of(const tm_object_property_rec_t* p) {
  // The name is checked before its length is used to build the string.
  tm_check_name(&p->name);
  return std::string(p->name.char_, static_cast<size_t>(p->name.len));
}

std::string value_of(const tm_object_property_rec_t* p) {
  tm_string_record_t t = {};
  kv_value_text(&p->nvalue, &t);
  return text_of(t);
}

std::string num(INTEGER32 v) {
  return std::to_string(v);
}

bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

// Used for segment ends, pins and properties alike; a deleted object is never reported, even if
// its selected mark remains.
bool live_selected(tm_file_index_t f, INTEGER16 id) {
  const INTEGER16 s = tm_object_at(f, id, status)->status;
  return (s & tm_status_deleted) == 0 && (s & tm_status_selected) != 0;
}

// The first test matters when no symbol is activated: without it, a file index of 0 would match
// the stored 0.
bool is_act(INTEGER32 file) {
  return tm_vext.file_id_act > 0 && file == tm_vext.file_id_act;
}

const char* page_word(int page) {
  return page == 1 ? " Context " : " Edit ";
}

// The file of a listing: a page word sets the page, else the current page.
// Answers -1 when the word is not a page word.
int listing_page(INTEGER16 n, const tm_string_record_t* kw) {
  // A valid page word also becomes the current page and stays so after the command. With two words
  // nothing is changed, and a current page other than 1 is taken as 0, the Edit page.
  if (n == 3) {
    const int page = kv_page_of_word(kw[2]);
    if (page >= 0) kv_set_page(page);
    return page;
  }
  return tm_vext.numpage == 1 ? 1 : 0;
}

std::string object_line(INTEGER16 id, const char* type) {
  return "#  OBJect : Handle = " + num(id) + type;
}

}  // namespace

// ---- STAtus NET ----

void kv_status_net_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // Built at the start but shown only on a refusal, so that the user sees the words that were not
  // accepted.
  const std::string echo = "# STAtus NET " + words(n, kw, 2);
  if (n != 2 && n != 3) {
    show(echo);
    show(nb_par_invalid);
    return;
  }
  const int page = listing_page(n, kw);
  if (page < 0) {
    show(echo);
    show("# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    return;
  }
  const INTEGER32 file = kv_page_file(page);
  // A file index of 0 or less, for a page with no file, gets the same refusal as the activated
  // symbol.
  if (is_act(file) || file <= 0) {
    show(echo);
    show("# !! You Cannot Status the activate symbol ?  ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(file);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  bool listed = false;
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; net >= 1 && net <= nmax; kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    // The net's own selected mark is not asked for. Its heading waits until a selected segment end
    // turns up, so nets without one print nothing.
    bool net_line = false;
    INTEGER16 seg = 0;
    tm_inq_first_net_segment_id(f, net, &seg, status);
    for (; seg >= 1 && seg <= nmax; tm_inq_next_net_segment_id(f, &seg, status)) {
      if (!live(f, seg)) continue;
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
      std::string seg_line;
      const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
      for (int k = 0; k < 2; ++k) {
        const INTEGER16 e = ends[k];
        // An end counts only if its id is in range and the object is live and selected. The range
        // test must come first, since the others reach into the object.
        if (e < 1 || e > nmax || !live_selected(f, e)) continue;
        if (!net_line) {
          show(object_line(net, " ;  type = NET  "));
          net_line = true;
        }
        // A segment can end on a pin as well as on a vertex, and the type of the end object tells
        // which. Segment 40 with selected pin 12 as its first end prints "# SEGMENT: 40 ;
        // VERTEX1_P: 12 ; ".
        const bool pin = tm_object_at(f, e, status)->object_type == tm_type_pinpropfam;
        seg_line += std::string(k == 0 ? " VERTEX1" : " VERTEX2") + (pin ? "_P: " : "  : ") +
                    num(e) + " ; ";
      }
      if (!seg_line.empty()) show("# SEGMENT: " + num(seg) + " ; " + seg_line);
    }
    if (!net_line) continue;
    listed = true;
    tm_string_record_t value = {};
    bool found = false;
    tm_string_record_t net_word = {};
    tm_copy_const("NET", &net_word);
    // A net with a NET property is shown under its value, any other under a name made from its id,
    // so net 7 becomes "N_7". The opening quote is written here and the closing one by either
    // branch below.
    kv_get_valueof_prop_net(f, net, net_word, &value, &found);
    std::string name =
        found ? "#  Property NET : \"" + text_of(value) : "#  Name of NET : \"N_" + num(net);
    auto* nr = reinterpret_cast<tm_object_net_rec_t*>(tm_object_at(f, net, status));
    if (nr->is_bus)
      name += "\"    Bus start : " + num(nr->bus_start) + "  Bus end : " + num(nr->bus_end);
    else
      name += "\" ";
    show(name);
  }
  // The closing line carries no comment sign and names the page used; the two failure lines both
  // start with one.
  if (listed) {
    show(std::string(" STAtus NET ") + page_word(page));
  } else {
    show("# STAtus NET ");
    show("# !! Error : No NET selected ? ");
  }
}

// ---- STAtus OBJect ----

namespace {

// The listing form: symbols (SMAsh on), instances, pins of instances, nets
// and frames that are selected. Answers whether anything was listed.
bool list_objects(tm_file_index_t f) {
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // Shared by the walks below: each stops at the first id outside 1..nmax, which includes the 0 of
  // an empty list.
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  bool any = false;
  auto line = [&](INTEGER16 id, const char* type) {
    show(object_line(id, type));
    any = true;
  };
  INTEGER16 fam = 0;
  // Symbols and their own pins are listed only while SMAsh is on. A deleted symbol is skipped with
  // its pins, but a live one need not be selected for its selected pins to appear.
  if (kv_pext.smash_done) {
    INTEGER16 symb = 0;
    kv_inq_first_symbol_id(f, &fam, &symb, status);
    for (; in_range(symb); kv_inq_next_symbol_id(f, &symb, status)) {
      if (!live(f, symb)) continue;
      if (live_selected(f, symb)) line(symb, " ;  type = SYMBOL  ");
      INTEGER16 pin = 0, init = 0;
      kv_inq_symbol_first_pin_id(f, symb, &pin, &init, status);
      for (; in_range(pin); kv_inq_symbol_next_pin_id(f, &pin, &init, status))
        if (live_selected(f, pin)) line(pin, " ;  type = PIN (of symbol) ");
    }
  }
  // Prints an instance, its symbol and the symbol's path as one group. The symbol id is tested
  // before the record is read, and one out of range is raised as an invalid id.
  auto instance_lines = [&](INTEGER16 inst) {
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    if (!in_range(symb)) {
      tm_debug(" STATUS_OBJ_CMD  : symbol_id : %d\n", symb);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    line(inst, " ;  type = INSTANCE  ");
    line(symb, " ;  type = SYMBOL  ");
    auto* sr = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f, symb, status));
    show("# path = \"" + text_of(sr->path) + "\" ");
  };
  // Indexed directly by object id, hence one entry more than nmax. It records which instances
  // already have their group of lines.
  std::vector<bool> listed(static_cast<size_t>(nmax) + 1, false);
  INTEGER16 inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) {
    if (!live_selected(f, inst)) continue;
    instance_lines(inst);
    listed[static_cast<size_t>(inst)] = true;
  }
  // The second pass looks for selected pins and needs the marks from the first. It takes every
  // live instance, because a pin can be selected while its instance is not.
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) {
    if (!live(f, inst)) continue;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!live_selected(f, ppf)) continue;
      // The group of an instance is printed once. If unselected instance 8 has selected pins 21
      // and 22, its group precedes 21 and pin 22 follows with its own line alone.
      if (listed[static_cast<size_t>(inst)]) {
        line(ppf, " ;  type = PIN (of instance) ");
        continue;
      }
      instance_lines(inst);
      line(ppf, " ;  type = PIN (of instance) ");
      auto* pr = reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, status));
      if (pr->pin_start != 0 || pr->pin_end != 0 || pr->pin_net_start != 0)
        show("# Pin info: start= " + num(pr->pin_start) + "   end= " + num(pr->pin_end) +
             "  pin_start-net_start= " + num(pr->pin_net_start) + " ");
      listed[static_cast<size_t>(inst)] = true;
    }
  }
  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status))
    if (live_selected(f, net)) line(net, " ;  type = NET  ");
  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status))
    if (live_selected(f, frame)) line(frame, " ;  type = FRAME  ");
  return any;
}

}  // namespace

// Two or three words list the selection of a page. Four words name a page and an object id, and
// show that object with its owners whether selected or not.
void kv_status_object_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string echo = "# STAtus OBJect " + words(n, kw, 2);
  if (n < 2 || n > 4) {
    show(echo);
    show(nb_par_invalid);
    return;
  }
  if (n <= 3) {
    int page = tm_vext.numpage == 1 ? 1 : 0;
    if (n == 3) {
      page = kv_page_of_word(kw[2]) == 0 ? 0 : 1;
      kv_set_page(page);
    }
    const INTEGER32 file = kv_page_file(page);
    if (is_act(file) || file <= 0) {
      show(echo);
      show("# !! You Cannot Status the activate symbol ?  ");
      return;
    }
    if (list_objects(static_cast<tm_file_index_t>(file))) {
      show(std::string(" STAtus OBJect ") + page_word(page));
    } else {
      show("# STAtus OBJect ");
      show("# !! Error : No Valid Object selected ? ");
    }
    return;
  }

  // One object and its owners.
  std::string quoted = "# STAtus OBJect ";
  for (int i = 2; i < n; ++i) quoted += " \"" + text_of(kw[i]) + "\" ";
  if (kv_page_of_word(kw[2]) < 0) {
    show(echo);
    show("# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    return;
  }
  const tm_string_record_t& w = kw[3];
  // Tests from the third character on and leaves the first two to the conversion below. "12x"
  // stops here, while "I_12" passes this loop and is refused later.
  for (INTEGER32 i = 2; i < w.len; ++i) {
    if (w.char_[i] < '0' || w.char_[i] > '9') {
      show(quoted);
      show("# !! Error :  4 th  parameter incorrect ? ");
      return;
    }
  }
  const int page = kv_page_of_word(kw[2]);
  // The page changes once both words have passed the tests above. A refusal further down, for a
  // missing file or an invalid id, leaves the new page set.
  kv_set_page(page);
  const INTEGER32 file = kv_page_file(page);
  if (is_act(file) || file <= 0) {
    show(echo);
    show("# !! You Cannot Status the activate symbol ?  ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(file);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // The whole word is the id: a handle with its letter (I_12) is no id.
  INTEGER32 id = 0;
  // An empty word is refused without being converted.
  bool bad = w.len == 0;
  if (!bad) tm_string_to_int32(&w, &id, &bad);
  // Deleted objects are never listed: the id of one names nothing.
  if (bad || id < 1 || id > nmax || tm_object_deleted(f, static_cast<INTEGER16>(id), status)) {
    show(quoted);
    show("# !! Error :  4 th  parameter incorrect ( object handle Invalid ) ? ");
    return;
  }
  auto type_line = [&](INTEGER16 obj) {
    const INTEGER16 t = tm_object_at(f, obj, status)->object_type;
    show(object_line(obj, " ;  type = ") + tm_type_name(t) + " ");
  };
  type_line(static_cast<INTEGER16>(id));
  // Climbs from father to father until an id falls outside the range. Every level is passed
  // through, but only the types tested below are printed, so family objects in between stay
  // silent.
  for (INTEGER16 fa = tm_object_at(f, static_cast<INTEGER16>(id), status)->father;
       fa >= 1 && fa <= nmax; fa = tm_object_at(f, fa, status)->father) {
    const INTEGER16 t = tm_object_at(f, fa, status)->object_type;
    if (t == tm_type_pin || t == tm_type_symbol || t == tm_type_instance || t == tm_type_frame ||
        t == tm_type_net || t == tm_type_pinpropfam)
      type_line(fa);
  }
  show(std::string(" STAtus OBJect ") + page_word(page) + text_of(w) + " ");
}

// ---- STAtus PROperty ----

namespace {

// Lists the selected properties of one page, grouped by owner: instances with their symbols, then
// nets, then frames. All groups go through holder, which prints a heading only when a property
// follows. Create one object per listing, as any_ is never reset.
class PropListing {
 public:
  explicit PropListing(tm_file_index_t f) : f_(f), nmax_(tm_header_id_max(f, status)) {}

  // The owners need only be live; the selected mark is asked of the properties. The result tells
  // whether at least one property was printed.
  bool run() {
    INTEGER16 fam = 0, inst = 0;
    kv_inq_first_inst_id(f_, &fam, &inst, status);
    for (; in_range(inst); kv_inq_next_inst_id(f_, &inst, status))
      if (live(f_, inst)) instance(inst);
    INTEGER16 net = 0;
    kv_inq_first_net_id(f_, &fam, &net, status);
    for (; in_range(net); kv_inq_next_net_id(f_, &net, status)) {
      if (!live(f_, net)) continue;
      // A fresh flag for each net gives each its own heading. The heading h is printed once, while
      // p starts every property line.
      bool header = false;
      const std::string h = "# N_" + num(net) + " NET : ";
      const std::string p = "# N_" + num(net) + " NET ";
      holder(
          propfam_of(net), [&] { once(&header, h); }, p, "\"  \"");
    }
    INTEGER16 frame = 0;
    kv_inq_first_frame_id(f_, &fam, &frame, status);
    for (; in_range(frame); kv_inq_next_frame_id(f_, &frame, status)) {
      if (!live(f_, frame)) continue;
      bool header = false;
      const std::string h = "# F_" + num(frame) + " FRAME : ";
      const std::string p = "# F_" + num(frame) + " FRAME ";
      holder(
          propfam_of(frame), [&] { once(&header, h); }, p, "\"  \"");
    }
    return any_;
  }

 private:
  bool in_range(INTEGER16 id) const { return id >= 1 && id <= nmax_; }

  // Gives 0, or whatever the lookup leaves, when the object has no property family; holder then
  // refuses an id out of range.
  INTEGER16 propfam_of(INTEGER16 obj) {
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f_, obj, &graphics, &propfam, status);
    return propfam;
  }

  // Lets a callback run before every property while its heading appears just once. The flag
  // belongs to the caller and lives as long as the group.
  void once(bool* done, const std::string& line) {
    if (*done) return;
    show(line);
    *done = true;
  }

  // The selected live properties among the children of `holder`; `before`
  // runs before the first line.
  template <typename BEFORE>
  void holder(INTEGER16 h, BEFORE before, const std::string& prefix, const char* sep) {
    // An owner without a property family arrives here as an id out of range and is simply passed
    // over.
    if (!in_range(h)) return;
    // Walks the children by their sibling links. Other kinds of object can stand in the same
    // chain, so the type is tested as well as the selected mark.
    for (INTEGER16 c = tm_object_at(f_, h, status)->child1; in_range(c);
         c = tm_object_at(f_, c, status)->following) {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f_, c, status));
      if (p->gene.object_type != tm_type_property_2d || !live_selected(f_, c)) continue;
      before();
      // The separator sep closes the quote of the name and opens that of the value: a name NET
      // with the value CLK prints "NET"  "CLK" at the end of the line.
      show(prefix + (p->fixed ? "  Fixed " : "NOFixed ") +
           (p->visible ? "  Visible " : "NOVisible ") + "\"" + name_of(p) + sep + value_of(p) +
           "\" ");
      any_ = true;
    }
  }

  // Looks in four places, in this order: the symbol's body, the symbol's pins, the instance's body
  // and the instance's pins. A symbol used by several instances has its selected properties
  // repeated under each of them.
  void instance(INTEGER16 inst) {
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f_, inst, status))->symbol;
    // A symbol that is out of range or deleted raises no error here. The path stays empty, the
    // symbol's properties are skipped, and those of the instance are still listed.
    const bool symbol_ok = in_range(symb) && live(f_, symb);
    std::string path;
    if (symbol_ok)
      path =
          text_of(reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f_, symb, status))->path);
    // The instance heading must come before the symbol heading, so the symbol callbacks call
    // inst_before first. Both flags are shared by all four places, which keeps each heading to one
    // line per instance.
    bool inst_header = false, symb_header = false;
    const std::string ih = "# I_" + num(inst) + " INSTANCE : \"" + path + "\" ";
    auto inst_before = [&] { once(&inst_header, ih); };
    if (symbol_ok) {
      INTEGER16 body = 0, spinfam = 0, init = 0;
      kv_inq_symbol_child_id(f_, symb, &body, &spinfam, &init, status);
      if (in_range(body)) {
        holder(
            propfam_of(body),
            [&] {
              inst_before();
              once(&symb_header, "# S_" + num(symb) + " SYMBOL  : ");
            },
            "# S_" + num(symb) + " S_BODY ", "\"  \"");
      }
      // The walk gives two ids per step: pin for the symbol's pin and ppf for the instance's
      // properties on it. This loop reads the first, and the one at the end of the method walks
      // again for the second.
      INTEGER16 pin = 0, ppf = 0;
      kv_inq_inst_first_pin_id(f_, inst, &pin, &ppf, status);
      for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f_, &pin, &ppf, status)) {
        if (!live(f_, pin)) continue;
        holder(
            pin,
            [&] {
              inst_before();
              once(&symb_header, "# S_" + num(symb) + " SYMBOL : ");
            },
            "# P_" + num(pin) + " PIN ", "\"    \"");
      }
    }
    INTEGER16 bpf = 0, ipinfam = 0;
    kv_inq_inst_child_id(f_, inst, &bpf, &ipinfam, status);
    // The heading is not repeated if a property of the symbol has already printed it.
    holder(bpf, inst_before, "# I_" + num(inst) + " I_BODY ", "\"  \"");
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f_, inst, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f_, &pin, &ppf, status))
      if (live(f_, ppf)) holder(ppf, inst_before, "# P_" + num(ppf) + " PIN ", "\"  \"");
  }

  tm_file_index_t f_;
  INTEGER16 nmax_;
  bool any_ = false;
};

}  // namespace

void kv_status_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // Shown before any test, so accepted and refused commands alike are echoed. The messages below
  // therefore do not repeat it.
  show("# STAtus PROperty " + words(n, kw, 2));
  if (n != 2 && n != 3) {
    show(nb_par_invalid);
    return;
  }
  int page = 0;
  if (n == 2) {
    // Without a page word the current page must be exactly 0 or 1. Unlike the NET and OBJect
    // listings, any other value is refused and not read as the Edit page.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      show("# !! Error : Viewport Invalid ? (cursor position) ");
      return;
    }
    page = tm_vext.numpage;
  } else {
    page = kv_page_of_word(kw[2]);
    if (page < 0) {
      show("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    kv_set_page(page);
  }
  const INTEGER32 file = kv_page_file(page);
  if (is_act(file) || file <= 0) {
    show("# !! You Cannot Status the activate symbol ?  ");
    return;
  }
  PropListing listing(static_cast<tm_file_index_t>(file));
  const bool any = listing.run();
  // Printed after every completed listing, since fixed properties missing from it may just not
  // have been selectable with SMASH off.
  show("# !! WARNING : Fixed properties SELected only if SMASH ON ");
  if (any)
    show(std::string(" STAtus PROperty ") + page_word(page));
  else
    show("# !! Nothing Selected  ? ");
}
