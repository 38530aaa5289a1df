// The sediment input of plan-builder plans read end to end by the run: a one-reach plan
// with a lateral structure and a two-reach plan with a junction and a bridge, whose loads,
// load series, profiles, dredging events and banks are read back field by field (truth:
// the descriptions, converted by hand where the records carry other units); the one-reach
// run is stopped by the test once its input is read, the two-reach run completes. Per-profile loads ("TS", "TSGC") are
// left out: in an unsteady-flow run their value count and a fixed series start come from
// the unsteady run file, which the run reads after the geometry file's sediment records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "run/run_ops.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "state/mod_data.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;
using namespace mod_sed;
namespace pb = planbuilder;

json row(std::initializer_list<double> lead, double f = 0.05) {
    json r = json::array();
    for (double x : lead) r.push_back(x);
    for (int k = 0; k < 20; ++k) r.push_back(f);
    return r;
}
json pct(std::initializer_list<std::pair<int, double>> v) {
    json r = json::array();
    for (int k = 0; k < 20; ++k) r.push_back(nullptr);
    for (auto [k, x] : v) r[static_cast<std::size_t>(k - 1)] = x;
    return r;
}
json short_sim() { return json{{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}; }
json bank_layer(double bottom, double coef) {
    json l{{"unit_weight", 120}, {"friction_angle", 30}, {"cohesion", 100}, {"suction_angle", 15}, {"critical_shear", 0.2},
           {"erodibility", 0.5}, {"water_table_coefficient", coef}, {"gradation", pct({{5, 10}, {6, 60}, {7, 100}})}};
    if (bottom > -1e30) l["bottom"] = bottom;
    return l;
}

// One reach (Creek/Main, stations 5000 .. 1000) with a lateral structure at 3500.
json one_reach() {
    json lat{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 110}, {100, 110}}}}}};
    json rooted = bank_layer(97, 0.5);
    rooted["roots"] = {{1, 0.1, 0.2, 0.3}, {2, 1, 2, 3}};
    json sed{
        {"transport_function", "Yang"},
        {"output", {{"store_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}}}}},
        {"cross_sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"base_gradation", pct({{7, 20}, {9, 100}})}}}},
        {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 6}}}},
        {"loads",
         {{{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"method", 1},
           {"table", {row({100, 50}), row({10, 1})}}, {"second_table", {row({100, 50}), row({10, 1})}}},
          {{"kind", "EQ"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}},
          {{"kind", "QVX_GC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2000"},
           {"classes", {{{"class", 6}, {"interval", "1HOUR"}, {"values", {3}}}}}},
          {{"kind", "LW_Div"}, {"structure", "Spill"}, {"table", {row({20, 5})}}}}},
        {"profiles", {{{"duration", 48}, {"increment", 5}, {"temperature", 60}}}},
        {"dredging",
         {{{"method", 1}, {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"x", 15}, {"y", 10}, {"target", 95}}}}},
          {{"start", "02MAR2001,0630"}, {"end", "03MAR2001,1215"}, {"method", 3},
           {"reintroduce", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"percent", 50}}},
           {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"x", 5}, {"y", 25}, {"target", 100}, {"value5", 96}}}}}}},
        {"banks",
         {{"threshold", 25},
          {"sections",
           {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"water_table", 98},
             {"left", {{"toe", 0}, {"top", 0}, {"stop_date", "03JUL1975"}, {"layers", {bank_layer(-1e38, 0.8)}}}},
             {"right", {{"toe", 30}, {"top", 30}, {"layers", {rooted, bank_layer(95, 0.6)}}}}}}}}}};
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
                {"structures", {lat}},
                {"simulation", short_sim()},
                {"sediment", sed}};
}

// Two reaches of one river and a tributary at junction J, a bridge in the lower reach.
json two_reach() {
    json br{{"type", "bridge"}, {"name", "Road"}, {"river", "Main"}, {"reach", "Down"}, {"station", "2500"},
            {"weir", {{"coefficient", 2.6}, {"crest", {{0, 118}, {30, 118}}}}}, {"low_chord", {{0, 116}, {30, 116}}}, {"bridge_width", 20}};
    json sed{{"transport_function", "Yang"},
             {"cross_sections", {{{"river", "Main"}, {"reach", "Down"}, {"station", "2000"}, {"base_gradation", pct({{7, 30}, {9, 100}})}}}},
             {"loads",
              {{{"kind", "J_Thresh"}, {"junction", "J"}, {"threshold", 25}},
               {{"kind", "Q_Wtd"}, {"junction", "J"}},
               {{"kind", "J_GC_Div"}, {"junction", "J"}, {"method", 1}, {"table", {row({5, 1})}}}}},
             {"profiles", {{{"duration", 10}, {"increment", 4}}}}};
    return json{{"rivers",
                 {{{"name", "Main"}, {"reaches", {test::networks::reach("Up", 112, 3, flow_bc(), junc("J")), test::networks::reach("Down", 110, 3, junc("J"), normal_bc(), 100)}}},
                  {{"name", "Trib"}, {"reaches", {test::networks::reach("T", 112, 2, flow_bc(), junc("J"))}}}}},
                {"junctions", {{{"name", "J"}}}},
                {"structures", {br}},
                {"simulation", short_sim()},
                {"sediment", sed}};
}

test::validation::RunResult run(const test::TempDir& dir, const json& desc, const run_ops& ops = run_ops()) {
    return test::validation::run_built_plan(dir, pb::build_plan(pb::parse_description(desc), dir.path().string()), true,
                                            ops);
}

// The run's own calls, but the run stops (status 1) once its input is read, at the job start
// before the sediment start-up, which changes what was read (bank profiles, bed masses).
run_ops stop_before_the_sediment_start_up() {
    run_ops ops;
    ops.jobinit_later = [](int32_t step) {
        if (step == 17) throw RunStop(1, "stopped by the test after the input");
    };
    return ops;
}

// The node of a river station (the builder numbers the nodes; the test finds them).
int32_t node_at(const std::string& reach, const std::string& rs) {
    for (long k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (rtrim(mod_data::node_a(k).reach_name) == reach && rtrim(mod_data::node_a(k).rs_text) == rs &&
            mod_data::node_a(k).node_type != 6)
            return static_cast<int32_t>(k);
    return 0;
}

TEST(SedPlanInputs, OneReachPlanReadBack) {
    test::TempDir dir;
    const test::validation::RunResult r = run(dir, one_reach(), stop_before_the_sediment_start_up());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text.find("An error occurred while reading sediment data"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("HDF_ERROR"), std::string::npos) << r.text;
    ASSERT_EQ(sed_con.num_load, 4);
    // RC and its second table, written descending, ascending
    const sed_load& rc = sed_load_a(1);
    EXPECT_TRUE(rc.is_rc && rc.is_rat2 && rc.is_rat2_load);
    ASSERT_EQ(rc.num_rat, 2);
    EXPECT_EQ(rc.rat_q_a(1), 100.0f);
    EXPECT_EQ(rc.rat2_q_a(1), 10.0f);
    EXPECT_EQ(rc.rat2_q_a(2), 100.0f);
    // EQ at the last section; QVX_GC: a class row with its load of the one flow profile (the
    // quasi-unsteady layout)
    EXPECT_TRUE(sed_load_a(2).is_eq);
    const int32_t n1000 = node_at("Main", "1000"), n2000 = node_at("Main", "2000"), n3000 = node_at("Main", "3000"),
                  n4000 = node_at("Main", "4000");
    ASSERT_GT(n1000, 0);
    EXPECT_TRUE(sed_xs_a(mod_data::node_a(n1000).nxs).is_bc_load);
    const sed_load& gc = sed_load_a(3);
    EXPECT_TRUE(gc.is_qvx_gc);
    EXPECT_FALSE(gc.grain_ts_a.allocated());
    ASSERT_EQ(gc.num_grain, 1);
    EXPECT_EQ(gc.i_class_a(1), 6);
    ASSERT_EQ(gc.num_prof_load, 1);
    EXPECT_EQ(gc.prof_grain_load_a(1, 1), 3.0f);
    // LW_Div: its row, and a lateral load at the structure's sections but the first
    const sed_load& lw = sed_load_a(4);
    EXPECT_TRUE(lw.is_lw_div && !lw.is_rat2);
    ASSERT_EQ(lw.num_rat, 1);
    EXPECT_EQ(lw.rat_q_a(1), 20.0f);
    EXPECT_EQ(lw.rat_load_a(1), 5.0f);
    EXPECT_EQ(num_sed_lw, 1);
    EXPECT_EQ(sed_lw_a(1, 2), 6);
    // one parameter set of the reach's 5 sections; the profile
    EXPECT_EQ(sed_i_a(1).num_node, 5);
    EXPECT_EQ(sed_i_a(1).num_nxs, 5);
    EXPECT_EQ(sed_con.prof_dur_a(1), 48.0f);
    EXPECT_EQ(sed_con.temp_a(1), 60.0f);
    EXPECT_EQ(num_sed_comp_steps, 9);  // int(48 / 5) = int(9.6)
    // dredging: the undated event and the dated one (02MAR2001 06:30 is 30.5 h after the start)
    ASSERT_EQ(sed_dredge_a.size(), 2);
    EXPECT_TRUE(sed_dredge_a(1).is_no_dates);
    EXPECT_EQ(sed_dredge_a(1).node_a(1), n2000);
    EXPECT_EQ(sed_dredge_a(1).sta_l_a(1), 10.0f);
    EXPECT_EQ(sed_dredge_a(1).sta_r_a(1), 20.0f);
    EXPECT_EQ(sed_dredge_a(2).time_start, 30.5f);
    EXPECT_EQ(sed_dredge_a(2).time_end, 60.25f);
    EXPECT_TRUE(sed_dredge_a(2).is_reintro);
    EXPECT_EQ(sed_dredge_a(2).node_reintro, n1000);
    EXPECT_EQ(sed_dredge_a(2).amount_a(1), 100.0f);
    EXPECT_EQ(sed_dredge_a(2).val5_a(1), 96.0f);
    EXPECT_EQ(sed_node_dredge_a(n3000).ev_a(2).i_event, 2);
    // banks: the left bank of one layer with its stop date, the right of two with roots
    using namespace mod_sed_bank;
    ASSERT_EQ(sed_bank_xs_a.size(), 1);
    const sed_bank_xs& b = sed_bank_xs_a(1);
    EXPECT_EQ(b.node, n4000);
    EXPECT_EQ(sed_bank_threshold, 0.25f);
    EXPECT_EQ(b.el_gw, 98.0 * 0.3048);
    EXPECT_TRUE(b.left.is_stop);
    EXPECT_EQ(b.left.date_stop, "03JUL1975");
    EXPECT_EQ(b.num_layer_l, 1);
    EXPECT_EQ(b.num_layer_r, 2);
    EXPECT_EQ(b.right.sta_toe, -(30.0 * 0.3048));
    EXPECT_EQ(b.right.el_layer_a(2), 97.0 * 0.3048);
    EXPECT_EQ(b.right.el_layer_a(3), 95.0 * 0.3048);
    EXPECT_EQ(b.right.cohesion_a(1), 100.0 * 47.88029861450195);
    EXPECT_EQ(b.input.frac_a(2, 6), 0.5);
    ASSERT_TRUE(b.is_root_r && !b.is_root_l);
    EXPECT_EQ(b.root_r_a(1).num_row, 2);
    EXPECT_EQ(b.root_r_a(1).val3_a(2), 3.0f);
    EXPECT_FALSE(b.root_r_a(2).is_root);
    // the closing summary: every class in use (the table rows carry all 20)
    EXPECT_EQ(sed_con.class_first, 1);
    EXPECT_EQ(sed_con.class_last, 20);
    EXPECT_EQ(sed_xs_a(mod_data::node_a(n2000).nxs).i_qvx_out, 1);
}

TEST(SedPlanInputs, TwoReachPlanWithJunctionAndBridgeReadBack) {
    test::TempDir dir;
    const test::validation::RunResult r = run(dir, two_reach());
    EXPECT_EQ(r.status, 0) << r.text;  // the quasi-steady sediment run completes
    EXPECT_EQ(r.text.find("An error occurred while reading sediment data"), std::string::npos) << r.text;
    ASSERT_EQ(sed_con.num_load, 3);
    const sed_junction& j = sed_junction_a(1);
    EXPECT_TRUE(j.is_thresh && j.is_q_wtd && j.is_gc_div && j.is_gc_load);
    EXPECT_EQ(j.threshold, 25);
    EXPECT_EQ(j.i_load, 3);
    EXPECT_TRUE(sed_load_a(3).is_junc_gc && !sed_load_a(3).is_rat2);
    EXPECT_EQ(sed_load_a(3).rat_q_a(1), 5.0f);
    // one parameter set per reach; the bridge counts once as a node and twice as a section
    ASSERT_GE(sed_i_a.ubound(), 3);
    int bridges = 0;
    for (int s = 1; s <= 3; ++s) {
        EXPECT_GT(sed_i_a(s).node_first, 0) << s;
        bridges += sed_i_a(s).num_nxs - sed_i_a(s).num_node;
    }
    EXPECT_EQ(bridges, 1);
    EXPECT_EQ(num_sed_comp_steps, 2);  // int(10 / 4)
    EXPECT_FALSE(is_any_dredge_block);
    EXPECT_EQ(mod_sed_bank::num_sed_bank, 0);
}

}  // namespace
}  // namespace wep
