// Steady results-file records of a structure node with openings, once the node is computed
// for a profile.
//
//   i_output_bridge    a node with one bridge: the bridge's records (b_output)
//   i_output_culvert   a node with one culvert crossing: the crossing's record and its
//                      bounding sections (c_output), the cross section before it
//                      (subcritical pass), and the cross section after it when the crossing
//                      asks for it (its supercritical answer controls, or nothing flows)
//   i_output_culvert_upstream   the cross section before a culvert crossing
//   i_output_multiple  a node with several openings: the records of every opening in turn
//                      (conveyance openings by k_output, bridges and culvert openings by the
//                      node's own writer), the node's internal-boundary record,
//                      then the cross section before the structure (or, when the openings were
//                      not computed, the cross section after it at critical depth)
//   k_output           the four section records of one conveyance opening, 12 records apart,
//                      downstream section first
//   k_rd_o             what a conveyance opening's computation leaves for its output
//
// Record numbers: the profile's offset plus the node's or opening's record pointer (ib_i).
// Nothing is written before the results file is laid out (a node computed outside a run's
// steady profile).
// Energies and water surfaces ft, flows cfs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "structures/bridge_output.h"
#include "structures/culvert_end_values.h"
#include "structures/culvert_output.h"
#include "structures/structure_node_output_records.h"
#include "structures/structure_node_records.h"

namespace wep {

// Results of one conveyance opening: its standard steps into sections 1-3 (index 0-2), the
// water surfaces, flags and critical-depth results of sections 1-4 (index 0-3).
struct k_rd_o {
    std::array<ss_o, 3> so{};
    std::array<float, 4> ws{undefined, undefined, undefined, undefined};
    std::array<flag_set, 4> flags{};
    std::array<crit_o, 4> co{};
};

// The sections a conveyance opening is written with: the downstream cross section, and the
// copies of the upstream cross section and of the two internal sections (index 0-2).
struct k_out_sections {
    const xs_i* ds = nullptr;
    std::array<const xs_i*, 3> rd{};
};

// The results file is laid out (its header written): a node computed outside a run's steady
// profile, for instance for a table of crossing values, has nowhere to write.
bool has_results_file();

// n: the opening (0-based in c); is_flow: it carries flow; op.irec_xs: its first record.
void k_output(const job_c& jc, const node& nd, bool is_flow, op_hdr& op, const ib_c& c, int n, const k_rd_o& kr,
              const k_out_sections& sec, flag_set& flag_temp);

void i_output_bridge(const job_c& jc, b_out_recs& r, ib_out& ibo, flag_set& flags);

// The cross section before a culvert crossing in a subcritical pass (n1: its node, o and co its
// result; setting: its optional water-surface setting, 0 none; f_us: the flags of its
// computation). A supercritical pass writes nothing here.
void i_output_culvert_upstream(const job_c& jc, const node& n1, xs_i& xs, const xs_o& o, const crit_o& co,
                               int32_t setting, const flag_set& f_us);

// The records of a node with one culvert crossing.
struct i_out_culvert {
    node nd;                        // the structure node
    node nd_us, nd_ds;              // the cross sections before and after it
    xs_i* xs_us = nullptr;          // section 1
    xs_i* xs_ds = nullptr;          // section 4
    const xs_i* road = nullptr;     // the road section at the upstream face (internal section)
    const xs_i* ds_in = nullptr;    // the internal section at the downstream face
    const xs_o* o_us = nullptr;     // section 1's answer of the profile
    const xs_o* o_ds = nullptr;     // section 4's answer of the profile
    const crit_o* co_us = nullptr;
    const crit_o* co_ds = nullptr;
    crit_ctl* cc = nullptr;         // critical-depth control of the crossing's sections
    c_out_words* out = nullptr;     // the crossing's output words as its computation left them
    int32_t setting = 0;            // optional water-surface setting of section 1 (0: none)
    flag_set f_us;                  // flags of section 1's computation
    flag_set f_ds;                  // flags of section 4's computation
};
void i_output_culvert(const job_c& jc, i_out_culvert& m, flag_set& flags);

// The records of a node with several conveyance openings.
struct i_out_multiple {
    node nd;                        // the structure node
    node nd_us, nd_ds;              // the cross sections before and after it
    const ib_i* ib = nullptr;
    const ib_c* c = nullptr;
    ib_out* o = nullptr;
    const std::array<k_rd_o, 2>* kr = nullptr;  // the conveyance openings' results
    xs_i* xs_us = nullptr;          // section 1
    xs_i* xs_ds = nullptr;          // section 4
    std::array<const xs_i*, 3> rd{};// the opening copies' sources: section 1, internal sections
    xs_o* o_us = nullptr;           // section 1's result (recomputed over the whole width)
    xs_o* o_ds = nullptr;           // section 4's result
    crit_o* co_us = nullptr;
    crit_o* co_ds = nullptr;
    crit_ctl* cc_ds = nullptr;      // section 4's critical-depth control
    int32_t setting = 0;            // optional water-surface setting of section 1 (0: none)
    float len_ch_us = 0.0f;         // channel reach length of section 1 (ft)
    // Writes the records of bridge or culvert opening i (1-based) from its first record in op
    // (empty: those openings are not written).
    std::function<void(int i, op_hdr& op, flag_set& flags)> crossing;
};
void i_output_multiple(const job_c& jc, i_out_multiple& m, flag_set& flags);

// The records of a culvert opening of a node with several openings: the crossing's record
// at op, its two bounding sections (its shares of sections 1 and 4) in its own block after it.
void i_output_culvert_opening(const job_c& jc, const node& nd, bool has_flow, const op_hdr& op, c_out_sections& sec,
                              crit_ctl& cc, c_out_words& out, flag_set& flags);

}  // namespace wep
