// Plans with sediment data run through the program's run sequence: with the sediment run
// not selected the unsteady flow is the same as without the data (every stage bit for
// bit); with it selected the sediment input is read from the plan builder's files and the
// run completes (the options checked are those the run does not change).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_bed_restart.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

json sediment_section(bool selected) {
    json pct = json::array();
    for (int k = 1; k <= 20; ++k) pct.push_back(k < 7 ? 0.0 : (k == 7 ? 40.0 : 100.0));
    return json{{"selected", selected},
                {"transport_function", "Laursen (Copeland)"},
                {"sorting_method", "Copeland (Ex7)"},
                {"copeland_option", true},
                {"fall_velocity_method", "Report 12"},
                {"exchange_bed_fraction", 1},
                {"exchange_active_fraction", 1},
                {"output", {{"log_level", 2}, {"timing_code", 2}, {"interval", 3}, {"write_bed_layers", true}}},
                {"cross_sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"base_gradation", pct}}}},
                {"profiles", {{{"duration", 24}, {"increment", 6}}}}};
}

json plan(const json* sediment) {
    json d{{"rivers", {test::networks::river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0300"}, {"interval", "5MIN"}}}};
    if (sediment) d["sediment"] = *sediment;
    return d;
}

std::vector<float> stages() {
    std::vector<float> v;
    for (long k = 1; k <= mod_ccomp::z.ubound(); ++k) v.push_back(mod_ccomp::z(k));
    return v;
}

// Not selected: the same stages bit for bit as the plan without sediment data.
TEST(SedPlanRuns, SedimentDataWithoutSedimentRunChangesNothing) {
    test::TempDir a, b;
    const test::validation::RunResult bare = test::validation::run_plan_in(a, plan(nullptr));
    ASSERT_EQ(bare.status, 0) << bare.text;
    const std::vector<float> z_bare = stages();
    ASSERT_FALSE(z_bare.empty());
    const json sed = sediment_section(false);
    const test::validation::RunResult with = test::validation::run_plan_in(b, plan(&sed));
    ASSERT_EQ(with.status, 0) << with.text;
    EXPECT_EQ(stages(), z_bare);
    EXPECT_FALSE(mod_sed::sed_i_a.allocated());  // the sediment input was not read
}

// Selected: the options are read from the builder's files (truth: the description), and
// the run completes, its bed-layer write request giving the bed-layer file.
TEST(SedPlanRuns, SelectedSedimentRunReadsTheInputAndCompletes) {
    namespace pb = planbuilder;
    using namespace mod_sed;
    test::TempDir dir;
    const json sed = sediment_section(true);
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, pb::build_plan(pb::parse_description(plan(&sed)), dir.path().string()), true);
    EXPECT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.text.find("An error occurred while reading sediment data"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("HDF_ERROR"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("FONT= RED LARGE"), std::string::npos) << r.text;
    EXPECT_TRUE(std::filesystem::exists(sed_ly_restart_name(r.hdf_path))) << r.hdf_path;
    ASSERT_TRUE(sed_i_a.allocated());
    const sed_i& s = sed_i_a(1);
    EXPECT_TRUE(s.is_laursen && s.is_pot_a(3));
    EXPECT_EQ(sed_con.lc_c, 0.01f);
    EXPECT_TRUE(sed_con.is_copeland && sed_con.is_copeland_option);
    EXPECT_EQ(sed_con.exch_bed_frac, 0.5f);
    EXPECT_EQ(s.fall_vel_method, 4);
    EXPECT_EQ(qw_sed_log_level, 2);
    EXPECT_TRUE(sed_con.is_qw_prof);
    EXPECT_EQ(sed_con.qw_step_interval, 3);
    EXPECT_EQ(sed_con.num_exch, 1);
    EXPECT_EQ(s.shape_factor, 0.6f);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(g_spec_g_a(k), 2.65f);
        EXPECT_EQ(class_size_a(k).upper, sed_class_size_initial()(k).upper) << k;
        EXPECT_EQ(unit_weight_lbs_a(k), k == 1 ? 30.0f : (k <= 5 ? 65.0f : 93.0f)) << k;
    }
    // The first flow profile is named by the start of the window.
    EXPECT_EQ(sed_con.year_start, 2001);
    EXPECT_EQ(sed_con.month_start, 3);
    EXPECT_EQ(sed_con.day_start, 1);
    EXPECT_EQ(sed_con.minute_start, 0);
}

// A plan marked "2D Only" takes the 2D-only route although its flag is read into the model
// only after the geometry file (truth: the fixed settings of that route).
TEST(SedPlanRuns, TwoDimensionalOnlyPlanTakesItsOwnRoute) {
    namespace pb = planbuilder;
    using namespace mod_sed;
    json d = plan(nullptr);
    d["settings_2d"] = {{"only_2d", true}};
    d["sediment"] = {{"transport_function", "Wilcock-Crowe"}, {"cohesive_method", "Krone-Parth"},
                     {"cohesive_parameters", {0.1, 0.2, 0.03, 0.04}}, {"fall_velocity_method", "Dietrich"}};
    test::TempDir dir;
    const test::validation::RunResult r =
        test::validation::run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.text.find("Subroutine READ_SED_TRANS"), std::string::npos) << r.text;
    ASSERT_TRUE(sed_i_a.allocated());
    const sed_i& s = sed_i_a(1);
    EXPECT_TRUE(s.is_wilcock);
    EXPECT_GE(sed_con.wc_coef, 1e38f);
    EXPECT_TRUE(s.is_cohesive_set);
    EXPECT_EQ(s.krone_mass, 0.2f);
    EXPECT_EQ(s.fall_vel_method, 5);
    EXPECT_EQ(s.temperature, 55.0f);
    EXPECT_EQ(unit_wt_water, 62.4f);
    EXPECT_EQ(sed_con.class_first, 20);
    EXPECT_EQ(sed_con.num_class, 1);
    EXPECT_FALSE(is_sed_sta_movable);
}

// The cross-section index of the section at a reach and station.
int32_t section_of(const std::string& reach_name, const std::string& station) {
    for (long k = 1; k <= mod_data::node_a.ubound(); ++k) {
        const node& n = mod_data::node_a(k);
        if (n.node_type == 1 && rtrim(n.reach_name) == reach_name && trim(n.rs_text) == station) return n.nxs;
    }
    ADD_FAILURE() << "no section " << reach_name << " " << station;
    return 1;
}

json pct(std::initializer_list<std::pair<int, double>> v) {  // 20 entries, blank where not given
    json r = json::array();
    for (int k = 0; k < 20; ++k) r.push_back(nullptr);
    for (auto [k, x] : v) r[static_cast<std::size_t>(k - 1)] = x;
    return r;
}

// Two reaches of one river and a tributary joined at J, a bridge between the first two
// sections of the lower reach, and per-section sediment data of every kind.
json two_reach_plan() {
    using test::networks::reach;
    json br{{"type", "bridge"}, {"name", "Road"}, {"river", "Main"}, {"reach", "Down"}, {"station", "2500"},
            {"weir", {{"coefficient", 2.6}, {"crest", {{0, 118}, {30, 118}}}}}, {"low_chord", {{0, 116}, {30, 116}}},
            {"bridge_width", 20}};
    auto at = [](const char* r, const char* reach_name, const char* st) {
        return json{{"river", r}, {"reach", reach_name}, {"station", st}};
    };
    json xs = json::array();
    json a = at("Main", "Up", "3000");
    a["movable_limits"] = {{2, 10}, {12, 20}, {22, 28}};
    a["template"] = {{"bottom_width", 12}, {"side_slope", 2}, {"centre", 15}};
    a["subsidence"] = 0.01;
    a["cover_gradation"] = pct({{6, 20}, {7, 100}});
    a["base_gradation"] = pct({{6, 50}, {7, 100}});
    xs.push_back(a);
    json b = at("Main", "Up", "1000");
    b["movable_limits"] = {{0.0005, 29.99}};
    b["bottom"] = {{"max_depth", 3}, {"min_elevation", 95}};
    xs.push_back(b);
    json c = at("Main", "Down", "3000");
    c["base_gradation"] = pct({{7, 30}});
    xs.push_back(c);
    json d = at("Main", "Down", "2000");
    d["base_gradation"] = pct({{5, 20}, {6, 100}});
    d["cohesive"] = {1, 2, 3, 4, 5};
    d["observed"] = 7.5;
    d["pass_through"] = true;
    xs.push_back(d);
    json t = at("Trib", "T", "2000");
    t["base_gradation"] = pct({{1, 5}});
    xs.push_back(t);
    json row = json::array({5, 1});
    for (int k = 1; k <= 20; ++k) row.push_back(k == 8 ? 1.0 : 0.0);
    json loads = json::array({json{{"kind", "J_Thresh"}, {"junction", "J"}, {"threshold", 25}},
                              json{{"kind", "Q_Wtd"}, {"junction", "J"}},
                              json{{"kind", "J_GC_Div"}, {"junction", "J"}, {"method", 1}, {"table", {row}}}});
    // The suspended-sediment solver asked for in a quasi-unsteady run: refused before the
    // start-up, so the values stay as read.
    json sed{{"transport_function", "Yang"}, {"sorting_method", "Active Layer"}, {"cover_thickness", 0.25},
             {"cohesive_method", "Krone-Parth"},
             {"cohesive_parameters", {0.1, 0.2, 0.03, 0.04}}, {"cross_sections", xs}, {"loads", loads}};
    return json{{"rivers",
                 {{{"name", "Main"},
                   {"reaches", {reach("Up", 112, 3, test::networks::flow_bc(), test::networks::junc("J")),
                                reach("Down", 110, 3, test::networks::junc("J"), test::networks::normal_bc(), 100)}}},
                  {{"name", "Trib"}, {"reaches", {reach("T", 112, 2, test::networks::flow_bc(), test::networks::junc("J"))}}}}},
                {"junctions", {{{"name", "J"}}}},
                {"structures", {br}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}},
                {"custom_flags", {"SED_ADVEC"}},
                {"sediment", sed}};
}

// Cross-section parameters of a two-reach plan with a junction and a bridge read back
// (truth: the description, the snapping and blank-fill rules, the bridge copies).
TEST(SedPlanRuns, CrossSectionParametersOfTwoReaches) {
    namespace pb = planbuilder;
    using namespace mod_sed;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, pb::build_plan(pb::parse_description(two_reach_plan()), dir.path().string()), true);
    EXPECT_NE(r.text.find("computation of advection-dispersion of suspended sediment is not available"), std::string::npos)
        << r.text;
    EXPECT_EQ(r.text.find("HDF_ERROR"), std::string::npos) << r.text;
    // Multi-range limits, template, subsidence (per hour after the frame), cover.
    const int32_t up3 = section_of("Up", "3000");
    const sed_sta& st = sed_sta_a(up3);
    EXPECT_EQ(st.num_mov_range, 3);
    EXPECT_TRUE(st.is_multi_range);
    EXPECT_EQ(st.ls_sed, 2.0f);
    EXPECT_EQ(st.rs_sed, 28.0f);
    EXPECT_EQ(st.sta_bound_a(1), 2.0f);
    EXPECT_EQ(st.sta_bound_a(2), 28.0f);
    EXPECT_EQ(st.mov_range_a(1, 2), 12.0f);
    EXPECT_EQ(st.mov_range_a(2, 3), 28.0f);
    const sed_xs& x = sed_xs_a(up3);
    EXPECT_TRUE(x.is_clli);
    EXPECT_EQ(x.clli_width, 12.0f);
    EXPECT_EQ(x.clli_side_slope, 2.0f);
    EXPECT_EQ(x.clli_center, 15.0f);
    EXPECT_FALSE(x.is_clli_widen);
    EXPECT_GE(x.clli_var_a(2), 1e38f);
    EXPECT_TRUE(is_subsidence);
    EXPECT_EQ(sed_subsidence_rate_a(up3), static_cast<float>(static_cast<double>(0.01f) / 8760.0));
    EXPECT_FALSE(sed_con.is_volume_corr);
    EXPECT_EQ(x.cover.mass_a(6), 0.2f);
    EXPECT_EQ(x.cover.mass_a(7), 0.8f);
    EXPECT_EQ(x.cover.thickness, 0.25f);
    EXPECT_EQ(x.inactive.mass_a(6), 0.5f);
    EXPECT_GE(x.t_scale, 1e38f);
    // Limits snapped within 0.001 of a station, one 0.01 away kept; the bottom.
    const int32_t up1 = section_of("Up", "1000");
    EXPECT_EQ(sed_sta_a(up1).ls_sed, 0.0f);
    EXPECT_EQ(sed_sta_a(up1).rs_sed, 29.99f);
    EXPECT_EQ(sed_sta_a(up1).num_mov_range, 1);
    EXPECT_FALSE(sed_sta_a(up1).is_multi_range);
    EXPECT_EQ(sed_xs_a(up1).depth_bed_max, 3.0f);
    EXPECT_EQ(sed_xs_a(up1).el_bed_min, 95.0f);
    EXPECT_EQ(sed_xs_a(up1).cover.thickness, 0.0f);  // no cover row there
    EXPECT_GE(sed_xs_a(up1).obs, 1e38f);
    // Blank fill: 30 at class 7, blank after it reads 100.
    const int32_t dn3 = section_of("Down", "3000"), dn2 = section_of("Down", "2000");
    EXPECT_EQ(sed_xs_a(dn3).inactive.mass_a(7), 0.3f);
    EXPECT_EQ(sed_xs_a(dn3).inactive.mass_a(8), 0.7f);
    EXPECT_EQ(sed_xs_a(dn3).inactive.mass_a(6), 0.0f);
    EXPECT_EQ(sed_xs_a(dn3).class_max, 8);
    // Own cohesive row, observed value, pass-through; the global parameters elsewhere.
    EXPECT_EQ(sed_xs_a(dn2).cohesive_a(5), 5.0f);
    EXPECT_EQ(sed_xs_a(dn2).krone_shear, 1.0f);
    EXPECT_EQ(sed_xs_a(dn2).obs, 7.5f);
    EXPECT_TRUE(sed_xs_a(dn2).is_pass_through);
    EXPECT_EQ(sed_xs_a(dn3).cohesive_a(1), 0.1f);
    EXPECT_EQ(sed_xs_a(dn3).mass_rate, 0.04f);
    EXPECT_EQ(sed_xs_a(dn3).cohesive_a(5), 0.0f);
    // The bridge's internal sections carry the sections beside it.
    int32_t br_node = 0;
    for (long k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == 3) br_node = static_cast<int32_t>(k);
    ASSERT_GT(br_node, 0);
    br_i br;
    md_br(mod_data::node_a(br_node).type_pt, br);
    EXPECT_TRUE(sed_xs_a(br.nxs).inactive == sed_xs_a(dn3).inactive);
    EXPECT_TRUE(sed_sta_a(br.nxs) == sed_sta_a(dn3));
    EXPECT_TRUE(sed_xs_a(br.nxs2).inactive == sed_xs_a(dn2).inactive);
    EXPECT_EQ(sed_xs_a(br.nxs2).obs, 7.5f);
    EXPECT_TRUE(sed_xs_a(br.nxs2).is_pass_through);
    EXPECT_TRUE(sed_sta_a(br.nxs2) == sed_sta_a(dn2));
    // The junction's three split loads.
    ASSERT_EQ(sed_con.num_load, 3);
    ASSERT_EQ(sed_junction_a.size(), 1);
    const sed_junction& j = sed_junction_a(1);
    EXPECT_TRUE(j.is_thresh && j.is_q_wtd && j.is_gc_div && j.is_gc_load);
    EXPECT_EQ(j.threshold, 25);
    EXPECT_EQ(j.i_load, 3);
    EXPECT_TRUE(sed_load_a(1).is_junc_thresh && sed_load_a(2).is_q_wtd && sed_load_a(3).is_junc_gc);
    EXPECT_EQ(sed_load_a(3).rat_q_a(1), 5.0f);
    EXPECT_EQ(sed_load_a(3).rat_grad_a(1, 8), 1.0f);
    EXPECT_FALSE(sed_load_a(3).is_rat2);
    // Class range over all gradations: class 1 of the tributary to class 8.
    const int32_t tr = section_of("T", "2000");
    EXPECT_EQ(sed_xs_a(tr).inactive.mass_a(1), 0.05f);
    EXPECT_EQ(sed_xs_a(tr).inactive.mass_a(2), 0.95f);
    EXPECT_EQ(sed_con.class_first, 1);
    EXPECT_EQ(sed_con.class_last, 8);
    EXPECT_EQ(sed_con.num_class, 8);
    EXPECT_TRUE(is_clay_a(1) && is_silt_a(5) && is_sand_a(8) && is_sand_a(6));
    EXPECT_FALSE(is_sand_a(9));
    EXPECT_TRUE(sed_con.is_clay_used && sed_con.is_silt_used);
}

}  // namespace
}  // namespace wep
