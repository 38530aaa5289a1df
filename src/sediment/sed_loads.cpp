// Boundary and lateral sediment loads for one computation increment.
#include "sediment/sed_loads.h"

#include <algorithm>
#include <cmath>

#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

// Element i of a 1-based table, clamped into its range (an empty table reads 0).
float load_table_at(const Array1<float>& a, int32_t i) {
    if (!a.allocated() || a.ubound() < a.lbound()) return 0.0f;
    return a(std::clamp<int32_t>(i, a.lbound(), a.ubound()));
}

int32_t load_node_ics(int32_t node) {
    return node >= 1 && node <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(node) : 0;
}

bool is_reach_last(int32_t node) {
    if (node < 1 || node > mod_data::node_a.ubound()) return false;
    const int32_t r = mod_data::node_a(node).reach_pt;
    return r >= mod_data::reach.lbound() && r <= mod_data::reach.ubound() && mod_data::reach(r).node_last == node;
}

float load_ln_abs(float v) { return v != 0.0f ? std::log(std::fabs(v)) : 0.0f; }

// y at x on the table (x_a, column k of the class table grad) of n rows.
float load_class_at(const float* x_a, const Array2<float>& grad, int32_t k, int32_t n, float x) {
    int pos = 1;
    float y = 0.0f;
    aray_int(x_a, &grad(1, k), n, x, pos, y);
    return y;
}

// The flow of a lateral inflow hydrograph for profile p (quasi-unsteady) or now (unsteady).
float load_hydro_flow(const hydro_lat& h, bool is_unsteady, int32_t p) {
    if (is_unsteady) return h.flow;
    if (h.flow_a.allocated() && p >= h.flow_a.lbound() && p <= h.flow_a.ubound()) return h.flow_a(p);
    return h.flow;
}

// Loads given by grain class: rows per profile, or one series per class.
void grain_class_load(const sed_con_rec& con, bool is_unsteady, int32_t p, const sed_load& load,
                      Fixed1<float, num_class_all>& mass) {
    if (!is_unsteady) {
        for (int32_t m = 1; m <= std::min(load.num_grain, num_class_max); ++m) {
            const int32_t k = load.i_class_a(m);
            if (k < 1 || k > num_class_max || !load.prof_grain_load_a.allocated()) continue;
            const int32_t pp = std::clamp<int32_t>(p, 1, load.prof_grain_load_a.ubound(2));
            mass(k) += con.dt * load.prof_grain_load_a(m, pp) / 24.0f;
        }
        return;
    }
    const float t = 0.5f * (con.time_step_beg + con.time_end);
    for (int32_t m = 1; m <= load.grain_ts_a.ubound(); ++m) {
        const sed_grain_ts& ts = load.grain_ts_a(m);
        if (ts.i_class < 1 || ts.i_class > num_class_max || ts.num_time < 1) continue;
        // A series without an interval (a single value) holds its value for the whole run;
        // past its end the last value holds.
        const int32_t kk = ts.dt > 0.0f ? static_cast<int32_t>(t / ts.dt) + 1 : 1;
        mass(ts.i_class) += con.dt * load_table_at(ts.value_a, std::min(kk, ts.num_time)) / 24.0f;
    }
}

// Diversion of a negative hydrograph flow through the second, flow-sorted table.
void negative_flow_diversion(const sed_con_rec& con, int32_t node, const sed_load& load, float q, float f,
                             Fixed1<float, num_class_all>& mass, float& q_ch) {
    const float qn = md_node_flow(node);
    q_ch = qn;
    const float aq = std::fabs(q);
    const float qs = aq + qn;
    float m_sum = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) m_sum += mass(k);
    const int32_t n = load.num_rat;
    if (n < 1) return;
    // The table is sorted by the size of its flows: the gradation is read at |Q| against
    // the flows' magnitudes, as the load is read at ln|Q|.
    Array1<float> mag(n);
    for (int32_t r = 1; r <= n; ++r) mag(r) = std::fabs(load.rat2_q_a(r));
    float taken_load = 0.0f;
    if (load.is_rat2_load) {
        int pos = 1;
        float ln_l = 0.0f;
        aray_int(load.rat2_ln_q_a.data(), load.rat2_ln_load_a.data(), n, load_ln_abs(q), pos, ln_l);
        taken_load = std::exp(ln_l) * con.dt / 24.0f;
    }
    const float f_plain = std::clamp(qs <= 0.0f ? f : f * std::fabs(q / qs), 0.0f, 1.0f);
    for (int k = 1; k <= num_class_max; ++k) {
        float taken = mass(k), fk = f_plain;
        if (load.is_rat2_load) {
            taken = taken_load;
            fk = m_sum > 0.0f ? static_cast<float>(static_cast<double>(f) * mass(k) / m_sum) : 1.0f;
        }
        const float g = std::max(load_class_at(mag.data(), load.rat2_grad_a, k, n, aq), 0.0f);
        const float removed = std::min(taken * fk * g, mass(k));
        mass(k) = std::max(mass(k) - removed, 0.0f);
    }
}

// Diversion by a lateral structure: the share of the river's load that leaves with the
// structure's flow, by the table's gradation at the river flow.
void structure_diversion(int32_t node, const sed_load& load, float q_ch, Fixed1<float, num_class_all>& mass) {
    const int32_t ics = load_node_ics(node);
    const Array1<float>& q_lat = mod_un_data::q_lat_ics_a;
    if (ics - 1 < q_lat.lbound() || ics - 1 > q_lat.ubound()) return;
    const float d = -q_lat(ics - 1);
    if (!(d > 0.0f)) return;
    const int32_t r = load.num_rat;
    if (r < 1) return;
    int32_t n = 1;
    float w = 1.0f;
    if (r >= 2) {
        if (q_ch <= load.rat_q_a(1)) {
            n = 1;
            w = 1.0f;
        } else if (q_ch >= load.rat_q_a(r)) {
            n = r - 1;
            w = 0.0f;
        } else {
            int pos = 1;
            bool exact = false;
            findct(load.rat_q_a.data(), r, q_ch, pos, exact);
            n = exact ? pos : pos - 1;
            n = std::clamp<int32_t>(n, 1, r - 1);
            const float q1 = load.rat_q_a(n), q2 = load.rat_q_a(n + 1);
            w = exact || q2 == q1 ? 1.0f : std::clamp((q2 - q_ch) / (q2 - q1), 0.0f, 1.0f);
        }
    }
    const float f = d > std::fabs(q_ch) ? 1.0f : d / std::fabs(q_ch);
    for (int k = 1; k <= num_class_max; ++k) {
        const float g2 = r >= 2 ? load.rat_grad_a(n + 1, k) : 0.0f;
        const float g = w * load.rat_grad_a(n, k) + (1.0f - w) * g2;
        mass(k) = std::max(mass(k) - g * f * mass(k), 0.0f);
    }
}

}  // namespace

void sed_get_load(const sed_con_rec& con, int32_t node, const sed_load& load, Fixed1<float, num_class_all>& mass,
                  float& q_ch) {
    // The run kind of the loads is the sediment mode: the unsteady sediment mode takes the
    // loads of the time step; the quasi-unsteady run (every run outside that mode, although
    // its flow run record says unsteady) takes those of the flow profile and the increment.
    const bool is_unsteady = mod_sed::is_unsteady_sed;

    // Profile (or step) index.
    int32_t p = 1;
    if (!is_unsteady) {
        p = mod_data::npr;  // the profile whose hydraulics are in force (the node flows' profile)
    } else if (load.is_by_profile && con.time_step_beg > 0.0f && con.dt > 0.0f) {
        // The whole number of steps before this one. The step's start is a whole number of
        // steps held in single precision, whose quotient can fall just below that number
        // (5/6 h over 1/6 h gives 4.9999995): a quotient within round-off of a whole
        // number counts as that number, so that no value is skipped and none taken twice.
        const float steps = con.time_step_beg / con.dt;
        p = std::clamp<int32_t>(static_cast<int32_t>(steps + 1.0e-4f * std::max(steps, 1.0f)), 1,
                                std::max<int32_t>(load.num_prof_load, 1));
    }

    if (load.is_qvx_gc) {
        grain_class_load(con, is_unsteady, p, load, mass);
        return;
    }

    float load_total = 0.0f;  // L (tons/day)
    float ln_load = 0.0f;     // ln L
    bool is_ln_set = false;   // ln_load was taken from the table
    bool is_low_flow = false; // L came from the linear rule below the table
    float f = 1.0f;           // share of a uniform lateral inflow entering here

    if (load.is_by_profile) load_total = load_table_at(load.prof_load_a, p);

    if (load.is_time_series) {
        // A series load inside a reach, on no inflow hydrograph, enters with the section that
        // closes the interval below its node, where the start-up registers it: its own
        // section, which lists it as a lateral load of its node too, adds nothing, so that
        // it enters once. At a reach's last node the section after lies in another reach:
        // there the load enters with its own section instead.
        if (!load.is_us_end && !load.is_hydro_lat && !load.is_lw_div &&
            (node == load.node) != is_reach_last(load.node))
            return;
        const float t = is_unsteady ? con.time_step_beg + 0.5f * con.dt : con.time_beg;
        int32_t k = 1;
        if (load.num_ts >= 1) {
            int pos = 1;
            bool exact = false;
            findct(load.ts_time_a.data(), load.num_ts, t, pos, exact);
            k = std::clamp<int32_t>(exact ? pos : pos - 1, 1, load.num_ts);
        }
        load_total = load_table_at(load.ts_load_a, k);
    } else {
        // Flow for the rating table.
        float q = 0.0f;        // signed flow (0 for a reach's first node)
        float q_abs = 0.0f;
        bool is_flow = false;
        if (load.is_hydro_lat && !load.is_us_end) {
            const Array1<hydro_lat>& hl = mod_un_data::hydro_lat_a;
            if (load.i_hydro_lat < hl.lbound() || load.i_hydro_lat > hl.ubound()) return;
            const hydro_lat& h = hl(load.i_hydro_lat);
            if (h.is_uniform) {
                const int32_t pos = load_node_ics(node) - h.ics + 1;
                if (pos <= 1) return;
                q = load_hydro_flow(h, is_unsteady, p);
                if (!load.is_rat2) {
                    if (q < 0.0f) return;
                    if (load.num_rat >= 1 && q < load.rat_q_a(1) && load.rat_load_a(1) == 0.0f) return;
                }
                f = load_table_at(h.length_a, pos);
            } else {
                // The load enters with the inflow's water at the section that closes the
                // inflow's interval, the one after the inflow's own section (where the
                // start-up registers it): the section of the inflow's node, which lists the
                // load as a lateral load of its node too, adds nothing, so the load enters
                // once. (The load is linked to the inflow at the load's node, so the test is
                // on the section at hand, not on the load's node, which is always the
                // inflow's.)
                if (is_unsteady && h.node == node) return;
                if (load_node_ics(node) - h.ics + 1 <= 1) return;
                q = load_hydro_flow(h, is_unsteady, p);
            }
            q_abs = std::fabs(q);
            is_flow = true;
        } else if (load.is_us_end && !load.is_by_profile) {
            q_abs = std::fabs(md_node_flow(node));
            is_flow = true;
        }
        const float ln_q = load_ln_abs(q_abs);

        if (is_flow && load.is_rat2 && q < 0.0f) {
            negative_flow_diversion(con, node, load, q, f, mass, q_ch);
            return;
        }

        // Rating curve.
        const int32_t r = load.num_rat;
        if (is_flow && !load.is_by_profile && r >= 1) {
            const int32_t j = std::min<int32_t>(load.rat_q_a(1) == 0.0f ? 2 : 1, r);
            if (ln_q >= load.rat_ln_q_a(r)) {
                ln_load = load.rat_ln_load_a(r);
                is_ln_set = true;
            } else if (load.rat_q_a(j) > q_abs) {
                load_total = load.rat_load_a(j) * q_abs / load.rat_q_a(j);
                is_low_flow = true;
            } else {
                int pos = 1;
                aray_int(load.rat_ln_q_a.data(), load.rat_ln_load_a.data(), r, ln_q, pos, ln_load);
                is_ln_set = true;
            }
            if (is_ln_set) load_total = ln_load == 0.0f ? 0.0f : std::exp(ln_load);
        }
    }

    if (load.is_lw_div) {
        structure_diversion(node, load, q_ch, mass);
        return;
    }

    // Adding the load, spread over the classes by the table's gradation at this load.
    const float t_mass = load_total * con.dt / 24.0f;
    const int32_t r = load.num_rat;
    if (r < 1 || !(t_mass != 0.0f)) return;
    if (is_low_flow) {
        for (int k = 1; k <= num_class_max; ++k) mass(k) += load.rat_grad_a(1, k) * t_mass * f;
        return;
    }
    if (!is_ln_set) ln_load = load_ln_abs(load_total);
    for (int k = 1; k <= num_class_max; ++k) {
        const float g = std::max(load_class_at(load.rat_ln_load_a.data(), load.rat_grad_a, k, r, ln_load), 0.0f);
        mass(k) += g * t_mass * f;
    }
}

}  // namespace wep
