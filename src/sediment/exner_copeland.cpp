// Copeland bed update and its armour, cover and layer checks (routines listed in
// exner_copeland.h).
#include "sediment/exner_copeland.h"

#include <algorithm>
#include <cmath>

#include "sediment/exner_layers.h"
#include "sediment/exner_shared.h"
#include "sediment/sed_fractions.h"

namespace wep {

namespace {

// Moves sediment mass between three stacked layers of a section (cover, surface, inactive) and the
// passing load, class by class in tons. Layers are first resized by moving fractions of them up or
// down, which changes mass_a but not mass_total, so the update re-sums the totals before later
// steps read them. It then runs sub-steps in which a slice of the surface lies under the cover and
// erosion takes the cover before the slice. Classes are scanned from coarse to fine, because the
// coarser grains left in place decide how exposed the finer ones are. Sums over the sub-steps feed
// the bookkeeping at the end, which also runs for a pass-through section.
inline float ex7_clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// (x - y) / z, 0 when z is not above the tolerance, limited to 0..1.
inline float ex7_ratio(float num, float z, float tol) { return z > tol ? ex7_clamp01(num / z) : 0.0f; }

// Moves the fraction r of layer a into layer b, class by class over the classes in use.
void ex7_move_frac(const sed_con_rec& con, sed_ly& a, sed_ly& b, float r) {
    for (int j = std::max(con.class_first, 1); j <= std::min(con.class_last, num_class_max); ++j) {
        // For r within 0..1 the moved mass lies between zero and what the layer holds, so the pair
        // of layers keeps its total. A negative class mass moves nothing and is reset to zero two
        // lines below.
        const float t = std::max(std::min(r * a.mass_a(j), a.mass_a(j)), 0.0f);
        b.mass_a(j) += t;
        a.mass_a(j) = std::max(a.mass_a(j) - t, 0.0f);
    }
}

// Moves all of layer a into layer b.
void ex7_move_all(sed_ly& a, sed_ly& b) {
    // Runs over all class slots, not just the range in use, so the donor layer ends up completely
    // empty.
    for (int j = 1; j <= num_class_max; ++j) {
        b.mass_a(j) += a.mass_a(j);
        a.mass_a(j) = 0.0f;
    }
}

// Sums the class masses directly, since mass_total still holds the old value after a move between
// layers.
float ex7_sum(const sed_ly& ly) {
    float s = 0.0f;
    for (int j = 1; j <= num_class_max; ++j) s += ly.mass_a(j);
    return s;
}

struct ex7_depths {
    sed_layer_measure c, s, i;
};

// Braced initialisation evaluates left to right, so the layers are measured in the order cover,
// surface, inactive, matching the members c, s, i.
ex7_depths ex7_measure(const sed_con_rec& con, const sed_i& set, sed_xs& xs) {
    return {sed_depth_uw_cover(con, set, xs), sed_depth_uw_surface(con, set, xs), sed_depth_uw_inactive(con, set, xs)};
}

// Fractions (classes in use) of the class sums of up to three layers.
Fixed1<float, num_class_all> ex7_fractions(const sed_con_rec& con, std::initializer_list<const sed_ly*> lys,
                                           float wt_non, bool is_wt_non) {
    // The layers are pooled by mass before the fractions are taken, so a heavy layer weighs more
    // than a light one: 9 t and 1 t of a class count as 10 t, not as an average of two gradations.
    float m[num_class_max] = {};
    for (const sed_ly* ly : lys)
        for (int j = 1; j <= num_class_max; ++j) m[j - 1] += ly->mass_a(j);
    Fixed1<float, num_class_max> f;
    sed_fraction(m, wt_non, f, con.class_first, con.class_last, is_wt_non);
    Fixed1<float, num_class_all> r;
    for (int j = 1; j <= num_class_max; ++j) r(j) = f(j);
    return r;
}

// The coarse-to-fine deficit scan shared by both parts of the layer check: returns false
// when a deficit cannot be met before four grain layers of armour; deficit_max and the
// number of classes scanned come back through the arguments. cap_frac: fractions that
// scale the capacity; shield_frac: fractions of the material below the cover; with_inactive:
// the supply includes the inactive layer (second part), whose scan skips classes with
// neither material nor inflow.
bool ex7_deficit_scan(const sed_con_rec& con, const sed_xs& xs, const sed_t_mass_rec& mass,
                      const Fixed1<float, num_class_all>& g_rate_pot_a, const Fixed1<float, num_class_all>& cap_frac,
                      const Fixed1<float, num_class_all>& shield_frac, bool with_inactive, float& deficit_max) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    // dt is in hours and the transport rates are in tons/day, so T turns a rate into the tons of
    // this increment.
    const float T = con.dt / 24.0f;
    const float inv_area = xs.bed_area > 0.0f ? 1.0f / xs.bed_area : 0.0f;
    const Fixed1<float, num_class_all>& a = mod_sed::d_si_sq_ft_per_ton_a;
    const float W = ex7_sum(xs.cover) + ex7_sum(xs.surface);
    // Starts at the mass of cover plus surface and can only grow, so the caller never gets a
    // smaller value back.
    deficit_max = W;
    float shield = 0.0f;
    int scanned_first = 0;  // coarsest class scanned, 0 none yet
    for (int j = last; j >= first; --j) {
        const float in = mass.mass_in_a(j);
        // An empty class without inflow has supply 0 and deficit 0, which the test below would
        // count as unmet. Skipping it keeps such a class from failing the whole scan.
        if (with_inactive && cap_frac(j) == 0.0f && in == 0.0f) continue;
        const float capm = g_rate_pot_a(j) * cap_frac(j) * T;
        // Positive when the flow can carry more of the class than arrives, negative when some of
        // it would settle.
        const float deficit = capm - in;
        const float supply =
            xs.cover.mass_a(j) + xs.surface.mass_a(j) + (with_inactive ? xs.inactive.mass_a(j) : 0.0f);
        // Order matters: a deficit the supply can't meet fails only while the coarser classes give
        // fewer than four grain layers. With supply 3 t and deficit 5 t, a shield of 1.2 returns
        // false, while 4.5 falls through to the next line and ends the scan as met, leaving the
        // finer classes unexamined.
        if (supply <= deficit && shield < 4.0f) return false;
        if (shield >= 4.0f) return true;
        float dg = 0.0f;
        // Mass of mixed bed that must be worked through to release the deficit of this one class:
        // a 2 t deficit at a fraction of 0.1 needs 20 t of mixture. It is then capped at the
        // supply of the class.
        if (cap_frac(j) > tol) dg = deficit / cap_frac(j);
        dg = std::min(dg, supply);
        const float cover_delta = xs.cover.mass_a(j) - dg;
        // The cover alone holds more of this class than is worked out of it, so the remainder
        // stays as armour for the finer classes. If the scan already reaches below cover and
        // surface, the share of this class in that extra mass counts too.
        if (cover_delta > 0.0f) {
            shield += cover_delta * a(j) * inv_area;
            if (deficit_max > W) shield += (deficit_max - W) * shield_frac(j) * a(j) * inv_area;
        } else {
            dg = std::max(dg, W);
            const float delta = dg - deficit_max;
            if (delta > 0.0f && scanned_first != 0) {
                // Reaching deeper than before also exposes more of the coarser classes already
                // scanned, which adds to the armour. If deficit_max was 10 t and dg is 16 t, a
                // coarser class with fraction 0.2 contributes another 1.2 t.
                for (int m = scanned_first; m > j; --m) shield += delta * shield_frac(m) * a(m) * inv_area;
            }
            // An earlier class already needed a greater or equal depth, so the part of this class
            // within the difference is left behind as armour.
            if (delta <= 0.0f) shield += std::fabs(delta) * shield_frac(j) * a(j) * inv_area;
        }
        deficit_max = std::max(deficit_max, dg);
        if (scanned_first == 0) scanned_first = j;
    }
    return true;
}

}  // namespace

float sed_ex7_exposure(float shield_coarser) {
    // Clamping keeps the cubic within its range of use: at 0.4 it gives about 1.013, limited to 1,
    // at 2 about 0.187, and at 4 about 0.0005, so four grain layers practically stop exposure.
    const float x = std::min(std::max(shield_coarser, 0.4f), 4.0f);
    return ex7_clamp01(((-0.02611f * x + 0.2847f) * x - 1.0702f) * x + 1.3971f);
}

float sed_ex7_cover_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs, float wt_non,
                          bool is_wt_non) {
    const float tol = con.mass_tol;
    const float D = xs.d90_bed;
    // Cleared first so that the value of an earlier increment can't be taken for this one.
    xs.gessler_bsf = undefined;
    sed_gessler_bsf(con, set, hyd, xs, wt_non, is_wt_non);
    // Below the stability limit the whole surface joins the cover before the thicknesses are
    // measured, so the limits below act on the merged layer.
    if (con.gessler_limit > xs.gessler_bsf) ex7_move_all(xs.surface, xs.cover);

    ex7_depths d = ex7_measure(con, set, xs);
    float c = d.c.thickness, s = d.s.thickness, i = d.i.thickness;
    const float cover_max = con.cover_max_d90 * D;
    const float cover_new = con.cover_target_d90 * D;
    const float cover_min = con.cover_min_d90 * D;
    // A cover that is too thin is rebuilt to cover_new, not just to cover_min, first from the
    // surface and then from the inactive layer. With cover 0.1 ft, surface 0.2 ft, inactive 1.0 ft
    // and a target of 0.5 ft, the whole surface and 20 % of the inactive layer move up. If all
    // three are too thin, everything goes into the cover.
    if (c < cover_min) {
        if (cover_new > c + s) {
            ex7_move_all(xs.surface, xs.cover);
            if (cover_new > c + s + i) ex7_move_all(xs.inactive, xs.cover);
            else ex7_move_frac(con, xs.inactive, xs.cover, ex7_ratio(cover_new - c - s, i, tol));
        } else {
            ex7_move_frac(con, xs.surface, xs.cover, ex7_ratio(cover_new - c, s, tol));
        }
    } else if (c > cover_max) {
        // Only the part above the maximum goes down: a cover of 0.5 ft with a limit of 0.4 ft
        // gives up 20 % of each class in use. Between the two limits the cover is left alone.
        ex7_move_frac(con, xs.cover, xs.surface, ex7_ratio(c - cover_max, c, tol));
    }

    // The moves above changed the thicknesses, so both the measurement and the stability value
    // must be renewed before the minimum surface thickness is set.
    d = ex7_measure(con, set, xs);
    c = d.c.thickness, s = d.s.thickness, i = d.i.thickness;
    float surface_depth_min = con.surface_min_d90 * D;
    sed_gessler_bsf(con, set, hyd, xs, wt_non, is_wt_non);
    if (con.gessler_limit > xs.gessler_bsf)
        surface_depth_min = std::max(surface_depth_min, 0.15f * hyd.eff_depth_a(2) - (c + s));
    // Fills the surface up to its minimum from the inactive layer. When that layer holds too
    // little it is emptied, and the returned minimum may then exceed the thickness actually
    // reached.
    if (surface_depth_min > s) {
        if (surface_depth_min > s + i) ex7_move_all(xs.inactive, xs.surface);
        else ex7_move_frac(con, xs.inactive, xs.surface, ex7_ratio(surface_depth_min - s, i, tol));
    }
    return surface_depth_min;
}

bool sed_ex7_layer_check_1(const sed_con_rec& con, const sed_i& set, const sed_c&, sed_xs& xs,
                           const sed_t_mass_rec& mass, float surface_depth_min,
                           const Fixed1<float, num_class_all>& g_rate_pot_a,
                           const Fixed1<float, num_class_all>& frac_active_a, float wt_non, bool is_wt_non) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const float T = con.dt / 24.0f;
    const Fixed1<float, num_class_all> fc = ex7_fractions(con, {&xs.cover}, wt_non, is_wt_non);
    bool is_cover_ok = true;
    float delta_total = 0.0f;
    for (int j = first; j <= last; ++j) {
        // Tons the flow lacks of the class if it works on the cover alone. A rate of 5 tons/day, a
        // fraction of 0.4 and 12 hours give 1 t of capacity; with 0.3 t arriving the deficit is
        // 0.7 t. A single class the cover can't supply sends the check on to the surface.
        const float d = g_rate_pot_a(j) * fc(j) * T - mass.mass_in_a(j);
        delta_total += d;
        if (xs.cover.mass_a(j) < d) is_cover_ok = false;
    }
    // Under this option net deposition over all classes also rules out the short path, even if the
    // cover could meet each deficit.
    if (con.is_copeland_option && delta_total < 0.0f) is_cover_ok = false;
    if (is_cover_ok) {
        const float s = sed_depth_uw_surface(con, set, xs).thickness;
        const float surface_max = con.surface_max_d90 * xs.d90_bed;
        // The cover meets the demand by itself, so surface beyond its maximum isn't needed for
        // this increment and goes down to the inactive layer.
        if (s > surface_max) ex7_move_frac(con, xs.surface, xs.inactive, ex7_ratio(s - surface_max, s, tol));
        return true;
    }
    const Fixed1<float, num_class_all> fs = ex7_fractions(con, {&xs.surface}, wt_non, is_wt_non);
    float deficit_max = 0.0f;
    if (!ex7_deficit_scan(con, xs, mass, g_rate_pot_a, frac_active_a, fs, false, deficit_max)) return false;

    // Active depth of the deficit; the surface below it beyond its minimum goes down.
    const float W = ex7_sum(xs.cover) + ex7_sum(xs.surface);
    const sed_layer_measure mc = sed_depth_uw_cover(con, set, xs);
    const sed_layer_measure ms = sed_depth_uw_surface(con, set, xs);
    if (W <= 0.0f) return true;
    // Unit weight of cover and surface together, weighted by mass. The return above keeps the
    // division from meeting an empty bed.
    const float u = xs.cover.mass_total / W * mc.unit_wt + xs.surface.mass_total / W * ms.unit_wt;
    // Written as a negated comparison so that a NaN also leaves here, along with a zero area or
    // unit weight.
    if (!(xs.bed_area * u > 0.0f)) return true;
    const float depth_active_new = deficit_max / (xs.bed_area * u);
    const float r = mc.thickness + ms.thickness - depth_active_new;
    if (r > surface_depth_min) ex7_move_frac(con, xs.surface, xs.inactive, ex7_ratio(r - surface_depth_min, r, tol));
    return true;
}

void sed_ex7_layer_check_2(const sed_con_rec& con, const sed_i& set, const sed_c&, sed_xs& xs,
                           const sed_t_mass_rec& mass, const Fixed1<float, num_class_all>& g_rate_pot_a, float wt_non,
                           bool is_wt_non) {
    // Two gradations are needed: the capacity is scaled by the mix of all three layers, while the
    // armour gained by digging deeper comes from what lies under the cover. Both are taken from
    // the layers as the first part left them.
    const Fixed1<float, num_class_all> f_si = ex7_fractions(con, {&xs.surface, &xs.inactive}, wt_non, is_wt_non);
    const Fixed1<float, num_class_all> f_all =
        ex7_fractions(con, {&xs.cover, &xs.surface, &xs.inactive}, wt_non, is_wt_non);
    float deficit_max = 0.0f;
    if (!ex7_deficit_scan(con, xs, mass, g_rate_pot_a, f_all, f_si, true, deficit_max)) {
        // No depth short of the whole bed meets the deficit, so all inactive material is made
        // available to the surface.
        ex7_move_all(xs.inactive, xs.surface);
        return;
    }
    const ex7_depths d = ex7_measure(con, set, xs);
    const float total = xs.cover.mass_total + xs.surface.mass_total + xs.inactive.mass_total;
    // The weights below divide by this total.
    if (total == 0.0f) return;
    const float u = xs.cover.mass_total / total * d.c.unit_wt + xs.surface.mass_total / total * d.s.unit_wt +
                    xs.inactive.mass_total / total * d.i.unit_wt;
    if (!(u * xs.bed_area > 0.0f)) return;
    const float depth_new = deficit_max / (u * xs.bed_area);
    // Limited to the thickness of the inactive layer, so a positive add also guarantees a nonzero
    // divisor in the next line. A new depth of 1.5 ft over cover 0.2 ft and surface 0.8 ft needs
    // 0.5 ft, which is 25 % of a 2 ft inactive layer.
    const float add = std::min(depth_new - d.c.thickness - d.s.thickness, d.i.thickness);
    if (add > 0.0f) ex7_move_frac(con, xs.inactive, xs.surface, add / d.i.thickness);
}

void sed_ex7_layer_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                         const sed_t_mass_rec& mass, float surface_depth_min,
                         const Fixed1<float, num_class_all>& g_rate_pot_a,
                         const Fixed1<float, num_class_all>& frac_active_a, float wt_non, bool is_wt_non) {
    // The result is dropped on purpose of control flow: the second part runs whether or not the
    // first could meet the deficit.
    sed_ex7_layer_check_1(con, set, hyd, xs, mass, surface_depth_min, g_rate_pot_a, frac_active_a, wt_non, is_wt_non);
    sed_ex7_layer_check_2(con, set, hyd, xs, mass, g_rate_pot_a, wt_non, is_wt_non);
}

void sed_ex7_loop_cover_check(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs,
                              const Fixed1<float, num_class_all>& surface_exchange, Fixed1<float, num_class_all>& top,
                              Fixed1<float, num_class_all>& active, int32_t& num_exchange) {
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const float inv_area = xs.bed_area > 0.0f ? 1.0f / xs.bed_area : 0.0f;
    for (int j = 1; j <= num_class_max; ++j) active(j) = xs.cover.mass_a(j) + top(j);
    Fixed1<float, num_class_all> shield_a;
    float shield_active = 0.0f;
    for (int j = last; j >= first; --j) {
        // Each entry counts the grain layers of its class and all coarser ones in the cover. The
        // entry above the coarsest class is read before anything is written to it, so the sum
        // relies on a fresh array being zero.
        shield_a(j) = shield_a(j + 1) + xs.cover.mass_a(j) * mod_sed::d_si_sq_ft_per_ton_a(j) * inv_area;
        shield_active += active(j) * mod_sed::d_2si_sq_ft_per_ton_a(j) * inv_area;
    }
    float sum_active = 0.0f, sum_exchange = 0.0f;
    for (int j = 1; j <= num_class_max; ++j) {
        sum_active += active(j);
        sum_exchange += surface_exchange(j);
    }
    // Limited to one past the last class. There the shield is zero, so a setup with no sand or
    // coarser class never counts as armoured and the slice joins the cover.
    const int sand_first = std::min(std::max(con.class_sand_first, 1), num_class_max + 1);
    bool is_cover_ok = shield_a(sand_first) > 2.0f && shield_active > 2.0f && sum_active >= sum_exchange;
    if (is_cover_ok) {
        // Evaluated only once the cheaper tests pass, so gessler_bsf keeps its previous value when
        // they fail.
        sed_gessler_bsf(con, set, hyd, xs, 0.0f, false);
        is_cover_ok = xs.gessler_bsf >= con.gessler_limit;
    }
    if (is_cover_ok) return;
    for (int j = 1; j <= num_class_max; ++j) {
        xs.cover.mass_a(j) += top(j);
        top(j) = 0.0f;
    }
    ++num_exchange;
    // The count runs over the whole increment. With num_exch 4 the first three merges each draw a
    // new slice and the fourth leaves the slice empty.
    if (num_exchange < con.num_exch) {
        for (int j = 1; j <= num_class_max; ++j) {
            // The surface may hold less than a full slice by now; taking the smaller amount keeps
            // its mass from going negative.
            top(j) = std::min(surface_exchange(j), xs.surface.mass_a(j));
            xs.surface.mass_a(j) -= top(j);
        }
    }
}

void sed_exner7(sed_con_rec& con, const sed_i& set, const sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const int coh_last = std::min(con.class_coh_last, num_class_max);
    const int n = std::max(con.num_exch, 1);
    const float A = xs.bed_area;
    const float inv_A = A > 0.0f ? 1.0f / A : 0.0f;
    const Fixed1<float, num_class_all>& a = mod_sed::d_si_sq_ft_per_ton_a;
    sed_ly& cov = xs.cover;
    sed_ly& sur = xs.surface;
    sed_ly& ina = xs.inactive;
    auto out = [&](int j) -> float& { return mass.mass_out_a(j); };

    // 1-4. Working gradation, cover check, set-up.
    sed_grade grade_temp = grade;
    xs.el_min_inc_a = xs.el_min_a;
    // Must come before the set-up and the layer check: it settles the cover and leaves in
    // gessler_bsf the value that decides whether the layer check runs.
    const float surface_depth_min = sed_ex7_cover_check(con, set, hyd, xs, 0.0f, false);
    auto totals = [&] {
        cov.mass_total = ex7_sum(cov);
        sur.mass_total = ex7_sum(sur);
        ina.mass_total = ex7_sum(ina);
    };
    totals();  // the checks move masses after their last measurement
    Fixed1<float, num_class_all> sum_tr, sum_trm, sum_ly, sum_ob;
    sed_exner_beg_out su;
    sed_exner_beg(con, set, grade_temp, hyd, cap, xs, sta, class_size, mass, su, text);

    if (!su.is_pass_through) {
        // 5. Layer check.
        if (con.is_copeland_option || xs.gessler_bsf > con.gessler_limit)
            sed_ex7_layer_check(con, set, hyd, xs, mass, surface_depth_min, su.g_rate_pot_a, su.frac_active_a,
                                su.wt_non, su.is_wt_non);
        totals();

        // 6. Increment constants.
        const float area_total = A + xs.bed_area_out;
        // Share of the bed area that lies inside: 800 ft2 inside and 200 ft2 outside give 0.8.
        // Deposits are split by it, and with no area it is 0.
        const float bcf = area_total > 0.0f ? A / area_total : 0.0f;
        const float widths = xs.width_act_conv + xs.width_act_out;
        const float bimf = widths > 0.0f ? ex7_clamp01(xs.width_inside_move / widths) : 0.0f;
        xs.frac_move = bimf;
        xs.area_inside_move = xs.bed_area_inside;
        xs.area_conv_move = A;
        xs.area_total = area_total;
        const Fixed1<float, num_class_all> f_old = su.frac_active_a;
        Fixed1<float, num_class_all> S, top, act;
        // The slice size is fixed from the surface at the start of the sub-steps and doesn't
        // shrink as the surface is used up.
        for (int j = 1; j <= num_class_max; ++j) S(j) = sur.mass_a(j) / static_cast<float>(n);
        // These records are built up as means over the sub-steps and so start from zero, whereas
        // mass_capacity_cum_a keeps running.
        xs.mass_capacity_a.fill(0.0f);
        for (int j = 1; j <= num_class_max; ++j)
            for (int z = 1; z <= 4; ++z) xs.g_toff_zone_class_a(j, z) = 0.0f;
        int32_t num_exchange = 0;

        // 7. Sub-steps.
        for (int step = 1; step <= n; ++step) {
            for (int j = 1; j <= num_class_max; ++j) {
                top(j) = std::min(S(j), sur.mass_a(j));
                sur.mass_a(j) -= top(j);
            }
            sed_ex7_loop_cover_check(con, set, hyd, xs, S, top, act, num_exchange);

            float active_total = 0.0f;
            for (int j = 1; j <= num_class_max; ++j) active_total += cov.mass_a(j) + top(j);
            Fixed1<float, num_class_all> F, Fm;
            for (int j = 1; j <= num_class_max; ++j) F(j) = cov.mass_a(j) + top(j);
            if (active_total > tol) {
                for (int j = 1; j <= num_class_max; ++j) F(j) /= active_total;
            } else if (ina.mass_total > tol) {
                // Nothing is left to work on but the inactive layer still has mass, so the
                // section's stored gradation stands in for the empty mix.
                F = xs.frac_a;
            }
            float fm_sum = 0.0f;
            for (int j = 1; j <= num_class_max; ++j) {
                // Averages the present mix with the one from the start of the increment, which
                // damps jumps between sub-steps: 0.6 now and 0.4 at the start give 0.5.
                Fm(j) = (F(j) + f_old(j)) / 2.0f;
                fm_sum += Fm(j);
            }
            // With no usable mix from either source, the last active gradation keeps the capacity
            // from dropping to zero.
            if (fm_sum < tol) Fm = xs.grad_active_last_a;

            xs.armor_reduction = 1.0f;
            Fixed1<float, num_class_all> shield, TR, TRm, TRly, TRob;
            for (int j = last; j >= first; --j) {
                shield(j) = shield(j + 1) + cov.mass_a(j) * a(j) * inv_A;
                // Exposure depends on strictly coarser classes only, and their cover has already
                // been updated in this sub-step, so the loop must run from coarse to fine.
                const float p = sed_ex7_exposure(shield(j + 1));
                xs.armor_reduction_a(j) = p;
                xs.armor_reduction = std::min(xs.armor_reduction, p);
                const float r = su.g_rate_pot_a(j) * Fm(j);
                xs.mass_capacity_a(j) += r / static_cast<float>(n);
                const float mc = r * su.time_delta_day;
                xs.mass_capacity_cum_a(j) += mc;
                for (int z = 1; z <= 4; ++z)
                    xs.g_toff_zone_class_a(j, z) += cap.g_toff_zone_a(j, z) * Fm(j) / static_cast<float>(n);
                const float incoming = su.mass_incoming_a(j);
                // Positive is deposition, negative is erosion; the branches below rely on this
                // sign.
                float d = incoming - mc;
                // Cohesive classes ignore the transport capacity. A positive parth_delta erodes,
                // in full for each class with is_cohesive_jov6 and otherwise by its cohesive
                // fraction: 3 t at 0.25 gives -0.75 t. Without erosion a share of the inflow
                // settles.
                if (set.is_cohesive_set && j <= coh_last) {
                    if (su.parth_delta > 0.0f)
                        d = set.is_cohesive_jov6 ? -su.parth_delta : -su.parth_delta * su.frac_coh_a(j);
                    else d = incoming * su.krone_bed_coef_a(j);
                }
                if (d >= 0.0f) {
                    // Example: 10 t arriving and 4 t of capacity leave d = 6; an efficiency of 0.5
                    // deposits 3 t. With bcf 0.8, 2.4 t go to the cover and 0.6 t overbank, and 7
                    // t flow on.
                    const float D = d * hyd.dep_eff_a(j);
                    const float dc = bcf * D;
                    const float o = std::max(D - dc, 0.0f);
                    TR(j) += D;
                    TRm(j) += bimf * D;
                    TRly(j) += dc;
                    TRob(j) += o;
                    cov.mass_a(j) += dc;
                    cov.mass_total += dc;
                    xs.mass_inside_cum_a(j) += dc;
                    xs.mass_overbank_a(j) += o;
                    out(j) += incoming - dc - o;
                } else if (xs.is_bc_load) {
                    // The shortfall is added to the outflow without taking it from a layer; the
                    // bookkeeping below then sets the inflow equal to the outflow.
                    out(j) -= d;
                } else if (xs.is_no_erosion) {
                    out(j) += incoming;
                } else {
                    out(j) += incoming;
                    // Kept from before the erosion, because both the slice's share and the mean
                    // shield further down need the starting cover.
                    const float c0 = cov.mass_a(j);
                    float E = d * hyd.ero_eff_a(j);
                    exner_detail::exner_overbank_reerosion(xs, j, E, bcf, bimf, out(j), TR(j), TRm(j), TRob(j));
                    auto book = [&](float v) {
                        TR(j) += v;
                        TRm(j) += v;
                        TRly(j) += v;
                        xs.mass_inside_cum_a(j) += v;
                    };
                    if (cov.mass_a(j) + E > 0.0f) {
                        out(j) -= E;
                        cov.mass_a(j) += E;
                        cov.mass_total += E;
                        book(E);
                    } else {
                        out(j) += cov.mass_a(j);
                        book(-cov.mass_a(j));
                        cov.mass_total -= cov.mass_a(j);
                        cov.mass_a(j) = 0.0f;
                        // The cover is used up, and only the exposed share of what is still wanted
                        // comes out of the slice. With cover 2 t, E = -5 t and p = 0.4, the cover
                        // gives 2 t and the slice 1.2 t; the other 1.8 t isn't eroded. A slice
                        // holding less than that gives all it has.
                        const float md = p * (E + c0);
                        if (top(j) + md > 0.0f) {
                            out(j) -= md;
                            book(md);
                            top(j) += md;
                        } else {
                            out(j) += top(j);
                            book(-top(j));
                            top(j) = 0.0f;
                        }
                    }
                    // Finer classes see the average of the cover before and after this erosion,
                    // not the full cover assumed at the top of the loop.
                    shield(j) = shield(j + 1) + (c0 + cov.mass_a(j)) / 2.0f * a(j) * inv_A;
                }
            }
            // What is left of the slice returns to the surface, so no mass stays in top when the
            // next sub-step draws its own.
            for (int j = 1; j <= num_class_max; ++j) sur.mass_a(j) += top(j);
            for (int j = first; j <= last; ++j) {
                sum_tr(j) += TR(j);
                sum_trm(j) += TRm(j);
                sum_ly(j) += TRly(j);
                sum_ob(j) += TRob(j);
            }
            totals();
            // Layer masses are recorded for the first ten sub-steps only; later ones still count
            // in the sums.
            if (step <= 10) {
                for (int j = first; j <= last; ++j) {
                    qw_xs(j, step, 1) = cov.mass_a(j);
                    qw_xs(j, step, 2) = sur.mass_a(j);
                    qw_xs(j, step, 3) = ina.mass_a(j);
                }
            }
        }
    }

    // 8-9. Hold-back, layer statistics.
    exner_detail::exner_hold_back(con, xs, mass);
    // Taken again after the hold-back, so that the thickness and layer copies below work with
    // current totals.
    totals();
    xs.subsurface_thickness = sed_depth_uw_surface(con, set, xs).thickness;
    exner_detail::exner_layer_copies(xs);

    // 10. Mass bookkeeping.
    const float out_total = exner_detail::exner_outflow_total(con, mass);
    if (xs.is_bc_load) {
        // Inflow is set to outflow in both records, so the section's balance closes although no
        // layer supplied the load.
        xs.mass_in_a = mass.mass_out_a;
        mass.mass_in_a = mass.mass_out_a;
    }
    xs.mass_out_a(num_class_all) = out_total;
    for (int j = first; j <= last; ++j) {
        // the moving-bed change also in the section's records
        xs.mass_bed_change_move_a(j) = sum_trm(j);
        xs.mass_bed_change_cum_move_a(j) += sum_trm(j);
        exner_detail::exner_book_class(con, hyd, xs, j, out(j), sum_tr(j), sum_trm(j), sum_ly(j), sum_ob(j));
    }

    // 11-13.
    exner_detail::exner_layer_results(con, set, grade_temp, hyd, cap, xs, class_size);
    exner_detail::exner_pack(con, set, hyd, cap, xs, sta, mass);
}

}  // namespace wep
