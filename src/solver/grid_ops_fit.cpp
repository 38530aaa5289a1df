// Weighted least-squares velocity fits at cells (weight = face length) and face points
// (weight = 1 / face length).
#include "solver/grid_ops_fit.h"

#include <array>

namespace wep::fitinterp {

namespace {

// Relative size of the determinant below which the normals count as parallel.
constexpr double parallel_det = 1.0e-12;

// Cells weight a face by its length, face points by the inverse. The same flag must be used when
// the matrix is set up and when it is applied, because both sides of the normal equations carry
// these weights. Lengths must be above zero for face points.
double weight(const GridGeometry& g, int32_t f, bool cells) {
    return cells ? g.facelength(f) : 1.0 / g.facelength(f);
}

void init_one(FitInterp& fi, const GridGeometry& g, GridView<const int32_t> faces, int32_t j, bool cells) {
    // The matrix sums continue from what the entry already holds, while the weight sum starts at
    // zero, so entry j must be zero on entry. A second call without clearing would add to the
    // finished coefficients.
    double sxx = fi.axx(j), sxy = fi.axy(j), syy = fi.ayy(j), w = 0.0;
    for (const int32_t f : faces) {
        const double wk = weight(g, f, cells), nx = g.facenormalx(f), ny = g.facenormaly(f);
        sxx += wk * nx * nx;
        syy += wk * ny * ny;
        sxy += wk * nx * ny;
        w += wk;
    }
    const double d = sxx * syy - sxy * sxy;
    const double trace = sxx + syy;
    // Determinant and squared trace both scale with the square of the weights, so the test does
    // not depend on the length unit or the mesh size.
    if (d <= parallel_det * trace * trace) {
        // All normals parallel: the pseudo-inverse of the rank-one matrix.
        const double r = 1.0 / (w * w);
        // The entries are swapped and signed so that compute_one needs no special case. Two faces
        // with normal (1, 0), lengths 2 and 3 and velocities 1 and 2 give ayy = 5/25 = 0.2 and bx
        // = 8, hence u = 1.6, the weighted mean, and v = 0.
        fi.axx(j) = syy * r;
        fi.axy(j) = -sxy * r;
        fi.ayy(j) = sxx * r;
        return;
    }
    const double r = 1.0 / d;
    fi.axx(j) = sxx * r;
    fi.axy(j) = sxy * r;
    fi.ayy(j) = syy * r;
}

// Builds the weighted right-hand side from the face normal velocities and multiplies it by the
// stored inverse. Entry j must have been initialised with the same faces and flag.
void compute_one(const FitInterp& fi, const GridGeometry& g, GridView<const int32_t> faces, const Array1<double>& vn,
                 Array1<double>& u, Array1<double>& v, int32_t j, bool cells) {
    double bx = 0.0, by = 0.0;
    for (const int32_t f : faces) {
        const double wv = weight(g, f, cells) * vn(f);
        bx += wv * g.facenormalx(f);
        by += wv * g.facenormaly(f);
    }
    // The inverse of a symmetric 2x2 matrix swaps the diagonal and negates the off-diagonal, which
    // is why u takes ayy and v takes axx.
    u(j) = fi.ayy(j) * bx - fi.axy(j) * by;
    v(j) = fi.axx(j) * by - fi.axy(j) * bx;
}

// The three columns, one list for allocating, releasing and clearing them.
std::array<Array1<double>*, 3> columns(FitInterp& fi) { return {&fi.axx, &fi.axy, &fi.ayy}; }

void zero_all(FitInterp& fi) {
    for (Array1<double>* a : columns(fi)) a->fill(0.0);
}

}  // namespace

void allocatefitinterp(FitInterp& fi, int32_t n) {
    deallocatefitinterp(fi);
    if (n <= 0) return;
    for (Array1<double>* a : columns(fi)) a->allocate(n);
}

void deallocatefitinterp(FitInterp& fi) {
    for (Array1<double>* a : columns(fi)) a->deallocate();
}

void initfitinterponecell(FitInterp& fi, const GridGeometry& g, int32_t c) {
    const auto faces = gridgeometry::getccwfacesaroundcell(g, c);
    if (faces.size() < 2) {
        // One face cannot fix two components. With 1/L on the diagonal the length cancels in
        // compute_one, leaving (u, v) = vn times the face normal.
        const double r = 1.0 / g.facelength(faces(1));
        fi.axx(c) = r;
        fi.axy(c) = 0.0;
        fi.ayy(c) = r;
        return;
    }
    init_one(fi, g, faces, c, true);
}

void initfitinterponenode(FitInterp& fi, const GridGeometry& g, int32_t p) {
    init_one(fi, g, gridgeometry::getccwfacesaroundnode(g, p), p, false);
}

void initfitinterpcells(FitInterp& fi, const GridGeometry& g) {
    allocatefitinterp(fi, g.ncells);
    // Needed before the loop, since init_one adds to the stored entries.
    zero_all(fi);
    gridops::for_each_member(gridops::Members{nullptr, g.ncells}, [&](int32_t c) { initfitinterponecell(fi, g, c); });
}

void initfitinterpnodes(FitInterp& fi, const GridGeometry& g) {
    allocatefitinterp(fi, g.nfacepoints);
    zero_all(fi);
    gridops::for_each_member(gridops::Members{nullptr, g.nfacepoints},
                             [&](int32_t p) { initfitinterponenode(fi, g, p); });
}

void computefitinterponecell(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                             Array1<double>& v, int32_t c) {
    compute_one(fi, g, gridgeometry::getccwfacesaroundcell(g, c), vn, u, v, c, true);
}

void computefitinterponenode(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                             Array1<double>& v, int32_t p) {
    compute_one(fi, g, gridgeometry::getccwfacesaroundnode(g, p), vn, u, v, p, false);
}

void computefitinterpcells(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                           Array1<double>& v, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::cell_members(partial, pg, g.ncells),
                             [&](int32_t c) { computefitinterponecell(fi, g, vn, u, v, c); });
}

void computefitinterpnodes(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                           Array1<double>& v, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { computefitinterponenode(fi, g, vn, u, v, p); });
}

}  // namespace wep::fitinterp
