// Hydraulics of the movable bed against closed forms of rectangular and trapezoidal
// sections: effective depth and width, the movable-bed slice, the whole-section
// fallback, the widening of the movable limits, the window averaging and the no-flow
// stops with their lines, the failure ending and a non-zero exit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <vector>

#include "core/run_stop.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/xs_fixture.h"
#include "sed_model_fixture.h"
#include "sediment/sed_section_hydraulics.h"
#include "sediment/sed_sweep.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/node.h"
#include "state/topology.h"
#include "host_lines.h"
#include "test_util.h"

namespace wep {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

using test::make_result;
using test::make_section;
using test::manning_k;

const std::string failure_ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

struct Work {
    std::unique_ptr<xs_o> o = make_result();
    xs_ctl xc;
    sed_sta st;
    sed_i set;
    sed_c c;
};

// A rectangle 10 wide, walls to 20, movable across the bottom, 2 ft of water and 100
// cfs: effective depth = depth, effective width = width; the movable slice is the whole
// flow (A 20, P 14, V 5); slope (Q/K)^2.
TEST(SedSectionHydraulics, RectangleEffectiveDepthIsTheDepth) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    Work w;
    w.st.ls_sed = 0;
    w.st.rs_sed = 10;
    w.set.depth_method = 1;
    float efd = 0, efw = 0, q_eff = 0;
    sed_q_dist_eff(2.0f, 100.0f, *xs, w.xc, *w.o, w.st, efd, efw, q_eff);
    EXPECT_REL(efd, 2.0, 1e-5);
    EXPECT_REL(efw, 10.0, 1e-5);
    EXPECT_REL(q_eff, 100.0, 1e-5);
    sed_q_dist(2.0f, 100.0f, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_REL(w.c.eff_depth_a(s), 2.0, 1e-5);
        EXPECT_REL(w.c.eff_width_a(s), 10.0, 1e-5);
        EXPECT_REL(w.c.q_sub_a(s), 100.0, 1e-5);
        EXPECT_REL(w.c.top_width_a(s), 10.0, 1e-5);
        EXPECT_REL(w.c.hyd_depth_a(s), 2.0, 1e-5);
        EXPECT_REL(w.c.vel_a(s), 5.0, 1e-5);
        EXPECT_REL(w.c.area_a(s), 20.0, 1e-5);
        EXPECT_REL(w.c.wet_perim_a(s), 14.0, 1e-5);
        EXPECT_REL(w.c.hyd_rad_a(s), 20.0 / 14.0, 1e-5);
        EXPECT_REL(w.c.depth_a(s), 2.0, 1e-5);   // depth method 1: effective values
        EXPECT_REL(w.c.width_a(s), 10.0, 1e-5);
    }
    const double k = manning_k(0.03, 20, 14);
    EXPECT_REL(w.c.k_total, k, 1e-5);
    EXPECT_REL(w.c.slope, (100 / k) * (100 / k), 1e-4);
    EXPECT_EQ(w.c.q, 100.0f);
    EXPECT_EQ(w.c.wsel, 2.0f);
}

// Trapezoid, bottom 10..20 at 0, sides 1:1 up to 10 ft at 0 and 30; limits 5..25 at
// 4 ft: slices 5..10 and 20..25 (A 8, T 5, D 1.6) and 10..20 (A 40, D 4):
// D_e = sum(D A D^(2/3)) / sum(A D^(2/3)), W_e = sum(A D^(2/3)) / D_e^(5/3).
TEST(SedSectionHydraulics, TrapezoidEffectiveDepthAndWidth) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    Work w;
    w.st.ls_sed = 5;
    w.st.rs_sed = 25;
    float efd = 0, efw = 0, q_eff = 0;
    sed_q_dist_eff(4.0f, 100.0f, *xs, w.xc, *w.o, w.st, efd, efw, q_eff);
    const double s1 = 2 * 8 * std::pow(1.6, 2.0 / 3.0) + 40 * std::pow(4.0, 2.0 / 3.0);
    const double s2 = 2 * 1.6 * 8 * std::pow(1.6, 2.0 / 3.0) + 4 * 40 * std::pow(4.0, 2.0 / 3.0);
    const double de = s2 / s1;
    EXPECT_REL(efd, de, 1e-5);
    EXPECT_REL(efw, s1 / std::pow(de, 5.0 / 3.0), 1e-5);
    EXPECT_REL(q_eff, 100.0, 1e-4);  // the whole flow is inside the limits
    // The movable slice 5..25 of the section record: A 56, width 20; depth method 2.
    w.set.depth_method = 2;
    sed_q_dist(4.0f, 100.0f, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
    EXPECT_EQ(xs->q_dist.num, 3);
    EXPECT_REL(w.c.area_a(2), 56.0, 1e-5);
    EXPECT_REL(w.c.top_width_a(2), 20.0, 1e-5);
    EXPECT_REL(w.c.hyd_depth_a(2), 56.0 / 18.0, 1e-5);  // area over the wet top width (6..24)
    EXPECT_REL(w.c.q_sub_a(2), 100.0, 1e-4);
    EXPECT_REL(w.c.depth_a(2), 56.0 / 18.0, 1e-5);
    EXPECT_REL(w.c.width_a(2), 20.0, 1e-5);
}

// Limits at the section's ends give one slice: whole-section values in the middle slot
// (depth = WS - lowest ground, width = area / depth) and the radius = that depth.
TEST(SedSectionHydraulics, OneSliceTakesTheWholeSection) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    Work w;
    w.st.ls_sed = 0;
    w.st.rs_sed = 30;
    w.set.depth_method = 3;
    sed_q_dist(4.0f, 50.0f, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
    EXPECT_EQ(w.c.q_sub_a(2), 50.0f);
    EXPECT_REL(w.c.hyd_depth_a(2), 4.0, 1e-6);
    EXPECT_REL(w.c.top_width_a(2), 56.0 / 4.0, 1e-5);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_REL(w.c.area_a(s), 56.0, 1e-5);
        EXPECT_REL(w.c.hyd_rad_a(s), 4.0, 1e-6);
        EXPECT_REL(w.c.depth_a(s), 4.0, 1e-6);  // depth method 3: the radius
    }
    EXPECT_FALSE(std::isnan(w.c.slope));
}

// The section result the movable-bed hydraulics leave is that of the section computation
// over the movable slices, bit for bit, whether the effective-depth computation's stations
// are the same (no ground point inside the movable bed: its result stands) or not (truth:
// hydpar on a fresh record with the movable slices set by hand).
TEST(SedSectionHydraulics, MovableSliceResultIsTheSectionComputationOverTheSlices) {
    const auto make = [](bool rectangle) {
        return rectangle ? make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10)
                         : make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    };
    struct Case {
        const char* what;
        bool rectangle;
        float ls, rs, ws, q;
        std::vector<float> slices;
    } cases[] = {{"rectangle, limits at its walls: the same stations", true, 0, 10, 2.0f, 100.0f, {-5, 0, 10, 15}},
                 {"trapezoid, limits at its ends: its bottom points inside", false, 0, 30, 4.0f, 50.0f, {0, 30}},
                 {"trapezoid, limits on its sides", false, 5, 25, 4.0f, 100.0f, {0, 5, 25, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto xs = make(c.rectangle);
        Work w;
        w.st.ls_sed = c.ls;
        w.st.rs_sed = c.rs;
        w.set.depth_method = 2;
        sed_q_dist(c.ws, c.q, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
        auto ref = make(c.rectangle);
        ref->q_dist.is_on = true;
        ref->q_dist.num = static_cast<int32_t>(c.slices.size()) - 1;
        for (std::size_t i = 0; i < c.slices.size(); ++i) ref->q_dist.sta(static_cast<int>(i) + 1) = c.slices[i];
        xs_ctl xc;
        xc.is_q_dist = true;
        auto o = make_result();
        hydpar(c.ws, c.q, *ref, xc, *o);
        const xs_o& a = *w.o;
        EXPECT_EQ(xs->q_dist.num, ref->q_dist.num);
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(a.hp.area(r), o->hp.area(r)) << r;
            EXPECT_EQ(a.hp.k(r), o->hp.k(r)) << r;
            EXPECT_EQ(a.hp.wp(r), o->hp.wp(r)) << r;
            EXPECT_EQ(a.hp.n(r), o->hp.n(r)) << r;
        }
        EXPECT_EQ(a.hp.eg, o->hp.eg);
        ASSERT_EQ(a.q_dist.num, o->q_dist.num);
        for (int i = 1; i <= a.q_dist.num; ++i)
            for (int col = 1; col <= 9; ++col) EXPECT_EQ(a.q_dist.val(i, col), o->q_dist.val(i, col)) << i << "/" << col;
        EXPECT_EQ(w.c.k_total, o->hp.k(1));
    }
}

// A dry movable bed widens the limits to the section when allowed (a lasting change);
// otherwise the run stops with the lines of the no-flow stop, the failure ending and a
// non-zero exit status.
TEST(SedSectionHydraulics, DryMovableBedWidensOrStops) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    Work w;
    w.st.ls_sed = 25;  // 25..30 lies above 4 ft of water
    w.st.rs_sed = 30;
    mod_sed::is_can_sed_sta_movable_expand = true;
    sed_q_dist(4.0f, 100.0f, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
    EXPECT_EQ(w.st.ls_sed, 0.0f);
    EXPECT_EQ(w.st.rs_sed, 30.0f);
    EXPECT_FALSE(std::isnan(w.c.eff_depth_a(2)));

    mod_sed::is_can_sed_sta_movable_expand = false;
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).reach_pt = 1;
    mod_data::node_a(1).rs_text = "1250    ";
    mod_cbnd::river_name.allocate(1);
    mod_cbnd::reach_name.allocate(1);
    mod_cbnd::river_name(1) = "Muddy Creek     ";
    mod_cbnd::reach_name(1) = "Upper           ";
    Work w2;
    w2.st.ls_sed = 25;
    w2.st.rs_sed = 30;
    test::CaptureOutput out;
    try {
        sed_q_dist(4.0f, 100.0f, 1, *xs, w2.xc, *w2.o, w2.set, w2.c, w2.st);
        FAIL() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_NE(stop.exit_status(), 0);
    }
    const std::string want = test::lines({"FONT= RED", "", "No flow in channel at river/station",
                                          "Muddy Creek Upper 1250", "(channel may have overfilled with sediment).",
                                          "FONT= BLACK", "", "To automatically extend bed limits use the option:",
                                          "Move Mobile Bed Limits to XS Extent if the Channel Fills",
                                          "available under Sediment Options > Bed Change Options.", ""});
    const std::string got = test::host(out.text());
    EXPECT_EQ(got.find(want), 0u) << got;
    EXPECT_NE(got.find(failure_ending), std::string::npos) << got;
}

// The other two stops: their lines, the failure ending, a non-zero exit; with the
// sediment log above level 2, the echo lines of the stop in the log file first (level 2:
// nothing in the log).
TEST(SedSectionHydraulics, CursorAndBridgeStops) {
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).reach_pt = 1;
    mod_data::node_a(1).rs_text = "77";
    mod_cbnd::river_name.allocate(1);
    mod_cbnd::reach_name.allocate(1);
    mod_cbnd::river_name(1) = "Red";
    mod_cbnd::reach_name(1) = "Lower";
    struct Case {
        void (*stop)(const sed_con_rec&, int32_t);
        std::vector<std::string> lines;
    } cases[] = {
        {sed_no_flow_stop_hyd_q,
         {"FONT= RED LARGE", "", "ERROR during Sediment Simulation", "FONT= RED", "", " No flow in channel",
          " (channel may have overfilled with sediment)", " at river/station", "Red    77"}},
        {sed_no_flow_stop_hyd_q_br,
         {" No flow in channel (channel overfilled with sediment)", " at river/station", "Red    77"}},
    };
    const std::string echo = test::lines(
        {"", " No flow in channel (channel overfilled with sediment)", " at river/station ", "Red    77"});
    for (const Case& c : cases)
        for (const int level : {0, 2, 3}) {
            SCOPED_TRACE(level);
            test::TempDir dir;
            const std::string log = dir.file("plan.log");
            units::open(9, log, UnitForm::text, OpenStatus::replace);
            sed_con_rec con = mod_sed::sed_con;
            con.log_level = level;
            con.log_unit = 9;
            test::CaptureOutput out;
            int status = 0;
            try {
                c.stop(con, 1);
            } catch (const RunStop& stop) {
                status = stop.exit_status();
            }
            units::close_all();
            EXPECT_NE(status, 0);
            const std::string got = test::host(out.text());
            EXPECT_EQ(got.find(test::lines(c.lines)), 0u) << got;
            EXPECT_NE(got.find(failure_ending), std::string::npos) << got;
            EXPECT_EQ(file_text(log), level > 2 ? echo : std::string());
        }
}

// Several movable ranges on a flat 30 ft channel (walls at 0 and 30, 2 ft of water):
// their limits become boundaries unless one lies within 0.001 of a boundary; each
// range's slice adds its flow, width, area and perimeter; depth = area / width.
TEST(SedSectionHydraulics, MovableRanges) {
    auto xs = make_section({{0, 10}, {0, 0}, {30, 0}, {30, 10}}, {{0, 0.03f}}, 0, 30);
    Work w;
    w.st.ls_sed = 0;
    w.st.rs_sed = 30;
    w.st.is_multi_range = true;
    w.st.num_mov_range = 3;
    const float ranges[3][2] = {{5, 10}, {20, 25}, {25.0005f, 29.9995f}};  // the third adds no boundary
    for (int r = 0; r < 3; ++r) {
        w.st.mov_range_a(1, r + 1) = ranges[r][0];
        w.st.mov_range_a(2, r + 1) = ranges[r][1];
    }
    sed_q_dist(2.0f, 300.0f, 0, *xs, w.xc, *w.o, w.set, w.c, w.st);
    ASSERT_EQ(xs->q_dist.num, 5);
    const float want[] = {0, 5, 10, 20, 25, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(xs->q_dist.sta(i + 1), want[i]) << i;
    // Slices 5..10 and 20..25 (interior, A 10, P 5) and, for the third range's midpoint
    // 27.5, slice 25..30 (A 10, P 7 with its wall); the flow split by conveyance.
    const double k_in = manning_k(0.03, 10, 5), k_wall = manning_k(0.03, 10, 7), k_mid = manning_k(0.03, 20, 10);
    const double k_sum = 2 * k_in + 2 * k_wall + k_mid;
    EXPECT_REL(w.c.q_sub_a(2), 300 * (2 * k_in + k_wall) / k_sum, 1e-4);
    EXPECT_REL(w.c.top_width_a(2), 15.0, 1e-6);
    EXPECT_REL(w.c.area_a(2), 30.0, 1e-5);
    EXPECT_REL(w.c.wet_perim_a(2), 17.0, 1e-5);
    EXPECT_REL(w.c.hyd_depth_a(2), 2.0, 1e-5);
    EXPECT_REL(w.c.hyd_rad_a(2), 30.0 / 17.0, 1e-5);
    EXPECT_REL(w.c.vel_a(2), w.c.q_sub_a(2) / 30.0, 1e-5);
}

// Window weights by position, side weights shared among the side's sections, the energy
// slope option, and the fields the averaging keeps from the current record.
TEST(SedSectionHydraulics, WindowAveraging) {
    sed_i set;
    set.wt_main = 0.5f;
    set.wt_us = 0.3f;
    set.wt_ds = 0.2f;
    set.wt_main_first = 0.6f;
    set.wt_ds_first = 0.4f;
    set.wt_main_last = 0.7f;
    set.wt_us_last = 0.3f;
    std::vector<sed_c> win(4);
    for (int i = 0; i < 4; ++i) {
        win[i].q_sub_a.fill(10.0f * (i + 1));
        win[i].vel_a.fill(1.0f + i);
        win[i].slope = 0.001f * (i + 1);
        win[i].eg = 100.0f - i;
        win[i].hyd_rad_a.fill(7.0f + i);
        win[i].eff_depth_a.fill(3.0f + i);
        win[i].num_slice = 2;
        win[i].slice_sta_l_a(1) = 10.0f * i;
        win[i].slice_sta_r_a(2) = 10.0f * i + 5.0f;
    }
    sed_con_rec con;
    sed_xs sx;
    sx.length_us_cv = 100.0f;
    sx.length_ds_cv = 200.0f;
    struct Case {
        int n, p;
        double q;  // expected middle q
    } cases[] = {
        {1, 1, 0.6 * 10},                               // one section: first weights, no neighbours
        {4, 1, 0.6 * 10 + 0.4 / 3 * (20 + 30 + 40)},    // first: ds weight shared by 3
        {2, 2, 0.3 * 10 + 0.7 * 20},                    // last of two: us weight undivided
        {4, 3, 0.3 / 2 * (10 + 20) + 0.5 * 30 + 0.2 * 40},  // interior
    };
    for (const Case& c : cases) {
        sed_c res;
        sed_hyd(con, sx, set, win.data(), c.n, c.p, res);
        EXPECT_REL(res.q_sub_a(2), c.q, 1e-5) << c.n << " " << c.p;
        EXPECT_EQ(res.q_sub_a(1), 0.0f);
        EXPECT_EQ(res.q_sub_a(3), 0.0f);
        EXPECT_EQ(res.hyd_rad_a(2), win[c.p - 1].hyd_rad_a(2));  // kept from the current record
        EXPECT_EQ(res.eff_depth_a(1), win[c.p - 1].eff_depth_a(1));
        // The averaged record holds no slices: a width taken from it finds none rather
        // than tables its copy left out.
        EXPECT_EQ(res.num_slice, 0) << c.n << " " << c.p;
    }
    // The plain averaging (a record that joins the window) keeps the current record's
    // slices, whole.
    {
        sed_c res;
        res.slice_sta_l_a(1) = -1.0f;
        sed_hyd_ave(win.data(), 4, 3, res, 0.25f, 0.25f, 0.5f, 0.5f, 0.25f, 0.25f);
        EXPECT_EQ(res.num_slice, 2);
        EXPECT_EQ(res.slice_sta_l_a(1), win[2].slice_sta_l_a(1));
        EXPECT_EQ(res.slice_sta_r_a(2), win[2].slice_sta_r_a(2));
        EXPECT_REL(res.q_sub_a(2), 0.25 * (10 + 20) + 0.5 * 30 + 0.25 * 40, 1e-5);
    }
    // Energy slope: interior the mean of the two sides, last the upstream side alone,
    // first the weighted friction slopes.
    con.is_eg_slope = true;
    sed_c res;
    sed_hyd(con, sx, set, win.data(), 4, 3, res);
    EXPECT_REL(res.slope, 0.5 * (1.0 / 100 + 1.0 / 200), 1e-5);
    sed_hyd(con, sx, set, win.data(), 4, 4, res);
    EXPECT_REL(res.slope, 1.0 / 100, 1e-5);
    sed_hyd(con, sx, set, win.data(), 4, 1, res);
    EXPECT_REL(res.slope, 0.6 * 0.001 + 0.4 / 3 * (0.002 + 0.003 + 0.004), 1e-5);
    // A side of no length leaves the other side's slope; both sides of no length leave
    // the weighted friction slope (no infinite slope from two sections at one place).
    const double friction_interior = 0.3 / 2 * (0.001 + 0.002) + 0.5 * 0.003 + 0.2 * 0.004;
    struct Side {
        float us, ds;
        int p;
        double slope;
    } sides[] = {{0.0f, 200.0f, 3, 1.0 / 200}, {100.0f, 0.0f, 3, 1.0 / 100}, {0.0f, 0.0f, 3, friction_interior},
                 {0.0f, 200.0f, 4, 0.3 / 3 * (0.001 + 0.002 + 0.003) + 0.7 * 0.004}};
    for (const Side& c : sides) {
        sx.length_us_cv = c.us;
        sx.length_ds_cv = c.ds;
        sed_hyd(con, sx, set, win.data(), 4, c.p, res);
        EXPECT_TRUE(std::isfinite(res.slope)) << c.us << " " << c.ds;
        EXPECT_REL(res.slope, c.slope, 1e-5) << c.us << " " << c.ds << " " << c.p;
    }
}

// The section records under a cursor and their hydraulics, on the two-reach fixture with
// rectangular sections 200 ft wide (movable across the whole section, so the movable bed
// carries the node's flow with depth = WS - bottom and area = 200 depth). Reach 1's segment:
// node 1 (section 1), node 2 (2), bridge node 4 (internal sections 3 and 4), node 5 (5).
class SedCursorHydraulics : public ::testing::Test {
protected:
    job_c job;
    sed_tran tran;
    std::unique_ptr<xs_i> xs = std::make_unique<xs_i>();
    std::unique_ptr<xs_o> o = make_result();
    xs_ctl xc;
    static constexpr float bottom[8] = {99, 98, 97, 96, 95, 94, 93, 92};
    void SetUp() override {
        test::sed_two_reach_model(job);
        test::sed_two_reach_geometry(bottom);
        mod_cbnd::river_name.allocate(2);
        mod_cbnd::reach_name.allocate(2);
        mod_cbnd::river_name.fill("Creek");
        mod_cbnd::reach_name(1) = "Upper";
        mod_cbnd::reach_name(2) = "Lower";
        using namespace mod_sed;
        is_can_sed_sta_movable_expand = false;
        for (int k = 1; k <= 8; ++k) {
            sed_sta_a(k).ls_sed = 0.0f;
            sed_sta_a(k).rs_sed = 200.0f;
        }
        sed_i_a(1).node_first = 1;
        sed_i_a(1).node_last = 5;
        sed_i_a(2).node_first = 6;
        sed_i_a(2).node_last = 8;
        const int cols[4][3] = {{1, 1, 0}, {2, 2, 0}, {4, 3, 4}, {5, 5, 0}};
        tran.sec_a.allocate(3, 4);
        for (int p = 1; p <= 4; ++p)
            for (int r = 1; r <= 3; ++r) tran.sec_a(r, p) = cols[p - 1][r - 1];
        tran.num_sec = 4;
        tran.nsi_first = tran.nsi_last = 1;
        con().tran_a.allocate(1);
        con().tran_a(1) = tran;
        con().i_sed_tran = 1;
    }
    static sed_con_rec& con() { return mod_sed::sed_con; }
    // The cursor at position pos and row.
    sed_t_ct at(int pos, int row) {
        sed_t_ct ct;
        sed_tran_init(tran, ct);
        for (int k = 1; k < pos; ++k) sed_tran_inc(tran, ct, mod_sed::sed_i_a, 1);
        if (row == 3) sed_tran_inc(tran, ct, mod_sed::sed_i_a, 1);
        return ct;
    }
    static void flow(int node, float q) { mod_data::q_a(node, 1) = q; }
    // Conveyance at depth d: overbanks 0..50 and 150..200 with a wall each, channel 50..150.
    static double section_k(double d) {
        return 2 * manning_k(0.03, 50 * d, 50 + d) + manning_k(0.03, 100 * d, 100);
    }
    void profile(int nxs, float depth) { mod_data::wsprof(nxs).wsel = bottom[nxs - 1] + depth; }
    // Sections nxs's ground lines in the modifiable store, as a sediment run has them.
    void store_lines(std::initializer_list<int> sections) {
        for (int nxs : sections) {
            md_xs_i(nxs, *xs);
            mod_data::md_init_se_data_line(nxs, 1);
            mod_data::md_init_se_data_points(nxs, 1, xs->se.num);
            se_data_line& l = mod_data::se_data_a(nxs).line_a(1);
            l.num = xs->se.num;
            for (int i = 1; i <= l.num; ++i) {
                l.sta_a(i) = xs->se.sta(i);
                l.el_a(i) = xs->se.el(i);
            }
        }
        mod_data::is_use_se_data = true;
    }
    void hyd_q(sed_t_ct& ct, sed_c& c) {
        sed_hyd_q(sed_run_work(), con(), job, ct, *xs, xc, *o, mod_sed::sed_i_a, tran, c, mod_sed::sed_sta_a, mod_data::wsprof);
    }
};

// A cross-section node loads its own record; a bridge row loads its internal section (2
// the upstream, 3 the downstream) with the other internal section's whole ground as the
// weir profile (set 3, three sets, lowest points recomputed); other nodes leave it alone.
TEST_F(SedCursorHydraulics, SectionRecordUnderTheCursor) {
    sed_t_ct ct = at(2, 2);
    sed_get_xs_i(ct, *xs);
    EXPECT_EQ(xs->se.num, 4);
    EXPECT_EQ(xs->se.el(2), 98.0f);
    struct Case {
        int row;
        float own, weir;  // bottoms of the loaded section and of its weir profile
    } cases[] = {{2, 97.0f, 96.0f}, {3, 96.0f, 97.0f}};
    for (const Case& k : cases) {
        *xs = xs_i{};
        ct = at(3, k.row);
        ASSERT_EQ(ct.node, 4);
        sed_get_xs_i(ct, *xs);
        EXPECT_EQ(xs->se.el(2), k.own) << k.row;
        EXPECT_EQ(xs->num_se, 3);
        ASSERT_EQ(xs->se_set(3).num, 4);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(xs->se_set(3).sta(i), xs->se.sta(i));
            EXPECT_EQ(xs->se_set(3).el(i), k.weir + (i == 1 || i == 4 ? 10.0f : 0.0f));
        }
        EXPECT_EQ(xs->elmin.w(elpos::el_min_3), k.weir) << k.row;  // set 3 in the summary
    }
    // A lateral-structure node: the record stays as it was.
    sed_t_ct lat = ct;
    lat.node = 3;
    xs->nxs = -7;
    sed_get_xs_i(lat, *xs);
    EXPECT_EQ(xs->nxs, -7);
}

// Hydraulics at a cross-section node: the profile's water surface of the cursor's section
// and the node's flow; in an unsteady run a flow below 1 is taken as 1; a movable bed
// without flow stops the run with its lines, the failure ending and a non-zero exit.
TEST_F(SedCursorHydraulics, HydraulicsAtACrossSection) {
    profile(2, 3.0f);
    flow(2, 500.0f);
    sed_t_ct ct = at(2, 2);
    sed_c c;
    hyd_q(ct, c);
    EXPECT_EQ(c.nxs, 2);
    EXPECT_EQ(c.wsel, 101.0f);
    EXPECT_EQ(c.q, 500.0f);
    EXPECT_EQ(c.q_sub_a(2), 500.0f);
    EXPECT_REL(c.hyd_depth_a(2), 3.0, 1e-5);
    EXPECT_REL(c.area_a(2), 600.0, 1e-5);
    EXPECT_REL(c.wet_perim_a(2), 206.0, 1e-5);
    EXPECT_REL(c.k_total, section_k(3.0), 1e-4);
    EXPECT_EQ(ct.node, 2);  // the cursor stays

    flow(2, 0.4f);
    job.is_unsteady = true;
    hyd_q(ct, c);
    EXPECT_EQ(c.q, 1.0f);
    EXPECT_EQ(c.q_sub_a(2), 1.0f);

    // A quasi-unsteady flow of 0 (limits widened, so the section's own stop is passed).
    job.is_unsteady = false;
    flow(2, 0.0f);
    mod_sed::is_can_sed_sta_movable_expand = true;
    test::CaptureOutput out;
    int status = 0;
    try {
        hyd_q(ct, c);
    } catch (const RunStop& stop) {
        status = stop.exit_status();
    }
    EXPECT_NE(status, 0);
    const std::string got = test::host(out.text());
    EXPECT_EQ(got.find(test::lines({"FONT= RED LARGE", "", "ERROR during Sediment Simulation", "FONT= RED", "",
                                    " No flow in channel", " (channel may have overfilled with sediment)",
                                    " at river/station", "Creek    400"})),
              0u)
        << got;
    EXPECT_NE(got.find(failure_ending), std::string::npos) << got;
}

// The bridge pair: the downstream internal section (4) at the cursor's water surface and
// the bridge's flow, and the section below the bridge (5) at its own; the record is their
// mean, the fields not averaged from section 5; the cursor moves one section on. Without
// the bridge computation the internal section under the cursor is computed alone.
TEST_F(SedCursorHydraulics, BridgePairIsTheMeanOfItsTwoSections) {
    profile(3, 1.5f);
    profile(4, 2.5f);
    profile(5, 4.0f);
    flow(4, 300.0f);
    flow(5, 400.0f);
    con().is_comp_br = true;
    struct Case {
        int row;          // the cursor's row on the bridge
        int node_after;   // and its node afterwards
        int row_after;
    } cases[] = {{3, 5, 2}, {2, 4, 3}};
    for (const Case& k : cases) {
        sed_t_ct ct = at(3, k.row);
        sed_c c;
        hyd_q(ct, c);
        EXPECT_EQ(ct.node, k.node_after) << k.row;
        EXPECT_EQ(ct.i_row, k.row_after);
        EXPECT_REL(c.q_sub_a(2), 0.5 * (300 + 400), 1e-5);
        EXPECT_REL(c.hyd_depth_a(2), 0.5 * (2.5 + 4.0), 1e-5);
        EXPECT_REL(c.area_a(2), 0.5 * (500 + 800), 1e-5);
        EXPECT_REL(c.top_width_a(2), 200.0, 1e-5);
        EXPECT_REL(c.slope, 0.5 * (std::pow(300 / section_k(2.5), 2) + std::pow(400 / section_k(4.0), 2)), 1e-4);
        EXPECT_EQ(c.q_sub_a(1), 0.0f);
        EXPECT_EQ(c.nxs, 5);  // kept from the section below the bridge
        EXPECT_EQ(c.wsel, 99.0f);
        EXPECT_REL(c.hyd_rad_a(2), 4.0, 1e-5);  // the whole section's depth, of section 5
    }
    con().is_comp_br = false;
    sed_t_ct ct = at(3, 3);
    sed_c c;
    hyd_q(ct, c);
    EXPECT_EQ(ct.node, 4);
    EXPECT_EQ(c.q_sub_a(2), 300.0f);
    EXPECT_REL(c.hyd_depth_a(2), 2.5, 1e-5);
    EXPECT_EQ(c.nxs, 4);
}

// The section and result records kept from one section to the next, as the sweep keeps
// them: each record computes as with fresh records, along a sequence that passes the bridge
// pair (internal section with three sets), plain sections of other bottoms, depths and
// flows, and internal sections alone. Truth: the same cursor on fresh records, every value
// of the record (exact); at the cross-section nodes the closed form of the rectangle
// (area 200 x depth).
TEST_F(SedCursorHydraulics, KeptRecordsComputeAsFreshOnes) {
    const float depth[6] = {2.0f, 3.0f, 1.5f, 2.5f, 4.0f, 1.0f};
    for (int k = 1; k <= 5; ++k) {
        profile(k, depth[k]);
        flow(k, 100.0f * static_cast<float>(k + 1));
    }
    struct Step {
        int pos, row;
        bool bridge_pair;
    } steps[] = {{3, 3, true}, {2, 2, false}, {1, 2, false}, {3, 2, false}, {4, 2, false}, {2, 2, false}};
    const auto kept_records = std::make_unique<sed_section_records>();
    sed_section_records& kept = *kept_records;
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.pos) + "/" + std::to_string(st.row));
        con().is_comp_br = st.bridge_pair;
        sed_t_ct ct_kept = at(st.pos, st.row), ct_fresh = ct_kept;
        sed_c a, b;
        xs_ctl xc_kept{}, xc_fresh{};
        sed_hyd_q(sed_run_work(), con(), job, ct_kept, kept.xs, xc_kept, kept.o, mod_sed::sed_i_a, tran, a, mod_sed::sed_sta_a,
                  mod_data::wsprof);
        auto fresh = std::make_unique<sed_section_records>();
        sed_hyd_q(sed_run_work(), con(), job, ct_fresh, fresh->xs, xc_fresh, fresh->o, mod_sed::sed_i_a, tran, b, mod_sed::sed_sta_a,
                  mod_data::wsprof);
        EXPECT_EQ(ct_kept.node, ct_fresh.node);
        EXPECT_EQ(a.q, b.q);
        EXPECT_EQ(a.wsel, b.wsel);
        EXPECT_EQ(a.eg, b.eg);
        EXPECT_EQ(a.k_total, b.k_total);
        EXPECT_EQ(a.slope, b.slope);
        EXPECT_EQ(a.mann_n_ch, b.mann_n_ch);
        EXPECT_EQ(a.nxs, b.nxs);
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(a.q_sub_a(j), b.q_sub_a(j)) << j;
            EXPECT_EQ(a.hyd_depth_a(j), b.hyd_depth_a(j)) << j;
            EXPECT_EQ(a.hyd_rad_a(j), b.hyd_rad_a(j)) << j;
            EXPECT_EQ(a.eff_depth_a(j), b.eff_depth_a(j)) << j;
            EXPECT_EQ(a.eff_width_a(j), b.eff_width_a(j)) << j;
            EXPECT_EQ(a.top_width_a(j), b.top_width_a(j)) << j;
            EXPECT_EQ(a.vel_a(j), b.vel_a(j)) << j;
            EXPECT_EQ(a.area_a(j), b.area_a(j)) << j;
            EXPECT_EQ(a.wet_perim_a(j), b.wet_perim_a(j)) << j;
            EXPECT_EQ(a.conv_a(j), b.conv_a(j)) << j;
        }
        EXPECT_EQ(a.sta_wet_l, b.sta_wet_l);
        EXPECT_EQ(a.sta_wet_r, b.sta_wet_r);
        ASSERT_EQ(a.num_slice, b.num_slice);
        for (int i = 1; i <= a.num_slice; ++i) {
            EXPECT_EQ(a.slice_sta_l_a(i), b.slice_sta_l_a(i)) << i;
            EXPECT_EQ(a.slice_sta_r_a(i), b.slice_sta_r_a(i)) << i;
            EXPECT_EQ(a.slice_q_a(i), b.slice_q_a(i)) << i;
            EXPECT_EQ(a.slice_area_a(i), b.slice_area_a(i)) << i;
            EXPECT_EQ(a.is_slice_ineff_a(i), b.is_slice_ineff_a(i)) << i;
        }
        if (mod_data::node_a(at(st.pos, st.row).node).node_type == 1) {  // a cross-section node
            EXPECT_REL(a.area_a(2), 200.0 * (a.wsel - bottom[a.nxs - 1]), 1e-5);
        }
    }
    con().is_comp_br = false;
}

// Two sections' station-elevation points agree point by point.
void expect_same_points(const xs_i& got, const xs_i& want) {
    ASSERT_EQ(got.se.num, want.se.num);
    for (int i = 1; i <= got.se.num; ++i) {
        EXPECT_EQ(got.se.sta(i), want.se.sta(i)) << i;
        EXPECT_EQ(got.se.el(i), want.se.el(i)) << i;
    }
}

// Two section records agree field by field, reals bit for bit, the wetted slices in use.
void expect_same_record(const sed_c& a, const sed_c& b) {
    const auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    EXPECT_TRUE(same(a.q, b.q));
    EXPECT_TRUE(same(a.wsel, b.wsel));
    EXPECT_TRUE(same(a.eg, b.eg));
    EXPECT_TRUE(same(a.k_total, b.k_total));
    EXPECT_TRUE(same(a.slope, b.slope));
    EXPECT_TRUE(same(a.mann_n_ch, b.mann_n_ch));
    EXPECT_TRUE(same(a.froude_ch, b.froude_ch));
    EXPECT_EQ(a.nxs, b.nxs);
    const std::pair<const char*, const Fixed1<float, 3> sed_c::*> arrays[] = {
        {"q_sub", &sed_c::q_sub_a},         {"hyd_depth", &sed_c::hyd_depth_a}, {"hyd_rad", &sed_c::hyd_rad_a},
        {"eff_depth", &sed_c::eff_depth_a}, {"eff_width", &sed_c::eff_width_a}, {"top_width", &sed_c::top_width_a},
        {"depth", &sed_c::depth_a},         {"width", &sed_c::width_a},         {"vel", &sed_c::vel_a},
        {"area", &sed_c::area_a},           {"wet_perim", &sed_c::wet_perim_a}, {"conv", &sed_c::conv_a}};
    for (const auto& [name, m] : arrays)
        for (int j = 1; j <= 3; ++j) EXPECT_TRUE(same((a.*m)(j), (b.*m)(j))) << name << " " << j;
    EXPECT_TRUE(same(a.sta_wet_l, b.sta_wet_l));
    EXPECT_TRUE(same(a.sta_wet_r, b.sta_wet_r));
    ASSERT_EQ(a.num_slice, b.num_slice);
    for (int i = 1; i <= a.num_slice; ++i) {
        EXPECT_TRUE(same(a.slice_sta_l_a(i), b.slice_sta_l_a(i))) << i;
        EXPECT_TRUE(same(a.slice_sta_r_a(i), b.slice_sta_r_a(i))) << i;
        EXPECT_TRUE(same(a.slice_q_a(i), b.slice_q_a(i))) << i;
        EXPECT_TRUE(same(a.slice_area_a(i), b.slice_area_a(i))) << i;
        EXPECT_EQ(a.is_slice_ineff_a(i), b.is_slice_ineff_a(i)) << i;
    }
    // every other field before the slice tables as well
    EXPECT_EQ(std::memcmp(&a, &b, offsetof(sed_c, slice_sta_l_a)), 0);
}

// The window fill takes a cross section's values of its last fill again while its water
// surface, flow, movable limits and stored lines are bit for bit those they were computed
// from. Truth: sed_hyd_q on fresh records and a fresh control, into a record that held the
// same values before (each step a window slot of its own, so that what a computation leaves
// unwritten shows), field by field; and the flow-distribution stations of the section record.
// Each step changes one input against the step before it.
TEST_F(SedCursorHydraulics, WindowFillTakesItsValuesAgainOnlyAtTheSameInputs) {
    for (int k = 1; k <= 5; ++k) flow(k, 300.0f);
    store_lines({1, 2});
    struct Step {
        const char* what;
        int pos;
        float depth, q, lower, ls, rs;  // lower: the stored point 2 lowered (ft)
    } steps[] = {{"first", 1, 2.0f, 300.0f, 0.0f, 0.0f, 200.0f},
                 {"the same", 1, 2.0f, 300.0f, 0.0f, 0.0f, 200.0f},
                 {"another section", 2, 2.5f, 300.0f, 0.0f, 0.0f, 200.0f},
                 {"back at the same", 1, 2.0f, 300.0f, 0.0f, 0.0f, 200.0f},
                 {"a stored point lowered", 1, 2.0f, 300.0f, 0.5f, 0.0f, 200.0f},
                 {"the same again", 1, 2.0f, 300.0f, 0.5f, 0.0f, 200.0f},
                 {"a new water surface", 1, 2.25f, 300.0f, 0.5f, 0.0f, 200.0f},
                 {"a new flow", 1, 2.25f, 350.0f, 0.5f, 0.0f, 200.0f},
                 {"movable limits inside", 1, 2.25f, 350.0f, 0.5f, 40.0f, 160.0f},
                 {"the same limits", 1, 2.25f, 350.0f, 0.5f, 40.0f, 160.0f},
                 {"a new right limit", 1, 2.25f, 350.0f, 0.5f, 40.0f, 150.0f}};
    float before = 7.0f;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        sed_t_ct ct = at(st.pos, 2);
        const int nxs = ct.nxs;
        profile(nxs, st.depth);
        flow(ct.node, st.q);
        se_data_line& l = mod_data::se_data_a(nxs).line_a(1);
        l.el_a(2) = bottom[nxs - 1] - st.lower;
        mod_sed::sed_sta_a(nxs).ls_sed = st.ls;
        mod_sed::sed_sta_a(nxs).rs_sed = st.rs;
        auto slot = std::make_unique<sed_c>();  // what the window slot held
        for (auto* a : {&slot->q_sub_a, &slot->hyd_depth_a, &slot->top_width_a, &slot->hyd_rad_a, &slot->depth_a,
                        &slot->width_a, &slot->vel_a})
            for (int j = 1; j <= 3; ++j) (*a)(j) = before + static_cast<float>(j);
        slot->froude_ch = before;
        before += 10.0f;
        auto got = std::make_unique<sed_c>(*slot), want = std::make_unique<sed_c>(*slot);
        sed_t_ct ct_got = ct, ct_want = ct;
        xs->q_dist.num = 3;  // what the fill's section record held before
        for (int i = 1; i <= 4; ++i) xs->q_dist.sta(i) = 10.0f * static_cast<float>(i);
        sed_hyd_q_fill(sed_run_work(), con(), job, ct_got, *xs, *o, mod_sed::sed_i_a, tran, *got, mod_sed::sed_sta_a,
                       mod_data::wsprof);
        auto fresh = std::make_unique<sed_section_records>();
        xs_ctl xc_fresh{};
        sed_hyd_q(sed_run_work(), con(), job, ct_want, fresh->xs, xc_fresh, fresh->o, mod_sed::sed_i_a, tran, *want,
                  mod_sed::sed_sta_a, mod_data::wsprof);
        expect_same_record(*got, *want);
        EXPECT_EQ(xs->q_dist.is_on, fresh->xs.q_dist.is_on);
        ASSERT_EQ(xs->q_dist.num, fresh->xs.q_dist.num);
        for (int i = 1; i <= xs->q_dist.num + 1; ++i) EXPECT_EQ(xs->q_dist.sta(i), fresh->xs.q_dist.sta(i)) << i;
        // the closed form of the movable bed: the whole rectangle 200 ft wide, or the slice
        // between the limits over the bottom lowered at its left end
        if (st.ls == 0.0f) {
            EXPECT_EQ(got->q_sub_a(2), st.q);
        }
    }
    for (int nxs : {1, 2}) {
        mod_sed::sed_sta_a(nxs).ls_sed = 0.0f;
        mod_sed::sed_sta_a(nxs).rs_sed = 200.0f;
        mod_data::se_data_a(nxs).line_a(1).el_a(2) = bottom[nxs - 1];
    }
    mod_data::is_use_se_data = false;
}

// The sweep's bed adjustment takes the record its window fill built when the section's
// stored lines are still those it was built from: the record then holds what a new build
// gives (truth: md_xs_i into a record of its own, field by field in the parts in use); a
// change of one stored point, a bridge row, a roughness method or a second take build anew.
TEST_F(SedCursorHydraulics, WindowFillRecordServesTheBedAdjustment) {
    for (int k = 1; k <= 5; ++k) {
        profile(k, 2.0f);
        flow(k, 300.0f);
    }
    store_lines({1, 2});
    const sed_window_fill fill = sed_window_fill_section(sed_run_work(), job, tran);
    struct Case {
        const char* what;
        int pos, row;
        bool change_point, roughness, take_twice, kept;
    } cases[] = {{"lines as built", 1, 2, false, false, false, true},
                 {"a stored point moved", 2, 2, true, false, false, false},
                 {"a bridge row", 3, 2, false, false, false, false},
                 {"a roughness method", 1, 2, false, true, false, false},
                 {"taken before", 2, 2, false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sed_kept_forget(sed_run_work(), 2);
        con().is_limerinos = c.roughness;
        const sed_t_ct ct = at(c.pos, c.row);
        sed_c rec;
        fill(ct, rec);
        if (c.change_point) mod_data::se_data_a(ct.nxs).line_a(1).el_a(2) -= 0.5f;
        auto sweep = std::make_unique<xs_i>();
        sweep->q_dist.num = 3;  // what the sweep's record held before
        for (int i = 1; i <= 4; ++i) sweep->q_dist.sta(i) = 10.0f * static_cast<float>(i);
        if (c.take_twice) sed_kept_section(sed_run_work(), ct, *sweep);
        md_xs_i(ct.node == 1 ? 2 : 1, *xs);  // another section's build between (as the next fill)
        const xs_i& got = sed_kept_section(sed_run_work(), ct, *sweep);
        const std::string named = mod_writ::section_context;
        EXPECT_EQ(&got != sweep.get(), c.kept);
        auto fresh = std::make_unique<xs_i>();
        sed_get_xs_i(ct, *fresh);
        EXPECT_EQ(named, mod_writ::section_context);  // capacity stops name this section
        EXPECT_EQ(got.nxs, fresh->nxs);
        EXPECT_EQ(got.num_se, fresh->num_se);
        expect_same_points(got, *fresh);
        for (int k = 1; k <= got.num_se; ++k) {
            ASSERT_EQ(got.se_set(k).num, fresh->se_set(k).num) << k;
            for (int i = 1; i <= got.se_set(k).num; ++i) EXPECT_EQ(got.se_set(k).el(i), fresh->se_set(k).el(i));
        }
        ASSERT_EQ(got.num_n, fresh->num_n);
        for (int i = 1; i <= got.num_n; ++i) EXPECT_EQ(got.n_val(i), fresh->n_val(i)) << i;
        EXPECT_TRUE(got.elmin == fresh->elmin);
        EXPECT_EQ(got.chst_l, fresh->chst_l);
        EXPECT_EQ(got.chst_r, fresh->chst_r);
        EXPECT_FALSE(got.q_dist.is_on);
        // the flow-distribution stations the sweep's record held, as a build into it leaves them
        ASSERT_EQ(got.q_dist.num, c.kept ? 3 : sweep->q_dist.num);
        if (c.kept) {
            for (int i = 1; i <= 4; ++i) EXPECT_EQ(got.q_dist.sta(i), 10.0f * static_cast<float>(i)) << i;
        }
        if (c.change_point) mod_data::se_data_a(ct.nxs).line_a(1).el_a(2) += 0.5f;
    }
    con().is_limerinos = false;
    mod_data::is_use_se_data = false;
}

// A window fill at the water surface, flow, movable limits and stored lines of the section's
// last fill takes that fill's values without building the section's record. The bed
// adjustment's section then stands for a new build: its lowest ground elevation is the lowest
// stored point (hand value), it names the section as a build does, and the record it builds at
// its first use is a new build's (truth: sed_get_xs_i into a record of its own). A point moved
// before the second fill or after it, or a node in a roughness calibration, build the record.
TEST_F(SedCursorHydraulics, FillAtItsLastInputsBuildsNoRecord) {
    for (int k = 1; k <= 5; ++k) {
        profile(k, 2.0f);
        flow(k, 300.0f);
    }
    store_lines({1, 2});
    const sed_window_fill fill = sed_window_fill_section(sed_run_work(), job, tran);
    struct Case {
        const char* what;
        bool move_before, move_after, calibrated, unbuilt;
    } cases[] = {{"the same inputs", false, false, false, true},
                 {"a point moved before the fill", true, false, false, false},
                 {"a point moved after the fill", false, true, false, false},
                 {"a calibrated node", false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sed_t_ct ct = at(2, 2);
        se_data_line& line = mod_data::se_data_a(ct.nxs).line_a(1);
        sed_run_work().fill_kept.clear();  // the first fill builds
        sed_kept_forget(sed_run_work(), 2);
        auto first = std::make_unique<sed_c>(), second = std::make_unique<sed_c>();
        fill(ct, *first);
        sed_kept_forget(sed_run_work(), 2);  // the next step's sweep
        mod_data::node_a(ct.node).is_mann_cal = c.calibrated;
        if (c.move_before) line.el_a(2) -= 0.5f;
        fill(ct, *second);
        if (!c.move_before) expect_same_record(*second, *first);
        if (c.move_after) line.el_a(2) -= 0.5f;
        EXPECT_EQ(sed_fill_unbuilt(sed_run_work(), ct) != nullptr, c.unbuilt);
        md_xs_i(1, *xs);  // another section's build between (as the next fill)
        auto sweep = std::make_unique<xs_i>();
        sed_adj_section sec = sed_adj_section_of(sed_run_work(), ct, *sweep);
        const std::string named = mod_writ::section_context;
        auto fresh = std::make_unique<xs_i>();
        sed_get_xs_i(ct, *fresh);
        EXPECT_EQ(named, mod_writ::section_context);  // capacity stops name this section
        float lowest = line.el_a(1);
        for (int i = 2; i <= line.num; ++i) lowest = std::min(lowest, line.el_a(i));
        EXPECT_EQ(sec.el_min(), lowest);
        EXPECT_EQ(sec.el_min(), fresh->elmin.w(elpos::el_min));
        const xs_i& got = sec.record();
        if (c.unbuilt) {
            EXPECT_EQ(&got, sweep.get());  // built where the adjustment asked for it
        }
        expect_same_points(got, *fresh);
        EXPECT_TRUE(got.elmin == fresh->elmin);
        if (c.move_before || c.move_after) line.el_a(2) += 0.5f;
        mod_data::node_a(ct.node).is_mann_cal = false;
    }
    mod_data::is_use_se_data = false;
}

// The bed widths of a window fill, built or not, by hand on the wet rectangle 0..200 with the
// movable limits L..R inside it: conveying and inside R - L, active outside the limits 200 -
// (R - L) when the deposit covers the whole section, else 0. A fill that builds no record
// takes them again only for the values, limits and deposit switch they were found at.
TEST_F(SedCursorHydraulics, WindowFillWidthsFollowLimitsAndDepositSwitch) {
    for (int k = 1; k <= 5; ++k) {
        profile(k, 2.0f);
        flow(k, 300.0f);
    }
    store_lines({1, 2});
    const sed_window_fill fill = sed_window_fill_section(sed_run_work(), job, tran);
    const sed_t_ct ct = at(1, 2);
    sed_i& set = mod_sed::sed_i_a(ct.nsi);
    sed_xs& sx = mod_sed::sed_xs_a(ct.nxs);
    sed_sta& sta = mod_sed::sed_sta_a(ct.nxs);
    struct Case {
        const char* what;
        float ls, rs;
        bool full;
    } cases[] = {{"a first fill", 40.0f, 160.0f, false},          {"the same inputs", 40.0f, 160.0f, false},
                 {"the deposit over the whole section", 40.0f, 160.0f, true},
                 {"back to the movable bed", 40.0f, 160.0f, false}, {"wider limits", 30.0f, 170.0f, false},
                 {"the same again", 30.0f, 170.0f, false},          {"and the whole section", 30.0f, 170.0f, true}};
    sed_run_work().fill_kept.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sed_kept_forget(sed_run_work(), 1);  // the next step's sweep
        sta.ls_sed = c.ls;
        sta.rs_sed = c.rs;
        set.is_deposit_full_xsec = c.full;
        sx.width_act_conv = sx.width_act_out = sx.width_inside_move = -1.0f;
        auto rec = std::make_unique<sed_c>();
        fill(ct, *rec);
        EXPECT_ABS(sx.width_act_conv, c.rs - c.ls, 1e-3);
        EXPECT_ABS(sx.width_inside_move, c.rs - c.ls, 1e-3);
        EXPECT_ABS(sx.width_act_out, c.full ? 200.0f - (c.rs - c.ls) : 0.0f, 1e-3);
    }
    set.is_deposit_full_xsec = false;
    sta.ls_sed = 0.0f;
    sta.rs_sed = 200.0f;
    mod_data::is_use_se_data = false;
}

// The concentration solver's area of a row (rectangle 200 ft wide: A = 200 (z - bottom)):
// a row whose stage and stored lines are those of its last computation keeps its area; a
// new stage, or a stored point moved at the same stage, gives the area of the section as
// it is now.
TEST_F(SedCursorHydraulics, SolverRowAreaFollowsStageAndGround) {
    store_lines({1, 2});
    mod_tepo::ics2node.allocate(1);
    mod_tepo::ics2node(1) = 1;
    mod_ccomp::z.allocate(1);
    struct Step {
        float depth, lower;  // stage above the bottom; ground lowered at the station 0 .. 200 bottom points
    } steps[] = {{2.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, 0.5f}, {3.0f, 0.5f}};
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.depth) + "/" + std::to_string(st.lower));
        se_data_line& l = mod_data::se_data_a(1).line_a(1);
        for (int i = 1; i <= l.num; ++i)
            if (l.el_a(i) < bottom[0] + 1.0f) l.el_a(i) = bottom[0] - st.lower;
        mod_ccomp::z(1) = bottom[0] + st.depth;
        float area = 0.0f, vel = 0.0f, area2 = 0.0f;
        md_xs_i(2, *xs);  // another section's build between
        sedtran_hydpar(1, area, vel, area2);
        const std::string named = mod_writ::section_context;
        md_xs_i(1, *xs);
        EXPECT_EQ(named, mod_writ::section_context);  // capacity stops name the row's section
        EXPECT_REL(area, 200.0 * (st.depth + st.lower), 1e-5);
        EXPECT_REL(vel, 1.0 / (200.0 * (st.depth + st.lower)), 1e-5);
        EXPECT_EQ(area2, area);
    }
    mod_data::is_use_se_data = false;
}

// A solver row that builds its section computes the section's window fill on that record too,
// at the water surface, flow, movable limits and parameter set the sweep gives the section:
// the sweep's next fill then takes those values without building the record, and they are a
// fresh computation's (truth: sed_hyd_q on fresh records, field by field; the rectangle's
// closed form, depth = WS - bottom over the whole 200 ft). A section no fill has seen yet, or a
// water surface, flow or stored point that changes between the row and the fill, is built and
// computed by the fill. The row's own area stays the rectangle's.
TEST_F(SedCursorHydraulics, SolverRowBuildServesTheWindowFill) {
    store_lines({1, 2});
    mod_tepo::ics2node.allocate(1);
    mod_tepo::ics2node(1) = 1;
    mod_ccomp::z.allocate(1);
    const sed_window_fill fill = sed_window_fill_section(sed_run_work(), job, tran);
    struct Case {
        const char* what;
        bool filled_before;
        float ws_after, q_after, lower_after;  // changes after the row: water surface (ft), flow (ft3/s), point 2 lowered (ft)
        bool unbuilt;
    } cases[] = {{"filled before", true, 0.0f, 0.0f, 0.0f, true},
                 {"never filled", false, 0.0f, 0.0f, 0.0f, false},
                 {"a new water surface after the row", true, 0.25f, 0.0f, 0.0f, false},
                 {"a new flow after the row", true, 0.0f, 40.0f, 0.0f, false},
                 {"a stored point moved after the row", true, 0.0f, 0.0f, 0.5f, false}};
    float depth = 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sed_run_work().fill_kept.clear();
        sed_run_work().rows.clear();
        sed_kept_forget(sed_run_work(), 2);
        const sed_t_ct ct = at(1, 2);
        se_data_line& line = mod_data::se_data_a(ct.nxs).line_a(1);
        flow(1, 300.0f);
        profile(1, depth);
        if (c.filled_before) {
            auto last = std::make_unique<sed_c>();
            fill(ct, *last);
            sed_kept_forget(sed_run_work(), 2);  // the next step's sweep
        }
        depth += 0.5f;  // the next step: its stage at the row and its profile in the sweep
        profile(1, depth);
        flow(1, 320.0f);
        mod_ccomp::z(1) = bottom[0] + depth;
        float area = 0.0f, vel = 0.0f, area2 = 0.0f;
        sedtran_hydpar(1, area, vel, area2);
        EXPECT_REL(area, 200.0 * depth, 1e-5);
        const sed_sta limits = mod_sed::sed_sta_a(ct.nxs);
        EXPECT_EQ(limits.ls_sed, 0.0f);
        EXPECT_EQ(limits.rs_sed, 200.0f);
        profile(1, depth + c.ws_after);
        flow(1, 320.0f + c.q_after);
        line.el_a(2) -= c.lower_after;
        md_xs_i(2, *xs);  // another section's build between
        auto got = std::make_unique<sed_c>(), want = std::make_unique<sed_c>();
        fill(ct, *got);
        EXPECT_EQ(sed_fill_unbuilt(sed_run_work(), ct) != nullptr, c.unbuilt);
        auto fresh = std::make_unique<sed_section_records>();
        xs_ctl xc_fresh{};
        sed_t_ct ct_want = ct;
        sed_hyd_q(sed_run_work(), con(), job, ct_want, fresh->xs, xc_fresh, fresh->o, mod_sed::sed_i_a, tran, *want,
                  mod_sed::sed_sta_a, mod_data::wsprof);
        expect_same_record(*got, *want);
        if (c.lower_after == 0.0f) {
            EXPECT_EQ(got->q_sub_a(2), 320.0f + c.q_after);
            EXPECT_REL(got->area_a(2), 200.0 * (depth + c.ws_after), 1e-5);
        }
        line.el_a(2) += c.lower_after;
    }
    mod_data::is_use_se_data = false;
}

// A bridge with piers: each internal section is loaded with its own pier set (row 2 the
// first, row 3 the second), its weir profile still the other section's plain ground; the
// bridge pair computes the downstream internal section with the second pier set.
TEST_F(SedCursorHydraulics, BridgeWithPiersUsesTheRowsPierSet) {
    br_i& br = mod_data::br_i_a(1);
    br.is_pier = true;
    br.nxs_pier = 1;
    br.nxs_pier2 = 2;
    int32_t next = 33;
    for (int np = 1; np <= 2; ++np) {
        const float b = np == 1 ? 91.0f : 90.0f;
        const float pts[4][2] = {{0.0f, b + 10.0f}, {0.0f, b}, {200.0f, b}, {200.0f, b + 10.0f}};
        mod_data::se_pt_ap(1, 1, np) = next;
        mod_data::se_pt_ap(2, 1, np) = 4;
        for (const auto& p : pts) {
            mod_data::se_sta_a(next) = p[0];
            mod_data::se_el_a(next) = p[1];
            ++next;
        }
    }
    struct Case {
        int row;
        float own, weir;
    } cases[] = {{2, 91.0f, 96.0f}, {3, 90.0f, 97.0f}};
    for (const Case& k : cases) {
        sed_t_ct ct = at(3, k.row);
        sed_get_xs_i(ct, *xs);
        EXPECT_EQ(xs->se.el(2), k.own) << k.row;
        EXPECT_EQ(xs->se_set(3).el(2), k.weir) << k.row;
    }
    profile(4, 2.5f);  // WS 98.5: 8.5 ft over the second pier set's bottom
    profile(5, 4.0f);
    flow(4, 300.0f);
    flow(5, 400.0f);
    con().is_comp_br = true;
    sed_t_ct ct = at(3, 3);
    sed_c c;
    hyd_q(ct, c);
    EXPECT_REL(c.hyd_depth_a(2), 0.5 * (8.5 + 4.0), 1e-5);
    EXPECT_REL(c.area_a(2), 0.5 * (200 * 8.5 + 800), 1e-5);
}

// A bridge pair whose section below the bridge carries no flow stops the run with the
// pair's lines naming that section; the failing record is the result.
TEST_F(SedCursorHydraulics, BridgePairWithoutFlowStops) {
    profile(4, 2.5f);
    profile(5, 4.0f);
    flow(4, 300.0f);
    flow(5, 0.0f);
    mod_sed::is_can_sed_sta_movable_expand = true;
    con().is_comp_br = true;
    sed_t_ct ct = at(3, 3);
    sed_c c;
    test::CaptureOutput out;
    int status = 0;
    try {
        hyd_q(ct, c);
    } catch (const RunStop& stop) {
        status = stop.exit_status();
    }
    EXPECT_NE(status, 0);
    EXPECT_EQ(c.nxs, 5);
    EXPECT_EQ(c.q_sub_a(2), 0.0f);
    const std::string got = test::host(out.text());
    EXPECT_EQ(got.find(test::lines({" No flow in channel (channel overfilled with sediment)", " at river/station",
                                    "Creek    200"})),
              0u)
        << got;
    EXPECT_NE(got.find(failure_ending), std::string::npos) << got;
}

}  // namespace
}  // namespace wep
