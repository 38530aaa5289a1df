// Lateral weir along a crest with linear water-surface lines: agreement with a fine numerical
// quadrature of C h^1.5, invariance under inserted stations, direction of flow, derivatives
// against differences of the flow, the near-parallel guard, clip stretches and their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_weir.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float coef = 3.0f;

// A structure with a straight crest from (0, z0) to (len, z1), stationing stations `sta` (each
// also a crest point), and the same linear headwater and tailwater lines in every segment.
struct Weir {
    std::vector<float> sta, cst, cel;
    std::vector<lw_seg_lines> lines;
    std::vector<lw_line> crest;
    std::unique_ptr<bool[]> no_pos, no_neg;
    std::vector<float> q_weir, q, q_hw, q_tw, a_hw, a_tw, a_seg, d_hw, d_tw;
    clip clips{};
    lw_weir_data d;
    lw_weir_arrays arr;
    lw_weir_out out;
    weir_i weir{};

    Weir(std::vector<float> points, std::vector<float> elev, lw_line ws_hw, lw_line ws_tw) {
        sta = points;
        cst = points;
        cel = elev;
        const std::size_t n = sta.size() - 1;
        for (std::size_t i = 0; i < n; ++i) {
            const float a = (cel[i + 1] - cel[i]) / (cst[i + 1] - cst[i]);
            crest.push_back({a, cel[i] - a * cst[i]});
            lines.push_back({ws_hw, ws_hw, ws_tw, {}});
        }
        no_pos = std::make_unique<bool[]>(n);
        no_neg = std::make_unique<bool[]>(n);
        for (auto* v : {&q_weir, &q, &q_hw, &q_tw, &a_hw, &a_tw, &a_seg, &d_hw, &d_tw}) v->assign(n, 0.0f);
        weir.coef = coef;
        d.weir_coef = coef;
        d.elmin_weir = *std::min_element(cel.begin(), cel.end());
    }
    float run() {
        const std::size_t n = lines.size();
        d.sta = sta;
        d.lines = lines;
        d.wcrest_sta = cst;
        d.wcrest_el = cel;
        d.crest = crest;
        d.seg_no_pos = {no_pos.get(), n};
        d.seg_no_neg = {no_neg.get(), n};
        arr = lw_weir_arrays{q_weir, q, q_hw, q_tw, a_hw, a_tw, a_seg, d_hw, d_tw};
        for (auto* v : {&q_weir, &q, &q_hw, &q_tw, &a_hw, &a_tw, &a_seg, &d_hw, &d_tw}) v->assign(n, 0.0f);
        out = lw_weir_out{};
        lw_q_w(d, arr, out, weir, 1.0e6f);
        return out.q_weir;
    }
    float sum(const std::vector<float>& v) const { return std::accumulate(v.begin(), v.end(), 0.0f); }
};

// Quadrature with `strips` midpoint strips of C h^1.5 between crest line z and water line w.
double quadrature(double len, lw_line z, lw_line w, int strips = 10000) {
    double q = 0.0;
    const double dx = len / strips;
    for (int k = 0; k < strips; ++k) {
        const double x = (k + 0.5) * dx;
        const double h = (w.a * x + w.c) - (z.a * x + z.c);
        if (h > 0.0) q += coef * h * std::sqrt(h) * dx;
    }
    return q;
}

struct LineCase {
    const char* what;
    lw_line ws;       // headwater line over the crest 100 -> 101 along 100 ft
    float sta_start;  // expected first wetted station (3.4e38: not checked)
    float sta_end;
    float split_tol;  // flow change allowed when stations are inserted
};

const LineCase line_cases[] = {
    {"rising water", {0.02f, 101.0f}, 0.0f, 100.0f, 1e-5f},
    {"falling water", {-0.005f, 102.0f}, 0.0f, 100.0f, 1e-5f},
    {"water crossing the crest", {-0.01f, 101.0f}, 0.0f, 50.0f, 1e-5f},  // meets at x = 50
    {"water rising across the crest", {0.03f, 99.5f}, 25.0f, 100.0f, 1e-5f},             // meets at x = 25
    // Within the guard the head of a crest segment is the one at its start, so a split segment
    // follows the slight change of head along it (0.005 ft of 0.8 ft here).
    {"near parallel", {0.01005f, 100.8f}, 0.0f, 100.0f, 5e-3f},
};

// The flow along a sloping crest equals the quadrature within 0.5 %, whether the water line
// rises, falls or crosses the crest; the wetted range ends at the crossing station.
TEST(LateralWeir, FlowMatchesQuadrature) {
    const lw_line crest{0.01f, 100.0f};
    for (const LineCase& c : line_cases) {
        Weir w({0.0f, 100.0f}, {100.0f, 101.0f}, c.ws, {0.0f, 90.0f});
        w.d.sta_offset = 1000.0f;
        const float q = w.run();
        EXPECT_REL(q, quadrature(100.0, crest, c.ws), 0.005) << c.what;
        EXPECT_ABS(w.out.w_sta_start, c.sta_start + 1000.0f, 1e-3) << c.what;
        EXPECT_ABS(w.out.w_sta_end, c.sta_end + 1000.0f, 1e-3) << c.what;
        EXPECT_REL(w.q_hw[0], q, 1e-6) << c.what;
        EXPECT_REL(w.q_tw[0], -q, 1e-6) << c.what;
        EXPECT_TRUE(w.out.is_weir_wet) << c.what;
    }
}

// Inserting section stations into the crest and the stationing changes neither the flow nor
// the flow area or the wetted length.
TEST(LateralWeir, InsertedStationsChangeNothing) {
    for (const LineCase& c : line_cases) {
        Weir whole({0.0f, 100.0f}, {100.0f, 101.0f}, c.ws, {0.0f, 90.0f});
        Weir split({0.0f, 13.0f, 50.0f, 61.7f, 100.0f}, {100.0f, 100.13f, 100.5f, 100.617f, 101.0f}, c.ws,
                   {0.0f, 90.0f});
        EXPECT_REL(split.run(), whole.run(), c.split_tol) << c.what;
        EXPECT_REL(split.out.w_area, whole.out.w_area, 1e-4) << c.what;
        EXPECT_REL(split.out.w_length, whole.out.w_length, 1e-4) << c.what;
        EXPECT_REL(split.sum(split.a_hw), whole.out.w_area, 1e-4) << c.what;
    }
}

// Water level with the crest at both ends, or a highest energy at the lowest crest: a dry weir.
TEST(LateralWeir, DryWeir) {
    Weir touching({0.0f, 100.0f}, {100.0f, 101.0f}, {0.01f, 100.0f}, {0.0f, 90.0f});
    touching.run();
    EXPECT_FALSE(touching.out.is_weir_wet);
    EXPECT_EQ(touching.out.q_weir, undefined);
    EXPECT_EQ(touching.q_weir[0], 0.0f);

    Weir no_coef({0.0f, 100.0f}, {100.0f, 100.0f}, {0.0f, 102.0f}, {0.0f, 90.0f});
    no_coef.weir.coef = 0.0f;
    no_coef.run();
    EXPECT_TRUE(no_coef.arr.is_no_weir);
    EXPECT_EQ(no_coef.out.w_area, undefined);
}

// A higher tailwater reverses the flow: the same size with the sides exchanged, and each
// derivative becomes minus the other side's.
TEST(LateralWeir, ReverseFlowExchangesTheSides) {
    const lw_line high{0.004f, 101.9f}, low{-0.002f, 101.7f};
    Weir fwd({0.0f, 50.0f}, {100.0f, 100.0f}, high, low);
    Weir rev({0.0f, 50.0f}, {100.0f, 100.0f}, low, high);
    rev.lines[0].eg_hw = high;  // the energy stays the headwater's
    const float q = fwd.run();
    EXPECT_GT(q, 0.0f);
    EXPECT_REL(rev.run(), -q, 1e-6);
    EXPECT_REL(rev.d_hw[0], -fwd.d_tw[0], 1e-6);
    EXPECT_REL(rev.d_tw[0], -fwd.d_hw[0], 1e-6);
}

// Flat crest at 100 over 50 ft, headwater 102 (head 2): free flow 3 * 50 * 2^1.5.
struct SubCase {
    float tw;
    bool lw_dz;
};

float flow_at(float hw, float tw, bool lw_dz, float* d_hw = nullptr, float* d_tw = nullptr) {
    mod_un_custom::custom(7) = lw_dz;
    Weir w({0.0f, 50.0f}, {100.0f, 100.0f}, {0.0f, hw}, {0.0f, tw});
    const float q = w.run();
    mod_un_custom::custom(7) = false;
    if (d_hw) *d_hw = w.d_hw[0];
    if (d_tw) *d_tw = w.d_tw[0];
    return q;
}

// A tailwater reach whose bed (100.5 ft) stands above the crest (100 ft): the water drawn back
// out of it passes over its bed (head 1 ft from 101.5 ft: -3 * 50 * 1^1.5; none from a reach at
// its bed), the water coming to it over the crest as given (head 2 ft from 102 ft); a bed below
// the crest changes nothing; a bed crossing the crest raises the part of the crest below it.
TEST(LateralWeir, WaterDrawnBackOutOfATailwaterReachPassesOverItsBed) {
    auto flow = [](float hw, float tw, lw_line bed) {
        Weir w({0.0f, 50.0f}, {100.0f, 100.0f}, {0.0f, hw}, {0.0f, tw});
        w.d.is_tw_bed = true;
        w.lines[0].bed_tw = bed;
        return w.run();
    };
    const lw_line above{0.0f, 100.5f}, below{0.0f, 99.0f};
    EXPECT_REL(flow(98.0f, 101.5f, above), -3.0 * 50.0, 1e-5);
    const float at_bed = flow(98.0f, 100.5f, above);
    EXPECT_TRUE(at_bed == undefined || at_bed == 0.0f) << at_bed;
    EXPECT_REL(flow(102.0f, 100.6f, above), flow_at(102.0f, 100.6f, false), 1e-6);
    EXPECT_EQ(flow(98.0f, 101.5f, below), flow_at(98.0f, 101.5f, false));
    // bed from 99.5 ft at 0 to 100.5 ft at 50 ft over the level crest at 100 ft: the crest
    // from 100 ft at 0 to 100.5 ft at 50 ft, straight between the ends' higher levels
    const double q = -quadrature(50.0, {0.01f, 100.0f}, {0.0f, 101.5f});
    EXPECT_REL(flow(98.0f, 101.5f, {0.02f, 99.5f}), q, 0.005);
}

// Without "LW_DZ" the tailwater derivative ramps from 0 at a submergence of 0.75 to minus the
// free-flow derivative at 1; with it both derivatives are differences of the submerged flow.
TEST(LateralWeir, SubmergenceDerivatives) {
    const float q_free = coef * 50.0f * 2.0f * std::sqrt(2.0f);
    const float dq_free = 1.5f * q_free / 2.0f;
    struct Ramp {
        float tw, factor;
    };
    for (const Ramp r : {Ramp{101.0f, 0.0f}, Ramp{101.5f, 0.0f}, Ramp{101.8f, 0.6f}, Ramp{102.0f, 1.0f}}) {
        float d_hw = 0, d_tw = 0;
        flow_at(102.0f, r.tw, false, &d_hw, &d_tw);
        EXPECT_REL(d_hw, dq_free, 1e-5) << r.tw;
        EXPECT_ABS(d_tw, -r.factor * dq_free, 0.01) << r.tw;
    }
    // "LW_DZ": the tailwater derivative is the central difference of the flow over +-0.02.
    for (const float tw : {101.7f, 101.8f, 101.9f}) {
        float d_hw = 0, d_tw = 0;
        flow_at(102.0f, tw, true, &d_hw, &d_tw);
        const float diff = (flow_at(102.0f, tw + 0.02f, true) - flow_at(102.0f, tw - 0.02f, true)) / 0.04f;
        EXPECT_LT(d_tw, 0.0f) << tw;
        EXPECT_REL(d_tw, diff, 1e-3) << tw;
        EXPECT_GT(d_hw, dq_free) << tw;  // a higher headwater also drowns the crest less
    }
}

// Summary of a flat crest at 100 over 50 ft, headwater 102: a tailwater of 101.8 drowns the
// crest to 0.9; a tailwater level with the headwater drowns it fully, so the flow-weighted
// values fall back to 1 and the structure's coefficient.
TEST(LateralWeir, Summary) {
    struct Case {
        float tw, sub, dh;
    };
    for (const Case c : {Case{101.8f, 0.9f, 0.2f}, Case{102.0f, 1.0f, 0.0f}}) {
        Weir w({0.0f, 50.0f}, {100.0f, 100.0f}, {0.0f, 102.0f}, {0.0f, c.tw});
        w.weir.coef = w.d.weir_coef = 3.1f;
        w.run();
        EXPECT_ABS(w.out.w_sub, c.sub, 1e-5) << c.tw;
        EXPECT_REL(w.out.w_coef, 3.1f, 1e-6) << c.tw;
        EXPECT_REL(w.out.w_area, 100.0f, 1e-6) << c.tw;
        EXPECT_REL(w.out.w_length, 50.0f, 1e-6) << c.tw;
        EXPECT_REL(w.out.w_depth_avg, 2.0f, 1e-6) << c.tw;
        EXPECT_REL(w.out.w_head_max, 2.0f, 1e-6) << c.tw;
        EXPECT_ABS(w.out.w_dh_max, c.dh, 1e-5) << c.tw;
        EXPECT_EQ(w.out.w_el_min, 100.0f) << c.tw;
        EXPECT_FALSE(w.arr.is_dry) << c.tw;
    }
}

// Hager's coefficient against hand evaluations of its formula (gravity 32.174), head 0.9 or
// 0.8 under an energy head of 1.
TEST(LateralWeir, HagerCoefficient) {
    const float g = mod_data::gravity;
    mod_data::gravity = 32.174f;
    const std::vector<float> hw_sta{0.0f, 40.0f, 80.0f}, hw_slope{0.001f, 0.004f, 9.0f};
    struct Case {
        const char* what;
        float h, p;
        bool sharp, zero_ht, broad, ogee;
        float x_centre, slope, angle;  // slope < 0: from the headwater sections
        float expect;
    };
    const Case cases[] = {
        {"sharp, P 2, given slope", 0.9f, 2.0f, true, false, false, false, 20.0f, 0.001f, 0.0f, 3.1050053f},
        {"no velocity head", 1.0f, 2.0f, true, false, false, false, 20.0f, 0.001f, 0.0f, 3.0f},
        {"P 0 takes 1.14286", 0.8f, 0.0f, false, false, false, false, 20.0f, 0.001f, 0.0f, 3.2844036f},
        {"P 0 sharp keeps 1", 0.8f, 0.0f, true, false, false, false, 20.0f, 0.001f, 0.0f, 2.8738460f},
        {"zero height before sharp", 0.8f, 0.0f, true, true, false, false, 20.0f, 0.001f, 0.0f, 3.2844036f},
        {"broad crest 2 ft", 0.9f, 2.0f, false, false, true, false, 20.0f, 0.001f, 0.0f, 2.4555924f},
        {"rounded crest 2 ft", 0.9f, 2.0f, false, false, false, true, 20.0f, 0.001f, 0.0f, 2.8513090f},
        {"negative formula", 0.9f, 2.0f, true, false, false, false, 20.0f, 2.0f, 0.0f, 0.0f},
        {"angle 10 degrees", 0.9f, 2.0f, true, false, false, false, 20.0f, 0.0f, 10.0f, 3.4230787f},
        {"slope of the first interval", 0.9f, 2.0f, true, false, false, false, 20.0f, -1.0f, 0.0f, 3.1050053f},
        {"slope of the second interval", 0.9f, 2.0f, true, false, false, false, 60.0f, -1.0f, 0.0f, 3.0996242f},
        {"centre beyond the sections", 0.9f, 2.0f, true, false, false, false, 120.0f, -1.0f, 0.0f, 3.0996242f},
        {"centre before the sections", 0.9f, 2.0f, true, false, false, false, -10.0f, -1.0f, 0.0f, 3.1050053f},
    };
    for (const Case& c : cases) {
        lw_weir_data d;
        d.weir_coef = 3.0f;
        d.weir_ht = c.p;
        d.crest_wd = 2.0f;
        d.is_hgr_slope = c.slope >= 0.0f;
        d.hgr_slope = c.slope;
        d.is_hgr_angle = c.angle != 0.0f;
        d.hgr_angle = c.angle;
        d.hw_sta = hw_sta;
        d.hw_bed_slope = hw_slope;
        weir_i w{};
        w.is_sharp = c.sharp;
        w.weir_l10 = c.zero_ht;
        w.weir_l9 = c.broad;
        w.is_ogee = c.ogee;
        EXPECT_ABS(lw_c_hager(d, w, c.x_centre - 1.0f, c.x_centre + 1.0f, c.h, 1.0f), c.expect, 2e-5) << c.what;
    }
    mod_data::gravity = g;
}

// A bed slope that was not computed, and a headwater of one section (no interval), count as a
// level bed: the coefficient equals the one with a given slope of 0.
TEST(LateralWeir, HagerSlopeNotComputedIsLevel) {
    lw_weir_data level;
    level.weir_coef = 3.0f;
    level.weir_ht = 2.0f;
    level.is_hgr_slope = true;
    weir_i w{};
    w.is_sharp = true;
    const float c0 = lw_c_hager(level, w, 19.0f, 21.0f, 0.9f, 1.0f);
    ASSERT_GT(c0, 1.0f);
    const std::vector<float> two_sta{0.0f, 40.0f}, two_slope{undefined, undefined};
    const std::vector<float> one_sta{0.0f}, one_slope{undefined};
    for (const auto& [sta, slope] : {std::pair{&two_sta, &two_slope}, std::pair{&one_sta, &one_slope}}) {
        lw_weir_data d = level;
        d.is_hgr_slope = false;
        d.hw_sta = *sta;
        d.hw_bed_slope = *slope;
        EXPECT_EQ(lw_c_hager(d, w, 19.0f, 21.0f, 0.9f, 1.0f), c0) << sta->size() << " sections";
    }
}

// Wetted perimeter of single crest segments: a sloped wet segment adds its crest length, a
// vertical step its height under the levels of the segment before it.
TEST(LateralWeir, WettedPerimeter) {
    lw_weir_data d;
    d.weir_coef = coef;
    lw_weir_out lo;
    weir_i w{};
    w.coef = coef;
    lw_step_levels keep;
    lw_seg_flow f;
    lw_weir_acc acc;
    const lw_seg_lines ln{{0.0f, 101.0f}, {0.0f, 101.0f}, {0.0f, 90.0f}, {}};
    auto seg = [](float x1, float x2, float el1, float el2, lw_line crest) {
        return lw_weir_seg{x1, x2, 101.0f, 101.0f, 101.0f, 101.0f, 90.0f, 90.0f, el1, el2, crest};
    };
    lw_weir(d, lo, w, keep, seg(0.0f, 0.4f, 100.0f, 100.3f, {0.75f, 100.0f}), ln, f, acc);
    EXPECT_REL(acc.wp_length, 0.5f, 1e-5);
    lw_weir(d, lo, w, keep, seg(0.4f, 0.4f, 100.3f, 102.3f, {undefined, 0.0f}), ln, f, acc);
    EXPECT_REL(acc.wp_length, 1.2f, 1e-5);  // water 0.7 above the foot of a 2 ft step
    lw_weir(d, lo, w, keep, seg(0.4f, 5.0f, 102.3f, 102.3f, {0.0f, 102.3f}), ln, f, acc);
    EXPECT_REL(acc.wp_length, 1.2f, 1e-5);  // dry on top
    EXPECT_REL(f.q, 0.4f * coef * (std::pow(0.7f, 2.5f) - 1.0f) / -0.75f, 1e-4);
}

// A breach opening from 5 to 10 takes the segment centred on its edge and not the next one;
// its coefficient replaces the crest's over its span.
TEST(LateralWeir, BreachFlowAndCoefficient) {
    const float h15 = 2.0f * std::sqrt(2.0f);
    Weir w({0.0f, 10.0f, 20.0f}, {100.0f, 100.0f, 100.0f}, {0.0f, 102.0f}, {0.0f, 90.0f});
    w.d.brch_sta_l = 5.0f;
    w.d.brch_sta_r = 10.0f;
    w.d.is_brch_coef = true;
    w.d.brch_coef = weir_c_sta{2.0f, 0.0f, 10.0f, true};
    EXPECT_REL(w.run(), (2.0f + coef) * 10.0f * h15, 1e-6);
    EXPECT_REL(w.out.q_brch, 2.0f * 10.0f * h15, 1e-6);
    EXPECT_REL(w.out.a_brch, 20.0f, 1e-6);
    EXPECT_REL(w.out.w_coef, (4.0f + coef * coef) / (2.0f + coef), 1e-6);
}

// In free flow the headwater derivative is the derivative of the closed form, for a varying
// head and for a segment cut at the water line.
TEST(LateralWeir, FreeFlowDerivativeMatchesDifferences) {
    for (const LineCase& c : line_cases) {
        auto q_at = [&](float dz, float* d = nullptr) {
            Weir w({0.0f, 100.0f}, {100.0f, 101.0f}, {c.ws.a, c.ws.c + dz}, {0.0f, 90.0f});
            const float q = w.run();
            if (d) *d = w.d_hw[0];
            return q;
        };
        float d = 0.0f;
        q_at(0.0f, &d);
        const double diff = (static_cast<double>(q_at(0.01f)) - q_at(-0.01f)) / 0.02;
        EXPECT_REL(d, diff, 2e-3) << c.what;
    }
}

// Exactly parallel water and crest with a head of 0.0005: the derivative divides by 0.001.
TEST(LateralWeir, ParallelHeadGuard) {
    Weir w({0.0f, 40.0f}, {100.0f, 100.4f}, {0.01f, 100.0005f}, {0.0f, 90.0f});
    const float q = w.run();
    const float h = 0.0005f;
    EXPECT_REL(q, coef * 40.0f * h * std::sqrt(h), 0.02);
    EXPECT_REL(w.d_hw[0], 1.5f * q / 0.001f, 1e-5);
}

// Crest points 0, 5, 10 in one segment and a gate opening from 4 to 6: the crest segment from
// 0 to 5 is evaluated whole, the one from 5 to 10 not at all; an opening over the whole
// segment takes its weir flow away; a flagged segment drops its flow from the arrays only.
TEST(LateralWeir, ClipStretchesAndOneWayFlags) {
    auto make = [] {
        Weir w({0.0f, 10.0f}, {100.0f, 100.0f}, {0.0f, 102.0f}, {0.0f, 90.0f});
        w.cst = {0.0f, 5.0f, 10.0f};
        w.cel = {100.0f, 100.0f, 100.0f};
        w.crest = {{0.0f, 100.0f}, {0.0f, 100.0f}};
        return w;
    };
    const float q5 = coef * 5.0f * 2.0f * std::sqrt(2.0f);
    struct Case {
        const char* what;
        std::vector<float> s1, s2;
        float q;
    };
    const Case cases[] = {
        {"no opening", {}, {}, 2.0f * q5},
        {"opening 4..6", {4.0f}, {6.0f}, q5},
        {"overlapping openings 4..6 and 5..7", {5.0f, 4.0f}, {7.0f, 6.0f}, q5},
        {"opening over the segment", {0.0f}, {10.0f}, 0.0f},
        {"opening at the start", {0.0f}, {1.0f}, q5},
    };
    for (const Case& c : cases) {
        Weir w = make();
        lw_clip_build(c.s1, c.s2, "h1", "h2", w.clips);
        w.d.clips = &w.clips;
        const float q = w.run();
        if (c.q == 0.0f) {
            EXPECT_EQ(w.q_weir[0], 0.0f) << c.what;
        } else {
            EXPECT_REL(q, c.q, 1e-6) << c.what;
        }
    }
    Weir flagged = make();
    flagged.no_pos[0] = true;
    flagged.run();
    EXPECT_EQ(flagged.q_weir[0], 0.0f);
    EXPECT_EQ(flagged.out.q_weir, 0.0f);
    EXPECT_REL(flagged.out.w_area, 20.0f, 1e-6);  // 10 ft at a head of 2
}

// The clip list comes back sorted; more stretches than the clip record holds, or a stretch
// ending before its start, stop the run with a message naming the structure.
TEST(LateralWeir, ClipListChecks) {
    clip cl;
    const std::vector<float> s1{30.0f, 10.0f, 20.0f}, s2{35.0f, 15.0f, 25.0f};
    lw_clip_build(s1, s2, "", "", cl);
    ASSERT_EQ(cl.num, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(cl.sta_beg(k), 10.0f * static_cast<float>(k));
        EXPECT_EQ(cl.sta_end(k), 10.0f * static_cast<float>(k) + 5.0f);
    }
    struct Case {
        const char* what;
        std::vector<float> s1, s2;
        const char* expect;
    };
    std::vector<float> many1, many2;
    for (int k = 0; k < clip_max + 1; ++k) {
        many1.push_back(static_cast<float>(k));
        many2.push_back(static_cast<float>(k) + 0.5f);
    }
    const Case cases[] = {
        {"228 stretches", many1, many2, "more than the 227 the crest can hold."},
        {"reversed stretch", {5.0f}, {4.0f}, "before its start at station"},
    };
    for (const Case& c : cases) {
        test::CaptureOutput out;
        try {
            lw_clip_build(c.s1, c.s2, "For the Lateral Structure at", "Upper  Reach 1  5230", cl);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const RunStop& e) {
            EXPECT_NE(e.exit_status(), 0) << c.what;
        }
        const std::string t = out.text();
        for (const char* line : {"For the Lateral Structure at", "Upper  Reach 1  5230", c.expect,
                                 "Unsteady flow encountered an error."})
            EXPECT_NE(t.find(line), std::string::npos) << c.what << ": " << line << "\n" << t;
    }
}

}  // namespace
}  // namespace wep
