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
//   computeallcelllrindexaroundccwfaces(g)     1/2: left or right side at each face of a cell
//   computeallcellfacelists(g)                 the cells' faces and orientations in one list
//                                              each (the queries read them there)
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
using gridnodedata::GridNodeData;

struct GridGeometry {
    int32_t ncells = 0;                  // cells, virtual boundary cells included
    int32_t nfacepoints = 0;             // face points (mesh vertices)
    int32_t nfaces = 0;                  // faces (mesh edges)
    Array1<double> cellx;                // x of each cell centre (ft)
    Array1<double> celly;                // y of each cell centre (ft)
    Array1<double> cellinvarea;          // 1 / plan area of each cell (1/ft^2)
    Array1<GridCellData> celldata;       // connectivity of each cell
    Array1<double> facepointx;           // x of each face point (ft)
    Array1<double> facepointy;           // y of each face point (ft)
    Array1<double> facepointinvdualarea; // 1 / area of the polygon of the cell centres around each face point (1/ft^2)
    Array1<GridNodeData> nodedata;       // connectivity of each face point
    Array1<int32_t> facepointa;          // first face point of each face
    Array1<int32_t> facepointb;          // second face point of each face
    Array1<int32_t> faceleftcell;        // left cell of each face (lists it with orientation +1)
    Array1<int32_t> facerightcell;       // right cell of each face (lists it with orientation -1)
    Array1<double> facenormalx;          // x of each face's unit normal, left to right cell
    Array1<double> facenormaly;          // y of each face's unit normal
    Array1<double> facelength;           // length of each face (ft)
    // The faces and orientations of the cell records again, one cell after the other, so
    // that the loops over the faces of every cell read them in order from one array (the
    // queries use them once computeallcellfacelists has filled them).
    Array1<int32_t> cellfacestart;       // per cell: position of its first face; entry ncells+1 ends the last
    Array1<int32_t> cellfaces;           // face ids, counter-clockwise, cell after cell
    Array1<int32_t> cellfaceoriens;      // orientations, same positions
};

void allocategridgeometry(GridGeometry& g, int32_t nc, int32_t np, int32_t nf);
void deallocategridgeometry(GridGeometry& g);
void rescalegridgeometry(GridGeometry& g, double f);
void computeallcellfacelists(GridGeometry& g);

// ---- queries around a cell
inline int32_t getnumfacesaroundcell(const GridGeometry& g, int32_t c) { return g.celldata(c).numfaces; }
inline bool hascellfacelists(const GridGeometry& g) { return g.cellfacestart.size() == static_cast<long>(g.ncells) + 1; }
inline GridView<const int32_t> getccwfacesaroundcell(const GridGeometry& g, int32_t c) {
    if (!hascellfacelists(g)) return grid_view(g.celldata(c).ccwfaces);
    const int32_t k = g.cellfacestart(c);
    return GridView<const int32_t>(g.cellfaces.data() + (k - 1), g.cellfacestart(c + 1) - k);
}
inline GridView<const int32_t> getccwfaceoriensaroundcell(const GridGeometry& g, int32_t c) {
    if (!hascellfacelists(g)) return grid_view(g.celldata(c).ccwfaceoriens);
    const int32_t k = g.cellfacestart(c);
    return GridView<const int32_t>(g.cellfaceoriens.data() + (k - 1), g.cellfacestart(c + 1) - k);
}
inline GridView<const double> getccwfacedxsaroundcell(const GridGeometry& g, int32_t c) { return grid_view(g.celldata(c).ccwfacedxs); }
inline GridView<const double> getccwfacedysaroundcell(const GridGeometry& g, int32_t c) { return grid_view(g.celldata(c).ccwfacedys); }
inline int32_t getnumnodesaroundcell(const GridGeometry& g, int32_t c) { return g.celldata(c).numnodes; }
inline GridView<const int32_t> getccwnodesaroundcell(const GridGeometry& g, int32_t c) { return grid_view(g.celldata(c).ccwnodes); }
inline GridView<const int32_t> getcellccwindexaroundccwnodes(const GridGeometry& g, int32_t c) {
    return grid_view(g.celldata(c).cellccwindexaroundccwnodes);
}
inline GridView<const int32_t> getcelllrindexaroundccwfaces(const GridGeometry& g, int32_t c) {
    return grid_view(g.celldata(c).celllrindexaroundccwfaces);
}

// ---- queries around a face point
inline int32_t getnumfacesaroundnode(const GridGeometry& g, int32_t p) { return g.nodedata(p).numfaces; }
inline GridView<const int32_t> getccwfacesaroundnode(const GridGeometry& g, int32_t p) { return grid_view(g.nodedata(p).ccwfaces); }
inline GridView<const int32_t> getccwfaceoriensaroundnode(const GridGeometry& g, int32_t p) { return grid_view(g.nodedata(p).ccwfaceoriens); }
inline GridView<const double> getccwdualdxsaroundnode(const GridGeometry& g, int32_t p) { return grid_view(g.nodedata(p).ccwdualdxs); }
inline GridView<const double> getccwdualdysaroundnode(const GridGeometry& g, int32_t p) { return grid_view(g.nodedata(p).ccwdualdys); }
inline int32_t getnumcellsaroundnode(const GridGeometry& g, int32_t p) { return g.nodedata(p).numcells; }
inline GridView<const int32_t> getccwcellsaroundnode(const GridGeometry& g, int32_t p) { return grid_view(g.nodedata(p).ccwcells); }

// ---- derivations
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
    const GridNodeData& n = g.nodedata(p);
    NodeCellFaces r;
    const bool closed = n.numcells == n.numfaces;
    r.before = k > 1 ? k - 1 : (closed ? n.numfaces : 0);
    r.after = k <= n.numfaces ? k : 0;
    return r;
}
// Positions (1-based slots in ccwcells) of the cells either side of the face in slot k of
// ccwfaces of face point p.
inline NodeFaceCells nodefacecells(const GridGeometry& g, int32_t p, int32_t k) {
    const GridNodeData& n = g.nodedata(p);
    NodeFaceCells r;
    r.before = k;
    r.after = k < n.numcells ? k + 1 : 1;
    return r;
}

}  // namespace wep::gridgeometry
