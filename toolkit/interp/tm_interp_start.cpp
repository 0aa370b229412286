// The first steps every interactive program takes: its arguments printed,
// the sheet or symbol directory checked before anything opens, the journal
// opened.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tm_interp.h"

void tm_interp_print_args(int argc, char** argv, bool cut_high) {
  if (argc < 1) {
    printf(" !! Unrecoverable Error : Invalid argument number:%2d  < 1 \n", argc);
    exit(1);
  }
  for (int i = 0; i < argc; ++i) {
    printf(" argument : %2d\n", i);
    printf("   '");
    char* a = argv[i];
    for (int k = 0; k < 128 && a[k] != '\0'; ++k) {
      const unsigned char c = static_cast<unsigned char>(a[k]);
      if (c < 32 || c == 127 || (cut_high && c > 127)) {
        a[k] = '\0';
        break;
      }
      putchar(a[k]);
    }
    printf("' \n");
  }
}

void tm_interp_check_directory(const char* dir, bool pause) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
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

bool tm_interp_open_journal(const tm_string_record_t* dir, const tm_interp_journal_t& how) {
  tm_copy_line(dir, &tm_vext.cursessname);
  tm_concat_const("/current_session", &tm_vext.cursessname);
  bool ok = false;
  tm_popen_file(&tm_vext.cursessname, how.mode, false, &tm_vext.cursessfile, &ok);
  if (ok) return true;
  ++tm_vext.num_errors;
  const tm_string_record_t& name = tm_vext.cursessname;
  printf("%s ( INITIALIZE ) impossible to open current_session_file  : \"%.*s\" \n", how.mark,
         name.len, name.char_);
  if (how.flush_message) fflush(stdout);
  if (how.debug_message)
    tm_debug("%s ( INITIALIZE ) impossible to open current_session_file  : \"%.*s\" \n", how.mark,
             name.len, name.char_);
  if (how.fail_code != 0) tm_set_status(how.fail_code, how.fail_status);
  return false;
}
