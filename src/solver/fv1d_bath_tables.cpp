// Cell volume tables and face property tables of a 1D grid. See fv1d_bath_tables.h.
#include "solver/fv1d_bath_tables.h"

#include <algorithm>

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
where locate(const Array1<double>& elev, int32_t npts, int32_t h, double ws, int32_t& l) {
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
    switch (locate(cell.elev, cell.npts, cell.lastidx, ws, l)) {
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

template <class F>
void each_array(GridBathFace1D& face, F&& f) {
    for (Array1<double>* a : {&face.elev, &face.area_chan, &face.hydrad_chan, &face.mann_chan, &face.area_left,
                              &face.hydrad_left, &face.mann_left, &face.area_right, &face.hydrad_right, &face.mann_right})
        f(*a);
}

// The nine values at ws on segment (k - 1, k), each as on_segment gives it. The segment's two
// elevation terms are formed once and every value is computed before any is stored: the
// outputs may be any doubles, so a store between the values would make each value load and
// form the terms anew.
void segment_values(const GridBathFace1D& t, int32_t k, double ws, const FaceValues& out) {
    const double up = t.elev(k) - ws, span = t.elev(k - 1) - t.elev(k);
    const auto at = [k, up, span](const Array1<double>& v) {
        const double hi = v(k), dv = hi - v(k - 1);
        return hi + dv * up / span;
    };
    const double ac = at(t.area_chan), rc = at(t.hydrad_chan), mc = at(t.mann_chan);
    const double al = at(t.area_left), rl = at(t.hydrad_left), ml = at(t.mann_left);
    const double ar = at(t.area_right), rr = at(t.hydrad_right), mr = at(t.mann_right);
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

void point_values(const GridBathFace1D& t, int32_t k, const FaceValues& out) {
    out.area_chan = t.area_chan(k);
    out.hydrad_chan = t.hydrad_chan(k);
    out.mann_chan = t.mann_chan(k);
    out.area_left = t.area_left(k);
    out.hydrad_left = t.hydrad_left(k);
    out.mann_left = t.mann_left(k);
    out.area_right = t.area_right(k);
    out.hydrad_right = t.hydrad_right(k);
    out.mann_right = t.mann_right(k);
}

// A sub-section above the top of its table: a prism of its width.
void above_top(const Array1<double>& area, const Array1<double>& hydrad, const Array1<double>& mann, int32_t n, double d,
               double width, double& a, double& r, double& m) {
    a = area(n) + d * width;
    r = hydrad(n) > 0.0 ? hydrad(n) * a / area(n) : d;
    m = mann(n);
}

}  // namespace

void allocatebathface(GridBathFace1D& face, int32_t n) {
    deallocatebathface(face);
    n = std::max(n, 0);
    each_array(face, [n](Array1<double>& a) { a.allocate(n); });
    face.npts = n;
    face.lastidx = 1;
}

void deallocatebathface(GridBathFace1D& face) {
    each_array(face, [](Array1<double>& a) { a.deallocate(); });
}

void rescalebathface(GridBathFace1D& face, double f) {
    for (double& x : face.elev) x *= f;
    for (Array1<double>* a : {&face.area_chan, &face.area_left, &face.area_right})
        for (double& x : *a) x *= f * f;
    for (Array1<double>* a : {&face.hydrad_chan, &face.hydrad_left, &face.hydrad_right})
        for (double& x : *a) x *= f;
}

void updatebathface(GridBathFace1D& face, double ws, double width_chan, double width_left, double width_right,
                    double& wslast, const FaceValues& out) {
    if (face.npts == 0) return;  // a face without its table has nothing to look up
    if (ws == wslast) return;
    wslast = ws;
    int32_t l = 0;
    const int32_t n = face.npts;
    switch (locate(face.elev, n, face.lastidx, ws, l)) {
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
        const double d = ws - face.elev(n);
        above_top(face.area_chan, face.hydrad_chan, face.mann_chan, n, d, width_chan, out.area_chan, out.hydrad_chan,
                  out.mann_chan);
        above_top(face.area_left, face.hydrad_left, face.mann_left, n, d, width_left, out.area_left, out.hydrad_left,
                  out.mann_left);
        above_top(face.area_right, face.hydrad_right, face.mann_right, n, d, width_right, out.area_right,
                  out.hydrad_right, out.mann_right);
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
