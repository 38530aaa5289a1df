// Unsteady sediment step of the time loop against a recording sediment core: what it hands
// over (truth: means worked by hand, energy grade from a rectangular channel's area), when it
// runs a sediment step, and its clock and output counters.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "input/read_un_values.h"
#include "run/sediment_step_links.h"
#include "state/mod_sed.h"
#include "run/unsteady_sed.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/skysed_switch.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;
namespace ss = wep::sed_step_links;

namespace {

// Nodes: 1 cross section (section 1), 2 bridge, 3 cross section (section 2); profile
// records 1 and 2 for the sections, 5 and 6 for the bridge's upstream and downstream
// internal sections. Both sections are 20 ft wide rectangles with the bed at 100 ft
// (property rows at depths 1 to 10 ft).
struct Network {
    Network() {
        ss::reset();
        mod_sed::sed_con = {};
        mod_sed::num_un_profile = 0;
        mod_sed::is_qw_sed_write_seq = false;
        read_un_values::is_bathy_warmup = read_un_values::is_grad_warmup = false;
        mod_data::gravity = 32.174f;
        mod_data::node_a.allocate(3);
        for (int k = 1; k <= 3; ++k) mod_data::node_a(k) = node{};
        mod_data::node_a(1).node_type = 1;
        mod_data::node_a(1).nxs = 1;
        mod_data::node_a(2).node_type = 3;
        mod_data::node_a(3).node_type = 1;
        mod_data::node_a(3).nxs = 2;
        mod_data::wsprof.allocate(6);
        mod_ibc::ics2node.allocate(2);
        mod_ibc::ics2node(1) = 1;
        mod_ibc::ics2node(2) = 3;
        for (Array1<float>* a : {&mod_ccomp::z, &mod_ccomp::q, &mod_ccomp::z_prev_a, &mod_ccomp::q_prev_a})
            a->allocate(2);
        mod_data::cvar_xs_a.allocate(2);
        for (int i = 1; i <= 2; ++i) {
            cvar_xs& t = mod_data::cvar_xs_a(i);
            t.np = 10;
            t.alloc_points(10);
            for (int k = 1; k <= 10; ++k) {
                t.area_ch(k) = 20.0f * static_cast<float>(k);
                t.top_width(k) = 20.0f;
                t.alpha(k) = 1.0f;
            }
            t.z_min = 100.0f;
            t.z_start = 101.0f;
            t.dz = 1.0f;
            t.z_pt = 3.4e38f;
            t.z_slot = 3.4e38f;
            t.elv = 200.0f;
            t.z_stor = 200.0f;
        }
        // The bridge's record names its internal sections, as the geometry reader leaves it.
        mod_data::node_a(2).type_pt = 1;
        mod_data::br_i_a.allocate(1);
        mod_data::br_i_a(1) = br_i{};
        mod_data::br_i_a(1).nxs = 5;
        mod_data::br_i_a(1).nxs2 = 6;
        step_calls.sed_write_xsec = [] {};  // no geometry files
        step_calls.sed_trans = [this](bool pre) {
            calls.push_back({pre, mod_sed::sed_con.time_beg, mod_sed::sed_con.dt, mod_data::wsprof(1).wsel, mod_data::node_a(1).q});
        };
        step_calls.sed_qw_write_record = [this] { ++records; };
        step_calls.solve_sky_sed_step = [this](double s) { solve_seconds.push_back(s); };
        mod_time::is_warmup = false;
    }
    ~Network() {
        ss::reset();
        mod_sed::sed_con = {};
    }
    struct Call {
        bool pre_adv;
        float t_beg, dt, wsel, q;  // sediment clock and the hydraulics of section 1 at the step
    };
    std::vector<Call> calls;
    std::vector<double> solve_seconds;
    int records = 0;
    sed_step_state sed;  // the sediment step's clock, as a run keeps it
    sed_step_calls step_calls;  // what the step calls, as the run's table holds them
};

}  // namespace

// During the warm-up without the sediment warm-up options nothing runs and both skip
// switches are false; with the bed-geometry option the gradation change is skipped.
TEST(UnsteadySed, WarmUp) {
    Network n;
    mod_time::is_warmup = true;
    ss::is_skip_bathy = ss::is_skip_grad = true;
    us_sed(n.sed, n.step_calls, step_clock_of_step());
    EXPECT_FALSE(ss::is_skip_bathy);
    EXPECT_FALSE(ss::is_skip_grad);
    EXPECT_TRUE(n.calls.empty());
    read_un_values::is_bathy_warmup = true;
    us_sed(n.sed, n.step_calls, step_clock_of_step());
    EXPECT_FALSE(ss::is_skip_bathy);
    EXPECT_TRUE(ss::is_skip_grad);
    EXPECT_EQ(n.calls.size(), 1u);
    mod_time::is_warmup = false;
}

// Every step: the mean of the step's start and end values goes to the profile record and
// the node, with the energy grade of the mean flow (section 1: stages 102 and 104, flows
// 100 and 140 -> 103 ft, 120 cfs, area 60 ft2, V = 2 ft/s, grade 103 + 4/(2 g)); the
// sections next to the bridge pass theirs to its internal sections; the clock spans the
// step just computed with the next step's length; with the advection-dispersion solver a
// second pass follows a solver step of dt x 3600 s; the result record is written every
// second sediment step and the counter restarts.
TEST(UnsteadySed, EveryStep) {
    Network n;
    skyseddata::is_adv_dif_transport = true;
    mod_sed::sed_con.is_qw_step = true;
    mod_sed::sed_con.qw_step_interval = 2;
    mod_sed::is_qw_sed_write_seq = true;
    mod_ccomp::z_prev_a(1) = 102.0f;
    mod_ccomp::z(1) = 104.0f;
    mod_ccomp::q_prev_a(1) = 100.0f;
    mod_ccomp::q(1) = 140.0f;
    mod_ccomp::z_prev_a(2) = 101.0f;
    mod_ccomp::z(2) = 103.0f;
    mod_ccomp::q_prev_a(2) = 90.0f;
    mod_ccomp::q(2) = 110.0f;
    mod_time::d_time_step_beg = 5.0;
    mod_time::d_time_delta = 0.5;
    for (int k = 0; k < 4; ++k) us_sed(n.sed, n.step_calls, step_clock_of_step());

    const wsprof& p1 = mod_data::wsprof(1);
    EXPECT_FLOAT_EQ(p1.wsel, 103.0f);
    EXPECT_NEAR(p1.egl, 103.0 + 4.0 / (2.0 * 32.174), 1e-5);
    EXPECT_FLOAT_EQ(mod_data::node_a(1).q, 120.0f);
    EXPECT_FLOAT_EQ(mod_data::wsprof(5).wsel, 103.0f);   // upstream internal section of the bridge
    EXPECT_FLOAT_EQ(mod_data::wsprof(6).wsel, 102.0f);   // downstream internal section
    EXPECT_NEAR(mod_data::wsprof(6).egl, 102.0 + 6.25 / (2.0 * 32.174), 1e-5);  // 100 cfs / 40 ft2
    EXPECT_FLOAT_EQ(mod_data::node_a(2).q, 100.0f);      // the bridge node: the section after it
    ASSERT_EQ(n.calls.size(), 8u);                        // two passes per step
    EXPECT_TRUE(n.calls[0].pre_adv);
    EXPECT_FALSE(n.calls[1].pre_adv);
    EXPECT_FLOAT_EQ(n.calls[0].t_beg, 4.5f);
    EXPECT_FLOAT_EQ(n.calls[0].dt, 0.5f);
    EXPECT_FLOAT_EQ(mod_sed::sed_con.time_end, 5.0f);
    ASSERT_EQ(n.solve_seconds.size(), 4u);
    EXPECT_DOUBLE_EQ(n.solve_seconds[0], 1800.0);
    EXPECT_EQ(n.records, 2);
    EXPECT_EQ(mod_sed::sed_con.qw_step_count, 0);
}

// Own increments of 6, 6 and 12 hours with hourly steps and stages rising 1 ft an hour:
// sediment steps run at the calls where the next step's end reaches 6, 12 and 24 hours
// (calls 5, 11 and 23); each hands over the hour-weighted mean since the previous one
// (calls 1-5: 102.5 ft; 6-11: 108; 12-23: 117); none runs afterwards.
TEST(UnsteadySed, OwnIncrements) {
    Network n;
    ss::is_unsteady_sed_comp_time = true;
    mod_sed::num_un_profile = 3;
    mod_sed::sed_con.prof_inc_a.allocate(3);
    mod_sed::sed_con.prof_inc_a(1) = 6.0f;
    mod_sed::sed_con.prof_inc_a(2) = 6.0f;
    mod_sed::sed_con.prof_inc_a(3) = 12.0f;
    std::vector<int> at;
    n.step_calls.sed_transport_init = [&at] { at.push_back(static_cast<int>(mod_time::d_time_step_beg)); };
    mod_time::d_time_delta = 1.0;
    for (int k = 1; k <= 30; ++k) {
        mod_time::d_time_step_beg = k;
        mod_time::d_time_step_end = k + 1;
        for (int i = 1; i <= 2; ++i) {
            mod_ccomp::z_prev_a(i) = 100.0f + static_cast<float>(k - 1);
            mod_ccomp::z(i) = 100.0f + static_cast<float>(k);
            mod_ccomp::q_prev_a(i) = mod_ccomp::q(i) = 50.0f;
        }
        us_sed(n.sed, n.step_calls, step_clock_of_step());
    }
    EXPECT_EQ(at, (std::vector<int>{5, 11, 23}));
    ASSERT_EQ(n.calls.size(), 3u);
    EXPECT_FLOAT_EQ(n.calls[0].wsel, 102.5f);
    EXPECT_FLOAT_EQ(n.calls[1].wsel, 108.0f);
    EXPECT_FLOAT_EQ(n.calls[2].wsel, 117.0f);
    EXPECT_FLOAT_EQ(n.calls[2].q, 50.0f);
    EXPECT_FLOAT_EQ(n.calls[0].t_beg, 0.0f);
    EXPECT_FLOAT_EQ(n.calls[1].t_beg, 6.0f);
    EXPECT_FLOAT_EQ(n.calls[2].t_beg, 12.0f);
    EXPECT_FLOAT_EQ(n.calls[2].dt, 12.0f);
    EXPECT_FLOAT_EQ(mod_sed::sed_con.time_end, 3.4e38f);
}
