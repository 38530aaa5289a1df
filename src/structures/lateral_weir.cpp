// Flow over the weir crest of a lateral structure, whose crest, headwater water surface and
// tailwater water surface all vary linearly along each piece of the structure's stationing.

#include "structures/lateral_weir.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "state/se_clip.h"
#include "model_services/slice_records.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"
#include "structures/weir_flow.h"

namespace wep {
namespace {

constexpr float dz_step = 0.02f;     // level step of the "LW_DZ" differences (ft)
constexpr float near_tol = 0.0001f;  // head-line slope and end-head tolerance
constexpr float sub_ramp = 0.75f;    // submergence above which the tailwater derivative grows

const clip no_clip{};  // the second list of the clip look-up: never active

float pow15(float h) { return h * std::sqrt(h); }

// The segment after the direction is known: the higher side's water surfaces and line, the
// headwater energies and the tailwater levels.
struct seg_levels {
    float x_start, x_end;
    float ws1, ws2;         // higher side's water surface
    float eg1, eg2;         // headwater energy
    float ws1_tw, ws2_tw;   // lower side's water surface
    lw_line ws;             // higher side's water-surface line
};

// Segment sums of one crest segment.
struct seg_sums {
    float q = 0.0f;
    float d_us = 0.0f;
    float d_ds = 0.0f;
    float q_sub = 0.0f;
    float q_coef = 0.0f;
};

// Free flow over the cut segment and its derivative by a uniform rise of the water surface;
// adds the geometry of the segment to the accumulators. c_of_q may become the breach
// coefficient.
float free_flow(const lw_weir_data& d, const seg_levels& v, const lw_line& crest, float weir1, float weir2,
                float& c_of_q, float& dq, lw_weir_acc& acc) {
    const float centre = (v.x_start + v.x_end) / 2.0f;
    if (d.is_brch_coef && d.brch_coef.is_set && centre >= d.brch_coef.sta_beg && centre <= d.brch_coef.sta_end)
        c_of_q = d.brch_coef.coef;
    float q = 0.0f;
    dq = 0.0f;
    if (std::fabs(v.ws.a - crest.a) <= near_tol) {
        // Head parallel to the crest: uniform head.
        const float head = v.ws1 - weir1;
        if (head > 0.0f) {
            q = (v.x_end - v.x_start) * c_of_q * pow15(head);
            dq = 1.5f * q / std::max(head, 0.001f);
        }
    } else {
        const float a = v.ws.a - crest.a;
        const float c = v.ws.c - crest.c;
        float h1 = std::fabs(v.ws1 - weir1) <= near_tol ? 0.0f : a * v.x_start + c;
        float h2 = std::fabs(v.ws2 - weir2) <= near_tol ? 0.0f : a * v.x_end + c;
        h1 = std::max(h1, 0.0f);
        h2 = std::max(h2, 0.0f);
        // Integral of C h^1.5 along the segment with h linear in station.
        q = 0.4f * c_of_q * (h2 * h2 * std::sqrt(h2) - h1 * h1 * std::sqrt(h1)) / a;
        dq = c_of_q * (pow15(h2) - pow15(h1)) / a;
    }
    const float length = v.x_end - v.x_start;
    acc.length_w += length;
    const float y1 = v.ws1 - weir1;
    const float y2 = v.ws2 - weir2;
    acc.h_max = std::max({acc.h_max, y1, y2});
    acc.h_diff_max =
        std::max({acc.h_diff_max, v.ws1 - std::max(weir1, v.ws1_tw), v.ws2 - std::max(weir2, v.ws2_tw)});
    acc.area_w += length / 2.0f * (y1 + y2);
    const float wp2 = length * length + (weir1 - weir2) * (weir1 - weir2);
    if (wp2 > 0.0f) acc.wp_length += std::sqrt(wp2);
    return q;
}

// Coefficient, submergence and derivatives of the cut segment; adds to the segment sums.
void reduced_flow(const lw_weir_data& d, weir_i& weir, const seg_levels& v, const lw_line& crest, float weir1,
                  float weir2, seg_sums& s, lw_weir_acc& acc) {
    const float wsel_hw = (v.ws1 + v.ws2) / 2.0f;
    const float eg_hw = (v.eg1 + v.eg2) / 2.0f;
    const float z = (weir1 + weir2) / 2.0f;
    const float tw = (v.ws1_tw + v.ws2_tw) / 2.0f;
    const float head = wsel_hw - z;
    const float head_eg = eg_hw - z;
    float c_of_q = d.is_hager ? lw_c_hager(d, weir, v.x_start, v.x_end, head, head_eg) : d.weir_coef;

    weir_c wc;
    auto factors = [&](float dh, float dt) {
        wc.eg_ds = wc.ws_ds = tw + dt;
        return w_c_sub(weir, wc, z, head + dh, wsel_hw + dh);
    };
    const bool is_dz = mod_un_custom::custom(custom_slot::lateral_weir_dz);
    float s_us_up = 1.0f, s_us_dn = 1.0f, s_ds_up = 1.0f, s_ds_dn = 1.0f;
    const float diff_us_up = dz_step, diff_ds_dn = dz_step;
    // The lowering of the headwater and the raising of the tailwater stop at the other side's
    // level; a cut segment whose mean headwater lies below the tailwater differences one-sided.
    const float room = std::clamp(wsel_hw - tw, 0.0f, dz_step);
    const float diff_us_dn = room;
    const float diff_ds_up = room;
    bool is_ds_dz = false;
    if (is_dz) {
        s_us_dn = factors(-diff_us_dn, 0.0f).s;
        if (wc.subm > sub_ramp) {
            is_ds_dz = true;
            s_us_up = factors(diff_us_up, 0.0f).s;
            s_ds_up = factors(0.0f, diff_ds_up).s;
            s_ds_dn = factors(0.0f, -diff_ds_dn).s;
        }
    }
    const weir_factors f = factors(0.0f, 0.0f);
    const float sub_max = wc.subm;

    float dq = 0.0f;
    const float q_free = free_flow(d, v, crest, weir1, weir2, c_of_q, dq, acc);
    if (is_dz) {
        const float d_hw = q_free * f.f * (s_us_up - s_us_dn) / (diff_us_up + diff_us_dn);
        const float d_tw = is_ds_dz ? q_free * f.f * (s_ds_up - s_ds_dn) / (diff_ds_up + diff_ds_dn) : 0.0f;
        s.d_us += dq + d_hw;
        s.d_ds += d_tw;
    } else if (d.is_pond_weir && !weir.is_ogee && !weir.is_sharp && !(weir.stab_exp > 1.0f && weir.stab_exp < 1.0e38f) &&
               head > 0.0f && sub_max > sub_ramp) {
        // The flow q_free s(r) f with r the tailwater's height over the crest over the head:
        // a change of the tailwater moves it by q_free f s'(r) / head, one of the headwater by
        // its free flow's change times s(r) f less q_free f s'(r) r / head. Over the table's last
        // segments s falls ten to fifty times faster than the ramp below takes it (0.35 to
        // nought between 0.995 and 1), and within the drowned limit, where the flow is nought,
        // the slope is that segment's: a pond level with its reach then moves by what its weir
        // passes, not by its storage alone (a 50 ft weir's 7,700 cfs/ft taken as 165: the pond
        // crossed the drowned limit at every iteration).
        const float k = q_free * f.f * std::fabs(weir_submergence_slope(sub_max)) / head;
        s.d_us += f.s * f.f * dq + k * sub_max;
        s.d_ds -= k;
    } else {
        s.d_us += dq;
        if (sub_max >= sub_ramp) s.d_ds -= (sub_max - sub_ramp) / (1.0f - sub_ramp) * dq;
    }
    const float q = q_free * f.s * f.f;
    s.q += q;
    s.q_sub += sub_max * q;
    s.q_coef += q * c_of_q;
}

// Cut of the segment at the water line, then its flow.
void cut_and_flow(const lw_weir_data& d, weir_i& weir, seg_levels& v, const lw_line& crest, seg_sums& s,
                  lw_weir_acc& acc) {
    float weir1 = crest.at(v.x_start);
    float weir2 = crest.at(v.x_end);
    if (!(v.ws1 > weir1) && !(v.ws2 > weir2)) return;
    if (weir1 > v.ws1 || weir2 > v.ws2) {
        const float diff1 = v.eg1 - v.ws1;
        const float diff2 = v.eg2 - v.ws2;
        const xy_point p = line_int(v.x_start, v.ws1, v.x_end, v.ws2, v.x_start, weir1, v.x_end, weir2);
        if (weir1 > v.ws1) {
            v.x_start = p.x;
            v.ws1 = weir1 = p.y;
            v.eg1 = p.y + diff1;
        } else {
            v.x_end = p.x;
            v.ws2 = weir2 = p.y;
            v.eg2 = p.y + diff2;
        }
    }
    reduced_flow(d, weir, v, crest, weir1, weir2, s, acc);
}

// The crest the water drawn back out of a tailwater reach passes over between x_start and
// x_end: the crest, raised where it lies below the reach's bed (the reach drains to its bed
// and no lower), straight between its ends.
lw_line crest_over_bed(const lw_line& crest, const lw_line& bed, float x_start, float x_end) {
    const float c1 = crest.at(x_start), c2 = crest.at(x_end);
    const float b1 = bed.at(x_start), b2 = bed.at(x_end);
    if (!(b1 > c1) && !(b2 > c2)) return crest;
    if (b1 >= c1 && b2 >= c2) return bed;
    if (!(x_end > x_start)) return lw_line{0.0f, std::max(b1, c1)};
    const float y1 = std::max(b1, c1), y2 = std::max(b2, c2);
    const float a = (y2 - y1) / (x_end - x_start);
    return lw_line{a, y1 - a * x_start};
}

// Direction of flow and the totals of one crest segment from x_start to x_end (may move to a
// water-crest intersection).
void direction_and_totals(const lw_weir_data& d, lw_weir_out& lo, weir_i& weir, float& x_start, float& x_end,
                          const lw_seg_lines& ln, const lw_line& crest, lw_seg_flow& f, lw_weir_acc& acc) {
    seg_levels v{x_start, x_end, ln.ws_hw.at(x_start), ln.ws_hw.at(x_end), ln.eg_hw.at(x_start),
                 ln.eg_hw.at(x_end), ln.ws_tw.at(x_start), ln.ws_tw.at(x_end), ln.ws_hw};
    const bool is_neg = (v.ws1 + v.ws2) / 2.0f < (v.ws1_tw + v.ws2_tw) / 2.0f;
    if (is_neg) {
        std::swap(v.ws1, v.ws1_tw);
        std::swap(v.ws2, v.ws2_tw);
        v.ws = ln.ws_tw;
    }
    seg_sums s;
    const double area0 = acc.area_w;
    if (is_neg && d.is_tw_bed)
        cut_and_flow(d, weir, v, crest_over_bed(crest, ln.bed_tw, x_start, x_end), s, acc);
    else
        cut_and_flow(d, weir, v, crest, s, acc);
    x_start = v.x_start;
    x_end = v.x_end;
    acc.q_sub_total += s.q;
    acc.q_coef_total += s.q;
    acc.q_sub += s.q_sub;
    acc.q_coef += s.q_coef;
    if (is_neg) {
        f.q -= s.q;
        f.d_qz_us -= s.d_ds;
        f.d_qz_ds -= s.d_us;
    } else {
        f.q += s.q;
        f.d_qz_us += s.d_us;
        f.d_qz_ds += s.d_ds;
    }
    const float cl = (x_start + x_end) / 2.0f;
    if (d.brch_sta_l <= cl && cl <= d.brch_sta_r) {
        lo.a_brch = static_cast<float>(static_cast<double>(lo.a_brch) + (static_cast<double>(acc.area_w) - area0));
        lo.q_brch += is_neg ? -s.q : s.q;
    }
}

// One uncut piece from x1 to x2, crest segment by crest segment: a crest segment belongs to the
// piece in which its first point lies.
void crest_piece(const lw_weir_data& d, lw_weir_out& lo, weir_i& weir, lw_step_levels& keep, float x1, float x2,
           const lw_seg_lines& ln, lw_seg_flow& f, lw_weir_acc& acc) {
    const int n = static_cast<int>(d.wcrest_sta.size());
    int k1 = 1, k2 = 1;
    bool exact = false;
    findct(d.wcrest_sta.data(), n, x1, k1, exact);
    findct(d.wcrest_sta.data(), n, x2, k2, exact);
    k2 = std::min(k2, n);  // the last crest point closes the last segment
    for (int k = k1; k < k2; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        lw_weir_seg s{d.wcrest_sta[i],
                      d.wcrest_sta[i + 1],
                      0, 0, 0, 0, 0, 0,
                      d.wcrest_el[i],
                      d.wcrest_el[i + 1],
                      d.crest[i]};
        s.ws1_hw = ln.ws_hw.at(s.x1);
        s.ws2_hw = ln.ws_hw.at(s.x2);
        s.eg1_hw = ln.eg_hw.at(s.x1);
        s.eg2_hw = ln.eg_hw.at(s.x2);
        s.ws1_tw = ln.ws_tw.at(s.x1);
        s.ws2_tw = ln.ws_tw.at(s.x2);
        if (d.is_tw_avg) {
            s.ws1_hw = s.ws2_hw = (s.ws1_hw + s.ws2_hw) / 2.0f;
            s.eg1_hw = s.eg2_hw = (s.eg1_hw + s.eg2_hw) / 2.0f;
        }
        acc.wp_length = 0.0f;  // the walk does not use the wetted perimeter
        lw_weir(d, lo, weir, keep, s, ln, f, acc);
    }
}

// One stationing segment from x1 to x2 with the clip stretches cut out.
void clipped_segment(const lw_weir_data& d, lw_weir_out& lo, weir_i& weir, lw_step_levels& keep, float x1, float x2,
                     const lw_seg_lines& ln, lw_seg_flow& f, lw_weir_acc& acc) {
    if (d.clips == nullptr || !d.clips->is_on || d.clips->num <= 0) {
        crest_piece(d, lo, weir, keep, x1, x2, ln, f, acc);
        return;
    }
    clip_hit h = cl_st_ch(*d.clips, no_clip, x1, 1);
    float start = x1;
    if (h.clipped) {
        start = h.far_edge;
    } else if (h.next_start >= x2) {
        crest_piece(d, lo, weir, keep, x1, x2, ln, f, acc);
        return;
    }
    if (start >= x2) return;
    float end = std::min(x2, h.next_start);
    // Each pass moves beyond one stretch of the joined list, so the loop ends.
    for (int pass = 0; pass <= clip_max + 1; ++pass) {
        if (start <= end) crest_piece(d, lo, weir, keep, start, end, ln, f, acc);
        if (end >= x2) return;
        start = h.next_end;
        h = cl_st_ch(*d.clips, no_clip, start, 1);
        end = std::min(x2, h.next_start);
    }
}

}  // namespace

void lw_weir(const lw_weir_data& d, lw_weir_out& lo, weir_i& weir, lw_step_levels& keep, const lw_weir_seg& s,
             const lw_seg_lines& ln, lw_seg_flow& f, lw_weir_acc& acc) {
    const bool defined = s.el1 < 1.0e38f && s.el2 < 1.0e38f;
    if (!defined) return;
    if (s.x2 > s.x1) {
        keep.wsel1 = std::max(s.ws1_hw, s.ws1_tw);
        keep.wsel2 = std::max(s.ws2_hw, s.ws2_tw);
        if (keep.wsel1 > s.el1 || keep.wsel2 > s.el2) {
            // Where the two sides' water surfaces cross inside the segment, each part flows its
            // own way (is_pond_weir): taken whole, the segment's flow turned with the sign of
            // its mean difference, all of it at once (a 1,200 ft weir level with its pond: +190
            // and -190 cfs either side of the level).
            const float da = ln.ws_hw.a - ln.ws_tw.a;
            const float x_cross = da != 0.0f ? (ln.ws_tw.c - ln.ws_hw.c) / da : s.x1;
            const bool is_split = d.is_pond_weir && x_cross > s.x1 && x_cross < s.x2;
            float x_start = s.x1, x_end = is_split ? x_cross : s.x2;
            direction_and_totals(d, lo, weir, x_start, x_end, ln, s.crest, f, acc);
            if (lo.w_sta_start >= 1.0e38f) lo.w_sta_start = x_start + d.sta_offset;
            if (is_split) {
                x_start = x_cross;
                x_end = s.x2;
                direction_and_totals(d, lo, weir, x_start, x_end, ln, s.crest, f, acc);
            }
            lo.w_sta_end = x_end + d.sta_offset;
        }
    } else if (keep.wsel1 > s.el1 || keep.wsel2 > s.el2) {
        // A vertical step: its wetted height.
        acc.wp_length += std::min(std::max(s.el1, s.el2), std::max(keep.wsel1, keep.wsel2)) - std::min(s.el1, s.el2);
    }
}

float lw_c_hager(const lw_weir_data& d, const weir_i& weir, float x_start, float x_end, float head, float head_eg) {
    const float h = head, big_h = head_eg;
    if (h >= big_h) return d.weir_coef;
    float p = d.weir_ht;
    const float L = d.crest_wd;
    float c_type = 1.0f;
    if (weir.weir_l10) {
        c_type = 1.14286f;
    } else if (weir.is_sharp) {
        c_type = 1.0f;
    } else if (p <= 0.0f) {
        c_type = 1.14286f;
    } else if (weir.weir_l9) {
        // A crest breadth that is not positive takes the limit of a vanishing breadth ratio.
        c_type = L > 0.0f ? 1.0f - 2.0f / (9.0f * (1.0f + std::pow(big_h / L, 4.0f))) : 1.0f;
    } else if (weir.is_ogee) {
        const float r2 = L > 0.0f ? (big_h / L) * (big_h / L) : 0.0f;
        c_type = L > 0.0f ? 0.866025f * (1.0f + 0.2716f * r2 / (1.0f + 0.5f * r2)) : 0.866025f * (1.0f + 0.2716f / 0.5f);
    }
    if (big_h + p <= 0.0f) p = 0.0f;  // a crest below the ground by more than the head
    const float y = (h + p) / (big_h + p);
    const float w = p / (big_h + p);
    if (!(y - w > 0.0f)) return 0.0f;  // no head: the segment carries no flow
    const float bracket = std::sqrt((1.0f - w) / (3.0f - 2.0f * y - w));

    float slope = 0.0f;
    if (d.is_hgr_slope) {
        slope = d.hgr_slope;
    } else if (d.hw_sta.size() >= 2 && !d.hw_bed_slope.empty()) {
        const int n = static_cast<int>(d.hw_sta.size());
        int pos = 1;
        bool exact = false;
        findct(d.hw_sta.data(), n, (x_start + x_end) / 2.0f, pos, exact);
        // A centre outside the headwater sections takes the nearest interval's slope; a slope
        // that was not computed counts as a level bed.
        const int last = std::min(n - 1, static_cast<int>(d.hw_bed_slope.size()));
        const int iv = std::clamp(pos - 1, 1, last);
        const float s = d.hw_bed_slope[static_cast<std::size_t>(iv - 1)];
        if (s < defined_limit) slope = s;
    }
    float angle = 0.0f;
    if (d.is_hgr_angle && d.hgr_angle != 0.0f)
        angle = std::tan(-std::fabs(d.hgr_angle) * std::numbers::pi_v<float> / 180.0f);
    const float braces = 1.0f - (angle + slope) * std::sqrt(3.0f * (1.0f - y) / (y - w));
    return std::max(0.0f, 0.6f * c_type * std::sqrt(mod_data::gravity) * bracket * braces);
}

void lw_hager_data(const l_weir_i& r, std::span<const float> hw_sta, std::span<const float> hw_bed_slope,
                   lw_weir_data& d) {
    d.is_hager = r.is_hager;
    d.weir_ht = r.hager_height;
    d.crest_wd = r.hager_length;
    d.is_hgr_slope = r.is_hager_slope;
    d.hgr_slope = r.hager_slope;
    d.is_hgr_angle = r.is_hager_angle;
    d.hgr_angle = r.hager_angle;
    d.hw_sta = hw_sta;
    d.hw_bed_slope = hw_bed_slope;
}

void lw_q_w(const lw_weir_data& d, lw_weir_arrays& lc, lw_weir_out& lo, weir_i& weir, float eg_max) {
    lw_weir_acc acc;
    float q_w_t = 0.0f;
    lo.w_el_min = d.elmin_weir;
    lo.n_gate_grp = d.n_gate_grp;
    lo.w_sub = undefined;
    if (eg_max > d.elmin_weir) {
        if (weir.coef <= 0.0f || weir.coef > 1.0e38f) {
            lc.is_no_weir = true;
        } else {
            lw_step_levels keep;
            const std::size_t n_seg = d.sta.size() < 2 ? 0 : d.sta.size() - 1;
            for (std::size_t i = 0; i < n_seg; ++i) {
                lw_seg_flow f;
                const double area0 = acc.area_w;
                clipped_segment(d, lo, weir, keep, d.sta[i], d.sta[i + 1], d.lines[i], f, acc);
                const bool no_pos = i < d.seg_no_pos.size() && d.seg_no_pos[i];
                const bool no_neg = i < d.seg_no_neg.size() && d.seg_no_neg[i];
                if ((no_pos && f.q >= 0.0f) || (no_neg && f.q <= 0.0f)) continue;
                lc.q_weir_sta[i] = f.q;
                lc.q_sta[i] += f.q;
                lc.q_sta_hw[i] += f.q;
                lc.q_sta_tw[i] -= f.q;
                q_w_t += f.q;
                lc.dqdz_hw_sta[i] += f.d_qz_us;
                lc.dqdz_tw_sta[i] += f.d_qz_ds;
                const double area = static_cast<double>(acc.area_w) - area0;
                for (std::span<float>* a : {&lc.area_sta_hw, &lc.seg_area_hw, &lc.area_sta_tw})
                    (*a)[i] = static_cast<float>(static_cast<double>((*a)[i]) + area);
            }
            lo.w_head_max = acc.h_max;
            lo.w_dh_max = acc.h_diff_max;
            lo.w_area = acc.area_w;
            lo.w_length = acc.length_w;
            lo.q_weir = q_w_t;
            if (acc.area_w > 0.0f) {
                lo.w_sub = acc.q_sub_total > 0.0f ? std::fabs(acc.q_sub / acc.q_sub_total) : 1.0f;
                lo.w_depth_avg = acc.length_w > 0.0f ? acc.area_w / acc.length_w : 0.0f;
                lo.w_coef = acc.q_coef_total > 0.0f ? std::fabs(acc.q_coef / acc.q_coef_total) : d.weir_coef;
            }
        }
    }
    if (acc.area_w > 0.0f) {
        lo.is_weir_wet = true;
    } else {
        lo.is_weir_wet = false;
        lo.q_weir = lo.w_head_max = lo.w_depth_avg = lo.w_area = lo.w_length = undefined;
    }
    if (acc.h_max > 0.0f) lc.is_dry = false;
}

void lw_clip_build(std::span<const float> sta1, std::span<const float> sta2, const std::string& header1,
                   const std::string& header2, clip& out) {
    const std::size_t n = std::min(sta1.size(), sta2.size());
    if (n > static_cast<std::size_t>(clip_max)) {
        mod_writ::error_stop({"", "FONT= RED", header1, header2,
                              "The weir crest has " + std::to_string(n) + " gate openings cut out of it,",
                              "more than the " + std::to_string(clip_max) + " the crest can hold.",
                              "Reduce the number of gate openings cut out of the weir."});
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (!(sta1[j] <= sta2[j])) {
            mod_writ::error_stop({"", "FONT= RED", header1, header2,
                                  "A gate opening cut out of the weir crest ends at station " +
                                      std::to_string(sta2[j]) + ",",
                                  "before its start at station " + std::to_string(sta1[j]) + "."});
        }
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sta1[a] < sta1[b]; });
    out = clip{};
    for (std::size_t j = 0; j < n; ++j) {
        out.sta_beg(static_cast<int>(j) + 1) = sta1[order[j]];
        out.sta_end(static_cast<int>(j) + 1) = sta2[order[j]];
    }
    out.num = static_cast<int32_t>(n);
    out.is_on = n >= 1;
}

}  // namespace wep
