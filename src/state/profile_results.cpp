// Per-profile structure values and the roughness calibration regions.
#include "state/profile_results.h"

#include <algorithm>

#include "core/markers.h"
#include "state/element_check.h"
#include "services/mod_writ.h"

#include <string>
#include "core/state_reset.h"

namespace wep {

namespace mod_profile {
// Keeps the per-profile structure values, the levee breach table and the roughness calibration
// regions as module variables, and sizes them. Both md_prof_init and md_prof_levee_breach_init
// take the profile count from mod_data::size, so that record must be filled before either runs.
// Breach values go into the table after its allocation, and levee_breach_prof_normalise then turns
// the ones not given into undefined. For calibration, mod_cal_alloc_mann_cal creates the regions
// first; the steady or unsteady allocator then sizes the parts of one region at a time.
Array1<std::string> prof_name_a;
Array2<float> store_wsel_prof_a;
Array2<float> c_sc_q_out_first_prof_a;
Array2<float> iw_wsel_nav_prof_a;
Array2<float> iw_sc_q_out_first_prof_a;
Array2<float> iw_q_ts_prof_a;
Array2<float> lw_q_out_first_prof_a;
Array2<float> lw_wsel_out_first_prof_a;
Array2<float> lw_q_ts_prof_a;
Array2<float> gate_open_prof_a;
Array2<int32_t> gate_num_prof_a;
Array2<float> pump_q_out_first_prof_a;
Array2<int32_t> pump_num_prof_on_a;
Array1<levee_breach_prof> levee_breach_prof_a;

namespace {
// Sizes of the last breach-table allocation (breaches, profiles).
int32_t saved_breaches = 0;
int32_t saved_profiles = 0;
}  // namespace

void md_prof_init() {
    const size_rec& z = mod_data::size;
    auto ext = [](int32_t n) { return std::max<int32_t>(n, 0); };
    const int32_t np = ext(z.num_prof);
    // Room is reserved for gate_groups_max gate groups per inline or lateral structure, however
    // many it has: 2 inline and 1 lateral structure give 20 x 3 = 60 columns.
    const int32_t ngates = gate_groups_max * (ext(z.num_i_weir) + ext(z.num_l_weir));
    prof_name_a.allocate(np);
    store_wsel_prof_a.allocate(np, ext(z.num_store));
    c_sc_q_out_first_prof_a.allocate(np, ext(z.num_cuv));
    iw_wsel_nav_prof_a.allocate(np, ext(z.num_i_weir));
    iw_sc_q_out_first_prof_a.allocate(np, ext(z.num_i_weir));
    iw_q_ts_prof_a.allocate(np, ext(z.num_i_weir));
    lw_q_out_first_prof_a.allocate(np, ext(z.num_l_weir));
    lw_wsel_out_first_prof_a.allocate(np, ext(z.num_l_weir));
    lw_q_ts_prof_a.allocate(np, ext(z.num_l_weir));
    gate_open_prof_a.allocate(np, ngates);
    gate_num_prof_a.allocate(np, ngates);
    pump_q_out_first_prof_a.allocate(np, ext(z.num_pump));
    pump_num_prof_on_a.allocate(np, pump_groups_max * ext(z.num_pump));
}

// Keeps the present table, values included, while it is large enough for both counts; otherwise
// all records are dropped and rebuilt from the counts of this call. With 3 breaches and 5 profiles
// saved, a call for 2 and 4 changes nothing, while a call for 4 and 5 builds a new table of 4.
void md_prof_levee_breach_init(int32_t n) {
    const int32_t np = mod_data::size.num_prof;
    if (n > saved_breaches || np > saved_profiles) levee_breach_prof_a.deallocate();
    if (levee_breach_prof_a.allocated()) return;
    // One record exists even for n = 0. The saved count is then 1, so a later call for one breach
    // with the same profiles keeps the table.
    const int32_t nb = std::max<int32_t>(n, 1);
    levee_breach_prof_a.allocate(nb);
    saved_breaches = nb;
    saved_profiles = np;
    const int32_t ext = std::max<int32_t>(np, 0);
    for (int32_t k = 1; k <= nb; ++k) {
        levee_breach_prof& b = levee_breach_prof_a(k);
        for (Array1<float>* a : {&b.width_prof_a, &b.bottom_prof_a, &b.pipe_top_prof_a, &b.ss_left_prof_a,
                                 &b.ss_right_prof_a})
            a->allocate(ext);
        for (Array1<bool>* a : {&b.is_active_prof_a, &b.is_pipe_prof_a}) a->allocate(ext);
    }
}

void levee_breach_prof_normalise() {
    for (long k = levee_breach_prof_a.lbound(); k <= levee_breach_prof_a.ubound(); ++k) {
        levee_breach_prof& b = levee_breach_prof_a(k);
        // The bounds of width_prof_a serve for all the arrays of the record, which holds because
        // the allocation gives them the same extent.
        for (long p = b.width_prof_a.lbound(); p <= b.width_prof_a.ubound(); ++p) {
            const bool pipe = b.is_pipe_prof_a(p);
            const bool active = b.is_active_prof_a(p);
            // A width of zero or less counts as not given. Without piping the bottom elevation
            // goes with it, but a piping opening keeps its bottom and top: width 0 with bottom 95
            // stays 95 for a pipe and becomes undefined otherwise.
            if (b.width_prof_a(p) <= 0.0f) {
                b.width_prof_a(p) = undefined;
                if (!pipe) {
                    b.bottom_prof_a(p) = undefined;
                    b.pipe_top_prof_a(p) = undefined;
                }
            }
            // Also covers an opening with a valid width, where a top elevation has no meaning
            // without piping.
            if (!pipe) b.pipe_top_prof_a(p) = undefined;
            for (float* ss : {&b.ss_left_prof_a(p), &b.ss_right_prof_a(p)}) {
                // A slope of 0 is a vertical side and therefore a real value in an active profile;
                // in an inactive one it only means that nothing was entered. A negative slope
                // becomes undefined in both cases.
                if (active ? (*ss < 0.0f) : (*ss <= 0.0f)) *ss = undefined;
            }
        }
    }
}
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(saved_breaches, saved_profiles, levee_breach_prof_a, prof_name_a, store_wsel_prof_a,
                 c_sc_q_out_first_prof_a, iw_wsel_nav_prof_a, iw_sc_q_out_first_prof_a, iw_q_ts_prof_a,
                 lw_q_out_first_prof_a, lw_wsel_out_first_prof_a, lw_q_ts_prof_a, gate_open_prof_a, gate_num_prof_a,
                 pump_q_out_first_prof_a, pump_num_prof_on_a);
}  // namespace mod_profile

namespace mod_cal {
namespace {
void check_region(long i) { check_element(mann_cal_a, i, "the roughness calibration regions"); }
}  // namespace

Array1<mann_cal> mann_cal_a;
int32_t mann_cal_num = 0;
int32_t mann_cal_ntrl = 0;
int32_t mann_cal_ntrl_max = 0;
float mann_cal_start = 0.0f;
float mann_cal_end = 0.0f;
bool is_mann_cal = false;
bool is_mann_cal_sn = false;
bool is_mann_cal_un = false;
bool is_mann_cal_finished = false;
bool is_average_error = false;
bool is_squared_error = false;
bool is_sequential = false;

void mod_cal_alloc_mann_cal(int32_t n) { mann_cal_a.allocate(std::max<int32_t>(n, 0)); }

// Region i must already exist in mann_cal_a. The arrays over observations take r entries and those
// over profiles take s.
void mod_cal_alloc_mann_cal_prof(int32_t i, int32_t q, int32_t r, int32_t s) {
    check_region(i);
    mann_cal& m = mann_cal_a(i);
    m.xs_node_a.allocate(std::max<int32_t>(q, 0));
    m.wsel_obs_pt_a.allocate(std::max<int32_t>(r, 0));
    m.weight_a.allocate(std::max<int32_t>(r, 0));
    m.is_prof_a.allocate(std::max<int32_t>(s, 0));
    for (Array1<float>* v : {&m.val_max_prof_a, &m.val_min_prof_a, &m.val_start_prof_a})
        v->allocate(std::max<int32_t>(s, 0));
    m.weight_work_a.allocate(std::max<int32_t>(r, 0));
    // The counts are stored as passed while the array extents are held at zero or above, so a
    // negative count leaves empty arrays beside a negative num_node or num_pair.
    m.num_node = q;
    m.num_pair = r;
}

void mod_cal_alloc_mann_cal_hydro(int32_t i, int32_t q, int32_t num_obs, int32_t r, int32_t a) {
    check_region(i);
    mann_cal& m = mann_cal_a(i);
    m.xs_node_a.allocate(std::max<int32_t>(q, 0));
    // Points no run compares stay undefined and out of the band means and the set error.
    m.q_comp_a.allocate_fill(1, std::max<int32_t>(num_obs, 0), undefined);
    m.err_a.allocate_fill(1, std::max<int32_t>(num_obs, 0), undefined);
    for (Array1<float>* b : {&m.band_val_a, &m.band_val_prev_a, &m.band_err_a, &m.band_err_prev_a})
        b->allocate_fill(1, std::max<int32_t>(r, 0), undefined);
    m.is_prof_a.allocate(std::max<int32_t>(a, 0));
    m.num_node = q;
    m.num_obs = num_obs;
    m.num_band = r;
}

float cal_obs_error(float computed, float observed) {
    // The marker is matched within half a unit of -901, so an observation of -901.2 counts as
    // missing while -900 is compared normally. The returned 0 looks the same as an exact match, so
    // a caller that counts observations must test for missing ones itself.
    if (observed > 1.0e38f || (observed > -901.5f && observed < -900.5f)) return 0.0f;
    const float d = computed - observed;
    // The product keeps the sign of the difference, so errors above and below the observation can
    // still cancel in a sum: computed 10 against observed 12 gives -2 as an average error and -4
    // otherwise. Only is_average_error is consulted here.
    return is_average_error ? d : d * std::abs(d);
}
WEP_KEEP_INITIAL(is_average_error, mann_cal_a, is_sequential, is_squared_error, is_mann_cal_finished, is_mann_cal_un,
                 is_mann_cal_sn, is_mann_cal, mann_cal_end, mann_cal_start, mann_cal_ntrl_max, mann_cal_ntrl,
                 mann_cal_num);
}  // namespace mod_cal

}  // namespace wep
