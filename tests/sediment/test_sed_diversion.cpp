// Lateral-structure diversion and waiting extra mass on the two-reach fixture (the
// structure runs along nodes 1, 2 and 5): the diverted share Qdiv / (Qn + Qdiv) of every
// class up to the class limit, what is passed on to the receiving sections (one node, or
// per entry by flow share to the section after the receiving one), two structures at a
// node, and extra mass that enters exactly once; the exchange record filled from a
// structure's steady records. Truth: shares computed by hand.
#include <gtest/gtest.h>

#include "sed_model_fixture.h"
#include "sediment/sed_diversion.h"
#include "sediment/sed_lw_flows.h"
#include "state/topology.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_steady_node.h"
#include "test_util.h"

namespace wep {
namespace {

class SedDiversion : public ::testing::Test {
protected:
    job_c job;
    Array1<sed_lw_exchange> lw;
    sed_t_mass_rec mass;
    sed_t_ct ct;
    static constexpr float bottom[8] = {};
    void SetUp() override {
        test::sed_two_reach_model(job);
        test::sed_two_reach_geometry(bottom);
        mod_data::q_a(2, 1) = 900.0f;  // the river at node 2
        mod_ibc::node2ics.allocate(8);
        mod_ibc::ics2node.allocate(8);
        for (int k = 1; k <= 8; ++k) mod_ibc::node2ics(k) = mod_ibc::ics2node(k) = k;
        // Receiving sections 7 and 8 (columns 1 and 2).
        mod_sed::ms_init_sed_lat_extra(2);
        mod_sed::sed_nsec_lat_extra_a(7) = 1;
        mod_sed::sed_nsec_lat_extra_a(8) = 2;
        lw.allocate(2);
        for (int s = 1; s <= 2; ++s) structure(s, 0.0f);
        ct.node = 2;
        for (int k = 1; k <= 20; ++k) mass.mass_out_a(k) = 10.0f * k;
        mass.mass_out_a(21) = 2100.0f;
    }
    // Structure s along nodes 1, 2, 5 taking q over its segment at node 2.
    void structure(int s, float q) {
        sed_lw_exchange& e = lw(s);
        e.num_node_lw = 3;
        e.node_lw_a.allocate(3);
        e.node_lw_a(1) = 1;
        e.node_lw_a(2) = 2;
        e.node_lw_a(3) = 5;
        e.q_seg_a.allocate(2);
        e.q_seg_a(1) = 1000.0f;  // at node 1: not this node's
        e.q_seg_a(2) = q;
    }
    static void at_node2(int first, int limit1, int second = 0, int limit2 = 0) {
        mod_sed::sed_nsec_lw_a(1, 2) = first;
        mod_sed::sed_nsec_lw_a(2, 2) = second;
        mod_sed::sed_nsec_lw_a(3, 2) = limit1;
        mod_sed::sed_nsec_lw_a(4, 2) = limit2;
    }
    void divert() { divert_with(lw); }
    void divert_with(const Array1<sed_lw_exchange>& a) { sed_seg_lw(job, mod_sed::sed_con, ct, mass, a, mod_sed::sed_store_a); }
    static float waiting(int col, int k) { return mod_sed::sed_lat_extra_a(k, col); }
};

// 100 cfs over the structure at a node carrying 900: 10 % of every class leaves the load
// (the lateral group loses it: lateral mass of the flow entering the next section); a limit of 6 diverts classes 1..5 only, 0 or 1 all; negative segment
// flows divert nothing. Nothing is passed on unless the water enters another reach.
TEST_F(SedDiversion, ShareOfEveryDivertedClass) {
    struct Case {
        int limit;
        float q;
        int last;      // last class diverted
        double share;
    } cases[] = {{0, 100, 20, 0.1}, {1, 100, 20, 0.1}, {6, 100, 5, 0.1}, {0, -50, 20, 0.0}};
    for (const Case& c : cases) {
        for (int k = 1; k <= 20; ++k) mass.mass_out_a(k) = 10.0f * k;
        mass.mass_extra_a.fill(0.0f);
        structure(1, c.q);
        at_node2(1, c.limit);
        divert();
        for (int k = 1; k <= 20; ++k) {
            const double s = k <= c.last ? c.share : 0.0;
            EXPECT_REL(mass.mass_out_a(k), 10.0 * k * (1 - s), 1e-6) << c.limit << " " << k;
            EXPECT_ABS(mass.mass_extra_a(k), -10.0 * k * s, 1e-5) << c.limit << " " << k;
        }
        EXPECT_EQ(mass.mass_out_a(21), 2100.0f);  // the total word is not changed
        EXPECT_EQ(waiting(1, 3), 0.0f);
    }
}

// Passing on: to one receiving node (the second receiving entry), or per entry sent from
// this node by its flow share to the section after its receiving node; a diverted flow of
// 0.001 cfs or less leaves the reach but is not passed on.
TEST_F(SedDiversion, DivertedMassWaitsAtTheReceivingSections) {
    structure(1, 100.0f);
    at_node2(1, 0);
    sed_lw_exchange& e = lw(1);
    e.is_sed_pass = true;
    e.is_recv_one = true;
    e.node_recv_a.allocate(2);
    e.node_recv_a(1) = 6;
    e.node_recv_a(2) = 7;
    divert();
    EXPECT_REL(waiting(1, 4), 0.1 * 40, 1e-5);
    EXPECT_EQ(waiting(2, 4), 0.0f);

    mod_sed::sed_lat_extra_a.fill(0.0f);
    e.is_recv_one = false;
    e.num_recv = 3;
    e.node_send_a.allocate(3);
    e.node_recv_a.allocate(3);
    e.q_recv_a.allocate(3);
    const int send[3] = {2, 2, 1}, recv[3] = {6, 7, 6};
    const float q[3] = {60, 40, 500};
    for (int j = 1; j <= 3; ++j) {
        e.node_send_a(j) = send[j - 1];
        e.node_recv_a(j) = recv[j - 1];
        e.q_recv_a(j) = q[j - 1];
    }
    for (int k = 1; k <= 20; ++k) mass.mass_out_a(k) = 10.0f * k;
    divert();
    const double d4 = 0.1 * 40;
    EXPECT_REL(waiting(1, 4), 0.6 * d4, 1e-5);  // after node 6: node 7
    EXPECT_REL(waiting(2, 4), 0.4 * d4, 1e-5);  // after node 7: node 8

    mod_sed::sed_lat_extra_a.fill(0.0f);
    structure(1, 0.0009f);
    for (int k = 1; k <= 20; ++k) mass.mass_out_a(k) = 10.0f * k;
    divert();
    EXPECT_LT(mass.mass_out_a(4), 40.0f);
    EXPECT_EQ(waiting(1, 4), 0.0f);
    EXPECT_EQ(waiting(2, 4), 0.0f);
}

// Two structures at one node: the second takes its share of what the first left, and each
// passes on only its own diverted mass; the lateral group loses what both diverted.
TEST_F(SedDiversion, TwoStructuresAtOneNode) {
    structure(1, 100.0f);     // 100 / (900 + 100)
    structure(2, 225.0f);     // 225 / (900 + 225) = 0.2
    at_node2(1, 0, 2, 0);
    for (int s = 1; s <= 2; ++s) {
        lw(s).is_sed_pass = lw(s).is_recv_one = true;
        lw(s).node_recv_a.allocate(2);
        lw(s).node_recv_a(2) = s == 1 ? 7 : 8;
    }
    divert();
    for (int k : {1, 10, 20}) {
        const double m = 10.0 * k;
        EXPECT_REL(mass.mass_out_a(k), m * 0.9 * 0.8, 1e-5) << k;
        EXPECT_REL(waiting(1, k), m * 0.1, 1e-5) << k;
        EXPECT_REL(waiting(2, k), m * 0.9 * 0.2, 1e-5) << k;
        EXPECT_REL(mass.mass_extra_a(k), -(m * 0.1 + m * 0.9 * 0.2), 1e-5) << k;
        // The reach keeps what did not leave: out + diverted = the load.
        EXPECT_REL(mass.mass_out_a(k) + waiting(1, k) + waiting(2, k), m, 1e-6) << k;
    }
}

// Waiting mass at a node enters once: the lateral column (also added to the lateral group) and
// reintroduced dredged material; a second arrival adds nothing; the total word stays.
TEST_F(SedDiversion, ExtraMassEntersOnce) {
    mod_sed::sed_lat_extra_a(5, 1) = 3.0f;
    mod_sed::ms_init_sed_dredge_extra(7);
    mod_sed::sed_dredge_extra_a(7).is_extra = true;
    mod_sed::sed_dredge_extra_a(7).mass_a(5) = 2.0f;
    mod_sed::sed_dredge_extra_a(7).mass_a(9) = 4.0f;
    ct.node = 7;
    mass.mass_in_a.fill(1.0f);
    for (int pass = 1; pass <= 2; ++pass) {
        sed_seg_mass_extra(job, mod_sed::sed_con, ct, mass);
        EXPECT_EQ(mass.mass_in_a(5), 6.0f) << pass;
        EXPECT_EQ(mass.mass_in_a(9), 5.0f) << pass;
        EXPECT_EQ(mass.mass_in_a(21), 1.0f);
        EXPECT_EQ(mass.mass_extra_a(5), 3.0f) << pass;
    }
    EXPECT_EQ(waiting(1, 5), 0.0f);
    // A node without a waiting column or dredged mass: nothing.
    ct.node = 6;
    sed_seg_mass_extra(job, mod_sed::sed_con, ct, mass);
    EXPECT_EQ(mass.mass_in_a(5), 6.0f);
}

// The exchange record from the steady records of a structure along nodes 1, 2, 5 with its
// tailwater along nodes 6, 7, 8: three crest pieces, the first over headwater interval 1 into
// tailwater interval 1 (30 cfs), the second and third over headwater interval 2 into
// tailwater intervals 1 (-5 cfs, back into the river) and 2 (20 cfs). Truth by hand: the
// segment flows are the intervals' net flows 30 and 15; the entries pair (1, 6) with 30 and
// (2, 7) with 20 scaled to node 2's diverted 15 (the returning piece carries nothing on); a
// tailwater of one section receives at that node; one outside the model passes nothing on;
// a structure the steady profile never computed takes no water. The diversion at node 2
// parks exactly what it removes.
TEST_F(SedDiversion, ExchangeRecordFromTheSteadyRecords) {
    auto s = std::make_unique<lw_steady_struct>();
    s->is_ok = true;
    s->in->hw.kind = s->in->tw.kind = lw_side_kind::reach;
    s->so->hw.node = s->hw_node = {1, 2, 5};
    s->so->tw.node = s->tw_node = {6, 7, 8};
    s->l.sta = {0, 10, 20, 30};
    s->l.hw_cell = {0, 1, 1};
    s->l.tw_cell = {0, 0, 1};
    s->c.q_sta = {30, -5, 20};
    s->c.hw_cell_q = {30, 15};
    mod_lw_steady::state_a.clear();
    mod_lw_steady::state_a.push_back(std::move(s));
    Array1<sed_lw_exchange> ex;
    sed_lw_exchange_fill(job, ex);
    ASSERT_EQ(ex.ubound(), 1);
    const sed_lw_exchange& e = ex(1);
    ASSERT_EQ(e.num_node_lw, 3);
    EXPECT_EQ(e.node_lw_a(1), 1);
    EXPECT_EQ(e.node_lw_a(3), 5);
    EXPECT_EQ(e.q_seg_a(1), 30.0f);
    EXPECT_EQ(e.q_seg_a(2), 15.0f);
    EXPECT_TRUE(e.is_sed_pass);
    EXPECT_FALSE(e.is_recv_one);
    ASSERT_EQ(e.num_recv, 2);
    EXPECT_EQ(e.node_send_a(1), 1);
    EXPECT_EQ(e.node_recv_a(1), 6);
    EXPECT_REL(e.q_recv_a(1), 30.0, 1e-6);
    EXPECT_EQ(e.node_send_a(2), 2);
    EXPECT_EQ(e.node_recv_a(2), 7);
    EXPECT_REL(e.q_recv_a(2), 15.0, 1e-6);
    // The receiving sections: after each tailwater interval's first section, 7 and 8.
    EXPECT_EQ(sed_lw_receiving_nodes(job), (std::vector<int32_t>{7, 8}));

    // At node 2 (900 cfs after the weir): 15 / 915 of every class leaves, all of it waits at 8.
    at_node2(1, 0);
    divert_with(ex);
    for (int k : {1, 20}) {
        const double d = 10.0 * k * 15.0 / 915.0;
        EXPECT_REL(mass.mass_out_a(k), 10.0 * k - d, 1e-5) << k;
        EXPECT_REL(waiting(2, k), d, 1e-5) << k;
        EXPECT_EQ(waiting(1, k), 0.0f) << k;
    }

    // A tailwater of one section receives there: the one-node entry.
    mod_lw_steady::state_a[0]->so->tw.node = {6};
    sed_lw_exchange_fill(job, ex);
    EXPECT_TRUE(ex(1).is_sed_pass && ex(1).is_recv_one);
    ASSERT_EQ(ex(1).node_recv_a.ubound(), 2);
    EXPECT_EQ(ex(1).node_recv_a(2), 6);
    EXPECT_EQ(sed_lw_receiving_nodes(job), (std::vector<int32_t>{6}));

    mod_lw_steady::state_a[0]->in->tw.kind = lw_side_kind::none;
    sed_lw_exchange_fill(job, ex);
    EXPECT_FALSE(ex(1).is_sed_pass);
    EXPECT_EQ(ex(1).num_recv, 0);
    EXPECT_EQ(ex(1).q_seg_a(2), 15.0f);
    EXPECT_TRUE(sed_lw_receiving_nodes(job).empty());

    mod_lw_steady::state_a.clear();  // never computed: the record's nodes, no flow
    sed_lw_exchange_fill(job, ex);
    ASSERT_EQ(ex(1).num_node_lw, 3);
    EXPECT_EQ(ex(1).node_lw_a(2), 2);
    EXPECT_EQ(ex(1).q_seg_a(1), 0.0f);
    EXPECT_EQ(ex(1).q_seg_a(2), 0.0f);
    EXPECT_FALSE(ex(1).is_sed_pass);
}

}  // namespace
}  // namespace wep
