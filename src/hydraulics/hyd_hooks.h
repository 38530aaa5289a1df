// Start-up wiring of the hooks through which the model state's section loaders
// reach routines of the cross-section hydraulics.
//
//   set_hydraulics_hooks   points xs_hooks::u_crit_o at u_crit_o, the reset of a
//                          critical-depth result that the standard-step loader
//                          (ge_xs_ss) calls for every section it loads
//
// Called once by the run driver before any section is loaded; tests that load
// sections call it too. xs_hooks::reset() restores the defaults.
#pragma once

namespace wep {

void set_hydraulics_hooks();

}  // namespace wep
