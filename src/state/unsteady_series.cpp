// Boundary series of the unsteady run (module mod_un_data, series half): the count
// record size_un, the running counters total_un and the tables of time series.

#include "state/unsteady_series.h"

#include <algorithm>

#include "core/markers.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_un_data {
size_un_rec size_un;
total_un_rec total_un;
int32_t kib_total = 0, lat_total = 0, lat_user_total = 0, lat_unga_total = 0, inline_lat_ts_total = 0,
        other_total = 0, ground_total = 0;
bool is_old_river_hydro = false;
int32_t i = 0;
bool did_old_river_converge = true;

Array1<hydro> hydro_a;
Array1<hydro_kib> hydro_kib_a;
Array1<reach_un> reach_un_a;
Array1<hydro_lat> hydro_lat_a;
Array1<hydro_ground> hydro_ground_a;
Array1<hydro_other> hydro_other_a;
hydro_old_river_rec hydro_old_river;
Array1<zqb> zqb_a;

namespace {
long clamp0(int32_t n) { return std::max<int32_t>(n, 0); }

// Table allocator: frees the table (with every series inside it), then allocates
// `count` fresh entries when count >= 1; leaves it unallocated otherwise.
template <class T>
void table_alloc(Array1<T>& a, int32_t count) {
    a.deallocate();
    if (count >= 1) a.allocate(count);
}
}  // namespace

void mod_size_un_init() {
    const int32_t keep = size_un.num_ics;
    size_un = size_un_rec{};
    size_un.num_ics = keep;
}

void mod_size_un_alloc_reach_un() {
    table_alloc(reach_un_a, size_un.num_reach);
    for (long k = 1; k <= reach_un_a.ubound(); ++k) reach_un_a(k).is_modpuls_reach = false;
}

void mod_size_un_alloc_zqb() { table_alloc(zqb_a, size_un.num_zqb); }

void mod_size_un_alloc_hydro() {
    table_alloc(hydro_a, size_un.num_hydro + 1);
    for (long k = 1; k <= hydro_a.ubound(); ++k) {
        hydro& h = hydro_a(k);
        h.stage_prev = undefined;
        h.node = 0;
        h.is_stage_now = h.is_flow_now = h.is_stage = h.is_flow = h.is_stage_flow = false;
        h.is_flow_crit = h.is_upstream = h.is_area = h.is_2d = h.is_check_tw = h.is_precip = false;
        i = static_cast<int32_t>(k) + 1;
    }
}

void mod_size_un_alloc_hydro_kib() { table_alloc(hydro_kib_a, size_un.num_kib); }
void mod_size_un_alloc_hydro_lat() { table_alloc(hydro_lat_a, size_un.num_lat); }
void mod_size_un_alloc_hydro_ground() { table_alloc(hydro_ground_a, size_un.num_ground); }
void mod_size_un_alloc_hydro_other() { table_alloc(hydro_other_a, size_un.num_other); }

// Series allocators. Allocating an array that is still allocated replaces it, so a
// repeated call loses the earlier series but never leaks or corrupts it.
namespace {
// The times of a hydrograph and its stage series, its flow series or both, n points each.
template <class H>
void alloc_stage_flow(H& h, int32_t n, bool stage, bool flow) {
    h.time_a.allocate(clamp0(n));
    if (stage) h.stage_a.allocate(clamp0(n));
    if (flow) h.flow_a.allocate(clamp0(n));
}
}  // namespace

void mod_hydro_stage_flow_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_a(k), n, true, true); }
void mod_hydro_stage_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_a(k), n, true, false); }
void mod_hydro_flow_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_a(k), n, false, true); }
void mod_hydro_kib_stage_flow_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_kib_a(k), n, true, true); }
void mod_hydro_kib_stage_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_kib_a(k), n, true, false); }
void mod_hydro_kib_flow_alloc(int32_t k, int32_t n) { alloc_stage_flow(hydro_kib_a(k), n, false, true); }
void mod_hydro_lat_alloc(int32_t k, int32_t n) {
    hydro_lat& h = hydro_lat_a(k);
    h.time_a.allocate(clamp0(n));
    h.flow_a.allocate_fill(1, clamp0(n), 0.0f);
}
void mod_hydro_lat_alloc_length(int32_t k, int32_t n) { hydro_lat_a(k).length_a.allocate(clamp0(n)); }
void mod_hydro_ground_alloc(int32_t k, int32_t n, int32_t m) {
    hydro_ground& h = hydro_ground_a(k);
    h.time_a.allocate(clamp0(n));
    h.wsel_a.allocate(clamp0(n));
    h.wsel_xs_a.allocate(clamp0(m));
    h.flow_xs_a.allocate(clamp0(m));
}
void mod_hydro_other_alloc(int32_t k, int32_t n) {
    hydro_other& h = hydro_other_a(k);
    h.time_a.allocate(clamp0(n));
    h.value_a.allocate(clamp0(n));
}
void mod_hydro_old_river_alloc(int32_t n) { alloc_stage_flow(hydro_old_river, n, true, true); }
void mod_reach_rating_alloc(int32_t k, int32_t n) {
    reach_un& r = reach_un_a(k);
    r.rating_stage_a.allocate(clamp0(n));
    r.rating_flow_a.allocate(clamp0(n));
}
}  // namespace mod_un_data

void series_advance(const Array1<float>& time_a, int32_t num_pt, int32_t& pt_now, float t) {
    if (num_pt < 1) return;
    if (pt_now < 1) pt_now = 1;
    if (pt_now >= num_pt) return;
    if (t > time_a(pt_now)) {
        ++pt_now;
        while (pt_now < num_pt && t > time_a(pt_now)) ++pt_now;
    }
}

float series_interpolate(const Array1<float>& time_a, const Array1<float>& val_a, int32_t pt_now, float t) {
    if (pt_now < 2) return val_a(std::max<int32_t>(pt_now, 1));
    const float t1 = time_a(pt_now - 1), t2 = time_a(pt_now);
    const float v1 = val_a(pt_now - 1), v2 = val_a(pt_now);
    if (t2 == t1) return v2;
    return v1 + (v2 - v1) * (t - t1) / (t2 - t1);
}

}  // namespace wep

namespace wep::mod_un_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(size_un, reach_un_a, zqb_a, hydro_kib_a, hydro_a, hydro_lat_a, hydro_ground_a, hydro_other_a,
                 hydro_old_river, i, did_old_river_converge, is_old_river_hydro, ground_total, other_total,
                 inline_lat_ts_total, lat_unga_total, lat_user_total, lat_total, kib_total, total_un);
}  // namespace wep::mod_un_data
