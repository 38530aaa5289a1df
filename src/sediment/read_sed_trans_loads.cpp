// Sediment boundary conditions of the plan route: the lateral-structure diversion list,
// the load records (boundary, lateral, lateral-structure and junction loads) with their
// tables, the load series of the plan file, and the load flags of the sections (see
// read_sed_trans.h). Flows in cfs, loads in tons/day as the run file holds them, series
// times in hours from the simulation start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_trans.h"
#include "services/calendar.h"
#include "services/interval_text.h"
#include "services/table_search.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/reach_records.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

using namespace mod_sed;


// A count read from the file that sizes what follows, bounded by what the file holds.
void check_count(const TextFile& f, long n, long per_line, const std::string& what) {
    if (n < 0 || n > read_support::count_room(f, per_line))
        sed_read_refuse(f, std::to_string(n) + " " + what + "; the file holds fewer");
}

// The keyword of a load: the first 8 characters, trailing blanks dropped, what follows
// the last blank.
std::string keyword_of(const std::string& text) {
    const std::string k = rtrim(fit(text, 8));
    const std::size_t b = k.find_last_of(' ');
    return b == std::string::npos ? k : k.substr(b + 1);
}

bool widens(float load) { return load > 0.0f && load < defined_limit; }

void widen_class_range(int32_t k) {
    sed_con.class_first = std::min(sed_con.class_first, k);
    sed_con.class_last = std::max(sed_con.class_last, k);
}

// A row of a load table of a source load (rating curve or series): its load (tons/day, at index o) and its 20 class values are blank or
// finite and not below 0 (a negative load would take sediment out as a negative
// concentration); a flow before them is a finite number.
void check_load_row(const TextFile& f, const std::string& record, const char* table, int32_t r, const std::vector<float>& v,
                    std::size_t o) {
    for (std::size_t k = 0; k < v.size(); ++k) {
        const float x = v[k];
        const bool ok = k < o ? std::isfinite(x) : std::isfinite(x) && x >= 0.0f;
        if (ok) continue;
        const std::string what = k < o ? "flow" : (k == o ? "load" : "class " + std::to_string(k - o) + " value");
        sed_read_refuse(f, record + " " + table + " row " + std::to_string(r) + ": " + what + " " + g7_text(static_cast<double>(x)) + "; " +
                               (k < o ? "a finite number" : "a blank or a number at or above 0") + " expected");
    }
}

// A row of a load table whose class values are the gradation of its load (a rating curve
// or a series' table): with a load, the 20 class fractions share it out whole, so they sum
// to 1. A row without a load (0 or blank) gives nothing and may hold any fractions.
void check_load_gradation(const TextFile& f, const std::string& record, const char* table, int32_t r,
                          const std::vector<float>& v, std::size_t o) {
    if (!widens(v[o])) return;
    double sum = 0.0;
    for (std::size_t k = o + 1; k < v.size(); ++k) sum += static_cast<double>(v[k]);
    constexpr double tol = 0.005;
    if (std::fabs(sum - 1.0) <= tol) return;
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", sum);
    sed_read_refuse(f, record + " " + table + " row " + std::to_string(r) + ": the class fractions of its load sum to " +
                           b + "; they must sum to 1");
}

// The load kinds the run computes.
bool is_load_kind(const std::string& kw) {
    static const char* const kinds[] = {"RC", "TS", "TSGC", "EQ", "QVX_GC", "LW_Div", "J_GC_Div", "Q_Wtd", "J_Thresh",
                                        "J_THRESH"};
    for (const char* k : kinds)
        if (kw == k) return true;
    return false;
}

// The lateral load i entering section x (at most 4 a section).
void register_lateral(const TextFile& f, int32_t i, int32_t x, bool is_lw) {
    sed_xs& s = sed_xs_a(x);
    if (s.num_lat_load >= 4)
        sed_read_refuse(f, "load " + std::to_string(i) + " would be the fifth lateral load of cross section " +
                               std::to_string(x) + "; a section takes at most 4");
    ++s.num_lat_load;
    s.lat_load_a(s.num_lat_load) = i;
    if (is_lw) {
        s.is_load_bc = true;
        s.is_bc_load = false;
    }
    s.is_lat_load = true;
}

}  // namespace

void read_sed_trans_load_ts(const HdfReader& rd, hid_t group, sed_load& load) {
    // A value of a series dataset that no series can hold: its row (from 1) and column.
    const auto refuse_value = [&rd](hid_t d, hsize_t row, hsize_t col, float v, const char* expected) {
        rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " row " + std::to_string(row + 1) + " column " +
                std::to_string(col + 1) + ": value " + g7_text(static_cast<double>(v)) + "; " + expected + " expected");
    };
    // 1: the series rows: rate of each interval and its start time. A duration and a load
    // are numbers at or above 0 (not blank).
    const HdfId dl = rd.dataset(group, "Loads");
    const HdfArray<float> rows = rd.reals(dl, 2, 2);
    const hsize_t n = rows.rows();
    for (hsize_t k = 0; k < n; ++k)
        for (hsize_t c = 0; c < 2; ++c)
            if (!(rows.at(k, c) >= 0.0f && rows.at(k, c) < defined_limit))
                refuse_value(dl, k, c, rows.at(k, c), c == 0 ? "a duration (h) at or above 0" : "a load at or above 0");
    std::vector<double> t(n);
    std::vector<float> rate(n);
    double sum = 0.0;
    for (hsize_t k = 0; k < n; ++k) {
        const float d = rows.at(k, 0), l = rows.at(k, 1);
        rate[k] = d > 0.0f ? l * 24.0f / d : 0.0f;
        t[k] = sum;
        sum += d;
    }
    // 3-6: a fixed start moves the times to the simulation start and drops the rows
    // before the interval in which the simulation starts.
    hsize_t first = 0;
    if (rd.attr_text_size(group, "Start Time Type") == 5) {
        // A date and time that do not convert would shift the series by an arbitrary
        // amount: they stop the run, naming the values.
        auto minutes = [&rd](const std::string& date, std::string time, const std::string& what) {
            int32_t jul = 0, status = 0;
            datjul(fit(date, 9), jul, status);
            time = fit(time, 4);
            if (time == "2400") {
                ++jul;
                time = "0000";
            }
            int32_t h = 0, m = 0;
            if (status != 0 || !parse_int(time.substr(0, 2), h) || !parse_int(time.substr(2, 2), m))
                rd.fail(what + " \"" + blank_controls(rtrim(date)) + " " + blank_controls(time) +
                        "\" is not a date ddMMMyyyy and a time hhmm");
            return static_cast<double>(jul) * 1440.0 + h * 60.0 + m;
        };
        const double m1 = minutes(rd.attr_text(group, "Fixed Start Date"), rd.attr_text(group, "Fixed Start Time"),
                                  hdf_attr_label(group, "Fixed Start Date") + " and Time");
        const double m0 = minutes(mod_time::date_start.substr(0, std::min<std::size_t>(9, mod_time::date_start.size())),
                                  mod_time::ch_time_start, "the simulation start");
        const double shift = (m0 - m1) / 60.0;
        std::vector<float> tf(n);
        for (hsize_t k = 0; k < n; ++k) {
            t[k] -= shift;
            tf[k] = static_cast<float>(t[k]);
        }
        int pos = 1;
        bool exact = false;
        if (n > 0) findct(tf.data(), static_cast<int>(n), 0.0f, pos, exact);
        if (!exact) --pos;
        pos = std::max(pos, 1);
        first = static_cast<hsize_t>(pos - 1);
    }
    const hsize_t kept = n > first ? n - first : 0;
    load.num_ts = static_cast<int32_t>(kept);
    load.ts_time_a.allocate(static_cast<long>(kept));
    load.ts_load_a.allocate(static_cast<long>(kept));
    for (hsize_t k = 0; k < kept; ++k) {
        load.ts_time_a(static_cast<long>(k) + 1) = static_cast<float>(t[first + k]);
        load.ts_load_a(static_cast<long>(k) + 1) = rate[first + k];
    }
    load.is_by_profile = load.is_ts = false;
    load.is_time_series = true;
    // Gradation table: row 1 the loads, rows 2-21 the class amounts, normalised.
    const HdfId dg = rd.dataset(group, "Gradation Data");
    HdfArray<float> g = rd.reals(dg, 2, 1);
    if (g.rows() < 1 + num_class_max)
        rd.fail(hdf_dataset_label(dg) + " of " + sed_plan_file_name() + " has " + std::to_string(g.rows()) +
                " rows; at least 21 expected");
    // A blank reads 0; every other value is a finite load or class amount at or above 0.
    for (hsize_t r = 0; r < g.rows(); ++r)
        for (hsize_t c = 0; c < g.cols(); ++c) {
            float& v = g.v[r * g.cols() + c];
            if (v > defined_limit && std::isfinite(v)) v = 0.0f;
            if (!(std::isfinite(v) && v >= 0.0f))
                refuse_value(dg, r, c, v, r == 0 ? "a blank or a load at or above 0" : "a blank or a class amount at or above 0");
        }
    const hsize_t m = g.cols();
    load.num_rat = static_cast<int32_t>(m);
    ms_init_sed_load_rat(load);
    int32_t lo = num_class_max + 1, hi = 0;
    for (hsize_t j = 0; j < m; ++j) {
        const long e = static_cast<long>(j) + 1;
        load.rat_load_a(e) = g.at(0, j);
        if (g.at(0, j) != 0.0f) load.rat_ln_load_a(e) = std::log(std::fabs(g.at(0, j)));
        float s = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) {
            const float v = g.at(static_cast<hsize_t>(k), j);
            load.rat_grad_a(e, k) = v;
            s += v;
            if (v > 0.0f) {
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        }
        if (s > 0.0f)
            for (int k = 1; k <= num_class_max; ++k) load.rat_grad_a(e, k) /= s;
    }
    if (hi > 0) {
        sed_con.class_first = std::min(sed_con.class_first, lo);
        sed_con.class_last = std::max(sed_con.class_last, hi);
    }
}

void read_sed_trans_loads(const HdfReader& rd, const job_c& job, TextFile& f, const sed_trans_groups& g) {
    // 1-3: the lateral structures with a sediment diversion.
    try {
        while (rtrim(f.line()) != "Section - Lateral Structures") {
        }
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
    int32_t n_lw = 0;
    sed_record([&] { n_lw = FieldCursor(f).i(8); });
    check_count(f, n_lw, 1, "lateral structures with a sediment diversion");
    ms_init_sed_lw(n_lw);
    for (int32_t k = 1; k <= n_lw; ++k)
        sed_record([&] {
            FieldCursor c(f);
            sed_lw_a(k, 1) = c.i(8);
            sed_lw_a(k, 2) = c.i(8);
        });
    // 4-5: label line and the load count.
    sed_record([&] { (void)f.line(); });
    int32_t num_load = 0;
    sed_record([&] { num_load = FieldCursor(f).i(8); });
    check_count(f, num_load, 1, "load records");
    sed_con.num_load = num_load;
    ms_init_sed_load(num_load);
    // The two "Bed Change" switches.
    if (hdf_attri_scalar_r_read(g.bed_change, "Fill Channel MBL") < 0.5f) is_can_sed_sta_movable_expand = false;
    if (hdf_attr_exists(g.bed_change, "OB_SPI_Erode") > 0) {
        const std::string ob = hdf_attri_scalar_ch_read(g.bed_change, "OB_SPI_Erode", 1);
        if (ob == "1" && !sed_i_a(1).is_deposit_by_area) is_sed_reduce_ob = true;
    }
    const bool has_series = g.time_series >= 0;
    const int32_t num_node = std::min(job.num_node, static_cast<int32_t>(mod_data::node_a.ubound()));

    for (int32_t i = 1; i <= num_load; ++i) {
        sed_load& L = sed_load_a(i);
        L.is_eq = L.is_by_profile = L.is_ts = L.is_qvx_gc = L.is_rc = L.is_junc_div = L.is_q_wtd = L.is_junc_thresh =
            L.is_junc_gc = L.is_time_series = L.is_us_end = L.is_hydro_lat = false;
        std::string text;
        sed_record([&] {
            FieldCursor c(f);
            L.node = c.i(8);
            text = c.a(40);
        });
        const std::string kw = keyword_of(text);
        const bool is_junc_kw = kw == "J_GC_Div" || kw == "Q_Wtd" || kw == "J_Thresh" || kw == "J_THRESH";
        const std::string record = "load " + std::to_string(i) + " (" + kw + ")";
        if (!is_load_kind(kw))
            sed_read_refuse(f, "load " + std::to_string(i) + " has the kind \"" + blank_controls(rtrim(fit(text, 8))) +
                                   "\"; one of RC, TS, TSGC, EQ, QVX_GC, LW_Div, J_GC_Div, Q_Wtd or J_Thresh is expected");
        // The location: a junction, or a node of the model.
        int32_t x = 0;
        bool is_boundary = false;
        if (is_junc_kw) {
            if (L.node < 1 || L.node > sed_junction_a.ubound())
                sed_read_refuse(f, record + " names junction " + std::to_string(L.node) + "; the model has " +
                                       std::to_string(sed_junction_a.ubound()));
        } else {
            if (L.node < 1 || L.node > num_node)
                sed_read_refuse(f, record + " names node " + std::to_string(L.node) + ", outside nodes 1 to " +
                                       std::to_string(num_node));
            const node& nd = mod_data::node_a(L.node);
            if (kw != "LW_Div") {
                x = nd.nxs;
                if (x < 1 || x > sed_xs_a.ubound())
                    sed_read_refuse(f, record + " names node " + std::to_string(L.node) +
                                           ", which has no cross section");
            }
            const int32_t r = nd.reach_pt;
            if (r >= 1 && r <= mod_data::reach.ubound())
                is_boundary = L.node == mod_data::reach(r).node_first || L.node == mod_data::reach(r).node_last;
        }
        // 4: flags of the keyword.
        if (kw == "RC") L.is_rc = true;
        if (kw == "TS" || kw == "TSGC") L.is_ts = true;
        if (kw == "EQ") L.is_eq = true;
        if (kw == "QVX_GC") L.is_qvx_gc = true;
        if (kw == "LW_Div") L.is_lw_div = true;
        if (is_junc_kw) L.is_junc_div = true;
        if (kw == "J_GC_Div") {
            L.is_junc_gc = true;
            sed_junction_a(L.node).is_gc_div = true;
        }
        if (kw == "Q_Wtd") {
            L.is_q_wtd = true;
            sed_junction_a(L.node).is_q_wtd = true;
        }
        if (kw == "J_Thresh" || kw == "J_THRESH") {
            L.is_junc_thresh = true;
            sed_junction& j = sed_junction_a(L.node);
            j.is_thresh = true;
            int32_t v = 0;
            if (!parse_int(fit(text, 16).substr(8, 8), v))
                read_support::stop_on_io_error(FieldError(f.path(), f.line_number(), 17, fit(text, 16).substr(8, 8)));
            j.threshold = v;
            continue;
        }
        L.is_by_profile = L.is_ts || L.is_qvx_gc;
        // 6: section flags.
        if (kw == "J_GC_Div") {
            sed_junction_a(L.node).is_gc_load = true;
            sed_junction_a(L.node).i_load = i;
        } else if (kw != "Q_Wtd" && kw != "LW_Div" && is_boundary) {
            sed_xs_a(x).is_load_bc = true;
            sed_xs_a(x).is_bc_load = L.is_eq;
        }
        if (L.is_eq) continue;
        // 8: lateral registration.
        if (!is_junc_kw) {
            if (L.is_lw_div) {
                const node& nd = mod_data::node_a(L.node);
                const int32_t s = nd.type_pt;
                if (nd.node_type != node_kind::lateral_structure || s < 1 || s > mod_data::l_weir_i_a.ubound())
                    sed_read_refuse(f, record + " names node " + std::to_string(L.node) +
                                           ", which is not a lateral structure");
                const lw_side& hw = mod_data::l_weir_i_a(s).hw;
                const long last = std::min<long>(hw.num, hw.node_a.ubound());
                for (long k = 2; k <= last; ++k) {
                    const int32_t nk = hw.node_a(k);
                    const int32_t xk = nk >= 1 && nk <= num_node ? mod_data::node_a(nk).nxs : 0;
                    if (xk < 1 || xk > sed_xs_a.ubound())
                        sed_read_refuse(f, record + ": node " + std::to_string(nk) + " of its structure has no cross section");
                    register_lateral(f, i, xk, true);
                }
            } else {
                // A boundary load enters its section's list too: the section's bed update
                // adds the loads of the list, and the segment's entering load is cleared
                // for it (is_load_bc stays as set above).
                register_lateral(f, i, x, false);
            }
        }
        // 9: per-profile data.
        const bool per_prof = L.is_by_profile;
        if (per_prof) {
            // One value per time step in the unsteady sediment mode, else one per flow
            // profile of the quasi-unsteady run (whose flow run record says unsteady too).
            L.num_prof_load = is_unsteady_sed ? mod_un_data::time_steps_total : job.num_prof;
            if (L.is_ts) {
                check_count(f, L.num_prof_load, 10, "per-profile loads of " + record);
                ms_init_sed_load_only_prof(L);
                sed_record([&] {
                    const std::vector<float> v = read_real_list(f, L.num_prof_load, 10, 8);
                    for (int32_t k = 1; k <= L.num_prof_load; ++k) L.prof_load_a(k) = v[static_cast<std::size_t>(k - 1)];
                });
                if (has_series) {
                    const node& nd = mod_data::node_a(L.node);
                    const std::string name = cut("River: " + rtrim(nd.river_name) + " Reach: " + rtrim(nd.reach_name) +
                                                     " RS: " + rtrim(nd.rs_text),
                                                 80);
                    const HdfId grp = rd.group(g.time_series, name);
                    read_sed_trans_load_ts(rd, grp, L);
                }
            } else {  // "QVX_GC"
                sed_record([&] { L.num_grain = FieldCursor(f).i(8); });
                if (L.num_grain < 0 || L.num_grain > num_class_max)
                    sed_read_refuse(f, record + " has " + std::to_string(L.num_grain) + " class rows; at most 20");
                if (is_unsteady_sed) {
                    L.grain_ts_a.allocate(L.num_grain);
                    for (int32_t j = 1; j <= L.num_grain; ++j) {
                        sed_grain_ts& ts = L.grain_ts_a(j);
                        std::string interval;
                        sed_record([&] {
                            FieldCursor c(f);
                            ts.i_class = c.i(8);
                            interval = c.a(8);
                            ts.num_time = c.i(8);
                        });
                        if (ts.i_class < 1 || ts.i_class > num_class_max)
                            sed_read_refuse(f, record + " names grain class " + std::to_string(ts.i_class));
                        // The series interval: without it a series of several values would
                        // give its first value at every step. A single value holds for the
                        // whole run whatever the interval says.
                        std::string text = trim(interval);
                        const float hours = text.empty() ? interval_unreadable : jov_int_to_hr(text);
                        if (hours > 0.0f && std::isfinite(hours))
                            ts.dt = hours;
                        else if (ts.num_time > 1)
                            sed_read_refuse(f, record + " has a class series of grain class " + std::to_string(ts.i_class) +
                                                   " with the interval \"" + rtrim(interval) +
                                                   "\", which is not a time interval (such as 1HOUR or 15MIN)");
                        // The class enters the run's range, as in the per-profile layout: the
                        // sweep carries only the classes of the range, and a load of a class
                        // outside it would be dropped unbooked.
                        widen_class_range(ts.i_class);
                        check_count(f, ts.num_time, 10, "values of a class series of " + record);
                        ts.value_a.allocate(ts.num_time);
                        sed_record([&] {
                            const std::vector<float> v = read_real_list(f, ts.num_time, 10, 8);
                            for (int32_t k = 1; k <= ts.num_time; ++k) ts.value_a(k) = v[static_cast<std::size_t>(k - 1)];
                        });
                    }
                } else {
                    check_count(f, L.num_prof_load, 10, "per-profile loads of " + record);
                    ms_init_sed_load_grain_prof(L, L.num_grain);
                    for (int32_t j = 1; j <= L.num_grain; ++j) {
                        sed_record([&] { L.i_class_a(j) = FieldCursor(f).i(8); });
                        if (L.i_class_a(j) < 1 || L.i_class_a(j) > num_class_max)
                            sed_read_refuse(f, record + " names grain class " + std::to_string(L.i_class_a(j)));
                        sed_record([&] {
                            const std::vector<float> v = read_real_list(f, L.num_prof_load, 10, 8);
                            for (int32_t k = 1; k <= L.num_prof_load; ++k)
                                L.prof_grain_load_a(j, k) = v[static_cast<std::size_t>(k - 1)];
                        });
                        widen_class_range(L.i_class_a(j));
                    }
                }
            }
        } else {
            L.num_prof_load = 0;
        }
        // 10: the load table.
        if (L.is_qvx_gc || L.is_q_wtd) continue;
        int32_t rows = 0, method = 0;
        sed_record([&] {
            FieldCursor c(f);
            rows = c.i(8);
            method = c.i(8);
        });
        check_count(f, rows, 1, "table rows of " + record);
        const bool retained = !has_series || L.is_rc;
        L.is_rat2 = method == 1 && !L.is_lw_div && !is_junc_kw && retained;
        if (retained) {
            L.num_rat = rows;
            ms_init_sed_load_rat(L);
        }
        for (int32_t r = 1; r <= rows; ++r) {
            std::vector<float> v;
            sed_record([&] { v = read_real_list(f, (per_prof ? 1 : 2) + num_class_max, 22, 8); });
            const std::size_t o = per_prof ? 0 : 1;
            if (L.is_rc || L.is_ts) check_load_row(f, record, "table", r, v, o);
            if (!retained) continue;
            if (L.is_rc || L.is_ts) check_load_gradation(f, record, "table", r, v, o);
            L.rat_q_a(r) = per_prof ? 0.0f : v[0];
            L.rat_load_a(r) = v[o];
            for (int k = 1; k <= num_class_max; ++k) L.rat_grad_a(r, k) = v[o + static_cast<std::size_t>(k)];
        }
        for (int32_t r = 1; r <= L.num_rat && retained; ++r) {
            if (L.rat_q_a(r) != 0.0f) L.rat_ln_q_a(r) = std::log(std::fabs(L.rat_q_a(r)));
            const float ld = L.rat_load_a(r);
            if (ld != 0.0f && ld < defined_limit) L.rat_ln_load_a(r) = std::log(std::fabs(ld));
            if (widens(ld))
                for (int k = 1; k <= num_class_max; ++k)
                    if (L.rat_grad_a(r, k) > 0.0f) widen_class_range(k);
        }
        // 11: the second table, flows made ascending.
        if (L.is_rat2) {
            std::vector<std::vector<float>> t2(static_cast<std::size_t>(rows));
            for (int32_t r = 0; r < rows; ++r) {
                sed_record([&] { t2[static_cast<std::size_t>(r)] = read_real_list(f, 22, 22, 8); });
                if (L.is_rc || L.is_ts) check_load_row(f, record, "second table", r + 1, t2[static_cast<std::size_t>(r)], 1);
            }
            const bool forward = rows > 0 && std::fabs(t2.back()[0]) > std::fabs(t2.front()[0]);
            for (int32_t r = 1; r <= rows; ++r) {
                const std::vector<float>& v = t2[static_cast<std::size_t>(forward ? r - 1 : rows - r)];
                L.rat2_q_a(r) = v[0];
                L.rat2_load_a(r) = v[1];
                for (int k = 1; k <= num_class_max; ++k) L.rat2_grad_a(r, k) = v[1 + static_cast<std::size_t>(k)];
            }
            L.is_rat2_load = !(rows > 0 && L.rat2_load_a(1) > defined_limit);
            if (L.is_rat2_load)
                for (int32_t r = 1; r <= rows; ++r) {
                    if (L.rat2_q_a(r) != 0.0f) L.rat2_ln_q_a(r) = std::log(std::fabs(L.rat2_q_a(r)));
                    const float ld = L.rat2_load_a(r);
                    if (ld != 0.0f && ld < defined_limit) L.rat2_ln_load_a(r) = std::log(std::fabs(ld));
                }
        }
    }
    sed_con.i_class_last_load = sed_con.class_last;
}

}  // namespace wep
