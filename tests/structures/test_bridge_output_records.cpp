// A bridge's records in the steady results file, written from in-memory bridge results and
// read back from the file's bytes: the bridge record at N, the sections at the places of a node
// with one opening (N + 4, N + 16 and the sections' own nodes) and of one opening P of a node
// with several (P + 4 ... P + 40), and the flow-distribution records (N + 28 / N + 49,
// P + 52 / P + 73) beside, never over, the section records. Truth: the water surfaces and
// energies given as the bridge's answer, the record layout, and the critical depth of a
// rectangle, y_c = (q^2 / (g b^2))^(1/3).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "hydraulics/hydpar.h"
#include "output/steady_results_decoder.h"
#include "output/steady_results_file.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "structures/bridge_output.h"
#include "test_util.h"

namespace wep {
namespace {

using test::Decoded;
using test::undefined_bits;

constexpr int32_t kH = 10;      // records before profile 1
constexpr int32_t kN = 42;      // the bridge node's first record (N, or P of an opening)
constexpr int32_t kUs = 30;     // section 1's node
constexpr int32_t kDs = 136;    // section 4's node
constexpr int32_t kR = kDs + 33;
constexpr float kQ = 1000.0f;

// The steady results file of one profile on unit 8, prefilled with undefined records, and
// a bridge of four rectangles (50 ft outside, 40 ft inside, bed at 100) with its answer.
struct bridge_file {
    test::CaptureOutput host;
    test::TempDir dir;
    std::string path = dir.file("bridge.O01");
    test::bridge_fix f{50.0f, 40.0f, 100.0f};
    std::array<std::unique_ptr<xs_o>, 4> o;
    std::array<crit_o, 4> co{};
    crit_ctl cc{};
    b_out_recs r;
    ib_out ibo;
    steady_output_hooks::layout_t saved_layout = steady_output_hooks::layout;

    bridge_file() {
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        srf_rec und{};
        for (int k = 1; k <= 16; ++k) srf_set_r4(und, k, undefined);
        for (int32_t i = 1; i <= kH + kR + 20; ++i) srf_write(i, und);
        steady_output_hooks::layout = {kH, kR};
        srf_reset_scratch();
        mod_data::wsprof.allocate(1, 4);
        for (int k = 1; k <= 4; ++k) wsprof_init(mod_data::wsprof(k));
        f.jc.writers = &steady_results_writers();
        f.jc.npr = 1;
        f.jc.num_prof = 1;
        f.bc.q_total = kQ;
        f.bo.q_total = kQ;
        f.bo.q_br_by_method.fill(kQ);
        f.bi.length_us = 20.0f;
        f.bi.length_bridge = 30.0f;
        f.bi.length_ds = 25.0f;
        // The answer: falling water surfaces and energies (sections 1 to 4).
        const std::array<float, 4> ws{106.0f, 105.8f, 105.6f, 105.5f};
        for (std::size_t i = 0; i < 4; ++i) {
            f.bo.wsel_f[i] = ws[i];
            f.bo.eg_f[i] = ws[i] + 0.3f;
            o[i] = std::make_unique<xs_o>();
            u_xs_o(*o[i]);
            u_crit_o(co[i]);
        }
        f.bo.method_f = br_method::energy;
        const std::array<int32_t, 4> nxs{1, 2, 3, 4};
        for (std::size_t i = 0; i < 4; ++i) f.xs[i]->nxs = nxs[i];
        r.bi = &f.bi;
        r.bc = &f.bc;
        r.bo = &f.bo;
        r.xs = {f.xs[0].get(), f.xs[1].get(), f.xs[2].get(), f.xs[3].get()};
        r.o = {o[0].get(), o[1].get(), o[2].get(), o[3].get()};
        r.co = &co;
        r.cc = &cc;
        r.mix = &mod_data::wsprof;
        r.nxs_in = 2;
        const std::array<int32_t, 3> pos{kUs, kN, kDs};
        const std::array<const char*, 3> rs{"2000", "1800", "1600"};
        for (std::size_t k = 0; k < 3; ++k) {
            node& n = r.nd[k];
            n.node_type = k == 1 ? 3 : 1;
            n.nxs = k == 0 ? 1 : k == 1 ? 2 : 4;
            n.op_pos = pos[k];
            n.op_pos_prev = k == 0 ? 18 : pos[k - 1];
            n.q = kQ;
            n.len_lob = n.len_ch = n.len_rob = 400.0f;
            n.rs_text = rs[k];
        }
        ibo.q_total = kQ;
    }
    ~bridge_file() {
        if (units::is_open(srf_unit)) units::close(srf_unit);
        steady_output_hooks::layout = saved_layout;
    }
    Decoded write(int n_open, bool has_results = true) {
        op_hdr op;
        u_op(op);
        op.irec_xs = kH + kN;
        op.irec_rch = kH + kUs;
        flag_set flags;
        b_output(f.jc, r, has_results, n_open, 1, op, ibo, flags);
        units::close(srf_unit);
        return Decoded(path);
    }
};

bool untouched(const Decoded& d, int32_t rec) { return d.u(rec, 1) == undefined_bits && d.u(rec, 2) == undefined_bits; }

// Section record at rec: its node type, and water surface and energy (block record 2).
void expect_section(const Decoded& d, int32_t rec, int type, float ws, float eg) {
    EXPECT_EQ(d.i(rec, 1), type) << "record " << rec;
    EXPECT_ABS(d.x(rec + 2, 1), ws, 1e-4) << "record " << rec;
    EXPECT_ABS(d.x(rec + 2, 2), eg, 1e-4) << "record " << rec;
}

TEST(BridgeOutputRecords, OneOpeningSectionsByProfileAndAnswer) {
    struct C {
        const char* what;
        bool sub;
        int method;
        bool us_above;
        std::vector<int> written;
    };
    const C cases[] = {
        {"subcritical energy answer", true, br_method::energy, false, {1, 2, 3}},
        {"subcritical contracted-opening answer", true, br_method::contracted, false, {1, 2, 3, 4}},
        {"supercritical", false, br_method::energy, false, {2, 3, 4}},
        {"supercritical, upstream above critical", false, br_method::energy, true, {1, 2, 3, 4}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        bridge_file b;
        b.f.jc.is_subcritical = c.sub;
        b.f.bo.method_f = c.method;
        b.f.bo.is_us_above_crit = c.us_above;
        const Decoded d = b.write(1);
        // The bridge record: type 3, the final method, the flow, section 1's answer.
        EXPECT_EQ(d.i(kH + kN, 1), 3);
        EXPECT_EQ(d.x(kH + kN + 2, 1), static_cast<float>(c.method));
        EXPECT_EQ(d.x(kH + kN + 2, 10), kQ);
        EXPECT_EQ(d.x(kH + kN + 2, 11), 106.0f);
        const std::array<int32_t, 4> rec{kH + kUs, kH + kN + 4, kH + kN + 16, kH + kDs};
        for (int i = 1; i <= 4; ++i) {
            const int32_t x = rec[static_cast<std::size_t>(i - 1)];
            const bool want = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            if (!want) {
                EXPECT_TRUE(untouched(d, x)) << "section " << i << " is the profile's own";
                continue;
            }
            const float ws = b.f.bo.wsel_f[static_cast<std::size_t>(i - 1)];
            expect_section(d, x, i == 2 || i == 3 ? 3 : 1, ws, ws + 0.3f);
            EXPECT_EQ(d.x(x + 2, 5), kQ) << "section " << i;
            EXPECT_EQ(d.t(x, 2, 8), std::string(i == 1 ? "2000" : i == 4 ? "1600" : "1800").append(4, ' '));
        }
        // The mixed-profile records of the written sections hold the answer.
        for (int i : c.written) EXPECT_EQ(mod_data::wsprof(i).wsel, b.f.bo.wsel_f[static_cast<std::size_t>(i - 1)]);
    }
}

TEST(BridgeOutputRecords, SectionWithoutAnAnswerKeepsItsHeaderOnly) {
    bridge_file b;
    b.f.jc.is_subcritical = true;
    b.f.bo.wsel_f[1] = undefined;
    b.f.bo.eg_f[1] = undefined;
    const Decoded d = b.write(1);
    EXPECT_EQ(d.i(kH + kN + 4, 1), 3);
    EXPECT_EQ(d.u(kH + kN + 4 + 2, 1), undefined_bits);
    expect_section(d, kH + kN + 16, 3, 105.6f, 105.9f);
}

TEST(BridgeOutputRecords, InsideSectionsCarryTheBridgeLengths) {
    // Not the energy answer: section 1 carries the upstream length in all four words of its
    // standard-step block; the inside sections end with the energy method's step lengths.
    bridge_file b;
    b.f.jc.is_subcritical = true;
    b.f.bo.method_f = br_method::momentum;
    for (int i = 0; i < 4; ++i)
        for (int j = 1; j <= 4; ++j) b.f.bo.ss_m5[static_cast<std::size_t>(i)].reach_len(j) = 7.0f;
    const Decoded d = b.write(1);
    for (int w = 9; w <= 12; ++w) {
        EXPECT_EQ(d.x(kH + kUs + 1, w), 20.0f) << "section 1: the upstream length";
        // the second write of the inside sections puts the energy method's lengths back
        EXPECT_EQ(d.x(kH + kN + 4 + 1, w), 7.0f);
        EXPECT_EQ(d.x(kH + kN + 16 + 1, w), 7.0f);
    }
}

TEST(BridgeOutputRecords, FlowDistributionBesideTheSections) {
    for (int n_open : {1, 2}) {
        SCOPED_TRACE(n_open);
        bridge_file b;
        b.f.jc.is_subcritical = true;
        for (int i = 1; i <= 2; ++i) b.f.xs[static_cast<std::size_t>(i)]->q_dist.is_on = true;
        const Decoded d = b.write(n_open);
        const int32_t base = kH + kN;
        const int32_t s2 = n_open == 1 ? base + 4 : base + 16, s3 = n_open == 1 ? base + 16 : base + 28;
        const int32_t fd2 = n_open == 1 ? base + 28 : base + 52, fd3 = n_open == 1 ? base + 49 : base + 73;
        const int type = n_open == 1 ? 3 : 1;
        expect_section(d, s2, type, 105.8f, 106.1f);
        expect_section(d, s3, type, 105.6f, 105.9f);
        for (int32_t fd : {fd2, fd3}) {
            // 21 records: the subdivision stations first, starting at the left wall
            EXPECT_EQ(d.x(fd, 1), 0.0f) << "record " << fd;
            EXPECT_FALSE(untouched(d, fd + 3)) << "record " << fd + 3;
        }
        EXPECT_TRUE(untouched(d, fd3 + 21)) << "past the last flow-distribution record";
        if (n_open == 2) {
            expect_section(d, base + 40, 1, 105.5f, 105.8f);
            expect_section(d, base + 4, 1, 106.0f, 106.3f);
        }
    }
}

TEST(BridgeOutputRecords, OpeningWithoutResultsWritesFourHeaders) {
    bridge_file b;
    b.f.jc.is_subcritical = true;
    const Decoded d = b.write(2, false);
    for (int32_t k : {4, 16, 28, 40}) {
        const int32_t x = kH + kN + k;
        EXPECT_EQ(d.i(x, 1), 1) << "record " << x;
        EXPECT_TRUE(untouched(d, x + 2)) << "no water surface at " << x;
    }
    EXPECT_EQ(d.i(kH + kN, 1), 3);
}

TEST(BridgeOutputRecords, SeveralOpeningsDownstreamSectionAtCriticalDepth) {
    // Section 4's answer lies more than 1 ft above the structure's downstream energy and that
    // energy lies below section 4's critical energy: the critical answer is written.
    struct C {
        float eg_ds;
        bool crit;
    };
    const double yc = std::cbrt(double(kQ) * kQ / (test::g_ft * 50.0 * 50.0));
    for (const C c : {C{101.0f, true}, C{105.0f, false}}) {
        SCOPED_TRACE(c.eg_ds);
        bridge_file b;
        b.f.jc.is_subcritical = true;
        b.ibo.eg_ds = c.eg_ds;
        const Decoded d = b.write(2);
        const float ws = d.x(kH + kN + 40 + 2, 1);
        if (c.crit) {
            EXPECT_ABS(ws, 100.0 + yc, 0.01);
        }
        else EXPECT_EQ(ws, 105.5f);
    }
}


// Pressure flow with flow over the road: each subsection of the inside sections carries its
// share of the opening flow plus the road weir's flow over it. Sections 2 and 3 have bank
// stations at 10 and 30 ft of their 40 ft; the deck (top of road at 132) is level, the
// tailwater below it, so the weir's output divides its flow as the crest lengths, 10 : 20 :
// 10 (given here as the weir's parts). The
// opening's share is the one of the section's own conveyance (one n, open water below the
// lid): K = 1.486/n A R^(2/3) per subsection, hand-computed. Read back: subsection flows
// (values 6-8 of block record 2) and areas (values 10-12). Without weir flow the whole-section
// properties stand. Tolerance 0.5 % of the subsection flow.
TEST(BridgeOutputRecords, PressureAndWeirSubsectionFlows) {
    for (const float q_weir : {400.0f, 0.0f}) {
        SCOPED_TRACE(q_weir);
        bridge_file b;
        b.f.jc.is_subcritical = true;
        b.f.bo.method_f = br_method::pressure;
        b.f.bo.q_br(br_method::pressure) = kQ - q_weir;
        for (int i = 1; i <= 2; ++i) {
            b.f.xs[static_cast<std::size_t>(i)]->chst_l = 10.0f;
            b.f.xs[static_cast<std::size_t>(i)]->chst_r = 30.0f;
        }
        // The weir's flow over the left overbank, channel and right overbank of a flat deck
        // 40 ft wide with banks at 10 and 30: a quarter, a half and a quarter.
        b.r.weir.q = q_weir > 0.0f ? q_weir : undefined;
        b.r.weir.q_lob = b.r.weir.q_rob = 0.25f * q_weir;
        b.r.weir.q_ch = 0.5f * q_weir;
        b.r.weir.eg = 133.0f;
        b.f.bc.ws_known = 105.0f;
        b.f.bc.eg_known = 105.2f;
        const Decoded d = b.write(1);
        for (int i : {2, 3}) {
            SCOPED_TRACE(i);
            const double y = b.f.bo.wsel_f[static_cast<std::size_t>(i - 1)] - 100.0;
            const std::array<double, 3> a{10 * y, 20 * y, 10 * y}, p{10 + y, 20, 10 + y};
            std::array<double, 3> k{};
            double k_sum = 0;
            for (std::size_t j = 0; j < 3; ++j) k_sum += k[j] = 1.486 / 0.03 * a[j] * std::pow(a[j] / p[j], 2.0 / 3.0);
            const std::array<double, 3> weir_share{0.25, 0.5, 0.25};
            const int32_t rec = kH + kN + (i == 2 ? 4 : 16) + 2;
            double total = 0;
            for (std::size_t j = 0; j < 3; ++j) {
                const double q = (kQ - q_weir) * k[j] / k_sum + q_weir * weir_share[j];
                EXPECT_REL(d.x(rec, 6 + static_cast<int>(j)), q, 5e-3) << "subsection " << j;
                EXPECT_REL(d.x(rec, 10 + static_cast<int>(j)), a[j], 1e-4) << "subsection " << j;
                total += d.x(rec, 6 + static_cast<int>(j));
            }
            EXPECT_REL(total, kQ, 1e-4);
        }
    }
}

// What the conveyances give is not defined for the split flows of pressure flow with flow
// over the road: the conveyances, alpha, beta and both Froude numbers of the block, and the
// friction slope of the section's step block; the areas and the water surface stay. Without
// weir flow the section's properties and block are left as they are.
TEST(BridgeOutputRecords, PressureAndWeirLeavesConveyanceValuesUndefined) {
    for (const float q_weir : {400.0f, 0.0f}) {
        SCOPED_TRACE(q_weir);
        bridge_file b;
        b.f.bo.method_f = br_method::pressure;
        b.f.bo.q_br(br_method::pressure) = kQ - q_weir;
        xs_i& xs = *b.f.xs[1];
        xs.chst_l = 10.0f;
        xs.chst_r = 30.0f;
        b.r.weir.q = q_weir > 0.0f ? q_weir : undefined;
        b.r.weir.q_lob = b.r.weir.q_rob = 0.25f * q_weir;
        b.r.weir.q_ch = 0.5f * q_weir;
        b.r.weir.eg = 133.0f;
        xs_o o;
        xs_ctl xc;
        u_xs_c(xc);
        hydpar(105.8f, kQ, xs, xc, o);
        const xs_o before = o;
        ASSERT_TRUE(is_defined(o.hp.alpha) && is_defined(o.hp.fr_t) && is_defined(o.hp.k(1)));
        ss_o so;
        u_ss_o(so);
        so.sf = 0.0012f;
        b_op_prs(b.r, 2, o, &so);
        const bool split = q_weir > 0.0f;
        for (const float v : {o.hp.alpha, o.hp.beta, o.hp.fr_t, o.hp.fr_m, o.hp.k(1), o.hp.k(2), o.hp.k(3), o.hp.k(4),
                              so.sf})
            EXPECT_EQ(v == undefined, split);
        EXPECT_EQ(o.hp.wsel, 105.8f);
        EXPECT_REL(o.hp.area(1), 40.0 * 5.8, 1e-5);
        if (!split) {
            EXPECT_EQ(o.hp.q(2), before.hp.q(2));
            EXPECT_EQ(so.sf, 0.0012f);
        }
    }
}

// The highest values at the inside sections over the bridge openings of a node: written into
// the node's output record as each opening is written (water surface of section 2 with its
// opening, energies of sections 2 and 3, water surface of section 3); an opening without
// results leaves them. Hand values: the answers given to the two openings.
TEST(BridgeOutputRecords, HighestInsideValuesOverTheOpenings) {
    bridge_file b;
    b.f.jc.is_subcritical = true;
    b.ibo.eg_ds = 105.8f;
    const std::array<std::array<float, 4>, 2> ws{{{106.0f, 105.8f, 105.6f, 105.5f}, {106.1f, 105.7f, 105.65f, 105.5f}}};
    for (int open = 1; open <= 3; ++open) {
        const std::array<float, 4>& w = ws[static_cast<std::size_t>(std::min(open, 2) - 1)];
        for (std::size_t i = 0; i < 4; ++i) {
            b.f.bo.wsel_f[i] = w[i];
            b.f.bo.eg_f[i] = w[i] + (open == 1 ? 0.3f : 0.45f);
        }
        op_hdr op;
        u_op(op);
        op.irec_xs = kH + kN + 100 * (open - 1);
        flag_set flags;
        b_output(b.f.jc, b.r, open != 3, 3, open, op, b.ibo, flags);
        if (open == 1) {
            EXPECT_EQ(b.ibo.ws2_max, 105.8f);
            EXPECT_EQ(b.ibo.open_ws2, 1);
            EXPECT_EQ(b.ibo.eg2_max, 105.8f + 0.3f);
            EXPECT_EQ(b.ibo.ws3_max, 105.6f);
            EXPECT_EQ(b.ibo.eg3_max, 105.6f + 0.3f);
        }
    }
    // Opening 2: lower water surface at section 2, higher energies and section 3.
    EXPECT_EQ(b.ibo.ws2_max, 105.8f);
    EXPECT_EQ(b.ibo.open_ws2, 1);
    EXPECT_EQ(b.ibo.eg2_max, 105.7f + 0.45f);
    EXPECT_EQ(b.ibo.ws3_max, 105.65f);
    EXPECT_EQ(b.ibo.eg3_max, 105.65f + 0.45f);
}

// Flow over the road, left in the inside sections' results for the caller (the rewrite of the
// inside sections carries their step lengths only, so the file keeps the written answer):
//   weir flow, water below the road: section 2 holds the upstream road section at section 1's
//     energy with the weir's flow Q - Q_opening: WS + V^2/2g = E1, V = Qw / (40 (WS - 132))
//   water above the road: the flow divides by conveyance and the result keeps the road's
//     part, Q K_road / (K_road + K_opening), at the section's water surface
//   water below the road and no weir flow: the results stay as written.
TEST(BridgeOutputRecords, FlowOverTheRoadInTheInsideSections) {
    enum kind { weir, above, below };
    for (const kind c : {weir, above, below}) {
        SCOPED_TRACE(static_cast<int>(c));
        bridge_file b;
        b.f.jc.is_subcritical = true;
        std::array<std::unique_ptr<xs_i>, 2> road;
        for (std::size_t f = 0; f < 2; ++f) {
            road[f] = std::make_unique<xs_i>(*b.f.xs[f + 1]);
            road[f]->se = road[f]->se_set(1) = b.f.xs[f + 1]->se_set(3);
            road[f]->num_se = 1;
            se_elmin(*road[f], -1.0e38f, 1.0e38f, road[f]->elmin);
        }
        b.r.road = {road[0].get(), road[1].get()};
        b.f.bo.method_f = br_method::ss_weir;
        if (c == weir) {
            b.f.bo.is_weir_flow = true;
            b.f.bo.q_br(br_method::ss_weir) = 950.0f;  // 50 cfs over the road: critical head 0.55 ft
            b.f.bc.q_bridge = 950.0f;
            b.f.bo.wsel_f[0] = 133.0f;  // section 1 above the road
            b.f.bo.eg_f[0] = undefined;
        } else if (c == above) {
            b.f.bo.wsel_f[1] = 133.0f;
        }
        const Decoded d = b.write(1);
        const xs_o& o = *b.o[1];
        const int32_t rec = kH + kN + 4 + 2;
        if (c == weir) {
            const double qw = kQ - 950.0, ws = o.hp.wsel, v = qw / (40.0 * (ws - 132.0));
            const double e1 = d.x(kH + kUs + 2, 2);  // section 1's written energy
            EXPECT_ABS(e1, 133.0 + std::pow(kQ / (50.0 * 33.0), 2) / (2 * test::g_ft), 1e-3);
            EXPECT_GT(ws, 132.0);
            EXPECT_ABS(ws + v * v / (2 * test::g_ft), e1, 0.01);
            EXPECT_ABS(o.hp.q(1), qw, 0.01);
            EXPECT_ABS(d.x(rec, 1), 105.8f, 1e-4) << "the file keeps the written answer";
        } else if (c == above) {
            xs_ctl xr, xb;
            u_xs_c(xr);
            u_xs_c(xb);
            xb.method = 4;
            auto w = std::make_unique<xs_o>();
            hydpar(133.0f, kQ, *road[0], xr, *w);
            const double kr = w->hp.k(1);
            hydpar(133.0f, kQ, *b.f.xs[1], xb, *w);
            const double kb = w->hp.k(1);
            EXPECT_GT(kr, 0.0);
            EXPECT_REL(o.hp.q(1), kQ * kr / (kr + kb), 1e-4);
            EXPECT_EQ(o.hp.wsel, 133.0f);
            EXPECT_ABS(o.hp.area(1), 40.0, 0.01);
            EXPECT_ABS(d.x(rec, 1), 133.0f, 1e-4);
        } else {
            EXPECT_EQ(o.hp.wsel, d.x(rec, 1));
            EXPECT_EQ(o.hp.q(1), kQ);
        }
    }
}

// The contracted-opening method's approach record, at its own node's records: the method's
// water surface and step block when its answer is final, the plain standard step's otherwise;
// the step block's lengths (block record 1, values 9-12) are the step's weighted length, then
// the node's own overbank and channel lengths; the mixed-profile record follows the written
// water surface.
// The approach record of the contracted-opening method: a 50 ft rectangle at node kApp with
// cross-section number 5, the method's water surface 106.9 and the plain steps' 106.4.
struct approach_case {
    static constexpr int32_t kApp = 150;  // the approach section's node (past the bridge's records)
    std::unique_ptr<co_run> cr = std::make_unique<co_run>();
    std::unique_ptr<xs_i> app = test::rect(50.0f, 100.0f);
    explicit approach_case(bridge_file& b) {
        b.f.jc.is_subcritical = true;
        mod_data::wsprof.allocate(1, 5);
        for (int k = 1; k <= 5; ++k) wsprof_init(mod_data::wsprof(k));
        app->nxs = 5;
        cr->app[0] = app.get();
        node& nd = cr->app_nd[0];
        nd.node_type = 1;
        nd.nxs = 5;
        nd.op_pos = kApp;
        nd.op_pos_prev = kApp - 12;
        nd.q = kQ;
        nd.rs_text = "2400";
        cr->ws_app = {106.4f, undefined};
        cr->ws_app_co = {106.9f, undefined};
        u_ss_o(cr->ss_plain[0]);
        u_ss_o(cr->ss[0]);
        u_crit_o(cr->app_co[0]);
        b.r.cr = cr.get();
        b.f.bo.is_m3_done = true;
    }
};

TEST(BridgeOutputRecords, ContractedOpeningApproachRecord) {
    constexpr int32_t kApp = approach_case::kApp;
    for (const int method : {br_method::contracted, br_method::energy}) {
        SCOPED_TRACE(method);
        bridge_file b;
        approach_case a(b);
        node& nd = a.cr->app_nd[0];
        nd.len_lob = 310.0f, nd.len_ch = 320.0f, nd.len_rob = 330.0f;
        a.cr->ss_plain[0].reach_len(1) = 301.0f;
        a.cr->ss[0].reach_len(1) = 302.0f;
        b.f.bo.method_f = method;
        const Decoded d = b.write(1);
        const bool co = method == br_method::contracted;
        const float ws = co ? 106.9f : 106.4f;
        const int32_t rec = kH + kApp;
        EXPECT_EQ(d.i(rec, 1), 1);
        EXPECT_EQ(d.t(rec, 2, 8), "2400    ");
        const double v = kQ / (50.0 * (ws - 100.0));
        EXPECT_ABS(d.x(rec + 2, 1), ws, 1e-4);
        EXPECT_ABS(d.x(rec + 2, 2), ws + v * v / (2 * test::g_ft), 1e-3);
        EXPECT_EQ(d.x(rec + 2, 5), kQ);
        const std::array<float, 4> len{co ? 302.0f : 301.0f, 310.0f, 320.0f, 330.0f};
        for (int w = 0; w < 4; ++w) EXPECT_EQ(d.x(rec + 1, 9 + w), len[static_cast<std::size_t>(w)]) << w;
        EXPECT_EQ(mod_data::wsprof(5).wsel, ws);
    }
}

// The approach record's encroachment is placed again for the water surface written: fixed
// stations at 10 and 40 ft of the 50 ft rectangle (method 1) block the outer parts whatever
// stations the record held before (5 and 45 here), so the flow area written is 30 ft times
// the depth, and the stations and their distances from the channel centre (25 ft) are the
// method's. The record itself keeps the stations it had.
TEST(BridgeOutputRecords, ContractedOpeningApproachEncroachmentPlacedAgain) {
    bridge_file b;
    approach_case a(b);
    xs_i* app = a.app.get();
    app->chst_l = 20.0f;
    app->chst_r = 30.0f;
    app->encr_opt.is_encr = true;
    app->encr_opt.method = 1;
    app->encr_opt.val_l = 10.0f;
    app->encr_opt.val_r = 40.0f;
    app->encrbl.sta_l = 5.0f;
    app->encrbl.sta_r = 45.0f;
    app->encrbl.is_sta = true;
    b.f.bo.method_f = br_method::contracted;
    const Decoded d = b.write(1);
    const int32_t rec = kH + approach_case::kApp;
    EXPECT_ABS(d.x(rec + 2, 1), 106.9, 1e-4);
    EXPECT_REL(d.x(rec + 2, 9), 30.0 * 6.9, 1e-4);  // flow area between the stations
    EXPECT_EQ(app->encrbl.sta_l, 5.0f);
    EXPECT_EQ(app->encrbl.sta_r, 45.0f);
}

}  // namespace
}  // namespace wep
