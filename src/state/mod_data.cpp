// Model data tables: definitions of the module variables and md_init.
//
//   set_unit_factors  unit factors and labels of the plan's unit system
//   md_init           release what md_init owns, then allocate it from `size`
#include "state/mod_data.h"

#include <algorithm>

#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/pump_storage.h"
#include "state/rules.h"
#include "core/state_reset.h"

namespace wep::mod_data {

// Filled in before md_init runs; each capacity still at its default of 0 gives an empty array
// there. Changing a capacity afterwards resizes nothing until md_init runs again, and that
// discards the stored data.
size_rec size;
// md_init neither reads nor clears these counters, so a repeated md_init empties the tables but
// leaves the counts as they stand.
total_rec total;

// A variable added to this block also has to be named in the WEP_KEEP_INITIAL list at the end of
// the file to return to its initial value on a state reset.
bool is_metric = false;
float mann_coef = 1.48592f;
float gravity = 32.174f;
// Stored separately rather than computed on use, so a change to gravity has to be matched here: 2
// * 32.174 = 64.348.
float grav_2 = 64.348f;
bool is_adj_grav = false;
int32_t npr = 0;
int32_t i = 0;
bool is_1d = true;
bool is_1d_only = true;
bool is_q2d = false;
bool is_1d_q2d = false;
bool is_q2d_only = false;
bool is_q2d_sa_only = false;
bool is_no_1d_xsec = false;
bool is_q1d = false;
bool is_old_river = false;
int32_t old_river_node_pt = 0;
bool is_use_se_data = false;
bool is_composite_off = false;
bool is_vs = false;
bool is_dll = false;
bool is_hydpar_debug = false;
bool is_skip_qvx_writer = false;
bool is_skip_hdf_qvx = false;
float l_weir_stability_exp = 0.0f;
float l_gate_stability_exp = 0.0f;
float i_weir_stability_exp = 0.0f;
float i_gate_stability_exp = 0.0f;
float frac_post_process_stable = 0.0f;
int32_t sftype_sav = 0;
int32_t ksumtype_sav[4] = {};

std::string op_name;
std::string proj_title;
std::string plan_title;
std::string short_id;
std::string name_prj;
std::string pathname_prj;
std::string pathname_dir;
std::string fname_bin_op;
std::string hydpar_river_name;
std::string hydpar_reach_name;
std::string hydpar_river_station;
int32_t hydpar_named_node = 0;

// Factors of 1 agree with the US labels below, so output is consistent even before
// set_unit_factors is called.
float si_feet = 1.0f, si_cfs = 1.0f, si_area = 1.0f, si_tons = 1.0f, si_pounds = 1.0f;
// These stay 0 until the first metric call of set_unit_factors, so they are not usable as
// multipliers in a run that is US customary throughout.
float s_si_feet = 0.0f, s_si_cfs = 0.0f, s_si_area = 0.0f, s_si_tons = 0.0f, s_si_pounds = 0.0f;
std::string si_ch_feet = "ft", si_ch_feet_full = "Feet", si_ch_cfs = "cfs", si_ch_vel = "ft/s", si_ch_area = "sq ft";

Array2<float> un_bck_log_a;
Array1<float> chst_l_a, chst_r_a;
Array1<float> mean_river_bed_a;
Array1<float> se_sta_a, se_el_a;
Array3<int32_t> se_pt_a;
Array3<int32_t> se_pt_ap;
Array1<int32_t> num_se_a;
Array1<float> mann_sta_a, mann_val_a;
Array2<int32_t> mann_pt_a;
Array1<bool> is_egcont_a, is_channel_subdivided_a, is_channel_composite_a, is_chst_moved_a;
Array1<int32_t> in_rc_pt_a;
Array2<float> q_a;
Array2<int32_t> q_node_a;
Array1<int32_t> q_num_a;
Array2<float> coef_a;
Array1<int32_t> coef_node_a;
Array2<float> wsel_chg_a;
Array2<int32_t> wsel_chg_pt_a;
Array2<int32_t> q_dist_pt_a;
Array1<float> q_dist_sta_a;
Array2<int32_t> gate_group_con_a;

// Goes by its argument alone and does not write is_metric, gravity or mann_coef; a caller has to
// keep those in step itself.
void set_unit_factors(bool metric) {
    if (metric) {
        si_feet = 0.3048f;
        si_cfs = 0.02831684f;
        si_area = 0.09290304f;
        si_tons = 0.9091f;
        si_pounds = 0.45359236f;
        // The copies come after the five assignments above because they take the new values:
        // s_si_feet becomes 0.3048, not the factor held before the call.
        s_si_feet = si_feet;
        s_si_cfs = si_cfs;
        s_si_area = si_area;
        s_si_tons = si_tons;
        s_si_pounds = si_pounds;
        si_ch_feet = "m";
        si_ch_feet_full = "Meters";
        si_ch_cfs = "m3/s";
        si_ch_vel = "m/s";
        si_ch_area = "m2";
    } else {
        // The s_si_ copies keep what they had: after a metric call followed by a US one, si_feet
        // is 1 while s_si_feet is still 0.3048.
        si_feet = si_cfs = si_area = si_tons = si_pounds = 1.0f;
        si_ch_feet = "ft";
        si_ch_feet_full = "Feet";
        si_ch_cfs = "cfs";
        si_ch_vel = "ft/s";
        si_ch_area = "sq ft";
    }
}

// Has to run after `size` is complete and before any reader stores data, since each call empties
// the tables. It also allocates the record arrays declared with their record types, not just the
// plain arrays defined above.
void md_init() {
    const size_rec& z = size;
    // Negative counts are treated as zero, so -3 gives an empty array instead of a negative
    // extent.
    auto ext = [](int32_t n) { return std::max<int32_t>(n, 0); };
    const int32_t nprof = ext(z.num_prof);
    const int32_t nxs = ext(z.num_xs);

    // Every allocate below discards what the array held, including the dynamic
    // parts of its elements, so a second call starts from empty arrays.
    npr = 1;

    // Arrays sized by nxs share one section number as their index, so they must all keep this same
    // extent. Node-indexed arrays such as node_a and un_bck_log_a use num_node instead, and the
    // two kinds of index are not interchangeable.
    chst_l_a.allocate(nxs);
    chst_r_a.allocate(nxs);
    wsel_obs_a.allocate(ext(z.num_wsel_obs));
    // The inner arrays can only be sized once the outer allocate has created the elements. The
    // index is the module variable i, so nothing called from the body may change it; with 3 sets
    // it ends at 4.
    for (i = 1; i <= z.num_wsel_obs; ++i) wsel_obs_a(i).wsel_a.allocate(nprof);
    wsel_obs_rtc_a.allocate(ext(z.num_wsel_obs_rtc));
    se_sta_a.allocate(ext(z.num_se));
    se_el_a.allocate(ext(z.num_se));
    mann_sta_a.allocate(ext(z.num_mann));
    mann_val_a.allocate(ext(z.num_mann));
    // q_a and q_node_a need the same shape, because entry (k, p) of one belongs to entry (k, p) of
    // the other. q_num_a tells how many rows profile p uses: a value of 3 means rows 1 to 3, the
    // rest being spare capacity.
    q_a.allocate(ext(z.num_q_change), nprof);
    coef_a.allocate(ext(z.num_coef), 2);
    mean_river_bed_a.allocate(nxs);
    wsel_chg_a.allocate(ext(z.num_wsel_chg), nprof);
    q_dist_sta_a.allocate(ext(z.num_q_dist_sta));
    // This form gives lower and upper bounds, not extents. Columns run from 0 to nprof because
    // column 0 holds the node number, so 3 profiles need 4 columns.
    wsel_chg_pt_a.allocate(1, ext(z.num_wsel_chg), 0, nprof);
    q_dist_pt_a.allocate(5, ext(z.num_q_dist));
    q_num_a.allocate(nprof);
    q_node_a.allocate(ext(z.num_q_change), nprof);
    coef_node_a.allocate(ext(z.num_coef));
    // A first point and a count address a slice of se_sta_a and se_el_a: first 11 with count 5
    // means points 11 to 15.
    se_pt_a.allocate(2, 3, nxs);
    se_pt_ap.allocate(2, 2, ext(z.num_xs_pier));
    num_se_a.allocate(nxs);
    mann_pt_a.allocate(4, nxs);
    is_egcont_a.allocate(nxs);
    is_channel_subdivided_a.allocate(nxs);
    is_channel_composite_a.allocate(nxs);
    is_chst_moved_a.allocate(nxs);
    in_rc_pt_a.allocate(nxs);
    node_a.allocate(ext(z.num_node));
    levee_a.allocate(3, nxs);
    ineff_a.allocate(nxs);
    encrbl_a.allocate(nxs);
    io_encr_a.allocate(ext(z.num_io_encr));
    // The raw count is safe as a loop limit without ext, since a zero or negative value gives no
    // passes.
    for (i = 1; i <= z.num_io_encr; ++i) {
        io_encr_a(i).val_a.allocate(2, nprof);
        io_encr_a(i).method_a.allocate(nprof);
        io_encr_a(i).is_encr_a.allocate(nprof);
    }
    clip_a.allocate(nxs);
    clip_ap.allocate(ext(z.num_xs_pier));
    // Keeps at least one element even without pier sets, unlike clip_ap, which is then empty.
    pier_line_a.allocate(std::max<int32_t>(z.num_xs_pier, 1));
    clip_b_a.allocate(nxs);
    ice_i_a.allocate(nxs);
    mann_v_a.allocate(ext(z.num_mann_v));
    ht_xs_i_a.allocate(nxs);
    ib_i_a.allocate(ext(z.num_ib));
    br_i_a.allocate(ext(z.num_br));
    weir_i_a.allocate(ext(z.num_weir));
    weir_c_sta_a.allocate(ext(z.num_weir));
    // Runs after the allocate above, which would otherwise discard the indices. As the last loop
    // here it also decides the final i: 4 weirs leave it at 5.
    for (i = 1; i <= z.num_weir; ++i) weir_i_a(i).nwc = i;  // every weir knows its own index
    i_weir_i_a.allocate(ext(z.num_i_weir));
    l_weir_i_a.allocate(ext(z.num_l_weir));
    l_weir_c_sta_a.allocate(ext(z.num_l_weir));
    in_rc_a.allocate(ext(z.num_in_rc));
    cuv_i_a.allocate(ext(z.num_cuv));
    clvrt_i_a.allocate(ext(z.num_clvrt));
    clvrt_tab_a.allocate(ext(z.num_clvrt_tab));
    store_a.allocate(ext(z.num_store));
    p_debris_a.allocate(ext(z.num_p_debris));
    p_debris_pt_a.allocate(nxs);
    pilot_a.allocate(nxs);
    pump_i_a.allocate(ext(z.num_pump));
    // One pool serves bridges, inline structures and culvert structures: 2, 1 and 3 of them give 6
    // entries. Each count is clamped before adding, so a negative one cannot take room from the
    // others.
    fam_rc_a.allocate(ext(z.num_br) + ext(z.num_i_weir) + ext(z.num_cuv));
    un_bck_log_a.allocate(9, ext(z.num_node));
    mann_tab_flow_geo_a.allocate(ext(z.num_mann_tab_flow_geo));
    mann_tab_flow_plan_a.allocate(ext(z.num_mann_tab_flow_plan));
    mann_tab_seasonal_geo_a.allocate(ext(z.num_mann_tab_seasonal_geo));
    mann_tab_seasonal_plan_a.allocate(ext(z.num_mann_tab_seasonal_plan));
    gate_rating_curve_a.allocate(ext(z.num_gate_rating_curve));
    rule_pump_con_a.allocate(ext(z.num_rule_pump_con));
    rule_pump_a.allocate(ext(z.num_rule_pump));
    gate_group_con_a.allocate(12, ext(z.num_gate_group_con));
    ext_rating_curve_a.allocate(ext(z.num_ext_rating_curve));
    wsprof_ice.allocate(nxs);
    // The capacity comes from var_get_misc_max, not from `size`, so that value also has to be set
    // before md_init is called.
    var_get_misc_a.allocate(ext(var_get_misc_max));
    // old_river is a single record, so only its per-profile array is renewed here; its other
    // members are not touched.
    old_river.frac_prof_a.allocate(nprof);
}

}  // namespace wep::mod_data

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(si_ch_feet, si_feet, si_cfs, si_area, si_tons, si_pounds, s_si_feet, s_si_cfs, s_si_area, s_si_tons,
                 s_si_pounds, si_ch_feet_full, si_ch_cfs, si_ch_vel, si_ch_area, size, chst_l_a, npr, chst_r_a, i,
                 se_sta_a, se_el_a, mann_sta_a, mann_val_a, q_a, coef_a, mean_river_bed_a, wsel_chg_a, q_dist_sta_a,
                 wsel_chg_pt_a, q_dist_pt_a, q_num_a, q_node_a, coef_node_a, se_pt_a, se_pt_ap, num_se_a, mann_pt_a,
                 is_egcont_a, is_channel_subdivided_a, is_channel_composite_a, is_chst_moved_a, in_rc_pt_a,
                 un_bck_log_a, gate_group_con_a, op_name, proj_title, plan_title, short_id, name_prj, pathname_prj,
                 pathname_dir, fname_bin_op, hydpar_river_name, hydpar_reach_name, hydpar_river_station, hydpar_named_node, ksumtype_sav,
                 sftype_sav, frac_post_process_stable, i_gate_stability_exp, i_weir_stability_exp, l_gate_stability_exp,
                 l_weir_stability_exp, is_skip_hdf_qvx, is_skip_qvx_writer, is_hydpar_debug, is_dll, is_vs,
                 is_composite_off, is_use_se_data, old_river_node_pt, is_old_river, is_q1d, is_no_1d_xsec,
                 is_q2d_sa_only, is_q2d_only, is_1d_q2d, is_q2d, is_1d_only, is_1d, is_adj_grav, grav_2, gravity,
                 mann_coef, is_metric, total);
}  // namespace wep::mod_data
