// The Spice and MosCalc menus: the new SPICE analysis of the sheet, the
// simulator set-up dialog, and the entries that run one command line or
// show a short help text.
#include <cstring>
#include <string>

#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "menus.h"

// Holds the command of the simulator as typed. It is split at blanks when an analysis starts, so
// it need not be a single word.
char spicename[512] = "spice";
char spiceoptions[512] = " -x -w ";

namespace {

void launch_message(const std::string& text) {
  kv_menu_message(text);
}

// Handed to the launcher for a failed start. syserr prints the system error, drops unfinished
// output files and sends SIGKILL to its whole process group, so control does not come back from
// here.
void fork_failed(const char* text) {
  syserr(text);
}

// Takes over the set-up dialog's two texts, field 0 being the name and field 1 the options, in the
// order kv_menu17_spice_setup_cb lists them. Both are copied out before kv_dialog_finish, and the
// record is not touched after that call.
void kv_menu17_spice_setup_Activate_cb(Widget, XtPointer client, XtPointer) {
  auto* rec = static_cast<kv_input_dialog_t*>(client);
  const std::string name = kv_field_text(rec->fields[0], std::string::npos);
  const std::string options = kv_field_text(rec->fields[1], std::string::npos);
  kv_dialog_finish(rec);
  // A name or options cut to the dialog's texts would start another program
  // or give it other options: they are refused whole and the setting stays.
  if (name.size() > 60 || options.size() > 92) {
    // A name of 60 characters passes and one of 61 is refused. When both texts are too long, only
    // the name is reported.
    kv_menu_message(" !! Error ... the Spice " +
                    std::string(name.size() > 60 ? "NAME '" + name + "' is longer than 60"
                                                 : "Options '" + options + "' are longer than 92") +
                    " characters : the setting is not changed \n\n");
    return;
  }
  // The dialog's scratch texts, as the property dialogs keep them.
  snprintf(add_propname, sizeof add_propname, "%s", name.c_str());
  snprintf(add_propvalue, sizeof add_propvalue, "%s", options.c_str());
  // Both texts are needed: a name given with empty options changes neither setting, although the
  // scratch texts above have already taken the new values.
  if (name.empty() || options.empty()) return;
  snprintf(spicename, sizeof spicename, "%s", name.c_str());
  snprintf(spiceoptions, sizeof spiceoptions, "%s", options.c_str());
  tm_debug(" kv_menu17_spice_setup_Activate_cb : '%s' '%s'\n", spicename, spiceoptions);
}

void run(const char* line) {
  kv_menu_run(line);
}

}  // namespace

// Starts an analysis only after three gates: a sheet is being edited, its primary object is valid,
// and the sheet check leaves no error counted. Each refusal shows its reason in a message and
// returns before anything is launched.
void Doing_New_Spice_Analysis_cb(Widget, XtPointer, XtPointer) {
  char buf[1024];
  const INTEGER32 edit = tm_vext.file_id_edit;
  // Tested on the wide integer, before the cast below narrows it to a file index.
  if (edit <= 0) {
    snprintf(buf, sizeof buf,
             "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid  file_id_edit=%d ???\n",
             edit);
    printf("%s", buf);
    fflush(stdout);
    return launch_message(buf);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(edit);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, status);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // The unsigned comparison also catches negative ids: with 200 as the highest id, a primary of -1
  // reads as 65535 and is refused like any id that is too large.
  if (primary == 0 || static_cast<uint16_t>(primary) > static_cast<uint16_t>(id_max)) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!  Internal Error :( Doing_New_Spice_Analysis_cb ) INVALID FILE : primary \n");
    snprintf(buf, sizeof buf,
             "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid  file_id_edit=%d  "
             "segid_prim_edit=%d  object_id_max=%d ??\n",
             edit, primary, id_max);
    printf("%s", buf);
    fflush(stdout);
    return launch_message(buf);
  }
  run(" CHECK SHEET ");
  // The check reports through the shared error count, not through a return value, so this test has
  // to follow the command directly.
  if (tm_vext.num_errors > 0) {
    tm_debug("!!! ( Doing_New_Spice_Analysis_cb ) Found %d Error(s) \n", tm_vext.num_errors);
    printf("!! CHECK SHEET : Found %d Error(s)\"\n", tm_vext.num_errors);
    fflush(stdout);
    snprintf(buf, sizeof buf,
             "!! CHECK SHEET : Found %d Error(s) in Edit Schematic ?? \n!! Please , you should "
             "correct the Schematic Errrors before doing SPICE ...\n",
             tm_vext.num_errors);
    return launch_message(buf);
  }
  const char* d = tm_slot_dirname(f);
  // The name as the user set it, each option a word of its own.
  std::vector<std::string> sim = tm_blank_words(spicename);
  // With the built-in settings the list becomes "spice", "-x", "-w"; the blanks around the options
  // add no empty words. The program name has to stay first. A sheet without a directory name runs
  // in the current directory.
  for (const std::string& w : tm_blank_words(spiceoptions)) sim.push_back(w);
  tm_spice_launch(d != nullptr && d[0] != '\0' ? d : ".", sim, launch_message, fork_failed);
}

// Only SAVE is sent from here; whatever else the entry achieves depends on how that command is
// carried out.
void Check_Save_Netlist_PspAn_cb(Widget, XtPointer, XtPointer) {
  run(" SAVE ");
}

void Plot_Spice_Resultn_ObjSel_cb(Widget, XtPointer, XtPointer) {
  run(" ! kolvPLotSpiceDB ");
}

void Spice_Help_Standard_cb(Widget, XtPointer, XtPointer) {
  run(" ! spicehelp ");
}

void Doing_Spice_NmosCalc_cb(Widget, XtPointer, XtPointer) {
  run(" ! DoSpNmosDB ");
}

void Doing_Spice_PmosCalc_cb(Widget, XtPointer, XtPointer) {
  run(" ! DoSpPmosDB ");
}

void Short_Help_Check_Save_cb(Widget, XtPointer, XtPointer) {
  kv_menu_message(
      " Check & Save & Netlist & Previous Spice Analysis : \n \n"
      "   1 => Checks the Edit Schematic  (as 'CHECK SHEET') \n"
      "   2 => Saves  the Schematic, only when the check found NO Error \n"
      "   3 => Makes  a new Spice Netlist of the Schematic (pevrank) \n"
      "   4 => Lets the running Spice read the circuit again \n"
      "        and run again the last (previous) Analysis \n");
}

void Short_Help_Spice_Analysis_cb(Widget, XtPointer, XtPointer) {
  kv_menu_message(
      " Doing A new Spice Analysis : \n \n"
      "   Checks the Schematic, makes the Netlist and the .cir file, starts Spice,\n"
      "   then opens a Box to choose one Analysis and give its Parameters : \n \n"
      "   OP   => DC operating point \n"
      "   DC   => DC transfer curves , while sources or the temperature vary \n"
      "   AC   => small-signal (complex) analysis , while the frequency varies \n"
      "   TRAN => transient analysis \n");
}

void Short_Help_Plot_Resultn_cb(Widget, XtPointer, XtPointer) {
  kv_menu_message(
      "This alows  to plot Spice Analysis Results ...using or not some PostProcessing Function "
      "as Mag() , Ph() ...etc");
}

// The simulator set-up dialog: always shows the built-in name and options.
void kv_menu17_spice_setup_cb(Widget, XtPointer, XtPointer) {
  // The dialog needs the top window as its parent, so without one the entry does nothing.
  if (tm_vext.top_window == nullptr) return;
  const kv_dialog_field_t fields[2] = {{"Spice:NAME", "spicename", "spice", 0, 0},
                                       {"Spice:Options", "spiceoption", "-x -w", 0, 0}};
  // The scratch texts are set to the same values as the fields. As these are the built-in ones,
  // confirming the dialog untouched puts "spice" and "-x -w" back over an earlier choice.
  snprintf(add_propname, sizeof add_propname, "%s", "spice");
  snprintf(add_propvalue, sizeof add_propvalue, "%s", "-x -w");
  kv_input_dialog("Setup Executable", "Give the Name + Options of Spice \n", fields, 2,
                  kv_menu17_spice_setup_Activate_cb);
}
