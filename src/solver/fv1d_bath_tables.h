// Property tables of a 1D finite-volume grid as functions of the water surface: per cell the
// stored volume and the water-surface area (`GridBathCell1D`), per cross-section face the
// channel and overbank flow areas, hydraulic radii and Manning's n (`GridBathFace1D`). The
// lookups remember the segment of their last lookup (`lastidx`) and skip a water surface
// equal to the caller's remembered one, since the solver looks every table up in every
// iteration.
//
//   gridbathcell1d: allocatebathcell, allocatebathcellsource, deallocatebathcell, rescalebathcell,
//                   updatebathcell(cell, ws, wslast, area, vol), bathcellget(cell, ws, area, vol)
//   gridbathface1d: allocatebathface, allocatebathfacesource[packed], setcolumn, packbathface, compactbathface,
//                   deallocatebathface,
//                   rescalebathface,
//                   updatebathface(face, ws, widths, wslast, nine results), bathfaceget,
//                   bathfacetotals(face, ws, widths)
//
// A cell's surface area is constant on each segment (the value at its lower point) and its
// volume linear, 0 at or below the first point and a prism of the top area above the top; a
// face returns point 1 at or below it and above the top grows each area by the width times
// the depth above the top (hydraulic radius scaled with the area, or that depth when the
// top radius is not positive). Units: ft, ft2, ft3; n in the solver's form (input n times
// 3.28084^(-1/3)). A lookup writes only the table's lastidx: one table per loop iteration.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/array.h"
#include "solver/held_list.h"

namespace wep {

namespace gridbathcell1d {
// A table filled from single-precision rows (allocatebathcellsource) keeps them, each row the
// elevation, the surface area and the volume as given, and the surface area of its top point
// as a double of its own (a reach cell's is the grid's plan area): the reads (elev_at,
// surfarea_at, volume_at, the lookups) form the doubles the filling would have stored. Such a
// table's three double lists are empty (held apart, one pointer each: see held_list.h);
// materialize gives it lists of its own (rescaling does).
struct GridBathCell1D {
    HeldList<double> elev;      // (npts) ascending
    HeldList<double> surfarea;  // (npts) water-surface area above elev(k) up to elev(k+1)
    HeldList<double> volume;    // (npts) volume at elev(k)
    Array1<float> src;        // (npts * 3) rows of a source table: elevation, surface area, volume
    double top_surfarea = 0.0;  // surface area at the top point of a source table
    int32_t npts = 0;         // 0: the cell has no table
    int32_t lastidx = 0;      // upper point of the segment of the last lookup
    // A source table's segment of its last lookup (0: none) with what the lookup read of its
    // rows, as the rows hold it: the elevations and volumes of its lower and upper point and
    // the surface area of its lower point, so that a lookup whose water surface stays on the
    // segment reads no row. Allocating, materializing and rescaling forget it.
    int32_t seg = 0;
    float seg_elev[2] = {}, seg_vol[2] = {};
    float seg_surfarea = 0.0f;

    bool source() const { return src.allocated(); }
    double elev_at(int32_t k) const { return source() ? static_cast<double>(src(3 * k - 2)) : elev(k); }
    double surfarea_at(int32_t k) const {
        if (!source()) return surfarea(k);
        return k == npts ? top_surfarea : static_cast<double>(src(3 * k - 1));
    }
    double volume_at(int32_t k) const { return source() ? static_cast<double>(src(3 * k)) : volume(k); }
    void materialize();
};
void allocatebathcell(GridBathCell1D& cell, int32_t n);
// A table of n points kept as single-precision rows (zeroed), filled through src; its top
// surface area is set apart (top_surfarea).
void allocatebathcellsource(GridBathCell1D& cell, int32_t n);
void deallocatebathcell(GridBathCell1D& cell);
void rescalebathcell(GridBathCell1D& cell, double f);
void updatebathcell(GridBathCell1D& cell, double ws, double& wslast, double& area, double& vol);
void bathcellget(const GridBathCell1D& cell, double ws, double& area, double& vol);
}  // namespace gridbathcell1d

namespace gridbathface1d {
// The columns of a face table, in the order of a row.
enum column : int32_t {
    col_elev,
    col_area_chan,
    col_hydrad_chan,
    col_mann_chan,
    col_area_left,
    col_hydrad_left,
    col_mann_left,
    col_area_right,
    col_hydrad_right,
    col_mann_right
};
inline constexpr int32_t face_columns = 10;

// Values in a row of a table whose n is held once: the columns without the three n.
inline constexpr int32_t packed_columns = 7;
// Place of a column that is not an n in a row of such a table.
constexpr int32_t packed_place(column c) { return c - c / 3; }
constexpr bool is_mann(column c) { return c == col_mann_chan || c == col_mann_left || c == col_mann_right; }

// The table's points row by row in one block: the values of point k lie together, so a
// lookup on a segment reads two adjacent rows. A filled table whose three n columns are each
// one value at every point holds them once (packbathface; rows of packed_columns values).
//
// A table filled from single-precision values (allocatebathfacesource) keeps those values
// instead of their doubles, in the same row layout: the elevation and the areas as given,
// in a radius column the wetted perimeter of the point (0 where the point has no radius)
// and in an n column the n as given (scaled by mann_scale). Every read forms the double the
// filling would have stored (the value widened, the area over the perimeter, the n times the
// scale), so lookups give the same bits either way at half the storage. A write into such a
// table (the non-const accessors) first gives it rows of doubles of its own.
//
// A packed table of single-precision values whose lowest points have no overbank (their
// four overbank values all +0, as below the banks) may keep those points without them
// (compactbathface): the first `bare` rows hold the elevation and the channel's two values
// only, the rows above them all packed_columns values. Reads of such a table give the same
// bits (an overbank value of a bare point is +0).
struct GridBathFace1D {
    HeldList<double> rows;      // (npts * width) doubles (held apart: a source table has none)
    Array1<float> src;          // (npts * width) single-precision values of a source table
    double mann_once[3] = {};   // channel, left, right n of a packed table
    double mann_scale = 1.0;    // factor of the n of a source table
    int32_t width = face_columns;
    int32_t npts = 0;
    int32_t lastidx = 0;
    int32_t bare = 0;           // leading points kept without their overbank values (compactbathface)
    // What a lookup on segment seg (0: none) forms from the segment's two rows before it takes
    // the water surface in, kept for the next lookup on it: the elevation of its upper point,
    // its elevation span, and per area and radius column (channel, left, right in turn) the
    // value at the upper point and the rise to it; and the elevation of its lower point, so
    // that a lookup whose water surface stays on the segment reads no row. Every write to the
    // table forgets it.
    int32_t seg = 0;
    double seg_top = 0.0, seg_span = 0.0, seg_bottom = 0.0;
    double seg_hi[6] = {}, seg_dv[6] = {};

    bool packed() const { return width != face_columns; }
    bool source() const { return src.allocated(); }
    // place of column c in a row
    int32_t place(column c) const { return packed() ? packed_place(c) : c; }
    // value of column c at point k (1-based); for a packed table an n is that of every point
    double& at(column c, int32_t k) {
        seg = 0;
        if (source()) materialize();
        if (packed()) {
            if (is_mann(c)) return mann_once[c / 3 - 1];
            return rows((k - 1) * packed_columns + packed_place(c) + 1);
        }
        return rows((k - 1) * face_columns + c + 1);
    }
    double at(column c, int32_t k) const {
        if (packed() && is_mann(c)) return mann_once[c / 3 - 1];
        if (source()) {
            if (k <= bare && place(c) >= bare_columns) return 0.0;  // an overbank value of a bare point
            return source_value(source_start(k), c);
        }
        return rows((k - 1) * width + place(c) + 1);
    }
    // Values a bare point keeps: the elevation and the channel's area and perimeter, the
    // first places of a packed row.
    static constexpr int32_t bare_columns = 3;
    // The first value of point k of a source table.
    const float* source_start(int32_t k) const {
        const std::size_t j = static_cast<std::size_t>(k - 1);
        if (bare == 0) return src.data() + j * static_cast<std::size_t>(width);
        const std::size_t b = static_cast<std::size_t>(bare);
        return k <= bare ? src.data() + j * bare_columns
                         : src.data() + b * bare_columns + (j - b) * static_cast<std::size_t>(width);
    }
    // The double of column c (not an n of a packed table) from a row of a source table.
    double source_value(const float* r, column c) const {
        const int32_t p = place(c);
        switch (c) {
        case col_hydrad_chan:
        case col_hydrad_left:
        case col_hydrad_right: {
            const float wp = r[p];
            return wp > 0.0f ? static_cast<double>(r[p - 1]) / static_cast<double>(wp) : 0.0;
        }
        case col_mann_chan:
        case col_mann_left:
        case col_mann_right:
            return static_cast<double>(r[p]) * mann_scale;
        default:
            return static_cast<double>(r[p]);
        }
    }
    const double* row(int32_t k) const { return rows.data() + static_cast<std::size_t>(k - 1) * width; }
    // Point k's row of a source table of width values; a bare point's is written into
    // scratch (width values) with its overbank values +0.
    const float* source_row(int32_t k, float* scratch) const {
        if (k > bare) return source_start(k);
        const float* r = source_start(k);
        for (int32_t c = 0; c < width; ++c) scratch[c] = c < bare_columns ? r[c] : 0.0f;
        return scratch;
    }
    // Point k's row for writing; a compacted table first takes back its whole rows.
    float* source_row(int32_t k) {
        seg = 0;
        if (bare > 0) expand();
        return src.data() + static_cast<std::size_t>(k - 1) * width;
    }
    bool allocated() const { return rows.allocated() || src.allocated(); }
    // rows of doubles of the table's own in place of its single-precision values
    void materialize();
    // whole single-precision rows in place of a compacted table's (bare 0 after)
    void expand();

    double& elev(int32_t k) { return at(col_elev, k); }
    double& area_chan(int32_t k) { return at(col_area_chan, k); }
    double& hydrad_chan(int32_t k) { return at(col_hydrad_chan, k); }
    double& mann_chan(int32_t k) { return at(col_mann_chan, k); }
    double& area_left(int32_t k) { return at(col_area_left, k); }
    double& hydrad_left(int32_t k) { return at(col_hydrad_left, k); }
    double& mann_left(int32_t k) { return at(col_mann_left, k); }
    double& area_right(int32_t k) { return at(col_area_right, k); }
    double& hydrad_right(int32_t k) { return at(col_hydrad_right, k); }
    double& mann_right(int32_t k) { return at(col_mann_right, k); }
    double elev(int32_t k) const { return at(col_elev, k); }
    double area_chan(int32_t k) const { return at(col_area_chan, k); }
    double hydrad_chan(int32_t k) const { return at(col_hydrad_chan, k); }
    double mann_chan(int32_t k) const { return at(col_mann_chan, k); }
    double area_left(int32_t k) const { return at(col_area_left, k); }
    double hydrad_left(int32_t k) const { return at(col_hydrad_left, k); }
    double mann_left(int32_t k) const { return at(col_mann_left, k); }
    double area_right(int32_t k) const { return at(col_area_right, k); }
    double hydrad_right(int32_t k) const { return at(col_hydrad_right, k); }
    double mann_right(int32_t k) const { return at(col_mann_right, k); }
};
// The nine looked-up values in the table's order.
struct FaceValues {
    double& area_chan;
    double& hydrad_chan;
    double& mann_chan;
    double& area_left;
    double& hydrad_left;
    double& mann_left;
    double& area_right;
    double& hydrad_right;
    double& mann_right;
};
void allocatebathface(GridBathFace1D& face, int32_t n);
// A table of n points kept as single-precision values (see GridBathFace1D), rows of
// face_columns values zeroed, to be filled through source_row: elevation and areas as
// given, in the radius columns the wetted perimeters (0: no radius), in the n columns the n
// that mann_scale multiplies.
void allocatebathfacesource(GridBathFace1D& face, int32_t n, double mann_scale);
// The same with the three n held once (a packed table, rows of packed_columns values): the
// channel, left and right n as given, each of every point.
void allocatebathfacesourcepacked(GridBathFace1D& face, int32_t n, double mann_scale, float mann_chan, float mann_left,
                                  float mann_right);
// Keeps the lowest points of a packed table of single-precision values whose four overbank
// values are all +0 without those values (GridBathFace1D::bare); other tables are left as
// they are. Lookups give the same bits.
void compactbathface(GridBathFace1D& face);
// Fills column c of an allocated table from its first point up (for tables set up column by
// column); values beyond the table's points are ignored.
void setcolumn(GridBathFace1D& face, column c, std::initializer_list<double> v);
// The last step of filling a table: where each n column holds one value at every point (the
// same bits), the table keeps the three n once and rows of the other columns. Lookups give
// the same values either way; an n written afterwards is that of every point.
void packbathface(GridBathFace1D& face);
void deallocatebathface(GridBathFace1D& face);
void rescalebathface(GridBathFace1D& face, double f);
void updatebathface(GridBathFace1D& face, double ws, double width_chan, double width_left, double width_right,
                    double& wslast, const FaceValues& out);
void bathfaceget(const GridBathFace1D& face, double ws, const FaceValues& out);
// The face's total flow area (ft2) and its rise per foot (the top width, ft) at water surface
// ws: on the table's segment holding ws as a lookup forms them (the rise the segment's mean),
// above the top with the three widths, 0 and 0 at or below point 1. The segment of the last
// lookup is tried first; reads only.
struct FaceTotals {
    double area = 0.0;
    double top = 0.0;
};
FaceTotals bathfacetotals(const GridBathFace1D& face, double ws, double width_chan, double width_left,
                          double width_right);
}  // namespace gridbathface1d

}  // namespace wep
