// The steady results file: frame (run record, title, node index, profile names,
// prefill), cross-section node blocks written through the steady output hand-off, the
// read-back of the previous node, and the volume and travel-time pass. Records are
// checked with a decoder written here from the record tables (plain little-endian
// reads of the file), and through the file's own record reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/xs_fixture.h"
#include "output/steady_results_file.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "steady_results_decoder.h"
#include "test_util.h"

namespace wep {
namespace {

using test::Decoded;
using test::undefined_bits;

// One reach of three rectangular sections 100 ft wide, 3600 ft apart, at 5 ft depth
// and 1000 cfs: nodes 3 (upstream), 2, 1 (downstream), 12 records each.
struct Fixture {
    test::CaptureOutput host;  // the header write's progress lines
    test::TempDir dir;
    std::string path;
    job_c jc;
    srf_layout lay;
    int no_len_node = 1;  // the downstream end: no reach length (lengths run downstream)
    Fixture() {
        path = (dir.path() / "planIC.O01").string();
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        jc.num_node = 3;
        jc.num_prof = 1;
        jc.num_reach = 1;
        jc.npr = 1;
        jc.is_subcritical = true;
        mod_data::op_name = "Plan of the prismatic reach";
        mod_profile::prof_name_a.allocate(1);
        mod_profile::prof_name_a(1) = "PF 1";
        mod_data::reach.allocate(1, 1);
        mod_data::reach(1).node_first = 1;
        mod_data::reach(1).node_last = 3;
        mod_data::node_a.allocate(1, 3);
        for (int n = 1; n <= 3; ++n) {
            node& nd = mod_data::node_a(n);
            nd.node_type = 1;
            nd.nxs = n;
            nd.ns = n;
            nd.op_pos = 12 * (n - 1);
            nd.op_pos_prev = 12 * std::min(n, 2);  // the node before in computation order (upstream one)
            nd.q = 1000.0f;
            nd.rs_text = std::to_string(3600 * (n - 1));
            nd.river_name = "River";
            nd.reach_name = "Reach";
            nd.node_name = "";
        }
        mod_data::wsprof.allocate(1, 3);
        for (int n = 1; n <= 3; ++n) wsprof_init(mod_data::wsprof(n));
        lay = {1 / 4 + 3 + 24, 2 * 12 + 12};
        op_head(jc, lay, lay.per_profile + lay.header);
        jc.writers = &steady_results_writers();
        srf_reset_scratch();
    }
    ~Fixture() { units::close(srf_unit); }
    // The hydraulic result of a rectangular section at depth y.
    void write_node(int n, float y, float q, const std::function<void(step_recs&)>& tweak = {}) {
        step_recs s;
        s.nd = mod_data::node_a(n);
        xs_i& xs = *s.xs;
        const float sta[4] = {0, 0, 100, 100}, el[4] = {110, 100, 100, 110};
        xs.se.num = 4;
        for (int k = 1; k <= 4; ++k) {
            xs.se.sta(k) = sta[k - 1];
            xs.se.el(k) = el[k - 1];
        }
        xs.chst_l = 0.0f;
        xs.chst_r = 100.0f;
        xs_o& o = *s.o;
        u_xs_o(o);
        const float a = 100.0f * y, p = 100.0f + 2.0f * y, r = a / p;
        const float k = 1.486f / 0.03f * a * std::pow(r, 2.0f / 3.0f);
        o.hp.wsel = 100.0f + y;
        o.hp.eg = o.hp.wsel + (q / a) * (q / a) / 64.348f;
        o.hp.depth = y;
        o.hp.vhead = o.hp.eg - o.hp.wsel;
        for (int j = 1; j <= 4; ++j) {
            const bool ch = j == 1 || j == 3;
            o.hp.q(j) = ch ? q : undefined;
            o.hp.area(j) = ch ? a : 0.0f;
            o.hp.wp(j) = ch ? p : 0.0f;
            o.hp.k(j) = ch ? k : 0.0f;
            o.hp.vel(j) = ch ? q / a : 0.0f;
            o.hp.n(j) = ch ? 0.03f : 0.0f;
            o.area_all(j) = ch ? a : 0.0f;
            o.tw(j) = ch ? 100.0f : 0.0f;
            o.tw_all(j) = ch ? 100.0f : 0.0f;
        }
        o.hp.alpha = 1.0f;
        o.sta_edge_l = 0.0f;
        o.sta_edge_r = 100.0f;
        o.el_min_ch = 100.0f;
        o.sf_mom(2) = 1234.0f;
        o.is_encr = true;
        o.sta_encr_l = 10.0f;
        o.sta_encr_r = 90.0f;
        s.so.sf = 0.0004f;
        s.w.wsel = s.w.wsel_acc = o.hp.wsel;
        s.w.err = 0.001f;
        s.so.reach_len = region4{};
        for (int j = 1; j <= 4; ++j) s.so.reach_len(j) = n == no_len_node ? 0.0f : 3600.0f;
        s.co.wsel = 100.0f + std::cbrt((q / 100.0f) * (q / 100.0f) / 32.174f);
        if (tweak) tweak(s);
        op_hdr op;
        output(op, jc, s);
    }
};

TEST(SteadyResultsFile, FrameByteForByte) {
    Fixture f;
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    // Progress of the header write: from 0.3, in steps above 0.01, back to 0.6 at the end.
    const std::string host = f.host.text();
    EXPECT_EQ(host.rfind(" PROGRESS= 0.300000012\n", 0), 0u) << host;
    EXPECT_NE(host.find(" PROGRESS= 0.600000024\n"), std::string::npos) << host;
    // Prefill covers every record up to the total + 20.
    EXPECT_EQ(d.records(), f.lay.per_profile + f.lay.header + 20);
    // Run record: N, P, reaches, R, 12 blanks, version.
    EXPECT_EQ(d.i(1, 1), 3);
    EXPECT_EQ(d.i(1, 2), 1);
    EXPECT_EQ(d.i(1, 3), 1);
    EXPECT_EQ(d.i(1, 4), 36);
    EXPECT_EQ(d.t(1, 5, 12), std::string(12, ' '));
    EXPECT_EQ(d.x(1, 8), 1.0f);
    for (int w = 9; w <= 16; ++w) EXPECT_EQ(d.u(1, w), 0u) << "run record padding word " << w;
    // Title: 64 characters blank-padded.
    EXPECT_EQ(d.t(2, 1, 64), "Plan of the prismatic reach" + std::string(64 - 27, ' '));
    // Node index, node n in record n + 2: first block record, station, reach, type, river, name.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(d.i(n + 2, 1), 12 * (n - 1) + f.lay.header);
        EXPECT_EQ(d.t(n + 2, 2, 8), (std::to_string(3600 * (n - 1)) + "        ").substr(0, 8));
        EXPECT_EQ(d.t(n + 2, 4, 16), "Reach" + std::string(11, ' '));
        EXPECT_EQ(d.i(n + 2, 8), 1);
        EXPECT_EQ(d.t(n + 2, 9, 16), "River" + std::string(11, ' '));
        EXPECT_EQ(d.t(n + 2, 13, 16), std::string(16, ' '));
    }
    // Profile names right after the last index record: one name, 48 bytes of zero padding.
    EXPECT_EQ(d.t(6, 1, 16), "PF 1" + std::string(12, ' '));
    for (int w = 5; w <= 16; ++w) EXPECT_EQ(d.u(6, w), 0u);
    // Records up to H - 1 and the profile blocks keep the prefill.
    for (int r : {7, f.lay.header - 1, f.lay.header, f.lay.header + 35})
        for (int w = 1; w <= 16; ++w) EXPECT_EQ(d.u(r, w), undefined_bits) << "record " << r;
}

TEST(SteadyResultsFile, CrossSectionBlocksAndReadBack) {
    Fixture f;
    for (int n = 1; n <= 3; ++n) f.write_node(n, 5.0f, 1000.0f);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int h = f.lay.header;
    for (int n = 1; n <= 3; ++n) {
        const int x = h + 12 * (n - 1);
        // Block record 0: type, station, undefined word, misc 78-79, profile, flags, misc 80.
        EXPECT_EQ(d.i(x, 1), 1);
        EXPECT_EQ(d.t(x, 2, 8), (std::to_string(3600 * (n - 1)) + "        ").substr(0, 8));
        EXPECT_EQ(d.x(x, 7), 1.0f);
        for (int w = 8; w <= 15; ++w) EXPECT_EQ(d.i(x, w), 0) << "flag word " << w;
        // Block record 1: velocities, total areas, reach lengths, conveyances.
        EXPECT_EQ(d.x(x + 1, 1), 2.0f);
        EXPECT_EQ(d.x(x + 1, 3), 2.0f);
        EXPECT_EQ(d.x(x + 1, 5), 500.0f);
        EXPECT_EQ(d.x(x + 1, 11), n == 1 ? 0.0f : 3600.0f);
        // Block record 2: water surface, energy, depth, step error, node flow, flows, areas, perimeters.
        EXPECT_EQ(d.x(x + 2, 1), 105.0f);
        EXPECT_EQ(d.x(x + 2, 3), 5.0f);
        EXPECT_EQ(d.x(x + 2, 5), 1000.0f);
        EXPECT_EQ(d.x(x + 2, 9), 500.0f);
        EXPECT_EQ(d.x(x + 2, 13), 110.0f);
        // Block record 4: critical water surface; block record 9: section ends.
        EXPECT_REL(d.x(x + 4, 1), 100.0f + std::cbrt(100.0f / 32.174f), 1e-6);
        EXPECT_EQ(d.x(x + 9, 5), 0.0f);
        EXPECT_EQ(d.x(x + 9, 6), 100.0f);
        // Misc 76, the mean of two undefined encroachment values, stays undefined.
        EXPECT_EQ(d.x(x + 9, 13), 3.4e38f);
        // Block record 11: hydraulic radius A/P and the lowest point between the banks
        // (the later of two equal points).
        EXPECT_REL(d.x(x + 11, 11), 500.0f / 110.0f, 1e-6);
        EXPECT_EQ(d.x(x + 11, 16), 100.0f);
        // Block record 6: channel minimum elevation at position 52.
        EXPECT_EQ(d.x(x + 6, 14), 100.0f);
    }
    // Comparison with the node written before (subcritical pass, identical sections).
    EXPECT_REL(d.x(h + 12 + 7, 7), 1.0f, 1e-6);  // conveyance ratio
    EXPECT_EQ(d.x(h + 12 + 8, 13), 0.0f);         // water-surface difference
    // The file's own reader gives the same words as the decoder.
    for (int r = h; r < h + 36; ++r) {
        const srf_rec rec = srf_read(r);
        for (int w = 1; w <= 16; ++w) ASSERT_EQ(static_cast<uint32_t>(srf_i4(rec, w)), d.u(r, w)) << r << " " << w;
    }
}

// Block record 3 carries the step's iteration number and result code (as reals), the
// friction-slope method (misc 5, undefined when 0) and, when the section result's word-79
// switch is on, its left water edge (misc 67).
TEST(SteadyResultsFile, StepValuesOfBlockRecordThree) {
    Fixture f;
    f.write_node(1, 5.0f, 1000.0f);
    f.write_node(2, 5.0f, 1000.0f, [](step_recs& s) {
        s.iter = 7;
        s.code = 3;
        s.so.sf_used = 2;
        s.o->is_sw79 = true;
        s.o->sta_edge_l = 4.5f;
    });
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x1 = f.lay.header, x2 = f.lay.header + 12;
    EXPECT_EQ(d.x(x2 + 3, 9), 7.0f);
    EXPECT_EQ(d.x(x2 + 3, 10), 3.0f);
    EXPECT_EQ(d.x(x2 + 3, 11), 2.0f);
    EXPECT_EQ(d.x(x2 + 3, 16), 4.5f);
    EXPECT_EQ(d.x(x1 + 3, 9), 0.0f);
    EXPECT_EQ(d.u(x1 + 3, 11), undefined_bits);
    EXPECT_EQ(d.u(x1 + 3, 16), undefined_bits);
}

// The water's reach across a section with several wet stretches (block record 6,
// fields 1-4): the outer edges of all water and the outer edges of the effective water.
// Truth by hand: ground 0/110, 10/100, 30/100, 40/106 (an island), 50/100, 90/100,
// 100/110 at a water surface of 105 is wet from 5 to 38.33 and from 41.67 to 95; the
// ineffective areas 0-20 and 85-100 (held to 108) leave effective water from 20 to 85;
// a left levee at 20 (crest 108) keeps the water out of 0-20, all of it then lies in 20-95.
TEST(SteadyResultsFile, WaterEdgesOfSeveralWetStretches) {
    struct Case {
        bool ineff, levee;
        float e1, e2, e3, e4;  // misc 1-4
    };
    for (const Case& k : {Case{false, false, 5.0f, 5.0f, 95.0f, 95.0f}, Case{true, false, 5.0f, 20.0f, 95.0f, 85.0f},
                          Case{false, true, 20.0f, 20.0f, 95.0f, 95.0f}}) {
        Fixture f;
        f.write_node(2, 5.0f, 1000.0f, [&](step_recs& s) {
            auto xs = test::make_section({{0, 110}, {10, 100}, {30, 100}, {40, 106}, {50, 100}, {90, 100}, {100, 110}},
                                         {{0, 0.03f}}, 10, 90);
            if (k.ineff) {
                xs->ineff.is_on = true;
                xs->ineff.num = 2;
                xs->ineff.sta_beg(1) = 0;
                xs->ineff.sta_end(1) = 20;
                xs->ineff.sta_beg(2) = 85;
                xs->ineff.sta_end(2) = 100;
                xs->ineff.el(1) = xs->ineff.el(2) = 108;
            }
            if (k.levee) {
                xs->levee.is_l = true;
                xs->levee.sta_l = 20;
                xs->levee.el_l = 108;
                se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
            }
            *s.xs = *xs;
            xs_ctl xc;
            hydpar(105.0f, 1000.0f, *s.xs, xc, *s.o);
            ASSERT_TRUE(s.o->is_multi_wet);
            s.w.wsel = s.w.wsel_acc = 105.0f;
        });
        units::get(srf_unit).flush();
        const Decoded d(f.path);
        const int x = f.lay.header + 12;
        EXPECT_ABS(d.x(x + 6, 1), k.e1, 1e-4) << "ineffective areas " << k.ineff << ", levee " << k.levee;
        EXPECT_ABS(d.x(x + 6, 2), k.e2, 1e-4) << "ineffective areas " << k.ineff << ", levee " << k.levee;
        EXPECT_ABS(d.x(x + 6, 3), k.e3, 1e-4) << "ineffective areas " << k.ineff << ", levee " << k.levee;
        EXPECT_ABS(d.x(x + 6, 4), k.e4, 1e-4) << "ineffective areas " << k.ineff << ", levee " << k.levee;
    }
}

// A supercritical pass of a run that is not mixed-regime, nodes written upstream to
// downstream (3, 2, 1): each node's standard-step values (block record 3, fields 4-6 and
// 8-11) and reach lengths (block record 1, fields 9-12) go to the node written before it,
// the conveyance ratio and differences to that node's records 7 and 8; the node's own
// record 7 holds only the comparison values and record 8 no differences.
TEST(SteadyResultsFile, SupercriticalPassWritesStepValuesToThePreviousNode) {
    Fixture f;
    f.jc.is_subcritical = false;
    f.jc.is_mixflow = false;
    f.no_len_node = 3;
    for (int n = 3; n >= 1; --n)
        f.write_node(n, 5.0f, 1000.0f, [n](step_recs& s) {
            s.so.sf = 0.001f * static_cast<float>(n);
            s.so.hf = 0.1f * static_cast<float>(n);
            s.so.ce_loss = 0.01f * static_cast<float>(n);
            s.so.hl = 0.2f * static_cast<float>(n);
            s.iter = n;
            s.code = 1;
            s.so.sf_used = n;
        });
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const auto x = [&](int n) { return f.lay.header + 12 * (n - 1); };
    for (int n : {3, 2}) {
        const float m = static_cast<float>(n - 1);  // the node written after n
        EXPECT_EQ(d.x(x(n) + 3, 4), 0.001f * m) << n;
        EXPECT_EQ(d.x(x(n) + 3, 5), 0.1f * m) << n;
        EXPECT_EQ(d.x(x(n) + 3, 6), 0.01f * m) << n;
        EXPECT_EQ(d.x(x(n) + 3, 8), 0.2f * m) << n;
        EXPECT_EQ(d.x(x(n) + 3, 9), m) << n;
        EXPECT_EQ(d.x(x(n) + 3, 10), 1.0f) << n;
        EXPECT_EQ(d.x(x(n) + 3, 11), m) << n;
        EXPECT_EQ(d.x(x(n) + 1, 11), 3600.0f) << n;  // channel length to the node below
        EXPECT_REL(d.x(x(n) + 7, 7), 1.0f, 1e-6);    // conveyance ratio of identical sections
        EXPECT_EQ(d.x(x(n) + 8, 13), 0.0f) << n;     // water-surface difference
    }
    // The last node: its own fields 1-3 of record 3, nothing below it.
    EXPECT_EQ(d.x(x(1) + 3, 1), 1.0f);  // alpha
    for (int fld : {4, 5, 6, 8, 9, 10, 11}) EXPECT_EQ(d.u(x(1) + 3, fld), undefined_bits) << fld;
    for (int fld = 9; fld <= 12; ++fld) EXPECT_EQ(d.u(x(1) + 1, fld), undefined_bits) << fld;
    for (int fld = 1; fld <= 7; ++fld) EXPECT_EQ(d.u(x(1) + 7, fld), undefined_bits) << fld;
    EXPECT_EQ(d.u(x(1) + 8, 13), undefined_bits);
    EXPECT_EQ(d.u(x(1) + 8, 14), undefined_bits);
}

// In the supercritical pass of a mixed-regime run a section whose subcritical solution
// stands is rewritten: its stored flag words stay (note 3 raised again keeps bit 3 of N1),
// the comparison values of record 7 are refreshed, everything else keeps the subcritical
// write.
TEST(SteadyResultsFile, MixedRegimeRewriteKeepsTheSubcriticalWrite) {
    Fixture f;
    f.write_node(2, 5.0f, 1000.0f, [](step_recs& s) {
        s.flags.set_warn(5);
        s.flags.set_note(3);
        s.so.sf = 0.0004f;
    });
    units::get(srf_unit).flush();
    const std::vector<unsigned char> before = Decoded(f.path).b;
    wsprof& w = mod_data::wsprof(2);
    w.is_sub_result = true;
    w.sf_sub = 2000.0f;
    w.sf_sup = 1500.0f;
    w.wsel_sup = 103.5f;
    f.jc.is_subcritical = false;
    f.jc.is_mixflow = true;
    f.write_node(2, 4.0f, 1000.0f, [](step_recs& s) {
        s.flags.set_warn(9);
        s.flags.set_note(3);
        s.so.sf = 0.009f;
    });
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x = f.lay.header + 12;
    EXPECT_EQ(d.i(x, 10), 1 << 5);  // W1: warning 5 only
    EXPECT_EQ(d.i(x, 12), 1 << 3);  // N1: note 3 (value 8)
    EXPECT_EQ(d.x(x + 7, 8), 2000.0f);
    EXPECT_EQ(d.x(x + 7, 9), 1500.0f);
    EXPECT_EQ(d.x(x + 7, 10), 103.5f);
    for (int r : {1, 3, 4, 5, 6, 8, 9, 10, 11})
        for (int wd = 1; wd <= 16; ++wd) {
            const std::size_t at = (static_cast<std::size_t>(x + r) - 1) * 64 + 4 * (wd - 1);
            EXPECT_EQ(std::memcmp(&before[at], &d.b[at], 4), 0) << "record " << r << " word " << wd;
        }
}

TEST(SteadyResultsFile, PrismaticReachVolumeAndTravelTime) {
    // 100 ft x 5 ft at 1000 cfs: V = 2 ft/s, 7200 ft take 1.000 h; 500 ft2 x 7200 ft / 43560
    // = 82.645 acre-ft in the main channel.
    Fixture f;
    for (int n = 1; n <= 3; ++n) f.write_node(n, 5.0f, 1000.0f);
    Array1<srf_vol_reach> reaches(1);
    reaches(1).node_us = 3;
    reaches(1).node_ds = 1;
    reaches(1).is_us_boundary = true;
    Array1<srf_vol_junction> junctions;
    Array1<srf_vol_ice> ice(3);
    op_w_vol(f.jc, f.lay, 1, reaches, junctions, ice);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int h = f.lay.header;
    const int x1 = h, x2 = h + 12, x3 = h + 24;
    // First node at a boundary: no volume yet, no length, no slope.
    EXPECT_EQ(d.x(x3 + 7, 1), 0.0f);
    EXPECT_EQ(d.u(x3 + 7, 3), undefined_bits);
    EXPECT_EQ(d.u(x3 + 7, 15), undefined_bits);
    EXPECT_EQ(d.u(x3 + 7, 16), undefined_bits);
    // Middle node: half of everything.
    EXPECT_REL(d.x(x2 + 7, 1), 0.5f, 1e-6);
    EXPECT_EQ(d.x(x2 + 7, 15), 3600.0f);
    // Downstream end.
    EXPECT_ABS(d.x(x1 + 7, 1), 1.000, 5e-4);             // travel time total (h)
    EXPECT_ABS(d.x(x1 + 7, 2), 1.000, 5e-4);             // travel time main channel (h)
    EXPECT_ABS(d.x(x1 + 7, 5), 82.645, 5e-4);            // main-channel volume (acre-ft)
    EXPECT_ABS(d.x(x1 + 7, 3), 82.645, 5e-4);            // total volume
    EXPECT_EQ(d.u(x1 + 7, 4), undefined_bits);           // no left overbank volume
    EXPECT_ABS(d.x(x1 + 7, 13), 100.0 * 7200.0 / 43560.0, 1e-4);  // surface area (acres)
    EXPECT_EQ(d.x(x1 + 7, 15), 7200.0f);                 // channel length
    EXPECT_EQ(d.x(x1 + 7, 16), 0.0f);                    // flat channel
    // The comparison values of block record 7 stay as written.
    EXPECT_REL(d.x(x1 + 7, 8), 1234.0f, 1e-6);
    // Ice volumes: none, undefined.
    EXPECT_EQ(d.u(x1 + 10, 11), undefined_bits);
}

// The same reach numbered upstream to downstream (node 1 upstream): the pass walks the
// nodes in the order of their numbers and reaches the same totals.
TEST(SteadyResultsFile, VolumePassFollowsIncreasingNodeNumbers) {
    Fixture f;
    f.no_len_node = 3;
    for (int n = 1; n <= 3; ++n) f.write_node(n, 5.0f, 1000.0f);
    Array1<srf_vol_reach> reaches(1);
    reaches(1).node_us = 1;
    reaches(1).node_ds = 3;
    reaches(1).is_us_boundary = true;
    Array1<srf_vol_junction> junctions;
    Array1<srf_vol_ice> ice(3);
    op_w_vol(f.jc, f.lay, 1, reaches, junctions, ice);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x3 = f.lay.header + 24;
    EXPECT_ABS(d.x(x3 + 7, 1), 1.000, 5e-4);
    EXPECT_ABS(d.x(x3 + 7, 5), 82.645, 5e-4);
    EXPECT_EQ(d.x(x3 + 7, 15), 7200.0f);
}

// Flow-distribution records of a cross section: 46 stations over three records, then six
// quantities of 45 slices over three records each, short records zero-filled.
TEST(SteadyResultsFile, FlowDistributionRecords) {
    Fixture f;
    step_recs s;
    s.nd = mod_data::node_a(1);
    u_xs_o(*s.o);
    for (int k = 1; k <= 46; ++k) s.o->q_dist.sta(k) = 10.0f * static_cast<float>(k);
    for (int k = 1; k <= 45; ++k)
        for (int col = 1; col <= 9; ++col) s.o->q_dist.val(k, col) = 100.0f * static_cast<float>(col) + static_cast<float>(k);
    op_hdr op;
    op.irec_xs = f.lay.header + 12;  // the caller passes the block start plus 12
    op_kind kind;
    op_ctl c;
    c.is_q_distr = true;
    op_write(f.jc, op, kind, c, s, srf_misc());
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x = op.irec_xs;
    EXPECT_EQ(d.x(x, 1), 10.0f);
    EXPECT_EQ(d.x(x + 1, 16), 320.0f);
    EXPECT_EQ(d.x(x + 2, 14), 460.0f);
    EXPECT_EQ(d.u(x + 2, 15), 0u);
    const int col_of_set[6] = {1, 3, 4, 2, 8, 9};
    for (int q = 0; q < 6; ++q) {
        const int r0 = x + 3 + 3 * q;
        const float base = 100.0f * static_cast<float>(col_of_set[q]);
        EXPECT_EQ(d.x(r0, 1), base + 1.0f) << "set " << q;
        EXPECT_EQ(d.x(r0 + 1, 1), base + 17.0f) << "set " << q;
        EXPECT_EQ(d.x(r0 + 2, 13), base + 45.0f) << "set " << q;
        EXPECT_EQ(d.u(r0 + 2, 14), 0u) << "set " << q;
    }
}

// Values read back within the profile: encroachment stations and friction slope as
// stored; a split-flow warning added to the stored header once, the last word kept.
TEST(SteadyResultsFile, ReadBackWithinTheProfile) {
    Fixture f;
    f.write_node(1, 5.0f, 1000.0f);
    float l = 0, r = 0, sf = 0;
    o_encr(f.jc, mod_data::node_a(1), l, r);
    EXPECT_EQ(l, 10.0f);
    EXPECT_EQ(r, 90.0f);
    o_ice(f.jc, mod_data::node_a(1), sf);
    EXPECT_EQ(sf, 0.0004f);
    // A node not written yet: the prefill, no stored stations.
    o_encr(f.jc, mod_data::node_a(2), l, r);
    EXPECT_EQ(l, 3.4e38f);
    EXPECT_EQ(r, 3.4e38f);
    units::get(srf_unit).flush();
    const uint32_t last = Decoded(f.path).u(f.lay.header, 16);
    o_split_xs(f.jc, mod_data::node_a(1), 100);
    o_split_xs(f.jc, mod_data::node_a(1), 100);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    // Warning 100: word W4 (record word 15), bit 10.
    EXPECT_EQ(d.i(f.lay.header, 15), 1 << 10);
    EXPECT_EQ(d.i(f.lay.header, 14), 0);
    EXPECT_EQ(d.i(f.lay.header, 1), 1);
    EXPECT_EQ(d.u(f.lay.header, 16), last);
}

// A reach starting at a junction: the crossing from the joining reach's end node adds
// its volume, surface area, length and a flow-weighted travel time (hand-worked: a
// 3600 ft crossing at 2 ft/s is 0.5 h, 500 ft2 x 3600 ft / 43560 = 41.322 acre-ft); a
// junction without joining reaches adds nothing and divides by nothing.
// Block record 7 of the first node of a reach after a 3600 ft junction crossing from an
// end section of the same hydraulics (2 ft/s, 500 ft2): 0.5 h, 3600 ft, the crossing's
// volume, a flat channel.
void expect_crossing(const Decoded& d, int x1) {
    EXPECT_ABS(d.x(x1 + 7, 1), 0.5, 1e-5);
    EXPECT_ABS(d.x(x1 + 7, 2), 0.5, 1e-5);
    EXPECT_ABS(d.x(x1 + 7, 5), 500.0 * 3600.0 / 43560.0, 1e-3);
    EXPECT_EQ(d.x(x1 + 7, 15), 3600.0f);
    EXPECT_EQ(d.x(x1 + 7, 16), 0.0f);
}

TEST(SteadyResultsFile, JunctionCrossingOfTheFirstNode) {
    Fixture f;
    for (int n = 1; n <= 3; ++n) f.write_node(n, 5.0f, 1000.0f);
    Array1<srf_vol_reach> reaches(2);
    reaches(1).node_us = 3;
    reaches(1).node_ds = 2;
    reaches(1).is_us_boundary = true;
    reaches(2).node_us = 1;
    reaches(2).node_ds = 1;
    reaches(2).junction = 1;
    reaches(2).pos = 1;
    Array1<srf_vol_junction> junctions(1);
    junctions(1).n = 1;
    junctions(1).end_node[1] = 2;
    junctions(1).len[1] = 1800.0f;
    Array1<srf_vol_ice> ice(3);
    job_c jc = f.jc;
    jc.num_reach = 2;
    op_w_vol(jc, f.lay, 1, reaches, junctions, ice);
    units::get(srf_unit).flush();
    expect_crossing(Decoded(f.path), f.lay.header);
    junctions(1).n = 0;
    op_w_vol(jc, f.lay, 1, reaches, junctions, ice);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x1 = f.lay.header;
    EXPECT_EQ(d.x(x1 + 7, 1), 0.0f);
    EXPECT_EQ(d.u(x1 + 7, 5), undefined_bits);
    EXPECT_EQ(d.u(x1 + 7, 15), undefined_bits);
}

// The run's volume pass takes the junction crossing from the model's reach and junction
// records: reach 2 starts at a junction joined by reach 1 over 3600 ft, so its first node
// gets the crossing's volume, length and travel time (as above with explicit records).
TEST(SteadyResultsFile, RunVolumePassCrossesTheModelJunction) {
    Fixture f;
    for (int n = 1; n <= 3; ++n) f.write_node(n, 5.0f, 1000.0f);
    mod_data::reach.allocate(1, 2);
    mod_data::reach(1).node_first = 3;
    mod_data::reach(1).node_last = 2;
    mod_data::reach(1).is_ext_us = true;
    mod_data::reach(2).node_first = 1;
    mod_data::reach(2).node_last = 1;
    mod_data::reach(2).is_jct_us = true;
    mod_data::reach(2).jct_us = 1;
    mod_data::reach(2).jct_us_pos = 1;
    mod_data::junction.allocate(1, 1);
    mod_data::junction(1).num_us = 1;
    mod_data::junction(1).num_ds = 1;
    mod_data::junction(1).node_us(1) = 2;
    mod_data::junction(1).len_a(1) = 3600.0f;
    job_c jc = f.jc;
    jc.num_reach = 2;
    op_w_vol_of_run(jc);
    units::get(srf_unit).flush();
    const Decoded d(f.path);
    const int x1 = f.lay.header;
    expect_crossing(d, x1);
    // Reach 1 starts at a boundary: its first node has no volume.
    EXPECT_EQ(d.u(x1 + 24 + 7, 5), undefined_bits);
    mod_data::junction.deallocate();
}

}  // namespace
}  // namespace wep
