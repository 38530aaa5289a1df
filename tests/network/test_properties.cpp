// Property lookups of the network equations on a hand-built table whose columns are
// linear or given per row (truth: the table values and straight-line interpolation
// computed here), the regions of the lookup (slot, pilot row, linear scaling below
// the first row, below the invert), the area-only lookup, the roughness factor
// dividing the conveyances, and the reach volume of a prismatic reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "hydraulics/roughness_adjust.h"
#include "network/network_properties.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

constexpr float zmin = 100.0f;
constexpr int np = 10;

// Depth of regular row k: 1, 2, ..., 10 ft (EST = zmin + 1, DZ = 1). Channel 20 ft
// wide; overbank from depth 5 (elv), 100 ft of it; storage from depth 3, 10 ft wide;
// conveyances 100 y^2 (channel) and 50 (y - 5)^2 (overbank).
float ch_area(float y) { return 20.0f * y; }
float ob_area(float y) { return y > 5.0f ? 100.0f * (y - 5.0f) : 0.0f; }
float st_area(float y) { return y > 3.0f ? 10.0f * (y - 3.0f) : 0.0f; }
float ch_conv(float y) { return 100.0f * y * y; }
float ob_conv(float y) { return y > 5.0f ? 50.0f * (y - 5.0f) * (y - 5.0f) : 0.0f; }
float top(float y) { return 20.0f + (y > 3.0f ? 10.0f : 0.0f) + (y > 5.0f ? 100.0f : 0.0f); }

void fill_table(cvar_xs& t, bool pilot) {
    const int rows = pilot ? np + 1 : np;
    t.np = rows;
    t.alloc_points(rows);
    auto put = [&](int k, float y) {
        t.area_ch(k) = ch_area(y);
        t.area_ob(k) = ob_area(y);
        t.stor(k) = st_area(y);
        t.conv_ch(k) = ch_conv(y);
        t.conv_ob(k) = ob_conv(y);
        t.top_width(k) = top(y);
        t.alpha(k) = 1.0f + 0.01f * y;
    };
    if (pilot) put(1, 0.5f);
    for (int k = 1; k <= np; ++k) put(pilot ? k + 1 : k, static_cast<float>(k));
    t.z_min = zmin;
    t.z_start = zmin + 1.0f;
    t.dz = 1.0f;
    t.z_pt = pilot ? zmin + 0.5f : 3.4e38f;
    t.z_slot = 3.4e38f;
    t.w_slot = 0.0f;
    t.elv = zmin + 5.0f;
    t.z_stor = zmin + 3.0f;
}

// The plan's one flow roughness table (of the geometry): factor fac at every flow.
void one_factor_table(float fac) {
    mod_data::mann_tab_flow_geo_a.allocate(1);
    mann_tab_flow& row = mod_data::mann_tab_flow_geo_a(1);
    row.num = 1;
    row.q(1) = 0.0f;
    row.fac(1) = fac;
}

class Properties : public ::testing::Test {
protected:
    void SetUp() override {
        mod_cxs::ncs = 2;
        mod_cxs::is_xs_tab = false;
        mod_cxs::cxs_alloc(2);
        mod_tepo::alloc_node2ics(2);
        mod_tepo::ics2node(1) = 1;
        mod_tepo::ics2node(2) = 2;
        mod_data::cvar_xs_a.allocate(2);
        fill_table(mod_data::cvar_xs_a(1), false);
        fill_table(mod_data::cvar_xs_a(2), true);
        mod_misc::mod_misc_alloc(2);
        mod_misc::is_unstable = false;
        mod_misc::is_iter_unstable = false;
        mod_misc::is_xsec_extrapolated = false;
        mod_misc::is_wsel_below_invert = false;
        mod_misc::n_is_wsel_below_invert = 0;
        mod_misc::diff_max_wsel_below = 0.0f;
        mod_misc::nicsmax_below_invert = 0;
    }
};

}  // namespace

// Inside the regular rows: straight-line values and row slopes; the overbank and
// storage regions by elevation.
TEST_F(Properties, InterpolationBetweenRegularRows) {
    struct Case {
        float depth;
        float ac, dac, cch, dcc, av, dav, cv, s, ds, tw;
    };
    const Case cases[] = {
        // at EST: rows 1 and 2 with f = 0
        {1.0f, 20.0f, 20.0f, 100.0f, 300.0f, 0.001f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f},
        // between rows, below the storage elevation
        {2.5f, 50.0f, 20.0f, 650.0f, 500.0f, 0.001f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f},
        // storage but no overbank (at the overbank elevation exactly: no overbank flow)
        {5.0f, 100.0f, 20.0f, 2500.0f, 1100.0f, 0.001f, 0.0f, 0.0f, 20.0f, 10.0f, 30.0f},
        // overbank: AV + 0.001, top width of the upper row, not interpolated
        {6.5f, 130.0f, 20.0f, 4250.0f, 1300.0f, 150.001f, 100.0f, 125.0f, 35.0f, 10.0f, 130.0f},
    };
    for (const Case& c : cases) {
        const cvar_values r = cvar(0.0f, 500.0f, zmin + c.depth, 1);
        EXPECT_ABS(r.ac, c.ac, 1e-3) << c.depth;
        EXPECT_ABS(r.dac, c.dac, 1e-3) << c.depth;
        EXPECT_ABS(r.cch, c.cch, 1e-2) << c.depth;
        EXPECT_ABS(r.dcc, c.dcc, 1e-2) << c.depth;
        EXPECT_ABS(r.av, c.av, 1e-4) << c.depth;
        EXPECT_ABS(r.dav, c.dav, 1e-4) << c.depth;
        EXPECT_ABS(r.cv, c.cv, 1e-3) << c.depth;
        EXPECT_ABS(r.s, c.s, 1e-4) << c.depth;
        EXPECT_ABS(r.ds, c.ds, 1e-4) << c.depth;
        EXPECT_ABS(r.topwidth, c.tw, 1e-4) << c.depth;
        EXPECT_EQ(r.cf, 1.0f);
        EXPECT_EQ(r.dcf, 0.0f);
    }
    EXPECT_FALSE(mod_misc::is_xsec_extrapolated);
}

// The segment rows' lookup, which keeps its two table points beside the record: the plain
// lookup's values to the bit at stages that stay between two points, move to other points and
// come back, in every region of both tables; and a point changed through the table's accessors
// after a lookup is the one the next lookup reads (the kept points are let go).
TEST_F(Properties, RowsLookupKeepsItsPointsAndLetsThemGoWhenTheTableChanges) {
    const auto same = [](const cvar_values& a, const cvar_values& b) {
        const float x[] = {a.cch, a.cv, a.dcc, a.dcv, a.ac, a.av, a.s, a.dac, a.dav, a.ds, a.topwidth};
        const float y[] = {b.cch, b.cv, b.dcc, b.dcv, b.ac, b.av, b.s, b.dac, b.dav, b.ds, b.topwidth};
        for (int k = 0; k < 11; ++k)
            if (std::memcmp(&x[k], &y[k], sizeof(float)) != 0) return false;
        return true;
    };
    const float depths[] = {2.5f, 2.7f, 2.5f, 6.5f, 6.9f, 2.5f, 0.7f, 0.2f, 9.99f, 12.0f, 5.0f, 5.0f, 1.0f};
    for (int ics = 1; ics <= 2; ++ics)
        for (const float d : depths) {
            const float z = zmin + d;
            const cvar_values kept = cvar_rows(500.0f, z, ics);
            EXPECT_TRUE(same(kept, cvar(0.0f, 500.0f, z, ics))) << ics << " " << d;
        }
    // The lookup written into a record that held other values (a conveyance factor of 3
    // among them, which the lookup's paths multiply by) gives the returned lookup's values,
    // in every region, at the invert and below it too.
    const float into_depths[] = {2.5f, 6.5f, 0.7f, 9.99f, 12.0f, 0.0f, -0.5f};
    for (int ics = 1; ics <= 2; ++ics)
        for (const float d : into_depths) {
            const float z = zmin + d;
            cvar_values r;
            r.cch = r.cv = r.dcc = r.dcv = r.ac = r.av = r.s = r.dac = r.dav = r.ds = r.topwidth = 7.0f;
            r.cf = 3.0f;
            r.dcf = 5.0f;
            cvar_rows(500.0f, z, ics, r);
            const cvar_values plain = cvar(0.0f, 500.0f, z, ics);
            EXPECT_TRUE(same(r, plain)) << ics << " " << d;
            EXPECT_EQ(r.cf, 1.0f) << ics << " " << d;
            EXPECT_EQ(r.dcf, 0.0f) << ics << " " << d;
        }
    cvar_xs& t = mod_data::cvar_xs_a(1);
    const cvar_values before = cvar_rows(500.0f, zmin + 2.5f, 1);
    EXPECT_ABS(before.ac, 50.0, 1e-3);
    t.area_ch(3) = 70.0f;  // the upper of the two points the lookup at depth 2.5 read
    const cvar_values after = cvar_rows(500.0f, zmin + 2.5f, 1);
    EXPECT_ABS(after.ac, 55.0, 1e-3);  // 40 + 0.5 (70 - 40)
    EXPECT_TRUE(same(after, cvar(0.0f, 500.0f, zmin + 2.5f, 1)));
}

// Above the last row: the last interval extended (f > 1) and the warning recorded,
// except while the run is marked unstable.
TEST_F(Properties, ExtrapolationAboveTheTable) {
    const cvar_values r = cvar(0.0f, 500.0f, zmin + 12.0f, 1);
    EXPECT_ABS(r.ac, 240.0, 1e-3);
    EXPECT_ABS(r.cch, 8100.0 + 3.0 * 1900.0, 1e-1);
    EXPECT_TRUE(mod_misc::is_xsec_extrapolated);
    EXPECT_EQ(mod_misc::wsel_ext_a(1), zmin + 12.0f);
    mod_misc::is_xsec_extrapolated = false;
    mod_misc::is_unstable = true;
    cvar(0.0f, 500.0f, zmin + 12.0f, 1);
    EXPECT_FALSE(mod_misc::is_xsec_extrapolated);
}

// The stages a pass's lookups record above the table and below the invert, pass after pass:
// each pass starts with both records clear (undefined), a lookup above the table records its
// stage, and the best iteration's copy takes the pass's record, a clear one too, also where
// the passes before recorded nothing (the clearing and the copy pass over clear records).
TEST_F(Properties, RecordedStagesClearedAndCopiedPassByPass) {
    struct Pass {
        float depth;     // of the pass's lookup at section 1
        bool is_above;   // above the table: the stage is recorded as extrapolated
        bool is_below;   // below the invert: recorded as below
    };
    const Pass passes[] = {
        {2.5f, false, false}, {12.0f, true, false}, {2.5f, false, false}, {2.5f, false, false},
        {-0.25f, false, true}, {2.5f, false, false}, {12.0f, true, false}, {12.0f, true, false},
        {-0.25f, false, true}, {2.5f, false, false},
    };
    int k = 0;
    for (const Pass& p : passes) {
        mod_misc::clear_wsel_stages();
        EXPECT_EQ(mod_misc::wsel_ext_a(1), undefined) << k;
        EXPECT_EQ(mod_misc::wsel_below_a(1), undefined) << k;
        cvar(0.0f, 500.0f, zmin + p.depth, 1);
        mod_misc::copy_wsel_ext_to_best();
        EXPECT_EQ(mod_misc::wsel_ext_a(1), p.is_above ? zmin + p.depth : undefined) << k;
        EXPECT_EQ(mod_misc::wsel_ext_best_a(1), p.is_above ? zmin + p.depth : undefined) << k;
        EXPECT_EQ(mod_misc::wsel_below_a(1), p.is_below ? zmin + p.depth : undefined) << k;
        EXPECT_EQ(mod_misc::wsel_ext_best_a(2), undefined) << k;  // a section no lookup reached
        ++k;
    }
}

// The memory hints of a lookup: at every region's stage (below the invert, the pilot row,
// the regular rows up to the last, above the table, the slot, not a number, infinities) and
// for sections outside the tables they read only inside the table (bounds checked in the
// test build), and set no diagnostic.
TEST_F(Properties, PrefetchHintsStayInsideTheTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float stages[] = {zmin - 1.0f, zmin, zmin + 0.75f, zmin + 1.0f, zmin + 5.5f, zmin + 10.0f,
                            zmin + 10.5f, zmin + 40.0f, 1e30f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN()};
    mod_data::cvar_xs_a(1).z_slot = zmin + 9.5f;
    for (int32_t ics = -1; ics <= 3; ++ics) {
        cvar_prefetch_record(ics);
        for (float z : stages) cvar_prefetch(z, ics);
    }
    EXPECT_FALSE(mod_misc::is_xsec_extrapolated);
    EXPECT_FALSE(mod_misc::is_wsel_below_invert);
    EXPECT_EQ(mod_misc::nicsmax_below_invert, 0);
}

// At or above the slot elevation: area grows by the slot width, conveyance stays at
// the last row, no top width, no roughness adjustment; a flow that is not a number
// gives the neutral values.
TEST_F(Properties, SlotAndNotANumberFlow) {
    cvar_xs& t = mod_data::cvar_xs_a(1);
    t.z_slot = zmin + 9.5f;
    t.w_slot = 2.0f;
    const cvar_values r = cvar(0.0f, 500.0f, zmin + 10.0f, 1);
    EXPECT_FLOAT_EQ(r.ac, 200.0f + 0.5f * 2.0f);
    EXPECT_EQ(r.dac, 2.0f);
    EXPECT_EQ(r.cch, 10000.0f);
    EXPECT_EQ(r.dcc, 0.0f);
    EXPECT_EQ(r.av, 0.001f);
    EXPECT_EQ(r.topwidth, 0.0f);
    EXPECT_EQ(r.cv, 0.0f);
    t.z_slot = 3.4e38f;
    const cvar_values n = cvar(0.0f, std::numeric_limits<float>::quiet_NaN(), zmin + 4.0f, 1);
    EXPECT_EQ(n.ac, 0.0f);
    EXPECT_EQ(n.cch, 0.0f);
    EXPECT_EQ(n.av, 0.001f);
    EXPECT_EQ(n.s, 0.0f);
}

// Between the invert and the first row: the first row scaled linearly, derivatives
// the value over the depth; at the invert the slopes of the scaled row; below it
// tiny values that shrink with the below-invert count, and the warning.
TEST_F(Properties, BelowTheFirstRow) {
    const cvar_values h = cvar(0.0f, 10.0f, zmin + 0.5f, 1);
    EXPECT_FLOAT_EQ(h.cch, 50.0f);
    EXPECT_FLOAT_EQ(h.ac, 10.001f);
    EXPECT_FLOAT_EQ(h.dac, 10.001f / 0.5f);
    EXPECT_FLOAT_EQ(h.dcc, 100.0f);
    EXPECT_FLOAT_EQ(h.topwidth, 10.001f);
    EXPECT_EQ(h.s, 0.0f);

    const cvar_values at = cvar(0.0f, 10.0f, zmin, 1);
    EXPECT_EQ(at.cch, 0.0f);
    EXPECT_EQ(at.ac, 0.001f);
    EXPECT_FLOAT_EQ(at.dac, 20.0f);
    EXPECT_FLOAT_EQ(at.dcc, 100.0f);
    EXPECT_FALSE(mod_misc::is_wsel_below_invert);

    const cvar_values b1 = cvar(0.0f, 10.0f, zmin - 0.25f, 1);
    EXPECT_TRUE(mod_misc::is_wsel_below_invert);
    EXPECT_EQ(mod_misc::wsel_below_a(1), zmin - 0.25f);
    EXPECT_FLOAT_EQ(mod_misc::diff_max_wsel_below, 0.25f);
    EXPECT_EQ(mod_misc::nicsmax_below_invert, 1);
    EXPECT_FLOAT_EQ(b1.cch, 0.0001f * 100.0f);
    EXPECT_FLOAT_EQ(b1.ac, 0.001f);
    EXPECT_FLOAT_EQ(b1.dac, 20.0f);
    mod_misc::n_is_wsel_below_invert = 1;  // raised once in the same step: values halved
    const cvar_values b2 = cvar(0.0f, 10.0f, zmin - 0.1f, 1);
    EXPECT_FLOAT_EQ(b2.cch, 0.5f * b1.cch);
    EXPECT_FLOAT_EQ(b2.ac, 0.0005f);
    EXPECT_FLOAT_EQ(b2.dac, 10.0f);
    EXPECT_FLOAT_EQ(mod_misc::diff_max_wsel_below, 0.25f);  // the larger drop stays
    // A water surface that is not a number counts as below the invert.
    const cvar_values nn = cvar(0.0f, 10.0f, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_FLOAT_EQ(nn.ac, 0.0005f);
}

// With a pilot row, row 1 lies at ZPT and the regular rows start at row 2.
TEST_F(Properties, PilotRow) {
    const cvar_values p = cvar(0.0f, 10.0f, zmin + 0.75f, 2);  // between ZPT and EST
    EXPECT_FLOAT_EQ(p.ac, 15.0f);
    EXPECT_FLOAT_EQ(p.dac, 20.0f);
    EXPECT_FLOAT_EQ(p.cch, 25.0f + 0.5f * 75.0f);
    EXPECT_FLOAT_EQ(p.dcc, 150.0f);
    const cvar_values r = cvar(0.0f, 10.0f, zmin + 2.5f, 2);  // regular rows
    EXPECT_FLOAT_EQ(r.ac, 50.0f);
    EXPECT_FLOAT_EQ(r.cch, 650.0f);
    const cvar_values lo = cvar(0.0f, 10.0f, zmin + 0.25f, 2);  // below ZPT: scaling of row 1
    EXPECT_FLOAT_EQ(lo.ac, 0.25f * 10.0f + 0.001f);
}

// The flow roughness factor divides the conveyances and their slopes.
TEST_F(Properties, RoughnessFactorDividesConveyance) {
    one_factor_table(2.0f);
    mod_cxs::un_mann_tab_flow_geo_pt_a(1) = 1;
    const cvar_values r = cvar(0.0f, 500.0f, zmin + 6.5f, 1);
    EXPECT_FLOAT_EQ(r.cch, 4250.0f / 2.0f);
    EXPECT_FLOAT_EQ(r.dcc, 1300.0f / 2.0f);
    EXPECT_FLOAT_EQ(r.cv, 125.0f / 2.0f);
    EXPECT_FLOAT_EQ(r.ac, 130.0f);
    mod_cxs::un_mann_tab_flow_geo_pt_a(1) = 0;
}

// The marks of the sections no table adjusts go by each section's node: with the sections
// mapped to the other's node, a table on node 2 adjusts section 1 and leaves section 2 marked;
// the lookups divide at the one and not at the other; a section past the marks is not marked.
TEST_F(Properties, SectionMarksFollowTheirNodesTables) {
    one_factor_table(2.0f);
    mod_tepo::ics2node(1) = 2;
    mod_tepo::ics2node(2) = 1;
    mod_cxs::un_mann_tab_flow_geo_pt_a(2) = 1;
    EXPECT_FALSE(cvar_k_adj_none(1));  // nothing marked yet
    cvar_k_adj_mark_sections();
    EXPECT_FALSE(cvar_k_adj_none(0));
    EXPECT_FALSE(cvar_k_adj_none(1));
    EXPECT_TRUE(cvar_k_adj_none(2));
    EXPECT_FALSE(cvar_k_adj_none(3));
    EXPECT_FALSE(cvar_k_adj_none(-1));
    const cvar_values a = cvar(0.0f, 500.0f, zmin + 6.5f, 1);
    const cvar_values b = cvar(0.0f, 500.0f, zmin + 6.5f, 2);
    EXPECT_FLOAT_EQ(a.cch, 4250.0f / 2.0f);
    EXPECT_FLOAT_EQ(a.dcv, b.dcv / 2.0f);
    EXPECT_FLOAT_EQ(b.cch, 4250.0f);
    EXPECT_FLOAT_EQ(b.dcc, 1300.0f);
    EXPECT_FLOAT_EQ(b.cv, 125.0f);
    // with no table at all every section is marked, whatever its pointers say
    mod_data::mann_tab_flow_geo_a.deallocate();
    cvar_k_adj_mark_sections();
    EXPECT_TRUE(cvar_k_adj_none(1));
    EXPECT_TRUE(cvar_k_adj_none(2));
    mod_cxs::un_mann_tab_flow_geo_pt_a(2) = 0;
}

// Areas and top widths only: no added floor above the first row, the coefficient
// column, the overbank only above its elevation, no warnings.
TEST_F(Properties, AreaOnlyLookup) {
    const csarea_values a = csarea(zmin + 6.5f, 1);
    EXPECT_FLOAT_EQ(a.ac, 130.0f);
    EXPECT_FLOAT_EQ(a.av, 150.0f);
    EXPECT_FLOAT_EQ(a.area, 280.0f);
    EXPECT_FLOAT_EQ(a.topwidth, 120.0f);
    EXPECT_FLOAT_EQ(a.alpha, 1.065f);
    const csarea_values e = csarea(zmin + 5.0f, 1);
    EXPECT_EQ(e.av, 0.0f);
    const csarea_values s = csarea(zmin + 0.5f, 1);
    EXPECT_FLOAT_EQ(s.ac, 10.0f);
    EXPECT_FLOAT_EQ(s.dac, 20.0f);
    const csarea_values below = csarea(zmin - 1.0f, 1);  // no negative area below the invert
    EXPECT_EQ(below.ac, 0.0f);
    EXPECT_FALSE(mod_misc::is_wsel_below_invert);
    const csarea_values nn = csarea(std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(nn.area, 0.001f);
    EXPECT_EQ(nn.alpha, 1.0f);
    const csarea_values p = csarea(zmin + 0.75f, 2);
    EXPECT_FLOAT_EQ(p.ac, 15.0f);
}

// Volume of a prismatic reach: mean areas times lengths (ft3 / 43560); a segment across
// an inline structure adds nothing.
TEST_F(Properties, ReachVolume) {
    mod_cxs::ncs = 3;
    mod_cxs::cxs_alloc(5);
    mod_tepo::alloc_node2ics(3);
    mod_data::cvar_xs_a.allocate(3);
    for (int i = 1; i <= 3; ++i) fill_table(mod_data::cvar_xs_a(i), false);
    mod_misc::mod_misc_alloc(3);
    mod_cbnd::alloc_cbnd(1);
    mod_cbnd::nodeu(1) = 1;
    mod_cbnd::noded(1) = 3;
    mod_cbnd::icsu(1) = 1;
    mod_cbnd::icsd(1) = 3;
    mod_ccomp::md_ccomp_init_ncs(3, 3, 0);
    mod_data::node_a.allocate(5);
    for (int i = 1; i <= 5; ++i) mod_data::node_a(i).node_type = 1;
    mod_tepo::ics2node(1) = 1;
    mod_tepo::ics2node(2) = 2;
    mod_tepo::ics2node(3) = 4;  // node 3 between sections 2 and 3
    for (int i = 1; i <= 3; ++i) {
        mod_ccomp::z(i) = zmin + 4.0f;  // storage 10 ft2, no overbank
        mod_ccomp::q(i) = 100.0f;
        mod_cxs::slgch(i) = 1000.0f;
        mod_cxs::slgv(i) = 1200.0f;
    }
    const double per_seg = (80.0 + 80.0) * 1000.0 + (0.002 + 20.0) * 1200.0;
    EXPECT_REL(rchvol(1), 0.5 * 2.0 * per_seg / 43560.0, 1e-5);
    mod_data::node_a(3).node_type = 5;  // an inline structure
    EXPECT_REL(rchvol(1), 0.5 * per_seg / 43560.0, 1e-5);
}

// The straight pieces of the area lines (truth: the table's rows at depths 1, 2, ...): two
// stages share a piece only between the same two rows; the scaled first row (below depth
// 1) and the invert have none; the first row above an elevation between two rows is the
// next row. The quiet lookup gives cvar's areas and records nothing below the invert or
// above the table.
TEST_F(Properties, StoragePiecesAndQuietAreas) {
    const auto same_piece = [](float depth_at, float depth) {
        float lo = 0.0f, hi = 0.0f;
        storage_piece_bounds(zmin + depth_at, 1, lo, hi);
        return zmin + depth >= lo && zmin + depth < hi;
    };
    EXPECT_TRUE(same_piece(1.2f, 1.9f));
    EXPECT_TRUE(same_piece(1.9f, 1.2f));
    EXPECT_FALSE(same_piece(1.9f, 2.1f));  // a row between
    EXPECT_FALSE(same_piece(2.1f, 1.9f));
    EXPECT_TRUE(same_piece(6.1f, 6.8f));
    EXPECT_TRUE(same_piece(6.1f, 6.1f));
    EXPECT_FALSE(same_piece(0.5f, 0.5f));  // the scaled first row
    EXPECT_FALSE(same_piece(-0.5f, -0.5f));
    EXPECT_FLOAT_EQ(table_row_above(zmin + 5.5f, 1), zmin + 6.0f);
    EXPECT_FLOAT_EQ(table_row_above(zmin - 1.0f, 1), mod_data::cvar_xs_a(1).z_start);
    // a table whose overbank and storage elevations lie inside an interval
    cvar_xs& t = mod_data::cvar_xs_a(1);
    t.elv = zmin + 5.5f;
    t.z_stor = zmin + 3.5f;
    for (float depth : {0.5f, 2.5f, 3.6f, 5.7f, 12.0f}) {
        SCOPED_TRACE(depth);
        const cvar_values a = cvar_storage_quiet(zmin + depth, 1), b = cvar(0.0f, 100.0f, zmin + depth, 1);
        EXPECT_EQ(a.ac, b.ac);
        EXPECT_EQ(a.av, b.av);
        EXPECT_EQ(a.s, b.s);
        EXPECT_EQ(a.dac, b.dac);
    }
    mod_misc::is_xsec_extrapolated = false;
    mod_misc::is_wsel_below_invert = false;
    cvar_storage_quiet(zmin + 12.0f, 1);
    cvar_storage_quiet(zmin - 1.0f, 1);
    EXPECT_FALSE(mod_misc::is_xsec_extrapolated);
    EXPECT_FALSE(mod_misc::is_wsel_below_invert);
}

namespace {

// The overbank area and its slope (ft2, ft) at a depth (ft).
struct overbank_case {
    float depth, av, dav;
};

// A flat floodplain `width` ft wide whose ground lies at depth e, with the overbank area and
// its slope at each case's depth in every lookup (the rows', the areas-only ones, the
// accounting's, the areas of a section).
void expect_flat_floodplain(float e, float width, std::initializer_list<overbank_case> cases) {
    cvar_xs& t = mod_data::cvar_xs_a(1);
    t.elv = zmin + e;
    for (int k = 1; k <= np; ++k) t.area_ob(k) = k > e ? width * (static_cast<float>(k) - e) : 0.0f;
    for (const overbank_case& c : cases) {
        SCOPED_TRACE(c.depth);
        const float z = zmin + c.depth;
        const cvar_values r = cvar(0.0f, 500.0f, z, 1);
        EXPECT_ABS(r.av, c.av + 0.001f, 2e-3);
        EXPECT_ABS(r.dav, c.dav, 2e-2);
        EXPECT_ABS(cvar_storage_quiet(z, 1).av, r.av, 1e-6);
        EXPECT_ABS(table_areas(z, 1).av, r.av, 1e-6);
        EXPECT_ABS(csarea(z, 1).av, c.av, 2e-3);
    }
}

}  // namespace

// A floodplain whose ground lies between two rows of the table (flat, 100 ft wide, at depth
// 5.5 between the rows at 5 and 6): its area rises from none at its elevation, 100 (y - 5.5)
// up to the row above, in every lookup, with the floodplain's width as its slope; from the
// row above on the table's own lines.
TEST_F(Properties, OverbankAreaRisesFromNoneAtAnElevationBetweenRows) {
    expect_flat_floodplain(5.5f, 100.0f,
                           {
                               {5.5f, 0.0f, 0.0f},        // at the elevation: no overbank
                               {5.5001f, 0.01f, 100.0f},  // just above it: next to nothing, not the row line's 25 ft2
                               {5.75f, 25.0f, 100.0f},    // half way to the row above (the row line: 37.5, width 50)
                               {6.0f, 50.0f, 100.0f},     // the row above
                               {6.5f, 100.0f, 100.0f},    // the next interval: the table's line
                           });
}

// A floodplain (flat, 50 ft wide) whose ground lies just under a row (depth 5.8, the rows at 5
// and 6): the table's line from row 5 would stand at 8 ft2 over the ground (7 % of the
// channel's 116 ft2), and a line from none at 5.8 to row 6 would be five times the
// floodplain's width; its area is the floodplain's own, 50 (y - 5.8), over the half foot above
// its ground, into the next interval, in every lookup, with the floodplain's width as its
// slope; then the table's own lines.
TEST_F(Properties, OverbankAreaJustUnderARowRisesFromNoneOverHalfTheRowStep) {
    expect_flat_floodplain(5.8f, 50.0f,
                           {
                               {5.8f, 0.0f, 0.0f},        // at the ground: no overbank
                               {5.8001f, 0.005f, 50.0f},  // just above it: next to nothing, not the row line's 8 ft2
                               {5.9f, 5.0f, 50.0f},       // below the row (the row line: 9)
                               {6.0f, 10.0f, 50.0f},      // the row
                               {6.2f, 20.0f, 50.0f},      // the next interval, within the half foot
                               {6.7f, 45.0f, 50.0f},      // above it: the table's line
                           });
}

// A wide floodplain whose ground rises gently from its edge (its width 2,000 ft a foot above
// the edge, its area 1000 (y - e)^2), the edge just under a row (depth 5.9): from the row
// below the edge to 6.5 the overbank area rises without a step (at the edge, at the row,
// where its rise from none ends) and its slope stays within the floodplain's widest width
// there, 1,200 ft at 6.5.
TEST_F(Properties, OverbankAreaOverARisingFloodplainIsContinuousWithBoundedWidth) {
    cvar_xs& t = mod_data::cvar_xs_a(1);
    const float e = 5.9f;
    t.elv = zmin + e;
    const auto area = [&](float y) { return y > e ? 1000.0f * (y - e) * (y - e) : 0.0f; };
    for (int k = 1; k <= np; ++k) t.area_ob(k) = area(static_cast<float>(k));
    float last = 0.0f, z_last = zmin + 5.0f;
    for (int i = 1; i <= 1500; ++i) {
        const float y = 5.0f + 0.001f * static_cast<float>(i), z = zmin + y;
        SCOPED_TRACE(y);
        const cvar_values r = cvar(0.0f, 500.0f, z, 1);
        const float av = r.av - 0.001f;
        EXPECT_GE(av, last - 1e-4f);
        EXPECT_LE(av - last, 1200.0f * (z - z_last) + 1e-3f);  // no step: within the widest width
        EXPECT_GE(r.dav, 0.0f);
        EXPECT_LE(r.dav, 1200.0f + 0.5f);
        last = av;
        z_last = z;
    }
}

// On-demand tables: interpolation between computed rows in the four groups; at or
// below the first row the precomputed table answers; a row without conveyance gets
// the floors of its first row. Rows are filled here, so no row is computed on demand.
// Table 1 of four rows from 100 to 103 ft, every value rising linearly: areas (total, left,
// channel, right) 30, 5, 20, 5 ft2 a foot, conveyances ten times those, top width 30 ft
// where there is area, storage 2 ft2 a foot in the total.
xs_tab& fill_on_demand_table() {
    mod_cxs::xs_tab_alloc();
    mod_cxs::xs_tab_var_alloc(1, 4);
    xs_tab& t = mod_cxs::xs_tab_a(1);
    const float elev[] = {100.0f, 101.0f, 102.0f, 103.0f};
    for (int r = 1; r <= 4; ++r) {
        const float y = static_cast<float>(r - 1);
        t.wsel_a(r) = elev[r - 1];
        // groups: 1 total, 2 left, 3 channel, 4 right
        const float a[4] = {30.0f * y, 5.0f * y, 20.0f * y, 5.0f * y};
        const float k[4] = {300.0f * y, 50.0f * y, 200.0f * y, 50.0f * y};
        for (int c = 1; c <= 4; ++c) {
            t.put(xs_tab::area, c, r) = a[c - 1];
            t.put(xs_tab::conv, c, r) = k[c - 1];
            t.put(xs_tab::top_width, c, r) = a[c - 1] > 0.0f ? 30.0f : 0.0f;
            t.put(xs_tab::storage, c, r) = c == 1 ? 2.0f * y : 0.0f;
        }
    }
    return t;
}

TEST_F(Properties, OnDemandTable) {
    xs_tab& t = fill_on_demand_table();
    const cvar_values v = cvar(0.0f, 100.0f, 101.5f, 1);
    EXPECT_FLOAT_EQ(v.cch, 300.0f);
    EXPECT_FLOAT_EQ(v.dcc, 200.0f);
    EXPECT_FLOAT_EQ(v.cv, 150.0f);
    EXPECT_FLOAT_EQ(v.ac, 30.0f);
    EXPECT_FLOAT_EQ(v.av, 15.0f);
    EXPECT_FLOAT_EQ(v.dav, 10.0f);
    EXPECT_FLOAT_EQ(v.s, 3.0f);
    EXPECT_FLOAT_EQ(v.ds, 2.0f);
    EXPECT_FLOAT_EQ(v.topwidth, 30.0f);
    EXPECT_EQ(t.row_last, 2);
    // At the first row: the precomputed table (its invert at 100) gives the values.
    const cvar_values at = cvar(0.0f, 100.0f, 100.0f, 1);
    EXPECT_EQ(at.ac, 0.001f);
    // No conveyance in a row above the first: floors from the first computed row
    // (all zero there, so the channel floor 0.0001), areas likewise.
    for (int c = 1; c <= 4; ++c) t.put(xs_tab::conv, c, 3) = 0.0f;
    for (int c = 1; c <= 4; ++c) t.put(xs_tab::conv, c, 4) = 0.0f;
    const hydvar_values h = hydvar_get(1, 102.5f, 100.0f);
    EXPECT_FLOAT_EQ(h.conv[2], 0.0001f);
    EXPECT_FLOAT_EQ(h.conv[0], 0.0001f);
    EXPECT_FLOAT_EQ(h.area[2], 50.0f);  // interpolated area above its floor
    mod_cxs::is_xs_tab = false;
}

// The network rows' look-up of an on-demand table gives every value and slope they read as
// the full look-up does, and as the table's rising values give them by hand: at 101.5 ft the
// channel area 30 ft2 (20 a foot), the overbank area 15 ft2 (10 a foot), the channel
// conveyance 300 (200 a foot), the overbank 150 (100 a foot), the storage 3 ft2 (2 a foot)
// and the top width 30 ft.
TEST_F(Properties, OnDemandTableRowsTakeTheSlopesOfTheFullLookUp) {
    fill_on_demand_table();
    mod_cxs::is_xs_tab = true;
    for (const float z : {101.5f, 102.25f}) {
        cvar_values r;
        cvar_rows(100.0f, z, 1, r);
        const hydvar_values h = hydvar_get(1, z, 100.0f);
        EXPECT_EQ(r.ac, h.area[2]) << z;
        EXPECT_EQ(r.av, std::max(h.area[1] + h.area[3], 0.001f)) << z;
        EXPECT_EQ(r.dac, h.d_area[2]) << z;
        EXPECT_EQ(r.dav, h.d_area[1] + h.d_area[3]) << z;
        EXPECT_EQ(r.cch, h.conv[2]) << z;
        EXPECT_EQ(r.cv, h.conv[1] + h.conv[3]) << z;
        EXPECT_EQ(r.dcc, h.d_conv[2]) << z;
        EXPECT_EQ(r.dcv, h.d_conv[1] + h.d_conv[3]) << z;
        EXPECT_EQ(r.s, h.storage[0]) << z;
        EXPECT_EQ(r.ds, h.d_storage[0]) << z;
        EXPECT_EQ(r.topwidth, h.top_width[0]) << z;
    }
    cvar_values r;
    cvar_rows(100.0f, 101.5f, 1, r);
    EXPECT_FLOAT_EQ(r.ac, 30.0f);
    EXPECT_FLOAT_EQ(r.dac, 20.0f);
    EXPECT_FLOAT_EQ(r.av, 15.0f);
    EXPECT_FLOAT_EQ(r.dav, 10.0f);
    EXPECT_FLOAT_EQ(r.cch, 300.0f);
    EXPECT_FLOAT_EQ(r.dcc, 200.0f);
    EXPECT_FLOAT_EQ(r.cv, 150.0f);
    EXPECT_FLOAT_EQ(r.dcv, 100.0f);
    EXPECT_FLOAT_EQ(r.s, 3.0f);
    EXPECT_FLOAT_EQ(r.ds, 2.0f);
    EXPECT_FLOAT_EQ(r.topwidth, 30.0f);
    mod_cxs::is_xs_tab = false;
}

// A compact table (the channel and overbank areas and conveyances of each point), and one
// whose channel areas another table holds (the overbank area and the conveyances of each
// point; here the channel areas of the full table, laid out apart): at stages in every
// branch of the lookup (below, at and above the invert, the pilot row, the regular rows
// below the storage and overbank elevations and above them, above the last row, the slot)
// both lookups give the areas, the conveyances and their slopes to the bit of the full
// table's, and not-a-number for the storage and the top width it no longer keeps; the
// channel and total velocities formed from them are the full table's. A table whose channel
// areas are shared takes its own back as the compact table's, to the bit. Truth: the full
// table's lookup and values.
TEST_F(Properties, CompactTableGivesTheFullTablesChannelValues) {
    constexpr int ntab = 6;  // 1, 2 full; 3, 4 compact; 5, 6 channel areas shared
    mod_cxs::ncs = ntab;
    mod_cxs::cxs_alloc(ntab);
    mod_tepo::alloc_node2ics(ntab);
    for (int i = 1; i <= ntab; ++i) mod_tepo::ics2node(i) = i;
    mod_data::cvar_xs_a.allocate(ntab);
    mod_misc::mod_misc_alloc(ntab);
    for (int i = 1; i <= ntab; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        fill_table(t, i % 2 == 0);
        // below the banks a point of overbank area -0, and one of overbank conveyance
        // without overbank area: the first point kept with its overbank values
        if (i % 2 == 0)
            t.conv_ob(4) = 7.0f;
        else
            t.area_ob(3) = -0.0f;
    }
    for (int i = 3; i <= ntab; ++i) mod_data::cvar_xs_a(i).compact();
    // the channel areas of tables 5 and 6 held apart, as another table of the run holds them
    static std::vector<float> areas[2];
    for (int j = 0; j < 2; ++j) {
        areas[j].clear();
        for (int k = 1; k <= mod_data::cvar_xs_a(1 + j).points_alloc(); ++k)
            areas[j].push_back(std::as_const(mod_data::cvar_xs_a(1 + j)).area_ch(k));
    }
    const auto area_at = [](const cvar_xs& t, int32_t k) {
        const long i = 1 + (&t - &mod_data::cvar_xs_a(1));  // table 5 or 6
        return areas[i - 5][static_cast<std::size_t>(k - 1)];
    };
    for (int j = 0; j < 2; ++j) mod_data::cvar_xs_a(5 + j).share_channel_area(area_at);
    ASSERT_TRUE(mod_data::cvar_xs_a(3).is_compact());
    ASSERT_EQ(mod_data::cvar_xs_a(4).points_alloc(), np + 1);
    ASSERT_EQ(mod_data::cvar_xs_a(3).width, cvar_xs::compact_values);
    ASSERT_TRUE(mod_data::cvar_xs_a(5).is_shared());
    ASSERT_EQ(mod_data::cvar_xs_a(6).points_alloc(), np + 1);
    ASSERT_EQ(mod_data::cvar_xs_a(5).width, cvar_xs::shared_values);
    // the points below the first with an overbank value other than +0 kept bare
    for (int i = 3; i <= ntab; ++i) EXPECT_EQ(mod_data::cvar_xs_a(i).bare, i % 2 == 0 ? 3 : 2) << i;

    const auto bits = [](float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    const float depths[] = {-0.3f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.5f, 3.0f, 4.2f,
                            5.0f,  5.5f, 6.5f,  8.0f, 9.99f, 10.0f, 10.6f, 12.0f};
    for (const bool slot : {false, true}) {
        for (int i = 1; i <= ntab; ++i) {
            mod_data::cvar_xs_a(i).z_slot = slot ? zmin + 9.5f : 3.4e38f;
            mod_data::cvar_xs_a(i).w_slot = slot ? 2.0f : 0.0f;
        }
        for (const int full : {1, 2}) {
          for (const int form : {2, 4}) {  // compact, channel areas shared
            const int compact = full + form;
            for (const float d : depths) {
                for (const bool rows : {false, true}) {
                    mod_misc::n_is_wsel_below_invert = 0;
                    const float z = zmin + d, q = 700.0f;
                    const cvar_values a = rows ? cvar_rows(q, z, full) : cvar(0.0f, q, z, full);
                    const cvar_values b = rows ? cvar_rows(q, z, compact) : cvar(0.0f, q, z, compact);
                    const float kept_a[] = {a.ac, a.dac, a.cch, a.dcc, a.cv, a.dcv, a.av, a.dav};
                    const float kept_b[] = {b.ac, b.dac, b.cch, b.dcc, b.cv, b.dcv, b.av, b.dav};
                    for (int k = 0; k < 8; ++k)
                        EXPECT_EQ(bits(kept_a[k]), bits(kept_b[k]))
                            << "value " << k << " depth " << d << " table " << full << " rows " << rows
                            << " slot " << slot;
                    const float phi_a = a.cch / (a.cch + a.cv), phi_b = b.cch / (b.cch + b.cv);
                    EXPECT_EQ(bits(phi_a * q / a.ac), bits(phi_b * q / b.ac)) << d;
                    EXPECT_EQ(bits(q / (a.ac + a.av)), bits(q / (b.ac + b.av))) << d;
                    // the top width (no slot) and above the storage elevation the storage area
                    // come from points the compact table does not keep
                    if (!(slot && d >= 9.5f) && d > 0.0f) EXPECT_TRUE(std::isnan(b.topwidth)) << d;
                    if (!(slot && d >= 9.5f) && d > 3.0f) EXPECT_TRUE(std::isnan(b.s)) << d;
                }
            }
          }
        }
    }
    for (int j = 0; j < 2; ++j) {
        cvar_xs& t = mod_data::cvar_xs_a(5 + j);
        t.own_channel_area();
        const cvar_xs& c = mod_data::cvar_xs_a(3 + j);
        ASSERT_EQ(t.width, cvar_xs::compact_values);
        ASSERT_EQ(t.pt_a.size(), c.pt_a.size());
        for (long v = 0; v < c.pt_a.size(); ++v) EXPECT_EQ(bits(t.pt_a.data()[v]), bits(c.pt_a.data()[v])) << v;
    }
}
