// Pilot channel added to a section's properties.
#include "hydraulics/pilot_channel.h"

#include <algorithm>
#include <cmath>

#include "model_services/ws_intersect.h"
#include "state/mod_data.h"

namespace wep {

// Adds the pilot channel in one of two ways: where the section has no usable conveyance, the
// pilot's properties become the whole result, otherwise they are blended into the totals and the
// channel part. hp is changed in place and copied to o.hp after the changes.
void hyd_pilot(float ws_calc, float q, xs_i& xs, xs_o& o, hyd_pr& hp, bool is_dry) {
    const pilot& pc = xs.pilot;
    const float elmin = pc.is_el_2 ? pc.el_2 : pc.el;
    const float el_min_ch_nat = xs.elmin.w(25);
    // Depth stops growing at the natural channel minimum, so water above that level adds no
    // further pilot area. With a width of 10 and a depth of 2, area is 20, per 14 and mom 20.
    const float depth = std::min(ws_calc, el_min_ch_nat) - elmin;
    // The negated test also returns on a NaN depth; hp and o then stay untouched, including the
    // minimum elevations set at the end.
    if (!(depth > 0.0f)) return;
    const float w = pc.width;
    const float area = w * depth;
    const float per = 2.0f * depth + w;
    const float kp = mod_data::mann_coef / pc.n_pilot * area * std::pow(area / per, 2.0f / 3.0f);
    const float mom = 0.5f * depth * depth * w;
    // An undefined conveyance is a huge number, not zero, hence the upper test.
    const bool alone = is_dry || !(hp.k(1) > 0.0f) || hp.k(1) > 3.0e38f;
    if (alone) {
        // The water stands only in the pilot channel between the bank stations.
        se_line four;
        four.num = 4;
        four.sta(1) = four.sta(2) = xs.chst_l;
        four.sta(3) = four.sta(4) = xs.chst_r;
        four.el(1) = four.el(4) = ws_calc;
        four.el(2) = four.el(3) = elmin;
        pslice ends;  // the water's edges; its lid and wall flags stay unset (open section)
        xs_c xc;
        xc.chst_l = xs.chst_l;
        xc.chst_r = xs.chst_r;
        // A rectangle from bank to bank stands in for the ground; if it comes out dry, hp keeps
        // its incoming values.
        const wet_flags f = wssend(ws_calc, xc, four, xs.levee, xs.encrbl, ends, xs.clip, xs.clip_b);
        if (!f.dry) {
            o.is_dry = false;
            prop_slices& sl = o.sl;
            sl.num = 1;
            // The slice spans the bank stations, while its area and perimeter come from the pilot
            // width.
            sl.sta_beg(1) = xs.chst_l;
            sl.sta_end(1) = xs.chst_r;
            sl.area(1) = sl.area_all(1) = area;
            sl.wp(1) = sl.wp_all(1) = per;
            sl.mom(1) = sl.mom_all(1) = mom;
            sl.is_ineff(1) = sl.is_ineff_full(1) = sl.is_ineff_perm(1) = false;
            sl.is_wall_slice[1] = sl.is_wall_left[1] = false;
            o.ksl.num = 1;
            o.ksl.sta_beg(1) = xs.chst_l;
            o.ksl.sta_end(1) = xs.chst_r;
            o.ksl.area(1) = area;
            o.ksl.wp(1) = per;
            o.ksl.k(1) = kp;
            // the pilot channel is the whole conveyance: the total (1) and the channel (3)
            // have its value, the overbanks none
            const auto total_and_channel = [](auto& a, float v) {
                // Overbanks become undefined rather than zero, so sums over the parts must skip
                // them.
                a.fill(undefined);
                a(1) = a(3) = v;
            };
            total_and_channel(hp.area, area);
            total_and_channel(hp.k, kp);
            total_and_channel(hp.wp, per);
            total_and_channel(hp.q, q);
            total_and_channel(hp.vel, q / area);
            hp.wsel = ws_calc;
            hp.vhead = (q / area) * (q / area) / mod_data::grav_2;
            hp.alpha = hp.beta = 1.0f;
            hp.eg = hp.wsel + hp.vhead;
            total_and_channel(o.tw, w);
            total_and_channel(o.tw_all, w);
            total_and_channel(o.n_comp, pc.n_pilot);
            o.area_all = hp.area;
            o.sta_edge_l = o.sta_edge_l2 = xs.chst_l;
            o.sta_edge_r = o.sta_edge_r2 = xs.chst_r;
            o.m_static = o.m_static_all = mom;
            const float f_mom = q * q / (area * mod_data::gravity) + mom;
            o.sf_mom.fill(f_mom);
            o.mrb = elmin;
            o.is_composite = false;
            o.pilot_share = 1.0f;
            o.is_pilot_applied = true;
            o.hp = hp;
        }
    } else {
        float a_wo = 0.0f, k_wo = 0.0f;
        for (int r = 2; r <= 4; ++r) {
            if (hp.area(r) <= 1.0e38f) a_wo += hp.area(r);
            if (hp.k(r) <= 1.0e38f) k_wo += hp.k(r);
        }
        // With el_2 the pilot is added in full. Otherwise half the old total is kept, and the test
        // below lets this only raise a total that equals its parts: 30 with a pilot area of 20
        // gives 35, while 50 stays.
        const float mult = pc.is_el_2 ? 1.0f : 0.5f;
        if (hp.area(1) > 0.0f && hp.area(1) < 1.0e38f && (2.0f * area > a_wo || pc.is_el_2)) {
            const float a_new = mult * hp.area(1) + area;
            const float da = a_new - hp.area(1);
            hp.area(1) = a_new;
            // The channel part takes the whole change, so the overbanks keep their values; an
            // undefined part starts from zero.
            hp.area(3) = (is_defined(hp.area(3)) ? hp.area(3) : 0.0f) + da;
            o.is_pilot_applied = true;
        }
        // Tested apart from the area, so one may change without the other.
        if (hp.k(1) > 0.0f && hp.k(1) < 1.0e38f && (2.0f * kp > k_wo || pc.is_el_2)) {
            // Fraction of kp effectively added: for k 120 and kp 100 it is 0.4, and the new total
            // is 160, or 120 + 0.4 * 100.
            const float ratio = pc.is_el_2 ? 1.0f : std::min(std::max(1.0f - hp.k(1) / (2.0f * kp), 0.0f), 1.0f);
            const float k_new = mult * hp.k(1) + kp;
            const float dk = k_new - hp.k(1);
            hp.k(1) = k_new;
            hp.k(3) = (is_defined(hp.k(3)) ? hp.k(3) : 0.0f) + dk;
            // Only the two side walls are added, not the bottom width, weighted by the same
            // fraction as the moment.
            hp.wp(1) += 2.0f * depth * ratio;
            hp.wp(3) = (is_defined(hp.wp(3)) ? hp.wp(3) : 0.0f) + 2.0f * depth * ratio;
            o.m_static += 0.5f * ratio * depth * depth * w;
            o.m_static_all += 0.5f * ratio * depth * depth * w;
            o.pilot_share = ratio;
            o.is_pilot_applied = true;
        }
        o.hp = hp;
    }
    o.el_min = xs.elmin.w(1);
    o.el_min_ch = xs.elmin.w(4);
    o.el_min_nat = xs.elmin.w(24);
    o.el_min_ch_nat = el_min_ch_nat;
}

}  // namespace wep
