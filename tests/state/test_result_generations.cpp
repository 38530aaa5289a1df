// Results in three generations: allocation and start markers, deep whole-generation copies that
// reuse storage, the best-iteration rule, the inline rescaling threshold, and the restart images
// (sizes and offsets pinned by hand from the record layouts, round trips).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/binary_stream.h"
#include "state/result_generations.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_qvx_best;

// Allocation: counts, start markers, the best generation equal to the current one, pumps empty.
TEST(QvxAlloc, MarkersAndBestCopy) {
    mod_qvx_alloc(3, 2, 1, 4, 1, 0);
    EXPECT_EQ(num_ics_qvx, 3);
    EXPECT_EQ(num_l_weir_qvx, 4);
    EXPECT_EQ(xs_qvx_a(3).dz_error_max, -undefined);
    EXPECT_EQ(xs_qvx_best_a(3).time_dz_error_max, -undefined_d);
    EXPECT_EQ(store_qvx_best_a(1).dz_error_max, -undefined);
    EXPECT_EQ(pump_qvx_a.size(), 0);
    EXPECT_EQ(pump_qvx_best_a.size(), 0);
    EXPECT_FALSE(l_weir_qvx_a.allocated());
    xs_qvx_a(1).dz_error_max = 5.0f;
    mod_qvx_alloc(3, 2, 1, 4, 1, 0);  // a second call starts again with the markers
    EXPECT_EQ(xs_qvx_a(1).dz_error_max, -undefined);
    mod_qvx_copy_best();  // empty pump arrays: nothing to do
    EXPECT_EQ(pump_qvx_best_a.size(), 0);
}

// Whole-generation copies: current -> best -> previous and best -> current; lateral records deep,
// keeping the target storage when the sizes agree and reallocating when a count changed.
TEST(QvxCopy, DeepAndStorageReusing) {
    mod_qvx_alloc(1, 1, 1, 2, 1, 1);
    for (auto* a : {&l_weir_qvx_a, &l_weir_qvx_best_a, &l_weir_qvx_prev_a}) a->allocate(2);
    l_weir_qvx_a(1).flow_xs_a.allocate(3);
    l_weir_qvx_best_a(1).flow_xs_a.allocate(3);
    const float* kept = l_weir_qvx_best_a(1).flow_xs_a.data();
    l_weir_qvx_a(1).flow_xs_a(3) = 7.0f;
    l_weir_qvx_a(1).flow_total = 11.0f;
    pump_qvx_a(1).pump_on(20, 20) = 0.5f;
    ibc_qvx_a(1).flow = 2.0f;
    mod_qvx_copy_best();
    EXPECT_EQ(l_weir_qvx_best_a(1).flow_xs_a.data(), kept);
    EXPECT_EQ(l_weir_qvx_best_a(1).flow_xs_a(3), 7.0f);
    EXPECT_EQ(l_weir_qvx_best_a(1).flow_total, 11.0f);
    EXPECT_EQ(pump_qvx_best_a(1).pump_on(20, 20), 0.5f);
    EXPECT_EQ(ibc_qvx_best_a(1).flow, 2.0f);
    xs_qvx_a(1).dz_error = 0.5f;  // the per-section records move current <-> best only
    xs_qvx_best_a(1).dz_error = 0.25f;
    mod_qvx_copy_prev();
    EXPECT_EQ(l_weir_qvx_prev_a(1).flow_xs_a(3), 7.0f);
    EXPECT_EQ(ibc_qvx_prev_a(1).flow, 2.0f);
    EXPECT_EQ(xs_qvx_a(1).dz_error, 0.5f);
    EXPECT_EQ(xs_qvx_best_a(1).dz_error, 0.25f);
    l_weir_qvx_a(1).flow_xs_a(3) = 8.0f;  // the copies are independent
    EXPECT_EQ(l_weir_qvx_prev_a(1).flow_xs_a(3), 7.0f);
    l_weir_qvx_best_a(1).flow_xs_a.allocate(5);
    l_weir_qvx_best_a(1).flow_xs_a(5) = 1.0f;
    mod_qvx_best_to_norm();
    EXPECT_EQ(xs_qvx_a(1).dz_error, 0.25f);
    EXPECT_EQ(l_weir_qvx_a(1).flow_xs_a.size(), 5);
    EXPECT_EQ(l_weir_qvx_a(1).flow_xs_a(5), 1.0f);
    l_weir_qvx_best_a(1).flow_xs_a.deallocate();
    mod_qvx_best_to_norm();
    EXPECT_FALSE(l_weir_qvx_a(1).flow_xs_a.allocated());
}

// Best iteration: first always; ratio not larger than the best wins (ties to the later one);
// a NaN change never does. Ratio by hand: max(0.03/0.01, 0.2/0.1) = 3.
TEST(BestIteration, Rule) {
    EXPECT_REL(best_iteration_ratio(-0.03f, 0.01f, 0.2f, 0.1f), 3.0f, 1e-6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(is_best_iteration(true, 9.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(is_best_iteration(false, 2.0f, 2.0f, 0.1f, 0.1f));
    EXPECT_TRUE(is_best_iteration(false, 1.0f, 2.0f, 0.1f, 0.1f));
    EXPECT_FALSE(is_best_iteration(false, 2.5f, 2.0f, 0.1f, 0.1f));
    EXPECT_FALSE(is_best_iteration(false, 1.0f, 2.0f, nan, 0.1f));
    EXPECT_FALSE(is_best_iteration(false, 1.0f, 2.0f, 0.1f, nan));
}

// Rescaling to the network flow: ratio |Qnet - Qts| / |Qtotal - Qts| (hand: (110-10)/(60-10) = 2)
// applied to every flow in use; within 0.1 of the series flow nothing changes.
TEST(InlineRescale, ThresholdAndRatio) {
    i_weir_qvx r;
    r.is_series = true;
    r.flow_series = 10.0f;
    r.flow_total = 60.0f;
    r.flow_weir = 20.0f;
    r.num_gate = 1;
    r.gate(1, 1) = 15.0f;
    r.flow_gate = 15.0f;
    r.is_rating = false;
    r.flow_rating = 4.0f;
    rescale_inline_flows(r, 110.0f);
    EXPECT_REL(r.flow_total, 120.0f, 1e-6);
    EXPECT_REL(r.flow_weir, 40.0f, 1e-6);
    EXPECT_REL(r.gate(1, 1), 30.0f, 1e-6);
    EXPECT_REL(r.flow_gate, 30.0f, 1e-6);
    EXPECT_EQ(r.flow_rating, 4.0f);
    i_weir_qvx s;
    s.is_series = true;
    s.flow_series = 10.0f;
    s.flow_total = 10.05f;
    rescale_inline_flows(s, 500.0f);
    EXPECT_EQ(s.flow_total, 10.05f);
    i_weir_qvx u;
    u.flow_total = 50.0f;
    u.flow_weir = undefined;
    rescale_inline_flows(u, 25.0f);
    EXPECT_REL(u.flow_total, 25.0f, 1e-6);
    EXPECT_EQ(u.flow_weir, undefined);
}

// Image sizes and offsets (hand counts of the layouts): ibc_qvx 80 B with node_type at 20 and
// is_extrapolated at 36; i_weir_qvx 836 B with flow_total at 4*167, ibc at 4*207; pump_qvx 5072 B
// with num_group at 92 and ibc at 4*1266; store_qvx 848 B with 4 zero padding bytes at 836.
TEST(QvxImages, SizesOffsetsRoundTrips) {
    ibc_qvx a;
    a.node_type = 10;
    a.is_extrapolated = true;
    a.reserved2(10) = 1.5f;
    std::vector<uint8_t> b1(ibc_qvx_bytes);
    encode_ibc_qvx(b1.data(), a);
    EXPECT_EQ(decode_i4(&b1[20]), 10);
    EXPECT_EQ(decode_i4(&b1[36]), -1);
    EXPECT_EQ(decode_r4(&b1[76]), 1.5f);
    EXPECT_EQ(decode_ibc_qvx(b1.data()), a);

    i_weir_qvx w;
    w.gate(2, 1) = 3.0f;
    w.culvert(1, 10) = -4.0f;
    w.flow_total = 99.0f;
    w.is_breach = true;
    w.gate_submergence(20) = 0.9f;
    w.ibc = 6;
    w.reserved8 = 1;
    std::vector<uint8_t> b2(i_weir_qvx_bytes);
    encode_i_weir_qvx(b2.data(), w);
    EXPECT_EQ(decode_r4(&b2[4]), 3.0f);
    EXPECT_EQ(decode_r4(&b2[4 * 147]), -4.0f);
    EXPECT_EQ(decode_r4(&b2[4 * 167]), 99.0f);
    EXPECT_EQ(decode_i4(&b2[4 * 180]), -1);
    EXPECT_EQ(decode_r4(&b2[4 * 205]), 0.9f);
    EXPECT_EQ(decode_i4(&b2[4 * 207]), 6);
    EXPECT_EQ(decode_i4(&b2[4 * 208]), 1);
    EXPECT_EQ(decode_i_weir_qvx(b2.data()), w);

    pump_qvx p;
    p.num_group = 3;
    p.pump_flow(2, 1) = 5.0f;  // group index fastest: word 67 + 1
    p.pump_on(20, 20) = 1.0f;
    p.ibc = 8;
    p.reserved = 2.0f;
    std::vector<uint8_t> b3(pump_qvx_bytes + 4, 0xEE);
    encode_pump_qvx(b3.data(), p);
    EXPECT_EQ(b3[pump_qvx_bytes], 0xEE);
    EXPECT_EQ(decode_i4(&b3[92]), 3);
    EXPECT_EQ(decode_r4(&b3[4 * 67]), 5.0f);
    EXPECT_EQ(decode_r4(&b3[4 * 1265]), 1.0f);
    EXPECT_EQ(decode_i4(&b3[4 * 1266]), 8);
    EXPECT_EQ(decode_r4(&b3[4 * 1267]), 2.0f);
    b3.resize(pump_qvx_bytes);
    EXPECT_EQ(decode_pump_qvx(b3.data()), p);

    store_qvx s;
    s.num_slot = 2;
    s.slot_flow(200) = -3.0f;
    s.dz_error_max = 0.25f;
    s.time_dz_error_max = 48.125;
    std::vector<uint8_t> b4(store_qvx_bytes + 4, 0xEE);
    encode_store_qvx(b4.data(), s);
    EXPECT_EQ(b4[store_qvx_bytes], 0xEE);
    EXPECT_EQ(decode_r4(&b4[4 * 200]), -3.0f);
    EXPECT_EQ(decode_r4(&b4[4 * 208]), 0.25f);
    EXPECT_EQ(decode_i4(&b4[836]), 0);
    EXPECT_EQ(decode_r8(&b4[840]), 48.125);
    EXPECT_EQ(decode_store_qvx(b4.data()), s);
}

// Lateral-structure pieces: 37 words from flow_total, 17 from the breach width, 26 from flow_tw_us.
TEST(QvxImages, LateralPieces) {
    l_weir_qvx r;
    r.flow_total = 1.0f;
    r.reserved2 = 5;
    r.breach_bottom_width = 2.0f;
    r.breach_flag = true;
    r.flow_tw_us = 3.0f;
    r.gate_submergence(20) = 4.0f;
    std::vector<uint8_t> p1(l_weir_qvx_piece1_bytes), p2(l_weir_qvx_piece2_bytes), p3(l_weir_qvx_piece3_bytes);
    encode_l_weir_qvx_piece1(p1.data(), r);
    encode_l_weir_qvx_piece2(p2.data(), r);
    encode_l_weir_qvx_piece3(p3.data(), r);
    EXPECT_EQ(decode_r4(&p1[0]), 1.0f);
    EXPECT_EQ(decode_i4(&p1[4 * 36]), 5);
    EXPECT_EQ(decode_r4(&p2[0]), 2.0f);
    EXPECT_EQ(decode_i4(&p2[4 * 16]), -1);
    EXPECT_EQ(decode_r4(&p3[0]), 3.0f);
    EXPECT_EQ(decode_r4(&p3[4 * 25]), 4.0f);
    l_weir_qvx back;
    decode_l_weir_qvx_piece1(p1.data(), back);
    decode_l_weir_qvx_piece2(p2.data(), back);
    decode_l_weir_qvx_piece3(p3.data(), back);
    EXPECT_EQ(back.flow_total, 1.0f);
    EXPECT_EQ(back.reserved2, 5);
    EXPECT_TRUE(back.breach_flag);
    EXPECT_EQ(back.gate_submergence(20), 4.0f);
}

// Groundwater records: arrays sized by the largest span (at least 1) in all three generations.
TEST(QvxAlloc, Groundwater) {
    mod_gw_qvx_alloc(2, 0);
    EXPECT_EQ(gw_qvx_prev_a.size(), 2);
    EXPECT_EQ(gw_qvx_a(2).coef_xs_a.size(), 1);
    mod_gw_qvx_alloc(1, 4);
    EXPECT_EQ(gw_qvx_best_a(1).wsel_ground_xs_a.size(), 4);
}

}  // namespace
}  // namespace wep
