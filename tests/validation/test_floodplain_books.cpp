// The water balance of a reach of compound sections whose stages cross the banks, at the
// water-surface tolerances the plan builder accepts. A tide of 1.5 ft about the banks' height
// floods and drains floodplains 400 ft wide on either side of a 100 ft channel; at a loose
// tolerance nearly every step stops after its first solve, whose rows were assembled at the
// stages of the step's start (the channel's widths), so the step that floods a section
// stores what its floodplains' areas hold only if the books take in what it let through.
// Norm: the run's volume accounting (the stages' tables against the ends' flows) closes
// within 0.01 % of the water that entered, at every tolerance. The same with an inline weir
// across the channel between the middle sections (crest 102 ft, 2 ft above the channel's
// bottom; the floodplains walled off at 116 ft), whose rows keep the reach's other inflows:
// a step solved once that floods a section stored the channel's widths there and the books
// took nothing in (measured before -> after, tolerance 0.02 / 0.1 / 0.5 ft: 0.017 % / 1.3 %
// / 3.9 % -> 0.00014 % / 0.0001 % / 0.00003 %). And the same beside a pond that nothing
// connects to the reach: it exchanges no water, so the reach's books must close as without it
// (before, a pond in the plan kept the step's end from switching a reach whose stage crossed
// a bank in a step solved once: 0.034 % / 1.8 % / 3.8 %). And the same with a lateral weir
// 200 ft long from the middle segment into a pond of 50 acres (crest 105.5 ft, the pond at
// 104.5 ft): the weir's flow is one of the segment's inflows, which its books keep, as the
// pond's row takes it after the solve's corrections; the balance counts the pond's water too
// (before, the weir's segment owed nothing: about 3 % / 8 % / 15 % of the water that entered;
// after, 0.056 % / 0.00001 % / 0.0002 %). Norm there: 0.01 % at 0.1 and 0.5 ft, 0.1 % at 0.02
// ft, where the pond's own row, whose steps end on a relaxed correction, leaves the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "state/network_unknowns.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// 11 sections 1000 ft apart falling 0.1 ft each: floodplains at the bank elevation 106 ft
// (at the top) from 10 ft to the banks at 410 and 522 ft, a channel 6 ft deep with its
// bottom 100 ft wide; 50 cfs from above, the tide below.
enum class TideBeside { nothing, inline_weir, pond_alone, lateral_weir_into_pond };
json floodplain_tide_plan(double tolerance, TideBeside beside = TideBeside::nothing) {
    json xs = json::array();
    for (int i = 0; i < 11; ++i) {
        const double d = -0.1 * i;
        const double lengths = i < 10 ? 1000.0 : 0.0;
        xs.push_back({{"station", std::to_string(11000 - 1000 * i)},
                      {"points",
                       {{0, 114 + d}, {10, 106 + d}, {410, 106 + d}, {416, 100 + d}, {516, 100 + d}, {522, 106 + d},
                        {922, 106 + d}, {932, 114 + d}}},
                      {"banks", {410, 522}},
                      {"n", {0.06, 0.035, 0.06}},
                      {"lengths", {lengths, lengths, lengths}}});
    }
    constexpr double pi = 3.14159265358979;
    json tide = json::array();
    for (int k = 0; k <= 56; ++k) {
        const double t = 0.25 * k;
        tide.push_back({t, 105.5 + 1.5 * std::sin(2.0 * pi * t / 12.42)});
    }
    json reach{{"name", "R"},
               {"initial_flow", 50.0},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 50.0}, {14, 50.0}}}}},
               {"downstream", {{"type", "stage_hydrograph"}, {"series", tide}}}};
    json plan{{"units", "us"},
              {"stem", "tide"},
              {"rivers", {{{"name", "Main"}, {"reaches", {reach}}}}},
              {"simulation",
               {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,1400"}, {"interval", "1MIN"}, {"tolerance_wsel", tolerance}}}};
    if (beside == TideBeside::pond_alone)
        plan["storage_areas"] = {{{"name", "Pond"},
                                  {"curve", {{102.5, 0}, {105.5, 50}, {108.5, 400}, {113.5, 2000}}},
                                  {"initial_elevation", 104.5}}};
    if (beside == TideBeside::lateral_weir_into_pond) {
        plan["storage_areas"] = {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 100.0}, {"initial_elevation", 104.5}}};
        plan["structures"] = {{{"type", "lateral"},
                               {"name", "Spill"},
                               {"river", "Main"},
                               {"reach", "R"},
                               {"station", "5500"},
                               {"to", "Pond"},
                               {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.5}, {200, 105.5}}}}}}};
    }
    if (beside == TideBeside::inline_weir)
        plan["structures"] = {{{"type", "inline"},
                               {"name", "Weir"},
                               {"river", "Main"},
                               {"reach", "R"},
                               {"station", "5500"},
                               {"weir",
                                {{"coefficient", 3.0},
                                 {"crest", {{0, 116}, {410, 116}, {416, 102}, {516, 102}, {522, 116}, {932, 116}}}}}}};
    return plan;
}

}  // namespace

TEST(FloodplainBooks, TideOverFloodplainsClosesAtEveryTolerance) {
    struct Kind {
        TideBeside beside;
        const char* what;
        double norm, norm_tightest;  // of the volume error, a share of the water that entered
    };
    const Kind kinds[] = {{TideBeside::nothing, "", 1e-4, 1e-4},
                          {TideBeside::inline_weir, ", inline weir", 1e-4, 1e-4},
                          {TideBeside::pond_alone, ", a pond beside", 1e-4, 1e-4},
                          {TideBeside::lateral_weir_into_pond, ", a lateral weir into a pond", 1e-4, 1e-3}};
    for (const auto& [beside, what, norm, norm_tightest] : kinds) {
        for (const double tolerance : {0.02, 0.1, 0.5}) {
            SCOPED_TRACE("water-surface tolerance " + std::to_string(tolerance) + what);
            test::TempDir dir;
            double highest = -1e30, lowest = 1e30;
            const RunResult r = run_with_steps(dir, floodplain_tide_plan(tolerance, beside), [&] {
                highest = std::max(highest, static_cast<double>(mod_ccomp::z(1)));
                lowest = std::min(lowest, static_cast<double>(mod_ccomp::z(1)));
            });
            ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
            // the stages flood the floodplains and drain them again
            EXPECT_GT(highest, 106.5);
            EXPECT_LT(lowest, 105.5);
            const double err = whole_run_balance((cvol_act.vol_store_end - cvol_act.vol_store_beg) * sqft_per_acre);
            std::printf("tolerance %.2f ft%s: volume error %.3g\n", tolerance, what, err);
            EXPECT_LT(std::fabs(err), tolerance < 0.05 ? norm_tightest : norm);
        }
    }
}

namespace {

// A reach of 11 compound sections 1000 ft apart (slope 0.0005; a channel with 2:1 sides,
// floodplains on either side rising `floodplain_height` ft to the valley walls), its flow
// rising to twice its base and back, its downstream stage held at the last section's bank
// elevation.
struct BankHeld {
    const char* name;
    double channel_width, channel_depth, floodplain_left, floodplain_right, floodplain_height, base;
    const char* interval;
};
json bank_held_plan(const BankHeld& c) {
    json xs = json::array();
    for (int i = 0; i < 11; ++i) {
        const double lengths = i < 10 ? 1000.0 : 0.0;
        xs.push_back({{"station", std::to_string(10100 - 1000 * i)},
                      {"shape",
                       {{"type", "compound"}, {"invert", 100.0 - 0.5 * i}, {"channel_width", c.channel_width},
                        {"channel_depth", c.channel_depth}, {"side_slope", 2.0}, {"floodplain_left", c.floodplain_left},
                        {"floodplain_right", c.floodplain_right}, {"floodplain_height", c.floodplain_height}}},
                      {"n", {0.08, 0.035, 0.08}},
                      {"lengths", {lengths, lengths, lengths}}});
    }
    const double bank = 100.0 - 0.5 * 10 + c.channel_depth;
    const double q = c.base;
    json reach{{"name", "R"},
               {"initial_flow", q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {4, q}, {10, 2 * q}, {16, q}, {24, q}}}}},
               {"downstream", {{"type", "stage_hydrograph"}, {"series", {{0, bank}, {24, bank}}}}}};
    return {{"units", "us"},
            {"stem", "fp"},
            {"rivers", {{{"name", "Main"}, {"reaches", {reach}}}}},
            {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", c.interval}}}};
}

}  // namespace

// The sections next to the held end stand at the bank for hours. The banks lie between two
// rows of the tables; a lookup that began the overbank area at the bank with the value of the
// rows' straight line there (about 250 ft2 with 2,000 ft floodplains) made water appear in
// the books as a stage crossed the bank, and the rows paying it back through the channel
// carried the stage 2 ft back across it, step after step: flows of 1,220-1,780 cfs under a
// steady 1,500 cfs inflow, 0.61 % of the volume (with 500 ft floodplains 0.038 %, flows 12 %
// off). Norms: volume within 0.1 %, and once the flood has passed (the last two hours) every
// flow within 1 % of the inflow.
TEST(FloodplainBooks, WideFloodplainsAtAHeldBankStage) {
    const BankHeld cases[] = {
        {"floodplains 500 ft", 60.0, 8.0, 500.0, 500.0, 10.0, 1500.0, "1MIN"},
        {"floodplains 2,000 ft", 60.0, 8.0, 2000.0, 2000.0, 10.0, 1500.0, "1MIN"},
        // a narrow, deep channel between floodplains of 3,200 and 2,400 ft rising 1.8 ft, 30 s steps
        {"floodplains 3,200 / 2,400 ft", 33.0, 10.0, 3200.0, 2400.0, 1.8, 1200.0, "30SEC"},
    };
    for (const BankHeld& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const int steps_per_hour = std::string(c.interval) == "30SEC" ? 120 : 60;
        int step = 0;
        double worst = 0.0;
        const RunResult r = run_with_steps(dir, bank_held_plan(c), [&] {
            if (++step < 22 * steps_per_hour) return;
            for (int32_t n = 1; n <= 11; ++n) worst = std::max(worst, std::fabs(mod_ccomp::q(n) - c.base) / c.base);
        });
        ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
        const double err = whole_run_balance(0.0);
        std::printf("%s: volume error %.3g, worst flow departure after the flood %.3g\n", c.name, err, worst);
        EXPECT_LT(std::fabs(err), 1e-3);
        EXPECT_LT(worst, 0.01);
    }
}
