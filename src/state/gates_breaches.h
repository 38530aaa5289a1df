// Gate operations, gate opening series, breach records and navigation-dam records of the
// unsteady data, with their allocators and their restart-file images.
//
//   gate_con, gate_time, levee_breach_con, nav_dam_op   records
//   gate_time_opening                 opening of a gate series at a time (pt_now moves forward only)
//   mod_un_data::mod_gate_alloc, mod_gate_time_alloc, mod_levee_breach_alloc,
//   mod_levee_breach_num_v_alloc, mod_levee_breach_num_h_alloc, mod_nav_dam_alloc
//   encode_/decode_gate_con (248 B), encode_/decode_levee_breach_con (first 740 B),
//   encode_/decode_nav_dam_op (936 B)   little-endian images stored by the restart file
//
// Module data (defined in gates_breaches.cpp): mod_un_data::gate_con_a, gate_con_l, gate_time_a,
// levee_breach_con_a, levee_breach_con_temp, nav_dam_con_a, gate_group_total,
// levee_breach_total, nav_dam_total.
// Units: times in hours on the simulation clock; gate rates per minute; breach erosion
// rates per second (read per hour); elevations and widths in the plan's length unit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"

namespace wep {

// Operation record of one gate group (248-byte restart image; offsets in comments).
struct gate_con {
    float r0 = 0.0f;                   //   0 reserved (3.4e38 by the reader)
    Fixed1<int32_t, 21> r4{};     //   4 reserved words
    float opening = 0.0f;              //  88 current opening
    float opening_prev = 0.0f;         //  92 opening at the end of the previous step
    float opening_target = 0.0f;       //  96 desired opening
    float flow_target = 0.0f;          // 100 desired flow (sign gives the direction)
    int32_t r104 = 0;                  // 104 reserved
    float elev_open = 0.0f;            // 108 stage at or above which the gate opens
    float elev_close = 0.0f;           // 112 stage at or below which it closes
    float diff_open = 0.0f;            // 116 stage difference that opens
    float diff_close = 0.0f;           // 120 stage difference that closes
    float rate_open = 0.0f;            // 124 opening rate per minute
    float rate_close = 0.0f;           // 128 closing rate per minute
    float opening_max = 0.0f;          // 132 maximum opening
    float opening_min = 0.0f;          // 136 minimum opening
    float weight_ref = 0.0f;           // 140 weight of the first reference section
    float flow_tol = 0.0f;             // 144 relative tolerance of the desired-flow search
    int32_t lat_struct = 0;            // 148 lateral structure of the reference
    int32_t gate_time = 0;             // 152 entry of gate_time_a
    int32_t r156 = 0;                  // 156 reserved
    int32_t ref_node = 0;              // 160 node (or storage area) of the first reference
    int32_t ref_node2 = 0;             // 164 node of the second reference
    int32_t ref_ics = 0;               // 168 computational section of the first reference
    int32_t ref_ics2 = 0;              // 172 computational section of the second reference
    bool is_time_series = false;       // 176 opening follows the gate series
    bool is_elevation = false;         // 180 elevation (or difference) control
    bool is_rule = false;              // 184 operation rules set the opening
    bool is_ref = false;               // 188 a first reference was given
    bool is_ref2 = false;              // 192 difference control
    bool is_ref_area = false;          // 196 first reference is a storage area or lateral headwater
    bool is_ref2_area = false;         // 200 same for the second reference
    bool is_ref_lat_hw = false;        // 204 first reference: mean headwater of lat_struct
    bool is_ref2_lat_tw = false;       // 208 second reference: mean tailwater of lat_struct
    bool is_reverse = false;           // 212 reversed operation
    bool r216 = false;                 // 216 reserved logical
    bool is_elev_set = false;          // 220 the elevation control has set the opening
    bool is_target_off = false;        // 224 opening differs from opening_target
    bool is_flow_target = false;       // 228 desired-flow control
    bool r232 = false;                 // 232 reserved logical
    bool is_inline = false;            // 236 gate group of an inline structure or navigation dam
    bool is_lateral = false;           // 240 gate group of a lateral structure
    int32_t r244 = 0;                  // 244 reserved
    bool operator==(const gate_con&) const = default;
};
inline constexpr std::size_t gate_con_bytes = 248;
void encode_gate_con(uint8_t* p, const gate_con& g);
gate_con decode_gate_con(const uint8_t* p);

// Opening series of one gate group.
struct gate_time {
    Array1<float> time_a;     // times of the series (hours)
    Array1<float> opening_a;  // openings; values above 1e38 are missing
    float opening = 0.0f;     // opening at the current time
    int32_t num_pt = 0;       // number of points
    int32_t pt_now = 0;       // search position (starts at 2, moves forward only)
};

// Opening of series g at time t: advances pt_now, stores and returns the opening
// (3.4e38 when missing by the rules of the series).
float gate_time_opening(gate_time& g, float t);

// One breach of an inline or lateral structure. The first 740 bytes are the restart image.
struct levee_breach_con {
    float trigger_wsel = 0.0f;       //   0
    float time_start = 0.0f;         //   4
    float time_repair = 0.0f;        //   8
    float delay_repair = 0.0f;       //  12
    float trigger_wsel_dur = 0.0f;   //  16
    float trigger_duration = 0.0f;   //  20
    float time_above = 0.0f;         //  24
    float time_reached = 0.0f;       //  28
    float formation_time2 = 0.0f;    //  32
    float station = 0.0f;            //  36
    float sta_cl = 0.0f;             //  40
    float time_full = 0.0f;          //  44
    float formation_time = 0.0f;     //  48
    float time_repair_end = 0.0f;    //  52
    float duration_repair = 0.0f;    //  56
    float pipe_elev = 0.0f;          //  60
    float width_max = 0.0f;          //  64
    float bottom_final = 0.0f;       //  68
    float bottom = 0.0f;             //  72
    float bottom2 = 0.0f;            //  76
    float top = 0.0f;                //  80
    float pipe_top = 0.0f;           //  84
    float pipe_top2 = 0.0f;          //  88
    float width = 0.0f;              //  92
    float width2 = 0.0f;             //  96
    float slope_l_final = 0.0f;      // 100
    float slope_r_final = 0.0f;      // 104
    float slope_rate_l = 0.0f;       // 108
    float slope_rate_r = 0.0f;       // 112
    float slope_l = 0.0f;            // 116
    float slope_r = 0.0f;            // 120
    float slope_l2 = 0.0f;           // 124
    float slope_r2 = 0.0f;           // 128
    float rate_down = 0.0f;          // 132
    float rate_wide = 0.0f;          // 136
    float rate_down2 = 0.0f;         // 140
    float rate_wide2 = 0.0f;         // 144
    float hw_weight = 0.0f;          // 148
    float coef_pipe_entr = 0.0f;     // 152
    float pipe_width_init = 0.0f;    // 156
    float pilot_bottom = 0.0f;       // 160
    float pilot_width = 0.0f;        // 164
    int32_t r168 = 0;                // 168 reserved
    float cut_width_init = 0.0f;     // 172
    float weir_coef = 0.0f;          // 176
    float time_update = 0.0f;        // 180
    Fixed1<float, 50> curve_time_a{};  // 184 progression: fraction of the formation time
    Fixed1<float, 50> curve_frac_a{};  // 384 progression: fraction of the final breach
    float r584 = 0.0f;               // 584 reserved
    float bottom_repair = 0.0f;      // 588
    float bottom_repaired = 0.0f;    // 592
    float vel_now = 0.0f;            // 596
    float q_breach = 0.0f;           // 600
    float area_breach = 0.0f;        // 604
    int32_t ref_ics = 0;             // 608
    int32_t ref_ics2 = 0;            // 612
    int32_t ref_ics_tw = 0;          // 616
    int32_t r620 = 0;                // 620 reserved
    int32_t num_curve = 0;           // 624
    int32_t r628 = 0;                // 628 reserved
    bool is_trigger_time = false;    // 632
    bool is_trigger_wsel = false;    // 636
    bool is_trigger_dur = false;     // 640
    bool is_dur_cumulative = false;  // 644
    bool is_above = false;           // 648
    int32_t r652 = 0;                // 652 reserved (copied to the structure's breach state)
    bool is_armed = false;           // 656
    bool is_breaching = false;       // 660
    bool is_full = false;            // 664
    bool is_repair = false;          // 668
    bool is_repairing = false;       // 672
    bool is_repair_done = false;     // 676
    bool is_rearm = false;           // 680
    bool is_secondary = false;       // 684
    Fixed1<int32_t, 2> r688{};  // 688, 692 reserved
    bool is_piping = false;          // 696
    bool is_pipe_flow = false;       // 700
    bool is_curve = false;           // 704
    bool r708 = false;               // 708 reserved logical
    bool is_ref_struct = false;      // 712
    bool is_tw_xs = false;           // 716
    bool is_velocity = false;        // 720
    bool is_method2 = false;         // 724
    bool is_simple = false;          // 728
    bool is_dlbreach = false;        // 732
    bool is_dlbreach_init = false;   // 736
    // Not stored in the restart file:
    int32_t w740 = 0;                // not used
    Array1<float> vel_down_a;        // deepening rate table: velocities
    Array1<float> rate_down_a;       //   rates per second
    Array1<float> vel_wide_a;        // widening rate table: velocities
    Array1<float> rate_wide_a;       //   rates per second
    int32_t num_vel_down = 0;        // points of the deepening table
    int32_t num_vel_wide = 0;        // points of the widening table
    int32_t node = 0;                // node number of the structure
    int32_t w_last = 0;              // not used
};
inline constexpr std::size_t levee_breach_con_bytes = 740;  // stored prefix
// Encode / decode the stored prefix; decode leaves the fields after it untouched.
void encode_levee_breach_con(uint8_t* p, const levee_breach_con& b);
void decode_levee_breach_con(const uint8_t* p, levee_breach_con& b);

// One control point of a navigation dam (16 words).
struct nav_dam_point {
    Fixed1<float, 15> setting{};  // operating settings as read
    int32_t node = 0;                  // node number of the control point
    bool operator==(const nav_dam_point&) const = default;
};

// Operation data and state of one navigation dam (936-byte restart image).
struct nav_dam_op {
    Fixed1<nav_dam_point, 5> point{};  //   0 control points
    Fixed1<float, 20> tab_q{};         // 320 operation table: flows
    float set_max = 0.0f;                   // 400 largest total gate setting
    float set_min = 0.0f;                   // 404 smallest total gate setting
    float set_now = 0.0f;                   // 408 current total gate setting
    Fixed1<float, 20> tab_ws_max{};    // 412 highest allowed stage per flow
    Fixed1<float, 20> tab_ws_min{};    // 492 lowest allowed stage per flow
    float q_upper = 0.0f;                   // 572 flow upper limit at the last step
    float q_lower = 0.0f;                   // 576 flow lower limit
    float q_set = 0.0f;                     // 580 flow set point
    float move_open_val = 0.0f;             // 584 value recorded at an opening move
    float move_close_val = 0.0f;            // 588 value recorded at a closing move
    float set_open = 0.0f;                  // 592 setting chosen for opening
    float set_close = 0.0f;                 // 596 setting chosen for closing
    float set_step_start = 0.0f;            // 600 setting at the start of the step
    float ws_dam = 0.0f;                    // 604 stage at the dam
    float q_dam = 0.0f;                     // 608 flow at the dam
    float ws_target_last = 0.0f;            // 612 stage at the target point at the last setting
    float q_target_last = 0.0f;             // 616 flow there
    float ws_dam_last = 0.0f;               // 620 stage at the dam at the last setting
    float q_dam_last = 0.0f;                // 624 flow there
    float tol = 0.0f;                       // 628 tolerance (0.01 when read)
    float time_next_set = 0.0f;             // 632 time of the next scheduled setting
    float time_next_check = 0.0f;           // 636 time of the next check
    float hr_between_sets = 0.0f;           // 640 hours between scheduled settings
    float hr_to_check = 0.0f;               // 644 hours from a setting to the next check
    float time_last_solution = 0.0f;        // 648 time of the last solution
    int32_t r652 = 0;                       // 652 not used
    float ws_limit = 0.0f;                  // 656 stage limit reached
    Fixed1<int32_t, 3> sum_node{};     // 660 control-point nodes whose flows are summed
    int32_t num_sum_node = 0;               // 672
    int32_t num_point = 0;                  // 676 control points (<= 5)
    int32_t num_tab = 0;                    // 680 rows of the operation table (<= 20)
    Fixed1<int32_t, 20> jct_node{};    // 684 junction inflow nodes
    int32_t num_jct_node = 0;               // 764 (-1 until collected)
    Fixed1<int32_t, 21> state{};       // 768-848 state words of the operation code
    bool is_pool = false;                   // 852 pool control
    bool is_opening = false;                // 856 opening move in progress
    bool is_closing = false;                // 860 closing move in progress
    Fixed1<int32_t, 7> state_sw{};     // 864-888 state switches
    bool is_opened_now = false;             // 892 an opening move was made at this step
    bool is_closed_now = false;             // 896 a closing move was made at this step
    Fixed1<int32_t, 3> r900{};         // 900-908 not used
    bool is_scheduled = false;              // 912 settings at scheduled times
    bool is_checks = false;                 // 916 checks between scheduled settings
    bool is_limit_reached = false;          // 920 a stage limit was reached at the last step
    bool is_first_pending = false;          // 924 first operation step pending
    bool is_set_now = false;                // 928 a scheduled setting has just been made
    bool is_pool_acted = false;             // 932 pool control acted at the last step
    bool operator==(const nav_dam_op&) const = default;
};
inline constexpr std::size_t nav_dam_op_bytes = 936;
void encode_nav_dam_op(uint8_t* p, const nav_dam_op& d);
nav_dam_op decode_nav_dam_op(const uint8_t* p);

namespace mod_un_data {
extern int32_t gate_group_total;      // entries of gate_con_a and gate_time_a
extern int32_t levee_breach_total;    // breach records read
extern int32_t nav_dam_total;         // navigation dams
extern Array1<gate_con> gate_con_a;   // gate operation records
extern gate_con gate_con_l;           // reading buffer of the restart reader
extern Array1<gate_time> gate_time_a; // gate opening series
extern Array1<levee_breach_con> levee_breach_con_a;
extern levee_breach_con levee_breach_con_temp;  // reading buffer of the restart reader
extern Array1<nav_dam_op> nav_dam_con_a;

void mod_gate_alloc(int n);
void mod_gate_time_alloc(int i, int n);
void mod_levee_breach_alloc(int n);
void mod_levee_breach_num_v_alloc(int i, int n);
void mod_levee_breach_num_h_alloc(int i, int n);
void mod_nav_dam_alloc(int n);
}  // namespace mod_un_data

}  // namespace wep
