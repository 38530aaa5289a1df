// Reach, junction and small structure records and their allocators.
//
//   bc_block                 boundary block of a reach end (58 words, per-profile parts)
//   reach                    one reach (522 words)
//   junction                 one junction (100 words)
//   pier_line                the two pier outlines of a pier set
//   ext_rating_curve         stage-flow curve at a reach end
//   gate_rating_curve        flows by headwater and gate opening
//   old_river_rec            the lake-outflow regulation structure
//   md_init_reach_j_ws       allocate reach, junction and wsprof
//   md_pier_line             size the outlines of one pier set
//   md_init_ext_rating_curve, md_init_gate_rating_curve   size one curve
//   md_init_levee_breach     (re)allocate the levee breaches of post-processor runs
//
// Module data: mod_data::reach, junction, wsprof, pier_line_a, ext_rating_curve_a,
// gate_rating_curve_a, old_river. Stages in ft, flows in cfs.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
// (mod_data.h includes this header; size_rec and total_rec are declared there)
#include "state/xs_record.h"
#include "state/inline_structure.h"

namespace wep {

// Boundary block of one reach end (58 words). The plan header's boundary line gives
// bc_wsel (columns 9-16) into bc_val1_a and bc_slope (columns 17-24) into bc_val2_a.
struct bc_block {
    Array1<int32_t> bc_type_a;  // 1-18  per profile: 1 known WS, 2 critical, 3 normal depth, 4 rating curve
    float wsel = 0.0f;          // 19    starting water surface found for the end
    float w20 = 0.0f;           // 20
    Array1<float> bc_val2_a;    // 21-38 per profile: second value (energy slope for type 3)
    Array1<float> bc_val1_a;    // 39-56 per profile: first value (known WS for type 1)
    int32_t rc_pt = 0;          // 57    index in ext_rating_curve_a for type 4
    int32_t w58 = 0;            // 58
};

inline constexpr int reach_conn_2d = 16;

// One reach. Unnamed words are kept by word number for the subsystems that use them:
// w_a(k) for words 1-18, w163_a(k - 162) for 163-194, w339_a(k - 338) for 339-352,
// w469_a(k - 468) for 469-479, w500_a(k - 499) for 500-503.
struct reach {
    Fixed1<float, 18> w_a;                  // 1-18
    Array1<float> conn_2d_a[reach_conn_2d]; // 19-162, 195-338: 2D-face connections (index 0..15 = arrays 1..16)
    Fixed1<float, 32> w163_a;               // 163-194
    Fixed1<float, 14> w339_a;               // 339-352
    bc_block bc_us;                         // 353-410
    bc_block bc_ds;                         // 411-468
    Fixed1<float, 11> w469_a;               // 469-479
    float wsel_us_sub = 0.0f;               // 480
    float wsel_ds_sup = 0.0f;               // 481
    float q_us = 0.0f;                      // 482
    float q_ds = 0.0f;                      // 483
    int32_t node_first = 0;                 // 484
    int32_t node_last = 0;                  // 485
    int32_t jct_us = 0;                     // 486
    int32_t jct_ds = 0;                     // 487
    int32_t jct_ds_pos = 0;                 // 488
    int32_t jct_us_pos = 0;                 // 489
    int32_t store_us = 0;                   // 490
    int32_t store_ds = 0;                   // 491
    float w492 = 0.0f, w493 = 0.0f;         // 492-493
    bool is_ext_us = false;                 // 494
    bool is_ext_ds = false;                 // 495
    bool is_jct_us = false;                 // 496
    bool is_jct_ds = false;                 // 497
    bool is_store_us = false;               // 498
    bool is_store_ds = false;               // 499
    Fixed1<int32_t, 4> w500_a;              // 500-503
    bool is_sup_found = false;              // 504
    bool w505 = false, w506 = false, w507 = false;  // 505-507 iteration switches
    int32_t w508 = 0, w509 = 0;             // 508-509
    bool is_q_set = false;                  // 510
    bool is_q_ds_done = false;              // 511
    bool is_q_var = false;                  // 512
    bool is_store_q_opt = false;            // 513
    int32_t w514 = 0;                       // 514
    std::string river_name;                 // 515-518 text 16
    std::string reach_name;                 // 519-522 text 16
};

inline constexpr int junction_reach_max = 5;

// One junction (100 words).
struct junction {
    Fixed1<float, 5> wsel_sup_a;       // 1-5
    Fixed1<float, 5> wsel_sub_a;       // 6-10
    Fixed1<float, 5> wsel_sub_prev_a;  // 11-15
    float w16 = 0.0f;                  // 16
    Fixed1<float, 5> len_a;            // 17-21 length across the junction per branch
    Fixed1<float, 25> w22_a;           // 22-46 (w22_a(k - 21))
    float w47 = 0.0f, w48 = 0.0f;      // 47-48 momentum values
    float w49 = 0.0f;                  // 49 value of the junction header
    Fixed1<float, 11> w50_a;           // 50-60 (w50_a(k - 49))
    Fixed1<int32_t, 5> reach_us;       // 61-65
    Fixed1<int32_t, 5> node_us;        // 66-70
    Fixed1<int32_t, 5> reach_ds;       // 71-75
    Fixed1<int32_t, 5> node_ds;        // 76-80
    int32_t num_us = 0;                // 81
    int32_t num_ds = 0;                // 82
    int32_t reach_main_us = 0;         // 83
    int32_t reach_main_ds = 0;         // 84
    int32_t w85 = 0;                   // 85 momentum value
    int32_t w86 = 0, w87 = 0, w88 = 0; // 86-88
    bool w89 = false;                  // 89
    bool is_multi_us = false;          // 90
    bool is_multi_ds = false;          // 91
    bool is_split_opt = false;         // 92
    int32_t w93 = 0;                   // 93
    bool w94 = false;                  // 94
    bool is_momentum = false;          // 95
    int32_t w96 = 0;                   // 96
    bool w97 = false, w98 = false;     // 97-98 momentum switches
    int32_t w99 = 0;                   // 99
    bool is_std_step = false;          // 100
    // Branch angles (degrees) and per-branch upstream/downstream lengths as the
    // plan header gives them for multi-reach junctions.
    Fixed1<float, 5> branch_angle;
    Fixed2<float, junction_reach_max, 3> length;        // lengths across the junction: row i for branch i, three columns as read (ft)
    Fixed1<float, 5> us_length;
    Fixed1<float, 5> ds_length;
};

// The two pier outlines of a pier set.
struct pier_line {
    Array3<float> pts;     // (n, 2, 2): pts(k, 1, s) station, pts(k, 2, s) elevation of outline s
    int32_t num_1 = 0;     // points of outline 1
    int32_t num_2 = 0;     // points of outline 2
};

struct ext_rating_curve {
    Array1<float> wsel_a;  // water surfaces
    Array1<float> flow_a;  // flows, ascending
    int32_t num = 0;
};

struct gate_rating_curve {
    Array1<float> wsel_a;  // (nw) headwater elevations
    Array1<float> open_a;  // (ng) gate openings, ascending
    Array2<float> flow_a;  // (nw, ng)
    int32_t nw = 0;
    int32_t ng = 0;
    bool is_above_wsel = false;
    bool is_below_wsel = false;
    bool is_above_open = false;
    bool is_below_open = false;
};

// Lake-outflow regulation structure (28 words).
struct old_river_rec {
    float frac = 0.0f;             // 1  target share of the total flow
    float w2 = 0.0f;               // 2
    Array1<float> frac_prof_a;     // 3-20 per profile
    float q_div_desired = 0.0f;    // 21
    float q_div_act = 0.0f;        // 22
    int32_t node_div_us = 0;       // 23
    int32_t node_div_ds = 0;       // 24
    int32_t node_out_us = 0;       // 25
    int32_t node_out_ds = 0;       // 26
    bool is_active = false;        // 27
    bool is_prof = false;          // 28
};

inline constexpr int fam_free_max = 120;   // points of a free-flow curve
inline constexpr int fam_curve_max = 60;   // submerged curves of a family
inline constexpr int sub_rc_pt_max = 250;  // points of a submerged curve

// One submerged-flow curve of a family.
struct sub_rc {
    int32_t num_pt = 0;                     // points, at most 250
    float tw_elev = 0.0f;                   // tailwater elevation of the curve
    Fixed1<float, sub_rc_pt_max> hw_elev;   // headwater elevations, rising
    Fixed1<float, sub_rc_pt_max> flow;      // flows
    int32_t pt_start = 0;                   // start of the next search (2)
};

// A family of rating curves of a structure.
struct fam_rc {
    bool is_frc = false;                    // the family was given in the geometry file
    Fixed1<float, 6> frc_val6;              // six family values in file order
    int32_t num_free = 0;                   // points of the free-flow curve
    int32_t num_curves = 0;                 // submerged curves
    int32_t flow_dir = 0;                   // 1 positive only, -1 negative only, else both
    int32_t frc_int = 0;
    float frc_real_a = 0.0f;
    float rev_elev = 0.0f;                  // above it flow against flow_dir is allowed
    int32_t free_start = 0;                 // start of the next free-curve search (2)
    Fixed1<float, fam_free_max> free_elev;  // headwater elevations of the free-flow curve
    Fixed1<float, fam_free_max> free_flow;  // flows of the free-flow curve
    Fixed1<sub_rc, fam_curve_max> curve;    // submerged curves by rising tailwater
    int32_t curve_start = 0;                // start of the next curve search (2)
    bool is_pos_only = false;
    bool is_neg_only = false;
};

namespace mod_data {
extern Array1<::wep::fam_rc> fam_rc_a;                      // (num_br + num_i_weir + num_cuv)
extern Array1<::wep::reach> reach;                          // (num_reach)
extern Array1<::wep::junction> junction;                    // (num_junction)
extern Array1<::wep::pier_line> pier_line_a;                // (num_xs_pier, at least 1)
extern Array1<::wep::ext_rating_curve> ext_rating_curve_a;  // (num_ext_rating_curve)
extern Array1<::wep::gate_rating_curve> gate_rating_curve_a;// (num_gate_rating_curve)
extern old_river_rec old_river;
extern Array1<breach_i> levee_breach_a;                     // levee breaches of post-processor runs

void md_init_reach_j_ws(int32_t num_reach, int32_t num_junction, int32_t num_xs);
void md_pier_line(int32_t npp, int32_t n);
void md_init_ext_rating_curve(int32_t i, int32_t n);
void md_init_gate_rating_curve(int32_t i, int32_t ng, int32_t nw);
void md_init_levee_breach(int32_t n);

// Whether two reaches carry the same river (the steady and the unsteady set-up compare names each their own way).
using same_river_test = bool (*)(const ::wep::reach&, const ::wep::reach&);

// Links the reaches listed at junction jn to it, passing over reach numbers outside the table:
// the junction's node at each reach end, the reach's junction flag and its place in the
// junction's list, and, where a side lists more than one reach, the main pair: a reach of that
// side with the last reach of the other side that carries its river. The main pair is not
// cleared first.
void link_junction_reaches(::wep::junction& jn, same_river_test same_river);
}  // namespace mod_data

}  // namespace wep
