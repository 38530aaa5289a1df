// The breach erosion model over whole runs and single steps: a homogeneous embankment
// overtopped from a pilot channel down to its base, a pipe that collapses into an open
// breach, reverse flow on a symmetric embankment, invariants over random steps, and the
// solids balance of the breach-top erosion worked out by hand.
#include <algorithm>
#include <cmath>
#include <random>

#include "structures/breach_cards.h"
#include "structures/breach_faces.h"
#include "structures/breach_hydraulics.h"
#include "structures/breach_piping.h"
#include "structures/breach_stability.h"
#include "structures/breach_step.h"
#include "structures/breach_top.h"
#include "test_breach_soil.h"
#include "test_util.h"

namespace wep {
namespace {

dlb_state embankment(int pipe, int law, int mode = 1) { return test::embankment(pipe, law, mode); }

// Broad-crested weir flow over the breach bottom for the two levels (drowned flow reduced).
float weir_flow(const dlb_state& m, float zu, float zd) {
    const float hw = zu - m.zbbreach;
    if (hw <= 0.0f) return 0.0f;
    const float top = m.widthbreach + 0.8f * hw / m.breachsideslope;
    const float sub = zd > m.zbbreach ? std::sqrt(std::max(0.0f, 1.0f - std::pow((zd - m.zbbreach) / hw, 3.0f))) : 1.0f;
    return 1.7f * top * std::pow(hw, 1.5f) * sub;
}

void set_water(dlb_state& m, float zu, float zd, float q) {
    m.zsupstrm = m.zsupstrtot = zu;
    m.zsdownstrm = m.zsdownstrtot = zd;
    m.flowbreach = q;
}

TEST(BreachErosion, OvertoppingRunsFromThePilotChannelToTheBaseAndWidens) {
    for (int law : {1, 2}) {
        dlb_state m = embankment(1, law);
        EXPECT_EQ(m.zbbreach, 4.8f);
        EXPECT_REL(m.xupbrink, 10.0 - 0.4, 1e-6);
        EXPECT_REL(m.xdownbrink, 14.0 + 0.4, 1e-6);
        float zb_prev = m.zbbreach, w_prev = m.widthbreach;
        int steps_to_base = -1;
        for (int step = 0; step < 20000 && steps_to_base < 0; ++step) {
            set_water(m, 5.4f, 0.5f, weir_flow(m, 5.4f, 0.5f));
            dlb_sediment_transport(m);
            ASSERT_LE(m.zbbreach, zb_prev + 1e-6f) << "law " << law << " step " << step;
            ASSERT_GE(m.zbbreach, m.zbhardbottom - 1e-6f);
            ASSERT_LE(m.widthbreach, m.embanklength);
            zb_prev = m.zbbreach;
            if (m.erodetobase) steps_to_base = step;
        }
        ASSERT_GE(steps_to_base, 0) << "law " << law;
        EXPECT_GT(m.widthbreach, w_prev);
        // At the base the breach widens and its three reach widths agree.
        const float w_base = m.widthbreach;
        for (int step = 0; step < 50; ++step) {
            set_water(m, 5.4f, 0.5f, weir_flow(m, 5.4f, 0.5f));
            dlb_sediment_transport(m);
        }
        EXPECT_GT(m.widthbreach, w_base) << "law " << law;
        EXPECT_EQ(m.widthupslope, m.widthbreach);
        EXPECT_EQ(m.widthdownslope, m.widthbreach);
        EXPECT_EQ(m.betabreach, 1.6f);
    }
}

// The breach top on the crest: the solids that leave equal what the bed and the two walls
// lost plus what the tank gave, A_bed = L b and A_wall = E L by hand.
TEST(BreachErosion, BreachTopKeepsTheSolidsBalance) {
    for (float hard : {-10.0f, 3.999f}) {
        dlb_state m = embankment(1, 2);
        m.methodsidelope = 2;  // constant side slope: no soil released by the walls
        m.breachsideslope = m.breachsideslope0 = 1.5f;
        m.xupbrink = m.xupcorner;
        m.xdownbrink = m.xdowncorner;
        m.zbbreach = 4.0f;
        m.widthbreach = 2.0f;
        m.virtualtankbreach = 0.001f;
        m.zbhardbottom = hard;
        set_water(m, 5.5f, 0.0f, 6.0f);
        m.qtupslope = 0.0f;
        const dlb_state before = m;
        sediment_overtopping_brtop(m);
        const float t = 1.5f, k = 2.0f, p = m.porodlb;
        const float sina = t / std::sqrt(t * t + 1.0f);
        const float wall = std::max(m.betabreach / sina, 1.0f / t);
        const double len = 4.0, e = 1.0, ab = len * 2.0, as = e * len;
        const double dzh = before.zbbreach - m.zbbreach;
        // Width: + k dzb (wall - 1/t) + 2 (dzb - dzh)/t; solve for dzb.
        const double dw = m.widthbreach - before.widthbreach;
        const double dzb = (dw + 2.0 * dzh / t) / (k * (wall - 1.0 / t) + 2.0 / t);
        EXPECT_GT(dzh, 0.0);
        const double solids_out = m.qtbreach * before.dtdlb;
        const double from_tank = before.virtualtankbreach - m.virtualtankbreach;
        const double from_soil = (1.0 - p) * (dzh * ab + k * as * wall * dzb);
        EXPECT_REL(solids_out, from_tank + from_soil, 2e-4) << hard;
        if (hard > 0.0f) {
            EXPECT_EQ(m.zbbreach, hard);
            EXPECT_GT(dzb, dzh);
        }
        EXPECT_FLOAT_EQ(m.xdownbrink, before.xdownbrink + dzh / m.slopedown_n);
    }
}

// Once the breach has reached the base, every erosion step keeps the soil volume: the solids
// the flow carries off in the step, plus what the virtual tank gained from the flattening walls
// less what it gave, equal (1 - porosity) times the growth of the breach's cut through the
// embankment (norm per step in test_breach_soil.h). Over a known flow series (forward, reverse
// and zero flow), both erosion laws, one or two eroding walls, a hard bottom at the base and one
// below it (the breach deepens with a flattening side slope and the tank takes the slumped
// soil). With one eroding wall the side slope is held constant: the model narrows the bottom on
// the other wall's side as for a wall at the same slope, but gives only the eroding wall's
// slumped soil to the tank.
TEST(BreachErosion, ErosionAtTheBaseKeepsTheSoilVolumeEveryStep) {
    struct Case {
        int law;
        float walls, hard;
    };
    for (const Case c : {Case{1, 2.0f, 0.0f}, Case{2, 2.0f, 0.0f}, Case{1, 1.0f, 0.0f}, Case{2, 1.0f, 0.0f},
                         Case{1, 2.0f, -1.5f}, Case{2, 2.0f, -1.5f}, Case{1, 1.0f, -1.5f}, Case{2, 1.0f, -1.5f}}) {
        dlb_state m = embankment(1, c.law);
        m.breachlocate = c.walls;
        m.zbhardbottom = c.hard;
        if (c.walls == 1.0f) m.methodsidelope = 2;
        for (int step = 0; step < 20000 && !m.erodetobase; ++step) {
            set_water(m, 5.4f, 0.5f, weir_flow(m, 5.4f, 0.5f));
            dlb_sediment_transport(m);
        }
        ASSERT_TRUE(m.erodetobase) << "law " << c.law << " walls " << c.walls << " hard " << c.hard;
        int checked = 0;
        double moved = 0.0, slumped = 0.0;
        for (int step = 0; step < 400; ++step) {
            // The pool falls from 5.4 m to 1 m and rises again; once in 50 steps the water stands
            // still and every 7th step it runs back.
            const float zu = 1.0f + 4.4f * std::fabs(std::cos(0.01f * static_cast<float>(step)));
            const bool reverse = step % 7 == 3;
            const float hi = zu, lo = 0.3f;
            const float q = step % 50 == 10 ? 0.0f : weir_flow(m, hi, lo);
            if (reverse) set_water(m, lo, hi, -q);
            else set_water(m, hi, lo, q);
            const dlb_state before = m;
            dlb_sediment_transport(m);
            if (m.widthbreach >= m.embanklength) break;  // the cut has reached the embankment's ends
            const double qt_in = q == 0.0f ? 0.0 : (reverse ? before.qtfromdownstr : before.qtfromupstr);
            const test::soil_step bal = test::soil_balance(before, m, qt_in);
            EXPECT_NEAR(bal.imbalance(), 0.0, bal.tolerance(m.porodlb))
                << "law " << c.law << " walls " << c.walls << " hard " << c.hard << " step " << step << " q " << q;
            moved += bal.carried;
            slumped += std::fabs(1.0 / m.breachsideslope - 1.0 / before.breachsideslope);
            ++checked;
        }
        EXPECT_GT(checked, 100) << "law " << c.law << " walls " << c.walls << " hard " << c.hard;
        EXPECT_GT(moved, 1.0) << "law " << c.law << " walls " << c.walls << " hard " << c.hard;
        if (c.hard < 0.0f && c.walls == 2.0f) {
            EXPECT_GT(slumped, 0.01) << "law " << c.law << ": the side slope took no part";
        }
    }
}

TEST(BreachErosion, ZeroFlowErodesNothing) {
    for (int pipe : {1, 2}) {
        dlb_state m = embankment(pipe, 1);
        m.cohesion = 20000.0f;  // the pipe roof holds
        set_water(m, 1.0f, 0.5f, 0.0f);
        const dlb_state before = m;
        dlb_sediment_transport(m);  // returns: no root search for a zero flow
        EXPECT_EQ(m.zbbreach, before.zbbreach);
        EXPECT_EQ(m.widthbreach, before.widthbreach);
        EXPECT_EQ(m.overtop_pipe, pipe);
    }
}

TEST(BreachErosion, PipeErodesAndCollapsesIntoAnOpenBreach) {
    dlb_state m = embankment(2, 2);
    m.cohesion = 8000.0f;
    const float w0 = m.widthbreach, h0 = m.heightbreach;
    EXPECT_REL(m.zbbreach, 2.0 - 0.15, 1e-6);
    test::CaptureOutput out;
    int collapsed = -1;
    float tank_before = 0.0f;
    for (int step = 0; step < 20000 && collapsed < 0; ++step) {
        const float head = 4.5f - (m.zbbreach + 0.5f * m.heightbreach);
        const float area = m.widthbreach * m.heightbreach;
        set_water(m, 4.5f, 0.3f, 0.6f * area * std::sqrt(2.0f * 9.81f * std::max(0.0f, head)));
        tank_before = m.virtualtankbreach;
        dlb_sediment_transport(m);
        EXPECT_EQ(m.widthupslope, m.widthbreach);
        EXPECT_EQ(m.widthdownslope, m.widthbreach);
        if (m.overtop_pipe == 1) collapsed = step;
    }
    ASSERT_GE(collapsed, 0);
    EXPECT_GT(m.widthbreach, w0);
    EXPECT_GT(m.heightbreach, h0);
    EXPECT_EQ(m.modovertop, 1);
    EXPECT_NE(out.text().find(" Collapse of enbankment top due to "), std::string::npos);
    EXPECT_GT(m.virtualtankbreach, tank_before);
    // The next steps run the open breach: it deepens.
    const float zb = m.zbbreach;
    for (int step = 0; step < 200; ++step) {
        set_water(m, 4.5f, 0.3f, weir_flow(m, 4.5f, 0.3f));
        dlb_sediment_transport(m);
    }
    EXPECT_LT(m.zbbreach, zb);
}

// A block that fails both tests writes both lines and goes into the tank once.
TEST(BreachErosion, PipeRoofFailingBothWaysCountsItsVolumeOnce) {
    dlb_state m = embankment(2, 2);
    m.cohesion = 1.0f;
    m.zsupstrm = 4.9f;
    m.zsdownstrm = 0.0f;
    test::CaptureOutput out;
    pipetopstab(m);
    const float hp = m.heightbreach, zb = m.zbbreach;
    const double l = (m.xdownbrink - hp / 0.5) - (m.xupbrink + hp / 0.5);
    const double at = 0.5 * (l + 4.0) * (5.0 - zb - hp);
    EXPECT_EQ(out.text(),
              " Collapse of enbankment top due to vertical forces\n"
              " Collapse of enbankment top due to horizontal forces\n");
    EXPECT_REL(m.virtualtankbreach, at * m.widthbreach * (1.0 - m.porodlb), 1e-5);
    EXPECT_EQ(m.overtop_pipe, 1);
}

// Reverse flow on a symmetric embankment is the mirror image of forward flow.
TEST(BreachErosion, ReverseFlowMirrorsForwardFlow) {
    for (int mode : {1, 2}) {
        for (int law : {1, 2}) {
            dlb_state f = embankment(1, law, mode);
            dlb_state r = f;
            const float span = f.xdowntoe;
            for (int step = 0; step < 400; ++step) {
                const float q = weir_flow(f, 5.4f, 0.5f);
                set_water(f, 5.4f, 0.5f, q);
                set_water(r, 0.5f, 5.4f, -q);
                dlb_sediment_transport(f);
                dlb_sediment_transport(r);
                ASSERT_NEAR(r.zbbreach, f.zbbreach, 1e-3f) << mode << law << " step " << step;
                ASSERT_NEAR(r.widthbreach, f.widthbreach, 1e-3f);
                ASSERT_NEAR(r.widthupslope, f.widthdownslope, 1e-3f);
                ASSERT_NEAR(span - r.xupbrink, f.xdownbrink, 1e-3f);
                ASSERT_NEAR(span - r.xdownbrink, f.xupbrink, 1e-3f);
                ASSERT_NEAR(r.qtupslope, f.qtdownslope, 1e-4f * std::max(1.0f, f.qtdownslope));
                ASSERT_NEAR(r.virtualtankupslope, f.virtualtankdownslope, 1e-4f);
                ASSERT_EQ(r.erodetobase, f.erodetobase);
                ASSERT_EQ(r.modovertop, f.modovertop);
            }
        }
    }
}

// Random soils, flows and levels: the bottom stays on or above the hard bottom (outside
// cover erosion), widths stay within [0, embankment length], everything stays finite.
TEST(BreachErosion, InvariantsOverRandomSteps) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int run = 0; run < 200; ++run) {
        const int mode = 1 + run % 3;
        dlb_state m;
        dlb_default(m);
        m.embankheight = 2.0f + 8.0f * u(rng);
        m.embankcrest = 1.0f + 6.0f * u(rng);
        m.slopeup = 0.2f + 0.6f * u(rng);
        m.slopedown = 0.2f + 0.6f * u(rng);
        m.embanklength = 10.0f + 100.0f * u(rng);
        m.dtdlb = 5.0f + 60.0f * u(rng);
        m.nsedmod = 1 + run % 2;
        m.nsedmodcore = 2;
        m.modovertop = mode;
        m.headcut = mode == 2;
        m.breachlocate = (run % 4 == 0) ? 1.0f : 2.0f;
        m.pilotdepth = 0.1f + 0.3f * u(rng);
        m.pilotwidth = 0.2f + 2.0f * u(rng);
        m.cohesion = 500.0f + 5000.0f * u(rng);
        m.coreheight = 0.8f * m.embankheight;
        m.corecrest = 0.5f;
        m.coreslopeup = m.coreslopedown = 1.0f;
        m.corelocation = 0.0f;
        m.ancore = 0.02f;
        m.corediaseddlb = 1.0e-5f;
        m.corespecdlb = 2.7f;
        m.coreporodlb = 0.3f;
        m.corecohesion = 20000.0f;
        m.coretanfrict = 0.5f;
        m.corecoefkd = 1.0e-6f;
        m.corecoeftauc = 2.0f;
        m.mcoverdownslope = run % 5 == 0 ? 1 : 0;
        m.coverthickdownslope = 0.2f;
        m.coverandownslope = 0.02f;
        m.covercoefkd = 1.0e-6f;
        m.covercoeftauc = 1.0f;
        m.coverporodlb = 0.3f;
        m.coverspecdlb = 2.7f;
        m.zbhardbottom = run % 3 == 0 ? 0.3f * m.embankheight : 0.0f;
        dlb_initialization(m);
        for (int step = 0; step < 300; ++step) {
            const bool reverse = u(rng) < 0.2f;
            const float hi = m.embankheight + 1.5f * u(rng), lo = 0.5f * m.embankheight * u(rng);
            const float zu = reverse ? lo : hi, zd = reverse ? hi : lo;
            float q = weir_flow(m, std::max(zu, zd), std::min(zu, zd)) * (0.5f + u(rng));
            if (u(rng) < 0.05f) q = 0.0f;
            set_water(m, zu, zd, reverse ? -q : q);
            const bool cover = m.mcoverbreach == 1;
            dlb_sediment_transport(m);
            if (!cover) {
                ASSERT_GE(m.zbbreach, m.zbhardbottom - 1e-5f) << "run " << run << " step " << step;
            }
            for (float w : {m.widthbreach, m.widthupslope, m.widthdownslope}) {
                ASSERT_GE(w, 0.0f) << "run " << run << " step " << step;
                ASSERT_LE(w, m.embanklength) << "run " << run << " step " << step;
            }
            ASSERT_TRUE(std::isfinite(m.zbbreach) && std::isfinite(m.widthbreach) && std::isfinite(m.qtbreach))
                << "run " << run << " step " << step;
        }
    }
}

}  // namespace
}  // namespace wep
