// The steady profile's calls into the layers above it, with their defaults.
#include "steady/steady_hooks.h"


#include "hydraulics/hydpar.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "core/state_reset.h"
#include "steady/steady_work.h"

namespace wep {

namespace steady_hooks {

// Channel flow area of section ics at water surface z from the section's own
// properties (the property tables give the same within their interpolation).
std::function<float(float, float, int32_t)> channel_area = [](float q, float z, int32_t ics) -> float {
    if (ics < 1 || ics > static_cast<int32_t>(mod_tepo::ics2node.size())) return 0.0f;
    steady_work& w = mod_steady::work();
    xs_i* const xs = &w.area_xs;
    xs_o* const o = &w.area_o;
    md_xs_i(mod_tepo::ics2node(ics), *xs);
    xs_ctl xc;
    hydpar(z, q, *xs, xc, *o);
    return is_defined(o->hp.area(3)) ? o->hp.area(3) : 0.0f;
};
std::function<void()> invert_at_nodes = [] {};
std::function<void()> copy_best = [] {};
std::function<void()> store_out = [] {};
std::function<void()> store_qvx_zero = [] {};
std::function<void()> q2d_icond = [] {};

}  // namespace steady_hooks

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(steady_hooks::channel_area, steady_hooks::invert_at_nodes, steady_hooks::copy_best,
                 steady_hooks::store_out, steady_hooks::store_qvx_zero, steady_hooks::q2d_icond);
}  // namespace wep
