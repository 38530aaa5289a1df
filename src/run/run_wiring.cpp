#include "run/run_wiring.h"

#include "coupling/q2d_run.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/rule_pump.h"
#include "network/rule_tables.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "state/structure_hooks.h"

namespace wep {

float run_steady_calls::channel_area(float q, float z, int32_t ics) const { return ::wep::cvar(0.0f, q, z, ics).ac; }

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

namespace run_wiring {

void reset_run_wiring() {
    // The operation rules: user tables of the gate code and the trigger rules of pump stations.
    structure_hooks::r_table_get = ::wep::r_table_get;
    ::wep::install_pump_trigger_rules();
}

namespace {
// The hooks are in place before main runs.
const bool defaults_set = (reset_run_wiring(), true);
}  // namespace

}  // namespace run_wiring

}  // namespace wep
