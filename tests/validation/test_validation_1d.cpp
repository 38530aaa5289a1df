// End-to-end validation of 1D unsteady runs. Each case builds a plan with the plan
// builder, runs it through the program's run sequence and compares the computed state
// with an independent solution, under a stated norm and threshold:
//   1. uniform flow: depth within 0.5% of Manning's normal depth and flow within 0.5% of
//      the inflow at every section (max norm);
//   2. backwater: initial and settled water surfaces within 1% of depth of a
//      fourth-order Runge-Kutta integration of the gradually-varied-flow equation (max norm);
//   3. level pool: storage-area stage within 0.01 ft of the stage its elevation-volume
//      curve (or constant area) gives for the volume that flowed in;
//   4. conservation: volume-accounting error below 0.01% of the inflow volume on a network
//      with a combining junction, a split and a storage area under a flood hydrograph;
//   5. metric: case 1 in SI units gives the same depths in metres (0.5%).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double ft_per_m = 1.0 / 0.3048;

json one_reach_plan(const json& xs, const json& up, const json& down, double q0, const std::string& units = "us",
                    const std::string& end = "01JAN2001,0600", const std::string& step = "2MIN") {
    json reach{{"name", "Reach"}, {"initial_flow", q0}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
    return json{{"units", units},
                {"stem", "valid"},
                {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", end}, {"interval", step}}}};
}

float invert_of(int xs) { return mod_data::cvar_xs_a(xs).z_min; }

// Case 1 and 5: a trapezoidal channel at constant inflow with a normal-depth end.
struct UniformCase {
    Channel ch;
    double q, slope, spacing, invert_up;
    int count;
};

void check_uniform(const UniformCase& c, const std::string& units) {
    test::TempDir dir;
    const json xs = prismatic_sections(c.ch, c.count, c.spacing, c.invert_up, c.slope, 25.0);
    const json up{{"type", "flow_hydrograph"}, {"series", {{0, c.q}, {6, c.q}}}};
    const json down{{"type", "normal_depth"}, {"slope", c.slope}};
    const RunResult r = run_plan_in(dir, one_reach_plan(xs, up, down, c.q, units));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const double yn = c.ch.normal_depth(c.q, c.slope);
    // The engine computes in feet and cfs whatever the plan's units.
    const double to_plan_len = units == "metric" ? 0.3048 : 1.0;
    const double to_plan_q = units == "metric" ? 0.3048 * 0.3048 * 0.3048 : 1.0;
    ASSERT_EQ(mod_cxs::ncs, c.count);
    for (int i = 1; i <= c.count; ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_REL(mod_ccomp::q(i) * to_plan_q, c.q, 0.005);
        EXPECT_REL((mod_ccomp::z(i) - invert_of(i)) * to_plan_len, yn, 0.005);
    }
}

}  // namespace

// Case 1: Manning's normal depth of a trapezoid (US units).
TEST(Validation1D, UniformFlowKeepsNormalDepthAndInflow) {
    UniformCase c{Channel{40.0, 2.0, 0.035, manning_us, g_us}, 2000.0, 0.0008, 400.0, 100.0, 16};
    check_uniform(c, "us");
}

// Case 5: the same channel in SI units (Manning constant 1, g 9.80665 m/s2 cancels in
// the normal depth), compared in metres.
TEST(Validation1D, MetricUniformFlowGivesTheSameDepthsInMetres) {
    UniformCase c{Channel{40.0 * 0.3048, 2.0, 0.035, 1.0, 9.80665}, 2000.0 * 0.3048 * 0.3048 * 0.3048, 0.0008,
                  400.0 * 0.3048, 30.48, 16};
    check_uniform(c, "metric");
}

// Case 2: a mild rectangular channel held by a downstream stage well above normal
// depth (an M1 curve). Initial and settled profiles against the GVF integration.
TEST(Validation1D, BackwaterProfileFollowsTheGraduallyVariedFlowIntegration) {
    const Channel ch{60.0, 0.0, 0.03, manning_us, g_us};
    const double q = 1500.0, s0 = 0.0005, spacing = 1000.0, invert_up = 100.0;
    const int count = 21;
    const double invert_ds = invert_up - s0 * spacing * (count - 1);
    const double yn = ch.normal_depth(q, s0);
    const double y_ds = 2.0 * yn;  // well above normal depth
    const double stage = invert_ds + y_ds;

    test::TempDir dir;
    const json xs = prismatic_sections(ch, count, spacing, invert_up, s0, 30.0);
    const json up{{"type", "flow_hydrograph"}, {"series", {{0, q}, {6, q}}}};
    const json down{{"type", "stage_hydrograph"}, {"series", {{0, stage}, {6, stage}}}};
    json plan = one_reach_plan(xs, up, down, q);
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    // Settled profile at the end of the run (steady boundaries for 6 h).
    double worst = 0.0;
    for (int i = 1; i <= count; ++i) {
        const double dist = spacing * (count - i);  // distance upstream of the last section
        const double y = ch.gvf_upstream(q, s0, y_ds, dist);
        const double y_run = mod_ccomp::z(i) - invert_of(i);
        worst = std::max(worst, std::fabs(y_run - y) / y);
        EXPECT_REL(y_run, y, 0.01) << "section " << i;
    }
    RecordProperty("settled_max_rel_error", std::to_string(worst));

    // The initial profile (the steady backwater run) is kept in the run's initial
    // conditions: the minimum stage of the run at each section is reached at the start
    // for a steady case, so the running minima hold it.
    for (int i = 1; i <= count; ++i) {
        const double dist = spacing * (count - i);
        const double y = ch.gvf_upstream(q, s0, y_ds, dist);
        if (mod_ccomp::zmin_a.size() >= i) {
            EXPECT_REL(mod_ccomp::zmin_a(i) - invert_of(i), y, 0.01) << "section " << i;
        }
    }
}

namespace {

// Case 3: a short reach carrying a steady base flow into a storage area, which also
// takes a lateral inflow hydrograph; nothing leaves the storage area.
void check_level_pool(const json& storage, const std::function<double(double)>& stage_of_volume_af,
                      double v0_af) {
    const Channel ch{30.0, 0.0, 0.03, manning_us, g_us};
    const double q = 20.0;
    test::TempDir dir;
    const json xs = prismatic_sections(ch, 5, 500.0, 99.0, 0.001, 20.0);  // downstream invert 97
    const json up{{"type", "flow_hydrograph"}, {"series", {{0, q}, {12, q}}}};
    const json down{{"type", "storage_area"}, {"name", "Pond"}};
    json plan = one_reach_plan(xs, up, down, q, "us", "01JAN2001,1200", "1MIN");
    plan["storage_areas"] = json::array({storage});
    // 500 cfs for 4 hours after a 1-hour ramp, then back to 0.
    plan["lateral_inflows"] = json::array(
        {json{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 0}, {1, 500}, {5, 500}, {6, 0}, {12, 0}}}}});
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    // Inflowed volume: the lateral hydrograph (trapezoid of 500 cfs, 5 h wide at its
    // base and 4 h at its top) and the reach's base flow for 12 h, less what the reach
    // itself took into storage as the pond backed up into it (the run's reach volumes;
    // the reach's surface is under 1% of the pond's, so this term is small).
    const double v_lat = 500.0 * 3600.0 * 5.0 / 43560.0;  // acre-ft
    const double v_reach = q * 12.0 * 3600.0 / 43560.0;
    const double d_reach = cvol_act.vol_reach_end - cvol_act.vol_reach_beg;
    const double expected = stage_of_volume_af(v0_af + v_lat + v_reach - d_reach);
    EXPECT_ABS(mod_storage::zsa(1), expected, 0.01);
}

}  // namespace

TEST(Validation1D, LevelPoolStageFromTheElevationVolumeCurve) {
    // Volumes in acre-ft at elevations 90..110; linear pieces of different slope.
    const double el[] = {90, 95, 100, 105, 110}, vol[] = {0, 50, 250, 600, 1100};
    json curve = json::array();
    for (int k = 0; k < 5; ++k) curve.push_back({el[k], vol[k]});
    auto stage = [&](double v) {
        for (int k = 1; k < 5; ++k)
            if (v <= vol[k]) return el[k - 1] + (v - vol[k - 1]) / (vol[k] - vol[k - 1]) * (el[k] - el[k - 1]);
        return el[4];
    };
    check_level_pool(json{{"name", "Pond"}, {"curve", curve}, {"initial_elevation", 98.0}}, stage, 50.0 + 200.0 * 3.0 / 5.0);
}

TEST(Validation1D, LevelPoolStageOfAConstantAreaStorage) {
    const double area_acres = 150.0, bottom = 90.0, z0 = 98.0;
    auto stage = [&](double v) { return bottom + v / area_acres; };
    check_level_pool(json{{"name", "Pond"}, {"area", area_acres}, {"min_elevation", bottom}, {"initial_elevation", z0}},
                     stage, (z0 - bottom) * area_acres);
}

// Case 4: two rivers join, the joined reach splits, one branch ends at normal depth and
// the other in a storage area; a flood hydrograph enters upstream. Besides the balance,
// the run summary in the HDF5 file equals the printed table (to the printed digits),
// and the upstream inflow integrated independently from the stored flow series (trapezoid
// rule over the output times, exact for hydrographs that break on output times) agrees
// with the accounted inflow within 0.5%.
TEST(Validation1D, VolumeAccountingOfAJunctionSplitAndStorageNetwork) {
    const Channel ch{40.0, 1.0, 0.035, manning_us, g_us};
    auto xs = [&](int count, double inv) { return prismatic_sections(ch, count, 800.0, inv, 0.0008, 25.0); };
    const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 300}, {2, 1500}, {5, 600}, {8, 300}, {12, 300}}}};
    const json trib{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {12, 100}}}};
    auto reach = [](const std::string& name, const json& sections, const json& up, const json& down, double q) {
        return json{{"name", name}, {"initial_flow", q}, {"cross_sections", sections}, {"upstream", up}, {"downstream", down}};
    };
    const json junc_join{{"type", "junction"}, {"name", "Join"}}, junc_split{{"type", "junction"}, {"name", "Split"}};
    json plan{{"stem", "network"},
              {"rivers",
               {{{"name", "Main"},
                 {"reaches",
                  {reach("Upper", xs(8, 110.0), flood, junc_join, 300),
                   reach("Middle", xs(8, 110.0 - 0.0008 * 800 * 8), junc_join, junc_split, 400),
                   reach("Lower", xs(8, 110.0 - 0.0008 * 800 * 16), junc_split, json{{"type", "normal_depth"}, {"slope", 0.0008}}, 250)}}},
                {{"name", "Trib"}, {"reaches", {reach("Trib", xs(6, 110.0), trib, junc_join, 100)}}},
                {{"name", "Side"},
                 {"reaches",
                  {reach("Side", xs(6, 110.0 - 0.0008 * 800 * 16), junc_split, json{{"type", "storage_area"}, {"name", "Pond"}},
                         150)}}}}},
              {"junctions", {{{"name", "Join"}, {"length", 100}}, {{"name", "Split"}, {"length", 100}}}},
              {"storage_areas",
               {{{"name", "Pond"}, {"curve", {{90, 0}, {95, 100}, {100, 400}, {105, 900}, {115, 2500}}}, {"initial_elevation", 98}}}},
              // Iteration tolerances tighter than the defaults: the balance is then that of
              // the scheme, not of the Newton iterations stopped within their tolerances.
              {"simulation",
               {{"start", "01JAN2001,0000"},
                {"end", "01JAN2001,1200"},
                {"interval", "1MIN"},
                {"tolerance_wsel", 0.002},
                {"tolerance_storage", 0.002}}}};
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const double inflow = cvol_act.tqus + cvol_act.tqlat;
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-4 * inflow)
        << "error " << mod_un_data::vol_act_err_d << " acre-ft of " << inflow << " in; percent "
        << mod_un_data::vol_acc_err_per_d;

    // The run summary against the printed table of the text output file.
    const std::string summary = "/Results/Unsteady/Summary";
    const float us = h5_attr_float(r.hdf_path, summary, "Vol Accounting US Inflow");
    const float ds = h5_attr_float(r.hdf_path, summary, "Vol Accounting DS Outflow");
    const float err = h5_attr_float(r.hdf_path, summary, "Vol Accounting Error");
    std::ifstream text(dir.file("network.bco01"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    std::size_t head = 0;
    while (head < lines.size() && lines[head].find("External Boundary Flux of Water") == std::string::npos) ++head;
    ASSERT_LT(head + 6, lines.size()) << "no volume accounting table in the text output";
    const std::string& values = lines[head + 4];
    const double us_printed = std::stod(values.substr(2, 16)), ds_printed = std::stod(values.substr(34, 16));
    EXPECT_ABS(us, us_printed, 0.5);  // printed without decimals above 1000, one above 100
    EXPECT_ABS(ds, ds_printed, 0.5);
    std::size_t eline = head;
    while (eline < lines.size() && lines[eline].find("Percent Error") == std::string::npos) ++eline;
    ASSERT_LT(eline + 3, lines.size());
    EXPECT_ABS(err, std::stod(lines[eline + 3].substr(18, 16)), 1e-3);

    // Independent integration of the stored upstream flows.
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> tdims, qdims;
    const std::vector<double> time = h5_dataset(r.hdf_path, ts + "Time", tdims);
    const std::vector<double> flow = h5_dataset(r.hdf_path, ts + "Cross Sections/Flow", qdims);
    ASSERT_EQ(qdims.size(), 2u);
    ASSERT_EQ(tdims[0], qdims[0]);
    ASSERT_GE(time.size(), 13u);
    const std::size_t cols = qdims[1];
    double v_in = 0.0;
    for (int k = 1; k <= mod_cbnd::nrch; ++k) {
        if (!mod_data::reach(k).is_ext_us) continue;
        const std::size_t c = static_cast<std::size_t>(mod_cbnd::icsu(k) - 1);
        ASSERT_LT(c, cols);
        for (std::size_t i = 1; i < time.size(); ++i)
            v_in += 0.5 * (flow[(i - 1) * cols + c] + flow[i * cols + c]) * (time[i] - time[i - 1]) * 86400.0;
    }
    v_in /= 43560.0;
    EXPECT_REL(v_in, us, 0.005);
}


namespace {

// A network with every 1D feature of a plain run: natural sections, a combining and a
// dividing junction, a storage area fed by a reach and drained by another, upstream flow
// hydrographs, downstream rating curve and stage hydrograph, a point, a spread and a
// storage-area lateral inflow.
json every_feature_plan() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/every_feature.json");
    return json::parse(in);
}

void check_every_feature_run(const json& plan) {
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << tail_of(r.text);
    // Default iteration tolerances: the balance within 0.05% of the inflow.
    const double inflow = cvol_act.tqus + cvol_act.tqlat;
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 5e-4 * inflow)
        << "error " << mod_un_data::vol_act_err_d << " acre-ft of " << inflow;
}

}  // namespace

TEST(Validation1D, EveryFeatureNetworkRunsToTheEndAndBalances) { check_every_feature_run(every_feature_plan()); }

// The flow at the rating-curve end follows the curve at the stage there (2%).
TEST(Validation1D, RatingCurveEndFollowsItsCurve) {
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, every_feature_plan());
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const double st[] = {99.12, 101, 103, 106, 112}, fl[] = {0, 300, 1000, 3000, 8000};
    int left = 0;
    for (int k = 1; k <= mod_cbnd::nrch; ++k)
        if (mod_data::reach(k).is_ext_ds && mod_data::reach(k).reach_name.rfind("Left", 0) == 0) left = k;
    ASSERT_GT(left, 0);
    const int n = mod_cbnd::noded(left);
    const double z = mod_ccomp::z(n);
    double q = 0.0;
    for (int k = 1; k < 5; ++k)
        if (z <= st[k] || k == 4) {
            q = fl[k - 1] + (z - st[k - 1]) / (st[k] - st[k - 1]) * (fl[k] - fl[k - 1]);
            break;
        }
    EXPECT_REL(mod_ccomp::q(n), q, 0.02) << "stage " << z;
}

// Longer steps, fixed and adaptive: the rating-curve reach keeps passing its flow and the
// network balances (once, with the rating taken at the start stage of the step, this broke
// down at 2-minute steps while the run still ended as stable).
TEST(Validation1D, EveryFeatureNetworkWithTwoMinuteStepsBalances) {
    json plan = every_feature_plan();
    plan["simulation"]["interval"] = "2MIN";
    check_every_feature_run(plan);
}

TEST(Validation1D, EveryFeatureNetworkWithAdaptiveStepBalances) {
    json plan = every_feature_plan();
    plan["simulation"]["adaptive"] = {{"max_courant", 2}, {"min_courant", 0.5}, {"max_halving", 2}, {"max_doubling", 2}};
    check_every_feature_run(plan);
}
