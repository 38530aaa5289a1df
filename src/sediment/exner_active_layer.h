// Thickness of the active layer of the active-layer sorting method, and the resizing of
// that layer against the inactive layer or the user bed layers of a section.
//
//   sed_active_surface_depth     target thickness of the active layer into sed_c.active_depth
//   sed_active_surface_bedform   dune height from d50, depth, slope and specific gravity
//   sed_active_surface_check     target thickness, then the active layer resized to it
//   sed_active_surface_check_bed the resizing against the user bed layers
//   sed_active_surface_adj       after an exchange step: the step's deposits (cover) merged
//                                into the active layer, which goes back to the target
//   sed_active_surface_adj_bed   the inactive layer's content stacked into the bed layers
//   sed_active_bed_area_ly       the bed area at which the bed layers' masses are defined
//
// Reads sed_con (class range, mass_tol, active_mult, the thickness-rule and exchange
// switches, exch_bed_frac), the parameter set (depth_method, cohesive values of new bed
// layers), sed_c (active diameters, depths, slope, depth_equil), the grain-class tables
// mod_sed::unit_weight_tons_a, g_spec_g_a, class_size_a and the second node's name.
// Writes the cover, surface and inactive layers and the user bed layers of sed_xs (which
// must be the section's element sed_xs_a(sed_pt): the layer array grows through
// mod_sed::ms_realloc_sed_xs_bed_ly), sed_c.active_depth and the active diameters.
// Units: tons, ft, ft2, tons/ft3.
//
// Layer order: active (surface), inactive, then the user bed layers from num_bed_ly (the
// top) down to 1 (the deepest). The masses of the bed layers are per bed_area_ly, those of
// the other layers per bed_area; moving mass across multiplies it by the area ratio.
// A donor class of the surface or inactive layer keeps at least mass_tol tons: each
// resizing may add up to mass_tol per class and layer to the bed.
//
// Stacking: a bed layer without a thickness limit (thick_max 0, as entered layers and the
// layers of a plan without a limit have) takes a whole excess; a layer at or above its
// limit takes nothing more. In a section with bed layers the inactive layer carries an
// excess down to them together with anything it held before, so no mass is lost.
// A section without bed area is not resized (no layer has a thickness there).
#pragma once

#include <string_view>

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

void sed_active_surface_depth(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, sed_c& hyd,
                              const sed_xs& xs, std::string_view text = {});

// Dune height (ft); 0 outside the Shields-number range 0.25 .. 1.5.
float sed_active_surface_bedform(float d50, float depth, float slope, float sg);

void sed_active_surface_check(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_xs& xs,
                              std::string_view text = {});

// thickness and unit_wt: the active layer's present thickness (ft) and unit weight (tons/ft3).
void sed_active_surface_check_bed(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs, float thickness,
                                  float unit_wt, std::string_view text = {});

void sed_active_surface_adj(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_xs& xs,
                            std::string_view text = {});

void sed_active_surface_adj_bed(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs,
                                std::string_view text = {});

// The bed area (ft2) of the bed layers' masses. The start-up defines the layers' masses over
// the section's bed area of its first increment (bed_area_0); a section whose bed_area_ly
// was never set takes that area (or, lacking it, its present bed area) and keeps it.
float sed_active_bed_area_ly(sed_xs& xs);

// The model's second node is named "ACTIVELAYER": the active layer is 0.01 ft thick.
bool sed_is_active_layer_override();

}  // namespace wep
