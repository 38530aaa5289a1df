// The call and answer of a crossing computation (bridge or culvert) at a structure node.
//
// A crossing computation takes the opening's flow, the run-control record, the structure
// node, the sections on either side and the known block of the opening.
// Energies and water surfaces ft, flows cfs.
#pragma once

#include "hydraulics/steady_records.h"

namespace wep {

struct crossing_call {
    float q = 0.0f;            // flow of the opening (cfs)
    const job_c* jc = nullptr; // run-control record
    const node* nd = nullptr;  // structure node
    step_recs* sec_us = nullptr;  // section 1, upstream of the structure
    step_recs* sec_ds = nullptr;  // section 4, downstream of the structure
    const hyd_pr* known = nullptr;  // known block of the opening
};

struct crossing_answer {
    float eg = 0.0f;          // energy of the computed side (ft)
    float wsel = undefined;   // water surface there (ft; undefined: found from the energy)
    bool is_contracted = false;  // the answer lies at the approach section
    bool is_extra_approach = false;  // ... the farther one of a bridge with guide banks
    hyd_pr approach{};           // the approach section's block (is_contracted)
    // Road threshold of the search for the water surface of the energy (ft; -3.4e38: none):
    // with several water surfaces for the energy the search takes the one above it.
    float ws_floor = -undefined;
};

}  // namespace wep
