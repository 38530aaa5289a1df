// Ungaged-inflow estimation data, Modified Puls routing tables and look-back windows
// of the operation rules (module mod_un_data, third part).

#include "state/ungaged_puls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "services/mod_writ.h"
#include "state/unsteady_series.h"
#include "core/state_reset.h"

namespace wep::mod_un_data {

int32_t ungaged_total = 0;
ungaged_rec ungaged;
Array1<unga> unga_a;

bool is_modpuls = false;
int32_t modpuls_tab_total = 0;
modpuls_con_rec modpuls_con;
Array1<modpuls_reach> modpuls_reach_a;
Array1<int32_t> modpuls_ics_pt_a;
Array1<modpuls_tab> modpuls_tab_a;
Array1<modpuls_node_state> modpuls_tab_tw_a;

int32_t lookback_var_total = 0;
lookback_time_rec lookback_time;
Array1<lookback_var> lookback_var_a;


namespace {
long clamp0(int32_t n) { return std::max<int32_t>(n, 0); }
}  // namespace

// ---- ungaged inflow

void mod_size_un_alloc_unga() {
    unga_a.deallocate();
    if (size_un.num_unga >= 1) unga_a.allocate(size_un.num_unga);
}

void mod_unga_lat_alloc(int32_t k, int32_t n) {
    unga& u = unga_a(k);
    const long m = clamp0(n);
    for (Array1<float>* a : {&u.frac_a, &u.offset_a, &u.flow_max_a, &u.flow_min_a}) a->allocate(m);
    u.lat_a.allocate(m);
    u.lat_name_a.allocate(m);
    u.lat_id_a.allocate(m);
}

void mod_ungaged_alloc(int32_t n, float duration) {
    ungaged.time_a.allocate(clamp0(n));
    for (int32_t k = 1; k <= ungaged_total; ++k) {
        unga& u = unga_a(k);
        u.volume_a.allocate(clamp0(n));
        if (n >= 1) u.volume_a(1) = 0.0;
        // The interval is the run's time step; a quotient that is not a usable count
        // would size the inflow series from garbage.
        const double q = static_cast<double>(duration) / static_cast<double>(u.interval);
        if (!(u.interval > 0.0f) || !std::isfinite(q) || q < 0.0 || q > 1.0e8) {
            mod_writ::error_stop(std::vector<std::string>{
                " Ungaged inflow area " + std::to_string(k) + ": the series interval (" +
                    std::to_string(u.interval) + " hours) does not divide the run into a usable number of intervals."});
        }
        u.num_interval = static_cast<int32_t>(q) + 1;
        u.flow_corr_a.allocate_fill(1, u.num_interval, 0.0f);
    }
    i = ungaged_total + 1;
}

// ---- Modified Puls

void mod_modpuls_con_alloc(int32_t n) {
    modpuls_con.range_a.allocate(clamp0(n), 2);
    modpuls_con.inline_a.allocate(clamp0(n));
    modpuls_con.tw_ics_a.allocate(clamp0(n));
}

void mod_modpuls_reach_alloc(int32_t n) { modpuls_reach_a.allocate(clamp0(n)); }
void mod_modpuls_pt_alloc(int32_t n) { modpuls_ics_pt_a.allocate(clamp0(n)); }

void mod_modpuls_tab_alloc(int32_t n) {
    modpuls_tab_total = n;
    modpuls_tab_a.allocate(clamp0(n));
}

void mod_modpuls_tab_tw_alloc(int32_t n) { modpuls_tab_tw_a.allocate(clamp0(n)); }

void mod_modpuls_tab_wsel_alloc(int32_t k) {
    modpuls_tab& t = modpuls_tab_a(k);
    t.wsel_a.allocate(clamp0(t.num_pt));
    t.flow_a.allocate(clamp0(t.num_pt));
}

// ---- look-back windows

void mod_lookback_time_alloc() { lookback_time.time_a.allocate_fill(1, clamp0(lookback_time.num_time_max), undefined_d); }

void mod_lookback_var_alloc(int32_t n) {
    lookback_var_total = n;
    lookback_var_a.allocate(clamp0(n));
}

void mod_lookback_var_val_alloc(int32_t k) {
    lookback_var& v = lookback_var_a(k);
    v.value_a.allocate_fill(1, clamp0(v.num_value_max), undefined);
}

int32_t lookback_capacity(float time_back, float dt) {
    const float steps = dt > 0.0f ? time_back / dt : 0.0f;
    return static_cast<int32_t>(1.3f * steps) + 10;
}

namespace {
int32_t grown(int32_t cap) { return static_cast<int32_t>(1.3f * static_cast<float>(cap)) + 10; }

// Makes room for one more entry at position 1 of a newest-first window of `count`
// entries: drops the oldest when the window is full and old enough, else grows it
// (keeping its entries), then shifts the entries back by one.
template <class T, class Realloc>
void make_room(Array1<T>& a, int32_t& count, int32_t& cap, bool oldest_is_old, Realloc realloc) {
    if (count >= cap) {
        if (cap > 0 && oldest_is_old) {
            count = cap - 1;
        } else {
            std::vector<T> keep(a.begin(), a.begin() + count);
            cap = grown(cap);
            realloc();
            for (int32_t k = 1; k <= count; ++k) a(k) = keep[static_cast<std::size_t>(k - 1)];
        }
    }
    for (int32_t k = count; k >= 1; --k) a(k + 1) = a(k);
    ++count;
}
}  // namespace

void lookback_push(double t, const std::vector<float>& values) {
    lookback_time_rec& lt = lookback_time;
    auto stored_time = [&](int32_t k) {
        return k >= 1 && k <= lt.time_a.ubound() ? lt.time_a(k) : undefined_d;
    };
    // Whether each window's oldest entry is old enough to drop, judged on the times
    // as stored before this push.
    std::vector<char> var_old(static_cast<std::size_t>(std::max<int32_t>(lookback_var_total, 0)) + 1, 0);
    for (int32_t k = 1; k <= lookback_var_total; ++k) {
        const lookback_var& v = lookback_var_a(k);
        var_old[static_cast<std::size_t>(k)] = v.num_value >= 1 && t - stored_time(v.num_value) >= v.time_back;
    }
    const bool time_old = lt.num_time >= 1 && t - stored_time(lt.num_time) >= lt.time_span;

    make_room(lt.time_a, lt.num_time, lt.num_time_max, time_old, [] { mod_lookback_time_alloc(); });
    lt.time_a(1) = t;
    for (int32_t k = 1; k <= lookback_var_total; ++k) {
        lookback_var& v = lookback_var_a(k);
        make_room(v.value_a, v.num_value, v.num_value_max, var_old[static_cast<std::size_t>(k)] != 0,
                  [k] { mod_lookback_var_val_alloc(k); });
        v.value_a(1) = k - 1 < static_cast<int32_t>(values.size()) ? values[static_cast<std::size_t>(k - 1)] : undefined;
    }
}

}  // namespace wep::mod_un_data

namespace wep::mod_un_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(modpuls_con, modpuls_reach_a, modpuls_ics_pt_a, modpuls_tab_total, modpuls_tab_a, modpuls_tab_tw_a,
                 lookback_time, lookback_var_a, unga_a, lookback_var_total, ungaged, ungaged_total, is_modpuls);
}  // namespace wep::mod_un_data
