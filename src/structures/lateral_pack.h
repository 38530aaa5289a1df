// The result record of a lateral structure filled from one evaluation.
//
//   lw_pack_info      what the packing reads of the structure besides the working records: the
//                     lowest-opening stations and cells, side switches, storage-area slots,
//                     component switches, breach switches, gate openings
//   l_weir_qvx_size   sizes the station lists of a result record for a structure (the counts
//                     are stored in the current record only)
//   l_weir_qvx_pack   packs one evaluation (lw_layout, lw_calc, lw_out) into the structure's
//                     current result record, adds its flow to the connection accounts of the
//                     storage areas on either side, keeps the 2D coupling's weir values from the
//                     best-iteration record and, in a finite-volume 1D run or between two 2D
//                     areas, copies the whole record into the best-iteration record
//
// The station lists of the record (result_generations.h), in their order: flow_xs_a flow out
// of each headwater cell, dyn2_a the same again, dyn3_a flow out of each tailwater cell,
// dyn4_a water surface at each headwater section, dyn5_a at each tailwater section, dyn6_a flow
// by segment, dyn7_a / dyn8_a headwater / tailwater water surface at each station, dyn9_a /
// dyn10_a water surface of each 2D cell of the headwater / tailwater side.
//
// Markers: 3.4e38 an undefined value (a component the structure lacks), -901 a breach value
// that does not apply; undefined flows of components are packed as 0 where the record says so.
// Units: ft, cfs; flow from headwater to tailwater positive.
#pragma once

#include <array>
#include <cstdint>

#include "state/gates_breaches.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/structure_counts.h"
#include "structures/lateral_records.h"

namespace wep {

struct lw_pack_info {
    int32_t n_gate_grp = 0, n_clv_grp = 0;
    std::array<float, gate_groups_max> open_ht{};    // opening of each gate group
    float hw_sta_low = 0.0f;            // station of the lowest opening, headwater side
    float tw_sta_low = 0.0f;            // ... tailwater side
    int32_t hw_low_cell = 0;            // 2D cell of the lowest gate on the headwater side (0: none)
    int32_t tw_low_cell = 0;            // ... tailwater side
    bool is_hw_area = false;            // headwater side is a storage area or 2D area
    bool is_tw_area = false;            // tailwater side is a storage area or 2D area
    bool is_tw_avg = false;             // tailwater reach taken as one level
    bool is_2d_internal = false;        // both sides in one 2D area
    int32_t nst_hw = 0, nslot_hw = 0;   // headwater storage area and the structure's slot in it
    int32_t nst_tw = 0, nslot_tw = 0;   // tailwater storage area and slot
    bool is_lrc = false;                // outlet rating curve
    bool is_ts = false;                 // time-series outlet
    bool is_breach = false;             // the structure has a breach
    bool is_brch_on = false;            // the breach has started
    float brch_sta_cl = 0.0f;           // breach centre station (working stationing)
};

// Allocates the ten station lists for n_sta stations, hw_n headwater and tw_n tailwater
// sections (cell lists of a side only when it is a 2D area); with store_counts the counts go
// into the record.
void l_weir_qvx_size(l_weir_qvx& r, const lw_layout& l, bool store_counts);

// Packs one evaluation into r, the structure's current record. breach: the structure's breach
// record (null when it has none). q_hw_us .. q_tw_ds: the reach flows to record. best: the
// structure's best-iteration record. Lists not yet sized for the layout are sized first.
void l_weir_qvx_pack(const job_c& jc, l_weir_qvx& r, const lw_pack_info& s, const lw_layout& l, const lw_calc& c,
                     const lw_out& lo, const levee_breach_con* breach, float q_hw_us, float q_hw_ds, float q_tw_us,
                     float q_tw_ds, l_weir_qvx& best);

}  // namespace wep
