// Places and values of a bridge node's records in the steady results file:
//
//   b_out_sin_pos   record and neighbour record of section i of a node with one opening, and
//                   its flow-distribution record
//   b_out_mul_pos   the same for a bridge opening of a node with several openings, from the
//                   opening's position P
//   b_out_sin_order the sections a node with one opening writes, in order
//   b_op_prs_split  flows and velocities of the subsections of a face section in pressure
//                   flow with flow over the road: opening flow plus the weir flow over each
//                   subsection
//   b_weir_split    the road weir's flow over each subsection (the left overbank, channel and
//                   right overbank parts of its output)
//   b_op_prs        a face section's properties in pressure flow with flow over the road:
//                   subsection flows and velocities of opening plus road weir; the values
//                   the conveyances give (conveyances, alpha, beta, both Froude numbers, the
//                   step's friction slope) undefined
//   b_op            sections 2 and 3 for flow over the road: the road sections at the final
//                   energies with the weir flow (b_op_weir), and the split of the flow between
//                   road and opening by conveyance where the water stands above the road
//                   (b_op_ss_over_road); left in the sections' results for the caller
//   b_s_op_c        the records of the contracted-opening method's approach sections, their
//                   encroachments placed again for the water surface written
//   b_out_pack      the bridge record (op_br) from the bridge's output
//   b_output        a bridge's records of one profile: the bridge record, then the section
//                   records of a node with one opening (b_sin_op) or of one bridge opening of a
//                   node with several (b_mul_op)
//
// Layout (record numbers before the profile offset; a section record takes 12 records, a
// flow-distribution record of a bridge section 21). One opening, bridge node at N: bridge
// record N, section 2 at N + 4, section 3 at N + 16, their flow distributions at N + 28 and
// N + 49; sections 1 and 4 at the first record of their own nodes, flow distribution 12
// records later. Several openings, opening at P: bridge record P, sections 1-4 at P + 4, 16,
// 28, 40, flow distributions of sections 2 and 3 at P + 52 and P + 73.
// Units: ft, ft2, cfs, ft/s.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hydraulics/steady_output.h"
#include "state/node.h"
#include "structures/bridge_contracted_method.h"
#include "structures/bridge_records.h"
#include "structures/structure_node_output_records.h"

namespace wep {

struct b_out_pos {
    int32_t rec = 0;     // where the section record goes
    int32_t rec_nb = 0;  // its neighbour record
    int32_t rec_fd = 0;  // where its flow-distribution record goes
};

// nd: the bridge's three nodes (section 1, the bridge, section 4); base: the profile offset.
b_out_pos b_out_sin_pos(int sec, const std::array<node, 3>& nd, int32_t base);
// p: the opening's position (its bridge record); sections 1 and 4 have no flow distribution
// there (rec_fd 0), and no section has a neighbour record (rec_nb 0).
b_out_pos b_out_mul_pos(int sec, int32_t p, int32_t base);

// Sections written by a node with one opening: subcritical from 3 down to 1, supercritical
// from 2 to 4; the known outer section is added when the answer asks for it (subcritical: section 4 first when the final
// method is the contracted opening or the downstream water surface lies below critical;
// supercritical: section 1 first when the upstream water surface lies above critical).
std::vector<int> b_out_sin_order(bool is_sub, int method_f, bool is_ds_below_crit, bool is_us_above_crit);

// Subsection values (left overbank, channel, right overbank) of a face section in pressure
// flow with flow over the road. area: of the whole section; q_open: the opening's flow through
// each subsection; q_weir: the weir flow over each; undefined entries count 0, and a subsection
// with neither keeps undefined flow and velocity. Returns the total velocity q_total / area.
struct b_prs_sub {
    std::array<float, 3> q{};
    std::array<float, 3> v{};
    float v_total = 0.0f;
};
b_prs_sub b_op_prs_split(const std::array<float, 3>& area, const std::array<float, 3>& q_open,
                         const std::array<float, 3>& q_weir, float q_total);

// The bridge record: 401 flow, 402-429 water surface per section and method (section first),
// 430-433 final water surfaces, 434-437 final energies, 438-444 opening flow per method,
// 445-451 upstream energy per method, 486 final method, 781-788 the node's flag words; the
// values the bridge computation keeps nowhere stay undefined.
br_o_rec b_out_pack(const br_o& bo);
// The records of one bridge opening.
struct b_out_recs {
    const br_in* bi = nullptr;
    br_c* bc = nullptr;
    br_o* bo = nullptr;
    std::array<xs_i*, 4> xs{};     // sections 1-4 (2 and 3 the bridge sections)
    std::array<xs_o*, 4> o{};      // their results
    std::array<node, 3> nd{};      // nodes of section 1, the bridge, section 4
    std::array<crit_o, 4>* co = nullptr;  // critical-depth results of the sections
    crit_ctl* cc = nullptr;        // critical-depth control
    Array1<wsprof>* mix = nullptr; // mixed-profile records (by section number)
    weir_flow_o weir{};            // the road weir's last computation
    std::array<xs_i*, 2> road{};   // road sections of the upstream and downstream face (top of
                                   // road as ground); nullptr: no output over the road
    co_run* cr = nullptr;          // the contracted-opening method's records (nullptr: not run)
    // Section numbers of the bridge's inside sections (2 and 3).
    int32_t nxs_in = 0;
};

// op: record header with irec_xs at the bridge record (N or P, profile offset included).
// has_results: the opening was computed. n_open: openings of the node (below 2: a node with
// one opening); open_no: the opening's number in the node (1-based). ibo: the node's output record (read: downstream energy; written: the highest
// values of sections 2 and 3; several openings only). flags: the node's flag set.
void b_output(const job_c& jc, b_out_recs& r, bool has_results, int n_open, int open_no, op_hdr& op, ib_out& ibo,
              flag_set& flags);
void b_sin_op(const job_c& jc, b_out_recs& r, const op_hdr& op_br);
// Weir flow over the left overbank, channel and right overbank: the parts of the road weir's
// output (split by the bank stations of the deck section it was computed on); all three
// undefined without weir flow.
std::array<float, 3> b_weir_split(const b_out_recs& r);
// so: the standard-step block written with the section (its friction slope becomes undefined
// with the conveyances), nullptr: none.
void b_op_prs(b_out_recs& r, int i, xs_o& o, ss_o* so = nullptr);
void b_op(b_out_recs& r);
void b_s_op_c(const job_c& jc, b_out_recs& r);
void b_mul_op(const job_c& jc, b_out_recs& r, bool has_results, int open_no, op_hdr& op, ib_out& ibo);

}  // namespace wep
