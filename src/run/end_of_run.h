// End-of-run listing of an unsteady run.
//
//   unsteady_flow_end(areas)   the extrapolation warnings (cross-section tables, interior-
//                          boundary rating curves, storage-area curves, inline-structure
//                          outlet and gate curves), the lateral-structure warnings, the
//                          final volume accounting, an error when its percent error ends
//                          above volume_error_warning_percent (how much, in percent and in
//                          volume, to the host and the text output), then the 2D volume table of
//                          the run's 2D areas (nullptr: none)
//   end_of_run_warnings()  the warnings of the cross-section tables, interior-boundary
//                          and storage-area curves and inline structures alone
//   write_q2d_volume_table(rows)   the volume table of the 2D flow areas (text output file)
//
// Sets mod_misc::is_write_warning_msg (a cross-section table was extrapolated) and
// mod_misc::is_write_error_msg (a rating curve or storage-area curve was extrapolated, or the
// volume accounting error is above its bound: the run finished with errors).
// Must run once per run: the volume accounting changes its totals.
//
//   lateral_structure_warnings()   the outlet and gate rating-curve warnings of the lateral
//                          structures (one heading for all), then the structures whose
//                          water rose high enough for flow over a zero or invalid weir
//                          coefficient (listing ends at the tenth)
//   lateral_flags_of(k)    the warning flags of lateral structure k as its record and its
//                          computation records (unsteady and steady profile) hold them
//
// The 2D volume table takes its rows from the 2D areas it is given (q2d_volume_rows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"

namespace wep {

struct q1d_step_state;

// The volume accounting error (percent of the water accounted for) above which the run
// finishes with errors.
inline constexpr double volume_error_warning_percent = 1.0;

// One 2D flow area's volumes in cubic feet (name, starting and ending volume, inflow
// and outflow with those of the 1D model).
using q2d_volume_row = q2d_volume_total;

// Warning flags of lateral structure k, each kept once set during the run.
struct lateral_run_flags {
    bool is_rc = false;         // the structure has an outlet rating curve
    bool is_ws_above = false;   // headwater stage at or above the curve's last stage
    bool is_ws_below = false;   // headwater stage below its first stage
    bool is_q_above = false;    // river flow at or above the curve's last flow
    bool is_q_below = false;    // river flow below its first flow
    bool is_c_invalid = false;  // water high enough for flow, weir coefficient zero or invalid
};
lateral_run_flags lateral_flags_of(int32_t k);

void unsteady_flow_end(const q2d_run* areas, const q1d_step_state& fv);
void lateral_structure_warnings();
// The warning steps alone (cross-section tables through inline structures).
void end_of_run_warnings();
void write_q2d_volume_table(const std::vector<q2d_volume_row>& rows);


}  // namespace wep
