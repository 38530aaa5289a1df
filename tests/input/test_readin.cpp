// Reading a whole geometry/plan run file with the opening records of the
// unsteady-flow file. Truth: the hand-assembled golden files of the smallest plan
// (tests/fixtures/golden, written from the record layouts independently of these
// readers) and the plan description they were made from; failure texts come from
// the message tables of the readers' layouts.
#include <bit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "geometry_read_fixture.h"
#include "core/text.h"
#include "input/read_plan_header.h"
#include "input/read_siz.h"
#include "input/readin.h"
#include "input/rtable.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

// File lines of a golden file: the text between the bars of every |...| line.
std::vector<std::string> golden_lines(const std::string& name) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/" + name);
    std::vector<std::string> out;
    std::string s;
    while (std::getline(in, s))
        if (!s.empty() && s[0] == '|') out.push_back(s.substr(1, s.size() - 2));
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

class ReadGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_geometry_read(job);
        geo = golden_lines("small.x01.golden");
        un = golden_lines("small.b01.golden");
    }
    void TearDown() override { units::close_all(); }

    // Writes both files, opens them, reads sizes, allocates the tables and reads the geometry.
    void read() {
        { std::ofstream(dir.file("p.x01")) << join(geo); }
        { std::ofstream(dir.file("p.b01")) << join(un); }
        units::open(51, dir.file("p.x01"), UnitForm::text, OpenStatus::old);
        units::open(39, dir.file("p.b01"), UnitForm::text, OpenStatus::old);
        bool is_log = false;
        read_siz(job, is_log);
        mod_data::md_init();
        mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
        mod_profile::md_prof_init();
        readin(job, mod_data::reach, mod_data::junction, mod_data::total);
    }
    // Index of the first geometry line equal to `text` at or after `from`.
    std::size_t find(const std::string& text, std::size_t from = 0) const {
        for (std::size_t k = from; k < geo.size(); ++k)
            if (geo[k] == text) return k;
        ADD_FAILURE() << "no line " << text;
        return 0;
    }
    test::TempDir dir;
    job_c job;
    std::vector<std::string> geo, un;
};

// The smallest plan read end to end: nodes, sections, roughness, banks, reach table,
// results-record numbers and header values against the golden file's comments.
TEST_F(ReadGeometry, SmallestPlanEndToEnd) {
    read();
    using namespace mod_data;
    EXPECT_EQ(job.num_node, 3);
    EXPECT_EQ(job.num_reach, 1);
    EXPECT_EQ(job.num_prof, 1);
    EXPECT_EQ(total.num_xs, 3);
    EXPECT_EQ(total.num_xs_node, 3);
    const char* rs[] = {"2000    ", "1000    ", "0       "};
    const float invert[] = {2.0f, 1.0f, 0.0f};
    for (int n = 1; n <= 3; ++n) {
        const node& nd = node_a(n);
        EXPECT_EQ(nd.node_type, 1);
        EXPECT_EQ(nd.rs_text, rs[n - 1]);
        EXPECT_EQ(rtrim(nd.reach_name), "Main");
        EXPECT_EQ(rtrim(nd.river_name), "Creek");
        EXPECT_EQ(nd.reach_pt, 1);
        EXPECT_EQ(nd.nxs, n);
        EXPECT_EQ(nd.type_pt, n);
        EXPECT_EQ(nd.len_ch, n < 3 ? 1000.0f : 0.0f);
        // 12 results records per cross section without flow distribution
        EXPECT_EQ(nd.op_pos, 1 + 12 * (n - 1));
        // rectangle 20 ft wide, 10 ft high: (0, inv+10), (0, inv), (20, inv), (20, inv+10)
        EXPECT_EQ(num_se_a(n), 1);
        const int s = se_pt_a(1, 1, n);
        ASSERT_EQ(se_pt_a(2, 1, n), 4);
        const float sta[] = {0, 0, 20, 20};
        const float el[] = {invert[n - 1] + 10, invert[n - 1], invert[n - 1], invert[n - 1] + 10};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(se_sta_a(s + k), sta[k]);
            EXPECT_EQ(se_el_a(s + k), el[k]);
        }
        EXPECT_EQ(mann_pt_a(2, n), 1);  // one n region: the banks lie on the end stations
        EXPECT_ABS(mann_val_a(mann_pt_a(1, n)), 0.035, 1e-7);
        EXPECT_EQ(chst_l_a(n), 0.0f);
        EXPECT_EQ(chst_r_a(n), 20.0f);
        EXPECT_EQ(levee_a(1, n).el_l, undefined);  // no levee: crest undefined
        EXPECT_FALSE(ineff_a(n).is_on);
        EXPECT_EQ(ineff_a(n).el(1), undefined);
    }
    EXPECT_EQ(total.next_se, 13);
    EXPECT_EQ(total.next_mann, 4);
    EXPECT_EQ(mod_data::reach(1).node_first, 1);
    EXPECT_EQ(mod_data::reach(1).node_last, 3);
    EXPECT_EQ(rtrim(mod_data::reach(1).reach_name), "Main");
    EXPECT_TRUE(mod_data::reach(1).is_ext_us);
    EXPECT_EQ(mod_data::reach(1).bc_us.bc_type_a(1), 2);
    EXPECT_EQ(mod_data::reach(1).bc_ds.bc_type_a(1), 3);
    EXPECT_ABS(mod_data::reach(1).bc_ds.bc_val2_a(1), 0.001, 1e-9);
    EXPECT_EQ(q_num_a(1), 1);
    EXPECT_EQ(q_a(1, 1), 100.0f);
    EXPECT_EQ(q_node_a(1, 1), 1);
    EXPECT_EQ(rtrim(mod_profile::prof_name_a(1)), "PF 1");
    EXPECT_EQ(coef_node_a(3), 3);
    EXPECT_ABS(coef_a(2, 2), 0.3, 1e-7);
    EXPECT_ABS(mod_un_data::coef_un_ics_a(3, 1), 0.1, 1e-7);
    EXPECT_EQ(job.log_level_in, 0);
    EXPECT_ABS(mod_data::sstep_i_sav.w5, 0.1, 1e-7);                    // 0.3 / 3
    EXPECT_EQ(std::bit_cast<float>(mod_data::ksumtype_sav[1]), 0.01f);  // 0 becomes 0.01
    EXPECT_FALSE(units::is_open(51));
}

// A "Section" line between node lines is skipped; two nodes with equal node values:
// the second one's first value is raised by the single-precision 0.1.
TEST_F(ReadGeometry, SectionLineSkippedAndEqualNodeValuesSeparated) {
    const std::size_t n2 = find("       1Main            1000       1000.   1000.   1000.");
    geo.insert(geo.begin() + static_cast<long>(n2), "Section two follows");
    read();
    EXPECT_EQ(mod_data::node_a(2).rs_text, "1000    ");
    EXPECT_EQ(mod_data::node_a(1).rs, 0.0);
    EXPECT_EQ(mod_data::node_a(2).rs, static_cast<double>(0.1f));
    EXPECT_EQ(mod_data::node_a(3).rs, 0.0);  // compared with the raised second: not equal
}

// Every optional record of a cross section, swapped into node 1 of the smallest plan.
// Truth: the commented fixture rich_section.x01 and the placement rules of each record.
TEST_F(ReadGeometry, EveryOptionalSectionRecord) {
    std::vector<std::string> rich;
    {
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/geometry/rich_section.x01");
        std::string l;
        while (std::getline(in, l))
            if (!l.empty() && l[0] == '|') rich.push_back(l.substr(1, l.size() - 2));
    }
    const std::size_t n1 = find("       1Main            2000       1000.   1000.   1000.");
    const std::size_t n2 = find("       1Main            1000       1000.   1000.   1000.");
    geo.erase(geo.begin() + static_cast<long>(n1) + 1, geo.begin() + static_cast<long>(n2));
    geo.insert(geo.begin() + static_cast<long>(n1) + 1, rich.begin(), rich.end());
    // sizes: flow-distribution locations 1 and stations 2; inline rating curves 1,
    // elevation-varying n tables 1; pier-debris sets 1
    geo[find("       3       3       0       0       0       0       0       0       0")] =
        "       3       3       0       0       0       0       0       1       2";
    geo[find("       0       0       0       F       F       0       0       0       0       0       0       0")] =
        "       0       0       0       F       F       0       1       0       0       1       0       0";
    geo[find("       0       0       F       F       0       0       0       F       0       0       F")] =
        "       0       1       F       F       0       0       0       F       0       0       F";
    read();
    using namespace mod_data;
    EXPECT_EQ(mann_pt_a(4, 1), 1);  // elevation-varying table 1
    const ::wep::mann_v& mv = mann_v_a(1);
    EXPECT_EQ(mv.num_sta, 3);
    EXPECT_EQ(mv.num_el, 2);
    EXPECT_EQ(mv.el(2), 8.0f);
    EXPECT_EQ(mv.n_el(3, 2), 0.055f);
    EXPECT_EQ(mann_sta_a(mann_pt_a(1, 1) + 1), 5.0f);
    const ::wep::levee& lv = levee_a(1, 1);
    EXPECT_EQ(lv.el_l, 11.0f);
    EXPECT_EQ(lv.sta_r, 19.0f);      // an absent levee keeps its station
    EXPECT_EQ(lv.el_r, undefined);   // ... and has no crest
    EXPECT_EQ(chst_r_a(1), 18.0f);
    EXPECT_EQ(encrbl_a(1).num_bl, 1);
    EXPECT_EQ(encrbl_a(1).bl_el(1), 5.0f);
    EXPECT_EQ(clip_b_a(1).num, 1);
    EXPECT_EQ(clip_b_a(1).sta_beg(1), 18.0f);
    EXPECT_EQ(in_rc_pt_a(1), 1);
    EXPECT_EQ(in_rc_a(1).num, 3);
    EXPECT_EQ(in_rc_a(1).q(3), 200.0f);
    EXPECT_TRUE(in_rc_a(1).is_on);
    EXPECT_EQ(ineff_a(1).num, 1);
    EXPECT_TRUE(ineff_a(1).is_perm(1));
    EXPECT_EQ(ineff_a(1).el(2), undefined);
    EXPECT_EQ(q_dist_pt_a(1, 1), 1);  // section 1
    EXPECT_EQ(q_dist_pt_a(5, 1), 1);  // by stations
    EXPECT_EQ(q_dist_pt_a(3, 1), 2);
    EXPECT_EQ(q_dist_sta_a(q_dist_pt_a(2, 1) + 1), 15.0f);
    const ::wep::ice_i& ice = ice_i_a(1);
    EXPECT_EQ(ice.thick(1), 0.5f);
    EXPECT_TRUE(ice.is_thick(1));
    EXPECT_FALSE(ice.is_thick(2));  // 0: no ice
    EXPECT_FALSE(ice.is_thick(3));  // negative: no ice
    EXPECT_TRUE(ice.is_ice);
    EXPECT_EQ(ice.sg, 0.92f);
    EXPECT_EQ(p_debris_pt_a(1).index, 1);
    EXPECT_TRUE(p_debris_pt_a(1).is_on);
    EXPECT_EQ(p_debris_a(1).num, 2);
    EXPECT_EQ(p_debris_a(1).el_beg(2), 4.0f);
    EXPECT_TRUE(pilot_a(1).is_pilot);
    EXPECT_EQ(pilot_a(1).el, 1.5f);  // first value read
    EXPECT_EQ(pilot_a(1).n_pilot, 0.03f);
    // 33 results records for a section with flow distribution
    EXPECT_EQ(node_a(2).op_pos, 34);
}

// Files that are not there: the geometry file's unit not open, the table file missing.
TEST_F(ReadGeometry, MissingFilesStop) {
    {
        test::CaptureOutput out;
        EXPECT_THROW(readin(job, mod_data::reach, mod_data::junction, mod_data::total), RunStop);
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << out.text();
    }
    units::open(22, dir.file("gone.c01"), UnitForm::stream, OpenStatus::replace);
    std::filesystem::remove(dir.file("gone.c01"));
    cio.unit_table() = 22;
    test::CaptureOutput out;
    EXPECT_THROW(rtable(), RunStop);
    EXPECT_NE(out.text().find("gone.c01"), std::string::npos) << out.text();
}

// One malformed variant per message: the line replaced, the message expected
// among the host lines, and the red failure ending.
struct BadCase {
    const char* what;
    const char* line;         // golden line to replace (first match after node 1)
    const char* replacement;
    std::vector<const char*> expect;  // texts that must appear in the host output
};

class ReadGeometryBad : public ReadGeometry, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ReadGeometryBad, StopsWithItsMessage) {
    const BadCase& bc = GetParam();
    const std::size_t k = find(bc.line, find("       1Main            2000       1000.   1000.   1000.") - 1);
    if (std::string(bc.replacement) == "<cut>")
        geo.resize(k);
    else
        geo[k] = bc.replacement;
    test::CaptureOutput out;
    EXPECT_THROW(read(), RunStop) << bc.what;
    for (const char* e : bc.expect) EXPECT_NE(out.text().find(e), std::string::npos) << bc.what << ": " << e
                                                                                     << "\n" << out.text();
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << bc.what;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ReadGeometryBad,
    ::testing::Values(
        BadCase{"node type not a number", "       1Main            1000       1000.   1000.   1000.",
                "       XMain            1000       1000.   1000.   1000.",
                {" An error occurred while reading a node, the last node read was",
                 " at river station 2000     in reach Main"}},
        BadCase{"too many points", "       4", "     751", {" The GUI sent a cross section with    1 too many points"}},
        BadCase{"points out of order", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      5.      1.      4.      2.     20.      2.     20.     12.",
                {"The GUI sent the station/elevation points out of order.", "      5.00       4.00"}},
        BadCase{"same point twice", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      3.      7.      3.      7.     20.      2.     20.     12.",
                {"The GUI sent the same station/elevation point twice.", "      3.00      7.00"}},
        BadCase{"vertical wall", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      0.      5.      0.     10.      0.      5.     20.     12.",
                {"The GUI sent a vertical wall that has no width.",
                 "      0.00      5.00      0.00     10.00      0.00      5.00"}},
        BadCase{"point not a number", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      0.     1x2      0.      2.     20.      2.     20.     12.",
                {" An error occurred while reading station/elevation data"}},
        // coordinates and roughness the single-precision hydraulics cannot compute with
        BadCase{"ground station 1e30", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      0.     12.      0.      2.     20.      2.    1e30     12.",
                {" An error occurred while reading station/elevation data", "station 1e+30 is not within -1e+08 to 1e+08"}},
        BadCase{"ground elevation 1e30", "      0.     12.      0.      2.     20.      2.     20.     12.",
                "      0.     12.      0.    1e30     20.      2.     20.     12.",
                {"ground elevation 1e+30 is not within -1e+06 to 1e+06"}},
        BadCase{"Manning's n 1e30", "      0.   0.035", "      0.    1e30",
                {" An error occurred while reading the Mannings N information at a cross section",
                 "Manning's n value 1e+30 is not within -1000 to 1000"}},
        // a section's message block names the section and asks for a review
        BadCase{"roughness value not a number", "      0.   0.035", "      0.   0.0x5",
                {" An error occurred while reading the Mannings N information at a cross section",
                 " at river station 2000     in reach Main",
                 " Review your data at this location for completeness and consistency"}},
        BadCase{"negative Manning's n", "      0.   0.035", "      0.  -0.035",
                {" An error occurred while reading the Mannings N information at a cross section",
                 " at river station 2000     in reach Main",
                 " Review your data at this location for completeness and consistency", "is negative"}},
        BadCase{"21 roughness stations", "       1       F       F       0", "      21       F       F       0",
                {"The GUI sent more than 20 Mannings N stations and values"}},
        BadCase{"roughness header", "       1       F       F       0", "       1       X       F       0",
                {" An error occurred while reading the Mannings N information at a cross section"}},
        BadCase{"levee line", "      0.      0.      0.      0.       F       F      0.     20.       F       F",
                "      0.      0.      0.      0.       F       F      0.     2x.       F       F",
                {" An error occurred reading the levee, channel stations, and/or flow distribution flag"}},
        BadCase{"too many ineffective areas", "       0       F", "      11       F",
                {" An error occurred while reading the ineffective flow information", "ineffective-area count 11"}},
        BadCase{"table line", "      5.      0.       4", "      5.      0.     4.0",
                {" An error occurred while reading the hydraulic table information at a cross section"}},
        BadCase{"file ends inside a node", "       1Main            0             0.      0.      0.", "<cut>",
                {" Error: unexpected end of file while reading"}}));

// Plan-header stops: the section's one-line message, then the failure ending.
TEST_F(ReadGeometry, PlanHeaderMessages) {
    struct Case {
        std::string from, to, expect;
    };
    const std::vector<Case> cases = {
        {"       1       3       0       F       T       F       0       3       0       T       F       F       0",
         "       1       3       0       F       T       F       0       3       0       T       F       F       Y",
         " An error occurred while reading FORMAT 30 in READ_BEG"},
        {"      0.      0.       F    0.01      20     0.3       F      0.      0.       F       F",
         "      0.      0.       F    0.01     2.0     0.3       F      0.      0.       F       F",
         " An error occurred while reading FORMAT 40 in READ_BEG"},
        {"     0.1     0.3       1     0.1     0.3       2     0.1     0.3       3",
         "     0.1     0.3       1     0.1     0.3       2     0.1     0.3     3.0",
         " An error occurred while reading the expansion and contraction coefficients"},
        {"       1      0.      0.       F       F      1.      0.      0.",
         "       1      0.      0.       Q       F      1.      0.      0.",
         " An error occurred while reading Friction type method or # levee breach"},
        {"       T       T       1       3        Creek                  F       F",
         "       T       T       1       9        Creek                  F       F",
         "An error occurred reading header information for reach    1"},
    };
    for (const Case& c : cases) {
        SetUp();
        geo[find(c.from)] = c.to;
        test::CaptureOutput out;
        EXPECT_THROW(read(), RunStop) << c.expect;
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        TearDown();
    }
}

// The unsteady-file side of the header: a malformed discharge line names the profile.
TEST_F(ReadGeometry, DischargeErrorNamesTheProfile) {
    for (auto& l : un)
        if (l == "    100.       1") l = "    100.     1.0";
    test::CaptureOutput out;
    EXPECT_THROW(read(), RunStop);
    EXPECT_NE(out.text().find(" An error occurred while reading the discharges for profile   1"), std::string::npos)
        << out.text();
}

}  // namespace
}  // namespace wep
