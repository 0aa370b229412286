// Commands whose form is the Xlib flavour's own: POP switches the context
// viewport between the edited sheet, the activated symbol and the viewed
// sheet, whatever viewport the pointer is in.
#include <string>

#include "kolv1_select.h"
#include "kolv_xl.h"

namespace {

// Moves the context viewport on to the next picture and reports it in the history. kv_pop_cmd
// compares file_id_context with the edited, activated and viewed files: the edited sheet leads to
// the activated symbol if there is one, else to the viewed sheet; the symbol leads to the viewed
// sheet, or back to the edited one; the viewed sheet leads back to the edited one. The two show
// helpers store the new context file before they draw.
std::string words_from(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from - 1; i < n; ++i)
    s += std::string(kw[i].char_, static_cast<size_t>(kw[i].len < 0 ? 0 : kw[i].len)) + " ";
  return s;
}

void show_sheet(INTEGER32 file) {
  tm_vext.file_id_context = file;
  tm_iext.file_id_cur = file;
  kv_display_picture_all(tm_vext.viewport_context, static_cast<tm_file_index_t>(file));
}

void show_activated() {
  tm_iext.file_id_cur = 0;
  tm_vext.file_id_context = tm_vext.file_id_act;
  const char v = tm_vext.viewport_activ;
  const char f = static_cast<char>(tm_vext.file_id_act);
  // A symbol last shown in part comes back with the same area.
  if (kv_pext.disp_pic_area)
    tm_display_picture_area(v, f, kv_pext.pt_pic_area1, kv_pext.pt_pic_area2);
  else
    tm_display_picture_all(v, f);
}

}  // namespace

void kv_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The count includes the word POP itself, so 1 means no arguments.
  if (n != 1) {
    kv_show("# POP " + words_from(n, kw, 2));
    kv_show(nb_par_invalid);
    return;
  }
  if (!kv_pext.act_symb_done && !kv_pext.view_sheet_done) {
    kv_show("# POP ");
    kv_show("# !! Error : NO window to pop ? ");
    return;
  }
  const INTEGER32 ctx = tm_vext.file_id_context, edit = tm_vext.file_id_edit;
  const INTEGER32 act = tm_vext.file_id_act, views = tm_vext.file_id_views;
  if (ctx == edit) {
    if (kv_pext.act_symb_done)
      show_activated();
    else
      show_sheet(views);
  } else if (kv_pext.act_symb_done && ctx == act) {
    show_sheet(kv_pext.view_sheet_done ? views : edit);
  } else if (kv_pext.view_sheet_done && ctx == views) {
    show_sheet(edit);
  } else {
    // The context shows none of the three files: nothing changes and no POP line is written.
    return;
  }
  kv_show(" POP ");
}
