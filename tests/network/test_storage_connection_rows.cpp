// Matrix rows of the storage-area connections: a rating-curve family between two storage
// areas, a weir with spillways between two nodes of a reach, and a direct connection of a
// reach segment to a storage area. Truth: every matrix entry against a finite difference
// of the right-hand side the routine writes (the residual it linearises: entry = -d b / d
// unknown), and hand values from the connection formulas: the submerged flow between two
// straight family curves hw = TW + a Q is (zh - zt)/a, the free flow of a level weir (an
// inline structure of a built plan) is C L H^1.5 with H the energy head over the crest, and
// the direct connection's flow is u ((zr - zs) As/dt - Qin).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "netbound_fixture.h"
#include "network/interior_rows.h"
#include "network/network_matrix.h"
#include "network/network_properties.h"
#include "network/skyline.h"
#include "network/storage_connections.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "test_util.h"
#include "tools/engine_read.h"

using namespace netbound_test;

namespace {

// The step clock of a step of the job's length (the gates and breaches read the run's clock
// of the test).
step_clock clock_of_job() {
    step_clock c = step_clock_of_step();
    c.dt_sec = c_job_cont.dt_sec;
    return c;
}

constexpr float th = 0.6f;  // theta: every theta factor of an entry shows

// Family of a connection: free flow Q = 30 (h - z0)^1.5 at h = z0, z0+1, ..., z0+10;
// submerged curves at tailwaters z0+2, z0+4, z0+6 with hw = TW + a Q (a = 0.01: the
// submerged flow is 100 (zh - zt)).
fam_rc family(float z0, int32_t flow_dir = 0, float rev_elev = 0.0f) {
    fam_rc f;
    f.num_free = 11;
    f.free_start = 2;
    for (int k = 1; k <= 11; ++k) {
        const float h = z0 + static_cast<float>(k - 1);
        f.free_elev(k) = h;
        f.free_flow(k) = 30.0f * std::pow(h - z0, 1.5f);
    }
    for (int j = 1; j <= 3; ++j) {
        sub_rc& c = f.curve(j);
        c.tw_elev = z0 + 2.0f * static_cast<float>(j);
        c.num_pt = 21;
        c.pt_start = 2;
        for (int k = 1; k <= 21; ++k) {
            c.flow(k) = 20.0f * static_cast<float>(k - 1);
            c.hw_elev(k) = c.tw_elev + 0.01f * c.flow(k);
        }
    }
    f.num_curves = 3;
    f.curve_start = 2;
    f.flow_dir = flow_dir;
    f.rev_elev = rev_elev;
    return f;
}

// Two storage areas (50 and 30 acres, bottoms at 95 and 90) joined by connection 1 of
// kind 9 with family 1; one point and no reach.
void two_storage_areas(float z1, float z2, const fam_rc& f) {
    toy_network(1, 0, 0, 2);
    storage_curve(1, z1, {{95.0f, 0.0f}, {115.0f, 1000.0f}});
    storage_curve(2, z2, {{90.0f, 0.0f}, {115.0f, 750.0f}});
    c_job_cont.theta = th;
    mod_qvx_best::mod_qvx_alloc(1, 1, 1, 0, 2, 0);
    mod_misc::is_extrapolated_above_rating_curve_a.allocate_fill(1, 1, false);
    mod_misc::is_extrapolated_above_rating_curve_this_time_step = false;
    mod_data::fam_rc_a.allocate(1);
    mod_data::fam_rc_a(1) = f;
    varo_ibc::ibc_con.allocate(1);
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    c = ibc_con_rec{};
    c.ibc_kind = 9;
    c.con_name = "Pond link";
    c.elem_up = -1;  // storage areas are given with a negative sign
    c.elem_dn = -2;
    c.table_pt = 1;
    c.node_type = 0;
}

void clear_rows() {
    cc::sky_clear();
    for (int i = 1; i <= mod_cbnd::nrow; ++i) cc::b(i) = 0.0f;
}

double entry(int r, int c) { return skyget(r, c); }

// Checks every entry of rows `rows` in the columns `cols` against -d b(row)/d x(col), x
// the unknown of the column, by central differences of the routine `assemble` (which
// starts from clear rows); `shift(col, h)` moves the unknown of a column by h.
void expect_entries_are_residual_slopes(const std::function<void()>& assemble, std::initializer_list<int> rows,
                                        std::initializer_list<int> cols,
                                        const std::function<void(int, float)>& shift, float h, double tol) {
    clear_rows();
    assemble();
    std::vector<std::vector<double>> a;
    for (int r : rows) {
        a.emplace_back();
        for (int c : cols) a.back().push_back(entry(r, c));
    }
    std::size_t ic = 0;
    for (int c : cols) {
        shift(c, h);
        clear_rows();
        assemble();
        std::vector<double> bp;
        for (int r : rows) bp.push_back(cc::b(r));
        shift(c, -2.0f * h);
        clear_rows();
        assemble();
        std::size_t ir = 0;
        for (int r : rows) {
            const double slope = (bp[ir] - cc::b(r)) / (2.0 * h);
            EXPECT_ABS(a[ir][ic], -slope, tol) << "row " << r << " column " << c;
            ++ir;
        }
        shift(c, h);
        ++ic;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rating-curve family between two storage areas.

// Flow from the higher first area to the second on the submerged curves: Q = 100 (Z1 - Z2)
// at the theta-level stages; the four entries are theta dQ/dZ of both areas, with the signs
// of an outflow from the first and an inflow into the second; the totals and the result
// record follow.
TEST(StorageConnectionRows, FamilyFlowBetweenTwoStorageAreas) {
    two_storage_areas(105.0f, 103.2f, family(100.0f));
    mod_storage::dzsa(1) = 0.2f;  // Z1 = 105.12
    mod_storage::dzsa(2) = -0.1f; // Z2 = 103.14
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    const float z1 = 105.0f + th * 0.2f, z2 = 103.2f - th * 0.1f;
    const double q = 100.0 * (z1 - z2);
    const int r1 = cc::irowzsa(1), r2 = cc::irowzsa(2);
    EXPECT_REL(cc::b(r1), -q, 1e-3);
    EXPECT_REL(cc::b(r2), q, 1e-3);
    EXPECT_REL(entry(r1, r1), th * 100.0, 1e-3);
    EXPECT_REL(entry(r1, r2), -th * 100.0, 1e-3);
    EXPECT_REL(entry(r2, r1), -th * 100.0, 1e-3);
    EXPECT_REL(entry(r2, r2), th * 100.0, 1e-3);
    const ibc_qvx& res = mod_qvx_best::ibc_qvx_a(1);
    EXPECT_FLOAT_EQ(res.stage_hw, z1);
    EXPECT_FLOAT_EQ(res.stage_tw, z2);
    EXPECT_REL(res.flow, q, 1e-3);
    EXPECT_REL(res.dflow_dstage_hw, 100.0, 1e-3);
    EXPECT_REL(mod_qvx_best::store_qvx_a(1).flow_out, q, 1e-3);
    EXPECT_REL(mod_qvx_best::store_qvx_a(2).flow_in, q, 1e-3);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 0.0f);

    // Entries against the residual's slopes, with the flow each way.
    for (float zb : {103.2f, 105.6f}) {
        SCOPED_TRACE("second stage " + std::to_string(zb));
        two_storage_areas(105.0f, zb, family(100.0f));
        expect_entries_are_residual_slopes([] { sa2sarchy(rows_now(), 1, 1); }, {cc::irowzsa(1), cc::irowzsa(2)},
                                           {cc::irowzsa(1), cc::irowzsa(2)},
                                           [](int c, float h) { mod_storage::dzsa(c - 2) += h; }, 0.01f, 0.5);
    }
}

// The flow the other way (second area higher) is reported negative and books an inflow
// into the first area; the free-flow curve governs when the tailwater lies below the
// curves, with no tailwater term.
TEST(StorageConnectionRows, FamilyReverseAndFreeFlow) {
    two_storage_areas(103.0f, 105.5f, family(100.0f));
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    const double q = 100.0 * 2.5;
    const int r1 = cc::irowzsa(1), r2 = cc::irowzsa(2);
    EXPECT_REL(mod_qvx_best::ibc_qvx_a(1).flow, -q, 1e-3);
    EXPECT_REL(cc::b(r1), q, 1e-3);
    EXPECT_REL(cc::b(r2), -q, 1e-3);
    EXPECT_REL(mod_qvx_best::store_qvx_a(1).flow_in, q, 1e-3);
    EXPECT_REL(mod_qvx_best::store_qvx_a(2).flow_out, q, 1e-3);
    EXPECT_REL(entry(r1, r2), -th * 100.0, 1e-3);  // d(inflow of 1)/dZ2 = 100

    // Tailwater 101 below the lowest curve (102): free flow at the headwater 104, read
    // at a point of the free curve, with no tailwater entry.
    two_storage_areas(104.0f, 101.0f, family(100.0f));
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_REL(cc::b(r1), -30.0 * 8.0, 1e-4);
    EXPECT_EQ(entry(r1, r2), 0.0);
    EXPECT_GT(entry(r1, r1), 0.0);
}

// No flow: the higher area at or below its own bottom; a one-way family against its
// direction below the reverse-flow elevation. Both rows stay empty, the result record
// still shows both stages. Above the reverse-flow elevation the family's curves pass it.
TEST(StorageConnectionRows, FamilyWithoutFlow) {
    // Family curves from 80: the free curve would pass flow at 94.9, but area 1's
    // bottom is 95.
    two_storage_areas(94.9f, 91.0f, family(80.0f));
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 0.0f);
    EXPECT_EQ(entry(cc::irowzsa(1), cc::irowzsa(1)), 0.0);
    EXPECT_FLOAT_EQ(mod_qvx_best::ibc_qvx_a(1).stage_hw, 94.9f);
    EXPECT_FLOAT_EQ(mod_qvx_best::ibc_qvx_a(1).stage_tw, 91.0f);
    // Just above the bottom the flow passes.
    two_storage_areas(95.1f, 91.0f, family(80.0f));
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_LT(cc::b(cc::irowzsa(1)), 0.0f);

    // Only from the first area to the second; the second is higher.
    for (const auto& [rev, is_flow] : {std::pair{106.0f, false}, std::pair{105.0f, true}}) {
        SCOPED_TRACE("reverse-flow elevation " + std::to_string(rev));
        two_storage_areas(103.0f, 105.5f, family(100.0f, 1, rev));
        clear_rows();
        sa2sarchy(rows_now(), 1, 1);
        EXPECT_EQ(cc::b(cc::irowzsa(1)) != 0.0f, is_flow);
        EXPECT_FLOAT_EQ(mod_qvx_best::ibc_qvx_a(1).stage_tw, 105.5f);
    }
    // In its own direction a one-way family passes flow at any stage.
    two_storage_areas(105.5f, 103.0f, family(100.0f, 1, 200.0f));
    clear_rows();
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_REL(cc::b(cc::irowzsa(1)), -250.0, 1e-3);
}

// A headwater above the free curve marks the result record and the step's switch; a mark
// of the best iteration carries into the connection's own warning switch at the next call;
// a connection held in an inline-structure record gets its flow and stages.
TEST(StorageConnectionRows, FamilyExtrapolationMarksAndStructureRecord) {
    two_storage_areas(111.0f, 100.5f, family(100.0f));
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_TRUE(mod_qvx_best::ibc_qvx_a(1).is_extrapolated);
    EXPECT_TRUE(mod_misc::is_extrapolated_above_rating_curve_this_time_step);
    EXPECT_FALSE(mod_misc::is_extrapolated_above_rating_curve_a(1));
    mod_qvx_best::ibc_qvx_best_a(1).is_extrapolated = true;
    mod_storage::zsa(1) = 105.0f;
    mod_misc::is_extrapolated_above_rating_curve_this_time_step = false;
    sa2sarchy(rows_now(), 1, 1);
    EXPECT_TRUE(mod_misc::is_extrapolated_above_rating_curve_a(1));
    EXPECT_FALSE(mod_qvx_best::ibc_qvx_a(1).is_extrapolated);
    EXPECT_FALSE(mod_misc::is_extrapolated_above_rating_curve_this_time_step);

    two_storage_areas(105.0f, 103.0f, family(100.0f));
    varo_ibc::ibc_con(1).node_type = 11;
    varo_ibc::ibc_con(1).struct_pt = 1;
    sa2sarchy(rows_now(), 1, 1);
    const i_weir_qvx& w = mod_qvx_best::i_weir_qvx_a(1);
    EXPECT_REL(w.flow_total, 200.0, 1e-3);
    EXPECT_FLOAT_EQ(w.stage_hw, 105.0f);
    EXPECT_FLOAT_EQ(w.stage_tw, 103.0f);
}

// ---------------------------------------------------------------------------
// Weir with spillways between nodes 1 and 2 of a reach.

constexpr float weir_c = 2.6f, weir_len = 40.0f, weir_crest = 101.0f;

// The inline structure of the rows: a plan of one reach with two rectangular sections 40 ft
// wide and, between them, an inline weir (a level crest 40 ft long at 101, C = 2.6), built
// and read into the model; its structure record, weir and crest section stay for the rows.
void read_inline_weir() {
    const nlohmann::json xs = nlohmann::json::array(
        {{{"station", "1000"}, {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 20}, {"invert", 95}}},
          {"n", {0.03, 0.03, 0.03}}, {"lengths", {1000, 1000, 1000}}},
         {{"station", "0"}, {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 20}, {"invert", 95}}},
          {"n", {0.03, 0.03, 0.03}}, {"lengths", {0, 0, 0}}}});
    const nlohmann::json desc{
        {"stem", "rows"},
        {"rivers", {{{"name", "River"},
                     {"reaches", {{{"name", "R1"}, {"initial_flow", 500}, {"cross_sections", xs},
                                   {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 500}, {1, 500}}}}},
                                   {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}}}}}}},
        {"structures", {{{"type", "inline"}, {"name", "Spillway"}, {"river", "River"}, {"reach", "R1"}, {"station", "500"},
                         {"weir", {{"coefficient", weir_c}, {"crest", {{0, weir_crest}, {weir_len, weir_crest}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "5MIN"}}}};
    test::read_through_engine(desc);
}

// Two points of one reach (rectangular tables from 95, 50 ft2 per ft) and connection 1
// whose inline structure (node record 2 of the plan read above) sits between them;
// stability factor dsf of the structure record.
void reach_weir(float z1, float q1, float z2, float q2, float dsf) {
    read_inline_weir();
    ASSERT_EQ(mod_data::node_a(2).node_type, 5);
    toy_network(2, 1, 0, 0);
    set_reach(1, 1, 2, "River");
    linear_table(1, 95.0f, 2);
    linear_table(2, 95.0f, 2);
    mod_qvx_best::mod_qvx_alloc(2, 1, 1, 0, 0, 0);
    c_job_cont.theta = th;
    cc::z(1) = z1;
    cc::q(1) = q1;
    cc::z(2) = z2;
    cc::q(2) = q2;
    cc::dz(1) = 0.05f;
    cc::dq(1) = 2.0f;
    cc::dz(2) = -0.03f;
    cc::dq(2) = -1.0f;
    mod_un_custom::custom(87) = false;
    mod_data::gravity = 32.174f;
    varo_ibc::sp.allocate(1);
    varo_ibc::sp(1) = sp_rec{};
    varo_ibc::sp(1)(1015) = dsf;
    varo_ibc::ibc_con.allocate(1);
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    c = ibc_con_rec{};
    c.ibc_kind = 2;
    c.con_name = "Spillway";
    c.elem_up = 1;
    c.ics_up = 1;
    c.node_num = 2;
    c.table_pt = 1;
    c.node_type = 5;
    c.struct_pt = mod_data::node_a(2).type_pt;
}

// Energy head over the crest of a side at stage z carrying q (area 50 (z - 95)).
double head(float z, float q) {
    const double v = q / (50.0 * (z - 95.0));
    return z + v * v / (2.0 * 32.174) - weir_crest;
}

// Free flow from node 1 to node 2: continuity row -theta dQ1 + theta dQ2 = Q1 - Q2, and the
// momentum row theta dQ1 - theta dQc/dZh dZ1 - theta dQc/dZt dZ2 = Qc - Q1 with
// Qc = C L H^1.5 at the theta-level headwater and both slopes times the stability factor.
TEST(StorageConnectionRows, SpillwayRowsByHand) {
    reach_weir(104.0f, 500.0f, 100.0f, 480.0f, 0.8f);
    clear_rows();
    spway(rows_context_of(clock_of_job()), 1, 1, 1.0f);
    const float z1 = 104.0f + th * 0.05f, q1 = 500.0f + th * 2.0f, q2 = 480.0f - th * 1.0f;
    const double h = head(z1, q1);
    const double qc = weir_c * weir_len * h * std::sqrt(h);
    const int r = cc::irowz(1);
    EXPECT_FLOAT_EQ(entry(r, r - 1), -th);
    EXPECT_FLOAT_EQ(entry(r, r + 1), th);
    EXPECT_EQ(entry(r, r), 0.0);
    EXPECT_EQ(entry(r, r + 2), 0.0);
    EXPECT_REL(cc::b(r), q1 - q2, 1e-5);
    EXPECT_FLOAT_EQ(entry(r + 1, r - 1), th);
    EXPECT_REL(entry(r + 1, r), -th * 0.8 * 1.5 * qc / h, 1e-4);
    EXPECT_EQ(entry(r + 1, r + 1), 0.0);
    EXPECT_EQ(entry(r + 1, r + 2), 0.0);  // free flow: no tailwater term
    EXPECT_REL(cc::b(r + 1), qc - q1, 1e-4);
}

// With a stability factor of 1, every entry of both rows is the slope of its residual, for
// free and submerged flow from node 1 to node 2 (the tailwater term shows when submerged;
// the submergence ratio, near 0.86, stays inside one segment of the weir's submergence table
// over the structure's own difference step, a tenth of the head difference).
TEST(StorageConnectionRows, SpillwayEntriesAreResidualSlopes) {
    for (float z2 : {100.0f, 103.64f}) {
        SCOPED_TRACE("tailwater " + std::to_string(z2));
        reach_weir(104.0f, 500.0f, z2, 480.0f, 1.0f);
        const int r = cc::irowz(1);
        expect_entries_are_residual_slopes([] { spway(rows_context_of(clock_of_job()), 1, 1, 1.0f); }, {r, r + 1},
                                           {r - 1, r, r + 1, r + 2},
                                           [](int c, float h) {
                                               const int n = (c + 1) / 2;
                                               if (c % 2 == 0) cc::dz(n) += h;
                                               else cc::dq(n) += h;
                                           },
                                           0.002f, 2.0);
        if (z2 > 101.0f) {
            EXPECT_GT(entry(r + 1, r + 2), 1.0);
        }
    }
}

// Flow from node 2 to node 1 (the headwater is node 2): the momentum row holds the flow of
// node 2 and the stage terms trade places, theta dQc/dZt dZ1 + theta dQ2 + theta dQc/dZh dZ2
// = Qc - Q1 with Qc negative; the stage entries are the slopes of the residual.
TEST(StorageConnectionRows, SpillwayFlowTowardsTheUpstreamNode) {
    reach_weir(103.7f, -400.0f, 104.0f, -420.0f, 1.0f);
    clear_rows();
    spway(rows_context_of(clock_of_job()), 1, 1, 1.0f);
    const int r = cc::irowz(1);
    const float z2 = 104.0f - th * 0.03f, q1 = -400.0f + th * 2.0f, q2 = -420.0f - th * 1.0f;
    const double h = head(z2, q2);
    const double free_q = weir_c * weir_len * h * std::sqrt(h);
    EXPECT_EQ(entry(r + 1, r - 1), 0.0);
    EXPECT_FLOAT_EQ(entry(r + 1, r + 1), th);
    EXPECT_LT(cc::b(r + 1), -free_q * 0.5 - q1);  // submerged, but still a large negative flow
    EXPECT_GT(entry(r + 1, r + 2), 0.0);
    EXPECT_LT(entry(r + 1, r), 0.0);
    expect_entries_are_residual_slopes([] { spway(rows_context_of(clock_of_job()), 1, 1, 1.0f); }, {r + 1}, {r, r + 2},
                                       [](int c, float h) { cc::dz(c / 2) += h; }, 0.002f, 2.0);
}

// The headwater side is the side of the higher energy, velocity head included: node 1 in a
// narrow section (area 5 per ft) lies 0.05 ft below node 2 but carries 200 cfs at 4.5
// ft/s, so it is the headwater; the momentum row holds Q1 (entry theta at its flow column)
// and the weir passes a positive flow Qc = b + Q1 from node 1 to node 2, submerged, so below
// the free flow C L H^1.5 at node 1's energy head.
TEST(StorageConnectionRows, SpillwaySenseByEnergy) {
    reach_weir(103.95f, 200.0f, 104.0f, 200.0f, 1.0f);
    for (int n = 1; n <= 2; ++n) cc::dz(n) = cc::dq(n) = 0.0f;
    cvar_xs& t = mod_data::cvar_xs_a(1);
    for (int k = 1; k <= 11; ++k) t.area_ch(k) = 5.0f * static_cast<float>(k - 1);
    clear_rows();
    spway(rows_context_of(clock_of_job()), 1, 1, 1.0f);
    const int r = cc::irowz(1);
    EXPECT_FLOAT_EQ(entry(r + 1, r - 1), th);
    EXPECT_EQ(entry(r + 1, r + 1), 0.0);
    const double qc = cc::b(r + 1) + 200.0;
    const double v1 = 200.0 / (5.0 * (103.95 - 95.0)), h = 103.95 + v1 * v1 / (2.0 * 32.174) - weir_crest;
    EXPECT_GT(qc, 0.0);
    EXPECT_LT(qc, weir_c * weir_len * h * std::sqrt(h));
}

// With "WI_USE_WSEL" the momentum row holds the headwater node's stage: theta dZ1 =
// theta (Zh - Z1), so 0 when node 1 is the headwater and the stage difference when node 2
// is; the continuity row is exact.
TEST(StorageConnectionRows, SpillwayHoldsTheHeadwaterStage) {
    for (const auto& [zb, rhs] : {std::pair{100.0f, 0.0f}, std::pair{104.5f, 1.0f}}) {
        reach_weir(104.0f, 500.0f, zb, 480.0f, 1.0f);
        mod_un_custom::custom(87) = true;
        clear_rows();
        spway(rows_context_of(clock_of_job()), 1, 1, 1.0f);
        const int r = cc::irowz(1);
        const float z1 = 104.0f + th * 0.05f, z2 = zb - th * 0.03f;
        EXPECT_FLOAT_EQ(entry(r + 1, r), th);
        EXPECT_EQ(entry(r + 1, r - 1), 0.0);
        EXPECT_EQ(entry(r + 1, r + 2), 0.0);
        EXPECT_ABS(cc::b(r + 1), rhs * th * (z2 - z1), 1e-5);
        EXPECT_FLOAT_EQ(entry(r, r - 1), -th);
        EXPECT_REL(cc::b(r), (500.0f + th * 2.0f) - (480.0f - th * 1.0f), 1e-6);
        mod_un_custom::custom(87) = false;
    }
}

// ---------------------------------------------------------------------------
// Direct connection of the segment at node 1 to storage area 1.

constexpr double acre = 43560.0;

// Points 1 and 2 of one reach, storage area 1 (40 acres, bottom 95) at zs, the segment's
// equivalent length 500 ft, the storage row holding qin from its other terms.
void direct_connection(float z1, float z2, float zs, float qin) {
    toy_network(2, 1, 0, 1);
    set_reach(1, 1, 2, "River");
    storage_curve(1, zs, {{95.0f, 0.0f}, {115.0f, 800.0f}});
    c_job_cont.theta = th;
    c_job_cont.dt_sec = 600.0f;
    cc::z(1) = z1;
    cc::z(2) = z2;
    cc::dxequiv.allocate_fill(1, 2, 500.0f);
    varo_ibc::ibc_con.allocate(1);
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    c = ibc_con_rec{};
    c.ibc_kind = 13;
    c.elem_up = 1;
    c.elem_dn = -1;
    c.ratio = 0.25f;
    clear_rows();
    cc::b(cc::irowzsa(1)) = qin;
}

// The flow that brings the storage area to the segment's mean stage within the step, a
// quarter of it taken: QR = u ((zr - zs) As/dt - Qin); the segment row loses QR/dx, the
// storage row becomes Qin + QR; the stage entries are theta u As/(2 dt), divided by dx in
// the segment row, and the storage row's diagonal gets nothing.
TEST(StorageConnectionRows, DirectConnectionByHand) {
    direct_connection(101.2f, 100.8f, 100.4f, 30.0f);
    sa_direct_con(rows_context_of(clock_of_job()), 1);
    const double as = 40.0 * acre, dt = 600.0, u = 0.25, dx = 500.0;
    const double qr = u * ((101.0 - 100.4) * as / dt - 30.0);
    const double d = u * th * as / dt;
    const int r = cc::irowz(1), rs = cc::irowzsa(1);
    EXPECT_REL(cc::b(r), -qr / dx, 1e-4);
    EXPECT_REL(entry(r, r), 0.5 * d / dx, 1e-5);
    EXPECT_REL(entry(r, r + 2), 0.5 * d / dx, 1e-5);
    EXPECT_EQ(entry(r, r - 1), 0.0);
    EXPECT_REL(cc::b(rs), 30.0 + qr, 1e-4);
    EXPECT_REL(entry(rs, r), -0.5 * d, 1e-5);
    EXPECT_REL(entry(rs, r + 2), -0.5 * d, 1e-5);
    EXPECT_EQ(entry(rs, rs), 0.0);

    // The storage entries are theta times the slope of QR in each stage at the start of
    // the step (the connection is linearised about those stages).
    for (int n : {1, 2}) {
        const float hz = 0.01f;
        direct_connection(101.2f + (n == 1 ? hz : 0.0f), 100.8f + (n == 2 ? hz : 0.0f), 100.4f, 30.0f);
        sa_direct_con(rows_context_of(clock_of_job()), 1);
        const double b_up = cc::b(rs);
        direct_connection(101.2f - (n == 1 ? hz : 0.0f), 100.8f - (n == 2 ? hz : 0.0f), 100.4f, 30.0f);
        sa_direct_con(rows_context_of(clock_of_job()), 1);
        const double slope = (b_up - cc::b(rs)) / (2.0 * hz);
        EXPECT_REL(-entry(rs, cc::irowz(n)), th * slope, 2e-3) << "node " << n;
    }
}

// A dry segment (mean stage below the storage area's bottom) counts from the bottom; a
// segment and a storage area both at or below the bottom add nothing.
TEST(StorageConnectionRows, DirectConnectionAtTheBottom) {
    direct_connection(94.0f, 93.0f, 96.0f, 0.0f);
    sa_direct_con(rows_context_of(clock_of_job()), 1);
    const double as = 40.0 * acre, dt = 600.0, u = 0.25;
    EXPECT_REL(cc::b(cc::irowzsa(1)), u * (95.0 - 96.0) * as / dt, 1e-4);

    direct_connection(94.0f, 93.0f, 95.0f, 12.0f);
    sa_direct_con(rows_context_of(clock_of_job()), 1);
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 12.0f);
    EXPECT_EQ(cc::b(cc::irowz(1)), 0.0f);
    EXPECT_EQ(entry(cc::irowzsa(1), cc::irowz(1)), 0.0);
}

// A section whose water surface lies below its invert has no flow area (the area of the
// lookup stops at 0 instead of turning negative below the invert), so a small flow there
// gives no velocity head: the spillway's sense follows the water surfaces. With a negative
// area, (Q/A)^2/2g of a dry upstream section would make it the headwater side.
TEST(StorageConnectionRows, DrySectionHasNoVelocityHead) {
    reach_weir(103.85f, 10.0f, 104.0f, 10.0f, 1.0f);
    for (int n = 1; n <= 2; ++n) cc::dz(n) = cc::dq(n) = 0.0f;
    cvar_xs& t = mod_data::cvar_xs_a(1);  // invert 103.9, first row (area 5) at 104
    t.z_min = 103.9f;
    t.z_start = 104.0f;
    for (int k = 1; k <= 11; ++k) t.area_ch(k) = 5.0f + 50.0f * static_cast<float>(k - 1);
    const csarea_values dry = csarea(103.85f, 1);
    EXPECT_EQ(dry.area, 0.0f);
    EXPECT_REL(dry.dac, 5.0 / 0.1, 1e-4);
    EXPECT_REL(csarea(103.95f, 1).area, 2.5, 1e-3);
    clear_rows();
    spway(rows_context_of(clock_of_job()), 1, 1, 1.0f);
    const int r = cc::irowz(1);
    EXPECT_FLOAT_EQ(entry(r + 1, r + 1), th);
    EXPECT_LT(cc::b(r + 1), -100.0f);  // the weir passes flow from node 2 towards node 1
}

// Kind 9 with a structure on hydraulic tables (subtype 11) whose record is not marked as
// adding gates, an outlet curve or a flow series to its family: the dispatcher writes the
// family's rows between the two storage areas, Q = 100 (Z1 - Z2) as above.
TEST(StorageConnectionRows, HydraulicTableStructureWithoutComponentsRunsOnItsFamily) {
    two_storage_areas(105.0f, 103.2f, family(100.0f));
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    c.node_type = 11;
    c.struct_pt = 1;
    mod_data::i_weir_i_a.allocate(1);
    mod_data::i_weir_i_a(1) = i_weir_i{};
    mod_data::i_weir_i_a(1).is_sa_conn = true;
    mod_ibc::nibc = 1;
    mod_misc::is_unstable = false;
    clear_rows();
    lateral_rows_work lat;
    intbc(rows_context_of(clock_of_job()), lat, 1, 0.0f);
    const double q = 100.0 * (105.0 - 103.2);
    EXPECT_REL(cc::b(cc::irowzsa(1)), -q, 1e-3);
    EXPECT_REL(cc::b(cc::irowzsa(2)), q, 1e-3);
    EXPECT_REL(mod_qvx_best::ibc_qvx_a(1).flow, q, 1e-3);
    mod_ibc::nibc = 0;
}
