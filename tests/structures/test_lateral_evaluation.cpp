// One whole evaluation of a lateral structure with gates, culverts, a breach pipe, an outlet
// rating curve and a time-series outlet, a river headwater and a 2D tailwater: the cells of
// both sides balance the structure total, which is the sum of the component flows, also when a
// rule limits the total.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "structures/culvert_fixture.h"
#include "structures/lateral_culverts.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_totals.h"
#include "test_util.h"

namespace wep {
namespace {

float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

struct Structure {
    lw_layout l;
    lw_calc c;
    lw_out o;
    lw_opening_env env;
    std::vector<lw_gate_group> gates;
    std::vector<lw_clv_group> clvs;
    lw_rating_outlet rc;
    breach_i pipe{};
    weir_i w{};

    Structure() {
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        l.hw_cell = {0, 0, 1, 1};
        l.tw_cell = {0, 1, 2, 3};
        l.hw_sta = {0.0f, 20.0f, 40.0f};
        l.tw_sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        l.is_tw_2d = true;
        c.size_for(l);
        c.ws_sta_hw = {106.0f, 106.2f, 106.4f, 106.6f, 106.8f};
        c.ws_cell_tw = {101.0f, 101.5f, 102.0f, 101.0f};
        c.is_gate_flow = true;
        c.el_gate_min = c.el_clv_min = c.el_pipe = 100.0f;
        lw_gate_group g;
        g.g.width = 4.0f;
        g.g.opening = 2.0f;
        g.g.invert = 100.0f;
        g.g.coef_discharge = 0.6f;
        g.g.coef_orifice = 0.8f;
        g.g.opening_exp = 1.0f;
        g.g.head_exp = 0.5f;
        g.g.coef_weir = 3.0f;
        g.g.num_open = 2;
        g.sta_hw = {5.0f, 27.0f};
        g.sta_tw = {8.0f, 33.0f};
        gates.push_back(g);
        lw_clv_group v;
        v.g = test::make_group(2, 3.0f, 4.0f);
        v.g.sta_us(1) = 15.0f;
        v.g.sta_ds(1) = 25.0f;
        clvs.push_back(v);
        rc.stage = {104.0f, 108.0f};
        rc.q = {0.0f, 40.0f};
        rc.is_stage = true;
        rc.sta = 12.0f;
        c.hw_xs_head = {106.0f, 106.4f, 106.8f};
        pipe.is_piping = true;
        pipe.sta_cl = 35.0f;
        pipe.width = 2.0f;
        pipe.elev = 101.0f;
        pipe.elev_pipe_top = 102.5f;
        pipe.coef_pipe_entr = 0.6f;
        w.coef = 2.6f;
    }
    void evaluate(const rule_con* rule) {
        c.clear_segments();
        lw_q_lrc(l, c, o, env, rc, 0.0f);
        lw_q_pipe(l, c, o, pipe, w, 106.8f);
        lw_q_clv(l, c, o, env, lw_clv_opts{}, clvs, 106.8f);
        lw_q_g(l, c, o, env, gates, 106.8f);
        lw_q_ts(l, c, o, env, lw_series_outlet{20.0f, 10.0f}, 3.0f);
        o.q_weir = 0.0f;
        lw_q_sum(l, c, o, true, rule);
    }
};

TEST(LateralEvaluation, CellsBalanceTheComponents) {
    Structure s;
    s.evaluate(nullptr);
    const float parts = s.o.q_gate + s.o.q_clv + s.o.q_pipe + s.o.q_lrc + s.o.q_ts;
    ASSERT_GT(s.o.q_gate, 0.0f);
    ASSERT_GT(s.o.q_clv, 0.0f);
    ASSERT_GT(s.o.q_pipe, 0.0f);
    ASSERT_GT(s.o.q_lrc, 0.0f);
    EXPECT_REL(s.o.q_total, parts, 1e-5);
    EXPECT_REL(total(s.c.hw_cell_q), s.o.q_total, 1e-5);
    EXPECT_REL(total(s.c.tw_cell_q), -s.o.q_total, 1e-5);
    // The gates and the barrel leave the headwater cells where they stand.
    EXPECT_GT(s.c.hw_cell_q[0], 0.0f);
    EXPECT_GT(s.c.hw_cell_q[1], 0.0f);
}

TEST(LateralEvaluation, LimitedTotalStillBalances) {
    Structure s;
    s.evaluate(nullptr);
    const float unlimited = s.o.q_total;
    rule_con rc{};
    rc.has_gates = true;  // the rule set's copy of the structure's gate switch
    rc.is_lw_q_max = true;
    rc.lw_q_max = 0.6f * unlimited;
    s.evaluate(&rc);
    // The time-series outlet is not part of the limited total and is dropped with the rebuild.
    EXPECT_REL(s.o.q_total, 0.6f * unlimited, 1e-4);
    EXPECT_REL(total(s.c.hw_cell_q), s.o.q_total, 1e-5);
    EXPECT_REL(total(s.c.tw_cell_q), -s.o.q_total, 1e-5);
}

}  // namespace
}  // namespace wep
