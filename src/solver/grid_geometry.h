// The mesh of one 2D flow area: the record, its life cycle, its counter-clockwise
// connectivity queries and the two derivations that complete the cell records.
//
//   gridgeometry::GridGeometry                 counts, cell centres and areas, face points,
//                                              faces with their cells, normals and lengths,
//                                              and the connectivity records
//   allocategridgeometry(g, nc, np, nf)        release, store the counts, size every array
//   deallocategridgeometry(g)                  release everything, counts 0
//   rescalegridgeometry(g, f)                  lengths and coordinates times f, inverse areas
//                                              divided by f squared
//   getnumfacesaroundcell ... getccwcellsaroundnode   the sixteen queries: a count, or a
//                                              1-based view of one list (no copy, no check)
//   computeallcellccwindexaroundccwnodes(g)    position of each cell around its face points
//   getmaxcellsaroundnode(g)                   most cells around one face point (0 without points)
//   computeallcelllrindexaroundccwfaces(g)     1/2: left or right side at each face of a cell
//   nodecellfaces(g, p, k)                     the faces bounding cell k of face point p
//   nodefacecells(g, p, k)                     the cells either side of face k at face point p
//
// The last two hold the one face-point convention of the mesh: face k of a face point
// separates its cells k and k+1, so cell k lies between faces k-1 and k; at an interior
// point the lists close (face 0 is the last face, cell n+1 is cell 1), on the perimeter
// the first cell has no face before it and the last none after it.
//
// Symbols: ids 1-based; coordinates and lengths in ft once a metric mesh is rescaled
// (m before), areas in ft^2.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_cell_data.h"
#include "solver/grid_view.h"

namespace wep::gridgeometry {

using gridcelldata::GridCellData;
using gridcelldata::GridCellLists;
using gridnodedata::GridNodeData;
using gridnodedata::GridNodeLists;

struct GridGeometry {
    int32_t ncells = 0;                  // cells, virtual boundary cells included
    int32_t nfacepoints = 0;             // face points (mesh vertices)
    int32_t nfaces = 0;                  // faces (mesh edges)
    Array1<double> cellx;                // x of each cell centre (ft)
    Array1<double> celly;                // y of each cell centre (ft)
    Array1<double> cellinvarea;          // 1 / plan area of each cell (1/ft^2)
    GridCellLists celldata;              // connectivity of the cells (celldata(c): one cell's)
    Array1<double> facepointx;           // x of each face point (ft)
    Array1<double> facepointy;           // y of each face point (ft)
    Array1<double> facepointinvdualarea; // 1 / area of the polygon of the cell centres around each face point (1/ft^2)
    GridNodeLists nodedata;              // connectivity of the face points (nodedata(p): one point's)
    Array1<int32_t> facepointa;          // first face point of each face
    Array1<int32_t> facepointb;          // second face point of each face
    Array1<int32_t> faceleftcell;        // left cell of each face (lists it with orientation +1)
    Array1<int32_t> facerightcell;       // right cell of each face (lists it with orientation -1)
    Array1<float> facenormalx;           // x of each face's unit normal, left to right cell (read as 32-bit values)
    Array1<float> facenormaly;           // y of each face's unit normal
    Array1<double> facelength;           // length of each face (ft)
};

void allocategridgeometry(GridGeometry& g, int32_t nc, int32_t np, int32_t nf);
void deallocategridgeometry(GridGeometry& g);
void rescalegridgeometry(GridGeometry& g, double f);

// ---- queries around a cell
inline int32_t getnumfacesaroundcell(const GridGeometry& g, int32_t c) { return g.celldata.facestart(c + 1) - g.celldata.facestart(c); }
namespace detail {
template <class T>
GridView<const T> slots(const Array1<int32_t>& start, const Array1<T>& list, int32_t i) {
    const int32_t k = start(i);
    return GridView<const T>(list.data() + (k - 1), start(i + 1) - k);
}
}  // namespace detail
inline GridView<const int32_t> getccwfacesaroundcell(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.facestart, g.celldata.ccwfaces, c);
}
inline GridView<const int8_t> getccwfaceoriensaroundcell(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.facestart, g.celldata.ccwfaceoriens, c);
}
inline GridView<const double> getccwfacedxsaroundcell(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.facestart, g.celldata.ccwfacedxs, c);
}
inline GridView<const double> getccwfacedysaroundcell(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.facestart, g.celldata.ccwfacedys, c);
}
inline int32_t getnumnodesaroundcell(const GridGeometry& g, int32_t c) { return g.celldata.nodestart(c + 1) - g.celldata.nodestart(c); }
inline GridView<const int32_t> getccwnodesaroundcell(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.nodestart, g.celldata.ccwnodes, c);
}
inline GridView<const int8_t> getcellccwindexaroundccwnodes(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.nodestart, g.celldata.cellccwindexaroundccwnodes, c);
}
inline GridView<const int8_t> getcelllrindexaroundccwfaces(const GridGeometry& g, int32_t c) {
    return detail::slots(g.celldata.facestart, g.celldata.celllrindexaroundccwfaces, c);
}

// ---- queries around a face point
inline int32_t getnumfacesaroundnode(const GridGeometry& g, int32_t p) { return g.nodedata.facestart(p + 1) - g.nodedata.facestart(p); }
inline GridView<const int32_t> getccwfacesaroundnode(const GridGeometry& g, int32_t p) {
    return detail::slots(g.nodedata.facestart, g.nodedata.ccwfaces, p);
}
inline GridView<const int8_t> getccwfaceoriensaroundnode(const GridGeometry& g, int32_t p) {
    return detail::slots(g.nodedata.facestart, g.nodedata.ccwfaceoriens, p);
}
inline GridView<const double> getccwdualdxsaroundnode(const GridGeometry& g, int32_t p) {
    return detail::slots(g.nodedata.facestart, g.nodedata.ccwdualdxs, p);
}
inline GridView<const double> getccwdualdysaroundnode(const GridGeometry& g, int32_t p) {
    return detail::slots(g.nodedata.facestart, g.nodedata.ccwdualdys, p);
}
inline int32_t getnumcellsaroundnode(const GridGeometry& g, int32_t p) { return g.nodedata.cellstart(p + 1) - g.nodedata.cellstart(p); }
inline GridView<const int32_t> getccwcellsaroundnode(const GridGeometry& g, int32_t p) {
    return detail::slots(g.nodedata.cellstart, g.nodedata.ccwcells, p);
}

// ---- derivations
int32_t getmaxcellsaroundnode(const GridGeometry& g);
void computeallcellccwindexaroundccwnodes(GridGeometry& g);
void computeallcelllrindexaroundccwfaces(GridGeometry& g);

// ---- the face-point convention
struct NodeCellFaces {
    int32_t before = 0;  // slot of the face clockwise of the cell (0: none, the cell opens a perimeter fan)
    int32_t after = 0;   // slot of the face counter-clockwise of the cell (0: none, it closes a perimeter fan)
};
struct NodeFaceCells {
    int32_t before = 0;  // slot of the cell clockwise of the face
    int32_t after = 0;   // slot of the cell counter-clockwise of the face
};
// Positions (1-based slots in ccwfaces) of the faces bounding the cell in slot k of
// ccwcells of face point p.
inline NodeCellFaces nodecellfaces(const GridGeometry& g, int32_t p, int32_t k) {
    const int32_t nf = getnumfacesaroundnode(g, p);
    NodeCellFaces r;
    const bool closed = getnumcellsaroundnode(g, p) == nf;
    r.before = k > 1 ? k - 1 : (closed ? nf : 0);
    r.after = k <= nf ? k : 0;
    return r;
}
// Positions (1-based slots in ccwcells) of the cells either side of the face in slot k of
// ccwfaces of face point p.
inline NodeFaceCells nodefacecells(const GridGeometry& g, int32_t p, int32_t k) {
    NodeFaceCells r;
    r.before = k;
    r.after = k < getnumcellsaroundnode(g, p) ? k + 1 : 1;
    return r;
}

}  // namespace wep::gridgeometry
