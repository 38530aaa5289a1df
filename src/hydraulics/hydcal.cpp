// Direct property computation: one station-elevation set, or the combination
// of the sets of a lidded section.
#include "hydraulics/hydcal.h"

#include <algorithm>
#include <cstring>

#include "core/state_reset.h"
#include "hydraulics/areawp.h"
#include "hydraulics/conveyance.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/lids_piers.h"
#include "hydraulics/roughness_adjust.h"
#include "model_services/slices.h"
#include "services/table_search.h"

namespace wep {

namespace {

// The fields of the width block with those of the property record, in one list for both
// directions: copy(to, from).
template <class To, class From>
void copy_widths(To& to, const From& from) {
    to.area_all = from.area_all;
    to.tw = from.tw;
    to.tw_all = from.tw_all;
    to.m_static = from.m_static;
    to.m_static_all = from.m_static_all;
}

void store_widths(const width_block& wb, xs_o& o) { copy_widths(o, wb); }

width_block widths_of(const xs_o& o) {
    width_block wb;
    copy_widths(wb, o);
    return wb;
}

// Steps after the slicing, shared by the single-set and the several-set pipeline.
void measure_and_convey(float ws, float q, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o, hyd_pr& hp) {
    float w = ws;
    areawp(w, xc, se, xs.levee, xs.ineff, xs.ice, o.sl, o.is_ext_l, o.is_ext_r, xs.clip_b);
    width_block wb;
    putawptw(o.sl, o.ksl, wb, xc.chst_l, xc.chst_r);
    store_widths(wb, o);
    sumawp(o.ksl, hp.area, hp.wp, xc.chst_l, xc.chst_r);
    if (xs.is_mann_v) man_vert(ws, q, xs);
    man_adj(q, se, xs, o.sl);
    convey(o.ksl, xs, xc.chst_l, xc.chst_r);
    if (xs.is_channel_composite || !xs.is_channel_subdivided) {
        const cnvych_result r = cnvych(xs, o.sl, xc.chst_l, xc.chst_r, hp.area, hp.wp, hp.k, o.n_comp);
        o.is_composite = r.is_composite;
    }
    sumk(o.ksl, xs, xc.chst_l, xc.chst_r, hp.k, o.n_comp);
    alphab(hp.area, hp.k, xc, hp.alpha, hp.beta);
}

}  // namespace

void putawptw(const prop_slices& sl, kslice& ksl, width_block& wb, float chst_l, float chst_r) {
    wb.area_all.fill(0.0f);
    wb.tw.fill(0.0f);
    wb.tw_all.fill(0.0f);
    wb.m_static = 0.0f;
    wb.m_static_all = 0.0f;
    for (int i = 1; i <= ksl.num; ++i) ksl.area(i) = ksl.wp(i) = 0.0f;
    int k = 1;
    for (int s = 1; s <= sl.num; ++s) {
        const float x = sl.is_lid ? sl.sta_beg(s) : 0.5f * (sl.sta_beg(s) + sl.sta_end(s));
        const int sub = x > chst_r ? 4 : (x > chst_l ? 3 : 2);
        const float width = sl.sta_end(s) - sl.sta_beg(s);
        wb.area_all(sub) += sl.area_all(s);
        wb.tw_all(sub) += width;
        wb.m_static_all += sl.mom_all(s);
        if (sl.is_ineff(s)) continue;
        wb.m_static += sl.mom(s);
        wb.tw(sub) += width;
        if (ksl.num < 1) continue;
        if (k > ksl.num || (k > 1 && ksl.sta_end(k - 1) >= x)) k = 1;
        while (k < ksl.num && ksl.sta_end(k) < x) ++k;
        if (ksl.sta_end(k) < x) continue;
        if (sl.is_lid && x == ksl.sta_end(k) && !sl.is_wall_b(s) && k < ksl.num && ksl.sta_beg(k + 1) == x) ++k;
        if (x < ksl.sta_beg(k)) continue;
        ksl.area(k) += sl.area(s);
        ksl.wp(k) += sl.wp(s);
    }
    for (int r = 2; r <= 4; ++r) {
        wb.area_all(1) += wb.area_all(r);
        wb.tw(1) += wb.tw(r);
        wb.tw_all(1) += wb.tw_all(r);
    }
    for (int r = 1; r <= 4; ++r)
        if (wb.area_all(r) <= 0.0f) wb.area_all(r) = undefined;
}

namespace {

// The section's slices and sub-section breaks at stage ws, their flags into o: whether the
// section is dry there.
bool slice_section(float ws, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o) {
    const kbreak_flags f = kbreak(ws, xc, se, xs, o.ksl, o.sl);
    o.is_ext_l = f.is_ext_l;
    o.is_ext_r = f.is_ext_r;
    o.is_multi_wet = f.is_multi_wet;
    return f.is_dry;
}

}  // namespace

bool hydcal(float ws, float q, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o, hyd_pr& hp) {
    if (slice_section(ws, xc, se, xs, o)) return true;
    measure_and_convey(ws, q, xc, se, xs, o, hp);
    return false;
}

float hydcal_area(float ws, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o) {
    if (slice_section(ws, xc, se, xs, o)) return undefined;
    float w = ws;
    areawp(w, xc, se, xs.levee, xs.ineff, xs.ice, o.sl, o.is_ext_l, o.is_ext_r, xs.clip_b);
    width_block wb;
    putawptw(o.sl, o.ksl, wb, xc.chst_l, xc.chst_r);
    region4 area, wp;
    sumawp(o.ksl, area, wp, xc.chst_l, xc.chst_r);
    return area(1);
}

bool hydcal_x(float ws, float q, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o, hyd_pr& hp) {
    const kbreak_flags f = kbreak_x(ws, xc, se, xs, o.ksl, o.sl);
    o.is_ext_l = f.is_ext_l;
    o.is_ext_r = f.is_ext_r;
    o.is_only_wall = f.is_only_wall;
    if (f.is_dry) return true;
    if (!f.is_only_wall && o.sl.is_lid) ps_vrt(ws, se, o.ksl, o.sl);
    measure_and_convey(ws, q, xc, se, xs, o, hp);
    return false;
}

namespace {

// Scratch of the several-set computation.
struct hyd_x_scratch {
    Fixed1<xs_o, 3> res;      // result record of each set
    slice_slots slots;        // slices of sets 1-3 and the combination
    Fixed1<width_block, 3> wb;
    Fixed1<bool, 3> is_dry;
    Fixed1<bool, 3> is_x;
};
hyd_x_scratch scratch_rec;  // reused between calls (the record is large); a reset gives a fresh one
WEP_KEEP_INITIAL(scratch_rec);
hyd_x_scratch& scratch() { return scratch_rec; }

// The working n values back to the reference values (unless a sediment roughness
// predictor owns them), so that each roughness factor acts once per computation.
void reset_n(xs_i& xs) {
    if (!xs.is_n_brownlie && !xs.is_n_limerinos && !xs.is_n_van_rijn) xs.n_val = xs.n_val_in;
}

void hp_total(float ws, float q, const Fixed1<bool, 3>& is_x, slice_slots& sl, xs_i& xs, const xs_ctl& xc,
              const Fixed1<width_block, 3>& wbs, hyd_pr& hp, width_block& wb, region4& n_comp, bool& is_comp) {
    k_add(sl, is_x);
    p_add(sl, is_x);
    kslice& ksl = sl.ksl(4);
    prop_slices& psl = sl.sl(4);
    sumawp(ksl, hp.area, hp.wp, xc.chst_l, xc.chst_r);
    // The combination carries every roughness adjustment once: n from roughness
    // heights, vertical variation and the flow, seasonal and calibration factors.
    reset_n(xs);
    if (xs.is_mann_v) man_vert(ws, q, xs);
    man_adj(q, xs.se, xs, psl);
    convey(ksl, xs, xc.chst_l, xc.chst_r);
    if (xs.is_channel_composite || !xs.is_channel_subdivided) {
        is_comp = cnvych(xs, psl, xc.chst_l, xc.chst_r, hp.area, hp.wp, hp.k, n_comp).is_composite;
    }
    sumk(ksl, xs, xc.chst_l, xc.chst_r, hp.k, n_comp);
    wb = wbs(1);
    for (int r = 1; r <= 4; ++r)
        if (!is_defined(wb.area_all(r))) wb.area_all(r) = 0.0f;
    for (int set = 2; set <= 3; ++set) {
        if (!is_x(set)) continue;
        const float sg = set == 2 ? -1.0f : 1.0f;
        const width_block& w = wbs(set);
        for (int r = 1; r <= 4; ++r) {
            if (w.area_all(r) < 3.0e38f) wb.area_all(r) += sg * w.area_all(r);
            wb.tw(r) += sg * w.tw(r);
            wb.tw_all(r) += sg * w.tw_all(r);
        }
        wb.m_static += sg * w.m_static;
        wb.m_static_all += sg * w.m_static_all;
    }
    for (int r = 1; r <= 4; ++r)
        if (wb.area_all(r) <= 0.0f) wb.area_all(r) = undefined;
    alphab(hp.area, hp.k, xc, hp.alpha, hp.beta);
}

}  // namespace

void hyd_x(float ws, float ws_calc, float q, xs_i& xs, xs_ctl& xc, int nsets, xs_o& o) {
    hyd_x_scratch& s = scratch();
    for (int set = 1; set <= 3; ++set) {
        u_xs_o(s.res(set));
        s.is_x(set) = false;
        s.is_dry(set) = true;
    }
    int active = 0;
    const bool clip_on = xs.clip.is_on, clip_b_on = xs.clip_b.is_on;
    const auto set_line = [&](int set) -> const se_line& { return set == 1 ? xs.se : xs.se_set(set); };
    for (int set = 1; set <= std::min(nsets, 3); ++set) {
        const float eqi = el_q_ice_se(xs, set), eq = el_q_se(xs, set);
        bool on = ws_calc > eqi && ws > eq;
        if (set == 2) on = on || ws_calc == eqi || ws == eq;
        if (!on) continue;
        xs_o& r = s.res(set);
        if (set == 3) xs.clip.is_on = false;
        else xs.clip_b.is_on = false;
        r.sl.is_lid_set = set != 3;
        kbreak_flags f;
        if (set == 2) {
            copy_used(r.ksl, s.res(1).ksl);
            r.sl.is_lid = true;
            f = kbreak_x(ws_calc, xc, set_line(set), xs, r.ksl, r.sl);
            r.is_only_wall = f.is_only_wall;
        } else {
            r.sl.is_lid = false;
            f = kbreak(ws_calc, xc, set_line(set), xs, r.ksl, r.sl);
        }
        xs.clip.is_on = clip_on;
        xs.clip_b.is_on = clip_b_on;
        r.is_ext_l = f.is_ext_l;
        r.is_ext_r = f.is_ext_r;
        if (f.is_dry) continue;
        s.is_x(set) = true;
        s.is_dry(set) = false;
        ++active;
    }
    if (s.is_x(3)) {
        k_bot_rd(s.res(1).ksl, s.res(3).ksl, s.slots.ksl(4));
        p_bot_rd(s.res(1).sl, s.res(3).sl, s.slots.sl(4));
    }
    if (!s.is_x(1)) {
        o.is_dry = true;
        return;
    }
    for (int set = 1; set <= 3; ++set) {
        if (!s.is_x(set)) continue;
        xs_o& r = s.res(set);
        if (set == 3) xs.clip.is_on = false;
        else xs.clip_b.is_on = false;
        reset_n(xs);
        hydcal_x(ws_calc, q, xc, set_line(set), xs, r, r.hp);
        xs.clip.is_on = clip_on;
        xs.clip_b.is_on = clip_b_on;
        copy_used(s.slots.ksl(set), r.ksl);
        copy_used(s.slots.sl(set), r.sl);
        s.wb(set) = widths_of(r);
    }
    if (!s.is_x(3)) {
        copy_used(s.slots.ksl(4), s.slots.ksl(1));
        copy_used(s.slots.sl(4), s.slots.sl(1));
    }
    // The result is set 1's, with the slices copied as far as they are counted. The
    // flow distribution of the scratch results is never written (all zero, no count):
    // o's is cleared whole, as a copy of theirs would leave it, since the results
    // writers read a fixed number of its rows whatever its count.
    static_cast<xs_o_values&>(o) = s.res(1);
    std::memset(o.q_dist.sta.v, 0, sizeof o.q_dist.sta.v);  // all bits zero: +0.0f
    std::memset(o.q_dist.val.v, 0, sizeof o.q_dist.val.v);
    o.q_dist.num = 0;
    o.q_dist.is_computed = false;
    if (active == 1) {
        copy_used(o.ksl, s.res(1).ksl);
        copy_used(o.sl, s.res(1).sl);
        return;
    }
    hyd_pr hp = o.hp;
    width_block wb;
    bool is_comp = o.is_composite;
    hp_total(ws_calc, q, s.is_x, s.slots, xs, xc, s.wb, hp, wb, o.n_comp, is_comp);
    o.is_composite = is_comp;
    o.hp.area = hp.area;
    o.hp.wp = hp.wp;
    o.hp.k = hp.k;
    o.hp.alpha = hp.alpha;
    o.hp.beta = hp.beta;
    copy_used(o.ksl, s.slots.ksl(4));
    copy_used(o.sl, s.slots.sl(4));
    store_widths(wb, o);
}

}  // namespace wep
