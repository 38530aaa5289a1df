// Results in three generations: current, best iteration and previous step.
#include "state/result_generations.h"

namespace wep::mod_qvx_best {

// Record counts as the callers passed them. mod_qvx_alloc sets all but num_gw_qvx, which
// mod_gw_qvx_alloc sets. They are not clamped, unlike the array extents: a count of -1 stays -1
// here while its arrays get extent 0.
int32_t num_ibc_qvx = 0, num_i_weir_qvx = 0, num_l_weir_qvx = 0, num_pump_qvx = 0, num_store_qvx = 0,
        num_ics_qvx = 0, num_gw_qvx = 0;
// The three arrays of a kind are matched by position: copy_generation moves element i to element
// i, so an index must mean the same element in every generation.
Array1<ibc_qvx> ibc_qvx_a, ibc_qvx_best_a, ibc_qvx_prev_a;
Array1<i_weir_qvx> i_weir_qvx_a, i_weir_qvx_best_a, i_weir_qvx_prev_a;
Array1<l_weir_qvx> l_weir_qvx_a, l_weir_qvx_best_a, l_weir_qvx_prev_a;
Array1<pump_qvx> pump_qvx_a, pump_qvx_best_a, pump_qvx_prev_a;
Array1<store_qvx> store_qvx_a, store_qvx_best_a, store_qvx_prev_a;
Array1<xs_qvx> xs_qvx_a, xs_qvx_best_a;
Array1<gw_qvx> gw_qvx_a, gw_qvx_best_a, gw_qvx_prev_a;

}  // namespace wep::mod_qvx_best

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/binary_stream.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "state/image_coding.h"

namespace wep {

namespace {

// One field list serves both directions: with image_enc the record comes in as const and is
// written, with image_dec it is filled. The order of the calls is the byte layout of the image, so
// moving, adding or dropping a field changes the layout for writer and reader alike. The reserved
// fields are passed too, because they hold their place in the image.
template <class IO, class R>
void ibc_fields(IO& io, R& r) {
    io.f(r.stage_hw), io.f(r.stage_tw), io.f(r.flow), io.f(r.dflow_dstage_hw), io.f(r.reserved1);
    io.f(r.node_type), io.f(r.node), io.f(r.struct_index), io.f(r.is_observed), io.f(r.is_extrapolated);
    io.f(r.reserved2);
}

// As in ibc_fields, the call order is the layout. A new member of i_weir_qvx stays out of the
// image until it is listed here, and decoding then leaves it at its initial value.
template <class IO, class R>
void i_weir_fields(IO& io, R& r) {
    io.f(r.gate), io.f(r.culvert), io.f(r.breach_bottom_width), io.f(r.breach_top_elev), io.f(r.breach_bottom_elev);
    io.f(r.breach_side_slope_left), io.f(r.breach_side_slope_right), io.f(r.reserved1), io.f(r.flow_piping);
    io.f(r.flow_breach), io.f(r.breach_velocity), io.f(r.reserved6), io.f(r.wsel_us), io.f(r.wsel_ds);
    io.f(r.breach_flag), io.f(r.flow_total), io.f(r.flow_weir), io.f(r.flow_culvert), io.f(r.flow_rating);
    io.f(r.flow_frc), io.f(r.flow_series), io.f(r.stage_hw), io.f(r.stage_tw), io.f(r.num_gate), io.f(r.num_culvert);
    io.f(r.is_rating), io.f(r.is_frc), io.f(r.is_series), io.f(r.is_breach), io.f(r.reserved7), io.f(r.flow_gate);
    io.f(r.dflow_dstage_hw), io.f(r.dflow_dstage_tw), io.f(r.submergence), io.f(r.gate_submergence);
    io.f(r.gate_open_current), io.f(r.ibc), io.f(r.reserved8);
}

// Pieces of l_weir_qvx as the restart file stores them.
template <class IO, class R>
void l_weir_piece1(IO& io, R& r) {  // words 168-204
    io.f(r.flow_total), io.f(r.flow_hw_us), io.f(r.flow_hw_ds), io.f(r.flow_weir), io.f(r.flow_gate2);
    io.f(r.flow_culvert), io.f(r.flow_rating), io.f(r.flow_series), io.f(r.flow_routing), io.f(r.wsel_hw_first);
    io.f(r.wsel_hw_last), io.f(r.wsel_hw_mean), io.f(r.wsel_tw_first), io.f(r.wsel_tw_last), io.f(r.wsel_tw_mean);
    io.f(r.wsel_hw_ref), io.f(r.wsel_tw_ref), io.f(r.weir_sta_us), io.f(r.weir_sta_ds), io.f(r.weir_top_width);
    io.f(r.weir_depth_max), io.f(r.weir_depth_avg), io.f(r.weir_flow_area), io.f(r.weir_coef);
    io.f(r.weir_submergence), io.f(r.conn2d_flow), io.f(r.conn2d_weir_flow), io.f(r.conn2d_submergence);
    io.f(r.conn2d_coef), io.f(r.conn2d_stab_exp), io.f(r.num_gate), io.f(r.num_culvert), io.f(r.lw_value1);
    io.f(r.lw_value2), io.f(r.is_breach), io.f(r.reserved1), io.f(r.reserved2);
}
// These 17 words lie just before those of l_weir_piece1 (167 is followed by 168), so the piece
// numbers do not follow the word order.
template <class IO, class R>
void l_weir_piece2(IO& io, R& r) {  // words 151-167
    io.f(r.breach_bottom_width), io.f(r.breach_top_elev), io.f(r.breach_bottom_elev), io.f(r.breach_side_slope_left);
    io.f(r.breach_side_slope_right), io.f(r.breach2_bottom_width), io.f(r.breach2_top_elev);
    io.f(r.breach2_bottom_elev), io.f(r.breach2_side_slope_left), io.f(r.breach2_side_slope_right);
    io.f(r.flow_piping), io.f(r.flow_breach), io.f(r.breach_velocity), io.f(r.breach_flow_area), io.f(r.wsel_us);
    io.f(r.wsel_ds), io.f(r.breach_flag);
}
// Seven fields cover 26 words, so they are not all single words; changing the extent of an array
// among them changes the length of this piece.
template <class IO, class R>
void l_weir_piece3(IO& io, R& r) {  // words 205-230
    io.f(r.flow_tw_us), io.f(r.flow_tw_ds), io.f(r.flow_gate), io.f(r.dflow_dstage_hw), io.f(r.dflow_dstage_tw);
    io.f(r.submergence), io.f(r.gate_submergence);
}

template <class IO, class R>
void pump_fields(IO& io, R& r) {
    io.f(r.flow), io.f(r.stage_inlet), io.f(r.stage_outlet), io.f(r.group_flow), io.f(r.num_group);
    io.f(r.group_pumps_on), io.f(r.stage_reference), io.f(r.flow_transition), io.f(r.group_flow_transition);
    io.f(r.pump_flow), io.f(r.pump_flow_transition), io.f(r.pump_on), io.f(r.ibc), io.f(r.reserved);
}

// The padding call below belongs to the shared list, so writer and reader both step over the same
// 4 bytes and time_dz_error_max is found at the same offset in both directions.
template <class IO, class R>
void store_fields(IO& io, R& r) {
    io.f(r.num_slot), io.f(r.slot_flow), io.f(r.stage), io.f(r.flow_net), io.f(r.flow_in), io.f(r.flow_out);
    io.f(r.area), io.f(r.volume), io.f(r.dz_error), io.f(r.dz_error_max);
    io.pad(4);  // alignment of the 8-byte time, part of the image
    io.f(r.time_dz_error_max);
}

}  // namespace

// The encoders and decoders take only a start pointer and no length: the caller must provide room
// for the whole image of the record or piece.
void encode_ibc_qvx(uint8_t* p, const ibc_qvx& r) { image_enc e{p}; ibc_fields(e, r); }
ibc_qvx decode_ibc_qvx(const uint8_t* p) { ibc_qvx r; image_dec d{p}; ibc_fields(d, r); return r; }
void encode_i_weir_qvx(uint8_t* p, const i_weir_qvx& r) { image_enc e{p}; i_weir_fields(e, r); }
i_weir_qvx decode_i_weir_qvx(const uint8_t* p) { i_weir_qvx r; image_dec d{p}; i_weir_fields(d, r); return r; }
void encode_pump_qvx(uint8_t* p, const pump_qvx& r) { image_enc e{p}; pump_fields(e, r); }
pump_qvx decode_pump_qvx(const uint8_t* p) { pump_qvx r; image_dec d{p}; pump_fields(d, r); return r; }
void encode_store_qvx(uint8_t* p, const store_qvx& r) { image_enc e{p}; store_fields(e, r); }
store_qvx decode_store_qvx(const uint8_t* p) { store_qvx r; image_dec d{p}; store_fields(d, r); return r; }
// The side weir record is coded in three separate pieces. Each decoder fills an existing record
// instead of returning a new one, so the pieces can be read one after another into the same r;
// fields outside the piece keep their values.
void encode_l_weir_qvx_piece1(uint8_t* p, const l_weir_qvx& r) { image_enc e{p}; l_weir_piece1(e, r); }
void decode_l_weir_qvx_piece1(const uint8_t* p, l_weir_qvx& r) { image_dec d{p}; l_weir_piece1(d, r); }
void encode_l_weir_qvx_piece2(uint8_t* p, const l_weir_qvx& r) { image_enc e{p}; l_weir_piece2(e, r); }
void decode_l_weir_qvx_piece2(const uint8_t* p, l_weir_qvx& r) { image_dec d{p}; l_weir_piece2(d, r); }
void encode_l_weir_qvx_piece3(uint8_t* p, const l_weir_qvx& r) { image_enc e{p}; l_weir_piece3(e, r); }
void decode_l_weir_qvx_piece3(const uint8_t* p, l_weir_qvx& r) { image_dec d{p}; l_weir_piece3(d, r); }

// The dynamic arrays copy by the deep-copy rule through their own assignment.
void deep_copy(l_weir_qvx& dst, const l_weir_qvx& src) { dst = src; }
void deep_copy(gw_qvx& dst, const gw_qvx& src) { dst = src; }

namespace mod_qvx_best {

// Sizes all generations of the boundary, inline weir, storage, pump and cross section records and
// gives the current ones their starting values. For side weirs it only records the count; their
// arrays are not touched here. Calling it again discards the earlier results.
void mod_qvx_alloc(int ncs, int nibc, int n_i_weir, int n_l_weir, int nsa, int npump) {
    // The current boundary array stands for all five kinds, since they are allocated and released
    // together in this function.
    if (ibc_qvx_a.allocated()) {
        for (auto* a : {&ibc_qvx_a, &ibc_qvx_best_a, &ibc_qvx_prev_a}) a->deallocate();
        for (auto* a : {&i_weir_qvx_a, &i_weir_qvx_best_a, &i_weir_qvx_prev_a}) a->deallocate();
        for (auto* a : {&store_qvx_a, &store_qvx_best_a, &store_qvx_prev_a}) a->deallocate();
        for (auto* a : {&pump_qvx_a, &pump_qvx_best_a, &pump_qvx_prev_a}) a->deallocate();
        for (auto* a : {&xs_qvx_a, &xs_qvx_best_a}) a->deallocate();
    }
    for (auto* a : {&ibc_qvx_a, &ibc_qvx_best_a, &ibc_qvx_prev_a}) a->allocate(std::max(nibc, 0));
    for (auto* a : {&i_weir_qvx_a, &i_weir_qvx_best_a, &i_weir_qvx_prev_a}) a->allocate(std::max(n_i_weir, 0));
    for (auto* a : {&store_qvx_a, &store_qvx_best_a, &store_qvx_prev_a}) a->allocate(std::max(nsa, 0));
    for (auto* a : {&pump_qvx_a, &pump_qvx_best_a, &pump_qvx_prev_a}) a->allocate(std::max(npump, 0));
    for (auto* a : {&xs_qvx_a, &xs_qvx_best_a}) a->allocate(std::max(ncs, 0));
    num_ibc_qvx = nibc;
    num_i_weir_qvx = n_i_weir;
    num_l_weir_qvx = n_l_weir;
    num_store_qvx = nsa;
    num_pump_qvx = npump;
    num_ics_qvx = ncs;
    for (long k = 1; k <= ibc_qvx_a.ubound(); ++k) ibc_qvx_a(k).is_extrapolated = false;
    for (long k = 1; k <= i_weir_qvx_a.ubound(); ++k) i_weir_qvx_a(k).num_gate = 0;
    for (long k = 1; k <= store_qvx_a.ubound(); ++k) {
        store_qvx_a(k).dz_error = 0.0f;
        // The running maxima start at the negative of the huge unset value, below any real error,
        // so that the first real error compares as larger. Zero would hide that no error has been
        // recorded yet.
        store_qvx_a(k).dz_error_max = -undefined;
        store_qvx_a(k).time_dz_error_max = -undefined_d;
    }
    for (long k = 1; k <= xs_qvx_a.ubound(); ++k) {
        xs_qvx_a(k).dz_error = 0.0f;
        xs_qvx_a(k).dz_error_max = -undefined;
        xs_qvx_a(k).time_dz_error_max = -undefined_d;
    }
    // The best generation starts with the same initial values as the current one. The previous
    // generation and the pump records stay as allocated.
    ibc_qvx_best_a = ibc_qvx_a;
    i_weir_qvx_best_a = i_weir_qvx_a;
    store_qvx_best_a = store_qvx_a;
    xs_qvx_best_a = xs_qvx_a;
}

// Sizes the groundwater records separately from mod_qvx_alloc, with per-section arrays in each
// record of all three generations. At least one section is allocated, so num_of_node = 0 still
// gives arrays of length 1.
void mod_gw_qvx_alloc(int num_gw, int num_of_node) {
    num_of_node = std::max(num_of_node, 1);
    num_gw_qvx = num_gw;
    for (auto* a : {&gw_qvx_a, &gw_qvx_best_a, &gw_qvx_prev_a}) {
        if (a->allocated()) a->deallocate();
        a->allocate(std::max(num_gw, 0));
        for (long k = 1; k <= a->ubound(); ++k) {
            (*a)(k).flow_xs_a.allocate(num_of_node);
            (*a)(k).wsel_ground_xs_a.allocate(num_of_node);
            (*a)(k).coef_xs_a.allocate(num_of_node);
        }
    }
}

namespace {
// Whole-generation copy: element by element over the target's extent; an unallocated source
// releases the target. Records with dynamic arrays copy deeply through their assignment.
template <class T>
void copy_generation(const Array1<T>& s, Array1<T>& t) {
    if (!s.allocated()) {
        if (t.allocated()) t.deallocate();
        return;
    }
    // Nothing is allocated here: a target that has not been sized is left alone, so the allocators
    // must run before a copy can have an effect.
    if (!t.allocated()) return;
    // With unequal extents only the common part is copied: 5 source and 3 target records copy 3.
    // Target records beyond the source's extent keep their old content.
    const long n = std::min(t.ubound(), s.ubound());
    if constexpr (std::is_trivially_copyable_v<T>) {
        // Plain records (the per-section generation among them, copied several times a step): one block copy.
        if (n >= 1) std::copy_n(&s(1), n, &t(1));
    } else {
        // Types that own dynamic arrays are not trivially copyable and so take this branch; a
        // block copy would duplicate their internal pointers instead of the data.
        for (long i = 1; i <= n; ++i) t(i) = s(i);
    }
}

// Copies one generation of every kind over another. Generations are numbered 0 current, 1 best, 2
// previous.
void copy_all(int from, int to) {
    // The lambda must return a reference, since the chosen array is also the copy's target. Any
    // number other than 0 or 1 selects the previous generation.
    auto pick = [](auto& cur, auto& best, auto& prev, int which) -> decltype(cur)& {
        return which == 0 ? cur : (which == 1 ? best : prev);
    };
    copy_generation(pick(ibc_qvx_a, ibc_qvx_best_a, ibc_qvx_prev_a, from), pick(ibc_qvx_a, ibc_qvx_best_a, ibc_qvx_prev_a, to));
    copy_generation(pick(i_weir_qvx_a, i_weir_qvx_best_a, i_weir_qvx_prev_a, from),
                    pick(i_weir_qvx_a, i_weir_qvx_best_a, i_weir_qvx_prev_a, to));
    copy_generation(pick(l_weir_qvx_a, l_weir_qvx_best_a, l_weir_qvx_prev_a, from),
                    pick(l_weir_qvx_a, l_weir_qvx_best_a, l_weir_qvx_prev_a, to));
    copy_generation(pick(store_qvx_a, store_qvx_best_a, store_qvx_prev_a, from),
                    pick(store_qvx_a, store_qvx_best_a, store_qvx_prev_a, to));
    copy_generation(pick(pump_qvx_a, pump_qvx_best_a, pump_qvx_prev_a, from),
                    pick(pump_qvx_a, pump_qvx_best_a, pump_qvx_prev_a, to));
    // The per-section records (one per cross section, the largest generation) have no previous
    // generation: only the current and the best are read, so the copy to the previous is left out.
    if (from != 2 && to != 2) copy_generation(from == 0 ? xs_qvx_a : xs_qvx_best_a, to == 0 ? xs_qvx_a : xs_qvx_best_a);
    copy_generation(pick(gw_qvx_a, gw_qvx_best_a, gw_qvx_prev_a, from), pick(gw_qvx_a, gw_qvx_best_a, gw_qvx_prev_a, to));
}
}  // namespace

// Control path of the generations: keep the current results as the best, bring the best back as
// current, and at last save the best as the previous step's.
void mod_qvx_copy_best() { copy_all(0, 1); }
void mod_qvx_best_to_norm() { copy_all(1, 0); }
// The source is the best generation, not the current one, so mod_qvx_copy_best must already have
// stored the results that are to become the previous ones.
void mod_qvx_copy_prev() { copy_all(1, 2); }

}  // namespace mod_qvx_best

// The larger of the two errors, each measured in its own tolerance; at most 1 means both are met.
// Errors of -0.03 and 0.02 with tolerances 0.01 and 0.05 give max(3, 0.4) = 3. Tolerances must be
// positive. std::max returns its first argument when the second is NaN, so the ratio alone can
// hide a NaN in dz_sa_max.
float best_iteration_ratio(float dz_max, float tol_z, float dz_sa_max, float tol_sa) {
    return std::max(std::fabs(dz_max) / tol_z, std::fabs(dz_sa_max) / tol_sa);
}

bool is_best_iteration(bool is_first, float ratio, float best_ratio, float dz_max, float dz_sa_max) {
    // The first iteration is taken even with NaN errors, so there is a best one to fall back on.
    if (is_first) return true;
    // Tests the errors themselves because the ratio need not show a NaN.
    if (std::isnan(dz_max) || std::isnan(dz_sa_max)) return false;
    // A tie goes to the later iteration. The negated comparison also accepts a ratio when
    // best_ratio is NaN, so a first iteration that left a NaN ratio can be replaced.
    return !(ratio > best_ratio);
}

// Scales the flow parts of an inline structure by one common factor toward the flow the network
// found, keeping their proportions. Without a series flow, flow_total = 200 and q_network = 150
// give 0.75, so flow_total becomes 150 and a weir flow of 80 becomes 60.
void rescale_inline_flows(i_weir_qvx& r, float q_network) {
    const float q_ts = r.is_series ? r.flow_series : 0.0f;
    const float q_actual = std::fabs(r.flow_total - q_ts);
    // Flows of 0.1 or less are left unscaled, which keeps the division below away from zero;
    // written this way, the test also returns for NaN.
    if (!(q_actual > 0.1f)) return;
    // Both terms are magnitudes, so the factor is never negative and each part keeps its own sign.
    const float ratio = std::fabs(q_network - q_ts) / q_actual;
    r.flow_total *= ratio;
    // A value at or above the limit counts as unset and must stay so; scaled, it could drop below
    // the limit and pass for a flow.
    if (r.flow_weir < defined_limit) r.flow_weir *= ratio;
    if (r.num_culvert > 0) {
        // Only row 1 of the table is scaled, for at most 10 culverts even if the count is higher.
        // The sum in flow_culvert takes the same factor, so parts and sum stay in step.
        for (int k = 1; k <= std::min(r.num_culvert, 10); ++k) r.culvert(1, k) *= ratio;
        r.flow_culvert *= ratio;
    }
    // Rating and curve family flows are scaled only when their flag says that the structure uses
    // them.
    if (r.is_rating) r.flow_rating *= ratio;
    if (r.is_frc) r.flow_frc *= ratio;
    if (r.num_gate > 0) {
        // Gates follow the culvert pattern, capped at gate_groups_max. Since mod_qvx_alloc sets
        // num_gate to 0, a record not yet filled skips this block.
        for (int k = 1; k <= std::min(r.num_gate, gate_groups_max); ++k) r.gate(1, k) *= ratio;
        r.flow_gate *= ratio;
    }
}

}  // namespace wep

namespace wep::mod_qvx_best {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(gw_qvx_a, num_gw_qvx, gw_qvx_best_a, gw_qvx_prev_a, ibc_qvx_a, ibc_qvx_best_a, i_weir_qvx_a,
                 i_weir_qvx_best_a, l_weir_qvx_a, l_weir_qvx_best_a, store_qvx_a, store_qvx_best_a, pump_qvx_a,
                 pump_qvx_best_a, xs_qvx_a, xs_qvx_best_a, ibc_qvx_prev_a, i_weir_qvx_prev_a, l_weir_qvx_prev_a,
                 store_qvx_prev_a, pump_qvx_prev_a, num_i_weir_qvx, num_ibc_qvx, num_l_weir_qvx,
                 num_pump_qvx, num_store_qvx, num_ics_qvx);
}  // namespace wep::mod_qvx_best
