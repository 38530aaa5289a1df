// Which sediment run a plan asks for (see sed_run_kind.h).
#include "sediment/sed_run_kind.h"

#include <hdf5.h>

#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "input/hdf_read.h"
#include "state/mod_sed.h"

namespace wep {

namespace {

// Each step is tested before the next one relies on it: path, regular file, HDF5 signature, then
// each link before its group is opened. The first failure returns false, and the error_code
// overload keeps is_regular_file from throwing.
bool plan_names_unsteady_sed(const std::string& plan_file) {
    std::error_code ec;
    if (plan_file.empty() || !std::filesystem::is_regular_file(plan_file, ec) || H5Fis_hdf5(plan_file.c_str()) <= 0) return false;
    HdfId file(H5Fopen(plan_file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    if (file < 0) return false;
    if (hdf_link_exists(file, "Plan Data") <= 0) return false;
    HdfId data(H5Gopen2(file, "Plan Data", H5P_DEFAULT));
    if (data < 0 || hdf_link_exists(data, "Plan Information") <= 0) return false;
    HdfId info(H5Gopen2(data, "Plan Information", H5P_DEFAULT));
    if (info < 0 || hdf_attr_exists(info, "Type of Run") <= 0) return false;
    std::string kind;
    if (!hdf_attr_read_text(info, "Type of Run", kind)) return false;
    // Only trailing blanks are dropped; a difference in case or a leading blank makes the
    // comparison fail.
    return rtrim(kind) == unsteady_sed_run_kind;
}

}  // namespace

// The result is assigned either way, so a later call with another plan also clears a switch set
// earlier.
void sed_select_run_kind(const std::string& plan_file) {
    hdf_quiet_errors();
    mod_sed::is_unsteady_sed = plan_names_unsteady_sed(rtrim(plan_file));
}

}  // namespace wep
