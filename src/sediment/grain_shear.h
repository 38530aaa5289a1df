// Grain shear velocity and bed shear stress of a sediment cross section.
//
//   sedlibtoffaletishear         grain shear velocity by Einstein's log law with his
//                                correction x: rough-wall, smooth-wall and transition tries
//   sed_toff_shear               the same computation under its older name
//   sedlibmanningstricklershear  grain shear velocity from D90 by Manning-Strickler
//   sedlibbedshearstress         tau = gamma d S
//   sed_toff_shear_get           Toffaleti grain shear of a section into shear_vel_grain_a(1)
//   sed_mann_strick_shear_get    Manning-Strickler grain shear into shear_vel_grain_a(2)
//   sed_bed_shear_stress         bed shear stress of a section into sed_c.shear_stress
//
// Reads mod_data::gravity (ft/s2) and mod_sed::unit_wt_water (lb/ft3). Units: ft, ft/s,
// ft2/s, lb/ft2. Single precision.
#pragma once

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// ks roughness height (ft), V mean velocity, S energy slope, nu kinematic viscosity.
float sedlibtoffaletishear(float ks, float V, float S, float nu);
float sed_toff_shear(float ks, float V, float S, float nu);
// d90 (ft), Q flow through width W (ft), S energy slope.
float sedlibmanningstricklershear(float d90, float Q, float W, float S);
// V and nu do not change the result; is_switch is a run setting no input sets.
float sedlibbedshearstress(float V, float d, float S, float nu, float gamma, bool is_switch);

// Einstein's correction factor x at ks/delta (linear in the 24-point table).
float sed_einstein_x(float ks_over_delta);

void sed_toff_shear_get(const sed_i& set, const sed_grade& grade, sed_c& hyd);
void sed_mann_strick_shear_get(const sed_i& set, const sed_grade& grade, sed_c& hyd);
void sed_bed_shear_stress(const sed_con_rec& con, const sed_i& set, sed_c& hyd);

}  // namespace wep
