// Property tables by elevation of faces, cells and face points, and their lookups.
#include "solver/grid_bath_tables.h"

#include <algorithm>
#include <cmath>

namespace wep {

namespace {

using gridbathtable::TableColumn;

// Value of column v at ws on the line of interval i (points i-1 and i).
inline double on_line(const TableColumn& elev, const TableColumn& v, int32_t i, double ws) {
    return v(i) + (v(i) - v(i - 1)) * (elev(i) - ws) / (elev(i - 1) - elev(i));
}

// The interval that holds ws, walking from e towards ws; the caller has made sure that
// elev(1) < ws <= elev(npts).
inline int32_t walk(const TableColumn& elev, int32_t npts, int32_t e, double ws) {
    if (e >= 1 && ws > elev(e)) {
        for (int32_t i = e + 1; i <= npts; ++i)
            if (ws <= elev(i)) return i;
        return npts;
    }
    for (int32_t i = std::min(e, npts + 1) - 1; i >= 2; --i)
        if (ws > elev(i - 1)) return i;
    return 2;
}

// Where ws lies in a table: 1 at or below it, npts + 1 above it, else the interval found
// from the remembered one (which is tried first).
inline int32_t locate(const TableColumn& elev, int32_t npts, int32_t e, double ws) {
    if (e > 1 && e <= npts && elev(e - 1) < ws && ws <= elev(e)) return e;
    if (ws <= elev(1)) return 1;
    if (ws > elev(npts)) return npts + 1;
    return walk(elev, npts, e, ws);
}

// The lookup shared by the three tables: nothing for an unchanged water surface; the
// last water surface set; then the rule below the table, above it, or inside interval i.
template <class T, class Below, class Above, class Inside>
void lookup(T& t, double ws, double& wslast, Below below, Above above, Inside inside) {
    if (ws == wslast) return;
    wslast = ws;
    if (std::isnan(ws) || t.npts < 1) return;
    const int32_t i = locate(t.elev(), t.npts, t.ilast, ws);
    if (i == 1) {
        t.ilast = 1;
        below();
    } else if (i > t.npts) {
        t.ilast = t.npts;
        above(t.npts);
    } else {
        t.ilast = i;
        inside(i);
    }
}

// The line of the remembered interval; the lowest point's rule when none is remembered.
template <class T, class Below, class Inside>
void remembered(const T& t, Below below, Inside inside) {
    const int32_t i = t.ilast;
    if (i >= 2 && i <= t.npts) {
        inside(i);
    } else if (t.npts >= 1) {
        below();
    }
}

}  // namespace

namespace gridbathface {

void allocatebathface(GridBathFace& t, int32_t n) {
    t.cols.allocate(n);
    t.npts = n;
    t.ilast = 1;
}

void placebathface(GridBathFace& t, const gridbathtable::FloatPool<face_columns>* pool, int32_t first, int32_t n) {
    t.cols.place(pool, first, n);
    t.npts = n;
    t.ilast = 1;
}

void deallocatebathface(GridBathFace& t) { t.cols.release(); }

void rescalebathface(GridBathFace& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s * s);
    t.cols.scale(2, s);
}

void updatebathface(GridBathFace& t, double ws, double length, double& wslast, double& a, double& r, double& n) {
    const GridBathFace& c = t;  // the values are only read (a table of a 32-bit pool stays there)
    auto below = [&] {
        a = c.area(1);
        r = c.hydrad(1);
        n = c.mann(1);
    };
    auto above = [&](int32_t np) {
        const double d = ws - c.elev(np);
        a = c.area(np) + d * length;
        r = c.hydrad(np) > 0.0 ? c.hydrad(np) * a / c.area(np) : d;
        n = c.mann(np);
    };
    auto inside = [&](int32_t i) {
        a = on_line(c.elev(), c.area(), i, ws);
        r = on_line(c.elev(), c.hydrad(), i, ws);
        n = on_line(c.elev(), c.mann(), i, ws);
    };
    lookup(t, ws, wslast, below, above, inside);
}

void bathfaceget(const GridBathFace& t, double ws, double& a, double& r, double& n) {
    remembered(
        t,
        [&] {
            a = t.area(1);
            r = t.hydrad(1);
            n = t.mann(1);
        },
        [&](int32_t i) {
            a = on_line(t.elev(), t.area(), i, ws);
            r = on_line(t.elev(), t.hydrad(), i, ws);
            n = on_line(t.elev(), t.mann(), i, ws);
        });
}

}  // namespace gridbathface

namespace gridbathcell {

void allocatebathcell(GridBathCell& t, int32_t n) {
    t.cols.allocate(n);
    t.npts = n;
    t.ilast = 1;
}

void placebathcell(GridBathCell& t, double* base, int32_t n) {
    t.cols.place(base, n);
    t.npts = n;
    t.ilast = 1;
}

void deallocatebathcell(GridBathCell& t) { t.cols.release(); }

void rescalebathcell(GridBathCell& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s * s);
    t.cols.scale(2, s * s * s);
}

void updatebathcell(GridBathCell& t, double ws, double& wslast, double& area, double& vol) {
    if (t.npts <= 0) return;  // a cell without a table: not even the last water surface changes
    const GridBathCell& c = t;  // the values are only read
    auto below = [&] {
        area = c.area(1);
        vol = 0.0;
    };
    auto above = [&](int32_t np) {
        area = c.area(np);
        vol = c.vol(np) + c.area(np) * (ws - c.elev(np));
    };
    auto inside = [&](int32_t i) {
        area = c.area(i - 1);
        vol = on_line(c.elev(), c.vol(), i, ws);
    };
    lookup(t, ws, wslast, below, above, inside);
}

void bathcellget(const GridBathCell& t, double ws, double& area, double& vol) {
    remembered(
        t,
        [&] {
            area = t.area(1);
            vol = 0.0;
        },
        [&](int32_t i) {
            area = t.area(i - 1);
            vol = on_line(t.elev(), t.vol(), i, ws);
        });
}

}  // namespace gridbathcell

namespace gridbathnode {

void allocatebathnode(GridBathNode& t, int32_t n) {
    t.cols.allocate(n);
    t.npts = n;
    t.ilast = 1;
}

void deallocatebathnode(GridBathNode& t) { t.cols.release(); }

void rescalebathnode(GridBathNode& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s);
}

void updatebathnode(GridBathNode& t, double ws, double& wslast, double& value1, double& value2) {
    const GridBathNode& c = t;  // the values are only read
    auto below = [&] {
        value1 = c.value1(1);
        value2 = c.value2(1);
    };
    auto above = [&](int32_t np) {
        // a single point has no last interval: its value is held
        value1 = np >= 2 ? on_line(c.elev(), c.value1(), np, ws) : c.value1(np);
        value2 = c.value2(np);
    };
    auto inside = [&](int32_t i) {
        value1 = on_line(c.elev(), c.value1(), i, ws);
        value2 = on_line(c.elev(), c.value2(), i, ws);
    };
    lookup(t, ws, wslast, below, above, inside);
}

void bathnodeget(const GridBathNode& t, double ws, double& value1, double& value2) {
    remembered(
        t,
        [&] {
            value1 = t.value1(1);
            value2 = t.value2(1);
        },
        [&](int32_t i) {
            value1 = on_line(t.elev(), t.value1(), i, ws);
            value2 = on_line(t.elev(), t.value2(), i, ws);
        });
}

}  // namespace gridbathnode

}  // namespace wep
