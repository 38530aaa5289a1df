// Bed-layer thickness and unit weight, the equilibrium depth of a section and the cover
// limit of the Thomas sorting method.
//
//   sed_depth_uw_cover     cover: total mass and unit weight set, thickness returned
//   sed_depth_uw_surface   the same for the surface layer
//   sed_depth_uw_inactive  the same for the inactive layer
//   sed_depth_uw_layer     any layer over the section's bed area, results stored in the record
//   sed_depth_bed_layers   total thickness of the section's user bed layers
//   sed_depth_equil        equilibrium depth (armouring depth) and the grain size just stable at it
//   sed_cover_check        a cover thicker than cover_limit gives its surplus to the inactive layer
//   sed_xsec_layer         largest weight of bed material the Thomas update may bring up
//
// Reads sed_con (class range, last_armor_class, cover_limit, mass_tol), the grain-class
// tables mod_sed::unit_weight_tons_a, class_size_a and g_spec_g_a, and the hydraulics
// of sediment subsection 2 in sed_c. Writes the layer totals and unit weights,
// sed_c.depth_equil, sed_c.wt_trans_max and sed_xs.d_stable. Units: tons, ft, ft2,
// tons/ft3, ft3/s.
//
// A section with no bed area (bed_area <= 0) measures every layer as thickness 0 with the
// unit weight of the last class in use, as an empty layer.
#pragma once

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// Thickness (ft) and bulk unit weight (tons/ft3) of a layer.
struct sed_layer_measure {
    float thickness = 0.0f;
    float unit_wt = 0.0f;
};

// Measures ly over xs.bed_area: sets ly.mass_total (all 20 classes) and ly.unit_wt, returns
// thickness (classes in use) and the bulk unit weight.
sed_layer_measure sed_depth_uw(const sed_con_rec& con, const sed_xs& xs, sed_ly& ly);

sed_layer_measure sed_depth_uw_cover(const sed_con_rec& con, const sed_i& set, sed_xs& xs);
sed_layer_measure sed_depth_uw_surface(const sed_con_rec& con, const sed_i& set, sed_xs& xs);
sed_layer_measure sed_depth_uw_inactive(const sed_con_rec& con, const sed_i& set, sed_xs& xs);

// The same for any layer record; also stores ly.thickness and ly.unit_wt_calc (= unit_wt).
void sed_depth_uw_layer(const sed_con_rec& con, const sed_xs& xs, sed_ly& ly);

// Total thickness (ft) of the user bed layers; 0 without layers.
float sed_depth_bed_layers(const sed_xs& xs);

// Equilibrium depth of the section into hyd.depth_equil and xs.d_stable (ft); frac are the
// inactive-layer fractions of the section (xs.frac_a).
void sed_depth_equil(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs,
                     const Fixed1<sed_class_size, num_class_max>& class_size, const Fixed1<float, num_class_all>& frac);

// Cover limit: cover_thickness and cover_unit_wt as sed_depth_uw_cover returned them.
void sed_cover_check(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs, float cover_thickness,
                     float cover_unit_wt);

// Erosion limit above the equilibrium depth: hyd.wt_trans_max from the scour depth
// depth_equil - eff_depth_a(2) against the cover and inactive thicknesses.
void sed_xsec_layer(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs);
// The same with the cover as sed_depth_uw_cover measured it at the section as it stands.
void sed_xsec_layer(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs, const sed_layer_measure& cover);

}  // namespace wep
