// The 1D/2D redo of a time step, 2D side: the redo switches and largest errors of the step
// (the rest of module mod_redo; the plan settings are in state/q2d_area.h), the connection
// state of reach ends joined to 2D areas, the two comparisons of those ends with brackets and
// relaxation, and the step-start copies of the areas' volume accumulators.

#include "coupling/q2d_redo.h"

#include <algorithm>
#include <cmath>

#include "coupling/q2d_run.h"
#include "core/state_reset.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/reach_2d_link.h"

namespace wep {

namespace {

namespace mr = mod_redo;

// f(line) for every boundary line of the four kinds of an area, in one fixed order.
template <class F>
void each_line(q2d_area& a, F&& f) {
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_nd, a.bc_nd_a.size()); ++k) f(a.bc_nd_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_rc, a.bc_rc_a.size()); ++k) f(a.bc_rc_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_hydro, a.bc_hydro_a.size()); ++k) f(a.bc_hydro_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_stage, a.bc_stage_a.size()); ++k) f(a.bc_stage_a(k));
}

// Step-start copies of the volume accumulators of one area (line volumes in each_line order).
struct vol_beg_copy {
    double vol_in = 0.0, vol_out = 0.0, vol_reach_in = 0.0, vol_reach_out = 0.0;
    std::vector<double> line_vol;
};
std::vector<vol_beg_copy> vol_beg;

long area_count(const q2d_run& run) {
    return std::min<long>({static_cast<long>(mod_q2d::num_q2d), mod_q2d::q2d_area_a.size(), run.states.size()});
}

// The flow the 2D side gives an upstream end (blended with the base flow during the warm-up
// with ramped flows).
float flow_2d(const redo_us_end& e) {
    if (!mod_time::is_ratio_warmup_flow) return e.q_2d;
    const float rw = mod_time::ratio_warmup_flow;
    return rw * e.q_warmup + (1.0f - rw) * e.q_2d;
}

// Each reach joined to each area, in area and list order, given to f(reach, area number);
// a reach number outside the list is passed over.
template <class F>
void each_area_reach(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas, F&& f) {
    for (std::size_t ka = 0; ka < areas.size(); ++ka) {
        const int32_t k = static_cast<int32_t>(ka) + 1;
        for (const int32_t r : areas[ka].reach_num) {
            if (r < 1 || r > static_cast<int32_t>(reaches.size())) continue;
            f(reaches[static_cast<std::size_t>(r - 1)], k);
        }
    }
}

// Compares both ends of every reach joined to every area, in area and list order. With
// is_iter, the largest errors are recorded and the assumed stage alternates by pass (the
// redo pass of the step's clock). Returns true when some connection is apart.
bool compare_ends(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas, bool is_iter,
                  int32_t redo_pass) {
    bool is_apart = false;
    each_area_reach(reaches, areas, [&](redo_reach& rr, int32_t k) {
        redo_us_end& us = rr.us;
        if (us.is_2d && us.nqd == k) {
            const float f1 = us.q_bc, f2 = flow_2d(us);
            const float d = f1 - f2;
            const float m = std::max(std::fabs(f1), std::fabs(f2));
            if (m != 0.0f && std::fabs(d) > mr::redo_1d_2d_q_min_tol && std::fabs(d) / m > mr::redo_1d_2d_q_tol) {
                is_apart = true;
                if (is_iter) {
                    const float rel = std::fabs(d) / m / mr::redo_1d_2d_q_tol;
                    const float e = mr::redo_1d_2d_q_min_tol == 0.0f
                                        ? rel
                                        : std::min(std::fabs(d) / mr::redo_1d_2d_q_min_tol, rel);
                    if (e > mr::redo_q_err_ratio) {
                        mr::redo_q_err = d;
                        mr::redo_q_err_ratio = e;
                        mr::node_q_err = rr.node_us;
                    }
                }
            }
            us.q_upper = std::min(us.q_upper, std::max(f1, f2));
            us.q_lower = std::max(us.q_lower, std::min(f1, f2));
            us.q_assumed = 0.5f * us.q_upper + 0.5f * us.q_lower;
            us.q_last = f1;
            us.is_redo_q = true;
        }
        redo_ds_end& ds = rr.ds;
        if (ds.is_2d && ds.nqd == k && !ds.is_rating_bc && !ds.is_critical_bc) {
            ds.is_redo_wsel = false;
            const float s1 = ds.wsel_bc, s2 = ds.wsel_2d;
            const float d = s1 - s2;
            const bool is_stage_apart = std::fabs(d) > mr::redo_1d_2d_wsel_tol;
            ds.wsel_upper = std::min(ds.wsel_upper, std::max(s1, s2));
            ds.wsel_lower = std::max(ds.wsel_lower, std::min(s1, s2));
            if (is_stage_apart) {
                is_apart = true;
                if (!is_iter) {
                    ds.wsel_assumed = 0.9f * s2 + 0.1f * s1;
                } else {
                    const float e = std::fabs(d) / mr::redo_1d_2d_wsel_tol;
                    if (e > mr::redo_wsel_err_ratio) {
                        mr::redo_wsel_err = std::fabs(d);
                        mr::redo_wsel_err_ratio = e;
                        mr::node_wsel_err = rr.node_ds;
                    }
                    // The bracket assumes the area's stage does not move with the stage
                    // assumed for the reach; when it does, the bounds cross and their
                    // midpoint stays put pass after pass: the relaxed value is taken then.
                    const bool is_bracket = ds.wsel_lower <= ds.wsel_upper;
                    ds.wsel_assumed = redo_pass % 2 == 0 && is_bracket
                                          ? 0.5f * ds.wsel_upper + 0.5f * ds.wsel_lower
                                          : 0.7f * s2 + 0.3f * s1;
                }
                ds.wsel_last = s1;
                ds.is_redo_wsel = true;
            }
        }
    });
    return is_apart;
}

void set_redo_switches() { mr::is_redo_1d_2d = mr::is_redo_1d = mr::is_redo_2d = mr::is_redo_q2d_restart = true; }

// An area with the boundary volume check whose last solve found a structure drawing more from a
// cell than it held: the step is solved again, its structures capped at what the cells held.
// The recomputed flow of a structure whose cell the solve left dry is 0, which its own check
// passes over, so the shortfall itself must hold the step back.
bool is_any_vol_short(const std::vector<redo_area>& areas) {
    for (const redo_area& a : areas)
        if (a.is_bc_vol_check && a.is_vol_short) return true;
    return false;
}

}  // namespace

void redo_reach_values(const q2d_run& run, std::vector<redo_reach>& reaches) {
    // The run's reach links say which end is joined to which area; the values the last solves
    // exchanged at each end are kept in the reach's joint record.
    const std::vector<q2d_reach_link>& links = run.links.reaches;
    if (reaches.size() != links.size()) reaches.resize(links.size());
    const std::size_t n_model = static_cast<std::size_t>(mod_reach2d::link_a.size());
    for (std::size_t r = 0; r < links.size(); ++r) {
        const q2d_reach_link& l = links[r];
        redo_reach& rr = reaches[r];
        rr.node_us = l.node_us;
        rr.node_ds = l.node_ds;
        rr.us.is_2d = l.us.is_2d;
        rr.us.nqd = l.us.nqd;
        rr.ds.is_2d = l.ds.is_2d;
        rr.ds.nqd = l.ds.nqd;
        if (r < n_model) {
            const reach_2d_links& m = mod_reach2d::link_a(static_cast<long>(r) + 1);
            rr.us.q_bc = m.us.q_bc < 1.0e38f ? m.us.q_bc : 0.0f;
            rr.us.q_2d = m.us.q_2d;
            rr.us.q_warmup = m.us.q_warmup;
            rr.ds.wsel_bc = m.ds.wsel_bc;
            rr.ds.wsel_2d = m.ds.wsel_2d;
            rr.ds.is_rating_bc = m.ds.is_rating;
            rr.ds.is_critical_bc = m.ds.is_critical;
        }
    }
}

void redo_reach_assumed_to_model(const std::vector<redo_reach>& reaches) {
    const std::size_t n = std::min(reaches.size(), static_cast<std::size_t>(mod_reach2d::link_a.size()));
    for (std::size_t r = 0; r < n; ++r) {
        reach_2d_links& m = mod_reach2d::link_a(static_cast<long>(r) + 1);
        const redo_reach& rr = reaches[r];
        m.us.is_redo_q = rr.us.is_2d && rr.us.is_redo_q;
        m.us.q_assumed = rr.us.q_assumed;
        m.ds.is_redo_wsel = rr.ds.is_2d && rr.ds.is_redo_wsel;
        m.ds.wsel_assumed = rr.ds.wsel_assumed;
    }
}

std::vector<redo_area> redo_areas(const q2d_run& run) {
    std::vector<redo_area> out(static_cast<std::size_t>(std::max(area_count(run), 0L)));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const q2d_area& a = mod_q2d::q2d_area_a(static_cast<long>(k) + 1);
        for (int32_t i = 1; i <= std::min<int32_t>(a.num_reach_con, a.reach_con_a.size()); ++i)
            out[k].reach_num.push_back(a.reach_con_a(i));
        out[k].is_bc_vol_check = a.is_vol_check;
        out[k].is_vol_short = run.states(static_cast<long>(k) + 1).is_vol_short;
    }
    return out;
}

void us_flow_redo_check(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas,
                        const std::function<void()>& lw_check) {
    mr::redo_slice_interval = 1;
    mr::is_redo_1d_2d_converged = true;
    if (is_any_vol_short(areas)) {
        set_redo_switches();
        mr::is_redo_1d_2d_converged = false;
    }
    each_area_reach(reaches, areas, [&](redo_reach& rr, int32_t k) {
        if (rr.us.is_2d && rr.us.nqd == k) {
            rr.us.q_upper = redo_unset;
            rr.us.q_lower = -redo_unset;
        }
        if (rr.ds.is_2d && rr.ds.nqd == k) {
            rr.ds.wsel_upper = redo_unset;
            rr.ds.wsel_lower = -redo_unset;
        }
    });
    if (compare_ends(reaches, areas, false, 0)) mr::is_redo_1d_2d_converged = false;
    if (lw_check) lw_check();
    if (!mr::is_redo_1d_2d_converged) set_redo_switches();
}

bool us_flow_redo_vol_short(const q2d_run& run) { return is_any_vol_short(redo_areas(run)); }

void us_flow_redo_iter_check(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas,
                             int32_t redo_pass, const std::function<void()>& lw_check) {
    mr::is_redo_1d_2d_converged = !compare_ends(reaches, areas, true, redo_pass) && !is_any_vol_short(areas);
    if (lw_check) lw_check();
}

void us_flow_redo_reach_end_clear(std::vector<redo_reach>& reaches) {
    for (redo_reach& r : reaches) {
        r.us.is_redo_q = false;
        r.ds.is_redo_wsel = false;
    }
    redo_reach_assumed_to_model(reaches);
}

void us_flow_redo_vol_beg(q2d_run& run) {
    const long n = area_count(run);
    vol_beg.assign(static_cast<std::size_t>(std::max(n, 0L)), {});
    for (long k = 1; k <= n; ++k) {
        const q2d_area_state& st = run.states(k);
        vol_beg_copy& c = vol_beg[static_cast<std::size_t>(k - 1)];
        c.vol_in = st.vol_in;
        c.vol_out = st.vol_out;
        c.vol_reach_in = st.vol_reach_in;
        c.vol_reach_out = st.vol_reach_out;
        each_line(mod_q2d::q2d_area_a(k), [&](auto& l) { c.line_vol.push_back(l.work1); });
    }
}

void us_flow_redo_iter_beg(q2d_run& run) {
    const long n = std::min<long>(area_count(run), static_cast<long>(vol_beg.size()));
    for (long k = 1; k <= n; ++k) {
        q2d_area_state& st = run.states(k);
        const vol_beg_copy& c = vol_beg[static_cast<std::size_t>(k - 1)];
        st.vol_in = c.vol_in;
        st.vol_out = c.vol_out;
        st.vol_reach_in = c.vol_reach_in;
        st.vol_reach_out = c.vol_reach_out;
        std::size_t i = 0;
        each_line(mod_q2d::q2d_area_a(k), [&](auto& l) {
            if (i < c.line_vol.size()) l.work1 = c.line_vol[i];
            ++i;
        });
    }
}

void us_flow_redo_save_q2d(q2d_run& run) {
    auto copy = [](const Array1<double>& from, Array1<double>& to) {
        if (from.size() == 0) {
            to = Array1<double>();
            return;
        }
        const long m = std::min(from.size(), to.size());
        std::copy(from.begin(), from.begin() + m, to.begin());
    };
    const long n = std::min<long>(run.multi.num_regions, mod_q2d::q2d_area_a.size());
    for (long k = 1; k <= n; ++k) {
        solverregion2d::SolverRegion2D& r = run.multi.regions(k);
        copy(r.wsel, r.setup.wsel_start);
        if (mod_q2d::q2d_area_a(k).is_momentum) copy(r.face_vel, r.setup.face_vel_start);
    }
}

}  // namespace wep

namespace wep {
// The redo state goes back to its start values on a state reset.
WEP_KEEP_INITIAL(vol_beg);
}  // namespace wep
