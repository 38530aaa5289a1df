// Entry of a culvert crossing: zero and negative flow, road weir only (filled barrels,
// barrels cut off by encroachments, barrels shut), two identical groups, reverse flow, and
// the read-back of the subcritical results in the supercritical pass of a mixed profile.
// Truth: the broad-crested weir C L H^1.5 by hand, symmetry, round trips of the reversal,
// and the values the stand-ins of the readers hand over.
#include <cmath>
#include <memory>

#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "structures/culvert_entry_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::culvert_crossing;
using test::make_group;

// A negative flow is computed with its size and the caller sees the positive value.
TEST(CulvertEntry, NegativeFlowTakesItsSize) {
    auto a = std::make_unique<culvert_crossing>();
    auto b = std::make_unique<culvert_crossing>();
    a->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    b->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    float qa = -120.0f, qb = 120.0f;
    const float ea = a->run(qa, 101.0f), eb = b->run(qb, 101.0f);
    EXPECT_EQ(qa, 120.0f);
    EXPECT_EQ(ea, eb);
    EXPECT_GT(ea, 101.0f);
    EXPECT_EQ(a->out.cuv.r4(1), 120.0f);
    EXPECT_TRUE(a->out.clvrt[0].l4(96));  // the group has a result
}

// Road weir only: with every barrel out of service the road carries the flow, and the
// energy is the crest plus the head of Q = C L H^1.5 (approach velocity in the energy).
// The upstream water surface is computed even when not asked for.
TEST(CulvertEntry, RoadWeirOnly) {
    enum Way { filled, encroached };
    for (Way way : {filled, encroached}) {
        auto k = std::make_unique<culvert_crossing>(97.5f, 104.0f);
        clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
        g.sta_us(1) = g.sta_ds(1) = 30.0f;
        if (way == filled) {
            g.is_filled = true;
            g.depth_fill = 4.0f;
            g.rise_eff = 0.0f;
        }
        k->add_group(g);
        if (way == encroached) {
            k->x.is_encr = true;
            k->x.sta_enc_l_us = 40.0f;  // barrel centreline left of the left encroachment
        }
        float q = 300.0f;
        const float e = k->run(q, 100.0f);
        const double h = std::pow(300.0 / (2.6 * 59.98), 2.0 / 3.0);
        EXPECT_ABS(e, 104.0 + h, 0.02) << way;
        EXPECT_TRUE(k->out.cuv.l4(36)) << way;  // road weir only
        EXPECT_EQ(k->out.cuv.r4(1), k->wo.q) << way;
        EXPECT_LT(k->out.cuv.r4(8), e) << way;  // the water surface lies below the energy
        if (way == encroached) {
            EXPECT_EQ(k->gi[0].num_barrel_c, 0);
        }
    }
}

// Barrels shut to positive flow: the crossing reports road-weir-only flow.
TEST(CulvertEntry, ShutBarrelsPassOnlyTheRoadWeir) {
    auto k = std::make_unique<culvert_crossing>(97.5f, 104.0f);
    k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    k->x.is_shut_pos = true;
    k->x.eg_us = 106.0f;
    k->x.eg_ds = k->x.ws_ds = 100.0f;
    float q = 300.0f;
    k->run(q, 100.0f);
    EXPECT_TRUE(k->out.cuv.l4(36));
    EXPECT_TRUE(k->out.cuv.l4(34));
}

// Two identical groups of three barrels share the flow equally (the shares add up to the
// flow); with the tailwater over the crown both run full and the crossing's volume is one
// full barrel of each group (not multiplied by the barrels).
TEST(CulvertEntry, TwoIdenticalGroups) {
    auto k = std::make_unique<culvert_crossing>();
    clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
    g.num_barrel = g.num_barrel_c = 3;
    k->add_group(g);
    k->add_group(g);
    float q = 360.0f;
    k->run(q, 104.0f);
    EXPECT_REL(k->go[0].q_group, 180.0f, 1e-3);
    EXPECT_REL(k->go[1].q_group, 180.0f, 1e-3);
    EXPECT_ABS(k->go[0].eg, k->go[1].eg, 0.01);
    EXPECT_REL(k->out.cuv.r4(22), 2 * 24.0 * 100.0, 1e-4);
}

// Reverse flow in an unsteady run: the downstream side stands higher than the given
// upstream stage, so the computation runs the other way; the outputs carry negative flows,
// exchanged ends and reversed stations, and the caller's groups are back as they came in.
TEST(CulvertEntry, ReverseFlowMirrors) {
    auto k = std::make_unique<culvert_crossing>();
    const clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.5f);
    k->add_group(g);
    k->jc.is_unsteady = true;
    k->x.us_mode = 3;
    k->x.us_value = 101.0f;
    float q = 100.0f;
    k->run(q, 103.0f);
    EXPECT_TRUE(k->x.is_reverse);
    EXPECT_EQ(k->out.cuv.r4(1), -100.0f);
    EXPECT_LT(k->out.clvrt[0].r4(1), 0.0f);
    EXPECT_LT(k->out.clvrt[0].r4(16), 0.0f);  // inlet velocity
    EXPECT_EQ(k->out.clvrt[0].r4(29), 100.0f);  // inverts back in the entry orientation
    EXPECT_EQ(k->out.clvrt[0].r4(30), 99.5f);
    EXPECT_EQ(k->out.clvrt[0].r4(31), 100.0f);  // stations reversed: the first is the far end
    EXPECT_EQ(k->out.clvrt[0].r4(46), 0.0f);
    EXPECT_EQ(k->gi[0], g);
    EXPECT_EQ(k->ds->se.el(3), 97.5f);
}


// The supercritical pass of a mixed-regime profile reads back, at the crossing's record
// offset, the crossing's and its first group's results of the subcritical pass (stand-ins
// of the two readers here, truth: the values they hand over). The group's record takes the
// stored energies, losses and station depths, its end depths from the stored end water
// surfaces less its own inverts, and keeps the present flow per barrel. The stored inlet
// runs full with a piezometric depth far above the jet's, so the subcritical answer stands
// at the inlet: the reduced output keeps the stored words and adds the known upstream
// values (and its own barrel volume); the stored group flags stay packed in the group's
// words.
TEST(CulvertEntry, MixedSupercriticalPassReadsBackTheSubcriticalResults) {
    auto k = std::make_unique<culvert_crossing>();
    k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    k->jc.is_mixflow = true;
    k->jc.is_subcritical = false;
    k->nd.op_pos = 37;
    cuv_o_rec stored_cuv;
    for (int w = 1; w <= 37; ++w) stored_cuv.set_r4(w, 200.0f + static_cast<float>(w));
    stored_cuv.set_i4(23, 1);
    stored_cuv.set_i4(25, 0);
    for (int w = 26; w <= 33; ++w) stored_cuv.set_i4(w, 0);
    clvrt_o_rec stored_group;
    for (int w = 1; w <= 82; ++w) stored_group.set_r4(w, 300.0f + static_cast<float>(w));
    stored_group.set_r4(12, 99.0f + 3.2f);   // water surface inside the outlet
    stored_group.set_r4(13, 100.0f + 4.0f);  // inside the inlet: at the crown
    flag_set stored_flags;
    stored_flags.set_note(7);
    int cuv_reads = 0, clv_reads = 0;
    steady_writers stored;  // the records the subcritical pass stored
    stored.o_cuv = [&](const job_c&, int32_t pos, cuv_o_rec& c, weir_o_rec&, flag_set&) {
        EXPECT_EQ(pos, 37);
        ++cuv_reads;
        c = stored_cuv;
    };
    stored.o_clv = [&](const job_c&, int32_t pos, const clvrt_i& b, clv_start_rec& out, clvrt_o_rec& g,
                       flag_set& f) {
        EXPECT_EQ(pos, 37);
        EXPECT_EQ(b.rise, 4.0f);
        ++clv_reads;
        g = stored_group;
        f = stored_flags;
        out.set_r4(1, 55.0f);  // a stored flow per barrel
        for (int w = 3; w <= 13; ++w) out.set_r4(w, 400.0f + static_cast<float>(w));
        out.set_r4(5, 109.0f);  // energy inside the inlet: piezometric depth about 8 ft
        for (int w = 16; w <= 31; ++w) out.set_r4(w, 0.1f * static_cast<float>(w));
        out.set_l4(66, true);
    };
    k->jc.writers = &stored;
    float q = 120.0f;
    k->run(q, 99.5f);  // the known upstream section 2 ft deep: a jet into the barrel
    EXPECT_EQ(cuv_reads, 1);
    EXPECT_EQ(clv_reads, 1);
    const clvrt_c& c = k->gc[0];
    EXPECT_FLOAT_EQ(c.depth_i, 4.0f);
    EXPECT_NEAR(c.depth_o, 3.2f, 1e-5);
    EXPECT_EQ(c.q, 120.0f);
    EXPECT_EQ(c.eg_i, 109.0f);
    EXPECT_EQ(c.eg_o, 406.0f);
    EXPECT_EQ(c.depth_n, 409.0f);
    EXPECT_EQ(c.loss_fric, 410.0f);
    EXPECT_EQ(c.loss_entr, 411.0f);
    EXPECT_EQ(c.loss_exit, 412.0f);
    EXPECT_EQ(c.length_full, 413.0f);
    for (int s = 0; s < c_stations; ++s) EXPECT_FLOAT_EQ(c.depth_sta[static_cast<std::size_t>(s)], 0.1f * (16 + s));
    // Reduced output: the stored words stand but the known upstream values.
    const cuv_o_rec& co = k->out.cuv;
    EXPECT_EQ(co.i4(25), 1);
    EXPECT_EQ(co.r4(6), k->known.eg);
    EXPECT_EQ(co.r4(8), k->known.wsel);
    EXPECT_FLOAT_EQ(co.r4(10), std::fabs(k->known.wsel - stored_cuv.r4(9)));
    EXPECT_FLOAT_EQ(co.r4(11), std::fabs(k->known.eg - stored_cuv.r4(7)));
    for (int w : {1, 2, 3, 4, 5, 7, 9, 12, 13, 14, 15, 16, 17, 18, 23}) EXPECT_EQ(co.raw(w), stored_cuv.raw(w)) << w;
    EXPECT_EQ(co.r4(22), 0.0f);  // the barrel volume of this computation
    const clvrt_o_rec& g = k->out.clvrt[0];
    for (int w = 1; w <= 82; ++w) EXPECT_EQ(g.raw(w), stored_group.raw(w)) << w;
    flag_set packed;
    f_unpack(packed, {g.i4(83)}, {g.i4(85), g.i4(86), g.i4(87), g.i4(88)}, {g.i4(89), g.i4(90)});
    EXPECT_TRUE(packed.note[6]);
}

// Nothing stored yet for the profile (the records hold the prefill): the group's record,
// words and flags stay as the supercritical computation makes them.
TEST(CulvertEntry, MixedSupercriticalPassWithoutStoredResults) {
    auto k = std::make_unique<culvert_crossing>();
    k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    k->jc.is_mixflow = true;
    k->jc.is_subcritical = false;
    steady_writers prefill;  // the group's records still at the prefill
    prefill.o_clv = [](const job_c&, int32_t, const clvrt_i&, clv_start_rec& out, clvrt_o_rec& g, flag_set& f) {
        for (int w = 1; w <= 99; ++w) g.set_r4(w, undefined);
        f.set_note(7);
        out.set_l4(66, true);
    };
    k->jc.writers = &prefill;
    float q = 120.0f;
    k->run(q, 99.5f);
    EXPECT_FALSE(k->x.is_sub_read);
    EXPECT_NE(k->out.cuv.i4(25), 1);
    flag_set packed;
    const clvrt_o_rec& g = k->out.clvrt[0];
    f_unpack(packed, {g.i4(83)}, {g.i4(85), g.i4(86), g.i4(87), g.i4(88)}, {g.i4(89), g.i4(90)});
    EXPECT_FALSE(packed.note[6]);
}
}  // namespace
}  // namespace wep
