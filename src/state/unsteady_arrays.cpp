// Per-section arrays, run switches and volume totals of the unsteady run (module
// mod_un_data), the progress pacer of long set-up phases, and the custom-flag values
// (module mod_un_custom) with the names of their slots (custom_slot).

#include "state/unsteady_arrays.h"

#include <algorithm>

#include "core/markers.h"
#include "services/clock.h"
#include "services/host_protocol.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_un_data {
Array1<float> qw_elmin_a;
Array2<float> coef_un_ics_a;
Array1<float> minor_loss_ics_a;
Array1<float> q_lat_ics_a, q_lat_ics_best_a, q_lat_ics_prev_a;
// Cumulative volumes are held in double because small gains would vanish in single precision: near
// 1e9 ft3 neighbouring floats are 64 apart, so adding 10 would change nothing.
Array1<double> q_cum_ics_a, q_lat_cum_ics_a;
Array1<int32_t> groundwater_ics_pt_a, gw_xs_pt_a, gw_sa_pt_a;

int32_t num_gw_xs = 0, num_gw_sa = 0;
bool is_use_contraction_expansion = false;
bool is_minor_loss = false;
bool is_q_cum = false;
bool is_iterating = false;
// Starts true, unlike the other switches here, so a state reset has to put back true rather than
// clear it.
bool is_vol_act_first = true;
int32_t time_steps_total = 0;
std::string file_name_qvx;
float qltot = 0.0f;
double d_q_reach_hydro_lat = 0.0;
double d_q_sa_hydro = 0.0;
double d_vol_reach_hydro_lat = 0.0;
double d_vol_sa_hydro = 0.0;
double qgw_total_d = 0.0;
double q2d_total_in_d = 0.0, q2d_total_out_d = 0.0;
double vol_act_err_d = 0.0, vol_acc_err_per_d = 0.0;

float secnds_key = 0.0f;
float prog_un = 0.0f;
float prog_un_old = 0.0f;
float prog_un_rate = 0.0f;
float prog_un_seconds = 0.0f;
float prog_un_seconds_old = 0.0f;

namespace {
// A negative count becomes 0, so the allocators below ask for an empty array instead of passing on
// a negative size.
long clamp0(int32_t n) { return std::max<int32_t>(n, 0); }
// Wall-clock reference of the pacer, kept in double so that long runs lose no
// resolution; secnds_key mirrors it in single precision.
double pacer_key = 0.0;
}  // namespace

void mod_elmin_alloc(int32_t n) { qw_elmin_a.allocate(clamp0(n)); }
void mod_coef_un_a_alloc(int32_t n) { coef_un_ics_a.allocate(clamp0(n), 2); }
void mod_minor_loss_a_alloc(int32_t n) { minor_loss_ics_a.allocate(clamp0(n)); }
void mod_q_lat_ics_a_alloc(int32_t n) {
    // All three get the same length, so one section index is valid in the current, best and
    // previous arrays alike.
    for (Array1<float>* a : {&q_lat_ics_a, &q_lat_ics_best_a, &q_lat_ics_prev_a}) a->allocate(clamp0(n));
}
void mod_groundwater_pt_alloc(int32_t n) { groundwater_ics_pt_a.allocate(clamp0(n)); }
// Takes its sizes from num_gw_xs and num_gw_sa, which must therefore be set before the call.
void mod_gw_pt_alloc() {
    gw_xs_pt_a.allocate(clamp0(num_gw_xs));
    gw_sa_pt_a.allocate(clamp0(num_gw_sa));
}

// Must run before the first prog_un_update, which divides by prog_un_rate; that rate is 0 until it
// is set here.
void prog_un_reset() {
    pacer_key = wall_clock().wall_seconds();
    secnds_key = static_cast<float>(pacer_key);
    prog_un = 0.0f;
    prog_un_old = 0.0f;
    wepappsetprogress(prog_un);
    prog_un_seconds = 0.0f;
    prog_un_seconds_old = 0.0f;
    prog_un_rate = 10.0f;
}

// Turns elapsed time, not work done, into a fraction that climbs to 0.95, drops back to 0.05 and
// climbs again at half the speed, so it never reaches 1 however long the phase lasts.
void prog_un_update() {
    prog_un_seconds = static_cast<float>(wall_clock().wall_seconds() - pacer_key);
    // Calls within 0.1 s of the last advance, or after the clock has stepped back, leave the
    // fraction alone; their time is counted by the next advance.
    if (!(prog_un_seconds > prog_un_seconds_old + 0.1f)) return;
    const float increment = (prog_un_seconds - prog_un_seconds_old) / prog_un_rate;
    prog_un_seconds_old = prog_un_seconds;
    const float p = prog_un + increment;
    if (p > prog_un_old + 0.01f) {
        // With the starting rate of 10, 9.6 s give 0.96, so the fraction returns to 0.05 and the
        // rate becomes 20; the next climb to 0.95 takes about 18 s.
        if (p > 0.95f) {
            prog_un = 0.05f;
            prog_un_rate *= 2.0f;
        } else {
            prog_un = p;
        }
        // Follows the drop to 0.05 as well; if it stayed near 0.95, the gains of the next climb
        // would go unreported.
        prog_un_old = prog_un;
        wepappsetprogress(prog_un);
    } else {
        // Small gains add up unreported while prog_un_old stays put: at rate 20, two advances of
        // 0.11 s add 0.0055 each, and the second passes the 0.01 threshold.
        prog_un = p;
    }
}
}  // namespace mod_un_data

namespace mod_un_custom {
// Slot numbers start at 1, so slot k sits at index k - 1; the empty braces start every slot as
// false or 0.
std::array<bool, num_custom> is_custom_a{};
std::array<float, num_custom> r_custom_a{};
std::array<int32_t, num_custom> i_custom_a{};
bool is_custom1 = false;
float real1 = 0.0f, real2 = 0.0f, real3 = 0.0f;
bool is_custom7 = false;
float real7a = 0.0f, real7b = 0.0f;
std::string ch512_b;
float dz_factor = 1.0f, dq_factor = 1.0f;
float dz_maximum = undefined, dq_maximum = undefined;
bool is_dz_factor = false, is_dq_factor = false, is_dz_maximum = false, is_dq_maximum = false;
}  // namespace mod_un_custom

}  // namespace wep

namespace wep::mod_un_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(pacer_key, qw_elmin_a, coef_un_ics_a, minor_loss_ics_a, q_lat_ics_best_a, q_lat_ics_a,
                 q_lat_ics_prev_a, groundwater_ics_pt_a, num_gw_xs, gw_xs_pt_a, num_gw_sa, gw_sa_pt_a, prog_un,
                 prog_un_old, secnds_key, prog_un_seconds, prog_un_seconds_old, prog_un_rate, q_cum_ics_a,
                 q_lat_cum_ics_a, file_name_qvx, vol_acc_err_per_d, vol_act_err_d, q2d_total_out_d, q2d_total_in_d,
                 qgw_total_d, d_vol_sa_hydro, d_vol_reach_hydro_lat, d_q_sa_hydro, d_q_reach_hydro_lat, qltot,
                 time_steps_total, is_vol_act_first, is_iterating, is_q_cum, is_minor_loss,
                 is_use_contraction_expansion);
}  // namespace wep::mod_un_data
namespace wep::mod_un_custom {
// A variable added to mod_un_custom must also be listed here, or a state reset will not restore
// it.
WEP_KEEP_INITIAL(ch512_b, is_dq_maximum, is_dz_maximum, is_dq_factor, is_dz_factor, dq_maximum, dz_maximum, dq_factor,
                 dz_factor, real7b, real7a, is_custom7, real3, real2, real1, is_custom1, i_custom_a, r_custom_a,
                 is_custom_a);
}  // namespace wep::mod_un_custom
