// The run clock of the unsteady run and the choice of every step length.

#include "run/run_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "state/run_nodes.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Seconds as hours the way the series rule takes them: a single-precision number of
// seconds divided by 3600.
constexpr double tol3 = 2.7777779097151425e-07;  // 1e-3 s
constexpr double tol4 = 2.7777777076052088e-08;  // 1e-4 s
constexpr double tol5 = 2.777777707605209e-09;   // 1e-5 s

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double nint_d(double x) { return x >= 0.0 ? std::floor(x + 0.5) : -std::floor(-x + 0.5); }

// The step-length message: "FONT= GREEN", the text, "FONT= BLACK" as one block.
void send_step_length(double dt) {
    mod_writ::line_a(1) = "FONT= GREEN";
    mod_writ::line_a(2) = step_length_message(dt);
    mod_writ::line_a(3) = "FONT= BLACK";
    mod_writ::mwr_l_all(3);
}

// Courant state of the last step: 0 calm, 1 between the limits, 2 above the maximum.
int32_t classify(float c, int32_t s) {
    // s carries the worst state found so far and is never lowered, so calls can be chained over
    // many values in any order. Both tests are strict: a value equal to the maximum still counts
    // as 1.
    if (c > mod_un_con::adapt_time_step_courant_max) return std::max(s, 2);
    if (c > mod_un_con::adapt_time_step_courant_min) return std::max(s, 1);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
void us_flow_time_update(run_clock_state& clock, bool is_get_time_delta, bool is_keep_prev_beg) {
    // The function stays empty when no new length is asked for. It holds clock by reference, so it
    // must not be kept beyond this call.
    std::function<void()> choose;
    if (is_get_time_delta) choose = [&clock] { us_flow_get_time_delta(clock); };
    mod_time::clock_update(choose, is_keep_prev_beg);
    if (!mod_time::is_warmup) {
        // The date and hour go from the run's clock to the shared block or back.
        const auto copy_date = [](auto& to, const auto& from) {
            to.hour = from.hour;
            to.year = from.year;
            to.month = from.month;
            to.day = from.day;
        };
        // With is_keep_prev_beg the run's clock overwrites the shared date; otherwise the shared
        // date is taken into the clock.
        if (is_keep_prev_beg) copy_date(c_job_cont, clock);
        else copy_date(clock, c_job_cont);
    }
}

void us_flow_get_time_delta(run_clock_state& clock) {
    using namespace mod_time;
    d_time_delta_prev = d_time_delta;
    // Refreshed from the old double first, so that time_delta_prev below receives the previous
    // step's length in single precision.
    time_delta = static_cast<float>(d_time_delta);
    if (time_n_warmup > 0) {
        d_time_delta = d_time_delta_warmup;
        // Counted down before the ratio is formed: with 20 warm-up steps the first call passes 19
        // remaining and the last passes 0. is_warmup stays set through that last step and is
        // cleared by the next call.
        time_n_warmup -= 1;
        const warmup_ratio w = warmup_flow_ratio(time_number_of_warmup, time_n_warmup);
        // With fewer than 10 warm-up steps the stored ratio keeps its earlier value; only the flag
        // follows the result.
        if (time_number_of_warmup >= 10) ratio_warmup_flow = w.ratio;
        is_ratio_warmup_flow = w.is_used;
    } else {
        is_ratio_warmup_flow = false;
        if (mod_misc::first_normal_us_flow_get_time_delta) {
            mod_misc::first_normal_us_flow_get_time_delta = false;
            if (mod_un_con::is_time_slicing) {
                mod_un_con::nsteps_time_slice_max = mod_un_con::slice_max_after_warmup(d_time_delta_norm);
            }
        }
        is_warmup = false;
        ratio_warmup_flow = 0.0f;
        // Adaptive steps take precedence when the time series of divisors is switched on as well.
        if (mod_un_con::is_adapt_time_step) {
            us_flow_get_time_delta_adapt(clock);
        } else if (mod_un_con::is_time_ts_slice) {
            us_flow_get_time_delta_ts();
        } else {
            d_time_delta = d_time_delta_norm;
        }
    }
    time_delta_prev = time_delta;
    time_delta = static_cast<float>(d_time_delta);
}

// The step is the normal step divided by a slice number, which is doubled when the Courant state
// is too high and halved after enough calm steps. adapt_time_step_slice_count adds up the time
// taken in units of norm / max: with max 8, a step at slice 2 adds 4. The slice must be at least 1
// on entry, because max / slice is an integer division.
void us_flow_get_time_delta_adapt(run_clock_state& clock) {
    using namespace mod_time;
    namespace uc = mod_un_con;
    const double norm = d_time_delta_norm;
    const int32_t max = std::max(uc::adapt_time_step_slice_max, 1);
    d_time_delta = norm;
    // The first step takes the starting slice as it stands, without looking at Courant numbers.
    if (clock.is_adapt_first) {
        d_time_delta = norm / uc::adapt_time_step_slice;
        uc::adapt_time_step_slice_count = max / uc::adapt_time_step_slice;
        clock.is_adapt_first = false;
        return;
    }
    int32_t s = 0;
    bool adapt_is_change = false;  // the step length changed: the host hears of it
    bool is_wet = false;
    if (!mod_data::is_no_1d_xsec) {
        is_wet = true;
        const auto& node_a = mod_data::node_a;
        const auto& above = mod_run_nodes::is_above_structure_a;
        for (long k = 1; k <= mod_data::reach.size(); ++k) {
            const int32_t first = mod_data::reach(k).node_first;
            const int32_t last = mod_data::reach(k).node_last;
            // The reach's last node is left out of the scan.
            for (int32_t n = first; n < last; ++n) {
                if (node_a(n).node_type != node_kind::cross_section) continue;
                if (above.allocated() && n <= above.ubound() && above(n)) continue;
                const int32_t ics = mod_ibc::node2ics(n);
                if (ics < 1 || ics > mod_ccomp::courant_channel_a.ubound()) continue;
                s = classify(mod_ccomp::courant_channel_a(ics), s);
            }
        }
    }
    if (mod_data::is_q2d) {
        const float c = mod_q2d::q2d_courant_val;
        if (c > 0.0f) is_wet = true;
        s = classify(c, s);
    }
    int32_t& slice = uc::adapt_time_step_slice;
    if (!is_wet) {
        d_time_delta = norm / slice;
    } else {
        if (s == 2) {
            if (slice < max) {
                slice *= 2;
                adapt_is_change = true;
            }
            uc::adapt_time_step_nsteps = 0;
        } else if (s == 1) {
            uc::adapt_time_step_nsteps = 0;
        } else {
            // Halving needs slice above 1, enough calm steps in a row and an even count. With max
            // 8 and slice 8, a count of 3 refuses and 4 allows it. After a refusal the calm count
            // keeps growing, so the halving comes at the next calm step with an even count.
            const int32_t k = uc::adapt_time_step_nsteps + 1;
            if (slice > 1 && k >= uc::adapt_time_step_nsteps_min && uc::adapt_time_step_slice_count % 2 == 0) {
                slice /= 2;
                adapt_is_change = true;
                uc::adapt_time_step_nsteps = 0;
            } else {
                uc::adapt_time_step_nsteps = k;
            }
        }
        d_time_delta = norm / slice;
        uc::d_adapt_time_step_delta_next =
            (slice > 1 && uc::adapt_time_step_nsteps + 1 >= uc::adapt_time_step_nsteps_min)
                ? static_cast<float>(2.0 * d_time_delta)
                : static_cast<float>(d_time_delta);
        // A remainder of up to 1.25 steps is taken as one step, which avoids a sliver at the end:
        // with 0.11 h left and a step of 0.10 h, the step becomes 0.11 h. The slice itself is not
        // altered.
        if (d_time_step_end + d_time_delta + 0.25 * d_time_delta >= d_time_stop) {
            d_time_delta = d_time_stop - d_time_step_end;
            adapt_is_change = false;
        }
        if (adapt_is_change) send_step_length(d_time_delta);
    }
    uc::adapt_time_step_slice_count += max / slice;
    if (uc::adapt_time_step_slice_count == max) uc::adapt_time_step_slice_count = 0;
}

void us_flow_get_time_delta_ts() {
    using namespace mod_time;
    namespace uc = mod_un_con;
    const double norm = d_time_delta_norm;
    const double t0 = d_time_step_end;
    // The small addition lets a time that rounding left just below a series entry count as having
    // reached it.
    const double t = t0 + tol5;
    const int32_t n = uc::time_ts_slice_num;
    if (n < 1 || uc::time_ts_slice_hr_a(1) > t) {
        d_time_delta = norm;
        return;
    }
    int32_t d;
    if (t == uc::time_ts_slice_hr_a(1)) {
        d = uc::time_ts_slice_int_a(1);
    } else if (t >= uc::time_ts_slice_hr_a(n)) {
        d = uc::time_ts_slice_int_a(n);
    } else {
        // Finds the first entry not before t; the one before it is in force. With entries at 0, 6
        // and 12 h and t = 7 h, the search stops at 3 and entry 2 applies.
        int32_t i = 1;
        while (i <= n && uc::time_ts_slice_hr_a(i) < t) ++i;
        d = uc::time_ts_slice_int_a(std::clamp(i - 1, 1, n));
    }
    d = std::max(d, 1);  // divisors below 1 are refused when the series is read
    d_time_delta = norm / d;
    bool is_stop_fit = false;
    if (t0 + 1.25 * d_time_delta >= d_time_stop) {
        d_time_delta = d_time_stop - t0;
        is_stop_fit = true;
    }
    const double k = nint_d(t0 / norm);
    // A start on a multiple of the normal step keeps norm / d unchanged. Off a multiple, the
    // length is adjusted so that whole steps end on next.
    if (!is_stop_fit && !(std::fabs(t0 - k * norm) <= tol4)) {
        const double next = (k + 1.0) * norm;
        const double e = t0 + d_time_delta;
        if (e > next || std::fabs(e - next) <= tol4) {
            d_time_delta = next - t0;
        } else {
            const double diff = next - t0;
            // Splits the gap into equal steps, rounding the number up so that none exceeds norm /
            // d. With norm 1, t0 0.2 and d 2, the gap 0.8 holds one step of 0.5, so m becomes 2
            // and the length 0.4. The branch above has taken gaps of one step or less, so m is at
            // least 1.
            int64_t m = static_cast<int64_t>(diff / d_time_delta + tol5);
            if (next > static_cast<double>(m) * d_time_delta + t0 + tol5) m += 1;
            d_time_delta = diff / static_cast<double>(m);
        }
    }
    // Lengths within 1e-3 s of the previous one count as unchanged, so rounding differences send
    // no message.
    if (!is_stop_fit && !(std::fabs(d_time_delta - d_time_delta_prev) <= tol3)) send_step_length(d_time_delta);
}

// ---------------------------------------------------------------------------
step_length_fields step_length_text(double dt) {
    step_length_fields f;
    f.label = "       timestep =  ";
    if (dt > 0.99) {
        std::string hms;
        hours_to_ch_h_m_s(dt, hms);
        f.length = fit(hms, 16);
        f.unit = "(hr:min:sec)";
        return f;
    }
    std::string ms;
    hours_to_ch_m_s_ms(dt, ms);
    // The fixed width of 9 (mm:ss.fff) keeps the character positions tested below inside the
    // string.
    ms = fit(ms, 9);
    const bool minutes_zero = ms.compare(0, 2, "00") == 0;
    int32_t blanked;
    // Trailing zeros become blanks and their number picks the unit text: 00:30.000 loses 4
    // characters, 05:00.500 loses 2. Three never occurs, because three zeros take the point with
    // them; that is why slot 3 of the tables is empty.
    if (ms.compare(5, 4, ".000") == 0) {
        ms.replace(5, 4, "    ");
        blanked = 4;
    } else if (ms.compare(7, 2, "00") == 0) {
        ms.replace(7, 2, "  ");
        blanked = 2;
    } else if (ms[8] == '0') {
        ms[8] = ' ';
        blanked = 1;
    } else {
        blanked = 0;
    }
    static const char* const units_sec[] = {"   (sec)    ", "    (sec)   ", "     (sec)  ", "", "      (sec) "};
    static const char* const units_min[] = {"(min:sec)   ", " (min:sec)  ", "  (min:sec) ", "", "   (min:sec)"};
    f.unit = minutes_zero ? units_sec[blanked] : units_min[blanked];
    const std::string w = "     " + ms;
    // Below 10 seconds the minutes and the leading zero are dropped: 00:05.000 shows as 5. The
    // padding keeps the field at 16 characters in each branch.
    if (w.compare(0, 9, "     00:0") == 0) {
        f.length = std::string(11, ' ') + w.substr(w.size() - 5);
        f.label = "       timestep =   ";
    } else if (w.compare(0, 8, "     00:") == 0) {
        f.length = std::string(10, ' ') + w.substr(w.size() - 6);
    } else {
        f.length = fit(w, 16);
    }
    return f;
}

std::string date_text_9(int32_t year, int32_t month, int32_t day) {
    std::string date(9, ' ');
    int32_t nchar = 0, status = 0;
    jov_ymddat(year, month, day, 104, date, nchar, status);
    return fit(date, 9);
}

std::string step_length_message(double dt) {
    const std::string date = date_text_9(mod_time::year_end, mod_time::month_end, mod_time::day_of_month_end);
    std::string hms;
    hours_to_ch_h_m_s(mod_time::d_hour_of_day_end, hms);
    const step_length_fields f = step_length_text(dt);
    const std::string stamp = rtrim(date + " " + hms);
    std::string text = stamp + f.label + f.length + "   " + f.unit;
    // Only a longer text is resized, since resize would pad a shorter one with null characters.
    if (text.size() > 80) text.resize(80);
    return text;
}

}  // namespace wep
