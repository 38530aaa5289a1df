// A lateral structure at an iteration of the unsteady network: the water surfaces along it from
// the 1D unknowns and a storage area, the derivatives by stage perturbation against centred
// and one-sided differences of the network's own stages (the truth: flows of the structure
// re-evaluated with the stages moved in the model state), the choice of the scheme, and the
// exact restore of the computation state after the perturbed evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/read_un_values.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_totals.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float theta = 0.6f;

// A weir 100 ft long with a level crest at 100 ft between two river sections (nodes 1 and 2,
// cross sections 1 and 2) at its ends, split into two segments at station 50, spilling into
// storage area 1. The stages are z + theta dz of the network's arrays.
struct Fixture {
    l_weir_i rec{};
    lw_un_rec s;
    iw_un_env env = test::with_run_clock<iw_un_env>();

    Fixture(float z_up, float z_dn, float z_sa) {
        test::two_section_network();
        set_stages(z_up, z_dn, z_sa);
        rec.is_hw_ws() = true;  // works on water surfaces
        rec.nlw = 1;
        test::two_section_setup(s, 100.0f);
        lw_un_records(rec, s);
        s.weir.coef = 2.6f;
    }
    // Stages split into a start-of-step value and a change, so that theta matters.
    static void set_stages(float z_up, float z_dn, float z_sa) {
        mod_ccomp::dz(1) = 0.5f;
        mod_ccomp::dz(2) = -0.25f;
        mod_ccomp::z(1) = z_up - theta * 0.5f;
        mod_ccomp::z(2) = z_dn + theta * 0.25f;
        mod_storage::dzsa(1) = 0.1f;
        mod_storage::zsa(1) = z_sa - theta * 0.1f;
    }
    wl_un2_result evaluate() {
        wl_un_get_wsel(theta, 0.0f, 0.0f, rec, s, env);
        return wl_un2(0, 0.0f, 60.0f, rec, s, step_clock_of_step());
    }
    // Segment flows with the stages of the model moved: headwater sections by d_hw, the
    // storage area by d_tw.
    std::vector<float> flows_moved(float d_hw, float d_tw) {
        lw_un_rec keep = s;
        const float z1 = mod_ccomp::z(1), z2 = mod_ccomp::z(2), zs = mod_storage::zsa(1);
        mod_ccomp::z(1) += d_hw;
        mod_ccomp::z(2) += d_hw;
        mod_storage::zsa(1) += d_tw;
        evaluate();
        std::vector<float> q = s.st.c.q_sta;
        mod_ccomp::z(1) = z1;
        mod_ccomp::z(2) = z2;
        mod_storage::zsa(1) = zs;
        s = keep;
        return q;
    }
};

// The water surfaces along the structure: station values interpolated between the sections,
// a section's own value at its station, the storage area flat along the tailwater.
TEST(LateralUnsteadyWsel, StationValuesFromTheNetwork) {
    Fixture f(102.0f, 101.0f, 99.0f);
    f.evaluate();
    const lw_calc& c = f.s.st.c;
    const float hw[] = {102.0f, 101.5f, 101.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_ABS(c.ws_sta_hw[i], hw[i], 1e-5);
        EXPECT_ABS(c.ws_sta_tw[i], 99.0f, 1e-5);
    }
    // The headwater line of each segment passes through both sections.
    for (const lw_seg_lines& ln : f.s.st.lines) {
        EXPECT_ABS(ln.ws_hw.at(0.0f), 102.0f, 1e-4);
        EXPECT_ABS(ln.ws_hw.at(100.0f), 101.0f, 1e-4);
        EXPECT_ABS(ln.ws_tw.at(37.0f), 99.0f, 1e-5);
    }
}

// The tailwater by its kind: outside the system at the lowest crest (no offset), a reach
// weighted between its first two sections, a reach section by section, a storage area with
// the offset added.
TEST(LateralUnsteadyWsel, TailwaterByKind) {
    struct Case {
        const char* what;
        lw_un_side tw;
        bool weighted;
        float expect[3];  // at stations 0, 50, 100 with a tailwater offset of 0.1
    };
    // Sections: z 102 at station 0 and 101 at station 100; storage area at 99.
    const Case cases[] = {
        {"outside", lw_un_side::outside, false, {100.0f, 100.0f, 100.0f}},
        {"reach weighted 1/4 : 3/4", lw_un_side::reach, true, {101.35f, 101.35f, 101.35f}},
        {"reach by station", lw_un_side::reach, false, {102.1f, 101.6f, 101.1f}},
        {"storage area", lw_un_side::storage_area, false, {99.1f, 99.1f, 99.1f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f(102.0f, 101.0f, 99.0f);
        f.s.tw = k.tw;
        f.s.is_tw_weighted = k.weighted;
        f.s.ratio_tw = 0.25f;
        if (k.tw == lw_un_side::reach) f.s.su.tw.node = {1, 2};
        wl_un_get_wsel(theta, 0.0f, 0.1f, f.rec, f.s, f.env);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_ABS(f.s.st.c.ws_sta_tw[i], k.expect[i], 1e-4);
        // Every segment's tailwater line gives the station values at its ends.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_ABS(f.s.st.lines[i].ws_tw.at(f.s.l.sta[i]), k.expect[i], 1e-3);
            EXPECT_ABS(f.s.st.lines[i].ws_tw.at(f.s.l.sta[i + 1]), k.expect[i + 1], 1e-3);
        }
    }
}

// Warm-up blending with weight 1 holds the structure at its start-of-run flows with no
// derivatives; the returned total stays the computed one.
TEST(LateralUnsteadyFlow, WarmUpBlendingHoldsTheStartFlows) {
    Fixture f(102.0f, 101.0f, 99.0f);
    mod_qvx_best::l_weir_qvx_a.allocate(1);
    mod_qvx_best::l_weir_qvx_best_a.allocate(1);
    f.s.q_ref = {5.0f, 7.0f};
    mod_time::is_ratio_warmup_flow = true;
    mod_time::ratio_warmup_flow = 1.0f;
    wl_un_args a;
    a.nsec = 1;
    a.theta = theta;
    a.dt = 60.0f;
    const float q = wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
    mod_time::is_ratio_warmup_flow = false;
    mod_time::ratio_warmup_flow = 0.0f;
    const double exact = 2.6 * 100.0 * (std::pow(1.0, 2.5) - std::pow(2.0, 2.5)) / (2.5 * (1.0 - 2.0));
    EXPECT_REL(q, exact, 1e-4);
    const lw_calc& c = f.s.st.c;
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(c.q_sta[k], f.s.q_ref[k]);
        EXPECT_EQ(c.q_sta_tw[k], -f.s.q_ref[k]);
        EXPECT_EQ(c.dqdz_hw_sta[k], 0.0f);
        EXPECT_EQ(c.dqdz_tw_sta[k], 0.0f);
    }
    EXPECT_EQ(c.q_total, 12.0f);
    EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(1).flow_total, 12.0f);
}

// A structure that gives its 2D tailwater a stage passes what the area took: the volume its area
// gathered in the step ending where this step starts, spread over this step, without
// derivatives, nothing on the tailwater side, never blended during the warm-up; a step solved
// again keeps the volume of its first evaluation; before any 2D solve nothing passes.
TEST(LateralUnsteadyFlow, StageFormPassesTheVolumeTheAreaTook) {
    Fixture f(102.0f, 101.0f, 99.0f);
    f.s.in.is_lat_stage = true;
    f.s.q_ref = {5.0f, 7.0f};
    mod_qvx_best::l_weir_qvx_a.allocate(1);
    mod_qvx_best::l_weir_qvx_best_a.allocate(1);
    mod_time::is_ratio_warmup_flow = true;
    mod_time::ratio_warmup_flow = 1.0f;
    lw_stage_2d& g = f.s.stage;
    auto run = [&](double t_beg, float dt) {
        mod_time::d_time_step_beg = t_beg;
        wl_un_args a;
        a.nsec = 1;
        a.theta = theta;
        a.dt = dt;
        return wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
    };
    struct Step {
        const char* what;
        double t_beg;
        float dt;
        std::vector<double> gathered;  // volume the area took in the 2D solve before (none: empty)
        double g_beg, g_end;           // its step
        float q1, q2;                  // expected segment flows
    } steps[] = {
        {"before any 2D solve", 5.0, 60.0f, {}, 0.0, 0.0, 0.0f, 0.0f},
        {"the volume of the step before", 5.5, 60.0f, {600.0, 1200.0}, 5.0, 5.5, 10.0f, 20.0f},
        {"the same step again after its own 2D solve", 5.5, 60.0f, {60.0, 60.0}, 5.5, 6.0, 10.0f, 20.0f},
        {"the next step, half as long", 6.0, 30.0f, {60.0, 60.0}, 5.5, 6.0, 2.0f, 2.0f},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (!st.gathered.empty()) {
            g.vol = st.gathered;
            g.t_beg = st.g_beg;
            g.t_end = st.g_end;
        }
        const float q = run(st.t_beg, st.dt);
        const lw_calc& c = f.s.st.c;
        EXPECT_NEAR(c.q_sta[0], st.q1, 1e-5);
        EXPECT_NEAR(c.q_sta[1], st.q2, 1e-5);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(c.q_sta_tw[k], 0.0f);
            EXPECT_EQ(c.dqdz_hw_sta[k], 0.0f);
            EXPECT_EQ(c.dqdz_tw_sta[k], 0.0f);
        }
        EXPECT_NEAR(q, st.q1 + st.q2, 1e-4);
        EXPECT_NEAR(c.hw_cell_q[0], st.q1 + st.q2, 1e-4);
        EXPECT_NEAR(mod_qvx_best::l_weir_qvx_a(1).flow_weir, st.q1 + st.q2, 1e-4);
    }
    mod_time::is_ratio_warmup_flow = false;
    mod_time::ratio_warmup_flow = 0.0f;
    mod_time::d_time_step_beg = 0.0;
}

// The tailwater cells capped after a 2D solve (here the storage area above the river gives
// water back over the crest): the next call evaluates nothing anew, even at moved stages; it
// sums the last evaluation's segment flows again under the cap, 0.4 of the cell's flow, drops
// their derivatives, and hands the capped total to the rows and the results. With the cap
// flag cleared the structure is evaluated at the stages of the network again.
TEST(LateralUnsteadyFlow, CappedTailwaterSumsTheLastFlowsAgain) {
    Fixture f(102.0f, 101.0f, 103.0f);
    mod_qvx_best::l_weir_qvx_a.allocate(1);
    mod_qvx_best::l_weir_qvx_best_a.allocate(1);
    wl_un_args a;
    a.nsec = 1;
    a.theta = theta;
    a.dt = 60.0f;
    const float q1 = wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
    lw_calc& c = f.s.st.c;
    ASSERT_LT(q1, -50.0f);
    ASSERT_GT(c.tw_cell_q[0], 50.0f);
    const std::vector<float> q_seg = c.q_sta;
    c.tw_draw.q_max = {0.4f * c.tw_cell_q[0]};
    c.tw_draw.is_q_max = true;
    Fixture::set_stages(102.5f, 101.5f, 103.5f);
    const float q2 = wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
    EXPECT_REL(q2, 0.4f * q1, 1e-5);
    for (std::size_t k = 0; k < q_seg.size(); ++k) {
        EXPECT_REL(c.q_sta[k], 0.4f * q_seg[k], 1e-5) << "segment " << k;
        EXPECT_EQ(c.dqdz_hw_sta[k], 0.0f);
        EXPECT_EQ(c.dqdz_tw_sta[k], 0.0f);
    }
    EXPECT_EQ(c.ws_sta_hw[0], 102.0f) << "no new water surfaces on the capped path";
    EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(1).flow_total, q2);
    c.tw_draw.is_q_max = false;
    const float q3 = wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
    EXPECT_ABS(c.ws_sta_hw[0], 102.5f, 1e-4);
    EXPECT_LT(q3, 2.0f * q2) << "evaluated again, well past the capped flow";
}

// Free flow: C L (h2^2.5 - h1^2.5) / (2.5 (h2 - h1)) with the head falling from 2 to 1 ft.
TEST(LateralUnsteadyFlow, FreeWeirFlowAndValidDerivatives) {
    Fixture f(102.0f, 101.0f, 99.0f);
    const wl_un2_result r = f.evaluate();
    const double exact = 2.6 * 100.0 * (std::pow(1.0, 2.5) - std::pow(2.0, 2.5)) / (2.5 * (1.0 - 2.0));
    EXPECT_REL(r.qcalc, exact, 1e-4);
    EXPECT_TRUE(r.is_d_qz_ds_valid);
    EXPECT_ABS(r.eg_diff, 3.0f, 1e-5);
    // The headwater and tailwater sums of the one section interval carry the whole flow.
    EXPECT_REL(f.s.st.c.hw_cell_q[0], r.qcalc, 1e-6);
    EXPECT_REL(f.s.st.c.tw_cell_q[0], -r.qcalc, 1e-6);
}

// A submerged weir has derivatives that the components cannot give: the centred scheme
// replaces them, and they agree with centred differences of the network's own stages.
TEST(LateralUnsteadyPerturb, CentredSchemeMatchesDifferencesAndRestoresExactly) {
    mod_un_custom::custom(7) = false;
    Fixture f(101.5f, 101.3f, 101.2f);
    const wl_un2_result base = f.evaluate();
    ASSERT_FALSE(base.is_d_qz_ds_valid);
    const lw_un_rec after_base = f.s;

    ASSERT_TRUE(lw_un_perturb(theta, 0, 0.0f, 60.0f, base.qcalc, base, f.rec, f.s, f.env));

    // Step eg_diff / 10 = 0.03 ft.
    const float dz = 0.03f;
    const std::vector<float> hu = f.flows_moved(dz, 0.0f), lu = f.flows_moved(-dz, 0.0f);
    const std::vector<float> hd = f.flows_moved(0.0f, dz), ld = f.flows_moved(0.0f, -dz);
    const lw_calc& c = f.s.st.c;
    for (std::size_t k = 0; k < c.q_sta.size(); ++k) {
        EXPECT_REL(c.dqdz_hw_sta[k], (hu[k] - lu[k]) / (2.0f * dz), 1e-3) << "segment " << k;
        EXPECT_REL(c.dqdz_tw_sta[k], (hd[k] - ld[k]) / (2.0f * dz), 1e-3) << "segment " << k;
        EXPECT_LT(c.dqdz_tw_sta[k], 0.0f);
        EXPECT_GT(c.dqdz_hw_sta[k], 0.0f);
    }

    // Everything else is the base evaluation's, bit for bit: the base state with the new
    // derivatives and the sums formed from them.
    lw_un_rec expected = after_base;
    expected.st.c.dqdz_hw_sta = c.dqdz_hw_sta;
    expected.st.c.dqdz_tw_sta = c.dqdz_tw_sta;
    lw_q_sum(expected.l, expected.st.c, expected.o, false, nullptr);
    EXPECT_TRUE(f.s.st == expected.st);
    EXPECT_TRUE(f.s.o == expected.o);
    EXPECT_FALSE(f.s.st.c.dqdz_hw_sta == after_base.st.c.dqdz_hw_sta);
}

// "LW_DZ": one-sided steps of 0.02 ft, lowering the headwater and raising the tailwater for a
// positive flow (the other way round for a negative one); run also for valid derivatives when
// the levels differ by less than 0.1 ft.
TEST(LateralUnsteadyPerturb, OneSidedSchemeFollowsTheFlowDirection) {
    mod_un_custom::custom(7) = true;
    struct Case {
        float z_up, z_dn, z_sa;
    };
    for (const Case& k : {Case{101.3f, 101.25f, 101.22f}, Case{101.3f, 101.35f, 101.42f}}) {
        Fixture f(k.z_up, k.z_dn, k.z_sa);
        const wl_un2_result base = f.evaluate();
        const std::vector<float> q0 = f.s.st.c.q_sta;
        ASSERT_TRUE(lw_un_perturb(theta, 0, 0.0f, 60.0f, base.qcalc, base, f.rec, f.s, f.env));
        const float dz = base.qcalc < 0.0f ? -0.02f : 0.02f;
        const std::vector<float> qu = f.flows_moved(-dz, 0.0f), qd = f.flows_moved(0.0f, dz);
        const lw_calc& c = f.s.st.c;
        for (std::size_t j = 0; j < c.q_sta.size(); ++j) {
            EXPECT_REL(c.dqdz_hw_sta[j], (q0[j] - qu[j]) / dz, 1e-3);
            EXPECT_REL(c.dqdz_tw_sta[j], (qd[j] - q0[j]) / dz, 1e-3);
        }
    }
    mod_un_custom::custom(7) = false;
}

// Which scheme runs: none with usable derivatives (switch off), none with the switch on when
// the levels differ by 0.1 ft or more, one-sided below that.
TEST(LateralUnsteadyPerturb, SchemeChoice) {
    struct Case {
        bool lw_dz;
        bool valid;
        float eg_diff;
        bool runs;
    };
    for (const Case& k : {Case{false, true, 0.05f, false}, Case{false, false, 2.0f, true}, Case{true, true, 0.1f, false},
                          Case{true, true, 0.0999f, true}, Case{true, false, 3.0f, true}}) {
        mod_un_custom::custom(7) = k.lw_dz;
        Fixture f(102.0f, 101.0f, 99.0f);
        wl_un2_result base = f.evaluate();
        base.is_d_qz_ds_valid = k.valid;
        base.eg_diff = k.eg_diff;
        EXPECT_EQ(lw_un_perturb(theta, 0, 0.0f, 60.0f, base.qcalc, base, f.rec, f.s, f.env), k.runs)
            << k.lw_dz << " " << k.valid << " " << k.eg_diff;
    }
    mod_un_custom::custom(7) = false;
}

// Openings whose own derivatives cannot be used make the structure's unusable: a gate, or the
// pipe of a piping breach, flowing as a weir drowned beyond 0.75 of its head. The structure's
// derivatives are then replaced by centred differences, which agree with differences of the
// network's own stages; the same opening flowing free keeps its own. The crest lies above the
// water, so the opening is the structure's only flow path: a gate 10 ft wide with its sill at
// 100 ft opened 2 ft, or a pipe 4 ft wide from 100 to 102 ft, both at station 50; the river
// stands at 101.5 ft (below 1.25 openings: weir flow).
TEST(LateralUnsteadyPerturb, DrownedOpeningsTakeDifferences) {
    mod_un_custom::custom(7) = false;
    struct Case {
        bool pipe;
        float z_sa;
        bool valid;
    };
    for (const Case& k : {Case{false, 99.0f, true}, Case{false, 101.3f, false}, Case{true, 99.0f, true},
                          Case{true, 101.3f, false}}) {
        SCOPED_TRACE(std::string(k.pipe ? "pipe" : "gate") + " under " + std::to_string(k.z_sa));
        Fixture f(101.5f, 101.5f, k.z_sa);
        f.s.su.wcrest_el.assign(3, 110.0f);
        if (k.pipe) {
            breach_i& b = f.rec.breach;
            b.is_active = b.is_piping = true;
            b.sta_cl = 50.0f;
            b.width = 4.0f;
            b.elev = 100.0f;
            b.elev_pipe_top = 102.0f;
            b.coef_pipe_entr = 0.5f;
            f.s.st.c.el_pipe = 100.0f;
        } else {
            test::one_gate_at_50(f.rec);
            lw_un_records(f.rec, f.s);
            f.s.su.wcrest_el.assign(3, 110.0f);
            f.s.o.is_gate_open = true;
        }
        const wl_un2_result base = f.evaluate();
        ASSERT_GT(base.qcalc, 1.0f);
        if (k.pipe && k.valid) {
            EXPECT_REL(base.qcalc, 2.6 * 4.0 * std::pow(1.5, 1.5), 1e-4) << "free weir flow over the pipe's bottom";
        }
        EXPECT_EQ(base.is_d_qz_ds_valid, k.valid);
        const lw_calc before = f.s.st.c;
        EXPECT_EQ(lw_un_perturb(theta, 0, 0.0f, 60.0f, base.qcalc, base, f.rec, f.s, f.env), !k.valid);
        if (k.valid) {
            EXPECT_TRUE(f.s.st.c == before);
            continue;
        }
        const float dz = 0.02f;  // eg_diff / 10
        const std::vector<float> hu = f.flows_moved(dz, 0.0f), lu = f.flows_moved(-dz, 0.0f);
        const std::vector<float> hd = f.flows_moved(0.0f, dz), ld = f.flows_moved(0.0f, -dz);
        const lw_calc& c = f.s.st.c;
        for (std::size_t j = 0; j < c.q_sta.size(); ++j) {
            EXPECT_NEAR(c.dqdz_hw_sta[j], (hu[j] - lu[j]) / (2.0f * dz), 1e-3 * std::fabs(c.dqdz_hw_sta[j]) + 1e-3);
            EXPECT_NEAR(c.dqdz_tw_sta[j], (hd[j] - ld[j]) / (2.0f * dz), 1e-3 * std::fabs(c.dqdz_tw_sta[j]) + 1e-3);
        }
        float d_tw = 0.0f;
        for (float d : c.dqdz_tw_sta) d_tw += d;
        EXPECT_LT(d_tw, 0.0f) << "the drowned opening loses flow as the storage area rises";
    }
}

// A breach that has not begun, triggered at once (the river at the centre line, 0.7 x 102 +
// 0.3 x 101 = 101.7 ft, above its 101.5 ft trigger), over two iterations of successive steps.
// A simple start without the pilot phase marks its 1 ft window at the centre line (30 ft) on
// the crest with points at 29.5 and 30.5 ft, which leave the weir flow as it was; the flow over
// the window, with the head falling linearly from 1.705 to 1.695 ft, is
// C (h1^2.5 - h2^2.5) / (2.5 x 0.01) over an area of 1.7 ft2 with the crest's own C = 2.6 (the
// breach's coefficient waits for the cut), and that velocity starts it at
// the second step (none is known at the first). The other kinds mark no window, have no
// velocity and start at the first step.
TEST(LateralUnsteadyBreach, SimpleStartWaitsForFlowOverItsWindow) {
    struct Case {
        const char* what;
        bool is_simple, is_method2;
        int start_call;  // the call that starts the breach
    };
    const Case cases[] = {
        {"simple start", true, false, 2},
        {"simple start with a pilot phase", true, true, 1},
        {"standard method", false, false, 1},
    };
    const double head_l = 1.705, head_r = 1.695;
    const double v_window = 2.6 * (std::pow(head_l, 2.5) - std::pow(head_r, 2.5)) / (2.5 * 0.01) / 1.7;
    const double q_free = 2.6 * 100.0 * (std::pow(1.0, 2.5) - std::pow(2.0, 2.5)) / (2.5 * (1.0 - 2.0));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f(102.0f, 101.0f, 99.0f);
        f.s.su.ocrest_sta = f.s.su.wcrest_sta;
        f.s.su.ocrest_el = f.s.su.wcrest_el;
        mod_qvx_best::l_weir_qvx_a.allocate(1);
        mod_qvx_best::l_weir_qvx_best_a.allocate(1);
        mod_un_data::levee_breach_con_a.allocate(1);
        read_un_values::breach_is_tw_store_a.allocate(1);
        read_un_values::breach_is_tw_store_a(1) = true;
        levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        b.is_armed = true;
        b.time_update = -1.0e38f;
        b.is_trigger_wsel = true;
        b.trigger_wsel = 101.5f;
        b.ref_ics = 1;
        b.ref_ics2 = 2;
        b.hw_weight = 0.7f;
        b.ref_ics_tw = 1;
        b.sta_cl = 30.0f;
        b.top = 100.0f;
        b.bottom_final = 95.0f;
        b.width_max = 20.0f;
        b.formation_time = 1.0f;
        b.weir_coef = 3.2f;  // the opening's, not the window's
        b.is_velocity = true;
        b.is_simple = k.is_simple;
        b.is_method2 = k.is_method2;
        b.cut_width_init = k.is_simple && !k.is_method2 ? 1.0f : 0.0f;
        f.rec.is_breach = true;
        f.rec.breach.breach_pt = 1;
        wl_un_args a;
        a.nsec = 1;
        a.theta = theta;
        a.dt = 60.0f;
        a.time = 1.0f;
        const float q1 = wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
        EXPECT_EQ(b.is_breaching, k.start_call == 1);
        if (k.start_call == 2) {
            EXPECT_EQ(f.s.su.wcrest_sta, (std::vector<float>{0.0f, 29.5f, 30.5f, 50.0f, 100.0f}));
            EXPECT_EQ(f.s.su.wcrest_el, std::vector<float>(5, 100.0f));
            const lw_breach_window& w = mod_lw_breach::window_a.at(0);
            EXPECT_TRUE(w.is_on);
            EXPECT_EQ(w.sta_l, 29.5f);
            EXPECT_EQ(w.sta_r, 30.5f);
            EXPECT_REL(q1, q_free, 1e-4) << "the window's crest points leave the weir flow alone";
            EXPECT_EQ(b.vel_now, 0.0f);  // no evaluation yet
        }
        a.time = 1.0f + 60.0f / 3600.0f;
        wl_un(mod_tepo::job_c, a, f.rec, f.s, f.env, 0.0f);
        EXPECT_TRUE(b.is_breaching);
        EXPECT_TRUE(f.rec.breach.is_active);
        EXPECT_EQ(b.time_start, k.start_call == 1 ? 1.0f : a.time);
        if (k.start_call == 2) {
            EXPECT_REL(b.vel_now, v_window, 1e-3) << "velocity over the window before the opening";
            EXPECT_REL(b.q_breach, v_window * 1.7, 1e-3);
            EXPECT_EQ(b.width, 1.0f);  // the starting width (the rate tables are empty)
        } else {
            EXPECT_EQ(mod_lw_breach::window_a.at(0).is_on, false);
        }
    }
    mod_lw_breach::window_a.clear();
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// A weir of the two-section structure (crest at 100 ft) working on water surfaces, with the
// lateral-weir coefficient on or off (crest 2 ft above the ground, bed slope 0.001 given).
void lateral_coefficient_weir(bool hager, l_weir_i& rec, lw_un_rec& s) {
    rec.is_hw_ws() = true;
    rec.nlw = 1;
    rec.is_hager = rec.is_hager_slope = hager;
    rec.hager_height = 2.0f;
    rec.hager_slope = 0.001f;
    test::two_section_setup(s, 100.0f);
}

// A weir whose headwater is a storage area takes the area's stage as its energy too: with the
// lateral-weir coefficient on, the head has no velocity part, so the coefficient is the weir's
// own and the free flow over the level crest 100 ft long at 100 ft, 1.5 ft below the stage,
// is 2.6 x 100 x 1.5^1.5 (truth: the weir equation by hand), the same as without it.
TEST(LateralUnsteadyWsel, StorageAreaHeadwaterHasNoVelocityHead) {
    for (const bool hager : {false, true}) {
        SCOPED_TRACE(hager ? "lateral-weir coefficient" : "weir coefficient");
        test::two_section_network();
        mod_storage::zsa(1) = 101.5f;
        l_weir_i rec{};
        lw_un_rec s;
        lateral_coefficient_weir(hager, rec, s);
        s.in.hw.kind = lw_side_kind::storage_area;
        s.in.hw.nst = 1;
        s.in.tw.kind = lw_side_kind::none;
        lw_un_records(rec, s);
        s.weir.coef = 2.6f;
        iw_un_env env = test::with_run_clock<iw_un_env>();
        wl_un_get_wsel(1.0f, 0.0f, 0.0f, rec, s, env);
        for (const lw_seg_lines& ln : s.st.lines) EXPECT_EQ(ln.eg_hw.at(25.0f), 101.5f);
        const wl_un2_result r = wl_un2(0, 0.0f, 60.0f, rec, s, step_clock_of_step());
        EXPECT_REL(r.qcalc, 2.6 * 100.0 * std::pow(1.5, 1.5), 1e-4);
    }
}

// A weir whose headwater is a 2D area takes the water surfaces the 2D coupling set at the
// side's points as its energies too: with the lateral-weir coefficient on, the head has no
// velocity part, so the coefficient is the weir's own (not 0.6 sqrt(g), the formula's limit
// at no velocity head) and the free flow over the level crest 100 ft long at 100 ft, with the
// water line falling from 101.5 ft to 101 ft along it, is 2.6 x 100 (1.5^2.5 - 1^2.5) / (2.5 x
// 0.5) (truth: the weir equation integrated by hand), the same as without it.
TEST(LateralUnsteadyWsel, TwoDHeadwaterHasNoVelocityHead) {
    const double q_hand = 2.6 * 100.0 * (std::pow(1.5, 2.5) - 1.0) / (2.5 * 0.5);
    for (const bool hager : {false, true}) {
        SCOPED_TRACE(hager ? "lateral-weir coefficient" : "weir coefficient");
        test::two_section_network();
        l_weir_i rec{};
        lw_un_rec s;
        lateral_coefficient_weir(hager, rec, s);
        s.in.hw.kind = lw_side_kind::area_2d;
        lw_un_records(rec, s);
        s.weir.coef = 2.6f;
        // what the 2D coupling leaves: the points' water surfaces and the stations' values
        s.st.c.hw_xs_head = {101.5f, 101.0f};
        s.st.c.ws_sta_hw = {101.5f, 101.25f, 101.0f};
        iw_un_env env = test::with_run_clock<iw_un_env>();
        wl_un_get_wsel(1.0f, 0.0f, 0.0f, rec, s, env);
        for (const lw_seg_lines& ln : s.st.lines) {
            EXPECT_EQ(ln.eg_hw.at(25.0f), ln.ws_hw.at(25.0f));
            EXPECT_EQ(ln.eg_hw.at(75.0f), ln.ws_hw.at(75.0f));
        }
        const wl_un2_result r = wl_un2(0, 0.0f, 60.0f, rec, s, step_clock_of_step());
        EXPECT_REL(r.qcalc, q_hand, 1e-4);
    }
}

}  // namespace
}  // namespace wep
