// Velocity distribution across cross sections (station velocities and their extremes).
#include "network/station_velocities.h"

#include <algorithm>

#include "output/hdf_un_hooks.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/scratch.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

// Finds the pair of table levels around z once, then applies the same weight to every station. The
// search needs levels that rise with their index. Only tab.np, v and the extremes change.
void update_unknowns_q_vel(float z, float q, float z_min, q_dist_tab& tab, float* vmax, float* vmin,
                           Array1<float>& v) {
    const int32_t ns = tab.num_station;
    const int32_t nw = tab.num_ws;
    // A table without levels has no velocities: the station extremes stay as they are.
    if (nw < 1 || ns < 1) return;
    // The arguments are copies, so converting them leaves the caller's unknowns in feet and cfs.
    if (mod_data::is_metric) {
        z *= mod_data::si_feet;
        z_min *= mod_data::si_feet;
        q *= mod_data::si_cfs;
    }
    const auto ws = [&tab](long j) { return tab.ws(j); };
    int32_t k = 0;          // upper level of the pair; 0: below the lowest level
    float ratio = 0.0f;
    if (z <= ws(1)) {
        tab.np = 2;
        // Velocities fade linearly from the lowest level's values to zero at z_min: halfway up,
        // ratio is 0.5.
        intrpt(z_min, ws(1), z, 0.0f, 1.0f, ratio);
    } else if (z >= ws(nw)) {
        k = nw;
        tab.np = nw;
    } else {
        // Starts from the last call's level, since the stage usually moves little; the clamp keeps
        // k - 1 a valid level. With levels 10, 12, 14, 16, np = 2 and z = 15, k climbs to 4.
        k = std::clamp(tab.np, 2, nw);
        if (z > ws(k)) {
            while (k < nw && z > ws(k)) ++k;
        } else if (z < ws(k - 1)) {
            while (k >= 2 && z < ws(k - 1)) --k;
            if (k < 2) k = 2;
        }
        tab.np = k;
    }
    // One level only: at or above it the flow times that level's factors (no pair to
    // extrapolate along).
    const bool is_single = k > 0 && nw < 2;
    // Above the top level ratio exceeds 1 and extrapolates: levels 10 and 12 with z = 13 give 1.5
    // up - 0.5 lo.
    if (k > 0 && !is_single) intrpt(ws(k - 1), ws(k), z, 0.0f, 1.0f, ratio);
    for (int32_t i = 1; i <= ns; ++i) {
        float vi;
        if (k == 0) {
            vi = ratio * (q * tab.vel_factor(i, 1));
        } else if (is_single) {
            vi = q * tab.vel_factor(i, 1);
        } else {
            const float up = q * tab.vel_factor(i, k);
            const float lo = q * tab.vel_factor(i, k - 1);
            vi = ratio * up + (1.0f - ratio) * lo;
        }
        v(i) = vi;
        // The extremes are plain pointers counted from 0, while v counts from 1.
        vmax[i - 1] = std::max(vmax[i - 1], vi);
        vmin[i - 1] = std::min(vmin[i - 1], vi);
    }
}

void update_unknowns_q_vel_loop() {
    namespace ho = mod_hdf_output;
    if (mod_cbnd::nrch < 1 || mod_cbnd::noded.size() < 1) return;
    const int32_t last = mod_cbnd::noded(mod_cbnd::nrch);
    const int32_t s_max = ho::hdf_q_dist_num_sta_max;
    for (int32_t n = 1; n <= last; ++n) {
        if (n > ho::hdf_q_dist_a.ubound() || n > ho::hdf_q_dist_vel_max_a.ubound(2)) break;
        q_dist_tab& tab = ho::hdf_q_dist_a(n);
        // More stations than s_max would write past this section's column of the extremes.
        if (tab.num_station < 1 || tab.num_station > s_max) continue;
        mod_qvx::mqvx_init_d1(tab.num_station);
        // The fallback of 0 matters only at or below the lowest level, where z_min enters the
        // ratio.
        const float z_min = n <= mod_data::cvar_xs_a.ubound() ? mod_data::cvar_xs_a(n).z_min : 0.0f;
        update_unknowns_q_vel(mod_ccomp::z(n), mod_ccomp::q(n), z_min, tab, &ho::hdf_q_dist_vel_max_a(1, n),
                              &ho::hdf_q_dist_vel_min_a(1, n), mod_qvx::d1_a);
    }
}

void station_velocities_install_hooks() {
    hdf_un_hooks::s_u_update_unknowns_q_vel_loop = [] { update_unknowns_q_vel_loop(); };
}

}  // namespace wep
