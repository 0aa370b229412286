// The start-up steps both flavours of the logic simulator take after their
// window is up: the delay choice and the opening of the flat design.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lusp_cmd.h"

using namespace dkc;

// Turns the user's delay word into a timing range stored in shared simulator state, and separately
// opens the flat design, ending the program if that fails.
void dk_take_delay_choice(const tm_string_record_t& delay, STATUS_T* bad) {
  // An empty argument keeps this typical setting and leaves timing_ar untouched.
  dk_ext.sim_range_type = 2;
  if (delay.len <= 0) return;
  const char c1 = tm_upper_case(delay.char_[0]);
  const char c2 = delay.len > 1 ? tm_upper_case(delay.char_[1]) : ' ';
  if (!((c1 == 'M' && (c2 == 'A' || c2 == 'I')) || (c1 == 'T' && c2 == 'Y'))) {
    printf("\n !!! error invalid parameter : should be : \"MIn\" or \"TYp\" or \"MAx\" \n");
    fflush(stdout);
    tm_set_status(tm_code_invalid_string, bad);
  }
  // For accepted words the second letter alone decides: "max" gives 3, "MIn" 1, "typ" 2.
  const INTEGER16 range = c2 == 'A' ? 3 : c2 == 'I' ? 1 : 2;
  for (auto& t : dk_ext.timing_ar) t = range;
  dk_ext.sim_range_type = range;
}

void dk_open_flat_design(const tm_string_record_t& dir, STATUS_T* st) {
  tm_string_record_t design = {};
  tm_get_arg(5, &design, st);
  // Without a fifth argument the name falls back to design_fu.
  if (design.len <= 0) tm_copy_const("design_fu", &design);
  std::string d = word(dir), f = word(design);
  STATUS_T open = {};
  // The records hold pointers into d and f, so both strings must outlive this call.
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(f.size()), f.data()}, &open);
  if (open.all != 0) {
    printf(" !!! ERROR...Design file open trouble.\n");
    fflush(stdout);
    exit(1);
  }
  tm_count_add(&tm_vext.num_errors, fu_ner);
  tm_count_add(&tm_iext.num_warnings, fu_nwa);
}
