// Flow split among the culvert groups of a crossing: the division of a flow among the
// groups so that every flowing group needs the same upstream energy.
//
//   c_mult        the split and its common energy (start, up to four redistributions by
//                 hydraulic rules, then the equal-energy tables)
//   c_m_q         flow and flow area of one barrel of a group at an energy
//
// Energies ft, flows cfs.
#pragma once

#include <array>

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"
#include "structures/culvert_supercritical.h"

namespace wep {

// The crossing's groups and their records.
struct c_groups {
    int n = 0;                                  // number of groups (1 to 10)
    std::array<clvrt_i, 10> g{};                // input
    std::array<clvrt_c, 10> c{};                // computation records (slope set by the caller)
    std::array<clvrt_o, 10> o{};                // output
    std::array<clvrt_c, 10> cs{};               // supercritical copies of the computation records
    c_ds_section* ds = nullptr;                 // downstream section (null: no supercritical check)
};

struct c_split_control {
    float eg_tol = 0.06f;  // energy tolerance of the split (ft)
    int n_split_max = 20;  // largest number of split trials
};

// Returns the common energy; x.eg_us_calc, x.q_culv, x.eg_diff (and x.eg_us in a subcritical
// profile) are set; every group's records hold its final flow's results.
float c_mult(const job_c& jc, float q, const c_split_control& ctl, cuv_c& x, c_groups& gr, c_flag& flags);

struct c_m_q_values {
    float q = 0.0f;     // flow of one barrel (cfs)
    float area = 0.0f;  // its flow area (ft2)
};
c_m_q_values c_m_q(float eg, bool is_submerged, const clvrt_i& g, const clvrt_c& c);

}  // namespace wep
