// The command interpreter that the interactive programs share: cleaning and
// journalling of command lines, cutting them into commands at ";", argument
// and variable references, word splitting, dispatch on abbreviated keywords
// through the table each program registers, command files (DO), variables
// (ASSIgn, READln), COMmand, named procedures (DOBin, DODIRectbin), shell
// co-processes and SYSTem, key bindings (DEFine KEY, STAtus KEY), help files
// (HELp, SHOw FILe), "?" completion and the simulator request pipe.
//
// A program registers one tm_interp_program_t at start-up: its command table,
// its top-level $ARG and $VAR tables, its texts and its hooks to the user
// interface. Every difference between the programs' interpreters lives in
// that record; the code below is written once.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tm_mod0.h"
#include "tm_shell.h"

// ---------------------------------------------------------------------------
// Limits of the command language.

constexpr int tm_interp_max_words = 30;       // words of one command
constexpr int tm_interp_max_commands = 30;    // commands of one line
constexpr int tm_interp_max_params = 30;      // $ARG1..$ARG30, $VAR1..$VAR30
constexpr int tm_interp_max_do_level = 10;    // nested command files
constexpr int tm_interp_max_exec_level = 10;  // nested co-processes
constexpr int tm_interp_exec_max_text = 508;  // longest co-process text accepted
constexpr int tm_interp_exec_max_used = 504;  // kept after install-root expansion
constexpr int tm_interp_request_max = 504;    // longest simulator request

// 30 $ARG or $VAR texts (entry n-1 for number n), or the 30 words of one
// command (entry 0 the verb). An entry of length 0 is unset.
typedef tm_string_record_t tm_array_param_t[tm_interp_max_params];
typedef tm_string_record_t tm_array_keyword_t[tm_interp_max_words];

// ---------------------------------------------------------------------------
// The interactive programs' shared state beside tm_vext: the command-file
// stack, the co-process depth, the command-entry text and the flags and
// counters that every interactive program keeps.

struct tm_interp_var_rec_t {
  INTEGER16 do_ind;                               // command files open, 0 to 10
  FILE* commandfile[tm_interp_max_do_level + 1];  // stream of level k at k (1..10)
  INTEGER16 exec_ind;                             // co-processes running, 0 to 10
  tm_string_record_t str_cmd;                     // text last put into the command entry
  bool end_flag;                                  // BYE or QUIT asked for the end
  INTEGER16 num_warnings;                         // warning count printed at the end
  bool snap_state;                                // the snapping switch
  INTEGER32 file_id_cur;                          // slot the last command chose
  INTEGER32 viewport_back_color;                  // page background colour index
  bool pick_ap_new;                               // a page has been fitted
};

extern tm_interp_var_rec_t tm_iext;

// ---------------------------------------------------------------------------
// The command table.

// A handler: word count (verb included) and words.
typedef void (*tm_cmd_handler_t)(INTEGER16* nkeyword, tm_string_record_t* keyword);
// A handler that also gets the running $VAR table (ASSIgn, READln). It
// answers false when the rest of the line must not run.
typedef bool (*tm_cmd_var_handler_t)(INTEGER16* nkeyword, tm_string_record_t* keyword,
                                     tm_string_record_t* var_father);
// An extra test of a table entry (GRID ON/OFF: the second word begins with O).
typedef bool (*tm_cmd_test_t)(INTEGER16 nkeyword, const tm_string_record_t* keyword);

// One entry. A word matches `w1` (`w2`, `w3`) when it is at least as long and
// begins with those letters, case ignored; `w1_exact` > 0 also asks for that
// exact length. The first entry that matches runs. An entry with neither
// handler answers the command with the refusal of a command this build
// cannot run: "# ", the canonical keywords and the further words, and
// "# !! Error : command not available ? ".
struct tm_command_t {
  const char* w1;
  INTEGER16 w1_exact;
  const char* w2;  // none: not tested
  const char* w3;
  tm_cmd_test_t test;  // none: not tested
  tm_cmd_handler_t handler;
  tm_cmd_var_handler_t var_handler;
  const char* canonical;  // "ACTivate SYMbol"
  INTEGER16 nkeywords;    // words the canonical form covers (1 to 3)
};

// How a line is cut into commands at ";".
enum tm_interp_split_t : int8_t {
  tm_split_single_quotes = 0,  // only single quotes protect a ";" (sheet editor)
  tm_split_both_quotes = 1,    // single and double quotes protect it
  // Only a command that opens with a single or double quote runs to the
  // matching quote of its kind; any other command runs to the next ";", even
  // one inside quotes later in the command.
  tm_split_opening_quote = 2,
  // A command that opens with a single or double quote runs to the matching
  // quote of its kind, as with tm_split_opening_quote; in any other command
  // a single-quoted word keeps its ";" (Xlib sheet editor).
  tm_split_opening_or_single_quotes = 3,
};

// How the programs that run generated scripts cut their lines: each
// registers its own, and the script writers check every line they write
// against each program that runs its file.
constexpr tm_interp_split_t tm_split_sheet_editor = tm_split_single_quotes;
constexpr tm_interp_split_t tm_split_xlib_sheet_editor = tm_split_opening_or_single_quotes;
constexpr tm_interp_split_t tm_split_symbol_editor = tm_split_both_quotes;

// What a program registers.
struct tm_interp_program_t {
  // Names in the debug log: "KV_PROCESS_COMMAND", "kv_exec_cmd".
  const char* trace_name;
  const char* exec_trace_name;

  const tm_command_t* commands;
  int ncommands;

  tm_interp_split_t split;
  // The $ARG/$VAR scan covers the positions of the command as it was before
  // substitution (false), or grows with each replacement (true).
  bool subst_limit_grows;

  // Top-level tables: command entry, keys, menus, co-process lines.
  tm_string_record_t* top_arg;
  tm_string_record_t* top_var;

  // Texts.
  const char* msg_unknown;         // "#  !!! Unknown Command  ?? "
  const char* msg_error_on;        // "# Error on : "
  const char* msg_invalid_arg;     // "# Found invalid $ARG(n) in command line "
  const char* msg_invalid_var;     // "# Found invalid $VAR(n) in command line "
  const char* msg_bad_first_char;  // debug line for a verb that cannot start a command
  const char* proc_prefix;         // DOBin looks up this prefix and the name: "kvp_"
  const char* help_list_path;      // under the install root: "/kolv/help/list_commands"
  const char* help_cmd_path;       // under the install root: "/kolv/help/kv_1_"

  // Hooks to the user interface; any may be none.
  void (*set_busy)(bool busy);  // cmd_executing and the cursor shape
  bool (*interrupt_pending)();  // a Ctrl+A waits in the queue (and is taken)
  void (*sync)();               // synchronise with the display
  void (*after_command)();      // make the command's drawing visible
  void (*before_exec_line)();   // before a co-process line runs
  // Every line the dispatcher is given (none: a null line), before anything
  // else: the program's own trace of it, wherever the line comes from (the
  // entry, a key, a command file, a co-process).
  void (*trace_line)(const tm_string_record_t* line) = nullptr;

  // The tables of co-process lines: the top-level tables (false, lines act
  // as typed by the user), or two tables of each run, empty at its start
  // and shared by its lines (true).
  bool exec_own_tables = false;
  // An empty output line of a co-process is skipped (false) or ends the run,
  // the rest of the output unread (true).
  bool exec_empty_line_ends = false;
  // A co-process output line runs with its leading and trailing blanks
  // removed (false), or as printed (true).
  bool exec_keeps_blanks = false;
  // Called about every 100 ms while a co-process has printed nothing more
  // (its output is read without blocking the program for good); true ends
  // the co-process, the rest of its output unread. None: the read waits.
  bool (*exec_wait)() = nullptr;
  // A queued Ctrl+A skips the line in hand and reading goes on (false), or
  // ends the reading, the co-process abandoned so that closing it never
  // waits for its end (true).
  bool exec_interrupt_ends = false;
  // A co-process output line longer than 198 characters is cut there, the
  // rest dropped with a warning (false), or read in pieces of 198
  // characters, each piece run as a line of its own (true).
  bool exec_long_line_pieces = false;
  // A "PAUSE" line: waits for the user; none: a sync only.
  void (*exec_pause)() = nullptr;
  // Once BYE or QUIT has set the end flag, the rest of the line, of the
  // command file and of the co-process output is dropped (true), or still
  // runs and the program ends afterwards (false).
  bool end_flag_stops = false;
  // The name the debug log gives this dispatcher for an empty line (none:
  // trace_name): the symbol editor's lines are traced in lower case, its
  // empty line in upper case.
  const char* empty_line_trace_name = nullptr;
  // What the debug log's line of a co-process's output line ends with after
  // the line's closing quote (none: "  D ", two blanks before the D).
  const char* exec_line_trace_end = nullptr;
  // Each line received is journalled as "# \"line\" " (true), or written to
  // the debug log only, the journal getting the commands' history lines
  // alone (false).
  bool journal_lines = true;
  // The Xlib programs' forms of the inline commands: a word-count refusal
  // of ASSIgn or SYSTem is also answered as an unknown command, and an
  // ASSIgn whose "$VAR" and digit go on in another form (six characters
  // ending in no digit, or seven or more) does nothing and shows nothing.
  bool xlib_inline_forms = false;
  // The same forms for ASSIgn alone (SYSTem keeps its plain refusal), and
  // READln's four-word form with such a "$VAR" word is echoed as done and
  // stores nothing.
  bool loose_var_forms = false;
  // Shows what the display owes the user and sends it to the server: called
  // when a line from the user (not one of a command file or a co-process)
  // has ended, and before the interpreter waits (a co-process's pause and
  // output, SYSTem). None: nothing to send.
  void (*flush)() = nullptr;
  // A co-process's "PAUSE" line and its lines that begin with "CONTIN" are
  // taken as such (true), or run as commands like the others (false).
  bool exec_pause_lines = true;
  // A co-process that printed nothing and whose shell found no such command
  // (status 127) is refused as a command that cannot be started (true).
  bool exec_not_found_refused = false;
  // ASSIgn writes its debug lines (the length of word 2, a two-digit
  // number, a word that is no reference), and a reference of the right
  // prefix but of another shape ($VAR1x, $VAR123) does nothing, as with
  // xlib_inline_forms and loose_var_forms; READln's four-word form with
  // such a word is echoed as done and stores nothing, as with loose_var_forms.
  bool assign_traced = false;
  // ASSIgn's debug line for a second word that is no variable reference,
  // alone (without assign_traced).
  bool assign_refusal_traced = false;
  // A command that would pass a fixed capacity of the session (the 30000
  // objects of a design, the 32 file slots) or that found no memory on the
  // way is refused whole: every change it logged in the undo log is taken
  // back and dropped from the log, what it had open is closed, two lines
  // tell it ("# !! Error : <command> refused : <why> ? ") and one error is
  // counted; the session goes on, so that the design can be saved. The
  // program puts its own state in line with the design as after its UNDO:
  // `step_taken_back` gets each step marker taken back (after that step's
  // changes), `taken_back` is called once at the end (the pages redrawn).
  void (*step_taken_back)(tm_undo_objet_rec_t* marker) = nullptr;
  void (*taken_back)() = nullptr;
  // The drawing state of the page being drawn now, and back to a state kept
  // (the flavours' page hooks: tm_motif_interp_hooks, tm_xl_interp_hooks).
  // None: every redraw is drawn at once.
  void (*keep_drawing)(tm_drawing_state_t* state) = nullptr;
  void (*restore_drawing)(const tm_drawing_state_t& state) = nullptr;
  // Waits until the display has drawn what was sent to it: the owed pages
  // are on the screen before the program waits for the user.
  void (*wait_drawn)() = nullptr;
  // DOBin's and DODIRectbin's debug line of a procedure not found ends with
  // a blank after the name's closing quote (true), or at the quote (false).
  bool proc_not_found_blank = false;
};

// The end flag is set and the program drops what would run after BYE/QUIT.
bool tm_interp_ended();

// The arguments of the start-up command file: the program's arguments from
// number `first` on, until an empty or missing one, at most `max`, into
// ext_arg; returns how many there are.
INTEGER16 tm_interp_file_args(INTEGER16 first, int max, tm_string_record_t* ext_arg,
                              STATUS_T* status);

// The program's registration (kept by pointer for the whole run).
void tm_interp_register(const tm_interp_program_t* program);
const tm_interp_program_t* tm_interp_program();

// The program's flush hook, when it has one.
void tm_interp_flush();

// ---------------------------------------------------------------------------
// Pages drawn once while lines run one after another.
//
// The lines of a command file (DO) and of a co-process's output run one
// after another without waiting for the user: nobody sees the pages between
// two of them. A whole redraw of a page asked for meanwhile is owed instead
// of drawn. The routine that draws a page whole does its checks, its lines
// and everything else it changes at once, and hands over only the drawing
// (tm_interp_owe_redraw); a later whole redraw of the same page takes the
// place of the one owed. What a line draws on top of an owed page (a
// mark, a net or an object just added) waits for the page and is drawn
// after it, in its order (tm_interp_draw_on_top); anything else drawn into
// an owed page, or read from it, has the page drawn first
// (tm_interp_before_drawing, tm_interp_draw_owed_page). The page the user
// sees once the program waits is the page that drawing every line at once
// shows. Every owed page is drawn, once, in the drawing state of its
// request (the base point then included), when the
// program next waits: at the end of the outermost command file or
// co-process output, at a co-process's PAUSE line, while a co-process
// prints nothing, before a co-process or SYSTem starts, at READln and
// before the event loop takes an event (tm_interp_draw_owed). A line from
// the user draws at once.

// Lines of a command file or of a co-process's output run while one lives;
// the last one to end draws what is owed. A command refused on the way
// (memory that ran out) reaches the command that refuses it; where the
// scope ends because of such a refusal, the pages are drawn as far as they
// can be (the refusal draws them again once it has taken the command back).
class tm_interp_lines_scope {
 public:
  tm_interp_lines_scope();
  ~tm_interp_lines_scope() noexcept(false);
  tm_interp_lines_scope(const tm_interp_lines_scope&) = delete;
  tm_interp_lines_scope& operator=(const tm_interp_lines_scope&) = delete;

 private:
  int unwinding_;
};

// The program waits for the user while one lives (PAUSE, READln's loop, the
// event loop): what is owed is drawn first, and the lines the user gives
// meanwhile draw at once.
class tm_interp_wait_scope {
 public:
  tm_interp_wait_scope();
  ~tm_interp_wait_scope();
  tm_interp_wait_scope(const tm_interp_wait_scope&) = delete;
  tm_interp_wait_scope& operator=(const tm_interp_wait_scope&) = delete;

 private:
  int kept_;
};

// Drawing on top of a page, asked for between its whole redraws (a mark, a
// net or an object just added): draw() is called now. Into a page whose
// whole redraw is owed it draws nothing now; it is called again once that
// redraw is drawn, into that page alone, in the drawing state it started in
// now, after the redraw and after what was asked for before it, so that the
// page shows what drawing everything at once would have shown. A later whole
// redraw of the page drops it (that redraw erases it). `draw` keeps by value
// whatever it draws from that may change meanwhile (a point, an object id).
void tm_interp_draw_on_top(const std::function<void()>& draw);

// Called by a routine that draws its page whole, once its checks and the
// rest of its work are done, just before it draws: true when the drawing is
// owed, to be done later as draw(arg) on the same page and in the same
// drawing state (the routine then draws nothing); false when it draws now.
bool tm_interp_owe_redraw(void (*draw)(long arg), long arg);
// Before something other than its whole redraw draws into `page` (the key
// of tm_drawing_state_t): true when the drawing goes on (the page drawn
// first when owed), false when it waits for the owed redraw
// (tm_interp_draw_on_top) or goes to another page than the one that drawing
// is drawn again into.
bool tm_interp_before_drawing(long page);
// A whole redraw of `page` is owed.
bool tm_interp_page_owed(long page);
// The owed redraw of `page`, when there is one, is drawn now (something
// reads that page).
void tm_interp_draw_owed_page(long page);
// Every owed redraw is drawn now, made visible (the after_command hook)
// and waited for (the wait_drawn hook).
void tm_interp_draw_owed();

// ---------------------------------------------------------------------------
// The dispatcher.

// Runs one command line with the $ARG and $VAR tables of its source. The
// line is cleaned in place. An absent line only clears the busy state.
void tm_interp_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                               tm_string_record_t* var_father);

// The steps, exposed for the programs and the tests.
// Cuts the next command from `line` at `*pos` (1-based). False when the line
// ends there (no more text, an empty command, a comment).
bool tm_interp_next_command(const tm_string_record_t* line, INTEGER16* pos, tm_interp_split_t split,
                            tm_string_record_t* cmd);
// Replaces "$" + letters (ARG or VAR, any case) + 1 or 2 digits by the
// table's entries. False when an invalid number stopped the replacing, or
// when the command would grow past 199 characters: it is then refused with
// a line naming it and emptied, never run cut.
bool tm_interp_substitute(tm_string_record_t* cmd, const char* letters,
                          const tm_string_record_t* table, bool limit_grows,
                          const char* msg_error_on, const char* msg_invalid);
// Splits a command into at most 30 words (separators blank and comma).
void tm_interp_split_words(const tm_string_record_t* cmd, INTEGER16* nkeyword,
                           tm_string_record_t* keyword);
// The table entry the words select, or none.
const tm_command_t* tm_interp_find_command(const tm_interp_program_t* program, INTEGER16 nkeyword,
                                           const tm_string_record_t* keyword);

// Empties the 30 entries of a $ARG/$VAR table (length 0, a blank first).
void tm_interp_empty_params(tm_string_record_t* table);

// ---------------------------------------------------------------------------
// History lines shared by the handlers.

// A history line: `head`, then words from..n-1 each followed by a blank.
void tm_interp_echo(const char* head, INTEGER16 nkeyword, const tm_string_record_t* keyword,
                    int from);
// A history line made of one text.
void tm_interp_show(const char* text);
// A history line: `head`, a double quote, the text, a double quote and a blank.
void tm_interp_show_quoted(const char* head, const char* text, int len);
// After the line that says a file was not found: why it could not be read,
// when the reason is another than its absence (`err`, an error number such as
// tm_popen_error gives; nothing for 0 or ENOENT). The history line is `head`,
// the name in double quotes, " : " and the reason ("is a named pipe", "Too
// many open files") and a blank.
void tm_interp_show_not_read(const char* head, const char* name, int len, int err);
// The fixed line after a refused word count.
extern const char* const nb_par_invalid;
// The refusal of a wrong word count: "# " + canonical + " " + words, then nb_par_invalid.
void tm_interp_refuse_count(const char* canonical, INTEGER16 nwords_in_canonical,
                            INTEGER16 nkeyword, const tm_string_record_t* keyword);

// The text inside a pair of quotes, plus one blank (DEFine KEY, COMmand);
// the word itself when it holds no such pair.
void tm_interp_unquote(const tm_string_record_t* word, tm_string_record_t* text);

// ---------------------------------------------------------------------------
// Shared commands (handlers with the table's signatures).

void tm_interp_do_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
bool tm_interp_assign_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father);
// A "$VAR" word with a digit after "$VAR" that names no variable in the
// Xlib programs' forms: six characters ending in no digit, or seven or more.
bool tm_interp_var_other_form(const tm_string_record_t* w);
bool tm_interp_readln_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father);
void tm_interp_command_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_interp_dobin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_interp_dodirbin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_interp_system_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_interp_define_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// The default bindings of the arrow keys that kolv and fuln share: without a
// modifier the 1-step cursor moves ($CU1 ..), with Shift the 5-step pans
// ($VPTU5 ..), with Control the 4-step cursor moves, with Alt the 20-step
// pans. `bind` is the program's own binder (name, text).
void tm_interp_bind_arrow_steps(void (*bind)(const char* name, const char* text));
void tm_interp_status_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_interp_help_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// The install root a help file's path begins with: the root itself, or
// "$VELUMORA" when the root is longer than the 99 characters taken (cut, it
// would name another directory), so that a refusal shows the path.
void tm_interp_help_root(tm_string_record_t* path);
// Shows the help file `path` (begun by tm_interp_help_root) and answers
// whether it was found; with a root too long nothing is looked for (told in
// the debug log). `why`, when given, gets the reason it was not shown, as
// tm_display_file_invplist gives it.
bool tm_interp_help_display(tm_string_record_t* path, int* why = nullptr);
void tm_interp_showfile_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// Reads one line of a command file or of a co-process's output. At most 198
// characters are kept: a tab, and a carriage return before the line end,
// as blanks; bytes of 128 and more as they are. `*control` gets the
// position (from 1) of the first other control character, the NUL
// included (kept as a blank), 0 when none: such a line is refused, never
// run with a name cut into two words. The rest of a longer line is read and
// dropped and `*cut` set, so that no part of it can run as a command of its
// own. Answers false at the end of the input; `*failed` tells a read error.
bool tm_interp_read_line(FILE* f, tm_string_record_t* line, bool* cut, bool* failed, int* control);

// Reads a whole line (up to 64 KiB kept, the rest dropped) as
// tm_interp_read_line cleans it; `*control` is -1 for a line longer than
// that. False at the end of the stream.
bool tm_interp_read_whole_line(FILE* f, std::string* line, bool* failed, int* control);

// The length of the next piece of a long line: the whole rest when it holds
// at most 198 characters, else up to the last ";" within 198 characters, so
// that no command (and no name in it) is cut in two; 0 when the next 198
// characters hold no ";" (a command longer than a record).
size_t tm_interp_piece_length(std::string_view rest);

// A line typed into a command entry (`text`, NUL-terminated) as the
// interpreter takes it: cleaned as tm_interp_read_line cleans. A text longer
// than `max` characters or holding a control character is refused (false)
// with a line naming it; `line` then holds what is shown.
bool tm_interp_take_typed(const char* text, size_t max, tm_string_record_t* line);

// Runs a line a front-end made (a menu item, a dialog's choice) through
// `process` with the tables given; a line longer than a command record or
// holding a control character (a tab is a blank) is refused with a line
// naming it (false), never run cut or with a name changed.
bool tm_interp_run_text(std::string_view text,
                        void (*process)(tm_string_record_t* line, tm_string_record_t* args,
                                        tm_string_record_t* vars),
                        tm_string_record_t* args, tm_string_record_t* vars);

// The refusal of a line of `source` ("command file", "co-process", ...)
// holding a control character at `at` (from 1; -1: a line too long to be
// read): one error and two history lines naming the line.
void tm_interp_refuse_control(const char* source, const tm_string_record_t* line, int at);

// ---------------------------------------------------------------------------
// Generated scripts: files a program writes for a program to run with DO.
// Design data (a name, a value, a directory) goes into such a line only in
// a form that gives it back whole; the command language keeps the quotes of
// a word, so that form is the text itself, and a text the language cannot
// carry is left out with a line.

// The words of `line`, a line of a command file that a program cutting its
// lines by `split` runs with DO, as its handler gets them (`nkeyword`, the
// verb first); false when the line does not run as one command of its own
// words: the command-file reader does not take it whole (more than 198
// characters, a control character), a ";" cuts it, it is a comment or a
// shell command, or it holds a $ARG or $VAR reference.
bool tm_interp_script_words(std::string_view line, tm_interp_split_t split, INTEGER16* nkeyword,
                            tm_string_record_t* keyword);

// A word of a script line that carries design data: its number among the
// line's words (1 the verb) and the text it must give back.
struct tm_script_value_rec_t {
  INTEGER16 word;
  std::string_view text;
};

// Whether every program of `readers` runs `line` as one command whose words
// of `values` are their texts, byte for byte.
bool tm_interp_script_carries(std::string_view line, const std::vector<tm_interp_split_t>& readers,
                              const std::vector<tm_script_value_rec_t>& values);

// Tells that a script writer left out a property (its name and value) or a
// symbol's directory of `holder` ("instance 12"), because the script cannot
// carry it whole: one history line naming it, counted in the closing
// summary.
void tm_interp_script_property_refused(std::string_view name, std::string_view value,
                                       std::string_view holder);
void tm_interp_script_symbol_refused(std::string_view dir, std::string_view holder);

// Runs a shell command line as a co-process and each line it prints as a
// command with the top-level tables. The text (NUL-terminated, in a buffer of
// at least tm_interp_exec_max_text + 1 characters) may be rewritten in place.
void tm_interp_exec_cmd(char* loc_str_cmd);

// The same run for a program and its arguments started without a shell
// (fork and execvp, the program looked up on PATH): every argument reaches
// the program as it is, whatever characters it holds. `argv` ends with a
// null pointer. The history and the length limit see the command as one
// shell line with each word in single quotes (tm_shell_word); a line
// over tm_interp_exec_max_text characters is refused and nothing starts.
void tm_interp_exec_argv(const char* const* argv);

// ---------------------------------------------------------------------------
// "?" completion.

// One completion rule: word 1 begins with `w1`; `w2` none (any), "" (there
// is no other word) or letters word 2 begins with; `w3` none (any) or
// letters word 3 begins with. `complete` writes the completed line.
struct tm_expand_rule_t {
  const char* w1;
  const char* w2;
  void (*complete)(tm_string_record_t* line);
  const char* w3 = nullptr;
};

// Reads the words of a line that ends in "?" and applies every rule that
// holds, in order (each puts its line into the command entry and into
// `loc_str_cmd`). With none: `msg_unknown` and the line after "# cmd :  ".
// Reading stops after a first word that begins with "#"; with
// `comment_reads_no_word` that word is not read either, so that such a line
// (a comment) stays as it is and nothing is shown.
void tm_interp_expand(tm_string_record_t* loc_str_cmd, const tm_expand_rule_t* rules, int nrules,
                      const char* msg_unknown, bool comment_reads_no_word = false);

// ---------------------------------------------------------------------------
// The simulator request pipe.

constexpr const char* tm_request_fifo_name = "Kolv_To_Spice_Fifo";

// Sends one request line through the pipe `tm_request_fifo_name` in `dir`
// (the current directory when `dir` is none or empty): the text cut at 504
// characters and a newline, one write on a fresh open. The open does not
// wait for a reader and does not follow a link; anything but a FIFO is
// refused; SIGPIPE is ignored. `*fd_state` keeps the last open's result (-1
// failed, else the kept descriptor, at most one); `trace` names the caller
// in the debug log. Answers whether the request was written. An empty text
// sends nothing and leaves `*fd_state` as it is.
bool tm_request_send(const char* dir, const char* text, INTEGER32* fd_state, const char* trace);

// ---------------------------------------------------------------------------
// The start of every interactive program.

// Prints each argument as " argument : N" and its first 128 characters in
// single quotes (up to a control character). The arguments are used whole:
// one that holds a control character (a byte below 32, or 127) ends the
// process with status 1 and " !!! invalid usage  : arg <n> holds a control
// character". The directory (argument 1 after the program name) may hold
// bytes of 128 and more (a UTF-8 name); the others enter the command
// language and must be ASCII, else " !!! invalid usage  : arg <n> holds a
// character that is not ASCII" and status 1. An argument list shorter than
// one ends the process with status 1.
void tm_interp_print_args(int argc, char** argv);

// Ends the process with status 1 and the program's message unless `dir` is
// a directory the user may read and enter. `pause` adds the short waits the
// editors make after each probe.
void tm_interp_check_directory(const char* dir, bool pause);

// The first steps of main in every interactive program: no debug log nor
// journal yet, the arguments printed and checked (tm_interp_print_args),
// kept for the display's start-up when `args_to_display` (else it starts
// with the program name alone), and argument 1 required to be a readable
// directory (with the short waits).
void tm_interp_main_begin(int argc, char** argv, bool args_to_display);

// Runs the program's root function (after tm_interp_main_begin) so that
// memory that cannot be had outside a command (a command is refused
// instead, see tm_interp_program_t) ends the program in one line, "!! Error
// : <program> : out of memory while running the session on '<dir>' ??" on
// the standard error stream, its temporary files removed, with status 1
// (toolkit/base/tm_memory.h); `program` is its name ("kolv").
void tm_interp_run_root(const char* program, int argc, char** argv,
                        void (*root)(int argc, char** argv));

// How a program runs the key-binding command file of its install root.
struct tm_interp_init_key_t {
  const char* path;          // "$VELUMORA/kolv/init_key"
  const char* debug_format;  // the debug line naming it, the path as "%.*s"
  // Where the open file is kept (the program's menu file), or none.
  FILE** held;
  // The file is closed before its commands run (true), or after them
  // (false: whatever the commands left in `held` is closed then).
  bool close_first;
  void (*process)(tm_string_record_t* line, tm_string_record_t* arg, tm_string_record_t* var);
};

// Runs the key-binding file, when it opens, as the line " DO <path> " with
// empty $ARG and $VAR tables. When its commands counted an error, says so on
// standard output ("!!! init_key  file  \"<path>\" : a command failed : the
// session does not start") and answers false: the program then ends without
// its session, with a failing status. A key file that is there but cannot
// be read (a pipe, a device, a directory, no descriptor left) is never
// waited on: it counts one error and is told the same way with the reason
// ("!!! init_key  file  \"<disk path>\" : is a named pipe : the session does
// not start", and in the history); a missing one leaves the defaults.
bool tm_interp_run_init_key(const tm_interp_init_key_t& how);

// After the display's start-up (tm_init) returned `init`: when it failed,
// one more error, `line` in the debug log and the fatal path with `status`.
void tm_interp_check_init(const STATUS_T& init, STATUS_T* status,
                          const char* line = "!!!  INIT TM package impossible \n");

// The end of a run, once the display has ended (tm_terminate): the debug log
// closed and the journal flushed. A debug log that could not be written
// whole (a full disk) is told by name and counted in tm_vext.num_errors,
// before the closing summary.
void tm_interp_close_logs();
// The same check for another log a program keeps open (flushed, not
// closed): false, told ("?? \"<name>\" : the debug log could not be
// written whole") and counted, when a write to it failed.
bool tm_interp_check_log(FILE* f, const std::string& name);

// The first steps of a root function: the error, warning and end states
// cleared and the program's arguments stored.
void tm_interp_root_begin(int argc, char** argv);

// The sheet or symbol directory, argument 2, into `dir` (`st` as for
// tm_get_arg). Without one: one more error, `message` on standard output and
// the end of the process with exit status 1.
void tm_interp_root_directory(tm_string_record_t* dir, STATUS_T* st, const char* message);

// Today's date, printed as the first line of the run after the arguments.
struct tm_interp_date_t {
  INTEGER16 day, month, year, hour, minute;
};
tm_interp_date_t tm_interp_print_date();

// How a root function opens a log file of its own and answers a failure.
struct tm_interp_log_t {
  const char* root_name;    // names the caller in the messages: "kolv_root"
  const char* create_word;  // the file in the message of a failure: "debugfile_name"
  INTEGER16 create_fatal;   // the fatal status a failure ends with (0: exit status 1)
  // The line of a failure in place of the default one, the path as "%s".
  const char* message = nullptr;
};

// Opens the log `path` for writing from empty (created 0660 when missing),
// never through a symbolic link; the stream `reuse`, when there is one, is
// closed once the new one is open. A failure counts one error, prints "!!!
// ( <root_name> ) impossible to open <create_word>  : " and the path in
// double quotes (or `how.message`), then a line with the path and why it
// could not be opened ("?? \"<path>\" is a symbolic link : the debug log
// is not written through it", or the system's reason), and ends the
// process: with the fatal status `create_fatal` when set, else with exit
// status 1.
FILE* tm_interp_open_log(const std::string& path, FILE* reuse, const tm_interp_log_t& how);

// Runs the start-up command file `file` (nothing when its name is empty)
// through the program's dispatcher: the line " DO " (or `verb`), the file
// name and each of the first `nargs` entries of `args`, each followed by a
// blank, is journalled and shown as the program's lines are, but it runs as
// the words it was made of: the file name and each argument are one word
// whole, never split again at a blank or a ";".
void tm_interp_run_start_file(const tm_string_record_t* file, INTEGER16 nargs,
                              tm_string_record_t* args, tm_string_record_t* vars,
                              void (*process)(tm_string_record_t* line, tm_string_record_t* args,
                                              tm_string_record_t* vars),
                              const char* verb = " DO ");
// The words the next line given to tm_interp_process_command runs as, in
// place of the words of its text (none: its text's words); the dispatcher
// takes them once.
void tm_interp_give_words(INTEGER16 nkeyword, const tm_string_record_t* keyword);

// 1 when the journal could not be written whole (a full disk): a line
// naming it and why is printed on the standard output; 0 otherwise. The
// closing summaries count it as an error.
int tm_interp_journal_failures();

// The last lines of a run: " -- <name>  Execution complete..." and the
// counts of errors and warnings. The counts include what a design check set
// aside (tm_check_counts_begin), the errors of a journal not written whole and
// the saves that failed.
void tm_interp_print_summary(const char* name, int errors, int warnings);

// How a program opens its journal at start-up and answers a failure.
struct tm_interp_journal_t {
  char mode;              // tm_popen_file's letter for writing: 'w' or 'W'
  const char* mark;       // heads the failure message: "!!!" or "!!"
  bool flush_message;     // standard output is flushed right after the message
  bool debug_message;     // the message goes to the debug log as well
  INTEGER16 fail_code;    // the fatal status a failure ends with; 0: back to the caller
  STATUS_T* fail_status;  // where that status is set
  // The failure message after `mark`, the path as "%.*s".
  const char* message = " ( INITIALIZE ) impossible to open current_session_file  : \"%.*s\" \n";
};

// Opens the journal "current_session" in the directory `dir`
// (tm_vext.cursessname, tm_vext.cursessfile). A failure counts one error and
// prints `mark` and `message` (by default " ( INITIALIZE ) impossible to
// open current_session_file  : " and the path in double quotes), then ends with the fatal status
// when `fail_code` is set. Answers whether the journal is open.
bool tm_interp_open_journal(const tm_string_record_t* dir, const tm_interp_journal_t& how);

// ---------------------------------------------------------------------------
// A new SPICE analysis (the sheet editor's and the expand editor's Spice
// menus).

// One word for sh: in single quotes, an embedded quote closed, escaped and
// reopened.
std::string tm_shell_word(std::string_view s);
// The words of a text separated by blanks or tabs.
std::vector<std::string> tm_blank_words(std::string_view text);
// The words of the simulator setting VELUMORA_SPICE (none when unset).
std::vector<std::string> tm_spice_setting_words();
// Runs a program found on the search path with its arguments, no shell, and
// waits: its exit status, -1 when it could not run or ended by a signal.
// `why`, when given, says what became of a run that did not end with status
// 0: "was not found on the search path", "could not be started (<the
// system's reason>)", "ended with status N", "was ended by signal N
// (<name>)"; it is emptied for one that did.
int tm_run_program_wait(const std::vector<std::string>& argv, std::string* why = nullptr);

// The print command of the plots (PLOt, PLOt TRAce).
inline constexpr const char* tm_print_command = "lp_vomu";
// Hands the plot file `path` to the print command (found on the search path,
// run without a shell with the path as its one argument) and waits for it;
// the caller's temporary file is removed after it, whatever it did. True
// when it ended with status 0;
// otherwise one more error is counted and false returned with `*why` as
// tm_run_program_wait gives it: a plot is told printed only when it was.
bool tm_interp_print_plot(const std::string& path, std::string* why);
// The history line of a plot that was not printed: "# !! Error :  Plot Not
// Printed : the print command lp_vomu " and `why`.
void tm_interp_show_not_printed(const std::string& why);
// The launch once the sheet is checked, on the sheet directory `dir`:
// removes its request pipe, runs pevrank on it, requires its spice3file,
// runs kolvCreateFileCirDB on it (one quoted word) as a co-process when the
// circuit file `dir`.cir is missing, starts `simulator` (program and options,
// found on the search path, no shell) with the circuit file as its last
// argument without waiting, then runs " ! kolvSpiceAnalysisDB " with the
// top-level tables. Each refusal goes to `message`; a failed fork calls
// `fork_failed`. With `program`, that file is run instead, `simulator`
// being its argument vector from argv[0] on, and a start that fails ends
// the child with status 1. Answers whether the simulator was started.
bool tm_spice_launch(const std::string& dir, const std::vector<std::string>& simulator,
                     void (*message)(const std::string& text),
                     void (*fork_failed)(const char* text), const char* program = nullptr);
