// Hand-off of an accepted time step to the output writers.

#include "run/output_handoff.h"

#include "network/qw_matrix_terms.h"
#include "output/exchange_file.h"
#include "run/run_ops.h"
#include "run/step_listings.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {
bool is_unsteady_sed() { return mod_sed::is_unsteady_sed; }
}  // namespace

// Year, month, day and hour arrive by value, so the shift for a negative time stays local and the
// caller's calendar is untouched.
void output_stamps(double d_time, int32_t year, int32_t month, int32_t day, double hour, std::string& stamp,
                   std::string& stamp_ms) {
    // Only times below zero are shifted; at 0.0 and later the given date and hour are stamped as
    // they stand.
    if (d_time < 0.0) {
        int32_t doy = 1;
        std::string text;
        ddate_neg(d_time, day, hour, month, year, doy, text);
    }
    // Both stamps come from the same, possibly shifted, date and hour, so they agree.
    hours_date_to_timestamp(year, month, day, hour, stamp);
    hours_date_to_timestamp_frac(year, month, day, hour, stamp_ms);
}

stamp_pair output_stamps(double d_time, int32_t year, int32_t month, int32_t day, double hour) {
    stamp_pair s;
    output_stamps(d_time, year, month, day, hour, s.stamp, s.stamp_ms);
    return s;
}

// Time, step length and both stamps are set before the due blocks are marked, since the marking
// call receives no time of its own.
void us_flow_hdf(const run_ops& ops, double d_time) {
    hdf_c_rec& c = mod_hdf_output::hdf_c;
    c.time = d_time;
    c.dt = mod_time::d_time_delta;
    output_stamps(d_time, mod_time::year_end, mod_time::month_end, mod_time::day_of_month_end,
                  mod_time::d_hour_of_day_end, c.ch_stamp, c.ch_stamp_ms);
    ops.hdf_call_is_ob_write();
}

// Sets only the time and the short stamp; dt and ch_stamp_ms stay as they were.
void us_flow_hdf_q2d_slice(const run_ops& ops, double d_time, int32_t year, int32_t month, int32_t day, double hour) {
    mod_hdf_output::hdf_c.time = d_time;
    mod_hdf_output::hdf_c.ch_stamp = output_stamps(d_time, year, month, day, hour).stamp;
    ops.hdf_call_is_ob_write();
}

void us_flow_output(const run_ops& ops, listing_switches& sw, const iter_record& rec, const step_clock& clock) {
    if (!is_unsteady_sed()) ops.hdf_call_output(false);
    // Without 1D cross sections the step ends here, after any HDF5 output; the exchange record,
    // listing and connection report are skipped.
    if (mod_data::is_no_1d_xsec) return;
    const float t = mod_ccomp::t;
    // The matrix terms are computed through this callback, with the step length in seconds taken
    // from the clock passed in.
    qw_write_to_bin(t, rec.iter_total, rec.iter, [&clock](int32_t reach, int32_t k, float* values) {
        qw_matrix_terms(reach, k, clock.dt_sec, values);
    });
    w_diagnostics(sw, t, rec.iter_total, clock.dt_sec);
    if (mod_ibc::nibc > 0 || mod_storage::nsa > 0 || mod_qvx_best::num_gw_qvx > 0)
        ops.report_connections(t, c_job_cont.is_detail_step);
}

}  // namespace wep
