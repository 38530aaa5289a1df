// The cross-section working record: module arrays, accessors and ge_xs_i.
//
//   u_xs_i     clear the derived state of a record
//   ge_xs_i    fill a record from mod_data for a node, section and profile
//   md_xs_i    the node's own section (and keeps the modifiable store in step)
//   md_nxs_i   an explicitly numbered section at a node
//   md_xs_pi   a section with a pier set
//   md_xs_ss   node record, standard-step inputs and section of a node
//   md_x_any   the section to use while walking a reach (bridge sides)
//   encode_xs_i / decode_xs_i   byte image of the record, field by field in record order
//   encode_xs_i_word            one word of that image, without encoding the rest
#include "state/xs_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
#include "state/encroach_blocks.h"
#include "state/image_coding.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/profile_results.h"
#include "state/se_clip.h"
#include "state/se_points.h"
#include "state/xs_clip.h"
#include "state/xs_widen.h"
#include "core/state_reset.h"

namespace wep {

xs_i::xs_i() = default;
xs_i::xs_i(const xs_i&) = default;
xs_i::xs_i(xs_i&&) noexcept = default;
xs_i& xs_i::operator=(const xs_i&) = default;
xs_i& xs_i::operator=(xs_i&&) noexcept = default;
xs_i::~xs_i() = default;

namespace mod_data {
Array1<::wep::mann_v> mann_v_a;
Array1<::wep::mann_tab_flow> mann_tab_flow_geo_a;
Array1<::wep::mann_tab_flow> mann_tab_flow_plan_a;
Array1<::wep::mann_tab_seasonal> mann_tab_seasonal_geo_a;
Array1<::wep::mann_tab_seasonal> mann_tab_seasonal_plan_a;
Array1<::wep::in_rc> in_rc_a;
Array2<::wep::levee> levee_a;
Array1<::wep::ineff> ineff_a;
SparseArray1<::wep::encrbl> encrbl_a;
Array1<::wep::io_encr> io_encr_a;
SparseArray1<::wep::clip> clip_a, clip_b_a;
Array1<::wep::clip> clip_ap;
Array1<::wep::ice_i> ice_i_a;
Array1<::wep::ht_xs_i> ht_xs_i_a;
Array1<::wep::pilot> pilot_a;
Array1<::wep::p_debris_pt> p_debris_pt_a;
Array1<::wep::p_debris_set> p_debris_a;
Array1<::wep::wsel_obs> wsel_obs_a;
Array1<::wep::wsel_obs_rtc> wsel_obs_rtc_a;
}  // namespace mod_data

void u_xs_i(xs_i& xs) {
    xs.is_channel_subdivided = false;
    xs.is_channel_composite = false;
    xs.is_k = false;
    xs.levee.is_l = false;
    xs.levee.is_r = false;
    xs.levee.w11 = 0;
    xs.levee.w12 = 0;
    xs.encr_opt.opt_3 = 0;
    xs.encr_opt.is_encr = false;
    xs.encr_opt.is_encr_any = false;
    xs.ineff.is_on = false;
    xs.encrbl.is_sta = false;
    xs.encrbl.is_sta_l = false;
    xs.encrbl.is_sta_r = false;
    xs.encrbl.is_bl = false;
    xs.ksum[3] = 0;
    xs.clip.is_on = false;
    xs.clip_b.is_on = false;
    xs.q_dist.is_on = false;
    xs.p_debris.is_on = false;
    xs.spare_ip = 0;
    xs.is_egcont = false;
    xs.is_chst_moved = false;
    xs.is_near_ib = false;
    xs.is_x_tab = false;
    xs.is_p_tab = false;
    xs.is_wsel_obs_high = false;
}

void ice_get(const Array1<wsprof>& wsprof_ice, xs_i& xs) {
    if (xs.nxs < wsprof_ice.lbound() || xs.nxs > wsprof_ice.ubound()) return;
    const wsprof& w = wsprof_ice(xs.nxs);
    if (!w.is_ice_res) return;
    for (int k = 1; k <= 4; ++k) xs.ice.val(k) = w.ice_thick[k - 1];
    for (int k = 5; k <= 8; ++k) xs.ice.val(k) = w.ice_n[k - 5];
    for (int k = 1; k <= 3; ++k)
        if (!xs.ice.is_thick(k)) xs.ice.thick(k) = 0.0f;
}

namespace {

// Ground elevation of a line at station x searched from one end (0 on an empty line).
float ground_at(const se_line& se, float x, se_from from) { return se.num >= 1 ? seintr(se, x, from).y : 0.0f; }

// A count read into the model that exceeds the fixed room of the working record
// stops the run instead of reading or writing past the record.
void check_room(int32_t n, int32_t limit, const char* what, int32_t nxs) {
    if (n <= limit) return;
    mod_writ::error_stop({"Cross section data exceed the room of the working cross-section record.",
                          std::string(what) + ": " + std::to_string(n) + " (limit " + std::to_string(limit) + ")",
                          " at cross section number " + std::to_string(nxs)});
}

// An index or a range of a packed table that lies outside the table stops the run.
template <class A>
void check_index(const A& a, long first, long n, const char* what, int32_t nxs) {
    if (n <= 0 || (first >= a.lbound() && first + n - 1 <= a.ubound())) return;
    mod_writ::error_stop({"Cross section data point outside their table.",
                          std::string(what) + ": entries " + std::to_string(first) + " to " +
                              std::to_string(first + n - 1) + " of " + std::to_string(a.size()),
                          " at cross section number " + std::to_string(nxs)});
}

bool is_ib_type(int32_t t) { return node_kind::is_ib(t); }

// Step 8: observed water surface of the node for the profile.
void take_wsel_obs(int32_t ns, int32_t npr, xs_i& xs) {
    using namespace mod_data;
    int32_t found = 0;
    for (int32_t k = 1; k <= size.num_wsel_obs - 1; ++k)
        if (wsel_obs_a(k).ns == ns) found = k;
    if (found == 0) return;
    const ::wep::wsel_obs& ob = wsel_obs_a(found);
    xs.wsel_obs_dist = ob.dist;
    if (ob.is_rtc) {
        node nd;
        md_node(ns, nd);
        check_index(wsel_obs_rtc_a, ob.nrtc, 1, "observed-stage rating curve", xs.nxs);
        const ::wep::wsel_obs_rtc& rc = wsel_obs_rtc_a(ob.nrtc);
        check_room(rc.num, wsel_obs_rtc_max, "points of the observed-stage rating curve", xs.nxs);
        if (rc.num < 1) return;
        if (nd.q > rc.q(rc.num)) {
            xs.wsel_obs = undefined;
            xs.is_wsel_obs_high = true;
        } else {
            int pos = 1;
            float y = 0.0f;
            aray_int(rc.q.data(), rc.stage.data(), rc.num, nd.q, pos, y);
            xs.wsel_obs = y;
        }
    } else {
        xs.wsel_obs = ob.wsel_a(npr);
    }
}

// Step 9: encroachment-analysis values of the set in force at the node.
void take_encr_opt(int32_t ns, int32_t npr, int32_t npr_max, xs_i& xs) {
    using namespace mod_data;
    xs.encr_opt.is_encr = false;
    xs.encr_opt.is_encr_any = false;
    const job_c& jc = job_c_sav;
    if (!jc.is_encr) return;
    int32_t k = size.num_io_encr - 1;
    for (; k >= 1; --k)
        if (io_encr_a(k).ns <= ns) break;
    if (k < 1) return;
    const io_encr& e = io_encr_a(k);
    if (npr == 1 && jc.is_steady && !jc.is_post_processor) {
        for (int32_t j = 1; j <= npr_max; ++j)
            if (e.method_a(j) > 0) xs.encr_opt.is_encr_any = true;
        return;
    }
    encr_opt& o = xs.encr_opt;
    o.val_l = e.val_a(1, npr);
    o.val_r = e.val_a(2, npr);
    o.val_l_1 = o.val_l;
    o.val_r_1 = o.val_r;
    o.val_l_2 = o.val_l;
    o.val_l_3 = o.val_l;
    o.opt_1 = e.opt_1;
    o.opt_2 = e.opt_2;
    o.opt_3 = e.opt_3;
    o.tol_1 = 0.01f;
    o.tol_2 = 0.001f;
    o.max_iter = 20;
    o.method = e.method_a(npr);
    o.is_encr = e.is_encr_a(npr);
}

// Step 19: the first flow table of a kind whose node range holds ns_check.
void take_flow_table(const Array1<mann_tab_flow>& tabs, int32_t count, int32_t ns_check, int col, xs_i& xs) {
    for (int32_t k = 1; k <= count; ++k) {
        const mann_tab_flow& t = tabs(k);
        if (t.ns_beg <= ns_check && ns_check <= t.ns_end) {
            for (int j = 1; j <= n_tab_max; ++j) {
                xs.n_tab_q(j, col) = t.q(j);
                xs.n_tab_fac(j, col) = t.fac(j);
            }
            xs.num_n_tab(col) = t.num;
            xs.is_n_tab(col) = true;
            xs.is_n_tab_q = true;
            return;
        }
    }
}

// Step 24: ground elevations at the piers of the debris record.
void take_pier_debris(int32_t nxs, xs_i& xs) {
    using namespace mod_data;
    const p_debris_pt& pt = p_debris_pt_a(nxs);
    if (!pt.is_on) return;
    check_index(p_debris_a, pt.index, 1, "pier-debris set", nxs);
    xs.p_debris = p_debris_a(pt.index);
    p_debris_set& d = xs.p_debris;
    const se_line& se = xs.se;
    check_room(d.num, pier_max, "piers with debris", nxs);
    const float left = se.num >= 1 ? se.sta(1) : 0.0f;
    const float right = se.num >= 1 ? se.sta(se.num) : 0.0f;
    float el_beg_min = 3.0e38f;
    for (int32_t k = 1; k <= d.num; ++k) {
        const float x_l = std::max(d.sta(k) - d.half_width(k), left);
        float e_l = ground_at(se, x_l, se_from::right);
        const float x_r = std::min(d.sta(k) + d.half_width(k), right);
        float e_r = ground_at(se, x_r, se_from::left);
        if (xs.num_se > 1) {
            e_l = std::max(e_l, ground_at(xs.se_set(2), x_l, se_from::right));
            e_r = std::max(e_r, ground_at(xs.se_set(2), x_r, se_from::left));
        }
        d.el_gr(k) = std::max(e_l, e_r);
        el_beg_min = std::min(el_beg_min, d.el_beg(k));
    }
    d.el_beg_min = el_beg_min;
}

}  // namespace

namespace {

// The name of a section in the capacity stops of the station-elevation services, built once
// a node: a section's record is built many times a run (the sediment step builds each every
// step), its node's names seldom change. The name is " at river station ", the station text
// cut or padded to 8 characters, " in reach ", the reach name cut or padded to 16. It is kept
// with the number of characters each field took from its name: while the node's names give
// the same numbers and begin with the same characters (a new model in the same process may
// give a node other names), a build gives that name again.
constexpr std::size_t name_rs_at = 18, name_rs_width = 8, name_reach_at = 36, name_reach_width = 16;
struct section_name {
    std::array<char, name_reach_at + name_reach_width> text{};
    uint8_t rs_taken = 0, reach_taken = 0;  // characters of the station text and the reach name in the name
    bool is_kept = false;
};
std::vector<section_name> section_names;
WEP_KEEP_INITIAL(section_names);

bool field_takes(const section_name& e, std::size_t at, std::size_t width, uint8_t taken, const std::string& t) {
    const std::size_t k = std::min(t.size(), width);
    return k == taken && std::memcmp(t.data(), e.text.data() + at, k) == 0;
}

void put_section_name(int32_t ns, std::string& c) {
    const node& nd = mod_data::node_a(ns);
    const std::size_t i = static_cast<std::size_t>(std::max(ns, 0));
    if (section_names.size() <= i) section_names.resize(i + 1);
    section_name& e = section_names[i];
    if (e.is_kept && field_takes(e, name_rs_at, name_rs_width, e.rs_taken, nd.rs_text) &&
        field_takes(e, name_reach_at, name_reach_width, e.reach_taken, nd.reach_name)) {
        c.assign(e.text.data(), e.text.size());
        return;
    }
    auto put = [&c](const std::string& t, std::size_t w) {
        const std::size_t k = std::min(t.size(), w);
        c.append(t, 0, k);
        c.append(w - k, ' ');
    };
    c.assign(" at river station ");
    put(nd.rs_text, name_rs_width);
    c.append(" in reach ");
    put(nd.reach_name, name_reach_width);
    if (c.size() != e.text.size()) return;
    std::copy(c.begin(), c.end(), e.text.begin());
    e.rs_taken = static_cast<uint8_t>(std::min(nd.rs_text.size(), name_rs_width));
    e.reach_taken = static_cast<uint8_t>(std::min(nd.reach_name.size(), name_reach_width));
    e.is_kept = true;
}

const se_data empty_store;  // the station-elevation data of a section without its own (constant)
WEP_KEEP_INITIAL(empty_store);
}  // namespace

void ge_xs_i(int32_t ns, int32_t nxs, int32_t npr, int32_t npr_max, int32_t& npp, bool is_pier, xs_i& xs,
             line_tails tails) {
    using namespace mod_data;
    const job_c& jc = job_c_sav;

    u_xs_i(xs);                                                     // 1
    const int32_t ntype = node_a(ns).node_type;
    put_section_name(ns, mod_writ::section_context);
    xs.is_near_ib = is_ib_type(ntype) ||                            // 2
                    (ns > 1 && ns < size.num_node && (is_ib_type(node_a(ns - 1).node_type) ||
                                                      is_ib_type(node_a(ns + 1).node_type)));
    xs.nxs = nxs;                                                   // 3
    const bool is_store = is_use_se_data && (ntype == node_kind::cross_section || ntype == node_kind::bridge);  // 4
    npp = std::max<int32_t>(npp, 1);                                // 5
    const se_data& store = is_store ? se_data_a(nxs) : (se_data_a.size() >= 1 ? se_data_a(1) : empty_store);
    const ::wep::pier_line* pl = (is_pier && npp <= pier_line_a.ubound()) ? &pier_line_a(npp) : nullptr;
    ge_xs_i_se_clip(ns, nxs, npp, is_pier, is_store, store, pl, xs, tails);  // 6

    xs.chst_l = chst_l_a(nxs);                                      // 7
    xs.chst_r = chst_r_a(nxs);
    xs.wsel_obs = undefined;
    xs.wsel_obs_dist = undefined;
    xs.is_wsel_obs_high = false;
    if (size.num_wsel_obs > 1) take_wsel_obs(ns, npr, xs);         // 8
    take_encr_opt(ns, npr, npr_max, xs);                            // 9

    xs.num_se = num_se_a(nxs);                                      // 10
    xs.levee = levee_a(1, nxs);
    xs.ineff = ineff_a(nxs);
    xs.encrbl = encrbl_a(nxs);
    for (int k = 0; k < 4; ++k) xs.ksum[k] = ksumtype_sav[k];
    xs.pilot = pilot_a(nxs);
    if (ntype == node_kind::culvert) xs.pilot.is_pilot = false;
    xs.ice = ice_i_a(nxs);
    ice_get(wsprof_ice, xs);
    xs.ht = ht_xs_i_a(nxs);
    xs.is_egcont = is_egcont_a(nxs);
    xs.is_x_tab = false;
    xs.is_p_tab = false;

    if (xs.encrbl.is_bl) {                                          // 11
        check_room(xs.encrbl.num_bl, encr_bl_max, "encroachment blocks", nxs);
        encr_se(xs.encrbl, xs.se);
        if (xs.num_se == 3) {
            linehigh(xs.se, xs.se_set(2), false, xs.se_set(1));
            xs.se = xs.se_set(1);
        }
        xs.se_set(1) = xs.se;
    }

    encrbl& eb = xs.encrbl;                                         // 12
    if (xs.encr_opt.is_encr && xs.encr_opt.method == 1) {
        eb.sta_l = xs.encr_opt.val_l;
        eb.sta_r = xs.encr_opt.val_r;
        eb.is_sta = true;
        eb.is_sta_l = eb.sta_l < 1.0e38f;
        eb.is_sta_r = eb.sta_r < 1.0e38f;
    } else {
        eb.sta_l = undefined;
        eb.sta_r = undefined;
        eb.is_sta = eb.is_sta_l = eb.is_sta_r = false;
    }

    elmn_sav(xs);                                                   // 13

    if (ntype == node_kind::cross_section && xs.num_se == 3 && xs.se.num >= 1 && xs.se_set(3).num >= 1) {  // 14
        const se_line& s3 = xs.se_set(3);
        const float s3_first = s3.sta(1), s3_last = s3.sta(s3.num);
        if (s3_first < xs.se.sta(1) || s3_last > xs.se.sta(xs.se.num))
            i_xs_ch(xs, std::max(s3_first, xs.chst_l), std::min(s3_last, xs.chst_r), s3_first, s3_last, true, true);
    }

    const int32_t m_start = mann_pt_a(1, nxs), m_count = mann_pt_a(2, nxs);  // 15
    const int32_t m_kind = mann_pt_a(3, nxs), m_v = mann_pt_a(4, nxs);
    check_room(m_count, n_max, "roughness entries", nxs);
    check_index(mann_sta_a, m_start, m_count, "roughness entries", nxs);
    xs.num_n = m_count;
    for (int32_t k = 1; k <= m_count; ++k) {
        xs.n_sta(k) = mann_sta_a(m_start + k - 1);
        xs.n_val(k) = mann_val_a(m_start + k - 1);
    }
    if (m_count == 1) {
        xs.num_n = 2;
        xs.n_sta(2) = xs.se.num >= 1 ? xs.se.sta(xs.se.num) : 0.0f;
        xs.n_val(2) = xs.n_val(1);
    }
    if (m_kind == 1) {                                              // 16
        xs.is_k = true;
        xs.k_sta = xs.n_sta;
        xs.k_val = xs.n_val;
        xs.num_k = xs.num_n;
    } else {
        xs.is_k = false;
    }
    if (m_v >= 1) {                                                 // 17
        check_index(mann_v_a, m_v, 1, "vertical roughness table", nxs);
        xs.is_mann_v = true;
        xs.mann_v = mann_v_a(m_v);
    } else {
        xs.is_mann_v = false;
    }
    xs.n_val_in = xs.n_val;                                         // 18
    xs.is_channel_subdivided = is_channel_subdivided_a(nxs);
    xs.is_channel_composite = is_channel_composite_a(nxs);
    xs.is_n_tab_q = false;
    xs.is_n_tab(1) = false;
    xs.is_n_tab(2) = false;
    xs.is_n_cal = false;

    const int32_t ns_check = xs.is_near_ib ? ns + 1 : ns;           // 19
    if (jc.is_mann_tab_flow_geo) take_flow_table(mann_tab_flow_geo_a, jc.num_mann_tab_flow_geo, ns_check, 1, xs);
    if (jc.is_mann_tab_flow_plan) take_flow_table(mann_tab_flow_plan_a, jc.num_mann_tab_flow_plan, ns_check, 2, xs);

    xs.is_n_seas = false;                                           // 20
    xs.n_fac_seas = 1.0f;
    if (jc.is_mann_tab_seasonal_geo)
        ge_xs_mann_adj_seas(jc, ns, jc.num_mann_tab_seasonal_geo, mann_tab_seasonal_geo_a, xs);
    if (jc.is_mann_tab_seasonal_plan)
        ge_xs_mann_adj_seas(jc, ns, jc.num_mann_tab_seasonal_plan, mann_tab_seasonal_plan_a, xs);

    const node& nrec = node_a(ns);                                  // 21
    if (nrec.is_mann_cal && mod_cal::mann_cal_a.allocated() && nrec.mann_cal_pt >= 1 &&
        nrec.mann_cal_pt <= mod_cal::mann_cal_a.ubound()) {
        const float f = mod_cal::mann_cal_a(nrec.mann_cal_pt).cal_factor;
        if (f > 0.0f && f < 1.0e38f) {
            xs.is_n_cal = true;
            xs.n_fac_cal = f;
        }
    }

    if (jc.is_sed_transport) {                                      // 22
        xs.is_n_brownlie = xs.is_n_limerinos = xs.is_n_van_rijn = false;
        bool* flags[3] = {&xs.is_n_brownlie, &xs.is_n_limerinos, &xs.is_n_van_rijn};
        // The bed-roughness options of the sediment run, in the order Brownlie, Limerinos,
        // van Rijn: the per-node switch and the roughness predicted at the node.
        const sed_con_rec& con = mod_sed::sed_con;
        const bool on[3] = {con.is_brownlie, con.is_limerinos, con.is_van_rijn};
        const Array1<int32_t>* marks[3] = {&mod_sed::i_brownlie_a, &mod_sed::i_limerinos_a, &mod_sed::i_van_rijn_a};
        const Array1<float>* values[3] = {&mod_sed::brownlie_a, &mod_sed::limerinos_a, &mod_sed::van_rijn_a};
        for (int opt = 1; opt <= 3; ++opt) {
            if (!on[opt - 1]) continue;
            const Array1<int32_t>& mark = *marks[opt - 1];
            const Array1<float>& value = *values[opt - 1];
            if (ns >= mark.lbound() && ns <= mark.ubound() && mark(ns) != 0) *flags[opt - 1] = true;
            const float n_sed = ns >= value.lbound() && ns <= value.ubound() ? value(ns) : 0.0f;
            if (n_sed > 0.0f) {
                xs.n_val(1) = n_sed;
                xs.num_n = 1;
                *flags[opt - 1] = true;
                xs.is_k = false;
                xs.is_mann_v = false;
            }
        }
    }

    xs.is_chst_moved = is_chst_moved_a(nxs);                        // 23
    if (in_rc_pt_a(nxs) == 0) {
        xs.in_rc.is_on = false;
    } else {
        check_index(in_rc_a, in_rc_pt_a(nxs), 1, "inline rating curve", nxs);
        xs.in_rc = in_rc_a(in_rc_pt_a(nxs));
    }

    take_pier_debris(nxs, xs);                                      // 24

    xs.q_dist.is_on = false;                                        // 25
    if (size.num_q_dist > 1) get_q_d(nxs, xs);
}

void md_xs_i(int32_t ns, xs_i& xs, line_tails tails) {
    using namespace mod_data;
    const int32_t nxs = node_a(ns).nxs;
    int32_t npp = 1;
    ge_xs_i(ns, nxs, npr, job_c_sav.num_prof, npp, false, xs, tails);
    xs.ns = ns;
    const int32_t ntype = node_a(ns).node_type;
    if (is_use_se_data && (ntype == node_kind::cross_section || ntype == node_kind::bridge) && xs.num_se == 1) {
        se_data_line& line = se_data_a(nxs).line_a(1);
        const int32_t n = std::min(xs.se.num, line.num_max);
        if (n != line.num) {
            line.num = n;
            for (int32_t k = 1; k <= n; ++k) {
                line.sta_a(k) = xs.se.sta(k);
                line.el_a(k) = xs.se.el(k);
            }
        }
    }
}

void md_nxs_i(int32_t ns, int32_t nxs, xs_i& xs, line_tails tails) {
    int32_t npp = 1;
    ge_xs_i(ns, nxs, mod_data::npr, mod_data::job_c_sav.num_prof, npp, false, xs, tails);
    xs.ns = ns;
}

void md_xs_pi(int32_t ns, int32_t nxs, int32_t& npp, xs_i& xs, line_tails tails) {
    ge_xs_i(ns, nxs, mod_data::npr, mod_data::job_c_sav.num_prof, npp, true, xs, tails);
    xs.ns = ns;
}

void md_xs_ss(int32_t ns, node& nd, ss_i& ss, crit_i& ci, crit_o& co, xs_i& xs) {
    md_node(ns, nd);
    if (mod_data::node_a(ns).nxs >= 1) {
        ge_xs_ss(mod_data::job_c_sav, ns, mod_data::npr, xs, ss, ci, co);
        xs.ns = ns;
    }
}

void md_x_any(int32_t& ns, bool& is_us, node& nd, ss_i& ss, crit_i& ci, crit_o& co, xs_i& xs) {
    const node saved = nd;
    md_xs_ss(ns, nd, ss, ci, co, xs);
    if (mod_data::node_a(ns).node_type == node_kind::bridge) {
        is_us = true;
    } else if (saved.node_type == node_kind::bridge && is_us) {
        nd = saved;
        ns -= 1;
        is_us = false;
    } else {
        return;
    }
    // A bridge node: its upstream or downstream internal section (and pier set).
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    br_i br;
    md_br(ib.br_slot(1).nbr, br);
    const int32_t nxs = br.nxs + (is_us ? 0 : 1);
    if (br.is_pier) {
        int32_t npp = br.nxs_pier + (is_us ? 0 : 1);
        md_xs_pi(ns, nxs, npp, xs);
    } else {
        md_nxs_i(ns, nxs, xs);
    }
}

// ---------------------------------------------------------------- byte image
namespace {

// Walks every word of a record in storage order; f(offset, value) for int32_t, float, bool.
template <class F>
struct Walker {
    F f;
    std::size_t off = 0;
    template <class T>
    void w(T& v) {
        f(off, v);
        off += 4;
    }
    template <class T, int N>
    void a(Fixed1<T, N>& x) {
        for (int k = 1; k <= N; ++k) w(x(k));
    }
    template <class T, int N1, int N2>
    void a(Fixed2<T, N1, N2>& x) {
        for (auto& v : x.v) w(v);
    }
    template <class T, std::size_t N>
    void a(T (&x)[N]) {
        for (auto& v : x) w(v);
    }
    void a(::wep::mann_v& m) {
        a(m.el);
        a(m.n_el);
        w(m.num_sta);
        w(m.num_el);
        w(m.w423);
    }
    // A field of any kind: an array or a record element by element, else one word.
    template <class T>
    void field(T& v) {
        if constexpr (requires { a(v); })
            a(v);
        else
            w(v);
    }
    // Fields of any kinds in the order given.
    template <class... T>
    void fields(T&... v) {
        (field(v), ...);
    }
    void line(se_line& l) {
        a(l.sta);
        a(l.el);
        w(l.num);
    }
};

template <class F>
void walk_xs_i(xs_i& x, Walker<F>& k) {
    k.line(x.se);
    for (int s = 1; s <= 3; ++s) k.line(x.se_set(s));
    each_roughness_field([&k](auto& v) { k.field(v); }, x);
    levee& lv = x.levee;
    k.fields(lv.sta_l, lv.el_l, lv.w03, lv.w04, lv.sta_r, lv.w06, lv.el_r, lv.w08, lv.is_l, lv.is_r, lv.w11, lv.w12);
    encr_opt& eo = x.encr_opt;
    k.fields(eo.val_l, eo.val_r, eo.val_l_1, eo.val_r_1, eo.val_l_2, eo.val_l_3, eo.opt_1, eo.opt_2, eo.tol_1,
             eo.tol_2, eo.max_iter, eo.method, eo.opt_3, eo.is_encr, eo.is_encr_any);
    ineff& ie = x.ineff;
    k.fields(ie.sta_beg, ie.sta_end, ie.el, ie.num, ie.is_on, ie.is_perm);
    encrbl& eb = x.encrbl;
    k.fields(eb.sta_l, eb.sta_r, eb.bl_sta_beg, eb.bl_sta_end, eb.bl_el, eb.num_bl, eb.is_sta, eb.is_sta_l,
             eb.is_sta_r, eb.is_bl);
    k.field(x.ksum);
    for (clip* c : {&x.clip, &x.clip_b}) k.fields(c->sta_beg, c->sta_end, c->num, c->is_on);
    q_dist& qd = x.q_dist;
    k.fields(qd.sta, qd.num, qd.w803, qd.num_sub, qd.w807, qd.is_on);
    p_debris_set& pd = x.p_debris;
    k.fields(pd.sta, pd.val_2, pd.half_width, pd.el_gr, pd.el_beg, pd.el_beg_min, pd.num, pd.is_on);
    ice_i& ic = x.ice;
    k.fields(ic.val, ic.sg, ic.val_2, ic.is_ice, ic.is_ice_2, ic.is_thick);
    k.fields(x.ht.w, x.elmin.w);
    in_rc& rc = x.in_rc;
    k.fields(rc.el, rc.q, rc.num, rc.w102, rc.w103, rc.is_not_below, rc.is_on, rc.w106);
    pilot& pl = x.pilot;
    k.fields(pl.n_pilot, pl.width, pl.el, pl.el_2, pl.is_pilot, pl.is_el_2);
    k.fields(x.chst_l, x.chst_r, x.wsel_obs, x.wsel_obs_dist, x.num_se, x.ns, x.nxs, x.ip_tab, x.spare_ip);
    k.fields(x.is_egcont, x.is_chst_moved, x.is_near_ib, x.is_x_tab, x.is_p_tab, x.is_wsel_obs_high, x.reserve);
}

// Where each word of the image lies in the record: the byte offset of its field from the
// record's start and the field's kind. The fields the walk visits are all held inside the
// record itself, so the offsets are the same for every record.
struct word_at {
    uint32_t at = 0;
    uint8_t kind = 0;  // 0 int32_t, 1 float, 2 bool
};
struct Locate {
    const char* base;
    std::vector<word_at>* t;
    void put(std::size_t o, const void* v, uint8_t kind) const {
        const auto at = static_cast<const char*>(v) - base;
        WEP_ARRAY_CHECK("xs_i image word", static_cast<long>(at), 0L, static_cast<long>(sizeof(xs_i)) - 4);
        (*t)[o / 4] = word_at{static_cast<uint32_t>(at), kind};
    }
    void operator()(std::size_t o, const int32_t& v) const { put(o, &v, 0); }
    void operator()(std::size_t o, const float& v) const { put(o, &v, 1); }
    void operator()(std::size_t o, const bool& v) const { put(o, &v, 2); }
};
std::vector<word_at> build_word_table() {
    std::vector<word_at> t(xs_i_words);
    auto x = std::make_unique<xs_i>();
    Walker<Locate> k{Locate{reinterpret_cast<const char*>(x.get()), &t}};
    walk_xs_i(*x, k);
    return t;
}

// Built once when the library is loaded; it depends only on the record's layout, so a
// reset has nothing to put back.
const std::vector<word_at> xs_word_table = build_word_table();
WEP_KEEP_WITH(xs_word_table, [] {});

const std::vector<word_at>& word_table() { return xs_word_table; }

}  // namespace

void encode_xs_i_word(uint8_t* p, const xs_i& xs, std::size_t k) {
    WEP_ARRAY_CHECK("xs_i image word", static_cast<long>(k), 1L, static_cast<long>(xs_i_words));
    const word_at w = word_table()[k - 1];
    const char* f = reinterpret_cast<const char*>(&xs) + w.at;
    if (w.kind == 0) encode_i4(p, *reinterpret_cast<const int32_t*>(f));
    else if (w.kind == 1) encode_r4(p, *reinterpret_cast<const float*>(f));
    else encode_l4(p, *reinterpret_cast<const bool*>(f));
}

void encode_xs_i(uint8_t* p, const xs_i& xs) {
    Walker<image_enc_at> k{image_enc_at{p}};
    walk_xs_i(const_cast<xs_i&>(xs), k);
    WEP_ARRAY_CHECK("xs_i image", static_cast<long>(k.off), static_cast<long>(xs_i_bytes),
                    static_cast<long>(xs_i_bytes));
}

void decode_xs_i(const uint8_t* p, xs_i& xs) {
    Walker<image_dec_at> k{image_dec_at{p}};
    walk_xs_i(xs, k);
    WEP_ARRAY_CHECK("xs_i image", static_cast<long>(k.off), static_cast<long>(xs_i_bytes),
                    static_cast<long>(xs_i_bytes));
}

}  // namespace wep

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(wsel_obs_a, wsel_obs_rtc_a, io_encr_a, levee_a, ineff_a, encrbl_a, pilot_a, ice_i_a, ht_xs_i_a,
                 p_debris_pt_a, p_debris_a, mann_v_a, mann_tab_seasonal_plan_a, mann_tab_seasonal_geo_a,
                 mann_tab_flow_geo_a, mann_tab_flow_plan_a, in_rc_a, clip_a, clip_b_a, clip_ap);
}  // namespace wep::mod_data
