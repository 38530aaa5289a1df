// The sediment text log (routines listed in sed_log.h).
#include "sediment/sed_log.h"

#include <algorithm>

#include "core/fortran_format.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/unit_table.h"

namespace wep {

bool sed_log_is_on(const sed_con_rec& con) {
    // The tests run left to right, so the unit table is asked only about a positive unit number,
    // and a unit that is not open turns the log off.
    return con.log_level > 2 && con.log_unit > 0 && units::is_open(con.log_unit);
}

void sed_log_line(const sed_con_rec& con, std::string_view line) {
    // The switch is tested here for each line, so a caller may log unguarded; the guards in the
    // routines below spare the name look-up and text building.
    if (sed_log_is_on(con)) units::write_line(con.log_unit, line);
}

void sed_log_no_flow(const sed_con_rec& con, int32_t node) {
    if (!sed_log_is_on(con)) return;
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    sed_log_line(con, "");
    sed_log_line(con, " No flow in channel (channel overfilled with sediment)");
    sed_log_line(con, " at river/station ");
    sed_log_line(con, river + "    " + rs);
}

void sed_log_bed_header(const sed_con_rec& con, std::string_view method, int32_t node) {
    if (!sed_log_is_on(con)) return;
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    sed_log_line(con, "");
    sed_log_line(con, " " + std::string(method) + " bed update at river station " + rs + "   reach " + reach);
}

void sed_log_bed_step(const sed_con_rec& con, int32_t step, int32_t first, int32_t last,
                      const sed_log_step_columns& col) {
    if (!sed_log_is_on(con)) return;
    sed_log_line(con, " Exchange step" + fmt::I(step, 4));
    sed_log_line(con, "  Class         Cover       Surface      Inactive    Bed change       Outflow");
    // Class 1 reads v[0] and class 20 reads v[19].
    auto at = [](const float* v, int k) { return v ? static_cast<double>(v[k - 1]) : 0.0; };
    // The clamp keeps the reads inside the 20 masses: first 0 and last 25 print classes 1 to 20.
    // With first above last, only the two heading lines appear.
    for (int k = std::max(first, 1); k <= std::min(last, num_class_max); ++k)
        sed_log_line(con, fmt::I(k, 7) + fmt::ES(at(col.cover, k), 14, 5) + fmt::ES(at(col.surface, k), 14, 5) +
                              fmt::ES(at(col.inactive, k), 14, 5) + fmt::ES(at(col.bed_change, k), 14, 5) +
                              fmt::ES(at(col.outflow, k), 14, 5));
}

}  // namespace wep
