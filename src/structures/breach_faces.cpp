// Overtopping erosion of the downstream face, and of the upstream face through the mirror.
#include "structures/breach_faces.h"

#include <algorithm>
#include <cmath>

#include "structures/breach_hydraulics.h"
#include "structures/breach_segment.h"
#include "structures/breach_stability.h"
#include "structures/breach_top.h"

namespace wep {

namespace {

// The slope is rise over run: 0.5 gives a sine of about 0.447.
float face_sine(float s) { return s / std::sqrt(s * s + 1.0f); }

// Integral of W^2/2 over the face from x_s (top of the eroded face at height z_s) to the
// toe, the eroded face being the straight line from (x_s, z_s) to the toe.
float face_flattening(const dlb_state& m, float xs, float zs, float c6) {
    // W is the height of the original surface above the eroded line. It is linear between the
    // corners, so each piece is exact with c6 = 1/6: W falling from 3 to 0 over a length of 6
    // gives 9.
    const float xt = m.xdowntoe, h = m.embankheight;
    const float run = xt - xs;
    if (run <= 0.0f) return 0.0f;
    float xs_pts[4], w[4];
    int n = 0;
    xs_pts[n] = xs;
    w[n++] = embankment_surface(m, xs) - zs;
    if (xs < m.xupcorner) {
        xs_pts[n] = m.xupcorner;
        // The second term is the eroded line's height at the corner, scaled down from zs by the
        // distance to the toe.
        w[n++] = h - zs * (xt - m.xupcorner) / run;
    }
    if (xs < m.xdowncorner) {
        xs_pts[n] = m.xdowncorner;
        w[n++] = h - zs * (xt - m.xdowncorner) / run;
    }
    xs_pts[n] = xt;
    w[n++] = 0.0f;
    float v = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const float l = xs_pts[i + 1] - xs_pts[i];
        v += l * c6 * (w[i] * w[i] + w[i] * w[i + 1] + w[i + 1] * w[i + 1]);
    }
    return v;
}

// a_r weights each strip of wall by its share of the lowering, which is full at the brink and zero
// at the toe.
struct face_areas {
    float a_w = 0.0f, a_r = 0.0f;
};

// Wall area and drop-weighted wall area of the face from x_b to the toe, the face
// pivoting about the toe (mode 1 end heights).
face_areas face_wall_areas(const dlb_state& m, float xb, float zb) {
    const float xt = m.xdowntoe, xdc = m.xdowncorner, xuc = m.xupcorner, h = m.embankheight;
    const float run = xt - xb;
    face_areas r;
    if (run <= 0.0f) return r;
    auto drop = [&](float x) { return (xt - x) / run; };
    // Both faces pass through the toe, so the wall height is the difference of the two slopes
    // times the distance from it.
    const float wdc = (xt - xdc) * (m.slopedown - m.slopedown_n);
    if (xb >= xdc) {
        // With the brink on the downstream face the wall is one triangle. Run 10 and slopes 0.5
        // and 0.3 give height 2, a_w = 10 and a_r about 6.67.
        const float wb = run * (m.slopedown - m.slopedown_n);
        r.a_w = run * wb * 0.5f;
        r.a_r = run * 0.33333f * wb;
        return r;
    }
    float wb;
    // On the crest the wall reaches up to the full height; on the upstream face it reaches only
    // the original surface there, and is cut at zero.
    if (xb >= xuc) wb = h - zb;
    else wb = std::max(0.0f, (xb - m.xuptoe) * m.slopeup - zb);
    float px[3], pw[3];
    int n = 0;
    px[n] = xb;
    pw[n++] = wb;
    if (xb < xuc) {
        px[n] = xuc;
        pw[n++] = h - (xt - xuc) * m.slopedown_n;
    }
    px[n] = xdc;
    pw[n++] = wdc;
    for (int i = 0; i + 1 < n; ++i) {
        const float l = px[i + 1] - px[i];
        const float a = pw[i], c = pw[i + 1], ra = drop(px[i]), rc = drop(px[i + 1]);
        r.a_w += l * (a + c) / 2.0f;
        // Exact integral of the product of two linear functions, wall height and drop share, over
        // the piece.
        r.a_r += l * (a * ra + c * rc + (a + c) * (ra + rc)) / 6.0f;
    }
    const float l = xt - xdc;
    r.a_w += l * wdc / 2.0f;
    r.a_r += l * 0.3333f * drop(xdc) * wdc;
    return r;
}

// While the cover lasts it is the only thing eroded on the face: slope and brink stay put, and the
// mode functions take over in the step after it is worn through.
void erode_cover(dlb_state& m) {
    const float q = m.flowbreach, t = m.breachsideslope, k = m.breachlocate, b = m.widthdownslope;
    const float sf = face_sine(m.slopedown);
    const trapz_section f = flowtrapz(q, b, sf, m.coverandownslope, t);
    const float e = dlb_sedcoh(q, f.a, f.r, m.coverandownslope, m.rhowdlb, m.covercoefkd, m.covercoeftauc);
    const float xt = m.xdowntoe, xb = m.xdownbrink, zb = m.zbbreach;
    const float len = std::sqrt((xt - xb) * (xt - xb) + zb * zb);
    // Area over hydraulic radius is the wetted perimeter; less the bed it is both wet sides, and
    // k/2 keeps k of them. Without a radius only the bed counts.
    const float pe = f.r > 0.0f ? b + 0.5f * k * m.betadownslope * (f.a / f.r - b) : b;
    const float v = e * m.dtdlb * len * pe;
    m.qtdownslope = v * (1.0f - m.coverporodlb) / m.dtdlb + m.qtbreach;
    m.coverthickdownslope -= e * m.dtdlb;
    // The channel widens only where the side erosion term exceeds 1/t, and no further than the
    // embankment's length.
    m.widthdownslope =
        std::min(m.embanklength, b + k * e * m.dtdlb * (std::max(1.0f / t, m.betadownslope / m.sinalpha) - 1.0f / t));
    if (m.coverthickdownslope <= 0.0f) m.mcoverdownslope = 0;
}

// The face turns about the toe. The eroded volume becomes a lowering at the brink, the lowering a
// flatter slope, and the slope a retreat of the brink.
void surface_mode(dlb_state& m) {
    if (!(m.slopedown_n > 0.0f)) {
        // A face eroded flat has no slope to move its brink along: no face erosion this step.
        m.qtdownslope = m.qtbreach;
        return;
    }
    const float q = m.flowbreach, t = m.breachsideslope, k = m.breachlocate, p = m.porodlb;
    const float xt = m.xdowntoe;
    float xb = m.xdownbrink, zb = m.zbbreach;
    // 1: soil of the flattening walls.
    const float vv = (1.0f / t - 1.0f / m.breachsideslopeold) * face_flattening(m, xb, zb, 0.166667f);
    // Wall soil goes into the tank as solids, without pores, for each of the k walls. This comes
    // before tank_deduct() so that soil fallen in this step counts against this step's erosion.
    m.virtualtankdownslope += k * vv * (1.0f - p);
    // 2-4: flow and erosion volume.
    const float sf = face_sine(m.slopedown_n);
    const trapz_section f = flowtrapz(q, m.widthdownslope, sf, m.andownslope, t);
    const float len = std::sqrt((xt - xb) * (xt - xb) + zb * zb);
    segment_result e = segment_erosion(m, q, f, embankment_soil(m, m.andownslope), m.widthdownslope, len, sf,
                                       m.betadownslope, m.qtbreach);
    m.qtdownslope = e.qt_out;
    tank_deduct(e.v, m.virtualtankdownslope, p);
    // 5-7: areas, lowering, width.
    const float a_bed = 0.5f * (xt - xb) * m.widthdownslope;
    const face_areas fa = face_wall_areas(m, xb, zb);
    const lowering_result lw = lower_and_widen(m, e.v, a_bed, fa.a_w, fa.a_r, false, 0.0f, m.betadownslope,
                                               m.widthdownslope, zb, p);
    m.widthdownslope = lw.width;
    // 8: new face and brink retreat.
    const float zn = std::max(1.0e-11f, zb - lw.dz_b);
    m.slopedown_n = zn / std::max(1.0e-4f, xt - xb);
    // The brink retreats at unchanged height until the new slope meets it. With zb = 4, run 8 and
    // lowering 1 the slope is 0.375 and the retreat 2.667, and 0.375 times 10.667 is 4 again.
    const float d = lw.dz_b / m.slopedown_n;
    m.qtdownslope -= lw.qt_cut;
    // 9: brink.
    if (xb - d < m.xupbrink) {
        // The flat top is used up, so both faces meet in a ridge. x0 is where the two face lines
        // cross, and from now on the breach level drops as the ridge wears back.
        const float x0 = (m.slopeup_n * m.xuptoe + m.slopedown_n * xt) / (m.slopeup_n + m.slopedown_n);
        xb = std::min(xb, std::max(x0, m.xuptoe));
        zb = m.slopedown_n * (xt - xb);
        m.xupbrink = xb;
    } else {
        xb = std::max(xb - d, m.xupbrink);
    }
    m.xdownbrink = xb;
    m.zbbreach = zb;
    // 10.
    if (m.zbbreach <= 1.0e-4f) {
        m.erodetobase = true;
        // The soil still waiting on both faces moves to the breach's tank, so its volume is kept
        // when the faces are gone.
        m.virtualtankbreach += m.virtualtankupslope + m.virtualtankdownslope;
        m.virtualtankupslope = m.virtualtankdownslope = 0.0f;
    }
}

// A step in the face moves upstream. Its migration rate sets the advance, the advance sets the
// widening, and the volume removed follows from both.
void headcut_mode(dlb_state& m, bool upstream_face) {
    const float q = m.flowbreach, k = m.breachlocate, p = m.porodlb;
    const float xt = m.xdowntoe, xut = m.xuptoe, xdc = m.xdowncorner, xuc = m.xupcorner, h = m.embankheight;
    float xb = m.xdownbrink, zb = m.zbbreach;
    // 1: migration rate.
    const float qw = m.widthbreach > 0.0f ? std::fabs(q) / m.widthbreach : 0.0f;
    const float dh = zb - m.zbdowntoe;
    float c;
    if (m.mheadcut == 1) {
        // Discharge per width times drop is turned from cubic metres to cubic feet per second for
        // this formula, and the resulting feet per hour back to metres per second.
        const float a = std::pow(std::max(0.0f, qw * dh * 35.3147f), 0.33333f);
        const float kk = m.erodindex;
        // a0 is the threshold below which the headcut stands still. Near an index of 0.0099 the
        // inner logarithm reaches zero, so small indices take no threshold instead of dividing by
        // it.
        const float a0 = kk > 0.01f ? std::pow(189.0f * std::sqrt(kk) * std::exp(-3.23f / std::log(101.0f * kk)), 0.33333f)
                                    : 0.0f;
        // The two branches meet at 18.2, where the logarithmic one gives about 0.75.
        const float cc = kk < 18.2f ? 3.04f - 0.79f * std::log(kk) : 0.75f;
        c = std::max(0.0f, a - a0) * cc * 0.3048f / 3600.0f;
    } else if (m.mheadcut == 3) {
        // This mode and the next differ only in the power of the drop. The floor of 5 percent of
        // the height keeps the headcut moving when the drop is small.
        c = m.coefct * std::pow(qw, 0.3333f) * std::pow(std::max(0.05f * h, dh), 0.3333f);
    } else {
        c = m.coefct * std::pow(qw, 0.3333f) * std::sqrt(std::max(0.05f * h, dh));
    }
    // 2.
    float zh = zb;
    if (m.xheadcutdown > xb) {
        zh = (xt - m.xheadcutdown) * zb / (xt - xb);
        // A headcut partway down the face has less height than the brink and moves faster in
        // proportion: with the toe floor at zero, zb = 8 and zh = 4 double the rate.
        const float div = std::max(0.01f * dh, zh - m.zbdowntoe);
        c = div > 0.0f ? c * dh / div : 0.0f;  // no drop at the headcut: it does not move
    }
    // 3-6.
    const float dx = c * m.dtdlb;
    m.xheadcutdown -= dx;
    // Past the upstream brink the breach level falls along the upstream slope. This must use the
    // old brink position, which the next line moves.
    if (m.xheadcutdown < m.xupbrink) zb = std::max(0.0f, zb - dx * m.slopeup_n);
    m.xupbrink = std::min(m.xupbrink, m.xheadcutdown);
    xb = std::min(xb, m.xheadcutdown);
    // The headcut has cut through to the upstream toe, or almost nothing is left above the base:
    // both brinks go to that toe and later steps use the surface mode.
    if (m.xheadcutdown <= xut || zb < 1.0e-4f * h) {
        m.xupbrink = xb = xut;
        zb = upstream_face ? 1.0e-5f : 0.0f;
        m.modovertop = 1;
        m.erodetobase = true;
        m.headcut = false;
    }
    m.xdownbrink = xb;
    m.zbbreach = zb;
    // 7: widening.
    const float db = std::min(0.165f * k * dx, m.embanklength - m.widthdownslope);
    m.widthdownslope = std::min(m.embanklength, m.widthdownslope + db);
    // 8: volume.
    const float b = m.widthdownslope;
    const float xh = m.xheadcutdown;
    const float dw = std::max(0.0f, b - m.widthbreach);
    float v;
    if (xh >= xdc) {
        const float zs = (xt - xh) * h / (xt - xdc);
        // Three parts: the block cut by the headcut, the wall above it where the face channel is
        // wider than the breach, and the strip gained by widening from the headcut to the toe. The
        // other cases change only the strip's side area and the surface height.
        v = dx * zh * b + std::max(0.0f, zs - zh) * dx * dw + 0.5f * db * zs * (xt - xh);
    } else if (xh >= xuc) {
        v = dx * zh * b + std::max(0.0f, h - zh) * dx * dw + db * h * (0.5f * (xt - xdc) + xdc - xh);
    } else {
        const float zs = (xh - xut) * h / (xuc - xut);
        v = dx * zh * b + std::max(0.0f, zs - zh) * dx * dw + db * h * (0.5f * (xt - xdc) + xdc - xuc) +
            0.5f * db * (h + zs) * (xuc - xh);
    }
    // 9-10.
    m.qtdownslope = m.qtbreach + (1.0f - p) * v / m.dtdlb;
    headcutstab(m);
}

// Here the brink (xb, zb) and the top of the shell face (xs, zs) are separate points: they move
// together until the brink reaches the core, then the shell drops away and bares the core's face.
void core_face_mode(dlb_state& m, bool upstream_face) {
    if (!(m.slopedown_n > 0.0f)) {
        // A face eroded flat has no slope to move its brink along: no face erosion this step.
        m.qtdownslope = m.qtbreach;
        return;
    }
    const float q = m.flowbreach, t = m.breachsideslope, k = m.breachlocate, p = m.porodlb;
    const float xt = m.xdowntoe, xdc = m.xdowncorner, h = m.embankheight;
    float xb = m.xdownbrink, zb = m.zbbreach;
    float xs = m.xdownslopbg, zs = m.zdownslopbg;
    const float bd = m.betadownslope;
    // 1: soil of the flattening walls over the shell face.
    const float vv = (1.0f / t - 1.0f / m.breachsideslopeold) * face_flattening(m, xs, zs, 0.1666667f);
    m.virtualtankdownslope += k * vv * (1.0f - p);
    // 2-3: flow on the shell face and its erosion.
    const float sf = face_sine(m.slopedown_n);
    const trapz_section f = flowtrapz(q, m.widthdownslope, sf, m.andownslope, t);
    const float len = std::sqrt((xt - xs) * (xt - xs) + zs * zs);
    segment_result e =
        segment_erosion(m, q, f, embankment_soil(m, m.andownslope), m.widthdownslope, len, sf, bd, m.qtbreach);
    m.qtdownslope = e.qt_out;
    tank_deduct(e.v, m.virtualtankdownslope, p);
    // 4: areas over the shell face and the wall between brink and shell top.
    const float run = xt - xs;
    const float a_bed = 0.5f * run * m.widthdownslope;
    face_areas fa;
    if (run > 0.0f) {
        const float wdc = (xt - xdc) * (m.slopedown - m.slopedown_n);
        if (xs < xdc) {
            // The same areas as in face_wall_areas(), but measured from the shell top instead of
            // the brink.
            const float a = h - zs, c = wdc, ra = 1.0f, rc = (xt - xdc) / run, l = xdc - xs;
            fa.a_w = l * (a + c) / 2.0f + (xt - xdc) * wdc / 2.0f;
            fa.a_r = l * (a * ra + c * rc + (a + c) * (ra + rc)) / 6.0f + (xt - xdc) * 0.3333f * rc * wdc;
        } else {
            const float ws = run * (m.slopedown - m.slopedown_n);
            fa.a_w = run * ws * 0.5f;
            fa.a_r = run * 0.33333f * ws;
        }
    }
    // Wall between brink and shell top: the mean of its two end heights times the distance.
    const float a_up = 0.5f * (xs - xb) * (2.0f * h - zs - zb);
    // 5-6: lowering and width.
    const lowering_result lw = lower_and_widen(m, e.v, a_bed, fa.a_w, fa.a_r, false, k * bd * a_up / m.sinalpha, bd,
                                               m.widthdownslope, zs, p);
    const float dzb = lw.dz_b;
    m.widthdownslope = lw.width;
    m.qtdownslope -= lw.qt_cut;
    m.slopedown_n = (zs - dzb) / std::max(1.0e-4f, run);
    // 7: by where the brink stands.
    if (xb > m.coredowncorner_n) {
        const float d = dzb / m.slopedown_n;
        if (xb - d < m.coredowncorner_n) {
            // Part of the lowering is spent on the retreat to the core corner and only the rest
            // lowers the shell: 0.5 at slope 0.5 with 0.6 to go spends 0.3 and lowers it by 0.2.
            zs -= dzb - (xb - m.coredowncorner_n) * m.slopedown_n;
            xb = m.coredowncorner_n;
        } else {
            xb -= d;
        }
        xs = xb;
    } else if (zs > m.coreheight) {
        zs -= dzb;
        xs = zs >= m.coreheight ? m.coredowncorner_n
                                : m.coredowncorner_n + (m.coreheight - zs) * (m.coredowntoe - m.coredowncorner) / m.coreheight;
    } else {
        m.slopecoredown = m.coreheight / std::max(1.0e-8f, m.coredowntoe - m.coredowncorner);
        zs -= dzb;
        // The shell top slides down the core's downstream face, at most to the core's toe.
        xs = std::min(xs + dzb / m.slopecoredown, m.coredowntoe);
        const float lc = std::sqrt((zb - zs) * (zb - zs) + (xs - m.coredowncorner_n) * (xs - m.coredowncorner_n));
        if (lc > 0.01f * m.coreheight) {
            const float sc = (zb - zs) / lc;
            const trapz_section fc = flowtrapz(q, m.widthdownslope, sc, m.ancore, t);
            segment_result ec = segment_erosion(m, q, fc, core_soil(m), m.widthdownslope, lc, sc, bd, m.qtbreach, f.h);
            // Both segment results start from the same inflow qtbreach, so it is taken off once to
            // avoid counting it twice.
            m.qtdownslope += ec.qt_out - m.qtbreach;
            tank_deduct(ec.v, m.virtualtankbreach, m.coreporodlb);
            const float fr = std::max(0.0f, (m.coreheight - zs) - (zb - zs) * (xs - m.coredowncorner) / (xs - xb));
            const float dzc_div = m.widthdownslope * lc +
                                  (0.5f * k * bd / m.sinalpha) *
                                      (0.5f * std::max(0.0f, m.coredowncorner - xb) * (std::max(0.0f, m.coreheight - zb) + fr) +
                                       0.5f * (xs - m.coredowncorner) * fr);
            const float dzc = dzc_div > 0.0f ? ec.v / dzc_div : 0.0f;
            const float xc = m.coredowncorner + (m.coredowntoe - m.coredowncorner) * std::max(0.0f, 1.0f - zb / m.coreheight);
            const float au = 0.5f * (xc - m.coredowncorner_n) * dzb;
            // The core cut, less the area au, is treated as a triangle, so the corner moves back
            // by twice its mean depth over the sine, but by no more than dzc / sc.
            const float dxc = sc > 0.0f ? std::min(2.0f * std::max(0.0f, lc * dzc - au) / lc / sc, dzc / sc) : 0.0f;
            if (m.coredowncorner_n - dxc <= m.coreupcorner_n) {
                m.slopecoredown = (zb - zs) / (xs - m.coredowncorner_n);
                // The core's top is worn to a ridge, where its two faces cross. An overshoot of
                // 0.3 with a downstream slope of 2 and an upstream slope of 1 gives ee = 0.2.
                const float ee = (m.coreupcorner_n - (m.coredowncorner_n - dxc)) * m.slopecoredown /
                                 (m.slopecoredown + m.slopecoreup);
                m.coredowncorner_n = m.coreupcorner_n - ee;
                zb -= ee * m.slopecoreup;
                m.coreupcorner_n = m.coredowncorner_n;
                // The brink must stay above the shell top, since the difference gives the slope of
                // the bare core face.
                zb = std::max(zb, zs + 1.0e-7f);
            } else {
                m.coredowncorner_n -= dxc;
            }
        }
        xb = m.coredowncorner_n;
        // The geometry is stored before claycorestab(), which works on the model state and not on
        // these locals.
        m.xdownbrink = xb;
        m.zbbreach = zb;
        m.xdownslopbg = xs;
        m.zdownslopbg = zs;
        claycorestab(m, upstream_face);
        return;
    }
    m.xdownbrink = xb;
    m.zbbreach = zb;
    m.xdownslopbg = xs;
    m.zdownslopbg = zs;
}

void downslope(dlb_state& m, bool upstream_face) {
    const float h = m.embankheight;
    // The brink has practically reached the toe, so there is no face left: sediment and width pass
    // through from the breach.
    if (m.xdowntoe - m.xdownbrink <= 0.01f * h) {
        m.qtdownslope = m.qtbreach;
        m.widthdownslope = m.widthbreach;
        return;
    }
    // Side erosion on the face fades as it gets wider than the breach: equal widths give the full
    // factor, 1.5 times gives 0.4, and 2.25 times or more gives zero.
    const float ratio = m.widthdownslope > 0.0f ? 1.8f * m.widthbreach / m.widthdownslope - 0.8f : 1.0f;
    m.betadownslope = m.betabreach * std::min(1.0f, std::max(0.0f, ratio));
    if (m.mcoverdownslope == 1) {
        erode_cover(m);
        return;
    }
    if (m.modovertop == 1) surface_mode(m);
    else if (m.modovertop == 2) headcut_mode(m, upstream_face);
    else if (m.modovertop == 3) core_face_mode(m, upstream_face);
    // With almost no flat top left the breach takes over the face's width, but it does not get
    // narrower.
    if (m.xdownbrink <= m.xupbrink + 0.01f * h) m.widthbreach = std::max(m.widthbreach, m.widthdownslope);
}

}  // namespace

void sediment_overtopping_downslope(dlb_state& m) { downslope(m, false); }

// Between the two mirror calls the downstream fields hold the upstream face. The second call must
// be reached on every path, or the model stays turned round.
void sediment_overtopping_upslope(dlb_state& m) {
    mirror_dlb(m);
    downslope(m, true);
    mirror_dlb(m);
}

}  // namespace wep
