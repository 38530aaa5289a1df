// Sediment data model: the run settings, parameter sets, cross-section states, layers,
// subsection stations, transport segments, grain-class tables and run switches of a
// sediment run (module mod_sed). The records of loads, junctions, storage areas,
// dredging, lateral-structure diversion and outputs are in mod_sed_loads.h; the bank
// model's records in mod_sed_bank.h.
//
//   ms_init                     first allocation: profile arrays, sed_sta_a, sed_i_a
//   ms_init_sed_xs              sed_xs_a and the per-section maps of mod_sed_loads.h
//   ms_init_sed_nsec            a parameter set's section table (3 x n)
//   ms_init_realloc_prof        the per-profile arrays of sed_con for n profiles
//   ms_init_sed_tran            the transport segments of sed_con
//   ms_init_sed_tran_nsec       a segment's section table (3 x n)
//   ms_init_sed_tran_lw         a segment's lateral-structure table (3 x n)
//   ms_init_sed_xs_bed_ly       a section's first bed-layer array
//   ms_realloc_sed_xs_bed_ly    grow a section's bed layers, keeping the old ones
//   ms_sed_xs_bed_ly_init       initialise layers old+1..new as new layers
//   sed_class_size_initial      the built-in doubling grain classes (ft)
//
// Units inside the model are US customary whatever the plan's unit system: lengths and
// grain sizes ft, areas ft2, flows cfs, masses tons (2000 lb), unit weights tons/ft3
// (class unit weights entered in lb/ft3), shear lb/ft2, temperature deg F, durations h.
// A real at or above 1e38 is "not set" (wep::undefined, 3.4e38). Arrays by grain class
// have 20 elements, or 21 with the total over the classes in element 21.
//
// Name map. The readers, the run loop and the bed change name some of these fields
// differently; the names below are the ones to use in code (reader name -> model name).
//   sed_con:  sed_tran_a -> tran_a, num_mix_steps -> num_exch, duration_a -> prof_dur_a,
//     dt_prof_a -> prof_inc_a, temperature_a -> temp_a, temperature_time_a -> temp_time_a,
//     i_class_first -> class_first, i_class_sand -> class_sand_first, i_class_last -> class_last,
//     i_class_sand_last -> class_sand_last, i_class_clay_last -> last_clay_class,
//     i_class_silt_last -> class_coh_last, i_echo_level -> log_level, i_echo_unit -> log_unit,
//     is_sort_ex5 -> is_thomas, is_sort_ex7 -> is_copeland, is_sort_active -> is_active_layer,
//     active_multiplier -> active_mult, exchange_bed_frac -> exch_bed_frac,
//     is_exchange_weighted -> is_exch_weighted, cover_new_d90 -> cover_target_d90,
//     surface_new_d90 -> surface_min_d90, is_vol_out -> is_vol_output,
//     hour_beg / year_beg / month_beg / day_beg -> hour_start / year_start / month_start /
//     day_start, time_beg (start of the increment) -> time_beg;
//     output switches is_out_X -> is_hdf_Y: frac_move -> frac_move, area_in_move ->
//     area_inside_move, area_conv_move, area_total, wsel, observed -> obs, invert_change ->
//     bottom_delta, hydraulics -> shear_stress, eg_slope -> slope, hyd_rad, mass_out(_cls ->
//     _gr), mass_in(_cls), bed_change_cum -> mass_bed_change_cum, bed_change_cum_move,
//     bed_change_cum_cls -> mass_bed_change_cum_gr, bed_change(_move, _cls) ->
//     mass_bed_change(_move, _gr), mass_out_cum(_cls), mass_in_cum(_cls), capacity(_cls) ->
//     mass_capacity(_gr), armor(_cls) -> armor_reduction(_gr), fall_vel_cls -> fall_vel_gr,
//     fall_vel, eff_geometry -> froude_ch, shear_vel, mean_invert -> eff_bottom,
//     mean_invert_change -> eff_bottom_delta, long_cum(_cls) -> long_cum_mass_change(_gr),
//     long_cum_move(_cls) -> long_cum_mass_mov_lim(_gr), lat_div(_cls) ->
//     lat_struc_mass_div(_gr), concentration -> concentration (and _gr), mann_n -> mann_n_ch,
//     capacity_toff(_cls) -> g_toff_zone(_gr), dredged -> dredge_cum. The other is_out_
//     switches (invert, invert_max/min, bed_change_cum_max/min, d50/d90/d84 and thickness
//     of the layers, cover/surface/inactive masses, retention, bank, discharge, van_rijn)
//     are fields of their own in out_a (sed_out_switch).
//   sed_i:  grad_a, d90_a ... d10_a -> grade.grad_a, grade.d90_a ...; i_depth_width ->
//     depth_method, i_fall_method -> fall_vel_method, i_grain_shear -> grain_shear_method,
//     is_hiding -> is_hiding_factor, is_capacity_all_classes -> is_all_classes, is_lc ->
//     is_laursen, is_toffaleti -> is_toff, is_toff_mpm -> is_mpm_toff, is_krone_parth ->
//     is_cohesive_set, is_jov6_cohesive -> is_cohesive_jov6, is_out_func_a -> is_pot_a,
//     is_prof_a -> prof_a, pos_a -> nsec_a, cohesive_a(1..4) -> krone_shear, krone_mass,
//     erosion_rate, mass_rate.
//   sed_xs:  observed -> obs, ss_clli -> clli_side_slope, width_clli -> clli_width,
//     cl_clli -> clli_center, is_widen_clli -> is_clli_widen, el_max -> el_bed_max,
//     el_bottom -> el_bed_min, volume / vol_old -> vol_cv, vol_new -> vol_cv_new,
//     bed_area_active -> bed_area, bed_area_b / bed_area_dep -> bed_area_out,
//     bed_area_inside_move -> bed_area_inside, width_active -> width_act_conv, width_dep ->
//     width_act_out, i_class_max -> class_max, i_load_lat_a -> lat_load_a, num_load_lat ->
//     num_lat_load, is_load_lat -> is_lat_load, is_load_eq -> is_bc_load, num_bed_ly_max ->
//     num_bed_ly_alloc, is_bed_restart -> is_ly_restart, cohesive_a(1..4) -> krone_shear,
//     krone_mass, erosion_rate, mass_rate (cohesive_a(5), the fifth value of the plan's
//     cohesive row, stays in cohesive_a). Pending mass of the bed adjustment: each bed
//     update adds, per class, the bed change of the increment it books in the layers to
//     mass_adj_ch_a and the part it books in mass_overbank_a to mass_adj_ob_a.
//     Bed adjustment: invert -> bottom, invert_init -> bottom_init, eff_invert -> eff_bottom,
//     eff_invert_init -> eff_bottom_init, is_at_bottom -> is_no_erosion, is_xs_specific ->
//     is_clli, is_widening -> is_clli_widen; sed_con: dz_min -> el_adj_tol, dz_invert_max ->
//     dz_bed_max, is_duration_end -> is_prof_end, is_bottom -> mod_sed::is_xsec_sed_bottom.
//   sed_sta (bed change):  sta_l -> ls_sed, sta_r -> rs_sed, seg_a -> mov_range_a, num_seg ->
//     num_mov_range, is_multi_seg -> is_multi_range.
//   sed_layer -> sed_ly:  frac_a -> mass_a (fractions right after input, masses after the
//     start-up), mass -> mass_total, unit_wt_b -> unit_wt_calc. sed_bed: frac_a -> mass_a,
//     mass -> mass_total.
//   sed_sta:  mov_left -> ls_sed, mov_right -> rs_sed.
//   sed_tran:  pos_a -> sec_a, num_pos -> num_sec.
//   sed_t_mass (90 words): words 1-21 mass_in_a, 22-42 mass_out_a, 43-63 mass_extra_a
//     (mass_lw: lateral extra mass already added into the mass in), 64-84 mass_bank_a
//     (bank-failure mass), 85-90 node, nxs, node_us, nxs_us, node_ds, nxs_ds.
//   job_c (state/node.h):  is_sed_hdf -> is_sed_transport, is_sed_after_unsteady ->
//     is_unsteady_sed, is_quasi_sed -> is_quasi_steady_sed, num_sed_set -> w24;
//     is_no_sed (the sediment records ended early) is mod_sed::is_no_sed.
//   mod_sed:  is_any_cohesive (module switch), is_sed_qvx_out -> sed_qvx_out_con.is_qvx_out.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"
#include "state/sed_class_count.h"

namespace wep {

// One grain class's sizes (ft).
struct sed_class_size {
    float lower = 0.0f;   // lower bound
    float upper = 0.0f;   // upper bound
    float mean = 0.0f;    // representative (geometric-mean) diameter
    float d57 = 0.0f;     // lower + 0.57 (upper - lower)
    bool operator==(const sed_class_size&) const = default;
};

// Gradation of a parameter set: three subsections, fractions by class (total in 21),
// and their characteristic diameters (ft).
struct sed_grade {
    Fixed2<float, 3, num_class_all> grad_a;  // (subsection, class) fraction of the class
    Fixed1<float, 3> d90_a;       // diameter at 90 % finer of each subsection (ft)
    Fixed1<float, 3> d84_a;       // 84 % finer (ft)
    Fixed1<float, 3> d65_a;       // 65 % finer (ft)
    Fixed1<float, 3> d50_a;       // 50 % finer (ft)
    Fixed1<float, 3> d16_a;       // 16 % finer (ft)
    Fixed1<float, 3> d10_a;       // 10 % finer (ft)
    float fines_ppm = 0.0f;       // concentration of fine sediment (ppm), for the Colby correction
    bool operator==(const sed_grade&) const = default;
};

// Diameters of one gradation kept with the class fractions and curve sizes they were
// computed from (bit for bit), so that a section whose bed keeps its composition from one
// step to the next has them again without its percent-finer curve (sediment/sed_fractions.h).
struct sed_diam_kept {
    Fixed1<float, num_class_max> frac;   // class fractions of the gradation
    Fixed1<float, num_class_max> sizes;  // class sizes of the curve (ft)
    Fixed1<float, 6> d;                  // D90, D84, D65, D50, D16, D10 (ft)
    bool is_set = false;                 // d belongs to frac and sizes
};

// The diameters of a record's three gradations kept with the fractions and curve sizes they
// were computed from (bit for bit), the fractions in the record's own order so that one
// comparison of the block tells whether all three stand.
struct sed_grade_diam_kept {
    Fixed1<float, 3 * num_class_max> frac;  // grad_a(1..3, 1..20) in the record's order
    Fixed1<float, num_class_max> sizes;     // class sizes of the curves (ft)
    Fixed2<float, 3, 6> d;                  // (gradation, D90/D84/D65/D50/D16/D10) ft
    bool is_set = false;                    // d belongs to frac and sizes
    bool table_geo_mean = false;            // the sizes are the classes' mean sizes (else their upper ones)
};

// Equilibrium depth of a section kept with every input it was computed from (bit for bit),
// so that a section whose flow and bed fractions stand from one step to the next has it
// again without its powers (sediment/exner_layers.h).
struct sed_equil_kept {
    float y = 0.0f, q = 0.0f, suk = 0.0f;             // effective depth, unit discharge, its scale
    float d1 = 0.0f, d2 = 0.0f, rep_last = 0.0f;       // the two band bounds, last class's size
    int32_t class_max = 0, class_end = 0, class_last = 0, class_sand_first = 0;
    Fixed1<float, num_class_max> frac;                 // the fractions of sand_first..last
    Fixed1<float, num_class_max> rep;                  // the sizes of sand_first..last
    float depth_equil = 0.0f, d_stable = 0.0f;         // what the inputs gave
    bool is_set = false;
};

// Cover, surface and inactive layer of a section.
struct sed_ly {
    Fixed1<float, num_class_max> mass_a;     // tons by class (fractions right after input)
    float unit_wt = 0.0f;         // unit weight (tons/ft3)
    float mass_total = 0.0f;      // sum of the 20 masses (tons)
    float w23 = 0.0f;             // work value of the bed updates
    float w24 = 0.0f;             // work value of the bed updates
    float mass_total_noncoh = 0.0f;  // in the cover: mass of classes class_sand_first on (tons)
    float thickness = 0.0f;       // ft
    float unit_wt_calc = 0.0f;    // unit weight from mass and thickness (tons/ft3)
    bool operator==(const sed_ly&) const = default;
};

// A user bed layer of a section (element of sed_xs.bed_ly_a).
struct sed_bed {
    Fixed1<float, num_class_max> mass_a;     // tons by class over sed_xs.bed_area_ly
    float unit_wt = 0.0f;         // tons/ft3
    float mass_total = 0.0f;      // tons
    float thickness = 0.0f;       // ft, as entered or as kept by the active-layer update
    float thick_max = 0.0f;       // largest thickness (ft), from sed_xs.bed_ly_thick_max
    float d50 = 0.0f;             // median diameter for output (ft)
    float w26 = 0.0f;             // 0 in a new layer
    float krone_shear = 0.0f;     // critical shear of deposition and surface erosion (lb/ft2)
    float krone_mass = 0.0f;      // critical shear of mass erosion (lb/ft2)
    float erosion_rate = 0.0f;    // erosion-rate slope below krone_mass (lb/ft2/h per lb/ft2)
    float mass_rate = 0.0f;       // erosion-rate slope above krone_mass
    int32_t mass_ero_class = 0;   // class receiving the mass-erosion part, 0 none
    bool is_emptied = false;      // the layer has been consumed
    bool is_open = false;         // the layer can take more deposit
    bool is_full = false;         // the layer has reached thick_max
    int32_t w34 = 0;              // 0 in a new layer
    bool is_mass_ero_class = false;  // mass-erosion class transfer on
    bool operator==(const sed_bed&) const = default;
};

// Subsection stations of a section (element of sed_sta_a).
struct sed_sta {
    Fixed1<float, 4> sta_bound_a;     // boundary stations of the subsections, left to right (ft)
    float ls_sed = 0.0f;              // left station of the movable bed, within the section (ft)
    float rs_sed = 0.0f;              // right station of the movable bed (ft)
    Fixed2<float, 2, 6> mov_range_a;  // (left/right, range) movable ranges (ft)
    float el_wall_left = 0.0f;        // elevation of a left wall (ft)
    float el_wall_right = 0.0f;       // elevation of a right wall (ft)
    int32_t num_bound = 0;            // boundary stations in use (2 to 4)
    int32_t num_sub = 0;              // subsections the capacity evaluates (3 after start-up)
    int32_t num_mov_range = 0;        // movable ranges in mov_range_a
    bool is_wall_left = false;
    bool is_wall_right = false;
    bool is_multi_range = false;      // several movable ranges
    bool operator==(const sed_sta&) const = default;
};

// A transport segment (element of sed_con.tran_a).
struct sed_tran {
    Array2<int32_t> sec_a;       // 3 x n: node, cross-section number, cursor index
    Array2<int32_t> lw_a;        // 3 x n lateral-structure entries (allocated by no part of the run)
    int32_t num_sec = 0;         // sections of the segment
    int32_t nsi_first = 0;       // first parameter set
    int32_t nsi_last = 0;        // last parameter set
    int32_t nj_us = 0;           // junction upstream, 0 none
    int32_t nj_ds = 0;           // junction downstream, 0 none
    int32_t i_slot_us = 0;       // slot at the upstream junction
    int32_t i_slot_ds = 0;       // slot at the downstream junction
    bool is_us_bc = false;
    bool is_ds_bc = false;
    bool is_us_junc = false;
    bool is_ds_junc = false;
    bool is_us_store = false;
    bool is_ds_store = false;
};

// Result-output switches of sed_con (set by the sediment output set-up).
struct sed_out_switch {
    bool is_hdf_frac_move = false, is_hdf_area_inside_move = false, is_hdf_area_conv_move = false,
         is_hdf_area_total = false;
    bool is_hdf_wsel = false, is_hdf_obs = false, is_hdf_bottom_delta = false, is_hdf_shear_stress = false,
         is_hdf_slope = false, is_hdf_hyd_rad = false;
    bool is_hdf_mass_out = false, is_hdf_mass_out_gr = false, is_hdf_mass_in = false, is_hdf_mass_in_gr = false;
    bool is_hdf_mass_bed_change_cum = false, is_hdf_mass_bed_change_cum_move = false,
         is_hdf_mass_bed_change_cum_gr = false;
    bool is_hdf_mass_bed_change = false, is_hdf_mass_bed_change_move = false, is_hdf_mass_bed_change_gr = false;
    bool is_hdf_mass_out_cum = false, is_hdf_mass_out_cum_gr = false, is_hdf_mass_in_cum = false,
         is_hdf_mass_in_cum_gr = false;
    bool is_hdf_mass_capacity = false, is_hdf_mass_capacity_gr = false;
    bool is_hdf_armor_reduction = false, is_hdf_armor_reduction_gr = false;
    bool is_hdf_fall_vel_gr = false, is_hdf_fall_vel = false;
    bool is_hdf_froude_ch = false, is_hdf_shear_vel = false, is_hdf_eff_bottom = false,
         is_hdf_eff_bottom_delta = false;
    bool is_hdf_long_cum_mass_change = false, is_hdf_long_cum_mass_change_gr = false;
    bool is_hdf_long_cum_mass_mov_lim = false, is_hdf_long_cum_mass_mov_lim_gr = false;
    bool is_hdf_lat_struc_mass_div = false, is_hdf_lat_struc_mass_div_gr = false;
    bool is_hdf_concentration = false, is_hdf_concentration_gr = false;
    bool is_hdf_mann_n_ch = false;
    bool is_hdf_g_toff_zone = false, is_hdf_g_toff_zone_gr = false;
    bool is_hdf_dredge_cum = false;
    // Switches of the output variables without a result dataset of their own.
    bool is_out_invert = false, is_out_invert_max = false, is_out_invert_min = false;
    bool is_out_bed_change_cum_max = false, is_out_bed_change_cum_min = false;
    bool is_out_d50_csi = false, is_out_d50_ai = false, is_out_d90_d10_csi = false, is_out_d90_d10_ai = false,
         is_out_d84_d16_csi = false, is_out_d84_d16_ai = false;
    bool is_out_thick_csi = false, is_out_thick_active = false;
    bool is_out_cover_mass = false, is_out_cover_mass_cls = false, is_out_surface_mass = false,
         is_out_surface_mass_cls = false, is_out_inactive_mass = false, is_out_inactive_mass_cls = false;
    bool is_out_retention = false, is_out_retention_cls = false;
    bool is_out_bank = false, is_out_bank_cls = false, is_out_bank_detail = false;
    bool is_out_discharge = false, is_out_van_rijn = false;
    bool operator==(const sed_out_switch&) const = default;
};

// Run settings of a sediment run (mod_sed::sed_con). Defaults that the input sets
// before it reads the plan are given in the comments; all fields start 0 or false.
struct sed_con_rec {
    Array1<sed_tran> tran_a;      // transport segments

    // Output requests of the run file and counters of the run loop.
    int32_t qw_step_interval = 0;   // increments between binary-file records
    int32_t qw_step_count = 0;
    int32_t xsec_step_interval = 0; // increments between geometry records
    int32_t xsec_step_count = 0;
    int32_t i_layer_out_first = 0;  // first bed layer written
    int32_t i_layer_out_last = 0;   // last bed layer written
    int32_t num_layer_out = 0;
    float time_qw = 0.0f;           // next output time (h)
    float time_qw_delta = 0.0f;     // output interval (h)
    int32_t num_sed_tran = 0;       // transport segments
    int32_t i_sed_tran = 0;         // current segment
    int32_t num_win = 0;            // sections in the hydraulics window
    int32_t num_win_filled = 0;
    // Computation increment of an unsteady-flow sediment run (nothing reads it yet).
    int32_t num_comp_incr = 0;       // the increment as a count
    bool is_comp_incr_steps = false; // the count is in hydraulic time steps
    float comp_incr_hr = 0.0f;       // the increment in hours
    int32_t i_win_cur = 0;

    Fixed1<float, num_class_all> mass_bed_change_run_a;       // running bed change of the segment (tons)
    Fixed1<float, num_class_all> mass_bed_change_move_run_a;  // the same inside the movable limits (tons)

    sed_out_switch out_a;           // result-output switches
    bool is_vol_output = false;     // masses reported as volumes
    bool is_se_output = false;      // station-elevation lines written to the result file
    bool is_qw_step = false;        // output every qw_step_interval increments
    bool is_qw_prof = false;        // output at the end of each profile
    bool is_qw_time = false;        // output at fixed times
    bool is_xsec_out = false;       // geometry output
    bool is_qw_layer = false;       // bed-layer output

    Array1<float> prof_dur_a;       // duration of each flow profile (h)
    Array1<float> prof_inc_a;       // computation increment of each flow profile (h)

    // Clock of the run (h).
    float duration = 0.0f;          // the current profile's duration
    float dt = 0.0f;                // duration of the current increment
    // The current increment in seconds, in the two forms its readers compute with: single
    // precision (the transport sweep, the bank model, the result times) and double (the
    // advection-dispersion solve). One definition, so no setter of dt can leave it stale.
    float dt_sec() const { return dt * 3600.0f; }
    double d_dt_sec() const { return static_cast<double>(dt) * 3600.0; }
    float time_beg = 0.0f;          // time at the start of the current increment
    float time_step_beg = 0.0f;
    float time_prof_beg = 0.0f;     // start time of the current profile
    float time_end = 0.0f;          // end time of the current increment
    float time_prof_end = 0.0f;     // end time of the current profile
    float time_total = 0.0f;
    // Calendar of the current increment, two dates interleaved.
    float hour_start = 0.0f, hour_end = 0.0f;   // hour of the day
    int32_t year_start = 0, year_end = 0;
    int32_t month_start = 0, month_end = 0;
    int32_t day_start = 0, day_end = 0;
    int32_t julian_start = 0;       // Julian day of the start (day 1 = 1 Jan 1900)
    int32_t minute_start = 0;       // minute of the day of the start
    std::string date_beg;           // 9 characters ddMMMyyyy
    std::string date_prev;          // 9 characters
    std::string date_now;           // 9 characters
    std::string prof_name_start;    // 14 characters
    int32_t num_prof = 0;           // flow profiles (2 in an unsteady run)

    // Mixing (sorting) parameters of the active-layer method.
    float active_mult = 0.0f;       // multiplier of D90 for the active-layer thickness
    float exch_bed_frac = 0.0f;     // weight of the bed in the exchange increment
    bool is_active_d90 = false, is_active_x_d90 = false;
    bool is_active_equil = false, is_active_x_depth = false, is_active_bedform = false;
    bool is_exch_weighted = false, is_exch_surface = false, is_bedform_dune = false;

    // Copeland thickness limits as multiples of D90, and other limits.
    float cover_max_d90 = 0.0f;     // (3)
    float cover_target_d90 = 0.0f;  // (2)
    float cover_min_d90 = 0.0f;     // (1)
    float surface_max_d90 = 0.0f;   // (3)
    float surface_min_d90 = 0.0f;   // (2)
    float gessler_limit = 0.0f;     // (0.5)
    bool is_copeland_option = false;
    float cover_limit = 0.0f;       // (2) largest cover thickness (ft)
    float mass_tol = 0.0f;          // (1e-7) tons below which a layer or class is empty
    float dz_bed_max = 0.0f;        // largest bed change of the increment (ft)
    float el_adj_tol = 0.0f;        // elevation tolerance of the bed adjustment (ft)
    float dz_hyd_update = 0.0f;     // bed change that recomputes the hydraulics (ft)

    // Transport calibration.
    float transport_ratio = 0.0f;   // (1)
    float mobility_ratio = 0.0f;    // (1)
    float aw_a = 0.0f, aw_c = 0.0f, aw_m = 0.0f;      // Ackers-White (undefined)
    float lc_tc = 0.0f, lc_c = 0.0f, lc_m = 0.0f;     // Laursen-Copeland (undefined, 0.01, 1)
    float mpm_tc = 0.0f, mpm_c = 0.0f, mpm_m = 0.0f;  // Meyer-Peter Mueller (0.047, 8, 1.5)
    float wc_coef = 0.0f;           // Wilcock-Crowe: 0 calibrated, else undefined
    float yang_coef = 0.0f;         // (undefined)

    Array1<float> temp_a;           // water temperature by profile, or of the series (deg F)
    Array1<float> temp_time_a;      // times of the temperature series (h)
    bool is_temperature_series = false;  // temp_time_a holds a series

    int32_t num_exch = 0;           // exchange sub-steps per increment
    int32_t num_load = 0;           // load records

    // Grain-class range.
    int32_t class_first = 0;        // first class in use
    int32_t class_sand_first = 0;   // first non-cohesive class, max(class_first, 6)
    int32_t class_last = 0;         // last class in use
    int32_t class_sand_last = 0;    // last sand class, min(class_last, 10)
    int32_t last_armor_class = 0;   // largest class considered for armouring
    int32_t i_class_last_load = 0;  // largest class of the loads
    int32_t last_clay_class = 0;    // (1)
    int32_t class_coh_last = 0;     // (5) last cohesive (silt) class
    int32_t num_class = 0;          // class_last - class_first + 1

    int32_t log_level = 0;          // sediment text log level
    int32_t log_unit = 0;           // sediment text log unit
    int32_t num_bed_layer = 0;      // user bed layers of the plan
    int32_t num_bed_layer_b = 0;

    bool is_volume_corr = false;    // volume correction of the bed adjustment
    bool is_eg_slope = false;       // energy slope from the energy-grade differences
    bool is_silt_used = false;
    bool is_clay_used = false;
    bool is_cohesive = false;       // a cohesive method is on for some set
    bool is_clay_limit = false;     // the Thomas update limits its transfer by the clay supply
    bool is_thomas = false;         // sorting Thomas ("Ex5")
    bool is_sort_ex5_b = false;
    bool is_copeland = false;       // sorting Copeland ("Ex7", "Eulerian Multi-Layer")
    bool is_active_layer = false;   // sorting by active layer
    bool is_sort_active_b = false;
    bool is_active_subsurface = false;
    bool is_brownlie = false, is_limerinos = false, is_van_rijn = false;  // bed-roughness predictors
    bool is_multi_layer = false;
    bool is_movement = false;
    bool is_hyd_new = false;
    bool is_prof_end = false;
    bool is_hyd_update = false;
    bool is_comp_br = false;
    bool is_depth_grain_mult =
        false;  // entrainment factor by class with the settling-depth multipliers (nothing sets it)
    bool is_pass_through_run = false;  // pass-through test at the reaches' pass-through nodes
    bool is_bank = false;           // bank failure is computed
    bool is_from_hdf = false;       // the data came from the plan HDF5 file
    bool is_invert_ref = false;     // the bed adjustment takes the current invert as the new reference
};

// A sediment parameter set (element of sed_i_a).
struct sed_i {
    sed_grade grade;                // gradation of the set
    float aux_value = 0.0f;         // fifth value of the older layout's record 3
    float temperature = 0.0f;       // deg F
    float viscosity = 0.0f;         // kinematic viscosity at temperature (ft2/s)
    float wt_extra = 0.0f;
    float wt_main = 0.0f, wt_us = 0.0f, wt_ds = 0.0f;  // averaging weights, interior section
    float wt_main_first = 0.0f, wt_ds_first = 0.0f;    // at the first section of a range
    float wt_main_last = 0.0f, wt_us_last = 0.0f;      // at the last section of a range
    float krone_shear = 0.0f;       // critical shear of deposition and surface erosion (lb/ft2)
    float krone_mass = 0.0f;        // critical shear of mass erosion (lb/ft2)
    float erosion_rate = 0.0f;      // erosion-rate slope below krone_mass
    float mass_rate = 0.0f;         // erosion-rate slope above krone_mass
    float shape_factor = 0.0f;      // grain shape factor (1 spheres)
    Array2<int32_t> nsec_a;         // 3 x n, one column per section of the set
    int32_t node_first = 0, node_last = 0;
    int32_t num_us_ave = 0, num_ds_ave = 0;  // sections of the averaging window
    int32_t i_w_first = 0, i_w_last = 0;     // weighting codes at the range ends
    int32_t num_node = 0;           // cross-section and bridge nodes of the set
    int32_t num_nxs = 0;            // sediment sections (a bridge counts two)
    int32_t depth_method = 0;       // 0 subsection effective depth, 1 effective, 2 hydraulic depth, 3 radius
    int32_t num_func = 0;           // transport-function lines of the older layout
    int32_t fall_vel_method = 0;    // 0 default, 1 Toffaleti, 2 van Rijn, 3 Rubey, 4 Report 12, 5 Dietrich
    int32_t grain_shear_method = 0; // 0 none, 1 Toffaleti, 2 Manning-Strickler
    int32_t i_sed_tran = 0;         // transport segment of the set
    bool is_deposit_full_xsec = false, is_deposit_by_area = false;
    bool is_colby = false, is_colby_fines = false, is_colby_temp = false, is_colby_d50 = false;
    bool is_hiding_factor = false, is_all_classes = false;
    bool is_aw = false, is_eh = false, is_laursen = false, is_mpm = false, is_toff = false, is_toff_only = false,
         is_mpm_toff = false, is_toff_fv_limit = false, is_yang = false, is_wilcock = false;
    bool is_cohesive_set = false, is_cohesive_b = false, is_cohesive_jov6 = false;
    Fixed1<bool, 8> is_pot_a;       // transport-potential report switches by function slot
    Array1<bool> prof_a;            // report the potential for this profile
    std::string name;               // 32 characters
};

// Cross-section state of a sediment section (element of sed_xs_a).
struct sed_xs {
    int32_t num_bed_ly = 0;         // user bed layers in use (index of the top one)
    float bed_ly_thick_max = 0.0f;  // thickness limit of a layer built during the run (ft)
    float obs = 0.0f;               // observed value ("Observed Data")
    Fixed1<float, num_class_all> mass_out_a, mass_in_a, mass_bed_change_a, mass_bed_change_cum_a,
        mass_bed_change_move_a, mass_bed_change_cum_move_a, mass_out_cum_a, mass_in_cum_a, mass_capacity_a,
        mass_capacity_cum_a;
    Fixed1<float, num_class_all> armor_reduction_a;  // 0 to 1
    Fixed1<float, num_class_all> subsurface_a;       // surface layer: 20 masses and unit_wt
    Fixed1<float, num_class_all> inactive_a;         // inactive layer: 20 masses and unit_wt
    Fixed1<float, num_class_all> fall_vel_a;         // ft/s
    Fixed1<float, num_class_all> long_cum_mass_change_a, long_cum_mass_mov_lim_a;
    Fixed1<float, num_class_all> lat_struc_mass_div_a, lat_mass_cum_a;
    float mass_bed_cum_max = 0.0f, mass_bed_cum_min = 0.0f;
    float frac_move = 0.0f, area_inside_move = 0.0f, area_conv_move = 0.0f, area_total = 0.0f,
          armor_reduction = 0.0f;
    Fixed1<float, 2> el_min_inc_a;
    float fall_vel = 0.0f;
    Fixed2<float, 3, 5> diam_a;           // (cover/surface/inactive, D50/D90/D10/D84/D16) ft
    Fixed1<sed_diam_kept, 3> diam_layer_kept;   // the diameters of diam_a with their layer's fractions
    sed_grade_diam_kept diam_active_kept;  // the bed update's three gradations' diameters with their fractions
    float cover_thickness = 0.0f, subsurface_thickness = 0.0f, inactive_thickness = 0.0f, active_thickness = 0.0f;
    float dredge = 0.0f, dredge_cum = 0.0f;
    float subsurface_total = 0.0f, inactive_total = 0.0f;
    Fixed1<float, num_class_all> concentration_a;    // mg/l
    Fixed2<float, num_class_all, 4> g_toff_zone_class_a;
    float clli_side_slope = 0.0f, clli_width = 0.0f, clli_center = 0.0f;  // cut line
    Fixed1<float, 3> clli_var_a;          // cut-line work values
    Array1<sed_bed> bed_ly_a;             // user bed layers, 1 the deepest
    sed_ly cover, surface, inactive;
    float width_act_conv = 0.0f, width_act_out = 0.0f, width_inside_move = 0.0f;
    float length_us = 0.0f, length_ds = 0.0f;
    Fixed1<float, 4> length_us_a, length_ds_a;
    float length_us_cv = 0.0f, length_ds_cv = 0.0f;
    Fixed1<float, 4> length_us_cv_a, length_ds_cv_a;
    float bed_area = 0.0f, bed_area_out = 0.0f, bed_area_ly = 0.0f, bed_area_inside = 0.0f;
    float bed_area_0 = 0.0f, bed_area_b_0 = 0.0f;  // bed areas at the start
    float el_bed_min = 0.0f, el_bed_max = 0.0f;
    float area_max = 0.0f, area_max_new = 0.0f;
    Fixed1<float, 4> area_max_a, area_max_new_a;
    float vol_cv = 0.0f, vol_cv_new = 0.0f, volume_0 = 0.0f;
    float depth_bed_max = 0.0f, el_min = 0.0f, el_min_0 = 0.0f, el_eff_max_0 = 0.0f, el_eff_max = 0.0f;
    float bottom_init = 0.0f, bottom = 0.0f, eff_bottom_init = 0.0f, eff_bottom = 0.0f;
    int32_t node_ds = 0;            // next sediment section downstream, 0 none
    int32_t node = 0;               // node of the section
    int32_t sed_pt = 0;             // own index in sed_xs_a
    int32_t i_br_sec = 0, ns_us = 0, ns_ds = 0, ics = 0, nxs = 0, node_br = 0, nxs_br = 0;
    Fixed1<int32_t, 4> lat_load_a;  // lateral load records entering here
    int32_t num_lat_load = 0;
    int32_t class_max = 0;          // largest class present
    int32_t class_coarse = 0;       // coarsest class with a positive inactive fraction (increment start)
    int32_t num_bed_ly_alloc = 0;   // allocated elements of bed_ly_a
    int32_t i_qvx_out = 0, i_bank = 0, num_mov_range = 0;
    float sta_move_l = 0.0f, sta_move_r = 0.0f, mass_non_mov = 0.0f, t_scale = 0.0f;
    Fixed1<float, num_class_max> mass_bank_a;  // bank material of the last bank increment by class (tons)
    // Bank values of the last bank increment: 1 failed amount left, 2 toe-eroded amount left,
    // 3 factor of safety left, 4-6 the same right, 7-8 toe station left and right, 9-10 toe
    // elevation left and right, 11-12 movable-bed limit station left and right, 13 water-table
    // elevation (amounts in output units, stations and elevations in ft, section frame).
    Fixed1<float, 13> bank_a;
    Fixed1<float, num_class_all> grad_active_last_a;  // fallback active-layer gradation (undefined at allocation)
    Fixed1<float, num_class_all> frac_a;              // inactive-layer fractions of the increment
    Fixed1<float, num_class_all> mass_inside_cum_a, mass_overbank_a;
    Fixed1<float, num_class_all> mass_adj_ch_a, mass_adj_ob_a;  // pending mass of the bed adjustment
    Fixed1<float, 2> el_min_a;
    float d_stable = 0.0f, gessler_bsf = 0.0f;
    sed_equil_kept equil_kept;  // the equilibrium depth with its inputs
    Fixed1<float, num_class_all> mass_held_a;
    float d90_bed = 0.0f;
    float krone_shear = 0.0f, krone_mass = 0.0f, erosion_rate = 0.0f, mass_rate = 0.0f;
    Fixed1<float, 5> cohesive_a;    // the plan's cohesive row of the section
    float residence_hours = 0.0f;
    bool is_pass_through = false, is_lat_load = false, is_bc_load = false, is_load_bc = false,
         is_no_erosion = false, is_bed_ly = false, is_clli = false, is_hold_back = false, is_clli_widen = false,
         is_clli_state = false, is_ly_restart = false;
    bool is_multi_range = false, is_us_normal = false, is_ds_normal = false, is_culvert_us = false,
         is_culvert_ds = false, is_br_next = false, is_br_pass_us = false, is_br_pass_ds = false,
         is_bridge_section = false, is_bridge_us = false, is_bridge_ds = false, is_inline_us = false,
         is_inline_ds = false, is_struc_us = false, is_struc_ds = false, is_flow_change = false;
    Fixed1<bool, 2> is_no_scour_a;
    bool is_sort_ex5 = false, is_sort_active = false, is_movement = false, is_bank = false;
    bool is_exner5_new = false;  // the node's second name reads "EXNER5_NEW": the Thomas variant
    // Bed adjustment.
    float invert_old = 0.0f;        // invert at the last reference time (ft)
    float invert_max = 0.0f, invert_min = 0.0f;  // highest and lowest invert of the run (ft)
    bool is_bottom_stop = false;    // erosion stops at the floor el_bed_min
    bool is_br_link = false;        // a linked bridge-internal section (node_br, nxs_br) follows the bed
    Fixed1<float, num_class_max> mass_dredge_a;  // mass dredged in the increment by class (tons)
};

// Mass balance of the current section and increment (90 words, see the name map).
struct sed_t_mass_rec {
    Fixed1<float, num_class_all> mass_in_a;     // words 1-21
    Fixed1<float, num_class_all> mass_out_a;    // words 22-42
    Fixed1<float, num_class_all> mass_extra_a;  // words 43-63 lateral mass of the flow entering the section (tons: received +, diverted -)
    Fixed1<float, num_class_all> mass_bank_a;   // words 64-84 bank-failure mass
    int32_t node = 0, nxs = 0, node_us = 0, nxs_us = 0, node_ds = 0, nxs_ds = 0;  // words 85-90
};

namespace mod_sed {

extern sed_con_rec sed_con;
extern Array1<sed_i> sed_i_a;
extern Array1<sed_xs> sed_xs_a;
extern Array1<sed_sta> sed_sta_a;
extern Array1<sed_bed> sed_bed_a;        // scratch room of ms_realloc_sed_xs_bed_ly
extern int32_t num_sed_bed_a_max;
extern sed_t_mass_rec sed_t_mass;

// Grain-class tables.
extern Fixed1<sed_class_size, num_class_max> class_size_a;
extern Fixed1<float, num_class_all> g_spec_g_a;             // specific gravity, 21 the mean
extern Fixed1<float, num_class_max> unit_weight_lbs_a;      // lb/ft3
extern Fixed1<float, num_class_max> unit_weight_tons_a;     // tons/ft3
extern Fixed1<float, num_class_all> d_si_sq_ft_per_ton_a;   // ft2/ton, one diameter thick
extern Fixed1<float, num_class_all> d_2si_sq_ft_per_ton_a;  // ft2/ton, two diameters thick
extern Fixed1<float, num_class_max> depth_grain_multiplier_a;
extern Fixed1<bool, num_class_max> is_clay_a, is_silt_a, is_sand_a, is_cohesive_a;
extern bool is_any_cohesive;
extern float unit_wt_water;                      // lb/ft3

// Run switches and counts.
extern int32_t num_un_profile;
extern bool is_unsteady_sed;                     // the plan names an unsteady sediment run (sed_select_run_kind)
extern bool is_no_sed;                           // the sediment records ended early
extern bool is_sed_ly_write, is_sed_ly_read;
extern std::string sed_ly_read_filename;         // 511 characters
extern bool is_sed_sta_movable, is_can_sed_sta_movable_expand, is_xsec_sed_bottom, is_comp_br;
extern bool is_subsidence;
extern Array1<float> sed_subsidence_rate_a;      // ft per year, then per hour
extern Array1<float> sed_subsidence_adj_a;
extern bool is_capacity_with_load, is_sed_reduce_ob;
extern float capacity_with_bed_frac, capacity_with_load_frac;
extern bool is_bed_roughness_average;
extern int32_t num_bed_roughness, profile_bed_roughness;
extern Array2<int32_t> i_bed_roughness_pt_a;     // 2 x n first and last node of each range
extern bool is_pf_geo_mean;                      // geometric-mean percent-finer interpolation
extern bool is_binary_output, is_qw_sed_write, is_qw_sed_write_seq;
extern bool is_qw_sed_text;                      // the exchange file's text copy is written (no input sets it)
extern int32_t qw_sed_log_level, qw_sed_nr_start, qw_sed_nr_end;
extern std::string sed_qw_write_filename;
extern int32_t if70, if92, if94, if98;
extern int32_t nr_sed_xs, nr_sed_head_xs, nr_sed_head_xs_next_profile;
extern float sea_level_rise_rate;                // ft per hour
extern bool is_sea_level_rise;
extern bool is_dredge_this_timestep;
extern int32_t num_sed_comp_steps;               // computation increments of a quasi-unsteady run
extern Array1<float> sed_cum_length_a;        // cumulative channel length of a sediment node (ft), by node
// Step initialisation: sea-level rise a t + b t^2 + c (ft, t in years) and the binary
// result buffer's fill count.
extern float sea_level_rise_coef_a, sea_level_rise_coef_b, sea_level_rise_coef_c;
extern float sea_level_rise_delta;               // rise at the current step (ft)
extern int32_t sed_qw_real_n;                    // values in the binary result buffer
extern bool has_sed_been_called;                 // the first sediment step has run

// The built-in doubling classes from 0.002 mm to 2048 mm (ft).
Fixed1<sed_class_size, num_class_max> sed_class_size_initial();

void ms_init(int32_t num_prof, int32_t num_set, int32_t num_xs);
void ms_init_sed_xs(int32_t num_xs);
void ms_init_sed_nsec(int32_t set, int32_t n);
void ms_init_realloc_prof(int32_t num_prof);
void ms_init_sed_tran(int32_t n);
void ms_init_sed_tran_nsec(int32_t seg, int32_t n);
void ms_init_sed_tran_lw(int32_t seg, int32_t n);
void ms_init_sed_xs_bed_ly(int32_t nxs, int32_t n);
void ms_realloc_sed_xs_bed_ly(int32_t index, int32_t n);
void ms_sed_xs_bed_ly_init(int32_t index, int32_t num_new, int32_t num_old);

}  // namespace mod_sed
}  // namespace wep
