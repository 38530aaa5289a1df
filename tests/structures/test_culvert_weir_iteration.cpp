// Culvert and road-weir iteration: the culvert flow and the weir flow at the culverts'
// energy add up to the total, for several groups and for one group (forcing sequence).
#include <cmath>

#include "structures/culvert_fixture.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_weir_iteration.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

c_groups crossing(int n) {
    c_groups gr;
    for (int i = 0; i < n; ++i) {
        clvrt_i g = make_group(2, 4.0f, 6.0f);
        g.el_tol = 0.01f;
        g.q_tol_ratio = 0.005f;
        g.n_iter_max = 30;
        c_coeff(g);
        gr.g[static_cast<std::size_t>(i)] = g;
        gr.c[static_cast<std::size_t>(i)].slope = 1.0f / std::sqrt(100.0f * 100.0f - 1.0f);
        ++gr.n;
    }
    return gr;
}

// Road 100 ft long, crest 106 between embankment ends at 112.
struct Road {
    float sta[4] = {0.0f, 10.0f, 110.0f, 120.0f};
    float el[4] = {112.0f, 106.0f, 106.0f, 112.0f};
    c_crest crest() const { return {sta, el, 4}; }
};

TEST(CulvertWeirIteration, FlowsBalanceAtCommonEnergy) {
    for (int n : {2, 1}) {
        c_groups gr = crossing(n);
        const Road r;
        weir_i w;
        w.coef = 2.6f;
        cuv_c x{};
        x.eg_ds = x.ws_ds = 101.0f;
        x.vh_ds = 0.0f;
        c_split_control ctl;
        c_flag f{};
        const float q = n == 2 ? 900.0f : 600.0f;
        c_w_input in;
        in.q = q;
        in.el_low = 99.0f;
        {
            c_flag f0{};
            cuv_c x0 = x;
            c_groups g0 = gr;
            in.eg_split = c_mult(q, ctl, x0, g0, f0);
        }
        ASSERT_GT(in.eg_split, 106.0f) << n;  // the culverts alone would overtop the road
        c_weir_o o{};
        const c_w_result res = c_w_itr(in, ctl, x, gr, r.crest(), w, o, f);
        const float q_weir = c_weir(res.eg_culv, r.crest(), w, x.eg_ds, x.ws_ds).q;
        EXPECT_TRUE(res.is_conv) << n;
        EXPECT_GT(q_weir, 0.0f) << n;
        EXPECT_REL(res.q_culv + q_weir, q, 0.02) << n << " culvert " << res.q_culv << " weir " << q_weir;
        EXPECT_LT(res.eg_culv, in.eg_split) << n;
    }
}

}  // namespace
}  // namespace wep
