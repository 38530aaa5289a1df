// Stand-in for what the unsteady sediment step needs of the sediment core and is not
// built yet: the sediment control values the step keeps (clock, increments, output
// counters, switches), the time-averaged hydraulics per cross section, and the core's
// routines as hooks. The step initialisation and the step itself are the sediment core's
// (their hooks default to them); the other hooks do nothing by default.
//
// Hooks (std::function):
//   sed_transport_init()       start of one sediment step (default: sed_transport_init)
//   sed_qw_write_head()        step header of the binary sediment result file
//   sed_trans(is_pre_adv)      transport and bed change of one pass (default: sed_trans)
//   sed_write_xsec()           cross-section geometry output
//   sed_profile_us()           bed roughness from reach averages
//   sed_qw_write_record()      one unformatted record of the sediment result values
//   sed_write_ly()             bed-layer output at the end of the run
//   init_sky_sed_geom(n), init_sky_sed_conc(), init_sky_sed_step(), solve_sky_sed_step(s)
//                              advection-dispersion solver: geometry for n grain classes,
//                              initial concentrations, sources cleared, one step of s seconds
//   bridge_internal(node)      profile records {upstream, downstream} of a bridge node's
//                              internal sections ({0, 0}: none)
// Units: times in hours, water surfaces in ft, flows in cfs.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/array.h"

namespace wep::sed_standin {

// Sediment clock, increments and output counters of the unsteady sediment step.
struct sed_con_t {
    float t_sed_beg = 0.0f, t_sed_beg2 = 0.0f;  // start of the current sediment step (h)
    float dt_sed = 0.0f;                         // its length (h)
    float t_sed_end = 0.0f;                      // its end (h); 3.4e38: no further step
    float hr_sed_beg = 0.0f, hr_sed_end = 0.0f;  // hours of the day at start and end
    int32_t year_sed_beg = 0, year_sed_end = 0, month_sed_beg = 0, month_sed_end = 0;
    int32_t day_sed_beg = 0, day_sed_end = 0;
    bool is_out_mode1 = false, is_out_mode2 = false;  // result-file modes that count steps
    int32_t n_out = 0, n_out_int = 0;                 // steps since the last record, interval
    bool is_xs_out = false;                           // repeated cross-section geometry output
    int32_t n_xs_out = 0, n_xs_out_int = 0;           // steps since the last one, interval
    int32_t i_class_first = 1, i_class_last = 1;      // grain classes
};

// Time-averaged hydraulics of one cross section (own increments only).
struct hydro_ics_sed {
    float wsel_sum = 0.0f, q_sum = 0.0f;  // hour-weighted integrals (ft h, cfs h)
    float wsel_avg = 0.0f, q_avg = 0.0f;  // their averages at the last sediment step
};

extern sed_con_t sed_con;
extern Array1<float> t_prof_a;               // computation increments (h), one per sediment step
extern int32_t num_un_profile;               // their number
extern bool is_unsteady_sed_comp_time;       // own increments
extern bool is_bathy_warmup, is_grad_warmup; // sediment during warm-up (bed geometry, gradation)
extern bool is_skip_bathy, is_skip_grad;     // set by the step for the core
extern bool is_bed_roughness_average;        // bed roughness from reach averages
extern bool is_qw_sed_write_seq;             // binary result file written sequentially
extern Array1<hydro_ics_sed> hydro_ics_sed_a;  // (ncs)

extern std::function<void()> sed_transport_init;
extern std::function<void()> sed_qw_write_head;
extern std::function<void(bool is_pre_adv)> sed_trans;
extern std::function<void()> sed_write_xsec;
extern std::function<void()> sed_profile_us;
extern std::function<void()> sed_qw_write_record;
extern std::function<void()> sed_write_ly;
extern std::function<void(int32_t num_class)> init_sky_sed_geom;
extern std::function<void()> init_sky_sed_conc;
extern std::function<void()> init_sky_sed_step;
extern std::function<void(double seconds)> solve_sky_sed_step;
extern std::function<std::pair<int32_t, int32_t>(int32_t node)> bridge_internal;

// Every value and hook back to its start (tests).
void reset();

}  // namespace wep::sed_standin
