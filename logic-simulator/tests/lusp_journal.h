// Journals of the two lusp flavours side by side. The Motif program writes
// a received command line to its debug log only; a front-end that also
// journals it ("# \"line\" ") is compared on what the commands showed.
#pragma once

#include <sstream>
#include <string>

namespace dkt {

// The journal without the received-line entries. The second line of an
// unknown command has the same form and stays.
inline std::string journal_shown_lines(const std::string& journal) {
  std::istringstream in(journal);
  std::string out, previous;
  for (std::string line; std::getline(in, line); previous = line) {
    const bool quoted_line = line.size() >= 4 && line.compare(0, 3, "# \"") == 0 &&
                             line.compare(line.size() - 2, 2, "\" ") == 0;
    if (quoted_line && previous != "#  !!! Unknown Command  ?? ") continue;
    out += line + "\n";
  }
  return out;
}

// The journal before its last BYE or QUIT echo: the Motif program ends
// there at once, the Xlib one ends its command file first.
inline std::string journal_before_end(const std::string& journal) {
  const std::string j = "\n" + journal;
  const size_t bye = j.rfind("\n BYE \n"), quit = j.rfind("\n QUIT \n");
  size_t end = std::string::npos;
  if (bye != std::string::npos) end = bye;
  if (quit != std::string::npos && (end == std::string::npos || quit > end)) end = quit;
  return end == std::string::npos ? journal : j.substr(1, end == 0 ? 0 : end);
}

}  // namespace dkt
