// The property tables of the binary table file against the cross sections of the
// geometry file. The network solver computes on the tables; the initial conditions, the
// structures and the sediment computations compute on the ground lines. A table made from
// other ground (a point changed in the geometry file only) or damaged in the file gives
// the two different water at the same surface, and the volume accounting does not close.
//
//   table_geometry_compare(ics, xs)   the table points of section ics that
//                                     ground_fit::rows_to_compare takes, with the wetted
//                                     area (channel, overbank and storage) and conveyance
//                                     of the table and of the section xs at the point's
//                                     surface, and the section's invert (sections whose
//                                     areas or roughness more than the ground line and
//                                     the n values set are left out); with a
//                                     result record given, computed in it
//   check_tables_against_geometry()   every cross section of the network: its table's
//                                     invert, wetted areas, conveyances and lengths to the
//                                     next section against the geometry file; stops the
//                                     run naming both files, the section and the value.
//                                     For a finite-volume network the ground's areas it
//                                     computed are kept (mod_q1d::ground_areas_k) for the
//                                     check of the face tables, which holds many of the
//                                     same surfaces
//
// Reads mod_data::cvar_xs_a, mod_cxs (ncs, is_xs_tab, slgch, slgv), mod_tepo::ics2node,
// the node records and the sections of the geometry file (through md_xs_i, as prepared
// by the job initialisation), file_set::names. Elevations and lengths in ft, areas in
// ft2.
// The allowances are those of hydraulics/ground_fit.h.
#pragma once

#include <cstdint>
#include <vector>

#include "state/xs_record.h"

namespace wep {

struct xs_o;
namespace mod_q1d {
struct ground_areas;
}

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
// The same in the result record o, reused from section to section (made fresh through its
// counts first); with keep, the section's flowing area at every surface computed is
// added to it too (mod_q1d::ground_areas: its surfaces and areas, and whether the section
// was computed as kept; the node and the section's places are the caller's to set).
table_geometry_fit table_geometry_compare(int32_t ics, xs_i& xs, xs_o& o, mod_q1d::ground_areas* keep = nullptr);
void check_tables_against_geometry();

}  // namespace wep
