// The redo check of lateral structures joined to 2D areas, alone (the structures are not
// in the run yet): face-flow and recomputation checks, the zero-flow pass rule, the largest
// error, the tailwater relaxation and secant step, the headwater relaxation.
// Truth: the values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coupling/q2d_redo.h"
#include "coupling/q2d_redo_lw.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "test_util.h"

using namespace wep;

namespace {

class RedoLw : public ::testing::Test {
protected:
    void SetUp() override {
        mod_redo::redo_1d_2d_q_tol = 0.1f;
        mod_redo::redo_1d_2d_q_min_tol = 0.0f;
        pass = 0;
        mod_redo::redo_q_err_ratio = 0.0f;
        mod_redo::redo_q_err = 0.0f;
        mod_redo::node_q_err = 0;
        mod_redo::is_redo_1d_2d_converged = true;
        mod_time::is_ratio_warmup_flow = false;
        // A reach-to-2D structure: headwater on a reach, tailwater in area 1.
        redo_lw s;
        s.node = 7;
        s.nqd_tw = 1;
        s.is_tw_q2d = true;
        s.is_hw_reach = true;
        s.q_total = 100.0f;
        s.ws_tw = {5.0f, 5.0f};
        s.ws_tw_last = {10.0f, 20.0f};
        s.ws_tw_prev = {6.0f, 16.0f};
        lws.assign(1, s);
        area_lats = {{1}};
        gets = 0;
        eval.get_wsel = [this](redo_lw& w) {
            ++gets;
            w.ws_tw = {c_tw, c_tw + 10.0f};
        };
        eval.total_flow = [this](redo_lw& w) { w.q_total = q_now; };
    }
    void TearDown() override {
        mod_redo::redo_1d_2d_q_tol = mod_redo::redo_1d_2d_q_min_tol = 0.0f;
        mod_redo::redo_q_err_ratio = 0.0f;
    }
    void check(bool off = false) { us_flow_redo_lw_check(lws, area_lats, eval, pass, off); }
    int32_t pass = 0;  // the redo pass handed to the check
    std::vector<redo_lw> lws;
    std::vector<std::vector<int32_t>> area_lats;
    redo_lw_eval eval;
    float q_now = 150.0f, c_tw = 12.0f;
    int gets = 0;
};

}  // namespace

// Tailwater of a reach-to-2D structure by pass: the first check moves 30 % of the way to
// the recomputed values; after a sign change the secant step between the last two passes
// (damped by 0.8 with 0.2 of the recomputed values on every fourth pass); the same sign
// 0.5/0.5. A previous difference of exactly 0 gives the pass before's values.
TEST_F(RedoLw, TailwaterRelaxationAndSecantStep) {
    const struct {
        int32_t pass;
        float d_prev;  // previous flow difference before the check (latest becomes +50)
        float t1;      // new tailwater value at station 1 (X 10, Y 6, C 12)
    } cases[] = {
        {0, -10.0f, 0.7f * 10.0f + 0.3f * 12.0f},
        {1, -10.0f, (1.0f / 6.0f) * 10.0f + (5.0f / 6.0f) * 6.0f},  // r = d2 / (d2 - d1) = -10 / -60
        {4, -10.0f, 0.8f * (1.0f / 6.0f) * 10.0f + 0.8f * (5.0f / 6.0f) * 6.0f + 0.2f * 12.0f},
        {2, 20.0f, 0.5f * 10.0f + 0.5f * 12.0f},
        {3, 0.0f, 6.0f},
        {8, 0.0f, 0.8f * 6.0f + 0.2f * 12.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        TearDown();
        SetUp();
        pass = c.pass;
        lws[0].q_diff = c.d_prev;
        c_tw = 12.0f;
        // the structure's own surfaces are derived again after the new values are set: keep
        // the set values visible by leaving the record alone in that call
        eval.get_wsel = [this](redo_lw& w) {
            if (++gets == 1) w.ws_tw = {c_tw, c_tw + 10.0f};
        };
        check();
        EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
        EXPECT_FLOAT_EQ(lws[0].q_diff, 50.0f);
        EXPECT_FLOAT_EQ(lws[0].q_diff_prev, c.d_prev);
        EXPECT_NEAR(lws[0].ws_tw[0], c.t1, 1e-5);
        EXPECT_EQ(gets, 2);
    }
    EXPECT_FLOAT_EQ(mod_redo::redo_q_err, 50.0f);
    EXPECT_FLOAT_EQ(mod_redo::redo_q_err_ratio, (50.0f / 150.0f) / 0.1f);
    EXPECT_EQ(mod_redo::node_q_err, 7);
}

// Flows that pass: a zero assumed or recomputed flow (the history does not move); a ratio
// or a difference of exactly the tolerance. The switch "NOT REDO_LW" and the warm-up flow
// ratio leave everything alone.
TEST_F(RedoLw, PassingStructuresChangeNothing) {
    const struct {
        const char* what;
        float q_total, q_now, q_tol, q_min_tol;
        bool is_off, is_warmup, history_moves;
    } cases[] = {
        {"assumed 0", 0.0f, 10.0f, 0.1f, 0.0f, false, false, false},
        {"recomputed 0", 10.0f, 0.0f, 0.1f, 0.0f, false, false, false},
        {"ratio at the tolerance", 100.0f, 125.0f, 0.2f, 0.0f, false, false, true},
        {"difference at the minimum", 100.0f, 150.0f, 0.1f, 50.0f, false, false, true},
        {"NOT REDO_LW", 100.0f, 500.0f, 0.1f, 0.0f, true, false, false},
        {"warm-up ratio", 100.0f, 500.0f, 0.1f, 0.0f, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        lws[0].q_total = c.q_total;
        lws[0].q_diff = 3.0f;
        q_now = c.q_now;
        mod_redo::redo_1d_2d_q_tol = c.q_tol;
        mod_redo::redo_1d_2d_q_min_tol = c.q_min_tol;
        mod_time::is_ratio_warmup_flow = c.is_warmup;
        check(c.is_off);
        mod_time::is_ratio_warmup_flow = false;
        EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
        EXPECT_EQ(mod_redo::redo_q_err_ratio, 0.0f);
        EXPECT_EQ(lws[0].ws_tw, (std::vector<float>{5.0f, 5.0f}));
        EXPECT_EQ(lws[0].q_diff_prev, c.history_moves ? 3.0f : 0.0f);
    }
}

// Face-by-face structures: both sums 0 pass; one of them 0 fails with ratio 1; the assumed
// face flows move half way, and the record says so. The weight with a minimum tolerance is the smaller of the two.
TEST_F(RedoLw, FaceFlowCheck) {
    lws[0].is_face_flow = true;
    lws[0].q_face_assumed = {0.0f, 0.0f};
    lws[0].q_face_computed = {0.0f, 0.0f};
    check();
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_FALSE(lws[0].is_face_relaxed);
    lws[0].q_face_computed = {4.0f, 6.0f};
    mod_redo::redo_1d_2d_q_min_tol = 4.0f;
    check();
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_TRUE(lws[0].is_face_relaxed) << "the caller takes the moved flows";
    EXPECT_EQ(lws[0].q_face_assumed, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(mod_redo::redo_q_err, 10.0f);
    EXPECT_FLOAT_EQ(mod_redo::redo_q_err_ratio, 10.0f / 4.0f);  // min(10/4, 1/0.1)
    EXPECT_EQ(gets, 0);
}

// Face-by-face structures over the passes of one step, each pass's take a function of the flow
// the river gave: the first check moves halfway; once passes on both sides of the balance are
// known, the next pass is where the line through them has no difference. A take of 4 (900 - q)
// (a take that falls four times as fast as the river gives, none beyond 900 cfs) balances at
// q = 720 cfs, which halfway moves circle without end. A take that jumps from 13,000 cfs to
// none at 700 cfs has no balance: the passes close in on the jump from both sides and the last
// repeats the side below it, where the area takes water, which ends the step.
struct PassCase {
    const char* name;
    float (*take)(float);
    float q_lo, q_hi;      // where the last pass's flow lies (cfs)
    bool is_balanced;      // its take equals its flow within the flow tolerance
};

class FacePasses : public RedoLw, public ::testing::WithParamInterface<PassCase> {};

TEST_P(FacePasses, CloseInOnTheBalance) {
    const PassCase& c = GetParam();
    mod_redo::redo_1d_2d_q_tol = 0.005f;
    mod_redo::redo_1d_2d_q_min_tol = 0.5f;
    mod_redo::redo_1d_2d_iter_max = 20;
    mod_time::d_time_step_beg = 1.0;
    redo_lw& lw = lws[0];
    lw.is_face_flow = true;
    lw.q_face_assumed = {0.0f};  // the first solve gave nothing
    bool converged = false;
    float q = 0.0f, took = 0.0f;
    for (pass = 0; pass <= mod_redo::redo_1d_2d_iter_max && !converged; ++pass) {
        q = lw.q_face_assumed[0];
        took = c.take(q);
        lw.q_face_computed = {took};
        mod_redo::is_redo_1d_2d_converged = true;
        check();
        converged = mod_redo::is_redo_1d_2d_converged;
    }
    EXPECT_TRUE(converged) << c.name << ": the passes did not end the step, last flow " << q;
    EXPECT_GE(q, c.q_lo) << c.name;
    EXPECT_LE(q, c.q_hi) << c.name;
    EXPECT_GT(took, 0.0f) << c.name << ": the step keeps a pass whose area took water";
    if (c.is_balanced) {
        EXPECT_NEAR(took, q, 0.005f * q) << c.name;
    }
    mod_redo::redo_1d_2d_iter_max = 0;
    mod_time::d_time_step_beg = 0.0;
}

INSTANTIATE_TEST_SUITE_P(
    RedoLw, FacePasses,
    ::testing::Values(PassCase{"steep", [](float q) { return std::max(0.0f, 4.0f * (900.0f - q)); }, 716.4f, 723.6f, true},
                      PassCase{"jump", [](float q) { return q < 700.0f ? 13000.0f : 0.0f; }, 696.5f, 700.0f, false}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

// A structure between two 2D areas is checked once, with its headwater area, whose headwater
// values are relaxed half way to the reference where they differ; a structure inside one
// area is passed over; a 2D-to-2D structure takes 0.5/0.5 tailwater values.
TEST_F(RedoLw, VisitingOrderAndHeadwaterRelaxation) {
    redo_lw inside;
    inside.is_q2d_internal = true;
    inside.nqd_hw = inside.nqd_tw = 1;
    lws.push_back(inside);
    redo_lw& s = lws[0];
    s.is_hw_reach = false;
    s.is_hw_q2d = true;
    s.nqd_hw = 2;
    s.ws_hw = {8.0f, 9.0f};
    s.ws_hw_ref = {7.0f, 9.5f};
    area_lats = {{1, 2}, {1}};
    eval.get_wsel = [this](redo_lw& w) {
        ++gets;
        w.ws_tw = {c_tw, c_tw + 10.0f};
        w.ws_hw = {8.0f, 9.5f};  // the recomputed headwater values
    };
    check();
    EXPECT_EQ(gets, 2);  // once in the recomputation, once on the structure's own record
    EXPECT_FLOAT_EQ(s.ws_hw[0], 8.0f);  // set to 7.5 by the relaxation, then derived again
    // check the relaxation itself with a recomputation that leaves the record alone after it
    s.ws_hw = {8.0f, 9.0f};
    s.q_total = 100.0f;
    gets = 0;
    eval.get_wsel = [this](redo_lw& w) {
        if (++gets == 1) {
            w.ws_tw = {c_tw, c_tw + 10.0f};
            w.ws_hw = {8.0f, 9.5f};
        }
    };
    check();
    EXPECT_EQ(gets, 2);
    EXPECT_FLOAT_EQ(s.ws_hw[0], 0.5f * (8.0f + 7.0f));
    EXPECT_FLOAT_EQ(s.ws_hw[1], 9.0f);  // recomputed equals the reference: unchanged
    EXPECT_FLOAT_EQ(s.ws_tw[0], 0.5f * 10.0f + 0.5f * 12.0f);
}
