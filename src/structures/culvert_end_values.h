// End values of a culvert group: water surfaces, energies, velocities, areas and losses at
// the barrel ends, and the water surfaces and energies at the 16 stations with the water
// volume of one barrel.
//
//   c_end_hp    end values of one group from its computation record
//   c_put_ws    station water surfaces and energies; returns the volume of one barrel
//   c_end, c_end_reverse  the crossing's output words and their reversal
//   put_slot    flow and water surface of a storage-area connection slot (also used by the
//               inline structures between storage areas)
//
// Energies and elevations ft, flows cfs, volumes ft3.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

void c_end_hp(const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o);
// limit: upper limit of the energy inside the inlet, applied when is_limit.
float c_put_ws(const clvrt_i& g, const clvrt_c& c, clvrt_o& o, float limit, bool is_limit);

}  // namespace wep

#include "hydraulics/steady_output.h"
#include "structures/culvert_road_weir.h"
#include "structures/culvert_split.h"

namespace wep {

// The crossing's output words (cuv_o) and the groups' (clvrt_o), as the steady results
// file carries them.
struct c_out_words {
    cuv_o_rec cuv;
    std::array<clvrt_o_rec, 10> clvrt;
    weir_o_rec weir;
};

// End of a culvert computation: fills the output words from the computation records (the
// road weir's from its last evaluation, wo),
// packs the flags, hands the flow of a storage-area connection to its two storage areas,
// and mirrors a reversed crossing back (c_end_reverse) with the group inputs restored from
// their entry copies. el_weir_max: highest point of the road crest (ft). In the
// supercritical pass of a mixed profile a jet that leaves the barrel is checked against
// the section below through gr.ds->mixed_check (crossing note 28 when the jet's answer
// controls there, else the write-downstream switch; warning 76 with several groups with
// results, 77 with the road weir alone).
void c_end(const cuv_i& ci, cuv_c& x, c_groups& gr, const std::array<clvrt_i, 10>& entry, const weir_flow_o& wo,
           float el_weir_max, c_out_words& out, c_flag& flags);
// Reversal of the output words: flows and velocities negative, the two ends exchanged,
// the station arrays reversed.
void c_end_reverse(c_out_words& out, int n_groups);

// Flow q and water surface ws of connection slot `slot` of storage area n_sa (the hand-off of
// a structure between two storage areas; nothing when the area or the slot does not exist).
void put_slot(int32_t n_sa, int32_t slot, float q, float ws);

}  // namespace wep
