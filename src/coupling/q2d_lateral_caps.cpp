// Volume caps of a lateral structure on the 2D cells it draws from; see q2d_lateral_caps.h.
#include "coupling/q2d_lateral_caps.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_redo_lw.h"
#include "solver/grid_bathymetry.h"
#include "solver/grid_geometry.h"
#include "solver/q2d_region.h"
#include "state/mod_data.h"
#include "state/q2d_area.h"
#include "state/struc_links.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// Whether side is_hw (else the tailwater side) of a structure lies in 2D area nqd.
bool side_in_area(const q2d_lat_link& lat, bool is_hw, int32_t nqd) {
    return is_hw ? lat.is_hw_q2d && lat.nqd_hw == nqd : lat.is_tw_q2d && lat.nqd_tw == nqd;
}

}  // namespace

bool q2d_lat_vol_caps(double dt, double vol_imbalance, const Array1<double>& cell_vol_imbalance, bool is_vol_check,
                      const std::vector<int32_t>& seg_cells, bool is_hw, lw_calc& c) {
    lw_flags& flags = is_hw ? c.is_hw_bad : c.is_tw_bad;
    std::vector<float>& cap = c.draw(is_hw).q_max;
    const std::vector<float>& q_seg = is_hw ? c.hw_cell_q : c.tw_cell_q;
    for (std::size_t j = 0; j < flags.size() && j < seg_cells.size(); ++j) flags[j] = false;
    if (!(vol_imbalance < 0.0 && dt > 0.0)) return false;
    std::fill(cap.begin(), cap.end(), undefined);
    if (!is_vol_check) return false;
    bool is_capped = false;
    for (std::size_t j = 0; j < seg_cells.size() && j < cap.size() && j < q_seg.size(); ++j) {
        const int32_t m = seg_cells[j];
        if (m < cell_vol_imbalance.lbound() || m > cell_vol_imbalance.ubound()) continue;
        const double v = std::fabs(cell_vol_imbalance(m));
        if (!(v > 0.0)) continue;
        is_capped = true;
        cap[j] = static_cast<float>(std::max(static_cast<double>(q_seg[j]) - v / dt, 0.0));
    }
    if (is_capped) c.draw(is_hw).is_q_max = true;
    return is_capped;
}

void q2d_solve_area_end_lat_caps(double dt, const solverregion2d::SolverRegion2D& r, const q2d_area& a,
                                 q2d_area_state& st, const q2d_links& links, int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > links.lats.size() || static_cast<std::size_t>(n) > mod_lw_un::rec_a.size())
        return;
    const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(n - 1)];
    if (!u.is_set_up || lat.is_q2d_internal || lat.is_q2d_stage) return;
    const solverengine::SolverEngine& e = r.engine;
    for (const bool is_hw : {true, false}) {
        if (!side_in_area(lat, is_hw, a.nqd)) continue;
        // the headwater values this solve was made with, before the flags are cleared and the
        // stages refreshed: a repeated solve starts from them
        const bool is_keep = is_hw && mod_redo::is_redo_any;
        redo_lw_hw_side solved = is_keep ? redo_lw_hw_side_of(u.st.c) : redo_lw_hw_side{};
        if (!q2d_lat_vol_caps(dt, e.vol_imbalance, e.cell_work, a.is_vol_check,
                              is_hw ? lat.seg_cell_hw : lat.seg_cell_tw, is_hw, u.st.c))
            continue;
        st.is_vol_short = true;
        if (is_keep) us_flow_redo_lw_keep_solved(n, std::move(solved));
    }
}

namespace {

// The volume of cell c of the tables at water surface ws (ft^3), found in the cell's table
// (none at or below its lowest point, a wall of the top area above its highest): any surface,
// not only the one the cell's last lookup was made at.
double cell_volume(const gridbathymetry::GridBathymetry& bath, int32_t c, double ws) {
    const gridbathcell::GridBathCell& t = bath.cells(c);
    const int32_t n = t.npts;
    if (n < 1 || !(ws > t.elev(1))) return 0.0;
    if (ws > t.elev(n)) return std::max(t.vol(n) + t.area(n) * (ws - t.elev(n)), 0.0);
    int32_t i = 2;
    while (i < n && ws > t.elev(i)) ++i;
    const double e0 = t.elev(i - 1), e1 = t.elev(i);
    const double v = e1 > e0 ? t.vol(i - 1) + (ws - e0) / (e1 - e0) * (t.vol(i) - t.vol(i - 1)) : t.vol(i);
    return std::max(v, 0.0);
}

// The water surface at which cell c holds volume v, at most ws (bisection in its table).
double surface_of_volume(const gridbathymetry::GridBathymetry& bath, int32_t c, double v, double ws) {
    double lo = bath.cellminelev(c), hi = ws;
    if (!(v > 0.0) || !(hi > lo)) return std::min(lo, ws);
    for (int k = 0; k < 60 && hi - lo > 1.0e-9; ++k) {
        const double mid = 0.5 * (lo + hi);
        (cell_volume(bath, c, mid) < v ? lo : hi) = mid;
    }
    return hi;
}

// The cells of the area (not boundary cells) that share a face with a cell of `ring` and are
// not in `seen` (which takes them in), into `next` (not `ring`'s storage).
void next_ring(const solverregion2d::SolverRegion2D& r, std::span<const int32_t> ring, std::vector<int32_t>& seen,
               std::vector<int32_t>& next) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    const Array1<bool>* bdry = r.engine.is_bdry_cell;
    const auto nc = static_cast<int32_t>(std::min<long>({r.wsel.size(), r.geometry.bath.cells.size(), g.ncells}));
    next.clear();
    for (int32_t m : ring) {
        const auto faces = gridgeometry::getccwfacesaroundcell(g, m);
        for (int32_t k = 1; k <= gridgeometry::getnumfacesaroundcell(g, m); ++k) {
            const int32_t f = faces(k);
            if (f < 1 || f > g.faceleftcell.size() || f > g.facerightcell.size()) continue;
            const int32_t o = g.faceleftcell(f) == m ? g.facerightcell(f) : g.faceleftcell(f);
            if (o < 1 || o > nc || (bdry && o <= bdry->size() && (*bdry)(o))) continue;
            if (std::find(seen.begin(), seen.end(), o) != seen.end()) continue;
            seen.push_back(o);
            next.push_back(o);
        }
    }
}

// Takes volume d (ft^3) out of the cells each_cell gives (each_cell(f) calls f(m) for every
// cell m), from each in proportion to its water; returns what was taken (at most what they held).
template <class EachCell>
double take_in_proportion(solverregion2d::SolverRegion2D& r, const gridbathymetry::GridBathymetry& bath,
                          const EachCell& each_cell, double d) {
    double held = 0.0;
    each_cell([&](int32_t m) { held += cell_volume(bath, m, r.wsel(m)); });
    const double take = std::min(d, held);
    if (take > 0.0)
        each_cell([&](int32_t m) {
            const double v = cell_volume(bath, m, r.wsel(m));
            if (v > 0.0) r.wsel(m) = surface_of_volume(bath, m, v - take * (v / held), r.wsel(m));
        });
    return take;
}

// Takes volume d (ft^3) out of the wet cells around cell c, ring by ring (first the cells that
// share a face with c, then theirs, ...), from each cell of a ring in proportion to its water.
// Returns the water then held by c and the cells that share a face with it: what can reach c
// within a step. (Its cell lists are kept in w.)
double take_around(solverregion2d::SolverRegion2D& r, const gridbathymetry::GridBathymetry& bath, int32_t c,
                   double d, q2d_lat_draw_work& w) {
    std::vector<int32_t>& seen = w.seen;
    std::vector<int32_t>& ring = w.ring;
    std::vector<int32_t>& next = w.next;
    seen.assign(1, c);
    next_ring(r, std::span<const int32_t>(&c, 1), seen, ring);
    const std::vector<int32_t>& ring_1 = w.ring_1;
    w.ring_1.assign(ring.begin(), ring.end());
    while (d > 0.0 && !ring.empty()) {
        d -= take_in_proportion(r, bath, [&ring](const auto& f) { for (int32_t m : ring) f(m); }, d);
        next_ring(r, ring, seen, next);
        ring.swap(next);
        r.engine.cell_state_current = false;
    }
    double reach = cell_volume(bath, c, r.wsel(c));
    for (int32_t m : ring_1) reach += cell_volume(bath, m, r.wsel(m));
    return reach;
}

// The water surface cell c starts the area's next solve from: the step-start copy when a
// repeated solve restarts from it, else the surface the last solve left.
double start_wsel(const solverregion2d::SolverRegion2D& r, int32_t c) {
    const Array1<double>& w0 = r.setup.wsel_start;
    if (mod_redo::is_redo_q2d_restart && c <= w0.size() && w0(c) < defined_limit) return w0(c);
    return r.wsel(c);
}

}  // namespace

namespace {

// The cells behind the sides in area nqd of the flow-form structures that bound their draws
// (the sides q2d_lat_side_share shares among), each once, into `cells`.
void area_side_cells(const q2d_links& links, int32_t nqd, std::vector<int32_t>& cells) {
    cells.clear();
    auto add = [&cells](const std::vector<int32_t>& in) {
        for (int32_t m : in)
            if (std::find(cells.begin(), cells.end(), m) == cells.end()) cells.push_back(m);
    };
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        if (!lw_un_rec_if_set_up(static_cast<int32_t>(k + 1)) || lat.is_q2d_internal || lat.is_q2d_stage) continue;
        if (side_in_area(lat, true, nqd)) add(lat.seg_cell_in_hw);
        if (side_in_area(lat, false, nqd)) add(lat.seg_cell_in_tw);
    }
}

}  // namespace

void q2d_lat_side_reach(const solverregion2d::SolverRegion2D& r, const q2d_links& links, const q2d_lat_link& lat,
                        bool is_hw, lw_calc& c, double drain) {
    const std::vector<int32_t>& in_cells = is_hw ? lat.seg_cell_in_hw : lat.seg_cell_in_tw;
    std::vector<float>& vol = c.draw(is_hw).share;
    std::vector<int32_t>& id = c.draw(is_hw).cell;
    const gridbathymetry::GridBathymetry* bath = r.engine.bath_state.bath;
    vol.assign(in_cells.size(), undefined);
    id.assign(in_cells.size(), 0);
    if (bath == nullptr) return;
    const auto nc = std::min<long>(r.wsel.size(), bath->cells.size());
    auto real = [nc](int32_t m) { return m >= 1 && m <= nc; };
    q2d_lat_draw_work& w = links.draw_work;
    // the side's own cells, once each
    std::vector<int32_t>& own = w.own;
    own.clear();
    for (int32_t m : in_cells)
        if (real(m) && std::find(own.begin(), own.end(), m) == own.end()) own.push_back(m);
    // The cells behind every structure's side in the area: their water is theirs (shared by
    // q2d_lat_side_share where several sides draw from one), not that of a cell beside
    // another side, and a cell beside several of them is shared by all (two sides that meet
    // at a face point would each count the other's cells otherwise).
    std::vector<int32_t>& claimed = w.claimed;
    claimed.clear();
    area_side_cells(links, is_hw ? lat.nqd_hw : lat.nqd_tw, w.side_cells);
    for (int32_t m : w.side_cells)
        if (real(m)) claimed.push_back(m);
    for (int32_t m : own)
        if (std::find(claimed.begin(), claimed.end(), m) == claimed.end()) claimed.push_back(m);
    // each cell beside them that is not one of them, with the side's cells it shares a face
    // with and the number of all sides' cells it shares a face with (the first w.n_around of
    // w.around; the entries past them keep their storage for later calls)
    using beside_cell = q2d_lat_draw_work::beside_cell;
    std::vector<beside_cell>& around = w.around;
    w.n_around = 0;
    for (int32_t m : claimed) {
        const bool is_own = std::find(own.begin(), own.end(), m) != own.end();
        w.seen.assign(claimed.begin(), claimed.end());
        next_ring(r, std::span<const int32_t>(&m, 1), w.seen, w.next);
        for (int32_t o : w.next) {
            const auto in_use = around.begin() + static_cast<std::ptrdiff_t>(w.n_around);
            auto it = std::find_if(around.begin(), in_use, [o](const auto& e) { return e.cell == o; });
            if (it == in_use) {
                if (w.n_around == around.size()) around.emplace_back();
                it = around.begin() + static_cast<std::ptrdiff_t>(w.n_around++);
                it->cell = o;
                it->own_beside.clear();
                it->claims = 0;
            }
            if (is_own) it->own_beside.push_back(m);
            ++it->claims;
        }
    }
    std::vector<double>& reach = w.reach;
    reach.assign(own.size(), 0.0);
    // (the water above the level it drains to: no lower than what reaches the other side)
    const auto above = [&](int32_t m) {
        const double ws = start_wsel(r, m);
        return ws > drain ? cell_volume(*bath, m, ws) - cell_volume(*bath, m, drain) : 0.0;
    };
    for (std::size_t j = 0; j < own.size(); ++j) reach[j] = above(own[j]);
    for (std::size_t i = 0; i < w.n_around; ++i) {
        const beside_cell& b = around[i];
        if (b.own_beside.empty()) continue;
        const double share = above(b.cell) / static_cast<double>(b.claims);
        for (int32_t m : b.own_beside)
            reach[static_cast<std::size_t>(std::find(own.begin(), own.end(), m) - own.begin())] += share;
    }
    for (std::size_t k = 0; k < in_cells.size(); ++k) {
        const auto it = std::find(own.begin(), own.end(), in_cells[k]);
        if (it == own.end()) continue;
        id[k] = in_cells[k];
        vol[k] = static_cast<float>(reach[static_cast<std::size_t>(it - own.begin())]);
    }
    c.draw(is_hw).reach = vol;
}

namespace {

// The remote cells of structure n's upstream ends (is_us) or downstream ends: every culvert
// barrel, gate opening and outlet whose group is remote on that side.
std::vector<int32_t> remote_end_cells(int32_t n, const lw_un_rec& u, bool is_us) {
    std::vector<int32_t> cells;
    if (!u.remote.is_remote || n < 1 || n > mod_lw::l_w_i_a.ubound()) return cells;
    const l_w_i& lk = mod_lw::l_w_i_a(n);
    auto group = [&](const lw_group& grp) {
        for (int32_t e = 1; e <= grp.barrel_a.ubound(); ++e) {
            const lw_conn& conn = grp.barrel_a(e);
            const int32_t m = (is_us ? conn.num_pt_us : conn.num_pt_ds) - 1;
            const Array1<int32_t>& cell = is_us ? conn.cell_us : conn.cell_ds;
            for (int32_t i = 1; i <= m && i <= cell.size(); ++i)
                if (std::find(cells.begin(), cells.end(), cell(i)) == cells.end()) cells.push_back(cell(i));
        }
    };
    for (std::size_t g = 0; g < u.comp.clv.size() && static_cast<long>(g + 1) <= lk.c_group_a.ubound(); ++g)
        if (is_us ? u.comp.clv[g].is_remote_us : u.comp.clv[g].is_remote_ds) group(lk.c_group_a(static_cast<int32_t>(g + 1)));
    for (std::size_t g = 0; g < u.gates.size() && static_cast<long>(g + 1) <= lk.g_group_a.ubound(); ++g)
        if (is_us ? u.gates[g].is_remote_us : u.gates[g].is_remote_ds) group(lk.g_group_a(static_cast<int32_t>(g + 1)));
    const l_weir_i* rec = n <= mod_data::l_weir_i_a.ubound() ? &mod_data::l_weir_i_a(n) : nullptr;
    auto outlet = [&](const Array1<lw_group>& links, bool is_group, bool is_rem_us, bool is_rem_ds) {
        if (is_group && (is_us ? is_rem_us : is_rem_ds) && !links.empty()) group(links(1));
    };
    if (rec && rec->is_q_ts) outlet(lk.ts_group_a, u.comp.ts.is_group, u.comp.ts.is_remote_us, u.comp.ts.is_remote_ds);
    if (rec && rec->is_rc) outlet(lk.rc_group_a, u.comp.rc.is_group, u.comp.rc.is_remote_us, u.comp.rc.is_remote_ds);
    return cells;
}

// The water `cells` of area r hold, each counted once, at the surfaces the area's next solve
// starts from (undefined when there are no cells). (Not that of the cells beside them: what a
// remote cell cannot give in a solve is not made good from around it.)
float water_of(const solverregion2d::SolverRegion2D& r, const std::vector<int32_t>& cells) {
    const gridbathymetry::GridBathymetry* bath = r.engine.bath_state.bath;
    if (bath == nullptr || cells.empty()) return undefined;
    const auto nc = std::min<long>(r.wsel.size(), bath->cells.size());
    std::vector<int32_t> seen;
    for (int32_t m : cells)
        if (m >= 1 && m <= nc && std::find(seen.begin(), seen.end(), m) == seen.end()) seen.push_back(m);
    double v = 0.0;
    for (int32_t m : seen)
        if (m >= 1 && m <= nc) v += cell_volume(*bath, m, start_wsel(r, m));
    return static_cast<float>(v);
}

}  // namespace

void q2d_lat_remote_reach(const solverregion2d::SolverRegion2D& r_hw, const solverregion2d::SolverRegion2D& r_tw,
                          int32_t n, lw_un_rec& u) {
    u.st.c.remote_vol_us = water_of(r_hw, remote_end_cells(n, u, true));
    u.st.c.remote_vol_ds = water_of(r_tw, remote_end_cells(n, u, false));
}

void q2d_lat_side_deficits(solverregion2d::SolverRegion2D& r, const q2d_area& a, const q2d_links& links) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    const gridbathymetry::GridBathymetry* bath = r.engine.bath_state.bath;
    const Array1<double>& short_by = r.engine.cell_work;
    if (bath == nullptr) return;
    // boundary cells already settled (two structures may share one), with what can reach them
    std::vector<std::pair<int32_t, double>>& done = links.draw_work.done;
    done.clear();
    for (int32_t n : links.stores[static_cast<std::size_t>(a.nqd - 1)].lat_con) {
        if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) continue;
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!u || lat.is_q2d_internal || lat.is_q2d_stage) continue;
        for (const bool is_hw : {true, false}) {
            if (!side_in_area(lat, is_hw, a.nqd)) continue;
            const std::vector<int32_t>& b_cells = is_hw ? lat.seg_cell_hw : lat.seg_cell_tw;
            const std::vector<int32_t>& in_cells = is_hw ? lat.seg_cell_in_hw : lat.seg_cell_in_tw;
            std::vector<float>& vol = u->st.c.draw(is_hw).share;
            std::vector<int32_t>& id = u->st.c.draw(is_hw).cell;
            // (a bound once in force stays, renewed after every solve: it binds only while the
            // structure would draw more than can reach the cell)
            if (vol.size() != in_cells.size() || id.size() != in_cells.size()) {
                vol.assign(in_cells.size(), undefined);
                id.assign(in_cells.size(), 0);
            }
            for (std::size_t k = 0; k < b_cells.size() && k < in_cells.size(); ++k) {
                const int32_t b = b_cells[k], c = in_cells[k];
                id[k] = c;
                const auto seen = std::find_if(done.begin(), done.end(), [b](const auto& e) { return e.first == b; });
                if (seen != done.end()) {
                    if (seen->second < defined_limit) vol[k] = static_cast<float>(seen->second);
                    continue;
                }
                double reach = undefined;
                if (b >= short_by.lbound() && b <= short_by.ubound() && c >= 1 && c <= r.wsel.size() &&
                    c <= bath->cells.size()) {
                    const double d = -short_by(b);
                    if (d > 0.0 || vol[k] < defined_limit)
                        reach = take_around(r, *bath, c, std::max(d, 0.0), links.draw_work);
                }
                // (with the 1D/2D redo a step may be solved again from its start: the caps of the
                // area's volume check bound that solve, not the water after this one)
                if (reach < defined_limit && !mod_redo::is_redo_any) vol[k] = static_cast<float>(reach);
                done.emplace_back(b, reach);
            }
            u->st.c.draw(is_hw).reach = vol;
        }
    }
    // (structures whose sides draw from one cell share what can reach it)
    q2d_lat_side_share(links, a.nqd);
}

void q2d_lat_side_share(const q2d_links& links, int32_t nqd) {
    // the budgets of the sides in the area
    std::vector<lw_draw_budget*>& sides = links.draw_work.sides;
    sides.clear();
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        lw_un_rec* u = lw_un_rec_if_set_up(static_cast<int32_t>(k + 1));
        if (!u || lat.is_q2d_internal || lat.is_q2d_stage) continue;
        if (side_in_area(lat, true, nqd)) sides.push_back(&u->st.c.hw_draw);
        if (side_in_area(lat, false, nqd)) sides.push_back(&u->st.c.tw_draw);
    }
    if (sides.size() < 2) return;
    // what a side draws from cell m through its segments (by its latest evaluation, before the bound)
    auto drawn = [](const lw_draw_budget& b, int32_t m) {
        double q = 0.0;
        for (std::size_t j = 0; j < b.cell.size() && j < b.q_want.size(); ++j)
            if (b.cell[j] == m && b.q_want[j] > 0.0f) q += b.q_want[j];
        return q;
    };
    for (lw_draw_budget* s : sides) {
        if (s->reach.size() != s->share.size() || s->cell.size() != s->share.size()) continue;
        for (std::size_t j = 0; j < s->share.size(); ++j) {
            const int32_t m = s->cell[j];
            s->share[j] = s->reach[j];
            if (m < 1 || !(s->reach[j] < defined_limit)) continue;
            // the cell's water in proportion to what each side drawing from it would draw
            int n_drawing = 0;
            double all = 0.0;
            for (const lw_draw_budget* o : sides) {
                if (std::find(o->cell.begin(), o->cell.end(), m) == o->cell.end()) continue;
                ++n_drawing;
                all += drawn(*o, m);
            }
            s->share[j] = static_cast<float>(draw_share(s->reach[j], drawn(*s, m), all, n_drawing));
        }
    }
}

void q2d_lat_draw_bounds(const solverregion2d::SolverRegion2D* r_hw, const solverregion2d::SolverRegion2D* r_tw,
                         const q2d_links& links, const q2d_lat_link& lat, int32_t n, lw_un_rec& u, double drain_tw) {
    if (r_hw) q2d_lat_side_reach(*r_hw, links, lat, true, u.st.c);
    if (r_tw) q2d_lat_side_reach(*r_tw, links, lat, false, u.st.c, drain_tw);
    // (a cell that other structures draw from too gives each its share)
    if (r_hw) q2d_lat_side_share(links, lat.nqd_hw);
    if (r_tw && !(r_hw && lat.nqd_tw == lat.nqd_hw)) q2d_lat_side_share(links, lat.nqd_tw);
    if (r_hw && r_tw) q2d_lat_remote_reach(*r_hw, *r_tw, n, u);
}

void q2d_lat_caps_clear() {
    for (lw_un_rec& u : mod_lw_un::rec_a) u.st.c.hw_draw.is_q_max = u.st.c.tw_draw.is_q_max = u.st.c.is_q_limited = false;
}

namespace {

// The plan area of cell c at surface z (at its bottom where z lies below it), from its table.
double plan_area_at(const gridbathymetry::GridBathymetry& bath, int32_t c, double z) {
    const double zs = std::max(z, bath.cellminelev(c)) + 0.01;
    return std::max((cell_volume(bath, c, zs + 0.01) - cell_volume(bath, c, zs)) / 0.01, 0.0);
}

// Volume d (ft^3) taken out of every wet cell of the area in proportion to its water; returns
// what they did not hold.
double take_from_area(solverregion2d::SolverRegion2D& r, const gridbathymetry::GridBathymetry& bath, double d) {
    const Array1<bool>* bdry = r.engine.is_bdry_cell;
    const auto nc = static_cast<int32_t>(std::min<long>(r.wsel.size(), bath.cells.size()));
    const auto is_inside = [&](int32_t m) { return !(bdry && m <= bdry->size() && (*bdry)(m)); };
    const auto inside = [&](const auto& f) {
        for (int32_t m = 1; m <= nc; ++m)
            if (is_inside(m)) f(m);
    };
    return d - take_in_proportion(r, bath, inside, d);
}

}  // namespace

double q2d_cell_change_volume(solverregion2d::SolverRegion2D& r, int32_t c, double dv, double min_area,
                              q2d_lat_draw_work& w) {
    const gridbathymetry::GridBathymetry* bath = r.engine.bath_state.bath;
    if (bath == nullptr || c < 1 || c > r.wsel.size() || c > bath->cells.size() || !(dv != 0.0))
        return std::max(-dv, 0.0);
    r.engine.cell_state_current = false;
    // the cell and the rings around it, ring by ring, until they cover min_area (at least
    // the cells that share a face with it)
    std::vector<int32_t>& cells = w.ring_1;
    w.seen.assign(1, c);
    cells.assign(1, c);
    w.ring.assign(1, c);
    double all = plan_area_at(*bath, c, r.wsel(c));
    // (at most about 4,000 cells: a bound on the search, far beyond what a step's exchange
    // through a reach end's faces needs)
    for (int n = 0; n < 1 || (all < min_area && cells.size() < 4096); ++n) {
        next_ring(r, w.ring, w.seen, w.next);
        if (w.next.empty()) break;
        w.ring.swap(w.next);
        for (int32_t m : w.ring) all += plan_area_at(*bath, m, r.wsel(m));
        cells.insert(cells.end(), w.ring.begin(), w.ring.end());
    }
    if (dv > 0.0) {
        // a gain raises them alike: each takes its share by its plan area
        for (int32_t m : cells) {
            const double v = cell_volume(*bath, m, r.wsel(m));
            const double add = all > 0.0 ? dv * plan_area_at(*bath, m, r.wsel(m)) / all : (m == c ? dv : 0.0);
            if (!(add > 0.0)) continue;
            double hi = std::max(r.wsel(m), bath->cellminelev(m)), rise = 0.01;
            for (int k = 0; k < 60 && cell_volume(*bath, m, hi) < v + add; ++k, rise *= 2.0) hi += rise;
            r.wsel(m) = surface_of_volume(*bath, m, v + add, hi);
        }
        return 0.0;
    }
    // a loss comes from their water in proportion to it, the rest from the area's wet cells
    const double take = take_in_proportion(r, *bath, [&cells](const auto& f) { for (int32_t m : cells) f(m); }, -dv);
    return -dv - take > 0.0 ? take_from_area(r, *bath, -dv - take) : 0.0;
}

}  // namespace wep
