// Two grain classes through a prismatic reach under each sorting method, end to end (plans
// from the plan builder, run by the engine, read back from the model state). The reach: 20
// rectangles 100 ft wide, 1000 ft apart, slope 0.001, n 0.03, 2000 cfs; bed and load half
// class 7 (0.125-0.25 mm) and half class 8 (0.25-0.5 mm); a rating-curve load of 57,600
// tons/day at 2000 cfs entering the first section; one profile of 24 h in increments of 1 h;
// Engelund-Hansen.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sed_run_results.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

constexpr int num_xs = 20;
constexpr double q = 2000.0, load_at_q = 57600.0, hours = 24.0;

json two_class_plan(const std::string& sorting, const std::string& layer_method = "d90") {
    json xs = json::array(), sed_xs = json::array();
    json grad = json::array();
    for (int k = 1; k <= 20; ++k) grad.push_back(k < 7 ? 0.0 : (k == 7 ? 50.0 : 100.0));
    for (int i = 0; i < num_xs; ++i) {
        const std::string st = std::to_string(1000 * (num_xs - i));
        const double len = i + 1 < num_xs ? 1000.0 : 0.0;
        xs.push_back(json{{"station", st},
                          {"shape", {{"type", "rectangle"}, {"width", 100}, {"height", 20}, {"invert", 100.0 - i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {len, len, len}}});
        sed_xs.push_back(json{{"river", "R"}, {"reach", "A"}, {"station", st}, {"bottom", {{"max_depth", 10}}},
                              {"base_gradation", grad}});
    }
    // Load proportional to the square of the flow: 57,600 tons/day at 2000 cfs.
    json table = json::array();
    for (double f : {100.0, q, 10000.0}) {
        json row = json::array({f, load_at_q * (f / q) * (f / q)});
        for (int k = 1; k <= 20; ++k) row.push_back(k == 7 || k == 8 ? 0.5 : 0.0);
        table.push_back(row);
    }
    json sed{{"transport_function", "Engelund-Hansen"},
             {"sorting_method", sorting},
             {"active_layer_method", layer_method},
             {"cross_sections", sed_xs},
             {"loads", {{{"kind", "RC"}, {"river", "R"}, {"reach", "A"}, {"station", std::to_string(1000 * num_xs)},
                         {"table", table}}}},
             {"profiles", {{{"duration", hours}, {"increment", 1}}}},
             {"output", {{"log_level", 6}}}};
    json reach{{"name", "A"},
               {"initial_flow", q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"rivers", {{{"name", "R"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// What a run leaves per section (node order) and class.
struct SortingRun {
    std::vector<double> in7, in8, out7, out8, bed7, bed8, cap;  // cumulative tons; capacity (tons/day)
    std::vector<float> div_cum, in_cum;  // "Lat Struc Mass Div Cum" and "Mass In Cum" as written
};

SortingRun run_sorting(const std::string& sorting, const std::string& layer_method = "d90") {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, two_class_plan(sorting, layer_method));
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    SortingRun s;
    s.div_cum = test::sediment_dataset(r.hdf_path, "Lat Struc Mass Div Cum");
    s.in_cum = test::sediment_dataset(r.hdf_path, "Mass In Cum");
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k) {
        const sed_xs& x = mod_sed::sed_xs_a(k);
        if (x.node < 1) continue;
        s.in7.push_back(x.mass_in_cum_a(7));
        s.in8.push_back(x.mass_in_cum_a(8));
        s.out7.push_back(x.mass_out_cum_a(7));
        s.out8.push_back(x.mass_out_cum_a(8));
        s.bed7.push_back(x.mass_bed_change_cum_a(7));
        s.bed8.push_back(x.mass_bed_change_cum_a(8));
        s.cap.push_back(x.mass_capacity_a(7) + x.mass_capacity_a(8));
    }
    return s;
}

// The books of a run, per class: at every section what entered equals what left plus the
// section's bed change, and over the reach the load entering the first section equals the
// outflow of the last plus the bed change of all 20. Norm: |error| / load entering the reach,
// below 1e-4 (single-precision sums of 24 increments).
void expect_books_close(const SortingRun& s) {
    for (int c = 0; c < 2; ++c) {
        const std::vector<double>& in = c == 0 ? s.in7 : s.in8;
        const std::vector<double>& out = c == 0 ? s.out7 : s.out8;
        const std::vector<double>& bed = c == 0 ? s.bed7 : s.bed8;
        SCOPED_TRACE(c == 0 ? "class 7" : "class 8");
        EXPECT_REL(in.front(), 0.5 * load_at_q * hours / 24.0, 1e-4);  // half the load of the day
        double bed_all = 0.0;
        for (int i = 0; i < num_xs; ++i) {
            EXPECT_ABS(in[i] - out[i] - bed[i], 0.0, 1e-4 * in.front()) << "section " << i + 1;
            if (i > 0) {
                EXPECT_ABS(in[i], out[i - 1], 1e-4 * in.front()) << "section " << i + 1;
            }
            bed_all += bed[i];
        }
        EXPECT_ABS(in.front() - out.back() - bed_all, 0.0, 1e-4 * in.front());
    }
}

// An active layer of no thickness ("X d90" without a multiplier: the thickness rule gives 0)
// holds no material, so its capacity comes from the section's first gradation that holds
// material, the bed's. Truth: the Thomas run of the same plan. Every section has a capacity
// and passes load on; at the head of the reach, where the overload deposits (both methods
// deposit what exceeds the capacity there), the outflow over the day is within 2 % of the
// Thomas run's and the bed change within 10 %; the books close (expect_books_close). The
// "d90" active layer of the same plan: capacity at every section and closed books.
TEST(SedRunSorting, ActiveLayerWithTwoClassesCarriesLoadAndClosesItsBooks) {
    const SortingRun th = run_sorting("Thomas (Ex5)");
    ASSERT_EQ(th.cap.size(), static_cast<std::size_t>(num_xs));
    expect_books_close(th);
    for (const char* method : {"X d90", "d90"}) {
        SCOPED_TRACE(method);
        const SortingRun al = run_sorting("Active Layer", method);
        ASSERT_EQ(al.cap.size(), static_cast<std::size_t>(num_xs));
        for (int i = 0; i < num_xs; ++i) {
            EXPECT_GT(al.cap[i], 1000.0) << "section " << i + 1;  // tons/day; Thomas: about 17,000 and more
            EXPECT_GT(al.out7[i] + al.out8[i], 1000.0) << "section " << i + 1;
        }
        expect_books_close(al);
        if (std::string(method) == "X d90") {
            EXPECT_REL(al.out7[0] + al.out8[0], th.out7[0] + th.out8[0], 0.02);
            EXPECT_REL(al.bed7[0] + al.bed8[0], th.bed7[0] + th.bed8[0], 0.10);
        }
    }
}

// No lateral structure diverts anywhere in the plan: the diversion results are 0 at every
// section and output time, under every sorting method, although the first section receives
// the boundary load (its "Mass In Cum" grows to the day's 57,600 tons).
TEST(SedRunSorting, DiversionResultsHoldNoBoundaryLoad) {
    for (const char* sorting : {"Thomas (Ex5)", "Copeland (Ex7)", "Active Layer"}) {
        SCOPED_TRACE(sorting);
        const SortingRun s = run_sorting(sorting);
        ASSERT_EQ(s.in_cum.size(), 25u * num_xs);  // time 0 and 24 increments
        ASSERT_EQ(s.div_cum.size(), s.in_cum.size());
        EXPECT_REL(s.in_cum[24 * num_xs], load_at_q, 1e-4);
        for (std::size_t i = 0; i < s.div_cum.size(); ++i) EXPECT_EQ(s.div_cum[i], 0.0f) << "row " << i / num_xs << " section " << i % num_xs + 1;
    }
}

}  // namespace
}  // namespace wep
