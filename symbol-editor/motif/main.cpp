// The symbol editor brim: the process entry and the program's body.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "brim6.h"
#include "tm_motif.h"

int brim_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t dir;
  tm_interp_root_directory(&dir, status, "\n        !!! error no symbol dir_name  \n", 0);
  printf("%23csymbol editor  from  VELUMORA \n", ' ');
  const std::string log = std::string(dir.char_, static_cast<size_t>(dir.len)) + "/debug_brim";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT, 0660);
  if (fd < 0) {
    printf("?? brim_root : impossible to open debugfile_name  : \"%s\" \n", log.c_str());
    exit(0);
  }
  close(fd);
  tm_vext.debugfile = tm_vext.debugfile == nullptr ? fopen(log.c_str(), "w")
                                                   : freopen(log.c_str(), "w", tm_vext.debugfile);
  if (tm_vext.debugfile == nullptr) {
    printf("??  brim_root : impossible to open debugfile_name :'%s' (for W)\n", log.c_str());
    exit(0);
  }

  initialize();

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    tm_iext.str_cmd.len = 0;
    for (int i = 0; i < 200; ++i) tm_iext.str_cmd.char_[i] = ' ';
    tm_display_cmd(&tm_iext.str_cmd);
    bm_show("# BRIM  version OpenMotif 3.04  20avril 2014  ");
    tm_vext.file_id_context = tm_vext.file_id_edit;
    extern tm_string_record_t init_do_file;
    if (init_do_file.len > 0) {
      bm_line line(" do ");
      line.add(init_do_file).add(" ");
      if (bm_pext.nb_of_ext_arg >= 1 && bm_pext.nb_of_ext_arg <= 30)
        for (int k = 0; k < bm_pext.nb_of_ext_arg; ++k) line.word(bm_pext.ext_arg[k]);
      bm_process_command(&line.r, bm_pext.ext_arg, bm_pext.top_var);
    }
    tm_vext.all_init_done = true;
    if (!tm_iext.end_flag) XtAppMainLoop(tm_vext.app);
  }
  finalize();
  return 0;
}

int main(int argc, char** argv) {
  tm_vext.cursessfile = nullptr;
  tm_vext.debugfile = nullptr;
  tm_interp_print_args(argc, argv, true);
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  tm_interp_check_directory(argc >= 2 ? argv[1] : "", true);
  brim_root(argc, argv);
  exit(0);
}
