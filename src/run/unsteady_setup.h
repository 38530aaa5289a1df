// The unsteady set-up of a run (once, after job initialisation).
//
//   varo_init(restart)           time step and adaptive bounds, warm-up, per-section
//                                arrays, save slots, links of tables, hydrographs and
//                                pumps, ungaged inflow, look-back, property tables (those of
//                                the sections the restart's run state restored following
//                                their bed); the
//                                set-up warnings to the host (a storage area below the
//                                invert of a reach end flowing into it, hydrographs that
//                                end before the window), which set mod_misc::is_write_warning_msg
//   adaptive_step_setup(dt, H)   the adaptive bounds and the initial divisor
//   adaptive_step_text(v, norm)  the 9-character text of a step in the set-up lines
//
// Module data: mod_time, mod_un_con (adaptive, slicing), mod_tss, mod_un_data,
// mod_storage connection lists, mod_misc (rating sections), mod_cxs.
#pragma once

#include <string>

namespace wep {

namespace sed_run_state {
struct held;
}  // namespace sed_run_state

void varo_init(const sed_run_state::held& restart);

struct adaptive_bounds {
    double step_max = 0.0;  // largest step (h)
    double step_min = 0.0;  // smallest step (h)
    double step = 0.0;      // starting step (h)
};
// dt: the run's step; h_out: the HDF5 hydrograph output interval (h). Sets
// d_time_delta_norm, d_time_delta, adapt_time_step_slice_max, adapt_time_step_slice
// and d_adapt_time_step_delta_next.
adaptive_bounds adaptive_step_setup(double dt, double h_out);
std::string adaptive_step_text(double v, double norm);

}  // namespace wep
