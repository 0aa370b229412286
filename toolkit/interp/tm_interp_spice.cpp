// The steps of a new SPICE analysis that the sheet editor and the expand
// editor share once the sheet is checked: the request pipe removed, the
// netlister run, the circuit file made when missing, the simulator started
// on it and the analysis dialog run as a co-process; the outside programs
// run and waited for (the netlister, the print command of the plots).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tm_interp.h"

namespace {

bool readable(const std::string& p) {
  return access(p.c_str(), R_OK) == 0;
}

std::vector<char*> c_argv(const std::vector<std::string>& words) {
  std::vector<char*> a;
  a.reserve(words.size() + 1);
  for (const std::string& w : words) a.push_back(const_cast<char*>(w.c_str()));
  a.push_back(nullptr);
  return a;
}

void flush_all() {
  fflush(stdout);
  fflush(stderr);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
}

}  // namespace

std::string tm_shell_word(std::string_view s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> tm_blank_words(std::string_view text) {
  std::vector<std::string> words;
  for (size_t k = 0; k < text.size();) {
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    size_t e = k;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    if (e > k) words.emplace_back(text.substr(k, e - k));
    k = e;
  }
  return words;
}

std::vector<std::string> tm_spice_setting_words() {
  const char* s = getenv("VELUMORA_SPICE");
  return tm_blank_words(s != nullptr ? s : "");
}

int tm_run_program_wait(const std::vector<std::string>& argv, std::string* why) {
  std::string reason;
  auto answer = [&](int code) {
    if (why != nullptr) *why = code == 0 ? std::string() : reason;
    return code;
  };
  if (argv.empty()) {
    reason = "was not named";
    return answer(-1);
  }
  flush_all();
  // The child tells through this pipe why the program could not be started;
  // the pipe closes without a word when it was.
  int told[2];
  if (pipe2(told, O_CLOEXEC) != 0) {
    reason = std::string("could not be started (") + strerror(errno) + ")";
    return answer(-1);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    reason = std::string("could not be started (") + strerror(errno) + ")";
    close(told[0]);
    close(told[1]);
    return answer(-1);
  }
  if (pid == 0) {
    close(told[0]);
    std::vector<char*> a = c_argv(argv);
    execvp(a[0], a.data());
    const int err = errno;
    if (write(told[1], &err, sizeof err) < 0) _exit(127);
    _exit(127);
  }
  close(told[1]);
  int exec_err = 0;
  ssize_t got;
  while ((got = read(told[0], &exec_err, sizeof exec_err)) < 0 && errno == EINTR) {
  }
  close(told[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) {
      reason = std::string("could not be waited for (") + strerror(errno) + ")";
      return answer(-1);
    }
  }
  if (got == static_cast<ssize_t>(sizeof exec_err)) {
    reason = exec_err == ENOENT ? "was not found on the search path"
                                : std::string("could not be started (") + strerror(exec_err) + ")";
    return answer(-1);
  }
  if (WIFEXITED(st)) {
    reason = "ended with status " + std::to_string(WEXITSTATUS(st));
    return answer(WEXITSTATUS(st));
  }
  const int sig = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  reason = "was ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  return answer(-1);
}

bool tm_interp_print_plot(const std::string& path, std::string* why) {
  std::string reason;
  const int code = tm_run_program_wait({tm_print_command, path}, &reason);
  if (why != nullptr) *why = reason;
  if (code == 0) return true;
  tm_count_add(&tm_vext.num_errors);
  tm_debug("!!! print command %s : \"%s\" not printed : %s \n", tm_print_command, path.c_str(),
           reason.c_str());
  return false;
}

void tm_interp_show_not_printed(const std::string& why) {
  const std::string line = std::string("# !! Error :  Plot Not Printed : the print command ") +
                           tm_print_command + " " + why + " ";
  tm_display_text(line.data(), static_cast<INTEGER32>(line.size()));
}

bool tm_spice_launch(const std::string& dir, const std::vector<std::string>& simulator,
                     void (*message)(const std::string& text),
                     void (*fork_failed)(const char* text), const char* program) {
  auto show = [&](const std::string& text) {
    if (message != nullptr) message(text);
  };
  const std::string fifo = dir + "/" + tm_request_fifo_name;
  if (unlink(fifo.c_str()) != 0 && errno != ENOENT) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!! Delete Error :( Doing_New_Spice_Analysis_cb )  path='%s'\n", fifo.c_str());
    printf("!! Delete Error :( Doing_New_Spice_Analysis_cb )  path='%s'\n", fifo.c_str());
    show("!! Delete Error :  path='" + fifo + "'\n");
    return false;
  }
  if (tm_run_program_wait({"pevrank", dir}) != 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!! pevrank Error :( Doing_New_Spice_Analysis_cb )  dirname='%s'\n", dir.c_str());
    printf("!! pevrank Error :( Doing_New_Spice_Analysis_cb )  dirname='%s'\n", dir.c_str());
    show("!! pevrank Error :  dirname='" + dir + "'\n");
    return false;
  }
  const std::string netlist = dir + "/spice3file";
  if (!readable(netlist)) {
    show(" !! pevrank Error ... '" + netlist + "' Invalid for Spice ???  \n\n");
    return false;
  }
  // The circuit file lies beside the directory. The creation script gets
  // the directory as one quoted word, whatever characters it holds.
  const std::string cir = dir + ".cir";
  if (!readable(cir)) {
    const std::string line = "kolvCreateFileCirDB " + tm_shell_word(dir);
    if (line.size() <= static_cast<size_t>(tm_interp_exec_max_used)) {
      char text[tm_interp_exec_max_text + 1] = {};
      memcpy(text, line.data(), line.size());
      tm_interp_exec_cmd(text);
    } else {
      tm_debug(" Doing_New_Spice_Analysis_cb : directory too long for kolvCreateFileCirDB \n");
    }
    if (!readable(cir)) {
      show(" !! Error ... '" + cir + "' Invalid for Spice ???  \n\n");
      return false;
    }
  }
  if (access("/bin/bash", R_OK | X_OK) != 0 && access("/bin/sh", R_OK | X_OK) != 0) {
    show(" !! System Error ... '/bin/bash' and /bin/sh  not available for Spice ???  \n\n");
    return false;
  }
  // The simulator: its program found on the search path, each option a word
  // of its own, the circuit file the last argument; no shell in between.
  std::vector<std::string> argv = simulator;
  if (argv.empty()) argv.push_back("spice");
  argv.push_back(cir);
  std::string shown;
  for (const std::string& w : argv) shown += " " + w;
  tm_debug(" Doing_New_Spice_Analysis_cb : simulator :%s \n", shown.c_str());
  flush_all();
  const pid_t pid = fork();
  if (pid < 0) {
    tm_debug(" Doing_New_Spice_Analysis_cb : fork : %d\n", static_cast<int>(pid));
    flush_all();
    if (fork_failed != nullptr) fork_failed("fork");
    return false;
  }
  if (pid == 0) {
    std::vector<char*> a = c_argv(argv);
    if (program != nullptr) {
      execv(program, a.data());
      _exit(1);
    }
    execvp(a[0], a.data());
    // The child never goes on as a second editor.
    fprintf(stderr, " !! Error : the simulator '%s' could not be started \n", a[0]);
    _exit(127);
  }
  tm_debug(" Doing_New_Spice_Analysis_cb : simulator started : %d\n", static_cast<int>(pid));
  tm_string_record_t line;
  tm_copy_const(" ! kolvSpiceAnalysisDB ", &line);
  const tm_interp_program_t* prog = tm_interp_program();
  tm_interp_process_command(&line, prog != nullptr ? prog->top_arg : nullptr,
                            prog != nullptr ? prog->top_var : nullptr);
  return true;
}
