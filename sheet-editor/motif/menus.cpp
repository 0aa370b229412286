// The sheet editor's built-in menus: the tables of tool bar A (File,
// Options, Help, Do, View, Select, UnSelect, EDit, Property, Spice, MosCalc)
// and of tool bar B (the library menus, Get Comp and Wire), the callbacks of
// their tool-bar buttons and the entries that run one fixed command line.
#include <cstring>
#include <string>

#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/Xm.h>

#include "menus.h"

namespace {

// Short names for the tables below, undefined again after the last of them so that they do not
// reach the rest of the code.
#define PB TM_MOTIF_MENU_PUSH
#define SEP TM_MOTIF_MENU_SEPARATOR
// A push button whose client data names a library directory and a symbol, with no property value.
// It suits InstSymb_cb, which needs just these two. The cast is there because the field is a plain
// char pointer; the symbol is a string literal and must not be written through it.
#define LIB(path, cb, lib, sym)                                \
  {                                                            \
    path, &xmPushButtonGadgetClass, 0, nullptr, nullptr, cb, { \
      lib, const_cast<char*>(sym), nullptr                     \
    }                                                          \
  }
// The entry with a null path that closes a table. It is left out of the counts given to KV_MENU
// further down, so a table of seven entries is declared with 7 although its array has eight
// elements.
#define END                                            \
  {                                                    \
    nullptr, nullptr, 0, nullptr, nullptr, nullptr, {} \
  }

// Arrays rather than string literals, because lib_path in the client data is a plain char pointer.
// The tables store the address of the array, not a copy of the text, so the library items of one
// menu share one directory.
char lib_bip[] = "/users/velumora/bipsymbspi_lib";
char lib_mos[] = "/users/velumora/mossymbspi_lib";
char lib_spi[] = "/users/velumora/symbspi_lib";
char lib_trav[] = "/users/velumora/travsymbspi_lib";
char lib_logic[] = "/users/velumora/symblogic_lib";
char lib_i2l[] = "/users/velumora/symbi2l_lib";

// The result can be dropped: kv_menu_run has already told the user when it refuses a line, and the
// entries that come through here have nothing to undo.
void run_cb(const char* line) {
  kv_menu_run(line);
}

// Makes a callback that uses none of its three arguments, so it behaves the same from a click and
// from kv_menu_item, which passes a null widget.
#define FIXED_CB(name, line)                \
  void name(Widget, XtPointer, XtPointer) { \
    run_cb(line);                           \
  }

// Area entries bind a pair of events: the press marks the rectangle and the release, the key name
// ending in u, runs the command on it. The button differs, b1 for the view, b3 for selecting
// everything and b2 for the others, and must agree with the [B1], [B2] or [B3] shown in the menu
// label. Entries that act on the press alone, such as Move, redefine b2u too, since a release
// action bound by an earlier entry would otherwise still run.
FIXED_CB(CheckSheet_cb, " CHECK SHEET ")
FIXED_CB(UNdo_cb, " UNDO ")
FIXED_CB(REdo_cb, " REDO ")
FIXED_CB(Displays_F_Keys_cb, " ! kolvKeysDB ")
FIXED_CB(ViewAll_cb, " View ALL ")
FIXED_CB(SetViewArea_cb, "def key b1 'MARK RECTANGLE ';def key b1u 'view area'")
FIXED_CB(SetSelAreaAll_cb, "SMASH OFF;DEF KEY b3 'MARK RECTANGLE ';DEF KEY b3u 'SEL AREA All '")
FIXED_CB(SetSelAreaInst_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Inst '")
FIXED_CB(SetSelAreaNet_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Net '")
FIXED_CB(SetSelVertexNet_cb,
         "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Vertex '")
FIXED_CB(SetSelAreaProp_cb, "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Prop '")
FIXED_CB(SetSelAreaFirst_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA First '")
FIXED_CB(UnSetUnSelAll_cb, " UNSEL ALL ")
FIXED_CB(UnSetUnSelAreaAll_cb,
         "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA All '")
FIXED_CB(UnSetUnSelAreaInst_cb,
         "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Inst '")
FIXED_CB(UnSetUnSelVertexNet_cb,
         "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Vertex '")
FIXED_CB(UnSetUnSelAreaProp_cb,
         "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Prop '")
FIXED_CB(UnSetUnSelAreaFirst_cb,
         "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA First '")
FIXED_CB(Edit_ONSel_Instance_cb, " EDIt INST ")
FIXED_CB(Edit_ONSel_Pin_cb, " EDIt PIN ")
FIXED_CB(Edit_ONSel_NET_cb, " EDIt NET ")
FIXED_CB(Move_Sel_Object_cb, " def key b2 'Move';def key b2u '' ")
FIXED_CB(Flip_Sel_Object_cb, " def key b2 'Flip Vertical ';def key b2u '' ")
FIXED_CB(Rotate_Sel_Object_cb, " def key b2 'Rotate 90';def key b2u '' ")
FIXED_CB(Copy_Sel_Object_cb, " def key b2 'Copy';def key b2u ''  ")
FIXED_CB(Set_Base_Point_cb, " def key b2 BASEPOINT ; def key b2u '' ")
FIXED_CB(Delete_cb, " delete ")
FIXED_CB(Net_Standart_cb, " CHAnge NET WIDTH 1 ")
FIXED_CB(Net_Bus_cb, " CHAnge NET WIDTH 3 ")
FIXED_CB(Net_Sel_Sem_Disc_cb, " DISConnect SEGment ")
FIXED_CB(Net_Sel_Disconnect_cb, " DISConnect NET ")
#undef FIXED_CB

void Net_Start_Continue_cb(Widget, XtPointer, XtPointer) {
  // Takes over two buttons, b1 to start a net and b2 to continue it. The release actions are
  // redefined as well, because the view and selection entries may have left theirs on the same
  // buttons.
  run_cb(" DEF KEY b1 'NET START';DEF KEY b1u '' ");
  run_cb(" DEF KEY b2 'NET CONTInue';DEF KEY b2u '' ");
}

// The page size completed into the command entry, where the user may edit
// it, and run as it stands.
void DefNewPageDim_cb(Widget, XtPointer, XtPointer) {
  // Works on a command record instead of going through kv_menu_run: kv_expand_cmd changes the
  // record in place, and that same record is then run.
  tm_string_record_t line;
  tm_copy_const(" TEMPlate PAGe?", &line);
  kv_expand_cmd(&line);
  kv_process_command(&line, kv_pext.ext_arg, kv_pext.top_var);
}

void ViewSheet_I2L_COUNTER4_cb(Widget, XtPointer, XtPointer) {
  // The fixed text takes 40 characters and the path at most 512, so 600 holds the line with its
  // terminator. kv_menu_run is stricter: with the limit of 199 that its message gives, a path of
  // 159 characters still passes and one of 160 is refused.
  char line[600];
  // Index 8 is the directory of menu 29. It is read at the click, so a path set after start-up is
  // used, whereas the symbol entries of menu29 point at lib_i2l.
  snprintf(line, sizeof line, " sear / ; view sheet context  %.512s/counter4 ",
           kv_menu_items_path[29 - 21]);
  run_cb(line);
}

// Ends in the same call as tm_quit_edit_window_cb, so leaving by the menu and by the window hook
// does the same work.
void quit_cb(Widget, XtPointer, XtPointer) {
  kolv_main_quit();
}

// ---- Tool bar A ----

OpenMotif_RefMenuItem menu01[] = {
    PB("/File/Open Schematic", OpenFileSelExistingSheet_cb),
    SEP("/File/_sep1"),
    PB("/File/Get Symbol", ActivateFileSelExistingSymbol_cb),
    SEP("/File/_sep1"),
    PB("/File/Save Schematic", kv_SaveExistingSchematic_cb),
    SEP("/File/_sep2"),
    PB("/File/Quit", quit_cb),
    END,
};

// The path is both the text of the entry and the key by which kv_menu_item finds it. Rewording a
// label therefore breaks the command files that name it.
OpenMotif_RefMenuItem menu02[] = {
    PB("/Options/Check Sheet", CheckSheet_cb),
    END,
};

// The parts between slashes nest the entries: Basic Help, then Place Component, then a family.
// Entries of one group repeat the same leading parts, and a difference in spelling would make
// another group. The 31 entries include the separator.
OpenMotif_RefMenuItem menu03[] = {
    PB("/Help/About", OnAbout_cb),
    SEP("/Help/_sep1"),
    PB("/Help/Basic Help/Place Component/TRAVEN or Pemdo1/NPN", Basic_Help_place_TRAVEN_NPN_cb),
    PB("/Help/Basic Help/Place Component/TRAVEN or Pemdo1/PNP", Basic_Help_place_TRAVEN_PNP_cb),
    PB("/Help/Basic Help/Place Component/Pemdo4/NPN", Basic_Help_place_Pemdo4_NPN_cb),
    PB("/Help/Basic Help/Place Component/Pemdo4/PNP", Basic_Help_place_Pemdo4_PNP_cb),
    PB("/Help/Basic Help/Place Component/Pemdo4/Resistor", Basic_Help_place_Pemdo4_Res_cb),
    PB("/Help/Basic Help/Place Component/Pemdo4/capacitor", Basic_Help_place_Pemdo4_Cap_cb),
    PB("/Help/Basic Help/Place Component/Generic/Port IN or Out", Basic_Help_place_Generic_Port_cb),
    PB("/Help/Basic Help/Place Component/Generic/Ground(sets the 0 Net of Spice)",
       Basic_Help_place_Generic_Ground_cb),
    PB("/Help/Basic Help/Place Component/Spice/Sources", Basic_Help_place_Spice_Source_cb),
    PB("/Help/Basic Help/Place Component/Spice/Primitives", Basic_Help_place_Spice_Primitives_cb),
    PB("/Help/Basic Help/Doing/Wire", Basic_Help_Doing_Wire_cb),
    PB("/Help/Basic Help/Doing/Local Substrat Connection", Basic_Help_Doing_Local_Sub_Connect_cb),
    PB("/Help/Basic Help/Doing/Setting  0 Spice Node", Basic_Help_Doing_Setting_0_Node_cb),
    PB("/Help/Basic Help/Edit Component Parameters/TRAVEN/NPN", Basic_Help_edit_TRAVEN_NPN_cb),
    PB("/Help/Basic Help/Edit Component Parameters/TRAVEN/PNP", Basic_Help_edit_TRAVEN_PNP_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Pemdo4/NPN", Basic_Help_edit_Pemdo4_NPN_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Pemdo4/PNP", Basic_Help_edit_Pemdo4_PNP_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Pemdo4/Resistor", Basic_Help_edit_Pemdo4_Res_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Pemdo4/capacitor",
       Basic_Help_edit_Pemdo4_Cap_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Generic/Port IN or Out",
       Basic_Help_edit_Generic_Port_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Generic/Ground(sets the 0 Node of Spice)",
       Basic_Help_edit_Generic_Ground_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Spice/Sources", Basic_Help_edit_Spice_Source_cb),
    PB("/Help/Basic Help/Edit Component Parameters/Spice/Primitives",
       Basic_Help_edit_Spice_Primitives_cb),
    PB("/Help/Basic Help/QUIT + NOT Saving Edit Schematic", Basic_Help_Quit_NOT_Saving_cb),
    PB("/Help/Basic Help/QUIT + SAVING Edit Schematic", Basic_Help_Quit_Saving_cb),
    PB("/Help/Basic Help/Doing Simulation/From Saved   OK Schematic",
       Basic_Help_Simul_Saved_Schema_cb),
    PB("/Help/Basic Help/Doing Simulation/From Running OK Schematic",
       Basic_Help_Simul_Running_Schema_cb),
    PB("/Help/Basic Help/Doing Simulation/Viewing Spice Results",
       Basic_Help_Simul_Viewing_Resultn_cb),
    PB("/Help/Help All VELUMORA Help", OnHelpQo),
    END,
};

// The key names in brackets are plain label text and bind nothing here. They still belong to the
// path, so /Do/UNDO(<Alt>F8) is what kv_menu_item compares once the blanks are gone.
OpenMotif_RefMenuItem menu11[] = {
    PB("/Do/UNDO                  (<Alt>F8)  ", UNdo_cb),
    PB("/Do/REDO                  (<Alt>F10) ", REdo_cb),
    SEP("/Do/sep"),
    PB("/Do/Check The Schematic   (<Cntl>F7) ", CheckSheet_cb),
    SEP("/Do/sep"),
    PB("/Do/Displays All F Keys Actions  (Home Key)", Displays_F_Keys_cb),
    END,
};

// View All acts at once, while the zoom entry only prepares button 1: nothing changes on the page
// until the user has drawn the rectangle.
OpenMotif_RefMenuItem menu12[] = {
    PB("/View/View All  the Page          (<Shift>F12)", ViewAll_cb),
    PB("/View/Zoom Into the Page  [B1]    (F12)", SetViewArea_cb),
    SEP("/View/sep"),
    PB("/View/Define the New Page Dimension", DefNewPageDim_cb),
    PB("/View/Short Help on New Page Dimension", ShortHelpPAgeDim_cb),
    END,
};

// Apart from the separators, the entries of this menu select nothing by themselves. They load a
// button, and the binding stays until another entry or command redefines it, so several areas can
// be marked in a row.
OpenMotif_RefMenuItem menu13[] = {
    PB("/Select/Select Area ALL    [B3]    (F1<Shift>)", SetSelAreaAll_cb),
    SEP("/Select/sep"),
    PB("/Select/Select Area INST   [B2]    (F1<Cntl)", SetSelAreaInst_cb),
    PB("/Select/Select Area NET    [B2]   ", SetSelAreaNet_cb),
    PB("/Select/Select Area VERtex [B2]    (F1<Alt>)", SetSelVertexNet_cb),
    PB("/Select/Select Area Prop   [B2]   ", SetSelAreaProp_cb),
    SEP("/Select/sep"),
    PB("/Select/Select Area First  [B2]   ", SetSelAreaFirst_cb),
    END,
};

// The first entry runs UNSEL ALL at once, without a rectangle; the area entries below it wait for
// button 2.
OpenMotif_RefMenuItem menu14[] = {
    PB("/UnSelect/UnSelect ALL         [B2]   (F2)", UnSetUnSelAll_cb),
    PB("/UnSelect/UnSelect Area ALL    [B2]   (F2<Shift>)", UnSetUnSelAreaAll_cb),
    SEP("/UnSelect/sep"),
    PB("/UnSelect/UnSelect Area INST   [B2]   (F2<Cntl>)", UnSetUnSelAreaInst_cb),
    PB("/UnSelect/UnSelect Area VERtex [B2]   (F2<Alt>)", UnSetUnSelVertexNet_cb),
    PB("/UnSelect/UnSelect Area Prop   [B2]", UnSetUnSelAreaProp_cb),
    SEP("/UnSelect/sep"),
    PB("/UnSelect/UnSelect Area First  [B2]", UnSetUnSelAreaFirst_cb),
    END,
};

// Three kinds of entry stand together here: the property editors and the delete run at once, Move,
// Flip, Rotate and Copy are put on button 2, and the base point entry puts BASEPOINT on that same
// button. Choosing it therefore replaces a Move chosen before, and Move has to be chosen again
// afterwards.
OpenMotif_RefMenuItem menu15[] = {
    PB("/EDit/EDiting Properties on Selected INSTANCE", Edit_ONSel_Instance_cb),
    PB("/EDit/EDiting Properties on Selected PIN", Edit_ONSel_Pin_cb),
    PB("/EDit/EDiting Properties on Selected NET", Edit_ONSel_NET_cb),
    SEP("/EDit/sep1"),
    PB("/EDit/Move    Selected Object (vs BasePoint)    [B2]     (F8)", Move_Sel_Object_cb),
    PB("/EDit/Flip    Sel Obj (vs BasePoint & Vert axe) [B2]     (F9)", Flip_Sel_Object_cb),
    PB("/EDit/Rotate  Selected Object (vs BasePoint)    [B2]     (F10)", Rotate_Sel_Object_cb),
    PB("/EDit/Copy    Sel Obj (vs BasePoint & Vert axe) [B2]     (F11)", Copy_Sel_Object_cb),
    SEP("/EDit/sep2"),
    PB("/EDit/Set the BasePoint (for Move    Etc)       [B2]     (<Cntl>F6)", Set_Base_Point_cb),
    SEP("/EDit/sep3"),
    PB("/EDit/DElete All Selected Object                         (<F2)", Delete_cb),
    END,
};

// Separators may share one path, as here, because kv_menu_item passes over entries without a
// callback and never has to tell them apart.
OpenMotif_RefMenuItem menu16[] = {
    PB("/Property/Adding Properties on Selected INSTANCE", AddProp_ONSel_Instance_cb),
    SEP("/Property/sep"),
    PB("/Property/Adding Properties on Selected PIN", AddProp_ONSel_Pin_cb),
    SEP("/Property/sep"),
    PB("/Property/Adding Properties on Selected NET", AddProp_ONSel_Net_cb),
    SEP("/Property/sep"),
    PB("/Property/Change the Height on Selected Properties", ChaHeight_ONSel_Prop_cb),
    END,
};

// The short help entries form a group of their own. Their labels repeat those of the commands
// above, but the extra path part keeps the full paths different, which matters because a search
// stops at the first match.
OpenMotif_RefMenuItem menu17[] = {
    PB("/Spice/Check & Save & Netlist & Previous Spice Analysis", Check_Save_Netlist_PspAn_cb),
    SEP("/Spice/sep"),
    PB("/Spice/Doing A new Spice Analysis", Doing_New_Spice_Analysis_cb),
    SEP("/Spice/sep"),
    PB("/Spice/Plot Results   Nodes(V) & Pins(I) selected", Plot_Spice_Resultn_ObjSel_cb),
    SEP("/Spice/sep"),
    PB("/Spice/short help/On Check & Save & Netlist & Previous Spice Analysis",
       Short_Help_Check_Save_cb),
    PB("/Spice/short help/On Doing A new Spice Analysis", Short_Help_Spice_Analysis_cb),
    PB("/Spice/short help/On Plot Results   Nodes(V) & Pins(I) selected ",
       Short_Help_Plot_Resultn_cb),
    SEP("/Spice/sep"),
    PB("/Spice/Spice help", Spice_Help_Standard_cb),
    END,
};

// The blank after the slash is part of the label shown, yet a command file may leave it out:
// /MosCalc/Nmoscalculator does not match for its small c, while /MosCalc/NmosCalculator does.
OpenMotif_RefMenuItem menu18[] = {
    PB("/MosCalc/ N mosCalculator", Doing_Spice_NmosCalc_cb),
    SEP("/MosCalc/sep"),
    PB("/MosCalc/ P mosCalculator", Doing_Spice_PmosCalc_cb),
    END,
};

// ---- Tool bar B ----

OpenMotif_RefMenuItem menu21[] = {
    LIB("/Generic-Library/PortIN", InstSymb_cb, kv_menu_items_path[0], "portin"),
    LIB("/Generic-Library/PortOUT", InstSymb_cb, kv_menu_items_path[0], "portout"),
    SEP("/Generic-Library/sep"),
    LIB("/Generic-Library/Ground", InstSymb_cb, kv_menu_items_path[0], "ground"),
    END,
};

// These entries point at lib_bip and not at kv_menu_items_path[1], so writing another directory
// into that buffer does not move them. The generic library of menu 21 does follow its buffer, slot
// 0.
OpenMotif_RefMenuItem menu22[] = {
    SEP("/Bipolar-Gen-Lib/sep"),
    LIB("/Bipolar-Gen-Lib/NPN-Symbol", InstSymb_cb, lib_bip, "npnsymbol"),
    SEP("/Bipolar-Gen-Lib/sep"),
    LIB("/Bipolar-Gen-Lib/PNP-Symbol", InstSymb_cb, lib_bip, "pnpsymbol"),
    END,
};

// The last argument is the file name of the symbol, joined to the directory by InstSymb_cb: the
// first entry activates /users/velumora/mossymbspi_lib/nmossymbol. The label plays no part in that
// and can differ from it.
OpenMotif_RefMenuItem menu23[] = {
    LIB("/Mos-Gen-Lib/Nmos-Symbol", InstSymb_cb, lib_mos, "nmossymbol"),
    SEP("/Mos-Gen-Lib/sep"),
    LIB("/Mos-Gen-Lib/Pmos-Symbol", InstSymb_cb, lib_mos, "pmossymbol"),
    END,
};

// The thirteen entries fall into three groups by the middle part of their path. No separators are
// needed, so the count given below is simply the number of symbols.
OpenMotif_RefMenuItem menu24[] = {
    LIB("/Spice Library/Volt Src/Indep Voltage Source", InstSymb_cb, lib_spi, "ivs"),
    LIB("/Spice Library/Volt Src/LCCCS Voltage Source", InstSymb_cb, lib_spi, "lcccs"),
    LIB("/Spice Library/Volt Src/LVCCS Voltage Source", InstSymb_cb, lib_spi, "lvccs"),
    LIB("/Spice Library/Volt Src/NLDS  Voltage Source", InstSymb_cb, lib_spi, "nlds"),
    LIB("/Spice Library/Current Src/Indep Current Source", InstSymb_cb, lib_spi, "ics"),
    LIB("/Spice Library/Current Src/LCCVS Current Source", InstSymb_cb, lib_spi, "lccvs"),
    LIB("/Spice Library/Current Src/LVCVS Current Source", InstSymb_cb, lib_spi, "lvcvs"),
    LIB("/Spice Library/Primitives/Capacitor", InstSymb_cb, lib_spi, "capacitor"),
    LIB("/Spice Library/Primitives/Inductor", InstSymb_cb, lib_spi, "inductor"),
    LIB("/Spice Library/Primitives/Mutual", InstSymb_cb, lib_spi, "mutual"),
    LIB("/Spice Library/Primitives/Resistor", InstSymb_cb, lib_spi, "resistor"),
    LIB("/Spice Library/Primitives/Diode", InstSymb_cb, lib_spi, "diode"),
    LIB("/Spice Library/Primitives/Zener", InstSymb_cb, lib_spi, "dzener"),
    END,
};

// Menu 25, the TRAVEN transistors: built from the topologies, the sizes
// (W x L in tenths of a micrometre) and the model family.
constexpr int menu25_count = 125;
// One slot more than the count, for the end mark. The array is empty until build_menu25 fills it
// during static initialisation, so initialisers in other sources must not rely on its contents.
OpenMotif_RefMenuItem menu25[menu25_count + 1] = {};

// Copies the terminator too, hence size + 1. It is called while the program's globals are being
// set up, so tm_alloc_forever has to work before main is entered.
char* keep(const std::string& s) {
  char* p = static_cast<char*>(tm_alloc_forever(s.size() + 1));
  memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Fills menu25 and returns the number of entries without the end mark. The lists give 21 Gummel
// and 38 Mextram rows; with the one fixed entry a pass adds 60. Two passes make 120 and the five
// PNP entries bring it to 125, which must equal menu25_count, as the writes are not checked
// against the array. Adding a topology or a size means working this sum out again.
int build_menu25() {
  const char* six[] = {"20x90", "20x160", "20x230", "55x90", "55x160", "55x230"};
  const char* eight[] = {"20x90",  "20x160", "20x230", "55x90",
                         "55x160", "55x230", "20x370", "55x370"};
  struct Row {
    std::string topology, size;
  };
  // Turns a row into a parameter name by replacing the x with H: CHA and 20x90 give CHA20H90, DCC
  // and 55x370 give DCC55H370. A size has to contain an x for the split to work.
  auto value_of = [](const Row& r) {
    const size_t x = r.size.find('x');
    return r.topology + r.size.substr(0, x) + "H" + r.size.substr(x + 1);
  };
  std::vector<Row> gummel, mextram;
  // Three topologies with six sizes give 18 rows, and the three DCC sizes added next make 21.
  for (const char* t : {"CHA", "GHA", "DCA"})
    for (const char* s : six) gummel.push_back({t, s});
  for (const char* s : {"20x90", "20x160", "20x230"}) gummel.push_back({"DCC", s});
  // Five topologies with six sizes give 30 rows, and DCC with its eight sizes makes 38.
  for (const char* t : {"AHA", "CHA", "GHA", "DCA", "DCB"})
    for (const char* s : six) mextram.push_back({t, s});
  for (const char* s : eight) mextram.push_back({"DCC", s});

  int k = 0;
  // Captures k by reference, so each call takes the next slot. The path and the value are copied
  // because they are built from temporary strings; the symbol is a literal and its pointer is
  // stored as it is.
  auto add = [&](const std::string& path, XtCallbackProc cb, const char* symb,
                 const std::string& value) {
    OpenMotif_RefMenuItem& it = menu25[k++];
    it.path = keep(path);
    it.class_ = &xmPushButtonGadgetClass;
    it.callback = cb;
    it.client_data.lib_path = lib_trav;
    it.client_data.symb_name = const_cast<char*>(symb);
    it.client_data.prop_val = keep(value);
  };
  const std::string npn = "/Traven Library/NPN/";
  // The first pass writes the Load entries and the second the Set entries from the same rows, so
  // both groups offer the same sizes.
  for (int pass = 0; pass < 2; ++pass) {
    const bool set = pass == 1;
    // Load places a new transistor and then gives it the value; Set only runs the property change,
    // and leaves the symbol and directory stored with the item unused.
    XtCallbackProc cb = set ? Setting_Value_cb : Instantiate_Value_cb;
    const std::string g = npn + (set ? "Set Model GUMMEL Poon/" : "Load GUMMEL Poon/");
    const std::string m = npn + (set ? "Set Model Mextram/" : "Load Mextram/");
    const std::string with = set ? "/Set " : "/With ";
    for (const Row& r : gummel)
      add(g + r.topology + with + r.size + " Parameters", cb, "npnsymbol", value_of(r));
    // The one entry that comes from neither list. It has to be counted in the 60 entries of a
    // pass.
    add(g + "CXA20x90 Set Parameters", cb, "npnsymbol", set ? "CXA20H90" : "CHA20H90");
    for (const Row& r : mextram) {
      // The M is left off in the Load pass alone, for DCC and for GHA 55x230. Loading GHA 55x230
      // gives GHA55H230 and setting it gives GHA55H230M, while CHA 20x90 is CHA20H90M in both
      // passes.
      const bool plain =
          !set && (r.topology == "DCC" || (r.topology == "GHA" && r.size == "55x230"));
      add(m + r.topology + with + r.size + " Parameters", cb, "npnsymbol",
          value_of(r) + (plain ? "" : "M"));
    }
  }
  // InstSymb_cb does not read the value, so this entry places the bare symbol; the two entries
  // further down are the ones that use JHA25H160.
  add("/Traven Library/PNP/Load  PNP Symbol ", InstSymb_cb, "pnpsymbol", "JHA25H160");
  // Separators have neither symbol nor value and are written straight into the table, so k has to
  // be advanced here by hand.
  menu25[k++] = SEP("/Traven Library/PNP/sep");
  add("/Traven Library/PNP/Load JHA25H160 PNP ", Instantiate_Value_cb, "pnpsymbol", "JHA25H160");
  menu25[k++] = SEP("/Traven Library/PNP/sep");
  add("/Traven Library/PNP/Set  JHA25H160 Parameters", Setting_Value_cb, "pnpsymbol", "JHA25H160");
  // k is not advanced for the end mark, so the value returned is the count of real entries, 125.
  menu25[k] = END;
  return k;
}

// Menus 28 and 29 may look alike but draw on different directories, so a symbol moved from one to
// the other needs its file in the other library. Labels and file names differ in places: Log0
// loads grnd and Log1 loads vcc.
OpenMotif_RefMenuItem menu28[] = {
    LIB("/Logic Generic Library/Generic/AND/Load Generic AND2", InstSymb_cb, lib_logic, "and2"),
    LIB("/Logic Generic Library/Generic/AND/Load Generic AND3", InstSymb_cb, lib_logic, "and3"),
    LIB("/Logic Generic Library/Generic/NAND/Load Generic NAND2", InstSymb_cb, lib_logic, "nand2"),
    LIB("/Logic Generic Library/Generic/NAND/Load Generic NAND3", InstSymb_cb, lib_logic, "nand3"),
    LIB("/Logic Generic Library/Generic/OR/Load Generic OR2", InstSymb_cb, lib_logic, "or2"),
    LIB("/Logic Generic Library/Generic/OR/Load Generic OR3", InstSymb_cb, lib_logic, "or3"),
    LIB("/Logic Generic Library/Generic/NOR/Load Generic NOR2", InstSymb_cb, lib_logic, "nor2"),
    LIB("/Logic Generic Library/Generic/NOR/Load Generic NOR3", InstSymb_cb, lib_logic, "nor3"),
    LIB("/Logic Generic Library/Generic/Gates/Load Generic XOR2", InstSymb_cb, lib_logic, "xor2"),
    LIB("/Logic Generic Library/Generic/Gates/Load Generic DEL", InstSymb_cb, lib_logic, "del"),
    LIB("/Logic Generic Library/Generic/Gates/Load Generic INV", InstSymb_cb, lib_logic, "inv"),
    LIB("/Logic Generic Library/Generic/Gates/Load Generic SWOR", InstSymb_cb, lib_logic, "swor"),
    LIB("/Logic Generic Library/Generic/Complex/Load Generic DFF", InstSymb_cb, lib_logic, "dff"),
    LIB("/Logic Generic Library/Generic/Complex/Load Generic STABLE", InstSymb_cb, lib_logic,
        "stable"),
    LIB("/Logic Generic Library/Generic/Complex/Load Generic STABLEN", InstSymb_cb, lib_logic,
        "stablen"),
    LIB("/Logic Generic Library/Generic/Complex/Load Generic LATCH", InstSymb_cb, lib_logic,
        "latch"),
    LIB("/Logic Generic Library/Generic/Complex/Load Generic SMOS", InstSymb_cb, lib_logic, "smos"),
    LIB("/Logic Generic Library/Generic/Global/Load Generic Log0", InstSymb_cb, lib_logic, "grnd"),
    LIB("/Logic Generic Library/Generic/Global/Load Generic Log1", InstSymb_cb, lib_logic, "vcc"),
    END,
};

// The last entry is a plain button and not a LIB one, because COUNTER4 is a sheet to be viewed and
// not a symbol to be placed; its callback builds the command itself.
OpenMotif_RefMenuItem menu29[] = {
    LIB("/Logic I2l Library/I2L/Gates/Load I2L IILA", InstSymb_cb, lib_i2l, "iila"),
    LIB("/Logic I2l Library/I2L/Gates/Load I2L IILB", InstSymb_cb, lib_i2l, "iilb"),
    LIB("/Logic I2l Library/I2L/Gates/Load I2L IILC", InstSymb_cb, lib_i2l, "iilc"),
    LIB("/Logic I2l Library/I2L/Gates/Load I2L IILD", InstSymb_cb, lib_i2l, "iild"),
    LIB("/Logic I2l Library/I2L/Macros/Load I2L SRDFF", InstSymb_cb, lib_i2l, "srdff"),
    LIB("/Logic I2l Library/I2L/Macros/Load I2L SRDIV", InstSymb_cb, lib_i2l, "srdiv"),
    LIB("/Logic I2l Library/I2L/Macros/Load I2L SRDLA", InstSymb_cb, lib_i2l, "srdla"),
    PB("/Logic I2l Library/I2L/Macros/Load I2L COUNTER4  (sheet)", ViewSheet_I2L_COUNTER4_cb),
    END,
};

// The first two entries share their callbacks with the File menu, so a change to either callback
// shows in both places.
OpenMotif_RefMenuItem menu30[] = {
    PB("/Get Comp/Get Schematic (View Sheet   IN Edit OR Context Window)",
       OpenFileSelExistingSheet_cb),
    PB("/Get Comp/Get Symbol    (Act Symb     IN Context Window)",
       ActivateFileSelExistingSymbol_cb),
    PB("/Get Comp/Place Symbol  (Instantiate  IN Edit    Window)", InstantiateSymbol_cb),
    END,
};

// One label contains a tab for its alignment. squeezed() drops tabs as well as blanks, so a
// command file can name that entry without it.
OpenMotif_RefMenuItem menu31[] = {
    PB("/Wire/Set Button 1+2 to draw Nets (F5+F6)", Net_Start_Continue_cb),
    SEP("/Wire/sep"),
    PB("/Wire/Change to Net Standard  (<Shift>F5)", Net_Standart_cb),
    PB("/Wire/change Net Bus\t      (<Shift>F6)", Net_Bus_cb),
    SEP("/Wire/sep"),
    PB("/Wire/DElete all selected SEgment  (F4)", Net_Sel_Sem_Disc_cb),
    SEP("/Wire/sep"),
    PB("/Wire/DElete  all selected Net     (<Cntl>F10)", Net_Sel_Disconnect_cb),
    END,
};

#undef PB
#undef SEP
#undef LIB
#undef END

// The client pointer carries the menu number itself, not an address. It goes through intptr_t
// first because a direct cast from a pointer to int would lose bits where pointers are wider.
void button_trace(const char* name, XtPointer client) {
  tm_debug(" %s : menu %d \n", name, static_cast<int>(reinterpret_cast<intptr_t>(client)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks of the shell.

#define KV_MENU(NN, table, count, tip, button)                  \
  INTEGER32 tm_nmenu_items##NN = count;                         \
  OpenMotif_RefMenuItem* tm_menu_items##NN = table;             \
  const char* tm_Menu##NN##_tooltip = tip;                      \
  void menu##NN##_path_cb(Widget w, XtPointer c, XtPointer d) { \
    button(w, c, d);                                            \
  }
// A number without entries still needs its variables, tool tip and button callback, since these
// are separate names that the shell's side refers to. The null table with count 0 makes a search
// pass over it.
#define KV_EMPTY_MENU(NN) KV_MENU(NN, nullptr, 0, "", kv_menu_path_cb)

// Each use defines a count, a table pointer, a tool tip and a button callback, all outside the
// unnamed namespace so that other sources can link to them. Most counts are written by hand and
// must follow the tables: separators are included and the end mark is not. One too low hides the
// last entry from kv_menu_item; one too high makes it look past the items. Menu 25 is the
// exception, as its count is the result of build_menu25, which fills the table on the way.
KV_MENU(01, menu01, 7, " Menu to Load Symbol , to Save, To Quit ...", kv_menu01_path_cb)
KV_MENU(02, menu02, 1, " Menu to Check Sheet   ...", kv_menu02_path_cb)
KV_MENU(03, menu03, 31,
        " Menu to Help    ...............\nnote:...........................\n-> Library : "
        "...................\n  -> Mouse Bouton : ........... \n    -> Left   : Change Lib Path "
        "\n    -> Middle : Not Used .......\n    -> Right  : Library Menu ...",
        kv_menu03_path_cb)
KV_EMPTY_MENU(04)
KV_EMPTY_MENU(05)
KV_MENU(11, menu11, 6, "EDit Menu  with General Commands ", kv_menu11_path_cb)
KV_MENU(12, menu12, 5, "EDit Menu  VIEW Commands ", kv_menu12_path_cb)
KV_MENU(13, menu13, 8, "EDit Menu  SELECT Commands ", kv_menu13_path_cb)
KV_MENU(14, menu14, 8, "EDit Menu  UNSELECT Commands ", kv_menu14_path_cb)
KV_MENU(15, menu15, 12, "EDit Menu  EDIT Commands ", kv_menu15_path_cb)
KV_MENU(16, menu16, 7, "EDit Menu  PROPERTY Commands ", kv_menu16_path_cb)
KV_MENU(17, menu17, 11, "SPICE Simulator Commands", kv_menu17_spice_setup_cb)
KV_MENU(18, menu18, 3, "MOS CALCULATOR Commands", kv_menu18_path_cb)
KV_EMPTY_MENU(19)
KV_MENU(21, menu21, 4, " Menu to Load  the Generic Library Symbols ...", kv_menu_lib_path_cb)
KV_MENU(22, menu22, 4, " Menu to Load  the Bipolar Generic Library Symbols ...",
        kv_menu_lib_path_cb)
KV_MENU(23, menu23, 3, " Menu to Load the Mos Generic Library Symbols ...", kv_menu_lib_path_cb)
KV_MENU(24, menu24, 13, " Menu to Load  Spice Library Symbols ...", kv_menu_lib_path_cb)
KV_MENU(25, menu25, build_menu25(),
        "Menu to Load Bipolar TRAVEN Components 1 PNP + All NPN  \n( with Gummel Poon OR  more "
        "complex Mextram Model)\n-> Choose 'Load' in menu to place Transistors using Middle Mouse "
        "Button\n-> Choose 'Set'  in menu to Update Parameters of Selected Transistors .",
        kv_menu_lib_path_cb)
KV_EMPTY_MENU(26)
KV_EMPTY_MENU(27)
KV_MENU(28, menu28, 19,
        "Menu to Load Generic LOGIC Components  using Middle Mouse Button\n-> Choose 'Generic' in "
        "menu to place  Generic Logic Component \n",
        kv_menu_lib_path_cb)
KV_MENU(29, menu29, 8,
        "Menu to Load Generic LOGIC Components  using Middle Mouse Button\n-> Choose 'I2L'     in "
        "menu to place  Bipolar I2L Logic Component  ",
        kv_menu_lib_path_cb)
KV_MENU(30, menu30, 3,
        "Menu to Load  Components (Either In Edit OR Context Pages\n-> Choose 'Schematic' in menu "
        "to load New Edit Schematic In Edit Page............................. \n-> Choose "
        "'Schematic' in menu to load New Schematic In Context Page to view OR Copy part of it ... "
        "\n-> Choose 'Symbol'    in menu to load New Symbol to activate it , using "
        "F7.........................\n-> Note : you may then POP the context windows  to view all "
        "Context Pages, using Alt_F5............",
        kv_menu_path_cb)
KV_MENU(31, menu31, 8,
        " Menu to  Edit the WIRE(s) in Edit schematic ...................\n Change Net type , "
        "Delete Net Segment or Delete ALL Net  ... etc\n",
        kv_menu_path_cb)
KV_EMPTY_MENU(32)
KV_EMPTY_MENU(33)
#undef KV_MENU
#undef KV_EMPTY_MENU

void tm_open_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // Passes its arguments on unchanged, so this hook and the Open Schematic entry of the File menu
  // act alike.
  OpenFileSelExistingSheet_cb(w, c, d);
}

void tm_save_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // Shares its code with the Save Schematic entry, so there is one way of saving to maintain.
  kv_SaveExistingSchematic_cb(w, c, d);
}

void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  // Needs none of its arguments; whatever must happen before leaving belongs in kolv_main_quit,
  // which the menu entry calls too.
  kolv_main_quit();
}

// ---------------------------------------------------------------------------
// Tool-bar buttons.

#define KV_TRACE_CB(name)                     \
  void name(Widget, XtPointer c, XtPointer) { \
    button_trace(#name, c);                   \
  }
// These buttons only leave a line in the debug output; the name is turned into text by the macro,
// so the trace shows which callback ran. The menu's work is done by the callbacks of its items.
KV_TRACE_CB(kv_menu01_path_cb)
KV_TRACE_CB(kv_menu02_path_cb)
KV_TRACE_CB(kv_menu03_path_cb)
KV_TRACE_CB(kv_menu11_path_cb)
KV_TRACE_CB(kv_menu12_path_cb)
KV_TRACE_CB(kv_menu13_path_cb)
KV_TRACE_CB(kv_menu14_path_cb)
KV_TRACE_CB(kv_menu15_path_cb)
KV_TRACE_CB(kv_menu16_path_cb)
KV_TRACE_CB(kv_menu18_path_cb)
#undef KV_TRACE_CB

void kv_menu_path_cb(Widget, XtPointer c, XtPointer) {
  // Waits until the X server has handled the requests sent so far. False keeps the events that
  // have arrived in the queue, so no click is lost. Without an open display the call is left out.
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  button_trace("kv_menu_path_cb", c);
}

// ---------------------------------------------------------------------------

bool kv_menu_run(const std::string& line) {
  // A line the command record would cut could name another file or symbol:
  // it is refused whole.
  if (line.size() > static_cast<size_t>(tm_string_max_len)) {
    // A line of exactly tm_string_max_len characters is still accepted. The debug output shows the
    // first 60 characters of a refused one, while the message below is built from the whole line.
    tm_debug(" kv_menu_run : line too long (%d) : \"%.60s\"\n", static_cast<int>(line.size()),
             line.c_str());
    kv_menu_message(" !! Error ... '" + line +
                    "' : the command line would be longer than 199 characters : nothing is run "
                    "\n\n");
    return false;
  }
  // The outcome of the command is not looked at: true means that the line was handed over, and
  // callers use it only to decide whether to go on with the next line.
  kv_run_line(line.c_str());
  return true;
}

// The text is an argument and not the format, so a percent sign in a file name is printed as it
// stands. It replaces what kv_error_message held and is cut to the size of that buffer, which has
// to be filled before kv_set_quick_message is called.
void kv_menu_message(const std::string& text) {
  snprintf(kv_error_message, sizeof kv_error_message, "%s", text.c_str());
  tm_debug(" Quick_Message : \"%s\"\n", kv_error_message);
  // The debug file is flushed at once, so the message is already on record if a later step ends
  // the program.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  kv_set_quick_message();
}

namespace {

// Reduces a path to the form in which two are compared, without blanks, tabs and double quotes:
// "/View/View All  the Page" becomes /View/ViewAllthePage. Letter case is kept and so counts. A
// null pointer gives an empty string, which lets items without a path go through.
std::string squeezed(const char* s) {
  std::string out;
  for (; s != nullptr && *s != '\0'; ++s)
    if (*s != ' ' && *s != '\t' && *s != '"') out += *s;
  return out;
}

// DODIRectbin kv_menu_item "/Menu/Item": runs the callback of the item of
// that path (blanks not counted) among the menus the window shows, as a
// click on it would.
void kv_menu_item(INTEGER16* nbarg, tm_string_record_t* args) {
  // Called without an argument, it returns with no message.
  if (*nbarg < 1) return;
  // The argument is taken by its length and goes through the same reduction as the items' paths,
  // so both sides of the comparison have one form.
  const std::string want =
      squeezed(std::string(args[0].char_, static_cast<size_t>(args[0].len)).c_str());
  // Filled in at each call, so the pointers are those in force now, not the ones from start-up.
  // The order decides which menu is searched first.
  OpenMotif_RefMenuItem* tables[] = {
      tm_menu_items01, tm_menu_items02, tm_menu_items03, tm_menu_items11, tm_menu_items12,
      tm_menu_items13, tm_menu_items14, tm_menu_items15, tm_menu_items16, tm_menu_items17,
      tm_menu_items18, tm_menu_items21, tm_menu_items22, tm_menu_items23, tm_menu_items24,
      tm_menu_items25, tm_menu_items28, tm_menu_items29, tm_menu_items30, tm_menu_items31,
      tm_menu_items26, tm_menu_items27, tm_menu_items32, tm_menu_items33};
  // Must list the menus in the same order as tables, since one index serves both. A menu added to
  // one list alone would pair a table with the count of another.
  INTEGER32* counts[] = {
      &tm_nmenu_items01, &tm_nmenu_items02, &tm_nmenu_items03, &tm_nmenu_items11, &tm_nmenu_items12,
      &tm_nmenu_items13, &tm_nmenu_items14, &tm_nmenu_items15, &tm_nmenu_items16, &tm_nmenu_items17,
      &tm_nmenu_items18, &tm_nmenu_items21, &tm_nmenu_items22, &tm_nmenu_items23, &tm_nmenu_items24,
      &tm_nmenu_items25, &tm_nmenu_items28, &tm_nmenu_items29, &tm_nmenu_items30, &tm_nmenu_items31,
      &tm_nmenu_items26, &tm_nmenu_items27, &tm_nmenu_items32, &tm_nmenu_items33};
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; ++t) {
    OpenMotif_RefMenuItem* items = tables[t];
    // The test for a null table comes before the count is used, and it covers the empty menus.
    for (INTEGER32 k = 0; items != nullptr && k < *counts[t]; ++k) {
      // Entries without a callback are skipped before their path is compared, so a separator can
      // not be chosen by name.
      if (items[k].callback == nullptr || squeezed(items[k].path) != want) continue;
      // The callback receives the address of the item's own client data, the form InstSymb_cb and
      // its companions cast back. Widget and call data are null here, so a callback reached this
      // way must not depend on them. The search ends with this first match.
      items[k].callback(nullptr, &items[k].client_data, nullptr);
      return;
    }
  }
  // Reached when no table holds the path, for example after a label was reworded; nothing has been
  // run then.
  tm_interp_show("# !! Error : no menu item ? ");
}

}  // namespace

// The named procedures through which command files reach the menus
// (DODIRectbin kv_menu_item "/Path/Of/Item").
void kv_menu_register_procedures() {
  // The string is the word command files use after DODIRectbin, so renaming the function is
  // harmless while changing the string is not.
  tm_register_procedure("kv_menu_item", kv_menu_item);
}
