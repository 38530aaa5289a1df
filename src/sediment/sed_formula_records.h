// Working records of the sediment formulas: the hydraulics of one sediment cross
// section for the increment (sed_c) and its capacity and output record (sed_o).
// Both belong to the caller (the section step of the run loop, or the
// transport-potential report); the formulas read sed_c and write sed_o and the grain
// shear velocities and bed shear stress of sed_c.
//
// Arrays of 3 are indexed by sediment subsection (2 is the channel; all three are
// equal when a section has one subsection). Units: ft, ft2, ft3/s, ft/s, lb/ft2,
// tons/day. A real at or above 1e38 is "not set" (wep::undefined).
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "core/markers.h"
#include "state/sed_class_count.h"

namespace wep {

// Hydraulics of one sediment cross section for the increment. The section hydraulics
// name some fields differently (their name -> field): q_total -> q, mann_n -> mann_n_ch,
// q_a -> q_sub_a, depth_a -> hyd_depth_a, hr_a -> hyd_rad_a, efd_a -> eff_depth_a,
// efw_a -> eff_width_a, width_a -> top_width_a, depth_tr_a -> depth_a, width_tr_a ->
// width_a, wp_a -> wet_perim_a, k_a -> conv_a.
struct sed_c {
    float q = 0.0f;                 // flow of the section (ft3/s)
    float wsel = 0.0f;              // water surface (ft)
    float mann_n_ch = 0.0f;         // Manning's n of the channel
    float froude_ch = 0.0f;         // Froude number of the channel
    Fixed1<float, 3> q_sub_a;       // flow by subsection (ft3/s)
    Fixed1<float, 3> hyd_depth_a;   // area / top width (ft)
    Fixed1<float, 3> hyd_rad_a;     // area / wetted perimeter (ft)
    Fixed1<float, 3> eff_depth_a;   // effective depth (ft)
    Fixed1<float, 3> eff_width_a;   // effective width (ft)
    Fixed1<float, 3> top_width_a;   // top width (ft)
    Fixed1<float, 3> depth_a;       // depth of the set's depth method (ft)
    Fixed1<float, 3> width_a;       // width of the set's depth method (ft)
    Fixed1<float, 3> vel_a;         // velocity (ft/s)
    Fixed1<float, 3> area_a;        // flow area (ft2)
    Fixed1<float, 3> wet_perim_a;   // wetted perimeter (ft)
    Fixed1<float, 3> conv_a;        // conveyance (ft3/s)
    float slope = 0.0f;             // energy slope
    float shear_stress = 0.0f;      // bed shear stress (lb/ft2)
    Fixed1<float, 2> shear_vel_grain_a;  // grain shear velocity: 1 Toffaleti, 2 Manning-Strickler (ft/s)
    Fixed1<float, num_class_all> dep_eff_a;    // deposition efficiency by class (0 to 1)
    Fixed1<float, num_class_all> ero_eff_a;    // entrainment efficiency by class (0 to 1)
    float depth_equil = 0.0f;       // equilibrium depth (ft)
    float wt_trans_max = 0.0f;      // mass available to the Thomas transfer (tons)
    float active_depth = 0.0f;      // active-layer thickness (ft)
    float d90_active = 0.0f, d65_active = 0.0f, d50_active = 0.0f;  // active-layer diameters (ft)
    // Written by the section hydraulics along with the values above.
    float eg = 0.0f;                // energy grade elevation of the section (ft)
    float t_van_rijn = 0.0f;        // transport stage of the van Rijn predictor (set only by it)
    float k_total = 0.0f;           // conveyance of the whole section (ft3/s)
    int32_t nxs = 0;                // cross-section index the record was computed for
    // Wetted slices of the flow distribution at wsel (sed_c_slices), left to right.
    float sta_wet_l = 0.0f;         // left water edge (ft)
    float sta_wet_r = 0.0f;         // right water edge (ft)
    int32_t num_slice = 0;          // slices in use (at most sed_slice_max)
    Fixed1<float, 750> slice_sta_l_a;  // left station of each slice (ft)
    Fixed1<float, 750> slice_sta_r_a;  // right station (ft)
    Fixed1<float, 750> slice_q_a;      // flow (ft3/s; at or above 1e38 not computed)
    Fixed1<float, 750> slice_area_a;   // flow area (ft2)
    Fixed1<bool, 750> is_slice_ineff_a;  // the slice is an ineffective flow area
};

inline constexpr int sed_slice_max = 750;  // slices of the table of sed_c

// Capacity and output record of a section: capacities by subsection, class and slot
// (slot m = 1..7 the result of function m: 1 Ackers-White, 2 Engelund-Hansen,
// 3 Laursen-Copeland, 4 Meyer-Peter Mueller, 5 Toffaleti, 6 Yang, 7 Wilcock-Crowe;
// slot 0 the selected function's values; slot 8 not written by the formulas).
struct sed_o {
    float capacity_a[3][num_class_max][9] = {};     // (subsection, class, slot) tons/day
    float capacity_total_a[8][4] = {};   // (slot 1..8, 0 total / 1..3 subsection) tons/day
    Fixed1<float, num_class_all> w_fall_a;          // fall velocity by class (ft/s)
    float shear_vel = 0.0f;              // shear velocity of the last kernel call (ft/s)
    int method = 0;                      // function whose values are in slot 0
    Fixed2<float, num_class_all, 4> g_toff_zone_a;  // (class, zone 1 upper 2 middle 3 lower 4 bed) tons/day
    // The last class sweep of a slot: its slot, and the classes it may have computed; the
    // sweep left every other class of the slot "not computed" (slot 0: no sweep known).
    int swept_slot = 0;
    int swept_first = 1;
    int swept_last = num_class_max;

    // 1-based subsection s, class k, slot 0..8.
    float& cap(int s, int k, int slot) { return capacity_a[s - 1][k - 1][slot]; }
    float cap(int s, int k, int slot) const { return capacity_a[s - 1][k - 1][slot]; }
    // slot 1..8; e = 0 total, 1..3 subsection.
    float& total(int slot, int e) { return capacity_total_a[slot - 1][e]; }
    float total(int slot, int e) const { return capacity_total_a[slot - 1][e]; }
};

// A capacity at or above 1e38 is "not computed".
inline bool sed_is_set(float v) { return v < 1.0e38f; }

}  // namespace wep
