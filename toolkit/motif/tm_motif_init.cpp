// The Motif main window: the application shell, tool bars with their menus,
// the command entry, the three tool-bar buttons, the tab stack with the EDIT
// and CONTEXT drawing pages and the HISTORY text; colours, the graphics
// context and the cursors.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <X11/xpm.h>
#include <Xm/DrawingA.h>
#include <Xm/LabelG.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TabStack.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "tm_motif_icons.h"
#include "tm_motif_internal.h"
#include "tm_picture.h"
#include "tm_platform.h"
#include "tm_buckets.h"
#include "tm_navigation.h"

namespace {

// The sheet walks of the core (display, selection and deletion of parts)
// draw through these: on a Motif page, with the status word the walks use.
void draw_object_on_page(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                         bool refresh_only, bool disp_on, bool force_sel) {
  tm_display_object(file_index, obj_id, inst_id, refresh_only, disp_on, force_sel, status);
}

void draw_net_on_page(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on) {
  tm_display_net(file_index, net_id, disp_on, status);
}

// Serves both as the Xt application class and as the first window title, blanks included, so a
// change here also changes which resource entries match the program.
constexpr const char* app_class = " Velumora Editor ";

// The menus of each tool bar, in their order from left to right.
struct MenuHook {
  // The table holds addresses, not values: count, items and tooltip are read when build_menus
  // runs, so they may be filled in after this table is initialised but must be ready before
  // tm_init builds the tool bars.
  INTEGER32* count;
  OpenMotif_RefMenuItem** items;
  const char** tooltip;
  XtCallbackProc callback;
  INTEGER32 number;
};

// NN keeps its leading zero because it is pasted into the names. For the number, 1 is pasted in
// front and 100 taken off: 08 gives 108 - 100 = 8, where a bare 08 would be an invalid octal
// constant.
#define TM_MENU_HOOK_ENTRY(NN)                                                          \
  {&tm_nmenu_items##NN, &tm_menu_items##NN, &tm_Menu##NN##_tooltip, menu##NN##_path_cb, \
   1##NN - 100},

const MenuHook menu_hooks[] = {TM_MOTIF_FOR_EACH_MENU(TM_MENU_HOOK_ENTRY)};

void build_menu(Widget toolbar, const MenuHook& m) {
  BuildPulldownItem(toolbar, *m.count, *m.items, true, *m.tooltip, m.callback, m.number);
}

// Builds the menus numbered first to last whose count is above 0 (menu 01
// always).
void build_menus(Widget toolbar, INTEGER32 first, INTEGER32 last) {
  for (const MenuHook& m : menu_hooks) {
    // The numbers have gaps, and each call picks a range: with 11 to 19, menu 5 is passed over
    // here, and a menu 12 with a count of 0 by the next test.
    if (m.number < first || m.number > last) continue;
    if (m.number == 1 || *m.count > 0) build_menu(toolbar, m);
  }
}

// Creates the button unmanaged, gives it its picture and only then manages it, so that the tool
// bar lays it out at its final size. If the XPM data can not be turned into a pixmap, the button
// still works and shows its widget name as the label.
Widget make_button(Widget toolbar, const char* name, const char* tooltip, const char** xpm) {
  XmString tip = XmStringCreateLocalized(const_cast<char*>(tooltip));
  Widget b =
      XtVaCreateWidget(name, xmPushButtonWidgetClass, toolbar, XmNtoolTipString, tip, nullptr);
  Pixmap pix = None;
  Pixmap mask = None;
  Display* d = XtDisplay(b);
  Window r = RootWindowOfScreen(XtScreen(b));
  if (XpmCreatePixmapFromData(d, r, const_cast<char**>(xpm), &pix, &mask, nullptr) == XpmSuccess) {
    XtVaSetValues(b, XmNlabelPixmap, pix, XmNlabelType, XmPIXMAP, nullptr);
    // Only the picture is handed to the button, so the mask can go at once; the picture itself
    // must live as long as the button shows it.
    if (mask != None) XFreePixmap(d, mask);
  }
  XtManageChild(b);
  return b;
}

// The noreturn promise rests on tm_set_status not coming back for this code: tm_init goes on to
// use what the failed step should have delivered.
[[noreturn]] void fail_init(const char* line, STATUS_T* st) {
  tm_debug("%s", line);
  tm_set_status(tm_ui_code_init_not_done, st);
}

}  // namespace

// The text doubles as the widget name of the page in tm_init, which also fills in xstr; until then
// xstr is null and must not be given to a widget.
TabStackLabel tabstacklab[3] = {{"     EDIT            ", nullptr},
                                {"     CONTEXT         ", nullptr},
                                {"     HISTORY         ", nullptr}};
// Each text is 21 characters long, as in the plain set, so marking a tab as selected does not
// change its character count. Entries must stay in page order, since both arrays are indexed by
// page number.
TabStackLabel tabstacklabsel[3] = {{" ((((( EDIT )))))    ", nullptr},
                                   {" ((((( CONTEXT ))))) ", nullptr},
                                   {" ((((( HISTORY ))))) ", nullptr}};

// More than an on/off flag: when keep_caps_lock is set, page_key stores the whole modifier state
// of a Caps Lock press or release here, other modifier bits included.
INTEGER32 CapsLockState = 1;

// Xt falls back on these only when it finds no application defaults file for the class. The
// closing nullptr ends the list and must stay last.
const char* OpenMotif_fallbacks[] = {
    "?.toolTipEnable:          True", "?.toolTipPostDelay:       300",
    "?.toolTipPostDuration:    6000", "?.XmNkeyboardFocusPolicy: XmPOINTER", nullptr};

// Builds the whole interface in one pass: hooks and state, display, colours, widgets, pixmaps,
// realization, cursors, and last the callbacks. Later steps use what earlier ones stored in
// tm_vext, so the order matters. A status that is not ok on entry makes it return with nothing
// built. On success, size receives the highest pixel coordinates of a drawing page; windowname and
// nplanes are ignored.
void tm_init(const char* windowname, tm_point16_t* size, INTEGER32* nplanes, STATUS_T* st) {
  (void)windowname;
  (void)nplanes;
  tm_debug(" tm_init :  start \n");
  if (st->all != tm_operation_ok) return;
  tm_debug_test();
  if (tm_vext.init_done) tm_set_status(tm_ui_code_already_initialized, st);

  // A process-group leader of its own, so that the quit can end the
  // program's co-processes without touching whatever started it.
  setpgid(0, 0);

  tm_display_object_hook = draw_object_on_page;
  tm_display_net_hook = draw_net_on_page;
  tm_history_pane_hook = tm_motif_history_pane;
  tm_command_entry_hook = tm_motif_command_entry;
  tm_connect_shell_history();

  tm_vext.lpplot_scale = 1;
  tm_vext.num_file_open = 0;
  tm_vext.cur_file = 0;
  tm_reset_object_state();
  tm_vext.color_obj_selected = 2;
  tm_vext.color_max_cur = 1;
  tm_vext.base_point = {0, 0};
  tm_vext.transcript_state = true;
  tm_vext.obj_pos = {0, 0};
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_vext.pixel_ptr1 = {0, 0};
  tm_vext.pixel_ptr2 = {0, 0};
  // Both pages need a scale other than 0: with 0, tm_darea_pointer_position would skip the
  // conversion and leave obj_pos at its old value.
  tm_vext.curdarea_object_scale[0] = 1;
  tm_vext.curdarea_object_scale[1] = 1;
  tm_vext.dim_pin = 1000;
  tm_vext.display_rectangle_todo = false;
  tm_vext.cmd_executing = false;
  tm_empty_key_bindings();

  // The application: the program's own arguments give Xt its standard options.
  XtSetLanguageProc(nullptr, nullptr, nullptr);
  XtToolkitInitialize();
  tm_vext.app = XtCreateApplicationContext();
  // Has to come before XtOpenDisplay, which builds the resource database of the display and looks
  // at the fallbacks then.
  XtAppSetFallbackResources(tm_vext.app, const_cast<String*>(OpenMotif_fallbacks));
  // Writable static storage, because Xt may rearrange the argument vector it is given and a string
  // literal must not be written to.
  static char fallback_name[] = "velumora";
  static char* fallback_argv[] = {fallback_name, nullptr};
  // Without arguments from the program the count is 1, matching the single name in fallback_argv.
  int argc = tm_vext.argv_main != nullptr ? tm_vext.argc_main : 1;
  char** argv = tm_vext.argv_main != nullptr ? tm_vext.argv_main : fallback_argv;
  // The null display name leaves the choice to a -display argument or the DISPLAY environment
  // variable.
  Display* dpy = XtOpenDisplay(tm_vext.app, nullptr, nullptr, app_class, nullptr, 0, &argc, argv);
  // Opening the display ran Xt's language procedure, which adopted the
  // user's locale: it stays for typed text, while every number the program
  // reads or writes (plots, netlists, dumps, lists, journals) keeps the
  // point of the C form.
  setlocale(LC_NUMERIC, "C");
  // The one failure here that does not go through the status: with no display there is nothing to
  // build on, and the process ends with exit code 1.
  if (dpy == nullptr) {
    printf(" !! Xerror : Can't open X display :  From   Open Motif + X Tool Kit \n");
    fflush(stdout);
    exit(1);
  }
  // Pointer focus sends keys to the widget under the pointer, so a drawing page receives them
  // without being clicked first. The title is a starting value that tm_motif_title_from_slot
  // replaces.
  tm_vext.top_window =
      XtVaAppCreateShell(nullptr, app_class, sessionShellWidgetClass, dpy, XmNkeyboardFocusPolicy,
                         XmPOINTER, XmNtitle, app_class, nullptr);

  tm_vext.dpy = dpy;
  tm_vext.scrid = DefaultScreen(dpy);
  tm_vext.root = RootWindow(dpy, tm_vext.scrid);
  tm_debug(" screen : %d\n", tm_vext.scrid);
  // XGetGeometry insists on returning the root, border width and depth too; only the origin and
  // the size are checked further down.
  Window groot;
  int gx = 0, gy = 0;
  unsigned int gw = 0, gh = 0, gbw = 0, gdepth = 0;
  if (!XGetGeometry(dpy, tm_vext.root, &groot, &gx, &gy, &gw, &gh, &gbw, &gdepth))
    fail_init(" !! xerror :  cannot  get display geometry ? \n", st);
  tm_debug(" root geometry : %d %d %u %u %u %u\n", gx, gy, gw, gh, gbw, gdepth);
  if (gx != 0 || gy != 0) {
    tm_debug(" !! xerror : root window origin invalid ? : %2d  %2d\n", gx, gy);
    tm_set_status(tm_ui_code_init_not_done, st);
  }

  // The position is the colour index used throughout: colorrec[0] is black, colorrec[5] yellow and
  // colorrec[7] white. Reordering the names would change the background, the foreground and the
  // first cursor set below.
  static constexpr const char* colour_order[8] = {"black", "red",    "green",   "blue",
                                                  "cyan",  "yellow", "magenta", "white"};
  Colormap cmap = DefaultColormap(dpy, tm_vext.scrid);
  for (int i = 0; i < 8; ++i) {
    const char* name = colour_order[i];
    int len = static_cast<int>(strlen(name));
    // The longest name now is "magenta" with 7 characters, so the test only matters when a longer
    // name is added to the list.
    if (len > 10) {
      tm_debug(" !! color : '%s' \n", name);
      tm_set_status(tm_ui_code_init_not_done, st);
    }
    XColor exact;
    // colorrec receives the colour the screen can really show, with its pixel value; the exact
    // definition is required by the call but not used.
    if (!XAllocNamedColor(dpy, cmap, name, &tm_vext.colorrec[i], &exact)) {
      tm_debug(" !! xerror :  cannot allocate x color  ? \n");
      tm_debug(" !! color :  '%s' , %d\n", name, len);
      tm_set_status(tm_ui_code_init_not_done, st);
    }
    tm_debug(" color : %s  pixel : %lu\n", name, tm_vext.colorrec[i].pixel);
  }

  int dw = DisplayWidth(dpy, tm_vext.scrid);
  int dh = DisplayHeight(dpy, tm_vext.scrid);
  // DisplayWidth and DisplayHeight come from what Xlib holds about the screen, gw and gh from the
  // server's answer above; the page size is derived only once both agree.
  if (static_cast<unsigned>(dw) != gw || static_cast<unsigned>(dh) != gh) {
    tm_debug(" !! xerror : root window dimension invalid ? : %d  %d\n", dw, dh);
    tm_set_status(tm_ui_code_init_not_done, st);
  }
  // Fractions are cut off: a screen of 1920 by 1080 gives a page of 1766 by 864, which leaves room
  // for the tool bars and the window frame.
  const int page_w = static_cast<int>(dw * 0.92);
  const int page_h = static_cast<int>(dh * 0.8);
  tm_debug(" window size : %d %d\n", page_w, page_h);

  // Converted once and kept: cb_tabstack_page_change hands the same strings to the tabs at every
  // page change, so they must not be freed.
  for (int i = 0; i < 3; ++i) {
    tabstacklab[i].xstr = XmStringCreateLocalized(const_cast<char*>(tabstacklab[i].str));
    tabstacklabsel[i].xstr = XmStringCreateLocalized(const_cast<char*>(tabstacklabsel[i].str));
  }

  // A paned window despite its widget name: its children are stacked in the order of their
  // creation, the two tool bars first and the tab stack under them.
  tm_vext.rowcol = XtVaCreateWidget(
      "rowcolumn", xmPanedWindowWidgetClass, tm_vext.top_window, XmNspacing, 0, XmNorientation,
      XmVERTICAL, XmNpacking, XmPACK_TIGHT, XmNresizePolicy, XmRESIZE_ANY, XmNkeyboardFocusPolicy,
      XmPOINTER, XmNmarginHeight, 0, XmNmarginWidth, 0, nullptr);
  XtManageChild(tm_vext.rowcol);
  Widget* bars[2] = {&tm_vext.toolbar01a, &tm_vext.toolbar01b};
  const char* bar_names[2] = {"ToolBar01a", "ToolBar01b"};
  // The pane maximum of 35 pixels keeps each bar from growing, so that extra height goes to the
  // tab stack.
  for (int i = 0; i < 2; ++i) {
    *bars[i] = XtVaCreateWidget(bar_names[i], xmRowColumnWidgetClass, tm_vext.rowcol, XmNspacing, 0,
                                XmNorientation, XmHORIZONTAL, XmNpacking, XmPACK_TIGHT,
                                XmNpaneMaximum, 35, XmNmarginHeight, 0, XmNmarginWidth, 0, nullptr);
    XtManageChild(*bars[i]);
  }

  // Tool bar A.
  build_menus(tm_vext.toolbar01a, 1, 5);
  // The row lays out its children in creation order, so the label and the entry stand between
  // menus 1 to 5 and menus 11 to 19.
  tm_vext.label_entry =
      XtVaCreateManagedWidget("Command Entry:", xmLabelGadgetClass, tm_vext.toolbar01a, nullptr);
  // The entry takes a longer line than the interpreter does, so that no key
  // typed is dropped: a line it would cut is refused at Return, named.
  tm_vext.entrycmd = XtVaCreateManagedWidget(
      "Command Entry", xmTextFieldWidgetClass, tm_vext.toolbar01a, XmNcolumns, 50, XmNmaxLength,
      4096, XmNeditable, True, XmNvalue, "# type here your Command ...", nullptr);
  build_menus(tm_vext.toolbar01a, 11, 19);

  // Tool bar B.
  tm_vext.butline2[0] =
      make_button(tm_vext.toolbar01b, "Open", " Open to Edit", ButtonOpenMotif_open_22x22);
  tm_vext.butline2[1] = make_button(tm_vext.toolbar01b, tm_button02_label, tm_button02_tooltip,
                                    ButtonOpenMotif_save_22x22);
  tm_vext.butline2[2] =
      make_button(tm_vext.toolbar01b, "Quit", " Quit Without Saving ", ButtonOpenMotif_quit_22x22);
  // The same texts in the same order as butline2; butttstr gets strings of its own, apart from
  // those make_button created.
  const char* tips[3] = {" Open to Edit", tm_button02_tooltip, " Quit Without Saving "};
  for (int i = 0; i < 3; ++i)
    tm_vext.butttstr[i] = XmStringCreateLocalized(const_cast<char*>(tips[i]));
  build_menus(tm_vext.toolbar01b, 21, 33);

  // The tab stack and its pages.
  tm_vext.tabStack =
      XtVaCreateWidget("tabStack", xmTabStackWidgetClass, tm_vext.rowcol, XmNresizePolicy,
                       XmRESIZE_ANY, XmNtabSelectColor, static_cast<Pixel>(65280), nullptr);
  XtManageChild(tm_vext.tabStack);
  // The screen's default context, which matches the default depth used for the pixmaps below. It
  // becomes our_gc later, so each setting made on it carries over to whatever is drawn through
  // our_gc.
  GC dgc = DefaultGC(dpy, tm_vext.scrid);
  const unsigned long white = WhitePixel(dpy, tm_vext.scrid);
  const int depth = DefaultDepth(dpy, tm_vext.scrid);
  for (int p = 0; p < 2; ++p) {
    tm_vext.drawarea[p] =
        XtVaCreateWidget(tabstacklab[p].str, xmDrawingAreaWidgetClass, tm_vext.tabStack, XmNwidth,
                         page_w, XmNheight, page_h, XmNresizePolicy, XmRESIZE_ANY, nullptr);
    // Sets the colour for the pixmap fills after this loop, which set none themselves.
    XSetForeground(dpy, dgc, white);
    // EDIT is the page shown first, so it starts with the selected form of its label.
    if (p == 0)
      XtVaSetValues(tm_vext.drawarea[0], XmNtabLabelString, tabstacklabsel[0].xstr, nullptr);
    XtManageChild(tm_vext.drawarea[p]);
  }
  // The content of a new pixmap is undefined, so each is filled before use. Number 0 belongs to
  // the EDIT page; 1 to 3 serve the CONTEXT page, chosen by the file it shows.
  for (Pixmap& pm : tm_vext.drareapixmap) {
    pm = XCreatePixmap(dpy, tm_vext.root, static_cast<unsigned>(page_w),
                       static_cast<unsigned>(page_h), static_cast<unsigned>(depth));
    XFillRectangle(dpy, pm, dgc, 0, 0, static_cast<unsigned>(page_w),
                   static_cast<unsigned>(page_h));
  }
  // These three describe the same page and have to change together, as cb_tabstack_page_change
  // does for a drawing page.
  tm_vext.curdrawarea = tm_vext.drawarea[0];
  tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  tm_vext.numpage = 0;

  // Exactly five settings follow; a sixth needs a larger array. The increment stands outside
  // XtSetArg because that macro evaluates its first argument twice.
  Arg args[5];
  int n = 0;
  XtSetArg(args[n], XmNrows, 50), ++n;
  XtSetArg(args[n], XmNcolumns, 90), ++n;
  XtSetArg(args[n], XmNeditable, False), ++n;
  XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
  XtSetArg(args[n], XmNvalue, "# VELUMORA version Open Motif 3.06 \n"), ++n;
  tm_vext.textsession = XmCreateScrolledText(
      tm_vext.tabStack, const_cast<char*>(tabstacklab[2].str), args, static_cast<Cardinal>(n));
  // The text sits inside a scrolled window, and that parent is the child the tab stack knows, so
  // the label has to be set there.
  XtVaSetValues(XtParent(tm_vext.textsession), XmNtabLabelString, tabstacklab[2].xstr, nullptr);
  XtManageChild(tm_vext.textsession);
  xdelayms(50);
  XtManageChild(tm_vext.tabStack);
  XtManageChild(tm_vext.rowcol);
  // Creates the windows of the whole tree; XtWindow of a page, needed for the cursor below, is not
  // valid before it.
  XtRealizeWidget(tm_vext.top_window);

  // Provisional bounds from the requested size; they are replaced further down by the size the
  // layout really gave the page.
  tm_vext.curdarea_pixel_bounds = {0, 0, page_w, page_h};
  tm_vext.bitmap_size = {0, 0, page_w, page_h};

  // The shared graphics context.
  tm_vext.our_gc = dgc;
  XSetFunction(dpy, dgc, GXcopy);
  XSetLineAttributes(dpy, dgc, 0, LineSolid, CapButt, JoinMiter);
  XSetFillStyle(dpy, dgc, FillSolid);
  XSetPlaneMask(dpy, dgc, AllPlanes);
  // Stores a pattern of 6 pixels on and 6 off without switching dashes on: the line style is
  // solid, and the pattern counts only once a dashed style is set.
  static const char dashes[2] = {6, 6};
  XSetDashes(dpy, dgc, 0, dashes, 2);

  // Cursors 1 to 9 from the cursor font.
  static constexpr unsigned shapes[9] = {XC_X_cursor,      XC_crosshair,      XC_sb_down_arrow,
                                         XC_sb_left_arrow, XC_sb_right_arrow, XC_sb_up_arrow,
                                         XC_tcross,        XC_xterm,          XC_watch};
  // Counted from 1, while the array starts at 0: cursor 1 is cursor_array[0], the X shape defined
  // for the EDIT page below.
  tm_vext.cursor_ind_cur = 1;
  for (int i = 0; i < 9; ++i) {
    tm_vext.cursor_array[i].shape = i == 8 ? 0 : shapes[i];
    // The cast loses nothing, since X resource identifiers fit in 32 bits.
    tm_vext.cursor_array[i].cursid = static_cast<uint32_t>(XCreateFontCursor(dpy, shapes[i]));
    tm_vext.cursor_array[i].color = 7;
  }
  // White on black, so it needs the colours allocated above.
  XRecolorCursor(dpy, tm_vext.cursor_array[0].cursid, &tm_vext.colorrec[7], &tm_vext.colorrec[0]);
  XDefineCursor(dpy, XtWindow(tm_vext.drawarea[0]), tm_vext.cursor_array[0].cursid);

  tm_vext.backgrpixel = static_cast<uint32_t>(tm_vext.colorrec[0].pixel);
  tm_vext.foregrpixel = static_cast<uint32_t>(tm_vext.colorrec[5].pixel);
  tm_reset_drawing_style();
  // The last coordinates, not the size: a page 1766 wide gives 1765. The fields hold 16 bits, so a
  // page must stay below 32768 pixels.
  size->x = static_cast<INTEGER16>(page_w - 1);
  size->y = static_cast<INTEGER16>(page_h - 1);
  tm_vext.pixel_pos = {static_cast<INTEGER16>(page_w / 2), static_cast<INTEGER16>(page_h / 2)};
  tm_vext.background_color = 0;
  tm_vext.pick_ap_bounds = {0, 0, 0, 0};
  tm_empty_vertex_segment_list();
  tm_vext.vertex_list_to_do = false;
  // Functions such as tm_clear_window do nothing while this is false, so it is set only after the
  // display, the pixmaps and the graphics context exist.
  tm_vext.init_done = true;
  gettimeofday(&tm_vext.lasttime, nullptr);
  // 0 means no file. With all four equal, a change to the CONTEXT page takes the first match, the
  // file_id_edit case, and so pixmap 1.
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_vext.file_id_act = 0;
  tm_vext.file_id_views = 0;
  tm_setarray_hortext();

  Dimension w = 0, h = 0;
  // Asks for the size after realization, when the parents have settled it; it may differ from
  // page_w and page_h.
  XtVaGetValues(tm_vext.drawarea[0], XmNwidth, &w, XmNheight, &h, nullptr);
  tm_vext.curdarea_pixel_bounds = {0, 0, w, h};
  tm_vext.bitmap_size = {0, 0, w, h};

  XSync(dpy, False);
  // The handlers are connected only now, so that none of them can run on state that is still being
  // set.
  XtAddCallback(tm_vext.entrycmd, XmNactivateCallback, cmd_activate_cb, nullptr);
  XtAddCallback(tm_vext.butline2[0], XmNactivateCallback, tm_open_edit_window_cb, nullptr);
  XtAddCallback(tm_vext.butline2[1], XmNactivateCallback, tm_save_edit_window_cb, nullptr);
  XtAddCallback(tm_vext.butline2[2], XmNactivateCallback, tm_quit_edit_window_cb, nullptr);
  XtAddCallback(tm_vext.tabStack, XmNtabSelectedCallback, cb_tabstack_page_change, nullptr);
  for (Widget da : tm_vext.drawarea) {
    XtAddCallback(da, XmNexposeCallback, drawing_area_callback_expose, nullptr);
    XtAddCallback(da, XmNresizeCallback, drawing_area_callback_resize, nullptr);
    // The mask names the five event types that tm_motif_page_input sorts out; a new type has to be
    // added in both places.
    XtAddEventHandler(
        da, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
        False, drawing_area_callback_input, nullptr);
  }
  XSync(dpy, False);
  tm_debug(" tm_init :  end \n");
}
