// Discharge coefficient C of a contracted bridge opening, from the opening's ratios:
//
//   co_in       contracted-opening input of a bridge, by name
//   co_in_from  co_in from the 33 words of the bridge record's contracted-opening block
//   co_calc     ratios of the opening and of the approach flow for one water-surface trial, and C
//   gridpt      bilinear look-up with the end values held beyond each axis
//   b_co_c_w    table procedure: base coefficient of the left abutment's type times up to nine
//               adjustment factors (Froude, rounding, wingwalls, depth, embankment projection,
//               wingwall angle, piers or piles, guide-bank length and shape)
//   b_co_c_t    abutment-type procedure: each abutment from the curves of its type,
//               interpolated by the embankment's slope angle, times the adjustments that do not
//               depend on the abutment, the two sides weighted by their conveyance
//   b_co_t0     those non-abutment adjustments (guide banks, piers or piles, eccentricity, T)
//   b_co_side   one abutment of the abutment-type procedure, before the adjustments
//   b_co_slope_angle  the angle (degrees) of an embankment slope given as horizontal over vertical
//
// Both procedures return C <= 1. Ratios are over the effective opening width b; angles in
// degrees; the abutment types are 1 vertical embankment and abutment, 2 vertical embankment
// with sloping abutment, 3 spill-through, 4 sloping embankment with vertical abutment and
// wingwalls (the bridge reader refuses other types).
#pragma once

#include <array>
#include <cstdint>

#include "core/markers.h"
#include "state/bridge_culvert_weir.h"

namespace wep {

struct co_in {
    float b_open = 0.0f;                        // opening width (ft)
    float phi = 0.0f;                           // skew angle (degrees)
    float el_crest_l = 0.0f, el_crest_r = 0.0f; // embankment crest elevations (ft)
    float el_toe_l = 0.0f, el_toe_r = 0.0f;     // abutment toe elevations (ft)
    float slope_emb_l = 0.0f, slope_emb_r = 0.0f;    // embankment side slopes (H:V)
    float slope_abut_l = 0.0f, slope_abut_r = 0.0f;  // abutment face slopes (H:V)
    float len_abut_l = 0.0f, len_abut_r = 0.0f;      // abutment lengths at the crest (ft)
    float r_entrance = 0.0f;                    // entrance rounding radius (ft)
    float theta_wing = 0.0f;                    // wingwall angle (degrees)
    float len_wing = 0.0f;                      // wingwall length (ft)
    float len_guide = 0.0f;                     // guide-bank length (ft)
    float guide_b = undefined;                  // second-kind guide-bank value
    float guide_a = undefined;                  // first-kind guide-bank value
    float sta_cl = 0.0f;                        // user's centre-line station (ft)
    int32_t type_abut_l = 1, type_abut_r = 1;   // abutment types 1-4
    bool is_piers = false, is_piles = false;
    bool is_guide = false, is_guide_2 = false;
    bool is_sta_cl = false;
    bool is_table = false;                      // C by the table procedure
    std::array<bool, 5> is_loss_step{};         // steps into 1, 2, 3, approach 1, approach 2 keep their loss coefficients
    bool is_fslope_gm = false;                  // friction slope by the geometric mean in every step
};

// The block's words in order: 19 reals (b_open to sta_cl), the two abutment types, then the
// twelve logicals is_piers, is_piles, is_guide, is_guide_2, is_sta_cl, is_table, is_loss_step
// 1-5, is_fslope_gm. The record keeps the logicals in word order 22-33 (co_l3 22-25, co_l4a
// 26-28, co_l4b 29-30, co_l3e 31, co_l4c 32, co_l2 33), whatever line they were read from.
co_in co_in_from(const co_i& rec);

struct co_calc {
    float cd = 1.0f;                 // discharge coefficient C
    float ws_1 = 0.0f, ws_3 = 0.0f;  // trial water surfaces of the approach record and section 3 (ft)
    float m = 0.0f;                  // channel contraction ratio
    float b = 0.0f;                  // effective opening width (ft)
    float len_l = 0.0f, len_r = 0.0f;
    float l_b = 0.0f, l_b_l = 0.0f, l_b_r = 0.0f;
    float x_b = 0.0f, x_b_l = 0.0f, x_b_r = 0.0f;
    float r_b = 0.0f, w_b = 0.0f;
    float ecc = 1.0f;                // smaller over larger conveyance beside the projected opening
    float ya_b = 0.0f;
    float t = 0.0f;                  // approach water surface above el_ref (ft)
    float y_3 = 0.01f;               // hydraulic depth of section 3 (ft)
    float dh = 0.0f;                 // ws_1 - ws_3 when t > 0 (ft)
    float dl_b = 0.0f, dl_bd = 0.0f;
    float j = 0.0f;                  // pier or pile area over the gross area of section 3
    float froude = 0.0f;             // Froude number of section 3
    float k_l = 0.0f, k_r = 0.0f;    // conveyance left and right of the projected opening
    float el_bed_3 = 0.0f, el_ref = 0.0f;
    float k_q = 0.0f, k_t = 0.0f;
    float sta_as = 0.0f;
    std::array<float, 6> ws_calc{};  // approach 1, approach 2, sections 1-4 (ft)
    std::array<float, 6> ws_trial{};
    int32_t n_above = 0;
    float sta_l3 = 0.0f, sta_r3 = 0.0f;  // conveying edges of section 3 (kept when a result has no slices)
};

// Bilinear look-up of table t (ni by nj values, the xi index fastest) at (x, y); beyond either
// axis the end values hold.
float gridpt(int ni, const float* xi, int nj, const float* xj, const float* t, float x, float y);

// Table procedure: writes c.cd from the left abutment's data and the ratios of c.
void b_co_c_w(const co_in& ci, co_calc& c);

// Abutment-type procedure: writes c.cd, and leaves l_b and x_b at the right side's values.
void b_co_c_t(const co_in& ci, co_calc& c);

// Coefficient of one abutment of type `type` with embankment slope `slope` (H:V), using c.l_b
// and c.x_b of that side, without the non-abutment adjustments.
float b_co_side(const co_in& ci, const co_calc& c, int type, float slope);

// Product of the adjustments that do not depend on the abutment.
float b_co_t0(const co_in& ci, const co_calc& c);

// Angle of an embankment slope (H:V) in degrees: 90 - atan(slope).
float b_co_slope_angle(float slope);

}  // namespace wep
