// Face velocity vectors from face normal velocities: the fit weights of each face side
// and the plain, wet and wet-area reconstructions.
#include "solver/face_interp.h"

#include <array>
#include <cmath>

namespace wep::faceinterp {

namespace {

constexpr double det_small = 1.0e-10;  // |D| below this: the three normals are parallel

// The previous and next face of face f in the counter-clockwise list of cell c; found
// is false for a cell with fewer than two faces or one that does not list f.
struct Neighbours {
    // p and q mean something only when this is true; otherwise they stay 0, which is no valid face
    // in 1-based numbering.
    bool found = false;
    int32_t p = 0, q = 0;
};
Neighbours neighbours(const GridGeometry& g, int32_t c, int32_t f) {
    Neighbours r;
    const auto faces = gridgeometry::getccwfacesaroundcell(g, c);
    const int32_t n = faces.size();
    // With exactly two faces the search goes on, and the previous and next face are then the same
    // one.
    if (n < 2) return r;
    for (int32_t i = 1; i <= n; ++i) {
        if (faces(i) != f) continue;
        r.found = true;
        // The list is treated as closed. In a cell of four faces, the first has face 4 of the list
        // before it and face 2 after it.
        r.p = faces(i > 1 ? i - 1 : n);
        r.q = faces(i < n ? i + 1 : 1);
        return r;
    }
    return r;
}

// Side 1 is the left cell and side 2 the right cell; the same numbering picks the weights w1 or w2
// and the row of u and v.
int32_t side_cell(const GridGeometry& g, int32_t f, int s) { return s == 1 ? g.faceleftcell(f) : g.facerightcell(f); }

// The neighbours of face f in the cell of its side s: from the table the set-up keeps
// (no search of the cell's list), else searched.
Neighbours side_neighbours(const FaceInterp& fi, const GridGeometry& g, int32_t f, int s) {
    // Faces beyond the table's extent fall back to the search, so the result does not depend on
    // whether the table has been filled for them.
    if (f > fi.sides.extent(2)) return neighbours(g, side_cell(g, f, s), f);
    Neighbours r;
    // Column f holds previous and next face of side 1 in rows 1 and 2, and those of side 2 in rows
    // 3 and 4. A 0 in the first of a pair marks a side without neighbours.
    r.p = fi.sides(2 * s - 1, f);
    r.q = fi.sides(2 * s, f);
    r.found = r.p != 0;
    return r;
}

// Tangential component of side s of face f (0 for a virtual cell or a cell without f).
double side_tangent(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, int32_t f, int s) {
    const Neighbours nb = side_neighbours(fi, g, f, s);
    if (!nb.found) return 0.0;
    double sx = 0.0, sy = 0.0;
    for (const int32_t k : {nb.p, f, nb.q}) {
        sx += vn(k) * g.facenormalx(k);
        sy += vn(k) * g.facenormaly(k);
    }
    return s == 1 ? fi.w1x(f) * sx + fi.w1y(f) * sy : fi.w2x(f) * sx + fi.w2y(f) * sy;
}

// Side weight of the wet-area rule: the mean wet measure of the previous and next face.
double side_area_weight(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet, int32_t f, int s) {
    const Neighbours nb = side_neighbours(fi, g, f, s);
    return nb.found ? 0.5 * (wet(nb.p) + wet(nb.q)) : 0.0;
}

// Rebuilds each vector as vn times (nx, ny) plus t times (-ny, nx). With normal (1, 0), vn = 2 and
// t = 3 this is (2, 3). Both sides share the normal part and can differ only along the face.
void store_vectors(const FaceTangents& t, Array2<double>& u, Array2<double>& v, int32_t f) {
    u(1, f) = t.vn * t.nx - t.t1 * t.ny;
    v(1, f) = t.vn * t.ny + t.t1 * t.nx;
    u(2, f) = t.vn * t.nx - t.t2 * t.ny;
    v(2, f) = t.vn * t.ny + t.t2 * t.nx;
}

// Any value below 1 in bdry marks an interior face.
bool is_boundary(const Array1<int32_t>& bdry, int32_t f) { return bdry(f) >= 1; }

// The four weight columns, one list for allocating, releasing and clearing them.
std::array<Array1<double>*, 4> weight_columns(FaceInterp& fi) { return {&fi.w1x, &fi.w1y, &fi.w2x, &fi.w2y}; }

}  // namespace

void allocateinterpfaces(FaceInterp& fi, int32_t n) {
    // Releasing first makes a repeated call start from nothing; a count of 0 or less then leaves
    // all columns and the table empty.
    deallocateinterpfaces(fi);
    if (n <= 0) return;
    for (Array1<double>* a : weight_columns(fi)) a->allocate(n);
    fi.sides.allocate(4, n);
}

void deallocateinterpfaces(FaceInterp& fi) {
    for (Array1<double>* a : weight_columns(fi)) a->deallocate();
    fi.sides.deallocate();
}

// Each face writes only its own weights and its own column of the table, so faces can be handled
// in any order.
void initinterpfaces(FaceInterp& fi, const GridGeometry& g) {
    allocateinterpfaces(fi, g.nfaces);
    for (Array1<double>* a : weight_columns(fi)) a->fill(0.0);
    gridops::for_each_member(gridops::Members{nullptr, g.nfaces}, [&](int32_t f) { initinterponeface(fi, g, f); });
}

// For each side, fits one velocity to the normal components on three faces by least squares and
// projects it on (-ny, nx) of face f. The outcome is two weights that multiply the sums formed in
// side_tangent.
void initinterponeface(FaceInterp& fi, const GridGeometry& g, int32_t f) {
    const double nxf = g.facenormalx(f), nyf = g.facenormaly(f);
    for (int s = 1; s <= 2; ++s) {
        double wx = 0.0, wy = 0.0;
        // Searches the cell's list directly, because the table that side_neighbours would read is
        // what this routine fills.
        const Neighbours nb = neighbours(g, side_cell(g, f, s), f);
        if (f <= fi.sides.extent(2)) {
            fi.sides(2 * s - 1, f) = nb.found ? nb.p : 0;
            fi.sides(2 * s, f) = nb.found ? nb.q : 0;
        }
        if (nb.found) {
            double sxx = 0.0, syy = 0.0, sxy = 0.0;
            for (const int32_t k : {nb.p, f, nb.q}) {
                const double nx = g.facenormalx(k), ny = g.facenormaly(k);
                sxx += nx * nx;
                syy += ny * ny;
                sxy += nx * ny;
            }
            // Determinant of the 2 x 2 normal equations. Normals (1,0), (0,1), (1,0) give sxx = 2,
            // syy = 1, sxy = 0 and d = 2. For the middle face wx = -0.5 and wy = 0; a velocity (3,
            // 5) gives sums 6 and 5, hence the tangent -3, its component along (-1, 0).
            const double d = sxx * syy - sxy * sxy;
            // Parallel normals say nothing about the flow along the face: three times (1, 0) gives
            // d = 0. The weights then stay 0, and so does the tangential component.
            if (std::fabs(d) >= det_small) {
                const double r = 1.0 / d;
                wx = -(sxy * nxf + syy * nyf) * r;
                wy = (sxx * nxf + sxy * nyf) * r;
            }
        }
        (s == 1 ? fi.w1x : fi.w2x)(f) = wx;
        (s == 1 ? fi.w1y : fi.w2y)(f) = wy;
    }
}

FaceTangents computeinterptanoneface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn,
                                     int32_t f) {
    FaceTangents t;
    t.nx = g.facenormalx(f);
    t.ny = g.facenormaly(f);
    t.vn = vn(f);
    // When the pair routine reports success, t1 and t2 are taken as it set them; otherwise each
    // side is worked out on its own.
    if (computeinterptanpair(fi, g, vn, f, t.t1, t.t2)) return t;
    t.t1 = side_tangent(fi, g, vn, f, 1);
    t.t2 = side_tangent(fi, g, vn, f, 2);
    return t;
}

void computeinterptanoneface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, int32_t f,
                             double& nx, double& ny, double& vnf, double& t1, double& t2) {
    const FaceTangents t = computeinterptanoneface(fi, g, vn, f);
    nx = t.nx;
    ny = t.ny;
    vnf = t.vn;
    t1 = t.t1;
    t2 = t.t2;
}

// Row 1 of u and v receives the left-side vector and row 2 the right-side one. No averaging is
// done here, so the two may differ.
void computeinterponeface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array2<double>& u,
                          Array2<double>& v, int32_t f) {
    store_vectors(computeinterptanoneface(fi, g, vn, f), u, v, f);
}

void computeinterpfaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array2<double>& u,
                        Array2<double>& v, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::face_members(partial, pg, g.nfaces),
                             [&](int32_t f) { computeinterponeface(fi, g, vn, u, v, f); });
}

// ---- wet rule

void avgonetanwetface(const Array1<double>& wet, const Array1<int32_t>& bdry, double& t1, double& t2, int32_t f) {
    if (is_boundary(bdry, f)) {
        t2 = t1;
    } else if (wet(f) > 0.0) {
        t1 = t2 = 0.5 * (t1 + t2);
    }
}

// The same rule for vectors already stored. As both sides have the same normal part, averaging the
// vectors equals averaging the tangents first.
void avgonewetface(const Array1<double>& wet, const Array1<int32_t>& bdry, Array2<double>& u, Array2<double>& v,
                   int32_t f) {
    if (is_boundary(bdry, f)) {
        u(2, f) = u(1, f);
        v(2, f) = v(1, f);
    } else if (wet(f) > 0.0) {
        u(1, f) = u(2, f) = 0.5 * (u(1, f) + u(2, f));
        v(1, f) = v(2, f) = 0.5 * (v(1, f) + v(2, f));
    }
}

void computeinterponewetface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                             const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                             Array2<double>& v, int32_t f) {
    FaceTangents t = computeinterptanoneface(fi, g, vn, f);
    // The tangents are merged before the vectors are formed, so u and v are written once, already
    // equal on both sides where the rule applies.
    avgonetanwetface(wet, bdry, t.t1, t.t2, f);
    store_vectors(t, u, v, f);
}

void computeinterpwetfaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                           const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                           Array2<double>& v, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::face_members(partial, pg, g.nfaces),
                             [&](int32_t f) { computeinterponewetface(fi, g, wet, bdry, vn, u, v, f); });
}

// ---- wet-area rule

FaceTangents computeinterptanonewetareaface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                            const Array1<double>& vn, int32_t f) {
    FaceTangents t = computeinterptanoneface(fi, g, vn, f);
    t.a1 = side_area_weight(fi, g, wet, f, 1);
    t.a2 = side_area_weight(fi, g, wet, f, 2);
    return t;
}

// Like avgonetanwetface, but each side counts by its weight: a1 = 3, a2 = 1, t1 = 2, t2 = 6 gives
// 12 / 4 = 3, where the plain mean is 4.
void avgonetanwetareaface(const Array1<double>& wet, const Array1<int32_t>& bdry, double& t1, double& t2, double a1,
                          double a2, int32_t f) {
    // Tested first, so a boundary face copies side 1 whatever the weights and the wet value are.
    if (is_boundary(bdry, f)) {
        // Also keeps the division below defined: when both weights are 0 the sides stay as they
        // were, even if the face itself is wet.
        t2 = t1;
    } else if (wet(f) > 0.0 && a1 + a2 > 0.0) {
        t1 = t2 = (a1 * t1 + a2 * t2) / (a1 + a2);
    }
}

void avgonewetareaface(const Array1<double>& wet, const Array1<int32_t>& bdry, Array2<double>& u, Array2<double>& v,
                       double a1, double a2, int32_t f) {
    if (is_boundary(bdry, f)) {
        u(2, f) = u(1, f);
        v(2, f) = v(1, f);
    } else if (wet(f) > 0.0 && a1 + a2 > 0.0) {
        // The chained assignment evaluates the right-hand side in full before storing, so both old
        // side values enter the average.
        u(1, f) = u(2, f) = (a1 * u(1, f) + a2 * u(2, f)) / (a1 + a2);
        v(1, f) = v(2, f) = (a1 * v(1, f) + a2 * v(2, f)) / (a1 + a2);
    }
}

void computeinterponewetareaface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                 const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                                 Array2<double>& v, int32_t f) {
    // wet is used twice: at the neighbouring faces for the weights, and at f itself to decide
    // whether to average at all.
    FaceTangents t = computeinterptanonewetareaface(fi, g, wet, vn, f);
    avgonetanwetareaface(wet, bdry, t.t1, t.t2, t.a1, t.a2, f);
    store_vectors(t, u, v, f);
}

void computeinterpwetareafaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                               const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                               Array2<double>& v, bool partial, const GridPartialGeometry* pg) {
    // The weights read wet at faces next to the listed ones, so on a partial grid wet must be
    // valid there too, not only on the listed faces.
    gridops::for_each_member(gridops::face_members(partial, pg, g.nfaces),
                             [&](int32_t f) { computeinterponewetareaface(fi, g, wet, bdry, vn, u, v, f); });
}

}  // namespace wep::faceinterp
