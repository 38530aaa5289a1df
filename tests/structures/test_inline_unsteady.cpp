// An inline structure in the unsteady network: component flows with their signs and
// derivative sums (against the closed-form weir and sluice equations and central differences
// of the flows themselves), the critical stage of a rectangle, the results record (booking
// into storage areas, restart image) and its rescaling to the solved flow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/state_reset.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/inline_fixture.h"
#include "structures/inline_unsteady.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float g = 32.174f;

// A 100 ft broad-crested weir (C 3) at 100 ft with, optionally, one sluice gate 10 ft wide
// on a sill at 95 opened 1 ft.
class InlineComponents : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::gravity = g;
        mod_data::grav_2 = 2.0f * g;
        xs = test::crest_section({{0, 100}, {100, 100}});
        w = test::broad_weir(3.0f);
    }
    void add_gate() {
        gate_i& gt = iw.gate(1);
        gt = test::sluice_group();
        gt.invert = 95.0f;
        gt.top_elev = 99.0f;
        gt.opening = 1.0f;
        gt.is_open = true;
        iw.num_gate = 1;
        iw.is_gate_flow = true;
    }
    iw_component_flows eval(float hw, float tw, bool is_flow_pos = true) {
        c.is_flow_pos = is_flow_pos;
        return wi_un_get_q(job_c{}, iw, c, o, w, *xs, hw, hw, tw, tw, false, 0, test::with_run_clock<iw_un_env>());
    }
    std::unique_ptr<xs_i> xs;
    weir_i w;
    i_weir_i iw;
    iw_flow_c c;
    iw_flow_o o;
};

// Free weir and free sluice flow by hand; the derivative sums are the analytic ones
// (1.5 Q/H and 0.5 Q/Du) and agree with central differences of the total.
TEST_F(InlineComponents, FreeFlowsAndTheirDerivatives) {
    add_gate();
    const float hw = 101.2f, tw = 96.0f;
    const iw_component_flows f = eval(hw, tw);
    const float h = hw - 100.0f, du = hw - 95.0f;
    const float q_weir = 3.0f * 100.0f * h * std::sqrt(h);
    const float q_gate = 0.6f * 10.0f * 1.0f * std::sqrt(2.0f * g * du);
    EXPECT_REL(f.q_w, q_weir, 1e-4);
    EXPECT_REL(f.q_g, q_gate, 1e-4);
    EXPECT_REL(f.q_total, q_weir + q_gate, 1e-4);
    EXPECT_TRUE(f.is_valid);
    EXPECT_ABS(f.h_diff_max, hw - tw, 1e-4);  // the gate's head difference exceeds the weir's
    const float d = 0.005f;
    const float central = (eval(hw + d, tw).q_total - eval(hw - d, tw).q_total) / (2.0f * d);
    EXPECT_REL(f.dq_up, central, 0.01);
    EXPECT_REL(f.dq_up, 1.5f * q_weir / h + 0.5f * q_gate / du, 1e-3);
    EXPECT_EQ(f.dq_dn, 0.0f);  // free flow: the tailwater does not enter
}

// Signs: against the reach direction every component is negative, the flow series keeps
// its own sign, and a minimum flow above the total's size replaces it with a positive value.
TEST_F(InlineComponents, SignsSeriesAndMinimumFlow) {
    add_gate();
    mod_un_data::hydro_other_a.allocate(1);
    iw.q_ts_pt = 1;
    struct Case {
        const char* what;
        bool is_flow_pos;
        float series, q_min;
        float hw;
        float sign;      // sign of the weir and gate flows
        bool is_min;     // the minimum flow is the total
    };
    const std::vector<Case> cases{
        {"forward", true, 0.0f, 0.0f, 101.2f, 1.0f, false},
        {"reverse", false, 0.0f, 0.0f, 101.2f, -1.0f, false},
        {"reverse with a series", false, 25.0f, 0.0f, 101.2f, -1.0f, false},
        {"reverse below the minimum", false, 0.0f, 5000.0f, 101.2f, -1.0f, true},
        {"crest dry, gate only", true, 0.0f, 0.0f, 99.5f, 1.0f, false},
    };
    for (const Case& k : cases) {
        iw.is_q_ts = k.series != 0.0f;
        mod_un_data::hydro_other_a(1).value = k.series;
        iw.q_min = k.q_min;
        const iw_component_flows f = eval(k.hw, 96.0f, k.is_flow_pos);
        const float h = std::max(k.hw - 100.0f, 0.0f);
        const float q_weir = 3.0f * 100.0f * h * std::sqrt(h);
        const float q_gate = 0.6f * 10.0f * std::sqrt(2.0f * g * (k.hw - 95.0f));
        EXPECT_REL(f.q_w, k.sign * q_weir, 1e-4) << k.what;
        EXPECT_REL(f.q_g, k.sign * q_gate, 1e-4) << k.what;
        EXPECT_REL(o.gate(1).q, k.sign * q_gate, 1e-4) << k.what;
        EXPECT_EQ(c.is_weir, h > 0.0f) << k.what;
        EXPECT_EQ(c.q_ts_sgn, k.series) << k.what;
        const float total = k.is_min ? k.q_min : k.sign * (q_weir + q_gate) + k.series;
        EXPECT_REL(f.q_total, total, 1e-4) << k.what;
        EXPECT_REL(c.q_total_sgn, total, 1e-4) << k.what;
    }
}

// The weir submerged beyond 0.75 makes the sums unusable (so the iteration takes finite
// differences); under "IW_DZ" only beyond 0.95.
TEST_F(InlineComponents, SubmergedWeirDerivativeValidity) {
    struct Case {
        float tw;
        bool is_dz;
        bool valid;
    };
    for (const Case& k : std::vector<Case>{{100.5f, false, true}, {100.85f, false, false}, {100.85f, true, true},
                                           {100.97f, true, false}}) {
        mod_un_custom::custom(8) = k.is_dz;
        const iw_component_flows f = eval(101.0f, k.tw);
        EXPECT_EQ(f.is_valid, k.valid) << "tailwater " << k.tw << (k.is_dz ? " with IW_DZ" : "");
    }
}

// A piping breach (a 4 ft wide pipe from 90 to 94 ft, piping coefficient 0.6) under a dry
// crest: through the full pipe the flow is the orifice 0.6 A sqrt(2g h), h from the
// headwater to the higher of the tailwater and the pipe's centre; below the pipe's top (the
// energy under the top) it is the weir over the pipe's bottom with the piping coefficient,
// 0.6 b H^1.5. The piping flow is the structure's total, signed by the sense; the breach
// velocity is its size over the pipe area; the headwater derivative agrees with central
// differences; the structure's weir coefficient is left as it was.
TEST_F(InlineComponents, PipingBreachPassesOrificeOrWeirFlow) {
    iw.is_breach = true;
    iw.breach.is_active = true;
    iw.breach.is_piping = true;
    iw.breach.width = 4.0f;
    iw.breach.elev = 90.0f;
    iw.breach.elev_pipe_top = 94.0f;
    iw.breach.coef_pipe_entr = 0.6f;
    struct Case {
        const char* what;
        float hw, tw;
        bool is_flow_pos;
        float q;  // size of the flow by hand
    };
    const std::vector<Case> cases{
        {"orifice, tailwater below the centre", 99.5f, 91.0f, true, 0.6f * 16.0f * std::sqrt(2.0f * g * 7.5f)},
        {"orifice, tailwater above the centre", 99.5f, 93.0f, true, 0.6f * 16.0f * std::sqrt(2.0f * g * 6.5f)},
        {"orifice, reverse", 99.5f, 91.0f, false, 0.6f * 16.0f * std::sqrt(2.0f * g * 7.5f)},
        {"weir over the pipe's bottom", 93.0f, 89.0f, true, 0.6f * 4.0f * 3.0f * std::sqrt(3.0f)},
        {"headwater below the pipe", 89.5f, 89.0f, true, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const iw_component_flows f = eval(k.hw, k.tw, k.is_flow_pos);
        const float sign = k.is_flow_pos ? 1.0f : -1.0f;
        EXPECT_REL(f.q_p, sign * k.q, 1e-4);
        EXPECT_REL(f.q_total, sign * k.q, 1e-4);
        EXPECT_EQ(f.q_w, 0.0f);
        EXPECT_EQ(c.is_pipe_flow, k.q > 0.0f);
        EXPECT_REL(o.vel_breach, k.q / 16.0f, 1e-4);
        EXPECT_EQ(w.coef, 3.0f);
        if (k.q <= 0.0f) continue;
        const float d = 0.005f;
        const float central = (eval(k.hw + d, k.tw, true).q_total - eval(k.hw - d, k.tw, true).q_total) / (2.0f * d);
        EXPECT_REL(f.dq_up, central, 0.01);
    }
}

// A breach that has not started passes its window velocity to the breach record only when
// it waits for flow (simple start without the pilot phase): over the broad crest the
// velocity is C H^1.5 / H = C sqrt(H) = 3 x 1.2 = 3.6 ft/s at a head of 1.44 ft; the other
// kinds see none.
TEST_F(InlineComponents, BreachVelocityBeforeTheOpening) {
    struct Case {
        const char* what;
        bool is_simple, is_method2, is_curve;
        float vel;
    };
    const Case cases[] = {
        {"simple start", true, false, false, 3.6f},
        {"simple start with a pilot phase", true, true, false, 0.0f},
        {"progression curve", false, false, true, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mod_un_data::levee_breach_con_a.allocate(1);
        levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        b.is_simple = k.is_simple;
        b.is_method2 = k.is_method2;
        b.is_curve = k.is_curve;
        iw.is_breach = true;
        iw.breach.breach_pt = 1;
        c.sta_breach_l = 40.0f;
        c.sta_breach_r = 60.0f;
        eval(101.44f, 90.0f);
        EXPECT_ABS(o.vel_breach, k.vel, 1e-5);
    }
}

// Critical stage of a 20 ft rectangle (invert 90) for 300 cfs: yc = (q^2/(g b^2))^(1/3).
TEST(InlineCritical, RectangleAgainstClosedForm) {
    mod_data::gravity = g;
    mod_data::grav_2 = 2.0f * g;
    mod_data::cvar_xs_a.allocate(1);
    cvar_xs& t = mod_data::cvar_xs_a(1);
    t.z_min = 90.0f;
    t.z_start = 90.0f;
    t.dz = 0.5f;
    t.np = 40;
    iw_un_env env = test::with_run_clock<iw_un_env>();
    env.csarea = [](float z, int32_t) { return iw_section_area{20.0f * std::max(z - 90.0f, 0.0f), 20.0f, 1.0f}; };
    const float q = 300.0f;
    const critical_values cv = un_critws(1, q, env);
    const double yc = std::cbrt(double(q) * q / (g * 20.0 * 20.0));
    EXPECT_ABS(cv.z, 90.0 + yc, 0.01);
    EXPECT_ABS(cv.eg, 90.0 + 1.5 * yc, 0.01);
}

// The change of the critical stage with the flow, which the held headwater's row carries: in a
// rectangle dyc/dQ = (2/3) yc / Q; in a triangle of side slopes 1:2 (T = 4y, A = 2y^2)
// yc = (2 Q^2 / (4 g))^(1/5) and dyc/dQ = (2/5) yc / Q.
TEST(InlineCritical, StageSlopeAgainstClosedForm) {
    mod_data::gravity = g;
    mod_data::grav_2 = 2.0f * g;
    mod_data::cvar_xs_a.allocate(1);
    mod_data::cvar_xs_a(1).z_min = 90.0f;
    iw_un_env env = test::with_run_clock<iw_un_env>();
    struct Case {
        bool is_triangle;
        float q;
    };
    for (const Case k : {Case{false, 10.0f}, Case{false, 300.0f}, Case{true, 10.0f}, Case{true, 150.0f}}) {
        env.csarea = [&](float z, int32_t) {
            const float y = std::max(z - 90.0f, 0.0f);
            return k.is_triangle ? iw_section_area{2.0f * y * y, 4.0f * y, 1.0f} : iw_section_area{20.0f * y, 20.0f, 1.0f};
        };
        const double q = k.q;
        const double yc = k.is_triangle ? std::pow(2.0 * q * q / (4.0 * g), 0.2) : std::cbrt(q * q / (g * 20.0 * 20.0));
        const double want = (k.is_triangle ? 0.4 : 2.0 / 3.0) * yc / q;
        const float s = critical_stage_slope(1, static_cast<float>(90.0 + yc), k.q, env);
        EXPECT_NEAR(s, want, 0.01 * want) << k.is_triangle << " " << k.q;
    }
}

// The results record of a structure between two storage areas with the flow against the
// reach direction: signs, the reach-oriented derivatives, the booking into both areas, and the
// restart image word for word (with absolute positions of a flow, a switch and the connection).
TEST(InlineResultsRecord, ReverseFlowBookingAndRestartImage) {
    mod_qvx_best::store_qvx_a.allocate(2);
    for (int s = 1; s <= 2; ++s) mod_qvx_best::store_qvx_a(s).num_slot = 3;
    job_c jc;
    jc.is_unsteady = true;
    i_weir_i iw;
    iw.is_sa_us = iw.is_sa_ds = true;
    iw.nsa_us = 1;
    iw.nsa_ds = 2;
    iw.ncon_us = 2;
    iw.ncon_ds = 5;  // beyond the downstream area's slots: only its totals grow
    iw.num_gate = 1;
    iw.gate(1).opening = 1.5f;
    iw.is_rc = true;
    iw_flow_c c;
    c.q_total = c.q_total_sgn = -80.0f;
    c.q_w_sgn = -60.0f;
    c.q_g_sgn = -20.0f;
    c.ws_hw = 105.0f;
    c.ws_tw = 103.0f;
    iw_flow_o o;
    o.gate(1).q = -20.0f;
    o.gate(1).subm = 0.4f;
    o.subm = 0.4f;
    i_weir_qvx r;
    r.ibc = 7;
    ibc_qvx rc;
    i_weir_qvx_pack(jc, rc, r, iw, c, o, nullptr, false, 105.0f, 103.0f, 50.0f, -10.0f);

    EXPECT_EQ(r.stage_hw, 103.0f);  // upstream section first: the tailwater of reverse flow
    EXPECT_EQ(r.stage_tw, 105.0f);
    EXPECT_EQ(r.flow_total, -80.0f);
    EXPECT_EQ(r.dflow_dstage_hw, 10.0f);   // -dQ/d(tailwater)
    EXPECT_EQ(r.dflow_dstage_tw, -50.0f);  // -dQ/d(headwater)
    EXPECT_EQ(r.gate(1, 1), -20.0f);
    EXPECT_EQ(r.gate(2, 1), 1.5f);
    EXPECT_EQ(r.breach_bottom_width, no_value);
    const store_qvx& up = mod_qvx_best::store_qvx_a(1);
    const store_qvx& dn = mod_qvx_best::store_qvx_a(2);
    EXPECT_EQ(up.flow_in, 80.0f);
    EXPECT_EQ(up.slot_flow(2), 80.0f);
    EXPECT_EQ(dn.flow_out, 80.0f);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(dn.slot_flow(s), 0.0f);
    EXPECT_EQ(rc.flow, -80.0f);
    EXPECT_EQ(rc.stage_hw, 103.0f);

    std::vector<uint8_t> image(i_weir_qvx_bytes);
    encode_i_weir_qvx(image.data(), r);
    EXPECT_TRUE(decode_i_weir_qvx(image.data()) == r);
    auto word = [&](int pos) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = (v << 8) | image[static_cast<std::size_t>(4 * pos + b)];
        return v;
    };
    auto real = [&](int pos) {
        const uint32_t v = word(pos);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    EXPECT_EQ(real(167), -80.0f);      // total flow
    EXPECT_EQ(real(182), -20.0f);      // gate flow
    EXPECT_EQ(word(177), 0xFFFFFFFFu);  // outlet rating-curve switch, true as all bits set
    EXPECT_EQ(word(207), 7u);          // connection
}

// After a solve the stored flows follow the flow solved at the structure: components are
// scaled by the ratio of the flows less the series, the series and derivatives stay.
TEST(InlineResultsRecord, OverwriteToTheSolvedFlow) {
    struct Case {
        const char* what;
        float total, series, solved;
        float weir_after, total_after;
    };
    const std::vector<Case> cases{
        {"solved as computed", 100.0f, 20.0f, 100.0f, 60.0f, 100.0f},
        {"solved 120", 100.0f, 20.0f, 120.0f, 75.0f, 120.0f},
        {"computed flow too small", 0.05f, 0.0f, 40.0f, 60.0f, 0.05f},
    };
    for (const Case& k : cases) {
        reset_model_state();
        c_job_cont.theta = 1.0f;
        mod_data::i_weir_i_a.allocate(1);
        mod_qvx_best::i_weir_qvx_a.allocate(1);
        mod_qvx_best::ibc_qvx_a.allocate(1);
        mod_tepo::node2ics.allocate(3);
        mod_tepo::node2ics(2) = 1;
        for (auto* a : {&mod_ccomp::z, &mod_ccomp::dz, &mod_ccomp::q, &mod_ccomp::dq}) a->allocate(2);
        mod_ccomp::z(1) = 104.0f;
        mod_ccomp::z(2) = 101.0f;
        mod_ccomp::q(1) = k.solved;
        mod_qvx_best::ibc_qvx_a(1).node = 2;
        i_weir_qvx& r = mod_qvx_best::i_weir_qvx_a(1);
        r.ibc = 1;
        r.flow_total = k.total;
        r.flow_weir = 60.0f;
        r.flow_series = k.series;
        r.is_series = k.series != 0.0f;
        r.dflow_dstage_hw = 33.0f;
        job_c jc;
        jc.num_i_weir = 1;
        wi_qvx_overwrite(jc);
        EXPECT_REL(r.flow_weir, k.weir_after, 1e-5) << k.what;
        EXPECT_REL(r.flow_total, k.total_after, 1e-5) << k.what;
        EXPECT_EQ(r.flow_series, k.series) << k.what;
        EXPECT_EQ(r.dflow_dstage_hw, 33.0f) << k.what;
        EXPECT_EQ(r.stage_hw, 104.0f) << k.what;
        EXPECT_EQ(r.stage_tw, 101.0f) << k.what;
        EXPECT_EQ(mod_qvx_best::ibc_qvx_a(1).flow, r.flow_total) << k.what;
    }
}

}  // namespace
}  // namespace wep
