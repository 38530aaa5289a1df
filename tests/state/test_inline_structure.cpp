// Inline-structure records: completion for the profile (open flags, lowest elevations,
// navigation-dam openings, gate tables, breach values, rule overrides), the gate refresh of an
// unsteady run, split-flow seeding, list constructors, deep copies and the breach_i image.
#include <gtest/gtest.h>

#include <vector>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/rule_table_fixture.h"
#include "state/structure_hooks.h"
#include "test_util.h"

namespace wep {
namespace {

// One inline structure (index 1) with four gate groups numbered 1..4, one weir, profile 1 of 1.
class InlineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        structure_hooks::reset();
        mod_data::npr = 1;
        mod_data::job_c_sav = job_c{};
        mod_data::weir_i_a.allocate(1);
        mod_data::weir_i_a(1).coef = 3.0f;
        mod_data::i_weir_i_a.allocate(1);
        mod_iw::i_weir_c_a.deallocate();
        mod_iw::m_i_weir_init(1);
        mod_profile::gate_open_prof_a.allocate(1, 40);
        mod_profile::gate_num_prof_a.allocate(1, 40);
        mod_profile::iw_sc_q_out_first_prof_a.allocate(1, 1);
        mod_profile::iw_sc_q_out_first_prof_a(1, 1) = 77.0f;
        i_weir_i& s = mod_data::i_weir_i_a(1);
        s.niw = 1;
        s.nw = 1;
        s.num_gate = 4;
        s.is_gate = true;
        s.is_gate_flow = true;
        for (int k = 1; k <= 4; ++k) {
            gate_i& g = s.gate(k);
            g.gate_no = k;
            g.invert = 100.0f + k;
            g.height = 4.0f;
            g.opening_max = 4.0f;
            g.top_elev = g.invert + g.height;
            mod_profile::gate_open_prof_a(1, k) = 1.0f;
            mod_profile::gate_num_prof_a(1, k) = 2;
        }
    }
    void TearDown() override { structure_hooks::reset(); }
    i_weir_i& stored() { return mod_data::i_weir_i_a(1); }
};

// Plain gates: openings and counts of the profile; all open; lowest sill is group 1's invert.
TEST_F(InlineFixture, GatesOfTheProfile) {
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    EXPECT_EQ(rec.gate(3).opening, 1.0f);
    EXPECT_EQ(rec.gate(3).num_open, 2);
    EXPECT_TRUE(rec.gate(4).is_open);
    EXPECT_EQ(rec.elmin_gate, 101.0f);
    EXPECT_EQ(rec.elmin, 101.0f);
    EXPECT_EQ(rec.elmin_clv, undefined);
    EXPECT_EQ(rec.q_first, 77.0f);
    EXPECT_EQ(weir.coef, 3.0f);
    EXPECT_TRUE(rec.is_gate_or_clv);
    EXPECT_FALSE(rec.is_gate_and_clv);
}

// Open flags (table of cases): num_open 0 never open; overflow gate with opening 0 open only with
// an open top (its invert becomes the top); a gate closed by sediment counts as closed.
TEST_F(InlineFixture, OpenFlagCases) {
    struct Case {
        int num_open;
        float opening;
        bool overflow, open_top, closed, expect_open;
        float expect_invert;
    };
    const Case cases[] = {
        {0, 2.0f, false, false, false, false, 101.0f},
        {1, 0.0f, true, false, false, false, 101.0f},
        {1, 0.0f, true, true, false, true, 105.0f},
        {1, 1.5f, true, false, false, true, 103.5f},
        {1, 2.0f, false, false, true, false, 101.0f},
        {1, 2.0f, true, true, true, true, 105.0f},
    };
    for (const Case& c : cases) {
        i_weir_i rec;
        rec.is_gate_flow = true;
        rec.num_gate = 1;
        gate_i& g = rec.gate(1);
        g.invert = 101.0f;
        g.top_elev = 105.0f;
        g.num_open = c.num_open;
        g.opening = c.opening;
        g.is_overflow = c.overflow;
        g.is_open_top = c.open_top;
        g.is_closed = c.closed;
        ge_in_w2(rec);
        EXPECT_EQ(g.is_open, c.expect_open);
        EXPECT_EQ(g.invert, c.expect_invert);
        EXPECT_EQ(rec.elmin_gate, c.expect_open ? c.expect_invert : undefined);
    }
}

// No gates: lowest elevations undefined unless culverts give one (higher effective invert).
TEST_F(InlineFixture, NoGatesCulvertsGiveLowest) {
    i_weir_i rec;
    EXPECT_FALSE(ge_in_w2(rec));
    EXPECT_EQ(rec.elmin, undefined);
    rec.is_clv = true;
    rec.num_clv = 2;
    rec.clvrt(1).inv_us_eff2 = 99.0f;
    rec.clvrt(1).inv_ds_eff2 = 98.0f;
    rec.clvrt(2).inv_us_eff2 = 97.0f;
    rec.clvrt(2).inv_ds_eff2 = 97.5f;
    EXPECT_TRUE(ge_in_w2(rec));
    EXPECT_EQ(rec.elmin_clv, 97.5f);
    EXPECT_EQ(rec.elmin, 97.5f);
    EXPECT_EQ(rec.elmin_gate, undefined);
}

// Navigation dam, total opening 2.5 over four groups: groups 1-2 full, group 3 at half of its
// largest opening, group 4 keeps its opening with num_open 0.
TEST_F(InlineFixture, NavigationDamFractionalOpening) {
    stored().is_nav_dam = true;
    stored().is_gate_flow = false;  // set by the completion for a dam with gates
    stored().gate(4).opening = 0.7f;
    mod_iw::i_weir_c_a(1).open_total = 2.5f;
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    EXPECT_TRUE(rec.is_gate_flow);
    EXPECT_EQ(rec.gate(1).opening, 4.0f);
    EXPECT_EQ(rec.gate(2).opening, 4.0f);
    EXPECT_EQ(rec.gate(3).opening, 2.0f);
    EXPECT_EQ(rec.gate(3).num_open, 2);
    EXPECT_EQ(rec.gate(4).opening, 0.7f);
    EXPECT_EQ(rec.gate(4).num_open, 0);
    EXPECT_FALSE(rec.gate(4).is_open);
}

// Gate table: the profile opening of group 1 goes in as the table input, the count asked is
// group 1's open-gate count, every group's num_open is the opening truncated. The user table
// gives group k the opening k m / 7.2 at m: 0.5 k at 3.6; with fewer values asked than
// groups, group 4 would keep its profile opening 1.
TEST_F(InlineFixture, GateTableOfTheProfile) {
    stored().is_gate_table = true;
    stored().gate_key.table_pt = 1;
    mod_data::table_var_a.allocate(1);
    mod_data::table_var_a(1) = test::rule_table({0, 7.2f}, {1, 2, 3, 4}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    mod_profile::gate_open_prof_a(1, 1) = 3.6f;
    mod_profile::gate_num_prof_a(1, 1) = 4;
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(rec.gate(k).opening, 0.5f * k) << "group " << k;
    EXPECT_EQ(rec.gate(2).num_open, 3);
}

// Breach values of the profile come from the per-profile breach table (also in unsteady runs).
TEST_F(InlineFixture, BreachOfTheProfile) {
    mod_profile::levee_breach_prof_a.allocate(1);
    levee_breach_prof& p = mod_profile::levee_breach_prof_a(1);
    for (auto* a : {&p.width_prof_a, &p.bottom_prof_a, &p.pipe_top_prof_a, &p.ss_left_prof_a, &p.ss_right_prof_a})
        a->allocate(1);
    p.is_active_prof_a.allocate(1);
    p.is_pipe_prof_a.allocate(1);
    p.width_prof_a(1) = 30.0f;
    p.bottom_prof_a(1) = 95.0f;
    p.is_active_prof_a(1) = true;
    stored().breach.is_prof = true;
    stored().breach.breach_pt = 1;
    mod_data::job_c_sav.is_unsteady = true;
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    EXPECT_EQ(rec.breach.width, 30.0f);
    EXPECT_EQ(rec.breach.elev, 95.0f);
    EXPECT_TRUE(rec.breach.is_active);
    EXPECT_FALSE(rec.breach.is_piping);
}

// Rule overrides apply only the values whose switches are on.
TEST_F(InlineFixture, RuleOverrides) {
    mod_data::rule_con_a.allocate(1);
    rule_con& rc = mod_data::rule_con_a(1);
    rc.weir_coef = 2.5f;
    rc.is_weir_coef = true;
    rc.weir_elev_min = 90.0f;  // switch off: not applied
    rc.weir_c_neg = 0.3f;
    rc.is_weir_c_neg = true;
    rc.gate_group_rule(2).coef_orifice = 0.8f;
    rc.gate_group_rule(2).is_coef_orifice = true;
    rc.gate_group_rule(2).head_exp = 0.4f;
    stored().is_rule = true;
    stored().rule_con_pt = 1;
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    EXPECT_EQ(weir.coef, 2.5f);
    EXPECT_EQ(weir.el_min_weir, 0.0f);
    EXPECT_EQ(weir.simple_c_neg_c, 0.3f);
    EXPECT_EQ(rec.gate(2).coef_orifice, 0.8f);
    EXPECT_EQ(rec.gate(2).head_exp, 0.0f);
    EXPECT_EQ(mod_data::weir_i_a(1).coef, 3.0f);  // the stored weir is untouched
}

// Unsteady refresh (unsteady run with word 65 on): each group at the stored opening of its
// operation record (here only group 3 open, 0.5 ft); is_gate_flow follows the lowest open
// sill; without word 65 the record stays as the profile completion left it (every group at
// its profile opening of 1 ft). The update refreshes again from the records.
TEST_F(InlineFixture, UnsteadyGateRefresh) {
    mod_un_data::gate_con_a.allocate(4);
    for (int k = 1; k <= 4; ++k) {
        stored().gate(k).gate_con_pt = k;
        mod_un_data::gate_con_a(k).opening = k == 3 ? 0.5f : 0.0f;
    }
    mod_data::job_c_sav.is_unsteady = true;
    i_weir_i rec;
    weir_i weir;
    md_in_w(1, rec, weir);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(rec.gate(k).opening, 1.0f) << "group " << k;
    mod_data::job_c_sav.w65 = true;
    md_in_w(1, rec, weir);
    EXPECT_TRUE(rec.is_gate_flow);
    EXPECT_EQ(rec.elmin_gate, 103.0f);
    EXPECT_FALSE(rec.gate(1).is_open);
    EXPECT_TRUE(rec.gate(3).is_open);
    EXPECT_EQ(rec.gate(3).opening, 0.5f);
    mod_un_data::gate_con_a(1).opening = 2.0f;
    md_in_w_update(1, rec, weir);
    EXPECT_TRUE(rec.gate(1).is_open);
    EXPECT_EQ(rec.elmin_gate, 101.0f);
}

// msp_beg seeds the split-flow entry only with a flow in (0, 1e38) and the switch on.
TEST_F(InlineFixture, SplitFlowSeeding) {
    mod_spec::msp_init(2);
    stored().nsp = 2;
    stored().is_q_first_prof = true;
    node nd;
    nd.node_type = 10;
    nd.type_pt = 1;
    for (float q : {0.0f, -5.0f, undefined}) {
        mod_profile::iw_sc_q_out_first_prof_a(1, 1) = q;
        msp_beg(nd);
        EXPECT_EQ(mod_spec::spec_a(2).q, undefined);
    }
    mod_profile::iw_sc_q_out_first_prof_a(1, 1) = 12.0f;
    stored().is_q_first_prof = false;
    msp_beg(nd);
    EXPECT_EQ(mod_spec::spec_a(2).q, undefined);
    stored().is_q_first_prof = true;
    nd.node_type = 1;
    msp_beg(nd);
    EXPECT_EQ(mod_spec::spec_a(2).q, undefined);
    nd.node_type = 11;
    msp_beg(nd);
    EXPECT_EQ(mod_spec::spec_a(2).q, 12.0f);
}

// List constructors: empty lists for 0; a later, larger count grows the navigation-dam list
// keeping its entries; words 44 and 45 start at 3.4e38.
TEST(InlineLists, Constructors) {
    mod_spec::msp_init(0);
    EXPECT_EQ(mod_spec::spec_a.size(), 0);
    mod_iw::i_weir_c_a.deallocate();
    mod_iw::m_i_weir_init(0);
    EXPECT_TRUE(mod_iw::i_weir_c_a.allocated());
    EXPECT_EQ(mod_iw::i_weir_c_a.size(), 0);
    mod_iw::i_weir_c_a.deallocate();
    mod_iw::m_i_weir_init(2);
    EXPECT_EQ(mod_iw::i_weir_c_a(2).ctrl(36), undefined);
    EXPECT_EQ(mod_iw::i_weir_c_a(2).ctrl(37), undefined);
    mod_iw::i_weir_c_a(2).open_total = 1.5f;
    mod_iw::m_i_weir_init(3);
    EXPECT_EQ(mod_iw::num_i_weir, 3);
    EXPECT_EQ(mod_iw::i_weir_c_a.size(), 3);
    EXPECT_EQ(mod_iw::i_weir_c_a(2).open_total, 1.5f);
    EXPECT_EQ(mod_iw::i_weir_c_a(3).ctrl(36), undefined);
}

// Deep copy of the reserved components: same sizes keep storage, other sizes reallocate,
// an unallocated source frees.
TEST(InlineCopy, ReservedComponents) {
    i_weir_i a, b, rec;
    a.ext(2).dyn3.allocate(5);
    a.ext(2).dyn3(5) = 1.0f;
    b.ext(2).dyn3.allocate(6);
    deep_copy(rec, a);
    const float* kept = rec.ext(2).dyn3.data();
    a.ext(2).dyn3(5) = 2.0f;
    deep_copy(rec, a);
    EXPECT_EQ(rec.ext(2).dyn3.data(), kept);
    EXPECT_EQ(rec.ext(2).dyn3(5), 2.0f);
    deep_copy(rec, b);
    EXPECT_EQ(rec.ext(2).dyn3.size(), 6);
    deep_copy(rec, i_weir_i{});
    EXPECT_FALSE(rec.ext(2).dyn3.allocated());
}

// breach_i image: 88 bytes, coef at 52, breach_pt at 60, is_prof at 64, last word at 84.
TEST(BreachImage, OffsetsAndRoundTrip) {
    breach_i b;
    b.sta_cl_in = 1.0f;
    b.coef = 2.6f;
    b.breach_pt = 3;
    b.is_prof = true;
    b.is_piping = true;
    b.w22 = 9;
    b.elev_pipe_top = undefined;
    std::vector<uint8_t> buf(breach_i_bytes + 4, 0xCD);
    encode_breach_i(buf.data(), b);
    EXPECT_EQ(buf[breach_i_bytes], 0xCD);
    EXPECT_EQ(decode_r4(&buf[0]), 1.0f);
    EXPECT_EQ(decode_i4(&buf[16]), static_cast<int32_t>(0x7F7FC99E));
    EXPECT_EQ(decode_r4(&buf[52]), 2.6f);
    EXPECT_EQ(decode_i4(&buf[60]), 3);
    EXPECT_EQ(decode_i4(&buf[64]), -1);
    EXPECT_EQ(decode_i4(&buf[68]), 0);
    EXPECT_EQ(decode_i4(&buf[76]), -1);
    EXPECT_EQ(decode_i4(&buf[84]), 9);
    EXPECT_EQ(decode_breach_i(buf.data()), b);
}

// A gate-group count beyond the 20 slots of the record stops the run through the failure path.
TEST_F(InlineFixture, GateCountBeyondSlotsStops) {
    i_weir_i rec;
    rec.num_gate = 21;
    weir_i weir;
    test::CaptureOutput out;
    EXPECT_THROW(ge_in_w(1, mod_iw::i_weir_c_a, mod_data::weir_i_a, 1, rec, weir), RunStop);
    EXPECT_NE(out.text().find("gate groups (21) of inline structure 1 exceeds its limit of 20"), std::string::npos);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// msp_beg for a culvert-group node (type 9): the culvert structure's first guess of the profile
// seeds its split-flow entry when its switch is on.
TEST(InlineLists, SplitFlowSeedingOfCulvertConnection) {
    mod_data::npr = 1;
    mod_data::cuv_i_a.allocate(1);
    mod_data::clvrt_i_a.allocate(1);
    cuv_i& c = mod_data::cuv_i_a(1);
    c.is_sc = true;
    c.sc.nsp = 1;
    c.sc.is_q_first_prof = true;
    mod_profile::c_sc_q_out_first_prof_a.allocate(1, 1);
    mod_profile::c_sc_q_out_first_prof_a(1, 1) = 33.0f;
    mod_spec::msp_init(1);
    node nd;
    nd.node_type = 9;
    nd.type_pt = 1;
    msp_beg(nd);
    EXPECT_EQ(mod_spec::spec_a(1).q, 33.0f);
}

}  // namespace
}  // namespace wep
