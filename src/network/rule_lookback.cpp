// Look-back lists of the rules and their window statistics.
#include "network/rule_lookback.h"

#include <algorithm>
#include <vector>

#include "core/markers.h"
#include "network/rule_values.h"
#include "state/step_clock.h"
#include "services/table_search.h"
#include "state/ungaged_puls.h"

namespace wep {

namespace {

// Keeps newest-first histories of step times and variable values and reduces them to one number
// over a window of past hours. Index i of a value list belongs to index i of the shared time list,
// so both receive their new entry in the same lookback_update call. lookback_get_value picks its
// branch by how far the history reaches back, then sums trapezoids between entries or interpolates
// at the window start. Search hints stored with each variable carry over between calls.
constexpr int32_t growth = 50;  // entries added to a full list that does not span its window

// Makes room at position 1 of a newest-first list of n entries with capacity cap: drops the
// oldest when `spans`, otherwise grows by `growth` (entries kept, new ones `fill`).
template <class T>
void make_room(Array1<T>& a, int32_t& n, int32_t& cap, bool spans, T fill) {
    if (n < cap) {
        ++n;
    } else if (n >= 1 && spans) {
        // the oldest entry is dropped
    } else {
        std::vector<T> keep(static_cast<std::size_t>(n));
        for (int32_t k = 1; k <= n; ++k) keep[static_cast<std::size_t>(k - 1)] = a(k);
        cap = n + growth;
        a.allocate_fill(1, cap, fill);
        for (int32_t k = 1; k <= n; ++k) a(k) = keep[static_cast<std::size_t>(k - 1)];
        ++n;
    }
    // Runs from the oldest end so that no entry is overwritten before it is copied; in a full list
    // the oldest is lost here. Position 1 still holds the previous newest value, which the caller
    // must replace.
    for (int32_t k = n; k >= 2; --k) a(k) = a(k - 1);
}

float interp_at(double t1, double t2, double t, float v1, float v2) {
    float out = 0.0f;
    intrpt(static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t), v1, v2, out);
    return out;
}

}  // namespace

void lookback_update(const step_clock& clock) {
    const double t = clock.d_t_end;
    lookback_time_rec& lt = mod_un_data::lookback_time;
    const int32_t n = lt.num_time;
    const bool spans = n >= 1 && n <= lt.time_a.ubound() && t - lt.time_a(n) >= lt.time_span;
    make_room(lt.time_a, lt.num_time, lt.num_time_max, spans, undefined_d);
    lt.time_a(1) = t;
    const long nv = std::min<long>(mod_un_data::lookback_var_total, mod_un_data::lookback_var_a.size());
    for (long k = 1; k <= nv; ++k) {
        lookback_var& v = mod_un_data::lookback_var_a(k);
        if (v.var_ref < 1) continue;
        const float value = r_var_get_entry(v.var_ref, clock).value;
        const int32_t m = v.num_value;
        // The times are already shifted, so time_a(m) belongs to the value that will be oldest
        // after a drop. With hourly steps, a time_back of 24 and 25 entries, time_a(25) is t - 24,
        // and the drop still leaves the window covered.
        const bool v_spans = m >= 1 && m <= lt.num_time && t - lt.time_a(m) >= v.time_back;
        make_room(v.value_a, v.num_value, v.num_value_max, v_spans, undefined);
        v.value_a(1) = value;
    }
}

float lookback_get_value(int32_t k, const var_get_misc& e, const step_clock& clock) {
    const lookback_time_rec& lt = mod_un_data::lookback_time;
    lookback_var& lv = mod_un_data::lookback_var_a(k);
    const Array1<double>& T = lt.time_a;
    const Array1<float>& V = lv.value_a;
    const int32_t m = std::min(lv.num_value, lt.num_time);
    const double S = e.lookback_start_hr, E = e.lookback_end_hr;
    const float L = static_cast<float>(S - E);
    const bool is_sum = e.is_lb_accumulate;
    // Without history the present value is taken as constant over the window: 5 over 6 hours
    // accumulates to 30.
    if (m < 1) {
        const float v = r_var_get_entry(lv.var_ref, clock).value;
        return is_sum ? v * L : v;
    }
    const double now = T(1);
    const double t_start = now - S, t_end = E == 0.0 ? now : now - E;
    float vmax = -undefined, vmin = undefined, left = L, A = 0.0f, value = 0.0f;
    auto extreme = [&](float a, float b) {
        vmax = std::max({vmax, a, b});
        vmin = std::min({vmin, a, b});
    };
    auto segment = [](double ta, double tb) { return static_cast<float>(ta - tb); };
    // Past this test T(m) is older than t_end, which the search for the window's end needs in
    // order to find an entry at or before it.
    if (m < 2 || V(2) >= 1.0e38f || now - T(m) <= E) {
        // too short a history, or one entirely younger than the window's end
        float v = m < 2 || V(2) >= 1.0e38f ? V(1) : V(m);
        if (v >= 1.0e38f) v = r_var_get_entry(lv.var_ref, clock).value;
        value = is_sum ? v * L : v;
        vmax = vmin = v;
    } else if (T(m) >= t_start) {
        // the stored history begins inside the window
        if (e.is_lb_at) {
            value = V(m);
            lv.at_hint = m;
        } else {
            for (int32_t i = 1; i <= m - 1; ++i) {
                if (t_end >= T(i)) {
                    A += (V(i) + V(i + 1)) / 2.0f * segment(T(i), T(i + 1));
                    left -= segment(T(i), T(i + 1));
                    extreme(V(i), V(i + 1));
                } else if (t_end > T(i + 1)) {
                    const float w = interp_at(T(i + 1), T(i), t_end, V(i + 1), V(i));
                    A += (w + V(i + 1)) / 2.0f * segment(t_end, T(i + 1));
                    left -= segment(t_end, T(i + 1));
                    extreme(w, V(i + 1));
                }
            }
            left = std::max(left, 0.0f);
            // For a window from 10 to 2 hours ago and a history of 6 hours, the segments cover 4
            // of the 8 hours and V(m) fills the other 4.
            A += V(m) * left;
            value = is_sum ? A : A / L;
        }
    } else if (e.is_lb_at) {
        // value at the window start, searched from where the last search ended
        int32_t n = std::clamp(lv.at_hint, 1, m);
        if (T(n) == t_start) {
            value = V(n);
        } else {
            // A higher index is an older entry. T(m) lies before t_start in this branch, so the
            // upward search ends at an entry no younger than t_start.
            if (T(n) > t_start) {
                while (n < m && T(n) > t_start) ++n;
            } else {
                while (n > 1 && T(n - 1) < t_start) --n;
            }
            // now T(n) <= t_start < T(n - 1)
            value = T(n) == t_start || n == 1 ? V(n) : interp_at(T(n), T(n - 1), t_start, V(n), V(n - 1));
        }
        lv.at_hint = n;
    } else {
        int32_t kk = 1;
        if (E > 0.0) {
            int32_t n = std::clamp(lv.end_hint, 1, m);
            if (T(n) != t_end) {
                if (T(n) > t_end) {
                    while (n < m && T(n) > t_end) ++n;
                } else {
                    while (n > 1 && T(n - 1) <= t_end) --n;
                }
            }
            kk = n;
            // With hourly entries and E = 1.5, kk is 3 and w lies midway between V(3) and V(2);
            // the half hour down to T(3) is added here, and the loop below goes on from T(3).
            const float w = kk == 1 || T(kk) == t_end ? V(kk) : interp_at(T(kk), T(kk - 1), t_end, V(kk), V(kk - 1));
            A += (w + V(kk)) / 2.0f * segment(t_end, T(kk));
            extreme(w, V(kk));
            lv.end_hint = kk;
        }
        for (int32_t i = kk; i + 1 <= m; ++i) {
            // The segment that crosses the window start is cut at t_start and ends the sum.
            if (t_start > T(i + 1)) {
                const float u = interp_at(T(i + 1), T(i), t_start, V(i + 1), V(i));
                A += (u + V(i)) / 2.0f * segment(T(i), t_start);
                extreme(u, V(i));
                break;
            }
            A += (V(i) + V(i + 1)) / 2.0f * segment(T(i), T(i + 1));
            extreme(V(i), V(i + 1));
        }
        // Dividing the integral by the window's hours weights each value by its duration, so
        // uneven steps are averaged correctly.
        value = is_sum ? A : A / L;
    }
    if (e.is_lb_max) return vmax;
    if (e.is_lb_min) return vmin;
    return value;
}

}  // namespace wep
