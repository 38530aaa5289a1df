// Interim definitions of the export's shared progress step and failure endings, used
// until the export driver's own file brings them (it replaces this file).
#include <string>

#include "core/run_stop.h"
#include "core/text.h"
#include "output/qvx_export.h"
#include "services/host_protocol.h"

namespace wep::qvx_export {

void qvx_progress_bar() {}

void qvx_hdf_fail(std::string_view routine) {
    mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file";
    mod_wrt_hdf::line(2) = "Subroutine " + std::string(routine);
    mod_wrt_hdf::mwr_l_all(2);
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, "HDF_ERROR trying to use HDF output file");
}

void qvx_store_fail(std::string_view routine) {
    mod_wrt_hdf::line(1) = "ERROR trying to write to  QVX file";
    mod_wrt_hdf::line(2) = "Subroutine " + std::string(routine);
    mod_wrt_hdf::mwr_line(2);
    wepappfinished(false, " ");
    throw RunStop(1, "ERROR trying to write to  QVX file");
}

}  // namespace wep::qvx_export
