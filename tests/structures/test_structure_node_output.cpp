// Structure nodes' records in the steady results file, read back from the file's bytes: a
// bridge and a node of two conveyance openings in a steady profile built by the plan builder,
// and a node of two conveyance openings written from in-memory results (the upstream energy
// within 0.02 ft of the node's energy written as the node's, the downstream section at
// critical depth when the openings were not computed, four header blocks for an opening
// without flow). Truth: the profile's final answer, the record layout, and the critical depth
// of a rectangle, y_c = (q^2 / (g b^2))^(1/3).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "bridge_fixture.h"
#include "hydraulics/hydpar.h"
#include "steady/steady_test_plans.h"
#include "output/steady_results_decoder.h"
#include "output/steady_results_file.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_open.h"
#include "structures/structure_node_output.h"
#include "test_util.h"

namespace wep {
namespace {

using steady_test::json;
using test::Decoded;
using test::undefined_bits;

bool untouched(const Decoded& d, int32_t rec) { return d.u(rec, 1) == undefined_bits && d.u(rec, 2) == undefined_bits; }

// The results-file layout, restored at the end of a test.
struct layout_kept {
    steady_output_hooks::layout_t layout = steady_output_hooks::layout;
    ~layout_kept() { steady_output_hooks::layout = layout; }
};

// The results file's writers without the end-of-profiles HDF5 output.
const steady_writers& file_writers() {
    static const steady_writers w = [] {
        steady_writers t = steady_results_writers();
        t.hdf_profile_output = [](const job_c&) {};
        return t;
    }();
    return w;
}

// ---------------------------------------------------------------------------
// Whole steady profiles.

// Six rectangular sections 50 ft wide, 400 ft apart on a 0.001 slope, 300 cfs, with a
// structure at station 1800 between the sections at 2000 and 1600.
json structure_plan(const json& s) {
    const json xs = steady_test::rect_sections(6, 400, 0.001, 101, 50, 0.03, 2400);
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches",
         {steady_test::reach_json("Main", 300, steady_test::flow_end(300), steady_test::normal_end(0.001), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    json st = s;
    st["name"] = "Road";
    st["river"] = "Creek";
    st["reach"] = "Main";
    st["station"] = "1800";
    st["weir"] = {{"coefficient", 2.6}, {"crest", {{0, 110.0}, {50, 110.0}}}};
    plan["structures"] = {st};
    return plan;
}

// The steady profile of the plan with its results file; jc: the run-control record.
Decoded run_with_results(const json& plan, const test::TempDir& dir, job_c& jc) {
    const std::string path = dir.file("steady.O01");
    layout_kept kept;
    jc = steady_test::run_plan(plan, dir, [&](job_c& j) {
        j.is_unsteady = false;
        j.is_steady = true;
        c_job_setup();
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        op_head_of_run(j);
        j.writers = &file_writers();
        srf_reset_scratch();
    });
    return Decoded(path);
}

int32_t node_of_type(int type) {
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == type) return k;
    return 0;
}

TEST(StructureNodeOutput, BridgeSectionsHoldTheProfilesAnswer) {
    test::TempDir dir;
    job_c jc;
    const Decoded d = run_with_results(
        structure_plan({{"type", "bridge"}, {"low_chord", {{0, 108.0}, {50, 108.0}}}, {"bridge_width", 30},
                        {"low_flow_method", 5}}),
        dir, jc);
    const int32_t n = node_of_type(3);
    ASSERT_GT(n, 2);
    const int32_t base = jc.op_head_len;
    const int32_t N = base + mod_data::node_a(n).op_pos;
    const int32_t r1 = base + mod_data::node_a(n - 1).op_pos, r4 = base + mod_data::node_a(n + 1).op_pos;
    // The bridge record: type 3, the energy answer, the flow and section 1's water surface.
    EXPECT_EQ(d.i(N, 1), 3);
    EXPECT_EQ(d.x(N + 2, 1), 5.0f);
    EXPECT_EQ(d.x(N + 2, 10), 300.0f);
    // Section 1 is the profile's answer upstream of the bridge, as the bridge computed it.
    const wsprof& up = steady_test::mix_at(n - 1);
    EXPECT_EQ(d.i(r1, 1), 1);
    EXPECT_EQ(d.x(r1 + 2, 1), d.x(N + 2, 11));
    EXPECT_ABS(d.x(r1 + 2, 1), up.wsel, 0.02);  // the tolerance of the water surface for an energy
    EXPECT_ABS(d.x(r1 + 2, 2), up.egl, 0.02);
    EXPECT_EQ(d.x(r1 + 2, 5), 300.0f);
    // Section 4 is the walk's own record.
    const wsprof& dn = steady_test::mix_at(n + 1);
    EXPECT_EQ(d.x(r4 + 2, 1), dn.wsel);
    // Sections 2 and 3 inside the bridge, written with the bridge's type and station, and the
    // energy falling from section 1 to section 4.
    std::array<float, 4> eg{d.x(r1 + 2, 2), d.x(N + 4 + 2, 2), d.x(N + 16 + 2, 2), d.x(r4 + 2, 2)};
    std::array<float, 4> ws{d.x(r1 + 2, 1), d.x(N + 4 + 2, 1), d.x(N + 16 + 2, 1), d.x(r4 + 2, 1)};
    for (int32_t x : {N + 4, N + 16}) {
        EXPECT_EQ(d.i(x, 1), 3) << x;
        EXPECT_EQ(d.t(x, 2, 8), "1800    ");
        EXPECT_EQ(d.x(x + 2, 5), 300.0f);
    }
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_LE(eg[i], eg[i - 1] + 1e-4f) << "section " << i + 1;
        EXPECT_GT(ws[i], 101.0f - 0.001f * 2000.0f) << "section " << i + 1;  // above the bed
    }
    // Without flow-distribution output the node holds the bridge record and two sections.
    EXPECT_EQ(r4, N + 28);
}

// The plan with a crossing of one 10 x 5 ft box culvert, run with its results file.
Decoded run_box_culvert(const test::TempDir& dir, job_c& jc) {
    const json box{{"name", "Box"},      {"shape", "box"}, {"barrels", 1}, {"rise", 5}, {"span", 10},
                   {"length", 50},       {"inverts", {98.8, 98.7}}, {"stations", {{25, 25}}}};
    return run_with_results(structure_plan({{"type", "culvert"}, {"culverts", {box}}}), dir, jc);
}

TEST(StructureNodeOutput, SectionBeforeACulvertCrossing) {
    test::TempDir dir;
    job_c jc;
    const Decoded d = run_box_culvert(dir, jc);
    const int32_t n = node_of_type(2);
    ASSERT_GT(n, 2);
    const int32_t r1 = jc.op_head_len + mod_data::node_a(n - 1).op_pos;
    const wsprof& up = steady_test::mix_at(n - 1);
    EXPECT_EQ(d.i(r1, 1), 1);
    EXPECT_EQ(d.t(r1, 2, 8), "2000    ");
    EXPECT_EQ(d.x(r1 + 2, 1), up.wsel);
    EXPECT_EQ(d.x(r1 + 2, 2), up.egl);
    EXPECT_EQ(d.x(r1 + 2, 5), 300.0f);
    for (int w = 9; w <= 12; ++w) EXPECT_EQ(d.x(r1 + 1, w), 400.0f) << "the section's own reach lengths";
}

// The culvert crossing's own record at the node's first record N, then its bounding sections
// past the group records (downstream at N + 4 + 5 x groups, upstream 12 records later), read
// back against the profile's answer on either side: the crossing's flow, its upstream
// energy as the energy of the section before it, the downstream values as the section after
// it, the culvert-end values by the governing control, and the crossing volume by hand from
// the written areas (road weir dry, so only the deck-length terms remain).
TEST(StructureNodeOutput, CulvertCrossingRecordAndBoundingSections) {
    test::TempDir dir;
    job_c jc;
    const Decoded d = run_box_culvert(dir, jc);
    const int32_t n = node_of_type(2);
    ASSERT_GT(n, 2);
    const int32_t N = jc.op_head_len + mod_data::node_a(n).op_pos;
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    // Header: the crossing's type and station, one group.
    EXPECT_EQ(d.i(N, 1), 2);
    EXPECT_EQ(d.t(N, 2, 8), "1800    ");
    EXPECT_EQ(d.x(N + 2, 1), 1.0f);
    EXPECT_EQ(d.x(N + 2, 2), 300.0f);
    // The upstream energy the crossing computed is the section before it; the downstream
    // values are the section after it; their differences follow. (The crossing keeps its own
    // energy when the section's lies within 0.001 ft of it.)
    EXPECT_ABS(d.x(N + 2, 3), up.egl, 1e-3);
    const float eg_us = d.x(N + 3, 1), eg_ds = d.x(N + 3, 2), ws_us = d.x(N + 3, 3), ws_ds = d.x(N + 3, 4);
    EXPECT_ABS(eg_us, up.egl, 1e-3);
    EXPECT_ABS(ws_us, up.wsel, 1e-4);
    EXPECT_ABS(eg_ds, dn.egl, 1e-4);
    EXPECT_ABS(ws_ds, dn.wsel, 1e-4);
    EXPECT_ABS(d.x(N + 2, 6), ws_us - ws_ds, 1e-4);
    EXPECT_ABS(d.x(N + 2, 7), eg_us - eg_ds, 1e-4);
    // Culvert-end values (value 11 inlet WS, 12 outlet WS, 13 inlet energy, 14 outlet energy):
    // an outlet-controlled group gives its own end values, an inlet-controlled one the sections'.
    const int32_t G = N + 4;  // the group's record
    const clvrt_o_rec& grp = mod_op::op_clvrt_o_a[0];
    const bool is_inlet = grp.r4(9) < grp.r4(8);
    EXPECT_EQ(d.x(N + 2, 11), is_inlet ? ws_us : grp.r4(13));
    EXPECT_EQ(d.x(N + 2, 12), is_inlet ? ws_ds : grp.r4(12));
    EXPECT_EQ(d.x(N + 2, 13), is_inlet ? eg_us : grp.r4(10));
    EXPECT_EQ(d.x(N + 2, 14), is_inlet ? eg_ds : grp.r4(11));
    EXPECT_NE(d.u(G, 1), undefined_bits);
    // Volume: the barrels' water, plus on each side the mean of the section's flow area and the
    // barrel end area over that side's deck length (50 ft each, 400 ft reach, dry road). The
    // barrels' part per foot of barrel lies between the two end areas.
    const double a_us = 50.0 * (ws_us - 100.6), a_ds = 50.0 * (ws_ds - 100.2);
    const double a_in = grp.r4(18), a_out = grp.r4(17);
    const double barrels = d.x(N + 2, 5) - (a_us + a_in) / 2 * 50 - (a_ds + a_out) / 2 * 50;
    EXPECT_GE(barrels / 50.0, std::min(a_in, a_out) - 0.5);
    EXPECT_LE(barrels / 50.0, std::max(a_in, a_out) + 0.5);
    // The bounding sections past the group record: downstream at the profile's water surface,
    // upstream at the crossing's upstream water surface, both with the crossing's flow.
    const struct {
        int32_t rec;
        const char* rs;
        float ws, eg;
    } sides[] = {{N + 4 + 5, "1600    ", dn.wsel, dn.egl}, {N + 4 + 5 + 12, "2000    ", ws_us, eg_us}};
    for (const auto& sd : sides) {
        SCOPED_TRACE(sd.rec - N);
        EXPECT_EQ(d.i(sd.rec, 1), 1);
        EXPECT_EQ(d.t(sd.rec, 2, 8), sd.rs);
        EXPECT_ABS(d.x(sd.rec + 2, 1), sd.ws, 1e-4);
        EXPECT_ABS(d.x(sd.rec + 2, 2), sd.eg, 2e-3);
        EXPECT_EQ(d.x(sd.rec + 2, 5), 300.0f);
    }
}

// The internal-boundary record of a multiple-opening node: type 4, the flow, the number of
// openings and their first records.
void expect_node_record(const Decoded& d, int32_t base, const node& nd, float q) {
    const ib_i& ib = mod_data::ib_i_a(nd.ib_pt);
    const int32_t x = base + nd.op_pos;
    EXPECT_EQ(d.i(x, 1), 4);
    EXPECT_EQ(d.x(x + 1, 2), q);
    EXPECT_EQ(d.x(x + 1, 3), static_cast<float>(ib.num_open));
    for (int k = 1; k <= ib.num_open; ++k) EXPECT_EQ(d.i(x + 3, k), base + ib.op_start(k));
}

TEST(StructureNodeOutput, ConveyanceOpeningsOfAProfile) {
    test::TempDir dir;
    job_c jc;
    json s{{"type", "multiple_opening"}};
    s["openings"] = {{{"type", "conveyance"}, {"stagnation", {0, 25, 0, 25}}, {"lengths", {20, 30, 20}}},
                     {{"type", "conveyance"}, {"stagnation", {25, 50, 25, 50}}, {"lengths", {20, 30, 20}}}};
    const Decoded d = run_with_results(structure_plan(s), dir, jc);
    const int32_t n = node_of_type(4);
    ASSERT_GT(n, 2);
    const int32_t base = jc.op_head_len;
    const node& nd = mod_data::node_a(n);
    const ib_i& ib = mod_data::ib_i_a(nd.ib_pt);
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    expect_node_record(d, base, nd, 300.0f);
    // Each opening: sections 4, 3, 2, 1 twelve records apart, its half of the flow, the
    // energy rising upstream from the profile's downstream one, the water surface ending at
    // about the profile's upstream one.
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const int32_t p = base + ib.op_start(k);
        EXPECT_EQ(d.x(p + 2, 1), dn.wsel);
        float prev = d.x(p + 2, 2);
        for (int j = 0; j < 4; ++j) {
            const int32_t r = p + 12 * j;
            EXPECT_EQ(d.i(r, 1), 1) << r;
            EXPECT_ABS(d.x(r + 2, 5), 150.0, 1.5) << r;
            EXPECT_GE(d.x(r + 2, 2), prev - 1e-4f) << r;
            prev = d.x(r + 2, 2);
        }
        EXPECT_ABS(d.x(p + 36 + 2, 1), up.wsel, 0.05);
    }
    // The section before the node, over its whole width with the node's flow.
    const int32_t r1 = base + mod_data::node_a(n - 1).op_pos;
    EXPECT_EQ(d.i(r1, 1), 1);
    EXPECT_ABS(d.x(r1 + 2, 1), up.wsel, 1e-4);
    EXPECT_ABS(d.x(r1 + 2, 2), up.egl, 0.02);
    EXPECT_EQ(d.x(r1 + 2, 5), 300.0f);
}

// A bridge (0-20 ft), a culvert opening (20-32 ft, one 6 x 4 ft box) and a conveyance opening
// (32-50 ft) side by side, 400 cfs: each opening's records at its own first record P, read
// back. Truth: the openings carry the node's flow together (mass balance, 0.5 %), each
// ends at the profile's upstream energy within the common-energy tolerance (0.05 ft), and
// the culvert's downstream values are those of the profile's section after the node.
TEST(StructureNodeOutput, BridgeCulvertAndConveyanceOpeningsOfAProfile) {
    test::TempDir dir;
    job_c jc;
    const json box{{"name", "Box"},    {"shape", "box"}, {"rise", 4},           {"span", 6},
                   {"length", 50},     {"n", 0.013},     {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                   {"inverts", {100.4, 100.3}},         {"stations", {{26, 26}}}};
    json s{{"type", "multiple_opening"}};
    s["openings"] = {{{"type", "bridge"}, {"stagnation", {0, 20, 0, 20}}, {"low_chord", {{0, 108.0}, {20, 108.0}}},
                      {"bridge_width", 30}, {"low_flow_method", 5}},
                     {{"type", "culvert"}, {"stagnation", {20, 32, 20, 32}}, {"culverts", {box}}},
                     {{"type", "conveyance"}, {"stagnation", {32, 50, 32, 50}}, {"lengths", {20, 30, 20}}}};
    json plan = structure_plan(s);
    plan["rivers"][0]["reaches"][0]["initial_flow"] = 400;
    plan["rivers"][0]["reaches"][0]["upstream"] = steady_test::flow_end(400);
    const Decoded d = run_with_results(plan, dir, jc);
    const int32_t n = node_of_type(4);
    ASSERT_GT(n, 2);
    const int32_t base = jc.op_head_len;
    const node& nd = mod_data::node_a(n);
    const ib_i& ib = mod_data::ib_i_a(nd.ib_pt);
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    expect_node_record(d, base, nd, 400.0f);
    // The bridge: its record (type, energy method, its flow) and its four sections at P + 4,
    // 16, 28, 40 with its flow, the energy falling from section 1 to section 4.
    const int32_t pb = base + ib.op_start(1);
    EXPECT_EQ(d.i(pb, 1), 3);
    EXPECT_EQ(d.x(pb + 2, 1), 5.0f);
    const float q_br = d.x(pb + 2, 10);
    float prev = 3.0e38f;
    for (int j = 1; j <= 4; ++j) {
        const int32_t r = pb + 4 + 12 * (j - 1);
        SCOPED_TRACE(r - pb);
        EXPECT_EQ(d.i(r, 1), 1);
        EXPECT_ABS(d.x(r + 2, 5), q_br, 0.01);
        EXPECT_LE(d.x(r + 2, 2), prev + 1e-4f);
        prev = d.x(r + 2, 2);
    }
    EXPECT_ABS(d.x(pb + 4 + 2, 2), up.egl, 0.05);
    // The culvert opening: its record (one group, its flow, its upstream energy, the
    // downstream values of the profile) and its two bounding sections.
    const int32_t pc = base + ib.op_start(2);
    EXPECT_EQ(d.i(pc, 1), 2);
    EXPECT_EQ(d.x(pc + 2, 1), 1.0f);
    const float q_cv = d.x(pc + 2, 2);
    EXPECT_ABS(d.x(pc + 3, 1), up.egl, 0.05);
    EXPECT_ABS(d.x(pc + 3, 2), dn.egl, 0.05);
    EXPECT_ABS(d.x(pc + 3, 4), dn.wsel, 0.05);
    for (const int32_t r : {pc + 4 + 5, pc + 4 + 5 + 12}) {
        SCOPED_TRACE(r - pc);
        EXPECT_EQ(d.i(r, 1), 1);
        EXPECT_ABS(d.x(r + 2, 5), q_cv, 0.01);
    }
    // The conveyance opening: four sections with its flow, the last at about the upstream
    // water surface.
    const int32_t pk = base + ib.op_start(3);
    const float q_k = d.x(pk + 2, 5);
    for (int j = 0; j < 4; ++j) EXPECT_ABS(d.x(pk + 12 * j + 2, 5), q_k, 0.01) << j;
    EXPECT_ABS(d.x(pk + 36 + 2, 2), up.egl, 0.05);
    // Mass balance over the openings; every opening takes part.
    for (float q : {q_br, q_cv, q_k}) EXPECT_GT(q, 1.0f);
    EXPECT_ABS(q_br + q_cv + q_k, 400.0, 2.0);
}

// ---------------------------------------------------------------------------
// A node of two conveyance openings (0-25 ft and 25-50 ft of 50 ft rectangles with the bed at
// 100) written from in-memory results.

constexpr int32_t kH = 10, kUs = 30, kNode = 42, kP1 = 46, kP2 = 94, kDs = 142, kR = kDs + 12;
constexpr float kQ = 1000.0f;

struct node_file {
    test::CaptureOutput host;
    test::TempDir dir;
    std::string path = dir.file("node.O01");
    layout_kept kept;
    job_c jc;
    std::unique_ptr<xs_i> us = test::rect(50.0f, 100.0f), ds = test::rect(50.0f, 100.0f);
    std::unique_ptr<xs_i> in_us = test::rect(50.0f, 100.0f), in_ds = test::rect(50.0f, 100.0f);
    std::unique_ptr<xs_o> o_us = std::make_unique<xs_o>(), o_ds = std::make_unique<xs_o>();
    crit_o co_us{}, co_ds{};
    crit_ctl cc{};
    ib_i ib;
    ib_c c;
    ib_out o;
    std::array<k_rd_o, 2> kr{};
    i_out_multiple m;

    node_file() {
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        srf_rec und{};
        for (int k = 1; k <= 16; ++k) srf_set_r4(und, k, undefined);
        for (int32_t i = 1; i <= kH + kR + 20; ++i) srf_write(i, und);
        jc.writers = &steady_results_writers();
        steady_output_hooks::layout = {kH, kR};
        srf_reset_scratch();
        mod_data::wsprof.allocate(1, 4);
        for (int k = 1; k <= 4; ++k) wsprof_init(mod_data::wsprof(k));
        jc.npr = jc.num_prof = 1;
        jc.is_subcritical = jc.is_steady = true;
        us->nxs = 1;
        in_us->nxs = 2;
        in_ds->nxs = 3;
        ds->nxs = 4;
        ib.num_open = ib.num_k = 2;
        ib.open_type(1) = ib.open_type(2) = open_conveyance;
        ib.op_start(1) = kP1;
        ib.op_start(2) = kP2;
        c.n_open = 2;
        c.type = {open_conveyance, open_conveyance};
        c.lim[0] = {0.0f, 25.0f, 0.0f, 25.0f};
        c.lim[1] = {25.0f, 50.0f, 25.0f, 50.0f};
        c.q.fill(undefined);
        c.q[0] = c.q[1] = kQ / 2.0f;
        c.is_flow[0] = c.is_flow[1] = true;
        for (k_rd_o& k : kr) {
            k.ws = {106.1f, 106.0f, 105.9f, 105.8f};
            for (crit_o& x : k.co) u_crit_o(x);
            for (ss_o& s : k.so) u_ss_o(s);
        }
        xs_ctl xc;
        u_xs_c(xc);
        hydpar(106.2f, kQ, *us, xc, *o_us);
        u_xs_o(*o_ds);
        u_crit_o(co_us);
        u_crit_o(co_ds);
        o.q_total = kQ;
        o.eg_us = o_us->hp.eg;
        m.nd.node_type = 4;
        m.nd.nxs = 2;
        m.nd.op_pos = kNode;
        m.nd.op_pos_prev = kUs;
        m.nd.q = kQ;
        m.nd.rs_text = "1800";
        m.nd_us = m.nd;
        m.nd_us.node_type = 1;
        m.nd_us.nxs = 1;
        m.nd_us.op_pos = kUs;
        m.nd_us.op_pos_prev = 18;
        m.nd_us.rs_text = "2000";
        m.nd_ds = m.nd_us;
        m.nd_ds.nxs = 4;
        m.nd_ds.op_pos = kDs;
        m.nd_ds.op_pos_prev = kNode;
        m.nd_ds.rs_text = "1600";
        m.ib = &ib;
        m.c = &c;
        m.o = &o;
        m.kr = &kr;
        m.xs_us = us.get();
        m.xs_ds = ds.get();
        m.rd = {us.get(), in_us.get(), in_ds.get()};
        m.o_us = o_us.get();
        m.o_ds = o_ds.get();
        m.co_us = &co_us;
        m.co_ds = &co_ds;
        m.cc_ds = &cc;
        m.len_ch_us = 400.0f;
    }
    ~node_file() {
        if (units::is_open(srf_unit)) units::close(srf_unit);
    }
    Decoded write() {
        flag_set flags;
        i_output_multiple(jc, m, flags);
        units::close(srf_unit);
        return Decoded(path);
    }
};

TEST(StructureNodeOutput, UpstreamEnergyNearTheNodesIsTheNodes) {
    struct C {
        float d_eg;  // node's upstream energy above the section's own
        bool node_energy;
    };
    for (const C k : {C{0.015f, true}, C{-0.02f, true}, C{0.03f, false}}) {
        SCOPED_TRACE(k.d_eg);
        node_file f;
        const float own = f.o_us->hp.eg;
        f.o.eg_us = own + k.d_eg;
        const Decoded d = f.write();
        const float eg = d.x(kH + kUs + 2, 2);
        EXPECT_EQ(eg, k.node_energy ? f.o.eg_us : own);
        EXPECT_EQ(d.x(kH + kUs + 2, 1), 106.2f);
        EXPECT_EQ(d.x(kH + kUs + 2, 5), kQ);
        for (int w = 9; w <= 12; ++w) EXPECT_EQ(d.x(kH + kUs + 1, w), 400.0f);
        EXPECT_TRUE(untouched(d, kH + kDs)) << "the section after the node is the profile's own";
    }
}

TEST(StructureNodeOutput, OpeningsWithAndWithoutFlow) {
    node_file f;
    f.c.is_flow[1] = false;
    const Decoded d = f.write();
    // Opening 1 flows: four blocks, downstream first, at its own water surfaces and flow.
    const std::array<float, 4> ws{105.8f, 105.9f, 106.0f, 106.1f};
    for (int j = 0; j < 4; ++j) {
        const int32_t r = kH + kP1 + 12 * j;
        EXPECT_EQ(d.i(r, 1), 1) << r;
        EXPECT_EQ(d.x(r + 2, 1), ws[static_cast<std::size_t>(j)]) << r;
        EXPECT_EQ(d.x(r + 2, 5), kQ / 2.0f) << r;
    }
    // Opening 2 does not: four header blocks, no water surface.
    for (int j = 0; j < 4; ++j) {
        const int32_t r = kH + kP2 + 12 * j;
        EXPECT_EQ(d.i(r, 1), 1) << r;
        EXPECT_TRUE(untouched(d, r + 2)) << r;
    }
    EXPECT_TRUE(untouched(d, kH + kP2 + 48)) << "past the openings";
    // The node's record.
    EXPECT_EQ(d.i(kH + kNode, 1), 4);
    EXPECT_EQ(d.x(kH + kNode + 1, 2), kQ);
}

TEST(StructureNodeOutput, NoFlowNodeWritesTheDownstreamSectionAtCriticalDepth) {
    struct C {
        int setting;
        bool downstream;
    };
    const double yc = std::cbrt(double(kQ) * kQ / (test::g_ft * 50.0 * 50.0));
    for (const C k : {C{0, true}, C{1, false}}) {
        SCOPED_TRACE(k.setting);
        node_file f;
        f.o.is_no_flow = true;
        f.m.setting = k.setting;
        const Decoded d = f.write();
        for (int32_t p : {kP1, kP2})
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(untouched(d, kH + p + 12 * j + 2));
        if (k.downstream) {
            EXPECT_EQ(d.i(kH + kDs, 1), 1);
            EXPECT_ABS(d.x(kH + kDs + 2, 1), 100.0 + yc, 0.01);
            EXPECT_TRUE(untouched(d, kH + kUs));
        } else {
            EXPECT_EQ(d.x(kH + kUs + 2, 1), 106.2f);
            EXPECT_TRUE(untouched(d, kH + kDs));
        }
    }
}


// A node with one culvert crossing written from in-memory results: the section before it
// goes out in a subcritical pass only, the section after it only when the crossing asks for
// it (its answer controls there), with the step lengths of that pass: the section's own
// (channel, left, channel, right) subcritical, the structure node's supercritical (on the
// record of the section the step starts from). The
// crossing's record sits at the node's first record either way.
TEST(StructureNodeOutput, CulvertNodeSectionsByPassAndRequest) {
    struct C {
        bool sub, ds_asked;
    };
    for (const C k : {C{true, false}, C{true, true}, C{false, true}, C{false, false}}) {
        SCOPED_TRACE(std::string(k.sub ? "subcritical" : "supercritical") + (k.ds_asked ? ", asked" : ""));
        node_file f;
        f.jc.is_subcritical = k.sub;
        xs_ctl xc;
        u_xs_c(xc);
        hydpar(105.8f, kQ, *f.ds, xc, *f.o_ds);
        auto out = std::make_unique<c_out_words>();
        out->cuv.fill_undefined();
        for (auto& grp : out->clvrt) grp.fill_undefined();
        out->weir.fill_undefined();
        out->cuv.set_r4(1, kQ);
        out->cuv.set_r4(3, f.o_us->hp.eg);
        out->cuv.set_r4(8, 106.2f);
        out->cuv.set_r4(9, 105.8f);
        out->cuv.set_i4(23, 0);
        out->cuv.set_i4(24, 1);
        out->cuv.set_i4(25, 0);
        out->cuv.set_l4(34, false);
        out->cuv.set_l4(35, k.ds_asked);
        out->cuv.set_l4(37, false);
        i_out_culvert m;
        m.nd = f.m.nd;
        m.nd.node_type = 2;
        m.nd.len_lob = 11.0f, m.nd.len_ch = 12.0f, m.nd.len_rob = 13.0f;
        m.nd_us = f.m.nd_us;
        m.nd_ds = f.m.nd_ds;
        m.nd_ds.len_lob = 21.0f, m.nd_ds.len_ch = 22.0f, m.nd_ds.len_rob = 23.0f;
        m.xs_us = f.us.get();
        m.xs_ds = f.ds.get();
        m.road = f.in_us.get();
        m.ds_in = f.in_ds.get();
        m.o_us = f.o_us.get();
        m.o_ds = f.o_ds.get();
        m.co_us = &f.co_us;
        m.co_ds = &f.co_ds;
        m.cc = &f.cc;
        m.out = out.get();
        flag_set flags;
        i_output_culvert(f.jc, m, flags);
        units::close(srf_unit);
        const Decoded d(f.path);
        EXPECT_EQ(d.i(kH + kNode, 1), 2);
        EXPECT_EQ(d.x(kH + kNode + 2, 2), kQ);
        EXPECT_EQ(untouched(d, kH + kUs), !k.sub);
        if (k.sub) {
            EXPECT_EQ(d.x(kH + kUs + 2, 1), 106.2f);
        }
        EXPECT_EQ(untouched(d, kH + kDs), !k.ds_asked);
        if (!k.ds_asked) continue;
        EXPECT_EQ(d.i(kH + kDs, 1), 1);
        EXPECT_EQ(d.t(kH + kDs, 2, 8), "1600    ");
        EXPECT_EQ(d.x(kH + kDs + 2, 1), 105.8f);
        EXPECT_EQ(d.x(kH + kDs + 2, 5), kQ);
        // Subcritical: the section's own step lengths on its record; supercritical: the step
        // into it runs from the section before the node, whose record takes the lengths.
        const std::array<float, 4> len = k.sub ? std::array<float, 4>{22, 21, 22, 23} : std::array<float, 4>{12, 11, 12, 13};
        const int32_t at = k.sub ? kH + kDs + 1 : kH + kUs + 1;
        for (int w = 0; w < 4; ++w) EXPECT_EQ(d.x(at, 9 + w), len[static_cast<std::size_t>(w)]) << w;
    }
}

}  // namespace
}  // namespace wep
