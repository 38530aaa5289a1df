// The names of the run's files and the command line of the run: module file_set, set
// by the opening of the file set (model_services/file_set.h), read by the writers of
// the files whose owners keep no name of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wep {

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

// The command line of the run (the program entry sets it; the file set reads the plan's
// table file name and the run's extension from its first two arguments).
void set_command_line(std::vector<std::string> args);
const std::vector<std::string>& run_command_line();

namespace file_set {
extern RunFileNames names;               // the names of this run (set by openfiles)
extern bool is_hdf5_file_overwrite;      // result file created anew (one-character form)
extern bool is_qw_sed_write;             // sediment exchange file is written (unsteady sediment runs)
extern int32_t if98;                     // unit of the sediment cross-section file
extern int32_t nr_sed_head_xs_next_profile;  // next record of the sediment header file
}  // namespace file_set

}  // namespace wep
