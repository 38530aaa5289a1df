// Plan HDF5 reader: run parameters, result-file settings and time-step control of
// "Plan Data", with the calls of the boundary-condition, 2D-area and flow-distribution
// readers in their fixed order.
#include <algorithm>
#include <cmath>

#include "core/output_sink.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_q2d.h"
#include "input/plan_hdf_reach2d.h"
#include "input/plan_hdf_reader.h"
#include "state/plan_hdf_values.h"
#include "input/plan_hdf_struc.h"
#include "services/clock.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "core/state_reset.h"

namespace wep {


namespace {

const HdfReader rd("READ_UN_HDF");

// Threads of the finite-volume 1D network: 0 or less is the thread rule (the machine's
// maximum, halved when even); above 0 at most this many, as for the 2D areas' "2D Cores".
constexpr int32_t max_q1d_cores = 256;

[[noreturn]] void fail() { rd.fail("the plan HDF5 file cannot be used"); }

// The step-divisor series of "Computation Time Step Series".
void read_step_series(hid_t info) {
    const HdfId series = rd.group(info, "Computation Time Step Series");
    const HdfId dt = rd.dataset(series, "Simulation Time");
    const HdfArray<double> times = rd.doubles(dt, 1, 0);
    const HdfId dv = rd.dataset(series, "Divisor");
    const HdfArray<int32_t> divisors = rd.ints(dv, 1, 0);
    // Every computation step of the run indexes these series; the divisors must match
    // the times one to one.
    const hsize_t n = times.rows();
    if (divisors.rows() != n)
        rd.fail(hdf_dataset_label(dv) + " has " + std::to_string(divisors.rows()) + " values; " +
                hdf_dataset_label(dt) + " has " + std::to_string(n));
    for (hsize_t i = 0; i < n; ++i) {
        if (divisors.v[i] < 1)
            rd.fail(hdf_dataset_label(dv) + " value " + std::to_string(i + 1) + " is " +
                    std::to_string(divisors.v[i]) + "; a divisor must be at least 1");
        if (!std::isfinite(times.v[i]) || (i > 0 && times.v[i] < times.v[i - 1]))
            rd.fail(hdf_dataset_label(dt) + " value " + std::to_string(i + 1) +
                    " is not a time at or after the one before it");
    }
    mod_un_con::time_ts_slice_num = static_cast<int32_t>(n);
    mod_un_con::time_ts_slice_hr_a.allocate(static_cast<long>(n));
    mod_un_con::time_ts_slice_int_a.allocate(static_cast<long>(n));
    for (hsize_t i = 0; i < n; ++i) {
        mod_un_con::time_ts_slice_hr_a(static_cast<long>(i) + 1) = times.v[i] * 24.0;
        mod_un_con::time_ts_slice_int_a(static_cast<long>(i) + 1) = divisors.v[i];
    }
}

}  // namespace

void read_un_hdf_q2d_only(const std::string& /*name*/) {}

void read_un_hdf(job_c& job, const std::string& name) {
    hdf_quiet_errors();
    const bool is_vs = mod_data::is_vs;
    hid_t file = mod_hdf::hdf_file_id;
    // 1: in single-character mode the plan comes from the project's own file.
    if (is_vs) {
        if (H5open() < 0) fail();
        file = H5Fopen(rtrim(name).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        mod_hdf::hdf_error = file < 0 ? -1 : 0;
        if (file < 0) rd.fail("the plan file \"" + blank_controls(rtrim(name)) + "\" cannot be opened");
        mod_hdf::hdf_file_id = file;
    }
    // 2-4: "Plan Data"; a file without it is the wrong file.
    const bool has_plan = hdf_link_exists(file, "Plan Data") > 0 && hdf_object_type(file, "Plan Data") == H5O_TYPE_GROUP;
    if (is_vs) {
        if (!has_plan) {
            for (int i = 0; i < 100; ++i) {
                host_line("Wrong file: Copy over project.p##.tmp.hdf file");
                wall_clock().sleep_seconds(1.0);
            }
        }
        if (mod_un_custom::custom(custom_slot::hdf_copy)) {
            for (const char* obj : {"Event Conditions", "Geometry", "Plan Data"}) {
                const herr_t e = H5Ocopy(file, obj, mod_hdf::hdf_file_id_debug, obj, H5P_DEFAULT, H5P_DEFAULT);
                mod_hdf::hdf_error = e < 0 ? -1 : 0;
                if (e < 0) rd.fail(std::string("group \"/") + obj + "\" cannot be copied to the result file");
            }
        }
    }
    const HdfId plan = rd.group(file, "Plan Data");

    // 5: result-file settings start values.
    mod_hdf_output::hdf_compression = 1;
    mod_hdf_output::hdf_chunk_space = 1;
    mod_hdf_output::hdf_chunk_time = 1;
    mod_hdf_output::hdf_chunk_size = 1.0f;
    mod_hdf_output::hdf_is_use_max_chunk_time = false;

    // 6-9: run parameters
    const HdfId par = rd.group(plan, "Plan Parameters");
    const HdfId info = rd.group(plan, "Plan Information");
    check_reach_connection_areas(file);
    if (rd.attr_logical(par, "2D Only")) {
        // Without 2D flow areas a plan without 1D cross sections computes nothing: every
        // reach would be dropped.
        if (!mod_data::is_q2d)
            rd.fail(hdf_attr_label(par, "2D Only") + " is True, but the plan has no 2D flow areas; " +
                    "a run without 1D cross sections would compute nothing");
        // No 1D cross sections; only 2D areas when every storage area is one.
        mod_data::is_no_1d_xsec = true;
        mod_data::is_q2d_only = true;
        for (int32_t s = 1; s <= std::min<int32_t>(job.num_store, mod_data::store_a.ubound()); ++s)
            if (!mod_data::store_a(s).is_q2d) mod_data::is_q2d_only = false;
    }
    if (!mod_data::is_no_1d_xsec) {
        // The finite-volume 1D network is chosen by the length of the stored text; its
        // thread count follows.
        const std::size_t size = rd.attr_text_size(par, "1D Methodology");
        if (mod_q1d::methodology_is_q1d(std::string(size, ' '), true)) {
            mod_q1d::is_q1d = true;
            mod_data::is_q1d = true;
            mod_q1d::q1d_nthreads = rd.attr_int(par, "1D Cores");
            if (mod_q1d::q1d_nthreads > max_q1d_cores)
                rd.fail(hdf_attr_label(par, "1D Cores") + ": value " + std::to_string(mod_q1d::q1d_nthreads) +
                        ", expected at most " + std::to_string(max_q1d_cores));
        }
    }
    // 10: "Geometry" for the reader of structures linked to 2D areas.
    const HdfId geometry = rd.group(file, "Geometry");
    // 11: the sparse direct solver of the 1D network.
    if (!mod_q1d::is_q1d && !mod_data::is_q2d_only) {
        if (rd.attr_logical(par, "Pardiso Solver")) {
            const int32_t cores = rd.attr_int(par, "1D Cores");
            mod_un_custom::custom(custom_slot::sparse_solver) = true;
            mod_un_custom::i_custom(custom_slot::sparse_solver_threads) = cores;
        }
    }
    // 12: result-file settings.
    mod_hdf_output::is_hdf_warmup = rd.attr_logical(par, "HDF Write Warmup");
    mod_hdf_output::is_hdf_flush = rd.attr_logical(par, "HDF Flush Buffer");
    mod_hdf_output::is_hdf_write_every = rd.attr_logical(par, "HDF Write Time Slices");
    mod_hdf_output::hdf_chunk_size = rd.attr_real(par, "HDF Chunk Size");
    mod_hdf_output::hdf_compression = std::max<int32_t>(rd.attr_int(par, "HDF Compression"), 1);
    mod_hdf_output::hdf_chunk_time = rd.attr_int(par, "HDF Fixed Rows");
    mod_hdf_output::hdf_chunk_space = rd.attr_int(par, "HDF Spatial Parts");
    mod_hdf_output::hdf_is_use_max_chunk_time = rd.attr_int(par, "HDF Use Max Rows") > 0;
    // 13: "Time Window" must exist as a text; its value is not used (the run's window
    // comes from the unsteady-flow run file).
    (void)rd.attr_text(info, "Time Window");

    // 14: structures linked to 2D areas, then boundary and initial conditions.
    read_un_hdf_struc(job, geometry);
    read_un_bc(job, file);

    // 15: which time-step control the plan has.
    mod_un_con::is_adapt_time_step = false;
    mod_un_con::is_time_ts_slice = false;
    mod_un_con::is_adapt_time_step = rd.has_attr(info, "Computation Time Step Max Halving");
    mod_un_con::is_time_ts_slice = rd.exists(info, "Computation Time Step Series");

    // 16: 2D areas, then the flow-distribution tables of the 1D cross sections.
    if (mod_data::is_q2d) read_un_q2d(job, file);
    if (!mod_data::is_no_1d_xsec) read_un_hdf_q_distr(job, file);

    // 17: adaptive control, else the step-divisor series.
    if (mod_un_con::is_adapt_time_step) {
        const std::string method = rtrim(fit(rd.attr_text(info, "Computation Time Courant Method"), 32));
        if (method == "Representative Length/Velocity")
            mod_un_con::is_courant_travel_time = true;
        else
            mod_un_con::is_courant_residence_time = true;
        mod_un_con::adapt_time_step_slice_max = rd.attr_int(info, "Computation Time Step Max Halving");
        mod_un_con::adapt_time_step_slice_double = rd.attr_int(info, "Computation Time Step Max Doubling");
        mod_un_con::adapt_time_step_nsteps_min = rd.attr_int(info, "Computation Time Step Count To Double");
        mod_un_con::adapt_time_step_courant_max = rd.attr_real(info, "Computation Time Step Max Courant");
        mod_un_con::adapt_time_step_courant_min = rd.attr_real(info, "Computation Time Step Min Courant");
    } else if (mod_un_con::is_time_ts_slice) {
        read_step_series(info);
    }

    // 18: the run goes on with the result file.
    if (is_vs) mod_hdf::hdf_file_id = mod_hdf::hdf_file_id_debug;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
