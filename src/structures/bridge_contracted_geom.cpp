// Ratios of a contracted bridge opening and its discharge coefficient.
#include "structures/bridge_contracted_geom.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/conveyance.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/lids_piers.h"
#include "model_services/xs_elev_summary.h"

namespace wep {

namespace {

// A conveyance as a number: undefined or not finite counts as none.
float k_of(const xs_o& o) {
    // Column 1 of the hydraulic results is the whole section, column 3 the main channel.
    const float k = o.hp.k(1);
    return std::isfinite(k) && k < 3.0e38f ? k : 0.0f;
}

// x over the effective width; 0 while the opening has no width (dry section 3).
float over_b(float x, float b) { return b > 0.0f ? x / b : 0.0f; }

// Area over top width of the main channel when it has a top width, else of the whole section.
bool area_width(const xs_o& o, float& area, float& tw) {
    const float tw_ch = o.hp.tw(3);
    if (tw_ch > 0.1f && tw_ch < 3.0e38f) {
        area = o.hp.area(3);
        tw = tw_ch;
    } else {
        area = o.hp.area(1);
        tw = o.hp.tw(1);
    }
    return tw > 0.0f;
}

// Side of the opening: half-width, abutment length and embankment projection.
struct side_in {
    float el_toe, el_crest, slope_abut, slope_emb, len_abut;
    int32_t type;
};

float half_width(const side_in& s, float ws, float tw, float b_open) {
    // With the toe at or above the water, the abutment data give no wetted width, so a quarter of
    // the water's top width stands for this side.
    if (s.el_toe >= ws) return 0.25f * tw;
    if (ws >= s.el_crest || s.type != 3) return 0.5f * b_open;
    // A spill-through face takes off half its horizontal run between toe and water surface: b_open
    // 100, toe 4, water 10 and slope 2 give 50 - 6 = 44.
    return std::max(0.0f, 0.5f * b_open - 0.5f * (ws - s.el_toe) * s.slope_abut);
}

// Abutment length at the water surface (len) and the embankment projection x.
void abutment_length(const side_in& s, float ws, float ws_1, float& len, float& x) {
    if (ws >= s.el_crest || s.type == 1) {
        len = s.len_abut;
        x = 0.0f;
    } else {
        // The projection is measured from the approach water surface, not from section 3's: crest
        // 20, ws_1 15 and slope 2 give x = 10.
        x = (s.el_crest - ws_1) * s.slope_emb;
        len = s.len_abut + x;
    }
    if (s.type == 2) len += s.len_abut + (s.el_crest - ws) * s.slope_emb;
}

}  // namespace

float co_slices::find(float x0, float target, int dir) const { return k_find(o->ksl, o->sl, x0, target, dir); }

co_slices co_slices_at(float ws, float q, xs_i& xs, xs_o& o) {
    // The section's own setting is put back right after the evaluation, so later calls on xs are
    // not affected.
    const int32_t by_se = xs.ksum[3];
    xs.ksum[3] = -1;  // slices cut at every ground break
    br_hydpar(ws, q, xs, o);
    xs.ksum[3] = by_se;
    co_slices s;
    // The result only points at o: find reads the slices o holds at that moment, so o must outlive
    // it and must not be evaluated again before the last find.
    s.o = &o;
    const kslice& k = o.ksl;
    int first = 0, last = 0;
    for (int i = 1; i <= k.num; ++i) {
        // Slices without conveyance are skipped at the ends only; a dry strip between two
        // conveying slices stays inside sta_l to sta_r.
        if (!(k.k(i) > 0.0f)) continue;
        if (first == 0) first = i;
        last = i;
        s.k += k.k(i);
    }
    if (first > 0) {
        s.has_slices = true;
        s.sta_l = k.sta_beg(first);
        s.sta_r = k.sta_end(last);
    }
    return s;
}

float b_mrb_old(float ws, float q, xs_i& xs, const xs_o& o, xs_o& scratch) {
    float area = 0.0f, tw = 0.0f;
    bool ok = area_width(o, area, tw);
    if (xs.num_se > 1 && ws >= el_min_se(xs, 2)) {
        br_hydpar(ws, q, xs, scratch, 1);
        ok = area_width(scratch, area, tw);
    }
    // Water surface less hydraulic depth gives a mean bed: 110 with area 500 and top width 100
    // gives 105. Without a top width the water surface itself is returned, a depth of zero.
    return ok ? ws - area / tw : ws;
}

void b_co_c_b(float q, const co_in& ci, co_calc& c, br_run& r) {
    const float w = c.ws_3;
    xs_i& s3 = r.s.sec(3);
    xs_o& o3 = r.s.out(3);
    // This must come first: the mean bed, Froude number and flow area below are all read from o3.
    // b_mrb_old gets the work result as scratch so that o3 survives it.
    const co_slices sl = co_slices_at(w, q, s3, o3);
    if (sl.has_slices) {
        c.sta_l3 = sl.sta_l;
        c.sta_r3 = sl.sta_r;
    }
    const float tw = c.sta_r3 - c.sta_l3;
    c.el_bed_3 = b_mrb_old(w, q, s3, o3, r.s.work());
    // The floor keeps the depth positive when section 3 is dry and b_mrb_old returns w.
    c.y_3 = std::max(0.01f, w - c.el_bed_3);
    const side_in left{ci.el_toe_l, ci.el_crest_l, ci.slope_abut_l, ci.slope_emb_l, ci.len_abut_l, ci.type_abut_l};
    const side_in right{ci.el_toe_r, ci.el_crest_r, ci.slope_abut_r, ci.slope_emb_r, ci.len_abut_r, ci.type_abut_r};
    const float y_l = std::max(0.0f, w - ci.el_toe_l), y_r = std::max(0.0f, w - ci.el_toe_r);
    const float b_l = half_width(left, w, tw, ci.b_open), b_r = half_width(right, w, tw, ci.b_open);
    c.b = ci.is_table ? tw : std::min(b_l + b_r, 0.5f * tw);
    float x_l = 0.0f, x_r = 0.0f;
    abutment_length(left, w, c.ws_1, c.len_l, x_l);
    abutment_length(right, w, c.ws_1, c.len_r, x_r);
    c.x_b_l = over_b(x_l, c.b);
    c.x_b_r = over_b(x_r, c.b);
    c.l_b_l = over_b(c.len_l, c.b);
    c.l_b_r = over_b(c.len_r, c.b);
    c.r_b = over_b(ci.r_entrance, c.b);
    c.w_b = over_b(ci.len_wing, c.b);
    c.ya_b = over_b(y_l + y_r, 2.0f * c.b);
    // Capping the mean projection at the guide-bank length keeps dl_b from going negative.
    const float x_mean = std::min(0.5f * (x_l + x_r), ci.len_guide);
    c.dl_b = over_b(ci.len_guide - x_mean, c.b);
    c.dl_bd = ci.guide_b > 0.1f && ci.guide_b < 3.0e38f ? ci.len_guide - x_mean / ci.guide_b : 0.0f;
    // The slice evaluation above left section 3's result at w in o3.
    c.froude = o3.hp.fr_t;
    c.j = 0.0f;
    if (ci.is_piers || ci.is_piles) {
        const float ap = p_area(w, s3, r.s.opening(3)).area;
        // The flow area leaves out the piers, so the gross area is the sum: 50 of piers beside 950
        // of flow gives j = 0.05.
        const float a = o3.hp.area(1);
        if (a + ap > 0.0f) c.j = ap / (a + ap);
    }
    if (c.ws_1 > c.el_ref) {
        c.t = c.ws_1 - c.el_ref;
        c.dh = c.ws_1 - c.ws_3;
    } else {
        c.t = c.dh = 0.0f;
    }
}

void b_co_c_m(float q, const co_in& ci, co_calc& c, xs_i& app, xs_o& scratch) {
    const float w = c.ws_1;
    // The conveyance runs below rewrite the clip ranges and lowest elevations of app, which the
    // caller goes on using; both are restored after the last run.
    const clip saved = app.clip;
    const elmin saved_el = app.elmin;
    const float ls = app.se.num >= 1 ? app.se.sta(1) : 0.0f;
    const float rs = app.se.num >= 1 ? app.se.sta(app.se.num) : 0.0f;
    br_hydpar(w, q, app, scratch);
    const float k_all = k_of(scratch);
    const co_slices sl = co_slices_at(w, q, app, scratch);
    // Half the conveyance is sought from each end and the two stations averaged. Both searches
    // must precede k_without, which overwrites the slices in scratch.
    c.sta_as = 0.5f * (sl.find(ls, 0.5f * k_all, +1) + sl.find(rs, 0.5f * k_all, -1));
    const float centre = ci.is_sta_cl ? ci.sta_cl : c.sta_as;
    // The opening, c.b wide, is projected onto the approach around the centre and held within the
    // section's ends: centre 500 and b = 100 give 450 to 550.
    const float cl_ls = std::max(centre - 0.5f * c.b, ls), cl_rs = std::min(centre + 0.5f * c.b, rs);
    // Conveyance with the given ranges removed from flow.
    auto k_without = [&](std::initializer_list<std::pair<float, float>> ranges) {
        // Each run starts from an empty list, so ranges of the previous run or of the section
        // itself do not carry over.
        app.clip.num = 0;
        for (const auto& [a, b] : ranges) {
            ++app.clip.num;
            app.clip.sta_beg(app.clip.num) = a;
            app.clip.sta_end(app.clip.num) = b;
        }
        app.clip.is_on = true;
        // The lowest elevations are recomputed because the clip ranges have just changed.
        se_elmin(app, -1.0e38f, 1.0e38f, app.elmin);
        br_hydpar(w, q, app, scratch);
        return k_of(scratch);
    };
    // Removing everything right of the opening's left edge leaves the left part; the next two runs
    // leave the right part and the opening.
    const float k_l = k_without({{cl_ls, rs}});
    const float k_r = k_without({{ls, cl_rs}});
    const float k_q = k_without({{ls, cl_ls}, {cl_rs, rs}});
    app.clip = saved;
    app.elmin = saved_el;
    const float k_t = k_l + k_q + k_r;
    // The total is the sum of the three parts, not k_all, so the shares add up to one: 200, 600
    // and 200 give m = 1 - 0.6 = 0.4.
    c.m = k_t > 0.0f ? 1.0f - k_q / k_t : 0.0f;
    c.k_q = k_q;
    c.k_t = k_t;
    // Negligible conveyance on both sides counts as no eccentricity and avoids 0 / 0; otherwise
    // 100 against 400 gives 0.25.
    c.ecc = (k_l <= 1.0f && k_r <= 1.0f) ? 1.0f : std::min(k_l, k_r) / std::max(k_l, k_r);
    c.k_l = std::max(k_l, 0.0f);
    c.k_r = std::max(k_r, 0.0f);
}

void b_co_c(float q, const co_in& ci, co_calc& c, br_run& r, xs_i& app) {
    // c.ws_1, c.ws_3 and c.el_ref must be set on entry. This step yields c.b, which the next needs
    // to place the opening on the approach, and C needs the ratios of both.
    b_co_c_b(q, ci, c, r);
    b_co_c_m(q, ci, c, app, r.s.work());
    if (ci.is_table)
        b_co_c_w(ci, c);
    else
        b_co_c_t(ci, c);
}

}  // namespace wep
