// Piping erosion and pipe-top collapse.
#include "structures/breach_piping.h"

#include <algorithm>
#include <cmath>

#include "core/output_sink.h"
#include "structures/breach_hydraulics.h"
#include "structures/breach_segment.h"

namespace wep {

// Advances the pipe breach by one step and then tests whether its roof holds. sediment_piping
// picks the inflow side from the sign of flowbreach, derives a flow section from the water level
// there, turns the law chosen by nsedmod into lowerings, and moves bottom, width, brinks and
// centres before handing over the outflow rate. It ends in pipetopstab, which therefore sees the
// new geometry. A collapse there switches the shared state to overtopping.
void sediment_piping(dlb_state& m) {
    m.breachsideslope = 1.0e15f;
    // With no flow nothing erodes and no rates are handed on, but the roof can still fail under
    // standing water.
    const float q = m.flowbreach;
    if (q == 0.0f) {
        pipetopstab(m);
        return;
    }
    const bool from_up = q > 0.0f;
    const float z_in = from_up ? m.zsupstrm : m.zsdownstrm;
    const float qt_in = from_up ? m.qtfromupstr : m.qtfromdownstr;
    (from_up ? m.qtupslope : m.qtdownslope) = qt_in;
    // Copies of the geometry at the start of the step; section 6 changes the state while the
    // formulas keep using these.
    const float zb = m.zbbreach, b = m.widthbreach, hp = m.heightbreach, h_emb = m.embankheight;
    const float k = m.breachlocate, p = m.porodlb, dt = m.dtdlb;
    const float lp = m.xdowncenter - m.xupcenter;
    // 3: flow section.
    const bool full = z_in >= zb + hp;
    trapz_section f;
    float n;
    if (!full) {
        // A partly filled pipe runs at 0.72 of the head over its floor: level 2.0 over floor 1.0
        // gives 0.72 m. A level below the floor gives zero area, and the erosion is skipped.
        f.h = std::max(0.0f, 0.72f * (z_in - zb));
        f.a = b * f.h;
        f.r = (2.0f * f.h + b) > 0.0f ? f.a / (2.0f * f.h + b) : 0.0f;
        n = m.anbreach;
    } else {
        f.h = hp;
        f.a = b * hp;
        // Area over the full perimeter 2(b + hp), roof included: b = 2 and hp = 1 give 2 / 6 =
        // 0.33 m.
        f.r = 0.5f * f.a / (b + hp);
        // A full pipe in non-cohesive soil takes the breach Manning coefficient (no friction
        // factor of the pipe is ever given); in cohesive soil 0.55 of it.
        n = m.nsedmod == 1 ? m.anbreach : 0.55f * m.anbreach;
    }
    m.depthbreach = f.h;
    m.areabreach = f.a;
    m.radibreach = f.r;
    float dz = 0.0f, dzb = 0.0f, dzt = 0.0f;
    const float room_top = std::max(0.0f, h_emb - zb - hp);
    if (f.a > 0.0f && f.r > 0.0f && dt > 0.0f) {
        if (m.nsedmod == 1) {
            const float cap = dlb_sedzhangwu(q, f.a, f.r, f.h, b, 1.0e15f, 0.0f, n, m.diaseddlb, m.specdlb, m.wsetdlb, p,
                                             m.betabreach, k, m.scalingnchsedtran);
            const float ls = m.adaptlamda * b;
            // The exponent is capped at 30, where exp(-x) is negligible; a zero adaptation length
            // also gives 30, so the outflow equals the capacity.
            const float x = ls > 0.0f ? std::min(lp / ls, 30.0f) : 30.0f;
            m.qtbreach = cap + (qt_in - cap) * std::exp(-x);
            const float v = (m.qtbreach - qt_in) * dt / (1.0f - p);
            // Eroding surface: k walls and the floor, plus the roof when full. With lp = 10, b =
            // 2, hp = 1, k = 2 it is 60 m2 full and 40 m2 otherwise.
            const float ae = full ? lp * (2.0f * b + k * hp) : lp * (k * hp + b);
            dz = ae > 0.0f ? v / ae : 0.0f;
            dzb = std::min(dz, zb - m.zbhardbottom);
            if (full) dzt = std::min(dz, room_top);
        } else if (m.nsedmod == 2) {
            float e = dlb_sedcoh(q, f.a, f.r, n, m.rhowdlb, m.coefkd, m.coeftauc);
            // Spreads the erosion of the wetted part over the whole wall height: b = 2, hp = 1,
            // f.h = 0.5, k = 2 give 3 / 4 = 0.75.
            if (!full && (k * hp + b) > 0.0f) e *= (k * f.h + b) / (k * hp + b);
            dz = e * dt;
            dzb = std::min(dz, zb - m.zbhardbottom);
            if (full) dzt = std::min(dz, room_top);
            // Built from the limited lowerings, so soil held back by the hard bottom or lacking
            // above the roof does not enter the outflow rate.
            const float v = full ? lp * (dz * k * hp + (dzt + dzb) * b) : lp * (dz * k * hp + dzb * b);
            m.qtbreach = v * (1.0f - p) / dt + qt_in;
        } else {
            m.qtbreach = qt_in;
        }
    } else {
        m.qtbreach = qt_in;
    }
    // 6: geometry.
    m.zbbreach -= dzb;
    m.widthbreach = std::min(m.embanklength, m.widthbreach + k * dz);
    // Lowering the floor moves both brinks outward along the faces: 0.1 m on a slope of 0.5 is 0.2
    // m.
    m.xupbrink -= dzb / m.slopeup_n;
    m.xdownbrink += dzb / m.slopedown_n;
    m.heightbreach += full ? dzb + dzt : dzb;
    // 7: hand-over.
    (from_up ? m.qtdownslope : m.qtupslope) = m.qtbreach;
    // Needs the new brinks and the new height, so it follows both updates; the next step takes its
    // pipe length from these centres.
    m.xdowncenter = m.xdownbrink - 0.5f * m.heightbreach / m.slopedown_n;
    m.xupcenter = m.xupbrink + 0.5f * m.heightbreach / m.slopeup_n;
    m.widthupslope = m.widthdownslope = m.widthbreach;
    pipetopstab(m);
}

void pipetopstab(dlb_state& m) {
    const float hp = m.heightbreach, zb = m.zbbreach, h = m.embankheight, b = m.widthbreach, p = m.porodlb;
    // Stations where the roof line meets the two faces, hp above the brinks.
    const float xu = m.xupbrink + hp / m.slopeup;
    const float xd = m.xdownbrink - hp / m.slopedown;
    const float l = xd - xu;
    const float top = h - zb - hp;
    const float at = 0.5f * (l + m.embankcrest) * top;
    const float wu = std::max(0.0f, m.zsupstrm - hp - zb), wd = std::max(0.0f, m.zsdownstrm - hp - zb);
    // Wetted height of the face above the roof, which stops at the crest, while wu and wd keep the
    // full water depth.
    const float su = std::max(0.0f, std::min(m.zsupstrm, h) - hp - zb);
    const float sd = std::max(0.0f, std::min(m.zsdownstrm, h) - hp - zb);
    const float rc = 2.0f * at * m.cohesion;
    const float rg = m.rhowdlb * dlb_g;
    // Saturated soil plus the water standing on both faces, each as horizontal length times mean
    // depth. With wu = 3, su = 2 and slope 0.5 that is 4 m times 2 m.
    const float fv = b * (rg * ((1.0f - p) * m.specdlb + p) * at + rg * (su / m.slopeup) * (wu - 0.5f * su) +
                          rg * (sd / m.slopedown) * (wd - 0.5f * sd));
    const float fh = rg * b * std::fabs((wu - 0.5f * su) * su - (wd - 0.5f * sd) * sd);
    const bool vertical = fv > rc;
    const bool horizontal = fh > rc;
    if (vertical) host_line(" Collapse of enbankment top due to vertical forces");
    if (horizontal) host_line(" Collapse of enbankment top due to horizontal forces");
    if (vertical || horizontal) {
        // The block goes into the tank once, however many tests it fails.
        m.overtop_pipe = 1;
        // With overtop_pipe = 1 the next dlb_sediment_transport call takes the overtopping branch.
        m.modovertop = 1;
        m.virtualtankbreach += at * b * (1.0f - p);
    }
}

}  // namespace wep
