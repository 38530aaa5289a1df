// Hooks through which the cross-section accessors reach routines of the
// cross-section hydraulics, the sediment model and the unsteady data that are
// built elsewhere. Each hook has a working default: the station-elevation
// services (seintr, seintr_r, linehigh, lineclip, se_elmin) call the geometry
// services; small routines that are fully defined (ice_get, encr_se) have plain
// early versions here, q_d_sta defaults to the one routine of
// model_services/flow_dist_stations.h; the others default to "nothing applies".
// Later work assigns the real routines, at run time (set-up code or tests),
// never from a static initialiser: the defaults are installed during static
// initialisation of this library.
#pragma once

#include <cstdint>
#include <functional>

#include "state/xs_record.h"

namespace wep {

struct crit_o;

namespace xs_hooks {

// Lowest-point record of the working line between two stations.
extern std::function<void(xs_i&, float, float, elmin&, bool&)> se_elmin;
// Overlay of the current profile's ice results (wsprof_ice) on xs.ice.
extern std::function<void(const Array1<wsprof>&, xs_i&)> ice_get;
// Inserts the encroachment blocks of a record into a line, then drops repeated points.
extern std::function<void(const encrbl&, se_line&)> encr_se;
// Adjusts a section to limit stations (set 3).
extern std::function<void(xs_i&, float, float, float, float, bool, bool)> i_xs_ch;
// Upper (is_upper) or lower envelope of two lines into out.
extern std::function<void(const se_line&, const se_line&, bool, se_line&)> linehigh;
// Station ranges where line a rises above line b.
extern std::function<void(const se_line&, const se_line&, clip&)> lineclip;
// Ground elevation at station x: searched from the left (seintr) or from the right (seintr_r).
extern std::function<float(const se_line&, float)> seintr;
extern std::function<float(const se_line&, float)> seintr_r;
// Flow-distribution subdivision stations.
extern std::function<void(float, float, const se_line&, const ineff&, const levee&, const clip&, q_dist&)> q_d_sta;
// Resets a critical-depth output record.
extern std::function<void(crit_o&)> u_crit_o;
// Interior stage imposed now at node ns (initial conditions); false when none.
extern std::function<bool(int32_t ns, float& stage)> interior_stage;
// Minor-loss coefficient of the cross section of node ns; false when the option is off.
extern std::function<bool(int32_t ns, float& k)> minor_loss;
// Sediment bed-roughness option k (1 Brownlie, 2 Limerinos, 3 van Rijn) at node ns:
// returns false when the option is off; otherwise sets the per-node switch and roughness.
extern std::function<bool(int k, int32_t ns, bool& is_node, float& n)> sed_roughness;

// The plain early versions (also the defaults of the hooks above).
void encr_se_basic(const encrbl& e, se_line& se);
void ice_get_basic(const Array1<wsprof>& wsprof_ice, xs_i& xs);

// Restores every hook to its default.
void reset();

}  // namespace xs_hooks
}  // namespace wep
