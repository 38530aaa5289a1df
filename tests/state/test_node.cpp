// Node record completion, run-control copies and the byte images of node, job_c and wsprof.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "core/binary_stream.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/node.h"
#include "state/xs_elev_summary.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep {
namespace {

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::size = size_rec{};
        mod_data::size.num_node = 8;
        mod_data::size.num_prof = 2;
        mod_data::size.num_q_change = 3;
        mod_data::size.num_xs = 4;
        mod_data::md_init();
        mod_data::is_q1d = false;
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_subcritical = true;
        mod_sed::is_unsteady_sed = false;
        mod_v_q::is_flow_solve = false;
        mod_v_q::q_nsec_a.deallocate();
        for (int32_t i = 1; i <= 8; ++i) {
            node& n = mod_data::node_a(i);
            n.node_type = 1;
            n.ns = i;
            n.len_lob = 10.0f * i;
            n.len_ch = 10.0f * i + 1;
            n.len_rob = 10.0f * i + 2;
        }
        // Profile 1: flow 50 from node 2, 200 from node 4, -20 from node 7.
        mod_data::q_num_a(1) = 3;
        mod_data::q_node_a(1, 1) = 2;
        mod_data::q_node_a(2, 1) = 4;
        mod_data::q_node_a(3, 1) = 7;
        mod_data::q_a(1, 1) = 50.0f;
        mod_data::q_a(2, 1) = 200.0f;
        mod_data::q_a(3, 1) = -20.0f;
        mod_data::npr = 1;
    }
    void TearDown() override {
        mod_sed::is_unsteady_sed = false;
        mod_v_q::is_flow_solve = false;
        mod_v_q::q_nsec_a.deallocate();
    }
};

// Flow look-up and minimum-flow rule, cases worked by hand from the completion rules.
TEST_F(NodeTest, FlowCompletionTable) {
    struct Case {
        int32_t i;
        float q, q_prof;
    } cases[] = {
        {1, undefined, undefined},  // above the first location: max(undefined, 0.1) stays undefined
        {2, 50.0f, 50.0f},          // on a location
        {3, 50.0f, 50.0f},          // between locations: the one above
        {4, 200.0f, 200.0f},
        {6, 200.0f, 200.0f},
        {7, 0.02f, -20.0f},         // negative flow: max(-20, min(0.001*20, 0.1))
        {8, 0.02f, -20.0f},
    };
    for (const Case& c : cases) {
        node nd;
        md_node(c.i, nd);
        EXPECT_FLOAT_EQ(nd.q, c.q) << "node " << c.i;
        EXPECT_FLOAT_EQ(nd.q_prof, c.q_prof) << "node " << c.i;
        // Written back into the table.
        EXPECT_FLOAT_EQ(mod_data::node_a(c.i).q, c.q);
        EXPECT_FLOAT_EQ(mod_data::node_a(c.i).q_prof, c.q_prof);
    }
}

// The result does not depend on the search position left by earlier calls.
TEST_F(NodeTest, OrderOfCallsDoesNotMatter) {
    node nd;
    for (int32_t i : {8, 1, 5, 2, 7, 3}) md_node(i, nd);
    md_node(3, nd);
    EXPECT_FLOAT_EQ(nd.q, 50.0f);
    md_node(1, nd);
    EXPECT_FLOAT_EQ(nd.q, undefined);
}

// Post-processor and finite-volume runs skip the minimum flow; a small flow keeps its value.
TEST_F(NodeTest, MinimumFlowSkippedForPostProcessorAndFiniteVolume) {
    node nd;
    mod_data::job_c_sav.is_post_processor = true;
    md_node(7, nd);
    EXPECT_FLOAT_EQ(nd.q, -20.0f);
    mod_data::job_c_sav.is_post_processor = false;
    mod_data::is_q1d = true;
    md_node(7, nd);
    EXPECT_FLOAT_EQ(nd.q, -20.0f);
    mod_data::is_q1d = false;
    mod_data::q_a(1, 1) = 50.0f;  // 50 -> minimum 0.05, q stays 50
    md_node(2, nd);
    EXPECT_FLOAT_EQ(nd.q, 50.0f);
}

// Split-flow solving: q undefined until the flow arrays are sized, then the assigned flow;
// q_prof kept. A node past the sized arrays keeps q undefined.
TEST_F(NodeTest, SplitFlowOverride) {
    node nd;
    mod_data::node_a(3).q_prof = 123.0f;
    mod_v_q::is_flow_solve = true;
    md_node(3, nd);
    EXPECT_FLOAT_EQ(nd.q, undefined);
    EXPECT_FLOAT_EQ(nd.q_prof, 123.0f);
    mod_v_q::q_nsec_a.allocate(4);
    for (int32_t i = 1; i <= 4; ++i) mod_v_q::q_nsec_a(i) = 10.0f * i;
    md_node(3, nd);
    EXPECT_FLOAT_EQ(nd.q, 30.0f);
    EXPECT_FLOAT_EQ(nd.q_prof, 123.0f);
    md_node(6, nd);
    EXPECT_FLOAT_EQ(nd.q, undefined);
}

// Unsteady sediment outside the initial conditions: flows are not completed nor written.
TEST_F(NodeTest, UnsteadySedimentSkipsCompletionOutsideInitialConditions) {
    mod_sed::is_unsteady_sed = true;
    mod_data::node_a(4).q = 7.0f;
    node nd;
    md_node(4, nd);
    EXPECT_FLOAT_EQ(nd.q, 7.0f);
    mod_data::job_c_sav.is_icond = true;
    md_node(4, nd);
    EXPECT_FLOAT_EQ(nd.q, 200.0f);
}

// Supercritical runs borrow the lengths of the node above, skipping up to two lateral structures.
TEST_F(NodeTest, SupercriticalLengthBorrowing) {
    mod_data::job_c_sav.is_subcritical = false;
    mod_data::node_a(2).node_type = 6;
    mod_data::node_a(3).node_type = 6;
    node nd;
    md_node(4, nd);  // nodes 3, 2 lateral: takes node 1
    EXPECT_FLOAT_EQ(nd.len_lob, 10.0f);
    EXPECT_FLOAT_EQ(nd.len_ch, 11.0f);
    EXPECT_FLOAT_EQ(nd.len_rob, 12.0f);
    EXPECT_FLOAT_EQ(mod_data::node_a(4).len_lob, 40.0f);  // table unchanged
    mod_data::node_a(1).node_type = 6;
    md_node(4, nd);  // three laterals above: own lengths
    EXPECT_FLOAT_EQ(nd.len_lob, 40.0f);
    md_node(1, nd);  // node 1 never borrows
    EXPECT_FLOAT_EQ(nd.len_lob, 10.0f);
    mod_data::node_a(6).node_type = 5;
    md_node(6, nd);  // inline structure keeps its lengths
    EXPECT_FLOAT_EQ(nd.len_lob, 60.0f);
    mod_data::job_c_sav.is_subcritical = true;
    md_node(4, nd);
    EXPECT_FLOAT_EQ(nd.len_lob, 40.0f);
}

// Node image: 176 bytes, doubles at 72/80, texts at 120/136/152/160, true = all bits set.
TEST(NodeImage, LayoutAndRoundTrip) {
    node n;
    n.node_type = 3;
    n.mann_cal_pt = 9;
    n.q = 1.5f;
    n.q_prof = 2.5f;
    n.rs = 1234.5;
    n.rs_2 = -7.25;
    n.is_sp_end = true;
    n.is_mann_cal = true;
    n.river_name = "Big River";
    n.reach_name = "Upper";
    n.rs_text = "1234.5";
    n.node_name = "Pond";
    std::vector<uint8_t> b(node_bytes);
    encode_node(b.data(), n);
    EXPECT_EQ(node_bytes, 176u);
    EXPECT_EQ(decode_i4(&b[0]), 3);
    EXPECT_EQ(decode_i4(&b[44]), 9);
    EXPECT_FLOAT_EQ(decode_r4(&b[48]), 1.5f);
    EXPECT_FLOAT_EQ(decode_r4(&b[64]), 2.5f);
    EXPECT_DOUBLE_EQ(decode_r8(&b[72]), 1234.5);
    EXPECT_DOUBLE_EQ(decode_r8(&b[80]), -7.25);
    EXPECT_EQ(decode_i4(&b[92]), -1);
    EXPECT_EQ(decode_i4(&b[96]), 0);
    EXPECT_EQ(decode_i4(&b[104]), -1);
    EXPECT_EQ(decode_text(&b[120], 16), "Big River       ");
    EXPECT_EQ(decode_text(&b[152], 8), "1234.5  ");
    EXPECT_EQ(decode_text(&b[160], 16), "Pond            ");
    const node r = decode_node(b.data());
    EXPECT_DOUBLE_EQ(r.rs, 1234.5);
    EXPECT_TRUE(r.is_sp_end);
    EXPECT_FALSE(r.is_pump_end);
    EXPECT_EQ(r.reach_name, "Upper           ");
}

// Run-control image: 324 bytes; word k at offset 4(k-1); plan name in words 79-81.
TEST(JobCImage, LayoutAndRoundTrip) {
    job_c j;
    j.log_level = 4;
    j.unit_un = 39;
    j.num_q2d = 2;
    j.hour_start = 6.5f;
    j.is_htab = true;
    j.is_mann_tab_flow_geo = true;
    j.is_post_processor = true;
    j.w78 = true;
    j.plan_short = "PlanA";
    std::vector<uint8_t> b(job_c_bytes);
    encode_job_c(b.data(), j);
    EXPECT_EQ(job_c_bytes, 324u);
    EXPECT_EQ(decode_i4(&b[0]), 4);
    EXPECT_EQ(decode_i4(&b[4 * 7]), 39);        // word 8
    EXPECT_EQ(decode_i4(&b[4 * 40]), 2);        // word 41
    EXPECT_FLOAT_EQ(decode_r4(&b[4 * 41]), 6.5f);  // word 42
    EXPECT_EQ(decode_i4(&b[4 * 42]), -1);       // word 43
    EXPECT_EQ(decode_i4(&b[4 * 47]), -1);       // word 48
    EXPECT_EQ(decode_i4(&b[4 * 73]), -1);       // word 74
    EXPECT_EQ(decode_i4(&b[4 * 77]), -1);       // word 78
    EXPECT_EQ(decode_text(&b[4 * 78], 12), "PlanA       ");
    const job_c r = decode_job_c(b.data());
    EXPECT_EQ(r.unit_un, 39);
    EXPECT_TRUE(r.is_post_processor);
    EXPECT_FALSE(r.is_steady);
    EXPECT_FLOAT_EQ(r.hour_start, 6.5f);
}

// wsprof: 140 bytes; a new element holds 7F7FFFFD in words 1, 2, 4 and undefined in 27.
TEST(WsprofImage, InitialStateAndLayout) {
    wsprof w;
    w.ice_area[0] = 5.0f;  // words not set by the initial state keep their value
    wsprof_init(w);
    std::vector<uint8_t> b(wsprof_bytes);
    encode_wsprof(b.data(), w);
    EXPECT_EQ(wsprof_bytes, 140u);
    EXPECT_EQ(static_cast<uint32_t>(decode_i4(&b[0])), 0x7F7FFFFDu);
    EXPECT_EQ(static_cast<uint32_t>(decode_i4(&b[4])), 0x7F7FFFFDu);
    EXPECT_EQ(static_cast<uint32_t>(decode_i4(&b[12])), 0x7F7FFFFDu);
    EXPECT_EQ(static_cast<uint32_t>(decode_i4(&b[104])), 0x7F7FC99Eu);  // wsel undefined
    EXPECT_FLOAT_EQ(decode_r4(&b[24]), 5.0f);
    EXPECT_GT(w.wsel_sub, w.wsel);  // larger than undefined, both "not computed" against 3e38
    EXPECT_GT(w.wsel, 3.0e38f);
    w.is_internal = true;
    w.npr_last = 3;
    encode_wsprof(b.data(), w);
    EXPECT_EQ(decode_i4(&b[120]), 3);
    EXPECT_EQ(decode_i4(&b[136]), -1);
    EXPECT_TRUE(decode_wsprof(b.data()).is_internal);
}

// md_job_c saves a whole copy; md_wsprf copies num_xs records into wsprof_ice.
TEST_F(NodeTest, RunControlAndProfileCopies) {
    job_c j;
    j.num_xs = 2;
    j.npr = 5;
    md_job_c(j);
    EXPECT_EQ(mod_data::job_c_sav.npr, 5);
    Array1<wsprof> from(4);
    for (int k = 1; k <= 4; ++k) from(k).wsel = static_cast<float>(k);
    mod_data::wsprof_ice.fill(wsprof{});
    md_wsprf(from);
    EXPECT_FLOAT_EQ(mod_data::wsprof_ice(2).wsel, 2.0f);
    EXPECT_FLOAT_EQ(mod_data::wsprof_ice(3).wsel, 0.0f);
}

// More flow-change locations than the table holds stop the run instead of reading past it.
TEST_F(NodeTest, TooManyFlowLocationsStop) {
    test::CaptureOutput out;
    mod_data::q_num_a(1) = 4;
    node nd;
    EXPECT_THROW(md_node(2, nd), RunStop);
    EXPECT_NE(out.text().find("Profile 1 has 4 flow-change locations; the limit is 3."), std::string::npos);
}

}  // namespace
// The node kinds carry the type codes of the node table of the geometry/plan run file, and
// the two groups are the internal boundaries on a reach (2-4) and the nodes with an
// inline-structure record (5, 10, 11) (truth: that table and its notes on types 9-11).
TEST(NodeKind, CodesAndGroupsOfTheNodeTable) {
    const std::vector<std::pair<int32_t, int32_t>> codes = {
        {node_kind::cross_section, 1},      {node_kind::culvert, 2},           {node_kind::bridge, 3},
        {node_kind::multiple_opening, 4},   {node_kind::inline_structure, 5},  {node_kind::lateral_structure, 6},
        {node_kind::no_data, 7},            {node_kind::storage_area, 8},      {node_kind::culvert_connection, 9},
        {node_kind::inline_connection, 10}, {node_kind::inline_htab, 11},      {node_kind::pump_station, 12}};
    for (const auto& [named, code] : codes) EXPECT_EQ(named, code);
    for (int32_t t = 0; t <= 13; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(node_kind::is_ib(t), t >= 2 && t <= 4);
        EXPECT_EQ(node_kind::is_inline(t), t == 5 || t == 10 || t == 11);
    }
}

}  // namespace wep

namespace wep {
namespace {

// The lowest-point record of a working section: a plain section's summary is taken again
// from its last build only while its ground points and bank stations are bit for bit the
// same. Truth: se_elmin on a copy of the record (which held the same values before, so that
// the positions the summary leaves show), position by position, and the lowest ground of
// the points. Each step changes one thing against the step before it.
TEST(ElmnSav, PlainSectionSummaryTakenAgainOnlyForTheSameGround) {
    auto xs = std::make_unique<xs_i>();
    xs->nxs = 3;
    xs->num_se = 1;
    struct Step {
        const char* what;
        float bottom, bank_r, extra;  // lowest ground (ft), right bank station (ft), a point at 60 ft when > 0
        bool levee;
    } steps[] = {{"first", 10.0f, 40.0f, 0.0f, false},       {"the same", 10.0f, 40.0f, 0.0f, false},
                 {"the bottom lowered", 9.5f, 40.0f, 0.0f, false}, {"the same again", 9.5f, 40.0f, 0.0f, false},
                 {"a bank station moved", 9.5f, 35.0f, 0.0f, false}, {"a levee", 9.5f, 35.0f, 0.0f, true},
                 {"the levee gone", 9.5f, 35.0f, 0.0f, false},   {"a point added", 9.5f, 35.0f, 14.0f, false},
                 {"the same points", 9.5f, 35.0f, 14.0f, false}};
    float before = 1000.0f;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        se_line& se = xs->se;
        const float pts[][2] = {{0, 20}, {10, st.bottom + 2.0f}, {20, st.bottom}, {30, st.bottom + 1.0f}, {50, 20}};
        se.num = 0;
        for (const auto& p : pts) {
            ++se.num;
            se.sta(se.num) = p[0];
            se.el(se.num) = p[1];
        }
        if (st.extra > 0.0f) {
            ++se.num;
            se.sta(se.num) = 60.0f;
            se.el(se.num) = st.extra;
        }
        xs->se_set(1) = se;
        xs->chst_l = 10.0f;
        xs->chst_r = st.bank_r;
        xs->levee.is_l = st.levee;
        xs->levee.sta_l = 5.0f;
        xs->levee.el_l = 25.0f;
        for (int k = 1; k <= 31; ++k) xs->elmin.w(k) = before + static_cast<float>(k);  // what the record held
        before += 100.0f;
        auto fresh = std::make_unique<xs_i>(*xs);
        se_elmin(*fresh, -1.0e38f, 1.0e38f, fresh->elmin);
        fresh->elmin.w(12) = fresh->elmin.w(13);
        elmn_sav(*xs);
        for (int k = 1; k <= 31; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(xs->elmin.w(k)), std::bit_cast<uint32_t>(fresh->elmin.w(k))) << k;
        EXPECT_EQ(xs->elmin.w(1), st.bottom);  // the lowest ground point
    }
}

}  // namespace
}  // namespace wep
