// Thomas bed update of one sediment cross section and increment, its variant selected by
// the node name "EXNER5_NEW" (sed_xs.is_exner5_new, set when the section is registered at
// start-up), and the single-layer update.
//
//   sed_exner5      Thomas update: inline set-up, transfer weight, shielded exchange
//                   steps, end of the increment (hold-back, results, packing)
//   sed_exner5_new  variant: set-up by sed_exner_beg, deposit limited to the conveying
//                   bed, no overbank re-erosion, reduced results
//   sed_exner1      single-layer update of the cover (no caller in the run)
//
// Reads sed_con, the parameter set, sed_c (hydraulics, wt_trans_max, active_depth),
// sed_o, the grain-class tables and mod_sed::is_sed_reduce_ob; writes the section's
// layers and results in sed_xs, the running sums mass_bed_change_run_a and
// mass_bed_change_move_run_a of sed_con, the outgoing group of mod_sed::sed_t_mass,
// the pending mass of the bed adjustment (mass_adj_ch_a: change booked in the layers,
// mass_adj_ob_a: change booked in the overbank deposit) and qw_xs.
// Units: tons, tons/day, ft, ft2, tons/ft3, hours, mg/l.
//
// Balance of an increment, per class: inflow (+ mass held from the last increment) =
// outflow + change of cover, surface and inactive layers + change of mass_overbank_a +
// mass held back for the next increment. Erosion taken from the overbank deposit leaves
// with the outflow and counts as negative bed change (overbank part of the pending mass).
#pragma once

#include <string_view>

#include "sediment/exner_setup.h"

namespace wep {

// Class masses of the cover (1), surface (2) and inactive (3) layer after each of the
// first 10 exchange steps of the last section updated.
struct sed_qw_xs {
    Fixed1<float, num_class_all * 10 * 3> v;
    // class k 1..num_class_all, step j 1..10, layer l 1..3
    float& operator()(int k, int j, int l) { return v(((l - 1) * 10 + (j - 1)) * num_class_all + k); }
    float operator()(int k, int j, int l) const { return v(((l - 1) * 10 + (j - 1)) * num_class_all + k); }
};

void sed_exner5(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text = {});

void sed_exner5_new(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                    const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                    sed_qw_xs& qw_xs, std::string_view text = {});

void sed_exner1(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text = {});

// The node's second name field, trimmed of trailing blanks, is "EXNER5_NEW" (read once
// per section at start-up into sed_xs.is_exner5_new).
bool sed_is_exner5_new(int32_t node);

}  // namespace wep
