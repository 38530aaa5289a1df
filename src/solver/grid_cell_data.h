// Connectivity of the cells and of the face points of a 2D mesh, each list of every cell
// (face point) one after the other in one array, with the position of each element's
// first entry.
//
//   gridcelldata::GridCellData        faces, orientations, edge vectors and face points of
//                                     one cell, counter-clockwise: views into the lists
//   gridcelldata::GridCellLists       the lists of all cells; lists(c) the view of cell c,
//                                     edit(c) the same, writable
//   gridcelldata::allocatecelldata    release, then size the lists from the counts of
//                                     every cell (none given: every cell without faces)
//   gridcelldata::deallocatecelldata  release every list
//   gridcelldata::rescalecelldata     edge vectors times a factor
//   gridnodedata::GridNodeData        faces, orientations, dual edges and cells around one
//                                     face point, counter-clockwise: views into the lists
//   gridnodedata::GridNodeLists, allocatenodedata, deallocatenodedata, rescalenodedata
//                                     the same for the face points
//
// Conventions (every user relies on them):
//   around a cell, face k runs from face point k to face point k+1 (closed when the cell
//   has as many face points as faces, open for the one-face virtual cell);
//   around a face point, face k separates cell k and cell k+1 (closed at an interior
//   point, where cells and faces are equally many; open on the perimeter, one cell more
//   than faces, first and last face on the perimeter). The routines of grid_geometry.h
//   (nodecellfaces, nodefacecells) are the one place where operators turn this into
//   "which faces bound cell k" and "which cells lie either side of face k".
// Ids are 1-based; lengths in the mesh's unit (feet after a metric rescale). A view stays
// valid until the lists are allocated anew or released.
#pragma once

#include <cstdint>
#include <span>

#include "core/array.h"
#include "solver/grid_view.h"

namespace wep {

namespace gridcelldata {

// One cell's lists (I, S, D: the element types of the ids, of the orientations and sides,
// and of the lengths; const for a read-only view).
template <class I, class S, class D>
struct CellRecord {
    int32_t numfaces = 0;                        // faces of the cell
    int32_t numnodes = 0;                        // face points of the cell
    GridView<I> ccwfaces;                        // face ids, counter-clockwise
    GridView<S> ccwfaceoriens;                   // +1: the cell is the face's left cell; -1: its right cell
    GridView<D> ccwfacedxs;                      // x of each face's edge vector (ft)
    GridView<D> ccwfacedys;                      // y of each face's edge vector (ft)
    GridView<I> ccwnodes;                        // face-point ids, counter-clockwise
    GridView<S> cellccwindexaroundccwnodes;      // position of this cell in ccwcells of its k-th face point
    GridView<S> celllrindexaroundccwfaces;       // 1: left cell of its k-th face, 2 otherwise
};
using GridCellData = CellRecord<const int32_t, const int8_t, const double>;
using GridCellDataEdit = CellRecord<int32_t, int8_t, double>;

struct GridCellLists {
    // per cell c: its face lists hold positions facestart(c) .. facestart(c+1)-1, its
    // face-point lists nodestart(c) .. nodestart(c+1)-1 (n+1 entries each)
    Array1<int32_t> facestart;
    Array1<int32_t> nodestart;
    Array1<int32_t> ccwfaces;                    // face ids, cell after cell
    Array1<int8_t> ccwfaceoriens;                // orientations (+1, -1), same positions
    Array1<double> ccwfacedxs;                   // edge vector x (ft), same positions
    Array1<double> ccwfacedys;                   // edge vector y (ft), same positions
    Array1<int8_t> celllrindexaroundccwfaces;    // 1 left, 2 right, same positions
    Array1<int32_t> ccwnodes;                    // face-point ids, cell after cell
    Array1<int8_t> cellccwindexaroundccwnodes;   // the cell's slot at each of its face points (at most 8 cells meet at a face point), same positions

    long size() const { return facestart.size() > 0 ? facestart.size() - 1 : 0; }  // cells
    bool allocated() const { return facestart.allocated(); }
    GridCellData operator()(int32_t c) const { return view<GridCellData>(*this, c); }
    GridCellDataEdit edit(int32_t c) { return view<GridCellDataEdit>(*this, c); }

  private:
    // The record of cell c over the lists of l (read-only views when l is const).
    template <class R, class L>
    static R view(L& l, int32_t c) {
        const int32_t f = l.facestart(c), nf = l.facestart(c + 1) - f, p = l.nodestart(c), nn = l.nodestart(c + 1) - p;
        return {nf,
                nn,
                {l.ccwfaces.data() + (f - 1), nf},
                {l.ccwfaceoriens.data() + (f - 1), nf},
                {l.ccwfacedxs.data() + (f - 1), nf},
                {l.ccwfacedys.data() + (f - 1), nf},
                {l.ccwnodes.data() + (p - 1), nn},
                {l.cellccwindexaroundccwnodes.data() + (p - 1), nn},
                {l.celllrindexaroundccwfaces.data() + (f - 1), nf}};
    }
};

// nfaces, nnodes: the counts of cells 1..n in order (entries below 0 count as 0); the
// totals must fit a 32-bit position (the caller checks them).
void allocatecelldata(GridCellLists& l, std::span<const int32_t> nfaces, std::span<const int32_t> nnodes);
void allocatecelldata(GridCellLists& l, int32_t ncells);
void deallocatecelldata(GridCellLists& l);
void rescalecelldata(GridCellLists& l, double f);

}  // namespace gridcelldata

namespace gridnodedata {

template <class I, class S, class D>
struct NodeRecord {
    int32_t numfaces = 0;       // faces meeting at the face point
    int32_t numcells = 0;       // cells around the face point
    GridView<I> ccwfaces;       // face ids, counter-clockwise
    GridView<S> ccwfaceoriens;  // +1: cell k of ccwcells is the left cell of face k; -1: its right cell
    GridView<D> ccwdualdxs;     // x of dual edge k, centre of cell k to centre of cell k+1 (ft)
    GridView<D> ccwdualdys;     // y of dual edge k (ft)
    GridView<I> ccwcells;       // cell ids, counter-clockwise
};
using GridNodeData = NodeRecord<const int32_t, const int8_t, const double>;
using GridNodeDataEdit = NodeRecord<int32_t, int8_t, double>;

struct GridNodeLists {
    // per face point p: its face lists hold positions facestart(p) .. facestart(p+1)-1,
    // its cell list cellstart(p) .. cellstart(p+1)-1 (n+1 entries each)
    Array1<int32_t> facestart;
    Array1<int32_t> cellstart;
    Array1<int32_t> ccwfaces;       // face ids, face point after face point
    Array1<int8_t> ccwfaceoriens;   // orientations (+1, -1), same positions
    Array1<double> ccwdualdxs;      // dual edge x (ft), same positions
    Array1<double> ccwdualdys;      // dual edge y (ft), same positions
    Array1<int32_t> ccwcells;       // cell ids, face point after face point

    long size() const { return facestart.size() > 0 ? facestart.size() - 1 : 0; }  // face points
    bool allocated() const { return facestart.allocated(); }
    GridNodeData operator()(int32_t p) const { return view<GridNodeData>(*this, p); }
    GridNodeDataEdit edit(int32_t p) { return view<GridNodeDataEdit>(*this, p); }

  private:
    // The record of face point p over the lists of l (read-only views when l is const).
    template <class R, class L>
    static R view(L& l, int32_t p) {
        const int32_t f = l.facestart(p), nf = l.facestart(p + 1) - f, c = l.cellstart(p), nc = l.cellstart(p + 1) - c;
        return {nf,
                nc,
                {l.ccwfaces.data() + (f - 1), nf},
                {l.ccwfaceoriens.data() + (f - 1), nf},
                {l.ccwdualdxs.data() + (f - 1), nf},
                {l.ccwdualdys.data() + (f - 1), nf},
                {l.ccwcells.data() + (c - 1), nc}};
    }
};

// nfaces, ncells: the counts of face points 1..n in order (as for the cells).
void allocatenodedata(GridNodeLists& l, std::span<const int32_t> nfaces, std::span<const int32_t> ncells);
void allocatenodedata(GridNodeLists& l, int32_t npoints);
void deallocatenodedata(GridNodeLists& l);
void rescalenodedata(GridNodeLists& l, double f);

}  // namespace gridnodedata

}  // namespace wep
