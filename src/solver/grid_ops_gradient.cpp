// Green-Gauss gradients at cells and face points, and the pattern of their matrix form.
#include "solver/grid_ops_gradient.h"


namespace wep::gridgradient {

// Sums face value times outward edge normal around the cell and divides by the area. Walking
// counter-clockwise, an edge (dx, dy) has the outward normal (dy, -dx), hence the plus in x and
// the minus in y.
void computecellgradone(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        int32_t c) {
    const auto faces = gridgeometry::getccwfacesaroundcell(g, c);
    const int32_t n = faces.size();
    // Fewer than three faces enclose no area, so the gradient is set to zero, which also
    // overwrites any earlier value.
    if (n <= 2) {
        gx(c) = 0.0;
        gy(c) = 0.0;
        return;
    }
    const auto oriens = gridgeometry::getccwfaceoriensaroundcell(g, c);
    const auto dxs = gridgeometry::getccwfacedxsaroundcell(g, c);
    const auto dys = gridgeometry::getccwfacedysaroundcell(g, c);
    double sx = 0.0, sy = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        // Picks the row of the side facing this cell: orientation 1 gives (3 - 1) / 2 = 1,
        // orientation -1 gives (3 + 1) / 2 = 2.
        const double v = field((3 - oriens(j)) / 2, faces(j));
        sx += v * dys(j);
        sy -= v * dxs(j);
    }
    gx(c) = sx * g.cellinvarea(c);
    gy(c) = sy * g.cellinvarea(c);
}

// Works like the cell gradient, but around the dual polygon of the face point, with one dual
// segment per face. Only row 1 of the field is read here, whatever the orientation of the face.
void computenodegradone(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        int32_t p) {
    const auto faces = gridgeometry::getccwfacesaroundnode(g, p);
    const auto ddx = gridgeometry::getccwdualdxsaroundnode(g, p);
    const auto ddy = gridgeometry::getccwdualdysaroundnode(g, p);
    const int32_t n = faces.size(), m = gridgeometry::getnumcellsaroundnode(g, p);
    double sx = 0.0, sy = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        const double v = field(1, faces(j));
        sx += v * ddy(j);
        sy -= v * ddx(j);
    }
    // More cells than faces marks a face point on the perimeter, where the dual segments do not
    // close. The second test keeps faces(1) from being read on an empty list.
    if (n < m && n >= 1) {
        // Close the open chain with the segment from its end back to its start.
        const double vbar = 0.5 * (field(1, faces(1)) + field(1, faces(n)));
        double sdx = 0.0, sdy = 0.0;
        for (int32_t j = 1; j <= n; ++j) {
            sdx += ddx(j);
            sdy += ddy(j);
        }
        // The closing segment is minus the sum of the others, which flips both signs. With a
        // constant field vbar equals that constant and the sums cancel, so the gradient stays zero
        // on the perimeter too.
        sx -= vbar * sdy;
        sy += vbar * sdx;
    }
    gx(p) = sx * g.facepointinvdualarea(p);
    gy(p) = sy * g.facepointinvdualarea(p);
}

void computecellgradall(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::cell_members(partial, pg, g.ncells),
                             [&](int32_t c) { computecellgradone(g, field, gx, gy, c); });
}

void computenodegradall(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::facepoint_members(partial, pg, g.nfacepoints),
                             [&](int32_t p) { computenodegradone(g, field, gx, gy, p); });
}

// ---- matrix form

namespace {
// Writes a 1-based compressed row pattern: row r occupies ja(ia(r)) to ja(ia(r + 1) - 1). Rows
// with 4 and 3 faces give ia = 1, 5, 8. The matrix must already have room for nrows + 1 row starts
// and for every face entry.
template <class Faces>
void fill_struct(matrices::SparseMatrix_d& m, int32_t nrows, Faces&& faces_of) {
    m.ia(1) = 1;
    int32_t k = 1;
    for (int32_t r = 1; r <= nrows; ++r) {
        for (const int32_t f : faces_of(r)) m.ja(k++) = f;
        m.ia(r + 1) = k;
    }
    matrices::sortja_d(m);
}
}  // namespace

// Counts one entry per cell and face pair, so a face shared by two cells counts twice. The total
// has to match what fill_struct writes for the same mesh.
int32_t getcellgradnz(const GridGeometry& g) {
    int32_t nz = 0;
    for (int32_t c = 1; c <= g.ncells; ++c) nz += gridgeometry::getnumfacesaroundcell(g, c);
    return nz;
}

int32_t getnodegradnz(const GridGeometry& g) {
    int32_t nz = 0;
    for (int32_t p = 1; p <= g.nfacepoints; ++p) nz += gridgeometry::getnumfacesaroundnode(g, p);
    return nz;
}

// The order mirrors allocategridgrad in reverse: grady takes its structure from gradx, so it is
// let go first. The mesh is only pointed to and is not released.
void deallocategridgrad(GridGradient& gg) {
    matrices::softdeallocatematrix_d(gg.grady);
    matrices::harddeallocatematrix_d(gg.gradx);
    gg.grid = nullptr;
}

void allocategridgrad(GridGradient& gg, int32_t nrows, int32_t nz) {
    deallocategridgrad(gg);
    matrices::hardallocatematrix_d(gg.gradx, nrows, nz);
    matrices::softcopystr_d(gg.grady, gg.gradx);
}

void initcellgradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g) {
    fill_struct(m, g.ncells, [&](int32_t c) { return gridgeometry::getccwfacesaroundcell(g, c); });
}

void initnodegradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g) {
    fill_struct(m, g.nfacepoints, [&](int32_t p) { return gridgeometry::getccwfacesaroundnode(g, p); });
}

// Only gradx is filled, after grady was set up from it, so the pattern reaches grady through what
// the two share. No coefficients are computed here. The mesh is kept by address and must outlive
// gg.
void initcellgrad(GridGradient& gg, const GridGeometry& g) {
    allocategridgrad(gg, g.ncells, getcellgradnz(g));
    initcellgradstruct(gg.gradx, g);
    gg.grid = &g;
}

void initnodegrad(GridGradient& gg, const GridGeometry& g) {
    allocategridgrad(gg, g.nfacepoints, getnodegradnz(g));
    initnodegradstruct(gg.gradx, g);
    gg.grid = &g;
}

}  // namespace wep::gridgradient
