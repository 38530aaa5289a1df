// Boundary of a 2D mesh: the virtual boundary cells (every one-face cell), their face,
// their interior neighbour and the normal distance across the face, and the face points
// on the perimeter.
//
//   bdrygeometry::BdryGeometry          the record (arrays over the whole mesh, 1-based)
//   initbdrygeometry(b, grid)           sizes the record for the mesh and derives it
//   allocatebdrygeometry(b, nc, np, nf) releases and sizes the arrays (count 0)
//   deallocatebdrygeometry(b)           releases every array, count 0
//   rescalebdrygeometry(b, f)           normal distances times f
//   bindbdryviews(v, b)                 points a coefficient record's views at b's arrays
//                                       (at nothing when b is null)
//
// Reads: the mesh's connectivity records, faceleftcell, cell centres and face normals.
// Symbols: distances in ft once a metric mesh is rescaled.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"

namespace wep::bdrygeometry {

struct BdryGeometry {
    int32_t nbdryfacepoints = 0;    // face points on the perimeter
    Array1<int32_t> facebdrycell;   // per face: its boundary cell, 0 for other faces
    Array1<int32_t> bdrycellface;   // per cell: the only face of a boundary cell, else 0
    Array1<bool> isbdryfacepoint;   // per face point: fewer faces than cells meet there
    Array1<int32_t> bdryinteriorcell;  // per cell: the left cell of a boundary cell's face, else 0
    Array1<double> bdrynormaldist;  // per cell: (centre of the boundary cell - centre of the interior cell) . face normal (ft), else 0
    Array1<bool> isbdrycell;        // per cell: a boundary (one-face) cell
};

void initbdrygeometry(BdryGeometry& b, const gridgeometry::GridGeometry& grid);
void allocatebdrygeometry(BdryGeometry& b, int32_t nc, int32_t np, int32_t nf);
void deallocatebdrygeometry(BdryGeometry& b);
void rescalebdrygeometry(BdryGeometry& b, double f);

// The views a coefficient record keeps into an area's boundary record: one reference per
// view field of the record (each record names its fields in its own way).
struct BdryViews {
    const Array1<int32_t>*& facebdrycell;
    const Array1<int32_t>*& bdrycellface;
    const Array1<int32_t>*& bdryinteriorcell;
    const Array1<double>*& bdrynormaldist;
    const Array1<bool>*& isbdryfacepoint;
};
void bindbdryviews(const BdryViews& v, const BdryGeometry* b);

}  // namespace wep::bdrygeometry
