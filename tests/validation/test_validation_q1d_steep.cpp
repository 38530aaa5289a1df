// End-to-end validation of the finite-volume network ("1D Methodology" "Finite Volume") on
// bed steps, steep stretches and low base flows, at the plans' own section spacing of
// 1,000 ft. Every plan is of trapezoids (side slope 2, 14 ft high) on a mild bed of slope
// 0.001; a flood rises from its base flow after an hour to its peak at 13 h and holds it to
// the end at 18 h, so that the last hours are steady at the peak.
//
// Independent truth and norms:
//  - at every accepted step after the first hour of base flow (in which the region settles
//    from the plan's starting profile, the steady profile of its initial flows), at every
//    section: the stage within the section's walls (the floods are in-bank), the flow positive
//    (downstream), and no depth zig-zagging along a reach (three consecutive depth differences
//    alternating in sign, each larger than 0.15 ft);
//  - at every such step, at the last section of a reach that ends in a junction: the depth at least
//    0.98 of the critical depth of the section's flow, by the engine's table critical stage of
//    the section (a bed step may pass critical flow at its upstream end, never less deep: the
//    stage below must not draw the end under its critical depth);
//  - the run's solution "Unsteady Finished Successfully" and its volume accounting error
//    ("Vol Accounting Error Percentage") below 0.05%;
//  - in the steady end state at the peak flow, on the mild bed above a steep stretch (three
//    segments of a river, or a tributary's last three): no depth above 1.01 times Manning's
//    normal depth (the bed draws down towards the steeper fall, it is not backed up), the
//    depths falling towards the stretch, and from 5,000 ft above the stretch's head upward
//    within 4% of the gradually-varied profile (fourth-order Runge-Kutta on
//    dy/dx = (S0 - Sf) / (1 - Fr^2)) integrated up from the head's depth: critical depth over a
//    supercritical stretch, the stretch's normal depth over a subcritical one (the scheme
//    resolves the draw-down at the plan's spacing to first order: its depths there lie a few
//    percent under the profile; the inflow section is left out, the scheme's inflow face
//    stands lower by the bed's fall over the first cell);
//  - on a river's stretch: at its head at least 0.98 of the critical depth, on the stretch
//    below its head within 6% of its normal depth, and from the first section below its foot
//    down within 2% of the normal depth (the stretch's flow rises to it at the foot, by a jump
//    where the stretch is supercritical).
// Each case fails on the scheme the finite-volume network had before: the mild bed backed up
// above a steep stretch (to 1.5 times its normal depth at slope 0.03, above the walls behind
// a supercritical tail), a steep tributary or a low base flow over a step went unstable, and a
// 10 ft drop into a junction drew the reach's end under its critical depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/text.h"
#include "network/reach_end_control.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

constexpr double spacing = 1000.0;  // ft between sections
constexpr double height = 14.0;     // ft, every section's walls above its invert
constexpr double mild = 0.001;      // bed slope of the mild reaches

// A reach of trapezoids 1000 ft apart whose segments (upstream first) fall by the given
// slopes to invert_last at its last section.
json reach(const std::string& name, const Channel& c, const std::vector<double>& slopes, double invert_last,
           const json& up, const json& down, double q0) {
    const int count = static_cast<int>(slopes.size()) + 1;
    std::vector<double> inv(count, invert_last);
    for (int i = count - 2; i >= 0; --i) inv[i] = inv[i + 1] + slopes[i] * spacing;
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double len = i + 1 < count ? spacing : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<long>(spacing * (count - i)))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", c.b}, {"side_slope", c.z},
                                     {"height", height}, {"invert", inv[i]}}},
                          {"n", {c.n, c.n, c.n}},
                          {"lengths", {len, len, len}}});
    }
    return json{{"name", name}, {"initial_flow", q0}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
}

std::vector<double> slopes(int segments, double s = mild) { return std::vector<double>(segments, s); }

json flood(double q0, double qp) {
    return json{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {1, q0}, {13, qp}, {18, qp}}}};
}
json junction_end(const std::string& n) { return json{{"type", "junction"}, {"name", n}}; }
json normal_end() { return json{{"type", "normal_depth"}, {"slope", mild}}; }

json fv_plan(const json& rivers, const json& junctions) {
    return json{{"units", "us"},
                {"stem", "fvsteep"},
                {"rivers", rivers},
                {"junctions", junctions},
                {"simulation",
                 {{"start", "01MAR2001,0000"},
                  {"end", "01MAR2001,1800"},
                  {"interval", "1MIN"},
                  {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}}}};
}

const Channel main_channel{50.0, 2.0, 0.035};
const Channel trib_channel{30.0, 2.0, 0.04};
const Channel lower_channel{80.0, 2.0, 0.035};

// One river: eight mild segments, three at `steep`, six mild to a normal-depth end.
json steep_stretch_plan(double steep) {
    std::vector<double> s = slopes(17);
    for (int i = 8; i < 11; ++i) s[i] = steep;
    return fv_plan({{{"name", "Main"}, {"reaches", {reach("R", main_channel, s, 100.0, flood(500, 3000), normal_end(), 500)}}}},
                   json::array());
}

// "Up" (b 50) and "Trib" (b 30, n 0.04) of 11 sections join at J into "Lower" (b 80, 8
// sections, normal-depth end at 100 ft); their ends stand drop_up and drop_trib above
// Lower's head; Trib's segments fall by trib_slopes.
json y_plan(double drop_up, double drop_trib, const std::vector<double>& trib_slopes) {
    const json j = junction_end("J");
    return fv_plan({{{"name", "Main"},
                     {"reaches",
                      {reach("Up", main_channel, slopes(10), 100.0 + drop_up, flood(500, 3000), j, 500),
                       reach("Lower", lower_channel, slopes(7), 100.0 - 7 * mild * spacing, j, normal_end(), 800)}}},
                    {{"name", "Trib"}, {"reaches", {reach("Trib", trib_channel, trib_slopes, 100.0 + drop_trib, flood(300, 2000), j, 300)}}}},
                   {{{"name", "J"}, {"length", 100}}});
}

// Reach "A" ends 1 ft above the head of reach "B" (joined at J, 1000 ft long) under a base
// flow of 21 ft^3/s: shallow water, its critical depth resolved by 400 table rows.
json low_flow_step_plan() {
    const json j = junction_end("J");
    json p = fv_plan({{{"name", "Main"},
                       {"reaches",
                        {reach("A", main_channel, slopes(10), 100.0 + 10 * mild * spacing + 1.0, flood(21, 3000), j, 21),
                         reach("B", main_channel, slopes(9), 100.0, j, normal_end(), 21)}}}},
                     {{{"name", "J"}, {"length", 1000}}});
    p["table"] = {{"rows", 400}};
    return p;
}

// The end state a case's river or tributary must reach.
struct SteadyCheck {
    const char* river = nullptr;  // the reach of the check ("" none)
    const char* reach = nullptr;
    const Channel* channel = nullptr;
    double q = 0.0;        // its peak flow (ft^3/s)
    int head = 0;          // section (0-based) at the head of its steep stretch
    int foot = 0;          // section at its foot (0 with no stretch below the head)
    double steep = 0.0;    // the stretch's slope
};

struct SteepCase {
    const char* name;
    std::function<json()> plan;
    SteadyCheck end;
};

std::string case_name(const ::testing::TestParamInfo<SteepCase>& i) { return i.param.name; }
void PrintTo(const SteepCase& c, std::ostream* os) { *os << c.name; }

struct StepExtremes {
    int steps = 0;
    double over_walls = -1e30;      // largest stage above the walls (ft)
    double least_flow = 1e30;       // ft^3/s
    double zigzag = 0.0;            // largest zig-zag of the depths along a reach (ft)
    std::string zigzag_at;          // reach, section and time of it
    double least_end_ratio = 1e30;  // least depth over critical depth at the end of a reach into a junction
    std::string where;              // section and time of the least end ratio
};

void record_step(StepExtremes& e) {
    ++e.steps;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        std::vector<double> d;
        for (int32_t k = mod_cbnd::nodeu(r); k <= mod_cbnd::noded(r); ++k) {
            const double zmin = mod_data::cvar_xs_a(k).z_min, z = mod_ccomp::z(k);
            d.push_back(z - zmin);
            e.over_walls = std::max(e.over_walls, z - (zmin + height));
            e.least_flow = std::min(e.least_flow, static_cast<double>(mod_ccomp::q(k)));
        }
        for (std::size_t i = 0; i + 3 < d.size(); ++i) {
            const double a = d[i + 1] - d[i], b = d[i + 2] - d[i + 1], c = d[i + 3] - d[i + 2];
            if (a * b < 0.0 && b * c < 0.0) {
                const double amp = std::min({std::fabs(a), std::fabs(b), std::fabs(c)});
                if (amp > e.zigzag) {
                    e.zigzag = amp;
                    e.zigzag_at = "reach " + std::to_string(r) + " section " + std::to_string(i + 2) + " at " +
                                  std::to_string(mod_time::time_step_end) + " h";
                }
            }
        }
        if (!mod_data::reach(r).is_jct_ds) continue;
        const int32_t k = mod_cbnd::noded(r);
        const float q = mod_ccomp::q(k);
        const critical_stage_result zc = critical_stage(mod_data::cvar_xs_a(k), k, q);
        if (!zc.is_found) continue;
        const double zmin = mod_data::cvar_xs_a(k).z_min;
        const double ratio = (mod_ccomp::z(k) - zmin) / (static_cast<double>(zc.z) - zmin);
        if (ratio < e.least_end_ratio) {
            e.least_end_ratio = ratio;
            e.where = "reach " + std::to_string(r) + " at " + std::to_string(mod_time::time_step_end) + " h";
        }
    }
}

// The depths of a reach's sections now (upstream first).
std::vector<double> reach_depths(const std::string& river, const std::string& name) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const node& n = mod_data::node_a(mod_data::reach(r).node_first);
        if (rtrim(n.river_name) != river || rtrim(n.reach_name) != name) continue;
        std::vector<double> d;
        for (int32_t k = mod_cbnd::nodeu(r); k <= mod_cbnd::noded(r); ++k)
            d.push_back(mod_ccomp::z(k) - mod_data::cvar_xs_a(k).z_min);
        return d;
    }
    return {};
}

class ValidationQ1dSteep : public ::testing::TestWithParam<SteepCase> {};

TEST_P(ValidationQ1dSteep, RunsSteadyAtNormalAndCriticalDepths) {
    const SteepCase& c = GetParam();
    StepExtremes e;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, c.plan(), [&] {
        if (mod_time::time_step_end > 1.0f) record_step(e);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_EQ(h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
    const double err = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    std::printf("%s: %d steps, volume error %.4f%%, %.2f ft above the walls at most, least flow %.1f, zig-zag %.3f ft, "
                "least end depth %.3f of critical (%s)\n",
                c.name, e.steps, err, e.over_walls, e.least_flow, e.zigzag, e.least_end_ratio, e.where.c_str());
    EXPECT_EQ(e.steps, 1020);
    EXPECT_LT(std::fabs(err), 0.05);
    EXPECT_LT(e.over_walls, 0.0);
    EXPECT_GT(e.least_flow, 0.0);
    EXPECT_LT(e.zigzag, 0.15) << e.zigzag_at;
    if (e.least_end_ratio < 1e29) {
        EXPECT_GT(e.least_end_ratio, 0.98) << e.where;
    }

    if (!c.end.river) return;
    const SteadyCheck& s = c.end;
    const Channel& ch = *s.channel;
    const std::vector<double> d = reach_depths(s.river, s.reach);
    ASSERT_GT(d.size(), static_cast<std::size_t>(std::max(s.head, s.foot) + 1));
    std::printf("%s: end depths", c.name);
    for (double x : d) std::printf(" %.2f", x);
    std::printf("\n");
    const double yn = ch.normal_depth(s.q, mild), yn_steep = ch.normal_depth(s.q, s.steep);
    double yc = 0.0;
    {
        double lo = 1e-3, hi = height;  // critical depth of the trapezoid: Q^2 T = g A^3
        for (int it = 0; it < 200; ++it) {
            yc = 0.5 * (lo + hi);
            const double a = ch.area(yc);
            (s.q * s.q * ch.top(yc) > g_us * a * a * a ? lo : hi) = yc;
        }
    }
    // the mild bed above the head: drawn down, not backed up; the profile far above it
    const double y_head = yn_steep < yc ? 1.001 * yc : yn_steep;
    for (int i = 1; i < s.head; ++i) {
        EXPECT_LT(d[i], 1.01 * yn) << "mild section " << i;
        if (i >= 2) {
            EXPECT_LT(d[i + 1], d[i] + 0.01) << "mild section " << i;
        }
        if (s.head - i >= 5) {
            EXPECT_REL(d[i], ch.gvf_upstream(s.q, mild, y_head, spacing * (s.head - i)), 0.04) << "mild section " << i;
        }
    }
    if (s.foot == 0) return;
    EXPECT_GT(d[s.head], 0.98 * yc) << "head of the stretch";
    for (int i = s.head + 1; i < s.foot; ++i) EXPECT_REL(d[i], yn_steep, 0.06) << "steep section " << i;
    for (int i = s.foot + 1; i < static_cast<int>(d.size()); ++i) EXPECT_REL(d[i], yn, 0.02) << "section " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidationQ1dSteep,
    ::testing::Values(
        SteepCase{"SteepStretch", [] { return steep_stretch_plan(0.03); },
                  {"Main", "R", &main_channel, 3000.0, 8, 11, 0.03}},
        SteepCase{"MildlySteepStretch", [] { return steep_stretch_plan(0.01); },
                  {"Main", "R", &main_channel, 3000.0, 8, 11, 0.01}},
        SteepCase{"SupercriticalTail",
                  [] {
                      std::vector<double> s = slopes(10);
                      for (int i = 7; i < 10; ++i) s[i] = 0.05;
                      return y_plan(0.0, 0.0, s);
                  },
                  {"Trib", "Trib", &trib_channel, 2000.0, 7, 0, 0.05}},
        SteepCase{"SteepTributaryDrop", [] { return y_plan(2.0, 2.0, slopes(10, 0.01)); }, {}},
        SteepCase{"JunctionDrop", [] { return y_plan(10.0, 10.0, slopes(10)); }, {}},
        SteepCase{"LowBaseFlowStep", low_flow_step_plan, {}}),
    case_name);

// Reaches whose cells hold less water than their bed falls across the next face, so that each
// face level spreads its upwind cell's level over that fall: a uniform bed of slope 0.01 in
// trapezoids (bottom 40 ft, side slope 1, n 0.035) 150 or 250 ft apart at a steady 200 cfs
// (normal depth about 1.1 ft, falls of 1.5 and 2.5 ft a cell) for an hour, and the mutation
// seed of a mild reach falling 80 ft over eight 200 ft cells at 0.05 into a stage 0.2 ft
// above its last bed (200 cfs rising to 2,000 cfs and back over 3 h), both at 1-minute steps.
// Truth: continuity (steady: every section carries the inflow) and the flood's own range.
// Norms: finished successfully, the volume accounting error below 0.05 %; on the uniform bed
// every section's flow within 2 % of 200 cfs at the end (the region settles from the starting
// profile's levels: 1.3-1.4 % measured after the hour); on the fall every flow between -1 cfs
// and 1.5 times the 2,000 cfs peak and every stage at or above its bed. Before the faces'
// levels were relaxed through a step's outer iterations every step of each ended at the
// iteration limit: 13.6 % and 18.7 % on the uniform beds, 166.7 % on the fall with interior
// faces swinging between about 9,000 cfs and none.
json uniform_fall_plan(double cell) {
    const int cells = static_cast<int>(std::lround(2400.0 / cell));
    json xs = json::array();
    for (int i = 0; i <= cells; ++i) {
        const double len = i < cells ? cell : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<long>(cell * (cells - i)))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", 40.0}, {"side_slope", 1.0},
                                     {"height", 12.0}, {"invert", 120.0 - 0.01 * cell * i}}},
                          {"n", {0.035, 0.035, 0.035}},
                          {"lengths", {len, len, len}}});
    }
    json reach{{"name", "Fall"},
               {"initial_flow", 200.0},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {1, 200}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.01}}}};
    json p = fv_plan({{{"name", "Creek"}, {"reaches", {reach}}}}, json::array());
    p["simulation"]["end"] = "01MAR2001,0100";
    return p;
}

// The least and the largest flow of reach 1's sections over the steps, and the most by which a
// section's stage fell under its bed (negative: every stage above it).
struct ReachRange {
    double least_q = 1e30, most_q = -1e30, under_bed = -1e30;
    void take() {
        for (int32_t n = mod_cbnd::nodeu(1); n <= mod_cbnd::noded(1); ++n) {
            const double q = mod_ccomp::q(n);
            least_q = std::min(least_q, q);
            most_q = std::max(most_q, q);
            under_bed = std::max(under_bed, mod_data::cvar_xs_a(n).z_min - static_cast<double>(mod_ccomp::z(n)));
        }
    }
};

TEST(ValidationQ1dSteepFaces, CellsShallowerThanTheirFallCarryTheirFlow) {
    struct Case {
        const char* name;
        double cell;  // ft between sections, 0: the mutation seed's fall
    } cases[] = {{"uniform at 150 ft", 150.0}, {"uniform at 250 ft", 250.0}, {"fall into a low stage", 0.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        json d;
        if (k.cell > 0.0) {
            d = uniform_fall_plan(k.cell);
        } else {
            std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/steep_fall_low_stage.json");
            ASSERT_TRUE(in.good());
            d = json::parse(in);
            d["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
        }
        ReachRange range;
        double worst_end = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            range.take();
            for (int32_t n = mod_cbnd::nodeu(1); n <= mod_cbnd::noded(1); ++n) {
                if (k.cell > 0.0 && mod_time::time_step_end > 0.99f)
                    worst_end = std::max(worst_end, std::fabs(mod_ccomp::q(n) - 200.0) / 200.0);
            }
        });
        const double least_q = range.least_q, most_q = range.most_q, under_bed = range.under_bed;
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
        const double err = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
        std::printf("%s: volume error %.5f%%, flows %.1f to %.1f cfs, %.3f ft under a bed at most, end flows within %.4f\n",
                    k.name, err, least_q, most_q, under_bed, worst_end);
        EXPECT_LT(std::fabs(err), 0.05);
        if (k.cell > 0.0) {
            EXPECT_LT(worst_end, 0.02);
        } else {
            EXPECT_GT(least_q, -1.0);
            EXPECT_LT(most_q, 3000.0);
            EXPECT_LE(under_bed, 0.0);
        }
    }
}

// The same fall at 2- and 5-minute steps, at the builder's default tolerances and at 0.01 ft.
// Its cells stand 1-5 ft deep over beds that fall 10 ft along each: a face's depth is that of
// the wedge of water its upwind cell holds, and its flow follows its area far more than the
// gradient across it, which is mostly the bed's. Truth: continuity (the volume books) and the
// flood's own range. Norms: finished successfully (exit 0), the volume accounting error within
// 0.1 %, every flow between -1 cfs and 1.5 times the 2,000 cfs peak, every stage at or above its
// bed. Before the rows took the change of such a face's flow with its area, each outer
// iteration overshot the last (cells 5 ft under to 15 ft over their bottoms within a step):
// exit 4, 2.6-5.3 % of the water made, 64-100 % of the steps at the iteration limit, faces
// passing 1e4 to 1.4e6 cfs.
TEST(ValidationQ1dSteepFaces, AFallFarDeeperThanItsWaterKeepsItsBooksAtLongSteps) {
    struct Case {
        const char* name;
        const char* step;
        double tolerance;  // ft, 0: the builder's defaults
    } cases[] = {{"2 minutes", "2MIN", 0.0},
                 {"5 minutes", "5MIN", 0.0},
                 {"2 minutes at 0.01 ft", "2MIN", 0.01},
                 {"5 minutes at 0.01 ft", "5MIN", 0.01}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/steep_fall_low_stage.json");
        ASSERT_TRUE(in.good());
        json d = json::parse(in);
        d["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
        d["simulation"]["interval"] = k.step;
        if (k.tolerance > 0.0) {
            d["simulation"]["tolerance_wsel"] = k.tolerance;
            d["simulation"]["tolerance_storage"] = k.tolerance;
        }
        ReachRange range;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] { range.take(); });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
        const double err = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
        std::printf("%s: volume error %.5f%%, flows %.1f to %.1f cfs, %.3f ft under a bed at most\n", k.name, err,
                    range.least_q, range.most_q, range.under_bed);
        EXPECT_LT(std::fabs(err), 0.1);
        EXPECT_GT(range.least_q, -1.0);
        EXPECT_LT(range.most_q, 3000.0);
        EXPECT_LE(range.under_bed, 0.0);
    }
}

// The same fall by the four-point rows: a mild reach (0.001) falling 80 ft over eight 200 ft
// segments at 0.05 into a stage series 0.2-0.8 ft above the last bed, under the critical stage
// of every flow the flood brings (0.92 ft deep at the 200 cfs base flow), and 1.1 ft above it,
// over that critical stage but under the stage of a jump from the base flow's normal depth
// (0.68 ft, its sequent depth 1.21 ft). The control at the top of the fall passes critical
// depth, the fall runs supercritical to its end, and the low stage does not hold it back: the
// end passes critical depth, or normal depth where the stage stands over the critical stage
// but cannot hold the jump. Truth: continuity (the volume
// books) and the flood's own range. Norms: finished successfully (exit 0), the volume
// accounting error within 0.1 %, every flow between -1 cfs and 1.5 times the 2,000 cfs peak,
// every stage at or above its bed. Before the stretch below the control counted the end's
// critical depth as its end, every other step carried the control's condition through the
// eight segments into the boundary row, whose pivot vanished: exit 3 at 1- and 2-minute steps
// (the solver went unstable), 9 of 36 steps at the iteration limit at 5-minute steps; with
// the end at 39.6 ft its stage row held it there, and the solver went unstable at the fifth
// step.
TEST(ValidationQ1dSteepStretch, FallIntoALowStageEndRunsSupercriticalToIt) {
    struct Case {
        const char* interval;
        double end_stage;  // ft (last bed 38.5 ft)
    } cases[] = {{"1MIN", 38.7}, {"2MIN", 38.7}, {"5MIN", 38.7}, {"1MIN", 39.3}, {"1MIN", 39.6}, {"2MIN", 39.6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.interval) + " at " + std::to_string(k.end_stage));
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/steep_fall_low_stage.json");
        ASSERT_TRUE(in.good());
        json d = json::parse(in);
        d["simulation"]["interval"] = k.interval;
        d["rivers"][0]["reaches"][0]["downstream"]["series"] = {{0.0, k.end_stage}, {3.0, k.end_stage}};
        ReachRange range;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] { range.take(); });
        const double least_q = range.least_q, most_q = range.most_q, under_bed = range.under_bed;
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
        const double err = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
        EXPECT_LT(std::fabs(err), 0.1);
        EXPECT_GT(least_q, -1.0);
        EXPECT_LT(most_q, 3000.0);
        EXPECT_LE(under_bed, 0.0);
    }
}

}  // namespace
}  // namespace wep
