// Node set-up: storage-area connection lists grow by 25 beyond the count and keep their
// entries; connectors, pumps and lateral structures register their sides; uniform lateral inflows get their
// length weights (skipped spans, one section, zero total); a groundwater link without a
// seepage thickness is rejected. Truth: the counts and weights worked out by hand.
#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "netbound_fixture.h"
#include "run/node_setup.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/topology.h"
#include "test_util.h"

using namespace netbound_test;

// First registration: capacity 26, entry 1; growth at 27 keeps every entry.
TEST(NodeSetup, ConnectionListGrowsBy25) {
    mod_data::store_a.allocate(1);
    store& st = mod_data::store_a(1);
    EXPECT_EQ(store_con_register(1, 1, 7, 12, false, "RS 100"), 1);
    EXPECT_EQ(st.ncon_max, 26);
    for (int k = 2; k <= 26; ++k) store_con_register(1, 6, k, 100 + k, true, "LS " + std::to_string(k));
    EXPECT_EQ(st.ncon_max, 26);
    EXPECT_EQ(store_con_register(1, 12, 99, 500, true, "PUMP"), 27);
    EXPECT_EQ(st.ncon_max, 52);
    EXPECT_EQ(st.con_type_a(1), 1);
    EXPECT_EQ(st.con_str_a(1), 7);
    EXPECT_EQ(st.con_node_a(1), 12);
    EXPECT_FALSE(st.con_is_ds_a(1));
    EXPECT_EQ(st.con_name_a(1), "RS 100          ");
    EXPECT_EQ(st.con_node_a(26), 126);
    EXPECT_EQ(st.con_type_a(27), 12);
    // A request within the capacity leaves the list alone.
    jobinit_store_alloc(1, 40);
    EXPECT_EQ(st.ncon_max, 52);
}

// A type-11 connector registers with kind 10 on both sides; a pump between two storage
// areas is on the downstream side of both.
TEST(NodeSetup, ConnectorsAndPumpsRegister) {
    toy_network(0, 0, 0, 2);
    mod_data::node_a.allocate(2);
    node& c = mod_data::node_a(1);
    c.node_type = 11;
    c.type_pt = 1;
    c.node_name = "LINK";
    node& p = mod_data::node_a(2);
    p.node_type = 12;
    p.type_pt = 1;
    p.node_name = "PS";
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& w = mod_data::i_weir_i_a(1);
    w.is_sa_us = w.is_sa_ds = true;
    w.nsa_us = 1;
    w.nsa_ds = 2;
    mod_data::pump_i_a.allocate(1);
    pump_i& pu = mod_data::pump_i_a(1);
    pu.is_sa_in = pu.is_sa_out = true;
    pu.use_in = 2;
    pu.use_out = 1;
    mod_ibc::node2ibc.allocate_fill(1, 2, 0);
    mod_cbnd::nrch = 0;
    jobinit_node_loop();
    const store& s1 = mod_data::store_a(1);
    const store& s2 = mod_data::store_a(2);
    ASSERT_EQ(s1.num_con, 2);
    ASSERT_EQ(s2.num_con, 2);
    EXPECT_EQ(s1.con_type_a(1), 10);
    EXPECT_FALSE(s1.con_is_ds_a(1));
    EXPECT_EQ(s2.con_type_a(1), 10);
    EXPECT_TRUE(s2.con_is_ds_a(1));
    EXPECT_EQ(w.ncon_us, 1);
    EXPECT_EQ(w.ncon_ds, 1);
    EXPECT_EQ(s2.con_type_a(2), 12);
    EXPECT_TRUE(s2.con_is_ds_a(2));
    EXPECT_TRUE(s1.con_is_ds_a(2));
    EXPECT_EQ(pu.ncon_in, 2);
    EXPECT_EQ(pu.ncon_out, 2);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).num_slot, 200);
}

// A lateral structure registers in the storage area of each side that is one, named "LS " and
// its river station (kind 6, the tailwater on the downstream side), and keeps the connection
// numbers as its headwater and tailwater slots; a hydraulic structure inside one 2D area
// registers nowhere. Truth: the node pass's rule for lateral structures.
TEST(NodeSetup, LateralStructuresRegisterTheirStorageSides) {
    struct Case {
        const char* what;
        bool hw_store, tw_store, inside_2d;
        int num_con1, num_con2;  // connections of storage areas 1 (headwater) and 2 (tailwater)
        int slot_hw, slot_tw;
    } cases[] = {
        {"both sides storage areas", true, true, false, 1, 1, 1, 1},
        {"a reach into a storage area", false, true, false, 0, 1, 0, 1},
        {"a storage area into a reach", true, false, false, 1, 0, 1, 0},
        {"a hydraulic structure inside one 2D area", true, true, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toy_network(0, 0, 0, 2);
        mod_data::node_a.allocate(1);
        node& nd = mod_data::node_a(1);
        nd.node_type = 6;
        nd.type_pt = 1;
        nd.rs_text = "1800    ";
        nd.node_name = "LEVEE";
        mod_data::l_weir_i_a.allocate(1);
        l_weir_i& lw = mod_data::l_weir_i_a(1);
        lw.out_slot(1) = lw.out_slot(2) = 9;  // left over from an earlier job
        lw.is_hw_store() = c.hw_store;
        lw.hw_store() = c.inside_2d ? 2 : 1;
        lw.is_sa = c.tw_store;
        lw.nsa = 2;
        lw.is_hw_2d = lw.is_tw_2d = lw.is_same_area = c.inside_2d;
        mod_ibc::node2ibc.allocate_fill(1, 1, 0);
        mod_cbnd::nrch = 0;
        jobinit_node_loop();
        const store& s1 = mod_data::store_a(1);
        const store& s2 = mod_data::store_a(2);
        ASSERT_EQ(s1.num_con, c.num_con1);
        ASSERT_EQ(s2.num_con, c.num_con2);
        for (const store* s : {&s1, &s2}) {
            if (s->num_con < 1) continue;
            EXPECT_EQ(s->con_type_a(1), 6);
            EXPECT_EQ(s->con_str_a(1), 1);
            EXPECT_EQ(s->con_node_a(1), 1);
            EXPECT_EQ(s->con_name_a(1), "LS 1800         ");
            EXPECT_EQ(s->con_is_ds_a(1), s == &s2);
        }
        EXPECT_EQ(lw.out_slot(1), c.slot_hw);
        EXPECT_EQ(lw.out_slot(2), c.slot_tw);
    }
}

namespace {

// Nodes: 1 XS, 2 XS, 3 inline structure, 4 XS, 5 XS; cross sections 1..4 at nodes 1, 2, 4, 5.
void nodes_with_structure() {
    mod_data::node_a.allocate(5);
    const int types[] = {1, 1, 5, 1, 1};
    const float lob[] = {100.0f, 200.0f, 0.0f, 300.0f, 400.0f}, rob[] = {300.0f, 400.0f, 0.0f, 500.0f, 600.0f};
    for (int k = 1; k <= 5; ++k) {
        node& nd = mod_data::node_a(k);
        nd.node_type = types[k - 1];
        nd.len_lob = lob[k - 1];
        nd.len_rob = rob[k - 1];
    }
    mod_ibc::node2ics.allocate_fill(1, 5, 0);
    mod_ibc::ics2node.allocate(4);
    const int xs_nodes[] = {1, 2, 4, 5};
    for (int i = 1; i <= 4; ++i) {
        mod_ibc::ics2node(i) = xs_nodes[i - 1];
        mod_ibc::node2ics(xs_nodes[i - 1]) = i;
    }
    mod_ibc::node2ics(3) = 2;
    mod_cbnd::nrch = 0;
    mod_un_data::total_un = {};
}

void one_lateral(int node_us, int node_ds) {
    mod_un_data::lat_total = 1;
    mod_un_data::size_un.num_lat = 1;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    hydro_lat& l = mod_un_data::hydro_lat_a(1);
    l.node = node_us;
    l.node_ds = node_ds;
}

}  // namespace

// Stretch from node 1 to node 4 (cross sections 1..3, N = 4): from downstream up, the span
// of cross section 3 (node 4, mean length 400) and of cross section 1 (node 1, 200) count,
// the span of cross section 2 holds the inline structure and is skipped: weights
// 0, 0, 200/600, 400/600.
TEST(NodeSetup, UniformLateralWeights) {
    nodes_with_structure();
    one_lateral(1, 4);
    jobinit_hydro();
    const hydro_lat& l = mod_un_data::hydro_lat_a(1);
    ASSERT_EQ(l.num_ics_span, 4);
    EXPECT_TRUE(l.is_uniform);
    EXPECT_EQ(l.ics, 1);
    EXPECT_EQ(l.ics_ds, 3);
    EXPECT_EQ(l.length_a(1), 0.0f);
    EXPECT_EQ(l.length_a(2), 0.0f);
    EXPECT_ABS(l.length_a(3), 200.0 / 600.0, 1e-6);
    EXPECT_ABS(l.length_a(4), 400.0 / 600.0, 1e-6);
    EXPECT_EQ(l.length_total, 600.0f);

    // One cross section: two weights, 0 and 1.
    one_lateral(4, 4);
    jobinit_hydro();
    ASSERT_EQ(mod_un_data::hydro_lat_a(1).num_ics_span, 2);
    EXPECT_EQ(mod_un_data::hydro_lat_a(1).length_a(1), 0.0f);
    EXPECT_EQ(mod_un_data::hydro_lat_a(1).length_a(2), 1.0f);

    // Zero lengths: equal shares instead of 0/0.
    for (int k = 1; k <= 5; ++k) mod_data::node_a(k).len_lob = mod_data::node_a(k).len_rob = 0.0f;
    one_lateral(1, 5);
    jobinit_hydro();
    const hydro_lat& z = mod_un_data::hydro_lat_a(1);
    ASSERT_EQ(z.num_ics_span, 5);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(z.length_a(k), 0.25f);
    // A point inflow is no uniform inflow.
    one_lateral(2, 0);
    jobinit_hydro();
    EXPECT_FALSE(mod_un_data::hydro_lat_a(1).is_uniform);
    EXPECT_EQ(mod_un_data::hydro_lat_a(1).ics, 2);
}

// A storage-area groundwater link needs a positive seepage thickness (the exchange divides
// by it).
TEST(NodeSetup, GroundwaterLinkNeedsThickness) {
    mod_un_data::ground_total = 1;
    mod_un_data::size_un.num_ground = 1;
    mod_un_data::mod_size_un_alloc_hydro_ground();
    hydro_ground& g = mod_un_data::hydro_ground_a(1);
    g.is_store = true;
    g.path_length = 0.0f;
    g.conductivity = 1.0f;
    EXPECT_THROW(jobinit_gw(), RunStop);
    g.path_length = 2.0f;
    mod_qvx_best::mod_gw_qvx_alloc(1, 3);
    EXPECT_NO_THROW(jobinit_gw());
    EXPECT_TRUE(mod_qvx_best::gw_qvx_a(1).is_store);
    EXPECT_EQ(mod_qvx_best::gw_qvx_a(1).wsel_ground_xs_a(2), undefined);
    mod_un_data::ground_total = 0;
}

// One station-elevation set: a levee at the first station stays (ground there 110, crest
// 112: above ground), one slightly outside the last station is dropped; a present levee
// or a non-permanent ineffective area ends continuous conveyance; with one set a left bank
// station equal to the last station moves to the first; with several sets it stays.
TEST(NodeSetup, XsinitLeveesAndBankStations) {
    const float sta[] = {0.0f, 10.0f, 20.0f, 30.0f}, el[] = {110.0f, 100.0f, 100.0f, 110.0f};
    xsinit_set set;
    set.sta = sta;
    set.el = el;
    set.npt = 4;
    set.num_sets = 1;
    levee lev;
    lev.is_l = lev.is_r = true;
    lev.sta_l = 0.0f;
    lev.el_l = 112.0f;
    lev.sta_r = 30.01f;
    lev.el_r = 112.0f;
    ineff inf;
    ice_i ice;
    ice.is_ice = true;
    ice.thick(2) = 1.5f;
    ice.thick(3) = undefined;
    xsinit_state xs;
    xs.chst_l = 30.0f;
    xs.chst_r = 20.0f;
    xsinit(set, lev, inf, ice, xs);
    EXPECT_TRUE(lev.is_l);
    EXPECT_FALSE(lev.is_r);
    EXPECT_EQ(lev.w03, 112.0f);
    EXPECT_EQ(lev.w04, 110.0f);
    EXPECT_EQ(lev.w11, 1);
    EXPECT_FALSE(xs.is_egcont);
    EXPECT_EQ(xs.chst_l, 0.0f);
    EXPECT_EQ(xs.chst_r, 20.0f);
    EXPECT_TRUE(xs.is_moved);
    EXPECT_FALSE(ice.is_thick(1));
    EXPECT_TRUE(ice.is_thick(2));
    EXPECT_FALSE(ice.is_thick(3));

    levee none;
    none.sta_l = -5.0f;
    none.sta_r = 40.0f;
    inf.is_on = true;
    inf.num = 1;
    inf.is_perm(1) = true;
    xsinit_state xs2;
    xs2.chst_l = 30.0f;
    xs2.chst_r = 20.0f;
    set.num_sets = 2;
    xsinit(set, none, inf, ice, xs2);
    EXPECT_TRUE(xs2.is_egcont);
    EXPECT_EQ(xs2.chst_l, 30.0f);
    EXPECT_FALSE(xs2.is_moved);
    inf.is_perm(1) = false;
    xsinit(set, none, inf, ice, xs2);
    EXPECT_FALSE(xs2.is_egcont);
}

// At the end of the node pass a structure on hydraulic tables (connection subtype 11) is
// marked as one whose family is a component of the inline-structure hydraulics exactly when
// its gates, outlet rating curve or flow series add to the family's flow; other subtypes
// are left alone.
TEST(NodeSetup, HydraulicTableStructuresWithComponentsAreMarked) {
    struct Case {
        const char* what;
        int32_t subtype;
        bool gates, rating, series;
        bool marked;
    };
    const Case cases[] = {
        {"family alone", 11, false, false, false, false},
        {"gates", 11, true, false, false, true},
        {"outlet rating curve", 11, false, true, false, true},
        {"flow series", 11, false, false, true, true},
        {"plain inline structure with gates", 5, true, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        varo_ibc::ibc_con.allocate(1);
        varo_ibc::ibc_con(1) = ibc_con_rec{};
        varo_ibc::ibc_con(1).node_type = k.subtype;
        varo_ibc::ibc_con(1).struct_pt = 1;
        mod_ibc::nibc = 1;
        mod_data::i_weir_i_a.allocate(1);
        i_weir_i& w = mod_data::i_weir_i_a(1);
        w = i_weir_i{};
        w.is_gate_flow = k.gates;
        w.is_rc = k.rating;
        w.is_q_ts = k.series;
        mark_family_structures();
        EXPECT_EQ(w.is_frc, k.marked);
    }
    mod_ibc::nibc = 0;
}
