// Roughness-calibration section.
#include "input/read_calibration.h"

#include <string>

#include "input/read_un_common.h"
#include "state/profile_results.h"

namespace wep {

using namespace read_un_common;

void read_mann_cal_us(TextFile& /*f*/, job_c& /*job*/) {
    // Calibration sets are not readable in this build: refuse rather than misread.
    un_stop("ROUGHNESS CALIBRATION", "C1", "calibration sets cannot be read by this build",
            std::to_string(mod_cal::mann_cal_num));
}

}  // namespace wep
