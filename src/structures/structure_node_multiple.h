// Multiple openings of a structure node: the split of the node's flow among its openings
// at which all openings have one upstream energy.
//
//   i_mult         the whole search: starting trials, passes of the depth iteration and
//                  the table iteration, stagnation checks, best-split fallback
//   i_m_recompute  sets the flows to a given split and recomputes every opening
//   i_st_chk       stagnation check: clears done when moving the stagnation points to the
//                  best split changes an opening's conveyance by more than 10 %
//   first_split_share  flow share of the bridges and conveyance openings in the first guess
//
// The hydraulics of the openings (placing the stagnation points and computing each
// opening's energy, the first guess from barrel estimates and flow areas, the conveyance of
// an opening's share of a section) come through node_openings, so that the search itself
// is independent of the section records. Reads and writes the node's ib_c; the warning
// of a search without convergence goes to the node's flag set (warning 53).
//
// Trace (jc's trace unit and level). From level 3: a blank line and "**** I_MULT ****"
// (indented 8) with "SOLVE THE MULTIPLE OPENING FOR COMMON EG" 12 columns after it, at the
// end "**** EXIT I_MULT ****"; the same for each iteration ("**** I_M_DPTH ****" with
// "ITERATE MULTIPLE OPENING ON BASIS OF DEPTH", "**** I_M_RTCV ****" with "ITERATE
// MULTIPLE OPENING USING RATING CURVE"). Per trial (the depth iteration after each new
// split and once after its loop, with the flows and assumed energy at the trial's start;
// the table iteration after each trial, with the count after it, and the assumed energy
// 3.4e38 for a fall-back to the best split): from level 3 a blank line and "MULTIPLE
// OPENING ITERATION # " + count I3 + " ON DEPTH" / " USING RATING CURVE" (indented 4);
// from level 2 a blank line, the heading (indented 6) and the count I3 with assumed,
// weighted, mean, highest and lowest energy and their spread (F10.2); from level 3 a blank
// line, "Q & EG EACH OPENING " (indented 2) and per opening its flow F9.1, energy F9.2 and
// two blanks, five a line; a blank line and the upstream, then the downstream stagnation
// stations (F9.2 and three blanks, ten a line) under their headings (indented 5).
// i_st_chk from level 3: per share whose conveyance moved, a blank line, the heading
// "I   K_A_NEW(I,s)   K_A_OLD(I,s)" (indented 6; s 1 upstream, 2 downstream) and the
// opening number I8 with the new and old conveyance F12.0.
// Energies ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"
#include "state/node.h"
#include "structures/structure_node_records.h"

namespace wep {

// Upstream and downstream conveyance of one opening's share (cfs).
struct share_conveyance {
    float k_us = 0.0f;
    float k_ds = 0.0f;
};

class node_openings {
public:
    virtual ~node_openings() = default;
    // Places the stagnation points for the current flows (unless frozen) and computes the
    // energy of every opening (undefined for a dry one).
    virtual void energies(ib_c& c, int n_flow) = 0;
    // First guess of the split at trial energy e: sets flows and flowing switches and the
    // assumed energy; returns the number of openings taking part.
    virtual int first_split(ib_c& c, float q_total, float e) = 0;
    // Every opening computed once with its current flow (flowing switches cleared).
    virtual void each_once(ib_c& c) = 0;
    // Conveyance of opening k's share of the upstream section at energy e and of its
    // downstream block.
    virtual share_conveyance conveyance(ib_c& c, int k, float e) = 0;
    // Section 1 back to its whole width.
    virtual void whole_upstream_section() = 0;
};

struct mult_result {
    float eg = 0.0f;        // upstream energy of the node (ft)
    bool is_conv = false;   // the openings' energies agree within the tolerance
    int n_trial = 0;        // trials made
};

mult_result i_mult(const job_c& jc, ib_c& c, node_openings& ops, flag_set& flags);

// Returns the number of flowing openings.
int i_m_recompute(ib_c& c, node_openings& ops, const eq_values& best_q, const eq_values& best_eg);

// e: upstream energy of the node's last trial.
void i_st_chk(const job_c& jc, ib_c& c, node_openings& ops, float e, const eq_values& best_q, const eq_values& best_eg,
              bool& done);

// Share of the total flow qt for the bridges and conveyance openings of a first guess:
// q_clv the culverts' estimated flow, a_bk and a_clv the flow areas of bridges plus
// conveyance openings and of the culverts, nb, nk, nc the bridges, conveyance openings and
// culvert groups taking part. 0 without bridges and conveyance openings or with a_bk = 0.
float first_split_share(float qt, float q_clv, float a_bk, float a_clv, int nb, int nk, int nc);

}  // namespace wep
