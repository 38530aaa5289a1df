// The run's file set, named from the command line.
//
//   set_command_line(args)         keeps the program's arguments (without the program name)
//   run_command_line()             the arguments kept
//   run_file_names(arg1, arg2)     every name of the run derived from the two arguments
//   openfiles(name, is_switch, calls)   opens the file set on its fixed units, writes the
//                                  heading of the text output file, reads the model sizes
//                                  (calls.read_sizes) and has the HDF5 result file opened
//                                  (calls.open_result_file); name and is_switch are not used
//                                  (the set is built from the command line alone). Before the
//                                  first file is opened for writing it makes sure that the
//                                  input files can be read, the initial-conditions file can be
//                                  replaced and the HDF5 files can serve the run
//                                  (calls.check_result_file), so that a start that fails
//                                  leaves the files of an earlier run as they were; each
//                                  failure names the file and the system's reason. In an
//                                  unsteady sediment run it hands the sediment files it opens
//                                  to the sediment model (units and names in mod_sed).
//                                  A start that fails later (while the input is read and the
//                                  job set up) finds the outputs staged (below)
//   file_set_commit_outputs()      once the run has started: the outputs of the set that an
//                                  earlier run's files of the same names would lose at the
//                                  start (initial conditions, sediment header and exchange
//                                  files), written until now under their name + ".part",
//                                  take their own names
//   file_set_discard_outputs()     a run that stops before that: those outputs are closed and
//                                  removed, the earlier run's files stay as they were
//   console_unit_numbers(a, b)     sets both console unit slots to 0
//   file_open_reason(path, flags)  why a file cannot be opened for reading (or writing)
//
// Argument 1 is the path of the binary table file: a stem, a period, a letter and
// the two-digit plan number. Argument 2 is the extension of the unsteady-flow run
// file: a letter and the two-digit run number; a single character switches to the
// form in which the HDF5 result file is created anew and the project's own HDF5
// file is the plan input. Every other name is the stem (argument 1 up to and
// including its last period) followed by a suffix. The directory is argument 1 up
// to and including its last '\' or '/'.
//
// Units: 16 text output, 22 table file, 39 unsteady-flow run file, 8 initial
// conditions (64-byte records), 51 geometry/plan run file, 9 log file; in unsteady
// sediment runs 98, 99, 92, 94, 70 and 71.
//
// Writes: cio (unit slots and base name), job_c (units and run switches),
// mod_data::pathname_dir, pathname_prj, name_prj, fname_bin_op, is_vs,
// mod_qvx::qvx_filename, mod_misc::qw_write_filename, file_set::names for the
// names whose owners are not built yet, and in an unsteady sediment run
// mod_sed::is_qw_sed_write, if70, sed_qw_write_filename, if98, nr_sed_head_xs_next_profile.
#pragma once

#include <functional>

#include <string>
#include <string_view>
#include <vector>

#include "state/node.h"
#include "state/run_files.h"

namespace wep {

inline constexpr int file_name_len = 511;      // kept length of argument 1 and of file names
inline constexpr int hdf_file_name_len = 512;  // HDF5 file names

RunFileNames run_file_names(std::string_view arg1, std::string_view arg2);

// What the file set asks of the layers above it: the run hands these calls to openfiles
// (run_sequence: the input layer's size reader, the output layer's check and open of the
// HDF5 result file). An empty member does nothing, except the size reader, without which
// the run stops.
struct file_set_calls {
    std::function<void(job_c&, bool& is_log)> read_sizes{};  // reads the model sizes; is_log: the log file is wanted
    // Before any file of the set is opened for writing: the HDF5 files of the run can be
    // opened and the result file holds no results yet; stops the run otherwise.
    std::function<void()> check_result_file{};
    std::function<void(const std::string& version)> open_result_file{};  // opens the HDF5 result file
};

void openfiles(std::string_view name, bool is_switch, const file_set_calls& calls);
void console_unit_numbers(int32_t& a, int32_t& b);
void file_set_commit_outputs();
void file_set_discard_outputs();

// Why the file at path cannot be opened with the open(2) flags (O_RDONLY or O_RDWR) ("" when
// it can), in the system's words: a missing file, a directory in its place, a refused
// open. The file is neither created nor changed.
std::string file_open_reason(const std::string& path, int flags);


}  // namespace wep
