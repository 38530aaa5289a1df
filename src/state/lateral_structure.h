// Lateral-structure records and their working-record routines.
//
//   lw_crest, lw_side, l_weir_i   records of a lateral structure (its first part has the
//                                 layout of the inline-structure record)
//   crest_of        a crest profile of the points of two station and elevation lists
//   md_lat_w        deep copy of a structure into a working record, completed for profile and time
//   ge_lat_w        completion for the current profile (breach, gate openings, first guesses, weir)
//   ge_lat_w_rule_con  values set by the structure's rule set
//   md_lat_w2       gate openings for the current time; storage-area water surface
//   md_lat_w_update completion of a working record already held
//   mlat_beg        loads the module working record mod_lw::l_weir_i for a lateral node
//
// Module data: mod_data::l_weir_i_a, mod_data::l_weir_c_sta_a (defined here); reads
// mod_data::npr, mod_data::job_c_sav, mod_profile per-profile tables, mod_data::rule_con_a.
// Units: stations and elevations in the plan's length unit, flows in its flow unit.
//
// Name map of the two header lines as the reader lays them out (line 1 has 20 fields; field k+1
// is item k of the table below) and of its other names; the field names below are the ones to
// use in code, and for the items stored under a trailing underscore their accessors (is_hw_ws(), ...).
//   line 1:  weir_coef -> coef_lw, num_se -> crest.num_pt, is_hw_ws -> is_hw_ws_, hw_pos -> hw.i_item,
//            hw_dist -> hw.r_item, is_gate -> is_gate_flow, num_gate, is_q_first -> is_q_first_prof,
//            q_tol -> q_tol_, is_clv, is_hager, is_hager_slope, is_hager_angle, hager_height,
//            hager_slope, hager_crest -> hager_length, hager_angle, is_q_ts, is_hw_store -> is_hw_store_,
//            hw_store -> hw_store_
//   line 2:  is_tw_store -> is_sa, tw_store -> nsa, is_tw_reach -> is_tw_reach_, tw_node -> tw_node_,
//            is_rc, is_rc_weir -> is_rc_weir_, is_div_rule -> is_div_rule_, tw_dist -> tw.r_item,
//            tw_pos -> tw.i_item, is_tw_half -> is_tw_half_, num_hw_pt -> hw.num, num_tw_pt -> tw.num,
//            lat_stage_req -> lat_stage_req_
//   others:  gate_g -> gate, clvrt_g -> clvrt, se_sta_a / se_el_a -> crest.sta_a / crest.elev_a,
//            se_alloc -> crest.num_alloc, se2_* -> cur.*, hw_pt_a -> hw.node_a (river) or hw.face_a (2D),
//            hw_pair_a -> hw.list2_a, node_num -> nsec, lw_num -> nlw, weir_num -> nw,
//            is_simple -> is_weir_line2, is_clv_pos / is_clv_neg -> is_clv_no_pos / is_clv_no_neg,
//            has_breach -> is_breach, is_hw_2d_b / is_tw_2d_b -> is_hw_2d / is_tw_2d (always equal),
//            hw_cell0_a / tw_cell0_a -> hw.cell0_a / tw.cell0_a, hw_seg_a / tw_seg_a -> hw.seg_a / tw.seg_a
#pragma once

#include <cstdint>
#include <span>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/rules.h"
#include "state/structure_counts.h"

namespace wep {

// A crest profile: stations, elevations, point count, allocated element count.
struct lw_crest {
    Dyn1<float> sta_a;     // stations along the structure
    Dyn1<float> elev_a;    // crest elevations at sta_a
    int32_t num_pt = 0;      // number of points
    int32_t num_alloc = 0;   // elements allocated for sta_a and elev_a
};
void deep_copy(lw_crest& dst, const lw_crest& src);
// A crest profile of exactly the first min(sta.size(), el.size()) points of the two lists.
lw_crest crest_of(std::span<const float> sta, std::span<const float> el);

// One side (headwater or tailwater) of a lateral structure.
struct lw_side {
    Dyn1<float> sta_a;            // stations of the side's points along the structure
    float r_item = 0.0f;            // header item (hw: line 1 item 4; tw: line 2 item 8)
    int32_t w_a = 0;                // further word
    Dyn1<float> slope_a;          // hw: channel bed slope per point; tw: per-point value
    int32_t num = 0;                // number of points (line 2 item 11 / 12)
    int32_t w_b = 0;                // further word
    Dyn1<int32_t> node_a;         // node index of each point's cross section
    Dyn1<int32_t> face_a;         // 2D face points
    Dyn1<int32_t> cell_a;         // 2D cells on this side
    Dyn1<int32_t> fv_a;           // 1D finite-volume cell per point
    Dyn2<int32_t> list2_a;        // two-dimensional list (first extent 2)
    float cl = 0.0f;                // control station of the structure on this side
    int32_t cl_cell = 0;            // 2D cell at cl (-1: from gates or culverts, then set by 2D set-up)
    int32_t i_item = 0;             // header item (hw: line 1 item 3; tw: line 2 item 9)
    Fixed1<int32_t, 3> w_c{};  // three words
    Dyn1<float> dyn_a;            // array sized by the set-up
    Fixed1<int32_t, 2> w_d{};  // two words; the second cleared by the reader
    Dyn1<int32_t> cell0_a;        // copy of cell_a as read (both sides the same area)
    Dyn1<int32_t> seg_a;          // per-segment list (sides in different places), sized by the reader
};
void deep_copy(lw_side& dst, const lw_side& src);

// One lateral structure.
struct l_weir_i {
    Fixed1<gate_i, gate_groups_max> gate{};     // 1 gate groups
    Fixed1<clvrt_i, 10> clvrt{};   // 2 culvert groups
    breach_i breach{};                  // 3 breach state with secondary values
    Fixed1<float, 50> rc_elev{};   // 4 outlet rating curve: headwater elevations
    Fixed1<float, 50> rc_q{};      // 5 outlet rating curve: flows
    int32_t num_rc = 0;                 // 6 rating-curve points
    bool w7 = false;                    // 7 not used
    bool is_rc_above = false;           // 8 warning flag
    bool is_rc_below = false;           // 9 warning flag
    // 10 lateral-only block (62 words)
    float rc_sta = 0.0f;                // station of the outlet rating curve
    float rc_width = 0.0f;              // width of the outlet rating curve
    float ts_sta = 0.0f;                // station of the outlet time series
    float ts_width = 0.0f;              // width of the outlet time series
    bool is_rc_elmin = false;           // the curve gives the lowest elevation (rating-curve line switch)
    Fixed1<int32_t, 4> rc_cleared{};  // cleared on the rating-curve line
    Fixed1<int32_t, 53> lat_rest{};   // rest of the block
    lw_crest crest;                     // 11-13 crest profile as read
    lw_crest cur;                       // 14-15 crest profile in use
    lw_crest ref;                       // 16-17 reference crest profile
    lw_side hw;                         // 18-27 headwater side
    lw_side tw;                         // 28-37 tailwater side
    Dyn1<float> seg_sta_a;            // 38 segment boundary stations, ascending
    int32_t num_seg = 0;                // 39 number of segment boundaries
    int32_t w39 = 0;
    Dyn1<int32_t> seg_hw_a;           // 40 headwater point per segment
    Dyn1<int32_t> seg_tw_a;           //    tailwater point per segment
    Dyn1<int32_t> seg_hw_cell_a;      // 41 headwater 2D-cell entry per segment
    Dyn1<int32_t> seg_tw_cell_a;      //    tailwater 2D-cell entry per segment
    Dyn1<int32_t> map1_a, map2_a, map3_a, map4_a, map5_a;  // 42 2D face and cell lists
    Fixed1<int32_t, 2> w43{};      // 43
    Dyn1<float> q_cell_a;             // 44 per 2D cell of the structure
    int32_t w45 = 0;                    // 45
    float elmin_crest = 0.0f;           // 46 lowest crest elevation
    float elmin_rc = 0.0f;              //    lowest elevation of the outlet rating curve
    float elmin_gate = 0.0f;            // 47 lowest sill of the open gate groups (3.4e38 none)
    float coef_lw = 0.0f;               // 48 weir coefficient (when not is_hager)
    float ws_first = 0.0f;              // 49 first-guess water surface of the profile
    float q_first = 0.0f;               // 50 first-guess flow of the profile
    float q_tol_ = 0.0f;            // 51 header line 1 item 8
    float elmax_crest = 0.0f;           //    highest crest elevation
    Fixed1<float, 500> sta_c_a{};  // 52 stations of varying weir coefficients
    Fixed1<float, 500> c_sta_a{};  //    coefficients at sta_c_a
    float hager_height = 0.0f;          // 53 crest height above the channel bed
    float hager_length = 0.0f;          //    crest length in the direction of flow
    float hager_slope = 0.0f;           //    channel slope (is_hager_slope)
    float hager_angle = 0.0f;           //    angle of the structure (is_hager_angle)
    Fixed1<int32_t, 2> w54{};      // 54
    int32_t num_c_sta = 0;              //    entries of sta_c_a / c_sta_a in use
    int32_t num_gate = 0;               // 55 gate groups
    int32_t num_clv = 0;                // 56 culvert groups
    int32_t nsec = 0;                   // 57 node index
    int32_t nlw = 0;                    // 58 own index in mod_data::l_weir_i_a
    int32_t nw = 0;                     // 59 weir in mod_data::weir_i_a
    int32_t hw_store_ = 0;            // 60 header line 1 item 19
    int32_t nsa = 0;                    // 61 connected storage area (is_sa)
    Fixed1<int32_t, 2> out_slot{}; // 62 output slots: headwater and tailwater storage-area connection numbers
    int32_t nqd_hw = 0;                 //    2D area of the headwater side
    int32_t nqd_tw = 0;                 //    2D area of the tailwater side
    int32_t tw_node_ = 0;             //    header line 2 item 4
    int32_t w62 = 0;
    int32_t q_ts_pt = 0;                // 63 flow series in mod_un_data::hydro_other_a
    int32_t rule_con_pt = 0;            // 64 rule set
    int32_t nlwc = 0;                   // 65 entry in mod_data::l_weir_c_sta_a
    Fixed1<int32_t, 2> w65{};
    bool is_hw_ws_ = false;            // 66 header line 1 item 2
    bool is_gate_flow = false;          // 67 at least one gate group open
    bool is_gate_prof = false;          // 68 openings of a steady profile from the profile tables
    bool is_clv = false;                // 69 the structure has culverts
    bool is_rc = false;                 // 70 the outlet rating curve is used
    bool is_rc_weir_ = false;            //    header line 2 item 6
    bool is_q_ts = false;               // 71 flow given as a time series
    bool is_weir_line2 = false;         // 72 copy of the weir's is_line2
    bool is_tw_out = false;             // 73 the tailwater is neither a reach nor an area: the flow leaves the model
    bool is_q_first_prof = false;       // 74 first-guess flows per profile follow
    int32_t w75 = 0;                    // 75
    bool is_hw_store_ = false;           //    header line 1 item 18
    bool is_sa = false;                 // 76 connected to storage area nsa
    Fixed1<int32_t, 2> w77{};      // 77
    bool is_hw_2d = false;              // 78 headwater side in a 2D area
    bool is_tw_2d = false;              //    tailwater side in a 2D area
    bool sw79 = false;                  // 79 switch that makes the reader set row 66
    Fixed1<int32_t, 2> w79{};
    bool lat_stage_req_ = false;           //    header line 2 item 13
    // 80 side switches derived by the reader
    bool is_hw_river = false;           //    the headwater side is the river
    bool is_hw_area = false;            //    the headwater side is a storage or 2D area
    bool is_hw_sa = false;              //    the headwater side is a storage area proper
    bool is_tw_sa = false;              //    the tailwater side is a storage area proper
    bool has_tw_pt = false;             //    tailwater points were given
    bool is_tw_reach_ = false;            // 81 header line 2 item 3
    bool is_tw_half_ = false;           //    header line 2 item 10
    bool is_tw_ratio = false;           //    tailwater interpolated between tailwater sections (item 3 on and item
                                        //    10 off, or tailwater points given)
    int32_t w82 = 0;                    // 82 switch of the set-up and flow start
    bool is_breach = false;             //    the structure has breach data
    bool is_velocity = false;           //    copied from the breach record
    bool is_clv_no_pos = false;         // 83 culverts pass no flow headwater -> tailwater
    bool is_clv_no_neg = false;         //    culverts pass no reverse flow
    bool is_div_rule_ = false;            // 84 header line 2 item 7
    bool is_same_area = false;          // 85 both sides the same storage or 2D area
    bool is_area_pair = false;          //    both sides areas, different ones
    bool is_lat_stage = false;          //    river headwater feeding a 2D tailwater as a lateral-stage link
    bool is_c_sta = false;              // 86 weir coefficient varies along the structure
    bool is_rule = false;               // 87 operated by a rule set
    bool is_coef_sta = false;           // 88 breach weir coefficient in l_weir_c_sta_a(nlwc)
    bool is_hager = false;              // 89 Hager's lateral-weir coefficient
    bool is_hager_slope = false;        //    channel slope given
    bool is_hager_angle = false;        //    angle given
    Fixed1<int32_t, 4> w90{};      // 90
    bool is_weir_only = false;          // 91 (with is_lat_stage) no gates, culverts, rating curve or hydrograph
    bool is_tw_pt_river = false;        //    tailwater points given and the tailwater is not a 2D area
    Fixed1<int32_t, 3> w91{};           //    cleared by the reader
    // Finite-volume 1D network (set at job start when the network is solved by finite volumes)
    Dyn1<int32_t> q1d_hw_face_a;        // face of each headwater cross section
    Dyn1<int32_t> q1d_hw_cell_a;        // cell of each headwater segment
    Dyn1<int32_t> q1d_tw_face_a;        // face of each tailwater cross section (reach tailwater)
    Dyn1<int32_t> q1d_tw_cell_a;        // cell of each tailwater segment, or the storage area's cell
    Dyn1<int32_t> q1d_piece_face_a;     // side (face number) of each piece
    Dyn1<int32_t> q1d_piece_bdry_a;     // position of each piece's side in the lateral-face list
    Dyn1<int32_t> q1d_piece_hw_cell_a;  // headwater cell of each piece
    Dyn1<int32_t> q1d_piece_tw_cell_a;  // tailwater cell of each piece (0: outside the system)
    int32_t q1d_num_piece = 0;          // pieces (merged stations - 1)

    // The header items that the record keeps by their place in the two header lines
    // (the fields with a trailing underscore), by name. Use these in code.
    bool& is_hw_ws() { return is_hw_ws_; }          // headwater taken as the water surface (else energy)
    bool is_hw_ws() const { return is_hw_ws_; }
    float& q_tol() { return q_tol_; }            // flow tolerance, a fraction of the flow
    float q_tol() const { return q_tol_; }
    bool& is_hw_store() { return is_hw_store_; }      // the headwater side is a storage or 2D area
    bool is_hw_store() const { return is_hw_store_; }
    int32_t& hw_store() { return hw_store_; }      // its number in mod_data::store_a
    int32_t hw_store() const { return hw_store_; }
    bool& is_tw_reach() { return is_tw_reach_; }       // the tailwater side is a reach of the river network
    bool is_tw_reach() const { return is_tw_reach_; }
    int32_t& tw_node() { return tw_node_; }        // tailwater node number
    int32_t tw_node() const { return tw_node_; }
    bool& is_rc_weir() { return is_rc_weir_; }        // the crest is kept with the outlet rating curve
    bool is_rc_weir() const { return is_rc_weir_; }
    bool& is_div_rule() { return is_div_rule_; }       // the model's diversion-rule structure
    bool is_div_rule() const { return is_div_rule_; }
    bool& is_tw_half() { return is_tw_half_; }       // tailwater interpolation weight one half
    bool is_tw_half() const { return is_tw_half_; }
    bool& lat_stage_req() { return lat_stage_req_; }    // lateral-stage link requested
    bool lat_stage_req() const { return lat_stage_req_; }

    // The special members are defined in the record's own source file, so that the code
    // that builds, copies and destroys this large record is emitted once, not in every
    // file that holds one.
    l_weir_i();
    l_weir_i(const l_weir_i&);
    l_weir_i(l_weir_i&&) noexcept;
    l_weir_i& operator=(const l_weir_i&);
    l_weir_i& operator=(l_weir_i&&) noexcept;
    ~l_weir_i();
};

// Deep copy of a lateral structure (plain fields and the 33 dynamic components).
void deep_copy(l_weir_i& dst, const l_weir_i& src);

namespace mod_data {
extern Array1<l_weir_i> l_weir_i_a;          // lateral structures
extern Array1<weir_c_sta> l_weir_c_sta_a;    // per lateral structure: breach coefficient and range
}  // namespace mod_data

struct node;
struct l_weir_c;

void md_lat_w(int i, l_weir_i& rec, weir_i& weir);
void ge_lat_w(int i, const Array1<weir_i>& weirs, int npr, l_weir_i& rec, weir_i& weir);
void ge_lat_w_rule_con(l_weir_i& rec, weir_i& weir, const rule_con& rc);
void md_lat_w2(int i, l_weir_i& rec, weir_i& weir);
void md_lat_w_update(int i, l_weir_i& rec, weir_i& weir);
void mlat_beg(const node& nd);

}  // namespace wep
