// The Help menu: the About box, the short how-to texts for beginners, the
// outside help program, and the View menu's short help on the page size.
// Every text is shown in a new quick-message box.
#include <cstdlib>

#include "menus.h"

namespace {

// Hands one finished text to the message box; nearly all the callbacks below do no more than call
// it with a constant string. The texts are put together from literals and the KV_ macros, which
// hold steps shared by several of them. The compiler joins neighbouring literals, so macro
// arguments must be literals too, and the joined text lives as long as the program. The callbacks
// ignore their three arguments and share no state, so they can be hung on any widget in any order.
// OnHelpQo is the exception: it runs a program and shows no box.
void show(const char* text) {
  kv_menu_message(text);
}

// The steps after a library entry has been chosen in tool bar B.
#define KV_OKAY_MOVE_CLICK(what)                                       \
  " \n  then  Click the Okay Button \n \n  then move the mouse where " \
  "you want to place " what "  \n \n  then  Click the mouse Button 2 (middle)\n"

// Follows KV_OKAY_MOVE_CLICK in the texts for placing parts whose box opens after the click, so it
// must stay behind it. The leading line break ends the previous step with a blank-looking line.
#define KV_FILL_BOX \
  " \n  then fill up the Box that opens with the Parameters \n \n  then  Click 'OK' \n"

// The steps for changing a part already placed. lib appears twice, as the menu to open and as its
// title, then what and entry follow as two menu levels. It ends with the click on the component;
// what happens after that is added by the caller.
#define KV_EDIT_STEPS(lib, what, entry)                                                     \
  "Use Menu  Top Line 2 (" lib ") \n  " lib "  \n         -> " what " \n         -> " entry \
  " \n \n  then  Click the Okay Button \n \n  then move the mouse onto the placed "         \
  "Component \n \n  then  Click the mouse Button 2 (middle)\n"

// Adds the parameter box to KV_EDIT_STEPS and fixes the library. entry may hold a line break and
// an arrow of its own to show one more menu level, as the resistor and capacitor texts do.
#define KV_EDIT_BOX_STEPS(what, entry)                                                        \
  KV_EDIT_STEPS("Pemdo4 Library", what, entry)                                                \
  " \n  then fill up the Box that opens with the new Parameters \n \n  then  Click 'Update' " \
  ", then 'OK' \n"

// Gives the typed way and the menu way to change a property. what is the kind of object to select,
// entry the menu line that fits it, so the two must be changed together: a Port goes with the line
// for pins, an Instance with the line for instances.
#define KV_EDIT_PROPERTY_WAYS(what, entry)                                                  \
  "  Either : \n     press F1 , complete 'EDit Property ' in the kolv Command window \n"    \
  "     (for instance 'EDit Property VCC') , move the mouse onto the Property \n"           \
  "     and press Return \n \n  Or : \n     select ONLY the " what                          \
  " with a small rectangle (Shift-F1 or Button 3) \n     then Use Menu Top Line 1  EDit \n" \
  "         -> " entry " \n     fill in the new value and press Return \n"

// Ends both quit texts, with and without saving, so its words must hold for either case.
#define KV_SAVE_ADVICE                                                                    \
  " \n  Advice : run 'GENerate Script' at least once before , to be able to restore the " \
  "Schematic \n"

}  // namespace

// The version is plain text here and is not taken from any constant, so it has to be changed by
// hand.
void OnAbout_cb(Widget, XtPointer, XtPointer) {
  show(
      " KOLV : the Sheet Editor of VELUMORA \n \n  version OpenMotif 3.04 \n \n"
      "  Draws the Schematic Sheets , checks them , makes the Spice Netlist \n"
      "  and starts Spice Analyses \n");
}

void OnHelpQo(Widget, XtPointer, XtPointer) {
  // Output still waiting in the buffers is written first, so that it comes before anything the
  // help program prints and is not held back while that program runs.
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  // system returns only when the shell it starts has ended, so unless qo puts itself in the
  // background the callback, and with it the handling of window events, waits until then. The
  // value logged is the one system returns, a wait status on POSIX: an exit code of 1 usually
  // shows as 256, and -1 means that no child could be started.
  const int rc = system("qo");
  tm_debug(" OnHelpQo : qo ended : %d\n", rc);
}

// Describes two ways to the same edit, one from the menu and one typed. Command and menu names are
// only words in the text, so renaming them elsewhere does not change it.
void ShortHelpPAgeDim_cb(Widget, XtPointer, XtPointer) {
  show(
      " New Page Dimension : \n \n  After 'Define the New Page Dimension' , the new Page Dimension "
      "\n  is shown in the 'kolv Command window' : edit it , then press Return \n \n"
      "  Or type 'TEMPlate PAGe?' in the 'kolv Command window' , \n  edit the Dimension and press "
      "Return \n");
}

// The macro follows the last literal without a comma, which makes it part of the same string. Its
// argument carries its own article, so that the sentence reads "place the NPN", while the ground
// text passes the bare word.
void Basic_Help_place_TRAVEN_NPN_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Traven Library) \n  Traven Library  \n         -> NPN (with Gummel "
      "Poon Model) \n         -> Load GUMMEL Poon \n         -> Topology CHA \n         -> Size "
      "(in 0.1u) 29x160 \n" KV_OKAY_MOVE_CLICK("the NPN"));
}

void Basic_Help_place_TRAVEN_PNP_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Traven Library) \n  Traven Library  \n         -> PNP \n         -> "
      "Load JHA25H160 PNP \n" KV_OKAY_MOVE_CLICK("the PNP"));
}

// The box step comes last because the box opens only after the component has been placed by the
// click.
void Basic_Help_place_Pemdo4_NPN_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Pemdo4 Library) \n  Pemdo4 Library  \n         -> NPN \n         -> "
      "Place NPN Component \n" KV_OKAY_MOVE_CLICK("the NPN") KV_FILL_BOX);
}

void Basic_Help_place_Pemdo4_PNP_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Pemdo4 Library) \n  Pemdo4 Library  \n         -> PNP \n         -> "
      "Place PNP Component \n" KV_OKAY_MOVE_CLICK("the PNP") KV_FILL_BOX);
}

// One menu level more than the transistor texts, as the type is chosen before Place; the capacitor
// text has the same shape.
void Basic_Help_place_Pemdo4_Res_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Pemdo4 Library) \n  Pemdo4 Library  \n         -> Resistor \n      "
      "   -> choose the Type \n         -> Place \n         -> ResPZ Resistor with Parameters "
      "\n" KV_OKAY_MOVE_CLICK("the Resistor") KV_FILL_BOX);
}

void Basic_Help_place_Pemdo4_Cap_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Pemdo4 Library) \n  Pemdo4 Library  \n         -> Capacitor \n     "
      "    -> choose the Type \n         -> Place \n         -> MIM Capacitor with Parameters "
      "\n" KV_OKAY_MOVE_CLICK("the Capacitor") KV_FILL_BOX);
}

// Spells out the Okay, move and click steps itself, so a change to KV_OKAY_MOVE_CLICK does not
// reach this text.
void Basic_Help_place_Generic_Port_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Generic Library) \n  Generic Library  \n         -> PortIN \n \n"
      "  then  Click the Okay Button \n \n  then move the mouse where you want to place PortIN  "
      "\n \n  then  Click the mouse Button 2 (middle)\n");
}

// The note on net 0 goes with Basic_Help_Doing_Setting_0_Node_cb, which explains how to use the
// ground for it; keep the two in agreement.
void Basic_Help_place_Generic_Ground_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Generic Library) \n  Generic Library  \n         -> Ground \n \n"
      "  note : the Net connected to Ground is the Spice Net 0 \n" KV_OKAY_MOVE_CLICK("Ground"));
}

void Basic_Help_place_Spice_Source_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Spice Library) \n  Spice Library  \n         -> Volt Src \n         "
      "-> Indep Voltage Source \n" KV_OKAY_MOVE_CLICK("the Source"));
}

// The resistor is only the example shown; the menu path stops at the first choice below
// Primitives.
void Basic_Help_place_Spice_Primitives_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Spice Library) \n  Spice Library  \n         -> Primitives \n       "
      "  -> Resistor \n" KV_OKAY_MOVE_CLICK("the Resistor"));
}

// The buttons have different tasks: Button 1 starts a net and Button 2 continues it. The menu
// entry comes first because it gives the buttons this meaning.
void Basic_Help_Doing_Wire_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Wire) \n  Wire  \n         -> Set Button 1+2 to Draw Nets \n \n"
      "  then move the mouse where the Net starts and Click the mouse Button 1 (left) \n \n"
      "  then move the mouse and Click the mouse Button 2 (middle) to continue the Net ,\n"
      "  as often as needed \n \n  a Net is : START + CONTINUE + CONTINUE ... \n");
}

// The order of the numbered steps matters: step 3 adds the property to the one segment selected in
// step 2, and step 5 copies that segment after it has been named.
void Basic_Help_Doing_Local_Sub_Connect_cb(Widget, XtPointer, XtPointer) {
  show(
      " How to name a Net used as a Local Connection (a Transistor Substrate) : \n \n"
      "  1 => draw ONE short Net from about one grid step beside the Substrate Pin to the Pin \n"
      "  2 => select ONLY this Segment with the mouse Button 3 and a small rectangle \n"
      "  3 => Use Menu  Top Line 1  Property \n         -> Adding Property on Selected Net \n"
      "       with the name NET and the value GndLoc , press Return , Click Okay \n"
      "  4 => move the mouse and Click the mouse Button 2 (middle) \n"
      "  5 => then copy the Segment with F11 to connect every Substrate \n"
      "       and the Spice 0 Net \n");
}

void Basic_Help_Doing_Setting_0_Node_cb(Widget, XtPointer, XtPointer) {
  show(
      " One Net must be the Spice reference Node '0' : \n \n"
      "  1 => place a Ground of the Generic Library near the chosen Net \n"
      "       (Menu  Top Line 2 , Generic Library , Ground) \n"
      "  2 => connect its Pin to the Net with a Wire \n");
}

// Written out in full since it names three entries below the library, where KV_EDIT_STEPS has room
// for two; changes to the shared steps must be repeated here.
void Basic_Help_edit_TRAVEN_NPN_cb(Widget, XtPointer, XtPointer) {
  show(
      "Use Menu  Top Line 2 (Traven Library) \n  Traven Library  \n         -> NPN \n         -> "
      "Set Model GUMMEL Poon \n         -> Topology CHA \n         -> Size 29x160 \n \n  then  "
      "Click the Okay Button \n \n  then move the mouse onto the placed Component \n \n  then  "
      "Click the mouse Button 2 (middle)\n");
}

void Basic_Help_edit_TRAVEN_PNP_cb(Widget, XtPointer, XtPointer) {
  show(KV_EDIT_STEPS("Traven Library", "PNP", "Set JHA25H160 Parameters"));
}

void Basic_Help_edit_Pemdo4_NPN_cb(Widget, XtPointer, XtPointer) {
  show(KV_EDIT_BOX_STEPS("NPN", "Set NPN Symbol Parameters"));
}

void Basic_Help_edit_Pemdo4_PNP_cb(Widget, XtPointer, XtPointer) {
  show(KV_EDIT_BOX_STEPS("PNP", "Set PNP Symbol Parameters"));
}

// entry carries the line break and the arrow, so it prints as Set and, on a line of its own below,
// the symbol parameters.
void Basic_Help_edit_Pemdo4_Res_cb(Widget, XtPointer, XtPointer) {
  show(KV_EDIT_BOX_STEPS("Resistor", "Set \n         -> RESBN Resistor Symbol Parameters"));
}

void Basic_Help_edit_Pemdo4_Cap_cb(Widget, XtPointer, XtPointer) {
  show(KV_EDIT_BOX_STEPS("Capacitor", "Set \n         -> MIM Capacitor Symbol Parameters"));
}

void Basic_Help_edit_Generic_Port_cb(Widget, XtPointer, XtPointer) {
  show(
      " PORTIN and PORTOUT should be edited to give their Nets an external name , \n"
      " the Property NET : \n \n" KV_EDIT_PROPERTY_WAYS("Port",
                                                        "Editing Properties on Selected Pin"));
}

// Sits in the place of the edit steps for the other parts, but only warns, as the ground is not
// meant to be edited.
void Basic_Help_edit_Generic_Ground_cb(Widget, XtPointer, XtPointer) {
  show(" note : You Should NOT EDIT the Generic GROUND !!!\n \n");
}

void Basic_Help_edit_Spice_Source_cb(Widget, XtPointer, XtPointer) {
  show(
      " The Parameters of a Source are Instance Properties : \n"
      "   INST  (the Instance name) \n   VALUE (the Spice Model and Parameters) \n "
      "\n" KV_EDIT_PROPERTY_WAYS("Instance", "Editing Properties on Selected Instance"));
}

// Same text as for a source except for the word Primitive, so a change to one is likely to be
// needed in the other.
void Basic_Help_edit_Spice_Primitives_cb(Widget, XtPointer, XtPointer) {
  show(
      " The Parameters of a Primitive are Instance Properties : \n"
      "   INST  (the Instance name) \n   VALUE (the Spice Model and Parameters) \n "
      "\n" KV_EDIT_PROPERTY_WAYS("Instance", "Editing Properties on Selected Instance"));
}

// The keys listed here and those in Basic_Help_Quit_Saving_cb have none in common. Moving one to
// the wrong list would lead a user to lose changes, or to keep unwanted ones.
void Basic_Help_Quit_NOT_Saving_cb(Widget, XtPointer, XtPointer) {
  show(
      " QUIT without Saving the Edit Schematic : \n \n  Either : Cntl-n , Cntl-q or Cntl-d \n"
      "  Or     : Menu Top Line 1  File -> QUIT \n"
      "  Or     : the red Icon of Menu Top Line 2 \n" KV_SAVE_ADVICE);
}

void Basic_Help_Quit_Saving_cb(Widget, XtPointer, XtPointer) {
  show(
      " QUIT and Save the Edit Schematic : \n \n  Either : Cntl-y or Cntl-c \n"
      "  Or     : Menu Top Line 1  File -> Save Schematic \n"
      "  Or     : the second Icon of Menu Top Line 2 \n" KV_SAVE_ADVICE);
}

// Covers saving without leaving the editor, which the two quit texts do not. The menu way does
// more than the typed one, since it also makes the netlist and repeats the previous analysis.
void Basic_Help_Simul_Saved_Schema_cb(Widget, XtPointer, XtPointer) {
  show(
      " The Schematic can be saved without quitting , but only without Check Errors : \n \n"
      "  Either : type 'SAVE' in the kolv Command window \n"
      "  Or     : Menu Top Line 1  Spice \n"
      "             -> Check & Save & Netlist & Previous Spice Analysis \n \n"
      "  which runs 'Check Sheet' , makes the Spice Netlist with pevrank \n"
      "  and runs again the previous Spice Analysis , if any \n");
}

// Line ends in the source say nothing about the box: only the \n marks break lines there, so
// "created when " and "needed ," appear on one line.
void Basic_Help_Simul_Running_Schema_cb(Widget, XtPointer, XtPointer) {
  show(
      " A new Spice Analysis on the open Schematic : \n \n"
      "  - NO Check Error is allowed \n"
      "  - the Analysis does NOT save : SAVE or BYE must have been done after changes \n \n"
      "  1 => check first with Cntl-F7 , correct the Errors , then SAVE \n"
      "  2 => Menu Top Line 1  Spice -> Doing A new Spice Analysis : \n"
      "       the Schematic is checked , the Netlist and the .cir files are created when "
      "needed ,\n"
      "       a Box opens to choose OP , DC , AC or TRAN and to fill in its Parameters ,\n"
      "       then Click OK \n \n"
      "  The Spice shell window (its Button shows the shell and the .cir file) \n"
      "  takes the Spice commands to run Analyses , print and plot \n"
      "  (see 'spicehelp' in a terminal , or 'qo') ; \n"
      "  plots are also possible from the Editor \n");
}

// Repeats the conditions of the text on running an analysis, as results can only be viewed after a
// valid run; if the rule on saving changes, both texts must follow. N_12 serves as the example net
// throughout.
void Basic_Help_Simul_Viewing_Resultn_cb(Widget, XtPointer, XtPointer) {
  show(
      " Viewing Spice Results : \n \n"
      "  - NO Check Error is allowed , SAVE or BYE must have been done after changes \n"
      "  - a valid Simulation must have been run \n \n"
      "  Either : in the Spice window \n"
      "  Or     : Menu Top Line 1  Spice -> Plot Results : a Plot Box , with optional \n"
      "           Post-Processing as mag(N_12) , phase(N_12) \n"
      "  Or     : type 'G' , 'g' or 'Give' in the kolv Command window (plot N_12) ,\n"
      "           or 'G mag' (mag(N_12)) \n");
}
