// Face-point values from face values: the simple average of face fields, and per-cell
// face-point vectors by the plain, wet and wet-area rules.
//
// Slots follow the mesh's face-point convention (gridgeometry::nodecellfaces and
// nodefacecells): the cell in slot k lies between faces k-1 and k of the point's
// counter-clockwise face list (cyclic at an interior point). A cell lying after face f_j
// reads f_j's row (3 + o_j)/2, a cell lying before it row (3 - o_j)/2, o_j being the
// point's orientation of f_j.
#include <cstdint>

#include "core/fixed_array.h"
#include "solver/face_interp.h"
#include "solver/mesh_errors.h"

namespace wep::faceinterp {

namespace {

int32_t row_after(int32_t o) { return (3 + o) / 2; }   // row read by the cell after the face
int32_t row_before(int32_t o) { return (3 - o) / 2; }  // row read by the cell before the face

// The faces of one face point with their weights, and the sums of the rules.
class Fan {
public:
    Fan(const GridGeometry& g, const Array1<double>& wet, const Array2<double>& u, const Array2<double>& v,
        int32_t p, bool area_weights)
        : g_(g), wet_(wet), u_(u), v_(v), p_(p), faces_(gridgeometry::getccwfacesaroundnode(g, p)),
          oriens_(gridgeometry::getccwfaceoriensaroundnode(g, p)), area_(area_weights) {}

    int32_t n() const { return faces_.size(); }
    bool dry(int32_t j) const { return wet_(faces_(j)) <= 0.0; }
    double weight(int32_t j) const {
        const int32_t f = faces_(j);
        return area_ ? wet_(f) / g_.facelength(f) : 1.0 / g_.facelength(f);
    }

    struct Sum {
        double w = 0, u = 0, v = 0;
        void add(double wt, double uu, double vv) {
            w += wt;
            u += wt * uu;
            v += wt * vv;
        }
        void finish() {
            if (w > 0.0) {
                u /= w;
                v /= w;
            }
        }
    };
    // Face j as seen by the cell after it (after = true) or before it.
    void add_row(Sum& s, int32_t j, bool after) const {
        const int32_t f = faces_(j);
        const int32_t r = after ? row_after(oriens_(j)) : row_before(oriens_(j));
        s.add(weight(j), u_(r, f), v_(r, f));
    }
    // Face j with the mean of its two rows.
    void add_mean(Sum& s, int32_t j) const {
        const int32_t f = faces_(j);
        s.add(weight(j), 0.5 * (u_(1, f) + u_(2, f)), 0.5 * (v_(1, f) + v_(2, f)));
    }
    // The value of the sector from face a to face b (counter-clockwise; cyclic when wrap).
    Sum sector(int32_t a, int32_t b, bool wrap) const {
        Sum s;
        add_row(s, a, true);
        if (wrap) {
            for (int32_t j = a % n() + 1; j != b; j = j % n() + 1) add_mean(s, j);
        } else {
            for (int32_t j = a + 1; j < b; ++j) add_mean(s, j);
        }
        add_row(s, b, false);
        s.finish();
        return s;
    }
    // The cell slots between faces a and b: the cell after a to the cell before b,
    // cyclic (all slots of an interior point when a == b).
    template <class F>
    void for_slots_between(int32_t a, int32_t b, F&& set) const {
        const int32_t first = gridgeometry::nodefacecells(g_, p_, a).after;
        const int32_t last = gridgeometry::nodefacecells(g_, p_, b).before;
        const int32_t ncells = gridgeometry::getnumcellsaroundnode(g_, p_);
        for (int32_t s = first;; s = s % ncells + 1) {
            set(s);
            if (s == last) break;
        }
    }

private:
    const GridGeometry& g_;
    const Array1<double>& wet_;
    const Array2<double>& u_;
    const Array2<double>& v_;
    int32_t p_;
    GridView<const int32_t> faces_;
    GridView<const int8_t> oriens_;
    bool area_;
};

void put(Array2<double>& pu, Array2<double>& pv, int32_t slot, int32_t p, const Fan::Sum& s) {
    pu(slot, p) = s.u;
    pv(slot, p) = s.v;
}

void plain_rule(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag, const Array2<double>& u,
                const Array2<double>& v, Array2<double>& pu, Array2<double>& pv, int32_t p) {
    const Fan fan(g, wet, u, v, p, false);
    const int32_t n = fan.n();
    const bool perimeter = bflag(p);
    if (perimeter && n < 2) return;
    const int32_t first = perimeter ? 2 : 1;
    for (int32_t k = first; k <= n; ++k) {
        const gridgeometry::NodeCellFaces c = gridgeometry::nodecellfaces(g, p, k);
        Fan::Sum s;
        fan.add_row(s, c.before, true);
        fan.add_row(s, c.after, false);
        s.finish();
        put(pu, pv, k, p, s);
    }
    if (perimeter) {
        pu(1, p) = pu(2, p);
        pv(1, p) = pv(2, p);
        pu(n + 1, p) = pu(n, p);
        pv(n + 1, p) = pv(n, p);
    }
}

void wet_rule(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag, const Array2<double>& u,
              const Array2<double>& v, Array2<double>& pu, Array2<double>& pv, int32_t p, bool area_weights) {
    const Fan fan(g, wet, u, v, p, area_weights);
    const int32_t n = fan.n();
    if (n < 1) return;
    // Cutting faces in counter-clockwise order: the dry faces, and on the perimeter the
    // first and last face always. A fan has at most max_node_cells faces.
    Fixed1<int32_t, max_node_cells> cuts;
    int32_t m = 0;
    const bool perimeter = bflag(p);
    for (int32_t j = 1; j <= n; ++j)
        if ((perimeter && (j == 1 || j == n)) || fan.dry(j)) cuts(++m) = j;
    auto set_to = [&](const Fan::Sum& s) { return [&pu, &pv, p, s](int32_t slot) { put(pu, pv, slot, p, s); }; };

    if (!perimeter) {
        if (m == 0) {
            Fan::Sum s;
            for (int32_t j = 1; j <= n; ++j) fan.add_mean(s, j);
            s.finish();
            for (int32_t k = 1; k <= n; ++k) put(pu, pv, k, p, s);
            return;
        }
        for (int32_t i = 1; i <= m; ++i) {
            const int32_t a = cuts(i), b = cuts(i < m ? i + 1 : 1);
            fan.for_slots_between(a, b, set_to(fan.sector(a, b, true)));
        }
        return;
    }
    if (m == 1) {  // a single perimeter face: both its rows, both cells
        const Fan::Sum s = fan.sector(1, 1, false);
        put(pu, pv, 1, p, s);
        put(pu, pv, 2, p, s);
        return;
    }
    for (int32_t i = 1; i < m; ++i) {
        const int32_t a = cuts(i), b = cuts(i + 1);
        const Fan::Sum s = fan.sector(a, b, false);
        fan.for_slots_between(a, b, set_to(s));
        if (i == 1) put(pu, pv, 1, p, s);
        if (i == m - 1) put(pu, pv, n + 1, p, s);
    }
}

}  // namespace

void avgonesimplenode(const GridGeometry& g, const Array1<double>& fa, const Array1<double>& fb, Array1<double>& pa,
                      Array1<double>& pb, int32_t p) {
    const auto faces = gridgeometry::getccwfacesaroundnode(g, p);
    double w = 0.0, a = 0.0, b = 0.0;
    for (int32_t j = 1; j <= faces.size(); ++j) {
        const int32_t f = faces(j);
        const double wf = 1.0 / g.facelength(f);
        w += wf;
        a += fa(f) * wf;
        b += fb(f) * wf;
    }
    pa(p) = a / w;
    pb(p) = b / w;
}

void computeinterpsimplenodes(const GridGeometry& g, const Array1<double>& fa, const Array1<double>& fb,
                              Array1<double>& pa, Array1<double>& pb, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { avgonesimplenode(g, fa, fb, pa, pb, p); });
}

void avgonenode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag, const Array2<double>& u,
                const Array2<double>& v, Array2<double>& pu, Array2<double>& pv, int32_t p) {
    plain_rule(g, wet, bflag, u, v, pu, pv, p);
}

void computeinterpnodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                        const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                        bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { plain_rule(g, wet, bflag, u, v, pu, pv, p); });
}

void avgonewetnode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                   const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                   int32_t p) {
    wet_rule(g, wet, bflag, u, v, pu, pv, p, false);
}

void computeinterpwetnodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                           const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                           bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { wet_rule(g, wet, bflag, u, v, pu, pv, p, false); });
}

void computeinterpwetfacesnodes(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                const Array1<int32_t>& bdry, const Array1<bool>& bflag, const Array1<double>& vn,
                                Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                                bool partial, const GridPartialGeometry* pg, bool withpoints) {
    // the face points read the faces' vectors of other threads: the record's barrier between
    // (a spin before it sleeps)
    gridops::TeamShares shares;
#pragma omp parallel
    {
        gridops::for_each_member_team(gridops::face_members(partial, pg, g.nfaces),
                                      [&](int32_t f) { computeinterponewetface(fi, g, wet, bdry, vn, u, v, f); });
        if (withpoints) {
            shares.barrier();
            gridops::for_each_member_team(gridops::facepoint_members(partial, pg, g.nfacepoints),
                                          [&](int32_t p) { wet_rule(g, wet, bflag, u, v, pu, pv, p, false); });
        }
    }
}

void avgonewetareanode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                       const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                       int32_t p) {
    wet_rule(g, wet, bflag, u, v, pu, pv, p, true);
}

void computeinterpwetareanodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                               const Array2<double>& u, const Array2<double>& v, Array2<double>& pu,
                               Array2<double>& pv, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { wet_rule(g, wet, bflag, u, v, pu, pv, p, true); });
}

}  // namespace wep::faceinterp
