// The structure-node dispatcher of the steady profile and the computation of a node with
// one bridge or culvert opening.
//
//   intbound  a structure node met by the reach walk or the storage-connection pass: steady
//             runs compute culvert crossings, bridges and multiple-opening nodes (bridges,
//             culvert openings and conveyance openings side by side) here; inline structures
//             in a reach and between storage areas go to inline_steady_node.h in every run;
//             an unsteady run's starting profile takes these crossings to their families of
//             rating curves (structure_node_unsteady_start.h); a crossing without a family
//             leaves the known section as it is
//   i_open    one opening: set-up from the node's sections, the crossing's answer, the known
//             value of the node, the computed section past the structure and the node
//             index moved onto it
//   load_bridge_records   a bridge of a node: its record, its deck weir, its two internal
//             sections without piers and with them
//
// Reads the node's records (node_a, ib_i_a, the sections before and after it and its two
// internal sections, culvert groups), mod_data::wsprof (written for the computed section; in
// the supercritical pass of a mixed profile read for the section after the node, whose held
// water surface gives the node's known downstream values).
// Culvert crossings are computed by culvert_node (structure_node_culvert.h), bridges by
// bridge_opening (the bridge computations of bridge_entry.h).
// Trace (the run's trace unit), each line after a blank line: "    <start MULTIPLE OPENING
// routines>" above level 1 and "        **** I_OPEN ****          INTERNAL OPENING" above
// level 2 for every node; while a node of several openings is computed the level is one
// lower when the run damps nested traces (and each of its openings one or two lower again);
// at the end, above level 0 as lowered, "For MULTIPLE OPENING " + six blanks + the node's
// station (A8) + " the  EG  is " + its upstream energy (F10.2) for a node of several
// openings, and " For cross section " + the station of the node before (A8) + " the WSEL and
// EG is " + section 1's water surface and energy (F10.2 each); "        **** EXIT I_OPEN
// ****" above level 2. A conveyance opening: "    <start CONVEYANCE SECTION routines>" above
// level 1, its I_STDSTP line above level 2, " final upstream WSEL and EG for conveyance
// section is " + water surface F9.2 + three blanks + energy F9.2 above level 0, its exit
// line above level 2. A conveyance opening without flow in a trial writes its start lines and
// its exit line, no step and no result line, and its four flag sets hold the no-flow note
// alone; a dry bridge opening is set up by the bridge with its skip switch on, a dry culvert
// opening by the culvert computation with its skip switches on and no flow (the end values
// of a crossing without flow); a dry opening's energy is undefined. An opening marked
// flowing with no flow to pass (at most 0.01 cfs) is computed as a dry one. Before a node
// with openings is computed, the mixed-flow records of the sections numbered between its
// sections 1 and 4 (its internal sections) are marked not computed for the pass: the water
// surface that pass writes (subcritical and profile's; supercritical in the supercritical
// pass of a mixed profile) is undefined until the node's computation writes it.
// Energies and water surfaces ft, flows cfs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "hydraulics/steady_records.h"
#include "state/bridge_culvert_weir.h"
#include "structures/structure_node_records.h"

namespace wep {

void intbound(int32_t& ns, int32_t step, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);

// ns: in, the structure node; out, the node of the computed section. known: in, the known
// section's block; out, the computed section's block, also in calc. flags: the flag set of
// the computed section.
void i_open(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags);

// A node of several openings (subcritical): the split of the flow at one upstream energy,
// each opening computed on its share of sections 1 and 4 between the stagnation points, then
// section 1 at that energy; supercritical: critical depth in section 4. A culvert barrel
// outside its neighbours' limits stops the run.
// Returns the node's computation record (the split and the openings' energies).
ib_c i_open_multiple(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags);

// Bridge key of node ns: br and weir (the deck weir when key.nweir is set), the internal
// sections at the upstream and downstream face (index 0, 1) as openings without piers and,
// in sec, with the bridge's pier sets (copies of the openings without piers).
void load_bridge_records(int32_t ns, const ib_br& key, br_i& br, weir_i& weir, std::array<std::unique_ptr<xs_i>, 2>& sec,
                         std::array<std::unique_ptr<xs_i>, 2>& open);

}  // namespace wep
