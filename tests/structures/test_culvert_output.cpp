// Output of a culvert node: end values by the governing control, submergence of the group
// ends, the crossing volume (deck lengths on both sides, the outlet side mirroring the
// inlet side) worked out by hand from the output words, a node without flow, and the
// reduced output of a mixed-regime pass. The record handed to the writer is the one built.
#include <memory>

#include "hydraulics/steady_output.h"
#include "structures/culvert_entry_fixture.h"
#include "structures/culvert_output.h"
#include "test_util.h"

namespace wep {
namespace {

using test::culvert_crossing;
using test::make_group;

struct output_run {
    std::unique_ptr<culvert_crossing> k = std::make_unique<culvert_crossing>();
    c_out_maxima mx;
    op_hdr op;
    op_kind kind;
    op_ctl ctl;
    flag_set flags;
    // A box under a tailwater tw, deck lengths L1 = 10 and L3 = 20 (stored third first).
    explicit output_run(float tw, float q = 120.0f) {
        k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
        k->ci.deck_len(1) = 20.0f;
        k->ci.deck_len(3) = 10.0f;
        k->run(q, tw);
        kind.is_clv = true;
    }
    void output(bool has_flow) {
        c_out_sections sec;
        c_output(has_flow, k->jc, k->nd, sec, k->cc, k->out, mx, op, kind, ctl, flags);
    }
};

TEST(CulvertOutput, EndValuesSubmergenceAndVolume) {
    const struct { float tw; bool outlet_sub; } cases[] = {{100.5f, false}, {104.5f, true}};
    for (const auto& c : cases) {
        output_run r(c.tw);
        cuv_o_rec& co = r.k->out.cuv;
        const clvrt_o_rec& g = r.k->out.clvrt[0];
        const float vol0 = co.r4(22);
        r.output(true);
        const bool inlet = g.r4(9) < g.r4(8);
        EXPECT_EQ(co.r4(15), inlet ? co.r4(8) : g.r4(13)) << c.tw;
        EXPECT_EQ(co.r4(16), inlet ? co.r4(3) : g.r4(10)) << c.tw;
        EXPECT_EQ(co.r4(17), inlet ? co.r4(9) : g.r4(12)) << c.tw;
        EXPECT_EQ(g.l4(94), c.outlet_sub) << c.tw;
        EXPECT_EQ(g.l4(93), co.r4(8) >= 104.0f) << c.tw;
        EXPECT_EQ(r.mx.ws_inlet, co.r4(15));
        // Volume: barrels, then (A_in)/2 L1 + (A_out)/2 L3 (no section areas recomputed).
        EXPECT_REL(co.r4(22), vol0 + g.r4(18) / 2 * 10.0 + g.r4(17) / 2 * 20.0, 1e-5) << c.tw;
        EXPECT_EQ(mod_op::op_cuv_o.w, co.w);
    }
}

// A node without flow: undefined crossing values, group values undefined, no flags and no
// submerged ends. With the reduced output of a mixed-regime pass nothing is recomputed
// but the volume still grows and the record is written.
TEST(CulvertOutput, NoFlowAndReducedOutput) {
    output_run r(104.5f);
    r.flags.set_warn(51);
    r.output(false);
    const cuv_o_rec& co = r.k->out.cuv;
    for (int w : {3, 8, 10, 11}) EXPECT_EQ(co.r4(w), undefined) << w;
    EXPECT_EQ(r.k->out.clvrt[0].r4(3), undefined);
    EXPECT_FALSE(r.k->out.clvrt[0].l4(93));
    EXPECT_FALSE(r.k->out.clvrt[0].l4(94));
    EXPECT_FALSE(r.flags.has_warn(51));

    output_run m(104.5f);
    m.k->out.cuv.set_i4(25, 1);
    const float ws = m.k->out.cuv.r4(8), vol0 = m.k->out.cuv.r4(22);
    m.output(true);
    EXPECT_EQ(m.k->out.cuv.r4(8), ws);
    EXPECT_GT(m.k->out.cuv.r4(22), vol0);
    EXPECT_EQ(mod_op::op_cuv_o.w, m.k->out.cuv.w);
}

}  // namespace
}  // namespace wep
