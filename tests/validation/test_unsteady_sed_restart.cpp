// An unsteady sediment run continued from its restart files against the uninterrupted run.
// Set-up: six rectangular sand sections 30 ft wide and 1000 ft apart on a slope of 0.001, a
// flood of 100 - 400 - 100 cfs over 8 h, a rating-curve load of silt and fine sand at the
// head, the suspended-sediment solver on (movement code 2), Thomas sorting, 10-minute steps.
// Run A goes from 0 to 8 h. Run B1 goes from 0 to 4 h and writes the restart file and the
// bed-layer file at its end; run B2, the same plan from 4 h on, starts from both. Truth: run
// A. Norms, every output of B2 against A's at the same hour (cumulative values of B2 count
// from its start, A's from 4 h):
//   - the first row of B2 (4 h): invert within 1e-4 ft, water surface within 1e-3 ft and
//     flow within 1e-3 cfs of A's 4-h row; every value finite where A's first row is;
//   - after it: inverts within 1e-3 ft, suspended concentrations within 1 mg/l;
//   - over 4 - 8 h: the reach's outflow mass within 0.5 %, each section's bed change within
//     0.5 % of the load that entered the reach.
// A run C continued from the restart file alone (the plan's bed) has a first row of the
// restored hydraulics (within 0.1 ft and 3 % of A's, which holds the mean of its last step).
// Before the state was kept, B2 started from the plan's inverts with clear water, its first
// row (C's too) held 3.4e38, NaN and 1, and the outflow and bed change fell short.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/restart_fixture.h"
#include "sediment/sand_creek_sections.h"
#include "sediment/sed_run_results.h"
#include "test_util.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

constexpr int num_xs = 6;
constexpr int rows_per_run = 24;  // 4 h of 10-minute steps
const std::vector<std::pair<double, double>> flood = {{0, 100}, {1, 100}, {3, 400}, {6, 100}, {8, 100}};

// The plan over the window from start to end, its inflow from hour `shift` of the flood on;
// `layers_in`: the bed-layer file it starts from (empty: the plan's bed).
json plan(const std::string& start, const std::string& end, double shift, const std::string& layers_in) {
    std::vector<double> grad(20, 100.0);  // classes 7 to 9: fine, medium and coarse sand
    for (int k = 0; k < 6; ++k) grad[static_cast<std::size_t>(k)] = 0.0;
    grad[6] = 40.0;
    grad[7] = 80.0;
    const sand_creek_sections sections = sand_creek(num_xs, grad);
    const json& xs = sections.xs;
    const json& sed_xs = sections.sed_xs;
    // 2000 tons/day at 1 cfs to 20000 at 1000 cfs, half silt (class 5), half fine sand (7).
    std::vector<double> low(22, 0.0);
    low[0] = 1.0;
    low[1] = 2000.0;
    low[2 + 4] = low[2 + 6] = 0.5;
    std::vector<double> high = low;
    high[0] = 1000.0;
    high[1] = 20000.0;
    json reach{{"name", "Main"},
               {"initial_flow", 100},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", shifted(flood, shift)}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    json out{{"write_bed_layers", true}, {"log_level", 6}};
    if (!layers_in.empty()) out["read_bed_layers"] = layers_in;
    return json{{"stem", "usr"},
                {"rivers", {{{"name", "Sand Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", start}, {"end", end}, {"interval", "10MIN"}}},
                {"sediment",
                 {{"run", "unsteady"},
                  {"movement_code", 2},
                  {"transport_function", "Engelund-Hansen"},
                  {"output", out},
                  {"loads", {{{"kind", "RC"}, {"river", "Sand Creek"}, {"reach", "Main"}, {"station", "5000"},
                              {"table", {low, high}}}}},
                  {"cross_sections", sed_xs}}}};
}

// The datasets of the sediment block of a result file.
std::vector<std::string> dataset_names(const std::string& file) {
    std::vector<std::string> names;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    const hid_t g = H5Gopen2(f, "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections",
                             H5P_DEFAULT);
    if (g >= 0) {
        H5Literate(
            g, H5_INDEX_NAME, H5_ITER_NATIVE, nullptr,
            [](hid_t, const char* name, const H5L_info_t*, void* op) -> herr_t {
                static_cast<std::vector<std::string>*>(op)->push_back(name);
                return 0;
            },
            &names);
        H5Gclose(g);
    }
    H5Fclose(f);
    return names;
}

struct Runs {
    std::string a, b;  // result files of the uninterrupted and of the continued run
    std::string c;     // result file of the run continued from the restart file alone
};

void run_all(const TempDir& whole, const TempDir& first, const TempDir& second, const TempDir& third, Runs& runs) {
    const json d0 = plan("01MAR2001,0000", "01MAR2001,0800", 0.0, "");
    const ChildRun r0 = run_restart(whole, d0, -1.0, "");
    ASSERT_TRUE(test::is_finished(r0.status)) << tail_of(r0.text);
    const json d1 = plan("01MAR2001,0000", "01MAR2001,0400", 0.0, "");
    const ChildRun r1 = run_restart(first, d1, 4.0, "");
    ASSERT_TRUE(test::is_finished(r1.status)) << tail_of(r1.text);
    const std::string rst = find_rst(first);
    ASSERT_FALSE(rst.empty()) << "no restart file written";
    const json d2 = plan("01MAR2001,0400", "01MAR2001,0800", 4.0, first.file("usr.p01.tmp.rst.HDF"));
    const ChildRun r2 = run_restart(second, d2, -1.0, rst);
    ASSERT_TRUE(test::is_finished(r2.status)) << tail_of(r2.text);
    const json d3 = plan("01MAR2001,0400", "01MAR2001,0800", 4.0, "");
    const ChildRun r3 = run_restart(third, d3, -1.0, rst);
    ASSERT_TRUE(test::is_finished(r3.status)) << tail_of(r3.text);
    runs = {hdf_of(whole, d0), hdf_of(second, d2), hdf_of(third, d3)};
}

TEST(UnsteadySedRestart, ContinuedRunMatchesTheUninterruptedRun) {
    TempDir whole, first, second, third;
    Runs runs;
    run_all(whole, first, second, third, runs);
    if (HasFatalFailure()) return;
    const auto a_of = [&](const std::string& n) { return sediment_dataset(runs.a, n); };
    const auto b_of = [&](const std::string& n) { return sediment_dataset(runs.b, n); };
    const auto at = [](const std::vector<float>& v, int row, int col) {
        return static_cast<double>(v.at(static_cast<std::size_t>(row * num_xs + col)));
    };
    constexpr int r0 = rows_per_run;  // A's row at 4 h, B's row 0

    // The first row: the state at 4 h, no value left undefined.
    for (const auto& [name, tol] : std::vector<std::pair<std::string, double>>{
             {"Invert Elevation", 1e-4}, {"Water Surface", 1e-3}, {"Flow", 1e-3}}) {
        const std::vector<float> a = a_of(name), b = b_of(name);
        ASSERT_EQ(b.size(), static_cast<std::size_t>((rows_per_run + 1) * num_xs)) << name;
        for (int c = 0; c < num_xs; ++c) EXPECT_ABS(at(b, 0, c), at(a, r0, c), tol) << name << " section " << c;
    }
    const std::vector<std::string> names = dataset_names(runs.b);
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        const std::vector<float> a = a_of(name), b = b_of(name);
        ASSERT_EQ(a.size(), static_cast<std::size_t>((2 * rows_per_run + 1) * num_xs)) << name;
        for (int c = 0; c < num_xs; ++c) {
            if (!std::isfinite(at(a, 0, c))) continue;
            EXPECT_TRUE(std::isfinite(at(b, 0, c)) && std::fabs(at(b, 0, c)) < 1e30) << name << " " << at(b, 0, c);
        }
    }

    // Every output after the start: inverts and concentrations.
    const std::vector<float> inv_a = a_of("Invert Elevation"), inv_b = b_of("Invert Elevation");
    const std::vector<float> conc_a = a_of("Sediment Concentration"), conc_b = b_of("Sediment Concentration");
    double conc_max = 0.0;
    for (int r = 1; r <= rows_per_run; ++r)
        for (int c = 0; c < num_xs; ++c) {
            EXPECT_ABS(at(inv_b, r, c), at(inv_a, r0 + r, c), 1e-3) << "invert, row " << r << " section " << c;
            EXPECT_ABS(at(conc_b, r, c), at(conc_a, r0 + r, c), 1.0) << "concentration, row " << r << " section " << c;
            conc_max = std::max(conc_max, at(conc_a, r0 + r, c));
        }
    EXPECT_GT(conc_max, 1000.0);  // the water carries sediment through the restart

    // The books over 4 - 8 h.
    const int end = 2 * rows_per_run;
    const std::vector<float> out_a = a_of("Mass Out Cum"), out_b = b_of("Mass Out Cum");
    const std::vector<float> in_a = a_of("Mass In Cum"), bed_a = a_of("Mass Bed Change Cum"), bed_b = b_of("Mass Bed Change Cum");
    const double load = at(in_a, end, 0) - at(in_a, r0, 0);
    ASSERT_GT(load, 500.0);
    const double out = at(out_a, end, num_xs - 1) - at(out_a, r0, num_xs - 1);
    EXPECT_REL(at(out_b, rows_per_run, num_xs - 1), out, 5e-3) << "outflow of the reach";
    double change = 0.0;
    for (int c = 0; c < num_xs; ++c) {
        const double d = at(bed_a, end, c) - at(bed_a, r0, c);
        EXPECT_ABS(at(bed_b, rows_per_run, c), d, 5e-3 * load) << "bed change of section " << c;
        change += std::fabs(d);
    }
    EXPECT_GT(change, 0.1 * load);  // the bed does change over the second half

    // Continued from the restart file alone (the bed of the plan): its first row takes the
    // restored stages and flows, within 0.1 ft and 3 % of A's 4-h row (which holds the mean
    // of the step that ends there), the plan's inverts, and no value left undefined.
    const auto c_of = [&](const std::string& n) { return sediment_dataset(runs.c, n); };
    const std::vector<float> ws_a = a_of("Water Surface"), ws_c = c_of("Water Surface");
    const std::vector<float> q_a = a_of("Flow"), q_c = c_of("Flow"), inv_c = c_of("Invert Elevation");
    ASSERT_EQ(ws_c.size(), static_cast<std::size_t>((rows_per_run + 1) * num_xs));
    for (int c = 0; c < num_xs; ++c) {
        EXPECT_ABS(at(ws_c, 0, c), at(ws_a, r0, c), 0.1) << "water surface, section " << c;
        EXPECT_REL(at(q_c, 0, c), at(q_a, r0, c), 0.03) << "flow, section " << c;
        EXPECT_ABS(at(inv_c, 0, c), 100.0 - c, 1e-4) << "invert, section " << c;
    }
    for (const std::string& name : dataset_names(runs.c)) {
        const std::vector<float> a = a_of(name), v = c_of(name);
        for (int c = 0; c < num_xs; ++c) {
            if (!std::isfinite(at(a, 0, c))) continue;
            EXPECT_TRUE(std::isfinite(at(v, 0, c)) && std::fabs(at(v, 0, c)) < 1e30) << name << " " << at(v, 0, c);
        }
    }
}

}  // namespace
}  // namespace wep::test::validation
