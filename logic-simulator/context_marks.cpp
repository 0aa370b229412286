// Marks, settings and selection on the CONTEXT page, both flavours:
// BASEpoint, GRID, GRID STep, SNAp, SMAsh, SHOw LINk, CHAnge PROperty
// SWItches, SELect OBJect, PIN and PROperty, UNSelect ALl, and the area
// selection under each flavour's SELect AREa and UNSelect ARea (MARK, MARK
// RECtangle and the two area commands are each flavour's own).
#include <cstdlib>
#include <string>

#include "fu_expand_util.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_area_walk.h"
#include "tm_geometry.h"
#include "tm_interp.h"

using namespace dkc;

// Slots run from 1 to 32, and the handlers below that use the sheet test this before they call
// context(), which does no checking.
bool dkc::context_ok() {
  return tm_vext.file_id_context >= 1 && tm_vext.file_id_context <= 32;
}

tm_file_index_t dkc::context() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_context);
}

std::string dkc::real_text(INTEGER32 v) {
  tm_string_record_t t{};
  tm_real_to_string(v, &t);
  return word(t);
}

// Both words are converted even when the first fails, because the caller echoes both coordinates
// in its refusal. True only if neither conversion reported an error.
bool dkc::read_point(const tm_string_record_t& wx, const tm_string_record_t& wy,
                     tm_pointreal_t* p) {
  bool ex = false, ey = false;
  tm_string_to_real(&wx, &p->x, &ex);
  tm_string_to_real(&wy, &p->y, &ey);
  return !ex && !ey;
}

// Asks about the sheet in the context window, so context_ok() must already hold. The answer stays
// false unless the check sets it.
bool dkc::in_page(tm_pointreal_t p) {
  bool ok = false;
  tm_check_point_inpage(context(), p, &ok);
  return ok;
}

namespace {

const char* const no_context = "# !! Error :  No sheet available in context window ? ";
const char* const no_context2 = "# !! No Sheet available in Context Window ?  ";
const char* const bad_point = "# !! Error : Invalid point (outside of page ...)  ? ";

void show(const std::string& line) {
  tm_interp_show(line.c_str());
}

// `head` plus words from..n-1 each followed by a blank (from is 0-based).
std::string words(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  // With the words SEL PIN U1 A, n = 4 and from = 2, the head "# SELect PIN " becomes "# SELect
  // PIN U1 A ". When from is not below n the head comes back alone, so a short command needs no
  // special case.
  std::string s = head;
  for (int i = from; i < n; ++i) s += word(kw[i]) + " ";
  return s;
}

// Shows the command as understood, then the reason on a second line. It returns void, so a handler
// can refuse and leave in one return statement.
void refuse2(const std::string& echo, const char* line) {
  show(echo);
  show(line);
}

}  // namespace

// The count includes the command word: 1 takes the cursor position, 4 takes x and y from the last
// two words. The base point is stored only after the rounded point has been found inside the page,
// so a refusal leaves the old one in place.
void dk_base_point_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 1 && n != 4) return refuse2(words("# BASEpoint ", n, kw, 1), nb_par_invalid);
  if (!context_ok()) return refuse2("# BASEpoint ", no_context);
  tm_pointreal_t p{};
  if (n == 1) {
    if (tm_vext.numpage != 1)
      return refuse2(words("# BASEpoint ", n, kw, 1), "# !! Error :  Invalid window ? ");
    // Rounding comes before the page test, because the rounded point is the one that gets stored
    // and a point near the edge may move.
    tm_round_snap(tm_vext.obj_pos, &p);
    if (!in_page(p))
      return refuse2(words("# BASEpoint ", n, kw, 1), "# !! Error :  cursor  outside of page ? ");
  } else {
    tm_pointreal_t raw{};
    // The result is kept instead of refusing at once, so that the message below can show the
    // rounded coordinates.
    const bool read = read_point(kw[2], kw[3], &raw);
    tm_round_snap(raw, &p);
    if (!read || !in_page(p))
      return refuse2(
          "# BASEpoint " + word(kw[1]) + " " + real_text(p.x) + " " + real_text(p.y) + " ",
          bad_point);
  }
  tm_vext.base_point = p;
  show(" BASEpoint  Context " + real_text(p.x) + " " + real_text(p.y) + " ");
  dk_update_darea_context();
}

// Extra test of the GRID, SMAsh and SNAp table entries: the entry is taken only if a second word
// begins with O. The handlers still check the word themselves, since "OX" passes here. The count
// is tested first because kw[1] means nothing in a command of one word.
bool dk_second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && first_upper(kw[1]) == 'O';
}

void dk_grid_state_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# GRID ", n, kw, 1);
  if (n != 2) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context);
  const bool on = fu_same_blind(word(kw[1]), "ON");
  // Words that begin with O but are neither ON nor OFF get past the dispatcher's test and are
  // turned away here.
  if (!on && !fu_same_blind(word(kw[1]), "OFF"))
    return refuse2(echo, "# !! Error : 2nd parameter invalid ? ");
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(context(), &grid, status);
  // A grid id below 1 means the sheet has no grid object, so there is no state to set.
  if (grid >= 1) tm_set_grid_state(context(), on, status);
  show(on ? " GRID ON " : " GRID OFF ");
  dk_update_darea_context();
}

void dk_grid_step_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# GRID STEp ", n, kw, 2);
  if (n != 3) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context);
  INTEGER32 v = 0;
  bool error = false;
  tm_string_to_real(&kw[2], &v, &error);
  if (error) return refuse2(echo, "# ! Grid step INVALID ? ");
  // Integer division cuts the step down to a multiple of 5000: 12345 gives 2 * 5000 = 10000, while
  // 4999 gives 0. Coordinates count hundred-thousandths, so 5000 is 0.05 of a unit.
  const INTEGER32 step = v / 5000 * 5000;
  // Tested after the cut, so this catches zero, negative steps and whatever fell to 0 above; the
  // echo shows the cut value, not the typed one.
  if (step < 5000)
    return refuse2("# GRID STEp " + real_text(step) + " ",
                   "# ! Grid step : Too Small (change to minimum step) ? ");
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(context(), &grid, status);
  if (grid >= 1) tm_set_grid_step(context(), step, status);
  show(" GRID STEp " + real_text(step) + " ");
  dk_update_darea_context();
}

namespace {

// ON or OFf (two letters, case ignored): 1 on, 0 off, -1 neither.
int on_off(const tm_string_record_t& w) {
  // The length test protects the read of the second letter. Letters after the second are not
  // examined, so "OF" and "OFF" both give 0.
  if (w.len < 2 || tm_upper_case(w.char_[0]) != 'O') return -1;
  const char c = tm_upper_case(w.char_[1]);
  return c == 'N' ? 1 : c == 'F' ? 0 : -1;
}

}  // namespace

void dk_snap_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SNAp ", n, kw, 1);
  if (n != 2) return refuse2(echo, nb_par_invalid);
  const int on = on_off(kw[1]);
  if (on < 0) return refuse2(echo, "# !! Error :  2nd parameter incorrect ? ");
  if (!context_ok()) return refuse2(echo, no_context2);
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(context(), &grid, status);
  if (grid >= 1) tm_set_snap_state(context(), on == 1, status);
  // The setting is kept in two places, the sheet's grid and tm_iext. This one is updated even if
  // the sheet has no grid.
  tm_iext.snap_state = on == 1;
  show(on == 1 ? " SNAp ON " : " SNAp OFF ");
}

// Needs no sheet, as it only sets a flag. The flag decides later whether selections stop at single
// pins and properties or take in the whole instance, net or frame, and whether CHAnge PROperty
// SWItches reaches the properties of symbols.
void dk_smash_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SMASh ", n, kw, 1);
  if (n != 2) return refuse2(echo, nb_par_invalid);
  const int on = on_off(kw[1]);
  if (on < 0) return refuse2(echo, "# !! Error :  2nd parameter incorrect ? ");
  dk_ext.smash_done = on == 1;
  show(on == 1 ? " SMASh ON " : " SMASh OFF ");
}

namespace {

// Holds one sheet and its highest id for the length of a command. Ids below 1 or above id_max mean
// "none", which is also how the chains of children end.
struct Walk {
  tm_file_index_t f;
  INTEGER16 id_max;
  // The range is tested before the object is looked up, so an id of 0 left by an inquiry can be
  // passed in directly.
  bool live(INTEGER16 id) const {
    return id >= 1 && id <= id_max && !tm_object_deleted(f, id, status);
  }
  bool selected(INTEGER16 id) const {
    bool s = false;
    tm_inq_object_selected(f, id, &s, status);
    return s;
  }
  // The live property children of a holder.
  template <typename F>
  void props(INTEGER16 holder, F fn) const {
    // A holder that is not live simply yields no calls, which spares the callers a test for absent
    // families.
    if (!live(holder)) return;
    // The chain runs from child1 through following. A deleted child is skipped, but its link is
    // still followed. The link is read after fn returns, so fn must not unlink or move the object
    // it is given.
    for (INTEGER16 c = tm_object_at(f, holder, status)->child1; c >= 1 && c <= id_max;
         c = tm_object_at(f, c, status)->following) {
      tm_object_gene_rec_t* g = tm_object_at(f, c, status);
      if (!tm_gene_deleted(g) && g->object_type == tm_type_property_2d) fn(c);
    }
  }
  // Same walk as props without the test of type: each live child is passed on.
  template <typename F>
  void children(INTEGER16 holder, F fn) const {
    if (!live(holder)) return;
    for (INTEGER16 c = tm_object_at(f, holder, status)->child1; c >= 1 && c <= id_max;
         c = tm_object_at(f, c, status)->following)
      if (live(c)) fn(c);
  }
  // Reads the status bit and not the property's own visible field. There is no liveness test, so
  // pass a live id.
  bool visible(INTEGER16 id) const {
    return (tm_object_at(f, id, status)->status & tm_status_unvisible) == 0;
  }
};

Walk walk_of(tm_file_index_t f) {
  return Walk{f, tm_header_id_max(f, status)};
}

}  // namespace

// Three passes, over instances, nets and frames, look for selected properties and draw a line from
// each to its anchor. The anchor is the family holding it on the instance, a vertex of the net, or
// the frame itself.
void dk_show_link_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SHOw LINk ", n, kw, 2);
  if (n != 2) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context2);
  const Walk w = walk_of(context());
  const tm_file_index_t f = w.f;
  bool drawn = false;
  auto link = [&](INTEGER16 anchor, INTEGER16 prop, INTEGER16 inst) {
    // A hidden property is neither drawn nor counted, so a selection of hidden properties alone
    // ends in the warning.
    if (!w.visible(prop)) return;
    // Set before the display test: with the display off the command still succeeds, although no
    // line is drawn.
    drawn = true;
    if (tm_vext.display_on && tm_vext.dpy != nullptr) dk_draw_context_link(f, anchor, prop, inst);
  };
  INTEGER16 fam = 0, id = 0;
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!w.live(id)) continue;
    const INTEGER16 inst = id;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    w.props(bpf, [&](INTEGER16 p) {
      if (w.selected(p)) link(bpf, p, inst);
    });
    // The children of pinfam each hold properties of their own, hence the two nested walks.
    w.children(pinfam, [&](INTEGER16 ppf) {
      w.props(ppf, [&](INTEGER16 p) {
        if (w.selected(p)) link(ppf, p, inst);
      });
    });
    const INTEGER16 s =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    if (!w.live(s)) continue;
    // The ids start at 0 so that an inquiry skipped for want of a live body leaves "none", which
    // props() then ignores.
    INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, spropfam = 0;
    kv_inq_symbol_child_id(f, s, &body, &spinfam, &init, status);
    if (w.live(body)) kv_inq_graphics_property_id(f, body, &graphics, &spropfam, status);
    // The symbol's properties hang on the symbol and not on the instance, so a selected bpf counts
    // for all of them, even where the property itself is not selected.
    const bool bpf_sel = w.live(bpf) && w.selected(bpf);
    w.props(spropfam, [&](INTEGER16 p) {
      if (w.selected(p) || bpf_sel) link(bpf, p, inst);
    });
    INTEGER16 pin = 0, ppf = 0;
    // pin and ppf advance as a pair. The properties are read from pin, while the line starts at
    // ppf, whose selection also counts for them.
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
         pin >= 1 && ppf >= 1 && pin <= w.id_max && ppf <= w.id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!w.live(pin)) continue;
      const bool ppf_sel = w.live(ppf) && w.selected(ppf);
      w.props(pin, [&](INTEGER16 p) {
        if (w.selected(p) || ppf_sel) link(ppf, p, inst);
      });
    }
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_net_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 anchor = 0, seg = 0;
    // Looks for a vertex to anchor the net's lines; the loop ends at the first segment that
    // supplies one.
    for (tm_inq_first_net_segment_id(f, id, &seg, status);
         seg >= 1 && seg <= w.id_max && anchor == 0; tm_inq_next_net_segment_id(f, &seg, status)) {
      if (!w.live(seg)) continue;
      const auto* sr =
          reinterpret_cast<const tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
      if (!w.live(sr->vertex1) || !w.live(sr->vertex2)) continue;
      const bool v1 = tm_object_at(f, sr->vertex1, status)->object_type == tm_type_vertex_2d;
      const bool v2 = tm_object_at(f, sr->vertex2, status)->object_type == tm_type_vertex_2d;
      if (v1 && v2) {
        anchor = sr->vertex1;
      } else if (v1 || v2) {
        // Only one end is a vertex, so the other is treated as a pin. The vertex serves as anchor
        // only if it lies apart from the pin: with both at (0, 0) the search moves on to the next
        // segment.
        const INTEGER16 v = v1 ? sr->vertex1 : sr->vertex2, pc = v1 ? sr->vertex2 : sr->vertex1;
        tm_pointreal_t pp{};
        tm_pin_abs_origin(f, pc, &pp, status);
        const tm_pointreal_t vo = tm_object_at(f, v, status)->origin;
        if (vo.x != pp.x || vo.y != pp.y) anchor = v;
      }
    }
    // A net without a usable vertex gets no lines, and its selected properties do not count as
    // drawn.
    if (anchor == 0) continue;
    INTEGER16 prop = 0;
    for (tm_inq_first_net_property_id(f, id, &prop, status); prop >= 1 && prop <= w.id_max;
         tm_inq_next_net_property_id(f, &prop, status))
      if (w.live(prop) && w.selected(prop)) link(anchor, prop, 0);
  }
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_frame_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    const INTEGER16 frame = id;
    w.props(propfam, [&](INTEGER16 p) {
      if (w.selected(p)) link(frame, p, 0);
    });
  }
  if (!drawn) return refuse2("# SHOw LINk  ", "# !! Warning : Nothing Valid Selected  ? ");
  show(" SHOw LINk ");
}

// Only the first letter of the fourth word matters, V for visible or N for not visible. The change
// is applied to the selected properties of instances, nets and frames, and to those of symbols
// only when smash is on.
void dk_change_prop_switches_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# CHAnge PROperty SWItches ", n, kw, 3);
  if (n != 4) return refuse2(echo, nb_par_invalid);
  const char c = first_upper(kw[3]);
  if (c != 'V' && c != 'N') {
    show(echo);
    return show("# !! Error : switches invalid : \"" + word(kw[3]) + "  ");
  }
  if (!context_ok()) return refuse2(echo, no_context);
  const bool visible = c == 'V';
  // Opened after the arguments have been accepted and before the first change, so that the undo
  // records written below belong to this command.
  tm_undo_define_new_step();
  const Walk w = walk_of(context());
  const tm_file_index_t f = w.f;
  bool changed = false;
  auto change = [&](INTEGER16 p) {
    if (!w.selected(p)) return;
    auto* pr = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, p, status));
    // The undo entry has to be filled in before the property is altered, because old_visible is
    // read from it. fixed does not change here and goes in as both old and new.
    tm_undo_put_object(f, p, 12);
    tm_undo_objet_rec_t* u = tm_vext.ptrto_undo_cur;
    if (u != nullptr) {
      u->UU.U1.set_unvisible = true;
      u->UU.U1.old_fixed = pr->fixed;
      u->UU.U1.new_fixed = pr->fixed;
      u->UU.U1.old_visible = pr->visible;
      u->UU.U1.new_visible = visible;
    }
    // Visibility is stored twice, in the property's own field and as a flag of the object with the
    // opposite sense. Both have to change together, since Walk::visible reads the flag alone.
    pr->visible = visible;
    tm_set_object_unvisible(f, p, !visible, status);
    changed = true;
  };
  INTEGER16 fam = 0, id = 0;
  // Properties of a symbol belong to the symbol itself, so a change made here is not confined to
  // one instance that refers to it.
  if (dk_ext.smash_done) {
    for (kv_inq_first_symbol_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
         kv_inq_next_symbol_id(f, &id, status)) {
      if (!w.live(id)) continue;
      INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, propfam = 0;
      kv_inq_symbol_child_id(f, id, &body, &spinfam, &init, status);
      if (w.live(body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
      w.props(propfam, change);
      w.children(spinfam, [&](INTEGER16 pin) { w.props(pin, change); });
    }
  }
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, id, &bpf, &pinfam, status);
    w.props(bpf, change);
    w.children(pinfam, [&](INTEGER16 ppf) { w.props(ppf, change); });
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_net_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    w.props(propfam, change);
  }
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_frame_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    w.props(propfam, change);
  }
  if (!changed) return refuse2(echo, "# !! Warning : Nothing Valid Selected  ? ");
  show(std::string(" CHAnge PROperty SWItches ") + (visible ? " Visible " : " Novisible "));
  dk_update_darea_context();
}

// ---------------------------------------------------------------------------
// Selection commands.

char dk_area_kind(const tm_string_record_t& w) {
  // Two letters decide, whatever their case: "VERTEX" begins with VE and gives '4'. The results
  // are the characters '1' to '7', not numbers, and 0 means that the word names no kind.
  if (w.len < 2) return 0;
  const char a = tm_upper_case(w.char_[0]), b = tm_upper_case(w.char_[1]);
  if (a == 'A' && b == 'L') return '1';
  if (a == 'I' && b == 'N') return '2';
  if (a == 'N' && b == 'E') return '3';
  if (a == 'V' && b == 'E') return '4';
  if (a == 'F' && b == 'R') return '5';
  if (a == 'P' && b == 'R') return '6';
  if (a == 'F' && b == 'I') return '7';
  return 0;
}

namespace {

bool matches(const tm_string_record_t& w, const std::string& text) {
  return fu_name_matches(word(w), text);
}

std::string prop_name(tm_file_index_t f, INTEGER16 p) {
  const auto* r = reinterpret_cast<const tm_object_property_rec_t*>(tm_object_at(f, p, status));
  // A negative length is taken as 0; cast directly to size_t it would become a huge count.
  return std::string(r->name.char_, static_cast<size_t>(r->name.len < 0 ? 0 : r->name.len));
}
std::string prop_value(tm_file_index_t f, INTEGER16 p) {
  const auto* r = reinterpret_cast<const tm_object_property_rec_t*>(tm_object_at(f, p, status));
  return std::string(r->nvalue.char_, static_cast<size_t>(r->nvalue.len < 0 ? 0 : r->nvalue.len));
}

// The value of the first live property `name` of a family.
std::optional<std::string> family_value(const Walk& w, INTEGER16 fam, const char* name) {
  // An empty optional means that no such property exists, which differs from a property whose
  // value is empty. The walk cannot be stopped early, so the test of v makes the first match win.
  std::optional<std::string> v;
  w.props(fam, [&](INTEGER16 p) {
    if (!v && fu_same_blind(prop_name(w.f, p), name)) v = prop_value(w.f, p);
  });
  return v;
}

}  // namespace

void dk_select_object_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SELect OBJect ", n, kw, 2);
  if (n != 3) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context);
  const std::string h = word(kw[2]);
  const char letter = h.empty() ? ' ' : tm_upper_case(h[0]);
  // The size is tested first, as h[1] exists only from two characters on.
  if (h.size() < 2 || (letter != 'I' && letter != 'F' && letter != 'N') || h[1] != '_')
    return refuse2(echo, "# !! Error : 3rd parameter incorrect (I_ , F_ or N_) ? ");
  // Only digits are let through, so a sign or a decimal point is refused before conversion: "I_-3"
  // stops here.
  for (size_t k = 2; k < h.size(); ++k)
    if (h[k] < '0' || h[k] > '9')
      return refuse2(echo, "# !! Error : rd parameter incorrect ? (invalid number)");
  const tm_file_index_t f = context();
  const INTEGER16 id_max = tm_header_id_max(f, status);
  tm_string_record_t digits = fu_rec(h.substr(2));
  INTEGER32 id = 0;
  bool error = false;
  tm_string_to_int32(&digits, &id, &error);
  // "I_" alone passes the digit loop, which has nothing to look at, and is caught by the size
  // test. The bound id_max also guarantees that the cast to INTEGER16 below loses nothing.
  if (error || h.size() == 2 || id < 1 || id > id_max)
    return refuse2(echo, "# !! Error : 3rd parameter incorrect ( handle Invalid) ? ");
  const INTEGER16 obj = static_cast<INTEGER16>(id);
  const int type = tm_object_at(f, obj, status)->object_type;
  // The letter must agree with the object found: I_5 is refused when object 5 is a net.
  const int want = letter == 'I' ? tm_type_instance : letter == 'F' ? tm_type_frame : tm_type_net;
  if (type != want)
    return refuse2(echo, "# !! Error : 3rd parameter incorrect (type/handle Invalid) ? ");
  tm_undo_define_new_step();
  if (letter == 'I')
    kv_select_inst_prim(f, obj);
  else if (letter == 'F')
    kv_select_frame_prim(f, obj);
  else
    kv_select_net(f, obj);
  tm_pointreal_t o{};
  // The selection also moves the base point, to the object's origin after rounding.
  tm_object_abs_origin(f, obj, 0, &o, status);
  tm_round_snap(o, &tm_vext.base_point);
  show(" SELect OBJect " + h + " ");
  dk_update_darea_context();
}

// The third word is matched against instance names and the fourth against pin names; more than one
// instance can match.
void dk_select_pin_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SELect PIN ", n, kw, 2);
  if (n != 4) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context2);
  const Walk w = walk_of(context());
  const tm_file_index_t f = w.f;
  tm_undo_define_new_step();
  tm_base_candidates_t bp;
  bool any = false;
  INTEGER16 fam = 0, inst = 0;
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst >= 1 && inst <= w.id_max;
       kv_inq_next_inst_id(f, &inst, status)) {
    if (!w.live(inst)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    // The name is the value of the INST property in the instance's own family; an instance without
    // one is passed over.
    const std::optional<std::string> iname = family_value(w, bpf, "INST");
    if (!iname || !matches(kw[2], *iname)) continue;
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
         pin >= 1 && ppf >= 1 && pin <= w.id_max && ppf <= w.id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, pin, status)) continue;
      // The name is read from pin, but what gets selected is ppf, the member of the pair that
      // belongs to this instance.
      const std::optional<std::string> pname = family_value(w, pin, "PIN");
      if (!pname || !matches(kw[3], *pname)) continue;
      tm_set_child_selected(f, ppf, status);
      tm_set_object_selected(f, ppf, true, status);
      tm_pointreal_t o{};
      tm_object_abs_origin(f, ppf, inst, &o, status);
      bp.add(o);
      any = true;
      // With smash off the first matching pin selects its whole instance and the search moves to
      // the next instance. With smash on the loop continues and takes each matching pin.
      if (!dk_ext.smash_done) {
        kv_select_inst_prim(f, inst);
        break;
      }
    }
  }
  if (!any) return refuse2(echo, "# !! Nothing Selected  ? ");
  show(words(" SELect PIN ", n, kw, 2));
  dk_update_darea_context();
}

// Three words match by property name alone, four by name and value. Instances are searched level
// by level (symbol, pins, the instance's own family, pin families), then nets and frames.
void dk_select_prop_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# SELect PROperty ", n, kw, 2);
  if (n != 3 && n != 4) return refuse2(echo, nb_par_invalid);
  if (!context_ok()) return refuse2(echo, no_context2);
  const Walk w = walk_of(context());
  const tm_file_index_t f = w.f;
  const bool smash = dk_ext.smash_done;
  tm_undo_define_new_step();
  tm_base_candidates_t bp;
  bool any = false;
  // Selects the matching properties of a holder; true when one matched.
  auto scan = [&](INTEGER16 holder) {
    bool hit = false;
    w.props(holder, [&](INTEGER16 p) {
      // hit reports on this holder alone, while any covers the whole command and decides on the
      // final message.
      if (!matches(kw[2], prop_name(f, p))) return;
      if (n == 4 && !matches(kw[3], prop_value(f, p))) return;
      tm_set_object_selected(f, p, true, status);
      tm_pointreal_t o{};
      tm_object_abs_origin(f, p, 0, &o, status);
      bp.add(o);
      hit = true;
      any = true;
    });
    return hit;
  };
  // Selects a family together with its children.
  auto whole = [&](INTEGER16 fam) {
    tm_set_child_selected(f, fam, status);
    tm_set_object_selected(f, fam, true, status);
  };
  INTEGER16 fam = 0, id = 0;
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!w.live(id)) continue;
    const INTEGER16 inst = id;
    const INTEGER16 s =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    if (!w.live(s)) continue;
    INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, spropfam = 0;
    kv_inq_symbol_child_id(f, s, &body, &spinfam, &init, status);
    if (w.live(body)) kv_inq_graphics_property_id(f, body, &graphics, &spropfam, status);
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    // flag steers which levels are still searched, and owner remembers whether the whole instance
    // is to be selected. With smash off a hit on the symbol's properties skips the remaining
    // levels; with smash on all levels are searched.
    bool flag = scan(spropfam);
    bool owner = flag;
    if (smash || !flag) {
      INTEGER16 pin = 0, ppf = 0;
      for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
           pin >= 1 && ppf >= 1 && pin <= w.id_max && ppf <= w.id_max;
           kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
        if (tm_object_deleted(f, pin, status)) continue;
        if (scan(pin)) flag = true;
        if (!smash && flag) whole(ppf);
      }
      // Cleared so that hits on pins neither set owner nor keep the pin families below from being
      // searched; only a hit in bpf does that.
      flag = false;
      if (scan(bpf)) flag = true;
      owner = owner || flag;
    }
    if (smash || !flag) {
      w.children(pinfam, [&](INTEGER16 ppf) {
        if (scan(ppf)) {
          flag = true;
          owner = true;
        }
        if (!smash && flag) whole(ppf);
      });
    }
    if (!smash && owner) kv_select_inst_prim(f, inst);
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_net_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    // scan stands first because it must run, and select the properties, whether smash is on or
    // off. The whole net is added only when smash is off.
    if (scan(propfam) && !smash) kv_select_net(f, id);
  }
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= w.id_max;
       kv_inq_next_frame_id(f, &id, status)) {
    if (!w.live(id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    if (scan(propfam) && !smash) kv_select_frame_prim(f, id);
  }
  if (!any) return refuse2(echo, "# !! Nothing Selected  ? ");
  show(words(" SELect PROperty ", n, kw, 2));
  dk_update_darea_context();
}

void dk_unselect_all_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse2(words("# UNSelect ALL ", n, kw, 2), nb_par_invalid);
  tm_undo_define_new_step();
  if (!context_ok())
    return refuse2("# UNSelect ALL ", "# !! Error : No sheet available in Context ? ");
  const tm_file_index_t f = context();
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // Goes through the ids directly and not through the families, so no kind of object is left out.
  // The 32-bit counter can pass id_max even if that is the largest 16-bit value; a 16-bit one
  // would wrap and never end the loop.
  for (INTEGER32 id = 1; id <= id_max; ++id) {
    bool selected = false;
    tm_inq_object_selected(f, static_cast<INTEGER16>(id), &selected, status);
    if (selected) tm_set_object_selected(f, static_cast<INTEGER16>(id), false, status);
  }
  show(" UNSelect ALL ");
  dk_update_darea_context();
}

// ---------------------------------------------------------------------------
// Area selection.

namespace {

// One walk serves both directions: sel chooses between selecting and unselecting and picks the
// matching trace text. The five switches below are the same for both, so a change to one of them
// affects both area commands.
bool area(char kind, tm_file_index_t slot, tm_pointreal_t p1, tm_pointreal_t p2, bool sel) {
  tm_area_walk_t w;
  w.kind = kind;
  w.select = sel;
  w.smash = dk_ext.smash_done;
  w.bad_symbol_line = sel ? " DK_SELECT_AREA  :er11: symbol_id : %d\n"
                          : " DK_UNSELECT_AREA  :er12: symbol_id : %d\n";
  w.smashed_body_first_stops = true;
  w.pin_props_need_drawing = true;
  w.pin_base_from_family = true;
  w.net_props_unselect_first_stops = true;
  w.frame_props_unselect_keeps_props = true;
  return tm_area_walk(&w, slot, p1, p2);
}

}  // namespace

// Works on the slot it is given, not on context(), so the caller answers for its validity. The
// flag receives the result of the walk, and the caller is left to report it.
void dk_select_area(char kind, tm_file_index_t slot, tm_pointreal_t p1, tm_pointreal_t p2,
                    bool* selected) {
  *selected = area(kind, slot, p1, p2, true);
}

// Counterpart of dk_select_area with the same kinds and the same smash setting, so an area is
// unselected under the flag's value at that moment, not the one it was selected with.
void dk_unselect_area(char kind, tm_file_index_t slot, tm_pointreal_t p1, tm_pointreal_t p2,
                      bool* unselected) {
  *unselected = area(kind, slot, p1, p2, false);
}
