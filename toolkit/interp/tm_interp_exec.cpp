// Shell co-processes whose output lines run as commands, and SYSTem.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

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
};

bool start_shell(const char* text, shell_pipe* sp) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    if (fds[1] != STDOUT_FILENO) dup2(fds[1], STDOUT_FILENO);
    execl("/bin/sh", "sh", "-c", text, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  sp->out = fdopen(fds[0], "r");
  if (sp->out == nullptr) {
    close(fds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  // Unbuffered, so that waiting on the descriptor sees every byte not read.
  setvbuf(sp->out, nullptr, _IONBF, 0);
  sp->pid = pid;
  return true;
}

// Closes the output and waits for the shell; an abandoned one is ended
// first (what it started lives on in the program's process group).
void end_shell(shell_pipe* sp, bool abandon) {
  if (abandon) kill(sp->pid, SIGTERM);
  fclose(sp->out);
  while (waitpid(sp->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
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

}  // namespace

void tm_interp_exec_cmd(char* loc_str_cmd) {
  const tm_interp_program_t* prog = tm_interp_program();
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
  tm_debug("#  %s : START : \"%s\"\n", trace_name(), loc_str_cmd);

  // Leading blanks, then the install root in place of "$VELUMORA".
  char text[tm_interp_exec_max_text + 2];
  const char* s = loc_str_cmd;
  while (*s == ' ') ++s;
  if (strncmp(s, "$VELUMORA", 9) == 0) {
    tm_string_record_t root;
    tm_get_velumora(&root);
    snprintf(text, sizeof text, "%.*s%s", root.len, root.char_, s + 9);
  } else {
    snprintf(text, sizeof text, "%s", s);
  }
  text[tm_interp_exec_max_used] = '\0';
  memcpy(loc_str_cmd, text, strlen(text) + 1);
  const int tlen = static_cast<int>(strlen(text));

  // Co-processes nest as deep as command files, no deeper.
  if (tm_iext.exec_ind >= tm_interp_max_exec_level) {
    ++tm_vext.num_errors;
    tm_interp_show_quoted("# !!! Error : too many level of Exec : ", text, tlen > 150 ? 150 : tlen);
    return;
  }

  xdelayms(100);
  sync_display();
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  shell_pipe sp;
  if (!start_shell(text, &sp)) {
    ++tm_vext.num_errors;
    tm_interp_show("# !!! Error :  Command not found or not executable ?? ");
    tm_interp_show_quoted("# !!!  ", text, tlen > 150 ? 150 : tlen);
    if (tlen > 196)
      printf("# !!! Error :  Invalid Command ??  len:%d '%s'\n", tlen, text);
    else
      warn_invalid(text);
    return;
  }
  ++tm_iext.exec_ind;
  // Tables of this run, when the program gives each run its own.
  tm_array_param_t run_arg;
  tm_array_param_t run_var;
  tm_interp_empty_params(run_arg);
  tm_interp_empty_params(run_var);
  const bool own = prog != nullptr && prog->exec_own_tables;
  xdelayms(150);
  sync_display();
  {
    char head[200];
    snprintf(head, sizeof head, "# %.192s ", text);
    tm_interp_show(head);
  }

  bool abandoned = false;
  for (;;) {
    tm_string_record_t line;
    bool cut = false;
    bool failed = false;
    if (!output_ready(sp, prog)) {
      abandoned = true;
      break;
    }
    if (!tm_interp_read_line(sp.out, &line, &cut, &failed)) break;
    if (line.len == 0 && !cut && prog != nullptr && prog->exec_empty_line_ends) break;
    trim(&line);
    if (cut) {
      tm_debug("#  %s :  line cut at 198 characters : \"%.*s\"\n", trace_name(), line.len,
               line.char_);
      tm_interp_show("# !! Warning : co-process line longer than 198 characters, cut ");
    }
    if (line.len > 0) {
      sync_display();
      if (interrupted()) continue;
      tm_debug("#  %s :  New Cmd : \"%.*s\"  D \n", trace_name(), line.len, line.char_);
      if (tm_const_iden_string("PAUSE", &line)) {
        sync_display();
      } else if (!tm_const_equal_string("CONTIN", &line)) {
        if (prog != nullptr && prog->before_exec_line != nullptr) prog->before_exec_line();
        tm_string_record_t* arg = own ? run_arg : prog != nullptr ? prog->top_arg : nullptr;
        tm_string_record_t* var = own ? run_var : prog != nullptr ? prog->top_var : nullptr;
        if (arg != nullptr && var != nullptr) tm_interp_process_command(&line, arg, var);
      }
    }
    if (failed) break;
    if (line.len > 0) xdelayms(150);
  }
  end_shell(&sp, abandoned);
  --tm_iext.exec_ind;
  tm_interp_show("# End of Exec ");
  sync_display();
  xdelayms(50);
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
  tm_system(&cmd);
}
