// Set-up of a bed update of one sediment cross section and increment (the shared start
// of the Exner step), and the hook of a reach's pass-through node.
//
//   sed_exner_beg        local loads, pass-through, active-layer fractions, capacity by
//                        class, cohesive rates, exchange-step masses, transfer weight
//   sed_exner_is_pass_through  the section passes its sediment through unchanged
//
// Reads sed_con (class range, dt, num_exch, mass_tol, cohesive switches), the parameter
// set, the hydraulics sed_c, the capacity partitioning weights of mod_sed and the load
// records mod_sed_loads::sed_load_a; writes sed_xs (armour factors, lateral mass,
// incoming mass, grad_active_last_a, cohesive cover total), sed_c (active diameters,
// cohesive efficiencies), sed_o (capacity) and mod_sed::sed_t_mass. Units: tons,
// tons/day, ft, ft2, ft3/s, ft/s, lb/ft2, hours (time_delta_day in days).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// Results of sed_exner_beg (caller-owned; a pass-through section leaves them as they were).
// Arrays by class, element 21 unused unless said.
// The arrays that the set-up writes whole on every section it does not pass through
// (g_rate_pot_a to ly_wt_fines_a: classes 1..20 and their element 21, which nothing writes)
// close the record.
struct sed_exner_beg_out {
    Fixed1<float, num_class_all> krone_bed_coef_a;   // Krone coefficient (cohesive deposition)
    Fixed1<float, num_class_all> mass_in_vol_a;      // cohesive mass in the water of the control volume (tons)
    Fixed1<float, num_class_all> frac_coh_a;         // fractions of the cohesive classes in the eroding layer
    Fixed1<float, num_class_all> mass_capacity_a;    // capacity mass of one exchange step (tons)
    Fixed1<float, num_class_all> mass_incoming_a;    // incoming mass of one exchange step (tons)
    Fixed1<float, num_class_all> ly_wt_trans_a;      // supply mass of one exchange step (tons)
    Fixed1<float, num_class_all> ly_wt_supply_a;     // supply rate (tons/day)
    float wt_active = 0.0f;               // sum of frac_active_a over 1..20
    float wt_non = 0.0f;                  // extra total of sed_fraction
    bool is_wt_non = false;               // its switch (set false)
    float wt_trans = 0.0f;                // bed material needed in the active layer (tons)
    float wt_mass_in = 0.0f;              // incoming plus held mass of the increment (tons)
    float time_delta_day = 0.0f;          // duration of one exchange step (days)
    float parth_delta = 0.0f;             // cohesive mass eroded in one exchange step (tons)
    int32_t ngs_start_norm = 0;           // first class whose supply equals its capacity
    bool is_pass_through = false;         // the section passed its sediment through
    Fixed1<float, num_class_all> g_rate_pot_a;       // transport potential by class (tons/day)
    Fixed1<float, num_class_all> g_rate_capacity_a;  // capacity rate scaled by the class's share (tons/day)
    Fixed1<float, num_class_all> frac_active_a;      // fractions of the active layer
    Fixed1<float, num_class_all> ly_wt_fines_a;      // 0, for the caller's fines bookkeeping
};

void sed_exner_beg(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                   const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                   sed_exner_beg_out& out, std::string_view text = {});

// Pass-through test of a section: its own switch, or the run-wide switch at its reach's
// pass-through node.
bool sed_exner_is_pass_through(const sed_con_rec& con, const sed_xs& xs);

// The hook of a reach's pass-through node; empty, no reach names one. The local loads are
// added by the load routine itself (sed_loads.h sed_get_load), the results of a section
// packed by the result packing itself (sed_results.h sed_exner_hdf_pack).
namespace exner_hooks {
// True when the node is its reach's pass-through node and the reach's pass-through flag
// is set. The test is made only under the run-wide pass-through switch, which no plan
// reader sets, and no input gives a reach a pass-through node: a run leaves this hook
// empty (a section passes its sediment through by its own switch).
extern std::function<bool(int32_t)> is_reach_pass_through_node;
}  // namespace exner_hooks

}  // namespace wep
