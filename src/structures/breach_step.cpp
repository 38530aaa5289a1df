// One erosion step of the breach model and its initial geometry.
#include "structures/breach_step.h"

#include <cmath>

#include "structures/breach_faces.h"
#include "structures/breach_hydraulics.h"
#include "structures/breach_piping.h"
#include "structures/breach_top.h"

namespace wep {

// Sets up the breach state and runs one erosion step on it, sharing everything through dlb_state.
// dlb_initialization has to run first, since it derives the stations, side slope, settling
// velocities and empty tanks from the input values. Each dlb_sediment_transport call then fixes
// the sediment supply and chooses a routine by breach type, phase and flow direction.
// dlb_interpolat serves the initial storage volumes.
void dlb_sediment_transport(dlb_state& m) {
    // 1: longshore supply from the side with waves.
    if (m.waveupstr == 1) {
        // The result comes back in qsedlongshore. If both wave flags are set, only the upstream
        // side is supplied.
        dlb_sediment_longshore(m);
        m.qtfromupstr = m.qsedlongshore;
    } else if (m.wavedownstr == 1) {
        dlb_sediment_longshore(m);
        m.qtfromdownstr = m.qsedlongshore;
    }
    if (m.overtop_pipe == 1) {
        if (m.flowbreach > 0.0f) m.qtupslope = m.qtfromupstr;
        else if (m.flowbreach < 0.0f) m.qtdownslope = m.qtfromdownstr;
        if (!m.erodetobase) {
            sediment_overtopping_brtop(m);
            // The top goes first, then the face on the outflow side; a flow within 1.0e-11 of zero
            // erodes no face.
            if (m.flowbreach > 1.0e-11f) sediment_overtopping_downslope(m);
            else if (m.flowbreach < -1.0e-11f) sediment_overtopping_upslope(m);
        } else {
            sediment_overtopping_erodedtobase(m);
        }
    } else if (m.overtop_pipe == 2) {
        // If the roof collapses in this call, overtop_pipe changes, but overtopping starts only
        // with the next call.
        sediment_piping(m);
    }
}

void dlb_initialization(dlb_state& m) {
    m.timedlb = m.timedlbbeg + m.dtdlb;
    // Sine of the face angle from its rise over run; it turns a cover thickness measured square to
    // the face into a horizontal width.
    const float fd = m.slopedown / std::sqrt(m.slopedown * m.slopedown + 1.0f);
    const float fu = m.slopeup / std::sqrt(m.slopeup * m.slopeup + 1.0f);
    m.xuptoe = 0.0f;
    m.sedfailmass = m.qtfromupstr = m.qtfromdownstr = m.qtupslope = m.qtdownslope = 0.0f;
    const float h = m.embankheight;
    m.xupcorner = h / m.slopeup;
    m.xdowncorner = m.xupcorner + m.embankcrest;
    m.xdowntoe = m.xdowncorner + h / m.slopedown;
    // Covers take their thickness off the crest.
    auto cover = [&](int32_t present, float& thick, float f) {
        if (present != 1) return;
        // A cover can use up the crest but not make it negative; its thickness is cut to what
        // fits.
        if (thick / f > m.embankcrest) thick = m.embankcrest * f;
        // A thickness of 0.3 on a slope of 0.5 takes 0.3 / 0.447 = 0.67 m. The upstream toe stays
        // the origin, so the downstream stations move for either cover.
        m.embankcrest -= thick / f;
        m.xdowncorner -= thick / f;
        m.xdowntoe -= thick / f;
    };
    // The downstream cover is served first, so on a narrow crest it is the upstream cover that
    // gets thinned. Stations derived from the crest have to wait until both are done.
    cover(m.mcoverdownslope, m.coverthickdownslope, fd);
    cover(m.mcoverupslope, m.coverthickupslope, fu);
    m.zbuptoe = 0.0f;
    m.zbupcorner = m.zbdowncorner = h;
    m.zbdowntoe = 0.0f;
    if (m.headcut) {
        m.xheadcutdown = m.xdowntoe;
        m.xheadcutup = m.xuptoe;
    }
    if (m.overtop_pipe == 1) {
        m.widthbreach = m.pilotwidth;
        m.zbbreach = h - m.pilotdepth;
        // The pilot channel's bottom meets the faces outside the crest corners: a depth of 1 m on
        // a slope of 0.5 puts the brink 2 m further out.
        m.xupbrink = m.xupcorner - m.pilotdepth / m.slopeup;
        m.xdownbrink = m.xdowncorner + m.pilotdepth / m.slopedown;
    } else if (m.overtop_pipe == 2) {
        // pilotelev is the axis of the pipe; the bottom lies half a height lower, and the brinks
        // are taken at that bottom.
        m.zbbreach = m.pilotelev - 0.5f * m.pilotheight;
        m.xupcenter = m.xupcorner - (h - m.pilotelev) / m.slopeup;
        m.xdowncenter = m.xdowncorner + (h - m.pilotelev) / m.slopedown;
        m.xupbrink = m.xupcorner - (h - m.zbbreach) / m.slopeup;
        m.xdownbrink = m.xdowncorner + (h - m.zbbreach) / m.slopedown;
        m.widthbreach = m.pilotwidth;
        m.heightbreach = m.pilotheight;
    }
    m.widthupslope = m.widthdownslope = m.widthbreach;
    m.slopeup_n = m.slopeup;
    m.slopedown_n = m.slopedown;
    if (m.modovertop == 3) {
        // corelocation shifts the core from the middle of the crest, which is the crest left after
        // the covers.
        m.coreupcorner = m.xupcorner + 0.5f * m.embankcrest + m.corelocation - 0.5f * m.corecrest;
        m.coredowncorner = m.coreupcorner + m.corecrest;
        m.coredowntoe = m.coredowncorner + m.coreheight / m.coreslopedown;
        m.coreuptoe = m.coreupcorner - m.coreheight / m.coreslopeup;
        // Share of the core in the embankment's cross section, used as the weight for the mixed
        // soil values: a core of 20 m2 in 80 m2 counts 0.25.
        const float r = (0.5f * ((m.coredowncorner - m.coreupcorner) + (m.coredowntoe - m.coreuptoe)) * m.coreheight) /
                        (0.5f * ((m.xdowncorner - m.xupcorner) + (m.xdowntoe - m.xuptoe)) * h);
        m.ratiocore = r;
        m.compporodlb = r * m.coreporodlb + (1.0f - r) * m.porodlb;
        m.compspecdlb = r * m.corespecdlb + (1.0f - r) * m.specdlb;
        m.compcohesion = r * m.corecohesion + (1.0f - r) * m.cohesion;
        m.comptanfrict = r * m.coretanfrict + (1.0f - r) * m.tanfrict;
        m.compclaycontent = r * m.coreclaycontent + (1.0f - r) * m.claycontent;
        m.ancomp = r * m.ancore + (1.0f - r) * m.anbreach;
        // Both lowest-point markers start at the breach bottom, so there is no core step until
        // erosion lowers one.
        m.xdownslopbg = m.xdownbrink;
        m.xupslopbg = m.xupbrink;
        m.zupslopbg = m.zdownslopbg = m.zbbreach;
        m.slopecoreup = m.coreslopeup;
        m.slopecoredown = m.coreslopedown;
        m.coreupcorner_n = m.coreupcorner;
        m.coredowncorner_n = m.coredowncorner;
    }
    if (m.methodsidelope == 1) {
        // With a core the side slope comes from the mixed soil, so the mixing above has to be done
        // first.
        if (m.modovertop == 3)
            sideslope(m.breachsideslope, m.zbbreach, h, m.compspecdlb, m.rhowdlb, m.compporodlb, m.compcohesion,
                      m.comptanfrict);
        else
            sideslope(m.breachsideslope, m.zbbreach, h, m.specdlb, m.rhowdlb, m.porodlb, m.cohesion, m.tanfrict);
    } else {
        m.breachsideslope = m.breachsideslope0;
    }
    m.breachsideslopeold = m.breachsideslope;
    m.betaupslope = m.betadownslope = m.betabreach;
    // These follow from the side slope and so come after it is chosen: a slope of 1 gives 0.707
    // for both. A zero slope would leave no divisor for cosalpha.
    m.sinalpha = m.breachsideslope / std::sqrt(m.breachsideslope * m.breachsideslope + 1.0f);
    m.cosalpha = m.sinalpha / m.breachsideslope;
    m.wsetdlb = settlingvelocity(m.amiudlb, m.diaseddlb, m.specdlb);
    if (m.modovertop == 3) m.corewsetdlb = settlingvelocity(m.amiudlb, m.corediaseddlb, m.corespecdlb);
    // Only for a reservoir given by its level and volume table: the starting volume is read at the
    // starting level.
    if (m.iupstrm == 1 && m.methodresvr == 0) m.resvrvolume0 = dlb_interpolat(m.zsupstr0, m.resvr_zs, m.resvr_vol);
    if (m.idownstrm == 2 && m.methoddownstore == 0)
        m.downstorevolume0 = dlb_interpolat(m.zsdownstr0, m.downstore_zs, m.downstore_vol);
    m.zsdownstrm = m.zsdownstr0;
    m.flowbreach0 = m.upflowin = m.dsflowin = m.qpeak = m.volwaterout = 0.0f;
    m.virtualtankbreach = m.virtualtankupslope = m.virtualtankdownslope = 0.0f;
}

// Linear interpolation, held at the end values outside the table; xs must ascend. Tables of
// unequal length are used up to the shorter one, and an empty one gives 0. With xs 0, 10 and ys 0,
// 50, x = 4 gives 20.
float dlb_interpolat(float x, const std::vector<float>& xs, const std::vector<float>& ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return 0.0f;
    if (xs[0] > x) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    // The half-open interval skips repeated xs values, so the division never meets a zero step.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (xs[i] <= x && x < xs[i + 1]) return ys[i] + (x - xs[i]) * (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
    return ys[n - 1];
}

}  // namespace wep
