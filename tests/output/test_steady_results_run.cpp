// The steady results file written by the steady profile of planbuilder plans, decoded
// with the test's own reader, and the profile's HDF5 results read back through the HDF5
// library: two reaches meeting at a junction (the volume pass takes the
// crossing from the model's junction record, so the first section below the junction
// starts with the crossing's volume, travel time, channel length and slope; truth: the
// trapezoidal volume and mean-velocity travel time over the junction length from the
// profile's own depths), a storage area's block and a pump station's block (truth: the
// plan's own values); a uniform-flow reach's water surfaces in the HDF5 file (truth:
// Manning's normal depth).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "steady/steady_calls.h"
#include "steady/steady_test_plans.h"
#include "network/storage_area.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "output/hdf_blocks.h"
#include "output/hdf_file.h"
#include "output/steady_results_file.h"
#include "state/mod_hdf_output.h"
#include "steady_results_decoder.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using namespace steady_test;

// Opens the steady results file at path, gives the run its writers and writes the head of
// the run, as the run does before its steady profile.
void open_results_file(const std::string& path, job_c& jc) {
    units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
    jc.writers = &steady_results_writers();
    op_head_of_run(jc);
}

// The last node of a kind, 0 when there is none.
int32_t last_node_of_type(int32_t type) {
    int32_t found = 0;
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n)
        if (mod_data::node_a(n).node_type == type) found = n;
    return found;
}

TEST(SteadyResultsRun, JunctionCrossingFromTheModelRecords) {
    const double q = 1000.0, s0 = 0.001, dx = 1200.0, lj = 600.0;
    const double inv_low = 110.0 - s0 * (3 * dx + lj);
    json d = plan_json(json::array(
        {{{"name", "River"},
          {"reaches", json::array({reach_json("Upper", q, flow_end(q), junction_end("J"),
                                              rect_sections(4, dx, s0, 110.0, 100.0, 0.03, 9000.0)),
                                   reach_json("Lower", q, junction_end("J"), normal_end(s0),
                                              rect_sections(4, dx, s0, inv_low, 100.0, 0.03, 4800.0))})}}}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", lj}}});
    test::TempDir dir;
    const std::string path = dir.file("steady.O01");
    run_plan(d, dir, [&](job_c& jc) {
        open_results_file(path, jc);
    });
    const test::Decoded b(path);
    ASSERT_GT(b.records(), 0);
    const int32_t up = reach_named("River", "Upper"), low = reach_named("River", "Lower");
    ASSERT_GT(up, 0);
    ASSERT_GT(low, 0);
    const int32_t ne = xs_nodes(up).back(), nf = xs_nodes(low).front();
    const int h = steady_output_hooks::layout.header;
    const int x = h + mod_data::node_a(nf).op_pos;
    const double ye = ws_at(ne) - invert_at(ne), yf = ws_at(nf) - invert_at(nf);
    const double ve = q / (100.0 * ye), vf = q / (100.0 * yf);
    EXPECT_REL(b.x(x + 7, 1), lj / ((ve + vf) / 2.0 * 3600.0), 1e-4);  // travel time total (h)
    EXPECT_REL(b.x(x + 7, 2), lj / ((ve + vf) / 2.0 * 3600.0), 1e-4);  // main channel
    EXPECT_REL(b.x(x + 7, 5), 0.5 * lj * 100.0 * (ye + yf) / 43560.0, 1e-4);  // main-channel volume
    EXPECT_REL(b.x(x + 7, 3), 0.5 * lj * 100.0 * (ye + yf) / 43560.0, 1e-4);  // total volume
    EXPECT_EQ(b.x(x + 7, 15), static_cast<float>(lj));                      // channel length
    EXPECT_REL(b.x(x + 7, 16), (invert_at(nf) - invert_at(ne)) / lj, 1e-3);  // channel slope
    // The upper reach starts at a flow boundary: nothing accumulated at its first section.
    const int xu = h + mod_data::node_a(xs_nodes(up).front()).op_pos;
    EXPECT_EQ(b.x(xu + 7, 1), 0.0f);
    EXPECT_EQ(b.u(xu + 7, 5), test::undefined_bits);
}

// A reach ending in a storage area of constant plan area: the profile writes the area's
// node block (eleven records) with its lowest elevation, water surface, plan area and
// volume. Truth: 50 acres standing 6 ft above the 95 ft floor hold 300 acre-ft.
TEST(SteadyResultsRun, StorageAreaBlockOfTheProfile) {
    const double q = 500.0, s0 = 0.0005;
    json d = plan_json(json::array(
        {{{"name", "Creek"},
          {"reaches", json::array({reach_json("Lower", q, flow_end(q), {{"type", "storage_area"}, {"name", "Pond"}},
                                              rect_sections(4, 1000.0, s0, 100.0, 40.0, 0.035, 3000.0))})}}}));
    d["storage_areas"] = json::array(
        {{{"name", "Pond"}, {"area", 50.0}, {"min_elevation", 95.0}, {"initial_elevation", 101.0}}});
    test::TempDir dir;
    const std::string path = dir.file("steady.O01");
    // The profile stores the storage area's results, as in a run.
    struct storage_results : steady_calls {
        void store_out() const override { ::wep::store_out(); }
    };
    run_plan(
        d, dir,
        [&](job_c& jc) {
            open_results_file(path, jc);
            // The storage area's result record, which the unsteady set-up sizes in a run.
            mod_qvx_best::store_qvx_a.allocate(mod_storage::nsa);
        },
        storage_results{});
    const test::Decoded b(path);
    const int32_t ns = last_node_of_type(8);
    ASSERT_GT(ns, 0);
    const int x = steady_output_hooks::layout.header + mod_data::node_a(ns).op_pos;
    EXPECT_EQ(b.i(x, 1), 8);
    EXPECT_EQ(b.x(x, 7), 1.0f);  // profile 1
    for (int w = 8; w <= 15; ++w) EXPECT_EQ(b.u(x, w), 0u) << "flag word " << w;
    EXPECT_EQ(b.x(x + 1, 1), 95.0f);   // lowest elevation
    EXPECT_EQ(b.x(x + 1, 2), 101.0f);  // water surface
    EXPECT_EQ(b.x(x + 1, 3), 50.0f);   // plan area (acres)
    EXPECT_REL(b.x(x + 1, 4), 300.0, 1e-5);  // volume (acre-ft)
    for (int w = 8; w <= 16; ++w) EXPECT_EQ(b.u(x + 1, w), 0u) << "record 1 word " << w;
}

// A pump station taking water from a reach section into a pond: the steady profile writes
// the station's block with its flow, group count, inlet and outlet stages and the group's
// name and flow. Truth: a flat pump curve of 30 cfs at every head, the pump always on.
TEST(SteadyResultsRun, PumpStationBlockOfTheProfile) {
    const double q = 100.0, q_pump = 30.0, s0 = 0.001;
    json d = plan_json(json::array(
        {{{"name", "Brook"},
          {"reaches", json::array({reach_json("Main", q, flow_end(q), normal_end(s0),
                                              rect_sections(6, 500.0, s0, 100.0, 50.0, 0.03, 2500.0))})}}}));
    d["storage_areas"] = json::array({{{"name", "Pond"}, {"area", 10.0}, {"min_elevation", 80.0}, {"initial_elevation", 90.0}}});
    d["structures"] = json::array(
        {{{"type", "pump"},
          {"name", "Intake"},
          {"inlet", {{"river", "Brook"}, {"reach", "Main"}, {"station", "1500"}}},
          {"outlet", {{"storage_area", "Pond"}}},
          {"groups", {{{"name", "Main"}, {"curve", {{q_pump, 0.0}, {q_pump, 100.0}}}, {"pumps", {{{"name", "P1"}, {"on", 60.0}, {"off", 50.0}}}}}}}}});
    test::TempDir dir;
    const std::string path = dir.file("steady.O01");
    run_plan(d, dir, [&](job_c& jc) {
        open_results_file(path, jc);
    });
    const test::Decoded b(path);
    const int32_t ns = last_node_of_type(12);
    ASSERT_GT(ns, 0);
    const int x = steady_output_hooks::layout.header + mod_data::node_a(ns).op_pos;
    EXPECT_EQ(b.i(x, 1), 12);
    EXPECT_EQ(b.x(x, 7), 1.0f);
    EXPECT_REL(b.x(x + 1, 1), q_pump, 1e-5);  // station flow
    EXPECT_EQ(b.x(x + 1, 2), 1.0f);            // one group
    EXPECT_EQ(b.x(x + 1, 4), 90.0f);           // outlet: the pond's water surface
    int32_t n_in = 0;  // the intake section
    for (int32_t n : xs_nodes(reach_named("Brook", "Main")))
        if (rtrim(mod_data::node_a(n).rs_text) == "1500") n_in = n;
    ASSERT_GT(n_in, 0);
    EXPECT_ABS(b.x(x + 1, 3), ws_at(n_in), 0.01);  // inlet: the river at the intake section
    EXPECT_EQ(b.t(x + 2, 1, 16), "Main            ");
    EXPECT_REL(b.x(x + 2, 5), q_pump, 1e-5);
    for (int w = 6; w <= 16; ++w) EXPECT_EQ(b.u(x + 2, w), 0u) << "group record word " << w;
}

// A run that registers steady profile results (as a steady run does) offers the profile
// to the output blocks when the profile loop ends: the plan's HDF5 file then holds one
// row of water surfaces and flows per profile. A 100 ft rectangle at slope 0.001 with
// n 0.03 carrying 1000 cfs from a normal-depth end stays at normal depth y_n, the root of
// 1.48592/n * A * R^(2/3) * sqrt(S) = Q (bisection here): every section's stored water
// surface lies within 0.01 ft of its invert + y_n, and equals the profile's own value.
TEST(SteadyResultsRun, ProfileOfferedToTheHdfResults) {
    namespace ho = mod_hdf_output;
    const double q = 1000.0, s0 = 0.001, b = 100.0, n = 0.03;
    const double yn = bisect(
        [&](double y) {
            const double a = b * y;
            return 1.48592 / n * a * std::pow(a / (b + 2.0 * y), 2.0 / 3.0) * std::sqrt(s0) - q;
        },
        0.01, 30.0);
    json d = plan_json(json::array(
        {{{"name", "River"},
          {"reaches", json::array({reach_json("Reach", q, flow_end(q), normal_end(s0),
                                              rect_sections(6, 1000.0, s0, 110.0, b, n, 5000.0))})}}}));
    test::TempDir dir;
    const std::string srf = dir.file("steady.O01");
    std::string hdf;
    run_plan(d, dir, [&](job_c& jc) {
        ASSERT_TRUE(ho::is_use_hdf5);
        hdf = rtrim(file_set::names.hdf_filename);
        // Registration and layout of a run with steady profile results.
        hdf_call_close();
        jc.is_unsteady = false;
        jc.is_steady = jc.is_hdf_steady = true;
        jc.num_xs = mod_data::total.num_xs;
        mod_data::job_c_sav = jc;
        mod_ibc::ibc_to_node(
            jc.num_node, [](int32_t i) { return mod_data::node_a(i).node_type; }, [](int32_t) { return false; },
            nullptr);
        jobinit_hdf(jc, ho::hdf_c);
        hdf_call_open_file("test");
        open_results_file(srf, jc);
    });
    hdf_call_close();
    const std::string cs = "Results/Steady/Output/Output Blocks/Base Output/Steady Profiles/Cross Sections/";
    std::vector<hsize_t> dims, dq;
    const std::vector<double> ws = test::validation::h5_dataset(hdf, cs + "Water Surface", dims);
    const std::vector<double> qs = test::validation::h5_dataset(hdf, cs + "Flow", dq);
    const ob& block = ho::ob_a(1);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[0], 1u);  // one profile
    ASSERT_EQ(dims[1], static_cast<hsize_t>(block.num_node_norm));
    ASSERT_EQ(qs.size(), ws.size());
    const std::vector<int32_t> xs = xs_nodes(reach_named("River", "Reach"));
    ASSERT_EQ(xs.size(), 6u);
    int found = 0;
    for (int32_t i = 1; i <= block.num_node_norm; ++i) {
        const int32_t nd = block.node_norm_pt_a(i);
        const std::size_t k = static_cast<std::size_t>(i - 1);
        EXPECT_EQ(ws[k], static_cast<double>(ws_at(nd))) << "node " << nd;
        EXPECT_ABS(ws[k], invert_at(nd) + yn, 0.01) << "node " << nd;
        EXPECT_EQ(qs[k], q) << "node " << nd;
        ++found;
    }
    EXPECT_EQ(found, 6);
}

}  // namespace
}  // namespace wep
