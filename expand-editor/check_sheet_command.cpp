// CHEck SHEet of the expand editor: the sheet check on the EDIT sheet, its
// counts added to the program's.
#include "fu_expand_util.h"

void fu_check_sheet_cmd(int16_t nkeyword, tm_string_record_t* keyword) {
  // The check's counts take the place of the previous check's; what the
  // session counted since (a RUN's findings, failures) is kept for the
  // closing summary.
  tm_check_counts_begin(&fu_num_warnings);
  std::string tail;
  for (int k = 3; k <= nkeyword; ++k) tail += fu_text(keyword[k - 1]) + " ";
  if (nkeyword < 2 || nkeyword > 3) {
    fu_show("# CHEck  SHEet  " + tail);
    fu_show(fu_nb_par_invalid);
    return;
  }
  const int32_t fid = tm_vext.file_id_edit;
  if (fid < 1 || fid > 32) {
    fu_show("# CHEck  SHEet  " + tail);
    fu_show("# !! Error : No Valid current sheet ? : ");
    return;
  }
  fu_check_counts_t c;
  const bool reported = fu_check_sheet_file(nkeyword, keyword, static_cast<uint8_t>(fid), &c);
  // A report that could not be written is an error of its own, counted in
  // the closing summary like the check's.
  tm_count_add(&tm_vext.num_errors, c.errors);
  if (reported) tm_count_add(&fu_num_warnings, c.warnings);
  tm_check_counts_stored(fu_num_warnings);
  if (!reported) tm_count_add(&tm_vext.num_errors);
}
