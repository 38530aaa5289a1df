// The stage of a lateral gate group as the reference of an elevation-controlled gate: the mean
// over the group's gates of the stages the structure's own evaluation left along it (truth:
// the linear water surface between the two river sections, and the storage-area stage on the
// tailwater side, both by hand), and the gate moves the control gives for it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/markers.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "structures/gate_openings.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

// Lateral structure 1 over river sections 1 (station 0, stage 104) and 2 (station 100, stage
// 102) into storage area 1 (stage 101); gate group 1 with gates at stations 20 and 70.
class LateralGateStage : public ::testing::Test {
protected:
    void SetUp() override {
        test::two_section_network();
        mod_ccomp::z(1) = 104.0f;
        mod_ccomp::z(2) = 102.0f;
        mod_storage::zsa(1) = 101.0f;
        mod_data::l_weir_i_a.allocate(1);
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.is_hw_ws() = true;
        rec.nlw = 1;
        rec.num_gate = 1;
        gate_i& g = rec.gate(1);
        g.num_sta = 2;
        g.sta(1) = 20.0f;
        g.sta(2) = 70.0f;
        g.num_open = 2;
        g.width = 4.0f;
        g.invert = 98.0f;
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& s = mod_lw_un::rec_a[0];
        test::two_section_setup(s, 100.0f);
        lw_un_records(rec, s);
    }
    void TearDown() override {
        mod_lw_un::rec_a.clear();
        mod_data::l_weir_i_a.deallocate();
    }
    // The structure's water surfaces as its evaluation at an iteration sets them.
    static void evaluate() {
        iw_un_env env = test::with_run_clock<iw_un_env>();
        wl_un_get_wsel(1.0f, 0.0f, 0.0f, mod_data::l_weir_i_a(1), mod_lw_un::rec_a[0], env);
    }
};

// Headwater: 104 - 2 x/100 at x = 20 and 70 gives 103.6 and 102.6, mean 103.1; the
// tailwater is the storage area's 101 at both gates. With one gate open only the first
// gate counts.
TEST_F(LateralGateStage, MeanOverTheGatesOfTheGroup) {
    EXPECT_FALSE(lateral_gate_stage(1, 1, true)) << "no stage before the structure's first evaluation";
    evaluate();
    const std::optional<float> hw = lateral_gate_stage(1, 1, true);
    const std::optional<float> tw = lateral_gate_stage(1, 1, false);
    ASSERT_TRUE(hw && tw);
    EXPECT_ABS(*hw, 103.1f, 1e-4);
    EXPECT_ABS(*tw, 101.0f, 1e-5);
    // A 2D tailwater: the water surface of the cell under each gate's window (gates 4 ft wide
    // at 20 and 70, faces at 0, 50, 100): (100.4 + 100.8) / 2.
    lw_un_rec& s = mod_lw_un::rec_a[0];
    s.l.is_tw_2d = true;
    s.l.tw_sta = {0.0f, 50.0f, 100.0f};
    s.st.c.ws_cell_tw = {100.4f, 100.8f};
    s.st.c.is_tw_bad.assign(2, false);
    EXPECT_ABS(*lateral_gate_stage(1, 1, false), 100.6f, 1e-4);
    mod_data::l_weir_i_a(1).gate(1).num_open = 1;
    EXPECT_ABS(*lateral_gate_stage(1, 1, true), 103.6f, 1e-4);
    // Nothing to average: a group without gates, a group or structure that does not exist.
    mod_data::l_weir_i_a(1).gate(1).num_open = 0;
    EXPECT_FALSE(lateral_gate_stage(1, 1, true));
    EXPECT_FALSE(lateral_gate_stage(1, 2, true));
    EXPECT_FALSE(lateral_gate_stage(2, 1, true));
}

// Elevation control of an operated group (stored opening 2; rates 0.5 and 0.25 ft/min over
// 6 minutes: +3 or -1.5, bounds 0..4) by the group's mean headwater 103.1, or by the
// difference 103.1 - 101 = 2.1 between its mean headwater and tailwater.
TEST_F(LateralGateStage, ElevationControlByTheGateStages) {
    evaluate();
    mod_time::time_delta = 0.1f;
    mod_ccomp::t = 1.0f;
    struct Case {
        const char* what;
        bool is_diff;
        float open, close;
        float expect;
    };
    const Case cases[] = {
        {"stage above the opening level", false, 103.0f, 101.0f, 4.0f},
        {"stage between the levels", false, 103.2f, 101.0f, 2.0f},
        {"stage below the closing level", false, 104.0f, 103.2f, 0.5f},
        {"difference above the opening difference", true, 2.0f, 1.0f, 4.0f},
        {"difference between", true, 2.2f, 1.0f, 2.0f},
        {"difference below the closing difference", true, 3.0f, 2.2f, 0.5f},
    };
    for (const Case& c : cases) {
        gate_con con;
        con.opening = 2.0f;
        con.opening_max = 4.0f;
        con.rate_open = 0.5f;
        con.rate_close = 0.25f;
        con.weight_ref = 1.0f;
        con.is_elevation = true;
        con.is_ref_area = con.is_ref_lat_hw = true;
        con.lat_struct = 1;
        if (c.is_diff) {
            con.is_ref2 = con.is_ref2_area = con.is_ref2_lat_tw = true;
            con.diff_open = c.open;
            con.diff_close = c.close;
        } else {
            con.elev_open = c.open;
            con.elev_close = c.close;
        }
        EXPECT_NEAR(un_gate_open_con(false, 1.0f, 0, step_clock_of_step(), con, false, 0, 1), c.expect, 1e-5) << c.what;
    }
}

}  // namespace
}  // namespace wep
