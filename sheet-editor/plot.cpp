// PLOt: the EDIT sheet as a plot file in PCL 5 with HP-GL/2, printed at once
// through the print command or left in a file that the user names. A print
// command that is missing, fails or is killed is told and counted.
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "outputs.h"
#include "tm_output.h"

namespace {

void failure(INTEGER16 n, const tm_string_record_t* kw, const std::string& path) {
  tm_interp_echo("# PLOt ", n, kw, 1);
  kolv::show("# !! Error :  Plot Not Possible in \"%s\" ", path.c_str());
}

// A temporary plot file that could not be made, or whose path the file opener
// would not take: counted as an error, as the writer counts a plot file it
// cannot open, and told.
void temp_failure(INTEGER16 n, const tm_string_record_t* kw, const std::string& path,
                  const char* why) {
  tm_count_add(&tm_vext.num_errors);
  tm_debug("!!! ( kv_plot_cmd ) temporary plot file %s : \"%s\" \n", why, path.c_str());
  failure(n, kw, path);
}

}  // namespace

void kv_plot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n < 1 || n > 3) {
    tm_interp_echo("# PLOt ", n, keyword, 1);
    tm_interp_show("# !! Usage : PLOt [Rotate / Norotate]  [file_name] ");
    tm_interp_show(nb_par_invalid);
    return;
  }
  bool rotate = true;
  if (n >= 2) {
    const tm_string_record_t& w = keyword[1];
    std::string three;
    for (int i = 0; i < 3 && i < w.len; ++i) three += tm_upper_case(w.char_[i]);
    if (three == "ROT") {
      rotate = true;
    } else if (three == "NOR") {
      rotate = false;
    } else {
      tm_interp_echo("# PLOt ", n, keyword, 1);
      tm_interp_show("# !! Error : 2nd parameter invalid (ROTate or NORotate) ? ");
      return;
    }
  }
  const bool to_printer = n < 3;
  // The plot file handed to the print command: a fresh, unique file under
  // $TMPDIR (default /tmp), removed once printed, when the command fails,
  // and however the program ends.
  std::optional<toolkit::output::TempFile> temp;
  std::string path;
  if (to_printer) {
    temp.emplace("kolvplottemp.");
    path = temp->path();
    if (path.empty()) {
      temp_failure(n, keyword, "kolvplottemp", "not made");
      return;
    }
    // A temporary directory so long that the opener would not take the path:
    // refused whole, never cut into a string record.
    if (path.size() > static_cast<size_t>(tm_max_path_len)) {
      temp_failure(n, keyword, path, "path too long");
      return;
    }
  } else {
    path.assign(keyword[2].char_, static_cast<size_t>(keyword[2].len));
  }
  // The path is used whole: a path the opener cannot take is refused there.
  tm_string_record_t plot_path;
  tm_copy_string(path.c_str(), static_cast<INTEGER32>(path.size()), &plot_path);
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  bool scaling_done = false;
  bool plot_ok = true;
  kv_plotfile_all_frame(f, plot_path, rotate, &scaling_done, &plot_ok);
  if (plot_ok) kv_plotfile_all_inst(f, plot_path, rotate, &scaling_done, &plot_ok);
  if (plot_ok) kv_plotfile_all_net(f, plot_path, rotate, &scaling_done, &plot_ok);
  // A sheet without any live object still gives a plot: its empty page.
  if (plot_ok && !scaling_done) tm_plotfile_open(plot_path, f, rotate, &scaling_done, &plot_ok);
  if (!plot_ok || !tm_plotfile_end()) {
    failure(n, keyword, path);
    return;
  }
  // Printed only when the print command says so: one that is missing,
  // fails or is killed is told and counted.
  std::string why;
  if (to_printer && !tm_interp_print_plot(path, &why)) {
    tm_interp_echo("# PLOt ", n, keyword, 1);
    tm_interp_show_not_printed(why);
    return;
  }
  tm_interp_echo(" PLOt ", n, keyword, 1);
}
