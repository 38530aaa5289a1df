// Pump-station and storage-area records: accessors completed for the profile, deep copies,
// element allocators, the storage-area arrays of the network solver and the pump start state.
#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/profile_results.h"
#include "input/pump_ends.h"
#include "state/pump_storage.h"
#include "test_util.h"

namespace wep {
namespace {

// ge_pump_i takes the profile's first-guess flow and each group's running pumps (by ngrp);
// the connection ends are deep copies.
TEST(Pump, AccessorCompletesForProfile) {
    Array1<pump_i> pa(2);
    pa(2).num_grp = 2;
    pa(2).grp(1).ngrp = 3;
    pa(2).grp(2).ngrp = 1;
    pa(2).end_in.dyn_r2.allocate(2);
    pa(2).end_in.dyn_r2(2) = 8.5f;
    pa(2).name = "PS1";
    mod_profile::pump_q_out_first_prof_a.allocate(2, 2);
    mod_profile::pump_q_out_first_prof_a(2, 2) = 55.0f;
    mod_profile::pump_num_prof_on_a.allocate(2, 40);
    mod_profile::pump_num_prof_on_a(2, 3) = 4;
    mod_profile::pump_num_prof_on_a(2, 1) = 1;
    pump_i rec;
    ge_pump_i(2, 2, pa, rec);
    EXPECT_EQ(rec.q_first, 55.0f);
    EXPECT_EQ(rec.grp(1).num_on_prof, 4);
    EXPECT_EQ(rec.grp(2).num_on_prof, 1);
    EXPECT_EQ(rec.end_in.dyn_r2(2), 8.5f);
    EXPECT_EQ(rec.name, "PS1");
    ge_pump_i(1, 2, pa, rec);
    EXPECT_FALSE(rec.end_in.dyn_r2.allocated());
}

// ge_store: the profile's water surface; a storage area with unallocated hyd_lat_a frees the
// working array left from a previous area; same-size arrays keep their storage.
TEST(Store, AccessorAndDeepCopy) {
    mod_data::store_a.allocate(2);
    mod_data::md_init_store_hyd_lat(1, 3);
    mod_data::store_a(1).hyd_lat_a(3) = 12;
    mod_data::md_init_store_sta(1, 2);
    mod_data::store_a(1).sta_a(2, 2) = 4.0f;
    mod_data::md_init_store_lat_stage(2, 0);
    mod_profile::store_wsel_prof_a.allocate(1, 2);
    mod_profile::store_wsel_prof_a(1, 1) = 101.0f;
    mod_profile::store_wsel_prof_a(1, 2) = 102.0f;
    store rec;
    ge_store(1, mod_data::store_a, 1, rec);
    EXPECT_EQ(rec.wsel, 101.0f);
    EXPECT_EQ(rec.hyd_lat_a(3), 12);
    EXPECT_EQ(rec.sta_a(2, 2), 4.0f);
    EXPECT_TRUE(rec.is_hyd_lat);
    EXPECT_EQ(rec.num_sta, 2);
    const int32_t* kept = rec.hyd_lat_a.data();
    ge_store(1, mod_data::store_a, 1, rec);
    EXPECT_EQ(rec.hyd_lat_a.data(), kept);
    ge_store(2, mod_data::store_a, 1, rec);
    EXPECT_EQ(rec.wsel, 102.0f);
    EXPECT_FALSE(rec.hyd_lat_a.allocated());
    EXPECT_FALSE(rec.sta_a.allocated());
    EXPECT_TRUE(rec.lat_stage_a.allocated());
    EXPECT_EQ(rec.lat_stage_a.size(), 0);
    EXPECT_TRUE(rec.is_lat_stage);
}

// storage_alloc: 0 areas give empty arrays; a second call reallocates every array to the new count.
TEST(Storage, AllocAndRealloc) {
    using namespace mod_storage;
    storage_alloc(0);
    EXPECT_TRUE(zsa_d_a.allocated());
    EXPECT_EQ(zsa.size(), 0);
    EXPECT_EQ(saname.size(), 0);
    storage_alloc(3);
    EXPECT_EQ(nsa, 3);
    EXPECT_EQ(zsavol.extent(1), 100);
    EXPECT_EQ(volsa.extent(2), 3);
    EXPECT_EQ(qsaovf.size(), 3);
    EXPECT_EQ(satyp.size(), 3);
    EXPECT_EQ(nodesa.size(), 3);
    EXPECT_FALSE(nsacon.allocated());
}

// m_pump_init: start values of the stations, of the used groups and of their pumps only.
TEST(Pump, RunTimeStartState) {
    mod_data::pump_i_a.allocate(1);
    mod_data::pump_i_a(1).num_grp = 1;
    mod_data::pump_i_a(1).grp(1).num_pump = 2;
    mod_pump::m_pump_init(1);
    const pump_c& c = mod_pump::pump_c_a(1);
    EXPECT_EQ(c.q_rule, undefined);
    EXPECT_EQ(c.q_prev, undefined);
    EXPECT_EQ(c.q_lo, undefined);
    EXPECT_EQ(c.q_hi, 0.0f);
    EXPECT_EQ(c.grp_c(1).head_max, undefined);
    EXPECT_EQ(c.grp_c(1).r_further, undefined);
    EXPECT_EQ(c.grp_c(2).head_max, 0.0f);
    EXPECT_EQ(c.grp_c(1).pump(2).t_stop_end, undefined);
    EXPECT_EQ(c.grp_c(1).pump(2).frac_on, 1.0f);
    EXPECT_EQ(c.grp_c(1).pump(3).frac_on, 0.0f);
    mod_pump::m_pump_init(0);
    EXPECT_TRUE(mod_pump::pump_c_a.allocated());
    EXPECT_EQ(mod_pump::pump_c_a.size(), 0);
}

// A one-point curve gets a second point with the same flow at head 10 x head + 1 (hand: 31).
TEST(Pump, OnePointCurve) {
    pump_grp g;
    g.num_pt = 1;
    g.head_a(1) = 3.0f;
    g.flow_a(1) = 20.0f;
    pump_one_point_curve(g);
    EXPECT_EQ(g.num_pt, 2);
    EXPECT_EQ(g.head_a(2), 31.0f);
    EXPECT_EQ(g.flow_a(2), 20.0f);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Reach 1: nodes 1 XS (nxs 1, channel length 100), 2 pump, 3 lateral, 4 XS (nxs 2), 5 XS (nxs 3);
// node 6 is storage area 2, a 2D flow area (area 1 is not one).
class PumpEndFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::node_a.allocate(6);
        const int types[6] = {1, 12, 6, 1, 1, 8};
        const int nxs[6] = {1, 0, 0, 2, 3, 0};
        for (int n = 1; n <= 6; ++n) {
            mod_data::node_a(n).node_type = types[n - 1];
            mod_data::node_a(n).nxs = nxs[n - 1];
            mod_data::node_a(n).reach_pt = 1;
            mod_data::node_a(n).is_pump_end = false;
        }
        mod_data::node_a(1).len_ch = 100.0f;
        mod_data::node_a(6).type_pt = 2;
        mod_data::reach.allocate(1);
        mod_data::reach(1).node_last = 5;
        mod_data::store_a.allocate(2);
        mod_data::store_a(2).is_q2d = true;
        mod_data::pump_i_a.allocate(1);
        pump_i& p = mod_data::pump_i_a(1);
        p.node_no = 2;
        p.loc_in = 1;
        p.loc_in_r = 25.0f;
        p.loc_out = 6;
        p.loc_trig = 0;
        p.name = "00000041PUMP";
    }
};

// Weight (100 - 25) / 100, next section skipping non-XS nodes, 2D end from the name (41 + 1) with
// area number = rank among the 2D areas, trigger defaulting to the inflow location.
TEST_F(PumpEndFixture, EndsCompleted) {
    pump_end_pass(1);
    const pump_i& p = mod_data::pump_i_a(1);
    EXPECT_FALSE(p.is_sa_in);
    EXPECT_EQ(p.use_in, 1);
    EXPECT_EQ(p.w_in, 0.75f);
    EXPECT_EQ(p.nxs2_in, 2);
    EXPECT_TRUE(mod_data::node_a(1).is_pump_end);
    EXPECT_TRUE(p.is_sa_out);
    EXPECT_EQ(p.use_out, 2);
    EXPECT_TRUE(p.end_out.is_q2d);
    EXPECT_EQ(p.end_out.ncell, 42);
    EXPECT_EQ(p.end_out.nqd, 1);
    EXPECT_EQ(p.end_out.end_word(16), 1);
    EXPECT_EQ(p.end_out.end_tail(1), 1);
    EXPECT_EQ(p.loc_trig, 1);
    EXPECT_EQ(p.use_trig, 1);
    EXPECT_EQ(p.w_trig, 1.0f);  // no distance given: weight 1
}

// An end at the last node of its reach takes that node's section; no channel length gives weight 1.
TEST_F(PumpEndFixture, LastNodeAndZeroLength) {
    pump_i& p = mod_data::pump_i_a(1);
    p.loc_in = 5;
    p.loc_out = 0;
    p.loc_in_r = 10.0f;
    pump_end_pass(1);
    EXPECT_EQ(p.nxs2_in, 3);
    EXPECT_EQ(p.w_in, 1.0f);
    EXPECT_FALSE(p.end_out.is_q2d);
}

// A station name whose first 8 characters are not a cell number stops the run with the header message.
TEST_F(PumpEndFixture, BadCellInNameStops) {
    mod_data::pump_i_a(1).name = "PUMP 1";
    test::CaptureOutput out;
    EXPECT_THROW(pump_end_pass(1), RunStop);
    EXPECT_NE(out.text().find("An error occurred while reading the header information for a pump"), std::string::npos);
    EXPECT_NE(out.text().find("is not a cell number"), std::string::npos);
}

// An inlet, outlet or trigger node that lies in no reach (reach 0) and is no storage area
// stops the run naming the pump station and the node, instead of reading reach 0.
TEST_F(PumpEndFixture, EndInNoReachStops) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        SetUp();
        pump_i& p = mod_data::pump_i_a(1);
        p.loc_trig = 4;
        int& loc = which == 0 ? p.loc_in : which == 1 ? p.loc_out : p.loc_trig;
        loc = 3;
        mod_data::node_a(3).reach_pt = 0;
        test::CaptureOutput out;
        EXPECT_THROW(pump_end_pass(1), RunStop);
        EXPECT_NE(out.text().find("Pump station 1"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("node 3 lies in no reach and is no storage area"), std::string::npos) << out.text();
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Connection lists grow to the room asked, keeping their entries; new entries start with
// con_w_a undefined and blank names; asking for less changes nothing.
TEST(Store, ConnectionListsGrowKeepingEntries) {
    store s;
    store_con_reserve(s, 25);
    EXPECT_EQ(s.ncon_max, 25);
    EXPECT_EQ(s.con_w_a(25), undefined);
    EXPECT_EQ(s.con_name_a(1), std::string(16, ' '));
    s.con_q_a(25) = 4.0f;
    s.con_type_a(25) = 12;
    s.con_is_ds_a(25) = true;
    s.con_name_a(25) = "PUMP A";
    store_con_reserve(s, 10);
    EXPECT_EQ(s.ncon_max, 25);
    store_con_reserve(s, 26);
    EXPECT_EQ(s.ncon_max, 26);
    EXPECT_EQ(s.con_q_a(25), 4.0f);
    EXPECT_EQ(s.con_type_a(25), 12);
    EXPECT_TRUE(s.con_is_ds_a(25));
    EXPECT_EQ(s.con_name_a(25), "PUMP A");
    EXPECT_EQ(s.con_w_a(26), undefined);
    EXPECT_EQ(s.con_str_a.size(), 26);
}

}  // namespace
}  // namespace wep
