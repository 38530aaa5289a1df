// The working records of the steady profile: the section records and results that the
// profile's routines reuse from one call to the next, held in one record that the profile
// driver takes from the profile's module state (mod_steady::work) and passes down by
// reference, so that none of them lives at file scope beside the routines. A routine takes
// the record when it or a routine it calls uses a part of it. (The model state, the profile's
// per-reach and per-junction records in mod_steady and the records set up once for the whole
// run are not here.)
//
//   s, known, calc, net   the traversal of the network (steady_profile.cpp): the section
//                         records of the reach walk, the properties of its known and its computed
//                         section, the traversal state of a profile (set afresh by each traversal)
//   reset_xs, reset_o     the critical-depth reset at the start of each profile (steady_profile.cpp)
//   reach_crit            critical depth in the reach walk (steady_reach.cpp)
//   mix_crit              critical depth at the next possible supercritical start (steady_mixed.cpp)
//   junction_crit         critical depth in the standard step across a junction (steady_junction.cpp)
//   split_step            the section records of the split-flow optimisation and of the
//                         connection pass (steady_split.cpp)
//   mom_sec, mom_ground, mom_crit_ws, mom_first_guess, mom_crit
//                         junctions by momentum (steady_momentum.cpp): the records of the main
//                         section (0) and the branches (1..5), the properties from the ground set
//                         of a section with a lid, the critical depth of a trial section, the
//                         standard step of the first guess, the critical depth of the computed
//                         section
//   store_found           the found switches of the storage areas whose start water surface comes
//                         from their connections (steady_profile.cpp; sized at first use, kept
//                         from one profile to the next)
//   progress              the progress line of the reach walk in the run's initial backwater
//                         (steady_reach.cpp; bckwtr_reset_progress starts it again)
//   dry_xs                the section record of a dry node in the initial conditions (steady_icond.cpp)
//   area_xs, area_o       the section record and properties of the channel-area default
//                         (steady_calls.cpp)
//
// The records are kept as the calls leave them, also from one computation of the profiles to
// the next: the reach walk of a profile starts from the section records the last one left
// (the initial conditions of a quasi-steady run depend on it). A run starts from a fresh record
// (the state reset gives one). Large: it lives on the heap.
#pragma once

#include <array>

#include "core/array.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_records.h"
#include "state/xs_record.h"
#include "steady/profile_records.h"

namespace wep {

// Progress of the reach walk in the run's initial backwater (the host's progress line).
struct walk_progress {
    bool first = true;          // no reach walked yet: the progress label is still to send
    float blue_bar = 0.0f;      // fraction of the progress bar reached
    float blue_bar_org = 0.0f;  // fraction at the start of the backwater
    float blue_range = 0.0f;    // fraction the backwater covers
};

struct steady_work {
    step_recs s;                        // section records of the reach walk
    hyd_pr known, calc;                 // properties of the known and of the computed section
    net_rec net;                        // traversal state of a profile
    xs_i reset_xs;                      // section record of the critical-depth reset
    xs_o reset_o;                       // its properties
    xs_o reach_crit;                    // critical depth in the reach walk
    xs_o mix_crit;                      // critical depth at the next supercritical start
    xs_o junction_crit;                 // critical depth across a junction
    step_recs split_step;               // section records of the split flows and connections
    std::array<step_recs, 6> mom_sec;   // momentum junction: main section (0), branches (1..5)
    xs_o mom_ground;                    // properties from the ground set of a section with a lid
    xs_o mom_crit_ws;                   // critical depth of a trial section
    step_recs mom_first_guess;          // standard step of the first guess
    xs_o mom_crit;                      // critical depth of the computed section
    Array1<bool> store_found;           // (1..storage areas) start water surface found from the connections
    walk_progress progress;             // progress line of the reach walk
    xs_i dry_xs;                        // section record of a dry node (initial conditions)
    xs_i area_xs;                       // section record of the channel-area default
    xs_o area_o;                        // its properties
};

namespace mod_steady {
// The profile's working records (made at the first use).
steady_work& work();
}  // namespace mod_steady

}  // namespace wep
