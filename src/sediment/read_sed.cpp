// Sediment input entry and the run-file layout of parameter sets (see read_sed.h).
#include "sediment/read_sed.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/field_reader.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/read_support.h"
#include "state/mod_sed.h"
#include "sediment/capacity.h"
#include "sediment/read_sed_trans.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"

namespace wep {

// Reads the sediment input of a run and fills the shared sediment state. The two entries called
// after the nodes and after the unsteady data first size the records, then hand over to read_sed,
// which sets defaults and either passes the job to read_sed_trans or reads parameter sets in a
// fixed-column layout. In that layout the set count comes first, then the sets in order, and the
// class kinds last, because they average the specific gravities the sets wrote. Records are read
// strictly in sequence, so one read too many or too few shifts all that follows.
extern const std::vector<std::string> sed_read_lines{" An error occurred while reading sediment data", " at  ",
                                                     std::string(read_support::review_line)};

namespace {

// The run file's names of the transport functions, function m at m - 1.
const char* const run_file_function_names[num_sed_function] = {
    "Ackers-White", "Engelund-Hansen", "Laursen (Copeland)", "MPM", "Toffaleti", "Yang", "Wilcock"};

using namespace mod_sed;


[[noreturn]] void refuse(const TextFile& f, const std::string& what) { sed_read_refuse(f, what); }

// n logicals, ten a line; no values still take one line.
std::vector<bool> read_logical_list(TextFile& f, long n) {
    // The count is rounded up to whole lines and the inner loop stops at n: 25 values take (25 +
    // 9) / 10 = 3 lines, the third giving 5. With n at 0 or below one line is still consumed,
    // which keeps the next record in step.
    std::vector<bool> v;
    const long lines = n <= 0 ? 1 : (n + 9) / 10;
    for (long l = 0; l < lines; ++l) {
        FieldCursor c(f);
        for (int k = 0; k < 10 && static_cast<long>(v.size()) < n; ++k) v.push_back(c.l(8));
    }
    return v;
}

// Must run before any set is read. read_set only ever turns the silt and clay flags on, so they
// have to start false here, and it uses last_clay_class and class_coh_last as the upper ends of
// its search.
void defaults() {
    sed_con_rec& s = sed_con;
    s.cover_limit = 2.0f;
    s.mass_tol = 1.0e-7f;
    s.transport_ratio = s.mobility_ratio = 1.0f;
    s.aw_a = s.aw_c = s.aw_m = undefined;
    s.lc_tc = undefined;
    s.lc_c = 0.01f;
    s.lc_m = 1.0f;
    s.mpm_tc = 0.047f;
    s.mpm_c = 8.0f;
    s.mpm_m = 1.5f;
    s.wc_coef = s.yang_coef = undefined;
    s.last_clay_class = 1;
    s.class_coh_last = 5;
    s.is_silt_used = s.is_clay_used = s.is_multi_layer = false;
}

// One parameter set of the layout (records 2 to 13).
void read_set(job_c& job, TextFile& f, int32_t i, const float* class_upper) {
    // The index is not checked here; read_sed_layout has already refused a count beyond sed_i_a.
    sed_i& s = sed_i_a(i);
    // a: weights and unit weights.
    job.is_sed = true;
    s.wt_extra = 0.0f;
    s.wt_main = 1.0f;
    s.wt_us = s.wt_ds = 0.0f;
    s.wt_main_first = 1.0f;
    s.wt_ds_first = 0.0f;
    s.wt_main_last = 1.0f;
    s.wt_us_last = 0.0f;
    s.num_us_ave = s.num_ds_ave = 1;
    for (int k = 1; k <= num_class_max; ++k) {
        // Unit weight goes by class: 30 for class 1, 65 for classes 2 to 5 and 93 above. The
        // second table holds tons, so 93 becomes 0.0465.
        unit_weight_lbs_a(k) = k == 1 ? 30.0f : (k <= 5 ? 65.0f : 93.0f);
        unit_weight_tons_a(k) = unit_weight_lbs_a(k) / 2000.0f;
    }

    int32_t num_lines = 0;
    sed_record([&] { s.name = FieldCursor(f).a(32); });
    sed_record([&] {
        FieldCursor c(f);
        s.node_first = c.i(8);
        s.node_last = c.i(8);
        // Read here but used only in step j, where it says how many section lines follow.
        num_lines = c.i(8);
        s.is_colby = c.l(8);
        s.aux_value = c.f(8);
        s.fall_vel_method = c.i(8);
        s.is_hiding_factor = c.l(8);
    });
    // b: sediment nodes of the range.
    const int32_t num_node_model = static_cast<int32_t>(mod_data::node_a.ubound());
    // sed_count_set_nodes indexes node_a without a check of its own, so both ends of the range are
    // tested before it is called.
    if (s.node_first < 1 || s.node_last > num_node_model)
        refuse(f, "the node range " + std::to_string(s.node_first) + " to " + std::to_string(s.node_last) +
                      " of parameter set " + std::to_string(i) + " lies outside nodes 1 to " +
                      std::to_string(num_node_model));
    sed_count_set_nodes(s, s.node_first, s.node_last);
    // Takes the node count, so it has to follow the counting above.
    ms_init_sed_nsec(i, s.num_node);

    float g_spec = 0.0f;
    sed_record([&] {
        FieldCursor c(f);
        s.temperature = c.f(8);
        g_spec = c.f(8);
        unit_wt_water = c.f(8);
        s.depth_method = c.i(8);
        s.is_all_classes = c.l(8);
    });
    // One value goes to the whole table, which the sets share. Each set overwrites it, so after
    // several sets the last one's value is what sed_set_class_kinds averages.
    g_spec_g_a.fill(g_spec);  // c
    sed_record([&] {
        FieldCursor c(f);
        // These diameters act as fallbacks: the calls in step d replace one only when the
        // gradation curve brackets its percentage.
        for (int k = 1; k <= 3; ++k) s.grade.d90_a(k) = c.f(8);
        for (int k = 1; k <= 3; ++k) s.grade.d84_a(k) = c.f(8);
        for (int k = 1; k <= 3; ++k) s.grade.d50_a(k) = c.f(8);
    });
    float grad[3][num_class_max];
    for (int g = 0; g < 3; ++g)
        sed_record([&] {
            const std::vector<float> v = read_real_list(f, num_class_max, 10, 8);
            for (int k = 0; k < num_class_max; ++k) grad[g][k] = v[k];
        });
    // d: diameters of each gradation taken as percent finer at the class upper bounds.
    for (int g = 0; g < 3; ++g) {
        const int c = g + 1;
        sedlibgraindiameterfrompercentfiner(90.0f, num_class_max, class_upper, grad[g], s.grade.d90_a(c));
        sedlibgraindiameterfrompercentfiner(84.0f, num_class_max, class_upper, grad[g], s.grade.d84_a(c));
        sedlibgraindiameterfrompercentfiner(65.0f, num_class_max, class_upper, grad[g], s.grade.d65_a(c));
        sedlibgraindiameterfrompercentfiner(50.0f, num_class_max, class_upper, grad[g], s.grade.d50_a(c));
        sedlibgraindiameterfrompercentfiner(16.0f, num_class_max, class_upper, grad[g], s.grade.d16_a(c));
        sedlibgraindiameterfrompercentfiner(10.0f, num_class_max, class_upper, grad[g], s.grade.d10_a(c));
    }
    // e: the second name of node 2 as the bed-change threshold and elevation tolerance.
    sed_con.dz_hyd_update = 0.1f;
    if (mod_data::node_a.ubound() >= 2) {
        float v = 0.0f;
        if (parse_real(fit(mod_data::node_a(2).node_name, 16), v)) {
            sed_con.dz_hyd_update = v;
            sed_con.el_adj_tol = v;
        }
    }
    // f: silt and clay in gradation 1.
    for (int k = 1; k <= sed_con.class_coh_last; ++k)
        if (grad[0][k - 1] > 0.0f) sed_con.is_silt_used = true;
    for (int k = 1; k <= sed_con.last_clay_class; ++k)
        if (grad[0][k - 1] > 0.0f) sed_con.is_clay_used = true;
    // g: percent to fractions.
    for (int g = 0; g < 3; ++g)
        for (int k = 1; k <= num_class_max; ++k) s.grade.grad_a(g + 1, k) = grad[g][k - 1] / 100.0f;
    // h: "SED_TRAN" turns off the water-surface changes of the flow data.
    if (mod_data::node_a.ubound() >= 1 && rtrim(mod_data::node_a(1).node_name) == "SED_TRAN")
        mod_data::size.num_wsel_chg = 0;
    // i: Colby corrections.
    if (s.is_colby)
        sed_record([&] {
            // The file holds this record only when the set's Colby switch is on.
            FieldCursor c(f);
            s.is_colby_fines = c.l(8);
            s.is_colby_temp = c.l(8);
            s.is_colby_d50 = c.l(8);
        });
    // j: movable-bed stations and cumulative lengths of the sections.
    if (s.num_node > 0) {
        // Fewer lines than sediment nodes are accepted; only an excess is refused.
        if (num_lines > s.num_node)
            refuse(f, "parameter set " + std::to_string(i) + " gives " + std::to_string(num_lines) +
                          " section lines for " + std::to_string(s.num_node) + " sediment nodes");
        for (int32_t l = 1; l <= num_lines; ++l) {
            int32_t n = 0;
            float sta_l = 0.0f, sta_r = 0.0f, len = 0.0f;
            sed_record([&] {
                FieldCursor c(f);
                n = c.i(8);
                sta_l = c.f(8);
                sta_r = c.f(8);
                len = c.f(8);
            });
            // The node number comes from the file and indexes two tables below, so it is tested
            // first.
            if (n < 1 || n > num_node_model)
                refuse(f, "node " + std::to_string(n) + " lies outside nodes 1 to " + std::to_string(num_node_model));
            // The length is kept for a node of any type, while stations are stored only for cross
            // sections.
            sed_cum_length_a(n) = len;
            const node& nd = mod_data::node_a(n);
            if (nd.node_type == node_kind::cross_section) {
                if (nd.nxs < 1 || nd.nxs > sed_sta_a.ubound())
                    refuse(f, "node " + std::to_string(n) + " has no sediment section record");
                sed_sta& st = sed_sta_a(nd.nxs);
                st.sta_bound_a(1) = sta_l;
                st.sta_bound_a(2) = sta_r;
                // Leaves the section with the single range between the two stations just stored.
                st.num_bound = 0;
                st.is_multi_range = false;
            }
        }
    } else {
        s.num_node = s.node_last - s.node_first;
    }
    // k, l: transport functions.
    sed_record([&] { s.num_func = FieldCursor(f).i(8); });
    s.is_pot_a.fill(false);
    s.grain_shear_method = 0;
    for (int32_t l = 1; l <= s.num_func; ++l) {
        std::string name;
        sed_record([&] { name = rtrim(FieldCursor(f).a(80)); });
        for (int m = 1; m <= num_sed_function; ++m) {
            // The match is exact apart from trailing blanks. A name outside the table turns no
            // function on and the reading goes on.
            if (name != run_file_function_names[m - 1]) continue;
            // The table holds pointers to members of the set, in the same order as the names:
            // "MPM" is entry 4, so index 3 sets its switch and is_pot_a(4) is set with it.
            s.*sed_function_switch[m - 1] = true;
            s.is_pot_a(m) = true;
            if (m == 5) s.grain_shear_method = 1;  // Toffaleti: grain shear by its own method
            break;
        }
    }
    // m: profiles reported.
    sed_record([&] {
        const std::vector<bool> v = read_logical_list(f, job.num_prof);
        // Storage that is already large enough is kept. The lower limit of 0 keeps a negative
        // profile count from reaching the allocation.
        if (!s.prof_a.allocated() || s.prof_a.size() < job.num_prof) s.prof_a.allocate(std::max(job.num_prof, 0));
        for (int32_t k = 1; k <= job.num_prof; ++k) s.prof_a(k) = v[k - 1];
    });
}

// The run-file layout of parameter sets (records 1 to 13, then the class kinds).
void read_sed_layout(job_c& job, TextFile& f) {
    int32_t num_set = 0;
    sed_record([&] { num_set = FieldCursor(f).i(8); });
    job.w24 = num_set;
    // The room was fixed by alloc_from_model before the file was read, so a larger count cannot be
    // met here.
    if (num_set > sed_i_a.ubound())
        refuse(f, std::to_string(num_set) + " parameter sets; the model has room for " +
                      std::to_string(sed_i_a.ubound()));
    sed_con.class_first = 1;
    sed_con.class_sand_first = 6;
    sed_con.class_last = num_class_max;
    float class_upper[num_class_max];
    for (int k = 1; k <= num_class_max; ++k) class_upper[k - 1] = class_size_a(k).upper;
    // Allocated once and then shared by all sets, each of which writes only the nodes its lines
    // name.
    if (!sed_cum_length_a.allocated()) sed_cum_length_a.allocate(mod_data::node_a.ubound());
    for (int32_t i = 1; i <= num_set; ++i) read_set(job, f, i, class_upper);
    sed_set_class_kinds();
}

}  // namespace

// Scans the intervals of the curve and writes d only where one fits, so the caller's value
// survives when p is never bracketed. The scan does not stop at a match: on a curve that rises
// through p twice the last interval wins.
void sedlibgraindiameterfrompercentfiner(float p, int n, const float* size, const float* curve, float& d) {
    for (int k = 0; k + 1 < n; ++k) {
        const float g0 = curve[k], g1 = curve[k + 1];
        // A curve that jumps from below 1 to above 99 within one interval has no usable slope, so
        // every p gets the upper bound of that class.
        if (g0 < 1.0f && g1 > 99.0f) {
            d = size[k + 1];
        } else if (g0 < p && p <= g1) {
            const float l1 = std::log10(size[k + 1]), l0 = std::log10(size[k]);
            // Interpolates on the logarithm of size. With sizes 1 and 4, percentages 40 and 60 and
            // p = 50, the exponent is 0.602 - 0.602 * 0.5 = 0.301, so d is 2. The branch condition
            // makes g1 greater than g0, so the divisor is never zero.
            d = std::pow(10.0f, l1 - (l1 - l0) * (g1 - p) / (g1 - g0));
        }
    }
    // A diameter that started at zero and was never bracketed becomes a tiny positive number,
    // which still has a logarithm.
    if (d == 0.0f) d = 1.0e-10f;
}

void sed_read_stop(const IoError& e) { read_support::stop_on_field_error(sed_read_lines, e); }

void sed_read_refuse(const TextFile& f, const std::string& what) {
    std::vector<std::string> lines = sed_read_lines;
    lines.push_back(" " + f.path() + " line " + std::to_string(f.line_number()) + ": " + what);
    mod_writ::error_stop(lines);
}

// The caller must keep first and last inside node_a. Three cross sections and one bridge give
// num_node 4 and num_nxs 5; other node types are passed over, and an empty range gives zeros.
void sed_count_set_nodes(sed_i& s, int32_t first, int32_t last) {
    s.num_node = s.num_nxs = 0;
    for (int32_t n = first; n <= last; ++n) {
        const int32_t t = mod_data::node_a(n).node_type;
        if (t == node_kind::cross_section) {
            ++s.num_node;
            ++s.num_nxs;
        } else if (t == node_kind::bridge) {
            ++s.num_node;
            s.num_nxs += 2;
        }
    }
}

void sed_clear_class_kinds() { fill_all(false, is_cohesive_a, is_clay_a, is_silt_a, is_sand_a); }

void sed_set_class_kinds() {
    sed_con_rec& s = sed_con;
    sed_clear_class_kinds();
    // Sand starts at class 6 or at the first class in use if that is higher: a range from 8 marks
    // 8 and up.
    s.class_sand_first = std::max(s.class_first, 6);
    for (int32_t k = s.class_sand_first; k <= std::min(s.class_last, num_class_max); ++k) is_sand_a(k) = true;
    if (s.class_first == 1) is_clay_a(1) = true;
    for (int32_t k = std::max(s.class_first, 2); k <= 5; ++k) is_silt_a(k) = true;
    is_any_cohesive = s.class_first <= 5;
    float sum = 0.0f;
    int count = 0;
    // Only positive values enter the mean: 2.65 and 2.55 with the rest zero give 2.60. When none
    // is positive the whole table, mean included, becomes 2.65.
    for (int k = 1; k <= num_class_max; ++k)
        if (g_spec_g_a(k) > 0.0f) {
            sum += g_spec_g_a(k);
            ++count;
        }
    if (count > 0)
        g_spec_g_a(num_class_all) = sum / static_cast<float>(count);
    else
        g_spec_g_a.fill(2.65f);
}

void read_sed(job_c& job, int32_t unit) {
    defaults();
    // The transport route sizes its section records and returns, so the run-file layout is never
    // read for it.
    if (job.is_sed_transport) {
        ms_init_sed_xs(mod_data::size.num_xs);
        read_sed_trans(job, unit);
        return;
    }
    TextFile& f = read_support::read_guarded([&]() -> TextFile& { return units::get(unit).text_in(); });
    read_sed_layout(job, f);
}

namespace {

// The sediment records sized from the model counts before anything is read into them;
// the parameter sets are at least one per reach.
void alloc_from_model() {
    const auto& z = mod_data::size;
    // With 1 set and 3 reaches the second argument is 3.
    ms_init(z.num_prof, std::max(z.num_sed_i, z.num_reach), z.num_xs);
}

}  // namespace

void read_sed_after_unsteady(job_c& job) {
    // Without unsteady sediment this returns before touching anything, so records already filled
    // stay as they are.
    if (!job.is_unsteady_sed) return;
    alloc_from_model();
    read_sed(job, job.unit_un);
}

void read_sed_after_nodes(job_c& job) {
    // Sizing comes first because read_sed writes into these records.
    alloc_from_model();
    read_sed(job, job.unit_geo);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_read_lines);
}  // namespace wep
