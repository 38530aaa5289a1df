// Pieces that the three bed updates (Thomas, active layer, Copeland) share at the end of
// an increment of one sediment cross section (internal to the bed-change files).
//
//   exner_hold_back            the share of the outflow that waits for the next increment
//   exner_outflow_total        the outgoing group's total from its classes
//   exner_layer_copies         the surface and inactive layers into their result copies
//   exner_track_cum_extremes   largest and smallest cumulative bed change of the section
//   exner_book_class           one class's outflow and bed change into the section's books
//   exner_layer_results        layer diameters, thicknesses and the passed fall velocity
//   exner_pack                 the section's results into the result buffers
//   exner_concentration        concentration of an outflow of the increment
//   exner_overbank_share       the overbank deposit's share of an erosion
//   exner_overbank_reerosion   that share taken out of an erosion and booked
//   exner_each_local_load      the section's local loads that the load table holds
//   exner_add_load             one local load's mass of the increment
//   exner_is_series_load       a load given by profile or by series
//
// Reads sed_con (class range, dt), the parameter set, sed_c, sed_o and the result switch
// mod_hdf_output::is_use_hdf5_sed; writes the section's result fields in sed_xs and the
// outgoing group of sed_t_mass. Units: tons, hours, ft, ft/s, cfs, mg/l.
#pragma once

#include <algorithm>

#include "sediment/exner_setup.h"
#include "sediment/sed_loads.h"

namespace wep::exner_detail {

// Hold-back of the increment's outflow: mass_held_a restarts at 0, then with a finite
// residence time longer than dt the share 1 - dt / residence_hours of each class waits.
void exner_hold_back(const sed_con_rec& con, sed_xs& xs, sed_t_mass_rec& mass);

// The outgoing group's total (element num_class_all) becomes the sum of its classes in use
// (the next section's inflow total); returns it.
float exner_outflow_total(const sed_con_rec& con, sed_t_mass_rec& mass);

// The surface and inactive layers of the section into subsurface_a / inactive_a (class
// masses, the unit weight in the last element) and their totals.
void exner_layer_copies(sed_xs& xs);

// mass_bed_cum_max / mass_bed_cum_min follow the section's cumulative bed change over all
// classes (taken after each class's booking: inline, as it runs once per class and update).
inline void exner_track_cum_extremes(const sed_con_rec& con, sed_xs& xs) {
    // No class outside those in use ever changes the bed: the sum over those is the sum over all.
    float t = 0.0f;
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k)
        t += xs.mass_bed_change_cum_a(k);
    xs.mass_bed_cum_max = std::max(xs.mass_bed_cum_max, t);
    xs.mass_bed_cum_min = std::min(xs.mass_bed_cum_min, t);
}

// End-of-increment layer statistics: diameters of cover, surface copy and inactive copy
// (diam_a), cover and inactive thickness, active thickness, fall velocities and their
// mean weighted by the inflow plus outflow.
void exner_layer_results(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& hyd,
                         const sed_o& cap, sed_xs& xs, const Fixed1<sed_class_size, num_class_max>& class_size);

// The section's results into the result buffers when the sediment results are on.
void exner_pack(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, const sed_o& cap, const sed_xs& xs,
                const sed_sta& sta, const sed_t_mass_rec& mass);

// The overbank deposit's share of an erosion e (negative) of class k: the part
// (1 - bed_conv_frac) of it, at most what the deposit holds; the deposit gives it up.
// Returns the share (negative bed change of the overbank part).
float exner_overbank_share(sed_xs& xs, int k, float e, float bed_conv_frac);
// Re-erosion of the overbank deposit (with the overbank reduction on and a deposit of class
// k): its share of the erosion e (negative) is taken out of e, leaves with the outflow out
// and is negative bed change: of the whole bed, of the moving bed (its part inside_move_frac)
// and of the overbank part.
inline void exner_overbank_reerosion(sed_xs& xs, int k, float& e, float bed_conv_frac, float inside_move_frac,
                                     float& out, float& bed, float& bed_move, float& overbank) {
    if (!mod_sed::is_sed_reduce_ob || !(xs.mass_overbank_a(k) > 0.0f)) return;
    const float d = exner_overbank_share(xs, k, e, bed_conv_frac);
    e -= d;
    out -= d;
    bed += d;
    bed_move += d * inside_move_frac;
    overbank += d;
}
// Concentration (mg/l) of an outflow of the increment; 0 without flow or duration.
float exner_concentration(float out, float dt, float q);

// The increment's books of class k: its outflow out and bed change bed (bed_move of it in
// the moving bed) into the section's records and their cumulative sums, the section's
// extremes, the segment's running sums and the long cumulative changes, the outflow's
// concentration, and the pending mass of the bed adjustment (layers: the conveying bed,
// overbank: the overbank part).
// (Kept inline: it runs for every class of every section in every increment.)
[[gnu::always_inline]] inline void exner_book_class(sed_con_rec& con, const sed_c& hyd, sed_xs& xs, int k, float out,
                                                    float bed, float bed_move, float layers, float overbank) {
    xs.mass_out_a(k) = out;
    xs.mass_out_cum_a(k) += out;
    xs.mass_bed_change_a(k) = bed;
    xs.mass_in_cum_a(k) += xs.mass_in_a(k);
    xs.mass_bed_change_cum_a(k) += bed;
    exner_track_cum_extremes(con, xs);
    con.mass_bed_change_run_a(k) += bed;
    con.mass_bed_change_move_run_a(k) += bed_move;
    xs.long_cum_mass_change_a(k) += con.mass_bed_change_run_a(k);
    xs.long_cum_mass_mov_lim_a(k) += con.mass_bed_change_move_run_a(k);
    xs.concentration_a(k) = exner_concentration(out, con.dt, hyd.q);
    xs.mass_adj_ch_a(k) += layers;
    xs.mass_adj_ob_a(k) += overbank;
    xs.mass_adj_ch_a(num_class_all) += layers;
    xs.mass_adj_ob_a(num_class_all) += overbank;
}

// Each local load of the section (at most four) that the load table holds, in order, given
// to take(load); none without the section's load flag.
template <class Take>
void exner_each_local_load(const sed_xs& xs, Take&& take) {
    if (!xs.is_lat_load) return;
    const int n = std::clamp<int>(xs.num_lat_load, 0, 4);
    for (int i = 1; i <= n; ++i) {
        const int il = xs.lat_load_a(i);
        if (il < 1 || !mod_sed::sed_load_a.allocated() || il > mod_sed::sed_load_a.ubound()) continue;
        take(mod_sed::sed_load_a(il));
    }
}

// The load's mass of the increment into the incoming group of mass (sed_get_load at the
// section's node with the flow of its movable bed; a diversion's use of that flow stays
// local to this call).
inline void exner_add_load(const sed_con_rec& con, const sed_c& hyd, const sed_xs& xs, const sed_load& load,
                           sed_t_mass_rec& mass) {
    float q_ch = hyd.q_sub_a(2);
    sed_get_load(con, xs.node, load, mass.mass_in_a, q_ch);
}

// A load given by profile or by series (time series, store gradation).
inline bool exner_is_series_load(const sed_load& load) {
    return load.is_ts || load.is_by_profile || load.is_time_series || load.is_qvx_gc;
}

}  // namespace wep::exner_detail
