// Roughness adjustments: vertical variation, flow and seasonal factors, n from
// roughness heights and the conveyance factors of the network; truth computed by hand.
#include <cmath>

#include "hydraulics/roughness_adjust.h"
#include "services/store_wrappers.h"
#include "state/shared_blocks.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_section;

std::unique_ptr<xs_i> two_region_section() {
    return make_section({{0, 5}, {0, 0}, {100, 0}, {100, 5}}, {{0, 0.02f}, {50, 0.04f}}, 0, 100);
}

// Levels 100, 105, 110: at 102.5 each n is the mean of its values at 100 and 105; at
// 99 the first level's values, at 111 the last level's (no extrapolation).
TEST(RoughnessAdjust, VerticalVariation) {
    auto xs = two_region_section();
    mann_v& t = xs->mann_v;
    t.num_el = 3;
    t.el(1) = 100;
    t.el(2) = 105;
    t.el(3) = 110;
    for (int l = 1; l <= 3; ++l) {
        t.n_el(1, l) = 0.02f * static_cast<float>(l);
        t.n_el(2, l) = 0.01f * static_cast<float>(l);
    }
    man_vert(102.5f, 0.0f, *xs);
    EXPECT_REL(xs->n_val(1), 0.03, 1e-6);
    EXPECT_REL(xs->n_val(2), 0.015, 1e-6);
    man_vert(99.0f, 0.0f, *xs);
    EXPECT_EQ(xs->n_val(1), 0.02f);
    man_vert(111.0f, 0.0f, *xs);
    EXPECT_EQ(xs->n_val(2), 0.03f);
}

// Flow table 1000 -> 1.0, 5000 -> 0.9: factor 0.95 at 3000, 1.0 at 500 (and for a
// negative flow), 0.9 at 6000; with both tables on both factors apply.
TEST(RoughnessAdjust, FlowFactors) {
    struct c {
        float q;
        double f;
    };
    for (const c& k : {c{3000, 0.95}, c{500, 1.0}, c{-200, 1.0}, c{6000, 0.9}}) {
        auto xs = two_region_section();
        xs->is_n_tab_q = true;
        xs->is_n_tab(1) = true;
        xs->num_n_tab(1) = 2;
        xs->n_tab_q(1, 1) = 1000;
        xs->n_tab_q(2, 1) = 5000;
        xs->n_tab_fac(1, 1) = 1.0f;
        xs->n_tab_fac(2, 1) = 0.9f;
        prop_slices sl;
        man_adj(k.q, xs->se, *xs, sl);
        EXPECT_REL(xs->n_val(1), 0.02 * k.f, 1e-6) << k.q;
        EXPECT_REL(xs->n_val(2), 0.04 * k.f, 1e-6) << k.q;
    }
    auto xs = two_region_section();
    xs->is_n_tab_q = true;
    for (int t = 1; t <= 2; ++t) {
        xs->is_n_tab(t) = true;
        xs->num_n_tab(t) = 2;
        xs->n_tab_q(1, t) = 1000;
        xs->n_tab_q(2, t) = 5000;
        xs->n_tab_fac(1, t) = 1.0f;
        xs->n_tab_fac(2, t) = 0.9f;
    }
    xs->is_n_seas = true;
    xs->n_fac_seas = 2.0f;
    prop_slices sl;
    man_adj(3000, xs->se, *xs, sl);
    EXPECT_REL(xs->n_val(1), 0.02 * 0.95 * 0.95 * 2.0, 1e-6);
}

// n from roughness heights: C = 32.6 log10(12.2 R / k), n = 1.48592 R^(1/6) / C;
// R = 1 ft and k = 0.1 ft give n = 0.02185, R = 2 ft and k = 0.5 ft give n = 0.03030.
TEST(RoughnessAdjust, NFromRoughnessHeight) {
    struct c {
        float r, k;
        double n;
    };
    for (const c& t : {c{1.0f, 0.1f, 0.02185}, c{2.0f, 0.5f, 0.03030}}) {
        auto xs = two_region_section();
        xs->is_k = true;
        xs->num_k = 1;
        xs->k_sta(1) = -1;
        xs->k_val(1) = t.k;
        prop_slices sl;
        sl.num = 1;
        sl.sta_beg(1) = 0;
        sl.sta_end(1) = 100;
        sl.area(1) = 100.0f * t.r;
        sl.wp(1) = 100.0f;
        man_adj(0, xs->se, *xs, sl);
        EXPECT_REL(xs->n_val(1), t.n, 2e-4);
        const double c_chezy = 32.6 * std::log10(12.2 * t.r / t.k);
        EXPECT_REL(xs->n_val(1), 1.48592 * std::pow(t.r, 1.0 / 6.0) / c_chezy, 1e-5);
    }
}

// Seasonal factor 1.0 on 1 March and 2.0 on 1 November: on 1 January 2021 the
// factor is 2.0 - 61/120 (1 November 2020 to 1 March 2021 is 120 days) and the
// conveyances are divided by it; in December of the same year the bracket runs to
// the next March. A factor of 0 leaves the values unchanged.
TEST(RoughnessAdjust, SeasonalFactorWrapsAroundTheYear) {
    mann_tab_seasonal row;
    row.num = 2;
    row.fac(1) = 1.0f;
    row.month(1) = 3;
    row.day(1) = 1;
    row.fac(2) = 2.0f;
    row.month(2) = 11;
    row.day(2) = 1;
    row.jul(1) = ijov_iymdjl(2021, 3, 1);
    row.jul(2) = ijov_iymdjl(2021, 11, 1);
    c_job_cont.year = 2021;
    c_job_cont.month = 1;
    c_job_cont.day = 1;
    k_values kv{10.0f, 20.0f, 1.0f, 2.0f};
    const float f = cvar_k_seas_adj(row, kv);
    EXPECT_REL(f, 2.0 - 61.0 / 120.0, 1e-6);
    EXPECT_REL(kv.k_ch, 10.0 / (2.0 - 61.0 / 120.0), 1e-6);
    EXPECT_REL(kv.dk_ob, 2.0 / (2.0 - 61.0 / 120.0), 1e-6);
    c_job_cont.month = 12;
    c_job_cont.day = 1;
    kv = k_values{10.0f, 20.0f, 1.0f, 2.0f};
    EXPECT_REL(cvar_k_seas_adj(row, kv), 2.0 - 30.0 / 120.0, 1e-6);

    mann_tab_flow frow;
    frow.num = 2;
    frow.q(1) = 0;
    frow.q(2) = 100;
    frow.fac(1) = 0.0f;
    frow.fac(2) = 0.0f;
    kv = k_values{10.0f, 20.0f, 1.0f, 2.0f};
    cvar_k_flow_adj(50.0f, frow, kv);
    EXPECT_EQ(kv.k_ch, 10.0f);
    frow.fac(1) = 1.0f;
    frow.fac(2) = 2.0f;
    EXPECT_REL(cvar_k_flow_adj(-50.0f, frow, kv), 1.5, 1e-6);  // |Q| is used
    EXPECT_REL(kv.k_ob, 20.0 / 1.5, 1e-6);
}

// A flow that is not a number (a run gone unstable) takes the table's first factor
// instead of searching the table for a bracket it never finds: factor 1.2 of the
// first point, the conveyances divided by it.
TEST(RoughnessAdjust, FlowNotANumberTakesTheFirstFactor) {
    mann_tab_flow row;
    row.num = 3;
    row.q(1) = 100;
    row.q(2) = 200;
    row.q(3) = 400;
    row.fac(1) = 1.2f;
    row.fac(2) = 1.0f;
    row.fac(3) = 0.8f;
    k_values kv{10.0f, 20.0f, 1.0f, 2.0f};
    EXPECT_EQ(cvar_k_flow_adj(std::nanf(""), row, kv), 1.2f);
    EXPECT_REL(kv.k_ch, 10.0 / 1.2, 1e-6);
    EXPECT_REL(kv.dk_ob, 2.0 / 1.2, 1e-6);
}

}  // namespace
}  // namespace wep
