// Face gradients of a 1D finite-volume grid: build and whole-grid evaluation.
#include "solver/fv1d_face_gradient.h"

#include <string>

#include "services/mod_writ.h"
#include "solver/fv1d_zone_matrices.h"

namespace wep::facegradient1d {

using gridgeometry1d::GridGeometry1D;
using matrices::SparseMatrix_d;

void deallocatefacegrad(FaceGradient1D& grad) { fv1dzones::deallocatezones(grad); }

void allocatefacegrad(FaceGradient1D& grad, int32_t nrows, int32_t capacity) {
    fv1dzones::allocatezones(grad, nrows, capacity);
}

// Two entries per face, one for each adjoining cell, which is exactly what initgradstruct fills.
int32_t getgradnzbound(const GridGeometry1D& geom) { return 2 * geom.nxsfaces; }

// Row i is face i and its columns are the two cells beside it. Only the pattern is set here;
// initgradcoeff supplies the values.
void initgradstruct(SparseMatrix_d& m, const GridGeometry1D& geom) {
    m.ia(1) = 1;
    for (int32_t i = 1; i <= geom.nxsfaces; ++i) {
        // Rows are two entries long: face 1 holds slots 1 and 2, face 2 holds slots 3 and 4, and
        // ia(3) = 5 marks the end of face 2.
        m.ia(i + 1) = 2 * i + 1;
        m.ja(2 * i - 1) = geom.facecell_ds(i);
        m.ja(2 * i) = geom.facecell_us(i);
    }
    // The downstream cell may have the higher number, so the pairs are put in column order before
    // any coefficient is stored.
    matrices::sortja_d(m);
}

namespace {
// 1/L, or 0 for a sub-section of no length.
inline double inverse_length(double len) { return len > 0.0 ? 1.0 / len : 0.0; }
}  // namespace

void initgradcoeff(FaceGradient1D& grad, const GridGeometry1D& geom) {
    for (int32_t i = 1; i <= geom.nxsfaces; ++i) {
        const std::array<double, 3> d = gridgeometry1d::getdualcelllengths(geom, i);
        // Stops only when all three lengths fail to be positive, NaN included. One or two missing
        // sub-sections are accepted and get zero coefficients.
        if (!(d[0] > 0.0) && !(d[1] > 0.0) && !(d[2] > 0.0))
            mod_writ::error_stop({"Subroutine INITFACEGRAD",
                                  " The cross section face " + std::to_string(i) +
                                      " has no positive length between its two cells (channel, left and right)"});
        const int32_t a = geom.facecell_ds(i), b = geom.facecell_us(i);
        SparseMatrix_d* mats[3] = {&grad.chan, &grad.floodl, &grad.floodr};
        for (int s = 0; s < 3; ++s) {
            const double e = inverse_length(d[s]);
            // The row product becomes (x downstream - x upstream) / L. With L = 50, 9 downstream
            // and 10 upstream, it is 0.02 * 9 - 0.02 * 10 = -0.02, so a surface falling downstream
            // has a negative gradient.
            matrices::setentry_d(*mats[s], i, b, -e);
            matrices::setentry_d(*mats[s], i, a, e);
        }
    }
}

// The order is fixed: storage first, then the column pattern, then the coefficients, which are
// addressed by face and cell within that pattern.
void initfacegrad(FaceGradient1D& grad, const GridGeometry1D& geom) {
    allocatefacegrad(grad, geom.nxsfaces, getgradnzbound(geom));
    initgradstruct(grad.chan, geom);
    initgradcoeff(grad, geom);
}

std::array<double, 3> computefacegrad(const FaceGradient1D& g, const Array1<double>& x, int32_t i) {
    return rowprods(g, x, i);
}

// Each sub-section is judged by its own wetness value, so at one face the channel can keep its
// gradient while a dry floodplain does not.
std::array<double, 3> computefacewetgrad(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wetc,
                                         const Array1<double>& wetl, const Array1<double>& wetr, int32_t i) {
    return {computefacewetgradchan(g, x, wetc, i), computefacewetgradfloodl(g, x, wetl, i),
            computefacewetgradfloodr(g, x, wetr, i)};
}

namespace {
// The size of out sets how many faces are evaluated, so the caller sizes it beforehand. Each pass
// writes only its own out(i), which lets the loop run in parallel; out must not be the same array
// as x, whose cell values are still being read.
void product_all(const SparseMatrix_d& m, const Array1<double>& x, Array1<double>& out) {
    const int32_t n = static_cast<int32_t>(out.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) out(i) = rowprod(m, x, i);
}
// A wetness equal to the threshold counts as dry. wet is indexed by face, like out.
void zero_dry(const Array1<double>& wet, Array1<double>& out) {
    const int32_t n = static_cast<int32_t>(out.size());
    for (int32_t i = 1; i <= n; ++i)
        if (wet(i) <= wet_threshold) out(i) = 0.0;
}
}  // namespace

void computefacegradchanall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out) {
    product_all(g.chan, x, out);
}
void computefacegradfloodlall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out) {
    product_all(g.floodl, x, out);
}
void computefacegradfloodrall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out) {
    product_all(g.floodr, x, out);
}
void computefacegradall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& outc, Array1<double>& outl,
                        Array1<double>& outr) {
    product_all(g.chan, x, outc);
    product_all(g.floodl, x, outl);
    product_all(g.floodr, x, outr);
}
// The product is formed for every face and dry faces are then overwritten, so zero_dry has to come
// second.
void computefacewetgradchanall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                               Array1<double>& out) {
    product_all(g.chan, x, out);
    zero_dry(wet, out);
}
void computefacewetgradfloodlall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                                 Array1<double>& out) {
    product_all(g.floodl, x, out);
    zero_dry(wet, out);
}
void computefacewetgradfloodrall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                                 Array1<double>& out) {
    product_all(g.floodr, x, out);
    zero_dry(wet, out);
}
// The three wetness arrays are applied separately, each to its own output.
void computefacewetgradall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wetc,
                           const Array1<double>& wetl, const Array1<double>& wetr, Array1<double>& outc,
                           Array1<double>& outl, Array1<double>& outr) {
    computefacewetgradchanall(g, x, wetc, outc);
    computefacewetgradfloodlall(g, x, wetl, outl);
    computefacewetgradfloodrall(g, x, wetr, outr);
}

}  // namespace wep::facegradient1d
