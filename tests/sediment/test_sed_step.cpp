// The sediment step's own routines, called directly on hand-built model state: the water
// temperature of a step, the window size of a segment, the order of the segments at
// junctions, the hand-over of a segment's outflow to its junction, the storage-area
// concentration (with the empty storage area), and the step initialisation's sea-level
// rise, subsidence, accumulators and flow-change flags. Truth: values worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "sediment/sed_sweep.h"
#include "sediment/skyseddata.h"
#include "sed_model_fixture.h"
#include "state/node.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

TEST(SedStep, TemperatureFromTheSeriesOrTheProfile) {
    reset_run_state();
    sed_con_rec c;
    c.temp_a.allocate(3);
    c.temp_a(1) = 50.0f;
    c.temp_a(2) = 60.0f;
    c.temp_a(3) = 70.0f;
    EXPECT_EQ(sed_trans_temperature(c, 2), 60.0f);  // no series: the profile's
    c.is_temperature_series = true;
    c.temp_time_a.allocate(3);
    c.temp_time_a(1) = 10.0f;
    c.temp_time_a(2) = 20.0f;
    c.temp_time_a(3) = 40.0f;
    const float cases[][2] = {{0.0f, 50.0f}, {10.0f, 50.0f}, {15.0f, 55.0f}, {20.0f, 60.0f}, {30.0f, 65.0f},
                              {40.0f, 70.0f}, {99.0f, 70.0f}};  // held at both ends, linear between
    for (const auto& k : cases) {
        c.time_beg = k[0];
        EXPECT_ABS(sed_trans_temperature(c, 1), k[1], 1e-5) << k[0];
    }
    c.temp_a.allocate(1);
    c.temp_time_a.allocate(1);
    c.temp_a(1) = 42.0f;
    c.temp_time_a(1) = 5.0f;
    for (float t : {0.0f, 5.0f, 100.0f}) {
        c.time_beg = t;
        EXPECT_EQ(sed_trans_temperature(c, 1), 42.0f);  // a single point: every step
    }
}

TEST(SedStep, WindowSizeIsTheLargestNeedPlusOneAtMostTheSections) {
    reset_run_state();
    sed_i_a.allocate(2);
    sed_i_a(1).num_us_ave = 1;
    sed_i_a(1).num_ds_ave = 1;
    sed_i_a(1).num_nxs = 10;
    sed_i_a(2).num_us_ave = 3;
    sed_i_a(2).num_ds_ave = 2;
    sed_i_a(2).num_nxs = 5;
    sed_tran t;
    t.nsi_first = 1;
    t.nsi_last = 2;
    EXPECT_EQ(sed_trans_window_size(sed_con, sed_i_a, t), 7);  // 3 + 2 + 1, plus 1
    t.nsi_last = 1;
    EXPECT_EQ(sed_trans_window_size(sed_con, sed_i_a, t), 4);
    sed_i_a(1).num_nxs = 2;
    EXPECT_EQ(sed_trans_window_size(sed_con, sed_i_a, t), 2);  // at most the segment's sections
    sed_i_a(1).num_nxs = 1;
    EXPECT_EQ(sed_trans_window_size(sed_con, sed_i_a, t), 1);  // a segment of one section
}

// Segments by their junctions: {nj_us (0 none), nj_ds (0 none)}.
std::vector<int32_t> order_of(const std::vector<std::pair<int, int>>& segs) {
    reset_run_state();
    ms_init_sed_tran(static_cast<int32_t>(segs.size()));
    sed_con.num_sed_tran = static_cast<int32_t>(segs.size());
    for (std::size_t k = 0; k < segs.size(); ++k) {
        sed_tran& t = sed_con.tran_a(static_cast<long>(k + 1));
        t.is_us_junc = segs[k].first > 0;
        t.nj_us = segs[k].first;
        t.is_ds_junc = segs[k].second > 0;
        t.nj_ds = segs[k].second;
    }
    return sed_trans_order(sed_con);
}

TEST(SedStep, ASegmentBelowAJunctionFollowsTheSegmentsThatEnterIt) {
    using v = std::vector<int32_t>;
    // Upstream first already: the list's order.
    EXPECT_EQ(order_of({{0, 1}, {0, 1}, {1, 0}}), (v{1, 2, 3}));
    // The tributary listed after the reach below the junction.
    EXPECT_EQ(order_of({{0, 1}, {1, 0}, {0, 1}}), (v{1, 3, 2}));
    // Two junctions in a chain, listed outlet first.
    EXPECT_EQ(order_of({{2, 0}, {1, 2}, {0, 1}, {0, 2}}), (v{3, 2, 4, 1}));
    // A split: both reaches below wait for the one above.
    EXPECT_EQ(order_of({{1, 0}, {1, 0}, {0, 1}}), (v{3, 1, 2}));
    // Segments without junctions keep their order.
    EXPECT_EQ(order_of({{0, 0}, {0, 0}}), (v{1, 2}));
}

TEST(SedStep, SegmentOutflowGoesToItsJunctionClassByClass) {
    reset_run_state();
    job_c job;
    job.num_junction = 2;
    ms_init_sed_struc(2, 0);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 21; ++k) sed_junction_a(j).mass_a(k) = 0.0f;
    sed_t_mass_rec m;
    for (int k = 1; k <= 20; ++k) m.mass_in_a(k) = static_cast<float>(k);
    m.mass_in_a(21) = 210.0f;
    sed_tran t;
    t.is_ds_junc = true;
    t.nj_ds = 2;
    sed_seg_end(job, sed_con, t, m);
    sed_seg_end(job, sed_con, t, m);  // a second segment ending there adds to it
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(sed_junction_a(2).mass_a(k), 2.0f * k);
    EXPECT_EQ(sed_junction_a(2).mass_a(21), 0.0f);  // the total word is not added
    EXPECT_EQ(sed_junction_a(1).mass_a(5), 0.0f);
    t.is_ds_junc = false;  // an outlet: nowhere
    sed_seg_end(job, sed_con, t, m);
    EXPECT_EQ(sed_junction_a(2).mass_a(5), 10.0f);
}

TEST(SedStep, StorageAreaConcentrationAndTheEmptyStorageArea) {
    sed_store s;
    for (int k = 1; k <= 20; ++k) {
        s.conc_a(k) = 0.5f;
        s.mass_a(k) = 0.0f;
    }
    s.mass_a(3) = 20.0f;
    sed_trans_end_store(s, 10.0f);
    EXPECT_ABS(s.conc_a(3), (0.5 * 10.0 + 20.0) / 10.0, 1e-6);  // (c V + m) / V
    EXPECT_EQ(s.conc_a(4), 0.5f);                                // no mass arrived: unchanged
    for (float v : {0.0f, -1.0f}) {
        sed_store e = s;
        sed_trans_end_store(e, v);  // empty: the mass settles, concentrations stay
        for (int k = 1; k <= 20; ++k) EXPECT_EQ(e.conc_a(k), s.conc_a(k));
    }
}

// With the suspended-sediment solver the first pass of an unsteady step is a trial that the
// second pass reads nothing of, so it is left out; it still runs for the models that keep
// state the trial changes and does not put back (bank failure, subsidence, the movable-bed
// roughness methods). A model without segments: a pass that runs ends by marking the
// sediment as called. Truth: the cases by hand.
TEST(SedStep, TrialPassRunsOnlyForTheModelsWhoseStateItChanges) {
    struct c_t {
        const char* name;
        bool bank, subsidence, brownlie, limerinos, van_rijn, kept;
    };
    const c_t cases[] = {{"none", false, false, false, false, false, false},
                         {"bank failure", true, false, false, false, false, true},
                         {"subsidence", false, true, false, false, false, true},
                         {"Brownlie", false, false, true, false, false, true},
                         {"Limerinos", false, false, false, true, false, true},
                         {"van Rijn", false, false, false, false, true, true}};
    for (const c_t& k : cases) {
        SCOPED_TRACE(k.name);
        reset_run_state();
        sed_con.is_bank = k.bank;
        is_subsidence = k.subsidence;
        sed_con.is_brownlie = k.brownlie;
        sed_con.is_limerinos = k.limerinos;
        sed_con.is_van_rijn = k.van_rijn;
        EXPECT_EQ(sed_trial_pass_is_kept(sed_con), k.kept);
        is_unsteady_sed = true;
        skyseddata::is_adv_dif_transport = true;
        job_c job;
        sed_trans(job, true);
        EXPECT_EQ(has_sed_been_called, k.kept);
    }
    reset_run_state();
}

TEST(SedStep, SnapshotOnTheHostsRequestOnly) {
    struct c_t {
        const char* line;
        bool is_snapshot;
    };
    const c_t cases[] = {{"Take Snapshot", true}, {"Take Snapshot    ", true}, {"Take snapshot", false}, {"", false}};
    for (const c_t& k : cases) {
        SCOPED_TRACE(k.line);
        reset_run_state();
        job_c job;
        job.num_prof = 4;
        job.npr = 3;
        bool is_asked = false;
        std::vector<float> copies;
        sed_host_requests host;
        host.stdin_line_waiting = [&](std::string& line) {
            if (is_asked) return false;
            is_asked = true;
            line = k.line;
            return true;
        };
        host.hdf_copy_file = [&](float f) { copies.push_back(f); };
        test::CaptureOutput out;
        sed_trans(job, false, &host);  // a model without segments: only the poll
        EXPECT_TRUE(is_asked);
        EXPECT_EQ(copies.size(), k.is_snapshot ? 1u : 0u);
        if (k.is_snapshot) {
            EXPECT_EQ(copies[0], 0.75f);  // profile 3 of 4
            EXPECT_NE(out.text().find("\nSnapshot\n"), std::string::npos) << out.text();
        }
    }
}

TEST(SedStepInit, SeaLevelRiseFromTheStepStartInYears) {
    EXPECT_ABS(sed_sea_level_rise(-100.0f, 0.5f, 0.1f, 0.2f), 0.2, 1e-7);  // warm-up: t = 0
    EXPECT_ABS(sed_sea_level_rise(0.0f, 0.5f, 0.1f, 0.2f), 0.2, 1e-7);
    EXPECT_ABS(sed_sea_level_rise(2.0f * 8766.0f, 0.5f, 0.1f, 0.2f), 0.5 * 2 + 0.1 * 4 + 0.2, 1e-5);
}

// The two-reach network with node flows q[k] of the current profile.
void with_flows(const float (&q)[8]) {
    job_c job;
    test::sed_two_reach_model(job);
    const float bottom[8] = {100, 99, 98, 98, 97, 96, 95, 94};
    test::sed_two_reach_geometry(bottom);
    for (int k = 1; k <= 8; ++k) mod_data::q_a(k, 1) = q[k - 1];
    mod_data::npr = 1;
}

TEST(SedStepInit, FlowChangeFlagsAtMoreThanFivePercent) {
    // Reach 1: nodes 1, 2 (XS), 3 lateral structure, 4 bridge, 5 (XS); reach 2: 6, 7, 8.
    const float q[8] = {100, 104, 500, 500, 110, 100, 106, 106};
    with_flows(q);
    sed_flow_change_flags();
    EXPECT_FALSE(sed_xs_a(1).is_flow_change);  // the first node against itself
    EXPECT_FALSE(sed_xs_a(2).is_flow_change);  // 104 against 100
    EXPECT_TRUE(sed_xs_a(5).is_flow_change);   // 110 against 104 (the non-sections skipped)
    EXPECT_FALSE(sed_xs_a(6).is_flow_change);  // a new reach starts afresh
    EXPECT_TRUE(sed_xs_a(7).is_flow_change);   // 106 against 100
    EXPECT_FALSE(sed_xs_a(8).is_flow_change);
}

TEST(SedStepInit, AccumulatorsClearedAndSubsidenceAccumulates) {
    const float q[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    with_flows(q);
    job_c job = mod_data::job_c_sav;
    job.num_junction = 1;
    for (int k = 1; k <= 21; ++k) {
        sed_t_mass.mass_in_a(k) = 1.0f;
        sed_t_mass.mass_extra_a(k) = 2.0f;
        sed_junction_a(1).mass_a(k) = 3.0f;
    }
    sed_junction_a(1).is_solved = true;
    is_subsidence = true;
    sed_subsidence_rate_a.allocate_fill(1, 8, 0.01f);
    sed_subsidence_adj_a.allocate_fill(1, 8, 0.5f);
    sed_con.dt = 6.0f;
    sed_step_init_clear(job);
    for (int k = 1; k <= 21; ++k) {
        EXPECT_EQ(sed_t_mass.mass_in_a(k), 0.0f);
        EXPECT_EQ(sed_t_mass.mass_extra_a(k), 0.0f);
        EXPECT_EQ(sed_junction_a(1).mass_a(k), 0.0f);
    }
    EXPECT_FALSE(sed_junction_a(1).is_solved);
    sed_transport_init(job);  // no segments: the first call writes nothing
    EXPECT_ABS(sed_subsidence_adj_a(3), 0.5 + 0.01 * 6.0, 1e-6);
    EXPECT_FALSE(is_dredge_this_timestep);
}

}  // namespace
}  // namespace wep
