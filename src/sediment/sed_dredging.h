// Dredging of a sediment cross section during a mobile-bed run, called by the bed
// adjustment when the node's current dredging entry fires in the increment.
//
//   sed_xsec_adj_dredge         entry: narrows the stations, records a template node's
//                               profile, cuts (to an elevation at once, lowered over a
//                               time window, or by mass), turns the removed volume into class masses
//                               by the inactive layer's fractions and books them (the
//                               section, the running totals down the reach, the section's
//                               bed-change and running-total results with their total
//                               column, reintroduction)
//   sed_xsec_adj_dredge_el      cuts the section (and a linked bridge copy) flat to an
//                               elevation between two stations
//   sed_xsec_adj_dredge_el_time the windowed elevation cut
//   sed_xsec_adj_dredge_mass    the cut by mass: bracket and search of the cut elevation
//   sed_xsec_adj_dredge_mass_xs the cut by mass at a uniform depth, with the step points
//   sed_xsec_adj_dredge_get     one trial cut from the saved profile, with its bracket
//   sed_xsec_adj_dredge_masses  class masses of a removed volume
//
// Names of the design -> model fields: dredge_pt -> sed_node_dredge_ev (mass_step ->
// amount_step, mass_cum -> amount_done, is_fire -> is_now, el_trigger -> val5, is_mass ->
// is_amount_target, is_uniform -> is_method_5_6, is_el_limit -> is_el_target, block ->
// i_event); sed_dredge: frac_window -> frac_done, is_time_window -> is_time_end,
// frac_reintroduce -> frac_reintro, class_reintroduce -> num_reintro, node_reintroduce ->
// node_reintro, is_reintroduce -> is_reintro; sed_node_dredge: tpl_sta_l / tpl_sta_r ->
// tmpl_lo / tmpl_hi, tpl_num -> num_tmpl, is_tpl -> tmpl_state (non-zero: recorded);
// sed_xs: mass_dredge -> dredge, mass_dredge_cum -> dredge_cum, mass_change_long_cum_a ->
// long_cum_mass_change_a.
//
// Module data read and written: mod_sed (sed_dredge_a, sed_dredge_extra_a,
// unit_weight_tons_a, sed_xs_a), mod_data (se_data_a, node_a, reach). The section loader
// and the control-volume volume come through the hooks of bed_adjust.h.
// Units: ft, ft2, ft3, tons. Single precision.
#pragma once

#include "core/markers.h"
#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_cursor.h"
#include "state/xs_clip.h"

namespace wep {

void sed_xsec_adj_dredge(sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_xs& sx, sed_t_mass_rec& tm,
                         xs_i& xs, xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                         sed_node_dredge_ev& ev, sed_node_dredge& nd);

// Cuts line 1 of se_entry (and of se_entry_br when sx.is_br_link) to elevation z between
// sta_l and sta_r (narrowed in place to the section); reloads xs and records the invert.
void sed_xsec_adj_dredge_el(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, xs_i& xs, se_data& se_entry,
                            se_data& se_entry_br, float& sta_l, float& sta_r, float z);

// The windowed elevation cut of entry ev (block `blk`); returns the removed volume (ft3).
float sed_xsec_adj_dredge_el_time(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, sed_t_mass_rec& tm, xs_i& xs,
                                  xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                                  sed_node_dredge_ev& ev, const sed_dredge& blk);

// Bracket of the trial cuts: deep trials removed at least the target volume.
struct dredge_bracket {
    float el_deep = -undefined, el_shallow = undefined;  // elevations (ft)
    float vol_deep = 0.0f, vol_shallow = 0.0f;       // removed volumes (ft3)
    bool is_deep = false;                            // the last trial was deep
};

// One trial at elevation z from the saved lines (the section's and the bridge copy's):
// returns the removed volume vol_cv_new - vol_before and updates the bracket.
float sed_xsec_adj_dredge_get(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, const sed_t_mass_rec& tm, xs_i& xs,
                              xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                              sed_node_dredge_ev& ev, const se_data_line& saved, const se_data_line& saved_br,
                              float vol_before, float vol_target, float z, dredge_bracket& b);

// The cut by mass of entry ev: a search for the flat cut elevation that removes the
// entry's mass of the increment (or the uniform-depth cut); returns the removed volume.
// is_given_up: the deepening found no cut that removes it (no mass is booked then).
float sed_xsec_adj_dredge_mass(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, sed_t_mass_rec& tm, xs_i& xs,
                               xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br, sed_node_dredge_ev& ev,
                               sed_dredge* blk, bool& is_given_up);

// The uniform-depth cut between the entry's stations from the saved line; returns
// vol_cv_new - vol_cv.
float sed_xsec_adj_dredge_mass_xs(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, const sed_t_mass_rec& tm,
                                  xs_i& xs, xs_ctl& xc, xs_o& o, se_data& se_entry, const sed_node_dredge_ev& ev,
                                  const se_data_line& saved, float vol_target);

// mass_dredge_a and dredge of sx from a removed volume (ft3) by the inactive fractions.
void sed_xsec_adj_dredge_masses(const sed_con_rec& con, sed_xs& sx, float vol);

}  // namespace wep
