// Sediment data model: module variables and allocators (see mod_sed.h).
#include "state/mod_sed.h"

#include <algorithm>
#include <cmath>

#include "core/record_fields.h"
#include "core/state_reset.h"
#include "services/mod_writ.h"
#include "state/mod_sed_loads.h"

namespace wep::mod_sed {

sed_con_rec sed_con;
Array1<sed_i> sed_i_a;
Array1<sed_xs> sed_xs_a;
Array1<sed_sta> sed_sta_a;
Array1<sed_bed> sed_bed_a;
int32_t num_sed_bed_a_max = 0;
sed_t_mass_rec sed_t_mass;

Fixed1<sed_class_size, num_class_max> class_size_a = sed_class_size_initial();
Fixed1<float, num_class_all> g_spec_g_a;
Fixed1<float, num_class_max> unit_weight_lbs_a;
Fixed1<float, num_class_max> unit_weight_tons_a;
Fixed1<float, num_class_all> d_si_sq_ft_per_ton_a;
Fixed1<float, num_class_all> d_2si_sq_ft_per_ton_a;
Fixed1<float, num_class_max> depth_grain_multiplier_a;
Fixed1<bool, num_class_max> is_clay_a, is_silt_a, is_sand_a, is_cohesive_a;
bool is_any_cohesive = false;
float unit_wt_water = 0.0f;

int32_t num_un_profile = 0;
bool is_unsteady_sed = false;
bool is_no_sed = false;
bool is_sed_ly_write = false, is_sed_ly_read = false;
std::string sed_ly_read_filename;
bool is_sed_sta_movable = false, is_can_sed_sta_movable_expand = true, is_xsec_sed_bottom = false,
     is_comp_br = true;  // bridges belong to the control volumes; nothing switches it off
bool is_subsidence = false;
Array1<float> sed_subsidence_rate_a;
Array1<float> sed_subsidence_adj_a;
bool is_capacity_with_load = false, is_sed_reduce_ob = false;
float capacity_with_bed_frac = 1.0f, capacity_with_load_frac = 0.0f;  // all capacity with the bed gradation
bool is_bed_roughness_average = false;
int32_t num_bed_roughness = 0, profile_bed_roughness = 0;
Array2<int32_t> i_bed_roughness_pt_a;
bool is_pf_geo_mean = false;
bool is_binary_output = false, is_qw_sed_write = false, is_qw_sed_write_seq = false;
bool is_qw_sed_text = false;
int32_t qw_sed_log_level = 0, qw_sed_nr_start = 0, qw_sed_nr_end = 0;
std::string sed_qw_write_filename;
int32_t if70 = 0, if92 = 0, if94 = 0, if98 = 0;
int32_t nr_sed_xs = 1, nr_sed_head_xs = 0, nr_sed_head_xs_next_profile = 0;
float sea_level_rise_rate = 0.0f;
bool is_sea_level_rise = false;
bool is_dredge_this_timestep = false;
int32_t num_sed_comp_steps = 0;
Array1<float> sed_cum_length_a;

namespace {

int32_t at_least_0(int32_t n) { return std::max(n, 0); }

// A second allocation of an array that the callers allocate once is a fault of the
// calling order: the run stops naming the routine.
[[noreturn]] void allocation_stop(const char* routine, const char* what) {
    mod_writ::error_stop({std::string("Error allocating sediment data: ") + what + " is already allocated",
                          std::string("Subroutine ") + routine});
}

// Layer k of a section's bed layers set up as a new layer on top of layer k - 1.
void init_new_layer(sed_xs& xs, int32_t k) {
    sed_bed& b = xs.bed_ly_a(k);
    const sed_bed below = k > 1 ? xs.bed_ly_a(k - 1) : sed_bed{};
    b.mass_a.fill(0.0f);
    b.unit_wt = b.mass_total = b.thickness = b.d50 = b.w26 = 0.0f;
    b.thick_max = xs.bed_ly_thick_max;
    // the cohesive parameters and the mass-erosion class of the layer below
    copy_fields(b, below, &sed_bed::krone_shear, &sed_bed::krone_mass, &sed_bed::erosion_rate, &sed_bed::mass_rate,
                &sed_bed::mass_ero_class, &sed_bed::is_mass_ero_class);
    b.is_emptied = false;
    b.is_open = true;
    b.is_full = true;
    b.w34 = 0;
}

}  // namespace

Fixed1<sed_class_size, num_class_max> sed_class_size_initial() {
    // Bounds in mm: 0.002 doubling to 2048, with 0.0625 in place of 0.064.
    static const float bound_mm[num_class_max + 1] = {0.002f, 0.004f, 0.008f, 0.016f, 0.032f, 0.0625f, 0.125f,
                                       0.25f,  0.5f,   1.0f,   2.0f,   4.0f,   8.0f,    16.0f,
                                       32.0f,  64.0f,  128.0f, 256.0f, 512.0f, 1024.0f, 2048.0f};
    Fixed1<sed_class_size, num_class_max> t;
    for (int k = 1; k <= num_class_max; ++k) {
        sed_class_size& c = t(k);
        c.lower = static_cast<float>(static_cast<double>(bound_mm[k - 1]) * 0.00328084);
        c.upper = static_cast<float>(static_cast<double>(bound_mm[k]) * 0.00328084);
        c.mean = std::sqrt(c.lower * c.upper);
        c.d57 = c.lower + 0.57f * (c.upper - c.lower);
    }
    return t;
}

void ms_init(int32_t num_prof, int32_t num_set, int32_t num_xs) {
    if (sed_con.temp_a.allocated()) return;
    const int32_t np = at_least_0(num_prof);
    sed_con.temp_a.allocate(np);
    sed_con.prof_dur_a.allocate(np);
    sed_con.prof_inc_a.allocate(np);
    sed_sta_a.allocate(at_least_0(num_xs));
    sed_i_a.allocate(at_least_0(num_set));
    for (long k = 1; k <= sed_i_a.ubound(); ++k) sed_i_a(k).prof_a.allocate(np);
}

void ms_init_sed_xs(int32_t num_xs) {
    if (sed_xs_a.allocated()) allocation_stop("MS_INIT_SED_XS", "the sediment cross-section array");
    const int32_t n = at_least_0(num_xs);
    sed_xs_a.allocate(n);
    for (long k = 1; k <= n; ++k) sed_xs_a(k).grad_active_last_a.fill(undefined);
    ms_init_sed_xs_maps(n);
}

void ms_init_sed_nsec(int32_t set, int32_t n) {
    sed_i& s = sed_i_a(set);
    if (s.nsec_a.allocated()) allocation_stop("MS_INIT_SED_NSEC", "the section table of a parameter set");
    s.nsec_a.allocate(3, at_least_0(n));
}

void ms_init_realloc_prof(int32_t num_prof) {
    const int32_t n = at_least_0(num_prof);
    num_un_profile = num_prof;
    if (!sed_con.temp_time_a.allocated()) sed_con.temp_a.allocate(n);
    sed_con.prof_dur_a.allocate(n);
    sed_con.prof_inc_a.allocate(n);
}

void ms_init_sed_tran(int32_t n) {
    if (sed_con.tran_a.allocated()) allocation_stop("MS_INIT_SED_TRAN", "the transport segments");
    sed_con.tran_a.allocate(at_least_0(n));
}

void ms_init_sed_tran_nsec(int32_t seg, int32_t n) {
    sed_tran& t = sed_con.tran_a(seg);
    if (t.sec_a.allocated()) allocation_stop("MS_INIT_SED_TRAN_NSEC", "the section table of a segment");
    t.sec_a.allocate(3, at_least_0(n));
}

void ms_init_sed_tran_lw(int32_t seg, int32_t n) {
    sed_tran& t = sed_con.tran_a(seg);
    if (t.lw_a.allocated()) allocation_stop("MS_INIT_SED_TRAN_LW", "the lateral-structure table of a segment");
    t.lw_a.allocate(3, at_least_0(n));
}

void ms_init_sed_xs_bed_ly(int32_t nxs, int32_t n) {
    sed_xs& xs = sed_xs_a(nxs);
    if (xs.bed_ly_a.allocated()) allocation_stop("MS_INIT_SED_XS_BED_LY", "the bed layers of a section");
    const int32_t m = at_least_0(n);
    xs.bed_ly_a.allocate(m);
    xs.num_bed_ly_alloc = m;
    for (long k = 1; k <= m; ++k) {
        sed_bed& b = xs.bed_ly_a(k);
        b.is_emptied = false;
        b.w34 = 0;
        b.is_open = true;
        b.is_full = true;
    }
}

void ms_realloc_sed_xs_bed_ly(int32_t index, int32_t n) {
    sed_xs& xs = sed_xs_a(index);
    const int32_t old = xs.num_bed_ly_alloc;
    if (old >= n) return;
    // The scratch room keeps the layers while the section's array is made anew.
    if (n > num_sed_bed_a_max) {
        num_sed_bed_a_max = std::max(n + 10, 20);
        sed_bed_a.allocate(num_sed_bed_a_max);
    }
    for (int32_t k = 1; k <= old; ++k) sed_bed_a(k) = xs.bed_ly_a(k);
    xs.bed_ly_a.allocate(n);
    for (int32_t k = 1; k <= old; ++k) xs.bed_ly_a(k) = sed_bed_a(k);
    xs.num_bed_ly_alloc = n;
    for (int32_t k = old + 1; k <= n; ++k) init_new_layer(xs, k);
}

void ms_sed_xs_bed_ly_init(int32_t index, int32_t num_new, int32_t num_old) {
    sed_xs& xs = sed_xs_a(index);
    for (int32_t k = std::max(num_old + 1, 1); k <= num_new; ++k) init_new_layer(xs, k);
}

}  // namespace wep::mod_sed

namespace wep::mod_sed {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_con, sed_i_a, sed_xs_a, sed_sta_a, sed_bed_a, num_sed_bed_a_max, sed_t_mass, class_size_a,
                 g_spec_g_a, unit_weight_lbs_a, unit_weight_tons_a, d_si_sq_ft_per_ton_a, d_2si_sq_ft_per_ton_a,
                 depth_grain_multiplier_a, is_clay_a, is_silt_a, is_sand_a, is_cohesive_a, is_any_cohesive,
                 unit_wt_water, num_un_profile, is_unsteady_sed, is_no_sed, is_sed_ly_write, is_sed_ly_read,
                 sed_ly_read_filename, is_sed_sta_movable, is_can_sed_sta_movable_expand, is_xsec_sed_bottom,
                 is_comp_br, is_subsidence, sed_subsidence_rate_a, sed_subsidence_adj_a, is_capacity_with_load,
                 is_sed_reduce_ob, capacity_with_bed_frac, capacity_with_load_frac, is_bed_roughness_average,
                 num_bed_roughness, profile_bed_roughness, i_bed_roughness_pt_a, is_pf_geo_mean, is_binary_output,
                 is_qw_sed_write, is_qw_sed_write_seq, is_qw_sed_text, qw_sed_log_level, qw_sed_nr_start, qw_sed_nr_end,
                 sed_qw_write_filename, if70, if92, if94, if98, nr_sed_xs, nr_sed_head_xs, nr_sed_head_xs_next_profile,
                 sea_level_rise_rate, is_sea_level_rise, is_dredge_this_timestep, num_sed_comp_steps, sed_cum_length_a);
float sea_level_rise_coef_a = 0.0f, sea_level_rise_coef_b = 0.0f, sea_level_rise_coef_c = 0.0f;
float sea_level_rise_delta = 0.0f;
int32_t sed_qw_real_n = 0;
bool has_sed_been_called = false;
WEP_KEEP_INITIAL(sea_level_rise_coef_a, sea_level_rise_coef_b, sea_level_rise_coef_c, sea_level_rise_delta,
                 sed_qw_real_n, has_sed_been_called);
}  // namespace wep::mod_sed
