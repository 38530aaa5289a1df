// Validation of the unsteady 1D network on a natural river whose flood passes a steep stretch:
// the flow goes supercritical at the stretch's top and jumps back to subcritical at its foot.
//
// The plan (feet and cfs): "Up" (14 sections 300-2,000 ft apart, slope 0.0012 but for four
// intervals of 0.008 in its middle) and the tributary "T" (7 sections, slope 0.0015) join at
// J (100 ft across) and go on as "Low" (9 sections, slope 0.001, normal depth at its end).
// T's last section lies 2.4 ft above Low's first. Every section the same natural shape of 20
// points: a low-flow notch in a channel 86 ft wide and 7 ft deep (n 0.025), floodplains of
// 300 and 174 ft (n 0.07) rising to 14 ft. A flood of 42 cfs on Up and 8 cfs on T (50 cfs in
// Low) for 3 h, rising to 6,800 and 1,200 cfs (8,000 cfs, out of the banks) at 12 h, held to
// 24 h; 1-minute steps. Tables of 200 rows. Run with and without the mixed-flow option, and
// for 36 h with the peak at 15 h at 1-minute, 2-minute and 20-s steps.
//
// Norms:
//  - the run finishes, and with and without the mixed-flow option fewer than 1 % of its steps
//    end at the iteration limit (the run's own count, "N of M time steps ended at the iteration
//    limit without converging"; today 0 of 1,440 at 1 minute, 0 of 2,160 with the later peak,
//    3 of 1,080 at 2 minutes (4 with the mixed-flow option), 1 of 6,480 at 20 s). Two places
//    used to hold steps there: the stretch's top while its flow passes the flow at which the
//    section's lowest critical stage leaps from the channel's banks to above the floodplain,
//    and the tributary's last segment into the drowned junction, whose leaning friction
//    alternated between iterations;
//  - at the end of the held peak, the jump (the first section below the steep stretch's top
//    whose flow is subcritical) lies within one section of the jump of the engine's steady
//    mixed-flow profile at the peak flows (the same plan started at 6,800 and 1,200 cfs with
//    the mixed-flow option, read at the end of its starting profile).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "network/network_segment_rows.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep::natural_jump_validation {
namespace {

using nlohmann::json;

json natural_section(double station, double invert, double len) {
    static const double shape[20][2] = {{0, 14},   {60, 9},    {140, 8},   {220, 7.5}, {280, 7.2}, {300, 7},   {310, 5},
                                        {318, 3},  {325, 2},   {332, 1.2}, {338, 0.4}, {342, 0},   {346, 0.4}, {352, 1.2},
                                        {360, 2.2}, {368, 3.5}, {376, 5.2}, {386, 7},   {470, 8.2}, {560, 14}};
    json pts = json::array();
    for (const auto& p : shape) pts.push_back({p[0], invert + p[1]});
    return json{{"station", std::to_string(std::lround(station))},
                {"points", pts},
                {"banks", {300, 386}},
                {"n", {0.07, 0.025, 0.07}},
                {"lengths", {len, len, len}}};
}

// A reach of sections `lengths` apart (upstream first), interval k falling at slopes[k], its
// last invert z_last and first station station_first.
json reach(const std::string& name, const std::vector<double>& lengths, const std::vector<double>& slopes, double z_last,
           double station_first, json up, json down, double q0) {
    std::vector<double> z(lengths.size() + 1, z_last);
    for (std::size_t k = lengths.size(); k-- > 0;) z[k] = z[k + 1] + lengths[k] * slopes[k];
    json xs = json::array();
    double st = station_first;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const double len = i < lengths.size() ? lengths[i] : 0.0;
        xs.push_back(natural_section(st, z[i], len));
        st -= len;
    }
    return json{{"name", name}, {"initial_flow", q0}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
}

const std::vector<double> up_lengths{1500, 800, 1200, 2000, 900, 600, 450, 300, 350, 1100, 700, 1600, 1000};
constexpr int steep_top = 5;  // Up's section at the top of the steep stretch (intervals 5 to 8)

// A run of the flood: its time step, the steps an hour, the hour the flood peaks and the
// hours of the run.
struct variant {
    const char* name;
    const char* interval;
    int steps_per_hour;
    int peak_hour;
    int hours;
};

// The plan; q_up and q_trib the flows it starts from, mixed the mixed-flow option, v the run
// (the flood's peak held from v.peak_hour on).
json river(double q_up, double q_trib, bool mixed, const variant& v) {
    const int hours = v.hours;
    std::vector<double> up_slopes(13, 0.0012);
    for (int k = steep_top; k < steep_top + 4; ++k) up_slopes[static_cast<std::size_t>(k)] = 0.008;
    const std::vector<double> low_lengths{1300, 900, 1800, 600, 1500, 1100, 2000, 800};
    const std::vector<double> trib_lengths{1200, 700, 1500, 900, 1000, 1300};
    const double z_low = 80.0;
    double low_fall = 0.0;
    for (double l : low_lengths) low_fall += 0.001 * l;
    double up_length = 0.0;
    for (double l : up_lengths) up_length += l;
    // the flood; a run started at the peak holds it throughout
    const auto flood = [hours, q_up, &v](double q0, double qp) {
        if (q_up >= qp) return json{{"type", "flow_hydrograph"}, {"series", {{0, qp}, {hours + 1, qp}}}};
        return json{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {3, q0}, {v.peak_hour, qp}, {hours + 1, qp}}}};
    };
    const json j{{"type", "junction"}, {"name", "J"}};
    char end[32];
    std::snprintf(end, sizeof end, "0%dMAR2001,%02d00", 1 + hours / 24, hours % 24);
    json sim{{"start", "01MAR2001,0000"}, {"end", end}, {"interval", v.interval}, {"mapping_output", "1HOUR"}};
    if (mixed) sim["mixed_regime"] = true;
    return json{{"rivers",
                 {{{"name", "Main"},
                   {"reaches",
                    {reach("Up", up_lengths, up_slopes, z_low, 40000, flood(42, 6800), j, q_up),
                     reach("Low", low_lengths, std::vector<double>(low_lengths.size(), 0.001), z_low - low_fall,
                           40000 - up_length - 100, j, {{"type", "normal_depth"}, {"slope", 0.001}}, q_up + q_trib)}}},
                  {{"name", "Trib"},
                   {"reaches", {reach("T", trib_lengths, std::vector<double>(trib_lengths.size(), 0.0015), z_low + 2.4, 9000,
                                      flood(8, 1200), j, q_trib)}}}}},
                {"junctions", {{{"name", "J"}, {"length", 100}}}},
                {"table", {{"rows", 200}}},
                {"simulation", sim}};
}

// Whether each section of Up carries its flow subcritical now (from the velocity and top width
// of the last assembly: Fr^2 = V^3 T / (g Q)).
std::vector<bool> up_subcritical() {
    std::vector<bool> sub;
    for (int32_t k = mod_cbnd::nodeu(1); k <= mod_cbnd::noded(1); ++k) {
        const double q = mod_ccomp::q(k), v = mod_ccomp::vavg(k), t = mod_ccomp::xstw(k);
        sub.push_back(!(q > 0.0 && v > 0.0 && t > 0.0 && v * v * v * t > mod_data::gravity * q));
    }
    return sub;
}

// The first section at or below the steep stretch's top that is subcritical after a
// supercritical one (-1: none).
int jump_of(const std::vector<bool>& sub) {
    bool super = false;
    for (std::size_t i = steep_top; i < sub.size(); ++i) {
        if (!sub[i]) super = true;
        if (super && sub[i]) return static_cast<int>(i);
    }
    return -1;
}

struct natural_case {
    variant run;
    bool mixed;
};

class NaturalJump : public ::testing::TestWithParam<natural_case> {};

TEST_P(NaturalJump, FloodOverASteepStretchConvergesAndHoldsTheJump) {
    const variant& v = GetParam().run;
    const bool mixed = GetParam().mixed;
    // the steady mixed-flow profile at the peak
    std::vector<bool> steady_sub;
    {
        run_ops ops;
        ops.icond_end = [orig = ops.icond_end, &steady_sub] {
            orig();
            section_velocities();
            steady_sub = up_subcritical();
        };
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_with_steps(dir, river(6800, 1200, true, variant{"steady", v.interval, v.steps_per_hour, 1, 1}), [] {}, ops);
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    }
    const int steady_jump = jump_of(steady_sub);
    // the flood from base flow
    std::vector<bool> end_sub;
    test::TempDir dir;
    const test::validation::RunResult r =
        test::validation::run_with_steps(dir, river(42, 8, mixed, v), [&] { end_sub = up_subcritical(); });
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    // (no such line where no step ended there)
    int capped = 0, steps = v.hours * v.steps_per_hour;
    std::smatch m;
    if (std::regex_search(r.text, m, std::regex(R"((\d+) of (\d+) time steps ended at the iteration limit)"))) {
        capped = std::stoi(m[1]);
        steps = std::stoi(m[2]);
    }
    const int jump = jump_of(end_sub);
    std::printf("natural river, %s%s: %d of %d steps at the iteration limit (%.2f %%); jump at Up section %d, steady "
                "mixed-flow profile's at %d\n",
                v.name, mixed ? " (mixed flow)" : "", capped, steps, 100.0 * capped / steps, jump, steady_jump);
    EXPECT_EQ(steps, v.hours * v.steps_per_hour);
    EXPECT_LT(capped, 0.01 * steps) << test::validation::tail_of(r.text);
    ASSERT_GE(steady_jump, 0);
    EXPECT_LE(std::abs(jump - steady_jump), 1);
}

constexpr variant one_minute{"1-minute steps", "1MIN", 60, 12, 24};
constexpr variant two_minutes{"2-minute steps, peak at 15 h", "2MIN", 30, 15, 36};
constexpr variant twenty_seconds{"20-s steps, peak at 15 h", "20SEC", 180, 15, 36};
constexpr variant slow_rise{"1-minute steps, peak at 15 h", "1MIN", 60, 15, 36};

INSTANTIATE_TEST_SUITE_P(Flood, NaturalJump,
                         ::testing::Values(natural_case{one_minute, false}, natural_case{one_minute, true},
                                           natural_case{two_minutes, false}, natural_case{two_minutes, true},
                                           natural_case{twenty_seconds, false}, natural_case{twenty_seconds, true},
                                           natural_case{slow_rise, false}, natural_case{slow_rise, true}),
                         [](const ::testing::TestParamInfo<natural_case>& i) {
                             std::string name;
                             for (const char* c = i.param.run.name; *c != '\0' && *c != ','; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             if (i.param.run.peak_hour != 12) name += "_peak" + std::to_string(i.param.run.peak_hour);
                             return name + (i.param.mixed ? "_mixed_flow" : "_plain");
                         });

}  // namespace
}  // namespace wep::natural_jump_validation
