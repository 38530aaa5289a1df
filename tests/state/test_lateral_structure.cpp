// Lateral-structure records: completion for the profile (breach only outside unsteady runs,
// the lateral open-flag rule), the unsteady gate refresh, storage-area water surface, rule
// overrides, the computation-state start in steady runs and deep copies of the components.
#include <gtest/gtest.h>

#include "state/gates_breaches.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/structure_hooks.h"
#include "test_util.h"

namespace wep {
namespace {

// One lateral structure (index 1) at node 1 with two gate groups, connected to storage area 1.
class LateralFixture : public ::testing::Test {
protected:
    void SetUp() override {
        structure_hooks::reset();
        mod_data::npr = 1;
        mod_data::job_c_sav = job_c{};
        mod_data::node_a.allocate(1);
        mod_data::weir_i_a.allocate(1);
        mod_data::weir_i_a(1).coef = 2.0f;
        mod_data::weir_i_a(1).el_min_weir = 50.0f;
        mod_data::store_a.allocate(1);
        mod_data::l_weir_i_a.allocate(1);
        mod_lw::l_weir_c_a.deallocate();
        mod_lw::mlw_init(1);
        mod_profile::gate_open_prof_a.allocate(1, 40);
        mod_profile::gate_num_prof_a.allocate(1, 40);
        mod_profile::lw_q_out_first_prof_a.allocate(1, 1);
        mod_profile::lw_wsel_out_first_prof_a.allocate(1, 1);
        mod_profile::store_wsel_prof_a.allocate(1, 1);
        mod_profile::lw_q_out_first_prof_a(1, 1) = 15.0f;
        mod_profile::lw_wsel_out_first_prof_a(1, 1) = 210.0f;
        mod_profile::store_wsel_prof_a(1, 1) = 205.0f;
        l_weir_i& s = mod_data::l_weir_i_a(1);
        s.nlw = 1;
        s.nw = 1;
        s.nsec = 1;
        s.nsa = 1;
        s.num_gate = 2;
        for (int k = 1; k <= 2; ++k) {
            s.gate(k).gate_no = 20 + k;
            s.gate(k).invert = 200.0f + k;
            s.gate(k).top_elev = 206.0f;
        }
        s.gate(2).is_overflow = true;
        mod_profile::gate_num_prof_a(1, 21) = 1;
        mod_profile::gate_num_prof_a(1, 22) = 1;
        mod_profile::gate_open_prof_a(1, 22) = 0.0f;
    }
    void TearDown() override { structure_hooks::reset(); }
    l_weir_i& stored() { return mod_data::l_weir_i_a(1); }
};

// Profile tables: a group with an open gate counts as open even with opening 0; an overflow
// gate's invert becomes top - opening; first guesses of the profile; no storage area.
TEST_F(LateralFixture, ProfileGatesAndFirstGuesses) {
    stored().is_gate_prof = true;
    l_weir_i rec;
    weir_i weir;
    md_lat_w(1, rec, weir);
    EXPECT_TRUE(rec.gate(1).is_open);
    EXPECT_EQ(rec.gate(1).opening, 0.0f);
    EXPECT_TRUE(rec.gate(2).is_open);
    EXPECT_EQ(rec.gate(2).invert, 206.0f);
    EXPECT_EQ(rec.elmin_gate, 201.0f);
    EXPECT_EQ(rec.q_first, 15.0f);
    EXPECT_EQ(rec.ws_first, 210.0f);
    EXPECT_EQ(weir.coef, 2.0f);
    mod_profile::gate_num_prof_a(1, 21) = 0;
    md_lat_w(1, rec, weir);
    EXPECT_FALSE(rec.gate(1).is_open);
    EXPECT_EQ(rec.elmin_gate, 206.0f);
}

// A structure connected to a storage area takes that area's water surface.
TEST_F(LateralFixture, StorageAreaWaterSurface) {
    stored().is_sa = true;
    l_weir_i rec;
    weir_i weir;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(rec.ws_first, 205.0f);
}

// Breach values of the profile are taken outside unsteady runs only.
TEST_F(LateralFixture, BreachOnlyOutsideUnsteadyRuns) {
    mod_profile::levee_breach_prof_a.allocate(1);
    levee_breach_prof& p = mod_profile::levee_breach_prof_a(1);
    for (auto* a : {&p.width_prof_a, &p.bottom_prof_a, &p.pipe_top_prof_a, &p.ss_left_prof_a, &p.ss_right_prof_a})
        a->allocate(1);
    p.is_active_prof_a.allocate(1);
    p.is_pipe_prof_a.allocate(1);
    p.width_prof_a(1) = 40.0f;
    stored().breach.is_prof = true;
    stored().breach.breach_pt = 1;
    stored().breach.width = 5.0f;
    l_weir_i rec;
    weir_i weir;
    mod_data::job_c_sav.is_unsteady = true;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(rec.breach.width, 5.0f);
    mod_data::job_c_sav.is_unsteady = false;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(rec.breach.width, 40.0f);
}

// Unsteady refresh: each group at the stored opening of its own operation record (no table):
// group 1 closed, the overflow group 2 open 2 ft, its crest 206 - 2 the lowest open sill;
// without gates is_gate_flow is false and elmin_gate stays 3.4e38.
TEST_F(LateralFixture, UnsteadyRefresh) {
    mod_data::job_c_sav.is_unsteady = true;
    mod_un_data::gate_con_a.allocate(2);
    for (int k = 1; k <= 2; ++k) stored().gate(k).gate_con_pt = k;
    mod_un_data::gate_con_a(2).opening = 2.0f;
    l_weir_i rec;
    weir_i weir;
    md_lat_w(1, rec, weir);
    EXPECT_FALSE(rec.gate(1).is_open);
    EXPECT_TRUE(rec.gate(2).is_open);
    EXPECT_TRUE(rec.is_gate_flow);
    EXPECT_EQ(rec.elmin_gate, 204.0f);
    rec.num_gate = 0;  // the update completes the held record, not a new copy
    rec.is_gate_flow = true;
    md_lat_w_update(1, rec, weir);
    EXPECT_FALSE(rec.is_gate_flow);
    EXPECT_EQ(rec.elmin_gate, undefined);
}

// Rule overrides: coefficient and the two simple-weir coefficients; not the minimum elevation.
TEST_F(LateralFixture, RuleOverrides) {
    mod_data::rule_con_a.allocate(1);
    rule_con& rc = mod_data::rule_con_a(1);
    rc.lw_weir_coef = 2.8f;
    rc.is_lw_weir_coef = true;
    rc.weir_elev_min = 1.0f;
    rc.is_weir_elev_min = true;
    rc.lw_weir_c_pos = 0.1f;
    rc.is_lw_weir_c_pos = true;
    rc.gate_group_rule(1).trunnion_height = 3.0f;
    rc.gate_group_rule(1).is_trunnion_height = true;
    stored().is_rule = true;
    stored().rule_con_pt = 1;
    l_weir_i rec;
    weir_i weir;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(weir.coef, 2.8f);
    EXPECT_EQ(weir.el_min_weir, 50.0f);
    EXPECT_EQ(weir.simple_c_pos_c, 0.1f);
    EXPECT_EQ(rec.gate(1).trunnion_height, 3.0f);
}

// The computation state is started in steady runs and initial conditions, never by the update;
// mlat_beg fills the module working record for lateral nodes only.
TEST_F(LateralFixture, ComputationStateStart) {
    int calls = 0;
    structure_hooks::lw_beg = [&](int nsec, const node&, l_weir_i&, l_weir_c&, int) {
        EXPECT_EQ(nsec, 1);
        ++calls;
    };
    l_weir_i rec;
    weir_i weir;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(calls, 0);
    mod_data::job_c_sav.is_steady = true;
    md_lat_w(1, rec, weir);
    EXPECT_EQ(calls, 1);
    md_lat_w_update(1, rec, weir);
    EXPECT_EQ(calls, 1);
    node nd;
    nd.node_type = 5;
    nd.type_pt = 1;
    mlat_beg(nd);
    EXPECT_EQ(calls, 1);
    nd.node_type = 6;
    stored().hw_store() = 31;
    mlat_beg(nd);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(mod_lw::l_weir_i.hw_store(), 31);
}

// Deep copy of the components: crest, sides and segment arrays; storage reused at equal sizes.
TEST(LateralCopy, ComponentsDeepCopied) {
    l_weir_i a, rec;
    a.crest.sta_a.allocate(130);
    a.crest.sta_a(130) = 9.0f;
    a.hw.list2_a.allocate(2, 3);
    a.hw.list2_a(2, 3) = 4;
    a.seg_tw_cell_a.allocate(2);
    deep_copy(rec, a);
    EXPECT_EQ(rec.crest.sta_a(130), 9.0f);
    EXPECT_EQ(rec.hw.list2_a(2, 3), 4);
    const float* kept = rec.crest.sta_a.data();
    a.crest.sta_a(1) = -2.0f;
    deep_copy(rec, a);
    EXPECT_EQ(rec.crest.sta_a.data(), kept);
    EXPECT_EQ(rec.crest.sta_a(1), -2.0f);
    // one side assigned to the other as a whole
    rec.tw = rec.hw;
    EXPECT_EQ(rec.tw.list2_a(2, 3), 4);
    deep_copy(rec, l_weir_i{});
    EXPECT_FALSE(rec.seg_tw_cell_a.allocated());
    EXPECT_FALSE(rec.crest.sta_a.allocated());
}

}  // namespace
}  // namespace wep
