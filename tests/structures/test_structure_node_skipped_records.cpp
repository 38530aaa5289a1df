// Records of structure-node openings that a pass does not compute. A 50 ft rectangular
// channel (bed 101, n 0.03, slope 0.001, 300 cfs, normal depth about 2.2 ft) with a bench at
// 112 from station 50 to 70, crossed by a node of two openings: the channel as a conveyance
// opening (0-50) and a 6 x 4 ft box culvert on the bench (50-70, inverts 112.2 / 112.1). The
// energy at the node stays below the bench, so the culvert opening is dry.
//
// Hand values (the end values of a culvert crossing without flow):
//  - a dry culvert opening goes to the culvert computation with its skip switches on, so
//    nothing flows whatever flow its record holds: total flow, culvert flow, computed
//    energy, split energy, upstream and downstream energies and water surfaces, energy
//    difference and the inlet and outlet values (words 15-19) are undefined; the road weir
//    passes nothing (its first four words undefined); the no-flow and supercritical-control
//    words are set, the road-weir-only and weir-gate words clear; its group has no result
//    (energy undefined, result word clear);
//  - the channel opening carries the whole 300 cfs, the culvert opening 0;
//  - the mixed-flow records of the node's internal sections are marked not computed for the
//    pass that meets the node: the water surface of that pass is the undefined value
//    however an earlier profile left it, the other pass's water surface stays.
#include <gtest/gtest.h>

#include <memory>

#include "hydraulics/hydpar.h"
#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_culvert.h"
#include "structures/structure_node_fixture.h"
#include "structures/structure_node_open.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double q_total = 300.0, bench = 112.0;

json bench_culvert_plan() {
    const json box{{"name", "Box"},    {"shape", "box"}, {"rise", 4},           {"span", 6},
                   {"length", 50},     {"n", 0.013},     {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                   {"inverts", {112.2, 112.1}},         {"stations", {{60, 60}}}};
    return test::bench_node_plan({{"type", "culvert"}, {"culverts", {box}}});
}

// The plan's steady profile; the multiple-opening node (0: none).
int32_t run_bench(const test::TempDir& dir) {
    steady_test::run_plan(bench_culvert_plan(), dir, [](job_c& jc) {
        jc.is_unsteady = false;
        jc.is_steady = true;
    });
    return test::last_node_of_type(4);
}

TEST(StructureNodeSkippedRecords, DryCulvertOpeningHasTheRecordsOfACrossingWithoutFlow) {
    test::TempDir dir;
    const int32_t n = run_bench(dir);
    ASSERT_GT(n, 2);
    const float ws_ds = steady_test::mix_at(n + 1).wsel;
    {
        // The node again: the channel carries everything, the culvert nothing.
        const test::node_answer a = test::node_again(n, ws_ds, true);
        EXPECT_NEAR(a.c.q[0], q_total, 1e-3 * q_total);
        EXPECT_EQ(a.c.q[1], 0.0f);
        EXPECT_FALSE(a.c.is_flow[1]);
        EXPECT_FALSE(is_defined(a.c.eg[1]));
        EXPECT_LT(a.calc.eg, bench) << "below the bench: the culvert is dry";
        // The channel opening's three standard steps by hand (50 ft rectangle with both
        // walls wetted, n 0.03, no contraction or expansion loss, average-conveyance
        // friction): from the normal depth at 1600 (ws 102.519, E 102.623) over 20 ft onto
        // the copy of that section, 30 ft onto the copy of the section at 2000 (invert
        // 100.6) and 20 ft onto it give E 102.643, 102.682, 102.717. The internal sections
        // are open channel up to the bench wall at 50: the road over the culvert starts at
        // the top of that wall, not at its foot.
        EXPECT_NEAR(a.c.eg[0], 102.717f, 0.002f) << "the channel opening's upstream energy";
        EXPECT_NEAR(a.calc.eg, 102.717f, 0.015f) << "section 1 at that energy (water-surface search tolerance)";
        EXPECT_NEAR(a.calc.wsel, 102.573f, 0.015f);
    }
    // The culvert opening as the node passes it when dry, with a flow in its record.
    node nd;
    md_node(n, nd);
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    step_recs s1, s4;
    load_section(n - 1, s1);
    load_section(n + 1, s4);
    auto in_us = std::make_unique<xs_i>(), in_ds = std::make_unique<xs_i>();
    md_nxs_i(n, nd.nxs, *in_us);
    md_nxs_i(n, nd.nxs + 1, *in_ds);
    hydpar(ws_ds, nd.q, *s4.xs, s4.xc, *s4.o);
    const hyd_pr known = s4.o->hp;
    culvert_opening op;
    op.key = ib.cuv_slot(1);
    op.key.nweir = ib.first_weir;
    op.us_l = ib.open_val(2, 1), op.us_r = ib.open_val(2, 2), op.ds_l = ib.open_val(2, 3), op.ds_r = ib.open_val(2, 4);
    op.is_flowing = false;
    job_c jc = mod_data::job_c_sav;
    jc.is_subcritical = true;
    const crossing_call call{50.0f, &jc, &nd, &s1, &s4, &known};
    auto w = std::make_unique<culvert_node_recs>();
    const crossing_answer ans = culvert_node(call, *in_us, *in_ds, *s4.o, *w, &op);
    EXPECT_FALSE(is_defined(ans.eg));
    const cuv_o_rec& cv = w->out.cuv;
    for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11, 15, 16, 17, 18, 19}) EXPECT_EQ(cv.r4(k), undefined) << "crossing word " << k;
    EXPECT_FALSE(cv.l4(34)) << "weir gate";
    EXPECT_TRUE(cv.l4(35)) << "supercritical control (write the section below)";
    EXPECT_FALSE(cv.l4(36)) << "road weir only";
    EXPECT_TRUE(cv.l4(37)) << "no flow";
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(w->out.weir.r4(k), undefined) << "road-weir word " << k;
    const clvrt_o_rec& g = w->out.clvrt[0];
    EXPECT_EQ(g.r4(3), undefined) << "group energy";
    EXPECT_FALSE(g.l4(96)) << "group result";
}

TEST(StructureNodeSkippedRecords, InternalSectionsMarkedNotComputedForThePass) {
    test::TempDir dir;
    const int32_t n = run_bench(dir);
    ASSERT_GT(n, 2);
    const float ws_ds = steady_test::mix_at(n + 1).wsel;
    const int32_t lo = mod_data::node_a(n - 1).nxs + 1, hi = mod_data::node_a(n + 1).nxs - 1;
    ASSERT_GE(hi - lo + 1, 2) << "the node's two internal sections lie between sections 1 and 4";
    constexpr float earlier = 123.25f;  // what an earlier profile left in the records
    const struct {
        bool is_sub, is_mixed;
    } passes[] = {{true, false}, {true, true}, {false, true}};
    for (const auto& p : passes) {
        SCOPED_TRACE(p.is_sub ? (p.is_mixed ? "subcritical pass of a mixed profile" : "subcritical profile")
                              : "supercritical pass of a mixed profile");
        for (int32_t k = lo; k <= hi; ++k) {
            wsprof& m = mod_data::wsprof(k);
            m.wsel_sub = m.wsel_sup = m.wsel = earlier;
        }
        job_c jc = mod_data::job_c_sav;
        jc.is_subcritical = p.is_sub;
        jc.is_mixflow = p.is_mixed;
        test::node_again(n, ws_ds, true, &jc);
        for (int32_t k = lo; k <= hi; ++k) {
            SCOPED_TRACE(k);
            const wsprof& m = mod_data::wsprof(k);
            if (p.is_sub) {
                // A conveyance opening's steps may write the internal sections again; what
                // stays is never the earlier profile's.
                EXPECT_NE(m.wsel_sub, earlier);
                EXPECT_NE(m.wsel, earlier);
                EXPECT_EQ(m.wsel_sup, earlier) << "the other pass's water surface";
            } else {
                // Supercritical: the openings are not computed (critical depth below the node).
                EXPECT_EQ(m.wsel_sup, undefined);
                EXPECT_EQ(m.wsel_sub, earlier) << "the subcritical pass's answer stays";
                EXPECT_EQ(m.wsel, earlier) << "the profile's answer stays";
            }
        }
    }
}

}  // namespace
}  // namespace wep
