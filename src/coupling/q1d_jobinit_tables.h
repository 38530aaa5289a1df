// Property tables of the finite-volume 1D network: the six datasets of the plan HDF5 group
// "Geometry/Cross Sections/Hyd Property Tables" read at job start (rows converted to feet for a
// metric plan), then turned into the grid's bathymetry: face tables of area, hydraulic radius
// and Manning n by sub-section, volume tables of the reach, junction and storage-area cells,
// inverts and face slopes.
//
//   q1d_property_tables        the datasets as read (row-major, rows x width)
//   jobinit_q1d_read_tables(njunctions, t[, face_values])   read the group below mod_hdf::hdf_htab_id (the plan's
//                              "Geometry"); the junction datasets only when njunctions > 0
//   jobinit_q1d_fill_tables(t, r)            the bathymetry of the region's grid from the tables (from
//                              an rvalue t: its cross-section rows released once the faces hold them)
//
// Layout (0-based row numbers in the Info datasets):
//   "XSEC Info"            F x 3 ints: first row in "XSEC Value", row count, not used
//   "XSEC Value"           rows x 19 reals: 1 elevation; 2-4 flow area of the left overbank,
//                          channel, right overbank; 5-10 not used (areas, flows); 11-13 wetted
//                          perimeters in the same order; 14-16 Manning n in the same order;
//                          17-19 not used (a length, a value, an area)
//   "Cell Info"            one row per reach cell (2 ints: first row, count) into "Cell Value"
//   "Cell Value"           rows x 3 reals: elevation, volume below it, surface area
//   "Junction Cell Info" / "Junction Cell Value"   the same per junction
// Metric plans store m, m2, m3 (and m3/s): each real is divided by its unit factor when read.
//
// The engine's set-up leaves the rows of "XSEC Value" in the file when reading (face_values
// false) and the filling reads them in blocks of whole tables in row order (at most 8192
// rows, or one larger table), converting and checking each table as read, so the set-up
// never holds a copy of the whole dataset; a dataset of another shape is read whole and
// refused as below.
//
// Checks before use: every dataset exists with its width (3, 19, 2, 3, 2, 3), every
// (first row, count) lies inside its values dataset, each row of a values dataset belongs
// to exactly one table of its Info dataset (no two tables share a row, no row lies outside
// every table: the tables lie one after the other), a cross-section table has at least 2
// rows and a cell table at least 1; in every table the elevations rise from row to row
// and the used values are finite (areas and volumes not below 0 and not falling,
// perimeters, n and surface areas not below 0); and (when filling) the Info row counts
// equal the grid's cross-section faces, reach cells and junctions, and each face table
// starts at the lowest ground point of its section (within 0.01 ft + 1e-5 of the
// elevation). A missing group or dataset stops the run
// with "HDF_ERROR trying to use HDF output file" / "Subroutine JOBINIT_Q1D" and a line naming
// it; a failed check with a line naming the dataset and row, then those two lines. Both end
// with the failure ending and a non-zero exit. A storage area whose curve has fewer than 2
// points, and a grid whose storage-area cell, reach-end cell or face lacks its storage area,
// face or cells, stop the same way with a line naming it and "Subroutine JOBINIT_Q1D". The
// HDF5 handles are closed after reading.
//
// Filling (units ft, ft2, ft3): the face and the junction and reach-cell tables keep the
// single-precision values they are made of (see fv1d_bath_tables.h: their lookups give the
// doubles below); face invert = elevation of its first row; hydraulic radius =
// area / wetted perimeter, 0 at the first point and where the perimeter is 0 or >= 1e38;
// n = stored n x 3.28084^(-1/3); a zero n below the top point takes the value of the point
// above, point 1 takes point 2's. Junction and reach cells take their rows (a reach cell's
// top surface area replaced by the grid's plan area; a junction's plan area from its top
// surface area); storage-area cells their elevation-volume curve (acre-ft x 43560, surface
// areas from the volume steps) or, without one, the prism (zmin, zmin + 1) of the constant
// area; reach-end cells no table, their invert that of their face. Face slope = invert of
// the from-cell minus that of the to-cell (single precision).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/fv1d_region.h"

namespace wep {

struct q1d_property_tables {
    std::vector<int32_t> xsec_info;   // rows x 3
    std::vector<float> xsec_value;    // rows x 19 (ft, ft2, cfs as converted)
    std::vector<int32_t> cell_info;   // rows x 2
    std::vector<float> cell_value;    // rows x 3 (ft, ft3, ft2)
    std::vector<int32_t> junc_info;   // rows x 2 (junction datasets)
    std::vector<float> junc_value;    // rows x 3
    long xsec_rows = -1;              // rows of "XSEC Value" left in the file (read by the filling); -1: read
};

inline constexpr int32_t q1d_xsec_info_width = 3;
inline constexpr int32_t q1d_xsec_value_width = 19;
inline constexpr int32_t q1d_cell_info_width = 2;
inline constexpr int32_t q1d_cell_value_width = 3;

// With face_values false (and a dataset of the expected shape) the rows of "XSEC Value" are
// left in the file: their count goes to t.xsec_rows, the filling reads and checks them in
// blocks of whole tables (no copy of the whole dataset).
void jobinit_q1d_read_tables(int32_t njunctions, q1d_property_tables& t, bool face_values = true);
void jobinit_q1d_fill_tables(const q1d_property_tables& t, solverregion1d::SolverRegion1D& r);
// The same from tables that are not needed afterwards: their cross-section rows are released
// as soon as the face tables are made (t.xsec_value is empty on return).
void jobinit_q1d_fill_tables(q1d_property_tables&& t, solverregion1d::SolverRegion1D& r);

}  // namespace wep
