// The expansion settings commands: PARAMeter, PRIMitive, PROPerty INStance,
// PROPerty PIN, PROPerty NET, and the TIMe STEp and GENerate DATa switches
// that RUN reads.
#include <string>

#include "fu_expand_util.h"

// Shown when a command has the wrong number of words. The commands test the count first, so the
// reads of w that follow stay within the words given.
const char fu_nb_par_invalid[] = "# !! Error : parameter number invalid ? ";

namespace {

// The refused echo: the head, then the words from `from` on, each followed
// by a blank; then the error line.
void refuse(const char* head, int16_t nb, const tm_string_record_t* w, int from,
            const std::string& error) {
  // `from` counts words from 1 while w is indexed from 0, hence w[k - 1]. With nb = 4 and from = 3
  // the line gets w[2] and w[3]; with nb below `from` the head stands alone.
  std::string line = head;
  for (int k = from; k <= nb; ++k) line += fu_text(w[k - 1]) + " ";
  fu_show(line);
  fu_show(error);
}

// Does the work of the three PROPerty commands. The table and its count come by reference, so
// entries land directly in the caller's part of fu_sext. Word 3 is the type, and each word from
// the 4th on becomes one entry with that type.
void property_cmd(int16_t nb, tm_string_record_t* w, fu_arrayof_prop_type_t& table, int32_t& count,
                  const char* accepted_head, const char* refused_head, const char* kind) {
  // At least one name must follow the type word, so three words are too few.
  if (nb < 4) {
    refuse(refused_head, nb, w, 3, fu_nb_par_invalid);
    return;
  }
  // The type word's first letter selects what RUN saves: a word that selects
  // nothing is refused here, before any name enters the table.
  const char type = w[2].len > 0 ? tm_upper_case(w[2].char_[0]) : ' ';
  // Just the first letter is tested, in either case, but the whole word is stored as the type. An
  // empty word was turned into a blank above and is refused here too.
  if (type != 'S' && type != 'I' && type != 'T' && type != 'R') {
    refuse(refused_head, nb, w, 3, "# !! Error : 3rd parameter invalid ? ");
    return;
  }
  std::string echo = std::string(accepted_head) + fu_text(w[2]);
  for (int k = 4; k <= nb; ++k) {
    // Tested for each name, not once per command, because one command can bring more names than
    // there are free entries.
    if (count >= fu_max_prop_type) {
      refuse(refused_head, nb, w, 3,
             std::string("# !! Error :  Too many PROPerty ") + kind + " ? (<" +
                 std::to_string(fu_max_prop_type) + ")");
      return;
    }
    table[count].name = w[k - 1];
    table[count].prop_type = w[2];
    ++count;
    echo += " " + fu_text(w[k - 1]);
  }
  fu_show(echo);
}

}  // namespace

void fu_parameter_cmd(int16_t nb, tm_string_record_t* w) {
  const char* head = "# PARAMeter ";
  // Three to five words means a name and one to three values, which also keeps the index k - 3
  // inside v and place.
  if (nb < 3 || nb > 5) {
    refuse(head, nb, w, 2, fu_nb_par_invalid);
    return;
  }
  if (fu_sext.nbof_parameter >= fu_max_prop_type) {
    refuse(head, nb, w, 2,
           "# !! Error :  Too many PARAMeter ? (<" + std::to_string(fu_max_prop_type) + ")");
    return;
  }
  fu_param_in_record_t& e = fu_sext.parameter[fu_sext.nbof_parameter++];
  e.name = w[1];
  float v[3] = {0, 0, 0};
  static const char* const place[3] = {"3rd", "4th", "5th"};
  for (int k = 3; k <= nb; ++k) {
    bool bad = false;
    tm_string_to_shortreal(&w[k - 1], &v[k - 3], &bad);
    if (bad) {
      refuse(head, nb, w, 2,
             std::string("# !! Error :  ") + place[k - 3] + " parameter incorrect ? ");
      return;
    }
  }
  // The three stored values are always filled. One value is repeated: 5 gives 5, 5, 5.
  if (nb == 3) {
    e.nvalue[0] = e.nvalue[1] = e.nvalue[2] = v[0];
  } else if (nb == 4) {
    e.nvalue[0] = v[0];
    // Two values are taken as the outer ones and the middle is their mean: 1 and 3 give 1, 2, 3.
    // The sum is done in double, so two large floats cannot overflow before the division.
    e.nvalue[1] = static_cast<float>((static_cast<double>(v[0]) + v[1]) / 2.0);
    e.nvalue[2] = v[1];
  } else {
    e.nvalue[0] = v[0];
    e.nvalue[1] = v[1];
    e.nvalue[2] = v[2];
  }
  std::string echo = " PARAMeter ";
  for (int k = 2; k <= nb; ++k) echo += fu_text(w[k - 1]) + " ";
  fu_show(echo);
}

void fu_primitive_cmd(int16_t nb, tm_string_record_t* w) {
  const char* head = "# PRIMitive ";
  if (nb < 2 || nb > 3) {
    refuse(head, nb, w, 2, fu_nb_par_invalid);
    return;
  }
  if (fu_sext.nbof_primitive >= fu_max_prop_type) {
    refuse(head, nb, w, 2,
           "# !! Error :  Too many PRIMitive ? (<" + std::to_string(fu_max_prop_type) + ")");
    return;
  }
  fu_prim_in_record_t& e = fu_sext.primitive[fu_sext.nbof_primitive++];
  e.name = w[1];
  // The value is cleared first, so a command without a third word leaves an empty value and not
  // whatever the entry held before.
  e.nvalue = tm_string_record_t{};
  std::string echo = " PRIMitive  " + fu_text(w[1]);
  if (nb == 3) {
    e.nvalue = w[2];
    echo += " " + fu_text(w[2]) + " ";
  }
  fu_show(echo);
}

void fu_property_instance_cmd(int16_t nb, tm_string_record_t* w) {
  property_cmd(nb, w, fu_sext.property_instance, fu_sext.nbof_property_instance,
               " PROPerty INStance ", "# PROPerty INStance ", "INStance");
}

void fu_property_pin_cmd(int16_t nb, tm_string_record_t* w) {
  property_cmd(nb, w, fu_sext.property_pin, fu_sext.nbof_property_pin, " PROPerty PIN  ",
               "# PROPerty PIN ", "PIN");
}

void fu_property_net_cmd(int16_t nb, tm_string_record_t* w) {
  property_cmd(nb, w, fu_sext.property_net, fu_sext.nbof_property_net, " PROPerty NET ",
               "# PROPerty NET ", "NET");
}

// TIMe STEp value: 0 or more. With 0 every time property is saved as 0
// steps (the time decoder gives 0 for every time then).
void fu_time_step_cmd(int16_t nb, tm_string_record_t* w) {
  // Echoes the words as typed, for refusals where no usable number was read.
  auto refused = [&](const std::string& error) {
    std::string line = "# TIMe STEp ";
    for (int k = 3; k <= nb; ++k) line += fu_text(w[k - 1]) + " ";
    fu_show(line);
    fu_show(error);
  };
  if (nb != 3) {
    refused(fu_nb_par_invalid);
    return;
  }
  float v = 0;
  bool bad = false;
  tm_string_to_shortreal(&w[2], &v, &bad);
  if (bad) {
    refused("# !! Time step INVALID ? ");
    return;
  }
  // The number is turned back into text, so the echo shows the value as it was read and not as it
  // was typed.
  tm_string_record_t shown{};
  tm_shortreal_to_string(v, &shown);
  if (v < 0) {
    fu_show("# TIME STEp " + fu_text(shown) + " ");
    fu_show("# ! Time step : Invalid ( < 0 ) ? ");
    return;
  }
  // Reached after all the tests, so a refused command leaves the previous step in force.
  fu_sext.time_step = v;
  fu_show(" TIMe STEp " + fu_text(shown) + " ");
}

void fu_generate_data_cmd(int16_t nb, tm_string_record_t* w) {
  std::string echo = "# GENerate DATa ";
  // Here k indexes w directly, so starting at 2 means the third word, as in the other echoes.
  for (int16_t k = 2; k < nb; ++k) echo += fu_text(w[k]) + " ";
  if (nb != 3) {
    fu_show(echo);
    fu_show(fu_nb_par_invalid);
    return;
  }
  // The edit slot must be one of 1 to 32; otherwise the switch is refused even if its word is
  // right.
  if (tm_vext.file_id_edit < 1 || tm_vext.file_id_edit > 32) {
    fu_show("# GENerate DATa ");
    fu_show("# !! Error :  No sheet available in window ? ");
    return;
  }
  // ON or OFF as the whole word, in any case.
  const std::string word = fu_text(w[2]);
  const bool on = fu_same_blind(word, "ON");
  if (!on && !fu_same_blind(word, "OFF")) {
    fu_show(echo);
    fu_show("# !! Error : 3rd parameter invalid ? ");
    return;
  }
  fu_pext.gen_data = on;
  fu_show(on ? " GENerate DATa ON " : " GENerate DATa OFF ");
}
