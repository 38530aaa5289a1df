// A culvert crossing computed at a structure node of the steady profile.
//
//   culvert_slot   the culvert structure of a culvert node with its road weir (the road weir's
//                  index is held by the culvert structure's record)
//   culvert_node   fills the culvert entry's arguments from the model state (the node's
//                  culvert groups and road weir, the sections on either side, the road section
//                  at the culvert face) and returns the crossing's answer to the dispatcher
//   culvert_node_recs   the working records of one crossing computation, owned by the caller
//                  so that the node's output reads the crossing and group output words where
//                  the computation left them
//
// Crossing values the model records do not hold are set here for a steady profile: no shut
// barrels, no given upstream values, no encroachment stations, no road-weir-only test; the
// split tolerance is three times the structure's energy tolerance and the split trial limit
// the standard step's trial limit.
// Energies and water surfaces ft, flows cfs.
#pragma once

#include <array>
#include <memory>

#include "state/bridge_culvert_weir.h"
#include "structures/crossing_call.h"
#include "structures/culvert_end_values.h"
#include "structures/culvert_entry.h"

namespace wep {

ib_cuv culvert_slot(const ib_i& ib);

// A culvert opening of a node with several openings: its culvert structure with its road
// weir, the stations between which its faces flow (upstream on the upstream internal
// section, downstream on the downstream one), and whether it flows in the current split.
// An opening that does not flow goes to the culvert computation with its skip switches on
// and no flow: only its records and end values are set up (nothing flows through it).
struct culvert_opening {
    ib_cuv key;
    float us_l = -undefined, us_r = undefined;
    float ds_l = -undefined, ds_r = undefined;
    bool is_flowing = true;
};

// Working records of one crossing computation (large records; allocate on the heap).
struct culvert_node_recs {
    cuv_i ci;
    cuv_c x;
    c_out_words out;   // crossing, group and road-weir output words of the last computation
    std::array<clvrt_i, 10> gi{};
    std::array<clvrt_c, 10> gc{};
    std::array<clvrt_o, 10> go{};
    std::unique_ptr<xs_o> o_ds = std::make_unique<xs_o>();
    std::unique_ptr<xs_o> o_ds_saved = std::make_unique<xs_o>();
    crit_o co_2;
    weir_i w;
    weir_c wc;
    weir_flow_o wo;
    wsprof mix;
};

// in_us / in_ds: the node's upstream and downstream internal sections as read (the upstream
// one is the road section at the culvert face); o_ds: section 4 at the known water surface.
// Subcritical: the upstream energy, with the opening's lowest flowing elevation as the road
// threshold of the water-surface search. Supercritical: the water surface of section 4.
// w: the records the computation works in (its output words stay there for the node's output).
// op: the opening of a node with several openings (nullptr: the node's single crossing).
crossing_answer culvert_node(const crossing_call& call, xs_i& in_us, xs_i& in_ds, const xs_o& o_ds,
                             culvert_node_recs& w, const culvert_opening* op = nullptr);

}  // namespace wep
