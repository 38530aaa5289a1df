// Cell volume tables and face property tables of the 1D grid: values on segments, at the
// points, below and above the table, the skip of an unchanged water surface, NaN, and that
// the remembered segment never changes a result (truth: the tables' straight lines by hand).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "solver/fv1d_bath_tables.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridbathcell1d;
using namespace gridbathface1d;

GridBathCell1D cell_table() {
    GridBathCell1D c;
    allocatebathcell(c, 3);
    c.elev = {100.0, 102.0, 105.0};
    c.surfarea = {10.0, 20.0, 30.0};
    c.volume = {0.0, 20.0, 80.0};
    return c;
}

TEST(Fv1dTables, CellLookups) {
    struct Case {
        double ws, area, vol;
        int lastidx;
    };
    const Case cases[] = {
        {101.0, 10.0, 10.0, 2},   // segment (1, 2): area of its lower point, volume linear
        {102.0, 10.0, 20.0, 2},   // at point 2: its volume exactly
        {103.5, 20.0, 50.0, 3},
        {105.0, 20.0, 80.0, 3},
        {99.0, 10.0, 0.0, 1},     // below the table: volume 0, first area
        {100.0, 10.0, 0.0, 1},
        {107.0, 30.0, 140.0, 3},  // a prism of the top area above the top
    };
    for (int hint = 1; hint <= 3; ++hint)
        for (const Case& k : cases) {
            GridBathCell1D c = cell_table();
            c.lastidx = hint;
            double last = -std::numeric_limits<double>::max(), area = -1.0, vol = -1.0;
            updatebathcell(c, k.ws, last, area, vol);
            EXPECT_DOUBLE_EQ(area, k.area) << k.ws << " hint " << hint;
            EXPECT_DOUBLE_EQ(vol, k.vol) << k.ws << " hint " << hint;
            EXPECT_EQ(c.lastidx, k.lastidx);
            EXPECT_EQ(last, k.ws);
            // the same water surface again writes nothing
            area = vol = -1.0;
            updatebathcell(c, k.ws, last, area, vol);
            EXPECT_EQ(area, -1.0);
            // the segment's straight line without search or skip
            if (c.lastidx >= 2) {
                bathcellget(c, k.ws, area, vol);
                if (k.ws > 100.0 && k.ws <= 105.0) {
                    EXPECT_DOUBLE_EQ(vol, k.vol);
                }
            }
        }
    // NaN: remembered, nothing written, the segment kept
    GridBathCell1D c = cell_table();
    c.lastidx = 2;
    double last = 0.0, area = -1.0, vol = -1.0;
    updatebathcell(c, std::nan(""), last, area, vol);
    EXPECT_TRUE(std::isnan(last));
    EXPECT_EQ(area, -1.0);
    EXPECT_EQ(c.lastidx, 2);
    // no table: untouched, the remembered surface included
    GridBathCell1D none;
    last = 5.0;
    updatebathcell(none, 101.0, last, area, vol);
    EXPECT_EQ(last, 5.0);
    // a one-point table: volume 0 at and below it, a prism above
    GridBathCell1D one;
    allocatebathcell(one, 1);
    one.elev = {10.0};
    one.surfarea = {4.0};
    one.volume = {7.0};
    last = 0.0;
    updatebathcell(one, 10.0, last, area, vol);
    EXPECT_EQ(vol, 0.0);
    updatebathcell(one, 12.0, last, area, vol);
    EXPECT_DOUBLE_EQ(vol, 7.0 + 2.0 * 4.0);
}

GridBathFace1D face_table() {
    GridBathFace1D f;
    allocatebathface(f, 3);
    setcolumn(f, col_elev, {10.0, 12.0, 16.0});
    setcolumn(f, col_area_chan, {0.0, 40.0, 120.0});
    setcolumn(f, col_hydrad_chan, {0.0, 1.5, 3.0});
    setcolumn(f, col_mann_chan, {0.03, 0.03, 0.04});
    setcolumn(f, col_area_left, {0.0, 0.0, 30.0});
    setcolumn(f, col_hydrad_left, {0.0, 0.0, 0.0});
    setcolumn(f, col_mann_left, {0.06, 0.06, 0.06});
    setcolumn(f, col_area_right, {0.0, 0.0, 0.0});
    setcolumn(f, col_hydrad_right, {0.0, 0.0, 0.0});
    setcolumn(f, col_mann_right, {0.05, 0.05, 0.05});
    return f;
}

TEST(Fv1dTables, FaceLookups) {
    double v[9];
    const FaceValues out{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    for (int hint = 1; hint <= 3; ++hint) {
        GridBathFace1D f = face_table();
        f.lastidx = hint;
        double last = -std::numeric_limits<double>::max();
        updatebathface(f, 14.0, 20.0, 10.0, 0.0, last, out);  // half way on segment (2, 3)
        EXPECT_DOUBLE_EQ(v[0], 80.0);
        EXPECT_DOUBLE_EQ(v[1], 2.25);
        EXPECT_DOUBLE_EQ(v[2], 0.035);  // n is interpolated too
        EXPECT_DOUBLE_EQ(v[3], 15.0);
        EXPECT_EQ(f.lastidx, 3);
        updatebathface(f, 12.0, 20.0, 10.0, 0.0, last, out);  // at point 2 exactly
        EXPECT_DOUBLE_EQ(v[0], 40.0);
        EXPECT_DOUBLE_EQ(v[1], 1.5);
        EXPECT_EQ(f.lastidx, 2);
        updatebathface(f, 9.0, 20.0, 10.0, 0.0, last, out);  // below: point 1
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[2], 0.03);
        EXPECT_EQ(f.lastidx, 1);
        // above the top: areas grow by width x depth above it; the radius scales with the
        // channel area, is the depth where the top radius is 0; zero width keeps the area
        updatebathface(f, 18.0, 20.0, 10.0, 0.0, last, out);
        EXPECT_DOUBLE_EQ(v[0], 160.0);
        EXPECT_DOUBLE_EQ(v[1], 3.0 * 160.0 / 120.0);
        EXPECT_DOUBLE_EQ(v[2], 0.04);
        EXPECT_DOUBLE_EQ(v[3], 50.0);
        EXPECT_DOUBLE_EQ(v[4], 2.0);
        EXPECT_DOUBLE_EQ(v[6], 0.0);
        EXPECT_EQ(f.lastidx, 3);
        // an unchanged water surface writes nothing
        v[0] = -1.0;
        updatebathface(f, 18.0, 20.0, 10.0, 0.0, last, out);
        EXPECT_EQ(v[0], -1.0);
        // the segment's straight line, no search: segment (2, 3) extended to 18
        bathfaceget(f, 18.0, out);
        EXPECT_DOUBLE_EQ(v[0], 160.0);
    }
}

// The total area and top width at any water surface, from every remembered segment, against
// the table's rows by hand: the areas on their segment's line, the top width the segment's rise
// of the total area per foot, above the top the three widths, nothing at or below point 1.
TEST(Fv1dTables, FaceTotalsAtAnyWaterSurface) {
    struct Case {
        double ws, area, top;
    };
    const Case cases[] = {{14.0, 80.0 + 15.0, (120.0 + 30.0 - 40.0) / 4.0},
                          {12.0, 40.0, 40.0 / 2.0},  // at point 2: the segment below it
                          {11.0, 20.0, 20.0},
                          {18.0, 150.0 + 2.0 * 30.0, 30.0},
                          {10.0, 0.0, 0.0},
                          {9.0, 0.0, 0.0}};
    for (int hint = 0; hint <= 3; ++hint)
        for (const Case& c : cases) {
            GridBathFace1D f = face_table();
            f.lastidx = hint;
            const FaceTotals t = bathfacetotals(f, c.ws, 20.0, 10.0, 0.0);
            EXPECT_DOUBLE_EQ(t.area, c.area) << c.ws << " from " << hint;
            EXPECT_DOUBLE_EQ(t.top, c.top) << c.ws << " from " << hint;
            EXPECT_EQ(f.lastidx, hint);  // reads only
        }
}

// Table t gives the bits of table truth at every level of a sweep, from every remembered point
// in turn: the nine values of each lookup (widths 20, 10 and `right` ft above the top), the values a
// quarter foot above on the segment found, and the total area and top width.
template <std::size_t N>
void expect_same_lookups(GridBathFace1D& truth, GridBathFace1D& t, const double (&levels)[N], double right = 3.0) {
    for (int hint = 1; hint <= truth.npts; ++hint) {
        truth.lastidx = t.lastidx = hint;
        double lw = -1.0e300, lt = -1.0e300;
        for (double ws : levels) {
            double a[9] = {}, b[9] = {};
            updatebathface(truth, ws, 20.0, 10.0, right, lw, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
            updatebathface(t, ws, 20.0, 10.0, right, lt, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
            EXPECT_EQ(t.lastidx, truth.lastidx);
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws << " " << i;
            bathfaceget(truth, ws + 0.25, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
            bathfaceget(t, ws + 0.25, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws << " " << i;
            const FaceTotals x = bathfacetotals(truth, ws, 20.0, 10.0, right), y = bathfacetotals(t, ws, 20.0, 10.0, right);
            EXPECT_EQ(std::bit_cast<uint64_t>(x.area), std::bit_cast<uint64_t>(y.area)) << ws;
            EXPECT_EQ(std::bit_cast<uint64_t>(x.top), std::bit_cast<uint64_t>(y.top)) << ws;
        }
    }
}

// A table whose n columns are each one value keeps them once: every lookup (on segments, at
// points, below, above, from every remembered segment, the unchanged-level skip, the
// segment's line beyond it) gives the bits of the table before packing; a table whose n
// varies keeps its rows as they are.
TEST(Fv1dTables, PackedNGivesTheSameLookups) {
    GridBathFace1D full = face_table();
    setcolumn(full, col_mann_chan, {0.03, 0.03, 0.03});
    GridBathFace1D packed = full;
    packbathface(packed);
    ASSERT_TRUE(packed.packed());
    EXPECT_EQ(packed.rows.size(), 3 * packed_columns);
    for (int k = 1; k <= 3; ++k)
        for (int c = 0; c < face_columns; ++c)
            EXPECT_EQ(packed.at(static_cast<column>(c), k), full.at(static_cast<column>(c), k)) << k << " " << c;
    // (12.0 after 13.3: the lower point of the segment of the last lookup lies below it)
    const double levels[] = {9.0, 10.0, 10.7, 12.0, 13.3, 12.0, 15.999, 16.0, 16.5, 21.0, 21.0, 11.1, 10.0};
    expect_same_lookups(full, packed, levels, 0.0);
    // a write into the segment of the last lookup (and a rescale) is seen by the next lookup on it
    const auto same_lookup = [&](double ws) {
        double lf = -1.0e300, lp = -1.0e300, a[9] = {}, b[9] = {};
        updatebathface(full, ws, 20.0, 10.0, 0.0, lf, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
        updatebathface(packed, ws, 20.0, 10.0, 0.0, lp, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
        for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws << " " << i;
        return a[0];
    };
    same_lookup(13.3);
    full.area_chan(3) = packed.area_chan(3) = 130.0;
    EXPECT_DOUBLE_EQ(same_lookup(14.0), 85.0);  // half way from 40 to 130
    rescalebathface(full, 0.5);
    rescalebathface(packed, 0.5);
    for (int k = 1; k <= 3; ++k)
        for (int c = 0; c < face_columns; ++c)
            EXPECT_EQ(packed.at(static_cast<column>(c), k), full.at(static_cast<column>(c), k)) << k << " " << c;
    EXPECT_DOUBLE_EQ(same_lookup(7.0), 85.0 / 4.0);
    GridBathFace1D varying = face_table();  // channel n 0.03, 0.03, 0.04
    packbathface(varying);
    EXPECT_FALSE(varying.packed());
    EXPECT_EQ(varying.mann_chan(3), 0.04);
}

// A cell table kept as its single-precision rows gives, for every lookup, the bits of the
// table of doubles filled from the same values, its top surface area a double of its own; a
// rescale gives it lists of doubles scaled as those of the other.
TEST(Fv1dTables, SourceCellGivesTheDoublesLookups) {
    const float rows[3][3] = {{100.3f, 10.7f, 0.0f}, {102.1f, 20.3f, 21.9f}, {105.7f, 30.1f, 93.3f}};
    const double top = 31.123456789;  // not a float
    GridBathCell1D src, dbl;
    allocatebathcellsource(src, 3);
    allocatebathcell(dbl, 3);
    for (int k = 1; k <= 3; ++k) {
        for (int c = 0; c < 3; ++c) src.src(3 * k - 2 + c) = rows[k - 1][c];
        dbl.elev(k) = rows[k - 1][0];
        dbl.surfarea(k) = rows[k - 1][1];
        dbl.volume(k) = rows[k - 1][2];
    }
    src.top_surfarea = dbl.surfarea(3) = top;
    EXPECT_FALSE(src.elev.allocated());
    EXPECT_EQ(src.surfarea_at(3), top);
    // (point 2's elevation after 105.7: the lower point of the segment of the last lookup lies
    // below it)
    const double levels[] = {99.0,  100.3, 101.0, 102.1, 104.0, 105.7, static_cast<double>(rows[1][0]),
                             104.0, 107.9, 107.9, 100.9, 99.0};
    for (int hint = 1; hint <= 3; ++hint) {
        src.lastidx = dbl.lastidx = hint;
        double ls = -1.0e300, ld = -1.0e300;
        for (double ws : levels) {
            double a[2] = {-1.0, -1.0}, b[2] = {-1.0, -1.0};
            updatebathcell(dbl, ws, ld, a[0], a[1]);
            updatebathcell(src, ws, ls, b[0], b[1]);
            EXPECT_EQ(src.lastidx, dbl.lastidx);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws;
            bathcellget(dbl, ws + 0.25, a[0], a[1]);
            bathcellget(src, ws + 0.25, b[0], b[1]);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws;
        }
    }
    rescalebathcell(src, 0.3048);
    rescalebathcell(dbl, 0.3048);
    EXPECT_FALSE(src.source());
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(std::bit_cast<uint64_t>(src.elev(k)), std::bit_cast<uint64_t>(dbl.elev(k)));
        EXPECT_EQ(std::bit_cast<uint64_t>(src.surfarea(k)), std::bit_cast<uint64_t>(dbl.surfarea(k)));
        EXPECT_EQ(std::bit_cast<uint64_t>(src.volume(k)), std::bit_cast<uint64_t>(dbl.volume(k)));
    }
}

// A table kept as its single-precision values gives, for every lookup, the bits of the table
// of doubles filled from the same values by hand (elevation and areas widened, radius = area
// over perimeter, 0 at a point without one, n times its scale), with its n varying or held
// once; a write gives it rows of doubles with the same values.
TEST(Fv1dTables, SourceTableGivesTheDoublesLookups) {
    const double scale = std::pow(3.28084, -1.0 / 3.0);
    // elevation, channel area, perimeter, n; left area, perimeter, n; right area, perimeter, n
    const float rows[4][10] = {{10.1f, 0.0f, 0.0f, 0.031f, 0.0f, 0.0f, 0.061f, 0.0f, 0.0f, 0.05f},
                               {11.3f, 33.7f, 21.9f, 0.031f, 0.0f, 0.0f, 0.061f, 1.3f, 0.0f, 0.05f},
                               {12.7f, 71.3f, 24.1f, 0.031f, 5.1f, 7.7f, 0.061f, 2.9f, 6.1f, 0.05f},
                               {15.9f, 160.1f, 29.3f, 0.037f, 19.9f, 13.3f, 0.061f, 9.7f, 9.9f, 0.05f}};
    for (bool varying : {true, false}) {
        GridBathFace1D src, dbl;
        allocatebathfacesource(src, 4, scale);
        allocatebathface(dbl, 4);
        for (int k = 1; k <= 4; ++k)
            for (int c = 0; c < face_columns; ++c) {
                float x = rows[k - 1][c];
                if (!varying && c == col_mann_chan) x = 0.031f;
                src.source_row(k)[c] = x;
                const auto col = static_cast<column>(c);
                if (col == col_hydrad_chan || col == col_hydrad_left || col == col_hydrad_right)
                    dbl.at(col, k) = x > 0.0f ? static_cast<double>(rows[k - 1][c - 1]) / static_cast<double>(x) : 0.0;
                else if (is_mann(col))
                    dbl.at(col, k) = static_cast<double>(x) * scale;
                else
                    dbl.at(col, k) = x;
            }
        packbathface(src);
        packbathface(dbl);
        if (!varying) {
            // a table made with its n held once from the start is the table the packing leaves
            GridBathFace1D direct;
            allocatebathfacesourcepacked(direct, 4, scale, 0.031f, 0.061f, 0.05f);
            for (int k = 1; k <= 4; ++k)
                for (int c = 0; c < face_columns; ++c)
                    if (!is_mann(static_cast<column>(c)))
                        direct.source_row(k)[direct.place(static_cast<column>(c))] = rows[k - 1][c];
            EXPECT_TRUE(direct.packed());
            EXPECT_TRUE(direct.source());
            EXPECT_EQ(direct.npts, src.npts);
            EXPECT_EQ(direct.lastidx, src.lastidx);
            EXPECT_EQ(direct.mann_scale, src.mann_scale);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::bit_cast<uint64_t>(direct.mann_once[i]), std::bit_cast<uint64_t>(src.mann_once[i])) << i;
            ASSERT_EQ(direct.src.size(), src.src.size());
            for (long j = 1; j <= static_cast<long>(src.src.size()); ++j)
                EXPECT_EQ(std::bit_cast<uint32_t>(direct.src(j)), std::bit_cast<uint32_t>(src.src(j))) << j;
        }
        ASSERT_EQ(src.packed(), !varying);
        ASSERT_EQ(dbl.packed(), !varying);
        EXPECT_TRUE(src.source());
        EXPECT_FALSE(src.rows.allocated());
        EXPECT_EQ(src.src.size(), 4 * src.width);
        const double levels[] = {9.0, 10.1, 10.7, 11.3, 12.0, 15.899, 15.9, 16.5, 21.0, 21.0, 11.1, 10.1};
        expect_same_lookups(dbl, src, levels);
        EXPECT_TRUE(src.source());  // lookups leave the single-precision values in place
        src.elev(1) = src.elev(1);  // a write: rows of doubles of its own
        EXPECT_FALSE(src.source());
        EXPECT_EQ(src.rows.size(), 4 * src.width);
        for (int k = 1; k <= 4; ++k)
            for (int c = 0; c < face_columns; ++c) {
                const auto col = static_cast<column>(c);
                EXPECT_EQ(std::bit_cast<uint64_t>(src.at(col, k)), std::bit_cast<uint64_t>(dbl.at(col, k))) << k << " " << c;
            }
    }
}

// A packed single-precision table whose lowest points have no overbank keeps those points
// without their overbank values, and every read gives the bits of the same table kept
// whole: lookups on every segment from every remembered point, the points below the banks,
// the totals, the values at each point; a point with a -0 overbank value ends the bare
// points (its bits are kept); a write takes the whole rows back. Truth: the uncompacted table.
TEST(Fv1dTables, CompactedTableGivesTheWholeTablesLookups) {
    const double scale = std::pow(3.28084, -1.0 / 3.0);
    // elevation, channel area, perimeter; left area, perimeter; right area, perimeter
    const float rows[6][7] = {{10.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                              {11.3f, 33.7f, 21.9f, 0.0f, 0.0f, 0.0f, 0.0f},
                              {12.7f, 71.3f, 24.1f, 0.0f, 0.0f, 0.0f, 0.0f},
                              {13.2f, 90.5f, 25.0f, 0.0f, 0.0f, 1.3f, 4.0f},
                              {14.6f, 131.1f, 25.0f, 5.1f, 7.7f, 2.9f, 6.1f},
                              {15.9f, 160.1f, 25.0f, 19.9f, 13.3f, 9.7f, 9.9f}};
    const auto make = [&](GridBathFace1D& t, float right_area_3) {
        allocatebathfacesourcepacked(t, 6, scale, 0.031f, 0.061f, 0.05f);
        for (int k = 1; k <= 6; ++k)
            for (int c = 0; c < packed_columns; ++c) t.source_row(k)[c] = rows[k - 1][c];
        t.source_row(3)[packed_place(col_area_right)] = right_area_3;
    };
    struct Case {
        float right_area_3;  // the right area of point 3
        int bare;            // points kept without their overbank
    };
    for (const Case cs : {Case{0.0f, 3}, Case{-0.0f, 2}}) {
        GridBathFace1D whole, compact;
        make(whole, cs.right_area_3);
        make(compact, cs.right_area_3);
        compactbathface(compact);
        ASSERT_EQ(compact.bare, cs.bare);
        EXPECT_TRUE(compact.source());
        EXPECT_EQ(compact.src.size(), 3 * cs.bare + packed_columns * (6 - cs.bare));
        for (int k = 1; k <= 6; ++k)
            for (int c = 0; c < face_columns; ++c) {
                const auto col = static_cast<column>(c);
                EXPECT_EQ(std::bit_cast<uint64_t>(std::as_const(compact).at(col, k)),
                          std::bit_cast<uint64_t>(std::as_const(whole).at(col, k)))
                    << k << " " << c;
            }
        const double levels[] = {9.0, 10.1, 10.7, 11.3, 12.0, 12.7, 13.0, 14.0, 15.899, 15.9, 16.5, 12.2, 10.5, 10.1};
        expect_same_lookups(whole, compact, levels);
        // a write into a row takes the whole rows back, every value as it was
        compact.source_row(6)[0] = rows[5][0];
        EXPECT_EQ(compact.bare, 0);
        ASSERT_EQ(compact.src.size(), whole.src.size());
        for (long j = 1; j <= static_cast<long>(whole.src.size()); ++j)
            EXPECT_EQ(std::bit_cast<uint32_t>(compact.src(j)), std::bit_cast<uint32_t>(whole.src(j))) << j;
    }
    // a table of ten columns (n at every point) and a table of doubles are left whole
    GridBathFace1D ten, dbl = face_table();
    allocatebathfacesource(ten, 2, scale);
    compactbathface(ten);
    compactbathface(dbl);
    EXPECT_EQ(ten.bare, 0);
    EXPECT_EQ(dbl.bare, 0);
}

TEST(Fv1dTables, Rescale) {
    GridBathCell1D c = cell_table();
    rescalebathcell(c, 2.0);
    EXPECT_EQ(c.elev(2), 204.0);
    EXPECT_EQ(c.surfarea(2), 80.0);
    EXPECT_EQ(c.volume(3), 640.0);
    GridBathFace1D f = face_table();
    rescalebathface(f, 0.5);
    EXPECT_EQ(f.elev(3), 8.0);
    EXPECT_EQ(f.area_chan(3), 30.0);
    EXPECT_EQ(f.hydrad_chan(3), 1.5);
    EXPECT_EQ(f.mann_chan(3), 0.04);
    deallocatebathface(f);
    EXPECT_EQ(f.npts, 3);  // the count stays
    EXPECT_FALSE(f.allocated());
}

}  // namespace
}  // namespace wep
