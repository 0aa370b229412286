// The derivative file "<m>.deriv": the module description that the second
// pass reads, one item per line.
#include <cstdlib>

#include "zelt_output.h"

#include "zeltpp.h"

namespace {
constexpr size_t ZeltDerivMaxItem = 510;
}

// The second pass reads every item as one blank-separated word, so a default
// value text must not hold blanks or tabs. Outside string literals they only
// separate C tokens that are already apart (the first pass joins operands
// with operators and parentheses), so they are dropped; inside a string
// literal a blank becomes the octal escape \040 and a tab \t, which denote
// the same characters in C.
std::string zeltDerivDefaultText(const std::string& text) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\' && i + 1 < text.size()) {
        out += c;
        out += text[++i];
        continue;
      }
      if (c == '"') inString = false;
      if (c == ' ') {
        out += "\\040";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += c;
      }
    } else {
      if (c == '"') inString = true;
      if (c != ' ' && c != '\t') out += c;
    }
  }
  return out;
}

void szeltName_deriv_file() {
  if (ZeltModuleNameLc.empty()) return;
  const std::string fileName = ZeltModuleNameLc + ".deriv";
  zelt::output::ReplacedFile file(fileName);
  FILE* f = file.file();
  if (f == nullptr) {
    ++ZeltCurErrNumber;
    zelt::output::report_not_opened(fileName, file.error());
    std::exit(1);
  }
  // The reader takes at most 510 characters as one word: a longer item
  // would fall out of step with the lines after it, so it is refused.
  auto item = [&](const std::string& text) {
    if (text.size() > ZeltDerivMaxItem) {
      ++ZeltCurErrNumber;
      std::fprintf(stderr,
                   "!! Error : Too long item (%d > %d characters) '%.32s...' in the Output "
                   "File:'%s' ??\n",
                   static_cast<int>(text.size()), static_cast<int>(ZeltDerivMaxItem), text.c_str(),
                   fileName.c_str());
      std::fflush(stderr);
    }
    std::fprintf(f, "%s\n", text.c_str());
  };
  auto names = [&](const std::vector<std::string>& table) {
    std::fprintf(f, "%d\n", static_cast<int>(table.size()));
    for (const auto& name : table) item(name);
  };
  names(ZeltModuleArg);
  names(ZeltElectrArg);
  std::fprintf(f, "%d\n", static_cast<int>(ZeltParamList.size()));
  for (const auto& param : ZeltParamList) {
    item(param.name);
    item(zeltDerivDefaultText(param.val));
    std::fprintf(f, "%d\n", param.isdevice);
    std::fprintf(f, "%d\n", param.type);
  }
  std::fprintf(f, "%d\n", static_cast<int>(ZeltAliasParamList.size()));
  for (const auto& alias : ZeltAliasParamList) {
    item(alias.name);
    item(alias.val);
  }
  names(ZeltModIntArg);
  names(ZeltModGenvArg);
  names(ZeltModIbranchArg);
  names(ZeltModVbranchArg);
  if (ZeltInitFunclist.size() == 1) {
    std::fprintf(f, "1\n%s\n", ZeltInitFunclist[0].name.c_str());
  } else {
    std::fputs("0\n", f);
  }
  if (ZeltLimitFunclist.size() == 1) {
    std::fprintf(f, "1\n%s\n", ZeltLimitFunclist[0].name.c_str());
  } else {
    std::fputs("0\n", f);
  }
  std::fprintf(f, "\n/* End of %s */\n\n", fileName.c_str());
  if (!file.commit()) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n", fileName.c_str());
    std::fflush(stderr);
    std::exit(1);
  }
}
