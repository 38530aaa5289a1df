// The steady results file: a direct-access file of 64-byte records (unit 8) that holds
// every node of every steady profile, block by block, with the values derived from the
// node's hydraulic results.
//
//   srf_layout        header length H and profile length R of the file
//   misc_o            the 94 derived values of a node (numbered from 1)
//   u_misc_o          reset of misc_o (control records: hydraulics/steady_output.h)
//   xs_o_value(o, k)  value k of a section result in the file's numbering
//   op_head           prefill, run record, title, node index and profile names
//   op_head_of_run    the same sized for the run's model
//   op_real           derived values of one node, then op_write (entry of a node write)
//   op_pack, op_calc, op_get_p        the derivation steps
//   op_write          the node's records: cross sections, and the dispatch to the kinds'
//                     writers op_w_br, op_w_clv, op_w_wi, op_w_wl, op_w_ib, op_w_sto,
//                     op_w_pump and the flow-distribution records
//   op_real_node      the write of a structure, storage-area or pump node (mod_op records)
//   op_w_vol          cumulative volumes, surface areas, channel length, travel times and
//                     channel slope of one profile (op_w_v_b: first node of a reach)
//   o_encr, o_ice, o_split_xs   values read back within a profile (stored encroachment
//                     stations, friction slope; a warning added to a stored header)
//   o_cuv, o_clv      a culvert crossing's and its first group's stored results
//   op_w_vol_of_run   the pass for the run's current profile (after the profile's passes)
//   srf_read, srf_write   one record of the file as 16 four-byte words
//   steady_results_writers()   the writers and read-backs above as the record that the
//                     run hands down with its run-control record (job_c::writers)
//
// From op_head on the file holds its records in memory (units: hold_records); they reach
// the file when the held pages are full, at the end of the profiles, on flush and close.
// Module data: the comparison scratch (previous/current conveyance, water surface and
// energy) and misc_o persist between node writes for the whole run.
// Units: lengths ft, areas ft2, flows cfs; volumes and surface areas are divided by
// 43560 (acre-ft, acres); travel times h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/binary_stream.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"

namespace wep {

inline constexpr int srf_unit = 8;      // unit of the steady results file
inline constexpr int srf_words = 16;    // four-byte words per record
inline constexpr std::size_t srf_held_pages = 256;  // pages of 64 records held in memory (1 MiB)
using srf_rec = std::array<uint8_t, 64>;

// H (records before the block of profile 1) and R (records per profile); the header
// write keeps them in steady_output_hooks::layout.
using srf_layout = steady_output_hooks::layout_t;
// H and R from the node table and the profile count (R: offset of the last node plus the
// records that node reserves: 12 or 33 for a cross section, 11 for a storage area, two
// plus one per group for a pump station, 12 for other kinds).
srf_layout srf_layout_of(const job_c& jc);

struct misc_o {
    std::array<float, 95> v{};   // values 1..94 (index 0 unused); 85-92 are in fw, 93-94 are 0/1
    std::array<int32_t, 8> fw{}; // values 85-92, the flag words E1 E2 W1 W2 W3 W4 N1 N2
    float& operator()(int k) { return v[static_cast<std::size_t>(k)]; }
    float operator()(int k) const { return v[static_cast<std::size_t>(k)]; }
};

void u_misc_o(misc_o& m);

// Value k of a section result in the numbering of the results file (1-36 the property
// block, 37-40 total areas, 41-44 top widths, 45-48 top widths with ineffective parts,
// 49-52 composite n, 57-60 ice areas, 61 left water edge, 66 the section's water surface,
// 71-74 lowest elevations with 74 the channel's); values without a field are 3.4e38.
float xs_o_value(const xs_o& o, int k);

void op_head(const job_c& jc, const srf_layout& lay, int32_t n_rec_total);
// op_head for the run's model (unit 8 open): sizes from the node table, all profiles;
// H and R are kept in the run-control record.
void op_head_of_run(job_c& jc);
void op_real(const job_c& jc, op_hdr& op, const op_kind& kind, const op_ctl& c, step_recs& r);
void op_write(const job_c& jc, const op_hdr& op, const op_kind& kind, const op_ctl& c, const step_recs& r,
              const misc_o& m);

// The write of a structure, storage-area or pump node from the records of mod_op.
void op_real_node(const job_c& jc, op_hdr& op, const op_kind& kind, const op_ctl& c, const node& nd, flag_set& flags);

// Node blocks of the other node kinds, from block record 0 at irec (profile: the current
// profile number).
void op_w_br(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const br_o_rec& br,
             const weir_o_rec& weir);
void op_w_clv(int32_t profile, const op_ctl& c, int32_t irec, const node& nd, const misc_o& m, const cuv_o_rec& cuv,
              const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir);
void op_w_wi(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const weir_o_rec& weir, i_weir_o_rec& iw);
void op_w_wl(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const l_weir_o_rec& lw);
void op_w_ib(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const ib_o_rec& ib);
void op_w_sto(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const store& st);
void op_w_pump(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const pump_o& p);

// Comparison scratch and misc_o of the run (tests).
misc_o& srf_misc();
void srf_reset_scratch();

// Record I/O on unit 8 as sixteen words.
srf_rec srf_read(int32_t rec);
void srf_write(int32_t rec, const srf_rec& r);
inline float srf_r4(const srf_rec& r, int field) { return decode_r4(r.data() + 4 * (field - 1)); }
inline int32_t srf_i4(const srf_rec& r, int field) { return decode_i4(r.data() + 4 * (field - 1)); }
inline void srf_set_r4(srf_rec& r, int field, float v) { encode_r4(r.data() + 4 * (field - 1), v); }
inline void srf_set_i4(srf_rec& r, int field, int32_t v) { encode_i4(r.data() + 4 * (field - 1), v); }

// Volume pass of one profile: the steady network's reach and junction lists.
struct srf_vol_reach {
    int32_t node_us = 0;          // upstream node (node numbers decrease downstream)
    int32_t node_ds = 0;          // downstream node
    bool is_us_boundary = false;  // upstream end is an external boundary or a storage area
    int32_t junction = 0;         // otherwise the junction at the upstream end
    int32_t pos = 0;              // and the reach's position in it
};
struct srf_vol_junction {
    int32_t n = 0;                      // joining reaches
    std::array<int32_t, 6> end_node{};  // (1..n) end node of each joining reach
    std::array<float, 6> len{};         // (1..n) crossing length of each branch (ft)
};
// Per cross section of the profile: ice switch and ice areas T, L, M, R.
struct srf_vol_ice {
    bool is_ice = false;
    std::array<float, 4> area{};
    float porosity = 0.0f;
};
void op_w_vol(const job_c& jc, const srf_layout& lay, int32_t profile, const Array1<srf_vol_reach>& reaches,
              const Array1<srf_vol_junction>& junctions, const Array1<srf_vol_ice>& ice);

// Values read back within the current profile (block of node nd, profile jc.npr).
void o_encr(const job_c& jc, const node& nd, float& left, float& right);
void o_ice(const job_c& jc, const node& nd, float& slope);
void o_split_xs(const job_c& jc, const node& nd, int n);
// A culvert crossing's results stored earlier in the current profile (op_pos: the
// crossing's record offset): the crossing record, its weir record and its flags.
void o_cuv(const job_c& jc, int32_t op_pos, cuv_o_rec& cuv, weir_o_rec& weir, flag_set& flags);
// The first culvert group's stored results, the barrel-start values derived from them
// (depths along the barrel of barrel input `barrel`) and the group's flags.
void o_clv(const job_c& jc, int32_t op_pos, const clvrt_i& barrel, clv_start_rec& out, clvrt_o_rec& group,
           flag_set& flags);

// op_w_vol for the current profile of the run from the model's reach table.
void op_w_vol_of_run(const job_c& jc);

// The node writes, read-backs, volume pass and end-of-profiles output of this file, for
// the run-control record of a run that writes it (each write only while unit 8 is open).
const steady_writers& steady_results_writers();

}  // namespace wep
