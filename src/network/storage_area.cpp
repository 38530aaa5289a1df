// Storage areas of the 1D network: rows, volume and area, groundwater and results.
// See storage_area.h for the routines, the module data and the units.
#include "network/storage_area.h"

#include "network/pond_head_lift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/state_reset.h"
#include "hydraulics/steady_output.h"
#include "network/network_rows_context.h"
#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "services/array_tables.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/result_generations.h"
#include "state/mod_time.h"
#include "state/fv_settings.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/lateral_draws.h"
#include "structures/lateral_unsteady.h"
#include "state/lateral_structure.h"

namespace wep {

float& store_volume_start(storage_work& w, int32_t s) {
    const int32_t n = std::max(mod_storage::nsa, 1);
    if (w.volume_start_a.ubound() < n) w.volume_start_a.allocate_fill(1, n, undefined);
    return w.volume_start_a(s);
}

namespace {

constexpr float sqft_per_acre = 43560.0f;

// Index n of the segment (n-1, n) a curve of m points uses at x: the upper point of the
// segment that holds x, the end segments for x outside the curve.
int curve_segment(const float* x_a, int m, float x) {
    int n = m;
    for (int k = 2; k <= m; ++k)
        if (x < x_a[k - 1]) {
            n = k;
            break;
        }
    return std::clamp(n, 2, std::max(m, 2));
}

// Surface area (acres) of a cube-root curve on the segment (n-1, n) at the interpolated
// cube root v: the derivative of v^3, 3 v^2 (root(n) - root(n-1)) / (elevation(n) -
// elevation(n-1)); 0 for a segment of no height.
float cube_root_area(const store& st, int n, float v) {
    const float dz = st.el_a(n) - st.el_a(n - 1);
    if (!(dz > 0.0f)) return 0.0f;
    return 3.0f * v * v * (st.vol_a(n) - st.vol_a(n - 1)) / dz;
}

// Water surface and area (acres) of a curve at volume v (acre-ft), looked up from volumes
// to elevations; through the cube roots for a cube-root curve.
void curve_wsel_at_volume(const store& st, float v, float& wsel, float& area) {
    const int m = st.num_pt;
    const float key = st.is_cube_root ? std::cbrt(v) : v;
    int pos = 1;
    aray_int(st.vol_a.v, st.el_a.v, m, key, pos, wsel);
    const int n = curve_segment(st.vol_a.v, m, key);
    if (m < 2) {
        area = 0.0f;
        return;
    }
    if (st.is_cube_root) {
        area = cube_root_area(st, n, key);
    } else {
        const float dz = st.el_a(n) - st.el_a(n - 1);
        area = dz > 0.0f ? (st.vol_a(n) - st.vol_a(n - 1)) / dz : 0.0f;
    }
}

}  // namespace

void store_vol_area(store& st) {
    if (!st.is_curve) {
        st.vol = st.area * (st.wsel - st.el_min);
        return;
    }
    const int m = st.num_pt;
    if (m < 1) {
        st.vol = 0.0f;
        st.area = 0.0f;
        return;
    }
    int pos = 1;
    float v = 0.0f;
    aray_int(st.el_a.v, st.vol_a.v, m, st.wsel, pos, v);
    if (m < 2) {
        st.vol = st.is_cube_root ? v * v * v : v;
        st.area = 0.0f;
        return;
    }
    const int n = curve_segment(st.el_a.v, m, st.wsel);
    if (st.is_cube_root) {
        st.vol = v * v * v;
        st.area = cube_root_area(st, n, v);
    } else {
        st.vol = v;
        const float dz = st.el_a(n) - st.el_a(n - 1);
        st.area = dz > 0.0f ? (st.vol_a(n) - st.vol_a(n - 1)) / dz : 0.0f;
    }
}

float store_gw_q(store& st, float z, const hydro_ground& link, int32_t slot) {
    const float zg = link.wsel;
    const float thick = link.path_length;
    const float bottom = st.el_min;
    const float zb = bottom - thick;
    const float zlow = std::max(std::min(z, zg), zb);
    const float zhigh = std::max({z, zg, bottom});
    // Area at the higher stage from a copy: the caller's record keeps its state.
    store work;
    work.is_curve = st.is_curve;
    work.is_cube_root = st.is_cube_root;
    work.num_pt = st.num_pt;
    work.el_a = st.el_a;
    work.vol_a = st.vol_a;
    work.el_min = st.el_min;
    work.area = st.area;
    work.wsel = zhigh;
    store_vol_area(work);
    // A zero or negative thickness is rejected where the link is set up; guard anyway.
    const float k = thick > 0.0f ? link.conductivity / 3600.0f / thick : 0.0f;
    float q = k * work.area * sqft_per_acre * (zhigh - zlow);
    if (zg > z) q = -q;
    if (bottom >= zg && bottom >= z) q = 0.0f;
    if (slot >= 1 && slot <= st.con_q_a.ubound()) st.con_q_a(slot) = q;
    return q;
}

float savol(int32_t s, float z, float& area) {
    if (mod_data::store_a(s).is_q2d) return 0.0f;
    using namespace mod_storage;
    if (surfa(s) <= 0.0f) {
        const int m = nsavol(s);
        if (m < 2) {
            area = 0.0f;
            return m == 1 ? std::max(0.0f, volsa(1, s)) : 0.0f;
        }
        const float* zt = &zsavol(1, s);
        const float* vt = &volsa(1, s);
        const int i = curve_segment(zt, m, z);
        const float dz = zt[i - 1] - zt[i - 2];
        area = dz > 0.0f ? (vt[i - 1] - vt[i - 2]) / dz : 0.0f;
        return std::max(0.0f, vt[i - 2] + area * (z - zt[i - 2]));
    }
    area = surfa(s);
    return z > z0sa(s) ? surfa(s) * (z - z0sa(s)) : 0.0f;
}

float store_water(int32_t s, float z_floor) {
    if (s < 1 || s > mod_storage::nsa || s > mod_data::store_a.ubound()) return 0.0f;
    const store& st = mod_data::store_a(s);
    if (st.is_q2d) return 0.0f;
    // The stage stays at or above the lowest elevation (the step end holds it there), so the
    // water below it is none the storage area can give.
    const float z = mod_storage::zsa(s);
    const float z0 = std::max(st.el_min, z_floor);
    if (mod_storage::surfa(s) > 0.0f) return mod_storage::surfa(s) * std::max(z - z0, 0.0f);
    float area = 0.0f;
    return std::max(savol(s, z, area) - savol(s, z0, area), 0.0f);
}

namespace {

// What each interior boundary drawing from a storage area drew at its latest evaluation:
// per storage area (0-based), the boundaries' numbers with their draws (cfs, > 0).
std::vector<std::vector<std::pair<int32_t, float>>> store_draws;
WEP_KEEP_INITIAL(store_draws);

}  // namespace

float store_water_share(int32_t s, int32_t who, float q, float z_floor) {
    const float v = store_water(s, z_floor);
    if (s < 1 || s > mod_storage::nsa) return v;
    if (store_draws.size() < static_cast<std::size_t>(mod_storage::nsa))
        store_draws.resize(static_cast<std::size_t>(mod_storage::nsa));
    std::vector<std::pair<int32_t, float>>& draws = store_draws[static_cast<std::size_t>(s - 1)];
    const auto own = std::find_if(draws.begin(), draws.end(), [who](const auto& d) { return d.first == who; });
    const float drawn = q > 0.0f ? q : 0.0f;
    if (own != draws.end()) own->second = drawn;
    else if (drawn > 0.0f) draws.emplace_back(who, drawn);
    // (the boundaries that drew from it at their latest evaluation, this one among them)
    double others = 0.0;
    int n_takers = 1;
    for (const auto& [k, x] : draws)
        if (k != who && x > 0.0f) {
            others += x;
            ++n_takers;
        }
    return static_cast<float>(draw_share(v, drawn, others + drawn, n_takers));
}

void store_unconnected(storage_work& w, int32_t s, double dt_sec) {
    store& st = mod_data::store_a(s);
    store_vol_area(st);
    const store_qvx& res = mod_qvx_best::store_qvx_a(s);
    // Before the first step end the start volume is the volume at the initial stage.
    float& volume_start = store_volume_start(w, s);
    if (!is_defined(volume_start)) {
        store start = st;
        start.wsel = mod_storage::zsa(s);
        store_vol_area(start);
        volume_start = std::max(start.vol, 0.0f);
    }
    const float dv = static_cast<float>(dt_sec * (static_cast<double>(res.flow_net) / 43560.0));
    const float v = volume_start + dv;
    if (v <= 0.0f) {
        st.wsel = st.is_curve && st.num_pt >= 1 ? st.el_a(1) : st.el_min;
        st.vol = 0.0f;
        return;
    }
    if (st.is_curve) {
        float area = st.area;
        curve_wsel_at_volume(st, v, st.wsel, area);
        st.area = area;
        // The volume at the new water surface is v itself; keeping it (and not the volume at
        // the old water surface) lets the step end start the next balance from it.
        st.vol = v;
        return;
    }
    st.wsel = st.area > 0.0f ? mod_storage::zsa(s) + dv / st.area : mod_storage::zsa(s);
    st.vol = v;
}

void storar(const rows_context& cx, storage_work& w) {
    using namespace mod_storage;
    const float theta = cx.theta;
    const float dt = cx.clock.dt_sec;
    for (int32_t s = 1; s <= nsa; ++s) {
        store& st = mod_data::store_a(s);
        if (satyp(s) == "I" || st.is_q2d) continue;
        store_qvx& res = mod_qvx_best::store_qvx_a(s);
        res.flow_net = res.flow_in - res.flow_out;
        if (st.is_unconnected) {
            store_unconnected(w, s, cx.clock.d_dt_sec);
        } else {
            st.wsel = zsa(s) + theta * dzsa(s);
            store_vol_area(st);
        }
        const float as = st.area * sqft_per_acre;
        sfareal(s) = as;
        res.stage = std::max(st.wsel, st.el_min);
        res.area = std::max(st.area, 0.0f);
        res.volume = std::max(st.vol, 0.0f);
        if (st.is_unconnected) continue;

        const int32_t r = mod_ccomp::irowzsa(s);
        const int32_t ncon = std::min<int32_t>(nsac(s), static_cast<int32_t>(st.sac_a.ubound()));
        float qin = 0.0f;
        for (int32_t i = 1; i <= ncon; ++i) {
            const int32_t e = st.sac_a(i);
            const int32_t k = std::abs(e);
            const float qk = cx.qe(k);
            qin += e > 0 ? qk : -qk;
        }
        cx.b(r) += qin;
        dzsacorl(s) = 0.0f;
        for (int32_t i = 1; i <= ncon; ++i) {
            const int32_t e = st.sac_a(i);
            const int32_t k = std::abs(e);
            mod_ccomp::skyput(e > 0 ? -theta : theta, r, cx.irowz(k) - 1);
        }
        float d = mod_ccomp::skyget(r, r);
        // Overflow term, reproduced as the table file defines it (coefficient > 0 and a
        // negative overflow elevation).
        if (csaovf(s) > 0.0f && zsaovf(s) < 0.0f) {
            const float f = std::min(1.0f, csaovf(s) * dt / 3600.0f);
            int pos = 1;
            float vo = 0.0f;
            aray_int(&zsavol(1, s), &volsa(1, s), nsavol(s), zsaovf(s), pos, vo);
            d += f * theta * as / dt;
            cx.b(r) += f * vo / dt;
            qsaovf(s) = -f * vo / dt;
        } else {
            qsaovf(s) = 0.0f;
        }
        mod_ccomp::skyput(d + as / dt, r, r);
        // Storage term of the residual: the volume the stage change stores, from the
        // elevation-volume table. With the area at the theta-level stage in its place (A_s
        // dzsa) a stage change across a break of the table would store a volume the table
        // does not hold, and the balance would lose or gain it; for a constant area the two
        // are the same.
        float a_unused = 0.0f;
        const float dv = savol(s, zsa(s) + dzsa(s), a_unused) - savol(s, zsa(s), a_unused);
        cx.b(r) += (0.0f - dv) / dt;
        // the water the last step's row let through beyond what the area stores (store_owed_at_step_end)
        const float owed = store_books_of(s).owed;
        if (owed != 0.0f) cx.b(r) += owed / dt;
    }
}

mod_ccomp::store_row_books& store_books_of(int32_t s) {
    Array1<mod_ccomp::store_row_books>& a = mod_ccomp::store_books_a;
    if (!a.allocated() || a.ubound() < mod_storage::nsa) a.allocate_fill(1, std::max(mod_storage::nsa, 1), {});
    return a(s);
}

namespace {

// Whether reach r keeps the books of its rows (storage_owed_at_step_end).
bool is_books_reach(int32_t r) {
    const Array1<int32_t>& switched = mod_ccomp::storage_reach_switched_a;
    return switched.allocated() && r >= 1 && r <= switched.ubound() && switched(r) != 0;
}

// The reach holding cross section i (0: none).
int32_t reach_of_section(int32_t i) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
        if (i >= mod_cbnd::icsu(r) && i <= mod_cbnd::icsd(r)) return r;
    return 0;
}

// The reach the lateral structure w from a storage area enters (0: none, or not a reach).
int32_t structure_tailwater_reach(const lw_un_rec& w) {
    if (w.tw != lw_un_side::reach || w.su.tw.node.empty()) return 0;
    return reach_of_section(mod_tepo::node2ics(w.su.tw.node.front()));
}

// Storage area s's structures: false where the plan has an interior boundary other than
// lateral structures, or a lateral structure into a storage area or to or from a 2D area; the
// reaches the structures from s enter are given to `into_reach` (each as often as it is
// entered), and a structure from s into anything but a reach or the outside gives false.
template <class F>
bool area_structures(int32_t s, F&& into_reach) {
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc; ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        if (con.ibc_kind != 3) return false;
        const int32_t ns = con.node_num;
        const int32_t k = ns >= 1 && ns <= mod_data::node_a.ubound() ? mod_data::node_a(ns).type_pt : 0;
        if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return false;
        const lw_un_rec& w = lw_un_rec_of(k);
        if (w.tw == lw_un_side::storage_area || w.hw == lw_un_side::area_2d || w.tw == lw_un_side::area_2d) return false;
        if (w.hw != lw_un_side::storage_area || w.in.hw.nst != s || w.tw == lw_un_side::outside) continue;
        const int32_t r = structure_tailwater_reach(w);
        if (r < 1) return false;
        into_reach(r);
    }
    return true;
}

// Whether storage area s's row takes nothing but the flows of the reach ends at it, its own
// inflows and the outflows of lateral structures out of the model: the plan has no other
// interior boundary (no structure between the area and a reach or another area, no pump or
// diversion), and no groundwater. (Where a structure joins the area to a reach, the reach's
// rows and the water the area owes the reach already keep those books.) Or s is joined to the
// network by structures alone (is_weir_joined_area) and every reach they enter keeps its
// books (store_rows_keep): the water the two sides pass between them is then booked alike.
bool is_store_books_area(int32_t s) {
    if (mod_pump::num_pump > 0 || mod_qvx_best::num_gw_qvx > 0) return false;
    // every reach that ends at it keeps the books of its own rows (storage_owed_at_step_end):
    // the relaxed corrections leave a share of every row's balance, the reaches' as the area's
    const store& st = mod_data::store_a(s);
    const int32_t ncon = std::min<int32_t>(mod_storage::nsac(s), static_cast<int32_t>(st.sac_a.ubound()));
    for (int32_t i = 1; i <= ncon; ++i) {
        const int32_t n = std::abs(st.sac_a(i));
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            if (n >= mod_cbnd::nodeu(r) && n <= mod_cbnd::noded(r) && !is_books_reach(r)) return false;
    }
    bool is_kept = true;
    const bool is_joined = mod_storage::nsac(s) == 0;
    const bool is_plain = area_structures(s, [&](int32_t r) { is_kept = is_kept && is_joined && is_books_reach(r); });
    return is_plain && is_kept;
}

}  // namespace

int32_t weir_joined_structures(int32_t s) {
    if (s < 1 || s > mod_storage::nsa || mod_storage::nsac(s) != 0) return 0;
    if (mod_pump::num_pump > 0 || mod_qvx_best::num_gw_qvx > 0) return 0;
    if (mod_storage::satyp(s) == "I" || mod_data::store_a(s).is_q2d || mod_data::store_a(s).is_unconnected) return 0;
    if (s > mod_ccomp::irowzsa.ubound() || mod_ccomp::irowzsa(s) < 1) return 0;
    int32_t n = 0;
    return area_structures(s, [&](int32_t) { ++n; }) ? n : 0;
}

bool is_weir_joined_area(int32_t s) { return weir_joined_structures(s) > 0; }

std::vector<uint8_t> weir_joined_reaches() {
    std::vector<uint8_t> is_entered(static_cast<std::size_t>(std::max<int32_t>(mod_cbnd::nrch, 0)) + 1, 0);
    for (int32_t s = 1; s <= mod_storage::nsa; ++s)
        if (is_weir_joined_area(s))
            area_structures(s, [&](int32_t r) { is_entered[static_cast<std::size_t>(r)] = 1; });
    return is_entered;
}

namespace {
// (storage area, cross section at the segment's start) of each segment row store_coupled_segment
// noted in the assembly store_rows_keep follows
std::vector<std::pair<int32_t, int32_t>> coupled_segments;
WEP_KEEP_INITIAL(coupled_segments);
}  // namespace

void store_coupled_segment(int32_t s, int32_t i) {
    for (const auto& [t, k] : coupled_segments)
        if (t == s && k == i) return;
    coupled_segments.emplace_back(s, i);
}

namespace {
// Whether a lateral structure drains storage area s into a reach or out of the model.
bool is_structure_drained(int32_t s) {
    for (const lw_un_rec& w : mod_lw_un::rec_a)
        if (w.hw == lw_un_side::storage_area && w.in.hw.nst == s &&
            (w.tw == lw_un_side::reach || w.tw == lw_un_side::outside))
            return true;
    return false;
}
}  // namespace

void store_rows_keep() {
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        const int32_t r = s <= mod_ccomp::irowzsa.ubound() ? mod_ccomp::irowzsa(s) : 0;
        const bool is_row = r >= 1 && mod_storage::satyp(s) != "I" && !mod_data::store_a(s).is_q2d &&
                            !mod_data::store_a(s).is_unconnected;
        if (!is_row || !is_store_books_area(s)) {
            if (mod_ccomp::store_books_a.allocated() && s <= mod_ccomp::store_books_a.ubound())
                mod_ccomp::store_books_a(s).is_uncoupled = mod_ccomp::store_books_a(s).is_unbooked = false;
            // An area that reach ends join: the row's storage over its last change is the
            // area's alone, and the books keep the water a change across a break of the table
            // stores by the row's area but not by the table, though the row's other terms keep
            // none. (An area joined by structures alone keeps all or none: is_own_stage.)
            if (!is_row || mod_storage::nsac(s) <= 0) continue;
            mod_ccomp::store_row_books& k = store_books_of(s);
            k.is_kept = k.is_table_only = true;
            // Its right side, with those of the segments its structures enter linearised in
            // both stages, whose own books are dropped: a relaxed correction leaves a share of
            // the rows' balance, of which the structures' flows, taken alike by both rows,
            // cancel (store_owed_at_step_end).
            k.b = mod_ccomp::b(r);
            for (const auto& [t, i] : coupled_segments)
                if (t == s) k.b += mod_ccomp::b(mod_ccomp::irowz(i)) * mod_ccomp::dxequiv(i);
            k.z = mod_storage::zsa(s) + mod_storage::dzsa(s);
            k.area = mod_storage::sfareal(s);
            k.dd = 0.0f;
            k.share = 1.0f;
            continue;
        }
        mod_ccomp::store_row_books& k = store_books_of(s);
        k.is_table_only = false;
        // An area joined by structures alone keeps its books where its row holds its own stage
        // alone (the host's profile): the reach's segments take its part as a known inflow
        // (latspw_storage_terms) and keep their books of it, at its correction after the solve
        // where its stage is eliminated into their rows. With the segments' stages in its own
        // row it keeps none.
        const bool is_uncoupled = k.is_uncoupled, is_unbooked = k.is_unbooked;
        k.is_uncoupled = k.is_unbooked = false;
        k.is_own_stage = is_weir_joined_area(s);
        k.is_kept = !k.is_own_stage || (is_uncoupled && !is_unbooked);
        if (!k.is_kept) continue;
        k.b = mod_ccomp::b(r);
        k.z = mod_storage::zsa(s) + mod_storage::dzsa(s);
        k.area = mod_storage::sfareal(s);
        k.dd = 0.0f;
        k.share = 1.0f;
    }
    coupled_segments.clear();
}

void store_change_applied(int32_t s, float dd, float share) {
    if (!mod_ccomp::store_books_a.allocated() || s > mod_ccomp::store_books_a.ubound()) return;
    mod_ccomp::store_row_books& k = mod_ccomp::store_books_a(s);
    if (!k.is_kept) return;
    k.dd = dd;
    k.share = share;
}

void store_outflow_change(int32_t s, float dq) {
    if (!mod_ccomp::store_books_a.allocated() || s < 1 || s > mod_ccomp::store_books_a.ubound()) return;
    mod_ccomp::store_books_a(s).dq_out += dq;
}

double store_owed_af() {
    const Array1<mod_ccomp::store_row_books>& a = mod_ccomp::store_books_a;
    double v = 0.0;
    if (a.allocated())
        for (int32_t s = 1; s <= a.ubound() && s <= mod_storage::nsa; ++s) v += a(s).owed;
    // and the floor's water in the reach a storage area heads that its row owes once it is
    // more than its rounding (pond_head_lift)
    v -= pond_head_lift_pending();
    return v / 43560.0;
}

namespace {
// Whether the elevation-volume table of storage area s has a point strictly between z1 and z2.
bool is_table_break_between(int32_t s, float z1, float z2) {
    if (mod_storage::surfa(s) > 0.0f) return false;
    const float lo = std::min(z1, z2), hi = std::max(z1, z2);
    for (int32_t i = 1; i <= mod_storage::nsavol(s); ++i)
        if (mod_storage::zsavol(i, s) > lo && mod_storage::zsavol(i, s) < hi) return true;
    return false;
}
}  // namespace

void store_owed_at_step_end(const step_clock& clock, bool is_converged) {
    Array1<mod_ccomp::store_row_books>& a = mod_ccomp::store_books_a;
    if (!a.allocated()) return;
    // A step that ended at the iteration limit leaves its rows' residuals in its stages (no
    // measure of what the rows leave unstored, as in the reaches' books): it owes nothing; nor
    // does a plan whose storage areas trade water with 2D areas, which keep their own books.
    const bool is_books = is_converged && !mod_misc::is_unstable && !mod_data::is_q2d && !mod_q1d::is_q1d;
    const float dt = clock.dt_sec;
    for (int32_t s = 1; s <= a.ubound() && s <= mod_storage::nsa; ++s) {
        mod_ccomp::store_row_books& k = a(s);
        const bool is_kept = k.is_kept;
        const float dq_out = k.dq_out;
        k.is_kept = false;
        k.owed = 0.0f;
        k.dq_out = 0.0f;
        if (!is_books || !is_kept || mod_data::store_a(s).is_q2d || !(dt > 0.0f)) continue;
        // The row's solve balanced its right side k.b with the corrections of its unknowns; the
        // step applied the share k.share of them (the relaxation of the later iterations), so
        // that its flows and stages leave (1 - share) of that right side unbalanced, over the
        // step (ft3). Less: what the books of its structures out of the model count beyond
        // the outflow at the applied change (their linear terms times the whole correction,
        // dq_out); and the table's storage over the applied change against what the row's area
        // stored there (the two differ only across a break of the table, or at the area's
        // lowest elevation).
        const float z_row = mod_storage::zsa(s) + mod_storage::dzsa(s);  // (the step end's update: at least the lowest elevation)
        const float z_end = std::max(z_row, mod_data::store_a(s).el_min);
        float unused = 0.0f;
        const float stored = savol(s, z_end, unused) - savol(s, k.z, unused);
        float o = (1.0f - k.share) * (k.b - dq_out) * dt + (k.area * (z_row - k.z) - stored);
        // An area joined by structures alone: the reach's segments took its outflow at the
        // whole correction of its stage (latspw_storage_terms), and so did the books of its
        // structures out of the model (dq_out); its row stored the same, of which the table
        // holds what the applied change stores. (The share of its row's balance a relaxed
        // correction leaves is mostly the weirs' flow, which the segments took whole.)
        if (k.is_own_stage) o = k.area * k.dd - stored;
        // An area that reach ends join: the water a change across a break of the table stores
        // by the row's area but not by the table (within one segment of the table the two
        // differ by rounding alone: nothing is owed); and the share of its rows' balance a relaxed
        // correction leaves (its row's and those of the segments its structures enter
        // linearised in both stages: store_rows_keep), less what the books of its structures
        // out of the model count beyond it, where structures drain it into a reach or out of
        // the model. Nothing of that share where the correction it leaves is below the stage's
        // float step, which no correction moves: there the balance is the rounding of the
        // table's volumes, not water. (Unbooked, the relaxed share lost or made 0.1-0.9 % of
        // what entered, at steps that converged: a pond falling through gates out of the model
        // and into the reach it heads. An area that reach ends alone join owes none of it: at
        // the end of a branch of a split, owed, it lost 0.01 % of what entered; not found why.)
        if (k.is_table_only) {
            const float z_step = std::nextafter(z_end, std::numeric_limits<float>::max()) - z_end;
            // (or where the balance is more than two float steps of the stage's store, beyond
            // the rounding of the table's volumes: then the reach's stages carry the correction
            // the area's stage does not)
            const bool is_moved = (1.0f - k.share) * std::fabs(k.dd) >= z_step ||
                                  std::fabs(k.b - dq_out) * dt >= 2.0f * k.area * z_step;
            const bool is_relaxed = is_moved && is_structure_drained(s);
            o = (is_relaxed ? (1.0f - k.share) * (k.b - dq_out) * dt : 0.0f) +
                (is_table_break_between(s, k.z, z_end) ? k.area * (z_row - k.z) - stored : 0.0f);
        }
        // an area the step leaves near empty owes no more than the water it holds
        o = std::max(o, -savol(s, z_end, unused));
        k.owed = std::isfinite(o) ? o : 0.0f;
    }
}

namespace {
// Clears the inflow and outflow totals (and the net flow when asked) of every storage area's
// result record, and its slot flows in an unsteady run.
void clear_store_totals(bool is_net) {
    const bool is_un = mod_tepo::job_c.is_unsteady;
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        store_qvx& res = mod_qvx_best::store_qvx_a(s);
        if (is_net) res.flow_net = 0.0f;
        res.flow_in = 0.0f;
        res.flow_out = 0.0f;
        if (is_un) res.slot_flow = {};
    }
}
}  // namespace

void store_zero() { clear_store_totals(false); }

void store_qvx_zero() { clear_store_totals(true); }

void store_out() {
    const int32_t npr = mod_data::npr;
    const bool is_un = mod_tepo::job_c.is_unsteady;
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        store& st = mod_data::store_a(s);
        const Array2<float>& wp = mod_profile::store_wsel_prof_a;
        if (npr >= wp.lbound(1) && npr <= wp.ubound(1) && s <= wp.ubound(2)) st.wsel = wp(npr, s);
        store_vol_area(st);
        store_qvx& res = mod_qvx_best::store_qvx_a(s);
        float in = 0.0f, out = 0.0f;
        for (int32_t i = 1; i <= st.num_con && i <= st.con_q_a.ubound(); ++i) {
            // A reach end takes the profile's flow at its node: into the storage area at a
            // reach's downstream end, out of it at an upstream end.
            if (st.con_type_a(i) == node_kind::cross_section) {
                const int32_t ns = st.con_node_a(i);
                if (ns >= 1 && ns <= mod_data::node_a.ubound()) {
                    node nd;
                    md_node(ns, nd);
                    if (nd.nxs >= 1 && nd.nxs <= mod_data::wsprof.ubound()) st.con_w_a(i) = mod_data::wsprof(nd.nxs).wsel;
                    st.con_q_a(i) = st.con_is_ds_a(i) ? nd.q : -nd.q;
                }
            }
            const float f = st.con_q_a(i);
            if (f >= 0.0f) in += f;
            else out += -f;
            if (is_un && i <= res.num_slot && i <= res.slot_flow.size()) res.slot_flow(i) = f;
        }
        // The storage area's steady output record, at the node that declares it.
        for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n) {
            if (mod_data::node_a(n).node_type != node_kind::storage_area || mod_data::node_a(n).type_pt != s) continue;
            node nd;
            md_node(n, nd);
            flag_set flags;
            job_c jc = mod_tepo::job_c;
            jc.npr = npr;  // the profile being stored
            st_otput(jc, nd, st, flags);
            break;
        }
        res.stage = st.wsel;
        if (st.is_q2d) {
            res.flow_net = res.flow_in = res.flow_out = 0.0f;
            res.area = res.volume = -9999.0f;
        } else {
            res.flow_net = in - out;
            res.flow_in = in;
            res.flow_out = out;
            res.area = st.area;
            res.volume = st.vol;
        }
    }
}

std::vector<std::string> storage_below_reach_end_warnings() {
    std::vector<std::string> lines;
    const auto elev = [](float z) { return trim(fmt::F(static_cast<double>(z) * mod_data::si_feet, 14, 2)); };
    for (int32_t r = 1; r <= mod_data::reach.ubound(); ++r) {
        const reach& rc = mod_data::reach(r);
        const int32_t s = rc.store_ds;
        if (!rc.is_store_ds || s < 1 || s > mod_data::store_a.ubound() || s > mod_storage::nsa) continue;
        const store& st = mod_data::store_a(s);
        if (st.is_q2d) continue;
        const int32_t n = rc.node_last;
        if (n < 1 || n > mod_tepo::node2ics.ubound() || n > mod_data::node_a.ubound()) continue;
        const int32_t ics = mod_tepo::node2ics(n);
        if (ics < 1 || ics > mod_data::cvar_xs_a.ubound()) continue;
        const float invert = mod_data::cvar_xs_a(ics).z_min;
        // The stage the run starts from: the restart file's when there is one.
        const bool is_restart = mod_un_con::is_initial_restart && s <= mod_storage::zsa.ubound();
        const float z = is_restart ? mod_storage::zsa(s) : st.wsel;
        if (!(z < invert)) continue;
        const node& nd = mod_data::node_a(n);
        lines.push_back("Warning! Storage area " + rtrim(st.name) + " starts at " + elev(z) + ", below the invert " +
                        elev(invert) + " of the reach end that flows into it: River " + rtrim(nd.river_name) +
                        "  Reach " + rtrim(nd.reach_name) + "  RS " + trim(nd.rs_text) + ".");
        lines.push_back("   That end takes the storage area's stage, which it cannot reach: its time steps will not"
                        " converge until the storage area rises above the invert.");
    }
    return lines;
}

}  // namespace wep
