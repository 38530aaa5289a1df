// The title box of the run, written to the text output file.
#include <string>

#include "core/text.h"
#include "services/mod_global.h"
#include "services/store_wrappers.h"
#include "services/text_utils.h"
#include "services/unit_table.h"

namespace wep {

// Writes a blank line and then the eleven rows of the box, each indented by 15 blanks.
void banner(int unit) {
    const std::string pad(15, ' ');
    const std::string r = " ################################################";
    // There are 46 characters between the two border signs, and the composed rows must add up to
    // the same: 10 + 36 for the version, 13 + 7 + 4 + 8 + 14 for date and time.
    const std::string b = " #" + std::string(46, ' ') + "#";
    std::string date(7, ' '), time(8, ' ');
    jov_when(date, time);
    const std::string rows[11] = {
        r,
        b,
        b,
        " #       1D and 2D Unsteady Flow Module         #",
        b,
        b,
        " #          " + fit(mod_global::program_version_name, 36) + "#",
        b,
        " #             " + fit(date, 7) + " at " + fit(time, 8) + "              #",
        b,
        r,
    };
    units::write_line(unit, "");
    for (const std::string& row : rows) units::write_line(unit, pad + row);
}

}  // namespace wep
