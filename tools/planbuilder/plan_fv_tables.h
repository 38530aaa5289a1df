// Property tables of the finite-volume 1D network, as the plan HDF5 file carries them in
// "Geometry/Cross Sections/Hyd Property Tables" when the plan selects that method. Computed
// from the cross sections' ground lines, bank stations and n values (section_geometry.h),
// independently of the engine.
//
//   selects_finite_volume(d)   the plan's "1D Methodology" text selects the method: a text of
//                              13 characters (the builder's own is "Finite Volume")
//   fv_property_tables(m)      the six datasets, in the plan's units (ft or m)
//
// Datasets (row-major; Info rows hold the 0-based first row and the row count):
//   xsec_info / xsec_value     per cross section (in cross-section order) its points at
//                              rows + 1 elevations from its lowest ground point up by the
//                              table height (table.rows, table.height; default twice the
//                              section's depth): elevation; flow area of the left overbank,
//                              channel, right overbank; six unused zeros; their wetted
//                              perimeters; their n (the plan's, as given); three unused zeros
//   cell_info / cell_value     per reach cell (reach by reach, upstream to downstream: one per
//                              two consecutive cross sections, structures between them
//                              spanned) its points at rows + 1 elevations from the lower of
//                              the two inverts to the higher of the two table tops: elevation;
//                              volume = sum over the sub-sections of the upstream section's
//                              reach length times the mean of the two end areas (water over
//                              ineffective areas counted with the channel length); surface
//                              area = dV/dz, over the segment up to the next point (the top
//                              point: from the top widths)
//   junc_info / junc_value     per junction the same, its volume the sum over its branches of
//                              the branch's length from the junction's centre to its face
//                              times the area of that face's cross section; the branch lengths
//                              split the lengths across the junction as the network's grid does
//                              (junction_branch_lengths); empty without junctions; a junction
//                              whose branch lengths are all 0 holds no water: DescriptionError
//   junction_branch_lengths(j) per branch (upstream reaches, then downstream reaches) its length:
//                              on the side with several reaches each reach's length across less
//                              half the shortest of them, the single branch opposite that half;
//                              one reach in and one out: half the length each
// Units: ft, ft2, ft3 in a US plan; m, m2, m3 in a metric plan.
#pragma once

#include <vector>

#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

constexpr const char* finite_volume_methodology = "Finite Volume";  // 13 characters

struct FvTables {
    std::vector<int> xsec_info;     // cross sections x 3
    std::vector<float> xsec_value;  // points x 19
    std::vector<int> cell_info;     // reach cells x 2
    std::vector<float> cell_value;  // points x 3
    std::vector<int> junc_info;     // junctions x 2
    std::vector<float> junc_value;  // points x 3
};

bool selects_finite_volume(const Description& d);
FvTables fv_property_tables(const PlanModel& m);
std::vector<double> junction_branch_lengths(const ModelJunction& j);

}  // namespace wep::planbuilder
