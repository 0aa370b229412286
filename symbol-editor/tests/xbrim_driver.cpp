// A small program around the symbol editor's Xlib-flavour handlers (the
// objects brim1 and brim2) for the tests: it opens the Xlib window with the
// edit, command-line, message-list and context viewports, opens the symbol
// directory, runs the command file through the shared interpreter and ends
// like the editor does (BYE writes a new version, QUIT does not).
//
//   xbrim_driver DIR [CMDFILE [ARG...]]
//
// The journal (DIR/current_session), the object dump (LIST OBJ), the data
// dump (GENerate DATa) and the check's report are its outputs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bm_xl.h"
#include "tm_interp.h"

namespace {

STATUS_T st{};
constexpr char EDIT = 1, CMD = 2, LIST = 3, CONTEXT = 4;

// The sheet editor's layout of the four viewports.
tm_viewport_init_rec_t layout[tm_max_viewports] = {
    {{400, 500, 99600, 74900}, {1, 0, 3, 0}},
    {{400, 95500, 73300, 99500}, {1, 0, 3, 0}},
    {{400, 75400, 73300, 95000}, {1, 0, 3, 0}},
    {{73700, 75400, 99600, 99500}, {1, 0, 3, 0}},
};

// Commands of the symbol editor outside the Xlib handlers run on the shared
// bodies with this flavour's file slots.
template <void (*F)(INTEGER16*, bm_array_keyword_t)>
void shared(INTEGER16* n, tm_string_record_t* kw) {
  bm_xl_enter();
  F(n, kw);
  bm_xl_leave();
}

void list_obj(INTEGER16*, tm_string_record_t*) {
  if (bm_pext.file_id_edit > 0) tm_object_list(bm_pext.file_id_edit, &st);
}

void do_cmd(INTEGER16* n, tm_string_record_t* kw) {
  tm_interp_do_cmd(n, kw);
}

// BYE and QUIT end the run: the rest of the command file is not read.
bool run_ended() {
  return tm_iext.end_flag;
}

bool second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'o' || kw[1].char_[0] == 'O');
}

const tm_command_t commands[] = {
    {"ACT", 0, "SYM", nullptr, nullptr, bm_activate_symbol_cmd, nullptr, "ACTivate SYMbol", 2},
    {"ADD", 0, "PIN", nullptr, nullptr, bm_add_pin_cmd, nullptr, "ADD PIN", 2},
    {"ADD", 0, "PRO", nullptr, nullptr, bm_add_property_cmd, nullptr, "ADD PROperty", 2},
    {"ADD", 0, "FRA", nullptr, nullptr, bm_add_frame_cmd, nullptr, "ADD FRAme", 2},
    {"ARC", 0, "CON", nullptr, nullptr, bm_arc_continue_cmd, nullptr, "ARC COntinue", 2},
    {"ARC", 0, "STO", nullptr, nullptr, bm_arc_stop_cmd, nullptr, "ARC STop", 2},
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    {"BASE", 0, nullptr, nullptr, nullptr, bm_base_point_cmd, nullptr, "BASEpoint", 1},
    {"BYE", 3, nullptr, nullptr, nullptr, bm_bye_cmd, nullptr, "BYE", 1},
    {"DEF", 0, "MEN", nullptr, nullptr, bm_define_menu_cmd, nullptr, "DEFine MENu", 2},
    {"DO", 2, nullptr, nullptr, nullptr, do_cmd, nullptr, "DO", 1},
    {"DEL", 0, nullptr, nullptr, nullptr, bm_delete_cmd, nullptr, "DELete", 1},
    {"DIS", 0, nullptr, nullptr, nullptr, bm_display_cmd, nullptr, "DISplay", 1},
    {"COP", 0, nullptr, nullptr, nullptr, bm_copy_cmd, nullptr, "COPy", 1},
    {"CHA", 0, "FRA", "DIM", nullptr, bm_change_frame_dimension_cmd, nullptr,
     "CHAnge FRAme DIMension", 3},
    {"CHA", 0, "PRO", "HEI", nullptr, bm_change_prop_height_cmd, nullptr, "CHAnge PROperty HEIght",
     3},
    {"CHA", 0, "PRO", "ORI", nullptr, bm_change_prop_orientation_cmd, nullptr,
     "CHAnge PROperty ORIentation", 3},
    {"CHA", 0, "PRO", "POS", nullptr, bm_change_prop_position_cmd, nullptr,
     "CHAnge PROperty POSition", 3},
    {"CHA", 0, "PRO", "VAL", nullptr, bm_change_prop_value_cmd, nullptr, "CHAnge PROperty VALue",
     3},
    {"CHA", 0, "SYM", "SEA", nullptr, bm_change_symb_search_path_cmd, nullptr,
     "CHAnge SYMbol SEArch_path", 3},
    {"CHE", 0, "SYM", nullptr, nullptr, bm_check_symbol_cmd, nullptr, "CHEck SYMbol", 2},
    {"CRE", 0, "COM", nullptr, nullptr, bm_create_component_cmd, nullptr, "CREate COMponent", 2},
    {"EDI", 0, "COM", nullptr, nullptr, bm_edit_component_cmd, nullptr, "EDIt COMponent", 2},
    {"EDI", 0, "PRO", nullptr, nullptr, bm_edit_property_cmd, nullptr, "EDIt PROperty", 2},
    {"GEN", 0, "DAT", nullptr, nullptr, shared<bm_generate_data_cmd>, nullptr, "GENerate DATa", 2},
    {"GRID", 0, nullptr, nullptr, second_begins_with_o, bm_grid_state_cmd, nullptr, "GRId", 1},
    {"GRID", 0, "ST", nullptr, nullptr, bm_grid_step_cmd, nullptr, "GRId STep", 2},
    {"GRO", 0, "SYM", nullptr, nullptr, bm_grow_symbol_cmd, nullptr, "GROw SYMbol", 2},
    {"INS", 0, "SYM", nullptr, nullptr, bm_instantiate_symbol_cmd, nullptr, "INStantiate SYMbol",
     2},
    {"LIN", 0, "CON", nullptr, nullptr, bm_line_continue_cmd, nullptr, "LINe CONtinue", 2},
    {"LIN", 0, "STA", nullptr, nullptr, bm_line_start_cmd, nullptr, "LINe STArt", 2},
    {"LIST", 0, "OBJ", nullptr, nullptr, list_obj, nullptr, "LIST OBJ", 2},
    {"MAR", 0, "REC", nullptr, nullptr, bm_mark_rectangle_cmd, nullptr, "MARk RECtangle", 2},
    {"MAR", 0, nullptr, nullptr, nullptr, bm_mark_cmd, nullptr, "MARk", 1},
    {"MOV", 0, nullptr, nullptr, nullptr, bm_move_cmd, nullptr, "MOVe", 1},
    {"ORI", 0, nullptr, nullptr, nullptr, bm_origin_cmd, nullptr, "ORIgin", 1},
    {"OWN", 0, nullptr, nullptr, nullptr, shared<bm_owner_cmd>, nullptr, "OWNer", 1},
    {"POP", 0, nullptr, nullptr, nullptr, bm_pop_cmd, nullptr, "POP", 1},
    {"REDO", 0, nullptr, nullptr, nullptr, shared<bm_redo_cmd>, nullptr, "REDO", 1},
    {"QUIT", 4, nullptr, nullptr, nullptr, shared<bm_quit_cmd>, nullptr, "QUIT", 1},
    {"SEA", 0, nullptr, nullptr, nullptr, shared<bm_search_cmd>, nullptr, "SEArch", 1},
    {"SEL", 0, "ARE", nullptr, nullptr, shared<bm_select_area_cmd>, nullptr, "SELect AREa", 2},
    {"SEL", 0, "OBJ", nullptr, nullptr, shared<bm_select_object_cmd>, nullptr, "SELect OBJect", 2},
    {"SEL", 0, "PRO", nullptr, nullptr, shared<bm_select_prop_cmd>, nullptr, "SELect PROperty", 2},
    {"SMA", 0, nullptr, nullptr, nullptr, shared<bm_smash_cmd>, nullptr, "SMAsh", 1},
    {"STA", 0, "OBJ", nullptr, nullptr, shared<bm_status_object_cmd>, nullptr, "STAtus OBJect", 2},
    {"TEM", 0, "PRO", nullptr, nullptr, shared<bm_template_prop_cmd>, nullptr, "TEMplate PROperty",
     2},
    {"UNDO", 0, nullptr, nullptr, nullptr, shared<bm_undo_cmd>, nullptr, "UNDO", 1},
    {"UNS", 0, "ALL", nullptr, nullptr, shared<bm_unselect_all_cmd>, nullptr, "UNSelect ALL", 2},
    {"UNS", 0, "ARE", nullptr, nullptr, shared<bm_unselect_area_cmd>, nullptr, "UNSelect AREa", 2},
    {"VIE", 0, "SYM", nullptr, nullptr, shared<bm_view_symbol_cmd>, nullptr, "VIEw SYMbol", 2},
};

const tm_interp_program_t program = {
    "bm_process_command",
    "bm_exec_cmd",
    commands,
    static_cast<int>(sizeof commands / sizeof commands[0]),
    tm_split_both_quotes,
    true,
    bm_pext.ext_arg,
    bm_pext.top_var,
    "#  !!! Unknown Command  ?? ",
    "# error on : ",
    "# found invalid $arg(n) in command line ",
    "# found invalid $var(n) in command line ",
    " bm_process_command  : bad first char !! ",
    "bmp_",
    "/brim/help/list_commands",
    "/brim/help/bm_1_",
    nullptr,
    run_ended,
    nullptr,
    nullptr,
    nullptr,
};

// The pixels of a viewport's clip window by colour index (8: none of the
// eight), printed as "pixels NAME n0 .. n8" when XBRIM_PIXELS is set.
void print_pixels(const char* name, char vp) {
  const tm_bounds16_t& w = tm_vext.viewport[vp - 1].clip_wind;
  XSync(tm_vext.dpy, False);
  XImage* im = XGetImage(tm_vext.dpy, tm_vext.win, w.xmin, w.ymin,
                         static_cast<unsigned>(w.xmax - w.xmin + 1),
                         static_cast<unsigned>(w.ymax - w.ymin + 1), AllPlanes, ZPixmap);
  if (im == nullptr) return;
  long count[9] = {};
  for (int y = 0; y <= w.ymax - w.ymin; ++y)
    for (int x = 0; x <= w.xmax - w.xmin; ++x) {
      const unsigned long p = XGetPixel(im, x, y);
      int k = 8;
      for (int c = 0; c < 8; ++c)
        if (tm_vext.colorrec[c].pixel == p) {
          k = c;
          break;
        }
      ++count[k];
    }
  XDestroyImage(im);
  printf("pixels %s", name);
  for (long c : count) printf(" %ld", c);
  printf("\n");
}

void set_up_state() {
  bm_pext.pick_aperture = {10, 10};
  bm_pext.owner_prop = 1;
  bm_pext.object_cur_origin = {512, 290};
  bm_pext.cur_line_width = 1;
  bm_pext.cur_prop_height = 2000;
  tm_interp_empty_params(bm_pext.ext_arg);
  tm_interp_empty_params(bm_pext.top_var);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s DIR [CMDFILE [ARG...]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  tm_store_arg(argc, argv);
  tm_vext.debugfile = fopen((dir + "/debug_brim").c_str(), "w");
  set_up_state();

  tm_point16_t size;
  INTEGER32 planes = 0;
  tm_init(4, layout, ("brim  " + dir).c_str(), &size, &planes, &st);
  tm_vext.viewport_edit = EDIT;
  tm_vext.viewport_cmd = CMD;
  tm_vext.viewport_list = LIST;
  tm_vext.viewport_context = CONTEXT;
  tm_vext.viewport_activ = CONTEXT;
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 6;
  tm_vext.display_on = true;
  if (tm_vext.dpy != nullptr) {
    // Drawing waits for the window to be on the screen.
    XSync(tm_vext.dpy, False);
    XEvent ev;
    do {
      XWindowEvent(tm_vext.dpy, tm_vext.win, ExposureMask, &ev);
    } while (ev.xexpose.count != 0);
  }

  tm_copy_const((dir + "/current_session").c_str(), &tm_vext.cursessname);
  bool ok = false;
  tm_popen_file(&tm_vext.cursessname, 'w', false, &tm_vext.cursessfile, &ok);

  tm_string_record_t d, type;
  tm_copy_const(dir.c_str(), &d);
  tm_copy_const("symbol", &type);
  tm_file_index_t slot = 0;
  tm_file_open(&d, &type, &slot, &st);
  tm_check(&st);
  bm_pext.file_id_edit = bm_pext.file_id_context = bm_pext.file_id_cur = slot;
  bm_xl_enter();
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, &st);
  if (primary == 0)
    bm_setup_new_apfile(&st);
  else
    bm_set_fixed_bits(slot);
  INTEGER16 comp = 0, fam = 0;
  bm_inq_first_comp_id(slot, &fam, &comp, &bm_status);
  if (comp >= 1 && comp <= bm_id_max(slot)) {
    tm_vext.edit_comp_id = comp;
    tm_inq_object_origin(slot, comp, &bm_pext.object_cur_origin);
  } else {
    bm_pext.object_cur_origin = {100000, 100000};
  }
  tm_vext.obj_pos = bm_pext.object_cur_origin;
  tm_inq_snap_state(slot, &tm_iext.snap_state, &bm_status);
  tm_undo_init(slot);
  if (tm_vext.dpy != nullptr) {
    tm_display_picture_all(EDIT, static_cast<char>(slot));
    tm_display_picture_all(CONTEXT, static_cast<char>(slot));
  }

  tm_interp_register(&program);
  if (argc > 2) {
    bm_line line(" do ");
    line.add(argv[2]).add(" ");
    for (int k = 3; k < argc && k < 33; ++k) {
      tm_string_record_t a;
      tm_copy_const(argv[k], &a);
      bm_pext.ext_arg[k - 3] = a;
      line.word(a);
    }
    tm_interp_process_command(&line.r, bm_pext.ext_arg, bm_pext.top_var);
  }

  if (getenv("XBRIM_PIXELS") != nullptr && tm_vext.dpy != nullptr) {
    print_pixels("EDIT", EDIT);
    print_pixels("CONTEXT", CONTEXT);
  }

  // The pop-up menu tree the run defined, as a menu file.
  if (const char* menu = getenv("XBRIM_MENU"); menu != nullptr) {
    tm_string_record_t m;
    tm_copy_const(menu, &m);
    tm_print_menu(&m);
  }

  // The end of the run: BYE asked for a new version, QUIT (or the end of the
  // command file) for none.
  tm_file_close(bm_pext.file_id_edit, bm_pext.save_to_do, &st);
  tm_terminate(&st);
  printf(" -- brim  execution complete...%d error(s), %d warning(s) --\n", tm_vext.num_errors,
         tm_iext.num_warnings);
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fclose(tm_vext.debugfile);
  // Like the editor, which ends its process group: the design data is not
  // taken apart first.
  _exit(0);
}
