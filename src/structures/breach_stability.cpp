// Clay-core and headcut block stability.
#include "structures/breach_stability.h"

#include <algorithm>
#include <cmath>

#include "structures/breach_hydraulics.h"
#include "structures/breach_segment.h"
#include "structures/breach_top.h"

namespace wep {

namespace {

// Tests two soil blocks against sliding and, when one fails, rewrites the breach geometry and puts
// the freed solids into the virtual tanks. Both tests weigh bed shear and water pressure against
// cohesion and friction, using the helpers here for shear, forces, areas and volumes. claycorestab
// mirrors the state for reverse flow so that core_block handles a single direction, then runs
// base_test. headcutstab measures the channel already cut before it overwrites the geometry those
// volumes depend on.
float bed_shear(const dlb_state& m, float n) {
    if (m.areabreach <= 0.0f || m.radibreach <= 0.0f) return 0.0f;
    const float u = m.flowbreach / m.areabreach;
    return n * n * m.rhowdlb * dlb_g * u * u / std::pow(m.radibreach, 0.333333f);
}

// Water force on a vertical face of width b between zf and zt under the level zs.
float water_force(const dlb_state& m, float zs, float zt, float zf) {
    // Mean of the pressure heads at top and foot times the wetted height: zs = 3, zt = 2, zf = 0
    // give (1 + 3) / 2 * 2 = 4. A level below the foot gives zero.
    return m.rhowdlb * dlb_g * m.widthbreach * 0.5f * (std::max(0.0f, zs - zt) + std::max(0.0f, zs - zf)) *
           std::max(0.0f, std::min(zs, zt) - zf);
}

// The core test for flow from upstream; `shell_to_far_tank` puts the shell material into
// the upstream-face tank (the downstream one of the unmirrored state).
void core_block(dlb_state& m, bool shell_to_far_tank) {
    // These copies hold the geometry before the failure; the freed volumes and the new brinks are
    // worked out from them while the state is overwritten.
    const float zb = m.zbbreach, b = m.widthbreach, t = m.breachsideslope, bl = m.breachlocate;
    const float zd = m.zdownslopbg, zu = m.zupslopbg;
    const float hk = zb - zd;
    const float lt = m.coredowncorner_n - m.coreupcorner_n;
    const float zc = std::min(zb, m.coreheight);
    if (m.coretanfrict <= 0.0f || m.coreheight <= 0.0f || t <= 0.0f) return;
    // One minus the sine of the friction angle, the at-rest earth pressure coefficient: a tangent
    // of 0.577 gives 0.5. The test above keeps the tangent from being zero.
    const float k0 = 1.0f - 1.0f / std::sqrt(1.0f / (m.coretanfrict * m.coretanfrict) + 1.0f);
    float xf, ac;
    // The level zu of the upstream marker chooses the outline. At or above the breach bottom, the
    // block is one trapezoid whose foot xf lies on the core's upstream face at height zd.
    if (zb <= zu) {
        xf = (m.coreupcorner - m.coreuptoe) * std::min(1.0f, zd / m.coreheight) + m.coreuptoe;
        ac = 0.5f * hk * (lt + (m.xdownslopbg - xf));
    } else if (zu > zd) {
        if (zc - zd == 0.0f) return;
        xf = (m.coreupcorner - m.coreuptoe) * std::min(1.0f, zd / m.coreheight) + m.coreuptoe;
        // Station of the downstream side of the block at height zu. It cuts the block into an
        // upper and a lower trapezoid, which share the length xg - xupslopbg.
        const float xg = (m.xdownslopbg - m.coredowncorner_n) * (zc - zu) / (zc - zd) + m.coredowncorner_n;
        ac = 0.5f * (zb - zu) * (lt + xg - m.xupslopbg) + 0.5f * (zu - zd) * (xg - m.xupslopbg + (m.xdownslopbg - xf));
    } else {
        if (zc - zu == 0.0f) return;
        // The upstream marker is not above the slide level, so the foot lies on the line from that
        // marker up to the present core corner.
        xf = (m.coreupcorner_n - m.xupslopbg) * (zd - zu) / (zc - zu) + m.xupslopbg;
        ac = 0.5f * hk * (lt + (m.xdownslopbg - xf));
    }
    const float lb = m.xdownslopbg - xf;
    // Height of shell soil still leaning on the upstream side of the block; zero when the marker
    // is at or below the slide level.
    const float hs = std::max(0.0f, zu - zd);
    const float rg = m.rhowdlb * dlb_g;
    // Shear on the top, the net water force of both sides and the earth pressure of the shell,
    // which grows with the square of hs.
    const float drive = bed_shear(m, m.ancore) * b * lt + water_force(m, m.zsupstrm, zb, zd) -
                        water_force(m, m.zsdownstrm, zb, zd) + k0 * m.rhowdlb * m.specdlb * (1.0f - m.porodlb) * dlb_g * b * hs * hs * 0.5f;
    const float f = zc > 0.0f ? std::min(1.0f, zu / zc) : 1.0f;
    // Saturated core, the shell wedge resting on its sloping face and the water over the block.
    const float weight = rg * b *
                         (((1.0f - m.coreporodlb) * m.corespecdlb + m.coreporodlb) * ac +
                          0.5f * hs * ((m.coreupcorner_n - m.coreuptoe) * f + m.coreuptoe - xf) *
                              ((1.0f - m.porodlb) * m.specdlb + m.porodlb) +
                          (m.coredowncorner_n - xf) * m.depthbreach);
    // Cohesion acts on both side faces and the base, friction on the base through the weight.
    const float resist = (2.0f * ac + lb * b) * m.corecohesion + weight * m.coretanfrict;
    // Written as a negation so that a NaN in either force also counts as no failure.
    if (!(drive > resist)) return;
    if (zu <= 0.0f && zd <= zu) return;  // the shell marker at the base: no divisor
    // The block fails.
    const float vc = ac * b + hk * hk * bl / t * (0.5f * lt + (lb - lt) * 0.333333f);
    const float xs = zu > 0.0f ? (m.xupslopbg - m.xuptoe) * std::min(1.0f, zd / zu) + m.xuptoe : m.xuptoe;
    float vs = 0.0f;
    if (zu >= zb) {
        vs = (xf - xs + m.coreupcorner_n - m.xupslopbg) * 0.5f * hs * b +
             hs * hs * bl / t * (0.5f * (m.coreupcorner_n + xf) - m.xupslopbg + (m.xupslopbg - xs) * 0.333333f);
    } else if (zd < zu) {
        vs = (xf - xs) * 0.5f * hs * b + hs * hs * bl / t * 0.16666667f * (xf - xs);
    }
    // Core area above the old bottom. When the bottom drops by hk the walls above it move back by
    // hk / t, so this area times that distance is freed on each wall.
    const float acw = (m.coredowncorner_n - m.coreupcorner_n + m.coredowncorner - m.coreupcorner) * 0.5f *
                      std::max(0.0f, m.coreheight - zb);
    const float asw = (m.xdownbrink - 0.5f * (m.xupbrink + m.xupcorner)) * (m.embankheight - zb);
    // mirror_dlb exchanges the two slope tanks, so in a mirrored state the upstream name is the
    // one that ends up as the real downstream tank.
    float& shell_tank = shell_to_far_tank ? m.virtualtankupslope : m.virtualtankdownslope;
    shell_tank += ((asw - acw) * bl * hk / t + vs) * (1.0f - m.porodlb);
    m.virtualtankbreach += (bl * acw * hk / t + vc) * (1.0f - m.coreporodlb);
    m.xdownbrink = m.xdownslopbg;
    m.zbbreach = zd;
    // The bottom now meets the upstream side at height zd, on the line from the toe to the marker:
    // a marker at 8 m, 2 m high, with zd = 1 and the toe at 0 gives 4 m. This has to precede the
    // marker update below.
    m.xupbrink = zd <= zu ? (m.xupslopbg - m.xuptoe) * zd / zu + m.xuptoe : xf;
    m.coredowncorner_n = m.xdownslopbg;
    // Uses the lowered zbbreach, so it has to come after that assignment.
    m.coreupcorner_n = (m.coreupcorner - m.coreuptoe) * m.zbbreach / m.coreheight + m.coreuptoe;
    if (zd < zu) {
        m.xupslopbg = m.xupbrink;
        m.zupslopbg = m.zbbreach;
    }
}


// Integral over [a, c] of w*s + bl*s^2/(2t), s the surface height (exact on linear pieces).
float channel_volume(const dlb_state& m, float a, float c, float w) {
    const float bl = m.breachlocate, t = m.breachsideslope;
    return over_pieces(a, c, m.xupcorner, m.xdowncorner, [&](float x1, float x2) {
        const float l = x2 - x1, s1 = embankment_surface(m, x1), s2 = embankment_surface(m, x2);
        // The mean of a squared linear height is (s1*s1 + s1*s2 + s2*s2) / 3: heights 0 and 3 give
        // 3. Cutting at the crest corners keeps each piece linear.
        return w * l * (s1 + s2) * 0.5f + bl / (2.0f * t) * l * (s1 * s1 + s1 * s2 + s2 * s2) / 3.0f;
    });
}

// Profile of the block above the base at x.
float block_profile(const dlb_state& m, float x) {
    const float zb = m.zbbreach;
    if (x <= m.xuptoe || x >= m.xdowntoe) return 0.0f;
    // Straight line from toe to brink; when the brink has reached the toe there is no run to
    // divide by and the full height stands.
    if (x < m.xupbrink) return m.xupbrink > m.xuptoe ? zb * (x - m.xuptoe) / (m.xupbrink - m.xuptoe) : zb;
    if (x > m.xdownbrink) return m.xdowntoe > m.xdownbrink ? zb * (m.xdowntoe - x) / (m.xdowntoe - m.xdownbrink) : zb;
    return zb;
}

float block_area(const dlb_state& m, float a, float c) {
    return over_pieces(a, c, m.xupbrink, m.xdownbrink, [&](float x1, float x2) {
        return (x2 - x1) * 0.5f * (block_profile(m, x1) + block_profile(m, x2));
    });
}

// Volume of the present breach channel between the headcuts, above the breach bottom.
float present_channel(const dlb_state& m) {
    const float h = m.embankheight, zb = m.zbbreach, b = m.widthbreach, bl = m.breachlocate, t = m.breachsideslope;
    const float xhu = m.xheadcutup, xhd = m.xheadcutdown, xub = m.xupbrink, xdb = m.xdownbrink;
    const float xuc = m.xupcorner, xdc = m.xdowncorner;
    // Without overlap between the headcuts and the channel, or with headcuts that have met, there
    // is nothing to subtract.
    if (xhd <= xub || xhu >= xdb || xhd <= xhu || h <= 0.0f) return 0.0f;
    const float e = h - zb, et = e / t;
    // Horizontal run of each face between the breach bottom and the crest.
    const float bu = (xuc - m.xuptoe) * e / h, bd = (m.xdowntoe - xdc) * e / h;
    const float hu = std::max(0.0f, embankment_surface(m, xhu) - zb), hd = std::max(0.0f, embankment_surface(m, xhd) - zb);
    // A whole face: the triangular prism over the bottom width plus a pyramid for each wall. bw =
    // 4, e = 2, b = 3, t = 1, bl = 2 give 12 + 5.33 m3.
    auto wedge = [&](float bw) { return 0.5f * bw * e * b + bl * 0.16666667f * bw * et * e; };
    auto walls = [&](float bw, float hh, float lc) { return bl * 0.16666667f * (e * et * bw - (hh * hh / t) * (bw - lc)); };
    auto between = [&](float h1, float h2, float l) {
        return (h1 + h2) * 0.5f * b * l + bl * 0.16666667f * (h1 * h1 + h1 * h2 + h2 * h2) / t * l;
    };
    auto partial = [&](float hh, float l) { return (0.5f * hh * b + bl * 0.16666667f * hh * hh / t) * l; };
    float vp = 0.0f;
    // Crest length between the headcuts, where the channel has its full depth e.
    const float lcrest = std::min(xhd, xdc) - std::max(xhu, xuc);
    if (lcrest > 0.0f) vp += lcrest * e * b + bl * 0.5f * lcrest * et * e;
    // Upstream face.
    if (xhd >= xuc) {
        if (xhu < xub) vp += wedge(bu);
        else if (xhu < xuc) vp += walls(bu, hu, xuc - xhu);
    } else if (xhu >= xub) {
        // Both headcuts stand on this face, so the depth runs linearly from hu to hd.
        vp += between(hu, hd, xhd - xhu);
    } else {
        vp += partial(hd, xhd - xub);
    }
    // Downstream face.
    if (xhu <= xdc) {
        if (xhd > xdb) vp += wedge(bd);
        else if (xhd > xdc) vp += walls(bd, hd, xhd - xdc);
    } else if (xhd <= xdb) {
        vp += between(hu, hd, xhd - xhu);
    } else {
        vp += partial(hu, xdc + bd - xhu);
    }
    return vp;
}

}  // namespace

// Without flow the core is not tested. base_test runs in each case, on the unmirrored frame of the
// caller and after any drop of the bottom.
void claycorestab(dlb_state& m, bool mirrored) {
    if (m.flowbreach > 0.0f) {
        core_block(m, mirrored);
    } else if (m.flowbreach < 0.0f) {
        mirror_dlb(m);
        core_block(m, true);
        mirror_dlb(m);
    }
    base_test(m);
}

void headcutstab(dlb_state& m) {
    const float q = m.flowbreach, b = m.widthbreach, zb = m.zbbreach, h = m.embankheight;
    const float xhu = m.xheadcutup, xhd = m.xheadcutdown;
    const float hu = block_profile(m, xhu), hd = block_profile(m, xhd);
    const float ah = block_area(m, xhu, xhd);
    const float tau = bed_shear(m, m.anbreach);
    float shear, aw;
    if (q > 0.0f) {
        shear = tau * b * (xhd - m.xupbrink);
        // Water resting on the block: mean depth over the sloping upstream part plus the flow
        // depth over the top. Its weight adds to the friction.
        aw = 0.5f * (std::max(0.0f, m.zsupstrm - hu) + std::max(0.0f, m.zsupstrm - zb)) * std::max(0.0f, m.xupbrink - xhu) +
             (xhd - m.xupbrink) * m.depthbreach;
    } else {
        shear = tau * b * (m.xdownbrink - xhu);
        aw = 0.5f * (std::max(0.0f, m.zsdownstrm - hd) + std::max(0.0f, m.zsdownstrm - zb)) *
                 std::max(0.0f, xhd - m.xdownbrink) +
             (m.xdownbrink - xhu) * m.depthbreach;
    }
    // Water push on a face from the base up to zb, per unit width: zs = 3 and zb = 2 give 4.
    auto push = [&](float zs) { return 0.5f * (std::max(0.0f, zs - zb) + zs) * std::min(zs, zb); };
    const float rg = m.rhowdlb * dlb_g;
    const float drive = shear + rg * b * std::fabs(push(m.zsupstrm) - push(m.zsdownstrm));
    const float resist = (2.0f * ah + (xhd - xhu) * b) * m.cohesion +
                         (((1.0f - m.porodlb) * m.specdlb + m.porodlb) * ah + aw) * m.tanfrict * b * rg;
    if (!(drive > resist) || m.breachsideslope <= 0.0f) return;
    // The block is washed away.
    const float vhu = channel_volume(m, m.xuptoe, xhu, m.widthupslope);
    const float vhd = channel_volume(m, xhd, m.xdowntoe, m.widthdownslope);
    const float vp = present_channel(m);
    // The order matters: the downstream width first takes in the upstream one, so widthbreach
    // becomes the largest of all three.
    m.widthdownslope = std::max(m.widthdownslope, m.widthupslope);
    m.widthbreach = std::max(m.widthbreach, m.widthdownslope);
    const float t = m.breachsideslope, bl = m.breachlocate, bn = m.widthbreach;
    // Opening cut through to the base: the embankment's section times the width, plus wall soil of
    // h * h / (2t) per metre of crest and a third of that per metre of face.
    const float vn = h * 0.5f * (m.embankcrest + m.xdowntoe - m.xuptoe) * bn +
                     bl * ((h * h * 0.5f / t) * m.embankcrest +
                           (h * h * 0.16666667f / t) * ((m.xdowntoe - m.xdowncorner) + (m.xupcorner - m.xuptoe)));
    // Only soil not already removed by the existing channel is freed, and a negative difference
    // adds nothing.
    m.virtualtankbreach += std::max(0.0f, vn - vp - vhu - vhd) * (1.0f - m.porodlb);
    m.xupbrink = m.xdownbrink = 0.5f * (m.xuptoe + m.xdowntoe);
    m.zbbreach = 0.0f;
    m.modovertop = 1;
    m.headcut = false;
    // Sends later transport steps to the eroded-to-base routine.
    m.erodetobase = true;
    m.xheadcutdown = m.xuptoe;
    m.xheadcutup = m.xdowntoe;
    m.widthupslope = m.widthdownslope = m.widthbreach;
}

}  // namespace wep
