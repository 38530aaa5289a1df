// Plan HDF5 structure links to 2D cells in plans written by the plan builder: a storage-area
// connection between two 2D areas (two culvert groups of 2 and 1 barrels, a gate group of two
// openings) and a lateral structure from the river into a 2D area (an outlet rating curve
// and the outlet of a flow series, linked downstream only) are read back through the
// engine's readers and compared with the description field by field; the same plan described
// in metric units reads back in feet, equal to the US plan's links; elements without
// upstream cells stop with the model-data message; the builder refuses links that do not
// fit its areas and structures.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "input/plan_hdf_struc.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/struc_links.h"
#include "state/topology.h"
#include "input/struc_links_check.h"
#include "test_util.h"
#include "tools/engine_read.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

// Cells [cell, start, end] of one side.
json cells(std::vector<std::array<double, 3>> c) {
    json a = json::array();
    for (const auto& x : c) a.push_back({static_cast<int>(x[0]), x[1], x[2]});
    return a;
}

// The plan: the connection "Link" from 2D area "West" to 2D area "East" and the lateral
// structure "Side" from the reach into "East", with their links.
json plan() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/plan2d/struc_links.json");
    return json::parse(in);
}

// Builds the plan, reads its run files through the engine, then the structure tables of
// its plan HDF5 file.
test::StrucOutcome build_and_read(const json& desc) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    test::read_plan_files(dir, f);
    const hid_t file = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    EXPECT_GE(file, 0);
    const hid_t geo = H5Gopen2(file, "Geometry", H5P_DEFAULT);
    const test::StrucOutcome o =
        test::read_struc_links([](job_c& j, hid_t g) { read_un_hdf_struc(j, g); }, mod_tepo::job_c, geo);
    H5Gclose(geo);
    H5Fclose(file);
    return o;
}

// One side of an element against the description's [cell, start, end] rows: cells + 1,
// the start of each row and the end of the last.
void expect_side(const lw_conn& c, bool us, const json& rows) {
    std::vector<int32_t> cell;
    std::vector<float> sta;
    for (const json& r : rows) {
        cell.push_back(r[0].get<int>() + 1);
        sta.push_back(r[1].get<float>());
    }
    sta.push_back(rows.empty() ? 0.0f : rows.back()[2].get<float>());
    test::expect_side(c, us, cell, sta);
}

// A side not linked: no station count, no lists.
void expect_no_side(const lw_conn& c, bool us) {
    EXPECT_EQ(us ? c.num_pt_us : c.num_pt_ds, 0);
    EXPECT_FALSE((us ? c.sta_us : c.sta_ds).allocated());
    EXPECT_FALSE((us ? c.cell_us : c.cell_ds).allocated());
}

// Lateral-structure numbers of the two structures, by node name.
int32_t nlw_of(const std::string& name) {
    for (long n = 1; n <= mod_data::node_a.ubound(); ++n)
        if (mod_data::node_a(n).node_type == 6 && mod_data::node_a(n).node_name.rfind(name, 0) == 0)
            return mod_data::node_a(n).type_pt;
    ADD_FAILURE() << "no lateral structure " << name;
    return 0;
}

TEST(PlanHdfStrucBuilder, LinksReadBackAsDescribed) {
    const json desc = plan();
    const test::StrucOutcome o = build_and_read(desc);
    ASSERT_FALSE(o.stopped) << o.text;
    const json links = desc["structures"][0]["links_2d"];
    const l_w_i& li = mod_lw::l_w_i_a(nlw_of("Link"));
    EXPECT_TRUE(li.is_vel_into_2d);
    EXPECT_TRUE(li.is_hdf_2d && li.is_hdf_2d_cuv && li.is_hdf_2d_gate);
    EXPECT_FALSE(li.is_hdf_2d_ts || li.ts_group_a.allocated() || li.is_hdf_2d_rc || li.rc_group_a.allocated());

    // culvert groups: every barrel of every group, both sides
    ASSERT_EQ(li.c_group_a.ubound(), 2);
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE("culvert group " + std::to_string(g));
        const lw_group& grp = li.c_group_a(g);
        const json& lg = links["culverts"][static_cast<std::size_t>(g - 1)];
        EXPECT_TRUE(grp.is_us && grp.is_ds);
        ASSERT_EQ(grp.num_barrel, static_cast<int32_t>(lg.size()));
        ASSERT_EQ(grp.barrel_a.ubound(), grp.num_barrel);
        for (int b = 1; b <= grp.num_barrel; ++b) {
            const json& e = lg[static_cast<std::size_t>(b - 1)];
            expect_side(grp.barrel_a(b), true, e["upstream"]);
            expect_side(grp.barrel_a(b), false, e.value("downstream", json::array()));
        }
        EXPECT_TRUE(li.cuv_link(g).is_link && li.cuv_link(g).is_link_us && li.cuv_link(g).is_link_ds);
    }
    // the gate group has upstream cells only: no downstream side
    ASSERT_EQ(li.g_group_a.ubound(), 1);
    const lw_group& gg = li.g_group_a(1);
    EXPECT_TRUE(gg.is_us);
    EXPECT_FALSE(gg.is_ds);
    ASSERT_EQ(gg.num_barrel, 2);
    for (int b = 1; b <= 2; ++b) {
        expect_side(gg.barrel_a(b), true, links["gates"][0][static_cast<std::size_t>(b - 1)]["upstream"]);
        expect_no_side(gg.barrel_a(b), false);
    }
    EXPECT_TRUE(li.gate_link(1).is_link_us && !li.gate_link(1).is_link_ds);

    // the lateral structure: its headwater is the river, so only the downstream sides of
    // its two outlets link (one group of one element each), with their stations and widths
    const l_w_i& ls = mod_lw::l_w_i_a(nlw_of("Side"));
    const json side = desc["structures"][1]["links_2d"];
    EXPECT_FALSE(ls.is_vel_into_2d);
    EXPECT_TRUE(ls.is_hdf_2d && ls.is_hdf_2d_ts && ls.is_hdf_2d_rc);
    EXPECT_FALSE(ls.c_group_a.allocated() || ls.g_group_a.allocated());
    for (const bool ts : {true, false}) {
        SCOPED_TRACE(ts ? "time series" : "rating curve");
        const Array1<lw_group>& list = ts ? ls.ts_group_a : ls.rc_group_a;
        ASSERT_EQ(list.ubound(), 1);
        ASSERT_EQ(list(1).num_barrel, 1);
        EXPECT_FALSE(list(1).is_us);
        EXPECT_TRUE(list(1).is_ds);
        expect_no_side(list(1).barrel_a(1), true);
        expect_side(list(1).barrel_a(1), false, side[ts ? "flow_series" : "rating_curve"]["downstream"]);
        const lw_link& part = ts ? ls.ts_link : ls.rc_link;
        EXPECT_TRUE(part.is_link && part.is_link_ds && !part.is_link_us);
    }
    const l_weir_i& lws = mod_data::l_weir_i_a(nlw_of("Side"));
    EXPECT_EQ(lws.ts_sta, 12.5f);
    EXPECT_EQ(lws.ts_width, 3.0f);
    EXPECT_EQ(lws.rc_sta, 20.0f);
    EXPECT_EQ(lws.rc_width, 4.0f);
}

// The plan described in metric units: every length times 0.3048, every flow times 0.3048^3,
// the weir coefficients times 0.3048^0.5; the same plan for the engine, which computes in
// feet and cfs.
json metric_twin(json d) {
    constexpr double L = 0.3048, Q = L * L * L;
    const auto scale = [](json& v, double f) { v = v.get<double>() * f; };
    const auto scale_rows = [&](json& rows) {  // [cell, start, end]
        for (json& r : rows) scale(r[1], L), scale(r[2], L);
    };
    const auto scale_element = [&](json& e) {
        for (const char* side : {"upstream", "downstream"})
            if (e.contains(side)) scale_rows(e[side]);
    };
    d["units"] = "metric";
    scale(d["table"]["height"], L);
    for (json& reach : d["rivers"][0]["reaches"]) {
        scale(reach["initial_flow"], Q);
        for (json& p : reach["upstream"]["series"]) scale(p[1], Q);
        for (json& x : reach["cross_sections"]) {
            for (const char* k : {"width", "height", "invert"}) scale(x["shape"][k], L);
            for (json& l : x["lengths"]) scale(l, L);
        }
    }
    for (json& sa : d["storage_areas"]) {
        json& a = sa["area_2d"];
        for (json& c : a["rectangle"]) scale(c, L);
        scale(a["cell_size"], L);
        scale(a["terrain"]["plane"]["elevation"], L);
    }
    for (json& s : d["structures"]) {
        scale(s["weir"]["coefficient"], std::sqrt(L));
        for (json& p : s["weir"]["crest"]) scale(p[0], L), scale(p[1], L);
        if (s.contains("culverts"))
            for (json& c : s["culverts"]) {
                for (const char* k : {"rise", "span", "length"}) scale(c[k], L);
                for (json& z : c["inverts"]) scale(z, L);
                for (json& st : c["stations"]) scale(st[0], L), scale(st[1], L);
            }
        if (s.contains("gates"))
            for (json& g : s["gates"]) {
                for (const char* k : {"width", "height", "sill"}) scale(g[k], L);
                for (json& st : g["stations"]) scale(st, L);
            }
        if (s.contains("flow_series"))
            for (json& p : s["flow_series"]) scale(p[1], Q);
        if (s.contains("rating_curve"))
            for (json& p : s["rating_curve"]) scale(p[0], L), scale(p[1], Q);
        json& links = s["links_2d"];
        for (const char* kind : {"culverts", "gates"})
            if (links.contains(kind))
                for (json& group : links[kind])
                    for (json& e : group) scale_element(e);
        for (const char* outlet : {"flow_series", "rating_curve"})
            if (links.contains(outlet)) {
                json& o = links[outlet];
                scale(o["station"], L);
                scale(o["width"], L);
                scale_element(o);
            }
    }
    return d;
}

// The links of a metric plan reach the engine in feet: every station and width read from
// the plan file of the metric twin equals the one read from the US plan (truth: the US
// plan, whose file holds feet), field by field, within single-precision rounding of the
// unit conversion.
TEST(PlanHdfStrucBuilder, MetricPlanLinksReadBackInFeet) {
    struct Links {
        std::vector<std::vector<float>> stations;  // per element side, in reading order
        std::vector<std::vector<int32_t>> cells;
        std::vector<float> outlets;  // ts_sta, ts_width, rc_sta, rc_width of "Side"
    };
    const auto read = [](const json& desc) {
        Links k;
        const test::StrucOutcome o = build_and_read(desc);
        EXPECT_FALSE(o.stopped) << o.text;
        for (const char* name : {"Link", "Side"}) {
            const l_w_i& li = mod_lw::l_w_i_a(nlw_of(name));
            for (const Array1<lw_group>* list : {&li.c_group_a, &li.g_group_a, &li.ts_group_a, &li.rc_group_a})
                for (long g = 1; list->allocated() && g <= list->ubound(); ++g)
                    for (long b = 1; b <= (*list)(g).barrel_a.ubound(); ++b) {
                        const lw_conn& c = (*list)(g).barrel_a(b);
                        for (const bool us : {true, false}) {
                            k.stations.push_back(test::values(us ? c.sta_us : c.sta_ds));
                            k.cells.push_back(test::values(us ? c.cell_us : c.cell_ds));
                        }
                    }
        }
        const l_weir_i& s = mod_data::l_weir_i_a(nlw_of("Side"));
        k.outlets = {s.ts_sta, s.ts_width, s.rc_sta, s.rc_width};
        return k;
    };
    const Links us = read(plan());
    const Links si = read(metric_twin(plan()));
    ASSERT_EQ(us.stations.size(), 14u);  // 2 + 1 barrels, 2 openings, 2 outlets; two sides each
    ASSERT_EQ(si.stations.size(), us.stations.size());
    EXPECT_EQ(si.cells, us.cells);
    for (std::size_t e = 0; e < us.stations.size(); ++e) {
        SCOPED_TRACE("element side " + std::to_string(e));
        ASSERT_EQ(si.stations[e].size(), us.stations[e].size());
        for (std::size_t i = 0; i < us.stations[e].size(); ++i) EXPECT_REL(si.stations[e][i], us.stations[e][i], 1e-6);
    }
    ASSERT_EQ(si.outlets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_REL(si.outlets[i], us.outlets[i], 1e-6) << "outlet field " << i;
    EXPECT_EQ(us.outlets, (std::vector<float>{12.5f, 3.0f, 20.0f, 4.0f}));
}

// An element without upstream cells on a linked upstream side: the model-data message in
// the wording of a connection between two areas and of the element's kind, then the error
// ending and a non-zero exit status.
TEST(PlanHdfStrucBuilder, ElementWithoutUpstreamCellsStops) {
    const std::string culverts = "If any of the culverts have GIS centerlines,\nthen all of the culverts must have GIS centerlines,\n";
    const std::string gates = "If any of the gates have GIS centerlines,\nthen all of the gates must have GIS centerlines,\n";
    const std::string head = "FONT= RED\n\nFor the SA Connection Link\nbetween West             and East            ,\n"
                             "there is an error with the model data.\n";
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::string lines;
    };
    const Case cases[] = {
        {"second barrel of the first culvert group without cells",
         [](json& l) { l["culverts"][0][1] = json::object(); }, culverts},
        {"second barrel of the first culvert group not listed", [](json& l) { l["culverts"][0].erase(1); }, culverts},
        {"an opening with downstream cells only",
         [](json& l) { l["gates"][0][0] = {{"downstream", cells({{0, 0, 1}})}}; }, gates},
        {"a gate group of the connection's second gate group without cells",
         [](json& l) { l["gates"][0][1] = json::object(); }, gates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json desc = plan();
        c.edit(desc["structures"][0]["links_2d"]);
        const test::StrucOutcome o = build_and_read(desc);
        EXPECT_TRUE(o.stopped);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.text.rfind(head + c.lines, 0), 0u) << o.text;
        EXPECT_NE(o.text.find("Unsteady flow encountered an error."), std::string::npos) << o.text;
    }
}

// Links the builder refuses, each named by its path, and nothing is written.
TEST(PlanHdfStrucBuilder, LinksThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::string field, reason;
    };
    const std::string L = "structures[0].links_2d";
    const Case cases[] = {
        {"upstream cells of a lateral structure, whose headwater is the river",
         [](json& d) { d["structures"][1]["links_2d"]["flow_series"]["upstream"] = cells({{0, 0, 1}}); },
         "structures[1].links_2d.flow_series.upstream", "the upstream side of the structure is not a 2D flow area"},
        {"cells on the side of a storage area that is no 2D area",
         [](json& d) {
             d["storage_areas"][1] = {{"name", "East"}, {"area", 10}, {"min_elevation", 0}};
         },
         L + ".culverts[0][0].downstream", "the downstream side of the structure is not a 2D flow area (storage area \"East\")"},
        {"a cell outside the area",
         [](json& d) { d["structures"][0]["links_2d"]["gates"][0][1]["upstream"][0][0] = 3; },
         L + ".gates[0][1].upstream[0][0]", "cell 3 is not a cell of 2D flow area \"West\" (0 to 2)"},
        {"a negative cell", [](json& d) { d["structures"][0]["links_2d"]["culverts"][1][0]["downstream"][0][0] = -1; },
         L + ".culverts[1][0].downstream[0][0]", "cell -1 is not a cell of 2D flow area \"East\" (0 to 2)"},
        {"overlapping stretches",
         [](json& d) { d["structures"][0]["links_2d"]["culverts"][0][0]["upstream"][1][1] = 4; },
         L + ".culverts[0][0].upstream[1][1]", "the stretch overlaps the one before it (which ends at 4.500000)"},
        {"a stretch running backwards",
         [](json& d) { d["structures"][0]["links_2d"]["gates"][0][0]["upstream"][0][2] = 0; },
         L + ".gates[0][0].upstream[0][2]", "the station end must be greater than the station start"},
        {"more culvert groups than the structure has",
         [](json& d) { d["structures"][0]["links_2d"]["culverts"].push_back(json::array()); },
         L + ".culverts", "lists 3 groups; the structure has 2 culvert groups"},
        {"more openings than the gate group has",
         [](json& d) { d["structures"][0]["links_2d"]["gates"][0].push_back(json::object()); },
         L + ".gates[0]", "lists 3 elements; the group has 2"},
        {"an outlet the structure does not have",
         [](json& d) { d["structures"][1].erase("rating_curve"); },
         "structures[1].links_2d.rating_curve", "the structure has no outlet rating curve"},
        {"a flow-series outlet without a flow series", [](json& d) { d["structures"][1].erase("flow_series"); },
         "structures[1].links_2d.flow_series", "the structure has no flow series"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json desc = plan();
        c.edit(desc);
        try {
            (void)pb::parse_description(desc);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace wep
