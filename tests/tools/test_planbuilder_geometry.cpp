// The plan builder's cross-section geometry against closed forms: rectangle,
// trapezoid, compound channel with floodplains, a levee and an ineffective area; the
// property table rows against the properties at their elevations.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/section_geometry.h"
#include "test_util.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

const double C = 1.48592;

double manning(double n, double a, double p) { return C / n * a * std::pow(a / p, 2.0 / 3.0); }

// One cross section (given by a shape) parsed from a description fragment.
pb::CrossSection section_from(const json& xs) {
    json d = {{"rivers", {{{"name", "R"}, {"reaches", {{{"name", "A"}, {"initial_flow", 1},
                                                         {"cross_sections", {xs, {{"station", "0"}, {"shape", xs["shape"]}, {"n", xs["n"]}, {"lengths", {0, 0, 0}}}}},
                                                         {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 1}}}}},
                                                         {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}}}}}}},
              {"simulation", {{"start", "01JAN2000,0000"}, {"end", "02JAN2000,0000"}}}};
    return pb::parse_description(d).reaches[0].sections[0];
}

json compound(double z, double b, double d, double m, double wl, double wr, double hf) {
    return json{{"station", "100"},
                {"shape", {{"type", "compound"}, {"invert", z}, {"channel_width", b}, {"channel_depth", d}, {"side_slope", m},
                           {"floodplain_left", wl}, {"floodplain_right", wr}, {"floodplain_height", hf}}},
                {"n", {0.08, 0.03, 0.06}},
                {"lengths", {100, 100, 100}}};
}

}  // namespace

// Rectangle: A = W d, P = W + 2 d, T = W, K by Manning, alpha 1 (truth: closed form).
TEST(PlanBuilderGeometry, RectangleClosedForm) {
    const auto xs = section_from({{"station", "100"},
                                  {"shape", {{"type", "rectangle"}, {"width", 25}, {"height", 6}, {"invert", 3}}},
                                  {"n", {0.05, 0.03, 0.05}},
                                  {"lengths", {100, 100, 100}}});
    for (double d : {0.1, 1.0, 5.9, 6.0, 9.5}) {  // above 6 the end walls extend upwards
        SCOPED_TRACE(d);
        const auto p = pb::section_properties(xs, 3 + d);
        EXPECT_REL(p.area[1], 25 * d, 1e-12);
        EXPECT_REL(p.perimeter[1], 25 + 2 * d, 1e-12);
        EXPECT_REL(p.width[1], 25.0, 1e-12);
        EXPECT_REL(p.conveyance[1], manning(0.03, 25 * d, 25 + 2 * d), 1e-12);
        EXPECT_EQ(p.area[0] + p.area[2], 0.0);
        EXPECT_REL(p.alpha(), 1.0, 1e-12);
    }
    EXPECT_EQ(pb::section_properties(xs, 3).flow_area(), 0.0);  // dry at the invert
}

// Trapezoid: A = (b + m d) d, P = b + 2 d sqrt(1 + m^2), T = b + 2 m d (truth: closed form).
TEST(PlanBuilderGeometry, TrapezoidClosedForm) {
    const auto xs = section_from({{"station", "100"},
                                  {"shape", {{"type", "trapezoid"}, {"bottom_width", 10}, {"side_slope", 2}, {"height", 5}, {"invert", 0}}},
                                  {"n", {0.05, 0.025, 0.05}},
                                  {"lengths", {100, 100, 100}}});
    for (double d : {0.5, 2.0, 5.0}) {
        SCOPED_TRACE(d);
        const auto p = pb::section_properties(xs, d);
        const double a = (10 + 2 * d) * d, wp = 10 + 2 * d * std::sqrt(5.0);
        EXPECT_REL(p.area[1], a, 1e-12);
        EXPECT_REL(p.perimeter[1], wp, 1e-12);
        EXPECT_REL(p.width[1], 10 + 4 * d, 1e-12);
        EXPECT_REL(p.conveyance[1], manning(0.025, a, wp), 1e-12);
    }
}

// Compound channel: below the banks only the channel flows; above them each floodplain
// adds w h of area and w (+ the end wall) of perimeter; alpha from the subsection sums
// (truth: closed form).
TEST(PlanBuilderGeometry, CompoundChannelWithFloodplains) {
    const double z = 1, b = 12, d = 3, m = 1.5, wl = 40, wr = 25, hf = 4;
    const auto xs = section_from(compound(z, b, d, m, wl, wr, hf));
    EXPECT_REL(pb::overbank_elevation(xs), z + d, 1e-12);
    {
        const auto p = pb::section_properties(xs, z + 2);
        EXPECT_REL(p.area[1], (b + m * 2) * 2, 1e-12);
        EXPECT_EQ(p.area[0] + p.area[2], 0.0);
    }
    const double h = 1.5, y = z + d + h;
    const auto p = pb::section_properties(xs, y);
    const double ac = (b + m * d) * d + (b + 2 * m * d) * h, pc = b + 2 * d * std::sqrt(1 + m * m);
    const double al = wl * h, pl = wl + h, ar = wr * h, pr = wr + h;
    EXPECT_REL(p.area[0], al, 1e-12);
    EXPECT_REL(p.area[1], ac, 1e-12);
    EXPECT_REL(p.area[2], ar, 1e-12);
    EXPECT_REL(p.perimeter[0], pl, 1e-12);
    EXPECT_REL(p.perimeter[1], pc, 1e-12);
    EXPECT_REL(p.perimeter[2], pr, 1e-12);
    EXPECT_REL(p.total_width(), wl + b + 2 * m * d + wr, 1e-12);
    const double kl = manning(0.08, al, pl), kc = manning(0.03, ac, pc), kr = manning(0.06, ar, pr);
    EXPECT_REL(p.conveyance[0], kl, 1e-12);
    EXPECT_REL(p.conveyance[2], kr, 1e-12);
    const double at = al + ac + ar, kt = kl + kc + kr;
    const double alpha = (kl * kl * kl / (al * al) + kc * kc * kc / (ac * ac) + kr * kr * kr / (ar * ar)) * at * at / (kt * kt * kt);
    EXPECT_REL(p.alpha(), alpha, 1e-12);
    EXPECT_GT(p.alpha(), 1.0);
}

// A left levee keeps the ground behind it dry until the water tops its crest; a left
// ineffective area stores water below its elevation and conveys above it (truth:
// closed form of the floodplain strips).
TEST(PlanBuilderGeometry, LeveeAndIneffectiveArea) {
    const double z = 0, b = 10, d = 2, wl = 40, wr = 20, hf = 5;
    json lv = compound(z, b, d, 0, wl, wr, hf);
    lv["levees"] = {{"left", {{"station", 10}, {"elevation", d + 2}}}};
    const auto xl = section_from(lv);
    {
        const auto p = pb::section_properties(xl, d + 1);  // below the crest: only 30 ft of the floodplain
        EXPECT_REL(p.area[0], 30 * 1.0, 1e-12);
        EXPECT_REL(p.perimeter[0], 30.0, 1e-12);
        const auto q = pb::section_properties(xl, d + 3);  // above it: the whole 40 ft and the end wall
        EXPECT_REL(q.area[0], 40 * 3.0, 1e-12);
        EXPECT_REL(q.perimeter[0], 40.0 + 3.0, 1e-12);
    }
    EXPECT_REL(pb::overbank_elevation(xl), d, 1e-12);  // the strip in front of the levee

    json ia = compound(z, b, d, 0, wl, wr, hf);
    ia["ineffective"] = {{{"left", 0}, {"right", wl}, {"elevation", d + 2}}};
    const auto xi = section_from(ia);
    const auto p = pb::section_properties(xi, d + 1);
    EXPECT_EQ(p.area[0], 0.0);
    EXPECT_EQ(p.conveyance[0], 0.0);
    EXPECT_REL(p.storage_area, wl * 1.0, 1e-12);
    EXPECT_REL(p.total_width(), wl + b + wr, 1e-12);
    const auto q = pb::section_properties(xi, d + 3);
    EXPECT_REL(q.area[0], wl * 3.0, 1e-12);
    EXPECT_EQ(q.storage_area, 0.0);
    EXPECT_REL(pb::overbank_elevation(xi), d, 1e-12);  // the right floodplain still flows at d
}

// Property table: rows at z_start + (k-1) dz hold the properties there, in table
// order (truth: section_properties at the row elevations; rectangle closed form).
TEST(PlanBuilderGeometry, PropertyTableRows) {
    const auto xs = section_from(compound(10, 8, 2, 1, 30, 30, 3));
    pb::TableSettings t;
    t.rows = 12;
    t.height = 6;
    const pb::PropertyTable pt = pb::property_table(xs, t);
    ASSERT_EQ(pt.np, 12);
    ASSERT_EQ(pt.rows.size(), 12u);
    EXPECT_EQ(pt.z_min, 10.0f);
    EXPECT_EQ(pt.dz, 0.5f);
    EXPECT_EQ(pt.z_start, 10.5f);
    EXPECT_EQ(pt.elv, 12.0f);
    EXPECT_GT(pt.z_pt, 1e38f);
    EXPECT_GT(pt.z_slot, 1e38f);
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        const auto p = pb::section_properties(xs, 10.5 + 0.5 * (k - 1));
        const auto& r = pt.rows[static_cast<std::size_t>(k - 1)];
        EXPECT_REL(r[0], p.area[1], 1e-6);
        EXPECT_REL(r[1] + 1e-30, p.area[0] + p.area[2] + 1e-30, 1e-6);
        EXPECT_EQ(r[2], 0.0f);
        EXPECT_REL(r[3], p.conveyance[1], 1e-6);
        EXPECT_REL(r[4] + 1e-30, p.conveyance[0] + p.conveyance[2] + 1e-30, 1e-6);
        EXPECT_REL(r[5], p.total_width(), 1e-6);
        EXPECT_REL(r[6], p.alpha(), 1e-6);
        if (k > 1) {
            EXPECT_GT(r[0], pt.rows[static_cast<std::size_t>(k - 2)][0]);  // areas and conveyance rise
            EXPECT_GT(r[3], pt.rows[static_cast<std::size_t>(k - 2)][3]);
        }
    }
}
