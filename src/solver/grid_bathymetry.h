// Sub-grid bathymetry of a 2D area: the property tables of every cell and face, their
// lowest elevations and bottom steps, their reading from the area's HDF5 group, and the
// evaluation of all tables at the current water surfaces.
//
//   gridbathymetry::GridBathymetry      the record; views of the mesh's face cells and
//                                       lengths and of the boundary-cell flags
//   GridBathDatasets                    the four table datasets as stored, and their place
//   readbathymetry(b, group, grid, bdry)   counts ("READBathymetry"), cell tables
//                                       ("READBathCellInfo"), face tables ("READBathFaceInfo")
//   buildbathymetry(b, ds, grid, bdry)  the same from datasets in memory
//   allocatebathymetry/-cells/-nodes/-faces, deallocatebath/-cells/-nodes/-faces (the
//                                       tables' pools with them)
//   rescalebath(b, s)                   elevations times s, areas s^2, volumes s^3 (the face
//                                       tables still in their pool through its factors)
//   facewsel(b, ws, i)                  the water surface at which face i is looked up
//   updatecellwselall / updatecellwsel  cell lookups (plan area, volume); parallel loop
//   updatefacewselall / updatefacewsel  face lookups at the face water surface; parallel loop
//   updatenodewselall / updatenodewsel  do nothing
//
// Reading converts Manning's n by 3.28084^(-1/3) (in every unit system), derives plan
// areas from the volume slopes and hydraulic radii from area / perimeter (32-bit), and
// checks the datasets first: rows against the mesh's counts, columns, first row + count
// within the values, a table for every face and every real cell, elevations not
// descending, no value below -1e30, and converted n > 0. Violations end the run through
// err_mod_write (dataset and 0-based row named) or the Manning report.
// Open points settled here: a zero-width cell interval takes the plan area of the
// nearest wider interval above (the cell's whole area when none); a point with flow
// area and no wetted perimeter takes the face length as perimeter (R = A / L).
// Symbols: ft, ft^2, ft^3 once rescaled; n converted.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/array.h"
#include "input/hdf_read.h"
#include "solver/grid_bath_tables.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "solver/grid_view.h"

namespace wep::gridbathymetry {

inline constexpr double manning_factor = 0.6729843777970063;  // 3.28084^(-1/3)

struct GridBathymetry {
    Array1<double> cellminelev;                  // lowest elevation of each cell (ft)
    Array1<double> faceminelev;                  // lowest elevation of each face (ft)
    Array1<double> facedzbot;                    // bottom of the right cell minus bottom of the left cell (ft)
    Array1<gridbathcell::GridBathCell> cells;    // volume tables
    Array1<gridbathnode::GridBathNode> nodes;    // face-point tables (sized 0 when read)
    Array1<gridbathface::GridBathFace> faces;    // face tables
    // The storage of the tables read from the file, without a heap block per table: the
    // columns of each cell's (face's) table one after the other, cell after cell (face
    // after face). A table given storage of its own later (allocatebath*, or a write into
    // a face table) leaves its share unused; a copy of the record copies the tables into
    // storage of their own. The face tables keep the file's 32-bit values (every column
    // of a face table is read as one, or derived from them in 32 bits) with the factors of
    // the rescale; the cell tables hold doubles (their plan areas are derived in double).
    Array1<double> celltables;
    std::shared_ptr<gridbathtable::FloatPool<gridbathface::face_columns>> facepool;
    GridView<const int32_t> faceleftcell;        // view: the mesh's left cell of each face
    GridView<const int32_t> facerightcell;       // view: the mesh's right cell of each face
    GridView<const double> facelength;           // view: the mesh's face lengths (ft)
    GridView<const bool> isbdrycell;             // view: the boundary-cell flags
};

struct GridBathDatasets {
    std::string where;              // the area's group, for messages
    HdfArray<int32_t> cellinfo;     // "Cells Volume Elevation Info": nc x 2 (first row, count)
    HdfArray<float> cellvalues;     // "Cells Volume Elevation Values": (elevation, volume)
    HdfArray<int32_t> faceinfo;     // "Faces Area Elevation Info": nf x 2
    HdfArray<float> facevalues;     // "Faces Area Elevation Values": (elevation, area, perimeter, n)
};

void readbathymetry(GridBathymetry& b, hid_t group, const gridgeometry::GridGeometry& grid,
                    const bdrygeometry::BdryGeometry& bdry);
void buildbathymetry(GridBathymetry& b, const GridBathDatasets& ds, const gridgeometry::GridGeometry& grid,
                     const bdrygeometry::BdryGeometry& bdry);

void allocatebathymetry(GridBathymetry& b, int32_t ncells, int32_t nnodes, int32_t nfaces);
void allocatebathcells(GridBathymetry& b, int32_t ncells);
void allocatebathnodes(GridBathymetry& b, int32_t nnodes);
void allocatebathfaces(GridBathymetry& b, int32_t nfaces);
void deallocatebath(GridBathymetry& b);
void deallocatebathcells(GridBathymetry& b);
void deallocatebathnodes(GridBathymetry& b);
void deallocatebathfaces(GridBathymetry& b);
void rescalebath(GridBathymetry& b, double s);

// Per-cell arrays ws, wslast, area, vol and per-face arrays are the caller's (1-based).
double facewsel(const GridBathymetry& b, const Array1<double>& ws, int32_t i);
void updatecellwsel(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                    Array1<double>& vol, int32_t i);
void updatecellwselall(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                       Array1<double>& vol);
void updatefacewsel(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                    Array1<double>& hydrad, Array1<double>& mann, int32_t i);
// faces lo..hi, the lookups of a block of faces before its stores (the same values as
// updatefacewsel face by face)
void updatefacewselrange(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                         Array1<double>& hydrad, Array1<double>& mann, int32_t lo, int32_t hi);
void updatefacewselall(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                       Array1<double>& hydrad, Array1<double>& mann);
void updatenodewselall(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& value1,
                       Array1<double>& value2);
inline void updatenodewsel() {}

}  // namespace wep::gridbathymetry
