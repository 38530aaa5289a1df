// Stand-ins of the lateral-structure routines that other work provides, called where the
// unsteady evaluation of a lateral structure needs them.
//
//   wl_un2_rule       gate operation rules of a structure at iteration 0 (stand-in: the rules
//                     set no opening; the gates keep the openings they have)
//   wl_un_old_river   the old-river flow split (stand-in: the flows stay as they are)
//   breach_growth     breach growth of a structure for the time (stand-in: no breach grows; a
//                     plan with a breach of a lateral structure stops before computing)
//   l_weir_qvx_pack   the structure's results record: total flow, first head- and tailwater
//                     values, headwater derivative, reach flows, weir flow, and the flow
//                     booked into a storage area on either side (stand-in for the full record)
#pragma once

#include <cstdint>

#include "state/inline_structure.h"
#include "state/result_generations.h"
#include "structures/lateral_records.h"

namespace wep {

struct l_weir_i;
struct rule_con;

namespace lateral_unsteady_standin {

void wl_un2_rule(l_weir_i& rec, lw_calc& c, lw_out& o, const rule_con& rc, float eg_max);
void wl_un_old_river(l_weir_i& rec, lw_calc& c, float q_riv, float& qcalc);
void breach_growth(float time, float dt, float theta, int32_t iter, l_weir_i& rec);

// River flows of the structure for the record: first and last headwater cross section, first
// and last (or second, weighted) tailwater cross section.
struct lw_river_flows {
    float q_h_us = 0.0f, q_h_ds = 0.0f, q_tw_us = 0.0f, q_tw_ds = 0.0f;
};
// nst_hw / nst_tw: storage area of the headwater / tailwater side (0: none).
void l_weir_qvx_pack(l_weir_qvx& r, const l_weir_i& rec, const lw_calc& c, const lw_out& o,
                     const lw_river_flows& rf, int32_t nst_hw, int32_t nst_tw);

}  // namespace lateral_unsteady_standin
}  // namespace wep
