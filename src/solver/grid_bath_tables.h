// Property tables by elevation of one face, one cell and one face point of a 2D mesh,
// each remembering the interval of its last lookup.
//
//   gridbathtable::FloatPool     32-bit values of many tables with a factor per column
//   gridbathtable::TableColumn   one column read-only: n values, 1-based (t.elev() etc.)
//   gridbathtable::TableBlock    a table's storage: its columns one after the other
//   gridbathtable::PointTable    what the three share: storage, elevations, counts
//   gridbathface::GridBathFace   elevation, flow area, hydraulic radius, Manning's n
//   gridbathcell::GridBathCell   elevation, plan area (per interval), volume
//   gridbathnode::GridBathNode   elevation, a length-valued and a unitless column
//   allocatebath*(t, n)          release, size n points in storage of the table's own,
//                                npts = n, ilast = 1
//   placebath*(t, base, n)       release, n points in the storage at base (the area's
//                                pool, see grid_bathymetry.h: its columns one after the
//                                other), npts = n, ilast = 1; a face table is placed in a
//                                FloatPool (t, pool, first value, n)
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
// a heap block per table): doubles, or for the face tables the file's 32-bit values with
// a factor per column (a value is the 32-bit value times its column's factor, exactly the
// double that the value read and rescaled once would be). A copy is always a table of its
// own; so is a pooled 32-bit table once written through t.elev(k) = ... and the like (it
// takes its values along). A table record holds only the block's place and its counts
// (24 bytes); t.elev(k) and the like of a const table are the values, t.elev() the column
// as a whole.
// Symbols: elevations and lengths in ft, areas ft^2, volumes ft^3; n in the converted
// form of the sub-grid reader (the conveyance A R^(2/3) / n comes out in ft^3/s).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/array.h"

namespace wep {

namespace gridbathtable {
// The 32-bit values of the tables of Cols columns read from a file, each column's values
// standing for v x scale[c]: a rescale of the pool sets the factors once, which gives every
// value exactly what multiplying its double by the column's factor gives.
template <int Cols>
struct FloatPool {
    std::array<double, Cols> scale = [] {
        std::array<double, Cols> a{};
        a.fill(1.0);
        return a;
    }();                   // factor of each column
    bool scaled = false;   // the factors have been set by a rescale
    Array1<float> values;  // the tables' columns one after the other, table after table
};

// One column of a table, values 1..size() (read-only; the storage is the table's).
class TableColumn {
public:
    TableColumn(const double* p, int32_t n) : d_(p), n_(n) {}
    TableColumn(const float* p, double s, int32_t n) : f_(p), s_(s), n_(n) {}
    double operator()(int32_t k) const {
        WEP_ARRAY_CHECK("TableColumn", k, 1, n_);
        return d_ != nullptr ? d_[k - 1] : static_cast<double>(f_[k - 1]) * s_;
    }
    long size() const { return n_; }
    long lbound() const { return 1; }
    long ubound() const { return n_; }

private:
    const double* d_ = nullptr;  // values in double precision, or
    const float* f_ = nullptr;   // 32-bit values of a pool,
    double s_ = 1.0;             // times the column's factor
    int32_t n_;
};

// The storage of a table of Cols columns: one block of Cols x n values, column after
// column: the table's own, a share of a pool of doubles that another record keeps, or a
// share of a pool of 32-bit values (FloatPool). Writing into a table of a 32-bit pool, or
// rescaling it alone, first gives it storage of its own holding the same values.
template <int Cols>
class TableBlock {
public:
    TableBlock() = default;
    TableBlock(const TableBlock& o) { copy_from(o); }
    TableBlock(TableBlock&& o) noexcept : p_(o.p_), off_(o.off_), n_(o.n_) { o.forget(); }
    TableBlock& operator=(const TableBlock& o) {
        if (this != &o) *this = TableBlock(o);
        return *this;
    }
    TableBlock& operator=(TableBlock&& o) noexcept {
        if (this != &o) {
            release();
            p_ = o.p_;
            off_ = o.off_;
            n_ = o.n_;
            o.forget();
        }
        return *this;
    }
    ~TableBlock() { release(); }

    // n points per column in storage of the block's own, zero-filled (none for n <= 0)
    void allocate(int32_t n) {
        release();
        if (n > 0) own(n);
    }
    // n points per column at base (Cols x n values there, the caller's)
    void place(double* base, int32_t n) {
        release();
        if (n > 0 && base != nullptr) {
            p_ = reinterpret_cast<std::uintptr_t>(base);
            n_ = n;
        }
    }
    // n points per column in the pool from its value first (0-based; Cols x n values there)
    void place(const FloatPool<Cols>* pool, int32_t first, int32_t n) {
        release();
        if (n > 0 && pool != nullptr) {
            p_ = reinterpret_cast<std::uintptr_t>(pool) | pool_tag;
            off_ = first;
            n_ = n;
        }
    }
    void release() {
        if ((p_ & tag_mask) == own_tag) delete[] doubles();
        forget();
    }
    int32_t points() const { return n_; }  // points stored per column
    bool pooled() const { return (p_ & tag_mask) == pool_tag; }  // in a pool of 32-bit values
    double get(int c, int32_t k) const {
        WEP_ARRAY_CHECK("TableColumn", k, 1, n_);
        const std::size_t i = static_cast<std::size_t>(c) * n_ + (k - 1);
        return pooled() ? static_cast<double>(floats()[i]) * pool()->scale[c] : doubles()[i];
    }
    double& at(int c, int32_t k) {
        WEP_ARRAY_CHECK("TableColumn", k, 1, n_);
        if (pooled()) materialize();
        return doubles()[static_cast<std::size_t>(c) * n_ + (k - 1)];
    }
    TableColumn column(int c) const {
        const std::size_t i = static_cast<std::size_t>(c) * n_;
        if (pooled()) return {floats() + i, pool()->scale[c], n_};
        return {n_ > 0 ? doubles() + i : nullptr, n_};
    }
    void scale(int c, double s) {
        if (pooled()) materialize();
        double* v = n_ > 0 ? doubles() + static_cast<std::size_t>(c) * n_ : nullptr;
        for (int32_t k = 0; k < n_; ++k) v[k] *= s;
    }
    // A table of a 32-bit pool gets storage of its own holding the same values.
    void materialize() {
        if (!pooled()) return;
        TableBlock o;
        o.copy_from(*this);
        *this = std::move(o);
    }

private:
    static constexpr std::uintptr_t own_tag = 1, pool_tag = 2, tag_mask = 3;
    double* doubles() const { return reinterpret_cast<double*>(p_ & ~tag_mask); }
    const FloatPool<Cols>* pool() const { return reinterpret_cast<const FloatPool<Cols>*>(p_ & ~tag_mask); }
    const float* floats() const { return pool()->values.data() + off_; }
    std::size_t size() const { return static_cast<std::size_t>(Cols) * static_cast<std::size_t>(n_); }
    void copy_from(const TableBlock& o) {
        if (o.n_ < 1) return;
        own(o.n_);
        double* d = doubles();
        for (int c = 0; c < Cols; ++c)
            for (int32_t k = 1; k <= n_; ++k) d[static_cast<std::size_t>(c) * n_ + (k - 1)] = o.get(c, k);
    }
    void own(int32_t n) {
        p_ = reinterpret_cast<std::uintptr_t>(new double[static_cast<std::size_t>(Cols) * static_cast<std::size_t>(n)]()) | own_tag;
        n_ = n;
    }
    void forget() {
        p_ = 0;
        off_ = 0;
        n_ = 0;
    }
    std::uintptr_t p_ = 0;  // the storage's address with its kind in the low bits (0 placed, 1 own, 2 pooled)
    int32_t off_ = 0;       // a pooled table's first value in its pool
    int32_t n_ = 0;
};

// What the three tables share: the storage of their columns, column 0 the elevation of
// each point (ascending, ft), the count of points and the interval of the last lookup.
template <int Cols>
struct PointTable {
    double& elev(int32_t k) { return cols.at(0, k); }
    double elev(int32_t k) const { return cols.get(0, k); }
    TableColumn elev() const { return cols.column(0); }
    // n points in storage of the table's own (zeros), or placed as TableBlock::place places
    // them; either way the lookup starts from the first interval
    void allocate(int32_t n) {
        cols.allocate(n);
        restart(n);
    }
    template <class... Where>
    void place(int32_t n, const Where&... where) {
        cols.place(where..., n);
        restart(n);
    }
    TableBlock<Cols> cols;  // the columns' storage
    int32_t npts = 0;       // points
    int32_t ilast = 0;      // interval of the last lookup

private:
    void restart(int32_t n) {
        npts = n;
        ilast = 1;
    }
};
}  // namespace gridbathtable

namespace gridbathface {
inline constexpr int32_t face_columns = 4;
struct GridBathFace : gridbathtable::PointTable<face_columns> {
    // at each elevation: flow area (ft^2), hydraulic radius (ft), Manning's n, converted
    double& area(int32_t k) { return cols.at(1, k); }
    double& hydrad(int32_t k) { return cols.at(2, k); }
    double& mann(int32_t k) { return cols.at(3, k); }
    double area(int32_t k) const { return cols.get(1, k); }
    double hydrad(int32_t k) const { return cols.get(2, k); }
    double mann(int32_t k) const { return cols.get(3, k); }
    gridbathtable::TableColumn area() const { return cols.column(1); }
    gridbathtable::TableColumn hydrad() const { return cols.column(2); }
    gridbathtable::TableColumn mann() const { return cols.column(3); }
};
void allocatebathface(GridBathFace& t, int32_t n);
void placebathface(GridBathFace& t, const gridbathtable::FloatPool<face_columns>* pool, int32_t first, int32_t n);
void deallocatebathface(GridBathFace& t);
void rescalebathface(GridBathFace& t, double s);
void updatebathface(GridBathFace& t, double ws, double length, double& wslast, double& a, double& r, double& n);
// updatebathface's lookup without its stores: 0 for an unchanged water surface, 1 when only
// the last water surface would change, 2 when the interval and the values given back would too
int bathfacelooked(const GridBathFace& t, double ws, double length, double wslast, int32_t& ilast, double& a,
                   double& r, double& n);
void bathfaceget(const GridBathFace& t, double ws, double& a, double& r, double& n);
}  // namespace gridbathface

namespace gridbathcell {
inline constexpr int32_t cell_columns = 3;
// (npts 0: a cell without a table)
struct GridBathCell : gridbathtable::PointTable<cell_columns> {
    // plan area of the interval above each point, area(npts) above the top (ft^2);
    // volume at each elevation (ft^3)
    double& area(int32_t k) { return cols.at(1, k); }
    double& vol(int32_t k) { return cols.at(2, k); }
    double area(int32_t k) const { return cols.get(1, k); }
    double vol(int32_t k) const { return cols.get(2, k); }
    gridbathtable::TableColumn area() const { return cols.column(1); }
    gridbathtable::TableColumn vol() const { return cols.column(2); }
};
void allocatebathcell(GridBathCell& t, int32_t n);
void placebathcell(GridBathCell& t, double* base, int32_t n);
void deallocatebathcell(GridBathCell& t);
void rescalebathcell(GridBathCell& t, double s);
void updatebathcell(GridBathCell& t, double ws, double& wslast, double& area, double& vol);
void bathcellget(const GridBathCell& t, double ws, double& area, double& vol);
}  // namespace gridbathcell

namespace gridbathnode {
inline constexpr int32_t node_columns = 3;
struct GridBathNode : gridbathtable::PointTable<node_columns> {
    // at each elevation: a length-valued column (ft); a unitless one
    double& value1(int32_t k) { return cols.at(1, k); }
    double& value2(int32_t k) { return cols.at(2, k); }
    double value1(int32_t k) const { return cols.get(1, k); }
    double value2(int32_t k) const { return cols.get(2, k); }
    gridbathtable::TableColumn value1() const { return cols.column(1); }
    gridbathtable::TableColumn value2() const { return cols.column(2); }
};
void allocatebathnode(GridBathNode& t, int32_t n);
void deallocatebathnode(GridBathNode& t);
void rescalebathnode(GridBathNode& t, double s);
void updatebathnode(GridBathNode& t, double ws, double& wslast, double& value1, double& value2);
void bathnodeget(const GridBathNode& t, double ws, double& value1, double& value2);
}  // namespace gridbathnode

}  // namespace wep
