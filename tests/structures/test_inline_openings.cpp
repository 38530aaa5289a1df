// Opening kernels of an inline structure: the crest with open-top gate bays cut out (closed
// form C L H^1.5 over the remaining length), the overlap and capacity stops, the outlet rating
// curve by hand interpolation, and the culvert groups (barrel count, energy round trip).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/inline_fixture.h"
#include "structures/inline_openings.h"
#include "test_util.h"

namespace wep {
namespace {

float q_weir(float c, float len, float h) { return c * len * h * std::sqrt(h); }

// Group k of iw: n open-top gates of width w centred at the given stations.
void open_top_group(i_weir_i& iw, int k, float w, std::initializer_list<float> centres) {
    gate_i& g = iw.gate(k);
    g.is_open_top = true;
    g.width = w;
    g.num_open = 0;
    for (const float c : centres) g.sta(++g.num_open) = c;
    iw.num_gate = std::max(iw.num_gate, k);
}

class InlineWeir : public ::testing::Test {
protected:
    void SetUp() override {
        xs = test::crest_section({{0, 100}, {100, 100}});
        mod_data::node_a.allocate(1);
        mod_data::node_a(1).reach_name = "Lower";
        mod_data::node_a(1).rs_text = "1500";
        iw.nsec = 1;
    }
    float flow(float hw) {
        weir_i w = test::broad_weir(3.0f);
        weir_c wc;
        wc.eg_ds = wc.ws_ds = 90.0f;
        weir_flow_o wo;
        const opening_flow f = in_weir(job_c{}, hw, *xs, iw, w, wc, wo);
        EXPECT_EQ(wo.eg, hw);
        return f.q;
    }
    std::unique_ptr<xs_i> xs;
    i_weir_i iw;
};

// Bays given out of station order are kept sorted: 4 bays of 10 ft leave 60 ft of crest.
TEST_F(InlineWeir, OpenTopBaysAreCutFromTheCrest) {
    open_top_group(iw, 1, 10.0f, {50.0f, 80.0f});
    open_top_group(iw, 2, 10.0f, {5.0f});   // goes first
    open_top_group(iw, 3, 10.0f, {65.0f});  // goes between
    iw.gate(4).width = 10.0f;               // a group that is not open-top cuts nothing
    iw.gate(4).num_open = 1;
    iw.gate(4).sta(1) = 30.0f;
    iw.num_gate = 4;
    EXPECT_REL(flow(102.0f), q_weir(3.0f, 60.0f, 2.0f), 1e-6);
    EXPECT_EQ(xs->clip.num, 0);  // the section's own clip list is back
    EXPECT_FALSE(xs->clip.is_on);
}

// Without open-top gates the section's own clip list applies unchanged.
TEST_F(InlineWeir, NoBaysKeepsTheSectionClipList) {
    xs->clip.sta_beg(1) = 90.0f;
    xs->clip.sta_end(1) = 100.0f;
    xs->clip.num = 1;
    xs->clip.is_on = true;
    EXPECT_REL(flow(102.0f), q_weir(3.0f, 90.0f, 2.0f), 1e-6);
    EXPECT_EQ(xs->clip.num, 1);
    EXPECT_EQ(xs->clip.sta_end(1), 100.0f);
}

// Touching or overlapping bays stop the run with the overlap message; more bays than the clip
// list holds stop it with a capacity message naming the structure.
TEST_F(InlineWeir, OverlapAndCapacityStop) {
    struct Case {
        const char* what;
        void (*setup)(i_weir_i&);
        const char* expect;
    };
    const Case cases[] = {
        {"touching", [](i_weir_i& s) { open_top_group(s, 1, 10.0f, {20.0f, 30.0f}); }, "there are open top overflow gates that overlap."},
        {"overlapping groups",
         [](i_weir_i& s) {
             open_top_group(s, 1, 10.0f, {20.0f});
             open_top_group(s, 2, 4.0f, {50.0f, 22.0f});
         },
         "there are open top overflow gates that overlap."},
        {"228 bays",
         [](i_weir_i& s) {
             for (int k = 1; k <= 10; ++k) {
                 gate_i& g = s.gate(k);
                 g.is_open_top = true;
                 g.width = 0.1f;
                 g.num_open = 23;
                 for (int i = 1; i <= 23; ++i) g.sta(i) = static_cast<float>((k - 1) * 23 + i) * 0.4f;
             }
             s.num_gate = 10;
         },
         "the crest can hold."},
    };
    for (const Case& c : cases) {
        iw = i_weir_i{};
        iw.nsec = 1;
        c.setup(iw);
        test::CaptureOutput out;
        EXPECT_THROW(flow(102.0f), RunStop) << c.what;
        const std::string t = out.text();
        for (const char* line : {"ERROR  AT  INLINE STRUCTURE", "For the inline structure at Lower 1500", c.expect,
                                 "Unsteady flow encountered an error."})
            EXPECT_NE(t.find(line), std::string::npos) << c.what << ": " << line << "\n" << t;
    }
}

// Outlet rating curve (100, 0), (102, 50), (105, 200).
TEST(InlineRatingCurve, InterpolationSlopesAndWarnings) {
    struct Case {
        float hw;
        bool warmup;
        float q, dq;
        bool above;
    };
    const Case cases[] = {
        {101.0f, false, 25.0f, 25.0f, false},   // inside the first segment
        {102.0f, false, 50.0f, 25.0f, false},   // on a point: the segment ending there
        {100.0f, false, 0.0f, 25.0f, false},    // first point: first segment
        {105.0f, false, 200.0f, 50.0f, false},  // last point: no warning
        {105.005f, false, 200.0f, 0.0f, false},
        {105.02f, false, 200.0f, 0.0f, true},
        {105.02f, true, 200.0f, 0.0f, false},   // warm-up: no warning
        {99.0f, false, 0.0f, 0.0f, false},      // below with no flow: no warning
    };
    for (const Case& c : cases) {
        i_weir_i iw;
        iw.num_rc = 3;
        const float z[] = {100, 102, 105}, q[] = {0, 50, 200};
        for (int i = 1; i <= 3; ++i) {
            iw.rc_elev(i) = z[i - 1];
            iw.rc_q(i) = q[i - 1];
        }
        mod_time::is_warmup = c.warmup;
        iw_flow_c fc;
        fc.ws_hw = c.hw;
        iw_flow_o o;
        const opening_flow f = wi_irc(iw, fc, o);
        EXPECT_REL(f.q, c.q, 1e-6) << c.hw;
        EXPECT_REL(f.dq_up, c.dq, 1e-5) << c.hw;
        EXPECT_EQ(f.dq_dn, 0.0f);
        EXPECT_EQ(fc.q_rc, f.q);
        EXPECT_EQ(o.q_rc, f.q);
        EXPECT_EQ(iw.is_rc_above, c.above) << c.hw;
        EXPECT_FALSE(iw.is_rc_below);
    }
    // A curve starting with flow warns below it.
    i_weir_i iw;
    iw.num_rc = 2;
    iw.rc_elev(1) = 100.0f;
    iw.rc_elev(2) = 101.0f;
    iw.rc_q(1) = 10.0f;
    iw.rc_q(2) = 20.0f;
    mod_time::is_warmup = false;
    iw_flow_c fc;
    fc.ws_hw = 99.5f;
    iw_flow_o o;
    EXPECT_EQ(wi_irc(iw, fc, o).q, 10.0f);
    EXPECT_TRUE(iw.is_rc_below);
}

// Culverts: a 6 x 4 ft box from 100 to 99.
class InlineCulverts : public ::testing::Test {
protected:
    void SetUp() override {
        iw.num_clv = 1;
        iw.clvrt(1) = test::make_group(2, 4.0f, 6.0f);
        iw.elmin_clv = 100.0f;
        fc.ws_hw = 104.0f;
        fc.eg_hw = 104.1f;
        fc.ws_tw = fc.eg_tw = 99.5f;
    }
    opening_flow run(const job_c& jc = job_c{}) { return wi_clv(jc, iw, fc, o); }
    i_weir_i iw;
    iw_flow_c fc;
    iw_flow_o o;
};

// The group's flow and both derivatives are those of one barrel times the barrels; the
// barrel flow gives back the headwater energy through the culvert energy routine.
TEST_F(InlineCulverts, BarrelsScaleFlowAndDerivatives) {
    const opening_flow one = run();
    ASSERT_GT(one.q, 0.0f);
    EXPECT_TRUE(o.clv(1).is_flowing);
    EXPECT_EQ(fc.q_clv, one.q);
    EXPECT_EQ(o.num_clv, 1);
    clv_eval e;
    e.g = iw.clvrt(1);
    EXPECT_ABS(culvert_clv_get_eg(e, fc.eg_hw, fc.ws_hw, fc.eg_tw, fc.ws_tw, one.q), fc.eg_hw, 0.005);

    iw.clvrt(1).num_barrel = 3;
    const opening_flow three = run();
    EXPECT_REL(three.q, 3.0f * one.q, 1e-6);
    EXPECT_REL(three.dq_up, 3.0f * one.dq_up, 1e-6);
    EXPECT_REL(three.dq_dn, 3.0f * one.dq_dn, 1e-6);
    EXPECT_EQ(o.clv(1).num_barrel, 3);

    // Steady computation with the flow against the reach direction: exchanged and negated.
    job_c jc;
    jc.is_steady = true;
    fc.is_flow_pos = false;
    const opening_flow rev = run(jc);
    EXPECT_REL(rev.q, three.q, 1e-6);
    EXPECT_REL(rev.dq_up, -three.dq_dn, 1e-6);
    EXPECT_REL(rev.dq_dn, -three.dq_up, 1e-6);
}

// A headwater water surface between the lower and the higher invert passes nothing.
TEST_F(InlineCulverts, HeadwaterBetweenInvertsNoFlow) {
    iw.clvrt(1).inv_ds = 101.0f;
    fc.ws_hw = 100.5f;
    fc.eg_hw = 100.6f;
    fc.ws_tw = fc.eg_tw = 99.0f;
    const opening_flow f = run();
    EXPECT_EQ(f.q, 0.0f);
    EXPECT_FALSE(o.clv(1).is_flowing);
    EXPECT_EQ(fc.q_clv, 0.0f);
}

}  // namespace
}  // namespace wep
