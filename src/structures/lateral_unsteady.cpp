// A lateral structure in the unsteady network. See the header.
#include "structures/lateral_unsteady.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/read_lateral.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "structures/breach_lateral.h"
#include "structures/gate_openings.h"
#include "structures/lateral_gate_rules.h"
#include "structures/lateral_old_river.h"
#include "structures/lateral_pack.h"
#include "structures/lateral_steady_node.h"
#include "structures/lateral_totals.h"

namespace wep {

namespace mod_lw_un {
std::vector<lw_un_rec> rec_a;
lw_setup_ctx setup_ctx;
int32_t num_set_up = 0;
}  // namespace mod_lw_un

WEP_KEEP_INITIAL(mod_lw_un::rec_a, mod_lw_un::setup_ctx, mod_lw_un::num_set_up);

namespace {

// Stage form: the part of the area's miss of the rows' take (in flight) a step gives back.
constexpr double stage_miss_given = 0.5;

lw_un_side side_of(lw_side_kind k) {
    switch (k) {
        case lw_side_kind::reach: return lw_un_side::reach;
        case lw_side_kind::storage_area: return lw_un_side::storage_area;
        case lw_side_kind::area_2d: return lw_un_side::area_2d;
        case lw_side_kind::none: break;
    }
    return lw_un_side::outside;
}

// The computation point of node n on a reach side of the structure; a node without one
// stops the run naming the structure (the readers and the set-up keep such nodes out).
int32_t side_point(const l_weir_i& rec, int32_t n) {
    const int32_t i = n >= 1 && n <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(n) : 0;
    if (i >= 1 && i <= mod_ccomp::z.ubound()) return i;
    const std::string name = rec.nsec >= 1 && rec.nsec <= mod_data::node_a.ubound()
                                 ? " (" + rtrim(mod_data::node_a(rec.nsec).node_name) + ")"
                                 : "";
    mod_writ::error_stop({"Lateral structure at node " + std::to_string(rec.nsec) + name +
                              ": its reach side names node " + std::to_string(n) +
                              ", which is no computation point of the network.",
                          "The computation cannot continue."});
}

}  // namespace

void lw_un_records(const l_weir_i& rec, lw_un_rec& s) {
    s.l = lw_setup_layout(s.su, s.in);
    s.st.c.size_for(s.l);
    const int nseg = std::max(s.l.n_seg(), 0);
    s.st.lines.assign(static_cast<std::size_t>(nseg), lw_seg_lines{});
    s.st.hw_eg.assign(s.su.hw.sta.size(), undefined);
    const int ncr = std::max(s.su.n_wcrest - 1, 0);
    s.st.crest.assign(static_cast<std::size_t>(ncr), lw_line{});
    s.q_ref.assign(static_cast<std::size_t>(nseg), 0.0f);
    s.o = lw_out{};
    s.o.gate_o.assign(static_cast<std::size_t>(std::clamp(rec.num_gate, 0, gate_groups_max)), lw_gate_out{});
    s.o.clv_o.assign(static_cast<std::size_t>(rec.is_clv ? std::clamp(rec.num_clv, 0, 10) : 0), lw_clv_out{});
    s.hw = side_of(s.in.hw.kind);
    s.tw = side_of(s.in.tw.kind);
    s.is_tw_weighted = s.tw == lw_un_side::reach && s.in.is_tw_avg;
    s.ratio_tw = s.su.tw.frac;
    s.is_use_ws = rec.is_hw_ws();
    s.el_crest_min = s.su.elmin_weir < defined_limit ? s.su.elmin_weir : s.su.elmin;
    s.el_outside = std::min(s.el_crest_min, s.su.elmin);
    s.st.elmin = s.su.elmin;
    s.st.elmin_weir = s.su.elmin_weir;
    // Gate groups at their stations along the working crest; their openings are cut out of it.
    lw_gate_groups_of(rec, s.su.adj, "Lateral structure at node " + std::to_string(rec.nsec), s.gates, s.clips);
    s.comp = lw_components_of(rec, s.su);
    s.is_set_up = true;
}

namespace {

float weighted(const Array1<float>& v, const Array1<float>& dv, int32_t i, float theta) {
    return theta * dv(i) + v(i);
}

// The line through (s1, w1) and (s2, w2); a segment of no length is flat at the mean.
lw_line line_through(float s1, float s2, float w1, float w2) {
    if (s1 == s2) return {0.0f, (w1 + w2) / 2.0f};
    const float a = (w1 - w2) / (s1 - s2);
    return {a, w1 - a * s1};
}

// Segment pass of one side: each stationing segment takes the line of the first section
// segment whose downstream section lies beyond the segment's first station; segments at or
// beyond the last section keep their lines.
template <class Put>
void segment_pass(std::span<const float> sta, std::span<const float> s, std::span<const float> w, Put put) {
    const int n_seg = static_cast<int>(sta.size()) - 1;
    int n = 0;
    for (std::size_t k = 0; k + 1 < s.size(); ++k) {
        const lw_line ln = line_through(s[k], s[k + 1], w[k], w[k + 1]);
        while (n < static_cast<int>(sta.size()) && sta[static_cast<std::size_t>(n)] < s[k + 1]) {
            if (n < n_seg) put(static_cast<std::size_t>(n), k, ln);
            ++n;
        }
    }
}

// Value at station x between the sections (stations s, values w): a section's own value at
// its station, else the line of the two sections around x (the end segment outside them).
float station_value(std::span<const float> s, std::span<const float> w, float x) {
    const int n = static_cast<int>(s.size());
    if (n == 0) return undefined;
    if (n == 1) return w[0];
    int pos = 1;
    bool exact = false;
    findct(s.data(), n, x, pos, exact);
    if (exact) return w[static_cast<std::size_t>(pos - 1)];
    pos = std::clamp(pos, 2, n);
    const auto j = static_cast<std::size_t>(pos - 1);
    float y = 0.0f;
    intrpt(s[j - 1], s[j], x, w[j - 1], w[j], y);
    return y;
}

// River flows of the structure for its record: first and last headwater cross section, first
// and last (or second, weighted) tailwater cross section.
struct river_flows {
    float q_h_us = 0.0f, q_h_ds = 0.0f, q_tw_us = 0.0f, q_tw_ds = 0.0f;
};

// The structure's rule set, or null.
const rule_con* rule_of(const l_weir_i& rec) {
    return rec.is_rule && rec.rule_con_pt >= 1 && rec.rule_con_pt <= mod_data::rule_con_a.ubound()
               ? &mod_data::rule_con_a(rec.rule_con_pt)
               : nullptr;
}

}  // namespace

// What the results record reads of the structure besides its working records.
lw_pack_info lw_un_pack_info(const l_weir_i& rec, const lw_un_rec& s) {
    lw_pack_info p;
    p.n_gate_grp = std::clamp(rec.num_gate, 0, gate_groups_max);
    p.n_clv_grp = rec.is_clv ? std::clamp(rec.num_clv, 0, 10) : 0;
    for (int32_t g = 1; g <= p.n_gate_grp; ++g) p.open_ht[static_cast<std::size_t>(g - 1)] = rec.gate(g).opening;
    p.hw_sta_low = s.su.hw.sta_low;
    p.tw_sta_low = s.su.tw.sta_low;
    p.is_hw_area = s.hw == lw_un_side::storage_area || s.hw == lw_un_side::area_2d;
    p.is_tw_area = s.tw == lw_un_side::storage_area || s.tw == lw_un_side::area_2d;
    p.is_tw_avg = s.is_tw_weighted;
    p.is_2d_internal = s.in.is_2d_internal;
    p.nst_hw = p.is_hw_area ? s.in.hw.nst : 0;
    p.nst_tw = p.is_tw_area ? s.in.tw.nst : 0;
    // the structure's connection numbers in its storage areas (set at job start)
    p.nslot_hw = p.is_hw_area ? rec.out_slot(1) : 0;
    p.nslot_tw = p.is_tw_area ? rec.out_slot(2) : 0;
    p.is_lrc = rec.is_rc;
    p.is_ts = rec.is_q_ts;
    p.is_breach = rec.is_breach;
    p.is_brch_on = rec.is_breach && rec.breach.is_active;
    // (the breach's centre line as the breach data give it: those are read after the set-up)
    p.brch_sta_cl = rec.is_breach ? rec.breach.sta_cl - s.su.adj : s.su.brch_sta_cl;
    return p;
}


bool lw_is_between_2d_areas(const l_weir_i& rec) { return rec.is_hw_2d && rec.is_tw_2d && !rec.is_same_area; }

bool lw_stage_with_openings(const lw_un_rec& s) {
    return s.in.is_lat_stage && (!s.gates.empty() || !s.comp.clv.empty() || !s.comp.rc.q.empty());
}

lw_un_rec* lw_un_rec_if_set_up(int32_t k) {
    if (k < 1 || static_cast<std::size_t>(k) > mod_lw_un::rec_a.size()) return nullptr;
    lw_un_rec& r = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
    return r.is_set_up ? &r : nullptr;
}

lw_un_rec& lw_un_rec_of(int32_t k) {
    lw_un_rec* r = lw_un_rec_if_set_up(k);
    if (r == nullptr)
        mod_writ::error_stop({"Lateral structure " + std::to_string(k) + " has no set-up for the unsteady computation.",
                              "The computation cannot continue."});
    return *r;
}

// ---------------------------------------------------------------------------
void lw_un_setup(job_c& job, int32_t node_num) {
    using namespace mod_data;
    const node& nd = node_a(node_num);
    const int32_t k = nd.type_pt;
    auto& ctx = mod_lw_un::setup_ctx;
    if (k < 1 || k > l_weir_i_a.ubound())
        mod_writ::error_stop({"Lateral structure at node " + std::to_string(node_num) + " (" + rtrim(nd.node_name) +
                                  ") has no structure record: index " + std::to_string(k) + ".",
                              "The computation cannot continue."});
    if (mod_lw_un::num_set_up == 0) {
        const auto n_areas = static_cast<std::size_t>(std::max(job.num_store, 0));
        ctx.lw_hw_list.assign(n_areas, {});
        ctx.lw_tw_list.assign(n_areas, {});
    }
    std::vector<std::pair<int32_t, int32_t>> reaches;
    for (int32_t r = 1; r <= job.num_reach && r <= mod_data::reach.ubound(); ++r)
        reaches.emplace_back(mod_data::reach(r).node_first, mod_data::reach(r).node_last);
    std::vector<std::string> stores;
    for (int32_t s = 1; s <= job.num_store && s <= store_a.ubound(); ++s) stores.push_back(store_a(s).name);
    const lw_setup_model m{std::span<const node>(node_a.data(), static_cast<std::size_t>(std::max(job.num_node, 0))),
                           reaches, stores, true};

    l_weir_i& rec = l_weir_i_a(k);
    if (mod_lw_un::rec_a.size() < static_cast<std::size_t>(k)) mod_lw_un::rec_a.resize(static_cast<std::size_t>(k));
    lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
    s = lw_un_rec{};
    // Structures along a reach, connections between a storage area and a 2D area (either way
    // round), from a storage area or a 2D area into a reach or out of the model, connections
    // between two 2D areas and hydraulic structures inside one 2D area are set up here.
    const bool is_tw_reach = rec.is_tw_reach();
    if (rec.is_hw_river || (rec.is_hw_sa && rec.is_tw_2d) || (rec.is_hw_2d && rec.is_tw_sa) ||
        (rec.is_hw_sa && is_tw_reach && !rec.is_tw_2d) || (rec.is_hw_2d && is_tw_reach && !rec.is_tw_2d) ||
        ((rec.is_hw_sa || rec.is_hw_2d) && rec.is_tw_out) || (rec.is_hw_2d && rec.is_tw_2d)) {
        s.in = lw_setup_in_from_record(rec);
        s.su = lw_setup(s.in, m, ctx);
        if (s.su.ok) {
            // A simple connection passes the storage volume between the reach and its storage area.
            if (s.in.is_simple && (s.in.tw.kind != lw_side_kind::storage_area || s.in.tw.nst < 1 || s.in.tw.nst > store_a.ubound()))
                mod_writ::error_stop({"Lateral structure at node " + std::to_string(node_num) + " (" + rtrim(nd.node_name) +
                                          ") is a simple connection without a storage area as its tailwater.",
                                      "The computation cannot continue."});
            lw_un_records(rec, s);
            // The old-river split stores its flow in the second segment.
            if (rec.is_div_rule())
                lw_old_river_check(s.l, "at node " + std::to_string(node_num) + " (" + rtrim(nd.node_name) + ")");
        }
    }
    ++mod_lw_un::num_set_up;
    if (mod_lw_un::num_set_up >= job.num_l_weir) lw_setup_stop_if_failed(ctx);
}

// ---------------------------------------------------------------------------
void wl_un_get_wsel(float theta, float dz_us, float dz_ds, const l_weir_i& rec, lw_un_rec& s, const iw_un_env& env) {
    lw_un_state& st = s.st;
    lw_calc& c = st.c;
    const float g = mod_data::gravity;
    const std::span<const float> sta = s.l.sta;

    // Value of the reach cross section at node n with offset d; its energy when wanted.
    auto section = [&](int32_t n, float d, bool want_eg, float& ws, float& eg) {
        const int32_t ics = side_point(rec, n);
        ws = weighted(mod_ccomp::z, mod_ccomp::dz, ics, theta) + d;
        eg = ws;
        if (!want_eg) return;
        const float qq = theta * mod_ccomp::dq(ics) + mod_ccomp::q(ics);
        const iw_section_area a = env.csarea(ws, ics);
        const float v = qq / a.area;
        eg = ws + v * v * a.alpha / (g + g);
    };
    auto store_value = [&](int32_t n, float d) { return weighted(mod_storage::zsa, mod_storage::dzsa, n, theta) + d; };

    // Headwater sections.
    const std::vector<float>& hs = s.su.hw.sta;
    if (s.hw == lw_un_side::reach) {
        const bool want_eg = !s.is_use_ws || rec.is_hager;
        for (std::size_t i = 0; i < hs.size(); ++i) {
            float ws = 0.0f, eg = 0.0f;
            section(s.su.hw.node[i], dz_us, want_eg, ws, eg);
            if (rec.is_hager) {
                c.hw_xs_head[i] = ws;
                st.hw_eg[i] = eg;
            } else {
                c.hw_xs_head[i] = s.is_use_ws ? ws : eg;
            }
        }
    } else if (s.hw == lw_un_side::storage_area) {
        // A storage area's stage is also its energy (no velocity head).
        const float v = store_value(s.in.hw.nst, dz_us);
        std::fill(c.hw_xs_head.begin(), c.hw_xs_head.end(), v);
        std::fill(st.hw_eg.begin(), st.hw_eg.end(), v);
        for (lw_seg_lines& ln : st.lines) ln.ws_hw = ln.eg_hw = {0.0f, v};
    } else {
        // A 2D headwater: the 2D coupling set the water surfaces at its points; a cell's water
        // surface is also its energy (no velocity head).
        std::copy_n(c.hw_xs_head.begin(), std::min(c.hw_xs_head.size(), st.hw_eg.size()), st.hw_eg.begin());
    }
    // Headwater lines over the sections, whatever the side's kind.
    segment_pass(sta, hs, c.hw_xs_head, [&](std::size_t n, std::size_t, const lw_line& ln) { st.lines[n].ws_hw = ln; });
    segment_pass(sta, hs, st.hw_eg, [&](std::size_t n, std::size_t, const lw_line& ln) { st.lines[n].eg_hw = ln; });

    // Tailwater.
    const std::vector<float>& ts = s.su.tw.sta;
    auto flat_tw = [&](float v) {
        std::fill(c.tw_xs_head.begin(), c.tw_xs_head.end(), v);
        for (lw_seg_lines& ln : st.lines) ln.ws_tw = {0.0f, v};
    };
    switch (s.tw) {
        case lw_un_side::reach:
            for (std::size_t i = 0; i < ts.size(); ++i) {
                float ws = 0.0f, eg = 0.0f;
                section(s.su.tw.node[i], dz_ds, !s.is_use_ws, ws, eg);
                c.tw_xs_head[i] = s.is_use_ws ? ws : eg;
            }
            if (s.is_tw_weighted && c.tw_xs_head.size() >= 2) {
                const float w = s.ratio_tw * c.tw_xs_head[0] + (1.0f - s.ratio_tw) * c.tw_xs_head[1];
                c.tw_xs_head[0] = c.tw_xs_head[1] = w;
                for (lw_seg_lines& ln : st.lines) ln.ws_tw = {0.0f, w};
            } else {
                segment_pass(sta, ts, c.tw_xs_head,
                             [&](std::size_t n, std::size_t, const lw_line& ln) { st.lines[n].ws_tw = ln; });
            }
            // the reach's bed, weighted as its water surface is
            if (const std::vector<float>& bed = s.su.tw.bed; bed.size() == ts.size() && !bed.empty()) {
                if (s.is_tw_weighted && bed.size() >= 2) {
                    const float w = s.ratio_tw * bed[0] + (1.0f - s.ratio_tw) * bed[1];
                    for (lw_seg_lines& ln : st.lines) ln.bed_tw = {0.0f, w};
                } else {
                    segment_pass(sta, ts, bed, [&](std::size_t n, std::size_t, const lw_line& ln) { st.lines[n].bed_tw = ln; });
                }
            }
            break;
        case lw_un_side::area_2d:
            // The 2D coupling sets the section values; they take no offset. Inside one 2D area
            // a segment whose cell is dry is level at that cell's water surface.
            segment_pass(sta, ts, c.tw_xs_head, [&](std::size_t n, std::size_t k, const lw_line& ln) {
                const bool dry = s.in.is_2d_internal && k < c.is_tw_bad.size() && c.is_tw_bad[k] &&
                                 k < c.ws_cell_tw.size();
                st.lines[n].ws_tw = dry ? lw_line{0.0f, c.ws_cell_tw[k]} : ln;
            });
            break;
        case lw_un_side::storage_area: flat_tw(store_value(s.in.tw.nst, dz_ds)); break;
        case lw_un_side::outside:
            // The flow leaves the system freely: the outside level stands at the structure's
            // lowest opening, its lowest crest or the sill of a gate or a culvert under it, and
            // takes no offset. At the lowest crest it stood above the sills of gates cut lower
            // into the structure, which then ran backwards: an outlet out of the model took
            // water into it (472 cfs into a pond through a 10 ft gate 6 ft under its weir's
            // crest, the pond standing 2.5 ft over the sill).
            std::fill(c.tw_xs_head.begin(), c.tw_xs_head.end(), s.el_outside);
            std::fill(c.ws_sta_tw.begin(), c.ws_sta_tw.end(), s.el_outside);
            for (lw_seg_lines& ln : st.lines) ln.ws_tw.c = s.el_outside;
            break;
    }

    // Station values.
    const bool hw_2d = s.hw == lw_un_side::area_2d, tw_2d = s.tw == lw_un_side::area_2d;
    if (hw_2d && tw_2d) return;
    for (std::size_t i = 0; i < sta.size(); ++i) {
        const float x = sta[i];
        if (!hw_2d) c.ws_sta_hw[i] = station_value(hs, c.hw_xs_head, x);
        if (s.tw == lw_un_side::reach && !s.is_tw_weighted)
            c.ws_sta_tw[i] = station_value(ts, c.tw_xs_head, x);
        else if (s.is_tw_weighted || s.tw == lw_un_side::storage_area)
            c.ws_sta_tw[i] = c.tw_xs_head.empty() ? undefined : c.tw_xs_head[0];
    }
}

// ---------------------------------------------------------------------------
void lw_un_crest_lines(lw_un_rec& s) {
    lw_un_state& st = s.st;
    const int n_cr = std::min<int>(s.su.n_wcrest, static_cast<int>(st.crest.size()) + 1);
    float elmin_weir = undefined;
    for (int k = 0; k + 1 < n_cr; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const float x1 = s.su.wcrest_sta[i], x2 = s.su.wcrest_sta[i + 1];
        const float y1 = s.su.wcrest_el[i], y2 = s.su.wcrest_el[i + 1];
        elmin_weir = std::min({elmin_weir, y1, y2});
        if (y1 < defined_limit && y2 < defined_limit && x2 > x1) {
            const float a = (y1 - y2) / (x1 - x2);
            st.crest[i] = {a, y1 - a * x1};
        } else {
            st.crest[i] = {undefined, 0.0f};
        }
    }
    st.elmin_weir = elmin_weir;
}

lw_weir_data lw_un_weir_data(const l_weir_i& rec, const lw_un_rec& s, std::span<const lw_seg_lines> lines) {
    const int n_cr = s.su.n_wcrest;
    lw_weir_data d;
    d.sta = s.l.sta;
    d.lines = lines;
    d.wcrest_sta = std::span<const float>(s.su.wcrest_sta.data(), static_cast<std::size_t>(std::max(n_cr, 0)));
    d.wcrest_el = std::span<const float>(s.su.wcrest_el.data(), static_cast<std::size_t>(std::max(n_cr, 0)));
    d.crest = s.st.crest;
    d.seg_no_pos = s.st.c.seg_no_pos.view();
    d.seg_no_neg = s.st.c.seg_no_neg.view();
    d.is_tw_avg = s.is_tw_weighted;
    d.is_tw_bed = s.tw == lw_un_side::reach && !s.su.tw.bed.empty() && s.su.tw.bed.size() == s.su.tw.sta.size();
    d.is_pond_weir = s.is_pond_weir;
    d.weir_coef = s.in.weir_coef;
    d.sta_offset = s.su.adj;
    d.elmin_weir = s.st.elmin_weir;
    d.n_gate_grp = rec.num_gate;
    d.clips = s.clips.num > 0 ? &s.clips : nullptr;
    lw_hager_data(rec, s.su.hw.sta, s.su.hw.bed_slope, d);
    lw_breach_weir_data(rec, d);
    return d;
}

void lw_stage_free_weir(const l_weir_i& rec, lw_un_rec& u, float e_max, std::vector<lw_seg_lines>& lines,
                        lw_calc& c, lw_weir_out& wo, std::vector<float>& area_seg) {
    lw_stage_weir(rec, u, e_max, {}, 0.0f, lines, c, wo, area_seg);
}

void lw_stage_weir(const l_weir_i& rec, lw_un_rec& u, float e_max, std::span<const float> tw_seg, float dz_hw,
                   std::vector<lw_seg_lines>& lines, lw_calc& c, lw_weir_out& wo, std::vector<float>& area_seg) {
    // The crest's own coefficient with the tailwater given (at the lowest crest: free flow);
    // the submergence has no effect on the flow area.
    lw_un_crest_lines(u);
    weir_i w{};
    w.coef = 2.0f;
    w.weir_r2 = 0.999f;
    w.el_min_weir = u.st.elmin_weir;
    w.stab_exp = 1.0f;
    w.weir_l9 = true;
    const std::size_t nseg = static_cast<std::size_t>(std::max(u.l.n_seg(), 0));
    const float el_low = u.st.elmin_weir;
    lines = u.st.lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lw_seg_lines& ln = lines[k];
        const float tw = k < tw_seg.size() && tw_seg[k] < defined_limit ? std::max(tw_seg[k], el_low) : el_low;
        ln.ws_tw = {0.0f, tw};
        ln.ws_hw.c += dz_hw;
        ln.eg_hw.c += dz_hw;
        e_max = std::max(e_max, tw);
    }
    e_max += dz_hw;
    if (c.q_sta.size() != nseg) c.size_for(u.l);
    c.clear_segments();
    wo = lw_weir_out{};
    if (e_max > el_low) {
        const lw_weir_data d = lw_un_weir_data(rec, u, lines);
        lw_weir_arrays arr = c.weir_arrays();
        lw_q_w(d, arr, wo, w, e_max);
    }
    area_seg.assign(nseg, 0.0f);
    for (std::size_t j = 0; j < nseg && j < c.seg_area_hw.size(); ++j) {
        // Segments the set-up blocks pass nothing.
        if (u.l.is_blocked && j < u.l.blocked.size() && u.l.blocked[j]) continue;
        area_seg[j] = c.seg_area_hw[j];
    }
}

void lw_stage_flows(const l_weir_i& rec, lw_un_rec& s, double t_beg, float dt) {
    lw_stage_2d& g = s.stage;
    lw_calc& c = s.st.c;
    const std::size_t n = c.q_sta.size();
    // The volume of the 2D solve that ended where this step starts, taken at the step's first
    // evaluation; a step solved again keeps it; without one (the first step) nothing passes.
    // Times agree to well below a second.
    constexpr double same = 1.0e-7;
    if (!(std::fabs(g.t_use - t_beg) < same)) {
        g.vol_use.assign(n, 0.0);
        if (std::fabs(g.t_end - t_beg) < same && g.vol.size() == n) g.vol_use = g.vol;
        g.t_use = t_beg;
        g.is_assumed = false;
        // Where the rows give the area's take in the step itself, what is in flight is only what
        // the area took beyond the take they gave (or short of it). Given back whole in one
        // step, that miss moved the river's stage along the crest the other way, the area took
        // short of the next take by as much, and river and area swung step by step (the volume
        // in flight changing sign every step, the river's flow past the weir over its inflow's
        // peak). Half of it is given in the step; the rest stays in flight for the steps after.
        if (lw_stage_take_live(g, t_beg))
            for (double& v : g.vol_use) v *= stage_miss_given;
    }
    // With it, the area's take in this step at the evaluation's headwater stages: the take of
    // the step's start moved by its share of the weir's change since (the weir with the area's
    // stage of the step's start behind it), the weir's slope there by a centred difference.
    // A segment where the area fills level with the river over the step moves its take linearly
    // with the headwater, by the slope its filling allows.
    const bool is_take = lw_stage_take_live(g, t_beg);
    if (is_take) lw_stage_weir_slope(rec, s, lw_stage_hw_max(c), g.take_tw);
    for (std::size_t k = 0; k < n && k < g.vol_use.size(); ++k) {
        float q = dt > 0.0f ? static_cast<float>(g.vol_use[k] / static_cast<double>(dt)) : 0.0f;
        const float ws = lw_stage_seg_ws(c, k);
        if (is_take && k < g.take_q.size() && k < g.take_r.size() && k < g.take_free.size() &&
            k < g.it_c.q_weir_sta.size() && k < g.it_c_up.dqdz_hw_sta.size() && ws < defined_limit) {
            const float fill = k < g.take_fill.size() ? g.take_fill[k] : 0.0f;
            if (fill > 0.0f && k < g.take_ws.size() && g.take_ws[k] < defined_limit) {
                q += g.take_q[k] + fill * (ws - g.take_ws[k]);
                c.dqdz_hw_sta[k] = fill;
            } else {
                q += g.take_q[k] + g.take_r[k] * (g.it_c.q_weir_sta[k] - g.take_free[k]);
                c.dqdz_hw_sta[k] = g.take_r[k] * g.it_c_up.dqdz_hw_sta[k];
            }
        }
        c.q_weir_sta[k] = q;
        c.q_sta[k] += q;
        c.q_sta_hw[k] += q;
    }
}

void lw_stage_weir_slope(const l_weir_i& rec, lw_un_rec& u, float e_max, std::span<const float> tw_seg) {
    lw_stage_2d& g = u.stage;
    constexpr float dz = 0.01f;  // ft
    lw_stage_weir(rec, u, e_max, tw_seg, dz, g.it_lines, g.it_c_up, g.it_wo, g.it_area);
    lw_stage_weir(rec, u, e_max, tw_seg, -dz, g.it_lines, g.it_c, g.it_wo, g.it_area);
    for (std::size_t k = 0; k < g.it_c.q_weir_sta.size() && k < g.it_c_up.q_weir_sta.size(); ++k)
        g.it_c_up.dqdz_hw_sta[k] = (g.it_c_up.q_weir_sta[k] - g.it_c.q_weir_sta[k]) / (dz + dz);
    lw_stage_weir(rec, u, e_max, tw_seg, 0.0f, g.it_lines, g.it_c, g.it_wo, g.it_area);
}

bool lw_stage_take_live(const lw_stage_2d& g, double t_beg) {
    return !g.is_assumed && std::fabs(g.t_take - t_beg) < 1.0e-7 && !g.take_q.empty();
}

float lw_stage_hw_max(const lw_calc& c) {
    float e = -3.4028235e38f;
    for (float x : c.ws_sta_hw) e = std::max(e, x);
    return e;
}

float lw_stage_seg_ws(const lw_calc& c, std::size_t k) {
    if (k + 1 >= c.ws_sta_hw.size()) return undefined;
    const float a = c.ws_sta_hw[k], b = c.ws_sta_hw[k + 1];
    return a < defined_limit && b < defined_limit ? 0.5f * (a + b) : undefined;
}

void lw_stage_take(const l_weir_i& rec, lw_un_rec& s, std::span<const float> q_seg) {
    lw_calc& c = s.st.c;
    // Only the weir's part changes: the other components (openings, flow series, pipe) keep
    // the flows the river gave up to them, which a further 2D sub-step of the same step passes
    // to the cells behind the boundary again.
    for (std::size_t k = 0; k < c.q_sta.size() && k < q_seg.size(); ++k) {
        c.q_sta[k] = q_seg[k] + (c.q_sta[k] - c.q_weir_sta[k]);
        c.q_sta_hw[k] = q_seg[k] + (c.q_sta_hw[k] - c.q_weir_sta[k]);
        c.q_weir_sta[k] = q_seg[k];
    }
    lw_q_sum(s.l, c, s.o, rec.num_gate > 0, rule_of(rec));
}

// ---------------------------------------------------------------------------
wl_un2_result wl_un2(int32_t iter, float q_riv, float dt, l_weir_i& rec, lw_un_rec& s, const step_clock& clock) {
    lw_un_state& st = s.st;
    lw_calc& c = st.c;
    lw_out& o = s.o;
    wl_un2_result r;

    // 1. Highest values; an undefined tailwater falls back to the lowest elevation the previous
    // evaluation left.
    float eg_hw = -undefined, eg_tw = -undefined;
    for (std::size_t k = 0; k < c.ws_sta_hw.size(); ++k) {
        eg_hw = std::max(eg_hw, c.ws_sta_hw[k]);
        eg_tw = std::max(eg_tw, c.ws_sta_tw[k]);
    }
    if (eg_tw > defined_limit) eg_tw = st.elmin;
    const float eg_max = std::max(eg_hw, eg_tw);
    r.eg_diff = eg_max - std::min(eg_hw, eg_tw);

    // 2. Gate-flow switch: set by any open group with an opening.
    for (std::size_t g = 0; g < s.gates.size(); ++g) {
        const gate_i& gi = rec.gate(static_cast<int32_t>(g) + 1);
        s.gates[g].g = gi;
        if (g < o.gate_o.size()) o.gate_o[g].q = 0.0f;
        if (gi.is_open && gi.num_open > 0 && gi.opening > 0.0f) c.is_gate_flow = true;
    }

    // 3. Resets.
    c.q_total = 0.0f;
    o.q_pipe = 0.0f;
    o.q_brch = o.a_brch = 0.0f;
    o.is_pipe_on = false;
    o.q_lrc = undefined;
    c.clear_segments();
    c.q_remote_us = c.q_remote_ds = c.q_lrc_total = 0.0f;

    // 4. Crest lines and the lowest crest; a crest the 2D equations carry has none.
    if (s.is_2d_domain) st.elmin_weir = undefined;
    else lw_un_crest_lines(s);

    // 5. Lowest gate elevation of all groups, open or not, while a gate is open.
    if (o.is_gate_open) {
        float el = undefined;
        for (int32_t g = 1; g <= std::clamp(rec.num_gate, 0, gate_groups_max); ++g) el = std::min(el, rec.gate(g).invert);
        rec.elmin_gate = el;
        st.elmin = std::min(st.elmin_weir, el);
    } else {
        rec.elmin_gate = undefined;
        st.elmin = st.elmin_weir;
    }
    c.el_gate_min = rec.elmin_gate;
    // 6. Culverts: the lower invert of every group.
    c.el_clv_min = undefined;
    for (const lw_clv_group& g : s.comp.clv) c.el_clv_min = std::min({c.el_clv_min, g.g.inv_us, g.g.inv_ds});
    if (!s.comp.clv.empty()) st.elmin = std::min(st.elmin, c.el_clv_min);

    // 7. A simple connection is the structure's only flow path: its flow and derivatives in
    // the first segment, summed; the caller's derivative switch stands.
    if (s.in.is_simple) {
        lw_simple_q(c, o, s.weir, mod_data::store_a(s.in.tw.nst), s.su.hw.frac, true, dt);
        lw_q_sum(s.l, c, o, rec.num_gate > 0, rule_of(rec));
        r.qcalc = c.q_total;
        o.q_total = r.qcalc;
        return r;
    }

    // Otherwise the components in their order: the outlet rating curve; then, unless the curve
    // stands alone, weir, pipe of a piping breach, culverts, rules at iteration 0, gates, flow
    // series.
    bool is_pipe_valid = true;
    lw_opening_env env = s.remote;
    env.is_gate_open = o.is_gate_open;
    if (s.tw == lw_un_side::reach && !s.su.tw.bed.empty() && s.su.tw.bed.size() == s.su.tw.sta.size())
        env.tw_lines = st.lines;
    if (rec.is_rc) lw_q_lrc(s.l, c, o, env, s.comp.rc, q_riv);
    lw_weir_out& wo = o.weir;
    const bool is_rc_alone = rec.is_rc && !rec.is_rc_weir();
    if (!is_rc_alone) {
        wo = lw_weir_out{};
        const lw_weir_data d = lw_un_weir_data(rec, s, st.lines);
        if (s.is_2d_domain) {
            // The area's own equations carry the crest through its faces.
        } else if (!s.in.is_lat_stage) {
            lw_weir_arrays arr = c.weir_arrays();
            lw_q_w(d, arr, wo, s.weir, eg_max);
            c.is_no_weir = c.is_no_weir || arr.is_no_weir;
        } else {
            // The 2D area decides what passes the crest: the volume it took in the step before,
            // and its take in this one as it moves with the headwater (with its slope).
            lw_stage_flows(rec, s, mod_time::d_time_step_beg, dt);
            wo.w_sub = 0.0f;
        }
        if (rec.breach.is_active && rec.breach.is_piping) {
            weir_i pipe = lw_pipe_weir(s.weir, rec.breach.coef);
            is_pipe_valid = lw_q_pipe(s.l, c, o, rec.breach, pipe, eg_max).is_d_qz_ds_valid;
        }
        o.q_clv = undefined;
        o.is_clv = false;
        if (!s.comp.clv.empty()) {
            lw_clv_opts opts;
            opts.is_block_pos = rec.is_clv_no_pos;
            opts.is_block_neg = rec.is_clv_no_neg;
            lw_q_clv(s.l, c, o, env, opts, s.comp.clv, eg_max);
        }
        const rule_con* rule = rule_of(rec);
        if (rule && iter == 0) {
            // The openings the rules find stay in the structure record.
            lw_rule_eval ev =
                lw_rule_eval_of(s.l, c, o, env, s.gates, eg_max, rule, rec.elmin_gate, st.elmin, st.elmin_weir, clock);
            wl_un2_rule(ev, *rule, s.rule_saved);
            for (std::size_t g = 0; g < s.gates.size(); ++g) rec.gate(static_cast<int32_t>(g) + 1) = s.gates[g].g;
        }
        lw_q_g(s.l, c, o, env, s.gates, eg_max);
        if (rec.is_q_ts && rec.q_ts_pt >= 1 && rec.q_ts_pt <= mod_un_data::hydro_other_a.ubound()) {
            lw_q_ts(s.l, c, o, env, s.comp.ts, mod_un_data::hydro_other_a(rec.q_ts_pt).value);
        } else {
            o.q_ts = 0.0f;
            o.is_ts_flow = false;
        }
    }

    // 8. Sums.
    const bool is_gate = rec.num_gate > 0;
    lw_q_sum(s.l, c, o, is_gate, rule_of(rec));
    // 10. Inside one 2D area with the crest on the structure's own equations: the velocity
    // across the crest at each segment, its flow over its flow area.
    if (s.in.is_2d_internal && !s.is_2d_domain) {
        st.vel_crest.resize(c.hw_cell_q.size());
        for (std::size_t k = 0; k < st.vel_crest.size(); ++k)
            st.vel_crest[k] = k < c.hw_cell_area.size() && c.hw_cell_area[k] > 0.0f ? c.hw_cell_q[k] / c.hw_cell_area[k] : 0.0f;
    }

    // 9. Results and the validity of the components' derivatives.
    r.qcalc = c.q_total;
    o.q_total = r.qcalc;
    r.is_d_qz_ds_valid = true;
    r.q_gate = 0.0f;
    // A gate flowing as a weir drowned beyond the limit has no usable derivatives.
    if (c.is_gate_flow)
        for (const lw_gate_out& g : o.gate_o)
            if (g.q > 0.0f && g.q < defined_limit) {
                r.q_gate += g.q;
                if (!g.is_free) r.is_d_qz_ds_valid = false;
            }
    const float w = o.q_weir;
    if (w != 0.0f && w < defined_limit) {
        r.q_weir = w;
        const float limit = mod_un_custom::custom(custom_slot::lateral_weir_dz) ? 0.95f : 0.75f;
        if (wo.w_sub > limit) r.is_d_qz_ds_valid = false;
    } else {
        r.q_weir = 0.0f;
    }
    if (o.is_pipe_on && !is_pipe_valid) r.is_d_qz_ds_valid = false;
    // Any culvert flow: the barrels' own derivatives are not used.
    if (o.is_clv && o.q_clv != 0.0f && o.q_clv < defined_limit) r.is_d_qz_ds_valid = false;
    return r;
}

// ---------------------------------------------------------------------------
bool lw_un_perturb(float theta, int32_t iter, float q_riv, float dt, float qcalc, const wl_un2_result& base,
                   l_weir_i& rec, lw_un_rec& s, const iw_un_env& env) {
    if (s.in.is_2d_internal) return false;
    if (!s.is_perturb_sized) {
        // The storage of the work records: copies of the state and results as evaluated, room
        // for the segment flows.
        s.is_perturb_sized = true;
        s.st_base = s.st;
        s.o_base = s.o;
        for (std::vector<float>& q : s.q_shift) q.reserve(s.st.c.q_sta.size());
    }
    const bool is_dz = mod_un_custom::custom(custom_slot::lateral_weir_dz);
    const bool one_sided = is_dz && (!base.is_d_qz_ds_valid || base.eg_diff < 0.1f);
    const bool centred = !one_sided && !base.is_d_qz_ds_valid && !is_dz;
    if (!one_sided && !centred) return false;

    s.st_base = s.st;
    s.o_base = s.o;
    const std::size_t n = s.st.c.q_sta.size();
    // One perturbed evaluation: its segment flows into q, then the base evaluation put back.
    // The copies keep the storage of the work records, whose sizes do not change.
    auto shifted = [&](float d_us, float d_ds, std::vector<float>& q) -> const std::vector<float>& {
        wl_un_get_wsel(theta, d_us, d_ds, rec, s, env);
        wl_un2(iter, q_riv, dt, rec, s, env_clock(env));
        q = s.st.c.q_sta;
        s.st = s.st_base;
        s.o = s.o_base;
        return q;
    };
    lw_calc& c = s.st.c;
    if (one_sided) {
        const float dz = qcalc < 0.0f ? -0.02f : 0.02f;
        const std::vector<float>& q_us = shifted(-dz, 0.0f, s.q_shift[0]);
        const std::vector<float>& q_ds = shifted(0.0f, dz, s.q_shift[1]);
        for (std::size_t k = 0; k < n; ++k) {
            c.dqdz_hw_sta[k] = (c.q_sta[k] - q_us[k]) / dz;
            c.dqdz_tw_sta[k] = (q_ds[k] - c.q_sta[k]) / dz;
        }
    } else {
        float dz = base.eg_diff / 10.0f;
        if (!(dz < 0.1f)) dz = 0.1f;
        if (!(dz > 0.01f)) dz = 0.01f;
        const std::vector<float>& q_h_us = shifted(dz, 0.0f, s.q_shift[0]);
        const std::vector<float>& q_l_us = shifted(-dz, 0.0f, s.q_shift[1]);
        const std::vector<float>& q_h_ds = shifted(0.0f, dz, s.q_shift[2]);
        const std::vector<float>& q_l_ds = shifted(0.0f, -dz, s.q_shift[3]);
        for (std::size_t k = 0; k < n; ++k) {
            c.dqdz_hw_sta[k] = (q_h_us[k] - q_l_us[k]) / (dz + dz);
            c.dqdz_tw_sta[k] = (q_h_ds[k] - q_l_ds[k]) / (dz + dz);
        }
    }
    lw_q_sum(s.l, c, s.o, rec.num_gate > 0, rule_of(rec));
    return true;
}

// ---------------------------------------------------------------------------
namespace {

// The start flows of the warm-up blending: the segment and barrel flows the starting profile
// left in the structure's steady records, when it computed them on the same stationing.
void take_start_flows(const l_weir_i& rec, lw_un_rec& s) {
    s.is_ref_taken = true;
    const lw_steady_struct* st = lw_steady_struct_if_set(rec.nlw);
    if (st == nullptr || !st->is_ok) return;
    if (st->c.q_sta.size() == s.q_ref.size()) s.q_ref = st->c.q_sta;
    s.q_ref_clv.assign(s.comp.clv.size(), {});
    for (std::size_t g = 0; g < s.q_ref_clv.size() && g < st->c.clv_grp_q.size(); ++g)
        s.q_ref_clv[g] = st->c.clv_grp_q[g];
}

}  // namespace

namespace {

// Whether the structure passes water by its weir alone (no gates, culverts, outlet rating curve
// or flow series).
bool is_weir_only(const lw_un_rec& s) {
    return s.gates.empty() && s.comp.clv.empty() && !s.comp.rc.is_group && !s.comp.ts.is_group &&
           !(s.o.q_lrc < 1.0e38f && s.o.q_lrc != 0.0f) && !(s.o.q_ts != 0.0f && s.o.q_ts < 1.0e38f);
}

// The level a storage area drawn on by the structure drains no lower than through it: the
// lowest water surface along the side the flow enters, a reach or a storage area (now and at
// the start of the step), or out of the
// model the lowest crest of a weir alone (other openings may pass water below it); -undefined:
// none but the area's lowest elevation.
float store_floor(const lw_un_rec& s, bool is_out_hw) {
    const lw_un_side other = is_out_hw ? s.tw : s.hw;
    const bool is_level = other == lw_un_side::reach || other == lw_un_side::storage_area ||
                          (other == lw_un_side::outside && is_weir_only(s));
    float z_floor = -undefined;
    for (std::size_t k = 0; is_level && k < s.st.lines.size() && k + 1 < s.l.sta.size(); ++k) {
        const lw_line& ln = is_out_hw ? s.st.lines[k].ws_tw : s.st.lines[k].ws_hw;
        for (const float x : {s.l.sta[k], s.l.sta[k + 1]}) {
            const float z = ln.at(x);
            if (z < defined_limit && (z_floor == -undefined || z < z_floor)) z_floor = z;
        }
    }
    // (nor above that surface at the start of the step: the bound counts the water the area
    // held then, and a tailwater that an iteration raised past that stage would bound the area
    // to nothing and take the structure out of the next iteration's rows)
    if (z_floor > -undefined) {
        if (other == lw_un_side::reach) {
            for (const int32_t node : is_out_hw ? s.su.tw.node : s.su.hw.node) {
                const int32_t i = node >= 1 && node <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(node) : 0;
                if (i >= 1 && i <= mod_ccomp::z.ubound()) z_floor = std::min(z_floor, mod_ccomp::z(i));
            }
        } else if (other == lw_un_side::storage_area) {
            const int32_t n = is_out_hw ? s.in.tw.nst : s.in.hw.nst;
            if (n >= 1 && n <= mod_storage::zsa.ubound()) z_floor = std::min(z_floor, mod_storage::zsa(n));
        }
    }
    return z_floor;
}

}  // namespace

bool lw_un_store_limit(float dt, const iw_un_env& env, lw_un_rec& s) {
    if (!env.store_water || mod_data::is_q1d || !(dt > 0.0f)) return false;
    const float q = s.st.c.q_total;
    int32_t n = 0;
    if (s.hw == lw_un_side::storage_area && q > 0.0f) n = s.in.hw.nst;
    else if (s.tw == lw_un_side::storage_area && q < 0.0f) n = s.in.tw.nst;
    // (a storage-area side the flow enters draws nothing from it)
    if (s.hw == lw_un_side::storage_area && s.in.hw.nst != n) env.store_water(s.in.hw.nst, 0.0f, -undefined);
    if (s.tw == lw_un_side::storage_area && s.in.tw.nst != n) env.store_water(s.in.tw.nst, 0.0f, -undefined);
    if (n < 1) return false;
    // Only the water above the level the area drains to through the structure can leave by it.
    const float z_floor = store_floor(s, q > 0.0f);
    const float q_max = env.store_water(n, std::fabs(q), z_floor) / dt;
    if (!(std::fabs(q) > q_max)) return false;
    // Held to the water above the other side's level, the flow keeps its change with the
    // stages, scaled with it: without it the next iteration sees a flow that no stage moves,
    // overshoots the area's stage past the other side's and swings between a held outflow and
    // a large inflow that never settles (each unsettled step's books then make or lose water).
    // Held to the area's whole water (the other side lies below its lowest elevation), the
    // flow empties the area in the step, with no change with the stages.
    const bool is_above_bottom = n <= mod_data::store_a.ubound() && z_floor > mod_data::store_a(n).el_min;
    lw_q_sum_scale(s.l, s.st.c, s.o, q_max / std::fabs(q), is_above_bottom ? lw_slopes_kept::both : lw_slopes_kept::none);
    return true;
}

bool lw_un_remote_limit(float dt, lw_un_rec& s) {
    lw_calc& c = s.st.c;
    if (!(dt > 0.0f)) return false;
    double r = 1.0;
    auto bound = [&](float vol, float q_out) {
        if (vol < defined_limit && q_out > 0.0f && static_cast<double>(q_out) * dt > std::max(vol, 0.0f))
            r = std::min(r, std::max(static_cast<double>(vol), 0.0) / (static_cast<double>(q_out) * dt));
    };
    bound(c.remote_vol_us, c.q_remote_us);
    bound(c.remote_vol_ds, -c.q_remote_ds);
    if (!(r < 1.0)) return false;
    lw_q_sum_scale(s.l, c, s.o, static_cast<float>(r));
    return true;
}

void lw_un_results(job_c& jc, int32_t ibc, const l_weir_i& rec, const lw_un_rec& s, float q_tw_us) {
    const int32_t nlw = rec.nlw;
    if (nlw >= 1 && nlw <= mod_qvx_best::l_weir_qvx_a.ubound() && nlw <= mod_qvx_best::l_weir_qvx_best_a.ubound()) {
        l_weir_qvx& r = mod_qvx_best::l_weir_qvx_a(nlw);
        r.ibc = ibc;
        const int32_t nb = rec.breach.breach_pt;
        const levee_breach_con* b =
            rec.is_breach && nb >= 1 && nb <= mod_un_data::levee_breach_con_a.ubound() ? &mod_un_data::levee_breach_con_a(nb)
                                                                                      : nullptr;
        l_weir_qvx_pack(jc, r, lw_un_pack_info(rec, s), s.l, s.st.c, s.o, b, s.o.q_hw_us, s.o.q_hw_ds, q_tw_us, s.o.q_tw_ds,
                        mod_qvx_best::l_weir_qvx_best_a(nlw));
        if (!s.in.is_2d_internal && ibc >= 1 && ibc <= mod_qvx_best::ibc_qvx_a.ubound()) {
            ibc_qvx& b = mod_qvx_best::ibc_qvx_a(ibc);
            b.stage_hw = r.wsel_hw_first;
            b.stage_tw = r.wsel_tw_first;
            b.flow = r.flow_total;
            b.dflow_dstage_hw = r.dflow_dstage_hw;
        }
    }
}

float wl_un(job_c& jc, const wl_un_args& a, l_weir_i& rec, lw_un_rec& s, const iw_un_env& env, float qcalc_in) {
    // The finite-volume network lays no sides for a structure whose headwater is no reach:
    // the flow from a storage area would leave it and never reach the river, nor leave the
    // model when it has no tailwater.
    if (mod_data::is_q1d && s.hw == lw_un_side::storage_area &&
        (s.tw == lw_un_side::reach || s.tw == lw_un_side::outside)) {
        const int32_t n = s.in.hw.nst;
        const std::string area = n >= 1 && n <= mod_data::store_a.ubound() ? rtrim(mod_data::store_a(n).name)
                                                                            : std::to_string(n);
        const std::string where = s.tw == lw_un_side::reach ? " into a reach" : " out of the model";
        mod_writ::error_stop({"Lateral structure at node " + std::to_string(rec.nsec) + " runs from storage area " + area +
                                  where + ": the finite-volume network computes no flow from a storage area" + where + ".",
                              "The computation cannot continue."});
    }
    float qcalc = qcalc_in;
    s.env = env;
    s.env.clock = nullptr;  // the clock is this call's: the kept environment holds no step
    // (what can reach the 2D cells on its sides within this step bounds what leaves them)
    s.st.c.dt_vol = a.dt;
    if (!s.is_ref_taken) take_start_flows(rec, s);
    // 2. The record for the time and iteration: the weir record, breach growth, gate openings.
    if (rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound()) s.weir = mod_data::weir_i_a(rec.nw);
    lw_un_breach(env_clock(env), a.time, a.dt, a.theta, rec, s);
    s.o.is_gate_open = false;
    if (rec.num_gate > 0) {
        // Openings for the time and iteration, from the levels the last evaluation left at the
        // structure's first station (its lowest crest before any).
        const lw_calc& c = s.st.c;
        const float hw = !c.ws_sta_hw.empty() && c.ws_sta_hw[0] < defined_limit ? c.ws_sta_hw[0] : s.el_crest_min;
        const float tw = !c.ws_sta_tw.empty() && std::fabs(c.ws_sta_tw[0]) < defined_limit ? c.ws_sta_tw[0] : s.el_crest_min;
        table_key key{};
        const float el = un_gate_open(false, a.time, a.iter, env_clock(env), gate_stages{hw, hw, tw, tw}, false, 0, key,
                                      rec.is_rule, rec.rule_con_pt, rec.gate, rec.num_gate);
        rec.elmin_gate = el;
        rec.is_gate_flow = s.o.is_gate_open = el < defined_limit;
    }

    // 5. River flows at the structure's ends.
    river_flows rf;
    auto flow = [&](int32_t i) { return weighted(mod_ccomp::q, mod_ccomp::dq, i, a.theta); };
    auto ics = [&rec](int32_t n) { return side_point(rec, n); };
    float q_riv = 0.0f;
    if (s.hw == lw_un_side::reach && !s.su.hw.node.empty()) {
        q_riv = rf.q_h_us = flow(ics(s.su.hw.node.front()));
        rf.q_h_ds = flow(ics(s.su.hw.node.back()));
    }
    if (s.tw == lw_un_side::reach && !s.su.tw.node.empty()) {
        const int32_t i1 = ics(s.su.tw.node.front());
        rf.q_tw_us = flow(i1);
        rf.q_tw_ds = s.is_tw_weighted ? flow(i1 + 1) : flow(ics(s.su.tw.node.back()));
    }
    s.o.q_hw_us = rf.q_h_us;
    s.o.q_hw_ds = rf.q_h_ds;
    s.o.q_tw_ds = rf.q_tw_ds;

    // 4. Capped: a tailwater 2D cell could not give what the last evaluation drew from it in
    // the 2D solve, so that evaluation's segment flows are summed again under the cells' caps
    // and nothing is evaluated anew; the capped total goes to the network rows.
    const bool is_capped = s.st.c.tw_draw.is_q_max;

    // 6. Water surfaces along the structure.
    if (!is_capped) wl_un_get_wsel(a.theta, 0.0f, 0.0f, rec, s, env);
    // 8. The invert of a breach's pipe (of the secondary opening when that one grows).
    if (!is_capped && rec.breach.is_active && rec.breach.is_piping)
        s.st.c.el_pipe = rec.breach.is_second ? rec.breach.elev_2 : rec.breach.elev;

    if (is_capped) {
        lw_q_sum(s.l, s.st.c, s.o, rec.num_gate > 0, rule_of(rec));
        qcalc = s.st.c.q_total;
    } else if (rec.is_div_rule()) {
        // 9. The old-river split sets the flows itself.
        const old_river_split split = old_river_split_of(mod_data::old_river, mod_data::old_river.w2, a.theta);
        qcalc = wl_un_old_river(split, a.iter, q_riv, s.st.c);
    } else {
        // 10. Base evaluation, derivatives by perturbation, warm-up blending.
        const wl_un2_result base = wl_un2(a.iter, q_riv, a.dt, rec, s, env_clock(env));
        qcalc = base.qcalc;
        lw_un_perturb(a.theta, a.iter, q_riv, a.dt, qcalc, base, rec, s, env);
        // The flows of the stage form are what the 2D area took: never blended.
        if (mod_time::is_ratio_warmup_flow && !s.in.is_lat_stage) {
            const float r = mod_time::ratio_warmup_flow;
            lw_calc& c = s.st.c;
            for (std::size_t k = 0; k < c.q_sta.size() && k < s.q_ref.size(); ++k) {
                c.q_sta[k] = (1.0f - r) * c.q_sta[k] + r * s.q_ref[k];
                c.q_sta_hw[k] = (1.0f - r) * c.q_sta_hw[k] + r * s.q_ref[k];
                c.q_sta_tw[k] = (1.0f - r) * c.q_sta_tw[k] - r * s.q_ref[k];
                c.dqdz_hw_sta[k] = (1.0f - r) * c.dqdz_hw_sta[k];
                c.dqdz_tw_sta[k] = (1.0f - r) * c.dqdz_tw_sta[k];
            }
            for (std::size_t g = 0; g < c.clv_grp_q.size(); ++g)
                for (std::size_t b = 0; b < c.clv_grp_q[g].size(); ++b) {
                    const float ref = g < s.q_ref_clv.size() && b < s.q_ref_clv[g].size() ? s.q_ref_clv[g][b] : 0.0f;
                    c.clv_grp_q[g][b] = (1.0f - r) * c.clv_grp_q[g][b] + r * ref;
                }
            lw_q_sum(s.l, c, s.o, rec.num_gate > 0, rule_of(rec));
        }
    }

    // 11. A storage area gives no more than it held above its lowest elevation at the start
    // of the step (a crest below its bottom, or a weir too large for it, would draw water it
    // does not have): a larger flow out of it passes that volume over the step, whatever the
    // stages, so it has no derivatives.
    if (!rec.is_div_rule() && lw_un_store_limit(a.dt, env, s)) qcalc = s.st.c.q_total;
    // Remote ends draw no more than can reach their cells within the step (the areas solve
    // after the evaluation, with its flows fixed).
    if (!rec.is_div_rule() && lw_un_remote_limit(a.dt, s)) qcalc = s.st.c.q_total;

    // 12. Results of the structure and of its interior boundary.
    lw_un_results(jc, a.ibc, rec, s, rf.q_tw_us);
    return qcalc;
}

}  // namespace wep
