// gish: the HILO translator. Reads a flat design file through the flat
// design reader and a control file of primitive types, and writes a HILO
// netlist and a cross-reference file of the names it had to change.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuln9a.h"
#include "gish_core.h"
#include "gish_reader.h"

namespace {

[[noreturn]] void not_found(const std::string& name) {
  printf(" !!! ERROR... '%s' File Not Found.\n", name.c_str());
  exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  argc_ofmain = argc;
  argv_ofmain = argv;
  FILE* debf = fopen("debug_gish", "w");
  if (debf == nullptr) not_found("debug_gish");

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
  FILE* ctl = fopen(arg[2].c_str(), "r");
  if (ctl == nullptr) not_found(arg[2]);
  FILE* hilo = fopen(arg[3].c_str(), "w");
  if (hilo == nullptr) not_found(arg[3]);
  FILE* xref = fopen(arg[4].c_str(), "w");
  if (xref == nullptr) not_found(arg[4]);

  const std::string design = arg.size() == 6 ? arg[5] : "design_fu";
  char dbuf[208] = {}, nbuf[208] = {};
  fui_string_record_t dir{0, dbuf}, name{0, nbuf};
  fui_copy_const(arg[1].c_str(), &dir);
  fui_copy_const(design.c_str(), &name);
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

  const bool written = fclose(hilo) == 0;
  fclose(ctl);
  const bool xwritten = fclose(xref) == 0;
  fclose(debf);
  INTEGER32 ner = 0, nwa = 0;
  fui_close_dfi(&ner, &nwa);
  if (!written || !xwritten) {
    printf(" !!! ERROR...Writing the HILO netlist or the cross-reference file failed.\n");
    ++t.num_errors;
  }
  const int32_t errors = t.num_errors + ner, warnings = t.num_warnings + nwa;
  printf("\n -- GISH  Execution complete...");
  printf(errors < 2 ? "%d error, " : "%d errors, ", errors);
  printf(warnings < 2 ? "%d warning --\n" : "%d warnings --\n", warnings);
  if (code != 0) return code;
  return t.num_errors == 0 ? 0 : 1;
}
