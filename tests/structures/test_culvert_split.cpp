// Flow split among culvert groups: equal groups share equally; unequal groups end with
// energies that agree within the tolerance and flows that add up to the total.
#include <cmath>

#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_split.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

c_groups crossing(std::initializer_list<clvrt_i> groups) {
    c_groups gr;
    for (clvrt_i g : groups) {
        c_coeff(g);
        const std::size_t i = static_cast<std::size_t>(gr.n++);
        gr.g[i] = g;
        const float drop = g.inv_us_eff - g.inv_ds_eff;
        gr.c[i].slope = drop / std::sqrt(g.length * g.length - drop * drop);
    }
    return gr;
}

cuv_c tailwater(float ws) {
    cuv_c x{};
    x.eg_ds = x.ws_ds = ws;
    x.vh_ds = 0.0f;
    return x;
}

// Two identical groups take half the flow each; the crossing's energy is one group's
// energy for half the flow, computed on its own.
TEST(CulvertSplit, TwoIdenticalGroupsShareEqually) {
    for (float q : {60.0f, 300.0f}) {
        c_groups gr = crossing({make_group(2, 4.0f, 6.0f), make_group(2, 4.0f, 6.0f)});
        cuv_c x = tailwater(101.0f);
        c_flag f{};
        const float eg = c_mult(job_c{}, q, c_split_control{}, x, gr, f);
        EXPECT_REL(gr.o[0].q_group, q / 2, 1e-5) << q;
        EXPECT_REL(gr.o[1].q_group, q / 2, 1e-5) << q;
        c_groups one = crossing({make_group(2, 4.0f, 6.0f)});
        cuv_c y = tailwater(101.0f);
        c_crit cr{};
        const float eg_half = c_eg_in_out(job_c{}, q / 2, y, one.g[0], one.c[0], one.o[0], cr, f);
        EXPECT_ABS(eg, eg_half, 1e-4) << q;
        EXPECT_EQ(x.eg_us_calc, eg);
        EXPECT_EQ(x.q_culv, q);
    }
}

// A small and a large group: flows add up to the total, energies agree within the
// tolerance, and the larger barrel carries more.
TEST(CulvertSplit, UnequalGroupsAgreeWithinTolerance) {
    c_groups gr = crossing({make_group(1, 3.0f, 0.0f), make_group(2, 5.0f, 8.0f)});
    cuv_c x = tailwater(101.5f);
    c_flag f{};
    c_split_control ctl;
    ctl.eg_tol = 0.06f;
    ctl.n_split_max = 30;
    const float eg = c_mult(job_c{}, 250.0f, ctl, x, gr, f);
    EXPECT_REL(gr.o[0].q_group + gr.o[1].q_group, 250.0, 1e-4);
    EXPECT_LT(std::fabs(gr.o[0].eg - gr.o[1].eg), 0.06f) << gr.o[0].eg << " " << gr.o[1].eg;
    EXPECT_GT(gr.o[1].q_group, gr.o[0].q_group);
    EXPECT_GE(eg, std::min(gr.o[0].eg, gr.o[1].eg));
    EXPECT_LE(eg, std::max(gr.o[0].eg, gr.o[1].eg));
}

// One open group among closed ones takes the whole flow; the closed group keeps an
// undefined flow and energy.
TEST(CulvertSplit, OneOpenGroup) {
    c_groups gr = crossing({make_group(2, 4.0f, 6.0f), make_group(2, 4.0f, 6.0f)});
    cuv_c x = tailwater(101.0f);
    x.is_flow[1] = false;
    c_flag f{};
    c_mult(job_c{}, 100.0f, c_split_control{}, x, gr, f);
    EXPECT_EQ(gr.o[0].q_group, 100.0f);
    EXPECT_FALSE(is_defined(gr.o[1].q_group));
    EXPECT_FALSE(is_defined(gr.o[1].eg));
}

}  // namespace
}  // namespace wep
