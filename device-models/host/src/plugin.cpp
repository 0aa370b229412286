// Loading a device plug-in and binding the host items it uses.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "spice3_host_hooks.h"
#include "spice3host.h"

namespace spice3host {

namespace {

// The host functions as the plug-ins call them.
void host_txfree(void* p) {
  // Releases with the host's C runtime; bind() puts this function in the txfree slot, so memory
  // passed to it must come from the matching malloc family.
  std::free(p);
}

// Guesses the symbol prefix from the file name: directory, leading "lib" and everything from the
// first dot are dropped, and the rest is upper-cased. For example "models/libfoo.va.so" becomes
// "libfoo.va.so", then "foo.va.so", "foo" and finally "FOO". Without a slash, npos + 1 wraps to 0
// and the whole string is kept.
std::string derive_model_name(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (base.rfind("lib", 0) == 0) base = base.substr(3);
  const auto dot = base.find('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base;
}

// Only a regular file holding an ELF shared object is handed to the loader.
bool looks_like_plugin(const std::string& file, std::string* error) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes the check below. errno is read
  // at once, before another call can change it.
  if (::stat(file.c_str(), &st) != 0) {
    *error = "cannot load " + file + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot load " + file + ": not a regular file";
    return false;
  }
  // The first 18 bytes reach exactly to the end of e_type. A file that cannot be opened or is
  // shorter leaves got below 18 and is reported as not being a plug-in.
  unsigned char head[18] = {};
  FILE* f = std::fopen(file.c_str(), "rb");
  const std::size_t got = f ? std::fread(head, 1, sizeof head, f) : 0;
  if (f) std::fclose(f);
  // ELF magic, then e_type (bytes 16-17, in the file's byte order) 3: shared object.
  const bool elf = got == sizeof head && std::memcmp(head,
                                                     "\x7f"
                                                     "ELF",
                                                     4) == 0;
  // Byte 5 gives the data encoding, and 2 means big-endian. Bytes 16-17 of "03 00" in a
  // little-endian file and "00 03" in a big-endian one both give 3. A non-ELF file gets 0, which
  // fails the same test.
  const int type = !elf           ? 0
                   : head[5] == 2 ? (head[16] << 8 | head[17])
                                  : (head[17] << 8 | head[16]);
  if (type != 3) {
    *error = "cannot load " + file + ": not a device plug-in (no shared library)";
    return false;
  }
  return true;
}

// Returns the load address of the shared object that contains addr, or null when addr is null or
// belongs to no loaded object. Two symbols live in the same library exactly when their bases are
// equal, which is how bind() tells the plug-in's own variables from imported items.
const void* object_base(const void* addr) {
  Dl_info info{};
  if (addr == nullptr || dladdr(addr, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace

const char* binding_name(Binding b) {
  switch (b) {
    case Binding::kByName:
      return "imports by name";
    case Binding::kPluginPointers:
      return "plug-in variables";
    case Binding::kMixed:
      return "mixed";
  }
  return "?";
}

// Returns a plug-in with bound host items and a checked device table, or null with *error set. On
// each early return the unique_ptr destroys the partly built object, and its destructor closes the
// library if it was already open.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, const std::string& model_name,
                                     std::string* error) {
  std::unique_ptr<Plugin> p(new Plugin());
  // name_ is the prefix of the model's symbols, so "FOO" leads to FOOinfo and FOOpTable. A name
  // given by the caller is used exactly as written, without upper-casing.
  p->name_ = model_name.empty() ? derive_model_name(path) : model_name;
  // A name without "/" is a file of the working directory: the loader's
  // search of the system's library path is never asked.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  if (!looks_like_plugin(file, error)) return nullptr;
  // RTLD_NOW makes unresolved functions fail here instead of at a first call during simulation.
  // RTLD_LOCAL keeps this plug-in's symbols out of the resolution of libraries loaded later, so
  // several plug-ins can export the same names.
  p->handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p->handle_ == nullptr) {
    const char* e = dlerror();
    *error = "cannot load " + path + ": " + (e ? e : "unknown error");
    return nullptr;
  }
  // Items are bound before the device table is read: nothing of the
  // plug-in runs before its host items are in place.
  if (!p->bind(error)) return nullptr;
  // A ready-made table exported by the plug-in wins; otherwise one is assembled from the
  // individual symbols. From here on dev_ is set, which the describe and find methods rely on.
  if (auto* info = static_cast<const SPICEdev*>(p->symbol(p->name_ + "info"))) {
    p->dev_ = info;
    p->exported_table_ = true;
  } else if (!p->build_device_table(error)) {
    return nullptr;
  }
  const SPICEdev& d = *p->dev_;
  // These pointers are dereferenced later without another test, here and in describe_tables() and
  // the find methods, so an exported table must pass this check too.
  if (d.DEVpublic.terms == nullptr || d.DEVinstSize == nullptr || d.DEVmodSize == nullptr ||
      d.DEVpublic.numInstanceParms == nullptr || d.DEVpublic.numModelParms == nullptr ||
      d.DEVparam == nullptr || d.DEVmodParam == nullptr || d.DEVload == nullptr ||
      d.DEVsetup == nullptr) {
    *error = p->name_ + ": incomplete device table";
    return nullptr;
  }
  // An instance record must hold the common header plus one int node number per terminal, counted
  // from GENnode1. With 4 terminals and 4-byte ints that is the offset of GENnode1 plus 16 bytes.
  // The terms < 1 test comes first so that the multiplication sees a positive count.
  const int terms = *d.DEVpublic.terms;
  if (terms < 1 || *d.DEVmodSize < static_cast<int>(sizeof(GENmodel)) ||
      *d.DEVinstSize < static_cast<int>(offsetof(GENinstance, GENnode1) + sizeof(int) * terms)) {
    *error = p->name_ + ": record sizes too small for the device header";
    return nullptr;
  }
  return p;
}

// Closing the library can unmap its tables and code, so pointers obtained from this object, such
// as those from the find methods, must not be used after it is gone.
Plugin::~Plugin() {
  if (handle_ != nullptr) dlclose(handle_);
}

// dlsym on a handle also searches the libraries the plug-in depends on, so a result may lie
// outside the plug-in itself. bind() therefore compares object bases.
void* Plugin::symbol(const std::string& name) const {
  return handle_ ? dlsym(handle_, name.c_str()) : nullptr;
}

// Connects the plug-in to the host in either of two ways: by filling pointer variables the plug-in
// defines, or by filling the hook table of a library it imports from. Must run after dlopen and
// once name_ is set.
bool Plugin::bind(std::string* error) {
  // The parameter table serves as the anchor: the object holding it is taken to be the plug-in,
  // and other symbols are compared with its base.
  const void* own = object_base(symbol(name_ + "pTable"));
  if (own == nullptr) {
    *error = name_ + ": no " + name_ + "pTable exported; not a device plug-in of that name";
    return false;
  }
  struct FunctionItem {
    const char* name;
    void* fn;
  };
  spice3_host_hooks_rec hooks{};
  Circuit::fill_hooks(&hooks);
  hooks.txfree = host_txfree;
  const FunctionItem functions[] = {
      {"CKTmkVolt", reinterpret_cast<void*>(hooks.mkVolt)},
      {"CKTdltNNum", reinterpret_cast<void*>(hooks.dltNNum)},
      {"SMPmakeElt", reinterpret_cast<void*>(hooks.makeElt)},
      {"NIintegrate", reinterpret_cast<void*>(hooks.integrate)},
      {"CKTterr", reinterpret_cast<void*>(hooks.terr)},
      {"txfree", reinterpret_cast<void*>(hooks.txfree)},
  };
  // Counts items found in another object than the plug-in; together with own_items_ it decides the
  // binding kind and whether a hook table is required.
  int imported = 0;
  for (const auto& f : functions) {
    // A null result means that the plug-in does not use this item, which is no error.
    void* addr = symbol(f.name);
    if (addr == nullptr) continue;
    if (object_base(addr) == own) {
      // A pointer variable of the plug-in's own: the host fills it.
      *static_cast<void**>(addr) = f.fn;
      own_items_.push_back(f.name);
    } else {
      ++imported;
    }
  }
  // Remembers where a host variable lives, whichever object defines it, so that later writes reach
  // the plug-in in both cases. An absent variable leaves its slot untouched.
  auto data = [&](const char* name, auto** slot) {
    void* addr = symbol(name);
    if (addr == nullptr) return;
    *slot = static_cast<std::remove_reference_t<decltype(*slot)>>(addr);
    if (object_base(addr) == own)
      own_items_.push_back(name);
    else
      ++imported;
  };
  data("cp_err", &cp_err_);
  data("fpDebug", &fp_debug_);
  data("SpiceDebugMode", &debug_mode_);
  data("VaryPval", &vary_pval_);
  // This counter is looked up directly and so does not influence the binding kind.
  nb_volt_src_ = static_cast<int*>(symbol("NbVoltSrc"));
  if (nb_volt_src_ != nullptr) *nb_volt_src_ = 0;
  if (vary_pval_ != nullptr) *vary_pval_ = nullptr;
  // Must follow the data() calls, because set_streams() writes through the addresses they stored.
  // Errors and debug output start on stderr with debug mode 0.
  set_streams(stderr, stderr, 0);
  // The host-services library the plug-in imports from, when it has one.
  if (auto* table = static_cast<spice3_host_hooks_rec*>(symbol("spice3_host_hooks"))) {
    *table = hooks;
  } else if (imported > 0) {
    *error = name_ + ": imports host items but no host-services library";
    return false;
  }
  // An empty list also covers a plug-in that uses none of the listed items. If, say, txfree is its
  // own variable but cp_err is imported, the result is kMixed.
  if (own_items_.empty())
    binding_ = Binding::kByName;
  else if (imported == 0)
    binding_ = Binding::kPluginPointers;
  else
    binding_ = Binding::kMixed;
  return true;
}

// Can be called again after loading to redirect output. Variables the plug-in lacks are skipped,
// and the FILE pointers are stored as given, so they must stay open while the plug-in may write to
// them.
void Plugin::set_streams(FILE* err, FILE* debug, int debug_mode) {
  if (cp_err_ != nullptr) *cp_err_ = err;
  if (fp_debug_ != nullptr) *fp_debug_ = debug;
  if (debug_mode_ != nullptr) *debug_mode_ = debug_mode;
}

// Assembles a device table from symbols named name_ plus a suffix, for a plug-in without an info
// symbol. Data fields point straight into the plug-in, so its own counts and tables are seen, not
// copies.
bool Plugin::build_device_table(std::string* error) {
  auto sym = [&](const char* suffix) { return symbol(name_ + suffix); };
  const char* required[] = {"nSize", "names", "pTSize", "pTable", "mPTSize", "mPTable",
                            "iSize", "mSize", "param",  "mParam", "load",    "setup"};
  // Stops at the first missing symbol and names it, before a table is allocated. Symbols outside
  // this list, such as "trunc" or "ask", may be absent.
  for (const char* r : required) {
    if (sym(r) == nullptr) {
      *error = name_ + ": neither " + name_ + "info nor " + name_ + r + " exported";
      return false;
    }
  }
  built_dev_ = std::make_unique<SPICEdev>();
  SPICEdev& d = *built_dev_;
  // The table holds raw char pointers, so the strings live in members as long as the plug-in;
  // changing either one later could leave its pointer dangling.
  names_storage_ = name_;
  description_storage_ = name_ + " Verilog A Model for VELUMORA SPICE ";
  d.DEVpublic.name = names_storage_.data();
  d.DEVpublic.description = description_storage_.data();
  d.DEVpublic.terms = static_cast<int*>(sym("nSize"));
  // The name count shares the terminal count's variable, so "names" must hold at least nSize
  // entries.
  d.DEVpublic.numNames = d.DEVpublic.terms;
  d.DEVpublic.termNames = static_cast<char**>(sym("names"));
  d.DEVpublic.numInstanceParms = static_cast<int*>(sym("pTSize"));
  d.DEVpublic.instanceParms = static_cast<IFparm*>(sym("pTable"));
  d.DEVpublic.numModelParms = static_cast<int*>(sym("mPTSize"));
  d.DEVpublic.modelParms = static_cast<IFparm*>(sym("mPTable"));
  d.DEVpublic.flags = DEV_DEFAULT;
  // The target type is taken from the member, and a missing symbol gives a null entry, which
  // describe_tables() then leaves out.
  auto fn = [&](auto& member, const char* suffix) {
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(sym(suffix));
  };
  // The layout of the reference build: the optional analyses stay empty.
  fn(d.DEVparam, "param");
  fn(d.DEVmodParam, "mParam");
  fn(d.DEVload, "load");
  fn(d.DEVsetup, "setup");
  fn(d.DEVunsetup, "unsetup");
  // Pole-zero setup reuses the ordinary setup function.
  fn(d.DEVpzSetup, "setup");
  fn(d.DEVtemperature, "temp");
  fn(d.DEVtrunc, "trunc");
  fn(d.DEVacLoad, "acLoad");
  fn(d.DEVdestroy, "destroy");
  // The plug-in's "getic" function fills the entry called DEVsetic.
  fn(d.DEVsetic, "getic");
  fn(d.DEVask, "ask");
  fn(d.DEVmodAsk, "mAsk");
  fn(d.DEVconvTest, "convTest");
  d.DEVinstSize = static_cast<int*>(sym("iSize"));
  d.DEVmodSize = static_cast<int*>(sym("mSize"));
  dev_ = built_dev_.get();
  return true;
}

// Renders the device table as text, the same way for exported and assembled tables. Needs a
// plug-in returned by load(), since dev_, the terminal count and the sizes are read unchecked.
std::string Plugin::describe_tables() const {
  const SPICEdev& d = *dev_;
  const IFdevice& pub = d.DEVpublic;
  // Appended piece by piece (no temporaries joined with +).
  std::string out;
  // The views may refer to temporary strings from std::to_string. These live until the end of the
  // calling statement, so the text must be copied into out before put returns.
  auto put = [&out](std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) out.append(p);
  };
  // A string_view must not be built from a null pointer, so missing texts are shown as "(null)".
  auto text = [](const char* t) { return std::string_view(t != nullptr ? t : "(null)"); };
  put({"device ", text(pub.name), "\n"});
  put({"description \"", text(pub.description), "\"\n"});
  put({"terminals ", std::to_string(*pub.terms), ":"});
  const int names = pub.numNames != nullptr ? *pub.numNames : 0;
  for (int i = 0; i < names && pub.termNames != nullptr; ++i) put({" ", text(pub.termNames[i])});
  put({"\nflags ", std::to_string(pub.flags), "\n"});
  const std::pair<const char*, bool> entries[] = {
      {"param", d.DEVparam != nullptr},
      {"modParam", d.DEVmodParam != nullptr},
      {"load", d.DEVload != nullptr},
      {"setup", d.DEVsetup != nullptr},
      {"unsetup", d.DEVunsetup != nullptr},
      {"pzSetup", d.DEVpzSetup != nullptr},
      {"temperature", d.DEVtemperature != nullptr},
      {"trunc", d.DEVtrunc != nullptr},
      {"findBranch", d.DEVfindBranch != nullptr},
      {"acLoad", d.DEVacLoad != nullptr},
      {"accept", d.DEVaccept != nullptr},
      {"destroy", d.DEVdestroy != nullptr},
      {"modDelete", d.DEVmodDelete != nullptr},
      {"delete", d.DEVdelete != nullptr},
      {"setic", d.DEVsetic != nullptr},
      {"ask", d.DEVask != nullptr},
      {"modAsk", d.DEVmodAsk != nullptr},
      {"pzLoad", d.DEVpzLoad != nullptr},
      {"convTest", d.DEVconvTest != nullptr},
      {"senSetup", d.DEVsenSetup != nullptr},
      {"senLoad", d.DEVsenLoad != nullptr},
      {"senUpdate", d.DEVsenUpdate != nullptr},
      {"senAcLoad", d.DEVsenAcLoad != nullptr},
      {"senPrint", d.DEVsenPrint != nullptr},
      {"senTrunc", d.DEVsenTrunc != nullptr},
      {"disto", d.DEVdisto != nullptr},
      {"noise", d.DEVnoise != nullptr},
  };
  out += "entries";
  for (const auto& [name, set] : entries)
    if (set) put({" ", name});
  put({"\nsizes instance ", std::to_string(*d.DEVinstSize), " model ",
       std::to_string(*d.DEVmodSize), "\n"});
  // Prints the count, then one line per parameter with id, keyword, type in hex and quoted
  // description. A null count is printed as 0, and a null table gives the heading alone.
  auto rows = [&](const char* what, const int* count, const IFparm* table) {
    const int n = count != nullptr ? *count : 0;
    put({what, " ", std::to_string(n), "\n"});
    for (int i = 0; i < n && table != nullptr; ++i) {
      char type[32];
      // A dataType of 10 is printed as 0xa.
      std::snprintf(type, sizeof type, "0x%x", static_cast<unsigned>(table[i].dataType));
      put({"  ", std::to_string(table[i].id), " ", text(table[i].keyword), " ", type, " \"",
           text(table[i].description), "\"\n"});
    }
  };
  rows("instance parameters", pub.numInstanceParms, pub.instanceParms);
  rows("model parameters", pub.numModelParms, pub.modelParms);
  return out;
}

// Linear search with an exact, case-sensitive comparison. The first match wins if a keyword occurs
// twice, and null means unknown. The result points into the device's own table.
const IFparm* Plugin::find_instance_parm(const std::string& keyword) const {
  const int n = *dev_->DEVpublic.numInstanceParms;
  for (int i = 0; i < n; ++i)
    if (keyword == dev_->DEVpublic.instanceParms[i].keyword)
      return &dev_->DEVpublic.instanceParms[i];
  return nullptr;
}

// Same search over the model parameters; a keyword present in both tables has a separate entry,
// and possibly another id, in each.
const IFparm* Plugin::find_model_parm(const std::string& keyword) const {
  const int n = *dev_->DEVpublic.numModelParms;
  for (int i = 0; i < n; ++i)
    if (keyword == dev_->DEVpublic.modelParms[i].keyword) return &dev_->DEVpublic.modelParms[i];
  return nullptr;
}

}  // namespace spice3host
