// Outlet rating curve, time-series outlet, piping breach and simple connection of a lateral
// structure: table reads with their warnings, point and spread outlets with blocked segments,
// remote cell groups, pipe regimes by hand, simple connections against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/lateral_structure.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_setup.h"
#include "test_util.h"

namespace wep {
namespace {

float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

struct Fixture {
    lw_layout l;
    lw_calc c;
    lw_out o;
    lw_opening_env env;
    Fixture() {
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        l.hw_cell = {0, 0, 0, 0};
        l.tw_cell = {0, 0, 0, 0};
        l.hw_sta = {0.0f, 40.0f};
        l.tw_sta = {0.0f, 40.0f};
        c.size_for(l);
        c.hw_xs_head = {104.0f, 108.0f};
    }
};

lw_rating_outlet flow_curve() {
    lw_rating_outlet rc;
    rc.q_riv = {100.0f, 200.0f, 400.0f};
    rc.stage = {103.0f, 105.0f, 107.0f};
    rc.q = {5.0f, 15.0f, 25.0f};
    rc.sta = 15.0f;
    return rc;
}

TEST(LateralOutlets, RatingCurveReadsAndWarnings) {
    struct Case {
        bool is_stage;
        float v, q, dq;
        bool low, high;
    };
    const Case cases[] = {
        {false, 50.0f, 5.0f, 0.0f, true, false},     {false, 200.0f, 15.0f, 0.05f, false, false},
        {false, 150.0f, 10.0f, 0.1f, false, false},  {false, 400.0f, 25.0f, 0.05f, false, true},
        {false, 500.0f, 30.0f, 0.05f, false, true},  {true, 5.0f, 12.5f, 5.0f, false, false},
        {true, 10.0f, 15.0f, 5.0f, false, false},    {true, 35.0f, 27.5f, 5.0f, false, true},
        {true, -15.0f, 5.0f, 0.0f, true, false},
    };
    for (const Case& k : cases) {
        Fixture f;
        lw_rating_outlet rc = flow_curve();
        rc.is_stage = k.is_stage;
        if (k.is_stage) rc.sta = k.v;  // stage 104 + 0.1 x along the structure
        lw_q_lrc(f.l, f.c, f.o, f.env, rc, k.is_stage ? 0.0f : k.v);
        EXPECT_REL(f.o.q_lrc, k.q, 1e-5) << k.v;
        EXPECT_EQ(f.c.q_lrc_total, f.o.q_lrc);
        EXPECT_REL(total(f.c.dqdz_hw_sta), k.dq, 1e-5) << k.v;
        EXPECT_EQ(rc.is_q_low || rc.is_low, k.low) << k.v;
        EXPECT_EQ(rc.is_q_high || rc.is_high, k.high) << k.v;
        EXPECT_EQ(rc.is_stage ? rc.is_q_low || rc.is_q_high : rc.is_low || rc.is_high, false);
        EXPECT_REL(total(f.c.q_sta), k.q, 1e-5);
        EXPECT_REL(total(f.c.q_sta_tw), -k.q, 1e-5);
    }
    // No warning is raised during the warm-up period.
    Fixture f;
    lw_rating_outlet rc = flow_curve();
    mod_time::is_warmup = true;
    lw_q_lrc(f.l, f.c, f.o, f.env, rc, 500.0f);
    mod_time::is_warmup = false;
    EXPECT_FALSE(rc.is_q_high);
    rc.is_high = rc.is_q_low = true;
    const std::vector<std::string> lines = lw_lrc_warnings(rc, "R1 Reach 5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Above Outlet Curve at River   R1 Reach 5");
    EXPECT_EQ(lines[1], "Q below Outlet Curve at River   R1 Reach 5");
}

// The outlet rating curve of a structure's record is keyed as the switch of its rating-curve
// line says: on the headwater stage with it, on the river flow without it (truth: hand
// interpolation in the record's table, 5 / 15 / 25 cfs at 100 / 200 / 400).
TEST(LateralOutlets, RecordCurveKeyedByItsSwitch) {
    l_weir_i rec;
    rec.is_rc = true;
    rec.num_rc = 3;
    const float x[] = {100.0f, 200.0f, 400.0f}, q[] = {5.0f, 15.0f, 25.0f};
    for (int j = 1; j <= 3; ++j) {
        rec.rc_elev(j) = x[j - 1];
        rec.rc_q(j) = q[j - 1];
    }
    lw_setup_out su;
    su.lrc_sta = 15.0f;
    struct Case {
        bool is_stage;
        float q_riv, head, want;
    } cases[] = {
        {false, 150.0f, 300.0f, 10.0f},  // by the river flow: the stage is not read
        {true, 150.0f, 300.0f, 20.0f},   // by the headwater stage at the outlet
    };
    for (const Case& k : cases) {
        rec.is_rc_elmin = k.is_stage;
        lw_components comp = lw_components_of(rec, su);
        EXPECT_EQ(comp.rc.is_stage, k.is_stage);
        EXPECT_EQ(k.is_stage ? comp.rc.stage : comp.rc.q_riv, (std::vector<float>{100.0f, 200.0f, 400.0f}));
        EXPECT_TRUE((k.is_stage ? comp.rc.q_riv : comp.rc.stage).empty());
        Fixture f;
        f.c.hw_xs_head = {k.head, k.head};
        lw_q_lrc(f.l, f.c, f.o, f.env, comp.rc, k.q_riv);
        EXPECT_REL(f.o.q_lrc, k.want, 1e-5) << k.is_stage;
    }
}

TEST(LateralOutlets, PointOutletSegment) {
    const std::vector<float> sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
    const std::pair<float, int> cases[] = {{-5.0f, 0}, {5.0f, 0}, {10.0f, 0}, {10.5f, 1}, {20.0f, 1},
                                           {30.0f, 2}, {35.0f, 3}, {50.0f, 3}};
    for (const auto& [x, k] : cases) EXPECT_EQ(lw_outlet_seg(sta, x), k) << x;
}

TEST(LateralOutlets, SpreadOutletsShareAroundBlockedSegments) {
    struct Case {
        float x, w;
        std::vector<float> share;
    };
    const Case cases[] = {
        {20.0f, 30.0f, {0.25f, 0.0f, 0.5f, 0.25f}},  // 5..35 with segment 1 blocked
        {22.0f, 24.0f, {0.0f, 0.0f, 10.0f / 14.0f, 4.0f / 14.0f}},  // 10..34: 10 + 4 wet
        {-20.0f, 10.0f, {0.0f, 0.0f, 0.0f, 0.0f}}, // wholly outside the stationing
        {35.0f, 10.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        Fixture f;
        f.c.seg_no_pos[1] = true;
        lw_rating_outlet rc = flow_curve();
        rc.sta = k.x;
        rc.width = k.w;
        rc.is_stage = false;
        lw_q_lrc(f.l, f.c, f.o, f.env, rc, 200.0f);
        lw_series_outlet ts{k.x, k.w};
        lw_q_ts(f.l, f.c, f.o, f.env, ts, 10.0f);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_REL(f.c.q_sta[i], 25.0f * k.share[i], 1e-5) << k.x << " " << i;
            EXPECT_REL(f.c.dqdz_hw_sta[i], 0.05f * k.share[i], 1e-5) << k.x << " " << i;
        }
        EXPECT_EQ(f.o.q_ts, 10.0f);
    }
}

TEST(LateralOutlets, PointOutletsAndTheOneWaySegments) {
    Fixture f;
    f.c.seg_no_pos[1] = true;
    f.c.seg_no_neg[2] = true;
    lw_rating_outlet rc = flow_curve();
    lw_q_lrc(f.l, f.c, f.o, f.env, rc, 200.0f);  // a rating curve ignores the flags
    EXPECT_EQ(f.c.q_sta[1], 15.0f);
    lw_q_ts(f.l, f.c, f.o, f.env, lw_series_outlet{15.0f, 0.0f}, 4.0f);  // a time series does not
    EXPECT_EQ(f.c.q_sta[1], 15.0f);
    EXPECT_EQ(f.o.q_ts, 4.0f);
    lw_q_ts(f.l, f.c, f.o, f.env, lw_series_outlet{25.0f, 0.0f}, -4.0f);
    EXPECT_EQ(f.c.q_sta[2], 0.0f);
    EXPECT_EQ(f.o.q_ts, -4.0f);
    lw_q_ts(f.l, f.c, f.o, f.env, lw_series_outlet{35.0f, 0.0f}, -4.0f);
    EXPECT_EQ(f.c.q_sta[3], -4.0f);
    EXPECT_EQ(f.c.q_sta_tw[3], 4.0f);
    EXPECT_TRUE(f.o.is_ts_flow);
    // A curve flow of 0 changes no segment.
    Fixture g;
    rc.q = {0.0f, 0.0f, 0.0f};
    lw_q_lrc(g.l, g.c, g.o, g.env, rc, 300.0f);
    EXPECT_EQ(total(g.c.q_sta), 0.0f);
    EXPECT_TRUE(g.o.is_lrc_flow);
}

TEST(LateralOutlets, TimeSeriesFromADryRemoteGroupPassesNothing) {
    const std::vector<double> ws = {99.0, 103.0}, el = {98.0, 98.0};
    struct Case {
        int32_t cell;
        float q;
    };
    for (const Case k : {Case{1, 0.0f}, Case{2, 6.0f}}) {
        Fixture f;
        f.l.is_hw_2d = true;
        std::vector<lw_group> links(1);
        links[0].el_up = 100.0f;
        links[0].barrel_a.allocate(1);
        lw_conn& o = links[0].barrel_a(1);
        o.num_pt_us = 3;
        o.sta_us.allocate(3);
        o.sta_us(2) = 5.0f;
        o.sta_us(3) = 10.0f;
        o.cell_us.allocate(2);
        o.frac_us.allocate(2);
        o.cell_us(1) = o.cell_us(2) = k.cell;
        f.env.ts_links = links;
        f.env.hw_area = {ws, el};
        lw_series_outlet ts{15.0f, 0.0f, true, true, false};
        lw_q_ts(f.l, f.c, f.o, f.env, ts, 6.0f);
        EXPECT_EQ(f.o.q_ts, k.q);
        EXPECT_EQ(f.c.q_ts_total, k.q);
        EXPECT_EQ(f.c.q_remote_us, k.q);
        EXPECT_EQ(total(f.c.q_sta), 0.0f);  // a remote upstream side keeps it off the segments
    }
}

// A pipe 2 ft high and 3 ft wide, bottom at 100, orifice coefficient 0.6, in the middle of
// segment 2.
struct Pipe : Fixture {
    breach_i b{};
    weir_i w{};
    Pipe() {
        b.is_piping = true;
        b.sta_cl = 25.0f;
        b.width = 3.0f;
        b.elev = 100.0f;
        b.elev_pipe_top = 102.0f;
        b.coef_pipe_entr = 0.6f;
        w.coef = 2.6f;
        c.el_pipe = 100.0f;
    }
    lw_pipe_flow run(float hw, float tw) {
        c.ws_sta_hw.assign(5, hw);
        c.ws_sta_tw.assign(5, tw);
        return lw_q_pipe(l, c, o, b, w, std::max(hw, tw > 1e38f ? hw : tw));
    }
};

TEST(LateralOutlets, PipeRegimes) {
    const float area = 6.0f;
    auto orifice = [&](float h) { return 0.6f * area * std::sqrt(mod_data::grav_2 * h); };
    auto weir = [](float h) { return 2.6f * 3.0f * std::pow(h, 1.5f); };
    struct Case {
        float hw, tw, q;
        bool is_orifice_only;
    };
    const Case cases[] = {
        {102.0f, 90.0f, weir(2.0f), false},                                        // depth = height: weir
        {103.0f, 90.0f, orifice(2.0f), true},                                      // 1.5 heights: orifice to the centre
        {102.25f, 90.0f, 0.5f * weir(2.25f) + 0.5f * orifice(1.25f), false},      // blend half way
        {103.0f, undefined, orifice(2.0f), true},                                  // no tailwater
        {104.0f, 102.5f, orifice(1.5f), true},                                     // tailwater above the centre
    };
    for (const Case& k : cases) {
        Pipe p;
        const lw_pipe_flow r = p.run(k.hw, k.tw);
        EXPECT_REL(r.q, k.q, 1e-4) << k.hw;
        EXPECT_REL(p.o.q_pipe, k.q, 1e-4);
        EXPECT_EQ(p.c.q_pipe_sta[2], p.o.q_pipe);
        EXPECT_EQ(p.c.q_sta_tw[2], -p.o.q_pipe);
        EXPECT_EQ(p.o.a_brch, area);
        if (k.is_orifice_only) {
            EXPECT_EQ(r.dqdz_ds, -r.dqdz_us);
        } else if (k.hw == 102.0f) {
            EXPECT_EQ(r.dqdz_ds, 0.0f);
        }
    }
    // Reverse flow: the signs and the roles of the derivatives change.
    Pipe p;
    const lw_pipe_flow r = p.run(90.0f, 103.0f);
    EXPECT_REL(p.o.q_pipe, -orifice(2.0f), 1e-4);
    EXPECT_EQ(p.c.dqdz_hw_sta[2], -r.dqdz_ds);
    EXPECT_EQ(p.c.dqdz_tw_sta[2], -r.dqdz_us);
    // Dry pipe below an eg_max above its invert: no flow, full area, wet structure.
    Pipe d;
    d.c.el_pipe = 99.0f;
    const lw_pipe_flow z = d.run(99.5f, 90.0f);
    EXPECT_EQ(z.q, 0.0f);
    EXPECT_EQ(d.o.a_brch, area);
    EXPECT_FALSE(d.c.is_dry);
    // Not a pipe, or nothing above it: undefined and untouched.
    Pipe u;
    u.run(99.0f, 90.0f);
    EXPECT_GT(u.o.q_pipe, 1e38f);
    EXPECT_TRUE(u.c.is_dry);
}

// A simple connection between a reach (two sections) and a storage area.
struct Simple : Fixture {
    weir_i w{};
    store sa{};
    Simple(bool curve) {
        w.simple_c_pos = 2.0f;
        w.simple_c_neg = 1.0f;
        w.simple_el_min = 100.0f;
        sa.area = 3.0f;
        if (curve) {
            sa.is_curve = true;
            sa.num_pt = 3;
            sa.el_a(1) = 99.0f, sa.el_a(2) = 102.0f, sa.el_a(3) = 106.0f;
            sa.vol_a(1) = 0.0f, sa.vol_a(2) = 6.0f, sa.vol_a(3) = 30.0f;
        }
    }
    lw_simple_flow at(float hw, float tw, bool per_step = false, float dt = 60.0f) {
        c.hw_xs_head = {hw + 0.5f, hw - 0.5f};
        c.tw_xs_head = {tw};
        return lw_simple_q(c, o, w, sa, 0.5f, per_step, dt);
    }
};

TEST(LateralOutlets, SimpleConnectionDerivativesAgainstDifferences) {
    struct Case {
        bool curve;
        float hw, tw;
    };
    const Case cases[] = {{false, 104.0f, 101.0f}, {false, 101.0f, 104.0f}, {true, 104.0f, 101.0f},
                          {true, 101.0f, 103.0f}, {false, 104.0f, 99.0f}};
    const float dz = 0.01f;
    for (const Case& k : cases) {
        Simple s(k.curve);
        const lw_simple_flow r = s.at(k.hw, k.tw);
        const float d_hw = (s.at(k.hw + dz, k.tw).q - s.at(k.hw - dz, k.tw).q) / (2.0f * dz);
        const float d_tw = (s.at(k.hw, k.tw + dz).q - s.at(k.hw, k.tw - dz).q) / (2.0f * dz);
        EXPECT_REL(r.dqdz_hw, d_hw, 2e-3) << k.curve << " " << k.hw;
        EXPECT_ABS(r.dqdz_tw, d_tw, 2e-3 * std::fabs(r.dqdz_hw)) << k.curve << " " << k.hw;
        s.at(k.hw, k.tw);
        EXPECT_EQ(s.c.q_sta[0], r.q);
        EXPECT_EQ(s.c.q_sta_tw[0], -r.q);
        EXPECT_EQ(s.c.hw_cell_q[0], r.q);
        EXPECT_EQ(s.c.tw_cell_dq_own[0], r.dqdz_tw);
    }
    // Constant area in a steady run: c / 3600 x difference x area x 43560.
    Simple s(false);
    EXPECT_REL(s.at(104.0f, 101.0f).q, 2.0f / 3600.0f * 3.0f * 3.0f * 43560.0f, 1e-5);
    EXPECT_REL(s.at(101.0f, 104.0f).q, -1.0f / 3600.0f * 3.0f * 3.0f * 43560.0f, 1e-5);
    // A coefficient that would pass the whole difference in one step passes 99.9 % of it.
    EXPECT_REL(s.at(104.0f, 101.0f, true, 7200.0f).q * 7200.0f, 0.999f * 3.0f * 3.0f * 43560.0f, 1e-5);
    // Equal levels: no flow, but the headwater derivative stands.
    const lw_simple_flow e = s.at(103.0f, 103.0f);
    EXPECT_EQ(e.q, 0.0f);
    EXPECT_REL(e.dqdz_hw, 2.0f / 3600.0f * 3.0f * 43560.0f, 1e-5);
    // Both below the lowest level: nothing written.
    Simple b(false);
    b.c.q_sta[0] = 7.0f;
    const lw_simple_flow n = b.at(99.0f, 98.0f);
    EXPECT_EQ(n.q, 0.0f);
    EXPECT_EQ(n.dqdz_hw, 0.0f);
    EXPECT_EQ(b.c.q_sta[0], 7.0f);
}

}  // namespace
}  // namespace wep
