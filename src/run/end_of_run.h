// End-of-run listing of an unsteady run.
//
//   unsteady_flow_end()    the extrapolation warnings (cross-section tables, interior-
//                          boundary rating curves, storage-area curves, inline-structure
//                          outlet and gate curves), the lateral-structure warnings, the
//                          final volume accounting, then the 2D volume table
//   end_of_run_warnings()  the warnings of the cross-section tables, interior-boundary
//                          and storage-area curves and inline structures alone
//   write_q2d_volume_table(rows)   the volume table of the 2D flow areas (text output file)
//
// Sets mod_misc::is_write_warning_msg (a cross-section table was extrapolated) and
// mod_misc::is_write_error_msg (a rating curve or storage-area curve was extrapolated).
// Must run once per run: the volume accounting changes its totals.
//
// Stand-ins until lateral structures carry their flow-curve and weir-coefficient flags
// and 2D areas their volume totals: end_of_run_standin::lateral_structure_warnings
// (default: nothing) and end_of_run_standin::q2d_volume_rows (default: no rows).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wep {

// One 2D flow area's volumes in cubic feet.
struct q2d_volume_row {
    std::string name;          // 16 characters
    double vol_beg = 0.0;      // starting volume
    double vol_end = 0.0;      // ending volume
    double q_cum_in = 0.0;     // received from the 1D model + external inflow
    double q_cum_out = 0.0;    // given to the 1D model + external outflow
};

void unsteady_flow_end();
// The warning steps alone (cross-section tables through inline structures).
void end_of_run_warnings();
void write_q2d_volume_table(const std::vector<q2d_volume_row>& rows);

namespace end_of_run_standin {
extern std::function<void()> lateral_structure_warnings;
extern std::function<std::vector<q2d_volume_row>()> q2d_volume_rows;
}  // namespace end_of_run_standin

}  // namespace wep
