// The run's file set, named from the command line.
//
//   set_command_line(args)         keeps the program's arguments (without the program name)
//   run_command_line()             the arguments kept
//   run_file_names(arg1, arg2)     every name of the run derived from the two arguments
//   openfiles(name, is_switch)     opens the file set on its fixed units, writes the heading
//                                  of the text output file, reads the model sizes and has the
//                                  HDF5 result file opened; name and is_switch are not used
//                                  (the set is built from the command line alone). Before the
//                                  first file is opened for writing it makes sure that the
//                                  input files can be read, the initial-conditions file can be
//                                  replaced and the HDF5 files can serve the run (through
//                                  file_set_output_hooks::hdf_check_before_open), so that a
//                                  start that fails leaves the files of an earlier run as they
//                                  were; each failure names the file and the system's reason
//   console_unit_numbers(a, b)     sets both console unit slots to 0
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
// mod_qvx::qvx_filename, mod_misc::qw_write_filename, and file_set::names for the
// names whose owners are not built yet.
#pragma once

#include <functional>

#include <string>
#include <string_view>
#include <vector>

#include "state/node.h"

namespace wep {

inline constexpr int file_name_len = 511;      // kept length of argument 1 and of file names
inline constexpr int hdf_file_name_len = 512;  // HDF5 file names

struct RunFileNames {
    std::string table;          // P: the binary table file (argument 1 as given, cut at 511)
    std::string ext;            // E: argument 2 without trailing blanks (at most 3 characters)
    std::string prj;            // project stem: P up to and including its last period
    std::string dir;            // P up to and including its last '\' or '/' (empty when none)
    std::string nnc;            // plan number: the two characters after the letter after the last period
    std::string nnb;            // run number: characters 2-3 of E (blank in the one-character form)
    bool is_single_char = false;  // argument 2 is one character long

    std::string text_output;    // prj + "bco" + NNb             unit 16
    std::string unsteady;       // prj + E                       unit 39
    std::string initial_cond;   // prj + "IC.O" + NNb            unit 8
    std::string geometry;       // prj + "x" + NNc               unit 51
    std::string log;            // prj + "log"                   unit 9
    std::string sed_xs;         // prj + "SedXS" + NNb           unit 98
    std::string sed_head_xs;    // prj + "SedHeadXS" + NNb       unit 99
    std::string sed_ly;         // prj + "SedLY" + NNb           unit 92
    std::string sed_ly_text;    // prj + "SedLY_TEXT" + NNb      unit 94
    std::string sed_qw;         // prj + "sed" + NNb             unit 70
    std::string sed_qw_text;    // prj + "sed" + NNb + ".TXT"    unit 71

    std::string qvx_filename;   // prj + "qvx"
    std::string name_prj;       // prj + "prj"
    std::string fname_bin_op;   // prj + "O" + NNb
    std::string hdf_filename;   // prj + "p" + NNb + ".tmp.hdf"
    std::string blf_filename;   // prj + "p" + NNb + ".blf"
    std::string hdf_in_filename;  // hdf_filename, or prj + "hdf" in the one-character form
    std::string qw_write_filename;      // prj + "hyd" + NNb
    std::string sed_qw_write_filename;  // prj + "sed" + NNb
    std::string base_name;      // prj + "p" + NNb (stem of restart file names)
};

RunFileNames run_file_names(std::string_view arg1, std::string_view arg2);

void set_command_line(std::vector<std::string> args);
const std::vector<std::string>& run_command_line();
void openfiles(std::string_view name, bool is_switch);

// The reader of the model sizes belongs to the input layer above this one; the
// program entry installs it (read_siz) before the file set is opened.
namespace file_set_hooks {
inline std::function<void(job_c&, bool& is_log)> read_sizes;
}
void console_unit_numbers(int32_t& a, int32_t& b);

namespace file_set {
extern RunFileNames names;               // the names of this run (set by openfiles)
extern bool is_hdf5_file_overwrite;      // result file created anew (one-character form)
extern bool is_qw_sed_write;             // sediment exchange file is written (unsteady sediment runs)
extern int32_t if98;                     // unit of the sediment cross-section file
extern int32_t nr_sed_head_xs_next_profile;  // next record of the sediment header file
}  // namespace file_set

}  // namespace wep
