// Bathymetry of a 1D finite-volume grid (`GridBathymetry1D`): the volume table of every cell
// and the property table of every cross-section face, the cell bottoms, face inverts and the
// bottom step across each face, and views of the grid arrays the face update reads (face
// cells and widths of the grid, boundary-cell flags). The whole-grid updates look every cell
// and every face up at new cell water surfaces in parallel loops; a face is looked up at a
// level derived from its two cells, with a correction where the flow drops over a step.
//
//   allocatebathymetry(b, grid, nfaces)   (re)creates it for the grid, tables empty, views unset
//   allocatebathcells / allocatebathfaces / deallocatebath / deallocatebathcells / deallocatebathfaces
//   releasetables(b)                      the tables' storage given back, the records kept empty
//   bindviews(b, grid, bdry)              shows the grid's face cells and widths and the
//                                         boundary flags (the filler calls it)
//   rescalebath(b, f)                     lengths times f
//   updatecellwselall / updatecellwsel    cell tables at cellws
//   updatefacewselall / updatefacewsel    face tables at the face levels from cellws
//   updatefacewselat(b, i, level, s)      face table i at the given level
//   facewaterlevel(b, cellws, i)          the level of face i
//   facelevel(b, cellws, i)               that level, and whether it is the upwind cell's own
//   markpoolfaces(b)                      facemaypool from the bottoms and the views (after
//                                         bindviews and the bottoms; rescalebath marks again)
//   maypool(b, i)                         false where face i's level is never pooled
//   cellbottomfall(b, c)                  the fall of reach cell c's bottom between its two
//                                         faces; -1 for a cell of another kind
// Units: ft, one datum. Iteration i of a loop writes only element i and table i.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_tables.h"
#include "solver/fv1d_grid_bdry.h"
#include "solver/fv1d_grid_geometry.h"

namespace wep::gridbathymetry1d {

struct GridBathymetry1D {
    Array1<double> cellminelev;      // (ncells) bottom of each cell
    Array1<double> faceminelev;      // (nxsfaces) invert of each face
    Array1<double> faceminelevdiff;  // (nxsfaces) bottom of the from-cell minus that of the to-cell
    // (nxsfaces) 1 where the cell on one side of the face has a real fall below the face, so
    // that its own water may stand over it (facelevel's pooled); 0 where neither has. Set by
    // markpoolfaces from the bottoms; not allocated: not marked (every face may).
    Array1<uint8_t> facemaypool;
    Array1<gridbathcell1d::GridBathCell1D> bathcells;  // (ncells)
    Array1<gridbathface1d::GridBathFace1D> bathfaces;  // (nxsfaces)
    // views of the grid and of its boundary geometry (owned there)
    const Array1<int32_t>* facecell_ds = nullptr;
    const Array1<int32_t>* facecell_us = nullptr;
    const Array1<double>* facelength_chan = nullptr;
    const Array1<double>* facelength_left = nullptr;
    const Array1<double>* facelength_right = nullptr;
    const Array1<int32_t>* bdrycellflag = nullptr;
    const Array1<int32_t>* celltype = nullptr;     // the grid's cell kinds (-4 a reach cell)
    const Array1<int32_t>* cellface_ds = nullptr;  // the grid's downstream face of each cell
    const Array1<int32_t>* cellface_us = nullptr;  // the grid's upstream face of each cell
    const Array1<double>* celllength_chan = nullptr;  // the grid's length of each cell along the flow (ft)
};

// The face arrays of a hydraulic state that a face update writes, in the update's order.
struct FaceStateArrays {
    Array1<double>& facewsel;
    Array1<double>& facearea_chan;
    Array1<double>& facehydrad_chan;
    Array1<double>& facemann_chan;
    Array1<double>& facearea_left;
    Array1<double>& facehydrad_left;
    Array1<double>& facemann_left;
    Array1<double>& facearea_right;
    Array1<double>& facehydrad_right;
    Array1<double>& facemann_right;
};

void allocatebathymetry(GridBathymetry1D& b, const gridgeometry1d::GridGeometry1D& grid, int32_t nfaces);
void allocatebathcells(GridBathymetry1D& b, int32_t ncells);
void allocatebathfaces(GridBathymetry1D& b, int32_t nfaces);
void deallocatebath(GridBathymetry1D& b);
// Every cell and face table given back, each left without points (a lookup finds no table);
// the bottoms, inverts and views stay.
void releasetables(GridBathymetry1D& b);
void deallocatebathcells(GridBathymetry1D& b);
void deallocatebathfaces(GridBathymetry1D& b);
void bindviews(GridBathymetry1D& b, const gridgeometry1d::GridGeometry1D& grid, const bdrygeometry1d::BdryGeometry1D& bdry);
void rescalebath(GridBathymetry1D& b, double f);

void updatecellwselall(GridBathymetry1D& b, const Array1<double>& cellws, Array1<double>& cellwsel,
                       Array1<double>& cellsurfarea, Array1<double>& cellvolume);
void updatecellwsel(GridBathymetry1D& b, const Array1<double>& cellws, Array1<double>& cellwsel,
                    Array1<double>& cellsurfarea, Array1<double>& cellvolume, int32_t icell);
double facewaterlevel(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i);
// The level of face i, and whether it is its upwind cell's own water over a real fall below
// it: the face lies at a drop from a reach cell into a junction or at the head of a steeper
// stretch, and its level is the cell's level or that level spread over no more than the
// cell's own fall. (A face on a flat or adverse bed, on a uniform slope or below a steeper
// cell is not.)
struct FaceLevel {
    double level = 0.0;
    bool pooled = false;
};
FaceLevel facelevel(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i);
void markpoolfaces(GridBathymetry1D& b);
inline bool maypool(const GridBathymetry1D& b, int32_t i) { return !b.facemaypool.allocated() || b.facemaypool(i) != 0; }
inline double cellbottomfall(const GridBathymetry1D& b, int32_t c) {
    if (!b.celltype || (*b.celltype)(c) != -4) return -1.0;
    return std::fabs(b.faceminelev((*b.cellface_us)(c)) - b.faceminelev((*b.cellface_ds)(c)));
}
void updatefacewselall(GridBathymetry1D& b, const Array1<double>& cellws, const FaceStateArrays& s);
void updatefacewsel(GridBathymetry1D& b, const Array1<double>& cellws, const FaceStateArrays& s, int32_t iface);
void updatefacewselat(GridBathymetry1D& b, int32_t iface, double level, const FaceStateArrays& s);

}  // namespace wep::gridbathymetry1d
