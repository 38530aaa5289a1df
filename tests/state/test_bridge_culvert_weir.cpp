// Bridge, culvert and weir records: deep copies, the culvert-structure completion, weir
// working copies, effective culvert geometry, the crest-shape factor and the simple connection.
#include <gtest/gtest.h>

#include <cmath>

#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep {
namespace {

// Two culvert structures: 1 with two groups and connection ends with dynamic arrays,
// 2 with no groups and unallocated ends. Profile table of first-guess flows (2 profiles).
class CulvertFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::cuv_i_a.allocate(2);
        mod_data::clvrt_i_a.allocate(3);
        mod_data::weir_i_a.allocate(2);
        cuv_i& a = mod_data::cuv_i_a(1);
        a.nclv = 2;
        a.num_clv = 2;
        a.el_weir_min = 105.0f;
        a.is_sc = true;
        a.sc.q_first = 7.0f;
        a.sc.end_us.dyn_r1.allocate(4);
        for (int i = 1; i <= 4; ++i) a.sc.end_us.dyn_r1(i) = 10.0f * i;
        a.sc.end_ds.dyn_i2.allocate(0, 2);
        a.sc.end_ds.dyn_i2(0) = 5;
        cuv_i& b = mod_data::cuv_i_a(2);
        b.num_clv = 0;
        b.el_weir_min = 99.0f;
        b.sc.q_first = 3.0f;
        // groups 2 and 3 belong to structure 1
        mod_data::clvrt_i_a(2).inv_us_eff2 = 100.0f;
        mod_data::clvrt_i_a(2).inv_ds_eff2 = 101.5f;
        mod_data::clvrt_i_a(2).num_barrel = 3;
        mod_data::clvrt_i_a(3).inv_us_eff2 = 102.0f;
        mod_data::clvrt_i_a(3).inv_ds_eff2 = 101.0f;
        mod_data::clvrt_i_a(3).num_barrel = 2;
        mod_profile::c_sc_q_out_first_prof_a.allocate(2, 2);
        mod_profile::c_sc_q_out_first_prof_a(2, 1) = 42.0f;
        mod_profile::c_sc_q_out_first_prof_a(2, 2) = 43.0f;
    }
};

// ge_cuv: lowest barrel = min over groups of the higher effective invert (hand: min(101.5, 102));
// flow minimum = min(barrel, weir); q_first from the profile table when is_sc.
TEST_F(CulvertFixture, CompletionTakesLowestBarrelAndProfileFlow) {
    cuv_i rec;
    Fixed1<clvrt_i, 10> clv;
    ge_cuv(1, mod_data::cuv_i_a, mod_data::clvrt_i_a, 2, rec, clv);
    EXPECT_EQ(rec.el_barrel_min, 101.5f);
    EXPECT_EQ(rec.el_flow_min, 101.5f);
    EXPECT_EQ(rec.el_weir_min_c, 105.0f);
    EXPECT_EQ(rec.sc.q_first, 42.0f);
    EXPECT_EQ(clv(1).num_barrel_c, 3);
    EXPECT_EQ(clv(2).num_barrel_c, 2);
    EXPECT_EQ(rec.sc.end_us.dyn_r1(3), 30.0f);
    EXPECT_EQ(rec.sc.end_ds.dyn_i2.lbound(), 0);
    EXPECT_EQ(rec.sc.end_ds.dyn_i2(0), 5);
}

// No groups: lowest barrel stays 3.4e38 and the flow minimum is the weir minimum;
// is_sc false keeps the stored q_first.
TEST_F(CulvertFixture, NoGroupsAndNoConnection) {
    cuv_i rec;
    Fixed1<clvrt_i, 10> clv;
    ge_cuv(2, mod_data::cuv_i_a, mod_data::clvrt_i_a, 2, rec, clv);
    EXPECT_EQ(rec.el_barrel_min, undefined);
    EXPECT_EQ(rec.el_flow_min, 99.0f);
    EXPECT_EQ(rec.sc.q_first, 3.0f);
}

// Deep copy of the connection ends: same bounds keep the storage, an unallocated source
// frees the working array, other bounds reallocate (truth: pointer identity and bounds).
TEST_F(CulvertFixture, DeepCopyKeepsFreesOrReallocates) {
    cuv_i rec;
    Fixed1<clvrt_i, 10> clv;
    ge_cuv(1, mod_data::cuv_i_a, mod_data::clvrt_i_a, 1, rec, clv);
    const float* kept = rec.sc.end_us.dyn_r1.data();
    mod_data::cuv_i_a(1).sc.end_us.dyn_r1(2) = -1.0f;
    ge_cuv(1, mod_data::cuv_i_a, mod_data::clvrt_i_a, 1, rec, clv);
    EXPECT_EQ(rec.sc.end_us.dyn_r1.data(), kept);
    EXPECT_EQ(rec.sc.end_us.dyn_r1(2), -1.0f);

    ge_cuv(2, mod_data::cuv_i_a, mod_data::clvrt_i_a, 1, rec, clv);
    EXPECT_FALSE(rec.sc.end_us.dyn_r1.allocated());
    EXPECT_FALSE(rec.sc.end_ds.dyn_i2.allocated());

    mod_data::cuv_i_a(2).sc.end_us.dyn_r1.allocate(7);
    ge_cuv(1, mod_data::cuv_i_a, mod_data::clvrt_i_a, 1, rec, clv);
    ge_cuv(2, mod_data::cuv_i_a, mod_data::clvrt_i_a, 1, rec, clv);
    EXPECT_EQ(rec.sc.end_us.dyn_r1.size(), 7);
}

// ge_weir restores the working copies of the simple-connection coefficients.
TEST(Weir, WorkingCopiesReset) {
    Array1<weir_i> w(1);
    w(1).simple_c_pos = 0.5f;
    w(1).simple_c_neg = 0.25f;
    weir_i rec;
    ge_weir(1, w, rec);
    rec.simple_c_pos_c = 9.0f;
    ge_weir(1, w, rec);
    EXPECT_EQ(rec.simple_c_pos_c, 0.5f);
    EXPECT_EQ(rec.simple_c_neg_c, 0.25f);
}

// Fill raises the inverts and reduces the rise by the fill depth (hand values).
TEST(Culvert, EffectiveGeometryWithFill) {
    clvrt_i g;
    g.rise = 6.0f;
    g.inv_us = 100.0f;
    g.inv_ds = 99.0f;
    g.depth_fill = 1.5f;
    g.num_barrel = 4;
    g.is_filled = true;
    clvrt_effective_geometry(g);
    EXPECT_EQ(g.rise_eff, 4.5f);
    EXPECT_EQ(g.inv_us_eff, 101.5f);
    EXPECT_EQ(g.inv_ds_eff2, 100.5f);
    EXPECT_EQ(g.inv_eff_max, 101.5f);
    EXPECT_EQ(g.num_barrel_c, 4);
    g.is_filled = false;
    clvrt_effective_geometry(g);
    EXPECT_EQ(g.rise_eff, 6.0f);
    EXPECT_EQ(g.inv_us_eff2, 100.0f);
}

// Crest-shape factor: the order of the cases, the two formulas at h/L = 1 (hand:
// 1 - 2/18 = 0.888889; 0.866025 (1 + 0.2716/1.5) = 1.022834), and the L <= 0 limits.
TEST(Weir, CrestShapeFactor) {
    struct Case {
        bool l10, sharp, l9, ogee;
        float p, l, h, expect;
    };
    const Case cases[] = {
        {true, false, true, true, 2.0f, 1.0f, 1.0f, 1.14286f},
        {false, false, true, false, 0.0f, 1.0f, 1.0f, 1.14286f},
        {false, true, true, true, 2.0f, 1.0f, 1.0f, 1.0f},
        {false, false, true, false, 2.0f, 1.0f, 1.0f, 0.8888889f},
        {false, false, false, true, 2.0f, 2.0f, 2.0f, 1.0228338f},
        {false, false, true, false, 2.0f, 0.0f, 1.0f, 1.0f},
        {false, false, false, true, 2.0f, -1.0f, 1.0f, 0.866025f * (1.0f + 0.2716f / 0.5f)},
        {false, false, false, false, 2.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        weir_i w;
        w.weir_l10 = c.l10;
        w.is_sharp = c.sharp;
        w.weir_l9 = c.l9;
        w.is_ogee = c.ogee;
        const float f = crest_shape_factor(w, c.p, c.l, c.h);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_REL(f, c.expect, 1e-6);
    }
}

// Simple connection: flow = volume x coefficient / 3600, sign by direction; no flow below the
// minimum elevation; the lower stage raised to it; a step fraction of 1 or more held at 0.999.
TEST(Weir, SimpleConnection) {
    weir_i w;
    w.simple_c_pos_c = 0.36f;
    w.simple_c_neg_c = 0.72f;
    w.simple_el_min = 100.0f;
    const auto vol = [](float lo, float hi) { return 1000.0f * (hi - lo); };  // 1000 ft2 area
    EXPECT_REL(simple_connection_q(w, 103.0f, 101.0f, vol, 0.0f), 2000.0f * 0.36f / 3600.0f, 1e-6);
    EXPECT_REL(simple_connection_q(w, 101.0f, 103.0f, vol, 0.0f), -2000.0f * 0.72f / 3600.0f, 1e-6);
    EXPECT_REL(simple_connection_q(w, 103.0f, 95.0f, vol, 0.0f), 3000.0f * 0.36f / 3600.0f, 1e-6);
    EXPECT_EQ(simple_connection_q(w, 99.0f, 98.0f, vol, 0.0f), 0.0f);
    // 0.36 x 20000 s / 3600 = 2 >= 1: 0.999 of the volume moves in the step.
    EXPECT_REL(simple_connection_q(w, 103.0f, 101.0f, vol, 20000.0f), 2000.0f * 0.999f / 20000.0f, 1e-6);
}

// md_brdg copies the bridge and its weir; md_l_rc changes nothing.
TEST(Bridge, BridgeWithWeir) {
    mod_data::br_i_a.allocate(2);
    mod_data::weir_i_a.allocate(3);
    mod_data::br_i_a(2).hdr_i1 = 4;
    mod_data::weir_i_a(3).coef = 2.6f;
    ib_br key;
    key.nbr = 2;
    key.nweir = 3;
    br_i br;
    weir_i weir;
    md_brdg(key, br, weir);
    EXPECT_EQ(br.hdr_i1, 4);
    EXPECT_EQ(weir.coef, 2.6f);
    md_l_rc();
    ge_l_rc();
}

}  // namespace
}  // namespace wep
