// Property tables by elevation of faces, cells and face points, and their lookups.
#include "solver/grid_bath_tables.h"

#include <algorithm>
#include <cmath>

#include "solver/table_line.h"

namespace wep {

namespace {

using gridbathtable::TableColumn;

// Value of column v at ws on the line of interval i (points i-1 and i).
inline double on_line(const TableColumn& elev, const TableColumn& v, int32_t i, double ws) {
    return value_on_line(v, elev, i, ws);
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
// last water surface set; then the table's rule below it, above it, or inside interval i.
template <class T, class Rules>
void lookup(T& t, double ws, double& wslast, const Rules& rules) {
    if (ws == wslast) return;
    wslast = ws;
    if (std::isnan(ws) || t.npts < 1) return;
    const int32_t i = locate(t.elev(), t.npts, t.ilast, ws);
    if (i == 1) {
        t.ilast = 1;
        rules.below();
    } else if (i > t.npts) {
        t.ilast = t.npts;
        rules.above(t.npts);
    } else {
        t.ilast = i;
        rules.inside(i);
    }
}

// The line of the remembered interval; the lowest point's rule when none is remembered.
template <class T, class Rules>
void remembered(const T& t, const Rules& rules) {
    const int32_t i = t.ilast;
    if (i >= 2 && i <= t.npts) {
        rules.inside(i);
    } else if (t.npts >= 1) {
        rules.below();
    }
}

}  // namespace

namespace gridbathface {

void allocatebathface(GridBathFace& t, int32_t n) { t.allocate(n); }

void placebathface(GridBathFace& t, const gridbathtable::FloatPool<face_columns>* pool, int32_t first, int32_t n) {
    t.place(n, pool, first);
}

void deallocatebathface(GridBathFace& t) { t.cols.release(); }

void rescalebathface(GridBathFace& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s * s);
    t.cols.scale(2, s);
}

namespace {
// A face table's values at ws (the values are only read: a table of a 32-bit pool stays
// there): below the lowest point, above the highest (the area widened by length), inside
// interval i.
struct FaceRules {
    const GridBathFace& c;
    double ws, length;
    double &a, &r, &n;
    void below() const {
        a = c.area(1);
        r = c.hydrad(1);
        n = c.mann(1);
    }
    void above(int32_t np) const {
        const double d = ws - c.elev(np);
        a = c.area(np) + d * length;
        r = c.hydrad(np) > 0.0 ? c.hydrad(np) * a / c.area(np) : d;
        n = c.mann(np);
    }
    void inside(int32_t i) const {
        a = on_line(c.elev(), c.area(), i, ws);
        r = on_line(c.elev(), c.hydrad(), i, ws);
        n = on_line(c.elev(), c.mann(), i, ws);
    }
};
}  // namespace

void updatebathface(GridBathFace& t, double ws, double length, double& wslast, double& a, double& r, double& n) {
    lookup(t, ws, wslast, FaceRules{t, ws, length, a, r, n});
}

int bathfacelooked(const GridBathFace& t, double ws, double length, double wslast, int32_t& ilast, double& a,
                   double& r, double& n) {
    if (ws == wslast) return 0;
    if (std::isnan(ws) || t.npts < 1) return 1;
    const FaceRules rules{t, ws, length, a, r, n};
    const int32_t i = locate(t.elev(), t.npts, t.ilast, ws);
    if (i == 1) {
        ilast = 1;
        rules.below();
    } else if (i > t.npts) {
        ilast = t.npts;
        rules.above(t.npts);
    } else {
        ilast = i;
        rules.inside(i);
    }
    return 2;
}

// (the remembered line never lies above the table: no length is needed)
void bathfaceget(const GridBathFace& t, double ws, double& a, double& r, double& n) {
    remembered(t, FaceRules{t, ws, 0.0, a, r, n});
}

}  // namespace gridbathface

namespace gridbathcell {

void allocatebathcell(GridBathCell& t, int32_t n) { t.allocate(n); }

void placebathcell(GridBathCell& t, double* base, int32_t n) { t.place(n, base); }

void deallocatebathcell(GridBathCell& t) { t.cols.release(); }

void rescalebathcell(GridBathCell& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s * s);
    t.cols.scale(2, s * s * s);
}

namespace {
// A cell table's plan area and volume at ws (the values are only read): below the lowest
// point, above the highest, inside interval i.
struct CellRules {
    const GridBathCell& c;
    double ws;
    double &area, &vol;
    void below() const {
        area = c.area(1);
        vol = 0.0;
    }
    void above(int32_t np) const {
        area = c.area(np);
        vol = c.vol(np) + c.area(np) * (ws - c.elev(np));
    }
    void inside(int32_t i) const {
        area = c.area(i - 1);
        vol = on_line(c.elev(), c.vol(), i, ws);
    }
};
}  // namespace

void updatebathcell(GridBathCell& t, double ws, double& wslast, double& area, double& vol) {
    if (t.npts <= 0) return;  // a cell without a table: not even the last water surface changes
    lookup(t, ws, wslast, CellRules{t, ws, area, vol});
}

void bathcellget(const GridBathCell& t, double ws, double& area, double& vol) {
    remembered(t, CellRules{t, ws, area, vol});
}

}  // namespace gridbathcell

namespace gridbathnode {

void allocatebathnode(GridBathNode& t, int32_t n) { t.allocate(n); }

void deallocatebathnode(GridBathNode& t) { t.cols.release(); }

void rescalebathnode(GridBathNode& t, double s) {
    t.cols.scale(0, s);
    t.cols.scale(1, s);
}

namespace {
// A face-point table's two values at ws (the values are only read): below the lowest
// point, above the highest, inside interval i.
struct NodeRules {
    const GridBathNode& c;
    double ws;
    double &value1, &value2;
    void below() const {
        value1 = c.value1(1);
        value2 = c.value2(1);
    }
    void above(int32_t np) const {
        // a single point has no last interval: its value is held
        value1 = np >= 2 ? on_line(c.elev(), c.value1(), np, ws) : c.value1(np);
        value2 = c.value2(np);
    }
    void inside(int32_t i) const {
        value1 = on_line(c.elev(), c.value1(), i, ws);
        value2 = on_line(c.elev(), c.value2(), i, ws);
    }
};
}  // namespace

void updatebathnode(GridBathNode& t, double ws, double& wslast, double& value1, double& value2) {
    lookup(t, ws, wslast, NodeRules{t, ws, value1, value2});
}

void bathnodeget(const GridBathNode& t, double ws, double& value1, double& value2) {
    remembered(t, NodeRules{t, ws, value1, value2});
}

}  // namespace gridbathnode

}  // namespace wep
