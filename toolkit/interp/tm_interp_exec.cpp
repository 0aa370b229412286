// Shell co-processes whose output lines run as commands, and SYSTem.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tm_interp.h"

namespace {

void sync_display() {
  const tm_interp_program_t* p = tm_interp_program();
  if (p != nullptr && p->sync != nullptr) p->sync();
}

bool interrupted() {
  const tm_interp_program_t* p = tm_interp_program();
  return p != nullptr && p->interrupt_pending != nullptr && p->interrupt_pending();
}

const char* trace_name() {
  const tm_interp_program_t* p = tm_interp_program();
  return p != nullptr ? p->exec_trace_name : "exec_cmd";
}

void warn_invalid(const char* text) {
  tm_interp_show("!! Warning : Invalid command to exec ....");
  tm_interp_show(text);
}

void trim(tm_string_record_t* line) {
  int b = 0;
  while (b < line->len && line->char_[b] == ' ') ++b;
  int e = line->len;
  while (e > b + 1 && line->char_[e - 1] == ' ') --e;
  memmove(line->char_, line->char_ + b, static_cast<size_t>(e - b));
  line->len = e - b;
  if (line->len == 1 && line->char_[0] == ' ') line->len = 0;
  line->char_[line->len] = '\0';
}

// A shell command whose standard output is read, as popen runs it, with
// the shell's process id kept so that a co-process can be ended.
struct shell_pipe {
  FILE* out = nullptr;
  pid_t pid = -1;
  bool own_group = false;
};

// Starts argv (a program found on PATH) with its standard output on a pipe.
bool start_argv(char* const* argv, shell_pipe* sp) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  const tm_interp_program_t* prog = tm_interp_program();
  const bool own_group = prog != nullptr && prog->exec_interrupt_ends;
  if (pid == 0) {
    // A co-process that Ctrl+A may abandon is a group of its own, so that
    // everything it started can be ended with it.
    if (own_group) setpgid(0, 0);
    if (fds[1] != STDOUT_FILENO) dup2(fds[1], STDOUT_FILENO);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);
  sp->out = fdopen(fds[0], "r");
  if (sp->out == nullptr) {
    close(fds[0]);
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  // Unbuffered, so that waiting on the descriptor sees every byte not read.
  setvbuf(sp->out, nullptr, _IONBF, 0);
  if (own_group) setpgid(pid, pid);
  sp->pid = pid;
  sp->own_group = own_group;
  return true;
}

bool start_shell(const char* text, shell_pipe* sp) {
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* const argv[] = {sh, dash_c, const_cast<char*>(text), nullptr};
  return start_argv(argv, sp);
}

// Closes the output and waits for the shell; an abandoned one is ended
// first (what it started lives on in the program's process group). Answers
// the shell's wait status (-1 when it could not be had).
int end_shell(shell_pipe* sp, bool abandon) {
  if (abandon) kill(sp->own_group ? -sp->pid : sp->pid, SIGTERM);
  fclose(sp->out);
  int wstatus = -1;
  while (waitpid(sp->pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return wstatus;
}

// The refusal of a command that cannot be started: one more error and its
// lines.
void refuse_start(const char* text, int tlen) {
  tm_count_add(&tm_vext.num_errors);
  tm_interp_show("# !!! Error :  Command not found or not executable ?? ");
  tm_interp_show_quoted("# !!!  ", text, tlen > 150 ? 150 : tlen);
  if (tlen > 196)
    printf("# !!! Error :  Invalid Command ??  len:%d '%s'\n", tlen, text);
  else
    warn_invalid(text);
}

// The co-process's output holds something to read now (or has ended).
bool output_waiting(const shell_pipe& sp) {
  pollfd p = {fileno(sp.out), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Waits until the co-process's output can be read (or has ended); false
// when the program's hook ended the wait.
bool output_ready(const shell_pipe& sp, const tm_interp_program_t* prog) {
  if (prog == nullptr || prog->exec_wait == nullptr) return true;
  for (;;) {
    pollfd p = {fileno(sp.out), POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r > 0 || (r < 0 && errno != EINTR)) return true;
    if (prog->exec_wait()) return false;
  }
}

// The output loop of a started co-process: each line it prints runs as a
// command, until its output ends or the program's hook abandons it; then
// the co-process is waited for.
void run_output(shell_pipe* sp, const char* text) {
  const tm_interp_program_t* prog = tm_interp_program();
  ++tm_iext.exec_ind;
  // A command refused on the way (for want of memory) ends the run here,
  // the co-process abandoned and its level given back.
  struct unwind_guard {
    shell_pipe* sp;
    bool armed = true;
    ~unwind_guard() {
      if (!armed) return;
      end_shell(sp, true);
      --tm_iext.exec_ind;
    }
  } unwind{sp};
  // The output's lines run one after another: their pages are drawn once,
  // when the program next waits (the co-process's end, a PAUSE line, a
  // co-process that prints nothing for now).
  const tm_interp_lines_scope lines;
  // Tables of this run, when the program gives each run its own.
  tm_array_param_t run_arg;
  tm_array_param_t run_var;
  tm_interp_empty_params(run_arg);
  tm_interp_empty_params(run_var);
  const bool own = prog != nullptr && prog->exec_own_tables;
  const bool pause_lines = prog == nullptr || prog->exec_pause_lines;
  xdelayms(150);
  sync_display();
  // The run's head line; where a shell that found no such command is
  // refused, it waits for the first line printed (nothing is shown before).
  bool head_shown = false;
  const auto show_head = [&] {
    if (head_shown) return;
    head_shown = true;
    char head[200];
    snprintf(head, sizeof head, "# %.192s ", text);
    tm_interp_show(head);
  };
  const bool may_be_missing = prog != nullptr && prog->exec_not_found_refused;
  if (!may_be_missing) show_head();

  bool abandoned = false;
  const bool pieces = prog != nullptr && prog->exec_long_line_pieces;
  // Runs one line (or piece) of the output; false when the reading ends.
  const auto run_line = [&](tm_string_record_t& line, bool cut, int control) {
    if (line.len == 0 && !cut && control == 0 && prog != nullptr && prog->exec_empty_line_ends)
      return false;
    // A refused line is quoted without its outer blanks.
    if (prog == nullptr || !prog->exec_keeps_blanks || cut || control != 0) trim(&line);
    // A line longer than a command record is not run cut (where the program
    // does not run such lines in pieces): its words would name something
    // else than the ones printed. A line holding a control character is not
    // run either: the character would cut a name into two words.
    if (control != 0) {
      tm_interp_refuse_control("co-process", &line, control);
      line.len = 0;
    } else if (cut) {
      tm_debug("#  %s :  line longer than 198 characters : \"%.*s\"\n", trace_name(), line.len,
               line.char_);
      tm_count_add(&tm_vext.num_errors);
      tm_interp_show("# !! Error : co-process line longer than 198 characters, not run ");
      tm_interp_show_quoted("# !! ", line.char_, line.len);
      line.len = 0;
    }
    if (line.len > 0) {
      sync_display();
      if (interrupted()) {
        if (prog != nullptr && prog->exec_interrupt_ends) {
          abandoned = true;
          return false;
        }
        return true;
      }
      const char* mark = prog != nullptr && prog->exec_line_trace_end != nullptr
                             ? prog->exec_line_trace_end
                             : "  D ";
      tm_debug("#  %s :  New Cmd : \"%.*s\"%s\n", trace_name(), line.len, line.char_, mark);
      if (pause_lines && tm_const_iden_string("PAUSE", &line)) {
        // The pause shows the pages as they stand.
        tm_interp_draw_owed();
        if (prog != nullptr && prog->exec_pause != nullptr)
          prog->exec_pause();
        else
          sync_display();
      } else if (!pause_lines || !tm_const_equal_string("CONTIN", &line)) {
        if (prog != nullptr && prog->before_exec_line != nullptr) prog->before_exec_line();
        tm_string_record_t* arg = own ? run_arg : prog != nullptr ? prog->top_arg : nullptr;
        tm_string_record_t* var = own ? run_var : prog != nullptr ? prog->top_var : nullptr;
        if (arg != nullptr && var != nullptr) tm_interp_process_command(&line, arg, var);
      }
    }
    if (line.len > 0) {
      tm_interp_flush();
      xdelayms(150);
    }
    return true;
  };
  for (;;) {
    // A co-process that has printed nothing more for now may wait for the
    // user (a dialog script): the pages are drawn before the program waits
    // for it, and what the run has shown so far reaches the screen.
    if (!output_waiting(*sp)) tm_interp_draw_owed();
    tm_interp_flush();
    tm_string_record_t line;
    bool cut = false;
    bool failed = false;
    int control = 0;
    // After BYE or QUIT (where the program asks for it) nothing more of the
    // co-process runs; it is not waited for.
    if (tm_interp_ended() || !output_ready(*sp, prog)) {
      abandoned = true;
      break;
    }
    if (pieces) {
      // A line longer than a command record runs in pieces of at most 198
      // characters, each ending between two words, so that no name is cut
      // in two; a word longer than a record refuses the rest of the line.
      std::string whole;
      if (!tm_interp_read_whole_line(sp->out, &whole, &failed, &control)) break;
      show_head();
      std::string_view rest = whole;
      bool go_on = true;
      do {
        size_t n = control != 0 ? rest.size() : tm_interp_piece_length(rest);
        // A command longer than a record is refused, named, and the rest
        // of the line goes on after it.
        const bool too_long = n == 0 && !rest.empty();
        if (too_long) {
          const size_t semicolon = rest.find(';');
          n = semicolon == std::string_view::npos ? rest.size() : semicolon + 1;
        }
        const size_t kept = std::min<size_t>(n, 198);
        memcpy(line.char_, rest.data(), kept);
        line.len = static_cast<INTEGER32>(kept);
        line.char_[kept] = '\0';
        go_on = run_line(line, too_long, control);
        rest.remove_prefix(n);
      } while (go_on && !rest.empty() && !tm_interp_ended());
      if (!go_on) break;
    } else {
      if (!tm_interp_read_line(sp->out, &line, &cut, &failed, &control)) break;
      show_head();
      if (!run_line(line, cut, control)) break;
    }
    if (failed) break;
  }
  unwind.armed = false;
  const int wstatus = end_shell(sp, abandoned);
  --tm_iext.exec_ind;
  if (!head_shown && !abandoned && wstatus != -1 && WIFEXITED(wstatus) &&
      WEXITSTATUS(wstatus) == 127) {
    refuse_start(text, static_cast<int>(strlen(text)));
    return;
  }
  show_head();
  tm_interp_show("# End of Exec ");
  sync_display();
  xdelayms(50);
}

}  // namespace

void tm_interp_exec_cmd(char* loc_str_cmd) {
  const size_t len0 = strnlen(loc_str_cmd, tm_interp_exec_max_text + 1);
  if (len0 == 0) {
    tm_interp_show("!! Warning : Invalid command to exec ....");
    return;
  }
  if (len0 > static_cast<size_t>(tm_interp_exec_max_text)) {
    printf("# !!! Error :  Invalid Command ??  len:%d '%.*s'\n", static_cast<int>(len0),
           tm_interp_exec_max_text, loc_str_cmd);
    return;
  }
  tm_debug("#  %s : START : \"%s\" \n", trace_name(), loc_str_cmd);

  // Leading blanks, then the install root in place of "$VELUMORA".
  char text[tm_interp_exec_max_text + 2];
  const char* s = loc_str_cmd;
  while (*s == ' ') ++s;
  if (strncmp(s, "$VELUMORA", 9) == 0 && !toolkit::platform::install_root_whole()) {
    // Cut to the 99 characters taken, the root would name another
    // directory, and the command another program.
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show("# !!! Error : install root $VELUMORA longer than 99 characters, not run ");
    const int slen = static_cast<int>(strlen(s));
    tm_interp_show_quoted("# !!!  ", s, slen > 150 ? 150 : slen);
    return;
  }
  if (strncmp(s, "$VELUMORA", 9) == 0) {
    tm_string_record_t root;
    tm_get_velumora(&root);
    // The install root is a directory the user did not type: the shell must
    // take it as one word, whatever blanks or quotes it holds.
    const std::string_view dir(root.char_, static_cast<size_t>(root.len > 0 ? root.len : 0));
    const bool plain = dir.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "0123456789/._+-,:@%=") == std::string_view::npos;
    const std::string word = plain ? std::string(dir) : tm_shell_word(dir);
    snprintf(text, sizeof text, "%s%s", word.c_str(), s + 9);
  } else {
    snprintf(text, sizeof text, "%s", s);
  }
  text[tm_interp_exec_max_used] = '\0';
  memcpy(loc_str_cmd, text, strlen(text) + 1);
  const int tlen = static_cast<int>(strlen(text));

  // Co-processes nest as deep as command files, no deeper.
  if (tm_iext.exec_ind >= tm_interp_max_exec_level) {
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show_quoted("# !!! Error : too many level of Exec : ", text, tlen > 150 ? 150 : tlen);
    return;
  }

  // An outside command may look at the window: it finds the pages drawn.
  tm_interp_draw_owed();
  xdelayms(100);
  sync_display();
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  shell_pipe sp;
  if (!start_shell(text, &sp)) {
    refuse_start(text, tlen);
    return;
  }
  run_output(&sp, text);
}

void tm_interp_exec_argv(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
    tm_interp_show("!! Warning : Invalid command to exec ....");
    return;
  }
  std::string line;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    if (a != argv) line.push_back(' ');
    line += tm_shell_word(*a);
  }
  const int tlen = static_cast<int>(line.size());
  if (tlen > tm_interp_exec_max_text) {
    printf("# !!! Error :  Invalid Command ??  len:%d '%.*s'\n", tlen, tm_interp_exec_max_text,
           line.c_str());
    return;
  }
  tm_debug("#  %s : START : \"%s\" \n", trace_name(), line.c_str());
  if (tm_iext.exec_ind >= tm_interp_max_exec_level) {
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show_quoted("# !!! Error : too many level of Exec : ", line.c_str(),
                          tlen > 150 ? 150 : tlen);
    return;
  }
  std::vector<char*> args;
  for (const char* const* a = argv; *a != nullptr; ++a) args.push_back(const_cast<char*>(*a));
  args.push_back(nullptr);

  tm_interp_draw_owed();
  xdelayms(100);
  sync_display();
  fflush(stdout);
  fflush(stderr);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  shell_pipe sp;
  if (!start_argv(args.data(), &sp)) {
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show("# !!! Error :  Command not found or not executable ?? ");
    tm_interp_show_quoted("# !!!  ", line.c_str(), tlen > 150 ? 150 : tlen);
    warn_invalid(line.c_str());
    return;
  }
  run_output(&sp, line.c_str());
}

void tm_interp_system_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2) {
    tm_interp_echo("# SYSTem ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // The toolkit runs at most 198 characters: a longer line is refused here,
  // never reported as run.
  if (keyword[1].len > 198) {
    tm_interp_echo("# SYSTem ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Error : command line too long ? ");
    return;
  }
  tm_interp_echo(" SYSTem ", *nkeyword, keyword, 1);
  tm_string_record_t cmd = keyword[1];
  // The command may look at the window, or the user at the pages while it
  // runs: they are drawn first.
  tm_interp_draw_owed();
  tm_interp_flush();
  tm_system(&cmd);
}
