// Creek crossings of the seeded generator (validation/creek_crossings.h), each run as a culvert
// family and as an inline structure with its culverts.
//   Norms and thresholds, for every seed and form:
//     the run finishes (exit 0);
//     volume       |volume accounting error| < 0.1 % of the inflow
//     direction    no flow below -0.01 cfs at the sections either side of the crossing at an
//                  output time (every step) while the section before it stands above the
//                  section after it
//     iterations   fewer than 1 % of the steps end at the iteration limit
//     drowned      as a culvert family, the section before the crossing stands no more than
//                  0.5 ft under the section after it at an output time while the flow runs
//                  downstream (more than 1 cfs): the stage before a drowned crossing falls below
//                  the stage after it only by the difference of their velocity heads
//     energy       in either form, the energy of the section after the crossing (its stage and
//                  its mean velocity's head) stands less than 0.05 ft over the energy of the
//                  section before it at an output time while the flow runs downstream (more
//                  than 1 cfs): the inline form's section before may stand feet under the one
//                  after where it runs at its critical depth into a crossing whose tailwater
//                  drowns it (seed 32: 2.15 ft under, at 12 ft/s), but water runs downhill
//                  in energy
// CI runs seeds 1 to 10 and holds them to finishing, direction, drowning and energy, and the seeds of
// held_seeds (eighteen, nine of them among 1-10) to every norm; the volume and iteration figures
// are printed, and held to their thresholds for every seed with WEP_CREEK_STRICT=1 (50 of 50
// seeds meet all of them in both forms). scripts/creek_crossings.sh runs more, strict (WEP_CREEK_FIRST,
// WEP_CREEK_COUNT; WEP_CREEK_PLANS=DIR also writes each plan description there;
// WEP_CREEK_EXIT_LOSS=K gives every barrel the exit loss K in place of 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <vector>

#include "validation/child_run.h"
#include "validation/creek_crossings.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using namespace test::validation;
namespace creek = test::creek;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atoi(v) : fallback;
}

struct CrossingRun {
    int status = -1;
    double volume_pct = NAN;
    int steps = 0, at_limit = 0;
    double reversed = 0;  // least flow at the crossing while its headwater stood above its tailwater
    double under = 0;     // largest depth of the section before under the section after, flow downstream
    double energy_rise = -1e30;  // largest rise of the energy (stage and mean velocity's head) from the
                                 // section before to the section after, flow downstream
    double peak = 0;
};

CrossingRun run_crossing(const creek::Crossing& c, bool is_inline) {
    const nlohmann::json desc = creek::creek_crossing_plan(c, is_inline);
    if (const char* out = std::getenv("WEP_CREEK_PLANS"))
        std::ofstream(std::string(out) + "/creek_" + std::to_string(c.seed) + (is_inline ? "_inline" : "_family") +
                      ".json")
            << desc.dump(1);
    TempDir dir;
    const auto files = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    const ChildRun r = run_child_built(dir, files);
    const std::string hdf = dir.file(files.hdf);
    CrossingRun out;
    out.status = r.status;
    std::smatch m;
    if (std::regex_search(r.text, m, std::regex(R"((\d+) of (\d+) time steps ended at the iteration limit)"))) {
        out.at_limit = std::stoi(m[1]);
        out.steps = std::stoi(m[2]);
    } else {
        out.steps = static_cast<int>(std::lround(c.t_end * 3600.0 / c.step_s));
    }
    if (r.status != 0) return out;
    out.volume_pct = h5_attr_float(hdf, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    const std::string series = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";
    std::vector<hsize_t> qd, zd;
    const std::vector<double> q = h5_dataset(hdf, series + "Flow", qd);
    const std::vector<double> z = h5_dataset(hdf, series + "Water Surface", zd);
    std::vector<hsize_t> vd;
    const std::vector<double> v = h5_dataset(hdf, series + "Velocity Total", vd);
    EXPECT_EQ(qd.size(), 2u);
    EXPECT_EQ(qd, zd);
    EXPECT_EQ(qd, vd);
    if (qd.size() != 2 || qd != zd || qd != vd || qd[1] != c.xs.size()) {
        ADD_FAILURE() << "unexpected output of the sections";
        return out;
    }
    const std::size_t n = qd[1], a = c.before, b = c.before + 1;
    for (std::size_t t = 0; t < qd[0]; ++t) {
        const double qa = q[t * n + a], qb = q[t * n + b];
        out.peak = std::max(out.peak, qa);
        if (z[t * n + a] > z[t * n + b]) out.reversed = std::min({out.reversed, qa, qb});
        if (qa > 1.0) {
            out.under = std::max(out.under, z[t * n + b] - z[t * n + a]);
            const double g2 = 2.0 * 32.174, va = v[t * n + a], vb = v[t * n + b];
            out.energy_rise = std::max(out.energy_rise, (z[t * n + b] + vb * vb / g2) - (z[t * n + a] + va * va / g2));
        }
    }
    return out;
}

// Seeds that CI holds to every norm in both forms (the others of seeds 1-10 to finishing and
// direction): creeks of 30 s to 2-minute steps, bases 5-55 cfs, boxes and pipes; among them
// inline boxes whose steps went to the iteration limit, the outlet flow switching at the crown
// (5, 7), a flood over the road that stands above the highest free-flow headwater of the
// family (14), and inline boxes many times as wide as their creek's low-flow notch, whose flow
// at a small difference of energy changed more than a tenth for under 0.01 ft (18, 26: every
// step at the iteration limit from the first) or whose tailwater runs faster than the barrel
// on the recession (31: a failed solution), and an inline box whose approach section's least
// energy leaps from the channel to the floodplain within the flood's flows (25: 28 of 360 steps
// at the limit, 0.55 % of the volume lost).
constexpr int held_seeds[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 14, 18, 19, 24, 25, 26, 27, 30, 31};

// Runs each seed in both forms, prints its line and holds it to finishing, direction, energy
// and (the family) drowning, and the seeds is_strict takes to the volume and iteration norms too.
void check_seeds(const std::vector<int>& seeds, const std::function<bool(int)>& is_strict, double exit_loss) {
    for (const int seed : seeds) {
        creek::Crossing c = creek::creek_crossing(static_cast<uint64_t>(seed));
        c.exit_loss = exit_loss;
        for (const bool is_inline : {false, true}) {
            const std::string what = "seed " + std::to_string(seed) + (is_inline ? " inline" : " family");
            SCOPED_TRACE(what);
            const CrossingRun r = run_crossing(c, is_inline);
            std::printf("CREEK %d %s: %s %d barrels %.1f x %.1f ft, base %.1f cfs, peak %.0f cfs, step %d s | "
                        "exit %d, volume %.5f %%, %d of %d steps at the limit, least flow while falling %.3f cfs, "
                        "peak at the crossing %.0f cfs, before under after %.2f ft, energy after over before %.3f ft\n",
                        seed, is_inline ? "inline" : "family", c.is_box ? "box" : "pipe", c.barrels, c.rise, c.span,
                        c.base, c.peak, c.step_s, r.status, r.volume_pct, r.at_limit, r.steps, r.reversed, r.peak,
                        r.under, r.energy_rise);
            std::fflush(stdout);
            EXPECT_EQ(r.status, 0);
            if (r.status != 0) continue;
            EXPECT_GE(r.reversed, -0.01);
            EXPECT_LT(r.energy_rise, 0.05);
            if (!is_inline) {
                EXPECT_LT(r.under, 0.5);
            }
            if (!is_strict(seed)) continue;
            EXPECT_LT(std::fabs(r.volume_pct), 0.1);
            EXPECT_LT(r.at_limit, 0.01 * r.steps);
        }
    }
}

TEST(CreekCrossings, SeededCrossingsFinishConserveAndFlowDownstream) {
    const bool is_range = std::getenv("WEP_CREEK_FIRST") != nullptr || std::getenv("WEP_CREEK_COUNT") != nullptr;
    const int first = env_int("WEP_CREEK_FIRST", 1), count = env_int("WEP_CREEK_COUNT", 10);
    const bool is_strict_all = env_int("WEP_CREEK_STRICT", 0) == 1;
    const char* kx = std::getenv("WEP_CREEK_EXIT_LOSS");
    std::vector<int> seeds;
    for (int seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    if (!is_range)
        for (const int s : held_seeds)
            if (std::find(seeds.begin(), seeds.end(), s) == seeds.end()) seeds.push_back(s);
    check_seeds(
        seeds,
        [&](int seed) {
            return is_strict_all ||
                   std::find(std::begin(held_seeds), std::end(held_seeds), seed) != std::end(held_seeds);
        },
        kx != nullptr ? std::atof(kx) : 1.0);
}

// The variant whose barrels recover half their velocity head at the outlet (exit loss 0.5;
// scripts/creek_crossings.sh with EXIT_LOSS=0.5 runs 50 seeds, all of which meet every norm in
// both forms), held to every norm: inline boxes whose tailwater's energy stood within 0.1 ft
// under the outlets' crown at a step's start, where the full outlet gave no flow and the step
// held it (38: a failed solution at 02:50, exit 4; 49: exit 3).
TEST(CreekCrossings, SeededCrossingsWithAnExitLossOfAHalfFinishConserveAndFlowDownstream) {
    check_seeds({38, 49}, [](int) { return true; }, 0.5);
}

// Seed 13's crossing as an inline structure at its base flow (35.4 cfs, three 6.4 ft pipes, the
// first hour): the tailwater stands where the culverts' control switches (the outlet profile
// meets critical depth at the inlet, and the inlet-control energy governs, 40 cfs for the
// headwater; a few hundredths higher the outlet-control energy does, 32 cfs). A control tested
// afresh at every iterate turns the flow from one to the other from one iteration to the next,
// and every step ends at the iteration limit. Norms: no step at the limit, the books within
// 0.1 %.
TEST(CreekCrossings, InlineCulvertAtTheSwitchOfItsControlsConvergesAtBaseFlow) {
    creek::Crossing c = creek::creek_crossing(13);
    c.peak = c.base;
    c.t_rise = 0.25;
    c.t_peak = 0.5;
    c.t_fall = 0.75;
    c.t_end = 1.0;
    const CrossingRun r = run_crossing(c, true);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.at_limit, 0) << "of " << r.steps << " steps";
    EXPECT_LT(std::fabs(r.volume_pct), 0.1);
}

// A 10 cfs creek through a low-flow notch (about 13 ft wide, 6-7 ft deep) into two 10 x 6 ft
// boxes under a road, as an inline structure (tests/fixtures/validation/fox_creek_inline_culvert.json),
// run at a water-surface and storage tolerance of 0.001 ft: from the base flow and on the
// recession the section before the crossing stands at its critical stage, which the boxes need
// no more head than. The critical stage of the notch's tables moves with the flow a few
// thousandths of a foot per cfs; a critical stage that leapt by hundredths for a change of
// flow of hundredths of a cfs put a tenth of the steps at the iteration limit. Norms, at 1-minute
// and 30-second steps: the run finishes, fewer than 1 % of the steps end at the iteration
// limit, the books within 0.1 %, and no flow runs back up through the crossing while the
// section before it stands above the section after it.
TEST(CreekCrossings, InlineCulvertOnANaturalNotchConvergesAtATightTolerance) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/fox_creek_inline_culvert.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json plan = nlohmann::json::parse(in);
    for (const char* step : {"1MIN", "30SEC"}) {
        SCOPED_TRACE(step);
        nlohmann::json d = plan;
        d["simulation"]["interval"] = step;
        d["simulation"]["tolerance_wsel"] = 0.001;
        d["simulation"]["tolerance_storage"] = 0.001;
        TempDir dir;
        const auto files = planbuilder::build_plan(planbuilder::parse_description(d), dir.path().string());
        const ChildRun r = run_child_built(dir, files);
        ASSERT_EQ(r.status, 0) << r.text;
        std::smatch m;
        int at_limit = 0, steps = 0;
        if (std::regex_search(r.text, m, std::regex(R"((\d+) of (\d+) time steps ended at the iteration limit)"))) {
            at_limit = std::stoi(m[1]);
            steps = std::stoi(m[2]);
        } else {
            steps = std::string(step) == "1MIN" ? 3 * 24 * 60 : 3 * 24 * 120;
        }
        EXPECT_LT(at_limit, 0.01 * steps) << "of " << steps << " steps";
        const std::string hdf = dir.file(files.hdf);
        EXPECT_LT(std::fabs(h5_attr_float(hdf, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")), 0.1);
        const std::string series =
            "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";
        std::vector<hsize_t> qd, zd;
        const std::vector<double> q = h5_dataset(hdf, series + "Flow", qd);
        const std::vector<double> z = h5_dataset(hdf, series + "Water Surface", zd);
        ASSERT_EQ(qd.size(), 2u);
        ASSERT_EQ(qd, zd);
        ASSERT_EQ(qd[1], 6u);
        const std::size_t n = qd[1], a = 3, b = 4;  // 2300 before the road, 1800 after it
        double least = 0.0;
        for (std::size_t t = 0; t < qd[0]; ++t)
            if (z[t * n + a] > z[t * n + b]) least = std::min({least, q[t * n + a], q[t * n + b]});
        EXPECT_GE(least, -0.01);
    }
}

}  // namespace
}  // namespace wep
