// Culvert and road-weir iteration.
#include "structures/culvert_weir_iteration.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/steady_output.h"

namespace wep {

namespace {

// Splits a crossing's flow between culverts and road weir by searching for the energy at which the
// two flows add up to the total. These limits travel through the search: limits_in narrows them,
// then on_energy_in and on_flow_in tighten them. run takes them by value, so each run starts
// afresh. The stages share the latest culvert and weir results as members of iteration, so update
// must follow one call of each. With one group, c_w_itr_run forces inlet control, then outlet
// control, and brackets an unforced run with the two results.
struct bracket {
    float eg_max, eg_min, q_max, q_min;
};

std::string pad_cw() { return std::string(8, ' '); }

void cw_banner(const job_c& jc, const std::string& name, const std::string& what) {
    steady_trace(jc, 2, pad_cw() + "**** " + name + " ****" + std::string(10, ' ') + what);
}
void cw_exit(const job_c& jc, const std::string& name) { steady_trace(jc, 2, pad_cw() + "**** EXIT " + name + " ****"); }

// Holds references to the caller's records, so every trial changes them and the last evaluation is
// what the caller finds. That is why the stages evaluate the accepted split once more before they
// return.
struct iteration {
    const job_c& jc;
    const c_w_input& in;
    const c_split_control& ctl;
    cuv_c& x;
    c_groups& gr;
    xs_i& road;
    weir_i& w;
    weir_c& wc;
    weir_flow_o& out;
    c_flag& flags;
    c_w_result r{};
    float q_tol = 0.0f, ws_tol = 0.0f;
    int n_trial = 1;
    float w_eg = 0.0f, q_w = 0.0f, q_try = 0.0f, c_eg = 0.0f;

    // Trials run on a copy of the flags and hand back only the group set, so what a trial raises
    // in the other sets of the copy is dropped.
    float culvert(float q) {
        q_try = q;
        c_flag f = flags;
        c_eg = c_mult(jc, q, ctl, x, gr, f);
        flags.group = f.group;
        r.q_culv = q;
        r.eg_culv = c_eg;
        return c_eg;
    }
    // Keeps the energy with its weir flow and fills out; w_eg and q_w belong together and should
    // change only here.
    float weir_at(float eg) {
        w_eg = eg;
        q_w = c_weir(jc, eg, road, w, wc, out);
        return q_w;
    }
    // Lowest energy worth trying: the larger of in.el_low and a hair above the low point of the
    // road.
    float wmin() const { return std::max(in.el_low, road_el_low(road) + 0.001f); }

    // Bracket update after one culvert and one weir evaluation; true when low.
    bool update(bracket& b) {
        ++r.n_trials;
        // If the culvert needs less energy than the weir was given, the answer lies between the
        // two energies and the culvert must take more than q_try. With w_eg = 105, c_eg = 104 and
        // q_try = 300, eg_max drops to 105.05, eg_min rises to 104 and q_min to 300. The 0.05 ft
        // on the weir side keeps a near-exact trial inside the limits.
        const bool low = w_eg >= c_eg;
        if (low) {
            b.eg_max = std::min(b.eg_max, w_eg + 0.05f);
            b.eg_min = std::max(b.eg_min, c_eg);
            b.q_min = std::max(b.q_min, q_try);
        } else {
            b.eg_max = std::min(b.eg_max, c_eg);
            b.eg_min = std::max(b.eg_min, w_eg - 0.05f);
            b.q_max = std::min(b.q_max, q_try);
        }
        if (jc.log_level >= 1) {
            if (jc.log_level >= 2) steady_trace(jc, 1, c_w_trial_heading());
            steady_trace(jc, 0,
                         fmt::I(r.n_trials, 5) + fmt::F(w_eg, 10, 2) + fmt::F(c_eg, 10, 2) + fmt::F(q_w, 10, 1) +
                             fmt::F(q_try, 10, 1) + fmt::F(b.eg_max, 10, 2) + fmt::F(b.eg_min, 10, 2) +
                             fmt::F(b.q_max, 10, 1) + fmt::F(b.q_min, 10, 1) + fmt::F(in.q, 10, 1) +
                             fmt::F(x.eg_ds, 10, 2) + fmt::F(x.ws_ds, 10, 2));
        }
        return low;
    }

    // The weir alone nearly carries the flow: its energy, then the culvert flow that needs it.
    bool weir_check() {
        const float q = in.q;
        culvert(0.01f * q);
        weir_at(c_eg);
        // At the energy that one percent of the flow needs in the culvert, the weir must pass the
        // whole flow; if it does not, the general iteration takes over.
        if (q > q_w) return false;
        float upper = c_eg, lower = std::max(wmin(), x.eg_ds), step = 4.0f;
        // Steps up from the lower limit with doubling steps until the weir passes more than the
        // total: from 100 ft the energies are 104, 112 and 128 ft.
        float e = lower + 4.0f;
        if (upper > e) {
            for (int k = 1;; ++k) {
                if (k > 101) return false;
                weir_at(e);
                if (q_w > q) {
                    upper = std::min(upper, e);
                    break;
                }
                lower = std::max(lower, e);
                step *= 2.0f;
                e += step;
            }
        }
        for (int k = 1;; ++k) {
            if (k > 101) return false;
            weir_at((upper + lower) / 2.0f);
            if (q_w > q) upper = std::min(upper, w_eg);
            else lower = std::max(lower, w_eg);
            // Stops on the flow tolerance or on a closed interval, whichever comes first, since a
            // wide road can change its flow sharply within a small height.
            if (std::fabs(q_w - q) <= q * q_tol || upper - lower <= ws_tol) break;
        }
        const float e_weir = w_eg;
        // Raises the culvert flow until it needs more than the weir energy, tripling the step:
        // 0.2, 0.5, then 1.4 percent of the total. q_hi stays at one percent or less, the flow
        // already tried above.
        float step_q = 0.001f * q, q_hi = 0.01f * q, q_lo = 0.0f, qt = 0.001f * q;
        for (int k = 1;; ++k) {
            if (k > 101) return true;
            qt += step_q;
            culvert(qt);
            if (c_eg > e_weir) {
                q_hi = std::min(q_hi, qt);
                break;
            }
            q_lo = std::max(q_lo, qt);
            step_q *= 3.0f;
        }
        for (int k = 1; k <= 101; ++k) {
            // Taken before the evaluation, so that the midpoint of a narrow interval is still
            // computed and left in the records.
            const bool narrow = q_lo > 0.95f * q_hi;
            culvert((q_hi + q_lo) / 2.0f);
            if (std::fabs(c_eg - e_weir) <= ws_tol || narrow) break;
            if (c_eg > e_weir) q_hi = std::min(q_hi, q_try);
            else q_lo = std::max(q_lo, q_try);
        }
        return true;
    }

    // A stage of the iteration between its entry and exit lines of the trace.
    template <class Stage>
    bool traced(const char* name, const char* what, Stage&& stage) {
        // The stage runs as a callable so that its early returns still reach the exit line.
        cw_banner(jc, name, what);
        const bool result = stage();
        cw_exit(jc, name);
        return result;
    }

    // Limits of the iteration; false: no solution.
    bool limits(bracket& b) {
        return traced("C_W_ITR1", "PUT LIMITS ON ITERATION", [&] { return limits_in(b); });
    }
    // Works in order: an energy at which the weir passes less than the total, one or two culvert
    // trials there, then a lower limit on the culvert flow if none was found. It returns false
    // only with warning 88.
    bool limits_in(bracket& b) {
        const float q = in.q;
        b.q_min = std::max(b.q_min, 0.0f);
        b.q_max = std::min(b.q_max, q);
        b.eg_min = std::max({b.eg_min, wmin(), x.eg_ds});
        // In an unbounded bracket the midpoint is far too high, and the high point of the road
        // takes its place. A given starting energy is used only if it lies within the limits.
        float e0 = std::min((b.eg_min + b.eg_max) / 2.0f, road_el_high(road));
        if (in.is_start_given && b.eg_min <= in.eg_start && in.eg_start <= b.eg_max) e0 = in.eg_start;
        weir_at(e0);
        bool check_upper = false;
        if (q_w >= q) {
            b.eg_max = std::min(b.eg_max, w_eg);
            // The weir alone passes too much, so the next trial drops to 30 percent of the
            // bracket, at most 10 ft above its lower limit.
            e0 = b.eg_min + 0.3f * (b.eg_max - b.eg_min);
            weir_at(std::min(e0, b.eg_min + 10.0f));
            if (q_w >= q) {
                b.eg_max = std::min(b.eg_max, w_eg);
                float e = b.eg_max;
                for (int k = 0; k < 5; ++k) {
                    const float ratio = q_w / q, h = e - in.el_low;
                    // Lowers the energy by the excess of weir flow: with ratio 1.2 and 5 ft of
                    // head the change is 5 (1 - 1.2^1.5), about -1.57 ft. A step outside the
                    // bracket goes to its middle instead.
                    e += h * (1.0f - std::pow(ratio, 1.5f));
                    if (e <= b.eg_min || e > b.eg_max) e = b.eg_min + 0.5f * (b.eg_max - b.eg_min);
                    weir_at(e);
                    if (q_w > q) {
                        b.eg_max = std::min(b.eg_max, w_eg);
                        e = b.eg_max;
                    } else {
                        break;
                    }
                }
            }
        }
        if (q_w >= q) {
            check_upper = true;
            b.eg_max = std::min(b.eg_max, w_eg);
        } else {
            culvert(q - q_w);
            // After a low result the second trial goes two thirds of the way from eg_min to the
            // weir energy: 100 and 103 ft give about 102 ft.
            if (update(b)) {
                weir_at(b.eg_min + 0.67f * (w_eg - b.eg_min));
                culvert(q - q_w);
                update(b);
            } else {
                // After a high result the head above wmin is raised by 20 percent, then halved
                // towards eg_min while the weir alone passes more than the total, as the culvert
                // needs a share left over.
                float e = wmin() + 1.2f * (e0 - wmin());
                if (e >= b.eg_max) e = (b.eg_min + b.eg_max) / 2.0f;
                weir_at(e);
                for (int k = 0; k < 20 && q_w > q; ++k) {
                    b.eg_max = std::min(w_eg, b.eg_max);
                    weir_at((w_eg + b.eg_min) / 2.0f);
                }
                culvert(q - q_w);
                update(b);
            }
        }
        // Zero is the starting value, so it means that no trial has raised the lower limit yet.
        // The culvert flow is then halved towards q_max: with 1000 cfs the trials are 500, 750 and
        // 875 while the energy stays low, and three low results are enough.
        if (b.q_min == 0.0f) {
            for (int k = 1, low_count = 0; k <= 5; ++k) {
                culvert(b.q_min + 0.5f * (b.q_max - b.q_min));
                if (c_eg <= road_el_low(road) || c_eg <= b.eg_min) {
                    b.q_min = std::max(q_try, b.q_min);
                    if (++low_count >= 3) break;
                } else if (c_eg >= b.eg_max) {
                    b.q_max = std::min(q_try, b.q_max);
                } else {
                    weir_at(c_eg);
                    if (q_w < q) {
                        culvert(q - q_w);
                        update(b);
                    } else {
                        b.eg_max = std::min(c_eg, b.eg_max);
                    }
                    break;
                }
            }
            // Last attempt with almost no culvert flow. If the weir passes more than the total
            // even at that energy, or if at eg_min the culvert needs less than the weir energy, no
            // split lies within the limits.
            if (b.q_min == 0.0f) {
                bool no_solution = false;
                culvert(std::min(0.01f, q / 100.0f));
                weir_at(c_eg);
                if (q_w > q) {
                    no_solution = true;
                } else {
                    weir_at(b.eg_min);
                    if (q_w < q) {
                        culvert(q - q_w);
                        if (w_eg > c_eg) no_solution = true;
                        else update(b);
                    } else {
                        b.eg_max = std::min(c_eg, b.eg_max);
                    }
                }
                if (no_solution) {
                    flags.crossing.set_warn(88);
                    return false;
                }
            }
        }
        // The culvert seems to carry nearly everything, so 96 percent is tried as a lower limit.
        // If it holds, run_in, which compares with 95 percent, skips the energy stage.
        if (check_upper || (b.q_min > 0.7f * q && b.q_max > 0.95f * q)) {
            culvert(0.96f * q);
            if (b.eg_max >= c_eg) {
                weir_at(c_eg);
                if (q_try + q_w <= q) b.q_min = q_try;
            }
        }
        return true;
    }

    // Iteration on the upstream energy.
    bool on_energy(float e, bracket& b, int limit) {
        return traced("C_W_ITR2", "ITERATE ON WSEL OVER WEIR", [&] { return on_energy_in(e, b, limit); });
    }
    // Each trial picks an energy, gives the weir its flow and the culvert the rest, and converges
    // when the culvert needs that same energy. A false return is no failure of the run: run_in
    // goes on with on_flow and the narrowed limits.
    bool on_energy_in(float e, bracket& b, int limit) {
        const float q = in.q;
        int high = 0, low = 0;
        for (int k = 1; k <= limit; ++k) {
            weir_at(e);
            // The energy interval is closed and the weir is dry, so varying the energy cannot
            // settle the split.
            if (b.eg_max - b.eg_min <= ws_tol && q_w == 0.0f) return false;
            // The weir leaves less than the known minimum for the culvert, so the energy is too
            // high. With a total of 1000, q_min = 300 and q_w = 750 the culvert is not evaluated,
            // though the trial counts.
            if (q_w >= q - b.q_min) {
                b.eg_max = std::min(e + 0.05f, b.eg_max);
                e = (b.eg_max + b.eg_min) / 2.0f;
                continue;
            }
            const float qt = q - q_w;
            if (b.q_min >= qt) {
                b.eg_min = std::max(e - 0.05f, b.eg_min);
                e = (b.eg_max + b.eg_min) / 2.0f;
                continue;
            }
            culvert(qt);
            // Counts results outside the limits before update moves them. After two on one side
            // the next energy leans that way: between 100 and 104 ft it is 102.8 or 101.2 ft
            // instead of 102. A result inside leaves both counts as they are.
            if (c_eg > b.eg_max) {
                ++high;
                low = 0;
            } else if (c_eg < b.eg_min) {
                ++low;
                high = 0;
            }
            update(b);
            if (std::fabs(c_eg - e) <= ws_tol) return true;
            if (high >= 2) e = 0.7f * b.eg_max + 0.3f * b.eg_min;
            else if (low >= 2) e = 0.3f * b.eg_max + 0.7f * b.eg_min;
            else e = (b.eg_max + b.eg_min) / 2.0f;
        }
        return false;
    }

    // Iteration on the culvert flow.
    bool on_flow(float qt, bracket& b, int limit) {
        return traced("C_W_ITR3", "ITERATE ON Q THROUGH CULVERT", [&] { return on_flow_in(qt, b, limit); });
    }
    void flow_row(const bracket& b, bool& headed) {
        if (jc.log_level < 1) return;
        if (!headed) steady_trace(jc, 0, c_w_flow_heading());
        headed = true;
        const float q_calc = q_try + q_w;
        steady_trace(jc, 0,
                     fmt::F(q_try, 9, 1) + fmt::F(c_eg, 8, 2) + fmt::F(q_w, 9, 1) + fmt::F(q_calc, 9, 1) +
                         fmt::F(q_calc / in.q, 9, 4) + fmt::F(b.eg_max, 10, 2) + fmt::F(b.eg_min, 10, 2) +
                         fmt::F(b.q_max, 10, 1) + fmt::F(b.q_min, 10, 1) + fmt::F(in.q, 10, 1) +
                         fmt::F(x.eg_ds, 10, 2) + fmt::F(x.ws_ds, 10, 2));
    }
    // Each trial picks a culvert flow, takes its energy and lets the weir answer at that energy.
    // Halving between q_min and q_max follows, so each trial that is not accepted must move one of
    // them.
    bool on_flow_in(float qt, bracket& b, int limit) {
        const float q = in.q, t = ws_tol, tc = 0.5f * t;
        bool headed = false;
        bool raised_min = false, lowered_max = false;
        for (int k = 1;; ++k) {
            culvert(qt);
            bool conv = false;
            // Energies well outside the limits decide the direction without a weir evaluation; the
            // margin of five tolerances leaves close cases to the flow balance below.
            if (c_eg <= road_el_low(road) || b.eg_min >= c_eg + 5.0f * t) {
                b.q_min = qt;
            } else if (c_eg - 5.0f * t >= b.eg_max) {
                b.q_max = qt;
                // Even a flow near zero needs more energy than the upper limit, so the search ends
                // with the downstream energy as the result.
                if (qt < 0.01f) {
                    flags.crossing.set_warn(50);
                    x.eg_us_calc = x.eg_ds;
                    r.eg_culv = x.eg_ds;
                    return false;
                }
            } else {
                weir_at(c_eg);
                const float ratio = (qt + q_w) / q, err = std::fabs(1.0f - ratio);
                // Accepts a flow balance within q_tol, or within 20 times that once the energy
                // interval has closed: with 0.001 the looser limit is 2 percent. The extra terms
                // ask that the energy agree with each limit unless this stage set that limit
                // itself.
                const bool accept =
                    q_w < q && (err <= q_tol || (b.eg_max - b.eg_min <= t && err <= 20.0f * q_tol &&
                                                  (b.eg_max >= c_eg - tc || raised_min) &&
                                                  (c_eg + tc >= b.eg_min || lowered_max)));
                if (accept) {
                    conv = true;
                    const float q_keep = qt, eg_keep = c_eg;
                    // Gives the culvert exactly what the weir leaves, so that the two add up to
                    // the total. The change is kept only if the balance is no worse and the energy
                    // moves by 0.05 ft or less; otherwise the earlier flow is computed again. Both
                    // ways end with a weir call, so out matches the culvert records.
                    const float rest = q - q_w;
                    if (rest > 0.0f && rest < q) {
                        culvert(rest);
                        const float err2 = std::fabs(1.0f - (rest + c_weir(jc, c_eg, road, w, wc, out)) / q);
                        if (err2 > err || std::fabs(c_eg - eg_keep) > 0.05f) {
                            culvert(q_keep);
                            weir_at(c_eg);
                        } else {
                            weir_at(c_eg);
                        }
                    } else {
                        // The weir is dry and the culvert carries it all. Convergence is recorded
                        // in r because the return value is false; run_in combines the two.
                        r.is_conv = true;
                        return false;
                    }
                } else if (qt + q_w <= q) {
                    b.q_min = qt;
                    if (c_eg >= b.eg_min) {
                        b.eg_min = c_eg;
                        raised_min = true;
                    }
                } else {
                    b.q_max = qt;
                    if (b.eg_max >= c_eg) {
                        b.eg_max = c_eg;
                        lowered_max = true;
                    }
                }
            }
            flow_row(b, headed);
            // The test follows the evaluation, so at least one trial is made whatever the limit.
            if (k >= limit) {
                flags.crossing.set_warn(25);
                return conv;
            }
            if (conv) return true;
            qt = (b.q_max + b.q_min) / 2.0f;
        }
    }

    // One run within a bracket.
    bool run(bracket b) {
        cw_banner(jc, "C_W_ITR0", "CULVERT AND WEIR ITERATION WITHIN A BRACKET");
        const bool conv = run_in(b);
        if (jc.log_level >= 2) {
            steady_trace(jc, 1, "");
            steady_trace(jc, 1,
                         "  EG" + fmt::F(out.eg, 10, 2) + "  Q-WEIR" + fmt::F(out.q, 10, 1) + "  Q-CULVERT" +
                             fmt::F(in.q - out.q, 10, 1) + "  Q/CULVERT" + fmt::F(gr.c[0].q, 10, 1));
        }
        cw_exit(jc, "C_W_ITR0");
        return conv;
    }
    // The result combines the stage's return with r.is_conv, which is cleared here so that a
    // forced run cannot pass its success on to the next one.
    bool run_in(bracket b) {
        r.n_trials = 0;
        r.is_conv = false;
        b.eg_max = std::min(b.eg_max, in.eg_split);
        if (!limits(b)) return false;
        const int n = std::max(n_trial, 1);
        int n2 = n;
        bool conv = false;
        // The energy stage pays off only while the weir has a real share and the interval is open.
        // It gets half the trials, 10 of 20, and the flow stage the rest; if it is skipped, the
        // flow stage gets all 20.
        if (b.q_min / in.q <= 0.95f && b.eg_max - b.eg_min > 2.0f * ctl.eg_tol) {
            const int n1 = n / 2;
            n2 = n - n1;
            float e = (b.eg_max + b.eg_min) / 2.0f;
            if (in.is_start_given && b.eg_min <= in.eg_start && in.eg_start <= b.eg_max) e = in.eg_start;
            conv = on_energy(e, b, n1);
        }
        if (!conv) {
            float qs = (b.q_max + b.q_min) / 2.0f;
            if (in.is_start_given && b.q_min <= in.q_c_start && in.q_c_start <= b.q_max) qs = in.q_c_start;
            conv = on_flow(qs, b, std::max(n2, 1));
        }
        r.is_conv = r.is_conv || conv;
        return r.is_conv;
    }
};

}  // namespace

// Fields and widths must match the row written by update: one of 5 characters, then eleven of 10.
std::string c_w_trial_heading() {
    std::string h = fmt::A("NTRL", 5);
    for (const char* name : {"EG-WEIR", "EG-CULVERT", "Q-WEIR", "Q-CULVERT", "EG-MAX", "EG-MIN", "Q-MAX", "Q-MIN",
                             "QTOTAL", "EG-DS", "WSEL-DS"})
        h += fmt::A(name, 10);
    return h;
}

// Names the first five columns of flow_row, with widths 9, 8, 9, 9 and 9; the limits that follow
// have no heading.
std::string c_w_flow_heading() { return "Q-CULVERT      EG   Q-WEIR   Q-CALC  Q-RATIO"; }

namespace {

c_w_result c_w_itr_run(job_c& jc, const c_w_input& in, const c_split_control& ctl, cuv_c& x, c_groups& gr,
                       xs_i& road, weir_i& w, weir_c& wc, weir_flow_o& out, c_flag& flags) {
    iteration it{jc, in, ctl, x, gr, road, w, wc, out, flags};
    const clvrt_i& g1 = gr.g[0];
    it.ws_tol = g1.el_tol > 0.0f ? g1.el_tol : 0.01f;
    it.q_tol = g1.q_tol_ratio > 0.0f ? g1.q_tol_ratio : 0.001f;
    it.n_trial = g1.n_iter_max > 0 ? g1.n_iter_max : 20;
    // When the weir takes nearly everything the split is already found, and neither the bracketed
    // runs nor the forcing are needed.
    if (it.weir_check()) return it.r;
    const bracket full{undefined, -undefined, in.q, 0.0f};
    // Forcing acts on a single group's control_mode, so several groups get one unforced run.
    if (gr.n > 1) {
        it.run(full);
        return it.r;
    }
    // One group: inlet control forced, outlet control forced, then unforced in between.
    clvrt_i& g = gr.g[0];
    // control_mode belongs to the caller's record and is put back after each forced stretch.
    const int32_t c0 = g.control_mode;
    const float n_b = static_cast<float>(std::max(g.num_barrel_c, 1));
    steady_trace(jc, 0, " FORCE INLET CONTROL");
    g.control_mode = 1;
    bool in_ok = it.run(full);
    // Must be read before the next run overwrites the group record. The record holds the flow of
    // one barrel, so it is multiplied by the number of barrels.
    const float eg_i = gr.c[0].eg_ic, q_i = n_b * gr.c[0].q;
    steady_trace(jc, 0, " FORCE OUTLET CONTROL");
    g.control_mode = 2;
    bool out_ok = it.run(full);
    const float eg_o = gr.c[0].eg_oc, q_o = n_b * gr.c[0].q;
    const float z = road_el_low(road);
    // Widens the two forced results by 5 percent of head above the road and 2 percent of flow.
    // With the road at 100 ft, energies of 104 and 103 ft give 102.85 to 104.2 ft; flows of 400
    // and 500 cfs give 392 to 510 cfs, which limits_in then caps at the total.
    bracket b{z + std::max(1.05f * (eg_i - z), 1.05f * (eg_o - z)), z + std::min(0.95f * (eg_i - z), 0.95f * (eg_o - z)),
              std::max(1.02f * q_i, 1.02f * q_o), std::min(0.98f * q_i, 0.98f * q_o)};
    steady_trace(jc, 0, " TURN FORCING OFF");
    g.control_mode = c0;
    const bool ok = it.run(b);
    // If the unforced run fails and the input forces nothing, the control with the higher energy
    // is forced, since that one governs. With only outlet control converged and inlet control
    // higher, no retry is made. The retry starts from the full bracket because the narrow one gave
    // no answer.
    if (!ok && c0 == 0 && (in_ok || out_ok)) {
        int force = 0;
        if (in_ok && out_ok) force = eg_i > eg_o ? 1 : 2;
        else if (in_ok) force = eg_i >= eg_o ? 1 : 2;
        else if (eg_o >= eg_i) force = 2;
        if (force != 0) {
            g.control_mode = force;
            const bool retry = it.run(full);
            // The retry counts for the control that the group ended with, which decides below
            // whether warning 93 or 94 is set.
            if (gr.c[0].control_used == 1) in_ok = retry;
            else out_ok = retry;
            g.control_mode = c0;
        }
    }
    if (!in_ok) flags.group.set_warn(93);
    if (!out_ok) flags.group.set_warn(94);
    // The last run need not have solved the other control at its own balance, so that energy is
    // taken from its forced run.
    if (gr.c[0].control_used == 1) gr.c[0].eg_oc = eg_o;
    else gr.c[0].eg_ic = eg_i;
    return it.r;
}

}  // namespace

c_w_result c_w_itr(const job_c& jc, const c_w_input& in, const c_split_control& ctl, cuv_c& x, c_groups& gr,
                   xs_i& road, weir_i& w, weir_c& wc, weir_flow_o& out, c_flag& flags) {
    // The iteration traces two levels quieter while the run damps nested traces.
    job_c j = jc;
    // Lowered on the copy only, so the caller's trace level is unchanged afterwards.
    if (j.log_level_2 > 0) j.log_level -= 2;
    cw_banner(j, "C_W_ITR", "CULVERT AND WEIR FLOW ITERATION");
    const c_w_result r = c_w_itr_run(j, in, ctl, x, gr, road, w, wc, out, flags);
    cw_exit(j, "C_W_ITR");
    return r;
}

}  // namespace wep
