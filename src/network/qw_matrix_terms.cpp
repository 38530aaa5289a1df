// Terms of the continuity and momentum equations of a reach segment for the
// computation-level exchange file, evaluated at the best iteration's trial values
// Q = theta*dq_best + q_prev, Z = theta*dz_best + z_prev.

#include "network/qw_matrix_terms.h"

#include <algorithm>
#include <cmath>

#include "core/state_reset.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/network_segment_rows.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Evaluates the terms and matrix coefficients of one reach segment from the best iteration's
// changes added to the previous step's flows and stages. Each call needs the hydraulic quantities
// of both end sections. The downstream section is cached, so the next segment takes it as its
// upstream end instead of evaluating it again. The cache key holds only reach and section, not the
// step or iteration, so each pass over a reach must start at its first segment and run in order;
// that first call misses the cache and reads current values.
struct section {
    float q = 0, z = 0, c = 0, phi = 0, a = 0, ac = 0, av = 0, da = 0, dac = 0, dav = 0, ds = 0, dc = 0, v = 0, tv = 0;
    float b = 1, sf = 0, cf = 1, dcf = 0, topwidth = 0, fr = undefined;
};

// Section quantities at n; prev holds the values kept where this section has none.
section evaluate(int32_t n, bool is_first, const section& prev) {
    const float theta = c_job_cont.theta;
    section s = prev;
    s.q = theta * mod_ccomp::dq_best(n) + mod_ccomp::q_prev_a(n);
    s.z = theta * mod_ccomp::dz_best(n) + mod_ccomp::z_prev_a(n);
    const cvar_values p = cvar(0.0f, s.q, s.z, n);
    s.c = p.cch + p.cv;
    // Without conveyance there is no channel share to compute, so a section after the first keeps
    // the share copied from prev.
    if (is_first || s.c != 0.0f) s.phi = p.cch / s.c;
    s.ac = p.ac;
    s.av = p.av;
    s.a = p.ac + p.av;
    s.dac = p.dac;
    s.dav = p.dav;
    s.ds = p.ds;
    s.da = p.dac + p.dav;
    s.dc = p.dcc + p.dcv;
    s.cf = p.cf;
    s.dcf = p.dcf;
    s.topwidth = p.topwidth;
    s.v = s.q / s.a;
    s.tv = p.ds + p.dav;
    if (s.q == 0.0f) {
        // The tiny flow keeps the later divisions by s.q finite. The velocity was taken before
        // this, so it stays zero.
        s.q = is_first ? 1.0e-12f : 1.0e-10f;
        s.b = 1.0f;
    } else if (is_first || p.ac != 0.0f) {
        // A part without flow area carries no momentum flux (no 0/0 for an in-bank section).
        const float qv = (1.0f - s.phi) * s.q, qc = s.phi * s.q;
        const float flux = (p.av != 0.0f ? qv * qv / p.av : 0.0f) + (p.ac != 0.0f ? qc * qc / p.ac : 0.0f);
        // Ratio of the split momentum flux to that of a uniform velocity. With Q = 100, channel
        // share 0.8 and areas 80 and 120, flux is 80 + 3.33 and Q*Q/A is 50, giving 1.67.
        s.b = flux / (s.q * s.q / s.a);
    }
    // The product |Q|Q keeps the sign of the flow, so reversed flow gives a negative friction
    // slope.
    if (is_first || s.c != 0.0f) s.sf = std::fabs(s.q) * s.q / (s.c * s.c);
    mod_ccomp::xstw(n) = s.da + s.ds;
    return s;
}

float froude(const section& s) {
    if (s.a <= 0.0f || s.a >= 1.0e38f) return 0.0f;
    return std::sqrt(s.q * s.q * s.topwidth / (s.a * s.a * s.a * mod_data::gravity));
}

int32_t cache_reach = 0, cache_k = 0;
section cache;

}  // namespace

void qw_matrix_terms(int32_t reach, int32_t k, float dt_sec, float* v) {
    const int32_t first = mod_tepo::node2ics(mod_data::reach(reach).node_first);
    section s1 = cache_reach == reach && cache_k == k - 1 ? cache : evaluate(k - 1, k - 1 == first, section{});
    if (k - 1 == first) s1.fr = undefined;
    section s2 = evaluate(k, false, s1);
    s2.fr = froude(s2);

    const float theta = c_job_cont.theta, dt = dt_sec, g = mod_data::gravity;
    const float dxc = mod_cxs::slgch(k - 1), dxv = mod_cxs::slgv(k - 1);
    // Segment length weighted by area: channel areas summing to 200 over 1000 ft and overbank
    // areas summing to 200 over 600 ft give 800 ft.
    const float dxe = ((s1.ac + s2.ac) * dxc + (s1.av + s2.av) * dxv) / (s1.a + s2.a);
    const float tdxe = theta / dxe, dx2dt = 1.0f / (2.0f * dt * dxe), aa = (s1.a + s2.a) * 0.5f;

    int32_t method = mod_tepo::sftype;
    // Method 0 chooses per segment: the arithmetic mean where the friction slope rises downstream,
    // otherwise the harmonic mean. Slopes 0.001 and 0.004 give 0.0025; in reverse order they give
    // 0.0016.
    if (method == 0) method = s2.sf > s1.sf ? 2 : 4;
    float sf = 0.0f;
    switch (method) {
    case 1: {
        const float s = (s1.q + s2.q) / (s1.c + s2.c);
        sf = s * std::fabs(s);
        break;
    }
    case 2: sf = (s1.sf + s2.sf) / 2.0f; break;
    case 3: sf = s1.sf / std::fabs(s1.sf) * std::sqrt(std::fabs(s1.sf * s2.sf)); break;
    default: sf = s1.sf + s2.sf != 0.0f ? 2.0f * s1.sf * s2.sf / (s1.sf + s2.sf) : 0.0f; break;
    }

    const float fr_hi = std::max(s1.fr, s2.fr), fr_lo = std::min(s1.fr, s2.fr);
    const float r = mod_un_con::fr_ratio;
    // A ratio of 1 uses the larger Froude number alone; 0.75 with 0.8 and 0.4 gives 0.7.
    const float fr = fr_hi * r + (1.0f - r) * fr_lo;
    float fr_red = 1.0f;
    // The factor scales only the inertia and convection terms, falling from 1 in still water to 0
    // at max_froude, where both drop out.
    if (mod_un_con::is_use_froude_reduction)
        fr_red = fr >= mod_un_con::max_froude ? 0.0f
                                              : 1.0f - std::pow(fr / mod_un_con::max_froude, mod_un_con::m_power_froude);

    const matrix_slope_values sl = matrix_slope(k, s1.v, s2.v, dxe);
    const float svh = sl.svh;
    // Friction slope varies with Q squared, so its flow derivative is 2*sf/Q; the half weight of
    // each end leaves sf/Q.
    const float p1 = (1.0f / s1.q - s1.dcf / s1.cf) * s1.sf + sl.svh1 / s1.q;
    const float p2 = (1.0f / s2.q - s2.dcf / s2.cf) * s2.sf + sl.svh2 / s2.q;
    const float r1 = s1.dc * s1.sf / s1.c + sl.svh1 * s1.da / s1.a;
    const float r2 = s2.dc * s2.sf / s2.c + sl.svh2 * s2.da / s2.a;
    const float dq1 = mod_ccomp::dq_best(k - 1), dq2 = mod_ccomp::dq_best(k);
    const float dz1 = mod_ccomp::dz_best(k - 1), dz2 = mod_ccomp::dz_best(k);
    const float q1 = mod_ccomp::q_prev_a(k - 1), q2 = mod_ccomp::q_prev_a(k);
    const float z1 = mod_ccomp::z_prev_a(k - 1), z2 = mod_ccomp::z_prev_a(k);
    const float da_dz = s1.da * dz1 + s2.da * dz2;
    const float w1 = dxc * s1.phi + dxv * (1.0f - s1.phi), w2 = dxc * s2.phi + dxv * (1.0f - s2.phi);

    v[0] = (q2 - q1) / dxe + theta * (dq2 - dq1) / dxe;
    v[1] = dxc / (2.0f * dt * dxe) * (s1.dac * dz1 + s2.dac * dz2);
    v[2] = dxv / (2.0f * dt * dxe) * (s1.dav * dz1 + s2.dav * dz2);
    v[3] = dxv / (2.0f * dt * dxe) * (s1.ds * dz1 + s2.ds * dz2);
    v[4] = (w1 * dx2dt * dq1 + w2 * dx2dt * dq2) * fr_red;
    v[5] = ((s2.b * s2.v * q2 - s1.b * s1.v * q1) / dxe + (s2.b * s2.v * dq2 - s1.b * s1.v * dq1) * tdxe) * fr_red;
    v[6] = g * aa * (z2 - z1) / dxe + g * aa * tdxe * (dz2 - dz1) + 0.5f * g * tdxe * (z2 - z1) * da_dz;
    // Linearized product of area and surface slope: the old slope, its change, and the old slope
    // acting on the changed area.
    v[7] = g * aa * (sf + svh) + theta * g * aa * (p1 * dq1 + p2 * dq2 - r1 * dz1 - r2 * dz2) +
           0.5f * theta * g * (sf + svh) * da_dz;
    v[8] = aa;
    v[9] = fr_red;
    v[10] = mod_un_data::q_lat_ics_best_a(k);
    // From here on the values are coefficients of the unknown changes. v[12]*dz1 + v[14]*dz2
    // equals the storage terms v[1] + v[2] + v[3], so a change to one set must be made in the
    // other.
    v[11] = -tdxe;
    v[12] = (s1.dac * dxc + s1.tv * dxv) / (dxe * 2.0f * dt);
    v[13] = tdxe;
    v[14] = (s2.dac * dxc + s2.tv * dxv) / (dxe * 2.0f * dt);
    v[15] = (w1 * dx2dt - s1.b * s1.v * tdxe) * fr_red + theta * g * aa * p1;
    v[16] = s1.c == 0.0f ? 0.0f
                         : 0.5f * g * (s2.z - s1.z) * s1.da * tdxe - g * aa * tdxe - theta * g * aa * r1 +
                               0.5f * theta * g * s1.da * (sf + svh);
    v[17] = (w2 * dx2dt + s2.b * s2.v * tdxe) * fr_red + theta * g * aa * p2;
    v[18] = s2.c == 0.0f ? 0.0f
                         : g * aa * tdxe + 0.5f * g * (s2.z - s1.z) * s2.da * tdxe - theta * g * aa * r2 +
                               0.5f * theta * g * s2.da * (sf + svh);
    v[19] = s2.fr;

    cache_reach = reach;
    cache_k = k;
    cache = s2;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(cache_reach, cache_k, cache);
}  // namespace wep
