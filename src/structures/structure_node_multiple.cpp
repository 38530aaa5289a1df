// Multiple openings of a structure node: common-energy search.
#include "structures/structure_node_multiple.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/steady_output.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// Divides a node's flow among parallel openings until those that flow reach nearly the same
// upstream energy. i_mult_search drives a search object through passes: dpth rescales flows by
// head, and if that does not converge rtcv takes flows from the tables of earlier trials. A trial
// sets c.q and c.is_flow, lets ops fill c.eg, then measures the spread. The first passes let the
// stagnation points follow the flows; later ones freeze them and use a tighter tolerance, with
// i_st_chk deciding whether they must move again. Numbers of 3e38 and above stand for undefined
// throughout.
bool defined(float v) { return v < 3.0e38f; }

std::string pad_mult() { return std::string(8, ' '); }

// Values of one trial for the trace.
struct trial_trace {
    const char* kind;   // " ON DEPTH" or " USING RATING CURVE"
    const char* error;  // "     ERROR   used delta depth" or "     ERROR   used rating curve"
    int ntrl;
    float assumed, weighted, mean, highest, lowest, spread;
    // Held by reference, so a trial_trace must not outlive these arrays; the callers build it as a
    // temporary for a single trace_trial call.
    const eq_values& q;   // flows shown
    const eq_values& eg;  // energies shown
};

// Values per line: each value its field, n per line.
template <class F>
void trace_values(const job_c& jc, int count, int per_line, F field) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += field(i);
        // The second condition writes out a short last line: 7 values at 5 per line give lines of
        // 5 and 2.
        if ((i + 1) % per_line == 0 || i + 1 == count) {
            steady_trace(jc, 2, line);
            line.clear();
        }
    }
}

void trace_trial(const job_c& jc, const ib_c& c, const trial_trace& t) {
    if (jc.log_level < 2) return;
    const int n = c.n_open;
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, "    MULTIPLE OPENING ITERATION # " + fmt::I(t.ntrl, 3) + t.kind);
    steady_trace(jc, 1, "");
    steady_trace(jc, 1, std::string(6, ' ') + "ASSUMED  WEIGHTED   AVERAGE       MAX       MIN" + t.error);
    steady_trace(jc, 1,
                 fmt::I(t.ntrl, 3) + fmt::F(t.assumed, 10, 2) + fmt::F(t.weighted, 10, 2) + fmt::F(t.mean, 10, 2) +
                     fmt::F(t.highest, 10, 2) + fmt::F(t.lowest, 10, 2) + fmt::F(t.spread, 10, 2));
    if (jc.log_level < 3) return;
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, "  Q & EG EACH OPENING ");
    trace_values(jc, n, 5, [&](int i) { return fmt::F(t.q[i], 9, 1) + fmt::F(t.eg[i], 9, 2) + "  "; });
    auto stations = [&](bool us) {
        trace_values(jc, 2 * n, 10, [&](int i) {
            // Two values per opening: i / 2 selects the opening, an even i its left station and an
            // odd i its right one.
            const open_stations& st = c.st[static_cast<std::size_t>(i / 2)];
            const float v = us ? (i % 2 == 0 ? st.us_l : st.us_r) : (i % 2 == 0 ? st.ds_l : st.ds_r);
            return fmt::F(v, 9, 2) + "   ";
        });
    };
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, "     LOCATION   UPSTREAM STAGNATION POINTS");
    stations(true);
    steady_trace(jc, 2, "     LOCATION DOWNSTREAM STAGNATION POINTS");
    stations(false);
}

// The run's progress description after a trial: the trial count in the first 4 columns of a
// 10-column field.
void trial_progress(int ntrl) {
    mod_writ::mwr_descr("   Multiple opening   Number of iterations" + fmt::I(ntrl, 4) + std::string(6, ' '));
}

void trace_entry(const job_c& jc, const std::string& name, const std::string& what) {
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, pad_mult() + "**** " + name + " ****" + std::string(12, ' ') + what);
}
void trace_exit(const job_c& jc, const std::string& name) {
    steady_trace(jc, 2, pad_mult() + "**** EXIT " + name + " ****");
}

// Working state of the search for one node; started again at every call.
struct search {
    const job_c& jc;
    ib_c& c;
    node_openings& ops;
    const int n;
    float qt;
    eq_tables tab{};
    eq_values q_hi{}, q_lo{}, best_q{}, best_eg{};
    float best_spread = undefined;
    float eg_result = 0.0f;  // flow-weighted energy of the last trial
    eq_stats stats{};
    // ntrl is the running trial number over all passes, ntrial the number at which the current
    // iteration stops, and nmax the limit for the whole search. The starting trials of strt are
    // not counted.
    int ntrl = 1, ntrial = 0, nmax = 0;
    float tol = 0.5f;
    bool converged = false;
    // max_min becomes the highest low point among the unblocked openings and min_max the lowest;
    // the starting values lose against the first real elevation.
    float max_min = -undefined, min_max = undefined;
    // depth iteration: the split just computed (p) and the split at the assumed energy (c)
    eq_values q_start{}, h_p{}, h_c{};
    eq_switches flow_p{}, flow_c{};
    int num_p = 0, num_c = 0, ic = 0, i_hi = -1, i_lo = -1;
    float eg_hi = 0.0f, q_el_min = undefined;
    float eg_lo = 0.0f, eg_mean = 0.0f, eg_start = 0.0f;  // of the last convergence test, for the trace

    search(const job_c& j, ib_c& cc, node_openings& o) : jc(j), c(cc), ops(o), n(cc.n_open), qt(cc.q_total) {
        best_q.fill(undefined);
        best_eg.fill(undefined);
    }

    int flowing_count() const {
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (c.is_flow[i]) ++k;
        return k;
    }
    void energies() { ops.energies(c, flowing_count()); }
    // Needs the energies of the current flows, so it runs after energies(). best_spread stays
    // undefined until a split has been recorded, which is what has_best tests.
    void diff() { stats = i_diff(c.eg, c.q, c.el_low, n, best_q, best_eg, best_spread, c.is_blocked); }
    void put() { i_eq_put(tab, n, c.q, c.eg); }
    // Needs min_max, so the low points must be scanned first. The flow bounds return to 0 and the
    // whole flow, and the upper energy bound to undefined.
    void start_tables() {
        for (int i = 0; i < n; ++i) {
            eq_start(tab[i], c.el_low[i]);
            q_hi[i] = qt;
            q_lo[i] = 0.0f;
        }
        c.eg_upper = 3.0e38f;
        c.eg_lower = min_max;
    }
    bool split_differs_from_best() const {
        // The comparison is exact on purpose of copies: a split taken over from best_q compares
        // equal, while the smallest difference counts as another split.
        for (int i = 0; i < n; ++i)
            if (c.q[i] != best_q[i]) return true;
        return false;
    }
    bool has_best() const { return best_spread < 3.0e38f; }

    void trial_at(float e) {
        ops.first_split(c, qt, e);
        energies();
        diff();
        put();
    }

    // Starting trials.
    void strt() {
        float elmin = undefined;
        bool accepted = false;
        for (int i = 0; i < n; ++i) {
            if (c.is_blocked[i]) continue;
            elmin = std::min(elmin, c.el_low[i]);
            if (c.eg_assumed > c.el_low[i] + 0.5f) accepted = true;
        }
        if (!accepted) c.eg_assumed = elmin + 1.0f;
        // Kept in a local because first_split sets c.eg_assumed, so the first trial would
        // otherwise lose the value the second one needs.
        const float assumed = c.eg_assumed;
        float e1 = assumed;
        bool second = false;
        if (e1 < max_min + 1.0f) {
            e1 = max_min + 1.0f;  // every opening can flow
            second = assumed < max_min - 2.0f;
        }
        trial_at(e1);
        if (second) trial_at(assumed);
    }

    // Convergence test of the depth iteration; the split just computed becomes the previous one.
    void m_1() {
        float hi = -undefined, lo = undefined, sum_eq = 0.0f, sum_e = 0.0f, q_big = -1.0f;
        i_hi = i_lo = -1;
        num_p = 0;
        for (int i = 0; i < n; ++i) {
            flow_p[i] = c.is_flow[i] && defined(c.eg[i]);
            if (!flow_p[i]) continue;
            ++num_p;
            h_p[i] = c.eg[i] - c.el_low[i];
            if (c.eg[i] > hi) hi = c.eg[i], i_hi = i;
            if (c.eg[i] < lo) lo = c.eg[i], i_lo = i;
            sum_eq += c.eg[i] * c.q[i];
            sum_e += c.eg[i];
            // ic marks the opening with the largest flow; m_3 lets it absorb whatever the others
            // leave.
            if (c.q[i] > q_big) q_big = c.q[i], ic = i;
        }
        q_el_min = undefined;
        bool dry_below = false;
        for (int i = 0; i < n; ++i) {
            if (c.is_flow[i] || c.is_blocked[i]) continue;
            if (defined(c.q[i]) && c.q[i] < 0.01f) q_el_min = std::min(q_el_min, c.el_low[i]);
            // An opening that stands dry although the highest energy lies above its low point
            // would take water, so such a split cannot count as converged even when the spread is
            // small.
            if (num_p > 0 && c.el_low[i] < hi) dry_below = true;
        }
        eg_hi = hi;
        eg_lo = lo;
        eg_mean = num_p > 0 ? sum_e / static_cast<float>(num_p) : c.eg_ds;
        // No opening computed with flow: nothing passes, no loss over the known energy.
        eg_result = num_p > 0 && qt > 0.0f ? sum_eq / qt : c.eg_ds;
        c.eg_assumed = eg_result;
        converged = num_p > 0 ? tol >= hi - lo && !dry_below : true;
    }

    // Flowing openings at the assumed energy; bounds from the openings of highest and lowest energy.
    void m_2() {
        for (int i = 0; i < n; ++i) {
            if (!defined(c.q[i]) || c.is_blocked[i]) continue;
            if (defined(c.eg[i])) {
                // The opening with the highest energy is taken to carry too much, so its flow and
                // energy become upper bounds for later splits.
                if (i == i_hi) {
                    q_hi[i] = c.q[i];
                    c.eg_upper = c.eg[i];
                }
                // The opening with the lowest energy gives the lower bounds, but only if every
                // nearly dry opening noted in q_el_min lies above that energy; otherwise that
                // opening could still start to flow and draw water from this one.
                if (i == i_lo && q_el_min > c.eg[i]) {
                    q_lo[i] = c.q[i];
                    c.eg_lower = c.eg[i];
                }
            }
            // Undefined is stronger than the zero set further down: an undefined flow is skipped
            // by these loops, while an opening with zero flow rejoins as soon as the assumed
            // energy rises above its low point.
            if (c.el_low[i] >= eg_hi) c.q[i] = undefined;  // left out of this split
        }
        num_c = 0;
        for (int i = 0; i < n; ++i) {
            flow_c[i] = false;
            if (!defined(c.q[i]) || c.is_blocked[i]) {
                c.is_flow[i] = false;
                continue;
            }
            if (c.el_low[i] >= c.eg_assumed) {
                c.q[i] = 0.0f;
            } else {
                flow_c[i] = true;
                h_c[i] = c.eg_assumed - c.el_low[i];
                ++num_c;
            }
            c.is_flow[i] = flow_c[i];
        }
    }

    // New split of the depth iteration: openings scaled by their change of head, the largest
    // one taking the rest within a band around its last flow.
    void m_3() {
        // m_2 may have dropped the largest opening, so the role passes to the flowing opening that
        // had the largest flow at the start of this trial.
        if (!flow_c[ic]) {
            float q_big = -1.0f;
            for (int i = 0; i < n; ++i)
                if (flow_c[i] && q_start[i] > q_big) q_big = q_start[i], ic = i;
        }
        float q_not = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (!flow_c[i] || i == ic) continue;
            // The flow follows the head in proportion: 100 cfs at a head of 4 becomes 125 cfs at a
            // head of 5. An opening that was dry before has no usable head, so its flow is read
            // from its table.
            if (flow_p[i] && h_p[i] > 0.0f && defined(c.q[i])) c.q[i] *= h_c[i] / h_p[i];
            else c.q[i] = i_eq_get(tab[i], c.eg_assumed).q;
            // std::clamp requires a lower bound no greater than the upper one, and the two come
            // from different trials, so the upper is raised to the lower if they cross.
            c.q[i] = std::clamp(c.q[i], q_lo[i], std::max(q_lo[i], q_hi[i]));
            q_not += c.q[i];
        }
        const float q_ic = qt - q_not;
        // The factors limit how far the largest flow may jump and tighten as trials go on. From a
        // last flow of 400, trial 3 allows 200 to 720 and trial 10 allows 320 to 520, before the
        // opening's own bounds. A change in the number of flowing openings widens the band, since
        // a larger jump is then expected.
        float up = 1.3f, down = 0.8f;
        if (ntrl <= 4) up = 1.8f, down = 0.5f;
        else if (ntrl <= 8) up = 1.5f, down = 0.7f;
        if (num_p != num_c) up *= 1.5f, down *= 0.7f;
        const float q_last = defined(q_start[ic]) ? q_start[ic] : 0.0f;
        const float band_hi = std::min(q_last * up, q_hi[ic]);
        const float band_lo = std::max(q_last * down, q_lo[ic]);
        if (q_ic >= band_lo && q_ic <= band_hi) {
            c.q[ic] = q_ic;
            return;
        }
        const float limit = q_ic > band_hi ? band_hi : band_lo;
        c.q[ic] = limit;
        if (q_not > 0.0f) {
            // The others are rescaled so the total remains qt. With qt 1000, q_not 900 and a band
            // of 200 to 720, the rest of 100 is raised to 200 and the others shrink by 800 / 900.
            const float f = (qt - limit) / q_not;
            for (int i = 0; i < n; ++i)
                if (flow_c[i] && i != ic) c.q[i] *= f;
        }
    }

    // Pairs the flows from the start of the trial with c.eg, so it must run before energies()
    // replaces those energies with the ones of the new split.
    void trace_depth() {
        trace_trial(jc, c,
                    {" ON DEPTH", "     ERROR   used delta depth", ntrl, eg_start, eg_result, eg_mean, eg_hi, eg_lo,
                     eg_hi - eg_lo, q_start, c.eg});
    }

    void dpth() {
        trace_entry(jc, "I_M_DPTH", "ITERATE MULTIPLE OPENING ON BASIS OF DEPTH");
        while (true) {
            q_start = c.q;
            eg_start = c.eg_assumed;
            // Testing comes first, so the split left by strt or by the previous pass is judged
            // before a new one is made.
            m_1();
            if (converged || ntrl >= ntrial) break;
            // Two trials before the limit, the assumed energy is raised to at least 1 ft above the
            // low point of an opening whose table has a single entry, giving it a chance to flow
            // and gain a second point.
            if (ntrial == ntrl + 2) {
                for (int i = 0; i < n; ++i)
                    if (defined(c.q[i]) && !c.is_blocked[i] && tab[i].n == 1)
                        c.eg_assumed = std::max(c.eg_assumed, c.el_low[i] + 1.0f);
            }
            m_2();
            if (num_c == 1) {
                for (int i = 0; i < n; ++i) {
                    if (flow_c[i]) {
                        c.q[i] = qt;
                    } else {
                        c.q[i] = 0.0f;
                        c.eg[i] = undefined;
                    }
                }
            } else if (num_c > 1 && ntrl == ntrial - 1 && defined(q_start[ic]) && q_start[ic] >= 0.5f * qt &&
                       q_hi[ic] == qt) {
                for (int i = 0; i < n; ++i) {
                    c.is_flow[i] = false;
                    c.q[i] = 0.0f;
                }
                c.eg_assumed = 3.0e38f;
                c.q[ic] = qt;
                c.is_flow[ic] = true;
            } else if (num_c > 1) {
                m_3();
            }
            trace_depth();
            energies();
            trial_progress(ntrl);
            diff();
            put();
            ++ntrl;
        }
        trace_depth();
        trace_exit(jc, "I_M_DPTH");
    }

    void trace_rtcv(float assumed) {
        trace_trial(jc, c,
                    {" USING RATING CURVE", "     ERROR   used rating curve", ntrl, assumed, stats.weighted, stats.mean,
                     stats.highest, stats.lowest, stats.spread, c.q, c.eg});
    }

    void rtcv() {
        trace_entry(jc, "I_M_RTCV", "ITERATE MULTIPLE OPENING USING RATING CURVE");
        rtcv_loop();
        trace_exit(jc, "I_M_RTCV");
    }

    void rtcv_loop() {
        while (true) {
            if (c.eg_assumed < c.eg_lower || c.eg_assumed > c.eg_upper) {
                // Without an upper bound the midpoint means nothing: one foot above the lower.
                c.eg_assumed = defined(c.eg_upper) ? 0.5f * (c.eg_lower + c.eg_upper) : c.eg_lower + 1.0f;
            }
            float e = c.eg_assumed;
            // i_new_q works on a local copy of the energy, and the value it leaves there is stored
            // as the assumed energy of this split.
            i_new_q(tab, n, ntrl, e, qt, c.q, c.is_blocked);
            c.eg_assumed = e;
            // Must precede energies(), which passes on the number of openings flagged here.
            set_flowing();
            energies();
            trial_progress(ntrl);
            diff();
            bool done = stats.spread < tol && stats.is_valid;
            // Recorded before the fall-back below, so a loop that stops only because of the trial
            // limit still reports no convergence.
            converged = done;
            float assumed = c.eg_assumed;
            if (!done && ntrl >= ntrial) {
                done = true;
                if (has_best()) {
                    // The best split is computed again so that c.eg and stats belong to the flows
                    // left in c, not to the last trial.
                    c.q = best_q;
                    set_flowing();
                    energies();
                    diff();
                    assumed = undefined;  // the best split has no assumed energy of its own
                }
            }
            ++ntrl;
            trace_rtcv(assumed);
            if (done) {
                eg_result = stats.weighted;
                return;
            }
            put();
            c.eg_assumed = stats.weighted;
        }
    }

    void set_flowing() {
        // The upper test is needed because an undefined flow is a huge number and would pass as
        // flowing.
        for (int i = 0; i < n; ++i) c.is_flow[i] = c.q[i] > 0.01f && c.q[i] < 3.0e38f && !c.is_blocked[i];
    }
};

}  // namespace

// Makes c consistent with a stored split. The assumed energy is weighted by the flowing openings
// alone: 300 cfs at 10.2 and 100 cfs at 10.6 give 10.3. If none flows, the assumed energy keeps
// its earlier value.
int i_m_recompute(ib_c& c, node_openings& ops, const eq_values& best_q, const eq_values& best_eg) {
    int n_flow = 0;
    float sum_eq = 0.0f, sum_q = 0.0f;
    for (int i = 0; i < c.n_open; ++i) {
        c.q[i] = best_q[i];
        c.is_flow[i] = c.q[i] > 0.01f && c.q[i] < 3.0e38f && !c.is_blocked[i];
        if (!c.is_flow[i]) continue;
        ++n_flow;
        sum_eq += best_eg[i] * c.q[i];
        sum_q += c.q[i];
    }
    if (sum_q > 0.0f) c.eg_assumed = sum_eq / sum_q;
    ops.energies(c, n_flow);
    return n_flow;
}

// Compares the best split with itself: conveyances are measured with the stagnation points as they
// stand, then again after the points were released and the split recomputed. It can clear done but
// never sets it.
void i_st_chk(const job_c& jc, ib_c& c, node_openings& ops, float e, const eq_values& best_q, const eq_values& best_eg,
              bool& done) {
    const int n = c.n_open;
    for (int i = 0; i < n; ++i)
        if (c.q[i] != best_q[i]) {
            i_m_recompute(c, ops, best_q, best_eg);
            break;
        }
    std::array<share_conveyance, eq_openings> before{};
    std::array<bool, eq_openings> measured{};
    for (int i = 0; i < n; ++i) {
        measured[i] = defined(c.q[i]) && defined(c.eg[i]) && !c.is_blocked[i];
        if (measured[i]) before[i] = ops.conveyance(c, i, e);
    }
    // Releasing the points lets the next recompute place them for the best flows; points marked as
    // fixed stay where they are.
    if (!c.is_st_fixed) c.is_st_frozen = false;
    i_m_recompute(c, ops, best_q, best_eg);
    // A change from 5000 to 5600 is 12 % and counts as moved, one to 5400 is 8 % and does not. An
    // old value of zero cannot be divided by, so there any nonzero new value counts.
    auto moved = [](float now, float old) { return old != 0.0f ? std::fabs(1.0f - now / old) > 0.1f : now != 0.0f; };
    for (int i = 0; i < n; ++i) {
        if (!measured[i]) continue;
        const share_conveyance after = ops.conveyance(c, i, e);
        const bool us = moved(after.k_us, before[i].k_us), ds = moved(after.k_ds, before[i].k_ds);
        if (us || ds) done = false;
        auto report = [&](int side, float now, float old) {
            steady_trace(jc, 2, "");
            steady_trace(jc, 2, std::string(6, ' ') + "I   K_A_NEW(I," + std::to_string(side) + ")   K_A_OLD(I," +
                                    std::to_string(side) + ")");
            steady_trace(jc, 2, fmt::I(i + 1, 8) + fmt::F(now, 12, 0) + fmt::F(old, 12, 0));
        };
        if (us) report(1, after.k_us, before[i].k_us);
        if (ds) report(2, after.k_ds, before[i].k_ds);
    }
}

namespace {

mult_result i_mult_search(const job_c& jc, ib_c& c, node_openings& ops, flag_set& flags) {
    mult_result r;
    if (c.is_separate) {
        // The openings are computed on their own, so no common energy is sought and the result
        // keeps is_conv false and no trials.
        ops.each_once(c);
        r.eg = c.eg_ds;
        return r;
    }
    search s(jc, c, ops);
    const int n = c.n_open;
    for (int i = 0; i < n; ++i)
        if (!c.is_blocked[i]) {
            s.max_min = std::max(s.max_min, c.el_low[i]);
            s.min_max = std::min(s.min_max, c.el_low[i]);
        }
    s.start_tables();
    if (s.qt <= 0.0f || n < 1) {
        // No flow: no loss over the known downstream energy; the openings keep their flows.
        r.eg = c.eg_ds;
        r.is_conv = true;
        return r;
    }
    if (n == 1) {
        // One opening carries everything, computed once as a single-opening node.
        c.q[0] = s.qt;
        c.is_flow[0] = true;
        ops.energies(c, 1);
        ops.whole_upstream_section();
        r.eg = c.eg[0];
        r.is_conv = true;
        r.n_trial = 1;
        return r;
    }
    // The product is cut to a whole number: iter_max 25 gives 37 trials.
    s.nmax = static_cast<int>(1.5f * static_cast<float>(c.iter_max));
    c.eg_assumed = 0.5f * (c.eg_ds + c.ws_ds);
    s.strt();
    bool is_st_check = false, done = false;
    int n_checks = 0;
    // Passes end by convergence, by the trial limit or after three stagnation checks; the
    // cap only guards against a pass that makes no trial.
    for (int pass = 0; pass < s.nmax + 8 && !done; ++pass) {
        s.tol = c.is_st_frozen ? 0.05f : 0.5f;
        // Stays false when the points were frozen before the first pass, and then i_st_chk is
        // never called.
        if (!c.is_st_frozen) is_st_check = true;
        // Gives the depth iteration at most four new splits per pass.
        s.ntrial = s.ntrl + 4;
        s.dpth();
        if (s.converged) {
            if (s.tol < 0.1f) done = true;
        } else {
            c.eg_assumed = s.eg_result;
            // With iter_max 20 and ntrial 9 the table iteration may run to trial 19, below the
            // overall 30, which leaves trials for a pass after a check. While the points are still
            // free, ntrial keeps the value dpth has already reached, so rtcv makes one trial and
            // then falls back to the best split if that one does not agree.
            if (c.is_st_frozen) {
                s.tol = 0.05f;
                s.ntrial = is_st_check ? std::min(c.iter_max / 2 + s.ntrial, s.nmax) : s.nmax;
            }
            s.rtcv();
        }
        bool moved = false;
        if (c.is_st_frozen) {
            done = true;
            if (is_st_check && n_checks < 3) {
                ++n_checks;
                i_st_chk(jc, c, ops, s.eg_result, s.best_q, s.best_eg, done);
                if (!done) moved = true;
            }
            // Without convergence and with trials left, another pass follows that keeps the tables
            // and the best split.
            if (s.ntrl < s.nmax && !moved && !s.converged) done = false;
        } else {
            moved = true;
        }
        if (done || !moved) continue;
        // Start the next pass from the best split with the stagnation points frozen.
        const bool had_best = s.has_best();
        // Copied because diff() below starts a new best record and may overwrite the members
        // before the old split is put into the fresh tables.
        const eq_values best_q = s.best_q, best_eg = s.best_eg;
        // Spreads and table points found with the earlier stagnation points do not compare with
        // those to come, so both start afresh.
        s.best_spread = undefined;
        s.start_tables();
        if (had_best && s.split_differs_from_best()) {
            i_m_recompute(c, ops, best_q, best_eg);
            ++s.ntrl;
        }
        s.diff();
        c.eg_assumed = s.stats.weighted;
        if (had_best) i_eq_put(s.tab, n, best_q, best_eg);
        c.is_st_frozen = true;
    }
    if (!s.converged) {
        flags.set_warn(53);
        if (s.has_best() && s.split_differs_from_best()) i_m_recompute(c, ops, s.best_q, s.best_eg);
    }
    // Comes after the last recompute, since energies() works with the openings' shares of the
    // section.
    ops.whole_upstream_section();
    r.eg = s.eg_result;
    r.is_conv = s.converged;
    r.n_trial = s.ntrl;
    return r;
}

}  // namespace

// The search returns from several places; wrapping it here ensures the exit line is traced for
// each of them.
mult_result i_mult(const job_c& jc, ib_c& c, node_openings& ops, flag_set& flags) {
    trace_entry(jc, "I_MULT", "SOLVE THE MULTIPLE OPENING FOR COMMON EG");
    const mult_result r = i_mult_search(jc, c, ops, flags);
    trace_exit(jc, "I_MULT");
    return r;
}

// With qt 1000, q_clv 300, areas 200 and 100, one bridge and one culvert group, the candidates are
// 700, 667 by area and 333 by count, so 700 is returned. If the culvert estimate exceeds qt, the
// first candidate turns negative and the other two keep the share positive.
float first_split_share(float qt, float q_clv, float a_bk, float a_clv, int nb, int nk, int nc) {
    if (nb + nk == 0 || a_bk <= 0.0f) return 0.0f;
    const float by_area = qt * a_bk / (a_bk + a_clv);
    const float by_count = static_cast<float>(nb + nk) * qt / static_cast<float>(nc + 2 * nk + 2 * nb);
    return std::max(qt - q_clv, std::max(by_area, by_count));
}

}  // namespace wep
