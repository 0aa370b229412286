// The exports of a symbol: the data dump symbol_data (GENerate DATa) and the
// command scripts symbol_script in the editor's own form and in the Mentor
// form (GENerate SCRipt).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "brim6.h"
#include "tm_geometry.h"

// Walks the live components of the symbol being edited and writes them out as text, either as a
// readable dump or as a command script that rebuilds the drawing. Both commands check their word
// count, then pass the edited file's id to a generator, which opens its file, visits body
// graphics, properties, pins, symbols and frame in that order, and closes it. The generators share
// the stroke, property and rectangle walkers below, and report through a success flag that is
// raised once the file is open and can only be lowered afterwards. The script generators also keep
// their open file in this global, which is null again once they return.
FILE* bm_fscr = nullptr;

namespace {

// Integers go through the toolkit's real formatter, so coordinates, page sizes and text heights
// are all written in the same notation.
std::string num(INTEGER32 v) {
  tm_string_record_t s;
  tm_real_to_string(v, &s);
  return bm_text(s);
}

// The stored length is clamped to 0..64 before the copy, so a negative length gives an empty name
// and a length of 70 gives the first 64 characters.
std::string name_of(const tm_object_property_rec_t* p) {
  return std::string(p->name.char_,
                     static_cast<size_t>(std::max(0, std::min<INTEGER32>(p->name.len, 64))));
}

// Same clamping as for names, with 96 characters as the upper limit for a value.
std::string value_of(const tm_object_property_rec_t* p) {
  return std::string(p->nvalue.char_,
                     static_cast<size_t>(std::max(0, std::min<INTEGER32>(p->nvalue.len, 96))));
}

// File ids count from 1 while the array counts from 0, so id 1 reads entry 0. An edit file must
// therefore be current when an export starts.
std::string dir_of_edit() {
  return bm_text(tm_vext.filear[tm_vext.file_id_edit - 1].dirname);
}

// Tells in the history that the export file `path` cannot be written, and
// counts it in the closing summary.
void export_failed(const std::string& path) {
  tm_count_add(&tm_vext.num_errors);
  bm_line("# !! impossible to write : \"").add(path.c_str()).add("\" ").show();
}

// Opens an export file through the toolkit's opener; none when it cannot
// (told and counted). The path is taken whole or refused, never cut into the
// name of another file.
FILE* open_export(const std::string& path) {
  FILE* f = nullptr;
  bool ok = false;
  // A path that is too long skips the opener and leaves `ok` false and `f` null, so it ends in the
  // same failure branch as a file that cannot be opened.
  if (path.size() <= static_cast<size_t>(tm_string_max_len)) {
    const tm_string_record_t p = bm_record(path);
    tm_popen_file(&p, 'w', false, &f, &ok);
  }
  if (!ok || f == nullptr) {
    export_failed(path);
    return nullptr;
  }
  return f;
}

// Ends an export file: true when `path` now holds it whole; otherwise the
// previous file stays and the failure is told and counted.
bool close_export(FILE* f, const std::string& path) {
  // The result has to be tested by the caller: an export can be written to its last line and still
  // fail here.
  if (tm_pclose_file(f)) return true;
  export_failed(path);
  return false;
}

// Children of a holder can be of several kinds, so each one is tested for being both live and a
// property before `fn` sees it. A holder that is not live yields no calls, which lets callers pass
// a part id without testing it first.
template <typename F>
void for_live_props(tm_file_index_t f, INTEGER16 holder, F fn) {
  if (!bm_live(f, holder)) return;
  bm_for_children(f, holder, [&](INTEGER16 pr) {
    if (bm_live(f, pr) && bm_is_property(f, pr)) fn(pr);
  });
}

// Calls on_line(origin, line) and on_arc(origin, arc) for the live lines and
// three-point arcs under the graphics object `gr`; an object of any other
// type is logged under `who` (the line ending in `tail`) and flagged.
template <typename L, typename A>
void each_stroke(tm_file_index_t f, INTEGER16 gr, const char* who, const char* tail, L on_line,
                 A on_arc) {
  bm_for_children(f, gr, [&](INTEGER16 g) {
    if (!bm_live(f, g)) return;
    // The origin is absolute, while the other points stored in a stroke are offsets from it. An
    // origin of (1000, 2000) with pt2 = (500, 0) means an end point of (1500, 2000); the callbacks
    // do this addition themselves.
    const tm_pointreal_t o = bm_abs_origin(f, g);
    const INTEGER16 type = bm_obj(f, g)->object_type;
    if (type == tm_type_line_2d) {
      tm_object_line_rec_t* l;
      tm_line_info_ptr(f, g, &l, &bm_status);
      on_line(o, l);
    } else if (type == tm_type_arc3p_2d) {
      tm_object_arc_rec_t* a;
      tm_arc_info_ptr(f, g, &a, &bm_status);
      on_arc(o, a);
    } else {
      // An unknown type is passed over and the walk goes on with the next child, so the remaining
      // strokes are still exported.
      tm_debug(" !!! error :1: %s : type : %15s%s", who, tm_type_name(type), tail);
      tm_set_status(tm_code_object_type_invalid, &bm_status);
    }
  });
}

// The first live rectangle under a frame's graphics object, or 0.
INTEGER16 first_rectangle(tm_file_index_t f, INTEGER16 gr) {
  INTEGER16 rect = 0;
  bm_for_children(f, gr, [&](INTEGER16 g) {
    // The walk still visits the later children; testing `rect == 0` is what keeps the first match
    // from being replaced by a later one.
    if (rect == 0 && bm_live(f, g) && bm_obj(f, g)->object_type == tm_type_rectangle_2d) rect = g;
  });
  return rect;
}

// The folder of an instantiated symbol: the first word of its path (cut at
// blanks and commas) looked up through the link file. Answers whether the
// link was found.
bool symbol_dir(tm_file_index_t f, INTEGER16 sy, tm_string_record_t* dir) {
  tm_object_symbol_rec_t* sym;
  tm_symbol_info_ptr(f, sy, &sym, &bm_status);
  // The path is copied because the length is cut just below, and the symbol record itself must not
  // change.
  tm_string_record_t text = sym->path, ref;
  if (text.len > 200) text.len = 200;
  const tm_char_set_t sep = tm_char_set_of(" ,");
  // Reading starts at position 1, the first character. A path such as "lib/and2, old" gives
  // "lib/and2" as the word to look up.
  INTEGER16 pos = 1;
  tm_rd_string_t(&text, &sep, &ref, &pos);
  bool found = false, ok = false;
  tm_check_tm_link(&ref, dir, &found, &ok);
  return found;
}

// ---- symbol_data ----

void data_property(FILE* out, tm_file_index_t f, INTEGER16 pr, const char* indent) {
  const tm_object_property_rec_t* p = bm_prop(f, pr);
  const tm_pointreal_t a = bm_abs_origin(f, pr);
  // A rotate code of 1 is written as +90 and 3 as -90; every other code is written as 0. The three
  // texts have equal width, which keeps the columns aligned.
  const char* orient = p->rotate == 1 ? " +90  " : p->rotate == 3 ? " -90  " : "   0  ";
  fprintf(out, "%s%s %s%s%s%s%s\"%s\"  \"%s\" \n", indent, num(a.x).c_str(), num(a.y).c_str(),
          orient, num(p->height).c_str(), p->fixed ? " fix " : " nof ",
          p->visible ? "vis  " : "nov  ", name_of(p).c_str(), value_of(p).c_str());
}

}  // namespace

// `gen_ok` stays false if the file cannot be opened. Afterwards a symbol whose link is not found,
// or a failed close, lowers it again, but the walk still runs to the end so that the dump holds
// everything that could be resolved.
void bm_gen_data(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  const std::string path = dir_of_edit() + "/symbol_data";
  FILE* out = open_export(path);
  if (out == nullptr) {
    tm_debug("!! error :bm_gen_data  : file_path not open : \"%s\"\n", path.c_str());
    return;
  }
  *gen_ok = true;
  fprintf(out, "#    \"%s\"\n#\n#  brim  data  \"\n#\n", path.c_str());
  bool first = true;
  // The last width written is kept across components, so a width line appears only on a change:
  // strokes of widths 1, 1, 2 produce two width lines, before the first and the third.
  int last_width = 0;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t co = bm_abs_origin(f, comp);
    // Origin and page size are written once, from the first live component. A file without live
    // components gets only the header and the end line.
    if (first) {
      const tm_pointreal_t page = bm_page_dim(f);
      fprintf(out, " origin  %s %s \n", num(co.x).c_str(), num(co.y).c_str());
      fprintf(out, " page   %s  %s\n", num(page.x).c_str(), num(page.y).c_str());
      first = false;
    }
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    fprintf(out, "$comp_%d  %s  %s\n", comp, num(co.x).c_str(), num(co.y).c_str());
    fprintf(out, "  $comp_body_%d\n", c.body);
    // Part headings are written with their ids even when the part is not live; only the contents
    // below them depend on that.
    fprintf(out, "    $comp_body_graphics_%d\n", c.body_graphics);
    if (bm_live(f, c.body_graphics)) {
      each_stroke(
          f, c.body_graphics, "bm_gen_data", "\n",
          [&](tm_pointreal_t o, const tm_object_line_rec_t* l) {
            if (l->line_width != last_width) {
              last_width = l->line_width;
              fprintf(out, "        line width%d \n", last_width);
            }
            fprintf(out, "        seg  %s %s  %s  %s\n", num(o.x).c_str(), num(o.y).c_str(),
                    num(o.x + l->pt2.x).c_str(), num(o.y + l->pt2.y).c_str());
          },
          [&](tm_pointreal_t o, const tm_object_arc_rec_t* a) {
            fprintf(out, "        arc  %s %s  %s %s  %s %s\n", num(o.x).c_str(), num(o.y).c_str(),
                    num(o.x + a->pt2.x).c_str(), num(o.y + a->pt2.y).c_str(),
                    num(o.x + a->pt3.x).c_str(), num(o.y + a->pt3.y).c_str());
          });
    }
    fprintf(out, "    $comp_body_properties_%d\n", c.body_propfam);
    for_live_props(f, c.body_propfam, [&](INTEGER16 pr) { data_property(out, f, pr, "      "); });
    fprintf(out, "  $comp_pin \n");
    // The flag tells whose pins are walked: false for a component's own pins, true for those of an
    // instantiated symbol.
    bm_for_live_pins(f, comp, false, [&](INTEGER16 p) {
      const tm_pointreal_t o = bm_abs_origin(f, p);
      fprintf(out, "    $comp_pin_%d %s %s\n", p, num(o.x).c_str(), num(o.y).c_str());
      fprintf(out, "      $comp_pin_properties_%d\n", p);
      for_live_props(f, p, [&](INTEGER16 pr) { data_property(out, f, pr, "        "); });
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      tm_string_record_t dir;
      if (!symbol_dir(f, s, &dir)) {
        bm_line("# !! Ivalid Symbol : \"").add(dir).add("\" ").show();
        *gen_ok = false;
        // This leaves only the callback for the current symbol, so the following symbols and the
        // frame are still dumped.
        return;
      }
      const tm_pointreal_t o = bm_abs_origin(f, s);
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      fprintf(out, "  $symbol_%d  %s %s\n", s, num(o.x).c_str(), num(o.y).c_str());
      fprintf(out, "     \"%s\"\n", bm_text(dir).c_str());
      fprintf(out, "    $symbol_body_properties_ %d\n", sp.body_propfam);
      for_live_props(f, sp.body_propfam,
                     [&](INTEGER16 pr) { data_property(out, f, pr, "      "); });
      fprintf(out, "    $symbol_pin \n");
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) {
        const tm_pointreal_t po = bm_abs_origin(f, p);
        fprintf(out, "    $symbol_pin_%d %s %s\n", p, num(po.x).c_str(), num(po.y).c_str());
        fprintf(out, "      $symbol_pin_properties_%d\n", p);
        for_live_props(f, p, [&](INTEGER16 pr) { data_property(out, f, pr, "        "); });
      });
    });
    if (bm_live(f, c.frame)) {
      const tm_pointreal_t o = bm_abs_origin(f, c.frame);
      fprintf(out, "  $comp_frame_%d %s %s\n", c.frame, num(o.x).c_str(), num(o.y).c_str());
      if (bm_live(f, c.frame_graphics)) {
        // The heading leaves its line open: either the rectangle's two corners or a bare newline
        // must follow, otherwise the next heading would run on behind it.
        fprintf(out, "    $comp_frame_graphics  ");
        const INTEGER16 rect = first_rectangle(f, c.frame_graphics);
        if (rect != 0) {
          tm_object_rectangle_rec_t* r;
          tm_rectangle_info_ptr(f, rect, &r, &bm_status);
          const tm_pointreal_t ro = bm_abs_origin(f, rect);
          // The second corner is stored as an offset, so it is added to the rectangle's absolute
          // origin to give page coordinates.
          fprintf(out, "%s %s %s %s \n", num(ro.x).c_str(), num(ro.y).c_str(),
                  num(ro.x + r->pt2.x).c_str(), num(ro.y + r->pt2.y).c_str());
        } else {
          fprintf(out, "\n");
        }
      }
      if (bm_live(f, c.frame_propfam)) {
        fprintf(out, "    $comp_frame_properties_%d\n", c.frame_propfam);
        for_live_props(f, c.frame_propfam,
                       [&](INTEGER16 pr) { data_property(out, f, pr, "      "); });
      }
    }
  });
  fprintf(out, "# brim : end of brim data . \n");
  // Success is decided only after the close, since that is when the new file takes the place of
  // the previous one.
  if (!close_export(out, path)) *gen_ok = false;
}

void bm_generate_data_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  // The command takes no parameter: its two words must be the whole input, and otherwise nothing
  // is generated.
  if (n != 2) return bm_refuse("# GENerate DATa ", n, kw, 3, bm_nb_par_invalid);
  bool ok = false;
  bm_gen_data(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &ok);
  if (ok) {
    bm_show(" GENerate DATa ");
  } else {
    bm_show("# GENerate DATa ");
    bm_show("# !! error during data generation ");
  }
}

// ---------------------------------------------------------------------------
// symbol_script, own form.

namespace {

// Opens symbol_script into bm_fscr; logs why when it cannot.
bool open_script(const std::string& path) {
  // The handle goes into the global, so a generator that gets true here must close it and set it
  // back to null on its way out.
  bm_fscr = open_export(path);
  if (bm_fscr == nullptr)
    tm_debug("!! error :bm_gen_script  : file_path not open : \"%s\" ", path.c_str());
  return bm_fscr != nullptr;
}

}  // namespace

namespace {

// Both flavours of the symbol editor run the script.
const std::vector<tm_interp_split_t> symbol_script_readers = {tm_split_symbol_editor};

// Names the holder in refusal messages: kind "pin" with id 12 gives "pin 12".
std::string id_text(const char* kind, INTEGER16 id) {
  return std::string(kind) + " " + std::to_string(id);
}

// Writes the commands of the editor's own form and remembers what the replaying editor has been
// told so far. Line width and text height are repeated only when they change, and the box says
// where the object to select lies. Graphics must therefore be written before the properties that
// select through the box.
struct script {
  // Borrowed from the generator, which opens and closes it.
  FILE* out;
  // Points at the caller's success flag; the methods here only ever lower it.
  bool* gen_ok;
  // Width of the last template line command. Starting from 0 makes the first stroke with another
  // width write its own command.
  int width = 0;
  // Height of the last template property command, kept across components, pins and symbols in the
  // same way as the width.
  INTEGER32 height = 0;
  tm_pointreal_t box_lo{0, 0}, box_hi{0, 0};

  void line(const std::string& s) { fprintf(out, "%s\n", s.c_str()); }
  std::string pt(tm_pointreal_t p, const char* sep = " ") { return num(p.x) + sep + num(p.y); }

  // Sorts the two points into a lower and an upper corner, since a stroke may run in any
  // direction: (5, 9) and (2, 3) give lo (2, 3) and hi (5, 9).
  void set_box(tm_pointreal_t a, tm_pointreal_t b) {
    box_lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
    box_hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  // Every stroke overwrites the box instead of widening it, so after the walk it belongs to the
  // last stroke drawn. If there are no strokes it keeps the area set by the caller.
  void graphics(tm_file_index_t f, INTEGER16 gr) {
    if (!bm_live(f, gr)) return;
    each_stroke(
        f, gr, "bm_gen_script", "",
        [&](tm_pointreal_t p1, const tm_object_line_rec_t* l) {
          line("#  line_2d : ");
          if (l->line_width != width) {
            width = l->line_width;
            line(" template line " + std::to_string(width) + " ");
          }
          const tm_pointreal_t p2{p1.x + l->pt2.x, p1.y + l->pt2.y};
          line(" line start  " + num(p1.x) + "  " + num(p1.y));
          line(" line continue  " + num(p2.x) + "  " + num(p2.y));
          set_box(p1, p2);
        },
        [&](tm_pointreal_t p1, const tm_object_arc_rec_t* a) {
          line("#  arc_3pt : ");
          const tm_pointreal_t p2{p1.x + a->pt2.x, p1.y + a->pt2.y};
          const tm_pointreal_t p3{p1.x + a->pt3.x, p1.y + a->pt3.y};
          line(" line start  " + num(p1.x) + "  " + num(p1.y));
          line(" arc continue  " + num(p2.x) + "  " + num(p2.y));
          line(" arc stop  " + num(p3.x) + "  " + num(p3.y));
          set_box(p1, p2);
        });
  }

  // The property goes back to its own absolute position, separate from the base point, which
  // belongs to its holder. Name and value are words 3 and 4 of this command, and `carried` relies
  // on that order.
  static std::string add_line(tm_file_index_t f, INTEGER16 pr) {
    const tm_object_property_rec_t* p = bm_prop(f, pr);
    return " add property " + name_of(p) + " " + value_of(p) + "  " + num(bm_abs_origin(f, pr).x) +
           " " + num(bm_abs_origin(f, pr).y) + " ";
  }
  // Name and value are words 4 and 5 here. Changing the wording means changing the word numbers
  // tested in `carried`.
  static std::string select_prop_line(const tm_object_property_rec_t* p) {
    return " select prop edit " + name_of(p) + " " + value_of(p);
  }

  // Whether the replay gives back the property's name and value whole from
  // its select prop line (and, with `added`, its add property line);
  // otherwise it is left out, told with `holder` and counted.
  bool carried(tm_file_index_t f, INTEGER16 pr, bool added, const std::string& holder) {
    const tm_object_property_rec_t* p = bm_prop(f, pr);
    const std::string name = name_of(p), value = value_of(p);
    // The line is split by the script's own reader and the words compared, counting from 1: in
    // "select prop edit REF U1" word 4 must come back as REF and word 5 as U1. A name or value
    // that the reader would split or alter fails this test.
    bool ok = tm_interp_script_carries(select_prop_line(p), symbol_script_readers,
                                       {{4, name}, {5, value}});
    // The add line is tested only if the select line passed, so a property is refused at most
    // once.
    if (ok && added)
      ok =
          tm_interp_script_carries(add_line(f, pr), symbol_script_readers, {{3, name}, {4, value}});
    if (!ok) {
      tm_interp_script_property_refused(name, value, holder);
      *gen_ok = false;
    }
    return ok;
  }

  // The property block from its selection line on.
  void property_rest(tm_file_index_t f, INTEGER16 pr, const std::string& select,
                     tm_pointreal_t base) {
    const tm_object_property_rec_t* p = bm_prop(f, pr);
    // The holder is selected first, because the base point and the add command that follow work on
    // that selection.
    line(select);
    line(" basepoint edit " + pt(base) + " ");
    if (p->height != height) {
      height = p->height;
      line(" template property " + num(height) + " ");
    }
    line(add_line(f, pr));
    // The holder is dropped and the new property picked by name and value, so that the switch and
    // orientation changes below apply to the property alone.
    line(" unselect all ");
    line(select_prop_line(p));
    line(std::string(" change property switches ") + (p->fixed ? "fixed   " : "nofixed ") +
         (p->visible ? "visible " : "novisible "));
    orientation(p);
  }

  // Acts on the current selection, so the property's select line must already be written. Codes
  // other than 1 and 3 write no command and leave only a log line.
  void orientation(const tm_object_property_rec_t* p) {
    if (p->rotate == 1)
      line(" change property orientation  90 ");
    else if (p->rotate == 3)
      line(" change property orientation -90 ");
    else
      tm_debug(" !! warning :1: bm_gen_script : rotate: %d", p->rotate);
  }

  void property(tm_file_index_t f, INTEGER16 pr, const std::string& select, tm_pointreal_t base,
                const std::string& holder) {
    // Tested before anything is written, so a refused property leaves no partial block in the
    // script.
    if (!carried(f, pr, true, holder)) return;
    line(" unselect all ");
    property_rest(f, pr, select, base);
  }

  std::string area(const char* kind, tm_pointreal_t lo, tm_pointreal_t hi) {
    return std::string(" select area ") + kind + " edit " + pt(lo) + " " + pt(hi) + " ";
  }

  // A property that came with an instantiated symbol.
  void symbol_property(tm_file_index_t f, INTEGER16 pr, const std::string& select,
                       tm_pointreal_t base, const std::string& holder) {
    const tm_object_property_rec_t* p = bm_prop(f, pr);
    // A fixed property with no rotation needs no select line, so its name and value are not
    // tested. One that is not fixed, or has a rotate code from 1 to 3, will be named in the script
    // and must pass.
    const bool selected = !p->fixed || (p->rotate >= 1 && p->rotate <= 3);
    // A fixed property is not added again, so only its select line is tested; one that is not
    // fixed is tested for its add line too.
    if (selected && !carried(f, pr, !p->fixed, holder)) return;
    line(" unselect all ");
    // Fixed properties are taken as arriving with the instantiated symbol: at most their
    // orientation is set again. The others get the full block, with selection, base point and add
    // command.
    if (p->fixed) {
      if (p->rotate >= 1 && p->rotate <= 3) {
        line(select_prop_line(p));
        orientation(p);
      }
      return;
    }
    property_rest(f, pr, select, base);
  }
};

}  // namespace

// Refused properties and symbols lower `gen_ok` but do not stop the walk, so the script still
// rebuilds the rest. The target name is the same as in the other script form, and a successful run
// of either replaces the earlier script.
void bm_gen_script_brim(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  const std::string path = dir_of_edit() + "/symbol_script";
  if (!open_script(path)) return;
  *gen_ok = true;
  script s{bm_fscr, gen_ok};
  INTEGER32 step = 0;
  tm_inq_grid_step(f, &step, &bm_status);
  s.line("#    \"" + path + "\"");
  s.line("#");
  s.line("#  brim  script  \"");
  s.line("#");
  s.line(" grid step  " + num(step) + " ");
  bool first = true;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t cp = bm_abs_origin(f, comp);
    // The first component reuses the one already on the page: the script sets origin, page and
    // view, then selects the page less a 5000 margin. For a page of 200000 by 100000 that is
    // (5000, 5000) to (195000, 95000). Later components are created instead.
    if (first) {
      const tm_pointreal_t page = bm_page_dim(f);
      s.line(" origin  " + s.pt(cp) + " ");
      s.line(" template page   " + num(page.x) + "  " + num(page.y));
      s.line(" smash  on ");
      s.line(" snap   off  ");
      s.line(" view all edit ");
      s.line(" select area all edit " + s.pt({5000, 5000}) + " " +
             s.pt({page.x - 5000, page.y - 5000}) + " ");
      s.set_box({5000, 5000}, {page.x - 5000, page.y - 5000});
      first = false;
    } else {
      s.line(" unselect all ");
      s.line(" create component " + s.pt(cp) + " ");
      // The area reaches 5000 to the left and below the component's origin, 30000 to the right and
      // 15000 above. An origin of (50000, 40000) gives (45000, 35000) to (80000, 55000).
      const tm_pointreal_t lo{cp.x - 5000, cp.y - 5000}, hi{cp.x + 30000, cp.y + 15000};
      s.line(" select area all edit " + s.pt(lo) + " " + s.pt(hi) + " ");
      s.line(" edit component ");
      s.set_box(lo, hi);
    }
    // Acts on the area selected in either branch above, clearing it before the component's own
    // graphics are drawn.
    s.line(" delete ");
    s.line(" unselect all ");
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    // Must come before the body properties, whose selection area is the box that this call leaves
    // behind.
    s.graphics(f, c.body_graphics);
    if (bm_live(f, c.body_propfam)) {
      s.line(" owner body ");
      for_live_props(f, c.body_propfam, [&](INTEGER16 pr) {
        s.property(f, pr, s.area("body", s.box_lo, s.box_hi), cp, id_text("component", comp));
      });
    }
    s.line(" owner  pin ");
    bm_for_live_pins(f, comp, false, [&](INTEGER16 q) {
      const tm_pointreal_t qp = bm_abs_origin(f, q);
      s.line(" unselect all ");
      s.line(" add pin " + s.pt(qp));
      for_live_props(f, q, [&](INTEGER16 pr) {
        // A square of 1000 on each side of the pin picks it as holder: a pin at (20000, 10000) is
        // selected from (19000, 9000) to (21000, 11000).
        s.property(f, pr, s.area("pin", {qp.x - 1000, qp.y - 1000}, {qp.x + 1000, qp.y + 1000}), qp,
                   id_text("pin", q));
      });
    });
    bm_for_live_symbols(f, comp, [&](INTEGER16 sy) {
      s.line(" unselect all ");
      tm_string_record_t dir;
      if (!symbol_dir(f, sy, &dir)) {
        bm_line("# !! Ivalid Symbol : \"").add(dir).add("\" ").show();
        *gen_ok = false;
        return;
      }
      const std::string activate = " activate symbol " + bm_text(dir) + " ";
      // The folder has to survive as word 3 of the command. If it does not, the symbol is left out
      // together with its properties and pins, since they would have nothing to attach to.
      if (!tm_interp_script_carries(activate, symbol_script_readers, {{3, bm_text(dir)}})) {
        tm_interp_script_symbol_refused(bm_text(dir), id_text("symbol", sy));
        *gen_ok = false;
        return;
      }
      s.line(activate);
      const tm_pointreal_t sp = bm_abs_origin(f, sy);
      const tm_boundsreal_t b = bm_obj(f, sy)->bounds;
      // The bounds are relative to the symbol's origin, so the origin is added to get the area
      // that selects its body on the page.
      const tm_pointreal_t lo{sp.x + b.xmin, sp.y + b.ymin}, hi{sp.x + b.xmax, sp.y + b.ymax};
      s.line(" instantiate symbol " + s.pt(sp));
      const bm_symbol_parts parts = bm_parts_of_symbol(f, sy);
      s.line(" owner body ");
      for_live_props(f, parts.body_propfam, [&](INTEGER16 pr) {
        s.symbol_property(f, pr, s.area("body", lo, hi), sp, id_text("symbol", sy));
      });
      s.line(" owner pin ");
      // No add pin command is written here, because the pins come with the instantiated symbol;
      // only their properties are visited.
      bm_for_live_pins(f, sy, true, [&](INTEGER16 q) {
        const tm_pointreal_t qp = bm_abs_origin(f, q);
        for_live_props(f, q, [&](INTEGER16 pr) {
          s.symbol_property(f, pr,
                            s.area("pin", {qp.x - 1000, qp.y - 1000}, {qp.x + 1000, qp.y + 1000}),
                            qp, id_text("pin", q));
        });
      });
    });
    if (bm_live(f, c.frame)) {
      s.line(" unselect all ");
      s.line(" owner frame ");
      const tm_pointreal_t fp = bm_abs_origin(f, c.frame);
      if (bm_live(f, c.frame_graphics)) {
        const INTEGER16 rect = first_rectangle(f, c.frame_graphics);
        if (rect != 0) {
          tm_object_rectangle_rec_t* r;
          tm_rectangle_info_ptr(f, rect, &r, &bm_status);
          const tm_pointreal_t r1 = bm_abs_origin(f, rect);
          s.line(" add frame " + s.pt(r1) + " " + s.pt({r1.x + r->pt2.x, r1.y + r->pt2.y}) + " ");
        } else {
          // A live frame graphics object without a rectangle still gets its frame, with the
          // command written without corners.
          s.line(" add frame ");
        }
      }
      s.line(" unselect all ");
      for_live_props(f, c.frame_propfam, [&](INTEGER16 pr) {
        s.property(f, pr, s.area("frame", {fp.x - 1000, fp.y - 1000}, {fp.x + 1000, fp.y + 1000}),
                   fp, id_text("frame", c.frame));
      });
    }
  });
  // Ends the smash mode that the first component's block switched on.
  s.line(" smash  off ");
  s.line("# brim : end of brim script . ");
  if (!close_export(bm_fscr, path)) *gen_ok = false;
  // Cleared after a failed close as well, so the global never keeps a handle that has been given
  // up.
  bm_fscr = nullptr;
}

// ---------------------------------------------------------------------------
// symbol_script, Mentor form.

void bm_gen_script_mentor(tm_file_index_t f, bool* gen_ok) {
  *gen_ok = false;
  const std::string path = dir_of_edit() + "/symbol_script";
  if (!open_script(path)) return;
  *gen_ok = true;
  FILE* out = bm_fscr;
  auto line = [&](const std::string& s) { fprintf(out, "%s\n", s.c_str()); };
  // Page point that becomes (0, 0) in this form. It is set at the first live component, before any
  // coordinate is written.
  tm_pointreal_t centre{0, 0};
  // Shifts a page point to the centred coordinates: with the centre at (100000, 50000), the point
  // (120000, 40000) becomes 20000 and -10000.
  auto sc = [&](tm_pointreal_t p) { return num(p.x - centre.x) + "," + num(p.y - centre.y); };
  int width = 0;
  INTEGER32 height = 0;
  tm_pointreal_t box_lo{0, 0}, box_hi{0, 0};
  line("#    \"" + path + "\"");
  line("#");
  line("#  mentor  script --> mentor is a trademark of mentor graphics corp ");
  line("#");
  // The box around a stroke, in the script's centred coordinates.
  auto set_box = [&](tm_pointreal_t p1, tm_pointreal_t p2) {
    const tm_pointreal_t a{p1.x - centre.x, p1.y - centre.y}, b{p2.x - centre.x, p2.y - centre.y};
    box_lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
    box_hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
  };
  auto graphics = [&](INTEGER16 gr) {
    if (!bm_live(f, gr)) return;
    each_stroke(
        f, gr, "bm_gen_script", "",
        [&](tm_pointreal_t p1, const tm_object_line_rec_t* l) {
          line("#  line_2d : ");
          if (l->line_width != width) {
            width = l->line_width;
            // This form knows two widths only: 1 is written as not bold and anything else as bold.
            line(width == 1 ? " template line -nobold " : " template line -bold ");
          }
          const tm_pointreal_t p2{p1.x + l->pt2.x, p1.y + l->pt2.y};
          line(" initial " + sc(p1) + ",edit ");
          line(" terminal  " + sc(p2) + ",edit ");
          set_box(p1, p2);
        },
        [&](tm_pointreal_t p1, const tm_object_arc_rec_t* a) {
          line("#  arc_3pt : ");
          const tm_pointreal_t p2{p1.x + a->pt2.x, p1.y + a->pt2.y};
          const tm_pointreal_t p3{p1.x + a->pt3.x, p1.y + a->pt3.y};
          line(" initial  " + sc(p1) + ",edit ");
          line(" arc  " + sc(p2) + ",edit ");
          line(" terminal  " + sc(p3) + ",edit ");
          set_box(p1, p2);
        });
  };
  // For points that are already centred, such as the box corners. Passing those to `sc` would
  // subtract the centre twice.
  auto scpt = [&](tm_pointreal_t p) { return num(p.x) + "," + num(p.y); };
  auto property = [&](INTEGER16 pr, const std::string& mark, const std::string& select,
                      tm_pointreal_t base, const char* owner) {
    const tm_object_property_rec_t* p = bm_prop(f, pr);
    line(" unselect all ");
    // The area is given in two steps: the mark sets one corner and the select line the opposite
    // one, so the two must stay together in this order.
    line(" mark " + mark + ",edit ");
    line(select);
    line(" basepoint  " + sc(base) + ",edit ");
    if (p->height != height) {
      height = p->height;
      line(" template text b l 0  " + num(height) + " ");
    }
    const std::string nm = name_of(p);
    // The name is copied into a toolkit string record, the form that the comparison with the
    // reserved words takes.
    const tm_string_record_t nrec = [&] {
      tm_string_record_t r;
      tm_copy_string(nm.c_str(), static_cast<INTEGER32>(nm.size()), &r);
      return r;
    }();
    bool reserved = false;
    // Names in this list get no owner line. A property called "pin" goes straight to its add
    // command, while one called "ref" on a body first gets " owner ref -body ".
    for (const char* w : {"inst", "pin", "net", "class", "global", "frexp"})
      if (tm_const_iden_string(w, &nrec)) reserved = true;
    if (!reserved) line(" owner " + nm + " " + owner + " ");
    const tm_pointreal_t a = bm_abs_origin(f, pr);
    line(" add property " + nm + " " + value_of(p) + " " + num(a.x - centre.x) + " " +
         num(a.y - centre.y) + ",edit ");
    line(" unselect all ");
    // The new text is picked by a point 1000 to the right of and above its origin: a property at
    // centred (3000, -2000) is selected at (4000, -1000).
    line(" select text " + num(a.x - centre.x + 1000) + "," + num(a.y - centre.y + 1000) +
         ",edit ");
    line(" change text switches " + nm + " -instance " + (p->fixed ? "-fixed   " : "-nofixed ") +
         (p->visible ? "-nohidden " : "-hiden "));
    if (p->rotate == 1)
      line(" change text orientation  " + nm + "  90 ");
    else if (p->rotate == 3)
      line(" change text orientation  " + nm + "  -90 ");
    else
      tm_debug(" !! warning :1: bm_gen_script : rotate: %d", p->rotate);
  };
  // Used for components and symbols alike; in both cases each pin is added by a command before its
  // properties.
  auto pins = [&](INTEGER16 owner, bool of_symbol) {
    bm_for_live_pins(f, owner, of_symbol, [&](INTEGER16 q) {
      const tm_pointreal_t qp = bm_abs_origin(f, q);
      line(" unselect all ");
      line(" add pin " + sc(qp) + ",edit ");
      for_live_props(f, q, [&](INTEGER16 pr) {
        property(pr, sc({qp.x - 1000, qp.y - 1000}),
                 " select area -pin " + sc({qp.x + 1000, qp.y + 1000}) + ",edit ", qp, "-pin");
      });
    });
  };
  bool first = true;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t cp = bm_abs_origin(f, comp);
    if (first) {
      const tm_pointreal_t page = bm_page_dim(f);
      // The centre is taken from the first live component's pass and kept for all later ones, so
      // the whole script shares one coordinate system. It must be set before the origin line,
      // which already uses it.
      centre = {page.x / 2, page.y / 2};
      line(" origin  " + sc(cp) + ",edit ");
      line(" template page  " + num(page.x) + " " + num(page.y) + " 0.25 inches ");
      line(" view all -edit ");
      line(" unselect all ");
      first = false;
    }
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    // Drawn first because the properties that follow select their holder through the box of the
    // last stroke.
    graphics(c.body_graphics);
    for_live_props(f, c.body_propfam, [&](INTEGER16 pr) {
      property(pr, scpt(box_lo), " select area " + scpt(box_hi) + ",edit ", cp, "-body");
    });
    pins(comp, false);
    // Symbols are written out here as plain strokes, properties and pins, not instantiated, so no
    // folder is looked up and an unknown link does not make this form fail.
    bm_for_live_symbols(f, comp, [&](INTEGER16 sy) {
      line(" unselect all ");
      const bm_symbol_parts sp = bm_parts_of_symbol(f, sy);
      graphics(sp.body_graphics);
      for_live_props(f, sp.body_propfam, [&](INTEGER16 pr) {
        property(pr, scpt(box_lo), " select area " + scpt(box_hi) + ",edit ", cp, "-body");
      });
      pins(sy, true);
    });
    if (bm_live(f, c.frame)) {
      line(" unselect all ");
      const tm_pointreal_t fp = bm_abs_origin(f, c.frame);
      if (bm_live(f, c.frame_graphics)) {
        const INTEGER16 rect = first_rectangle(f, c.frame_graphics);
        if (rect != 0) {
          tm_object_rectangle_rec_t* r;
          tm_rectangle_info_ptr(f, rect, &r, &bm_status);
          const tm_pointreal_t r1 = bm_abs_origin(f, rect);
          // As with the areas, the mark gives the first corner of the frame and the next command
          // the opposite one.
          line(" mark " + sc(r1) + ",edit ");
          line(" add frame " + sc({r1.x + r->pt2.x, r1.y + r->pt2.y}) + ",edit");
        } else {
          // Without a rectangle a small frame around the page centre stands in, from (-1, -1) to
          // (1, 1).
          line(" mark -1,-1,edit");
          line(" add frame 1,1,edit");
        }
      }
      line(" unselect all ");
      // No test of the family is needed, as a holder that is not live simply yields no properties.
      for_live_props(f, c.frame_propfam, [&](INTEGER16 pr) {
        property(pr, sc({fp.x - 1000, fp.y - 1000}),
                 " select area -frame " + sc({fp.x + 1000, fp.y + 1000}) + ",edit ", fp, "-frame");
      });
    }
  });
  line("# brim : end of mentor  script . ");
  if (!close_export(bm_fscr, path)) *gen_ok = false;
  bm_fscr = nullptr;
}

void bm_generate_script_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  // The third word is optional; leaving it out selects the editor's own form.
  if (n != 2 && n != 3) return bm_refuse("# GENerate SCRipt ", n, kw, 3, bm_nb_par_invalid);
  bool mentor = false;
  if (n == 3) {
    // Only the first letter counts, in either case, so "m" and "Mentor" choose the same form. An
    // empty word is read as a blank and refused like any other letter.
    const char c = kw[2].len > 0 ? kw[2].char_[0] : ' ';
    if (c == 'm' || c == 'M')
      mentor = true;
    else if (c != 'b' && c != 'B')
      return bm_refuse("# GENerate SCRipt ", n, kw, 3,
                       "# !! error : 3rd parameter invalid : should be : \"b\" or \"m\" ");
  }
  // Starts false, and is reported as success only if the chosen generator raised it and nothing
  // lowered it again.
  bool ok = false;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  if (mentor)
    bm_gen_script_mentor(f, &ok);
  else
    bm_gen_script_brim(f, &ok);
  if (ok) {
    bm_line(" GENerate SCRipt ").add(mentor ? " Mentor " : " Brim ").show();
  } else {
    bm_line("# GENerate SCRipt ").add(mentor ? " Mentor " : " Brim ").show();
    bm_show("# !! error during script generation ");
  }
}
