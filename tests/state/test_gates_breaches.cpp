// Gate operations, gate series, breach and navigation-dam records: the restart images (sizes
// and offsets pinned by hand from the record layouts), round trips, the series rules, allocators.
#include <gtest/gtest.h>

#include <vector>

#include "core/binary_stream.h"
#include "state/gates_breaches.h"
#include "test_util.h"

namespace wep {
namespace {

// Encodes into a buffer with guard bytes and checks nothing was written past the image.
template <class F>
std::vector<uint8_t> image(std::size_t n, F&& encode) {
    std::vector<uint8_t> buf(n + 8, 0xAB);
    encode(buf.data());
    for (std::size_t k = n; k < n + 8; ++k) EXPECT_EQ(buf[k], 0xAB) << "written past the image at " << k;
    buf.resize(n);
    return buf;
}

// gate_con: 248 bytes; opening at 88, rate_open at 124, gate_time at 152, is_time_series at 176,
// is_lateral at 240 (true = all bits set), last word at 244.
TEST(GateCon, ImageOffsetsAndRoundTrip) {
    gate_con g;
    g.r0 = undefined;
    g.opening = 1.25f;
    g.rate_open = 0.5f;
    g.gate_time = 17;
    g.is_time_series = true;
    g.is_lateral = true;
    g.r244 = 99;
    g.r4(21) = 7;
    const auto buf = image(gate_con_bytes, [&](uint8_t* p) { encode_gate_con(p, g); });
    EXPECT_EQ(decode_i4(&buf[0]), static_cast<int32_t>(0x7F7FC99E));
    EXPECT_EQ(decode_i4(&buf[84]), 7);
    EXPECT_EQ(decode_r4(&buf[88]), 1.25f);
    EXPECT_EQ(decode_r4(&buf[124]), 0.5f);
    EXPECT_EQ(decode_i4(&buf[152]), 17);
    EXPECT_EQ(decode_i4(&buf[176]), -1);
    EXPECT_EQ(decode_i4(&buf[180]), 0);
    EXPECT_EQ(decode_i4(&buf[240]), -1);
    EXPECT_EQ(decode_i4(&buf[244]), 99);
    EXPECT_EQ(decode_gate_con(buf.data()), g);
}

// levee_breach_con: stored prefix 740 bytes; weir_coef at 176, curves at 184 and 384, q_breach
// at 600, num_curve at 624, is_armed at 656, is_dlbreach_init at 736; the tables are not stored.
TEST(LeveeBreachCon, ImageOffsetsAndRoundTrip) {
    levee_breach_con b;
    b.trigger_wsel = 512.5f;
    b.weir_coef = 2.6f;
    b.curve_time_a(1) = 0.1f;
    b.curve_frac_a(50) = 0.9f;
    b.q_breach = 1234.0f;
    b.num_curve = 12;
    b.is_armed = true;
    b.is_dlbreach_init = true;
    b.vel_down_a.allocate(3);
    const auto buf = image(levee_breach_con_bytes, [&](uint8_t* p) { encode_levee_breach_con(p, b); });
    EXPECT_EQ(decode_r4(&buf[0]), 512.5f);
    EXPECT_EQ(decode_r4(&buf[176]), 2.6f);
    EXPECT_EQ(decode_r4(&buf[184]), 0.1f);
    EXPECT_EQ(decode_r4(&buf[384 + 49 * 4]), 0.9f);
    EXPECT_EQ(decode_r4(&buf[600]), 1234.0f);
    EXPECT_EQ(decode_i4(&buf[624]), 12);
    EXPECT_EQ(decode_i4(&buf[656]), -1);
    EXPECT_EQ(decode_i4(&buf[736]), -1);
    levee_breach_con back;
    back.node = 5;  // fields after the prefix stay as they were
    decode_levee_breach_con(buf.data(), back);
    EXPECT_EQ(back.q_breach, 1234.0f);
    EXPECT_EQ(back.curve_frac_a, b.curve_frac_a);
    EXPECT_TRUE(back.is_dlbreach_init);
    EXPECT_EQ(back.node, 5);
    EXPECT_FALSE(back.vel_down_a.allocated());
}

// nav_dam_op: 936 bytes; control point 2's node at 16*4*2-4 = 124, table flows at 320,
// set_now at 408, tolerance at 628, number of control points at 676, junction count at 764,
// pool control at 852, scheduled at 912, pool acted at 932.
TEST(NavDamOp, ImageOffsetsAndRoundTrip) {
    nav_dam_op d;
    d.point(2).node = 44;
    d.point(5).setting(15) = 3.5f;
    d.tab_q(1) = 100.0f;
    d.set_now = 2.5f;
    d.tol = 0.01f;
    d.num_point = 2;
    d.num_jct_node = -1;
    d.state(21) = 8;
    d.is_pool = true;
    d.is_scheduled = true;
    d.is_pool_acted = true;
    const auto buf = image(nav_dam_op_bytes, [&](uint8_t* p) { encode_nav_dam_op(p, d); });
    EXPECT_EQ(decode_i4(&buf[124]), 44);
    EXPECT_EQ(decode_r4(&buf[316 - 4]), 3.5f);
    EXPECT_EQ(decode_r4(&buf[320]), 100.0f);
    EXPECT_EQ(decode_r4(&buf[408]), 2.5f);
    EXPECT_EQ(decode_r4(&buf[628]), 0.01f);
    EXPECT_EQ(decode_i4(&buf[676]), 2);
    EXPECT_EQ(decode_i4(&buf[764]), -1);
    EXPECT_EQ(decode_i4(&buf[848]), 8);
    EXPECT_EQ(decode_i4(&buf[852]), -1);
    EXPECT_EQ(decode_i4(&buf[912]), -1);
    EXPECT_EQ(decode_i4(&buf[932]), -1);
    EXPECT_EQ(decode_nav_dam_op(buf.data()), d);
}

// A logical read back from an image tests the lowest bit only.
TEST(GateCon, LogicalsReadByLowestBit) {
    std::vector<uint8_t> buf(gate_con_bytes, 0);
    encode_i4(&buf[236], 1);
    encode_i4(&buf[240], 2);
    const gate_con g = decode_gate_con(buf.data());
    EXPECT_TRUE(g.is_inline);
    EXPECT_FALSE(g.is_lateral);
}

gate_time series(std::initializer_list<float> t, std::initializer_list<float> v) {
    gate_time g;
    g.num_pt = static_cast<int32_t>(t.size());
    g.time_a.allocate(g.num_pt);
    g.opening_a.allocate(g.num_pt);
    int k = 1;
    for (float x : t) g.time_a(k++) = x;
    k = 1;
    for (float x : v) g.opening_a(k++) = x;
    g.pt_now = 2;
    return g;
}

// Linear interpolation between pt_now - 1 and pt_now (hand values); pt_now only moves forward.
TEST(GateTime, InterpolatesAndMovesForward) {
    gate_time g = series({0.0f, 1.0f, 3.0f}, {0.0f, 2.0f, 4.0f});
    EXPECT_EQ(gate_time_opening(g, 0.5f), 1.0f);
    EXPECT_EQ(g.pt_now, 2);
    EXPECT_EQ(gate_time_opening(g, 2.0f), 3.0f);
    EXPECT_EQ(g.pt_now, 3);
    EXPECT_EQ(gate_time_opening(g, 0.5f), 2.0f);  // earlier time: the search position stays
    EXPECT_EQ(g.pt_now, 3);
    EXPECT_EQ(g.opening, 2.0f);
}

// Missing values (above 1e38): earlier defined and later missing gives missing between them;
// earlier missing and later defined gives the later value; at a point's time, that point's value.
TEST(GateTime, MissingValueRules) {
    const float m = undefined;
    gate_time a = series({0.0f, 2.0f}, {1.0f, m});
    EXPECT_EQ(gate_time_opening(a, 1.0f), undefined);
    gate_time a2 = series({0.0f, 2.0f}, {1.0f, m});
    EXPECT_EQ(gate_time_opening(a2, 0.0f), 1.0f);
    gate_time b = series({0.0f, 2.0f}, {m, 3.0f});
    EXPECT_EQ(gate_time_opening(b, 1.0f), 3.0f);
    gate_time b2 = series({0.0f, 2.0f}, {m, 3.0f});
    EXPECT_EQ(gate_time_opening(b2, 0.0f), undefined);
}

// Allocators: gate records get their start values; a second gate allocation discards the series;
// breach allocation with 0 still creates one record and leaves the total at 0.
TEST(GateAlloc, StartValuesAndReallocation) {
    using namespace mod_un_data;
    mod_gate_alloc(3);
    EXPECT_EQ(gate_group_total, 3);
    EXPECT_EQ(gate_con_a(2).opening_max, undefined);
    EXPECT_EQ(gate_con_a(2).rate_close, undefined);
    EXPECT_EQ(gate_con_a(2).opening_min, 0.0f);
    mod_gate_time_alloc(1, 4);
    EXPECT_EQ(gate_time_a(1).time_a.size(), 4);
    mod_gate_alloc(2);
    EXPECT_FALSE(gate_time_a(1).time_a.allocated());
    mod_gate_alloc(-1);
    EXPECT_EQ(gate_con_a.size(), 0);

    mod_levee_breach_alloc(0);
    EXPECT_EQ(levee_breach_total, 0);
    EXPECT_EQ(levee_breach_con_a.size(), 1);
    mod_levee_breach_num_v_alloc(1, 5);
    mod_levee_breach_num_h_alloc(1, -2);
    EXPECT_EQ(levee_breach_con_a(1).rate_down_a.size(), 5);
    EXPECT_TRUE(levee_breach_con_a(1).vel_wide_a.allocated());
    EXPECT_EQ(levee_breach_con_a(1).vel_wide_a.size(), 0);

    mod_nav_dam_alloc(2);
    EXPECT_EQ(nav_dam_con_a.size(), 2);
    EXPECT_EQ(nav_dam_total, 2);
}

}  // namespace
}  // namespace wep
