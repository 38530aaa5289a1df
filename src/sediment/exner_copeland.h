// Copeland bed update of one sediment cross section and increment, and its armour, cover
// and layer checks.
//
//   sed_exner7                 Copeland update: cover check, set-up, layer check, N
//                              sub-steps of slices of the surface layer under the
//                              exposure polynomial, hold-back, results, packing
//   sed_ex7_cover_check        cover between its D90 limits, minimum surface thickness
//   sed_ex7_layer_check        the two parts below in turn
//   sed_ex7_layer_check_1      surface sized to the depth the increment's erosion reaches
//   sed_ex7_layer_check_2      inactive material brought up when the deficit needs it
//   sed_ex7_loop_cover_check   per sub-step: does the cover armour the bed, else the slice
//                              joins the cover and a new slice is taken
//   sed_ex7_exposure           exposure factor under x grain layers of coarser cover
//
// Reads sed_con (class range, num_exch, dt, mass_tol, gessler_limit, the D90 thickness
// limits, is_copeland_option), sed_c, sed_o, sed_xs.d90_bed and the grain-class tables;
// writes the layers and results of sed_xs, the running sums of sed_con, the outgoing
// group of mod_sed::sed_t_mass, the pending mass of the bed adjustment and qw_xs. Units:
// tons, tons/day, ft, ft2, tons/ft3, hours.
//
// Balance of an increment, per class: inflow + held mass = outflow + change of the three
// layers + change of mass_overbank_a + mass held back; erosion taken from the overbank
// deposit leaves with the outflow and counts as negative bed change.
#pragma once

#include <string_view>

#include "sediment/exner_thomas.h"

namespace wep {

void sed_exner7(sed_con_rec& con, const sed_i& set, const sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text = {});

// Returns surface_depth_min (ft), the minimum surface thickness of the increment.
float sed_ex7_cover_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs, float wt_non,
                          bool is_wt_non);

void sed_ex7_layer_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                         const sed_t_mass_rec& mass, float surface_depth_min,
                         const Fixed1<float, num_class_all>& g_rate_pot_a,
                         const Fixed1<float, num_class_all>& frac_active_a, float wt_non, bool is_wt_non);
// Returns is_deficit_meet.
bool sed_ex7_layer_check_1(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                           const sed_t_mass_rec& mass, float surface_depth_min,
                           const Fixed1<float, num_class_all>& g_rate_pot_a,
                           const Fixed1<float, num_class_all>& frac_active_a, float wt_non, bool is_wt_non);
void sed_ex7_layer_check_2(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                           const sed_t_mass_rec& mass, const Fixed1<float, num_class_all>& g_rate_pot_a, float wt_non,
                           bool is_wt_non);

// surface_exchange: the slice one sub-step takes; top: the current slice (may be
// replaced); active: receives cover + top; num_exchange: slices merged this increment.
void sed_ex7_loop_cover_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                              const Fixed1<float, num_class_all>& surface_exchange, Fixed1<float, num_class_all>& top,
                              Fixed1<float, num_class_all>& active, int32_t& num_exchange);

// p(x) = -0.02611 x3 + 0.2847 x2 - 1.0702 x + 1.3971 with x clamped to 0.4..4, limited to 0..1.
float sed_ex7_exposure(float shield_coarser);

}  // namespace wep
