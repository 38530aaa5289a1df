// Thomas bed update and its variants (routines listed in exner_thomas.h). sed_exner5 and
// sed_exner5_new share one update (ThomasUpdate) in phases; the variant is a parameter.
#include "sediment/exner_thomas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/text.h"
#include "sediment/exner_layers.h"
#include "sediment/exner_setup_detail.h"
#include "sediment/exner_shared.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_log.h"
#include "sediment/sed_results.h"
#include "state/mod_data.h"

namespace wep {

bool sed_is_exner5_new(int32_t node) {
    if (node < 1 || !mod_data::node_a.allocated() || node > mod_data::node_a.ubound()) return false;
    return rtrim(mod_data::node_a(node).node_name) == "EXNER5_NEW";
}

namespace {

inline float exner_clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Exposure of class k under the coarser cover: 1 while it covers at most 40 % of the
// bed, 0 when it covers all of it.
inline float exner_exposure(float s_coarser) { return exner_clamp01(1.0f - (s_coarser * 1.667f - 0.6668f)); }

// Per-class sums of one increment.
struct exner_increment {
    Fixed1<float, num_class_all> bed;       // bed change (tons, + deposit)
    Fixed1<float, num_class_all> bed_move;  // its part inside the movable limits
    Fixed1<float, num_class_all> layers;    // the part booked in the layers
    Fixed1<float, num_class_all> overbank;  // the part booked in mass_overbank_a
    Fixed1<float, num_class_all> fines;     // fines moved into the cover
    Fixed1<float, num_class_all> tr;        // transfer weight by class (tons)
};

// Per-class sums of one exchange step (tons, + deposit).
struct exner_step {
    Fixed1<float, num_class_all> bed;       // bed change
    Fixed1<float, num_class_all> bed_move;  // its part inside the movable limits
    Fixed1<float, num_class_all> layers;    // the part booked in the layers
    Fixed1<float, num_class_all> overbank;  // the part booked in mass_overbank_a
};

// The active material and the shielding of the bed at the start of an exchange step.
struct exner_cover {
    float wt_active = 0.0f;  // cover plus surface mass (tons)
    float shield = 0.0f;     // plan area of cover plus surface / bed area
};

// The working sums of one update, all zero at its start where they are read before they
// are written. Held once per thread: value-initialised in the update itself they cost a
// string store each, and an update runs for every section and step. The zero part ends
// before the set-up's arrays that it writes whole (the set-up's record closes with them)
// and the two arrays of an exchange step written before they are read: the cover share of
// the classes in use from the coarsest down (its element above the coarsest is set to 0 by
// the update) and the active fractions. An update that ends clears what it wrote (one
// whose set-up runs no cohesive classes writes the classes in use, the scalars and at most
// the cohesive fractions); one that did not end (an error) leaves the record marked, and
// the next clears the whole part.
struct thomas_work {
    exner_increment inc;
    exner_step step;  // the sums of the exchange step under way
    sed_exner_beg_out su;
    Fixed1<float, num_class_all> cover_share;  // plan area of the cover of class k and coarser / bed area
    Fixed1<float, num_class_all> frac;         // the active fractions of that step
    bool is_clear = false;                     // the zero part is all zero
};
static_assert(std::is_trivially_copyable_v<thomas_work> && std::is_standard_layout_v<thomas_work> &&
              std::is_standard_layout_v<sed_exner_beg_out>);
constexpr std::size_t thomas_work_cleared = offsetof(thomas_work, su) + offsetof(sed_exner_beg_out, g_rate_pot_a);
static_assert(offsetof(sed_exner_beg_out, g_rate_pot_a) + 4 * sizeof(Fixed1<float, num_class_all>) ==
                  sizeof(sed_exner_beg_out) &&
              offsetof(thomas_work, cover_share) == offsetof(thomas_work, su) + sizeof(sed_exner_beg_out));

// The thread's record, its zero part all zero; marked in use until the update clears it.
thomas_work& cleared_thomas_work() {
    thread_local thomas_work w;
    if (!w.is_clear) std::memset(static_cast<void*>(&w), 0, thomas_work_cleared);
    w.is_clear = false;
    return w;
}

// What an update whose set-up runs no cohesive classes wrote in the zero part, back to 0:
// classes lo..hi of the increment's and the exchange step's sums and of the set-up's step
// masses and supply (one pass over the classes, a store each: the pass is kept whole, as
// fourteen library calls of a few bytes each cost more), and the set-up's scalars.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void clear_written_classes(thomas_work& w, int lo, int hi) {
    for (int k = lo; k <= hi; ++k) {
        w.inc.bed(k) = w.inc.bed_move(k) = w.inc.layers(k) = w.inc.overbank(k) = w.inc.fines(k) = w.inc.tr(k) = 0.0f;
        w.step.bed(k) = w.step.bed_move(k) = w.step.layers(k) = w.step.overbank(k) = 0.0f;
        w.su.mass_capacity_a(k) = w.su.mass_incoming_a(k) = w.su.ly_wt_trans_a(k) = w.su.ly_wt_supply_a(k) = 0.0f;
    }
    constexpr std::size_t scalars = offsetof(sed_exner_beg_out, wt_active);
    std::memset(reinterpret_cast<char*>(&w.su) + scalars, 0, offsetof(sed_exner_beg_out, g_rate_pot_a) - scalars);
}

#ifdef WEP_BOUNDS_CHECK
// The checked build's proof that the clearing of what was written leaves the zero part
// all zero.
void check_thomas_work_clear(const thomas_work& w) {
    const auto* b = reinterpret_cast<const unsigned char*>(&w);
    for (std::size_t i = 0; i < thomas_work_cleared; ++i) {
        if (b[i] != 0) {
            std::fprintf(stderr, "bed update: byte %zu of the working record written and not cleared\n", i);
            std::abort();
        }
    }
}
#endif

// One Thomas update of a section over an increment, phase by phase: set-up, transfer
// weight, exchange steps, end of the increment. The variant (is_new) takes the shared
// set-up, deposits on the conveying bed only, does not re-erode the overbank deposit
// and keeps a reduced set of results.
class ThomasUpdate {
public:
    ThomasUpdate(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                 const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                 sed_qw_xs& qw_xs, bool is_new)
        : con_(con), set_(set), grade_(grade), hyd_(hyd), cap_(cap), xs_(xs), sta_(sta), class_size_(class_size),
          mass_(mass), qw_xs_(qw_xs), is_new_(is_new), tol_(con.mass_tol), first_(std::max(con.class_first, 1)),
          last_(std::min(con.class_last, num_class_max)), sand_first_(std::max(con.class_sand_first, 1)),
          coh_last_(std::min(con.class_coh_last, num_class_max)), num_exch_(std::max(con.num_exch, 1)),
          bed_area_(xs.bed_area),
          // A section without bed area has no cover to shield with (no division by 0).
          inv_bed_area_(bed_area_ > 0.0f ? 1.0f / bed_area_ : 0.0f), cover_(xs.cover), surface_(xs.surface),
          inactive_(xs.inactive), out_(mass.mass_out_a), area_per_ton_(mod_sed::d_2si_sq_ft_per_ton_a),
          work_(cleared_thomas_work()), inc_(work_.inc), su_(work_.su), cover_share_(work_.cover_share),
          // The section's zone capacities and concentrations of the step are read by the
          // result packing and the binary result file only.
          is_output_step_(sed_results_step_packs() || sed_qw_is_due(con)) {}

    void run() {
        cover_share_(last_ + 1) = 0.0f;
        set_up();
        if (!su_.is_pass_through) {
            fill_surface(transfer_weight());
            start_results();
            for (int j = 1; j <= num_exch_; ++j) exchange_step(j);
        }
        end_of_increment();
        clear_work();
    }

private:
    // The zero part of the working record back to zero, for the next update.
    void clear_work() {
        if (con_.is_cohesive && set_.is_cohesive_set) {
            std::memset(static_cast<void*>(&work_), 0, thomas_work_cleared);
        } else {
            // The sparse cover's refill writes the sand classes and, with cohesive
            // processes, the cohesive ones; a cohesive set's exchange steps write all of
            // the cohesive fractions.
            clear_written_classes(work_, std::min(first_, sand_first_),
                                  con_.is_cohesive ? std::max(last_, coh_last_) : last_);
            if (set_.is_cohesive_set) su_.frac_coh_a.fill(0.0f);
        }
#ifdef WEP_BOUNDS_CHECK
        check_thomas_work_clear(work_);
#endif
        work_.is_clear = true;
    }

    // A. The shared set-up, with the Thomas update's own differences unless is_new.
    void set_up() {
        if (is_new_) sed_log_bed_header(con_, "Thomas (EXNER5_NEW)", xs_.node);
        if (!is_new_) xs_.el_min_inc_a = xs_.el_min_a;
        // The update reads none of the active gradation's diameters.
        exner_detail::exner_setup(con_, set_, grade_, hyd_, cap_, xs_, sta_, class_size_, mass_, su_, !is_new_, false);
    }

    // B. Bed material the surface layer takes from the inactive layer (tons): the set-up's
    // need within the section's limit, at least two diameters of the coarsest class in use
    // (at most 1 in) over the bed, with the clay limit.
    float transfer_weight() const {
        const Fixed1<float, num_class_all>& fi = xs_.frac_a;
        float wt_trans = std::min(su_.wt_trans, hyd_.wt_trans_max);
        const float d_min = std::min(2.0f * class_size_(last_).mean, 0.08333f);
        const float u = cover_.unit_wt > 0.0f ? cover_.unit_wt : 93.0f / 2000.0f;
        wt_trans = std::max(wt_trans, d_min * bed_area_ * u);
        if (con_.is_clay_limit) {
            float fclay = 0.0f, supply = 0.0f;
            for (int k = 1; k <= std::min(con_.last_clay_class, num_class_max); ++k) {
                fclay += fi(k);
                supply += (!is_new_ && set_.is_cohesive_set) ? su_.mass_capacity_a(k)
                                                             : su_.mass_capacity_a(k) - su_.mass_incoming_a(k);
            }
            if (fclay >= 0.1f) wt_trans = std::min(wt_trans, std::max(supply / fclay, 0.0f));
        }
        return wt_trans;
    }

    // The transfer weight by class, moved from the inactive layer into the surface layer.
    void fill_surface(float wt_trans) {
        const Fixed1<float, num_class_all>& fi = xs_.frac_a;
        surface_.mass_total = 0.0f;
        for (int k = first_; k <= last_; ++k) {
            inc_.tr(k) = wt_trans * fi(k);
            surface_.mass_a(k) = std::max(std::min(inactive_.mass_a(k), inc_.tr(k)), 0.0f);
            inactive_.mass_a(k) -= surface_.mass_a(k);
            inactive_.mass_total -= surface_.mass_a(k);
            surface_.mass_total += surface_.mass_a(k);
        }
    }

    // The bed-area shares of the increment and the results the exchange steps add to.
    void start_results() {
        const float area_total = bed_area_ + xs_.bed_area_out;
        bed_conv_frac_ = area_total > 0.0f ? bed_area_ / area_total : 0.0f;
        if (!is_new_) {
            xs_.area_inside_move = xs_.bed_area_inside;
            xs_.area_conv_move = bed_area_;
            xs_.area_total = area_total;
            bed_inside_frac_ = area_total > 0.0f ? exner_clamp01(xs_.bed_area_inside / area_total) : 0.0f;
            xs_.frac_move = bed_inside_frac_;
            if (is_output_step_)
                for (int k = 1; k <= num_class_max; ++k)
                    for (int z = 1; z <= 4; ++z) xs_.g_toff_zone_class_a(k, z) = 0.0f;
            for (int k = 1; k <= num_class_all; ++k) xs_.mass_capacity_a(k) = 0.0f;
        } else {
            xs_.mass_capacity_a.fill(0.0f);
        }
    }

    // C. One exchange step of every class in use.
    void exchange_step(int j) {
        // The step's sums and fractions from 0 (the first step's were cleared with the update).
        if (j > 1) {
            std::memset(static_cast<void*>(&work_.step), 0, sizeof work_.step);
            work_.frac.fill(0.0f);
        }
        exner_step& step = work_.step;
        exner_cover cv = measure_cover();
        if (cover_share_(first_) <= 0.5f) refill_sparse_cover(cv);
        cv.shield = cv.shield * inv_bed_area_;
        cv.wt_active = std::max(cv.wt_active, 0.0f);
        const float inv = cv.wt_active > 0.0f ? 1.0f / cv.wt_active : 0.0f;
        if (set_.is_cohesive_set) {
            Fixed1<float, num_class_max> f20;
            sed_fraction(surface_.mass_a.data(), su_.wt_non, f20, first_, coh_last_, su_.is_wt_non);
            for (int k = 1; k <= num_class_max; ++k) su_.frac_coh_a(k) = f20(k);
        }
        const float shield_mult = exner_clamp01(cv.shield);
        xs_.armor_reduction = 1.0f;
        for (int k = last_; k >= first_; --k) {
            xs_.armor_reduction_a(k) = exner_exposure(cover_share_(k + 1));
            xs_.armor_reduction = std::min(xs_.armor_reduction, xs_.armor_reduction_a(k));
        }
        const Fixed1<float, num_class_all>& frac = active_fractions(inv);
        for (int k = first_; k <= last_; ++k) exchange_class(k, frac(k) * shield_mult, shield_mult, step);

        // The step's class table in the sediment log.
        sed_log_bed_step(con_, j, first_, last_,
                         {cover_.mass_a.data(), surface_.mass_a.data(), inactive_.mass_a.data(), step.bed.data(),
                          mass_.mass_out_a.data()});
        add_step(j, step);
    }

    // Layer masses kept non-negative, the active mass, the cover share of class k and
    // coarser and the shielding sum, from the coarsest class in use down.
    exner_cover measure_cover() {
        exner_cover cv;
        for (int k = last_; k >= first_; --k) {
            float& c = cover_.mass_a(k);
            float& s = surface_.mass_a(k);
            float& i = inactive_.mass_a(k);
            if (c < 0.0f) c = 0.0f;
            if (s < 0.0f) s = 0.0f;
            if (i < 0.0f) i = 0.0f;
            cv.wt_active += c + s;
            cover_share_(k) = cover_share_(k + 1) + c * area_per_ton_(k) * inv_bed_area_;
            cv.shield += (c + s) * area_per_ton_(k);
        }
        return cv;
    }

    // Sparse cover: the surface layer joins the cover and is refilled from the inactive
    // layer, the sand classes first, then (with cohesive processes) the cohesive classes.
    void refill_sparse_cover(exner_cover& cv) {
        surface_.mass_total = 0.0f;
        cv.shield = 0.0f;
        for (int k = last_; k >= sand_first_; --k) fold_surface_into_cover(k, false, cv);
        if (con_.is_cohesive) {
            for (int k = coh_last_; k >= first_; --k) fold_surface_into_cover(k, true, cv);
        }
    }

    // Class k of the surface layer into the cover, the surface refilled up to the transfer
    // weight (cut to what the inactive layer holds when cut_transfer).
    void fold_surface_into_cover(int k, bool cut_transfer, exner_cover& cv) {
        float& c = cover_.mass_a(k);
        float& s = surface_.mass_a(k);
        float& i = inactive_.mass_a(k);
        c += s;
        cover_.mass_total += s;
        inc_.fines(k) += s;
        if (cut_transfer && inc_.tr(k) > i) inc_.tr(k) = i;
        s = std::min(i, inc_.tr(k));
        i -= s;
        inactive_.mass_total -= s;
        surface_.mass_total += s;
        cv.wt_active += s;
        cover_share_(k) = cover_share_(k + 1) + c * area_per_ton_(k) * inv_bed_area_;
        cv.shield += (c + s) * area_per_ton_(k);
    }

    // Fractions of the active material (cover plus surface); without active material the
    // section's first active-layer gradation (not in the variant).
    const Fixed1<float, num_class_all>& active_fractions(float inv_active) const {
        float cs_sum = 0.0f;
        for (int k = first_; k <= last_; ++k) cs_sum += cover_.mass_a(k) + surface_.mass_a(k);
        Fixed1<float, num_class_all>& frac = work_.frac;
        for (int k = first_; k <= last_; ++k) {
            frac(k) = (!is_new_ && cs_sum < tol_) ? xs_.grad_active_last_a(k)
                                                 : (cover_.mass_a(k) + surface_.mass_a(k)) * inv_active;
        }
        return frac;
    }

    // Class k in one exchange step: its capacity on the exposed active fraction fk against
    // its incoming mass (or the cohesive rates), then erosion or deposition.
    void exchange_class(int k, float fk, float shield_mult, exner_step& step) {
        const float n = static_cast<float>(num_exch_);
        const float rate = fk * su_.g_rate_pot_a(k);
        xs_.mass_capacity_a(k) += rate / n;
        const float capm = rate * su_.time_delta_day;
        if (!is_new_) {
            // A class without zone loads (every function but Toffaleti's) adds a zero to each
            // zone: a finite share leaves the sums as they are (never -0: they start at +0).
            if (is_output_step_) {
                const bool has_zones = cap_.g_toff_zone_a(k, 1) != 0.0f || cap_.g_toff_zone_a(k, 2) != 0.0f ||
                                       cap_.g_toff_zone_a(k, 3) != 0.0f || cap_.g_toff_zone_a(k, 4) != 0.0f;
                if (has_zones || !std::isfinite(fk))
                    for (int z = 1; z <= 4; ++z) xs_.g_toff_zone_class_a(k, z) += fk * cap_.g_toff_zone_a(k, z) / n;
            }
            xs_.mass_capacity_cum_a(k) += capm;
        }
        const float incoming = su_.mass_incoming_a(k);
        float delta = incoming - capm;
        if (set_.is_cohesive_set && k <= coh_last_) {
            if (su_.parth_delta <= 0.0f) delta = incoming * su_.krone_bed_coef_a(k);
            else if (set_.is_cohesive_jov6 && !is_new_) delta = -su_.parth_delta;
            else delta = -su_.parth_delta * su_.frac_coh_a(k) * shield_mult;
        }
        if (delta <= 0.0f) erode_class(k, delta, incoming, step);
        else if (!is_new_) deposit_class(k, delta, incoming, step);
        else deposit_class_on_conveying_bed(k, delta, incoming, step);
    }

    // Erosion (delta <= 0) of class k: an equilibrium-load section delivers its capacity,
    // a bed at its erosion limit passes the inflow on, else the overbank deposit, the cover
    // and the exposed surface layer give up the deficit.
    void erode_class(int k, float delta, float incoming, exner_step& step) {
        if (xs_.is_bc_load) {
            out_(k) -= delta;
            return;
        }
        out_(k) += incoming;
        if (xs_.is_no_erosion) return;
        delta = delta * hyd_.ero_eff_a(k);
        if (!is_new_ && mod_sed::is_sed_reduce_ob && xs_.mass_overbank_a(k) > 0.0f)
            delta = reerode_overbank(k, delta, step);
        float& c = cover_.mass_a(k);
        float& s = surface_.mass_a(k);
        const float m = c + delta;
        if (m > 0.0f) {
            c = m;
            cover_.mass_total += delta;
            book_layer_change(k, delta, step);
            out_(k) -= delta;
        } else {
            out_(k) += c;
            cover_.mass_total -= c;
            book_layer_change(k, -c, step);
            c = 0.0f;
            const float r = m * exner_exposure(cover_share_(k + 1));
            if (r + s <= 0.0f) {
                out_(k) += s;
                book_layer_change(k, -s, step);
                s = 0.0f;
            } else {
                s = s + r;
                out_(k) -= r;
                book_layer_change(k, r, step);
            }
        }
    }

    // A change dm of class k in the layers: bed change, its movable part (not in the
    // variant), the layers' part and the mass inside the movable limits.
    void book_layer_change(int k, float dm, exner_step& step) {
        step.bed(k) += dm;
        if (!is_new_) step.bed_move(k) += dm;
        step.layers(k) += dm;
        xs_.mass_inside_cum_a(k) += dm;
    }

    // Re-erosion of the overbank deposit: the overbank share of the deficit leaves with the
    // outflow and is negative bed change of the overbank part; returns the rest of delta.
    float reerode_overbank(int k, float delta, exner_step& step) {
        float ob = (1.0f - bed_conv_frac_) * delta;
        if (std::fabs(ob) <= xs_.mass_overbank_a(k)) {
            xs_.mass_overbank_a(k) -= std::fabs(ob);
        } else {
            ob = -xs_.mass_overbank_a(k);
            xs_.mass_overbank_a(k) = 0.0f;
        }
        delta = delta - ob;
        out_(k) -= ob;
        step.bed(k) += ob;
        step.bed_move(k) += ob * bed_inside_frac_;
        step.overbank(k) += ob;
        return delta;
    }

    // Deposition (delta > 0) of class k: the conveying bed's share into the cover, the
    // rest into the overbank deposit.
    void deposit_class(int k, float delta, float incoming, exner_step& step) {
        delta = delta * hyd_.dep_eff_a(k);
        const float dc = delta * bed_conv_frac_;
        cover_.mass_a(k) += dc;
        cover_.mass_total += dc;
        xs_.mass_inside_cum_a(k) += dc;
        const float dob = std::max(delta - dc, 0.0f);
        xs_.mass_overbank_a(k) += dob;
        step.bed(k) += delta;
        step.bed_move(k) += delta * bed_inside_frac_;
        step.layers(k) += dc;
        step.overbank(k) += dob;
        out_(k) = out_(k) + incoming - dc - dob;
    }

    // The variant's deposition: only the conveying bed's share deposits; the rest is
    // tallied in mass_overbank_a and leaves with the outflow.
    void deposit_class_on_conveying_bed(int k, float delta, float incoming, exner_step& step) {
        const float dd = delta * hyd_.dep_eff_a(k);
        const float dc = dd * bed_conv_frac_;
        cover_.mass_a(k) += dc;
        cover_.mass_total += dc;
        xs_.mass_inside_cum_a(k) += dc;
        step.bed(k) += dc;
        step.layers(k) += dc;
        out_(k) = out_(k) + incoming - dc;
        xs_.mass_overbank_a(k) += std::max(dd - dc, 0.0f);
    }

    // The step's sums into the increment's, the first 10 steps' layer masses into qw_xs,
    // and the layer totals measured again.
    void add_step(int j, const exner_step& step) {
        for (int k = first_; k <= last_; ++k) {
            inc_.bed(k) += step.bed(k);
            inc_.bed_move(k) += step.bed_move(k);
            inc_.layers(k) += step.layers(k);
            inc_.overbank(k) += step.overbank(k);
            if (j <= 10) {
                qw_xs_(k, j, 1) = cover_.mass_a(k);
                qw_xs_(k, j, 2) = surface_.mass_a(k);
                qw_xs_(k, j, 3) = inactive_.mass_a(k);
            }
        }
        cover_.mass_total = surface_.mass_total = inactive_.mass_total = 0.0f;
        for (int k = first_; k <= last_; ++k) {
            cover_.mass_total += cover_.mass_a(k);
            surface_.mass_total += surface_.mass_a(k);
            inactive_.mass_total += inactive_.mass_a(k);
        }
    }

    // D. End of the increment: hold-back, the layer copies, the mass balance of the
    // section, the surface back into the inactive layer, results and packing.
    void end_of_increment() {
        if (!is_new_) exner_detail::exner_hold_back(con_, xs_, mass_);
        xs_.subsurface_thickness = sed_depth_uw_surface(con_, set_, xs_).thickness;
        exner_detail::exner_layer_copies(xs_);
        cover_.mass_total = surface_.mass_total = inactive_.mass_total = 0.0f;
        sed_fill(xs_.mass_out_a, 0.0f);
        sed_fill(xs_.mass_bed_change_a, 0.0f);
        exner_detail::exner_outflow_total(con_, mass_);
        if (xs_.is_bc_load) {
            // An equilibrium-load section receives what it delivers.
            xs_.mass_in_a = mass_.mass_out_a;
            if (!is_new_) mass_.mass_in_a = mass_.mass_out_a;
        }
        for (int k = first_; k <= last_; ++k) book_class(k);
        exner_detail::exner_layer_results(con_, set_, grade_, hyd_, cap_, xs_, class_size_);
        if (!is_new_) {
            // Zone 1 of every class on the cover's fractions, four classes at a time: each
            // value is the class's own quotient and product in single precision (the zones
            // are read on the steps whose results are packed or written only).
            if (is_output_step_) {
                float csum = 0.0f;
                for (int k = first_; k <= last_; ++k) csum += cover_.mass_a(k);
                static_assert(num_class_max % 4 == 0);
                using sed_four_detail::four;
                float* zone = &xs_.g_toff_zone_class_a(1, 1);
                const float* load = &cap_.g_toff_zone_a(1, 1);
                const float* cover = cover_.mass_a.data();
                const four sum = {csum, csum, csum, csum};
                const bool has_cover = csum > 0.0f;
                for (int i = 0; i < num_class_max; i += 4) {
                    four l, c;
                    std::memcpy(&l, load + i, sizeof l);
                    std::memcpy(&c, cover + i, sizeof c);
                    const four z = has_cover ? l * (c / sum) : l * 0.0f;
                    std::memcpy(zone + i, &z, sizeof z);
                }
            }
            exner_detail::exner_pack(con_, set_, hyd_, cap_, xs_, sta_, mass_);
        }
    }

    // The increment's results of class k: outflow, bed change and their sums, the running
    // sums of the segment, the surface merged back into the inactive layer with the fines
    // of the cover, the concentration and the pending mass of the bed adjustment.
    void book_class(int k) {
        float& c = cover_.mass_a(k);
        float& s = surface_.mass_a(k);
        float& i = inactive_.mass_a(k);
        xs_.mass_out_a(k) = out_(k);
        xs_.mass_out_a(num_class_all) += out_(k);
        xs_.mass_bed_change_a(k) = inc_.bed(k);
        xs_.mass_out_cum_a(k) += out_(k);
        xs_.mass_in_cum_a(k) += xs_.mass_in_a(k);
        xs_.mass_bed_change_cum_a(k) += xs_.mass_bed_change_a(k);
        if (!is_new_) {
            xs_.mass_bed_change_move_a(k) = inc_.bed_move(k);
            xs_.mass_bed_change_cum_move_a(k) += xs_.mass_bed_change_move_a(k);
        }
        exner_detail::exner_track_cum_extremes(con_, xs_);
        con_.mass_bed_change_run_a(k) += xs_.mass_bed_change_a(k);
        if (!is_new_) con_.mass_bed_change_move_run_a(k) += xs_.mass_bed_change_move_a(k);
        i += s;
        if (k <= coh_last_) {
            float f = std::max(inc_.fines(k), 0.0f);
            if (c - f <= 0.0f) f = c;
            c = std::max(c - f, 0.0f);
            i = std::max(f + i, 0.0f);
        }
        inactive_.mass_total += i;
        cover_.mass_total += c;
        s = 0.0f;
        xs_.long_cum_mass_change_a(k) += con_.mass_bed_change_run_a(k);
        if (!is_new_) {
            xs_.long_cum_mass_mov_lim_a(k) += con_.mass_bed_change_move_run_a(k);
            if (is_output_step_) xs_.concentration_a(k) = exner_detail::exner_concentration(out_(k), con_.dt, hyd_.q);
        }
        // Pending mass of the bed adjustment.
        xs_.mass_adj_ch_a(k) += inc_.layers(k);
        xs_.mass_adj_ob_a(k) += inc_.overbank(k);
        xs_.mass_adj_ch_a(num_class_all) += inc_.layers(k);
        xs_.mass_adj_ob_a(num_class_all) += inc_.overbank(k);
    }

    sed_con_rec& con_;
    const sed_i& set_;
    sed_grade& grade_;
    sed_c& hyd_;
    sed_o& cap_;
    sed_xs& xs_;
    const sed_sta& sta_;
    const Fixed1<sed_class_size, num_class_max>& class_size_;
    sed_t_mass_rec& mass_;
    sed_qw_xs& qw_xs_;
    const bool is_new_;          // the variant of the node name "EXNER5_NEW"
    const float tol_;            // mass tolerance (tons)
    const int first_, last_;     // classes in use
    const int sand_first_;       // first sand class
    const int coh_last_;         // last cohesive class
    const int num_exch_;         // exchange steps of the increment
    const float bed_area_;       // plan area of the movable conveyance bed (ft2)
    const float inv_bed_area_;   // its inverse (0 without bed area)
    sed_ly& cover_;
    sed_ly& surface_;
    sed_ly& inactive_;
    Fixed1<float, num_class_all>& out_;  // outgoing group of the section's mass (tons)
    const Fixed1<float, num_class_all>& area_per_ton_;  // plan area of a ton, two diameters thick (ft2)
    thomas_work& work_;
    exner_increment& inc_;
    sed_exner_beg_out& su_;
    Fixed1<float, num_class_all>& cover_share_;  // plan area of the cover of class k and coarser / bed area
    float bed_conv_frac_ = 0.0f;    // conveying bed / whole bed of the control volume
    float bed_inside_frac_ = 0.0f;  // bed inside the movable limits / whole bed
    const bool is_output_step_;     // the step's results are packed or the binary result file is due
};

}  // namespace

void sed_exner5(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text) {
    if (xs.is_exner5_new) {
        sed_exner5_new(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, text);
        return;
    }
    ThomasUpdate(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, false).run();
}

void sed_exner5_new(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                    const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                    sed_qw_xs& qw_xs, std::string_view) {
    ThomasUpdate(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, true).run();
}

void sed_exner1(sed_con_rec& con, const sed_i&, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs, const sed_sta&,
                const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass, sed_qw_xs&,
                std::string_view) {
    if (sed_exner_is_pass_through(con, xs)) {
        mass.mass_out_a = mass.mass_in_a;
        return;
    }
    const float tol = con.mass_tol;
    const int last = std::min(con.class_last, num_class_max);
    const int sand_first = std::max(con.class_sand_first, 1);
    const int n = std::max(con.num_exch, 1);
    Fixed1<float, num_class_all> fa;
    float w = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) w += xs.cover.mass_a(k) + xs.surface.mass_a(k);
    for (int k = 1; k <= num_class_max; ++k)
        fa(k) = w > tol ? (xs.cover.mass_a(k) + xs.surface.mass_a(k)) / w : xs.frac_a(k);
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = fa(k);
    sed_get_diam(grade, class_size);
    hyd.d90_active = grade.d90_a(2);
    hyd.d50_active = grade.d50_a(2);
    Fixed1<float, num_class_all> rate;
    for (int k = std::max(con.class_first, 1); k <= last; ++k) {
        rate(k) = cap.cap(2, k, 0) * fa(k);
        xs.mass_capacity_a(k) = rate(k);
        xs.mass_capacity_cum_a(k) += rate(k) * con.dt / 24.0f;
    }
    const float tdd = con.dt / (24.0f * static_cast<float>(n));
    const float area = xs.bed_area + xs.bed_area_out;
    for (int j = 1; j <= n; ++j) {
        float c_sum = 0.0f, cover_area = 0.0f;
        for (int k = sand_first; k <= last; ++k) {
            c_sum += xs.cover.mass_a(k);
            cover_area += xs.cover.mass_a(k) * mod_sed::d_2si_sq_ft_per_ton_a(k);
        }
        const float b = area > 0.0f ? std::min(cover_area / area, 1.0f) : 0.0f;
        Fixed1<float, num_class_all> f;
        for (int k = sand_first; k <= last; ++k) f(k) = c_sum > 0.0f ? xs.cover.mass_a(k) / c_sum : 0.0f;
        for (int k = sand_first; k <= last; ++k) {
            float& c = xs.cover.mass_a(k);
            const float pot = rate(k) * tdd * f(k) * b;
            const float inflow = mass.mass_in_a(k) / static_cast<float>(n);
            const float surplus = inflow - pot;
            if (surplus > 0.0f) {
                c += surplus;
                xs.mass_inside_cum_a(k) += surplus;
                mass.mass_out_a(k) += pot;
            } else {
                const float ero = std::min(-surplus, c);
                c -= ero;
                xs.mass_inside_cum_a(k) -= ero;
                mass.mass_out_a(k) += inflow + ero;
            }
        }
    }
}

}  // namespace wep
