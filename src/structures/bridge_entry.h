// Steady water surface through a single-opening bridge for one flow: set-up, the method
// driver and the exit values. The pilot channels of sections 1-3 and of the openings, put in
// use by the set-up of a subcritical profile, are out of use again on return. The internal-boundary code of the steady profile calls it for
// each bridge opening of a structure node and profile.
//
//   bridge(q, jc, nodes, bi, bc, bo, sections, openings, roads, results, weir, wc, weir_o,
//          ci, co, known, mix, ws_out, eg_out, node_flags, cor)
//     q          flow (cfs)
//     nodes      node of section 1, of the bridge (sections 2 and 3), of section 4; their
//                reach lengths are set to the bridge lengths and their flows restored
//     bi         bridge input (br_in_from plus the structure set-up's values)
//     bc         computation record: cleared by the caller, which fills step_in, nsec,
//                is_skip, is_flag90 and the previous-split flows
//     bo         output record
//     sections   sections 1-4 (2 and 3 with deck and piers)
//     openings   sections 2 and 3 without piers
//     roads      the three road sections (high chord as ground); the second belongs to the
//                upstream face, the third to the downstream face; nullptr entries skip the
//                perched-road check of that face
//     results    results of sections 1-4 and a work record
//     weir, wc, weir_o   the deck's road weir, its computation record (tailwater energy and
//                water surface: the known downstream values on return) and its last
//                computation
//     ci, co     critical-depth control and the four sections' critical depths
//     known      properties of the known section (section 4 subcritical, 1 supercritical)
//     mix        mixed-profile records (found through bc.nsec)
//     ws_out, eg_out   subcritical: water surface and energy of section 1; supercritical:
//                of section 4; not written for a bridge skipped or with negative flow
//     node_flags the node's flags (cleared at set-up, then the bridge's flags)
//     cor        the contracted-opening method's records (exit section and its water surface,
//                approach records); nullptr: the method is not computed and a bridge asking
//                for it gets the answer of its other methods
#pragma once

#include <array>

#include "structures/bridge_records.h"

namespace wep {

struct co_run;  // records of the contracted-opening method

void bridge(float& q, job_c& jc, std::array<node, 3>& nodes, br_in& bi, br_c& bc, br_o& bo,
            const std::array<xs_i*, 4>& sections, const std::array<xs_i*, 2>& openings,
            const std::array<xs_i*, 3>& roads, const std::array<xs_o*, 5>& results, const weir_i& weir,
            weir_c& wc, weir_flow_o& weir_o, crit_ctl& ci, std::array<crit_o, 4>& co,
            const hyd_pr& known, Array1<wsprof>& mix, float& ws_out, float& eg_out, flag_set& node_flags,
            co_run* cor = nullptr);

}  // namespace wep
