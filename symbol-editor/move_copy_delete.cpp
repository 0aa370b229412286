// Command handlers that move, copy and delete what is selected: MOVe, COPy
// and DELete; BASEpoint and ORIgin.
#include <algorithm>
#include <cstring>
#include <vector>

#include "brim6.h"
#include "tm_geometry.h"

// ---------------------------------------------------------------------------
// MOVe.

namespace {

// Adds the displacement to the absolute origin and asks whether the object would leave a page of
// the given size from there: origin (10,20) with d (5,-3) is tested at (15,17). The page is a
// parameter because COPy tests objects of one file against the page of another.
bool would_leave(tm_file_index_t f, INTEGER16 id, tm_pointreal_t d, tm_pointreal_t page) {
  const tm_pointreal_t o = bm_abs_origin(f, id);
  return tm_object_out_page(f, id, {o.x + d.x, o.y + d.y}, page);
}

// Symbols and frames count as picked for MOVe when one of their live graphics is selected; this is
// the test for it.
bool any_selected_live_child(tm_file_index_t f, INTEGER16 fam) {
  bool any = false;
  bm_for_children(f, fam, [&](INTEGER16 c) {
    if (!any && bm_live(f, c) && bm_selected(f, c)) any = true;
  });
  return any;
}

// MOVe asks this of component properties both when checking and when moving, so a hidden property
// neither blocks a move nor is moved by itself.
bool visible(tm_file_index_t f, INTEGER16 id) {
  return (bm_obj(f, id)->status & tm_status_unvisible) == 0;
}

// Shifts one object and leaves both its places in the undo entry. The origin is relative to the
// father, so adding d shifts the absolute place by the same d, and the children follow without
// being touched.
void record_move(tm_file_index_t f, INTEGER16 id, tm_pointreal_t d) {
  tm_object_gene_rec_t* g = bm_obj(f, id);
  // Called before the origin changes. The current entry is fetched afterwards and filled only if
  // it exists and belongs to this object, so that points are never written into another object's
  // entry.
  tm_undo_put_object(f, id, tm_undo_moved);
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  const tm_pointreal_t old = g->origin;
  g->origin = {old.x + d.x, old.y + d.y};
  if (e != nullptr && e->object_id == id) {
    e->UU.U1.old_point = old;
    e->UU.U1.new_point = g->origin;
  }
}

}  // namespace

// Walks the components twice. The first walk only looks for a pin clash or an object leaving the
// page, the second does the shifting. A move refused by the first walk has changed no object, so
// the tests of both walks have to be kept in step.
void bm_move_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 1, 3, "# MOVe ", kw, 2)) return;
  const tm_file_index_t f = bm_edit_file();
  tm_pointreal_t p;
  const bool readable = bm_command_point(n, kw, 1, true, false, &p);
  if (!readable || !bm_point_inpage(f, p)) {
    bm_line("# MOVe ").point(p).show();
    bm_show("# !! error : invalid point (outside of page ...)  ? ");
    return;
  }
  // The displacement runs from the base point to the given point: base (2,3) and target (7,1) give
  // d (5,-2).
  const tm_pointreal_t d{p.x - tm_vext.base_point.x, p.y - tm_vext.base_point.y};
  const tm_pointreal_t page = bm_page_dim(f);
  // A pin clashes when a pin of the file stands where it would arrive, the
  // pins taken at their places before the move (the moving pin itself
  // included, so a move of a pin by nothing is a clash).
  auto overlap = [&](INTEGER16 pin) {
    const tm_pointreal_t o = bm_abs_origin(f, pin);
    INTEGER16 other = 0;
    bool found = false;
    bm_find_pin_at_pt1(f, {o.x + d.x, o.y + d.y}, &other, &found);
    return found;
  };
  int failure = 0;  // 1 pin clash, 2 out of page
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // A return ends the callback for one component only and the walk goes on, so the nested
    // callbacks test failure as well. The first failure found is the one reported.
    if (failure) return;
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    bm_for_children(f, c.body_graphics, [&](INTEGER16 g) {
      if (!failure && bm_live(f, g) && bm_selected(f, g) && would_leave(f, g, d, page)) failure = 2;
    });
    bm_for_children(f, c.body_propfam, [&](INTEGER16 pr) {
      if (!failure && bm_live(f, pr) && bm_selected(f, pr) && visible(f, pr) &&
          would_leave(f, pr, d, page))
        failure = 2;
    });
    bm_for_live_pins(f, comp, false, [&](INTEGER16 pin) {
      if (failure) return;
      if (bm_selected(f, pin)) {
        if (overlap(pin)) {
          failure = 1;
          return;
        }
        if (would_leave(f, pin, d, page)) {
          failure = 2;
          return;
        }
      }
      bm_for_children(f, pin, [&](INTEGER16 pr) {
        if (!failure && bm_live(f, pr) && bm_selected(f, pr) && visible(f, pr) &&
            would_leave(f, pr, d, page))
          failure = 2;
      });
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (failure) return;
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      // A symbol moves as a whole or not at all: one selected graphic is enough, and then only the
      // origin of the symbol is shifted.
      if (!any_selected_live_child(f, sp.body_graphics)) return;
      if (would_leave(f, s, d, page)) {
        failure = 2;
        return;
      }
      // All live pins of the symbol are tested, selected or not, because they travel with it.
      bm_for_live_pins(f, s, true, [&](INTEGER16 pin) {
        if (!failure && overlap(pin)) failure = 1;
      });
    });
    // The frame follows the same rule as a symbol: one selected live graphic moves it whole.
    if (!failure && bm_live(f, c.frame) && any_selected_live_child(f, c.frame_graphics) &&
        would_leave(f, c.frame, d, page))
      failure = 2;
  });
  if (failure) {
    bm_line("# MOVe ").point(p).show();
    bm_show(failure == 1 ? "# !! error : already existing pin overlap ? "
                         : "# !! error : one selected object would be outside of page ? ");
    return;
  }
  // Opened only after the checks, so a move refused for a clash or for the page adds no undo step.
  bm_new_undo_step();
  bool moved_any = false;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    bool moved = false;
    auto mv = [&](INTEGER16 id) {
      record_move(f, id, d);
      moved = true;
    };
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    bm_for_children(f, c.body_graphics, [&](INTEGER16 g) {
      if (bm_live(f, g) && bm_selected(f, g)) mv(g);
    });
    bm_for_children(f, c.body_propfam, [&](INTEGER16 pr) {
      if (bm_live(f, pr) && bm_selected(f, pr) && visible(f, pr)) mv(pr);
    });
    bm_for_live_pins(f, comp, false, [&](INTEGER16 pin) {
      if (bm_selected(f, pin)) mv(pin);
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (any_selected_live_child(f, bm_parts_of_symbol(f, s).body_graphics)) mv(s);
    });
    if (bm_live(f, c.frame) && any_selected_live_child(f, c.frame_graphics)) mv(c.frame);
    if (moved) {
      // Done once per component, after all its parts have moved, and only for components where
      // something did.
      bm_compute_set_new_comp_bounds(f, comp, &bm_status);
      moved_any = true;
    }
  });
  // With nothing selected the first walk finds no failure either, so this case shows only here.
  // The base point then stays as it was.
  if (!moved_any) {
    bm_refuse("# MOVe ", n, kw, 2, "# !! nothing selected for MOVe ? ");
    return;
  }
  // The base point follows the move, so the next MOVe is measured from where this one ended.
  tm_vext.base_point = p;
  bm_line(" MOVe ").point(p).show();
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// COPy.

void bm_copy_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  // One word copies from the current page to the cursor, two name the source page and still use
  // the cursor, four name the page and give the point.
  if (n != 1 && n != 2 && n != 4) return bm_refuse("# COPy ", n, kw, 2, bm_nb_par_invalid);
  const tm_file_index_t ef = bm_edit_file();
  // Whatever the source, the copies land in the edit component, so there has to be one.
  if (!bm_edit_comp_valid(true))
    return bm_refuse("# COPY ", n, kw, 2, "# !! Error : No Edit Component Available ? ");
  tm_file_index_t sf = 0;
  if (n == 1) {
    if (!bm_current_page_ok("# COPy ")) return;
    sf = bm_page_file(tm_vext.numpage);
    tm_iext.file_id_cur = sf;
  } else {
    // An empty word becomes a blank, which the test below refuses. Capital E and C are turned into
    // small letters only where bm_page_word_any_case allows it.
    char c = kw[1].len > 0 ? kw[1].char_[0] : ' ';
    if (bm_page_word_any_case() && (c == 'E' || c == 'C')) c = static_cast<char>(c - 'A' + 'a');
    if (c != 'e' && c != 'c')
      return bm_refuse("# COPy ", n, kw, 2,
                       "# !! Error : Viewport Invalid : should be Edit or Context ? ");
    sf = bm_page_file(c == 'e' ? 0 : 1);
  }
  // The source has to be either the edit file itself or the file in file_id_views.
  if (sf != ef && static_cast<INTEGER32>(sf) != tm_vext.file_id_views)
    return bm_refuse("# COPy ", n, kw, 2, "# !! Error : you should not copy this symbol ? ");
  const char* page_text = sf == ef ? " Edit " : " Context ";
  tm_pointreal_t p;
  bool readable = true;
  if (n == 4)
    readable = bm_read_point(kw[2], kw[3], &p);
  else
    p = tm_vext.obj_pos;
  // Snapped before the page test, so the point tested is the one the copies are placed by.
  p = bm_snap(p);
  if (!readable || !bm_point_inpage(ef, p)) {
    bm_line("# COPy ").add(page_text).point(p).show();
    bm_show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  bm_new_undo_step();
  // As in MOVe, the displacement starts at the base point. COPy leaves the base point alone, so
  // repeated copies are all measured from the same place.
  const tm_pointreal_t d{p.x - tm_vext.base_point.x, p.y - tm_vext.base_point.y};
  const tm_pointreal_t page = bm_page_dim(ef);
  const INTEGER16 edit = tm_vext.edit_comp_id;
  int failure = 0;
  // The object is read in the source file but held against the page of the edit file, where its
  // copy will stand.
  auto leaves = [&](INTEGER16 id) { return would_leave(sf, id, d, page); };
  // The pin's place comes from the source file and the search runs in the edit file. When both are
  // the same file, a copy with no displacement clashes with the original pin.
  auto pin_clash = [&](INTEGER16 pin) {
    const tm_pointreal_t o = bm_abs_origin(sf, pin);
    INTEGER16 other = 0;
    bool found = false;
    bm_find_pin_at_pt1(ef, {o.x + d.x, o.y + d.y}, &other, &found);
    return found;
  };
  auto sel_children_leave = [&](INTEGER16 fam) {
    bm_for_children(sf, fam, [&](INTEGER16 c) {
      if (!failure && bm_live(sf, c) && bm_selected(sf, c) && leaves(c)) failure = 2;
    });
  };
  bm_for_live_comps(sf, [&](INTEGER16 comp) {
    if (failure) return;
    const bm_comp_parts c = bm_parts_of_comp(sf, comp);
    sel_children_leave(c.body_graphics);
    sel_children_leave(c.body_propfam);
    bm_for_live_pins(sf, comp, false, [&](INTEGER16 pin) {
      if (failure || !bm_selected(sf, pin)) return;
      if (pin_clash(pin))
        failure = 1;
      else if (leaves(pin))
        failure = 2;
    });
    bm_for_live_pins(sf, comp, false, [&](INTEGER16 pin) { sel_children_leave(pin); });
    bm_for_live_symbols(sf, comp, [&](INTEGER16 s) {
      if (failure) return;
      const bm_symbol_parts sp = bm_parts_of_symbol(sf, s);
      sel_children_leave(sp.body_graphics);
      if (failure || !any_selected_live_child(sf, sp.body_graphics)) return;
      sel_children_leave(sp.body_propfam);
      bm_for_live_pins(sf, s, true, [&](INTEGER16 pin) {
        if (failure) return;
        if (pin_clash(pin))
          failure = 1;
        else if (leaves(pin))
          failure = 2;
        else
          sel_children_leave(pin);
      });
    });
    // The frame of the edit component itself is never a source, neither here nor in the copying
    // below.
    if (!failure && bm_in_range(sf, c.frame) && comp != edit) {
      sel_children_leave(c.frame_graphics);
      sel_children_leave(c.frame_propfam);
    }
  });
  if (failure) {
    bm_line("# COPy ").add(page_text).point(p).show();
    bm_show(failure == 1 ? "# !! Error : already existing PIN overlap ? "
                         : "# !! Error : Object(s) would be outside of Page ? ");
    return;
  }
  // The copies.
  bm_comp_parts e = bm_parts_of_comp(ef, edit);
  bool copied = false;
  tm_file_select(ef, &bm_status);
  // Places a copy under dest so that it lands at the source's absolute place plus d. The new
  // origin is relative to dest: source at x 30, d 5 and dest at x 10 give 25, which is 35 on the
  // page. The destination is opened before the copy and closed after it; the new id is returned.
  auto copy_into = [&](INTEGER16 src, INTEGER16 dest) -> INTEGER16 {
    const tm_pointreal_t so = bm_abs_origin(sf, src);
    const tm_pointreal_t dorig = bm_abs_origin(ef, dest);
    INTEGER16 type = 0, id = 0;
    tm_object_open(ef, dest, &type, &bm_status);
    tm_object_copy(sf, src, {so.x + d.x - dorig.x, so.y + d.y - dorig.y}, ef, &id, &bm_status);
    tm_object_close(ef, dest, &bm_status);
    copied = true;
    return id;
  };
  // A child copied as it is keeps its origin relative to its new father.
  auto copy_as_is = [&](INTEGER16 src, INTEGER16 dest) -> INTEGER16 {
    INTEGER16 type = 0, id = 0;
    tm_object_open(ef, dest, &type, &bm_status);
    tm_object_copy(sf, src, bm_obj(sf, src)->origin, ef, &id, &bm_status);
    tm_object_close(ef, dest, &bm_status);
    copied = true;
    return id;
  };
  // The ids are collected first and copied afterwards, because a copy may add children to the very
  // family being walked when source and destination are in one file. The list holds up to 1024
  // ids.
  auto copy_sel_children = [&](INTEGER16 fam, INTEGER16 dest) {
    INTEGER16 ids[1024];
    int k = 0;
    bm_for_children(sf, fam, [&](INTEGER16 c) {
      if (k < 1024 && bm_live(sf, c) && bm_selected(sf, c)) ids[k++] = c;
    });
    for (int i = 0; i < k; ++i) copy_into(ids[i], dest);
  };
  // Only the pin is placed with the displacement. Its live children, selected or not, are copied
  // with their origins unchanged and so keep their position around the new pin.
  auto copy_pin_whole = [&](INTEGER16 pin) {
    const INTEGER16 np = copy_into(pin, e.pinfam);
    INTEGER16 ids[256];
    int k = 0;
    bm_for_children(sf, pin, [&](INTEGER16 c) {
      if (k < 256 && bm_live(sf, c)) ids[k++] = c;
    });
    for (int i = 0; i < k; ++i) copy_as_is(ids[i], np);
  };
  // Works on the source file: the children of its pins lose their selection once the pins have
  // been copied.
  auto unselect_pin_children = [&](INTEGER16 pin) {
    bm_for_children(sf, pin, [&](INTEGER16 c) {
      if (bm_selected(sf, c)) tm_set_object_selected(sf, c, false, &bm_status);
    });
  };
  // Which objects to copy is decided before the first copy, so that the
  // copies themselves (selected parts of the edit file never are) cannot
  // feed the walk.
  const INTEGER16 hi_before = bm_id_max(ef);
  bm_for_live_comps(sf, [&](INTEGER16 comp) {
    if (sf == ef && comp > hi_before) return;
    const bm_comp_parts c = bm_parts_of_comp(sf, comp);
    copy_sel_children(c.body_graphics, e.body_graphics);
    copy_sel_children(c.body_propfam, e.body_propfam);
    {
      INTEGER16 pins[1024];
      int k = 0;
      bm_for_live_pins(sf, comp, false, [&](INTEGER16 pin) {
        if (k < 1024 && bm_selected(sf, pin)) pins[k++] = pin;
      });
      for (int i = 0; i < k; ++i) copy_pin_whole(pins[i]);
      bm_for_live_pins(sf, comp, false, unselect_pin_children);
    }
    INTEGER16 syms[256];
    int ns = 0;
    bm_for_live_symbols(sf, comp, [&](INTEGER16 s) {
      if (ns < 256) syms[ns++] = s;
    });
    for (int i = 0; i < ns; ++i) {
      // A symbol is taken apart: its selected graphics, properties and pins go straight into the
      // families of the edit component, and no symbol object is created there.
      const bm_symbol_parts sp = bm_parts_of_symbol(sf, syms[i]);
      copy_sel_children(sp.body_graphics, e.body_graphics);
      copy_sel_children(sp.body_propfam, e.body_propfam);
      INTEGER16 pins[1024];
      int k = 0;
      bm_for_live_pins(sf, syms[i], true, [&](INTEGER16 pin) {
        if (k < 1024 && bm_selected(sf, pin)) pins[k++] = pin;
      });
      for (int j = 0; j < k; ++j) copy_pin_whole(pins[j]);
      bm_for_live_pins(sf, syms[i], true, unselect_pin_children);
    }
    if (bm_in_range(sf, c.frame) && comp != edit) {
      // The first graphic of the frame stands for the whole frame: if it is live and selected, the
      // frame counts as selected.
      INTEGER16 first =
          bm_in_range(sf, c.frame_graphics) ? bm_obj(sf, c.frame_graphics)->child1 : 0;
      bool done = false;
      if (bm_live(sf, first) && bm_selected(sf, first)) {
        // Without a frame in the edit component the whole one is rebuilt: the frame is placed with
        // the displacement, then its property family and its graphics are copied under it with
        // unchanged relative origins.
        if (!bm_in_range(ef, e.frame)) {
          const INTEGER16 nf = copy_into(c.frame, edit);
          const INTEGER16 npf = copy_as_is(c.frame_propfam, nf);
          bm_for_children(sf, c.frame_propfam, [&](INTEGER16 pr) {
            if (bm_live(sf, pr)) copy_as_is(pr, npf);
          });
          const INTEGER16 ngr = copy_as_is(c.frame_graphics, nf);
          bm_for_children(sf, c.frame_graphics, [&](INTEGER16 g) {
            if (bm_live(sf, g)) copy_as_is(g, ngr);
          });
          // Read again so that e knows the new frame. A selected frame of a later component then
          // takes the other branch and no second frame is made.
          e = bm_parts_of_comp(ef, edit);
        } else {
          // The edit component already has a frame, so the graphics are not copied; the live
          // properties of the source frame join the body properties instead.
          bm_for_children(sf, c.frame_propfam, [&](INTEGER16 pr) {
            if (bm_live(sf, pr)) copy_into(pr, e.body_propfam);
          });
        }
        done = true;
      }
      // The frame itself was not selected, so just those of its properties that are selected are
      // copied.
      if (!done) copy_sel_children(c.frame_propfam, e.body_propfam);
    }
  });
  if (!copied) return bm_refuse("# COPy ", n, kw, 2, "# !! Nothing Valid Selected for  COPy  ? ");
  // Once is enough, since all the copies went into this one component.
  bm_compute_set_new_comp_bounds(ef, edit, &bm_status);
  bm_line(" COPy ").add(page_text).point(p).show();
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// DELete.

void bm_delete_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  // How much goes depends on smash_done. Without it, one selected graphic or body property takes
  // the whole component along, and one selected pin property takes its pin. With it, parts are
  // deleted one by one.
  const INTEGER16 n = *nkeyword;
  if (n != 1) return bm_refuse("# DELete ", n, kw, 2, bm_nb_par_invalid);
  const tm_file_index_t f = bm_edit_file();
  // The command acts on the edit file alone and refuses when the current file is another one.
  if (tm_iext.file_id_cur != static_cast<INTEGER32>(f)) {
    bm_show("# DELete : !! you should not edit this symbol ? ");
    return;
  }
  bm_new_undo_step();
  bool any = false, fixed_kept = false;
  const bool smash = bm_pext.smash_done;
  // Objects are marked as deleted, and any remembers that the command had an effect; it decides at
  // the end between the normal repaint and the "Nothing Selected" message.
  auto del = [&](INTEGER16 id) {
    tm_set_object_deleted(f, id, true, &bm_status);
    any = true;
  };
  // The walk only finds out whether there is a live child, so that an empty holder does not count
  // as something deleted. The marking is done by tm_set_child_deleted.
  auto del_children = [&](INTEGER16 id) {
    bool has = false;
    bm_for_children(f, id, [&](INTEGER16 c) {
      if (bm_live(f, c)) has = true;
    });
    if (has) any = true;
    tm_set_child_deleted(f, id, &bm_status);
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const bool any_before = any;
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    if (!smash && bm_selected(f, comp)) {
      bm_delete_component_prim(f, comp);
      any = true;
      bm_compute_set_new_comp_bounds(f, comp, &bm_status);
      // The component is gone as a whole, so its parts need no walk of their own.
      return;
    }
    bool graphic_deleted = false;
    bm_for_children(f, c.body_graphics, [&](INTEGER16 g) {
      if (bm_live(f, g) && bm_selected(f, g)) {
        del(g);
        graphic_deleted = true;
      }
    });
    if (smash) {
      bm_for_children(f, c.body_propfam, [&](INTEGER16 pr) {
        if (bm_live(f, pr) && bm_selected(f, pr)) del(pr);
      });
    } else {
      bool prop_sel = false;
      bm_for_children(f, c.body_propfam, [&](INTEGER16 pr) {
        if (bm_live(f, pr) && bm_selected(f, pr)) prop_sel = true;
      });
      // The flag is needed beside the property test because the selected graphics have already
      // been marked as deleted by this point.
      if (graphic_deleted || prop_sel) {
        bm_delete_component_prim(f, comp);
        any = true;
        return;
      }
    }
    bm_for_live_pins(f, comp, false, [&](INTEGER16 pin) {
      if (bm_selected(f, pin)) {
        del_children(pin);
        del(pin);
        return;
      }
      // For a pin that is not selected itself. With smash its selected properties go and the pin
      // stays; without it, one such property takes the pin and its other children too.
      bool child_sel = false;
      bm_for_children(f, pin, [&](INTEGER16 pr) {
        if (!bm_live(f, pr) || !bm_selected(f, pr)) return;
        child_sel = true;
        if (smash) del(pr);
      });
      if (!smash && child_sel) {
        del_children(pin);
        del(pin);
      }
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      const INTEGER16 first =
          bm_in_range(f, sp.body_graphics) ? bm_obj(f, sp.body_graphics)->child1 : 0;
      // The first graphic stands for the whole symbol here, whereas MOVe accepts any selected
      // graphic.
      if (bm_in_range(f, first) && bm_selected(f, first)) {
        bm_delete_symbol_prim(f, s);
        any = true;
        return;
      }
      if (!smash) return;
      // Serves the symbol's body properties and then each of its pins. A fixed property is
      // unselected and kept, and the flag makes the two explaining lines appear once after the
      // walk, however many were kept.
      auto props_of = [&](INTEGER16 holder) {
        bm_for_children(f, holder, [&](INTEGER16 pr) {
          if (!bm_live(f, pr) || !bm_selected(f, pr)) return;
          bool fixed = false;
          tm_inq_object_fixed(f, pr, &fixed, &bm_status);
          if (fixed) {
            tm_set_object_selected(f, pr, false, &bm_status);
            fixed_kept = true;
          } else {
            del(pr);
          }
        });
      };
      props_of(sp.body_propfam);
      bm_for_live_pins(f, s, true, props_of);
    });
    if (bm_in_range(f, c.frame)) {
      const INTEGER16 first =
          bm_in_range(f, c.frame_graphics) ? bm_obj(f, c.frame_graphics)->child1 : 0;
      if (bm_in_range(f, first) && bm_selected(f, first)) {
        del_children(c.frame_graphics);
        del_children(c.frame_propfam);
        del_children(c.frame);
        // Asked first because the frame may already carry the deleted mark at this point; then it
        // is not marked again.
        if (!tm_object_deleted(f, c.frame, &bm_status)) del(c.frame);
      } else {
        // The frame stays and loses only its selected properties.
        bm_for_children(f, c.frame_propfam, [&](INTEGER16 pr) {
          if (bm_live(f, pr) && bm_selected(f, pr)) del(pr);
        });
      }
    }
    (void)any_before;
    if (any) bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  });
  if (fixed_kept) {
    bm_show("# DELete : !! you cannot delete FIXED properties of external  Symbol(s) ");
    bm_show("# DELete : !! to delete them , edit them separately (BRIM) ");
  }
  if (!any) {
    bm_show("# DELete : !! Nothing Selected for DELete ? ");
    const INTEGER32 page = tm_vext.numpage;
    // Even with nothing deleted the current page is redrawn; the context page only when it shows
    // the same file as the edit page.
    if (page == 0) bm_update_darea_edit();
    if (page == 1 && tm_vext.file_id_context == tm_vext.file_id_edit) bm_update_darea_context();
    return;
  }
  // Goes over all ids and not over the tree, so that deleted objects lose their selection as well.
  const INTEGER16 hi = bm_id_max(f);
  for (INTEGER16 k = 1; k <= hi; ++k)
    if (bm_selected(f, k)) tm_set_object_selected(f, k, false, &bm_status);
  bm_show(" DELete ");
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// BASEpoint and ORIgin.

void bm_base_point_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  // Sets the point from which MOVe and COPy measure their displacement. A single word takes the
  // cursor on the current page; otherwise a page name and a point are read.
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 1, 4, "# BASEpoint ", kw, 2)) return;
  tm_pointreal_t p;
  if (n == 1) {
    if (!bm_current_page_ok("# BASEpoint ")) return;
    // Set before the page test, which reads it to know which page to test against. It keeps the
    // new value even if the point is then refused.
    tm_iext.file_id_cur = bm_page_file(tm_vext.numpage);
    p = bm_snap(tm_vext.obj_pos);
    if (!bm_point_inpage(static_cast<tm_file_index_t>(tm_iext.file_id_cur), p)) {
      bm_show("# BASEpoint ");
      bm_show("# !! Error :  cursor  outside of page ? ");
      return;
    }
  } else {
    // Only small e and c are accepted here; an empty word becomes a blank and is refused.
    const char c = kw[1].len > 0 ? kw[1].char_[0] : ' ';
    if (c != 'e' && c != 'c')
      return bm_refuse("# BASEpoint ", n, kw, 2,
                       "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
    tm_iext.file_id_cur = bm_page_file(c == 'e' ? 0 : 1);
    const bool readable = bm_read_point(kw[2], kw[3], &p);
    p = bm_snap(p);
    if (!readable || !bm_point_inpage(static_cast<tm_file_index_t>(tm_iext.file_id_cur), p)) {
      bm_line("# BASEpoint ").word(kw[1]).point(p).show();
      bm_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
  }
  tm_vext.base_point = p;
  // The name printed follows the file and not the page: if the context page shows the edit file,
  // the line says Edit.
  bm_line(" BASEpoint ")
      .add(tm_iext.file_id_cur == tm_vext.file_id_edit ? " Edit " : " Context ")
      .point(p)
      .show();
  bm_repaint_current();
}

// Shifts the whole edit component so that its origin lands on the given point. The base point is
// left as it is.
void bm_origin_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 1, 3, "# ORIgin ", kw, 2)) return;
  const tm_file_index_t f = bm_edit_file();
  if (!bm_edit_comp_valid(true))
    return bm_refuse("# ORIgin ", n, kw, 2, "# !! error : no edit component available ? ");
  tm_pointreal_t p;
  const bool readable = bm_command_point(n, kw, 1, true, false, &p);
  if (!readable || !bm_point_inpage(f, p)) {
    bm_line("# ORIgin ").point(p).show();
    bm_show("# !! error : invalid point (outside of page ...)  ? ");
    return;
  }
  const INTEGER16 comp = tm_vext.edit_comp_id;
  // The point is passed as the new absolute origin, so the component is tested as it would lie
  // after the shift, before an undo step is opened.
  if (tm_object_out_page(f, comp, p, bm_page_dim(f))) {
    bm_line("# ORIgin ").point(p).show();
    bm_show("# !! error : a part of edit component will be outside of page  ? ");
    return;
  }
  bm_new_undo_step();
  const tm_pointreal_t a = bm_abs_origin(f, comp);
  // record_move wants a displacement: with the origin at (40,10) and the point (25,30) it gets
  // (-15,20).
  record_move(f, comp, {p.x - a.x, p.y - a.y});
  // The component's bounds are relative to its origin and stay; the boxes
  // above it follow it to its new place.
  bm_compute_set_comp_fathers_bounds(f, comp, &bm_status);
  bm_line(" ORIgin ").point(p).show();
  bm_repaint_current();
}
