// Property tables of the finite-volume 1D network: the six datasets of the plan HDF5 group
// "Geometry/Cross Sections/Hyd Property Tables" read at job start (rows converted to feet for a
// metric plan), then turned into the grid's bathymetry: face tables of area, hydraulic radius
// and Manning n by sub-section, volume tables of the reach, junction and storage-area cells,
// inverts and face slopes.
//
//   q1d_property_tables        the datasets as read (row-major, rows x width)
//   jobinit_q1d_read_tables(njunctions, t)   read the group (junction datasets only when njunctions > 0)
//   jobinit_q1d_fill_tables(t, r)            the bathymetry of the region's grid from the tables
#pragma once

#include <cstdint>
#include <vector>

#include "solver/fv1d_region.h"

namespace wep {

struct q1d_property_tables {
    std::vector<int32_t> xsec_info;   // rows x 3
    std::vector<float> xsec_value;    // rows x 19
    std::vector<int32_t> cell_info;   // rows x 2
    std::vector<float> cell_value;    // rows x 3
    std::vector<int32_t> junc_info;   // rows x 2 (junction datasets)
    std::vector<float> junc_value;    // rows x 3
};

void jobinit_q1d_read_tables(int32_t njunctions, q1d_property_tables& t);
void jobinit_q1d_fill_tables(const q1d_property_tables& t, solverregion1d::SolverRegion1D& r);

}  // namespace wep
