// End-to-end validation of a lateral weir with a sloping crest along several sections of its
// reach. A steady 1200 cfs runs down a rectangular reach (50 ft wide, n 0.03, slope 0.001,
// normal depth at its end); a weir 1000 ft long, its crest given by four points that fall
// from 104.4 ft to 103.0 ft, starts 100 ft below the section at station 2000 and spills into
// a storage area far below it (free flow). The headwater sections are given on the crest
// (`headwater_stations`), so the engine's water surface along the crest is the straight line
// between the computed stages of each pair of neighbouring sections at those crest stations.
// The independent solution is a quadrature of C h^1.5 along the crest (20,000 midpoint
// strips) under that water surface; the crest is dry over its first stretch, so the water
// line crosses it.
//   - The structure's first evaluation (first pass of the first step, at the starting
//     profile's stages) and its flow after every step past the first hour equal the
//     quadrature within 0.5 % (relative).
//   - The same plan with two more cross sections inserted into the crest span (at stations
//     1400 and 1000, on the same prismatic channel, so the starting profile is the same
//     normal-depth line) gives the same first evaluation within 0.01 % (relative).
// Later in the run the spill draws the river down, and how far depends on how finely the
// reach is cut into sections: the two runs then differ by about 1.4 % in the settled flow,
// which is the network's discretisation, not the weir's; each still matches its quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "state/network_unknowns.h"
#include "run/run_ops.h"
#include "state/result_generations.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double slope_c = 2.0;  // weir coefficient (ft^0.5/s)
// The crest as station (ft along the weir) and elevation (ft).
const std::vector<std::pair<double, double>> sloping_crest = {{0, 104.4}, {300, 103.8}, {600, 103.3}, {1000, 103.0}};

// Reach sections at the given stations (ft, counting down to 0), the channel of `spill_reach`.
json sections_at(const std::vector<double>& stations) {
    json xs = json::array();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double len = i + 1 < stations.size() ? stations[i] - stations[i + 1] : 0.0;
        const double invert = 100.0 - 0.001 * (3200.0 - stations[i]);
        xs.push_back(json{{"station", std::to_string(static_cast<long>(std::lround(stations[i])))},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", invert}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

// The plan: the reach's sections at `stations`, the weir at station 1800; `crest_xs` are the
// sections the crest spans (upstream first), at crest stations 2000 - station - 100.
json sloping_plan(const std::vector<double>& stations, const std::vector<double>& crest_xs) {
    json reach = spill_reach(json{{0, 1200}, {4, 1200}});
    reach["cross_sections"] = sections_at(stations);
    json crest = json::array(), hw = json::array();
    for (const auto& [s, z] : sloping_crest) crest.push_back({s, z});
    for (double st : crest_xs) hw.push_back(2000.0 - st - 100.0);
    const json lat{{"type", "lateral"}, {"name", "Spill"},  {"river", "Creek"}, {"reach", "Main"},
                   {"station", "1800"}, {"to", "Pond"},    {"headwater_stations", hw},
                   {"weir", {{"coefficient", slope_c}, {"crest", crest}}}};
    return json{{"units", "us"},
                {"stem", "slope"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"storage_areas", json::array({json{{"name", "Pond"}, {"curve", {{85, 0}, {110, 500.0 * 25}}},
                                                    {"initial_elevation", 90.0}}})},
                {"structures", json::array({lat})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0400"}, {"interval", "2MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

double crest_at(double x) {
    for (std::size_t i = 0; i + 1 < sloping_crest.size(); ++i) {
        const auto [s1, z1] = sloping_crest[i];
        const auto [s2, z2] = sloping_crest[i + 1];
        if (x <= s2) return z1 + (z2 - z1) * (x - s1) / (s2 - s1);
    }
    return sloping_crest.back().second;
}

// C h^1.5 integrated over the crest in midpoint strips, the water surface linear between the
// stages `ws` of the sections at crest stations `sta`.
double crest_quadrature(const std::vector<double>& sta, const std::vector<double>& ws, int strips = 20000) {
    const double len = sloping_crest.back().first, dx = len / strips;
    double q = 0.0;
    std::size_t k = 0;
    for (int i = 0; i < strips; ++i) {
        const double x = (i + 0.5) * dx;
        while (k + 2 < sta.size() && x > sta[k + 1]) ++k;
        const double w = ws[k] + (ws[k + 1] - ws[k]) * (x - sta[k]) / (sta[k + 1] - sta[k]);
        const double h = w - crest_at(x);
        if (h > 0.0) q += slope_c * h * std::sqrt(h) * dx;
    }
    return q;
}

struct SlopingRun {
    bool ok = false;
    double q_start = 0.0, miss_start = 1.0;  // flow (cfs) of the first evaluation, at the starting profile,
                                              // and its relative miss of the quadrature
    double worst = 0.0;                       // largest relative miss of the quadrature after a step
    double q_end = 0.0;                       // flow at the end (cfs)
    int checked = 0;
};

// Runs the plan with its sections at `stations`; `first_xs` is the number of the section at
// station 2000 and crest_xs the stations of the sections the crest spans. The first
// evaluation of the structure is the one of the first pass of the first step, at the starting
// profile's stages; every step past the first hour is checked against the quadrature.
SlopingRun run_sloping(const std::vector<double>& stations, const std::vector<double>& crest_xs, int first_xs) {
    std::vector<double> sta;
    for (double st : crest_xs) sta.push_back(2000.0 - st - 100.0);
    auto stages = [&] {
        std::vector<double> ws;
        for (std::size_t i = 0; i < crest_xs.size(); ++i) ws.push_back(mod_ccomp::z(first_xs + static_cast<int>(i)));
        return ws;
    };
    SlopingRun out;
    bool first = true;
    run_ops ops;
    ops.build_matrix = [&, build = ops.build_matrix](network_work& net, const step_clock& clock, int32_t iter,
                                                     float tlast) {
        build(net, clock, iter, tlast);
        if (!first) return;
        first = false;
        out.q_start = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        out.miss_start = std::fabs(out.q_start / crest_quadrature(sta, stages()) - 1.0);
    };
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, sloping_plan(stations, crest_xs), [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        out.q_end = q;
        if (mod_ccomp::t < 1.0) return;  // past the first hour
        const double expected = crest_quadrature(sta, stages());
        out.worst = std::max(out.worst, std::fabs(q - expected) / expected);
        EXPECT_REL(q, expected, 0.005) << "t = " << mod_ccomp::t;
        ++out.checked;
    }, ops);
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    out.ok = r.status == 0;
    return out;
}

}  // namespace

TEST(ValidationLateralSlopingCrest, FlowMatchesQuadratureAndInsertedSectionsChangeNothing) {
    const std::vector<double> plain = {3200, 2800, 2400, 2000, 1600, 1200, 800, 400, 0};
    const std::vector<double> inserted = {3200, 2800, 2400, 2000, 1600, 1400, 1200, 1000, 800, 400, 0};
    const SlopingRun a = run_sloping(plain, {2000, 1600, 1200, 800}, 4);
    ASSERT_TRUE(a.ok);
    const SlopingRun b = run_sloping(inserted, {2000, 1600, 1400, 1200, 1000, 800}, 4);
    ASSERT_TRUE(b.ok);
    for (const SlopingRun* run : {&a, &b}) {
        EXPECT_GT(run->checked, 80);
        EXPECT_GT(run->q_start, 50.0);
        EXPECT_LT(run->miss_start, 0.005) << "starting profile against the quadrature";
    }
    EXPECT_REL(b.q_start, a.q_start, 1e-4) << "inserted sections, at the starting profile";
}
