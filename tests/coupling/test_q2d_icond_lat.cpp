// Lateral structures in the ramp-up of a 2D area: which pass flow (only one with the area on
// one side and a storage area on the other, in flow form; a weir from a reach into the area,
// a structure inside the area or one in stage form gives none; truth: the rule of the ramp-up
// boundary values; the flows of the storage-area connections are checked end to end in
// ValidationStorage2d.RampUpTakesTheWeirFlowFromTheHeldPondStage), and the start of such a
// connection at the storage area's initial water surface.
#include <gtest/gtest.h>

#include "coupling/q2d_icond_run.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/step_clock.h"
#include "structures/lateral_unsteady.h"

namespace wep {
namespace {

TEST(Q2dIcondLat, OnlyStorageAreaConnectionsPassFlow) {
    struct Case {
        const char* what;
        lw_side_kind hw, tw;
        bool internal, stage;
    } cases[] = {
        {"reach into the area", lw_side_kind::reach, lw_side_kind::area_2d, false, false},
        {"reach into the area, stage form", lw_side_kind::reach, lw_side_kind::area_2d, false, true},
        {"inside the area", lw_side_kind::area_2d, lw_side_kind::area_2d, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mod_data::l_weir_i_a.allocate(1);
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& u = mod_lw_un::rec_a[0];
        u.is_set_up = true;
        u.in.hw.kind = c.hw;
        u.in.tw.kind = c.tw;
        // Flows a previous evaluation left: none of them may reach the area.
        u.st.c.hw_cell_q = {5.0f};
        u.st.c.tw_cell_q = {-5.0f};
        q2d_links links;
        links.lats.resize(1);
        links.lats[0].is_tw_q2d = true;
        links.lats[0].is_hw_q2d = c.hw == lw_side_kind::area_2d;
        links.lats[0].is_q2d_internal = c.internal;
        links.lats[0].is_q2d_stage = c.stage;
        q2d_lat_segments seg;
        seg.q_tw = {1.0f};
        q2d_icond_area_beg_lat(1, links, 60.0, step_clock_of_warmup(), seg);
        EXPECT_TRUE(seg.q_hw.empty());
        EXPECT_TRUE(seg.q_tw.empty());
        EXPECT_FALSE(seg.is_remote);
    }
    mod_lw_un::rec_a.clear();
    mod_data::l_weir_i_a.allocate(0);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The start of a connection from a storage area for the ramp-up: the structure's start state
// (its lowest rating-curve elevation and breach edges set), the area's initial water surface
// on the storage side of the structure and as the area's stage with no change; the 2D side
// and a structure from a reach are left alone (truth: the values set by hand).
TEST(Q2dIcondLat, StartHoldsTheStorageAreaAtItsInitialWaterSurface) {
    for (const lw_side_kind hw : {lw_side_kind::storage_area, lw_side_kind::reach}) {
        SCOPED_TRACE(hw == lw_side_kind::reach ? "from a reach" : "from a storage area");
        const bool started = hw == lw_side_kind::storage_area;
        mod_data::npr = 1;
        mod_data::node_a.allocate(1);
        mod_data::weir_i_a.allocate(1);
        mod_data::store_a.allocate(1);
        mod_data::store_a(1).wsel = 104.25f;
        mod_profile::lw_wsel_out_first_prof_a.allocate(1, 1);
        mod_profile::lw_q_out_first_prof_a.allocate(1, 1);
        mod_data::l_weir_i_a.allocate(1);
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.nsec = 1;
        rec.nlw = 1;
        rec.nw = 1;
        rec.elmin_rc = 0.0f;
        mod_lw::l_weir_c_a.allocate(1);
        for (auto* a : {&mod_storage::zsa, &mod_storage::dzsa}) a->allocate_fill(1, 1, 0.5f);
        mod_storage::zsa_d_a.allocate_fill(1, 1, 0.5);
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& u = mod_lw_un::rec_a[0];
        u.is_set_up = true;
        u.in.hw.kind = hw;
        u.in.hw.nst = 1;
        u.in.tw.kind = lw_side_kind::area_2d;
        u.st.c.hw_xs_head = {1.0f, 2.0f};
        u.st.c.ws_sta_hw = {1.0f, 2.0f, 3.0f};
        u.st.c.ws_sta_tw = {7.0f, 7.0f, 7.0f};
        q2d_links links;
        links.lats.resize(1);
        links.lats[0].is_tw_q2d = true;
        q2d_icond_lat_start(1, links);
        const float w = started ? 104.25f : 0.5f;
        EXPECT_EQ(mod_storage::zsa(1), w);
        EXPECT_EQ(mod_storage::zsa_d_a(1), static_cast<double>(w));
        EXPECT_EQ(mod_storage::dzsa(1), started ? 0.0f : 0.5f);
        EXPECT_EQ(u.st.c.hw_xs_head, started ? std::vector<float>(2, w) : (std::vector<float>{1.0f, 2.0f}));
        EXPECT_EQ(u.st.c.ws_sta_hw, started ? std::vector<float>(3, w) : (std::vector<float>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(u.st.c.ws_sta_tw, std::vector<float>(3, 7.0f));
        EXPECT_EQ(rec.elmin_rc, started ? 3.4e38f : 0.0f);
        EXPECT_EQ(mod_lw::l_weir_c_a(1).w_76(lw_c_word::brch_sta_l), started ? 3.4e38f : 0.0f);
    }
    mod_lw_un::rec_a.clear();
}

}  // namespace
}  // namespace wep
