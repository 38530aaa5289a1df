// Common-energy search of multiple openings against fake openings whose energy follows a
// weir law E = el + (q / c)^(2/3); truth: the closed-form common head of the openings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"

#include "structures/structure_node_multiple.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

struct weir_openings : node_openings {
    std::array<float, 7> coef{};  // q = coef * head^1.5
    float first_share = 0.7f;     // share of opening 0 in the first guess
    int energy_calls = 0, whole_calls = 0, once_calls = 0;
    float sta_split = 50.0f;      // stagnation station between openings 0 and 1 (section 0..100)

    float energy(const ib_c& c, int k) const { return c.el_low[k] + std::pow(c.q[k] / coef[k], 2.0f / 3.0f); }
    void energies(ib_c& c, int) override {
        ++energy_calls;
        if (!c.is_st_frozen) {
            // Stagnation point by flow share across a section from 0 to 100.
            const float q0 = c.q[0] < 3.0e38f ? c.q[0] : 0.0f, q1 = c.q[1] < 3.0e38f ? c.q[1] : 0.0f;
            if (q0 + q1 > 0.0f) sta_split = 100.0f * q0 / (q0 + q1);
        }
        for (int k = 0; k < c.n_open; ++k)
            c.eg[k] = (c.is_flow[k] && c.q[k] > 0.0f && c.q[k] < 3.0e38f) ? energy(c, k) : undefined;
    }
    int first_split(ib_c& c, float qt, float e) override {
        c.eg_assumed = e;
        int n = 0;
        for (int k = 0; k < c.n_open; ++k) {
            c.q[k] = (k == 0 ? first_share : (1.0f - first_share) / static_cast<float>(c.n_open - 1)) * qt;
            c.is_flow[k] = c.q[k] > 0.01f;
            if (e > c.el_low[k]) ++n;
        }
        return n;
    }
    void each_once(ib_c& c) override {
        ++once_calls;
        for (int k = 0; k < c.n_open; ++k) c.is_flow[k] = false;
    }
    share_conveyance conveyance(ib_c&, int k, float) override {
        const float width = k == 0 ? sta_split : 100.0f - sta_split;
        return {10.0f * width, 20.0f * width};
    }
    void whole_upstream_section() override { ++whole_calls; }
};

ib_c two_openings(float qt) {
    ib_c c;
    c.n_open = 2;
    c.type = {open_bridge, open_bridge};
    c.q.fill(undefined);
    c.eg.fill(undefined);
    c.el_low.fill(undefined);
    c.el_low[0] = c.el_low[1] = 100.0f;
    c.q_total = qt;
    c.eg_ds = 103.0f;
    c.ws_ds = 102.5f;
    c.iter_max = 20;
    return c;
}

// A best split of two openings: flows q0 and q1 at energy 105 (the other slots undefined).
void best_split(float q0, float q1, eq_values& best_q, eq_values& best_eg) {
    best_q.fill(undefined);
    best_eg.fill(undefined);
    best_q[0] = q0, best_q[1] = q1;
    best_eg[0] = best_eg[1] = 105.0f;
}

// Openings of equal and unequal capacity share one energy: q_k = c_k h^1.5 with
// h = (Q / sum c)^(2/3); a symmetric pair splits evenly.
TEST(StructureNodeMultiple, OpeningsShareOneEnergy) {
    struct Case {
        const char* what;
        float c0, c1;
        bool fixed;
    } cases[] = {
        {"symmetric, stagnation points fixed", 20.0f, 20.0f, true},
        {"symmetric, stagnation points free", 20.0f, 20.0f, false},
        {"unequal capacity", 10.0f, 30.0f, true},
    };
    const float qt = 400.0f;
    for (const Case& k : cases) {
        ib_c c = two_openings(qt);
        c.is_st_fixed = c.is_st_frozen = k.fixed;
        weir_openings ops;
        ops.coef[0] = k.c0, ops.coef[1] = k.c1;
        flag_set flags;
        const mult_result r = i_mult(job_c{}, c, ops, flags);
        const float h = std::pow(qt / (k.c0 + k.c1), 2.0f / 3.0f);
        EXPECT_TRUE(r.is_conv) << k.what;
        EXPECT_FALSE(flags.warn[52]) << k.what;
        EXPECT_ABS(r.eg, 100.0f + h, 0.05) << k.what;
        // Energies within 0.05 ft: flows within about 1.5 x 0.05 / h of their share.
        const float tol = qt * 1.5f * 0.05f / h;
        EXPECT_ABS(c.q[0], k.c0 * std::pow(h, 1.5f), tol) << k.what;
        EXPECT_ABS(c.q[1], k.c1 * std::pow(h, 1.5f), tol) << k.what;
        EXPECT_ABS(c.q[0] + c.q[1], qt, 0.5) << k.what;
        EXPECT_GE(ops.whole_calls, 1) << k.what;
    }
}

// Zero flow: no loss over the known downstream energy, no opening computed.
TEST(StructureNodeMultiple, ZeroFlowReturnsKnownEnergy) {
    ib_c c = two_openings(0.0f);
    c.q[0] = c.q[1] = 0.0f;
    weir_openings ops;
    ops.coef[0] = ops.coef[1] = 20.0f;
    flag_set flags;
    const mult_result r = i_mult(job_c{}, c, ops, flags);
    EXPECT_EQ(r.eg, c.eg_ds);
    EXPECT_EQ(ops.energy_calls, 0);
    EXPECT_EQ(c.q[0], 0.0f);
    EXPECT_FALSE(flags.warn[52]);
}

// Openings computed separately: each once, no search.
TEST(StructureNodeMultiple, SeparateOpeningsComputedOnce) {
    ib_c c = two_openings(400.0f);
    c.is_separate = true;
    weir_openings ops;
    flag_set flags;
    i_mult(job_c{}, c, ops, flags);
    EXPECT_EQ(ops.once_calls, 1);
    EXPECT_EQ(ops.energy_calls, 0);
}

// A search cut short by a tiny trial limit ends on the best split with warning 53.
TEST(StructureNodeMultiple, NoConvergenceKeepsBestSplitAndWarns) {
    ib_c c = two_openings(400.0f);
    c.iter_max = 1;  // at most one trial
    weir_openings ops;
    ops.coef[0] = 5.0f, ops.coef[1] = 50.0f;
    ops.first_share = 0.9f;
    flag_set flags;
    const mult_result r = i_mult(job_c{}, c, ops, flags);
    EXPECT_FALSE(r.is_conv);
    EXPECT_TRUE(flags.warn[52]);
}

// The stagnation check clears done only when the conveyance of a share moves by more than
// 10 % as the stagnation points go to the best split; fixed points never move.
TEST(StructureNodeMultiple, StagnationCheckOnConveyanceChange) {
    struct Case {
        float best_share;  // share of opening 0 in the best split (points start at 50)
        bool fixed;
        bool done_after;
    } cases[] = {
        {0.5f * 1.09f, false, true},   // 9 % wider share: stays done
        {0.5f * 1.11f, false, false},  // 11 % wider: another pass
        {0.5f * 1.5f, true, true},     // fixed points never move
    };
    for (const Case& k : cases) {
        ib_c c = two_openings(400.0f);
        c.is_st_fixed = k.fixed;
        c.is_st_frozen = true;
        weir_openings ops;
        ops.coef[0] = ops.coef[1] = 20.0f;
        eq_values best_q{}, best_eg{};
        best_split(400.0f * k.best_share, 400.0f - 400.0f * k.best_share, best_q, best_eg);
        bool done = true;
        i_st_chk(job_c{}, c, ops, 105.0f, best_q, best_eg, done);
        EXPECT_EQ(done, k.done_after) << "share " << k.best_share << " fixed " << k.fixed;
        EXPECT_EQ(c.q[0], best_q[0]);
    }
}

// Trace of the search by level: entry and exit lines and the trial headings from level 3,
// the energy table from level 2; the last depth trial's rows carry the split the search
// left (count, weighted energy, mean, highest and lowest energy, spread; flows and energies
// of the openings; their stagnation stations); nothing below level 2.
TEST(StructureNodeMultiple, TraceLinesOfTheSearch) {
    for (int level : {0, 1, 2, 3}) {
        ib_c c = two_openings(400.0f);
        c.is_st_fixed = c.is_st_frozen = true;
        c.st[0] = {0.0f, 50.0f, 0.0f, 48.5f};
        c.st[1] = {50.0f, 100.0f, 48.5f, 100.0f};
        weir_openings ops;
        ops.coef[0] = 10.0f, ops.coef[1] = 30.0f;
        flag_set flags;
        job_c jc;
        jc.log_level = level;
        test::TraceUnit tu(jc);
        const mult_result r = i_mult(jc, c, ops, flags);
        ASSERT_TRUE(r.is_conv);
        const std::vector<std::string> got = tu.lines();
        if (level < 2) {
            EXPECT_TRUE(got.empty()) << level;
            continue;
        }
        // The last trial's lines: the depth or the table iteration, whichever ended the search.
        const std::string depth_head = "      ASSUMED  WEIGHTED   AVERAGE       MAX       MIN     ERROR   used delta depth";
        const std::string table_head = "      ASSUMED  WEIGHTED   AVERAGE       MAX       MIN     ERROR   used rating curve";
        auto last_of = [&](const std::string& h) {
            const auto it = std::find(got.rbegin(), got.rend(), h);
            return it == got.rend() ? -1 : static_cast<int>(got.rend() - it) - 1;
        };
        const int i_depth = last_of(depth_head), i_table = last_of(table_head);
        ASSERT_GE(std::max(i_depth, i_table), 0) << level;
        const bool by_table = i_table > i_depth;
        const int ih = by_table ? i_table : i_depth;
        const std::string head = got[static_cast<std::size_t>(ih)];
        const std::string row = got[static_cast<std::size_t>(ih + 1)];
        const float hi = std::max(c.eg[0], c.eg[1]), lo = std::min(c.eg[0], c.eg[1]);
        const float mean = 0.5f * (c.eg[0] + c.eg[1]);
        EXPECT_EQ(row.substr(0, 3), fmt::I(r.n_trial, 3)) << level;
        EXPECT_EQ(row.substr(13), fmt::F(r.eg, 10, 2) + fmt::F(mean, 10, 2) + fmt::F(hi, 10, 2) + fmt::F(lo, 10, 2) +
                                      fmt::F(hi - lo, 10, 2))
            << level;
        EXPECT_EQ(got[static_cast<std::size_t>(ih - 1)], "") << level;
        auto stations = [](float a, float b, float c2, float d) {
            std::string l;
            for (float v : {a, b, c2, d}) l += fmt::F(v, 9, 2) + "   ";
            return l;
        };
        const std::string entry = "        **** I_MULT ****            SOLVE THE MULTIPLE OPENING FOR COMMON EG";
        const std::string trial = "    MULTIPLE OPENING ITERATION # " + fmt::I(r.n_trial, 3) +
                                  (by_table ? " USING RATING CURVE" : " ON DEPTH");
        if (level == 2) {
            EXPECT_EQ(test::count_line(got, entry), 0);
            EXPECT_EQ(test::count_line(got, trial), 0);
            continue;
        }
        EXPECT_EQ(got[0], "");
        EXPECT_EQ(got[1], entry);
        EXPECT_EQ(got.back(), "        **** EXIT I_MULT ****");
        EXPECT_TRUE(test::has_in_order(
            got, {"", "        **** I_M_DPTH ****            ITERATE MULTIPLE OPENING ON BASIS OF DEPTH"}));
        EXPECT_TRUE(test::has_block(
            got, {"", trial, "", head, row, "", "  Q & EG EACH OPENING ",
                  fmt::F(c.q[0], 9, 1) + fmt::F(c.eg[0], 9, 2) + "  " + fmt::F(c.q[1], 9, 1) + fmt::F(c.eg[1], 9, 2) + "  ",
                  "", "     LOCATION   UPSTREAM STAGNATION POINTS", stations(0.0f, 50.0f, 50.0f, 100.0f),
                  "     LOCATION DOWNSTREAM STAGNATION POINTS", stations(0.0f, 48.5f, 48.5f, 100.0f),
                  by_table ? "        **** EXIT I_M_RTCV ****" : "        **** EXIT I_M_DPTH ****"}))
            << level;
    }
}

// The stagnation check reports each share whose conveyance moved: the new and old values of
// the fake openings' conveyance (10 and 20 per foot of share width, the share going from 50
// to 55.5 ft of the section), from level 3 only.
TEST(StructureNodeMultiple, StagnationCheckTrace) {
    for (int level : {2, 3}) {
        ib_c c = two_openings(400.0f);
        c.is_st_frozen = true;
        c.is_st_fixed = false;
        weir_openings ops;
        ops.coef[0] = ops.coef[1] = 20.0f;
        eq_values best_q{}, best_eg{};
        best_split(222.0f, 178.0f, best_q, best_eg);
        bool done = true;
        job_c jc;
        jc.log_level = level;
        test::TraceUnit tu(jc);
        i_st_chk(jc, c, ops, 105.0f, best_q, best_eg, done);
        EXPECT_FALSE(done);
        const std::vector<std::string> got = tu.lines();
        if (level == 2) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        const std::string h1 = "      I   K_A_NEW(I,1)   K_A_OLD(I,1)", h2 = "      I   K_A_NEW(I,2)   K_A_OLD(I,2)";
        EXPECT_EQ(got, (std::vector<std::string>{"", h1, "       1        555.        500.", "", h2,
                                                 "       1       1110.       1000.", "", h1,
                                                 "       2        445.        500.", "", h2,
                                                 "       2        890.       1000."}));
    }
}

// Share of bridges and conveyance openings in the first guess; truth: the formula by hand.
TEST(StructureNodeMultiple, FirstSplitShare) {
    struct Case {
        float q_clv, a_bk, a_clv;
        int nb, nk, nc;
        float want;
    } cases[] = {
        {150, 30, 70, 1, 0, 1, 100.0f / 3.0f},  // culverts could take it all: the doubled count
        {150, 60, 40, 1, 0, 1, 60},             // the area share is larger
        {20, 30, 70, 1, 0, 1, 80},              // what the culverts leave
        {150, 0, 70, 0, 0, 2, 0},               // culverts only
        {150, 0, 70, 1, 0, 1, 0},               // no flow area: no share
    };
    for (const Case& c : cases)
        EXPECT_ABS(first_split_share(100.0f, c.q_clv, c.a_bk, c.a_clv, c.nb, c.nk, c.nc), c.want, 1e-4)
            << c.q_clv << " " << c.a_bk;
}

}  // namespace
}  // namespace wep
