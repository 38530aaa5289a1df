// Node, run-control and profile records: module variables, accessors and images.
//
//   ge_node / md_node     node record for the current profile with its flow completed
//   ge_job_c / md_job_c   copies of the run-control record
//   ge_wsprf / md_wsprf   copies of the per-section profile records
//   md_read               the geometry reader with the totals record
//   elmn_sav              lowest-point record of a working cross section
//   encode_/decode_       byte images (little-endian, logical true = all bits set)
#include "state/node.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/binary_stream.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/xs_elev_summary.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_data {
// Indexed from 1. Besides being read, the elements are updated by ge_node, which stores the
// completed q and q_prof back into them.
Array1<::wep::node> node_a;
::wep::job_c job_c_sav;
Array1<::wep::wsprof> wsprof;
Array1<::wep::wsprof> wsprof_ice;
}  // namespace mod_data

// ---------------------------------------------------------------- images

void encode_node(uint8_t* p, const node& r) {
    // The order of this list is the file layout: entry k goes to byte 4k, so ns (k = 10) lands at
    // byte 40. decode_node holds the same list as pointers, and both must change together or
    // fields swap silently.
    const int32_t ints[12] = {r.node_type, r.type_pt, r.nxs,  r.w04,       r.ib_pt, r.reach_pt,
                              r.op_pos,    r.op_pos_prev, r.sp_pt, r.node_flag, r.ns,    r.mann_cal_pt};
    for (int k = 0; k < 12; ++k) encode_i4(p + 4 * k, ints[k]);
    encode_r4(p + 48, r.q);
    encode_r4(p + 52, r.len_lob);
    encode_r4(p + 56, r.len_ch);
    encode_r4(p + 60, r.len_rob);
    encode_r4(p + 64, r.q_prof);
    encode_i4(p + 68, r.w18);
    // A double takes two words, so rs fills bytes 72-79 and rs_2 bytes 80-87, and the next integer
    // starts at 88. Byte offset is 4 * (word number - 1) with the word numbers of the struct.
    encode_r8(p + 72, r.rs);
    encode_r8(p + 80, r.rs_2);
    encode_i4(p + 88, r.w23);
    encode_l4(p + 92, r.is_sp_end);
    encode_l4(p + 96, r.is_pump_end);
    encode_l4(p + 100, r.is_lw_end);
    encode_l4(p + 104, r.is_mann_cal);
    encode_i4(p + 108, r.w28);
    encode_i4(p + 112, r.w29);
    encode_i4(p + 116, r.w30);
    // The four texts have fixed widths of 16, 16, 8 and 16 bytes. The last one ends at byte 176,
    // which is node_bytes, so the caller's buffer needs at least that much room.
    encode_text(p + 120, r.river_name, 16);
    encode_text(p + 136, r.reach_name, 16);
    encode_text(p + 152, r.rs_text, 8);
    encode_text(p + 160, r.node_name, 16);
}

// Reads each field from the offset at which encode_node puts it. The bytes at p must cover the
// full 176.
node decode_node(const uint8_t* p) {
    node r;
    int32_t* ints[12] = {&r.node_type, &r.type_pt,     &r.nxs,   &r.w04,       &r.ib_pt, &r.reach_pt,
                         &r.op_pos,    &r.op_pos_prev, &r.sp_pt, &r.node_flag, &r.ns,    &r.mann_cal_pt};
    for (int k = 0; k < 12; ++k) *ints[k] = decode_i4(p + 4 * k);
    r.q = decode_r4(p + 48);
    r.len_lob = decode_r4(p + 52);
    r.len_ch = decode_r4(p + 56);
    r.len_rob = decode_r4(p + 60);
    r.q_prof = decode_r4(p + 64);
    r.w18 = decode_i4(p + 68);
    r.rs = decode_r8(p + 72);
    r.rs_2 = decode_r8(p + 80);
    r.w23 = decode_i4(p + 88);
    r.is_sp_end = decode_l4(p + 92);
    r.is_pump_end = decode_l4(p + 96);
    r.is_lw_end = decode_l4(p + 100);
    r.is_mann_cal = decode_l4(p + 104);
    r.w28 = decode_i4(p + 108);
    r.w29 = decode_i4(p + 112);
    r.w30 = decode_i4(p + 116);
    r.river_name = decode_text(p + 120, 16);
    r.reach_name = decode_text(p + 136, 16);
    r.rs_text = decode_text(p + 152, 8);
    r.node_name = decode_text(p + 160, 16);
    return r;
}

// Word k of job_c (1..78); words 79-81 hold plan_short.
template <class F>
static void job_c_words(job_c& r, F&& f) {
    // The single table of the record's layout, shared by encode_job_c and decode_job_c so that the
    // two cannot drift apart. For each word, f gets its number and three pointers, of which
    // exactly one is set: integer, real or logical. The pointer that is set tells the callback how
    // to convert the word.
    int32_t* ints1[41] = {&r.log_level,    &r.log_level_2,  &r.log_level_in, &r.unit_log,     &r.unit_out,
                          &r.w06,          &r.unit_geo,     &r.unit_un,      &r.w09,          &r.w10,
                          &r.w11,          &r.num_reach,    &r.num_prof,     &r.num_junction, &r.num_coef,
                          &r.num_node,     &r.num_xs,       &r.num_xs_pier,  &r.num_ib,       &r.num_br,
                          &r.num_l_weir,   &r.num_i_weir,   &r.num_store,    &r.w24,          &r.num_mann_tab_flow_geo,
                          &r.num_mann_tab_flow_plan, &r.num_mann_tab_seasonal_geo, &r.num_mann_tab_seasonal_plan,
                          &r.w29,          &r.num_rule_set, &r.num_mann_cal, &r.op_head_len,  &r.op_rec_len,
                          &r.w34,          &r.num_levee_breach, &r.first_xs_node, &r.npr,     &r.year,
                          &r.month,        &r.day,          &r.num_q2d};
    for (int k = 0; k < 41; ++k) f(k + 1, ints1[k], nullptr, nullptr);
    f(42, nullptr, &r.hour_start, nullptr);
    f(43, nullptr, nullptr, &r.is_htab);
    f(44, nullptr, nullptr, &r.is_subcritical);
    f(45, nullptr, nullptr, &r.is_mixflow);
    f(46, &r.w46, nullptr, nullptr);
    f(47, &r.w47, nullptr, nullptr);
    bool* logs[29] = {&r.is_mann_tab_flow_geo, &r.is_mann_tab_flow_plan, &r.is_mann_tab_seasonal_geo,
                      &r.is_mann_tab_seasonal_plan, &r.is_encr, &r.is_steady, &r.is_hdf_steady, &r.is_preprocessor,
                      &r.is_unsteady, &r.is_not_unsteady_sed, &r.is_unsteady_sed, &r.is_icond, &r.is_sed,
                      &r.is_sed_transport, &r.is_quasi_steady_sed, &r.is_q2d, &r.is_s2d, &r.w65, &r.is_lw,
                      &r.is_iw, &r.is_pump, &r.is_conn, &r.w70, &r.is_split_opt, &r.w72, &r.w73,
                      &r.is_post_processor, &r.is_split_opt_done, &r.w76};
    // Entry k is word 48 + k, so the 29 logicals cover words 48 to 76. Inserting one in the middle
    // would shift the later ones and change the meaning of existing images.
    for (int k = 0; k < 29; ++k) f(48 + k, nullptr, nullptr, logs[k]);
    f(77, &r.w77, nullptr, nullptr);
    f(78, nullptr, nullptr, &r.w78);
}

void encode_job_c(uint8_t* p, const job_c& r) {
    // The word walker takes a non-const record because decoding writes through its pointers. The
    // callback here just reads through them, so r is not changed.
    job_c& m = const_cast<job_c&>(r);
    job_c_words(m, [&](int k, int32_t* iv, float* rv, bool* lv) {
        // Word numbers start at 1, hence the k - 1: word 42, hour_start, goes to byte 164.
        uint8_t* q = p + 4 * (k - 1);
        if (iv) encode_i4(q, *iv);
        else if (rv) encode_r4(q, *rv);
        else encode_l4(q, *lv);
    });
    // The 78 words before it take 312 bytes. With 12 bytes of text the image ends at 324, which is
    // job_c_bytes.
    encode_text(p + 78 * 4, r.plan_short, 12);
}

// The four pointers at the end of job_c are not in the image, so a decoded record has them as
// nullptr. A caller that needs those links must set them again.
job_c decode_job_c(const uint8_t* p) {
    job_c r;
    job_c_words(r, [&](int k, int32_t* iv, float* rv, bool* lv) {
        const uint8_t* q = p + 4 * (k - 1);
        if (iv) *iv = decode_i4(q);
        else if (rv) *rv = decode_r4(q);
        else *lv = decode_l4(q);
    });
    r.plan_short = decode_text(p + 78 * 4, 12);
    return r;
}

void encode_wsprof(uint8_t* p, const wsprof& r) {
    encode_r4(p + 0, r.wsel_sub);
    encode_r4(p + 4, r.sf_sub);
    encode_l4(p + 8, r.is_crit_sub);
    encode_r4(p + 12, r.wsel_sup);
    encode_r4(p + 16, r.sf_sup);
    encode_l4(p + 20, r.is_crit_sup);
    // Three blocks of four reals follow one another from bytes 24, 40 and 56, which are words
    // 7-10, 11-14 and 15-18.
    for (int k = 0; k < 4; ++k) encode_r4(p + 24 + 4 * k, r.ice_area[k]);
    for (int k = 0; k < 4; ++k) encode_r4(p + 40 + 4 * k, r.ice_thick[k]);
    for (int k = 0; k < 4; ++k) encode_r4(p + 56 + 4 * k, r.ice_n[k]);
    encode_r4(p + 72, r.ice_dws);
    encode_r4(p + 76, r.ice_dthick);
    // Words 21 to 26 in order. decode_wsprof lists the same six fields as pointers, and the two
    // lists must stay in step.
    const bool l21[6] = {r.is_ice_res, r.is_ice_max_reps, r.is_ice_unsettled,
                         r.is_ice_vel_limit, r.is_ice_min_thick, r.is_ice_trials};
    for (int k = 0; k < 6; ++k) encode_l4(p + 80 + 4 * k, l21[k]);
    encode_r4(p + 104, r.wsel);
    encode_r4(p + 108, r.egl);
    encode_r4(p + 112, r.wsel_prof1);
    encode_r4(p + 116, r.egl_prof1);
    encode_i4(p + 120, r.npr_last);
    encode_l4(p + 124, r.is_sup_control);
    encode_l4(p + 128, r.is_sup_found);
    encode_l4(p + 132, r.is_sub_result);
    encode_l4(p + 136, r.is_internal);
}

wsprof decode_wsprof(const uint8_t* p) {
    wsprof r;
    r.wsel_sub = decode_r4(p + 0);
    r.sf_sub = decode_r4(p + 4);
    r.is_crit_sub = decode_l4(p + 8);
    r.wsel_sup = decode_r4(p + 12);
    r.sf_sup = decode_r4(p + 16);
    r.is_crit_sup = decode_l4(p + 20);
    for (int k = 0; k < 4; ++k) r.ice_area[k] = decode_r4(p + 24 + 4 * k);
    for (int k = 0; k < 4; ++k) r.ice_thick[k] = decode_r4(p + 40 + 4 * k);
    for (int k = 0; k < 4; ++k) r.ice_n[k] = decode_r4(p + 56 + 4 * k);
    r.ice_dws = decode_r4(p + 72);
    r.ice_dthick = decode_r4(p + 76);
    bool* l21[6] = {&r.is_ice_res, &r.is_ice_max_reps, &r.is_ice_unsettled,
                    &r.is_ice_vel_limit, &r.is_ice_min_thick, &r.is_ice_trials};
    for (int k = 0; k < 6; ++k) *l21[k] = decode_l4(p + 80 + 4 * k);
    r.wsel = decode_r4(p + 104);
    r.egl = decode_r4(p + 108);
    r.wsel_prof1 = decode_r4(p + 112);
    r.egl_prof1 = decode_r4(p + 116);
    r.npr_last = decode_i4(p + 120);
    r.is_sup_control = decode_l4(p + 124);
    r.is_sup_found = decode_l4(p + 128);
    r.is_sub_result = decode_l4(p + 132);
    r.is_internal = decode_l4(p + 136);
    return r;
}

// Built from its bits, so the value is exact and does not depend on how a decimal constant is
// rounded. It is a finite number, so it compares as larger than any ordinary water level without
// being an infinity or a NaN.
float wsprof_init_value() { return std::bit_cast<float>(uint32_t{0x7F7FFFFDu}); }

// Sets part of the record. sf_sup, ice_area, ice_n, egl, the two prof1 values and npr_last keep
// what they held, so calling this on a used element does not clear them.
void wsprof_init(wsprof& w) {
    const float big = wsprof_init_value();
    w.wsel_sub = big;
    w.sf_sub = big;
    w.wsel_sup = big;
    w.is_crit_sub = false;
    w.is_crit_sup = false;
    for (float& t : w.ice_thick) t = undefined;
    w.ice_dws = undefined;
    w.ice_dthick = undefined;
    w.wsel = undefined;
    w.is_ice_res = w.is_ice_max_reps = w.is_ice_unsettled = false;
    w.is_ice_vel_limit = w.is_ice_min_thick = w.is_ice_trials = false;
    w.is_sup_control = w.is_sup_found = w.is_sub_result = w.is_internal = false;
}

// ---------------------------------------------------------------- accessors

namespace {
// One hint serves every profile, although their tables can differ in length. That is why ge_node
// clamps it to 1..num_q both before and after the search.
int ge_node_pos_hint = 1;  // the last search position of ge_node
WEP_KEEP_INITIAL(ge_node_pos_hint);
}  // namespace

void ge_node(const size_rec& /*sz*/, int32_t i, const job_c& jc, Array1<node>& node_a, int32_t num_q,
             const float* q_col, const int32_t* q_node_col, node& nd) {
    // The last search position; only a hint, the result does not depend on it.
    auto& pos_hint = ge_node_pos_hint;

    // The whole record is copied first, so whatever the steps below do not touch comes from the
    // node table.
    nd = node_a(i);
    // The first flag is the module variable of mod_sed, not the field of the same name in job_c.
    // When flow is skipped, nd keeps the q and q_prof already stored in node_a, and nothing is
    // written back. The lengths are still handled below.
    const bool skip_flow = mod_sed::is_unsteady_sed && !jc.is_icond;
    if (!skip_flow) {
        const bool flow_solve = mod_v_q::is_flow_solve;
        if (flow_solve) {
            // Here q_prof is left as copied from the node table, while q waits for the split-flow
            // value assigned below.
            nd.q = undefined;
        } else {
            // The 1-based table entry that applies to node i, with 0 for none. It stays 0 when the
            // profile has no flow entries.
            int n = 0;
            if (num_q >= 1) {
                bool on_point = false;
                int pos = std::clamp(pos_hint, 1, num_q);
                findct_i(q_node_col, num_q, i, pos, on_point);
                pos_hint = std::clamp(pos, 1, num_q);
                // A flow holds from its own location until the next one listed. With locations 1,
                // 10 and 20 and i = 12, a search ending at pos 3 without a match gives n = 2, the
                // flow given at node 10. A node before the first location gets n = 0 and so an
                // undefined flow.
                n = on_point ? pos : pos - 1;
            }
            if (n >= 1) {
                nd.q = q_col[n - 1];
                nd.q_prof = nd.q;
            } else {
                nd.q = undefined;
                nd.q_prof = undefined;
            }
        }
        // The flow the split-flow computation assigned to the node, once its arrays are sized.
        if ((flow_solve || jc.is_split_opt) && i >= 1 && i <= static_cast<int32_t>(mod_v_q::q_nsec_a.size()))
            nd.q = mod_v_q::q_nsec_a(i);
        if (!jc.is_post_processor && !mod_data::is_q1d) {
            // The floor is a thousandth of the given flow, at most 0.1. A q_prof of 50 gives 0.05,
            // while 5000 would give 5 and is cut to 0.1. A zero or negative q is raised to this
            // floor as well; q_prof itself is not changed.
            const float qmin = std::min(0.001f * std::fabs(nd.q_prof), 0.1f);
            nd.q = std::max(nd.q, qmin);
        }
        // Code that reads node_a directly then sees the completed flows. The lengths borrowed
        // below are not stored, so the table keeps each node's own lengths and a later call does
        // not borrow an already borrowed value.
        node_a(i).q_prof = nd.q_prof;
        node_a(i).q = nd.q;
    }
    // Supercritical computations take the lengths of the node above.
    if (!jc.is_subcritical && nd.node_type <= node_kind::culvert && i >= 2) {
        // Looks back over at most three nodes for the nearest one that is not a lateral structure.
        // For i = 10 with a lateral structure at 9, the lengths come from node 8. If all the nodes
        // looked at are lateral structures, the node keeps its own lengths.
        for (int32_t k = i - 1; k >= std::max(1, i - 3); --k) {
            const node& up = node_a(k);
            if (up.node_type != node_kind::lateral_structure) {
                nd.len_lob = up.len_lob;
                nd.len_ch = up.len_ch;
                nd.len_rob = up.len_rob;
                break;
            }
        }
    }
}

void md_node(int32_t i, node& nd) {
    using namespace mod_data;
    // The profile comes from the module variable npr, not from the npr word of the saved
    // run-control record.
    const int32_t p = npr;
    // More flow-change locations than the table holds would read past the profile's column.
    // The table's rows, not the declared count: interior flow series add locations to it.
    const long rows = q_node_a.allocated() ? q_node_a.extent(1) : 0;
    // This test stands before the column pointers are taken, because ge_node gets bare pointers
    // and cannot check the length itself. An unallocated table counts as 0 rows, so any positive
    // count is reported.
    if (q_num_a(p) > rows)
        mod_writ::error_stop({"The flow data of a profile exceed the room allocated for them.",
                              "Profile " + std::to_string(p) + " has " + std::to_string(q_num_a(p)) +
                                  " flow-change locations; the limit is " + std::to_string(rows) + "."});
    // The branches in ge_node follow the saved run-control record, so md_job_c must have been
    // called since the flags last changed.
    ge_node(size, i, job_c_sav, node_a, q_num_a(p), q_a.column(p), q_node_a.column(p), nd);
}

// Not a pure read: through md_node it also updates q and q_prof in the node table. The result can
// be the undefined value when no flow entry applies to the node.
float md_node_flow(int32_t i) {
    if (i < 1 || i > mod_data::node_a.ubound()) return 0.0f;
    node nd;
    md_node(i, nd);
    return nd.q;
}

// Copies the link pointers too, which the byte image leaves out. Both records then point to the
// same objects.
void ge_job_c(const job_c& from, job_c& to) { to = from; }

// A snapshot: later changes to jc do not reach md_node or md_wsprf until this is called again.
void md_job_c(const job_c& jc) { ge_job_c(jc, mod_data::job_c_sav); }

// Both arrays need at least num_xs elements. Elements of the target beyond that keep their values,
// and a count of 0 copies nothing.
void ge_wsprf(const job_c& jc, const Array1<wsprof>& from, Array1<wsprof>& to) {
    for (int32_t k = 1; k <= jc.num_xs; ++k) to(k) = from(k);
}

void md_wsprf(const Array1<wsprof>& profile_records) {
    // The number of sections comes from the saved run-control record, so md_job_c has to run
    // first.
    ge_wsprf(mod_data::job_c_sav, profile_records, mod_data::wsprof_ice);
}

void md_read(job_c& jc, Array1<reach>& reaches, Array1<junction>& junctions, geometry_reader reader) {
    // With a null reader nothing is read and the arguments stay as they were, without any message.
    if (reader) reader(jc, reaches, junctions, mod_data::total);
}

namespace {

// The whole-section summary of a plain section (one station-elevation set; no ice, levee,
// ineffective area, encroachment stations, clip-out or pilot channel) is a function of its
// ground points and bank stations alone. It is kept per section with them and taken again
// while they are bit for bit the same: a record is built from the same ground at every step
// of a run.
// The positions of the record that the summary of a section with one set writes; the
// others keep what the record held.
constexpr int elmin_written[] = {1, 4, 5, 6, 9, 10, 13, 16, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// Taken from the list, so the value array and both copy loops follow when a position is added.
// Position 12 is not listed because elmn_sav sets it itself.
constexpr int elmin_num_written = static_cast<int>(std::size(elmin_written));
// The key holds 3 + 2n floats. For two points that is seven: count, left and right bank, two
// stations, two elevations. A new entry has an empty key, which can never match since a match
// needs at least three.
struct elmin_kept {
    std::vector<float> key;                     // point count (bits), bank stations, stations, elevations
    std::array<float, elmin_num_written> value;  // the summary computed from them, at elmin_written
};
// Indexed directly by cross-section number. Slot 0 stays unused because elmn_sav bypasses the
// store for numbers below 1.
std::unique_ptr<std::vector<elmin_kept>> elmin_kept_a = std::make_unique<std::vector<elmin_kept>>();
constexpr int32_t elmin_points_kept_max = 128;  // the most ground points of a section kept

// These tests rule out whatever else could change the summary, since the key does not record it.
// If se_elmin comes to depend on another property of the section, that property must be tested
// here or added to the key, or an outdated summary would be returned.
bool is_plain_for_elmin(const xs_i& xs) {
    return xs.num_se <= 1 && !xs.ice.is_ice && !xs.levee.is_l && !xs.levee.is_r && !xs.ineff.is_on &&
           !xs.encrbl.is_sta && !xs.clip.is_on && !xs.clip_b.is_on && !xs.pilot.is_pilot;
}

bool is_same_ground(const std::vector<float>& key, const xs_i& xs) {
    const std::size_t n = static_cast<std::size_t>(xs.se.num);
    // The size is compared first, so the memory comparisons below cannot run past the key. The
    // count is compared as an integer because it is stored as raw bits in a float. Comparing bits
    // also means that 0.0 and -0.0 count as different ground, which just costs a new computation.
    // With no points, the n == 0 test avoids indexing past a three-element key.
    return key.size() == 3 + 2 * n && std::bit_cast<int32_t>(key[0]) == xs.se.num &&
           std::memcmp(&key[1], &xs.chst_l, sizeof(float)) == 0 && std::memcmp(&key[2], &xs.chst_r, sizeof(float)) == 0 &&
           (n == 0 || (std::memcmp(&key[3], xs.se.sta.data(), n * sizeof(float)) == 0 &&
                       std::memcmp(&key[3 + n], xs.se.el.data(), n * sizeof(float)) == 0));
}

}  // namespace

void elmn_sav(xs_i& xs) {
    const int32_t n = xs.se.num;
    // Sections that fail any of these tests are computed afresh on each call and leave the store
    // untouched. The n < 0 test also protects the later conversion of n to an unsigned size.
    if (!is_plain_for_elmin(xs) || n < 0 || n > elmin_points_kept_max || xs.nxs < 1) {
        se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
    } else {
        std::vector<elmin_kept>& all = *elmin_kept_a;
        // Section 5 needs at least 6 slots. The reference e is taken after this step because
        // growing the vector can move its elements.
        if (all.size() <= static_cast<std::size_t>(xs.nxs)) all.resize(static_cast<std::size_t>(xs.nxs) + 1);
        elmin_kept& e = all[static_cast<std::size_t>(xs.nxs)];
        if (is_same_ground(e.key, xs)) {
            // Just the listed positions are overwritten, so the record ends up as it would after a
            // new computation, with the other positions unchanged.
            for (int i = 0; i < elmin_num_written; ++i) xs.elmin.w(elmin_written[i]) = e.value[i];
        } else {
            se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
            const std::size_t m = static_cast<std::size_t>(n);
            // The key is replaced after se_elmin has returned, and the values are stored below in
            // the same pass, so key and values describe the same ground.
            e.key.resize(3 + 2 * m);
            e.key[0] = std::bit_cast<float>(n);
            e.key[1] = xs.chst_l;
            e.key[2] = xs.chst_r;
            if (m > 0) {
                std::memcpy(&e.key[3], xs.se.sta.data(), m * sizeof(float));
                std::memcpy(&e.key[3 + m], xs.se.el.data(), m * sizeof(float));
            }
            for (int i = 0; i < elmin_num_written; ++i) e.value[i] = xs.elmin.w(elmin_written[i]);
        }
    }
    // Runs on all paths, after position 13 has been computed or restored, so 12 and 13 agree
    // whichever way the summary was obtained.
    xs.elmin.w(12) = xs.elmin.w(13);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_data::job_c_sav, mod_data::wsprof_ice, mod_data::node_a,
                 mod_data::wsprof, elmin_kept_a);
}  // namespace wep
