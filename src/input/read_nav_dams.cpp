// Navigation-dam blocks of the gate section.
#include "input/read_nav_dams.h"

#include <string>

#include "input/read_un_common.h"

namespace wep {

using namespace read_un_common;

void read_nav_dam(TextFile& /*f*/, job_c& /*job*/, int32_t d, int32_t& /*next_entry*/, int32_t /*table_size*/) {
    // The navigation-dam layout is not readable in this build: refuse the file rather
    // than misread the sections that follow.
    un_stop("GATE OPERATIONS", "navigation dam " + std::to_string(d),
            "navigation-dam blocks cannot be read by this build", std::to_string(d));
}

}  // namespace wep
