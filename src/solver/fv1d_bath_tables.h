// Property tables of a 1D finite-volume grid as functions of the water surface: per cell the
// stored volume and the water-surface area (`GridBathCell1D`), per cross-section face the
// channel and overbank flow areas, hydraulic radii and Manning's n (`GridBathFace1D`). The
// lookups remember the segment of their last lookup (`lastidx`) and skip a water surface
// equal to the caller's remembered one, since the solver looks every table up in every
// iteration.
//
//   gridbathcell1d: allocatebathcell, deallocatebathcell, rescalebathcell,
//                   updatebathcell(cell, ws, wslast, area, vol), bathcellget(cell, ws, area, vol)
//   gridbathface1d: allocatebathface, setcolumn, packbathface, deallocatebathface, rescalebathface,
//                   updatebathface(face, ws, widths, wslast, nine results), bathfaceget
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

namespace wep {

namespace gridbathcell1d {
struct GridBathCell1D {
    Array1<double> elev;      // (npts) ascending
    Array1<double> surfarea;  // (npts) water-surface area above elev(k) up to elev(k+1)
    Array1<double> volume;    // (npts) volume at elev(k)
    int32_t npts = 0;         // 0: the cell has no table
    int32_t lastidx = 0;      // upper point of the segment of the last lookup
};
void allocatebathcell(GridBathCell1D& cell, int32_t n);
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
struct GridBathFace1D {
    Array1<double> rows;        // (npts * width)
    double mann_once[3] = {};   // channel, left, right n of a packed table
    int32_t width = face_columns;
    int32_t npts = 0;
    int32_t lastidx = 0;

    bool packed() const { return width != face_columns; }
    // value of column c at point k (1-based); for a packed table an n is that of every point
    double& at(column c, int32_t k) {
        if (packed()) {
            if (is_mann(c)) return mann_once[c / 3 - 1];
            return rows((k - 1) * packed_columns + packed_place(c) + 1);
        }
        return rows((k - 1) * face_columns + c + 1);
    }
    double at(column c, int32_t k) const {
        if (packed()) return is_mann(c) ? mann_once[c / 3 - 1] : rows((k - 1) * packed_columns + packed_place(c) + 1);
        return rows((k - 1) * face_columns + c + 1);
    }
    const double* row(int32_t k) const { return rows.data() + static_cast<std::size_t>(k - 1) * width; }
    bool allocated() const { return rows.allocated(); }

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
}  // namespace gridbathface1d

}  // namespace wep
