// Property tables by elevation of one face, one cell and one face point of a 2D mesh,
// each remembering the interval of its last lookup.
//
//   gridbathtable::TableColumn   one column: n values, 1-based, in its table's storage
//   gridbathface::GridBathFace   elevation, flow area, hydraulic radius, Manning's n
//   gridbathcell::GridBathCell   elevation, plan area (per interval), volume
//   gridbathnode::GridBathNode   elevation, a length-valued and a unitless column
//   allocatebath*(t, n)          release, size n points in storage of the table's own,
//                                npts = n, ilast = 1
//   placebath*(t, base, n)       release, n points in the storage at base (the area's
//                                pool, see grid_bathymetry.h: its columns one after the
//                                other), npts = n, ilast = 1
//   deallocatebath*(t)           release the columns (npts, ilast kept)
//   rescalebath*(t, s)           each column times the power of s of its dimension
//   updatebath*(t, ws, ..., wslast, outputs)   lookup at ws: nothing when ws equals wslast
//                                (exactly); remembered interval first, then the rules below
//                                and above the table, then a walk from the remembered
//                                interval; a ws that is not a number only sets wslast
//   bath*get(t, ws, outputs)     the line of the remembered interval at ws, no search
//
// Interval i (2..npts) is elev(i-1) < ws <= elev(i); ilast = 1 means at or below elev(1).
// Above its table a face widens by its length (area + d L, radius in proportion to the
// area, or d when the top radius is 0), a cell grows by its top plan area, a face point's
// length column follows the last interval's line.
// Storage: the columns of a table lie one after the other in one block, either the
// table's own (allocatebath*, and every copy of a table) or a share of a pool that the
// owner of the tables keeps (placebath*: the tables of a mesh read from its file, without
// a heap block per column). A copy is always a table of its own.
// Symbols: elevations and lengths in ft, areas ft^2, volumes ft^3; n in the converted
// form of the sub-grid reader (the conveyance A R^(2/3) / n comes out in ft^3/s).
#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"

namespace wep {

namespace gridbathtable {
// One column of a table, values 1..size(); the storage is the table's (not owned here).
class TableColumn {
public:
    double& operator()(int32_t k) {
        WEP_ARRAY_CHECK("TableColumn", k, 1, n_);
        return p_[k - 1];
    }
    const double& operator()(int32_t k) const {
        WEP_ARRAY_CHECK("TableColumn", k, 1, n_);
        return p_[k - 1];
    }
    long size() const { return n_; }
    long lbound() const { return 1; }
    long ubound() const { return n_; }
    double* data() { return p_; }
    const double* data() const { return p_; }
    double* begin() { return p_; }
    double* end() { return p_ + n_; }
    const double* begin() const { return p_; }
    const double* end() const { return p_ + n_; }
    void place(double* p, int32_t n) {
        p_ = n > 0 ? p : nullptr;
        n_ = n > 0 ? n : 0;
    }

private:
    double* p_ = nullptr;
    int32_t n_ = 0;
};
}  // namespace gridbathtable

namespace gridbathface {
using gridbathtable::TableColumn;
struct GridBathFace {
    TableColumn elev;    // elevation of each point, ascending (ft)
    TableColumn area;    // flow area at each elevation (ft^2)
    TableColumn hydrad;  // hydraulic radius at each elevation (ft)
    TableColumn mann;    // Manning's n at each elevation, converted
    int32_t npts = 0;    // points
    int32_t ilast = 0;   // interval of the last lookup
    std::unique_ptr<double[]> own;  // the columns' storage when the table holds its own

    GridBathFace() = default;
    GridBathFace(const GridBathFace& o);
    GridBathFace& operator=(const GridBathFace& o);
    GridBathFace(GridBathFace&&) noexcept = default;
    GridBathFace& operator=(GridBathFace&&) noexcept = default;
};
inline constexpr int32_t face_columns = 4;
void allocatebathface(GridBathFace& t, int32_t n);
void placebathface(GridBathFace& t, double* base, int32_t n);
void deallocatebathface(GridBathFace& t);
void rescalebathface(GridBathFace& t, double s);
void updatebathface(GridBathFace& t, double ws, double length, double& wslast, double& a, double& r, double& n);
void bathfaceget(const GridBathFace& t, double ws, double& a, double& r, double& n);
}  // namespace gridbathface

namespace gridbathcell {
using gridbathtable::TableColumn;
struct GridBathCell {
    TableColumn elev;   // elevation of each point, ascending (ft)
    TableColumn area;   // plan area of the interval above each point; area(npts) above the top (ft^2)
    TableColumn vol;    // volume at each elevation (ft^3)
    int32_t npts = 0;   // points; 0 for a cell without a table
    int32_t ilast = 0;  // interval of the last lookup
    std::unique_ptr<double[]> own;  // the columns' storage when the table holds its own

    GridBathCell() = default;
    GridBathCell(const GridBathCell& o);
    GridBathCell& operator=(const GridBathCell& o);
    GridBathCell(GridBathCell&&) noexcept = default;
    GridBathCell& operator=(GridBathCell&&) noexcept = default;
};
inline constexpr int32_t cell_columns = 3;
void allocatebathcell(GridBathCell& t, int32_t n);
void placebathcell(GridBathCell& t, double* base, int32_t n);
void deallocatebathcell(GridBathCell& t);
void rescalebathcell(GridBathCell& t, double s);
void updatebathcell(GridBathCell& t, double ws, double& wslast, double& area, double& vol);
void bathcellget(const GridBathCell& t, double ws, double& area, double& vol);
}  // namespace gridbathcell

namespace gridbathnode {
using gridbathtable::TableColumn;
struct GridBathNode {
    TableColumn elev;    // elevation of each point, ascending (ft)
    TableColumn value1;  // length-valued column (ft)
    TableColumn value2;  // unitless column
    int32_t npts = 0;    // points
    int32_t ilast = 0;   // interval of the last lookup
    std::unique_ptr<double[]> own;  // the columns' storage

    GridBathNode() = default;
    GridBathNode(const GridBathNode& o);
    GridBathNode& operator=(const GridBathNode& o);
    GridBathNode(GridBathNode&&) noexcept = default;
    GridBathNode& operator=(GridBathNode&&) noexcept = default;
};
void allocatebathnode(GridBathNode& t, int32_t n);
void deallocatebathnode(GridBathNode& t);
void rescalebathnode(GridBathNode& t, double s);
void updatebathnode(GridBathNode& t, double ws, double& wslast, double& value1, double& value2);
void bathnodeget(const GridBathNode& t, double ws, double& value1, double& value2);
}  // namespace gridbathnode

}  // namespace wep
