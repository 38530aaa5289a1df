// Connectivity records of one cell and of one face point of a 2D mesh.
//
//   gridcelldata::GridCellData        faces, orientations, edge vectors and face points of
//                                     a cell, counter-clockwise
//   gridcelldata::allocatecelldata    release, store the counts, size the lists
//   gridcelldata::deallocatecelldata  release every list, counts 0
//   gridcelldata::rescalecelldata     edge vectors times a factor
//   gridnodedata::GridNodeData        faces, orientations, dual edges and cells around a
//                                     face point, counter-clockwise
//   gridnodedata::allocatenodedata, deallocatenodedata, rescalenodedata   the same
//
// Conventions (every user relies on them):
//   around a cell, face k runs from face point k to face point k+1 (closed when the cell
//   has as many face points as faces, open for the one-face virtual cell);
//   around a face point, face k separates cell k and cell k+1 (closed at an interior
//   point, where cells and faces are equally many; open on the perimeter, one cell more
//   than faces, first and last face on the perimeter). The routines of grid_geometry.h
//   (nodecellfaces, nodefacecells) are the one place where operators turn this into
//   "which faces bound cell k" and "which cells lie either side of face k".
// Ids are 1-based; lengths in the mesh's unit (feet after a metric rescale).
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

namespace gridcelldata {

struct GridCellData {
    int32_t numfaces = 0;                        // faces of the cell
    int32_t numnodes = 0;                        // face points of the cell
    Array1<int32_t> ccwfaces;                    // face ids, counter-clockwise
    Array1<int32_t> ccwfaceoriens;               // +1: the cell is the face's left cell; -1: its right cell
    Array1<double> ccwfacedxs;                   // x of each face's edge vector (ft)
    Array1<double> ccwfacedys;                   // y of each face's edge vector (ft)
    Array1<int32_t> ccwnodes;                    // face-point ids, counter-clockwise
    Array1<int32_t> cellccwindexaroundccwnodes;  // position of this cell in ccwcells of its k-th face point
    Array1<int32_t> celllrindexaroundccwfaces;   // 1: left cell of its k-th face, 2 otherwise
};

void allocatecelldata(GridCellData& c, int32_t nfaces, int32_t nnodes);
void deallocatecelldata(GridCellData& c);
void rescalecelldata(GridCellData& c, double f);

}  // namespace gridcelldata

namespace gridnodedata {

struct GridNodeData {
    int32_t numfaces = 0;           // faces meeting at the face point
    int32_t numcells = 0;           // cells around the face point
    Array1<int32_t> ccwfaces;       // face ids, counter-clockwise
    Array1<int32_t> ccwfaceoriens;  // +1: cell k of ccwcells is the left cell of face k; -1: its right cell
    Array1<double> ccwdualdxs;      // x of dual edge k, centre of cell k to centre of cell k+1 (ft)
    Array1<double> ccwdualdys;      // y of dual edge k (ft)
    Array1<int32_t> ccwcells;       // cell ids, counter-clockwise
};

void allocatenodedata(GridNodeData& n, int32_t nfaces, int32_t ncells);
void deallocatenodedata(GridNodeData& n);
void rescalenodedata(GridNodeData& n, double f);

}  // namespace gridnodedata

}  // namespace wep
