// Cell volume tables and face property tables of a 1D grid. See fv1d_bath_tables.h.
#include "solver/fv1d_bath_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace wep {

namespace {

// v at ws on segment (k - 1, k), the straight line through both points (also beyond them).
inline double on_segment(const Array1<double>& v, const Array1<double>& elev, int32_t k, double ws) {
    const double dv = v(k) - v(k - 1);
    return v(k) + dv * (elev(k) - ws) / (elev(k - 1) - elev(k));
}

enum class where { none, segment, below, above };

// Where ws lies in the table, starting from the remembered segment h: on segment (l-1, l)
// with elev(l-1) < ws <= elev(l), at or below point 1, above the top, or nowhere (NaN).
template <class Elev>
where locate(const Elev& elev, int32_t npts, int32_t h, double ws, int32_t& l) {
    h = std::clamp(h, 1, npts);
    if (h > 1 && elev(h - 1) < ws && ws <= elev(h)) {
        l = h;
        return where::segment;
    }
    if (ws <= elev(1)) return where::below;
    if (ws > elev(npts)) return where::above;
    if (ws > elev(h)) {
        for (l = h + 1; l <= npts; ++l)
            if (elev(l) >= ws) return where::segment;
    } else {
        for (l = h - 1; l >= 2; --l)
            if (elev(l - 1) < ws) return where::segment;
    }
    return where::none;
}

}  // namespace

namespace gridbathcell1d {

void allocatebathcell(GridBathCell1D& cell, int32_t n) {
    deallocatebathcell(cell);
    n = std::max(n, 0);
    for (Array1<double>* a : {&cell.elev, &cell.surfarea, &cell.volume}) a->allocate(n);
    cell.npts = n;
    cell.lastidx = 1;
}

void deallocatebathcell(GridBathCell1D& cell) {
    for (Array1<double>* a : {&cell.elev, &cell.surfarea, &cell.volume}) a->deallocate();
}

void rescalebathcell(GridBathCell1D& cell, double f) {
    for (double& x : cell.elev) x *= f;
    for (double& x : cell.surfarea) x *= f * f;
    for (double& x : cell.volume) x *= f * f * f;
}

void updatebathcell(GridBathCell1D& cell, double ws, double& wslast, double& area, double& vol) {
    if (cell.npts == 0) return;
    if (ws == wslast) return;
    wslast = ws;
    int32_t l = 0;
    switch (locate([&cell](int32_t k) { return cell.elev(k); }, cell.npts, cell.lastidx, ws, l)) {
    case where::segment:
        cell.lastidx = l;
        area = cell.surfarea(l - 1);
        vol = on_segment(cell.volume, cell.elev, l, ws);
        break;
    case where::below:
        cell.lastidx = 1;
        vol = 0.0;
        area = cell.surfarea(1);
        break;
    case where::above:
        cell.lastidx = cell.npts;
        area = cell.surfarea(cell.npts);
        vol = cell.volume(cell.npts) + (ws - cell.elev(cell.npts)) * cell.surfarea(cell.npts);
        break;
    case where::none:
        break;
    }
}

void bathcellget(const GridBathCell1D& cell, double ws, double& area, double& vol) {
    const int32_t k = cell.lastidx;
    if (k < 2) {  // no segment below point 1: the values at point 1
        area = cell.npts > 0 ? cell.surfarea(1) : 0.0;
        vol = 0.0;
        return;
    }
    area = cell.surfarea(k - 1);
    vol = on_segment(cell.volume, cell.elev, k, ws);
}

}  // namespace gridbathcell1d

namespace gridbathface1d {

namespace {

// Column c of a row of a table of W values per row (W packed_columns: no n in the rows).
template <int32_t W>
constexpr int32_t place(column c) {
    return W == face_columns ? c : packed_place(c);
}

// The nine values at ws on segment (k - 1, k), each as on_segment gives it (an n held once is
// what the segment's line of two equal values gives). The segment's two elevation terms are
// formed once and every value is computed before any is stored: the outputs may be any
// doubles, so a store between the values would make each value load and form the terms anew.
template <int32_t W>
void segment_values(const GridBathFace1D& t, int32_t k, double ws, const FaceValues& out) {
    const double* lo = t.row(k - 1);
    const double* hi = t.row(k);
    const double up = hi[0] - ws, span = lo[0] - hi[0];
    const auto at = [lo, hi, up, span](column c) {
        const double h = hi[place<W>(c)], dv = h - lo[place<W>(c)];
        return h + dv * up / span;
    };
    const auto mann = [&t, &at](column c) { return W == face_columns ? at(c) : t.mann_once[c / 3 - 1]; };
    const double ac = at(col_area_chan), rc = at(col_hydrad_chan), mc = mann(col_mann_chan);
    const double al = at(col_area_left), rl = at(col_hydrad_left), ml = mann(col_mann_left);
    const double ar = at(col_area_right), rr = at(col_hydrad_right), mr = mann(col_mann_right);
    out.area_chan = ac;
    out.hydrad_chan = rc;
    out.mann_chan = mc;
    out.area_left = al;
    out.hydrad_left = rl;
    out.mann_left = ml;
    out.area_right = ar;
    out.hydrad_right = rr;
    out.mann_right = mr;
}

void segment_values(const GridBathFace1D& t, int32_t k, double ws, const FaceValues& out) {
    if (t.packed())
        segment_values<packed_columns>(t, k, ws, out);
    else
        segment_values<face_columns>(t, k, ws, out);
}

void point_values(const GridBathFace1D& t, int32_t k, const FaceValues& out) {
    out.area_chan = t.at(col_area_chan, k);
    out.hydrad_chan = t.at(col_hydrad_chan, k);
    out.mann_chan = t.at(col_mann_chan, k);
    out.area_left = t.at(col_area_left, k);
    out.hydrad_left = t.at(col_hydrad_left, k);
    out.mann_left = t.at(col_mann_left, k);
    out.area_right = t.at(col_area_right, k);
    out.hydrad_right = t.at(col_hydrad_right, k);
    out.mann_right = t.at(col_mann_right, k);
}

// A sub-section above the top of its table (point n, area column c with its radius and n
// after it): a prism of its width.
void above_top(const GridBathFace1D& t, int32_t n, column c, double d, double width, double& a, double& r, double& m) {
    const double area = t.at(c, n), hydrad = t.at(static_cast<column>(c + 1), n);
    a = area + d * width;
    r = hydrad > 0.0 ? hydrad * a / area : d;
    m = t.at(static_cast<column>(c + 2), n);
}

}  // namespace

void allocatebathface(GridBathFace1D& face, int32_t n) {
    deallocatebathface(face);
    n = std::max(n, 0);
    face.rows.allocate(static_cast<long>(n) * face_columns);
    face.width = face_columns;
    face.mann_once[0] = face.mann_once[1] = face.mann_once[2] = 0.0;
    face.npts = n;
    face.lastidx = 1;
}

void setcolumn(GridBathFace1D& face, column c, std::initializer_list<double> v) {
    int32_t k = 1;
    for (double x : v) {
        if (k > face.npts) break;
        face.at(c, k++) = x;
    }
}

void packbathface(GridBathFace1D& face) {
    if (face.packed() || face.npts < 1) return;
    const int32_t n = face.npts;
    const column manns[3] = {col_mann_chan, col_mann_left, col_mann_right};
    for (column c : manns)
        for (int32_t k = 2; k <= n; ++k)
            if (std::bit_cast<std::uint64_t>(face.at(c, k)) != std::bit_cast<std::uint64_t>(face.at(c, 1))) return;
    Array1<double> rows(static_cast<long>(n) * packed_columns);
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t c = 0; c < face_columns; ++c)
            if (!is_mann(static_cast<column>(c)))
                rows((k - 1) * packed_columns + packed_place(static_cast<column>(c)) + 1) = face.at(static_cast<column>(c), k);
    for (int i = 0; i < 3; ++i) face.mann_once[i] = face.at(manns[i], 1);
    face.rows = std::move(rows);
    face.width = packed_columns;
}

void deallocatebathface(GridBathFace1D& face) { face.rows.deallocate(); }

void rescalebathface(GridBathFace1D& face, double f) {
    for (int32_t k = 1; k <= face.npts; ++k) {
        face.at(col_elev, k) *= f;
        for (column c : {col_area_chan, col_area_left, col_area_right}) face.at(c, k) *= f * f;
        for (column c : {col_hydrad_chan, col_hydrad_left, col_hydrad_right}) face.at(c, k) *= f;
    }
}

void updatebathface(GridBathFace1D& face, double ws, double width_chan, double width_left, double width_right,
                    double& wslast, const FaceValues& out) {
    if (face.npts == 0) return;  // a face without its table has nothing to look up
    if (ws == wslast) return;
    wslast = ws;
    int32_t l = 0;
    const int32_t n = face.npts;
    const double* base = face.rows.data();
    const std::size_t w = static_cast<std::size_t>(face.width);
    const auto elev = [base, w](int32_t k) { return base[static_cast<std::size_t>(k - 1) * w]; };
    switch (locate(elev, n, face.lastidx, ws, l)) {
    case where::segment:
        face.lastidx = l;
        segment_values(face, l, ws, out);
        break;
    case where::below:
        face.lastidx = 1;
        point_values(face, 1, out);
        break;
    case where::above: {
        face.lastidx = n;
        const double d = ws - face.at(col_elev, n);
        above_top(face, n, col_area_chan, d, width_chan, out.area_chan, out.hydrad_chan, out.mann_chan);
        above_top(face, n, col_area_left, d, width_left, out.area_left, out.hydrad_left, out.mann_left);
        above_top(face, n, col_area_right, d, width_right, out.area_right, out.hydrad_right, out.mann_right);
        break;
    }
    case where::none:
        break;
    }
}

void bathfaceget(const GridBathFace1D& face, double ws, const FaceValues& out) {
    if (face.lastidx < 2) {  // no segment below point 1: the values at point 1
        if (face.npts > 0) point_values(face, 1, out);
        return;
    }
    segment_values(face, face.lastidx, ws, out);
}

}  // namespace gridbathface1d

}  // namespace wep
