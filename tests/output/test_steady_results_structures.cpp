// The steady results file's node blocks of bridges, culvert crossings, inline and lateral
// structures, internal boundaries, storage areas and pump stations, written through the
// output hand-off (copy into the node records held for a write, then the forwarder), and
// the culvert results read back within a profile. Every record is checked word by word
// with the test's own decoder against layout tables transcribed here from the record
// layouts (value k of a structure record holds k, so a position shows its source).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hydraulics/steady_output.h"
#include "output/steady_results_file.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "steady_results_decoder.h"
#include "structures/lateral_output.h"
#include "test_util.h"

namespace wep {
namespace {

using test::Decoded;
using test::undefined_bits;

// One node of the given type at record offset 0, profile 1 of 1: its block starts at H.
struct Fx {
    test::CaptureOutput host;
    test::TempDir dir;
    std::string path;
    job_c jc;
    srf_layout lay;
    node nd;
    Fx(int type, int reserved) {
        path = (dir.path() / "planIC.O01").string();
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        jc.num_node = 1;
        jc.num_prof = 1;
        jc.num_reach = 0;
        jc.npr = 1;
        mod_data::op_name = "Structures";
        mod_profile::prof_name_a.allocate(1);
        mod_profile::prof_name_a(1) = "PF 1";
        mod_data::reach.allocate(1, 0);
        mod_data::node_a.allocate(1, 1);
        node& n = mod_data::node_a(1);
        n = node{};
        n.node_type = type;
        n.rs_text = "12.5";
        n.op_pos = n.op_pos_prev = 0;
        nd = n;
        lay = {0 + 1 + 24, reserved};
        op_head(jc, lay, lay.per_profile + lay.header);
        jc.writers = &steady_results_writers();
        srf_reset_scratch();
        srf_misc()(79) = 79.5f;  // carried from the last cross section written
        srf_misc()(80) = 80.5f;
    }
    ~Fx() { units::close(srf_unit); }
    Decoded read() {
        units::get(srf_unit).flush();
        return Decoded(path);
    }
    op_hdr header() {
        op_hdr op;
        op_records_of(jc, nd, op);
        return op;
    }
    static op_kind kind(bool op_kind::*sw) {
        op_kind k;
        k.*sw = true;
        return k;
    }
};

// One expected word: block record, byte position, kind and value.
enum class K { r4, i4, undef, zero, prefill };
struct W {
    int rec;
    int pos;
    K k;
    double v = 0.0;
};
void check(const Decoded& d, int x, const std::vector<W>& items, const char* what) {
    for (const W& w : items) {
        const int r = x + w.rec, f = w.pos / 4 + 1;
        switch (w.k) {
            case K::r4: EXPECT_EQ(d.x(r, f), static_cast<float>(w.v)) << what << " rec " << w.rec << " pos " << w.pos; break;
            case K::i4: EXPECT_EQ(d.i(r, f), static_cast<int32_t>(w.v)) << what << " rec " << w.rec << " pos " << w.pos; break;
            case K::undef:
            case K::prefill: EXPECT_EQ(d.u(r, f), undefined_bits) << what << " rec " << w.rec << " pos " << w.pos; break;
            case K::zero: EXPECT_EQ(d.u(r, f), 0u) << what << " rec " << w.rec << " pos " << w.pos; break;
        }
    }
}
// Items at consecutive positions from pos: R4 values of the listed numbers (plus base).
void r4_run(std::vector<W>& v, int rec, int pos, std::initializer_list<int> ks, int base = 0) {
    for (int k : ks) v.push_back({rec, pos, K::r4, static_cast<double>(k + base)}), pos += 4;
}
void zeros(std::vector<W>& v, int rec, int from) {
    for (int p = from; p < 64; p += 4) v.push_back({rec, p, K::zero});
}
// The structure header: type, station, two undefined values, misc 79, profile, the eight
// flag words (value k holds the integer k), misc 80.
void header_items(std::vector<W>& v, int type, std::initializer_list<int> flags) {
    v.push_back({0, 0, K::i4, static_cast<double>(type)});
    v.push_back({0, 12, K::undef});
    v.push_back({0, 16, K::undef});
    v.push_back({0, 20, K::r4, 79.5});
    v.push_back({0, 24, K::r4, 1.0});
    int p = 28;
    for (int k : flags) v.push_back({0, p, K::i4, static_cast<double>(k)}), p += 4;
    v.push_back({0, 60, K::r4, 80.5});
}
void weir_items(std::vector<W>& v) { r4_run(v, 1, 0, {1, 6, 8, 9, 10, 11, 13, 7}, 1000); }

template <int N>
value_rec<N> numbered() {
    value_rec<N> r;
    for (int k = 1; k <= N; ++k) r.set_r4(k, static_cast<float>(k));
    return r;
}
weir_o_rec weir_numbered() {
    weir_o_rec w;
    for (int k = 1; k <= 17; ++k) w.set_r4(k, static_cast<float>(1000 + k));
    return w;
}
template <int N>
void int_words(value_rec<N>& r, std::initializer_list<int> ks) {
    for (int k : ks) r.set_i4(k, k);
}

// A culvert group record set with values base + k, its name and flags; long or short.
clvrt_o_rec group_numbered(int base, const std::string& name) {
    clvrt_o_rec g;
    for (int k = 1; k <= 99; ++k) g.set_r4(k, static_cast<float>(base + k));
    for (int k = 83; k <= 90; ++k) g.set_i4(k, base + k);
    g.set_i4(82, 3);
    g.set_l4(91, true);
    g.set_l4(92, false);
    g.set_l4(93, true);
    g.set_l4(94, false);
    g.set_text(97, name, 12);
    return g;
}
void group_items(std::vector<W>& v, int rec, int type, int base, bool is_long) {
    v.push_back({rec, 0, K::i4, static_cast<double>(type)});
    v.push_back({rec, 16, K::undef});
    v.push_back({rec, 20, K::undef});
    v.push_back({rec, 24, K::r4, 1.0});
    int p = 28;
    for (int k : {83, 84, 85, 86, 89, 90, 87, 88}) v.push_back({rec, p, K::i4, static_cast<double>(base + k)}), p += 4;
    v.push_back({rec, 60, K::zero});
    r4_run(v, rec + 1, 0, {1, 2, 3, 4, 8, 9, 14, 23}, base);
    v.push_back({rec + 1, 32, K::i4, -1});
    r4_run(v, rec + 1, 36, {16, 15, 19, 20, 21}, base);
    if (is_long) r4_run(v, rec + 1, 56, {18, 17}, base);
    else zeros(v, rec + 1, 56);
    r4_run(v, rec + 2, 0, {22}, base);
    v.push_back({rec + 2, 4, K::i4, 0});
    r4_run(v, rec + 2, 8, {81, 27, 28, 10, 11, 13, 12}, base);
    v.push_back({rec + 2, 36, K::r4, 3.0});
    v.push_back({rec + 2, 40, K::i4, -1});
    v.push_back({rec + 2, 44, K::i4, 0});
    r4_run(v, rec + 2, 48, {25, 79, 80}, base);
    if (is_long) r4_run(v, rec + 2, 60, {26}, base);
    else zeros(v, rec + 2, 60);
    for (int k = 0; k < 16; ++k) {
        v.push_back({rec + 3, 4 * k, K::r4, static_cast<double>(base + 47 + k)});
        v.push_back({rec + 4, 4 * k, K::r4, static_cast<double>(base + 63 + k)});
    }
}

TEST(SteadyResultsStructures, BridgeRecords) {
    Fx f(3, 28);
    br_o_rec br = numbered<809>();
    int_words(br, {781, 782, 783, 784, 785, 786, 787, 788});
    br.set_i4(486, 3);  // selects value 440 for record 3, position 56
    for (int k : {791, 793, 794, 795, 796, 800}) br.set_l4(k, k == 791 || k == 795);
    op_hdr op = f.header();
    const op_kind kind = Fx::kind(&op_kind::is_br);
    flag_set fl;
    op_br(op, kind, op_ctl{}, f.jc, f.nd, br, weir_numbered(), fl);
    std::vector<W> v;
    header_items(v, 3, {781, 782, 783, 784, 787, 788, 785, 786});
    weir_items(v);
    r4_run(v, 1, 32, {464, 470, 469, 468, 485});
    zeros(v, 1, 52);
    v.push_back({2, 0, K::r4, 3.0});
    v.push_back({2, 4, K::i4, -1});
    for (int p : {8, 12, 20, 52}) v.push_back({2, p, K::i4, 0});
    v.push_back({2, 16, K::i4, -1});
    r4_run(v, 2, 24, {465, 466, 467, 401, 430, 434, 479});
    r4_run(v, 2, 56, {482, 481});
    r4_run(v, 3, 0, {402, 406, 410, 414, 418, 422, 426, 445, 446, 447, 448, 449, 450, 451, 440});
    zeros(v, 3, 60);
    const Decoded d = f.read();
    EXPECT_EQ(d.t(f.lay.header, 2, 8), "12.5    ");
    check(d, f.lay.header, v, "bridge");
}

// Long form with two groups; then the update mode, which changes only the two differences
// of block record 2, block record 3 and the group headers.
TEST(SteadyResultsStructures, CulvertCrossingRecordsAndUpdateMode) {
    Fx f(2, 14);
    cuv_o_rec cuv = numbered<37>();
    int_words(cuv, {26, 27, 28, 29, 30, 31, 32, 33});
    cuv.set_i4(23, 2);
    cuv.set_i4(24, 1);
    cuv.set_i4(25, 0);
    std::array<clvrt_o_rec, 10> groups{};
    groups[0] = group_numbered(100, "GROUP ONE");
    groups[1] = group_numbered(200, "GROUP TWO");
    op_hdr op = f.header();
    const op_kind kind = Fx::kind(&op_kind::is_clv);
    flag_set fl;
    op_clv(op, kind, op_ctl{}, f.jc, f.nd, cuv, groups, weir_numbered(), fl);
    std::vector<W> v;
    header_items(v, 2, {26, 27, 28, 29, 32, 33, 30, 31});
    weir_items(v);
    r4_run(v, 1, 32, {5, 12, 13, 14, 20, 21});
    zeros(v, 1, 56);
    v.push_back({2, 0, K::r4, 2.0});
    r4_run(v, 2, 4, {1, 3, 4, 22, 10, 11});
    for (int p : {28, 32, 36}) v.push_back({2, p, K::undef});
    r4_run(v, 2, 40, {15, 17, 16, 18});
    v.push_back({2, 56, K::r4, 1.0});
    zeros(v, 2, 60);
    r4_run(v, 3, 0, {6, 7, 8, 9});
    zeros(v, 3, 16);
    group_items(v, 4, 2, 100, true);
    group_items(v, 9, 2, 200, true);
    const int x = f.lay.header;
    Decoded d = f.read();
    check(d, x, v, "culvert");
    EXPECT_EQ(d.t(x + 4, 2, 12), "GROUP ONE   ");
    EXPECT_EQ(d.t(x + 9, 2, 12), "GROUP TWO   ");
    const std::vector<unsigned char> before = d.b;

    // Update mode: new values everywhere; only the listed places change.
    cuv_o_rec upd = cuv;
    for (int k = 1; k <= 22; ++k) upd.set_r4(k, 5000.0f + static_cast<float>(k));
    upd.set_i4(25, 1);
    std::array<clvrt_o_rec, 10> g2{};
    g2[0] = group_numbered(300, "NEW ONE");
    g2[1] = group_numbered(400, "NEW TWO");
    op_clv(op, kind, op_ctl{}, f.jc, f.nd, upd, g2, weir_numbered(), fl);
    d = f.read();
    for (int r = x; r < x + 14; ++r) {
        const int j = r - x;
        for (int w = 1; w <= 16; ++w) {
            const std::size_t at = (static_cast<std::size_t>(r) - 1) * 64 + 4 * (w - 1);
            const bool changes = (j == 2 && (w == 6 || w == 7)) || j == 3 || j == 4 || j == 9;
            if (!changes) {
                EXPECT_EQ(std::memcmp(&before[at], &d.b[at], 4), 0) << "record " << j << " word " << w;
            }
        }
    }
    EXPECT_EQ(d.x(x + 2, 6), 5010.0f);
    EXPECT_EQ(d.x(x + 2, 7), 5011.0f);
    EXPECT_EQ(d.x(x + 3, 1), 5006.0f);
    EXPECT_EQ(d.t(x + 4, 2, 12), "NEW ONE     ");
    EXPECT_EQ(d.i(x + 4, 8), 383);

    // A write routed as a culvert by the record switch writes nothing.
    const std::vector<unsigned char> after = d.b;
    op_ctl c;
    c.is_culvert = true;
    op_clv(op, op_kind{}, c, f.jc, f.nd, cuv, groups, weir_numbered(), fl);
    EXPECT_EQ(f.read().b, after);
}

// Two gate groups with gate results and one culvert group (short form); then a structure
// without gate and culvert results: 36-byte gate records, no culvert count or records.
TEST(SteadyResultsStructures, InlineStructureRecords) {
    for (const bool has_results : {true, false}) {
        Fx f(5, 16);
        i_weir_o_rec iw = numbered<1399>();
        int_words(iw, {1385, 1386, 1387, 1388, 1389, 1390, 1391, 1392});
        iw.set_i4(1383, 2);
        iw.set_i4(1384, 1);
        for (int k : {1393, 1357}) iw.set_l4(k, false);
        for (int k : {1399, 1358}) iw.set_l4(k, true);
        iw.set_l4(1394, has_results);
        iw.set_l4(1395, has_results);
        for (int g = 1; g <= 2; ++g) {
            iw.set_i4(18 * (g - 1) + 12, 5 + g);
            iw.set_text(18 * (g - 1) + 16, "GATE " + std::to_string(g), 12);
        }
        const clvrt_o_rec cg = group_numbered(360, "CULV");  // group 1 occupies values 361-459
        for (int k = 1; k <= 99; ++k) iw.w[static_cast<std::size_t>(360 + k - 1)] = cg.raw(k);
        op_hdr op = f.header();
        const op_kind kind = Fx::kind(&op_kind::is_wi);
        flag_set fl;
        op_wi(op, kind, op_ctl{}, f.jc, f.nd, iw, weir_numbered(), fl);
        std::vector<W> v;
        header_items(v, 5, {1385, 1386, 1387, 1388, 1391, 1392, 1389, 1390});
        weir_items(v);
        r4_run(v, 1, 32, {1372, 1373, 1374, 1375, 1382});
        zeros(v, 1, 52);
        for (int p : {0, 4, 8}) v.push_back({2, p, K::undef});
        r4_run(v, 2, 12, {1359, 1360, 1361, 1362});
        v.push_back({2, 28, K::i4, 0});
        v.push_back({2, 32, K::i4, has_results ? -1.0 : 0.0});
        v.push_back({2, 36, K::r4, 2.0});
        r4_run(v, 2, 40, {1368, 1369, 1370, 1371});
        v.push_back({2, 56, K::i4, -1});
        r4_run(v, 2, 60, {1364});
        r4_run(v, 3, 0, {1351, 1352, 1353, 1354, 1355, 1356});
        v.push_back({3, 24, K::i4, -1});
        v.push_back({3, 28, K::i4, 0});
        r4_run(v, 3, 32, {1379, 1380, 1381, 1014});
        v.push_back({3, 48, K::r4, has_results ? 1.0 : 0.0});
        r4_run(v, 3, 52, {1365, 1367, 1363});
        for (int g = 1; g <= 2; ++g) {
            const int o = 18 * (g - 1);
            if (has_results) {
                r4_run(v, 3 + g, 0, {o + 1});
                r4_run(v, 3 + g, 16, {o + 4});
                v.push_back({3 + g, 20, K::r4, 5.0 + g});
                r4_run(v, 3 + g, 24, {o + 2, o + 3, o + 5, o + 9});
                zeros(v, 3 + g, 40);
            } else {
                for (int p : {0, 16, 20, 24, 28, 32}) v.push_back({3 + g, p, K::undef});
                zeros(v, 3 + g, 36);
            }
        }
        if (has_results) {
            group_items(v, 6, 5, 360, false);
        } else {
            for (int r = 6; r <= 10; ++r)
                for (int p = 0; p < 64; p += 4) v.push_back({r, p, K::prefill});
        }
        const Decoded d = f.read();
        check(d, f.lay.header, v, has_results ? "inline with results" : "inline without results");
        EXPECT_EQ(d.t(f.lay.header + 5, 2, 12), "GATE 2      ");
    }
}

// Gate groups only with gate results; here none, so the culvert group's header is block
// record 4.
TEST(SteadyResultsStructures, LateralStructureRecords) {
    Fx f(6, 9);
    l_weir_o_rec lw = numbered<1406>();
    int_words(lw, {1392, 1393, 1394, 1395, 1396, 1397, 1398, 1399});
    lw.set_i4(1390, 3);
    lw.set_i4(1391, 1);
    lw.set_l4(1401, false);
    lw.set_l4(1403, true);
    for (int k : {1402, 1404, 1400, 1358}) lw.set_l4(k, true);
    lw.set_l4(1357, false);
    const clvrt_o_rec cg = group_numbered(360, "LAT CULV");
    for (int k = 1; k <= 99; ++k) lw.w[static_cast<std::size_t>(360 + k - 1)] = cg.raw(k);
    op_hdr op = f.header();
    const op_kind kind = Fx::kind(&op_kind::is_wl);
    flag_set fl;
    op_wl(op, kind, op_ctl{}, f.jc, f.nd, lw, fl);
    std::vector<W> v;
    v.push_back({0, 0, K::i4, 6});
    for (int p : {12, 16, 20, 24}) v.push_back({0, p, K::undef});
    int p = 28;
    for (int k : {1392, 1393, 1394, 1395, 1398, 1399, 1396, 1397}) v.push_back({0, p, K::i4, static_cast<double>(k)}), p += 4;
    v.push_back({0, 60, K::zero});
    r4_run(v, 1, 0, {1375, 1376, 1377, 1378, 1379, 1381, 1383, 1384, 1363});
    v.push_back({1, 36, K::i4, -1});
    r4_run(v, 1, 40, {1366, 1367});
    v.push_back({1, 48, K::i4, -1});
    v.push_back({1, 52, K::r4, 1.0});
    r4_run(v, 1, 56, {1369});
    v.push_back({1, 60, K::i4, -1});
    for (int q : {0, 4, 8}) v.push_back({2, q, K::undef});
    r4_run(v, 2, 12, {1359, 1360, 1364, 1365});
    v.push_back({2, 28, K::i4, -1});
    v.push_back({2, 32, K::i4, 0});
    v.push_back({2, 36, K::r4, 3.0});
    r4_run(v, 2, 40, {1363, 1368, 1371, 1372, 1373, 1374});
    r4_run(v, 3, 0, {1351, 1352, 1353, 1354, 1355, 1356});
    v.push_back({3, 24, K::i4, -1});
    v.push_back({3, 28, K::i4, 0});
    r4_run(v, 3, 32, {1387, 1388, 1389, 1382, 1370});
    for (int q : {52, 56, 60}) v.push_back({3, q, K::undef});
    group_items(v, 4, 6, 360, false);
    const Decoded d = f.read();
    check(d, f.lay.header, v, "lateral");
    EXPECT_EQ(d.t(f.lay.header, 2, 8), "12.5    ");
}

TEST(SteadyResultsStructures, InternalBoundaryRecords) {
    Fx f(4, 4);
    ib_o_rec ib = numbered<72>();
    int_words(ib, {46, 48, 49, 50, 51, 52, 53, 54, 55, 36, 37, 38, 39, 40, 41, 42, 26, 27, 28, 29, 30, 31, 32});
    ib.set_i4(47, 9);
    op_hdr op = f.header();
    const op_kind kind = Fx::kind(&op_kind::is_ib);
    flag_set fl;
    op_ib_out(op, kind, op_ctl{}, f.jc, f.nd, ib, fl);
    std::vector<W> v;
    header_items(v, 4, {48, 49, 50, 51, 54, 55, 52, 53});
    v.push_back({1, 0, K::i4, 46});
    v.push_back({1, 4, K::r4, 1});
    v.push_back({1, 8, K::r4, 9});
    for (int p : {12, 16, 20, 24, 28, 32}) v.push_back({1, p, K::undef});
    zeros(v, 1, 36);
    for (int k = 0; k < 7; ++k) {
        v.push_back({2, 4 * k, K::i4, 36.0 + k});
        v.push_back({3, 4 * k, K::i4, 26.0 + k});
    }
    r4_run(v, 2, 28, {12, 13, 14, 15, 16, 17});
    r4_run(v, 3, 28, {19, 20, 21, 22, 23, 24});
    zeros(v, 2, 52);
    zeros(v, 3, 52);
    check(f.read(), f.lay.header, v, "internal boundary");
}

// Eleven records whatever is in use: zero flag words, the record's values, 25 elements of
// the station data (here 6) and of the connection names (here 2).
TEST(SteadyResultsStructures, StorageAreaRecords) {
    Fx f(8, 11);
    store st;
    st.el_min = 1.0f;
    st.wsel = 2.0f;
    st.area = 3.0f;
    st.vol = 4.0f;
    st.w_a(1) = 5;
    st.w_a(2) = 6;
    st.w_a(3) = 7;
    st.sta_a.allocate(3, 2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) st.sta_a(i, j) = static_cast<float>(10 * j + i);
    st.con_name_a.allocate(2);
    st.con_name_a(1) = "RS 100";
    st.con_name_a(2) = "Pump 1";
    flag_set fl;
    st_otput(f.jc, f.nd, st, fl);
    std::vector<W> v;
    v.push_back({0, 0, K::i4, 8});
    v.push_back({0, 20, K::r4, 79.5});
    for (int p = 28; p <= 56; p += 4) v.push_back({0, p, K::zero});
    r4_run(v, 1, 0, {1, 2, 3, 4});
    for (int k = 0; k < 3; ++k) v.push_back({1, 16 + 4 * k, K::i4, 5.0 + k});
    zeros(v, 1, 28);
    const int col_major[6] = {11, 12, 13, 21, 22, 23};
    for (int e = 0; e < 6; ++e) v.push_back({2, 4 * e, K::r4, static_cast<double>(col_major[e])});
    for (int e = 6; e < 16; ++e) v.push_back({2, 4 * e, K::undef});
    for (int e = 0; e < 9; ++e) v.push_back({3, 4 * e, K::undef});
    zeros(v, 3, 36);
    zeros(v, 10, 16);
    const Decoded d = f.read();
    const int x = f.lay.header;
    check(d, x, v, "storage area");
    EXPECT_EQ(d.t(x + 4, 1, 64), "RS 100          Pump 1          " + std::string(32, ' '));
    for (int r = 5; r <= 9; ++r) EXPECT_EQ(d.t(x + r, 1, 64), std::string(64, ' '));
    EXPECT_EQ(d.t(x + 10, 1, 16), std::string(16, ' '));
    // The held copy follows the record's arrays: a different size replaces them.
    store smaller = st;
    smaller.sta_a.allocate(1, 2);
    op_sto1(smaller);
    EXPECT_EQ(mod_op::op_store.sta_a.size(), 2);
    EXPECT_EQ(mod_op::op_store.con_name_a(2), "Pump 1");
}

// A station with two groups, and one with none (two records only).
TEST(SteadyResultsStructures, PumpStationRecords) {
    for (const int groups : {2, 0}) {
        Fx f(12, 4);
        pump_o p;
        p.q = 50.0f;
        p.head = 3.0f;
        p.wsel_in = 101.0f;
        p.wsel_out = 104.0f;
        p.num_grp = groups;
        p.grp(1).name = "PUMP A";
        p.grp(1).q = 20.0f;
        p.grp(2).name = "PUMP B";
        p.grp(2).q = 30.0f;
        flag_set fl;
        fl.set_warn(101);  // not settled: warning word 4, bit ((101 - 1) mod 30) + 1 = 11
        pump_output(f.jc, f.nd, p, fl);
        std::vector<W> v;
        v.push_back({0, 0, K::i4, 12});
        for (int q = 28; q <= 52; q += 4) v.push_back({0, q, K::zero});
        v.push_back({0, 56, K::i4, 1 << 11});
        r4_run(v, 1, 0, {50, groups, 101, 104, 3});
        zeros(v, 1, 20);
        if (groups == 2) {
            v.push_back({2, 16, K::r4, 20});
            v.push_back({3, 16, K::r4, 30});
            zeros(v, 3, 20);
        } else {
            for (int q = 0; q < 64; q += 4) v.push_back({2, q, K::prefill});
        }
        const Decoded d = f.read();
        check(d, f.lay.header, v, groups ? "pump station" : "pump station without groups");
        if (groups == 2) {
            EXPECT_EQ(d.t(f.lay.header + 3, 1, 16), "PUMP B          ");
        }
    }
}

// The profile length ends with the records the last node reserves: a storage area's
// eleven, a pump station's two plus one per group, twelve for other structures.
TEST(SteadyResultsStructures, ProfileLengthOfALastStructureNode) {
    struct Case {
        int type;
        int groups;
        int expect;
    };
    for (const Case& c : {Case{8, 0, 11}, Case{12, 3, 5}, Case{12, 0, 2}, Case{3, 0, 12}}) {
        Fx f(c.type, 1);
        mod_data::node_a(1).op_pos = 40;
        mod_data::node_a(1).type_pt = 1;
        mod_data::pump_i_a.allocate(1);
        mod_data::pump_i_a(1).num_grp = c.groups;
        EXPECT_EQ(srf_layout_of(f.jc).per_profile, 40 + c.expect) << "node type " << c.type;
        mod_data::pump_i_a.deallocate();
    }
}

// The crossing's results read back as they were written; a crossing not yet written gives
// undefined values, a culvert flow equal to the (undefined) total, no weir flow, counts 0.
TEST(SteadyResultsStructures, CulvertResultsReadBackWithinTheProfile) {
    Fx f(2, 14);
    cuv_o_rec cold;
    weir_o_rec wcold;
    flag_set fcold;
    cold.set_l4(34, true);
    o_cuv(f.jc, 0, cold, wcold, fcold);
    EXPECT_EQ(cold.raw(1), undefined_bits);
    EXPECT_EQ(cold.raw(2), undefined_bits);
    EXPECT_FALSE(cold.l4(34));
    EXPECT_EQ(cold.i4(23), 0);
    EXPECT_EQ(cold.i4(24), 0);

    cuv_o_rec cuv = numbered<37>();
    for (int k = 26; k <= 33; ++k) cuv.set_i4(k, 0);
    flag_set written;
    written.set_warn(44);  // warning word 2 (record word W2), bit 14
    written.set_note(3);
    std::array<int32_t, 1> e{};
    std::array<int32_t, 4> w{};
    std::array<int32_t, 2> n{};
    f_pack(written, e, w, n);
    cuv.set_i4(26, e[0]);
    cuv.set_i4(29, w[1]);
    cuv.set_i4(32, n[0]);
    cuv.set_i4(23, 1);
    cuv.set_i4(24, 1);
    cuv.set_i4(25, 0);
    weir_o_rec weir = weir_numbered();
    weir.set_r4(1, 0.0f);  // a weir flow of exactly 0: the weir-flow switch stays as it was
    std::array<clvrt_o_rec, 10> groups{};
    groups[0] = group_numbered(100, "GROUP ONE");
    op_hdr op = f.header();
    const op_kind kind = Fx::kind(&op_kind::is_clv);
    flag_set fl;
    op_clv(op, kind, op_ctl{}, f.jc, f.nd, cuv, groups, weir, fl);
    units::get(srf_unit).flush();

    cuv_o_rec back;
    back.set_l4(34, true);
    weir_o_rec wb;
    flag_set fb;
    steady_writers_of(f.jc).o_cuv(f.jc, 0, back, wb, fb);  // as the culvert computation reaches it
    for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}) EXPECT_EQ(back.r4(k), k) << "value " << k;
    EXPECT_EQ(back.r4(2), 1.0f);  // total flow less a weir flow of 0
    EXPECT_TRUE(back.l4(34));
    EXPECT_EQ(back.i4(23), 1);
    EXPECT_EQ(back.i4(24), 1);
    for (int k : {6, 8, 9, 10, 11, 13, 7}) EXPECT_EQ(wb.r4(k), 1000.0f + k) << "weir value " << k;
    EXPECT_EQ(fb.warn, written.warn);
    EXPECT_EQ(fb.note, written.note);
    // A positive weir flow switches it on, and the culvert flow is the difference.
    weir.set_r4(1, 0.25f);
    op_clv(op, kind, op_ctl{}, f.jc, f.nd, cuv, groups, weir, fl);
    back.set_l4(34, false);
    o_cuv(f.jc, 0, back, wb, fb);
    EXPECT_EQ(back.r4(2), 0.75f);
    EXPECT_TRUE(back.l4(34));

    // First group: values back (positions 12 and 16 of record B into values 29 and 30),
    // depths along the barrel against inverts interpolated from distance 0 to the length.
    for (const float len : {100.0f, 0.0f}) {
        clvrt_i barrel;
        barrel.length = len;
        barrel.inv_ds_eff2 = 90.0f;  // at distance 0
        barrel.inv_us_eff2 = 92.0f;  // at the barrel length
        barrel.num_barrel_c = 2;
        clv_start_rec out;
        clvrt_o_rec g;
        for (int k = 31; k <= 46; ++k) g.set_r4(k, 6.25f * static_cast<float>(k - 31));  // distances
        flag_set fg;
        steady_writers_of(f.jc).o_clv(f.jc, 0, barrel, out, g, fg);
        EXPECT_EQ(g.text(97, 12), "GROUP ONE   ");
        EXPECT_EQ(g.r4(29), 127.0f);
        EXPECT_EQ(g.r4(30), 128.0f);
        EXPECT_EQ(g.i4(82), 2);
        EXPECT_EQ(out.r4(1), 101.0f / 2.0f);
        EXPECT_EQ(out.r4(8), 113.0f - 127.0f);
        EXPECT_EQ(out.r4(7), 112.0f - 128.0f);
        EXPECT_TRUE(out.l4(66));
        for (int i = 1; i <= 16; ++i) {
            const double x = 6.25 * (i - 1);
            const double inv = len == 0.0f ? 91.0 : 90.0 + 2.0 * x / 100.0;
            EXPECT_ABS(out.r4(15 + i), (100.0 + 46 + i) - inv, 1e-4) << "point " << i;
        }
        for (int k = 83; k <= 90; ++k) EXPECT_EQ(g.i4(k), 100 + k) << "flag word " << k;
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// A lateral structure's evaluation written for the profile and read back from the file
// field by field: one gate group, one culvert group; warning 99 packed into the header's
// flag words (replacing what the record held there), the total flow as a percentage of the
// first headwater section's flow (40 of 200: 20), headwater energies carried along the end
// sections' lines to the first and last station (sections at 0, 64, 128 with energies 102,
// 101.5, 101; stations -16 and 144: 102.125 and 100.875 by hand).
TEST(SteadyResultsStructures, LateralStructureOutputOfAnEvaluation) {
    Fx f(6, 12);
    f.nd.type_pt = 1;
    lw_out lo;
    lo.gate_o.resize(1);
    lw_gate_out& g = lo.gate_o[0];
    g.q = 12.5f, g.area = 3.0f, g.sub = 0.4f, g.open_ht = 2.0f, g.el_inv = 98.0f, g.coef_out = 3.1f, g.n_gates = 2;
    g.name = "Sluice";
    lo.clv_o.resize(1);
    lo.clv_o[0].q = 7.25f;
    lo.clv_o[0].n_barrels = 3;
    lo.clv_o[0].name = "Pipes";
    lo.n_clv_grp = 1;
    lo.is_clv = lo.is_gate_open = lo.is_weir_wet = true;
    lo.q_total = 40.0f, lo.q_weir = 20.25f, lo.q_gate = 12.5f, lo.q_clv = 7.25f, lo.q_ts = 0.0f;
    lo.q_hw_us = 200.0f, lo.q_hw_ds = 160.0f;
    lw_weir_out& w = lo.weir;
    w.w_length = 80.0f, w.w_sta_start = 10.0f, w.w_sta_end = 90.0f, w.w_head_max = 1.5f, w.w_depth_avg = 0.75f;
    w.w_sub = 0.2f, w.w_coef = 2.6f, w.w_area = 60.0f, w.w_el_min = 100.0f;
    lw_layout l;
    l.sta = {-16.0f, 144.0f};
    l.hw_sta = {0.0f, 64.0f, 128.0f};
    lw_calc c;
    c.ws_sta_hw = {101.5f, 101.0f};
    const float eg[] = {102.0f, 101.5f, 101.0f};
    l_weir_o_rec rec = lw_output_record(lo, lw_output_extra_of(l, c, eg, 55.0f));
    for (int k = 1392; k <= 1399; ++k) rec.set_i4(k, 7);  // stale flags are replaced
    flag_set flags;
    flags.set_warn(99);
    wl_otput(f.jc, f.nd, rec, flags);
    const Decoded d = f.read();
    const int x = f.lay.header;
    // Header: the eight flag words unpack to warning 99 alone.
    std::array<int32_t, 1> err{d.i(x, 8)};
    std::array<int32_t, 4> warn{d.i(x, 10), d.i(x, 11), d.i(x, 14), d.i(x, 15)};
    std::array<int32_t, 2> note{d.i(x, 12), d.i(x, 13)};
    EXPECT_EQ(d.i(x, 9), 0);
    flag_set back;
    f_unpack(back, err, warn, note);
    for (int k = 1; k <= 120; ++k) EXPECT_EQ(back.has_warn(k), k == 99) << "warning " << k;
    EXPECT_EQ(err[0], 0);
    EXPECT_EQ(note[0] | note[1], 0);
    std::vector<W> v;
    // Weir values, total, pipe (off, undefined), culverts, rating curve (not computed).
    for (auto [pos, val] : std::initializer_list<std::pair<int, double>>{
             {0, 80.0}, {4, 10.0}, {8, 90.0}, {12, 1.5}, {16, 0.75}, {20, 0.2}, {24, 60.0}, {28, 100.0}, {32, 40.0},
             {44, 7.25}, {52, 1.0}})
        v.push_back({1, pos, K::r4, val});
    v.push_back({1, 36, K::zero});
    v.push_back({1, 40, K::undef});
    v.push_back({1, 48, K::i4, -1});
    v.push_back({1, 56, K::undef});
    v.push_back({1, 60, K::zero});
    // Reach flows, weir and gate flows, switches, groups, percentage, end values.
    for (auto [pos, val] : std::initializer_list<std::pair<int, double>>{
             {12, 200.0}, {16, 160.0}, {20, 20.25}, {24, 12.5}, {36, 1.0}, {40, 40.0}, {44, 20.0}, {48, 102.125},
             {52, 100.875}, {56, 101.5}, {60, 101.0}})
        v.push_back({2, pos, K::r4, val});
    v.push_back({2, 28, K::i4, -1});
    v.push_back({2, 32, K::i4, -1});
    // No breach: geometry undefined, switches off; breach flow and area 0, velocity undefined;
    // weir coefficient; time-series flow 0.
    for (int p = 0; p <= 20; p += 4) v.push_back({3, p, K::undef});
    v.push_back({3, 24, K::zero});
    v.push_back({3, 28, K::zero});
    v.push_back({3, 32, K::zero});
    v.push_back({3, 36, K::undef});
    v.push_back({3, 40, K::zero});
    v.push_back({3, 44, K::r4, 2.6});
    v.push_back({3, 48, K::zero});
    // Gate group 1: flow, name, opening, gates, area, submergence, invert, coefficient.
    for (auto [pos, val] : std::initializer_list<std::pair<int, double>>{
             {0, 12.5}, {16, 2.0}, {20, 2.0}, {24, 3.0}, {28, 0.4}, {32, 98.0}, {36, 3.1}})
        v.push_back({4, pos, K::r4, val});
    // Culvert group 1 after its header: its flow.
    v.push_back({6, 0, K::r4, 7.25});
    check(d, x, v, "lateral evaluation");
    EXPECT_EQ(d.t(x + 4, 2, 12), "Sluice      ");
}

}  // namespace
}  // namespace wep
