#include "run/run_wiring.h"

#include "steady/steady_hooks.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/rule_pump.h"
#include "network/rule_tables.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "state/structure_hooks.h"

namespace wep::run_wiring {

void connect_steady_profile() {
    // What the initial conditions call in the layers above the steady profile.
    steady_hooks::channel_area = [](float q, float z, int32_t ics) { return ::wep::cvar(0.0f, q, z, ics).ac; };
    steady_hooks::invert_at_nodes = [] { ::wep::invert_at_nodes(); };
    // A profile forms no rows of lateral structures in the network matrix: none to keep.
    steady_hooks::copy_best = [] {
        lateral_rows_work none;
        ::wep::copy_best(none);
    };
    steady_hooks::store_out = [] { ::wep::store_out(); };
    steady_hooks::store_qvx_zero = [] { ::wep::store_qvx_zero(); };
}

void reset_run_wiring() {
    connect_steady_profile();

    // The operation rules: user tables of the gate code and the trigger rules of pump stations.
    structure_hooks::r_table_get = ::wep::r_table_get;
    ::wep::install_pump_trigger_rules();
}

namespace {
// The hooks are in place before main runs. The steady profile's hooks are defined in
// another file, whose initialisers may run after this one: run_program connects them again.
const bool defaults_set = (reset_run_wiring(), true);
}  // namespace

}  // namespace wep::run_wiring
