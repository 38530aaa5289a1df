// Cohesive deposition (Krone) and surface and mass erosion (Partheniades).
//
//   sedlibkrone          share P of the suspended material that stays in suspension
//   sed_krone            1 - P per cohesive class of a section (last subsection with flow)
//   sedlibparthenaides   eroded mass (tons) and its mass-erosion fraction
//
// Units: ft, s, lb/ft2 for shear stress, tons (2000 lb) for mass, hours for durations
// of erosion. Fall velocities by the Rubey method (fall_velocity.h).
#pragma once

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// tau bed shear, tau_cd critical shear of deposition, depth (ft), w fall velocity (ft/s),
// t travel time (s).
float sedlibkrone(float tau, float tau_cd, float depth, float w, float t);

// travel_time (s); tau_cd the deposition threshold (lb/ft2); result(k) = 1 - P for the
// cohesive classes 1..con.class_coh_last; the fall velocities go to cap.w_fall_a.
void sed_krone(const sed_con_rec& con, float travel_time, const sed_i& set, const sed_sta& sta, const sed_c& hyd,
               sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size, float tau_cd,
               Fixed1<float, num_class_all>& result);

struct sed_parth_result {
    float mass = 0.0f;       // eroded mass (tons)
    float frac_mass = 0.0f;  // share of it that is mass erosion
};
// m1, m2 erosion-rate slopes (lb/ft2/h per lb/ft2) below and above tau_cm; area (ft2);
// time (h).
sed_parth_result sedlibparthenaides(float tau, float tau_ce, float tau_cm, float m1, float m2, float area, float time);

}  // namespace wep
