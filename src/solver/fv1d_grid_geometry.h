// Topology and plan geometry of a 1D finite-volume grid: the cells of the river network
// (junction, storage-area, reach and reach-end cells), the cross-section faces and the
// sides (structure and pump faces), one branch record per junction and one side list per
// cell; the queries the 1D solver reads them through; the dual-cell lengths of a face and
// the barycentric weights of a point in a cell.
//
// Cell numbering, in four blocks: junction cells 1 .. njunctions (celltype = the junction
// number), storage-area cells (-1), reach cells by reach, downstream along each (-4), and
// last the reach-end cells beyond external boundaries (-3 upstream end, -2 downstream end).
// Faces 1 .. nxsfaces are the model's cross sections, sides follow. A face's flow is
// positive from its from-cell (facecell_us) to its to-cell (facecell_ds); a face's
// orientation in a cell is +1 where positive flow leaves the cell.
//
//   struccelldata::StrucCellData          side list of a cell (faces and orientations)
//     allocatecellsdata, deallocatecellsdata, rescalecellsdata (no effect)
//   gridjunctiondata1d::GridJunctionData1D  branch faces of a junction cell
//     allocatejunctiondata, deallocatejunctiondata, rescalejunctiondata, getbranchidx
//   gridgeometry1d::GridGeometry1D        the grid
//     allocategridgeometry, deallocategridgeometry, rescalegridgeometry
//     isfacexs, getcelltype, getjunctionidx, getjunctiondata, getnumxsaroundcell,
//     getbdrycellorientation, getnumsidesaroundcell, getsidesaroundcell,
//     getsideoriensaroundcell
//     getdualcelllengths (and the chan, floodl, floodr components)
//     computebarycoords, barycoords, baryinterpcell
//
// Lengths in ft (the network run's units; a stored grid as its file gives them). The
// queries do not check their arguments' ranges; they read only and allocate nothing
// (but barycoords, which returns a fresh array), so the solver calls them from its
// parallel loops.
#pragma once

#include <array>
#include <cstdint>

#include "core/array.h"
#include "solver/grid_view.h"
#include "solver/held_list.h"

namespace wep {

namespace struccelldata {
struct StrucCellData {
    int32_t count = 0;
    HeldList<int32_t> idx;    // (count) side face numbers (> nxsfaces); none held at count 0
    HeldList<int32_t> orien;  // (count) orientation of each side in the cell, +1 / -1
};
void allocatecellsdata(StrucCellData& list, int32_t n);
void deallocatecellsdata(StrucCellData& list);
void rescalecellsdata(StrucCellData& list, double f);
}  // namespace struccelldata

namespace gridjunctiondata1d {
struct GridJunctionData1D {
    int32_t nbranches = 0;
    Array1<int32_t> branchface;         // (b) face of each branch
    Array1<int32_t> branchorien;        // (b) orientation of the branch face in the junction cell
    Array1<double> branchnormal_x;      // (b) unit direction from the junction's centre to the branch
    Array1<double> branchnormal_y;
    Array1<double> branchlength_chan;   // (b) length from the centre to the branch face
    Array1<double> branchlength_left;
    Array1<double> branchlength_right;
};
void allocatejunctiondata(GridJunctionData1D& junc, int32_t n);
void deallocatejunctiondata(GridJunctionData1D& junc);
void rescalejunctiondata(GridJunctionData1D& junc, double f);
// Position of the first branch on face, 0 when none.
int32_t getbranchidx(const GridJunctionData1D& junc, int32_t face);
}  // namespace gridjunctiondata1d

namespace gridgeometry1d {

struct GridGeometry1D {
    int32_t ncells = 0;
    int32_t nxsfaces = 0;
    int32_t nsides = 0;
    int32_t njunctions = 0;
    Array1<int32_t> celltype;           // (ncells) codes of the table above
    Array1<int32_t> cellface_ds;        // (ncells) cross-section face at the downstream end, 0: none
    Array1<int32_t> cellface_us;        // (ncells) cross-section face at the upstream end, 0: none
    Array1<double> celllength_chan;     // (ncells) lengths along the flow
    Array1<double> celllength_left;
    Array1<double> celllength_right;
    Array1<double> cellarea;            // (ncells) plan area
    Array1<gridjunctiondata1d::GridJunctionData1D> junctions;  // (njunctions)
    Array1<struccelldata::StrucCellData> cellsides;            // (ncells)
    Array1<int32_t> facecell_ds;        // (nxsfaces + nsides) to-cell of each face
    Array1<int32_t> facecell_us;        // (nxsfaces + nsides) from-cell of each face
    Array1<double> facelength_chan;     // (nxsfaces) widths across the flow
    Array1<double> facelength_left;
    Array1<double> facelength_right;
};

void allocategridgeometry(GridGeometry1D& geom, int32_t ncells, int32_t nxsfaces, int32_t nsides, int32_t njunctions);
void deallocategridgeometry(GridGeometry1D& geom);
void rescalegridgeometry(GridGeometry1D& geom, double f);

inline bool isfacexs(const GridGeometry1D& geom, int32_t face) { return face <= geom.nxsfaces; }
inline int32_t getcelltype(const GridGeometry1D& geom, int32_t cell) {
    const int32_t t = geom.celltype(cell);
    return t <= 0 ? t : 1;
}
inline int32_t getjunctionidx(const GridGeometry1D& geom, int32_t cell) {
    const int32_t t = geom.celltype(cell);
    return t >= 0 ? t : 0;
}
// The junction record of a junction cell, null for any other cell.
const gridjunctiondata1d::GridJunctionData1D* getjunctiondata(const GridGeometry1D& geom, int32_t cell);
int32_t getnumxsaroundcell(const GridGeometry1D& geom, int32_t cell);
inline int32_t getbdrycellorientation(const GridGeometry1D& geom, int32_t cell) {
    const int32_t t = geom.celltype(cell);
    return t == -3 ? -1 : t == -2 ? 1 : 0;
}
inline int32_t getnumsidesaroundcell(const GridGeometry1D& geom, int32_t cell) { return geom.cellsides(cell).count; }
// Views of the cell's side list (count entries), no copy.
inline GridView<const int32_t> getsidesaroundcell(const GridGeometry1D& geom, int32_t cell) {
    const struccelldata::StrucCellData& l = geom.cellsides(cell);
    return GridView<const int32_t>(l.idx.data(), l.count);
}
inline GridView<const int32_t> getsideoriensaroundcell(const GridGeometry1D& geom, int32_t cell) {
    const struccelldata::StrucCellData& l = geom.cellsides(cell);
    return GridView<const int32_t>(l.orien.data(), l.count);
}

// Dual-cell lengths of a face: channel, left and right overbank distance between the
// centres of its two cells (a reach cell's centre at half its length, a junction's at the
// branch length; end and storage-area cells add nothing).
std::array<double, 3> getdualcelllengths(const GridGeometry1D& geom, int32_t face);
double getdualcellchanlength(const GridGeometry1D& geom, int32_t face);
double getdualcellfloodllength(const GridGeometry1D& geom, int32_t face);
double getdualcellfloodrlength(const GridGeometry1D& geom, int32_t face);

// Weights of a cell's faces at the point dist into the cell from face, over the length len
// (t = dist / len): reach cell entry 1 cellface_ds, entry 2 cellface_us, the given face
// 1 - t and the other t; end cell entry 1 = 1; junction t / n on every branch plus 1 - t on
// the given face's branch; storage-area cells no entries.
// w is any array the caller indexes from 1 (w(k)), sized for the cell.
template <class W>
void computebarycoords(const GridGeometry1D& geom, int32_t cell, int32_t face, double dist, double len, W& w) {
    const double t = dist / len;
    const int32_t type = geom.celltype(cell);
    if (type == -4) {
        if (face == geom.cellface_ds(cell)) {
            w(1) = 1.0 - t;
            w(2) = t;
        } else {
            w(1) = t;
            w(2) = 1.0 - t;
        }
    } else if (type == -3 || type == -2) {
        w(1) = 1.0;
    } else if (type > 0) {
        const gridjunctiondata1d::GridJunctionData1D& j = geom.junctions(type);
        const double each = t * (1.0 / j.nbranches);
        for (int32_t k = 1; k <= j.nbranches; ++k) w(k) = each;
        const int32_t b = gridjunctiondata1d::getbranchidx(j, face);
        if (b > 0) w(b) = w(b) + (1.0 - t);
    }
}
Array1<double> barycoords(const GridGeometry1D& geom, int32_t cell, int32_t face, double dist, double len);

// The value at the weights w from the face values v(face) (any arrays indexed from 1).
template <class W, class V>
double baryinterpcell(const GridGeometry1D& geom, int32_t cell, const W& w, const V& v) {
    const int32_t type = geom.celltype(cell);
    if (type == -4) {
        const double first = w(1) * v(geom.cellface_ds(cell));
        return first + w(2) * v(geom.cellface_us(cell));
    }
    if (type == -2) return w(1) * v(geom.cellface_us(cell));
    if (type == -3) return w(1) * v(geom.cellface_ds(cell));
    if (type <= 0) return 0.0;
    const gridjunctiondata1d::GridJunctionData1D& j = geom.junctions(type);
    double s = 0.0;
    for (int32_t k = 1; k <= j.nbranches; ++k) s += w(k) * v(j.branchface(k));
    return s;
}

}  // namespace gridgeometry1d
}  // namespace wep
