// End values of a culvert group: a barrel flowing full holds A L of water, its water surface
// is the crown at every station and its energy line falls by the friction loss worked out
// by hand from the inlet to the outlet.
#include <cmath>

#include "structures/culvert_end_values.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_inlet.h"
#include "state/pump_storage.h"
#include "test_util.h"

namespace wep {
namespace {

// A 4 x 6 box group of `barrels` barrels, 100 ft long, inverts 100 and 99, carrying q under
// tailwater ws_ds: its end values; returns the volume of one barrel.
struct Group {
    clvrt_i g = test::make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
    cuv_c x{};
    clvrt_c c{};
    clvrt_o o{};
    float run(int barrels, float q, float ws_ds) {
        g.num_barrel = g.num_barrel_c = barrels;
        c_coeff(g);
        x.eg_ds = x.ws_ds = ws_ds;
        c.slope = 1.0f / std::sqrt(100.0f * 100.0f - 1.0f);
        c_crit cr{};
        c_flag f{};
        x.eg_us = c_eg_in_out(job_c{}, q, x, g, c, o, cr, f);
        c_end_hp(x, g, c, o);
        return c_put_ws(g, c, o, x.eg_us - o.loss_entr, true);
    }
};

TEST(CulvertEndValues, FullBarrelVolumeAndEnergyLine) {
    Group gr;
    const float vol = gr.run(3, 300.0f, 105.0f);
    const clvrt_o& o = gr.o;
    EXPECT_REL(vol, 24.0 * 100.0, 1e-5);  // one barrel, not three
    EXPECT_EQ(o.q_group, 300.0f);
    const double v = 100.0 / 24.0, hv = v * v / 64.348;
    const double fric = 29.167257 * 100.0 * 0.013 * 0.013 / std::pow(1.2, 4.0 / 3.0) * hv;
    EXPECT_ABS(o.eg_in - o.eg_out_b, fric, 2e-4);
    EXPECT_ABS(o.eg_out_b, 105.0 + hv, 2e-4);  // exit loss kx hv with kx = 1
    EXPECT_ABS(o.ws_sta[0], 103.0, 1e-5);
    EXPECT_ABS(o.ws_sta[15], 104.0, 1e-5);
    EXPECT_ABS(o.eg_sta[0], o.eg_out_b, 1e-5);
    EXPECT_ABS(o.eg_sta[15], o.eg_in, 1e-4);
    EXPECT_ABS(o.eg_sta[7], o.eg_out_b + (o.eg_in - o.eg_out_b) * 7.0 / 15.0, 1e-4);
}

// A barrel not flowing full holds less than A L and its station water surfaces lie between
// the invert and the crown.
TEST(CulvertEndValues, PartFullBarrelBelowCrown) {
    Group gr;
    const float vol = gr.run(1, 40.0f, 100.5f);
    const clvrt_o& o = gr.o;
    EXPECT_GT(vol, 0.0f);
    EXPECT_LT(vol, 2400.0f);
    for (int k = 0; k < 16; ++k) {
        const float inv = 99.0f + o.sta[k] / 100.0f;
        EXPECT_GT(o.ws_sta[k], inv) << k;
        EXPECT_LE(o.ws_sta[k], inv + 4.0f + 1e-4f) << k;
        EXPECT_GE(o.eg_sta[k], o.ws_sta[k]) << k;
    }
    EXPECT_GE(o.loss_fric, 0.0f);
}

// Storage-area connection: the first area's slot takes -Q with the downstream water
// surface, the second's +Q with the upstream one; without flow both take 0 and the
// crossing keeps its energies and water surfaces.
TEST(CulvertEndValues, StorageAreaHandOff) {
    using mod_data::store_a;
    store_a.allocate(1, 2);
    for (int k = 1; k <= 2; ++k) {
        store_a(k).con_q_a.allocate(1, 2);
        store_a(k).con_w_a.allocate(1, 2);
    }
    cuv_i ci;
    ci.is_sc = true;
    ci.sc.node_us = 1;
    ci.sc.ncon_us = 2;
    ci.sc.node_ds = 2;
    ci.sc.ncon_ds = 1;
    const struct { bool no_flow; float q; } cases[] = {{false, 80.0f}, {true, 0.0f}};
    for (const auto& k : cases) {
        cuv_c x;
        x.is_sc = true;
        x.is_no_flow = k.no_flow;
        x.q_total = 80.0f;
        x.eg_us = x.eg_us_calc = 106.0f;
        x.ws_us = 105.5f;
        x.eg_ds = 104.0f;
        x.ws_ds = 103.8f;
        c_groups gr;
        gr.n = 1;
        gr.g[0] = test::make_group(2, 4.0f, 6.0f);
        c_out_words out;
        c_flag f;
        weir_flow_o wo;
        u_weir_o(wo);
        c_end(ci, x, gr, gr.g, wo, 110.0f, out, f);
        EXPECT_EQ(store_a(1).con_q_a(2), -k.q);
        EXPECT_EQ(store_a(2).con_q_a(1), k.q);
        EXPECT_EQ(store_a(1).con_w_a(2), k.no_flow ? undefined : 103.8f);
        EXPECT_EQ(store_a(2).con_w_a(1), k.no_flow ? undefined : 105.5f);
        EXPECT_EQ(out.cuv.r4(6), 106.0f);  // kept in the crossing output
        EXPECT_EQ(out.cuv.r4(9), 103.8f);
    }
    store_a.deallocate();
}

// A crossing without culvert flow in a subcritical profile still writes every group's flags:
// note 44 when nothing flows, note 52 when only the road weir flows (and not because it
// alone passes the whole flow at the check energy). Packed by hand: 30 flags a word, note k
// of the second note word (group words 89-90) as bit k - 30, so 44 -> 2^14, 52 -> 2^22.
TEST(CulvertEndValues, GroupFlagsOfACrossingWithoutCulvertFlow) {
    const struct { bool no_flow, weir_only, weir_all; int32_t note_2; } cases[] = {
        {true, false, false, int32_t{1} << 14},
        {false, true, false, int32_t{1} << 22},
        {false, true, true, 0},
    };
    for (const auto& k : cases) {
        cuv_i ci;
        cuv_c x;
        x.is_subcrt = true;
        x.is_no_flow = k.no_flow;
        x.is_weir_only = k.weir_only;
        x.is_weir_all = k.weir_all;
        x.eg_us = x.eg_us_calc = 106.0f;
        x.ws_us = 105.5f;
        x.eg_ds = 104.0f;
        x.ws_ds = 103.8f;
        c_groups gr;
        gr.n = 2;
        gr.g[0] = test::make_group(2, 4.0f, 6.0f);
        gr.g[1] = test::make_group(2, 4.0f, 6.0f);
        weir_flow_o wo;
        wo.q = k.weir_only ? 50.0f : 0.0f;
        wo.eg = 106.0f;  // below the weir's top: no crossing warning
        c_out_words out;
        c_flag f;
        c_end(ci, x, gr, gr.g, wo, 110.0f, out, f);
        for (int i = 0; i < 2; ++i) {
            const auto& r = out.clvrt[static_cast<std::size_t>(i)];
            for (int w = 83; w <= 89; ++w) EXPECT_EQ(r.i4(w), 0) << "group " << i + 1 << " word " << w;
            EXPECT_EQ(r.i4(90), k.note_2) << "group " << i + 1;
        }
        EXPECT_EQ(out.cuv.r4(1), k.weir_only ? 50.0f : undefined);
    }
}

}  // namespace
}  // namespace wep
