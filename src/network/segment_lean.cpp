// The upstream-leaning friction of a subcritical segment. Fires where the measure
//   phi = DXE |dSf/dz| / (2 |1 - r Fr^2|)
// of a segment whose run's depths have alternated (segment_lean_gate.cpp) exceeds 2: the
// friction slope then leans to the upstream end by the share lean_share(phi) of the mean.
#include "network/segment_rules.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {
namespace segment_rules {

// Friction of a segment whose cross sections lie far apart for its flow: where the distance
// over which the flow's depth settles back to its normal depth after a disturbance (about
// (1 - Fr^2) / |dSf/dy|) is short against the segment, the centred friction of the
// four-point rows leaves a disturbance alternating from section to section undamped (a
// steep stretch at the plan's spacing, a drawdown to a drop): depths zig-zag and the
// iterations find roots far from the flow. The centring is kept until the depths of the
// segment's run of sections have alternated from section to section under it (see
// `friction_may_lean`), and after that while
//   phi = DXE |dSf/dz| / (2 |1 - r Fr^2|)
// (|dSf/dz| summed over the two ends, Fr^2 their mean, r the inertia reduction) is at most 2,
// where the alternating disturbance shrinks at least threefold from section to section. A
// short spacing for the flow alone (phi above 2) does not make the centred rows fail: they
// damp the alternation by (2 - phi)/(2 + phi) a section, and many plans run right there.
// Above it, in a run whose depths have alternated, the friction leans towards the section the
// flow's disturbances come from (the upstream end where the segment is subcritical): the
// friction slope is (1 - 2 psi) Sf1 + 2 psi Sf (Sf the method's mean, psi the mean's share,
// falling from 1/2 with phi), and the row's friction derivatives are those of that slope. A
// supercritical segment (1 - Fr^2 < 0 with the inertia terms in full) has no solution the
// network's one condition at each end can pick out: its inertia terms are reduced away, as
// the Froude-number reduction does at and above its largest Froude number. Segments with
// flow against the reach or without conveyance keep the rows' own terms.

friction_weights conveyance_weights(int32_t method, const end_state& e1, const end_state& e2) {
    friction_weights w;
    const double s1 = e1.sf, s2 = e2.sf;
    auto harmonic = [&] {
        const double sum = s1 + s2;
        if (sum == 0.0 || (s1 < 0.0) != (s2 < 0.0)) return;
        w.q1 = w.k1 = static_cast<float>(4.0 * s2 * s2 / (sum * sum));
        w.q2 = w.k2 = static_cast<float>(4.0 * s1 * s1 / (sum * sum));
    };
    switch (method) {
        case 1: {
            // SF = r|r|, r = (Q1 + Q2)/(K1 + K2): dSF/dKi = -2 SF/(K1 + K2), against the
            // arithmetic mean's -SFi/Ki.
            const double ksum = static_cast<double>(e1.c) + e2.c;
            if (ksum == 0.0 || s1 == 0.0 || s2 == 0.0) break;
            const double r = (static_cast<double>(e1.q) + e2.q) / ksum;
            const double sf = r * std::fabs(r);
            w.q1 = static_cast<float>(2.0 * std::fabs(r) / ksum * e1.q / s1);
            w.q2 = static_cast<float>(2.0 * std::fabs(r) / ksum * e2.q / s2);
            w.k1 = static_cast<float>(2.0 * sf / ksum * e1.c / s1);
            w.k2 = static_cast<float>(2.0 * sf / ksum * e2.c / s2);
            break;
        }
        case 2:
            break;
        case 3: {
            if (s1 == 0.0 || s2 == 0.0) break;
            const double gm = std::sqrt(std::fabs(s1 * s2)) * (s1 < 0.0 ? -1.0 : 1.0);
            w.q1 = w.k1 = static_cast<float>(gm / s1);
            w.q2 = w.k2 = static_cast<float>(gm / s2);
            break;
        }
        case 4:
            harmonic();
            break;
        default:
            if (!(s2 < 0.0 || s2 > s1)) harmonic();
            break;
    }
    return w;
}

// The friction of a segment leaning towards one end (the downstream end where `downstream`,
// else the upstream end) for the measure phi above the limit: the share of the mean (the
// leaning end takes the rest) is 1/2 at the limit, falling towards 1/(2 phi), at which the
// alternating disturbance dies within one section, as 1/(2 phi) + (1/2 - 1/(2 phi_0))
// (phi_0/phi)^2.
double lean_share(double phi) {
    const double lim = centred_friction_limit;
    return 0.5 / phi + (0.5 - 0.5 / lim) * (lim / phi) * (lim / phi);
}
void lean_friction(upwind_friction& u, const end_state& e1, const end_state& e2, float sf, double psi, bool downstream) {
    u.is_upwinded = true;
    const friction_weights mw = conveyance_weights(mod_tepo::sftype, e1, e2);
    const double a = 1.0 - 2.0 * psi, m = 2.0 * psi;
    const double a1 = downstream ? 0.0 : a, a2 = downstream ? a : 0.0;
    u.sf = static_cast<float>((downstream ? a * e2.sf : a * e1.sf) + m * sf);
    u.w.q1 = static_cast<float>(2.0 * a1 + m * mw.q1);
    u.w.k1 = static_cast<float>(2.0 * a1 + m * mw.k1);
    u.w.q2 = static_cast<float>(2.0 * a2 + m * mw.q2);
    u.w.k2 = static_cast<float>(2.0 * a2 + m * mw.k2);
}

}  // namespace segment_rules

}  // namespace wep
