// Estimation of ungaged lateral inflows from the flows that gages add to the network.

#include "run/ungaged.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "input/read_un_values.h"
#include "run/run_repeat.h"
#include "run/step_state.h"
#include "services/mod_writ.h"
#include "qvx/store_wrappers.h"
#include "services/store_wrappers.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

namespace ud = mod_un_data;

bool is_unstable() { return mod_misc::is_unstable; }

// The gage's interior series (stage and flow it imposes), or nullptr.
hydro_kib* gage_series(const unga& g) {
    // The index is checked against the array, so a gage without a series yields nullptr.
    // varo_init_ungaged stops the run on that, so later code can rely on the series being there.
    if (g.kib < 1 || g.kib > ud::hydro_kib_a.ubound()) return nullptr;
    return &ud::hydro_kib_a(g.kib);
}

void set_gage_on(unga& g, bool on) {
    // While the flag is on the series is marked as one of an ungaged area; the control routines
    // switch it per area between runs.
    if (hydro_kib* h = gage_series(g)) h->is_unga = on;
}

hydro_lat& lateral_of(const unga& g, int32_t l) { return ud::hydro_lat_a(g.lat_a(l)); }

// A gage's series may begin with missing values (it imposes nothing until values exist);
// a missing value after the first present one would be imposed as a stage or flow.
void check_gage_series(int32_t k, const unga& g, const hydro_kib& h) {
    // Stage and flow are checked separately, each with its own first present value. Missing,
    // missing, 3.2 passes; 3.2, missing stops the run.
    for (const Array1<float>* a : {&h.stage_a, &h.flow_a}) {
        if (!a->allocated()) continue;
        bool is_present = false;
        for (long p = 1; p <= std::min<long>(h.num_pt, a->ubound()); ++p) {
            // Written as a negated comparison so that a NaN counts as missing too.
            const bool is_missing = !((*a)(p) < 1.0e38f);
            if (!is_missing) {
                is_present = true;
            } else if (is_present) {
                mod_writ::error_stop({"Ungaged inflow area " + std::to_string(k) + " at node " + std::to_string(g.node) +
                                          ": the gage's observed series has a missing value at " +
                                          trim(fmt::F(p <= h.time_a.ubound() ? h.time_a(p) : 0.0f, 12, 2)) +
                                          " hours after its first value.",
                                      "Only the first values of a gage's series may be missing.",
                                      "PROGRAM TERMINATED IN VARO_INIT"});
            }
        }
    }
}

void listing(int32_t unit, const std::string& line) {
    // A unit that is zero, negative or not open drops the line silently, so callers need no test
    // of their own.
    if (unit > 0 && units::is_open(unit)) units::write_line(unit, line);
}

bool is_write_unga() { return mod_un_custom::custom(custom_slot::write_ungaged); }  // "WRITE_UNGA"

void listing_heading(int32_t unit, const unga& g) {
    const std::string name = g.num_lat >= 1 ? rtrim(g.lat_name_a(1)) : std::string();
    listing(unit, " ");
    listing(unit, "UNGAGED INFLOW " + name);
    listing(unit, " ");
}

// Adds the share f*dq to an estimated flow and applies the limits, the lower one first.
float add_limited(float e, float add, float q_min, float q_max) {
    // The limits act on the summed estimate, not on the correction: 10 with -25 added and a
    // minimum of 0 becomes 0. As the upper limit comes last, it wins if the two cross.
    e += add;
    e = std::max(e, q_min);
    return std::min(e, q_max);
}

}  // namespace

// ---------------------------------------------------------------------------
void varo_init_ungaged() {
    ungaged_rec& c = ud::ungaged;
    // Kept even when there are no areas; the first 64 characters later form the last part of the
    // output path names.
    c.title = read_un_values::rtit[2].substr(0, std::min<std::size_t>(64, read_un_values::rtit[2].size()));
    if (ud::size_un.num_unga < 1) return;
    ud::ungaged_total = ud::size_un.num_unga;
    // The 50 spare values are added to a step count that is taken as 0 if negative.
    const int32_t nts = std::max(ud::time_steps_total, 0) + 50;
    const float dt = c_job_cont.dt_hydro;
    const float time_total = static_cast<float>(10.0 * static_cast<double>(dt) + mod_time::d_time_stop);
    for (int32_t k = 1; k <= ud::ungaged_total; ++k) {
        unga& g = ud::unga_a(k);
        if (!gage_series(g))
            mod_writ::error_stop({"Ungaged inflow area " + std::to_string(k) + " at node " + std::to_string(g.node) +
                                  " has no interior stage and flow series to follow.",
                                  "PROGRAM TERMINATED IN VARO_INIT"});
        // ungaged_update indexes the flow array with both sections at each recorded step without a
        // test, so the range is settled here.
        if (g.ics_up < 1 || g.ics > std::min<long>(mod_cxs::ncs, mod_ccomp::q.ubound()))
            mod_writ::error_stop({"Ungaged inflow area " + std::to_string(k) + " at node " + std::to_string(g.node) +
                                      " does not lie between two cross sections.",
                                  "PROGRAM TERMINATED IN VARO_INIT"});
        check_gage_series(k, g, *gage_series(g));
        g.is_active = c.is_all_areas;
        set_gage_on(g, c.is_all_areas);
        g.interval = dt;
        // The averaging window is at least one interval wide. ungaged_q_pre_divy divides by the
        // window's length, which a zero width would make zero.
        g.smooth = std::max(g.smooth, dt);
    }
    // The first area is followed in any case, even when the areas are not all estimated together.
    // ungaged_control relies on this: it starts area 1 from the run already made.
    ud::unga_a(1).is_active = true;
    set_gage_on(ud::unga_a(1), true);
    ud::mod_ungaged_alloc(nts, time_total);
    // The estimated series hold the whole flow-difference series, and at least the
    // run's steps plus 50 values.
    for (int32_t k = 1; k <= ud::ungaged_total; ++k) {
        const unga& g = ud::unga_a(k);
        const long n = std::max<long>(nts, g.num_interval);
        for (int32_t l = 1; l <= g.num_lat; ++l) {
            hydro_lat& h = lateral_of(g, l);
            // The estimates must start from zero because ungaged_q_disrt adds each pass's
            // correction to what is already there.
            h.unga_time_a.allocate_fill(1, n, 0.0f);
            h.unga_q_a.allocate_fill(1, n, 0.0f);
            h.num_unga_t = 0;
            h.is_unga = false;
        }
    }
}

// ---------------------------------------------------------------------------
void ungaged_update(float t, double dt) {
    ungaged_rec& c = ud::ungaged;
    if (c.num_time >= c.time_a.size()) {
        const long len = c.time_a.size();
        // Grows by half, and by at least one value, since a length of 1 times 1.5 truncates back
        // to 1. The volumes grow with the times, as both share the index num_time.
        const long grown = std::max(static_cast<long>(1.5f * static_cast<float>(len)), len + 1);
        c.time_a.grow(grown);
        for (int32_t k = 1; k <= ud::ungaged_total; ++k) ud::unga_a(k).volume_a.grow(grown);
    }
    const int32_t m = ++c.num_time;
    c.time_a(m) = t;
    for (int32_t k = 1; k <= ud::ungaged_total; ++k) {
        unga& g = ud::unga_a(k);
        if (g.volume_a.size() < m) g.volume_a.grow(c.time_a.size());
        // The flow the gage adds is the jump between the section above it and its own. A jump of
        // 20 over half an hour adds 20 * 0.5 * 3600 = 36000 to the running volume.
        const float added = mod_ccomp::q(g.ics) - mod_ccomp::q(g.ics_up);
        const double v = static_cast<double>(added) * dt * 3600.0;
        // The first record starts the sum afresh, so resetting num_time to 0 is enough to begin a
        // new run's volumes.
        g.volume_a(m) = m == 1 ? v : g.volume_a(m - 1) + v;
    }
}

// ---------------------------------------------------------------------------
void ungaged_q_pre_divy(unga& g, const ungaged_rec& c) {
    // Turns the running volume into a smoothed flow series, one value per interval. Each value is
    // the volume difference across a window of width smooth centred on tau, divided by the
    // window's length. Near the ends the window is cut to the run: with smooth 2 h and interval 1
    // h the first windows are 0 to 1, 0 to 2 and 1 to 3 h.
    const int32_t n = c.num_time;
    const int32_t num_t = g.num_interval;
    Array1<float>& d = g.flow_corr_a;
    if (num_t < 1) return;
    // Without recorded steps there is no correction, and the zeros replace whatever the last pass
    // left.
    if (n < 1) {
        d.fill(0.0f);
        return;
    }
    const Array1<float>& time = c.time_a;
    const Array1<double>& vol = g.volume_a;
    const float h = g.smooth / 2.0f;
    const float t_end = time(n);
    float w1 = 0.0f, w2 = h, tau = 0.0f;
    int32_t j = 1;
    int32_t e = n;
    for (int32_t i = 1; i <= n; ++i)
        if (time(i) >= w2) {
            e = i;
            break;
        }
    int32_t k = 1;
    for (;; ++k) {
        d(k) = static_cast<float>((vol(e) - vol(j)) / (static_cast<double>(w2 - w1) * 3600.0));
        tau = tau + g.interval;
        // Both edges only move forward, so the indices j and e walk through the record once for
        // the whole series.
        w1 = std::max(tau - h, 0.0f);
        w2 = std::min(tau + h, t_end);
        while (j < n && time(j + 1) < w1) ++j;
        while (e < n && time(e + 1) < w2) ++e;
        // Leaving once tau reaches the end of the record keeps w1 below w2, so the division above
        // stays defined.
        if (k + 1 >= num_t || tau >= t_end) break;
    }
    // Values not computed repeat the last one: with 5 intervals and a long enough record the loop
    // stops at k = 4, and value 5 copies value 4.
    for (int32_t i = k + 1; i <= num_t; ++i) d(i) = d(k);
}

// ---------------------------------------------------------------------------
double ungaged_q_check(unga& g, ungaged_rec& c) {
    const int32_t num_t = g.num_interval;
    double sum = 0.0;
    for (int32_t k = 1; k <= num_t; ++k) {
        const double v = g.flow_corr_a(k);
        sum += v * v;
    }
    // Root mean square of the correction: 3, -4, 0, 0 gives sqrt(25 / 4) = 2.5. An area without
    // intervals gives 0.
    const double rms = num_t >= 1 ? std::sqrt(sum / num_t) : 0.0;
    g.is_converged = static_cast<double>(c.flow_tol) >= rms;
    // The shared flag is only cleared here; ungaged_con2 sets it at the start of a pass, so one
    // area above the tolerance keeps all of them iterating.
    if (!g.is_converged) c.is_converged = false;
    return rms;
}

// ---------------------------------------------------------------------------
void ungaged_q_disrt(unga& g, int32_t unit) {
    // Adds the gage's correction to the estimate of each lateral, scaled by the lateral's
    // fraction, moved earlier by its offset and held within its limits. Repeated passes accumulate
    // in unga_q_a.
    const int32_t n = g.num_interval;
    const Array1<float>& q = g.flow_corr_a;
    const bool is_detail = is_write_unga();
    if (is_detail || mod_un_con::is_bco_print) listing_heading(unit, g);
    for (int32_t l = 1; l <= g.num_lat; ++l) {
        hydro_lat& lat = lateral_of(g, l);
        const float f = g.frac_a(l);
        const float q_min = g.flow_min_a(l);
        const float q_max = g.flow_max_a(l);
        Array1<float>& e = lat.unga_q_a;
        Array1<float>& s = lat.unga_time_a;
        lat.is_unga = true;
        float ts = 0.0f;
        for (int32_t k = 1; k <= n; ++k) {
            s(k) = ts;
            ts += g.interval;
        }
        lat.num_unga_t = n;
        // Offsets are not negative (checked when the gage data are read).
        const int32_t off = std::max(static_cast<int32_t>(g.offset_a(l) / g.interval), 0);
        if (is_detail) listing(unit, fmt::list("NUM_TS, NUM_OFF, FRAC", n, off, f));
        // Water entering at k shows at the gage off intervals later, so it takes the correction of
        // k + off. With n = 10 and off = 2, values 1 to 8 use corrections 3 to 10, and values 9
        // and 10 repeat correction 10.
        for (int32_t k = 1; k <= n - off; ++k) {
            const float add = f * q(k + off);
            // Listed before e(k) is changed, so the listing shows the sum without the limits.
            if (is_detail) listing(unit, fmt::list(k, e(k) + add, q(k + off), k + off));
            e(k) = add_limited(e(k), add, q_min, q_max);
        }
        // An offset longer than the series gives 1 here, and each value then takes the last
        // correction.
        const int32_t first = std::max(n - off, 0) + 1;
        if (is_detail) listing(unit, fmt::list("ISTART", first));
        for (int32_t k = first; k <= n; ++k) {
            const float add = f * q(n);
            if (is_detail) listing(unit, fmt::list(k, e(k) + add, q(n)));
            e(k) = add_limited(e(k), add, q_min, q_max);
        }
    }
    // The lateral count takes in the estimated laterals along with the user's own.
    ud::lat_total = ud::lat_user_total + ud::lat_unga_total;
    if (!(is_detail || mod_un_con::is_bco_print)) return;
    listing_heading(unit, g);
    for (int32_t k = 1; k <= n; ++k) {
        fmt::ListRecord r;
        r.add(g.num_lat >= 1 ? lateral_of(g, 1).unga_time_a(k) : static_cast<float>(k - 1) * g.interval);
        r.add(q(k));
        for (int32_t l = 1; l <= g.num_lat; ++l) r.add(lateral_of(g, l).unga_q_a(k));
        listing(unit, r.str());
    }
}

// ---------------------------------------------------------------------------
void us_unga(step_state& step) {
    if (ud::ungaged_total == 0) return;
    us_rerun(step);
}

// Corrects and reruns until the active areas meet the tolerance or the pass limit is reached. A
// completed run must already have left its flow record, since the first pass starts by reading it.
void ungaged_con2(step_state& step, int32_t unit) {
    ungaged_rec& c = ud::ungaged;
    c.pass = 0;
    for (;;) {
        ++c.pass;
        c.is_converged = true;
        for (int32_t k = 1; k <= ud::ungaged_total; ++k) {
            // An unstable run leaves no usable record, so no correction is drawn from it.
            if (is_unstable()) return;
            unga& g = ud::unga_a(k);
            if (!g.is_active) continue;
            set_gage_on(g, true);
            ungaged_q_pre_divy(g, c);
            ungaged_q_check(g, c);
            ungaged_q_disrt(g, unit);
        }
        // Each pass is a whole run: a limit of 0 or less still ends after one pass.
        const bool is_finished = c.pass >= c.pass_max || c.is_converged;
        // The record is cleared only after the corrections have been taken from it, and before the
        // rerun fills it again.
        c.num_time = 0;
        us_unga(step);
        if (is_finished) return;
    }
}

// Areas are first estimated together when that is asked for or there is just one. Two or more are
// then taken one at a time in index order, with only the current gage switched on. Last, the gages
// are switched off and a closing run is made on the estimates before they are written.
void ungaged_control(step_state& step, int32_t unit) {
    ungaged_rec& c = ud::ungaged;
    const int32_t num = ud::ungaged_total;
    if (num <= 0 || is_unstable()) return;
    if (c.is_all_areas || num == 1) ungaged_con2(step, unit);
    if (num >= 2) {
        for (int32_t k = 1; k <= num; ++k) {
            unga& g = ud::unga_a(k);
            g.is_active = false;
            set_gage_on(g, false);
            // Estimates of a joint start stay in force; otherwise a lateral joins only once
            // ungaged_q_disrt has given it its flows.
            if (!c.is_all_areas)
                for (int32_t l = 1; l <= g.num_lat; ++l) lateral_of(g, l).is_unga = false;
        }
        for (int32_t k = 1; k <= num; ++k) {
            unga& g = ud::unga_a(k);
            c.area_now = k;
            g.is_active = true;
            // Area 1 uses the record of the run before; a later area first needs a run with its
            // own gage switched on.
            if (k > 1) {
                set_gage_on(g, true);
                us_unga(step);
            }
            ungaged_con2(step, unit);
            if (is_unstable()) return;
            g.is_active = false;
            set_gage_on(g, false);
        }
    }
    for (int32_t k = 1; k <= num; ++k) {
        unga& g = ud::unga_a(k);
        g.is_active = false;
        set_gage_on(g, false);
    }
    // An unstable run ends here without the closing run, and no estimates are written.
    if (is_unstable()) return;
    us_unga(step);
    ungaged_qvx();
}

// ---------------------------------------------------------------------------
void ungaged_qvx_write(std::span<int32_t> ifltab, const std::string& start_date, const std::string& start_time,
                       const unga& g, float interval_hours) {
    // Rounded, not truncated, so that an interval held as slightly less than 0.25 h still gives 15
    // minutes.
    int32_t minutes = static_cast<int32_t>(std::lround(std::fabs(static_cast<double>(interval_hours) * 60.0)));
    std::string e_part(8, ' ');  // the store fits its interval text into the text it is given
    int32_t nvals = 1000, status = 2;
    jov_zgintl(minutes, e_part, nvals, status);
    for (int32_t l = 1; l <= g.num_lat; ++l) {
        const hydro_lat& lat = lateral_of(g, l);
        std::string a;
        // A lateral whose node is out of range is still written, with a blank river and reach
        // part.
        if (lat.node >= 1 && lat.node <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(lat.node);
            a = rtrim(nd.river_name) + " " + rtrim(nd.reach_name);
        }
        a = a.substr(0, std::min<std::size_t>(64, a.size()));
        std::string path(384, ' ');
        int32_t npath = 0;
        jov_zpath(a, rtrim(g.lat_name_a(l)), "FLOW", "", e_part, rtrim(ud::ungaged.title), path, npath);
        path = rtrim(path);
        const int32_t n = std::min<int32_t>(lat.num_unga_t, static_cast<int32_t>(lat.unga_q_a.size()));
        // A lateral that was never given an estimate has a count of 0 and writes no record.
        if (n < 1) continue;
        std::vector<float> values(static_cast<std::size_t>(n));
        for (int32_t k = 1; k <= n; ++k) values[static_cast<std::size_t>(k - 1)] = lat.unga_q_a(k);
        int32_t st = 0;
        jov_zsrts(ifltab, path, start_date, start_time, n, values, "CFS", "INST-VAL", 0, st);
    }
}

void ungaged_qvx() {
    const std::string& ds = mod_time::date_start;
    const std::string start_date = fit(ds.substr(0, std::min<std::size_t>(9, ds.size())), 9);
    const std::string start_time = fit(mod_time::ch_time_start, 4);
    units::open(99, "QVX.MSG", UnitForm::text, OpenStatus::keep);  // created when missing, written from its start
    jov_zset("MUNIT", " ", 99);
    jov_zset("PRGN", "WepUnsteady", 0);
    // The one table ties the open, the writes and the close together, so it has to live until
    // jov_zclose.
    std::span<int32_t> table(mod_qvx::ifltab.data(), 600);
    int32_t status = 0;
    jov_zopen(table, rtrim(ud::file_name_qvx), status);
    for (int32_t k = 1; k <= ud::ungaged_total; ++k)
        ungaged_qvx_write(table, start_date, start_time, ud::unga_a(k), c_job_cont.dt_hydro);
    jov_zclose(table);
}

}  // namespace wep
