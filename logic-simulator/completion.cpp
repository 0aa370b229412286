// Completion of the setting commands ("?" at the end of the command entry,
// Ctrl+/ on the Xlib command line): the abbreviated command becomes its full
// form with the current value, ready for editing. Both flavours.
#include <string>

#include "lusp_cmd.h"

using namespace dkc;

namespace {

// A design-unit coordinate as typed: hundred-thousandths shown with two decimals.
std::string unit_text(INTEGER32 v) {
  tm_string_record_t s;
  tm_real_to_string(v, &s);
  return word(s);
}

// Replaces the whole command line. The record is cleared first, since the new text may be shorter
// than the abbreviation it replaces.
void put(tm_string_record_t* line, const std::string& text) {
  *line = {};
  // Text beyond tm_string_max_len is cut off, so the copy stays inside the record and len agrees
  // with what was copied.
  const size_t n = text.size() < tm_string_max_len ? text.size() : tm_string_max_len;
  text.copy(line->char_, n);
  line->len = static_cast<INTEGER32>(n);
}

// A negative factor stands for "not set" and shows as stars; zero is still printed as a number.
std::string factor_text(float v) {
  if (v < 0) return "***";
  tm_string_record_t s;
  tm_shortreal_to_string(v, &s);
  return word(s);
}

// The sheet shown on the CONTEXT page, and whether it has a grid object.
tm_file_index_t context_slot() {
  // A bare cast without a range test: call it only after context_grid() has returned true.
  return static_cast<tm_file_index_t>(tm_vext.file_id_context);
}

// The slot range is tested before the sheet is asked for its grid. False covers both cases, no
// sheet and a sheet without a grid, and callers then keep their preset value.
bool context_grid() {
  if (tm_vext.file_id_context < 1 || tm_vext.file_id_context > tm_max_file_slots) return false;
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(context_slot(), &grid, status);
  return grid >= 1;
}

// Negative times mean "not set"; 0 is a real time and is printed.
std::string time_or_stars(INTEGER32 t) {
  return t < 0 ? std::string("***") : time_text(t);
}

const tm_expand_rule_t dk_expand_rules[] = {
    {"BASE", nullptr,
     [](tm_string_record_t* l) {
       tm_pointreal_t p = {0, 0};
       tm_inq_base_point(&p);
       // Gives four words, the count dk_base_point_cmd takes for typed coordinates; there the
       // second word is only echoed, so "Edit" merely fills its place.
       put(l, " BASEpoint Edit " + unit_text(p.x) + " " + unit_text(p.y) + " ");
     }},
    {"CLO", "PER",
     [](tm_string_record_t* l) {
       const dk_forceblk_rec_t* b = dk_ext.last_clock_force_blk;
       put(l, " CLOck PERiod " +
                  (b == nullptr ? std::string("***") : time_or_stars(b->clock_period)) + " ");
     }},
    {"GRI", "ST",
     [](tm_string_record_t* l) {
       // Without a grid the step shows as 0, which dk_grid_step_cmd refuses as too small if it is
       // entered unchanged.
       INTEGER32 step = 0;
       if (context_grid()) tm_inq_grid_step(context_slot(), &step, status);
       put(l, " GRId STep " + unit_text(step) + " ");
     }},
    {"GRI", "",
     [](tm_string_record_t* l) {
       bool on = true;
       if (context_grid()) tm_inq_grid_state(context_slot(), &on, status);
       put(l, on ? " GRId ON " : " GRId OFF ");
     }},
    {"PER", "LIS",
     [](tm_string_record_t* l) {
       // With no period set a single group of stars stands for both values; with a period set, the
       // base time gets stars of its own when negative.
       if (dk_ext.list_period < 0) return put(l, " PERiod LISt *** ");
       put(l, " PERiod LISt " + time_text(dk_ext.list_period) + " " +
                  time_or_stars(dk_ext.list_base_time) + " ");
     }},
    {"PER", "TRA",
     [](tm_string_record_t* l) {
       put(l, " PERiod TRAce " + time_or_stars(dk_ext.trace_period) + " ");
     }},
    {"SCA", "TRA",
     [](tm_string_record_t* l) {
       put(l, " SCAle TRAce TIMe " + time_or_stars(dk_ext.trace_scale) + " ");
     },
     "TIM"},
    {"SCA", "USE",
     [](tm_string_record_t* l) {
       // Here zero also counts as unset, so the test comes before factor_text, which would print
       // it.
       put(l, " SCAle USEr UNIt " +
                  (dk_ext.scale_user_unit > 0 ? factor_text(dk_ext.scale_user_unit)
                                              : std::string("***")) +
                  " ");
     },
     "UNI"},
    {"SPI", "MIN",
     [](tm_string_record_t* l) { put(l, " SPIke MIN " + time_or_stars(dk_ext.spike_min) + " "); }},
    {"SPI", "MOD",
     [](tm_string_record_t* l) {
       static const char* const names[4] = {"Nosuppress", "Suppress", "Indgene", "Pessimistic"};
       const bool known =
           dk_ext.spike_model >= dk_spike_nosuppress && dk_ext.spike_model <= dk_spike_pessimistic;
       // The enum value indexes names, so the two must keep the same order. A value outside the
       // known range shows as Indgene rather than reading past the array.
       const int m = known ? int{dk_ext.spike_model} : int{dk_spike_indgene};
       put(l, std::string(" SPIke MODel ") + names[m] + " ");
     }},
    {"SPI", "CHE",
     [](tm_string_record_t* l) {
       put(l, std::string(" SPIke CHEck ") + (dk_ext.spike_on ? "ON" : "OFF") + " ");
     }},
    {"TIM", "COE",
     [](tm_string_record_t* l) {
       put(l, " TIMing COEfficient " + factor_text(dk_ext.tim_coef_delay) + " " +
                  factor_text(dk_ext.tim_coef_setup) + " " + factor_text(dk_ext.tim_coef_hold) +
                  " " + factor_text(dk_ext.tim_coef_minpulse) + " ");
     }},
};

}  // namespace

// The rule count comes from the array itself, so a new rule needs only its entry in the table.
void dk_expand_cmd(tm_string_record_t* loc_str_cmd) {
  tm_interp_expand(loc_str_cmd, dk_expand_rules,
                   static_cast<int>(sizeof dk_expand_rules / sizeof dk_expand_rules[0]),
                   "#  !! Unknown Command or not implemented for expand  ?? ");
}
