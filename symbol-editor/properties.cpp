// Command handlers of properties: ADD PROperty, TEMplate PROperty, the five
// CHAnge PROperty forms, EDIt PROperty, SELect PROperty and STAtus PROperty.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brim6.h"
#include "tm_geometry.h"

namespace {

// The length is clamped to 0..199 before it becomes a size_t, because a negative length would
// otherwise turn into a huge one. A len of -3 gives an empty string and 250 gives the first 199
// characters; a terminating zero is not looked for.
std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(std::max(0, std::min(r.len, 199))));
}

// `bit` is a mask, not a bit position: it is ANDed with the status word, so a mask of several bits
// answers true when one of them is set. The id must belong to an existing object, as the pointer
// is used without a test.
bool status_bit(tm_file_index_t f, INTEGER16 id, INTEGER16 bit) {
  return (bm_obj(f, id)->status & bit) != 0;
}

// Records a property's value change for undo and makes it.
void set_value(tm_file_index_t f, INTEGER16 id, const tm_string_record_t& value) {
  tm_object_property_rec_t* p = bm_prop(f, id);
  tm_string_record_t old;
  // The old text has to be taken out before tm_copy_value overwrites it, since the undo log is
  // given both texts. The object entry is logged first and the two texts directly behind it, all
  // before the property is touched.
  kv_value_text(&p->nvalue, &old);
  tm_undo_put_object(f, id, tm_undo_prop_value);
  tm_undo_put_texts(&old, &value);
  tm_copy_value(&value, &p->nvalue);
  // The extent of the drawn text depends on the value, so the bounds are computed again at once.
  // Only the property's own bounds are handled here; the component's are left to the caller, which
  // does them once after its last change.
  tm_property_compute_newbounds(&p->gene, p, &bm_status);
}

// Records an object for undo under `operation`; answers the entry that took
// it, or null when none did (its old and new values are the caller's).
tm_undo_objet_rec_t* log_entry(tm_file_index_t f, INTEGER16 id, INTEGER16 operation) {
  tm_undo_put_object(f, id, operation);
  // The logging call hands nothing back, so success is read from the log's current entry: it
  // counts as taken when it carries this object's id. Callers must test for null before they fill
  // in the entry's old and new values.
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  return e != nullptr && e->object_id == id ? e : nullptr;
}

// Moves an object to `origin`, given in the same terms as the stored origin and not as an absolute
// page point. The old origin is logged before it is overwritten, and the move is made even when
// the log took no entry. Component bounds are the caller's task.
void set_origin(tm_file_index_t f, INTEGER16 id, tm_pointreal_t origin) {
  tm_object_gene_rec_t* g = bm_obj(f, id);
  if (tm_undo_objet_rec_t* e = log_entry(f, id, tm_undo_moved)) {
    e->UU.U1.old_point = g->origin;
    e->UU.U1.new_point = origin;
  }
  g->origin = origin;
}

}  // namespace

// The owners of properties, in the walk of every property command.
enum bm_prop_owner : int {
  // The walk passes these on as a plain int, and the kind decides how the owner id must be read.
  // For a body it is the id of the component or symbol, not of the body object or of the property
  // family that holds the property.
  bm_owner_comp_body = 0,
  bm_owner_comp_pin = 1,
  bm_owner_symb_body = 2,
  bm_owner_symb_pin = 3,
  bm_owner_frame = 4,
};

// Walks the live properties of a file: for each live component, its body's,
// its live pins', each live instantiated symbol's body's and pins', and its
// live frame's. fn(prop, owner kind, owner id, component); after each
// component end_comp(component, frame_deleted).
template <typename F, typename E>
void bm_walk_properties(tm_file_index_t f, F fn, E end_comp) {
  // The order is fixed: component body, component pins, then for each symbol its body before its
  // pins, and the frame last. SELect PROperty relies on a symbol's body coming before its pins.
  // The walk has no early exit, so callers that want to stop must ignore the remaining calls
  // themselves.
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    auto props = [&](INTEGER16 holder, int kind, INTEGER16 owner) {
      // A holder that is not live hides all its properties, whatever their own status. For a body
      // or frame the holder is the property family; a pin holds its properties directly, so there
      // the holder and the owner are the same object.
      if (!bm_live(f, holder)) return;
      bm_for_children(f, holder, [&](INTEGER16 pr) {
        // Callbacks receive live objects of property type, so the handlers can use bm_prop on the
        // id without testing it again. Selection, visibility and the fixed state are not filtered
        // here.
        if (bm_live(f, pr) && bm_is_property(f, pr)) fn(pr, kind, owner, comp);
      });
    };
    props(c.body_propfam, bm_owner_comp_body, comp);
    bm_for_live_pins(f, comp, false, [&](INTEGER16 p) { props(p, bm_owner_comp_pin, p); });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      props(sp.body_propfam, bm_owner_symb_body, s);
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) { props(p, bm_owner_symb_pin, p); });
    });
    if (bm_live(f, c.frame)) props(c.frame_propfam, bm_owner_frame, c.frame);
    // The flag is true when the component has a frame id that is in range but whose object is no
    // longer live. A component without a valid frame id gives false, so "no frame" and "deleted
    // frame" stay apart.
    end_comp(comp, bm_in_range(f, c.frame) && !bm_live(f, c.frame));
  });
}

// ---------------------------------------------------------------------------
// ADD PROperty and TEMplate PROperty.

namespace {

bool name_in(const tm_string_record_t& name, std::initializer_list<const char*> list) {
  for (const char* n : list)
    if (tm_const_iden_string(n, &name)) return true;
  return false;
}

// The checker also delivers two numbers, which are dropped because only the verdict matters here.
// `ok` starts as false, so a value counts as a bus name only when the checker says so.
bool bus_ok(const tm_string_record_t& value) {
  INTEGER16 a = 0, b = 0;
  bool ok = false;
  tm_check_bus_property(&value, &a, &b, &ok);
  return ok;
}

}  // namespace

// Applies one name and value to every selected owner of the kind set in owner_prop. Words, name,
// text lengths and point are checked first, then the edit component and the bus syntax, and only
// after that is a property touched. An owner that already has the name gets its property
// rewritten; the others get a new one.
void bm_add_property_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# ADD PROperty ";
  // The count includes the two command words: 4 means name and value, 6 means name, value, x and
  // y. Five would leave x without y and is refused.
  if (n != 4 && n != 6) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  const tm_string_record_t& name = kw[2];
  const tm_string_record_t& value = kw[3];
  // An owner kind other than 1, 2 or 3 falls back to 1, the body. The correction is written to the
  // shared settings, so later commands see it too.
  if (bm_pext.owner_prop != 1 && bm_pext.owner_prop != 2 && bm_pext.owner_prop != 3)
    bm_pext.owner_prop = 1;
  const int owner = bm_pext.owner_prop;
  bool refused = false;
  // These are lists of forbidden names, so a name found in none of them is accepted for each
  // owner. PIN is refused on a body or frame but allowed on a pin; FRAME is refused on a body or
  // pin but allowed on a frame.
  if (owner == 1)
    refused =
        name_in(name, {"PIN", "NET", "DRIVE", "INIT", "PINTYPE", "RISE", "FRAME", "FREXP", "FALL"});
  else if (owner == 2)
    refused = name_in(name, {"INST", "GLOBAL", "MODEL", "FRAME", "FREXP"});
  else
    refused = name_in(name, {"PIN", "NET", "DRIVE", "INIT", "PINTYPE", "RISE", "FALL", "INST",
                             "GLOBAL", "MODEL"});
  if (refused) {
    bm_line(head).words_from(n, kw, 3).show();
    bm_line(owner == 1   ? "# !! Error : Invalid OWner (Body) For "
            : owner == 2 ? "# !! Error : Invalid OWner (Pin) For "
                         : "# !! Error : Invalid OWner (Frame) For ")
        .add(name)
        .show();
    return;
  }
  if (!bm_prop_texts_fit(head, n, kw, 3, &name, &value)) return;
  // A copy of the current position serves as the default and is overwritten when x and y are
  // given. A refusal below therefore leaves obj_pos as it was.
  tm_pointreal_t p = tm_vext.obj_pos;
  if (n == 6) {
    bool ex = false, ey = false;
    tm_string_to_real(&kw[4], &p.x, &ex);
    // The flag from tm_string_to_real reports failure, not success: true means that the word could
    // not be read as a number.
    if (ex) {
      bm_line(head).words_from(n, kw, 3).show();
      bm_line("# !! Error : X invalid : \"").add(kw[4]).add("\" ").show();
      return;
    }
    tm_string_to_real(&kw[5], &p.y, &ey);
    if (ey) {
      bm_line(head).words_from(n, kw, 3).show();
      bm_line("# !! Error : Y invalid ").add(kw[5]).add("\" ").show();
      return;
    }
  }
  const tm_file_index_t f = bm_edit_file();
  if (!bm_point_inpage(f, p)) {
    bm_line(head).word(name).word(value).point(p).show();
    bm_show("# !! Error : point invalid ( out of page ) ");
    return;
  }
  bm_new_undo_step();
  // The page test above uses the absolute point, but the distance from the base point is what gets
  // stored. With the base point at (1000, 500) and the point at (1200, 450) the offset is (200,
  // -50), and each selected owner receives its property at that same offset.
  const tm_pointreal_t offset{p.x - tm_vext.base_point.x, p.y - tm_vext.base_point.y};
  // The test is made in two stages so that the message can tell a missing edit component from a
  // deleted one. Both must pass before edit_comp_id is used to look up the component's parts.
  if (!bm_edit_comp_valid(false))
    return bm_refuse(head, n, kw, 3, "# !! Error : No Edit Component Available ? ");
  if (!bm_edit_comp_valid(true))
    return bm_refuse(head, n, kw, 3, "# !! Error : Edit Component Deleted ? ");
  const INTEGER16 comp = tm_vext.edit_comp_id;
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  // The colour is 4 for bodies and frames, 1 for pin properties and 5 for a pin's NET. It is used
  // only when a property is created; an existing property that is rewritten keeps its colour.
  int8_t colour = 4;
  if (owner == 2) {
    colour = 1;
    const bool is_net = tm_const_iden_string("NET", &name);
    if (is_net) colour = 5;
    // A pin's NET or PIN value must have bus syntax. Since one value goes to all the selected
    // pins, it is checked once here, before the first of them changes, and a bad value leaves
    // every pin as it was.
    if ((is_net || tm_const_iden_string("PIN", &name)) && !bus_ok(value)) {
      bm_line(head).words_from(n, kw, 3).show();
      bm_line(is_net ? "# !! Error : Invalid NET Bus Name : \""
                     : "# !! Error : Invalid PIN Bus Name : \"")
          .add(value)
          .add("\" ")
          .show();
      bm_show("# !!  Should be :ex: \"NAME[12:24]\" or \"NAME[12]\"");
      return;
    }
  }
  bool changed = false;
  // A body or frame counts as selected when at least one live object among its graphics is
  // selected. The status of the body or frame object itself is not consulted.
  auto graphics_selected = [&](INTEGER16 gr) {
    bool any = false;
    bm_for_children(f, gr, [&](INTEGER16 g) {
      if (!any && bm_live(f, g) && bm_selected(f, g)) any = true;
    });
    return any;
  };
  // One owner: holder is its property family (the pin itself for a pin).
  auto apply = [&](INTEGER16 holder, bool of_symbol) {
    if (!bm_in_range(f, holder)) return;
    INTEGER16 id = 0;
    bool found = false;
    // The name is looked up first so that a holder does not end up with two properties of one
    // name: a hit is moved and given the new value, a miss leads to creation.
    tm_find_property_name(f, holder, &name, &id, &found);
    if (found) {
      // The fixed switch protects a property only on an instantiated symbol. On the edited
      // component's own body, pins and frame a fixed property is still moved and rewritten.
      if (!of_symbol || !bm_prop(f, id)->fixed) {
        set_origin(f, id, offset);
        set_value(f, id, value);
        changed = true;
      }
    } else {
      INTEGER16 type = 0, cid = 0;
      // The holder is opened first so that the new property is created beneath it, and the closes
      // run in reverse order, property before holder. Swapping them would break the nesting of
      // open objects.
      tm_object_open(f, holder, &type, &bm_status);
      tm_object_create(f, tm_type_property_2d, offset, &id, &bm_status);
      tm_boundsreal_t box;
      tm_property_2dreal(&name, &value, false, true, 0, bm_pext.cur_prop_height, colour, offset,
                         &cid, &box, &bm_status);
      tm_object_close(f, id, &bm_status);
      tm_object_close(f, holder, &bm_status);
      changed = true;
    }
    // The id is valid on both paths, found or created. The property ends up selected, so a CHAnge
    // PROperty command that follows can take it straight away.
    tm_set_object_selected(f, id, true, &bm_status);
  };
  if (owner == 1) {
    if (graphics_selected(c.body_graphics)) apply(c.body_propfam, false);
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      if (graphics_selected(sp.body_graphics)) apply(sp.body_propfam, true);
    });
  } else if (owner == 3) {
    if (bm_live(f, c.frame) && graphics_selected(c.frame_graphics)) apply(c.frame_propfam, false);
  } else {
    // The selected pins are gathered before the first is changed, because apply creates objects
    // beneath a pin and alters selection while the pin walks would still be running. The flag kept
    // with each pin says whether it belongs to a symbol, which decides if fixed properties are
    // spared.
    std::vector<std::pair<INTEGER16, bool>> pins;
    bm_for_live_pins(f, comp, false, [&](INTEGER16 pin) {
      if (bm_selected(f, pin)) pins.push_back({pin, false});
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      bm_for_live_pins(f, s, true, [&](INTEGER16 pin) {
        if (bm_selected(f, pin)) pins.push_back({pin, true});
      });
    });
    for (const auto& [pin, of_symbol] : pins) apply(pin, of_symbol);
  }
  // Nothing selected is not the only way to get here: the same refusal appears when each match was
  // a fixed property of an instantiated symbol, since those do not set `changed`.
  if (!changed) return bm_refuse(head, n, kw, 3, "# !! Nothing Selected for ADD PROperty ? ");
  bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  bm_line(" ADD PROperty ").word(name).word(value).point(p).show();
  bm_repaint_current();
}

void bm_template_prop_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3) return bm_refuse("# TEMplate PROperty ", n, kw, 3, bm_nb_par_invalid);
  INTEGER32 h = 0;
  bool err = false;
  tm_string_to_real(&kw[2], &h, &err);
  // Zero is accepted and a negative height is refused. The value becomes the height of properties
  // created later by ADD PROperty; existing ones keep theirs and need CHAnge PROperty HEIght.
  if (err || h < 0) {
    bm_line("# TEMplate PROperty ").word(kw[2]).show();
    bm_show("# !! error :  property height  invalid ? ");
    return;
  }
  bm_new_undo_step();
  bm_pext.cur_prop_height = h;
  bm_line(" TEMplate PROperty  ").real(h).show();
}

// ---------------------------------------------------------------------------
// CHAnge PROperty and EDIt PROperty.

namespace {

// The test reads the status bit, which is separate from the `visible` field that CHAnge PROperty
// SWItches writes. A property switched to novisible can therefore still be taken here as long as
// this bit is clear.
bool taken_plain(tm_file_index_t f, INTEGER16 pr) {
  return bm_selected(f, pr) && !status_bit(f, pr, tm_status_unvisible);
}

// Redraw of HEIght: the EDIT page, and CONTEXT when it shows the edit file.
void redraw_edit_pages() {
  const INTEGER32 page = tm_vext.numpage;
  if (page == 0) bm_update_darea_edit();
  if (page == 1 && tm_vext.file_id_context == tm_vext.file_id_edit) bm_update_darea_context();
}

// A new value for a pin's "pin" or "net" property must be a bus name.
bool bus_value_ok(tm_file_index_t f, INTEGER16 pr, int kind, const tm_string_record_t& value,
                  const char* head, INTEGER16 n, bm_array_keyword_t kw, int first) {
  // Other owners and other names pass without their value being parsed, so a body property called
  // "net" may hold any text. When the answer is false the refusal has already been written, and
  // the caller just skips the property.
  if (kind != bm_owner_comp_pin && kind != bm_owner_symb_pin) return true;
  const tm_object_property_rec_t* p = bm_prop(f, pr);
  const bool is_pin = tm_const_iden_name("pin", &p->name);
  const bool is_net = tm_const_iden_name("net", &p->name);
  if (!is_pin && !is_net) return true;
  if (bus_ok(value)) return true;
  bm_refuse(head, n, kw, first, "");
  // The reason replaces the empty line written above.
  bm_line(is_pin ? "# !! error : invalid pin bus name : \""
                 : "# !! error : invalid net bus name : \"")
      .add(value)
      .add("\" ")
      .show();
  bm_show("# !!  should be :ex: \"name[12:24]\" or \"name[12]\"");
  return false;
}

// Changes each selected plain property of the edited file: `change(p, e)`
// makes the change and fills the undo entry `e` (null when none took it)
// logged under `operation`; the property's bounds and then its component's
// are computed again. Answers whether any property changed.
template <typename C>
bool change_plain(tm_file_index_t f, INTEGER16 operation, C change) {
  bool any = false;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int, INTEGER16, INTEGER16) {
        if (!taken_plain(f, pr)) return;
        tm_object_property_rec_t* p = bm_prop(f, pr);
        // The entry is logged as the argument is evaluated, before `change` runs, so the property
        // still holds its old value at that moment. `change` must copy that value into the entry
        // before it writes the new one.
        change(p, log_entry(f, pr, operation));
        // Height and rotation both alter the drawn extent. The property's bounds are renewed here,
        // before the end-of-component callback computes the component's bounds, which would
        // otherwise be based on outdated extents.
        tm_property_compute_newbounds(&p->gene, p, &bm_status);
        any = true;
      },
      [&](INTEGER16 comp, bool) { bm_compute_set_new_comp_bounds(f, comp, &bm_status); });
  return any;
}

}  // namespace

void bm_change_prop_height_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty HEIght ";
  if (n != 4) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  INTEGER32 h = 0;
  bool err = false;
  tm_string_to_real(&kw[3], &h, &err);
  // The height is read before the undo step is opened, so an unreadable word changes neither the
  // properties nor the log.
  if (err) {
    bm_line(head).words_from(n, kw, 4).show();
    bm_line("# !! Error : new height invalid : \"").add(kw[3]).add("\" ").show();
    return;
  }
  bm_new_undo_step();
  const tm_file_index_t f = bm_edit_file();
  const bool any = change_plain(f, tm_undo_prop_height,
                                [&](tm_object_property_rec_t* p, tm_undo_objet_rec_t* e) {
                                  // The old height comes from the property, which is still
                                  // unchanged here; assigning p->height first would log the new
                                  // height twice. Without an entry the change is made all the
                                  // same.
                                  if (e != nullptr) {
                                    e->UU.U3.old_dim = p->height;
                                    e->UU.U3.new_dim = h;
                                  }
                                  p->height = h;
                                });
  if (!any) return bm_refuse(head, n, kw, 4, "# !! Nothing Selected for CHAnge PROperty HEIght ? ");
  bm_line(" CHAnge PROperty HEIght ").word(kw[3]).show();
  redraw_edit_pages();
}

void bm_change_prop_orientation_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty ORIentation ";
  if (n != 4) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  const std::string w = text_of(kw[3]);
  // The angle is stored in quarter turns: 0 gives 0, 90 gives 1 and -90 gives 3, the same as 270
  // degrees. The word is compared as text, so 180, 270 or "+90" yields -1 and is refused.
  const int rot = w == "0" ? 0 : w == "90" ? 1 : w == "-90" ? 3 : -1;
  if (rot < 0) {
    bm_line(head).words_from(n, kw, 4).show();
    bm_line("# !! Error : new orientation invalid : \"").add(kw[3]).add("\" ").show();
    return;
  }
  bm_new_undo_step();
  const tm_file_index_t f = bm_edit_file();
  const bool any = change_plain(f, tm_undo_prop_rotate,
                                [&](tm_object_property_rec_t* p, tm_undo_objet_rec_t* e) {
                                  if (e != nullptr) {
                                    e->UU.U1.old_rotate = p->rotate;
                                    e->UU.U1.new_rotate = static_cast<INTEGER16>(rot);
                                  }
                                  p->rotate = static_cast<int8_t>(rot);
                                });
  if (!any) {
    bm_show(head);
    bm_show("# !! Nothing Selected for CHAnge PROperty ORIentation ? ");
    return;
  }
  bm_line(" CHAnge PROperty ORIentation ").word(kw[3]).show();
  bm_repaint_current();
}

void bm_change_prop_position_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty POSition ";
  // Three words move to the current position; five also carry x and y. An unreadable coordinate
  // and a point outside the page end in the same refusal.
  if (n != 3 && n != 5) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  const tm_file_index_t f = bm_edit_file();
  tm_pointreal_t p = tm_vext.obj_pos;
  bool readable = true;
  if (n == 5) readable = bm_read_point(kw[3], kw[4], &p);
  if (!readable || !bm_point_inpage(f, p)) {
    bm_line(head).point(p).show();
    bm_show(n == 3 ? "# !! Error : Invalid point (outside of page ...)  ? "
                   : "# !! Error : Invalid point (outside of page ...) ? ");
    return;
  }
  const tm_pointreal_t page = bm_page_dim(f);
  bm_new_undo_step();
  // The selection moves as a group by the distance from the base point to the target. With the
  // base point at (100, 100) and the target at (150, 80) each property shifts by (50, -20), apart
  // from its own snap correction.
  const tm_pointreal_t d{p.x - tm_vext.base_point.x, p.y - tm_vext.base_point.y};
  // Every move is judged before any is made, so that a refusal leaves no
  // property half way.
  struct move {
    INTEGER16 id;
    // The shift is the difference between two absolute points, so it can be added to the stored
    // origin without knowing what that origin is relative to.
    tm_pointreal_t shift;
  };
  std::vector<move> moves;
  INTEGER16 outside = 0;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int, INTEGER16, INTEGER16) {
        // The id of the first property that would leave the page doubles as a stop flag, with 0
        // meaning none. The walk still visits the rest, but they are skipped.
        if (outside != 0 || !taken_plain(f, pr)) return;
        const tm_pointreal_t a = bm_abs_origin(f, pr);
        // Each property is snapped before it is shifted, so the correction becomes part of the
        // move. If the absolute x is 1003 and snaps to 1000, and d.x is 50, the new x is 1050 and
        // the recorded shift is 47.
        const tm_pointreal_t s = bm_snap(a);
        const tm_pointreal_t nw{s.x + d.x, s.y + d.y};
        if (tm_object_out_page(f, pr, nw, page)) {
          outside = pr;
          return;
        }
        moves.push_back({pr, {nw.x - a.x, nw.y - a.y}});
      },
      [](INTEGER16, bool) {});
  if (outside == 0 && moves.empty()) {
    bm_show(head);
    bm_show("# !! Nothing Selected for CHAnge PROperty POSition ? ");
    return;
  }
  if (outside != 0) {
    // A refused move names the property that would leave the page, with its value. The moves
    // collected before it was met are dropped without being carried out.
    const tm_object_property_rec_t* pr = bm_prop(f, outside);
    bm_line(head).point(p).show();
    tm_string_record_t v;
    kv_value_text(&pr->nvalue, &v);
    bm_line("# !! Error : Property Move outside of page : ?  \"")
        .add(std::string(pr->name.char_, static_cast<size_t>(pr->name.len)).c_str())
        .add("\"  \"")
        .add(v)
        .add("\" ")
        .show();
  } else {
    for (const move& m : moves) {
      const tm_pointreal_t o = bm_obj(f, m.id)->origin;
      set_origin(f, m.id, {o.x + m.shift.x, o.y + m.shift.y});
    }
    // Bounds are computed after all the moves, and for each live component, since the list of
    // moves does not say which component a property belongs to.
    bm_for_live_comps(f,
                      [&](INTEGER16 comp) { bm_compute_set_new_comp_bounds(f, comp, &bm_status); });
    bm_line(" CHAnge PROperty POSition ").point(p).show();
  }
  // Both an accepted move and one refused at the page edge arrive here, so the base point goes to
  // the snapped target in either case. With nothing selected the handler has already returned and
  // the base point stays.
  tm_vext.base_point = bm_snap(p);
  bm_repaint_current();
}

void bm_change_prop_switches_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty SWItches ";
  if (n != 5) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  // Only the first letter counts, in either case: F or N for the fixed switch, V or N for the
  // visible one. An empty word becomes a blank, which matches none of them and is refused.
  const char a = kw[3].len > 0 ? tm_upper_case(kw[3].char_[0]) : ' ';
  const char b = kw[4].len > 0 ? tm_upper_case(kw[4].char_[0]) : ' ';
  if ((a != 'F' && a != 'N') || (b != 'V' && b != 'N')) {
    bm_line(head).words_from(n, kw, 4).show();
    bm_line("# !! error : switches invalid : \"").word(kw[3]).word(kw[4]).show();
    return;
  }
  const bool fixed = a == 'F', visible = b == 'V';
  bm_new_undo_step();
  const tm_file_index_t f = bm_edit_file();
  bool any = false;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int, INTEGER16, INTEGER16) {
        // Selection alone decides here. Unlike the other CHAnge PROperty forms, this one also
        // takes a selected property whose unvisible status bit is set.
        if (!bm_selected(f, pr)) return;
        tm_object_property_rec_t* p = bm_prop(f, pr);
        if (tm_undo_objet_rec_t* e = log_entry(f, pr, tm_undo_prop_switches)) {
          e->UU.U1.old_fixed = p->fixed;
          e->UU.U1.new_fixed = fixed;
          e->UU.U1.old_visible = p->visible;
          e->UU.U1.new_visible = visible;
          e->UU.U1.set_unvisible = false;
        }
        p->fixed = fixed;
        p->visible = visible;
        any = true;
      },
      [](INTEGER16, bool) {});
  if (!any)
    return bm_refuse(head, n, kw, 4, "# !! nothing selected for CHAnge PROperty SWItches ? ");
  bm_line(" CHAnge PROperty SWItches ")
      .add(fixed ? " Fixed " : " Nofixed ")
      .add(visible ? " Visible " : " Novisible ")
      .show();
}

void bm_change_prop_value_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge PROperty VALue ";
  if (n != 4 && n != 5) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  // The value is the last word in both forms. With five words, kw[3] is a property name that
  // narrows the change to selected properties of that name; with four, every selected property
  // qualifies.
  const tm_string_record_t& value = kw[n - 1];
  if (!bm_prop_texts_fit(head, n, kw, 4, n == 5 ? &kw[3] : nullptr, &value)) return;
  bm_new_undo_step();
  const tm_file_index_t f = bm_edit_file();
  bool any = false;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int kind, INTEGER16, INTEGER16) {
        if (!taken_plain(f, pr)) return;
        // On instantiated symbols a property with the fixed status bit is skipped without a
        // message. Properties of the component itself and of its frame are changed whether fixed
        // or not.
        if ((kind == bm_owner_symb_body || kind == bm_owner_symb_pin) &&
            status_bit(f, pr, tm_status_fixed))
          return;
        if (n == 5 && !tm_name_iden_string(&bm_prop(f, pr)->name, &kw[3])) return;
        // The bus syntax is judged for each property, so a bad value is reported and skipped for a
        // pin's "pin" or "net" while other selected properties in the same walk still receive it.
        if (!bus_value_ok(f, pr, kind, value, head, n, kw, 4)) return;
        set_value(f, pr, value);
        any = true;
      },
      [&](INTEGER16 comp, bool) { bm_compute_set_new_comp_bounds(f, comp, &bm_status); });
  if (!any) return bm_refuse(head, n, kw, 4, "# !! nothing selected for CHAnge PROperty VALue ? ");
  bm_line l(" CHAnge PROperty VALue ");
  if (n == 5) l.word(kw[3]);
  l.word(value).show();
  bm_repaint_current();
}

void bm_edit_property_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# EDIt PROperty ";
  if (n != 2 && n != 3 && n != 5) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  // Without a value nothing is edited: the beginning of the command is put in the command line and
  // displayed, ready to be completed. No undo step is opened and the selection stays.
  if (n == 2) {
    bm_line l(" EDIt PROperty ");
    tm_iext.str_cmd = l.r;
    tm_display_cmd(&l.r);
    return;
  }
  const tm_string_record_t& value = kw[2];
  if (!bm_prop_texts_fit(head, n, kw, 3, nullptr, &value)) return;
  tm_pointreal_t p = tm_vext.obj_pos;
  if (n == 5 && !bm_read_point(kw[3], kw[4], &p))
    return bm_refuse(head, n, kw, 3, "# !! error :  parameter x or y  invalid ? ");
  const tm_file_index_t f = bm_edit_file();
  if (!bm_point_inpage(f, p))
    return bm_refuse(head, n, kw, 3, "# !! error :  point outside of page ? ");
  bm_new_undo_step();
  // The whole selection of the edit file is dropped, ids 1 to the highest, whatever kind of object
  // they are. Afterwards exactly the properties edited below are selected.
  const INTEGER16 hi = bm_id_max(f);
  for (INTEGER16 k = 1; k <= hi; ++k)
    if (bm_selected(f, k)) tm_set_object_selected(f, k, false, &bm_status);
  bool any = false;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int kind, INTEGER16, INTEGER16) {
        if (status_bit(f, pr, tm_status_unvisible)) return;
        if ((kind == bm_owner_symb_body || kind == bm_owner_symb_pin) &&
            status_bit(f, pr, tm_status_fixed))
          return;
        // Properties are picked by position, not by selection: the point must lie inside the
        // absolute bounds. Where several overlap at the point, each of them gets the new value.
        if (!tm_point_inside_obj_absbounds(f, pr, 0, &p, &bm_status)) return;
        // This case affects the echo alone: for the net of a symbol's pin the refusal line has two
        // blanks after the command name instead of one.
        const bool net_of_symbol_pin =
            kind == bm_owner_symb_pin && tm_const_iden_name("net", &bm_prop(f, pr)->name);
        if (!bus_value_ok(f, pr, kind, value, net_of_symbol_pin ? "# EDIt PROperty  " : head, n, kw,
                          3))
          return;
        set_value(f, pr, value);
        tm_set_object_selected(f, pr, true, &bm_status);
        any = true;
      },
      [&](INTEGER16 comp, bool) { bm_compute_set_new_comp_bounds(f, comp, &bm_status); });
  if (!any) return bm_refuse(head, n, kw, 3, "# !! nothing valid for EDIt PROperty ? ");
  bm_line(" EDIt PROperty  ").word(value).point(p).show();
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// SELect PROperty and STAtus PROperty.

namespace {

// A pattern ending in "*" matches every text that begins with what precedes
// it; any other pattern the same text, case ignored.
bool matches(const tm_string_record_t& pattern, const char* text, INTEGER32 len) {
  // The star has a meaning only as the last character. "PI*" compares two characters, so it
  // matches "PIN" and "pintype" but not "P"; a lone "*" compares none and matches everything. An
  // empty pattern matches only an empty text.
  if (pattern.len > 0 && pattern.char_[pattern.len - 1] == '*') {
    const INTEGER32 k = pattern.len - 1;
    if (len < k) return false;
    for (INTEGER32 i = 0; i < k; ++i)
      if (tm_upper_case(pattern.char_[i]) != tm_upper_case(text[i])) return false;
    return true;
  }
  if (len != pattern.len) return false;
  for (INTEGER32 i = 0; i < len; ++i)
    if (tm_upper_case(pattern.char_[i]) != tm_upper_case(text[i])) return false;
  return true;
}

}  // namespace

void bm_select_prop_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# SELect PROperty ";
  if (n != 4 && n != 5) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  const int page = bm_page_of_word(kw[2]);
  if (page < 0)
    return bm_refuse(head, n, kw, 3,
                     "# !! error :  3 rd parameter incorrect (should be edit/context)  ? ");
  bm_set_page(page);
  const tm_file_index_t f = bm_page_file(page);
  tm_iext.file_id_cur = f;
  bm_new_undo_step();
  bool offered = false;
  // With smash set, just the matching properties are selected. Otherwise each match also selects
  // what it belongs to: the component, the pin or the whole symbol.
  const bool smash = bm_pext.smash_done;
  // Symbols whose body already matched, and whose pins are not looked at.
  std::vector<INTEGER16> symbol_done;
  auto done = [&](INTEGER16 s) {
    return std::find(symbol_done.begin(), symbol_done.end(), s) != symbol_done.end();
  };
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int kind, INTEGER16 owner, INTEGER16 comp) {
        if (!smash && kind == bm_owner_symb_pin) {
          // A pin's father is its pin family and the family's father is the symbol, hence the two
          // steps up. Once a symbol is in the list, its remaining pin properties need no matching.
          const INTEGER16 s = bm_obj(f, bm_obj(f, owner)->father)->father;
          if (done(s)) return;
        }
        const tm_object_property_rec_t* p = bm_prop(f, pr);
        if (!matches(kw[3], p->name.char_, p->name.len)) return;
        if (n == 5 && !matches(kw[4], p->nvalue.char_, p->nvalue.len)) return;
        tm_set_object_selected(f, pr, true, &bm_status);
        const tm_pointreal_t a = bm_abs_origin(f, pr);
        // The base point goes to the match with the smallest x + y: (400, 300) with sum 700 beats
        // (100, 900) with sum 1000. The sums are formed in 64 bits because two 32-bit coordinates
        // may overflow when added.
        if (!offered || static_cast<int64_t>(a.x) + a.y <
                            static_cast<int64_t>(tm_vext.base_point.x) + tm_vext.base_point.y) {
          tm_vext.base_point = bm_snap(a);
          // The flag has two uses: it lets the first match set the base point without a
          // comparison, and after the walk it tells whether anything matched at all.
          offered = true;
        }
        if (smash) return;
        switch (kind) {
          case bm_owner_comp_body:
          case bm_owner_frame:
            bm_select_component_prim(f, comp);
            break;
          case bm_owner_comp_pin:
            // The pin's children and the pin itself are marked by separate calls, so both are
            // needed for the pin to be selected along with its properties.
            tm_set_child_selected(f, owner, &bm_status);
            tm_set_object_selected(f, owner, true, &bm_status);
            break;
          case bm_owner_symb_body:
            bm_select_symbol_prim(f, owner);
            symbol_done.push_back(owner);
            break;
          case bm_owner_symb_pin: {
            const INTEGER16 s = bm_obj(f, bm_obj(f, owner)->father)->father;
            bm_select_symbol_prim(f, s);
            symbol_done.push_back(s);
            break;
          }
          default:
            break;
        }
      },
      [](INTEGER16, bool) {});
  // Nothing matched: the refusal alone, never followed by the accepted
  // echo; the page chosen is drawn all the same.
  if (!offered)
    bm_refuse(head, n, kw, 3, "# !! nothing selected  ? ");
  else
    bm_line(" SELect PROperty ").words_from(n, kw, 3).show();
  if (page == 0)
    bm_update_darea_edit();
  else
    bm_update_darea_context();
}

void bm_status_prop_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# STAtus PROperty ";
  if (n != 2 && n != 3) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  // Without a page word the report covers the current page, which must then be edit (0) or context
  // (1). A page word makes the current page irrelevant and switches to the named one.
  if (n == 2 && tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    bm_show(head);
    bm_show("# !! error : viewport invalid ? ");
    return;
  }
  if (n == 3) {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0) {
      bm_line(head).word(kw[2]).show();
      bm_show("# !! error : invalid viewport name ( should be edit/context) ? ");
      return;
    }
    bm_set_page(page);
  }
  const tm_file_index_t f = bm_page_file(tm_vext.numpage);
  bool any = false;
  bm_walk_properties(
      f,
      [&](INTEGER16 pr, int kind, INTEGER16 owner, INTEGER16 comp) {
        if (!bm_selected(f, pr)) return;
        const tm_object_property_rec_t* p = bm_prop(f, pr);
        char prefix[64];
        // The wording for an invisible property differs by one blank between component bodies and
        // the other owners, so the text is chosen together with the prefix.
        const char* novis = "novisible  \"";
        switch (kind) {
          case bm_owner_comp_body:
            snprintf(prefix, sizeof prefix, "# c_%d  body_comp  ", comp);
            novis = "novisible   \"";
            break;
          case bm_owner_comp_pin:
            // The number printed is the owner's id, not the property's, and the letter before it
            // gives the kind: c for component, p for pin, s for symbol and f for frame.
            snprintf(prefix, sizeof prefix, "# p_%d  pin_comp  ", owner);
            break;
          case bm_owner_symb_body:
            snprintf(prefix, sizeof prefix, "# s_%d  body_symb  ", owner);
            break;
          case bm_owner_symb_pin:
            snprintf(prefix, sizeof prefix, "# p_%d  pin_symb   ", owner);
            break;
          default:
            snprintf(prefix, sizeof prefix, "# f_%d  frame  ", owner);
            break;
        }
        tm_string_record_t v;
        kv_value_text(&p->nvalue, &v);
        bm_line(prefix)
            .add(p->fixed ? "  fixed  " : "nofixed  ")
            .add(p->visible ? "  visible  \"" : novis)
            .add(std::string(p->name.char_, static_cast<size_t>(p->name.len)).c_str())
            .add("\"    \"")
            .add(v)
            .add("\" ")
            .show();
        any = true;
      },
      [](INTEGER16, bool) {});
  // Nothing selected: the refusal alone, never followed by the accepted
  // echo.
  if (!any) {
    bm_line(head).add(f == bm_edit_file() ? " edit " : " context ").show();
    bm_show("# !! nothing selected  ? ");
    return;
  }
  bm_show(tm_vext.numpage != 0 ? " STAtus PROperty  context " : " STAtus PROperty  edit ");
}
