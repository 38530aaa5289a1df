// Initial-condition check after the first time step: discrepancy tables by the
// tolerances of a section's position in its reach. Truth: hand-set backwater and
// time-step values with differences just inside and just outside the tolerances.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "steady/steady_check.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

// One reach of n cross sections (nodes 1..n = sections 1..n), both ends external;
// backwater flow 100 and stage 10 everywhere, time step equal.
void one_reach(int32_t n) {
    mod_data::reach.allocate(1, 1);
    reach& rc = mod_data::reach(1);
    rc.node_first = 1;
    rc.node_last = n;
    rc.is_ext_us = rc.is_ext_ds = true;
    rc.river_name = "River";
    rc.reach_name = "Reach";
    mod_data::node_a.allocate(1, n);
    mod_tepo::node2ics.allocate(1, n);
    mod_ccomp::q.allocate(1, n);
    mod_ccomp::z.allocate(1, n);
    mod_data::un_bck_log_a.allocate(1, 9, 1, n);
    for (int32_t i = 1; i <= n; ++i) {
        mod_data::node_a(i) = node{};
        mod_data::node_a(i).node_type = 1;
        mod_data::node_a(i).rs_text = std::to_string(1000 - i);
        mod_tepo::node2ics(i) = i;
        mod_data::un_bck_log_a(1, i) = 100.0f;
        mod_data::un_bck_log_a(2, i) = 10.0f;
        mod_ccomp::q(i) = 100.0f;
        mod_ccomp::z(i) = 10.0f;
    }
    mod_data::si_cfs = mod_data::si_feet = 1.0f;
}

std::string run_check(const test::TempDir& dir) {
    const std::string path = dir.file("out.txt");
    units::open(77, path, UnitForm::text, OpenStatus::replace);
    mod_data::job_c_sav.unit_out = 77;
    mod_un_con::is_bco_print = true;
    mod_misc::is_first_check_bckwtr = true;
    mod_misc::is_first_iw_check_bckwtr = false;
    check_bckwtr();
    units::close(77);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

// Agreement within the tolerances writes nothing; beyond them one row per section
// (flow and stage both off counts once), the heading and the advice once.
TEST(SteadyCheck, DiscrepanciesByPositionInTheReach) {
    test::TempDir dir;
    one_reach(4);
    // ends of the reach: flow within 5% of the smaller flow and stage within 0.2 ft
    mod_ccomp::q(1) = 95.5f;  // 4.5 <= 0.05 * 95.5
    mod_ccomp::z(4) = 9.8f;
    // inner section: 30% of the smaller flow and 0.5 ft
    mod_ccomp::q(2) = 77.0f;  // 23 <= 0.3 * 77
    mod_ccomp::z(3) = 9.5f;
    EXPECT_EQ(run_check(dir), "");

    mod_ccomp::q(1) = 94.0f;        // 6% at the upstream end
    mod_ccomp::q(3) = 60.0f;        // inner: both flow and stage off
    mod_ccomp::z(3) = 9.0f;
    const std::string out = run_check(dir);
    EXPECT_EQ(count_of(out, "Comparison Between Steady Backwater and First Warmup Time Step:"), 1);
    EXPECT_EQ(count_of(out, "River            Reach"), 1);
    EXPECT_EQ(count_of(out, "\n999      "), 1) << out;
    EXPECT_EQ(count_of(out, "\n997      "), 1) << out;
    EXPECT_EQ(count_of(out, "\n998 "), 0) << out;
    EXPECT_EQ(count_of(out, "These differences may"), 1);
    EXPECT_EQ(count_of(out, "turning Flow Optimization on may help."), 1);
}

// A reach with 150 discrepancies shows 100 rows and the line that says so.
TEST(SteadyCheck, AtMostAHundredRowsPerReach) {
    test::TempDir dir;
    one_reach(152);
    for (int32_t i = 2; i <= 151; ++i) mod_ccomp::z(i) = 12.0f;
    const std::string out = run_check(dir);
    EXPECT_EQ(count_of(out, "This reach has more than a hundred discrepancies"), 1);
    EXPECT_EQ(count_of(out, "    -2.00   "), 100);  // the stage difference column of a row
}

// The first node of a reach whose upstream end is a junction (not an external boundary)
// has the middle tolerances, 15% of the smaller flow and 0.35 ft; the last node of a
// reach ending at a junction counts as an inner node (30%, 0.5 ft).
TEST(SteadyCheck, FirstNodeOfAnInternalReach) {
    test::TempDir dir;
    one_reach(4);
    mod_data::reach(1).is_ext_us = mod_data::reach(1).is_ext_ds = false;
    mod_ccomp::q(1) = 87.5f;  // 12.5 <= 0.15 x 87.5, beyond 0.05 x 87.5
    mod_ccomp::z(1) = 9.66f;  // 0.34 <= 0.35, beyond 0.2
    mod_ccomp::q(4) = 80.0f;  // 20 <= 0.3 x 80, beyond 0.15 x 80
    mod_ccomp::z(4) = 9.6f;   // 0.4 <= 0.5
    EXPECT_EQ(run_check(dir), "");
    struct Case {
        float q, z;
    };
    for (const Case& c : {Case{86.0f, 10.0f}, Case{100.0f, 9.6f}}) {  // 14 > 0.15 x 86; 0.4 > 0.35
        mod_ccomp::q(1) = c.q;
        mod_ccomp::z(1) = c.z;
        const std::string out = run_check(dir);
        EXPECT_EQ(count_of(out, "\n999      "), 1) << out;
        EXPECT_EQ(count_of(out, "\n996      "), 0) << out;
    }
}
