// Inline-structure records and their working-record routines.
//
//   gate_i, breach_i, iw_ext, i_weir_i   records of an inline structure (gate_i and breach_i
//                                        are shared with lateral structures)
//   i_weir_c, sp_i                       navigation-dam state, split-flow entry
//   md_in_w        deep copy of a structure into a working record, completed for the profile and time
//   ge_in_w        completion for the current profile (breach, gate openings, first-guess flow, weir)
//   ge_in_w2       open flags of the gate groups and lowest opening elevations
//   ge_in_w_rule_con  values set by the structure's rule set
//   md_in_w2       gate openings for the current time (unsteady runs)
//   md_in_w_update completion of a working record already held
//   msp_beg        first-guess flow of a structure into its split-flow entry
//   mod_iw::m_i_weir_init, mod_spec::msp_init   list constructors
//   encode_breach_i / decode_breach_i            88-byte image of breach_i
//
// Module data: mod_data::i_weir_i_a (defined here), mod_iw, mod_spec; reads mod_data::npr,
// mod_data::job_c_sav, mod_profile per-profile tables, mod_data::rule_con_a.
// Units: elevations, stations and openings in the plan's length unit, flows in its flow unit.
//
// Name map. The readers of the run files describe these records with other names; the field
// names below are the ones to use in code.
//   gate_i:  g_width -> width, g_trun_ht -> trunnion_height, g_open -> opening, g_height -> height,
//            g_height2 -> opening_max, g_sill -> invert, g_top -> top_elev, g_coef -> coef_discharge,
//            g_orif_coef -> coef_orifice, g_trun_exp -> trunnion_exp, g_open_exp -> opening_exp,
//            g_head_exp -> head_exp, g_weir_coef -> coef_weir, g_h_design -> weir_head_design,
//            g_weir_ht -> weir_height, g_sta -> sta, g_sta2 -> sta_org, g_stab_exp -> stability_exp,
//            g_steady_r -> sed_close_elev, g_nopen -> num_open, g_nsta -> num_sta, g_pt -> gate_no,
//            g_rc_pt -> gate_rc_pt, g_sharp_case -> weir_class, is_g_ogee -> is_weir_ogee,
//            is_g_sharp -> is_weir_sharp, is_g_sharp_a -> is_weir_coef_kc, is_g_sharp_b -> is_weir_coef_rb,
//            is_g_h_centre -> is_half_head, is_g_rc -> is_gate_rc, then by word position
//            is_g_opt -> is_overflow, is_g_overflow -> is_open_top, is_g_steady -> is_sed_close,
//            g_name -> name
//   i_weir_i: gate_g -> gate, clvrt_g -> clvrt, rc_v1 -> rc_elev, rc_v2 -> rc_q, rc_n -> num_rc,
//            is_rc_opt -> w7, n_con1 -> node_us, n_con2 -> node_ds, us_idx -> nsa_us, ds_idx -> nsa_ds,
//            n_node910 -> nsp, is_us_sa -> is_sa_us, is_ds_sa -> is_sa_ds, is_ht -> is_htab,
//            ht_i -> ht, iw_val1..3 -> dist_us, width, dist_ds, iw_val4 -> q_min, nav_val -> nav_tol,
//            ns_iw -> nsec, nw_iw -> nw, nav_int -> nsec_hg, is_gate2 -> is_gate_flow,
//            is_rc_in -> is_rc_read, is_clv_pos -> is_clv_no_pos, is_clv_neg -> is_clv_no_neg,
//            is_nav -> is_nav_dam, is_simple_iw -> is_weir_line2
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"
#include "state/rules.h"
#include "state/structure_counts.h"

namespace wep {

// One gate group (90 words). Used by inline and lateral structures.
struct gate_i {
    float width = 0.0f;              // width of one gate opening
    float trunnion_height = 0.0f;    // trunnion height of a radial gate (<= 0 or > 3e38: none)
    float opening = 0.0f;            // current opening height
    float height = 0.0f;             // height of the gate as read
    float opening_max = 0.0f;        // largest opening (= height when read)
    float invert = 0.0f;             // sill elevation (overflow gate: top_elev - opening)
    float top_elev = 0.0f;           // top of the gate: invert + height when read
    float coef_discharge = 0.0f;     // discharge coefficient of the gate equation
    float coef_orifice = 0.0f;       // orifice coefficient (fully submerged opening)
    float trunnion_exp = 0.0f;       // exponent of the trunnion height
    float opening_exp = 0.0f;        // exponent of the opening
    float head_exp = 0.0f;           // exponent of the head
    float coef_weir = 0.0f;          // weir coefficient of flow over the gate
    float weir_head_design = 0.0f;   // design energy head of the gate's ogee crest
    float weir_height = 0.0f;        // height of the gate's sharp crest above the approach bottom
    Fixed1<float, 25> sta{};     // centre station of each opening, from the reference station
    Fixed1<float, 25> sta_org{}; // copy of sta made when the group is read
    float stability_exp = 0.0f;      // stability exponent of the gate's weir coefficient
    float sed_close_elev = 0.0f;     // bed level at which deposited sediment closes the gate
    int32_t num_open = 0;            // number of open gates of the group
    int32_t num_sta = 0;             // number of stations in sta
    int32_t gate_no = 0;             // running gate-group number over the model
    int32_t gate_con_pt = 0;         // operation record in mod_un_data::gate_con_a (0: none)
    int32_t gate_rc_pt = 0;          // gate rating curves in mod_data::gate_rating_curve_a
    int32_t weir_class = 0;          // width-ratio class (1 to 10) of the sharp-crest formula
    bool is_open = false;            // derived: the group passes flow now
    bool is_weir_ogee = false;       // the gate's weir is an ogee crest
    bool is_weir_sharp = false;      // the gate's weir is sharp crested
    bool is_weir_coef_kc = false;    // sharp crest: width-ratio class formula
    bool is_weir_coef_rb = false;    // sharp crest: head/height formula
    bool is_half_head = false;       // free gate flow: head taken as half the upstream depth
    bool is_gate_rc = false;         // flow from gate rating curves
    bool is_overflow = false;        // overflow gate (opens downward from its top)
    bool is_open_top = false;        // overflow gate with an open top
    bool is_sed_close = false;       // deposited sediment may close the gate
    bool is_closed = false;          // closed by sediment: opening taken as 0
    int32_t w85 = 0;                 // cleared when read
    Fixed1<int32_t, 2> w86{};   // words 86-87, not used
    std::string name;                // gate group name (12 characters)
    bool operator==(const gate_i&) const = default;
};

// Breach state of a structure (22 words; the restart file stores its 88-byte image).
struct breach_i {
    float sta_cl_in = 0.0f;         // breach centre station read with post-processor breach data
    float sta_cl = 0.0f;            // breach centre station along the structure
    float width = 0.0f;             // breach bottom width
    float elev = 0.0f;              // breach bottom elevation
    float elev_pipe_top = 0.0f;     // top of a piping opening (3.4e38: not piping)
    float ss_left = 0.0f;           // left side slope (H:V)
    float ss_right = 0.0f;          // right side slope
    float width_2 = 0.0f;           // secondary values of a lateral structure's breach
    float elev_2 = 0.0f;
    float elev_pipe_top_2 = 0.0f;
    float ss_left_2 = 0.0f;
    float ss_right_2 = 0.0f;
    float coef_pipe_entr = 0.0f;    // head-loss coefficient at the pipe entrance
    float coef = 0.0f;              // weir coefficient of the breach opening
    int32_t w15 = 0;                // read first on a post-processor breach line
    int32_t breach_pt = 0;          // breach record in levee_breach_con_a / levee_breach_prof_a
    bool is_prof = false;           // the structure has a breach record
    bool is_active = false;         // the breach opening exists
    bool is_second = false;         // secondary values are set
    bool is_piping = false;         // piping breach
    int32_t w21 = 0;                // copied from the breach record
    int32_t w22 = 0;                // cleared by the geometry reader
    bool operator==(const breach_i&) const = default;
};

inline constexpr std::size_t breach_i_bytes = 88;
// Encode / decode the restart image of breach_i (88 bytes, little-endian, logical true = all bits).
void encode_breach_i(uint8_t* p, const breach_i& b);
breach_i decode_breach_i(const uint8_t* p);

// Reserved extension of an inline structure (176 words): carried, never allocated here.
struct iw_ext {
    Fixed1<int32_t, 18> head{};   // plain words 1-18
    Dyn1<float> dyn1, dyn2, dyn3, dyn4, dyn5, dyn6, dyn7, dyn8;  // dynamic components
    Fixed1<int32_t, 14> tail{};   // plain words after the components
};
void deep_copy(iw_ext& dst, const iw_ext& src);

// One inline structure.
struct i_weir_i {
    Fixed1<gate_i, gate_groups_max> gate{};     // gate groups; num_gate used
    Fixed1<clvrt_i, 10> clvrt{};   // culvert groups; num_clv used
    breach_i breach{};                  // breach state
    Fixed1<float, 50> rc_elev{};   // outlet rating curve: headwater elevations, ascending
    Fixed1<float, 50> rc_q{};      // outlet rating curve: flows
    int32_t num_rc = 0;                 // points of the outlet rating curve (<= 50)
    bool w7 = false;                    // read with num_rc; not used
    bool is_rc_above = false;           // headwater lay above the curve
    bool is_rc_below = false;           // headwater lay below the curve
    Fixed1<iw_ext, 2> ext;         // reserved
    float q_first = 0.0f;               // first-guess flow of the current steady profile
    float w12 = 0.0f;                   // not used
    int32_t niw = 0;                    // own index in mod_data::i_weir_i_a
    int32_t node_us = 0;                // upstream node of a storage-area connection
    int32_t node_ds = 0;                // downstream node of a storage-area connection
    int32_t nsa_us = 0;                 // structure index of the upstream node
    int32_t nsa_ds = 0;                 // structure index of the downstream node
    int32_t ncon_us = 0;                // number in the upstream area's connection list
    int32_t ncon_ds = 0;                // number in the downstream area's connection list
    int32_t nsp = 0;                    // entry in mod_spec::spec_a
    bool is_sa_us = false;              // upstream node is a storage area
    bool is_sa_ds = false;              // downstream node is a storage area
    bool is_htab = false;               // computed from hydraulic-table curves (node type 11)
    bool is_q_first_prof = false;       // first-guess flows per profile are given
    ht_i ht{};                          // hydraulic-table parameters
    table_key gate_key{};               // look-up key of the gate-opening table
    float elmin_gate = 0.0f;            // lowest sill of the open gate groups (3.4e38: none)
    float elmin_clv = 0.0f;             // lowest culvert elevation
    float elmin = 0.0f;                 // lowest flow opening
    float elmin_rc = 0.0f;              // lowest elevation of the outlet rating curve
    float dist_us = 0.0f;               // upstream section to upstream face
    float width = 0.0f;                 // width of the structure in the flow direction
    float dist_ds = 0.0f;               // downstream face to downstream section
    float ds_val = 0.0f;                // value of ds_opt
    float q_min = 0.0f;                 // smallest flow magnitude
    float nav_tol = 0.0f;               // navigation dam: hinge-point tolerance
    int32_t nsec = 0;                   // node index in mod_data::node_a
    int32_t ds_opt = 0;                 // steady downstream option 0..4
    int32_t num_gate = 0;               // gate groups (0..20)
    int32_t num_clv = 0;                // culvert groups (0..10)
    int32_t nw = 0;                     // weir in mod_data::weir_i_a
    int32_t nsec_hg = 0;                // navigation dam: hinge-point section
    int32_t nav_dam_pt = 0;             // record in mod_un_data::nav_dam_con_a
    int32_t gate_con_pt = 0;            // operation record driving all groups (is_gate_table)
    int32_t kib_pt = 0;                 // interior-boundary series (is_kib)
    int32_t q_ts_pt = 0;                // flow series in mod_un_data::hydro_other_a (is_q_ts)
    int32_t rule_con_pt = 0;            // rule set in mod_data::rule_con_a
    bool is_gate_flow = false;          // at least one gate group is open
    bool is_gate = false;               // gate groups were read
    bool is_clv = false;                // the structure has culverts
    bool is_gate_or_clv = false;        // derived
    bool is_gate_and_clv = false;       // derived
    bool is_gate_table = false;         // groups driven together through a user table
    bool is_rc = false;                 // the outlet rating curve is used
    bool is_q_ts = false;               // the flow through the structure is given
    bool is_rc_read = false;            // an outlet rating curve follows in the data
    bool is_frc = false;                // flow from the family of rating curves
    bool is_sa_conn = false;            // storage-area or 2D-area connection (type 10)
    bool is_breach = false;             // the structure has breach data
    bool is_clv_no_pos = false;         // culverts pass no positive flow
    bool is_clv_no_neg = false;         // culverts pass no negative flow
    bool is_nav_dam = false;            // navigation dam
    int32_t w62 = 0;                    // not used
    bool is_weir_line2 = false;         // copy of the weir's is_line2
    bool is_kib = false;                // a known interior-boundary series is attached
    bool is_rule = false;               // operated by a rule set
};

// A structure on hydraulic tables whose gates, outlet rating curve or flow series add to its
// family's flow: the job start sets its is_frc, and the structure is then computed by the
// inline-structure hydraulics with the family as one component.
inline bool adds_to_family(const i_weir_i& w) { return w.is_gate_flow || w.is_rc || w.is_q_ts; }

// Deep copy of an inline structure (plain fields and the 16 dynamic components).
void deep_copy(i_weir_i& dst, const i_weir_i& src);

// Navigation-dam state of one inline structure (56 words).
struct i_weir_c {
    float open_total = 0.0f;   // word 1: total opening as a count of gate groups
    float open_lo = 0.0f;      // word 2: largest opening with water surface at/above target
    float open_hi = 0.0f;      // word 3: smallest opening with water surface below target
    float w4 = 0.0f;           // word 4
    float ws_hi = 0.0f;        // word 5: water-surface bracket (starts at 3.4e38)
    float ws_lo = 0.0f;        // word 6: water-surface bracket (starts at -3.4e38)
    int32_t n_above = 0;       // word 7: consecutive results above the bracket
    int32_t n_below = 0;       // word 8: consecutive results below the bracket
    Fixed1<float, 48> ctrl{};  // words 9-56 of the navigation-dam control (word k = ctrl(k-8))
};

// One entry of the split-flow list (8 words).
struct sp_i {
    int32_t w1 = 0;
    float q = 0.0f;                 // word 2: flow of the structure (3.4e38 until set)
    Fixed1<int32_t, 4> w3{};   // words 3-6 of the split-flow computation
    int32_t node_us = 0;            // word 7: upstream node of the connection
    int32_t node_ds = 0;            // word 8: downstream node
};

namespace mod_data {
extern Array1<i_weir_i> i_weir_i_a;  // inline structures
}

namespace mod_iw {
extern Array1<i_weir_c> i_weir_c_a;  // navigation-dam state per inline structure
extern int32_t num_i_weir;           // number of inline structures for this list
extern bool is_i_w_finished;         // navigation-dam pass switch
// Sets num_i_weir; allocates the list once (a later, larger count grows it keeping the entries);
// words 44 and 45 of entries 1..n := 3.4e38 for entries not initialised before.
void m_i_weir_init(int n);
}  // namespace mod_iw

namespace mod_spec {
extern Array1<sp_i> spec_a;   // split-flow entries
extern int32_t num_sp;        // number of entries
extern bool is_sp_finished;   // split-flow pass switch
void msp_init(int n);         // (re)allocates spec_a; flows := 3.4e38
}  // namespace mod_spec

struct node;  // computation node (state/node.h)

// Breach values of profile npr from mod_profile::levee_breach_prof_a(b.breach_pt) into b.
void breach_of_profile(breach_i& b, int npr);

void md_in_w(int i, i_weir_i& rec, weir_i& weir);
void ge_in_w(int i, const Array1<i_weir_c>& iwc, const Array1<weir_i>& weirs, int npr, i_weir_i& rec, weir_i& weir);
bool ge_in_w2(i_weir_i& rec);
// Gate-group coefficients that a rule set overrides (inline and lateral structures alike).
void ge_gate_rule_con(Fixed1<gate_i, gate_groups_max>& gates, int num_gate, const rule_con& rc);
void ge_in_w_rule_con(i_weir_i& rec, weir_i& weir, const rule_con& rc);
void md_in_w2(int i, i_weir_i& rec, weir_i& weir);
void md_in_w_update(int i, i_weir_i& rec, weir_i& weir);
void msp_beg(const node& nd);

}  // namespace wep
