// Value records, the module variable and derivative-use tables, the built-in
// function table, the text helpers and the parenthesis test.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zelt4th.h"

const szeltinit zeltarith_fncts[] = {
    {"ABS", 1, 0},  {"MIN", 2, 0},   {"MAX", 2, 0},   {"_ut", 1, 0},     {"ddt", 1, 0},
    {"idt", 1, 0},  {"sin", 1, 0},   {"cos", 1, 0},   {"tan", 1, 0},     {"asin", 1, 0},
    {"acos", 1, 0}, {"atan", 1, 0},  {"log10", 1, 0}, {"log", 1, 0},     {"exp", 1, 0},
    {"sqrt", 1, 0}, {"cbrt", 1, 0},  {"floor", 1, 0}, {"sinh", 1, 0},    {"cosh", 1, 0},
    {"tanh", 1, 0}, {"asinh", 1, 0}, {"acosh", 1, 0}, {"atanh", 1, 0},   {"ceil", 1, 0},
    {"pow", 2, 0},  {"atan2", 2, 0}, {"hypot", 2, 0}, {"printf", 49, 0}, {nullptr, 0, 0}};

const char* const ZeltVarNotrecList[] = {
    "_zeltirepeat", "_temperature", "_time",  "_KABSTOL", "_KRTOL",    "_KCHGTOL", "_KVNTOL",
    "_KABSTOL",     "_KGMIN",       "_KGMAX", "_KBOLTZ",  "_KQCHARGE", "_KKELVIN", "_vt"};
const int ZeltVarNotrecNbVar = 14;

zeltvarrec* zeltvar_table = nullptr;
zeltvarddrec* zeltvardd_table = nullptr;
static zeltsymrec* zeltsym_table = nullptr;

namespace {
// One text of the run. Its characters stand at `begin` of `storage` up to
// the end of `storage`, whose terminating NUL ends the C text. Room before
// `begin` lets a text grow at its front as cheaply as at its back.
struct TextBuffer {
  std::string storage;
  std::size_t begin = 0;

  const char* c_str() const { return storage.c_str() + begin; }
  std::size_t size() const { return storage.size() - begin; }
  void prepend(std::string_view front) {
    if (front.size() > begin) {
      // Regrow with room at the front at least as large as the text, so that
      // a text grown at its front again and again is moved only a few times.
      const std::size_t room = std::max(front.size(), size()) + 16;
      std::string grown;
      grown.reserve(room + size() + size() / 2 + 16);
      grown.append(room, ' ');
      grown.append(c_str(), size());
      storage = std::move(grown);
      begin = room;
    }
    begin -= front.size();
    std::copy(front.begin(), front.end(), storage.begin() + static_cast<std::ptrdiff_t>(begin));
  }
};

// Every text of the run lives here until the process ends or an expression
// rule gives back an intermediate text that nothing refers to any more. A
// text is found by its C text's address; the buffer stays in its map node,
// which is only re-keyed when the text grows.
using TextArena = std::unordered_map<const char*, TextBuffer>;
TextArena& textArena() {
  static TextArena arena;
  return arena;
}
// Files a node under the address of its text and returns that text.
const char* file(TextArena::node_type node) {
  const char* c = node.mapped().c_str();
  node.key() = c;
  textArena().insert(std::move(node));
  return c;
}
const char* keep(TextBuffer&& buffer) {
  // A short text stands inside its node: its address is known only once
  // the node is made.
  return file(textArena().extract(textArena().try_emplace(nullptr, std::move(buffer)).first));
}
// Token names: never grown nor given back, so kept apart from the texts
// above, in a store that only grows.
const char* keepName(std::string_view text) {
  static std::deque<std::string> names;
  return names.emplace_back(text).c_str();
}
std::deque<zeltsymrec>& symArena() {
  static std::deque<zeltsymrec> arena;
  return arena;
}
std::deque<zeltvarrec>& varArena() {
  static std::deque<zeltvarrec> arena;
  return arena;
}
// Derivative slot arrays, all none, handed out from blocks of slots.
const char** newSlots() {
  static std::vector<std::unique_ptr<const char*[]>> blocks;
  static std::size_t left = 0;
  const std::size_t n = static_cast<std::size_t>(ZeltElectrNbArg > 0 ? ZeltElectrNbArg : 1);
  if (n > left) {
    left = std::max<std::size_t>(n, 4096);
    blocks.push_back(std::make_unique<const char*[]>(left));
  }
  left -= n;
  return blocks.back().get() + left;
}
}  // namespace

const char* zeltText(std::string_view text) {
  TextBuffer buffer;
  buffer.storage.assign(text);
  return keep(std::move(buffer));
}

const char* zeltTakeText(std::string&& text) {
  TextBuffer buffer;
  buffer.storage = std::move(text);
  return keep(std::move(buffer));
}

void zeltReleaseText(const char* text) {
  if (text != nullptr) textArena().erase(text);
}

const char* zeltExtendText(const char* text, std::string_view front, std::string_view back) {
  auto found = textArena().find(text);
  if (text == nullptr || found == textArena().end()) {
    std::string joined;
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    joined.reserve(front.size() + n + back.size());
    joined.append(front).append(text != nullptr ? text : "", n).append(back);
    return zeltTakeText(std::move(joined));
  }
  TextArena::node_type node = textArena().extract(found);
  if (!front.empty()) node.mapped().prepend(front);
  node.mapped().storage.append(back);
  return file(std::move(node));
}

std::size_t zeltTextLength(const char* text) {
  if (text == nullptr) return 0;
  auto found = textArena().find(text);
  return found != textArena().end() ? found->second.size() : std::strlen(text);
}

// Formats into a buffer kept from call to call, grown to the longest text
// so far: a long text is formatted once, not measured first.
static std::string vformat(const char* format, va_list args) {
  static std::vector<char> buffer(256);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) >= buffer.size()) {
    buffer.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
  }
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string zeltFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat(format, args);
  va_end(args);
  return s;
}

void zeltOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(zeltyyout != nullptr ? zeltyyout : stdout, format, args);
  va_end(args);
}

void zeltDebug(const char* format, ...) {
  if (DebugFile == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(DebugFile, format, args);
  va_end(args);
  std::fflush(DebugFile);
}

void zeltError(const char* format, ...) {
  ++ZeltCurErrNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  if (DebugFile != nullptr) std::fflush(DebugFile);
}

void zeltInternalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  if (zeltyyout != nullptr) std::fflush(zeltyyout);
  if (DebugFile != nullptr) std::fflush(DebugFile);
  std::exit(1);
}

bool zeltInList(const std::vector<const char*>& list, const char* name) {
  if (name == nullptr) return false;
  for (const char* n : list)
    if (n != nullptr && std::strcmp(n, name) == 0) return true;
  return false;
}

int zeltSignalIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    if (std::strcmp(ZeltElectrArg[i], name) == 0) return i;
  return -1;
}

const ZeltParamRec* zeltFindParam(const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& p : ZeltParamList)
    if (std::strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

bool zeltIsParam(const char* name) {
  return zeltFindParam(name) != nullptr;
}

bool zeltIsNotrec(const char* name) {
  if (name == nullptr) return false;
  for (int i = 0; i < ZeltVarNotrecNbVar; ++i)
    if (std::strcmp(ZeltVarNotrecList[i], name) == 0) return true;
  return false;
}

const char* zeltNotrecText(const char* name) {
  // $vt: the thermal voltage at the device temperature, from the head's
  // macros (the head defines no name of its own for it).
  if (name != nullptr && std::strcmp(name, "_vt") == 0) return "_ut(_temperature)";
  return name;
}

void zeltSplitBranch(const char* name, std::string& a, std::string& b) {
  std::string_view n(name != nullptr ? name : "");
  size_t p = n.find('_');
  if (p == std::string_view::npos) {
    a = std::string(n);
    b.clear();
  } else {
    a = std::string(n.substr(0, p));
    b = std::string(n.substr(p + 1));
  }
}

std::string zeltUpper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

zeltsymrec* zeltputsym(const char* name, int type) {
  if (name == nullptr || *name == '\0') return nullptr;
  symArena().emplace_back();
  zeltsymrec* r = &symArena().back();
  r->name = keepName(name);
  r->namexp = zeltText(name);
  r->type = type;
  r->deriv = newSlots();
  r->Qderiv = newSlots();
  r->next = zeltsym_table;
  zeltsym_table = r;
  return r;
}

zeltvarrec* zeltgetvar(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  for (zeltvarrec* v = zeltvar_table; v != nullptr; v = v->next)
    if (std::strcmp(v->name, name) == 0) {
      zeltDebug(" Debug : zeltgetvar : found '%s'\n", name);
      return v;
    }
  zeltDebug(" Debug : zeltgetvar : '%s' not found\n", name);
  return nullptr;
}

static const char* copyOrNull(const char* t) {
  return t != nullptr ? zeltText(t) : nullptr;
}

zeltvarrec* zeltputvar(const zeltsymrec* value) {
  if (value == nullptr || value->name == nullptr) return nullptr;
  zeltvarrec* v = zeltgetvar(value->name);
  if (v == nullptr) {
    varArena().emplace_back();
    v = &varArena().back();
    v->next = zeltvar_table;
    zeltvar_table = v;
  }
  if (v->name == nullptr) v->name = zeltText(value->name);
  if (v->val == nullptr) v->val = copyOrNull(value->val);
  if (v->Qval == nullptr) v->Qval = copyOrNull(value->Qval);
  v->type = value->type;
  if (v->deriv == nullptr) v->deriv = newSlots();
  if (v->Qderiv == nullptr) v->Qderiv = newSlots();
  for (int i = 0; i < ZeltElectrNbArg; ++i) {
    if (v->deriv[i] == nullptr && value->deriv != nullptr)
      v->deriv[i] = copyOrNull(value->deriv[i]);
    if (v->Qderiv[i] == nullptr && value->Qderiv != nullptr)
      v->Qderiv[i] = copyOrNull(value->Qderiv[i]);
  }
  return v;
}

zeltvarddrec* zeltgetvardd(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  for (zeltvarddrec* v = zeltvardd_table; v != nullptr; v = v->next)
    if (std::strcmp(v->name, name) == 0) return v;
  return nullptr;
}

zeltvarddrec* zeltputvardd(const zeltsymrec* value) {
  if (value == nullptr || value->name == nullptr) return nullptr;
  std::string key = value->name;
  if (key.size() > 3 && key.compare(0, 2, "(*") == 0 && key.back() == ')')
    key = key.substr(2, key.size() - 3);
  zeltvarddrec* v = zeltgetvardd(key.c_str());
  if (v == nullptr) {
    v = new zeltvarddrec;
    v->next = zeltvardd_table;
    zeltvardd_table = v;
    v->name = zeltText(key);
  }
  v->useddx = value->useddx;
  v->useddt = value->useddt;
  return v;
}

void zeltfreevardd() {
  while (zeltvardd_table != nullptr) {
    zeltvarddrec* next = zeltvardd_table->next;
    delete zeltvardd_table;
    zeltvardd_table = next;
  }
}

int zeltNeedParenth(const char* text) {
  if (text == nullptr) return 0;
  if (zeltIsInteg(text) || zeltIsFloat(text)) return 0;
  if (text[0] == '\0' || text[1] == '\0') return 0;
  if (text[0] != '(') return 1;
  // Reads no further than the end of the first group, so that the test
  // costs nothing on the long texts that do not begin with one.
  int depth = 1;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (depth == 0) return p[1] == '\0' ? 0 : 1;
  }
  return 1;
}

const szeltinit* zeltFindArithFnct(const char* name) {
  if (name == nullptr) return nullptr;
  for (const szeltinit* f = zeltarith_fncts; f->name != nullptr; ++f)
    if (std::strcmp(f->name, name) == 0) return f;
  return nullptr;
}
