// Face Laplacians of a 1D finite-volume grid: build and evaluation.
#include "solver/fv1d_face_laplace.h"

#include "solver/fv1d_zone_matrices.h"

namespace wep::facelaplace1d {

using gridgeometry1d::GridGeometry1D;
using matrices::SparseMatrix_d;

// Upper bound on the entries, which sizes the allocation: one diagonal per face plus, for a cell
// with e faces, the e - 1 others in each of their rows. Three reach cells in line on faces 1 to 4
// give 4 + 3 * 2 = 10, and a three-branch junction adds 6. End cells (e = 1) and storage-area
// cells (e = 0) add nothing.
int32_t getmatrixlaplacenz(const GridGeometry1D& geom) {
    int32_t n = geom.nxsfaces;
    for (int32_t c = 1; c <= geom.ncells; ++c) {
        const int32_t e = gridgeometry1d::getnumxsaroundcell(geom, c);
        n += e * (e - 1);
    }
    return n;
}

void deallocatefacelaplace(FaceLaplace1D& lap) { fv1dzones::deallocatezones(lap); }

void allocatefacelaplace(FaceLaplace1D& lap, int32_t nrows, int32_t capacity) {
    fv1dzones::allocatezones(lap, nrows, capacity);
}

namespace {
// Places column g in row f: the first slot holding g already or still free.
void place(SparseMatrix_d& m, int32_t f, int32_t g) {
    // Row f occupies ia(f) to ia(f + 1) - 1, so the row pointers must be final before this is
    // called. Finding g itself counts as a hit, so placing a column twice uses one slot.
    const int32_t k = matrices::getidxzeoreqvalunsorted(m.ja, m.ia(f), m.ia(f + 1) - 1, g);
    if (k > 0) m.ja(k) = g;
}
// A zero, negative or NaN length yields 0, so the term drops out of the row instead of turning it
// infinite.
inline double inverse_length(double len) { return len > 0.0 ? 1.0 / len : 0.0; }
}  // namespace

void initmatrixlaplacestruct(SparseMatrix_d& m, const GridGeometry1D& geom) {
    const int32_t nf = geom.nxsfaces;
    matrices::emptymatrix_d(m);
    // First pass: ia(f) serves as a counter for row f, on top of the one slot kept for the
    // diagonal. getcelltype folds every junction number to 1, so the test t == 1 catches all
    // junctions and getjunctiondata is not null there.
    for (int32_t c = 1; c <= geom.ncells; ++c) {
        const int32_t t = gridgeometry1d::getcelltype(geom, c);
        if (t == -4) {
            m.ia(geom.cellface_ds(c)) += 1;
            m.ia(geom.cellface_us(c)) += 1;
        } else if (t == 1) {
            const auto& j = *gridgeometry1d::getjunctiondata(geom, c);
            for (int32_t b = 1; b <= j.nbranches; ++b) m.ia(j.branchface(b)) += j.nbranches - 1;
        }
    }
    // Turns the counts into row starts in place; k saves the count before its slot is overwritten.
    // Counts 2, 3, 3, 2 become starts 1, 3, 6, 9 and the end mark 11.
    int32_t cnt = 1;
    for (int32_t f = 1; f <= nf; ++f) {
        const int32_t k = m.ia(f);
        m.ia(f) = cnt;
        cnt += k;
    }
    m.ia(nf + 1) = cnt;
    // Column 0 marks a free slot, which place relies on, so this must come before the second pass.
    for (long k = 1; k <= m.ja.size(); ++k) m.ja(k) = 0;
    // Second pass: a face between two reach cells gets its diagonal from both, and place merges
    // the repeat.
    for (int32_t c = 1; c <= geom.ncells; ++c) {
        const int32_t t = gridgeometry1d::getcelltype(geom, c);
        if (t == -4) {
            const int32_t f1 = geom.cellface_ds(c), f2 = geom.cellface_us(c);
            place(m, f1, f1);
            place(m, f1, f2);
            place(m, f2, f1);
            place(m, f2, f2);
        } else if (t == 1) {
            const auto& j = *gridgeometry1d::getjunctiondata(geom, c);
            for (int32_t bi = 1; bi <= j.nbranches; ++bi)
                for (int32_t bj = 1; bj <= j.nbranches; ++bj) place(m, j.branchface(bi), j.branchface(bj));
        }
    }
    // Sorting comes before any coefficient is added, so no value can be parted from its column.
    // The overbanks share these indices and need no sort of their own.
    matrices::sortja_d(m);
}

void initmatrixlaplacecoeff(FaceLaplace1D& lap, const GridGeometry1D& geom) {
    SparseMatrix_d* mats[3] = {&lap.chan, &lap.floodl, &lap.floodr};
    // Coefficients are accumulated with addtoentry_d, so a rebuild on the same structure has to
    // start from zero.
    for (SparseMatrix_d* m : mats) matrices::zero_d(*m);
    for (int32_t c = 1; c <= geom.ncells; ++c) {
        const int32_t t = gridgeometry1d::getcelltype(geom, c);
        if (t == -4) {
            const int32_t f1 = geom.cellface_ds(c), f2 = geom.cellface_us(c);
            const double len[3] = {geom.celllength_chan(c), geom.celllength_left(c), geom.celllength_right(c)};
            for (int s = 0; s < 3; ++s) {
                const double e = inverse_length(len[s]);
                matrices::addtoentry_d(*mats[s], f1, f1, -e);
                matrices::addtoentry_d(*mats[s], f1, f2, e);
                matrices::addtoentry_d(*mats[s], f2, f1, e);
                matrices::addtoentry_d(*mats[s], f2, f2, -e);
            }
        } else if (t == 1) {
            const auto& j = *gridgeometry1d::getjunctiondata(geom, c);
            const int32_t n = j.nbranches;
            for (int32_t bi = 1; bi <= n; ++bi) {
                const int32_t fi = j.branchface(bi);
                const double len[3] = {j.branchlength_chan(bi), j.branchlength_left(bi), j.branchlength_right(bi)};
                for (int s = 0; s < 3; ++s) {
                    const double e = inverse_length(len[s]);
                    matrices::addtoentry_d(*mats[s], fi, fi, -e);
                    // The loop includes bi itself, so the diagonal ends at -e + e / n and the row
                    // sums to zero. With n = 3 and a branch length of 50, e = 0.02: the diagonal
                    // gets -0.01333 and the two other faces 0.00667 each.
                    for (int32_t bj = 1; bj <= n; ++bj) matrices::addtoentry_d(*mats[s], fi, j.branchface(bj), e / n);
                }
            }
        }
    }
    for (int32_t f = 1; f <= geom.nxsfaces; ++f) {
        const std::array<double, 3> d = gridgeometry1d::getdualcelllengths(geom, f);
        // Scaling waits until both cells of a face have contributed. Between reach cells of 100
        // and 200 the dual length is 150, so the diagonal is -(0.01 + 0.005) / 150 = -0.0001.
        for (int s = 0; s < 3; ++s) matrices::scalarprodrow_d(*mats[s], f, inverse_length(d[s]));
    }
}

void initfacelaplace(FaceLaplace1D& lap, const GridGeometry1D& geom) {
    // The order is fixed: the capacity sizes the arrays, the structure fills the indices through
    // chan, their owner, and the coefficients look up their slots in it.
    allocatefacelaplace(lap, geom.nxsfaces, getmatrixlaplacenz(geom));
    initmatrixlaplacestruct(lap.chan, geom);
    initmatrixlaplacecoeff(lap, geom);
}

std::array<double, 3> computelaplacian(const FaceLaplace1D& l, const Array1<double>& x, int32_t i) {
    return {rowprod(l.chan, x, i), rowprod(l.floodl, x, i), rowprod(l.floodr, x, i)};
}

namespace {
void product_all(const SparseMatrix_d& m, Array1<double>& out, const Array1<double>& x) {
    // The length of out sets how many rows are evaluated, so it must not exceed the face count.
    // Rows are computed in parallel while x is read, so out and x must be different arrays.
    const int32_t n = static_cast<int32_t>(out.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) out(i) = rowprod(m, x, i);
}
}  // namespace

void computelaplacianchanall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x) {
    product_all(l.chan, out, x);
}
void computelaplacianfloodlall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x) {
    product_all(l.floodl, out, x);
}
void computelaplacianfloodrall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x) {
    product_all(l.floodr, out, x);
}
void computelaplacianall(const FaceLaplace1D& l, Array1<double>& outc, Array1<double>& outl, Array1<double>& outr,
                         const Array1<double>& x) {
    product_all(l.chan, outc, x);
    product_all(l.floodl, outl, x);
    product_all(l.floodr, outr, x);
}

double computelaplacianaweighted(const FaceLaplace1D& l, const gridbathstate1d::GridBathState1D& fs,
                                 const Array1<double>& x, int32_t i) {
    const double ac = fs.facearea_chan(i), al = fs.facearea_left(i), ar = fs.facearea_right(i);
    const double a = ac + al + ar;
    // Written as a negated comparison so that a NaN area sum also returns 0 and the division is
    // reached only with a positive a.
    if (!(a > 0.0)) return 0.0;  // a dry face has no mixing
    return (ac * rowprod(l.chan, x, i) + al * rowprod(l.floodl, x, i) + ar * rowprod(l.floodr, x, i)) / a;
}

void computelaplacianaweightedall(const FaceLaplace1D& l, const gridbathstate1d::GridBathState1D& fs, Array1<double>& out,
                                  const Array1<double>& x) {
    const int32_t n = static_cast<int32_t>(out.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) out(i) = computelaplacianaweighted(l, fs, x, i);
}

}  // namespace wep::facelaplace1d
