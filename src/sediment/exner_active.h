// Active-layer bed update of one sediment cross section and increment.
//
//   sed_exner_active         loads, capacity of the active layer's gradation, cohesive
//                            deposition or erosion, exchange steps against an active layer
//                            kept at its target thickness over the inactive layer or the
//                            user bed layers, hold-back, results and packing
//   sed_exner_active_ad      its second form (nothing in the run calls it): the same loads,
//                            capacity, load fractions and cohesive rates, then one exchange
//                            over the whole increment against the active layer as the
//                            thickness check left it (no exchange sub-steps, no adjustment
//                            of the active layer), the end of the increment, no packing
//   sed_exner_active_bed_qw  median diameter of every user bed layer for output
//
// Reads sed_con (class ranges, dt, num_exch, mass_tol, cohesive switch, active-layer
// settings), the parameter set, sed_c, the capacity partitioning weights and the overbank
// switch of mod_sed, the load records of mod_sed_loads; writes the section's layers and
// results in sed_xs, the running sums mass_bed_change_run_a and mass_bed_change_move_run_a
// of sed_con, sed_c (active thickness and diameters, cohesive erosion efficiencies), sed_o
// (capacity), the outgoing group of mod_sed::sed_t_mass and the pending mass of the bed
// adjustment (mass_adj_ch_a: change booked in the layers, mass_adj_ob_a: change booked in
// the overbank deposit). Units: tons, tons/day, ft, ft2, tons/ft3, hours, mg/l.
//
// Balance of an increment, per class: inflow (+ mass held from the last increment) =
// outflow + change of cover, surface, inactive and user bed layers (bed layers counted at
// bed_area / bed_area_ly) + change of mass_overbank_a + mass held back, within the layer
// floors of the resizing (at most mass_tol per class, layer and resizing). Erosion taken
// from the overbank deposit leaves with the outflow and counts as negative bed change of
// the overbank part. The mass-erosion split moves eroded cohesive mass of class k to the
// outflow of the coarser class mass_ero_class of the top bed layer.
#pragma once

#include <string_view>

#include "sediment/exner_thomas.h"

namespace wep {

void sed_exner_active(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                      const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                      sed_qw_xs& qw_xs, std::string_view text = {});

void sed_exner_active_ad(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                         const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size,
                         sed_t_mass_rec& mass, sed_qw_xs& qw_xs, std::string_view text = {});

void sed_exner_active_bed_qw(const sed_con_rec& con, const sed_grade& grade, sed_xs& xs,
                             const Fixed1<sed_class_size, num_class_max>& class_size);

}  // namespace wep
