// Start-up wiring of the section loaders' hooks into the cross-section hydraulics.
#include "hydraulics/hyd_hooks.h"

#include "hydraulics/hyd_records.h"
#include "state/xs_hooks.h"

namespace wep {

void set_hydraulics_hooks() {
    // Without it a critical result of the section loaded before would survive the
    // load, and the search would only re-evaluate that stale water surface.
    xs_hooks::u_crit_o = [](crit_o& c) { u_crit_o(c); };
}

}  // namespace wep
