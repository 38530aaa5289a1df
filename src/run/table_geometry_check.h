// The property tables of the binary table file against the cross sections of the
// geometry file. The network solver computes on the tables; the initial conditions, the
// structures and the sediment computations compute on the ground lines. A table made from
// other ground (a point changed in the geometry file only) or damaged in the file gives
// the two different water at the same surface, and the volume accounting does not close.
//
//   table_geometry_compare(ics, xs)   the table points of section ics up to the higher end
//                                     of its ground line (at most max_points of them, over
//                                     that range) with the wetted
//                                     area (channel, overbank and storage) and conveyance
//                                     of the table and of the section xs at the point's
//                                     surface, and the section's invert (sections whose
//                                     areas or roughness more than the ground line and
//                                     the n values set are left out)
//   check_tables_against_geometry()   every cross section of the network: its table's
//                                     invert, wetted areas, conveyances and lengths to the
//                                     next section against the geometry file; stops the
//                                     run naming both files, the section and the value
//
// Reads mod_data::cvar_xs_a, mod_cxs (ncs, is_xs_tab, slgch, slgv), mod_tepo::ics2node,
// the node records and the sections of the geometry file (through md_xs_i, as prepared
// by the job initialisation), file_set::names. Elevations and lengths in ft, areas in
// ft2.
//
// Tolerances: tables written from the same ground agree with the engine's computation to
// a few millionths (round-off of single precision); the allowances below are thousands of
// times that, and far below what a changed point or a damaged word of the file makes.
#pragma once

#include <cstdint>
#include <vector>

#include "state/xs_record.h"

namespace wep {

inline constexpr std::size_t max_points = 25;   // table points compared per section
inline constexpr double area_rel = 0.01;        // of the section's area at the point
inline constexpr double area_rel_ref = 0.001;   // of the largest area compared
inline constexpr double area_abs = 0.01;        // ft2
inline constexpr double conv_rel = 0.05;        // of the section's conveyance at the point
inline constexpr double conv_rel_ref = 0.005;   // of the largest conveyance compared
inline constexpr double invert_tol = 0.01;      // ft
inline constexpr double length_tol = 0.01;      // ft

struct table_geometry_point {
    int32_t point = 0;                      // table point
    double elevation = 0.0;                 // its water surface (ft)
    double area_tab = 0.0, area_geo = 0.0;  // wetted area of the table and of the section (ft2)
    double conv_tab = 0.0, conv_geo = 0.0;  // total conveyance of the table and of the section (cfs)
};

struct table_geometry_fit {
    std::vector<table_geometry_point> points;  // the points compared
    double invert = 0.0;                       // lowest elevation of the section (ft)
    double area_ref = 0.0, conv_ref = 0.0;     // largest section area and conveyance compared
    bool is_area = false;   // the areas are compared (the section's area is its ground line's)
    bool is_conv = false;   // the conveyances too (no factor acts on the section's roughness)
};

table_geometry_fit table_geometry_compare(int32_t ics, xs_i& xs);
void check_tables_against_geometry();

}  // namespace wep
