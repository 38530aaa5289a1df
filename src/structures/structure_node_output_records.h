// Output record of a structure node with openings: what the node's results-file records are
// written from (flow, the energies and water surfaces on both sides, the no-flow switch, the
// packed flag sets) and the highest values met at the inside sections of its bridge openings.
//
//   ib_out       the record
//   ib_out_pack  the record as the results file's internal-boundary record (op_w_ib)
//
// Energies and water surfaces ft, flows cfs; undefined (3.4e38) marks a value not computed.
#pragma once

#include <array>
#include <cstdint>

#include "core/markers.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_output.h"
#include "state/bridge_culvert_weir.h"

namespace wep {

struct ib_out {
    bool is_no_flow = false;       // the openings were not computed
    float q_total = 0.0f;          // flow of the node (cfs)
    float ws_ds = undefined, eg_ds = undefined;  // downstream water surface and energy (ft)
    float ws_us = undefined, eg_us = undefined;  // upstream water surface and energy (ft)
    flag_set f_node;               // the node's flags
    flag_set f_us;                 // flags of the upstream section's computation
    flag_set f_ds;                 // flags of the downstream section's critical-depth computation
    // Highest defined values at the inside sections of the node's bridge openings.
    float ws2_max = -undefined;    // water surface at section 2 (ft)
    int32_t open_ws2 = 0;          // the opening (1-based) where it occurred
    float eg2_max = -undefined;    // energy at section 2 (ft)
    float ws3_max = -undefined, eg3_max = -undefined;  // water surface and energy at section 3 (ft)
};

// The internal-boundary record: value 1 the node's flow, 26-32 the openings' first records
// (base: the current profile's offset), 36-42 their kinds, 47 the number of openings,
// 48-55 the node's flag words (errors, 0, four warning words, two note words).
ib_o_rec ib_out_pack(const ib_out& o, const ib_i& ib, int32_t base);

}  // namespace wep
