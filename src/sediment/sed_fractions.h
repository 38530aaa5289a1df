// Grain fractions, characteristic diameters and the Gessler armour stability.
//
//   sed_fraction     class fractions of a layer's masses (extra mass in the denominator)
//   sed_get_diam     D90, D84, D65, D50, D16, D10 of the three gradations of a record
//   sed_gessler_bsf  Gessler stability of the cover layer into sed_xs.gessler_bsf
//
// Reads mod_sed::class_size_a, is_pf_geo_mean, g_spec_g_a, unit_wt_water and
// mod_data::gravity. Units: ft, tons, lb/ft2, ft2/s.
#pragma once

#include "sediment/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// mass(1..20) tons; fractions(1..20) written (all 20: 0 outside first..last).
void sed_fraction(const float* mass, float extra, Fixed1<float, 20>& fractions, int first, int last, bool use_extra);
void sed_get_diam(sed_grade& grade, const Fixed1<sed_class_size, 20>& class_size);
void sed_gessler_bsf(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs, float extra,
                     bool use_extra);

// Probability that a grain stays at rest at the ratio tau_c / tau (table, end segments
// extrapolated below 0, constant 0.95 beyond 2.5).
float sed_gessler_probability(float taur);

}  // namespace wep
