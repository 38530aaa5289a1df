#include "run/run_standin.h"

#include "steady/steady_hooks.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/rule_pump.h"
#include "network/rule_tables.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "output/connection_report.h"
#include "state/shared_blocks.h"
#include "state/structure_hooks.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep::run_standin {

namespace {
template <class... A>
auto nothing() {
    return [](A...) {};
}
}  // namespace

std::function<void(float)> q1d_solve;
std::function<double()> qvx_export;
std::function<void()> hplotd;
std::function<void(int32_t)> jobinit_later;

void connect_steady_profile() {
    // What the initial conditions call in the layers above the steady profile.
    steady_hooks::channel_area = [](float q, float z, int32_t ics) { return ::wep::cvar(0.0f, q, z, ics).ac; };
    steady_hooks::invert_at_nodes = [] { ::wep::invert_at_nodes(); };
    steady_hooks::copy_best = [] { ::wep::copy_best(); };
    steady_hooks::store_out = [] { ::wep::store_out(); };
    steady_hooks::store_qvx_zero = [] { ::wep::store_qvx_zero(); };
}

void reset_run_standins() {
    connect_steady_profile();

    // The operation rules: user tables of the gate code and the trigger rules of pump stations.
    structure_hooks::r_table_get = ::wep::r_table_get;
    ::wep::install_pump_trigger_rules();
    q1d_solve = nothing<float>();
    qvx_export = [] { return 0.0; };
    // The plot definitions are not written yet; their last step sizes the connection-state table.
    hplotd = [] { ::wep::dim_con_update(::wep::mod_ibc::nibc, 0); };
    jobinit_later = nothing<int32_t>();
}

namespace {
// The defaults are in place before main runs. The steady profile's hooks are defined in
// another file, whose initialisers may run after this one: run_program connects them again.
const bool defaults_set = (reset_run_standins(), true);
}  // namespace

}  // namespace wep::run_standin

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(run_standin::q1d_solve, run_standin::qvx_export, run_standin::hplotd, run_standin::jobinit_later);
}  // namespace wep
