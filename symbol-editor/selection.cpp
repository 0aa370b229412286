// The symbol editor's selection primitives: selecting, unselecting and
// deleting whole components and instantiated symbols, the pin under a point,
// and the area walk of SELect AREa and UNSelect AREa.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "brim6.h"
#include "tm_geometry.h"

// ---------------------------------------------------------------------------
// Selection primitives.

namespace {

// An id outside the file's range is passed over without a message, so callers can hand in the part
// ids of a symbol or component without checking each one.
void set_sel(tm_file_index_t f, INTEGER16 id, bool on) {
  if (bm_in_range(f, id)) tm_set_object_selected(f, id, on, &bm_status);
}

// Acts on the children of id and leaves the flag of id itself alone. A caller that wants both
// pairs this with set_sel, as the pin loops below do.
void child_sel(tm_file_index_t f, INTEGER16 id, bool on) {
  if (!bm_in_range(f, id)) return;
  if (on)
    tm_set_child_selected(f, id, &bm_status);
  else
    tm_set_child_unselected(f, id, &bm_status);
}

void child_del(tm_file_index_t f, INTEGER16 id) {
  if (bm_in_range(f, id)) tm_set_child_deleted(f, id, &bm_status);
}

void del(tm_file_index_t f, INTEGER16 id) {
  if (bm_in_range(f, id)) tm_set_object_deleted(f, id, true, &bm_status);
}

// Selecting and unselecting share this one path, so both touch the same objects. The symbol and
// its pins get their own flag and that of their children; for the three body parts just the
// children are changed.
void symbol_sel(tm_file_index_t f, INTEGER16 s, bool on) {
  const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
  set_sel(f, s, on);
  child_sel(f, s, on);
  child_sel(f, sp.body, on);
  child_sel(f, sp.body_graphics, on);
  child_sel(f, sp.body_propfam, on);
  bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
    set_sel(f, p, on);
    child_sel(f, p, on);
  });
}

// Goes down through the component's own pins and then its symbols, each handled whole by
// symbol_sel. The frame is optional: when its id is out of range, its graphics and properties are
// left out too.
void component_sel(tm_file_index_t f, INTEGER16 comp, bool on) {
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  set_sel(f, comp, on);
  child_sel(f, comp, on);
  child_sel(f, c.body, on);
  child_sel(f, c.body_graphics, on);
  child_sel(f, c.body_propfam, on);
  bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
    child_sel(f, p, on);
    set_sel(f, p, on);
  });
  bm_for_live_symbols(f, comp, [&](INTEGER16 s) { symbol_sel(f, s, on); });
  if (bm_in_range(f, c.frame)) {
    child_sel(f, c.frame_graphics, on);
    child_sel(f, c.frame_propfam, on);
    set_sel(f, c.frame, on);
  }
}

}  // namespace

void bm_select_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  symbol_sel(f, s, true);
}

void bm_unselect_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  symbol_sel(f, s, false);
}

// Part ids are read before anything is marked deleted, and the symbol goes last, so the walk over
// its live pins runs while the symbol is still live. For a pin too, the children go before the
// pin.
void bm_delete_symbol_prim(tm_file_index_t f, INTEGER16 s) {
  const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
  bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
    child_del(f, p);
    del(f, p);
  });
  child_del(f, sp.body_graphics);
  child_del(f, sp.body_propfam);
  child_del(f, sp.body);
  child_del(f, s);
  del(f, s);
}

void bm_select_component_prim(tm_file_index_t f, INTEGER16 comp) {
  component_sel(f, comp, true);
}

void bm_unselect_component_prim(tm_file_index_t f, INTEGER16 comp) {
  component_sel(f, comp, false);
}

// Same order as for a symbol: contents first, the component itself last. Nested symbols go through
// bm_delete_symbol_prim, so their pins and bodies are deleted with them.
void bm_delete_component_prim(tm_file_index_t f, INTEGER16 comp) {
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
    child_del(f, p);
    del(f, p);
  });
  bm_for_live_symbols(f, comp, [&](INTEGER16 s) { bm_delete_symbol_prim(f, s); });
  if (bm_in_range(f, c.frame)) {
    child_del(f, c.frame_graphics);
    child_del(f, c.frame_propfam);
    del(f, c.frame);
  }
  child_del(f, c.body_graphics);
  child_del(f, c.body_propfam);
  child_del(f, c.body);
  child_del(f, comp);
  del(f, comp);
}

// The match is exact on both coordinates, with no tolerance, so pt1 must be the pin's absolute
// origin. When pins coincide, the first in walk order wins: a component's own pins come before
// those of its symbols. Without a match the results stay 0 and false.
void bm_find_pin_at_pt1(tm_file_index_t f, tm_pointreal_t pt1, INTEGER16* pin_id_found,
                        bool* pin_found) {
  *pin_id_found = 0;
  *pin_found = false;
  auto test = [&](INTEGER16 p) {
    // The walk has no early end, so the pins after a match are passed over here; otherwise a later
    // pin at the same point would replace the first.
    if (*pin_found) return;
    const tm_pointreal_t o = bm_abs_origin(f, p);
    if (o.x == pt1.x && o.y == pt1.y) {
      *pin_id_found = p;
      *pin_found = true;
    }
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    if (*pin_found) return;
    bm_for_live_pins(f, comp, false, test);
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) { bm_for_live_pins(f, s, true, test); });
  });
}

// Compares two letters without regard to case and returns the table position as a digit: "pin"
// gives PI, index 3, so '4'. Words shorter than two letters or with no match give 0, which
// area_run refuses because it lies below '1'.
char bm_area_kind(const tm_string_record_t& w) {
  if (w.len < 2) return 0;
  const char a = tm_upper_case(w.char_[0]);
  const char b = tm_upper_case(w.char_[1]);
  static constexpr const char* kinds[7] = {"AL", "SY", "BO", "PI", "FR", "PR", "FI"};
  for (int i = 0; i < 7; ++i)
    if (a == kinds[i][0] && b == kinds[i][1]) return static_cast<char>('1' + i);
  return 0;
}

namespace {

// One area walk: selection (sel true) or unselection.
struct area_walk {
  tm_file_index_t f;
  // One of the digits '1' to '7' from bm_area_kind: all, symbol, body, pin, frame, property,
  // first.
  char kind;
  bool sel;
  bool taken = false;
  bool first_exit = false;  // kind FIrst has taken its unit
  // False until an origin has been offered, so the initial best of (0, 0) is not compared as if it
  // were a real origin.
  bool offered = false;
  tm_pointreal_t best{0, 0};

  // Tests against the current pick aperture, which area_run must have set before the walk starts.
  bool in_area(INTEGER16 id) {
    return bm_in_range(f, id) && tm_obj_intersect_pick_aperture(f, id, 0, &bm_status);
  }
  bool live(INTEGER16 id) { return bm_live(f, id); }
  void mark(INTEGER16 id) { set_sel(f, id, sel); }
  void children(INTEGER16 id) { child_sel(f, id, sel); }
  // A unit was taken; its origin is offered for the base point.
  bool took(INTEGER16 origin_of) {
    taken = true;
    // Unselecting leaves the base point where it was.
    if (sel && bm_in_range(f, origin_of)) {
      const tm_pointreal_t o = bm_abs_origin(f, origin_of);
      // The origin with the smallest x + y wins, and a tie keeps the earlier one. After (400, 300)
      // with sum 700, an origin (350, 320) with sum 670 takes over. The sum is made in 64 bits so
      // that two large coordinates cannot overflow.
      if (!offered || static_cast<int64_t>(o.x) + o.y < static_cast<int64_t>(best.x) + best.y) {
        // best keeps the origin before snapping, so later comparisons are between true origins
        // while the base point gets the snapped one.
        best = o;
        offered = true;
        tm_vext.base_point = bm_snap(o);
      }
    }
    if (kind == '7') {
      first_exit = true;
      return true;
    }
    return false;
  }
  // The live children of `fam` that lie in the area.
  template <typename F>
  bool each_in_area(INTEGER16 fam, F fn) {
    bool stop = false;
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (stop || !live(c) || !in_area(c)) return;
      stop = fn(c);
    });
    return stop;
  }
  // Returns 0 when no live child of the family lies in the area; callers use that both as a plain
  // test and to get the object whose origin is offered.
  INTEGER16 first_in_area(INTEGER16 fam) {
    INTEGER16 found = 0;
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (found == 0 && live(c) && in_area(c)) found = c;
    });
    return found;
  }
  // Marks the live children whether or not they lie in the area, for the case where one hit takes
  // the whole family.
  void live_children(INTEGER16 fam) {
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (live(c)) mark(c);
    });
  }

  // A pin of a component or a symbol. Returns true on the FIrst exit.
  bool pin(INTEGER16 p) {
    if (kind != '6' && in_area(p)) {
      mark(p);
      children(p);
      if (took(p)) return true;
    }
    if (bm_pext.smash_done) {
      return each_in_area(p, [&](INTEGER16 prop) {
        mark(prop);
        return took(prop);
      });
    }
    const INTEGER16 prop = first_in_area(p);
    if (prop != 0) {
      children(p);
      mark(p);
      if (took(prop)) return true;
    }
    return false;
  }

  // Returns true when the walk must end (FIrst).
  bool component(INTEGER16 comp) {
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    const bool body_kinds = kind == '1' || kind == '3' || kind == '6' || kind == '7';
    if (body_kinds) {
      if (kind != '6' && live(c.body_graphics)) {
        // Selecting tests the graphics family as one object, while unselecting asks for a live
        // child that itself lies in the area.
        if (sel ? in_area(c.body_graphics) : first_in_area(c.body_graphics) != 0) {
          if (!bm_pext.smash_done) {
            if (sel)
              bm_select_component_prim(f, comp);
            else
              bm_unselect_component_prim(f, comp);
            if (took(c.body_graphics)) return true;
            // With smash off the whole component has just been marked, pins, symbols and frame
            // included, so the later blocks would add nothing.
            return false;  // next component
          }
          if (each_in_area(c.body_graphics, [&](INTEGER16 prim) {
                mark(prim);
                return took(prim);
              }))
            return true;
        }
      }
      if (live(c.body_propfam) && (sel ? in_area(c.body_propfam) : true)) {
        if (bm_pext.smash_done) {
          if (each_in_area(c.body_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else {
          // With smash off a single property in the area stands for the whole: the live properties
          // and the live body graphics are marked, and the property that was hit offers its
          // origin.
          const INTEGER16 prop = first_in_area(c.body_propfam);
          if (prop != 0) {
            live_children(c.body_propfam);
            live_children(c.body_graphics);
            if (took(prop)) return true;
          }
        }
      }
    }
    if (kind == '1' || kind == '4' || kind == '6' || kind == '7') {
      bool stop = false;
      bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
        if (!stop) stop = pin(p);
      });
      if (stop) return true;
    }
    // Kind '2' reaches its symbols here, having passed the blocks above untouched. Kind '5' stays
    // out because symbol() has no frame to take.
    if (kind != '5') {
      bool stop = false;
      bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
        if (!stop) stop = symbol(s);
      });
      if (stop) return true;
    }
    if ((kind == '1' || kind == '5' || kind == '6' || kind == '7') && live(c.frame)) {
      bool graphics_taken = false;
      // Selecting needs both the graphics family and one of its live children in the area;
      // unselecting needs just the child. The frame's graphics are taken as a whole whether smash
      // is on or off.
      if (kind != '6' && live(c.frame_graphics) && (!sel || in_area(c.frame_graphics)) &&
          first_in_area(c.frame_graphics) != 0) {
        frame_whole(c, true);
        graphics_taken = true;
        if (took(c.frame_graphics)) return true;
      }
      if (live(c.frame_propfam) && (!sel || in_area(c.frame_propfam))) {
        if (bm_pext.smash_done) {
          if (each_in_area(c.frame_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else if (first_in_area(c.frame_propfam) != 0) {
          children(c.frame_propfam);
          mark(c.frame_propfam);
          // Skipped when the graphics hit above has already marked the frame, its graphics and its
          // properties.
          if (!graphics_taken) frame_whole(c, false);
          if (took(c.frame_graphics)) return true;
        }
      }
    }
    return false;
  }

  // With with_props false the caller has already dealt with the properties. The property family's
  // own flag is changed here just when unselecting, whereas its children are changed in both
  // directions.
  void frame_whole(const bm_comp_parts& c, bool with_props) {
    mark(c.frame);
    if (with_props) {
      children(c.frame_propfam);
      if (!sel) mark(c.frame_propfam);
    }
    children(c.frame_graphics);
    mark(c.frame_graphics);
  }

  // Kind '2' takes or leaves the symbol as a whole. The other kinds go through body, properties
  // and pins, and a true result ends the walk as in component().
  bool symbol(INTEGER16 s) {
    const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
    const bool body_kinds = kind == '1' || kind == '3' || kind == '6' || kind == '7';
    if (kind == '2') {
      // The whole symbol, when its body graphics lie in the area.
      if (live(sp.body_graphics) && first_in_area(sp.body_graphics) != 0) {
        if (sel)
          bm_select_symbol_prim(f, s);
        else
          bm_unselect_symbol_prim(f, s);
        if (took(sp.body_graphics)) return true;
      }
      return false;
    }
    bool graphics_taken = false;
    if (body_kinds) {
      if (kind != '6' && live(sp.body_graphics)) {
        if (sel && in_area(sp.body_graphics)) {
          // With smash off the whole symbol is selected, pins included, so there is nothing left
          // to look at. With smash on the body graphics and properties are taken together, and the
          // pins are still tested one by one below.
          if (!bm_pext.smash_done) {
            bm_select_symbol_prim(f, s);
            return took(sp.body_graphics);
          }
          children(sp.body_graphics);
          children(sp.body_propfam);
          graphics_taken = true;
          if (took(sp.body_graphics)) return true;
        } else if (!sel && first_in_area(sp.body_graphics) != 0) {
          children(sp.body_graphics);
          children(sp.body_propfam);
          graphics_taken = true;
          if (took(sp.body_graphics)) return true;
        }
      }
      if (live(sp.body_propfam) && (!sel || in_area(sp.body_propfam))) {
        if (bm_pext.smash_done) {
          if (each_in_area(sp.body_propfam, [&](INTEGER16 prop) {
                mark(prop);
                return took(prop);
              }))
            return true;
        } else {
          const INTEGER16 prop = first_in_area(sp.body_propfam);
          if (prop != 0) {
            children(sp.body_propfam);
            if (!graphics_taken) children(sp.body_graphics);
            if (took(prop)) return true;
          }
        }
      }
    }
    if (kind == '1' || kind == '4' || kind == '6' || kind == '7') {
      bool stop = false;
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
        if (!stop) stop = pin(p);
      });
      if (stop) return true;
    }
    return false;
  }
};

// Both corners may come in any order. For (100, 50) and (40, 90) the centre is (70, 70) and the
// half size (30, 20). Sums and differences are made in 64 bits, since those of two 32-bit
// coordinates may not fit in 32.
void area_run(bool sel, char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
              bool* ok) {
  *ok = false;
  if (ftype < '1' || ftype > '7') return;
  const tm_pointreal_t center{static_cast<INTEGER32>((static_cast<int64_t>(p1.x) + p2.x) / 2),
                              static_cast<INTEGER32>((static_cast<int64_t>(p1.y) + p2.y) / 2)};
  const tm_pointreal_t size{
      static_cast<INTEGER32>(std::abs(static_cast<int64_t>(p1.x) - p2.x) / 2),
      static_cast<INTEGER32>(std::abs(static_cast<int64_t>(p1.y) - p2.y) / 2)};
  // The aperture is shared state that in_area reads through the pick test, so centre and size must
  // both be set before the walk.
  tm_pick_set_center(center, &bm_status);
  tm_pick_set_size(size, &bm_status);
  area_walk w{f, ftype, sel};
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // bm_for_live_comps cannot be stopped from the callback, so after FIrst has its unit the
    // remaining components are passed over here.
    if (w.first_exit) return;
    w.component(comp);
  });
  *ok = w.taken;
}

}  // namespace

void bm_select_area(char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
                    bool* select_ok) {
  area_run(true, ftype, f, p1, p2, select_ok);
}

void bm_unselect_area(char ftype, tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2,
                      bool* unselect_ok) {
  area_run(false, ftype, f, p1, p2, unselect_ok);
}
