// gish: the HILO translator. Reads a flat design file through the flat
// design reader and a control file of primitive types, and writes a HILO
// netlist and a cross-reference file of the names it had to change.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fuln9a.h"
#include "gish_core.h"
#include "gish_reader.h"
#include "tm_input.h"
#include "tm_memory.h"
#include "tm_output.h"
#include "tm_platform.h"

namespace {

// A file that cannot be opened ends the run; `why`, when given, says what
// stood in the way (a symbolic link, a directory, the system's reason).
[[noreturn]] void not_found(const std::string& name, const std::string& why = {}) {
  printf(" !!! ERROR... '%s' File Not Found.\n", name.c_str());
  if (!why.empty()) printf(" !!! ERROR... '%s' : %s.\n", name.c_str(), why.c_str());
  fflush(stdout);
  exit(1);
}

// Whether two names reach one file: the same file when both exist, else the
// same name in the same directory.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool ea = stat(a.c_str(), &sa) == 0, eb = stat(b.c_str(), &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea != eb) return false;
  auto split = [](const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return std::make_pair(std::string("."), p);
    return std::make_pair(slash == 0 ? std::string("/") : p.substr(0, slash), p.substr(slash + 1));
  };
  const auto [da, na] = split(a);
  const auto [db, nb] = split(b);
  if (na != nb) return false;
  struct stat pa {
  }, pb{};
  if (stat(da.c_str(), &pa) != 0 || stat(db.c_str(), &pb) != 0) return da == db;
  return pa.st_dev == pb.st_dev && pa.st_ino == pb.st_ino;
}

// The run of gish: the arguments, the files, the translation.
int run(int argc, char* argv[]) {
  argc_ofmain = argc;
  argv_ofmain = argv;
  // The debug log is never written through a symbolic link.
  FILE* debf = toolkit::output::open_fixed("debug_gish");
  if (debf == nullptr) not_found("debug_gish", toolkit::output::why(errno));

  // Every argument is used whole (a UTF-8 name included) or refused, never
  // cut into another name: one longer than a string record or holding a
  // control character ends the run before anything is opened.
  const std::string refusal = tm_arg_refusal(argc, argv);
  if (!refusal.empty()) {
    fputs(refusal.c_str(), stdout);
    fclose(debf);
    return 1;
  }
  // The command line: the words up to the first absent or empty one.
  std::vector<std::string> arg;
  for (INTEGER16 n = 1; n <= 9; ++n) {
    char buf[208] = {};
    fui_string_record_t w{0, buf};
    STATUS_T st{};
    fui_get_arg(n, &w, &st);
    if (st.all != 0 || w.len <= 0) break;
    arg.push_back(gish::reader_text(w));
    fprintf(debf, " arg %d : \"%s\"\n", n - 1, arg.back().c_str());
  }
  if (arg.size() != 5 && arg.size() != 6) {
    printf(
        "usage: gish  <design_file> <control file> < hilo netlist> <xref file> "
        "[<design_file_type>]\n");
    fclose(debf);
    return 1;
  }

  printf("\n%12s######   GISH  Version 1.00  19 sept 1999   ######     \n", "");
  printf("%12s           ------  VELUMORA  ------      \n\n", "");
  printf("%14sHILO NETLIST TRANSLATER  from VELUMORA \n", "");
  printf("%14s        a VELUMORA design tool\n", "");
  // A pipe, a device or a directory is no control file: refused by name,
  // never waited on nor read for ever.
  FILE* ctl = toolkit::input::open_input_stream(arg[2]);
  if (ctl == nullptr) not_found(arg[2], toolkit::input::why(errno));
  // Each output is a file of its own: one that is also the other output, an
  // input or the debug log would replace what the run needs or wrote.
  const std::string design = arg.size() == 6 ? arg[5] : "design_fu";
  for (const size_t out : {size_t{3}, size_t{4}}) {
    std::string other;
    if (out == 4 && same_file(arg[4], arg[3])) other = "the HILO netlist";
    if (same_file(arg[out], arg[2])) other = "the control file";
    if (same_file(arg[out], arg[1] + "/" + design)) other = "the flat design file";
    if (same_file(arg[out], "debug_gish")) other = "the debug log";
    if (!other.empty()) not_found(arg[out], "is also " + other);
  }
  // The netlist and the cross-reference file are written under temporary
  // names and take the place of the earlier ones only when both are whole:
  // a run that is killed or stopped leaves the earlier files as they were.
  // The design reader may end the run (exit) before they are destroyed:
  // their temporary files are removed at the end all the same.
  toolkit::output::ReplacedFile hilo_file(arg[3]);
  if (hilo_file.file() == nullptr) not_found(arg[3], hilo_file.error());
  toolkit::output::ReplacedFile xref_file(arg[4]);
  if (xref_file.file() == nullptr) {
    hilo_file.discard();
    not_found(arg[4], xref_file.error());
  }
  FILE* hilo = hilo_file.file();
  FILE* xref = xref_file.file();

  char dbuf[208] = {}, nbuf[208] = {};
  fui_string_record_t dir{0, dbuf}, name{0, nbuf};
  // Whole: the reader refuses a path its records cannot hold.
  memcpy(dbuf, arg[1].data(), arg[1].size());
  dir.len = static_cast<int32_t>(arg[1].size());
  memcpy(nbuf, design.data(), design.size());
  name.len = static_cast<int32_t>(design.size());
  STATUS_T st{};
  fui_init_dfi(dir, name, &st);
  if (st.all != 0) {
    printf(" !!! ERROR...Design file open trouble.\n");
    return 1;
  }

  gish::reader_source src;
  gish::translator t(src, hilo, xref, debf);
  int code = 0;
  try {
    t.write(arg[1], ctl);
  } catch (const gish::stop& s) {
    code = s.code;
  }

  fclose(ctl);
  if (code == 0) {
    for (toolkit::output::ReplacedFile* f : {&hilo_file, &xref_file}) {
      if (f->commit()) continue;
      printf(" !!! ERROR...Writing '%s' failed : %s.\n", f->path().c_str(), f->error().c_str());
      ++t.num_errors;
    }
  } else {
    hilo_file.discard();
    xref_file.discard();
    printf(" !!! ERROR... '%s' and '%s' are left as they were.\n", arg[3].c_str(), arg[4].c_str());
    ++t.num_errors;  // the stop is an error of the run, and the summary says so
  }
  // A debug log that lost lines (a full disk) is a failed run, told by name.
  const bool log_written = fflush(debf) == 0 && ferror(debf) == 0;
  if (fclose(debf) != 0 || !log_written) {
    printf(" !!! ERROR... 'debug_gish' : the debug log could not be written whole.\n");
    ++t.num_errors;
  }
  INTEGER32 ner = 0, nwa = 0;
  fui_close_dfi(&ner, &nwa);
  if (fui_debug_log_failed()) ++t.num_errors;
  const int32_t errors = t.num_errors + ner, warnings = t.num_warnings + nwa;
  printf("\n -- GISH  Execution complete...");
  printf(errors < 2 ? "%d error, " : "%d errors, ", errors);
  printf(warnings < 2 ? "%d warning --\n" : "%d warnings --\n", warnings);
  if (code != 0) return code;
  return t.num_errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  toolkit::memory::install("gish");
  try {
    const toolkit::memory::Doing doing("translating the flat design of '%.200s'",
                                       argc > 1 ? argv[1] : "");
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    toolkit::memory::stop();
  }
}
