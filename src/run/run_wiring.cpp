// What the run wires so that calls going up from lower layers reach the routines of the
// layers above.

#include "run/run_wiring.h"

#include "core/state_reset.h"
#include "coupling/q2d_run.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "run/run_sequence.h"
#include "sediment/read_sed.h"
#include "solver/grid_line_mesh.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {
plan_reading run_reading_calls() {
    plan_reading c;
    c.is_plan_hdf = true;
    c.read_sed = [](job_c& job) { read_sed_after_nodes(job); };
    c.read_end_lw = [](job_c& job, int32_t& n) { lw_un_setup(job, n); };
    c.hydro_ground_init = [] { return hydro_ground_init(); };
    c.q2d_line_mesh_of = [](int32_t area, hid_t group) { return grid_line_mesh(area, group); };
    c.stop_on_error = [](const std::string& text) { stop_on_error(text); };
    return c;
}
const plan_reading reading_calls = run_reading_calls();  // constant once made
}  // namespace

const plan_reading& run_plan_reading() { return reading_calls; }

float run_steady_calls::channel_area(float q, float z, int32_t ics) const { return ::wep::cvar(0.0f, q, z, ics).ac; }

float run_steady_calls::conveyance(float q, float z, int32_t ics) const {
    const cvar_values v = ::wep::cvar(0.0f, q, z, ics);
    return v.cch + v.cv;
}

void run_steady_calls::invert_at_nodes() const { ::wep::invert_at_nodes(); }

// A profile forms no rows of lateral structures in the network matrix: none to keep.
void run_steady_calls::copy_best() const {
    lateral_rows_work none;
    ::wep::copy_best(none);
}

void run_steady_calls::store_out() const { ::wep::store_out(); }

void run_steady_calls::store_qvx_zero() const { ::wep::store_qvx_zero(); }

void run_steady_calls::q2d_icond() const {
    if (areas_) q2d_run_icond_trial(*areas_);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(reading_calls);
}  // namespace wep
