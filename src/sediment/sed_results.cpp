// Sediment results: the writers of the result file handed down by the run, the registration of the
// sediment output block, and the packing of a section's results into the buffers.
#include "sediment/sed_results.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "output/hdf_layout_hooks.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_step_init.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_sed.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace ho = mod_hdf_output;

namespace {

// The result buffers that a dataset of an open sediment block takes its rows from. The
// packing after a bed update fills these only: a buffer that no dataset writes is read by
// nothing else (the buffers that other routines read back, the dredged mass and the
// cumulative diversion, are read only to fill themselves). Until a layout is made every
// buffer is packed.
struct sed_pack_need {
    bool is_laid_out = false;  // a block's datasets are open: only the switches below pack
    bool bottom_delta = false, frac_move = false, area_inside_move = false, area_conv_move = false,
         eff_bottom = false, eff_bottom_delta = false, obs = false, area_total = false;
    bool cover_thickness = false, subsurface_thickness = false, inactive_thickness = false;
    bool cover_diam = false, subsurface_diam = false, inactive_diam = false, dredge = false, dredge_cum = false;
    bool mann_n_ch = false, shear_stress = false, hyd_rad = false, froude_ch = false, wsel = false, slope = false,
         eff_depth = false, eff_width = false, shear_vel = false, q = false, vel = false, temperature = false;
    bool mass_in = false, mass_out = false, mass_bed_change_cum = false, mass_bed_change = false,
         mass_bed_change_move = false, mass_bed_change_cum_move = false, mass_out_cum = false, mass_in_cum = false,
         mass_capacity = false, mass_capacity_cum = false, long_cum_mass_change = false,
         long_cum_mass_mov_lim = false, lat_struc_mass_div = false, lat_struc_mass_div_cum = false, cover = false,
         subsurface = false, inactive = false, armor_reduction = false, g_toff_zone = false, concentration = false,
         fall_vel = false;
    bool any_class = false;  // one of the buffers by class above
};
sed_pack_need pack_need;

// Whether the bed updates of the sediment step under way pack their results, and whether
// the buffers miss the results of a sediment step since (see sed_results_step_begin).
struct sed_pack_step {
    bool packs = true;
    bool is_stale = false;
};
sed_pack_step pack_step;

bool is_open(hid_t id) { return id > 0; }
template <std::size_t N>
bool any_open(const std::array<hid_t, N>& ids) {
    return std::any_of(ids.begin(), ids.end(), is_open);
}

// The buffers of the datasets of block record e join those to pack.
void pack_need_add(const ob_sed_hdf& e) {
    sed_pack_need& n = pack_need;
    n.is_laid_out = true;
    n.bottom_delta |= is_open(e.bottom_delta_id);
    n.frac_move |= is_open(e.frac_move_id);
    n.area_inside_move |= is_open(e.area_inside_move_id);
    n.area_conv_move |= is_open(e.area_conv_move_id);
    n.eff_bottom |= is_open(e.eff_bottom_id);
    n.eff_bottom_delta |= is_open(e.eff_bottom_delta_id);
    n.obs |= is_open(e.obs_id);
    n.area_total |= is_open(e.area_total_id);
    n.cover_thickness |= is_open(e.cover_thickness_id);
    n.subsurface_thickness |= is_open(e.subsurface_thickness_id);
    n.inactive_thickness |= is_open(e.inactive_thickness_id);
    n.cover_diam |= any_open(e.cover_diam_id);
    n.subsurface_diam |= any_open(e.subsurface_diam_id);
    n.inactive_diam |= any_open(e.inactive_diam_id);
    n.dredge |= is_open(e.dredge_id);
    n.dredge_cum |= is_open(e.dredge_cum_id);
    n.mann_n_ch |= is_open(e.mann_n_ch_id);
    n.shear_stress |= is_open(e.shear_stress_id);
    n.hyd_rad |= is_open(e.hyd_rad_id);
    n.froude_ch |= is_open(e.froude_ch_id);
    n.wsel |= is_open(e.wsel_id);
    n.slope |= is_open(e.slope_id);
    n.eff_depth |= is_open(e.eff_depth_id);
    n.eff_width |= is_open(e.eff_width_id);
    n.shear_vel |= is_open(e.shear_vel_id);
    n.q |= is_open(e.q_id);
    n.vel |= is_open(e.vel_id);
    n.temperature |= is_open(e.temperature_id);
    n.mass_in |= any_open(e.mass_in_id);
    n.mass_out |= any_open(e.mass_out_id);
    n.mass_bed_change_cum |= any_open(e.mass_bed_change_cum_id);
    n.mass_bed_change |= any_open(e.mass_bed_change_id);
    n.mass_bed_change_move |= any_open(e.mass_bed_change_move_id);
    n.mass_bed_change_cum_move |= any_open(e.mass_bed_change_cum_move_id);
    n.mass_out_cum |= any_open(e.mass_out_cum_id);
    n.mass_in_cum |= any_open(e.mass_in_cum_id);
    n.mass_capacity |= any_open(e.mass_capacity_id);
    n.mass_capacity_cum |= any_open(e.mass_capacity_cum_id);
    n.long_cum_mass_change |= any_open(e.long_cum_mass_change_id);
    n.long_cum_mass_mov_lim |= any_open(e.long_cum_mass_mov_lim_id);
    n.lat_struc_mass_div |= any_open(e.lat_struc_mass_div_id);
    n.lat_struc_mass_div_cum |= any_open(e.lat_struc_mass_div_cum_id);
    n.cover |= any_open(e.cover_id);
    n.subsurface |= any_open(e.subsurface_id);
    n.inactive |= any_open(e.inactive_id);
    n.armor_reduction |= any_open(e.armor_reduction_id);
    for (const auto& zones : e.g_toff_zone_class_id) n.g_toff_zone |= any_open(zones);
    n.concentration |= any_open(e.concentration_id);
    n.fall_vel |= any_open(e.fall_vel_id);
    n.any_class = n.mass_in || n.mass_out || n.mass_bed_change_cum || n.mass_bed_change || n.mass_bed_change_move ||
                  n.mass_bed_change_cum_move || n.mass_out_cum || n.mass_in_cum || n.mass_capacity ||
                  n.mass_capacity_cum || n.long_cum_mass_change || n.long_cum_mass_mov_lim || n.lat_struc_mass_div ||
                  n.lat_struc_mass_div_cum || n.cover || n.subsurface || n.inactive || n.armor_reduction ||
                  n.g_toff_zone || n.concentration || n.fall_vel;
}

sed_result_writers make_sed_results_writers() {
    sed_result_writers w;
    w.jobinit = [](const job_c& job, hdf_c_rec& hdf_c) { jobinit_hdf_sed(job, hdf_c); };
    w.open = [](int32_t b) {
        hdf_open_sed(ho::ob_a(b), b);
        pack_need_add(mod_hdf::ob_hdf_a(b).sed);
    };
    w.write = [](int32_t b) {
        // The first row of an unsteady sediment run, at time 0, comes before the run's first
        // sediment step: it takes the initial state of the sections.
        if (mod_data::job_c_sav.is_unsteady_sed && ho::hdf_c.time == 0.0) sed_initial_results_pack(mod_data::job_c_sav);
        // The closing call of a run that stopped unstable writes its last row again without a
        // row of its own: buffers that miss the sediment steps since would mix their times,
        // and the row stays as it was written.
        if (pack_step.is_stale && !ho::ob_a(b).is_write) return;
        hdf_sed_pack(ho::hdf_c, ho::ob_a(b));
        hdf_sed_write(ho::hdf_c, ho::ob_a(b), b);
    };
    w.write_layer = [] { hdf_output_sed_ly_mod(); };
    return w;
}
const sed_result_writers sed_writers_of_run = make_sed_results_writers();  // constant once made
}  // namespace
// The record is constant once made: nothing to put back on a state reset.
WEP_KEEP_INITIAL(sed_writers_of_run, pack_need, pack_step);

const sed_result_writers& sed_results_writers() { return sed_writers_of_run; }

void sed_results_step_begin(bool is_every_step) {
    bool packs = !is_every_step || !mod_time::is_run_continuing();
    for (int32_t b = 1; !packs && b <= ho::hdf_c.num_ob; ++b) {
        const ob& o = ho::ob_a(b);
        packs = o.is_sed && (o.is_write || o.is_write_every);
    }
    pack_step.packs = packs;
    if (packs) pack_step.is_stale = false;
}

bool sed_results_step_packs() { return pack_step.packs; }

sed_layer_results_use sed_pack_layer_results_use() {
    if (!pack_step.packs) return {false, false};
    const sed_pack_need& n = pack_need;
    if (!n.is_laid_out) return {};
    return {n.cover_diam || n.subsurface_diam || n.inactive_diam, n.fall_vel};
}

void sed_unsteady_comp_incr(sed_con_rec& s) {
    // Without increments of its own the unsteady sediment run takes one sediment step after
    // every hydraulic time step: its computation increment is one time step of the run.
    s.num_comp_incr = 1;
    s.is_comp_incr_steps = true;
    s.comp_incr_hr = 0.0f;
}

sed_start_date sed_window_start() {
    sed_start_date d{c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start,
                     static_cast<float>(c_job_cont.hour_win_start)};
    if (d.hour == 24.0f) {
        ijov_jliymd(ijov_iymdjl(d.year, d.month, d.day) + 1, d.year, d.month, d.day);
        d.hour = 0.0f;
    }
    return d;
}

void sed_start_from_window(sed_con_rec& s) {
    const sed_start_date d = sed_window_start();
    s.hour_start = d.hour;
    s.year_start = d.year;
    s.month_start = d.month;
    s.day_start = d.day;
}

sed_start_date sed_results_start(const sed_con_rec& s) {
    // An unsteady sediment run reads no start of its own (its flow profiles are not read):
    // it starts with the run's simulation window, whose clock the unsteady-flow file sets.
    if (mod_data::job_c_sav.is_unsteady_sed) return sed_window_start();
    return {s.year_start, s.month_start, s.day_start, s.hour_start};
}

sed_output_clock sed_unsteady_output_clock(const sed_con_rec& s, double dt_hr, int32_t steps) {
    sed_output_clock c;
    const int32_t incr_steps = s.is_comp_incr_steps ? std::max<int32_t>(s.num_comp_incr, 1) : 0;
    const double incr = s.is_comp_incr_steps ? incr_steps * dt_hr : static_cast<double>(s.comp_incr_hr);
    if (s.is_qw_time && s.time_qw_delta > 0.0f && static_cast<double>(s.time_qw_delta) > incr) {
        // every time_qw_delta hours: the first step end at or past each output time
        c.interval = static_cast<double>(s.time_qw_delta);
        const double window = steps * dt_hr;
        c.rows = std::min<int32_t>(steps, static_cast<int32_t>(std::floor(window / c.interval + 1e-6))) + 1;
        return c;
    }
    // every qw_step_interval computation increments (output by flow profiles counts the
    // increments too: an unsteady run's profiles are its increments)
    const int32_t every = s.is_qw_time ? 1 : std::max<int32_t>(s.qw_step_interval, 1);
    c.interval = every * incr;
    c.rows = incr_steps > 0 ? steps / (every * incr_steps) + 1 : steps + 1;
    return c;
}

void jobinit_hdf_sed(const job_c& job, hdf_c_rec& hdf_c) {
    if (job.is_unsteady_sed) sed_unsteady_comp_incr(mod_sed::sed_con);
    const sed_con_rec& s = mod_sed::sed_con;
    // 1: the sediment block
    const int32_t n = job.is_sed && job.is_unsteady ? 4 : 1;
    ob& o = ho::ob_a(n);
    // 2: output clock. Within an unsteady-flow run the count is the run's time steps and
    // the window's interval the plan's sediment output interval (one computation increment
    // unless the plan asks for more); otherwise the sediment increments on the window the
    // block registration set, with time-date stamps.
    int32_t t = 0;
    int32_t rows = 0;  // rows of the unsteady sediment run's block
    if (job.is_unsteady_sed) {
        t = mod_un_data::time_steps_total + 1;
        ob_window& w = o.window[0];
        const sed_output_clock oc = sed_unsteady_output_clock(s, c_job_cont.dt_hr, mod_un_data::time_steps_total);
        w.interval = oc.interval;
        w.time_next = w.interval;
        w.time_start = 0.0;
        w.time_end = static_cast<double>(1.0e34f);
        rows = oc.rows;
    } else {
        t = mod_sed::num_sed_comp_steps + 1;
        hdf_c.is_time_stamp = true;
    }
    // 3: planned output times; an increment count below 1 counts as 1 (never a division
    // by zero). The block of an unsteady sediment run writes at the plan's output interval
    // and stops at its planned count: it plans its rows also when the binary result file is
    // off, so that no output time of the run is lost.
    if (job.is_unsteady_sed) {
        o.num_times = rows;
    } else {
        if (mod_sed::is_qw_sed_write) o.num_times = t / std::max<int32_t>(s.num_comp_incr, 1) + 1;
        if (job.is_unsteady) o.num_times -= 1;
    }
    // 4
    o.is_last = false;
    // 5: the cross-section nodes in node order
    const int32_t num_node = job.num_node;
    ho::mod_hdf_ob_node_norm_pt_init(n, num_node);
    int32_t k = 0;
    for (int32_t i = 1; i <= num_node && i <= static_cast<int32_t>(mod_data::node_a.ubound()); ++i)
        if (mod_data::node_a(i).node_type == node_kind::cross_section) o.node_norm_pt_a(++k) = i;
    o.num_node_norm = k;
    // 6: sediment counts
    hdf_c.num_sed_real_var = 5;
    hdf_c.num_sed_class = s.num_class;
    hdf_c.num_sed_gr_var = 5;
    hdf_c.num_sed_node = job.num_node;
    // 7
    o.is_sed = true;
    o.is_sed_xs = true;
    // 8: buffers
    ho::mod_hdf_sed_real_init(s.is_bank);
    ho::mod_hdf_sed_real_old_init();
    ho::mod_hdf_sed_gr_init();
    ho::mod_hdf_ob_sed_gr_init(1, hdf_c.num_sed_gr_var);
    // 9: start of the result time line
    const sed_start_date start = sed_results_start(s);
    ho::hdf_hr_start = static_cast<double>(start.hour);
    ho::hdf_julian_start = ijov_iymdjl(start.year, start.month, start.day);
    // 10: the station-elevation block, a copy with only the station-elevation output
    if (s.is_se_output && n + 1 <= static_cast<int32_t>(ho::ob_a.ubound())) {
        ob& c = ho::ob_a(n + 1);
        c = ho::ob_a(n);  // value semantics: the lists get storage of their own
        c.is_sed_se = true;
        c.is_sed_xs = false;
        c.name = std::string("Sediment SE") + std::string(ho::ob_name_len - 11, ' ');
    }
}

void sed_exner5_hdf_pack(const sed_con_rec&, int32_t, const sed_xs&, const sed_sta&, const sed_t_mass_rec&) {}

namespace {

// The factor from the mass of class k to its output unit: volume in the plan's flow volume
// unit by the class's unit weight, or mass in the plan's mass unit.
double class_output_factor(bool vol, int32_t k) {
    return vol ? static_cast<double>(1.0f / mod_sed::unit_weight_tons_a(k)) * mod_data::si_cfs
               : static_cast<double>(mod_data::si_tons);
}

// The cumulative diversion of row i, the buffer's own running sum, by the update's diversion.
void add_lat_struc_div_cum(const sed_con_rec& sed_con, long i, const sed_xs& xs) {
    using namespace mod_hdf_output;
    for (int32_t j = 1; j <= sed_con.num_class; ++j) {
        const int32_t k = sed_con.class_first + j - 1;
        hdf_sed_lat_struc_mass_div_cum_a(i, j) =
            static_cast<float>(static_cast<double>(hdf_sed_lat_struc_mass_div_cum_a(i, j)) +
                               static_cast<double>(xs.lat_struc_mass_div_a(k)) * class_output_factor(sed_con.is_vol_output, k));
    }
}

}  // namespace

void sed_exner_hdf_running_sums(const sed_con_rec& sed_con, int32_t ics, const sed_xs& xs) {
    pack_step.is_stale = true;
    const sed_pack_need& nd = pack_need;
    if ((!nd.is_laid_out || nd.lat_struc_mass_div_cum) && (!nd.is_laid_out || nd.any_class))
        add_lat_struc_div_cum(sed_con, ics, xs);
}

void sed_exner_hdf_pack(const sed_con_rec& sed_con, const sed_i& set, int32_t ics, const sed_c& c, const sed_o& o,
                        const sed_xs& xs, const sed_sta& sta, const sed_t_mass_rec& t_mass) {
    using namespace mod_hdf_output;
    const float si_feet = mod_data::si_feet, si_area = mod_data::si_area, si_cfs = mod_data::si_cfs,
                si_tons = mod_data::si_tons, si_pounds = mod_data::si_pounds;
    const bool vol = sed_con.is_vol_output;
    // buffers that no open dataset writes are left as they are
    const sed_pack_need& nd = pack_need;
    const auto want = [&nd](bool is_needed) { return !nd.is_laid_out || is_needed; };
    // 1: mass factor
    const float fm = vol ? si_cfs : si_tons;
    const long i = ics;
    // 2: section values
    hdf_sed_bottom_a(i) = xs.bottom * si_feet;
    if (want(nd.frac_move)) hdf_sed_frac_move_a(i) = xs.frac_move;
    if (want(nd.area_inside_move)) hdf_sed_area_inside_move_a(i) = xs.area_inside_move * si_area;
    if (want(nd.area_conv_move)) hdf_sed_area_conv_move_a(i) = xs.area_conv_move * si_area;
    if (want(nd.bottom_delta)) hdf_sed_bottom_delta_a(i) = (xs.bottom - xs.bottom_init) * si_feet;
    if (want(nd.eff_bottom)) hdf_sed_eff_bottom_a(i) = xs.eff_bottom * si_feet;
    if (want(nd.eff_bottom_delta)) hdf_sed_eff_bottom_delta_a(i) = (xs.eff_bottom - xs.eff_bottom_init) * si_feet;
    if (want(nd.obs)) hdf_sed_obs_a(i) = xs.obs > 1e38f ? std::numeric_limits<float>::quiet_NaN() : xs.obs;
    if (want(nd.area_total)) hdf_sed_area_total_a(i) = xs.area_total * si_area;
    if (want(nd.inactive_thickness)) hdf_sed_inactive_thickness_a(i) = xs.inactive_thickness * si_feet;
    if (want(nd.cover_thickness)) hdf_sed_cover_thickness_a(i) = xs.cover_thickness * si_feet;
    if (want(nd.subsurface_thickness)) hdf_sed_subsurface_thickness_a(i) = xs.subsurface_thickness * si_feet;
    // diameters: diam_a holds D50, D90, D10, D84, D16 per layer; the buffers D10, D16,
    // D50, D84, D90 in mm
    static constexpr int kind_of[5] = {3, 5, 1, 4, 2};
    for (int p = 1; p <= 5; ++p) {
        if (want(nd.cover_diam)) hdf_sed_cover_diam_a(i, p) = xs.diam_a(1, kind_of[p - 1]) * 304.8f;
        if (want(nd.subsurface_diam)) hdf_sed_subsurface_diam_a(i, p) = xs.diam_a(2, kind_of[p - 1]) * 304.8f;
        if (want(nd.inactive_diam)) hdf_sed_inactive_diam_a(i, p) = xs.diam_a(3, kind_of[p - 1]) * 304.8f;
    }
    // dredged amounts: in volume mode by the unit weight of class 6, whatever was dredged
    if (vol) {
        if (want(nd.dredge)) hdf_sed_dredge_a(i) = xs.dredge * fm / mod_sed::unit_weight_tons_a(6);
        if (want(nd.dredge_cum)) hdf_sed_dredge_cum_a(i) = xs.dredge_cum * fm / mod_sed::unit_weight_tons_a(6);
    } else {
        if (want(nd.dredge)) hdf_sed_dredge_a(i) = xs.dredge * fm;
        if (want(nd.dredge_cum)) hdf_sed_dredge_cum_a(i) = xs.dredge_cum * fm;
    }
    if (want(nd.mann_n_ch)) hdf_sed_mann_n_ch_a(i) = c.mann_n_ch;
    if (want(nd.shear_stress)) hdf_sed_shear_stress_a(i) = c.shear_stress * (si_pounds / (si_feet * si_feet));
    if (want(nd.hyd_rad)) hdf_sed_hyd_rad_a(i) = c.hyd_rad_a(2) * si_feet;
    if (want(nd.froude_ch)) hdf_sed_froude_ch_a(i) = c.froude_ch;
    if (want(nd.wsel)) hdf_sed_wsel_a(i) = c.wsel * si_feet;
    if (want(nd.slope)) hdf_sed_slope_a(i) = c.slope;
    if (want(nd.eff_depth)) hdf_sed_eff_depth_a(i) = c.eff_depth_a(2) * si_feet;
    if (want(nd.eff_width)) hdf_sed_eff_width_a(i) = c.eff_width_a(2) * si_feet;
    if (want(nd.shear_vel)) hdf_sed_shear_vel_a(i) = o.shear_vel * si_feet;
    if (want(nd.q)) hdf_sed_q_a(i) = c.q * si_cfs;
    if (want(nd.vel)) hdf_sed_vel_a(i) = c.vel_a(2) * si_feet;
    if (want(nd.temperature))
        hdf_sed_temperature_a(i) = mod_data::is_metric ? (set.temperature - 32.0f) * 5.0f / 9.0f : set.temperature;

    // 3: classes in use, column j = class k - class_first + 1
    if (!want(nd.any_class)) {
        if (sed_con.is_thomas) sed_exner5_hdf_pack(sed_con, ics, xs, sta, t_mass);
        return;
    }
    const int32_t n = sed_con.num_class;
    auto put = [](float v, double f) { return static_cast<float>(static_cast<double>(v) * f); };
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t k = sed_con.class_first + j - 1;
        const double f = class_output_factor(vol, k);
        if (want(nd.mass_in)) hdf_sed_mass_in_a(i, j) = put(t_mass.mass_in_a(k) - t_mass.mass_bank_a(k), f);
        if (want(nd.mass_out)) hdf_sed_mass_out_a(i, j) = put(t_mass.mass_out_a(k), f);
        if (want(nd.mass_bed_change_cum)) hdf_sed_mass_bed_change_cum_a(i, j) = put(xs.mass_bed_change_cum_a(k), f);
        if (want(nd.mass_bed_change)) hdf_sed_mass_bed_change_a(i, j) = put(xs.mass_bed_change_a(k), f);
        if (want(nd.mass_bed_change_move))
            hdf_sed_mass_bed_change_move_a(i, j) = put(xs.mass_bed_change_move_a(k), f);
        if (want(nd.mass_bed_change_cum_move))
            hdf_sed_mass_bed_change_cum_move_a(i, j) = put(xs.mass_bed_change_cum_move_a(k), f);
        if (want(nd.mass_out_cum)) hdf_sed_mass_out_cum_a(i, j) = put(xs.mass_out_cum_a(k), f);
        if (want(nd.mass_in_cum)) hdf_sed_mass_in_cum_a(i, j) = put(xs.mass_in_cum_a(k), f);
        if (want(nd.mass_capacity)) hdf_sed_mass_capacity_a(i, j) = put(xs.mass_capacity_a(k), f);
        if (want(nd.mass_capacity_cum)) hdf_sed_mass_capacity_cum_a(i, j) = put(xs.mass_capacity_cum_a(k), f);
        if (want(nd.long_cum_mass_change))
            hdf_sed_long_cum_mass_change_a(i, j) = put(xs.long_cum_mass_change_a(k), f);
        if (want(nd.long_cum_mass_mov_lim))
            hdf_sed_long_cum_mass_mov_lim_a(i, j) = put(xs.long_cum_mass_mov_lim_a(k), f);
        if (want(nd.lat_struc_mass_div)) hdf_sed_lat_struc_mass_div_a(i, j) = put(xs.lat_struc_mass_div_a(k), f);
        if (want(nd.cover)) hdf_sed_cover_a(i, j) = put(xs.cover.mass_a(k), f);
        if (want(nd.subsurface)) hdf_sed_subsurface_a(i, j) = put(xs.subsurface_a(k), f);
        if (want(nd.inactive)) hdf_sed_inactive_a(i, j) = put(xs.inactive_a(k), f);
        if (want(nd.armor_reduction)) hdf_sed_armor_reduction_a(i, j) = xs.armor_reduction_a(k);
        if (want(nd.g_toff_zone))
            for (int z = 1; z <= 4; ++z) hdf_sed_g_toff_zone_class_a(i, j, z) = put(xs.g_toff_zone_class_a(k, z), f);
        if (want(nd.concentration)) hdf_sed_concentration_a(i, j) = xs.concentration_a(k);
        if (want(nd.fall_vel)) hdf_sed_fall_vel_a(i, j) = xs.fall_vel_a(k) * si_feet;
    }

    // the cumulative diversion is the buffer's own running sum
    if (want(nd.lat_struc_mass_div_cum)) add_lat_struc_div_cum(sed_con, i, xs);

    // 4: totals in column N + 1, summed in class order in single precision
    const int32_t tot = n + 1;
    const std::pair<Array2<float>*, bool> totals[] = {
        {&hdf_sed_mass_in_a, nd.mass_in},
        {&hdf_sed_mass_out_a, nd.mass_out},
        {&hdf_sed_mass_bed_change_cum_a, nd.mass_bed_change_cum},
        {&hdf_sed_mass_bed_change_a, nd.mass_bed_change},
        {&hdf_sed_mass_bed_change_move_a, nd.mass_bed_change_move},
        {&hdf_sed_mass_bed_change_cum_move_a, nd.mass_bed_change_cum_move},
        {&hdf_sed_mass_out_cum_a, nd.mass_out_cum},
        {&hdf_sed_mass_in_cum_a, nd.mass_in_cum},
        {&hdf_sed_mass_capacity_a, nd.mass_capacity},
        {&hdf_sed_mass_capacity_cum_a, nd.mass_capacity_cum},
        {&hdf_sed_long_cum_mass_change_a, nd.long_cum_mass_change},
        {&hdf_sed_long_cum_mass_mov_lim_a, nd.long_cum_mass_mov_lim},
        {&hdf_sed_lat_struc_mass_div_a, nd.lat_struc_mass_div},
        {&hdf_sed_lat_struc_mass_div_cum_a, nd.lat_struc_mass_div_cum},
        {&hdf_sed_cover_a, nd.cover},
        {&hdf_sed_subsurface_a, nd.subsurface},
        {&hdf_sed_inactive_a, nd.inactive},
        {&hdf_sed_concentration_a, nd.concentration}};
    for (const auto& [a, is_needed] : totals) {
        if (!want(is_needed)) continue;
        float sum = 0.0f;
        for (int32_t j = 1; j <= n; ++j) sum += (*a)(i, j);
        (*a)(i, tot) = sum;
    }
    if (want(nd.g_toff_zone)) {
        for (int z = 1; z <= 4; ++z) {
            float sum = 0.0f;
            for (int32_t j = 1; j <= n; ++j) sum += hdf_sed_g_toff_zone_class_a(i, j, z);
            hdf_sed_g_toff_zone_class_a(i, tot, z) = sum;
        }
    }
    if (want(nd.armor_reduction)) hdf_sed_armor_reduction_a(i, tot) = xs.armor_reduction;
    if (want(nd.fall_vel)) hdf_sed_fall_vel_a(i, tot) = xs.fall_vel * si_feet;
    // 5
    if (sed_con.is_thomas) sed_exner5_hdf_pack(sed_con, ics, xs, sta, t_mass);
}

}  // namespace wep
