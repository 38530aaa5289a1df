// 2D flow areas of the plan HDF5 file: numbering, run parameters of "Plan Data"/"Plan
// Parameters", the 1D/2D re-iteration settings, and the solver controls of each area.
#include "input/plan_hdf_q2d.h"

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reach2d.h"
#include "services/mod_writ.h"
#include "input/plan_reading.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

const HdfReader rd("READ_UN_Q2D");

constexpr float undefined_above = 1.0e38f;

// Bounds of the run parameters that set the work of a step or of the solver's threads.
constexpr int32_t max_q2d_cores = 256;          // "2D Cores"
constexpr int32_t max_redo_1d_2d_iter = 100;    // "1D2D MaxIter": 1D/2D passes of one step
constexpr int32_t max_q2d_iter = 1000;          // "2D Maximum Iterations" of an area
constexpr int32_t max_q2d_slices = 1000;        // "2D Number of Time Slices" of an area
constexpr float max_tolerance = 100.0f;         // 2D water-surface and volume tolerances (plan length units)
float defined_or_0(float v) { return v > undefined_above ? 0.0f : v; }

// A per-area attribute: one value per 2D area, checked before its values are used.
template <class T>
std::vector<T> per_area(hid_t par, const char* name, std::size_t n) {
    std::vector<T> v;
    if constexpr (std::is_same_v<T, float>) v = rd.attr_reals(par, name, 1, 0).v;
    else v = rd.attr_ints(par, name, 1, 0).v;
    if (v.size() != n)
        rd.fail(hdf_attr_label(par, name) + " has " + std::to_string(v.size()) + " values; the plan has " +
                std::to_string(n) + " 2D flow areas");
    return v;
}
std::vector<std::string> per_area_texts(hid_t par, const char* name, std::size_t len, std::size_t n) {
    std::vector<std::string> v = rd.attr_texts(par, name, len);
    if (v.size() != n)
        rd.fail(hdf_attr_label(par, name) + " has " + std::to_string(v.size()) + " values; the plan has " +
                std::to_string(n) + " 2D flow areas");
    return v;
}

// A run parameter outside what the run can use stops the run, naming it, its value, the
// area it belongs to (when it is per area) and its range.
[[noreturn]] void out_of_range(hid_t par, const char* name, const std::string& value, const std::string& area,
                               const std::string& range) {
    rd.fail(hdf_attr_label(par, name) + (area.empty() ? "" : " of 2D flow area \"" + blank_controls(rtrim(area)) + "\"") +
            ": value " + value + ", expected " + range);
}
void check_int(hid_t par, const char* name, int32_t v, int32_t lo, int32_t hi, const std::string& area,
               const std::string& range) {
    if (v < lo || v > hi) out_of_range(par, name, std::to_string(v), area, range);
}
void check_real(hid_t par, const char* name, float v, float lo, float hi, const std::string& area, const std::string& range) {
    if (!(v >= lo && v <= hi)) out_of_range(par, name, g7_text(v), area, range);
}
// A value that may be undefined (3.4e38) but is never infinite or no number.
void check_number(hid_t par, const char* name, float v, const std::string& area) {
    if (!std::isfinite(v)) out_of_range(par, name, g7_text(v), area, "a finite number");
}

}  // namespace

int32_t q2d_thread_count(int32_t asked, int32_t max_threads) {
    if (asked > 0) return asked;
    return max_threads % 2 == 0 ? max_threads / 2 : max_threads;
}

void read_un_q2d(job_c& job, hid_t file) {
    using namespace mod_q2d;
    // 1: unit factors (plan units to ft and cfs)
    const float len_f = mod_data::is_metric ? 1.0f / mod_data::si_feet : 1.0f;
    const float flow_f = mod_data::is_metric ? 1.0f / mod_data::si_cfs : 1.0f;

    // 2, 4: numbering of the 2D areas in storage-area order
    const int32_t nsa = std::min<int32_t>(job.num_store, static_cast<int32_t>(mod_data::store_a.ubound()));
    num_q2d = 0;
    for (int32_t i = 1; i <= nsa; ++i)
        if (mod_data::store_a(i).is_q2d) ++num_q2d;
    mod_un_data::prog_un_reset();
    mod_writ::line_a(1) = "LABEL= Reading 2D Area(s)";
    mod_writ::mwr_l_all(1);
    q2d_area_a.deallocate();
    q2d_area_a.allocate(num_q2d);
    for (int32_t i = 1, k = 0; i <= nsa; ++i) {
        store& st = mod_data::store_a(i);
        if (!st.is_q2d) continue;
        q2d_area& a = q2d_area_a(++k);
        a.nqd = k;
        a.nst = i;
        st.nqd = k;
        mod_un_data::prog_un_update();
        a.name = fit(st.name, 64);
    }
    const HdfId plan = rd.group(file, "Plan Data");
    const HdfId par = rd.group(plan, "Plan Parameters");

    // 5: run-wide values. A count of 0 or less keeps its meaning (the thread rule; no
    // 1D/2D iterations); above 0 each is bounded, and the 1D/2D tolerances are numbers
    // not below 0 when the iterations are on (a large one only makes them end sooner)
    q2d_nthreads = rd.attr_int(par, "2D Cores");
    check_int(par, "2D Cores", q2d_nthreads, INT32_MIN, max_q2d_cores, "", "at most " + std::to_string(max_q2d_cores));
    mod_redo::redo_1d_2d_iter_max = rd.attr_int(par, "1D2D MaxIter");
    check_int(par, "1D2D MaxIter", mod_redo::redo_1d_2d_iter_max, INT32_MIN, max_redo_1d_2d_iter, "",
              "at most " + std::to_string(max_redo_1d_2d_iter));
    if (mod_redo::redo_1d_2d_iter_max > 0)
        mod_redo::is_redo_any = mod_redo::is_redo_1d_2d_any = mod_redo::is_redo_1d_2d_iter_any = true;
    const float ws_tol_1d2d = rd.attr_real(par, "1D2D WS Tolerance");
    const float q_tol_1d2d = rd.attr_real(par, "1D2D Flow Tolerance");
    const float q_min_tol_1d2d = rd.attr_real(par, "1D2D Minimum Flow Tolerance");
    if (mod_redo::redo_1d_2d_iter_max > 0) {
        const float inf = std::numeric_limits<float>::infinity();
        check_real(par, "1D2D WS Tolerance", ws_tol_1d2d, 0.0f, inf, "", "a number not below 0");
        check_real(par, "1D2D Flow Tolerance", q_tol_1d2d, 0.0f, inf, "", "a number not below 0");
        check_real(par, "1D2D Minimum Flow Tolerance", q_min_tol_1d2d, 0.0f, inf, "", "a number not below 0");
    }
    mod_redo::redo_1d_2d_wsel_tol = ws_tol_1d2d * len_f;
    mod_redo::redo_1d_2d_q_tol = q_tol_1d2d / 100.0f;
    mod_redo::redo_1d_2d_q_min_tol = defined_or_0(q_min_tol_1d2d) * flow_f;

    // 6: per-area values
    const std::size_t n = static_cast<std::size_t>(num_q2d);
    const auto eq = per_area_texts(par, "2D Equation Set", 12, n);
    const auto iters = per_area<int32_t>(par, "2D Maximum Iterations", n);
    const auto theta = per_area<float>(par, "2D Theta", n);
    const auto warm = per_area<float>(par, "2D Theta Warmup", n);
    const auto slices = per_area<int32_t>(par, "2D Number of Time Slices", n);
    const auto ws_tol = per_area<float>(par, "2D Water Surface Tolerance", n);
    const auto vol_tol = per_area<float>(par, "2D Volume Tolerance", n);
    const auto ramp = per_area<float>(par, "2D Initial Conditions Ramp Up Time (hrs)", n);
    const auto frac = per_area<float>(par, "2D Boundary Condition Ramp Up Fraction", n);
    const auto mix = per_area<float>(par, "2D Eddy Viscosity Transverse Mixing Coefficient", n);
    // each value within what the area's solver can use: iteration limits and time slices
    // bounded (0 or less slices count as 1), time weights of the implicit scheme from 0.5
    // (below it the scheme is unstable) to 1, tolerances numbers from 0 to a stated limit
    for (std::size_t j = 0; j < n; ++j) {
        const std::string& an = q2d_area_a(static_cast<long>(j) + 1).name;
        check_int(par, "2D Maximum Iterations", iters[j], 0, max_q2d_iter, an, "0 to " + std::to_string(max_q2d_iter));
        check_real(par, "2D Theta", theta[j], 0.5f, 1.0f, an, "0.5 to 1");
        check_real(par, "2D Theta Warmup", warm[j], 0.5f, 1.0f, an, "0.5 to 1");
        check_int(par, "2D Number of Time Slices", slices[j], INT32_MIN, max_q2d_slices, an,
                  "at most " + std::to_string(max_q2d_slices));
        check_real(par, "2D Water Surface Tolerance", ws_tol[j], 0.0f, max_tolerance, an, "0 to " + g7_text(max_tolerance));
        check_real(par, "2D Volume Tolerance", vol_tol[j], 0.0f, max_tolerance, an, "0 to " + g7_text(max_tolerance));
        check_number(par, "2D Initial Conditions Ramp Up Time (hrs)", ramp[j], an);
        check_number(par, "2D Boundary Condition Ramp Up Fraction", frac[j], an);
        check_number(par, "2D Eddy Viscosity Transverse Mixing Coefficient", mix[j], an);
    }
    for (std::size_t j = 0; j < n; ++j) {
        q2d_area& a = q2d_area_a(static_cast<long>(j) + 1);
        a.is_momentum = rtrim(eq[j]) == "Momentum";
        a.max_iter = iters[j];
        a.theta = theta[j];
        a.theta_warmup = warm[j];
        a.num_slice = slices[j];
        a.is_slice = slices[j] > 1;
        a.ws_tol = static_cast<double>(ws_tol[j] * len_f);
        a.vol_tol = static_cast<double>(vol_tol[j] * len_f);
        a.icond_hours = defined_or_0(ramp[j]);
        a.is_icond = a.icond_hours > 0.0f;
        a.bc_ramp_frac = defined_or_0(frac[j]);
        a.mix_coef = defined_or_0(mix[j]);
    }
    // 7: latitudes only when the Coriolis switch is on
    if (rd.attr_text_size(par, "2D Coriolis") == 4) {
        const auto lat = per_area<float>(par, "2D Latitude for Coriolis", n);
        for (std::size_t j = 0; j < n; ++j) {
            q2d_area& a = q2d_area_a(static_cast<long>(j) + 1);
            // a defined latitude lies between the poles; an undefined one is finite too
            if (!(lat[j] > undefined_above)) check_real(par, "2D Latitude for Coriolis", lat[j], -90.0f, 90.0f, a.name, "-90 to 90");
            check_number(par, "2D Latitude for Coriolis", lat[j], a.name);
            a.latitude = defined_or_0(lat[j]);
        }
    }
    // 8
    if (rd.attr_text_size(par, "HDF Write Face Node Velocities") == 4) {
        is_q2d_node_x_y = true;
        mod_un_custom::custom(custom_slot::hdf_extra) = true;
    }
    // 9: volume check, as one switch or one text per area
    auto volume_check = [](q2d_area& a) {
        a.is_vol_check = true;
        mod_redo::is_redo_any = mod_redo::is_redo_1d_2d_any = mod_redo::is_redo_1d_2d_dry_any = true;
    };
    bool is_single = false;
    {
        // a scalar text is the switch; an array holds one text per area
        const HdfId a(H5Aopen_by_name(par, ".", "2D Boundary Condition Volume Check", H5P_DEFAULT, H5P_DEFAULT));
        if (a < 0) rd.fail(hdf_attr_label(par, "2D Boundary Condition Volume Check") + " is missing");
        const HdfId sp(H5Aget_space(a));
        is_single = sp >= 0 && H5Sget_simple_extent_type(sp) == H5S_SCALAR;
    }
    if (is_single) {
        if (rd.attr_text_size(par, "2D Boundary Condition Volume Check") == 4)
            for (long k = 1; k <= num_q2d; ++k) volume_check(q2d_area_a(k));
    } else {
        const auto v = per_area_texts(par, "2D Boundary Condition Volume Check", 5, n);
        for (std::size_t j = 0; j < n; ++j)
            if (rtrim(v[j]) == "True") volume_check(q2d_area_a(static_cast<long>(j) + 1));
    }

    // 10: "Geometry"/"2D Flow Areas", left open for the readers that follow
    const HdfId geo = rd.group(file, "Geometry");
    HdfId areas = rd.group(geo, "2D Flow Areas");
    if (mod_hdf::q2d_id > 0) H5Gclose(mod_hdf::q2d_id);
    mod_hdf::q2d_id = areas.release();

    // 11
    const std::vector<q2d_line_mesh> meshes = read_un_solver2d(job);
    read_un_q2d_bc(file, meshes);
}

std::vector<q2d_line_mesh> read_un_solver2d(job_c& job) {
    using namespace mod_q2d;
    // 1: the names of the areas' storage areas
    name_a.deallocate();
    name_a.allocate(num_q2d);
    for (long k = 1; k <= num_q2d; ++k) name_a(k) = fit(mod_data::store_a(q2d_area_a(k).nst).name, 16);
    // 2: one mesh per area, from the area's group
    std::vector<q2d_line_mesh> meshes;
    for (long k = 1; k <= num_q2d; ++k) {
        const std::string g = rtrim(name_a(k));
        const htri_t e = g.empty() ? 0 : H5Lexists(mod_hdf::q2d_id, g.c_str(), H5P_DEFAULT);
        if (e <= 0 || hdf_object_type(mod_hdf::q2d_id, g) != H5O_TYPE_GROUP)
            mod_writ::error_stop({"Data for 2D Area is missing.", "Check the Geometry Associations and",
                                  "the 2D mesh for problems.", "2D Area: " + blank_controls(g)});
        const HdfId group(H5Gopen2(mod_hdf::q2d_id, g.c_str(), H5P_DEFAULT));
        if (group < 0) rd.fail("the group of 2D area \"" + blank_controls(g) + "\" cannot be opened");
        const bool is_mesh_reader = job.reading && job.reading->q2d_line_mesh_of;
        meshes.push_back(is_mesh_reader ? job.reading->q2d_line_mesh_of(static_cast<int32_t>(k), group) : q2d_line_mesh{});
        read_un_solver2d_reach(group, q2d_area_a(k), meshes.back());
    }
    check_reach_ends_joined();
    // 5-7: solver controls; the areas are solved one after the other
    const bool partial = mod_un_custom::custom(custom_slot::q2d_partial_grid);
    solver_control_a.deallocate();
    solver_control_a.allocate(num_q2d);
    for (long k = 1; k <= num_q2d; ++k) {
        const q2d_area& a = q2d_area_a(k);
        q2d_solver_control& c = solver_control_a(k);
        c.equation_set = a.is_momentum ? equations::shallow_water : equations::diffusion_wave;
        c.init_type = init_kind::from_setup;
        c.output_type = is_q2d_node_x_y || (!a.is_momentum && mod_un_con::is_adapt_time_step) ? 4 : 2;
        c.theta = a.theta_warmup;
        c.inner_tol = a.vol_tol;
        c.outer_tol = a.ws_tol;
        c.max_iter = a.max_iter + 1;
        c.is_outer_check = true;
        c.is_partial_grid = partial;
        c.num_threads = q2d_thread_count(q2d_nthreads, omp_get_max_threads());
        c.latitude = a.latitude;
        c.mix_long = c.mix_trans = a.mix_coef;
    }
    is_multi_parallel = false;
    multi_nthreads = 1;
    return meshes;
}

}  // namespace wep

namespace wep {
// The reader and the mesh hook are registered with the module state.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
