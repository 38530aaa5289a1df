// Steady output of a node: the hand-off of a computed node to the steady results file,
// and the stop on a missing coefficient.
//
//   op_hdr, op_ctl, op_kind    control records of one results-file write: record header
//                  (object, block record numbers, switches), the sixteen record switches,
//                  the eight kind switches
//   u_op, u_op_c, u_op_ib      their resets
//   output         steady output of one cross-section node: sets the control records
//                  from the run's regime and the node's record offsets and writes the
//                  node (and its flow-distribution records when the section asks for them)
//   s_stop         stops the run on a missing coefficient or an inconsistent method
//                  choice (codes 3-8), with the separator and texts in the trace
//   steady_trace   a line of the trace unit when the run's trace level exceeds a threshold
//
// The write itself (derived values and records) lives in the output layer and is
// reached through steady_output_hooks::md_op_r, set at start-up
// (steady_results_install_hooks); its default writes nothing.
// Module data: steady_output_hooks::layout (header length H and profile length R),
// set by the results file's header write.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "hydraulics/steady_records.h"
#include "state/node.h"

namespace wep {

struct op_hdr {
    int32_t n_obj = 0;         // cross-section, structure, storage-area or pump number of the node
    int32_t irec_xs = 0;       // block record 0 of the node in the current profile
    int32_t irec_rch = 0;      // block record 0 of the node before it
    int32_t n_rec_total = 0;   // records of the file (header write)
    bool is_head = false;      // write the file header
    bool is_get_prev = false;  // read the previous node's values back first
    bool w7 = false;           // not used by the writer
    bool is_no_prev = false;   // leave the previous node's block alone
    bool w9 = false;           // not used by the writer
    bool is_rewrite = false;   // second write of a node already written in this profile
    bool w11 = false, w12 = false;  // not used by the writer
    bool is_no_hdf = false;    // do not pack this node for the HDF5 results
};

struct op_ctl {
    bool is_len_here = false;    // the reach lengths of block record 1 are this node's own
    bool is_len = false;         // reach lengths are available from the step record
    bool is_len_keep = false;    // the stored lengths of block record 1 stay
    bool is_len_only = false;    // only the lengths are rewritten
    bool is_partial = false;     // the write ends after block record 7
    bool is_sub = false;         // subcritical pass
    bool is_sup = false;         // supercritical pass
    bool is_top_width = false;   // top widths into block record 6
    bool is_sup_only = false;    // supercritical pass of a run that is not mixed-regime
    bool is_no_result = false;   // the node has no solution
    bool is_culvert = false;     // the node is written as a culvert
    bool is_ws_own = false;      // the comparison water surface is the section's own
    bool is_head_only = false;   // only the node header record
    bool is_q_distr = false;     // the flow-distribution records
    bool is_no_chan_warn = false;// no undefined-channel-flow warning
    bool is_no_calc = false;     // no comparison values
};

struct op_kind {
    bool is_clv = false, is_br = false, is_wi = false, is_wl = false;
    bool w5 = false;             // set by no output routine
    bool is_ib = false, is_sto = false, is_pump = false;
    bool any() const { return is_clv || is_br || is_wi || is_wl || w5 || is_ib || is_sto || is_pump; }
};

void u_op(op_hdr& o);
void u_op_c(op_ctl& c);
void u_op_ib(op_kind& k);

// Steady output of the cross-section node held in s (its water surface, flows and step
// results computed).
void output(op_hdr& op, const job_c& jc, step_recs& s);
// The same with a fresh record header.
void output(const job_c& jc, step_recs& s);

namespace steady_output_hooks {
struct layout_t {
    int32_t header = 0;        // H: records before the block of profile 1
    int32_t per_profile = 0;   // R: records per profile
};
extern layout_t layout;
// One node write: derived values, then the records (default: nothing).
extern std::function<void(op_hdr&, const op_kind&, const op_ctl&, const job_c&, step_recs&)> md_op_r;
// Cumulative volumes and travel times of the current profile, once after its passes
// (default: nothing).
extern std::function<void(const job_c&)> volumes;
// Values stored earlier in the current profile's block of node nd (defaults: nothing
// stored, undefined values):
//   o_encr(jc, nd, left, right)  the stored encroachment stations of a cross section
//   o_ice(jc, nd, slope)         the stored friction slope of a cross section
//   o_split_xs(jc, nd, n)        adds warning n to the node's stored header
extern std::function<void(const job_c&, const node&, float&, float&)> o_encr;
extern std::function<void(const job_c&, const node&, float&)> o_ice;
extern std::function<void(const job_c&, const node&, int)> o_split_xs;
}  // namespace steady_output_hooks

[[noreturn]] void s_stop(const job_c& jc, int code);
void steady_trace(const job_c& jc, int threshold, std::string_view line);

}  // namespace wep
