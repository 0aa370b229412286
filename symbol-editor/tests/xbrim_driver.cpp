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
#include "command_table.h"
#include "tm_interp.h"
#include "tm_output.h"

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

void do_cmd(INTEGER16* n, tm_string_record_t* kw) {
  tm_interp_do_cmd(n, kw);
}

// BYE and QUIT end the run: the rest of the command file is not read.
bool run_ended() {
  return tm_iext.end_flag;
}

// The model's handlers run with this flavour's file slots.
#define BM_XL_MODEL_ENTRY(W1, EXACT, W2, W3, TEST, HANDLER, CANONICAL, N) \
  {W1, EXACT, W2, W3, TEST, shared<HANDLER>, nullptr, CANONICAL, N},

// The table: the symbol editor's list without the Motif program's commands,
// then the entries of this flavour alone.
const tm_command_t commands[] = {
    BM_COMMANDS(BM_COMMAND_ENTRY, BM_XL_MODEL_ENTRY, BM_COMMAND_NONE){
        "ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    {"DEF", 0, "MEN", nullptr, nullptr, bm_define_menu_cmd, nullptr, "DEFine MENu", 2},
    {"DO", 2, nullptr, nullptr, nullptr, do_cmd, nullptr, "DO", 1},
};
#undef BM_XL_MODEL_ENTRY

const tm_interp_program_t program = [] {
  tm_interp_program_t p =
      bm_interp_program(commands, static_cast<int>(sizeof commands / sizeof commands[0]));
  p.msg_unknown = "#  !!! Unknown Command  ?? ";
  p.interrupt_pending = run_ended;
  tm_xl_interp_hooks(&p);
  return p;
}();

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
  bm_init_edit_state();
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
  tm_vext.cursessfile = toolkit::output::open_fixed(dir + "/current_session");

  tm_string_record_t d, type;
  tm_copy_const(dir.c_str(), &d);
  tm_copy_const("symbol", &type);
  tm_file_index_t slot = 0;
  tm_file_open(&d, &type, &slot, &st);
  tm_check(&st);
  bm_pext.file_id_edit = bm_pext.file_id_context = bm_pext.file_id_cur = slot;
  bm_xl_enter();
  bm_prepare_edit_symbol(slot, &st);
  bm_take_first_component(slot);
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
  printf(" -- brim  execution complete...%d error(s), %d warning(s) --\n", bm_summary_errors(),
         bm_summary_warnings());
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fclose(tm_vext.debugfile);
  // Like the editor, which ends its process group: the design data is not
  // taken apart first.
  _exit(0);
}
