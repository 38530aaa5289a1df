// The erosion rule of one reach of the breach channel, the virtual tanks and the mirror.
#include "structures/breach_segment.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wep {

// Carries the shared arithmetic from a soil set and a flow section to a new bed level and width.
// The soil set goes into segment_erosion, whose bulk volume can be reduced by tank_deduct and is
// the kind of volume lower_and_widen spreads over bed and walls. Bulk volumes include pores while
// rates and tanks count solids, so factors of 1 - p appear at each crossing. mirror_dlb changes
// the state itself, so that code written for flow from upstream can also serve reverse flow.
dlb_soil embankment_soil(const dlb_state& m, float n) {
    return {m.nsedmod, m.diaseddlb, m.specdlb, m.wsetdlb, m.porodlb, n, m.coefkd, m.coeftauc};
}

dlb_soil core_soil(const dlb_state& m) {
    return {m.nsedmodcore, m.corediaseddlb, m.corespecdlb, m.corewsetdlb, m.coreporodlb, m.ancore, m.corecoefkd,
            m.corecoeftauc};
}

segment_result segment_erosion(const dlb_state& m, float q, const trapz_section& f, const dlb_soil& soil, float b,
                               float len, float slope, float beta, float qt_in, float h_capacity) {
    segment_result r;
    r.qt_out = qt_in;
    // A dry section or an unknown law erodes nothing; the entering rate passes on.
    if (f.a <= 0.0f || f.r <= 0.0f || m.dtdlb <= 0.0f || soil.p >= 1.0f) return r;
    const float t = m.breachsideslope;
    const float k = m.breachlocate;
    if (soil.law == 1) {
        const float cap = dlb_sedzhangwu(q, f.a, f.r, h_capacity, b, t, slope, soil.n, soil.d, soil.s, soil.w, soil.p,
                                         beta, k, m.scalingnchsedtran);
        // The adaptation length grows with the water surface width: b = 10, f.h = 1, t = 2 give 11
        // m times adaptlamda.
        const float ls = m.adaptlamda * (b + 2.0f * f.h / t);
        const float x = ls > 0.0f ? std::min(len / ls, 30.0f) : 30.0f;
        // The rate moves from qt_in towards the capacity along the reach: cap = 2, qt_in = 0, x =
        // 1 give 1.26.
        r.qt_out = cap + (qt_in - cap) * std::exp(-x);
        // Negative when more enters than the flow can carry, which stands for deposition.
        r.v = (r.qt_out - qt_in) * m.dtdlb / (1.0f - soil.p);
    } else if (soil.law == 2) {
        const float e = dlb_sedcoh(q, f.a, f.r, soil.n, m.rhowdlb, soil.kd, soil.tauc);
        // f.a / f.r is the wetted perimeter, so less b it is both walls; 0.5 k keeps the walls
        // that erode. Perimeter 14, b = 10, k = 1, beta = 1 give 12 m.
        const float pe = b + 0.5f * k * beta * (f.a / f.r - b);
        r.v = e * m.dtdlb * len * pe;
        r.qt_out = r.v * (1.0f - soil.p) / m.dtdlb + qt_in;
    }
    return r;
}

// v is bulk and the tank holds solids, so they are compared through 1 - p, which must not be zero.
// A tank of 0.6 at p = 0.4 covers 1.0 m3: v = 3 leaves 2 and an empty tank, v = 0.5 leaves 0 and a
// tank of 0.3. A negative v (deposition) changes neither.
void tank_deduct(float& v, float& tank, float p) {
    if (v > 0.0f && tank > 0.0f) {
        if (v > tank / (1.0f - p)) {
            v = v - tank / (1.0f - p);
            tank = 0.0f;
        } else {
            tank = tank - (1.0f - p) * v;
            v = 0.0f;
        }
    }
}

lowering_result lower_and_widen(const dlb_state& m, float v, float a_bed, float a_w, float a_r, bool uniform,
                                float extra_wall, float beta, float b, float z, float p) {
    const float t = m.breachsideslope;
    const float k = m.breachlocate;
    const float wall = std::max(a_r / t, beta * a_w / m.sinalpha);
    lowering_result r;
    // Plan area plus wall terms, so that dz times this sum gives back the volume: v = 2 over 15 +
    // 2 * 2 + 1 lowers by 0.1 m.
    const float divisor = a_bed + k * wall + extra_wall;
    r.dz = divisor > 0.0f ? v / divisor : 0.0f;
    // Only the bed stops at the hard bottom; the walls below still work with the full dz. A
    // negative dz passes through and raises the bed.
    r.dz_b = std::min(r.dz, z - m.zbhardbottom);
    float grow, lose;
    if (uniform) {
        // a_r = a_w: the quotients are those of a wall that retreats evenly.
        grow = std::max(1.0f / t, beta / m.sinalpha) - 1.0f / t;
        lose = 1.0f / t;
    } else {
        // The floor keeps the two quotients finite when the reach has no wall area.
        const float aw = std::max(a_w, 1.0e-10f);
        grow = (wall - a_r / t) / aw;
        lose = a_r / (aw * t);
    }
    // Each of the k eroding walls widens the bottom by its net retreat, while each of the other 2
    // - k narrows it by dz / t, as the bed sinks between sloping sides. The last term gives back
    // the narrowing for the part of dz that the hard bottom stopped.
    r.width = std::max(0.0f, b + k * r.dz * grow - (2.0f - k) * r.dz * lose) + 2.0f * (r.dz - r.dz_b) / t;
    r.width = std::min(r.width, m.embanklength);
    // Solids rate of the lowering that did not happen: 0.06 m over 50 m2 at p = 0.4 in 10 s is
    // 0.18 m3/s.
    r.qt_cut = m.dtdlb > 0.0f ? (r.dz - r.dz_b) * a_bed * (1.0f - p) / m.dtdlb : 0.0f;
    return r;
}

// Calling it twice restores the state, apart from rounding. A new field that belongs to one side
// and is read while the state is mirrored has to be exchanged here too.
void mirror_dlb(dlb_state& m) {
    // Taken before the loop, because the toes are reflected in it as well. With toes at 0 and 40,
    // station 10 becomes 30.
    const float span = m.xuptoe + m.xdowntoe;
    for (float* x : {&m.xuptoe, &m.xupcorner, &m.xdowncorner, &m.xdowntoe, &m.xupcenter, &m.xdowncenter,
                     &m.xheadcutup, &m.xheadcutdown, &m.xupbrink, &m.xdownbrink, &m.xupslopbg, &m.xdownslopbg,
                     &m.coreupcorner_n, &m.coredowncorner_n, &m.coreuptoe, &m.coredowntoe, &m.coreupcorner,
                     &m.coredowncorner})
        *x = span - *x;
    using std::swap;
    // Reflection alone leaves the upstream names on the larger stations; the exchange puts them in
    // order again, and the toes return to their own values.
    swap(m.xuptoe, m.xdowntoe);
    swap(m.xupcorner, m.xdowncorner);
    swap(m.xupcenter, m.xdowncenter);
    swap(m.xheadcutup, m.xheadcutdown);
    swap(m.xupbrink, m.xdownbrink);
    swap(m.xupslopbg, m.xdownslopbg);
    swap(m.zupslopbg, m.zdownslopbg);
    swap(m.coreupcorner_n, m.coredowncorner_n);
    swap(m.coreuptoe, m.coredowntoe);
    swap(m.coreupcorner, m.coredowncorner);
    swap(m.zbuptoe, m.zbdowntoe);
    swap(m.zbupcorner, m.zbdowncorner);
    swap(m.slopeup, m.slopedown);
    swap(m.slopeup_n, m.slopedown_n);
    swap(m.coreslopeup, m.coreslopedown);
    swap(m.slopecoreup, m.slopecoredown);
    swap(m.widthupslope, m.widthdownslope);
    swap(m.betaupslope, m.betadownslope);
    swap(m.anupslope, m.andownslope);
    swap(m.mcoverupslope, m.mcoverdownslope);
    swap(m.coverthickupslope, m.coverthickdownslope);
    swap(m.coveranupslope, m.coverandownslope);
    swap(m.virtualtankupslope, m.virtualtankdownslope);
    swap(m.qtupslope, m.qtdownslope);
    swap(m.qtfromupstr, m.qtfromdownstr);
    swap(m.zsupstrm, m.zsdownstrm);
    swap(m.zsupstrtot, m.zsdownstrtot);
    swap(m.waveupstr, m.wavedownstr);
    // An offset from the middle of the crest, not a station, so it changes sign instead of being
    // reflected.
    m.corelocation = -m.corelocation;
    m.flowbreach = -m.flowbreach;
}

float embankment_surface(const dlb_state& m, float x) {
    if (x <= m.xupcorner) return std::max(0.0f, (x - m.xuptoe) * m.slopeup);
    if (x >= m.xdowncorner) return std::max(0.0f, (m.xdowntoe - x) * m.slopedown);
    return m.embankheight;
}

float inflow_rate(const dlb_state& m) {
    if (m.flowbreach > 0.0f) return m.qtupslope;
    if (m.flowbreach < 0.0f) return m.qtdownslope;
    return 0.0f;
}

}  // namespace wep
