// Builder plans read back through the engine's own readers (geometry/plan file,
// table file, unsteady-flow file): what the engine stores must mean what the
// description says. Truth: the description, and the engine's own consistency check of
// the network matrix profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "network/read_model.h"
#include "planbuilder/plan_writer.h"
#include "network/storage_area.h"
#include "state/inline_structure.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/xs_record.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
namespace fs = std::filesystem;
using nlohmann::json;
using wep::test::read_plan_files;
using wep::test::read_through_engine;

namespace {

// ---- small networks
using namespace wep::test::networks;

struct Network {
    const char* name;
    json desc;
};

std::vector<Network> networks() {
    std::vector<Network> c;
    c.push_back({"one reach", {{"rivers", {river("R", {reach("A", 10, 6, flow_bc(), normal_bc())})}}, {"simulation", sim()}}});
    c.push_back({"junction combining",
                 {{"junctions", {{{"name", "J"}, {"length", 50}}}},
                  {"rivers",
                   {river("Main", {reach("Up", 12, 3, flow_bc(), junc("J")), reach("Down", 10, 3, junc("J"), normal_bc(), 100)}),
                    river("Trib", {reach("T", 12, 2, flow_bc(), junc("J"))})}},
                  {"simulation", sim()}}});
    c.push_back({"junction dividing",
                 {{"junctions", {{{"name", "S"}}}},
                  {"rivers",
                   {river("Main", {reach("Up", 12, 3, flow_bc(), junc("S"), 100), reach("Left", 10, 3, junc("S"), normal_bc())}),
                    river("Side", {reach("Right", 10, 2, junc("S"), rating_bc())})}},
                  {"simulation", sim()}}});
    c.push_back({"storage areas at reach ends",
                 {{"storage_areas",
                   {{{"name", "Pond"}, {"curve", {{5, 0}, {8, 30}, {12, 120}}}, {"initial_elevation", 6}},
                    {{"name", "Lake"}, {"area", 40}, {"min_elevation", 2}}}},
                  {"rivers", {river("R", {reach("In", 12, 3, flow_bc(), store("Pond")), reach("Out", 8, 3, store("Pond"), store("Lake"))})}},
                  {"lateral_inflows", {{{"storage_area", "Lake"}, {"series", {{0, 5}, {10, 5}, {24, 5}}}}}},
                  {"simulation", sim()}}});
    c.push_back({"each boundary kind",
                 {{"rivers",
                   {river("R", {reach("A", 10, 4, stage_bc(12), stage_bc(9)), reach("B", 10, 3, flow_bc(), rating_bc()),
                                reach("C", 10, 3, flow_bc(), normal_bc()),
                                reach("D", 10, 3, flow_bc(), json{{"type", "flow_hydrograph"}, {"series", {{0, 40}, {5, 60}, {24, 60}}}})})}},
                  {"lateral_inflows",
                   {{{"river", "R"}, {"reach", "A"}, {"station", "3000"}, {"series", {{0, 2}, {4, 6}, {24, 6}}}, {"name", "point"}},
                    {{"river", "R"}, {"reach", "A"}, {"station", "3000"}, {"to_station", "1000"}, {"series", {{0, 1}, {4, 3}, {24, 3}}}}}},
                  {"simulation", sim()}}});
    c.push_back({"junctions, storage area and a dividing split together",
                 {{"junctions", {{{"name", "J"}, {"length", 40}}, {{"name", "S"}, {"length", 30}}}},
                  {"storage_areas", {{{"name", "Pond"}, {"area", 12}, {"min_elevation", 3}}}},
                  {"rivers",
                   {river("Main", {reach("Top", 14, 4, flow_bc(), junc("J"), 80), reach("Mid", 12, 3, junc("J"), junc("S"), 120),
                                   reach("Low", 10, 3, junc("S"), store("Pond"))}),
                    river("Trib", {reach("T", 14, 3, flow_bc(), junc("J"), 40)}),
                    river("Side", {reach("Bypass", 11, 4, junc("S"), normal_bc())}),
                    river("Out", {reach("O", 2, 3, store("Pond"), stage_bc(1))})}},
                  {"simulation", sim()}}});
    return c;
}

// One reach of six sections with a culvert crossing, a lateral structure with a
// culvert into a storage area and an inline weir with a culvert; a flow series at the
// section just downstream of the culvert crossing.
json crest(double z) { return json::array({{0, z + 6}, {0.0, z}, {40, z}, {40, z + 6}}); }
json structures_plan() {
    json xs = json::array();
    for (int i = 0; i < 6; ++i) {
        json x = rect(std::to_string(6000 - 1000 * i), 100 - 0.5 * i, i < 5 ? 1000 : 0, 40);
        x["shape"]["height"] = 10;
        xs.push_back(x);
    }
    json box = {{"name", "Box"}, {"shape", "box"}, {"rise", 4}, {"span", 6}, {"length", 60}, {"inverts", {98.4, 98.2}}, {"stations", {{20, 20}}}};
    json lat_box = {{"name", "Outlet"}, {"shape", "circular"}, {"rise", 3}, {"length", 40}, {"inverts", {100.5, 100}}, {"stations", {{150, 150}}}};
    return json{
        {"storage_areas", {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 95}}}},
        {"rivers", {river("Creek", {json{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs},
                                         {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {5, 400}, {24, 400}}}}},
                                         {"downstream", normal_bc()}}})}},
        {"structures",
         {{{"type", "culvert"}, {"name", "Farm crossing"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4500"},
           {"weir", {{"coefficient", 2.8}, {"crest", crest(105)}}}, {"culverts", {box}}},
          {{"type", "lateral"}, {"name", "Side spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3200"},
           {"weir", {{"coefficient", 2.0}, {"crest", {{100, 104}, {300, 104}}}}}, {"to", "Pond"}, {"culverts", {lat_box}}},
          {{"type", "inline"}, {"name", "Mill dam"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
           {"weir", {{"coefficient", 3.1}, {"crest", crest(102)}}}, {"culverts", {box}}}}},
        {"interior_hydrographs",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"kind", "flow"}, {"series", {{0, 10}, {1, 12}, {2, 14}}}}}},
        {"simulation", sim()}};
}

}  // namespace

// The matrix profile the engine reads from every builder network, and from the bundled
// example, passes the engine's profile check (truth: the check of the skyline store
// that elimination relies on: contiguous band, far columns, fill-in inside).
TEST(PlanBuilderEngineRead, EveryNetworkPassesTheProfileCheck) {
    for (const Network& n : networks()) {
        SCOPED_TRACE(n.name);
        read_through_engine(n.desc);
        EXPECT_EQ(wep::mod_ccomp::sky_profile_problem(), "");
    }
    wep::test::TempDir dir;
    for (const auto& e : fs::directory_iterator(std::string(WEP_SOURCE_DIR) + "/examples/small_river"))
        fs::copy_file(e.path(), dir.path() / e.path().filename());
    pb::PlanFileNames f;
    f.table = "smallriver.c01";
    f.run_arg = "b01";
    SCOPED_TRACE("bundled example");
    read_plan_files(dir, f);
    EXPECT_EQ(wep::mod_ccomp::sky_profile_problem(), "");
}

// Node maps of the table file: a cross-section node maps to its own section, a
// structure or connection node to the last cross section before it, a storage-area
// node to none (truth: the node types the engine read from the geometry file, counted
// in node order).
TEST(PlanBuilderEngineRead, StructureNodesMapToTheSectionBeforeThem) {
    read_through_engine(structures_plan());
    int last_xs = 0, structures = 0;
    ASSERT_GE(wep::mod_tepo::node2ics.ubound(), wep::mod_data::node_a.ubound());
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
        const int type = wep::mod_data::node_a(n).node_type;
        if (type == 1) ++last_xs;
        if (type != 1 && type != 8) ++structures;
        EXPECT_EQ(wep::mod_tepo::node2ics(n), type == 8 ? 0 : last_xs) << "node " << n << " of type " << type;
    }
    EXPECT_EQ(last_xs, 6);
    EXPECT_EQ(structures, 3);
}

// Culverts of inline and lateral structures pass flow both ways: neither of the
// structure's two culvert switches (no flow headwater to tailwater, no reverse flow)
// is on once the engine has read them.
TEST(PlanBuilderEngineRead, CulvertsOfInlineAndLateralStructuresAreOpen) {
    read_through_engine(structures_plan());
    int inline_seen = 0, lateral_seen = 0;
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
        const wep::node& nd = wep::mod_data::node_a(n);
        if (nd.node_type == 5) {
            const auto& iw = wep::mod_data::i_weir_i_a(nd.type_pt);
            EXPECT_EQ(iw.num_clv, 1);
            EXPECT_FALSE(iw.is_clv_no_pos);
            EXPECT_FALSE(iw.is_clv_no_neg);
            ++inline_seen;
        }
        if (nd.node_type == 6) {
            const auto& lw = wep::mod_data::l_weir_i_a(nd.type_pt);
            EXPECT_EQ(lw.num_clv, 1);
            EXPECT_FALSE(lw.is_clv_no_pos);
            EXPECT_FALSE(lw.is_clv_no_neg);
            ++lateral_seen;
        }
    }
    EXPECT_EQ(inline_seen, 1);
    EXPECT_EQ(lateral_seen, 1);
}

// Storage areas keep their kind: an area described by an elevation-volume curve has
// surface area 0 (so the curve gives its volume), a constant-area one its plan area
// (truth: the description; Pond curve 8 ft -> 30 acre-ft, 12 ft -> 120 acre-ft;
// Lake 40 acres above 2 ft).
TEST(PlanBuilderEngineRead, StorageAreasKeepTheirKind) {
    read_through_engine(networks()[3].desc);
    using namespace wep::mod_storage;
    ASSERT_EQ(nsa, 2);
    EXPECT_EQ(surfa(1), 0.0f);
    EXPECT_EQ(nsavol(1), 3);
    float area = 0;
    EXPECT_REL(wep::savol(1, 10.0f, area), 75.0 * 43560.0, 1e-6);   // halfway between 30 and 120 acre-ft
    EXPECT_REL(area, 90.0 * 43560.0 / 4.0, 1e-6);                   // slope of that segment (ft2)
    EXPECT_REL(surfa(2), 40.0 * 43560.0, 1e-6);
    EXPECT_REL(wep::savol(2, 5.0f, area), 40.0 * 43560.0 * 3.0, 1e-6);
}

// Run-header limits and tolerances reach the engine in feet and cfs for a metric plan
// as for a US one (truth: 1 m = 1/0.3048 ft, 1 m3/s = 1/0.02831684 cfs).
TEST(PlanBuilderEngineRead, RunHeaderTolerancesInInternalUnits) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        json d = networks()[0].desc;
        if (metric) d["units"] = "metric";
        d["simulation"]["dz_max_abort"] = 3;
        d["simulation"]["tolerance_wsel"] = 0.01;
        d["simulation"]["tolerance_storage"] = 0.03;
        d["simulation"]["tolerance_flow"] = 2;
        read_through_engine(d);
        const double L = metric ? 1.0 / 0.3048 : 1.0, Q = metric ? 1.0 / 0.02831684 : 1.0;
        EXPECT_REL(wep::mod_misc::dz_max_abort, 3 * L, 1e-4);
        EXPECT_REL(wep::c_iter.tol_ws, 0.01 * L, 1e-4);
        EXPECT_REL(wep::c_iter.tol_sa, 0.03 * L, 1e-4);
        EXPECT_REL(wep::c_iter.tol_q, 2 * Q, 1e-4);
    }
}

// The mixed-regime switch of the description reaches the run-control record through the
// unsteady-flow file, off by default; the subcritical switch stays on, so a mixed profile
// starts with its subcritical pass (truth: the description).
TEST(PlanBuilderEngineRead, MixedRegimeSwitchFollowsTheDescription) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        json d = networks()[0].desc;
        if (mixed) d["simulation"]["mixed_regime"] = true;
        read_through_engine(d);
        EXPECT_EQ(wep::mod_tepo::job_c.is_mixflow, mixed);
        EXPECT_TRUE(wep::mod_tepo::job_c.is_subcritical);
    }
}

// The Froude-number reduction of the description reaches the run options through the
// unsteady-flow file, field by field; off when absent (truth: the description).
TEST(PlanBuilderEngineRead, FroudeReductionFollowsTheDescription) {
    json d = networks()[0].desc;
    read_through_engine(d);
    EXPECT_FALSE(wep::mod_un_con::is_use_froude_reduction);
    d["simulation"]["froude_reduction"] = {{"power", 3.5}, {"max_froude", 0.9}, {"ratio", 0.25}};
    read_through_engine(d);
    EXPECT_TRUE(wep::mod_un_con::is_use_froude_reduction);
    EXPECT_EQ(wep::mod_un_con::m_power_froude, 3.5f);
    EXPECT_EQ(wep::mod_un_con::max_froude, 0.9f);
    EXPECT_EQ(wep::mod_un_con::fr_ratio, 0.25f);
}

// The plan header's weir and gate exponents are submergence exponents, applied only
// above 1: by default they leave the submergence factor alone; given, they reach every
// inline and lateral weir record (truth: the description).
TEST(PlanBuilderEngineRead, SubmergenceExponentsFollowTheDescription) {
    json d = structures_plan();
    read_through_engine(d);
    for (float v : {wep::mod_data::l_weir_stability_exp, wep::mod_data::l_gate_stability_exp, wep::mod_data::i_weir_stability_exp,
                    wep::mod_data::i_gate_stability_exp})
        EXPECT_LE(v, 1.0f);
    d["simulation"]["weir_submergence_exponent"] = 1.5;
    d["simulation"]["gate_submergence_exponent"] = 1.25;
    read_through_engine(d);
    EXPECT_EQ(wep::mod_data::l_weir_stability_exp, 1.5f);
    EXPECT_EQ(wep::mod_data::i_weir_stability_exp, 1.5f);
    EXPECT_EQ(wep::mod_data::l_gate_stability_exp, 1.25f);
    EXPECT_EQ(wep::mod_data::i_gate_stability_exp, 1.25f);
    int weirs = 0;
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
        const wep::node& nd = wep::mod_data::node_a(n);
        if (nd.node_type == 5) {
            EXPECT_EQ(wep::mod_data::weir_i_a(wep::mod_data::i_weir_i_a(nd.type_pt).nw).stab_exp, 1.5f);
            ++weirs;
        }
    }
    EXPECT_EQ(weirs, 1);
}

// Manning's n regions as the engine reads them: start stations strictly increasing,
// the first at the section's first station, one region per subsection of positive
// width with that subsection's n (truth: the description; a rectangle has its banks on
// its end stations, a section given by points has a left bank on its first station).
TEST(PlanBuilderEngineRead, ManningRegionsHavePositiveWidth) {
    json d = networks()[0].desc;
    json& xs = d["rivers"][0]["reaches"][0]["cross_sections"];
    xs[1].erase("shape");
    xs[1]["points"] = {{0, 15}, {10, 9.5}, {30, 9.5}, {60, 12}, {80, 15}};
    xs[1]["banks"] = {0, 60};
    xs[1]["n"] = {0.05, 0.03, 0.07};
    xs[2]["shape"] = {{"type", "compound"}, {"invert", 9}, {"channel_width", 30}, {"channel_depth", 3}, {"side_slope", 2},
                      {"floodplain_left", 50}, {"floodplain_right", 40}, {"floodplain_height", 3}};
    xs[2]["n"] = {0.08, 0.035, 0.06};
    read_through_engine(d);
    using namespace wep::mod_data;
    std::vector<std::vector<std::pair<float, float>>> regions;
    for (int n = 1; n <= node_a.ubound(); ++n) {
        if (node_a(n).node_type != 1) continue;
        const int x = node_a(n).nxs;
        std::vector<std::pair<float, float>> r;
        for (int k = 0; k < mann_pt_a(2, x); ++k) r.push_back({mann_sta_a(mann_pt_a(1, x) + k), mann_val_a(mann_pt_a(1, x) + k)});
        for (std::size_t k = 1; k < r.size(); ++k) EXPECT_GT(r[k].first, r[k - 1].first) << "section " << x << " region " << k + 1;
        regions.push_back(r);
    }
    ASSERT_EQ(regions.size(), 6u);
    ASSERT_EQ(regions[0].size(), 1u);  // rectangle: the channel only
    EXPECT_EQ(regions[0][0], std::make_pair(0.0f, 0.03f));
    ASSERT_EQ(regions[1].size(), 2u);  // left bank on the first station: channel and right overbank
    EXPECT_EQ(regions[1][0], std::make_pair(0.0f, 0.03f));
    EXPECT_EQ(regions[1][1], std::make_pair(60.0f, 0.07f));
    ASSERT_EQ(regions[2].size(), 3u);  // compound: both overbanks and the channel
    EXPECT_EQ(regions[2][0].second, 0.08f);
    EXPECT_EQ(regions[2][1].second, 0.035f);
    EXPECT_EQ(regions[2][2].second, 0.06f);
}

// Junction lengths per branch: a branch named in "lengths" gets its own length, every
// other branch the junction's length; in a metric plan in feet (truth: the description;
// the confluence's branches are its two upstream reaches, the split's its two
// downstream reaches).
TEST(PlanBuilderEngineRead, JunctionLengthsPerBranch) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        const double L = metric ? 1.0 / 0.3048 : 1.0;
        json d = networks()[5].desc;  // J: Top and T join into Mid; S: Mid splits into Low and Bypass
        if (metric) d["units"] = "metric";
        d["junctions"][0]["lengths"] = {{"Trib/T", 120}};
        d["junctions"][1]["lengths"] = {{"Side/Bypass", 75}, {"Main/Low", 20}};
        read_through_engine(d);
        const auto& j = wep::mod_data::junction;
        ASSERT_EQ(j.ubound(), 2);
        // Confluence: upstream branches Top (reach 1) and T (reach 4), in reach order.
        ASSERT_EQ(j(1).reach_us(1), 1);
        ASSERT_EQ(j(1).reach_us(2), 4);
        EXPECT_REL(j(1).us_length(1), 40 * L, 1e-5);
        EXPECT_REL(j(1).us_length(2), 120 * L, 1e-5);
        // Split: downstream branches Low (reach 3) and Bypass (reach 5).
        EXPECT_REL(j(2).ds_length(1), 20 * L, 1e-5);
        EXPECT_REL(j(2).ds_length(2), 75 * L, 1e-5);
        for (int c = 1; c <= 3; ++c) EXPECT_REL(j(2).length(2, c), 75 * L, 1e-5);
    }
    // A length for a reach that is no branch of the junction names the field.
    json d = networks()[5].desc;
    d["junctions"][0]["lengths"] = {{"Main/Mid", 10}};
    try {
        pb::parse_description(d);
        ADD_FAILURE() << "a length for the single downstream reach of a confluence was accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "junctions[0].lengths.Main/Mid");
    }
}

// Reach-end conditions and lateral inflows as the engine reads them: the kind of each
// end, the rating curve and normal-depth slope, and each lateral inflow's place (a
// section, a stretch, a storage area) and flows (truth: the description).
TEST(PlanBuilderEngineRead, BoundariesAndLateralInflowsAsDescribed) {
    using namespace wep::mod_un_data;
    read_through_engine(networks()[4].desc);
    ASSERT_EQ(reach_un_a.ubound(), 4);
    EXPECT_TRUE(reach_un_a(1).is_us_stage);  // A: stage hydrographs at both ends
    EXPECT_TRUE(reach_un_a(1).is_ds_stage);
    EXPECT_TRUE(reach_un_a(2).is_us_flow);  // B: flow hydrograph, rating curve
    EXPECT_TRUE(reach_un_a(2).is_ds_rating);
    ASSERT_EQ(reach_un_a(2).num_rating, 3);
    const float stages[] = {5, 8, 12}, flows[] = {0, 100, 400};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(reach_un_a(2).rating_stage_a(k), stages[k - 1]);
        EXPECT_EQ(reach_un_a(2).rating_flow_a(k), flows[k - 1]);
    }
    EXPECT_TRUE(reach_un_a(3).is_ds_normal);  // C: normal depth
    EXPECT_REL(reach_un_a(3).friction_slope, 0.0005, 1e-6);
    EXPECT_TRUE(reach_un_a(4).is_ds_flow);  // D: flow hydrograph at the downstream end
    EXPECT_FALSE(reach_un_a(4).is_ds_normal || reach_un_a(4).is_ds_rating || reach_un_a(4).is_ds_stage);
    ASSERT_EQ(hydro_lat_a.ubound(), 2);
    // Point inflow at A 3000 (the second section), then one spread from A 3000 to A 1000.
    EXPECT_FALSE(hydro_lat_a(1).is_uniform);
    EXPECT_EQ(hydro_lat_a(1).ics, 2);
    ASSERT_EQ(hydro_lat_a(1).num_pt, 3);
    EXPECT_EQ(hydro_lat_a(1).flow_a(2), 6.0f);
    EXPECT_TRUE(hydro_lat_a(2).is_uniform);
    EXPECT_EQ(hydro_lat_a(2).ics, 2);
    EXPECT_EQ(hydro_lat_a(2).ics_ds, 3);                // the stretch's segments end at A 1000 ...
    EXPECT_EQ(hydro_lat_a(2).length_total, 2000.0f);     // ... two segments of 1000 ft
    EXPECT_EQ(hydro_lat_a(2).flow_a(2), 3.0f);

    read_through_engine(networks()[3].desc);  // inflow into the storage area Lake
    ASSERT_EQ(hydro_lat_a.ubound(), 1);
    EXPECT_TRUE(hydro_lat_a(1).is_store);
    EXPECT_EQ(hydro_lat_a(1).flow_a(1), 5.0f);
}
