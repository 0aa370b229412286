// The menu definition file: the library menus of tool bar B read from
// "$VELUMORA/mkolv/init_menu", and the callbacks its items bind.
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/Xm.h>

#include "menus.h"
#include "motif_front.h"
#include "tm_input.h"

namespace {

// The room of one block before its table is made. close_block adds an entry for the end mark, so a
// full block of 511 items becomes a table of 512.
constexpr int max_block_items = 511;

// Items gather here first because a menu's table can be sized only once its last item is known.
// kv_read_menu keeps one Block and resets it between menus.
struct Block {
  OpenMotif_RefMenuItem items[max_block_items];
  int count = 0;
  std::string tooltip;
  int state = 0;  // 0 before the block's T line, 1 after
  bool overflow_told = false;
};

// The paths of the last P line read: a block without a P line of its own
// takes them; before the first P line a block keeps the menu's own paths.
struct LastPaths {
  bool set = false;
  std::string locpath;
  std::string path;
};

// The item keeps a bare pointer, while the string returned by field() dies at the end of the
// statement, so the characters need memory of their own.
char* copy_text(const std::string& s) {
  char* p = static_cast<char*>(tm_alloc_forever(s.size() + 1));
  memcpy(p, s.data(), s.size());
  return p;
}

// The next field from *pos: an optional opening double quote, then up to
// the next double quote or the end; the quote and the blanks after it are
// skipped.
std::string field(const tm_string_record_t& line, int* pos) {
  // With pos on the first quote of "/Gen/Inv" "inv" the call returns /Gen/Inv and leaves pos on
  // the quote before inv, so repeated calls read the fields in turn. Blanks inside the quotes are
  // kept. At the end of the line the result is an empty string, not an error.
  int p = *pos;
  if (p < line.len && line.char_[p] == '"') ++p;
  const int start = p;
  while (p < line.len && line.char_[p] != '"') ++p;
  std::string f(line.char_ + start, static_cast<size_t>(p - start));
  if (p < line.len) ++p;
  while (p < line.len && line.char_[p] == ' ') ++p;
  *pos = p;
  return f;
}

// Publishes the finished block under index menu - 21, so menus 21 to 34 fill slots 0 to 13. The
// range must have been checked by the caller. A later block for the same menu replaces the table
// and the count of the earlier one.
void close_block(Block* b, const LastPaths& paths, int menu) {
  const int k = menu - 21;
  // Every menu, 34 included, has a buffer of its own for its tool tip.
  if (kv_Menu_tooltip[k] == nullptr) kv_Menu_tooltip[k] = static_cast<char*>(tm_alloc_forever(520));
  snprintf(kv_Menu_tooltip[k], 520, "%s", b->tooltip.c_str());
  // These are the paths of the last P line read so far, which is why a block must be closed before
  // any line of the next one is handled. Longer paths are cut at 511 characters.
  if (paths.set) {
    snprintf(kv_menu_items_locpath[k], 512, "%s", paths.locpath.c_str());
    snprintf(kv_menu_items_path[k], 512, "%s", paths.path.c_str());
  } else if (kv_menu_items_path[k][0] == '\0') {
    // A menu with no path of its own looks in the install root.
    const char* root = getenv("VELUMORA");
    snprintf(kv_menu_items_path[k], 512, "%.504s",
             root != nullptr && root[0] != '\0' ? root : "/users/velumora");
  }
  kv_nmenu_items[k] = b->count;
  auto* table = static_cast<OpenMotif_RefMenuItem*>(
      tm_alloc_forever(sizeof(OpenMotif_RefMenuItem) * static_cast<size_t>(b->count + 1)));
  for (int i = 0; i < b->count; ++i) {
    table[i] = b->items[i];
    // The items share the menu's own path buffer instead of holding a copy each, so a later change
    // of kv_menu_items_path[k] is seen at the next click.
    table[i].client_data.lib_path = kv_menu_items_path[k];
  }
  // The null path marks the end of the table and is not counted in kv_nmenu_items.
  table[b->count].path = nullptr;
  kv_menu_items[k] = table;
}

// Counts and prints one error but stops nothing, so each caller follows it with a break. The
// arguments passed choose the printf call, and the format has to name its fields in that order:
// with a letter, the file, the letter and then the line.
void menu_error(const char* format, const tm_string_record_t* file, const tm_string_record_t& line,
                int number = 0, char letter = 0) {
  tm_count_add(&tm_vext.num_errors);
  if (letter != 0)
    printf(format, file->char_, letter, line.char_);
  else if (number != 0)
    printf(format, file->char_, number, 21, 34, line.char_);
  else
    printf(format, file->char_, line.char_);
  fflush(stdout);
}

bool run(const std::string& text) {
  return kv_menu_run(text);
}

// The symbol an item places, as the placing line names it: refused with a
// message when the line would split or change it.
bool placing_words_usable(const OpenMotif_InstClientData* d) {
  // Both pointers are used without a test here, so the callbacks check them for null before they
  // call this.
  const std::string path = std::string(d->lib_path) + "/" + d->symb_name;
  if (kv_one_word(path)) return true;
  kv_menu_message(" !! Error ... '" + path + "'" + kv_not_one_word("the symbol path") +
                  " : nothing is run \n\n");
  return false;
}

// The value is put between double quotes, and by Instantiate_Value_cb inside a single-quoted key
// definition as well, so a quote in it would end the text too early.
bool value_usable(const char* value) {
  if (kv_quotable_value(value)) return true;
  kv_menu_message(std::string(" !! Error ... the VALUE '") + value +
                  "' : quotes, ';', '$' or characters outside ASCII in the value can not be "
                  "given to a command : nothing is run \n\n");
  return false;
}

const char* place_message =
    " 1=> Click   Down  Middle Button to define      the INstance Position . \n 2=> Release Up "
    "   Middle Button to place       the INstance            \n";

}  // namespace

void kv_read_menu(const tm_string_record_t* path) {
  if (path == nullptr || path->len <= 0) return;
  FILE* f = nullptr;
  bool ok = false;
  tm_popen_file(path, 'r', true, &f, &ok);
  if (!ok || f == nullptr) {
    // The reason is fetched before any output, so that printing can not disturb it. A missing file
    // gets the first message alone; another failure adds the expanded path and the reason.
    const int why = tm_popen_error();
    tm_count_add(&tm_vext.num_errors);
    printf("# !!! warning : file not found : '%s'  \n", path->char_);
    if (why != ENOENT) {
      std::string disk(path->char_, static_cast<size_t>(path->len));
      toolkit::platform::expand_install_root(&disk);
      printf("# !!! warning : '%s' : %s  \n", disk.c_str(), toolkit::input::why(why).c_str());
    }
    fflush(stdout);
    return;
  }
  kv_fmen = f;
  // Being static, it still holds the items and the state of the last reading, hence the reset
  // before the loop.
  static Block block;
  block = Block();
  LastPaths paths;
  int previous = -1;
  for (;;) {
    // One character is read and put back, so the end of the file is noticed before another line is
    // asked for.
    const int c = getc(f);
    if (c == EOF) break;
    ungetc(c, f);
    tm_string_record_t line;
    bool cut = false;
    int control = 0;
    tm_read_whole_line(f, &line, &cut, &control);
    tm_debug(" kv_read_menu : \"%.*s\"\n", line.len, line.char_);
    // A name in the line is used whole or the line refused: one longer than
    // a record or holding a control character ends the reading, named.
    if (cut) {
      menu_error("# !!! error :'%s' =>  menu line longer than 198 characters '%s' ... \n", path,
                 line);
      break;
    }
    if (control != 0) {
      menu_error("# !!! error :'%s' =>  menu line holding a control character '%s' ... \n", path,
                 line);
      break;
    }
    // A line that starts with a blank is skipped like a comment, so an indented item is passed
    // over without a message.
    if (line.len == 0 || line.char_[0] == '#' || line.char_[0] == ' ') continue;
    if (line.len < 2 || line.char_[0] < '0' || line.char_[0] > '9' || line.char_[1] < '0' ||
        line.char_[1] > '9') {
      menu_error("# !!! error :'%s' =>  invalid N0 menu='%s' ... \n", path, line);
      break;
    }
    const int number = (line.char_[0] - '0') * 10 + (line.char_[1] - '0');
    if (number < 21 || number > 34) {
      menu_error("# !!! error :'%s' =>  invalid N0 menu=%d(%d,%d)  '%s' ... \n", path, line,
                 number);
      break;
    }
    // The menu number alone separates blocks: lines for 21, 21 and 22 close menu 21 at the third.
    // This comes before the new line's own T or P is handled, so neither can alter the menu just
    // closed.
    if (number != previous && previous > 0 && block.count >= 1) {
      close_block(&block, paths, previous);
      block = Block();
    }
    previous = number;
    // Passes over the two digits and one separating character, whatever it is; further blanks are
    // skipped next.
    int p = 3;
    while (p < line.len && line.char_[p] == ' ') ++p;
    const char type = p < line.len ? line.char_[p] : '\0';
    // The type is one letter followed by a blank. '21 AB' is refused, and so is a line ending
    // right after its letter, since p + 1 then equals the length.
    if (p + 1 >= line.len || line.char_[p + 1] != ' ') {
      menu_error("# !!! error :'%s' =>  invalid  menu '%s' ... \n", path, line);
      break;
    }
    p += 1;
    while (p < line.len && line.char_[p] == ' ') ++p;
    const char t = static_cast<char>(tm_upper_case(type));
    if (block.state == 0 && t != 'T') {
      menu_error("# !!! error :'%s' =>  invalid  menu '%s' : It Should begin by  'T' ... \n", path,
                 line);
      break;
    }
    if (t == 'T') {
      if (block.state == 1) {
        menu_error("# !!! error :'%s' =>  invalid  menu : Tool Tip already defined :  '%s' ... \n",
                   path, line);
        break;
      }
      block.state = 1;
      block.tooltip = field(line, &p);
      block.count = 0;
      continue;
    }
    // Paths are applied when the block closes, so a P line placed after some items still holds for
    // them, and a second one in the same block replaces the first.
    if (t == 'P') {
      paths.set = true;
      paths.locpath = field(line, &p);
      paths.path = field(line, &p);
      continue;
    }
    if (t != 'A' && t != 'I' && t != 'S' && t != 'X' && t != 'E') {
      menu_error("# !!! error :'%s' =>  invalid  menu_type='%c' '%s' ... \n", path, line, 0, type);
      break;
    }
    if (block.count >= max_block_items) {
      // No room: the item is left out, and the user is told once per block.
      if (!block.overflow_told) {
        block.overflow_told = true;
        tm_count_add(&tm_iext.num_warnings);
        printf(
            "# !!! warning :'%s' =>  menu %d : more than %d items , '%s' and the next left out "
            "... \n",
            path->char_, number, max_block_items, line.char_);
        fflush(stdout);
      }
      continue;
    }
    OpenMotif_RefMenuItem& item = block.items[block.count++];
    // A separator sets no callback and so keeps the null one given here. lib_path also stays null
    // until close_block fills it in.
    item = OpenMotif_RefMenuItem{};
    item.path = copy_text(field(line, &p));
    item.class_ = &xmPushButtonGadgetClass;
    if (t == 'A') {
      item.callback = InstSymb_cb;
      item.client_data.symb_name = copy_text(field(line, &p));
    } else if (t == 'I') {
      item.callback = Instantiate_Value_cb;
      item.client_data.symb_name = copy_text(field(line, &p));
      item.client_data.prop_val = copy_text(field(line, &p));
    } else if (t == 'S') {
      item.callback = Setting_Value_cb;
      item.client_data.prop_val = copy_text(field(line, &p));
    } else if (t == 'X') {
      item.callback = Exec_TclTk_Script_cb;
      item.client_data.prop_val = copy_text(field(line, &p));
    } else {
      item.class_ = &xmSeparatorGadgetClass;
    }
  }
  // Reading that stopped before the end of the file leaves feof clear: the block being filled is
  // then dropped, while menus closed earlier keep their new tables.
  if (feof(f) && previous > 0 && block.count >= 1) close_block(&block, paths, previous);
  fclose(f);
  kv_fmen = nullptr;
}

void InstSymb_cb(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<OpenMotif_InstClientData*>(client);
  if (d == nullptr || d->lib_path == nullptr || d->symb_name == nullptr) return;
  if (!placing_words_usable(d)) return;
  // A false result means that the line was too long to be run, and the keys then keep their
  // bindings. A true one does not tell whether the symbol was found.
  if (!run(std::string(" sear / ; act symb  ") + d->lib_path + "/" + d->symb_name + " ")) return;
  run(" def key b2 ' BASEPOINT ' ");
  run(" def key b2u ' INST SYMB ' ");
  snprintf(kv_error_message, sizeof kv_error_message, "%s", place_message);
  kv_set_quick_message();
}

void Instantiate_Value_cb(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<OpenMotif_InstClientData*>(client);
  if (d == nullptr || d->lib_path == nullptr || d->symb_name == nullptr || d->prop_val == nullptr)
    return;
  if (!placing_words_usable(d) || !value_usable(d->prop_val)) return;
  if (!run(std::string(" sear / ; act symb  ") + d->lib_path + "/" + d->symb_name + " ")) return;
  // Base point and placing both go on the press, so that the instance is made before the release
  // sets its value. For CHA20H90 the release runs: cha prop value VALUE "CHA20H90".
  run(" def key b2 ' BASEPOINT ; INST SYMB ' ");
  run(std::string(" def key b2u ' cha prop value VALUE \"") + d->prop_val + "\" '");
  snprintf(kv_error_message, sizeof kv_error_message, "%s", place_message);
  kv_set_quick_message();
}

// Binds no key: the command runs at once, and the item's library path and symbol are not looked
// at.
void Setting_Value_cb(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<OpenMotif_InstClientData*>(client);
  if (d == nullptr || d->prop_val == nullptr) return;
  if (!value_usable(d->prop_val)) return;
  run(std::string(" cha prop value VALUE \"") + d->prop_val + "\" ");
}

void Exec_TclTk_Script_cb(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<OpenMotif_InstClientData*>(client);
  if (d == nullptr || d->prop_val == nullptr) return;
  // Both keys are defined in one line, so a line refused for its length leaves both as they were.
  if (!run(std::string(" def key b2 BASEPOINT ; def key b2u ' ! ") + d->prop_val + " ' ")) return;
  snprintf(kv_error_message, sizeof kv_error_message, "%s",
           " 1=> Click   Down  Middle Button to define      the INstance Position . \n 2=> "
           "Release Up    Middle Button to open Box of the INstance Parameters \n");
  kv_set_quick_message();
}
