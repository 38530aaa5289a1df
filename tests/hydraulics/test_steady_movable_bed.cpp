// Movable-bed roughness of the steady profile on a prismatic rectangular reach (50 ft wide,
// slope 0.001, 500 cfs, sections 500 ft apart) read through the engine's readers. Truths:
// the equilibrium of Manning's normal depth with the Limerinos roughness of its own
// hydraulic radius (fixed point in double precision); the Limerinos formula worked by hand;
// the energy slope to the next section from the stored profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/movable_bed_links.h"
#include "hydraulics/steady_movable_bed.h"
#include "hydraulics/steady_step.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "steady/steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;
namespace mb = wep::movable_bed_links;

namespace {

constexpr double q = 500, s0 = 0.001, width = 50, dx = 500, d84 = 0.2;

// The sediment side the steps below call: a model without sediment data unless a test
// gives it a gradation or a predictor (every test starts it with reset_sed).
mb::sed_calls sed_side;

// Clears the predicted n and gives the sediment side its answers without sediment data.
void reset_sed() {
    mb::reset();
    sed_side = mb::without_sediment();
}

json reach_plan() {
    return plan_json(json::array({{{"name", "Bed"},
                                   {"reaches", json::array({reach_json("Main", q, flow_end(q), normal_end(s0),
                                                                       rect_sections(5, dx, s0, 100, width, 0.03, 2000))})}}}));
}

double limerinos(double r, double d) { return 0.0926 * std::pow(r, 1.0 / 6.0) / (1.16 + 2 * std::log10(r / d)); }

// Normal depth of the rectangle for n, and the depth where n is Limerinos' n of that depth.
double normal_depth(double n) {
    double lo = 1e-3, hi = 50;
    for (int i = 0; i < 200; ++i) {
        const double y = 0.5 * (lo + hi), a = width * y, r = a / (width + 2 * y);
        ((1.486 / n) * a * std::pow(r, 2.0 / 3.0) * std::sqrt(s0) > q ? hi : lo) = y;
    }
    return 0.5 * (lo + hi);
}
struct Equilibrium {
    double y, n;
};
Equilibrium equilibrium() {
    double n = 0.03, y = 0;
    for (int i = 0; i < 200; ++i) {
        y = normal_depth(n);
        n = limerinos(width * y / (width + 2 * y), d84);
    }
    return {normal_depth(n), n};
}

// The gradation the sediment side would give: D50 0.1, D84 0.2, D90 0.25, D16 0.05 ft.
void bed_of_gravel() {
    reset_sed();
    sed_side.gradation = [](int32_t, mb::diameters& d) {
        d = {0.1f, static_cast<float>(d84), 0.25f, 0.05f};
        return true;
    };
}

struct Step {
    float wsel, n;
    bool predicted;
};

// One movable-bed step at the upstream section of the last segment, from a known
// downstream section at depth y_known with channel n n_known; `adjust` changes the section.
Step step_at(const job_c& jc, double y_known, double n_known, const std::function<void(xs_i&)>& adjust) {
    const std::vector<int32_t> nodes = xs_nodes(reach_named("Bed", "Main"));
    const int32_t up = nodes[nodes.size() - 2], dn = nodes.back();
    static step_recs s;
    auto known_xs = std::make_unique<xs_i>();
    md_xs_i(dn, *known_xs);
    known_xs->n_val(1) = static_cast<float>(n_known);
    known_xs->num_n = 1;
    known_xs->is_n_limerinos = true;
    xs_ctl xc;
    auto o = std::make_unique<xs_o>();
    hydpar(static_cast<float>(invert_at(dn) + y_known), static_cast<float>(q), *known_xs, xc, *o);
    hyd_pr known = o->hp, calc;
    load_section(up, s);
    u_ss_o(s.so);
    s.o->hp.q(1) = s.nd.q;
    s.so.reach_len(2) = s.nd.len_lob;
    s.so.reach_len(3) = s.nd.len_ch;
    s.so.reach_len(4) = s.nd.len_rob;
    mb::predicted_n(2)(up) = 0.0f;
    if (adjust) adjust(*s.xs);
    job_c with = jc;
    with.movable_bed = &sed_side;
    std_sed(with, s, known, calc);
    return {calc.wsel - static_cast<float>(invert_at(up)), s.xs->n_val(1), mb::predicted_n(2)(up) > 0.0f};
}

}  // namespace

// Starting from the stored profile (n 0.03) or from the standard step's own first trial, the
// three passes of the step reach the equilibrium depth of a uniform reach whose roughness is
// Limerinos' n of its own hydraulic radius: depth within 0.02 ft, n within 1%.
TEST(SteadyMovableBed, LimerinosRoughnessReachesItsUniformFlowEquilibrium) {
    test::TempDir dir;
    job_c jc = run_plan(reach_plan(), dir);
    bed_of_gravel();
    const Equilibrium e = equilibrium();
    for (const int32_t npr : {1, 2}) {  // 1: the stored water surface of this profile; 2: none stored
        jc.npr = npr;
        const Step r = step_at(jc, e.y, e.n, [](xs_i& xs) { xs.is_n_limerinos = true; });
        EXPECT_ABS(r.wsel, e.y, 0.02) << "profile " << npr;
        EXPECT_REL(r.n, e.n, 0.01) << "profile " << npr;
        EXPECT_TRUE(r.predicted);
    }
    reset_sed();
}

// Sections whose roughness is not iterated take one ordinary step with their own n: no
// predictor, a positive counter under the bed-roughness option, no gradation. A positive
// counter without the option still iterates.
TEST(SteadyMovableBed, SectionsNotIteratedTakeOnePlainStep) {
    test::TempDir dir;
    job_c jc = run_plan(reach_plan(), dir);
    const double y_plain = normal_depth(0.03);
    struct Case {
        const char* what;
        bool predictor, counted, option, gradation;
        bool iterated;
    };
    const Case cases[] = {
        {"no predictor", false, false, true, true, false},
        {"counter positive under the option", true, true, true, true, false},
        {"no gradation", true, false, false, false, false},
        {"counter positive, option off", true, true, false, true, true},
    };
    for (const Case& k : cases) {
        bed_of_gravel();
        if (!k.gradation) sed_side.gradation = [](int32_t, mb::diameters&) { return false; };
        // a Limerinos counter of 3 at every node, or none
        mod_sed::i_limerinos_a.deallocate();
        if (k.counted) mod_sed::i_limerinos_a.allocate_fill(1, std::max<long>(static_cast<long>(mod_data::node_a.size()), 1), 3);
        mod_sed::profile_bed_roughness = k.option ? 1 : 0;
        // the known section at the normal depth for n 0.03: only a step that changes n leaves it
        const Step r = step_at(jc, y_plain, 0.03, [&](xs_i& xs) { xs.is_n_limerinos = k.predictor; });
        EXPECT_EQ(r.predicted, k.iterated) << k.what;
        if (k.iterated) {
            EXPECT_NE(r.n, 0.03f) << k.what;
        } else {
            EXPECT_FLOAT_EQ(r.n, 0.03f) << k.what;
            EXPECT_ABS(r.wsel, y_plain, 0.02) << k.what << ": the plain step stays at the normal depth for n 0.03";
        }
    }
    mod_sed::i_limerinos_a.deallocate();
    mod_sed::profile_bed_roughness = 0;
    reset_sed();
}

// The Limerinos update by hand, limited to 0.005..0.1; a new n empties the section's property
// table, an unchanged one leaves it as it is.
TEST(SteadyMovableBed, LimerinosUpdateLimitsAndTableInvalidation) {
    reset_sed();
    mod_data::node_a.allocate(1);
    mod_tepo::node2ics.allocate(1);
    mod_tepo::node2ics(1) = 1;
    mod_cxs::is_xs_tab = true;
    mod_cxs::xs_tab_a.allocate(1);
    xs_tab& t = mod_cxs::xs_tab_a(1);
    struct Case {
        double r, d;
        double n;
    };
    const Case cases[] = {
        {2.71, 0.2, limerinos(2.71, 0.2)},
        {0.1, 0.2, 0.1},      // above the limit
        {10.0, 1e-15, 0.005}, // below the limit
    };
    auto xs = std::make_unique<xs_i>();
    auto o = std::make_unique<xs_o>();
    for (const Case& k : cases) {
        o->hp.area(3) = static_cast<float>(k.r * 60);
        o->hp.wp(3) = 60.0f;
        o->hp.vel(3) = 2.0f;
        xs->num_n = 3;
        for (bool again : {false, true}) {
            t.wsel_a.allocate_fill(1, 4, 1.0f);
            t.num_row = 4;
            const float n = std_sed_limerinos(sed_side, 0.0f, 1, *xs, *o, static_cast<float>(k.d));
            EXPECT_REL(n, k.n, 1e-4);
            EXPECT_EQ(xs->num_n, 1);
            EXPECT_EQ(xs->n_val(1), n);
            EXPECT_TRUE(xs->is_n_limerinos);
            EXPECT_EQ(mb::predicted_n(2)(1), n);
            if (!again) {
                EXPECT_EQ(t.num_row, 0) << "new n: table emptied";
                EXPECT_EQ(t.wsel_a(1), undefined);
            } else {
                EXPECT_EQ(t.num_row, 4) << "same n: table kept";
                EXPECT_EQ(t.wsel_a(1), 1.0f);
            }
        }
    }
    mod_cxs::is_xs_tab = false;
    mod_cxs::xs_tab_a.deallocate();
    reset_sed();
}

// Brownlie's energy slope: from the section's energy to the stored energy of the next
// section over the channel length, not below 0, and 0 at the reach's last section.
TEST(SteadyMovableBed, BrownlieSlopeToTheNextSection) {
    test::TempDir dir;
    run_plan(reach_plan(), dir);
    const std::vector<int32_t> nodes = xs_nodes(reach_named("Bed", "Main"));
    reset_sed();
    float seen = -1.0f;
    sed_side.brown = [&](float slope, float, float, float, float) {
        seen = slope;
        return 0.035f;
    };
    struct Case {
        const char* what;
        int32_t node;
        float eg_above_next;
        double slope;
    };
    const Case cases[] = {
        {"energy 0.7 ft above the next section", nodes[1], 0.7f, 0.7 / dx},
        {"energy below the next section", nodes[1], -0.3f, 0.0},
        {"last section of the reach", nodes.back(), 0.7f, 0.0},
    };
    auto xs = std::make_unique<xs_i>();
    auto o = std::make_unique<xs_o>();
    for (const Case& k : cases) {
        const int32_t next = k.node == nodes.back() ? k.node : k.node + 1;
        o->hp.eg = mod_data::wsprof(mod_data::node_a(next).nxs).egl + k.eg_above_next;
        EXPECT_EQ(std_sed_brown(sed_side, k.node, *xs, *o, 1.5f, 0.1f), 0.035f) << k.what;
        EXPECT_ABS(seen, k.slope, 1e-7) << k.what;
        EXPECT_TRUE(xs->is_n_brownlie);
    }
    reset_sed();
}
