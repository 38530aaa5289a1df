// Registration of a parameter set's sediment nodes through the model's section and bridge
// accessors, and the working lines of every cross-section and bridge node, on a one-reach
// model built from hand-made tables: 1 XS (sec 1), 2 XS (sec 2), 3 lateral structure,
// 4 bridge (internal sections 3 and 4), 5 XS (sec 5). Every section runs from station 0 to
// 100 with banks 40 and 60. Truth: the tables and stations worked out by hand below.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "state/mod_sed.h"
#include "sediment/sed_sections.h"
#include "sediment/sed_working_lines.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;
using Pts = std::vector<std::pair<float, float>>;

class SedRegistration : public ::testing::Test {
protected:
    job_c job;
    std::unique_ptr<xs_i> xs_owner = std::make_unique<xs_i>();
    xs_i& xs = *xs_owner;
    br_i br;
    int32_t next_se = 1;
    int32_t next_mann = 1;

    void SetUp() override {
        size_rec z;
        z.num_node = 5;
        z.num_xs = 5;
        z.num_xs_pier = 1;
        z.num_se = 100;
        z.num_mann = 10;
        z.num_prof = 1;
        z.num_q_change = 1;
        z.num_coef = 1;
        z.num_wsel_chg = 1;
        z.num_io_encr = 1;
        z.num_wsel_obs = 1;
        z.num_wsel_obs_rtc = 1;
        z.num_q_dist = 1;
        z.num_q_dist_sta = 1;
        z.num_p_debris = 1;
        z.num_mann_tab_flow_geo = 1;
        z.num_mann_tab_flow_plan = 1;
        z.num_mann_tab_seasonal_geo = 1;
        z.num_mann_tab_seasonal_plan = 1;
        z.num_in_rc = 1;
        z.num_mann_v = 1;
        z.num_ib = 1;
        z.num_br = 1;
        z.num_weir = 1;
        z.num_reach = 1;
        mod_data::size = z;
        mod_data::md_init();
        mod_data::md_init_se_data(5);
        mod_data::is_use_se_data = false;
        job_c& jc = mod_data::job_c_sav;
        jc = job_c{};
        jc.num_prof = 1;
        jc.num_xs = 5;
        jc.num_coef = 1;
        const int types[5] = {1, 1, 6, 3, 1};
        const int nxs[5] = {1, 2, 0, 3, 5};
        for (int32_t i = 1; i <= 5; ++i) {
            node& n = mod_data::node_a(i);
            n.node_type = types[i - 1];
            n.nxs = nxs[i - 1];
            n.ns = i;
            n.reach_pt = 1;
            n.type_pt = types[i - 1] == 3 ? 1 : 0;
        }
        if (mod_data::reach.ubound() < 1) mod_data::reach.allocate(1);
        mod_data::reach(1).node_first = 1;
        mod_data::reach(1).node_last = 5;
        for (int k = 0; k < 4; ++k) mod_data::ksumtype_sav[k] = k + 1;
        for (int32_t k = 1; k <= 5; ++k) {
            mod_data::chst_l_a(k) = 40.0f;
            mod_data::chst_r_a(k) = 60.0f;
            set_mann(k, {{0.0f, 0.035f}});
            add_set(k, 1, {{0.0f, 10.0f}, {50.0f, 0.0f}, {100.0f, 10.0f}});
        }
        mod_data::npr = 1;
        if (mod_data::br_i_a.ubound() < 1) mod_data::br_i_a.allocate(1);
        mod_data::br_i_a(1).nxs = 3;
        mod_data::br_i_a(1).nxs2 = 4;
        mod_data::br_i_a(1).node_no = 4;

        job = job_c{};
        job.num_node = 5;
        job.num_xs = 5;
        job.w24 = 1;
        ms_init(1, 1, 5);
        ms_init_sed_xs(5);
        sed_con.class_first = 20;
        sed_con.class_last = 1;
    }
    void add_set(int32_t nxs, int k, const Pts& p) {
        mod_data::se_pt_a(1, k, nxs) = next_se;
        mod_data::se_pt_a(2, k, nxs) = static_cast<int32_t>(p.size());
        for (auto [s, e] : p) {
            mod_data::se_sta_a(next_se) = s;
            mod_data::se_el_a(next_se) = e;
            ++next_se;
        }
        mod_data::num_se_a(nxs) = std::max(mod_data::num_se_a(nxs), k);
    }
    void set_mann(int32_t nxs, const Pts& p) {
        mod_data::mann_pt_a(1, nxs) = next_mann;
        mod_data::mann_pt_a(2, nxs) = static_cast<int32_t>(p.size());
        for (auto [s, n] : p) {
            mod_data::mann_sta_a(next_mann) = s;
            mod_data::mann_val_a(next_mann) = n;
            ++next_mann;
        }
    }
    // The reader's limits (10, 90) on every section of the set.
    void limits() {
        for (int k = 1; k <= 5; ++k) {
            sed_sta_a(k).sta_bound_a(1) = 10.0f;
            sed_sta_a(k).sta_bound_a(2) = 90.0f;
        }
        sed_i_a(1).node_first = 1;
        sed_i_a(1).node_last = 5;
        sed_i_a(1).num_node = 4;
    }
};

// Full route: the table lists the four sediment nodes (the bridge with both internal
// sections), every section gets its subsection stations and sed_xs fields, the bridge's
// downstream internal section is marked as the second; the neighbours follow.
TEST_F(SedRegistration, FullRouteTablesAndStations) {
    job.is_sed_transport = true;
    limits();
    sed_data_init2(job, sed_con, sed_i_a(1), sed_xs_a, class_size_a, sed_sta_a, br, xs);
    const sed_i& s = sed_i_a(1);
    ASSERT_EQ(s.num_node, 4);
    const int want[3][4] = {{1, 2, 4, 5}, {1, 2, 3, 5}, {0, 0, 4, 0}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(s.nsec_a(r, c), want[r - 1][c - 1]) << r << "," << c;
    const int node_of[5] = {1, 2, 4, 4, 5};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const sed_sta& st = sed_sta_a(k);
        ASSERT_EQ(st.num_bound, 4);
        EXPECT_EQ(st.sta_bound_a(1), 0.0f);
        EXPECT_EQ(st.sta_bound_a(2), 10.0f);
        EXPECT_EQ(st.sta_bound_a(3), 90.0f);
        EXPECT_EQ(st.sta_bound_a(4), 100.0f);
        EXPECT_EQ(st.num_sub, 3);
        EXPECT_EQ(sed_xs_a(k).sta_move_l, 10.0f);
        EXPECT_EQ(sed_xs_a(k).sta_move_r, 90.0f);
        EXPECT_EQ(sed_xs_a(k).ics, node_of[k - 1]);
        EXPECT_EQ(sed_xs_a(k).nxs, k);
        EXPECT_EQ(sed_xs_a(k).i_br_sec, k == 4 ? 2 : 1);
    }
    sed_data_init3(job, sed_con, sed_i_a, sed_xs_a);
    const int us[5] = {0, 1, 2, 2, 4}, ds[5] = {2, 4, 5, 5, 0};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(sed_xs_a(k).ns_us, us[k - 1]) << k;
        EXPECT_EQ(sed_xs_a(k).ns_ds, ds[k - 1]) << k;
    }
}

// Reduced route: bridge nodes are counted and listed, but their sections get no subsection
// stations and no section record is filled.
TEST_F(SedRegistration, ReducedRouteLeavesBridgeSections) {
    limits();
    sed_data_init2(job, sed_con, sed_i_a(1), sed_xs_a, class_size_a, sed_sta_a, br, xs);
    EXPECT_EQ(sed_i_a(1).num_node, 4);
    EXPECT_EQ(sed_i_a(1).nsec_a(3, 3), 4);
    EXPECT_EQ(sed_sta_a(1).num_bound, 4);
    EXPECT_EQ(sed_sta_a(3).num_bound, 0);
    EXPECT_EQ(sed_sta_a(4).num_sub, 0);
    EXPECT_EQ(sed_xs_a(1).ics, 0);
}

// Working lines of every node: one line for each one-line cross section, two for the
// bridge's internal sections (no piers), whose movable limits become the whole section.
TEST_F(SedRegistration, WorkingLinesOfAllNodes) {
    job.is_sed_transport = true;
    limits();
    sed_data_init2(job, sed_con, sed_i_a(1), sed_xs_a, class_size_a, sed_sta_a, br, xs);
    sed_data_se_init(job, br, sed_sta_a);
    for (int k : {1, 2, 5}) {
        SCOPED_TRACE(k);
        const se_data& d = mod_data::se_data_a(k);
        ASSERT_EQ(d.num_line, 1);
        EXPECT_EQ(d.line_a(1).num, 3);
        EXPECT_EQ(d.line_a(1).num_max, 3 + 100 + 10);
        EXPECT_EQ(d.line_a(1).sta_a(2), 50.0f);
    }
    for (int k : {3, 4}) {
        SCOPED_TRACE(k);
        const se_data& d = mod_data::se_data_a(k);
        EXPECT_EQ(d.num_line, 2);
        EXPECT_EQ(d.line_a(1).num, 3);
        EXPECT_EQ(sed_sta_a(k).ls_sed, 0.0f);
        EXPECT_EQ(sed_sta_a(k).rs_sed, 100.0f);
        EXPECT_EQ(sed_sta_a(k).num_bound, 2);
    }
}

}  // namespace
}  // namespace wep
