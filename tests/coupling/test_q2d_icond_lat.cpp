// Which lateral structures pass flow in the ramp-up of a 2D area: only one with the area on
// one side and a storage area on the other, in flow form; a weir from a reach into the area,
// a structure inside the area or one in stage form gives none (truth: the rule of the ramp-up
// boundary values; the flows of the storage-area connections are checked end to end in
// ValidationStorage2d.RampUpTakesTheWeirFlowFromTheHeldPondStage).
#include <gtest/gtest.h>

#include "coupling/q2d_icond_run.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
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
        q2d_icond_area_beg_lat(1, links, 60.0, seg);
        EXPECT_TRUE(seg.q_hw.empty());
        EXPECT_TRUE(seg.q_tw.empty());
        EXPECT_FALSE(seg.is_remote);
    }
    mod_lw_un::rec_a.clear();
    mod_data::l_weir_i_a.allocate(0);
}

}  // namespace
}  // namespace wep
