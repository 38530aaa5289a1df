// Boundary series at the end of a time step. See boundary_series.h.
#include "network/boundary_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_un_values.h"
#include "services/table_search.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/reach_records.h"
#include "state/unsteady_series.h"

namespace wep {

void series_search_forward(const Array1<float>& time_a, int32_t n, int32_t& k, float t) {
    if (n < 2) return;  // one point: constant, no interval to move
    k = std::clamp(k, 2, n);
    if (t > time_a(k)) {
        k = std::min(k + 1, n);
        while (t > time_a(k) && k < n) ++k;
    }
}

void series_search_both(const Array1<float>& time_a, int32_t n, int32_t& k, float t) {
    if (n < 2) return;
    if (time_a(2) >= t) {
        k = 2;
        return;
    }
    if (t >= time_a(n)) {
        k = n;
        return;
    }
    // First guess from the spacing of the first interval; a quotient outside the integer
    // range gives the smallest integer, which the clamp below turns into 2.
    const double q = static_cast<double>(t) / (static_cast<double>(time_a(2)) - static_cast<double>(time_a(1)));
    int32_t g = std::numeric_limits<int32_t>::min();
    if (std::isfinite(q) && q < 2147483647.0 && q > -2147483648.0) g = static_cast<int32_t>(q);
    k = std::max(std::min(g, n), 2);
    if (t > time_a(k)) {
        while (k < n && !(t < time_a(k))) ++k;
    } else if (time_a(k - 1) > t) {
        while (k > 2 && time_a(k - 1) > t) --k;
    }
}

float series_value(const Array1<float>& time_a, const Array1<float>& val_a, int32_t n, int32_t k, float t) {
    if (n < 2) return val_a(1);
    float y = 0.0f;
    intrpt(time_a(k - 1), time_a(k), t, val_a(k - 1), val_a(k), y);
    return y;
}

float series_inflow_value(const Array1<float>& time_a, const Array1<float>& val_a, int32_t n, int32_t k, float t) {
    const float y = series_value(time_a, val_a, n, k, t);
    // Past its last time a series follows its last interval; an inflow that ended at or
    // above zero does not turn into an outflow on the way.
    if (n >= 2 && t > time_a(n) && val_a(n) >= 0.0f && y < 0.0f) return 0.0f;
    return y;
}

namespace {

bool has_points(const Array1<float>& a, int32_t n) { return n >= 1 && a.allocated() && a.ubound() >= n; }

// Flow at t of the estimated series of an ungaged lateral inflow: linear between its
// values, held at the first and last value outside them; 0 while the series is empty.
float estimated_lateral_flow(const hydro_lat& h, float t) {
    const int32_t n = std::min<int32_t>(h.num_unga_t, static_cast<int32_t>(std::min(h.unga_time_a.size(), h.unga_q_a.size())));
    if (n < 1) return 0.0f;
    if (t <= h.unga_time_a(1)) return h.unga_q_a(1);
    if (t >= h.unga_time_a(n)) return h.unga_q_a(n);
    int hi = n;  // first time at or above t: unga_time_a(hi - 1) < t <= unga_time_a(hi)
    bool exact = false;
    findct(&h.unga_time_a(1), n, t, hi, exact);
    return series_value(h.unga_time_a, h.unga_q_a, n, hi, t);
}

// Value at t of a known interior series, with the missing-value rule of a series that
// begins with missing values: when ordinate k-1 is missing, the current value is ordinate
// k and the previous one undefined.
void kib_value(const hydro_kib& h, const Array1<float>& v, float t, float& now, float& prev) {
    const int32_t k = h.pt_now;
    if (h.is_first_missing && h.num_pt >= 2 && v(k - 1) > defined_limit) {
        now = v(k);
        prev = undefined;
        return;
    }
    prev = now;
    now = series_value(h.time_a, v, h.num_pt, k, t);
}

using search_fn = void (*)(const Array1<float>&, int32_t, int32_t&, float);

// Groundwater stage (and conductivity series) of a link at t.
void move_ground(hydro_ground& h, search_fn search, float t) {
    if (has_points(h.wsel_a, h.num_pt)) {
        search(h.time_a, h.num_pt, h.pt_now, t);
        h.wsel = series_value(h.time_a, h.wsel_a, h.num_pt, h.pt_now, t);
    }
    if (h.is_series2 && has_points(h.value2_a, h.num_pt2)) {
        search(h.time2_a, h.num_pt2, h.pt_now2, t);
        h.conductivity = series_value(h.time2_a, h.value2_a, h.num_pt2, h.pt_now2, t);
    }
}

// An observed or structure series at t, with the copies its readers use.
void move_other(hydro_other& h, search_fn search, float t) {
    if (!has_points(h.value_a, h.num_pt)) return;
    search(h.time_a, h.num_pt, h.pt_now, t);
    h.value = series_value(h.time_a, h.value_a, h.num_pt, h.pt_now, t);
    h.value1 = h.value2 = h.value3 = h.value;
}

void old_river_apply_first(float value) { mod_data::old_river.frac = value; }
void old_river_apply_second(float value) { mod_data::old_river.q_div_desired = value; }

}  // namespace

void hydro_update(float t, double dt_hours) {
    if (t < 0.0f) return;  // warm-up: the series keep their start values
    using namespace mod_un_data;

    // 1. Boundary hydrographs.
    for (int32_t i = 1; i <= total_un.n_hydro; ++i) {
        hydro& h = hydro_a(i);
        if (h.num_pt < 1) continue;
        series_search_forward(h.time_a, h.num_pt, h.pt_now, t);
        const int32_t k = h.num_pt < 2 ? 1 : h.pt_now;
        if (h.is_precip) {
            h.flow_prev = h.flow;
            // Step function: each ordinate holds over the interval that ends at it.
            h.flow = static_cast<double>(t) > h.time_a(h.num_pt) + dt_hours / 3.0 ? 0.0f : h.flow_a(k);
        }
        if ((h.is_stage || h.is_stage_flow) && has_points(h.stage_a, h.num_pt)) {
            h.stage_prev = h.stage;
            h.stage = series_value(h.time_a, h.stage_a, h.num_pt, h.pt_now, t);
        }
        if ((h.is_flow || h.is_stage_flow) && !h.is_precip && has_points(h.flow_a, h.num_pt)) {
            h.flow_prev = h.flow;
            h.flow = series_inflow_value(h.time_a, h.flow_a, h.num_pt, h.pt_now, t);
        }
        if (h.is_stage_flow && t > h.time_switch) {
            h.is_stage_now = false;
            h.is_flow_now = true;
        }
    }

    // 2. Known interior series.
    for (int32_t i = 1; i <= kib_total; ++i) {
        hydro_kib& h = hydro_kib_a(i);
        if (h.num_pt < 1) continue;
        series_search_forward(h.time_a, h.num_pt, h.pt_now, t);
        const bool is_st = h.is_stage || h.is_stage_flow;
        const bool is_fl = h.is_flow || h.is_stage_flow;
        if (!is_st && !is_fl) continue;  // cleared after its last time: imposes nothing
        if (h.is_first_missing) {
            const Array1<float>& v = is_st ? h.stage_a : h.flow_a;
            const int32_t k = h.num_pt < 2 ? 1 : h.pt_now;
            const bool on = (v(k) < defined_limit && t >= h.time_a(k)) || (k > 1 && v(k - 1) < defined_limit);
            if (on) {
                if (is_st) h.is_stage_now = true;
                if (h.is_flow && !h.is_stage_flow) h.is_flow_now = true;
            }
            if (!h.is_stage_now && !h.is_flow_now) continue;
        }
        if (t > h.time_a(h.num_pt)) {
            h.is_stage_flow = h.is_stage = h.is_flow = false;
            h.is_stage_now = h.is_flow_now = false;
            continue;
        }
        if (is_st && has_points(h.stage_a, h.num_pt)) kib_value(h, h.stage_a, t, h.stage, h.stage_prev);
        if (is_fl && has_points(h.flow_a, h.num_pt)) kib_value(h, h.flow_a, t, h.flow, h.flow_prev);
        if (h.is_stage_flow && t > h.time_switch) {
            h.is_stage_now = false;
            h.is_flow_now = true;
        }
    }

    // 3. Other observed series.
    for (int32_t i = 1; i <= size_un.num_other && i <= hydro_other_a.ubound(); ++i)
        move_other(hydro_other_a(i), series_search_forward, t);

    // 4. Lateral inflows.
    for (int32_t i = 1; i <= lat_total; ++i) {
        hydro_lat& h = hydro_lat_a(i);
        if (h.is_unga) {
            h.flow_prev = h.flow;
            h.flow = estimated_lateral_flow(h, t);
            continue;
        }
        if (!h.is_active || !has_points(h.flow_a, h.num_pt)) continue;
        series_search_forward(h.time_a, h.num_pt, h.pt_now, t);
        h.flow_prev = h.flow;
        h.flow = series_inflow_value(h.time_a, h.flow_a, h.num_pt, h.pt_now, t);
    }

    // 5. Groundwater links.
    for (int32_t i = 1; i <= ground_total; ++i) move_ground(hydro_ground_a(i), series_search_forward, t);

    // 6. Gate openings (the opening routine advances the interval and applies its own
    // missing-value rules).
    for (int32_t i = 1; i <= total_un.n_gate_time && i <= gate_time_a.ubound(); ++i) gate_time_opening(gate_time_a(i), t);

    // 7. Fraction diversion: first series = target fraction (stage ordinates), second
    // series = diverted flow (flow ordinates), both = flow until the switch time.
    if (is_old_river_hydro) {
        hydro_old_river_rec& d = hydro_old_river;
        if (d.num_pt >= 1) {
            series_search_forward(d.time_a, d.num_pt, d.pt_now, t);
            if (d.is_stage_flow && t > d.time_switch) {
                d.is_flow_now = false;
                d.is_stage_now = true;
            }
            if (d.is_flow || d.is_stage_flow) {
                d.flow = series_value(d.time_a, d.flow_a, d.num_pt, d.pt_now, t);
                old_river_apply_second(d.flow);
            }
            if (d.is_stage || d.is_stage_flow) {
                d.stage = series_value(d.time_a, d.stage_a, d.num_pt, d.pt_now, t);
                old_river_apply_first(d.stage);
            }
            read_un_values::is_old_river_frac_on = d.is_stage_now;
            read_un_values::is_old_river_flow_on = d.is_flow_now;
        }
    }
}

void hydro_restart(float t) {
    using namespace mod_un_data;

    for (int32_t i = 1; i <= total_un.n_hydro; ++i) {
        hydro& h = hydro_a(i);
        if (h.num_pt < 1) continue;
        series_search_both(h.time_a, h.num_pt, h.pt_now, t);
        const int32_t k = h.num_pt < 2 ? 1 : h.pt_now;
        if (h.is_precip) {
            h.flow_prev = h.flow;
            h.flow = h.flow_a(k);
        }
        if ((h.is_stage || h.is_stage_flow) && has_points(h.stage_a, h.num_pt))
            h.stage = series_value(h.time_a, h.stage_a, h.num_pt, h.pt_now, t);
        if ((h.is_flow || h.is_stage_flow) && !h.is_precip && has_points(h.flow_a, h.num_pt))
            h.flow = series_inflow_value(h.time_a, h.flow_a, h.num_pt, h.pt_now, t);
        if (h.is_stage_flow) {
            h.is_stage_now = h.time_switch >= t;
            h.is_flow_now = !h.is_stage_now;
        }
    }

    for (int32_t i = 1; i <= kib_total; ++i) {
        hydro_kib& h = hydro_kib_a(i);
        if (h.num_pt < 1) continue;  // inert series
        series_search_both(h.time_a, h.num_pt, h.pt_now, t);
        if ((h.is_stage || h.is_stage_flow || h.is_ungaged) && has_points(h.stage_a, h.num_pt))
            h.stage = series_value(h.time_a, h.stage_a, h.num_pt, h.pt_now, t);
        if ((h.is_flow || h.is_stage_flow || h.is_ungaged) && has_points(h.flow_a, h.num_pt))
            h.flow = series_value(h.time_a, h.flow_a, h.num_pt, h.pt_now, t);
        if (h.is_stage_flow) {
            h.is_stage_now = h.time_switch >= t;
            h.is_flow_now = !h.is_stage_now;
        }
    }

    for (int32_t i = 1; i <= size_un.num_other && i <= hydro_other_a.ubound(); ++i)
        move_other(hydro_other_a(i), series_search_both, t);

    for (int32_t i = 1; i <= lat_total; ++i) {
        hydro_lat& h = hydro_lat_a(i);
        if (h.is_unga) {
            h.flow = estimated_lateral_flow(h, t);
            continue;
        }
        if (!h.is_active || !has_points(h.flow_a, h.num_pt)) continue;
        series_search_both(h.time_a, h.num_pt, h.pt_now, t);
        h.flow = series_inflow_value(h.time_a, h.flow_a, h.num_pt, h.pt_now, t);
    }

    for (int32_t i = 1; i <= ground_total; ++i) move_ground(hydro_ground_a(i), series_search_both, t);

    for (int32_t i = 1; i <= total_un.n_gate_time && i <= gate_time_a.ubound(); ++i) {
        gate_time& g = gate_time_a(i);
        if (g.num_pt >= 2) series_search_both(g.time_a, g.num_pt, g.pt_now, t);
        gate_time_opening(g, t);
    }

    if (is_old_river_hydro) {
        hydro_old_river_rec& d = hydro_old_river;
        if (d.num_pt >= 1) {
            series_search_both(d.time_a, d.num_pt, d.pt_now, t);
            if (d.is_stage || d.is_stage_flow) {
                d.stage = series_value(d.time_a, d.stage_a, d.num_pt, d.pt_now, t);
                old_river_apply_first(d.stage);
            }
        }
    }
}

namespace {

// Where a series applies: the storage area of a storage-area node, else the river, reach
// and station of the node.
std::string series_place(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound()) return "node " + std::to_string(n);
    const node& nd = mod_data::node_a(n);
    if (nd.node_type == node_kind::storage_area && nd.type_pt >= 1 && nd.type_pt <= mod_data::store_a.ubound())
        return "Storage Area " + rtrim(mod_data::store_a(nd.type_pt).name);
    return "River " + rtrim(nd.river_name) + "  Reach " + rtrim(nd.reach_name) + "  RS " + trim(nd.rs_text);
}

// Where a 2D boundary line's series applies: the line and its 2D flow area.
std::string line_place(const hydro& h) {
    if (h.area_2d < 1 || h.area_2d > mod_q2d::q2d_area_a.ubound()) return "a 2D boundary line";
    const q2d_area& a = mod_q2d::q2d_area_a(h.area_2d);
    std::string line;
    if (h.is_flow && h.bc_line >= 1 && h.bc_line <= a.bc_hydro_a.ubound()) line = a.bc_hydro_a(h.bc_line).name;
    if (h.is_stage && h.bc_line >= 1 && h.bc_line <= a.bc_stage_a.ubound()) line = a.bc_stage_a(h.bc_line).name;
    return "2D boundary line " + blank_controls(rtrim(line)) + " of 2D flow area " + blank_controls(rtrim(a.name));
}

// The two warning lines of a series of the given kind at `place` whose last time t_last
// lies before the end of the window t_stop (hours from the window start).
void short_series(std::vector<std::string>& lines, const std::string& kind, const std::string& place, float t_last,
                  double t_stop) {
    const auto hours = [](double h) { return trim(fmt::F(h, 14, 2)) + " h"; };
    const double gap = t_stop - static_cast<double>(t_last);
    lines.push_back("Warning! The " + kind + " at " + place + " ends at " + hours(t_last) + ", " + hours(gap) +
                    " before the end of the simulation window (" + hours(t_stop) + "):");
    lines.push_back("   its values over the last " + hours(gap) + " are extrapolated along its last interval.");
}

// A series of n points (at least two: one point holds its value) that ends before t_stop;
// a thousandth of an hour is taken as the same time.
bool ends_before(const Array1<float>& time_a, int32_t n, double t_stop) {
    return n >= 2 && time_a.ubound() >= n && static_cast<double>(time_a(n)) < t_stop - 1.0e-3;
}

}  // namespace

std::vector<std::string> series_short_of_window_warnings(double t_stop, bool lines_2d) {
    using namespace mod_un_data;
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= total_un.n_hydro && i <= hydro_a.ubound(); ++i) {
        const hydro& h = hydro_a(i);
        if (h.is_precip || h.is_2d != lines_2d || !ends_before(h.time_a, h.num_pt, t_stop)) continue;
        const char* kind = h.is_stage_flow ? "stage and flow hydrograph"
                           : h.is_stage    ? "stage hydrograph"
                           : h.is_flow     ? "flow hydrograph"
                                           : nullptr;
        if (kind) short_series(lines, kind, h.is_2d ? line_place(h) : series_place(h.node), h.time_a(h.num_pt), t_stop);
    }
    if (lines_2d) return lines;
    for (int32_t i = 1; i <= lat_total && i <= hydro_lat_a.ubound(); ++i) {
        const hydro_lat& h = hydro_lat_a(i);
        if (!h.is_active || h.is_unga || !ends_before(h.time_a, h.num_pt, t_stop)) continue;
        short_series(lines, h.is_uniform ? "uniform lateral inflow hydrograph" : "lateral inflow hydrograph",
                     series_place(h.node), h.time_a(h.num_pt), t_stop);
    }
    // The series a structure's flow follows (observed series only compare, and a known
    // interior series ends with its last time)
    for (int32_t i = 1; i <= hydro_other_a.ubound(); ++i) {
        const hydro_other& h = hydro_other_a(i);
        if (!h.is_structure || h.is_observed || !ends_before(h.time_a, h.num_pt, t_stop)) continue;
        short_series(lines, "flow hydrograph of the structure", series_place(h.node), h.time_a(h.num_pt), t_stop);
    }
    for (int32_t i = 1; i <= ground_total && i <= hydro_ground_a.ubound(); ++i) {
        const hydro_ground& h = hydro_ground_a(i);
        if (!ends_before(h.time_a, h.num_pt, t_stop)) continue;
        short_series(lines, "groundwater stage series", series_place(h.is_store ? h.store_node : h.node_us),
                     h.time_a(h.num_pt), t_stop);
    }
    if (is_old_river_hydro && ends_before(hydro_old_river.time_a, hydro_old_river.num_pt, t_stop))
        short_series(lines, "series of the flow diversion",
                     series_place(mod_data::old_river_node_pt), hydro_old_river.time_a(hydro_old_river.num_pt), t_stop);
    return lines;
}

}  // namespace wep
