// The selected properties of a shown file: CHAnge PROperty SWItches shows or
// hides them, SHOw LINk draws a line from each to the object that owns it.
#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_geometry.h"

namespace {

// Shown by both commands when the walk has ended without meeting a single property that qualifies.
const char* const nothing = "# !! Warning : Nothing Valid Selected  ? ";

// One open file slot and the walks both commands share.
struct Sheet {
  // The highest id is read once, when the object is made. A Sheet is therefore good for one
  // command that adds no objects; ids created later would count as invalid.
  explicit Sheet(tm_file_index_t file) : f(file), n(tm_header_id_max(file, status)) {}
  // Ids run from 1 to n, and 0 means "no object". The walks use this test as their end condition,
  // so a missing child or next object stops them without a separate check.
  bool valid(INTEGER16 id) const { return id >= 1 && id <= n; }
  bool deleted(INTEGER16 id) const { return tm_object_deleted(f, id, status); }
  // Like the other tests on an object, it reads the record directly, so the id must have passed
  // valid() before.
  bool selected(INTEGER16 id) const {
    return (tm_object_at(f, id, status)->status & tm_status_selected) != 0;
  }
  bool invisible(INTEGER16 id) const {
    return (tm_object_at(f, id, status)->status & tm_status_unvisible) != 0;
  }
  // Each property child of a family, in sibling order.
  template <typename F>
  void props(INTEGER16 fam, F&& each) const {
    // Walks from child1 along the following links and skips children of other types. Deleted
    // properties are handed out too, so the callback has to test for them. The link is read after
    // the callback returns, so the callback must not unlink the property it was given.
    if (!valid(fam)) return;
    for (INTEGER16 c = tm_object_at(f, fam, status)->child1; valid(c);
         c = tm_object_at(f, c, status)->following)
      if (tm_object_at(f, c, status)->object_type == tm_type_property_2d) each(c);
  }
  // The drawn part and the property family of a body, net or frame.
  std::pair<INTEGER16, INTEGER16> graphics_of(INTEGER16 id) const {
    // Both ids start at 0, so an invalid id gives {0, 0}, and props() on such a family does
    // nothing.
    INTEGER16 g = 0, p = 0;
    if (valid(id)) kv_inq_graphics_property_id(f, id, &g, &p, status);
    return {g, p};
  }
  INTEGER16 symbol_of(INTEGER16 inst) const {
    // The cast is right for instance records only; the callers take the id from the instance walk.
    return reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
  }
  INTEGER16 symbol_body(INTEGER16 symb) const {
    INTEGER16 body = 0, pinfam = 0, init = 0;
    kv_inq_symbol_child_id(f, symb, &body, &pinfam, &init, status);
    return body;
  }
  template <typename F>
  void live_children(INTEGER16 fam, F&& each) const {
    // The same walk as props(), but over children of any type and without the deleted ones.
    if (!valid(fam)) return;
    for (INTEGER16 c = tm_object_at(f, fam, status)->child1; valid(c);
         c = tm_object_at(f, c, status)->following)
      if (!deleted(c)) each(c);
  }
  tm_file_index_t f;
  INTEGER16 n;
};

// Shows the command as it was given and then the reason. It returns nothing, so a command can
// refuse and leave in one statement.
void refuse(const std::string& head, const std::string& msg) {
  fu_show(head);
  fu_show(msg);
}

}  // namespace

void fu_change_prop_switches_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# CHAnge PROperty SWItches ", n, kw, 3);
  // The count includes the three command words, so exactly one parameter is left, kw[3].
  if (n != 4) return refuse(head, fu_nb_par_invalid);
  // The first letter decides, in either case: "v", "Visible" and "VIS" all mean visible. An empty
  // word becomes a blank and is refused below.
  const char c = kw[3].len > 0 ? tm_upper_case(kw[3].char_[0]) : ' ';
  if (c != 'V' && c != 'N')
    return refuse(head, "# !! Error : switches invalid : \"" + fu_text(kw[3]) + "  ");
  const bool visible = c == 'V';
  // The command works on the edit slot whichever page is current.
  if (!fu_slot_ok(tm_vext.file_id_edit))
    return refuse(head, "# !! Error :  No sheet available in window ? ");
  const Sheet s(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
  // One undo step covers all properties changed by this command. It is opened after the checks, so
  // a command refused for its parameters leaves no step behind.
  tm_undo_define_new_step();
  bool any = false;
  auto change = [&](INTEGER16 pr) {
    if (!s.selected(pr) || s.deleted(pr)) return;
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(s.f, pr, status));
    // The object is logged before it is changed, so the old state is the one recorded.
    tm_undo_put_object(s.f, pr, tm_undo_prop_switches);
    tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
    // The current undo record may be missing or belong to another object. Filling it without this
    // test would put the switches of this property into a foreign record.
    const bool logged = e != nullptr && e->object_id == pr;
    if (logged) {
      e->UU.U1.set_unvisible = true;
      e->UU.U1.old_fixed = p->fixed;
      e->UU.U1.old_visible = p->visible;
    }
    // Visibility is held twice, in the property's own field and as a status bit of opposite sense:
    // N gives visible = false and unvisible = true. Both must change together, because
    // fu_show_link_cmd tests the status bit.
    p->visible = visible;
    tm_set_object_unvisible(s.f, pr, !visible, status);
    if (logged) {
      // Read back after both changes, so that the record holds the pair of old and new values.
      e->UU.U1.new_fixed = p->fixed;
      e->UU.U1.new_visible = p->visible;
    }
    any = true;
  };
  INTEGER16 fam = 0, id = 0;
  // Properties owned by symbols are changed in smash mode only. A symbol may serve several
  // instances, so such a change reaches beyond a single instance.
  if (fu_pext.smash_done) {
    for (kv_inq_first_symbol_id(s.f, &fam, &id, status); s.valid(id);
         kv_inq_next_symbol_id(s.f, &id, status)) {
      if (s.deleted(id)) continue;
      const INTEGER16 body = s.symbol_body(id);
      // A body keeps its properties in a separate family found by graphics_of(), whereas a pin is
      // itself the parent of its properties and is passed directly below.
      if (s.valid(body) && !s.deleted(body)) s.props(s.graphics_of(body).second, change);
      INTEGER16 pin = 0, init = 0;
      for (kv_inq_symbol_first_pin_id(s.f, id, &pin, &init, status); s.valid(pin);
           kv_inq_symbol_next_pin_id(s.f, &pin, &init, status))
        if (!s.deleted(pin)) s.props(pin, change);
    }
  }
  for (kv_inq_first_inst_id(s.f, &fam, &id, status); s.valid(id);
       kv_inq_next_inst_id(s.f, &id, status)) {
    if (s.deleted(id)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    // An instance has its own property families: bpf holds those of the body directly, while
    // pinfam holds one family per pin, hence the extra level for the pins.
    kv_inq_inst_child_id(s.f, id, &bpf, &pinfam, status);
    if (s.valid(bpf) && !s.deleted(bpf)) s.props(bpf, change);
    s.live_children(pinfam, [&](INTEGER16 ppf) { s.props(ppf, change); });
  }
  for (kv_inq_first_net_id(s.f, &fam, &id, status); s.valid(id);
       kv_inq_next_net_id(s.f, &id, status))
    if (!s.deleted(id)) s.props(s.graphics_of(id).second, change);
  for (kv_inq_first_frame_id(s.f, &fam, &id, status); s.valid(id);
       kv_inq_next_frame_id(s.f, &id, status))
    if (!s.deleted(id)) s.props(s.graphics_of(id).second, change);
  // With nothing changed the page is not redrawn.
  if (!any) return refuse(head, nothing);
  fu_show(std::string(" CHAnge PROperty SWItches ") + (visible ? " Visible " : " Novisible "));
  fu_update_current_page();
}

void fu_show_link_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SHOw LINk ", n, kw, 2);
  // Two words use the current page; a third, judged by its first letter, names Edit or Context
  // whatever page is current.
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  INTEGER32 slot = 0;
  if (n == 3) {
    const char c = kw[2].len > 0 ? tm_upper_case(kw[2].char_[0]) : ' ';
    if (c != 'E' && c != 'C')
      return refuse(head, "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    slot = c == 'E' ? tm_vext.file_id_edit : tm_vext.file_id_context;
  } else {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1)
      return refuse("# SHOw LINk ", "# !! Error : Viewport Invalid ? ");
    slot = tm_vext.numpage == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
  }
  if (!fu_slot_ok(slot))
    return refuse("# SHOw LINk ", "# !! Error :  No sheet available in window ? ");
  const Sheet s(static_cast<tm_file_index_t>(slot));
  bool any = false;
  // The links go into the current page's image with its mapping; nothing is
  // drawn before the page has been fitted once.
  const int page = tm_vext.numpage;
  // Drawing also needs a page numbered 0 or 1, as with a third word the command can arrive here
  // from another page.
  const bool can_draw =
      fu_front_can_draw() && (page == 0 || page == 1) && fu_front_page_fitted(page);
  // A property counts as found even when nothing can be drawn, so the final message depends on the
  // selection and not on the state of the window. The instance is 0 for objects that do not come
  // through one.
  auto link = [&](INTEGER16 owner, INTEGER16 prop, INTEGER16 inst) {
    any = true;
    if (can_draw) fu_front_link(s.f, owner, prop, inst);
  };
  auto qualifies = [&](INTEGER16 pr) {
    return !s.deleted(pr) && !s.invisible(pr) && s.selected(pr);
  };
  // Owner and family are the same id for pins and instance families, but differ for bodies, nets
  // and frames, whose properties lie in a family of their own.
  auto link_family = [&](INTEGER16 owner, INTEGER16 fam, INTEGER16 inst) {
    s.props(fam, [&](INTEGER16 pr) {
      if (qualifies(pr)) link(owner, pr, inst);
    });
  };
  INTEGER16 fam = 0, id = 0;
  // When the slot holds an activated symbol, the objects are components with their pins, symbols
  // and frame, and the bm_ calls walk them; otherwise the slot is walked as a sheet of instances,
  // nets and frames.
  if (slot == tm_vext.file_id_act && fu_pext.act_symb_done) {
    for (id = fu_first_comp(s.f); s.valid(id); bm_inq_next_comp_id(s.f, &id, status)) {
      if (s.deleted(id)) continue;
      INTEGER16 body = 0, pinfam = 0, symfam = 0, frame = 0;
      bm_inq_comp_child_id(s.f, id, &body, &pinfam, &symfam, &frame, status);
      if (s.valid(body) && !s.deleted(body)) link_family(body, s.graphics_of(body).second, 0);
      s.live_children(pinfam, [&](INTEGER16 pin) { link_family(pin, pin, 0); });
      s.live_children(symfam, [&](INTEGER16 symb) {
        INTEGER16 sbody = 0, spinfam = 0;
        bm_inq_symbol_child_id(s.f, symb, &sbody, &spinfam, status);
        if (s.valid(sbody) && !s.deleted(sbody)) link_family(sbody, s.graphics_of(sbody).second, 0);
        s.live_children(spinfam, [&](INTEGER16 pin) { link_family(pin, pin, 0); });
      });
      if (s.valid(frame) && !s.deleted(frame)) link_family(frame, s.graphics_of(frame).second, 0);
    }
  } else {
    for (kv_inq_first_inst_id(s.f, &fam, &id, status); s.valid(id);
         kv_inq_next_inst_id(s.f, &id, status)) {
      if (s.deleted(id)) continue;
      INTEGER16 bpf = 0, pinfam = 0;
      kv_inq_inst_child_id(s.f, id, &bpf, &pinfam, status);
      const bool bpf_live = s.valid(bpf) && !s.deleted(bpf);
      if (bpf_live) link_family(bpf, bpf, id);
      s.live_children(pinfam, [&](INTEGER16 ppf) { link_family(ppf, ppf, id); });
      const INTEGER16 symb = s.symbol_of(id);
      // The instance's own properties are already linked by now; a missing or deleted symbol skips
      // just the part taken from the symbol.
      if (!s.valid(symb) || s.deleted(symb)) continue;
      // A symbol property is linked when it or the family it is linked from
      // is selected.
      auto link_symbol = [&](INTEGER16 owner, INTEGER16 fam2) {
        const bool owner_sel = s.valid(owner) && s.selected(owner);
        s.props(fam2, [&](INTEGER16 pr) {
          if (!s.deleted(pr) && !s.invisible(pr) && (s.selected(pr) || owner_sel))
            link(owner, pr, id);
        });
      };
      const INTEGER16 body = s.symbol_body(symb);
      // The line starts from the instance's body family, not from the symbol's body, so it needs
      // that family to be live as well.
      if (bpf_live && s.valid(body) && !s.deleted(body))
        link_symbol(bpf, s.graphics_of(body).second);
      INTEGER16 pin = 0, ppf = 0;
      // Walks the symbol's pin and the instance's pin family in pairs: the properties come from
      // the pin, the owner is the family. The walk ends as soon as either id is invalid.
      for (kv_inq_inst_first_pin_id(s.f, id, &pin, &ppf, status); s.valid(pin) && s.valid(ppf);
           kv_inq_inst_next_pin_id(s.f, &pin, &ppf, status))
        if (!s.deleted(pin) && !s.deleted(ppf)) link_symbol(ppf, pin);
    }
    for (kv_inq_first_net_id(s.f, &fam, &id, status); s.valid(id);
         kv_inq_next_net_id(s.f, &id, status)) {
      if (s.deleted(id)) continue;
      const auto [graphics, propfam] = s.graphics_of(id);
      // A net has no single place to draw from, so one vertex of its segments is chosen as the
      // anchor; 0 means none found yet.
      INTEGER16 anchor = 0;
      if (s.valid(graphics) && !s.deleted(graphics)) {
        INTEGER16 seg = 0;
        for (tm_inq_first_net_segment_id(s.f, id, &seg, status); s.valid(seg) && anchor == 0;
             tm_inq_next_net_segment_id(s.f, &seg, status)) {
          if (s.deleted(seg)) continue;
          auto* sr = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(s.f, seg, status));
          const INTEGER16 v1 = sr->vertex1, v2 = sr->vertex2;
          if (!s.valid(v1) || !s.valid(v2) || s.deleted(v1) || s.deleted(v2)) continue;
          const bool is1 = tm_object_at(s.f, v1, status)->object_type == tm_type_vertex_2d;
          const bool is2 = tm_object_at(s.f, v2, status)->object_type == tm_type_vertex_2d;
          // Two vertices settle it at once with the first one. A segment between two pins offers
          // no vertex and is passed over.
          if (is1 && is2) {
            anchor = v1;
            break;
          }
          if (!is1 && !is2) continue;
          auto at = [&](INTEGER16 v, bool vertex) {
            tm_pointreal_t p{0, 0};
            if (vertex)
              tm_object_abs_origin(s.f, v, 0, &p, status);
            else
              tm_pin_abs_origin(s.f, v, &p, status);
            return p;
          };
          const tm_pointreal_t p1 = at(v1, is1), p2 = at(v2, is2);
          // A vertex lying exactly on its pin is not used. With the pin at (10,20), a vertex at
          // (10,20) is skipped, while one at (10,50) becomes the anchor and ends the loop.
          if (p1.x == p2.x && p1.y == p2.y) continue;
          anchor = is1 ? v1 : v2;
        }
      }
      // A net without an anchor has its properties left out, and they do not count as found
      // either.
      if (anchor != 0) link_family(anchor, propfam, 0);
    }
    for (kv_inq_first_frame_id(s.f, &fam, &id, status); s.valid(id);
         kv_inq_next_frame_id(s.f, &id, status))
      if (!s.deleted(id)) link_family(id, s.graphics_of(id).second, 0);
  }
  const char* page_word = slot == tm_vext.file_id_edit ? " Edit " : " Context ";
  if (!any) return refuse(std::string("# SHOw LINk  ") + page_word, nothing);
  fu_show(std::string(" SHOw LINk ") + page_word);
}
