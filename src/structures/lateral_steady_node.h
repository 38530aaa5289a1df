// The lateral structures of the plan in the steady profile: each structure's stationing and
// working records (set up from its record the first time a profile needs it), the start of
// every profile, the lateral pass of every trial and the flows the structures take out of and
// give to the reaches in the flow distribution.
//
//   lw_steady_profile_start  start values of every structure for a new profile
//   lw_q_t                   the lateral pass of a trial: every structure evaluated once with the
//                            trial's water surfaces (a simple connection alone; otherwise its
//                            outlet rating curve; then, unless the curve stands alone, weir,
//                            gates at the profile's openings, the pipe of a piping breach,
//                            culverts with their flap gates and, in the unsteady initial
//                            conditions, the flow series' value at the start);
//                            mod_lw::is_lw_finished and the result
//                            true when each agreed with the flow the trial assumed (warning 99
//                            of its node on the last trial otherwise)
//   connect_lateral_record_start  installs the start of a structure's computation state
//                            (lw_beg_record) as the hook of the structure records
//                            (structure_hooks::lw_beg), which lie below this layer
//   nvq_lateral              the structures' flows at node j of a reach whose flow is distributed
//                            (adj: flow entering + or leaving - per node)
//
// A structure's set-up takes the bed slopes of its headwater sections (lateral-weir coefficient)
// from its unsteady working records (mod_lw_un::rec_a), where the job start left them.
// Sides read from the profile: a river side's sections give their water surface and energy of
// the current profile (mod_data::wsprof by cross-section number), a storage area its water
// surface; a 2D side keeps the cell water surfaces its working record holds. A structure whose
// headwater is a river takes its outflow from the reach flows by the outflow trials.
// Module data: mod_lw_steady::state_a (one entry per lateral structure); reads
// mod_data::l_weir_i_a, node_a, reach, store_a, wsprof, weir_i_a, npr, mod_split::iter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "state/node.h"
#include "structures/lateral_gates.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_records.h"
#include "structures/lateral_weir.h"

namespace wep {

struct lw_setup_in;
struct lw_setup_out;

struct lw_steady_struct {
    lw_steady_struct();
    ~lw_steady_struct();
    bool is_ok = false;       // set up without error
    std::unique_ptr<lw_setup_in> in;   // the set-up as read and as done
    std::unique_ptr<lw_setup_out> so;
    std::vector<int32_t> hw_node, tw_node;  // nodes of the headwater and tailwater sections
    lw_layout l;
    lw_calc c;
    lw_out o;
    std::vector<lw_line> crest;
    weir_i weir{};
    lw_components comp;       // culverts, outlet rating curve, time-series outlet
    std::vector<lw_gate_group> gates;  // gate groups at their stations along the stationing
    clip clips{};             // the gate openings cut out of the crest, sorted
    // The profile's breach: its opening cut into the working crest (the crest lines then the
    // cut crest's; the set-up's crest comes back for a profile without an open breach), and
    // the stretch where the cut crest lies below the structure's own.
    bool is_crest_cut = false;
    bool is_brch_span = false;
    float brch_sta1 = 0.0f, brch_sta2 = 0.0f;
};

namespace mod_lw_steady {
extern std::vector<std::unique_ptr<lw_steady_struct>> state_a;  // lateral structure k: entry k - 1
}

// Structure k (1-based), set up on first use; null when the plan has no such structure.
lw_steady_struct* lw_steady_struct_of(int32_t k);
// Structure k when it has been set up; null otherwise.
lw_steady_struct* lw_steady_struct_if_set(int32_t k);

void lw_steady_profile_start(const job_c& jc);
bool lw_q_t(job_c& jc, bool is_final);
void nvq_lateral(job_c& jc, int32_t j, Array1<float>& adj);

// Installs lw_beg_record as structure_hooks::lw_beg.
void connect_lateral_record_start();

}  // namespace wep
