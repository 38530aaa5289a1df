// Breach section: count, then per breach its records B1-B3, growth tables or
// progression curve; links the breach to its inline structure or storage-area
// connection, finds the top elevation at the centre line and the growth rates.
#include "input/read_breach.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "input/plan_reading.h"
#include "input/read_geometry_common.h"
#include "input/read_un_common.h"
#include "input/read_un_values.h"
#include "state/se_clip.h"
#include "state/se_points.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/topology.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"

namespace wep {

using namespace read_un_common;

namespace {

constexpr const char* section = "BREACHES";
constexpr int curve_room = 50;

// Run-time state of a breach before its first trigger.
void initial_state(levee_breach_con& b) {
    b.is_armed = true;
    b.is_breaching = b.is_full = b.is_repairing = b.is_repair_done = b.is_secondary = false;
    b.is_pipe_flow = b.is_above = b.is_dlbreach_init = false;
    b.time_above = 0.0f;
    b.time_update = -1.0e38f;
    b.time_repair = undefined;
    b.vel_now = 0.0f;
    b.q_breach = undefined;
    b.area_breach = undefined;
    b.r584 = 1.0f;  // rate ratio before reading
    b.r168 = 0;
}

// Lower of the elevations at x found from the left and from the right end.
// The crest line of the structure at node `node` in which a breach's top is looked up: with
// a ground line and a weir line the higher of the two (as the structure computes with),
// else its one line. The job's reading calls may give their own (tests: a crest without a
// geometry).
void breach_top_profile(const job_c& job, int32_t node, std::vector<float>& sta, std::vector<float>& el) {
    if (job.reading && job.reading->breach_top_profile) {
        job.reading->breach_top_profile(node, sta, el);
        return;
    }
    xs_i xs;
    md_xs_i(node, xs);
    se_line crest = xs.se;
    if (xs.num_se == 2 && xs.se_set(2).num >= 1) linehigh(xs.se_set(1), xs.se_set(2), true, crest);
    sta.assign(&crest.sta(1), &crest.sta(1) + crest.num);
    el.assign(&crest.el(1), &crest.el(1) + crest.num);
}

float top_at(const std::vector<float>& sta, const std::vector<float>& el, float x) {
    const int n = static_cast<int>(sta.size());
    if (n == 0) return undefined;
    const float a = seintr(sta.data(), el.data(), n, x).y;
    const float b = seintr_r(sta.data(), el.data(), n, x).y;
    return std::min(a, b);
}

void read_table(TextFile& f, const std::string& rec, int32_t& num, Array1<float>& vel, Array1<float>& rate) {
    num = un_line_at(f, rec).i(8);
    if (num < 2) un_stop(section, rec, "a velocity table needs at least two points", std::to_string(num));
    un_check_room(f, section, rec, "point count", 2L * num, per_line);
    const std::vector<float> v = un_series(f, num, 2);
    vel.allocate(num);
    rate.allocate(num);
    for (int32_t p = 1; p <= num; ++p) {
        vel(p) = v[static_cast<std::size_t>(2 * p - 2)];
        rate(p) = v[static_cast<std::size_t>(2 * p - 1)] / 3600.0f;  // per hour to per second
    }
}

// The headwater (or tailwater) interval of the centre station c among the connection
// points of one side: the first interval whose upper station is at or beyond c and whose
// lower node is not 0. When there is none, the nearest earlier interval with a lower
// node, its weight limited to 0..1. Returns false when no interval has a lower node.
struct side_interval {
    int32_t lower = 0, upper = 0;  // point positions
    float ratio = 0.0f;            // weight of the lower point
};
bool scan_side(const lw_side& s, float c, side_interval& out) {
    auto weight = [&](int32_t p) {
        const float d = s.sta_a(p) - s.sta_a(p - 1);
        return d != 0.0f ? (s.sta_a(p) - c) / d : 0.5f;
    };
    int32_t first_beyond = s.num + 1;
    for (int32_t p = 2; p <= s.num; ++p) {
        if (s.sta_a(p) < c) continue;
        if (first_beyond > s.num) first_beyond = p;
        if (s.node_a(p - 1) != 0) {
            out = {p - 1, p, weight(p)};
            return true;
        }
    }
    for (int32_t p = std::min(first_beyond, s.num); p >= 2; --p) {
        if (s.node_a(p - 1) != 0) {
            out = {p - 1, p, std::clamp(weight(p), 0.0f, 1.0f)};
            return true;
        }
    }
    return false;
}

// A breach of a lateral structure: structure links, centre station in the crest's
// stationing, headwater and tailwater sides, top elevation from the crest profile.
void link_lateral(levee_breach_con& b, int32_t i, const std::string& rec) {
    const int32_t k = mod_data::node_a(b.node).type_pt;
    if (k < 1 || k > mod_data::l_weir_i_a.ubound())
        un_stop(section, "B1 of " + rec, "lateral structure index not in the model", std::to_string(k));
    l_weir_i& lw = mod_data::l_weir_i_a(k);
    lw.is_velocity = b.is_velocity;
    if (b.weir_coef > 0.0f && b.weir_coef < 1.0e38f && lw.nlwc >= 1 && lw.nlwc <= mod_data::l_weir_c_sta_a.ubound()) {
        mod_data::l_weir_c_sta_a(lw.nlwc).coef = b.weir_coef;
        mod_data::l_weir_c_sta_a(lw.nlwc).sta_beg = 0.0f;
        lw.is_coef_sta = true;
    }
    lw.is_breach = true;
    lw.breach.is_prof = true;
    lw.breach.breach_pt = i;
    lw.breach.is_active = false;
    lw.breach.is_second = false;
    // centre station in the stationing of the crest profile in use
    const float offset =
        (lw.crest.num_pt >= 1 && lw.cur.num_pt >= 1) ? lw.crest.sta_a(1) - lw.cur.sta_a(1) : 0.0f;
    b.sta_cl = b.station + offset;
    lw.breach.sta_cl = b.sta_cl;
    lw.breach.sta_cl_in = b.sta_cl;

    // headwater side
    const bool hw_store = lw.is_hw_store();
    if (lw.is_hw_2d) {
        b.hw_weight = 1.0f;
    } else if (hw_store) {
        b.ref_ics = lw.hw.num >= 1 ? lw.hw.node_a(1) : lw.hw_store();
    } else {
        side_interval iv;
        if (!scan_side(lw.hw, b.sta_cl, iv))
            un_stop(section, "B1 of " + rec, "no headwater cross section at or before the breach centre station",
                    std::to_string(b.sta_cl));
        b.hw_weight = iv.ratio;
        b.ref_ics = un_node_ics(lw.hw.node_a(iv.lower));
        b.ref_ics2 = un_node_ics(lw.hw.node_a(iv.upper));
    }
    // tailwater side
    if (lw.is_sa) {
        read_un_values::breach_is_tw_store_a(i) = true;
        b.is_tw_xs = false;
        b.ref_ics_tw = lw.nsa;
    } else if (lw.is_tw_reach()) {
        read_un_values::breach_is_tw_store_a(i) = false;
        b.is_tw_xs = true;
        if (lw.tw_node() > 0) b.ref_ics_tw = un_node_ics(lw.tw_node());
        side_interval iv;
        if (lw.tw.num >= 2 && scan_side(lw.tw, b.sta_cl, iv)) b.ref_ics_tw = un_node_ics(lw.tw.node_a(iv.lower));
    }
    // top elevation from the crest profile
    std::vector<float> sta, el;
    for (int32_t p = 1; p <= lw.crest.num_pt; ++p) {
        sta.push_back(lw.crest.sta_a(p));
        el.push_back(lw.crest.elev_a(p));
    }
    b.top = top_at(sta, el, b.sta_cl);
}

}  // namespace

breach_rates breach_growth_rates(bool pilot, float top, float repair_elev, float init_bottom, float init_width,
                                 float init_time, float final_width, float final_bottom, float form_time,
                                 bool is_ratio, float ratio) {
    breach_rates r;
    if (pilot) {
        if (!(init_time > 0.0f)) return r;  // the phase completes at once
        const float dy = std::max(0.0f, top - init_bottom);
        const float dyr = std::max(0.0f, repair_elev - init_bottom);
        r.rate_h = r.rate_h_rebreach = init_width / init_time;
        r.rate_v = dy / init_time;
        r.rate_v_rebreach = dyr / init_time;
        return r;
    }
    if (!(form_time > 0.0f)) return r;
    const float R = is_ratio ? ratio : 1.0f;
    const float dx = final_width;
    auto one = [&](float dy, float& rv, float& rh) {
        if (dy > dx * R) {
            rv = dy / form_time;
            rh = rv / R;
        } else {
            rh = dx / form_time;
            rv = rh * R;
        }
    };
    one(std::max(0.0f, top - final_bottom), r.rate_v, r.rate_h);
    one(std::max(0.0f, repair_elev - final_bottom), r.rate_v_rebreach, r.rate_h_rebreach);
    return r;
}

void read_levee_breach(job_c& job, TextFile& f) {
    int32_t n = 0;
    un_guard(section, [&] {
        n = un_label_then_line(f, "A0", "A1").i(8);
    });
    if (n < 0) un_stop(section, "A1", "negative breach count", std::to_string(n));
    un_check_room(f, section, "A1", "breach count", n, 1);
    job.num_levee_breach = n;
    mod_un_data::mod_levee_breach_alloc(n);
    mod_profile::md_prof_levee_breach_init(n);
    if (mod_un_con::is_time_slicing || mod_misc::is_re_opm) mod_tss::mod_tss_levee_breach_alloc(n);
    read_un_values::breach_is_ratio_a.allocate(std::max(n, 1));
    read_un_values::breach_is_tw_store_a.allocate(std::max(n, 1));

    un_guard(section, [&] {
        for (int32_t i = 1; i <= n; ++i) {
            levee_breach_con& b = mod_un_data::levee_breach_con_a(i);
            initial_state(b);
            const std::string rec = "breach " + std::to_string(i);

            FieldCursor c1 = un_line_at(f, "B1 of " + rec);
            b.node = c1.i(8);
            b.station = c1.f(8);
            b.coef_pipe_entr = c1.f(8);
            b.is_curve = c1.l(8);
            b.is_repair = c1.l(8);
            b.delay_repair = c1.f(8);
            b.duration_repair = c1.f(8);
            b.bottom_repaired = c1.f(8);
            b.weir_coef = c1.f(8);
            const int32_t method = c1.i(8);
            (void)c1.l(8);
            (void)c1.l(8);
            b.pipe_width_init = c1.f(8);
            const int32_t method2 = c1.i(8);
            b.pilot_width = c1.f(8);
            b.formation_time2 = c1.f(8);
            b.is_rearm = b.is_repair;
            un_check_range(section, "B1 of " + rec, "breach method code", method, 0, 2);
            un_check_range(section, "B1 of " + rec, "second breach method code", method2, 0, 1);
            // The repair raises the bottom back to this elevation: without it the bottom
            // during the repair is no number and the breach stops carrying flow.
            if (b.is_repair && !(std::fabs(b.bottom_repaired) < 1.0e37f))
                un_stop(section, "B1 of " + rec, "a breach with a repair needs the elevation the repair restores",
                        "not set");
            if (method == 2) b.is_dlbreach = true;
            if (method == 1) {
                b.is_simple = true;
                b.cut_width_init = 1.0f;
                b.pipe_width_init = 1.0f;
            }
            if (method2 == 1) {
                b.is_method2 = true;
                b.pilot_bottom = un_line_at(f, "B1b of " + rec).f(8);
                b.cut_width_init = 0.0f;
            }
            un_check_node(section, "B1 of " + rec, b.node, job.num_node);

            FieldCursor c2 = un_line_at(f, "B2 of " + rec);
            b.width_max = c2.f(8);
            b.bottom_final = c2.f(8);
            b.top = c2.f(8);
            b.slope_l_final = c2.f(8);
            b.slope_r_final = c2.f(8);
            b.is_piping = c2.l(8);
            const bool is_ratio = c2.l(8);
            b.r584 = c2.f(8);  // rate ratio
            read_un_values::breach_is_ratio_a(i) = is_ratio;
            if (is_ratio && !(b.r584 > 0.0f))
                un_stop(section, "B2 of " + rec, "the rate ratio must be positive", std::to_string(b.r584));
            b.sta_cl = b.station;
            b.bottom_repair = b.bottom_final;

            FieldCursor c3 = un_line_at(f, "B3 of " + rec);
            b.trigger_wsel = c3.f(8);
            b.time_start = c3.f(8);
            b.formation_time = c3.f(8);
            b.pipe_elev = c3.f(8);
            b.is_trigger_wsel = c3.l(8);
            b.is_trigger_dur = c3.l(8);
            b.is_trigger_time = c3.l(8);
            b.trigger_wsel_dur = c3.f(8);
            b.trigger_duration = c3.f(8);
            b.is_velocity = c3.l(8);
            b.is_dur_cumulative = c3.l(8);

            if (b.is_velocity) {
                b.is_curve = false;
                read_table(f, "V0 of " + rec, b.num_vel_down, b.vel_down_a, b.rate_down_a);
                read_table(f, "H0 of " + rec, b.num_vel_wide, b.vel_wide_a, b.rate_wide_a);
            } else {
                b.is_simple = b.is_method2 = false;
                if (b.is_curve) {
                    b.num_curve = un_line_at(f, "C0 of " + rec).i(8);
                    if (b.num_curve < 2 || b.num_curve > curve_room)
                        un_stop(section, "C0 of " + rec, "progression curve points outside 2 to 50",
                                std::to_string(b.num_curve));
                    const std::vector<float> v = un_series(f, b.num_curve, 2);
                    un_split_pairs(v, b.num_curve, b.curve_time_a, b.curve_frac_a);
                }
            }

            // the structure
            int32_t type = un_node_type(b.node);
            if (type == node_kind::lateral_structure) link_lateral(b, i, rec);
            if (type == node_kind::inline_htab) {
                mod_data::node_a(b.node).node_type = node_kind::inline_connection;
                type = node_kind::inline_connection;
            }
            if (type == node_kind::inline_structure || type == node_kind::inline_connection) {
                const int32_t k = mod_data::node_a(b.node).type_pt;
                if (k < 1 || k > mod_data::i_weir_i_a.ubound())
                    un_stop(section, "B1 of " + rec, "inline structure index not in the model", std::to_string(k));
                i_weir_i& iw = mod_data::i_weir_i_a(k);
                iw.is_breach = true;
                iw.breach.is_prof = true;
                iw.breach.breach_pt = i;
                iw.breach.is_active = false;
                iw.breach.is_second = false;
                const bool has_weir = iw.nw >= 1 && iw.nw <= mod_data::weir_i_a.ubound();
                if (b.weir_coef > 0.0f && b.weir_coef < 1.0e38f) {
                    if (has_weir) {
                        weir_i& w = mod_data::weir_i_a(iw.nw);
                        w.is_coef_sta = true;
                        if (w.nwc >= 1 && w.nwc <= mod_data::weir_c_sta_a.ubound()) {
                            mod_data::weir_c_sta_a(w.nwc).coef = b.weir_coef;
                            mod_data::weir_c_sta_a(w.nwc).sta_beg = 0.0f;
                        }
                    }
                    iw.breach.coef = b.weir_coef;
                } else if (has_weir) {
                    iw.breach.coef = mod_data::weir_i_a(iw.nw).coef;
                }
                b.sta_cl = b.station;
                std::vector<float> sta, el;
                breach_top_profile(job, b.node, sta, el);
                b.top = top_at(sta, el, b.sta_cl);
                if (iw.is_sa_conn && iw.is_sa_us && iw.is_sa_ds) {
                    b.ref_ics = iw.nsa_us;
                    b.ref_ics_tw = iw.nsa_ds;
                    read_un_values::breach_is_tw_store_a(i) = true;
                } else {
                    read_un_values::breach_is_tw_store_a(i) = false;
                    b.ref_ics = un_node_ics(b.node - 1);
                    b.ref_ics_tw = b.ref_ics + 1;
                }
            }

            // The opening grows from the structure's top at the centre line down to its final
            // bottom at rates set by that depth: a top beyond any elevation would open the
            // whole breach in one step and break the single-precision crest arithmetic.
            if (b.top < defined_limit && !(std::fabs(b.top) <= geo_read::elevation_limit))
                un_stop(section, "B1 of " + rec, "the structure's top at the breach centre line is no elevation",
                        std::to_string(b.top));
            const breach_rates r =
                breach_growth_rates(b.is_method2, b.top, b.bottom_repaired, b.pilot_bottom, b.pilot_width,
                                    b.formation_time2, b.width_max, b.bottom_final, b.formation_time, is_ratio, b.r584);
            b.rate_down = r.rate_v;
            b.rate_wide = r.rate_h;
            b.rate_down2 = r.rate_v_rebreach;
            b.rate_wide2 = r.rate_h_rebreach;

            // connections between storage areas at the node are computed by their structure equations
            for (int32_t c = 1; c <= std::min<long>(mod_ibc::nibc, varo_ibc::ibc_con.ubound()); ++c) {
                ibc_con_rec& ib = varo_ibc::ibc_con(c);
                if (ib.node_num != b.node) continue;
                if (ib.ibc_kind == 9) {
                    ib.ibc_kind = 8;
                    ib.node_type = node_kind::inline_connection;
                }
            }
        }
    });
}

}  // namespace wep
