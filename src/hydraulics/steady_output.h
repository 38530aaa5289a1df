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
//   value_rec, mod_op   the structure result records by value number, and the records
//                  of the node being written
//   op_br1 ... op_sto1  copies into mod_op; op_call forwards a node write;
//   op_stand       steady output of one section of a structure node
//   op_br, op_clv, op_wi, op_wl, op_ib_out, op_pump, op_sto  copy then forward
//   pump_output, st_otput   steady output of a pump station and of a storage area
//   s_stop         stops the run on a missing coefficient or an inconsistent method
//                  choice (codes 3-8), with the separator and texts in the trace
//   steady_trace   a line of the trace unit when the run's trace level exceeds a threshold
//                  (unit 6, the run's trace unit without a log file, is standard output:
//                  each line one record through the host's output sink; any other unit
//                  only while it holds an open file)
//
// The write itself (derived values and records) lives in the output layer: its writers
// and the read-backs of stored values come as a steady_writers record with the run-control
// record (job_c::writers), which the run fills with the results file's own
// (steady_results_writers) and which every routine of a node write already takes. A
// run-control record without one writes nothing and reads back nothing stored.
// Module data: steady_output_hooks::layout (header length H and profile length R),
// set by the results file's header write.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "hydraulics/steady_records.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/op_records.h"
#include "state/pump_storage.h"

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

using clv_start_rec = value_rec<66>;    // barrel start: 1 flow per barrel, 3-13 group values,
                                        // 16-31 depths along the barrel, 66 stored values present

// mod_op, the records of the node being written, and the record types: state/op_records.h.

// Copies into mod_op (the weir output's first 17 values go with bridges, culverts and
// inline structures).
void op_br1(const br_o_rec& br, const weir_o_rec& weir);
void op_clv1(const cuv_o_rec& cuv, const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir);
void op_ib1(const ib_o_rec& ib);
void op_pump1(const pump_o& p);
void op_wi1(const i_weir_o_rec& iw, const weir_o_rec& weir);
void op_wl1(const l_weir_o_rec& lw);
// Deep copy of the storage-area record: arrays of the same size are reused, others replaced.
void op_sto1(const store& st);

// Forwards the control records of a structure, storage-area or pump node to the write
// (steady_writers::md_op_r_node).
void op_call(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, flag_set& flags);
// Pump station and storage area: copy, then op_call.
void op_pump(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const pump_o& p,
             flag_set& flags);
void op_sto(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const store& st,
            flag_set& flags);
// Per-kind output of the steady profile: copy, then op_call with the record header and
// switches the caller set.
void op_br(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const br_o_rec& br,
           const weir_o_rec& weir, flag_set& flags);
void op_clv(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const cuv_o_rec& cuv,
            const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir, flag_set& flags);
void op_wi(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const i_weir_o_rec& iw,
           const weir_o_rec& weir, flag_set& flags);
void op_wl(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const l_weir_o_rec& lw,
           flag_set& flags);
void op_ib_out(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd,
               const ib_o_rec& ib, flag_set& flags);
// Steady output of one section of a structure node: the section's input, result, step
// result, critical-depth result, water-surface triple and energy-break record go to the
// write (steady_writers::md_op_r) under the record header and switches the caller set
// (op.n_obj: the section's number). The flags the write adds come back in flags.
void op_stand(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const xs_i& xs,
              const xs_o& o, const ss_o& so, const crit_o& co, const wse& w, const egbreak& eb, flag_set& flags);
// Record header of node nd in the current profile: irec_xs and irec_rch from the node's
// record offsets.
void op_records_of(const job_c& jc, const node& nd, op_hdr& op);
// The control records of one node write: reset, with the record header of node nd in the
// current profile.
struct op_node_write {
    op_hdr op;
    op_ctl c;
    op_kind k;
};
op_node_write op_node_start(const job_c& jc, const node& nd);
// Steady output of a pump station (flags packed into its output) and of a storage area.
void pump_output(const job_c& jc, const node& nd, pump_o& p, const flag_set& flags);
void st_otput(const job_c& jc, const node& nd, const store& st, flag_set& flags);

// Steady output of the cross-section node held in s (its water surface, flows and step
// results computed).
void output(op_hdr& op, const job_c& jc, step_recs& s);
// The same with a fresh record header.
void output(const job_c& jc, step_recs& s);

namespace steady_output_hooks {
struct layout_t {
    int32_t header = 0;        // H: records before the block of profile 1
    int32_t per_profile = 0;   // R: records per profile
    int32_t profile_base(int32_t profile) const { return (profile - 1) * per_profile + header; }
};
extern layout_t layout;
}  // namespace steady_output_hooks

// The steady results file's writers and read-backs that a node write reaches. Each member
// defaults to what a run without the file gets: nothing written, nothing stored.
struct steady_writers {
    // One node write: derived values, then the records.
    std::function<void(op_hdr&, const op_kind&, const op_ctl&, const job_c&, step_recs&)> md_op_r =
        [](op_hdr&, const op_kind&, const op_ctl&, const job_c&, step_recs&) {};
    // One write of a structure, storage-area or pump node from the records of mod_op.
    std::function<void(op_hdr&, const op_kind&, const op_ctl&, const job_c&, const node&, flag_set&)> md_op_r_node =
        [](op_hdr&, const op_kind&, const op_ctl&, const job_c&, const node&, flag_set&) {};
    // Writes the current profile to the HDF5 result file after the profile loop.
    std::function<void(const job_c&)> hdf_profile_output = [](const job_c&) {};
    // Cumulative volumes and travel times of the current profile, once after its passes.
    std::function<void(const job_c&)> volumes = [](const job_c&) {};
    // Values stored earlier in the current profile's block of node nd (without the file:
    // undefined values):
    //   o_encr(jc, nd, left, right)  the stored encroachment stations of a cross section
    //   o_ice(jc, nd, slope)         the stored friction slope of a cross section
    //   o_split_xs(jc, nd, n)        adds warning n to the node's stored header
    std::function<void(const job_c&, const node&, float&, float&)> o_encr = [](const job_c&, const node&, float& l,
                                                                              float& r) { l = r = undefined; };
    std::function<void(const job_c&, const node&, float&)> o_ice = [](const job_c&, const node&, float& s) {
        s = undefined;
    };
    std::function<void(const job_c&, const node&, int)> o_split_xs = [](const job_c&, const node&, int) {};
    //   o_cuv(jc, op_pos, cuv, weir, flags)   a culvert crossing's stored results
    //   o_clv(jc, op_pos, barrel, out, group, flags)   its first group's stored results
    //                                (without the file the records stay as they are)
    std::function<void(const job_c&, int32_t, cuv_o_rec&, weir_o_rec&, flag_set&)> o_cuv =
        [](const job_c&, int32_t, cuv_o_rec&, weir_o_rec&, flag_set&) {};
    std::function<void(const job_c&, int32_t, const clvrt_i&, clv_start_rec&, clvrt_o_rec&, flag_set&)> o_clv =
        [](const job_c&, int32_t, const clvrt_i&, clv_start_rec&, clvrt_o_rec&, flag_set&) {};
};

// The writers that go with run-control record jc (the defaults when it carries none).
const steady_writers& steady_writers_of(const job_c& jc);

[[noreturn]] void s_stop(const job_c& jc, int code);
void steady_trace(const job_c& jc, int threshold, std::string_view line);

}  // namespace wep
