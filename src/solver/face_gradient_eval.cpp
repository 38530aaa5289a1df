// Evaluating the face-gradient operators at single faces, at all faces and at the faces
// of the partial grid, with and without the wet rule.
#include "solver/face_gradient.h"
#include "solver/loop_chunk.h"

#include <algorithm>

namespace wep::facegradient {

namespace {

using matrices::VecView;

// The comparison includes the threshold itself. wet may be any per-face measure the caller
// chooses; it is indexed by face, unlike phi.
bool dry(const Array1<double>& wet, int32_t f) { return wet(f) <= wet_threshold; }

// phi or any other x is indexed by cell here, as the columns of both operators are cells.
double row_product(const SparseMatrix_d& m, const Array1<double>& x, int32_t f) {
    return matrices::prodentry_mv_d(m, VecView<const double>(x), f);
}

// The whole matrix times the field into out (a face with an empty row gets 0), then
// zero at dry faces when a wet value is given; row by row into out, without a temporary.
// A worksharing loop of the calling team, without a barrier at its end.
void all_rows_team(const SparseMatrix_d& m, const Array1<double>& phi, const Array1<double>* wet, Array1<double>& out) {
    // An unallocated matrix has an empty ia, which would give -1; the clamp turns that into a loop
    // over no rows.
    const int32_t rows = static_cast<int32_t>(std::max(m.ia.size() - 1, 0L));
    const int32_t n = std::max(matrices::numrows(m), 0);
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(rows)) nowait
    // Rows are independent, each writing only its own out(f), so threads may take the chunks in
    // any order. With nowait a thread can leave while others still write, so out is complete only
    // after a later barrier.
    for (int32_t f = 1; f <= rows; ++f) {
        // The product is formed for dry faces too and then replaced by 0, so a dry face never
        // keeps an old value.
        const double v = f <= n ? row_product(m, phi, f) : 0.0;
        out(f) = wet != nullptr && dry(*wet, f) ? 0.0 : v;
    }
}

// Gives 0 while no mesh is attached, which is the state before initfacegrad ends and after
// deallocatefacegrad.
int32_t nfaces(const FaceGradient& fg) { return fg.grid != nullptr ? fg.grid->nfaces : 0; }

// A matrix form: the product on the full mesh, single faces on the partial grid; by the
// threads of the calling team (no barrier at its end).
void matrix_form_team(const FaceGradient& fg, const SparseMatrix_d& m, const Array1<double>& phi,
                      const Array1<double>* wet, Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    // The full-mesh path takes its row count from the matrix, not from the attached mesh.
    if (!partial) {
        all_rows_team(m, phi, wet, out);
        return;
    }
    // Only the faces of the partial grid are written; the other entries of out keep what they
    // held. Here a dry face skips the product altogether.
    gridops::for_each_member_team(gridops::face_members(true, pg, nfaces(fg)), [&](int32_t f) {
        out(f) = wet != nullptr && dry(*wet, f) ? 0.0 : row_product(m, phi, f);
    });
}

// The same in a parallel region of its own.
void matrix_form(const FaceGradient& fg, const SparseMatrix_d& m, const Array1<double>& phi,
                 const Array1<double>* wet, Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
#pragma omp parallel
    // The end of the region is a barrier, so out is complete when this returns. Code already
    // inside a team should use the team form instead of nesting a second region.
    matrix_form_team(fg, m, phi, wet, out, partial, pg);
}

// The auxiliary tangential gradients of a face field, on every face or the partial grid.
void aux_form(const FaceGradient& fg, const Array1<double>& ff, const Array1<double>* wet, Array1<double>& out,
              bool partial, const GridPartialGeometry* pg) {
    // The fit at f reads ff at the neighbouring faces as well, so out must not be the same array
    // as ff: a face written early would spoil its neighbours.
    gridops::for_each_member(gridops::face_members(partial, pg, nfaces(fg)), [&](int32_t f) {
        out(f) = wet != nullptr && dry(*wet, f) ? 0.0 : computefacegradtaux(fg, ff, f);
    });
}

}  // namespace

// ---- single faces

double computefacegradn(const FaceGradient& fg, const Array1<double>& phi, int32_t f) {
    return row_product(fg.gradn, phi, f);
}

// Needs an operator built with tangential true. A perimeter face has an empty row and so a
// tangential gradient of 0.
double computefacegradt(const FaceGradient& fg, const Array1<double>& phi, int32_t f) {
    return row_product(fg.gradt, phi, f);
}

// Takes a face field, not a cell field, and follows both references, so it may be called only
// after initfacegrad has finished. It does not use gradt.
double computefacegradtaux(const FaceGradient& fg, const Array1<double>& ff, int32_t f) {
    return faceinterp::computeinterptanmean(*fg.interp, *fg.grid, ff, f);
}

std::pair<double, double> computefacegrad(const FaceGradient& fg, const Array1<double>& phi, int32_t f) {
    // The normal part comes first in the pair, the tangential part second.
    return {computefacegradn(fg, phi, f), computefacegradt(fg, phi, f)};
}

double computefacewetgradn(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet, int32_t f) {
    return dry(wet, f) ? 0.0 : computefacegradn(fg, phi, f);
}

double computefacewetgradt(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet, int32_t f) {
    return dry(wet, f) ? 0.0 : computefacegradt(fg, phi, f);
}

double computefacewetgradtaux(const FaceGradient& fg, const Array1<double>& ff, const Array1<double>& wet,
                              int32_t f) {
    return dry(wet, f) ? 0.0 : computefacegradtaux(fg, ff, f);
}

std::pair<double, double> computefacewetgrad(const FaceGradient& fg, const Array1<double>& phi,
                                             const Array1<double>& wet, int32_t f) {
    // One test covers both parts, so a dry face costs no row product.
    if (dry(wet, f)) return {0.0, 0.0};
    return computefacegrad(fg, phi, f);
}

// ---- all faces

void computefacegradnall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                         const GridPartialGeometry* pg) {
    matrix_form(fg, fg.gradn, phi, nullptr, out, partial, pg);
}

// Every thread of the team has to make this call, as it contains a worksharing loop. A caller that
// goes on to read out needs a barrier first, as computefaceveldw places one before it uses gradn.
void computefacegradnall_team(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                              const GridPartialGeometry* pg) {
    matrix_form_team(fg, fg.gradn, phi, nullptr, out, partial, pg);
}

void computefacegradtall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                         const GridPartialGeometry* pg) {
    matrix_form(fg, fg.gradt, phi, nullptr, out, partial, pg);
}

void computefacegradtauxall(const FaceGradient& fg, const Array1<double>& ff, Array1<double>& out, bool partial,
                            const GridPartialGeometry* pg) {
    aux_form(fg, ff, nullptr, out, partial, pg);
}

void computefacegradall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& outn,
                        Array1<double>& outt, bool partial, const GridPartialGeometry* pg) {
#pragma omp parallel
    {
        // No barrier is needed between the two loops: the second reads phi and gradt, never outn.
        // This holds only while outn, outt and phi are separate arrays.
        matrix_form_team(fg, fg.gradn, phi, nullptr, outn, partial, pg);
        matrix_form_team(fg, fg.gradt, phi, nullptr, outt, partial, pg);
    }
}

void computefacegradauxall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& outn,
                           Array1<double>& outt, bool partial, const GridPartialGeometry* pg) {
    // Must finish before the next call, because the auxiliary gradient at f combines outn of
    // several faces. On a partial grid only the listed faces of outn are refreshed; a neighbour
    // outside the list enters with the value it already had.
    matrix_form(fg, fg.gradn, phi, nullptr, outn, partial, pg);
    aux_form(fg, outn, nullptr, outt, partial, pg);
}

void computefacewetgradnall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                            Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    matrix_form(fg, fg.gradn, phi, &wet, out, partial, pg);
}

void computefacewetgradnall_team(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                                 Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    matrix_form_team(fg, fg.gradn, phi, &wet, out, partial, pg);
}

void computefacewetgradtall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                            Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    matrix_form(fg, fg.gradt, phi, &wet, out, partial, pg);
}

void computefacewetgradtauxall(const FaceGradient& fg, const Array1<double>& ff, const Array1<double>& wet,
                               Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    aux_form(fg, ff, &wet, out, partial, pg);
}

void computefacewetgradall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                           Array1<double>& outn, Array1<double>& outt, bool partial, const GridPartialGeometry* pg) {
#pragma omp parallel
    {
        // As in computefacegradall, the loops share nothing but inputs; both apply the same wet
        // rule, so a dry face gets 0 in outn and outt.
        matrix_form_team(fg, fg.gradn, phi, &wet, outn, partial, pg);
        matrix_form_team(fg, fg.gradt, phi, &wet, outt, partial, pg);
    }
}

void computefacewetgradauxall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                              Array1<double>& outn, Array1<double>& outt, bool partial, const GridPartialGeometry* pg) {
    // The normal gradients are already zeroed at dry faces here, and those zeros enter the fits of
    // wet faces next to them.
    matrix_form(fg, fg.gradn, phi, &wet, outn, partial, pg);
    aux_form(fg, outn, &wet, outt, partial, pg);
}

}  // namespace wep::facegradient
