// The first steps every interactive program takes: its arguments printed,
// the sheet or symbol directory checked before anything opens, the journal
// opened.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "tm_interp.h"
#include "tm_input.h"
#include "tm_memory.h"
#include "tm_output.h"

void tm_interp_print_args(int argc, char** argv) {
  if (argc < 1) {
    printf(" !! Unrecoverable Error : Invalid argument number:%2d  < 1 \n", argc);
    exit(1);
  }
  for (int i = 0; i < argc; ++i) {
    printf(" argument : %2d\n", i);
    printf("   '");
    const char* a = argv[i];
    for (int k = 0; k < 128 && a[k] != '\0'; ++k) {
      const unsigned char c = static_cast<unsigned char>(a[k]);
      if (c < 32 || c == 127) break;
      putchar(a[k]);
    }
    printf("' \n");
  }
  // An argument is used whole or refused, never cut into another name: the
  // directory, the command file and its arguments may be UTF-8 names (the
  // command language keeps bytes of 128 and more); a control character
  // would cut one into two words.
  if (const int bad = tm_arg_with_control(argc, argv); bad != 0) {
    printf(" !!! invalid usage  : arg %d holds a control character\n", bad);
    fflush(stdout);
    exit(1);
  }
}

void tm_interp_check_directory(const char* dir, bool pause) {
  // The first test asks only whether a directory stands there (a path
  // descriptor needs no right on it), so that a directory the user may not
  // read is told as such by the second one.
  int fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    printf(" !! Unrecoverable Error : the file :'%s' is not a  directory ? \n", dir);
    exit(1);
  }
  if (pause) xdelayms(1);
  close(fd);
  if (access(dir, R_OK | X_OK) != 0 || (fd = open(dir, O_RDONLY)) < 0) {
    printf(" !! Unrecoverable Error : No unix 'R' right on the directory:'%s' ? \n", dir);
    exit(1);
  }
  if (pause) xdelayms(1);
  close(fd);
}

void tm_interp_main_begin(int argc, char** argv, bool args_to_display) {
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  tm_interp_print_args(argc, argv);
  if (args_to_display) {
    tm_vext.argc_main = argc;
    tm_vext.argv_main = argv;
  }
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
}

void tm_interp_run_root(const char* program, int argc, char** argv,
                        void (*root)(int argc, char** argv)) {
  toolkit::memory::install(program);
  try {
    const toolkit::memory::Doing doing("running the session on '%.200s'", argc > 1 ? argv[1] : "");
    root(argc, argv);
  } catch (const std::bad_alloc&) {
    toolkit::memory::stop();
  }
}

bool tm_interp_open_journal(const tm_string_record_t* dir, const tm_interp_journal_t& how) {
  static const char name_in_dir[] = "/current_session";
  tm_copy_line(dir, &tm_vext.cursessname);
  // A journal path that the record would cut names another file: refused.
  const bool fits = dir->len + static_cast<INTEGER32>(sizeof name_in_dir - 1) <= tm_string_max_len;
  if (fits) tm_concat_const(name_in_dir, &tm_vext.cursessname);
  // The journal is written as the session goes, from its start, never
  // through a symbolic link.
  const tm_string_record_t& path = tm_vext.cursessname;
  tm_vext.cursessfile = nullptr;
  if (fits) {
    tm_vext.cursessfile = toolkit::output::open_fixed(
        std::string(path.char_, static_cast<size_t>(path.len)), "w", nullptr, 0660);
    if (tm_vext.cursessfile != nullptr) return true;
  } else {
    errno = ENAMETOOLONG;
    printf("?? \"%.*s\" : the journal's path would be longer than %d characters \n", path.len,
           path.char_, tm_string_max_len);
  }
  const int err = errno;
  if (err == ELOOP)
    printf("?? \"%.*s\" is a symbolic link : the journal is not written through it \n", path.len,
           path.char_);
  tm_count_add(&tm_vext.num_errors);
  const tm_string_record_t& name = tm_vext.cursessname;
  printf("%s", how.mark);
  printf(how.message, name.len, name.char_);
  // Why, when it is not said yet (no descriptor left, no such directory).
  if (err != ELOOP && fits)
    printf("?? \"%.*s\" : %s \n", path.len, path.char_, toolkit::output::why(err).c_str());
  if (how.flush_message) fflush(stdout);
  if (how.debug_message) {
    tm_debug("%s", how.mark);
    tm_debug(how.message, name.len, name.char_);
  }
  if (how.fail_code != 0) tm_set_status(how.fail_code, how.fail_status);
  return false;
}

bool tm_interp_run_init_key(const tm_interp_init_key_t& how) {
  tm_string_record_t path;
  tm_copy_const(how.path, &path);
  tm_debug(how.debug_format, path.len, path.char_);
  FILE* local = nullptr;
  FILE** file = how.held != nullptr ? how.held : &local;
  bool ok = false;
  tm_popen_file(&path, 'r', true, file, &ok);
  if (!ok || *file == nullptr) {
    *file = nullptr;
    // A missing key file leaves the default bindings; one that is there but
    // cannot be read (a pipe, a device, a directory, no descriptor left) is
    // refused with its name and why, and counted as a command of it that
    // failed: it is never waited on.
    const int err = tm_popen_error();
    if (toolkit::input::names_nothing(err)) return true;
    tm_count_add(&tm_vext.num_errors);
    std::string disk(path.char_, static_cast<size_t>(path.len));
    toolkit::platform::expand_install_root(&disk);
    const std::string why = toolkit::input::why(err);
    printf("!!! init_key  file  \"%s\" : %s : the session does not start \n", disk.c_str(),
           why.c_str());
    fflush(stdout);
    tm_interp_show_not_read("# !!! init_key  file  ", disk.c_str(), static_cast<int>(disk.size()),
                            err);
    return false;
  }
  const INTEGER16 errors_before = tm_vext.num_errors;
  if (how.close_first) {
    fclose(*file);
    *file = nullptr;
  }
  tm_string_record_t line;
  tm_copy_const(" DO ", &line);
  tm_concat_line(&path, &line);
  tm_concat_sp(&line);
  tm_array_param_t args;
  tm_array_param_t vars;
  tm_interp_empty_params(args);
  tm_interp_empty_params(vars);
  // The path is one word whole.
  tm_string_record_t words[2];
  tm_copy_const("DO", &words[0]);
  words[1] = path;
  tm_interp_give_words(2, words);
  how.process(&line, args, vars);
  tm_interp_give_words(0, nullptr);
  if (!how.close_first && *file != nullptr) {
    fclose(*file);
    *file = nullptr;
  }
  if (tm_vext.num_errors <= errors_before) return true;
  printf("!!! init_key  file  \"%.*s\" : a command failed : the session does not start \n",
         path.len, path.char_);
  fflush(stdout);
  return false;
}

void tm_interp_check_init(const STATUS_T& init, STATUS_T* status, const char* line) {
  if (init.all == tm_operation_ok) return;
  tm_count_add(&tm_vext.num_errors);
  tm_debug("%s", line);
  tm_set_status(tm_code_file_data_invalid, status);
}

namespace {

// The names of the logs tm_interp_open_log opened, for the line that tells
// one could not be written.
std::map<FILE*, std::string>& log_names() {
  static std::map<FILE*, std::string> names;
  return names;
}

void tell_lost_log(const std::string& name) {
  tm_count_add(&tm_vext.num_errors);
  printf("?? \"%s\" : the debug log could not be written whole \n", name.c_str());
  fflush(stdout);
}

}  // namespace

bool tm_interp_check_log(FILE* f, const std::string& name) {
  if (f == nullptr || (fflush(f) == 0 && ferror(f) == 0)) return true;
  tell_lost_log(name);
  return false;
}

void tm_interp_close_logs() {
  // A debug log that lost lines (a full disk) is told and counted before the
  // closing summary.
  const auto named = log_names().find(tm_vext.debugfile);
  const std::string name = named != log_names().end() ? named->second : "debug log";
  if (named != log_names().end()) log_names().erase(named);
  if (!tm_debug_close()) tell_lost_log(name);
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
}

void tm_interp_root_begin(int argc, char** argv) {
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_iext.end_flag = false;
  tm_vext.all_init_done = false;
  tm_store_arg(argc, argv);
}

void tm_interp_root_directory(tm_string_record_t* dir, STATUS_T* st, const char* message) {
  tm_get_arg(2, dir, st);
  if (dir->len > 0) return;
  tm_count_add(&tm_vext.num_errors);
  printf("%s", message);
  fflush(stdout);
  exit(1);
}

tm_interp_date_t tm_interp_print_date() {
  tm_interp_date_t d = {};
  tm_get_date(&d.day, &d.month, &d.year, &d.hour, &d.minute);
  printf("%28s date : %d-%d-%d\n\n", "", d.day, d.month, d.year);
  return d;
}

FILE* tm_interp_open_log(const std::string& path, FILE* reuse, const tm_interp_log_t& how) {
  // What the old stream still holds goes to its file before the new one is
  // opened from empty.
  if (reuse != nullptr) fflush(reuse);
  FILE* f = toolkit::output::open_fixed(path, "w", nullptr, 0660);
  if (f != nullptr) {
    if (reuse != nullptr) {
      log_names().erase(reuse);
      fclose(reuse);
    }
    log_names()[f] = path;
    return f;
  }
  const int err = errno;
  tm_count_add(&tm_vext.num_errors);
  if (how.message != nullptr)
    printf(how.message, path.c_str());
  else
    printf("!!! ( %s ) impossible to open %s  : \"%.*s\" \n", how.root_name, how.create_word,
           static_cast<int>(path.size()), path.c_str());
  if (err == ELOOP)
    printf("?? \"%s\" is a symbolic link : the debug log is not written through it \n",
           path.c_str());
  else
    printf("?? \"%s\" : %s \n", path.c_str(), toolkit::output::why(err).c_str());
  fflush(stdout);
  if (how.create_fatal != 0) tm_set_status(how.create_fatal, status);
  exit(1);
}

void tm_interp_run_start_file(const tm_string_record_t* file, INTEGER16 nargs,
                              tm_string_record_t* args, tm_string_record_t* vars,
                              void (*process)(tm_string_record_t* line, tm_string_record_t* args,
                                              tm_string_record_t* vars),
                              const char* verb) {
  if (file->len <= 0) return;
  // The words as given: DO, the file name, then the arguments (as many as a
  // command holds).
  tm_array_keyword_t words;
  INTEGER16 n = 0;
  tm_copy_const("DO", &words[n++]);
  words[n++] = *file;
  tm_string_record_t line = {};
  tm_copy_const(verb, &line);
  tm_concat_line(file, &line);
  tm_concat_sp(&line);
  for (int i = 0; i < nargs && i < tm_interp_max_params; ++i) {
    tm_concat_line(&args[i], &line);
    tm_concat_sp(&line);
    if (n < tm_interp_max_words) words[n++] = args[i];
  }
  tm_interp_give_words(n, words);
  process(&line, args, vars);
  tm_interp_give_words(0, nullptr);
}

int tm_interp_journal_failures() {
  FILE* j = tm_vext.cursessfile;
  if (j == nullptr) return 0;
  const bool flushed = fflush(j) == 0;
  if (flushed && ferror(j) == 0) return 0;
  // The reason is known only when this last write failed too.
  const std::string why = flushed ? "" : ": " + toolkit::output::why(errno) + " ";
  clearerr(j);
  const tm_string_record_t& name = tm_vext.cursessname;
  printf("?? \"%.*s\" : the journal could not be written whole %s\n", name.len, name.char_,
         why.c_str());
  return 1;
}

void tm_interp_print_summary(const char* name, int errors, int warnings) {
  errors += tm_failures_aside() + tm_interp_journal_failures() + tm_file_failed_saves();
  warnings += tm_warnings_aside();
  printf("\n -- %s  Execution complete...", name);
  printf(errors < 2 ? "%d error, " : "%d errors, ", errors);
  printf(warnings < 2 ? "%d warning --\n" : "%d warnings --\n", warnings);
}
