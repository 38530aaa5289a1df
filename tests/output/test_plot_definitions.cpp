// Plot definitions: the records of the hydrograph-location, interior-boundary,
// storage-area and groundwater blocks of a small model, the groundwater names and the
// connection-state table.
// Truth: the record layouts (A2, I10, F10.2, F10.4, L4, A80) written out by hand here with
// snprintf, and the pathname numbers and counts worked out from the block rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "model_services/file_set.h"
#include "output/connection_report.h"
#include "output/plot_definitions.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

// Interior boundary 1 (the dam) has gate operations.
bool gates_at_dam_1(int32_t k) { return k == 1; }

std::string i10(long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%10ld", v);
    return b;
}
std::string l4(bool v) { return v ? "   T" : "   F"; }
std::string a80(const std::string& s) { return std::string(80 - s.size(), ' ') + s; }

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
}

// Expected records of one block of the interior-boundary file.
struct IbBlock {
    std::string tag;
    int block, object, parts;
    bool breach, ts, lat_stage;
    std::string t1, t2, ts_name;
    int first;  // first pathname number
    std::vector<std::pair<std::string, std::string>> paths;  // (C part, units)
    std::string b_part;  // B of the pathnames (title line 2 when empty)
};

const std::string sid = "Plan A";

void add(std::vector<std::string>& out, const IbBlock& b) {
    out.push_back(b.tag + i10(b.block) + i10(b.object) + i10(b.parts) + l4(b.breach) + l4(b.ts) + l4(false) +
                  l4(b.lat_stage));
    out.push_back("T1 " + a80(b.t1));
    out.push_back("T2 " + a80(b.t2));
    out.push_back("T3 " + a80(sid));
    if (b.ts) out.push_back("TS " + b.ts_name);
    out.push_back("AJ");
    out.push_back("NP" + i10(static_cast<long>(b.paths.size())));
    std::string ix = "IX";
    for (std::size_t k = 0; k < b.paths.size(); ++k) ix += i10(b.first + static_cast<long>(k));
    out.push_back(ix);
    const std::string bp = b.b_part.empty() ? b.t2 : b.b_part;
    for (const auto& [c, u] : b.paths) {
        out.push_back("PA /" + b.t1 + "/" + bp + "/" + c + "///" + sid + "/");
        out.push_back("PU " + u);
        out.push_back("PT INST-VAL");
    }
}

struct PlotDefinitions : ::testing::Test {
    test::TempDir dir;

    PlotDefinitions() {
        file_set::names.prj = dir.file("plan.");
        file_set::names.nnc = "01";
        mod_data::is_no_1d_xsec = false;
        mod_data::is_metric = false;
        // nodes: four cross sections of one reach, a lateral structure, a storage area
        mod_data::node_a.allocate(6);
        const char* rs[4] = {"300", "200", "100", "50"};
        for (int k = 1; k <= 4; ++k) {
            node& n = mod_data::node_a(k);
            n.node_type = 1;
            n.river_name = fit("River", 16);
            n.reach_name = fit("Reach", 16);
            n.rs_text = fit(rs[k - 1], 8);
        }
        mod_data::node_a(5).node_type = 6;
        mod_data::node_a(6).node_type = 8;
        mod_data::node_a(6).node_name = fit("Pond", 16);
        mod_data::reach.allocate(1);
        mod_data::reach(1).node_first = 1;
        mod_data::reach(1).node_last = 5;
        mod_data::job_c_sav.num_reach = 1;
        mod_cbnd::rname.allocate(1);
        mod_cbnd::rname(1) = fit("River Reach", 511);
        mod_tepo::node2ics.allocate(6);
        mod_tepo::ics2node.allocate(4);
        for (int k = 1; k <= 4; ++k) {
            mod_tepo::node2ics(k) = k;
            mod_tepo::ics2node(k) = k;
        }
        hy_tepo::alloc_hy(2);
        hy_tepo::num_hy = 2;
        hy_tepo::hy_tepo_a(1) = 1;
        hy_tepo::hy_tepo_a(2) = 3;
        mod_ccomp::hyname.allocate(4);
        const char* hy[4] = {"River Reach 300", "River Reach 200", "River Reach 100", "River Reach 50"};
        for (int k = 1; k <= 4; ++k) mod_ccomp::hyname(k) = fit(hy[k - 1], 42);
        // storage areas: a long name and a short one
        mod_storage::nsa = 2;
        mod_storage::saname.allocate(2);
        mod_storage::saname(1) = fit("Long Storage Name", 32);
        mod_storage::saname(2) = fit("Pond", 32);
        mod_storage::idsaentered.allocate(2);
        mod_storage::idsaentered(1) = 7;
        mod_storage::idsaentered(2) = 8;
        mod_data::store_a.allocate(2);
        mod_data::store_a(1).name = fit("Long Storage Name", 16);
        mod_data::store_a(2).name = fit("Pond", 16);
        // structures: an inline structure with two gate groups, an outlet time series and a
        // breach; a lateral structure into a storage area; a pump station of two groups
        mod_data::i_weir_i_a.allocate(1);
        i_weir_i& iw = mod_data::i_weir_i_a(1);
        iw.num_gate = 2;
        iw.is_q_ts = true;
        iw.q_ts_pt = 1;
        iw.is_breach = true;
        iw.breach.breach_pt = 1;
        mod_un_data::hydro_other_a.allocate(1);
        mod_un_data::levee_breach_con_a.allocate(1);
        mod_data::l_weir_i_a.allocate(1);
        mod_data::l_weir_i_a(1).is_sa = true;
        mod_data::l_weir_i_a(1).is_lat_stage = true;
        mod_data::pump_i_a.allocate(1);
        pump_i& ps = mod_data::pump_i_a(1);
        ps.name = fit("PS1", 16);
        ps.num_grp = 2;
        ps.grp(1).name = fit("G1", 16);
        ps.grp(2).name = fit("G2", 16);
        // interior boundaries
        mod_ibc::nibc = 5;
        varo_ibc::ibc_con.allocate(5);
        auto con = [](int k, int kind, int node_type, int struct_pt, int parts, const char* title, int up, int dn) {
            ibc_con_rec& c = varo_ibc::ibc_con(k);
            c.ibc_kind = kind;
            c.node_type = node_type;
            c.struct_pt = struct_pt;
            c.plot_code = parts;
            c.title = fit(title, 64);
            c.elem_up = up;
            c.elem_dn = dn;
        };
        con(1, 2, 5, 1, 5, "Dam 1", 2, 0);      // weir, total gate flow, two gate groups
        con(2, 3, 6, 1, 1, "Levee L", 1, -1);   // lateral structure into storage area 1
        con(3, 7, 12, 1, 1, "", -2, 4);         // pump station
        con(4, 22, 9, 0, 0, "", -2, 0);         // dropshaft overflow from storage area 2
        con(5, 10, 5, 0, 0, "Equal", 1, 2);     // a kind without plot definitions
        // groundwater: a reach connection over two sections, a storage-area connection
        mod_qvx_best::mod_gw_qvx_alloc(2, 6);
        mod_qvx_best::gw_qvx_a(1).node = 1;
        mod_qvx_best::gw_qvx_a(1).num_xs = 2;
        mod_qvx_best::gw_qvx_a(2).node = 6;
        mod_qvx_best::gw_qvx_a(2).is_store = true;
    }
};

// The 48-character name kept in a groundwater record's reserved words.
std::string gw_name(const gw_qvx& r) {
    std::string s;
    for (int k = 1; k <= 12; ++k)
        for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((static_cast<uint32_t>(r.reserved2(k)) >> (8 * b)) & 0xff));
    return s;
}

TEST_F(PlotDefinitions, BlocksOfEveryKindRecordByRecord) {
    mod_data::is_skip_qvx_writer = false;  // "WRITE_QVX"
    hplotd(sid, gates_at_dam_1);
    const plot_definition_files f = plot_definition_file_names();
    EXPECT_EQ(f.hy, dir.file("plan.pdhy01"));
    EXPECT_EQ(f.ib, dir.file("plan.pdib01"));

    // hydrograph locations: pathname 1 upper case throughout, pathname 2 keeps the
    // identifier's case
    std::vector<std::string> hy;
    const struct {
        int loc, ics;
        const char* rs;
    } locs[2] = {{1, 1, "300"}, {2, 3, "100"}};
    int n = 0;
    for (const auto& l : locs) {
        const std::string prefix = "/River Reach/" + std::string(l.rs);
        hy.push_back("HY" + i10(l.loc) + i10(l.ics));
        hy.push_back("T1 River Reach");
        hy.push_back("T2 " + prefix);
        hy.push_back("T3 " + sid);
        hy.push_back("AJ      0.00    1.0000");
        hy.push_back("NP" + i10(2));
        hy.push_back("IX" + i10(n + 1) + i10(n + 2));
        hy.push_back("PA " + upper(prefix + "/STAGE///" + sid + "/"));
        hy.push_back("PU FEET");
        hy.push_back("PT INST-VAL");
        hy.push_back("PA " + upper(prefix) + "/FLOW///" + sid + "/");
        hy.push_back("PU CFS");
        hy.push_back("PT INST-VAL");
        hy.push_back("NO" + i10(0));
        n += 2;
    }
    EXPECT_EQ(lines_of(f.hy), hy);

    // interior boundaries, storage areas, groundwater
    const std::string t_dam = "River Reach 200 TO River Reach 100";   // points 2 and the one after it
    const std::string t_lat = "River Reach 300 TO SA# 7";             // a long storage-area name: its number
    const std::string t_pump = "Pond TO River Reach 50";
    std::vector<std::string> ib;
    add(ib, {"SP", 1, 1, 6, true, true, false, "Dam 1", t_dam, "OUTLET TS", 1,
             {{"FLOW-TOTAL", "CFS"}, {"STAGE-HW", "FEET"}, {"STAGE-TW", "FEET"}}, ""});
    add(ib, {"SP", 2, 1, 0, false, false, false, "Dam 1", t_dam, "", 4, {{"FLOW-WEIR", "CFS"}}, ""});
    add(ib, {"SP", 3, 1, 0, false, false, false, "Dam 1", t_dam, "", 5, {{"FLOW-GATE", "CFS"}}, ""});
    add(ib, {"SP", 4, 1, 0, false, false, false, "Dam 1", t_dam, "", 6, {{"FLOW-GATE", "CFS"}, {"GATE OPENING", "FEET"}}, ""});
    add(ib, {"SP", 5, 1, 0, false, false, false, "Dam 1", t_dam, "", 8, {{"FLOW-GATE", "CFS"}, {"GATE OPENING", "FEET"}}, ""});
    add(ib, {"SP", 6, 1, 0, false, false, false, "Dam 1", t_dam, "", 10, {{"FLOW-TIME SERIES", "CFS"}},
             t_dam + " OUTLET TS"});
    // a breach without piping: five pathnames, six pathname numbers
    add(ib, {"SP", 7, 1, 0, false, false, false, "Dam 1", t_dam, "", 11,
             {{"BREACH BOTTOM-WIDTH", "FEET"}, {"BREACH BOTTOM-ELEVATION", "FEET"}, {"BREACH LEFT SIDE SLOPE", ""},
              {"BREACH RIGHT SIDE SLOPE", ""}, {"BREACH FLOW", "CFS"}}, ""});
    // a lateral structure into a storage area: "STAGE-HW", then "STAGE-HW-DS"
    add(ib, {"CO", 8, 2, 1, false, false, false, "Levee L", t_lat, "", 17,
             {{"FLOW-TOTAL", "CFS"}, {"STAGE-HW", "FEET"}, {"STAGE-HW-DS", "FEET"}, {"FLOW-HW-US", "CFS"},
              {"FLOW-HW-DS", "CFS"}, {"STAGE-TW", "FEET"}}, ""});
    add(ib, {"PD", 9, 3, 1, false, false, false, "PUMP STATION", t_pump, "", 23,
             {{"FLOW-TOTAL", "CFS"}, {"STAGE-HW", "FEET"}, {"STAGE-TW", "FEET"}}, ""});
    add(ib, {"PD", 10, 3, 0, false, false, false, "PUMP STATION", t_pump, "", 26, {{"FLOW-PUMP", "CFS"}, {"PUMPS ON", ""}},
             "PS1 G1"});
    add(ib, {"PD", 11, 3, 0, false, false, false, "PUMP STATION", t_pump, "", 28, {{"FLOW-PUMP", "CFS"}, {"PUMPS ON", ""}},
             "PS1 G2"});
    add(ib, {"OV", 12, 4, 0, false, false, false, "DROPSHAFT OVERFLOW", "Pond", "", 30, {{"FLOW-TOTAL", "CFS"}}, ""});
    add(ib, {"ST", 13, 1, 0, false, false, false, "STORAGE AREA", "Long Storage Nam", "", 31,
             {{"NET INFLOW", "CFS"}, {"STAGE", "FEET"}}, ""});
    add(ib, {"ST", 14, 2, 0, false, false, false, "STORAGE AREA", "Pond", "", 33, {{"NET INFLOW", "CFS"}, {"STAGE", "FEET"}},
             ""});
    add(ib, {"GW", 15, 1, 0, false, false, false, "River Reach", "300", "", 35,
             {{"FLOW-GROUNDWATER INFLOW", "CFS"}, {"STAGE-GROUNDWATER", "FEET"}}, ""});
    add(ib, {"GW", 16, 2, 0, false, false, false, "STORAGE AREA", "Pond", "", 37,
             {{"FLOW-GROUNDWATER INFLOW", "CFS"}, {"STAGE-GROUNDWATER", "FEET"}}, ""});
    const std::vector<std::string> got = lines_of(f.ib);
    ASSERT_EQ(got.size(), ib.size());
    for (std::size_t k = 0; k < ib.size(); ++k) EXPECT_EQ(got[k], ib[k]) << "record " << k + 1;

    // 3 pathnames for each of the boundaries 1-3, 1 for the overflow, 2 for the gate
    // operations of boundary 1; one state record per interior boundary
    EXPECT_EQ(connection_update::msc, 5);
    EXPECT_EQ(connection_update::mocon, 12);
    EXPECT_EQ(connection_update::ocon.size(), 12u);
    EXPECT_EQ(gw_name(mod_qvx_best::gw_qvx_a(1)), fit("River", 16) + fit("Reach", 16) + fit("300", 8) + fit("100", 8));
    EXPECT_EQ(gw_name(mod_qvx_best::gw_qvx_a(2)), fit("Pond", 48));
}

// The C parts of the pathnames of every block of a record file, block by block (a block
// starts at a record whose tag is not one of the inner tags).
std::vector<std::vector<std::string>> c_parts_by_block(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& l : lines) {
        const std::string tag = l.substr(0, 2);
        if (tag == "PA") {
            // "/A/B/C///F/": the third part
            std::size_t p = 3;
            for (int k = 0; k < 2; ++k) p = l.find('/', p + 1);
            const std::size_t q = l.find('/', p + 1);
            if (!out.empty()) out.back().push_back(l.substr(p + 1, q - p - 1));
        } else if (tag != "T1" && tag != "T2" && tag != "T3" && tag != "TS" && tag != "AJ" && tag != "NP" &&
                   tag != "IX" && tag != "PU" && tag != "PT") {
            out.emplace_back();
        }
    }
    return out;
}

TEST_F(PlotDefinitions, PartRulesForCulvertsRatingCurveTimeSeriesAndPipingBreach) {
    // Boundary 1 becomes a structure of one culvert group, an outlet rating curve and an
    // outlet time series (parts: weir, culvert, rating curve, time series) whose breach
    // starts as a pipe: six breach pathnames.
    mod_data::is_skip_qvx_writer = false;
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.num_gate = 0;
    iw.num_clv = 1;
    iw.is_rc = true;
    mod_un_data::levee_breach_con_a(1).is_piping = true;
    varo_ibc::ibc_con(1).plot_code = 4;
    mod_ibc::nibc = 1;
    hplotd(sid, gates_at_dam_1);
    const auto blocks = c_parts_by_block(lines_of(plot_definition_file_names().ib));
    using V = std::vector<std::string>;
    ASSERT_GE(blocks.size(), 6u);
    EXPECT_EQ(blocks[0], (V{"FLOW-TOTAL", "STAGE-HW", "STAGE-TW"}));
    EXPECT_EQ(blocks[1], V{"FLOW-WEIR"});
    EXPECT_EQ(blocks[2], V{"FLOW-CULVERT"});
    EXPECT_EQ(blocks[3], V{"FLOW-RATING CURVE"});
    EXPECT_EQ(blocks[4], V{"FLOW-TIME SERIES"});
    EXPECT_EQ(blocks[5], (V{"BREACH BOTTOM-WIDTH", "BREACH BOTTOM-ELEVATION", "BREACH LEFT SIDE SLOPE",
                            "BREACH RIGHT SIDE SLOPE", "BREACH FLOW", "BREACH TOP-ELEVATION"}));
    const std::vector<std::string> lines = lines_of(plot_definition_file_names().ib);
    EXPECT_EQ(lines.front(), "SP" + i10(1) + i10(1) + i10(5) + l4(true) + l4(true) + l4(false) + l4(false));
}

TEST_F(PlotDefinitions, LateralStructureOffStorageAreasUsesUpstreamStage) {
    mod_data::is_skip_qvx_writer = false;
    mod_data::l_weir_i_a(1).is_sa = false;
    hplotd(sid, gates_at_dam_1);
    const auto blocks = c_parts_by_block(lines_of(plot_definition_file_names().ib));
    ASSERT_GE(blocks.size(), 8u);
    EXPECT_EQ(blocks[7], (std::vector<std::string>{"FLOW-TOTAL", "STAGE-HW-US", "STAGE-HW-DS", "FLOW-HW-US",
                                                   "FLOW-HW-DS", "STAGE-TW"}));
}

TEST_F(PlotDefinitions, WithoutWriteQvxNoFilesButNamesAndTableSizes) {
    mod_data::is_skip_qvx_writer = true;  // the default before the custom flags
    hplotd(sid, gates_at_dam_1);
    const plot_definition_files f = plot_definition_file_names();
    EXPECT_FALSE(std::filesystem::exists(f.hy));
    EXPECT_FALSE(std::filesystem::exists(f.ib));
    EXPECT_EQ(connection_update::msc, 5);
    EXPECT_EQ(connection_update::mocon, 12);
    EXPECT_EQ(gw_name(mod_qvx_best::gw_qvx_a(2)), fit("Pond", 48));
}

TEST_F(PlotDefinitions, PlanWithoutCrossSectionsDoesNothing) {
    mod_data::is_skip_qvx_writer = false;
    mod_data::is_no_1d_xsec = true;
    dim_con_update(1, 3);
    hplotd(sid, gates_at_dam_1);
    EXPECT_FALSE(std::filesystem::exists(plot_definition_file_names().ib));
    EXPECT_EQ(connection_update::msc, 1);  // not sized here
    EXPECT_EQ(connection_update::mocon, 3);
}

TEST_F(PlotDefinitions, TitleLineTwoFromComponentNamesWithBlanksCollapsed) {
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    auto put = [&](int k, const std::string& s) {
        const std::string t = fit(s, 64);
        std::copy(t.begin(), t.end(), c.image.begin() + static_cast<long>(ibc_con_rec::off_part_title + 64 * (k - 1)));
    };
    put(1, "Dam   1  structure");
    put(3, "Gate  group A");
    EXPECT_EQ(plot_definition_title2(1, 1), "Dam 1 structure");
    EXPECT_EQ(plot_definition_title2(1, 3), "Gate group A");
    EXPECT_EQ(plot_definition_title2(1, 2), "");
    // without component names: the two connected objects; a short storage-area name as is
    varo_ibc::ibc_con(2).elem_dn = -2;
    EXPECT_EQ(plot_definition_title2(2, 1), "River Reach 300 TO Pond");
}

}  // namespace
}  // namespace wep
