// Boundary cells of a 1D finite-volume grid: the reach-end cells beyond external boundaries
// (codes -3 and -2 of fv1d_grid_geometry.h) with the face each one touches and the interior
// cell across that face, so that boundary values given per boundary cell or face reach the
// right interior cell.
//
//   bdrygeometry1d::BdryGeometry1D      the record (arrays 1-based)
//   initbdrygeometry(b, geom)           builds it from a complete grid topology
//   allocatebdrygeometry(b, nc, nf)     releases and sizes the arrays (count 0, contents unset)
//   deallocatebdrygeometry(b)           releases the arrays, count 0
//   rescalebdrygeometry(b, f)           no effect (the record holds no lengths)
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_grid_geometry.h"

namespace wep::bdrygeometry1d {

struct BdryGeometry1D {
    int32_t nbdrycells = 0;
    Array1<int32_t> facebdrycell;   // (nxsfaces) the boundary cell on each face, 0: none
    Array1<int32_t> bdrycellface;   // (ncells) the boundary face of a boundary cell, else 0
    Array1<int32_t> bdrycellinner;  // (ncells) the interior cell across it, else 0
    Array1<int32_t> bdrycellflag;   // (ncells) -1 for a boundary cell, 0 for any other
};

void initbdrygeometry(BdryGeometry1D& b, const gridgeometry1d::GridGeometry1D& geom);
void allocatebdrygeometry(BdryGeometry1D& b, int32_t ncells, int32_t nfaces);
void deallocatebdrygeometry(BdryGeometry1D& b);
void rescalebdrygeometry(BdryGeometry1D& b, double f);

}  // namespace wep::bdrygeometry1d
