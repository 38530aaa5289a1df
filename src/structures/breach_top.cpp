// Breach-top erosion and erosion to the base.
#include "structures/breach_top.h"

#include <algorithm>
#include <cmath>

#include "structures/breach_hydraulics.h"
#include "structures/breach_segment.h"

namespace wep {

namespace {

// Derives the sine and cosine from the wall tangent, so it has to run after update_side_slope and
// before the sine is used. The tangent must not be zero because the cosine is found by dividing by
// it. A tangent of 1 gives 0.7071 for both.
void set_wall_angle(dlb_state& m) {
    const float t = m.breachsideslope;
    m.sinalpha = t / std::sqrt(t * t + 1.0f);
    m.cosalpha = m.sinalpha / t;
}

}  // namespace

wall_integral wall_integrals(const dlb_state& m, float xa, float xb, float zb) {
    wall_integral w;
    const float e = m.embankheight - zb;
    // A piece counts as crest when it lies within both corners. Cutting at the corners keeps each
    // piece either level or on one face, which the closed forms below depend on.
    auto crest = [&](float x1, float x2) { return x1 >= m.xupcorner && x2 <= m.xdowncorner; };
    w.area = over_pieces(xa, xb, m.xupcorner, m.xdowncorner, [&](float x1, float x2) {
        const float l = x2 - x1;
        if (crest(x1, x2)) return l * e;
        return l * ((embankment_surface(m, x1) - zb) + (embankment_surface(m, x2) - zb)) * 0.5f;
    });
    w.half_sq = over_pieces(xa, xb, m.xupcorner, m.xdowncorner, [&](float x1, float x2) {
        const float l = x2 - x1;
        if (crest(x1, x2)) return l * 0.5f * e * e;
        const float d1 = embankment_surface(m, x1) - zb, d2 = embankment_surface(m, x2) - zb;
        // Exact integral of D^2/2 for a height that varies linearly from d1 to d2. With l = 2, d1
        // = 0 and d2 = 3 it gives 2/6 * 9 = 3.
        return l * 0.1666667f * (d1 * d1 + d1 * d2 + d2 * d2);
    });
    return w;
}

// Overwrites breachsideslope, so callers copy it to breachsideslopeold first. Any method other
// than 1 puts the initial slope back.
void update_side_slope(dlb_state& m, float spec, float poro, float coh, float tanphi) {
    if (m.methodsidelope == 1) sideslope(m.breachsideslope, m.zbbreach, m.embankheight, spec, m.rhowdlb, poro, coh, tanphi);
    else m.breachsideslope = m.breachsideslope0;
}

void base_test(dlb_state& m) {
    if (m.zbbreach <= 1.0e-6f) {
        m.erodetobase = true;
        // The face tanks are emptied after the transfer, so calling this again below the base adds
        // nothing twice.
        m.virtualtankbreach += m.virtualtankupslope + m.virtualtankdownslope;
        m.virtualtankupslope = 0.0f;
        m.virtualtankdownslope = 0.0f;
    }
}

void sediment_overtopping_brtop(dlb_state& m) {
    const float h = m.embankheight;
    const float q = m.flowbreach;
    const float k = m.breachlocate;
    const float qin = inflow_rate(m);
    // 1-2: side slope.
    m.breachsideslopeold = m.breachsideslope;
    // The material exposed at the breach bottom picks the soil values: cover first, then the
    // composite soil in mode 3, otherwise the embankment soil.
    if (m.mcoverbreach == 1) update_side_slope(m, m.coverspecdlb, m.coverporodlb, m.cohesion, m.tanfrict);
    else if (m.modovertop == 3) update_side_slope(m, m.compspecdlb, m.compporodlb, m.compcohesion, m.comptanfrict);
    else update_side_slope(m, m.specdlb, m.porodlb, m.cohesion, m.tanfrict);
    const float t = m.breachsideslope;
    // 3: soil released (or taken back) by the change of wall angle.
    if (m.mcoverbreach != 1) {
        // Turning a wall of height D from the old to the new angle sweeps D^2/2 times the change
        // in cotangent. From tangent 2 to 1 the change is 0.5, so a 4 m wall releases 4 m2 per
        // metre of length. A steeper wall makes the volume negative and draws on the tank.
        const float vw = (1.0f / t - 1.0f / m.breachsideslopeold) * wall_integrals(m, m.xupbrink, m.xdownbrink, m.zbbreach).half_sq;
        const float p = m.modovertop == 3 ? m.compporodlb : m.porodlb;
        m.virtualtankbreach += k * vw * (1.0f - p);
    }
    // 4-5: wall angle and critical section.
    set_wall_angle(m);
    // Needs the tangent updated above, since the section shape depends on it.
    const trapz_section f = critflowtrapz(q, m.widthbreach, t);
    m.depthbreach = f.h;
    m.areabreach = f.a;
    m.radibreach = f.r;
    // Widening per unit of bed lowering, never negative. For tangent 1 and betabreach 1 it is
    // 1.414 - 1 = 0.414; for betabreach 0.5 the wall term 0.707 is below 1 and the width stays.
    const float grow = std::max(m.betabreach / m.sinalpha, 1.0f / t) - 1.0f / t;
    // 6: the cover layer erodes first.
    if (m.mcoverbreach == 1) {
        const float r = dlb_sedcoh(q, f.a, f.r, m.coveranbreach, m.rhowdlb, m.covercoefkd, m.covercoeftauc);
        // f.a / f.r is the wetted perimeter, so subtracting the width leaves the two wetted walls.
        // With perimeter 10, width 6 and betabreach 1, k = 2 counts both walls (10) and k = 1
        // counts one (8). A zero radius gives no eroding length.
        const float pe = f.r > 0.0f ? m.widthbreach + 0.5f * k * m.betabreach * (f.a / f.r - m.widthbreach) : 0.0f;
        const float v = r * m.dtdlb * (m.xdownbrink - m.xupbrink) * pe;
        m.qtbreach = q == 0.0f ? 0.0f : (1.0f - m.coverporodlb) * v / m.dtdlb + qin;
        const float dz = r * m.dtdlb;
        m.widthbreach = std::min(m.embanklength, m.widthbreach + k * dz * grow);
        m.zbbreach -= dz;
        // Lowering by dz on a sloping face moves the brink outward by dz over the slope: 0.1 m on
        // a slope of 0.5 shifts it 0.2 m.
        m.xupbrink -= dz / m.slopeup_n;
        m.xdownbrink += dz / m.slopedown_n;
        m.coverthickbreach -= dz;
        if (m.coverthickbreach <= 0.0f) m.mcoverbreach = 0;
        // This branch returns early, so it makes its own base test; the soil branch reaches the
        // one at the end.
        base_test(m);
        return;
    }
    // 7: core or embankment soil.
    const bool in_core = m.modovertop == 3 && m.coreheight >= m.zbbreach;
    const dlb_soil soil = in_core ? core_soil(m) : embankment_soil(m, m.anbreach);
    // Keeps a minimum length of 1 % of the embankment height, so the erosion length stays positive
    // when the brinks meet.
    const float len = std::max(0.01f * h, m.xdownbrink - m.xupbrink);
    segment_result e = segment_erosion(m, q, f, soil, m.widthbreach, len, 0.0f, m.betabreach, qin);
    if (q == 0.0f) {
        e.qt_out = 0.0f;
        if (soil.law == 1) e.v = 0.0f;
    }
    m.qtbreach = e.qt_out;
    // Must come before step 8, which turns e.v into lowering and widening.
    tank_deduct(e.v, m.virtualtankbreach, soil.p);
    // 8: bed and walls.
    const float ab = len * m.widthbreach;
    const float as = wall_integrals(m, m.xupbrink, m.xdownbrink, m.zbbreach).area;
    const float zb_old = m.zbbreach;
    const lowering_result lw = lower_and_widen(m, e.v, ab, as, as, true, 0.0f, m.betabreach, m.widthbreach, zb_old, soil.p);
    const float dzh = lw.dz_b;
    m.zbbreach -= dzh;
    m.qtbreach -= lw.qt_cut;
    m.widthbreach = lw.width;
    // 9-10: brinks by mode.
    if (m.modovertop == 1) {
        m.xdownbrink += dzh / m.slopedown_n;
        m.xupbrink -= dzh / m.slopeup_n;
    } else if (m.modovertop == 2) {
        // The headcut positions bound both brinks in this mode, so the top cannot extend past
        // either headcut.
        m.xdownbrink = std::min(m.xheadcutdown, m.xdownbrink + dzh / m.slopedown_n);
        m.xupbrink = std::max(m.xheadcutup, m.xupbrink - dzh / m.slopeup_n);
    } else if (m.modovertop == 3) {
        if (m.coreheight > m.zbbreach) {
            // zbbreach is already lowered, so adding dzh back restores the height at the start of
            // the step. Above the recorded break point the slope runs from that point to the
            // moving corner: (4 - 1) / 6 = 0.5. Below it the initial core face applies. The tiny
            // floor prevents division by zero.
            m.slopecoredown = m.zbbreach > m.zdownslopbg
                                  ? (m.zbbreach + dzh - m.zdownslopbg) / std::max(m.xdownslopbg - m.coredowncorner_n, 1.0e-13f)
                                  : m.coreheight / std::max(m.coredowntoe - m.coredowncorner, 1.0e-13f);
            m.coredowncorner_n += dzh / m.slopecoredown;
            m.slopecoreup = m.zbbreach > m.zupslopbg
                                ? (m.zbbreach + dzh - m.zupslopbg) / std::max(m.coreupcorner_n - m.xupslopbg, 1.0e-13f)
                                : m.coreheight / std::max(m.coreupcorner - m.coreuptoe, 1.0e-13f);
            m.coreupcorner_n -= dzh / m.slopecoreup;
        }
        // Compared with the core corner just moved: a brink outside it retreats on the embankment
        // slope, otherwise it is set to the corner and never lies inside the core.
        if (m.xdownbrink > m.coredowncorner_n) m.xdownbrink += dzh / m.slopedown_n;
        else m.xdownbrink = m.coredowncorner_n;
        if (m.coreupcorner_n > m.xupbrink) m.xupbrink -= dzh / m.slopeup_n;
        else m.xupbrink = m.coreupcorner_n;
        // Once the bottom drops below the recorded break point, the point follows the brink and
        // bottom down, which changes the slope choice above in later steps.
        if (m.zupslopbg > m.zbbreach) {
            m.xupslopbg = m.xupbrink;
            m.zupslopbg = m.zbbreach;
        }
        if (m.zdownslopbg > m.zbbreach) {
            m.xdownslopbg = m.xdownbrink;
            m.zdownslopbg = m.zbbreach;
        }
    }
    // 11.
    base_test(m);
}

void sediment_overtopping_erodedtobase(dlb_state& m) {
    const float h = m.embankheight;
    const float q = m.flowbreach;
    const float k = m.breachlocate;
    const bool core = m.modovertop == 3;
    // 1: side slope.
    m.breachsideslopeold = m.breachsideslope;
    if (core) update_side_slope(m, m.compspecdlb, m.compporodlb, m.compcohesion, m.comptanfrict);
    else update_side_slope(m, m.specdlb, m.porodlb, m.cohesion, m.tanfrict);
    const float t = m.breachsideslope;
    // 2: tank over the whole embankment.
    const float lb = m.xdowntoe - m.xuptoe;
    const float lf = (m.xupcorner - m.xuptoe) + (m.xdowntoe - m.xdowncorner);
    const float lc = m.xdowncorner - m.xupcorner;
    // Depth of the bottom below the embankment base, zero while the bottom is at or above it.
    const float fz = std::max(0.0f, -m.zbbreach);
    const float p_walls = core ? m.compporodlb : m.porodlb;
    // Closed form of the D^2/2 integral over faces and crest, with height fz at the toes and h +
    // fz at the crest. For h = 3, lf = 12, lc = 4 and fz = 0 it is (8 - 4) * 9 = 36: 18 from the
    // crest and 18 from the faces.
    m.virtualtankbreach += k * (1.0f - p_walls) * (1.0f / t - 1.0f / m.breachsideslopeold) *
                           ((0.5f * lb - 0.33333f * lf) * h * h + 0.5f * lb * fz * fz + 0.5f * fz * (lb + lc) * h);
    // 3-4.
    set_wall_angle(m);
    m.betabreach = 1.6f;
    // The section now follows from the two water levels, not from critical flow at discharge q.
    const trapz_section f = flowtrapz1(m.zsupstrtot, m.zsdownstrtot, m.zbbreach, m.widthbreach, t);
    m.depthbreach = f.h;
    m.areabreach = f.a;
    m.radibreach = f.r;
    // 5-6: erosion over the whole base.
    const float qin = inflow_rate(m);
    const bool dry = q == 0.0f || f.a <= 0.0f;
    segment_result e = segment_erosion(m, q, f, embankment_soil(m, m.anbreach), m.widthbreach, lb, 0.0f, m.betabreach, qin);
    if (dry) e = {};
    m.qtbreach = e.qt_out;
    if (core) {
        const float core_in = (core_soil(m).law == 1 && q <= 0.0f) ? m.qtdownslope : qin;
        segment_result c = segment_erosion(m, q, f, core_soil(m), m.widthbreach, lb, 0.0f, m.betabreach, core_in);
        if (dry) c = {};
        // Embankment and core results are weighted by the core share: with ratiocore 0.3, rates of
        // 10 and 20 give 13. The volumes are blended the same way before the tank is settled.
        m.qtbreach = (1.0f - m.ratiocore) * m.qtbreach + m.ratiocore * c.qt_out;
        e.v = (1.0f - m.ratiocore) * e.v + m.ratiocore * c.v;
        tank_deduct(e.v, m.virtualtankbreach, m.compporodlb);
    } else {
        tank_deduct(e.v, m.virtualtankbreach, m.porodlb);
    }
    // 7-8: bed and walls.
    const float eh = h - m.zbbreach;
    const float ab = lb * m.widthbreach;
    // Side area of one wall: two trapezoids under the faces and a rectangle under the crest. With
    // h = 3 and the bottom at -1, the height runs from 1 at the toes to 4 at the crest.
    const float as = 0.5f * (fz + eh) * (m.xdowntoe - m.xdowncorner) + eh * m.embankcrest +
                     0.5f * (fz + eh) * (m.xupcorner - m.xuptoe);
    const lowering_result lw =
        lower_and_widen(m, e.v, ab, as, as, true, 0.0f, m.betabreach, m.widthbreach, m.zbbreach, m.porodlb);
    m.widthbreach = lw.width;
    m.zbbreach -= lw.dz_b;
    m.qtbreach -= lw.qt_cut;
    // 9-10.
    if (q > 0.0f) m.qtdownslope = m.qtbreach;
    else if (q < 0.0f) m.qtupslope = m.qtbreach;
    // Both faces take the breach width, while the transport rate above goes just to the face the
    // water leaves by. At zero flow neither rate is changed.
    m.widthdownslope = m.widthupslope = m.widthbreach;
}

}  // namespace wep
