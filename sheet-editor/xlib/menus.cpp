// The Xlib sheet editor's working state once its window exists: the initial
// settings, the default bindings, the built-in four-level pop-up menu, the
// install root's init_menu and init_key; the picked entry's command; the
// menu definition commands DEFine MENu and STAtus MENu.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "xlib_front.h"

namespace {

// The bipolar library's transistor sizes (process-library data): label and
// model name of each size.
struct Size {
  const char* label;
  // Word handed to value() as the new property value; the standard NPN sizes also use it with an
  // "m" added for their Mextram entry.
  const char* model;
};

// Defines an entry that opens a submenu. The numbers are its path through the tree: {2, 1} is
// entry 1 of the menu under entry 2. The null command is what sets it apart from an action.
void item(std::initializer_list<int> at, const char* label) {
  const std::vector<int> l(at);
  tm_xl_app_def_menu(static_cast<int>(l.size()), l.data(), label, nullptr);
}

// Defines an entry that runs a command. The pointer handed on lives as long as the caller's
// string, which for the built commands is a temporary gone at the end of the statement.
void action(std::initializer_list<int> at, const char* label, const std::string& cmd) {
  const std::vector<int> l(at);
  tm_xl_app_def_menu(static_cast<int>(l.size()), l.data(), label, cmd.c_str());
}

// Builds two commands separated by ";". For "gen_lib" and "portin" the result is " sear / ; act
// symb  $VELUMORA/gen_lib/portin ".
std::string act_symb(const char* lib, const char* name) {
  return std::string(" sear / ; act symb  $VELUMORA/") + lib + "/" + name + " ";
}

// Gives the same two commands as act_symb, differing in blanks only; the LOGIC menu uses it.
std::string act_logic(const char* lib, const char* name) {
  return std::string("sear / ; act symb $VELUMORA/") + lib + "/" + name + " ";
}

// For "npns1x1" this gives " cha prop value VALUE npns1x1 ", so picking a size changes the VALUE
// property.
std::string value(const char* model) {
  return std::string(" cha prop value VALUE ") + model + " ";
}

// Fills the tree from fixed positions. An entry's numbers are its place on the screen menu as well
// as its identity, so two entries must not share a path, and moving a submenu means renumbering
// everything below it.
void built_in_menu() {
  action({1}, "INTRODUCTION ", "SHOW FILE  $VELUMORA/kolv/introduction ");

  item({2}, "EDIT       ->");
  item({2, 1}, "SELECT AREA   ->");
  {
    // The four arrays run in parallel: index k gives one kind of object its label and its command
    // word, for selecting and for unselecting. With k = 1 these are entries 2.1.2 and 2.7.2. A
    // kind added to one array must be added to all, at the same index.
    static const char* const labels[7] = {"All ",   "INSTANCE ", "NET ",  "VERTEX ",
                                          "FRAME ", "PROPERTY ", "FIRST "};
    static const char* const sel[7] = {"all",   "inst",     "net",  "vertex",
                                       "frame", "property", "first"};
    static const char* const unsel[7] = {"all",   "instance", "net",  "vertex",
                                         "frame", "property", "first"};
    static const char* const unlabels[7] = {"ALL ",   "INSTANCE ", "NET ",  "VERTEX ",
                                            "FRAME ", "PROPERTY ", "FIRST "};
    for (int k = 0; k < 7; ++k) {
      // Picking the entry selects nothing yet. It binds B1 and B1U, so the choice stays in force
      // until those keys are bound again. The inner double quotes keep each bound command together
      // as one word.
      action({2, 1, k + 1}, labels[k],
             std::string(" DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"sel area ") + sel[k] + "\" ");
      // The unselect entries are defined along with the select ones, ahead of their parent 2.7,
      // which follows further down.
      action(
          {2, 7, k + 1}, unlabels[k],
          std::string(" DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"unsel area ") + unsel[k] + "\" ");
    }
  }
  item({2, 2}, "REPLACE PART  ->");
  action({2, 2, 1}, "CLEAR ", " replace clear ");
  action({2, 2, 2}, "SYMBOL ", " replace symbol ");
  item({2, 3}, "UPDATE PART   ->");
  action({2, 3, 1}, "CLEAR ", " update clear ");
  action({2, 3, 2}, "SYMBOL ", " update symbol   ");
  // B1U is bound to a blank on purpose: a "sel area" or "view area" left there by another entry
  // would otherwise still run while wires are drawn.
  action({2, 4}, "DRAW NET ", " DEF KEY B1 \"net continue\" ; DEF KEY B1U \" \" ");
  action({2, 5}, "DELETE ", " delete ");
  action({2, 6}, "UNDO ", " undo ");
  item({2, 7}, "UNSELECT AREA ->");
  item({2, 8}, "GRID          ->");
  action({2, 8, 1}, "0.05 ", " grid step 0.05 ");
  action({2, 8, 2}, "0.10 ", " grid step 0.10 ");
  action({2, 8, 3}, "0.20 ", " grid step 0.20 ");

  item({3}, "BASIC      ->");
  item({3, 1}, "CHECK         ->");
  action({3, 1, 1}, "SHEET ", " check sheet ");
  action({3, 1, 2}, "USER_CHECK ", " DO $VELUMORA/kolv/user_check_file  ");
  item({3, 2}, "ROTATE        ->");
  action({3, 2, 1}, "-90 ", " rotate -90  ");
  action({3, 2, 2}, " 90 ", " rotate 90  ");
  action({3, 2, 3}, "180 ", " rotate 180  ");
  item({3, 3}, "NET STYLE     ->");
  action({3, 3, 1}, "WIDTH 1 ", " template net 1 ");
  // TEMPlate NET takes the width as its third word: the entry's command is
  // spelt like its two siblings, so that it sets the width its label names.
  action({3, 3, 2}, "WIDTH 2 ", " template net 2 ");
  action({3, 3, 3}, "WIDTH 3 ", " template net 3 ");
  item({3, 4}, "SNAP          ->");
  action({3, 4, 1}, "ON ", " snap on ");
  action({3, 4, 2}, "OFF ", " snap off ");
  item({3, 5}, "SWITCHES      ->");
  action({3, 5, 1}, "VISIBLE ", " change prop switch  visible ");
  action({3, 5, 2}, "NOVISIBLE ", " change prop switch  novisible ");
  action({3, 6}, "VIEW ALL ", "view all ");
  action({3, 7}, "VIEW AREA ", " DEF KEY B1 \"mark rect\" ; DEF KEY B1U \"view area \" ");
  item({3, 8}, "PAGE          ->");
  action({3, 8, 1}, "5 * 3 ", " template page 5 3 ");
  action({3, 8, 2}, "10 * 6 ", " template page 10 6 ");
  action({3, 8, 3}, "20 * 12 ", " template page 20 12 ");
  action({3, 8, 4}, "40 * 24 ", " template page 40 24 ");
  action({3, 9}, "GIVE TO SPICE ", "GIVe ");

  item({4}, "BIP LIB    ->");
  action({4, 1}, "NPN SYMBOL ", act_symb("bipsymbspi_lib", "npnsymbol"));
  {
    // 4.2: the standard NPN, each size as the standard and the Mextram model.
    static const Size npn_std[6] = {{"1x1 ", "npns1x1"}, {"1x2 ", "npns1x2"}, {"2x2 ", "npns2x2"},
                                    {"2x4 ", "npns2x4"}, {"4x4 ", "npns4x4"}, {"4x8 ", "npns4x8"}};
    item({4, 2}, "NPN STD   ->");
    for (int k = 0; k < 6; ++k) {
      item({4, 2, k + 1}, npn_std[k].label);
      action({4, 2, k + 1, 1}, "Std ", value(npn_std[k].model));
      // The joined string is a temporary that lives to the end of the statement, long enough for
      // value() to copy its text.
      action({4, 2, k + 1, 2}, "Mextram ", value((std::string(npn_std[k].model) + "m").c_str()));
    }
    struct Type {
      const char* label;
      // Number of sizes in use. The remaining places of the six hold null pointers, so loops must
      // stop at n.
      int n;
      Size sizes[6];
    };
    static const Type types[4] = {
        {"NPN HF    ->",
         6,
         {{"1x1 ", "npnh1x1"},
          {"1x2 ", "npnh1x2"},
          {"2x2 ", "npnh2x2"},
          {"2x4 ", "npnh2x4"},
          {"4x4 ", "npnh4x4"},
          {"4x8 ", "npnh4x8"}}},
        {"NPN HV    ->",
         6,
         {{"2x2 ", "npnv2x2"},
          {"2x4 ", "npnv2x4"},
          {"4x4 ", "npnv4x4"},
          {"4x8 ", "npnv4x8"},
          {"8x8 ", "npnv8x8"},
          {"8x16 ", "npnv8x16"}}},
        {"NPN POWER ->", 3, {{"8x8 ", "npnp8x8"}, {"8x16 ", "npnp8x16"}, {"16x16 ", "npnp16x16"}}},
        {"NPN LAT   ->", 1, {{"2x2 ", "npnl2x2"}}},
    };
    for (int t = 0; t < 4; ++t) {
      // The four types take entries 4.3 to 4.6. Entry 4.7 is the PNP symbol, so a fifth type would
      // land on it unless the later entries move.
      item({4, t + 3}, types[t].label);
      for (int k = 0; k < types[t].n; ++k)
        action({4, t + 3, k + 1}, types[t].sizes[k].label, value(types[t].sizes[k].model));
    }
  }
  action({4, 7}, "PNP SYMBOL ", act_symb("bipsymbspi_lib", "pnpsymbol"));
  item({4, 8}, "PNP LAT   ->");
  action({4, 8, 1}, "2x2 ", value("pnpl2x2"));

  item({5}, "GEN LIB    ->");
  item({5, 1}, "PORT   ->");
  action({5, 1, 1}, "PORTIN ", act_symb("gen_lib", "portin"));
  action({5, 1, 2}, "PORTOUT ", act_symb("gen_lib", "portout"));
  item({5, 2}, "GLOBAL ->");
  action({5, 2, 1}, "GROUND ", act_symb("gen_lib", "ground"));

  item({6}, "SPICE LIB  ->");
  item({6, 1}, "VOLTAGE SOURCE ->");
  action({6, 1, 1}, "Indep Voltage ", act_symb("symbspi_lib", "ivs"));
  action({6, 1, 2}, "LCCVS ", act_symb("symbspi_lib", "lccvs"));
  action({6, 1, 3}, "LVCVS ", act_symb("symbspi_lib", "lvcvs"));
  action({6, 1, 4}, "NLDS ", act_symb("symbspi_lib", "nlds"));
  item({6, 2}, "CURRENT SOURCE ->");
  action({6, 2, 1}, "Indep Current ", act_symb("symbspi_lib", "ics"));
  action({6, 2, 2}, "LCCCS ", act_symb("symbspi_lib", "lcccs"));
  action({6, 2, 3}, "LVCCS ", act_symb("symbspi_lib", "lvccs"));
  item({6, 3}, "PRIMITIVE      ->");
  action({6, 3, 1}, "CAPACITOR ", act_symb("symbspi_lib", "capacitor"));
  action({6, 3, 2}, "INDUCTOR ", act_symb("symbspi_lib", "inductor"));
  action({6, 3, 3}, "MUTUAL ", act_symb("symbspi_lib", "mutual"));
  action({6, 3, 4}, "RESISTOR ", act_symb("symbspi_lib", "resistor"));
  action({6, 3, 5}, "DIODE ", act_symb("symbspi_lib", "diode"));
  action({6, 3, 6}, "ZENER ", act_symb("symbspi_lib", "dzener"));

  item({7}, "MOS LIB    ->");
  action({7, 1}, "N_MOS SYMBOL ", act_symb("mossymbspi_lib", "nmossymbol"));
  action({7, 2}, "P_MOS SYMBOL ", act_symb("mossymbspi_lib", "pmossymbol"));

  item({8}, "LOGIC      ->");
  struct Group {
    const char* label;
    const char* lib;
    // Number of entries in use out of five; the places after them hold null pointers and must not
    // be read.
    int n;
    // Each row is a pair: the label first, then the symbol's name inside lib.
    const char* entries[5][2];
  };
  static const Group groups[7] = {
      {"I2L GATES     ->",
       "symbi2l_lib",
       4,
       {{"IILA ", "iila"}, {"IILB ", "iilb"}, {"IILC ", "iilc"}, {"IILD ", "iild"}}},
      {"I2L MACRO     ->",
       "symbi2l_lib",
       4,
       {{"SRDFF ", "srdff"}, {"SRDIV ", "srdiv"}, {"SRDLA ", "srdla"}, {"COUNTER4 ", "counter4"}}},
      {"AND/NAND      ->",
       "symblogic_lib",
       4,
       {{"AND2 ", "and2"}, {"NAND2 ", "nand2"}, {"AND3 ", "and3"}, {"NAND3 ", "nand3"}}},
      {"OR/NOR        ->",
       "symblogic_lib",
       4,
       {{"OR2 ", "or2"}, {"NOR2 ", "nor2"}, {"OR3 ", "or3"}, {"NOR3 ", "nor3"}}},
      {"GATES         ->",
       "symblogic_lib",
       4,
       {{"XOR2 ", "xor2"}, {"DEL ", "del"}, {"INV ", "inv"}, {"SWOR ", "swor"}}},
      {"COMPLEX GATES ->",
       "symblogic_lib",
       5,
       {{"DFF ", "dff"},
        {"STABLE ", "stable"},
        {"STABLEN ", "stablen"},
        {"LATCH ", "latch"},
        {"SMOS ", "smos"}}},
      {"GLOBAL        ->",
       "symblogic_lib",
       2,
       {{"LOGIC LEVEL 0 ", "grnd"}, {"LOGIC LEVEL 1 ", "vcc"}}},
  };
  for (int g = 0; g < 7; ++g) {
    // The order of the table is the order on the menu: the groups become 8.1 to 8.7, and entry k
    // of a group goes to k + 1 below it.
    item({8, g + 1}, groups[g].label);
    for (int k = 0; k < groups[g].n; ++k)
      action({8, g + 1, k + 1}, groups[g].entries[k][0],
             act_logic(groups[g].lib, groups[g].entries[k][1]));
  }
}

// Gives the function keys, arrows, mouse buttons and control keys their first commands. Kept ahead
// of tm_xl_app_init_files in kv_init_menu_action, so that it does not overwrite bindings made
// there.
void default_bindings() {
  // Function keys: press, then release, by modifier.
  tm_string_record_t* const press[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                        tm_vext.action_fa};
  // Must list the modifiers in the same order as press, because one index m serves both arrays and
  // the default table.
  tm_string_record_t* const release[4] = {tm_vext.action_fup, tm_vext.action_fsup,
                                          tm_vext.action_fcup, tm_vext.action_faup};
  for (int f = 0; f < 12; ++f)
    for (int m = 0; m < 4; ++m) {
      // The indexes are swapped between the two sides: the bindings are stored by modifier and
      // then key, the default table by key and then modifier.
      tm_xl_app_bind(&press[m][f], kv_default_fkeys[f].press[m]);
      tm_xl_app_bind(&release[m][f], kv_default_fkeys[f].release[m]);
    }
  static const char* const arrows[4][4] = {
      {"$CU1 ", "$CL1 ", "$CD1 ", "$CR1 "},
      {"$VPTU5 ", "$VPTL5 ", "$VPTD5 ", "$VPTR5 "},
      {"$CU4 ", "$CL4 ", "$CD4 ", "$CR4 "},
      {"$VPTU20 ", "$VPTL20 ", "$VPTD20 ", "$VPTR20 "},
  };
  // Array m here takes row m of the table above, so both have to keep the same order; k is the
  // key's place within the row.
  tm_string_record_t* const arrow[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                        tm_vext.action_aa};
  for (int m = 0; m < 4; ++m)
    for (int k = 0; k < 4; ++k) tm_xl_app_bind(&arrow[m][k], arrows[m][k]);
  // The place in the list is the button slot. The last one carries two commands in a single
  // binding, separated by ";".
  static const char* const buttons[6] = {"MARK RECTANGLE ", "VIEW AREA ",
                                         "$DM1 ",           "$XIM ",
                                         "MARK RECTANGLE ", "SELECT AREA ALL ; GHOst ON "};
  for (int b = 0; b < 6; ++b) tm_xl_app_bind(&tm_vext.action_but[b], buttons[b]);
  // The place in the list is the slot number: QUIT sits in 0 and 3, REDO in 4, UNDO in 7 and BYE
  // in 11. Inserting or removing an entry would shift all those after it.
  static const char* const ctrl[13] = {"QUIT ", "", "", "QUIT ", "REDO ", "", "",
                                       "UNDO ", "", "", "",      "BYE ",  ""};
  for (int k = 0; k < 13; ++k) tm_xl_app_bind(&tm_vext.action_ck[k], ctrl[k]);
}

// Text longer than a string record is cut to tm_string_max_len, and the smaller value is taken
// before narrowing to a 32-bit length.
void show(const std::string& text) {
  tm_string_record_t line = {};
  tm_concat_astr(text.data(),
                 static_cast<INTEGER32>(std::min<size_t>(text.size(), tm_string_max_len)), &line);
  tm_display_list(&line);
}

// Joins the words from number `from` (counted from 1) to the last, with a blank after each: from 3
// starts at kw[2]. The result is empty when there are fewer words, so callers may use it before
// they have checked the count.
std::string words_from(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from - 1; i < n; ++i) {
    s.append(kw[i].char_, static_cast<size_t>(kw[i].len));
    s.push_back(' ');
  }
  return s;
}

// The text between the first and the last double quote and a blank, when
// the word holds two; else the word.
void strip_quotes(const tm_string_record_t& w, tm_string_record_t* out) {
  const std::string s(w.char_, static_cast<size_t>(w.len));
  const size_t a = s.find('"');
  const size_t b = s.rfind('"');
  std::string t = s;
  // A quoted "net start" becomes net start and a blank. A word with one quote has a equal to b and
  // stays whole, as does a word with none; an empty pair of quotes gives a single blank.
  if (a != std::string::npos && b != a) t = s.substr(a + 1, b - a - 1) + " ";
  // The text is appended to the record, so its length has to be zero first.
  out->len = 0;
  tm_concat_astr(t.data(), static_cast<INTEGER32>(std::min<size_t>(t.size(), tm_string_max_len)),
                 out);
  tm_check_string(out);
}

// The level numbers from word `first` (1-based) on; false when one does not
// convert or lies outside 1 to 12.
bool levels(INTEGER16 n, const tm_string_record_t* kw, int first, INTEGER32* l) {
  // Writes n - first + 1 numbers to l, so callers must check the word count beforehand; their
  // arrays hold four numbers for DEFine MENu and three for STAtus MENu.
  for (int i = first; i <= n; ++i) {
    bool error = false;
    INTEGER32 v = 0;
    tm_string_to_int32(&kw[i - 1], &v, &error);
    // On failure the numbers before the bad one are already in l, so the caller must not use the
    // array.
    if (error || v < 1 || v > tm_menu_width) return false;
    l[i - first] = v;
  }
  return true;
}

}  // namespace

// Sets up in a fixed order: editor state, viewports and text layout, then the default keys and the
// built-in menu, and last the init files, whose definitions thus come on top of the defaults.
void kv_init_menu_action() {
  kv_init_editor_state();
  tm_xl_app_viewports();
  tm_xl_app_text_layout();
  default_bindings();
  built_in_menu();
  tm_xl_app_init_files();
  tm_debug(" KV_INIT_MENU_ACTION  : END \n");
}

void kv_execute_item_menu() {
  tm_xl_app_execute_item_menu();
}

// Word 3 chooses Item or Action and word 4 is the label. An action has its command as word 5 and
// its level numbers from word 6; an item has no command, so its numbers begin at word 5.
// Everything is checked before the tree is changed.
void kv_define_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // A missing or empty third word gives a null character, which matches neither letter and ends in
  // the error below.
  const char k = n >= 3 && kw[2].len > 0 ? kw[2].char_[0] : '\0';
  const bool is_item = k == 'I' || k == 'i';
  const bool is_action = k == 'A' || k == 'a';
  if (!is_item && !is_action) {
    show("# DEFine MENu " + words_from(n, kw, 3));
    show("# !! Error : invalid parameter 3 (should begin by I or A) ? ");
    return;
  }
  // Five to seven words mean one to three levels. An item opens a submenu, so it cannot stand on
  // the fourth and last level.
  if (is_item && (n < 5 || n > 7)) {
    show("# DEFine MENu Item" + words_from(n, kw, 4));
    show(nb_par_invalid);
    return;
  }
  // Six to nine words mean one to four levels.
  if (is_action && (n < 6 || n > 9)) {
    show("# DEFine MENu Action" + words_from(n, kw, 4));
    show(nb_par_invalid);
    return;
  }
  tm_string_record_t cmd = {};
  // For an item the same word is its first level number, so it is not read as a command.
  if (is_action) strip_quotes(kw[4], &cmd);
  tm_string_record_t label = {};
  strip_quotes(kw[3], &label);
  const int first = is_item ? 5 : 6;
  INTEGER32 l[4] = {0, 0, 0, 0};
  if (!levels(n, kw, first, l)) {
    static const char* const item_msg[3] = {"# !! Error : Invalid parameter 5  ? ",
                                            "# !! Error : Invalid parameter 5 or 6 ? ",
                                            "# !! Error : Invalid parameter 5,6 or 7 ? "};
    static const char* const action_msg[4] = {"# !! Error : Invalid parameter  6 ? ",
                                              "# !! Error : Invalid parameter 6 or 7 ? ",
                                              "# !! Error : Invalid parameter 6 or 7 or 8 ? ",
                                              "# !! Error : Invalid parameter 6,7,8 or 9 ? "};
    show("# DEFine MENu " + words_from(n, kw, 3));
    // The word count picks the message that names the parameters given. The count checks above
    // keep the index within 0 to 2 for items and 0 to 3 for actions.
    show(is_item ? item_msg[n - 5] : action_msg[n - 6]);
    return;
  }
  // An action of 7 words has its numbers in words 6 and 7, so level is 2 and the two-level call is
  // made.
  const int level = n - first + 1;
  // The length limit is enforced for items of the first level; it is measured on the word as
  // typed, with its quotes.
  if (is_item && level == 1 && kw[3].len > tm_menu_label_max) {
    show("# DEFine MENu " + words_from(n, kw, 3));
    show("# !! Error : string size Invalid ? (>18) ");
    return;
  }
  // A longer label is cut by the tree.
  switch (level) {
    case 1:
      tm_def_menu1_rec(l[0], &label, is_action, &cmd, status);
      break;
    case 2:
      tm_def_menu2_rec(l[0], l[1], &label, is_action, &cmd, status);
      break;
    case 3:
      tm_def_menu3_rec(l[0], l[1], l[2], &label, is_action, &cmd, status);
      break;
    // Four levels, which only an action can reach.
    default:
      tm_def_menu4_rec(l[0], l[1], l[2], l[3], &label, is_action, &cmd, status);
      break;
  }
  show(" DEFine MENu " + words_from(n, kw, 3));
}

// Looks up one entry by its level numbers, given from word 3 on, and prints its text and, where it
// has one, its command. It reaches down to the third level and changes nothing.
void kv_status_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n < 3 || n > 5) {
    show("# STAtus MENu " + words_from(n, kw, 3));
    show(nb_par_invalid);
    return;
  }
  INTEGER32 l[3] = {0, 0, 0};
  if (!levels(n, kw, 3, l)) {
    static const char* const msg[3] = {"# !! Error : Invalid parameter  3 ? ",
                                       "# !! Error : Invalid parameter 3 or 4 ? ",
                                       "# !! Error : Invalid parameter 3 or 4 or 5 ? "};
    show("# STAtus MENu " + words_from(n, kw, 3));
    // The count check above keeps the index within 0 to 2.
    show(msg[n - 3]);
    return;
  }
  tm_string_record_t label = {}, cmd = {};
  bool cmd_on = false;
  // The count includes the two command words, so 3 words address one level, 4 words two levels and
  // 5 words three.
  switch (n) {
    case 3:
      tm_get_menu1_rec(l[0], &label, &cmd_on, &cmd, status);
      break;
    case 4:
      tm_get_menu2_rec(l[0], l[1], &label, &cmd_on, &cmd, status);
      break;
    default:
      tm_get_menu3_rec(l[0], l[1], l[2], &label, &cmd_on, &cmd, status);
      break;
  }
  show(" STAtus MENu " + words_from(n, kw, 3));
  // A negative length would turn into an enormous size in the cast, so it is raised to zero first.
  show("# text : \"" + std::string(label.char_, static_cast<size_t>(std::max(label.len, 0))) +
       "\" ");
  // An entry that opens a submenu has no command, so the second line is left out for it.
  if (cmd_on)
    show("# cmd : \"" + std::string(cmd.char_, static_cast<size_t>(std::max(cmd.len, 0))) + "\" ");
}
