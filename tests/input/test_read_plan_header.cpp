// Plan-header sections read from small files written here field by field from the
// section layouts (8-column fields). Truth: the layouts' placement rules and the
// worked values noted at each check.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "input/read_plan_header.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/run_options.h"
#include "state/ungaged_puls.h"
#include "test_util.h"

namespace wep {
namespace {

class PlanHeader : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_protocol();
        mod_writ::line_a.clear();
        mod_data::size = size_rec{};
        job = job_c{};
    }
    // A text file of the given lines, opened for reading.
    TextFile& file(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream o(dir.file(name));
        for (const auto& l : lines) o << l << "\n";
        o.close();
        files.push_back(std::make_unique<TextFile>(dir.file(name)));
        return *files.back();
    }
    void allocate() {
        mod_data::md_init();
        mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
        mod_profile::md_prof_init();
    }
    test::TempDir dir;
    job_c job;
    std::vector<std::unique_ptr<TextFile>> files;
};

// Run options, steady settings, four coefficient changes over two lines, and a
// Modified Puls table whose water surfaces are made non-decreasing.
TEST_F(PlanHeader, OptionsCoefficientsAndModifiedPuls) {
    auto& z = mod_data::size;
    z.num_reach = 1;
    z.num_coef = 4;
    z.num_node = 5;
    z.num_prof = 1;
    z.num_xs = 5;
    allocate();
    TextFile& g = file("g", {
        "       1       4       0       F       T       F       3       5       7       F       F       T       0",
        "     0.5     -1.       T    0.01      20     0.3       F     1.5     2.5       F       F",
        "COEFFICIENTS",
        "     0.1     0.3       1     0.2     0.4       2     0.1     0.3       4",
        "     0.3     0.5       5",
        "MODIFIED PULS",
        "       1       1       T",
        "       2       4       1",
        "       3       0",
        "      0.     10.     50.     9.5    100.     11.",
        "FRICTION",
        "       3     2.5      3.       F       F     0.5      7.      7.",
    });
    TextFile& u = file("u", {"       T", "       1"});
    job.w77 = 5;
    read_beg_options(job, g, u);
    EXPECT_EQ(job.w77, 0);        // run counter cleared
    EXPECT_TRUE(job.is_mixflow);  // from the unsteady file
    EXPECT_EQ(job.num_prof, 1);
    EXPECT_EQ(job.log_level_in, 0);  // whatever the run options say
    EXPECT_EQ(job.w09, 7);  // field 9 of the run options, stored as read
    // Steady settings land in the plan-wide records (values of the line above).
    EXPECT_EQ(std::bit_cast<float>(mod_data::ksumtype_sav[0]), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(mod_data::ksumtype_sav[1]), 0.01f);  // -1 becomes 0.01
    EXPECT_EQ(std::bit_cast<float>(mod_data::ksumtype_sav[2]), 2.5f);
    EXPECT_EQ(mod_data::ksumtype_sav[3], -1);  // "SUM BY SE" true: all bits set
    EXPECT_EQ(mod_data::sstep_i_sav.w3, 0.01f);
    EXPECT_EQ(mod_data::sstep_i_sav.num_trials, 20);
    EXPECT_EQ(mod_data::sstep_i_sav.w4, 0.3f);
    EXPECT_ABS(mod_data::sstep_i_sav.w5, 0.1, 1e-7);  // 0.3 / 3
    EXPECT_EQ(mod_data::crit_i_sav.w1, 1.5f);
    EXPECT_EQ(mod_data::coef_node_a(4), 5);
    EXPECT_EQ(mod_data::coef_a(2, 2), 0.4f);
    const auto& t = mod_un_data::modpuls_tab_a(1);
    EXPECT_EQ(t.num_pt, 4);
    EXPECT_EQ(t.flow_a(1), 0.0f);
    EXPECT_EQ(t.wsel_a(2), 10.0f);
    EXPECT_EQ(t.wsel_a(3), 10.0f);  // 9.5 raised to the one before
    EXPECT_EQ(t.wsel_a(4), 11.0f);
    EXPECT_EQ(mod_un_data::modpuls_con.range_a(1, 2), 4);
    EXPECT_EQ(mod_data::sftype_sav, 3);
    EXPECT_EQ(mod_data::frac_post_process_stable, 1.0f);  // no profile dates
    // Fractional stability factors are kept; the inline ones follow the lateral ones.
    EXPECT_EQ(mod_data::l_weir_stability_exp, 2.5f);
    EXPECT_EQ(mod_data::l_gate_stability_exp, 3.0f);
    EXPECT_EQ(mod_data::i_weir_stability_exp, 2.5f);
    EXPECT_EQ(mod_data::i_gate_stability_exp, 3.0f);
}

// Values of the run options that name nodes, count sets or pick a method are checked
// where they are read: each corrupted value stops naming the value and its room. A
// Modified Puls water surface that is the undefined marker stops naming table and point.
TEST_F(PlanHeader, OptionValuesChecked) {
    const std::vector<std::string> good = {
        "       1       4       0       F       T       F       3       5       7       F       F       T       0",
        "     0.5     -1.       T    0.01      20     0.3       F     1.5     2.5       F       F",
        "COEFFICIENTS",
        "     0.1     0.3       1     0.2     0.4       2     0.1     0.3       4",
        "     0.3     0.5       5",
        "MODIFIED PULS",
        "       1       1       T",
        "       2       4       1",
        "       3       0",
        "      0.     10.     50.     9.5    100.     11.",
        "FRICTION",
        "       3     2.5      3.       F       F     0.5      7.      7.",
    };
    struct Case {
        std::size_t line;
        std::string to, expect;
    };
    const std::vector<Case> cases = {
        {4, "     0.3     0.5       9", "coefficient-change node 9 outside the room 1 to 5"},
        {3, "     0.1     0.3       0     0.2     0.4       2     0.1     0.3       4",
         "coefficient-change node 0 outside the room 1 to 5"},
        {0, "       1       4       0       F       T       F       3       5       7       F       F       T99999999",
         "roughness calibration set count 99999999 outside the room 0 to"},
        {6, "99999999       1       T", "Modified Puls reach count 99999999 outside the room 0 to"},
        {9, "      0.     10.     50.  3.4e38    100.     11.", "Modified Puls table 1, point 2: water surface"},
        {11, "       7     2.5      3.       F       F     0.5      7.      7.", "friction-slope method 7 outside the room 0 to 4"},
        {1, "     0.5     -1.       T    0.01       0     0.3       F     1.5     2.5       F       F",
         "most standard-step trials 0 outside the room 1 to 1000"},
        {4, " -1.E+10     0.5       5", "line 5: contraction coefficient of entry 4 -1e+10 is not within 0 to 100"},
        {3, "     0.1     0.3       1     0.2  1.E+38       2     0.1     0.3       4",
         "line 4: expansion coefficient of entry 2 1e+38 is not within 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        SetUp();
        auto& z = mod_data::size;
        z.num_reach = 1;
        z.num_coef = 4;
        z.num_node = 5;
        z.num_prof = 1;
        z.num_xs = 5;
        allocate();
        std::vector<std::string> lines = good;
        lines[c.line] = c.to;
        TextFile& g = file("g", lines);
        TextFile& u = file("u", {"       T", "       1"});
        test::CaptureOutput out;
        EXPECT_THROW(read_beg_options(job, g, u), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

// The unsteady loss coefficients of the cross sections (contraction and expansion, minor
// losses) are numbers of velocity heads from 0 to 100: each other value stops naming the
// line, the section's entry and the value; values up to the limit are read as written.
// Truth: section layouts (five pairs, or ten minor losses, a line).
TEST_F(PlanHeader, UnsteadyLossCoefficientsChecked) {
    const std::vector<std::string> good = {
        "       1       0       0       F       T       F       3       6       7       T       T       F       0",
        "     0.5     -1.       T    0.01      20     0.3       F     1.5     2.5       F       F",
        "COEFFICIENTS",
        "",
        "UNSTEADY CONTRACTION/EXPANSION",
        "       6",
        "     0.1     0.3      0.      0.     0.6      1.     0.1     0.3     0.1     0.3",
        "    100.    0.3",
        "MINOR LOSSES",
        "       6",
        "      0.     0.5      2.     0.5     0.5    100.",
        "FRICTION",
        "       3     2.5      3.       F       F     0.5      7.      7.",
    };
    auto read = [&](const std::vector<std::string>& lines) {
        SetUp();
        auto& z = mod_data::size;
        z.num_reach = 1;
        z.num_node = 6;
        z.num_prof = 1;
        z.num_xs = 6;
        allocate();
        TextFile& g = file("g", lines);
        TextFile& u = file("u", {"       T", "       1"});
        read_beg_options(job, g, u);
    };
    read(good);
    ASSERT_EQ(mod_un_data::coef_un_ics_a.ubound(1), 6);
    EXPECT_EQ(mod_un_data::coef_un_ics_a(3, 1), 0.6f);
    EXPECT_EQ(mod_un_data::coef_un_ics_a(3, 2), 1.0f);
    EXPECT_EQ(mod_un_data::coef_un_ics_a(6, 1), 100.0f);
    EXPECT_EQ(mod_un_data::minor_loss_ics_a(6), 100.0f);

    struct Case {
        std::size_t line;
        std::string to, expect;
    };
    const std::vector<Case> cases = {
        {6, " -1.E+10     0.3      0.      0.     0.6      1.     0.1     0.3     0.1     0.3",
         "line 7: contraction coefficient of entry 1 -1e+10 is not within 0 to 100"},
        {7, "  1.E+38    0.3", "line 8: contraction coefficient of entry 6 1e+38 is not within 0 to 100"},
        {6, "     0.1     0.3      0.      0.     0.6   100.1     0.1     0.3     0.1     0.3",
         "line 7: expansion coefficient of entry 3 100.1 is not within 0 to 100"},
        {10, "      0.     0.5      2.    -0.5     0.5    100.",
         "line 11: minor-loss coefficient of entry 4 -0.5 is not within 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        std::vector<std::string> lines = good;
        lines[c.line] = c.to;
        test::CaptureOutput out;
        EXPECT_THROW(read(lines), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(" An error occurred while reading the expansion and contraction coefficients"),
                  std::string::npos)
            << out.text();
    }
}

// Flow-change locations name nodes of the model; a negative discharge count is no count.
TEST_F(PlanHeader, FlowChangeNodesChecked) {
    struct Case {
        std::string count_line, flows, expect;
    };
    const std::vector<Case> cases = {
        {"       2       0PF 1", "    100.       1    200.     999", "flow-change node 999 outside the room 1 to 5"},
        {"       2       0PF 1", "    100.      -3    200.       4", "flow-change node -3 outside the room 1 to 5"},
        {"      -2       0PF 1", "    100.       1    200.       4", "discharge count -2 outside the room 0 to 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        SetUp();
        auto& z = mod_data::size;
        z.num_node = 5;
        z.num_prof = 1;
        z.num_q_change = 2;
        z.num_xs = 5;
        allocate();
        job.num_prof = 1;
        job.num_node = 5;
        TextFile& u = file("u", {"PROFILES", c.count_line, c.flows, "TABLES", "       F       F"});
        test::CaptureOutput out;
        EXPECT_THROW(read_beg_profiles(job, u), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

// Junctions: single upstream line, a two-reach downstream list with angles, lengths
// of two rows; split-flow members counted; a momentum junction with several reaches on
// both sides refused after its momentum line.
TEST_F(PlanHeader, Junctions) {
    auto& z = mod_data::size;
    z.num_reach = 4;
    z.num_junction = 2;
    z.num_node = 4;
    allocate();
    job.num_reach = 4;
    job.num_junction = 1;
    TextFile& g = file("g", {
        "JUNCTIONS",
        "       F       1       2       T     0.5       T",
        "       1",
        "       2     30.       3     45.",
        "     10.     20.     30.     11.     21.     31.",
    });
    read_beg_junctions(job, g);
    const junction& j = mod_data::junction(1);
    EXPECT_FALSE(j.is_multi_us);
    EXPECT_TRUE(j.is_multi_ds);
    EXPECT_EQ(j.reach_us(1), 1);
    EXPECT_EQ(j.reach_ds(2), 3);
    EXPECT_EQ(j.branch_angle(2), 45.0f);
    EXPECT_EQ(j.length(1, 1), 10.0f);  // the whole table, three columns as read
    EXPECT_EQ(j.length(1, 3), 30.0f);
    EXPECT_EQ(j.length(2, 1), 11.0f);
    EXPECT_EQ(j.length(2, 3), 31.0f);
    EXPECT_EQ(j.ds_length(1), 20.0f);
    EXPECT_EQ(j.ds_length(2), 21.0f);
    EXPECT_EQ(j.us_length(1), 0.0f);
    EXPECT_TRUE(job.is_split_opt);
    EXPECT_TRUE(job.w72);  // one member: still single
    EXPECT_TRUE(mod_un_con::is_junction_standard_step);

    job.num_junction = 2;
    TextFile& g2 = file("g2", {
        "JUNCTIONS",
        "       F       1       1       T      0.       F",
        "       1",
        "       2",
        "     10.     20.     30.",
        "       T       2       2       T      0.       F",
        "       1     10.       2     20.",
        "       3     30.       4     40.",
        "       1       T       F      0.      0.",
    });
    test::CaptureOutput out;
    EXPECT_THROW(read_beg_junctions(job, g2), RunStop);
    EXPECT_FALSE(job.w72);  // two members
    EXPECT_NE(out.text().find("The momentum method may not be used for for junctions with both multiple upstream"),
              std::string::npos);
    EXPECT_NE(out.text().find("SUBROUTINE READ_BEG"), std::string::npos);
}

// A reach between two storage areas: the integer of the upstream storage line lands in
// word 18 of the reach record, bit for bit (truth: the line below).
TEST_F(PlanHeader, ReachFromStorageAreaKeepsItsValueInWord18) {
    auto& z = mod_data::size;
    z.num_reach = 1;
    z.num_node = 2;
    z.num_store = 2;
    allocate();
    job.num_reach = 1;
    job.num_node = 2;
    TextFile& g = file("g", {
        "REACHES",
        "       F       F       1       2       0Main                   T       T",
        "       1       F      42",
        "       2",
    });
    TextFile& u = file("u", {});
    read_beg_reaches(job, g, u);
    const ::wep::reach& rc = mod_data::reach(1);
    EXPECT_EQ(rc.store_us, 1);
    EXPECT_EQ(rc.store_ds, 2);
    EXPECT_EQ(std::bit_cast<int32_t>(rc.w_a(18)), 42);
    EXPECT_EQ(mod_data::node_a(2).reach_pt, 1);
}

// A junction header error names the junction number in 4 columns after "#".
TEST_F(PlanHeader, JunctionErrorNamesTheJunction) {
    mod_data::size.num_reach = 1;
    mod_data::size.num_junction = 1;
    allocate();
    job.num_junction = 1;
    TextFile& g = file("g", {"JUNCTIONS", "       X       1       1       F      0.       F"});
    test::CaptureOutput out;
    EXPECT_THROW(read_beg_junctions(job, g), RunStop);
    EXPECT_NE(out.text().find(" An error occurred while reading header information for junction #   1"),
              std::string::npos)
        << out.text();
}

// A junction joins at least one reach on each side, and names reaches of the plan.
TEST_F(PlanHeader, JunctionReachesChecked) {
    struct Case {
        std::vector<std::string> lines;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {{"JUNCTIONS", "       F       1       0       F      0.       F", "       1", "       2", "     10.     20.     30."},
         "downstream reach count 0 outside the room 1 to 5"},
        {{"JUNCTIONS", "       F       1       1       F      0.       F", "       0", "       2", "     10.     20.     30."},
         "reach number 0 outside the room 1 to 3"},
        {{"JUNCTIONS", "       F       1       2       F      0.       F", "       1", "       2     30.       4     45.",
          "     10.     20.     30.     11.     21.     31."},
         "reach number 4 outside the room 1 to 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        SetUp();
        mod_data::size.num_reach = 4;
        mod_data::size.num_junction = 1;
        allocate();
        job.num_reach = 3;
        job.num_junction = 1;
        TextFile& g = file("g", c.lines);
        test::CaptureOutput out;
        EXPECT_THROW(read_beg_junctions(job, g), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

// Encroachments, observed water surfaces (per profile and by rating curve), geometry
// roughness tables read when only the seasonal switch is set, and levee breaches of a
// plan with profile dates.
TEST_F(PlanHeader, TablesAndBreaches) {
    auto& z = mod_data::size;
    z.num_node = 10;
    z.num_prof = 3;
    z.num_io_encr = 2;
    z.num_wsel_obs = 3;
    z.num_wsel_obs_rtc = 1;
    z.num_mann_tab_flow_geo = 1;
    z.num_mann_tab_seasonal_geo = 1;
    allocate();
    job.num_prof = 3;
    job.is_post_processor = true;  // profiles are dates
    job.is_mann_tab_seasonal_geo = true;
    job.num_mann_tab_flow_geo = 1;
    job.num_mann_tab_seasonal_geo = 1;
    TextFile& g = file("g", {
        "ENCROACHMENTS",
        "       4       T     1.5     2.5",
        "       0      1.      2.       3      3.      4.      -1      5.      6.",
        "OBSERVED",
        "       2    100.       F",
        "     11.     12.     13.",
        "       3    200.       T",
        "       7",
        "      1.     10.      2.     20.      3.     30.      4.     40.      5.     50.",
        "      6.     60.      7.     70.",
        "ROUGHNESS",
        "GEOMETRY TABLES",
        "       1       5       0",
        "",
        "       2       6       3",
        "       1      15    0.9",
        "       6       1    1.1",
        "      12      31     1.",
        "BREACHES",
        "       1",
        "       6    100.    200.    300.",
        "      0.      5.      6.      1.      1.       F",
        "    12.5      5.      6.      1.      1.       T",
        "  3.4e38      5.      6.      1.      1.       T",
    });
    TextFile& u = file("u", {});
    read_beg_tables(job, g, u);
    const io_encr& e = mod_data::io_encr_a(1);
    EXPECT_TRUE(job.is_encr);
    EXPECT_EQ(e.ns, 4);
    EXPECT_EQ(e.val_a(2, 3), 6.0f);
    EXPECT_FALSE(e.is_encr_a(1));
    EXPECT_TRUE(e.is_encr_a(2));
    EXPECT_FALSE(e.is_encr_a(3));
    EXPECT_EQ(mod_data::wsel_obs_a(1).wsel_a(3), 13.0f);
    EXPECT_TRUE(mod_data::wsel_obs_a(2).is_rtc);
    EXPECT_EQ(mod_data::wsel_obs_a(2).nrtc, 1);
    EXPECT_EQ(mod_data::wsel_obs_rtc_a(1).num, 7);
    EXPECT_EQ(mod_data::wsel_obs_rtc_a(1).q(7), 70.0f);
    EXPECT_EQ(mod_data::mann_tab_flow_geo_a(1).num, 0);
    EXPECT_EQ(mod_data::mann_tab_seasonal_geo_a(1).num, 3);
    EXPECT_EQ(mod_data::mann_tab_seasonal_geo_a(1).day(3), 31);
    EXPECT_EQ(mod_data::mann_tab_seasonal_geo_a(1).fac(2), 1.1f);
    EXPECT_EQ(job.num_levee_breach, 1);
    const breach_i& b = mod_data::levee_breach_a(1);
    EXPECT_EQ(b.w15, 6);
    EXPECT_EQ(b.breach_pt, 1);
    const levee_breach_prof& r = mod_profile::levee_breach_prof_a(1);
    EXPECT_FALSE(r.is_active_prof_a(1));  // 0
    EXPECT_TRUE(r.is_active_prof_a(2));   // 12.5
    EXPECT_FALSE(r.is_active_prof_a(3));  // 3.4e38
    EXPECT_TRUE(r.is_pipe_prof_a(2));
}

// The flows of a roughness-by-flow table must rise (equal neighbours are kept): a flow
// below the one before stops the run naming the table and the point.
TEST_F(PlanHeader, RoughnessTableFlowsMustRise) {
    struct Case {
        std::string flows, expect;  // expect empty: the table is read
    };
    const std::vector<Case> cases = {
        {"    100.      1.    200.     0.9    200.     0.8", ""},
        {"    100.      1.     50.     0.9    200.     0.8", "the flows of roughness table 1 do not rise at point 2"},
        {"    100.      1.    200.     0.9    150.     0.8", "the flows of roughness table 1 do not rise at point 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flows);
        SetUp();
        mod_data::size.num_node = 10;
        mod_data::size.num_prof = 1;
        mod_data::size.num_mann_tab_flow_geo = 1;
        allocate();
        job.num_prof = 1;
        job.is_mann_tab_flow_geo = true;
        job.num_mann_tab_flow_geo = 1;
        TextFile& g = file("g", {"ENCROACHMENTS", "OBSERVED", "ROUGHNESS", "GEOMETRY TABLES", "       1       5       3",
                                 c.flows, "BREACHES"});
        TextFile& u = file("u", {});
        if (c.expect.empty()) {
            read_beg_tables(job, g, u);
            const mann_tab_flow& t = mod_data::mann_tab_flow_geo_a(1);
            EXPECT_EQ(t.num, 3);
            EXPECT_EQ(t.q(3), 200.0f);
            EXPECT_EQ(t.fac(3), 0.8f);
            continue;
        }
        test::CaptureOutput out;
        EXPECT_THROW(read_beg_tables(job, g, u), RunStop);
        EXPECT_NE(out.text().find(" An error occurred reading the mannings adjustment information"), std::string::npos);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

// Counts beyond the room of their tables are refused before anything is stored.
TEST_F(PlanHeader, CountsBeyondTheirRoom) {
    mod_data::size.num_node = 10;
    mod_data::size.num_prof = 1;
    mod_data::size.num_wsel_obs = 2;
    mod_data::size.num_wsel_obs_rtc = 1;
    allocate();
    job.num_prof = 1;
    TextFile& g = file("g", {"ENCROACHMENTS", "OBSERVED", "       2    100.       T", "     101"});
    TextFile& u = file("u", {});
    test::CaptureOutput out;
    EXPECT_THROW(read_beg_tables(job, g, u), RunStop);
    EXPECT_NE(out.text().find(" An error occurred while reading observed WSEL information"), std::string::npos);
    EXPECT_NE(out.text().find("observed rating-curve point count 101"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace wep
