// Command handlers of the session: UNDO, REDO, QUIT, BYE and POP; STAtus
// OBJect; TRANscript, PLOt, HARdcopy and DISplay.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "brim6.h"
#include "tm_output.h"
#include "tm_plot.h"

// ---------------------------------------------------------------------------
// Undo, redo, quit, pop.

namespace {

// Works on the edit page's file. It has to run before a repaint, because a restored step may have
// moved, added or removed parts and left the component bounds behind.
void recompute_all_bounds() {
  const tm_file_index_t f = bm_page_file(0);
  bm_for_live_comps(f,
                    [&](INTEGER16 comp) { bm_compute_set_new_comp_bounds(f, comp, &bm_status); });
}

}  // namespace

// Restores one step, applies the symbol references recorded with it, then brings bounds and
// picture up to date. When no step can be restored, the message is shown and bounds, references
// and picture stay as they are.
void bm_undo_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  if (!bm_count_ok(*nkeyword, 1, 1, "# UNDO ", kw, 2)) return;
  bool ok = false;
  // Read before the restore, while the step to be undone is still the current one. REDO reads its
  // marker after the restore, when the step it brought back has become current.
  tm_undo_objet_rec_t* marker = bm_current_step_marker();
  tm_undo_restore_one_step(&ok);
  if (ok) bm_references_apply(marker, true);
  if (!ok) {
    bm_show("# UNDO  ; error ? : impossible to undo one step ");
    return;
  }
  recompute_all_bounds();
  bm_show(" UNDO ");
  bm_repaint_current();
}

// The reference half of UNDO for a step restored elsewhere. Bounds and picture are left to
// bm_after_take_back, so a caller can take back several steps and recompute and repaint once.
void bm_step_taken_back(tm_undo_objet_rec_t* marker) {
  bm_references_apply(marker, true);
}

void bm_after_take_back() {
  recompute_all_bounds();
  bm_repaint_current();
}

// The mirror of UNDO: the false passed to bm_references_apply applies the references in the
// forward direction.
void bm_redo_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  if (!bm_count_ok(*nkeyword, 1, 1, "# REDO ", kw, 2)) return;
  bool ok = false;
  tm_redo_restore_one_step(&ok);
  if (ok) bm_references_apply(bm_current_step_marker(), false);
  if (!ok) {
    bm_show("# REDO  ; error ? : impossible to redo one step ");
    return;
  }
  recompute_all_bounds();
  bm_show(" REDO ");
  bm_repaint_current();
}

// Ends the session without writing a version: save_to_do is cleared so that no save remains
// pending, and edits since the last save are dropped.
void bm_quit_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  if (!bm_count_ok(*nkeyword, 1, 1, "# QUIT ", kw, 2)) return;
  tm_iext.end_flag = true;
  bm_pext.save_to_do = false;
  bm_show(" QUIT ");
  // Waits until the X server has handled the requests sent so far, so the last message is out
  // before the main loop ends. False keeps the queued events. Without a display the step is
  // skipped.
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  bm_end_main_loop();
}

// Returns true once the edited file is saved. On failure it shows head, the caller's command name,
// then the file and the reason, and returns false; what to do about the session is left to the
// caller.
bool bm_write_version(const char* head) {
  STATUS_T st = {};
  std::string file, why;
  if (tm_file_save(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &file, &why, &st))
    return true;
  bm_show(head);
  bm_line("# !! saving file failed : \"").add(file.c_str()).add("\" ").show();
  bm_show(("# !! " + why + " -- the previous version is kept").c_str());
  return false;
}

void bm_bye_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  tm_debug(" BM_BYE_CMD : START \n");
  if (!bm_count_ok(*nkeyword, 1, 1, "# BYE ", kw, 2)) return;
  // The version is written before the session ends: a save that fails ends
  // nothing, so that no edit is lost and the user can save again.
  if (!bm_write_version("# BYE ")) return;
  tm_iext.end_flag = true;
  // The version has just been written above, so no further save is owed.
  bm_pext.save_to_do = false;
  bm_show(" BYE ");
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  tm_debug(" BM_BYE_CMD : END \n");
  bm_end_main_loop();
}

// Steps the context page round a ring: edited symbol, activated symbol, viewed symbol, and back.
// With files 3, 5 and 7 in those roles the page goes 3, 5, 7, 3; with no viewed symbol it goes 3,
// 5, 3.
void bm_pop_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  if (!bm_count_ok(*nkeyword, 1, 1, "# POP ", kw, 2)) return;
  if (tm_vext.numpage != 1) {
    bm_show("# POP ");
    bm_show("# !! Error :Only the Context Viewport can be POP ... ");
    return;
  }
  if (!bm_pext.act_symb_done && !bm_pext.view_symb_done) {
    bm_show("# POP ");
    bm_show("# !! error : no window to POP ? ");
    return;
  }
  const INTEGER32 C = tm_vext.file_id_context, E = tm_vext.file_id_edit, A = tm_vext.file_id_act,
                  V = tm_vext.file_id_views;
  // Makes the file the context file before the page is set and drawn. The next POP starts from
  // file_id_context, so this is also what moves the ring on. An id of 0 or less leaves the page as
  // it is.
  auto show_file = [&](INTEGER32 file) {
    if (file <= 0) return;
    tm_vext.file_id_context = file;
    bm_set_page(1);
    bm_draw_picture(static_cast<tm_file_index_t>(file), nullptr);
  };
  if (C == E) {
    if (bm_pext.act_symb_done) {
      show_file(A);
    } else if (V == E) {
      bm_show("# POP ");
      bm_show("# !! Error : NO window to pop ? ");
      return;
    } else {
      show_file(V);
    }
  } else if (C == A && bm_pext.act_symb_done) {
    show_file(bm_pext.view_symb_done ? V : E);
  } else if (C == V && bm_pext.view_symb_done) {
    show_file(E);
  } else {
    // The context page shows none of the three files, so there is no place in the ring to step
    // from, and the command ends without an echo.
    return;
  }
  bm_show(" POP ");
}

// ---------------------------------------------------------------------------
// STAtus OBJect.

namespace {

// The text is built in a fixed buffer, and snprintf cuts what would not fit in its 120 bytes.
void object_line(INTEGER16 id, const char* type_text) {
  char line[120];
  snprintf(line, sizeof line, "#  object : handle = %d ;  type = %s", id, type_text);
  bm_show(line);
}

// s must be the id of a symbol, because the object is read through a symbol record to reach its
// path.
void path_line(tm_file_index_t f, INTEGER16 s) {
  tm_object_symbol_rec_t* r;
  tm_symbol_info_ptr(f, s, &r, &bm_status);
  bm_line("## :   pathname = \"").add(r->path).add("\" ").show();
}

// Both conditions are needed, since a deleted child may still carry its selected flag and must not
// count.
bool has_live_selected(tm_file_index_t f, INTEGER16 fam) {
  bool any = false;
  bm_for_children(f, fam, [&](INTEGER16 c) {
    if (!any && bm_live(f, c) && bm_selected(f, c)) any = true;
  });
  return any;
}

}  // namespace

// Has two forms. With a handle, that object is listed with its relatives; without one, what is
// selected on the page is listed. Page words set the current page too, so the closing echo, which
// reads numpage, names the page that was used.
void bm_status_object_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n < 2 || n > 4) return bm_refuse("# STAtus OBJect ", n, kw, 3, bm_nb_par_invalid);
  bm_show("# STAtus OBJect ");
  int page = tm_vext.numpage == 1 ? 1 : 0;
  if (n == 3) {
    // In the three-word form a first letter e or E means the edit page and anything else the
    // context page. The four-word form is stricter and refuses an unknown page word.
    page = (kw[2].len > 0 && (kw[2].char_[0] == 'e' || kw[2].char_[0] == 'E')) ? 0 : 1;
    bm_set_page(page);
  } else if (n == 4) {
    page = bm_page_of_word(kw[2]);
    if (page < 0)
      return bm_refuse("# STAtus OBJect ", n, kw, 3,
                       "# !! error :  3 rd parameter incorrect (should be edit/context)  ? ");
    bm_set_page(page);
  }
  const tm_file_index_t f = bm_page_file(page);
  if (f < 1) return;
  bool listed = false;
  if (n == 4) {
    INTEGER32 v = 0;
    bool err = false;
    tm_string_to_int32(&kw[3], &v, &err);
    // A deleted object names nothing that is in the file any more.
    if (err || v < 1 || v > bm_id_max(f) ||
        tm_object_deleted(f, static_cast<INTEGER16>(v), &bm_status)) {
      bm_line l("# STAtus OBJect ");
      for (int i = 3; i <= n; ++i) l.add(" \"").add(kw[i - 1]).add("\" ");
      l.show();
      bm_show(err ? "# !! error :  4 th  parameter incorrect ? "
                  : "# !! error :  4 th  parameter incorrect ( object handle invalid ) ? ");
      return;
    }
    const INTEGER16 id = static_cast<INTEGER16>(v);
    tm_object_gene_rec_t* g = bm_obj(f, id);
    object_line(id, (std::string(tm_type_name(g->object_type)) + " ").c_str());
    listed = true;
    // A component is listed with the symbols below it, and any other object with the pins, symbols
    // and components above it.
    if (g->object_type == tm_type_component) {
      bm_for_live_symbols(f, id, [&](INTEGER16 s) {
        object_line(s, "symbol  ");
        path_line(f, s);
      });
    } else {
      const INTEGER16 hi = bm_id_max(f);
      INTEGER16 a = g->father;
      // The range test stops the climb at the top, where father is no longer a valid id. The guard
      // limits it to hi + 1 steps, so a chain of fathers that closed on itself would still end.
      for (int guard = 0; a >= 1 && a <= hi && guard <= hi; ++guard) {
        const INTEGER16 t = bm_obj(f, a)->object_type;
        if (t == tm_type_pin || t == tm_type_symbol || t == tm_type_component)
          object_line(a, (std::string(tm_type_name(t)) + " ").c_str());
        a = bm_obj(f, a)->father;
      }
    }
  } else {
    bm_for_live_comps(f, [&](INTEGER16 comp) {
      bool mark = false;
      bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
        bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
          if (bm_selected(f, p)) {
            object_line(p, "pin (of symbol) ");
            mark = true;
            listed = true;
          }
        });
        // The body graphics are searched just when no mark has been set yet, so a selected pin is
        // enough to have its symbol listed.
        if (!mark && has_live_selected(f, bm_parts_of_symbol(f, s).body_graphics)) mark = true;
        if (mark) {
          object_line(s, "symbol ");
          path_line(f, s);
          listed = true;
        }
      });
      bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
        if (bm_selected(f, p)) {
          object_line(p, "pin (of component) ");
          mark = true;
          listed = true;
        }
      });
      // The component's line comes after those of its parts. It appears when a pin or symbol below
      // it was listed, or else when one of its own body primitives is selected.
      if (!mark && has_live_selected(f, bm_parts_of_comp(f, comp).body_graphics)) mark = true;
      if (mark) {
        object_line(comp, "component  ");
        listed = true;
      }
    });
  }
  // Reached with listed false just in the form without a handle, since a valid handle has set it
  // and a bad one has returned.
  if (!listed) {
    bm_show("# STAtus OBJect ");
    bm_show("# !! error : no component or symbol selected ? ");
    return;
  }
  bm_line l(" STAtus OBJect ");
  l.add(tm_vext.numpage == 1 ? " context " : " edit ");
  if (n == 4) l.word(kw[3]);
  l.show();
}

// ---------------------------------------------------------------------------
// Transcript, plot, hardcopy, display.

void bm_transcript_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# TRANscript ", kw, 2)) return;
  if (tm_const_equal_string("on", &kw[1])) {
    tm_vext.transcript_state = true;
    // The state is switched on first, so the repaint and the message already happen with the
    // transcript on. For OFf the message comes first, while the transcript is still on.
    bm_repaint_current();
    bm_show(" TRANscript  ON ");
  } else if (tm_const_equal_string("of", &kw[1])) {
    bm_show(" TRANscript  OFf ");
    tm_vext.transcript_state = false;
  } else {
    bm_refuse("# TRANscript ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  }
}

// Plots the edited file's components and their symbols into one file. A file named by the user is
// left in place; without a name the plot goes to a temporary file that is then printed.
void bm_plot_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n < 1 || n > 3) {
    bm_line("# PLOt ").words_from(n, kw, 2).show();
    bm_show("# !! usage : PLOt [rotate/norotate] [file_name] ");
    bm_show(bm_nb_par_invalid);
    return;
  }
  bool rotate = true;
  if (n >= 2) {
    const tm_string_record_t& w = kw[1];
    const char c = w.len > 0 ? w.char_[0] : ' ';
    // Compares the second and third letters, so three letters are the least that is accepted:
    // "rot" and "nor" pass while "ro" is refused. An empty word becomes a blank above and is
    // refused as well.
    auto rest_is = [&](const char* two) {
      return w.len >= 3 && tm_upper_case(w.char_[1]) == two[0] &&
             tm_upper_case(w.char_[2]) == two[1];
    };
    if ((c == 'r' || c == 'R') && rest_is("OT")) {
      rotate = true;
    } else if ((c == 'n' || c == 'N') && rest_is("OR")) {
      rotate = false;
    } else {
      return bm_refuse("# PLOt ", n, kw, 2,
                       "# !! error : 2nd parameter invalid (rotate or norotate) ? ");
    }
  }
  tm_string_record_t path;
  // The plot file handed to the print command: a file of our own under
  // $TMPDIR with the usual name as its prefix, removed once printed, when
  // the command fails, and however the program ends.
  std::optional<toolkit::output::TempFile> temp;
  // Stays empty when the user named the file, and that is what later decides whether to print.
  std::string temp_path;
  if (n == 3) {
    tm_copy_line(&kw[2], &path);
  } else {
    temp.emplace("brimplottemp");
    // The path must fit a path the opener takes, whole: a temporary
    // directory so long that it would not is refused before anything is
    // plotted, and the path is never cut.
    if (temp->path().empty() || temp->path().size() > static_cast<size_t>(tm_max_path_len)) {
      // A plot file that cannot be made is counted, as the writer counts one
      // it cannot open.
      const std::string templ = toolkit::output::temp_dir() + "/brimplottempXXXXXX";
      tm_count_add(&tm_vext.num_errors);
      bm_line("# PLOt ").words_from(n, kw, 2).show();
      bm_line("# !! error :  PLOt not possible in \"").add(templ.c_str()).add("\" ").show();
      return;
    }
    temp_path = temp->path();
    tm_copy_string(temp_path.c_str(), static_cast<INTEGER32>(temp_path.size()), &path);
  }
  const tm_file_index_t f = bm_page_file(0);
  // One scaling_done is handed to each plot call of this command, so the objects in the file share
  // one scaling state.
  bool scaling_done = false, plot_ok = true, failed = false;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    if (failed) return;
    tm_plotfile_object(path, f, comp, 0, rotate, &scaling_done, &plot_ok);
    if (!plot_ok) {
      failed = true;
      return;
    }
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (!failed) tm_plotfile_object(path, f, s, 0, rotate, &scaling_done, &plot_ok);
    });
  });
  if (failed) {
    bm_line("# PLOt ").words_from(n, kw, 2).show();
    bm_line("# !! error :  PLOt not possible in \"").add(path).add("\" ").show();
    return;
  }
  // The plot file must be finished before the print command reads it, and finishing can fail even
  // when the objects were plotted.
  if (!tm_plotfile_end()) {
    bm_line("# PLOt ").words_from(n, kw, 2).show();
    bm_line("# !! error :  PLOt not possible in \"").add(path).add("\" ").show();
    return;
  }
  // Printed only when the print command says so (run without a shell): one
  // that is missing, fails or is killed is told and counted.
  std::string why;
  if (!temp_path.empty() && !tm_interp_print_plot(temp_path, &why)) {
    bm_line("# PLOt ").words_from(n, kw, 2).show();
    tm_interp_show_not_printed(why);
    return;
  }
  bm_line(" PLOt ").words_from(n, kw, 2).show();
}

void bm_hardcopy_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 1, 2, "# HARdcopy ", kw, 2)) return;
  bm_line l(" HARdcopy ");
  if (n == 2) l.word(kw[1]);
  l.show();
}

void bm_display_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# DISplay ", kw, 2)) return;
  if (tm_const_equal_string("ON", &kw[1])) {
    // Set before the message and the repaint, so that the repaint is done with the display on and
    // shows the changes made while it was off.
    tm_vext.display_on = true;
    bm_show(" DISplay ON ");
    bm_repaint_current();
  } else if (tm_const_equal_string("OF", &kw[1])) {
    // What was drawn up to here stays on the pages.
    tm_interp_draw_owed();
    // Cleared after the owed drawing, which has to be done while the display still counts as on.
    tm_vext.display_on = false;
    bm_show(" DISplay OFF ");
  } else {
    bm_line("# DISplay ").word(kw[1]).show();
    bm_show("# !! Error :  2nd parameter incorrect ? ");
  }
}
