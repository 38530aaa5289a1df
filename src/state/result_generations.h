// Per-object results of the unsteady 1D computation in three generations (module mod_qvx_best):
// current (_a), best iteration of the step (_best_a) and previous step (_prev_a).
//
//   ibc_qvx, i_weir_qvx, l_weir_qvx, pump_qvx, store_qvx, xs_qvx, gw_qvx   result records
//   mod_qvx_alloc, mod_gw_qvx_alloc        allocation
//   mod_qvx_copy_best (current -> best), mod_qvx_best_to_norm (best -> current),
//   mod_qvx_copy_prev (best -> previous)   whole-generation copies (deep for dynamic arrays; the
//                                          per-section records go current <-> best only)
//   best_iteration_ratio / is_best_iteration   the best-iteration rule
//   rescale_inline_flows                    rescaling of an inline structure's flows
//   encode_/decode_ images of ibc_qvx (80 B), i_weir_qvx (836 B), pump_qvx (5072 B),
//   store_qvx (848 B, 4 padding bytes before the 8-byte time), and the three stored pieces
//   of l_weir_qvx (37, 17 and 26 words)
//
// Markers: -901 a structure output without value; 3.4e38 undefined; -3.4e38 the start of a
// running maximum. Flows and stages in the computation's units.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"
#include "state/structure_counts.h"

namespace wep {

inline constexpr float no_value = -901.0f;  // structure output without a value

// One interior-boundary connection (20 words).
struct ibc_qvx {
    float stage_hw = 0.0f;           // head-water stage
    float stage_tw = 0.0f;           // tail-water stage
    float flow = 0.0f;               // flow through the connection
    float dflow_dstage_hw = 0.0f;    // dQ/dz head water ("HEAD DERIVATIVE")
    float reserved1 = 0.0f;
    int32_t node_type = 0;           // node type of the structure node
    int32_t node = 0;                // node number of the structure node
    int32_t struct_index = 0;        // index of the structure within its kind
    bool is_observed = false;        // stage and flow from an observed series
    bool is_extrapolated = false;    // rating curve used above its table
    Fixed1<float, 10> reserved2{};  // reserved2..reserved11
    bool operator==(const ibc_qvx&) const = default;
};
inline constexpr std::size_t ibc_qvx_bytes = 80;
void encode_ibc_qvx(uint8_t* p, const ibc_qvx& r);
ibc_qvx decode_ibc_qvx(const uint8_t* p);

// One inline structure (209 words).
struct i_weir_qvx {
    Fixed2<float, 6, gate_groups_max> gate{};      // per gate group: 1 flow, 2 opening
    Fixed2<float, 3, 10> culvert{};   // per culvert group: 1 flow
    float breach_bottom_width = 0.0f;
    float breach_top_elev = 0.0f;
    float breach_bottom_elev = 0.0f;
    float breach_side_slope_left = 0.0f;
    float breach_side_slope_right = 0.0f;
    Fixed1<float, 5> reserved1{};     // reserved1..reserved5
    float flow_piping = 0.0f;
    float flow_breach = 0.0f;
    float breach_velocity = 0.0f;
    float reserved6 = 0.0f;
    float wsel_us = 0.0f;
    float wsel_ds = 0.0f;
    bool breach_flag = false;              // copy of is_piping of the breach record
    float flow_total = 0.0f;
    float flow_weir = 0.0f;
    float flow_culvert = 0.0f;
    float flow_rating = 0.0f;
    float flow_frc = 0.0f;
    float flow_series = 0.0f;
    float stage_hw = 0.0f;
    float stage_tw = 0.0f;
    int32_t num_gate = 0;
    int32_t num_culvert = 0;
    bool is_rating = false;
    bool is_frc = false;
    bool is_series = false;
    bool is_breach = false;
    float reserved7 = 0.0f;
    float flow_gate = 0.0f;
    float dflow_dstage_hw = 0.0f;
    float dflow_dstage_tw = 0.0f;
    float submergence = 0.0f;
    Fixed1<float, gate_groups_max> gate_submergence{};
    float gate_open_current = 0.0f;
    int32_t ibc = 0;
    int32_t reserved8 = 0;
    bool operator==(const i_weir_qvx&) const = default;
};
inline constexpr std::size_t i_weir_qvx_bytes = 836;
void encode_i_weir_qvx(uint8_t* p, const i_weir_qvx& r);
i_weir_qvx decode_i_weir_qvx(const uint8_t* p);

// One lateral structure: 234 words, ten dynamic arrays, one integer.
struct l_weir_qvx {
    Fixed2<float, 6, gate_groups_max> gate{};      // per group: flow, opening, area, submergence, hw, tw
    Fixed2<float, 3, 10> culvert{};   // per barrel: flow, hw, tw
    float breach_bottom_width = 0.0f;      // word 151
    float breach_top_elev = 0.0f;
    float breach_bottom_elev = 0.0f;
    float breach_side_slope_left = 0.0f;
    float breach_side_slope_right = 0.0f;
    float breach2_bottom_width = 0.0f;
    float breach2_top_elev = 0.0f;
    float breach2_bottom_elev = 0.0f;
    float breach2_side_slope_left = 0.0f;
    float breach2_side_slope_right = 0.0f;
    float flow_piping = 0.0f;
    float flow_breach = 0.0f;
    float breach_velocity = 0.0f;
    float breach_flow_area = 0.0f;
    float wsel_us = 0.0f;
    float wsel_ds = 0.0f;
    bool breach_flag = false;              // word 167
    float flow_total = 0.0f;               // word 168
    float flow_hw_us = 0.0f;
    float flow_hw_ds = 0.0f;
    float flow_weir = 0.0f;
    float flow_gate2 = 0.0f;
    float flow_culvert = 0.0f;
    float flow_rating = 0.0f;
    float flow_series = 0.0f;
    float flow_routing = 0.0f;
    float wsel_hw_first = 0.0f, wsel_hw_last = 0.0f, wsel_hw_mean = 0.0f;
    float wsel_tw_first = 0.0f, wsel_tw_last = 0.0f, wsel_tw_mean = 0.0f;
    float wsel_hw_ref = 0.0f;
    float wsel_tw_ref = 0.0f;
    float weir_sta_us = 0.0f, weir_sta_ds = 0.0f;
    float weir_top_width = 0.0f;
    float weir_depth_max = 0.0f, weir_depth_avg = 0.0f;
    float weir_flow_area = 0.0f;
    float weir_coef = 0.0f;
    float weir_submergence = 0.0f;
    float conn2d_flow = 0.0f;
    float conn2d_weir_flow = 0.0f;
    float conn2d_submergence = 0.0f;
    float conn2d_coef = 0.0f;
    float conn2d_stab_exp = 0.0f;
    int32_t num_gate = 0;
    int32_t num_culvert = 0;
    float lw_value1 = 0.0f, lw_value2 = 0.0f;
    bool is_breach = false;
    int32_t reserved1 = 0, reserved2 = 0;  // word 204
    float flow_tw_us = 0.0f, flow_tw_ds = 0.0f;  // word 205
    float flow_gate = 0.0f;
    float dflow_dstage_hw = 0.0f;
    float dflow_dstage_tw = 0.0f;
    float submergence = 0.0f;
    Fixed1<float, gate_groups_max> gate_submergence{};   // ends at word 230
    int32_t num = 0;                       // values of seg_sta_a
    int32_t num_hw = 0;                    // head-water points
    int32_t num_tw = 0;                    // tail-water points
    int32_t reserved3 = 0;                 // word 234
    Dyn1<float> flow_xs_a;               // flow per interval
    Dyn1<float> dyn2_a, dyn3_a, dyn4_a, dyn5_a, dyn6_a, dyn7_a, dyn8_a, dyn9_a, dyn10_a;
    int32_t ibc = 0;                       // interior-boundary connection
};
void deep_copy(l_weir_qvx& dst, const l_weir_qvx& src);
// The three stored pieces: words 168-204 (37), 151-167 (17, active breach), 205-230 (26).
inline constexpr std::size_t l_weir_qvx_piece1_bytes = 37 * 4, l_weir_qvx_piece2_bytes = 17 * 4,
                             l_weir_qvx_piece3_bytes = 26 * 4;
void encode_l_weir_qvx_piece1(uint8_t* p, const l_weir_qvx& r);
void decode_l_weir_qvx_piece1(const uint8_t* p, l_weir_qvx& r);
void encode_l_weir_qvx_piece2(uint8_t* p, const l_weir_qvx& r);
void decode_l_weir_qvx_piece2(const uint8_t* p, l_weir_qvx& r);
void encode_l_weir_qvx_piece3(uint8_t* p, const l_weir_qvx& r);
void decode_l_weir_qvx_piece3(const uint8_t* p, l_weir_qvx& r);

// One pump station (1268 words; pump arrays with the group index fastest).
struct pump_qvx {
    float flow = 0.0f;
    float stage_inlet = 0.0f;
    float stage_outlet = 0.0f;
    Fixed1<float, pump_groups_max> group_flow{};
    int32_t num_group = 0;
    Fixed1<int32_t, pump_groups_max> group_pumps_on{};
    float stage_reference = 0.0f;
    float flow_transition = 0.0f;
    Fixed1<float, pump_groups_max> group_flow_transition{};
    Fixed2<float, pump_groups_max, pumps_of_group_max> pump_flow{};             // (group, pump)
    Fixed2<float, pump_groups_max, pumps_of_group_max> pump_flow_transition{};  // (group, pump)
    Fixed2<float, pump_groups_max, pumps_of_group_max> pump_on{};               // (group, pump)
    int32_t ibc = 0;
    float reserved = 0.0f;
    bool operator==(const pump_qvx&) const = default;
};
inline constexpr std::size_t pump_qvx_bytes = 5072;
void encode_pump_qvx(uint8_t* p, const pump_qvx& r);
pump_qvx decode_pump_qvx(const uint8_t* p);

// One storage area (848-byte image: 209 words, 4 padding bytes, an 8-byte time).
struct store_qvx {
    int32_t num_slot = 0;                   // connection slots
    Fixed1<float, 200> slot_flow{};    // signed flow per slot
    float stage = 0.0f;
    float flow_net = 0.0f;
    float flow_in = 0.0f;
    float flow_out = 0.0f;
    float area = 0.0f;
    float volume = 0.0f;
    float dz_error = 0.0f;
    float dz_error_max = 0.0f;
    double time_dz_error_max = 0.0;         // hours
    bool operator==(const store_qvx&) const = default;
};
inline constexpr std::size_t store_qvx_bytes = 848;
void encode_store_qvx(uint8_t* p, const store_qvx& r);
store_qvx decode_store_qvx(const uint8_t* p);

// One computational cross section.
struct xs_qvx {
    float dz_error = 0.0f;          // magnitude of the last water-surface change
    float dz_error_max = 0.0f;      // largest of the run
    double time_dz_error_max = 0.0; // hours
    bool operator==(const xs_qvx&) const = default;
};

// One groundwater interflow connection.
struct gw_qvx {
    float reserved1 = 0.0f;
    float stage_river = 0.0f;
    float stage_flag = 0.0f;        // below -99990: no groundwater stage
    float stage_ground = 0.0f;
    float flow_total = 0.0f;
    int32_t node = 0;
    int32_t gw = 0;
    int32_t num_xs = 0;
    bool is_active = false;
    bool is_store = false;
    Fixed1<int32_t, 12> reserved2{};
    Dyn1<float> flow_xs_a;         // interflow per cross section
    Dyn1<float> wsel_ground_xs_a;  // groundwater elevation per section
    Dyn1<float> coef_xs_a;         // conductance term per section
};
void deep_copy(gw_qvx& dst, const gw_qvx& src);

namespace mod_qvx_best {
extern int32_t num_ibc_qvx, num_i_weir_qvx, num_l_weir_qvx, num_pump_qvx, num_store_qvx, num_ics_qvx, num_gw_qvx;
extern Array1<ibc_qvx> ibc_qvx_a, ibc_qvx_best_a, ibc_qvx_prev_a;
extern Array1<i_weir_qvx> i_weir_qvx_a, i_weir_qvx_best_a, i_weir_qvx_prev_a;
extern Array1<l_weir_qvx> l_weir_qvx_a, l_weir_qvx_best_a, l_weir_qvx_prev_a;
extern Array1<pump_qvx> pump_qvx_a, pump_qvx_best_a, pump_qvx_prev_a;
extern Array1<store_qvx> store_qvx_a, store_qvx_best_a, store_qvx_prev_a;
// The per-section records have no previous-step generation: nothing reads one.
extern Array1<xs_qvx> xs_qvx_a, xs_qvx_best_a;
extern Array1<gw_qvx> gw_qvx_a, gw_qvx_best_a, gw_qvx_prev_a;

void mod_qvx_alloc(int ncs, int nibc, int n_i_weir, int n_l_weir, int nsa, int npump);
void mod_gw_qvx_alloc(int num_gw, int num_of_node);
void mod_qvx_copy_best();
void mod_qvx_best_to_norm();
void mod_qvx_copy_prev();
}  // namespace mod_qvx_best

// Error ratio of an iteration: max(|dz_max| / tol_z, |dz_sa_max| / tol_sa).
float best_iteration_ratio(float dz_max, float tol_z, float dz_sa_max, float tol_sa);
// True when the iteration becomes the best: the first iteration, or a ratio not larger than
// the best so far with neither change NaN (ties go to the later iteration).
bool is_best_iteration(bool is_first, float ratio, float best_ratio, float dz_max, float dz_sa_max);

// Rescales the flows of an inline structure's record to the network flow at its cross section,
// q_network = Q + theta dQ, when its computed total differs from its series flow by more than 0.1.
void rescale_inline_flows(i_weir_qvx& r, float q_network);

}  // namespace wep
