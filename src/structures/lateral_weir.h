// Flow over the weir crest of a lateral structure, whose crest, headwater water surface and
// tailwater water surface all vary linearly along each piece of the structure's stationing.
//
//   lw_q_w         the whole weir: walks the merged stationing, cuts out the clip stretches
//                  (gate openings), fills the per-segment arrays and the weir summary
//   lw_weir        one crest segment: wet test, direction of flow, cut at the water line,
//                  closed-form integral of C h^1.5 with a linear head, submergence, the
//                  derivatives ("LW_DZ" differences or the 0.75..1 ramp), breach flow and area;
//                  also the flow area and wetted perimeter used by the 2D face tables
//   lw_c_hager     Hager's lateral-weir coefficient of a crest segment
//   lw_hager_data  the coefficient's settings from the structure record
//   lw_clip_build  the clip stretches of a structure, sorted by start station; more than the
//                  clip record holds, or a stretch that ends before it starts, stops the run
//
// Stations are in the working stationing (first crest point at 0), elevations in ft, flows in
// cfs; flow from the headwater to the tailwater side is positive. Module data read:
// mod_un_custom ("LW_DZ"), mod_data::gravity. Nothing is kept between calls
// of lw_q_w: the levels a vertical crest step uses live in the walk's own record.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/markers.h"
#include "state/bridge_culvert_weir.h"
#include "state/lateral_structure.h"
#include "state/xs_record.h"

namespace wep {

// A value along a stretch of the structure: a x + c.
struct lw_line {
    float a = 0.0f;
    float c = 0.0f;
    float at(float x) const { return a * x + c; }
};

// The lines of one stationing segment: headwater water surface, headwater energy, tailwater
// water surface and, for a tailwater reach, its bed.
struct lw_seg_lines {
    lw_line ws_hw;
    lw_line eg_hw;
    lw_line ws_tw;
    lw_line bed_tw;
};

// What the weir reads of a lateral structure and its computation state.
struct lw_weir_data {
    std::span<const float> sta;                  // merged stationing, increasing from 0
    std::span<const lw_seg_lines> lines;         // per stationing segment (sta.size() - 1)
    std::span<const float> wcrest_sta;           // working crest stations (every sta is one)
    std::span<const float> wcrest_el;            // working crest elevations (>= 1e38 undefined)
    std::span<const lw_line> crest;              // per crest segment; a = 3.4e38 for a vertical step
    std::span<const bool> seg_no_pos;            // per segment: positive flow not taken (may be empty)
    std::span<const bool> seg_no_neg;            // per segment: negative flow not taken (may be empty)
    const clip* clips = nullptr;                 // clip stretches, sorted (lw_clip_build); null: none
    bool is_tw_avg = false;                      // one tailwater level for the whole structure
    bool is_tw_bed = false;                      // water drawn from the tailwater passes over no
                                                 // crest below the lines' bed_tw (a reach)
    // a crest segment whose two water surfaces cross within it flows each part its own way, and
    // a drowned broad crest's changes with the two levels follow the submergence table's slope
    // (lw_un_rec::is_pond_weir)
    bool is_pond_weir = false;
    float weir_coef = 0.0f;                      // weir coefficient of the crest
    float sta_offset = 0.0f;                     // first crest station as read minus the working one
    float elmin_weir = 0.0f;                     // lowest crest elevation
    int32_t n_gate_grp = 0;                      // gate groups (copied to the summary)
    // Hager's coefficient
    bool is_hager = false;
    float weir_ht = 0.0f;                        // crest height above the ground P (ft)
    float crest_wd = 0.0f;                       // crest breadth (broad) or radius (rounded) (ft)
    bool is_hgr_slope = false;
    float hgr_slope = 0.0f;                      // given bed slope
    bool is_hgr_angle = false;
    float hgr_angle = 0.0f;                      // angle of the structure (degrees)
    std::span<const float> hw_sta;               // weir station of each headwater section
    std::span<const float> hw_bed_slope;         // bed slope of the interval beginning there
    // Breach
    bool is_brch_coef = false;                   // a breach coefficient applies over brch_coef's span
    weir_c_sta brch_coef{};                      // coefficient, span, switch
    float brch_sta_l = undefined;                // edges of the breach opening
    float brch_sta_r = undefined;
};

// Per-segment results (one entry per stationing segment, cleared by the caller) and the
// switches of the computation state that the weir sets.
struct lw_weir_arrays {
    std::span<float> q_weir_sta, q_sta, q_sta_hw, q_sta_tw;
    std::span<float> area_sta_hw, area_sta_tw, seg_area_hw;
    std::span<float> dqdz_hw_sta, dqdz_tw_sta;
    bool is_no_weir = false;  // set when the weir coefficient is not usable
    bool is_dry = true;       // cleared when the weir has a positive head somewhere
};

// The weir summary of one evaluation. The caller resets w_sta_start, w_sta_end (3.4e38),
// q_brch and a_brch (0) before each evaluation.
struct lw_weir_out {
    float q_weir = undefined;       // total weir flow taken into the segments
    float w_length = undefined;     // wetted crest length
    float w_area = undefined;       // flow area over the crest
    float w_depth_avg = undefined;  // mean depth
    float w_head_max = undefined;   // largest head over the crest
    float w_dh_max = undefined;     // largest headwater height above the higher of crest and tailwater
    float w_sub = undefined;        // flow-weighted submergence ratio
    float w_coef = undefined;       // flow-weighted coefficient
    float w_el_min = undefined;     // lowest crest elevation
    int32_t n_gate_grp = 0;
    bool is_weir_wet = false;
    float w_sta_start = undefined;  // first wetted station (user stationing)
    float w_sta_end = undefined;    // last wetted station (user stationing)
    float q_brch = 0.0f;            // signed flow over the breach opening
    float a_brch = 0.0f;            // flow area over the breach opening
    bool operator==(const lw_weir_out&) const = default;
};

// Running sums of one weir evaluation (zeroed by lw_q_w, added to by lw_weir).
struct lw_weir_acc {
    float h_max = 0.0f;
    float h_diff_max = 0.0f;
    float q_sub_total = 0.0f;
    float q_sub = 0.0f;
    float q_coef_total = 0.0f;
    float q_coef = 0.0f;
    float area_w = 0.0f;
    float length_w = 0.0f;
    float wp_length = 0.0f;  // wetted perimeter of the crest
};

// Flow of the stationing segment being walked and its derivatives by the headwater and the
// tailwater water surface.
struct lw_seg_flow {
    float q = 0.0f;
    float d_qz_us = 0.0f;
    float d_qz_ds = 0.0f;
};

// Levels a vertical crest step uses: the higher of headwater and tailwater at both ends of the
// last sloped crest segment with defined elevations (none yet: -3.4e38).
struct lw_step_levels {
    float wsel1 = -undefined;
    float wsel2 = -undefined;
};

// One crest segment from x1 to x2 (x2 <= x1: a vertical step) with crest elevations el1, el2
// and crest line `crest` of the segment; the end levels serve the wet test, the flow comes
// from the lines.
struct lw_weir_seg {
    float x1, x2;
    float ws1_hw, ws2_hw;
    float eg1_hw, eg2_hw;
    float ws1_tw, ws2_tw;
    float el1, el2;
    lw_line crest;
};
void lw_weir(const lw_weir_data& d, lw_weir_out& lo, weir_i& weir, lw_step_levels& keep, const lw_weir_seg& s,
             const lw_seg_lines& ln, lw_seg_flow& f, lw_weir_acc& acc);

// Hager's coefficient for the crest segment from x_start to x_end with head `head` (water
// surface above the crest) and energy head `head_eg`.
float lw_c_hager(const lw_weir_data& d, const weir_i& weir, float x_start, float x_end, float head, float head_eg);

// Copies the lateral-weir coefficient settings of structure record r into d; hw_sta and
// hw_bed_slope are the weir stations of the headwater sections and the bed slopes of the
// intervals beginning there (set at job start; may be empty when the record gives the slope).
// Without a given slope a crest segment takes the slope of the interval that holds its centre,
// the nearest interval when the centre lies outside the sections; no interval, or a slope not
// computed (3.4e38), counts as a level bed.
void lw_hager_data(const l_weir_i& r, std::span<const float> hw_sta, std::span<const float> hw_bed_slope,
                   lw_weir_data& d);

// The whole weir for the highest headwater energy eg_max along the structure.
void lw_q_w(const lw_weir_data& d, lw_weir_arrays& lc, lw_weir_out& lo, weir_i& weir, float eg_max);

// Clip stretches [sta1(j), sta2(j)] into `out`, sorted by start station. The header lines name
// the structure in the failure message.
void lw_clip_build(std::span<const float> sta1, std::span<const float> sta2, const std::string& header1,
                   const std::string& header2, clip& out);

}  // namespace wep
