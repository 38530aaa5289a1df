// Reading the mesh of a 2D area from its group of the plan HDF5 file.
//
//   gridgeometry::GridMeshDatasets   the twelve mesh datasets as stored (row-major, ids
//                                    0-based) and the place they came from, for messages
//   readgridgeometry(g, group, area) fetches and builds the whole mesh: the five mesh
//                                    datasets ("READGridGeometry"), the three cell datasets
//                                    (readcelldatainfo, "READCellDataInfo"), the four
//                                    face-point datasets (readnodedatainfo,
//                                    "READNodeDataInfo"), then the two derivations
//   buildgridgeometry(g, ds, area)   the same from datasets already in memory (tests, the
//                                    mesh builder of the tests)
//
// Every dataset is checked before it is used: rank, columns, rows against the counts,
// every id within its count, first row + count within the values, -1 fillers only after
// the face points of a cell, as many face points as faces per cell (two for the one-face
// virtual cell) and as many cells as faces per face point (one more on the perimeter),
// one left and one right cell per face, real cells before the one-face virtual cells, at
// most 8 faces per cell and 8 cells per face point; coordinates, normals, lengths and
// areas are numbers, areas and lengths not negative, normals unit vectors.
// Once the records are filled the topology is checked as a whole: the faces of cells and
// of face points, the cells of faces and of face points and the face points of faces and
// of cells agree, every list counter-clockwise as the conventions of grid_cell_data.h
// require, a virtual cell the right cell of its face. Then the values: a real cell's
// face points run counter-clockwise around a positive area, no face is shorter than the
// distance between its face points, a normal points from its left to its right cell, a
// real cell's surface area is above 0 and at most that of a circle with its perimeter,
// and cell centres lie within the extent of the face points (virtual cells within one
// diagonal of it). A violation ends the run through err_mod_write with the reader's word
// and a line naming the dataset and its 0-based row (or the too-many report), then the
// area's group. Ids become 1-based.
//
// Module data: none; the mesh record is the caller's.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "input/hdf_read.h"
#include "solver/grid_geometry.h"

namespace wep::gridgeometry {

struct GridMeshDatasets {
    std::string where;                    // the area's group as "file" "/path", for messages
    HdfArray<double> cellcenter;          // "Cells Center Coordinate": nc x 2 (x, y)
    HdfArray<float> cellarea;             // "Cells Surface Area": >= nc (ft^2 or m^2)
    HdfArray<double> facepointcoord;      // "FacePoints Coordinate": np x 2
    HdfArray<float> facenormal;           // "Faces NormalUnitVector and Length": nf x 3
    HdfArray<int32_t> facefacepoints;     // "Faces FacePoint Indexes": >= nf x 2
    HdfArray<int32_t> cellfaceinfo;       // "Cells Face and Orientation Info": nc x 2 (first row, count)
    HdfArray<int32_t> cellfacevalues;     // "Cells Face and Orientation Values": (face, +-1)
    HdfArray<int32_t> cellfacepoints;     // "Cells FacePoint Indexes": nc x K, -1 fillers
    HdfArray<int32_t> nodefaceinfo;       // "FacePoints Face and Orientation Info": np x 2
    HdfArray<int32_t> nodefacevalues;     // "FacePoints Face and Orientation Values": (face, +-1)
    HdfArray<int32_t> nodecellinfo;       // "FacePoints Cell Info": np x 2
    HdfArray<int32_t> nodecellvalues;     // "FacePoints Cell Index Values": rank 1
};

void readgridgeometry(GridGeometry& g, hid_t group, std::string_view area);
void readcelldatainfo(GridGeometry& g, hid_t group, std::string_view area);
void readnodedatainfo(GridGeometry& g, hid_t group);

void buildgridgeometry(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area);

// "file" "/group path" of an open HDF5 object, for messages.
std::string mesh_place(hid_t obj);

}  // namespace wep::gridgeometry
