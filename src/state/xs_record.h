// The cross-section working record and its sub-records.
//
//   se_line         a station-elevation line of up to 750 points
//   levee, encr_opt, ineff, encrbl, clip, q_dist, p_debris_set, ice_i, ht_xs_i,
//   elmin, in_rc, pilot, mann_v, mann_tab_flow, mann_tab_seasonal, wsel_obs,
//   wsel_obs_rtc, io_encr, p_debris_pt       the records the section is built from
//   xs_i            everything the hydraulics need for one section
//   md_xs_i, md_nxs_i, md_xs_pi, md_xs_ss, md_x_any   the accessors
//   ge_xs_i         fills an xs_i from the packed arrays of mod_data
//
// Module data read: the per-section arrays of mod_data (declared here for the
// record element types), node_a, npr, job_c_sav, wsprof_ice, se_data_a.
// Stations and elevations in ft (or m), flows in cfs (or m3/s).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"
#include "core/sparse_array.h"
// (mod_data.h includes this header; size_rec and total_rec are declared there)
#include "state/node.h"

namespace wep {

inline constexpr int se_line_max = 750;   // points of a station-elevation line
inline constexpr int clip_max = 227;      // clipped ranges of a section
inline constexpr int n_max = 500;         // roughness entries of a section
inline constexpr int ineff_max = 10;      // ineffective-flow areas
inline constexpr int encr_bl_max = 26;    // encroachment blocks
inline constexpr int q_dist_sta_max = 801;// flow-distribution stations
inline constexpr int pier_max = 125;      // piers with debris
inline constexpr int n_tab_max = 50;      // points of a flow or seasonal roughness table
inline constexpr int in_rc_max = 50;      // points of an inline rating curve
inline constexpr int mann_v_max = 20;     // elevation levels / stations of a vertical n table
inline constexpr int wsel_obs_rtc_max = 100;  // points of an observed-stage rating curve

// A station-elevation line.
struct se_line {
    Fixed1<float, se_line_max> sta;  // stations, increasing (ft)
    Fixed1<float, se_line_max> el;   // elevations (ft)
    int32_t num = 0;                 // points in use
    bool operator==(const se_line&) const = default;
};

// Levees of a section (12 words).
struct levee {
    float sta_l = 0.0f;        // 1  left levee station
    float el_l = 0.0f;         // 2  left crest; undefined when none
    float w03 = 0.0f, w04 = 0.0f;
    float sta_r = 0.0f;        // 5  right levee station
    float w06 = 0.0f;
    float el_r = 0.0f;         // 7  right crest; undefined when none
    float w08 = 0.0f;
    bool is_l = false;         // 9  left levee present
    bool is_r = false;         // 10 right levee present
    int32_t w11 = 0, w12 = 0;  // 11-12 (cleared with the presence switches)
    bool operator==(const levee&) const = default;
};

// Floodway-encroachment values for the current profile (15 words).
struct encr_opt {
    float val_l = 0.0f, val_r = 0.0f;      // 1, 2
    float val_l_1 = 0.0f, val_r_1 = 0.0f;  // 3, 4
    float val_l_2 = 0.0f, val_l_3 = 0.0f;  // 5, 6
    float opt_1 = 0.0f, opt_2 = 0.0f;      // 7, 8
    float tol_1 = 0.0f;                    // 9  0.01
    float tol_2 = 0.0f;                    // 10 0.001
    int32_t max_iter = 0;                  // 11 20
    int32_t method = 0;                    // 12 method of the profile (0 none)
    int32_t opt_3 = 0;                     // 13
    bool is_encr = false;                  // 14
    bool is_encr_any = false;              // 15
    bool operator==(const encr_opt&) const = default;
};

// Ineffective-flow areas (42 words).
struct ineff {
    Fixed1<float, ineff_max> sta_beg;
    Fixed1<float, ineff_max> sta_end;
    Fixed1<float, ineff_max> el;      // undefined when not given
    int32_t num = 0;
    bool is_on = false;
    Fixed1<bool, ineff_max> is_perm;
    bool operator==(const ineff&) const = default;
};

// Encroachment stations and blocks (85 words).
struct encrbl {
    float sta_l = 0.0f, sta_r = 0.0f;     // 1, 2 encroachment stations of the profile
    Fixed1<float, encr_bl_max> bl_sta_beg;
    Fixed1<float, encr_bl_max> bl_sta_end;
    Fixed1<float, encr_bl_max> bl_el;
    int32_t num_bl = 0;                   // 81
    bool is_sta = false;                  // 82
    bool is_sta_l = false, is_sta_r = false;  // 83, 84
    bool is_bl = false;                   // 85
    bool operator==(const encrbl&) const = default;
};

// Clipped station ranges (456 words).
struct clip {
    Fixed1<float, clip_max> sta_beg;
    Fixed1<float, clip_max> sta_end;
    int32_t num = 0;
    bool is_on = false;
    bool operator==(const clip&) const = default;
};

// Flow-distribution subdivision stations (808 words).
struct q_dist {
    Fixed1<float, q_dist_sta_max> sta;
    int32_t num = 0;        // 802
    int32_t w803 = 0;
    Fixed1<int32_t, 3> num_sub;  // 804-806 LOB, channel, ROB
    int32_t w807 = 0;
    bool is_on = false;     // 808
    bool operator==(const q_dist&) const = default;
};

// Pier debris (628 words).
struct p_debris_set {
    Fixed1<float, pier_max> sta;
    Fixed1<float, pier_max> val_2;
    Fixed1<float, pier_max> half_width;
    Fixed1<float, pier_max> el_gr;     // derived
    Fixed1<float, pier_max> el_beg;
    float el_beg_min = 0.0f;           // derived
    int32_t num = 0;
    bool is_on = false;
    bool operator==(const p_debris_set&) const = default;
};

// Per-section pointer to its pier-debris set and the switch that debris applies.
struct p_debris_pt {
    int32_t index = 0;
    bool is_on = false;
    bool operator==(const p_debris_pt&) const = default;
};

// Ice cover (24 words).
struct ice_i {
    Fixed1<float, 8> val;       // 1-8: word 1 value, 2-4 thickness LOB/ch/ROB, 5-8 further values
    float sg = 0.0f;            // 9  fraction of the thickness below the WS
    Fixed1<float, 10> val_2;    // 10-19 further values
    bool is_ice = false;        // 20
    bool is_ice_2 = false;      // 21
    Fixed1<bool, 3> is_thick;   // 22-24
    float& thick(int k) { return val(k + 1); }  // k = 1 LOB, 2 channel, 3 ROB
    float thick(int k) const { return val(k + 1); }
    // Ice-jam words by name (word w is val_2(w - 9); switches held as 1 or 0):
    // 10 friction angle, 11 porosity, 12 K1, 13 largest velocity, 14 reserved,
    // 15 further value, 16 reserved switch, 17 given channel ice n kept,
    // 18 section in a jam, 19 jam over the whole section.
    float& jam_word(int w) { return val_2(w - 9); }
    float jam_word(int w) const { return val_2(w - 9); }
    bool operator==(const ice_i&) const = default;
};

struct ht_xs_i {
    int32_t w[4] = {};
    bool operator==(const ht_xs_i&) const = default;
};

// Lowest-point record of the working ground line (31 words, filled by se_elmin).
struct elmin {
    Fixed1<float, 31> w;
    bool operator==(const elmin&) const = default;
};

// Inline rating curve (106 words).
struct in_rc {
    Fixed1<float, in_rc_max> el;
    Fixed1<float, in_rc_max> q;
    int32_t num = 0;
    float w102 = 0.0f, w103 = 0.0f;
    bool is_not_below = false;
    bool is_on = false;
    int32_t w106 = 0;
    bool operator==(const in_rc&) const = default;
};

// Pilot channel (6 words).
struct pilot {
    float n_pilot = 0.0f;
    float width = 0.0f;
    float el = 0.0f;
    float el_2 = 0.0f;
    bool is_pilot = false;
    bool is_el_2 = false;
    bool operator==(const pilot&) const = default;
};

// Roughness varying with elevation (423 words).
struct mann_v {
    Fixed1<float, mann_v_max> el;
    Fixed2<float, mann_v_max, mann_v_max> n_el;  // (station, level)
    int32_t num_sta = 0;
    int32_t num_el = 0;
    float w423 = 0.0f;
    bool operator==(const mann_v&) const = default;
};

// Roughness factor by flow for a node range (103 words).
struct mann_tab_flow {
    Fixed1<float, n_tab_max> q;
    Fixed1<float, n_tab_max> fac;
    int32_t ns_beg = 0, ns_end = 0;
    int32_t num = 0;
};

// Roughness factor by date for a node range (203 words).
struct mann_tab_seasonal {
    Fixed1<float, n_tab_max> fac;
    Fixed1<int32_t, n_tab_max> jul;    // Julian day in the current year (rewritten at use)
    Fixed1<int32_t, n_tab_max> month;
    Fixed1<int32_t, n_tab_max> day;
    int32_t ns_beg = 0, ns_end = 0;
    int32_t num = 0;
};

// Observed water surface.
struct wsel_obs {
    Array1<float> wsel_a;   // per profile
    float dist = 0.0f;      // distance downstream of the section (ft)
    int32_t ns = 0;
    int32_t nrtc = 0;
    bool is_rtc = false;
};

// Observed-stage rating curve (201 words).
struct wsel_obs_rtc {
    Fixed1<float, wsel_obs_rtc_max> stage;
    Fixed1<float, wsel_obs_rtc_max> q;
    int32_t num = 0;
};

// Encroachment-analysis set applying from node ns downstream.
struct io_encr {
    int32_t ns = 0;
    Array2<float> val_a;      // (2, num_prof)
    float opt_1 = 0.0f, opt_2 = 0.0f;
    Array1<int32_t> method_a; // (num_prof)
    int32_t opt_3 = 0;
    Array1<bool> is_encr_a;   // (num_prof)
};

// The cross-section working record.
struct xs_i {
    se_line se;                       // working ground line
    Fixed1<se_line, 3> se_set;        // station-elevation sets as stored
    // roughness block (copied together)
    ::wep::mann_v mann_v;
    Fixed2<float, n_tab_max, 2> n_tab_q;
    Fixed2<float, n_tab_max, 2> n_tab_fac;
    Fixed1<int32_t, 2> num_n_tab;
    Fixed1<bool, 2> is_n_tab;
    float n_fac_seas = 1.0f;
    Fixed1<float, n_max> n_sta;
    Fixed1<float, n_max> n_val;
    Fixed1<float, n_max> n_val_in;
    Fixed1<float, n_max> k_sta;
    Fixed1<float, n_max> k_val;
    int32_t spare_n[2] = {};
    float n_fac_cal = 0.0f;
    int32_t num_n = 0;
    int32_t num_k = 0;
    bool is_channel_subdivided = false;
    bool is_channel_composite = false;
    bool is_k = false;
    bool is_mann_v = false;
    bool is_n_tab_q = false;
    bool is_n_seas = false;
    bool is_n_cal = false;
    bool is_n_brownlie = false;
    bool is_n_limerinos = false;
    bool is_n_van_rijn = false;
    // end of the roughness block
    ::wep::levee levee;
    ::wep::encr_opt encr_opt;
    ::wep::ineff ineff;
    ::wep::encrbl encrbl;
    int32_t ksum[4] = {};
    ::wep::clip clip;
    ::wep::clip clip_b;
    ::wep::q_dist q_dist;
    ::wep::p_debris_set p_debris;
    ::wep::ice_i ice;
    ::wep::ht_xs_i ht;
    ::wep::elmin elmin;
    ::wep::in_rc in_rc;
    ::wep::pilot pilot;
    float chst_l = 0.0f, chst_r = 0.0f;
    float wsel_obs = 0.0f;
    float wsel_obs_dist = 0.0f;
    int32_t num_se = 0;
    int32_t ns = 0;
    int32_t nxs = 0;
    int32_t ip_tab = 0;
    int32_t spare_ip = 0;
    bool is_egcont = false;
    bool is_chst_moved = false;
    bool is_near_ib = false;
    bool is_x_tab = false;
    bool is_p_tab = false;
    bool is_wsel_obs_high = false;
    int32_t reserve[14] = {};

    // The special members are defined in the record's own source file, so that the code
    // that builds, copies and destroys this large record is emitted once, not in every
    // file that holds one.
    xs_i();
    xs_i(const xs_i&);
    xs_i(xs_i&&) noexcept;
    xs_i& operator=(const xs_i&);
    xs_i& operator=(xs_i&&) noexcept;
    ~xs_i();
};

// The roughness block of the working record in its field order, one list for the record image
// and for installing a saved block: f(r.field...) for each field of the block, taken from every
// record r given (e.g. f(to.n_val, from.n_val)).
template <class F, class... X>
void each_roughness_field(F&& f, X&... r) {
    f(r.mann_v...);
    f(r.n_tab_q...);
    f(r.n_tab_fac...);
    f(r.num_n_tab...);
    f(r.is_n_tab...);
    f(r.n_fac_seas...);
    f(r.n_sta...);
    f(r.n_val...);
    f(r.n_val_in...);
    f(r.k_sta...);
    f(r.k_val...);
    f(r.spare_n...);
    f(r.n_fac_cal...);
    f(r.num_n...);
    f(r.num_k...);
    f(r.is_channel_subdivided...);
    f(r.is_channel_composite...);
    f(r.is_k...);
    f(r.is_mann_v...);
    f(r.is_n_tab_q...);
    f(r.is_n_seas...);
    f(r.is_n_cal...);
    f(r.is_n_brownlie...);
    f(r.is_n_limerinos...);
    f(r.is_n_van_rijn...);
}

// Byte image of the working record (steady results file): 11853 words in field order.
inline constexpr std::size_t xs_i_words = 11853;
inline constexpr std::size_t xs_i_bytes = xs_i_words * 4;
void encode_xs_i(uint8_t* p, const xs_i& xs);
void decode_xs_i(const uint8_t* p, xs_i& xs);
// Word k (1..xs_i_words) of the image, the same four bytes as encode_xs_i writes there.
void encode_xs_i_word(uint8_t* p, const xs_i& xs, std::size_t k);

namespace mod_data {
extern Array1<::wep::mann_v> mann_v_a;                        // (num_mann_v)
extern Array1<::wep::mann_tab_flow> mann_tab_flow_geo_a;      // (num_mann_tab_flow_geo)
extern Array1<::wep::mann_tab_flow> mann_tab_flow_plan_a;     // (num_mann_tab_flow_plan)
extern Array1<::wep::mann_tab_seasonal> mann_tab_seasonal_geo_a;   // (num_mann_tab_seasonal_geo)
extern Array1<::wep::mann_tab_seasonal> mann_tab_seasonal_plan_a;  // (num_mann_tab_seasonal_plan)
extern Array1<::wep::in_rc> in_rc_a;                          // (num_in_rc)
extern Array2<::wep::levee> levee_a;                          // (3, num_xs)
extern Array1<::wep::ineff> ineff_a;                          // (num_xs)
// (num_xs) encroachment stations and blocks, stored only for the sections that have
// them (a record is 328 bytes; most sections have none): read a(i), write a.edit(i)
extern SparseArray1<::wep::encrbl> encrbl_a;
extern Array1<::wep::io_encr> io_encr_a;                      // (num_io_encr)
// (num_xs) clipped ranges of each section, stored only for the sections that have some
// (a clip record is 1.8 kB; most sections have none): read a(i), write a.edit(i)
extern SparseArray1<::wep::clip> clip_a, clip_b_a;
extern Array1<::wep::clip> clip_ap;                           // (num_xs_pier)
extern Array1<::wep::ice_i> ice_i_a;                          // (num_xs)
extern Array1<::wep::ht_xs_i> ht_xs_i_a;                      // (num_xs)
extern Array1<::wep::pilot> pilot_a;                          // (num_xs)
extern Array1<::wep::p_debris_pt> p_debris_pt_a;              // (num_xs)
extern Array1<::wep::p_debris_set> p_debris_a;                // (num_p_debris)
extern Array1<::wep::wsel_obs> wsel_obs_a;                    // (num_wsel_obs)
extern Array1<::wep::wsel_obs_rtc> wsel_obs_rtc_a;            // (num_wsel_obs_rtc)
}  // namespace mod_data

struct ss_i;
struct crit_i;
struct crit_o;

// What a build of a record does with the points of its lines past each line's count:
// cleared to 0 (the record's byte image holds them), or left as the record held them, for
// working records whose users read no point past a line's count; such a build costs the
// points in use instead of the lines' 750-point capacity.
enum class line_tails { cleared, left };

// Accessors. ns is a node number, nxs a cross-section number, npp a pier set.
void md_xs_i(int32_t ns, xs_i& xs, line_tails tails = line_tails::cleared);
void md_nxs_i(int32_t ns, int32_t nxs, xs_i& xs, line_tails tails = line_tails::cleared);
void md_xs_pi(int32_t ns, int32_t nxs, int32_t& npp, xs_i& xs, line_tails tails = line_tails::cleared);
void md_xs_ss(int32_t ns, node& nd, ss_i& ss, crit_i& ci, crit_o& co, xs_i& xs);
void md_x_any(int32_t& ns, bool& is_us, node& nd, ss_i& ss, crit_i& ci, crit_o& co, xs_i& xs);

// Fills xs from the arrays of mod_data for node ns, section nxs, profile npr
// (npr_max profiles); npp is raised to at least 1; is_pier selects pier set npp.
void ge_xs_i(int32_t ns, int32_t nxs, int32_t npr, int32_t npr_max, int32_t& npp, bool is_pier, xs_i& xs,
             line_tails tails = line_tails::cleared);

// Resets the derived state of a working record (the words ge_xs_i recomputes).
void u_xs_i(xs_i& xs);

// Overlay of the ice results of section xs.nxs in wsprof_ice (a profile's results) on
// xs.ice: thicknesses and roughness of the three subsections; a subsection without ice
// has thickness 0. Nothing changes when the section has no ice results.
void ice_get(const Array1<wsprof>& wsprof_ice, xs_i& xs);

}  // namespace wep
