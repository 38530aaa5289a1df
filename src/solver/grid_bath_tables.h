// Property tables by elevation of one face, one cell and one face point of a 2D mesh,
// each remembering the interval of its last lookup.
//
//   gridbathface::GridBathFace   elevation, flow area, hydraulic radius, Manning's n
//   gridbathcell::GridBathCell   elevation, plan area (per interval), volume
//   gridbathnode::GridBathNode   elevation, a length-valued and a unitless column
//   allocatebath*(t, n)          release, size n points, npts = n, ilast = 1
//   deallocatebath*(t)           release the columns (npts, ilast kept)
//   rescalebath*(t, s)           each column times the power of s of its dimension
//   updatebath*(t, ws, ..., wslast, outputs)   lookup at ws: nothing when ws equals wslast
//                                (exactly); remembered interval first, then the rules below
//                                and above the table, then a walk from the remembered
//                                interval; a ws that is not a number only sets wslast
//   bath*get(t, ws, outputs)     the line of the remembered interval at ws, no search
//
// Interval i (2..npts) is elev(i-1) < ws <= elev(i); ilast = 1 means at or below elev(1).
// Above its table a face widens by its length (area + d L, radius in proportion to the
// area, or d when the top radius is 0), a cell grows by its top plan area, a face point's
// length column follows the last interval's line.
// Symbols: elevations and lengths in ft, areas ft^2, volumes ft^3; n in the converted
// form of the sub-grid reader (the conveyance A R^(2/3) / n comes out in ft^3/s).
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

namespace gridbathface {
struct GridBathFace {
    Array1<double> elev;    // elevation of each point, ascending (ft)
    Array1<double> area;    // flow area at each elevation (ft^2)
    Array1<double> hydrad;  // hydraulic radius at each elevation (ft)
    Array1<double> mann;    // Manning's n at each elevation, converted
    int32_t npts = 0;       // points
    int32_t ilast = 0;      // interval of the last lookup
};
void allocatebathface(GridBathFace& t, int32_t n);
void deallocatebathface(GridBathFace& t);
void rescalebathface(GridBathFace& t, double s);
void updatebathface(GridBathFace& t, double ws, double length, double& wslast, double& a, double& r, double& n);
void bathfaceget(const GridBathFace& t, double ws, double& a, double& r, double& n);
}  // namespace gridbathface

namespace gridbathcell {
struct GridBathCell {
    Array1<double> elev;  // elevation of each point, ascending (ft)
    Array1<double> area;  // plan area of the interval above each point; area(npts) above the top (ft^2)
    Array1<double> vol;   // volume at each elevation (ft^3)
    int32_t npts = 0;     // points; 0 for a cell without a table
    int32_t ilast = 0;    // interval of the last lookup
};
void allocatebathcell(GridBathCell& t, int32_t n);
void deallocatebathcell(GridBathCell& t);
void rescalebathcell(GridBathCell& t, double s);
void updatebathcell(GridBathCell& t, double ws, double& wslast, double& area, double& vol);
void bathcellget(const GridBathCell& t, double ws, double& area, double& vol);
}  // namespace gridbathcell

namespace gridbathnode {
struct GridBathNode {
    Array1<double> elev;    // elevation of each point, ascending (ft)
    Array1<double> value1;  // length-valued column (ft)
    Array1<double> value2;  // unitless column
    int32_t npts = 0;       // points
    int32_t ilast = 0;      // interval of the last lookup
};
void allocatebathnode(GridBathNode& t, int32_t n);
void deallocatebathnode(GridBathNode& t);
void rescalebathnode(GridBathNode& t, double s);
void updatebathnode(GridBathNode& t, double ws, double& wslast, double& value1, double& value2);
void bathnodeget(const GridBathNode& t, double ws, double& value1, double& value2);
}  // namespace gridbathnode

}  // namespace wep
