// Cell volume tables and face property tables of a 1D grid. See fv1d_bath_tables.h.
#include "solver/fv1d_bath_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "solver/table_line.h"

namespace wep {

namespace {

// v at ws on segment (k - 1, k), the straight line through both points (also beyond them).
template <class V, class E>
inline double on_segment(const V& v, const E& elev, int32_t k, double ws) {
    return value_on_line(v, elev, k, ws);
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
    for (HeldList<double>* a : {&cell.elev, &cell.surfarea, &cell.volume}) a->allocate(n);
    cell.npts = n;
    cell.lastidx = 1;
}

void allocatebathcellsource(GridBathCell1D& cell, int32_t n) {
    deallocatebathcell(cell);
    n = std::max(n, 0);
    cell.src.allocate(3L * n);  // zeroed
    cell.top_surfarea = 0.0;
    cell.seg = 0;
    cell.npts = n;
    cell.lastidx = 1;
}

void GridBathCell1D::materialize() {
    if (!source()) return;
    const int32_t n = npts;
    Array1<double> e(n), s(n), v(n);
    for (int32_t k = 1; k <= n; ++k) {
        e(k) = elev_at(k);
        s(k) = surfarea_at(k);
        v(k) = volume_at(k);
    }
    elev = std::move(e);
    surfarea = std::move(s);
    volume = std::move(v);
    src.deallocate();
    seg = 0;
}

void deallocatebathcell(GridBathCell1D& cell) {
    for (HeldList<double>* a : {&cell.elev, &cell.surfarea, &cell.volume}) a->deallocate();
    cell.src.deallocate();
    cell.seg = 0;
}

void rescalebathcell(GridBathCell1D& cell, double f) {
    cell.materialize();
    for (double& x : cell.elev) x *= f;
    for (double& x : cell.surfarea) x *= f * f;
    for (double& x : cell.volume) x *= f * f * f;
}

namespace {

// The lookup of a table through its three column readers; where the water surface lies.
template <class E, class S, class V>
where update_cell(GridBathCell1D& cell, const E& elev, const S& surfarea, const V& volume, double ws, double& area,
                  double& vol) {
    int32_t l = 0;
    const where at = locate(elev, cell.npts, cell.lastidx, ws, l);
    switch (at) {
    case where::segment:
        cell.lastidx = l;
        area = surfarea(l - 1);
        vol = on_segment(volume, elev, l, ws);
        break;
    case where::below:
        cell.lastidx = 1;
        vol = 0.0;
        area = surfarea(1);
        break;
    case where::above:
        cell.lastidx = cell.npts;
        area = surfarea(cell.npts);
        vol = volume(cell.npts) + (ws - elev(cell.npts)) * surfarea(cell.npts);
        break;
    case where::none:
        break;
    }
    return at;
}

}  // namespace

void updatebathcell(GridBathCell1D& cell, double ws, double& wslast, double& area, double& vol) {
    if (cell.npts == 0) return;
    if (ws == wslast) return;
    wslast = ws;
    if (cell.source()) {
        const int32_t n = cell.npts;
        // Still on the kept segment, which is the remembered one: the test locate makes first,
        // on the same elevations, and the segment's values as the rows give them.
        const int32_t h = std::clamp(cell.lastidx, 1, n);
        if (cell.seg == h && h > 1 && cell.seg_elev[0] < ws && ws <= cell.seg_elev[1]) {
            const int32_t lo = h - 1;
            area = static_cast<double>(cell.seg_surfarea);
            vol = on_segment([&cell, lo](int32_t k) { return static_cast<double>(cell.seg_vol[k - lo]); },
                             [&cell, lo](int32_t k) { return static_cast<double>(cell.seg_elev[k - lo]); }, h, ws);
            return;
        }
        const float* r = cell.src.data();
        const double top = cell.top_surfarea;
        const auto elev = [r](int32_t k) { return static_cast<double>(r[3 * k - 3]); };
        const auto surfarea = [r, n, top](int32_t k) { return k == n ? top : static_cast<double>(r[3 * k - 2]); };
        const auto volume = [r](int32_t k) { return static_cast<double>(r[3 * k - 1]); };
        if (update_cell(cell, elev, surfarea, volume, ws, area, vol) == where::segment) {
            // the rows of points l - 1 and l (l - 1 is below the top: its surface area is a row's)
            const int32_t l = cell.lastidx;
            const float* lower = r + 3 * (l - 2);
            cell.seg = l;
            cell.seg_elev[0] = lower[0];
            cell.seg_elev[1] = lower[3];
            cell.seg_surfarea = lower[1];
            cell.seg_vol[0] = lower[2];
            cell.seg_vol[1] = lower[5];
        }
        return;
    }
    const Array1<double>&e = cell.elev.view(), &s = cell.surfarea.view(), &v = cell.volume.view();
    update_cell(
        cell, [&e](int32_t k) { return e(k); }, [&s](int32_t k) { return s(k); }, [&v](int32_t k) { return v(k); },
        ws, area, vol);
}

void bathcellget(const GridBathCell1D& cell, double ws, double& area, double& vol) {
    const int32_t k = cell.lastidx;
    if (k < 2) {  // no segment below point 1: the values at point 1
        area = cell.npts > 0 ? cell.surfarea_at(1) : 0.0;
        vol = 0.0;
        return;
    }
    area = cell.surfarea_at(k - 1);
    vol = on_segment([&cell](int32_t j) { return cell.volume_at(j); }, [&cell](int32_t j) { return cell.elev_at(j); },
                     k, ws);
}

}  // namespace gridbathcell1d

namespace gridbathface1d {

namespace {

// Column c of a row of a table of W values per row (W packed_columns: no n in the rows).
template <int32_t W>
constexpr int32_t place(column c) {
    return W == face_columns ? c : packed_place(c);
}

// The double of column c in a row of W values: a stored double, or (a row of a source
// table) the double the filling forms from its single-precision values.
template <int32_t W>
inline double value_of(const GridBathFace1D&, const double* r, column c) {
    return r[place<W>(c)];
}
template <int32_t W>
inline double value_of(const GridBathFace1D& t, const float* r, column c) {
    constexpr auto radius = [](const float* q, int32_t p) {
        const float wp = q[p];
        return wp > 0.0f ? static_cast<double>(q[p - 1]) / static_cast<double>(wp) : 0.0;
    };
    switch (c) {
    case col_hydrad_chan:
        return radius(r, place<W>(col_hydrad_chan));
    case col_hydrad_left:
        return radius(r, place<W>(col_hydrad_left));
    case col_hydrad_right:
        return radius(r, place<W>(col_hydrad_right));
    case col_mann_chan:
    case col_mann_left:
    case col_mann_right:
        return static_cast<double>(r[place<W>(c)]) * t.mann_scale;
    default:
        return static_cast<double>(r[place<W>(c)]);
    }
}

// The nine values at ws on segment (k - 1, k), each as on_segment gives it (an n held once is
// what the segment's line of two equal values gives). The segment's two elevation terms are
// formed once and every value is computed before any is stored: the outputs may be any
// doubles, so a store between the values would make each value load and form the terms anew.
template <int32_t W, class T>
void segment_values(const GridBathFace1D& t, const T* lo, const T* hi, double ws, const FaceValues& out) {
    const double up = value_of<W>(t, hi, col_elev) - ws, span = value_of<W>(t, lo, col_elev) - value_of<W>(t, hi, col_elev);
    const auto at = [&t, lo, hi, up, span](column c) {
        const double h = value_of<W>(t, hi, c), dv = h - value_of<W>(t, lo, c);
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

// The terms of segment (k - 1, k) of a packed table that do not depend on the water surface,
// as segment_values forms them, into the table's segment record.
template <class T>
void keep_segment(GridBathFace1D& t, const T* lo, const T* hi, int32_t k) {
    constexpr int32_t W = packed_columns;
    const double top = value_of<W>(t, hi, col_elev), bottom = value_of<W>(t, lo, col_elev);
    t.seg_top = top;
    t.seg_bottom = bottom;
    t.seg_span = bottom - top;
    const column cols[6] = {col_area_chan, col_hydrad_chan, col_area_left, col_hydrad_left, col_area_right,
                            col_hydrad_right};
    for (int i = 0; i < 6; ++i) {
        const double h = value_of<W>(t, hi, cols[i]);
        t.seg_hi[i] = h;
        t.seg_dv[i] = h - value_of<W>(t, lo, cols[i]);
    }
    t.seg = k;
}

// segment_values of a packed table on segment (k - 1, k) from its segment record (formed
// first when it holds another segment): the same terms, so the same bits.
[[gnu::always_inline]] inline void segment_values_kept(GridBathFace1D& t, int32_t k, double ws, const FaceValues& out) {
    if (t.seg != k) {
        const GridBathFace1D& c = t;
        float lo[packed_columns], hi[packed_columns];
        if (c.source())
            keep_segment(t, c.source_row(k - 1, lo), c.source_row(k, hi), k);
        else
            keep_segment(t, c.row(k - 1), c.row(k), k);
    }
    const double up = t.seg_top - ws, span = t.seg_span;
    const auto at = [&t, up, span](int i) { return t.seg_hi[i] + t.seg_dv[i] * up / span; };
    const double ac = at(0), rc = at(1), al = at(2), rl = at(3), ar = at(4), rr = at(5);
    out.area_chan = ac;
    out.hydrad_chan = rc;
    out.mann_chan = t.mann_once[0];
    out.area_left = al;
    out.hydrad_left = rl;
    out.mann_left = t.mann_once[1];
    out.area_right = ar;
    out.hydrad_right = rr;
    out.mann_right = t.mann_once[2];
}

void segment_values(const GridBathFace1D& t, int32_t k, double ws, const FaceValues& out) {
    if (t.source()) {
        float lo[face_columns], hi[face_columns];
        if (t.packed())
            segment_values<packed_columns>(t, t.source_row(k - 1, lo), t.source_row(k, hi), ws, out);
        else
            segment_values<face_columns>(t, t.source_row(k - 1, lo), t.source_row(k, hi), ws, out);
    } else if (t.packed()) {
        segment_values<packed_columns>(t, t.row(k - 1), t.row(k), ws, out);
    } else {
        segment_values<face_columns>(t, t.row(k - 1), t.row(k), ws, out);
    }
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

// The elevation of point k of a table of `w` values per row.
template <class T>
struct elev_of {
    const T* base;
    std::size_t w;
    double operator()(int32_t k) const { return static_cast<double>(base[static_cast<std::size_t>(k - 1) * w]); }
};
// The elevation of point k of a compacted table.
struct elev_of_compact {
    const GridBathFace1D& t;
    double operator()(int32_t k) const { return static_cast<double>(*t.source_start(k)); }
};

}  // namespace

void allocatebathface(GridBathFace1D& face, int32_t n) {
    deallocatebathface(face);
    n = std::max(n, 0);
    face.rows.allocate(static_cast<long>(n) * face_columns);
    face.seg = 0;
    face.width = face_columns;
    face.mann_once[0] = face.mann_once[1] = face.mann_once[2] = 0.0;
    face.mann_scale = 1.0;
    face.npts = n;
    face.lastidx = 1;
}

void allocatebathfacesource(GridBathFace1D& face, int32_t n, double mann_scale) {
    deallocatebathface(face);
    n = std::max(n, 0);
    face.src.allocate(static_cast<long>(n) * face_columns);  // zeroed
    face.seg = 0;
    face.bare = 0;
    face.width = face_columns;
    face.mann_once[0] = face.mann_once[1] = face.mann_once[2] = 0.0;
    face.mann_scale = mann_scale;
    face.npts = n;
    face.lastidx = 1;
}

void allocatebathfacesourcepacked(GridBathFace1D& face, int32_t n, double mann_scale, float mann_chan, float mann_left,
                                  float mann_right) {
    allocatebathfacesource(face, 0, mann_scale);
    n = std::max(n, 0);
    face.src.allocate(static_cast<long>(n) * packed_columns);  // zeroed
    face.width = packed_columns;
    const float manns[3] = {mann_chan, mann_left, mann_right};
    for (int i = 0; i < 3; ++i) face.mann_once[i] = static_cast<double>(manns[i]) * mann_scale;
    face.npts = n;
}

void GridBathFace1D::materialize() {
    if (!source()) return;
    seg = 0;
    const GridBathFace1D& self = *this;
    Array1<double> d(static_cast<long>(npts) * width);
    for (int32_t k = 1; k <= npts; ++k)
        for (int32_t c = 0; c < face_columns; ++c)
            if (!(packed() && is_mann(static_cast<column>(c))))
                d((k - 1) * width + place(static_cast<column>(c)) + 1) = self.at(static_cast<column>(c), k);
    rows = std::move(d);
    src.deallocate();
    bare = 0;
}

void GridBathFace1D::expand() {
    if (bare == 0 || !source()) return;
    seg = 0;
    Array1<float> whole(static_cast<long>(npts) * width);
    float scratch[face_columns];
    for (int32_t k = 1; k <= npts; ++k) {
        const float* r = std::as_const(*this).source_row(k, scratch);
        std::copy(r, r + width, whole.data() + static_cast<std::size_t>(k - 1) * width);
    }
    src = std::move(whole);
    bare = 0;
}

void compactbathface(GridBathFace1D& face) {
    if (!face.source() || !face.packed() || face.bare > 0) return;
    const GridBathFace1D& t = face;
    const int32_t n = t.npts;
    const int32_t w = t.width, chan_values = GridBathFace1D::bare_columns;
    int32_t bare = 0;
    while (bare < n) {
        const float* r = t.source_start(bare + 1);
        bool none = true;
        for (int32_t c = chan_values; c < w && none; ++c) none = std::bit_cast<std::uint32_t>(r[c]) == 0u;
        if (!none) break;
        ++bare;
    }
    if (bare == 0) return;
    Array1<float> rows(static_cast<long>(bare) * chan_values + static_cast<long>(n - bare) * w);
    float* out = rows.data();
    for (int32_t k = 1; k <= n; ++k) {
        const float* r = t.source_start(k);
        const int32_t m = k <= bare ? chan_values : w;
        out = std::copy(r, r + m, out);
    }
    face.src = std::move(rows);
    face.bare = bare;
    face.seg = 0;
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
    face.seg = 0;
    const int32_t n = face.npts;
    const column manns[3] = {col_mann_chan, col_mann_left, col_mann_right};
    const GridBathFace1D& t = face;
    if (face.source()) {
        // the n as given, the same bits at every point: so are their doubles
        for (column c : manns)
            for (int32_t k = 2; k <= n; ++k)
                if (std::bit_cast<std::uint32_t>(t.source_start(k)[c]) != std::bit_cast<std::uint32_t>(t.source_start(1)[c]))
                    return;
        Array1<float> rows(static_cast<long>(n) * packed_columns);
        for (int32_t k = 1; k <= n; ++k)
            for (int32_t c = 0; c < face_columns; ++c)
                if (!is_mann(static_cast<column>(c)))
                    rows((k - 1) * packed_columns + packed_place(static_cast<column>(c)) + 1) = t.source_start(k)[c];
        for (int i = 0; i < 3; ++i) face.mann_once[i] = t.at(manns[i], 1);
        face.src = std::move(rows);
        face.width = packed_columns;
        return;
    }
    for (column c : manns)
        for (int32_t k = 2; k <= n; ++k)
            if (std::bit_cast<std::uint64_t>(t.at(c, k)) != std::bit_cast<std::uint64_t>(t.at(c, 1))) return;
    Array1<double> rows(static_cast<long>(n) * packed_columns);
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t c = 0; c < face_columns; ++c)
            if (!is_mann(static_cast<column>(c)))
                rows((k - 1) * packed_columns + packed_place(static_cast<column>(c)) + 1) = t.at(static_cast<column>(c), k);
    for (int i = 0; i < 3; ++i) face.mann_once[i] = t.at(manns[i], 1);
    face.rows = std::move(rows);
    face.width = packed_columns;
}

void deallocatebathface(GridBathFace1D& face) {
    face.seg = 0;
    face.bare = 0;
    face.rows.deallocate();
    face.src.deallocate();
}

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
    const GridBathFace1D& t = face;
    const int32_t n = t.npts;
    const std::size_t w = static_cast<std::size_t>(t.width);
    // Still on the kept segment, which is the remembered one: the test locate makes first, on
    // the same elevations, without reading the rows.
    const int32_t h = std::clamp(t.lastidx, 1, n);
    if (t.seg == h && h > 1 && t.seg_bottom < ws && ws <= t.seg_top) {
        face.lastidx = h;
        segment_values_kept(face, h, ws, out);
        return;
    }
    const where at = !t.source()   ? locate(elev_of<double>{t.rows.data(), w}, n, t.lastidx, ws, l)
                     : t.bare == 0 ? locate(elev_of<float>{t.src.data(), w}, n, t.lastidx, ws, l)
                                   : locate(elev_of_compact{t}, n, t.lastidx, ws, l);
    switch (at) {
    case where::segment:
        face.lastidx = l;
        if (t.packed())
            segment_values_kept(face, l, ws, out);
        else
            segment_values(t, l, ws, out);
        break;
    case where::below:
        face.lastidx = 1;
        point_values(t, 1, out);
        break;
    case where::above: {
        face.lastidx = n;
        const double d = ws - t.at(col_elev, n);
        above_top(t, n, col_area_chan, d, width_chan, out.area_chan, out.hydrad_chan, out.mann_chan);
        above_top(t, n, col_area_left, d, width_left, out.area_left, out.hydrad_left, out.mann_left);
        above_top(t, n, col_area_right, d, width_right, out.area_right, out.hydrad_right, out.mann_right);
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

FaceTotals bathfacetotals(const GridBathFace1D& face, double ws, double width_chan, double width_left,
                          double width_right) {
    const int32_t n = face.npts;
    FaceTotals r;
    if (n < 1 || !(ws > face.at(col_elev, 1))) return r;
    const auto total = [&face](int32_t j) {
        return face.at(col_area_chan, j) + face.at(col_area_left, j) + face.at(col_area_right, j);
    };
    const double top = face.at(col_elev, n);
    if (ws > top) {
        r.top = width_chan + width_left + width_right;
        r.area = total(n) + (ws - top) * r.top;
        return r;
    }
    int32_t k = face.lastidx;
    if (k < 2 || k > n || !(face.at(col_elev, k - 1) < ws && ws <= face.at(col_elev, k))) {
        int32_t lo = 1, hi = n;  // elev(lo) < ws <= elev(hi)
        while (hi - lo > 1) {
            const int32_t mid = (lo + hi) / 2;
            if (face.at(col_elev, mid) < ws)
                lo = mid;
            else
                hi = mid;
        }
        k = hi;
    }
    const double e0 = face.at(col_elev, k - 1), e1 = face.at(col_elev, k), span = e1 - e0;
    const double a0 = total(k - 1), a1 = total(k);
    if (!(span > 0.0)) {
        r.area = a1;
        return r;
    }
    r.top = (a1 - a0) / span;
    r.area = a1 - (a1 - a0) * (e1 - ws) / span;
    return r;
}

}  // namespace gridbathface1d

}  // namespace wep
