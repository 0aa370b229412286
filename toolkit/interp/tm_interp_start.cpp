// The first steps every interactive program's main takes: its arguments
// printed and the sheet or symbol directory checked before anything opens.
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
