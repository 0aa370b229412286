// The page tests' runs and captures (page_shots.h).
#include "page_shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

namespace {

std::string quoted_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "echo " + sh_word(l) + "\n";
  return s;
}

// The shell function `page` of a driver script: the window that shows the
// page in view.
std::string page_of(const PageProgram& p) {
  if (p.xlib) return "page() { echo $W; }\n";
  // The tab stack's pages are windows of one size, the page in view the
  // one that stands at a positive x.
  return "page() { xwininfo -root -tree | awk '/ [0-9]+x[0-9]+\\+-?[0-9]+\\+-?[0-9]+ / {"
         " for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\\+-?[0-9]+\\+-?[0-9]+$/) g = $i;"
         " split(g, a, /[x+]/); s = a[1] \"x\" a[2];"
         " if (a[1] * a[2] > 100000) { n[s]++; if (g !~ /x[0-9]+\\+-/) id[s] = $1 } }"
         " END { for (s in n) if (n[s] >= 3 && id[s] != \"\") print id[s] }' | head -1; }\n";
}

// The head of a driver script: the waits, the journal $J, the window $W,
// the page in view and its capture `cap FILE`.
std::string driver_head(const PageProgram& p) {
  std::string s = xwait_prelude();
  s += "J=" + sh_word(p.design + "/current_session") + "\n";
  s += "W=$(xwait_window " + sh_word(p.window) + ")\n";
  s += page_of(p);
  s += "cap() { import -window \"$(page)\" \"$1\"; }\n";
  return s;
}

// The program run on the display with `cmd_file` as its start-up file.
RunResult run_on_display(const PageProgram& p, const std::string& cmd_file, const Xvfb& x) {
  RunOptions o;
  o.cwd = p.cwd;
  o.env = p.env;
  o.env["DISPLAY"] = x.display();
  o.timeout_seconds = 240;
  std::vector<std::string> argv = {p.program};
  for (const std::string& a : p.args) argv.push_back(a == "@CMD@" ? cmd_file : a);
  return run(argv, o);
}

// The script that drives the program: it waits for what the program shows
// (its window, its journal and debug lines), takes the pages while the
// program waits, maps the window again and takes them once more, then ends
// the program with F6.
std::string driver_script(const PageProgram& p, PageWait wait) {
  std::string s = driver_head(p);
  // A key is pressed and held: the programs drop the key events waiting in
  // the queue when a function key is let go (a held key repeats them), so
  // every key is let go once the program has ended.
  s += "keys() { xdotool mousemove --window $W 600 400; for k; do xdotool keydown $k; done; }\n";
  // F8 runs the lines once the start-up file has ended and the program
  // takes events: what they draw goes to pages on the screen.
  s += "xwait_lines $J '# End of DO'\n";
  s += "keys F8\n";
  switch (wait) {
    case PageWait::pause:
      // A key ends the pause where the program waits there (it waits in the
      // queue until then; elsewhere it does nothing); the pages are taken
      // while the lines after the pause run (they draw nothing).
      s += "keys Escape\n";
      s += "xwait_lines $J SHOTP1\n";
      s += "cap waiting.png\n";
      s += "touch taken\n";
      s += "xwait_lines $J '# End of Exec'\n";
      break;
    case PageWait::readln:
      // F5 waits in the queue until READln takes events; its line comes
      // from READln's loop (the journal names it in quotes, which the line that
      // defines the key does not).
      s += "keys F5; xwait_lines $J '\"SHOTA'\n";
      s += "cap waiting.png\n";
      s += "xdotool key x Return\n";
      s += "xwait_lines $J '# End of DO' 2\n";
      break;
    case PageWait::end_of_file:
      // The file's end draws the pages and waits for the display.
      s += "xwait_lines $J '# End of DO' 2\n";
      s += "cap waiting.png\n";
      break;
  }
  // The co-process of F7 starts once the program has drawn the pages after
  // the exposure and the display has drawn them.
  s += "xdotool windowunmap --sync $W windowmap --sync $W\n";
  s += "keys F7; xwait_lines $J '# End of Exec' " +
       std::string(wait == PageWait::pause ? "2" : "1") + "\n";
  s += "cap redrawn.png\n";
  s += "keys F6\n";
  s += "xdotool keyup F5 F6 F7 F8 Escape\n";
  return s;
}

// The keys that give the lines, in order (F5 to F8 drive page_shots; F6
// ends the program and F7 starts the co-process that waits for the display
// here too).
const char* const line_keys[] = {"F1", "F2", "F3", "F4", "F9", "F10", "F11", "F12"};

// The lines shared out among the keys in order, a line a key while there
// are keys enough, else a few a key joined by ";" (a line from the user
// runs its commands one after another, each drawing at once).
std::vector<std::string> key_lines(const std::vector<std::string>& lines) {
  const size_t keys = std::min(lines.size(), std::size(line_keys));
  std::vector<std::string> keyed(keys);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find_first_of("';"), std::string::npos) << lines[i] << ": no key gives it";
    std::string& k = keyed[i * keys / lines.size()];
    k += (k.empty() ? "" : "; ") + lines[i];
  }
  return keyed;
}

}  // namespace

std::string pages_given_by_keys(const PageProgram& p, const std::vector<std::string>& lines,
                                const Xvfb& x) {
  const std::vector<std::string> keyed = key_lines(lines);
  std::string cmd = "DEFine KEY f7 '!true'\nDEFine KEY f6 'QUIT'\n";
  std::string pressed;
  for (size_t i = 0; i < keyed.size(); ++i) {
    std::string key = line_keys[i];
    key[0] = 'f';
    cmd += "DEFine KEY " + key + " '" + keyed[i] + "'\n";
    pressed += std::string(" ") + line_keys[i];
  }
  cmd += "SYSTem 'sh drive.sh >drive.log 2>&1 &'\n";
  for (const char* old : {"/given.png", "/drive.log"}) std::filesystem::remove(p.cwd + old);
  // The keys are pressed once the start-up file has ended, then F7 starts
  // the co-process, which runs once their lines have run and waits for the
  // display first.
  std::string s = driver_head(p);
  s += "keys() { xdotool mousemove --window $W 600 400; for k; do xdotool keydown $k; done; }\n";
  s += "xwait_lines $J '# End of DO'\n";
  s += "keys" + pressed + " F7\n";
  s += "xwait_lines $J '# End of Exec'\n";
  s += "cap given.png\n";
  s += "keys F6\n";
  s += "xdotool keyup" + pressed + " F6 F7\n";
  write_file(p.cwd + "/drive.sh", s);
  write_file(p.cwd + "/keys.cmd", cmd);
  const RunResult r = run_on_display(p, "keys.cmd", x);
  EXPECT_TRUE(file_exists(p.cwd + "/given.png"))
      << "no capture of the lines given by keys\n"
      << read_file(p.cwd + "/drive.log") << r.out << r.err;
  // Each key holds its lines whole (a command file that cut a definition at
  // its ";" would run the lines itself, drawn once at its end).
  const std::string journal = read_file(p.cwd + "/" + p.design + "/current_session");
  for (const std::string& k : keyed)
    EXPECT_NE(journal.find("'" + k + "'"), std::string::npos)
        << k << ": not the definition of a key\n"
        << journal;
  // The capture is moved aside: page_shots takes its own in the same folder.
  const std::string given = p.cwd + "/given-by-keys.png";
  std::filesystem::remove(given);
  if (file_exists(p.cwd + "/given.png")) std::filesystem::rename(p.cwd + "/given.png", given);
  return given;
}

PageShots page_shots(const PageProgram& p, const std::vector<std::string>& lines, PageWait wait,
                     const Xvfb& x) {
  for (const char* old : {"/waiting.png", "/redrawn.png", "/drive.log", "/taken"})
    std::filesystem::remove(p.cwd + old);
  write_file(p.cwd + "/drive.sh", driver_script(p, wait));
  std::string cmd =
      "DEFine KEY f5 'SHOTA'\nDEFine KEY f7 '!true'\nDEFine KEY f6 'QUIT'\n"
      "SYSTem 'sh drive.sh >drive.log 2>&1 &'\n";
  if (wait == PageWait::pause) {
    // The co-process prints the lines, the pause, then lines that draw
    // nothing until the pages were taken (more of them than a busy machine
    // needs to take the pages: the output never runs dry before).
    std::string co = "#!/bin/sh\n" + quoted_lines(lines) + "echo PAUSE\n";
    for (int k = 1; k <= 40; ++k) co += "echo SHOTP" + std::to_string(k) + "\n";
    co += "i=0; while [ ! -e taken ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n";
    write_file(p.cwd + "/co.sh", co, true);
    cmd += "DEFine KEY f8 '!sh co.sh'\n";
  } else {
    std::string file;
    for (const std::string& l : lines) file += l + "\n";
    if (wait == PageWait::readln) file += "READln $VAR1 prompt\n";
    write_file(p.cwd + "/lines.cmd", file);
    cmd += "DEFine KEY f8 'DO lines.cmd'\n";
  }
  write_file(p.cwd + "/pages.cmd", cmd);
  PageShots shots;
  shots.run = run_on_display(p, "pages.cmd", x);
  shots.waiting = p.cwd + "/waiting.png";
  shots.redrawn = p.cwd + "/redrawn.png";
  shots.driver = read_file(p.cwd + "/drive.log");
  return shots;
}

std::vector<std::string> page_crops(const std::string& png, bool xlib, bool context_too) {
  RunOptions o;
  const RunResult size = run({"identify", "-format", "%w %h", png}, o);
  int w = 0, h = 0;
  if (size.exit_code != 0 || sscanf(size.out.c_str(), "%d %d", &w, &h) != 2) return {};
  if (!xlib) return {std::to_string(w) + "x" + std::to_string(h) + "+0+0"};
  // The edit and the context viewport of the Xlib programs' layout (in
  // 1/100000 of the window), inside their borders, which follow the
  // pointer.
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box boxes[2] = {{400, 500, 99600, 74900}, {73700, 75400, 99600, 99500}};
  std::vector<std::string> crops;
  for (const Box& b : boxes) {
    if (&b != boxes && !context_too) break;
    const int margin = 6;
    const int x0 = static_cast<int>(int64_t{w} * b.x1 / 100000) + margin;
    const int y0 = static_cast<int>(int64_t{h} * b.y1 / 100000) + margin;
    const int cw = static_cast<int>(int64_t{w} * (b.x2 - b.x1) / 100000) - 2 * margin;
    const int ch = static_cast<int>(int64_t{h} * (b.y2 - b.y1) / 100000) - 2 * margin;
    crops.push_back(std::to_string(cw) + "x" + std::to_string(ch) + "+" + std::to_string(x0) + "+" +
                    std::to_string(y0));
  }
  return crops;
}

std::string page_signature(const std::string& png, const std::string& crop) {
  RunOptions o;
  const RunResult r = run({"convert", png, "-crop", crop, "+repage", "-format", "%#", "info:"}, o);
  return r.exit_code == 0 ? r.out : std::string();
}

int page_colours(const std::string& png, const std::string& crop) {
  RunOptions o;
  const RunResult r = run({"convert", png, "-crop", crop, "+repage", "-format", "%k", "info:"}, o);
  return r.exit_code == 0 ? atoi(r.out.c_str()) : 0;
}

void expect_pages_as_redrawn(const PageProgram& p, const std::vector<std::string>& lines,
                             PageWait wait, const Xvfb& x, const std::string& what) {
  const PageShots s = page_shots(p, lines, wait, x);
  const std::vector<std::string> crops = page_crops(s.waiting, p.xlib, p.context_too);
  ASSERT_FALSE(crops.empty()) << what << ": no capture while the program waits\n"
                              << s.driver << s.run.out << s.run.err;
  for (const std::string& c : crops) {
    EXPECT_GT(page_colours(s.waiting, c), 1) << what << ": the page " << c << " is blank";
    EXPECT_EQ(page_signature(s.waiting, c), page_signature(s.redrawn, c))
        << what << ": the page " << c << " while the program waits differs from the page it "
        << "draws again\n"
        << s.driver;
  }
}

void expect_pages_as_given_by_keys(const PageProgram& p, const std::vector<std::string>& lines,
                                   PageWait wait, const Xvfb& x, const std::string& what) {
  const std::string given = pages_given_by_keys(p, lines, x);
  const PageShots s = page_shots(p, lines, wait, x);
  const std::vector<std::string> crops = page_crops(s.waiting, p.xlib, p.context_too);
  ASSERT_FALSE(crops.empty()) << what << ": no capture while the program waits\n"
                              << s.driver << s.run.out << s.run.err;
  for (const std::string& c : crops) {
    EXPECT_GT(page_colours(s.waiting, c), 1) << what << ": the page " << c << " is blank";
    EXPECT_EQ(page_signature(s.waiting, c), page_signature(given, c))
        << what << ": the page " << c << " while the program waits differs from the page of the "
        << "same lines given by the user\n"
        << s.driver;
  }
}

std::map<std::string, std::string> x_clears_env(const std::string& log) {
  return {{"LD_PRELOAD", VELUMORA_X_CLEARS_LIB},
          {"VELUMORA_X_CLEARS", log},
          // The program's sanitizer runtime no longer comes first.
          {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
}

int whole_page_clears(const std::string& log) {
  return count(read_file(log), "\n");
}

int page_clears(const PageProgram& p, const std::string& text, const Xvfb& x) {
  const std::string log = p.cwd + "/clears";
  write_file(log, "");
  write_file(p.cwd + "/clears.cmd", text);
  RunOptions o;
  o.cwd = p.cwd;
  o.env = p.env;
  for (const auto& [k, v] : x_clears_env(log)) o.env[k] = v;
  o.env["DISPLAY"] = x.display();
  std::vector<std::string> argv = {p.program};
  for (const std::string& a : p.args) argv.push_back(a == "@CMD@" ? "clears.cmd" : a);
  run(argv, o);
  return whole_page_clears(log);
}

}  // namespace testsupport
