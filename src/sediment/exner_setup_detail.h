// The set-up of a bed update with the Thomas update's own differences as a switch
// (internal to the bed-change files; defined in exner_setup.cpp).
#pragma once

#include "sediment/exner_setup.h"

namespace wep::exner_detail {

// thomas_inline: the Thomas update's own preparation (lateral-structure diversions not
// taken, loads not counted as lateral mass, lat_mass_cum_a gains the lateral mass, all
// deposition efficiencies 1 with cohesive classes, and under cohesive erosion the
// capacity of a cohesive class equals its supply).
// reads_active_diameters: the caller reads the active gradation's diameters (the second
// gradation's of grade and hyd's d90_active, d65_active, d50_active). Without it they are
// computed only when the capacity reads them, and are left as they were otherwise.
void exner_setup(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                 const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                 sed_exner_beg_out& out, bool thomas_inline, bool reads_active_diameters);

}  // namespace wep::exner_detail
