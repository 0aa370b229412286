// Shell co-processes whose output lines run as commands, and SYSTem.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The output loop of a started co-process: each line it prints runs as a
// command, until its output ends.
void run_output(FILE* pipe, const char* text) {
  const tm_interp_program_t* prog = tm_interp_program();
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

  for (;;) {
    tm_string_record_t line;
    bool cut = false;
    bool failed = false;
    if (!tm_interp_read_line(pipe, &line, &cut, &failed)) break;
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
}

void end_run() {
  --tm_iext.exec_ind;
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
  FILE* pipe = popen(text, "r");
  if (pipe == nullptr) {
    ++tm_vext.num_errors;
    tm_interp_show("# !!! Error :  Command not found or not executable ?? ");
    tm_interp_show_quoted("# !!!  ", text, tlen > 150 ? 150 : tlen);
    if (tlen > 196)
      printf("# !!! Error :  Invalid Command ??  len:%d '%s'\n", tlen, text);
    else
      warn_invalid(text);
    return;
  }
  run_output(pipe, text);
  pclose(pipe);
  end_run();
}

void tm_interp_sh_quote(const char* word, std::string* line) {
  line->push_back('\'');
  for (const char* c = word; *c != '\0'; ++c) {
    if (*c == '\'')
      line->append("'\\''");
    else
      line->push_back(*c);
  }
  line->push_back('\'');
}

void tm_interp_exec_argv(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
    tm_interp_show("!! Warning : Invalid command to exec ....");
    return;
  }
  std::string line;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    if (a != argv) line.push_back(' ');
    tm_interp_sh_quote(*a, &line);
  }
  const int tlen = static_cast<int>(line.size());
  if (tlen > tm_interp_exec_max_text) {
    printf("# !!! Error :  Invalid Command ??  len:%d '%.*s'\n", tlen, tm_interp_exec_max_text,
           line.c_str());
    return;
  }
  tm_debug("#  %s : START : \"%s\"\n", trace_name(), line.c_str());
  if (tm_iext.exec_ind >= tm_interp_max_exec_level) {
    ++tm_vext.num_errors;
    tm_interp_show_quoted("# !!! Error : too many level of Exec : ", line.c_str(),
                          tlen > 150 ? 150 : tlen);
    return;
  }
  std::vector<char*> args;
  for (const char* const* a = argv; *a != nullptr; ++a) args.push_back(const_cast<char*>(*a));
  args.push_back(nullptr);

  xdelayms(100);
  sync_display();
  fflush(stdout);
  fflush(stderr);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  int fds[2] = {-1, -1};
  pid_t pid = -1;
  if (pipe2(fds, O_CLOEXEC) == 0) {
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
  }
  FILE* out = pid > 0 ? fdopen(fds[0], "r") : nullptr;
  if (out == nullptr) {
    if (fds[0] >= 0) close(fds[0]);
    if (pid > 0)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    ++tm_vext.num_errors;
    tm_interp_show("# !!! Error :  Command not found or not executable ?? ");
    tm_interp_show_quoted("# !!!  ", line.c_str(), tlen > 150 ? 150 : tlen);
    warn_invalid(line.c_str());
    return;
  }
  run_output(out, line.c_str());
  fclose(out);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  end_run();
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
