// Pieces shared by the bed updates (internal to the bed-change files): the set-up with
// the Thomas variant switch, the hold-back, the end-of-increment layer statistics, the
// packing call and the concentration.
#pragma once

#include "sediment/exner_setup.h"

namespace wep::exner_detail {

// thomas_inline: the Thomas update's own preparation (lateral-structure diversions not
// taken, loads not counted as lateral mass, lat_mass_cum_a gains the lateral mass, all
// deposition efficiencies 1 with cohesive classes, and under cohesive erosion the
// capacity of a cohesive class equals its supply).
void exner_setup(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                 const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                 sed_exner_beg_out& out, bool thomas_inline);

// Hold-back of the increment's outflow: mass_held_a restarts at 0, then with a finite
// residence time longer than dt the share 1 - dt / residence_hours of each class waits.
void exner_hold_back(const sed_con_rec& con, sed_xs& xs, sed_t_mass_rec& mass);

// End-of-increment layer statistics: diameters of cover, surface copy and inactive copy
// (diam_a), cover and inactive thickness, active thickness, fall velocities and their
// mean weighted by the inflow plus outflow.
void exner_layer_results(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& hyd,
                         const sed_o& cap, sed_xs& xs, const Fixed1<sed_class_size, num_class_max>& class_size);

// The section's results into the result buffers when the sediment results are on.
void exner_pack(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, const sed_o& cap, const sed_xs& xs,
                const sed_sta& sta, const sed_t_mass_rec& mass);

// Concentration (mg/l) of an outflow of the increment; 0 without flow or duration.
float exner_concentration(float out, float dt, float q);

}  // namespace wep::exner_detail
