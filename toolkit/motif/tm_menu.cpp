// The menu builder: a tool-bar button with a pop-up menu and cascading
// pull-down menus, made from a program's flat table of menu items.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <Xm/CascadeBG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>

#include "tm_motif_defs.h"
#include "tm_status.h"

namespace {

// The builder records of every call, kept for the life of the process (the
// list itself is never destroyed, so that they stay reachable to the end).
std::vector<OpenMotif_InterMenuItem*>& kept_builder_records() {
  // The vector itself is made with new and never deleted, so no destructor runs on it at exit.
  static auto* kept = new std::vector<OpenMotif_InterMenuItem*>;
  return *kept;
}

// Splits a path into its levels ("/File/Open" gives "File", "Open"). At most
// the first 512 characters are read and at most 31 levels kept: a deeper path
// is cut, its 31st level becoming the item.
void split_path(const char* path, OpenMotif_InterMenuItem* rec) {
  char levels[tm_menu_levels_max][tm_menu_path_max + 1];
  int nb = 0;
  int len = 0;
  if (path != nullptr && path[0] != '\0') {
    // The first character is skipped whatever it is, so "File/Open" without its leading slash
    // gives "ile" and "Open". A closing slash adds an empty last level: "/File/" gives "File" and
    // "".
    int i = 1;
    bool open = true;
    while (i < tm_menu_path_max && path[i] != '\0' && nb < tm_menu_levels_max) {
      if (path[i] == '/') {
        levels[nb][len] = '\0';
        ++nb;
        len = 0;
        // Once the 31st level is closed by a slash the loop ends, and the rest of the path is
        // dropped.
        open = nb < tm_menu_levels_max;
      } else {
        levels[nb][len++] = path[i];
      }
      ++i;
    }
    if (open && nb < tm_menu_levels_max) {
      levels[nb][len] = '\0';
      ++nb;
    }
  }
  rec->nblevel = nb;
  // At least one record is asked for, since calloc may return null for a size of zero, which would
  // pass for a lack of memory. The zeroed PullDown fields matter: the builder takes null there as
  // "no menu made".
  rec->label_dat = static_cast<OpenMotif_LabelMenuDat*>(
      calloc(static_cast<size_t>(nb > 0 ? nb : 1), sizeof(OpenMotif_LabelMenuDat)));
  if (rec->label_dat == nullptr) _OutMem();
  for (int j = 0; j < nb; ++j) rec->label_dat[j].label = copy(levels[j]);
}

// Decides which callback list an item uses: Motif toggles report through valueChanged and have no
// activate list. A null class, built as a push button, counts as no toggle.
bool is_toggle(WidgetClass* cls) {
  return cls != nullptr && (*cls == xmToggleButtonWidgetClass || *cls == xmToggleButtonGadgetClass);
}

// The menu and its cascade button are both created under `parent` and joined by XmNsubMenuId. Only
// the cascade is managed here; Motif shows the menu when the cascade is used.
Widget new_pulldown(Widget parent, const char* label, char mnemonic, bool tear_off,
                    Widget* cascade_out) {
  Arg args[2];
  Cardinal n = 0;
  // XtSetArg is a macro that may evaluate its first argument twice, so n is stepped outside it.
  if (tear_off) XtSetArg(args[n], XmNtearOffModel, XmTEAR_OFF_ENABLED), ++n;
  Widget menu = XmCreatePulldownMenu(parent, const_cast<char*>("_pulldown"), args, n);
  XmString xs = XmStringCreateLocalized(const_cast<char*>(label != nullptr ? label : ""));
  Widget cascade = XtVaCreateWidget(label != nullptr ? label : "", xmCascadeButtonGadgetClass,
                                    parent, XmNsubMenuId, menu, XmNlabelString, xs, nullptr);
  // The cast gives the variable argument list a value of KeySym's full width; a bare char would be
  // passed as an int.
  if (mnemonic != 0) XtVaSetValues(cascade, XmNmnemonic, static_cast<KeySym>(mnemonic), nullptr);
  XmStringFree(xs);
  XtManageChild(cascade);
  *cascade_out = cascade;
  return menu;
}

}  // namespace

// The caller owns the result and releases it with free. Null comes back both for null input and
// when malloc fails. The text is followed by two zero bytes: "Open" takes 16 bytes, of which the
// first six are set.
char* copy(const char* str) {
  if (str == nullptr) return nullptr;
  size_t n = strlen(str);
  char* out = static_cast<char*>(malloc(n + 12));
  if (out == nullptr) return nullptr;
  memcpy(out, str, n);
  out[n] = '\0';
  out[n + 1] = '\0';
  return out;
}

// Only ASCII capitals change, whatever the locale; bytes of a UTF-8 name pass through as they are.
char sptolower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares without regard to ASCII case: "File" equals "FILE". Null equals nothing, not even null,
// and strings that agree but do not end within 512 characters count as different.
INTEGER32 eq(const char* s, const char* t) {
  if (s == nullptr || t == nullptr) return 0;
  for (int i = 0; i < tm_menu_path_max; ++i) {
    if (sptolower(s[i]) != sptolower(t[i])) return 0;
    if (s[i] == '\0') return 1;
  }
  return 0;
}

// Works in two passes: every path is split into a record first, then the widgets are made in table
// order, each item looking back at earlier records for menus to share.
void BuildPulldownItem(Widget menubar, INTEGER32 nb_item, OpenMotif_RefMenuItem* item,
                       bool tear_off, const char* ttipstr, XtCallbackProc bcallback,
                       INTEGER32 n0menu) {
  if (nb_item <= 0 || item == nullptr) return;
  auto* recs = static_cast<OpenMotif_InterMenuItem*>(
      calloc(static_cast<size_t>(nb_item), sizeof(OpenMotif_InterMenuItem)));
  if (recs == nullptr) _OutMem();
  kept_builder_records().push_back(recs);

  for (INTEGER32 k = 0; k < nb_item; ++k) {
    OpenMotif_InterMenuItem& r = recs[k];
    split_path(item[k].path, &r);
    r.class_ = item[k].class_;
    r.mnemonic = item[k].mnemonic;
    r.accelerator = item[k].accelerator;
    r.accel_text = item[k].accel_text;
    r.callback = item[k].callback;
    // This points into the caller's table, not to a copy, so the table must live as long as the
    // menu's callbacks can run.
    r.client_data = &item[k].client_data;
  }

  Widget button = nullptr;
  for (INTEGER32 k = 0; k < nb_item; ++k) {
    OpenMotif_InterMenuItem& r = recs[k];
    // The button comes from the first record even when that path is too short to give an item,
    // because the pop-up menu of any later item needs it as parent.
    if (k == 0) {
      const char* name =
          r.nblevel > 0 && r.label_dat[0].label != nullptr ? r.label_dat[0].label : "";
      XmString tip = XmStringCreateLocalized(const_cast<char*>(ttipstr != nullptr ? ttipstr : ""));
      button =
          XtVaCreateWidget(name, xmPushButtonWidgetClass, menubar, XmNtoolTipString, tip, nullptr);
      XmStringFree(tip);
      XtAddCallback(button, XmNactivateCallback, bcallback,
                    reinterpret_cast<XtPointer>(static_cast<intptr_t>(n0menu)));
      XtManageChild(button);
    }
    // An item needs a menu level and its own name: a path of fewer than two
    // levels has no place in the menu.
    if (r.nblevel < 2) {
      tm_debug(" BuildPulldownItem : menu %d item %d : path without item : \"%s\"\n", n0menu, k,
               item[k].path != nullptr ? item[k].path : "");
      continue;
    }
    // Levels run from the outside in, each finding its parent in the level before.
    // "/File/Export/PDF" takes the pop-up menu at j = 0, a pull-down "Export" at j = 1 and the
    // item "PDF" at j = 2.
    for (INTEGER32 j = 0; j < r.nblevel; ++j) {
      OpenMotif_LabelMenuDat& lev = r.label_dat[j];
      const char* label = lev.label != nullptr ? lev.label : "";
      if (j < r.nblevel - 1) {
        if (j == 0) {
          // The first level names the button and stands for its pop-up menu.
          Widget popup = nullptr;
          // One pop-up menu serves the whole table: the first record with two or more levels
          // creates it and later ones take it over, without comparing first-level names.
          for (INTEGER32 p = 0; p < k && popup == nullptr; ++p)
            if (recs[p].nblevel > 1) popup = recs[p].label_dat[0].PullDown;
          if (popup == nullptr) {
            Arg args[1];
            XtSetArg(args[0], XmNpopupEnabled, XmPOPUP_AUTOMATIC_RECURSIVE);
            popup = XmCreatePopupMenu(button, const_cast<char*>("_popup"), args, 1);
          }
          lev.PullDown = popup;
          continue;
        }
        Widget parent = r.label_dat[j - 1].PullDown;
        Widget menu = nullptr;
        if (k > 0) {
          const OpenMotif_InterMenuItem& prev = recs[k - 1];
          if (j < prev.nblevel && eq(prev.label_dat[j].label, label) &&
              prev.label_dat[j].PullDown != nullptr)
            menu = prev.label_dat[j].PullDown;
        }
        if (menu == nullptr) {
          // The cascade is noted only in the record that creates the menu; records that share the
          // menu keep null there.
          menu = new_pulldown(parent, label, r.mnemonic, tear_off, &lev.cascade);
        }
        lev.PullDown = menu;
      } else {
        Widget parent = r.label_dat[j - 1].PullDown;
        WidgetClass cls = r.class_ != nullptr ? *r.class_ : xmPushButtonWidgetClass;
        // No label is set, so Motif shows the widget's name, the last level of the path, unless a
        // resource says otherwise.
        Widget w = XtVaCreateWidget(label, cls, parent, nullptr);
        if (r.mnemonic != 0)
          XtVaSetValues(w, XmNmnemonic, static_cast<KeySym>(r.mnemonic), nullptr);
        // The accelerator is what Motif binds; the text is only what it displays beside the label,
        // and is ignored when there is no accelerator.
        if (r.accelerator != nullptr) {
          XmString at = XmStringCreateLocalized(
              const_cast<char*>(r.accel_text != nullptr ? r.accel_text : ""));
          XtVaSetValues(w, XmNaccelerator, r.accelerator, XmNacceleratorText, at, nullptr);
          XmStringFree(at);
        }
        if (r.callback != nullptr)
          XtAddCallback(w, is_toggle(r.class_) ? XmNvalueChangedCallback : XmNactivateCallback,
                        r.callback, reinterpret_cast<XtPointer>(r.client_data));
        // Managed last, so that the menu lays the item out with its accelerator text already in
        // place.
        XtManageChild(w);
      }
    }
  }
}
