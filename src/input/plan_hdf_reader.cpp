// Plan HDF5 reader: run parameters, result-file settings and time-step control of
// "Plan Data", with the calls of the boundary-condition, 2D-area and flow-distribution
// readers in their fixed order.
#include <chrono>
#include <thread>

#include "core/output_sink.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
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

namespace plan_hdf_hooks {
std::function<void(job_c&, hid_t)> read_un_hdf_struc;
std::function<void(job_c&, hid_t)> read_un_q2d;
std::function<void(int)> sleep_seconds;

void reset() {
    read_un_hdf_struc = [](job_c&, hid_t) {};
    read_un_q2d = [](job_c&, hid_t) {};
    sleep_seconds = [](int s) { std::this_thread::sleep_for(std::chrono::seconds(s)); };
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace
}  // namespace plan_hdf_hooks

namespace {

[[noreturn]] void fail() { mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_HDF"}); }

// The two lines of the reader's failure, and a third naming what is wrong.
[[noreturn]] void fail_item(const std::string& what) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_HDF", what});
}

// Groups opened here, closed when the reader returns or stops.
class Groups {
public:
    ~Groups() {
        for (auto it = ids_.rbegin(); it != ids_.rend(); ++it)
            if (*it > 0) H5Gclose(*it);
    }
    hid_t open(hid_t loc, const char* name) {
        const hid_t g = H5Gopen2(loc, name, H5P_DEFAULT);
        mod_hdf::hdf_error = g < 0 ? -1 : 0;
        if (g > 0) ids_.push_back(g);
        return g;
    }
    hid_t must_open(hid_t loc, const char* name) {
        const hid_t g = open(loc, name);
        if (g < 0) fail();
        return g;
    }

private:
    std::vector<hid_t> ids_;
};

// A logical attribute: true exactly when its stored string is 4 characters long.
bool logical(hid_t obj, const char* name) {
    const long size = hdf_attr_string_size(obj, name);
    if (size < 0) fail();
    return size == 4;
}
int32_t integer(hid_t obj, const char* name) {
    int32_t v = 0;
    if (!hdf_attr_read_int(obj, name, v)) fail();
    return v;
}
float real(hid_t obj, const char* name) {
    float v = 0.0f;
    if (!hdf_attr_read_real(obj, name, v)) fail();
    return v;
}
std::string text(hid_t obj, const char* name, std::size_t len) {
    std::string v;
    if (!hdf_attr_read_text(obj, name, v)) fail();
    return fit(v, len);
}

// One 1-D dataset of n elements read as `type` into buf (n elements).
hsize_t extent_1d(hid_t dset) {
    const std::vector<hsize_t> dims = hdf_dataset_dims(dset);
    if (mod_hdf::hdf_error < 0 || dims.size() != 1) fail();
    return dims[0];
}

// The step-divisor series of "Computation Time Step Series".
void read_step_series(hid_t info) {
    Groups g;
    const hid_t series = g.must_open(info, "Computation Time Step Series");
    const hid_t dt = H5Dopen2(series, "Simulation Time", H5P_DEFAULT);
    if (dt < 0) fail();
    const hsize_t n = extent_1d(dt);
    // Every computation step of the run indexes these series; their size is bounded by
    // what the file holds, and the divisors must match the times one to one.
    mod_un_con::time_ts_slice_num = static_cast<int32_t>(n);
    mod_un_con::time_ts_slice_hr_a.allocate(static_cast<long>(n));
    mod_un_con::time_ts_slice_int_a.allocate(static_cast<long>(n));
    herr_t e = n == 0 ? 0
                      : H5Dread(dt, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                &mod_un_con::time_ts_slice_hr_a(1));
    H5Dclose(dt);
    if (e < 0) fail();
    for (long i = 1; i <= static_cast<long>(n); ++i) mod_un_con::time_ts_slice_hr_a(i) *= 24.0;
    const hid_t dv = H5Dopen2(series, "Divisor", H5P_DEFAULT);
    if (dv < 0) fail();
    const hsize_t nd = extent_1d(dv);
    if (nd != n) {
        H5Dclose(dv);
        fail_item("Plan Data/Plan Information/Computation Time Step Series/Divisor has " + std::to_string(nd) +
                  " values; Simulation Time has " + std::to_string(n));
    }
    e = n == 0 ? 0
               : H5Dread(dv, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, &mod_un_con::time_ts_slice_int_a(1));
    H5Dclose(dv);
    if (e < 0) fail();
    for (long i = 1; i <= static_cast<long>(n); ++i)
        if (mod_un_con::time_ts_slice_int_a(i) < 1)
            fail_item("Plan Data/Plan Information/Computation Time Step Series/Divisor value " + std::to_string(i) +
                      " is " + std::to_string(mod_un_con::time_ts_slice_int_a(i)) + "; a divisor must be at least 1");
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
        if (file < 0) fail();
        mod_hdf::hdf_file_id = file;
    }
    Groups g;
    // 2-4: "Plan Data"; a file without it is the wrong file.
    const hid_t plan = g.open(file, "Plan Data");
    if (is_vs) {
        if (plan < 0) {
            for (int i = 0; i < 100; ++i) {
                host_line("Wrong file: Copy over project.p##.tmp.hdf file");
                plan_hdf_hooks::sleep_seconds(1);
            }
        }
        if (mod_un_custom::custom(85)) {
            for (const char* obj : {"Event Conditions", "Geometry", "Plan Data"}) {
                const herr_t e = H5Ocopy(file, obj, mod_hdf::hdf_file_id_debug, obj, H5P_DEFAULT, H5P_DEFAULT);
                mod_hdf::hdf_error = e < 0 ? -1 : 0;
                if (e < 0) fail();
            }
        }
    }
    if (plan < 0) fail();

    // 5: result-file settings start values.
    mod_hdf_output::hdf_compression = 1;
    mod_hdf_output::hdf_chunk_space = 1;
    mod_hdf_output::hdf_chunk_time = 1;
    mod_hdf_output::hdf_chunk_size = 1.0f;
    mod_hdf_output::hdf_is_use_max_chunk_time = false;

    // 6-9: run parameters.
    const hid_t par = g.must_open(plan, "Plan Parameters");
    const hid_t info = g.must_open(plan, "Plan Information");
    if (logical(par, "2D Only")) {
        mod_data::is_no_1d_xsec = true;
        if (mod_data::is_q2d) {
            bool all_2d = true;
            for (int32_t k = 1; k <= job.num_store; ++k)
                if (!mod_data::store_a(k).is_q2d) all_2d = false;
            mod_data::is_q2d_only = all_2d;
        }
    }
    if (mod_data::is_q2d) mod_q2d::q2d_nthreads = integer(par, "2D Cores");
    if (!mod_data::is_no_1d_xsec) {
        const long size = hdf_attr_string_size(par, "1D Methodology");
        if (size < 0) fail();
        if (mod_q1d::methodology_is_q1d(std::string(static_cast<std::size_t>(size), ' '), true)) {
            mod_q1d::is_q1d = true;
            mod_data::is_q1d = true;
        }
        if (mod_q1d::is_q1d) mod_q1d::q1d_nthreads = integer(par, "1D Cores");
    }
    // 10: "Geometry" for the reader of structures linked to 2D areas (not tested here).
    const hid_t geometry = g.open(file, "Geometry");
    // 11: the sparse direct solver of the 1D network.
    if (!mod_q1d::is_q1d && !mod_data::is_q2d_only) {
        if (logical(par, "Pardiso Solver")) {
            mod_un_custom::custom(15) = true;
            mod_un_custom::i_custom(15) = integer(par, "1D Cores");
        }
    }
    // 12: result-file settings.
    mod_hdf_output::is_hdf_warmup = logical(par, "HDF Write Warmup");
    mod_hdf_output::is_hdf_flush = logical(par, "HDF Flush Buffer");
    mod_hdf_output::is_hdf_write_every = logical(par, "HDF Write Time Slices");
    mod_hdf_output::hdf_chunk_size = real(par, "HDF Chunk Size");
    mod_hdf_output::hdf_compression = std::max<int32_t>(integer(par, "HDF Compression"), 1);
    mod_hdf_output::hdf_chunk_time = integer(par, "HDF Fixed Rows");
    mod_hdf_output::hdf_chunk_space = integer(par, "HDF Spatial Parts");
    mod_hdf_output::hdf_is_use_max_chunk_time = integer(par, "HDF Use Max Rows") > 0;
    // 13: "Time Window" must exist; its value is not used.
    (void)text(info, "Time Window", 40);

    // 14: structures linked to 2D areas, then boundary and initial conditions.
    plan_hdf_hooks::read_un_hdf_struc(job, geometry);
    read_un_bc(job, file);

    // 15: which time-step control the plan has.
    mod_un_con::is_adapt_time_step = false;
    mod_un_con::is_time_ts_slice = false;
    const int adaptive = hdf_attr_exists(info, "Computation Time Step Max Halving");
    if (adaptive < 0) fail();
    const int series = hdf_link_exists(info, "Computation Time Step Series");
    if (series < 0) fail();
    mod_un_con::is_adapt_time_step = adaptive > 0;
    mod_un_con::is_time_ts_slice = series > 0;

    // 16: 2D areas, then the flow-distribution tables of the 1D cross sections.
    if (mod_data::is_q2d) plan_hdf_hooks::read_un_q2d(job, file);
    if (!mod_data::is_no_1d_xsec) read_un_hdf_q_distr(job, file);

    // 17: adaptive control, else the step-divisor series.
    if (mod_un_con::is_adapt_time_step) {
        const std::string method = rtrim(text(info, "Computation Time Courant Method", 32));
        if (method == "Representative Length/Velocity")
            mod_un_con::is_courant_travel_time = true;
        else
            mod_un_con::is_courant_residence_time = true;
        mod_un_con::adapt_time_step_slice_max = integer(info, "Computation Time Step Max Halving");
        mod_un_con::adapt_time_step_slice_double = integer(info, "Computation Time Step Max Doubling");
        mod_un_con::adapt_time_step_nsteps_min = integer(info, "Computation Time Step Count To Double");
        mod_un_con::adapt_time_step_courant_max = real(info, "Computation Time Step Max Courant");
        mod_un_con::adapt_time_step_courant_min = real(info, "Computation Time Step Min Courant");
    } else if (mod_un_con::is_time_ts_slice) {
        read_step_series(info);
    }

    // 18: the run goes on with the result file.
    if (is_vs) mod_hdf::hdf_file_id = mod_hdf::hdf_file_id_debug;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(plan_hdf_hooks::read_un_hdf_struc, plan_hdf_hooks::read_un_q2d,
                 plan_hdf_hooks::sleep_seconds);
}  // namespace wep
