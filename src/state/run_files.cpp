// The run's file names and command line (see run_files.h).
#include "state/run_files.h"

#include <utility>

#include "core/state_reset.h"

namespace wep {

namespace file_set {
RunFileNames names;
bool is_hdf5_file_overwrite = false;
bool is_qw_sed_write = false;
int32_t if98 = 0;
int32_t nr_sed_head_xs_next_profile = 0;
}  // namespace file_set

namespace {
std::vector<std::string> command_line;
}  // namespace

void set_command_line(std::vector<std::string> args) { command_line = std::move(args); }
const std::vector<std::string>& run_command_line() { return command_line; }

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(command_line, file_set::names, file_set::is_hdf5_file_overwrite, file_set::is_qw_sed_write,
                 file_set::if98, file_set::nr_sed_head_xs_next_profile);
}  // namespace wep
