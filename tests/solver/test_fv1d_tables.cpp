// Cell volume tables and face property tables of the 1D grid: values on segments, at the
// points, below and above the table, the skip of an unchanged water surface, NaN, and that
// the remembered segment never changes a result (truth: the tables' straight lines by hand).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
    const double levels[] = {9.0, 10.0, 10.7, 12.0, 13.3, 15.999, 16.0, 16.5, 21.0, 21.0, 11.1, 10.0};
    for (int hint = 1; hint <= 3; ++hint) {
        full.lastidx = packed.lastidx = hint;
        double lf = -1.0e300, lp = -1.0e300;
        for (double ws : levels) {
            double a[9] = {}, b[9] = {};
            updatebathface(full, ws, 20.0, 10.0, 0.0, lf, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
            updatebathface(packed, ws, 20.0, 10.0, 0.0, lp, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
            EXPECT_EQ(packed.lastidx, full.lastidx);
            for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws << " " << i;
            bathfaceget(full, ws + 0.25, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
            bathfaceget(packed, ws + 0.25, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
            for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << ws << " " << i;
        }
    }
    rescalebathface(full, 0.5);
    rescalebathface(packed, 0.5);
    for (int k = 1; k <= 3; ++k)
        for (int c = 0; c < face_columns; ++c)
            EXPECT_EQ(packed.at(static_cast<column>(c), k), full.at(static_cast<column>(c), k)) << k << " " << c;
    GridBathFace1D varying = face_table();  // channel n 0.03, 0.03, 0.04
    packbathface(varying);
    EXPECT_FALSE(varying.packed());
    EXPECT_EQ(varying.mann_chan(3), 0.04);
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
