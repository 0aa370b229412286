// The pages of an interactive program as the user sees them once it waits,
// against the pages it draws again when asked to: the tests of the redraws
// owed while lines run one after another (command files, co-processes).
// A run under a private Xvfb takes the pages at the point where the program
// waits (after its start-up command file, at a co-process's PAUSE line, at
// READln), then unmaps and maps its window again, so that the program
// redraws everything, and takes the pages again. A run under the X request
// counter (x_clears.cpp) tells how often the program drew a page whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport.h"

namespace testsupport {

// How a page test runs one program.
struct PageProgram {
  std::string program;            // the built program
  std::vector<std::string> args;  // its arguments; "@CMD@" stands for the command file
  std::string cwd;                // where it runs; the command files are written there
  std::string design;             // its design folder (its journal), relative to cwd
  std::string window;             // its window's name (a pattern of xdotool search --name)
  bool xlib = false;              // one window of viewports, else the Motif tab stack
  // The lines redraw the context viewport as well as the edit one (Xlib):
  // it is compared too.
  bool context_too = true;
  std::map<std::string, std::string> env;  // added to the program's environment
};

// Where the program waits with its pages taken.
enum class PageWait {
  end_of_file,  // the start-up command file has ended (the event loop)
  pause,        // a co-process's output stands at a PAUSE line
  readln,       // READln with a prompt waits for the user's line
};

struct PageShots {
  RunResult run;
  std::string waiting;  // the pages while the program waits (PNG)
  std::string redrawn;  // the pages drawn again after the window was mapped again (PNG)
  std::string driver;   // what the script that drove the program said
};

// Runs the program on a start-up command file that binds the keys and
// starts the script that drives it. Once the program takes events, F8 runs
// `lines` (commands that draw the pages) as a command file, as a
// co-process's output before a PAUSE line, or as a command file before
// READln. The pages are taken once the program has drawn them and waited
// for the display: after the file's end, after the pause (when the lines
// after it run, which draw nothing), and when the F5 pressed meanwhile runs
// in READln's loop (F5 is bound to the unknown word SHOTA, which draws
// nothing). They are taken again after the window was unmapped and mapped
// and F7 started a co-process (which waits for the display first). F6 is
// bound to QUIT.
PageShots page_shots(const PageProgram& p, const std::vector<std::string>& lines, PageWait wait,
                     const Xvfb& x);

// The parts of a capture that show pages: the EDIT page's window (Motif),
// the edit viewport and, with `context_too`, the context viewport (Xlib),
// each as an ImageMagick crop geometry, none when the capture cannot be
// read.
std::vector<std::string> page_crops(const std::string& png, bool xlib, bool context_too);
// The pixels of a crop of a capture, as ImageMagick sums them up.
std::string page_signature(const std::string& png, const std::string& crop);
// The number of colours in a crop of a capture (a blank page shows one).
int page_colours(const std::string& png, const std::string& crop);

// The pages while the program waits (page_shots) against the pages it
// draws again: every part of a capture shows something, and the two
// captures agree pixel for pixel. GoogleTest failures name `what`.
void expect_pages_as_redrawn(const PageProgram& p, const std::vector<std::string>& lines,
                             PageWait wait, const Xvfb& x, const std::string& what);

// The pages once the program has run `lines` given by the user, from keys
// pressed one after another once it takes events (a line from the user
// draws at once; a key gives a line, or a few joined by ";" where there are
// more than 8), and has waited for the display: the pages every line drawn
// at once shows (PNG). No line holds a quote or a ";".
std::string pages_given_by_keys(const PageProgram& p, const std::vector<std::string>& lines,
                                const Xvfb& x);

// The pages while the program waits after `lines` (page_shots) against the
// pages of the same lines given by the user (pages_given_by_keys): every
// part of a capture shows something, and the two captures agree pixel for
// pixel. GoogleTest failures name `what`.
void expect_pages_as_given_by_keys(const PageProgram& p, const std::vector<std::string>& lines,
                                   PageWait wait, const Xvfb& x, const std::string& what);

// The environment that loads the X request counter into a program, its
// lines going to `log`; and the number of whole-page clears in such a log.
std::map<std::string, std::string> x_clears_env(const std::string& log);
int whole_page_clears(const std::string& log);
// The whole-page clears of a run of the program on a start-up command file
// holding `text` (which ends the program), under the X request counter.
int page_clears(const PageProgram& p, const std::string& text, const Xvfb& x);

}  // namespace testsupport
